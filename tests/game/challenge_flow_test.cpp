// The bonus levels' game flow without a window: which levels open a challenge,
// the opener's set-up, the challenge screen's steps (the rules, the start, the
// clock, the time-up, the verdict and the way back to the map), the clicks on
// stars, the reaction challenge's stop and miss penalty, and leaving a level
// from the challenge screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "board/TerminatorManager.h"
#include "challenges/AccuracyChallenge.h"
#include "challenges/AttentionChallenge.h"
#include "challenges/MemoryChallenge.h"
#include "challenges/ReactionChallenge.h"
#include "effects/Sandbox.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "hud/LossEffect.h"
#include "hud/StarEffect.h"
#include "platform/crt.h"
#include "render/SpriteShape.h"
#include "saves/Profiles.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "tests/game/game_with_board.h"
#include "tests/screens/interface_test_state.h"
#include "tests/screens/screens_test_util.h"
#include "totems/Totem.h"
#include "totems/TotemsManager.h"
#include "tests/game/play_screen_test_state.h"

namespace {

const float kChallengeStep = 0.05f;

// A game with a board, an interface without forms, the shop and the effects,
// at the statistics of a won level.
class ChallengeFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        crt::srand(3);
        root = screens_test::TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        game.reset(new CGame(CRefPtr<CRenderer>()));
        // The player's saves go to the test's own folder, never below the current one.
        game->Folders().players = root + "Players/";
        game->Folders().sharedGameData = root;
        std::filesystem::create_directories(root + "Players/Ada");
        game->AdoptForTest(CRefPtr<CPlayerSettings>(new CPlayerSettings("Ada")));
        game->Player()->questTutorial = 0;
        game->LevelParams().Set(0, 5);
        caps = FitOutForPlay(*game);
        game->flow.SetSubState(kSubStateStatistics);
        game->flow.SetPhase(StatisticsPhase::Done);
    }

    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kChallengeStep)
            game->Update(kChallengeStep);
    }

    // From the statistics' Continue to the challenge at play.
    CAccuracyChallenge& OpenAndStart()
    {
        OpenLevelsChallenge(5);
        return *game->Board()->AccuracyChallenge();
    }

    void OpenLevelsChallenge(int level)
    {
        game->LevelParams().Set(0, level);
        game->PlayCommand(kIdStatisticsContinue);
        Run(0.2f);
        Run(0.5f);
        EXPECT_EQ(ChallengePhase::Play, game->flow.Phase().As<ChallengePhase>());
    }

    // Runs until the predicate holds; false when it never did.
    bool RunUntil(const std::function<bool()>& done, float limit = 30.0f)
    {
        for (float t = 0.0f; t < limit; t += kChallengeStep)
        {
            if (done())
                return true;
            game->Update(kChallengeStep);
        }
        return done();
    }

    // A click at the centre of a memory grid cell, as the player gives it.
    void ClickMemoryCell(const CMemoryChallenge& m, int32_t c, int32_t r)
    {
        game->ChallengeScreen().Click(m.originX + m.cellWidth * (float(m.columnOffset + c) + 0.5f),
                             m.originY - m.cellHeight * (float(m.rowOffset + r) + 0.5f), false);
    }

    // Finds every pair of the memory round on the board by clicks.
    void FindEveryPair(CMemoryChallenge& m)
    {
        ASSERT_TRUE(RunUntil([&m] { return m.state == CMemoryChallenge::kWaiting; }));
        std::vector<std::pair<int32_t, int32_t>> byLook[7];
        for (int32_t r = 0; r < m.rows; ++r)
            for (int32_t c = 0; c < m.columns; ++c)
                if (const CCapSprite* plate = m.PlateAt(c, r))
                    byLook[plate->cardValue].push_back({c, r});
        for (const auto& cells : byLook)
            for (const std::pair<int32_t, int32_t>& cell : cells)
            {
                ClickMemoryCell(m, cell.first, cell.second);
                ASSERT_EQ(CMemoryChallenge::kJudging, m.state) << "cell " << cell.first << ", " << cell.second;
                ASSERT_TRUE(RunUntil([&m] { return m.state != CMemoryChallenge::kJudging; }));
            }
    }

    // A save refused in the test's folder goes with the test.
    void TearDown() override { crt::ForgetRefusedWrites(root.c_str()); }

    std::string root;
    CRefPtr<CCapsManager> caps;
    std::unique_ptr<CGame> game;
};

