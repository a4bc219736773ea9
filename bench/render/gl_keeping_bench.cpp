// What still shapes blended over a layer that moves every frame cost the OpenGL backend
// with frame keeping on, in process CPU time per 640 x 480 frame: a backdrop, a glow
// added over part of it that moves each frame, then a board's back, a frame round it
// and a chest blended "over" both (alpha test and blend, as a scene draws them), then a
// small depth-written quad (the foreground). "still" shapes are the same every frame
// (kept, and put back over the glow in one pass); "changing" ones differ in one vertex
// colour every frame (drawn as asked). Beside it, what each screen-wide layer that moves
// every frame costs over a kept backdrop (ScreenWideSheets, 0 to 4 sheets). Run by hand:
//   SDL_VIDEODRIVER=offscreen build/bench/bench_render --benchmark_filter='StillShapes|ScreenWide'
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/d3d8.h"
#include "platform/win32.h"
#include "tests/support/gl_test_device.h"

namespace {

struct ShapeVertex
{
    float x, y, z;
    DWORD colour;
    float u, v, u2, v2;
};

constexpr UINT kSceneWidth = 640;
constexpr UINT kSceneHeight = 480;

class ShapesScene
{
public:
    ShapesScene() : gl(Shape())
    {
        if (!gl.Ready())
            return;
        gl.FilterLinearly();
        backdrop = Picture(false);
        shapes = Picture(true);
        ready = backdrop && shapes;
    }

    ~ShapesScene()
    {
        for (IDirect3DTexture8* t : {backdrop, shapes})
            if (t)
                t->Release();
    }

    // One frame; `n` moves the glow and, with `changing`, tints the board's back.
    void Frame(int n, bool changing)
    {
        IDirect3DDevice8& dev = *gl.device;
        BeginWithBackdrop();
        dev.SetTexture(0, nullptr);
        dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        const float at = static_cast<float>(n % 16);
        Quads({{40 + at, 60, 560 + at, 420}}, 0x60FFE0A0);
        dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        dev.SetRenderState(D3DRS_ALPHAREF, 0);
        dev.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        dev.SetTexture(0, shapes);
        Quads({{140, 50, 540, 430}}, changing && n % 2 ? 0xFEFFFFFF : 0xFFFFFFFF); // the board's back
        Quads({{124, 34, 556, 50}, {124, 430, 556, 446}, {124, 50, 140, 430}, {540, 50, 556, 430}}, 0xFFFFFFFF);
        Quads({{0, 300, 160, 480}}, 0xFFFFFFFF); // a chest
        dev.SetTexture(0, nullptr);
        dev.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        dev.SetRenderState(D3DRS_ZENABLE, 1);
        Quads({{300, 20, 340, 40}}, 0xFF00FF00);
        dev.EndScene();
        dev.Present(nullptr, nullptr, nullptr, nullptr);
    }

    // One frame of the backdrop with `count` screen-wide sheets of the see-through
    // picture added over it, each drifting its own way, as one layered draw (a scene's
    // sun rays and dust): with two sheets or more, composed over the kept backdrop in one
    // pass that reads every sheet at every pixel.
    void SheetsFrame(int count, int n)
    {
        IDirect3DDevice8& dev = *gl.device;
        BeginWithBackdrop();
        if (count > 0)
        {
            dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            dev.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
            dev.SetRenderState(D3DRS_ALPHAREF, 0);
            dev.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
            dev.SetTexture(0, shapes);
            Sheets(count, static_cast<float>(n % 256) / 256.0f);
        }
        dev.SetTexture(0, nullptr);
        dev.EndScene();
        dev.Present(nullptr, nullptr, nullptr, nullptr);
    }

    bool ready = false;

private:
    // The frame begun, the opaque backdrop over the whole screen, no depth test.
    void BeginWithBackdrop()
    {
        gl.device->BeginScene();
        gl.device->SetRenderState(D3DRS_ZENABLE, 0);
        gl.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        gl.device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        gl.device->SetTexture(0, backdrop);
        Quads({{0, 0, 640, 480}}, 0xFFFFFFFF);
    }

    // `count` quads over the whole screen, one draw: the picture read twice across and
    // one and a half times down, sheet k's moved by (k + 1) * `drift` across.
    void Sheets(int count, float drift)
    {
        std::vector<ShapeVertex> v;
        std::vector<WORD> indices;
        const float l = -0.5f - kSceneWidth / 2.0f, r = l + kSceneWidth, t = kSceneHeight / 2.0f + 0.5f,
                    d = t - kSceneHeight;
        for (int k = 0; k < count; ++k)
        {
            const float u = drift * static_cast<float>(k + 1);
            const WORD first = static_cast<WORD>(v.size());
            v.insert(v.end(), {{l, t, 0.5f, 0x60FFFFFF, u, 0, 0, 0},
                               {r, t, 0.5f, 0x60FFFFFF, u + 2, 0, 0, 0},
                               {r, d, 0.5f, 0x60FFFFFF, u + 2, 1.5f, 0, 0},
                               {l, d, 0.5f, 0x60FFFFFF, u, 1.5f, 0, 0}});
            for (const WORD i : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<WORD>(first + i));
        }
        Draw(v, indices);
    }

