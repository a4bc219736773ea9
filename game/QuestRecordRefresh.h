// CQuestRecordRefresh: when the quest record in memory is brought up to date during
// play. The record is taken only at quiet moments, when the board rests with nothing
// under way, so that its score, gems, board, clock and lives are all of one moment. A
// board that moved (a move and its cascade, a shuffle, sand on its way down) is taken
// the frame it settles (the level's opening fill is no move); a resting board every few
// seconds besides, for its clock. A way out while the board moves, or while a screen
// that opened over its move stands (the pause menu, the Hall of Trophies), has the move
// run to rest at once and taken then. No file is written here: leaving the level or the
// shop's autosave writes the record. The play screen owns it and asks it once a frame
// of normal play; a loaded quest holds it until the next level intro (or a retried
// level's shop) lets it go.
#pragma once

#include <cstdint>

class CQuestRecordRefresh
{
public:
    // How long a resting board goes between two refreshes, in seconds of the level's clock.
    static constexpr float kInterval = 3.0f;

    // A level start or a resumed quest: the interval counts from now, and nothing of
    // the level before waits to be taken.
    void Restart();
    // A quest loaded into a level holds the refresh until the level takes input: the
    // record stays as the file has it.
    void Hold(bool held) { questJustLoaded = held ? 1 : 0; }
    bool Held() const { return questJustLoaded != 0; }
    float Timer() const { return timer; }

    // One frame of normal play: true when the record is to be taken now. `clockRuns`:
    // the level's clock ran this frame (the quest's level taking input, no tip up);
    // `quiet`: the board rests with nothing under way, its input locked or not.
    bool Due(float dt, bool clockRuns, bool quiet);
    // A way out now, the board resting (`quiet`) or not: true when the level has been
    // played since the record was last taken (a move made, or still under way), so that
    // the move is to be finished and taken with all it earned. Never for a held record
    // nor for the level's opening fill.
    bool DueAtWayOut(bool quiet);

private:
    float timer = 0.0f;
    int32_t questJustLoaded = 0;
    // The level's board has rested since it began (its opening fill is over), and has
    // been on the move since the record was last taken.
    bool restedOnce = false;
    bool movedSince = false;
};
