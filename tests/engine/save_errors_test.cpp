// The boxes that tell the player a save failed: one box for the saves of one moment,
// the files in the player's words and the folder once, lines that fit the window, and
// the question asked before a close would lose saves a full disk refused.
#include "engine/SaveErrors.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/BoxText.h"
#include "engine/DataFolders.h"
#include "engine/Log.h"
#include "engine/PathCheck.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "tests/platform/files_testdir.h"
#include "tests/support/box_path.h"
#include "tests/support/user_folders.h"

namespace fs = std::filesystem;

namespace {

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A box's text with its lines joined again, to look for its sentences.
std::string Unwrapped(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// The lines of every box on standard error longer than a box's line.
std::vector<std::string> LongLines(const std::string& boxes)
{
    std::vector<std::string> longLines;
    std::istringstream lines(boxes);
    for (std::string line; std::getline(lines, line);)
    {
        // The headless box puts its caption before its first line.
        for (const char* caption : {"Error!: ", "Not saved: "})
            if (line.rfind(caption, 0) == 0)
                line = line.substr(std::string(caption).size());
        if (line.size() > kBoxLineChars)
            longLines.push_back(line);
    }
    return longLines;
}

}  // namespace

class SaveErrorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.SetEnv("PLATFORM_MSGBOX", "stderr");
        ResetSaveFailures();
        player = dir / "Players/Ada";
        shared = dir / "Data/GameData";
        fs::create_directories(player);
        fs::create_directories(shared);
    }
    void TearDown() override
    {
        platform::SetMessageBoxAnswerer(nullptr);
        crt::SetFileFaults({});
        crt::ForgetRefusedWrites(dir.Path().c_str());
        ResetSaveFailures();
        test_support::ForgetUserFolders();
    }

    std::string Player(const char* name) const { return player + "\\" + name; }

    // The saves of a level won, each refused by a full disk.
    void LevelWonRefused()
    {
        CheckSaved(false, shared + "\\Sc.bst");
        for (const char* name : {"Trophies.dat", "QuestAS2.sav", "Quest.sav", "QuestAS1.sav"})
            CheckSaved(false, Player(name));
    }

    TestDir dir;
    std::string player, shared;
};

