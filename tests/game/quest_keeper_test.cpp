// The quest keeper on its own, built from plain parts over a player's folder of the
// test's: the quest's moments count the lives and runs and the shop's save keeps them,
// the autosaves move on once a level, a won level is written at once with the awards
// it earns, every way out keeps what was won where the player stands, a reload hands
// back the record it loaded, and the quest's end is written once a quest.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/CapsManager.h"
#include "board/LevelKinds.h"
#include "board/LevelParams.h"
#include "engine/BoxText.h"
#include "field/PlayField.h"
#include "game/GameFlow.h"
#include "game/GameParts.h"
#include "game/QuestKeeper.h"
#include "platform/crt.h"
#include "hud/QuestLayout.h"
#include "saves/CounterBlock.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "screens/Shop.h"
#include "tests/game/quest_keeper_test_state.h"
#include "tests/support/read_refusal.h"
#include "tests/screens/screens_test_util.h"
#include "tests/screens/shop_test_state.h"

namespace fs = std::filesystem;

namespace {

// A level without a bonus level after it, and one with.
const int kPlainLevel = 2;
const int kLevelBeforeABonusLevel = 5;

class QuestKeeperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = screens_test::TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        playersFolder = root + "Players/";
        fs::create_directories(folder());
        player = CRefPtr<CPlayerSettings>(new CPlayerSettings("Ada"));
        player->questTutorial = 0;
        trophies = CRefPtr<CTrophies>(new CTrophies());
        shop = CRefPtr<CShop>(new CShop());
        hiscores.path = root + "Game0.tbl";
        level.Set(kGameModeQuest, kPlainLevel);
        flow.Enter(kStatePlaying, kSubStateNormalPlay, kPhaseStart);
        keeper = std::make_unique<CQuestKeeper>(QuestKeeperParts{
            playersFolder, player, trophies, shop, hiscores, board, level, clock, quest, flow,
            [this](const std::string& text) { told.push_back(text); },
            [this](int32_t, const GUID&) { ++scoresEntered; }, nullptr});
    }

    std::string folder() const { return playersFolder + "Ada"; }
    std::string path(const char* name) const { return folder() + "/" + name; }
    bool Has(const char* name) const { return fs::exists(path(name)); }

    // The quest file read back; level -1 when it does not load.
    CQuestSave Saved(const char* name) const
    {
        CQuestSave saved;
        if (!saved.Load(path(name).c_str()))
            saved.level = -1;
        return saved;
    }

    void SaveAtShop(int levelWon, const char* name, bool ofAnotherQuest = false) const
    {
        CQuestSave saved;
        saved.level = levelWon;
        saved.resumePoint = CQuestSave::kResumeShop;
        if (ofAnotherQuest)
            saved.questId.Data1 = 0x5EED;
        ASSERT_TRUE(saved.Save(path(name).c_str()));
    }

    void RemoveQuestFiles() const
    {
        for (const char* name : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
            fs::remove(path(name));
    }

    // The next level begins, as the game's level start tells it.
    void BeginLevel(int number)
    {
        level.Set(kGameModeQuest, number);
        flow.Enter(kStatePlaying, kSubStateNormalPlay, kPhaseStart);
        keeper->LevelBegins();
    }

    std::string root;
    std::string playersFolder;
    CRefPtr<CPlayerSettings> player;
    CRefPtr<CTrophies> trophies;
    CRefPtr<CShop> shop;
    CHiscoresTable hiscores;
    CRefPtr<CPlayField> board;
    CLevelParams level;
    CLevelClock clock;
    CQuestProgress quest;
    CGameFlow flow;
    std::vector<std::string> told;
    int scoresEntered = 0;
    std::unique_ptr<CQuestKeeper> keeper;
};

