#include "platform/crt.h"

#include "platform/files/cp1251.h"
#include "platform/win32.h"
#include "tests/platform/files_testdir.h"
#include "tests/support/pipe_guard.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ios>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

TEST(Crt, RandIsTheFifteenBitGenerator)
{
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 41);
    EXPECT_EQ(crt::rand(), 18467);
    EXPECT_EQ(crt::rand(), 6334);
    crt::srand(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i)
    {
        int r = crt::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

std::set<std::string> Find(const char* spec, std::set<std::string>* folders = nullptr)
{
    std::set<std::string> names;
    crt::_finddata_t fd;
    intptr_t h = crt::_findfirst(spec, &fd);
    if (h == -1)
        return names;
    do
    {
        names.insert(fd.name);
        if (folders && (fd.attrib & crt::_A_SUBDIR))
            folders->insert(fd.name);
    } while (crt::_findnext(h, &fd) == 0);
    EXPECT_EQ(crt::_findclose(h), 0);
    return names;
}

TEST(Crt, FindFiles)
{
    TestDir dir;
    dir.Write("Players/Anna/Quest.sav", "1");
    dir.Write("Players/Boris/Quest.sav", "1");
    dir.Write("Players/readme", "1");
    dir.Write("Players/\xd0\x98\xd0\xb3\xd1\x80\xd0\xbe\xd0\xba/Quest.sav", "1");
    dir.EnterAsCurrentDir();

    std::set<std::string> folders;
    EXPECT_EQ(Find("players\\*.*", &folders),
              (std::set<std::string>{".", "..", "Anna", "Boris", "readme", "\xc8\xe3\xf0\xee\xea"}));
    EXPECT_EQ(folders, (std::set<std::string>{".", "..", "Anna", "Boris", "\xc8\xe3\xf0\xee\xea"}));
    EXPECT_EQ(Find("Players\\Anna\\*.SAV"), (std::set<std::string>{"Quest.sav"}));
    EXPECT_EQ(Find("Players\\?o*"), (std::set<std::string>{"Boris"}));
    EXPECT_TRUE(Find("Players\\*.lvl").empty());
    EXPECT_TRUE(Find("Nowhere\\*.*").empty());

    crt::_finddata_t fd;
    EXPECT_EQ(crt::_findnext(12345, &fd), -1);
    EXPECT_EQ(crt::_findclose(12345), -1);
}

TEST(Crt, Folders)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    EXPECT_EQ(crt::_mkdir("Data"), 0);
    EXPECT_NE(crt::_mkdir("DATA"), 0); // exists in another spelling
    EXPECT_EQ(crt::_mkdir("data\\Config"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Data/Config"));
    EXPECT_NE(crt::_rmdir("DATA"), 0); // not empty
    EXPECT_EQ(crt::_rmdir("data\\config"), 0);
    EXPECT_EQ(crt::_rmdir("data"), 0);
}

// The steps of atomic writes as the step hook saw them: the step, the path and whether
// it ran on the test's own thread.
struct SeenStep
{
    std::string step;
    std::string path;
    bool onTestThread;
};
std::mutex g_seenLock;
std::vector<SeenStep> g_seen;
std::thread::id g_testThread;

void NoteStep(const char* step, const char* path)
{
    std::lock_guard<std::mutex> hold(g_seenLock);
    g_seen.push_back({step, path, std::this_thread::get_id() == g_testThread});
}

TEST(Crt, WriteFileAtomic)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Saves/Quest.sav", "old");
    ::chmod((dir / "Saves/Quest.sav").c_str(), 0640);

    EXPECT_TRUE(crt::WriteFileAtomic("SAVES\\quest.SAV", "new bytes", 9));
    EXPECT_EQ(dir.Read("Saves/Quest.sav"), "new bytes");
    struct stat st;
    ASSERT_EQ(::stat((dir / "Saves/Quest.sav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // permissions kept

    // A file the owner may not read or write is written readable and writable by the
    // owner; the other bits stay as they were.
    const struct
    {
        mode_t before;
        mode_t after;
    } modes[] = {{0000, 0600}, {0200, 0600}, {0400, 0600}, {0044, 0644}, {0755, 0755}};
    for (const auto& m : modes)
    {
        ::chmod((dir / "Saves/Quest.sav").c_str(), m.before);
        EXPECT_TRUE(crt::WriteFileAtomic("Saves\\Quest.sav", "new bytes", 9));
        ASSERT_EQ(::stat((dir / "Saves/Quest.sav").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, m.after) << std::oct << m.before;
    }

    EXPECT_TRUE(crt::WriteFileAtomic("Saves\\Empty.sav", "", 0));
    EXPECT_EQ(dir.Read("Saves/Empty.sav"), "");

    // Failures leave the old file as it was, and no temporary file behind.
    EXPECT_FALSE(crt::WriteFileAtomic("Nowhere\\Quest.sav", "x", 1));
    EXPECT_FALSE(crt::WriteFileAtomic("Saves\\", "x", 1));
    // A folder in the file's place would refuse the rename: no temporary file is written
    // and flushed for it (a kept save's write again tries it after every save made).
    std::filesystem::create_directory(dir / "Saves/Dir.sav");
    g_seen.clear();
    crt::FileFaults noting;
    noting.beforeStep = &NoteStep;
    crt::SetFileFaults(noting);
    EXPECT_FALSE(crt::WriteFileAtomic("Saves\\Dir.sav", "x", 1));
    crt::SetFileFaults(crt::FileFaults());
    EXPECT_TRUE(g_seen.empty()) << "a step of the write was made";
    if (::geteuid() != 0) // root writes into read-only folders
    {
        ::chmod((dir / "Saves").c_str(), 0555);
        EXPECT_FALSE(crt::WriteFileAtomic("Saves\\Quest.sav", "lost", 4));
        ::chmod((dir / "Saves").c_str(), 0755);
    }
    EXPECT_EQ(dir.Read("Saves/Quest.sav"), "new bytes");
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir / "Saves"))
    {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 3);
}

// A later write is made off the caller's thread, and the disk reads as if it had been
// made when asked: a read of its file sees the newest bytes asked for.
TEST(Crt, WriteFileAtomicLaterKeepsTheOrderOfTheSaves)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Player/Trophies.dat", "old");
    dir.Write("Other/Quest.sav", "old");
    g_testThread = std::this_thread::get_id();
    g_seen.clear();
    crt::FileFaults faults;
    faults.beforeStep = &NoteStep;
    crt::SetFileFaults(faults);

    crt::WriteFileAtomicLater("Player\\Trophies.dat", "first", 5);
    crt::WriteFileAtomicLater("Player\\Trophies.dat", "second", 6);
    std::vector<uint8_t> read(16, 0);
    FILE* f = crt::fopen("Player\\Trophies.dat", "rb");
    ASSERT_NE(f, nullptr);
    read.resize(std::fread(read.data(), 1, read.size(), f));
    std::fclose(f);
    EXPECT_EQ(std::string(read.begin(), read.end()), "second");

    crt::WriteFileAtomicLater("Player\\Trophies.dat", "third", 5);
    EXPECT_TRUE(crt::WriteFileAtomic("Other\\Quest.sav", "new", 3));
    crt::FinishLaterWrites();
    crt::SetFileFaults(crt::FileFaults());
    for (const SeenStep& seen : g_seen)
        EXPECT_EQ(seen.onTestThread, seen.path == "Other\\Quest.sav") << seen.step << " " << seen.path;
    EXPECT_EQ(dir.Read("Player/Trophies.dat"), "third");
    EXPECT_EQ(dir.Read("Other/Quest.sav"), "new");

    const std::vector<crt::FinishedWrite> finished = crt::TakeFinishedLaterWrites();
    ASSERT_EQ(finished.size(), 1u) << "one outcome a file";
    EXPECT_EQ(finished[0].path, "Player\\Trophies.dat");
    EXPECT_TRUE(finished[0].written);
    EXPECT_TRUE(crt::TakeFinishedLaterWrites().empty());
}

// The writer thread held in a file's flush until the test lets it go. A caller that
// waited for it would be let go only when the hold gives up, which the test sees.
struct HeldFlush
{
    std::mutex lock;
    std::condition_variable changed;
    int held = 0;
    bool open = false;
    bool gaveUp = false;
};
HeldFlush* g_held = nullptr;

void HoldWritersFlush(const char* step, const char* path)
{
    NoteStep(step, path);
    if (std::string(step) != "fsync" || std::this_thread::get_id() == g_testThread)
        return;
    std::unique_lock<std::mutex> hold(g_held->lock);
    ++g_held->held;
    g_held->changed.notify_all();
    if (!g_held->changed.wait_for(hold, std::chrono::seconds(5), [] { return g_held->open; }))
        g_held->gaveUp = true;
}

// The Trophies.dat write asked first, held in its flush once the writer has begun it.
void HeldAtTheFirstWrite()
{
    crt::WriteFileAtomicLater("Player\\Trophies.dat", "1", 1);
    std::unique_lock<std::mutex> hold(g_held->lock);
    g_held->changed.wait_for(hold, std::chrono::seconds(5), [] { return g_held->held > 0; });
}

std::vector<std::string> RenamesOf(const std::string& path)
{
    std::vector<std::string> renames;
    std::lock_guard<std::mutex> hold(g_seenLock);
    for (const SeenStep& seen : g_seen)
        if (seen.step == "rename" && seen.path == path)
            renames.push_back(seen.path);
    return renames;
}

std::string ReadThroughLayer(const char* path)
{
    std::string bytes;
    if (FILE* f = crt::fopen(path, "rb"))
    {
        char buffer[64];
        bytes.assign(buffer, std::fread(buffer, 1, sizeof(buffer), f));
        std::fclose(f);
    }
    return bytes;
}

// The writer thread's cases, its first write of Trophies.dat held in its flush (a slow
// disk): a newer write of the same file drops the copy not yet begun, and nothing the
// caller does with another file waits for it; a failure mended by a later write of the
// file is not reported. The caller's waits for the writer thread are counted for the frame
// statistics, and only they.
TEST(Crt, TheWriterThreadWritesOnlyTheNewestBytesAndMakesNoOtherFileWait)
{
    const struct
    {
        const char* name;
        bool waits;                         // the caller waits for the held write
        std::function<void(TestDir&)> act;  // runs while the first write is held
        std::function<void(TestDir&, const std::vector<crt::FinishedWrite>&)> check;
    } cases[] = {
        {"a second and a third write of the same file",
         false,
         [](TestDir&) {
             crt::WriteFileAtomicLater("Player\\Trophies.dat", "2", 1);
             crt::WriteFileAtomicLater("Player\\Trophies.dat", "3", 1);
         },
         [](TestDir& dir, const std::vector<crt::FinishedWrite>& finished) {
             EXPECT_EQ(dir.Read("Player/Trophies.dat"), "3");
             EXPECT_EQ(RenamesOf("Player\\Trophies.dat").size(), 2u) << "the second copy is dropped";
             ASSERT_EQ(finished.size(), 1u);
             EXPECT_TRUE(finished[0].written);
         }},
        {"a read, a look-up by name and a save of another file in the folder",
         false,
         [](TestDir&) {
             EXPECT_EQ(ReadThroughLayer("Player\\Quest.sav"), "quest");
             crt::_finddata_t found{};
             const intptr_t search = crt::_findfirst("Player\\Quest.sav", &found);
             EXPECT_NE(search, -1);
             crt::_findclose(search);
             EXPECT_TRUE(crt::WriteFileAtomic("Player\\Settings.ini", "s", 1));
             EXPECT_EQ(ReadThroughLayer("Player\\Settings.ini"), "s");
         },
         [](TestDir& dir, const std::vector<crt::FinishedWrite>&) { EXPECT_EQ(dir.Read("Player/Trophies.dat"), "1"); }},
        {"a save of the same file made at once",
         true,
         [](TestDir&) {
             crt::WriteFileAtomicLater("Player\\Trophies.dat", "2", 1);
             std::thread open([] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 std::lock_guard<std::mutex> hold(g_held->lock);
                 g_held->open = true;
                 g_held->changed.notify_all();
             });
             EXPECT_TRUE(crt::WriteFileAtomic("Player\\Trophies.dat", "now", 3));
             open.join();
         },
         [](TestDir& dir, const std::vector<crt::FinishedWrite>& finished) {
             EXPECT_EQ(dir.Read("Player/Trophies.dat"), "now");
             EXPECT_EQ(RenamesOf("Player\\Trophies.dat").size(), 2u) << "the queued copy is dropped";
             EXPECT_TRUE(finished.empty()) << "the save made at once is told by its caller";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDir dir;
        dir.EnterAsCurrentDir();
        dir.Write("Player/Trophies.dat", "old");
        dir.Write("Player/Quest.sav", "quest");
        HeldFlush held;
        g_held = &held;
        g_testThread = std::this_thread::get_id();
        {
            std::lock_guard<std::mutex> hold(g_seenLock);
            g_seen.clear();
        }
        crt::FileFaults faults;
        faults.beforeStep = &HoldWritersFlush;
        crt::SetFileFaults(faults);
        HeldAtTheFirstWrite();
        const uint64_t waitedBefore = crt::WriterWaitMicros();
        c.act(dir);
        EXPECT_EQ(crt::WriterWaitMicros() > waitedBefore, c.waits) << "the caller's waits are counted";
        {
            std::lock_guard<std::mutex> hold(held.lock);
            EXPECT_FALSE(held.gaveUp) << "the caller waited for the writer thread";
            held.open = true;
            held.changed.notify_all();
        }
        crt::FinishLaterWrites();
        crt::SetFileFaults(crt::FileFaults());
        c.check(dir, crt::TakeFinishedLaterWrites());
        g_held = nullptr;
    }
}

// A later write that failed, then one of the same file that did not: the file's newest
// outcome alone is reported, so no box says it was not saved.
TEST(Crt, ALaterWriteMendedByANewerOneIsNotReportedAsFailed)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Player/Trophies.dat", "old");
    for (bool atOnce : {false, true})
    {
        SCOPED_TRACE(atOnce ? "the newer one made at once" : "the newer one made later");
        crt::FileFaults full;
        full.writeBudget = 0;
        crt::SetFileFaults(full);
        crt::WriteFileAtomicLater("Player\\Trophies.dat", "lost", 4);
        crt::FinishLaterWrites();
        crt::SetFileFaults(crt::FileFaults());
        if (atOnce)
            EXPECT_TRUE(crt::WriteFileAtomic("Player\\Trophies.dat", "kept", 4));
        else
            crt::WriteFileAtomicLater("Player\\Trophies.dat", "kept", 4);
        crt::FinishLaterWrites();
        EXPECT_EQ(dir.Read("Player/Trophies.dat"), "kept");
        const std::vector<crt::FinishedWrite> finished = crt::TakeFinishedLaterWrites();
        for (const crt::FinishedWrite& write : finished)
            EXPECT_TRUE(write.written);
        EXPECT_EQ(finished.size(), atOnce ? 0u : 1u);
    }
}

// Whether each temporary file of a save was close-on-exec, seen at its flush.
std::vector<bool> g_temporaryClosedOnExec;

void NoteTheTemporaryFile(const char* step, const char*)
{
    if (std::strcmp(step, "fsync") != 0)
        return;
    std::lock_guard<std::mutex> hold(g_seenLock);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (error || target.filename().string().find(".partial-") == std::string::npos)
            continue;
        const int flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
        g_temporaryClosedOnExec.push_back(flags != -1 && (flags & FD_CLOEXEC) != 0);
    }
}

// A save's temporary file, made at once or by the writer thread, in a folder there or
// made for it, is close-on-exec: a process the game starts meanwhile (a box's) holds
// none of them.
TEST(Crt, ASavesTemporaryFileIsClosedOnExec)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Player/Trophies.dat", "old");
    g_temporaryClosedOnExec.clear();
    crt::FileFaults noting;
    noting.beforeStep = &NoteTheTemporaryFile;
    crt::SetFileFaults(noting);
    crt::MakeFoldersWhenMissing({"New"});
    EXPECT_TRUE(crt::WriteFileAtomic("Player\\Trophies.dat", "now", 3));
    EXPECT_TRUE(crt::WriteFileAtomic("New\\Quest.sav", "made", 4));
    crt::MakeFoldersWhenMissing({});
    crt::WriteFileAtomicLater("Player\\Trophies.dat", "later", 5);
    crt::FinishLaterWrites();
    crt::SetFileFaults(crt::FileFaults());
    EXPECT_EQ(dir.Read("Player/Trophies.dat"), "later");
    for (const crt::FinishedWrite& write : crt::TakeFinishedLaterWrites())
        EXPECT_TRUE(write.written);
    EXPECT_EQ(g_temporaryClosedOnExec, (std::vector<bool>{true, true, true}));
}

