#include "platform/crt.h"

#include "platform/win32.h"
#include "tests/platform/files_testdir.h"
#include "tests/support/pipe_guard.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <ios>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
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
    std::filesystem::create_directory(dir / "Saves/Dir.sav");
    EXPECT_FALSE(crt::WriteFileAtomic("Saves\\Dir.sav", "x", 1));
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

// A later write is made off the caller's thread, and the disk reads as if it had been
// made when asked: a read of its file, and an atomic write of another file, come after it.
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
    crt::SetFileFaults(crt::FileFaults());
    std::vector<std::string> renames;
    for (const SeenStep& seen : g_seen)
    {
        if (seen.step == "rename")
            renames.push_back(seen.path);
        EXPECT_EQ(seen.onTestThread, seen.path == "Other\\Quest.sav") << seen.step << " " << seen.path;
    }
    EXPECT_EQ(renames, (std::vector<std::string>{"Player\\Trophies.dat", "Player\\Trophies.dat",
                                                 "Player\\Trophies.dat", "Other\\Quest.sav"}));
    EXPECT_EQ(dir.Read("Player/Trophies.dat"), "third");

    const std::vector<crt::FinishedWrite> finished = crt::TakeFinishedLaterWrites();
    ASSERT_EQ(finished.size(), 3u);
    for (const crt::FinishedWrite& write : finished)
    {
        EXPECT_EQ(write.path, "Player\\Trophies.dat");
        EXPECT_TRUE(write.written);
    }
    EXPECT_TRUE(crt::TakeFinishedLaterWrites().empty());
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
    EXPECT_EQ(crt::RemoveStaleTemporaries("saves"), 2);
    EXPECT_EQ(Find("Saves\\*.*"), (std::set<std::string>{".", "..", ".partial-abcdef", "Quest.sav.partial-abcdef",
                                                         ".Quest.sav.partial-abc", "Quest.sav", ".Dir.partial-abcdef"}));
    EXPECT_EQ(crt::RemoveStaleTemporaries("Nowhere"), 0);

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
