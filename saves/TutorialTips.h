// The quest's tutorial tips, named once for every floor: the board's tip word and
// its events hold a tip's number (TutorialTip::None while none is on screen), the
// player's settings keep one seen flag per tip, Base's flag first.
#pragma once

#include <cstdint>

enum class TutorialTip : int32_t
{
    None = 0,
    Base = 1,
    Gem = 2,
    Wrong = 3,
    Timer = 4,
    Sandbox = 5,
    Bonus = 6,
    Totem = 7,
    Lock = 8,
    Steel = 9,
    Shop = 10,
};

constexpr int kTutorialTipCount = 10;

// The tip's slot in the player's seen flags (CPlayerSettings::tipsSeen); -1 for
// TutorialTip::None or a number no tip has.
constexpr int TipSeenSlot(TutorialTip tip)
{
    const int32_t number = static_cast<int32_t>(tip);
    return number >= 1 && number <= kTutorialTipCount ? number - 1 : -1;
}
