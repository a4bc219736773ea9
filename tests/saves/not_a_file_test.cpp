// Something else in place of a save or table file (a named pipe, a folder, a link to a
// pipe): every reader returns at once, without waiting on the pipe, the thing goes
// aside under a numbered ".unreadable" name (nothing deleted), the player gets one note
// of it, and the next save writes a fresh regular file that reads back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/PathCheck.h"
#include "engine/SaveErrors.h"
#include "platform/crt.h"
#include "saves/ByteStream.h"
#include "saves/BestResults.h"
#include "saves/HighScores.h"
#include "saves/QuestSave.h"
#include "saves/QuestSlots.h"
#include "saves/Trophies.h"
#include "save_test_util.h"
#include "tests/support/pipe_guard.h"
#include "tests/support/read_refusal.h"

namespace {

namespace fs = std::filesystem;

// One kind of file: its name, how it is read, and how a fresh one is saved.
struct FileKind
{
    const char* name;
    std::function<bool(const std::string& path)> load;
    std::function<bool(const std::string& path)> save;
};

std::vector<FileKind> FileKinds()
{
    return {
        {"Trophies.dat", [](const std::string& p) { return CTrophies().Load(p.c_str()); },
         [](const std::string& p) {
             CTrophies t;
             t.levels[3] = 2;
             return t.Save(p.c_str());
         }},
        {"Quest.sav", [](const std::string& p) { return CQuestSave().Load(p.c_str()); },
         [](const std::string& p) {
             CQuestSave q;
             q.resumePoint = CQuestSave::kResumeShop;
             return q.Save(p.c_str());
         }},
        {"Game0.tbl", [](const std::string& p) { return CHiscoresTable().Load(p.c_str()); },
         [](const std::string& p) {
             CHiscoresTable t;
             t.Load(p.c_str());
             return t.Save();
         }},
        {"Ti.bst", [](const std::string& p) { return CBestResults(41).Load(p.c_str()); },
         [](const std::string& p) { return CBestResults(41).Save(p.c_str()); }},
    };
}

// What stands in the file's place.
enum class Thing
{
    GoodFile,
    Pipe,
    Folder,
    LinkToPipe,
    PipeWithAsideTaken,
};

struct ThingCase
{
    Thing thing;
    const char* label;
    const char* aside;  // the name it goes to; "" when it stays
    const char* what;   // as the note names it
};

const ThingCase kThings[] = {
    {Thing::GoodFile, "a saved file", "", ""},
    {Thing::Pipe, "a named pipe", ".unreadable", "a named pipe"},
    {Thing::Folder, "a folder with a file in it", ".unreadable", "a folder"},
    {Thing::LinkToPipe, "a link to a named pipe", ".unreadable", "a named pipe"},
    {Thing::PipeWithAsideTaken, "a named pipe, one set aside before", ".unreadable2", "a named pipe"},
};

class NotAFile : public SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        TakeFilesSetAside();
    }

    // Puts the thing at `path`; the pipes made are listed for the guard.
    void Place(Thing thing, const FileKind& kind, const std::string& path)
    {
        switch (thing)
        {
        case Thing::GoodFile:
            ASSERT_TRUE(kind.save(path));
            break;
        case Thing::PipeWithAsideTaken:
            WriteText(path + ".unreadable", "an older one");
            [[fallthrough]];
        case Thing::Pipe:
            ASSERT_TRUE(test_support::MakePipe(path));
            pipes.push_back(path);
            break;
        case Thing::Folder:
            fs::create_directory(path);
            WriteText(path + "/kept.txt", "the player's");
            break;
        case Thing::LinkToPipe:
        {
            const std::string target = (fs::path(path).parent_path() / "elsewhere.fifo").string();
            ASSERT_TRUE(test_support::MakePipe(target));
            pipes.push_back(target);
            fs::create_symlink(target, path);
            break;
        }
        }
    }

    std::vector<std::string> pipes;
};