    void Draw(const std::vector<ShapeVertex>& v, const std::vector<WORD>& indices)
    {
        BYTE* p = nullptr;
        gl.vb->Lock(0, static_cast<UINT>(v.size() * sizeof(ShapeVertex)), &p, D3DLOCK_DISCARD);
        std::memcpy(p, v.data(), v.size() * sizeof(ShapeVertex));
        gl.vb->Unlock();
        gl.ib->Lock(0, static_cast<UINT>(indices.size() * 2), &p, D3DLOCK_DISCARD);
        std::memcpy(p, indices.data(), indices.size() * 2);
        gl.ib->Unlock();
        gl.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(v.size()), 0,
                                     static_cast<UINT>(indices.size() / 3));
    }

    struct Box
    {
        float x0, y0, x1, y1;
    };

    // Upright quads (pixels from the top-left), the picture once across each.
    void Quads(const std::vector<Box>& boxes, DWORD colour)
    {
        std::vector<ShapeVertex> v;
        std::vector<WORD> indices;
        const float halfW = kSceneWidth / 2.0f, halfH = kSceneHeight / 2.0f;
        for (const Box& b : boxes)
        {
            const float l = b.x0 - 0.5f - halfW, r = b.x1 - 0.5f - halfW, t = halfH - b.y0 + 0.5f,
                        d = halfH - b.y1 + 0.5f;
            const WORD first = static_cast<WORD>(v.size());
            v.insert(v.end(), {{l, t, 0.5f, colour, 0, 0, 0, 0},
                               {r, t, 0.5f, colour, 1, 0, 1, 0},
                               {r, d, 0.5f, colour, 1, 1, 1, 1},
                               {l, d, 0.5f, colour, 0, 1, 0, 1}});
            for (const WORD k : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<WORD>(first + k));
        }
        Draw(v, indices);
    }

    // A 256 x 256 picture: opaque, or half see-through with clear holes.
    IDirect3DTexture8* Picture(bool seeThrough)
    {
        IDirect3DTexture8* t = nullptr;
        if (FAILED(gl.device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t)))
            return nullptr;
        D3DLOCKED_RECT r;
        t->LockRect(0, &r, nullptr, 0);
        for (UINT y = 0; y < 256; ++y)
        {
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch);
            for (UINT x = 0; x < 256; ++x)
            {
                const DWORD alpha = !seeThrough ? 0xFFu : (x ^ y) % 37 == 0 ? 0u : 0x40u + (x + y) % 0xC0u;
                row[x] = alpha << 24 | ((x * 0x10101u + y * 0x30307u) & 0xFFFFFFu);
            }
        }
        t->UnlockRect(0);
        return t;
    }

    static test_support::GLTestDeviceShape Shape()
    {
        test_support::GLTestDeviceShape shape;
        shape.width = kSceneWidth;
        shape.height = kSceneHeight;
        shape.viewWidth = static_cast<float>(kSceneWidth);
        shape.viewHeight = static_cast<float>(kSceneHeight);
        return shape;
    }

    test_support::GLTestDevice gl;
    IDirect3DTexture8* backdrop = nullptr;
    IDirect3DTexture8* shapes = nullptr;
};

// Frames of a fresh scene measured, after four that let the device keep what is still;
// `frame(scene, n)` draws the n-th.
template <typename DrawFrame>
void MeasureFrames(benchmark::State& state, DrawFrame frame)
{
    ShapesScene scene;
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL video driver");
        return;
    }
    int n = 0;
    for (int i = 0; i < 4; ++i)
        frame(scene, n++);
    for (auto _ : state)
        frame(scene, n++);
    state.SetItemsProcessed(state.iterations());
}

void BM_StillShapesOverAMovingLayer(benchmark::State& state)
{
    const bool changing = state.range(0) != 0;
    MeasureFrames(state, [changing](ShapesScene& scene, int n) { scene.Frame(n, changing); });
}
BENCHMARK(BM_StillShapesOverAMovingLayer)
    ->ArgNames({"changing"})
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// What each screen-wide read costs: the frame with 0 to 4 moving sheets over the kept
// backdrop (none: the whole frame is kept; one sheet is blended onto the backdrop put
// back; more are composed over it).
void BM_ScreenWideSheets(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    MeasureFrames(state, [count](ShapesScene& scene, int n) { scene.SheetsFrame(count, n); });
}
BENCHMARK(BM_ScreenWideSheets)
    ->ArgNames({"sheets"})
    ->DenseRange(0, 4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
