// Where the display server has a window, apart from SDL's own idea of it (internal).
#pragma once

#include <SDL.h>

namespace platform {

// The window's client area in screen pixels as the display server has it: asked of the X
// server under X11, where SDL keeps the size it asked for even when no window manager
// ever gives it (full screen without one); SDL's own place under other video drivers.
SDL_Rect ServerPlaceOf(SDL_Window* sdl);

}  // namespace platform
