// The quest's game logic without a window: the play update's board events, the timed
// steps of the play sub-states, the autosave files, the commands by widget id and
// state, the tutorial's picks and swaps, and the trophy screen's award sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backgrounds/BackgroundManager.h"
#include "field/PlayField.h"
#include "board/TerminatorManager.h"
#include "bonuses/Bonus.h"
#include "effects/Sandbox.h"
#include "engine/Log.h"
#include "engine/SaveErrors.h"
#include "engine/StringTable.h"
#include "game/Game.h"
#include "render/SpriteBatch.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "screens/Interface.h"
#include "hud/LossEffect.h"
#include "screens/Shop.h"
#include "hud/StarEffect.h"
#include "hud/TokenSelector.h"
#include "tests/field/play_field_test_state.h"
#include "ui/KMStatic.h"
#include "tests/game/game_with_board.h"
#include "tests/game/statistics_test_state.h"
#include "tests/screens/interface_fixture.h"
#include "tests/screens/interface_test_state.h"
#include "tests/screens/shop_test_state.h"
#include "tests/support/log_file.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/game/quest_keeper_test_state.h"

namespace fs = std::filesystem;

namespace {

const float kStep = 0.05f;

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

}  // namespace

// A game object with a board, an interface without forms, the shop and the effects,
// and a player whose folder is the test's own: enough for the quest's logic.
class QuestFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = screens_test::TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        game.reset(new CGame(CRefPtr<CRenderer>()));
        game->Folders().players = root + "Players/";
        game->Folders().sharedGameData = root;
        fs::create_directories(folder());
        game->AdoptForTest(CRefPtr<CPlayerSettings>(new CPlayerSettings("Ada")));
        game->LevelParams().Set(0, 1);
        caps = FitOutForPlay(*game);
        game->flow.SetSubState(kSubStateNormalPlay);
    }

    // Fills the board from the first level's file, as a level start and its first
    // frames do, and lets it settle.
    void FillBoard()
    {
        game->Folders().levels = ORB_DATA_SRC_DIR "/Data/Lvl/";
        CPlayField& board = *game->Board();
        board.Reset(CPlayField::kPlayNormal);
        board.SetupLevelRules(1);
        ASSERT_EQ(1, board.LoadLevel("l1.lvl"));
        board.RequestFill(CPlayField::kFillLevel);
        for (int i = 0; i < 400 && !board.IsIdle(true); ++i)
            board.Update(kStep, -999.0f, -999.0f);
        ASSERT_TRUE(board.IsIdle(true));
        board.ClearEvents();
    }

    std::string folder() const { return root + "Players/Ada"; }
    std::string file(const char* name) const { return folder() + "\\" + name; }
    std::string path(const char* name) const { return folder() + "/" + name; }

    void WriteBytes(const char* name, size_t size)
    {
        std::ofstream out(path(name), std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7 + 3));
    }

    std::string ReadBytes(const char* name)
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void Event(int32_t code, int32_t arg = 0, float seconds = 0.0f)
    {
        CPlayFieldEvent e;
        e.code = code;
        e.arg = arg;
        e.seconds = seconds;
        game->Board()->PushEvent(e);
    }

    // Frames of the play update until `seconds` have passed.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep)
            game->Update(kStep);
    }

    std::string root;
    CRefPtr<CCapsManager> caps;
    std::unique_ptr<CGame> game;
};

namespace {

// ---------------------------------------------------------------------------------
// Board events

TEST_F(QuestFlow, EventsOfOneFrameAreHandledOnceWithTheLevelEndsLast)
{
    CPlayField& board = *game->Board();
    board.OpenInput();
    CQuestKeeperTestState(game->Keeper()).SetLives(2);
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);
    game->LevelParams().kindLevels[5] = -1;  // no solidarity bonus: no moves costs a life
    // The star (6) and the lost move (7) came first, the level won (5) in between.
    Event(kEventSandGlassEnd);
    Event(kEventNoMoves);
    Event(kEventLevelWon);
    Event(kEventBonusTime, 0, 5.0f);
    board.Counters().AddToBoth(300, kCounterScore);
    Event(kEventScored);
    game->Update(kStep);

    EXPECT_TRUE(board.Events().empty());
    EXPECT_FLOAT_EQ(105.0f, game->PlayScreen().RemainingTime());
    EXPECT_EQ(kSubStateLevelComplete, game->flow.SubState());  // 5
    EXPECT_TRUE(game->PlayScreen().LossRunning());  // 7 after it
    EXPECT_EQ(1, game->Keeper().Lives());
    EXPECT_EQ(1, game->Keeper().Statistics().starCount);                       // 6 last: the board locked for the star
    EXPECT_EQ(1, board.InputLocked());
    EXPECT_EQ(2, game->Shop()->FreeStars());                    // one for the level, one for the star
}

TEST_F(QuestFlow, TimeAddedIsCutToTheAllowanceAndSetsTheNextWarning)
{
    struct Case
    {
        float before, added, after, warning;
    } cases[] = {
        {2.0f, 7.5f, 9.5f, 9.0f},     // floor of 9.5
        {10.0f, 10.0f, 20.0f, 15.0f},
        {200.0f, 100.0f, 300.0f, 30.0f},  // kept past the level's own 240 s
        {700.0f, 60.0f, 720.0f, 30.0f},   // the dial's full scale is 720 s
        {12.0f, 0.5f, 12.5f, 10.0f},
    };
    game->Board()->CloseInput();  // the clock stands
    ASSERT_FLOAT_EQ(240.0f, game->LevelParams().timeA);
    for (const Case& c : cases)
    {
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), c.before);
        Event(kEventBonusTime, 0, c.added);
        game->Update(kStep);
        EXPECT_FLOAT_EQ(c.after, game->PlayScreen().RemainingTime()) << c.before << " + " << c.added;
        EXPECT_FLOAT_EQ(c.warning, game->PlayScreen().NextWarning()) << c.before << " + " << c.added;
        EXPECT_FLOAT_EQ(c.after / 720.0f, CInterfaceTestState(*game->Ui()).GaugeTarget()) << "the dial";
    }
}

TEST_F(QuestFlow, ACombosLengthIsKeptAsTheLargestInBothBlocks)
{
    CCounterSet& counters = game->Board()->Counters();
    for (int32_t combo : {1, 4, 2})
    {
        Event(kEventCascadeEnd, combo);
        game->Update(kStep);
    }
    EXPECT_EQ(4, counters.questTotals.GetInt(kCounterBestCombo));
    EXPECT_EQ(4, counters.level.GetInt(kCounterBestCombo));
}

// ---------------------------------------------------------------------------------
// Picking and swapping

TEST_F(QuestFlow, ANeighbourSwapsWhileADiagonalOrTheSameCellPicksAnew)
{
    FillBoard();
    CPlayField& board = *game->Board();
    board.SetTokenSelector(CRefPtr<CTokenSelector>(new CTokenSelector()));
    board.RebuildValueGrid();
    std::vector<CSwapMove> moves;
    ASSERT_GT(board.MatchGrid().CollectMoves(moves, 3, false), 0);
    const CSwapMove m = moves[0];
    auto centre = [&board](int column, int row) { return board.CellToScreen(column, row, true); };
    const Vec3 first = centre(m.column1, m.row1);

    ASSERT_EQ(1, game->PickOrSwapAt(first.x, first.y));
    ASSERT_TRUE(board.TokenSelector()->token);
    EXPECT_EQ(1, game->pointer.tokenPicked);

    // The picked cell itself and a diagonal cell pick, they never swap.
    const int dc = m.column1 < 7 ? 1 : -1, dr = m.row1 < 7 ? 1 : -1;
    for (const Vec3& at : {first, centre(m.column1 + dc, m.row1 + dr)})
    {
        game->PickOrSwapAt(at.x, at.y);
        EXPECT_TRUE(board.PendingSwaps().empty());
        ASSERT_TRUE(board.TokenSelector()->token);
        EXPECT_EQ(board.CellAt(board.TokenSelector()->token->column, board.TokenSelector()->token->row)->Get(),
                  board.TokenSelector()->token.Get());
    }
    game->PickOrSwapAt(first.x, first.y);
    const Vec3 second = centre(m.column2, m.row2);
    EXPECT_EQ(1, game->PickOrSwapAt(second.x, second.y));
    EXPECT_FALSE(board.PendingSwaps().empty());
    EXPECT_FALSE(board.TokenSelector()->token);
    EXPECT_EQ(0, game->pointer.tokenPicked);
}

TEST_F(QuestFlow, ARightClickDropsThePickUnlessTheBoardIsPaused)
{
    FillBoard();
    CPlayField& board = *game->Board();
    board.SetTokenSelector(CRefPtr<CTokenSelector>(new CTokenSelector()));
    const Vec3 at = board.CellToScreen(2, 2, true);
    game->PickOrSwapAt(at.x, at.y);
    board.SetInputLock(1);
    game->OnRButtonDown(0, 0, 0);
    EXPECT_TRUE(board.TokenSelector()->token);
    board.SetInputLock(0);
    game->OnRButtonDown(0, 0, 0);
    EXPECT_FALSE(board.TokenSelector()->token);
    EXPECT_EQ(0, game->pointer.tokenPicked);
}

// ---------------------------------------------------------------------------------
// Sub-states and their timers

TEST_F(QuestFlow, TheClockWarnsAtThirtyFifteenTenThenEverySecond)
{
    CPlayField& board = *game->Board();
    board.OpenInput();
    game->PlayScreen().SetClock(31.0f, 30.0f);
    std::vector<float> warnings;
    float last = game->PlayScreen().NextWarning();
    for (int i = 0; i < 800 && game->PlayScreen().RemainingTime() > 0.0f; ++i)
    {
        game->Update(kStep);
        if (game->PlayScreen().NextWarning() != last)
        {
            warnings.push_back(last);
            last = game->PlayScreen().NextWarning();
        }
    }
    const std::vector<float> expected = {30, 15, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(expected, warnings);
    EXPECT_FLOAT_EQ(0.0f, game->PlayScreen().RemainingTime());
    EXPECT_NEAR(31.0f, board.Counters().level.GetFloat(kCounterTime), 0.1f);
}

TEST_F(QuestFlow, TheClockStandsWhilePausedOrATipShows)
{
    CPlayField& board = *game->Board();
    board.OpenInput();
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 50.0f);
    board.SetInputLock(1);
    Run(1.0f);
    EXPECT_FLOAT_EQ(50.0f, game->PlayScreen().RemainingTime());
    board.SetInputLock(0);
    CPlayFieldTestState(board).SetTutorialStep(TutorialTip::Timer);
    Run(1.0f);
    EXPECT_FLOAT_EQ(50.0f, game->PlayScreen().RemainingTime());
    EXPECT_NEAR(1.0f, board.TutorialTimer(), 0.01f);  // a delayed tip's own timer runs
    CPlayFieldTestState(board).SetTutorialStep(TutorialTip::None);
    Run(1.0f);
    EXPECT_NEAR(49.0f, game->PlayScreen().RemainingTime(), 0.01f);
}

