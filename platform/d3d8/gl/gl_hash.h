// Inside the GL backend: one running hash (FNV-1a, a value at a time) for the keys the
// device tells apart: a picture's pixels, a draw's state reaching the driver.
#pragma once

#include <cstdint>

namespace d3d8impl {

struct Fnv1a
{
    uint64_t value = 14695981039346656037ull;
    void Add(uint64_t v)
    {
        value ^= v;
        value *= 1099511628211ull;
    }
};

} // namespace d3d8impl
