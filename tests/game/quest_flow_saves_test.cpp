// The quest's saves without a window: the quest record and the autosaves through play,
// a failed write, the commands by widget id and state, the shop, the tutorial's picks
// and swaps, game over, and the trophies earned in play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/Cap.h"
#include "board/LevelParams.h"
#include "board/MatchGrid.h"
#include "board/PlayFieldEvent.h"
#include "bonuses/Bonus.h"
#include "effects/DuneKeepers.h"
#include "effects/SandHeap.h"
#include "effects/Sandbox.h"
#include "engine/MotionPath.h"
#include "engine/RefPtr.h"
#include "engine/SaveErrors.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/GameParts.h"
#include "game/GamePhases.h"
#include "game/LevelIntroScreen.h"
#include "hud/LossEffect.h"
#include "hud/StarEffect.h"
#include "hud/TokenSelector.h"
#include "saves/CounterBlock.h"
#include "saves/Profiles.h"
#include "platform/crt.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "saves/TutorialTips.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "screens/ShopItems.h"
#include "tests/field/play_field_test_state.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/game/quest_flow_fixture.h"
#include "tests/game/quest_keeper_test_state.h"
#include "tests/game/statistics_test_state.h"
#include "tests/screens/interface_test_state.h"
#include "tests/screens/shop_test_state.h"
#include "tests/support/box_path.h"
#include "tests/support/log_file.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