TEST_F(QuestFlow, TimeUpLosesALifeAndTheSequenceEndsInGameOverWithoutAnAutosave)
{
    FillBoard();
    CPlayField& board = *game->Board();
    board.OpenInput();
    game->LevelParams().kindLevels[4] = -1;  // no score bonus: a time-up costs a life
    CQuestKeeperTestState(game->Keeper()).SetLives(2);
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 0.1f);
    Run(0.2f);
    EXPECT_TRUE(game->PlayScreen().LossRunning());
    EXPECT_TRUE(game->PlayScreen().LossWasTimeUp());
    EXPECT_EQ(1, game->Keeper().Lives());
    Run(1.0f);
    EXPECT_EQ(kSubStateNormalPlay, game->flow.SubState());  // the life-lost delay is 2 s
    Run(1.5f);
    EXPECT_TRUE(game->PlayScreen().LossRunning()) << "the heart bursts at 1.9 s and its pieces fall until 2.9 s";
    Run(0.5f);
    EXPECT_FALSE(game->PlayScreen().LossRunning());
    EXPECT_EQ(kSubStateGameOver, game->flow.SubState());
}

// The note of a time-up or of a board without moves says "Life lost" only when a life
// was there to lose.
TEST_F(QuestFlow, TheLossNoteSaysALifeIsLostOnlyWhenOneWas)
{
    LoadStringTable(ORB_GAME_DIR "/Data/Txt/Strings.txt", ORB_GAME_DIR "/Data/TextID.dat");
    const struct
    {
        bool timeUp;
        int lives;
        const char* note;
    } cases[] = {{true, 2, "TIME IS UP!\nLife lost"}, {true, 0, "TIME IS UP!"},
                 {false, 1, "NO MOVES!\nLife lost"}, {false, 0, "NO MOVES!"}};
    for (const auto& c : cases)
    {
        CQuestKeeperTestState(game->Keeper()).SetLives(c.lives);
        game->PlayScreen().LoseLife(c.timeUp, false);
        EXPECT_EQ(c.note, game->LossEffect()->note) << c.lives << " lives";
        EXPECT_EQ(std::max(c.lives - 1, 0), game->Keeper().Lives());
    }
}

TEST_F(QuestFlow, TimeUpReloadsTheFirstAutosaveIntoTheLifeLostPanel)
{
    CQuestSave saved;
    saved.level = 3;
    saved.lives = 1;
    saved.resumePoint = CQuestSave::kResumeShop;
    ASSERT_TRUE(saved.Save(file("QuestAS1.sav").c_str()));
    FillBoard();
    game->Board()->OpenInput();
    game->LevelParams().kindLevels[4] = -1;  // no score bonus: a time-up costs a life
    CQuestKeeperTestState(game->Keeper()).SetLives(2);
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 0.1f);
    Run(3.2f);
    EXPECT_EQ(kSubStateLifeLost, game->flow.SubState());
    EXPECT_EQ(3, game->QuestSave()->level);
    // Lives shown as icons: the record takes the most lives.
    EXPECT_EQ(game->LevelParams().flagB, game->QuestSave()->lives);
}

// The restart note is a text of the string table, never a printf format: stray
// directives in it must not read or write arguments that are not there.
TEST_F(QuestFlow, AStrayDirectiveInTheRestartNoteIsOnlyText)
{
    {
        std::ofstream strings(root + "Strings.txt");
        strings << "STRINGS\nQUEST_RESTART \"%s%s%n%s from %d-%d %s\"\nKMF\n";
        std::ofstream ids(root + "TextID.dat");
        ids << "define QUEST_RESTART 57\n";
    }
    LoadStringTable((root + "Strings.txt").c_str(), (root + "TextID.dat").c_str());
    char loaded[64] = "";
    GetStringById(57, loaded, sizeof(loaded));
    EXPECT_EQ(std::string("%s%s%n%s from %d-%d %s"), loaded);
    EXPECT_EQ("%s%s%n%s from 2-4 %s", CInterface::FillText(loaded, {2, 4}));

    CQuestKeeperTestState(game->Keeper()).SetLevel(14);
    game->flow.SetSubState(kSubStateLifeLost);
    PlayScreenTestState::SetLossSparesLife(game->PlayScreen(), true);
    CQuestKeeperTestState(game->Keeper()).SetLives(0);
    game->flow.SetPhase(LifeLostPhase::HidePanels);
    Run(1.0f);
    EXPECT_TRUE(game->PhaseIs(LifeLostPhase::MessageShown));
    EXPECT_EQ(kMessageLifeLost, game->Ui()->MessageCode());
    LoadStringTable((root + "none.txt").c_str(), (root + "none.dat").c_str());
}

TEST_F(QuestFlow, LevelCompleteStepsToTheStatisticsOnItsTimers)
{
    game->LevelEndScreen().CompleteLevel();
    ASSERT_EQ(kSubStateLevelComplete, game->flow.SubState());
    struct Step
    {
        float seconds;
        int subState;
        CPhaseWord phase;
    } steps[] = {{1.4f, kSubStateLevelComplete, CPhaseWord::Of(LevelCompletePhase::HideTitle)},
                 {0.15f, kSubStateLevelComplete, CPhaseWord::Of(LevelCompletePhase::ShowResults)},
                 {0.5f, kSubStateLevelComplete, CPhaseWord::Of(LevelCompletePhase::EnterStatistics)},
                 {0.5f, kSubStateStatistics, CPhaseWord::Of(StatisticsPhase::RevealHeader)}};
    for (const Step& s : steps)
    {
        Run(s.seconds);
        EXPECT_EQ(s.subState, game->flow.SubState()) << "after " << s.seconds;
        EXPECT_EQ(s.phase.Number(), game->flow.Phase().Number()) << "after " << s.seconds;
    }
}

// The steps that close a level go on only once the tokens sent off the board have gone:
// the results, the quest left, a life lost and the game over each wait in their first
// step while a token is still on its way out, however long it takes.
TEST_F(QuestFlow, TheClosingStepsOfALevelWaitForTheTokensLeavingTheBoard)
{
    struct Case
    {
        const char* name;
        int subState;
        CPhaseWord first;
        CPhaseWord next;
        float wait;  // the step's own delay
    } cases[] = {
        {"level complete", kSubStateLevelComplete, CPhaseWord::Of(LevelCompletePhase::ShowResults),
         CPhaseWord::Of(LevelCompletePhase::EnterStatistics), 0.5f},
        {"quest left", kSubStateQuestLeft, CPhaseWord::Of(QuestLeftPhase::HidePanels),
         CPhaseWord::Of(QuestLeftPhase::ClearBoard), 0.5f},
        {"life lost", kSubStateLifeLost, CPhaseWord::Of(LifeLostPhase::HidePanels),
         CPhaseWord::Of(LifeLostPhase::MessageShown), 0.5f},
        {"game over", kSubStateGameOver, CPhaseWord::Of(GameOverPhase::HidePanels),
         CPhaseWord::Of(GameOverPhase::MessageShown), 0.5f},
    };
    for (const Case& c : cases)
    {
        // Each case on a game of its own: a life lost and the game over send the whole
        // board away with its frame once they move on.
        TearDown();
        SetUp();
        FillBoard();
        CPlayField& board = *game->Board();
        ASSERT_FALSE(board.CapList().caps.empty());
        // One token far down its way out; the others rest in their cells.
        const CRefPtr<CCap> token = board.CapList().caps.front();
        token->state = CCap::kMoving;
        token->arrival = CCap::kArrivalLeave;
        token->pathTime = 0.0f;
        token->pathDuration = 1000.0f;
        game->flow.SetState(kStatePlaying);
        game->flow.SetSubState(c.subState);
        game->flow.SetPhase(c.first);
        game->flow.SetTimer(0.0f);
        Run(c.wait + 1.0f);
        EXPECT_EQ(kStatePlaying, game->flow.State()) << c.name << ": a token is still leaving";
        EXPECT_EQ(c.subState, game->flow.SubState()) << c.name << ": a token is still leaving";
        EXPECT_EQ(c.first.Number(), game->flow.Phase().Number()) << c.name << ": a token is still leaving";
        token->pathTime = token->pathDuration;  // it arrives below the board and goes
        Run(kStep * 2);
        EXPECT_EQ(c.subState, game->flow.SubState()) << c.name;
        EXPECT_EQ(c.next.Number(), game->flow.Phase().Number()) << c.name;
    }
}

TEST_F(QuestFlow, NextLevelsIntroStartsPlayAfterTwoAndAHalfSeconds)
{
    game->EnterLevelIntroWait();
    game->Board()->CloseInput();
    Run(2.45f);
    EXPECT_EQ(kSubStateLevelIntro, game->flow.SubState());
    EXPECT_EQ(0, game->Board()->InputOpen());
    Run(0.1f);
    EXPECT_EQ(kSubStateNormalPlay, game->flow.SubState());
    EXPECT_EQ(1, game->Board()->InputOpen());
}

TEST_F(QuestFlow, TheStatisticsSkipTheCountingWithoutATimeBonusAndAClickShowsTheEnd)
{
    game->flow.SetSubState(kSubStateStatistics);
    game->flow.SetPhase(StatisticsPhase::RevealHeader);
    StatisticsTestState::Summary(game->StatisticsScreen()).timeBonus = 0;
    Run(0.5f + 0.25f + 0.05f);  // rows 1 and 2 are up
    Run(0.3f);
    EXPECT_TRUE(game->PhaseIs(StatisticsPhase::RevealTimeRow)) << "the time bonus step passes at once without a bonus";
    game->StatisticsScreen().Finish();
    EXPECT_TRUE(game->PhaseIs(StatisticsPhase::Done));
    Run(1.0f);
    EXPECT_TRUE(game->PhaseIs(StatisticsPhase::Done));
}

