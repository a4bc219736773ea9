// Where a draw's corners land in window pixels, and what its triangles cover there.
#include "platform/d3d8/gl/gl_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/gl/gl_layers.h"

namespace d3d8impl {

// A combined transform: Direct3D's row vectors go through a, then b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

ClipCorner CornerOf(const BYTE* base, size_t stride, const BYTE* indices, bool wide, UINT n, const D3DMATRIX& m)
{
    ClipCorner c;
    c.index = IndexAt(indices, wide, n);
    float p[3];
    std::memcpy(p, base + static_cast<size_t>(c.index) * stride, sizeof p);
    c.x = p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0];
    c.y = p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1];
    c.w = p[0] * m.m[0][3] + p[1] * m.m[1][3] + p[2] * m.m[2][3] + m.m[3][3];
    return c;
}

// Whether two triangles (six corners in window pixels) tile one upright rectangle
// exactly; then `box` is that rectangle.
bool TilesRectangle(const double (&c)[6][2], WindowBox& box)
{
    box = WindowBox{c[0][0], c[0][1], c[0][0], c[0][1]};
    for (const auto& p : c)
    {
        box.x0 = std::min(box.x0, p[0]);
        box.x1 = std::max(box.x1, p[0]);
        box.y0 = std::min(box.y0, p[1]);
        box.y1 = std::max(box.y1, p[1]);
    }
    constexpr double kSnap = 1e-3;
    for (const auto& p : c)
        if ((std::fabs(p[0] - box.x0) > kSnap && std::fabs(p[0] - box.x1) > kSnap) ||
            (std::fabs(p[1] - box.y0) > kSnap && std::fabs(p[1] - box.y1) > kSnap))
            return false;
    // Two triangles with corners on the rectangle's corners tile it exactly when their
    // areas add up to its area.
    auto area = [&c](int first) {
        const double* a = c[first];
        const double* b = c[first + 1];
        const double* d = c[first + 2];
        return std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1])) / 2.0;
    };
    const double whole = (box.x1 - box.x0) * (box.y1 - box.y0);
    return whole > 0.0 && std::fabs(area(0) + area(3) - whole) <= 1e-6 * whole && area(0) >= 1e-3 * whole &&
           area(3) >= 1e-3 * whole;
}

// The window pixels, inside `window`, that two triangles tiling `box` cover, for a
// rasteriser that snaps corners to `subpixels` steps a pixel. Each edge is snapped as it
// does; a pixel whose centre then lies exactly on an edge goes by its fill rule (top-left
// in its own rows, which run from the window's bottom): covered on the box's left edge and
// on its lower edge in window pixels (origin bottom-left), not on the others. False when
// an edge lies so near the middle between two steps that rounding could take it either way.
bool PixelsInside(const WindowBox& box, const SDL_Rect& window, int subpixels, SDL_Rect& pixels)
{
    // Room for the rounding of the driver's own vertex arithmetic, in steps.
    constexpr double kMargin = 0.125;
    const double steps = std::max(subpixels, 1);
    // An edge less than half a step from a row or column of centres snaps onto it, one
    // more than half a step away stays on its side; false when it could go either way.
    auto settle = [steps](double& edge) {
        const double centre = std::floor(edge) + 0.5, off = std::fabs(edge - centre) * steps;
        if (off < 0.5 - kMargin)
            edge = centre;
        return off < 0.5 - kMargin || off > 0.5 + kMargin;
    };
    WindowBox b = box;
    if (!settle(b.x0) || !settle(b.x1) || !settle(b.y0) || !settle(b.y1))
        return false;
    auto clamped = [](double at, int lo, int hi) {
        return static_cast<int>(std::clamp(at, static_cast<double>(lo), static_cast<double>(hi)));
    };
    // Pixel i (centre i + 0.5) is covered for x0 <= i + 0.5 < x1, and likewise up.
    const int xLo = window.x, xHi = window.x + window.w, yLo = window.y, yHi = window.y + window.h;
    const int x0 = clamped(std::ceil(b.x0 - 0.5), xLo, xHi), x1 = clamped(std::ceil(b.x1 - 0.5), xLo, xHi);
    const int y0 = clamped(std::ceil(b.y0 - 0.5), yLo, yHi), y1 = clamped(std::ceil(b.y1 - 0.5), yLo, yHi);
    pixels = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    return true;
}