namespace {

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A legal move of the board made as the player makes it: its two tokens clicked.
void MakeAMove(CGame& game)
{
    CPlayField& board = *game.Board();
    board.SetTokenSelector(CRefPtr<CTokenSelector>(new CTokenSelector()));
    board.RebuildValueGrid();
    std::vector<CSwapMove> moves;
    ASSERT_GT(board.MatchGrid().CollectMoves(moves, 3, false), 0);
    for (const CCellPos cell : {CCellPos{moves[0].column1, moves[0].row1}, CCellPos{moves[0].column2, moves[0].row2}})
    {
        const Vec3 at = board.CellToScreen(cell.column, cell.row, true);
        game.PickOrSwapAt(at.x, at.y);
    }
    ASSERT_FALSE(board.PendingSwaps().empty());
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

// Every way a level starts forgets the level before: sand still on its way down when
// that level ended is no move of the new one, and the new level's opening fill is none
// either, nor the totem tip's board and the level's own laid after it. A way out in its
// first resting seconds writes no quest save, so the save from before the level (the
// shop's) stands.
TEST_F(QuestFlow, AWayOutBeforeALevelsFirstMoveWritesNoQuestSaveHoweverTheLevelStarted)
{
    CPlayField& board = *game->Board();
    // A player past the tutorials: no tip stops the clock.
    game->Player()->veteran = 1;
    game->Player()->questTutorial = 0;
    FillBoard();
    // A quest saved inside level 1, its board as it rests now.
    CQuestKeeperTestState(game->Keeper()).CopyGameIntoRecord(false);
    CQuestSave inLevel = *game->QuestSave();
    inLevel.resumePoint = CQuestSave::kResumeInLevel;
    inLevel.level = 1;
    inLevel.gemsToCollect = inLevel.gemsToPlace = 5;

    // The map's Play, its level opened by the totem tip: the player on the tutorial with
    // only that tip unseen, and a totem bought.
    const auto reachedByPlayWithTheTip = [&] {
        CPlayerSettings& player = *game->Player();
        player.veteran = 0;
        player.questTutorial = 1;
        for (int32_t& seen : player.tipsSeen)
            seen = 1;
        player.tipsSeen[TipSeenSlot(TutorialTip::Totem)] = 0;
        CShopItemTable& items = CShopTestState(*game->Shop()).Items();
        for (int i = 0; i < CShop::kItemCount; ++i)
            if (items.kinds[size_t(i)] == kShopItemTotem)
                items.levels[size_t(i)] = 1;
        game->LevelParams().Set(0, 1);
        game->flow.SetSubState(kSubStateMap);
        game->PlayCommand(kIdMapPlay);
        game->flow.SetPhase(LevelIntroPhase::StartPlay);
    };
    // The tip's first swap, as it asks for it, on the tip's board.
    const auto swapOnTheTipsBoard = [&] {
        board.SetTokenSelector(CRefPtr<CTokenSelector>(new CTokenSelector()));
        board.SetTutorialDetail(CPlayField::kTipTotemPageFirst);
        for (const CCellPos cell : {CCellPos{2, 6}, CCellPos{1, 6}})
        {
            const Vec3 at = board.CellToScreen(cell.column, cell.row, true);
            game->PickOrSwapAt(at.x, at.y);
        }
        ASSERT_FALSE(board.PendingSwaps().empty());
        for (int i = 0; i < 400 && (i < 2 || !board.IsIdle(true)); ++i)
            game->Update(kStep);
    };

    // Each start as its caller makes it, up to the last step of the level's intro; then
    // what the player does with the totem tip, when it opens the level.
    struct LevelStart
    {
        const char* how;
        std::function<void()> start;
        std::function<void()> onTheTip = nullptr;
    };
    const LevelStart starts[] = {
        {"a new quest",
         [&] {
             game->StartNewQuest(0);
             game->flow.Enter(kStateLevelIntro, kSubStateNormalPlay, LevelIntroPhase::StartPlay);
         }},
        {"a quest continued inside its level",
         [&] {
             CQuestKeeperTestState(game->Keeper()).SetRecord(inLevel);
             game->Keeper().ContinueChosen();
             game->ContinueQuest();
             game->flow.SetPhase(LevelIntroPhase::StartPlay);
         }},
        {"the next level reached by play",
         [&] {
             game->LevelParams().Set(0, 1);
             game->flow.SetSubState(kSubStateMap);
             game->PlayCommand(kIdMapPlay);
             game->flow.SetPhase(LevelIntroPhase::StartPlay);
         }},
        {"the next level opened by the totem tip, closed at once", reachedByPlayWithTheTip,
         [&] {
             game->Update(kStep);  // the tip's first frame
             game->EndTutorial(1);
         }},
        {"the next level opened by the totem tip, a swap made on its board before it ends",
         reachedByPlayWithTheTip,
         [&] {
             swapOnTheTipsBoard();
             game->EndTutorial(1);
         }},
    };
    for (const LevelStart& level : starts)
    {
        SCOPED_TRACE(level.how);
        // The level before, left while the sand of its last move was still falling.
        FillBoard();
        game->flow.Enter(kStatePlaying, kSubStateNormalPlay, kPhaseStart);
        board.OpenInput();
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);
        Run(1.0f);
        const CSandboxPart& area = board.Sandbox()->area;
        board.Sandbox()->Pour(0.1f, area.x + 10.0f, area.y - area.height + 20000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10000.0f,
                              1000.0f);
        Run(0.5f);
        ASSERT_EQ(0, game->IsPlayQuiet());

        level.start();
        // The intro's last frames: its board filled, the level takes input.
        for (int i = 0; i < 400 && !board.IsIdle(true); ++i)
            board.Update(kStep, -999.0f, -999.0f);
        for (int i = 0; i < 20 && !game->flow.In(kStatePlaying, kSubStateNormalPlay); ++i)
        {
            if (game->flow.State() == kStateLevelIntro)
                game->LevelIntro().Update(kStep);
            else
                game->Update(kStep);
        }
        ASSERT_TRUE(board.InputOpen());
        if (level.onTheTip)
        {
            ASSERT_EQ(TutorialTip::Totem, board.TutorialStep());
            level.onTheTip();
            ASSERT_EQ(TutorialTip::None, board.TutorialStep());
            // Back in play, the level's own board falling in on the level's clock.
            for (int i = 0; i < 100 && !game->flow.In(kStatePlaying, kSubStateNormalPlay); ++i)
                game->Update(kStep);
        }
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 100.0f);
        Run(2.0f);
        ASSERT_EQ(1, game->IsPlayQuiet());
        EXPECT_NEAR(2.0f, PlayScreenTestState::RecordRefreshTimer(game->PlayScreen()), 0.1f)
            << "the refresh counts the level's clock from its start";
        game->SaveAndLeaveLevel(0);
        EXPECT_FALSE(fs::exists(path("Quest.sav")));
        fs::remove(path("Quest.sav"));
    }
}