// A click shows the statistics' end only until the best results start to come up:
// from then on their pops and fanfare are under way and play once.
TEST_F(QuestFlow, AClickSkipsTheStatisticsOnlyBeforeTheBestResults)
{
    using S = StatisticsPhase;
    const std::pair<S, S> cases[] = {{S::RevealHeader, S::Done},       {S::PauseAfterTimeRow, S::Done},
                                     {S::RevealBestScore, S::RevealBestScore}, {S::HoldNewBestTime, S::HoldNewBestTime},
                                     {S::RevealColumnsLast, S::RevealColumnsLast}, {S::Done, S::Done}};
    for (const auto& [before, after] : cases)
    {
        game->flow.SetState(kStatePlaying);
        game->flow.SetSubState(kSubStateStatistics);
        game->flow.SetPhase(before);
        game->OnLButtonDown(0, 0, 0);
        EXPECT_EQ(after, game->flow.Phase().As<S>()) << "a click in phase " << int(before);
    }
}

// The background shows how far into its stage the quest is: a level still to come
// stands one step back, whether the quest goes on inside it or a retry goes through the
// shop before it.
TEST_F(QuestFlow, TheBackgroundStageCountsTheShopBeforeTheLevel)
{
    game->AdoptForTest(CRefPtr<CBackgroundManager>(new CBackgroundManager()));
    game->Folders().levels = ORB_DATA_SRC_DIR "/Data/Lvl/";
    const struct
    {
        int32_t resumePoint;
        bool retry;
        int32_t stage;
    } cases[] = {
        {CQuestSave::kResumeShop, false, 3},
        {CQuestSave::kResumeInLevel, false, 2},
        {CQuestSave::kResumeShop, true, 2},
    };
    for (const auto& c : cases)
    {
        CQuestSave record;
        record.level = 3;  // the third level of the first stage
        record.lives = 3;
        record.resumePoint = c.resumePoint;
        CQuestKeeperTestState(game->Keeper()).SetRecord(record);
        if (c.retry)
            game->RestartLevelFromSave();
        else
            game->ContinueQuest();
        EXPECT_EQ(c.stage, game->Backgrounds()->currentStage)
            << (c.retry ? "retry" : "continue") << " from resume point " << c.resumePoint;
    }
}

TEST_F(QuestFlow, BackFromATutorialPlaysOnAfterOneAndAHalfSeconds)
{
    game->flow.SetSubState(kSubStateBackFromTutorial);
    game->flow.SetTimer(0.0f);
    game->Board()->SetInputLock(1);
    Run(1.45f);
    EXPECT_EQ(kSubStateBackFromTutorial, game->flow.SubState());
    Run(0.1f);
    EXPECT_EQ(kSubStateNormalPlay, game->flow.SubState());
    EXPECT_EQ(0, game->Board()->InputLocked());
}

// ---------------------------------------------------------------------------------
// Panels

TEST_F(QuestFlow, ExtraLivesComeFromTheScoreOnceEachAndNeverDivideByZero)
{
    game->LevelParams().flagA = 0;  // lives counted, not shown as icons
    struct Case
    {
        int perLife, score, earned, lives, earnedAfter, livesAfter;
    } cases[] = {
        {5000, 12000, 1, 3, 2, 4},
        {5000, 12000, 2, 3, 2, 3},
        {5000, 4999, 0, 3, 0, 3},
        {0, 12000, 0, 3, 0, 3},  // no points per life: no extra lives
    };
    for (const Case& c : cases)
    {
        game->LevelParams().scoreLimit = c.perLife;
        game->Board()->Counters().Reset();
        game->Board()->Counters().AddToBoth(c.score, kCounterScore);
        game->Board()->SetGameWord(c.earned);
        CQuestKeeperTestState(game->Keeper()).SetLives(c.lives);
        game->CheckExtraLife();
        EXPECT_EQ(c.earnedAfter, game->Board()->GameWord()) << c.perLife << " " << c.score;
        EXPECT_EQ(c.livesAfter, game->Keeper().Lives()) << c.perLife << " " << c.score;
    }
}

TEST_F(QuestFlow, AHintWithoutAMoveIsRefusedAndKeepsTheRun)
{
    game->Board()->OpenInput();
    CQuestKeeperTestState(game->Keeper()).SetNoHintRun(4);
    EXPECT_EQ(0, game->PlayScreen().ShowHint());  // an empty board has no move
    EXPECT_EQ(4, game->Keeper().Statistics().noHintRun);
}

TEST_F(QuestFlow, AShuffleBoughtWithALifeNeedsAnIconOfTheForm)
{
    game->Board()->OpenInput();
    CQuestKeeperTestState(game->Keeper()).SetLives(2);
    // The interface has no icons: a click reported for icon 0 buys nothing.
    game->PlayScreen().SpendLifeForShuffle(0);
    game->PlayScreen().SpendLifeForShuffle(-1);
    EXPECT_EQ(2, game->Keeper().Lives());
    EXPECT_FALSE(game->PlayScreen().LossRunning());
}

// The play screen's own form under the game: the life icons, the icon panel's frame
// and its markers as the game shows them. The board is level 1's, settled, with its
// gems taken off so that each case puts its own.
class QuestFlowOnTheForms : public QuestFlow
{
protected:
    void SetUp() override
    {
        QuestFlow::SetUp();
        if (!screens_test::GamePicturesMade())
            GTEST_SKIP() << "the game's pictures are not generated in this build";
        screens_test::UseShippedFolders(uiFolders, game->Folders().players);
        layout.Load(ORB_GAME_DIR "/Data/Config/Skin.cfg");
        game->AdoptForTest(screens_test::MakeInterface(rec));
        ASSERT_EQ(1, game->Ui()->Load(uiFolders, layout, game->LevelParams()));
        PlayFromASettledBoard();
    }

    void PlayFromASettledBoard()
    {
        FillBoard();
        for (const CRefPtr<CCap>& cap : game->Board()->CapList().caps)
            cap->marked = 0;
        game->Board()->OpenInput();
        game->Board()->ResetHintClocks();
        game->PlayScreen().ResetHintTimers();
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), game->LevelParams().timeA);
        game->PlayScreen().HoldRecordRefresh(true);  // no refresh of the quest record in play
        CQuestKeeperTestState(game->Keeper()).SetLives(3);
        game->Ui()->ShowFirstIcons(game->Keeper().Lives());
        game->Ui()->SetIconPanelVisible(0);
        game->Ui()->SetPanelVisible(0, 0);
    }

    int IconsShown() const
    {
        int n = 0;
        for (const CRefPtr<CKMWindow>& icon : game->Ui()->List(FormId::Quest, 5))
            n += icon->visible ? 1 : 0;
        return n;
    }

    // The marker lit on the life icons, -1 for none; more than one lit is a fault.
    int LitMarker() const
    {
        int lit = -1, count = 0;
        const WidgetList& markers = game->Ui()->List(FormId::Quest, 6);
        for (size_t i = 0; i < markers.size(); ++i)
            if (markers[i]->visible)
                lit = int(i), ++count;
        return count > 1 ? -2 : lit;
    }

    bool IconPanel() const { return game->Ui()->IsIconPanelShown(); }
    bool HintPanel() const { return game->Ui()->Widget(FormId::Quest, 203)->visible != 0; }
    void Gem(int column, int row) { game->Board()->Cells()[size_t(row)][size_t(column)]->marked = 1; }

    screens_test::RecordingDevice rec{"quest_flow_forms.log"};
    CDataFolders uiFolders;
    CQuestLayout layout;
};

// Every row of the statistics pops in as it shows, and so does each line of the quest's
// table: ten pops, none before the first row.
TEST_F(QuestFlowOnTheForms, EveryStatisticsRowPopsInAsItShows)
{
    game->AdoptForTest(CGame::kAwardBatch, CRefPtr<CSpriteBatch>(new CSpriteBatch({}, {}, {})));
    auto pops = [this] {
        int count = 0;
        for (const CRefPtr<CBatchSprite>& sprite : game->SpriteBatch(CGame::kAwardBatch)->sprites)
            count += (sprite->colour & 0xFFFFFFu) == 0xC0C0FFu ? 1 : 0;
        return count;
    };
    game->flow.SetSubState(kSubStateStatistics);
    game->flow.SetPhase(StatisticsPhase::RevealHeader);
    StatisticsTestState::Summary(game->StatisticsScreen()).timeBonus = 0;
    StatisticsTestState::Summary(game->StatisticsScreen()).newBestScore = 1;
    StatisticsTestState::Summary(game->StatisticsScreen()).newBestTime = 0;
    Run(0.45f);
    EXPECT_EQ(0, pops());
    Run(0.1f);
    EXPECT_EQ(1, pops());
    Run(8.0f);
    ASSERT_EQ(StatisticsPhase::Done, game->flow.Phase().As<StatisticsPhase>());
    EXPECT_EQ(10, pops());
}

// Showing or hiding the panel never changes which lives show: only its frame and the
// marker of the highest life icon still shown come and go.
TEST_F(QuestFlowOnTheForms, TheIconPanelShowsTheLivesThePlayerHas)
{
    ASSERT_EQ(2u, game->Ui()->List(FormId::Quest, 6).size());
    const struct
    {
        int lives, marker;
    } cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {5, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.lives << " lives");
        game->Ui()->ShowFirstIcons(c.lives);
        game->Ui()->SetIconPanelVisible(1);
        EXPECT_TRUE(IconPanel());
        EXPECT_EQ(c.lives, IconsShown());
        EXPECT_EQ(c.marker, LitMarker());
        game->Ui()->SetIconPanelVisible(0);
        EXPECT_FALSE(IconPanel());
        EXPECT_EQ(c.lives, IconsShown());
        EXPECT_EQ(-1, LitMarker());
    }
}

// A life spent on a shuffle takes its own icon away and leaves the others.
TEST_F(QuestFlowOnTheForms, AShuffleBoughtWithALifeHidesOnlyItsIcon)
{
    game->PlayScreen().SpendLifeForShuffle(1);
    EXPECT_EQ(2, game->Keeper().Lives());
    EXPECT_TRUE(game->PlayScreen().LossRunning());
    CRefPtr<CKMWindow> counter = game->Ui()->Widget(FormId::Quest, 7);
    ASSERT_TRUE(counter);
    EXPECT_EQ("2", static_cast<CKMStatic*>(counter.Get())->MainText()->text) << "the counter follows the icons";
    const WidgetList& icons = game->Ui()->List(FormId::Quest, 5);
    EXPECT_TRUE(icons[0]->visible);
    EXPECT_FALSE(icons[1]->visible);
    EXPECT_TRUE(icons[2]->visible);
    Run(3.5f);
    EXPECT_FALSE(game->PlayScreen().LossRunning());
    EXPECT_EQ(2, IconsShown());
    game->Ui()->SetIconPanelVisible(1);
    EXPECT_EQ(2, IconsShown());
    EXPECT_EQ(0, LitMarker()) << "the spent icon's marker stays dark";
}

