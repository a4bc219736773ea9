// When the quest record is taken during play: the frame the board rests after a move it
// owes, every few seconds of a resting one; at a way out, when a move is owed.
#include "game/QuestRecordRefresh.h"

void CQuestRecordRefresh::Restart(uint32_t boardMoves)
{
    timer = 0.0f;
    movesTaken = boardMoves;
}

bool CQuestRecordRefresh::Due(float dt, bool clockRuns, bool quiet, uint32_t boardMoves)
{
    if (Held())
        return false;
    // The clock may stand while the board moves or rests (a tip up, the pause menu, the
    // Hall of Trophies): a move owed is taken once the board rests with the clock
    // running, or at a way out before that.
    if (!clockRuns)
        return false;
    timer += dt;
    return quiet && (MoveOwed(boardMoves) || timer >= kInterval);
}

void CQuestRecordRefresh::Taken(uint32_t boardMoves)
{
    timer = 0.0f;
    movesTaken = boardMoves;
}
