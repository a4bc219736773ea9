// Appends to a file of lines that leave it ending with a whole line, whatever part of
// them the disk takes; where the disk refuses to take a part back, the next append starts
// a line of its own.
#include "platform/crt.h"

#include "platform/files/faults.h"
#include "platform/files/folders_made.h"
#include "platform/files/later_writes.h"
#include "platform/files/path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace crt {

namespace {

std::mutex g_appending;
// The files a refused take-back left ending in the remains of a line (their native
// paths): the next append to one starts on a line of its own, so that what follows is
// never glued to them. Held under g_appending.
std::set<std::string> g_endingMidLine;

// How far back the start of the file's unfinished line is looked for: a line longer than
// that is none of ours, and only the bytes of the refused append are taken back.
const off_t kLongestLine = 64 * 1024;

// Writes the bytes whole, or fails with the part written left in the file.
bool WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Writes the lead and then the bytes, no more than `room` of them in all; true when all
// of the room was written.
bool WriteWithin(int fd, const std::string& lead, const char* bytes, size_t size, size_t room)
{
    const size_t ofLead = std::min(room, lead.size());
    return WriteAll(fd, lead.data(), ofLead) && WriteAll(fd, bytes, std::min(size, room - ofLead));
}

// Just after the last line end in the file (open for reading) before `end`, or its start.
off_t StartOfLineBefore(int fd, off_t end)
{
    char block[4096];
    const off_t furthest = std::max<off_t>(0, end - kLongestLine);
    for (off_t to = end; to > furthest;)
    {
        const off_t from = std::max<off_t>(furthest, to - off_t(sizeof block));
        const ssize_t n = ::pread(fd, block, size_t(to - from), from);
        if (n != to - from)
            return end;
        for (off_t i = n; i > 0; --i)
            if (block[i - 1] == '\n')
                return from + i;
        to = from;
    }
    return furthest == 0 ? 0 : end;
}

// Where the line that the file's end at `end` belongs to began: just after the last line
// end before it, or the file's start. A file that cannot be read gives `end`.
off_t StartOfLastLine(const std::string& native, off_t end)
{
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return end;
    const off_t start = StartOfLineBefore(fd, end);
    ::close(fd);
    return start;
}

// True when the file ends in the middle of a line (or cannot be read to tell).
bool EndsMidLine(int fd, const std::string& native)
{
    struct stat st;
    return ::fstat(fd, &st) != 0 || StartOfLastLine(native, st.st_size) != st.st_size;
}

int OpenForAppending(const std::string& native)
{
    const int flags = O_WRONLY | O_CREAT | O_APPEND;
    const int fd = platform::OpenRegularFile(native, flags);
    if (fd < 0 && errno == ENOENT && MakeFolderOfFileWhenMissing(native))
        return platform::OpenRegularFile(native, flags);
    return fd;
}

} // namespace

bool AppendLines(const char* path, const void* data, size_t size)
{
    if (!path || (!data && size))
        return false;
    const std::string native = platform::NativePath(path);
    later::WaitForPath(native);
    std::lock_guard<std::mutex> oneAtATime(g_appending);
    const int fd = OpenForAppending(native);
    if (fd < 0)
        return false;
    struct stat st;
    const off_t start = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    // After a take-back the disk refused (a file truncated since ends where a line does).
    const std::string lead = g_endingMidLine.count(native) > 0 && EndsMidLine(fd, native) ? "\n" : "";
    // A test's append budget writes what fits and fails the rest, as a disk filling up does.
    const size_t room = TakeFromAppendBudget(lead.size() + size);
    bool whole = WriteWithin(fd, lead, static_cast<const char*>(data), size, room) && room == lead.size() + size;
    // Cutting a file short needs no room; the line before is taken back with the part.
    const bool takenBack = whole || (start >= 0 && ::ftruncate(fd, StartOfLastLine(native, start)) == 0);
    if (takenBack)
        g_endingMidLine.erase(native);
    else
    {
        // The part written stays: the next append starts a line of its own.
        if (EndsMidLine(fd, native))
            g_endingMidLine.insert(native);
        errno = EIO;
    }
    if (::close(fd) != 0)
        whole = false;
    return whole;
}

} // namespace crt