TEST_F(QuestKeeperTest, TheQuestsMomentsCountItsLivesAndRunsAndTheShopsSaveKeepsThem)
{
    keeper->QuestBegins();
    keeper->LevelStartsWithLives(2);
    for (int i = 0; i < 3; ++i)
        keeper->LifeLost();
    EXPECT_EQ(0, keeper->Lives()) << "a life lost with none left leaves none, never fewer";
    keeper->LifeEarned();
    keeper->LifeEarned();
    keeper->LifeSpentOnShuffle();
    EXPECT_EQ(1, keeper->Lives());

    keeper->LevelCompleted();
    keeper->HintTaken();
    keeper->LevelCompleted();
    keeper->SandGlassStarWon();
    keeper->ChallengeWon();
    const CQuestStatistics& runs = keeper->Statistics();
    EXPECT_EQ(2, runs.completedRun);
    EXPECT_EQ(0, runs.noHintRun) << "the run without a hint starts again after the hint";
    EXPECT_EQ(1, runs.starCount);
    EXPECT_EQ(1, runs.wonChallenges);

    keeper->ShopOpens();
    EXPECT_TRUE(keeper->ShopSavePending());
    flow.EnterSubState(kSubStateShop, kPhaseStart);
    keeper->ShopReached();
    EXPECT_FALSE(keeper->ShopSavePending());
    for (const char* name : {"Quest.sav", "QuestAS1.sav"})
    {
        SCOPED_TRACE(name);
        const CQuestSave saved = Saved(name);
        EXPECT_EQ(kPlainLevel, saved.level);
        EXPECT_EQ(CQuestSave::kResumeShop, saved.resumePoint);
        EXPECT_EQ(1, saved.lives);
        EXPECT_EQ(2, saved.completedRun);
        EXPECT_EQ(0, saved.noHintRun);
        EXPECT_EQ(1, saved.starCount);
        EXPECT_EQ(1, saved.wonChallenges);
    }

    // A new quest starts its runs again; a resumed one takes them from its record.
    keeper->QuestBegins();
    EXPECT_EQ(0, keeper->Statistics().completedRun);
    CQuestSave resumed = Saved("Quest.sav");
    CQuestKeeperTestState(*keeper).SetRecord(resumed);
    keeper->ShopOpens();
    keeper->QuestResumed();
    EXPECT_EQ(2, keeper->Statistics().completedRun);
    EXPECT_EQ(1, keeper->Statistics().wonChallenges);
    EXPECT_FALSE(keeper->ShopSavePending());
}

// No moment takes the lives below zero: a board bought with the last life leaves none,
// and a level started from a count below zero (an older save's) starts with none.
TEST_F(QuestKeeperTest, NoMomentTakesTheLivesBelowZero)
{
    keeper->QuestBegins();
    keeper->LevelStartsWithLives(1);
    keeper->LifeSpentOnShuffle();
    keeper->LifeSpentOnShuffle();
    EXPECT_EQ(0, keeper->Lives());
    keeper->LevelStartsWithLives(-1);
    EXPECT_EQ(0, keeper->Lives());
}

// The second autosave keeps the shop before the level before: a won level moves the
// autosaves on once, however often its shop is saved.
TEST_F(QuestKeeperTest, TheAutosavesMoveOnOnceALevel)
{
    SaveAtShop(1, "QuestAS1.sav");
    BeginLevel(2);
    flow.EnterSubState(kSubStateShop, kPhaseStart);
    keeper->ShopReached();
    keeper->ShopReached();
    EXPECT_EQ(1, Saved("QuestAS2.sav").level);
    EXPECT_EQ(2, Saved("QuestAS1.sav").level);

    BeginLevel(3);
    flow.EnterSubState(kSubStateShop, kPhaseStart);
    keeper->ShopReached();
    EXPECT_EQ(2, Saved("QuestAS2.sav").level);
    EXPECT_EQ(3, Saved("QuestAS1.sav").level);
}

