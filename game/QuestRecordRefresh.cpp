// When the quest record is taken during play: at the frame a moving board settles, and
// every few seconds of a resting one; at a way out, when a move is not taken yet.
#include "game/QuestRecordRefresh.h"

void CQuestRecordRefresh::Restart()
{
    timer = 0.0f;
    restedOnce = false;
    movedSince = false;
}

bool CQuestRecordRefresh::Due(float dt, bool clockRuns, bool quiet)
{
    if (questJustLoaded)
        return false;
    // The level's opening fill is no move: a level left before it was played keeps the
    // quest as the shop saved it. The clock may stand while the board moves (a tip up,
    // the pause menu): what moved is taken once the board rests with the clock running.
    if (quiet)
        restedOnce = true;
    else if (restedOnce)
        movedSince = true;
    if (!clockRuns)
        return false;
    timer += dt;
    if (!quiet || (!movedSince && timer < kInterval))
        return false;
    timer = 0.0f;
    movedSince = false;
    return true;
}

bool CQuestRecordRefresh::DueAtWayOut(bool quiet)
{
    if (questJustLoaded || !restedOnce || (quiet && !movedSince))
        return false;
    timer = 0.0f;
    movedSince = false;
    return true;
}
