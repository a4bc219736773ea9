// Textures loaded from each image type, drawn through the OpenGL device.
#include "tests/platform/d3d_gl_fixture.h"
#include "tests/platform/d3d_image_files.h"

namespace {

// A managed texture read from a picture file as the game loads its pictures: the file's
// own format, sizes rounded up to powers of two, a whole chain of levels.
HRESULT LoadPicture(IDirect3DDevice8* device, const char* file, IDirect3DTexture8** out)
{
    return D3DXCreateTextureFromFileExA(device, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr, nullptr, out);
}

// Opaque texels, each `step` on from the one before.
std::vector<uint32_t> Ramp(size_t count, uint32_t step)
{
    std::vector<uint32_t> texels(count);
    for (size_t i = 0; i < count; ++i)
        texels[i] = 0xFF000000u | static_cast<uint32_t>(i * step);
    return texels;
}

// `texels` written to `file` as a square picture `side` texels wide and read from it as
// the game reads its pictures; null when either fails.
IDirect3DTexture8* PictureFromFile(IDirect3DDevice8* device, const std::string& file, int side,
                                   const std::vector<uint32_t>& texels)
{
    IDirect3DTexture8* picture = nullptr;
    if (!WriteImage(file, side, side, texels, 4) || LoadPicture(device, file.c_str(), &picture) != D3D_OK)
        return nullptr;
    return picture;
}

} // namespace

TEST_F(GLDeviceTest, TexturesFromEachImageTypeDrawTheirColours)
{
    std::string dir = ::testing::TempDir();
    std::vector<uint32_t> solid(8 * 8, 0xFF3366CC);
    const int red[16] = {};
    std::vector<uint8_t> dxt1 = ColourBlock(0xF800, 0x001F, red); // 4 x 4 of pure red
    std::vector<uint8_t> dxt5 = {255, 0, 0, 0, 0, 0, 0, 0};         // alpha index 0: 255
    std::vector<uint8_t> colour = ColourBlock(0x07E0, 0x0000, red);   // pure green
    dxt5.insert(dxt5.end(), colour.begin(), colour.end());
    ASSERT_TRUE(WriteImage(dir + "solid.png", 8, 8, solid, 4));
    ASSERT_TRUE(WriteImage(dir + "solid.bmp", 8, 8, solid, 3));
    ASSERT_TRUE(WriteImage(dir + "solid.tga", 8, 8, solid, 3));
    ASSERT_TRUE(WriteImage(dir + "solid.jpg", 8, 8, solid, 3));
    ASSERT_TRUE(WriteDds(dir + "red.dds", 4, 4, "DXT1", dxt1));
    ASSERT_TRUE(WriteDds(dir + "green.dds", 4, 4, "DXT5", dxt5));
    const struct
    {
        const char* file;
        DWORD expected;
        int tolerance;
    } cases[] = {
        {"solid.png", 0x3366CC, 0}, {"solid.bmp", 0x3366CC, 0}, {"solid.tga", 0x3366CC, 0},
        {"solid.jpg", 0x3366CC, 6}, {"red.dds", 0xFF0000, 0},   {"green.dds", 0x00FF00, 0},
    };
    for (const auto& c : cases)
    {
        IDirect3DTexture8* t = nullptr;
        ASSERT_EQ(D3D_OK, LoadPicture(device, (dir + c.file).c_str(), &t))
            << c.file;
        device->SetTexture(0, t);
        ClearAll(0xFF000000);
        ASSERT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF));
        EXPECT_TRUE(NearRgb(c.expected, Pixel(64, 64), c.tolerance)) << c.file;
        device->SetTexture(0, nullptr);
        t->Release();
    }
}

