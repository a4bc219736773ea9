// The quest's game logic without a window: the play update's board events, picking and
// swapping, the timed steps of the play sub-states, the statistics, and the panels on the
// play screen's own form. The saves, the shop and the trophies are in
// quest_flow_saves_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "backgrounds/BackgroundManager.h"
#include "board/Fader.h"
#include "board/LevelParams.h"
#include "effects/SandHeap.h"
#include "effects/Sandbox.h"
#include "engine/DataFolders.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "hud/GemsBuffer.h"
#include "hud/LossEffect.h"
#include "hud/QuestLayout.h"
#include "hud/TokenSelector.h"
#include "render/SpriteBatch.h"
#include "platform/crt.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/game/quest_flow_fixture.h"
#include "tests/game/quest_keeper_test_state.h"
#include "tests/game/statistics_test_state.h"
#include "tests/screens/interface_fixture.h"
#include "tests/screens/interface_test_state.h"
#include "tests/screens/screens_test_util.h"
#include "ui/KMStatic.h"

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

// A click on the board and a drag of the held token take their swap by one rule: a
// token is picked first (the tip's own token where a tip waits for a pick), then the
// gesture lands on a cell. kNone: no token held afterwards; kAnyCell: not looked at.
TEST_F(QuestFlow, AClickAndADragSwapByOneRuleAndTheTipTakesOnlyItsOwnSwap)
{
    enum class Gesture
    {
        Click,
        Drag,
    };
    const CCellPos kNone{-1, -1}, kAnyCell{-2, -2};
    const TutorialTip none = TutorialTip::None, base = TutorialTip::Base, bonus = TutorialTip::Bonus,
                      totem = TutorialTip::Totem;
    struct Case
    {
        const char* what;
        TutorialTip tip;
        int page, pickLock;
        CCellPos picked;
        Gesture gesture;
        CCellPos at;
        bool atLocked;
        bool swaps;
        CCellPos heldAfter;
        TutorialTip tipAfter;
        int pageAfter;
    } cases[] = {
        {"click right", none, 0, 1, {3, 3}, Gesture::Click, {4, 3}, false, true, kNone, none, 0},
        {"click below", none, 0, 1, {3, 3}, Gesture::Click, {3, 4}, false, true, kNone, none, 0},
        {"drag up", none, 0, 1, {3, 3}, Gesture::Drag, {3, 2}, false, true, kNone, none, 0},
        {"drag left", none, 0, 1, {3, 3}, Gesture::Drag, {2, 3}, false, true, kNone, none, 0},
        {"click diagonal picks it", none, 0, 1, {3, 3}, Gesture::Click, {4, 4}, false, false, {4, 4}, none, 0},
        {"click same picks it again", none, 0, 1, {3, 3}, Gesture::Click, {3, 3}, false, false, {3, 3}, none, 0},
        {"click two away picks it", none, 0, 1, {3, 3}, Gesture::Click, {5, 3}, false, false, {5, 3}, none, 0},
        {"click off the board", none, 0, 1, {0, 3}, Gesture::Click, {-1, 3}, false, false, {0, 3}, none, 0},
        {"drag diagonal", none, 0, 1, {3, 3}, Gesture::Drag, {2, 2}, false, false, {3, 3}, none, 0},
        {"drag on its own cell", none, 0, 1, {3, 3}, Gesture::Drag, {3, 3}, false, false, {3, 3}, none, 0},
        {"drag two away", none, 0, 1, {3, 3}, Gesture::Drag, {3, 5}, false, false, {3, 3}, none, 0},
        {"drag off the board", none, 0, 1, {7, 3}, Gesture::Drag, {8, 3}, false, false, {7, 3}, none, 0},
        // A locked neighbour takes no swap, and the click does not pick it either.
        {"click a locked neighbour", none, 0, 1, {3, 3}, Gesture::Click, {4, 3}, true, false, {3, 3}, none, 0},
        {"drag onto a locked neighbour", none, 0, 1, {3, 3}, Gesture::Drag, {3, 4}, true, false, {3, 3}, none, 0},
        // The tip's swaps, by click and by drag: each moves the tip on a page.
        {"base tip click", base, 0, 1, {4, 4}, Gesture::Click, {3, 4}, false, true, kNone, base, 2},
        {"base tip drag", base, 0, 1, {4, 4}, Gesture::Drag, {3, 4}, false, true, kNone, base, 2},
        {"bonus tip first drag", bonus, 0, 1, {2, 5}, Gesture::Drag, {1, 5}, false, true, kNone, bonus, 2},
        {"bonus tip second click ends it", bonus, 4, 1, {6, 4}, Gesture::Click, {5, 4}, false, true, kNone, none, 0},
        {"totem tip first click", totem, 2, 1, {2, 6}, Gesture::Click, {1, 6}, false, true, kNone, totem, 4},
        {"totem tip second drag", totem, 6, 1, {6, 4}, Gesture::Drag, {5, 4}, false, true, kNone, totem, 8},
        // Any other neighbour: the pick lock keeps the token held and the tip waiting.
        {"base tip click elsewhere", base, 0, 1, {4, 4}, Gesture::Click, {5, 4}, false, false, {4, 4}, base, 1},
        {"base tip drag elsewhere", base, 0, 1, {4, 4}, Gesture::Drag, {4, 3}, false, false, {4, 4}, base, 1},
        {"totem tip drag elsewhere", totem, 6, 1, {6, 4}, Gesture::Drag, {6, 5}, false, false, {6, 4}, totem, 7},
        // Without the lock the tip's own check decides: the totem tip refuses and ends,
        // the others let the swap go and end.
        {"totem tip unlocked drag elsewhere", totem, 2, 0, {2, 6}, Gesture::Drag, {2, 5}, false, false, kAnyCell, none, 0},
        {"base tip unlocked click elsewhere", base, 0, 0, {4, 4}, Gesture::Click, {5, 4}, false, true, kNone, none, 0},
    };
    for (const Case& c : cases)
    {
        SetUp();  // a game of its own: the totem tip's end lays its level again
        FillBoard();
        CPlayField& board = *game->Board();
        board.SetTokenSelector(CRefPtr<CTokenSelector>(new CTokenSelector()));
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);  // no time-up under the drag
        game->gameOptions.capsLockTutorial = c.pickLock;
        CPlayFieldTestState(board).SetTutorialStep(c.tip);
        board.SetTutorialDetail(c.page);
        auto centre = [&board](CCellPos cell) { return board.CellToScreen(cell.column, cell.row, true); };
        const CRefPtr<CCap> held = *board.CellAt(c.picked.column, c.picked.row);
        EXPECT_EQ(1, game->PickOrSwapAt(centre(c.picked).x, centre(c.picked).y)) << c.what;
        const CRefPtr<CCap>* target = board.CellAt(c.at.column, c.at.row);
        const CRefPtr<CCap> other = target ? *target : CRefPtr<CCap>();
        if (c.atLocked)
            other->lockCount = 1;
        if (c.gesture == Gesture::Click)
            game->PickOrSwapAt(centre(c.at).x, centre(c.at).y);
        else
        {
            game->pointer.mouseX = centre(c.at).x;
            game->pointer.mouseY = centre(c.at).y;
            game->Update(kStep);
        }

        const bool swapped = other && other != held && board.CellAt(c.at.column, c.at.row)->Get() == held.Get() &&
                             board.CellAt(c.picked.column, c.picked.row)->Get() == other.Get();
        EXPECT_EQ(c.swaps, swapped) << c.what;
        const CRefPtr<CCap> selected = board.TokenSelector()->token;
        if (c.heldAfter == kNone)
        {
            EXPECT_FALSE(selected) << c.what;
            EXPECT_EQ(0, game->pointer.tokenPicked) << c.what;
        }
        else if (!(c.heldAfter == kAnyCell))
        {
            EXPECT_EQ(board.CellAt(c.heldAfter.column, c.heldAfter.row)->Get(), selected.Get()) << c.what;
            EXPECT_EQ(1, game->pointer.tokenPicked) << c.what;
        }
        EXPECT_EQ(c.tipAfter, board.TutorialStep()) << c.what;
        if (c.tipAfter != TutorialTip::None)
        {
            EXPECT_EQ(c.pageAfter, board.TutorialDetail()) << c.what;
        }
    }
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
    game->LevelParams().level = 4;  // the shop after level 3 is before it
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

