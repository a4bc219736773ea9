// The OpenGL backend's device: the Direct3D 8 subset drawn with the fixed-function
// compatibility pipeline in the game window's SDL GL context. The device checks each
// call, holds the state tables, the target and the window, and hands every draw it
// accepts to its keeper of frames' pixels (gl_keeper.h), which makes it (held, composed,
// put back from a kept copy or issued as asked); the state cache (gl_state_cache.h)
// applies the tables, the measuring wrapper (gl_measure.h) counts and traces every draw.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d8/backend.h"
#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/frame_pacer.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/gl/gl_funcs.h"
#include "platform/d3d8/gl/gl_keeper.h"
#include "platform/d3d8/gl/gl_measure.h"
#include "platform/d3d8/gl/gl_renewal.h"
#include "platform/d3d8/gl/gl_state_cache.h"
#include "platform/d3d8/gl/gl_switches.h"
#include "platform/d3d8/gl/gl_tail.h"
#include "platform/d3d8/gl/gl_texture.h"
#include "platform/win32/api.h"
#include "platform/win32/sdl_window.h"

namespace d3d8impl {
namespace {

using Clock = std::chrono::steady_clock;

uint64_t Micros(Clock::time_point from, Clock::time_point to)
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(to - from).count());
}

// Idle pictures released at one present in play (all of them at a load).
constexpr size_t kMostReleasesAPresent = 4;
// The frames before a screen shown over another whose pictures it holds: the last one
// drawn, and the one before should the screen open in the middle of a scene.
constexpr uint64_t kShownPresents = 2;

