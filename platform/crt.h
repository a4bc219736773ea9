// The C runtime subset game code calls qualified as crt:: (files, rand, find).
// Paths keep the Windows spelling and go through the file layer (cp1251, '\\',
// case-insensitive lookup). Text-mode reads deliver CR LF as LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace crt {

// Text mode ("r", "rt") strips the '\r' of every CR LF; "rb" reads bytes as
// they are. Writes never add '\r'. Only a regular file (or a link to one) is
// opened, in any mode, and the open never waits: a folder, a named pipe, a socket
// or a device at the path gives null at once.
FILE* fopen(const char* path, const char* mode);
// The file goes with its saves not yet made (queued, kept from a refused write, or being
// written by the writer thread and not yet renamed into place): they are dropped and never
// land. Nothing else is waited for. 0 also for a file that only such a save held. A file
// the disk will not remove keeps its saves queued and kept.
int remove(const char* path);
// Moves what stands on disk now, replacing an existing destination. Only a write of
// either name already begun is waited for; a save of either not yet begun is made after
// the rename, at its own name.
int rename(const char* from, const char* to);

// The 15-bit generator: state = state * 214013 + 2531011, result
// (state >> 16) & 0x7fff. The default seed is 1.
enum { RAND_MAX_15 = 0x7fff };
int rand();
void srand(unsigned seed);
// The same generator over a state of the caller's own (rand is rand_r over
// the process-wide state).
int rand_r(unsigned* state);

// Directory listing. "*.*" matches every name, "." and ".." included; other
// patterns use '*' and '?' and ignore case. Names come back in cp1251.
// _A_LINK marks a symbolic link (the other flags then describe what it points to).
enum { _A_NORMAL = 0x00, _A_RDONLY = 0x01, _A_HIDDEN = 0x02, _A_SUBDIR = 0x10, _A_LINK = 0x400 };

struct _finddata_t
{
    unsigned attrib; // _A_SUBDIR for folders, _A_LINK for symbolic links
    int64_t time_write;
    uint32_t size;
    char name[260];
};

// -1 when nothing matches (or the folder is missing); else a handle for
// _findnext, which returns 0 per further entry and -1 at the end. The disk as it stands:
// a name without wildcards waits only for a write of that file already begun, a listing
// for none (a file whose save is still queued or kept is listed as the disk has it).
intptr_t _findfirst(const char* spec, _finddata_t* data);
int _findnext(intptr_t handle, _finddata_t* data);
int _findclose(intptr_t handle);

int _mkdir(const char* path);
// Saves kept for files inside the folder go with it; a folder that stays keeps them.
int _rmdir(const char* path);

// Makes the folder and every missing folder above it. 0 when a folder stands there
// afterwards, made now or before; else -1, with errno naming the real cause as
// RefusalCause tells it (EROFS, EACCES, ENOSPC, ENOTDIR for a file in a folder's place).
int MakeFolders(const char* path);

// Why the disk refused to make or write something at `path`, when the system's error
// number `error` names only the first of its checks that failed: on a read-only disk
// the cause is EROFS whatever the error (no permission would help), and a missing folder
// on the way (ENOENT) is what making that folder would meet: EACCES in a folder the
// process may not write in, or ENOENT when nothing else stands in the way. Other errors
// stand.
int RefusalCause(const char* path, int error);

// Why a disk refuses writes in the folder `path`, as far as the folder and its disk show
// it now: EROFS for a read-only disk, ENOSPC for a full one, EACCES for a folder the
// process may not write in, ENOENT or ENOTDIR for a folder missing on the way (as
// RefusalCause tells those); 0 when nothing there shows a reason.
int WriteRefusalAt(const char* path);

// The folders the game writes its files in, in place of those named before: a write of a
// file directly inside one of them (WriteFileAtomic, its later writes and its kept bytes
// written again; AppendLines) that finds the folder missing makes it, with its missing
// parents, and tries again. A folder a refusing disk kept the start from making is made
// once the disk takes writes, and one deleted while the game runs comes back.
void MakeFoldersWhenMissing(const std::vector<std::string>& folders);

// Appends bytes to a file of lines (made when missing), such as a log, whole or not at
// all: a disk that takes only part of them (a full disk) has that part taken back, and
// the unfinished line they continued with it, so that the file always ends with a whole
// line (or is empty) and a later append starts a line of its own. False when the bytes
// are not in the file. Appends of one process are made one at a time.
bool AppendLines(const char* path, const void* data, size_t size);