TEST_F(GLDeviceTest, AMipChainDrawsItsSmallerLevels)
{
    // A 2 x 2 checker of black and white averages to grey in the 1 x 1 level.
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(2, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
    EXPECT_EQ(2u, t->GetLevelCount());
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    const DWORD checker[4] = {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, checker + y * 2, 8);
    t->UnlockRect(0);
    device->SetTexture(0, t);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    ClearAll(0xFF000000);
    ASSERT_EQ(D3D_OK, Quad(0, 0, 1, 1, 0, 0xFFFFFFFF));
    EXPECT_TRUE(NearRgb(0x808080, Pixel(0, 0), 2));
    device->SetTexture(0, nullptr);
    t->Release();
}

// Each smaller level is the rounded average of the texels above it, a side already down
// to 1 averaging pairs; the levels read back exactly.
TEST_F(GLDeviceTest, SmallerLevelsAverageTheLevelAbove)
{
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
    ASSERT_EQ(3u, t->GetLevelCount());
    const DWORD texels[8] = {0x80000000, 0x80000001, 0xFF102030, 0x00000000,
                             0x80000001, 0x80000001, 0xFF102030, 0x00000000};
    D3DLOCKED_RECT r;
    ASSERT_EQ(D3D_OK, t->LockRect(0, &r, nullptr, 0));
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, texels + y * 4, 16);
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    const struct
    {
        UINT level;
        std::vector<DWORD> expected;
    } levels[] = {{1, {0x80000001, 0x80081018}}, {2, {0x8004080D}}};
    for (const auto& l : levels)
    {
        ASSERT_EQ(D3D_OK, t->LockRect(l.level, &r, nullptr, 0));
        std::vector<DWORD> got(l.expected.size());
        std::memcpy(got.data(), r.pBits, got.size() * 4);
        t->UnlockRect(l.level);
        EXPECT_EQ(l.expected, got) << "level " << l.level;
    }
    t->Release();
}

// A texture read from a picture file reaches the driver only when it is first drawn or
// locked, with the file's pixels; one never used costs no upload. A file gone by then
// leaves the texture blank rather than failing the draw.
TEST_F(GLDeviceTest, APictureFileReachesTheDriverOnlyWhenFirstDrawnOrLocked)
{
    const std::string dir = ::testing::TempDir();
    const std::vector<uint32_t> pixels = Ramp(8 * 8, 0x030507u);
    const std::string files[3] = {dir + "drawn.png", dir + "locked.png", dir + "gone.png"};
    IDirect3DTexture8* t[3] = {};
    platform::DeviceStatistics before, loaded, after;
    ASSERT_TRUE(platform::GetDeviceStatistics(device, before));
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, t[i] = PictureFromFile(device, files[i], 8, pixels)) << files[i];
    std::remove(files[2].c_str());
    ASSERT_TRUE(platform::GetDeviceStatistics(device, loaded));
    EXPECT_EQ(3u, loaded.texturesCreated - before.texturesCreated);
    EXPECT_EQ(0u, loaded.textureUploads - before.textureUploads);

    // Drawn: texel (5, 2) lands on pixel (5, 2) of an 8 x 8 quad.
    device->SetTexture(0, t[0]);
    ClearAll(0xFF000000);
    ASSERT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFFFFFFFF));
    EXPECT_EQ(pixels[2 * 8 + 5] & 0xFFFFFF, Pixel(5, 2) & 0xFFFFFF);

    // Locked: every pixel of the file, as A8R8G8B8.
    D3DLOCKED_RECT r;
    ASSERT_EQ(D3D_OK, t[1]->LockRect(0, &r, nullptr, 0));
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(0, std::memcmp(static_cast<BYTE*>(r.pBits) + y * r.Pitch, &pixels[y * 8], 8 * 4)) << y;
    ASSERT_EQ(D3D_OK, t[1]->UnlockRect(0));

    // The file went before the texture was first drawn: it draws blank (black when
    // modulated) and the device goes on.
    device->SetTexture(0, t[2]);
    ClearAll(0xFF0000FF);
    ASSERT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFFFFFFFF));
    EXPECT_EQ(0u, Pixel(3, 3) & 0xFFFFFF);

    ASSERT_TRUE(platform::GetDeviceStatistics(device, after));
    EXPECT_EQ(3u, after.textureFileFills - before.textureFileFills);
    // One upload for the drawn texture, two (the fill and the unlock) for the locked one,
    // one blank for the texture whose file went.
    EXPECT_EQ(4u, after.textureUploads - before.textureUploads);
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* texture : t)
        texture->Release();
}

