// A frame's opening: held draws, compared with the frame before's and the kept one's.
#include "platform/d3d8/gl/gl_opening.h"

#include <cstring>

#include "platform/d3d8/gl/gl_geometry.h"

namespace d3d8impl {

bool OpeningDraw::SameAs(const OpeningDraw& other) const
{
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
    while (n < most && n < a.size() && n < b.size() && a[n].SameAs(b[n]))
        ++n;
    return n;
}

FrameOpening::Plan FrameOpening::End(std::shared_ptr<const OpeningDraws>& draws, SDL_Rect& window)
{
    m_open = false;
    window = m_window;
    auto now = std::make_shared<const OpeningDraws>(std::move(m_draws));
    m_draws.clear();
    Plan plan;
    // A backdrop alone is the backdrop keeper's.
    if (m_kept && SameRect(window, m_keptWindow) && CommonStart(*now, *m_kept, m_keptLength) == m_keptLength)
        plan.putBack = m_keptLength;
    if (m_last && SameRect(window, m_lastWindow))
    {
        const size_t alike = CommonStart(*now, *m_last, now->size());
        if (alike >= 2 && alike > plan.putBack)
            plan.keepAfter = alike;
    }
    // A kept opening that held until the frame before and changes now (a shape on the
    // picture moved) is kept again at once: its next frames are most likely this one again.
    if (plan.putBack == 0 && plan.keepAfter == 0 && m_keptHeld && SameRect(window, m_keptWindow) &&
        now->size() >= m_keptLength)
        plan.keepAfter = m_keptLength;
    m_keptHeld = plan.putBack > 0;
    m_last = now;
    m_lastWindow = window;
    draws = std::move(now);
    return plan;
}

void FrameOpening::Kept(bool kept, size_t length)
{
    m_kept = kept ? m_last : nullptr;
    m_keptLength = kept ? length : 0;
    m_keptWindow = m_lastWindow;
}

void FrameOpening::Forget()
{
    m_open = false;
    m_draws.clear();
    m_last.reset();
    m_kept.reset();
    m_keptLength = 0;
    m_keptHeld = false;
}

} // namespace d3d8impl
