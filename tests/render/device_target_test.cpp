// The device wrapper's render textures on the recording backend: switching to a texture
// and back to the back buffer with its depth, failures, and a reset in between.
#include "tests/render/device_fixture.h"

TEST_F(RecDeviceTest, DrawsGoIntoATextureAndBackToTheBackBufferWithItsDepth)
{
    MakeDevice();
    CRefPtr<CTexture> tile = device->CreateRenderTexture("tile", 160, 120);
    ASSERT_TRUE(tile.IsValid());
    EXPECT_EQ(1, recorder->Count("CreateTexture", "160, 120, 1, 0x1, 21, 0)")); // its size as asked
    const uint64_t before = tile->Generation();

    EXPECT_EQ(D3D_OK, device->SetRenderTarget(tile));
    EXPECT_EQ(1, recorder->Count("SetRenderTarget", "texture, none)"));
    EXPECT_TRUE(device->renderTarget == tile);
    EXPECT_NE(before, tile->Generation());
    D3DVIEWPORT8 v{};
    device->device->GetViewport(&v);
    EXPECT_EQ(160u, v.Width);
    EXPECT_EQ(120u, v.Height);

    EXPECT_EQ(D3D_OK, device->SetRenderTarget(CRefPtr<CTexture>()));
    EXPECT_EQ(1, recorder->Count("SetRenderTarget", "backbuffer, depth)"));
    EXPECT_FALSE(device->renderTarget.IsValid());
    device->device->GetViewport(&v);
    EXPECT_EQ(640u, v.Width);
    EXPECT_EQ(480u, v.Height);
    // Already on the back buffer: nothing to send.
    EXPECT_EQ(D3D_OK, device->SetRenderTarget(CRefPtr<CTexture>()));
    EXPECT_EQ(2, recorder->Count("SetRenderTarget"));
}

TEST_F(RecDeviceTest, AFailedSwitchOrCreationLeavesDrawsWhereTheyWent)
{
    MakeDevice();
    recorder->Fail("CreateTexture.RenderTarget", D3DERR_NOTAVAILABLE);
    EXPECT_TRUE(device->CreateTexture("plain", 16, 16, 1, 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8).IsValid());
    EXPECT_FALSE(device->CreateRenderTexture("tile", 16, 16).IsValid());
    CRefPtr<CTexture> tile = device->CreateRenderTexture("tile", 16, 16);
    ASSERT_TRUE(tile.IsValid());

    recorder->Fail("SetRenderTarget", D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(tile));
    EXPECT_FALSE(device->renderTarget.IsValid());
    EXPECT_EQ(D3D_OK, device->SetRenderTarget(tile));
    recorder->Fail("SetRenderTarget", D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(CRefPtr<CTexture>()));
    EXPECT_TRUE(device->renderTarget == tile);
    EXPECT_EQ(D3D_OK, device->SetRenderTarget(CRefPtr<CTexture>()));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(MakeRef<CTexture>())); // no texture behind it
}

// The back buffer's surfaces held to go back to, and the texture drawn into, are let go
// before the reset (which refuses while a default-pool resource lives) and the texture
// is made again at its own size.
TEST_F(RecDeviceTest, AResetWhileDrawingIntoATextureGoesBackToTheBackBuffer)
{
    MakeDevice();
    CRefPtr<CTexture> tile = device->CreateRenderTexture("tile", 200, 200);
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(tile));
    device->ReleaseDefaultPoolResources();
    EXPECT_FALSE(device->renderTarget.IsValid());
    EXPECT_EQ(0, recorder->liveDefault);
    recorder->ClearCalls();
    EXPECT_EQ(D3D_OK, device->Reset());
    EXPECT_EQ(1, recorder->Count("CreateTexture", "200, 200, 1, 0x1, 21, 0)"));
    ASSERT_NE(nullptr, tile->texture);
    EXPECT_EQ(D3D_OK, device->SetRenderTarget(tile));
    EXPECT_EQ(D3D_OK, device->SetRenderTarget(CRefPtr<CTexture>()));
}
