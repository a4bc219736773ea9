// The kept tail of a frame's opening: drawn once into a copy that starts clear, put back
// over the window each frame by blits where it is opaque and one blended pass elsewhere.
#include "platform/d3d8/gl/gl_tail.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/d3d8/gl/gl_geometry.h"
#include "platform/d3d8/gl/gl_program.h"

namespace d3d8impl {
namespace {

// The rectangles come in window coordinates already (the viewport is the copy's window),
// each corner with the copy's texel coordinates there: texel (x, y) is window pixel
// (window.x + x, window.y + y), one texel a pixel. A plain copy of texels blended as
// premultiplied colour is a case the rasteriser draws on a fast path of its own.
const char* const kTailVertex = "#version 120\nvoid main()\n{\n"
                                "    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);\n"
                                "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                "}\n";
const char* const kTailFragment = "#version 120\nuniform sampler2D tail;\n"
                                  "void main()\n{\n"
                                  "    gl_FragColor = texture2D(tail, gl_TexCoord[0].xy);\n"
                                  "}\n";

// The side of the cells in which the tail's copy is looked at for opaque pixels: a cell
// all of whose pixels are opaque is put back by a blit.
constexpr int kOpaqueCell = 16;

SDL_Rect Clipped(const SDL_Rect& box, const SDL_Rect& window)
{
    const int x0 = std::max(box.x, window.x), y0 = std::max(box.y, window.y);
    const int x1 = std::min(box.x + box.w, window.x + window.w), y1 = std::min(box.y + box.h, window.y + window.h);
    return SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The spans [x0, x1) of the boxes that hold the whole band of rows [y0, y1), joined where
// they overlap or touch.
std::vector<std::pair<int, int>> BandSpans(const std::vector<SDL_Rect>& boxes, int y0, int y1)
{
    std::vector<std::pair<int, int>> spans;
    for (const SDL_Rect& b : boxes)
        if (b.y <= y0 && b.y + b.h >= y1)
            spans.emplace_back(b.x, b.x + b.w);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto& span : spans)
    {
        if (!joined.empty() && span.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, span.second);
        else
            joined.push_back(span);
    }
    return joined;
}

// Whether a copy (its framebuffer, 0 when none, and size) is at least `width` x `height`.
bool Covers(GLuint framebuffer, const SDL_Rect& size, int width, int height)
{
    return framebuffer && size.w >= width && size.h >= height;
}

} // namespace