// Fifty seconds without a gem collected, with a gem in the bottom three rows: the panel
// shows for three seconds, then the wait starts again.
TEST_F(QuestFlowOnTheForms, AGemLowOnTheBoardBringsTheIconPanelAfterFiftySeconds)
{
    Gem(3, 7);
    Run(49.9f);
    EXPECT_FALSE(IconPanel());
    Run(0.2f);
    ASSERT_TRUE(IconPanel());
    EXPECT_EQ(3, IconsShown());
    EXPECT_EQ(1, LitMarker());
    // The first hint waits while the icon panel is up.
    const float idle = game->Board()->TimeSinceMatch();
    Run(2.5f);
    EXPECT_TRUE(IconPanel());
    EXPECT_FLOAT_EQ(idle, game->Board()->TimeSinceMatch());
    EXPECT_FALSE(HintPanel());
    Run(0.5f);
    EXPECT_FALSE(IconPanel());
    EXPECT_EQ(0.0f, PlayScreenTestState::IconPanelTimer(game->PlayScreen()));
    EXPECT_LT(game->Board()->TimeSinceGem(), 0.2f);
    EXPECT_EQ(3, IconsShown());
    Run(49.5f);
    EXPECT_FALSE(IconPanel());
}

TEST_F(QuestFlowOnTheForms, TheIconPanelWaitsForAGemLowAndForLivesShownAsIcons)
{
    const struct
    {
        const char* what;
        int gemRow, icons;
        float wait;  // the gem wait left after 60 s
    } cases[] = {
        {"no gem on the board", -1, 1, 10.0f},
        {"a gem in the fourth row from the bottom", 4, 1, 10.0f},
        {"lives counted, not shown as icons", 7, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayFromASettledBoard();
        if (c.gemRow >= 0)
            Gem(0, c.gemRow);
        game->LevelParams().flagA = c.icons;
        bool shown = false;
        for (int frame = 0; frame < 1200; ++frame)
        {
            game->Update(kStep);
            shown = shown || IconPanel();
        }
        EXPECT_FALSE(shown);
        EXPECT_NEAR(c.wait, game->Board()->TimeSinceGem(), 0.1f);
    }
}

// A gem collected while the panel shows (the board starts the wait again) hides it at once.
TEST_F(QuestFlowOnTheForms, AGemCollectedHidesTheIconPanel)
{
    Gem(7, 6);
    Run(50.1f);
    ASSERT_TRUE(IconPanel());
    game->Board()->ResetTimeSinceGem();
    game->Update(kStep);
    EXPECT_FALSE(IconPanel());
    EXPECT_EQ(0.0f, PlayScreenTestState::IconPanelTimer(game->PlayScreen()));
    EXPECT_EQ(3, IconsShown());
}

// Time runs out on the last life (the score bonus not owned, so it costs one): the
// quest goes back to the autosave of the shop after level 5, and the box names the level
// played from there, 2-1, never the shop's own 1-5.
TEST_F(QuestFlowOnTheForms, NoLivesLeftNamesTheLevelPlayedNextFromTheShop)
{
    LoadStringTable(ORB_GAME_DIR "/Data/Txt/Strings.txt", ORB_GAME_DIR "/Data/TextID.dat");
    CQuestSave shop;
    shop.level = 5;
    shop.resumePoint = CQuestSave::kResumeShop;
    ASSERT_TRUE(shop.Save(file("QuestAS1.sav").c_str()));
    game->LevelParams().Set(0, 6);
    game->LevelParams().kindLevels[4] = -1;
    CQuestKeeperTestState(game->Keeper()).SetLives(1);
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 0.1f);
    Run(3.5f);
    ASSERT_EQ(kSubStateLifeLost, game->flow.SubState());
    Run(1.0f);
    ASSERT_TRUE(game->PhaseIs(LifeLostPhase::MessageShown));
    CRefPtr<CKMWindow> caption = game->Ui()->Widget(FormId::MsgBox, 1);
    ASSERT_TRUE(caption);
    const std::string text = static_cast<CKMStatic*>(caption.Get())->MainText()->text;
    EXPECT_NE(std::string::npos, text.find("No more lives left!")) << text;
    EXPECT_NE(std::string::npos, text.find("level 2-1")) << text;
    EXPECT_EQ(std::string::npos, text.find("1-5")) << text;
}

// A save may hold no lives: a time-up then costs none and the counter shows 0, never -1,
// whichever way the lives are shown.
TEST_F(QuestFlowOnTheForms, TheLivesCounterStopsAtZero)
{
    for (int icons : {1, 0})
    {
        SCOPED_TRACE(icons ? "lives as icons" : "lives counted");
        SetUp();  // a game of its own
        game->LevelParams().flagA = icons;
        game->LevelParams().kindLevels[4] = -1;
        CQuestKeeperTestState(game->Keeper()).SetLives(0);
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 0.1f);
        Run(0.2f);
        ASSERT_TRUE(game->PlayScreen().LossRunning());
        EXPECT_EQ(0, game->Keeper().Lives());
        CRefPtr<CKMWindow> counter = game->Ui()->Widget(FormId::Quest, 7);
        ASSERT_TRUE(counter);
        EXPECT_EQ("0", static_cast<CKMStatic*>(counter.Get())->MainText()->text);
    }
}

// ---------------------------------------------------------------------------------
// Autosaves

// The sand of a broken line falls for a while into the glass; the quest record's
// refresh in play waits for it to land and then refreshes the record.
TEST_F(QuestFlow, PlayRefreshesTheQuestRecordOnceThePouredSandHasLanded)
{
    FillBoard();
    CPlayField& board = *game->Board();
    board.OpenInput();
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);
    CQuestKeeperTestState(game->Keeper()).SetStatus(CQuestSave::kStatusNone);
    ASSERT_TRUE(board.Sandbox() && board.Sandbox()->heap);
    const CSandboxPart& area = board.Sandbox()->area;
    // Dropped 20000 units above the glass's bottom: lands after about 6.3 seconds.
    board.Sandbox()->Pour(0.1f, area.x + 10.0f, area.y - area.height + 20000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10000.0f,
                          1000.0f);
    ASSERT_EQ(1u, board.Sandbox()->heap->portions.size());
    EXPECT_NEAR(6.325f, board.Sandbox()->heap->portions[0].delay, 0.01f);

    Run(4.0f);
    EXPECT_EQ(0, game->IsPlayQuiet());
    EXPECT_EQ(CQuestSave::kStatusNone, game->QuestSave()->status) << "sand still falling";

    Run(3.0f);
    EXPECT_TRUE(board.Sandbox()->heap->portions.empty());
    EXPECT_EQ(1, game->IsPlayQuiet());
    EXPECT_EQ(CQuestSave::kStatusUnsaved, game->QuestSave()->status);
    EXPECT_LT(PlayScreenTestState::RecordRefreshTimer(game->PlayScreen()), 1.0f);
}

TEST_F(QuestFlow, AQuestResumedInALevelDropsTheBoardAndRefillsItFromTheRecord)
{
    FillBoard();
    CPlayField& board = *game->Board();
    board.Totems().SetShieldMode(1);
    CQuestSave record = *game->QuestSave();
    record.resumePoint = CQuestSave::kResumeInLevel;
    record.level = 1;
    record.totemShield = 0;
    record.gemsToCollect = record.gemsToPlace = 5;  // the level is not won yet
    for (CQuestSave::Grid& grid : record.grids)
        for (auto& row : grid)
            row.fill(0);
    // Colours that make no line; the bottom-left token carries a gem.
    for (int r = 0; r < CQuestSave::kGridSize; ++r)
        for (int c = 0; c < CQuestSave::kGridSize; ++c)
            record.grids[0][size_t(r)][size_t(c)] = (r + 2 * c) % 5 + 1;
    record.grids[0][7][0] = -record.grids[0][7][0];
    CQuestKeeperTestState(game->Keeper()).SetRecord(record);

    game->ContinueQuest();
    EXPECT_EQ(CPlayField::kFillQuestSave, board.FillPending());
    EXPECT_EQ(game->QuestSave(), board.SavedQuest());
    EXPECT_FALSE(board.Totems().ShieldOn()) << "the record holds no shield";
    EXPECT_EQ(0, board.SelectionCancelled()) << "the level begins at its intro's end";

    board.SetInputLock(0);  // as the level intro ends
    for (int i = 0; i < 400 && !board.IsIdle(true); ++i)
        board.Update(kStep, -999.0f, -999.0f);
    ASSERT_TRUE(board.IsIdle(true));
    for (int r = 0; r < board.Rows(); ++r)
        for (int c = 0; c < board.Columns(); ++c)
        {
            ASSERT_TRUE(board.Cells()[size_t(r)][size_t(c)]);
            EXPECT_EQ(std::abs(record.grids[0][size_t(r)][size_t(c)]) - 1, board.Cells()[size_t(r)][size_t(c)]->colour)
                << "cell " << c << "," << r;
        }
    EXPECT_EQ(1, board.Cells()[7][0]->marked);
}

// The quest record keeps the glass's sand and fall; continuing the quest piles
// the same amount up again; a damaged record gives an empty, still glass.
TEST_F(QuestFlow, AContinuedQuestHasTheSandItWasSavedWith)
{
    FillBoard();
    CPlayField& board = *game->Board();
    ASSERT_TRUE(board.Sandbox() && board.Sandbox()->heap);
    CSandHeap& heap = *board.Sandbox()->heap;
    heap.AddSand(0.375, 10.0);
    heap.drainRate = 0.07;
    CQuestKeeperTestState(game->Keeper()).CopyGameIntoRecord(false);
    CQuestSave record = *game->QuestSave();
    EXPECT_FLOAT_EQ(0.375f, record.sandLevel);
    EXPECT_DOUBLE_EQ(0.07, record.sandFall);
    record.resumePoint = CQuestSave::kResumeInLevel;
    record.level = 1;
    CQuestKeeperTestState(game->Keeper()).SetRecord(record);

    heap.SetFlow(false, 0.0);
    heap.drainRate = 0.5;
    game->ContinueQuest();
    EXPECT_NEAR(0.375, board.Sandbox()->heap->mean, 1e-6);
    EXPECT_DOUBLE_EQ(0.07, board.Sandbox()->heap->drainRate);
    EXPECT_EQ(CSandHeap::kBuilding, board.Sandbox()->heap->mode);

    record.sandLevel = std::nanf("");
    record.sandFall = -3.0;
    CQuestKeeperTestState(game->Keeper()).SetRecord(record);
    game->ContinueQuest();
    EXPECT_DOUBLE_EQ(0.0, board.Sandbox()->heap->mean);
    EXPECT_DOUBLE_EQ(0.0, board.Sandbox()->heap->drainRate);
}

