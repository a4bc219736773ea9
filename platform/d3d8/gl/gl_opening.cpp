// A frame's opening: held draws, compared with the frame before's and the kept one's.
#include "platform/d3d8/gl/gl_opening.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/d3d8/gl/gl_geometry.h"

namespace d3d8impl {

bool OpeningDraw::SameAs(const OpeningDraw& other) const
{
    // Two shared pointers match when they are the same object (both null, or shared with the frame
    // before's draw, which costs no byte compare) or both are set and hold equal bytes. The full
    // `states` are not compared; only `stateKey` decides.
    auto same = [](const auto& a, const auto& b) { return a == b || (a && b && *a == *b); };
    return type == other.type && primitiveCount == other.primitiveCount && stateKey == other.stateKey &&
           same(indices, other.indices) && same(vertices, other.vertices);
}

void FrameOpening::Begin(const SDL_Rect& window, const D3DVIEWPORT8& viewport)
{
    m_open = true;
    m_window = window;
    m_viewport = viewport;
    m_draws.clear();
}

bool FrameOpening::Joins(const D3DVIEWPORT8& viewport) const
{
    return m_open && std::memcmp(&viewport, &m_viewport, sizeof viewport) == 0;
}

size_t FrameOpening::CommonStart(const OpeningDraws& a, const OpeningDraws& b, size_t most)
{
    size_t n = 0;
    // Stops at the first draw that differs, so only an unbroken run from the front counts.
    while (n < most && n < a.size() && n < b.size() && a[n].SameAs(b[n]))
        ++n;
    return n;
}

size_t FrameOpening::CommonTail(const OpeningDraws& a, const OpeningDraws& b, size_t most)
{
    size_t n = 0;
    // Counts back from each end. Only `a`'s draw must pass Overlays, and the first draw that fails
    // ends the count even if earlier ones match.
    while (n < most && n < a.size() && n < b.size() && Overlays(a[a.size() - 1 - n]) &&
           a[a.size() - 1 - n].SameAs(b[b.size() - 1 - n]))
        ++n;
    return n;
}

bool FrameOpening::Overlays(const StateTables& states, UINT primitiveCount)
{
    constexpr UINT kMostTriangles = 64;
    const DWORD* rs = states.render;
    // Masking with 0xf requires all four channel bits, so a draw that leaves alpha or any colour
    // unwritten is no overlay.
    return rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA &&
           rs[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA && (rs[D3DRS_COLORWRITEENABLE] & 0xf) == 0xf &&
           primitiveCount <= kMostTriangles;
}

void FrameOpening::PlanTail(const OpeningDraws& now, const SDL_Rect& window, Plan& plan) const
{
    // The draws before the tail stay as planned: at least one of them is made.
    const size_t before = std::max(plan.putBack, plan.keepAfter);
    // Example: 10 draws with putBack 6 give most = 3, so the tail is at most draws 7 to 9 and draw
    // 6 is always made.
    const size_t most = now.size() > before + 1 ? now.size() - before - 1 : 0;
    // A tail kept earlier is used only at its full length; a partial match gives no tail from it.
    if (m_tail && SameRect(window, m_tailWindow) && m_tailLength <= most &&
        CommonTail(now, *m_tail, m_tailLength) == m_tailLength)
        plan.tail = m_tailLength;
    // A longer tail that held since the frame before is kept in its place.
    const size_t held = m_last && SameRect(window, m_lastWindow) ? CommonTail(now, *m_last, most) : 0;
    if (held > plan.tail)
    {
        plan.tail = held;
        plan.keepTail = true;
    }
}

FrameOpening::Plan FrameOpening::End(std::shared_ptr<const OpeningDraws>& draws, SDL_Rect& window)
{
    m_open = false;
    window = m_window;
    auto now = std::make_shared<const OpeningDraws>(std::move(m_draws));
    // Clearing after the move leaves the next opening an empty vector whatever the move left
    // behind.
    m_draws.clear();
    Plan plan;
    // A backdrop alone is the backdrop keeper's.
    if (m_kept && SameRect(window, m_keptWindow) && CommonStart(*now, *m_kept, m_keptLength) == m_keptLength)
        plan.putBack = m_keptLength;
    if (m_last && SameRect(window, m_lastWindow))
    {
        const size_t alike = CommonStart(*now, *m_last, now->size());
        // A single matching draw is not kept, and keeping must reach past what is already put
        // back.
        if (alike >= 2 && alike > plan.putBack)
            plan.keepAfter = alike;
    }
    // A kept opening that held until the frame before and changes now (a shape on the
    // picture moved) is kept again at once: its next frames are most likely this one again.
    if (plan.putBack == 0 && plan.keepAfter == 0 && m_keptHeld && SameRect(window, m_keptWindow) &&
        now->size() >= m_keptLength)
        plan.keepAfter = m_keptLength;
    PlanTail(*now, window, plan);
    // TailKept later cuts this many draws off the opening stored in m_last.
    m_planned = plan.tail;
    m_keptHeld = plan.putBack > 0;
    m_last = now;
    m_lastWindow = window;
    draws = std::move(now);
    return plan;
}

void FrameOpening::Kept(bool kept, size_t length)
{
    // Refers to m_last, so this must come after the End that planned the keep.
    m_kept = kept ? m_last : nullptr;
    m_keptLength = kept ? length : 0;
    m_keptWindow = m_lastWindow;
}

void FrameOpening::TailKept(bool kept)
{
    m_tail.reset();
    if (!kept || !m_last || m_planned == 0)
        return;
    // Only the tail's draws: the moving ones before it are most of the opening's memory.
    const auto first = m_last->end() - static_cast<std::ptrdiff_t>(m_planned);
    m_tail = std::make_shared<const OpeningDraws>(first, m_last->end());
    m_tailLength = m_planned;
    m_tailWindow = m_lastWindow;
}

void FrameOpening::Forget()
{
    m_open = false;
    m_draws.clear();
    m_last.reset();
    m_kept.reset();
    m_keptLength = 0;
    m_keptHeld = false;
    m_tail.reset();
}

bool ShapeRun::Seen::Same(size_t a, const SDL_Rect& w, const OpeningDraws& d) const
{
    // A run matches only at the same draw position of the frame, over the same window and with the
    // same number of draws.
    if (!draws || at != a || !SameRect(window, w) || draws->size() != d.size())
        return false;
    for (size_t n = 0; n < d.size(); ++n)
        if (!d[n].SameAs((*draws)[n]))
            return false;
    return true;
}

bool ShapeRun::Joins(const D3DVIEWPORT8& viewport) const
{
    return std::memcmp(&viewport, &m_viewport, sizeof viewport) == 0;
}

void ShapeRun::Add(OpeningDraw draw, size_t at, const SDL_Rect& window)
{
    if (m_draws.empty())
    {
        m_at = at;
        m_window = window;
        m_viewport = draw.states.viewport;
    }
    m_draws.push_back(std::move(draw));
}

ShapeRun::Plan ShapeRun::End(std::shared_ptr<const OpeningDraws>& draws, SDL_Rect& window)
{
    auto now = std::make_shared<const OpeningDraws>(std::move(m_draws));
    m_draws.clear();
    window = m_window;
    Plan plan;
    plan.putBack = m_kept.Same(m_at, m_window, *now);
    for (const Seen& seen : m_before)
        plan.keep = plan.keep || (!plan.putBack && seen.Same(m_at, m_window, *now));
    m_ended = Seen{m_at, m_window, now};
    // Only the first kRunsRemembered runs of a frame are compared in the next one.
    if (m_now.size() < kRunsRemembered)
        m_now.push_back(m_ended);
    draws = std::move(now);
    return plan;
}

void ShapeRun::Kept(bool kept)
{
    m_kept = kept ? m_ended : Seen{};
}

void ShapeRun::AtPresent()
{
    // After this, a Kept without a new End keeps nothing, since m_ended is empty.
    m_before.swap(m_now);
    m_now.clear();
    m_ended = Seen{};
}

void ShapeRun::Forget()
{
    m_draws.clear();
    m_now.clear();
    m_before.clear();
    m_kept = m_ended = Seen{};
}

} // namespace d3d8impl
