// Inside the file layer: the test faults (crt::SetFileFaults) that its files other than
// crt.cpp ask.
#pragma once

#include <cstddef>

namespace crt {

// How many of `size` bytes the test faults' append budget lets an append write (all of
// them without a budget); the budget loses them.
size_t TakeFromAppendBudget(size_t size);

} // namespace crt
