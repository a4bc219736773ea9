// The OpenGL backend's device: the Direct3D 8 subset drawn with the fixed-function
// compatibility pipeline in the game window's SDL GL context. The device holds the state
// tables and routes each draw (Route): held for the frame's opening (gl_opening.h),
// composed with its layers (gl_layers.h), put back from a kept copy (gl_backdrop.h,
// gl_tail.h) or issued as asked; the state cache (gl_state_cache.h) applies the tables,
// the measuring wrapper (gl_measure.h) counts and traces every route.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d8/backend.h"
#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/frame_pacer.h"
#include "platform/d3d8/gl/gl_backdrop.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/gl/gl_funcs.h"
#include "platform/d3d8/gl/gl_geometry.h"
#include "platform/d3d8/gl/gl_layers.h"
#include "platform/d3d8/gl/gl_measure.h"
#include "platform/d3d8/gl/gl_opening.h"
#include "platform/d3d8/gl/gl_renewal.h"
#include "platform/d3d8/gl/gl_state_cache.h"
#include "platform/d3d8/gl/gl_switches.h"
#include "platform/d3d8/gl/gl_tail.h"
#include "platform/d3d8/gl/gl_texture.h"
#include "platform/win32/api.h"
#include "platform/win32/sdl_window.h"

namespace d3d8impl {
namespace {

class GLDevice : public RefCounted<IDirect3DDevice8>
{
public:
    GLDevice(HWND window, SDL_Window* sdlWindow, SDL_GLContext context, const D3DPRESENT_PARAMETERS& params)
        : m_window(window), m_sdlWindow(sdlWindow), m_context(context), m_params(params),
          m_link(std::make_shared<GLLink>()),
          m_cache(m_states, *m_link, [this](int x, int y, int w, int h) { return ToWindow(x, y, w, h); }),
          m_measure(m_link->stats, [this](std::vector<uint32_t>& out) { ReadWholeBackBuffer(out); })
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
        // The rasteriser's precision: corners snap to 2^bits steps a pixel (at least 4 bits).
        GLint bits = 0;
        gl.glGetIntegerv(GL_SUBPIXEL_BITS, &bits);
        m_subpixels = 1 << std::clamp(bits, 4, 16);
        m_link->beforeTextureChange = [this] { BeforePixels(); };
    }

    ~GLDevice() override
    {
        m_link->beforeTextureChange = nullptr;
        for (IDirect3DBaseTexture8*& held : m_states.textures)
            HoldTexture(held, nullptr);
        if (m_target.texture)
            m_target.texture->Release();
        platform::SetDeviceCursor(nullptr);
        if (m_cursor)
            SDL_FreeCursor(m_cursor);
        gl.glDeleteTextures(1, &m_link->whiteTexture);
        m_layers.Release();
        m_backdrop.Release();
        m_tail.Release();
        m_runTail.Release();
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

    // Moves to a fresh context once many state combinations went idle (gl_renewal.h):
    // the kept copies' framebuffers and the composing passes go with the old one.
    void Renew()
    {
        m_backdrop.Release();
        m_tail.Release();
        m_runTail.Release();
        m_layers.Release();
        m_opening.Forget();
        m_run.Forget();
        LayerLog("Renewing the GL context: " + std::to_string(m_driverStates.Known()) + " state combinations\n");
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
        m_backdrop.Forget();
        m_tail.Forget();
        m_runTail.Forget();
        m_opening.Forget();
        m_run.Forget();
        m_cache.ForgetPlace();
        ApplySwapInterval();
        return D3D_OK;
    }

    // The offscreen driver's swap does nothing, not even a flush, and a flush alone only
    // queues the frame: a software renderer slower than the game then holds every queued
    // frame's draws and memory grows without bound. The present waits for the frame to be
    // drawn, which the pacing below waits out anyway.
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override
    {
        using Clock = std::chrono::steady_clock;
        auto micros = [](Clock::time_point from, Clock::time_point to) {
            return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(to - from).count());
        };
        BeforePixels();
        if (m_frameDraws > 0) // a present of nothing drawn is no frame for the runs
            m_run.AtPresent();
        m_frameDraws = 0;
        const auto begun = Clock::now();
        gl.glFinish();
        const auto finished = Clock::now();
        m_measure.LogFirstVisibleFrame();
        SDL_GL_SwapWindow(m_sdlWindow);
        const auto swapped = Clock::now();
        platform::DeviceStatistics& st = m_link->stats;
        ++st.presents;
        st.finishMicros += micros(begun, finished);
        st.swapMicros += micros(finished, swapped);
        if (m_frameBegun != Clock::time_point{})
            m_measure.NoteFrameTime(micros(m_frameBegun, swapped));
        m_measure.AtPresent();
        m_cache.ForgetDepth(); // a swap need not keep the depth buffer
        if (m_driverStates.AtPresent() && ContextRenewalOn())
            Renew();
        ReleaseIdleTextures();
        ReleaseIdleCopies();
        ReturnFreedMemory();
        if (m_params.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE && PresentPacingOn())
        {
            const auto paced = Clock::now();
            const auto due = m_pacer.Due(paced, std::chrono::nanoseconds(1000000000LL / RefreshRate()));
            if (due > paced)
                std::this_thread::sleep_until(due);
            st.pacingMicros += micros(paced, Clock::now());
        }
        m_measure.LogStatistics();
        m_frameBegun = Clock::now();
        return D3D_OK;
    }