// A move's cascade under the pause menu (which stops the board's refill while it is up),
// left by Save & Quit: the move is finished at once and the quest saved with all it
// earned, never below the panel's points, its score trophy written; a move that fills the
// gem bar in that finish wins the level, kept at the shop after it.
TEST_F(QuestFlow, AWayOutUnderThePauseMenuSavesTheMoveFinished)
{
    struct Case
    {
        const char* what;
        bool winsTheLevel;
    };
    for (const Case c : {Case{"a move", false}, Case{"a move that fills the gem bar", true}})
    {
        SCOPED_TRACE(c.what);
        fs::remove(path("Quest.sav"));
        game->AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
        game->Board()->Counters().questTotals.SetInt(0, kCounterScore);
        game->Board()->SetInputLock(0);  // as the case before left it: paused
        StartPlay();
        CPlayField& board = *game->Board();
        CQuestKeeperTestState(game->Keeper()).SetStatus(CQuestSave::kStatusNone);
        Run(0.5f);
        ASSERT_EQ(1, game->IsPlayQuiet());

        const int32_t before = board.Score();
        ASSERT_NO_FATAL_FAILURE(MakeAMove(*game));
        for (int i = 0; i < 400 && board.Score() == before; ++i)
            game->Update(kStep);
        ASSERT_GT(board.Score(), before);
        game->PlayCommand(kIdGameMenu);
        ASSERT_TRUE(board.InputLocked());
        // The move's points have reached the quest's first score trophy.
        board.Counters().questTotals.AddInt(500000, kCounterScore);
        if (c.winsTheLevel)
            CPlayFieldTestState(board).SetGemsToCollect(0);
        Run(2.0f);
        const int32_t shown = board.Score();

        game->PlayCommand(kIdSaveAndQuit);
        CQuestSave saved;
        ASSERT_TRUE(saved.Load(file("Quest.sav").c_str()));
        EXPECT_GE(saved.counters.questTotals.GetInt(kCounterScore), shown);
        if (c.winsTheLevel)
        {
            EXPECT_EQ(CQuestSave::kResumeShop, saved.resumePoint);
            EXPECT_EQ(1, saved.level);
            continue;
        }
        EXPECT_EQ(CQuestSave::kResumeInLevel, saved.resumePoint);
        EXPECT_EQ(board.Score(), saved.counters.questTotals.GetInt(kCounterScore));
        CTrophies kept;
        ASSERT_TRUE(kept.Load(file("Trophies.dat").c_str()));
        EXPECT_EQ(1, kept.levels[CTrophies::kTrophyQuestScore]) << "the award the move earned";
        for (const auto& row : saved.grids[0])
            for (const int32_t cell : row)
                EXPECT_NE(CQuestSave::kEmptyCell, cell) << "the board saved at rest";
        board.RebuildValueGrid();
        EXPECT_FALSE(board.MatchGrid().HasLine(3, false)) << "no line of the cascade left to break";
    }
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
    // A folder in the file's place that cannot be set aside (every name beside it is
    // taken): every write fails.
    fs::create_directory(path("Quest.sav"));
    for (int n = 1; n < 1000; ++n)
        std::ofstream(path("Quest.sav") + ".unreadable" + (n > 1 ? std::to_string(n) : std::string()));
    CQuestKeeperTestState(game->Keeper()).SetStatus(CQuestSave::kStatusUnsaved).SetLevel(7);

    testing::internal::CaptureStderr();
    game->SaveAndLeaveLevel(1);
    game->flow.SetState(kStatePlaying);
    game->SaveAndLeaveLevel(1);
    const std::string boxes = testing::internal::GetCapturedStderr();

    EXPECT_EQ(2, SaveFailureCount());
    EXPECT_EQ(1u, CountOf(boxes, "The quest's progress could not be saved")) << boxes;
    EXPECT_NE(std::string::npos, boxes.find("Quest.sav in\n")) << boxes;
    EXPECT_NE(std::string::npos, test_support::PathsJoined(boxes).find("/Players/Ada\n")) << "the folder: " << boxes;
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
    EXPECT_EQ(1u, CountOf(testing::internal::GetCapturedStderr(), "The quest's progress could not be saved"));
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
    game->LevelParams().level = 9;  // the last life lost in it: the shop after 7 is before the level before
    game->LevelParams().flagA = 0;
    CQuestSave saved;
    saved.level = 7;
    saved.lives = 1;
    saved.resumePoint = CQuestSave::kResumeShop;
    ASSERT_TRUE(saved.Save(file("QuestAS2.sav").c_str()));
    ASSERT_TRUE(game->PlayScreen().ReloadAfterLoss(1));
    EXPECT_EQ(4, game->QuestSave()->lives);  // the minimum for levels 6 to 30
    EXPECT_EQ(kSubStateLifeLost, game->flow.SubState());
    crt::FinishLaterWrites();  // the copy is the writer thread's
    EXPECT_EQ(ReadBytes("QuestAS2.sav"), ReadBytes("QuestAS1.sav"));
}

