// When play takes the quest record: the frame a board rests with a move owed (a move is
// the board's own count of the moves it took, not a guess from its rests), a resting
// board every three seconds of its clock, never while it moves, never while a loaded
// quest holds the record as its file has it; the level's opening fill is no move; a way
// out takes a move owed, however the level began and whatever stands over the board.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/QuestRecordRefresh.h"

namespace {

// One frame a letter, half a second each: 'q' the board rests with the clock running,
// 'm' it moves with the clock running, 's' it moves with the clock standing (a tip up,
// the pause menu, a resumed level's title), 'r' it rests with the clock standing (the
// pause menu, the Hall of Trophies over the board); between frames 'S' the board takes
// a move (a player's swap, a life's shuffle), 'H' a loaded quest holds the refresh, 'h'
// the level takes input and lets it go, 'X' a level starts; 'W' a way out. The answer:
// 'T' for a frame that takes the record, '.' for one that does not; for a way out 'K'
// when it finishes the move and takes it, '-' when not.
std::string RefreshFrames(const std::string& script)
{
    CQuestRecordRefresh refresh;
    uint32_t boardMoves = 0;
    std::string taken;
    for (const char frame : script)
    {
        switch (frame)
        {
        case 'S':
            ++boardMoves;
            continue;
        case 'H':
        case 'h':
            refresh.Hold(frame == 'H');
            continue;
        case 'X':
            refresh.Restart(boardMoves);
            continue;
        case 'W':
        {
            const bool due = refresh.MoveOwed(boardMoves);
            if (due)
                refresh.Taken(boardMoves);
            taken += due ? 'K' : '-';
            continue;
        }
        default:
            break;
        }
        const bool clockRuns = frame == 'q' || frame == 'm';
        const bool quiet = frame == 'q' || frame == 'r';
        const bool due = refresh.Due(0.5f, clockRuns, quiet, boardMoves);
        if (due)
            refresh.Taken(boardMoves);
        taken += due ? 'T' : '.';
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
    {"a move and its cascade the frame they settle", "qSmmqqqqqqq", "...T.....T"},
    {"a move settling soon after a refresh", "qqqqqqSmmqqqqqq", ".....T..T....."},
    {"a board still moving at three seconds waits to rest", "qqqqqmmmq", "........T"},
    {"two moves, the second in the first's cascade: taken once both rest", "qSmmSmmq", ".....T"},
    {"a move that went back is taken all the same", "qSmq", "..T"},
    {"moved while the clock stood: taken once it runs again", "qqSssrrq", "......T"},
    {"a resting board with the clock standing is not timed", "qqrrrrrrrrqqqq", ".............T"},
    {"a level's opening fill is no move", "mmmqqqqqq", ".....T..."},
    {"a new level forgets the last level's moves", "qSmXqq", "...."},
    {"a new level's fill is no move either", "qSmmXmmqqqq", "........T"},
    {"a held record is never taken", "HSmmqqqqqqqq", ".........."},
    {"the first move of a resumed level, its glass still pouring in", "HssshmmSmmq", ".......T"},
    {"the first move of a level after a retry", "XmmqSmq", "....T"},
    {"the first move on a life's new board", "qSmmmqSmq", "....T.T"},
    {"a way out in a move's cascade", "qqSmmW", "....K"},
    {"a way out from the pause menu over a cascade", "qqSmssW", ".....K"},
    {"a way out from the Hall of Trophies the move opened", "qqSmmrrW", "......K"},
    {"a way out in the first move of a resumed level", "HssshmSmW", ".....K"},
    {"a way out from the hall a resumed level's first move opened", "HsshmSmrrW", "......K"},
    {"a way out after the move was taken", "qqSmmqW", "....T-"},
    {"a way out at rest after a pause before any move", "qqrrrrW", "......-"},
    {"a way out during the opening fill", "mmW", "..-"},
    {"a way out from a held record", "HqqSmmrW", ".....-"},
    {"a move is taken once: the frame it rests after the way out takes nothing", "qSmWq", "..K."},
};

TEST(QuestRecordRefresh, TakesTheRecordOnlyAtRestingMomentsAndEveryMoveOwed)
{
    for (const RefreshCase& c : kRefreshCases)
        EXPECT_EQ(c.taken, RefreshFrames(c.frames)) << c.what;
}

}  // namespace
