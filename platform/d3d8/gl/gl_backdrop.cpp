// The kept copies of still pictures: textures of the viewport's size behind framebuffer
// objects, filled by reading the back buffer and put back with framebuffer blits or with
// the picture's own triangles sampling them.
#include "platform/d3d8/gl/gl_backdrop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d8/gl/gl_geometry.h"
#include "platform/d3d8/gl/gl_program.h"

namespace d3d8impl {
namespace {

// A kept copy holds the window's rows top row first, as the window itself lies in memory,
// and its texels in the window's own byte order (an unsized format given blue-green-red-
// alpha bytes): the rasteriser then copies between the two as plain memory, where a copy
// that turned the rows over or changed the byte order costs as much as shading the
// pixels. The copy's texel (x, y) came from window pixel (rect.x + x, rect.y + rect.h - 1 - y).
KeptUnder Under(GLuint texture, const SDL_Rect& rect)
{
    KeptUnder under;
    under.texture = texture;
    under.place[0] = static_cast<GLfloat>(rect.x);
    under.place[1] = static_cast<GLfloat>(rect.y + rect.h);
    under.place[2] = 1.0f / static_cast<GLfloat>(rect.w);
    under.place[3] = -1.0f / static_cast<GLfloat>(rect.h);
    return under;
}

// The kept copy's texel under each fragment (see Under).
const char* const kPiecesVertex = "#version 120\nvoid main()\n{\n    gl_Position = ftransform();\n}\n";
const char* const kPiecesFragment = "#version 120\nuniform sampler2D kept;\nuniform vec4 place;\n"
                                    "void main()\n{\n"
                                    "    gl_FragColor = texture2D(kept, (gl_FragCoord.xy - place.xy) * place.zw);\n"
                                    "}\n";

} // namespace

BackdropKeeper::Copy* BackdropKeeper::KeptCopy(const std::vector<BYTE>& key, const SDL_Rect& window)
{
    for (Copy& copy : m_copies)
        if (!copy.key.empty() && key == copy.key && SameRect(window, copy.rect))
        {
            copy.lastUse = ++m_uses;
            return &copy;
        }
    return nullptr;
}

bool BackdropKeeper::PutBackIfKept(const std::vector<BYTE>& key, const SDL_Rect& window,
                                   const std::function<void()>& drawPieces)
{
    Copy* copy = KeptCopy(key, window);
    if (!copy)
        return false;
    if (copy->blits.empty())
        return DrawPieces(*copy, drawPieces);
    for (const SDL_Rect& pixels : copy->blits)
        Blit(*copy, pixels);
    return true;
}

// Puts back the kept `pixels` (window pixels inside the copy's rectangle).
void BackdropKeeper::Blit(Copy& copy, const SDL_Rect& pixels)
{
    copy.usedAt = m_presents;
    const int x = pixels.x - copy.rect.x, top = copy.rect.y + copy.rect.h - pixels.y;
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, copy.framebuffer);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.glBlitFramebuffer(x, top, x + pixels.w, top - pixels.h, pixels.x, pixels.y, pixels.x + pixels.w,
                         pixels.y + pixels.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool BackdropKeeper::KeepOpening(const SDL_Rect& window)
{
    m_opening.rect = window;
    return Keep(m_opening, window);
}

bool BackdropKeeper::OpeningUnder(const SDL_Rect& window, KeptUnder& under)
{
    if (!m_opening.framebuffer || !SameRect(window, m_opening.rect))
        return false;
    m_opening.usedAt = m_presents;
    under = Under(m_opening.texture, window);
    return true;
}

bool BackdropKeeper::StillUnder(const std::vector<BYTE>& key, const SDL_Rect& window, KeptUnder& under)
{
    Copy* copy = KeptCopy(key, window);
    if (!copy || copy->blits.size() != 1 || !SameRect(copy->blits[0], window))
        return false;
    copy->usedAt = m_presents;
    under = Under(copy->texture, copy->rect);
    return true;
}

bool BackdropKeeper::PutBackOpening(const SDL_Rect& window)
{
    if (!m_opening.framebuffer || !SameRect(window, m_opening.rect))
        return false;
    Blit(m_opening, window);
    return true;
}

// The program that puts pieces back, built when first needed; false without shaders.
bool BackdropKeeper::PiecesProgram()
{
    if (!m_program && !m_broken && gl.shaders)
    {
        m_program = LinkProgram(kPiecesVertex, kPiecesFragment);
        m_broken = m_program == 0;
        if (m_program)
        {
            gl.glUseProgram(m_program);
            gl.glUniform1i(gl.glGetUniformLocation(m_program, "kept"), 0);
            m_placeUniform = gl.glGetUniformLocation(m_program, "place");
            gl.glUseProgram(0);
        }
    }
    return m_program != 0;
}

bool BackdropKeeper::DrawPieces(Copy& copy, const std::function<void()>& drawPieces)
{
    if (!PiecesProgram())
        return false;
    copy.usedAt = m_presents;
    gl.glUseProgram(m_program);
    const KeptUnder under = Under(copy.texture, copy.rect);
    gl.glUniform4f(m_placeUniform, under.place[0], under.place[1], under.place[2], under.place[3]);
    // The next draw binds its own textures again.
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, copy.texture);
    drawPieces();
    gl.glUseProgram(0);
    return true;
}

void BackdropKeeper::Drawn(const std::vector<BYTE>& key, const SDL_Rect& window, const std::vector<SDL_Rect>* rects)
{
    if (!rects && !PiecesProgram())
        return;
    auto seen = std::find(m_pending.begin(), m_pending.end(), key);
    if (seen == m_pending.end())
    {
        m_pending.push_back(key);
        if (m_pending.size() > kRemembered)
            m_pending.erase(m_pending.begin());
        return;
    }
    m_pending.erase(seen);
    // The copy used least lately makes room.
    Copy* room = &m_copies[0];
    for (Copy& copy : m_copies)
        if (copy.key.empty() || copy.lastUse < room->lastUse)
            room = &copy;
    room->key.clear();
    if (!Keep(*room, window))
        return;
    room->key = key;
    room->rect = window;
    room->blits = rects ? *rects : std::vector<SDL_Rect>{};
    room->lastUse = ++m_uses;
}

bool BackdropKeeper::Keep(Copy& copy, const SDL_Rect& window)
{
    if (!gl.framebuffers || window.w <= 0 || window.h <= 0)
        return false;
    if (!copy.framebuffer || window.w != copy.width || window.h != copy.height)
    {
        Free(copy);
        if (!MakeCopyTarget(window.w, window.h, copy.texture, copy.framebuffer, 0))
            return false;
        copy.width = window.w;
        copy.height = window.h;
    }
    copy.usedAt = m_presents;
    Take(copy, window);
    return true;
}

// Fills the copy with the window's pixels. The window has no alpha channel and a copy has
// one, so a blit from the window is no plain copy of memory: the rasteriser would build
// and keep a whole shader pipeline for it (some megabytes, for a copy taken now and then).
// Read back, the pixels are converted on the CPU and turned over into the copy's layout,
// a band of rows at a time (a band's buffer, not a whole window's, is what it costs).
void BackdropKeeper::Take(Copy& copy, const SDL_Rect& window)
{
    constexpr int kBandRows = 32;
    const size_t row = static_cast<size_t>(window.w);
    std::vector<uint32_t> band(row * kBandRows);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glBindTexture(GL_TEXTURE_2D, copy.texture);
    for (int first = 0; first < window.h; first += kBandRows)
    {
        const int rows = std::min(kBandRows, window.h - first);
        gl.glReadPixels(window.x, window.y + first, window.w, rows, GL_BGRA, GL_UNSIGNED_BYTE, band.data());
        for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(band.begin() + static_cast<std::ptrdiff_t>(top * row),
                             band.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                             band.begin() + static_cast<std::ptrdiff_t>(bottom * row));
        // Window row `first` (from the bottom) is the copy's row h - 1 - first.
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, window.h - first - rows, window.w, rows, GL_BGRA,
                           GL_UNSIGNED_BYTE, band.data());
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
}

unsigned BackdropKeeper::ReleaseIdle(uint64_t idlePresents)
{
    ++m_presents;
    unsigned released = 0;
    auto releaseIfIdle = [&](Copy& copy) {
        if (!copy.framebuffer || m_presents - copy.usedAt <= idlePresents)
            return;
        Free(copy);
        ++released;
    };
    for (Copy& copy : m_copies)
        releaseIfIdle(copy);
    releaseIfIdle(m_opening);
    return released;
}

void BackdropKeeper::Forget()
{
    for (Copy& copy : m_copies)
        copy.key.clear();
    m_pending.clear();
    m_opening.rect = SDL_Rect{};
}

void BackdropKeeper::Free(Copy& copy)
{
    copy.key.clear();
    FreeCopyTarget(copy.texture, copy.framebuffer);
    copy.width = copy.height = 0;
}

void BackdropKeeper::Release()
{
    Forget();
    for (Copy& copy : m_copies)
        Free(copy);
    Free(m_opening);
    if (m_program)
        gl.glDeleteProgram(m_program);
    m_program = 0;
    m_broken = false;
}

} // namespace d3d8impl
