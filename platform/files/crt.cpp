#include "platform/crt.h"

#include "platform/files/cp1251.h"
#include "platform/files/faults.h"
#include "platform/files/folders_made.h"
#include "platform/files/later_writes.h"
#include "platform/files/path.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace crt {

namespace {

// A text-mode read stream over the file's bytes with the CR of each CR LF removed.
struct TextCookie
{
    std::string data;
    size_t pos = 0;
};

ssize_t CookieRead(void* c, char* buf, size_t size)
{
    TextCookie* t = static_cast<TextCookie*>(c);
    size_t n = std::min(size, t->data.size() - t->pos);
    std::memcpy(buf, t->data.data() + t->pos, n);
    t->pos += n;
    return ssize_t(n);
}

int CookieSeek(void* c, off64_t* offset, int whence)
{
    TextCookie* t = static_cast<TextCookie*>(c);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(t->pos) : int64_t(t->data.size());
    int64_t to = base + *offset;
    if (to < 0)
        return -1;
    t->pos = size_t(std::min<int64_t>(to, int64_t(t->data.size())));
    *offset = off64_t(t->pos);
    return 0;
}

int CookieClose(void* c)
{
    delete static_cast<TextCookie*>(c);
    return 0;
}

std::string StripCrOfCrLf(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')
            continue;
        out += in[i];
    }
    return out;
}

unsigned g_randState = 1;

// What marks a temporary file of the atomic writer: "." + name + mark + six
// characters that mkstemp picks.
const char kTemporaryMark[] = ".partial-";
const size_t kTemporaryTail = 6;

