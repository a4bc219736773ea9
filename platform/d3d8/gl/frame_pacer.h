// Inside the GL backend: the pacing of presents to the display's refresh rate.
#pragma once

#include <algorithm>
#include <chrono>

namespace d3d8impl {

// Keeps presents on a cadence of one per refresh period: a driver that does not wait for
// the display (offscreen, Xvfb, vsync refused) would otherwise draw hundreds of frames
// a second. A present that comes early waits for its turn; one that comes late does not
// wait, and the next ones do not either until the cadence is caught up, so that a slow
// frame is not followed by a needless sleep. A present more than a period behind starts
// the cadence afresh (no burst of frames after a stall).
class FramePacer
{
public:
    using Clock = std::chrono::steady_clock;

    // The moment the present made at `now` is due: `now` itself when it need not wait.
    Clock::time_point Due(Clock::time_point now, Clock::duration period)
    {
        if (!m_started || now >= m_next + period)
        {
            m_started = true;
            m_next = now + period;
            return now;
        }
        const Clock::time_point due = std::max(now, m_next);
        m_next += period;
        return due;
    }

private:
    bool m_started = false;
    Clock::time_point m_next;
};

} // namespace d3d8impl
