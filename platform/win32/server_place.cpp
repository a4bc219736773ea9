// The window's place asked of the display server. Apart from the other window files:
// the X11 headers define names (None, Bool, Status...) that clash with the layer's own.
#include "platform/win32/server_place.h"

#include <SDL_syswm.h>

namespace {

SDL_Rect SdlPlaceOf(SDL_Window* sdl)
{
    SDL_Rect place{0, 0, 0, 0};
    SDL_GetWindowPosition(sdl, &place.x, &place.y);
    SDL_GetWindowSize(sdl, &place.w, &place.h);
    return place;
}

}  // namespace

namespace platform {

SDL_Rect ServerPlaceOf(SDL_Window* sdl)
{
    if (!sdl)
        return SDL_Rect{0, 0, 0, 0};
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11)
    {
        // Each query is a round trip, so the server has seen every request made before.
        Display* display = info.info.x11.display;
        XWindowAttributes attributes;
        ::Window child = 0;
        int x = 0, y = 0;
        if (XGetWindowAttributes(display, info.info.x11.window, &attributes) &&
            XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &x, &y, &child))
            return SDL_Rect{x, y, attributes.width, attributes.height};
    }
#endif
    return SdlPlaceOf(sdl);
}

}  // namespace platform
