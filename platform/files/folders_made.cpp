// Folders made with their missing parents, the real cause of a refusal to make one, and
// the folders the game writes in, made again when a write finds one missing.
#include "platform/crt.h"

#include "platform/files/faults.h"
#include "platform/files/folders_made.h"
#include "platform/files/path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace crt {

namespace {

std::mutex g_neededLock;
// The folders the game writes in, as clean native paths.
std::vector<std::string> g_neededFolders;

std::string WithoutTrailingSlashes(std::string native)
{
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

// The folder above a native path: "" (the current folder) for a bare name.
std::string FolderAbove(const std::string& native)
{
    const size_t slash = native.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : native.substr(0, slash);
}

// Links followed; the current folder ("") is always there.
bool IsThere(const std::string& native)
{
    struct stat st;
    return native.empty() || ::stat(native.c_str(), &st) == 0;
}

bool IsFolder(const std::string& native)
{
    struct stat st;
    return native.empty() || (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// The nearest of the path and the folders above it that is there.
std::string NearestThere(std::string native)
{
    while (!IsThere(native))
        native = FolderAbove(native);
    return native;
}

// The folder on the way from `there` to `native` that is missing: the first to make.
std::string FirstMissing(const std::string& native, const std::string& there)
{
    std::string missing = native;
    while (FolderAbove(missing) != there && missing != there)
        missing = FolderAbove(missing);
    return missing;
}

bool OnReadOnlyDisk(const std::string& native)
{
    struct statvfs disk;
    return ::statvfs(native.empty() ? "." : native.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0;
}

// What making the missing folder `missing` in `there` would meet.
int CauseOfMissingFolder(const std::string& missing, const std::string& there)
{
    if (const int refused = FolderRefusal(missing))
        return refused;
    if (!IsFolder(there))
        return ENOTDIR;
    if (::access(there.empty() ? "." : there.c_str(), W_OK) != 0)
        return errno;
    return ENOENT;
}

int CauseAt(const std::string& native, int error)
{
    if (error != ENOENT && error != EACCES && error != EPERM)
        return error;
    const std::string there = NearestThere(native);
    if (OnReadOnlyDisk(there))
        return EROFS;
    if (error != ENOENT || there == native)
        return error;
    return CauseOfMissingFolder(FirstMissing(native, there), there);
}

int MakeFoldersAt(const std::string& native)
{
    std::vector<std::string> missing;
    for (std::string at = native; !IsThere(at); at = FolderAbove(at))
        missing.push_back(at);
    for (auto at = missing.rbegin(); at != missing.rend(); ++at)
    {
        if (MakeOneFolder(*at) == 0 || (errno == EEXIST && IsFolder(*at)))
            continue;
        errno = CauseAt(*at, errno);
        return -1;
    }
    if (IsFolder(native))
        return 0;
    errno = ENOTDIR;
    return -1;
}

} // namespace

// Cleaned once here: every player's path is joined below it, and a file spelt two ways
// ("//", a trailing "/") would be two files to the layer's keeping of refused saves.
std::string DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return platform::CleanPath(xdg);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return std::string();
    const std::string h = platform::CleanPath(home);
    return (h == "/" ? std::string() : h) + "/.local/share";
}

unsigned NewFolderMode(const std::string& nativePath)
{
    const std::string home = DataHome();
    return !home.empty() && platform::CleanPath(nativePath) == home ? 0700 : 0777;
}

int MakeOneFolder(const std::string& nativePath)
{
    // The system finds the folder above before it asks the disk.
    if (IsFolder(FolderAbove(WithoutTrailingSlashes(nativePath))))
        if (const int refused = FolderRefusal(nativePath))
        {
            errno = refused;
            return -1;
        }
    return ::mkdir(nativePath.c_str(), mode_t(NewFolderMode(nativePath)));
}

int MakeFolders(const char* path)
{
    if (!path)
    {
        errno = EINVAL;
        return -1;
    }
    return MakeFoldersAt(WithoutTrailingSlashes(platform::NativePath(path)));
}

int RefusalCause(const char* path, int error)
{
    return path ? CauseAt(WithoutTrailingSlashes(platform::NativePath(path)), error) : error;
}

int WriteRefusalAt(const char* path)
{
    if (!path)
        return 0;
    const std::string native = WithoutTrailingSlashes(platform::NativePath(path));
    const std::string there = NearestThere(native);
    if (OnReadOnlyDisk(there))
        return EROFS;
    if (there != native)
        return CauseAt(native, ENOENT);
    if (!IsFolder(native))
        return ENOTDIR;
    if (::access(native.empty() ? "." : native.c_str(), W_OK) != 0)
        return EACCES;
    // A disk with no block left to its users, or none at all (the one kept for the
    // administrator included), takes no save.
    struct statvfs disk;
    if (::statvfs(native.empty() ? "." : native.c_str(), &disk) == 0 && (disk.f_bavail == 0 || disk.f_bfree == 0))
        return ENOSPC;
    return 0;
}

void MakeFoldersWhenMissing(const std::vector<std::string>& folders)
{
    std::vector<std::string> clean;
    for (const std::string& folder : folders)
        clean.push_back(platform::CleanPath(platform::NativePath(folder)));
    std::lock_guard<std::mutex> hold(g_neededLock);
    g_neededFolders = std::move(clean);
}

bool MakeFolderOfFileWhenMissing(const std::string& nativeFile)
{
    const std::string folder = FolderAbove(platform::CleanPath(nativeFile));
    {
        std::lock_guard<std::mutex> hold(g_neededLock);
        if (std::find(g_neededFolders.begin(), g_neededFolders.end(), folder) == g_neededFolders.end())
            return false;
    }
    return !IsFolder(folder) && MakeFoldersAt(folder) == 0;
}

} // namespace crt
