// Every file the save-error box speaks for, saved on a full disk: the game reads the
// new content in its place while the disk is full, and the file on disk holds it after
// the next save of another file or a way out, never an older copy over a newer one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board/LevelKinds.h"
#include "board/LevelParams.h"
#include "engine/RefPtr.h"
#include "engine/SaveErrors.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/Options.h"
#include "game/QuestKeeper.h"
#include "platform/crt.h"
#include "saves/BestResults.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "saves/TutorialTips.h"
#include "tests/field/play_field_test_state.h"
#include "tests/game/quest_flow_fixture.h"
#include "tests/game/quest_keeper_test_state.h"

namespace fs = std::filesystem;

namespace {

// A change the player makes to what the file holds and the game's save of it, and
// what the file holds then.
struct SavedChange
{
    const char* how;
    std::function<bool()> save;
    const char* holds;
};

// One file: as it stood before (written with room), the changes, what the game reads in
// its place, and what the file's own loader reads of a file (a copy of it from disk).
struct SavedFile
{
    const char* name;
    std::string file;
    std::function<void()> before;
    const char* held;
    std::vector<SavedChange> changes;
    std::function<std::string()> readInGame;
    std::function<std::string(const std::string& file)> readIn;
};

}  // namespace

// The quest flow's game with every file of the player's and the shared ones in the
// test's folder: the trophies, the high scores, the best results, the options.
class RefusedSaves : public QuestFlow
{
protected:
    static constexpr int kBestLevel = 5;
    static constexpr int32_t kEnteredScore = 654321;
    static constexpr int kTrophy = CTrophies::kTrophyBestCombo;

    void SetUp() override
    {
        // Leftovers of a case before are written to its folder before that goes.
        crt::SetFileFaults({});
        crt::FinishLaterWrites();
        QuestFlow::SetUp();
        setenv("PLATFORM_MSGBOX", "stderr", 1);
        LoadStringTable(ORB_DATA_SRC_DIR "/Data/Txt/Strings.txt", ORB_DATA_SRC_DIR "/Data/TextID.dat");
        game->Folders().userConfig = root + "Config/";
        fs::create_directories(root + "Config");
        game->AdoptForTest(CRefPtr<CTrophies>(new CTrophies()));
        game->Hiscores().path = root + "Game0.tbl";
        CRefPtr<CBestResults> times(new CBestResults(kLastLevel)), scores(new CBestResults(kLastLevel));
        times->SetLinearDefaults(15, 1215);
        scores->SetScoreDefaults();
        game->AdoptForTest(times, scores);
        game->Board()->SetPlayer(game->Player(), 0);
        ASSERT_TRUE(game->Player()->Save(folder()));
        ResetSaveFailures();
    }

    void TearDown() override
    {
        crt::SetFileFaults({});
        crt::FinishLaterWrites();
        ResetSaveFailures();
        QuestFlow::TearDown();
    }

    static void DiskFull()
    {
        crt::FileFaults full;
        full.writeBudget = 0;
        crt::SetFileFaults(full);
    }

