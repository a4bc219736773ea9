// Appends to a file of lines that leave it ending with a whole line, whatever part of
// them the disk takes.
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
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace crt {

namespace {

std::mutex g_appending;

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
    // A test's append budget writes what fits and fails the rest, as a disk filling up does.
    const size_t room = TakeFromAppendBudget(size);
    bool whole = WriteAll(fd, static_cast<const char*>(data), room) && room == size;
    // Cutting a file short needs no room; were it refused, the part written would stay.
    const bool takenBack = whole || (start >= 0 && ::ftruncate(fd, StartOfLastLine(native, start)) == 0);
    if (!takenBack)
        errno = EIO;
    if (::close(fd) != 0)
        whole = false;
    return whole;
}

} // namespace crt