TEST_F(ChallengeFlow, OnlyTheScheduledLevelsOpenTheirChallengeOnContinue)
{
    struct Case
    {
        int level;
        int32_t subState;
        LevelKind kind;
        int32_t number, tier;
    } cases[] = {{4, kSubStateAfterLevel, LevelKind::Plain, 0, 0},
                 {5, kSubStateChallenge, LevelKind::Accuracy, 1, 1},
                 {6, kSubStateAfterLevel, LevelKind::Plain, 0, 0},
                 {11, kSubStateChallenge, LevelKind::Memory, 2, 1},
                 {15, kSubStateChallenge, LevelKind::Reaction, 3, 1},
                 {19, kSubStateChallenge, LevelKind::Attention, 4, 1},
                 {24, kSubStateChallenge, LevelKind::Accuracy, 5, 2},
                 {37, kSubStateChallenge, LevelKind::Attention, 8, 2}};
    for (const Case& c : cases)
    {
        SetUp();
        game->LevelParams().Set(0, c.level);
        game->PlayCommand(kIdStatisticsContinue);
        EXPECT_EQ(c.subState, game->flow.SubState()) << "level " << c.level;
        if (c.subState != kSubStateChallenge)
            continue;
        EXPECT_EQ(c.kind, game->quest.levelKind) << "level " << c.level;
        EXPECT_EQ(c.kind, game->Board()->Mode()) << "level " << c.level;
        EXPECT_EQ(c.number, game->ChallengeScreen().Number()) << "level " << c.level;
        EXPECT_EQ(c.tier, game->ChallengeScreen().Tier()) << "level " << c.level;
    }
}

TEST_F(ChallengeFlow, TheAccuracyOpenerSetsTheClockTheKindAndTheStarRow)
{
    ASSERT_TRUE(game->Board()->Sandbox());
    game->Board()->Sandbox()->area.x = 100.0f;
    game->Board()->Sandbox()->area.y = -300.0f;
    game->LevelParams().Set(0, 24);
    game->PlayCommand(kIdStatisticsContinue);
    EXPECT_EQ(5, game->ChallengeScreen().Number());
    EXPECT_EQ(2, game->ChallengeScreen().Tier());
    EXPECT_EQ(LevelKind::Accuracy, game->quest.levelKind);
    EXPECT_EQ(LevelKind::Accuracy, game->Board()->Mode());
    EXPECT_FLOAT_EQ(40.0f, game->PlayScreen().RemainingTime());
    EXPECT_FLOAT_EQ(10.0f, game->PlayScreen().NextWarning());
    EXPECT_EQ(ChallengePhase::Begin, game->flow.Phase().As<ChallengePhase>());
    ASSERT_TRUE(game->Board()->AccuracyChallenge());
    const CAccuracyChallenge& a = *game->Board()->AccuracyChallenge();
    EXPECT_EQ(CAccuracyChallenge::kIdle, a.state);
    EXPECT_FLOAT_EQ(100.0f + 14.0f, a.counterX);
    EXPECT_FLOAT_EQ(-300.0f + 2.0f, a.counterY);
    EXPECT_EQ(19, a.targetCount);
    EXPECT_FLOAT_EQ(game->Board()->Origin()[2] - 1.0f, a.fieldZ);
}

