// CPlayScreen: a level in play, from the moment it takes input to a lost life's end or
// the quest left: the level's clock and its low-time warnings, the two hint panels,
// the picks and swaps of the player's clicks, the quest record's refresh in quiet
// play, the way back from a tutorial's board, and the loss of a life through its pause
// and message box to the retry or the game over. The game object owns it and hands it
// the frames, clicks and commands of its sub-states, the board's clock bonus and the
// answers to its message boxes; the level starts, reloads and the bonus level set its
// parts through its verbs. It keeps the clock, the hint timers, the loss sequence and
// the refresh to itself.
#pragma once

#include <cstdint>

#include "game/GameScreen.h"
#include "game/GameParts.h"
#include "game/QuestRecordRefresh.h"

class CGame;

// Where a loss leads once its pause is over: play goes on (a board left without a move
// with a life to lose, or lives shown as icons; a shuffle bought with a life), the shop
// before this level (the clock run out), or the shop before the level before (the last
// life gone). It is decided as the loss takes its life; a way out during the loss leaves
// the quest there too.
enum class LossLeadsTo
{
    PlayOn,
    ThisLevelsShop,
    LevelBeforesShop,
};

// The life-lost sequence: the pause after a lost life (or a shuffle bought with one)
// before play goes on or the quest goes back to the autosave. A lost life and the
// life-bought shuffle start it, the play update runs it, a level start or a reloaded
// autosave ends it.
struct CLossSequence
{
    int32_t running = 0;
    float timer = 0.0f;
    int32_t timeUp = 0;
    // The loss spared the life (the score bonus owned but not upgraded).
    int32_t final = 0;
    // Where it leads, and for a loss that leaves the level whether its autosave loaded
    // (none loaded: the game is over).
    LossLeadsTo leadsTo = LossLeadsTo::PlayOn;
    bool reloaded = false;
    // The record holds the board as the loss found it, the move before it taken.
    bool boardTaken = false;
    // The quest save of a loss that leaves the level, queued for the writer thread: its
    // outcome is still to tell, and the life-lost box waits for it.
    bool saveToTell = false;
};

// The two hint panels of play: how long each hint has been shown. The play update
// runs them; level starts, tutorials and reloads clear them.
struct CHintTimers
{
    float timerA = 0.0f;
    float timerB = 0.0f;
    // How long the adviser shows a bought hint.
    float showTime = 3.0f;
};

class CPlayScreen : public IGameScreen
{
public:
    explicit CPlayScreen(CGame& owner) : game(owner) {}
    CPlayScreen(const CPlayScreen&) = delete;
    CPlayScreen& operator=(const CPlayScreen&) = delete;

    // One frame of the sub-state: normal play, the way back from a tutorial's board,
    // the quest left, the life lost or the game over.
    void Update(float dt) override;
    // A press picks a token or swaps the picked one with its neighbour.
    bool OnClick(const CScreenClick& click) override;
    // The hint and the shuffles bought with a life, and the answers to its message
    // boxes (the life lost, the game over).
    bool OnCommand(int id) override;
    // The tutorial's pause holds play this frame (read before the board's update).
    void NoteTutorialPause(bool paused) { tutorialPause = paused; }

    // One frame of normal play: the clock runs down, the hint panels come up after a
    // quiet while and the quest record is refreshed every few quiet seconds.
    void UpdateNormalPlay(float dt, bool tutorialBlocks);
    // Every frame of the playing state: the loss effect, and the pause after a lost
    // life before play goes on, the level is retried or the game is over.
    void UpdateLifeLostDelay(float dt);
    // One frame of the life-lost and the game-over sub-states.
    void UpdateLifeLost(float dt);
    void UpdateGameOver(float dt);

    // The level's clock: the time left and the time at which the next warning pulses.
    float RemainingTime() const { return clock.remainingTime; }
    float NextWarning() const { return clock.nextWarning; }
    const CLevelClock& Clock() const { return clock; }
    // The dial's full scale, the most time a level's clock can hold: a level starts at
    // a fraction of it and keeps the time won on the board up to it.
    float Allowance() const;
    // A level start (the level's time), a resumed quest (the record's) or a bonus
    // level (its own time) sets both.
    void SetClock(float remainingTime, float nextWarning);
    // The time left, kept within 0 and the level's allowance, and the dial following it
    // at that one scale: a level's or a bonus level's clock running down, a miss's penalty.
    void SetRemainingTime(float seconds);
    // A clock bonus: the time added, and the warnings from the new time on.
    void AddTime(float seconds);