    void ReleaseIdleTextures()
    {
        // A release takes the texture off the list: go over a copy.
        const std::vector<GLTexture*> files = m_link->fileTextures;
        for (GLTexture* t : files)
            t->ReleaseIfIdle(IdlePresents());
    }

    // A kept copy gives the driver's memory back inside the heap, as a texture does.
    void ReleaseIdleCopies()
    {
        const uint64_t idle = CopyIdlePresents();
        const unsigned released = m_backdrop.ReleaseIdle(idle) + m_tail.ReleaseIdle(idle) + m_runTail.ReleaseIdle(idle);
        m_link->stats.copiesReleased += released;
        m_link->picturesFreed = m_link->picturesFreed || released > 0;
    }

    // A texture going (the loading picture once the menu is up) leaves the driver's
    // storage free inside the heap, and a texture filled from its file the picture decoded
    // for it: the allocator keeps such holes for itself. They go back to the system once
    // the frame that made them is done.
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
            BeforePixels();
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
        if (!mask)
            return D3D_OK;
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_target.depth)
            return D3DERR_INVALIDCALL;
        BeforePixels();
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

    // What a draw is to the kept copies: not a still picture, a backdrop over the whole
    // viewport, or a still picture in pieces.
    enum class StillDraw
    {
        None,
        Whole,
        Pieces,
    };

