// The pacing of presents: early ones wait for their turn on the cadence, late ones do
// not, and the cadence is caught up after a slow frame rather than restarted.
#include <gtest/gtest.h>

#include "platform/d3d8/gl/frame_pacer.h"

namespace {

using d3d8impl::FramePacer;
using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

// The wait of each present made `gaps` apart (ms of work between presents, the wait
// of a present counted before the next one's work), at a 10 ms period.
std::vector<long> Waits(const std::vector<int>& gaps)
{
    FramePacer pacer;
    Clock::time_point now{};
    std::vector<long> waits;
    for (int gap : gaps)
    {
        now += milliseconds(gap);
        const Clock::time_point due = pacer.Due(now, milliseconds(10));
        waits.push_back(static_cast<long>(std::chrono::duration_cast<milliseconds>(due - now).count()));
        now = due;
    }
    return waits;
}

TEST(FramePacer, EarlyPresentsWaitForTheirTurnAndLateOnesCatchUpWithoutWaiting)
{
    struct Case
    {
        const char* what;
        std::vector<int> gaps;
        std::vector<long> waits;
    };
    const Case cases[] = {
        {"fast frames keep the period", {0, 4, 4, 4}, {0, 6, 6, 6}},
        {"a slow frame, then fast ones catch up before waiting", {0, 14, 7, 7, 7}, {0, 0, 0, 2, 3}},
        {"slow and fast frames alternating never wait", {0, 12, 8, 12, 8}, {0, 0, 0, 0, 0}},
        {"a stall of more than a period starts afresh", {0, 4, 40, 4}, {0, 6, 0, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.waits, Waits(c.gaps)) << c.what;
}

} // namespace