    // A life lost to the clock or to a board without moves; a final loss spares the
    // life and only shuffles.
    void LoseLife(bool timeUp, bool final);
    // The lost level goes back to an autosave (the shop before the level before, with
    // no lives left), written as the quest to continue, and the reloaded record waits
    // under the life-lost box; false when none loads. A loss does the same in two steps:
    // the reload as it takes its life, the box after its pause.
    bool ReloadAfterLoss(bool previousLevel);
    // The life icon's command: a shuffle bought with that life.
    void SpendLifeForShuffle(int icon);
    bool LossRunning() const { return loss.running != 0; }
    // The last loss was the clock's.
    bool LossWasTimeUp() const { return loss.timeUp != 0; }
    // A reset level ends the loss sequence.
    void EndLoss()
    {
        loss.running = 0;
        loss.saveToTell = false;
    }
    // The loss's quest save is made and told: the life-lost box may show.
    bool LossSaveTold() const { return !loss.saveToTell; }
    // Every level start (a new quest, the next level reached by play, a quest resumed or
    // retried, the level's own board laid after the totem tip) comes through here: the
    // loss sequence is over, and the record's refresh counts from now with none of the
    // board's moves so far owed, so that a way out before the level's first move keeps
    // the quest as it was saved before it.
    // A quest loaded into the level (`recordHeld`) holds the refresh until the level
    // takes input: the record stays as the file has it.
    void LevelStarts(bool recordHeld);

    // The hint command: the adviser points at a move; 0 when there is none to show.
    int ShowHint();
    // The hint panels' timers back to 0 (the board keeps its own hint clocks).
    void ResetHintTimers() { hints.timerA = hints.timerB = 0.0f; }

    // A way out from the level in play: a move not taken into the quest record yet (its
    // cascade still running, or a screen opened over it: the pause menu, the Hall of
    // Trophies, a box), whichever move of the level it is, is run to rest at once and
    // taken with all it earned (CGame::FinishMoveAtOnce). A move that wins the level
    // leaves it at the level's end, for the keeper to keep the won level.
    // During a loss the record holds the move before it, taken as the loss began (the
    // board before its shuffle, with the life): a loss that goes on in play keeps that,
    // with the glass as the loss's end leaves it (a frenzy poured out), and one that goes
    // back to an autosave (reloaded as it began) ends now, so that the quest is left where
    // the loss leads and never back in the level lost.
    void TakeMoveAtWayOut();
    // The board has taken a move the quest record has not taken yet.
    bool MoveOwed() const;

    // A loaded quest's hold on the refresh, let go once its level takes input (or its
    // shop opens).
    void HoldRecordRefresh(bool held) { recordRefresh.Hold(held); }
    bool RecordRefreshHeld() const { return recordRefresh.Held(); }

private:
    friend struct PlayScreenTestState;

    CGame& game;
    CLevelClock clock;
    CLossSequence loss;
    CHintTimers hints;
    CQuestRecordRefresh recordRefresh;
    bool tutorialPause = false;

    // Sounds of the clock come from where the clock is drawn.
    float TimePanelX() const;
    void RunClock(float dt);
    void UpdateHintPanel(float dt);
    void UpdateIconPanel(float dt);
    void RunClockAndHints(float dt);
    void RefreshQuestRecord(float dt, bool clockRuns);
    // The board's count of the moves it has taken (CPlayField::SwapCount).
    uint32_t BoardMoves() const;
    // The level in play copied into the quest record, and the refresh told so.
    void TakeRecord();
    void StartLoss(bool timeUp, bool final, bool boardTaken);
    // The keeper's lives on the panel: the counter, and the icons where lives are icons.
    void ShowLives();
    // The move before a loss that lays a new board is the player's: taken before the
    // shuffle, its sand landed at once if it is still falling. True when the record holds
    // the board as it stands (false: its tokens still moving, the move not taken).
    bool TakeMoveBeforeLoss();
    // A way out during a loss that plays on: the record keeps the move before the loss,
    // with the glass the loss's end would leave (a frenzy poured out).
    void KeepTheGlassTheLossLeaves();
    LossLeadsTo WhereTheLossLeads() const;
    // The loss has taken its life (or spared it): where it leads is settled, and a loss
    // that leaves the level goes back to its autosave at once, on disk too.
    void DecideLoss();
    // The loss's pause over: play goes on, or the reloaded autosave waits under the
    // life-lost box (the game over when none loaded).
    void FinishLoss();
    // Once the loss shows what it took (its note, the lives it leaves) and the writer
    // thread has made its quest save, the save's outcome is told: a full disk's box
    // comes then, not in the frame the loss began.
    void TellTheLossSave();
    // The level lost leaves no hint and no hint panel behind.
    void ClearHintsOfTheLostLevel();
    void EnterLifeLost();
    void ShowLifeLostMessage();
    void ShowGameOverMessage();
    void OpenLossMessage();
    void BuyHint();
    void UpdateBackFromTutorial(float dt);
    void UpdateQuestLeft(float dt);
    void ReturnToMenus();
};
