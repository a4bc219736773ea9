// The quest's length: its levels are numbered from 1 to kLastLevel, in the regular mode
// and the hard one alike. The quest's saves name a level, and one past the last is no
// level the quest has (a damaged save), so the saves know the count as well as the
// board's level rules that play to it.
#pragma once

#include <cstdint>

constexpr int32_t kLastLevel = 41;