// A bonus level runs its time on the level's dial, whose full turn is the level clock's
// 720 s: from its first frame the dial shows the challenge's own time as that share of
// a turn, and it runs down from there as a level's clock does.
TEST_F(ChallengeFlow, ABonusLevelsTimeShowsOnTheLevelsDialAtItsFullScale)
{
    struct Case
    {
        int level;
        float time;
    } cases[] = {{5, 40.0f}, {11, 150.0f}, {15, 90.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        SetUp();
        const CInterfaceTestState dial(*game->Ui());
        game->Ui()->PoseTimeGauge(0.0f, 1);  // the time bonus has drained it
        game->LevelParams().Set(0, c.level);
        game->PlayCommand(kIdStatisticsContinue);
        game->Update(kChallengeStep);
        EXPECT_FLOAT_EQ(c.time / 720.0f, dial.GaugeTarget()) << "the first frame";
        ASSERT_TRUE(RunUntil([this] { return game->PhaseIs(ChallengePhase::Play); }));
        EXPECT_FLOAT_EQ(c.time, game->PlayScreen().RemainingTime());
        Run(2.0f);
        EXPECT_NEAR(c.time - 2.0f, game->PlayScreen().RemainingTime(), 1e-3f);
        EXPECT_NEAR((c.time - 2.0f) / 720.0f, dial.GaugeTarget(), 1e-5f) << "two seconds on";
    }
}

TEST_F(ChallengeFlow, TheRulesShowOnlyWithTheTutorialAndTheirButtonStartsPlay)
{
    game->Player()->questTutorial = 1;
    game->PlayCommand(kIdStatisticsContinue);
    Run(0.2f);
    EXPECT_EQ(ChallengePhase::ShowRules, game->flow.Phase().As<ChallengePhase>());
    Run(2.0f);
    EXPECT_EQ(ChallengePhase::RulesShown, game->flow.Phase().As<ChallengePhase>());
    EXPECT_EQ(kMessageChallengeRules, game->Ui()->MessageCode());
    EXPECT_EQ(CAccuracyChallenge::kIdle, game->Board()->AccuracyChallenge()->state);
    game->PlayCommand(kIdMessageOk);
    EXPECT_EQ(ChallengePhase::RulesClosed, game->flow.Phase().As<ChallengePhase>());
    Run(1.1f);
    EXPECT_EQ(ChallengePhase::Play, game->flow.Phase().As<ChallengePhase>());
    EXPECT_EQ(CAccuracyChallenge::kRunning, game->Board()->AccuracyChallenge()->state);
}

TEST_F(ChallengeFlow, ACaughtStarScoresTwoHundredFiftyAndAPausedBoardTakesNoClick)
{
    CAccuracyChallenge& a = OpenAndStart();
    Run(1.0f);
    ASSERT_FALSE(a.stars.empty());
    const Vec3 at = a.stars[0]->shape->position;
    CPlayField& board = *game->Board();
    const int32_t before = board.Counters().questTotals.GetInt(kCounterScore);
    CPlayFieldTestState(board).SetInputLocked(1);
    game->ChallengeScreen().Click(at.x, at.y, false);
    EXPECT_EQ(0, a.caughtCount);
    CPlayFieldTestState(board).SetInputLocked(0);
    game->ChallengeScreen().Click(at.x, at.y, false);
    EXPECT_EQ(1, a.caughtCount);
    EXPECT_EQ(before + 250, board.Counters().questTotals.GetInt(kCounterScore));
    EXPECT_EQ(before + 250, board.Counters().level.GetInt(kCounterScore));
    // The points pop up one size up, at the pop-ups' own depth.
    ASSERT_FALSE(board.Popups().messages.empty());
    const CPopupMessage& points = *board.Popups().messages.back();
    const PopupSettings& settings = CPopupMessages::Settings();
    EXPECT_FLOAT_EQ(settings.score.minSize + settings.score.sizeInc, points.size);
    EXPECT_FLOAT_EQ(settings.z, points.position.z);
}

// The bonus levels' messages stay for their own times, whatever the message life
// of the pop-up settings.
TEST_F(ChallengeFlow, TheChallengesMessagesStayForTheirOwnTimes)
{
    const CPopupMessages& popups = game->Board()->Popups();
    auto lastLife = [&popups] { return popups.messages.empty() ? -1.0f : popups.messages.back()->lifeTime; };
    OpenAndStart();
    EXPECT_FLOAT_EQ(0.5f, lastLife()) << "CLICK THEM ALL!!!";
    CPlayFieldEvent event;
    game->ChallengeScreen().OpenReaction(3, 1);
    event.code = kEventRoundEnded;
    game->HandleBoardEvent(event);
    EXPECT_FLOAT_EQ(0.75f, lastLife()) << "CATCH!";
    event.code = kEventChallengeMissed;
    event.arg = 2;
    game->HandleBoardEvent(event);
    EXPECT_FLOAT_EQ(0.6f * game->Board()->ReactionChallenge()->afterMissWait, lastLife()) << "MISS. Penalty";
    game->ChallengeScreen().OpenAttention(3, 1);
    event.arg = 1;
    game->HandleBoardEvent(event);
    EXPECT_FLOAT_EQ(1.0f, lastLife()) << "Where?";
    for (int32_t plate : {int32_t(CAttentionChallenge::kTokenPlate), int32_t(CAttentionChallenge::kTokenPlate) + 1})
    {
        game->Board()->AttentionChallenge()->chosenPlate = plate;
        event.code = kEventRoundEnded;
        game->HandleBoardEvent(event);
        EXPECT_FLOAT_EQ(0.75f, lastLife()) << "RIGHT! or MISS, plate " << plate;
    }
}

TEST_F(ChallengeFlow, TheClockStandsWhilePausedAndItsEndLosesTheLevelBackToTheMap)
{
    CAccuracyChallenge& a = OpenAndStart();
    // Held here too, so that it can be looked at after the board lets it go.
    const CRefPtr<CAccuracyChallenge> held = game->Board()->AccuracyChallenge();
    EXPECT_TRUE(game->CanPause());
    CPlayFieldTestState(*game->Board()).SetInputLocked(1);
    const float clock = game->PlayScreen().RemainingTime();
    Run(1.0f);
    EXPECT_FLOAT_EQ(clock, game->PlayScreen().RemainingTime());
    EXPECT_FALSE(game->CanPause());
    CPlayFieldTestState(*game->Board()).SetInputLocked(0);
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 0.1f);
    Run(0.2f);
    EXPECT_EQ(CAccuracyChallenge::kEnding, a.state);
    Run(0.3f);
    EXPECT_EQ(ChallengePhase::Lost, game->flow.Phase().As<ChallengePhase>());
    EXPECT_EQ(0, game->Keeper().Statistics().wonChallenges);
    Run(2.4f);
    EXPECT_EQ(CAccuracyChallenge::kIdle, held->state);
    EXPECT_FALSE(game->Board()->AccuracyChallenge());
    EXPECT_EQ(kSubStateAfterLevel, game->flow.SubState());
    EXPECT_EQ(LevelKind::Plain, game->quest.levelKind);
    EXPECT_EQ(LevelKind::Plain, game->Board()->Mode());
}

