#include "engine/Log.h"

#include "engine/DataFolders.h"
#include "platform/crt.h"
#include "tests/platform/files_testdir.h"
#include "tests/support/append_only.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

namespace {

// Without a home folder the per-user folders stay empty and the log lies in the
// current directory.
void WithoutUserFolders(TestDir& dir)
{
    dir.SetEnv("XDG_DATA_HOME", std::nullopt);
    dir.SetEnv("HOME", std::nullopt);
    EXPECT_EQ(BuildUserFolders(nullptr), 0);
}

// Leaves the log switched off, so later tests write no stray log files.
class LogTest : public ::testing::Test
{
protected:
    void TearDown() override { SetLogFile(""); }
};

TEST_F(LogTest, ExactBytes)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    WithoutUserFolders(dir);
    dir.Write("Objects.log", "old contents");
    SetLogFile("Objects.log");
    ResetLog();
    EXPECT_EQ(dir.Read("Objects.log"), "");
    LogText("Begin log\n");
    LogText("Ver.1.09");
    LogInt(-5);
    LogText("Locks left\n");
    EXPECT_EQ(dir.Read("Objects.log"), " Begin log\n Ver.1.09 -5  Locks left\n");
}

// A log its owner could not read or write is theirs to read and write again once the
// game starts it anew; the other permissions stay as they were.
TEST_F(LogTest, ALogItsOwnerMayNotReadOrWriteIsStartedReadableAndWritable)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    WithoutUserFolders(dir);
    SetLogFile("Objects.log");
    const struct
    {
        mode_t before;
        mode_t after;
    } modes[] = {{0000, 0600}, {0200, 0600}, {0400, 0600}, {0044, 0644}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(std::to_string(m.before));
        dir.Write("Objects.log", "old contents");
        ASSERT_EQ(0, ::chmod((dir / "Objects.log").c_str(), m.before));
        ResetLog();
        LogText("started");
        struct stat st;
        ASSERT_EQ(0, ::stat((dir / "Objects.log").c_str(), &st));
        EXPECT_EQ(m.after, st.st_mode & 0777);
        EXPECT_EQ(" started", dir.Read("Objects.log"));
    }
}

TEST_F(LogTest, UnopenableLogIsSkipped)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    WithoutUserFolders(dir);
    SetLogFile("no such folder\\Objects.log");
    ResetLog();
    LogText("lost");
    LogInt(3);
    EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
    SetLogFile("Objects.log"); // the program goes on and logs once it can
    LogText("kept");
    EXPECT_EQ(dir.Read("Objects.log"), " kept");
}

// Two ways a disk fills while a line is written: the file layer's append budget, and a
// file size limit, where the system's own write takes what fits and refuses the rest.
class FullDisk
{
public:
    virtual ~FullDisk() = default;
    virtual void LeaveRoomFor(const std::string& path, size_t bytes) = 0;
    virtual void GiveRoomBack() = 0;
};

class AppendBudget : public FullDisk
{
public:
    void LeaveRoomFor(const std::string&, size_t bytes) override
    {
        crt::FileFaults full;
        full.appendBudget = int64_t(bytes);
        crt::SetFileFaults(full);
    }
    void GiveRoomBack() override { crt::SetFileFaults({}); }
};

class FileSizeLimit : public FullDisk
{
public:
    void LeaveRoomFor(const std::string& path, size_t bytes) override
    {
        struct stat st;
        ASSERT_EQ(0, ::stat(path.c_str(), &st));
        ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &before));
        rlimit limit = before;
        limit.rlim_cur = rlim_t(st.st_size) + bytes;
        ignored = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));
    }
    void GiveRoomBack() override
    {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, ignored);
    }

private:
    rlimit before{};
    void (*ignored)(int) = SIG_DFL;
};

// A line the disk takes only part of is taken back, the pieces of it logged before with
// it: the log ends with a whole line, and the line logged once there is room again
// starts its own. Standard error has that line whole, and every line after it.
TEST_F(LogTest, ALineTheDiskTakesOnlyPartOfIsTakenBack)
{
    AppendBudget budget;
    FileSizeLimit limit;
    for (FullDisk* disk : {static_cast<FullDisk*>(&budget), static_cast<FullDisk*>(&limit)})
    {
        TestDir dir;
        dir.EnterAsCurrentDir();
        WithoutUserFolders(dir);
        SetLogFile("Objects.log");
        ResetLog();
        // A log some pages long, longer than all that standard error is given here (the
        // size limit holds for its capture too).
        const std::string first = " Begin log " + std::string(4096, '.') + "\n";
        LogText(first.substr(1).c_str());
        LogText("Error. The file was not saved:");
        disk->LeaveRoomFor(dir / "Objects.log", 10);
        testing::internal::CaptureStderr();
        LogText("/home/a/Players/Ada\\Quest.sav");
        LogText("\n");
        LogTextAndStderr("Still not saved (kept in memory for the next save): Options.ini\n");
        const std::string full = dir.Read("Objects.log");
        disk->GiveRoomBack();
        LogText("Room again\n");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, full);
        EXPECT_EQ(first + " Room again\n", dir.Read("Objects.log"));
        EXPECT_EQ(" Error. The file was not saved: /home/a/Players/Ada/Quest.sav \n"
                  " Still not saved (kept in memory for the next save): Options.ini\n Room again\n",
                  err);
    }
}

// Where the disk refuses to take back the part of a line it took (a file that may only
// grow), that part stays, and the line logged once there is room again starts its own.
TEST_F(LogTest, APartOfALineTheDiskWillNotTakeBackEndsBeforeTheNextLine)
{
    AppendBudget budget;
    FileSizeLimit limit;
    for (FullDisk* disk : {static_cast<FullDisk*>(&budget), static_cast<FullDisk*>(&limit)})
    {
        TestDir dir;
        dir.EnterAsCurrentDir();
        WithoutUserFolders(dir);
        SetLogFile("Objects.log");
        ResetLog();
        LogText("Begin log\n");
        const test_support::AppendOnlyFile growingOnly(dir / "Objects.log");
        if (!growingOnly.Held())
            GTEST_SKIP() << "the append-only attribute cannot be set here";
        disk->LeaveRoomFor(dir / "Objects.log", 10);
        testing::internal::CaptureStderr();
        LogText("Error. The file was not saved:");
        LogText("/home/a/Players/Ada\\Quest.sav");
        LogText("\n");
        disk->GiveRoomBack();
        LogText("Room again\n");
        LogText("And on\n");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(" Begin log\n Error. Th\n Room again\n And on\n", dir.Read("Objects.log"));
    }
}

TEST_F(LogTest, LiesInTheUserDataFolder)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.SetEnv("XDG_DATA_HOME", dir.Path() + "/xdg");
    ASSERT_EQ(BuildUserFolders(nullptr), 1);
    SetLogFile("Objects.log");
    ResetLog();
    LogText("x");
    EXPECT_EQ(dir.Read("xdg/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/Objects.log"), " x");
    EXPECT_FALSE(std::filesystem::exists(dir / "Objects.log"));
    WithoutUserFolders(dir);
    SetLogFile("");
}

} // namespace