// A won level's sand glass rests under "LEVEL COMPLETE!": neither the sand of a level
// nor a frenzy's pour runs out while the title and the results show.
class LevelCompleteGlass : public QuestFlow, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LevelCompleteGlass, HoldsTheSandAsTheWonLevelLeftIt)
{
    const bool frenzy = GetParam();
    // A player who has read the tips: a tip on the board would hold the glass itself.
    game->Player()->questTutorial = 0;
    for (int32_t& seen : game->Player()->tipsSeen)
        seen = 1;
    FillBoard();
    game->Board()->SetMode(LevelKind::Plain);
    game->Board()->SetInputLock(0);  // in play: the glass runs
    PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);
    CSandHeap& heap = *game->Board()->Sandbox()->heap;
    heap.drainRate = 0.2;
    heap.AddSand(0.5, 3.0);
    if (frenzy)
        heap.SetFlow(true, 0.0);
    Run(0.5f);
    const double before = heap.GetMean();
    ASSERT_GT(before, 0.0);
    ASSERT_EQ(1, heap.drainOn);
    ASSERT_EQ(frenzy ? CSandHeap::kPouring : CSandHeap::kBuilding, heap.mode);

    game->LevelEndScreen().CompleteLevel();
    Run(1.0f);
    ASSERT_EQ(kSubStateLevelComplete, game->flow.SubState());
    printf("drainOn %d mean %f before %f\n", heap.drainOn, heap.GetMean(), before);
    EXPECT_EQ(0, heap.drainOn);
    EXPECT_DOUBLE_EQ(before, heap.GetMean());
}