TEST_F(ChallengeFlow, EnoughStarsWinAGoldenStarOnceAndTheAwardLeadsToTheMap)
{
    CAccuracyChallenge& a = OpenAndStart();
    const int32_t stars = game->Shop()->FreeStars();
    a.caughtCount = a.targetCount;
    a.state = CAccuracyChallenge::kEnding;
    Run(0.1f);
    EXPECT_EQ(ChallengePhase::Won, game->flow.Phase().As<ChallengePhase>());
    EXPECT_EQ(1, game->Keeper().Statistics().wonChallenges);
    EXPECT_EQ(stars + 1, game->Shop()->FreeStars());
    EXPECT_TRUE(game->StarEffect()->busy);
    // The board reports the end every frame: the verdict is given once.
    Run(0.5f);
    EXPECT_EQ(1, game->Keeper().Statistics().wonChallenges);
    Run(5.0f);  // the star award plays out first
    EXPECT_EQ(kSubStateAfterLevel, game->flow.SubState());
}

// The trophies step of the challenge screen opens the trophies half a second on.
TEST_F(ChallengeFlow, TheTrophiesStepOpensTheTrophiesAfterAMoment)
{
    OpenAndStart();
    game->flow.NextPhase(ChallengePhase::ShowTrophies);
    Run(0.4f);
    EXPECT_EQ(ChallengePhase::ShowTrophies, game->flow.Phase().As<ChallengePhase>());
    Run(0.15f);
    EXPECT_EQ(ChallengePhase::TrophiesShown, game->flow.Phase().As<ChallengePhase>());
}