std::vector<SDL_Rect> DisjointRects(const std::vector<SDL_Rect>& boxes, const SDL_Rect& window)
{
    std::vector<SDL_Rect> inside;
    std::vector<int> rows;
    for (const SDL_Rect& box : boxes)
    {
        const SDL_Rect c = Clipped(box, window);
        if (c.w <= 0 || c.h <= 0)
            continue;
        inside.push_back(c);
        rows.push_back(c.y);
        rows.push_back(c.y + c.h);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<SDL_Rect> out, open; // open: the last band's rectangles, grown while spans repeat
    std::vector<std::pair<int, int>> last;
    for (size_t k = 0; k + 1 < rows.size(); ++k)
    {
        std::vector<std::pair<int, int>> spans = BandSpans(inside, rows[k], rows[k + 1]);
        if (spans == last && !open.empty())
        {
            for (SDL_Rect& r : open)
                r.h = rows[k + 1] - r.y;
            continue;
        }
        out.insert(out.end(), open.begin(), open.end());
        open.clear();
        for (const auto& span : spans)
            open.push_back(SDL_Rect{span.first, rows[k], span.second - span.first, rows[k + 1] - rows[k]});
        last = std::move(spans);
    }
    out.insert(out.end(), open.begin(), open.end());
    return out;
}

bool AddTriangleBoxes(const StateTables& s, D3DPRIMITIVETYPE type, const BYTE* base, size_t stride,
                      const BYTE* indices, bool wide, UINT indexCount, const SDL_Rect& window,
                      std::vector<SDL_Rect>& boxes)
{
    const D3DVIEWPORT8& v = s.viewport;
    const D3DMATRIX m = Multiply(Multiply(s.world, s.view), s.projection);
    const bool strip = type == D3DPT_TRIANGLESTRIP;
    const UINT triangles = indexCount < 3 ? 0 : strip ? indexCount - 2 : indexCount / 3;
    for (UINT t = 0; t < triangles; ++t)
    {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (UINT k = 0; k < 3; ++k)
        {
            const ClipCorner c = CornerOf(base, stride, indices, wide, strip ? t + k : 3 * t + k, m);
            if (!(c.w > 0.0))
                return false;
            // As the viewport maps it: the half-pixel shift, then the viewport.
            const double x = window.x + (c.x / c.w + 1.0 / v.Width + 1.0) * 0.5 * window.w;
            const double y = window.y + (c.y / c.w - 1.0 / v.Height + 1.0) * 0.5 * window.h;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        // Far outside the window: only what lies inside it counts.
        auto pixel = [](double at) { return static_cast<int>(std::floor(std::clamp(at, -1e6, 1e6))); };
        const int left = pixel(x0) - 1, bottom = pixel(y0) - 1;
        boxes.push_back(SDL_Rect{left, bottom, pixel(x1) + 2 - left, pixel(y1) + 2 - bottom});
    }
    return true;
}

void TailKeeper::Prepare(int width, int height, bool copies)
{
    if (!Possible())
        return;
    Program();
    const size_t windowPixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (ReadBuffer().size() < windowPixels)
        ReadBuffer().resize(windowPixels);
    if (windowPixels == 0 || !copies)
        return;
    const bool flat = gl.glBlitFramebuffer != nullptr;
    if (Covers(m_framebuffer, m_size, width, height) && (!flat || Covers(m_flatFramebuffer, m_flatSize, width, height)))
    {
        m_prepared = true;
        return;
    }
    Free();
    if (!CopyHolds(width, height) || (flat && !FlatHolds(width, height)))
        return;
    // Cleared, the copies' pages are the driver's before play draws.
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glClearColor(0, 0, 0, 0);
    for (GLuint framebuffer : {m_framebuffer, m_flatFramebuffer})
        if (framebuffer)
        {
            gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            gl.glClear(GL_COLOR_BUFFER_BIT);
        }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_prepared = true;
}

void TailKeeper::TakePreparedCopies(TailKeeper& other)
{
    if (!other.m_prepared || m_prepared || other.CopyTexels() <= CopyTexels())
        return;
    m_rects.clear();
    other.m_rects.clear();
    std::swap(m_texture, other.m_texture);
    std::swap(m_framebuffer, other.m_framebuffer);
    std::swap(m_size, other.m_size);
    std::swap(m_flatTexture, other.m_flatTexture);
    std::swap(m_flatFramebuffer, other.m_flatFramebuffer);
    std::swap(m_flatSize, other.m_flatSize);
    std::swap(m_opaque, other.m_opaque);
    std::swap(m_prepared, other.m_prepared);
}

bool TailKeeper::CopyHolds(int width, int height)
{
    if (Covers(m_framebuffer, m_size, width, height))
        return true;
    Free();
    ++s_copiesMade;
    if (!MakeCopyTarget(width, height, m_texture, m_framebuffer, 0))
        return false;
    m_size = SDL_Rect{0, 0, width, height};
    return true;
}

bool TailKeeper::FlatHolds(int width, int height)
{
    if (Covers(m_flatFramebuffer, m_flatSize, width, height))
        return true;
    GLint bound = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    FreeFlat();
    ++s_copiesMade;
    if (!MakeCopyTarget(width, height, m_flatTexture, m_flatFramebuffer, static_cast<GLuint>(bound)))
        return false;
    m_flatSize = SDL_Rect{0, 0, width, height};
    return true;
}

std::vector<uint32_t>& TailKeeper::ReadBuffer()
{
    static std::vector<uint32_t> buffer;
    return buffer;
}

bool TailKeeper::Possible()
{
    return gl.framebuffers && gl.shaders && gl.glBlendFuncSeparate;
}

bool TailKeeper::Begin(const SDL_Rect& window, std::vector<SDL_Rect> rects)
{
    m_rects.clear();
    if (!Possible() || rects.empty())
        return false;
    SDL_Rect bounds = rects.front();
    for (const SDL_Rect& r : rects)
        SDL_UnionRect(&bounds, &r, &bounds);
    // A copy as large or larger (made at a load) serves as it is; one smaller is made again.
    if (!CopyHolds(bounds.w, bounds.h))
        return false;
    m_prepared = false;
    m_window = window;
    m_bounds = bounds;
    m_pending = std::move(rects);
    m_usedAt = m_presents;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glClearColor(0, 0, 0, 0);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

void TailKeeper::BeforeDraw() const
{
    gl.glViewport(m_window.x - m_bounds.x, m_window.y - m_bounds.y, m_window.w, m_window.h);
    gl.glEnable(GL_BLEND);
    // Colour: "over" as asked. Alpha: what the shapes so far hide, 1 - (1 - a)(1 - kept).
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void TailKeeper::End()
{
    const std::vector<SDL_Rect> blended = SplitOpaque();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_rects = std::move(m_pending);
    m_pending.clear();
    m_corners.clear();
    // Each corner: x, y in the window's viewport -1..1, then u, v in the copy's 0..1.
    auto at = [](int pixel, int from, int size) { return static_cast<GLfloat>(pixel - from) / size; };
    for (const SDL_Rect& r : blended)
    {
        const int xs[2] = {r.x, r.x + r.w}, ys[2] = {r.y, r.y + r.h};
        for (const auto& c : {std::pair<int, int>{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
        {
            const int x = xs[c.first], y = ys[c.second];
            m_corners.insert(m_corners.end(), {2.0f * at(x, m_window.x, m_window.w) - 1.0f,
                                               2.0f * at(y, m_window.y, m_window.h) - 1.0f,
                                               at(x, m_bounds.x, m_size.w), at(y, m_bounds.y, m_size.h)});
        }
    }
}

std::vector<SDL_Rect> TailKeeper::SplitOpaque()
{
    m_opaque.clear();
    if (!gl.glBlitFramebuffer)
        return m_pending;
    std::vector<uint32_t>& pixels = ReadBuffer();
    pixels.resize(static_cast<size_t>(m_bounds.w) * static_cast<size_t>(m_bounds.h));
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glReadPixels(0, 0, m_bounds.w, m_bounds.h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    const auto opaqueAt = [&](int x, int y) {
        return pixels[static_cast<size_t>(y - m_bounds.y) * static_cast<size_t>(m_bounds.w) +
                      static_cast<size_t>(x - m_bounds.x)] >> 24 == 0xFFu;
    };
    std::vector<SDL_Rect> opaqueCells, otherCells;
    for (const SDL_Rect& r : m_pending)
        for (int y = r.y; y < r.y + r.h; y += kOpaqueCell)
            for (int x = r.x; x < r.x + r.w; x += kOpaqueCell)
            {
                const SDL_Rect cell{x, y, std::min(kOpaqueCell, r.x + r.w - x), std::min(kOpaqueCell, r.y + r.h - y)};
                bool opaque = true;
                for (int py = cell.y; py < cell.y + cell.h && opaque; ++py)
                    for (int px = cell.x; px < cell.x + cell.w && opaque; ++px)
                        opaque = opaqueAt(px, py);
                (opaque ? opaqueCells : otherCells).push_back(cell);
            }
    if (opaqueCells.empty() || !MakeFlat(pixels))
        return m_pending;
    m_opaque = DisjointRects(opaqueCells, m_window);
    return DisjointRects(otherCells, m_window);
}

// The flat copy: the tail's copy with its rows turned over (in `pixels`, read back) and
// its texels in the window's byte order (see the still pictures' copies in
// gl_backdrop.cpp), so that a blit from it to the window is a plain copy of memory.
bool TailKeeper::MakeFlat(std::vector<uint32_t>& pixels)
{
    const auto row = [&](int y) { return pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_bounds.w; };
    for (int y = 0; y < m_bounds.h / 2; ++y)
        std::swap_ranges(row(y), row(y + 1), row(m_bounds.h - 1 - y));
    if (!FlatHolds(m_bounds.w, m_bounds.h))
        return false;
    gl.glBindTexture(GL_TEXTURE_2D, m_flatTexture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_bounds.w, m_bounds.h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

double TailKeeper::Covered() const
{
    double pixels = 0.0;
    for (const SDL_Rect& r : m_rects)
        pixels += static_cast<double>(r.w) * r.h;
    return pixels;
}

bool TailKeeper::PutBack(const SDL_Rect& window)
{
    if (m_rects.empty() || !m_framebuffer || !SameRect(window, m_window) || !Program())
        return false;
    m_usedAt = m_presents;
    for (const SDL_Rect& pixels : m_opaque)
    {
        // The flat copy's texel (x, y) holds window pixel (bounds.x + x, bounds.y + bounds.h - 1 - y).
        const int x = pixels.x - m_bounds.x, top = m_bounds.y + m_bounds.h - pixels.y;
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_flatFramebuffer);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.glBlitFramebuffer(x, top, x + pixels.w, top - pixels.h, pixels.x, pixels.y, pixels.x + pixels.w,
                             pixels.y + pixels.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (m_corners.empty())
        return true;
    gl.glViewport(window.x, window.y, window.w, window.h);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_ALPHA_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.glUseProgram(m_program);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, m_texture);
    // The fixed-function arrays may still point into another draw's vertices.
    constexpr GLsizei kStride = 4 * sizeof(GLfloat);
    gl.glDisableClientState(GL_COLOR_ARRAY);
    gl.glClientActiveTexture(GL_TEXTURE1);
    gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glClientActiveTexture(GL_TEXTURE0);
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glTexCoordPointer(2, GL_FLOAT, kStride, m_corners.data() + 2);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(2, GL_FLOAT, kStride, m_corners.data());
    gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_corners.size() / 4));
    gl.glUseProgram(0);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// The pass, built when first needed.
bool TailKeeper::Program()
{
    if (!m_program && !m_broken)
    {
        m_program = LinkProgram(kTailVertex, kTailFragment);
        m_broken = m_program == 0;
        if (m_program)
        {
            gl.glUseProgram(m_program);
            gl.glUniform1i(gl.glGetUniformLocation(m_program, "tail"), 0);
            gl.glUseProgram(0);
        }
    }
    return m_program != 0;
}

unsigned TailKeeper::ReleaseIdle(uint64_t idlePresents)
{
    ++m_presents;
    if (!m_framebuffer || m_prepared || m_presents - m_usedAt <= idlePresents)
        return 0;
    Free();
    return 1;
}

void TailKeeper::FreeFlat()
{
    m_opaque.clear();
    m_flatSize = SDL_Rect{};
    FreeCopyTarget(m_flatTexture, m_flatFramebuffer);
}

void TailKeeper::Free()
{
    FreeFlat();
    m_rects.clear();
    m_bounds = m_size = SDL_Rect{};
    m_prepared = false;
    FreeCopyTarget(m_texture, m_framebuffer);
}

void TailKeeper::Release()
{
    Free();
    if (m_program)
        gl.glDeleteProgram(m_program);
    m_program = 0;
    m_broken = false;
}

} // namespace d3d8impl
