// Inside the file layer: the writer thread's queue of atomic writes made later
// (crt::WriteFileAtomicLater). A read gets a file's newest bytes asked, queued or kept;
// a removal drops the file's queued writes; other calls see the disk as it stands, waiting
// at most for a write of their own file already begun, never for other files' writes.
#pragma once

#include "platform/crt.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace crt {

// The atomic write itself, run by the caller's thread or by the writer thread. When
// `mayRename` is given, it is asked just before the rename: false leaves the old file as
// it was, and nothing of the write behind.
bool WriteFileAtomicNow(const char* path, const void* data, size_t size, bool (*mayRename)() = nullptr);
// The test's stand-in for a thread limit (FileFaults::failThreadStart).
bool ThreadStartFails();

namespace later {

// Paths here are native paths in any spelling: the layer keys them by their clean form.
// On the writer thread the waits return at once (it never waits for its own queue).

// Waits until no write queued for the file at `nativePath`, or for a file inside it when
// it is a folder, is left.
void WaitForPath(const std::string& nativePath);
// Runs `act` once no write of the files at these paths (or of a file inside one that is a
// folder) is being made to land, and before one begins: other files' writes, and the
// files' own writes queued and not yet begun, are not waited for (those are made after it).
void WhenNotBeingWritten(const std::vector<std::string>& nativePaths, const std::function<void()>& act);
// Runs `act` with the names of the files in the folder whose writes are being made now
// (their temporary files are on disk), while no other write of any file begins.
void WhileNoWriteBegins(const std::string& nativeFolder, const std::function<void(const std::set<std::string>&)>& act);
// Waits until every queued write is done.
void WaitForAll();
// An atomic write of the file at `nativePath` made now: its queued writes not yet begun
// are dropped (the new bytes replace them), the one being made is waited for, and what
// the writer thread made of the file is no longer reported (the caller reports its own).
// Returns the write's ticket for Settle.
uint64_t Supersede(const std::string& nativePath);

// The files whose newest write was refused (a full disk) and kept: their bytes stay here,
// in memory only, until a write of the file is made. Every write of a file takes a ticket
// as it is asked, so that an outcome never undoes a newer write's.
// A write's outcome: a write made forgets the file's older refused bytes; a refused write
// asked to keep (keep) keeps its bytes unless newer ones are kept already. After a write
// made, the other refused files are tried again by the writer thread: there is room.
// `clear` clears the file's place before each write again of the kept bytes.
void Settle(const std::string& nativePath, const std::string& path, const void* data, size_t size, uint64_t ticket,
            bool written, bool keep, ClearPlace clear);
// The bytes a refused write keeps for the file, which every read of it is given in
// place of the older file on disk.
bool RefusedBytes(const std::string& nativePath, std::string& out);
// The newest bytes asked for the file that a read can have without waiting: a kept
// write's bytes queued and not begun, or the refused bytes kept (a write again of them
// may be queued or being made). False when the read must wait for the queue and read the
// disk: nothing kept, or a write of the file being made that is not a write again.
bool NewestBytes(const std::string& nativePath, std::string& out);
// The file removed, or the folder with everything inside it: what was refused for them
// goes too, and is never written, and so do their queued writes not yet begun; the writer
// thread's write of one is called off before its rename. Only a write already renaming,
// or made by another thread, is waited for.
void ForgetInside(const std::string& nativeFolder);
// The same for the file at `nativePath` (with everything inside it, `withInside`) as
// `remove` removes it (0, or -1 with errno set, which is kept): taken first, so that no
// write of theirs lands after the removal, and theirs again when the disk refuses it (any
// error but the file being gone already): a refused removal forgets nothing. The writer
// thread's write of one, called off, waits at its rename for the removal's outcome: after
// a refused removal it lands, or is kept as any refused write. True when they had bytes
// kept or queued.
bool RemoveForgetting(const std::string& nativePath, bool withInside, const std::function<int()>& remove);

} // namespace later
} // namespace crt