// The player's totems and their plinth stand beside the board through the bonus
// level, as they stood through the level's statistics, and go with its screen.
TEST_F(ChallengeFlow, TheTotemsStayThroughTheBonusLevelAndGoWithItsScreen)
{
    CTotemsManager& totems = game->Board()->Totems();
    totems.SetLevel(kTotemRed, 2);
    totems.CreatePanelTotems();
    totems.SetPanelPicturesVisible(1, 0.0f);
    const CRefPtr<const CTotem> red = totems.TotemOf(kTotemRed);
    ASSERT_TRUE(red);
    CAccuracyChallenge& a = OpenAndStart();
    EXPECT_TRUE(totems.PanelPicturesShown());
    EXPECT_TRUE(totems.TotemOf(kTotemRed) == red);
    EXPECT_NE(TotemState::FadingOut, red->m_state);
    a.caughtCount = a.targetCount;
    a.state = CAccuracyChallenge::kEnding;
    Run(5.0f);
    ASSERT_EQ(kSubStateAfterLevel, game->flow.SubState());
    EXPECT_FALSE(totems.PanelPicturesShown());
    EXPECT_FALSE(totems.TotemOf(kTotemRed));
    EXPECT_TRUE(totems.LiveTotems().empty()) << "faded out and gone";
}

TEST_F(ChallengeFlow, AReactionMissTakesItsPenaltyOffTheClockButNotBelowNothing)
{
    OpenLevelsChallenge(15);
    EXPECT_EQ(12, game->Board()->ReactionChallenge()->target);
    // What the pop-up says: "Penalty -5 sec."
    EXPECT_FLOAT_EQ(5.0f, game->Board()->ReactionChallenge()->penalty);
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 90.0f);
    CPlayFieldEvent miss;
    miss.code = kEventChallengeMissed;
    miss.arg = 2;
    game->HandleBoardEvent(miss);
    EXPECT_FLOAT_EQ(85.0f, game->PlayScreen().RemainingTime());
    EXPECT_FLOAT_EQ(85.0f / 720.0f, CInterfaceTestState(*game->Ui()).GaugeTarget()) << "the dial";
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 3.0f);
    game->HandleBoardEvent(miss);
    EXPECT_FLOAT_EQ(0.0f, game->PlayScreen().RemainingTime());
}

TEST_F(ChallengeFlow, APlateVerdictWaitsForTheSandOnItsWay)
{
    CPlayFieldTestState(*game->Board()).SetSandbox(CRefPtr<CSandbox>(new CSandbox));
    game->Board()->Sandbox()->SetHeap(CRefPtr<CSandHeap>(new CSandHeap));
    game->ChallengeScreen().OpenReaction(3, 1);
    game->flow.SetPhase(ChallengePhase::Play);
    game->Board()->ReactionChallenge()->catches = 12;
    game->Board()->Sandbox()->heap->portions.push_back(CSandHeap::Portion{1.0f, 0.0f, 1.0f});
    CPlayFieldEvent over;
    over.code = kEventChallengeEnded;
    game->HandleBoardEvent(over);
    EXPECT_EQ(ChallengePhase::Play, game->flow.Phase().As<ChallengePhase>());
    game->Board()->Sandbox()->heap->portions.clear();
    game->HandleBoardEvent(over);
    EXPECT_EQ(ChallengePhase::Won, game->flow.Phase().As<ChallengePhase>());
    EXPECT_EQ(1, game->Keeper().Statistics().wonChallenges);
}

// The memory challenge by clicks: three rounds of growing grids, each one's
// found tokens poured into the sand glass, then the golden star once every
// token is in and the sand has settled.
TEST_F(ChallengeFlow, TheMemoryChallengesThreeRoundsFoundByClicksWinAGoldenStar)
{
    OpenLevelsChallenge(11);
    ASSERT_TRUE(game->Board()->MemoryChallenge());
    CMemoryChallenge& m = *game->Board()->MemoryChallenge();
    const int32_t columns[3] = {4, 6, 6}, rows[3] = {3, 3, 6}, collected[3] = {12, 30, 58};
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round + 1);
        EXPECT_EQ(round + 1, m.round);
        EXPECT_EQ(columns[round], m.columns);
        EXPECT_EQ(rows[round], m.rows);
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 150.0f);  // the clock is not under test
        ASSERT_NO_FATAL_FAILURE(FindEveryPair(m));
        ASSERT_TRUE(RunUntil([&m] { return m.state == CMemoryChallenge::kFlyingOut; }));
        EXPECT_EQ(collected[round], m.collected);
        if (round < 2)
        {
            ASSERT_TRUE(RunUntil([&m] { return m.state == CMemoryChallenge::kDealing; }, 2.0f));
        }
    }
    ASSERT_TRUE(RunUntil([this] { return game->PhaseIs(ChallengePhase::Won); }, 20.0f));
    EXPECT_EQ(1, game->Keeper().Statistics().wonChallenges);
    EXPECT_EQ(3, m.round);
}

