// CGameFlow: the game's state machine: the state, its sub-state, the step (phase)
// within the state's timed sequence and the time since that step began. The game object
// owns it; its frame, input handlers, level starts and play update move it through
// these verbs, and everyone else reads it.
#pragma once

#include <cstdint>

#include "game/GamePhases.h"

// Game states; the playing state refines itself with sub-states.
enum
{
    kStateNone = 0,         // before Init ends
    kStateMenus = 2,
    kStatePlaying = 3,
    kStateLevelIntro = 4,
    kStateSpecialIntro = 12,
    kStateStartup = 13,     // the logo groups of the "Splash" form
    kStateQuestEnd = 18,
};

// Sub-states of the playing state.
enum
{
    kSubStateNormalPlay = 1,
    kSubStateLevelComplete = 5,
    kSubStateStatistics = 6,
    kSubStateAfterLevel = 7,
    kSubStateShop = 8,
    kSubStateMap = 9,
    kSubStateLevelIntro = 10,
    kSubStateChallenge = 11,
    kSubStateBackFromTutorial = 14,
    kSubStateQuestLeft = 15,
    kSubStateLifeLost = 16,
    kSubStateGameOver = 17,
};

class CGameFlow
{
public:
    int32_t State() const { return state; }
    int32_t SubState() const { return subState; }
    // Seconds since the current phase began.
    float StateTimer() const { return stateTimer; }
    const CPhaseWord& Phase() const { return phase; }
    bool In(int32_t whichState, int32_t whichSubState) const
    {
        return state == whichState && subState == whichSubState;
    }
    template <class Phase>
    bool PhaseIs(Phase which) const
    {
        return phase.Is(which);
    }

    // Enters a state and sub-state at the first step of a sequence, the timer at 0.
    template <class Phase>
    void Enter(int32_t newState, int32_t newSubState, Phase first)
    {
        state = newState;
        subState = newSubState;
        NextPhase(first);
    }
    // Enters a state at the first step of a sequence, the sub-state kept.
    template <class Phase>
    void Enter(int32_t newState, Phase first)
    {
        state = newState;
        NextPhase(first);
    }
    // Moves the playing state to a sub-state at the first step of its sequence.
    template <class Phase>
    void EnterSubState(int32_t newSubState, Phase first)
    {
        subState = newSubState;
        NextPhase(first);
    }
    // Moves to the next phase of the current sequence with its timer at 0.
    template <class Phase>
    void NextPhase(Phase next)
    {
        phase.Set(next);
        stateTimer = 0.0f;
    }

    // Single words, for the steps that change one and keep the others.
    void SetState(int32_t newState) { state = newState; }
    void SetSubState(int32_t newSubState) { subState = newSubState; }
    // Sets the phase and keeps the timer running.
    template <class Phase>
    void SetPhase(Phase which)
    {
        phase.Set(which);
    }
    void SetPhase(CPhaseWord word) { phase = word; }
    void SetTimer(float seconds) { stateTimer = seconds; }
    void Tick(float seconds) { stateTimer += seconds; }
    // Waiting phases count up one a frame.
    void CountUpWaiting() { phase.CountUpWaiting(); }

private:
    int32_t state = kStateNone;
    int32_t subState = 0;
    float stateTimer = 0.0f;
    CPhaseWord phase;
};