TEST(SavedFileWords, EachFileOfThePlayersIsNamedInTheirWords)
{
    const struct
    {
        const char* path;
        const char* words;
    } cases[] = {
        {"/home/a/Players/Ada\\Quest.sav", "the quest's progress"},
        {"/home/a/Players/Ada\\QuestAS1.sav", "the quest's progress"},
        {"/home/a/Players/Ada\\questas2.SAV", "the quest's progress"},
        {"/home/a/Players/Ada\\Trophies.dat", "the trophies"},
        {"/home/a/Players/Ada\\Settings.ini", "the player's settings"},
        {"/home/a/Data/Config/Options.ini", "the options"},
        {"/home/a/Data/GameData/Game0.tbl", "the high scores"},
        {"/home/a/Data/GameData/Sc.bst", "the best results"},
        {"/home/a/Data/GameData/Ti.bst", "the best results"},
        {"/home/a/Data/Other.dat", "Other.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.words, SavedFileWords(c.path)) << c.path;
}

// A failed save of settings loses no progress, and the box does not say it does; a
// quest file's does.
TEST(SavedFileWords, SettingsAreNeverCalledProgress)
{
    const struct
    {
        const char* path;
        const char* told;
    } cases[] = {
        {"/home/a/Data/Config/Options.ini", "The options could not be saved"},
        {"/home/a/Players/Ada\\Settings.ini", "The player's settings could not be saved"},
    };
    for (const auto& c : cases)
        for (bool notAFile : {false, true})
        {
            const std::string text = NotSavedText({c.path}, notAFile);
            EXPECT_EQ(std::string::npos, text.find("progress")) << text;
            EXPECT_EQ(0u, text.find(c.told)) << text;
        }
    EXPECT_EQ(0u, NotSavedText({"/home/a/Players/Ada\\Quest.sav"}, false).find("The quest's progress could not be saved"));
}

// The saves of one moment refused are told in one box when the moment ends, by what they
// hold and the folder that holds them all; the same files refused again are not told
// again until one of them has been saved, and a failure outside a moment is told at once.
TEST_F(SaveErrorsTest, TheSavesOfOneStepAreToldInOneBoxAndOnlyOnce)
{
    testing::internal::CaptureStderr();
    {
        CSaveStep levelWon;
        LevelWonRefused();
        {
            CSaveStep inner;
            CheckSaved(false, Player("Trophies.dat"));
        }
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "nothing before the step ends";
        testing::internal::CaptureStderr();
    }
    const std::string box = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, CountOf(box, "Error!: ")) << box;
    EXPECT_EQ(0u, box.find("Error!: The best results, the trophies and the quest's progress\ncould not be saved.")) << box;
    const std::string folder = PathForBox(dir.Path());
    EXPECT_EQ(1u, CountOf(box, folder)) << "the folder holding both, once: " << box;
    EXPECT_EQ(std::string::npos, box.find("Players")) << box;
    EXPECT_NE(std::string::npos, box.find("\nFree some space on the disk that holds\n" + folder + "\n")) << box;
    EXPECT_NE(std::string::npos, Unwrapped(box).find("The game goes on and tries again at the next save and as it closes."))
        << box;
    EXPECT_EQ(6, SaveFailureCount());

    testing::internal::CaptureStderr();
    {
        CSaveStep shopReached;
        CheckSaved(false, Player("Quest.sav"));
        CheckSaved(false, Player("QuestAS1.sav"));
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "told before";

    // Saved once, the file is told again; outside a step, at once.
    CheckSaved(true, Player("Quest.sav"));
    testing::internal::CaptureStderr();
    CheckSaved(false, Player("Quest.sav"));
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, again.find("Error!: The quest's progress could not be saved.")) << again;
    EXPECT_NE(std::string::npos, again.find("\n" + PathForBox(player) + "\n")) << again;
}

// Something that is not a file in one file's place and a full disk for another, in one
// step: one box, which says of each what it is and names the file the thing stands for.
TEST_F(SaveErrorsTest, AThingInAFilesPlaceAndAFullDiskShareTheStepsBox)
{
    fs::create_directory(dir / "Players/Ada/Quest.sav");
    testing::internal::CaptureStderr();
    {
        CSaveStep wayOut;
        CheckSaved(false, Player("Trophies.dat"));
        CheckSaved(false, Player("Quest.sav"));
    }
    const std::string box = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, CountOf(box, "Error!: ")) << box;
    EXPECT_EQ(0u, box.find("Error!: The trophies could not be saved.")) << box;
    EXPECT_NE(std::string::npos, Unwrapped(box).find("  The quest's progress could not be saved: something that is not a file")) << box;
    EXPECT_NE(std::string::npos, box.find("Quest.sav in\n" + PathForBox(player) + "\n")) << box;
    EXPECT_NE(std::string::npos, Unwrapped(box).find("saves there again once it is moved away.")) << box;
}

namespace {

// What comes between a box for a refused save kept in memory and the next refusal.
enum class Between
{
    Nothing,
    RoomAndTheKeptSaveWritten,
    TheFolderRemoved,
};

std::string TextOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The box for the quest save a full disk refused and kept: another save of the same folder
// refused for the same cause while it is still kept gets no box of its own (the log names
// it); once the kept save is written, or in another folder, for another cause, or with
// something that is not a file in its place, the refusal is told.
TEST_F(SaveErrorsTest, ARefusalAlreadyToldOfItsFolderIsNotBoxedAgainWhileItsSaveIsKept)
{
    dir.SetEnv("XDG_DATA_HOME", dir.Path() + "/xdg");
    BuildUserFolders(nullptr);
    SetLogFile("Objects.log");
    const struct
    {
        const char* name;
        Between between;
        std::string second;
        bool notAFile;
        bool boxed;
    } cases[] = {
        {"the shop's autosave, the quest save still kept", Between::Nothing, "QuestAS1.sav", false, false},
        {"the settings, the quest save still kept", Between::Nothing, "Settings.ini", false, false},
        {"the quest save written since", Between::RoomAndTheKeptSaveWritten, "QuestAS1.sav", false, true},
        {"another folder", Between::Nothing, "", false, true},
        {"another cause: the folder removed", Between::TheFolderRemoved, "QuestAS1.sav", false, true},
        {"not a file in its place", Between::Nothing, "Settings.ini", true, true},
    };
    const std::string quest = Player("Quest.sav");
    crt::FileFaults full;
    full.writeBudget = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetSaveFailures();
        ResetLog();
        fs::create_directories(player);
        const std::string second = c.second.empty() ? shared + "\\Sc.bst" : Player(c.second.c_str());
        if (c.notAFile)
            fs::create_directory(dir / ("Players/Ada/" + c.second));
        crt::SetFileFaults(full);
        testing::internal::CaptureStderr();
        CheckSaved(crt::WriteFileAtomic(quest.c_str(), "lost", 4, crt::IfRefused::Keep), quest);
        ASSERT_EQ(1u, CountOf(testing::internal::GetCapturedStderr(), "Error!: "));
        if (c.between == Between::RoomAndTheKeptSaveWritten)
        {
            crt::SetFileFaults({});
            crt::FinishLaterWrites();
            ASSERT_FALSE(crt::RefusedWriteKept(quest.c_str()));
            crt::SetFileFaults(full);
        }
        if (c.between == Between::TheFolderRemoved)
            fs::remove_all(player);
        testing::internal::CaptureStderr();
        CheckSaved(false, second);
        const std::string box = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.boxed ? 1u : 0u, CountOf(box, "Error!: ")) << box;
        const std::string log = TextOf(ShownPath(GetLogPath()));
        EXPECT_EQ(!c.boxed, log.find("The box was not shown again for " + ShownPath(second) + ":") != std::string::npos)
            << log;
        crt::SetFileFaults({});
        crt::ForgetRefusedWrites(dir.Path().c_str());
        fs::remove_all(player);
    }
}

