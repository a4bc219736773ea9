// The kept copy of a backdrop: a texture of the viewport's size behind a framebuffer
// object, filled from the back buffer and copied back with framebuffer blits.
#include "platform/d3d8/gl/gl_backdrop.h"

namespace d3d8impl {
namespace {

bool SameRect(const SDL_Rect& a, const SDL_Rect& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

} // namespace

bool BackdropKeeper::CopyIfKept(const std::vector<BYTE>& key, const SDL_Rect& window)
{
    if (m_kept.empty() || key != m_kept || !SameRect(window, m_rect))
        return false;
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.glBlitFramebuffer(0, 0, m_width, m_height, window.x, window.y, window.x + window.w, window.y + window.h,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void BackdropKeeper::Drawn(const std::vector<BYTE>& key, const SDL_Rect& window)
{
    if (key != m_pending)
    {
        m_pending = key;
        return;
    }
    m_pending.clear();
    m_kept.clear();
    if (!Keep(window))
        return;
    m_kept = key;
    m_rect = window;
}

bool BackdropKeeper::Keep(const SDL_Rect& window)
{
    if (!gl.framebuffers || window.w <= 0 || window.h <= 0)
        return false;
    if (!m_framebuffer || window.w != m_width || window.h != m_height)
    {
        Release();
        gl.glGenTextures(1, &m_texture);
        gl.glBindTexture(GL_TEXTURE_2D, m_texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, window.w, window.h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glGenFramebuffers(1, &m_framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_width = window.w;
        m_height = window.h;
        if (!complete)
        {
            Release();
            return false;
        }
    }
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
    gl.glBlitFramebuffer(window.x, window.y, window.x + window.w, window.y + window.h, 0, 0, m_width, m_height,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void BackdropKeeper::Forget()
{
    m_kept.clear();
    m_pending.clear();
}

void BackdropKeeper::Release()
{
    Forget();
    if (m_framebuffer)
        gl.glDeleteFramebuffers(1, &m_framebuffer);
    if (m_texture)
        gl.glDeleteTextures(1, &m_texture);
    m_framebuffer = m_texture = 0;
    m_width = m_height = 0;
}

} // namespace d3d8impl
