// When play takes the quest record: a board that moved the frame it rests again, a
// resting board every three seconds of its clock, never while it moves, never while a
// loaded quest holds the record as its file has it; a level's opening fill is no move.
#include <gtest/gtest.h>

#include <string>

#include "game/QuestRecordRefresh.h"

namespace {

// One frame a letter, half a second each: 'q' the board rests with the clock running,
// 'm' it moves with the clock running, 's' it moves with the clock standing (a tip up,
// the pause menu), 'r' it rests with the clock standing (the pause menu, a screen over
// the board); between frames 'H' a loaded quest holds the refresh, 'h' the level takes
// input and lets it go, 'X' a level starts; 'W' a way out with the board resting, 'w'
// one with it moving. The answer: 'T' for a frame that takes the record, '.' for one
// that does not; for a way out 'K' when it finishes the move and takes it, '-' when not.
std::string RefreshFrames(const std::string& script)
{
    CQuestRecordRefresh refresh;
    std::string taken;
    for (const char frame : script)
    {
        switch (frame)
        {
        case 'H':
        case 'h':
            refresh.Hold(frame == 'H');
            continue;
        case 'X':
            refresh.Restart();
            continue;
        case 'W':
        case 'w':
            taken += refresh.DueAtWayOut(frame == 'W') ? 'K' : '-';
            continue;
        default:
            break;
        }
        const bool clockRuns = frame == 'q' || frame == 'm';
        const bool quiet = frame == 'q' || frame == 'r';
        taken += refresh.Due(0.5f, clockRuns, quiet) ? 'T' : '.';
    }
    return taken;
}

struct RefreshCase
{
    const char* what;
    const char* frames;
    const char* taken;
};

const RefreshCase kRefreshCases[] = {
    {"a resting board every three seconds of its clock", "qqqqqqqqqqqq", ".....T.....T"},
    {"a move and its cascade the frame they settle", "qmmqqqqqqq", "...T.....T"},
    {"a move settling soon after a refresh", "qqqqqqmmqqqqqq", ".....T..T....."},
    {"a board still moving at three seconds waits to rest", "qqqqqmmmq", "........T"},
    {"moved while the clock stood: taken once it runs again", "qqssrrq", "......T"},
    {"a resting board with the clock standing is not timed", "qqrrrrrrrrqqqq", ".............T"},
    {"a loaded quest held: its board's fall is not a move", "HmmmmhqqqqqqX", ".........T"},
    {"a new level forgets the last level's moves", "qmmXqq", "....."},
    {"a level's opening fill is no move", "mmmqqqqqq", ".....T..."},
    {"a new level's fill is no move either", "qmmXmmqqqq", "........T"},
    {"a held record is never taken", "Hqqqqqqqqqq", ".........."},
    {"a way out in a move's cascade", "qqmmw", "....K"},
    {"a way out from the pause menu over a cascade", "qqmssw", ".....K"},
    {"a way out from a screen opened as the move rested", "qqmmrrW", "......K"},
    {"a way out after the move was taken", "qqmmqW", "....T-"},
    {"a way out at rest after a pause before any move", "qqrrrrW", "......-"},
    {"a way out during the opening fill", "mmw", "..-"},
    {"a way out from a held record", "HqqmmrW", ".....-"},
    {"a move is taken once: the frame it rests after the way out takes nothing", "qmmwq", "...K."},
};

TEST(QuestRecordRefresh, TakesTheRecordOnlyAtRestingMoments)
{
    for (const RefreshCase& c : kRefreshCases)
        EXPECT_EQ(c.taken, RefreshFrames(c.frames)) << c.what;
}

}  // namespace