// What a write does with bytes it could not write (a full disk): nothing (a cache, a
// log: the old file stands), or keep them (the player's saves and settings).
enum class IfRefused
{
    Drop,
    Keep,
};

// What clears a file's place before it is written again from kept bytes: the caller's own
// rule for a thing that no save could replace (a folder moved aside). It may run on the
// writer thread, which then sees the disk as it is (no waits, no kept bytes).
using ClearPlace = void (*)(const char* path);

// Every file the game writes whole goes through this: the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed over
// the old file, and the folder is flushed so that the rename lasts. False on any
// failure, with the old file untouched and errno naming the cause the write met, as
// RefusalCause tells it (ENOSPC for a full disk, EROFS, EACCES; 0 for a write that a newer
// one of the file replaced). The temporary file is named ".<name>.partial-XXXXXX"; it goes
// with a failed write, the part of it written included, and is left behind only when the
// process dies mid-write.
// A later write of the same file (WriteFileAtomicLater) not yet begun is dropped, as
// these bytes replace it, and one being made is waited for; later writes of other files
// are not.
// A refused write with IfRefused::Keep keeps its bytes in memory in place of the file:
// every read of the file through this layer (fopen, the profile reads) is given them
// rather than the older file on disk, and they are written again, by the writer thread,
// after the next write made of any file and at FinishLaterWrites (every way out), until
// a write of the file is made; `clear` runs before each such write again. A newer write
// of the file replaces them whatever its outcome, and no write of a file begins while a
// newer one is asked or another is being made, so an older copy never lands over a newer
// one. A file has one key however its path is spelt ("//", "./", a trailing "/"): a
// removal of the file, or of its folder, in any spelling forgets them. They live in
// memory only: a process killed, or one that ends with the disk still full, loses them.
bool WriteFileAtomic(const char* path, const void* data, size_t size, IfRefused ifRefused = IfRefused::Drop,
                     ClearPlace clear = nullptr);

// The same write made by the file layer's writer thread, so that the caller (a frame)
// never waits for the disk: the bytes are copied and the call returns at once. The
// writes are made one at a time in the order asked; a newer write of the same file
// drops a copy not yet begun, so that only a file's newest bytes are written. A read
// of the file gets the newest bytes asked at once, and a removal drops them; no call waits
// for another file's write, and a look-up, a listing or a rename sees the disk as it
// stands, waiting at most for a write of its own file already begun. A return
// from main or exit() finishes them; a process killed before leaves the file as it was.
// When the writer thread cannot start (a thread limit), the write is made at once.
// A read of a file with a kept write queued gets its bytes at once rather than waiting.
void WriteFileAtomicLater(const char* path, const void* data, size_t size, IfRefused ifRefused = IfRefused::Drop,
                          ClearPlace clear = nullptr);
// True while a later write of the file is queued or being made: the file will hold the
// bytes last asked for.
bool LaterWriteQueued(const char* path);
// A later write made: the path as it was asked, and whether the file was written.
struct FinishedWrite
{
    std::string path;
    bool written = false;
};
// The later writes made since the last call, one a file, in their order: a file's newest
// outcome only, and none for a file an atomic write has written since (its caller tells
// that one). The refused files written again are among them.
std::vector<FinishedWrite> TakeFinishedLaterWrites();
// Tries every refused write again, then waits until every later write asked is made.
void FinishLaterWrites();
// How the passes of writes tell (on standard error and in the log) what they could not
// write: while the game runs, as kept in memory for the next save; while a close the
// player chose has yet to ask about it (a Retry may write it still), not at all; from
// the run's last passes on (the game closes), as lost when the game ends, and the exit's
// own pass then only waits for what was asked, trying nothing refused again. Going again
// for a new run in the same process.
enum class RunEnding
{
    Going,
    AskFirst,
    Ending,
};
void SetRunEnding(RunEnding ending);
// True while a refused write of the file keeps its bytes.
bool RefusedWriteKept(const char* path);
// The bytes a refused write of the file keeps, written again by the writer thread after
// what is queued (at once where the thread cannot start), as the next write made of any
// file would write them: for a screen that has the player's room to try, with no save of
// its own to make. Nothing when none are kept, or while a write of the file is queued or
// being made (its outcome settles them). Refused again, it tells nothing new
// (TakeFinishedLaterWrites has no outcome for it); written, it is among the writes made,
// and the other refused files are tried again.
void WriteKeptAgainLater(const char* path);
// The files whose refused bytes are kept, as their writes named them, in a steady order:
// what a way out could not write, and what a process that ends now would lose.
std::vector<std::string> RefusedWritePaths();
// What refused writes kept for the files in the folder is forgotten, and their writes
// not yet begun are dropped: the folder goes (a player deleted), and nothing of it is
// ever written again.
void ForgetRefusedWrites(const char* folder);

