// StatisticsTestState: how tests lay out the won level's figures without summing a
// level up. The statistics screen lets only this write them; the game goes through
// its verbs.
#pragma once

#include "game/StatisticsScreen.h"

struct StatisticsTestState
{
    static CLevelSummary& Summary(CStatisticsScreen& screen) { return screen.summary; }
};
