// The GL backend's textures: uploads with the levels below level 0, sampling state,
// read-backs, fills put off until first use, and idle pictures going back to their files.
#include "platform/d3d8/gl/gl_texture.h"

#include <algorithm>
#include <utility>

#include "platform/d3d8/gl/gl_hash.h"
#include "platform/win32/api.h"

namespace d3d8impl {
namespace {

// The level below a picture of width x height: each texel the rounded average of the
// 2 x 2 texels above it (of 2 once a side is down to 1).
void HalveArgb(const std::vector<uint32_t>& above, UINT width, UINT height, std::vector<uint32_t>& out)
{
    // Each level halves both sides and stops at 1, and a side already 1 averages one texel across
    // instead of two. For example, 1 x 4 gives 1 x 2 with across = 1, down = 2 and count = 2, so
    // each texel is the mean of the two texels above it.
    const UINT w = std::max(width / 2, 1u), h = std::max(height / 2, 1u);
    const UINT across = width > 1 ? 2 : 1, down = height > 1 ? 2 : 1, count = across * down;
    out.resize(static_cast<size_t>(w) * h);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
        {
            // Each channel is summed in its own slot, byte c being bits 8c to 8c+7. At most 4 x
            // 255 per slot, so nothing overflows.
            uint32_t sums[4] = {};
            for (UINT j = 0; j < down; ++j)
                for (UINT i = 0; i < across; ++i)
                {
                    uint32_t texel = above[static_cast<size_t>(y * down + j) * width + x * across + i];
                    for (int c = 0; c < 4; ++c)
                        sums[c] += (texel >> (8 * c)) & 0xff;
                }
            uint32_t result = 0;
            for (int c = 0; c < 4; ++c)
                result |= ((sums[c] + count / 2) / count) << (8 * c);
            out[static_cast<size_t>(y) * w + x] = result;
        }
}

// Only the top byte (alpha) is tested. An empty picture counts as opaque.
bool EveryTexelOpaque(const uint32_t* argb, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if ((argb[i] >> 24) != 0xff)
            return false;
    return true;
}

// Tells a picture read again from its file from the one it held before.
uint64_t PixelHash(const uint32_t* argb, size_t count)
{
    // Each texel is fed to the hash in order. TakeVersion treats an equal hash as the same pixels.
    Fnv1a hash;
    for (size_t i = 0; i < count; ++i)
        hash.Add(argb[i]);
    return hash.value;
}

} // namespace

void LayerLog(const std::string& text)
{
    platform::LogToSink(text.c_str());
}

// The new texture gains its reference before the old one loses its own. When `stage` already holds
// `texture`, releasing first could drop its last reference.
void HoldTexture(IDirect3DBaseTexture8*& stage, IDirect3DBaseTexture8* texture)
{
    if (texture)
        texture->AddRef();
    if (IDirect3DBaseTexture8* before = std::exchange(stage, texture))
        before->Release();
}

// Upload stores every level as GL_RGBA8. A format with wider channels cannot be rebuilt from it,
// so its memory copy stays and its fill is not put off.
bool RoundTripsThroughRgba8(D3DFORMAT format)
{
    return format != D3DFMT_A2B10G10R10;
}

GLTexture::GLTexture(std::shared_ptr<GLLink> link, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool)
    : MemTexture(link, w, h, levels, usage, format, pool, false), m_gl(std::move(link))
{
    // The name exists from construction on. Storage comes only with the first Upload.
    gl.glGenTextures(1, &name);
    ++m_gl->stats.texturesCreated;
}

GLTexture::~GLTexture()
{
    // Taking this texture off the link's list of file textures comes first, so nothing there
    // points at it once it is gone.
    StopReadingFile();
    if (m_gl->beforeTextureChange)
        m_gl->beforeTextureChange();
    // A framebuffer is deleted only in the context that made it. A name from an earlier context is
    // not this context's.
    if (m_gl->glAlive && m_framebuffer && m_framebufferContext == m_gl->context)
        gl.glDeleteFramebuffers(1, &m_framebuffer);
    if (m_gl->glAlive && name)
        gl.glDeleteTextures(1, &name);
    m_gl->picturesFreed = true;
}

// FillFromSource reports whether the fill uploaded. Without that, level 0 gets zeroed storage, so
// a texture never written still has something to sample or draw into.
void GLTexture::EnsureUploaded()
{
    if (m_uploaded || FillFromSource())
        return;
    const Level& l = m_levels[0];
    std::vector<uint32_t> zero(static_cast<size_t>(l.width) * l.height, 0);
    Upload(zero.data());
}

void GLTexture::Upload(const uint32_t* argb)
{
    // A picture read again after its release: no draw held for the frame's opening reads
    // it (a draw reads its file before it is held), so the opening goes on as it would
    // have without the release.
    if (m_gl->beforeTextureChange && !(m_filling && m_released))
        m_gl->beforeTextureChange();
    const Level& l = m_levels[0];
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // MAX_LEVEL is levels - 1 (3 levels: 2), so a texture with only level 0 is complete without
    // smaller levels.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_levels.size() - 1));
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), 0,
                    GL_BGRA, GL_UNSIGNED_BYTE, argb);
    if (m_levels.size() > 1)
        UploadSmallerLevels(argb, l.width, l.height);
    // MAX_LEVEL was just set here outside the cached sampling state, so the cache is reset. Apply
    // then sends each parameter that differs from Params' defaults.
    params = Params{};
    const size_t count = static_cast<size_t>(l.width) * l.height;
    opaque = EveryTexelOpaque(argb, count);
    m_uploaded = true;
    // This runs after m_uploaded is set, once level 0's pixels are known.
    TakeVersion(argb, count);
    m_gl->stats.textureBytesUploaded += static_cast<uint64_t>(l.width) * l.height * 4;
    ++m_gl->stats.textureUploads;
}

