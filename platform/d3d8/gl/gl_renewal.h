// Keeps: the state combinations the device's draws gave the driver, each with the present
// it was last used at. Lets go: of them all when the context is renewed.
//
// Inside the GL backend: the software rasteriser compiles a shader of its own for every
// combination of state it is drawn with (the blend, the tests, each stage's operations
// and sampling) and keeps it, with its compiled code, for as long as the GL context lives:
// the loading screen's, the menu's, the shop's and the map's stay in a level that never
// draws them again. Once enough combinations have gone unused for a good while, the
// device moves to a fresh context sharing its textures and lets the old one go; the
// combinations still in use are compiled again at their next draw. That compiling stops
// the picture for 50 to 250 ms, so the move is made only where the game says a screen or
// a level is loading: the compiling joins that load, never a frame of play.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/gl_state_cache.h"

namespace d3d8impl {

// The route a draw took to the driver: issued with the fixed-function stages, or as a
// composed pass of `layers` layers (over the kept opening or blended).
enum class DriverRoute : uint8_t
{
    Issued,
    Composed,
    ComposedOverKept,
};

// What of a draw's state reaches the driver's compiled shaders, as one number: the tests
// and blend the state cache applied and, for each stage on, its operations and its
// texture's sampling (filters, wrapping, whether only one level is read, whether each
// side is a power of two).
uint64_t DriverStateOf(const StateTables& s, const StateCache::Applied& applied, DriverRoute route,
                       unsigned layers = 1);

class DriverStateUse
{
public:
    // A combination unused for this many presents counts as idle; this many idle
    // combinations make the context worth renewing (their shaders are then freed, and
    // the ones in use compiled again once).
    static constexpr uint64_t kIdlePresents = 300;
    static constexpr size_t kIdleToRenew = 12;

    void Note(uint64_t state) { m_lastUse[state] = m_presents; }

    void AtPresent() { ++m_presents; }

    // True when enough combinations went idle for the context to be worth renewing.
    bool WorthRenewing() const;

    size_t Known() const { return m_lastUse.size(); }

    // A fresh context knows none of the combinations.
    void Forget() { m_lastUse.clear(); }

private:
    std::unordered_map<uint64_t, uint64_t> m_lastUse;
    uint64_t m_presents = 0;
};

// Makes a fresh context for `window` sharing the objects of `context` (current), then
// deletes `context`; the fresh one is current and in `context` after. False (the old
// context still current) when no context can be made. The caller sets up the state it
// keeps outside the objects again, and frees beforehand what a context does not share
// (framebuffer objects).
bool RenewContext(SDL_Window* window, SDL_GLContext& context);

} // namespace d3d8impl
