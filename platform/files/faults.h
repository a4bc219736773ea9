// Inside the file layer: the test faults (crt::SetFileFaults) that its files other than
// crt.cpp ask.
#pragma once

#include <cstddef>
#include <string>

namespace crt {

// How many of `size` bytes the test faults' append budget lets an append write (all of
// them without a budget); the budget loses them.
size_t TakeFromAppendBudget(size_t size);

// The test faults' folder refusal for a native path: an error number, or 0 to go on.
int FolderRefusal(const std::string& nativePath);

} // namespace crt
