// StartupTestState: how the frame's tests put the splash on show without a game
// folder. The start-up lets only this write its splash; the game and the program
// entry go through its verbs.
#pragma once

#include "engine/RefPtr.h"
#include "game/Startup.h"

struct StartupTestState
{
    // Starts the splash on the given pictures (an empty one is not there), as the
    // program entry starts it, but with no loading under its holds.
    static void StartSplash(CStartup& startup, CRefPtr<CTexture> first, CRefPtr<CTexture> second)
    {
        CSplash& splash = startup.splash;
        splash.firstImagePresent = first ? 1 : 0;
        splash.secondImagePresent = second ? 1 : 0;
        splash.firstImage = first;
        splash.secondImage = second;
        splash.running = 1;
        splash.phase = first ? SplashPhase::FirstFadeIn : SplashPhase::SecondFadeIn;
        splash.timer = 0.0f;
    }
    static float SplashTimer(const CStartup& startup) { return startup.splash.timer; }
};