// A picture made ready before its first draw (what a level's loading does) reads its
// file there, once: its draw reads no file and shows the file's pixels, a second preload
// does nothing, and a picture whose file went is left blank without failing.
TEST_F(GLDeviceTest, APreloadedPictureReadsItsFileBeforeItsFirstDraw)
{
    const std::string dir = ::testing::TempDir();
    const std::vector<uint32_t> pixels = Ramp(8 * 8, 0x050307u);
    const std::string files[2] = {dir + "preloaded.png", dir + "preloaded_gone.png"};
    IDirect3DTexture8* t[2] = {};
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(nullptr, t[i] = PictureFromFile(device, files[i], 8, pixels)) << files[i];
    std::remove(files[1].c_str());
    platform::DeviceStatistics before, loaded, drawn;
    ASSERT_TRUE(platform::GetDeviceStatistics(device, before));
    for (IDirect3DTexture8* texture : t)
    {
        texture->PreLoad();
        texture->PreLoad();
    }
    ASSERT_TRUE(platform::GetDeviceStatistics(device, loaded));
    EXPECT_EQ(2u, loaded.textureFileFills - before.textureFileFills);
    EXPECT_EQ(1u, loaded.textureUploads - before.textureUploads);

    device->SetTexture(0, t[0]);
    ClearAll(0xFF000000);
    ASSERT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFFFFFFFF));
    EXPECT_EQ(pixels[3 * 8 + 6] & 0xFFFFFF, Pixel(6, 3) & 0xFFFFFF);
    device->SetTexture(0, t[1]);
    ClearAll(0xFF0000FF);
    ASSERT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFFFFFFFF));
    EXPECT_EQ(0u, Pixel(3, 3) & 0xFFFFFF);
    ASSERT_TRUE(platform::GetDeviceStatistics(device, drawn));
    EXPECT_EQ(0u, drawn.textureFileFills - loaded.textureFileFills);
    device->SetTexture(0, nullptr);

    // Prepared, they are held through play however long they go unused, and go at the
    // next screen's loading.
    platform::SetIdlePresents(3);
    for (int i = 0; i < 6; ++i)
    {
        ClearAll(0xFF000000);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    platform::DeviceStatistics played, next;
    ASSERT_TRUE(platform::GetDeviceStatistics(device, played));
    EXPECT_EQ(drawn.texturesReleased, played.texturesReleased) << "released in play";
    EXPECT_TRUE(platform::ScreenLoading(device));
    ASSERT_TRUE(platform::GetDeviceStatistics(device, next));
    EXPECT_EQ(played.texturesReleased + 2, next.texturesReleased) << "the prepared pictures, at the load";

    // A load told in the middle of a scene lets go at its present, but not of what the
    // load prepares after telling it, however long that went unused before.
    for (IDirect3DTexture8* texture : t)
        texture->PreLoad();
    for (int i = 0; i < 6; ++i)
    {
        ClearAll(0xFF000000);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    device->BeginScene();
    EXPECT_TRUE(platform::ScreenLoading(device));
    for (IDirect3DTexture8* texture : t)
        texture->PreLoad();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    platform::DeviceStatistics loadedAgain;
    ASSERT_TRUE(platform::GetDeviceStatistics(device, loadedAgain));
    EXPECT_EQ(next.texturesReleased, loadedAgain.texturesReleased) << "prepared by the load, released at its present";
    for (IDirect3DTexture8* texture : t)
        texture->Release();
}

// A frame drawn warming up, as a level's load draws its first one: the back buffer's
// colours and depths stay as they were (its clear and its draws, opaque and blended,
// change nothing: a later draw behind the warm-up's is not hidden), its picture file is
// read and goes to the driver then rather than at its first draw on screen, and no draw
// is counted. A device that is not GL's says no.
TEST_F(GLDeviceTest, AWarmUpFrameChangesNoPixelAndSendsItsPicturesToTheDriver)
{
    const std::string file = ::testing::TempDir() + "warmed.png";
    const std::vector<uint32_t> texels = Ramp(16 * 16, 0x070503u);
    IDirect3DTexture8* picture = PictureFromFile(device, file, 16, texels);
    ASSERT_NE(nullptr, picture);
    ClearAll(0xFF000000);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0.5f, 0xFF204060));
    std::vector<uint32_t> before, after;
    ASSERT_TRUE(platform::ReadBackBuffer(device, 0, 0, kSize, kSize, before));

    platform::DeviceStatistics cold, warm, drawn;
    ASSERT_TRUE(platform::GetDeviceStatistics(device, cold));
    ASSERT_TRUE(platform::WarmUp(device, true));
    device->BeginScene();
    EXPECT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 0.0f, 0));
    device->EndScene();
    device->SetTexture(0, picture);
    EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0.1f, 0xFFFFFFFF));
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(D3D_OK, Quad(10, 10, 90, 70, 0.1f, 0x80FFFFFF));
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    ASSERT_TRUE(platform::WarmUp(device, false));
    ASSERT_TRUE(platform::GetDeviceStatistics(device, warm));
    EXPECT_EQ(cold.textureFileFills + 1, warm.textureFileFills);
    EXPECT_EQ(cold.textureUploads + 1, warm.textureUploads);
    EXPECT_EQ(cold.drawCalls, warm.drawCalls);
    ASSERT_TRUE(platform::ReadBackBuffer(device, 0, 0, kSize, kSize, after));
    EXPECT_EQ(before, after);

    // The depths stayed: a draw at 0.3, behind the warm-up's 0.1, shows; the picture is
    // read no more.
    EXPECT_EQ(D3D_OK, Quad(0, 0, 16, 16, 0.3f, 0xFFFFFFFF));
    EXPECT_EQ(texels[2 * 16 + 5] & 0xFFFFFF, Pixel(5, 2) & 0xFFFFFF);
    ASSERT_TRUE(platform::GetDeviceStatistics(device, drawn));
    EXPECT_EQ(warm.textureFileFills, drawn.textureFileFills);
    EXPECT_EQ(warm.textureUploads, drawn.textureUploads);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(platform::WarmUp(nullptr, true));
    picture->Release();
}