TEST_F(QuestFlow, RotationCopiesTheFirstAutosaveAndNeverLosesTheSecond)
{
    WriteBytes("QuestAS1.sav", 10);
    WriteBytes("QuestAS2.sav", 20);
    EXPECT_TRUE(game->Keeper().RotateAutosaves(true));
    EXPECT_EQ(ReadBytes("QuestAS1.sav"), ReadBytes("QuestAS2.sav"));
    // The first stays until the next autosave replaces it.
    EXPECT_EQ(10u, fs::file_size(path("QuestAS1.sav")));

    // Without a first autosave the second is kept as it was.
    fs::remove(path("QuestAS1.sav"));
    EXPECT_TRUE(game->Keeper().RotateAutosaves(true));
    EXPECT_EQ(10u, fs::file_size(path("QuestAS2.sav")));
}

TEST_F(QuestFlow, CopyReplacesTheFirstAutosaveWholeNeverWritingIntoIt)
{
    // A copy written into the old file would leave it cut short when the game dies
    // halfway; a replacement is a new file renamed over it.
    WriteBytes("QuestAS2.sav", 5000);
    WriteBytes("QuestAS1.sav", 3);
    const std::string keep = path("Kept.sav");
    fs::create_hard_link(path("QuestAS1.sav"), keep);
    EXPECT_TRUE(game->Keeper().CopyAutosave(true));
    EXPECT_EQ(ReadBytes("QuestAS2.sav"), ReadBytes("QuestAS1.sav"));
    EXPECT_EQ(3u, fs::file_size(keep));
}

TEST_F(QuestFlow, AFailedSaveIsLoggedAndShownOnceAndTheRecordStays)
{
    ResetSaveFailures();
    const test_support::LogToFile log(root + "Objects.log");
    fs::create_directory(path("Quest.sav"));  // a folder in the file's place: every write fails
    CQuestKeeperTestState(game->Keeper()).SetStatus(CQuestSave::kStatusUnsaved).SetLevel(7);

    testing::internal::CaptureStderr();
    game->SaveAndLeaveLevel(1);
    game->flow.SetState(kStatePlaying);
    game->SaveAndLeaveLevel(1);
    const std::string boxes = testing::internal::GetCapturedStderr();

    EXPECT_EQ(2, SaveFailureCount());
    EXPECT_EQ(1u, CountOf(boxes, "Your progress could not be saved")) << boxes;
    EXPECT_NE(std::string::npos, boxes.find("/Quest.sav"));
    EXPECT_EQ(std::string::npos, boxes.find('\\')) << "the path is shown as the system spells it: " << boxes;
    EXPECT_EQ(2u, CountOf(log.Log(), "The file was not saved"));
    EXPECT_EQ(7, game->QuestSave()->level);
    EXPECT_EQ(CQuestSave::kStatusUnsaved, game->QuestSave()->status);

    // Once the file can be written again, a later failure is shown again.
    fs::remove(path("Quest.sav"));
    EXPECT_TRUE(game->Keeper().SaveQuest("Quest.sav"));
    fs::remove(path("Quest.sav"));
    fs::create_directory(path("Quest.sav"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game->Keeper().SaveQuest("Quest.sav"));
    EXPECT_EQ(1u, CountOf(testing::internal::GetCapturedStderr(), "Your progress could not be saved"));
    ResetSaveFailures();
}

TEST_F(QuestFlow, EveryKindOfPlayerFileReportsAFailedWrite)
{
    ResetSaveFailures();
    fs::remove_all(folder());  // the player's folder has gone: nothing of theirs can be written
    game->AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
    game->Hiscores().path = folder() + "/Hiscores.tbl";
    game->Folders().userConfig = folder() + "/";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game->Keeper().SaveQuest("Quest.sav"));
    EXPECT_FALSE(game->Keeper().SaveSettings());
    EXPECT_FALSE(game->Keeper().SaveTrophies());
    EXPECT_FALSE(game->SaveHighScores());
    EXPECT_FALSE(game->SaveGameOptions());
    EXPECT_FALSE(game->SaveSoundOptions());
    EXPECT_TRUE(game->Keeper().CopyAutosave(true));  // no second autosave: nothing to copy, nothing failed
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(6, SaveFailureCount());
    ResetSaveFailures();
}

TEST_F(QuestFlow, CopyTakesTheSecondAutosaveWholeInChunks)
{
    for (size_t size : {size_t(5000), size_t(4096), size_t(0), size_t(1)})
    {
        WriteBytes("QuestAS2.sav", size);
        WriteBytes("QuestAS1.sav", 3);
        game->Keeper().CopyAutosave(true);
        EXPECT_EQ(ReadBytes("QuestAS2.sav"), ReadBytes("QuestAS1.sav")) << size;
    }
    fs::remove(path("QuestAS2.sav"));
    game->Keeper().CopyAutosave(true);  // no source: the first autosave stays
    EXPECT_TRUE(fs::exists(path("QuestAS1.sav")));
}

TEST_F(QuestFlow, AModeOtherThanTheQuestTouchesNoSaveFile)
{
    for (const char* name : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
        WriteBytes(name, 8);
    game->Keeper().DeleteQuestSaves(/*inQuestMode=*/false, /*alsoSecondAutosave=*/true);
    game->Keeper().RotateAutosaves(/*inQuestMode=*/false);
    game->Keeper().CopyAutosave(/*inQuestMode=*/false);
    for (const char* name : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
        EXPECT_EQ(8u, fs::file_size(path(name))) << name;
    game->Keeper().DeleteQuestSaves(/*inQuestMode=*/true, /*alsoSecondAutosave=*/false);
    EXPECT_FALSE(fs::exists(path("Quest.sav")));
    EXPECT_FALSE(fs::exists(path("QuestAS1.sav")));
    EXPECT_TRUE(fs::exists(path("QuestAS2.sav")));
}

TEST_F(QuestFlow, AnAutosaveThatFailsLeavesTheLiveRecord)
{
    CQuestSave record = *game->QuestSave();
    record.level = 7;
    record.lives = 2;
    CQuestKeeperTestState(game->Keeper()).SetRecord(record);
    WriteBytes("QuestAS1.sav", 30);  // not a quest save
    EXPECT_FALSE(game->PlayScreen().ReloadAfterLoss(0));
    EXPECT_EQ(7, game->QuestSave()->level);

    CQuestSave saved;
    saved.level = 4;
    saved.resumePoint = CQuestSave::kResumeStatistics;  // loads, but not a shop save
    ASSERT_TRUE(saved.Save(file("QuestAS1.sav").c_str()));
    EXPECT_FALSE(game->PlayScreen().ReloadAfterLoss(0));
    EXPECT_EQ(kSubStateNormalPlay, game->flow.SubState());
}

TEST_F(QuestFlow, ThePreviousLevelsAutosaveRaisesLivesAndBecomesTheFirst)
{
    game->LevelParams().flagA = 0;
    CQuestSave saved;
    saved.level = 7;
    saved.lives = 1;
    saved.resumePoint = CQuestSave::kResumeShop;
    ASSERT_TRUE(saved.Save(file("QuestAS2.sav").c_str()));
    ASSERT_TRUE(game->PlayScreen().ReloadAfterLoss(1));
    EXPECT_EQ(4, game->QuestSave()->lives);  // the minimum for levels 6 to 30
    EXPECT_EQ(kSubStateLifeLost, game->flow.SubState());
    EXPECT_EQ(ReadBytes("QuestAS2.sav"), ReadBytes("QuestAS1.sav"));
}

// The last life lost on the second level: no shop stands before the first, so the shop
// before this level takes the player back, with the lives of the level before's reload.
TEST_F(QuestFlow, NoSecondAutosaveSendsTheLastLifeBackToTheFirst)
{
    game->LevelParams().flagA = 0;
    CQuestSave saved;
    saved.level = 1;
    saved.lives = 0;
    saved.resumePoint = CQuestSave::kResumeShop;
    ASSERT_TRUE(saved.Save(file("QuestAS1.sav").c_str()));
    const std::string first = ReadBytes("QuestAS1.sav");
    ASSERT_TRUE(game->PlayScreen().ReloadAfterLoss(1));
    EXPECT_EQ(1, game->QuestSave()->level);
    EXPECT_EQ(3, game->QuestSave()->lives);  // the minimum below level 6
    EXPECT_EQ(kSubStateLifeLost, game->flow.SubState());
    EXPECT_EQ(first, ReadBytes("QuestAS1.sav"));
    EXPECT_FALSE(fs::exists(path("QuestAS2.sav")));
}

TEST_F(QuestFlow, TheStarAwardsEndStopsTheSandsFallAndGivesTheBoardBack)
{
    FillBoard();
    CSandHeap& heap = *game->Board()->Sandbox()->heap;
    heap.drainRate = 0.05;
    game->Board()->OpenInput();
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);
    Event(kEventSandGlassEnd);
    game->Update(kStep);
    ASSERT_TRUE(game->StarEffect()->busy);
    EXPECT_EQ(1, game->Board()->InputLocked());
    for (int i = 0; i < 400 && game->StarEffect()->busy; ++i)
        game->Update(kStep);
    ASSERT_FALSE(game->StarEffect()->busy);
    EXPECT_EQ(0.0, heap.drainRate);
    EXPECT_EQ(0, game->Board()->InputLocked());
}

// A trophy earned in play is offered only once the board rests, its poured sand
// included.
TEST_F(QuestFlow, ATrophyEarnedInPlayWaitsForThePouredSandToLand)
{
    FillBoard();
    game->AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
    game->Board()->OpenInput();
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);
    game->Board()->Counters().AddToBoth(10000000, kCounterScore);
    game->Board()->Sandbox()->heap->portions.push_back({0.3f, 0.0f, 0.01f});
    game->Update(kStep);
    EXPECT_TRUE(game->Trophies()->pending.empty());
    Run(0.5f);
    EXPECT_FALSE(game->Trophies()->pending.empty());
}