// No line of a box is longer than kBoxLineChars, whatever the folder: a long one is laid
// on two lines and shortened in its middle, one with spaces is never broken, and the text
// wraps.
TEST_F(SaveErrorsTest, EveryLineOfTheBoxesFitsTheWindow)
{
    const std::string deep = dir.Path() + "/" + std::string(90, 'd') + "/Players/A long name";
    fs::create_directories(deep);
    fs::create_directory(deep + "/Quest.sav");
    const std::vector<std::string> files = {
        deep + "\\Quest.sav",        deep + "\\Trophies.dat",        deep + "\\Settings.ini",
        deep + "\\QuestAS1.sav",     dir.Path() + "/Options.ini",   dir.Path() + "/Game0.tbl",
        dir.Path() + "/Sc.bst",       dir.Path() + "/" + std::string(70, 'x') + ".dat",
    };
    testing::internal::CaptureStderr();
    for (size_t count = 1; count <= files.size(); ++count)
    {
        ResetSaveFailures();
        CSaveStep step;
        for (size_t i = 0; i < count; ++i)
            CheckSaved(false, files[i]);
    }
    for (int error : {EROFS, EACCES, ENOSPC, EEXIST, ENOENT, EIO, ELOOP})
        MessageBoxA(nullptr, FitToBox(PlayerNotMadeText("Wanderer 12", deep, error)).c_str(), "Error!", MB_OK);
    MessageBoxA(nullptr, FitToBox(KeptSavesText(files, 0)).c_str(), "Not saved", MB_RETRYCANCEL);
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(files.size() + 8, CountOf(boxes, "Error!: ") + CountOf(boxes, "Not saved: "));
    EXPECT_EQ(std::vector<std::string>{}, LongLines(boxes)) << boxes;
    const std::string shortened = PathForBox(deep);
    const std::string joined = test_support::PathsJoined(shortened);
    EXPECT_NE(std::string::npos, shortened.find("...")) << shortened;
    EXPECT_EQ(joined.size() - std::string("/Players/A long name").size(), joined.rfind("/Players/A long name"));
    EXPECT_NE(std::string::npos, boxes.find("\n" + shortened + "\n")) << boxes;
}

