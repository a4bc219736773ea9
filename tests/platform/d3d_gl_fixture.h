// A real OpenGL device (SDL offscreen driver where no other is chosen) with a 128 x 128
// back buffer (test_support::GLTestDevice), a quad drawer in pixel coordinates and
// back-buffer reads: the fixture of the rendering tests. Skips when the graphics library
// cannot load (no GL at all).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8.h"
#include "platform/d3d8/backend.h"
#include "platform/d3dx8.h"
#include "platform/win32.h"
#include "tests/support/gl_test_device.h"
#include "tests/support/gl_test_start.h"

struct GLTestVertex
{
    float x, y, z;
    DWORD colour;
    float u, v, u2, v2;
};

class GLDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 128;

    void SetUp() override
    {
        test_support::GLTestDeviceShape shape;
        shape.width = shape.height = kSize;
        shape.viewWidth = shape.viewHeight = kSize;
        host = std::make_unique<test_support::GLTestDevice>(shape);
        test_support::CheckGLStarted(*host);
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(host->Ready());
        window = host->window;
        device = host->device;
        vb = host->vb;
        ib = host->ib;
    }

    void TearDown() override
    {
        platform::SetFrameKeeping(true);
        platform::SetIdlePresents(0);
        platform::SetContextRenewal(false);
        host.reset();
    }

    // Clears the whole back buffer (colour and depth).
    void ClearAll(DWORD colour)
    {
        D3DVIEWPORT8 all{0, 0, kSize, kSize, 0.0f, 1.0f};
        device->SetViewport(&all);
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
        device->EndScene();
    }

    // Draws a quad over pixels [x0, x1) x [y0, y1) (origin top-left) at depth z, with
    // texture coordinates u0..u1, v0..v1 across it.
    HRESULT Quad(int x0, int y0, int x1, int y1, float z, DWORD colour, float u0 = 0, float v0 = 0, float u1 = 1,
                 float v1 = 1)
    {
        float half = kSize / 2.0f;
        float left = x0 - 0.5f - half, right = x1 - 0.5f - half;
        float top = half - y0 + 0.5f, bottom = half - y1 + 0.5f;
        GLTestVertex quad[4] = {{left, top, z, colour, u0, v0, u0, v0},
                                {right, top, z, colour, u1, v0, u1, v0},
                                {right, bottom, z, colour, u1, v1, u1, v1},
                                {left, bottom, z, colour, u0, v1, u0, v1}};
        const WORD indices[6] = {0, 1, 2, 0, 2, 3};
        BYTE* p = nullptr;
        if (FAILED(vb->Lock(0, sizeof quad, &p, D3DLOCK_DISCARD)))
            return D3DERR_INVALIDCALL;
        std::memcpy(p, quad, sizeof quad);
        vb->Unlock();
        if (FAILED(ib->Lock(0, sizeof indices, &p, D3DLOCK_DISCARD)))
            return D3DERR_INVALIDCALL;
        std::memcpy(p, indices, sizeof indices);
        ib->Unlock();
        device->BeginScene();
        HRESULT hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
        device->EndScene();
        return hr;
    }

    // Draws a textured quad over pixels [x0, x1) x [y0, y1), whose edges need not be whole,
    // with the states as they are.
    void ShapeQuad(float x0, float y0, float x1, float y1, DWORD colour)
    {
        const float half = kSize / 2.0f, l = x0 - 0.5f - half, r = x1 - 0.5f - half;
        const float t = half - y0 + 0.5f, b = half - y1 + 0.5f;
        const GLTestVertex v[4] = {{l, t, 0, colour, 0, 0, 0, 0}, {r, t, 0, colour, 1, 0, 1, 0},
                                   {r, b, 0, colour, 1, 1, 1, 1}, {l, b, 0, colour, 0, 1, 0, 1}};
        const WORD indices[6] = {0, 1, 2, 0, 2, 3};
        Fill(v, sizeof v, indices, sizeof indices);
        device->BeginScene();
        EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2));
        device->EndScene();
    }

    // Puts vertices and 16-bit indices into the fixture's buffers.
    void Fill(const void* vertices, UINT vertexBytes, const void* indices, UINT indexBytes)
    {
        BYTE* p = nullptr;
        ASSERT_EQ(D3D_OK, vb->Lock(0, vertexBytes, &p, D3DLOCK_DISCARD));
        std::memcpy(p, vertices, vertexBytes);
        vb->Unlock();
        ASSERT_EQ(D3D_OK, ib->Lock(0, indexBytes, &p, D3DLOCK_DISCARD));
        std::memcpy(p, indices, indexBytes);
        ib->Unlock();
    }

    // Makes `draw` (one draw call) the whole of a traced frame; `pixels` gets the back
    // buffer's rectangle (x, y, w, h) after it. Returns the GL state the draw ran with.
    std::string TracedDraw(const std::function<void()>& draw, int x, int y, int w, int h,
                           std::vector<uint32_t>& pixels)
    {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        draw();
        EXPECT_TRUE(platform::ReadBackBuffer(device, x, y, w, h, pixels));
        device->Present(nullptr, nullptr, nullptr, nullptr);
        std::vector<platform::DrawTrace> trace;
        EXPECT_TRUE(platform::LastFrameTrace(device, trace));
        EXPECT_EQ(1u, trace.size());
        return trace.empty() ? std::string() : trace[0].applied;
    }

    DWORD Pixel(int x, int y)
    {
        std::vector<uint32_t> out;
        EXPECT_TRUE(platform::ReadBackBuffer(device, x, y, 1, 1, out));
        return out.empty() ? 0xDEADBEEF : out[0];
    }

    // A one-level managed texture filled from 0xAARRGGBB values, row by row.
    IDirect3DTexture8* MakeTexture(UINT w, UINT h, const std::vector<DWORD>& argb)
    {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(D3D_OK, device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
        D3DLOCKED_RECT r;
        t->LockRect(0, &r, nullptr, 0);
        for (UINT y = 0; y < h; ++y)
            std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, &argb[y * w], w * 4);
        t->UnlockRect(0);
        return t;
    }

    // A 32 x 32 picture of scattered opaque colours (texel i from i * multiplier >> shift)
    // set on stage 0 with linear filtering, the depth test off: drawn scaled, each pixel
    // mixes texels, as the game's still pictures do.
    IDirect3DTexture8* ScatteredStillPicture(uint32_t multiplier, int shift)
    {
        std::vector<DWORD> texels(32 * 32);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = 0xFF000000u | static_cast<DWORD>(i * multiplier >> shift);
        IDirect3DTexture8* picture = MakeTexture(32, 32, texels);
        device->SetTexture(0, picture);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        return picture;
    }

    // A clear of the depth of one pixel: the frame's opening (a backdrop and the draws
    // over it that use no depth) ends there, and a still picture after it is kept on its own.
    void EndOpening()
    {
        const D3DRECT corner{0, 0, 1, 1};
        device->BeginScene();
        device->Clear(1, &corner, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->EndScene();
    }

    // The frame drawn so far read back into `pixels`, then presented; its draws' trace
    // (the frame must have been begun with platform::TraceNextFrame).
    std::vector<platform::DrawTrace> ReadBackAndPresent(std::vector<uint32_t>& pixels)
    {
        EXPECT_TRUE(platform::ReadBackBuffer(device, 0, 0, kSize, kSize, pixels));
        device->Present(nullptr, nullptr, nullptr, nullptr);
        std::vector<platform::DrawTrace> trace;
        EXPECT_TRUE(platform::LastFrameTrace(device, trace));
        return trace;
    }

    // Whether a draw of a traced frame was put back from a kept copy.
    static bool Copied(const platform::DrawTrace& draw) { return draw.applied.find("copied") != std::string::npos; }

    // `frames` drawn with the device's keeping off (every draw issued as asked): the
    // pictures the kept ones must equal. Keeping starts afresh after them.
    void WithoutKeeping(const std::function<void()>& frames)
    {
        platform::SetFrameKeeping(false);
        frames();
        platform::SetFrameKeeping(true);
    }

    // `frame` draws a still opening and answers whether it was put back from a kept copy.
    // Drawn with keeping off, then twice while its copy is taken, it is put back the next
    // two frames with the pixels it had with keeping off; returns the last frame's.
    std::vector<uint32_t> ExpectPutBackAfterTwoFrames(const std::function<bool(std::vector<uint32_t>&)>& frame)
    {
        std::vector<uint32_t> first, again;
        WithoutKeeping([&] { EXPECT_FALSE(frame(first)); });
        EXPECT_FALSE(frame(again));
        EXPECT_FALSE(frame(again));
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(frame(again));
            EXPECT_EQ(first, again);
        }
        return again;
    }

    // A traced frame that opens with `picture` over the whole back buffer and a haze of
    // colour `haze` blended over part of it, neither using depth (the frame's opening).
    void BeginOpeningFrame(IDirect3DTexture8* picture, DWORD haze)
    {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        device->SetTexture(0, picture);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF, 0.1f, 0.2f, 0.9f, 0.7f));
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(D3D_OK, Quad(8, 8, 40, 40, 0, haze));
    }

    // Its end: a small quad that writes depth (which ends the opening) with the blend put
    // back to the defaults, `pixels` read, the present; the frame's trace.
    std::vector<platform::DrawTrace> FinishOpeningFrame(std::vector<uint32_t>& pixels)
    {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_ZENABLE, 1);
        EXPECT_EQ(D3D_OK, Quad(50, 50, 60, 60, 0.5f, 0xFF00FF00));
        EXPECT_TRUE(platform::ReadBackBuffer(device, 0, 0, kSize, kSize, pixels));
        device->Present(nullptr, nullptr, nullptr, nullptr);
        std::vector<platform::DrawTrace> trace;
        EXPECT_TRUE(platform::LastFrameTrace(device, trace));
        return trace;
    }

    // An opaque quad moving with `step` that tests and writes depth, amid blended draws:
    // it ends a frame's opening.
    void DepthTestedQuad(int step)
    {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_ZENABLE, 1);
        EXPECT_EQ(D3D_OK, Quad(100 + step, 4, 112 + step, 40, 0.5f, 0xFF4080C0));
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    }

    // A picture drawn as a still shape over the frame's opening, and its quad.
    struct StillShape
    {
        IDirect3DTexture8* picture;
        float x0, y0, x1, y1;
    };

    // An opening frame over `picture` that ends with a wash drifting with `step` (added
    // onto what is under it) and `shapes` blended over it; true when the keeper put a
    // kept tail back. With `depthBetween` a quad that tests and writes depth comes
    // before the shapes: it ends the opening, and the shapes are kept as a run.
    bool StillShapesFrame(IDirect3DTexture8* picture, int step, std::initializer_list<StillShape> shapes,
                          std::vector<uint32_t>& pixels, bool depthBetween = false)
    {
        BeginOpeningFrame(picture, 0x80FFFF00);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        ShapeQuad(10.0f + step, 10, 90.0f + step, 100, 0xE0C0A0FF);
        if (depthBetween)
            DepthTestedQuad(step);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (const StillShape& shape : shapes)
        {
            device->SetTexture(0, shape.picture);
            ShapeQuad(shape.x0, shape.y0, shape.x1, shape.y1, 0xFFFFFFFF);
        }
        device->SetTexture(0, nullptr);
        bool putBack = false;
        for (const platform::DrawTrace& t : FinishOpeningFrame(pixels))
            putBack = putBack || t.applied.find("kept tail put back") != std::string::npos;
        return putBack;
    }

    std::unique_ptr<test_support::GLTestDevice> host;
    HWND window = nullptr;
    IDirect3DDevice8* device = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
};

// Colour channels within `tolerance` of each other (alpha ignored: the back buffer has none).
inline ::testing::AssertionResult NearRgb(DWORD expected, DWORD actual, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        int e = (expected >> shift) & 0xff, a = (actual >> shift) & 0xff;
        if (std::abs(e - a) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "expected 0x" << (expected & 0xffffff) << ", got 0x"
                                                 << (actual & 0xffffff);
    }
    return ::testing::AssertionSuccess();
}

// How many pixels of two readings differ by more than `tolerance` in a colour channel.
inline int PixelsApart(const std::vector<uint32_t>& expected, const std::vector<uint32_t>& got, int tolerance)
{
    int apart = 0;
    for (size_t i = 0; i < expected.size() && i < got.size(); ++i)
        apart += !NearRgb(expected[i], got[i], tolerance);
    return apart;
}
