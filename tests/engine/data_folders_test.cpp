#include "engine/DataFolders.h"

#include "engine/Log.h"
#include "engine/SaveErrors.h"
#include "platform/crt.h"
#include "platform/win32.h"

#include "tests/platform/files_testdir.h"
#include "tests/support/user_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char kGameFolder[] = "xdg/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/";
const char kShipped[] = "[Settings]\nAdapter=0\nColorMode=-1\nFullScreen=0\nWidth=640\nHeight=480\nVideoSync=1\n";

// A game folder as current directory with the shipped options file, and
// $XDG_DATA_HOME inside the scratch folder.
class DataFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.EnterAsCurrentDir();
        dir.Write("Data/Config/Options.ini", kShipped);
        dir.SetEnv("XDG_DATA_HOME", dir.Path() + "/xdg");
    }
    // Leaves the process without per-user folders nor a log for the next test.
    void TearDown() override { test_support::ForgetUserFolders(); }
    std::string UserFile(const std::string& rel) { return dir.Read(kGameFolder + rel); }
    TestDir dir;
};

TEST_F(DataFoldersTest, FolderTable)
{
    InitUserFolders(nullptr);
    ASSERT_EQ(IsWin2000OrLater(), 1);
    const std::string user = GetUserDataFolder();
    EXPECT_EQ(user, dir.Path() + "/xdg\\Kestrelmoor\\TheOrblightOfQuillacor_RU_DZR\\");
    EXPECT_EQ(GetCommonDataFolder(), user); // both special folders are $XDG_DATA_HOME

    for (const char* sub : {"Players", "Data/Config", "Data/GameData", "Data/Sfx"})
        EXPECT_TRUE(std::filesystem::is_directory(dir / (std::string(kGameFolder) + sub))) << sub;

    CDataFolders f;
    const std::string want[CDataFolders::kFolderCount] = {
        "Data\\Gfx\\",   user + "Data\\Sfx\\",      "Data\\Sfx\\",       "Music\\",         "Data\\Config\\",
        user + "Data\\Config\\", user + "Data\\GameData\\", "Data\\Txt\\", "Data\\Fonts\\", user + "Players\\",
        "Data\\Gfx\\Models\\", "Data\\Forms\\", "Data\\", "Data\\Lvl\\"};
    for (int i = 0; i < CDataFolders::kFolderCount; ++i)
        EXPECT_EQ(f.Folder(i), want[i]) << i;
    EXPECT_EQ(f.forms, "Data\\Forms\\");
    const float tuning[9] = {2000.0f, 0.05f, 0.4f, 15.0f, 3.0f, 2.0f, 1.5f, 2.0f, 50.0f};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f.tuning[i], tuning[i]) << i;
    EXPECT_EQ(f.SwapTime(), 0.4f);
}

TEST_F(DataFoldersTest, WithoutAHomeEverythingIsRelative)
{
    dir.SetEnv("XDG_DATA_HOME", std::nullopt);
    dir.SetEnv("HOME", std::nullopt);
    InitUserFolders(nullptr);
    EXPECT_EQ(IsWin2000OrLater(), 0);
    EXPECT_EQ(GetUserDataFolder(), "");
    CDataFolders f;
    EXPECT_EQ(f.players, "Players\\");
    EXPECT_EQ(f.sharedSounds, "Data\\Sfx\\");
    EXPECT_EQ(GetOptionsFilePath(), "Data\\Config\\Options.ini");

    LoadVideoOptions(); // reads the shipped file in the current directory
    VideoSettings v;
    GetVideoSettings(&v);
    EXPECT_EQ(v.width, 640);
}

TEST_F(DataFoldersTest, FirstStartCopiesTheOptionsFileOnce)
{
    InitUserFolders(nullptr);
    EXPECT_EQ(UserFile("Data/Config/Options.ini"), kShipped);
    dir.Write(std::string(kGameFolder) + "Data/Config/Options.ini", "[Settings]\nWidth=800\n");
    InitUserFolders(nullptr); // a second start leaves the user's file alone
    EXPECT_EQ(UserFile("Data/Config/Options.ini"), "[Settings]\nWidth=800\n");
}

