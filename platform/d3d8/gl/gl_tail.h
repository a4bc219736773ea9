// Keeps: one copy (a texture and a framebuffer, the size of what they cover) of still
// shapes (the ones that end a frame's opening, or a run of them after it: the device has
// a keeper for each), the window pixels they cover, and the pass that puts them back.
// Lets go: of the copy when it is neither kept nor put back for a while (ReleaseIdle, at
// a present), when other shapes are kept, at a reset and when keeping is switched off;
// of the pass when the device goes.
//
// Inside the GL backend: the still shapes a scene draws over its moving layers every
// frame (a frame and the board's back over drifting dust), blended "over" one another,
// are drawn once into the copy, which starts clear: it then holds their colours already
// weighted by their alpha and, in its alpha, how much of what lies under them they hide
// (1 - the product of (1 - alpha)). Each frame after the moving layers one pass puts them
// back over the rectangles they cover: pixel = kept colour + pixel * (1 - kept alpha),
// what drawing them in turn gives, within the rounding of the copy's 8 bits. Where the
// shapes hide all beneath (cells of the copy wholly opaque) that is the kept colour: those
// cells are copied once more, read back, into a second copy laid out as the window's
// pixels, and put back from it by framebuffer blits, which the rasteriser makes as plain
// copies of memory, the pass covering the rest.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/gl_funcs.h"

namespace d3d8impl {

class TailKeeper
{
public:
    // Whether the driver can keep a tail (framebuffers, shaders, separate blends).
    static bool Possible();

    // Begins a tail over `window` (the viewport in window pixels) covering `rects` (window
    // pixels inside it, apart from one another): the copy, as large as their bounds,
    // cleared and made the target. False (the window still the target) when there is
    // nothing to cover or no copy can be made.
    bool Begin(const SDL_Rect& window, std::vector<SDL_Rect> rects);

    // Each of the tail's draws, once its own states are applied: its blend, as it builds
    // the copy, and its viewport inside the copy.
    void BeforeDraw() const;

    // The tail's draws are in: the window is the target again.
    void End();

    // The window pixels the kept tail covers.
    double Covered() const;

    // Puts the kept tail back over the window's pixels; false when none is kept over
    // `window`. Leaves no program, blend or texture of its own bound.
    bool PutBack(const SDL_Rect& window);

    // At a present: frees the copy when neither kept nor put back in the last
    // `idlePresents` presents; how many copies went (0 or 1).
    unsigned ReleaseIdle(uint64_t idlePresents);

    // Builds the pass now, where a screen loads: compiling it takes tens of milliseconds,
    // which the first tail kept in play must not wait for. The buffer every tail's copy
    // is read back through is made ready then too, for a window of `width` x `height`
    // (0 x 0 drawing into a texture), and, with `copies`, so are the copy and its flat
    // copy, as large as the window and cleared: made and first filled in play, fresh
    // memory, they held the frame that kept the first tail 15-20 ms. Copies made so are
    // held until a tail is kept in them, however long the screen waits before.
    void Prepare(int width, int height, bool copies);

    // A screen keeps its tail in one keeper or the other: the copies made ready at a load
    // serve whichever keeps one first. Takes `other`'s when it made them ready and holds
    // no tail in them yet, and ours are smaller; `other` gets ours, which go when idle.
    void TakePreparedCopies(TailKeeper& other);

    // The texels of the copy held (0 when none).
    long long CopyTexels() const { return static_cast<long long>(m_size.w) * m_size.h; }

    // How many copies the tail keepers made in the process, for the statistics.
    static uint64_t CopiesMade() { return s_copiesMade; }

    // Nothing is kept (a reset); Release also frees the copy and the pass in GL, while
    // the context is current.
    void Forget() { m_rects.clear(); }
    void Release();

private:
    bool Program();
    void Free();
    void FreeFlat();
    // Splits the tail's rectangles (`m_pending`, its copy bound) into the cells wholly
    // opaque, copied into the flat copy and put back by blits, and the rest, for the pass.
    std::vector<SDL_Rect> SplitOpaque();
    bool MakeFlat(std::vector<uint32_t>& pixels);
    // The copy and the flat copy at least `width` x `height`, made when smaller; false
    // when one cannot be made.
    bool CopyHolds(int width, int height);
    bool FlatHolds(int width, int height);
    // The buffer a copy is read back and turned over in, shared by every tail keeper
    // and kept from one copy to the next: taken fresh each time, its pages were faulted
    // in and filled in a frame of play.
    static std::vector<uint32_t>& ReadBuffer();

    GLuint m_texture = 0, m_framebuffer = 0;
    SDL_Rect m_size{}; // the copy's texels; a tail fills its lower left corner
    GLuint m_flatTexture = 0, m_flatFramebuffer = 0; // the opaque cells, as the window lies
    SDL_Rect m_flatSize{};
    std::vector<SDL_Rect> m_opaque; // the window pixels put back by blits
    SDL_Rect m_window{};           // the viewport the tail was drawn in
    SDL_Rect m_bounds{};           // where the copy lies in the window
    std::vector<SDL_Rect> m_rects; // the window pixels put back (none: nothing kept)
    std::vector<SDL_Rect> m_pending; // those of the tail being drawn
    std::vector<GLfloat> m_corners; // the rectangles' triangles for the pass
    uint64_t m_presents = 0, m_usedAt = 0;
    static inline uint64_t s_copiesMade = 0;
    bool m_prepared = false; // the copies were made at a load and hold no tail yet
    GLuint m_program = 0;
    bool m_broken = false; // the pass failed to build: never try again
};

// The pixels of `window` inside any of `boxes` (all window pixels), as rectangles apart
// from one another (each pixel in one of them, rows of equal spans joined).
std::vector<SDL_Rect> DisjointRects(const std::vector<SDL_Rect>& boxes, const SDL_Rect& window);

// Adds to `boxes` a box a triangle of a draw (a list or a strip, `s` its states) round
// the pixels it may touch in `window`: its corners' bounds widened to whole pixels and
// one more all round. False when a corner lies behind the eye.
bool AddTriangleBoxes(const StateTables& s, D3DPRIMITIVETYPE type, const BYTE* base, size_t stride,
                      const BYTE* indices, bool wide, UINT indexCount, const SDL_Rect& window,
                      std::vector<SDL_Rect>& boxes);

} // namespace d3d8impl
