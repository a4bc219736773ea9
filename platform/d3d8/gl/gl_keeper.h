// Keeps: the device's keepers of frames' pixels (the frame's opening and its kept tail,
// the runs of still shapes and their kept tail, the still pictures' copies, the layer
// composer) and whether keeping is on. Lets go: of what each keeper says, of all at a
// reset (Forget) and of their GL objects when the context is renewed or the device goes
// (Release), and of the opening, the runs and every copy when keeping is switched off.
//
// Inside the GL backend: every draw the device accepts is handed here, and made here by
// one of its routes: held for the frame's opening (gl_opening.h, made when it ends or
// put back from its kept copy), held for a run of still shapes (put back from their
// kept tail, gl_tail.h), composed with its layers in one pass (gl_layers.h), put back
// from the kept copy of a still picture (gl_backdrop.h), or issued as asked. Which of
// them a draw may take is one rule (FrameKeeper::Eligible). The device tells the keeper
// of every call that reads or changes pixels (BeforePixels) and of each present.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d8/backend.h"
#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/gl_backdrop.h"
#include "platform/d3d8/gl/gl_layers.h"
#include "platform/d3d8/gl/gl_measure.h"
#include "platform/d3d8/gl/gl_opening.h"
#include "platform/d3d8/gl/gl_renewal.h"
#include "platform/d3d8/gl/gl_state_cache.h"
#include "platform/d3d8/gl/gl_switches.h"
#include "platform/d3d8/gl/gl_tail.h"
#include "platform/d3d8/gl/gl_texture.h"

namespace d3d8impl {

// A draw's arrays as GL takes them.
struct DrawArrays
{
    D3DPRIMITIVETYPE type;
    const BYTE* base;
    GLsizei stride;
    const BYTE* indices;
    bool wide;
    UINT indexCount;
    IndexRange range;
    UINT primitiveCount;
};

// What the device may do with a draw beyond making it at once, as asked.
enum class Eligibility : uint8_t
{
    // Keeping is off, or the draw goes into a texture: made at once, as asked.
    AsAsked,
    // It tests or writes depth: made where it comes, its layers composed in one pass.
    Composed,
    // It neither tests nor writes depth: besides, it may be held for the frame's opening
    // or a run of still shapes, and kept and put back from a copy.
    Kept,
};

class FrameKeeper
{
public:
    // `states` are the device's tables (a held draw's are put in them while it is made),
    // `cache` applies them, `measure` measures every draw, `driverStates` hears each
    // route's state; `target` is where draws go now and `toWindow` maps a rectangle of
    // it (x, y from the top, w, h) to window pixels. The GL context is current.
    FrameKeeper(StateTables& states, StateCache& cache, DrawMeasure& measure, DriverStateUse& driverStates,
                const DrawTarget& target, std::function<SDL_Rect(int, int, int, int)> toWindow);

    // A draw the device accepted: held, composed, put back or issued (its textures are
    // uploaded).
    void Draw(const DrawArrays& a);

    // The one guard of the held draws: every call that reads or changes pixels (a clear,
    // a present, a read-back, a texture changing or going, a target set, a full-screen
    // frame's bars) comes here first, and the held draws are made.
    void BeforePixels();

    // At a present: the held draws are made and the frame's runs remembered.
    void AtPresent();

    // At a present: frees the kept copies neither kept nor put back in the last
    // `idlePresents` presents (the context current); how many went.
    unsigned ReleaseIdle(uint64_t idlePresents);
    // A screen is loading: the passes that put kept shapes back are built now.
    void Prepare();

    // A draw only made ready (platform::WarmUp): its decided states, and those of the
    // same draw faded in (blended), given to GL and drawn with nothing inside the
    // scissor, composed in layers where it would be; nothing held, kept or counted.
    void WarmUp(const DrawArrays& a);

    // A reset changes the window: nothing kept is put back.
    void Forget();

    // Frees every keeper's GL objects (the context about to go) and forgets the held
    // and kept draws.
    void Release();

private:
    // The one rule of which draws may be kept or merged, and how far: the draw just set
    // up, with the tests the state cache decided for it.
    Eligibility Eligible() const;

