// For tests of a file the system lets grow only: with the append-only attribute, writes
// at its end go on but cutting it short is refused, as a disk may refuse a truncation.
// Setting the attribute needs root and a disk that keeps it (ext4, xfs, tmpfs of a
// recent system); a test that cannot have it is skipped.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace test_support {

// For its lifetime, the file at `path` may only grow (Held() tells whether the attribute
// could be set); at its end the attribute goes, so that the file can be removed.
class AppendOnlyFile
{
public:
    explicit AppendOnlyFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &before) == 0)
        {
            int appendOnly = before | FS_APPEND_FL;
            held = ::ioctl(fd, FS_IOC_SETFLAGS, &appendOnly) == 0;
        }
    }
    ~AppendOnlyFile()
    {
        if (held)
            ::ioctl(fd, FS_IOC_SETFLAGS, &before);
        if (fd >= 0)
            ::close(fd);
    }
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    bool Held() const { return held; }

private:
    int fd;
    int before = 0;
    bool held = false;
};

} // namespace test_support