class GLDevice : public RefCounted<IDirect3DDevice8>, public platform::ShownFrameKeeper
{
public:
    GLDevice(HWND window, SDL_Window* sdlWindow, SDL_GLContext context, const D3DPRESENT_PARAMETERS& params)
        : m_window(window), m_sdlWindow(sdlWindow), m_context(context), m_params(params),
          m_link(std::make_shared<GLLink>()),
          m_cache(m_states, *m_link, [this](int x, int y, int w, int h) { return ToWindow(x, y, w, h); }),
          m_measure(m_link->stats, [this](std::vector<uint32_t>& out) { ReadWholeBackBuffer(out); }),
          m_keeper(m_states, m_cache, m_measure, m_driverStates, m_target,
                   [this](int x, int y, int w, int h) { return ToWindow(x, y, w, h); })
    {
        m_measure.SetScreen(params.BackBufferWidth, params.BackBufferHeight);
        m_states.SetDefaults(params.BackBufferWidth, params.BackBufferHeight);
        m_target = BackBufferTarget();
        m_cache.SetTarget(false, !m_target.depth);
        m_link->states = &m_states;
        for (int i = 0; i < 256; ++i)
            m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = static_cast<WORD>(i * 257);
        SetUpContext();
        // The texture a stage reads when nothing is bound.
        const uint32_t white = 0xffffffffu;
        gl.glGenTextures(1, &m_link->whiteTexture);
        gl.glBindTexture(GL_TEXTURE_2D, m_link->whiteTexture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_link->beforeTextureChange = [this] { m_keeper.BeforePixels(); };
        platform::SetShownFrameKeeper(this);
    }

    ~GLDevice() override
    {
        platform::SetShownFrameKeeper(nullptr);
        ForgetShownFrame();
        m_link->beforeTextureChange = nullptr;
        for (IDirect3DBaseTexture8*& held : m_states.textures)
            HoldTexture(held, nullptr);
        if (m_target.texture)
            m_target.texture->Release();
        platform::SetDeviceCursor(nullptr);
        if (m_cursor)
            SDL_FreeCursor(m_cursor);
        gl.glDeleteTextures(1, &m_link->whiteTexture);
        m_keeper.Release();
        m_link->glAlive = false;
        m_link->states = nullptr;
        SDL_GL_MakeCurrent(m_sdlWindow, nullptr);
        SDL_GL_DeleteContext(m_context);
    }

    // The state a context keeps outside its objects that no draw sets.
    void SetUpContext()
    {
        ApplySwapInterval();
        gl.glDisable(GL_LIGHTING);
        gl.glShadeModel(GL_SMOOTH);
        gl.glFrontFace(GL_CCW);
    }

    // Moves to a fresh context, many state combinations having gone idle (gl_renewal.h):
    // the kept copies' framebuffers and the composing passes go with the old one.
    void Renew()
    {
        m_keeper.Release();
        LayerLog("Renewing the GL context: " + std::to_string(m_driverStates.Known()) + " state combinations\n");
        if (StatisticsLogged())
            std::fprintf(stderr, "Renewing the GL context at %u ms: %zu state combinations\n", SDL_GetTicks(),
                         m_driverStates.Known());
        if (RenewContext(m_sdlWindow, m_context))
        {
            ++m_link->context;
            SetUpContext();
            BindTarget();
            ++m_link->stats.contextRenewals;
            m_link->picturesFreed = true; // the old context's shaders leave holes in the heap
        }
        m_driverStates.Forget();
        m_cache.ForgetPlace();
    }

    void ApplySwapInterval()
    {
        SDL_GL_SetSwapInterval(m_params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    }

    HRESULT TestCooperativeLevel() override { return D3D_OK; }

    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override
    {
        if (!p || p->BackBufferWidth == 0 || p->BackBufferHeight == 0)
            return D3DERR_INVALIDCALL;
        for (IDirect3DBaseTexture8*& held : m_states.textures)
            HoldTexture(held, nullptr);
        if (m_target.texture) // the device lets go of the texture it drew into
        {
            Retarget(BackBufferTarget());
            BindTarget();
        }
        if (m_link->liveDefault > 0)
            LayerLog("Device reset with " + std::to_string(m_link->liveDefault) +
                     " default-pool resources still alive\n");
        // A mode the window did not take (full screen without a window manager) is refused;
        // the window is back in the mode it had.
        if (!platform::SetBackBufferMode(m_window, static_cast<int>(p->BackBufferWidth),
                                         static_cast<int>(p->BackBufferHeight), !p->Windowed))
            return D3DERR_NOTAVAILABLE;
        m_params = *p;
        Retarget(BackBufferTarget());
        m_states.SetDefaults(p->BackBufferWidth, p->BackBufferHeight);
        m_measure.SetScreen(p->BackBufferWidth, p->BackBufferHeight);
        m_cache.ForgetDepth();
        m_keeper.Forget();
        m_cache.ForgetPlace();
        ApplySwapInterval();
        return D3D_OK;
    }

    // The offscreen driver's swap does nothing, not even a flush, and a flush alone only
    // queues the frame: a software renderer slower than the game then holds every queued
    // frame's draws and memory grows without bound. The present waits for the frame to be
    // drawn, which the pacing below waits out anyway. What it does after the swap is kept
    // short: in play the picture waits for it, so the long work waits for a load (a row
    // read on each side of one swap tells where a box finds the frame shown).
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override
    {
        ForgetShownFrame();
        m_keeper.AtPresent();
        const auto begun = Clock::now();
        gl.glFinish();
        const auto finished = Clock::now();
        m_measure.LogFirstVisibleFrame();
        const std::vector<uint32_t> shown = RowToTellTheShownFrameBy();
        SDL_GL_SwapWindow(m_sdlWindow);
        LearnWhereTheShownFrameIs(shown);
        const auto swapped = Clock::now();
        platform::DeviceStatistics& st = m_link->stats;
        ++st.presents;
        st.finishMicros += Micros(begun, finished);
        st.swapMicros += Micros(finished, swapped);
        m_measure.NoteSwap(Micros(begun, finished), Micros(finished, swapped));
        m_measure.AtPresent();
        m_cache.ForgetDepth(); // a swap need not keep the depth buffer
        m_driverStates.AtPresent();
        if (m_loadPending)
            LetIdleGo();
        ReleaseIdleTextures(kMostReleasesAPresent);
        ReleaseIdleCopies();
        m_measure.LogStatistics();
        const auto worked = Clock::now();
        Pace();
        m_measure.AfterSwap(Micros(swapped, worked), Micros(worked, Clock::now()));
        return D3D_OK;
    }

    // The middle row of the frame about to be shown, while where a shown frame can be read
    // back is not known yet; none once it is, or when the row is of one colour (any
    // buffer, one never drawn into too, might hold that).
    std::vector<uint32_t> RowToTellTheShownFrameBy()
    {
        std::vector<uint32_t> row;
        if (m_shownFrameIn != ShownFrameIn::NotKnown || !gl.framebuffers)
            return row;
        ReadMiddleRow(GL_BACK, row);
        if (std::all_of(row.begin(), row.end(), [&row](uint32_t pixel) { return pixel == row.front(); }))
            row.clear();
        return row;
    }

    // Told once, by the row `shown` read again after its swap. A driver that keeps a front
    // buffer reads the window's frame from it. Mesa's software rasteriser under X copies
    // the back buffer into the window, which stays as shown, and keeps no front buffer: it
    // reads black. A back buffer that only seems to stay (the frame before was the same,
    // swapped in) is told by a front buffer that reads the row too.
    void LearnWhereTheShownFrameIs(const std::vector<uint32_t>& shown)
    {
        if (shown.empty())
            return;
        std::vector<uint32_t> row;
        ReadMiddleRow(GL_BACK, row);
        m_shownFrameIn = ShownFrameIn::FrontBuffer;
        if (row != shown)
            return;
        ReadMiddleRow(GL_FRONT, row);
        if (row != shown)
            m_shownFrameIn = ShownFrameIn::BackBuffer;
    }

    // The window's middle row, from its `buffer`, in window pixels.
    void ReadMiddleRow(GLenum buffer, std::vector<uint32_t>& row)
    {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_sdlWindow, &w, &h);
        row.assign(static_cast<size_t>(std::max(w, 0)), 0);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.glReadBuffer(buffer);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glReadPixels(0, h / 2, w, 1, GL_BGRA, GL_UNSIGNED_BYTE, row.data());
        gl.glReadBuffer(GL_BACK);
        BindTarget();
    }

    // The window's frame as it shows now, read into a copy of its own from the buffer that
    // holds it between frames (ShownFrameIn: the front buffer unless told otherwise); kept
    // until the next present, so that a box after another keeps the frame from before the
    // first. Made only when a box comes: no frame pays for it.
    void KeepShownFrame() override
    {
        if (m_shownFrame.framebuffer || !gl.framebuffers || m_inScene)
            return;
        SDL_GL_GetDrawableSize(m_sdlWindow, &m_shownFrame.width, &m_shownFrame.height);
        gl.glGenTextures(1, &m_shownFrame.texture);
        // The next draw binds its own textures again.
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, m_shownFrame.texture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_shownFrame.width, m_shownFrame.height, 0, GL_BGRA,
                        GL_UNSIGNED_BYTE, nullptr);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glGenFramebuffers(1, &m_shownFrame.framebuffer);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_shownFrame.framebuffer);
        gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_shownFrame.texture, 0);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.glReadBuffer(m_shownFrameIn == ShownFrameIn::BackBuffer ? GL_BACK : GL_FRONT);
        CopyWholeFrame();
        gl.glReadBuffer(GL_BACK);
        BindTarget();
    }

    // The kept frame presented again, between frames only: in the middle of one the back
    // buffer holds the frame being drawn.
    void ShowKeptFrame() override
    {
        if (!m_shownFrame.framebuffer || m_inScene)
            return;
        m_keeper.BeforePixels();
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_shownFrame.framebuffer);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        CopyWholeFrame();
        SDL_GL_SwapWindow(m_sdlWindow);
        m_cache.ForgetDepth();
        BindTarget();
    }

    // From the read framebuffer to the drawn one, whole, the scissor left out.
    void CopyWholeFrame()
    {
        gl.glDisable(GL_SCISSOR_TEST);
        const int w = m_shownFrame.width, h = m_shownFrame.height;
        gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        m_cache.ForgetPlace();
    }

    void ForgetShownFrame()
    {
        if (!m_shownFrame.framebuffer)
            return;
        gl.glDeleteFramebuffers(1, &m_shownFrame.framebuffer);
        gl.glDeleteTextures(1, &m_shownFrame.texture);
        m_shownFrame = ShownFrame{};
    }

    // Waits out the rest of the refresh period with presentation interval one.
    void Pace()
    {
        if (m_params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE || !PresentPacingOn())
            return;
        const auto paced = Clock::now();
        const auto due = m_pacer.Due(paced, std::chrono::nanoseconds(1000000000LL / RefreshRate()));
        if (due > paced)
            std::this_thread::sleep_until(due);
        m_link->stats.pacingMicros += Micros(paced, Clock::now());
    }

    // A screen or a level is loading, its first picture not shown yet: the moment to let
    // go of what went idle, the long work included (the freed memory returned and, with
    // the renewal on, a fresh context whose shaders the load's first frames compile
    // again), and to build the keeper's passes. Asked in the middle of a scene, it waits
    // for the present; the pictures prepared for the last level are let go at once, so
    // that those the load prepares after it stay held.
    void ScreenLoading()
    {
        for (GLTexture* t : m_link->fileTextures)
            t->EndHold();
        m_loadPending = true;
        if (!m_inScene)
            LetIdleGo();
    }

    // A screen shows over the one on show, which comes back when it closes (the pause
    // menu, the Hall of Trophies over a level): what the last frames drew is held until
    // the next load, so that nothing is read from its file or kept anew on the way back.
    // The copies cost only their memory, which the screen over them would leave idle.
    void ScreenOver()
    {
        for (GLTexture* t : m_link->fileTextures)
            t->HoldIfUsedWithin(kShownPresents);
        m_copiesHeld = true;
    }

    void LetIdleGo()
    {
        m_loadPending = false;
        m_copiesHeld = false;
        if (ContextRenewalOn() && m_driverStates.WorthRenewing())
            Renew();
        ReleaseIdleTextures(m_link->fileTextures.size());
        ReleaseIdleCopies();
        ReturnFreedMemory();
        m_keeper.Prepare();
    }

    // A release takes the texture off the list: go over a copy. In play only a few go
    // at a present, so that many pictures going idle together never hold up a frame.
    void ReleaseIdleTextures(size_t most)
    {
        const std::vector<GLTexture*> files = m_link->fileTextures;
        size_t released = 0;
        for (size_t i = 0; i < files.size() && released < most; ++i)
            released += files[i]->ReleaseIfIdle(IdlePresents()) ? 1 : 0;
    }

    // A kept copy gives the driver's memory back inside the heap, as a texture does.
    void ReleaseIdleCopies()
    {
        const unsigned released = m_keeper.ReleaseIdle(m_copiesHeld ? UINT64_MAX : CopyIdlePresents());
        m_link->stats.copiesReleased += released;
        m_link->picturesFreed = m_link->picturesFreed || released > 0;
    }

    // A texture going (the loading picture once the menu is up, the shop's in a level)
    // leaves the driver's storage free inside the heap, and a texture filled from its file
    // the picture decoded for it: the allocator keeps such holes for itself. They go back
    // to the system at the next load: going over the whole heap takes up to a few tens of
    // milliseconds, which a frame of play cannot spare.
    void ReturnFreedMemory()
    {
        if (!m_link->picturesFreed)
            return;
        m_link->picturesFreed = false;
        malloc_trim(0);
    }

    // The display's refresh rate; 60 when it reports none.
    int RefreshRate() const
    {
        SDL_DisplayMode mode;
        int display = SDL_GetWindowDisplayIndex(m_sdlWindow);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
            return mode.refresh_rate;
        return 60;
    }

    const platform::DeviceStatistics& Statistics() const { return m_link->stats; }

    HRESULT BeginScene() override
    {
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = true;
        if (!m_params.Windowed)
        {
            m_keeper.BeforePixels();
            // Black bars beside the scaled back buffer.
            if (m_target.texture)
                gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(m_sdlWindow, &w, &h);
            gl.glDisable(GL_SCISSOR_TEST);
            gl.glViewport(0, 0, w, h);
            m_cache.ForgetPlace();
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.glClearColor(0, 0, 0, 1);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            BindTarget();
        }
        return D3D_OK;
    }

    HRESULT EndScene() override
    {
        if (!m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = false;
        return D3D_OK;
    }

    // A rectangle of the target drawn into (x, y from the top, w, h) in the pixels of
    // GL's framebuffer: a texture target's rows run top-down there, as the device
    // turns its pictures over.
    SDL_Rect ToWindow(int x, int y, int w, int h) const
    {
        return m_target.texture ? SDL_Rect{x, y, w, h} : BackBufferToWindow(x, y, w, h);
    }

    // The back-buffer rectangle (x, y from the top, w, h) in GL window pixels, origin
    // bottom-left.
    SDL_Rect BackBufferToWindow(int x, int y, int w, int h) const
    {
        int backW = static_cast<int>(m_params.BackBufferWidth), backH = static_cast<int>(m_params.BackBufferHeight);
        if (m_params.Windowed)
            return SDL_Rect{x, backH - y - h, w, h};
        SDL_Rect r = platform::PresentRect(m_window);
        double sx = static_cast<double>(r.w) / backW, sy = static_cast<double>(r.h) / backH;
        int x0 = r.x + static_cast<int>(x * sx + 0.5), x1 = r.x + static_cast<int>((x + w) * sx + 0.5);
        int y0 = r.y + static_cast<int>((backH - y - h) * sy + 0.5), y1 = r.y + static_cast<int>((backH - y) * sy + 0.5);
        return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    }

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override
    {
        if (count > 0 && !rects)
            return D3DERR_INVALIDCALL;
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET)
            mask |= GL_COLOR_BUFFER_BIT;
        if (flags & D3DCLEAR_ZBUFFER)
            mask |= GL_DEPTH_BUFFER_BIT;
        if (flags & D3DCLEAR_STENCIL)
            mask |= GL_STENCIL_BUFFER_BIT;
        if (!mask || m_warmingUp)
            return D3D_OK;
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_target.depth)
            return D3DERR_INVALIDCALL;
        m_keeper.BeforePixels();
        // Direct3D's Clear ignores the write masks and stays inside the viewport.
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glDepthMask(GL_TRUE);
        gl.glClearColor(((colour >> 16) & 0xff) / 255.0f, ((colour >> 8) & 0xff) / 255.0f, (colour & 0xff) / 255.0f,
                        (colour >> 24) / 255.0f);
        gl.glClearDepth(z);
        gl.glClearStencil(static_cast<GLint>(stencil));
        gl.glEnable(GL_SCISSOR_TEST);
        const D3DVIEWPORT8& v = m_states.viewport;
        auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
            x1 = std::max<LONG>(x1, static_cast<LONG>(v.X));
            y1 = std::max<LONG>(y1, static_cast<LONG>(v.Y));
            x2 = std::min<LONG>(x2, static_cast<LONG>(v.X + v.Width));
            y2 = std::min<LONG>(y2, static_cast<LONG>(v.Y + v.Height));
            if (x2 <= x1 || y2 <= y1)
                return;
            SDL_Rect r = ToWindow(x1, y1, x2 - x1, y2 - y1);
            gl.glScissor(r.x, r.y, r.w, r.h);
            gl.glClear(mask);
        };
        if (count == 0)
            clearRect(0, 0, 0x7fffffff, 0x7fffffff);
        for (DWORD i = 0; i < count; ++i)
            clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
        gl.glDisable(GL_SCISSOR_TEST);
        if (auto* target = TargetTexture())
            target->Rendered();
        if (flags & D3DCLEAR_ZBUFFER)
            m_cache.NoteDepthClear(count == 0 && v.X == 0 && v.Y == 0 && v.Width == m_params.BackBufferWidth &&
                               v.Height == m_params.BackBufferHeight,
                           z);
        return D3D_OK;
    }

    HRESULT SetViewport(const D3DVIEWPORT8* v) override
    {
        if (!v || v->Width == 0 || v->Height == 0 || v->X + v->Width > m_target.width ||
            v->Y + v->Height > m_target.height)
            return D3DERR_INVALIDCALL;
        m_states.viewport = *v;
        return D3D_OK;
    }

    HRESULT GetViewport(D3DVIEWPORT8* v) override { return m_states.GetViewport(v); }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override
    {
        return m_states.SetTransform(state, m);
    }

    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override
    {
        return m_states.GetTransform(state, m);
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        return m_states.SetRenderState(state, value);
    }

    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return m_states.GetRenderState(state, value);
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        return m_states.SetStageState(stage, type, value);
    }

    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        return m_states.GetStageState(stage, type, value);
    }

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        if (stage >= kD3DStageCount || (texture && !dynamic_cast<GLTexture*>(texture)))
            return D3DERR_INVALIDCALL;
        HoldTexture(m_states.textures[stage], texture);
        return D3D_OK;
    }

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override
    {
        if (stream != 0 || (buffer && !dynamic_cast<MemVertexBuffer*>(buffer)))
            return D3DERR_INVALIDCALL;
        m_states.stream = buffer;
        m_states.streamStride = stride;
        return D3D_OK;
    }

    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT base) override
    {
        if (buffer && !dynamic_cast<MemIndexBuffer*>(buffer))
            return D3DERR_INVALIDCALL;
        m_states.indices = buffer;
        m_states.baseVertexIndex = base;
        return D3D_OK;
    }

    HRESULT SetVertexShader(DWORD fvf) override
    {
        if (fvf != (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2))
            return D3DERR_INVALIDCALL;
        m_states.fvf = fvf;
        return D3D_OK;
    }

    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT /*minIndex*/, UINT /*vertexCount*/, UINT startIndex,
                                 UINT primitiveCount) override
    {
        if (!m_inScene)
            return D3DERR_INVALIDCALL;
        UINT indexCount = 0;
        IndexRange range;
        HRESULT hr = ValidateDraw(m_states, type, startIndex, primitiveCount, &indexCount, &range);
        if (FAILED(hr))
            return hr;
        // A texture never filled goes up blank first (the upload binds on unit 0). A
        // texture bound counts as used whatever becomes of the draw (held, composed, put
        // back from a kept copy): its pixels are on screen.
        for (DWORD s = 0; s < 2; ++s)
            if (auto* t = dynamic_cast<GLTexture*>(m_states.textures[s]))
            {
                t->EnsureUploaded();
                t->MarkUsed();
            }
        auto* vb = static_cast<MemVertexBuffer*>(m_states.stream);
        auto* ib = static_cast<MemIndexBuffer*>(m_states.indices);
        GLsizei stride = static_cast<GLsizei>(m_states.streamStride);
        const BYTE* base = vb->Bytes().data() + static_cast<size_t>(m_states.baseVertexIndex) * stride;
        const bool wide = ib->Format() == D3DFMT_INDEX32;
        const BYTE* indices = ib->Bytes().data() + static_cast<size_t>(startIndex) * (wide ? 4 : 2);
        const DrawArrays arrays{type, base, stride, indices, wide, indexCount, range, primitiveCount};
        if (m_warmingUp)
        {
            m_keeper.WarmUp(arrays);
            return D3D_OK;
        }
        ++m_link->stats.drawCalls;
        m_keeper.Draw(arrays);
        return D3D_OK;
    }

    void ReadWholeBackBuffer(std::vector<uint32_t>& out)
    {
        ReadBack(0, 0, static_cast<int>(m_params.BackBufferWidth), static_cast<int>(m_params.BackBufferHeight), out);
    }