// The last life lost on the second level: no shop stands before the first, so the shop
// before this level takes the player back, with the lives of the level before's reload.
TEST_F(QuestFlow, NoSecondAutosaveSendsTheLastLifeBackToTheFirst)
{
    game->LevelParams().level = 2;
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

// A golden star at a way out: won by the move's finish (its glass filled again while the
// way out came), or its award still running from play. The star is the player's once;
// no award runs after the way out, and the record takes the glass and the board as the
// award's end leaves them in play: the glass's sand no longer falls in this level, the
// board takes input again.
TEST_F(QuestFlow, AStarAtAWayOutEndsWithItsEndAppliedAndNothingLeftRunning)
{
    struct Case
    {
        const char* what;
        bool runningFromPlay;
    };
    for (const Case c : {Case{"won by the move's finish", false}, Case{"its award running from play", true}})
    {
        SCOPED_TRACE(c.what);
        StartPlay();
        CPlayField& board = *game->Board();
        CSandHeap& heap = *board.Sandbox()->heap;
        heap.drainRate = 0.05;
        const int32_t stars = game->Shop()->FreeStars();
        const int32_t won = game->Keeper().Statistics().starCount;
        // The move the way out owes the record.
        MakeAMove(*game);
        Event(kEventSandGlassEnd);
        if (c.runningFromPlay)
        {
            game->Update(kStep);
            ASSERT_TRUE(game->StarEffect()->busy);
        }
        game->PlayScreen().TakeMoveAtWayOut();
        EXPECT_FALSE(game->StarEffect()->busy);
        EXPECT_FALSE(game->StarEffect()->star);
        EXPECT_TRUE(game->StarEffect()->glows.empty());
        EXPECT_EQ(stars + 1, game->Shop()->FreeStars());
        EXPECT_EQ(won + 1, game->Keeper().Statistics().starCount);
        EXPECT_EQ(0.0, heap.drainRate);
        EXPECT_EQ(0, board.InputLocked());
        EXPECT_EQ(CQuestSave::kStatusUnsaved, game->QuestSave()->status);
        EXPECT_EQ(0.0, game->QuestSave()->sandFall);
        EXPECT_EQ(won + 1, game->QuestSave()->starCount);
        EXPECT_EQ(stars + 1, game->QuestSave()->stars);
    }
}

// A move finished at a way out is unseen: its groups' points count, but none of their
// pop-ups comes up over the steps that leave the level.
TEST_F(QuestFlow, AMoveFinishedAtAWayOutScoresWithoutItsPopups)
{
    StartPlay();
    CPlayField& board = *game->Board();
    const int32_t score = board.Score();
    board.Popups().messages.clear();
    MakeAMove(*game);
    game->PlayScreen().TakeMoveAtWayOut();
    EXPECT_GT(board.Score(), score);
    EXPECT_EQ(CQuestSave::kStatusUnsaved, game->QuestSave()->status);
    EXPECT_TRUE(board.Popups().messages.empty());
}

// A move that leaves the board without one is the player's: the record takes it before
// the loss's shuffle, with the life the shuffle costs not lost yet and the sand its lines
// poured, so that a way out under the loss keeps the move. The board tests for moves once
// its tokens stand still, while that sand may still be falling into the glass, or while
// the glass pours out in a frenzy (which pours on under the loss, taken as it stands).
enum class GlassAtTheLoss
{
    Landed,
    StillFalling,
    PouringOut,
};

// The loss tests' level and move. The level is played with two lives and no solidarity
// bonus, so a board left without a move costs a life; the move is made, then run on the
// board alone until its tokens stand still and the sand its lines poured has landed in
// the glass.
class AMoveBeforeALoss : public QuestFlow
{
protected:
    void StartPlayWhereNoMoveCostsALife()
    {
        StartPlay();
        game->Board()->SetInputLock(0);
        game->LevelParams().kindLevels[5] = -1;
        CQuestKeeperTestState(game->Keeper()).SetLives(2);
    }

    void MakeAMoveAndLetItRest()
    {
        ASSERT_NO_FATAL_FAILURE(MakeAMove(*game));
        CPlayField& board = *game->Board();
        const CSandHeap& heap = *board.Sandbox()->heap;
        for (int i = 0; i < 400 && (!board.IsIdle(true) || !heap.portions.empty()); ++i)
            board.Update(kStep, -999.0f, -999.0f);
        ASSERT_TRUE(board.IsIdle(true));
    }
};

class NoMoveLeft : public AMoveBeforeALoss, public ::testing::WithParamInterface<GlassAtTheLoss>
{
};

TEST_P(NoMoveLeft, TheMoveIsTakenBeforeTheShuffle)
{
    const GlassAtTheLoss glass = GetParam();
    StartPlayWhereNoMoveCostsALife();
    CPlayField& board = *game->Board();
    CQuestKeeperTestState(game->Keeper()).SetStatus(CQuestSave::kStatusNone);
    CSandHeap& heap = *board.Sandbox()->heap;
    heap.drainRate = 0.0;
    // The move runs on the board alone until its tokens stand still: the frame after,
    // the play update's next, handles the board's word that no move is left.
    ASSERT_NO_FATAL_FAILURE(MakeAMoveAndLetItRest());
    ASSERT_EQ(CQuestSave::kStatusNone, game->QuestSave()->status);
    double sandTaken = heap.mean;
    // What the move's lines pour, on its way to the glass when the board finds no move.
    if (glass == GlassAtTheLoss::StillFalling)
    {
        heap.portions.push_back({0.6f, 32.0f, 0.05f});
        sandTaken += 0.05;
    }
    if (glass == GlassAtTheLoss::PouringOut)
    {
        heap.SetFlow(true, 0.0);
        heap.drainOn = 1;
    }
    Event(kEventNoMoves);
    game->Update(kStep);
    if (glass == GlassAtTheLoss::PouringOut)
        sandTaken = heap.mean;  // as the frame's pour left it
    ASSERT_TRUE(game->PlayScreen().LossRunning());
    EXPECT_EQ(CQuestSave::kStatusUnsaved, game->QuestSave()->status) << "the move taken";
    EXPECT_EQ(board.Score(), game->QuestSave()->counters.questTotals.GetInt(kCounterScore));
    EXPECT_NEAR(sandTaken, game->QuestSave()->sandLevel, 0.005) << "the sand of the move's lines";
    EXPECT_EQ(2, game->QuestSave()->lives) << "before the life the shuffle costs";
    EXPECT_EQ(1, game->Keeper().Lives());
}

INSTANTIATE_TEST_SUITE_P(Sand, NoMoveLeft,
                         ::testing::Values(GlassAtTheLoss::Landed, GlassAtTheLoss::StillFalling,
                                           GlassAtTheLoss::PouringOut),
                         [](const ::testing::TestParamInfo<GlassAtTheLoss>& info) {
                             switch (info.param)
                             {
                             case GlassAtTheLoss::Landed: return std::string("Landed");
                             case GlassAtTheLoss::StillFalling: return std::string("StillFalling");
                             case GlassAtTheLoss::PouringOut: return std::string("PouringOut");
                             }
                             return std::string();
                         });

// A way out during the loss of a move that left no move, the glass pouring out in a
// frenzy: the record keeps the move before the loss with the glass the loss's end leaves,
// as letting the loss run would: the frenzy poured out (the glass empty, building again at
// its fall), or the golden star won where sand still falling fills the pour's refill.
// Never the pour's level as building sand, a few matches from a second frenzy.
class AWayOutUnderALoss : public AMoveBeforeALoss, public ::testing::WithParamInterface<bool>
{
};

TEST_P(AWayOutUnderALoss, KeepsTheGlassThePourLeaves)
{
    const bool refilled = GetParam();
    StartPlayWhereNoMoveCostsALife();
    CPlayField& board = *game->Board();
    CSandHeap& heap = *board.Sandbox()->heap;
    heap.drainRate = 0.05;
    const int32_t stars = game->Shop()->FreeStars();
    const int32_t won = game->Keeper().Statistics().starCount;
    ASSERT_NO_FATAL_FAILURE(MakeAMoveAndLetItRest());
    heap.SetFlow(true, refilled ? 0.95 : 0.0);
    heap.drainOn = 1;
    if (refilled)
        heap.portions.push_back({0.5f, 32.0f, 1.0f});
    Event(kEventNoMoves);
    game->Update(kStep);
    ASSERT_TRUE(game->PlayScreen().LossRunning());
    ASSERT_GT(game->QuestSave()->sandLevel, 0.9f) << "the pour as the loss found it";

    game->PlayScreen().TakeMoveAtWayOut();

    EXPECT_EQ(CSandHeap::kBuilding, heap.mode);
    EXPECT_EQ(0.0f, game->QuestSave()->sandLevel) << "the frenzy poured out";
    EXPECT_EQ(refilled ? 0.0 : 0.05, game->QuestSave()->sandFall) << "after the star the glass falls no more";
    EXPECT_EQ(won + (refilled ? 1 : 0), game->QuestSave()->starCount);
    EXPECT_EQ(stars + (refilled ? 1 : 0), game->QuestSave()->stars);
    EXPECT_EQ(board.Score(), game->QuestSave()->counters.questTotals.GetInt(kCounterScore));
    EXPECT_EQ(2, game->QuestSave()->lives) << "the move before the loss, with its life";
    EXPECT_EQ(1, board.InputLocked()) << "the loss's board stays as the loss holds it";
}

INSTANTIATE_TEST_SUITE_P(Frenzy, AWayOutUnderALoss, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ItsRefillFilledAsItPours" : "PouredOut");
                         });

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
    // Time runs out in the level after the shop, with counted lives and no score bonus:
    // the life is lost.
    auto timeUp = [&](int livesLeft) {
        game->LevelParams().Set(0, 7);
        game->flow.SetSubState(kSubStateNormalPlay);
        game->Board()->OpenInput();
        FillBoard();
        game->LevelParams().flagA = 0;
        game->LevelParams().kindLevels[4] = -1;
        CQuestKeeperTestState(game->Keeper()).SetLives(livesLeft);
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 0.1f);
        Run(3.5f);
    };
    // The shop left for the map with its stars as the player placed them: the gem
    // count's, with no star left free.
    auto leaveShop = [&](int gemCount) {
        TestState(*game->Shop()).Items().freeStars = 0;
        TestState(*game->Shop()).SetItemLevel(kShopItemGemCount, gemCount, 1);
        game->PlayCommand(kIdShopDone);
        ASSERT_EQ(kSubStateMap, game->flow.SubState());
        for (const char* name : {"Quest.sav", "QuestAS1.sav"})
        {
            CQuestSave saved;
            ASSERT_TRUE(saved.Load(file(name).c_str())) << name;
            EXPECT_EQ(gemCount, saved.shopValues[kShopItemGemCount]) << name;
            EXPECT_EQ(0, saved.stars) << name;
        }
    };
    shopAfterLevel(5);
    shopAfterLevel(6);
    leaveShop(1);
    EXPECT_EQ(6, level("QuestAS1.sav"));
    EXPECT_EQ(5, level("QuestAS2.sav"));

    timeUp(2);
    ASSERT_EQ(kSubStateLifeLost, game->flow.SubState());
    EXPECT_EQ(6, game->QuestSave()->level);
    crt::FinishLaterWrites();  // the box waits for the loss's save
    Run(1.0f);
    ASSERT_EQ(LifeLostPhase::MessageShown, game->flow.Phase().As<LifeLostPhase>());
    game->Ui()->SetMessageBox("", "", 0, kMessageLifeLost);
    game->PlayCommand(kIdMessageOk);
    Run(2.0f);
    ASSERT_EQ(kSubStateShop, game->flow.SubState());
    ASSERT_TRUE(game->Shop()->FullyShown());
    EXPECT_EQ(1, game->Shop()->ItemLevel(kShopItemGemCount)) << "the retry's shop as the player left it";
    EXPECT_EQ(0, game->Shop()->FreeStars());
    EXPECT_EQ(6, level("QuestAS1.sav"));
    EXPECT_EQ(5, level("QuestAS2.sav")) << "the retry's shop keeps the level before";
    leaveShop(0);
    EXPECT_EQ(6, level("QuestAS1.sav"));
    EXPECT_EQ(5, level("QuestAS2.sav")) << "leaving the retry's shop moves no autosave on";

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
    // A loss in level 8: the shops after levels 7 and 6.
    game->LevelParams().level = 8;
    CQuestSave saved;
    saved.level = 7;
    saved.resumePoint = CQuestSave::kResumeShop;
    saved.completedRun = 5;  // when the autosave was made
    saved.noHintRun = 3;
    saved.wonChallenges = 1;
    ASSERT_TRUE(saved.Save(file("QuestAS1.sav").c_str()));
    saved.level = 6;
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
    // Choosing a player saves the options, below the current folder where there are no
    // per-user folders: the test's own folder, not the one the tests run in.
    const std::filesystem::path runFolder = std::filesystem::current_path();
    std::filesystem::current_path(root);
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
    std::filesystem::current_path(runFolder);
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