// The autosaves follow the quest through the game: the shops after two won levels,
// a time-up that retries the level through its shop, and then the last life lost.
TEST_F(QuestFlow, ARetrysShopKeepsTheLevelBeforeForTheLastLife)
{
    game->Folders().levels = ORB_DATA_SRC_DIR "/Data/Lvl/";
    auto level = [&](const char* name) {
        CQuestSave saved;
        return saved.Load(file(name).c_str()) ? saved.level : -1;
    };
    auto shopAfterLevel = [&](int won) {
        game->LevelParams().Set(0, won);
        game->flow.SetSubState(kSubStateAfterLevel);
        game->flow.SetPhase(AfterLevelPhase::OpenShop);
        Run(1.5f);
        ASSERT_EQ(kSubStateShop, game->flow.SubState());
        ASSERT_TRUE(game->Shop()->FullyShown());
    };
    // Time runs out with counted lives and no score bonus: the life is lost.
    auto timeUp = [&](int livesLeft) {
        game->flow.SetSubState(kSubStateNormalPlay);
        game->Board()->OpenInput();
        FillBoard();
        game->LevelParams().flagA = 0;
        game->LevelParams().kindLevels[4] = -1;
        CQuestKeeperTestState(game->Keeper()).SetLives(livesLeft);
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 0.1f);
        Run(3.5f);
    };
    shopAfterLevel(5);
    shopAfterLevel(6);
    EXPECT_EQ(6, level("QuestAS1.sav"));
    EXPECT_EQ(5, level("QuestAS2.sav"));

    timeUp(2);
    ASSERT_EQ(kSubStateLifeLost, game->flow.SubState());
    EXPECT_EQ(6, game->QuestSave()->level);
    Run(1.0f);
    ASSERT_EQ(LifeLostPhase::MessageShown, game->flow.Phase().As<LifeLostPhase>());
    game->Ui()->SetMessageBox("", "", 0, kMessageLifeLost);
    game->PlayCommand(kIdMessageOk);
    Run(2.0f);
    ASSERT_EQ(kSubStateShop, game->flow.SubState());
    ASSERT_TRUE(game->Shop()->FullyShown());
    EXPECT_EQ(6, level("QuestAS1.sav"));
    EXPECT_EQ(5, level("QuestAS2.sav")) << "the retry's shop keeps the level before";

    timeUp(1);
    ASSERT_EQ(kSubStateLifeLost, game->flow.SubState());
    EXPECT_EQ(5, game->QuestSave()->level) << "with no life left the quest falls back a level";
}

// The trophy runs live in the quest save: written with the record, read back by a
// resume, and a reload keeps what a reload must not undo.
TEST_F(QuestFlow, TheTrophyRunsGoThroughTheQuestSave)
{
    FillBoard();
    CQuestStatistics runs;
    runs.completedRun = 6;
    runs.noHintRun = -1;
    runs.wonChallenges = 2;
    CQuestKeeperTestState(game->Keeper()).SetStatistics(runs);
    CQuestKeeperTestState(game->Keeper()).CopyGameIntoRecord(true);
    ASSERT_TRUE(game->QuestSave()->Save(file("Quest.sav").c_str()));
    CQuestKeeperTestState(game->Keeper()).SetStatistics(CQuestStatistics());
    CQuestSave loaded;
    ASSERT_TRUE(loaded.Load(file("Quest.sav").c_str()));
    CQuestKeeperTestState(game->Keeper()).SetRecord(loaded);
    game->ContinueQuest();
    EXPECT_EQ(6, game->Keeper().Statistics().completedRun);
    EXPECT_EQ(-1, game->Keeper().Statistics().noHintRun);
    EXPECT_EQ(2, game->Keeper().Statistics().wonChallenges);
}

TEST_F(QuestFlow, AReloadKeepsTheHintTakenAndTimeUpBreaksTheCompletedRun)
{
    CQuestSave saved;
    saved.level = 7;
    saved.resumePoint = CQuestSave::kResumeShop;
    saved.completedRun = 5;  // when the autosave was made
    saved.noHintRun = 3;
    saved.wonChallenges = 1;
    ASSERT_TRUE(saved.Save(file("QuestAS1.sav").c_str()));
    ASSERT_TRUE(saved.Save(file("QuestAS2.sav").c_str()));
    const struct
    {
        const char* what;
        int previous;
        int timeUp;
        int32_t savedCompletedRun, completedRun, savedWonChallenges;
    } cases[] = {
        {"same level, time up", 0, 1, 0, 0, 2},
        {"same level, no move left", 0, 0, 5, 9, 2},
        {"level before, time up", 1, 1, 0, 0, 1},
        {"level before, no move left", 1, 0, 5, 9, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        game->LevelParams().flagA = 0;
        CQuestStatistics runs;
        runs.completedRun = 9;
        runs.noHintRun = -1;
        runs.wonChallenges = 2;
        CQuestKeeperTestState(game->Keeper()).SetStatistics(runs);
        PlayScreenTestState::SetLossTimeUp(game->PlayScreen(), c.timeUp);
        ASSERT_TRUE(game->PlayScreen().ReloadAfterLoss(c.previous));
        EXPECT_EQ(c.savedCompletedRun, game->QuestSave()->completedRun);
        EXPECT_EQ(c.completedRun, game->Keeper().Statistics().completedRun);
        EXPECT_EQ(-1, game->QuestSave()->noHintRun);
        EXPECT_EQ(c.savedWonChallenges, game->QuestSave()->wonChallenges);
    }
}

// A token's bonus and fixed mark are stored with the cells and restored with them;
// values out of range in a file are held to what the board and the shop can use.
TEST_F(QuestFlow, TokensKeepTheirBonusesAndOutOfRangeCellsAreHeld)
{
    FillBoard();
    CPlayField& board = *game->Board();
    CRefPtr<CCap> token = board.Cells()[2][3];
    ASSERT_TRUE(token);
    token->marked = 0;
    CRefPtr<CBonus> bonus(new CBonus());
    bonus->kind = kBonusTNT;
    bonus->level = 2;
    token->held = bonus;
    token->fixed = 1;
    game->flow.SetSubState(kSubStateNormalPlay);
    CQuestKeeperTestState(game->Keeper()).CopyGameIntoRecord(false);
    const CQuestSave& record = *game->QuestSave();
    EXPECT_EQ(kBonusTNT, record.grids[2][2][3]);
    EXPECT_EQ(2, record.grids[3][2][3]);
    EXPECT_EQ(1, record.grids[4][2][3]);

    CQuestSave damaged = record;
    damaged.resumePoint = CQuestSave::kResumeInLevel;
    damaged.grids[0][0][0] = INT32_MIN;
    damaged.grids[0][0][1] = 55;
    damaged.grids[0][0][2] = -3;
    damaged.grids[1][0][2] = 1000000;
    damaged.shopValues.fill(0);
    damaged.shopValues[1] = 99;
    damaged.shopValues[2] = -50;
    damaged.shopValues[10] = 4;
    damaged.shopValues[kShopItemTime] = -1;
    CQuestKeeperTestState(game->Keeper()).SetRecord(damaged);
    game->ContinueQuest();
    // Each item keeps to its own range; the rule items are never locked.
    EXPECT_EQ(4, game->Shop()->ItemLevel(1));
    EXPECT_EQ(-1, game->Shop()->ItemLevel(2));
    EXPECT_EQ(3, game->Shop()->ItemLevel(10));
    EXPECT_EQ(0, game->Shop()->ItemLevel(kShopItemTime));
    // The board fills afresh from the record's cells.
    board.Reset(CPlayField::kPlayNormal);
    board.SetupLevelRules(1);
    ASSERT_EQ(1, board.LoadLevel("l1.lvl"));
    board.RequestFill(CPlayField::kFillQuestSave);
    board.SetSavedQuest(game->QuestSave());
    board.OpenInput();
    for (int i = 0; i < 400 && !board.IsIdle(true); ++i)
        board.Update(kStep, -999.0f, -999.0f);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        ASSERT_TRUE(board.Cells()[0][size_t(c)]);
        EXPECT_GE(board.Cells()[0][size_t(c)]->colour, 0);
        EXPECT_LE(board.Cells()[0][size_t(c)]->lockCount, 9);
    }
}

TEST_F(QuestFlow, LeavingSavesTheQuestOnlyWithUnsavedProgress)
{
    CQuestKeeperTestState(game->Keeper()).SetStatus(CQuestSave::kStatusNone);
    game->SaveAndLeaveLevel(0);
    EXPECT_FALSE(fs::exists(path("Quest.sav")));
    EXPECT_EQ(kSubStateQuestLeft, game->flow.SubState());

    game->flow.SetState(kStatePlaying);
    CQuestKeeperTestState(game->Keeper())
        .SetStatus(CQuestSave::kStatusUnsaved)
        .SetResumePoint(CQuestSave::kResumeInLevel)
        .SetLevel(5);
    game->SaveAndLeaveLevel(1);
    CQuestSave saved;
    ASSERT_TRUE(saved.Load(file("Quest.sav").c_str()));
    EXPECT_EQ(5, saved.level);
}

// ---------------------------------------------------------------------------------
// Commands by widget id and state

TEST_F(QuestFlow, CommandsCloseOnlyFromTheirButtons)
{
    game->flow.SetState(kStateMenus);
    EXPECT_EQ(1, game->MenuCommand(kIdExit));
    EXPECT_EQ(1, game->MenuCommand(kIdClose));
    EXPECT_EQ(0, game->MenuCommand(kIdHelp));
    game->flow.SetState(kStatePlaying);
    EXPECT_EQ(1, game->PlayCommand(kIdClose));
    EXPECT_EQ(0, game->PlayCommand(kIdExit));
}

TEST_F(QuestFlow, StatisticsContinueEndsTheLevel)
{
    game->flow.SetSubState(kSubStateStatistics);
    game->flow.SetPhase(StatisticsPhase::Done);
    game->PlayCommand(kIdStatisticsContinue);
    EXPECT_EQ(kSubStateAfterLevel, game->flow.SubState());
    EXPECT_TRUE(game->PhaseIs(AfterLevelPhase::HideTitle));
}