public:
    void WarmUp(bool on)
    {
        m_keeper.BeforePixels();
        m_warmingUp = on;
    }
    void TraceNext() { m_measure.TraceNext(); }
    void Mark(const char* what) { m_measure.Mark(what); }
    const std::vector<platform::DrawTrace>& LastTrace() const { return m_measure.LastTrace(); }

    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** out) override
    {
        if (!out || length == 0)
            return D3DERR_INVALIDCALL;
        *out = new MemVertexBuffer(m_link, length, usage, fvf, pool);
        return D3D_OK;
    }

    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** out) override
    {
        if (!out || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
            return D3DERR_INVALIDCALL;
        *out = new MemIndexBuffer(m_link, length, usage, format, pool);
        return D3D_OK;
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** out) override
    {
        if (!out || width == 0 || height == 0 || width > 8192 || height > 8192 || D3DBytesPerPixel(format) == 0)
            return D3DERR_INVALIDCALL;
        // A render target: one level, in the default pool, drawn through a framebuffer
        // object.
        if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || levels != 1))
            return D3DERR_INVALIDCALL;
        if ((usage & D3DUSAGE_RENDERTARGET) && (format != D3DFMT_A8R8G8B8 || !gl.framebuffers))
            return D3DERR_NOTAVAILABLE;
        // A system-memory texture is never drawn: it stays a CPU copy the driver never sees.
        if (pool == D3DPOOL_SYSTEMMEM)
            *out = new MemTexture(m_link, width, height, levels, usage, format, pool);
        else
            *out = new GLTexture(m_link, width, height, levels, usage, format, pool);
        return D3D_OK;
    }

    DrawTarget BackBufferTarget() const
    {
        return DrawTarget{nullptr, m_params.EnableAutoDepthStencil != FALSE, m_params.BackBufferWidth,
                          m_params.BackBufferHeight};
    }

    GLTexture* TargetTexture() const { return static_cast<GLTexture*>(m_target.texture); }

    // Gives GL the framebuffer drawn into now; false when a texture's cannot be drawn
    // into.
    bool BindTarget()
    {
        gl.glFrontFace(m_target.texture ? GL_CW : GL_CCW); // its pictures are turned over
        if (GLTexture* target = TargetTexture())
            return target->BindForDrawing();
        if (gl.framebuffers)
            gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }

    // The device holds the texture it draws into; the viewport becomes the whole target.
    void Retarget(const DrawTarget& next)
    {
        if (next.texture)
            next.texture->AddRef();
        if (m_target.texture)
            m_target.texture->Release();
        m_target = next;
        m_states.viewport = D3DVIEWPORT8{0, 0, next.width, next.height, 0.0f, 1.0f};
        m_cache.SetTarget(next.texture != nullptr, !next.depth);
    }

    // The held draws of the frame's opening are made first (on the target they were
    // meant for). A target the driver cannot draw into leaves the one set before.
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override
    {
        DrawTarget next;
        HRESULT hr = ChooseDrawTarget(target, depth, m_target, m_params.BackBufferWidth, m_params.BackBufferHeight,
                                      next);
        if (FAILED(hr))
            return hr;
        if (next.texture && !dynamic_cast<GLTexture*>(next.texture))
            return D3DERR_INVALIDCALL;
        m_keeper.BeforePixels();
        const DrawTarget before = m_target;
        Retarget(next);
        if (BindTarget())
            return D3D_OK;
        Retarget(before);
        BindTarget();
        return D3DERR_NOTAVAILABLE;
    }

    HRESULT GetRenderTarget(IDirect3DSurface8** out) override { return CurrentTargetSurface(m_target, m_params, out); }

    HRESULT GetDepthStencilSurface(IDirect3DSurface8** out) override { return AutoDepthSurface(m_params, out); }

    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out) override
    {
        if (!out || width == 0 || height == 0 || D3DBytesPerPixel(format) == 0)
            return D3DERR_INVALIDCALL;
        *out = new MemSurface(width, height, format);
        return D3D_OK;
    }

    HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* image) override
    {
        auto* s = dynamic_cast<MemSurface*>(image);
        if (!s)
            return D3DERR_INVALIDCALL;
        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(s->width),
                                                             static_cast<int>(s->height), 32, SDL_PIXELFORMAT_ARGB8888);
        if (!pixels)
            return D3DERR_INVALIDCALL;
        UINT bpp = D3DBytesPerPixel(s->format);
        for (UINT y = 0; y < s->height; ++y)
            for (UINT x = 0; x < s->width; ++x)
            {
                uint32_t argb = D3DDecodePixel(s->format, s->bits.data() + static_cast<size_t>(y) * s->pitch + x * bpp);
                std::memcpy(static_cast<BYTE*>(pixels->pixels) + static_cast<size_t>(y) * pixels->pitch + x * 4, &argb,
                            4);
            }
        SDL_Cursor* cursor = SDL_CreateColorCursor(pixels, static_cast<int>(hotX), static_cast<int>(hotY));
        SDL_FreeSurface(pixels);
        // A video driver without cursors (offscreen) shows none; the call still succeeds.
        if (!cursor)
            return D3D_OK;
        platform::SetDeviceCursor(cursor);
        if (m_cursor)
            SDL_FreeCursor(m_cursor);
        m_cursor = cursor;
        return D3D_OK;
    }

    BOOL ShowCursor(BOOL show) override
    {
        BOOL was = m_cursorShown;
        m_cursorShown = show;
        platform::ShowDeviceCursor(show != 0);
        return was;
    }

    void SetCursorPosition(int, int, DWORD) override {}

    void SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) override
    {
        if (!ramp)
            return;
        m_gamma = *ramp;
        SDL_SetWindowGammaRamp(m_sdlWindow, m_gamma.red, m_gamma.green, m_gamma.blue);
    }

    void GetGammaRamp(D3DGAMMARAMP* ramp) override
    {
        if (ramp)
            *ramp = m_gamma;
    }

    bool ReadBack(int x, int y, int w, int h, std::vector<uint32_t>& out)
    {
        int backW = static_cast<int>(m_params.BackBufferWidth), backH = static_cast<int>(m_params.BackBufferHeight);
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > backW || y + h > backH)
            return false;
        m_keeper.BeforePixels();
        SDL_Rect r = BackBufferToWindow(x, y, w, h);
        std::vector<uint32_t> rows(static_cast<size_t>(r.w) * r.h);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (m_target.texture)
            gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glReadPixels(r.x, r.y, r.w, r.h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        BindTarget();
        out.assign(static_cast<size_t>(w) * h, 0);
        // GL rows run bottom-up; a scaled full-screen picture is sampled at the nearest pixel.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                int sx = i * r.w / w, sy = (h - 1 - j) * r.h / h;
                out[static_cast<size_t>(j) * w + i] = rows[static_cast<size_t>(sy) * r.w + sx];
            }
        return true;
    }