// A picture read from its file that nothing used for the wait gives its driver storage
// back and reads its file again at its next use: a lock sees the file's pixels and a
// draw draws what it drew before. A picture the game wrote into keeps its own pixels for
// good; one whose file went since draws blank, and the device goes on.
TEST_F(GLDeviceTest, AnIdlePictureGoesBackToItsFileAndDrawsTheSameAfter)
{
    platform::SetIdlePresents(3);
    const std::string dir = ::testing::TempDir();
    const std::vector<uint32_t> pixels = Ramp(8 * 8, 0x070503u);
    const std::string files[3] = {dir + "idle.png", dir + "written.png", dir + "idle_gone.png"};
    IDirect3DTexture8* t[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, t[i] = PictureFromFile(device, files[i], 8, pixels)) << files[i];
    D3DLOCKED_RECT r;
    ASSERT_EQ(D3D_OK, t[1]->LockRect(0, &r, nullptr, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            static_cast<DWORD*>(r.pBits)[y * r.Pitch / 4 + x] = 0xFF000000u | static_cast<DWORD>(x * 30 + y * 0x1100);
    ASSERT_EQ(D3D_OK, t[1]->UnlockRect(0));

    auto drawAll = [&](std::vector<uint32_t>& out) {
        ClearAll(0xFF0000FF);
        for (int i = 0; i < 3; ++i)
        {
            device->SetTexture(0, t[i]);
            EXPECT_EQ(D3D_OK, Quad(8 * i, 0, 8 * i + 8, 8, 0, 0xFFFFFFFF));
        }
        device->SetTexture(0, nullptr);
        EXPECT_TRUE(platform::ReadBackBuffer(device, 0, 0, 24, 8, out));
        device->Present(nullptr, nullptr, nullptr, nullptr);
    };
    auto idle = [&](int presents) {
        for (int i = 0; i < presents; ++i)
        {
            ClearAll(0xFF000000);
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
    };
    auto statistics = [&] {
        platform::DeviceStatistics st;
        EXPECT_TRUE(platform::GetDeviceStatistics(device, st));
        return st;
    };
    std::vector<uint32_t> first, again;
    drawAll(first);
    std::remove(files[2].c_str());
    const platform::DeviceStatistics before = statistics();
    idle(2);
    EXPECT_EQ(before.texturesReleased, statistics().texturesReleased) << "released within the wait";
    idle(1);
    EXPECT_EQ(before.texturesReleased + 2, statistics().texturesReleased) << "the idle pictures, not the written one";

    // Read back by a lock: the file's pixels.
    ASSERT_EQ(D3D_OK, t[0]->LockRect(0, &r, nullptr, D3DLOCK_READONLY));
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(0, std::memcmp(static_cast<BYTE*>(r.pBits) + y * r.Pitch, &pixels[y * 8], 8 * 4)) << y;
    ASSERT_EQ(D3D_OK, t[0]->UnlockRect(0));
    drawAll(again);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
        {
            const uint32_t expected = x < 16 ? first[y * 24 + x] : 0xFF000000u; // blank, modulated
            EXPECT_EQ(expected & 0xFFFFFF, again[y * 24 + x] & 0xFFFFFF) << x << ", " << y;
        }
    EXPECT_EQ(before.textureFileFills + 2, statistics().textureFileFills);

    // Drawn every other frame, nothing goes.
    const uint64_t released = statistics().texturesReleased;
    for (int i = 0; i < 3; ++i)
    {
        drawAll(again);
        idle(2);
    }
    EXPECT_EQ(released, statistics().texturesReleased);
    for (IDirect3DTexture8* texture : t)
        texture->Release();
}

// A picture read again after its release is the same picture to what the device kept of
// frames that showed it: a frame's opening that draws it is held, kept and put back at
// the same frames as after any stretch without it (reading the file does not end the
// opening), and a still picture of it seen once before the release is kept at its second
// sight after it.
TEST_F(GLDeviceTest, APictureReadAgainAfterItsReleaseIsTheSamePictureToWhatWasKept)
{
    platform::SetIdlePresents(3);
    const std::string file = ::testing::TempDir() + "kept_idle.png";
    const std::vector<uint32_t> texels = Ramp(8 * 8, 0x0B0713u);
    IDirect3DTexture8* picture = PictureFromFile(device, file, 8, texels);
    ASSERT_NE(nullptr, picture);
    IDirect3DTexture8* backdrop = ScatteredStillPicture(2654435761u, 8);
    auto released = [&] {
        platform::DeviceStatistics st;
        EXPECT_TRUE(platform::GetDeviceStatistics(device, st));
        return st.texturesReleased;
    };
    // The backdrop, and the picture over a corner of it: the frame's opening.
    auto opening = [&](bool withPicture, std::vector<uint32_t>& pixels) {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetTexture(0, backdrop);
        EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF, 0.1f, 0.2f, 0.9f, 0.7f));
        if (withPicture)
        {
            device->SetTexture(0, picture);
            EXPECT_EQ(D3D_OK, Quad(8, 8, 40, 40, 0, 0xFFFFFFFF));
        }
        device->SetTexture(0, nullptr);
        const std::vector<platform::DrawTrace> trace = FinishOpeningFrame(pixels);
        return !trace.empty() && trace[0].pictures.find("opening") != std::string::npos &&
               trace[0].applied == "copied";
    };
    ClearAll(0xFF000000);
    std::vector<uint32_t> first, again;
    WithoutKeeping([&] { EXPECT_FALSE(opening(true, first)); });
    EXPECT_FALSE(opening(true, again));
    EXPECT_FALSE(opening(true, again));
    EXPECT_TRUE(opening(true, again));
    const uint64_t before = released();
    for (int i = 0; i < 3; ++i)
        opening(false, again);
    EXPECT_EQ(before + 1, released());
    for (bool copied : {false, false, true})
    {
        EXPECT_EQ(copied, opening(true, again));
        EXPECT_EQ(first, again);
    }

    // The picture alone over the whole viewport (a still picture), seen once; other
    // frames until it went; seen again: kept now, put back the frame after.
    auto still = [&](IDirect3DTexture8* texture, std::vector<uint32_t>& pixels) {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetTexture(0, texture);
        EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF));
        EndOpening();
        const std::vector<platform::DrawTrace> trace = ReadBackAndPresent(pixels);
        return !trace.empty() && Copied(trace[0]);
    };
    std::vector<uint32_t> alone;
    WithoutKeeping([&] { EXPECT_FALSE(still(picture, alone)); });
    EXPECT_FALSE(still(picture, again));
    const uint64_t seen = released();
    for (int i = 0; i < 4; ++i)
        still(backdrop, again);
    EXPECT_EQ(seen + 1, released());
    for (bool copied : {false, true})
    {
        EXPECT_EQ(copied, still(picture, again));
        EXPECT_EQ(alone, again);
    }
    device->SetTexture(0, nullptr);
    picture->Release();
    backdrop->Release();
}

