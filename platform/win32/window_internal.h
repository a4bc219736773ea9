// Shared state of the window, message and cursor code of platform/win32 (internal).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/win32/api.h"

// The frame a window manager draws around a window, in pixels on each side.
struct WindowFrame
{
    int top = 0, left = 0, bottom = 0, right = 0;
};

struct HWND__
{
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    WNDPROC proc = nullptr;
    HCURSOR classCursor = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int backWidth = 0;
    int backHeight = 0;
    bool fullScreen = false;
    bool destroyed = false;
    // The frame last seen around the window while it was a window: in full screen, where
    // it has none, the room a window would have is measured with it.
    WindowFrame lastFrame;
};

namespace platform {

// A live (not yet destroyed) window made by CreateWindowEx, or NULL.
HWND__* LiveWindow(HWND hwnd);
// Any window made by CreateWindowEx, destroyed or not, or NULL.
HWND__* KnownWindow(HWND hwnd);
// The window an SDL event belongs to: by SDL window id, else (synthetic events, id 0)
// the newest live window.
HWND__* WindowForSdlId(Uint32 id);

// The SDL window of the newest window made, destroyed or not (a window being closed is
// still shown until its close has saved); NULL when there is none.
SDL_Window* NewestSdlWindow();

// Moves a window whose frame would pass the right or bottom edge of its desktop's usable
// area back inside it (never past the area's top left); a window in full screen, hidden or
// already inside stays where it is.
void KeepInsideDesktop(HWND__* w);

// Drops queued messages of a window being destroyed; forgets everything (DestroyAllWindows).
void PurgeMessagesFor(HWND hwnd);
void ResetMessageQueue();

// Re-applies the one SDL cursor from the device cursor and the system cursor.
void ApplyCursor();
void ResetCursorState();
// Button state tracked from the events, for the MK_ flags of mouse messages.
void ResetMouseButtons();

// The icon of resource 101, made at start-up; owned by the layer.
SDL_Surface* GameIconSurface();
void FreeGameIcon();

// True when another copy asked, since the last call, for the window to come to the front
// (requests to the holder of a named mutex).
bool TakeShowRequest();
// Lets go of every named mutex this process holds, their files removed (the lock, the
// socket of the show requests), for a way out that ends the process without closing
// them: the display's loss. Only closes and removals: safe in a signal handler.
void LetGoOfMutexes();
// Brings the newest live window to the front (restored first when minimised), where the
// desktop allows it.
void BringWindowToFront();

// From the first window on, a hang-up (SIGHUP), a quit (SIGQUIT), an interrupt (SIGINT)
// or a termination (SIGTERM) is a close request: the signal only notes it, and the
// message pump turns it into the close that SDL_QUIT gives. A hang-up inherited ignored
// (nohup) stays ignored; the display's loss ignores them all again for its own end.
void RouteStopSignalsToClose();
// True when a stop signal came since the last call.
bool TakeStopRequest();
// Forgets every stop signal that came (StopSignalCame too): a new run in the same
// process (tests).
void ForgetStopSignals();

// Reaps finished shell children without blocking.
void ReapShellChildren();
// Waits for every shell child (tests).
void WaitShellChildren();

}  // namespace platform