// One of the characters mkstemp puts in place of an X: a letter or a digit.
bool IsTemporaryTailChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The file that the entry of the native folder (ending in '/') is a temporary file of, as
// the game spells it; empty when the entry is none of the game's temporary files. Counted in
// the characters the game spells names with, as a player's folder is sorted: a name the game
// cannot spell is none of its files'.
std::string FileOfTemporaryIn(const std::string& native, const std::string& name,
                              const std::vector<std::string>& ownNames)
{
    bool spelt = true;
    const std::string file = FileOfTemporary(platform::Utf8ToCp1251(name, &spelt), ownNames);
    struct stat st;
    if (!spelt || file.empty() || ::lstat((native + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return file;
}

// Removes the temporary files of the game's files in the folder, but those of the files
// named (native names).
int RemoveTemporariesBut(std::string native, const std::set<std::string>& keep,
                         const std::vector<std::string>& ownNames)
{
    DIR* d = ::opendir(native.c_str());
    if (!d)
        return 0;
    if (native.back() != '/')
        native += '/';
    int removed = 0;
    while (dirent* e = ::readdir(d))
    {
        const std::string file = FileOfTemporaryIn(native, e->d_name, ownNames);
        if (file.empty() || keep.count(platform::Cp1251ToUtf8(file)) != 0)
            continue;
        if (::unlink((native + e->d_name).c_str()) == 0)
            ++removed;
    }
    ::closedir(d);
    return removed;
}

struct FindList
{
    std::vector<_finddata_t> entries;
    size_t next = 0;
};

FileFaults g_faults;

void BeforeStep(const char* step, const char* path)
{
    if (g_faults.beforeStep)
        g_faults.beforeStep(step, path ? path : "");
}

// A slow disk, for measuring: PLATFORM_SLOW_FLUSH_MS=n waits n ms before each flush.
void SlowFlush()
{
    static const long ms = [] {
        const char* value = std::getenv("PLATFORM_SLOW_FLUSH_MS");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// How many of `size` bytes a test's write budget lets a write put on disk (all of them
// without a budget): a full disk takes what fits and refuses the rest.
size_t TakeFromWriteBudget(size_t size)
{
    if (g_faults.writeBudget < 0)
        return size;
    const size_t taken = std::min(size, size_t(g_faults.writeBudget));
    g_faults.writeBudget -= int64_t(taken);
    return taken;
}

// The test faults' refusal of a write's temporary file: an error number, or 0 to go on.
int WriteRefusal(const std::string& nativeTarget)
{
    return g_faults.refuseWrite ? g_faults.refuseWrite(nativeTarget.c_str()) : 0;
}

// The test faults' refusal of a file's removal: an error number, or 0 to go on.
int RemoveRefusal(const std::string& nativePath)
{
    return g_faults.refuseRemove ? g_faults.refuseRemove(nativePath.c_str()) : 0;
}

// Puts the bytes in the open file and flushes them; 0, or the error number the disk met.
int WriteAndFlush(int fd, const char* path, const void* data, size_t size)
{
    const size_t room = TakeFromWriteBudget(size);
    const char* p = static_cast<const char*>(data);
    size_t left = room;
    while (left > 0)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        p += n;
        left -= size_t(n);
    }
    if (room < size)
        return ENOSPC;
    BeforeStep("fsync", path);
    SlowFlush();
    return ::fsync(fd) == 0 ? 0 : errno;
}

std::map<intptr_t, FindList> g_finds;
intptr_t g_nextFind = 1;

bool WildMatch(const char* pat, const char* name)
{
    // Iterative '*' and '?' matching, letters compared without case.
    const char* starPat = nullptr;
    const char* starName = nullptr;
    while (*name)
    {
        if (*pat == '*')
        {
            starPat = pat++;
            starName = name;
        }
        else if (*pat == '?' ||
                 (*pat && platform::Cp1251Upper((unsigned char)*pat) == platform::Cp1251Upper((unsigned char)*name)))
        {
            ++pat;
            ++name;
        }
        else if (starPat)
        {
            pat = starPat + 1;
            name = ++starName;
        }
        else
        {
            return false;
        }
    }
    while (*pat == '*')
        ++pat;
    return *pat == 0;
}

// open(2)'s flags for an fopen mode ("rb", "w+b", "a", ...); -1 for a mode fopen
// would refuse.
int OpenFlags(const std::string& mode)
{
    const bool both = mode.find('+') != std::string::npos;
    switch (mode.empty() ? 0 : mode[0])
    {
    case 'r':
        return both ? O_RDWR : O_RDONLY;
    case 'w':
        return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
        return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

// A stream over a regular file only, opened without waiting (see fopen).
FILE* OpenStream(const std::string& native, const std::string& mode)
{
    const int flags = OpenFlags(mode);
    if (flags == -1)
    {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = platform::OpenRegularFile(native, flags);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, mode.c_str());
    if (!f)
        ::close(fd);
    return f;
}

} // namespace

FILE* fopen(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    std::string native = platform::NativePath(path);
    std::string m;
    for (const char* p = mode; *p; ++p)
        if (*p != 't')
            m += *p;
    const bool textRead = m == "r";
    const bool reading = m == "r" || m == "rb";
    // A file whose newest write is queued or was refused reads as that write leaves it,
    // without waiting for the writes queued before it.
    std::string kept;
    bool refused = reading && later::NewestBytes(native, kept);
    if (!refused)
    {
        later::WaitForPath(native);
        refused = reading && later::RefusedBytes(native, kept);
    }
    if (!textRead && !refused)
        return OpenStream(native, m);

    TextCookie* cookie = new TextCookie;
    if (refused)
        cookie->data = textRead ? StripCrOfCrLf(kept) : kept;
    else
    {
        std::string raw;
        if (!platform::ReadWholeFile(native, raw))
        {
            delete cookie;
            return nullptr;
        }
        cookie->data = StripCrOfCrLf(raw);
    }
    cookie_io_functions_t io = {};
    io.read = CookieRead;
    io.seek = CookieSeek;
    io.close = CookieClose;
    FILE* f = ::fopencookie(cookie, "r", io);
    if (!f)
        delete cookie;
    return f;
}

bool ThreadStartFails()
{
    return g_faults.failThreadStart;
}

void SetFileFaults(const FileFaults& faults)
{
    g_faults = faults;
    platform::SetReadRefusal(faults.refuseRead);
}

int FolderRefusal(const std::string& nativePath)
{
    return g_faults.refuseFolder ? g_faults.refuseFolder(nativePath.c_str()) : 0;
}

size_t TakeFromAppendBudget(size_t size)
{
    if (g_faults.appendBudget < 0)
        return size;
    const size_t taken = std::min(size, size_t(g_faults.appendBudget));
    g_faults.appendBudget -= int64_t(taken);
    return taken;
}

int remove(const char* path)
{
    const std::string native = platform::NativePath(path);
    // The file's kept bytes and its saves not yet begun go with it, and only a write of it
    // already begun is waited for: other files' writes never hold a removal up. A file the
    // disk will not remove keeps them.
    int removed = -1;
    const bool unwritten = later::RemoveForgetting(native, false, [&] {
        BeforeStep("remove", path);
        if (const int refused = RemoveRefusal(native))
        {
            errno = refused;
            return removed = -1;
        }
        return removed = std::remove(native.c_str());
    });
    // A file that only a queued or kept save held, not yet on disk, is gone all the same.
    return removed != 0 && errno == ENOENT && unwritten ? 0 : removed;
}

int rename(const char* from, const char* to)
{
    const std::string nativeFrom = platform::NativePath(from), nativeTo = platform::NativePath(to);
    // What stands on disk moves now (a thing set aside from a file's place): a save of
    // either name not yet begun is made after it, at its own name.
    int renamed = -1;
    later::WhenNotBeingWritten({nativeFrom, nativeTo},
                               [&] { renamed = std::rename(nativeFrom.c_str(), nativeTo.c_str()); });
    return renamed;
}

int rand_r(unsigned* state)
{
    *state = *state * 214013u + 2531011u;
    return int((*state >> 16) & 0x7fff);
}

int rand()
{
    return rand_r(&g_randState);
}

void srand(unsigned seed)
{
    g_randState = seed;
}

intptr_t _findfirst(const char* spec, _finddata_t* data)
{
    if (!spec || !data)
        return -1;
    std::string s(spec);
    size_t cut = s.find_last_of("\\/");
    std::string dir = cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? s : s.substr(cut + 1);
    std::string native = platform::NativePath(dir.empty() ? "." : dir);
    // The disk as it stands: a name without wildcards (is this file there?) waits only for
    // a write of that file already begun, and a listing for none.
    if (pattern.find_first_of("*?") == std::string::npos)
        later::WhenNotBeingWritten({platform::NativePath(spec)}, [] {});

    DIR* d = ::opendir(native.c_str());
    if (!d)
        return -1;
    std::vector<_finddata_t> list;
    while (dirent* e = ::readdir(d))
    {
        bool ok = true;
        std::string name = platform::Utf8ToCp1251(e->d_name, &ok);
        if (!ok || name.size() >= sizeof(data->name))
            continue; // a name the game could not spell
        if (pattern != "*.*" && !WildMatch(pattern.c_str(), name.c_str()))
            continue;
        _finddata_t fd = {};
        std::memcpy(fd.name, name.c_str(), name.size() + 1);
        std::string full = native;
        if (!full.empty() && full.back() != '/')
            full += '/';
        full += e->d_name;
        struct stat st;
        if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            fd.attrib |= _A_LINK;
        if (::stat(full.c_str(), &st) == 0)
        {
            if (S_ISDIR(st.st_mode))
                fd.attrib |= _A_SUBDIR;
            if (::access(full.c_str(), W_OK) != 0)
                fd.attrib |= _A_RDONLY;
            fd.size = uint32_t(st.st_size);
            fd.time_write = int64_t(st.st_mtime);
        }
        list.push_back(fd);
    }
    ::closedir(d);
    if (list.empty())
    {
        errno = ENOENT;
        return -1;
    }
    std::sort(list.begin(), list.end(),
              [](const _finddata_t& a, const _finddata_t& b) { return std::strcmp(a.name, b.name) < 0; });
    intptr_t h = g_nextFind++;
    FindList& fl = g_finds[h];
    fl.entries = std::move(list);
    *data = fl.entries[0];
    fl.next = 1;
    return h;
}

int _findnext(intptr_t handle, _finddata_t* data)
{
    auto it = g_finds.find(handle);
    if (it == g_finds.end() || !data || it->second.next >= it->second.entries.size())
    {
        errno = ENOENT;
        return -1;
    }
    *data = it->second.entries[it->second.next++];
    return 0;
}

int _findclose(intptr_t handle)
{
    return g_finds.erase(handle) ? 0 : -1;
}

int _mkdir(const char* path)
{
    return MakeOneFolder(platform::NativePath(path));
}

int _rmdir(const char* path)
{
    const std::string native = platform::NativePath(path);
    later::WaitForPath(native);
    int removed = -1;
    later::RemoveForgetting(native, true, [&] { return removed = ::rmdir(native.c_str()); });
    return removed;
}

bool WriteFileAtomic(const char* path, const void* data, size_t size, IfRefused ifRefused, ClearPlace clear)
{
    const std::string native = platform::NativePath(path ? path : "");
    const uint64_t ticket = later::Supersede(native);
    const bool written = WriteFileAtomicNow(path, data, size);
    const int cause = errno;
    later::Settle(native, path ? path : "", data, size, ticket, written, ifRefused == IfRefused::Keep, clear);
    errno = cause;
    return written;
}

namespace {

// A write that failed, with errno naming its cause as RefusalCause tells it (0 for none).
bool WriteRefused(const char* path, int error)
{
    errno = RefusalCause(path, error);
    return false;
}

// Makes the temporary file of a write of `target` in its folder, its name in `tmpl`: the
// descriptor, or -1 with errno.
int MakeTemporary(const std::string& target, std::vector<char>& tmpl)
{
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string tmp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + name +
                            kTemporaryMark + "XXXXXX";
    tmpl.assign(tmp.begin(), tmp.end());
    tmpl.push_back(0);
    if (const int refused = WriteRefusal(target))
    {
        errno = refused;
        return -1;
    }
    // Close-on-exec: a process the game starts meanwhile (a box's) holds none of its files.
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && MakeFolderOfFileWhenMissing(target))
    {
        std::copy(tmp.begin(), tmp.end(), tmpl.begin());
        fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    }
    return fd;
}

// Makes the rename of a write last; a folder that cannot be synced is not an error.
void FlushFolderOf(const std::string& target)
{
    const size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0)
    {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

bool WriteFileAtomicNow(const char* path, const void* data, size_t size, bool (*mayRename)())
{
    if (!path || (!data && size))
        return WriteRefused(path, EINVAL);
    const std::string target = platform::NativePath(path);
    if (target.empty() || target.back() == '/')
        return WriteRefused(path, EINVAL);
    // A folder in the file's place refuses the rename: no write and flush is made for it.
    struct stat standing;
    if (::lstat(target.c_str(), &standing) == 0 && S_ISDIR(standing.st_mode))
        return WriteRefused(path, EISDIR);
    std::vector<char> tmpl;
    const int fd = MakeTemporary(target, tmpl);
    if (fd < 0)
        return WriteRefused(path, errno);

    // Keep the old file's permissions, but the owner can always read and write what
    // the game wrote (a file written over one left at 000 would otherwise stay unreadable);
    // a new file gets the usual 0644.
    struct stat st;
    mode_t perms = ::stat(target.c_str(), &st) == 0 ? ((st.st_mode & 07777) | S_IRUSR | S_IWUSR) : 0644;
    ::fchmod(fd, perms);

    int error = WriteAndFlush(fd, path, data, size);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    bool ok = error == 0;
    if (ok)
        BeforeStep("rename", path);
    if (ok && mayRename && !mayRename())
        ok = false;
    if (ok && ::rename(tmpl.data(), target.c_str()) != 0)
    {
        error = errno;
        ok = false;
    }
    if (!ok)
    {
        // Nothing of a refused write stays: its part written goes with its temporary file.
        ::unlink(tmpl.data());
        return WriteRefused(path, error);
    }
    FlushFolderOf(target);
    return true;
}

std::string FileOfTemporary(const std::string& name, const std::vector<std::string>& ownNames)
{
    const size_t markLength = sizeof(kTemporaryMark) - 1;
    if (name.size() < 2 + markLength + kTemporaryTail || name[0] != '.')
        return {};
    const size_t mark = name.size() - kTemporaryTail - markLength;
    if (name.compare(mark, markLength, kTemporaryMark) != 0 ||
        !std::all_of(name.end() - kTemporaryTail, name.end(), IsTemporaryTailChar))
        return {};
    const std::string file = name.substr(1, mark - 1);
    const auto own = [&](const std::string& ownName) { return platform::SameNameIgnoringCase(file, ownName); };
    return std::any_of(ownNames.begin(), ownNames.end(), own) ? file : std::string();
}

std::string FileOfOwnTemporary(const char* path, const std::vector<std::string>& ownNames)
{
    if (!path)
        return {};
    const std::string native = platform::NativePath(path);
    const size_t cut = native.find_last_of('/') + 1;
    return FileOfTemporaryIn(native.substr(0, cut), native.substr(cut), ownNames);
}

int RemoveStaleTemporaries(const char* folder, const std::vector<std::string>& ownNames)
{
    if (!folder)
        return 0;
    std::string native = platform::NativePath(*folder ? folder : ".");
    // A write being made has its temporary file there: it stays, and no other write
    // begins meanwhile. Writes not yet begun have none, so nothing waits for them.
    int removed = 0;
    later::WhileNoWriteBegins(native, [&](const std::set<std::string>& beingWritten) {
        removed = RemoveTemporariesBut(native, beingWritten, ownNames);
    });
    return removed;
}

PathKind GetPathKind(const char* path)
{
    struct stat st;
    if (!path || ::stat(platform::NativePath(path).c_str(), &st) != 0)
        return PathKind::Missing;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    return S_ISFIFO(st.st_mode) ? PathKind::Pipe : PathKind::Other;
}

bool IsRealFolder(const char* path)
{
    struct stat st;
    if (!path)
        return false;
    std::string native = platform::NativePath(path);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace crt