// A writer thread that cannot start (a thread limit): the write is made at once on the
// caller's thread and reported, and no later wait waits for ever. In a process of its
// own, where no writer thread has started yet.
TEST(CrtDeathTest, AWriterThreadThatCannotStartLeavesTheWriteToTheCaller)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool kept = false;
            {
                TestDir dir;
                dir.EnterAsCurrentDir();
                dir.Write("Player/Trophies.dat", "old");
                crt::FileFaults faults;
                faults.failThreadStart = true;
                crt::SetFileFaults(faults);
                crt::WriteFileAtomicLater("Player\\Trophies.dat", "new", 3);
                const bool written = dir.Read("Player/Trophies.dat") == "new";
                crt::FinishLaterWrites();
                const bool read = ReadThroughLayer("Player\\Trophies.dat") == "new";
                const std::vector<crt::FinishedWrite> finished = crt::TakeFinishedLaterWrites();
                kept = written && read && finished.size() == 1 && finished[0].written;
            }
            std::_Exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A later write that fails (a full disk, a folder gone) leaves the old file and says so.
TEST(Crt, AFailedLaterWriteIsReportedAndKeepsTheOldFile)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Player/Trophies.dat", "old");
    crt::FileFaults faults;
    faults.writeBudget = 0;
    crt::SetFileFaults(faults);
    crt::WriteFileAtomicLater("Player\\Trophies.dat", "lost", 4);
    crt::WriteFileAtomicLater("Nowhere\\Trophies.dat", "", 0);
    crt::FinishLaterWrites();
    crt::SetFileFaults(crt::FileFaults());

    EXPECT_EQ(dir.Read("Player/Trophies.dat"), "old");
    const std::vector<crt::FinishedWrite> finished = crt::TakeFinishedLaterWrites();
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].path, "Player\\Trophies.dat");
    EXPECT_FALSE(finished[0].written);
    EXPECT_EQ(finished[1].path, "Nowhere\\Trophies.dat");
    EXPECT_FALSE(finished[1].written);
}

