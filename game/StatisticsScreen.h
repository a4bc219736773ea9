// CStatisticsScreen: the won level's results on the "Statistics" form, which come up
// row by row while the time bonus counts into the scores. The game object owns it:
// the level's end sums the level up through it, the play update runs its steps and a
// click finishes them at once. It keeps the level's figures to itself; the trophy
// check reads the seconds left.
#pragma once

#include <cstdint>

#include "game/GamePhases.h"
#include "game/GameScreen.h"

class CGame;
class CInterface;
class CSoundBank;

// The figures of the won level that the statistics count up. Filled when the level is
// summed up, read by the statistics steps and the trophy checks.
struct CLevelSummary
{
    int32_t levelScoreBefore = 0;
    int32_t questScoreBefore = 0;
    int32_t secondsLeft = 0;
    int32_t timeBonus = 0;
    int32_t newBestScore = 0;
    int32_t newBestTime = 0;
    int32_t countingSound = 0;
};

class CStatisticsScreen : public IGameScreen
{
public:
    explicit CStatisticsScreen(CGame& owner) : game(owner) {}
    CStatisticsScreen(const CStatisticsScreen&) = delete;
    CStatisticsScreen& operator=(const CStatisticsScreen&) = delete;

    // Sums the won level up (its bests kept) and lays its figures on the form, every
    // row hidden until its step.
    void SumUp();
    // One frame of the statistics sub-state.
    void Update(float dt) override;
    // A press shows everything at once, until the best results come up.
    bool OnClick(const CScreenClick& click) override;
    // Continue: on to a bonus level or the map.
    bool OnCommand(int id) override;
    // Everything shown at once: the player clicked through.
    void Finish();

    int32_t SecondsLeft() const { return summary.secondsLeft; }
    bool NewBestTime() const { return summary.newBestTime != 0; }

private:
    friend struct StatisticsTestState;

    CGame& game;
    CLevelSummary summary;
    // Finish bursts the new bests without their own sounds.
    bool quiet = false;

    CInterface& Ui() const;
    // The game's sounds, none while quiet.
    CSoundBank* Sounds() const;
    bool IsUnearnedBadge(int number) const;
    void RevealRow(int row, StatisticsPhase next);
    // A row's pop (with its sound), and the new best's burst (with its sound).
    void PopRow(int row);
    void Pop(float x, float y, float z, float width, float height);
    void BurstNewBest(int row);
    void CountTimeBonus(float t);
    void RevealColumnLine();
};