TEST_F(DataFoldersTest, OptionsRoundTrip)
{
    InitUserFolders(nullptr);
    dir.Write(std::string(kGameFolder) + "Data/Config/Options.ini",
              "[Sound]\nSound=On\n[Settings]\nWidth=800\nColorMode=32\n");
    VideoSettings v = {};
    v.format = 22;
    v.hardwareLevel = 3;
    SetVideoSettings(v);
    LoadVideoOptions();
    GetVideoSettings(&v);
    EXPECT_EQ(v.adapter, 0);
    EXPECT_EQ(v.colorMode, 32);
    EXPECT_EQ(v.fullScreen, 0);
    EXPECT_EQ(v.width, 800);
    EXPECT_EQ(v.height, 480);
    EXPECT_EQ(v.videoSync, 1);
    EXPECT_EQ(v.format, 22); // words the file does not hold are untouched
    EXPECT_EQ(v.hardwareLevel, 3);

    v.fullScreen = 7; // any nonzero value is written as 1
    v.videoSync = 0;
    v.height = 600;
    SetVideoSettings(v);
    SaveVideoOptions();
    EXPECT_EQ(UserFile("Data/Config/Options.ini"),
              "[Sound]\nSound=On\n[Settings]\nWidth=800\nColorMode=32\n"
              "Adapter=0\nHeight=600\nFullScreen=1\nVideoSync=0\n");

    SetVideoSettings(VideoSettings{});
    LoadVideoOptions();
    VideoSettings back;
    GetVideoSettings(&back);
    EXPECT_EQ(back.fullScreen, 1);
    EXPECT_EQ(back.height, 600);
    EXPECT_EQ(back.videoSync, 0);
}

TEST_F(DataFoldersTest, NegativeAdapterOrColorModeWritesNothing)
{
    InitUserFolders(nullptr);
    const std::string before = UserFile("Data/Config/Options.ini");
    for (int which = 0; which < 2; ++which)
    {
        VideoSettings v = {};
        v.width = 1024;
        (which == 0 ? v.colorMode : v.adapter) = -1;
        SetVideoSettings(v);
        SaveVideoOptions();
        EXPECT_EQ(UserFile("Data/Config/Options.ini"), before);
    }
}

// A hand-edited options file with display settings no screen can take: each is pinned
// to what a display can use (the renderer then picks the nearest mode it has), with a
// line in the log for each; "nan" reads as the number 0.
TEST_F(DataFoldersTest, ExtremeDisplaySettingsArePinnedAndLogged)
{
    InitUserFolders(nullptr);
    const struct
    {
        const char* value;
        int32_t adapter, colorMode, fullScreen, width, height, videoSync;
        int lines;
    } cases[] = {
        {"99999999999", kMostAdapters, 32, 1, kLargestScreenSide, kLargestScreenSide, 1, 6},
        {"-99999999999", 0, -1, 0, 0, 0, 0, 6},
        {"-5", 0, -1, 0, 0, 0, 0, 6},
        {"nan", 0, -1, 0, 640, 480, 1, 6}, // the built-in values
    };
    for (const auto& c : cases)
    {
        std::string text = "[Settings]\n";
        for (const char* key : {"Adapter", "ColorMode", "FullScreen", "Width", "Height", "VideoSync"})
            text += std::string(key) + "=" + c.value + "\n";
        dir.Write(std::string(kGameFolder) + "Data/Config/Options.ini", text);
        SetLogFile("Objects.log");
        ResetLog();
        SetVideoSettings(VideoSettings{});
        LoadVideoOptions();
        VideoSettings v;
        GetVideoSettings(&v);
        const std::string log = UserFile("Objects.log");
        SetLogFile("");
        EXPECT_EQ(v.adapter, c.adapter) << c.value;
        EXPECT_EQ(v.colorMode, c.colorMode) << c.value;
        EXPECT_EQ(v.fullScreen, c.fullScreen) << c.value;
        EXPECT_EQ(v.width, c.width) << c.value;
        EXPECT_EQ(v.height, c.height) << c.value;
        EXPECT_EQ(v.videoSync, c.videoSync) << c.value;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.lines) << c.value << "\n" << log;
        if (c.lines > 0)
        {
            EXPECT_NE(log.find(std::string("Options.ini Width=") + c.value + ", using"), std::string::npos) << log;
        }
    }
}

} // namespace

