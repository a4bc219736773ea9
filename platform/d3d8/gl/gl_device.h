// Inside the GL backend: the device made by the Direct3D object, and the caps both report.
#pragma once

#include <SDL.h>

#include "platform/d3d8.h"

namespace d3d8impl {

// The device in the window's SDL GL context (current), which it owns from then on.
IDirect3DDevice8* CreateGLDevice(HWND window, SDL_Window* sdlWindow, SDL_GLContext context,
                                 const D3DPRESENT_PARAMETERS& params);

// The caps of the GL device on `adapter`.
void FillCaps(D3DCAPS8* caps, UINT adapter);

} // namespace d3d8impl
