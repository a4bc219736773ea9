#include "platform/win32.h"

#include "platform/crt.h"
#include "tests/platform/files_testdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

TEST(SpecialFolders, BothAreTheXdgDataHome)
{
    TestDir dir;
    const std::string xdg = dir.Path() + "/x/share";
    dir.SetEnv("XDG_DATA_HOME", xdg);
    char path[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE)); // not made yet
    for (int csidl : {CSIDL_APPDATA, CSIDL_COMMON_APPDATA})
    {
        ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE));
        EXPECT_EQ(std::string(path), xdg);
    }
    EXPECT_TRUE(std::filesystem::is_directory(xdg));
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 5, TRUE));

    // Every player path is joined below it: it comes back in one clean spelling.
    for (const std::string& spelt : {xdg + "/", dir.Path() + "//x/./share//", dir.Path() + "/x/y/../share"})
    {
        dir.SetEnv("XDG_DATA_HOME", spelt);
        ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
        EXPECT_EQ(std::string(path), xdg) << spelt;
    }
}

TEST(SpecialFolders, HomeFallbackAndFailures)
{
    TestDir dir;
    dir.SetEnv("XDG_DATA_HOME", std::string("relative/ignored"));
    dir.SetEnv("HOME", dir.Path());
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::string(path), dir.Path() + "/.local/share");

    dir.SetEnv("XDG_DATA_HOME", std::nullopt);
    dir.SetEnv("HOME", std::nullopt);
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));

    // A home with no cp1251 spelling cannot be handed to the game.
    dir.SetEnv("HOME", dir.Path() + "/\xe4\xb8\xad");
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));

    // A Cyrillic home is fine, and comes back in cp1251.
    dir.SetEnv("HOME", dir.Path() + "/\xd0\xaf");
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::string(path), dir.Path() + "/\xdf/.local/share");
}

// The umask of the test's life, put back at its end.
class Umask
{
public:
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }

private:
    mode_t before;
};

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The per-user data folder the game makes (at a first start, or again when a save finds
// it gone) is its owner's alone; the folders above it and the game's below it are made
// as the umask leaves them, and a data folder already there keeps its mode.
TEST(SpecialFolders, TheDataFolderTheGameMakesIsItsOwnersAlone)
{
    enum class MadeBy
    {
        FirstStart,
        ASave
    };
    const struct
    {
        const char* name;
        const char* dataHome; // $XDG_DATA_HOME below the test's folder; null: $HOME's
        MadeBy madeBy;
        mode_t existing; // the data folder's mode before; 0: missing
        mode_t above;
        mode_t made;
    } cases[] = {
        {"$XDG_DATA_HOME at a first start", "x/share", MadeBy::FirstStart, 0, 0755, 0700},
        {"~/.local/share at a first start", nullptr, MadeBy::FirstStart, 0, 0755, 0700},
        {"$XDG_DATA_HOME by a save", "x/share", MadeBy::ASave, 0, 0755, 0700},
        {"~/.local/share by a save", nullptr, MadeBy::ASave, 0, 0755, 0700},
        {"$XDG_DATA_HOME already there", "x/share", MadeBy::FirstStart, 0755, 0755, 0755},
    };
    const Umask usual(022);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDir dir;
        dir.SetEnv("XDG_DATA_HOME", c.dataHome ? std::optional<std::string>(dir / c.dataHome) : std::nullopt);
        dir.SetEnv("HOME", dir / "home");
        const std::string data = c.dataHome ? dir / c.dataHome : dir / "home/.local/share";
        if (c.existing)
        {
            ASSERT_TRUE(std::filesystem::create_directories(data));
        }
        const std::string game = data + "/Kestrelmoor/Game";
        if (c.madeBy == MadeBy::FirstStart)
        {
            char path[MAX_PATH];
            ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
            ASSERT_EQ(0, crt::MakeFolders(game.c_str()));
        }
        else
        {
            crt::MakeFoldersWhenMissing({game});
            EXPECT_TRUE(crt::WriteFileAtomic((game + "/Options.ini").c_str(), "[Settings]", 10));
            crt::MakeFoldersWhenMissing({});
        }
        EXPECT_EQ(c.above, ModeOf(std::filesystem::path(data).parent_path().string()));
        EXPECT_EQ(c.made, ModeOf(data));
        EXPECT_EQ(0755u, ModeOf(data + "/Kestrelmoor"));
        EXPECT_EQ(0755u, ModeOf(game));
    }
}