bool IsThere(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

TEST_F(NotAFile, EachReaderReturnsAtOnceSetsTheThingAsideAndTheNextSaveIsAFile)
{
    for (const FileKind& kind : FileKinds())
        for (const ThingCase& c : kThings)
        {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.label);
            const fs::path folder = fs::path(Path(std::string(kind.name) + "_" + c.label));
            fs::create_directory(folder);
            const std::string path = (folder / kind.name).string();
            pipes.clear();
            Place(c.thing, kind, path);
            const fs::file_type before = fs::symlink_status(path).type();

            bool loaded = false;
            ASSERT_TRUE(test_support::ReturnsWithoutWaiting([&] { loaded = kind.load(path); }, pipes))
                << "the read waited on the pipe";
            const std::vector<FileSetAside> notes = TakeFilesSetAside();
            if (c.thing == Thing::GoodFile)
            {
                EXPECT_TRUE(loaded);
                EXPECT_TRUE(notes.empty());
                continue;
            }
            EXPECT_FALSE(loaded);
            const std::string aside = path + c.aside;
            EXPECT_FALSE(IsThere(path)) << "not set aside";
            EXPECT_EQ(before, fs::symlink_status(aside).type()) << "the same thing, under " << aside;
            if (c.thing == Thing::Folder)
            {
                EXPECT_EQ("the player's", ReadText(aside + "/kept.txt"));
            }
            if (c.thing == Thing::PipeWithAsideTaken)
            {
                EXPECT_EQ("an older one", ReadText(path + ".unreadable")) << "never over an older one";
            }
            ASSERT_EQ(1u, notes.size());
            EXPECT_EQ(path, notes[0].path);
            EXPECT_EQ(aside, notes[0].aside);
            EXPECT_STREQ(c.what, notes[0].what);

            ASSERT_TRUE(kind.save(path));
            EXPECT_EQ(fs::file_type::regular, fs::symlink_status(path).type());
            EXPECT_TRUE(kind.load(path)) << "the fresh file reads back";
            EXPECT_TRUE(TakeFilesSetAside().empty());
        }
}

// A save that finds a folder in the file's place (made after the file was read) sets it
// aside too, writes the file, and its result's check tells the player of that file
// alone; what a read set aside waits for the game's own telling.
TEST_F(NotAFile, ASaveSetsAFolderInTheFilesPlaceAsideWritesAndTellsIt)
{
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    ASSERT_TRUE(test_support::MakePipe(Path("Sc.bst")));
    EXPECT_FALSE(CBestResults(41).Load(Path("Sc.bst").c_str()));
    for (const FileKind& kind : FileKinds())
    {
        SCOPED_TRACE(kind.name);
        const std::string path = Path(kind.name);
        fs::create_directory(path);
        WriteText(path + "/kept.txt", "the player's");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(CheckSaved(kind.save(path), path));
        const std::string boxes = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fs::file_type::regular, fs::symlink_status(path).type());
        EXPECT_EQ("the player's", ReadText(path + ".unreadable/kept.txt"));
        const std::string told = "Error!: A folder stood in place of the file\n" + path + "\n";
        EXPECT_NE(std::string::npos, boxes.find(told)) << boxes;
        EXPECT_EQ(boxes.find("Error!"), boxes.rfind("Error!")) << "one box: " << boxes;
    }
    const std::vector<FileSetAside> notes = TakeFilesSetAside();
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ(Path("Sc.bst.unreadable"), notes[0].aside);
}

// A file the game may not read (no read permission) would be replaced whole by the next
// save: the read moves it aside, its bytes kept, and notes it; the save then writes a
// fresh file that reads back. A file that reads is left where it is.
TEST_F(NotAFile, AFileTheGameMayNotReadIsSetAsideBeforeTheNextSave)
{
    test_support::ReadPermissionsHeld permissions;
    for (const FileKind& kind : FileKinds())
    {
        SCOPED_TRACE(kind.name);
        const std::string path = Path(kind.name);
        ASSERT_TRUE(kind.save(path));
        const std::string held = ReadText(path);
        WriteText(path + ".unreadable", "an older one");
        ASSERT_EQ(0, test_support::TakeReadPermission(path));

        EXPECT_FALSE(kind.load(path));
        const std::string aside = path + ".unreadable2";
        EXPECT_FALSE(IsThere(path)) << "not set aside";
        const std::vector<FileSetAside> notes = TakeFilesSetAside();
        ASSERT_EQ(1u, notes.size());
        EXPECT_EQ(aside, notes[0].aside);
        EXPECT_TRUE(notes[0].unreadableFile);
        EXPECT_STREQ("a file the game may not read", notes[0].what);

        ASSERT_TRUE(kind.save(path));
        EXPECT_TRUE(kind.load(path)) << "the fresh file reads back";
        EXPECT_TRUE(TakeFilesSetAside().empty());
        ASSERT_EQ(0, test_support::GiveReadPermission(aside));
        EXPECT_TRUE(ReadText(aside) == held) << "the file set aside, untouched";
        EXPECT_EQ("an older one", ReadText(path + ".unreadable")) << "never over an older one";
    }
}

