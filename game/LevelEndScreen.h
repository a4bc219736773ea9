// CLevelEndScreen: the steps from a won level to the next: the "Level complete" title
// and the hand-over to the statistics, the way after them (the background, the
// newspaper of a new stage, the shop) and the quest map's flag hopping to the next
// level. The game object owns it: a board event completes the level through it, the
// play update runs its frames, and the statistics' Continue and the click that leaves
// the won level come through it.
#pragma once

#include "game/GameScreen.h"

class CGame;

class CLevelEndScreen : public IGameScreen
{
public:
    explicit CLevelEndScreen(CGame& owner) : game(owner) {}
    CLevelEndScreen(const CLevelEndScreen&) = delete;
    CLevelEndScreen& operator=(const CLevelEndScreen&) = delete;

    // The board says the level is won: its panels go and the title says so.
    void CompleteLevel();
    // One frame of the level-complete and the after-level sub-states.
    void Update(float dt) override;
    // A click on the won level's waiting screen leaves it, once the widgets have
    // answered (the close box ends the game first).
    bool OnClick(const CScreenClick& click) override;
    bool OnCommand(int) override { return false; }
    // One frame of the level-complete sub-state: the title, then the statistics.
    void UpdateLevelComplete(float dt);
    // One frame of the way after the statistics: the newspaper and the shop.
    void UpdateAfterLevel(float dt);
    // The statistics' Continue: a bonus level, else the background before the shop.
    void ShowMapAfterLevel();
    // The won level waits for the player's click on the map or the newspaper.
    bool IsWaitingAfterLevel() const;
    // The player's click: the quest's end after the last level, else on to the shop.
    void LeaveWonLevel();
    // A quest continued before the bonus level after its won level opens that bonus
    // level; false when the level has none.
    bool ResumeBonusLevel();
    // The won level's results are summed up (its time bonus in its points) and written.
    bool WonLevelSummedUp() const { return wonLevelSummed; }

private:
    CGame& game;
    bool wonLevelSummed = false;

    void SumUpWonLevel();
};
