// The ids of the texts of "Strings.txt" the game looks up by number (the string
// table, engine/StringTable.h): one list, so that every screen names a text the same way.
#pragma once

constexpr int kStringFrenzy = 7;
constexpr int kStringLevelComplete = 10;
constexpr int kStringSeconds = 11;
constexpr int kStringStarAwarded = 12;
constexpr int kStringNoMoves = 13;
constexpr int kStringInstructions = 14;
constexpr int kStringTimeUpFailed = 17;
constexpr int kStringClickThemAll = 18;
constexpr int kStringTooFewFailed = 19;
constexpr int kStringWhere = 20;
constexpr int kStringRight = 21;
constexpr int kStringMiss = 23;
constexpr int kStringCatch = 24;
constexpr int kStringPenalty = 30;
constexpr int kStringTipBase = 35;
constexpr int kStringTipGem = 36;
constexpr int kStringTipWrong = 37;
constexpr int kStringTipBonusFirst = 38;
constexpr int kStringTipBonusSecond = 39;
constexpr int kStringTipTotemFirst = 40;
constexpr int kStringTipTotemSecond = 41;
constexpr int kStringTipLock = 42;
constexpr int kStringTipSteel = 43;
constexpr int kStringTipShop = 44;
constexpr int kStringLifeLost = 53;
constexpr int kStringTimeUp = 54;
constexpr int kStringRetry = 55;
constexpr int kStringNoLivesLeft = 56;
constexpr int kStringRestartLevel = 57;
constexpr int kStringGameOver = 58;
constexpr int kStringStarsLeft = 59;
constexpr int kStringNoStars = 60;
constexpr int kStringNewHighScore = 61;
constexpr int kStringHardUnlocked = 62;
constexpr int kStringTryHard = 63;
constexpr int kStringColourFirst = 64;
constexpr int kStringTutorialDone = 71;
constexpr int kStringShuffling = 72;
constexpr int kStringColourSecond = 74;