private:
    HWND m_window;
    SDL_Window* m_sdlWindow;
    SDL_GLContext m_context;
    D3DPRESENT_PARAMETERS m_params;
    std::shared_ptr<GLLink> m_link;
    StateTables m_states;
    StateCache m_cache;
    DrawMeasure m_measure;
    DriverStateUse m_driverStates;
    DrawTarget m_target; // where draws go: the back buffer or a texture the device holds
    FrameKeeper m_keeper;
    D3DGAMMARAMP m_gamma;
    bool m_inScene = false;
    // Where the frame the window shows can be read back between frames (KeepShownFrame).
    enum class ShownFrameIn
    {
        NotKnown,
        FrontBuffer,
        BackBuffer,
    } m_shownFrameIn = ShownFrameIn::NotKnown;
    // The frame the window showed as a box came (KeepShownFrame).
    struct ShownFrame
    {
        GLuint framebuffer = 0;
        GLuint texture = 0;
        int width = 0;
        int height = 0;
    } m_shownFrame;
    BOOL m_cursorShown = FALSE;
    SDL_Cursor* m_cursor = nullptr;
    FramePacer m_pacer;
    bool m_loadPending = false; // a load was told in the middle of a scene
    bool m_copiesHeld = false;  // a screen showed over the one kept (ScreenOver): none goes before the next load
    bool m_warmingUp = false;   // draws only made ready (platform::WarmUp)
};