    // Whether the draw just set up is a still picture: triangles drawn with no test, no
    // blend and all colour channels written, so that its pixels depend on nothing drawn
    // before; a backdrop when two of them make one rectangle that holds every pixel
    // centre of the viewport. Then `key` gets every input its pixels depend on and
    // `window` the viewport in window pixels.
    StillDraw StillKey(D3DPRIMITIVETYPE type, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                       UINT indexCount, SDL_Rect& window, std::vector<BYTE>& key) const
    {
        const DWORD* rs = m_states.render;
        if (!gl.framebuffers || type != D3DPT_TRIANGLELIST || indexCount < 3 || m_cache.applied.depthTest ||
            m_cache.applied.depthWrite || m_cache.applied.alphaTest || m_cache.applied.blend ||
            (rs[D3DRS_COLORWRITEENABLE] & 0xf) != 0xf || rs[D3DRS_CULLMODE] != D3DCULL_NONE)
            return StillDraw::None;
        const D3DVIEWPORT8& v = m_states.viewport;
        window = ToWindow(static_cast<int>(v.X), static_cast<int>(v.Y), static_cast<int>(v.Width),
                          static_cast<int>(v.Height));
        key.clear();
        auto add = [&key](const void* data, size_t size) {
            key.insert(key.end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
        };
        for (UINT n = 0; n < indexCount; ++n)
            add(base + static_cast<size_t>(IndexAt(indices, wide, n)) * stride, stride);
        add(&m_states.world, sizeof m_states.world);
        add(&m_states.view, sizeof m_states.view);
        add(&m_states.projection, sizeof m_states.projection);
        add(&v, sizeof v);
        add(&window, sizeof window);
        AddStagesRead(key);
        return indexCount == 6 && HoldsViewport(m_states, base, stride, indices, wide, window) ? StillDraw::Whole
                                                                                               : StillDraw::Pieces;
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
        DrawFacts facts = Facts(arrays);
        ++m_link->stats.drawCalls;
        FollowKeepingSwitch();
        Route(arrays, facts);
        ++m_frameDraws;
        return D3D_OK;
    }

    // A draw's arrays as GL takes them.
    struct DrawArrays
    {
        D3DPRIMITIVETYPE type;
        const BYTE* base;
        GLsizei stride;
        const BYTE* indices;
        bool wide;
        UINT indexCount;
        IndexRange range;
        UINT primitiveCount;
    };

    // The routes a draw can take. Held for the frame's opening (made when the opening
    // ends, or put back from its kept copy with the draws before it); otherwise made now,
    // the opening ended first: composed with its layers in one pass, put back from the
    // kept copy of a still picture, or issued as asked (and kept when it is a still
    // picture drawn the same way in the frame before). With keeping off, always issued.
    void Route(const DrawArrays& a, DrawFacts facts)
    {
        if (m_run.Open() && !JoinsRun(a))
        {
            EndRun();
            m_cache.DecideStates(facts); // the held draws were decided in turn
        }
        if (HoldForOpening(a))
            return;
        if (m_opening.Open())
        {
            BeforePixels();
            m_cache.DecideStates(facts);
        }
        if (HoldForRun(a))
            return;
        DrawNow(a, facts);
    }

    void DrawNow(const DrawArrays& a, DrawFacts facts)
    {
        PinLevels(a, facts);
        m_cache.ApplyStates(facts);
        const size_t stride = static_cast<size_t>(a.stride);
        // Nothing drawn into a texture is composed, kept or put back.
        GLTexture* const target = TargetTexture();
        const bool keeping = m_keeping && !target;
        const LayerSplit split = keeping ? m_layers.Split(m_states, a.type, a.base, stride, a.indices, a.wide,
                                                          a.indexCount)
                                         : LayerSplit{1, a.indexCount};
        bool composed = false;
        auto draw = [&] {
            composed = split.layers > 1 && m_layers.Draw(m_states, a.base, stride, a.indices, a.wide, split);
            if (composed)
                m_driverStates.Note(DriverStateOf(m_states, m_cache.applied, DriverRoute::Composed, split.layers));
            m_cache.applied.copied = false;
            if (!composed)
                PutBackOrIssue(a, keeping && split.layers == 1);
            return true;
        };
        // A layered draw shades the first layer's pixels once a pass.
        auto covered = [&] {
            const UINT passes = (split.layers + kLayersPerPass - 1) / kLayersPerPass;
            return composed ? passes * Covered(a, split.indicesPerLayer) : Covered(a, a.indexCount);
        };
        m_measure.Measure(draw, covered,
                          [&](platform::DrawTrace& t) { Describe(t, a.primitiveCount, composed ? split.layers : 1); });
        if (target)
            target->Rendered();
    }

    // What the vertices and textures prove about the draw, and the tests and blend it
    // needs.
    DrawFacts Facts(const DrawArrays& a)
    {
        DrawFacts facts = m_cache.MeasureDraw(a.base, static_cast<size_t>(a.stride), a.range);
        m_cache.DecideStates(facts);
        return facts;
    }

    // The mip level each stage is bound to, found only for a draw that is made (not for
    // one held for the frame's opening).
    void PinLevels(const DrawArrays& a, DrawFacts& facts)
    {
        for (DWORD s = 0; s < 2; ++s)
            facts.pinnedLevel[s] =
                m_cache.PinnedLevel(s, a.type, a.base, static_cast<size_t>(a.stride), a.indices, a.wide, a.indexCount);
        m_cache.applied.pinnedLevel = facts.pinnedLevel[0];
    }

    // The pixels the first `indexCount` indices of a draw cover, for its measure.
    double Covered(const DrawArrays& a, UINT indexCount) const
    {
        return CoveredPixels(m_states, a.type, a.base, static_cast<size_t>(a.stride), a.indices, a.wide, indexCount);
    }

    // A draw's entry in the frame's trace, beyond what the measure fills in.
    void Describe(platform::DrawTrace& t, UINT triangles, UINT layers) const
    {
        t.triangles = triangles;
        DescribeDraw(m_states, layers, t);
        t.applied = m_cache.AppliedText(layers > 1);
    }

    // The one guard of the frame's opening: every call that reads or changes pixels (a
    // draw that is not held, a clear, a present, a read-back, a texture changing or
    // going, a full-screen frame's bars) comes here first, and the held draws are made.
    void BeforePixels()
    {
        EndOpening();
        EndRun();
    }

    // Keeping switched off lets go of the opening and of every kept copy; switched on, it
    // starts afresh.
    void FollowKeepingSwitch()
    {
        if (m_keeping == FrameKeepingOn())
            return;
        BeforePixels();
        m_keeping = FrameKeepingOn();
        m_opening.Forget();
        m_run.Forget();
        m_backdrop.Release();
        m_tail.Release();
        m_runTail.Release();
    }

    // A draw over no depth joins the frame's opening, and a backdrop over the whole
    // viewport begins one; true when the draw is held.
    bool HoldForOpening(const DrawArrays& a)
    {
        if (!m_keeping || m_target.texture || m_cache.applied.depthTest || m_cache.applied.depthWrite)
            return false;
        if (!m_opening.Open())
        {
            SDL_Rect window{};
            if (StillKey(a.type, a.base, static_cast<size_t>(a.stride), a.indices, a.wide, a.indexCount, window,
                         m_backdropKey) != StillDraw::Whole)
                return false;
            m_opening.Begin(window, m_states.viewport);
        }
        else if (!m_opening.Joins(m_states.viewport))
            return false;
        m_opening.Add(Held(a));
        return true;
    }

    // Whether the draw may join the open run of still shapes (or begin one): blended
    // "over" with no depth, over the run's viewport, on the back buffer (what goes into
    // a texture is drawn at once).
    bool JoinsRun(const DrawArrays& a) const
    {
        return m_keeping && !m_target.texture && !m_cache.applied.depthTest && !m_cache.applied.depthWrite &&
               FrameOpening::Overlays(m_states, a.primitiveCount) &&
               (!m_run.Open() || m_run.Joins(m_states.viewport)) && TailKeeper::Possible();
    }

    // A still shape outside the opening joins the open run of them, or begins one; true
    // when the draw is held.
    bool HoldForRun(const DrawArrays& a)
    {
        if (!JoinsRun(a))
            return false;
        const D3DVIEWPORT8& v = m_states.viewport;
        m_run.Add(Held(a), m_frameDraws,
                  ToWindow(static_cast<int>(v.X), static_cast<int>(v.Y), static_cast<int>(v.Width),
                           static_cast<int>(v.Height)));
        return true;
    }

    // The run's draws put back from the run's kept copy when they are the ones kept, kept
    // first when the frame before had them at the same place; else made as asked.
    void EndRun()
    {
        if (!m_run.Open())
            return;
        std::shared_ptr<const OpeningDraws> draws;
        SDL_Rect window{};
        const ShapeRun::Plan plan = m_run.End(draws, window);
        bool kept = plan.putBack;
        if (plan.keep)
        {
            kept = KeepTail(m_runTail, *draws, 0, window, "a run of still shapes");
            m_run.Kept(kept);
        }
        if (kept && PutBackTail(m_runTail, *draws, 0, window, "a run of still shapes"))
            return;
        if (kept)
            m_run.Kept(false);
        for (const OpeningDraw& d : *draws)
            MakeHeldDraw(d);
    }

    // A held draw: the states now, the vertices its indices name, and its indices from
    // the first of those.
    OpeningDraw Held(const DrawArrays& a)
    {
        OpeningDraw d;
        d.states = m_states;
        d.type = a.type;
        d.primitiveCount = a.primitiveCount;
        const size_t stride = static_cast<size_t>(a.stride);
        const BYTE* first = a.base + a.range.lowest * stride;
        const size_t bytes = (static_cast<size_t>(a.range.highest) + 1 - a.range.lowest) * stride;
        std::vector<uint32_t>& indices = m_heldIndices;
        indices.resize(a.indexCount);
        for (UINT n = 0; n < a.indexCount; ++n)
            indices[n] = IndexAt(a.indices, a.wide, n) - a.range.lowest;
        const OpeningDraw* before = m_opening.Previous();
        if (before && before->vertices->size() == bytes && std::memcmp(before->vertices->data(), first, bytes) == 0)
            d.vertices = before->vertices;
        else
            d.vertices = std::make_shared<const std::vector<BYTE>>(first, first + bytes);
        if (before && *before->indices == indices)
            d.indices = before->indices;
        else
            d.indices = std::make_shared<const std::vector<uint32_t>>(indices);
        auto add = [&d](const void* data, size_t size) {
            d.stateKey.insert(d.stateKey.end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
        };
        add(m_states.render, sizeof m_states.render);
        add(&m_states.world, sizeof m_states.world);
        add(&m_states.view, sizeof m_states.view);
        add(&m_states.projection, sizeof m_states.projection);
        add(&m_states.viewport, sizeof m_states.viewport);
        add(&m_states.streamStride, sizeof m_states.streamStride);
        AddStagesRead(d.stateKey);
        return d;
    }

    // Adds to `key` what the draw's texture stages give its pixels: each stage's states
    // and its texture's upload, up to the first stage that is off. A picture or a state
    // left on a stage that is off (by the draw before, which changes with what is on
    // screen) is not read: a still picture must not look changed for it.
    void AddStagesRead(std::vector<BYTE>& key) const
    {
        auto add = [&key](const void* data, size_t size) {
            key.insert(key.end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
        };
        for (DWORD s = 0; s < 2; ++s)
        {
            const DWORD* st = m_states.stage[s];
            if (st[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            {
                add(&s, sizeof s);
                return;
            }
            add(st, sizeof m_states.stage[s]);
            const auto* t = dynamic_cast<const GLTexture*>(m_states.textures[s]);
            const uint64_t picture = t ? t->version : 0u; // versions are unique over all textures
            add(&picture, sizeof picture);
        }
    }

    // The opening's draws are made, those it begins with put back from the kept copy
    // when they are the ones kept, and its pixels kept when they began the frame before
    // too; the still shapes it ends with go back from the tail's copy (EndWithTail).
    void EndOpening()
    {
        if (!m_opening.Open())
            return;
        std::shared_ptr<const OpeningDraws> draws;
        SDL_Rect window{};
        const FrameOpening::Plan plan = m_opening.End(draws, window);
        const size_t made = draws->size() - plan.tail;
        size_t next = 0, over = 0;
        if (plan.putBack > 0 && plan.putBack < made &&
            (over = MakeHeldDrawOverKept(*draws, plan.putBack, made, window)) > 0)
            next = plan.putBack + over;
        else if (plan.putBack > 0 && PutBackOpening(*draws, plan.putBack, window))
            next = plan.putBack;
        for (; next <= made; ++next)
        {
            if (next == plan.keepAfter && next > 0)
                m_opening.Kept(m_backdrop.KeepOpening(window), next);
            if (next < made)
                MakeHeldDraw((*draws)[next]);
        }
        if (plan.tail > 0)
            EndWithTail(*draws, plan, window);
    }

    // The still shapes that end the opening over the draws that change (a scene's frame
    // over its moving dust): put back from the tail's kept copy in one pass, drawn into it
    // first when they are new there; made as asked when that cannot be done.
    void EndWithTail(const OpeningDraws& draws, const FrameOpening::Plan& plan, const SDL_Rect& window)
    {
        const size_t first = draws.size() - plan.tail;
        bool kept = true;
        if (plan.keepTail)
        {
            kept = KeepTail(m_tail, draws, first, window, kOpeningTail);
            m_opening.TailKept(kept);
        }
        if (kept && PutBackTail(m_tail, draws, first, window, kOpeningTail))
            return;
        m_opening.TailKept(false);
        for (size_t n = first; n < draws.size(); ++n)
            MakeHeldDraw(draws[n]);
    }

    static constexpr const char* kOpeningTail = "the opening's last";

    // Draws `draws` from `first` on into the keeper's copy, with the window pixels they
    // cover; false (nothing kept) when that cannot be done. `what` names them in a trace.
    bool KeepTail(TailKeeper& keeper, const OpeningDraws& draws, size_t first, const SDL_Rect& window,
                  const char* what)
    {
        std::vector<SDL_Rect> boxes;
        for (size_t n = first; n < draws.size(); ++n)
        {
            const DrawArrays a = HeldArrays(draws[n]);
            if (!AddTriangleBoxes(draws[n].states, a.type, a.base, static_cast<size_t>(a.stride), a.indices, a.wide,
                                  a.indexCount, window, boxes))
                return false;
        }
        double shaded = 0.0;
        return m_measure.Measure(
            [&] {
                if (!keeper.Begin(window, DisjointRects(boxes, window)))
                    return false;
                const StateTables now = m_states;
                for (size_t n = first; n < draws.size(); ++n)
                {
                    m_states = draws[n].states;
                    const DrawArrays a = HeldArrays(draws[n]);
                    DrawFacts facts = Facts(a);
                    PinLevels(a, facts);
                    m_cache.ApplyStates(facts);
                    keeper.BeforeDraw();
                    Issue(a);
                    if (m_measure.Wanted())
                        shaded += Covered(a, a.indexCount);
                }
                m_states = now;
                keeper.End();
                m_cache.ForgetPlace();
                return true;
            },
            [&] { return shaded; },
            [&](platform::DrawTrace& t) { DescribeTail(t, draws, first, what, "drawn into the kept tail"); });
    }

    bool PutBackTail(TailKeeper& keeper, const OpeningDraws& draws, size_t first, const SDL_Rect& window,
                     const char* what)
    {
        const bool made = m_measure.Measure(
            [&] { return keeper.PutBack(window); }, [&] { return keeper.Covered(); },
            [&](platform::DrawTrace& t) { DescribeTail(t, draws, first, what, "kept tail put back"); });
        m_cache.ForgetPlace();
        return made;
    }

    static void DescribeTail(platform::DrawTrace& t, const OpeningDraws& draws, size_t first, const char* what,
                             const char* applied)
    {
        for (size_t n = first; n < draws.size(); ++n)
            t.triangles += draws[n].primitiveCount;
        t.pictures = std::string(what) + " " + std::to_string(draws.size() - first) + " draws";
        t.applied = applied;
    }

    void MakeHeldDraw(const OpeningDraw& d)
    {
        const StateTables now = m_states;
        m_states = d.states;
        const DrawArrays a = HeldArrays(d);
        DrawNow(a, Facts(a));
        m_states = now;
    }

    static DrawArrays HeldArrays(const OpeningDraw& d)
    {
        const UINT vertices = static_cast<UINT>(d.vertices->size() / d.states.streamStride);
        return DrawArrays{d.type,
                          d.vertices->data(),
                          static_cast<GLsizei>(d.states.streamStride),
                          reinterpret_cast<const BYTE*>(d.indices->data()),
                          true,
                          static_cast<UINT>(d.indices->size()),
                          IndexRange{0, vertices - 1},
                          d.primitiveCount};
    }

    // The draw after the kept part of an opening, when it is layers over the whole
    // viewport (a scene's sun rays), is composed straight over the kept pixels: one pass
    // instead of putting them back and blending the layers onto them; the draw after it
    // joins the pass when it is one more such layer (a scene's dust through its tile).
    // The draws made (none when it is not such a draw).
    size_t MakeHeldDrawOverKept(const OpeningDraws& draws, size_t kept, size_t count, const SDL_Rect& window)
    {
        KeptUnder under;
        if (!m_backdrop.OpeningUnder(window, under))
            return 0;
        const OpeningDraw& d = draws[kept];
        const StateTables now = m_states;
        m_states = d.states;
        const DrawArrays a = HeldArrays(d);
        const size_t stride = static_cast<size_t>(a.stride);
        const LayerSplit split = m_layers.Split(m_states, a.type, a.base, stride, a.indices, a.wide, a.indexCount);
        bool made = split.layers > 1 && split.layers <= kLayersPerPass && split.indicesPerLayer == 6 &&
                    (m_states.render[D3DRS_COLORWRITEENABLE] & 0xf) == 0xf &&
                    HoldsViewport(m_states, a.base, stride, a.indices, a.wide, window);
        const OpeningDraw* after = made && kept + 1 < count ? &draws[kept + 1] : nullptr;
        const DrawArrays b = after ? HeldArrays(*after) : a;
        const JoinedLayer joined{after ? &after->states : nullptr, b.base, static_cast<size_t>(b.stride), b.indices,
                                 b.wide};
        const bool joins = after && b.type == a.type &&
                           m_layers.Joins(m_states, a.base, stride, a.indices, a.wide, split, joined, b.indexCount) &&
                           dynamic_cast<GLTexture*>(after->states.textures[0]);
        if (made)
            made = m_measure.Measure(
                [&] {
                    DrawFacts facts = Facts(a);
                    PinLevels(a, facts);
                    m_cache.ApplyStates(facts);
                    if (joins)
                        BindJoined(*after, b);
                    const bool drawn = m_layers.Draw(m_states, a.base, stride, a.indices, a.wide, split, &under,
                                                     joins ? &joined : nullptr);
                    if (joins)
                        UnbindJoined();
                    m_driverStates.Note(
                        DriverStateOf(m_states, m_cache.applied, DriverRoute::ComposedOverKept, split.layers));
                    m_cache.applied.copied = false;
                    return drawn;
                },
                [&] { return Covered(a, split.indicesPerLayer); },
                [&](platform::DrawTrace& t) {
                    Describe(t, a.primitiveCount + (joins ? b.primitiveCount : 0), split.layers + (joins ? 1 : 0));
                    t.pictures += " over the opening's first " + std::to_string(kept) + " draws kept";
                    if (joins)
                        t.pictures += ", the next draw joined";
                    t.applied = "composed over the kept pixels";
                });
        m_states = now;
        return made ? (joins ? 2 : 1) : 0;
    }

    // A joined layer's picture on its unit, sampled as its own first stage asks (the
    // level it pins found with its own states).
    void BindJoined(const OpeningDraw& d, const DrawArrays& b)
    {
        const StateTables now = m_states;
        m_states = d.states;
        const int pinned = m_cache.PinnedLevel(0, b.type, b.base, static_cast<size_t>(b.stride), b.indices, b.wide,
                                               b.indexCount);
        m_states = now;
        auto* t = dynamic_cast<GLTexture*>(d.states.textures[0]);
        gl.glActiveTexture(GL_TEXTURE0 + kJoinedUnit);
        gl.glBindTexture(GL_TEXTURE_2D, t->name);
        t->Apply(d.states.stage[0], pinned);
        gl.glActiveTexture(GL_TEXTURE0);
    }

    static void UnbindJoined()
    {
        gl.glActiveTexture(GL_TEXTURE0 + kJoinedUnit);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glActiveTexture(GL_TEXTURE0);
    }

    bool PutBackOpening(const OpeningDraws& draws, size_t count, const SDL_Rect& window)
    {
        const D3DVIEWPORT8& v = draws.front().states.viewport;
        const bool made = m_measure.Measure([&] { return m_backdrop.PutBackOpening(window); },
                                            [&] { return static_cast<double>(v.Width) * v.Height; },
                                            [&](platform::DrawTrace& t) {
                                                for (size_t i = 0; i < count; ++i)
                                                    t.triangles += draws[i].primitiveCount;
                                                t.pictures = "the opening's first " + std::to_string(count) + " draws";
                                                t.applied = "copied";
                                            });
        if (!made)
            m_opening.Kept(false, 0);
        return made;
    }

    // Puts back the draw's pixels kept from an earlier frame when it is a still picture
    // drawn the same way then; else issues it, and keeps a still picture's pixels.
    void PutBackOrIssue(const DrawArrays& a, bool maybeStill)
    {
        SDL_Rect window{};
        std::vector<BYTE>& key = m_backdropKey;
        const size_t stride = static_cast<size_t>(a.stride);
        const StillDraw still = maybeStill ? StillKey(a.type, a.base, stride, a.indices, a.wide, a.indexCount, window,
                                                      key)
                                           : StillDraw::None;
        bool byTriangles = false;
        auto draw = [&] {
            byTriangles = true;
            Issue(a);
        };
        m_cache.applied.copied = still != StillDraw::None && m_backdrop.PutBackIfKept(key, window, draw);
        m_cache.applied.copiedByTriangles = m_cache.applied.copied && byTriangles;
        if (m_cache.applied.copied)
            return;
        draw();
        if (still == StillDraw::None)
            return;
        // A backdrop goes back in one blit; a picture in upright pieces, in one a piece.
        std::vector<SDL_Rect>& rects = m_stillRects;
        if (still == StillDraw::Whole)
            rects.assign(1, window);
        const bool byBlits = still == StillDraw::Whole ||
                             PieceRects(m_states, a.base, stride, a.indices, a.wide, a.indexCount, window, m_subpixels,
                                        rects);
        m_backdrop.Drawn(key, window, byBlits ? &rects : nullptr);
    }

    // Hands the draw's arrays and indices to GL, as asked.
    void Issue(const DrawArrays& a)
    {
        const BYTE* base = a.base;
        const GLsizei stride = a.stride;
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glVertexPointer(3, GL_FLOAT, stride, base);
        gl.glEnableClientState(GL_COLOR_ARRAY);
        gl.glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + 12);
        for (GLenum unit = 0; unit < 2; ++unit)
        {
            gl.glClientActiveTexture(GL_TEXTURE0 + unit);
            gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.glTexCoordPointer(2, GL_FLOAT, stride, base + 16 + 8 * unit);
        }
        gl.glClientActiveTexture(GL_TEXTURE0);
        m_driverStates.Note(DriverStateOf(m_states, m_cache.applied, DriverRoute::Issued));
        // The range the indices name, which the caller's minimum and count only promise.
        gl.glDrawRangeElements(a.type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLES, a.range.lowest,
                               a.range.highest, static_cast<GLsizei>(a.indexCount),
                               a.wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, a.indices);
    }

    void ReadWholeBackBuffer(std::vector<uint32_t>& out)
    {
        ReadBack(0, 0, static_cast<int>(m_params.BackBufferWidth), static_cast<int>(m_params.BackBufferHeight), out);
    }

public:
    void TraceNext() { m_measure.TraceNext(); }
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
        BeforePixels();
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
        BeforePixels();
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
    LayerComposer m_layers;
    BackdropKeeper m_backdrop;
    TailKeeper m_tail; // the still shapes that end a frame's opening
    ShapeRun m_run;
    TailKeeper m_runTail; // the kept run of still shapes
    size_t m_frameDraws = 0; // the draws asked for since the last present
    DriverStateUse m_driverStates;
    FrameOpening m_opening;
    DrawTarget m_target; // where draws go: the back buffer or a texture the device holds
    D3DGAMMARAMP m_gamma;
    bool m_inScene = false;
    bool m_keeping = FrameKeepingOn(); // followed at each draw
    int m_subpixels = 16;                   // steps a pixel the rasteriser snaps corners to
    BOOL m_cursorShown = FALSE;
    SDL_Cursor* m_cursor = nullptr;
    FramePacer m_pacer;
    std::chrono::steady_clock::time_point m_frameBegun{}; // the end of the last present
    std::vector<BYTE> m_backdropKey;
    std::vector<SDL_Rect> m_stillRects; // the window pixels of a still picture just drawn
    std::vector<uint32_t> m_heldIndices; // a held draw's indices, before they are kept or shared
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
        out = gld->Statistics();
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

bool ReadBackBuffer(IDirect3DDevice8* device, int x, int y, int width, int height, std::vector<uint32_t>& out)
{
    auto* gld = dynamic_cast<d3d8impl::GLDevice*>(device);
    return gld && gld->ReadBack(x, y, width, height, out);
}

} // namespace platform