    // Until the writer thread has made what it holds of the file.
    static void WaitForWriter(const std::string& file)
    {
        while (crt::LaterWriteQueued(file.c_str()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // What stands on disk at `file`, copied by the standard library into a folder of its
    // own (no refused write kept for it), for a save's own loader to read from there.
    std::string CopyFromDisk(const std::string& file)
    {
        WaitForWriter(file);
        const fs::path copy = fs::path(root + "disk" + std::to_string(++copies)) / fs::path(file).filename();
        fs::create_directories(copy.parent_path());
        if (fs::exists(file))
            fs::copy_file(file, copy);
        return copy.string();
    }

    std::string Options() const { return root + "Config/Options.ini"; }
    std::string Trophies() const { return path("Trophies.dat"); }

    // A quest record at the shop before `level`.
    static CQuestSave AtShop(int level)
    {
        CQuestSave record;
        record.level = level;
        record.resumePoint = CQuestSave::kResumeShop;
        return record;
    }
    static std::string Level(const CQuestSave* record) { return record ? "level " + std::to_string(record->level) : "none"; }
    static std::string QuestIn(const std::string& file)
    {
        CQuestSave record;
        return Level(record.Load(file.c_str()) ? &record : nullptr);
    }
    void WriteQuestFiles()
    {
        ASSERT_TRUE(AtShop(5).Save(path("Quest.sav").c_str()));
        ASSERT_TRUE(AtShop(5).Save(path("QuestAS1.sav").c_str()));
        ASSERT_TRUE(AtShop(4).Save(path("QuestAS2.sav").c_str()));
    }

    static std::string TrophyLevel(const CTrophies& trophies) { return "trophy level " + std::to_string(trophies.levels[kTrophy]); }
    bool SetTrophy(int level, bool later)
    {
        game->Trophies()->levels[kTrophy] = level;
        if (!later)
            return game->Keeper().SaveTrophies();
        // An award's write, made by the writer thread and told with the next report.
        const int failures = SaveFailureCount();
        game->Keeper().TrophiesAwarded();
        WaitForWriter(Trophies());
        game->Keeper().ReportLaterSaves();
        return SaveFailureCount() == failures;
    }

    static std::string HiscoresIn(const std::string& file)
    {
        CHiscoresTable table;
        table.Load(file.c_str());
        for (int i = 0; i < table.count; ++i)
            if (table.GetScore(i) == kEnteredScore)
                return "entered";
        return "not entered";
    }

    static std::string BestIn(const std::string& file)
    {
        CBestResults best(kLastLevel);
        return best.Load(file.c_str()) ? "best " + std::to_string(best.GetValue(kBestLevel)) : "none";
    }

    static std::string TrophiesIn(const std::string& file)
    {
        CTrophies trophies;
        trophies.Load(file.c_str());
        return TrophyLevel(trophies);
    }

    // The players' list reads each player's settings from the player's folder.
    static std::string GemTipIn(const std::string& file)
    {
        CPlayerSettings player("Ada");
        player.Load(fs::path(file).parent_path().string());
        return "gem tip seen " + std::to_string(player.tipsSeen[TipSeenSlot(TutorialTip::Gem)]);
    }

    static std::string OptionsIn(const std::string& file)
    {
        CSoundOptions sound;
        CGameOptions options;
        sound.Load(file.c_str());
        options.Load(file.c_str());
        return "music " + std::to_string(int(sound.musicVolume * 100.0f + 0.5f)) + ", profile " + options.profile;
    }
    bool SetMusic(float volume)
    {
        game->soundOptions.musicVolume = volume;
        return game->SaveSoundOptions();
    }
    bool SetProfile(const char* name)
    {
        game->gameOptions.profile = name;
        return game->SaveGameOptions();
    }

    // The quest save and the autosaves: the keeper's saves, Continue's read and a life
    // lost's.
    std::vector<SavedFile> QuestFiles()
    {
        auto saveRecord = [this](int level, const char* name) {
            return [this, level, name] {
                CQuestKeeperTestState(game->Keeper()).SetRecord(AtShop(level));
                return game->Keeper().SaveQuest(name);
            };
        };
        auto before = [this] { WriteQuestFiles(); };
        // A life lost reads an autosave only as the shop before its level (or, for the last
        // life, before the level before): the levels lost here are the ones after what the
        // changes write, so that the file as it stood before them is no read of the loss's.
        auto lossIn = [this](int level, bool lastLife) {
            return [this, level, lastLife] {
                game->LevelParams().level = level;
                return Level(game->Keeper().ReloadAfterLoss(lastLife, false));
            };
        };
        return {
            {"the quest save", path("Quest.sav"), before, "level 5",
             {{"the keeper's save of its record", saveRecord(7, "Quest.sav"), "level 7"}},
             [this] { return Level(game->Keeper().LoadNewestQuestSave()); }, QuestIn},
            {"the first autosave", path("QuestAS1.sav"), before, "level 5",
             {{"the shop's save", saveRecord(4, "QuestAS1.sav"), "level 4"},
              {"the copy of the second after a lost level", [this] { return game->Keeper().CopyAutosave(true); },
               "level 4"}},
             lossIn(5, false), QuestIn},
            {"the second autosave", path("QuestAS2.sav"), before, "level 4",
             {{"the autosaves moved on", [this] { return game->Keeper().RotateAutosaves(true); }, "level 5"}},
             lossIn(7, true), QuestIn},
        };
    }

    // The trophies and the settings: the keeper's saves, an award's, a tip's; read as
    // choosing the player and the players' list read them.
    std::vector<SavedFile> PlayerFiles()
    {
        return {
            {"the trophies", Trophies(), [this] { ASSERT_TRUE(SetTrophy(1, false)); }, "trophy level 1",
             {{"the keeper's save", [this] { return SetTrophy(2, false); }, "trophy level 2"},
              {"an award's write by the writer thread", [this] { return SetTrophy(2, true); }, "trophy level 2"}},
             [this] {
                 game->LoadPlayerRecords();
                 return TrophyLevel(*game->Trophies());
             },
             TrophiesIn},
            {"the player's settings", path("Settings.ini"), [] {}, "gem tip seen 0",
             {{"the keeper's save",
               [this] {
                   game->Player()->tipsSeen[TipSeenSlot(TutorialTip::Gem)] = 1;
                   return game->Keeper().SaveSettings();
               },
               "gem tip seen 1"},
              {"a tip closed on the board",
               [this] {
                   const int failures = SaveFailureCount();
                   CPlayFieldTestState(*game->Board()).SetTutorialStep(TutorialTip::Gem);
                   game->Board()->CloseTutorialStep(1);
                   return SaveFailureCount() == failures;
               },
               "gem tip seen 1"}},
             [this] { return GemTipIn(path("Settings.ini")); }, GemTipIn},
        };
    }

    // The high scores, the best results and the options: the game's saves, and the loads
    // its start makes of them.
    std::vector<SavedFile> SharedFiles()
    {
        return {
            {"the high scores", root + "Game0.tbl", [this] { ASSERT_TRUE(game->SaveHighScores()); }, "not entered",
             {{"a quest's score entered",
               [this] {
                   game->Hiscores().Insert(kEnteredScore, "Ada", GUID{});
                   return game->SaveHighScores();
               },
               "entered"}},
             [this] { return HiscoresIn(root + "Game0.tbl"); }, HiscoresIn},
            {"the best results", root + "Sc.bst",
             [this] {
                 game->BestScores()->SetResult(500, kBestLevel, "Bob");
                 ASSERT_TRUE(game->KeepLevelBests(nullptr));
             },
             "best 500",
             {{"a level's best score",
               [this] {
                   game->BestScores()->SetResult(999999, kBestLevel, "Ada");
                   return game->KeepLevelBests(nullptr);
               },
               "best 999999"}},
             [this] { return BestIn(root + "Sc.bst"); }, BestIn},
            {"the options", Options(),
             [this] {
                 ASSERT_TRUE(SetMusic(0.5f));
                 ASSERT_TRUE(SetProfile("Ada"));
             },
             "music 50, profile Ada",
             {{"the music volume", [this] { return SetMusic(0.2f); }, "music 20, profile Ada"},
              {"the player chosen", [this] { return SetProfile("Bea"); }, "music 50, profile Bea"}},
             [this] { return OptionsIn(Options()); }, OptionsIn},
        };
    }

    std::vector<SavedFile> SavedFiles()
    {
        std::vector<SavedFile> files = QuestFiles();
        for (std::vector<SavedFile> more : {PlayerFiles(), SharedFiles()})
            files.insert(files.end(), more.begin(), more.end());
        return files;
    }

    int copies = 0;
};

// Refused on a full disk, each save reports the failure; while the disk is still full
// the game's own read of the file (Continue, a life lost, the player's records read
// again, the tables' and the options' loads) gives the new content; with room again the
// next save of another file, or a way out, leaves the new content on disk.
TEST_F(RefusedSaves, AFileAFullDiskRefusedReadsNewAndIsWrittenByTheNextSaveOrAWayOut)
{
    // With room again: a save of another file, or a way out.
    struct WayOn
    {
        const char* how;
        std::function<void(const SavedFile&)> run;
    };
    const WayOn waysOn[] = {
        {"the next save, of another file",
         [this](const SavedFile& saved) {
             if (saved.file == Options())
                 ASSERT_TRUE(game->SaveHighScores());
             else
                 ASSERT_TRUE(SetMusic(0.9f));
         }},
        {"a way out", [this](const SavedFile&) { game->SaveOnExit(); }},
    };
    for (const SavedFile& saved : SavedFiles())
        for (const SavedChange& change : saved.changes)
            for (const WayOn& way : waysOn)
            {
                SCOPED_TRACE(std::string(saved.name) + ", " + change.how + ", then " + way.how);
                SetUp();
                testing::internal::CaptureStderr();
                saved.before();
                ASSERT_EQ(saved.held, saved.readIn(CopyFromDisk(saved.file))) << "as it stood";

                DiskFull();
                EXPECT_FALSE(change.save());
                EXPECT_GT(SaveFailureCount(), 0) << "told";
                EXPECT_EQ(change.holds, saved.readInGame()) << "read while the disk is full";

                crt::SetFileFaults({});
                way.run(saved);
                EXPECT_EQ(change.holds, saved.readIn(CopyFromDisk(saved.file))) << "on disk";
                testing::internal::GetCapturedStderr();
            }
}

// A refused copy never lands over a newer save of the file made with room: a way out
// leaves the newer one. For the options the newer save adds to the refused content.
TEST_F(RefusedSaves, ARefusedCopyNeverLandsOverANewerSave)
{
    struct Case
    {
        const char* name;
        std::string file;
        std::function<bool()> refused, newer;
        std::function<std::string(const std::string& file)> readIn;
        const char* holds;
    };
    const Case cases[] = {
        {"the quest save", path("Quest.sav"),
         [this] {
             CQuestKeeperTestState(game->Keeper()).SetRecord(AtShop(7));
             return game->Keeper().SaveQuest("Quest.sav");
         },
         [this] {
             CQuestKeeperTestState(game->Keeper()).SetRecord(AtShop(8));
             return game->Keeper().SaveQuest("Quest.sav");
         },
         QuestIn, "level 8"},
        {"the trophies, refused by the writer thread", Trophies(), [this] { return SetTrophy(2, true); },
         [this] { return SetTrophy(3, false); },
         TrophiesIn, "trophy level 3"},
        {"the options", Options(), [this] { return SetMusic(0.2f); }, [this] { return SetProfile("Bea"); },
         OptionsIn, "music 20, profile Bea"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        testing::internal::CaptureStderr();
        DiskFull();
        EXPECT_FALSE(c.refused());
        crt::SetFileFaults({});
        EXPECT_TRUE(c.newer());
        EXPECT_EQ(c.holds, c.readIn(CopyFromDisk(c.file))) << "the newer save";
        game->SaveOnExit();
        EXPECT_EQ(c.holds, c.readIn(CopyFromDisk(c.file))) << "after a way out";
        testing::internal::GetCapturedStderr();
    }
}

// A level's new best results are saved by a way out before its last pass of writes: a
// full disk's refusal of them is tried again by that pass and named among what it could
// not write, on standard error too, and a pass with room again writes them.
TEST_F(RefusedSaves, BestResultsAWayOutSavesAreTriedAgainByItsLastPass)
{
    game->BestScores()->SetResult(500, kBestLevel, "Bob");
    ASSERT_TRUE(game->KeepLevelBests(nullptr));
    testing::internal::CaptureStderr();
    game->BestScores()->SetResult(999999, kBestLevel, "Ada");
    DiskFull();
    game->SaveOnExit();
    const std::string told = testing::internal::GetCapturedStderr();
    const std::vector<std::string> kept = crt::RefusedWritePaths();
    crt::SetFileFaults({});

    const fs::path scores = fs::path(root + "Sc.bst");
    EXPECT_NE(std::string::npos, told.find("Still not saved (kept in memory for the next save): " + scores.string()))
        << told;
    EXPECT_NE(kept.end(), std::find_if(kept.begin(), kept.end(), [](const std::string& path) {
                  return fs::path(path).filename() == "Sc.bst";
              }));
    EXPECT_EQ("best 500", BestIn(CopyFromDisk(root + "Sc.bst"))) << "the disk still full";
    game->SaveOnExit();
    EXPECT_EQ("best 999999", BestIn(CopyFromDisk(root + "Sc.bst"))) << "with room again";
}