TEST(Crt, StaleTemporariesAndLinks)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Saves/.Quest.sav.partial-a1B2c3", "PSA");
    dir.Write("Saves/.Options.ini.partial-zzzzzz", "[");
    dir.Write("Saves/.partial-abcdef", "x");           // no name before the mark: not ours
    dir.Write("Saves/Quest.sav.partial-abcdef", "x");  // not hidden: not ours
    dir.Write("Saves/.Quest.sav.partial-abc", "x");    // too short a tail: not ours
    dir.Write("Saves/Quest.sav", "PSAV");
    std::filesystem::create_directory(dir / "Saves/.Dir.partial-abcdef");
    EXPECT_EQ(crt::RemoveStaleTemporaries("saves", {"Quest.sav", "Options.ini", "Dir"}), 2);
    EXPECT_EQ(Find("Saves\\*.*"), (std::set<std::string>{".", "..", ".partial-abcdef", "Quest.sav.partial-abcdef",
                                                         ".Quest.sav.partial-abc", "Quest.sav", ".Dir.partial-abcdef"}));
    EXPECT_EQ(crt::RemoveStaleTemporaries("Nowhere", {"Quest.sav"}), 0);

    std::filesystem::create_directory_symlink(dir / "Saves", dir / "Linked");
    crt::_finddata_t fd;
    intptr_t h = crt::_findfirst("Linked*", &fd);
    ASSERT_NE(h, -1);
    EXPECT_EQ(fd.attrib & (crt::_A_LINK | crt::_A_SUBDIR), unsigned(crt::_A_LINK | crt::_A_SUBDIR));
    crt::_findclose(h);
    EXPECT_TRUE(crt::IsRealFolder("Saves"));
    EXPECT_TRUE(crt::IsRealFolder("saves\\"));
    EXPECT_FALSE(crt::IsRealFolder("Linked"));
    EXPECT_FALSE(crt::IsRealFolder("Saves\\Quest.sav"));
    EXPECT_FALSE(crt::IsRealFolder("Nowhere"));
}

