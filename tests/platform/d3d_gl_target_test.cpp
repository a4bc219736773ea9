// Drawing into textures: a render target's pixels sampled 1:1 are the pixels drawn, its
// rows the right way up; depth goes with the back buffer's depth surface only; a picture
// drawn from a target drawn into again is never put back from a kept copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/d3d_gl_fixture.h"

namespace {

class GLTargetTest : public GLDeviceTest
{
protected:
    void TearDown() override
    {
        if (target)
            target->Release();
        if (targetSurface)
            targetSurface->Release();
        if (backSurface)
            backSurface->Release();
        if (depthSurface)
            depthSurface->Release();
        GLDeviceTest::TearDown();
    }

    // A w x h render target and the surfaces to draw into it and to go back.
    void MakeTarget(UINT w, UINT h)
    {
        ASSERT_EQ(D3D_OK,
                  device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target));
        ASSERT_EQ(D3D_OK, target->GetSurfaceLevel(0, &targetSurface));
        ASSERT_EQ(D3D_OK, device->GetRenderTarget(&backSurface));
        ASSERT_EQ(D3D_OK, device->GetDepthStencilSurface(&depthSurface));
    }

    // Draws go into the target, with the projection of its size.
    void DrawIntoTarget()
    {
        ASSERT_EQ(D3D_OK, device->SetRenderTarget(targetSurface, nullptr));
        D3DSURFACE_DESC d{};
        target->GetLevelDesc(0, &d);
        SetOrtho(d.Width, d.Height);
    }

    void DrawIntoBackBuffer()
    {
        ASSERT_EQ(D3D_OK, device->SetRenderTarget(backSurface, depthSurface));
        SetOrtho(kSize, kSize);
    }

    void SetOrtho(UINT w, UINT h)
    {
        D3DXMATRIX ortho;
        D3DXMatrixOrthoLH(&ortho, static_cast<float>(w), static_cast<float>(h), -1000, 1000);
        device->SetTransform(D3DTS_PROJECTION, &ortho);
        size[0] = static_cast<float>(w);
        size[1] = static_cast<float>(h);
    }

    // A quad over pixels [x0, x1) x [y0, y1) of whatever is drawn into (size `size`).
    HRESULT QuadIn(int x0, int y0, int x1, int y1, float z, DWORD colour, float u0 = 0, float v0 = 0, float u1 = 1,
                   float v1 = 1)
    {
        const float halfW = size[0] / 2, halfH = size[1] / 2;
        const float left = x0 - 0.5f - halfW, right = x1 - 0.5f - halfW;
        const float top = halfH - y0 + 0.5f, bottom = halfH - y1 + 0.5f;
        const GLTestVertex quad[4] = {{left, top, z, colour, u0, v0, u0, v0},
                                      {right, top, z, colour, u1, v0, u1, v0},
                                      {right, bottom, z, colour, u1, v1, u1, v1},
                                      {left, bottom, z, colour, u0, v1, u0, v1}};
        const WORD indices[6] = {0, 1, 2, 0, 2, 3};
        Fill(quad, sizeof quad, indices, sizeof indices);
        device->BeginScene();
        const HRESULT hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
        device->EndScene();
        return hr;
    }

    IDirect3DTexture8* target = nullptr;
    IDirect3DSurface8* targetSurface = nullptr;
    IDirect3DSurface8* backSurface = nullptr;
    IDirect3DSurface8* depthSurface = nullptr;
    float size[2] = {kSize, kSize};
};