// The moment a won level's points are final it is on disk: the quest at the shop after
// it, or before its bonus level, and the trophies it earns, which the statistics still
// award (they stay queued) and which no later write of the trophies takes back.
TEST_F(QuestKeeperTest, AWonLevelIsWrittenAtOnceWithTheAwardsItEarns)
{
    const struct
    {
        int levelWon;
        int32_t mode;
        int resumePoint;  // of the quest save; 0 with no file written
    } cases[] = {
        {kPlainLevel, kGameModeQuest, CQuestSave::kResumeShop},
        {kLevelBeforeABonusLevel, kGameModeQuest, CQuestSave::kResumeStatistics},
        {kPlainLevel, kGameModeQuest + 1, 0},  // only the quest keeps quest files
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("level " + std::to_string(c.levelWon) + ", mode " + std::to_string(c.mode));
        RemoveQuestFiles();
        fs::remove(path("Trophies.dat"));
        *trophies = CTrophies();
        quest.questMode = c.mode;
        BeginLevel(c.levelWon);
        flow.EnterSubState(kSubStateLevelComplete, LevelCompletePhase::EnterStatistics);

        keeper->LevelWon([](CTrophies& store) { store.CheckAward(CTrophies::kTrophyCompletedRun, 10); });

        if (!c.resumePoint)
        {
            EXPECT_FALSE(Has("Quest.sav"));
            EXPECT_FALSE(Has("Trophies.dat"));
            continue;
        }
        EXPECT_EQ(c.levelWon, Saved("Quest.sav").level);
        EXPECT_EQ(c.resumePoint, Saved("Quest.sav").resumePoint);
        EXPECT_EQ(CQuestSave::kResumeShop, Saved("QuestAS1.sav").resumePoint) << "a lost life goes back to the shop";
        EXPECT_EQ(0, trophies->levels[CTrophies::kTrophyCompletedRun]) << "the statistics award it";
        keeper->SaveTrophies();
        CTrophies written;
        ASSERT_TRUE(written.Load(path("Trophies.dat").c_str()));
        EXPECT_EQ(1, written.levels[CTrophies::kTrophyCompletedRun]);
    }
}

// A won level writes the trophies, moves the autosaves on and writes the quest save and
// the first autosave. Each file it writes is its owner's to read and write afterwards;
// one the player may not read (an autosave no read came to) goes aside, its bytes kept,
// and the save's box names it, before anything replaces it.
TEST_F(QuestKeeperTest, AWonLevelLeavesEveryFileReadableAndSetsAsideOneThePlayerMayNotRead)
{
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    test_support::ReadPermissionsHeld permissions;
    const struct
    {
        const char* file;
        mode_t mode;
        bool setAside;
    } cases[] = {
        {"QuestAS2.sav", 0000, true}, {"QuestAS2.sav", 0200, true}, {"QuestAS2.sav", 0400, false},
        {"QuestAS1.sav", 0000, true}, {"QuestAS1.sav", 0200, true}, {"QuestAS1.sav", 0400, false},
        {"Quest.sav", 0000, true},    {"Quest.sav", 0200, true},    {"Quest.sav", 0400, false},
        {"Trophies.dat", 0000, true}, {"Trophies.dat", 0200, true}, {"Trophies.dat", 0400, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " at mode " + std::to_string(c.mode >> 6) + "00");
        fs::remove_all(folder());
        fs::create_directories(folder());
        // The shops after levels 7 and 8 stand for the level before and this one.
        SaveAtShop(7, "QuestAS2.sav");
        SaveAtShop(8, "QuestAS1.sav");
        SaveAtShop(8, "Quest.sav");
        ASSERT_TRUE(CTrophies().Save(path("Trophies.dat").c_str()));
        const std::string held = screens_test::ReadText(path(c.file));
        ASSERT_EQ(0, ::chmod(path(c.file).c_str(), c.mode));
        BeginLevel(kPlainLevel);
        flow.EnterSubState(kSubStateLevelComplete, LevelCompletePhase::EnterStatistics);

        testing::internal::CaptureStderr();
        keeper->LevelWon(nullptr);
        const std::string boxes = testing::internal::GetCapturedStderr();

        EXPECT_EQ(std::string::npos, boxes.find("could not be saved")) << boxes;
        for (const char* name : {"QuestAS2.sav", "QuestAS1.sav", "Quest.sav", "Trophies.dat"})
        {
            struct stat st;
            ASSERT_EQ(0, ::stat(path(name).c_str(), &st)) << name;
            EXPECT_EQ(unsigned(S_IRUSR | S_IWUSR), st.st_mode & (S_IRUSR | S_IWUSR)) << name;
        }
        const std::string aside = path(c.file) + ".unreadable";
        // The box's lines fit the window: its paths are shortened in their middle.
        const std::string told = "Error!: " + FitToBox("The file\n" + path(c.file) +
                                                       "\ncould not be read: the game may not open it. It was set aside as\n" +
                                                       aside);
        if (c.setAside)
        {
            EXPECT_NE(std::string::npos, boxes.find(told)) << boxes;
            ASSERT_EQ(0, test_support::GiveReadPermission(aside));
            EXPECT_TRUE(screens_test::ReadText(aside) == held) << "the player's file, kept";
        }
        else
        {
            EXPECT_EQ(std::string::npos, boxes.find("Error!")) << boxes;
            EXPECT_FALSE(fs::exists(aside));
        }
        // Without a first autosave to copy the second stays the level before.
        const bool firstSetAside = c.setAside && std::string(c.file) == "QuestAS1.sav";
        EXPECT_EQ(firstSetAside ? 7 : 8, Saved("QuestAS2.sav").level);
        EXPECT_EQ(kPlainLevel, Saved("QuestAS1.sav").level);
        EXPECT_EQ(kPlainLevel, Saved("Quest.sav").level);
        EXPECT_TRUE(CTrophies().Load(path("Trophies.dat").c_str()));
    }
}

