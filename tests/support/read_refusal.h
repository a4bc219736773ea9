// For tests of files the game may not read. Taking a file's read permission away
// refuses a plain user's open, but root reads every file: run as root, the file layer
// is made to refuse the reads the permissions would refuse to a plain user, so that
// such a test runs, and means the same, under either.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/crt.h"

namespace test_support {

// Takes every permission from the file at `path`, mode 000 (0 on success, as chmod).
inline int TakeReadPermission(const std::string& path) { return ::chmod(path.c_str(), 0); }
// Gives the owner's read permission back (to look at a file set aside).
inline int GiveReadPermission(const std::string& path) { return ::chmod(path.c_str(), 0600); }

// For its lifetime, reads of a file without any read permission fail as they do for a
// plain user; the file layer's faults are cleared at its end.
class ReadPermissionsHeld
{
public:
    ReadPermissionsHeld()
    {
        if (::geteuid() != 0)
            return;
        crt::FileFaults faults;
        faults.refuseRead = &Refused;
        crt::SetFileFaults(faults);
    }
    ~ReadPermissionsHeld() { crt::SetFileFaults(crt::FileFaults()); }
    ReadPermissionsHeld(const ReadPermissionsHeld&) = delete;
    ReadPermissionsHeld& operator=(const ReadPermissionsHeld&) = delete;

private:
    static bool Refused(const char* nativePath)
    {
        struct stat st;
        return ::stat(nativePath, &st) == 0 && (st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0;
    }
};

}  // namespace test_support
