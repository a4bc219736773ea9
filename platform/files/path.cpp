/*
 * Turns game paths into native ones, opens and reads regular files for the layer, and finds the
 * mounted disk that holds a path. NativePath first tries the translated spelling as it stands.
 * When that is missing, it walks the cp1251 components from the root or the working folder: it
 * takes a name that exists exactly, otherwise the first sorted case-insensitive match from the
 * folder's listing, and keeps the rest as spelled once a component has no match. ReadWholeFile
 * opens through OpenRegularFile, which consults the test's read refusal first. DiskStartOf
 * resolves the folders that exist with realpath, then picks the longest mount point in
 * /proc/self/mountinfo that holds the result.
 */
#include "platform/files/path.h"

#include "platform/files/cp1251.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A test's refusal of reads (SetReadRefusal); null in the game.
bool (*g_refuseRead)(const char* nativePath) = nullptr;

// lstat counts a dangling link as existing, because its name is there even though its target is
// not.
bool Exists(const std::string& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// An empty base stands for the working folder, so the name stands alone; a base of "/" gets no
// second separator.
std::string Join(const std::string& base, const std::string& name)
{
    if (base.empty())
        return name;
    if (base.back() == '/')
        return base + name;
    return base + "/" + name;
}

// Every entry of dir whose cp1251 name matches want ignoring case; sorted, so the
// choice between several is the same on every run.
std::string FindIgnoringCase(const std::string& dir, const std::string& wantCp1251)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return std::string();
    std::vector<std::string> hits;
    while (dirent* e = ::readdir(d))
    {
        bool ok = true;
        // Names that do not convert to cp1251 (ok false) are skipped; each hit keeps its on-disk
        // UTF-8 spelling.
        std::string name = Utf8ToCp1251(e->d_name, &ok);
        if (ok && SameNameIgnoringCase(name, wantCp1251))
            hits.push_back(e->d_name);
    }
    ::closedir(d);
    if (hits.empty())
        return std::string();
    // readdir's order depends on the file system; sorting by bytes makes "Caps.png" win over
    // "caps.png" on every run.
    std::sort(hits.begin(), hits.end());
    return hits.front();
}

} // namespace

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    // cp1251 is one byte per letter, so names equal but for case have equal lengths.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Cp1251Upper((unsigned char)a[i]) != Cp1251Upper((unsigned char)b[i]))
            return false;
    return true;
}

std::string CleanPath(const std::string& nativePath)
{
    std::string whole = nativePath;
    if (whole.empty() || whole[0] != '/')
    {
        char cwd[4096];
        // If getcwd fails, the path is rooted at "/" instead.
        whole = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + whole;
    }
    std::vector<std::string> kept;
    size_t start = 0;
    // The <= takes the part after the last '/' even when it is empty. Example: "/a/./b/../c/"
    // splits into "", "a", ".", "b", "..", "c", "" and keeps a and c, giving "/a/c".
    while (start <= whole.size())
    {
        size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..")
        {
            // ".." at the root stays at the root, as "/.." does on disk.
            if (!kept.empty())
                kept.pop_back();
        }
        else if (!part.empty() && part != ".")
            kept.push_back(part);
        start = end + 1;
    }
    std::string clean;
    for (const std::string& part : kept)
        clean += "/" + part;
    // When every part folds away, as in "/a/..", the result is the root.
    return clean.empty() ? "/" : clean;
}

std::string TranslatePath(const std::string& path)
{
    std::string out = Cp1251ToUtf8(path);
    // Replacing after the conversion works because UTF-8 multibyte sequences never contain the
    // '\\' byte.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string NativePath(const std::string& path)
{
    std::string direct = TranslatePath(path);
    // The common case: the spelling as given exists, and no folder is listed.
    if (direct.empty() || Exists(direct))
        return direct;

    // Split the cp1251 form, so that names compare byte for byte in the code page.
    std::vector<std::string> parts;
    std::string cur;
    // Empty parts are kept: a leading separator gives an empty first part, and doubled separators
    // give empty parts that the loop skips.
    for (char c : path)
    {
        if (c == '\\' || c == '/')
        {
            parts.push_back(cur);
            cur.clear();
        }
        else
        {
            cur += c;
        }
    }
    parts.push_back(cur);

    // direct is not empty here, because an empty one was returned above.
    const bool absolute = direct[0] == '/';
    std::string base = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string& part = parts[i];
        if (part.empty())
        {
            // Only a final empty part after a name, as in "Data\\", keeps the separator; a leading
            // one is already covered by base being "/".
            if (i + 1 == parts.size() && i > 0)
                base += '/'; // keep a trailing separator
            continue;
        }
        std::string utf = Cp1251ToUtf8(part);
        std::string exact = Join(base, utf);
        if (part == "." || part == ".." || Exists(exact))
        {
            base = exact;
            continue;
        }
        // This is the only place a folder is listed. Example: "Data\\Gfx" with a folder "data" on
        // disk joins "data", then looks for "Gfx" inside it.
        std::string found = FindIgnoringCase(base, part);
        if (found.empty())
        {
            // Nothing to match below a missing folder: the rest stays as spelled.
            base = exact;
            for (size_t k = i + 1; k < parts.size(); ++k)
                base += "/" + Cp1251ToUtf8(parts[k]);
            return base;
        }
        base = Join(base, found);
    }
    return base;
}