// A picture drawn into a target and the target drawn 1:1 over the back buffer gives the
// pixels of the picture drawn straight there: no row turned over, no half-pixel shift.
TEST_F(GLTargetTest, ATargetDrawnOneToOneGivesThePixelsDrawnStraight)
{
    std::vector<DWORD> texels(32 * 32);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | static_cast<DWORD>(i * 2654435761u >> 8);
    IDirect3DTexture8* picture = MakeTexture(32, 32, texels);
    MakeTarget(64, 48);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    // Straight: the picture scaled a little, so that pixels mix texels.
    ClearAll(0xFF000000);
    device->SetTexture(0, picture);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    ASSERT_EQ(D3D_OK, QuadIn(0, 0, 45, 40, 0, 0xFFFFFFFF));
    std::vector<uint32_t> straight, through;
    ASSERT_TRUE(platform::ReadBackBuffer(device, 0, 0, 64, 48, straight));

    DrawIntoTarget();
    D3DVIEWPORT8 v{};
    device->GetViewport(&v);
    EXPECT_EQ(64u, v.Width);
    EXPECT_EQ(48u, v.Height);
    device->BeginScene();
    EXPECT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0));
    device->EndScene();
    ASSERT_EQ(D3D_OK, QuadIn(0, 0, 45, 40, 0, 0xFFFFFFFF));

    DrawIntoBackBuffer();
    device->GetViewport(&v);
    EXPECT_EQ(UINT(kSize), v.Width); // the back buffer's whole viewport again
    EXPECT_EQ(UINT(kSize), v.Height);
    ClearAll(0xFF0000FF);
    device->SetTexture(0, target);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    ASSERT_EQ(D3D_OK, QuadIn(0, 0, 64, 48, 0, 0xFFFFFFFF));
    ASSERT_TRUE(platform::ReadBackBuffer(device, 0, 0, 64, 48, through));
    EXPECT_EQ(straight, through);
    EXPECT_EQ(0xFF0000FFu, Pixel(64, 0)); // nothing drawn past the target's edge
    EXPECT_EQ(0xFF0000FFu, Pixel(0, 48));
    device->SetTexture(0, nullptr);
    picture->Release();
}

// A target drawn into with no depth surface neither tests nor writes depth; the back
// buffer tests again with its depth surface, and not without it.
TEST_F(GLTargetTest, DepthIsTestedOnlyWithTheBackBuffersDepthSurface)
{
    MakeTarget(16, 16);
    device->SetTexture(0, nullptr);
    ClearAll(0xFF000000);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0); // a depth test of LESSEQUAL fails above 0
    device->EndScene();
    ASSERT_EQ(D3D_OK, QuadIn(0, 0, 8, 8, 0.5f, 0xFFFF0000));
    EXPECT_EQ(0xFF000000u, Pixel(2, 2));

    DrawIntoTarget();
    device->BeginScene();
    EXPECT_EQ(D3DERR_INVALIDCALL, device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    device->EndScene();
    ASSERT_EQ(D3D_OK, QuadIn(0, 0, 16, 16, 0.5f, 0xFF00FF00));

    ASSERT_EQ(D3D_OK, device->SetRenderTarget(backSurface, nullptr));
    SetOrtho(kSize, kSize);
    ASSERT_EQ(D3D_OK, QuadIn(0, 0, 8, 8, 0.5f, 0xFFFF0000));
    EXPECT_EQ(0xFFFF0000u, Pixel(2, 2));

    DrawIntoBackBuffer();
    device->SetTexture(0, target);
    ASSERT_EQ(D3D_OK, QuadIn(16, 16, 32, 32, -1000.0f, 0xFFFFFFFF)); // depth 0 passes
    EXPECT_EQ(0xFF00FF00u, Pixel(20, 20)); // the target's draw was not tested
    device->SetTexture(0, nullptr);
    ASSERT_EQ(D3D_OK, QuadIn(16, 16, 32, 32, 0.5f, 0xFF0000FF));
    EXPECT_EQ(0xFF00FF00u, Pixel(20, 20)); // tested against the cleared depth again
}

TEST_F(GLTargetTest, SurfacesThatAreNoPlaceToDrawAreRefused)
{
    MakeTarget(16, 16);
    IDirect3DTexture8* plain = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain));
    IDirect3DSurface8* plainLevel = nullptr;
    ASSERT_EQ(D3D_OK, plain->GetSurfaceLevel(0, &plainLevel));
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateImageSurface(16, 16, D3DFMT_A8R8G8B8, &image));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(plainLevel, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(image, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(depthSurface, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(targetSurface, depthSurface));
    IDirect3DTexture8* managedTarget = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                        D3DPOOL_MANAGED, &managedTarget));
    // Still drawing to the back buffer.
    IDirect3DSurface8* now = nullptr;
    ASSERT_EQ(D3D_OK, device->GetRenderTarget(&now));
    D3DSURFACE_DESC d{};
    now->GetDesc(&d);
    EXPECT_EQ(UINT(kSize), d.Width);
    now->Release();
    // A target held by the device outlives the game's handles to it.
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(targetSurface, nullptr));
    targetSurface->Release();
    targetSurface = nullptr;
    target->Release();
    target = nullptr;
    ASSERT_EQ(D3D_OK, device->GetRenderTarget(&now));
    now->GetDesc(&d);
    EXPECT_EQ(16u, d.Width);
    EXPECT_EQ(DWORD(D3DUSAGE_RENDERTARGET), d.Usage);
    now->Release();
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(backSurface, depthSurface));
    image->Release();
    plainLevel->Release();
    plain->Release();
}

