#include "engine/DataFolders.h"

#include "engine/IniReader.h"
#include "engine/Log.h"
#include "engine/PathCheck.h"
#include "engine/SaveErrors.h"
#include "platform/crt.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kCompany[] = "Kestrelmoor";
const char kProduct[] = "TheOrblightOfQuillacor_RU_DZR";
const char kOptionsFile[] = "Data\\Config\\Options.ini";

int g_osFlag = 0;
std::string g_userFolder;
std::string g_commonFolder;
VideoSettings g_video = {};
// What became of an options file the game could not read, until the game tells it.
std::string g_optionsNotice;

// special folder + "\Kestrelmoor\TheOrblightOfQuillacor_RU_DZR\".
std::string GameFolder(const char* base)
{
    return std::string(base) + "\\" + kCompany + "\\" + kProduct + "\\";
}

// The folders the game writes its files in, made now with their missing parents. A disk
// that refuses them now (a read-only one) may take them later: a write that finds one
// missing makes it then.
void MakeTheFoldersWrittenIn()
{
    const std::vector<std::string> folders = {g_userFolder, g_userFolder + "Data\\Config",
                                              g_commonFolder + "Data\\GameData", g_commonFolder + "Data\\Sfx"};
    crt::MakeFoldersWhenMissing(folders);
    for (const std::string& folder : folders)
        crt::MakeFolders(folder.c_str());
    crt::MakeFolders((g_userFolder + "Players").c_str());
}

// An options file too large to be one, or one that cannot be read, would refuse every
// save of the options and be refused again at every start: it is moved aside (the
// player's file is kept, never deleted) so that a fresh copy takes its place.
void SetAsideUnreadableOptions(const std::string& path)
{
    const ProfileFileState state = GetProfileFileState(path.c_str());
    if (state != ProfileFileState::TooLarge && state != ProfileFileState::Unreadable)
        return;
    const bool tooLarge = state == ProfileFileState::TooLarge;
    const std::string what = tooLarge ? "The options file is too large to be read" : "The options file cannot be read";
    const std::string aside = MoveAside(path, tooLarge ? ".too-large" : ".unreadable");
    if (!aside.empty())
        g_optionsNotice = what + ". It was set aside as\n" + ShownPath(aside) +
                          "\nand the game starts with its first options, which are saved anew.";
    else
        g_optionsNotice = what + " and could not be set aside, so it is left as it is:\n" + ShownPath(path) +
                          "\nThe game goes on with its first options.";
}

} // namespace

int CheckWindowsVersion()
{
    g_osFlag = (GetVersion() & 0xFF) >= 5 ? 1 : 0;
    return g_osFlag;
}

int IsWin2000OrLater()
{
    return g_osFlag;
}

int BuildUserFolders(HWND window)
{
    char user[MAX_PATH] = {};
    char common[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(window, user, CSIDL_APPDATA, TRUE) ||
        !SHGetSpecialFolderPathA(window, common, CSIDL_COMMON_APPDATA, TRUE))
    {
        g_osFlag = 0;
        g_userFolder.clear();
        g_commonFolder.clear();
        crt::MakeFoldersWhenMissing({});
        return 0;
    }
    g_userFolder = GameFolder(user);
    g_commonFolder = GameFolder(common);
    MakeTheFoldersWrittenIn();

    // A first start gets a copy of the shipped options file (only its being there is
    // asked: a binary open reads nothing).
    const std::string userOptions = g_userFolder + kOptionsFile;
    SetAsideUnreadableOptions(userOptions);
    if (FILE* f = crt::fopen(userOptions.c_str(), "rb"))
        std::fclose(f);
    else
        CopyFileA(kOptionsFile, userOptions.c_str(), FALSE);
    return 1;
}

void InitUserFolders(HWND window)
{
    if (CheckWindowsVersion() == 1)
        BuildUserFolders(window);
}

std::string GetUserDataFolder()
{
    return g_userFolder;
}

std::string GetCommonDataFolder()
{
    return g_commonFolder;
}

const char* GameFolderName()
{
    return kProduct;
}