// Every way out keeps what was won where the player stands, and only that.
TEST_F(QuestKeeperTest, LeavingKeepsWhatWasWonWhereThePlayerStands)
{
    struct Case
    {
        const char* where;
        QuestStanding at;
        int subState;
        int resumePoint;  // of the quest save; 0 with none written
        int32_t stars;
    };
    QuestStanding inPlay;
    inPlay.playing = true;
    QuestStanding held = inPlay;
    held.recordHeld = true;
    QuestStanding inShop = inPlay;
    inShop.shopShown = true;
    QuestStanding inBonusLevel = inPlay;
    inBonusLevel.wonLevelUnsaved = inBonusLevel.bonusLevelToPlay = inBonusLevel.inBonusLevel = true;
    const Case cases[] = {
        {"in play", inPlay, kSubStateNormalPlay, CQuestSave::kResumeInLevel, 1},
        {"a loaded level not yet played", held, kSubStateNormalPlay, 0, 0},
        {"in the menus", QuestStanding(), kSubStateNormalPlay, 0, 0},
        {"in the shop", inShop, kSubStateShop, CQuestSave::kResumeShop, 3},
        {"in the bonus level", inBonusLevel, kSubStateChallenge, CQuestSave::kResumeStatistics, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        RemoveQuestFiles();
        BeginLevel(kLevelBeforeABonusLevel);
        CShopTestState(*shop).Items().freeStars = 1;
        keeper->RefreshInPlay();
        // The bonus level keeps what the player had before it; what comes after does
        // not count until it is played to its end.
        if (c.at.inBonusLevel)
        {
            flow.EnterSubState(kSubStateStatistics, StatisticsPhase::Done);
            keeper->ChallengeOpens();
        }
        CShopTestState(*shop).Items().freeStars = 3;
        flow.EnterSubState(c.subState, kPhaseStart);

        keeper->Leave(c.at);

        if (!c.resumePoint)
        {
            EXPECT_FALSE(Has("Quest.sav"));
            continue;
        }
        const CQuestSave saved = Saved("Quest.sav");
        EXPECT_EQ(kLevelBeforeABonusLevel, saved.level);
        EXPECT_EQ(c.resumePoint, saved.resumePoint);
        EXPECT_EQ(c.stars, saved.stars);
    }
}

// A bonus level's verdict writes the quest at the shop after the level, with the star the
// bonus level won; outside the quest nothing is written.
TEST_F(QuestKeeperTest, ABonusLevelsVerdictIsWrittenAtTheShopAfterTheLevel)
{
    for (const int32_t mode : {int32_t(kGameModeQuest), int32_t(kGameModeQuest + 1)})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        RemoveQuestFiles();
        quest.questMode = mode;
        BeginLevel(kLevelBeforeABonusLevel);
        CShopTestState(*shop).Items().freeStars = 1;
        flow.EnterSubState(kSubStateStatistics, StatisticsPhase::Done);
        keeper->ChallengeOpens();
        flow.EnterSubState(kSubStateChallenge, ChallengePhase::Won);
        keeper->ChallengeWon();
        CShopTestState(*shop).Items().freeStars = 2;

        keeper->ChallengeDecided();

        if (mode != kGameModeQuest)
        {
            EXPECT_FALSE(Has("Quest.sav"));
            continue;
        }
        for (const char* name : {"Quest.sav", "QuestAS1.sav"})
        {
            const CQuestSave saved = Saved(name);
            EXPECT_EQ(kLevelBeforeABonusLevel, saved.level) << name;
            EXPECT_EQ(CQuestSave::kResumeShop, saved.resumePoint) << name << ": the bonus level is not offered again";
            EXPECT_EQ(2, saved.stars) << name;
            EXPECT_EQ(1, saved.wonChallenges) << name;
        }
    }
    quest.questMode = kGameModeQuest;
}