// Many pictures going idle together go a few at a present in play, so that no present
// holds up its frame for them; a screen loading lets all the rest go at once.
TEST_F(GLDeviceTest, IdlePicturesGoAFewAtAPresentInPlayAndAllAtALoad)
{
    platform::SetIdlePresents(3);
    const std::string dir = ::testing::TempDir();
    const std::vector<uint32_t> pixels(8 * 8, 0xFF204060u);
    std::vector<IDirect3DTexture8*> pictures(10, nullptr);
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const std::string file = dir + "many_idle_" + std::to_string(i) + ".png";
        ASSERT_NE(nullptr, pictures[i] = PictureFromFile(device, file, 8, pixels)) << file;
        device->SetTexture(0, pictures[i]);
        EXPECT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFFFFFFFF));
    }
    device->SetTexture(0, nullptr);
    auto released = [&] {
        platform::DeviceStatistics st;
        EXPECT_TRUE(platform::GetDeviceStatistics(device, st));
        return st.texturesReleased;
    };
    const uint64_t before = released();
    for (int i = 0; i < 5; ++i)
    {
        ClearAll(0xFF000000);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    const uint64_t inPlay = released() - before;
    EXPECT_GT(inPlay, 0u);
    EXPECT_LE(inPlay, 8u) << "two presents past the wait";
    EXPECT_TRUE(platform::ScreenLoading(device));
    EXPECT_EQ(before + pictures.size(), released());
    for (IDirect3DTexture8* picture : pictures)
        picture->Release();
}

