// PlayScreenTestState: how tests put a level's clock and its loss where they want
// them without playing up to it, and read the hint and refresh timers. The play screen
// lets only this write its clock and its loss; the game goes through its verbs.
#pragma once

#include "game/PlayScreen.h"

struct PlayScreenTestState
{
    // The time left, as it stands: neither held to the level's allowance nor shown.
    static void SetTimeLeft(CPlayScreen& play, float seconds) { play.clock.remainingTime = seconds; }
    static void SetLossTimeUp(CPlayScreen& play, bool timeUp) { play.loss.timeUp = timeUp ? 1 : 0; }
    static void SetLossSparesLife(CPlayScreen& play, bool final) { play.loss.final = final ? 1 : 0; }
    static bool LossSparesLife(const CPlayScreen& play) { return play.loss.final != 0; }
    static float IconPanelTimer(const CPlayScreen& play) { return play.hints.timerB; }
    static float RecordRefreshTimer(const CPlayScreen& play) { return play.recordRefresh.Timer(); }
};
