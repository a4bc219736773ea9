// Player profiles: the folder scan, case-insensitive look-ups, creation and removal
// that never reach beyond the direct children of the players folder, and the
// per-player settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/PathCheck.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "saves/Profiles.h"
#include "tests/support/append_only.h"
#include "tests/support/log_file.h"
#include "tests/support/pipe_guard.h"
#include "tests/support/writer_hold.h"

namespace fs = std::filesystem;

namespace {

class ProfilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = fs::path(::testing::TempDir()) /
               (std::string("profiles_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        players = base / "Players";
        fs::create_directories(players);
        root = players.string() + "/";
    }
    // A save refused in the test's folder goes with it, as the folder does.
    void TearDown() override
    {
        crt::ForgetRefusedWrites(base.string().c_str());
        fs::remove_all(base);
    }

    void MakeFile(const fs::path& path, const std::string& text = "")
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    std::vector<std::string> Names(const CProfileList& list) const
    {
        std::vector<std::string> out;
        for (const auto& p : list.profiles)
            out.push_back(p->name);
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path base;
    fs::path players;
    std::string root;
};

TEST_F(ProfilesTest, ScanFindsFolderProfilesOnly)
{
    fs::create_directory(players / "Ada");
    fs::create_directory(players / "TwelveLetter"); // 12: still a profile
    fs::create_directory(players / "ThirteenChars"); // 13: not
    MakeFile(players / "Bert");                      // a file, not a folder

    CProfileList list(root);
    EXPECT_EQ((std::vector<std::string>{"Ada", "TwelveLetter"}), Names(list));
    // A profile folder without settings gets the defaults, written whole at once.
    std::ifstream written(players / "Ada" / "Settings.ini");
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    for (const char* line : {"[Main]", "Veteran=0", "SingleTutorial=1", "QuestTutorial=1", "[QuestTut]", "Base=0", "Shop=0"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing from:\n" << text;
    const CPlayerSettings& ada = *list.profiles[size_t(list.Find("ada"))];
    EXPECT_EQ(0, ada.veteran);
    EXPECT_EQ(1, ada.singleTutorial);
    EXPECT_EQ(1, ada.questTutorial);
}

TEST_F(ProfilesTest, FindIgnoresCase)
{
    fs::create_directory(players / "Marta");
    CProfileList list(root);
    EXPECT_EQ(0, list.Find("MARTA"));
    EXPECT_EQ(0, list.Find("marta"));
    EXPECT_EQ(-1, list.Find("Mart"));
    EXPECT_EQ(-1, list.Find(""));
}

TEST_F(ProfilesTest, CreateMakesOneNewDirectChild)
{
    CProfileList list(root);
    EXPECT_TRUE(list.Create("Quill"));
    ASSERT_EQ(0, list.Find("Quill"));
    EXPECT_TRUE(fs::is_directory(players / "Quill"));
    EXPECT_TRUE(fs::exists(players / "Quill" / "Settings.ini")); // made by the scan's load
    EXPECT_EQ(1, list.profiles[0]->questTutorial);

    EXPECT_FALSE(list.Create("Quill")); // exists already
    EXPECT_EQ(1u, list.profiles.size());
}

TEST_F(ProfilesTest, NamesThatAreNotPlainChildrenAreRefused)
{
    CProfileList list(root);
    for (const char* name : {"", ".", "..", "../Escape", "a\\b", "a/b", "FarTooLongName", "a\nb", "a:b"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(list.Create(name));
    }
    EXPECT_FALSE(fs::exists(base / "Escape"));
    EXPECT_TRUE(list.profiles.empty());
}

TEST_F(ProfilesTest, RemoveDeletesOnlyTheNamedProfile)
{
    fs::create_directory(players / "Keep");
    fs::create_directory(players / "Gone");
    MakeFile(players / "Gone" / "Quest.sav", "PSAV");
    MakeFile(players / "Keep" / "Quest.sav", "PSAV");
    MakeFile(base / "Outside.txt", "x");
    CProfileList list(root);

    list.Remove("");
    list.Remove(".");
    list.Remove("..");
    list.Remove("Nobody");
    EXPECT_EQ(2u, list.profiles.size());
    EXPECT_TRUE(fs::exists(base / "Outside.txt"));
    EXPECT_TRUE(fs::exists(players));

    list.Remove("gONE");
    EXPECT_EQ((std::vector<std::string>{"Keep"}), Names(list));
    EXPECT_FALSE(fs::exists(players / "Gone"));
    EXPECT_TRUE(fs::exists(players / "Keep" / "Quest.sav"));
}

TEST_F(ProfilesTest, ScanSkipsLinksAndNamesTheEntryCouldNotType)
{
    fs::create_directory(players / "Good_Name-1");
    fs::create_directory(base / "Elsewhere");
    fs::create_directory_symlink(base / "Elsewhere", players / "Linked");
    for (const char* name : {"x\\..\\..", "a.b", "new\nline", "tab\tname", "bell\a", "semi;colon", "a=b"})
        fs::create_directory(players / name);

    CProfileList list(root);
    EXPECT_EQ((std::vector<std::string>{"Good_Name-1"}), Names(list));
    // A skipped folder is not even given a settings file.
    EXPECT_FALSE(fs::exists(base / "Elsewhere" / "Settings.ini"));
    EXPECT_FALSE(fs::exists(players / "x\\..\\.." / "Settings.ini"));
}

TEST_F(ProfilesTest, RemovingALinkedProfileNeverTouchesWhatItPointsTo)
{
    fs::create_directory(base / "Elsewhere");
    MakeFile(base / "Elsewhere" / "Quest.sav", "PSAV");
    fs::create_directory_symlink(base / "Elsewhere", players / "Linked");
    CProfileList list(root);
    list.Remove("Linked");
    DeleteProfileFolder(root + "Linked");
    EXPECT_TRUE(fs::exists(base / "Elsewhere" / "Quest.sav"));
    EXPECT_TRUE(fs::is_symlink(players / "Linked"));

    // Inside a real profile a link is the player's, whatever its name (the game makes
    // none): it stays, never followed, and so does the folder.
    fs::create_directory(players / "Real");
    fs::create_symlink(base / "Elsewhere" / "Quest.sav", players / "Real" / "Quest.sav");
    list.Scan();
    EXPECT_EQ(PlayerDeletion::OthersStay, DeleteProfileFolder(root + "Real").outcome);
    EXPECT_TRUE(fs::is_symlink(players / "Real" / "Quest.sav"));
    EXPECT_TRUE(fs::exists(base / "Elsewhere" / "Quest.sav"));
}

TEST_F(ProfilesTest, ScanClearsTemporaryFilesThatAnInterruptedSaveLeft)
{
    fs::create_directory(players / "Ada");
    MakeFile(players / "Ada" / ".Quest.sav.partial-a1B2c3", "PSA");
    MakeFile(players / "Ada" / ".Settings.ini.partial-XyZ789", "[Ma");
    MakeFile(players / "Ada" / "Quest.sav", "PSAV");
    MakeFile(players / "Ada" / ".hidden", "mine");
    MakeFile(players / "Ada" / "Notes.partial-abcdef", "mine");
    CProfileList list(root);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(players / "Ada"))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{".hidden", "Notes.partial-abcdef", "Quest.sav", "Settings.ini"}), left);
}

TEST_F(ProfilesTest, SettingsSaveKeepsOtherLinesAndReportsAFailure)
{
    fs::create_directory(players / "Ada");
    MakeFile(players / "Ada" / "Settings.ini", "; mine\n[Main]\nVeteran=0\n");
    CPlayerSettings ada("Ada");
    ada.veteran = 1;
    ada.tipsSeen[TipSeenSlot(TutorialTip::Shop)] = 1;
    EXPECT_TRUE(ada.Save(root + "Ada"));
    std::ifstream in(players / "Ada" / "Settings.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(0u, text.find("; mine\n[Main]\nVeteran=1\n"));
    EXPECT_NE(std::string::npos, text.find("Shop=1"));
    EXPECT_FALSE(ada.Save(root + "Nobody"));  // no folder to write into
}

// What a deletion does with what a player's folder holds, what the list holds after it,
// and what making the name again then meets: the folder goes, and the name makes a new
// player with none of the old files; or, while the folder holds what the game did not put
// there (which it never deletes) or what the disk will not let go, the folder and the
// player stay, listed, and the name is one the list already holds.
TEST_F(ProfilesTest, ADeletionTakesTheFolderOrLeavesThePlayerListedAndSaysWhatStays)
{
    enum class Kind { File, Folder, Link, Pipe };
    using Entries = std::vector<std::pair<std::string, Kind>>;
    const struct
    {
        const char* name;
        Entries holds; // beside Settings.ini and Quest.sav
        const char* growingOnly; // a file the disk will not remove (append-only)
        PlayerDeletion outcome;
        std::vector<std::string> left;
    } cases[] = {
        {"the player's files", {{"QuestAS1.sav", Kind::File}, {"Trophies.dat", Kind::File}}, nullptr,
         PlayerDeletion::Deleted, {}},
        {"what the game set aside", {{"Quest.sav.unreadable", Kind::Folder}, {"Trophies.dat.unreadable2", Kind::File}},
         nullptr, PlayerDeletion::Deleted, {}},
        {"a folder in a save's place made by hand", {{"QuestAS1.sav", Kind::Folder}}, nullptr,
         PlayerDeletion::OthersStay, {"QuestAS1.sav (a folder)"}},
        {"a folder of a short name", {{"Notes", Kind::Folder}}, nullptr, PlayerDeletion::OthersStay,
         {"Notes (a folder)"}},
        {"a folder of a long name", {{"My screenshots", Kind::Folder}}, nullptr, PlayerDeletion::OthersStay,
         {"My screenshots (a folder)"}},
        {"a file of a long name", {{"a_very_long_name.txt", Kind::File}}, nullptr, PlayerDeletion::OthersStay,
         {"a_very_long_name.txt"}},
        {"a name that only looks set aside", {{"Quest.sav.unreadable.txt", Kind::File}}, nullptr,
         PlayerDeletion::OthersStay, {"Quest.sav.unreadable.txt"}},
        {"a file of a long name that only looks a save's temporary file",
         {{".my_long_notes_file.partial-abc123", Kind::File}}, nullptr, PlayerDeletion::OthersStay,
         {".my_long_notes_file.partial-abc123"}},
        {"a file named as a temporary file of a name the game never writes",
         {{".my_notes.txt.partial-abc123", Kind::File}}, nullptr, PlayerDeletion::OthersStay,
         {".my_notes.txt.partial-abc123"}},
        {"another such, of a short name", {{".notes.partial-abc123", Kind::File}}, nullptr,
         PlayerDeletion::OthersStay, {".notes.partial-abc123"}},
        {"a link named as the trophies' temporary file", {{".Trophies.dat.partial-abcdef", Kind::Link}}, nullptr,
         PlayerDeletion::OthersStay, {".Trophies.dat.partial-abcdef"}},
        {"a link in an autosave's place", {{"QuestAS1.sav", Kind::Link}}, nullptr, PlayerDeletion::OthersStay,
         {"QuestAS1.sav"}},
        {"a pipe named as a save's temporary file", {{".Quest.sav.partial-abcdef", Kind::Pipe}}, nullptr,
         PlayerDeletion::OthersStay, {".Quest.sav.partial-abcdef"}},
        {"a file the disk will not remove", {}, "Settings.ini", PlayerDeletion::Refused, {"Settings.ini"}},
        {"a save's temporary file a killed run left, which the disk will not remove",
         {{".Quest.sav.partial-a1B2c3", Kind::File}}, ".Quest.sav.partial-a1B2c3", PlayerDeletion::Refused,
         {".Quest.sav.partial-a1B2c3"}},
    };
    MakeFile(base / "Trophies.dat", "elsewhere");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path ada = players / "Ada";
        fs::remove_all(ada);
        fs::create_directory(ada);
        MakeFile(ada / "Settings.ini", "[Main]\nVeteran=1\n");
        MakeFile(ada / "Quest.sav", "PSAV");
        for (const auto& [entry, kind] : c.holds)
        {
            if (kind == Kind::Folder)
                fs::create_directories(ada / entry / "inside");
            else if (kind == Kind::Link)
                fs::create_symlink(base / "Trophies.dat", ada / entry);
            else if (kind == Kind::Pipe)
                ASSERT_TRUE(test_support::MakePipe(ada / entry));
            else
                MakeFile(ada / entry, "x");
        }
        std::optional<test_support::AppendOnlyFile> stuck;
        if (c.growingOnly)
        {
            stuck.emplace((ada / c.growingOnly).string());
            if (!stuck->Held())
                continue; // the attribute cannot be had here
        }
        CProfileList list(root);

        const PlayerDeletionResult result = list.Remove("Ada");
        stuck.reset();
        EXPECT_EQ(c.outcome, result.outcome);
        EXPECT_EQ(c.left, result.left);
        EXPECT_EQ(c.outcome == PlayerDeletion::Refused, result.error != 0) << result.error;
        const bool stays = c.outcome != PlayerDeletion::Deleted;
        EXPECT_EQ(stays, fs::exists(ada));
        EXPECT_EQ(stays, list.Find("Ada") >= 0) << "the list holds the player while the folder stands";
        if (c.outcome == PlayerDeletion::OthersStay)
        {
            EXPECT_TRUE(fs::exists(ada / "Quest.sav")) << "nothing of the player's is deleted";
            for (const auto& [entry, kind] : c.holds)
                EXPECT_TRUE(fs::exists(fs::symlink_status(kind == Kind::Folder ? ada / entry / "inside" : ada / entry)))
                    << entry;
        }
        // The list read again agrees; making the name again makes a new player where the
        // folder went, and is refused as a name the list holds where it stayed.
        list.Scan();
        EXPECT_EQ(stays, list.Find("Ada") >= 0);
        if (!stays)
        {
            ASSERT_TRUE(list.Create("Ada"));
            EXPECT_FALSE(fs::exists(ada / "Quest.sav"));
            EXPECT_EQ(0, list.profiles[size_t(list.Find("Ada"))]->veteran);
        }
        else
        {
            int error = 0;
            EXPECT_FALSE(list.Create("Ada", &error));
            EXPECT_EQ(EEXIST, error);
            EXPECT_GE(list.Find("Ada"), 0);
        }
    }
}

// Saves a full disk refused, kept in memory, and a folder the disk will not let go (the
// kept settings' older file cannot be removed): the player stays listed, their kept
// settings still read in place of that file, and a kept save never on disk stays kept.
TEST_F(ProfilesTest, ARefusedDeletionKeepsThePlayersSavesKeptInMemory)
{
    const fs::path ada = players / "Ada";
    fs::create_directory(ada);
    MakeFile(ada / "Settings.ini", "[Main]\nVeteran=0\n");
    CPlayerSettings kept("Ada");
    kept.veteran = 1;
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    const bool saved = kept.Save(root + "Ada");
    const bool autosaved = crt::WriteFileAtomic((root + "Ada\\QuestAS1.sav").c_str(), "PSAV", 4, crt::IfRefused::Keep);
    crt::SetFileFaults({});
    ASSERT_FALSE(saved || autosaved);
    CProfileList list(root);
    test_support::AppendOnlyFile stuck((ada / "Settings.ini").string());
    if (!stuck.Held())
        GTEST_SKIP() << "the attribute cannot be had here";

    EXPECT_EQ(PlayerDeletion::Refused, list.Remove("Ada").outcome);
    EXPECT_GE(list.Find("Ada"), 0);
    EXPECT_TRUE(crt::RefusedWriteKept((root + "Ada\\Settings.ini").c_str()));
    CPlayerSettings read("Ada");
    read.Load(root + "Ada");
    EXPECT_EQ(1, read.veteran) << "the kept settings";
    EXPECT_TRUE(crt::RefusedWriteKept((root + "Ada\\QuestAS1.sav").c_str())) << "never on disk, kept with the folder";
}

// A player deleted while the writer thread writes one of their files, held at its flush
// with its temporary file in their folder: that file is the game's own, and the deletion
// takes it without waiting for the write, which is called off (never lands, nor is told
// as a save refused). What the player put there still stops the deletion and is all it
// names; the write then lands.
TEST_F(ProfilesTest, ADeletionMeetingAWriteUnderWayTakesItsTemporaryFile)
{
    const struct
    {
        const char* name;
        bool older;          // Trophies.dat stands already
        const char* foreign; // what the player put beside it
    } cases[] = {
        {"a file written again", true, nullptr},
        {"a file's first write", false, nullptr},
        {"beside what the player put there", true, "a_very_long_name.txt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path ada = players / "Ada";
        fs::remove_all(ada);
        fs::create_directory(ada);
        MakeFile(ada / "Quest.sav", "PSAV");
        if (c.older)
            MakeFile(ada / "Trophies.dat", "old");
        if (c.foreign)
            MakeFile(ada / c.foreign, "mine");
        CProfileList list(root);
        const std::string trophies = root + "Ada\\Trophies.dat";
        PlayerDeletionResult result;
        {
            test_support::WriterHold held;
            crt::WriteFileAtomicLater(trophies.c_str(), "new", 3, crt::IfRefused::Keep);
            ASSERT_TRUE(held.AwaitHeld());
            result = list.Remove("Ada");
            EXPECT_TRUE(held.Release()) << "the deletion waited for the write";
        }
        const bool stays = c.foreign != nullptr;
        EXPECT_EQ(stays ? PlayerDeletion::OthersStay : PlayerDeletion::Deleted, result.outcome);
        EXPECT_EQ(stays ? std::vector<std::string>{c.foreign} : std::vector<std::string>{}, result.left);
        EXPECT_EQ(stays, fs::exists(ada)) << "the folder never comes back for the write";
        if (stays)
        {
            std::ifstream in(ada / "Trophies.dat", std::ios::binary);
            EXPECT_EQ("new", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        EXPECT_FALSE(crt::RefusedWriteKept(trophies.c_str()));
        for (const crt::FinishedWrite& write : crt::TakeFinishedLaterWrites())
            EXPECT_TRUE(write.written) << write.path << " told as not saved";
    }
}

// What the game set aside in a player's folder (an unreadable save, a folder that stood
// in a save's place, whatever it holds) goes with the player: the player does not come
// back. A link in it is removed, never followed.
TEST_F(ProfilesTest, RemovingAPlayerTakesWhatTheGameSetAsideInTheirFolder)
{
    fs::create_directory(base / "Elsewhere");
    MakeFile(base / "Elsewhere" / "Keep.txt", "outside");
    const fs::path ada = players / "Ada";
    fs::create_directories(ada / "Quest.sav.unreadable2" / "inner");
    MakeFile(ada / "Quest.sav.unreadable2" / "inner" / "a_very_long_name.txt");
    fs::create_directory_symlink(base / "Elsewhere", ada / "Quest.sav.unreadable2" / "link");
    MakeFile(ada / "Trophies.dat.unreadable", "garbled");
    MakeFile(ada / "Quest.sav", "PSAV");
    CProfileList list(root);
    ASSERT_EQ((std::vector<std::string>{"Ada"}), Names(list));

    list.Remove("Ada");
    EXPECT_FALSE(fs::exists(ada));
    list.Scan();
    EXPECT_TRUE(list.profiles.empty());
    EXPECT_TRUE(fs::exists(base / "Elsewhere" / "Keep.txt"));

    // A name that only looks set aside is no file of the game's: it stays, and the folder.
    fs::create_directory(players / "Bob");
    MakeFile(players / "Bob" / "Quest.sav.unreadable.txt");
    list.Scan();
    list.Remove("Bob");
    EXPECT_TRUE(fs::exists(players / "Bob" / "Quest.sav.unreadable.txt"));
}

TEST_F(ProfilesTest, SettingsReadTheirFlagsByTheFileRules)
{
    fs::create_directory(players / "Vet");
    MakeFile(players / "Vet" / "Settings.ini",
             "[Main]\nVeteran=1\nSingleTutorial=x\nQuestTutorial=1\n[QuestTut]\nBase=1\nGem=2\nShop=1\n");
    CProfileList list(root);
    const CPlayerSettings& vet = *list.profiles[0];
    EXPECT_EQ(1, vet.veteran);
    EXPECT_EQ(1, vet.singleTutorial); // anything but a leading '0'
    EXPECT_EQ(0, vet.questTutorial);  // a veteran has seen the quest's tutorial
    EXPECT_EQ(1, vet.tipsSeen[TipSeenSlot(TutorialTip::Base)]);
    EXPECT_EQ(0, vet.tipsSeen[TipSeenSlot(TutorialTip::Gem)]); // only 1 counts
    EXPECT_EQ(1, vet.tipsSeen[TipSeenSlot(TutorialTip::Shop)]);
}

// Every switch of a hand-edited settings file at an extreme: each reads by its rule,
// and each text other than "0" and "1" is named in the log.
TEST_F(ProfilesTest, ExtremeSettingsReadByTheirRulesAndAreLogged)
{
    fs::create_directory(players / "Wild");
    for (const std::string v : {"99999999999", "-99999999999", "nan"})
    {
        std::string text = "[Main]\nVeteran=" + v + "\nSingleTutorial=" + v + "\nQuestTutorial=" + v + "\n[QuestTut]\n";
        for (const char* tip : {"Base", "Gem", "Wrong", "Timer", "Sandbox", "Bonus", "Totem", "Lock", "Steel", "Shop"})
            text += std::string(tip) + "=" + v + "\n";
        MakeFile(players / "Wild" / "Settings.ini", text);
        const test_support::LogToFile logged((base / "Objects.log").string());
        CPlayerSettings wild("Wild");
        wild.Load(root + "Wild");
        EXPECT_EQ(0, wild.veteran) << v;
        EXPECT_EQ(1, wild.singleTutorial) << v;
        EXPECT_EQ(1, wild.questTutorial) << v;
        for (int seen : wild.tipsSeen)
            EXPECT_EQ(0, seen) << v;
        const std::string log = test_support::ReadLogFile();
        EXPECT_EQ(13, std::count(log.begin(), log.end(), '\n')) << log;
        EXPECT_NE(std::string::npos, log.find("Settings.ini Veteran=" + v + ", using 0")) << log;
    }
}

TEST_F(ProfilesTest, SettingsSaveAndLoadBack)
{
    fs::create_directory(players / "Rhea");
    CPlayerSettings rhea("Rhea");
    rhea.singleTutorial = 0;
    rhea.tipsSeen[TipSeenSlot(TutorialTip::Lock)] = 1;
    rhea.Save(root + "Rhea");

    CPlayerSettings back("Rhea");
    back.Load(root + "Rhea");
    EXPECT_EQ(0, back.veteran);
    EXPECT_EQ(0, back.singleTutorial);
    EXPECT_EQ(1, back.questTutorial);
    EXPECT_EQ(1, back.tipsSeen[TipSeenSlot(TutorialTip::Lock)]);
    back.ResetQuestTutorials();
    for (int seen : back.tipsSeen)
        EXPECT_EQ(0, seen);
}

}  // namespace

namespace {

// How much of a player's settings file reads: all of it, some of it (a file cut short),
// or none (garbled, too large to be a settings file, or a folder in its place). A file
// not there yet, or empty as older versions left a new player's, holds nothing lost.
TEST_F(ProfilesTest, SettingsFileReadsWholeInPartOrNotAtAll)
{
    fs::create_directory(players / "Ada");
    CPlayerSettings ada("Ada");
    ada.veteran = 1;
    ASSERT_TRUE(ada.Save(root + "Ada"));
    const fs::path file = players / "Ada" / "Settings.ini";
    std::string whole;
    {
        std::ifstream in(file, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const struct
    {
        const char* name;
        std::string text;  // "" with `folder`: a folder in the file's place
        bool folder;
        SettingsFileRead read;
    } cases[] = {
        {"as saved", whole, false, SettingsFileRead::Whole},
        {"empty", "", false, SettingsFileRead::Whole},
        {"halved", whole.substr(0, whole.size() / 2), false, SettingsFileRead::InPart},
        {"a value garbled", "[Main]\nVeteran=\x9c\x01\n" + whole.substr(whole.find("SingleTutorial")), false,
         SettingsFileRead::InPart},
        {"garbled", std::string("\x8f\x12[M\xe1in\x03Vet\x00ran\xfe=1", 18), false, SettingsFileRead::Unreadable},
        {"over 1 MiB", whole + std::string(1100000, ' '), false, SettingsFileRead::Unreadable},
        {"a folder", "", true, SettingsFileRead::Unreadable},
    };
    for (const auto& c : cases)
    {
        fs::remove_all(file);
        if (c.folder)
            fs::create_directory(file);
        else
            MakeFile(file, c.text);
        EXPECT_EQ(CheckPlayerSettingsFile(root + "Ada"), c.read) << c.name;
    }
    fs::remove_all(file);
    EXPECT_EQ(CheckPlayerSettingsFile(root + "Ada"), SettingsFileRead::Whole) << "not there yet";
}

// Settings a full disk refused are kept in memory in place of the file, and read as the
// file whatever stands on disk: a folder put there since reads as the kept settings.
TEST_F(ProfilesTest, KeptSettingsReadWholeOverAFolderInTheirPlace)
{
    fs::create_directory(players / "Ada");
    CPlayerSettings ada("Ada");
    ada.veteran = 1;
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    const bool saved = ada.Save(root + "Ada");
    crt::SetFileFaults({});
    ASSERT_FALSE(saved);
    ASSERT_TRUE(crt::RefusedWriteKept((root + "Ada\\Settings.ini").c_str()));
    fs::create_directory(players / "Ada" / "Settings.ini");

    EXPECT_EQ(SettingsFileRead::Whole, CheckPlayerSettingsFile(root + "Ada"));
    CPlayerSettings read("Ada");
    read.Load(root + "Ada");
    EXPECT_EQ(1, read.veteran) << "the kept settings";

    crt::ForgetRefusedWrites((root + "Ada").c_str());
    EXPECT_EQ(SettingsFileRead::Unreadable, CheckPlayerSettingsFile(root + "Ada")) << "the folder alone";
}

// Settings and options a full disk refused, then a folder put in their place: the check
// of a player's settings asks the disk and sets the folder aside, and room again writes
// the kept text over the place the folder left, set aside by the write itself.
TEST_F(ProfilesTest, KeptSettingsLandOverAFolderSetAside)
{
    SetProfileClearPlace(&SetAsideWhatStands); // as the game at its start
    TakeFilesSetAside();
    const std::string options = (base / "Options.ini").string();
    const ProfileValue width = {"Settings", "Width", "800"};
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    for (const char* name : {"Ada", "Bob"})
    {
        fs::create_directory(players / name);
        CPlayerSettings player(name);
        player.veteran = 1;
        ASSERT_FALSE(player.Save(root + name));
    }
    ASSERT_FALSE(WritePrivateProfileValues(&width, 1, options.c_str()));
    crt::SetFileFaults({});
    for (const fs::path& place : {players / "Ada" / "Settings.ini", players / "Bob" / "Settings.ini", base / "Options.ini"})
    {
        fs::create_directory(place);
        MakeFile(place / "kept.txt", "the player's");
    }

    std::string aside;
    EXPECT_EQ(SettingsSetAside::Moved, SetAsideUnreadableSettings(root + "Bob", aside)) << "a folder on disk";
    EXPECT_TRUE(fs::is_directory(players / "Bob" / "Settings.ini.unreadable"));

    ASSERT_TRUE(crt::WriteFileAtomic((base / "Other.dat").string().c_str(), "o", 1));
    crt::FinishLaterWrites();
    for (const fs::path& place : {players / "Ada" / "Settings.ini", players / "Bob" / "Settings.ini", base / "Options.ini"})
    {
        SCOPED_TRACE(place.string());
        EXPECT_TRUE(fs::is_regular_file(place)) << "the kept text landed";
        EXPECT_TRUE(fs::is_regular_file(place.string() + ".unreadable/kept.txt"));
    }
    CPlayerSettings ada("Ada");
    ada.Load(root + "Ada");
    EXPECT_EQ(1, ada.veteran);
    EXPECT_EQ(800u, GetPrivateProfileIntA("Settings", "Width", 0, options.c_str()));
    EXPECT_EQ(2u, TakeFilesSetAside().size()) << "the write again tells what it set aside";
    SetProfileClearPlace(nullptr);
}

}  // namespace
