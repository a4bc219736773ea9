// A random source for tests: it hands out the values it was given, in turn,
// so a test says which draw a piece of code gets instead of hunting a seed.
#pragma once

#include "engine/Random.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class ScriptedRandom : public CRandomSource
{
public:
    explicit ScriptedRandom(std::vector<int32_t> values) : values(std::move(values)) {}
    int32_t Next() override { return values[next++ % values.size()]; }

    std::vector<int32_t> values;
    size_t next = 0;
};
