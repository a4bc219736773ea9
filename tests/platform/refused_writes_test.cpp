// A save a full disk refused is kept in memory and written again: every read of the file
// gets the kept bytes, the next write made of any file (or a way out's finish) writes
// them once there is room, and a newer write or a removal is never undone by them; a
// removal the disk refuses drops none of them.
#include "platform/crt.h"

#include "platform/win32.h"
#include "tests/platform/files_testdir.h"
#include "tests/support/writer_hold.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The disk full (no byte written) or with room again.
void DiskFull(bool full)
{
    crt::FileFaults faults;
    faults.writeBudget = full ? 0 : -1;
    crt::SetFileFaults(faults);
}

// The file as the layer reads it, in binary or text mode ("" when it does not open).
std::string ReadThrough(const char* path, const char* mode)
{
    FILE* f = crt::fopen(path, mode);
    if (!f)
        return "";
    std::string read;
    char chunk[256];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        read.append(chunk, n);
    std::fclose(f);
    return read;
}

// A folder with Quest.sav on disk as "old", then refused "new" with the disk full; the
// disk is full still when the test's body starts, and has room again at its end.
class RefusedWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.EnterAsCurrentDir();
        dir.Write("Player/Quest.sav", "old");
        DiskFull(true);
        ASSERT_FALSE(crt::WriteFileAtomic("Player\\Quest.sav", "new", 3, crt::IfRefused::Keep));
        crt::FinishLaterWrites();
        crt::TakeFinishedLaterWrites();
    }
    void TearDown() override
    {
        DiskFull(false);
        crt::ForgetRefusedWrites(dir.Path().c_str());
        crt::FinishLaterWrites();
        crt::TakeFinishedLaterWrites();
    }
    TestDir dir;
};

TEST_F(RefusedWrites, EveryReadGetsTheRefusedBytesUntilTheyAreWritten)
{
    EXPECT_TRUE(crt::RefusedWriteKept("Player\\Quest.sav"));
    EXPECT_EQ(dir.Read("Player/Quest.sav"), "old");
    EXPECT_EQ(ReadThrough("Player\\Quest.sav", "rb"), "new");
    EXPECT_EQ(ReadThrough("player\\quest.sav", "r"), "new") << "as the layer spells the path";

    // A file that never reached the disk reads as kept too, and a write that drops what
    // is refused (a cache, the log) keeps nothing.
    EXPECT_FALSE(crt::WriteFileAtomic("Player\\Fresh.sav", "fresh", 5, crt::IfRefused::Keep));
    EXPECT_EQ(ReadThrough("Player\\Fresh.sav", "rb"), "fresh");
    EXPECT_FALSE(crt::WriteFileAtomic("Player\\Cache.wav", "wave", 4));
    EXPECT_FALSE(crt::RefusedWriteKept("Player\\Cache.wav"));
    EXPECT_EQ(ReadThrough("Player\\Cache.wav", "rb"), "");
}