TEST_F(QuestFlow, LeavingTheShopAsksAboutFreeStarsAndItsYesGoesToTheMap)
{
    CShop& shop = *game->Shop();
    game->flow.SetSubState(kSubStateShop);
    TestState(shop).SetDisplay(0.5f);
    game->PlayCommand(kIdShopDone);
    EXPECT_EQ(kSubStateShop, game->flow.SubState()) << "the shop still fades in";

    TestState(shop).SetDisplay(1.0f);
    TestState(shop).Items().freeStars = 1;
    TestState(shop).Items().levels[3] = 0;
    TestState(shop).Items().limits[3] = 1;
    game->PlayCommand(kIdShopDone);
    EXPECT_EQ(kSubStateShop, game->flow.SubState());
    EXPECT_EQ(kMessageStarsLeft, game->Ui()->MessageCode());

    game->PlayCommand(kIdMessageYes);
    EXPECT_EQ(kSubStateMap, game->flow.SubState());
    EXPECT_EQ(CQuestSave::kStatusUnsaved, game->QuestSave()->status);
}

TEST_F(QuestFlow, ANewQuestSavesTheResetShopAndALevelStartAppliesTheShop)
{
    game->Folders().levels = ORB_DATA_SRC_DIR "/Data/Lvl/";
    CShop& shop = *game->Shop();
    TestState(shop).Items().levels.fill(3);
    TestState(shop).Items().freeStars = 7;
    ASSERT_EQ(1, game->StartNewQuest(0));
    const CQuestSave& record = *game->QuestSave();
    for (int i = 0; i < CShop::kItemCount; ++i)
        EXPECT_EQ(i >= kShopItemTime && i <= kShopItemGemCount ? 0 : -1, record.shopValues[size_t(i)]) << "item " << i;
    EXPECT_EQ(0, record.stars);
    // Nothing bought: the level plays with the plain rules and no bonuses.
    EXPECT_EQ(4, game->LevelParams().paramCount);
    EXPECT_FLOAT_EQ(240.0f, game->LevelParams().timeA);
    EXPECT_EQ(std::vector<int32_t>(6, -1), game->LevelParams().kindLevels);
    EXPECT_EQ(-1, game->Board()->Totems().Level(6));

    // Bought levels reach the next level's parameters and the totems.
    TestState(shop).Items().levels[kShopItemGemCount] = 2;
    TestState(shop).Items().levels[0] = 3;      // violet totem
    TestState(shop).Items().levels[13] = 1;     // flash bonus
    game->StartLevel(2);
    EXPECT_EQ(6, game->LevelParams().paramCount);
    EXPECT_EQ(1, game->LevelParams().kindLevels[3 - 2]);
    EXPECT_EQ(3, game->Board()->Totems().Level(6));
}

TEST_F(QuestFlow, AQuestSaveWrittenInTheShopReadsBackWithItsLevelsAndStars)
{
    CShop& shop = *game->Shop();
    TestState(shop).Items().UnlockForLevel(20);  // the red totem may hold two stars
    TestState(shop).Items().ResetItems();
    TestState(shop).Items().levels[5] = 1;
    TestState(shop).Items().freeStars = 2;
    TestState(shop).Items().levels[kShopItemGemCount] = 1;
    TestState(shop).Layout().source = {-200.0f, -300.0f, 260.0f, 48.0f};
    shop.BuildStars(0.0f);
    // One star on its way to the red totem and one held by the mouse when the save comes.
    shop.OnClick(5, 1);
    shop.OnMouseDown(TestState(shop).Layout().source.x, TestState(shop).Layout().source.y);
    game->flow.SetSubState(kSubStateShop);
    shop.SettlePendingStars();
    CQuestKeeperTestState(game->Keeper()).CopyGameIntoRecord(true);
    ASSERT_TRUE(game->QuestSave()->Save(file("Quest.sav").c_str()));
    CQuestSave read;
    ASSERT_TRUE(read.Load(file("Quest.sav").c_str()));
    EXPECT_EQ(TestState(shop).Items().levels, read.shopValues);
    EXPECT_EQ(2, read.shopValues[5]);
    EXPECT_EQ(1, read.stars);
}

TEST_F(QuestFlow, NoMovesCostsNoLifeWhileTheSolidarityBonusIsOwnedAtLevelZero)
{
    CPlayField& board = *game->Board();
    board.OpenInput();
    const std::pair<int32_t, int> cases[] = {{-1, 1}, {0, 2}, {1, 1}};
    for (const auto& [solidarity, livesLeft] : cases)
    {
        CQuestKeeperTestState(game->Keeper()).SetLives(2);
        game->PlayScreen().EndLoss();
        game->LevelParams().kindLevels[5] = solidarity;
        Event(kEventNoMoves);
        game->Update(kStep);
        EXPECT_EQ(livesLeft, game->Keeper().Lives()) << "solidarity level " << solidarity;
        // With the heart or without it, play goes on after the sequence.
        Run(3.5f);
        EXPECT_FALSE(game->PlayScreen().LossRunning()) << "solidarity level " << solidarity;
        EXPECT_EQ(kSubStateNormalPlay, game->flow.SubState());
    }
}

// Owned at its first level, the score bonus spares the life a time-up would cost: the
// note shows alone and the level is played again all the same.
TEST_F(QuestFlow, TimeUpCostsNoLifeWhileTheScoreBonusIsOwnedAtLevelZero)
{
    const std::pair<int32_t, int> cases[] = {{-1, 1}, {0, 2}, {1, 1}};
    for (const auto& [scoreBonus, livesLeft] : cases)
    {
        SCOPED_TRACE(::testing::Message() << "score bonus level " << scoreBonus);
        SetUp();  // a game of its own
        FillBoard();
        game->Board()->OpenInput();
        CQuestKeeperTestState(game->Keeper()).SetLives(2);
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 0.1f);
        game->LevelParams().kindLevels[4] = scoreBonus;
        game->LevelParams().kindLevels[5] = -1;
        Run(0.2f);
        ASSERT_TRUE(game->PlayScreen().LossRunning());
        EXPECT_TRUE(game->PlayScreen().LossWasTimeUp());
        EXPECT_EQ(livesLeft == 2, PlayScreenTestState::LossSparesLife(game->PlayScreen()));
        EXPECT_EQ(livesLeft, game->Keeper().Lives());
        // Either way the sequence ends: without an autosave the game is over.
        Run(3.5f);
        EXPECT_FALSE(game->PlayScreen().LossRunning());
        EXPECT_EQ(kSubStateGameOver, game->flow.SubState());
    }
}

// A shuffle that costs no life shows no life-lost effect: the sequence still ends after
// its delay, and the shuffled board is filled again and played on.
TEST_F(QuestFlow, AShuffleThatCostsNoLifeEndsAndPlayGoesOnOnTheRefilledBoard)
{
    FillBoard();
    CPlayField& board = *game->Board();
    board.OpenInput();
    CQuestKeeperTestState(game->Keeper()).SetLives(2);
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);
    game->LevelParams().kindLevels[5] = 0;
    Event(kEventNoMoves);
    game->Update(kStep);
    ASSERT_TRUE(game->PlayScreen().LossRunning());
    EXPECT_EQ(0, game->LossEffect()->busy);
    Run(2.5f);
    EXPECT_FALSE(game->PlayScreen().LossRunning());
    EXPECT_EQ(0, board.InputLocked());
    EXPECT_EQ(2, game->Keeper().Lives());
    for (int i = 0; i < 200 && !board.IsIdle(true); ++i)
        game->Update(kStep);
    EXPECT_TRUE(board.IsIdle(true)) << "the board stays empty after the shuffle";
    EXPECT_EQ(kSubStateNormalPlay, game->flow.SubState());
}

TEST_F(QuestFlow, BuyingWithoutStarsSaysSoAndSellingGivesTheStarBack)
{
    CShop& shop = *game->Shop();
    game->flow.SetSubState(kSubStateShop);
    TestState(shop).Items().freeStars = 0;
    TestState(shop).Items().levels[3] = 0;
    TestState(shop).Items().limits[3] = 2;
    game->PlayCommand(kIdShopPlaceFirst + 3);
    EXPECT_EQ(kMessageNoStars, game->Ui()->MessageCode());
    EXPECT_EQ(0, shop.ItemLevel(3));
    TestState(shop).Items().freeStars = 1;
    game->PlayCommand(kIdShopPlaceFirst + 3);
    shop.SettlePendingStars();
    EXPECT_EQ(1, shop.ItemLevel(3));
    EXPECT_EQ(0, shop.FreeStars());
    game->PlayCommand(kIdShopTakeFirst + 3);
    EXPECT_EQ(0, shop.ItemLevel(3));
    shop.SettlePendingStars();
    EXPECT_EQ(1, shop.FreeStars());
}

// A screen's command reaches its screen only while the screen is up: a click that
// lands as the screens change is not played on the screen that has gone.
TEST_F(QuestFlow, AScreensCommandActsOnlyWhileItsScreenIsActive)
{
    CShop& shop = *game->Shop();
    TestState(shop).Items().freeStars = 1;
    TestState(shop).Items().levels[3] = 0;
    TestState(shop).Items().limits[3] = 2;
    const struct
    {
        int subState;
        int command;
    } cases[] = {{kSubStateNormalPlay, kIdShopPlaceFirst + 3}, {kSubStateMap, kIdShopPlaceFirst + 3},
                 {kSubStateNormalPlay, kIdStatisticsContinue}, {kSubStateShop, kIdStatisticsContinue},
                 {kSubStateShop, kIdMapSaveAndQuit}, {kSubStateStatistics, kIdMapSaveAndQuit}};
    for (const auto& c : cases)
    {
        game->flow.SetSubState(c.subState);
        game->PlayCommand(c.command);
        shop.SettlePendingStars();
        EXPECT_EQ(c.subState, game->flow.SubState()) << "command " << c.command;
        EXPECT_EQ(0, shop.ItemLevel(3)) << "command " << c.command;
        EXPECT_EQ(1, shop.FreeStars()) << "command " << c.command;
    }
    game->flow.SetSubState(kSubStateShop);
    game->PlayCommand(kIdShopPlaceFirst + 3);
    shop.SettlePendingStars();
    EXPECT_EQ(1, shop.ItemLevel(3)) << "the shop's own command still places the star";
}