void GLTexture::TakeVersion(const uint32_t* argb, size_t count)
{
    // Only a texture read from a file is hashed. A re-read after a release with the same hash
    // keeps its old version, and version 0 (never versioned) always gets a new one.
    const uint64_t hash = m_source ? PixelHash(argb, count) : 0;
    const bool same = m_filling && m_released && version != 0 && hash == m_pixelHash;
    m_pixelHash = hash;
    // The counter is shared by all textures, so each new content gets a number no other texture
    // has had.
    if (!same)
        version = ++s_versions;
}

bool GLTexture::BindForDrawing()
{
    if (!gl.framebuffers || !m_gl->glAlive)
        return false;
    // Storage must exist before it can be attached as the colour target.
    EnsureUploaded();
    // A framebuffer is reused only in the context that made it; otherwise a fresh one is made.
    if (m_framebuffer && m_framebufferContext == m_gl->context)
    {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        return true;
    }
    gl.glGenFramebuffers(1, &m_framebuffer);
    m_framebufferContext = m_gl->context;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    // An incomplete framebuffer is deleted and the window bound again, so the caller keeps drawing
    // to the window.
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &m_framebuffer);
    m_framebuffer = 0;
    return false;
}

// Drawn into by GL: a new version, and opacity unknown, so false. Unlocked levels' memory copies
// are dropped as stale, while locked ones stay because the game holds their pointers.
void GLTexture::Rendered()
{
    version = ++s_versions;
    opaque = false;
    MarkUsed();
    for (UINT i = 0; i < m_levels.size(); ++i)
        if (!m_levels[i].locked)
            DropLevel(i);
}

void GLTexture::UploadSmallerLevels(const uint32_t* argb, UINT width, UINT height)
{
    // `above` starts as level 0, and each pass swaps in the level just made as the next source.
    // For example, 8 x 4 gives 4 x 2, then 2 x 1, then 1 x 1.
    std::vector<uint32_t> above(argb, argb + static_cast<size_t>(width) * height), level;
    for (GLint i = 1; i < static_cast<GLint>(m_levels.size()); ++i)
    {
        HalveArgb(above, width, height, level);
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
        gl.glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                        GL_BGRA, GL_UNSIGNED_BYTE, level.data());
        above.swap(level);
    }
}

