#include "saves/ByteStream.h"

#include "engine/PathCheck.h"
#include "platform/crt.h"

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out, size_t limit)
{
    out.clear();
    // A folder or a named pipe in the file's place is no file of the game's: it goes
    // aside (the open below never waits on one that takes its place meanwhile), and the
    // file reads as a refused save of it kept it, if one did.
    if (!path)
        return false;
    const bool setAside = SetAsideIfNotAFile(path);
    FILE* f = crt::fopen(path, "rb");
    if (!f)
    {
        // A file the game may not read would be replaced whole by the next save: it
        // goes aside first, so that what it holds is kept.
        if (!setAside)
            SetAsideIfNotReadable(path);
        return false;
    }
    uint8_t chunk[4096];
    while (out.size() < limit)
    {
        size_t want = sizeof(chunk);
        if (want > limit - out.size())
            want = limit - out.size();
        size_t got = std::fread(chunk, 1, want, f);
        out.insert(out.end(), chunk, chunk + got);
        if (got < want)
            break;
    }
    std::fclose(f);
    return true;
}

namespace {

// A folder in the file's place would refuse every save, and a file the player may not
// read would be replaced unread (an autosave no read came to before the rotation):
// either goes aside first. The new file is the owner's to read and write; while a write
// of ours is queued the file is ours already (and the check would wait for that write).
// A write again of what a full disk refused clears the place the same way, just before it.
void SetAsideWhatNoSaveReplaces(const char* path)
{
    if (path && !crt::LaterWriteQueued(path))
        SetAsideWhatStands(path);
}

} // namespace

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes)
{
    SetAsideWhatNoSaveReplaces(path);
    return crt::WriteFileAtomic(path, bytes.data(), bytes.size(), crt::IfRefused::Keep, SetAsideWhatStands);
}

void WriteWholeFileLater(const char* path, const std::vector<uint8_t>& bytes)
{
    SetAsideWhatNoSaveReplaces(path);
    crt::WriteFileAtomicLater(path, bytes.data(), bytes.size(), crt::IfRefused::Keep, SetAsideWhatStands);
}