// Time up while a pick is judged: the round's found tokens are collected and
// the plates fly off once the challenge waits for a click again; the verdict
// is a loss.
TEST_F(ChallengeFlow, TheMemoryTimeUpWaitsForTheJudgedPickThenLoses)
{
    OpenLevelsChallenge(11);
    CMemoryChallenge& m = *game->Board()->MemoryChallenge();
    ASSERT_TRUE(RunUntil([&m] { return m.state == CMemoryChallenge::kWaiting; }));
    ClickMemoryCell(m, 0, 0);
    EXPECT_EQ(CMemoryChallenge::kJudging, m.state);
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 0.01f);
    game->Update(kChallengeStep);
    EXPECT_NE(CMemoryChallenge::kFlyingOut, m.state);
    ASSERT_TRUE(RunUntil([&m] { return m.state == CMemoryChallenge::kFlyingOut; }, 1.0f));
    EXPECT_EQ(1, m.round);  // no round after the clock's end
    ASSERT_TRUE(RunUntil([this] { return game->PhaseIs(ChallengePhase::Lost); }, 3.0f));
    EXPECT_EQ(0, game->Keeper().Statistics().wonChallenges);
}

// The attention challenge has no clock: ten tries, each started after the
// one before, and eight right answers win.
TEST_F(ChallengeFlow, TheAttentionChallengesTenTriesAnsweredByClicksWinWithEightRight)
{
    OpenLevelsChallenge(19);
    ASSERT_TRUE(game->Board()->AttentionChallenge());
    CAttentionChallenge& a = *game->Board()->AttentionChallenge();
    EXPECT_EQ(1, a.tryNumber);
    EXPECT_EQ(0, a.rightAnswers);
    EXPECT_EQ(CAttentionChallenge::kDropIn, a.state);
    const float clock = game->PlayScreen().RemainingTime();
    for (int32_t attempt = 1; attempt <= 10; ++attempt)
    {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(attempt, a.tryNumber);
        ASSERT_TRUE(RunUntil([&a] { return a.state == CAttentionChallenge::kChoose; }));
        // Two answers wrong (the first plate that does not hide the token), eight right.
        const int32_t plate = attempt <= 2 ? 0 : CAttentionChallenge::kTokenPlate;
        game->ChallengeScreen().Click(a.plates[size_t(plate)]->x, a.plates[size_t(plate)]->y, false);
        EXPECT_EQ(CAttentionChallenge::kReveal, a.state);
        ASSERT_TRUE(RunUntil([this, &a, attempt] { return a.tryNumber > attempt || !game->PhaseIs(ChallengePhase::Play); }))
            << "the try does not end";
        EXPECT_EQ(attempt < 10 ? ChallengePhase::Play : ChallengePhase::Won, game->flow.Phase().As<ChallengePhase>());
    }
    EXPECT_EQ(10, a.tryNumber);
    EXPECT_EQ(8, a.rightAnswers);
    EXPECT_FLOAT_EQ(clock, game->PlayScreen().RemainingTime());
}