TEST_F(QuestFlow, MessageBoxOkMovesTheWaitingStepOn)
{
    struct Case
    {
        int code;
        CPhaseWord phaseBefore, phaseAfter;
    } cases[] = {
        {kMessageGameOver, CPhaseWord::Of(GameOverPhase::MessageShown), CPhaseWord::Of(GameOverPhase::ClearBoard)},
        {kMessageLifeLost, CPhaseWord::Of(LifeLostPhase::MessageShown), CPhaseWord::Of(LifeLostPhase::Retry)},
        {kMessageChallengeRules, CPhaseWord::Of(ChallengePhase::RulesShown), CPhaseWord::Of(ChallengePhase::RulesClosed)},
        {kMessageTutorial, CPhaseWord::Of(LifeLostPhase::MessageShown), CPhaseWord::Of(LifeLostPhase::MessageShown)}};
    for (const Case& c : cases)
    {
        game->Ui()->SetMessageBox("", "", 0, c.code);
        game->flow.SetPhase(c.phaseBefore);
        game->PlayCommand(kIdMessageOk);
        EXPECT_EQ(c.phaseAfter.Number(), game->flow.Phase().Number()) << "code " << c.code;
    }
}

TEST_F(QuestFlow, ChoosingAProfileChecksTheSelectedIndex)
{
    game->flow.SetState(kStateMenus);
    auto list = std::make_unique<CProfileList>(game->Folders().players);
    list->profiles.clear();
    list->profiles.push_back(CRefPtr<CPlayerSettings>(new CPlayerSettings("Bo")));
    TestState(*game->Ui()).SetProfileList(std::move(list));
    CRefPtr<CPlayerSettings> before = game->Player();
    for (int index : {-1, 1, 7})
    {
        TestState(*game->Ui()).SetSelectedProfile(index);
        game->MenuCommand(kIdProfileChoose);
        EXPECT_EQ(before, game->Player()) << index;
    }
    TestState(*game->Ui()).SetSelectedProfile(0);
    game->MenuCommand(kIdProfileChoose);
    EXPECT_EQ("Bo", game->Player()->name);
}

TEST_F(QuestFlow, TheMapsPlayStartsTheNextLevelsIntro)
{
    game->flow.SetSubState(kSubStateMap);
    game->LevelParams().Set(0, 1);
    game->PlayCommand(kIdMapPlay);
    EXPECT_EQ(2, game->LevelNumber());
    EXPECT_EQ(kSubStateLevelIntro, game->flow.SubState());
    EXPECT_EQ(10, game->Board()->GemsToCollect());
    EXPECT_EQ(0, game->Board()->SelectionCancelled());
}

// ---------------------------------------------------------------------------------
// Tutorial

TEST_F(QuestFlow, ATipLetsOnlyItsOwnTokenBePickedAndMovesItsPointer)
{
    CPlayField& board = *game->Board();
    game->gameOptions.capsLockTutorial = 1;
    auto token = [](int column, int row) {
        CRefPtr<CCap> cap(new CCap());
        cap->column = column;
        cap->row = row;
        return cap;
    };
    struct Case
    {
        TutorialTip tip;
        int page, column, row, allowed, pageAfter;
    } cases[] = {
        {TutorialTip::Base, 0, 4, 4, 1, 1},  {TutorialTip::Base, 0, 3, 4, 0, -1},  {TutorialTip::Bonus, 0, 2, 5, 1, 1},
        {TutorialTip::Bonus, 4, 6, 4, 1, 5}, {TutorialTip::Totem, 2, 2, 6, 1, 3},  {TutorialTip::Totem, 6, 6, 4, 1, 7},
        {TutorialTip::Gem, 0, 0, 0, 1, -1},  // other tips let any token go, and the pick ends them
    };
    for (const Case& c : cases)
    {
        CPlayFieldTestState(board).SetTutorialStep(c.tip);
        board.SetTutorialDetail(c.page);
        const CRefPtr<CCap> cap = token(c.column, c.row);
        EXPECT_EQ(c.allowed, game->IsTutorialPick(cap)) << static_cast<int>(c.tip) << "/" << c.page;
        if (!c.allowed)
            continue;
        game->AdvanceTutorialPick(cap);
        if (c.pageAfter >= 0)
        {
            EXPECT_EQ(c.pageAfter, board.TutorialDetail()) << static_cast<int>(c.tip) << "/" << c.page;
        }
        else
        {
            EXPECT_EQ(TutorialTip::None, board.TutorialStep()) << static_cast<int>(c.tip) << "/" << c.page;
        }
    }
    game->gameOptions.capsLockTutorial = 0;
    CPlayFieldTestState(board).SetTutorialStep(TutorialTip::Base);
    board.SetTutorialDetail(CPlayField::kTipBasePageMessage);
    EXPECT_EQ(1, game->IsTutorialPick(token(0, 0)));
}

TEST_F(QuestFlow, ATipsSwapTakesItsCellAndEndsOnAnyOther)
{
    CPlayField& board = *game->Board();
    struct Case
    {
        TutorialTip tip;
        int page, column, row, result;
        TutorialTip tipAfter;
        int pageAfter;
    } cases[] = {
        {TutorialTip::Base, 1, 3, 4, 1, TutorialTip::Base, 2},   {TutorialTip::Base, 1, 5, 4, 1, TutorialTip::None, 0},
        {TutorialTip::Bonus, 1, 1, 5, 1, TutorialTip::Bonus, 2}, {TutorialTip::Bonus, 5, 5, 4, 1, TutorialTip::None, 0},  // past page 5 the tip ends
        {TutorialTip::Totem, 3, 0, 0, 0, TutorialTip::None, 0},  // the totem tip refuses the swap
        {TutorialTip::Totem, 7, 5, 4, 1, TutorialTip::Totem, 8}, {TutorialTip::Gem, 0, 1, 1, 1, TutorialTip::None, 0},
    };
    for (const Case& c : cases)
    {
        game->LevelParams().Set(0, 1);
        CPlayFieldTestState(board).SetTutorialStep(c.tip);
        board.SetTutorialDetail(c.page);
        EXPECT_EQ(c.result, game->CheckTutorialSwap(c.column, c.row)) << static_cast<int>(c.tip) << "/" << c.page;
        EXPECT_EQ(c.tipAfter, board.TutorialStep()) << static_cast<int>(c.tip) << "/" << c.page;
        if (c.tipAfter != TutorialTip::None)
        {
            EXPECT_EQ(c.pageAfter, board.TutorialDetail()) << static_cast<int>(c.tip) << "/" << c.page;
        }
    }
}

TEST_F(QuestFlow, TipStepsWithoutTheirTokenEndAndTheShopTipIsRememberedAsSeen)
{
    CPlayField& board = *game->Board();
    for (TutorialTip tip : {TutorialTip::Gem, TutorialTip::Lock, TutorialTip::Steel})
    {
        CPlayFieldTestState(board).SetTutorialStep(tip);  // the board posted it; the empty board has no such token
        game->ShowTutorialStep(tip, 0);
        EXPECT_EQ(TutorialTip::None, board.TutorialStep()) << static_cast<int>(tip);
    }
    game->ShowTutorialStep(TutorialTip::Shop, 0);
    EXPECT_EQ(kMessageTutorial, game->Ui()->MessageCode());
    EXPECT_EQ(1, game->Player()->tipsSeen[TipSeenSlot(TutorialTip::Shop)]);
    CPlayerSettings reread("Ada");
    ASSERT_TRUE(reread.Load(folder()));
    EXPECT_EQ(1, reread.tipsSeen[TipSeenSlot(TutorialTip::Shop)]);
}

// ---------------------------------------------------------------------------------
// Game over

TEST_F(QuestFlow, GameOverEmptiesTheQueueAndWaitsForItsMessage)
{
    Event(kEventScored);
    game->Hiscores().count = 0;  // a table nothing enters
    EXPECT_EQ(0, game->StartGameOver());
    EXPECT_TRUE(game->Board()->Events().empty());
    EXPECT_EQ(kSubStateGameOver, game->flow.SubState());
    Run(0.6f);
    EXPECT_TRUE(game->PhaseIs(GameOverPhase::MessageShown));
    game->Ui()->SetMessageBox("", "", 0, kMessageGameOver);
    game->PlayCommand(kIdMessageOk);
    Run(0.45f);
    EXPECT_EQ(kStatePlaying, game->flow.State());
    Run(0.3f);
    EXPECT_EQ(kStateMenus, game->flow.State());
    EXPECT_EQ(kSubStateNormalPlay, game->flow.SubState());
    EXPECT_EQ(CQuestSave::kStatusNone, game->QuestSave()->status);
}

// A quest score that just enters the table, on its last row, is entered once and the
// game over ends in the new-high-score box, not in the main menu.
TEST_F(QuestFlow, GameOverWithAScoreOnTheTablesLastRowEndsInTheNewHighScoreBox)
{
    const int32_t last = game->Hiscores().GetScore(game->Hiscores().count - 1);
    const int32_t score = last + 1;
    ASSERT_LT(score, game->Hiscores().GetScore(game->Hiscores().count - 2));
    game->Hiscores().path = root + "Scores.dat";
    game->Board()->Counters().questTotals.SetInt(score, kCounterScore);
    EXPECT_EQ(1, game->StartGameOver());
    Run(0.6f);
    game->Ui()->SetMessageBox("", "", 0, kMessageGameOver);
    game->PlayCommand(kIdMessageOk);
    Run(0.8f);
    EXPECT_EQ(kStateMenus, game->flow.State());
    EXPECT_EQ(1, game->quest.hiscoreMade);
    EXPECT_EQ(kMessageHighScore, game->Ui()->MessageCode());
    EXPECT_EQ(score, game->Hiscores().GetScore(game->Hiscores().count - 1));
    EXPECT_EQ(game->Hiscores().count - 1, game->Ui()->HighlightedRow());
}

}  // namespace

// The last-seconds trophy goes by the whole seconds left that the level summary kept.
TEST_F(QuestFlow, TheLastSecondsTrophyGoesByTheSecondsTheSummaryKept)
{
    game->AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
    game->Hiscores().count = 0;
    auto lastSeconds = [this]() {
        for (const TrophyAward& award : game->Trophies()->pending)
            if (award.trophy == 8)
                return award.level;
        return 0;
    };
    const struct
    {
        int32_t seconds;
        int32_t level;
    } cases[] = {{113, 0}, {11, 0}, {10, 1}, {5, 2}, {2, 3}};
    for (const auto& c : cases)
    {
        game->Trophies()->pending.clear();
        StatisticsTestState::Summary(game->StatisticsScreen()).secondsLeft = c.seconds;
        game->CheckTrophies();
        EXPECT_EQ(c.level, lastSeconds()) << c.seconds << " seconds left";
    }
}