std::string TakeOptionsFileNotice()
{
    std::string notice;
    notice.swap(g_optionsNotice);
    return notice;
}

CDataFolders::CDataFolders()
    : graphics("Data\\Gfx\\"),
      sharedSounds(g_commonFolder + "Data\\Sfx\\"),
      sounds("Data\\Sfx\\"),
      music("Music\\"),
      config("Data\\Config\\"),
      userConfig(g_userFolder + "Data\\Config\\"),
      sharedGameData(g_commonFolder + "Data\\GameData\\"),
      texts("Data\\Txt\\"),
      fonts("Data\\Fonts\\"),
      players(g_userFolder + "Players\\"),
      models("Data\\Gfx\\Models\\"),
      forms("Data\\Forms\\"),
      data("Data\\"),
      levels("Data\\Lvl\\"),
      tuning{2000.0f, 0.05f, 0.4f, 15.0f, 3.0f, 2.0f, 1.5f, 2.0f, 50.0f}
{
}

const std::string& CDataFolders::Folder(int index) const
{
    const std::string* table[kFolderCount] = {&graphics, &sharedSounds, &sounds,  &music, &config,
                                              &userConfig, &sharedGameData, &texts, &fonts, &players,
                                              &models, &forms, &data, &levels};
    static const std::string empty;
    return index >= 0 && index < kFolderCount ? *table[index] : empty;
}

void SetVideoSettings(VideoSettings settings)
{
    g_video = settings;
}

VideoSettings* GetVideoSettings(VideoSettings* out)
{
    if (out)
        *out = g_video;
    return out;
}

std::string GetOptionsFilePath()
{
    return g_userFolder + kOptionsFile;
}

void LoadVideoOptions()
{
    // Each value within what a display can take: a hand-edited size beyond any screen
    // or a mode number the renderer does not know is pinned and named in the log (the
    // renderer then picks the nearest mode it can give).
    const std::string path = GetOptionsFilePath();
    auto read = [&](const char* key, const char* def, int32_t lo, int32_t hi) {
        return ReadIniIntInRange(path.c_str(), "Settings", key, def, lo, hi);
    };
    g_video.adapter = read("Adapter", "0", 0, kMostAdapters);
    g_video.colorMode = read("ColorMode", "-1", -1, 32);
    g_video.fullScreen = read("FullScreen", "0", 0, 1);
    g_video.width = read("Width", "640", 0, kLargestScreenSide);
    g_video.height = read("Height", "480", 0, kLargestScreenSide);
    g_video.videoSync = read("VideoSync", "1", 0, 1);
    // A size below the smallest window (a damaged file's Height=4) shows nothing of use:
    // the renderer picks its default window instead, and that is what is saved back.
    const bool unset = g_video.width == 0 || g_video.height == 0;
    if (!unset && (g_video.width < kSmallestWindowWidth || g_video.height < kSmallestWindowHeight))
    {
        char line[160];
        std::snprintf(line, sizeof line, "Options.ini Width=%d Height=%d is smaller than any window: the default window instead\n",
                      int(g_video.width), int(g_video.height));
        LogText(line);
        g_video.width = 0;
        g_video.height = 0;
    }
}

void SaveVideoOptions()
{
    if (g_video.adapter < 0 || g_video.colorMode < 0)
        return;
    const std::string file = GetOptionsFilePath();
    const int32_t numbers[] = {g_video.adapter,          g_video.width,
                               g_video.height,           g_video.colorMode,
                               g_video.fullScreen ? 1 : 0, g_video.videoSync ? 1 : 0};
    const char* const keys[] = {"Adapter", "Width", "Height", "ColorMode", "FullScreen", "VideoSync"};
    const size_t count = sizeof(keys) / sizeof(keys[0]);
    char texts[count][16];
    ProfileValue values[count];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(texts[i], sizeof texts[i], "%d", int(numbers[i]));
        values[i] = {"Settings", keys[i], texts[i]};
    }
    CheckSaved(WritePrivateProfileValues(values, count, file.c_str()) != FALSE, file);
}