// The reaction challenge dealt at the start; stops while a token shows catch
// it, and the twelfth catch ends it with the golden star.
TEST_F(ChallengeFlow, TheReactionChallengesTwelveCatchesWinAGoldenStar)
{
    OpenLevelsChallenge(15);
    ASSERT_TRUE(game->Board()->ReactionChallenge());
    CReactionChallenge& r = *game->Board()->ReactionChallenge();
    EXPECT_EQ(18u, r.plates.size());
    const auto tokenShows = [&r] {
        return r.state == CReactionChallenge::kTurning && r.subState == CReactionChallenge::kTurningOpen && r.currentPlate >= 0 &&
               r.plates[size_t(r.currentPlate)]->cardValue < CReactionChallenge::kEmptyLook;
    };
    for (int32_t n = 1; n <= 12; ++n)
    {
        SCOPED_TRACE(n);
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 90.0f);
        ASSERT_TRUE(RunUntil(tokenShows));
        EXPECT_EQ(1, game->ChallengeScreen().StopReaction(0.0f, 0.0f));
        ASSERT_TRUE(RunUntil([&r, n] { return r.catches == n; }, 1.0f));
        EXPECT_EQ(size_t(18 - n), r.plates.size());  // the caught token shattered
    }
    ASSERT_TRUE(RunUntil([this] { return game->PhaseIs(ChallengePhase::Won); }, 10.0f));
    EXPECT_EQ(1, game->Keeper().Statistics().wonChallenges);
}

TEST_F(ChallengeFlow, TheStopReachesTheReactionChallengeOnlyWhileTheBoardRuns)
{
    game->ChallengeScreen().OpenReaction(3, 1);
    CReactionChallenge& r = *game->Board()->ReactionChallenge();
    r.state = CReactionChallenge::kTurning;
    CPlayFieldTestState(*game->Board()).SetInputLocked(1);
    EXPECT_EQ(0, game->ChallengeScreen().StopReaction(0.0f, 0.0f));
    EXPECT_EQ(CReactionChallenge::kTurning, r.state);
    CPlayFieldTestState(*game->Board()).SetInputLocked(0);
    EXPECT_EQ(1, game->ChallengeScreen().StopReaction(0.0f, 0.0f));
    EXPECT_EQ(CReactionChallenge::kJudging, r.state);
}

// Space and a press on the board are the challenge's "Stop!" whatever the save's mode word.
TEST_F(ChallengeFlow, SpaceAndAPressStopTheReactionChallengeInEveryMode)
{
    game->ChallengeScreen().OpenReaction(3, 1);
    game->flow.SetState(kStatePlaying);
    game->quest.questMode = 1;
    CReactionChallenge& r = *game->Board()->ReactionChallenge();
    r.state = CReactionChallenge::kTurning;
    game->OnKeyDown(VK_SPACE);
    EXPECT_EQ(CReactionChallenge::kJudging, r.state);
    r.state = CReactionChallenge::kTurning;
    game->ChallengeScreen().Click(0.0f, 0.0f, false);
    EXPECT_EQ(CReactionChallenge::kJudging, r.state);
}

TEST_F(ChallengeFlow, SpaceInTheReactionChallengesLevelReturnsToItsScreen)
{
    OpenLevelsChallenge(15);
    ASSERT_EQ(LevelKind::Reaction, game->quest.levelKind);
    game->flow.SetSubState(kSubStateNormalPlay);
    game->OnKeyDown(VK_SPACE);
    EXPECT_EQ(kSubStateChallenge, game->flow.SubState());
    // Other keys and other level kinds leave the sub-state alone.
    game->flow.SetSubState(kSubStateNormalPlay);
    game->OnKeyDown(VK_ESCAPE);
    EXPECT_EQ(kSubStateNormalPlay, game->flow.SubState());
    game->quest.levelKind = LevelKind::Accuracy;
    game->OnKeyDown(VK_SPACE);
    EXPECT_EQ(kSubStateNormalPlay, game->flow.SubState());
}

TEST_F(ChallengeFlow, LeavingTheLevelFromTheChallengePutsItToRest)
{
    CAccuracyChallenge& a = OpenAndStart();
    game->ResetLevelFromRecord();
    EXPECT_EQ(CAccuracyChallenge::kIdle, a.state);
    EXPECT_EQ(LevelKind::Plain, game->quest.levelKind);
    EXPECT_EQ(LevelKind::Plain, game->Board()->Mode());
    EXPECT_EQ(kSubStateQuestLeft, game->flow.SubState());
}

}  // namespace