// The area of a triangle (window pixels) inside the rectangle [x0, x1] x [y0, y1]: the
// triangle clipped against each side in turn, then the shoelace formula.
double ClippedTriangleArea(const float (&triangle)[3][2], float x0, float y0, float x1, float y1)
{
    // Four clips add at most one corner each: seven corners at most, kept on the stack
    // (the statistics measure every triangle of every frame).
    struct Polygon
    {
        float at[8][2];
        size_t size = 0;
    };
    Polygon poly;
    for (const auto& corner : triangle)
    {
        poly.at[poly.size][0] = corner[0];
        poly.at[poly.size++][1] = corner[1];
    }
    auto clip = [&poly](int axis, float limit, bool keepBelow) {
        Polygon out;
        for (size_t i = 0; i < poly.size; ++i)
        {
            const float* a = poly.at[i];
            const float* b = poly.at[(i + 1) % poly.size];
            const bool aIn = keepBelow ? a[axis] <= limit : a[axis] >= limit;
            const bool bIn = keepBelow ? b[axis] <= limit : b[axis] >= limit;
            if (aIn)
            {
                out.at[out.size][0] = a[0];
                out.at[out.size++][1] = a[1];
            }
            if (aIn != bIn)
            {
                const float t = (limit - a[axis]) / (b[axis] - a[axis]);
                out.at[out.size][0] = a[0] + t * (b[0] - a[0]);
                out.at[out.size++][1] = a[1] + t * (b[1] - a[1]);
            }
        }
        poly = out;
    };
    clip(0, x0, false);
    clip(0, x1, true);
    clip(1, y0, false);
    clip(1, y1, true);
    double twice = 0.0;
    for (size_t i = 0; i < poly.size; ++i)
    {
        const float* a = poly.at[i];
        const float* b = poly.at[(i + 1) % poly.size];
        twice += static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1];
    }
    return std::fabs(twice) / 2.0;
}

// The pixels a draw's triangles cover inside the viewport, for the statistics (a
// measure of the rasteriser's work; only counted when they are logged).
double CoveredPixels(const StateTables& s, D3DPRIMITIVETYPE type, const BYTE* base, size_t stride,
                     const BYTE* indices, bool wide, UINT indexCount)
{
    const D3DMATRIX m = Multiply(Multiply(s.world, s.view), s.projection);
    const D3DVIEWPORT8& v = s.viewport;
    auto corner = [&](UINT n, float (&out)[2]) {
        const ClipCorner c = CornerOf(base, stride, indices, wide, n, m);
        out[0] = static_cast<float>(v.X + (c.x / c.w * 0.5 + 0.5) * v.Width);
        out[1] = static_cast<float>(v.Y + (0.5 - c.y / c.w * 0.5) * v.Height);
        return c.w > 0.0 && std::isfinite(out[0]) && std::isfinite(out[1]);
    };
    const UINT step = type == D3DPT_TRIANGLESTRIP ? 1 : 3;
    double area = 0.0;
    for (UINT first = 0; first + 2 < indexCount; first += step)
    {
        float triangle[3][2];
        if (corner(first, triangle[0]) && corner(first + 1, triangle[1]) && corner(first + 2, triangle[2]))
            area += ClippedTriangleArea(triangle, static_cast<float>(v.X), static_cast<float>(v.Y),
                                        static_cast<float>(v.X + v.Width), static_cast<float>(v.Y + v.Height));
    }
    return area;
}

// Six corners of the draw in window pixels (origin bottom-left), as ApplyViewport
// maps them: the half-pixel shift, then the viewport; false when one lies behind the eye.
bool WindowCorners(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                   const SDL_Rect& window, double (&corners)[6][2])
{
    const D3DVIEWPORT8& v = s.viewport;
    const D3DMATRIX m = Multiply(Multiply(s.world, s.view), s.projection);
    for (UINT n = 0; n < 6; ++n)
    {
        const ClipCorner c = CornerOf(base, stride, indices, wide, n, m);
        if (!(c.w > 0.0))
            return false;
        corners[n][0] = window.x + (c.x / c.w + 1.0 / v.Width + 1.0) * 0.5 * window.w;
        corners[n][1] = window.y + (c.y / c.w - 1.0 / v.Height + 1.0) * 0.5 * window.h;
    }
    return true;
}

// Whether six corners make two triangles tiling one rectangle that holds every
// pixel centre of the viewport (`window` in window pixels).
bool HoldsViewport(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                   const SDL_Rect& window)
{
    double corners[6][2];
    WindowBox box;
    constexpr double kRoom = 0.25; // a pixel centre lies half a pixel in from its edges
    return WindowCorners(s, base, stride, indices, wide, window, corners) && TilesRectangle(corners, box) &&
           box.x0 <= window.x + kRoom && box.x1 >= window.x + window.w - kRoom && box.y0 <= window.y + kRoom &&
           box.y1 >= window.y + window.h - kRoom;
}

// The window pixels a still picture in pieces covers, as rectangles, when each two
// of its triangles tile an upright rectangle whose pixels PixelsInside can tell;
// false otherwise (then it is put back by its own triangles).
bool PieceRects(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                UINT indexCount, const SDL_Rect& window, int subpixels, std::vector<SDL_Rect>& rects)
{
    rects.clear();
    if (indexCount % 6 != 0)
        return false;
    const size_t indexSize = wide ? 4 : 2;
    for (UINT first = 0; first < indexCount; first += 6)
    {
        double corners[6][2];
        WindowBox box;
        SDL_Rect pixels{};
        if (!WindowCorners(s, base, stride, indices + first * indexSize, wide, window, corners) ||
            !TilesRectangle(corners, box) || !PixelsInside(box, window, subpixels, pixels))
            return false;
        if (pixels.w > 0 && pixels.h > 0)
            rects.push_back(pixels);
    }
    return true;
}

} // namespace d3d8impl
