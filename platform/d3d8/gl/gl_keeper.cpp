// The device's draws routed through its keepers of frames' pixels: held, put back from
// a kept copy, composed in one pass, or issued as asked.
#include "platform/d3d8/gl/gl_keeper.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/d3d8/gl/gl_funcs.h"
#include "platform/d3d8/gl/gl_geometry.h"
#include "platform/d3d8/gl/gl_switches.h"

namespace d3d8impl {
namespace {

void AppendBytes(std::vector<BYTE>& key, const void* data, size_t size)
{
    key.insert(key.end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
}

// The device's tables hold a held draw's states while it lives, and their own after.
class HeldStates
{
public:
    HeldStates(StateTables& tables, const StateTables& held) : m_tables(tables), m_own(tables) { m_tables = held; }
    ~HeldStates() { m_tables = m_own; }
    HeldStates(const HeldStates&) = delete;
    HeldStates& operator=(const HeldStates&) = delete;

private:
    StateTables& m_tables;
    const StateTables m_own;
};

constexpr const char* kOpeningTail = "the opening's last";
constexpr const char* kRunOfShapes = "a run of still shapes";

} // namespace

FrameKeeper::FrameKeeper(StateTables& states, StateCache& cache, DrawMeasure& measure, DriverStateUse& driverStates,
                         const DrawTarget& target, std::function<SDL_Rect(int, int, int, int)> toWindow)
    : m_states(states), m_cache(cache), m_measure(measure), m_driverStates(driverStates), m_target(target),
      m_toWindow(std::move(toWindow))
{
    // The rasteriser's precision: corners snap to 2^bits steps a pixel (at least 4 bits).
    GLint bits = 0;
    gl.glGetIntegerv(GL_SUBPIXEL_BITS, &bits);
    m_subpixels = 1 << std::clamp(bits, 4, 16);
}

// Keeping off, or drawing into a texture, every draw is made as asked (nothing drawn
// into a texture is composed, kept or put back); a draw that tests or writes depth
// depends on what was drawn before it, so only its own layers are merged.
Eligibility FrameKeeper::Eligible() const
{
    if (!m_on || m_target.texture)
        return Eligibility::AsAsked;
    if (m_cache.applied.depthTest || m_cache.applied.depthWrite)
        return Eligibility::Composed;
    return Eligibility::Kept;
}

void FrameKeeper::Draw(const DrawArrays& a)
{
    FollowKeepingSwitch();
    Route(a, Facts(a));
    ++m_frameDraws;
}

void FrameKeeper::BeforePixels()
{
    EndOpening();
    EndRun();
}

void FrameKeeper::AtPresent()
{
    BeforePixels();
    if (m_frameDraws > 0) // a present of nothing drawn is no frame for the runs
        m_run.AtPresent();
    m_frameDraws = 0;
}

// A copy that went is taken again when its draws come back and hold.
unsigned FrameKeeper::ReleaseIdle(uint64_t idlePresents)
{
    return m_backdrop.ReleaseIdle(idlePresents) + m_tail.ReleaseIdle(idlePresents) +
           m_runTail.ReleaseIdle(idlePresents);
}

void FrameKeeper::Prepare()
{
    if (!FrameKeepingOn())
        return;
    const int width = m_target.texture ? 0 : m_target.width, height = m_target.texture ? 0 : m_target.height;
    // One pair of copies made ready serves both keepers: the one holding the larger makes it.
    const bool runFirst = m_runTail.CopyTexels() > m_tail.CopyTexels();
    (runFirst ? m_runTail : m_tail).Prepare(width, height, true);
    (runFirst ? m_tail : m_runTail).Prepare(width, height, false);
}

void FrameKeeper::Forget()
{
    m_backdrop.Forget();
    m_tail.Forget();
    m_runTail.Forget();
    m_opening.Forget();
    m_run.Forget();
}

void FrameKeeper::Release()
{
    m_layers.Release();
    m_backdrop.Release();
    m_tail.Release();
    m_runTail.Release();
    m_opening.Forget();
    m_run.Forget();
}

void FrameKeeper::FollowKeepingSwitch()
{
    if (m_on == FrameKeepingOn())
        return;
    BeforePixels();
    m_on = FrameKeepingOn();
    m_opening.Forget();
    m_run.Forget();
    m_backdrop.Release();
    m_tail.Release();
    m_runTail.Release();
}

// The routes a draw can take. Held for the frame's opening (made when the opening
// ends, or put back from its kept copy with the draws before it); otherwise made now,
// the opening ended first: composed with its layers in one pass, put back from the
// kept copy of a still picture, or issued as asked (and kept when it is a still
// picture drawn the same way in the frame before). With keeping off, always issued.
void FrameKeeper::Route(const DrawArrays& a, DrawFacts facts)
{
    if (m_run.Open() && !JoinsRun(a))
    {
        EndRun();
        m_cache.DecideStates(facts); // the held draws were decided in turn
    }
    if (HoldForOpening(a))
        return;
    if (m_opening.Open())
    {
        BeforePixels();
        m_cache.DecideStates(facts);
    }
    if (HoldForRun(a))
        return;
    DrawNow(a, facts);
}

void FrameKeeper::DrawNow(const DrawArrays& a, DrawFacts facts)
{
    Apply(a, facts);
    const size_t stride = static_cast<size_t>(a.stride);
    const Eligibility may = Eligible();
    const LayerSplit split = may != Eligibility::AsAsked
                                 ? m_layers.Split(m_states, a.type, a.base, stride, a.indices, a.wide, a.indexCount)
                                 : LayerSplit{1, a.indexCount};
    bool composed = false;
    auto draw = [&] {
        composed = split.layers > 1 && m_layers.Draw(m_states, a.base, stride, a.indices, a.wide, split);
        if (composed)
            m_driverStates.Note(DriverStateOf(m_states, m_cache.applied, DriverRoute::Composed, split.layers));
        m_cache.applied.copied = false;
        if (!composed)
            PutBackOrIssue(a, may == Eligibility::Kept && split.layers == 1);
        return true;
    };
    // A layered draw shades the first layer's pixels once a pass.
    auto covered = [&] {
        const UINT passes = (split.layers + kLayersPerPass - 1) / kLayersPerPass;
        return composed ? passes * Covered(a, split.indicesPerLayer) : Covered(a, a.indexCount);
    };
    m_measure.Measure(draw, covered,
                      [&](platform::DrawTrace& t) { Describe(t, a.primitiveCount, composed ? split.layers : 1); });
    if (GLTexture* target = TargetTexture())
        target->Rendered();
}

// What the vertices and textures prove about the draw, and the tests and blend it
// needs.
DrawFacts FrameKeeper::Facts(const DrawArrays& a)
{
    DrawFacts facts = m_cache.MeasureDraw(a.base, static_cast<size_t>(a.stride), a.range);
    m_cache.DecideStates(facts);
    return facts;
}

// The decided states given to GL, with the mip level each stage is bound to (found only
// for a draw that is made, not for one held).
void FrameKeeper::Apply(const DrawArrays& a, DrawFacts facts)
{
    for (DWORD s = 0; s < 2; ++s)
        facts.sampling[s] =
            m_cache.Sampling(s, a.type, a.base, static_cast<size_t>(a.stride), a.indices, a.wide, a.indexCount);
    m_cache.applied.sampling = facts.sampling[0];
    m_cache.ApplyStates(facts);
}

void FrameKeeper::WarmUp(const DrawArrays& a)
{
    BeforePixels();
    const size_t stride = static_cast<size_t>(a.stride);
    auto draw = [&](const DrawFacts& facts) {
        Apply(a, facts);
        const LayerSplit split = Eligible() != Eligibility::AsAsked
                                     ? m_layers.Split(m_states, a.type, a.base, stride, a.indices, a.wide, a.indexCount)
                                     : LayerSplit{1, a.indexCount};
        if (split.layers <= 1 || !m_layers.Draw(m_states, a.base, stride, a.indices, a.wide, split))
            Issue(a);
    };
    DrawFacts facts = Facts(a);
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(0, 0, 0, 0);
    draw(facts);
    if (facts.opaque) // the same draw faded in
    {
        facts.opaque = false;
        m_cache.DecideStates(facts);
        draw(facts);
    }
    gl.glDisable(GL_SCISSOR_TEST);
    m_cache.applied.copied = false;
}

// Hands the draw's arrays and indices to GL, as asked.
void FrameKeeper::Issue(const DrawArrays& a)
{
    const BYTE* base = a.base;
    const GLsizei stride = a.stride;
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(3, GL_FLOAT, stride, base);
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + 12);
    for (GLenum unit = 0; unit < 2; ++unit)
    {
        gl.glClientActiveTexture(GL_TEXTURE0 + unit);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glTexCoordPointer(2, GL_FLOAT, stride, base + 16 + 8 * unit);
    }
    gl.glClientActiveTexture(GL_TEXTURE0);
    m_driverStates.Note(DriverStateOf(m_states, m_cache.applied, DriverRoute::Issued));
    // The range the indices name, which the caller's minimum and count only promise.
    gl.glDrawRangeElements(a.type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLES, a.range.lowest,
                           a.range.highest, static_cast<GLsizei>(a.indexCount),
                           a.wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, a.indices);
}

// The pixels the first `indexCount` indices of a draw cover, for its measure.
double FrameKeeper::Covered(const DrawArrays& a, UINT indexCount) const
{
    return CoveredPixels(m_states, a.type, a.base, static_cast<size_t>(a.stride), a.indices, a.wide, indexCount);
}

// A draw's entry in the frame's trace, beyond what the measure fills in.
void FrameKeeper::Describe(platform::DrawTrace& t, UINT triangles, UINT layers) const
{
    t.triangles = triangles;
    DescribeDraw(m_states, layers, t);
    t.applied = m_cache.AppliedText(layers > 1);
}

SDL_Rect FrameKeeper::ViewportInWindow() const
{
    const D3DVIEWPORT8& v = m_states.viewport;
    return m_toWindow(static_cast<int>(v.X), static_cast<int>(v.Y), static_cast<int>(v.Width),
                      static_cast<int>(v.Height));
}

// Whether a draw that may be kept (Eligibility::Kept) is a still picture: triangles
// drawn with no alpha test, no blend and all colour channels written, so that its
// pixels depend on nothing drawn before; a backdrop when two of them make one rectangle
// that holds every pixel centre of the viewport. Then `key` gets every input its pixels
// depend on and `window` the viewport in window pixels.
FrameKeeper::StillDraw FrameKeeper::StillKey(const DrawArrays& a, SDL_Rect& window, std::vector<BYTE>& key) const
{
    const DWORD* rs = m_states.render;
    if (!gl.framebuffers || a.type != D3DPT_TRIANGLELIST || a.indexCount < 3 || m_cache.applied.alphaTest ||
        m_cache.applied.blend || (rs[D3DRS_COLORWRITEENABLE] & 0xf) != 0xf || rs[D3DRS_CULLMODE] != D3DCULL_NONE)
        return StillDraw::None;
    const D3DVIEWPORT8& v = m_states.viewport;
    window = ViewportInWindow();
    key.clear();
    const size_t stride = static_cast<size_t>(a.stride);
    for (UINT n = 0; n < a.indexCount; ++n)
        AppendBytes(key, a.base + static_cast<size_t>(IndexAt(a.indices, a.wide, n)) * stride, stride);
    AppendBytes(key, &m_states.world, sizeof m_states.world);
    AppendBytes(key, &m_states.view, sizeof m_states.view);
    AppendBytes(key, &m_states.projection, sizeof m_states.projection);
    AppendBytes(key, &v, sizeof v);
    AppendBytes(key, &window, sizeof window);
    AddStagesRead(key);
    return a.indexCount == 6 && HoldsViewport(m_states, a.base, stride, a.indices, a.wide, window)
               ? StillDraw::Whole
               : StillDraw::Pieces;
}

// Adds to `key` what the draw's texture stages give its pixels: each stage's states
// and its texture's upload, up to the first stage that is off. A picture or a state
// left on a stage that is off (by the draw before, which changes with what is on
// screen) is not read: a still picture must not look changed for it.
void FrameKeeper::AddStagesRead(std::vector<BYTE>& key) const
{
    for (DWORD s = 0; s < 2; ++s)
    {
        const DWORD* st = m_states.stage[s];
        if (st[D3DTSS_COLOROP] == D3DTOP_DISABLE)
        {
            AppendBytes(key, &s, sizeof s);
            return;
        }
        AppendBytes(key, st, sizeof m_states.stage[s]);
        const auto* t = dynamic_cast<const GLTexture*>(m_states.textures[s]);
        const uint64_t picture = t ? t->version : 0u; // versions are unique over all textures
        AppendBytes(key, &picture, sizeof picture);
    }
}

// Puts back the draw's pixels kept from an earlier frame when it is a still picture
// drawn the same way then; else issues it, and keeps a still picture's pixels.
void FrameKeeper::PutBackOrIssue(const DrawArrays& a, bool maybeStill)
{
    SDL_Rect window{};
    std::vector<BYTE>& key = m_backdropKey;
    const StillDraw still = maybeStill ? StillKey(a, window, key) : StillDraw::None;
    bool byTriangles = false;
    auto draw = [&] {
        byTriangles = true;
        Issue(a);
    };
    m_cache.applied.copied = still != StillDraw::None && m_backdrop.PutBackIfKept(key, window, draw);
    m_cache.applied.copiedByTriangles = m_cache.applied.copied && byTriangles;
    if (m_cache.applied.copied)
        return;
    draw();
    if (still == StillDraw::None)
        return;
    // A backdrop goes back in one blit; a picture in upright pieces, in one a piece.
    std::vector<SDL_Rect>& rects = m_stillRects;
    if (still == StillDraw::Whole)
        rects.assign(1, window);
    const bool byBlits = still == StillDraw::Whole ||
                         PieceRects(m_states, a.base, static_cast<size_t>(a.stride), a.indices, a.wide, a.indexCount,
                                    window, m_subpixels, rects);
    m_backdrop.Drawn(key, window, byBlits ? &rects : nullptr);
}

// A draw over no depth joins the frame's opening, and a backdrop over the whole
// viewport begins one; true when the draw is held.
bool FrameKeeper::HoldForOpening(const DrawArrays& a)
{
    if (Eligible() != Eligibility::Kept)
        return false;
    if (!m_opening.Open())
    {
        SDL_Rect window{};
        if (StillKey(a, window, m_openingKey) != StillDraw::Whole)
            return false;
        m_opening.Begin(window, m_states.viewport);
    }
    else if (!m_opening.Joins(m_states.viewport))
        return false;
    m_opening.Add(Held(a));
    return true;
}

// Whether the draw may join the open run of still shapes (or begin one): blended
// "over" with no depth, over the run's viewport, on the back buffer.
bool FrameKeeper::JoinsRun(const DrawArrays& a) const
{
    return Eligible() == Eligibility::Kept && FrameOpening::Overlays(m_states, a.primitiveCount) &&
           (!m_run.Open() || m_run.Joins(m_states.viewport)) && TailKeeper::Possible();
}

// A still shape outside the opening joins the open run of them, or begins one; true
// when the draw is held.
bool FrameKeeper::HoldForRun(const DrawArrays& a)
{
    if (!JoinsRun(a))
        return false;
    m_run.Add(Held(a), m_frameDraws, ViewportInWindow());
    return true;
}

// A held draw: the states now, the vertices its indices name, and its indices from
// the first of those.
OpeningDraw FrameKeeper::Held(const DrawArrays& a)
{
    OpeningDraw d;
    d.states = m_states;
    d.type = a.type;
    d.primitiveCount = a.primitiveCount;
    const size_t stride = static_cast<size_t>(a.stride);
    const BYTE* first = a.base + a.range.lowest * stride;
    const size_t bytes = (static_cast<size_t>(a.range.highest) + 1 - a.range.lowest) * stride;
    std::vector<uint32_t>& indices = m_heldIndices;
    indices.resize(a.indexCount);
    for (UINT n = 0; n < a.indexCount; ++n)
        indices[n] = IndexAt(a.indices, a.wide, n) - a.range.lowest;
    const OpeningDraw* before = m_opening.Previous();
    if (before && before->vertices->size() == bytes && std::memcmp(before->vertices->data(), first, bytes) == 0)
        d.vertices = before->vertices;
    else
        d.vertices = std::make_shared<const std::vector<BYTE>>(first, first + bytes);
    if (before && *before->indices == indices)
        d.indices = before->indices;
    else
        d.indices = std::make_shared<const std::vector<uint32_t>>(indices);
    AppendBytes(d.stateKey, m_states.render, sizeof m_states.render);
    AppendBytes(d.stateKey, &m_states.world, sizeof m_states.world);
    AppendBytes(d.stateKey, &m_states.view, sizeof m_states.view);
    AppendBytes(d.stateKey, &m_states.projection, sizeof m_states.projection);
    AppendBytes(d.stateKey, &m_states.viewport, sizeof m_states.viewport);
    AppendBytes(d.stateKey, &m_states.streamStride, sizeof m_states.streamStride);
    AddStagesRead(d.stateKey);
    return d;
}

DrawArrays FrameKeeper::HeldArrays(const OpeningDraw& d)
{
    const UINT vertices = static_cast<UINT>(d.vertices->size() / d.states.streamStride);
    return DrawArrays{d.type,
                      d.vertices->data(),
                      static_cast<GLsizei>(d.states.streamStride),
                      reinterpret_cast<const BYTE*>(d.indices->data()),
                      true,
                      static_cast<UINT>(d.indices->size()),
                      IndexRange{0, vertices - 1},
                      d.primitiveCount};
}

void FrameKeeper::MakeHeldDraw(const OpeningDraw& d)
{
    const HeldStates held(m_states, d.states);
    const DrawArrays a = HeldArrays(d);
    DrawNow(a, Facts(a));
}

// The opening's draws are made, those it begins with put back from the kept copy
// when they are the ones kept, and its pixels kept when they began the frame before
// too; the still shapes it ends with go back from the tail's copy (EndWithTail).
void FrameKeeper::EndOpening()
{
    if (!m_opening.Open())
        return;
    std::shared_ptr<const OpeningDraws> draws;
    SDL_Rect window{};
    const FrameOpening::Plan plan = m_opening.End(draws, window);
    const size_t made = draws->size() - plan.tail;
    size_t next = 0, over = 0;
    KeptUnder under;
    if (plan.putBack > 0 && plan.putBack < made && m_backdrop.OpeningUnder(window, under) &&
        (over = MakeHeldDrawOver(*draws, plan.putBack, made, window, under)) > 0)
        next = plan.putBack + over;
    else if (plan.putBack > 0 && PutBackOpening(*draws, plan.putBack, window))
        next = plan.putBack;
    // An opening whose backdrop alone holds from frame to frame (a scene's picture, its
    // dust over it moving every frame): the draw after the backdrop goes over its copy.
    else if (plan.putBack == 0 && plan.keepAfter == 0 && made >= 2 &&
             m_backdrop.StillUnder(m_openingKey, window, under) &&
             (over = MakeHeldDrawOver(*draws, 1, made, window, under)) > 0)
        next = 1 + over;
    for (; next <= made; ++next)
    {
        if (next == plan.keepAfter && next > 0)
            m_opening.Kept(m_backdrop.KeepOpening(window), next);
        if (next < made)
            MakeHeldDraw((*draws)[next]);
    }
    if (plan.tail > 0)
        EndWithTail(*draws, plan, window);
}

// The run's draws put back from the run's kept copy when they are the ones kept, kept
// first when the frame before had them at the same place; else made as asked.
void FrameKeeper::EndRun()
{
    if (!m_run.Open())
        return;
    std::shared_ptr<const OpeningDraws> draws;
    SDL_Rect window{};
    const ShapeRun::Plan plan = m_run.End(draws, window);
    bool kept = plan.putBack;
    if (plan.keep)
    {
        kept = KeepTail(m_runTail, *draws, 0, window, kRunOfShapes);
        m_run.Kept(kept);
    }
    if (kept && PutBackTail(m_runTail, *draws, 0, window, kRunOfShapes))
        return;
    if (kept)
        m_run.Kept(false);
    for (const OpeningDraw& d : *draws)
        MakeHeldDraw(d);
}

bool FrameKeeper::PutBackOpening(const OpeningDraws& draws, size_t count, const SDL_Rect& window)
{
    const D3DVIEWPORT8& v = draws.front().states.viewport;
    const bool made = m_measure.Measure([&] { return m_backdrop.PutBackOpening(window); },
                                        [&] { return static_cast<double>(v.Width) * v.Height; },
                                        [&](platform::DrawTrace& t) {
                                            for (size_t i = 0; i < count; ++i)
                                                t.triangles += draws[i].primitiveCount;
                                            t.pictures = "the opening's first " + std::to_string(count) + " draws";
                                            t.applied = "copied";
                                        });
    if (!made)
        m_opening.Kept(false, 0);
    return made;
}

// The still shapes that end the opening over the draws that change (a scene's frame
// over its moving dust): put back from the tail's kept copy in one pass, drawn into it
// first when they are new there; made as asked when that cannot be done.
void FrameKeeper::EndWithTail(const OpeningDraws& draws, const FrameOpening::Plan& plan, const SDL_Rect& window)
{
    const size_t first = draws.size() - plan.tail;
    bool kept = true;
    if (plan.keepTail)
    {
        kept = KeepTail(m_tail, draws, first, window, kOpeningTail);
        m_opening.TailKept(kept);
    }
    if (kept && PutBackTail(m_tail, draws, first, window, kOpeningTail))
        return;
    m_opening.TailKept(false);
    for (size_t n = first; n < draws.size(); ++n)
        MakeHeldDraw(draws[n]);
}

// Draws `draws` from `first` on into the keeper's copy, with the window pixels they
// cover; false (nothing kept) when that cannot be done. `what` names them in a trace.
bool FrameKeeper::KeepTail(TailKeeper& keeper, const OpeningDraws& draws, size_t first, const SDL_Rect& window,
                           const char* what)
{
    std::vector<SDL_Rect> boxes;
    for (size_t n = first; n < draws.size(); ++n)
    {
        const DrawArrays a = HeldArrays(draws[n]);
        if (!AddTriangleBoxes(draws[n].states, a.type, a.base, static_cast<size_t>(a.stride), a.indices, a.wide,
                              a.indexCount, window, boxes))
            return false;
    }
    keeper.TakePreparedCopies(&keeper == &m_tail ? m_runTail : m_tail);
    double shaded = 0.0;
    return m_measure.Measure(
        [&] {
            return keeper.Begin(window, DisjointRects(boxes, window)) && DrawTailInto(keeper, draws, first, shaded);
        },
        [&] { return shaded; },
        [&](platform::DrawTrace& t) { DescribeTail(t, draws, first, what, "drawn into the kept tail"); });
}

// The tail's draws into the keeper's copy begun, each with its own states; `shaded`
// gets the pixels they cover when the measure wants them.
bool FrameKeeper::DrawTailInto(TailKeeper& keeper, const OpeningDraws& draws, size_t first, double& shaded)
{
    for (size_t n = first; n < draws.size(); ++n)
    {
        const HeldStates held(m_states, draws[n].states);
        const DrawArrays a = HeldArrays(draws[n]);
        Apply(a, Facts(a));
        keeper.BeforeDraw();
        Issue(a);
        if (m_measure.Wanted())
            shaded += Covered(a, a.indexCount);
    }
    keeper.End();
    m_cache.ForgetPlace();
    return true;
}

bool FrameKeeper::PutBackTail(TailKeeper& keeper, const OpeningDraws& draws, size_t first, const SDL_Rect& window,
                              const char* what)
{
    const bool made = m_measure.Measure(
        [&] { return keeper.PutBack(window); }, [&] { return keeper.Covered(); },
        [&](platform::DrawTrace& t) { DescribeTail(t, draws, first, what, "kept tail put back"); });
    m_cache.ForgetPlace();
    return made;
}

void FrameKeeper::DescribeTail(platform::DrawTrace& t, const OpeningDraws& draws, size_t first, const char* what,
                               const char* applied)
{
    for (size_t n = first; n < draws.size(); ++n)
        t.triangles += draws[n].primitiveCount;
    t.pictures = std::string(what) + " " + std::to_string(draws.size() - first) + " draws";
    t.applied = applied;
}

// The held draw `draws[kept]`, when it is layers over the whole viewport (a scene's sun
// rays, or its dust as one quad), composed straight over the kept pixels `under`: one
// pass instead of putting them back and blending the layers onto them; the draw after it
// joins the pass when it is one more such layer (a scene's dust through its tile). The
// draws made (none when it is not such a draw).
size_t FrameKeeper::MakeHeldDrawOver(const OpeningDraws& draws, size_t kept, size_t count, const SDL_Rect& window,
                                     const KeptUnder& under)
{
    const HeldStates held(m_states, draws[kept].states);
    const OpeningDraw* after = kept + 1 < count ? &draws[kept + 1] : nullptr;
    bool joined = false;
    if (!ComposeOverKept(draws[kept], after, window, under, kept, joined))
        return 0;
    return joined ? 2 : 1;
}

// The held draw `d` (its states in the tables) composed over the kept opening under
// `window` when it is layers over the whole of it, `after` joining the pass when it can
// (then `joined`); false when nothing was drawn.
bool FrameKeeper::ComposeOverKept(const OpeningDraw& d, const OpeningDraw* after, const SDL_Rect& window,
                                  const KeptUnder& under, size_t kept, bool& joins)
{
    const DrawArrays a = HeldArrays(d);
    const size_t stride = static_cast<size_t>(a.stride);
    const LayerSplit split = m_layers.Split(m_states, a.type, a.base, stride, a.indices, a.wide, a.indexCount);
    // One quad is one such layer (a scene's dust laid through its tile right after its picture).
    const bool oneQuad = split.layers == 1 && m_layers.ComposesOneQuad(m_states, a.type, a.indexCount);
    if ((split.layers <= 1 && !oneQuad) || split.layers > kLayersPerPass || split.indicesPerLayer != 6 ||
        (m_states.render[D3DRS_COLORWRITEENABLE] & 0xf) != 0xf ||
        !HoldsViewport(m_states, a.base, stride, a.indices, a.wide, window))
        return false;
    const DrawArrays b = after ? HeldArrays(*after) : a;
    const JoinedLayer joined{after ? &after->states : nullptr, b.base, static_cast<size_t>(b.stride), b.indices,
                             b.wide};
    joins = after && b.type == a.type &&
            m_layers.Joins(m_states, a.base, stride, a.indices, a.wide, split, joined, b.indexCount) &&
            dynamic_cast<GLTexture*>(after->states.textures[0]);
    return m_measure.Measure(
        [&] {
            Apply(a, Facts(a));
            if (joins)
                BindJoined(*after, b);
            const bool drawn = m_layers.Draw(m_states, a.base, stride, a.indices, a.wide, split, &under,
                                             joins ? &joined : nullptr);
            if (joins)
                UnbindJoined();
            m_driverStates.Note(DriverStateOf(m_states, m_cache.applied, DriverRoute::ComposedOverKept, split.layers));
            m_cache.applied.copied = false;
            return drawn;
        },
        [&] { return Covered(a, split.indicesPerLayer); },
        [&](platform::DrawTrace& t) {
            Describe(t, a.primitiveCount + (joins ? b.primitiveCount : 0), split.layers + (joins ? 1 : 0));
            t.pictures += " over the opening's first " + std::to_string(kept) + " draws kept";
            if (joins)
                t.pictures += ", the next draw joined";
            t.applied = "composed over the kept pixels";
        });
}

// A joined layer's picture on its unit, sampled as its own first stage asks (the
// level it pins found with its own states).
void FrameKeeper::BindJoined(const OpeningDraw& d, const DrawArrays& b)
{
    StageSampling sampling;
    {
        const HeldStates held(m_states, d.states);
        sampling = m_cache.Sampling(0, b.type, b.base, static_cast<size_t>(b.stride), b.indices, b.wide,
                                    b.indexCount);
    }
    auto* t = dynamic_cast<GLTexture*>(d.states.textures[0]);
    gl.glActiveTexture(GL_TEXTURE0 + kJoinedUnit);
    gl.glBindTexture(GL_TEXTURE_2D, t->name);
    t->Apply(d.states.stage[0], sampling.level, sampling.texelForPixel);
    gl.glActiveTexture(GL_TEXTURE0);
}

void FrameKeeper::UnbindJoined()
{
    gl.glActiveTexture(GL_TEXTURE0 + kJoinedUnit);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glActiveTexture(GL_TEXTURE0);
}

} // namespace d3d8impl
