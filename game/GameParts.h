// The game object's state in named parts. Each part is a plain record that the game
// object holds by value; the comment above it says which steps of the game change it
// (the rest only read it). Tests and the program entry read them through the game.
#pragma once

#include <cstdint>

#include "board/LevelKinds.h"
#include "platform/win32.h"

// The display the game runs in: the window and the program's instance (PreInit keeps
// them), whether it fills the screen (the program entry sets it from the display
// settings, the video-mode switch changes it) and the tenth word of the display
// settings, which the entry copies in before PreInit.
struct CDisplayState
{
    int32_t fullScreen = 0;
    int32_t displayWord = 0;
    HWND window = nullptr;
    HINSTANCE instance = nullptr;
};

// The quest in play: its mode word (the quest record's; 0 for a plain quest), its
// identifier (kept with a high-score entry) and whether its score made the high-score
// table; and the game's own words about the level in play, which the board never
// reads: its kind (a plain level or one of the four challenges), the second run and the
// special mode. The level starts and a resumed quest set them, the challenge openers
// set the level kind, the quest end and the game over submit the score. The lives and
// how far the quest's end is written are the quest keeper's (QuestKeeper.h).
struct CQuestProgress
{
    int32_t questMode = 0;
    LevelKind levelKind = LevelKind::Plain;
    uint8_t questId[16] = {};
    int32_t hiscoreMade = 0;
    int32_t boardSecondRun = 0;
    int32_t specialMode = 0;
};

// The running quest's statistics, the values of the run trophies: stars earned by the
// sand glass, challenges won, levels completed in a row and without a hint. The quest
// keeper holds them (QuestKeeper.h): a new quest clears them, the quest's moments count
// them, the quest record keeps them.
struct CQuestStatistics
{
    int32_t starCount = 0;
    int32_t wonChallenges = 0;
    int32_t completedRun = 0;
    // -1 once a hint was bought in the run.
    int32_t noHintRun = 0;
};

// The level's first low-time warning pulses with this much time left.
constexpr float kFirstWarning = 30.0f;

// The play clock of the level in play. The play screen keeps it: the level starts and a
// resumed quest set it, the play update runs it down (and a clock bonus adds to it), the
// challenge screen runs its own time on it; the quest record keeps it between sessions.
struct CLevelClock
{
    float remainingTime = 0.0f;
    // The remaining time at which the next low-time warning pulses.
    float nextWarning = kFirstWarning;
};

// The Options screen's display choice: as it stood when the screen opened and as the
// player edits it; closing the screen switches to the edited one when they differ.
struct CVideoModeChoice
{
    int32_t current = 0;
    int32_t pending = 0;
};

// The player's pointer on the board: where the mouse was at the last frame, in game
// units, and whether a first click holds a token. The frame polls the mouse; the
// button handlers pick and drop the token, the drag swap and the play commands drop it.
struct CPointer
{
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    int32_t tokenPicked = 0;
};