namespace {

// A player's data folder below a home of 100 characters, as the game spells its files.
const std::string kLongHome =
    "/home/" + std::string(94, 'p') + "/.local/share/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR";
const std::string kLongPlayer = kLongHome + "/Players/Ada/";

// Whether `shown` is `path` cut between names: its pieces around each "..." found in the
// path in their order, the first at its start, the last at its end, each "..." standing
// for something.
bool CutBetweenNames(const std::string& shown, const std::string& path)
{
    size_t from = 0, at = 0;  // at: where the path's next piece may start
    for (size_t dots; (dots = shown.find("...", from)) != std::string::npos; from = dots + 3)
    {
        const std::string piece = shown.substr(from, dots - from);
        const size_t found = from == 0 ? (path.compare(0, piece.size(), piece) == 0 ? 0 : std::string::npos)
                                       : path.find(piece, at);
        if (found == std::string::npos)
            return false;
        at = found + piece.size() + 1;
    }
    const std::string last = shown.substr(from);
    return from > 0 && path.size() >= at + last.size() &&
           path.compare(path.size() - last.size(), last.size(), last) == 0;
}

// What is wrong with a box's text fitted to its lines: a line too long, a folder on lines
// of its own (the first ending in '/' before the next) that is not `folder` whole nor cut
// between its names, keeping its start, the game's folder and its last name, a sentence
// not as meant.
std::string WrongInBox(const std::string& text, const std::string& folder, const std::string& sentences)
{
    std::string wrong, words, folderLine;
    bool goesOn = false;
    std::istringstream lines(FitToBox(text));
    for (std::string line; std::getline(lines, line);)
    {
        if (line.size() > kBoxLineChars)
            wrong += "a line too long: " + line + "\n";
        if (goesOn || (!line.empty() && line[0] == '/'))
            folderLine += (folderLine.empty() || goesOn ? "" : " | ") + line;
        else
            words += (words.empty() ? "" : " ") + line;
        goesOn = !line.empty() && (goesOn || line[0] == '/') && line.back() == '/';
    }
    const std::string lastName = folder.substr(folder.rfind('/'));
    const bool whole = folderLine == folder;
    const bool cut = CutBetweenNames(folderLine, folder) && folderLine.rfind("/home/", 0) == 0 &&
                     folderLine.find("/TheOrblightOfQuillacor_RU_DZR") != std::string::npos &&
                     folderLine.compare(folderLine.size() - lastName.size(), lastName.size(), lastName) == 0;
    if (!whole && !cut)
        wrong += "the folder's lines: " + folderLine + "\n";
    if (words != sentences)
        wrong += "the words: " + words + "\n";
    return wrong.empty() ? wrong : wrong + "--- the box:\n" + FitToBox(text);
}

// The sentences of a text, however its lines break.
std::string Joined(const std::vector<std::string>& sentences)
{
    std::string joined;
    for (const std::string& sentence : sentences)
        joined += (joined.empty() ? "" : " ") + sentence;
    return joined;
}

}  // namespace

