// Inside the GL backend: a backdrop (one picture over the whole viewport, drawn with no
// test and no blend, so that nothing drawn before shows through it) that comes back
// unchanged frame after frame is drawn twice and from then on copied from a kept copy
// of its pixels: the rasteriser copies a screen in about half the time it takes to
// sample a scaled picture for it. The copy holds the very pixels the draw made.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/gl_funcs.h"

namespace d3d8impl {

class BackdropKeeper
{
public:
    // `key` holds everything the draw's pixels depend on; `window` is the viewport in
    // window pixels (origin bottom-left), which the draw covers. True when the kept
    // copy of the same draw was copied there (the draw must not be made).
    bool CopyIfKept(const std::vector<BYTE>& key, const SDL_Rect& window);

    // After a backdrop was drawn: its pixels are kept when the same draw came just
    // before too (a backdrop that changes every frame is never copied).
    void Drawn(const std::vector<BYTE>& key, const SDL_Rect& window);

    // Drops the copy (a reset changes the window); Release also frees it in GL, while
    // the context is current.
    void Forget();
    void Release();

private:
    bool Keep(const SDL_Rect& window);

    std::vector<BYTE> m_kept;    // the draw whose pixels are kept
    std::vector<BYTE> m_pending; // the last backdrop drawn and not kept
    SDL_Rect m_rect{};           // where the kept pixels came from
    GLuint m_texture = 0, m_framebuffer = 0;
    int m_width = 0, m_height = 0;
};

} // namespace d3d8impl
