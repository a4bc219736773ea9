// What a quest keeps over a stop: the quest's end written so that a stop before any of
// its disk steps leaves the quest either to continue or finished with all it earned; a
// won level saved at the shop after it when the window closes; continuing from the
// newest quest save that loads, with a word to the player about the one that did not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/SaveErrors.h"
#include "board/LevelParams.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "platform/crt.h"
#include "saves/BestResults.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "screens/Shop.h"
#include "tests/game/game_with_board.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/game/quest_keeper_test_state.h"
#include "tests/screens/screens_test_util.h"
#include "tests/screens/shop_test_state.h"
#include "tests/support/read_refusal.h"

namespace fs = std::filesystem;

namespace {

// A box's text on one line: the box wraps its lines at its width.
std::string KeptBoxOnOneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

const int32_t kQuestScore = 612345;
const GUID kQuestId = {0x1234abcd, 0x11, 0x22, {1, 2, 3, 4, 5, 6, 7, 8}};

// The files of the player's folder and the high-score table, by name, as bytes.
using Files = std::map<std::string, std::string>;

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folders a stop is taken in (the hook of the file layer is a plain function).
std::vector<fs::path> g_watched;
std::vector<Files> g_stops;

Files TakeFiles()
{
    Files files;
    for (const fs::path& folder : g_watched)
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string().find(".partial-") == std::string::npos)
                files[entry.path().filename().string()] = ReadAll(entry.path());
    return files;
}

void StopHere(const char*, const char*) { g_stops.push_back(TakeFiles()); }

}  // namespace

class QuestKeep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("PLATFORM_MSGBOX", "stderr", 1);
        root = screens_test::TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        game.reset(new CGame(CRefPtr<CRenderer>()));
        game->Folders().players = root + "Players/";
        game->Folders().sharedGameData = root + "GameData/";
        fs::create_directories(folder());
        fs::create_directories(root + "GameData");
        CRefPtr<CPlayerSettings> player(new CPlayerSettings("Ada"));
        player->questTutorial = 0;
        ASSERT_TRUE(player->Save(folder()));
        game->AdoptForTest(player);
        game->AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
        game->Hiscores().path = root + "GameData/Game0.tbl";
        caps = FitOutForPlay(*game);
        std::memcpy(game->quest.questId, &kQuestId, sizeof(kQuestId));
        g_watched = {folder(), root + "GameData"};
    }
    // The next test reads its own folders, never this one's.
    void TearDown() override
    {
        g_watched.clear();
        g_stops.clear();
    }

    // The level in play won with kQuestScore points in 100 seconds, the best-result
    // tables at their defaults; then every disk step from level complete on is a stop
    // (`g_stops`) in the player's folder and the shared one.
    void WinLevelStoppingAtEveryStep()
    {
        game->Board()->Counters().AddToBoth(kQuestScore, kCounterScore);
        game->Board()->Counters().AddFloatToBoth(100.0f, kCounterTime);
        CRefPtr<CBestResults> times(new CBestResults(kLastLevel)), scores(new CBestResults(kLastLevel));
        times->SetLinearDefaults(15, 1215);
        scores->SetScoreDefaults();
        game->AdoptForTest(times, scores);
        g_watched = {folder(), root + "GameData"};
        g_stops.clear();
        crt::SetFileFaults({-1, StopHere});
        game->flow.Enter(kStatePlaying, kSubStateLevelComplete, LevelCompletePhase::HideTitle);
    }

    std::string folder() const { return root + "Players/Ada"; }
    std::string path(const char* name) const { return folder() + "/" + name; }

    // A record of this quest at the shop after `level`, written to each of `files`.
    void SaveAtShop(int level, std::vector<const char*> files, int resumePoint = CQuestSave::kResumeShop)
    {
        CQuestSave record;
        record.questId = kQuestId;
        record.level = level;
        record.resumePoint = resumePoint;
        record.counters.questTotals.SetInt(1000 * level, kCounterScore);
        for (const char* file : files)
            ASSERT_TRUE(record.Save(path(file).c_str()));
    }

    std::string root;
    CRefPtr<CCapsManager> caps;
    std::unique_ptr<CGame> game;
};