HRESULT GLDevice::GetDeviceCaps(D3DCAPS8* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    FillCaps(caps, 0);
    return D3D_OK;
}

} // namespace

IDirect3DDevice8* CreateGLDevice(HWND window, SDL_Window* sdlWindow, SDL_GLContext context,
                                 const D3DPRESENT_PARAMETERS& params)
{
    return new GLDevice(window, sdlWindow, context, params);
}

} // namespace d3d8impl

namespace platform {

bool GetDeviceStatistics(IDirect3DDevice8* device, DeviceStatistics& out)
{
    auto* gld = dynamic_cast<d3d8impl::GLDevice*>(device);
    if (gld)
    {
        out = gld->Statistics();
        out.tailCopiesMade = d3d8impl::TailKeeper::CopiesMade();
    }
    return gld != nullptr;
}

bool TraceNextFrame(IDirect3DDevice8* device)
{
    auto* gld = dynamic_cast<d3d8impl::GLDevice*>(device);
    if (gld)
        gld->TraceNext();
    return gld != nullptr;
}

bool LastFrameTrace(IDirect3DDevice8* device, std::vector<DrawTrace>& out)
{
    auto* gld = dynamic_cast<d3d8impl::GLDevice*>(device);
    if (gld)
        out = gld->LastTrace();
    return gld != nullptr;
}

bool ScreenLoading(IDirect3DDevice8* device)
{
    auto* gld = dynamic_cast<d3d8impl::GLDevice*>(device);
    if (gld)
        gld->ScreenLoading();
    return gld != nullptr;
}

bool ScreenOver(IDirect3DDevice8* device)
{
    auto* gld = dynamic_cast<d3d8impl::GLDevice*>(device);
    if (gld)
        gld->ScreenOver();
    return gld != nullptr;
}

bool WarmUp(IDirect3DDevice8* device, bool on)
{
    auto* gld = dynamic_cast<d3d8impl::GLDevice*>(device);
    if (!gld || (on && !d3d8impl::WarmUpOn()))
        return false;
    gld->WarmUp(on);
    return true;
}

bool MarkStatistics(IDirect3DDevice8* device, const char* what)
{
    auto* gld = dynamic_cast<d3d8impl::GLDevice*>(device);
    if (gld)
        gld->Mark(what);
    return gld != nullptr;
}

bool ReadBackBuffer(IDirect3DDevice8* device, int x, int y, int width, int height, std::vector<uint32_t>& out)
{
    auto* gld = dynamic_cast<d3d8impl::GLDevice*>(device);
    return gld && gld->ReadBack(x, y, width, height, out);
}

} // namespace platform
