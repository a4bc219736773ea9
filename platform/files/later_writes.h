// Inside the file layer: the writer thread's queue of atomic writes made later
// (crt::WriteFileAtomicLater). The layer's other calls wait here for the queued writes
// they could see, so that the disk reads as if each had been written when it was asked.
#pragma once

#include <string>

namespace crt {

// The atomic write itself, run by the caller's thread or by the writer thread.
bool WriteFileAtomicNow(const char* path, const void* data, size_t size);
// The test's stand-in for a thread limit (FileFaults::failThreadStart).
bool ThreadStartFails();

namespace later {

// Waits until no write queued for the file at `nativePath`, or for a file inside it when
// it is a folder, is left.
void WaitForPath(const std::string& nativePath);
// Waits until no write queued for a file in the folder given by its native path is left.
void WaitForFolder(const std::string& nativeFolder);
// Waits until every queued write is done.
void WaitForAll();
// An atomic write of the file at `nativePath` made now: its queued writes not yet begun
// are dropped (the new bytes replace them), the one being made is waited for, and what
// the writer thread made of the file is no longer reported (the caller reports its own).
void Supersede(const std::string& nativePath);

} // namespace later
} // namespace crt
