// Inside the GL backend: where a draw's corners land in window pixels, and what its
// triangles cover there (upright rectangles, the viewport, the pixels by the fill rule).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d8/common.h"

namespace d3d8impl {

// A combined transform: Direct3D's row vectors go through a, then b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);

// The n-th index of a draw, and the clip-space x, y and w its vertex goes to under m.
struct ClipCorner
{
    uint32_t index = 0;
    double x = 0.0, y = 0.0, w = 0.0;
};

ClipCorner CornerOf(const BYTE* base, size_t stride, const BYTE* indices, bool wide, UINT n, const D3DMATRIX& m);

// An upright rectangle in window pixels.
struct WindowBox
{
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

inline bool SameRect(const SDL_Rect& a, const SDL_Rect& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Whether two triangles (six corners in window pixels) tile one upright rectangle
// exactly; then `box` is that rectangle.
bool TilesRectangle(const double (&c)[6][2], WindowBox& box);

// The window pixels, inside `window`, that two triangles tiling `box` cover, for a
// rasteriser that snaps corners to `subpixels` steps a pixel. Each edge is snapped as it
// does; a pixel whose centre then lies exactly on an edge goes by its fill rule (top-left
// in its own rows, which run from the window's bottom): covered on the box's left edge and
// on its lower edge in window pixels (origin bottom-left), not on the others. False when
// an edge lies so near the middle between two steps that rounding could take it either way.
bool PixelsInside(const WindowBox& box, const SDL_Rect& window, int subpixels, SDL_Rect& pixels);

// The area of a triangle (window pixels) inside the rectangle [x0, x1] x [y0, y1]: the
// triangle clipped against each side in turn, then the shoelace formula.
double ClippedTriangleArea(const float (&triangle)[3][2], float x0, float y0, float x1, float y1);

// The pixels a draw's triangles cover inside the viewport, for the statistics (a
// measure of the rasteriser's work; only counted when they are logged).
double CoveredPixels(const StateTables& s, D3DPRIMITIVETYPE type, const BYTE* base, size_t stride,
                     const BYTE* indices, bool wide, UINT indexCount);

// Six corners of the draw in window pixels (origin bottom-left), as ApplyViewport
// maps them: the half-pixel shift, then the viewport; false when one lies behind the eye.
bool WindowCorners(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                   const SDL_Rect& window, double (&corners)[6][2]);

// Whether six corners make two triangles tiling one rectangle that holds every
// pixel centre of the viewport (`window` in window pixels).
bool HoldsViewport(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                   const SDL_Rect& window);

// The window pixels a still picture in pieces covers, as rectangles, when each two
// of its triangles tile an upright rectangle whose pixels PixelsInside can tell;
// false otherwise (then it is put back by its own triangles).
bool PieceRects(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                UINT indexCount, const SDL_Rect& window, int subpixels, std::vector<SDL_Rect>& rects);

} // namespace d3d8impl