// Every save box names the folder to free on lines of its own, whole where it fits, else
// cut between its names, and says each of its sentences whole, on a home folder too long
// for the folder's two lines.
TEST(SaveBoxes, ALongFolderStandsOnLinesOfItsOwnAndNoSentenceIsCut)
{
    const std::string config = kLongHome + "/Data/Config", scores = kLongHome + "/Data/GameData";
    const std::string player = kLongHome + "/Players/Ada";
    const std::string goesOn = "The game goes on and tries again at the next save and as it closes.";
    const struct
    {
        const char* name;
        std::string text;
        std::string folder;
        std::vector<std::string> sentences;
    } cases[] = {
        {"a level won", RefusedSavesText({scores + "/Sc.bst", kLongPlayer + "Trophies.dat", kLongPlayer + "Quest.sav"}, ENOSPC),
         kLongHome,
         {"The best results, the trophies and the quest's progress could not be saved: the disk is full.",
          "Free some space on the disk that holds this folder:", goesOn}},
        {"a loss's quest save, tried every second", RefusedSavesText({kLongPlayer + "Quest.sav"}, ENOSPC, RefusedRetry::EverySecond),
         player,
         {"The quest's progress could not be saved: the disk is full.", "Free some space on the disk that holds this folder:",
          "The game goes on and tries again every second, at the next save and as it closes."}},
        {"the options", RefusedSavesText({config + "/Options.ini"}, ENOSPC), config,
         {"The options could not be saved: the disk is full.", "Free some space on the disk that holds this folder:",
          goesOn}},
        {"the high scores", RefusedSavesText({scores + "/Game0.tbl"}, EDQUOT), scores,
         {"The high scores could not be saved: the disk is full.",
          "Free some space on the disk that holds this folder:", goesOn}},
        {"the trophies, a folder the game may not write in", RefusedSavesText({kLongPlayer + "Trophies.dat"}, EACCES),
         player,
         {"The trophies could not be saved: the game may not write in that folder.",
          "Let the game write in this folder:", goesOn}},
        {"a way out, no cause shown", RefusedSavesText({kLongPlayer + "Quest.sav", kLongPlayer + "Settings.ini"}, 0),
         player,
         {"The quest's progress and the player's settings could not be saved.",
          "The disk may be full, or the folder may not be writable.", "Free some space on the disk that holds",
          "(or make that folder writable).", goesOn}},
        {"read-only", RefusedSavesText({config + "/Options.ini"}, EROFS), config,
         {"The options could not be saved: the disk is read-only.", "Make the disk that holds", "writable.", goesOn}},
        {"the folder missing", RefusedSavesText({kLongPlayer + "Trophies.dat"}, ENOENT), player,
         {"The trophies could not be saved: that folder is missing.", "Make the folder", "again.", goesOn}},
        {"a file in a folder's place", RefusedSavesText({kLongPlayer + "Quest.sav"}, ENOTDIR), player,
         {"The quest's progress could not be saved: a file stands in place of one of its folders.",
          "Move away the file that stands in place of one of these folders:", goesOn}},
        {"not a file in the file's place", NotSavedText({kLongPlayer + "Quest.sav"}, true), player,
         {"The quest's progress could not be saved: something that is not a file (a folder or a named pipe) stands "
          "in place of Quest.sav in",
          "and could not be set aside. The game goes on, and saves there again once it is moved away."}},
        {"a player's folder", PlayerNotMadeText("Ada", kLongHome + "/Players/", ENOSPC), kLongHome + "/Players",
         {"A player named Ada could not be made: the disk is full.", "The players' folders are made in",
          "Once the game may write there, choose OK again."}},
        {"the close's ask", KeptSavesText({kLongPlayer + "Trophies.dat", config + "/Options.ini"}, 0), kLongHome,
         {"The game could not save the trophies and the options yet: closing now would lose what is not saved.",
          "Free some space on the disk that holds", "(or make that folder writable), then choose Retry. Cancel closes "
          "the game all the same."}},
        {"the close's ask, read-only", KeptSavesText({kLongPlayer + "Trophies.dat", config + "/Options.ini"}, EROFS),
         kLongHome,
         {"The game could not save the trophies and the options yet (the disk is read-only): closing now would lose "
          "what is not saved.",
          "Make the disk that holds", "writable.", "Then choose Retry. Cancel closes the game all the same."}},
        {"the close's ask, a full disk", KeptSavesText({config + "/Options.ini"}, ENOSPC), config,
         {"The game could not save the options yet (the disk is full): closing now would lose what is not saved.",
          "Free some space on the disk that holds this folder:", "Then choose Retry. Cancel closes the game all the same."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ("", WrongInBox(c.text, c.folder, Joined(c.sentences))) << c.name;
}

// A refused save's box names the cause its folder shows, with what to do about it; where
// the folder shows none (a writable folder with room: the refusal came and went), it
// names both likely causes.
TEST(NotSavedTextCause, TheBoxNamesWhatTheFolderShows)
{
    TestDir dir;
    std::ofstream(dir / "file") << "x";
    const struct
    {
        std::string folder;
        const char* cause;
        const char* toDo;
    } cases[] = {
        {dir.Path(), "The disk may be full, or the folder may not be writable.", "Free some space"},
        {dir / "gone", "could not be saved: that folder is missing.", "Make the folder"},
        {dir / "file/Players", "could not be saved: a file stands in place of one of its folders.",
         "Move away the file"},
    };
    for (const auto& c : cases)
    {
        const std::string text = NotSavedText({c.folder + "\\Quest.sav"}, false);
        EXPECT_NE(std::string::npos, text.find(c.cause)) << text;
        EXPECT_NE(std::string::npos, text.find(c.toDo)) << text;
        EXPECT_NE(std::string::npos, Unwrapped(text).find("The game goes on and tries again at the next save and as it closes."))
            << text;
    }
}

// A path too long for a line keeps its start and its end, cut between names where it
// can be, each "..." standing for something; a word without names is cut in its middle.
TEST(BoxText, ALongPathIsShortenedInItsMiddle)
{
    const char* const orchard = "/media/ada/Orchard/Games/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/Players/Ada";
    const struct
    {
        const char* word;
        size_t width;
        const char* disk; // where the word's disk starts
        const char* shown;
    } cases[] = {
        {"/home/ada/Players", 20, "/", "/home/ada/Players"},
        // The first name (which disk) and as many last ones as fit (the game's own folder
        // name), then more of the first ones.
        {"/home/ada/.local/share/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/Players/Ada", 56, "/",
         "/home/ada/.../TheOrblightOfQuillacor_RU_DZR/Players/Ada"},
        {"/home/player-with-a-long-name/.local/share/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/Players/Ada/", 56, "/",
         "/home/.../TheOrblightOfQuillacor_RU_DZR/Players/Ada/"},
        {"/tmp/play/home-of-a-player-with-a-rather-long-name/.local/share/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/Data/Sfx",
         56, "/", "/tmp/play/.../TheOrblightOfQuillacor_RU_DZR/Data/Sfx"},
        {"/home/ada/.local/share/Kestrelmoor/Players/Ada", 40, "/", "/home/.../share/Kestrelmoor/Players/Ada"},
        {"/mnt/a-very-long-name-of-a-disk-without-any-break/Players", 30, "/", "/mnt/.../Players"},
        // A disk mounted below the root is named whole, with the game's own folder; the
        // names after it that do not fit are cut.
        {orchard, 56, "/media/ada/Orchard", "/media/ada/Orchard/.../TheOrblightOfQuillacor_RU_DZR/..."},
        {orchard, 56, "/media/ada/Orchard/", "/media/ada/.../TheOrblightOfQuillacor_RU_DZR/Players/Ada"},
        {orchard, 56, "/media/ada/Orch", "/media/ada/.../TheOrblightOfQuillacor_RU_DZR/Players/Ada"},
        {orchard, 80, "/media/ada/Orchard", orchard},
        // Then the folder's own last names where they fit, and no "..." where nothing is
        // left out.
        {"/media/ada/Orchard/Quillacor/Ada/Settings.ini", 40, "/media/ada/Orchard", "/media/ada/Orchard/.../Ada/Settings.ini"},
        {"/run/media/ada/disk/share/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR", 56, "/run/media/ada/disk",
         "/run/media/ada/disk/.../TheOrblightOfQuillacor_RU_DZR"},
        {"/media/ada/disk/share/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR", 56, "/media/ada/disk",
         "/media/ada/disk/share/.../TheOrblightOfQuillacor_RU_DZR"},
        // Where that start and the game's folder do not fit, the first name stands for it.
        {"/media/ada/A very long label of a disk with a name/Games/TheOrblightOfQuillacor_RU_DZR/Data/Sfx", 56,
         "/media/ada/A very long label of a disk with a name", "/media/.../Games/TheOrblightOfQuillacor_RU_DZR/Data/Sfx"},
        // A last name that does not fit with the first is cut between its letters.
        {"/mnt/a-very-long-name-of-a-disk-without-any-break", 30, "/", "/mnt/a-very-l...hout-any-break"},
        {"/averyveryveryverylongfoldername/x", 20, "/", "/averyve...dername/x"},
        {"abcdefghijklmnopqrstuvwxyz", 11, "", "abcd...wxyz"},
    };
    for (const auto& c : cases)
    {
        const std::string shown = ShortenedInMiddle(c.word, c.width, c.disk);
        EXPECT_EQ(c.shown, shown) << c.word << " on " << c.disk;
        EXPECT_LE(shown.size(), c.width) << c.word;
    }
    // The disk a path is on is the system's: /proc is a disk of its own.
    EXPECT_EQ("/proc", crt::DiskStartOf("/proc/self/status"));
    EXPECT_EQ("", crt::DiskStartOf("Players/Ada"));
}

// A path standing on lines of its own in a box is whole where two lines hold it, broken
// after a '/'; else cut between names as above, with two lines' room: the disk, the game's
// own folder and the folder's own last names all kept.
TEST(BoxText, APathOnABoxsLinesNamesItsDiskTheGamesFolderAndItsOwnLastNames)
{
    const std::string game = "/TheOrblightOfQuillacor_RU_DZR";
    const std::string onOrchard = "/media/ada/Orchard/" + std::string(81, 'h') + "/.local/share/Kestrelmoor" + game;
    const std::string home = "/home/" + std::string(94, 'p') + "/.local/share/Kestrelmoor" + game;
    const std::string label = "/media/ada/A very long label of a disk with a name";
    const struct
    {
        std::string path;
        std::string disk;  // where the path's disk starts
        std::string shown;
    } cases[] = {
        {"/media/ada/Orchard/Games", "/media/ada/Orchard", "/media/ada/Orchard/Games"},
        {onOrchard + "/Data/Sfx", "/media/ada/Orchard",
         "/media/ada/Orchard/.../.local/share/Kestrelmoor/\nTheOrblightOfQuillacor_RU_DZR/Data/Sfx"},
        {"/run/media/ada/disk/share/Kestrelmoor" + game, "/run/media/ada/disk",
         "/run/media/ada/disk/share/Kestrelmoor/\nTheOrblightOfQuillacor_RU_DZR"},
        {home + "/Players/Ada", "/", "/home/.../.local/share/Kestrelmoor/\nTheOrblightOfQuillacor_RU_DZR/Players/Ada"},
        {label + "/Games" + game + "/Data/Sfx", label,
         "/media/ada/A very long label of a disk with a name/\nGames/TheOrblightOfQuillacor_RU_DZR/Data/Sfx"},
        // A name longer than a line is left out; a last one, cut between its letters.
        {"/mnt/" + std::string(60, 'x') + "/Sfx", "/", "/mnt/.../Sfx"},
        {"/mnt/" + std::string(60, 'x'), "/", "/mnt/" + std::string(21, 'x') + "..." + std::string(27, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, PathForBox(c.path, c.disk)) << c.path << " on " << c.disk;
}

// A path through a symbolic link is named by the disk the link leads to, as the disk
// holds it; a link that is the path's last name is named where it stands.
TEST(BoxText, APathThroughALinkIsNamedByTheDiskItIsOn)
{
    std::string disk;
    for (const char* mount : {"/dev/pts", "/dev/shm", "/sys/fs/cgroup"})
        if (disk.empty() && crt::DiskStartOf(mount) == mount)
            disk = mount;
    if (disk.empty())
        GTEST_SKIP() << "no disk mounted two names below the root";
    TestDir dir;
    fs::create_directory_symlink(disk, dir / "disk");
    const std::string sounds =
        dir / ("disk/" + std::string(100, 'h') + "/.local/share/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/Data/Sfx");
    EXPECT_EQ(disk, crt::DiskStartOf(sounds.c_str()));
    const std::string ask = "Free some space on the disk that holds this folder:\n";
    EXPECT_EQ(ask + disk + "/.../.local/share/Kestrelmoor/\nTheOrblightOfQuillacor_RU_DZR/Data/Sfx", FitToBox(ask + sounds));
    const std::string link = (fs::canonical(dir.Path()) / "disk").string();
    EXPECT_EQ(link, crt::FoldersFollowed((dir / "disk").c_str()));
    EXPECT_EQ(link + "/", crt::FoldersFollowed((dir / "disk/").c_str()));
}

// A player whose folder cannot be made is told why in plain words, and what to do.
TEST(PlayerNotMade, TheReasonIsToldInPlainWords)
{
    const struct
    {
        int error;
        const char* reason;
        const char* then;
    } cases[] = {
        {EROFS, "the disk is read-only", "choose OK again"},
        {EACCES, "the game may not write in that folder", "choose OK again"},
        {ENOSPC, "the disk is full", "choose OK again"},
        {EEXIST, "something of that name is already there", "Choose another name"},
        {ENOTDIR, "a file stands in place of one of its folders", "choose OK again"},
        {ELOOP, "the system says: ", "choose OK again"},
    };
    for (const auto& c : cases)
    {
        const std::string text = PlayerNotMadeText("Zed", "/home/a/Players\\", c.error);
        EXPECT_EQ(0u, text.find(std::string("A player named Zed could not be made: ") + c.reason)) << text;
        EXPECT_NE(std::string::npos, text.find("\n/home/a/Players\n")) << text;
        EXPECT_NE(std::string::npos, text.find(c.then)) << text;
    }
}

namespace {

int g_asked = 0;

// The player frees some space when asked, and retries.
int RoomThenRetry(const char*, const char*, UINT type)
{
    ++g_asked;
    crt::SetFileFaults({});
    return (type & MB_TYPEMASK) == MB_RETRYCANCEL ? IDRETRY : IDOK;
}

// The player retries once with the disk still full, then closes anyway.
int RetryOnceThenCancel(const char*, const char*, UINT)
{
    return ++g_asked == 1 ? IDRETRY : IDCANCEL;
}

// Nobody answers the first box (its processes killed), then the player closes anyway.
int NobodyThenCancel(const char*, const char*, UINT)
{
    return ++g_asked == 1 ? 0 : IDCANCEL;
}

}  // namespace

// Before a close the player chose, saves still kept are named in a box that asks: Retry
// writes them once there is room and asks no more; Cancel leaves them kept; a box nobody
// answered is asked again, the saves still kept; with nothing kept nothing is asked.
TEST_F(SaveErrorsTest, TheCloseAsksWhileSavesAreKeptUntilWrittenOrCancelled)
{
    const struct
    {
        const char* name;
        int (*answer)(const char*, const char*, UINT);
        bool refused;
        int asked;
        bool kept;
    } cases[] = {
        {"nothing kept", &RoomThenRetry, false, 0, false},
        {"room made, then Retry", &RoomThenRetry, true, 1, false},
        {"Retry on a full disk, then Cancel", &RetryOnceThenCancel, true, 2, true},
        {"Cancel", nullptr, true, 1, true},
        {"nobody answers, then Cancel", &NobodyThenCancel, true, 2, true},
    };
    const std::string trophies = Player("Trophies.dat");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        crt::FileFaults full;
        full.writeBudget = c.refused ? 0 : -1;
        crt::SetFileFaults(full);
        EXPECT_EQ(!c.refused, crt::WriteFileAtomic(trophies.c_str(), "award", 5, crt::IfRefused::Keep));
        g_asked = 0;
        platform::SetMessageBoxAnswerer(c.answer);
        testing::internal::CaptureStderr();
        AskBeforeLosingKeptSaves(nullptr);
        const std::string boxes = testing::internal::GetCapturedStderr();
        EXPECT_EQ(size_t(c.asked), CountOf(boxes, "Not saved: The game could not save the trophies")) << boxes;
        if (c.answer)
        {
            EXPECT_EQ(c.asked, g_asked);
        }
        EXPECT_EQ(c.kept, crt::RefusedWriteKept(trophies.c_str()));
        EXPECT_EQ(!c.kept, fs::exists(dir / "Players/Ada/Trophies.dat"));
        platform::SetMessageBoxAnswerer(nullptr);
        crt::SetFileFaults({});
        crt::ForgetRefusedWrites(dir.Path().c_str());
        fs::remove(dir / "Players/Ada/Trophies.dat");
    }
}

// The close's ask gives the cause the folder of the saves it names shows, as the save
// boxes do: a player's folder removed from outside is to be made again, not a disk to free.
TEST_F(SaveErrorsTest, TheClosesAskGivesTheCauseItsFolderShows)
{
    const std::string trophies = Player("Trophies.dat");
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    EXPECT_FALSE(crt::WriteFileAtomic(trophies.c_str(), "award", 5, crt::IfRefused::Keep));
    crt::SetFileFaults({});
    fs::remove_all(dir / "Players/Ada");
    testing::internal::CaptureStderr();
    AskBeforeLosingKeptSaves(nullptr);
    std::string box = testing::internal::GetCapturedStderr();
    std::replace(box.begin(), box.end(), '\n', ' ');
    EXPECT_NE(std::string::npos, box.find("yet (that folder is missing)")) << box;
    EXPECT_NE(std::string::npos, box.find("Make the folder")) << box;
    EXPECT_EQ(std::string::npos, box.find("Free some space")) << box;
    crt::ForgetRefusedWrites(dir.Path().c_str());
}

namespace {

// The log as it stood when the retry's write renamed its file into place; "" before.
std::string g_logAtTheWrite;

void NoteTheLogAtTheRename(const char* step, const char*)
{
    if (std::strcmp(step, "rename") != 0 || !g_logAtTheWrite.empty())
        return;
    std::ifstream log(ShownPath(GetLogPath()), std::ios::binary);
    g_logAtTheWrite.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    g_logAtTheWrite += "\n";
}

// The player frees a little room and retries: the saves come before any line of the log.
int RoomThenRetryNotingTheLog(const char*, const char*, UINT type)
{
    crt::FileFaults room;
    room.beforeStep = &NoteTheLogAtTheRename;
    crt::SetFileFaults(room);
    return (type & MB_TYPEMASK) == MB_RETRYCANCEL ? IDRETRY : IDOK;
}

}  // namespace

// A retry writes the saves before it logs (on a full disk the log's line would take the
// room the player freed for them), and then names on standard error what it wrote.
TEST_F(SaveErrorsTest, ARetryWritesBeforeItLogsAndNamesWhatItWrote)
{
    dir.SetEnv("XDG_DATA_HOME", dir.Path() + "/xdg");
    BuildUserFolders(nullptr);
    SetLogFile("Objects.log");
    ResetLog();
    const std::string trophies = Player("Trophies.dat");
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
    ASSERT_FALSE(crt::WriteFileAtomic(trophies.c_str(), "award", 5, crt::IfRefused::Keep));
    g_logAtTheWrite.clear();
    platform::SetMessageBoxAnswerer(&RoomThenRetryNotingTheLog);
    testing::internal::CaptureStderr();
    AskBeforeLosingKeptSaves(nullptr);
    const std::string told = testing::internal::GetCapturedStderr();
    std::ifstream in(ShownPath(GetLogPath()), std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(crt::RefusedWriteKept(trophies.c_str()));
    EXPECT_NE(std::string::npos, log.find("The player asks to save again")) << log;
    ASSERT_FALSE(g_logAtTheWrite.empty()) << "the retry wrote nothing";
    EXPECT_EQ(std::string::npos, g_logAtTheWrite.find("asks to save again")) << g_logAtTheWrite;
    EXPECT_NE(std::string::npos, told.find("Saved when the player asked again: " + ShownPath(trophies))) << told;
}