// For measuring: the microseconds the calling thread has spent waiting for the writer
// thread (for a write queued or being made) since it began.
uint64_t WriterWaitMicros();

// The file that a temporary file of an atomic write is for: `name` (as the game spells it,
// in cp1251) is ".<file>.partial-XXXXXX", <file> one of `ownNames` (the files the game
// writes in that folder, told by the caller that knows them) in any case of its letters, as
// the game opens its files, and XXXXXX six letters or digits (as mkstemp picks them). Empty
// for any other name: that file is not the game's.
std::string FileOfTemporary(const std::string& name, const std::vector<std::string>& ownNames);
// FileOfTemporary of the name at `path`, where that is a regular file: a link, a folder or a
// pipe of such a name is not the game's. The sweep and a player's deletion go by it.
std::string FileOfOwnTemporary(const char* path, const std::vector<std::string>& ownNames);

// Removes the temporary files that interrupted atomic writes left in a folder, those that
// FileOfOwnTemporary takes for the game's files `ownNames` (any other file stays, whatever
// it is); returns how many went. Those of writes being made stay, and nothing waits for them.
int RemoveStaleTemporaries(const char* folder, const std::vector<std::string>& ownNames);

// Faults of the file layer, for tests only (the game never sets them). A write
// budget of n bytes lets atomic writes go through until they have written n bytes
// in all, and fails every one after that as a full disk would (-1: no limit): the write
// that runs out puts the bytes that fit in its temporary file, then meets ENOSPC. The
// step hook is called before each step that changes the disk (the flush and the
// rename of an atomic write, a removal), named "fsync", "rename" or "remove", so
// that a test can stop the process exactly there. The read refusal is asked before
// each open for reading with the file's native path: true makes the open fail as it
// does for a file the process may not read (EACCES), which a test run as root cannot
// otherwise get. With failThreadStart the writer thread cannot start, as at a
// thread limit. The folder refusal is asked before a folder whose parent is there is
// made (_mkdir, MakeFolders; the system finds the parent first, so a missing one fails
// with ENOENT), and by RefusalCause for the missing folder it looks at: an error number
// (EROFS, EACCES) makes it fail with that error, as a read-only disk or folder would; 0
// lets it go on. An append budget of n bytes lets AppendLines write n bytes in all and
// no more, the part of an append that fits included, as a disk that fills mid-line
// takes it (-1: no limit). The write refusal is asked before an atomic write makes its
// temporary file, with the file's native path: an error number (EROFS, EACCES) makes the
// write fail with that error, as a read-only disk or a folder the game may not write in
// would; 0 lets it go on. The removal refusal is asked before `remove` removes a file,
// with its native path: an error number (EPERM, EROFS) makes the removal fail with that
// error, as a file the disk will not let go would; 0 lets it go on.
struct FileFaults
{
    int64_t writeBudget = -1;
    void (*beforeStep)(const char* step, const char* path) = nullptr;
    bool (*refuseRead)(const char* nativePath) = nullptr;
    bool failThreadStart = false;
    int (*refuseFolder)(const char* nativePath) = nullptr;
    int64_t appendBudget = -1;
    int (*refuseWrite)(const char* nativePath) = nullptr;
    int (*refuseRemove)(const char* nativePath) = nullptr;
};
void SetFileFaults(const FileFaults& faults);

// What stands at a path, links followed: nothing (a link that leads nowhere
// included), a regular file, a folder, a named pipe, or something else no file can be
// read from (a socket, a device).
enum class PathKind
{
    Missing,
    File,
    Folder,
    Pipe,
    Other,
};
PathKind GetPathKind(const char* path);

// The absolute `path` as the disk holds it: the symbolic links among its folders
// followed (as far as those folders are there; the rest as written), its last name as
// written, a link or not. A path that is not absolute comes back as it is.
std::string FoldersFollowed(const char* path);

// Where the disk holding the absolute `path` starts: the longest mount point its
// FoldersFollowed is at or inside ("/media/ada/Disk"), "/" when no other holds it; empty
// for a path that is not absolute. The path need not be there yet.
std::string DiskStartOf(const char* path);

// True when path names a folder itself, not a symbolic link to one.
bool IsRealFolder(const char* path);

} // namespace crt