INSTANTIATE_TEST_SUITE_P(BuildingAndPouring, LevelCompleteGlass, ::testing::Bool());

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

// The quest left by the pause menu's commands: the board's frame and grid, its gem bar
// and its sand glass fade with the level's scene, and are gone in the frame the menus'
// scene replaces it, not a few frames later over it.
TEST_F(QuestFlow, TheQuestLeftShowsNothingOfTheBoardOverTheMenusScene)
{
    FillBoard();
    CPlayField& board = *game->Board();
    board.ShowPanels(1, 0, 0.0f);
    board.Sandbox()->SetState(1, 0.0f);
    if (board.GemsBuffer())
        board.GemsBuffer()->Show(1, 0.0f);
    game->flow.Enter(kStatePlaying, kSubStateQuestLeft, QuestLeftPhase::HidePanels);
    for (int i = 0; i < 100 && !game->flow.PhaseIs(QuestLeftPhase::SettleFrame1); ++i)
    {
        game->Update(kStep);
        if (game->flow.PhaseIs(QuestLeftPhase::ClearBoard))
        {
            EXPECT_GT(board.Fader()->value, 0.0f) << "the panels fade while the level's scene shows";
        }
    }
    ASSERT_TRUE(game->flow.PhaseIs(QuestLeftPhase::SettleFrame1)) << "the menus' scene has come";
    EXPECT_EQ(0, board.Fader()->active);
    EXPECT_EQ(0.0f, board.Fader()->value) << "the frame and its grid";
    EXPECT_EQ(0, board.Sandbox()->visible) << "the sand glass and its rail";
    if (board.GemsBuffer())
    {
        EXPECT_EQ(0, board.GemsBuffer()->shown) << "the gem bar";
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

// The background shows how far into its stage the quest is: a level the quest goes on
// inside stands one step back; a retry through the shop after level 3 stands as the
// continue from that shop and as level 4's first entry, the won level's step shown; a
// won level's step shows only once its bonus level is behind, as in play (level 3 has
// no bonus level, level 5 has one).
TEST_F(QuestFlow, TheBackgroundStageCountsTheShopBeforeTheLevel)
{
    game->AdoptForTest(CRefPtr<CBackgroundManager>(new CBackgroundManager()));
    game->Folders().levels = ORB_DATA_SRC_DIR "/Data/Lvl/";
    const struct
    {
        int32_t level;
        int32_t resumePoint;
        bool retry;
        int32_t stage;
    } cases[] = {
        {3, CQuestSave::kResumeShop, false, 3},
        {3, CQuestSave::kResumeInLevel, false, 2},
        {3, CQuestSave::kResumeShop, true, 3},
        {5, CQuestSave::kResumeStatistics, false, 4},
        {3, CQuestSave::kResumeStatistics, false, 3},
    };
    for (const auto& c : cases)
    {
        CQuestSave record;
        record.level = c.level;
        record.lives = 3;
        record.resumePoint = c.resumePoint;
        CQuestKeeperTestState(game->Keeper()).SetRecord(record);
        if (c.retry)
            game->RestartLevelFromSave();
        else
            game->ContinueQuest();
        EXPECT_EQ(c.stage, game->Backgrounds()->currentStage)
            << (c.retry ? "retry" : "continue") << " from resume point " << c.resumePoint << " at level " << c.level;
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
    crt::FinishLaterWrites();  // the box waits for the loss's save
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

}  // namespace
