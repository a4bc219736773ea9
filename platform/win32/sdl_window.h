// The SDL side of a game window, for the platform layer's own use (the GL device, tests).
// Game code never includes this header.
#pragma once

#include <SDL.h>

#include "platform/win32/types.h"

namespace platform {

// The SDL window behind a game window; NULL for NULL, an unknown handle, or a window
// made without video. The SDL window outlives DestroyWindow (it is only hidden then), so a
// GL context made on it stays valid until DestroyAllWindows.
SDL_Window* SdlWindowOf(HWND hwnd);

// The back buffer: the client size the game sees (GetClientRect, mouse lParam).
struct BackBufferSize
{
    int width;
    int height;
};
BackBufferSize GetBackBufferSize(HWND hwnd);

// Mode switch by the device (creation and Reset). Windowed: the window's client area
// becomes the back buffer. Full screen: the window covers the desktop
// (SDL_WINDOW_FULLSCREEN_DESKTOP) and the back buffer is shown scaled and centred.
// A shown window is waited for (a second at most) until the display server shows it so.
// Returns false when SDL refuses the switch, or when full screen did not cover the screen
// (without a window manager): the window is then back as it was. A window that does not
// get its size is logged and kept; the picture is scaled to it.
bool SetBackBufferMode(HWND hwnd, int width, int height, bool fullScreen);
// Whether a window whose client area the display server has at `place` is in the mode
// asked: in full screen it covers the whole `screen`; in a window it has the asked size.
bool ModeTaken(const SDL_Rect& place, int width, int height, bool fullScreen, const SDL_Rect& screen);
bool IsFullScreenMode(HWND hwnd);

// Where the back buffer lands in the window's drawable, in drawable pixels with the
// origin at the bottom left (glViewport order): the whole drawable when windowed,
// the uniformly scaled, centred rectangle in full screen (the rest are black bars).
SDL_Rect PresentRect(HWND hwnd);

// Maps a point of a window of winW x winH onto a backW x backH back buffer shown
// scaled and centred (identity when the sizes match). Points on the bars fall outside.
SDL_Point WindowToBackBuffer(int winW, int winH, int backW, int backH, int x, int y);

// The device cursor: an SDL colour cursor owned by the caller (NULL forgets it; hand over
// the new one before freeing the old), and its visibility. While shown it wins over the
// system arrow.
void SetDeviceCursor(SDL_Cursor* cursor);
void ShowDeviceCursor(bool show);

// What a window showed last, kept by its device so that a box gone from over the window
// leaves none of itself painted there (without a compositor the window keeps whatever
// covered it until it is drawn again, and the game draws no frame while a box is up).
class ShownFrameKeeper
{
public:
    // Keeps what the window shows now; what is kept since the device's last frame stays.
    virtual void KeepShownFrame() = 0;
    // Shows the kept frame again, where one is kept; nothing in the middle of a frame.
    virtual void ShowKeptFrame() = 0;

protected:
    ~ShownFrameKeeper() = default;
};
// The device's keeper (NULL when the device goes).
void SetShownFrameKeeper(ShownFrameKeeper* keeper);
// Before a box: the window's frame is kept. Once a box has gone, or when the window was
// exposed while one is up: the frame is shown again.
void KeepTheShownFrame();
void ShowTheKeptFrame();

// Frees every SDL window, destroyed or not, and forgets all windows, classes and queued
// messages. Called by main() after WinMain and by tests between cases; release any GL
// context first.
void DestroyAllWindows();

}  // namespace platform