void GLTexture::Apply(const DWORD* stage, int pinned, bool texelForPixel)
{
    // Only D3DTADDRESS_CLAMP maps to clamping. Every other address mode repeats.
    auto wrap = [](DWORD a) { return a == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT; };
    auto filter = [](DWORD f) { return f == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; };
    GLint mag = filter(stage[D3DTSS_MAGFILTER]);
    GLint min = filter(stage[D3DTSS_MINFILTER]);
    // Mip filtering applies only with more than one level and a mip filter other than NONE.
    if (m_levels.size() > 1 && stage[D3DTSS_MIPFILTER] != D3DTEXF_NONE)
    {
        bool linearMip = stage[D3DTSS_MIPFILTER] == D3DTEXF_LINEAR;
        if (min == GL_LINEAR)
            min = linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        else
            min = linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    GLint base = 0, top = static_cast<GLint>(m_levels.size() - 1);
    // Texel-for-pixel draws sample level 0 unfiltered, whatever the stage asks.
    if (texelForPixel)
    {
        base = top = 0;
        min = mag = GL_NEAREST;
    }
    else if (pinned >= 0 && pinned <= top)
    {
        // A pinned level in range is the only level sampled, so the plain minifying filter is
        // used. A negative or too large pin is ignored.
        base = top = pinned;
        min = filter(stage[D3DTSS_MINFILTER]);
    }
    Params want{wrap(stage[D3DTSS_ADDRESSU]), wrap(stage[D3DTSS_ADDRESSV]), min, mag, base, top};
    // Only parameters that changed are sent. The caller must have bound this texture to
    // GL_TEXTURE_2D.
    if (want.baseLevel != params.baseLevel)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, want.baseLevel);
    if (want.maxLevel != params.maxLevel)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, want.maxLevel);
    if (want.wrapS != params.wrapS)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, want.wrapS);
    if (want.wrapT != params.wrapT)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, want.wrapT);
    if (want.minFilter != params.minFilter)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, want.minFilter);
    if (want.magFilter != params.magFilter)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, want.magFilter);
    params = want;
}

bool GLTexture::DefersFill(std::function<HRESULT(IDirect3DTexture8*)> fill)
{
    // False leaves the caller to fill now.
    if (m_uploaded || !RoundTripsThroughRgba8(m_format) || !m_gl->glAlive)
        return false;
    // The `m_source` test adds the texture to the list once, however many fills are deferred.
    // Render targets never go on it.
    if (!m_source && !(m_usage & D3DUSAGE_RENDERTARGET))
        m_gl->fileTextures.push_back(this);
    m_source = fill;
    m_fill = std::move(fill);
    return true;
}

HRESULT GLTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // The file is read before the first lock, so the game sees its pixels.
    if (level < m_levels.size() && locked && !m_levels[level].locked)
        FillFromSource();
    // A writing lock outside the file's own fill makes the pixels the game's, and they are never
    // released.
    if (!m_filling && !(flags & D3DLOCK_READONLY))
        StopReadingFile();
    MarkUsed();
    return MemTexture::LockRect(level, locked, rect, flags);
}

void GLTexture::PreLoad()
{
    // A preloaded texture that has a file is held, so ReleaseIfIdle skips it.
    m_held = m_source != nullptr;
    if (!m_fill || !m_gl->glAlive)
        return;
    FillFromSource();
}

bool GLTexture::ReleaseIfIdle(uint64_t idlePresents)
{
    // With idlePresents = 300 and the last use at present 700, present 1000 gives 300, which is
    // not more, so the texture is kept. Present 1001 releases it.
    if (!m_source || m_held || !m_uploaded || m_fill || !m_gl->glAlive ||
        m_gl->stats.presents - m_usedAt <= idlePresents)
        return false;
    // A locked level's memory is in the game's hands.
    for (const Level& l : m_levels)
        if (l.locked)
            return false;
    ReleaseStorage();
    return true;
}