// Room again: what writes the refused file, whatever file the save that comes is of.
TEST_F(RefusedWrites, TheNextSaveMadeOrAWayOutWritesThemWithRoomAgain)
{
    const struct
    {
        const char* name;
        std::function<void()> next;
    } cases[] = {
        {"a save of another file", [] { crt::WriteFileAtomic("Player\\Trophies.dat", "t", 1, crt::IfRefused::Keep); }},
        {"a later save of another file",
         [] { crt::WriteFileAtomicLater("Player\\Trophies.dat", "t", 1, crt::IfRefused::Keep); }},
        {"a way out", [] {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DiskFull(true);
        ASSERT_FALSE(crt::WriteFileAtomic("Player\\Quest.sav", "new", 3, crt::IfRefused::Keep));
        crt::TakeFinishedLaterWrites();
        // Still full: the next save is refused too, and the kept bytes stay.
        c.next();
        crt::FinishLaterWrites();
        EXPECT_TRUE(crt::RefusedWriteKept("Player\\Quest.sav"));
        EXPECT_EQ(dir.Read("Player/Quest.sav"), "old");
        crt::TakeFinishedLaterWrites();

        DiskFull(false);
        c.next();
        crt::FinishLaterWrites();
        EXPECT_EQ(dir.Read("Player/Quest.sav"), "new");
        EXPECT_FALSE(crt::RefusedWriteKept("Player\\Quest.sav"));
        bool told = false;
        for (const crt::FinishedWrite& write : crt::TakeFinishedLaterWrites())
            told = told || (write.path == "Player\\Quest.sav" && write.written);
        EXPECT_TRUE(told) << "the file written again is reported, so its box may come again";
        dir.Write("Player/Quest.sav", "old");
    }
}

// Until the writer thread has made the file's writes asked (5 s at most); false when it
// has not.
bool WriterDoneWith(const char* path)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (crt::LaterWriteQueued(path))
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A screen with no save of its own asks for the kept bytes again: refused again, they stay
// kept and nothing new is told (the player heard of the refusal once); with room, the
// writer thread writes them and tells it. With none kept, nothing is written.
TEST_F(RefusedWrites, AWriteAgainAskedLandsOnceThereIsRoom)
{
    crt::WriteKeptAgainLater("Player\\Quest.sav");
    ASSERT_TRUE(WriterDoneWith("Player\\Quest.sav"));
    EXPECT_TRUE(crt::RefusedWriteKept("Player\\Quest.sav"));
    EXPECT_EQ(dir.Read("Player/Quest.sav"), "old");
    EXPECT_TRUE(crt::TakeFinishedLaterWrites().empty()) << "refused again, told again";

    {
        test_support::WriterHold room;
        crt::WriteKeptAgainLater("Player\\Quest.sav");
        EXPECT_TRUE(room.AwaitHeld()) << "written by the writer thread";
        EXPECT_TRUE(crt::LaterWriteQueued("Player\\Quest.sav"));
        EXPECT_TRUE(room.Release()) << "the caller waited for the writer thread";
    }
    EXPECT_EQ(dir.Read("Player/Quest.sav"), "new");
    EXPECT_FALSE(crt::RefusedWriteKept("Player\\Quest.sav"));
    const std::vector<crt::FinishedWrite> made = crt::TakeFinishedLaterWrites();
    ASSERT_EQ(1u, made.size());
    EXPECT_TRUE(made[0].written);

    dir.Write("Player/Quest.sav", "newer");
    crt::WriteKeptAgainLater("Player\\Quest.sav");
    EXPECT_FALSE(crt::LaterWriteQueued("Player\\Quest.sav"));
    EXPECT_EQ(dir.Read("Player/Quest.sav"), "newer");
}

// A pass of writes names on standard error what it still could not write: kept for the
// next save while the game runs, lost at the run's end, and nothing while a close has yet
// to ask the player (a Retry may write it still).
TEST_F(RefusedWrites, APassTellsWhatItCouldNotWriteAsTheRunStands)
{
    const struct
    {
        const char* name;
        crt::RunEnding ending;
        std::string told;
    } cases[] = {
        {"the game runs", crt::RunEnding::Going, "Still not saved (kept in memory for the next save): "},
        {"the close asks first", crt::RunEnding::AskFirst, ""},
        {"the run's last pass", crt::RunEnding::Ending, "Not saved (lost when the game ends): "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        crt::SetRunEnding(c.ending);
        testing::internal::CaptureStderr();
        crt::FinishLaterWrites();
        const std::string told = testing::internal::GetCapturedStderr();
        if (c.told.empty())
        {
            EXPECT_EQ("", told);
        }
        else
        {
            EXPECT_NE(std::string::npos, told.find(c.told + dir.Path() + "/Player/Quest.sav\n")) << told;
        }
    }
    crt::SetRunEnding(crt::RunEnding::Going);
    EXPECT_TRUE(crt::RefusedWriteKept("Player\\Quest.sav"));
}

// A newer write of the file, made or refused, at once or later, replaces the kept bytes:
// they never land over it.
TEST_F(RefusedWrites, ANewerWriteOfTheFileIsNeverUndone)
{
    // Refused again: the newer bytes are kept and read.
    ASSERT_FALSE(crt::WriteFileAtomic("Player\\Quest.sav", "newer", 5, crt::IfRefused::Keep));
    EXPECT_EQ(ReadThrough("Player\\Quest.sav", "rb"), "newer");
    crt::WriteFileAtomicLater("Player\\Quest.sav", "newest", 6, crt::IfRefused::Keep);
    crt::FinishLaterWrites();
    EXPECT_EQ(ReadThrough("Player\\Quest.sav", "rb"), "newest");

    // Made: nothing is kept, and a way out writes nothing over it.
    DiskFull(false);
    ASSERT_TRUE(crt::WriteFileAtomic("Player\\Quest.sav", "made", 4, crt::IfRefused::Keep));
    EXPECT_FALSE(crt::RefusedWriteKept("Player\\Quest.sav"));
    crt::FinishLaterWrites();
    EXPECT_EQ(dir.Read("Player/Quest.sav"), "made");
}

// A file removed (a quest ended, a new one begun) or its folder (a player deleted) takes
// what was refused along: room again writes nothing back, not even into a folder of the
// same name made afresh.
TEST_F(RefusedWrites, ARemovalForgetsWhatWasRefused)
{
    ASSERT_FALSE(crt::WriteFileAtomic("Player\\Trophies.dat", "award", 5, crt::IfRefused::Keep));
    crt::remove("Player\\Quest.sav");
    EXPECT_EQ(ReadThrough("Player\\Quest.sav", "rb"), "");
    crt::ForgetRefusedWrites("Player");
    EXPECT_EQ(ReadThrough("Player\\Trophies.dat", "rb"), "");
    DiskFull(false);
    crt::FinishLaterWrites();
    EXPECT_FALSE(std::filesystem::exists(dir / "Player/Quest.sav"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Player/Trophies.dat"));
}

// A settings file: its values read as the refused write left them, and a later change
// of another value edits that text, so the refused change is not lost with it.
TEST_F(RefusedWrites, ASettingsFileReadsAndChangesFromTheRefusedText)
{
    dir.Write("Player/Settings.ini", "[Player]\nTips=1\nSpeed=2\n");
    ASSERT_FALSE(WritePrivateProfileStringA("Player", "Tips", "0", "Player\\Settings.ini"));
    char value[16] = {};
    GetPrivateProfileStringA("Player", "Tips", "", value, sizeof value, "Player\\Settings.ini");
    EXPECT_STREQ(value, "0");
    EXPECT_EQ(1u, GetPrivateProfileIntA("Player", "Missing", 1, "Player\\Settings.ini"));

    DiskFull(false);
    ASSERT_TRUE(WritePrivateProfileStringA("Player", "Speed", "3", "Player\\Settings.ini"));
    EXPECT_EQ(dir.Read("Player/Settings.ini"), "[Player]\nTips=0\nSpeed=3\n");
}

// One file, one key: every spelling of its path reads what was kept, a save made through
// any spelling settles it, and a removal through any spelling forgets it.
TEST_F(RefusedWrites, AFileIsKeptUnderOneKeyHoweverItsPathIsSpelt)
{
    const std::string absolute = dir.Path() + "//Player/";
    const std::string spellings[] = {"Player//Quest.sav", "./Player/Quest.sav", "Player/./Quest.sav",
                                     "Other/../Player/Quest.sav", absolute + "Quest.sav"};
    for (const std::string& spelt : spellings)
    {
        SCOPED_TRACE(spelt);
        EXPECT_TRUE(crt::RefusedWriteKept(spelt.c_str()));
        EXPECT_EQ(ReadThrough(spelt.c_str(), "rb"), "new");
    }
    ASSERT_FALSE(crt::WriteFileAtomic("Player\\Fresh.sav", "fresh", 5, crt::IfRefused::Keep));
    ASSERT_FALSE(crt::WriteFileAtomic("Player\\Gone.sav", "gone", 4, crt::IfRefused::Keep));
    crt::remove((absolute + "/Gone.sav").c_str());
    EXPECT_FALSE(crt::RefusedWriteKept("Player\\Gone.sav"));
    crt::ForgetRefusedWrites((dir.Path() + "/./Player//").c_str());
    EXPECT_FALSE(crt::RefusedWriteKept("Player\\Fresh.sav")) << "never on disk, forgotten with its folder";
    EXPECT_FALSE(crt::RefusedWriteKept("Player\\Quest.sav"));

    ASSERT_FALSE(crt::WriteFileAtomic("Player\\Quest.sav", "new", 3, crt::IfRefused::Keep));
    DiskFull(false);
    ASSERT_TRUE(crt::WriteFileAtomic("./Player//Quest.sav", "made", 4, crt::IfRefused::Keep));
    EXPECT_FALSE(crt::RefusedWriteKept("Player\\Quest.sav"));
    crt::FinishLaterWrites();
    EXPECT_EQ(dir.Read("Player/Quest.sav"), "made");
}

// What the step hook does while a save of Quest.sav is being made at once, on the test's
// own thread, just before its flush; and a rename of Quest.sav by the writer thread held
// until that save has returned, so that a copy the writer should not have begun meanwhile
// lands after the save, every run.
std::thread::id g_savingThread;
void (*g_whileSaving)() = nullptr;
std::mutex g_saveLock;
std::condition_variable g_saveChanged;
bool g_saveReturned = false;

void AtSavingStep(const char* step, const char* path)
{
    if (std::string(path) != "Player\\Quest.sav")
        return;
    if (std::this_thread::get_id() != g_savingThread)
    {
        std::unique_lock<std::mutex> hold(g_saveLock);
        if (std::string(step) == "rename")
            g_saveChanged.wait_for(hold, std::chrono::seconds(5), [] { return g_saveReturned; });
        return;
    }
    if (std::string(step) == "fsync" && g_whileSaving)
    {
        void (*act)() = g_whileSaving;
        g_whileSaving = nullptr;
        act();
    }
}

// The save made at once, with the writer's renames of its file held until it returns.
bool SaveWhileTheWriterWaits(const char* bytes)
{
    {
        std::lock_guard<std::mutex> hold(g_saveLock);
        g_saveReturned = false;
    }
    const bool saved = crt::WriteFileAtomic("Player\\Quest.sav", bytes, std::strlen(bytes), crt::IfRefused::Keep);
    std::lock_guard<std::mutex> hold(g_saveLock);
    g_saveReturned = true;
    g_saveChanged.notify_all();
    return saved;
}

void WaitUntilWritten(const char* path)
{
    while (crt::LaterWriteQueued(path))
        std::this_thread::yield();
}

// A save made at once is the file's last write, unless a newer one is asked meanwhile:
// a write again of the older kept bytes, queued when the writer thread finishes another
// file, never lands after it, and a later save asked meanwhile lands after it.
TEST_F(RefusedWrites, TheNewestSaveAskedIsTheLastOnDisk)
{
    const struct
    {
        const char* name;
        void (*whileSaving)();
        const char* onDisk;
    } cases[] = {
        {"another file written by the writer thread meanwhile",
         [] {
             crt::WriteFileAtomicLater("Player\\Other.sav", "o", 1, crt::IfRefused::Keep);
             WaitUntilWritten("Player\\Other.sav");
             EXPECT_FALSE(crt::LaterWriteQueued("Player\\Quest.sav")) << "an older copy is on its way";
         },
         "newest"},
        {"a later save of the file asked meanwhile",
         [] { crt::WriteFileAtomicLater("Player\\Quest.sav", "later", 5, crt::IfRefused::Keep); }, "later"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DiskFull(true);
        ASSERT_FALSE(crt::WriteFileAtomic("Player\\Quest.sav", "older", 5, crt::IfRefused::Keep));
        crt::FileFaults room;
        room.beforeStep = AtSavingStep;
        crt::SetFileFaults(room);
        g_savingThread = std::this_thread::get_id();
        g_whileSaving = c.whileSaving;
        EXPECT_TRUE(SaveWhileTheWriterWaits("newest"));
        crt::FinishLaterWrites();
        EXPECT_EQ(dir.Read("Player/Quest.sav"), c.onDisk);
        EXPECT_FALSE(crt::RefusedWriteKept("Player\\Quest.sav"));
    }
}

// The writer thread held at its flush of another file (a slow disk): a read of a file
// whose newest bytes are queued or kept gets them at once, without waiting behind it.
std::mutex g_slowLock;
std::condition_variable g_slowChanged;
bool g_slowHeld = false, g_slowReleased = false, g_slowGaveUp = false;

void SlowFlushOfOther(const char* step, const char* path)
{
    if (std::string(step) != "fsync" || std::string(path) != "Player\\Other.sav")
        return;
    std::unique_lock<std::mutex> hold(g_slowLock);
    g_slowHeld = true;
    g_slowChanged.notify_all();
    // A read that waits for this flush would wait for ever: the flush gives up instead.
    g_slowGaveUp = !g_slowChanged.wait_for(hold, std::chrono::seconds(5), [] { return g_slowReleased; });
}

TEST_F(RefusedWrites, AReadDoesNotWaitBehindOtherFilesWrites)
{
    crt::FileFaults slow;
    slow.beforeStep = SlowFlushOfOther;
    crt::SetFileFaults(slow);
    g_slowHeld = g_slowReleased = g_slowGaveUp = false;
    crt::WriteFileAtomicLater("Player\\Other.sav", "o", 1, crt::IfRefused::Keep);
    {
        std::unique_lock<std::mutex> hold(g_slowLock);
        g_slowChanged.wait(hold, [] { return g_slowHeld; });
    }
    // A save made at once shows there is room: Quest.sav's write again queues behind.
    ASSERT_TRUE(crt::WriteFileAtomic("Player\\Made.sav", "m", 1, crt::IfRefused::Keep));
    EXPECT_TRUE(crt::LaterWriteQueued("Player\\Quest.sav"));
    crt::WriteFileAtomicLater("Player\\Trophies.dat", "t", 1, crt::IfRefused::Keep);
    EXPECT_EQ(ReadThrough("Player\\Quest.sav", "rb"), "new") << "kept, with its write again queued";
    EXPECT_EQ(ReadThrough("Player\\Trophies.dat", "rb"), "t") << "queued behind the slow flush";
    {
        std::lock_guard<std::mutex> hold(g_slowLock);
        EXPECT_FALSE(g_slowGaveUp) << "a read waited for the slow flush";
        g_slowReleased = true;
    }
    g_slowChanged.notify_all();
    crt::FinishLaterWrites();
    EXPECT_EQ(dir.Read("Player/Quest.sav"), "new");
    EXPECT_EQ(dir.Read("Player/Trophies.dat"), "t");
}


// Four files kept, and room again: their writes again queue behind the first one's slow
// flush. A removal (its write again dropped), a look-up by name, a rename and a listing of
// other files, and the sweep of stale temporary files, wait for none of them, and what
// they asked holds once the writes are made.
TEST_F(RefusedWrites, CallsOfOtherFilesDoNotWaitForTheWritesAgain)
{
    dir.Write("Player/QuestAS1.sav", "as1 old");
    dir.Write("Player/Notes.txt", "notes");
    dir.Write("Player/.Stale.sav.partial-abcdef", "cut short");
    for (const char* file : {"Player\\QuestAS1.sav", "Player\\QuestAS2.sav", "Player\\Trophies.dat"})
        ASSERT_FALSE(crt::WriteFileAtomic(file, file, std::strlen(file), crt::IfRefused::Keep));
    test_support::WriterHold held;
    ASSERT_TRUE(crt::WriteFileAtomic("Player\\Made.sav", "m", 1, crt::IfRefused::Keep));
    ASSERT_TRUE(held.AwaitHeld());
    const uint64_t waitedBefore = crt::WriterWaitMicros();

    EXPECT_EQ(crt::remove("Player\\QuestAS2.sav"), 0) << "kept only, gone all the same";
    crt::_finddata_t found{};
    const intptr_t one = crt::_findfirst("Player\\QuestAS1.sav", &found);
    EXPECT_NE(one, -1);
    crt::_findclose(one);
    EXPECT_EQ(crt::rename("Player\\Notes.txt", "Player\\Notes.old"), 0);
    const intptr_t all = crt::_findfirst("Player\\*.*", &found);
    EXPECT_NE(all, -1);
    crt::_findclose(all);
    EXPECT_EQ(crt::RemoveStaleTemporaries("Player", {"Stale.sav", "Made.sav"}), 1)
        << "the held write's own temporary file stays";

    EXPECT_EQ(crt::WriterWaitMicros(), waitedBefore);
    EXPECT_TRUE(held.Release()) << "a call waited for the writer thread";
    crt::FinishLaterWrites();
    EXPECT_EQ(dir.Read("Player/Quest.sav"), "new");
    EXPECT_EQ(dir.Read("Player/QuestAS1.sav"), "Player\\QuestAS1.sav");
    EXPECT_EQ(dir.Read("Player/Trophies.dat"), "Player\\Trophies.dat");
    EXPECT_FALSE(std::filesystem::exists(dir / "Player/QuestAS2.sav")) << "its write again was dropped";
    EXPECT_EQ(dir.Read("Player/Notes.old"), "notes");
    EXPECT_FALSE(std::filesystem::exists(dir / "Player/.Stale.sav.partial-abcdef"));
}

// The kept file's write again being made (held in its slow flush) when the file is
// removed: the removal calls it off without waiting, and it never lands, nor is it told.
TEST_F(RefusedWrites, ARemovalCallsOffTheWriteOfItsFileBeingMade)
{
    {
        test_support::WriterHold held;
        ASSERT_TRUE(crt::WriteFileAtomic("Player\\Made.sav", "m", 1, crt::IfRefused::Keep));
        ASSERT_TRUE(held.AwaitHeld());
        const uint64_t waitedBefore = crt::WriterWaitMicros();
        EXPECT_EQ(crt::remove("Player\\Quest.sav"), 0);
        EXPECT_EQ(crt::WriterWaitMicros(), waitedBefore);
        EXPECT_TRUE(held.Release()) << "the removal waited for the write";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "Player/Quest.sav"));
    EXPECT_FALSE(crt::RefusedWriteKept("Player\\Quest.sav"));
    for (const crt::FinishedWrite& write : crt::TakeFinishedLaterWrites())
        EXPECT_NE(write.path, "Player\\Quest.sav");
    for (const auto& entry : std::filesystem::directory_iterator(dir / "Player"))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file left: " << entry.path();
}

// A disk that will not let a file go (its removal refused) and holds the writer thread's
// write of one file as it begins (before its temporary file is made), until the test lets
// it go; that write and those of the file after it then get the row's answer (0: made).
class HeldWriteOf : public test_support::WriterGate
{
public:
    HeldWriteOf(const char* file, int answer) : heldFile(file), heldAnswer(answer)
    {
        self = this;
        crt::FileFaults faults;
        faults.refuseWrite = &AtWrite;
        faults.refuseRemove = [](const char*) { return EPERM; };
        crt::SetFileFaults(faults);
    }
    ~HeldWriteOf()
    {
        Release();
        crt::FinishLaterWrites();
        crt::SetFileFaults(crt::FileFaults());
        self = nullptr;
    }

private:
    static int AtWrite(const char* nativePath)
    {
        HeldWriteOf* const holder = self;
        if (!holder || std::string(nativePath).find(holder->heldFile) == std::string::npos)
            return 0;
        return holder->HoldHere() ? holder->heldAnswer : 0;
    }

    static inline HeldWriteOf* self = nullptr;
    const std::string heldFile;
    const int heldAnswer;
};

// A player's removal the disk refuses while the writer thread writes one of their files
// (kept bytes written again, or a new save such as an award): the file stays, and so do its
// bytes: they land, or stay kept and are named at the way out and written once there is
// room, and a newer save queued behind them lands last.
TEST_F(RefusedWrites, ARefusedRemovalDropsNothingOfAWriteBeingMade)
{
    const struct
    {
        const char* name;
        const char* file;
        bool again; // the kept bytes written again, else a new save
        int answer; // the disk's answer to the held write and those after it
        const char* newer; // a save of the file queued behind the held write
    } cases[] = {
        {"kept bytes written again", "Quest.sav", true, 0, nullptr},
        {"kept bytes refused again", "Quest.sav", true, ENOSPC, nullptr},
        {"kept bytes written again, a newer save queued", "Quest.sav", true, 0, "newer"},
        {"a new save", "Trophies.dat", false, 0, nullptr},
        {"a new save refused", "Trophies.dat", false, ENOSPC, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Player\\") + c.file, onDisk = std::string("Player/") + c.file;
        dir.Write(onDisk, "old");
        DiskFull(true);
        if (c.again)
        {
            ASSERT_FALSE(crt::WriteFileAtomic(path.c_str(), "new", 3, crt::IfRefused::Keep));
        }
        const std::string newest = c.newer ? c.newer : "new";
        const bool refused = c.answer != 0;
        std::string told;
        {
            HeldWriteOf held(c.file, c.answer);
            // Room again: a save made writes the kept bytes again.
            if (c.again)
            {
                ASSERT_TRUE(crt::WriteFileAtomic("Player\\Made.sav", "m", 1, crt::IfRefused::Keep));
            }
            else
            {
                crt::WriteFileAtomicLater(path.c_str(), "new", 3, crt::IfRefused::Keep);
            }
            ASSERT_TRUE(held.AwaitHeld());
            if (c.newer)
                crt::WriteFileAtomicLater(path.c_str(), c.newer, std::strlen(c.newer), crt::IfRefused::Keep);
            EXPECT_EQ(crt::remove(path.c_str()), -1);
            EXPECT_EQ(errno, EPERM);
            EXPECT_TRUE(held.Release()) << "the removal waited for the write";
            testing::internal::CaptureStderr();
            crt::FinishLaterWrites();
            told = testing::internal::GetCapturedStderr();
            EXPECT_EQ(dir.Read(onDisk), refused ? "old" : newest);
            EXPECT_EQ(crt::RefusedWriteKept(path.c_str()), refused);
            EXPECT_EQ(ReadThrough(path.c_str(), "rb"), newest);
        }
        const std::string named = "Still not saved (kept in memory for the next save): " + dir.Path() + "/" + onDisk;
        EXPECT_EQ(told.find(named) != std::string::npos, refused) << told;
        crt::FinishLaterWrites();
        EXPECT_EQ(dir.Read(onDisk), newest) << "written once there is room";
        crt::TakeFinishedLaterWrites();
    }
}

}  // namespace