// The sweep takes a temporary file only where its name is one the writer gives a file the
// game writes in that folder: "." + one of the names its caller knows there (in any case, as
// the game opens its files), ".partial-" and six letters or digits; and only a regular file.
// A player's own file named alike, a link and a folder of such a name all stay.
TEST(Crt, TheSweepTakesOnlyTheTemporariesOfTheGamesOwnNames)
{
    enum class Kind { File, Link, Folder, Pipe };
    const struct
    {
        const char* name;
        Kind kind;
        bool taken;
    } cases[] = {
        {".Trophies.dat.partial-a1B2c3", Kind::File, true},
        {".QUEST.SAV.partial-ZZZZZZ", Kind::File, true},            // spelt in another case
        {".ёлка.dat.partial-abc123", Kind::File, true},              // and in Cyrillic
        {".my_notes.txt.partial-abc123", Kind::File, false},         // a player's own
        {".notes.partial-abc123", Kind::File, false},
        {".todo.txt.partial-2024ab", Kind::File, false},
        {".Trophies.dat.old.partial-abc123", Kind::File, false},     // a longer name holding one
        {".rophies.dat.partial-abc123", Kind::File, false},          // a part of one
        {".Trophies.dat.partial-abcdef", Kind::Link, false},         // a link is never the game's
        {".QuestAS1.sav.partial-abcdef", Kind::Folder, false},
        {".QuestAS2.sav.partial-abcdef", Kind::Pipe, false},
        {".partial-abcdef", Kind::File, false},                      // the bare mark
        {"..partial-abcdef", Kind::File, false},
        {".Quest.sav.partial-abc12", Kind::File, false},             // a tail of 5
        {".Quest.sav.partial-abc1234", Kind::File, false},           // of 7
        {".Quest.sav.partial-abc_12", Kind::File, false},            // no mkstemp's character
        {".Quest.sav.partial-abc.12", Kind::File, false},
        {"Quest.sav.partial-abcdef", Kind::File, false},             // no leading dot
        {".SolidarityRedir.wav.partial-Xy12Zq", Kind::File, false},  // a wave's: taken in its own folder
    };
    const std::vector<std::string> ownNames = {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav", "Trophies.dat",
                                               platform::Utf8ToCp1251("Ёлка.dat")};
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Elsewhere/Trophies.dat", "mine");
    int taken = 0;
    for (const auto& c : cases)
    {
        const std::filesystem::path path = dir / (std::string("Saves/") + c.name);
        std::filesystem::create_directories(path.parent_path());
        if (c.kind == Kind::File)
            dir.Write(std::string("Saves/") + c.name, "x");
        else if (c.kind == Kind::Link)
            std::filesystem::create_symlink(dir / "Elsewhere/Trophies.dat", path);
        else if (c.kind == Kind::Folder)
            std::filesystem::create_directory(path);
        else
            ASSERT_TRUE(test_support::MakePipe(path));
        taken += c.taken ? 1 : 0;
    }

    EXPECT_EQ(crt::RemoveStaleTemporaries("Saves", ownNames), taken);
    for (const auto& c : cases)
        EXPECT_NE(c.taken, std::filesystem::symlink_status(dir / (std::string("Saves/") + c.name)).type() !=
                               std::filesystem::file_type::not_found) << c.name;
    EXPECT_EQ(dir.Read("Elsewhere/Trophies.dat"), "mine");

    // In the converted sounds' folder the waves of the sounds it converts are the game's.
    dir.Write("Sfx/.SolidarityRedir.wav.partial-Xy12Zq", "RIFF");
    dir.Write("Sfx/.SolidarityRedir2.wav.partial-Xy12Zq", "RIFF");
    dir.Write("Sfx/.notes.partial-abc123", "mine");
    EXPECT_EQ(crt::RemoveStaleTemporaries("Sfx", {"Combo2.wav", "SolidarityRedir.wav"}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "Sfx/.SolidarityRedir.wav.partial-Xy12Zq"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Sfx/.SolidarityRedir2.wav.partial-Xy12Zq"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Sfx/.notes.partial-abc123"));
}

