// Keeps: two copies of the viewport's pixels for still pictures (a texture and a
// framebuffer each), the opening's copy, and the keys of the last four still pictures
// drawn but not kept. Lets go: of the copy used least lately when a third picture is
// kept, of any copy neither kept nor put back for a while (ReleaseIdle, at a present:
// a screen that keeps one picture holds one copy), of a picture's key once it is kept or
// four newer ones came, of the keys at a reset, and of the copies themselves when
// keeping is switched off or the device goes.
//
// Inside the GL backend: a still picture (a draw with no test and no blend, all colour
// channels written, so that its pixels depend on nothing drawn before) that comes back
// unchanged frame after frame is drawn twice and from then on put back from a kept copy
// of the viewport: a backdrop over the whole viewport by a framebuffer blit, a picture
// drawn in upright pieces (around the forms over it) by a blit a piece, any other by its
// own triangles sampling the copy one texel a pixel. The blits are plain copies of
// memory for the rasteriser (see the copy's layout in the source), far cheaper than
// sampling a scaled picture; a copy is taken by reading the window's pixels back. The
// copy holds the very pixels the draw made.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/gl_funcs.h"
#include "platform/d3d8/gl/gl_layers.h"

namespace d3d8impl {

class BackdropKeeper
{
public:
    // `key` holds everything the draw's pixels depend on; `window` is the viewport in
    // window pixels (origin bottom-left). A picture kept without its rectangles is put
    // back by `drawPieces` (its triangles, every other state applied). True when the
    // kept copy of the same draw was put back (the draw must not be made).
    bool PutBackIfKept(const std::vector<BYTE>& key, const SDL_Rect& window,
                       const std::function<void()>& drawPieces);

    // After a still picture was drawn: its pixels are kept when the same draw came in the
    // frame before too (a picture that changes every frame is never kept). `rects` are
    // the window pixels it covers (the whole viewport for a backdrop), put back by blits;
    // without them it is put back by its own triangles, and kept only when the program
    // that does so can be built.
    void Drawn(const std::vector<BYTE>& key, const SDL_Rect& window, const std::vector<SDL_Rect>* rects);

    // A frame's opening (see gl_opening.h): its pixels in `window` kept, and put back
    // over the same window; false when there is no copy to take or to put back.
    bool KeepOpening(const SDL_Rect& window);
    bool PutBackOpening(const SDL_Rect& window);
    // The kept opening over the same window, for a pass to compose its layers over.
    bool OpeningUnder(const SDL_Rect& window, KeptUnder& under);
    // The kept copy of the still picture `key` over the whole of `window` (a backdrop), for
    // a pass to compose its layers over in place of putting it back; false when none.
    bool StillUnder(const std::vector<BYTE>& key, const SDL_Rect& window, KeptUnder& under);

    // At a present: frees the copies (the still pictures' and the opening's) neither kept
    // nor put back (nor composed over) in the last `idlePresents` presents, while the
    // context is current; how many went. Their pictures are drawn again when they come
    // back, and kept again when they hold: an opening whose copy went is drawn as if
    // putting it back had failed.
    unsigned ReleaseIdle(uint64_t idlePresents);

    // Drops the copies (a reset changes the window); Release also frees them in GL, while
    // the context is current.
    void Forget();
    void Release();

private:
    // A kept copy of the viewport, behind a framebuffer object.
    struct Copy
    {
        std::vector<BYTE> key; // the draw whose pixels are kept
        SDL_Rect rect{};       // where the kept pixels came from
        std::vector<SDL_Rect> blits; // the window pixels put back by blits (none: by triangles)
        GLuint texture = 0, framebuffer = 0;
        int width = 0, height = 0;
        unsigned lastUse = 0;
        uint64_t usedAt = 0; // the count of presents when last kept or put back
    };

    // The copy kept of the still picture `key` over `window`, marked used; null when none.
    Copy* KeptCopy(const std::vector<BYTE>& key, const SDL_Rect& window);
    bool Keep(Copy& copy, const SDL_Rect& window);
    static void Take(Copy& copy, const SDL_Rect& window);
    void Blit(Copy& copy, const SDL_Rect& pixels);
    static void Free(Copy& copy);
    bool PiecesProgram();
    bool DrawPieces(Copy& copy, const std::function<void()>& drawPieces);

    // A frame may hold a few still pictures (a scene's and a form's): each is kept.
    static constexpr size_t kCopies = 2, kRemembered = 4;
    Copy m_copies[kCopies];
    Copy m_opening; // key unused: the opening's own draws tell whether it still holds
    std::vector<std::vector<BYTE>> m_pending; // still pictures drawn lately and not kept
    unsigned m_uses = 0;
    uint64_t m_presents = 0; // seen by ReleaseIdle
    GLuint m_program = 0;
    GLint m_placeUniform = -1;
    bool m_broken = false; // the pieces' program failed to build: never try again
};

} // namespace d3d8impl
