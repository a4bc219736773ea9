// What a level of the quest is: a plain level or one of the four bonus levels (the
// board's challenge mode and the game's level kind hold the same word), and the last
// level of the quest.
#pragma once

#include <cstdint>

enum class LevelKind : int32_t
{
    Plain = 100,
    Memory = 101,
    Accuracy = 102,
    Attention = 103,
    Reaction = 104,
};

constexpr int32_t kLastLevel = 41;