// Only regular files are opened, in every mode, and no open waits: a named pipe with
// no writer (a plain open would wait for one for ever), a folder and a socket give null
// at once, and so do the whole-file readers over the same layer.
TEST(Crt, OnlyRegularFilesOpenAndNoOpenWaits)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Saves/Quest.sav", "PSAV");
    ASSERT_TRUE(test_support::MakePipe(dir / "Saves/Pipe.sav"));
    std::filesystem::create_directory(dir / "Saves/Folder.sav");
    std::filesystem::create_symlink(dir / "Saves/Pipe.sav", dir / "Saves/Link.sav");
    std::filesystem::create_symlink(dir / "Saves/Quest.sav", dir / "Saves/FileLink.sav");
    std::filesystem::create_symlink(dir / "Saves/Nothing.sav", dir / "Saves/Dangling.sav");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "Saves/Socket.sav";
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(0, ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    const std::vector<std::string> pipes = {dir / "Saves/Pipe.sav"};

    const struct
    {
        const char* path;
        crt::PathKind kind;
    } things[] = {
        {"Saves\\Quest.sav", crt::PathKind::File},       {"saves\\quest.SAV", crt::PathKind::File},
        {"Saves\\FileLink.sav", crt::PathKind::File},    {"Saves\\Pipe.sav", crt::PathKind::Pipe},
        {"Saves\\Link.sav", crt::PathKind::Pipe},        {"Saves\\Folder.sav", crt::PathKind::Folder},
        {"Saves\\Socket.sav", crt::PathKind::Other},     {"Saves\\Dangling.sav", crt::PathKind::Missing},
        {"Saves\\Nothing.sav", crt::PathKind::Missing},
    };
    for (const auto& thing : things)
    {
        SCOPED_TRACE(thing.path);
        EXPECT_EQ(thing.kind, crt::GetPathKind(thing.path));
        if (thing.kind == crt::PathKind::Missing)
            continue;
        const bool file = thing.kind == crt::PathKind::File;
        for (const char* mode : {"rb", "r", "r+b", "ab"})
        {
            SCOPED_TRACE(mode);
            FILE* f = nullptr;
            ASSERT_TRUE(test_support::ReturnsWithoutWaiting([&] { f = crt::fopen(thing.path, mode); }, pipes));
            EXPECT_EQ(file, f != nullptr);
            if (f)
                std::fclose(f);
        }
        ASSERT_TRUE(test_support::ReturnsWithoutWaiting(
            [&] { EXPECT_EQ(file, CopyFileA(thing.path, "Saves\\Copy.sav", FALSE) != FALSE); }, pipes));
    }
    FILE* f = crt::fopen("Saves\\Quest.sav", "rb");
    ASSERT_NE(nullptr, f);
    char magic[5] = {};
    EXPECT_EQ(4u, std::fread(magic, 1, 4, f));
    EXPECT_STREQ("PSAV", magic);
    std::fclose(f);
    f = crt::fopen("Saves\\New.sav", "wb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    EXPECT_EQ(crt::PathKind::File, crt::GetPathKind("Saves\\New.sav"));
    ::close(sock);
}

} // namespace
