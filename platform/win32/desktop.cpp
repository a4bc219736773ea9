// The desktop around the game's window: the area a window may take (the display's usable
// area, without panels and docks) and the frame the window manager draws around a window.
#include <SDL.h>

#include <algorithm>

#include "platform/win32/sdl_window.h"
#include "platform/win32/window_internal.h"

namespace {

int DisplayOf(HWND__* w)
{
    const int index = (w && w->sdl) ? SDL_GetWindowDisplayIndex(w->sdl) : 0;
    return index < 0 ? 0 : index;
}

WindowFrame BordersOf(SDL_Window* sdl)
{
    WindowFrame f;
    if (SDL_GetWindowBordersSize(sdl, &f.top, &f.left, &f.bottom, &f.right) != 0)
        return WindowFrame{};
    return f;
}

bool NoFrame(const WindowFrame& f) { return f.top == 0 && f.left == 0 && f.bottom == 0 && f.right == 0; }

// The frame around a shown window; none while hidden, without a window manager, or where
// the video driver cannot tell. In full screen, the frame it had when last a window.
WindowFrame FrameOf(HWND__* w)
{
    if (!w || !w->sdl || !(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN))
        return WindowFrame{};
    if (w->fullScreen)
        return w->lastFrame;
    WindowFrame f = BordersOf(w->sdl);
    if (NoFrame(f))
    {
        // The window manager tells the frame in an event that follows the window's
        // showing; the events taken here wait in SDL's queue for the message loop.
        SDL_PumpEvents();
        f = BordersOf(w->sdl);
    }
    if (!NoFrame(f))
        w->lastFrame = f;
    return f;
}

bool UsableArea(HWND__* w, SDL_Rect* area)
{
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayUsableBounds(DisplayOf(w), area) == 0 && area->w > 0 &&
           area->h > 0;
}

// The position on one axis that keeps [pos - before, pos + size + after] inside
// [start, start + length], the near edge winning when it cannot fit.
int KeptInside(int pos, int size, int before, int after, int start, int length)
{
    return std::max(std::min(pos, start + length - size - after), start + before);
}

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT, void* out, UINT)
{
    SDL_Rect area{};
    if (action != SPI_GETWORKAREA || !out || !UsableArea(platform::WindowForSdlId(0), &area))
        return FALSE;
    *static_cast<RECT*>(out) = RECT{area.x, area.y, area.x + area.w, area.y + area.h};
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD)
{
    if (!rect)
        return FALSE;
    if ((style & WS_CAPTION) != WS_CAPTION || (style & WS_POPUP))
        return TRUE;
    const WindowFrame f = FrameOf(platform::WindowForSdlId(0));
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace platform {

void KeepInsideDesktop(HWND__* w)
{
    SDL_Rect area{};
    if (!w || !w->sdl || w->fullScreen || !(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) || !UsableArea(w, &area))
        return;
    const WindowFrame f = FrameOf(w);
    int x = 0, y = 0;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    const int keptX = KeptInside(x, w->backWidth, f.left, f.right, area.x, area.w);
    const int keptY = KeptInside(y, w->backHeight, f.top, f.bottom, area.y, area.h);
    if (keptX == x && keptY == y)
        return;
    SDL_SetWindowPosition(w->sdl, keptX, keptY);
    // Window managers differ on whether a move places the client or its frame (SDL
    // waits for the move to be seen): a second move makes up the difference.
    SDL_GetWindowPosition(w->sdl, &x, &y);
    if (x != keptX || y != keptY)
        SDL_SetWindowPosition(w->sdl, 2 * keptX - x, 2 * keptY - y);
}

}  // namespace platform