// Each frame draws the target again and then a backdrop from it: the keeping of still
// pictures never puts the backdrop back from an earlier frame's copy.
// The promise "Nothing drawn into a texture is kept" of render/DeviceMerging.h.
TEST_F(GLTargetTest, APictureFromATargetDrawnAgainIsNeverPutBackFromAKeptCopy)
{
    MakeTarget(16, 16);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    ClearAll(0xFF000000);
    const DWORD colours[] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (DWORD colour : colours)
    {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        DrawIntoTarget();
        device->SetTexture(0, nullptr);
        ASSERT_EQ(D3D_OK, QuadIn(0, 0, 16, 16, 0, colour));
        DrawIntoBackBuffer();
        device->SetTexture(0, target);
        ASSERT_EQ(D3D_OK, QuadIn(0, 0, kSize, kSize, 0, 0xFFFFFFFF));
        EndOpening();
        std::vector<uint32_t> pixels;
        const std::vector<platform::DrawTrace> trace = ReadBackAndPresent(pixels);
        EXPECT_EQ(colour, pixels[size_t(kSize) * 70 + 90]) << std::hex << colour;
        for (const platform::DrawTrace& draw : trace)
            EXPECT_FALSE(Copied(draw)) << draw.pictures;
    }
    device->SetTexture(0, nullptr);
}

// A target set while a frame's opening is held ends the opening: its draws are made on
// the back buffer first, before anything goes into the target (a scene draws into its
// textures before the frame's first draw, so that its opening stays whole).
// The promise "Drawing into a texture" of render/DeviceMerging.h.
TEST_F(GLTargetTest, ATargetSetWhileAnOpeningIsHeldLeavesTheOpeningOnTheBackBuffer)
{
    MakeTarget(16, 16);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetTexture(0, nullptr);
    for (int frame = 0; frame < 4; ++frame)
    {
        ClearAll(0xFF000000);
        ASSERT_EQ(D3D_OK, QuadIn(0, 0, kSize, kSize, 0, 0xFF0000FF)); // the opening's backdrop
        DrawIntoTarget();
        device->BeginScene();
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
        device->EndScene();
        DrawIntoBackBuffer();
        device->SetTexture(0, target);
        ASSERT_EQ(D3D_OK, QuadIn(0, 0, kSize / 2, kSize, 0, 0xFFFFFFFF));
        device->SetTexture(0, nullptr);
        std::vector<uint32_t> pixels;
        ReadBackAndPresent(pixels);
        EXPECT_EQ(0xFF00FF00u, pixels[size_t(kSize) * 40 + 10]) << "frame " << frame;
        EXPECT_EQ(0xFF0000FFu, pixels[size_t(kSize) * 40 + 100]) << "frame " << frame;
    }
}

// Shapes blended "over" into a target, frame after frame, are drawn there at once: the
// device holds and keeps such shapes only on the back buffer, so the draws after them in
// the target land in the target too.
TEST_F(GLTargetTest, ShapesBlendedOverIntoATargetAreDrawnThereAtOnce)
{
    MakeTarget(16, 16);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetTexture(0, nullptr);
    for (int frame = 0; frame < 4; ++frame)
    {
        ClearAll(0xFF000000);
        DrawIntoTarget();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        ASSERT_EQ(D3D_OK, QuadIn(0, 0, 16, 16, 0, 0xFF000000));
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        ASSERT_EQ(D3D_OK, QuadIn(0, 0, 8, 16, 0, 0xFFFF0000));
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        ASSERT_EQ(D3D_OK, QuadIn(8, 0, 16, 16, 0, 0xFF0000FF));
        DrawIntoBackBuffer();
        device->SetTexture(0, target);
        ASSERT_EQ(D3D_OK, QuadIn(0, 0, kSize, kSize, 0, 0xFFFFFFFF));
        device->SetTexture(0, nullptr);
        std::vector<uint32_t> pixels;
        ReadBackAndPresent(pixels);
        EXPECT_EQ(0xFFFF0000u, pixels[size_t(kSize) * 40 + 10]) << "frame " << frame;
        EXPECT_EQ(0xFF0000FFu, pixels[size_t(kSize) * 40 + 90]) << "frame " << frame;
    }
}

} // namespace
