// Inside the GL backend: the device's textures. Each keeps level 0 in the driver as RGBA8
// and its CPU copy only while locked, or for good once the game has shown it keeps
// writing the texture; a texture read from a file is read again at its first use, and
// again after the device let its driver storage go because nothing had used it for a
// while (never one the game wrote into). Its GL name goes when it is released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/backend.h"
#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/gl_funcs.h"

namespace d3d8impl {

class GLTexture;

// A line for the game's log.
void LayerLog(const std::string& text);

// Shared between a device and its textures: whether the GL context still exists, and
// what the device has done so far.
struct GLLink : DeviceLink
{
    bool glAlive = true;
    bool picturesFreed = false; // since the last present: see GLDevice::ReturnFreedMemory
    // Called before a texture's pixels change or it goes: draws held by the device that
    // read it are made first.
    std::function<void()> beforeTextureChange;
    GLuint whiteTexture = 0;
    // Counts the device's contexts: a framebuffer object belongs to the one it was made in.
    uint64_t context = 1;
    platform::DeviceStatistics stats;
    // The textures that can read their picture file again (see GLTexture::ReleaseIfIdle).
    std::vector<GLTexture*> fileTextures;
};

// A stage's hold on its texture, as in Direct3D: the texture bound stays alive until
// another takes the stage. One the game lets go while bound still draws, and no new
// texture comes to an address the game's cache of bound textures still names (that one
// would never be bound, and its draws would read white).
void HoldTexture(IDirect3DBaseTexture8*& stage, IDirect3DBaseTexture8* texture);

// The driver holds level 0 as RGBA8; every declared format but the 10-bit one comes back
// from it bit for bit, so its CPU copy can go once it is uploaded.
bool RoundTripsThroughRgba8(D3DFORMAT format);

// A texture lives in GL only: level 0 goes up as RGBA8 (decoded from the declared format)
// when it is unlocked, GL makes the other levels, and a texture never filled goes up
// blank when it is first drawn. The CPU copy is dropped after each upload and read back
// from GL when the texture is locked again, until the game has done that often enough
// to show it keeps writing the texture. A texture read from a picture file goes to the
// driver only when it is first drawn or locked: many are loaded at start-up for screens
// the player may never open, and the file is read again then.
class GLTexture : public MemTexture
{
public:
    GLTexture(std::shared_ptr<GLLink> link, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format,
              D3DPOOL pool);

    ~GLTexture() override;

    // A texture drawn before it was ever filled is blank (all zero).
    void EnsureUploaded();

    // The level range goes first, so the driver sizes the storage once (a texture still
    // at GL's default range gets a whole mip chain). The smaller levels are averaged
    // here: the driver's own generation draws them, and the frames it renders for that
    // keep the texture's storage alive long after the texture is gone.
    void Upload(const uint32_t* argb);

    void UploadSmallerLevels(const uint32_t* argb, UINT width, UINT height);

    // The sampling state GL keeps with the texture: set only when it changes.
    struct Params
    {
        GLint wrapS = -1, wrapT = -1, minFilter = -1, magFilter = -1, baseLevel = -1, maxLevel = -1;
    };

    // A draw whose fragments all sample mip level `pinned` (>= 0) is drawn from that
    // level alone: the same texels, without the level choice at every pixel. One whose
    // fragments each read level 0 texel for pixel (`texelForPixel`) reads the nearest
    // texel: the very one filtering would weigh alone.
    void Apply(const DWORD* stage, int pinned, bool texelForPixel = false);

    int LevelCount() const { return static_cast<int>(m_levels.size()); }

    bool MakesOwnMips() const override { return RoundTripsThroughRgba8(m_format); }

    bool DefersFill(std::function<HRESULT(IDirect3DTexture8*)> fill) override;

    // A texture still waiting for its picture file (or released since) reads it now, and
    // is held until the next screen loads: a level's loading prepares what its play
    // draws, and a picture its play draws only now and then (a bonus's burst) must not
    // go idle and be read from its file again in the middle of play.
    void PreLoad() override;
    // A screen is loading: a prepared picture is no longer held.
    void EndHold() { m_held = false; }
    // A screen shows over the one on show: a picture read from its file that the last
    // `presents` frames used is held until the next load, as a prepared one is.
    void HoldIfUsedWithin(uint64_t presents)
    {
        if (m_source && m_gl->stats.presents - m_usedAt <= presents)
            m_held = true;
    }

    // A lock of a texture still waiting for its file sees the file's pixels. A lock for
    // writing makes the texture the game's own: it never goes back to its file.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;

    // A draw (held, composed, put back or issued), a fill or a lock used it in the frame
    // now open.
    void MarkUsed() { m_usedAt = m_gl->stats.presents; }
    // At a present: a texture read from its picture file, never written by the game, that
    // nothing used in the last `idlePresents` frames gives its driver storage back and
    // reads its file again at its next use, as at its first. True when it let go.
    bool ReleaseIfIdle(uint64_t idlePresents);

    // A render target: binds its framebuffer object (made at the first use in a context,
    // the texture going up blank first) for drawing; false when the driver cannot draw
    // into it.
    bool BindForDrawing();
    // A render target was drawn into or cleared: a new picture to whatever the device
    // kept, and no CPU copy of the old one stays.
    void Rendered();

    GLuint name = 0;
    // Tells one picture in the driver from every other of any texture: a new one at each
    // upload, but the same again when a released texture reads back the very pixels it
    // held, so that what the device kept of frames that showed it still holds.
    uint64_t version = 0;
    Params params;
    // Every texel of what went up has alpha 255 (the levels GL makes from it too).
    bool opaque = false;

protected:
    // Levels past 0 are GL's own (generated from level 0): their copies are not needed.
    void OnUnlock(UINT level) override;

    void OnRestore(UINT level, Level& l) override;

private:
    // Fills a texture whose filling was put off; true once it is in the driver. A file
    // that can no longer be read leaves the texture blank.
    bool FillFromSource();
    void ReleaseStorage();
    void StopReadingFile();
    // A new version, unless this upload reads back after a release the pixels it held.
    void TakeVersion(const uint32_t* argb, size_t count);

    static inline uint64_t s_versions = 0;
    std::shared_ptr<GLLink> m_gl;
    std::function<HRESULT(IDirect3DTexture8*)> m_fill; // set while the filling is put off
    std::function<HRESULT(IDirect3DTexture8*)> m_source; // fills it from its file, any time
    bool m_filling = false;  // inside a fill from the file
    bool m_released = false; // its driver storage went once: fills since are reads again
    uint64_t m_usedAt = 0;   // the count of presents when it was last used
    bool m_held = false;     // prepared for a level, or shown under another screen: never released
                             // before the next load
    uint64_t m_pixelHash = 0; // of the file's pixels as last uploaded (while m_source is set)
    bool m_uploaded = false;
    bool m_keepCopy = false;
    GLuint m_framebuffer = 0;       // a render target's, made in context m_framebufferContext
    uint64_t m_framebufferContext = 0;
    // A texture filled once more after loading (a colour and alpha merge) drops its copy
    // again; one the game keeps writing keeps it.
    static constexpr int kRestoresBeforeKeeping = 3;
    int m_restores = 0;
};

} // namespace d3d8impl