    // Keeping switched off lets go of the opening and of every kept copy; switched on, it
    // starts afresh.
    void FollowKeepingSwitch();

    void Route(const DrawArrays& a, DrawFacts facts);
    void DrawNow(const DrawArrays& a, DrawFacts facts);

    // The draw made as asked.
    DrawFacts Facts(const DrawArrays& a);
    void Apply(const DrawArrays& a, DrawFacts facts);
    void Issue(const DrawArrays& a);
    double Covered(const DrawArrays& a, UINT indexCount) const;
    void Describe(platform::DrawTrace& t, UINT triangles, UINT layers) const;
    SDL_Rect ViewportInWindow() const;

    // Still pictures (gl_backdrop.h). What a draw is to the kept copies: not a still
    // picture, a backdrop over the whole viewport, or a still picture in pieces.
    enum class StillDraw
    {
        None,
        Whole,
        Pieces,
    };
    StillDraw StillKey(const DrawArrays& a, SDL_Rect& window, std::vector<BYTE>& key) const;
    void AddStagesRead(std::vector<BYTE>& key) const;
    void PutBackOrIssue(const DrawArrays& a, bool maybeStill);

    // The frame's opening and the runs of still shapes (gl_opening.h, gl_tail.h).
    bool HoldForOpening(const DrawArrays& a);
    bool JoinsRun(const DrawArrays& a) const;
    bool HoldForRun(const DrawArrays& a);
    OpeningDraw Held(const DrawArrays& a);
    static DrawArrays HeldArrays(const OpeningDraw& d);
    void MakeHeldDraw(const OpeningDraw& d);
    void EndOpening();
    void EndRun();
    bool PutBackOpening(const OpeningDraws& draws, size_t count, const SDL_Rect& window);
    void EndWithTail(const OpeningDraws& draws, const FrameOpening::Plan& plan, const SDL_Rect& window);
    bool KeepTail(TailKeeper& keeper, const OpeningDraws& draws, size_t first, const SDL_Rect& window,
                  const char* what);
    bool DrawTailInto(TailKeeper& keeper, const OpeningDraws& draws, size_t first, double& shaded);
    bool PutBackTail(TailKeeper& keeper, const OpeningDraws& draws, size_t first, const SDL_Rect& window,
                     const char* what);
    static void DescribeTail(platform::DrawTrace& t, const OpeningDraws& draws, size_t first, const char* what,
                             const char* applied);

    // Layers composed over the kept opening (gl_layers.h).
    size_t MakeHeldDrawOver(const OpeningDraws& draws, size_t kept, size_t count, const SDL_Rect& window,
                            const KeptUnder& under);
    bool ComposeOverKept(const OpeningDraw& d, const OpeningDraw* after, const SDL_Rect& window,
                         const KeptUnder& under, size_t kept, bool& joins);
    void BindJoined(const OpeningDraw& d, const DrawArrays& b);
    static void UnbindJoined();

    GLTexture* TargetTexture() const { return static_cast<GLTexture*>(m_target.texture); }

    StateTables& m_states;
    StateCache& m_cache;
    DrawMeasure& m_measure;
    DriverStateUse& m_driverStates;
    const DrawTarget& m_target;
    std::function<SDL_Rect(int, int, int, int)> m_toWindow;
    bool m_on = FrameKeepingOn(); // followed at each draw
    int m_subpixels = 16;        // steps a pixel the rasteriser snaps corners to
    size_t m_frameDraws = 0;     // the draws asked for since the last present
    LayerComposer m_layers;
    BackdropKeeper m_backdrop;
    FrameOpening m_opening;
    TailKeeper m_tail; // the still shapes that end a frame's opening
    ShapeRun m_run;
    TailKeeper m_runTail; // the kept run of still shapes
    std::vector<BYTE> m_backdropKey;
    std::vector<BYTE> m_openingKey; // the open opening's backdrop (its first draw)
    std::vector<SDL_Rect> m_stillRects;  // the window pixels of a still picture just drawn
    std::vector<uint32_t> m_heldIndices; // a held draw's indices, before they are kept or shared
};

} // namespace d3d8impl