// The texture goes back to the state it was loaded in: empty, its file read at its next
// use. Its version stays: the same pixels read again are the same picture to whatever
// the device kept of frames that showed it.
void GLTexture::ReleaseStorage()
{
    if (m_gl->beforeTextureChange)
        m_gl->beforeTextureChange();
    // A fresh name frees the driver's storage while the texture keeps a valid name to bind.
    gl.glDeleteTextures(1, &name);
    gl.glGenTextures(1, &name);
    for (UINT i = 0; i < m_levels.size(); ++i)
        DropLevel(i);
    params = Params{};
    m_uploaded = false;
    m_released = true;
    // The next use reads the file again through the same fill.
    m_fill = m_source;
    ++m_gl->stats.texturesReleased;
    m_gl->picturesFreed = true;
}

// A texture the game wrote into (or one going) is no longer the device's to release.
void GLTexture::StopReadingFile()
{
    if (!m_source)
        return;
    m_source = nullptr;
    auto& list = m_gl->fileTextures;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void GLTexture::OnUnlock(UINT level)
{
    // A read-only lock changed nothing the driver holds: no upload, and the copy goes.
    if (m_levels[level].readOnly && m_uploaded && !m_keepCopy && RoundTripsThroughRgba8(m_format))
        return DropLevel(level);
    // Only an unlock of level 0 uploads, and smaller levels are rebuilt from it. A smaller level's
    // copy therefore goes once unlocked, unless copies are kept.
    if (level != 0 && !m_keepCopy && RoundTripsThroughRgba8(m_format))
        DropLevel(level);
    if (level != 0 || !m_gl->glAlive)
        return;
    const Level& l = m_levels[0];
    std::vector<uint32_t> argb(static_cast<size_t>(l.width) * l.height);
    // Rows are decoded pitch by pitch into packed ARGB for Upload.
    for (UINT y = 0; y < l.height; ++y)
        D3DDecodeRow(m_format, l.bits.data() + static_cast<size_t>(y) * l.pitch,
                     argb.data() + static_cast<size_t>(y) * l.width, l.width);
    Upload(argb.data());
    // The driver holds the pixels now. A later lock reads them back in OnRestore.
    if (!m_keepCopy && RoundTripsThroughRgba8(m_format))
        DropLevel(0);
}

void GLTexture::OnRestore(UINT level, Level& l)
{
    // Only a texture the game keeps writing keeps its copy; its file read again after a
    // release is no writing.
    if (!l.readOnly && !(m_filling && m_released))
        m_keepCopy = ++m_restores >= kRestoresBeforeKeeping;
    // With nothing uploaded there is nothing to read back, and the memory copy stays as it is.
    if (!m_uploaded || !m_gl->glAlive)
        return;
    std::vector<uint32_t> argb(static_cast<size_t>(l.width) * l.height);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    for (UINT y = 0; y < l.height; ++y)
        D3DEncodeRow(m_format, argb.data() + static_cast<size_t>(y) * l.width,
                     l.bits.data() + static_cast<size_t>(y) * l.pitch, l.width);
    ++m_gl->stats.textureReadBacks;
}

bool GLTexture::FillFromSource()
{
    if (!m_fill)
        return false;
    // `m_fill` is emptied before the call, so the fill's own LockRect finds nothing to fill and
    // does not recurse.
    auto fill = std::move(m_fill);
    m_fill = nullptr;
    MarkUsed();
    // While set, this texture's locks and uploads count as the file being read, not as the game
    // writing.
    m_filling = true;
    const HRESULT filled = fill(this);
    m_filling = false;
    if (FAILED(filled))
        LayerLog("A texture's picture file could not be read again; the texture stays blank\n");
    ++m_gl->stats.textureFileFills;
    m_gl->picturesFreed = true;
    // A fill that failed leaves nothing uploaded, so EnsureUploaded then uploads zeros.
    return m_uploaded;
}

} // namespace d3d8impl