// A save a full disk refused is kept in memory; a folder put in the file's place since
// goes aside when the file is read (which gets the kept save) or when the kept save is
// written again, as the save itself would have set it aside, and the kept save lands.
TEST_F(NotAFile, AFolderInPlaceOfAKeptSaveGoesAsideAndTheKeptSaveLands)
{
    const std::vector<uint8_t> older = {'o', 'l', 'd'}, kept = {'n', 'e', 'w'};
    const struct
    {
        const char* label;
        bool later;     // the refused save was made by the writer thread
        bool readFirst; // the file is read before there is room again
    } cases[] = {
        {"read, then written again", false, true},
        {"written again", false, false},
        {"a later save, written again", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string folder = Path(c.label);
        fs::create_directory(folder);
        const std::string path = folder + "/Quest.sav";
        ASSERT_TRUE(WriteWholeFile(path.c_str(), older));
        crt::FileFaults full;
        full.writeBudget = 0;
        crt::SetFileFaults(full);
        if (c.later)
            WriteWholeFileLater(path.c_str(), kept);
        else
            EXPECT_FALSE(WriteWholeFile(path.c_str(), kept));
        crt::FinishLaterWrites();
        ASSERT_TRUE(crt::RefusedWriteKept(path.c_str()));
        fs::remove(path);
        fs::create_directory(path);
        WriteText(path + "/kept.txt", "the player's");

        std::vector<uint8_t> read;
        if (c.readFirst)
        {
            EXPECT_TRUE(ReadWholeFile(path.c_str(), read, 1024)) << "the kept save is read";
            EXPECT_EQ(kept, read);
        }
        crt::SetFileFaults(crt::FileFaults());
        crt::FinishLaterWrites();
        EXPECT_EQ(fs::file_type::regular, fs::symlink_status(path).type());
        EXPECT_EQ(kept, ReadBytes(path));
        EXPECT_EQ("the player's", ReadText(path + ".unreadable/kept.txt"));
        EXPECT_FALSE(crt::RefusedWriteKept(path.c_str()));
        const std::vector<FileSetAside> notes = TakeFilesSetAside();
        ASSERT_EQ(1u, notes.size());
        EXPECT_EQ(path + ".unreadable", notes[0].aside);
        crt::TakeFinishedLaterWrites();
    }
}

// The three quest files are swept in one go; a regular one and a missing one are left.
TEST_F(NotAFile, TheQuestFilesAreSweptTogether)
{
    const std::string folder = Path("Ada");
    fs::create_directory(folder);
    ASSERT_TRUE(test_support::MakePipe(folder + "/Quest.sav"));
    fs::create_directory(folder + "/QuestAS1.sav");
    CQuestSave second;
    second.resumePoint = CQuestSave::kResumeShop;
    ASSERT_TRUE(second.Save(QuestSlotPath(folder, kQuestAutosave2File).c_str()));
    SetAsideQuestSlotsNotFiles(folder);
    EXPECT_EQ(fs::file_type::fifo, fs::symlink_status(folder + "/Quest.sav.unreadable").type());
    EXPECT_EQ(fs::file_type::directory, fs::symlink_status(folder + "/QuestAS1.sav.unreadable").type());
    EXPECT_EQ(fs::file_type::regular, fs::symlink_status(folder + "/QuestAS2.sav").type());
    EXPECT_EQ(2u, TakeFilesSetAside().size());
    SetAsideQuestSlotsNotFiles(Path("nobody"));
    EXPECT_TRUE(TakeFilesSetAside().empty());
}

// With every name beside it taken, a folder stays where it is: the read still returns,
// the note says it could not be moved (once, however often it is met), and the save's
// box says what stands in the way, not a full disk.
TEST_F(NotAFile, AFolderThatCannotBeMovedIsToldAndBlamedForTheFailedSave)
{
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    ResetSaveFailures();
    const std::string path = Path("Trophies.dat");
    fs::create_directory(path);
    WriteText(path + ".unreadable", "");
    for (int n = 2; n < 1000; ++n)
        WriteText(path + ".unreadable" + std::to_string(n), "");
    EXPECT_FALSE(CTrophies().Load(path.c_str()));
    EXPECT_FALSE(CTrophies().Load(path.c_str()));
    const std::vector<FileSetAside> notes = TakeFilesSetAside();
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ("", notes[0].aside);
    EXPECT_NE(std::string::npos, FilesSetAsideText(notes).find("could not be set aside")) << FilesSetAsideText(notes);
    EXPECT_TRUE(fs::is_directory(path));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(CheckSaved(CTrophies().Save(path.c_str()), path));
    EXPECT_FALSE(CheckSaved(CTrophies().Save(path.c_str()), path));
    const std::string boxes = testing::internal::GetCapturedStderr();
    const std::string told = "The trophies could not be saved: something that is not a";
    EXPECT_NE(std::string::npos, boxes.find(told)) << boxes;
    EXPECT_NE(std::string::npos, boxes.find("Trophies.dat in\n")) << boxes;
    EXPECT_NE(std::string::npos, boxes.find("could not be set aside")) << boxes;
    EXPECT_EQ(boxes.find(told), boxes.rfind(told)) << "one box: " << boxes;
    EXPECT_EQ(std::string::npos, boxes.find("disk may be full")) << boxes;
    EXPECT_TRUE(TakeFilesSetAside().empty());
    ResetSaveFailures();
}

// A folder that could not be moved, moved at a later read once a name is free: the player
// is told where it went, not also that it could not be moved.
TEST_F(NotAFile, AFolderMovedAtLastLeavesOnlyTheNoteOfWhereItWent)
{
    const std::string path = Path("Quest.sav");
    fs::create_directory(path);
    for (int n = 1; n < 1000; ++n)
        WriteText(path + ".unreadable" + (n == 1 ? "" : std::to_string(n)), "");
    EXPECT_FALSE(CQuestSave().Load(path.c_str()));
    fs::remove(path + ".unreadable");
    EXPECT_FALSE(CQuestSave().Load(path.c_str()));
    const std::vector<FileSetAside> notes = TakeFilesSetAside();
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ(path + ".unreadable", notes[0].aside);
}

// The words the player reads: one file in a sentence with both names, several as a list.
TEST(NotAFileNotice, OneFileIsASentenceSeveralAList)
{
    EXPECT_EQ("", FilesSetAsideText({}));
    const FileSetAside pipe{"P\\Ada\\Trophies.dat", "P\\Ada\\Trophies.dat.unreadable", "a named pipe"};
    const FileSetAside folder{"D\\Ti.bst", "D\\Ti.bst.unreadable2", "a folder"};
    EXPECT_EQ("A named pipe stood in place of the file\nP/Ada/Trophies.dat\nso the game could neither read it nor "
              "save over it. It was set aside as\nP/Ada/Trophies.dat.unreadable\nand the game goes on without it: "
              "a fresh file takes its place.",
              FilesSetAsideText({pipe}));
    const std::string both = FilesSetAsideText({pipe, folder});
    EXPECT_EQ(0u, both.find("Some of the game's files had something else in their place")) << both;
    EXPECT_NE(std::string::npos, both.find("P/Ada/Trophies.dat\n    a named pipe, set aside as Trophies.dat.unreadable"))
        << both;
    EXPECT_NE(std::string::npos, both.find("D/Ti.bst\n    a folder, set aside as Ti.bst.unreadable2")) << both;

    // A file the game may not read is named as such, never as something in its place.
    const FileSetAside denied{"D\\Sc.bst", "D\\Sc.bst.unreadable", "a file the game may not read", true};
    EXPECT_EQ("The file\nD/Sc.bst\ncould not be read: the game may not open it. It was set aside as\n"
              "D/Sc.bst.unreadable\nand the game goes on without it: a fresh file takes its place.",
              FilesSetAsideText({denied}));
    const std::string mixed = FilesSetAsideText({pipe, denied});
    EXPECT_EQ(0u, mixed.find("Some of the game's files could not be read, or had something else in their place:"))
        << mixed;
    EXPECT_NE(std::string::npos, mixed.find("D/Sc.bst\n    a file the game may not read, set aside as Sc.bst.unreadable"))
        << mixed;
}

}  // namespace
