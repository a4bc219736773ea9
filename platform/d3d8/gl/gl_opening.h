// Keeps: the open opening's draws (their states, vertices and indices), the frame
// before's opening, the one whose pixels are kept and the draws of the kept tail. Lets
// go: of the frame before's when the next opening ends, of the kept one (or tail) when
// another is kept or putting it back fails, of all at a reset and when keeping is
// switched off. The keeper's one guard (FrameKeeper::BeforePixels) ends the opening
// before any call that reads or changes pixels.
//
// Inside the GL backend: a frame's opening is its backdrop over the whole viewport and the
// draws over it that neither test nor write depth (a scene's still picture, the fixed
// shapes on it and its dust). Their pixels depend on nothing drawn before, so the draws
// an opening begins with, drawn exactly as in the frame before, are put back from a copy
// kept then and not made: a scene's picture and the still shapes on it are put back, and
// the dust drifting over them every frame is drawn again onto the copy. The still
// shapes an opening ends with, blended over what moves (a frame and the board's back
// over the dust), are its tail: kept in a copy of their own (gl_tail.h) and put back
// over the moving draws in one pass. The draws are held until the opening ends (a draw
// that is not part of it, a clear, a present, a read-back or a texture changing) and
// made then when they differ.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/common.h"

namespace d3d8impl {

// One draw of an opening as it was asked for: the states then, the vertices its indices
// name and the indices counted from the first of those vertices.
struct OpeningDraw
{
    StateTables states{};
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT primitiveCount = 0;
    // Shared with the frame before's same draw when they are alike (a scene's dust is
    // most of a megabyte, copied and freed every frame otherwise).
    std::shared_ptr<const std::vector<BYTE>> vertices;
    std::shared_ptr<const std::vector<uint32_t>> indices;
    // The states that decide its pixels, textures named by their upload.
    std::vector<BYTE> stateKey;

    bool SameAs(const OpeningDraw& other) const;
};

using OpeningDraws = std::vector<OpeningDraw>;

class FrameOpening
{
public:
    bool Open() const { return m_open; }

    // A backdrop over the whole of `window` (window pixels) begins one.
    void Begin(const SDL_Rect& window, const D3DVIEWPORT8& viewport);

    // Whether a draw with this viewport may join the open opening.
    bool Joins(const D3DVIEWPORT8& viewport) const;

    void Add(OpeningDraw draw) { m_draws.push_back(std::move(draw)); }

    // The frame before's draw at the place the next added draw takes; null when none.
    const OpeningDraw* Previous() const
    {
        return m_last && m_draws.size() < m_last->size() ? &(*m_last)[m_draws.size()] : nullptr;
    }

    // What becomes of an opening at its end: its first `putBack` draws are put back from
    // the kept copy (none when 0), the rest are made, and the pixels are kept once the
    // first `keepAfter` are there (never when 0). Its last `tail` draws, still shapes
    // blended over the draws that change (a scene's frame over its moving dust), are put
    // back from the tail's kept copy, taken first when `keepTail`.
    struct Plan
    {
        size_t putBack = 0;
        size_t keepAfter = 0;
        size_t tail = 0;
        bool keepTail = false;
    };
    // Ends the open opening; `draws` receives its draws and `window` where it lies. The
    // draws the frame before began with too are worth keeping: a scene's dust that moves
    // only now and then is, the flare rays turning over it every frame are not.
    Plan End(std::shared_ptr<const OpeningDraws>& draws, SDL_Rect& window);

    // After a plan's keepAfter: whether the pixels could be kept.
    void Kept(bool kept, size_t length);

    // After a plan's tail: true when its draws were kept (keepTail), false when keeping
    // or putting them back failed (nothing is put back then until they are kept again).
    void TailKept(bool kept);

    // Whether a draw may be part of a kept tail: blended "over" (source alpha, inverse
    // source alpha) with every colour channel written, the few triangles of a shape.
    static bool Overlays(const OpeningDraw& draw) { return Overlays(draw.states, draw.primitiveCount); }
    static bool Overlays(const StateTables& states, UINT primitiveCount);

    // The kept pixels went (a reset, or the copy was freed): nothing is put back.
    void Forget();

private:
    // How many draws a and b begin with alike (of the first `most`).
    static size_t CommonStart(const OpeningDraws& a, const OpeningDraws& b, size_t most);
    // How many draws a and b end with alike and overlaying (of the last `most`).
    static size_t CommonTail(const OpeningDraws& a, const OpeningDraws& b, size_t most);

    // The plan's tail: the draws after the last one that changed, when they are
    // overlays and the same in the frame before (kept then) or the kept ones.
    void PlanTail(const OpeningDraws& now, const SDL_Rect& window, Plan& plan) const;

    bool m_open = false;
    SDL_Rect m_window{};
    D3DVIEWPORT8 m_viewport{};
    OpeningDraws m_draws;
    std::shared_ptr<const OpeningDraws> m_last, m_kept;
    size_t m_keptLength = 0;
    bool m_keptHeld = false; // the kept draws were put back in the frame before
    SDL_Rect m_lastWindow{}, m_keptWindow{};
    // The draws in the tail's kept copy.
    std::shared_ptr<const OpeningDraws> m_tail;
    size_t m_tailLength = 0, m_planned = 0; // the tail kept, the one the last plan named
    SDL_Rect m_tailWindow{};
};

// Still shapes blended "over" one after another outside a frame's opening (after draws
// that test depth in the middle of a scene: a location's lit ornaments before its frame
// and the board's back). A run is held while such draws follow one another, and kept
// (gl_tail.h) when the frame before had the same run starting at the same draw of the
// frame. Keeps: the open run's draws, the runs of this frame and the frame before (a
// few), the kept run's draws. Lets go: of the frame before's runs at a present, of the
// kept run when another is kept or putting it back fails, of all at a reset and when
// keeping is switched off.
class ShapeRun
{
public:
    bool Open() const { return !m_draws.empty(); }

    // Whether a draw with this viewport may join the open run.
    bool Joins(const D3DVIEWPORT8& viewport) const;

    // The first draw begins a run at the frame's draw `at`, over `window` (window pixels).
    void Add(OpeningDraw draw, size_t at, const SDL_Rect& window);

    // What becomes of a run at its end: put back from the kept copy, or kept first.
    struct Plan
    {
        bool putBack = false;
        bool keep = false;
    };
    Plan End(std::shared_ptr<const OpeningDraws>& draws, SDL_Rect& window);

    // After a plan: true when the run just ended was kept, false when keeping it or
    // putting it back failed.
    void Kept(bool kept);

    // At a present: this frame's runs become the frame before's.
    void AtPresent();

    void Forget();

private:
    struct Seen
    {
        size_t at = 0;
        SDL_Rect window{};
        std::shared_ptr<const OpeningDraws> draws;
        bool Same(size_t a, const SDL_Rect& w, const OpeningDraws& d) const;
    };
    static constexpr size_t kRunsRemembered = 4;

    OpeningDraws m_draws;
    size_t m_at = 0;
    SDL_Rect m_window{};
    D3DVIEWPORT8 m_viewport{};
    std::vector<Seen> m_now, m_before;
    Seen m_kept, m_ended;
};

} // namespace d3d8impl