// A lost life goes back to an autosave: the record loaded is handed back (and the won
// level's wait for the shop is over); where none loads, to the level's own start, with
// lives left or not; none only when no start is kept for the level lost. An autosave is
// the loss's only when it is this quest's shop before the level (or, for the last life,
// before the level before): another level's or another quest's is passed over as one
// that does not load.
TEST_F(QuestKeeperTest, AReloadHandsBackTheRecordItLoaded)
{
    struct Autosave
    {
        int levelWon;  // the shop after it
        const char* name;
        bool ofAnotherQuest;
    };
    const struct
    {
        const char* what;
        std::vector<Autosave> files;
        bool previousLevel;
        bool timeUp;
        int lostLevel;    // the level began is 7
        int loadedLevel;  // 0 for none
    } cases[] = {
        {"the shop before the level", {{6, "QuestAS1.sav", false}, {5, "QuestAS2.sav", false}}, false, false, 7, 6},
        {"the shop before the level before", {{6, "QuestAS1.sav", false}, {5, "QuestAS2.sav", false}}, true, true, 7, 5},
        {"the level's own start", {}, false, false, 7, 7},
        {"the level's own start after the last life", {}, true, false, 7, 7},
        {"nothing to go back to", {}, true, false, 8, 0},
        {"an earlier shop: the level's own start", {{3, "QuestAS1.sav", false}}, false, true, 7, 7},
        {"a later shop: the level's own start", {{9, "QuestAS1.sav", false}}, false, true, 7, 7},
        {"the level before's shop as the first: the level's own start", {{5, "QuestAS1.sav", false}}, false, true, 7, 7},
        {"another quest's shop before the level: the level's own start", {{6, "QuestAS1.sav", true}}, false, true, 7, 7},
        {"an earlier shop as the second: the first", {{6, "QuestAS1.sav", false}, {4, "QuestAS2.sav", false}}, true, true, 7, 6},
        {"another quest's second: the first", {{6, "QuestAS1.sav", false}, {5, "QuestAS2.sav", true}}, true, true, 7, 6},
        {"neither the loss's, the last life: the level's own start", {{4, "QuestAS1.sav", false}, {3, "QuestAS2.sav", false}}, true, true, 7, 7},
        {"another level's shop, nothing to go back to", {{3, "QuestAS1.sav", false}}, false, true, 8, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        crt::FinishLaterWrites();  // the copy of the second autosave a reload queued
        RemoveQuestFiles();
        for (const Autosave& file : c.files)
            SaveAtShop(file.levelWon, file.name, file.ofAnotherQuest);
        level.Set(kGameModeQuest, 7);
        keeper->QuestBegins();
        level.Set(kGameModeQuest, c.lostLevel);
        CQuestStatistics runs;
        runs.completedRun = 4;
        CQuestKeeperTestState(*keeper).SetStatistics(runs);
        keeper->ShopOpens();

        const CQuestSave* loaded = keeper->ReloadAfterLoss(c.previousLevel, c.timeUp);

        if (!c.loadedLevel)
        {
            EXPECT_EQ(nullptr, loaded);
            EXPECT_TRUE(keeper->ShopSavePending());
            EXPECT_EQ(7, keeper->Record()->level) << "the live record as it was";
            continue;
        }
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(keeper->Record(), loaded) << "the record is the one the keeper holds";
        EXPECT_EQ(c.loadedLevel, loaded->level);
        EXPECT_EQ(c.timeUp ? 0 : 4, keeper->Statistics().completedRun) << "the clock breaks the run";
        EXPECT_FALSE(keeper->ShopSavePending());
    }
}

// A quest continued inside a level whose autosaves do not load goes back, when lost, to
// that level's start: the try's points and figures taken out of the quest's (the score
// the level began with, a hint bought past the level's points counted back in), the clock
// full, no board kept (the level is laid from its file), the lives the level starts with;
// and the loss's quest save, made by the writer thread, holds that start for Continue.
TEST_F(QuestKeeperTest, ALevelContinuedGoesBackToItsOwnStartWhenNoAutosaveLoads)
{
    const struct
    {
        const char* what;
        int32_t questScore, levelScore, spentPastLevel;  // as the save holds them
    } cases[] = {
        {"points scored", 7000, 2000, 0},
        {"a hint bought at once, then a move", 300, 300, 5000},
        {"a hint bought with part of the level's points", 4000, 1000, 2000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        crt::FinishLaterWrites();
        RemoveQuestFiles();
        level.Set(kGameModeQuest, 6);
        level.timeA = 240.0f;
        level.flagA = 1;
        level.flagB = 2;
        CQuestSave inLevel;
        inLevel.resumePoint = CQuestSave::kResumeInLevel;
        inLevel.level = 6;
        inLevel.lives = 0;
        inLevel.remainingTime = 12.5f;
        inLevel.sandLevel = 0.6f;
        inLevel.gemsToPlace = 20;
        inLevel.gemsToCollect = 5;
        inLevel.grids[0][3][4] = 2;  // a token on the board
        inLevel.counters.questTotals.SetInt(c.questScore, kCounterScore);
        inLevel.counters.level.SetInt(c.levelScore, kCounterScore);
        inLevel.counters.level.SetInt(c.spentPastLevel, kCounterSpentPastLevel);
        inLevel.counters.questTotals.SetFloat(500.0f, kCounterTime);
        inLevel.counters.level.SetFloat(227.5f, kCounterTime);
        inLevel.counters.questTotals.SetInt(40, kCounterTokens);
        inLevel.counters.level.SetInt(15, kCounterTokens);
        inLevel.counters.level.SetInt(9, kCounterBestCombo);
        ASSERT_TRUE(inLevel.Save(path("Quest.sav").c_str()));
        ASSERT_NE(nullptr, keeper->LoadNewestQuestSave());
        keeper->ContinueChosen();
        keeper->QuestResumed();
        EXPECT_FALSE(IsLevelStartRecord(*keeper->Record())) << "the record continued holds its board";

        const CQuestSave* loaded = keeper->LeaveLostLevel(false, true);

        ASSERT_NE(nullptr, loaded) << "never the game over while the quest can be read back";
        EXPECT_TRUE(IsLevelStartRecord(*loaded));
        EXPECT_EQ(6, loaded->level);
        EXPECT_EQ(5000, loaded->counters.questTotals.GetInt(kCounterScore)) << "the score the level began with";
        EXPECT_EQ(25, loaded->counters.questTotals.GetInt(kCounterTokens));
        EXPECT_FLOAT_EQ(272.5f, loaded->counters.questTotals.GetFloat(kCounterTime));
        EXPECT_EQ(std::vector<uint32_t>(kCounterCount, 0u), loaded->counters.level.counters) << "the level's figures none";
        EXPECT_FLOAT_EQ(240.0f, loaded->remainingTime);
        EXPECT_EQ(0.0f, loaded->sandLevel);
        EXPECT_EQ(2, loaded->lives);
        EXPECT_EQ(loaded->gemsToPlace, loaded->gemsToCollect) << "no gem collected";
        crt::FinishLaterWrites();
        const CQuestSave written = Saved("Quest.sav");
        EXPECT_EQ(6, written.level);
        EXPECT_TRUE(IsLevelStartRecord(written)) << "Continue finds the level at its start";
        EXPECT_FLOAT_EQ(240.0f, written.remainingTime);
        EXPECT_EQ(5000, written.counters.questTotals.GetInt(kCounterScore));
    }
}

// An autosave the player may not read, met by a lost life's reload, goes aside and the
// player is told at once; the reload goes on as if it were not there.
TEST_F(QuestKeeperTest, AReloadTellsOfAnAutosaveThePlayerMayNotRead)
{
    test_support::ReadPermissionsHeld permissions;
    SaveAtShop(6, "QuestAS1.sav");
    SaveAtShop(5, "QuestAS2.sav");
    ASSERT_EQ(0, test_support::TakeReadPermission(path("QuestAS1.sav")));
    level.Set(kGameModeQuest, 7);
    keeper->QuestBegins();

    const CQuestSave* loaded = keeper->ReloadAfterLoss(false, false);

    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(7, loaded->level) << "the level's own start";
    EXPECT_TRUE(fs::exists(path("QuestAS1.sav.unreadable")));
    ASSERT_EQ(1u, told.size());
    EXPECT_NE(std::string::npos, told[0].find(path("QuestAS1.sav") + "\ncould not be read")) << told[0];
}

// The quest's end is written once a quest: the difficulty trophy, the veteran mark, the
// score and the quest's files retired; a later close finds it done, a new quest opens
// it again.
TEST_F(QuestKeeperTest, TheQuestsEndIsWrittenOnceAQuest)
{
    CQuestLayout layout;
    float fillRate = 1.0f;
    CRefPtr<CCapsManager> caps(new CCapsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    board = CRefPtr<CPlayField>(new CPlayField(caps, &layout, nullptr, nullptr, &fillRate));
    board->Counters().questTotals.SetInt(54321, kCounterScore);
    level.Set(kGameModeQuest, kLastLevel);
    keeper->QuestBegins();
    SaveAtShop(kLastLevel - 1, "Quest.sav");

    keeper->QuestFinished();
    keeper->QuestFinished();
    QuestStanding closing;
    closing.questEnded = true;
    keeper->Leave(closing);

    EXPECT_EQ(1, scoresEntered);
    EXPECT_FALSE(Has("Quest.sav"));
    CTrophies written;
    ASSERT_TRUE(written.Load(path("Trophies.dat").c_str()));
    EXPECT_EQ(1, written.levels[CTrophies::kTrophyDifficulty]);
    CPlayerSettings settings("Ada");
    settings.Load(folder());
    EXPECT_EQ(1, settings.veteran);

    keeper->QuestBegins();
    keeper->QuestFinished();
    EXPECT_EQ(2, scoresEntered);
    EXPECT_TRUE(told.empty());
}

}  // namespace
