// What a level of the quest is: a plain level or one of the four bonus levels (the
// board's challenge mode and the game's level kind hold the same word); the last level
// of the quest is the saves' (saves/QuestLength.h).
#pragma once

#include <cstdint>

#include "saves/QuestLength.h"

enum class LevelKind : int32_t
{
    Plain = 100,
    Memory = 101,
    Accuracy = 102,
    Attention = 103,
    Reaction = 104,
};
