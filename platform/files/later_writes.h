// Inside the file layer: the writer thread's queue of atomic writes made later
// (crt::WriteFileAtomicLater). The layer's other calls wait here for the queued writes
// they could see, so that the disk reads as if each had been written when it was asked.
#pragma once

#include <string>

namespace crt {

// The atomic write itself, run by the caller's thread or by the writer thread.
bool WriteFileAtomicNow(const char* path, const void* data, size_t size);

namespace later {

// Waits until no write queued for a file in the folder of `nativePath` (a file's
// native path, or a folder's with its closing '/') is left.
void WaitForFolderOf(const std::string& nativePath);
// The same for the files in a folder, given by its native path.
void WaitForFolder(const std::string& nativeFolder);
// Waits until every queued write is done.
void WaitForAll();

} // namespace later
} // namespace crt