// A screen shown over a level (the pause menu, the Hall of Trophies) for far longer than
// the wait: the pictures the level's last frame drew are held all along, so that back in
// the level nothing is read from its file, and they stay held until the next load, where
// the idle ones go as ever. The screen's own pictures are not held.
TEST_F(GLDeviceTest, APictureUnderAScreenShownOverItIsHeldUntilTheNextLoad)
{
    platform::SetIdlePresents(3);
    const std::string dir = ::testing::TempDir();
    const std::vector<uint32_t> pixels(8 * 8, 0xFF406080u);
    IDirect3DTexture8* level = nullptr;
    IDirect3DTexture8* over = nullptr;
    ASSERT_TRUE(WriteImage(dir + "under_level.png", 8, 8, pixels, 4));
    ASSERT_TRUE(WriteImage(dir + "over_level.png", 8, 8, pixels, 4));
    ASSERT_EQ(D3D_OK, LoadPicture(device, (dir + "under_level.png").c_str(), &level));
    ASSERT_EQ(D3D_OK, LoadPicture(device, (dir + "over_level.png").c_str(), &over));
    auto frames = [&](IDirect3DTexture8* picture, int count) {
        for (int i = 0; i < count; ++i)
        {
            device->SetTexture(0, picture);
            ClearAll(0xFF000000);
            EXPECT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFFFFFFFF));
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        device->SetTexture(0, nullptr);
    };
    auto stats = [&] {
        platform::DeviceStatistics st;
        EXPECT_TRUE(platform::GetDeviceStatistics(device, st));
        return st;
    };
    frames(level, 1);
    EXPECT_TRUE(platform::ScreenOver(device));
    frames(over, 1);
    const platform::DeviceStatistics before = stats();
    frames(over, 7);
    frames(level, 1);
    EXPECT_EQ(before.texturesReleased, stats().texturesReleased) << "released under the screen";
    EXPECT_EQ(before.textureFileFills, stats().textureFileFills) << "read again back from it";
    frames(over, 8);
    EXPECT_EQ(before.texturesReleased, stats().texturesReleased) << "released before the load";
    EXPECT_TRUE(platform::ScreenLoading(device));
    EXPECT_EQ(before.texturesReleased + 1, stats().texturesReleased) << "the level's picture, at the load";
    frames(level, 1);
    EXPECT_EQ(before.textureFileFills + 1, stats().textureFileFills) << "read again after the load";
    level->Release();
    over->Release();
}