namespace {

// What a start finds in a set of files: the quest to continue (from the newest save that
// loads), or the quest finished with its score, the veteran mark and its trophies.
struct Found
{
    bool continues = false;
    int level = 0;
    bool scoreKept = false;
    bool veteran = false;
    bool difficultyTrophy = false;
};

Found Judge(const Files& files, const std::string& scratch)
{
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    for (const auto& [name, bytes] : files)
        std::ofstream(fs::path(scratch) / name, std::ios::binary) << bytes;
    Found found;
    for (const char* name : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
    {
        CQuestSave record;
        if (record.Load((scratch + "/" + name).c_str()))
        {
            found.continues = true;
            found.level = record.level;
            break;
        }
    }
    CHiscoresTable table;
    table.Load((scratch + "/Game0.tbl").c_str());
    for (int i = 0; i < table.count; ++i)
        found.scoreKept |= GuidEquals(table.ids[size_t(i)], kQuestId) && table.GetScore(i) == kQuestScore;
    CPlayerSettings player("Ada");
    player.Load(scratch);
    found.veteran = player.veteran == 1;
    CTrophies trophies;
    found.difficultyTrophy = trophies.Load((scratch + "/Trophies.dat").c_str()) &&
                             trophies.levels[CTrophies::kTrophyDifficulty] >= 1;
    return found;
}

}  // namespace

namespace {

// The shared tables live in the game-data folder; every other file is the player's.
bool IsSharedTable(const std::string& name) { return name == "Game0.tbl" || name == "Sc.bst" || name == "Ti.bst"; }

// What the next start makes of the files a stop left: a game started on them reads the
// player's records, as choosing the player does, and then what the menus would offer
// and what the files keep.
struct NextStart
{
    bool continues = false;
    int level = 0;           // the level Continue names
    bool veteran = false;    // Hard offered, now and at later starts
    int entries = 0;         // the quest run's entries in the high-score table
    int32_t enteredScore = 0;
    std::vector<int32_t> trophies;
    int32_t bestTime = 0;    // the last level's best results
    int32_t bestScore = 0;
    bool questFilesLeft = false;
};

NextStart StartAgainOn(const Files& files, const std::string& root)
{
    fs::remove_all(root);
    const fs::path players = fs::path(root) / "Players" / "Ada";
    const fs::path shared = fs::path(root) / "GameData";
    fs::create_directories(players);
    fs::create_directories(shared);
    for (const auto& [name, bytes] : files)
        std::ofstream((IsSharedTable(name) ? shared : players) / name, std::ios::binary) << bytes;
    const std::string timesPath = (shared / "Ti.bst").string(), scoresPath = (shared / "Sc.bst").string();

    CGame next{CRefPtr<CRenderer>()};
    next.Folders().players = root + "/Players/";
    next.Folders().sharedGameData = root + "/GameData/";
    CRefPtr<CPlayerSettings> player(new CPlayerSettings("Ada"));
    player->Load(players.string());
    next.AdoptForTest(player);
    next.AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
    next.Hiscores().Load((shared / "Game0.tbl").string().c_str());
    CRefPtr<CBestResults> times(new CBestResults(kLastLevel)), scores(new CBestResults(kLastLevel));
    if (!times->Load(timesPath.c_str()))
        times->SetLinearDefaults(15, 1215);
    if (!scores->Load(scoresPath.c_str()))
        scores->SetScoreDefaults();
    next.AdoptForTest(times, scores);
    next.LoadPlayerRecords();

    NextStart found;
    const CQuestSave* saved = next.Keeper().LoadNewestQuestSave();
    found.continues = saved != nullptr;
    found.level = saved ? saved->LevelToPlay() : 0;
    CPlayerSettings settings("Ada");
    settings.Load(players.string());
    found.veteran = next.Player()->veteran == 1 && settings.veteran == 1;
    CHiscoresTable table;
    table.Load((shared / "Game0.tbl").string().c_str());
    for (int i = 0; i < table.count; ++i)
        if (GuidEquals(table.ids[size_t(i)], kQuestId))
        {
            ++found.entries;
            found.enteredScore = table.GetScore(i);
        }
    CTrophies trophies;
    trophies.Load((players / "Trophies.dat").string().c_str());
    found.trophies = trophies.levels;
    CBestResults best(kLastLevel);
    found.bestTime = best.Load(timesPath.c_str()) ? best.GetValue(kLastLevel) : 0;
    found.bestScore = best.Load(scoresPath.c_str()) ? best.GetValue(kLastLevel) : 0;
    for (const char* name : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
        found.questFilesLeft |= fs::exists(players / name);
    return found;
}

}  // namespace

// Level 41 won (its winning frame writes the quest's end at once) and the click to the
// quest's end (which writes it again), stopped before each of their disk steps; and a
// close on level complete before its winning frame. Until the quest save says the
// quest is won (the first write) the quest continues at the shop before level 41; from
// then on the next start finds the quest won as a whole run leaves it: nothing to
// continue, Hard offered, the quest run's one high-score entry with its score, the
// trophies it earned, the level's best results, no quest file left.
TEST_F(QuestKeep, AStopAtAnyWriteOfTheLastLevelsWinOrTheQuestsEndLeavesTheQuestWon)
{
    for (const bool winningFrame : {true, false})
    {
        SCOPED_TRACE(winningFrame ? "the winning frame and the click" : "a close before the winning frame");
        SetUp();
        SaveAtShop(39, {"QuestAS2.sav"});
        SaveAtShop(40, {"Quest.sav", "QuestAS1.sav"});
        game->LevelParams().Set(0, kLastLevel);
        game->LevelParams().stepCount = 50;
        // Four whole seconds left and ten levels in a row: trophies 8 and 1 as well as
        // the difficulty and the high-score place.
        PlayScreenTestState::SetTimeLeft(game->PlayScreen(), 4.2f);
        CQuestStatistics runs;
        runs.completedRun = 10;
        CQuestKeeperTestState(game->Keeper()).SetStatistics(runs);
        WinLevelStoppingAtEveryStep();
        if (winningFrame)
        {
            game->LevelEndScreen().Update(0.01f);
            game->FinishQuest();
            EXPECT_EQ(kStateQuestEnd, game->flow.State());
        }
        else
            game->SaveOnExit();
        crt::SetFileFaults({});
        g_stops.push_back(TakeFiles());  // after its last step
        EXPECT_EQ(1, game->quest.hiscoreMade);

        const NextStart whole = StartAgainOn(g_stops.back(), root + "again");
        EXPECT_FALSE(whole.continues);
        EXPECT_TRUE(whole.veteran);
        EXPECT_EQ(1, whole.entries);
        EXPECT_EQ(game->Board()->Score(), whole.enteredScore);
        EXPECT_EQ(kQuestScore + 4 * 50, whole.enteredScore) << "with its time bonus";
        ASSERT_EQ(size_t(CTrophies::kTrophyCount), whole.trophies.size());
        EXPECT_EQ(1, whole.trophies[CTrophies::kTrophyDifficulty]);
        EXPECT_EQ(2, whole.trophies[CTrophies::kTrophySecondsLeft]);
        EXPECT_EQ(1, whole.trophies[CTrophies::kTrophyCompletedRun]);
        EXPECT_EQ(3, whole.trophies[CTrophies::kTrophyHighScorePlace]);
        EXPECT_EQ(100, whole.bestTime);
        EXPECT_EQ(kQuestScore + 4 * 50, whole.bestScore);
        EXPECT_FALSE(whole.questFilesLeft);

        const std::string shopBefore = g_stops.front().at("Quest.sav");
        size_t wonFrom = g_stops.size();
        for (size_t i = 0; i < g_stops.size(); ++i)
        {
            SCOPED_TRACE("stop " + std::to_string(i) + " of " + std::to_string(g_stops.size()));
            const auto quest = g_stops[i].find("Quest.sav");
            const bool wonWritten = quest == g_stops[i].end() || quest->second != shopBefore;
            const NextStart next = StartAgainOn(g_stops[i], root + "again");
            if (!wonWritten)
            {
                EXPECT_EQ(g_stops.front(), g_stops[i]) << "the quest won is the end's first write";
                EXPECT_TRUE(next.continues);
                EXPECT_EQ(kLastLevel, next.level) << "the quest continues at the shop before the last level";
                continue;
            }
            wonFrom = std::min(wonFrom, i);
            EXPECT_FALSE(next.continues) << "a won quest is offered to continue";
            EXPECT_TRUE(next.veteran) << "Hard is offered";
            EXPECT_EQ(1, next.entries) << "the quest run's one high-score entry";
            EXPECT_EQ(whole.enteredScore, next.enteredScore);
            EXPECT_EQ(whole.trophies, next.trophies);
            EXPECT_EQ(whole.bestTime, next.bestTime);
            EXPECT_EQ(whole.bestScore, next.bestScore);
            EXPECT_FALSE(next.questFilesLeft);
        }
        EXPECT_LE(wonFrom, 2u) << "the quest save's own steps come first";
        EXPECT_GE(g_stops.size() - wonFrom, 8u) << "the autosaves, the trophies, the settings, the table, the quest save";

        // The trophy screen closed later, or a close on it, writes nothing more of the quest.
        const Files after = TakeFiles();
        game->flow.Enter(kStateQuestEnd, kSubStateNormalPlay, QuestEndPhase::ShowWin);
        game->SaveOnExit();
        EXPECT_EQ(after, TakeFiles());
    }
}

// A level before the last won in its winning frame, or by a close before that frame,
// stopped before each disk step: wherever the quest save already holds the level won
// (the next start goes on after it), the level's best time and score are on disk too.
TEST_F(QuestKeep, AStopAtAnyWriteOfAWonLevelKeepsItsBestResultsWithIt)
{
    const int level = 20;
    for (const bool winningFrame : {true, false})
    {
        SCOPED_TRACE(winningFrame ? "the winning frame" : "a close before the winning frame");
        SetUp();
        SaveAtShop(level - 1, {"Quest.sav", "QuestAS1.sav"});
        game->LevelParams().Set(0, level);
        game->Keeper().LevelBegins();
        WinLevelStoppingAtEveryStep();
        if (winningFrame)
            game->LevelEndScreen().Update(0.01f);
        else
            game->SaveOnExit();
        crt::SetFileFaults({});
        g_stops.push_back(TakeFiles());  // after its last step

        size_t kept = 0;
        for (size_t i = 0; i < g_stops.size(); ++i)
        {
            SCOPED_TRACE("stop " + std::to_string(i) + " of " + std::to_string(g_stops.size()));
            const Files& files = g_stops[i];
            const auto quest = files.find("Quest.sav");
            ASSERT_NE(files.end(), quest);
            const fs::path scratch = root + "scratch";
            fs::remove_all(scratch);
            fs::create_directories(scratch);
            for (const auto& [name, bytes] : files)
                std::ofstream(scratch / name, std::ios::binary) << bytes;
            CQuestSave saved;
            ASSERT_TRUE(saved.Load((scratch / "Quest.sav").string().c_str()));
            if (saved.level != level)
                continue;  // the level is played again
            ++kept;
            CBestResults best(kLastLevel);
            ASSERT_TRUE(best.Load((scratch / "Ti.bst").string().c_str())) << "the level's best time";
            EXPECT_EQ(100, best.GetValue(level));
            ASSERT_TRUE(best.Load((scratch / "Sc.bst").string().c_str())) << "the level's best score";
            EXPECT_EQ(kQuestScore, best.GetValue(level));
        }
        EXPECT_GE(kept, 2u) << "the won level's autosave and what follows it";
    }
}

// A full disk at the quest's end keeps the quest to continue, never finished without
// what it earned; once there is room, the close writes the rest and retires the quest.
TEST_F(QuestKeep, AQuestsEndThatCouldNotBeWrittenIsKeptAndTheCloseFinishesIt)
{
    ResetSaveFailures();
    SaveAtShop(40, {"Quest.sav", "QuestAS1.sav"});
    game->LevelParams().Set(0, 41);
    game->Board()->Counters().questTotals.SetInt(kQuestScore, kCounterScore);
    g_watched = {folder(), root + "GameData"};
    testing::internal::CaptureStderr();
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    game->FinishQuest();
    crt::SetFileFaults({});
    testing::internal::GetCapturedStderr();
    Found found = Judge(TakeFiles(), root + "scratch");
    EXPECT_TRUE(found.continues);
    EXPECT_EQ(40, found.level);

    game->SaveOnExit();
    found = Judge(TakeFiles(), root + "scratch");
    EXPECT_FALSE(found.continues);
    EXPECT_TRUE(found.scoreKept && found.veteran && found.difficultyTrophy);
    ResetSaveFailures();
}

// A close on any screen after the last level is won ends the quest there.
TEST_F(QuestKeep, ACloseAfterTheLastLevelIsWonFinishesTheQuest)
{
    SaveAtShop(40, {"Quest.sav", "QuestAS1.sav"});
    game->LevelParams().Set(0, 41);
    game->Board()->Counters().questTotals.SetInt(kQuestScore, kCounterScore);
    game->flow.Enter(kStatePlaying, kSubStateStatistics, StatisticsPhase::Done);
    // As the record's refresh in play leaves it.
    CQuestKeeperTestState(game->Keeper()).CopyGameIntoRecord(false).SetStatus(CQuestSave::kStatusUnsaved);
    game->SaveOnExit();
    const Found found = Judge(TakeFiles(), root + "scratch");
    EXPECT_FALSE(found.continues);
    EXPECT_TRUE(found.scoreKept && found.veteran && found.difficultyTrophy);
}

// A close on any screen between a won level and the shop's own save resumes at that
// shop, with the level's score and its star; from a bonus level not played to its end,
// at that bonus level (the first autosave still holds the shop after the level).
TEST_F(QuestKeep, ACloseAfterALevelIsWonSavesTheShopAfterIt)
{
    struct Screen
    {
        const char* name;
        int subState;
        CPhaseWord phase;
        int shopSavePending;
        int resumePoint;  // of the quest save
    };
    const Screen screens[] = {
        {"level complete", kSubStateLevelComplete, CPhaseWord::Of(LevelCompletePhase::HideTitle), 0, CQuestSave::kResumeShop},
        {"statistics", kSubStateStatistics, CPhaseWord::Of(StatisticsPhase::Done), 0, CQuestSave::kResumeShop},
        {"after the level", kSubStateAfterLevel, CPhaseWord::Of(AfterLevelPhase::WaitForPlayer), 0, CQuestSave::kResumeShop},
        {"bonus level", kSubStateChallenge, CPhaseWord::Of(ChallengePhase::Play), 0, CQuestSave::kResumeStatistics},
        {"bonus level won", kSubStateChallenge, CPhaseWord::Of(ChallengePhase::Won), 0, CQuestSave::kResumeShop},
        {"shop fading in", kSubStateShop, CPhaseWord::Of(kPhaseStart), 1, CQuestSave::kResumeShop},
    };
    for (const Screen& screen : screens)
    {
        SCOPED_TRACE(screen.name);
        SaveAtShop(1, {"Quest.sav", "QuestAS1.sav"});
        fs::remove(path("QuestAS2.sav"));
        game->LevelParams().Set(0, 2);
        game->Keeper().LevelBegins();
        game->Board()->Counters().questTotals.SetInt(4321, kCounterScore);
        TestState(*game->Shop()).Items().freeStars = 2;
        // The record as its refresh in play leaves it: the level still in progress.
        game->flow.Enter(kStatePlaying, kSubStateNormalPlay, kPhaseStart);
        CQuestKeeperTestState(game->Keeper()).CopyGameIntoRecord(false).SetStatus(CQuestSave::kStatusUnsaved);
        game->flow.Enter(kStatePlaying, screen.subState, kPhaseStart);
        game->flow.SetPhase(screen.phase);
        CQuestKeeperTestState(game->Keeper()).SetShopSavePending(screen.shopSavePending != 0);

        game->SaveOnExit();

        for (const char* file : {"Quest.sav", "QuestAS1.sav"})
        {
            CQuestSave record;
            ASSERT_TRUE(record.Load(path(file).c_str())) << file;
            EXPECT_EQ(2, record.level) << file;
            EXPECT_EQ(file == std::string("Quest.sav") ? screen.resumePoint : CQuestSave::kResumeShop, record.resumePoint) << file;
            EXPECT_EQ(4321, record.counters.questTotals.GetInt(kCounterScore)) << file;
            EXPECT_EQ(2, record.stars) << file;
        }
        CQuestSave before;
        ASSERT_TRUE(before.Load(path("QuestAS2.sav").c_str()));
        EXPECT_EQ(1, before.level) << "the shop before the level won becomes the second autosave";
    }
}

// Every save is written whole or not at all: continuing takes the newest that loads and
// tells the player when a newer one could not be read.
TEST_F(QuestKeep, ContinuingTakesTheNewestSaveThatLoads)
{
    struct Case
    {
        std::vector<const char*> damaged;
        int level;  // of the record continued, 0 for none
        int resumePoint;
        const char* told;  // in the message box, "" for none
        bool unreadable = false;  // the player may not read the files, rather than cut short
    };
    const Case cases[] = {
        {{}, 5, CQuestSave::kResumeInLevel, ""},
        {{"Quest.sav"}, 4, CQuestSave::kResumeShop, "It was set aside as", true},
        {{"Quest.sav"}, 4, CQuestSave::kResumeShop, "It goes on from the shop before level 5."},
        {{"QuestAS1.sav"}, 5, CQuestSave::kResumeInLevel, ""},
        {{"QuestAS2.sav"}, 5, CQuestSave::kResumeInLevel, ""},
        {{"Quest.sav", "QuestAS1.sav"}, 3, CQuestSave::kResumeShop, "It goes on from the shop before level 4."},
        {{"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"}, 0, 0, "A new quest begins."},
    };
    for (const Case& c : cases)
    {
        const std::string name = c.damaged.empty() ? std::string("none") : std::string(c.damaged[0]) + " and on";
        SCOPED_TRACE("damaged: " + name + ", " + std::to_string(c.damaged.size()));
        // Level 5 in play, the shop before it, the shop before level 4.
        SaveAtShop(5, {"Quest.sav"}, CQuestSave::kResumeInLevel);
        SaveAtShop(4, {"QuestAS1.sav"});
        SaveAtShop(3, {"QuestAS2.sav"});
        for (const char* file : c.damaged)
        {
            if (c.unreadable)
            {
                ASSERT_EQ(0, test_support::TakeReadPermission(path(file)));
                continue;
            }
            // Cut short, as a copy broken off on another disk leaves it.
            const std::string bytes = ReadAll(path(file));
            std::ofstream(path(file), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        }
        test_support::ReadPermissionsHeld permissions;
        game = std::make_unique<CGame>(CRefPtr<CRenderer>());  // a new run: nothing told yet
        game->Folders().players = root + "Players/";
        game->AdoptForTest(CRefPtr<CPlayerSettings>(new CPlayerSettings("Ada")));
        game->AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
        testing::internal::CaptureStderr();
        // As the game does: the player's records are read when the player is chosen, and
        // the quest when Continue is clicked.
        game->LoadPlayerRecords();
        const bool loaded = game->Keeper().LoadNewestQuestSave();
        const std::string boxes = KeptBoxOnOneLine(testing::internal::GetCapturedStderr());
        EXPECT_EQ(c.level != 0, loaded);
        if (loaded)
        {
            EXPECT_EQ(c.level, game->QuestSave()->level);
            EXPECT_EQ(c.resumePoint, game->QuestSave()->resumePoint);
        }
        if (*c.told)
        {
            if (!c.unreadable)
            {
                EXPECT_NE(std::string::npos, boxes.find("The saved quest could not be read.")) << boxes;
            }
            EXPECT_NE(std::string::npos, boxes.find(KeptBoxOnOneLine(c.told))) << boxes;
        }
        else
            EXPECT_EQ(std::string::npos, boxes.find("could not be read")) << boxes;
    }
}

// A quest saved before the bonus level after its level goes on there; a record that
// says so of a level with no bonus level (a damaged or foreign file) goes on from the
// shop after the level, and a box that names where the quest goes on says the shop. (One
// of the last level, whose shop would lead past the quest, is damage: the reader's.)
TEST_F(QuestKeep, AQuestSavedBeforeABonusLevelItsLevelLacksGoesOnFromTheShop)
{
    const struct
    {
        int level;
        int resumePoint;
    } cases[] = {{5, CQuestSave::kResumeStatistics}, {7, CQuestSave::kResumeShop}, {40, CQuestSave::kResumeShop}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        SaveAtShop(c.level, {"QuestAS1.sav"}, CQuestSave::kResumeStatistics);
        std::ofstream(path("Quest.sav"), std::ios::binary) << "cut short";
        game = std::make_unique<CGame>(CRefPtr<CRenderer>());
        game->Folders().players = root + "Players/";
        game->AdoptForTest(CRefPtr<CPlayerSettings>(new CPlayerSettings("Ada")));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(game->Keeper().LoadNewestQuestSave());
        const std::string boxes = KeptBoxOnOneLine(testing::internal::GetCapturedStderr());
        EXPECT_EQ(c.level, game->QuestSave()->level);
        EXPECT_EQ(c.resumePoint, game->QuestSave()->resumePoint);
        const std::string where = c.resumePoint == CQuestSave::kResumeShop
                                      ? "the shop before level " + std::to_string(c.level + 1)
                                      : "the bonus level after level " + std::to_string(c.level);
        EXPECT_NE(std::string::npos, boxes.find("It goes on from " + where + ".")) << boxes;
    }
}

// A damaged or unreadable file of the player's is told once a run; a missing one (a new
// player) is not.
TEST_F(QuestKeep, AnUnreadableProfileIsToldOnce)
{
    testing::internal::CaptureStderr();
    game->LoadPlayerRecords();
    EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStderr().find("could not be read"))
        << "no trophies yet";
    std::ofstream(path("Trophies.dat"), std::ios::binary) << "xx";
    testing::internal::CaptureStderr();
    game->LoadPlayerRecords();
    game->LoadPlayerRecords();
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, boxes.find("This player's trophies could not be read.")) << boxes;
    EXPECT_EQ(boxes.find("trophies could not"), boxes.rfind("trophies could not")) << "once a run: " << boxes;
}
