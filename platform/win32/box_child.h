// Message boxes shown by a child process of the game's own program, so that the game can
// leave a box nobody answers (a stop signal), keep its window answering the window
// manager while a box is up, and have the box stand over its window (internal).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/win32/types.h"

namespace platform {

// How a wait for a box ended.
enum class BoxEnd
{
    Answered,  // the box gave its button
    NoChild,   // this program cannot show boxes in a child, the child could not start, or
               // the box's children kept ending unanswered
    NotShown,  // the child could not show the box (no display it can reach): nothing was asked
    Stopped,   // a stop signal came while it was up: the box is gone, unanswered
    Lost,      // its process was killed from outside, again and again: nobody answered
};

// At the very top of main(): when the program was started to show one of the game's boxes
// (by ShowBoxInChild), reads the box on standard input, shows it, writes its button on
// standard output and returns true, the process's exit status in `status`. Otherwise
// false, and this program's boxes are shown by such a child from then on.
bool ShowBoxWhenAsked(int argc, char** argv, int& status);

// The box in a child process (the program run again with the box's argument), standing
// over `parent`'s X11 window where it has one; waits for its button while the game's
// window keeps answering. A child that ends before an answer takes its box with it and
// another shows the box again, a few times at most: then NoChild, as where none can start.
BoxEnd ShowBoxInChild(SDL_Window* parent, const std::string& text, const std::string& caption, UINT type,
                      int& button);

// The box drawn by SDL in this process, which waits for it: Answered, NotShown (no
// display), Stopped when a stop signal came (the process SDL showed the box in is taken
// down with it; where SDL could start none, the box is asked to close), or Lost when that
// process was killed from outside each of a few times the box was shown again. What SDL
// forks to show it goes with this process.
BoxEnd ShowBoxInThisProcess(SDL_Window* parent, const std::string& text, const std::string& caption, UINT type,
                            int& button);

// Waits until `fd` can be read, as a box is waited for: the game's window events are pumped
// (its input dropped) so that the window manager sees it alive. False when a stop signal
// came first.
bool AwaitBoxAnswer(int fd);

// Drops the presses, motion and text sent to the game's window while a box is up, which
// were meant for no box; releases stay queued, so that a button or key held as the box
// came is released for the game.
void DropInputMeantForTheGame();

// From the display's loss on, no box is shown: nobody may be there to answer it, and it
// is told on standard error and in the log instead, as a stop signal's are.
void HoldBackBoxes();
bool BoxesHeldBack();

// The box's buttons and kind, as SDL shows them.
struct SdlBoxLook
{
    Uint32 flags;
    int buttonCount;
    const SDL_MessageBoxButtonData* buttons;
};
SdlBoxLook SdlBoxLookOf(UINT type);

}  // namespace platform
