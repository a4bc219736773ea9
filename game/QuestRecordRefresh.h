// CQuestRecordRefresh: when the quest record in memory is brought up to date during
// play. One rule: a move is owed to the record from the moment the board takes it until
// the record takes the board after it. The board counts the moves it takes (the player's
// swaps, and the shuffles that lay a new board, for a life or for a board left without a
// move); the refresh remembers the count at the record's last take, and a move is owed
// while the board's count differs, however the level began (from the shop, continued
// from a save with its glass still pouring in, after a retry, on a life's new board) and
// whatever stands over it. The record is taken only at quiet moments, when the board
// rests with nothing under way, so that its score, gems, board, clock and lives are all
// of one moment: the frame the board rests with a move owed and the level's clock
// running, and a resting board every few seconds of that clock besides. The level's
// opening fill is no move (no swap, no take). A way out with a move owed (its cascade
// running, or a screen it opened standing over it: the pause menu, the Hall of Trophies,
// a box) has the move run to rest at once and taken with all it earned. No file is
// written here: leaving the level or the shop's autosave writes the record. The play
// screen owns it and asks it once a frame of normal play; a loaded quest holds it until
// the next level intro (or a retried level's shop) lets it go.
#pragma once

#include <cstdint>

class CQuestRecordRefresh
{
public:
    // How long a resting board goes between two refreshes, in seconds of the level's clock.
    static constexpr float kInterval = 3.0f;

    // A level starts (or a quest is resumed into one) on a board that has taken
    // `boardMoves` so far: none of them is this level's, and the interval counts from now.
    void Restart(uint32_t boardMoves);
    // A quest loaded into a level holds the refresh until the level takes input: the
    // record stays as the file has it.
    void Hold(bool held) { questJustLoaded = held ? 1 : 0; }
    bool Held() const { return questJustLoaded != 0; }
    float Timer() const { return timer; }

    // The board has taken a move the record has not taken yet (never while held): at a
    // way out, the move is to be finished and taken with all it earned.
    bool MoveOwed(uint32_t boardMoves) const { return !Held() && boardMoves != movesTaken; }
    // One frame of normal play: true when the record is to be taken now. `clockRuns`:
    // the level's clock ran this frame (the quest's level taking input, no tip up);
    // `quiet`: the board rests with nothing under way, its input locked or not.
    bool Due(float dt, bool clockRuns, bool quiet, uint32_t boardMoves);
    // The record has taken the board after its `boardMoves`-th move: the interval counts
    // again from now.
    void Taken(uint32_t boardMoves);

private:
    float timer = 0.0f;
    int32_t questJustLoaded = 0;
    // The board's count of moves when the record last took it (or the level began).
    uint32_t movesTaken = 0;
};