namespace {

// A window size no window can have (a damaged file's Height=4) is logged and left to the
// renderer, which picks its default window; sizes a window can have stand.
TEST_F(DataFoldersTest, ASizeBelowTheSmallestWindowFallsBackToTheDefault)
{
    InitUserFolders(nullptr);
    const struct
    {
        const char* width;
        const char* height;
        int32_t wantWidth, wantHeight;
        bool logged;
    } cases[] = {
        {"640", "4", 0, 0, true},  {"4", "480", 0, 0, true},    {"639", "479", 0, 0, true},
        {"640", "480", 640, 480, false}, {"1024", "768", 1024, 768, false}, {"0", "4", 0, 4, false},
    };
    for (const auto& c : cases)
    {
        dir.Write(std::string(kGameFolder) + "Data/Config/Options.ini",
                  std::string("[Settings]\nWidth=") + c.width + "\nHeight=" + c.height + "\n");
        SetLogFile("Objects.log");
        ResetLog();
        LoadVideoOptions();
        const std::string log = UserFile("Objects.log");
        SetLogFile("");
        VideoSettings v;
        GetVideoSettings(&v);
        EXPECT_EQ(v.width, c.wantWidth) << c.width << " x " << c.height;
        EXPECT_EQ(v.height, c.wantHeight) << c.width << " x " << c.height;
        EXPECT_EQ(log.find(std::string("Options.ini Width=") + c.width + " Height=" + c.height +
                           " is smaller than any window") != std::string::npos,
                  c.logged)
            << log;
    }
}

// An options file too large to be read (or a folder in its place) is moved aside, kept
// byte for byte, and a fresh copy of the shipped one takes its place, so the player's
// options can be saved again; the player is told once, and a name already taken is
// never written over.
TEST_F(DataFoldersTest, AnUnreadableOptionsFileIsSetAsideAndAFreshOneWritten)
{
    InitUserFolders(nullptr);
    EXPECT_EQ(TakeOptionsFileNotice(), "");
    const std::string options = std::string(kGameFolder) + "Data/Config/Options.ini";
    const std::string huge = "[Settings]\nWidth=800\n" + std::string(2 << 20, ';');
    dir.Write(options, huge);
    dir.Write(options + ".too-large", "an older one");
    InitUserFolders(nullptr);
    EXPECT_EQ(UserFile("Data/Config/Options.ini"), kShipped);
    EXPECT_EQ(UserFile("Data/Config/Options.ini.too-large"), "an older one");
    EXPECT_TRUE(UserFile("Data/Config/Options.ini.too-large2") == huge) << "the player's file is kept";
    const std::string notice = TakeOptionsFileNotice();
    EXPECT_NE(notice.find("The options file is too large to be read. It was set aside as"), std::string::npos)
        << notice;
    EXPECT_NE(notice.find("Data/Config/Options.ini.too-large2"), std::string::npos) << notice;
    EXPECT_EQ(notice.find('\\'), std::string::npos) << notice;
    EXPECT_EQ(TakeOptionsFileNotice(), "") << "told once";

    // The options are saved again, in the fresh file.
    VideoSettings v = {};
    v.width = 1024;
    v.height = 768;
    SetVideoSettings(v);
    SaveVideoOptions();
    EXPECT_NE(UserFile("Data/Config/Options.ini").find("Width=1024"), std::string::npos);
    InitUserFolders(nullptr);
    EXPECT_EQ(TakeOptionsFileNotice(), "") << "nothing more to tell at the next start";

    std::filesystem::remove(dir / options);
    std::filesystem::create_directories(dir / options);
    InitUserFolders(nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(dir / (options + ".unreadable")));
    EXPECT_EQ(UserFile("Data/Config/Options.ini"), kShipped);
    EXPECT_NE(TakeOptionsFileNotice().find("The options file cannot be read. It was set aside as"), std::string::npos);
}

} // namespace

namespace {

int ReadOnlyDisk(const char*) { return EROFS; }

int g_retries = 0;

// The player makes the disk writable and retries once; asked again, closes anyway.
int WritableThenRetry(const char*, const char*, UINT type)
{
    if ((type & MB_TYPEMASK) != MB_RETRYCANCEL)
        return IDOK;
    crt::SetFileFaults({});
    return ++g_retries == 1 ? IDRETRY : IDCANCEL;
}

// A first start on a read-only disk makes none of the game's folders. Once the disk takes
// writes, the options' folder is made when the options are saved: at their next save, or
// at the close's Retry for a save the disk refused.
TEST_F(DataFoldersTest, TheOptionsFolderIsMadeWhenTheOptionsAreSaved)
{
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    platform::SetMessageBoxAnswerer(&WritableThenRetry);
    for (const bool refusedFirst : {false, true})
    {
        SCOPED_TRACE(refusedFirst ? "the close's Retry" : "the next save");
        const std::string xdg = refusedFirst ? "xdg-retry" : "xdg-next";
        dir.SetEnv("XDG_DATA_HOME", dir.Path() + "/" + xdg);
        crt::FileFaults readOnly;
        readOnly.refuseFolder = &ReadOnlyDisk;
        crt::SetFileFaults(readOnly);
        InitUserFolders(nullptr);
        ASSERT_FALSE(std::filesystem::exists(dir / (xdg + "/Kestrelmoor")));
        VideoSettings v = {};
        v.width = 1024;
        v.height = 768;
        SetVideoSettings(v);
        if (!refusedFirst)
            crt::SetFileFaults({});
        SaveVideoOptions();
        g_retries = 0;
        AskBeforeLosingKeptSaves(nullptr);
        EXPECT_EQ(refusedFirst ? 1 : 0, g_retries);
        const std::string options = dir.Read(xdg + "/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR/Data/Config/Options.ini");
        EXPECT_NE(std::string::npos, options.find("Width=1024")) << options;
        crt::SetFileFaults({});
        crt::ForgetRefusedWrites(dir.Path().c_str());
    }
    platform::SetMessageBoxAnswerer(nullptr);
    ResetSaveFailures();
}

} // namespace
