// Directory calls, file copies and the per-user application-data folder.
#include "platform/files/api.h"

#include "platform/crt.h"
#include "platform/files/cp1251.h"
#include "platform/files/folders_made.h"
#include "platform/files/path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes each prefix of the native path in turn, with the mode NewFolderMode gives it, passing over
// any that already exists (EEXIST); the final stat requires the whole path to be a folder. For
// "/a/b" the passes are "" (skipped), "/a", then "/a/b".
bool MakeDirs(const std::string& native)
{
    std::string cur;
    size_t i = 0;
    // The "<=" gives a last pass that takes the whole path when it ends without a slash.
    while (i <= native.size())
    {
        size_t slash = native.find('/', i);
        if (slash == std::string::npos)
            slash = native.size();
        cur = native.substr(0, slash);
        if (!cur.empty() && ::mkdir(cur.c_str(), mode_t(crt::NewFolderMode(cur))) != 0 && errno != EEXIST)
            return false;
        i = slash + 1;
    }
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists)
{
    if (!existing || !target)
        return FALSE;
    std::string data;
    if (!platform::ReadWholeFile(platform::NativePath(existing), data))
        return FALSE;
    if (failIfExists)
    {
        // Any existing target, folder or file, refuses the copy.
        struct stat st;
        if (::stat(platform::NativePath(target).c_str(), &st) == 0)
            return FALSE;
    }
    return crt::WriteFileAtomic(target, data.data(), data.size()) ? TRUE : FALSE;
}

BOOL CreateDirectoryA(LPCSTR path, LPVOID)
{
    return path && crt::_mkdir(path) == 0 ? TRUE : FALSE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    return path && crt::_rmdir(path) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileA(LPCSTR path)
{
    return path && ::unlink(platform::NativePath(path).c_str()) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    struct stat st;
    if (!path || ::stat(platform::NativePath(path).c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create)
{
    // Both folder kinds are answered with the same per-user data folder.
    if (!path || (csidl != CSIDL_APPDATA && csidl != CSIDL_COMMON_APPDATA))
        return FALSE;
    std::string native = crt::DataHome();
    if (native.empty())
        return FALSE;
    bool ok = true;
    std::string cp = platform::Utf8ToCp1251(native, &ok);
    // The caller's buffer must hold the text and its terminator within MAX_PATH bytes.
    if (!ok || cp.size() >= MAX_PATH)
        return FALSE;
    if (create)
    {
        // Without `create`, the folder must already exist.
        if (!MakeDirs(native))
            return FALSE;
    }
    else
    {
        struct stat st;
        if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return FALSE;
    }
    // Copies the terminator as well.
    std::memcpy(path, cp.c_str(), cp.size() + 1);
    return TRUE;
}

DWORD GetVersion()
{
    return 0x0A280105; // 5.1
}
