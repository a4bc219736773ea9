// CChallengeScreen: the bonus level between two levels, from its opener through the
// rules, the running challenge and its verdict back to the map. The game object owns
// it and hands it the frames, the board's challenge events and the clicks of its
// sub-state; the screen keeps which challenge runs, and moves the game's flow, level
// clock and level kind through the steps of its sequence.
#pragma once

#include <cstdint>
#include <string>

#include "board/LevelKinds.h"
#include "game/GameScreen.h"

class CGame;
class CInterface;
class CPlayScreen;
struct CPlayFieldEvent;

// The bonus level in play: which challenge of the schedule and its tier, set by the
// openers; the screen's steps read them.
struct CChallengeRun
{
    int32_t number = 0;
    int32_t tier = 0;
};

class CChallengeScreen : public IGameScreen
{
public:
    explicit CChallengeScreen(CGame& owner) : game(owner) {}
    CChallengeScreen(const CChallengeScreen&) = delete;
    CChallengeScreen& operator=(const CChallengeScreen&) = delete;

    // Opens the challenge the schedule names after the level just won: 0 when the
    // level has none.
    int OpenForLevel();
    // Each opener makes its challenge on the board and enters the challenge sub-state.
    void OpenMemory(int number, int tier);
    void OpenAccuracy(int number, int tier);
    void OpenAttention(int number, int tier);
    void OpenReaction(int number, int tier);

    // One frame of the challenge sub-state.
    void Update(float dt) override;
    // A press plays the challenge: a "Stop!" (the button, or anywhere in the reaction
    // challenge), a plate or a star.
    bool OnClick(const CScreenClick& click) override;
    // The answer to the rules' message box starts play.
    bool OnCommand(int id) override;
    void HandleEvent(const CPlayFieldEvent& event);
    // A left click on the challenge screen; taken when a widget took it.
    void Click(float x, float y, bool taken);
    // The "Stop!" command of the reaction challenge: 0 when it cannot be given.
    int StopReaction(float x, float y);
    int IsWon() const;
    // The trophies screen a won challenge opened has closed: on to the map.
    void CloseTrophies();
    // A level left from the challenge screen puts its challenge to rest.
    void CloseOnReset();

    // The challenge of the schedule in play and its tier.
    int32_t Number() const { return run.number; }
    int32_t Tier() const { return run.tier; }

private:
    CGame& game;
    CChallengeRun run;

    CInterface& Ui() const;
    // The level clock the bonus level runs its time on.
    CPlayScreen& Play() const;
    LevelKind Kind() const;

    void SetClock(float seconds);
    void Enter(LevelKind kind);
    void ShowForm();
    void ShowRules();
    void StartPlay();
    void RunClock(float dt);
    void EndAtTimeUp();
    void ShowStopButtons(int show);
    void ShowMessage(int text, int style, float displayTime);
    void ShowMessage(const std::string& text, int style, float displayTime);
    void Succeeded();
    void Prompt(int32_t which);
    // The memory round's found tokens go to the sand glass and its plates fly off.
    void CollectMemoryRound();
    // A round ended: the memory challenge's next round or the attention
    // challenge's next try; 0 when the verdict is due.
    int StartNextRound();
    void GiveVerdict();
    void ResetRunning();
    void Release();
    void LeaveForMap();
};
