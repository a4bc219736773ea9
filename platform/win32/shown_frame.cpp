// The device's keeper of the window's last frame, which the boxes ask to keep it and to
// show it again (see sdl_window.h).
#include "platform/win32/sdl_window.h"

namespace {

platform::ShownFrameKeeper* g_keeper = nullptr;

}  // namespace

namespace platform {

void SetShownFrameKeeper(ShownFrameKeeper* keeper) { g_keeper = keeper; }

void KeepTheShownFrame()
{
    if (g_keeper)
        g_keeper->KeepShownFrame();
}

void ShowTheKeptFrame()
{
    if (g_keeper)
        g_keeper->ShowKeptFrame();
}

}  // namespace platform