std::string NativePath(const char* path)
{
    return NativePath(std::string(path ? path : ""));
}

void SetReadRefusal(bool (*refuse)(const char* nativePath))
{
    g_refuseRead = refuse;
}

int OpenRegularFile(const std::string& nativePath, int flags)
{
    // Only opens that may read are refused; write-only opens never reach the test's hook.
    if (g_refuseRead && (flags & O_ACCMODE) != O_WRONLY && g_refuseRead(nativePath.c_str()))
    {
        errno = EACCES;
        return -1;
    }
    // O_NONBLOCK keeps an open of a pipe that has no writer from waiting. The mode 0666, less the
    // umask, applies only when O_CREAT creates the file.
    const int fd = ::open(nativePath.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        // If fstat failed, st stays zeroed, so its mode is not a folder and the error is ENXIO.
        const int why = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = why;
        return -1;
    }
    // Clearing O_NONBLOCK makes reads and writes wait as usual; if F_GETFL fails, the descriptor
    // stays non-blocking.
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

bool ReadWholeFile(const std::string& nativePath, std::string& out)
{
    const int fd = OpenRegularFile(nativePath, O_RDONLY);
    if (fd < 0)
        return false;
    // Once fdopen succeeds, fclose closes the descriptor as well, so close is called only when
    // fdopen fails.
    FILE* f = ::fdopen(fd, "rb");
    if (!f)
    {
        ::close(fd);
        return false;
    }
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    // When a read error occurs, the result is false and out holds the part read so far.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace platform

namespace crt {

namespace {

// A mount point as /proc/self/mountinfo spells it: a space, a tab, a line break or a
// backslash in it stands as '\' and three octal digits.
std::string Unescaped(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i)
    {
        // A backslash followed by three octal digits becomes one byte: "\040" gives a space.
        const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                           std::all_of(field.begin() + long(i) + 1, field.begin() + long(i) + 4,
                                       [](char c) { return c >= '0' && c <= '7'; });
        if (octal)
        {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        }
        else
            out += field[i];
    }
    return out;
}

// The path at `mount` or inside it.
bool Holds(const std::string& mount, const std::string& path)
{
    // Every path is on the root mount.
    if (mount == "/")
        return true;
    // The check after the prefix keeps "/mnt/a" from holding "/mnt/ab".
    return path.compare(0, mount.size(), mount) == 0 && (path.size() == mount.size() || path[mount.size()] == '/');
}

} // namespace

std::string FoldersFollowed(const char* path)
{
    const std::string wanted = path ? path : "";
    const size_t lastEnd = wanted.find_last_not_of('/');
    // Relative paths, and paths made only of '/', come back unchanged.
    if (wanted.empty() || wanted[0] != '/' || lastEnd == std::string::npos)
        return wanted;
    // The folders, less one name at a time until what is left is there.
    std::string folders = wanted.substr(0, wanted.rfind('/', lastEnd));
    std::string rest = wanted.substr(folders.size());
    // Example: for "/a/b/c" with only /a present, "/a/b" fails realpath and rest becomes "/b/c";
    // then "/a" resolves to, say, "/x/a", giving "/x/a/b/c".
    for (; !folders.empty(); folders.erase(folders.rfind('/')))
    {
        char* real = ::realpath(folders.c_str(), nullptr);
        if (!real)
        {
            rest = folders.substr(folders.rfind('/')) + rest;
            continue;
        }
        const std::string followed = real;
        std::free(real);
        // A root result becomes empty, so that rest, which starts with '/', does not double the
        // separator.
        return (followed == "/" ? std::string() : followed) + rest;
    }
    // Reached when no folder resolved, or for a name at the root such as "/a": rest is then the
    // whole path.
    return rest;
}

std::string DiskStartOf(const char* path)
{
    const std::string wanted = FoldersFollowed(path);
    if (wanted.empty() || wanted[0] != '/')
        return std::string();
    std::string table;
    std::string longest = "/";
    // Without the mount table, the root is the only mount known.
    if (!platform::ReadWholeFile("/proc/self/mountinfo", table))
        return longest;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
    {
        // id, parent id, major:minor, root, then the mount point.
        std::istringstream fields(line);
        std::string field, mount;
        // Fields split on whitespace; spaces inside a mount point are escaped, so the fifth field
        // comes whole.
        for (int i = 0; i < 5 && fields >> field; ++i)
            mount = field;
        mount = Unescaped(mount);
        // The longest holding mount point is the innermost one: for "/home/u/f" with "/" and
        // "/home" mounted, "/home" wins.
        if (mount.size() > longest.size() && Holds(mount, wanted))
            longest = mount;
    }
    return longest;
}

} // namespace crt