TEST(Files, CopyFile)
{
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Data/Config/Options.ini", "[Settings]\r\n");
    dir.Write("User/Options.ini", "old");
    EXPECT_FALSE(CopyFileA("Data\\Config\\Options.ini", "User\\Options.ini", TRUE));
    EXPECT_EQ(dir.Read("User/Options.ini"), "old");
    EXPECT_TRUE(CopyFileA("data\\config\\options.ini", "user\\options.ini", FALSE));
    EXPECT_EQ(dir.Read("User/Options.ini"), "[Settings]\r\n"); // bytes as they are
    EXPECT_FALSE(CopyFileA("Data\\None.ini", "User\\None.ini", FALSE));
    EXPECT_FALSE(std::filesystem::exists(dir / "User/None.ini"));
}

TEST(Files, VersionAndAttributes)
{
    EXPECT_EQ(GetVersion() & 0xFF, 5u);
    TestDir dir;
    dir.EnterAsCurrentDir();
    dir.Write("Data/a.txt", "x");
    EXPECT_EQ(GetFileAttributesA("DATA"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("data\\A.TXT"), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("nothing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileA("Data\\A.txt"));
    EXPECT_TRUE(RemoveDirectoryA("data"));
    EXPECT_TRUE(CreateDirectoryA("New", nullptr));
    EXPECT_FALSE(CreateDirectoryA("new", nullptr));
}

} // namespace

namespace {

int ReadOnlyDisk(const char*) { return EROFS; }
int NoPermission(const char*) { return EACCES; }
int FullDisk(const char*) { return ENOSPC; }

} // namespace

// A folder is made with the folders above it; one the disk refuses is told by its real
// cause, whichever check the system makes first: a folder missing on the way to it on a
// read-only disk is the read-only disk, not a missing folder.
TEST(Folders, AFolderIsMadeWithItsParentsOrTheRealCauseIsTold)
{
    const struct
    {
        const char* name;
        int (*refusal)(const char*);
        const char* fileOnTheWay;
        int error; // of MakeFolders, 0 when made
        int cause; // of RefusalCause for the ENOENT of a folder made in it
    } cases[] = {
        {"a writable disk", nullptr, nullptr, 0, ENOENT},
        {"a read-only disk", &ReadOnlyDisk, nullptr, EROFS, EROFS},
        {"a folder the game may not write in", &NoPermission, nullptr, EACCES, EACCES},
        {"a full disk", &FullDisk, nullptr, ENOSPC, ENOSPC},
        {"a file in a folder's place", nullptr, "Game", ENOTDIR, ENOTDIR},
        {"a file in the folder's own place", nullptr, "Game/Players", ENOTDIR, ENOTDIR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDir dir;
        dir.EnterAsCurrentDir();
        if (c.fileOnTheWay)
            dir.Write(c.fileOnTheWay, "not a folder");
        crt::FileFaults faults;
        faults.refuseFolder = c.refusal;
        crt::SetFileFaults(faults);
        EXPECT_EQ(c.cause, crt::RefusalCause("Game\\Players\\Ada", ENOENT));
        errno = 0;
        EXPECT_EQ(c.error ? -1 : 0, crt::MakeFolders("Game\\Players\\"));
        EXPECT_EQ(c.error, c.error ? errno : 0);
        EXPECT_EQ(c.error == 0, std::filesystem::is_directory(dir / "Game/Players"));
        crt::SetFileFaults({});
        EXPECT_EQ(EEXIST, crt::RefusalCause("Game", EEXIST)) << "other errors stand";
    }
}
