// What the OpenGL device keeps of frames and merges, checked against the same frames
// drawn with keeping off: layers of one draw composed in one pass, still pictures and a
// frame's opening put back from kept copies, layers composed over a kept opening and a
// layer joining them, still shapes over moving layers put back from a kept tail. The
// promises the scenes rely on are listed in render/DeviceMerging.h.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/d3d_gl_fixture.h"

// Quads lying on one another in one draw (the dust's layers) come out as the same quads
// drawn one after another, within the rounding of blending once instead of per layer:
// each layer picks its texel and colour, the mask on stage 1 scales its alpha, texels
// with alpha not above 1 are skipped, and the layers mix over or add in their order.
// The promise "Layers in one pass" of render/DeviceMerging.h.
TEST_F(GLDeviceTest, LayersInOneDrawMatchTheSameLayersDrawnInTurn)
{
    IDirect3DTexture8* dust = MakeTexture(4, 1, {0x01FFFFFF, 0x80FF2000, 0xC02080FF, 0x4060FF60});
    IDirect3DTexture8* mask = MakeTexture(2, 1, {0xFFFFFFFF, 0x60FFFFFF});
    device->SetTexture(0, dust);
    device->SetTexture(1, mask);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    const DWORD colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF80FF80, 0xFFFFFFFF};
    // Layer k reads texel k; the left half of the screen sees the mask's clear texel.
    float half = kSize / 2.0f; // the layers' half width: the whole viewport
    auto layer = [&](int k, GLTestVertex* out) {
        const float l = -half - 0.5f, r = half - 0.5f, t = half + 0.5f, b = -half + 0.5f;
        const float u = (k + 0.5f) / 4.0f;
        const GLTestVertex q[4] = {{l, t, 0, colours[k], u, 0.5f, 0.25f, 0.5f},
                                   {r, t, 0, colours[k], u, 0.5f, 0.75f, 0.5f},
                                   {r, b, 0, colours[k], u, 0.5f, 0.75f, 0.5f},
                                   {l, b, 0, colours[k], u, 0.5f, 0.25f, 0.5f}};
        std::memcpy(out, q, sizeof q);
    };
    auto draw = [&](bool together) {
        GLTestVertex vertices[16];
        WORD indices[24];
        for (int k = 0; k < 4; ++k)
        {
            layer(k, &vertices[4 * k]);
            const WORD quad[6] = {0, 1, 2, 0, 2, 3};
            for (int i = 0; i < 6; ++i)
                indices[6 * k + i] = WORD(quad[i] + 4 * k);
        }
        Fill(vertices, sizeof vertices, indices, sizeof indices);
        device->BeginScene();
        if (together)
            ASSERT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 16, 0, 8));
        else
            for (UINT k = 0; k < 4; ++k)
                ASSERT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4 * k, 4, 6 * k, 2));
        device->EndScene();
    };
    for (DWORD dest : {DWORD(D3DBLEND_INVSRCALPHA), DWORD(D3DBLEND_ONE)})
    {
        SCOPED_TRACE(dest);
        device->SetRenderState(D3DRS_DESTBLEND, dest);
        DWORD inTurn[2], together[2];
        ClearAll(0xFF304050);
        draw(false);
        inTurn[0] = Pixel(20, 64);
        inTurn[1] = Pixel(100, 64);
        ClearAll(0xFF304050);
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        draw(true);
        together[0] = Pixel(20, 64);
        together[1] = Pixel(100, 64);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        std::vector<platform::DrawTrace> trace;
        ASSERT_TRUE(platform::LastFrameTrace(device, trace));
        ASSERT_EQ(1u, trace.size());
        EXPECT_NE(std::string::npos, trace[0].states.find("4 layers in one pass")) << "[" << trace[0].states << "] " << trace[0].triangles;
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(NearRgb(inTurn[i], together[i], 2)) << "pixel " << i;
        EXPECT_FALSE(NearRgb(0x304050, together[0], 8)); // the layers did draw
    }

    // Layers over a sixty-fourth of the viewport are not worth a pass's program: drawn in
    // turn, as asked.
    half = kSize / 16.0f;
    ClearAll(0xFF304050);
    draw(false);
    const DWORD inTurn = Pixel(68, 64);
    ClearAll(0xFF304050);
    platform::TraceNextFrame(device);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    draw(true);
    const DWORD together = Pixel(68, 64);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    std::vector<platform::DrawTrace> trace;
    ASSERT_TRUE(platform::LastFrameTrace(device, trace));
    ASSERT_EQ(1u, trace.size());
    EXPECT_EQ(std::string::npos, trace[0].states.find("layers in one pass")) << trace[0].states;
    EXPECT_EQ(inTurn, together);
    EXPECT_NE(0xFF304050u, together); // the layers did draw
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    dust->Release();
    mask->Release();
}

// A still picture (no test, no blend) drawn the same way frame after frame is put back
// from its kept pixels from the third frame on, with the pixels it has with keeping off:
// a backdrop over the whole viewport by a copy, a picture that leaves part of the
// viewport out by blits, which leave the rest as it was. Any change to it (its picture
// filled again, its colours, its place) draws it afresh; keeping off draws it every time.
// The promise "Still picture put back" of render/DeviceMerging.h.
TEST_F(GLDeviceTest, ABackdropDrawnAgainUnchangedIsCopiedWithTheSamePixels)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2654435761u, 8);
    // One frame: the backdrop (scaled, so each pixel mixes texels), then a small quad on
    // it; the trace tells whether the backdrop was copied.
    auto frame = [&](DWORD colour, int left, std::vector<uint32_t>& pixels) {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(D3D_OK, Quad(left, 0, kSize, kSize, 0, colour, 0.1f, 0.2f, 0.9f, 0.7f));
        EndOpening();
        device->SetTexture(0, nullptr);
        EXPECT_EQ(D3D_OK, Quad(40, 40, 60, 60, 0, 0xFF00FF00));
        device->SetTexture(0, picture);
        const std::vector<platform::DrawTrace> trace = ReadBackAndPresent(pixels);
        return trace.size() == 2 && Copied(trace[0]);
    };
    ClearAll(0xFF000000);
    std::vector<uint32_t> first, again, pieceFirst;
    WithoutKeeping([&] {
        EXPECT_FALSE(frame(0xFFFFFFFF, 0, first));
        ClearAll(0xFFFF0000);
        EXPECT_FALSE(frame(0xFFFFFFFF, 1, pieceFirst));
        ClearAll(0xFF000000);
    });
    EXPECT_FALSE(frame(0xFFFFFFFF, 0, again));
    EXPECT_EQ(first, again);
    EXPECT_FALSE(frame(0xFFFFFFFF, 0, again)); // seen twice: kept
    EXPECT_EQ(first, again);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(frame(0xFFFFFFFF, 0, again));
        EXPECT_EQ(first, again);
    }
    WithoutKeeping([&] {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FALSE(frame(0xFFFFFFFF, 0, again));
            EXPECT_EQ(first, again);
        }
    });
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(frame(0xFFFFFFFF, 0, again)); // kept again from the start
    EXPECT_TRUE(frame(0xFFFFFFFF, 0, again));

    std::vector<uint32_t> changed;
    EXPECT_FALSE(frame(0xFF8080FF, 0, changed)); // other colours
    EXPECT_NE(first, changed);
    EXPECT_TRUE(frame(0xFFFFFFFF, 0, again));    // the kept copy still stands for this one
    EXPECT_EQ(first, again);

    // The picture filled again (with the same texels: still drawn afresh).
    D3DLOCKED_RECT r;
    ASSERT_EQ(D3D_OK, picture->LockRect(0, &r, nullptr, 0));
    picture->UnlockRect(0);
    EXPECT_FALSE(frame(0xFFFFFFFF, 0, again));
    EXPECT_EQ(first, again);
    EXPECT_FALSE(frame(0xFFFFFFFF, 0, again));
    EXPECT_TRUE(frame(0xFFFFFFFF, 0, again));
    EXPECT_EQ(first, again);

    // A quad that leaves a column of the viewport out: the column keeps its red.
    ClearAll(0xFFFF0000);
    std::vector<uint32_t> piece;
    EXPECT_FALSE(frame(0xFFFFFFFF, 1, piece));
    EXPECT_FALSE(frame(0xFFFFFFFF, 1, piece));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(frame(0xFFFFFFFF, 1, piece));
        EXPECT_EQ(pieceFirst, piece);
    }
    EXPECT_EQ(0xFFFF0000u, piece[0]);
    EXPECT_EQ(0xFFFF0000u, piece[size_t(kSize) * (kSize - 1)]);
    EXPECT_NE(0xFFFF0000u, piece[1]);
    device->SetTexture(0, nullptr);
    picture->Release();
}

// What a draw left on a stage that is off (a picture bound, an addressing mode: the
// draws before a scene's backdrop change with what is on screen) is not read: the
// backdrop is still put back from its kept copy, with the pixels it has with keeping off.
TEST_F(GLDeviceTest, WhatIsLeftOnAStageThatIsOffDoesNotStopABackdropBeingPutBack)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2654435761u, 8);
    IDirect3DTexture8* leftOver[2] = {MakeTexture(1, 1, {0xFF102030}), MakeTexture(1, 1, {0xFF405060})};
    const struct
    {
        const char* name;
        bool otherPicture, otherAddressing;
    } cases[] = {{"a picture", true, false}, {"an addressing mode", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int n = 0;
        auto frame = [&](std::vector<uint32_t>& pixels) {
            ++n;
            platform::TraceNextFrame(device);
            device->Present(nullptr, nullptr, nullptr, nullptr);
            device->SetTexture(1, leftOver[c.otherPicture ? n % 2 : 0]);
            device->SetTextureStageState(1, D3DTSS_ADDRESSU,
                                         c.otherAddressing && n % 2 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
            EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF, 0.1f, 0.2f, 0.9f, 0.7f));
            EndOpening();
            const std::vector<platform::DrawTrace> trace = ReadBackAndPresent(pixels);
            return !trace.empty() && Copied(trace[0]);
        };
        ClearAll(0xFF000000);
        ExpectPutBackAfterTwoFrames(frame);
    }
    device->SetTexture(1, nullptr);
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* t : leftOver)
        t->Release();
    picture->Release();
}

// A copy is read back from the window a band of rows at a time: a viewport whose height
// is no whole number of bands, lying off the window's edges, is put back with the pixels
// it has with keeping off, and the window around it keeps its own.
TEST_F(GLDeviceTest, AViewportOfAnyHeightIsPutBackWithTheSamePixels)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2654435761u, 8);
    D3DVIEWPORT8 all{0, 0, kSize, kSize, 0.0f, 1.0f};
    for (const D3DVIEWPORT8& box : {D3DVIEWPORT8{3, 5, 117, 101, 0.0f, 1.0f}, D3DVIEWPORT8{0, 1, kSize, 33, 0.0f, 1.0f}})
    {
        SCOPED_TRACE(box.Height);
        auto frame = [&](std::vector<uint32_t>& pixels) {
            platform::TraceNextFrame(device);
            device->Present(nullptr, nullptr, nullptr, nullptr);
            device->SetViewport(&box);
            EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF, 0.1f, 0.2f, 0.9f, 0.7f));
            EndOpening();
            device->SetViewport(&all);
            const std::vector<platform::DrawTrace> trace = ReadBackAndPresent(pixels);
            return !trace.empty() && Copied(trace[0]);
        };
        ClearAll(0xFF302010);
        EXPECT_EQ(0xFF302010u, ExpectPutBackAfterTwoFrames(frame)[0]);
    }
    device->SetTexture(0, nullptr);
    picture->Release();
}

// Two still pictures in a frame (a scene's backdrop and a picture over part of it) are
// both kept and put back, each with the pixels it drew.
TEST_F(GLDeviceTest, TwoStillPicturesInAFrameAreBothPutBack)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2246822519u, 7);
    auto frame = [&](std::vector<uint32_t>& pixels) {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF, 0.1f, 0.2f, 0.9f, 0.7f));
        EndOpening();
        EXPECT_EQ(D3D_OK, Quad(10, 20, 50, 45, 0, 0xFFC0C0FF, 0.7f, 0.1f, 0.2f, 0.8f));
        const std::vector<platform::DrawTrace> trace = ReadBackAndPresent(pixels);
        return static_cast<int>(std::count_if(trace.begin(), trace.end(), Copied));
    };
    ClearAll(0xFF000000);
    std::vector<uint32_t> first, again;
    WithoutKeeping([&] { EXPECT_EQ(0, frame(first)); });
    EXPECT_EQ(0, frame(again));
    EXPECT_EQ(0, frame(again));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(2, frame(again));
        EXPECT_EQ(first, again);
    }
    device->SetTexture(0, nullptr);
    picture->Release();
}

// A kept copy not put back for the wait goes (its screen was left), and its picture, when
// it comes back, is drawn, kept again and put back with the pixels it has with keeping off.
// Under a screen shown over it the copy stays until the next load.
TEST_F(GLDeviceTest, AKeptCopyNotPutBackForTheWaitGoesAndItsPictureIsKeptAgain)
{
    platform::SetIdlePresents(3);
    IDirect3DTexture8* picture = ScatteredStillPicture(2654435761u, 8);
    auto frame = [&](std::vector<uint32_t>& pixels) {
        platform::TraceNextFrame(device);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF, 0.1f, 0.2f, 0.9f, 0.7f));
        EndOpening();
        const std::vector<platform::DrawTrace> trace = ReadBackAndPresent(pixels);
        return !trace.empty() && Copied(trace[0]);
    };
    auto released = [&] {
        platform::DeviceStatistics st;
        EXPECT_TRUE(platform::GetDeviceStatistics(device, st));
        return st.copiesReleased;
    };
    ClearAll(0xFF000000);
    std::vector<uint32_t> first, again;
    WithoutKeeping([&] { EXPECT_FALSE(frame(first)); });
    EXPECT_FALSE(frame(again));
    EXPECT_FALSE(frame(again));
    EXPECT_TRUE(frame(again));
    enum class Before
    {
        Nothing,
        ScreenOver, // a screen shown over the picture's: the copy stays however long
        Load,       // the load ends that hold
    };
    const struct
    {
        int framesWithout;
        uint64_t copiesGone;
        std::vector<bool> copiedOnReturn;
        Before before;
    } cases[] = {
        {2, 0, {true}, Before::Nothing},               // within the wait: put back at once
        {3, 1, {false, false, true}, Before::Nothing}, // the copy went: drawn twice, then put back
        {8, 0, {true}, Before::ScreenOver},
        {3, 1, {false, false, true}, Before::Load},
    };
    for (const auto& c : cases)
    {
        const uint64_t before = released();
        if (c.before == Before::ScreenOver)
        {
            EXPECT_TRUE(platform::ScreenOver(device));
        }
        if (c.before == Before::Load)
        {
            EXPECT_TRUE(platform::ScreenLoading(device));
        }
        // A traced frame begins with a present of its own: one frame without the picture.
        for (int i = 1; i < c.framesWithout; ++i)
        {
            ClearAll(0xFF202020);
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        for (bool copied : c.copiedOnReturn)
        {
            EXPECT_EQ(copied, frame(again)) << c.framesWithout;
            EXPECT_EQ(first, again) << c.framesWithout;
        }
        EXPECT_EQ(c.copiesGone, released() - before) << c.framesWithout;
    }
    device->SetTexture(0, nullptr);
    picture->Release();
}

// A picture drawn in pieces around a hole (a form over a scene) is put back with the
// pixels its triangles drew: upright pieces by blits, also where an edge runs along or
// next to a row or column of pixel centres (the rasteriser's snapping and fill rule
// decide those pixels: a scaled window puts layout edges there), a tilted piece by its
// triangles. The hole keeps what lay under it.
// The promise "Picture in pieces" of render/DeviceMerging.h.
TEST_F(GLDeviceTest, APictureInPiecesIsPutBackWithThePixelsItsTrianglesDrew)
{
    struct Case
    {
        const char* name;
        float left, right, top, bottom; // the hole, in pixels from the top-left
        bool tilted;                    // a tilted piece in the hole too
        const char* putBack;            // how the trace says it was put back
    };
    const Case cases[] = {
        {"edges between centres", 30.25f, 80.75f, 20.6f, 60.2f, false, "copied"},
        {"an edge on a column of centres", 30.5f, 80.75f, 20.6f, 60.2f, false, "copied"},
        {"every edge on centres", 30.5f, 80.5f, 20.5f, 60.5f, false, "copied"},
        // A 64th of a pixel off the centres (a window of 800 x 600 puts the menu's
        // edges there): clear of the rasteriser's snapping.
        {"edges just off centres", 30.515625f, 80.484375f, 20.515625f, 60.484375f, false, "copied"},
        // Half a step of the rasteriser's snapping (1/256 px) off: it may go either way.
        {"an edge half a step off a centre", 30.501953125f, 80.75f, 20.6f, 60.2f, false, "copied by its triangles"},
        {"a tilted piece", 30.25f, 80.75f, 20.6f, 60.2f, true, "copied by its triangles"},
    };
    IDirect3DTexture8* picture = ScatteredStillPicture(2654435761u, 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<GLTestVertex> vertices;
        std::vector<WORD> indices;
        auto corner = [&](float x, float y) {
            const float half = kSize / 2.0f, u = x / kSize, v = y / kSize;
            vertices.push_back(GLTestVertex{x - 0.5f - half, half - y + 0.5f, 0.0f, 0xFFFFFFFF, u, v, u, v});
        };
        auto piece = [&](float x0, float y0, float x1, float y1, float tilt) {
            const WORD at = static_cast<WORD>(vertices.size());
            corner(x0 + tilt, y0);
            corner(x1, y0 + tilt);
            corner(x1 - tilt, y1);
            corner(x0, y1 - tilt);
            for (const WORD n : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<WORD>(at + n));
        };
        const float size = kSize;
        piece(0, 0, size, c.top, 0);
        piece(0, c.bottom, size, size, 0);
        piece(0, c.top, c.left, c.bottom, 0);
        piece(c.right, c.top, size, c.bottom, 0);
        if (c.tilted)
            piece(c.left + 10, c.top + 10, c.right - 10, c.bottom - 10, 5);
        // Each frame clears to `under` first: the hole shows it.
        auto frame = [&](DWORD under, std::vector<uint32_t>& pixels) {
            Fill(vertices.data(), static_cast<UINT>(vertices.size() * sizeof(GLTestVertex)), indices.data(),
                 static_cast<UINT>(indices.size() * sizeof(WORD)));
            return TracedDraw(
                       [&] {
                           ClearAll(under);
                           device->BeginScene();
                           device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices.size()), 0,
                                                        static_cast<UINT>(indices.size() / 3));
                           device->EndScene();
                       },
                       0, 0, kSize, kSize, pixels) == c.putBack;
        };
        const DWORD red = 0xFFFF0000, blue = 0xFF0000FF;
        std::vector<uint32_t> first, again;
        WithoutKeeping([&] { EXPECT_FALSE(frame(red, first)); });
        EXPECT_FALSE(frame(red, again));
        EXPECT_EQ(first, again);
        EXPECT_FALSE(frame(red, again));
        EXPECT_EQ(first, again);
        EXPECT_EQ(red, first[size_t(c.top + 2) * kSize + size_t(c.left + 2)]);
        EXPECT_NE(red, first[size_t(c.top - 2) * kSize + size_t(c.left + 2)]);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(frame(blue, again));
            size_t wrong = 0;
            for (size_t p = 0; p < first.size(); ++p)
                wrong += again[p] != (first[p] == red ? blue : first[p]);
            EXPECT_EQ(0u, wrong);
        }
    }
    device->SetTexture(0, nullptr);
    picture->Release();
}

// A frame's opening (a backdrop over the whole viewport and the draws over it that use no
// depth) drawn the same way again is put back from its kept pixels from the third frame
// on. A draw in it that changes is drawn afresh, and a texture filled again while the
// opening is held is read by the held draws as it was when they were asked for.
// The promise "Opening put back" of render/DeviceMerging.h.
TEST_F(GLDeviceTest, AnOpeningDrawnAgainUnchangedIsPutBackWithTheSamePixels)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2654435761u, 8);
    auto frame = [&](DWORD haze, const std::function<void()>& meanwhile, std::vector<uint32_t>& pixels) {
        BeginOpeningFrame(picture, haze);
        meanwhile();
        const std::vector<platform::DrawTrace> trace = FinishOpeningFrame(pixels);
        return trace.size() == 2 && trace[0].pictures.find("opening") != std::string::npos &&
               trace[0].applied == "copied";
    };
    const auto nothing = [] {};
    const DWORD haze = 0x80FFFF00, otherHaze = 0x80FF00FF;
    ClearAll(0xFF000000);
    std::vector<uint32_t> first, again, changed;
    WithoutKeeping([&] {
        EXPECT_FALSE(frame(haze, nothing, first));
        EXPECT_FALSE(frame(otherHaze, nothing, changed));
        EXPECT_FALSE(frame(otherHaze, nothing, again));
    });
    EXPECT_NE(first, changed);
    EXPECT_FALSE(frame(haze, nothing, again));
    EXPECT_FALSE(frame(haze, nothing, again)); // the same twice: kept
    EXPECT_EQ(first, again);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(frame(haze, nothing, again));
        EXPECT_EQ(first, again);
    }

    // An opening that held and changes is drawn and kept at once: the next frame like it
    // is put back.
    EXPECT_FALSE(frame(otherHaze, nothing, again));
    EXPECT_EQ(changed, again);
    EXPECT_TRUE(frame(otherHaze, nothing, again));
    EXPECT_EQ(changed, again);

    // The picture filled with other texels after the backdrop was asked for: the backdrop
    // still shows the texels it was asked with (made then, or put back when the opening is
    // the one kept), the next frame the new ones.
    const auto refill = [&] {
        D3DLOCKED_RECT r;
        ASSERT_EQ(D3D_OK, picture->LockRect(0, &r, nullptr, 0));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = 0xFF204060;
        picture->UnlockRect(0);
    };
    EXPECT_FALSE(frame(haze, refill, again));
    EXPECT_EQ(first, again);
    EXPECT_FALSE(frame(haze, nothing, again));
    EXPECT_NE(first, again);
    device->SetTexture(0, nullptr);
    picture->Release();
}

// Layers over the whole viewport (a scene's sun rays) that follow the kept part of an
// opening are composed straight over its kept pixels, in one pass, with the pixels they
// give with keeping off (every layer blended onto the back buffer in turn).
// The promise "Layers over the kept opening" of render/DeviceMerging.h.
TEST_F(GLDeviceTest, LayersAfterAKeptOpeningAreComposedOverItWithTheSamePixels)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2246822519u, 7);
    IDirect3DTexture8* rays = MakeTexture(4, 1, {0x00FFFFFF, 0x80FF2000, 0xFF2080FF, 0x4060FF60});
    // Two layers over the whole viewport, moved along the rays picture by `shift`.
    auto layers = [&](float shift) {
        const float half = kSize / 2.0f, l = -half - 0.5f, r = half - 0.5f, t = half + 0.5f, b = -half + 0.5f;
        GLTestVertex v[8];
        WORD indices[12];
        for (int k = 0; k < 2; ++k)
        {
            const float u0 = shift + 0.3f * k, u1 = u0 + 1.7f;
            const GLTestVertex q[4] = {{l, t, 0, 0xFFFFFFFF, u0, 0.5f, 0, 0}, {r, t, 0, 0xFFFFFFFF, u1, 0.5f, 0, 0},
                                       {r, b, 0, 0xFFFFFFFF, u1, 0.5f, 0, 0}, {l, b, 0, 0xFFFFFFFF, u0, 0.5f, 0, 0}};
            std::memcpy(&v[4 * k], q, sizeof q);
            const WORD quad[6] = {0, 1, 2, 0, 2, 3};
            for (int i = 0; i < 6; ++i)
                indices[6 * k + i] = WORD(quad[i] + 4 * k);
        }
        Fill(v, sizeof v, indices, sizeof indices);
        device->SetTexture(0, rays);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->BeginScene();
        EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 4));
        device->EndScene();
    };
    // The backdrop and a haze over it stay; the layers move every frame.
    auto frame = [&](float shift, std::vector<uint32_t>& pixels) {
        BeginOpeningFrame(picture, 0x80FFFF00);
        layers(shift);
        const std::vector<platform::DrawTrace> trace = FinishOpeningFrame(pixels);
        return !trace.empty() && trace[0].applied == "composed over the kept pixels";
    };
    ClearAll(0xFF000000);
    std::vector<uint32_t> composed, blended;
    WithoutKeeping([&] {
        for (float shift : {0.0f, 0.1f, 0.2f})
            EXPECT_FALSE(frame(shift, blended));
    });
    EXPECT_FALSE(frame(0.0f, composed));
    EXPECT_FALSE(frame(0.1f, composed)); // the backdrop and haze kept
    EXPECT_TRUE(frame(0.2f, composed));
    ASSERT_EQ(composed.size(), blended.size());
    int off = 0;
    for (size_t i = 0; i < composed.size(); ++i)
        off += !NearRgb(blended[i], composed[i], 1);
    EXPECT_EQ(0, off);
    device->SetTexture(0, nullptr);
    picture->Release();
    rays->Release();
}

// A screen-wide layer drawn right after the layers composed over a kept opening, on the
// same mask at the same coordinates with the same blend (a scene's dust through its tile
// after its sun rays), joins their pass with the pixels of drawing it in turn: its own
// picture point-sampled and wrapped, its own stage operations, the shared alpha test. One
// on another mask, or not over the whole screen, is drawn on its own as before.
// The promise "Layer joining the pass" of render/DeviceMerging.h.
TEST_F(GLDeviceTest, ALayerOnTheSameMaskJoinsTheLayersComposedOverAKeptOpening)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2246822519u, 7);
    IDirect3DTexture8* rays = MakeTexture(4, 1, {0x00FFFFFF, 0x80FF2000, 0xFF2080FF, 0x4060FF60});
    IDirect3DTexture8* mask = MakeTexture(4, 2, {0xFFFFFFFF, 0x80FF8040, 0x00000000, 0xC040C0FF, 0x01FFFFFF,
                                                 0xFF80FF80, 0x40FFFFFF, 0xFF2040FF});
    IDirect3DTexture8* maskCopy = MakeTexture(4, 2, {0xFFFFFFFF, 0x80FF8040, 0x00000000, 0xC040C0FF, 0x01FFFFFF,
                                                     0xFF80FF80, 0x40FFFFFF, 0xFF2040FF});
    IDirect3DTexture8* otherMask = MakeTexture(1, 1, {0xFFFFFFFF});
    std::vector<DWORD> motes(16, 0);
    motes[1] = 0xFFFF8000;
    motes[6] = 0xFF40FF40;
    motes[11] = 0xFFFFFFFF;
    motes[12] = 0xFF102030;
    IDirect3DTexture8* dust = MakeTexture(4, 4, motes);
    struct Case
    {
        const char* name;
        IDirect3DTexture8* dustMask;
        float dustRight; // the dust quad's right edge, as a share of the screen
        bool joins;
    };
    const Case cases[] = {{"the same mask over the screen", mask, 1.0f, true},
                          {"another mask of the same texels", maskCopy, 1.0f, false},
                          {"another mask", otherMask, 1.0f, false},
                          {"part of the screen", mask, 0.5f, false}};
    const float half = kSize / 2.0f, l = -half - 0.5f, r = half - 0.5f, t = half + 0.5f, b = -half + 0.5f;
    // Two ray layers over the screen and the dust quad after them, moved by `shift`.
    auto layers = [&](const Case& c, float shift) {
        GLTestVertex v[12];
        WORD indices[18];
        const WORD quad[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 3; ++k)
        {
            const float u0 = k < 2 ? shift + 0.3f * k : shift - 0.7f, u1 = k < 2 ? u0 + 1.7f : u0 + 2.5f;
            const float right = k < 2 ? r : l + (r - l) * c.dustRight, mr = k < 2 ? 1.0f : c.dustRight;
            const float v0 = k < 2 ? 0.5f : 0.2f, v1 = k < 2 ? 0.5f : 2.1f;
            const GLTestVertex q[4] = {{l, t, 0, 0xFFFFFFFF, u0, v0, 0, 0},
                                       {right, t, 0, 0xFFFFFFFF, u1, v0, mr, 0},
                                       {right, b, 0, 0xFFFFFFFF, u1, v1, mr, 0.75f},
                                       {l, b, 0, 0xFFFFFFFF, u0, v1, 0, 0.75f}};
            std::memcpy(&v[4 * k], q, sizeof q);
            for (int i = 0; i < 6; ++i)
                indices[6 * k + i] = WORD(quad[i] + 4 * k);
        }
        Fill(v, sizeof v, indices, sizeof indices);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        device->SetRenderState(D3DRS_ALPHAREF, 1);
        const DWORD second[][2] = {{D3DTSS_COLOROP, D3DTOP_MODULATE},  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                   {D3DTSS_COLORARG2, D3DTA_CURRENT},  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                                   {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},  {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                                   {D3DTSS_MAGFILTER, D3DTEXF_LINEAR}, {D3DTSS_MINFILTER, D3DTEXF_LINEAR},
                                   {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP}};
        for (const auto& st : second)
            device->SetTextureStageState(1, D3DTEXTURESTAGESTATETYPE(st[0]), st[1]);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetTexture(0, rays);
        device->SetTexture(1, mask);
        device->BeginScene();
        EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 4));
        // The dust: its texels wrapped and point-sampled, its alpha the vertex's.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        device->SetTexture(0, dust);
        device->SetTexture(1, c.dustMask);
        EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 8, 4, 12, 2));
        device->EndScene();
        // Back to the opening's own: one stage, linear, no alpha test.
        device->SetTexture(1, nullptr);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    };
    // The trace's first draw when it is the layers composed over the kept pixels.
    auto frame = [&](const Case& c, float shift, std::vector<uint32_t>& pixels) {
        BeginOpeningFrame(picture, 0x80FFFF00);
        layers(c, shift);
        const std::vector<platform::DrawTrace> trace = FinishOpeningFrame(pixels);
        return !trace.empty() && trace[0].applied == "composed over the kept pixels" ? trace[0].pictures
                                                                                      : std::string();
    };
    // Within `tolerance` per channel at every pixel.
    auto near = [](const std::vector<uint32_t>& expected, const std::vector<uint32_t>& actual, int tolerance) {
        int off = 0;
        for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
            off += !NearRgb(expected[i], actual[i], tolerance);
        return expected.size() == actual.size() && off == 0;
    };
    std::vector<uint32_t> keptPixels[std::size(cases)];
    for (size_t n = 0; n < std::size(cases); ++n)
    {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        ClearAll(0xFF000000);
        std::vector<uint32_t> blended;
        WithoutKeeping([&] {
            for (float shift : {0.0f, 0.1f, 0.2f})
                frame(c, shift, blended);
        });
        std::vector<uint32_t>& composed = keptPixels[n];
        frame(c, 0.0f, composed);
        frame(c, 0.1f, composed); // the backdrop and haze kept
        const std::string first = frame(c, 0.2f, composed);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(c.joins, first.find("the next draw joined") != std::string::npos) << first;
        // The stages' products round once a stage when drawn in turn, not in a pass.
        EXPECT_TRUE(near(blended, composed, 2));
        EXPECT_NE(blended, std::vector<uint32_t>(blended.size(), blended[0]));
    }
    // Joined, the pixels of the two passes it replaces (the same texels on another mask).
    EXPECT_TRUE(near(keptPixels[1], keptPixels[0], 1));
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* texture : {picture, rays, mask, maskCopy, otherMask, dust})
        texture->Release();
}

// One quad over the whole viewport blended premultiplied "over" (a scene's dust laid
// through its tile: the mask's colour times its replicated alpha, times the tile's
// premultiplied texels, read texel for pixel) right after the kept part of an opening, or
// right after a kept backdrop alone (the museum's picture), is composed straight over the
// kept pixels in one pass, with the pixels of blending it onto them; one over part of
// the viewport is drawn on its own as before.
// The promise "One quad over the kept opening" of render/DeviceMerging.h.
TEST_F(GLDeviceTest, APremultipliedQuadAfterAKeptOpeningIsComposedOverItWithTheSamePixels)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2246822519u, 7);
    IDirect3DTexture8* mask = MakeTexture(4, 2, {0xFFFFFFFF, 0x80FF8040, 0x00000000, 0xC040C0FF, 0x01FFFFFF,
                                                 0xFF80FF80, 0x40FFFFFF, 0xFF2040FF});
    IDirect3DTexture8* tile = MakeTexture(4, 4, {0x80402010, 0, 0xFFFF8000, 0, 0, 0x40404040, 0, 0x20200010, 0,
                                                 0xFF102030, 0, 0, 0xC0C0C0C0, 0, 0x10000810, 0});
    const float half = kSize / 2.0f, l = -half - 0.5f, r = half - 0.5f, t = half + 0.5f, b = -half + 0.5f;
    auto dust = [&](float share, float shift) {
        const float right = l + (r - l) * share;
        const GLTestVertex v[4] = {{l, t, 0, 0xFFFFFFFF, 0, 0, shift, 0},
                                   {right, t, 0, 0xFFFFFFFF, share, 0, shift + 16.0f * share, 0},
                                   {right, b, 0, 0xFFFFFFFF, share, 0.75f, shift + 16.0f * share, 16.0f},
                                   {l, b, 0, 0xFFFFFFFF, 0, 0.75f, shift, 16.0f}};
        const WORD indices[6] = {0, 1, 2, 0, 2, 3};
        Fill(v, sizeof v, indices, sizeof indices);
        const DWORD first[][2] = {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                                  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                  {D3DTSS_COLORARG2, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE},
                                  {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                                  {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}};
        const DWORD second[][2] = {{D3DTSS_COLOROP, D3DTOP_MODULATE},  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                   {D3DTSS_COLORARG2, D3DTA_CURRENT},  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                                   {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},  {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                                   {D3DTSS_MAGFILTER, D3DTEXF_POINT},  {D3DTSS_MINFILTER, D3DTEXF_POINT},
                                   {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP}, {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
                                   {D3DTSS_TEXCOORDINDEX, 1}};
        for (const auto& st : first)
            device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(st[0]), st[1]);
        for (const auto& st : second)
            device->SetTextureStageState(1, D3DTEXTURESTAGESTATETYPE(st[0]), st[1]);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTexture(0, mask);
        device->SetTexture(1, tile);
        device->BeginScene();
        EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2));
        device->EndScene();
        // Back to the opening's own: one stage, texture times diffuse.
        device->SetTexture(1, nullptr);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    };
    struct Case
    {
        float share; // of the viewport's width the quad covers
        bool haze;   // a still shape between the backdrop and the quad
    };
    // Whether the frame's first draw made is the quad composed over the kept pixels.
    auto frame = [&](const Case& c, float shift, std::vector<uint32_t>& pixels) {
        if (c.haze)
            BeginOpeningFrame(picture, 0x80FFFF00);
        else
        {
            platform::TraceNextFrame(device);
            device->Present(nullptr, nullptr, nullptr, nullptr);
            device->SetTexture(0, picture);
            device->SetRenderState(D3DRS_ZENABLE, 0);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
            EXPECT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFFFFFFFF, 0.1f, 0.2f, 0.9f, 0.7f));
        }
        dust(c.share, shift);
        const std::vector<platform::DrawTrace> trace = FinishOpeningFrame(pixels);
        return !trace.empty() && trace[0].applied == "composed over the kept pixels";
    };
    for (const Case& c : {Case{1.0f, true}, Case{0.5f, true}, Case{1.0f, false}, Case{0.5f, false}})
    {
        SCOPED_TRACE(testing::Message() << c.share << (c.haze ? " over a haze" : " over the backdrop alone"));
        ClearAll(0xFF000000);
        std::vector<uint32_t> composed, blended;
        WithoutKeeping([&] {
            for (float shift : {0.0f, 0.25f, 0.5f})
                EXPECT_FALSE(frame(c, shift, blended));
        });
        frame(c, 0.0f, composed);
        frame(c, 0.25f, composed); // the backdrop (and haze) kept
        EXPECT_EQ(c.share == 1.0f, frame(c, 0.5f, composed));
        ASSERT_EQ(composed.size(), blended.size());
        int off = 0;
        for (size_t i = 0; i < composed.size(); ++i)
            off += !NearRgb(blended[i], composed[i], 2);
        EXPECT_EQ(0, off);
        EXPECT_NE(blended, std::vector<uint32_t>(blended.size(), blended[0]));
    }
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* texture : {picture, mask, tile})
        texture->Release();
}

// Still shapes blended "over" layers that change every frame (a scene's frame and the
// board's back over its drifting dust) are kept on their own and put back over the moving
// layers in one pass, within 2 of drawing them in turn: where they overlap, where their
// alpha test turns fragments away, where an edge runs through pixel centres, and over
// added layers whose sums clamp. So are they when a moving draw that tests and writes
// depth comes between (a location's lit ornaments end the frame's opening). Shapes that
// change are drawn as asked, and kept again once they hold; so are shapes whose kept copy
// went while their screen was away.
// The promise "Still shapes over moving layers" of render/DeviceMerging.h.
TEST_F(GLDeviceTest, StillShapesOverMovingLayersArePutBackWithThePixelsTheyDraw)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2654435761u, 8);
    IDirect3DTexture8* shape = MakeTexture(4, 4, {0x00FF0000, 0x30FF8000, 0x41FFFF00, 0x80C0FF40,   //
                                                  0xFF2040FF, 0xC000FF80, 0x3F8080FF, 0x90FFFFFF,   //
                                                  0x10FFFFFF, 0xE0FF40C0, 0x60A0A0A0, 0xFF000000,   //
                                                  0x45403020, 0x00000000, 0xB0204060, 0x7010F0F0});
    const struct
    {
        bool depthBetween; // a moving quad that tests and writes depth before the shapes
        std::string kept;  // how the trace names the kept shapes
    } cases[] = {{false, "the opening's last "}, {true, "a run of still shapes "}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kept);
        // The backdrop, a glow added over it that moves `step` pixels, then two shapes
        // over both; what the trace says of the kept shapes ("" when drawn as asked).
        auto frame = [&](int step, DWORD tint, std::vector<uint32_t>& pixels) {
            BeginOpeningFrame(picture, 0x80FFFF00);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            ShapeQuad(10.0f + step, 10, 90.0f + step, 100, 0xE0C0A0FF);
            if (c.depthBetween)
                DepthTestedQuad(step);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
            device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
            device->SetRenderState(D3DRS_ALPHAREF, 0x40);
            device->SetTexture(0, shape);
            ShapeQuad(20.5f, 30.25f, 100.0f, 90.5f, tint);
            ShapeQuad(50.0f, 60.5f, 110.5f, 120.0f, 0xFFFFFFFF);
            device->SetTexture(0, nullptr);
            device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
            std::string kept;
            for (const platform::DrawTrace& t : FinishOpeningFrame(pixels))
                if (t.applied.find("kept tail") != std::string::npos)
                    kept += (kept.empty() ? "" : ", ") + t.pictures + ": " + t.applied;
            return kept;
        };
        const DWORD tint = 0xFFFFFFFF, otherTint = 0xC080FF80;
        ClearAll(0xFF000000);
        std::vector<uint32_t> drawn[8], kept;
        WithoutKeeping([&] {
            for (int step = 0; step < 8; ++step)
                EXPECT_EQ("", frame(step, step < 4 ? tint : otherTint, drawn[step]));
        });
        auto off = [&](const std::vector<uint32_t>& expected) { return PixelsApart(expected, kept, 2); };
        const std::string put = c.kept + "2 draws: kept tail put back";
        const std::string both = c.kept + "2 draws: drawn into the kept tail, " + put;
        // In the opening, one shape changed leaves the one after it the same: kept on
        // its own. A run of shapes changed is drawn as asked.
        const std::string oneChanged =
            c.depthBetween ? ""
                           : c.kept + "1 draws: drawn into the kept tail, " + c.kept + "1 draws: kept tail put back";
        const struct
        {
            DWORD tint;
            std::string shapes;
        } frames[] = {{tint, ""}, {tint, both}, {tint, put}, {tint, put}, {otherTint, oneChanged}, {otherTint, both}};
        for (int step = 0; step < 6; ++step)
        {
            SCOPED_TRACE(step);
            EXPECT_EQ(frames[step].shapes, frame(step, frames[step].tint, kept));
            EXPECT_EQ(0, off(drawn[step]));
        }
        EXPECT_NE(drawn[3], drawn[4]);

        // The kept copy goes when not put back for the wait: the shapes are drawn as asked
        // when they come back, then kept again.
        platform::SetIdlePresents(3);
        for (int i = 0; i < 4; ++i)
        {
            ClearAll(0xFF000000);
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        const std::string afterTheWait[] = {"", both};
        for (int step = 6; step < 8; ++step)
        {
            SCOPED_TRACE(step);
            EXPECT_EQ(afterTheWait[step - 6], frame(step, otherTint, kept));
            EXPECT_EQ(0, off(drawn[step]));
        }
        platform::SetIdlePresents(0);
    }
    device->SetTexture(0, nullptr);
    picture->Release();
    shape->Release();
}

// Where the kept still shapes hide all beneath (an opaque picture drawn "over"), they
// are put back by copies of their pixels and the rest in the blended pass: the frame
// shows the pixels drawing them in turn gives, where a translucent shape overlaps the
// opaque one and where an edge runs through pixel centres.
// The promise "Still shapes over moving layers" of render/DeviceMerging.h, where they
// hide all beneath.
TEST_F(GLDeviceTest, OpaqueStillShapesArePutBackByCopiesWithThePixelsTheyDraw)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(2246822519u, 8);
    // Opaque but for its last texel, so that the shape is blended as a whole and left of
    // that texel hides all beneath.
    IDirect3DTexture8* opaque = MakeTexture(4, 1, {0xFFFF8040, 0xFF2080C0, 0xFF40FF40, 0xFEC0C0C0});
    IDirect3DTexture8* shape = MakeTexture(2, 2, {0x80FF0000, 0x30FF8000, 0xFF2040FF, 0x00000000});
    auto frame = [&](int step, std::vector<uint32_t>& pixels) {
        return StillShapesFrame(picture, step, {{opaque, 8.5f, 12.25f, 100.0f, 90.5f}, {shape, 50.0f, 60.5f, 120.5f, 126.0f}},
                                pixels);
    };
    ClearAll(0xFF000000);
    std::vector<uint32_t> drawn[4], kept;
    WithoutKeeping([&] {
        for (int step = 0; step < 4; ++step)
            EXPECT_FALSE(frame(step, drawn[step]));
    });
    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        EXPECT_EQ(step >= 1, frame(step, kept));
        EXPECT_EQ(0, PixelsApart(drawn[step], kept, 2));
    }
    EXPECT_NE(drawn[0], drawn[3]);
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* texture : {picture, opaque, shape})
        texture->Release();
}

// Where a screen loads, one pair of copies (the copy and its flat copy) is made, as
// large as the window, and held however long the screen waits: the first still shapes
// kept in play after it, opaque and translucent, whether they end the opening or make a
// run of their own, make no copy of their own and show the pixels drawing them in turn
// gives.
TEST_F(GLDeviceTest, TheTailsCopiesAreMadeWhereAScreenLoadsAndServeTheFirstShapesKept)
{
    IDirect3DTexture8* picture = ScatteredStillPicture(3266489917u, 8);
    IDirect3DTexture8* opaque = MakeTexture(2, 1, {0xFF40C080, 0xF0C04020});
    IDirect3DTexture8* shape = MakeTexture(2, 2, {0x90FF0000, 0x30FF8000, 0xFF2040FF, 0x00000000});
    for (const bool run : {false, true})
    {
        SCOPED_TRACE(run ? "a run of shapes" : "the opening's tail");
        auto frame = [&](int step, std::vector<uint32_t>& pixels) {
            return StillShapesFrame(picture, step,
                                    {{opaque, 30.5f, 20.25f, 110.0f, 70.5f}, {shape, 60.0f, 50.5f, 121.5f, 117.0f}},
                                    pixels, run);
        };
        ClearAll(0xFF000000);
        std::vector<uint32_t> drawn[4], kept;
        WithoutKeeping([&] {
            for (int step = 0; step < 4; ++step)
                EXPECT_FALSE(frame(step, drawn[step]));
        });
        EXPECT_EQ(D3D_OK, Quad(0, 0, 8, 8, 0, 0xFFFFFFFF)); // keeping on again, before the load
        platform::SetIdlePresents(3);
        platform::DeviceStatistics before, loaded, played;
        ASSERT_TRUE(platform::GetDeviceStatistics(device, before));
        EXPECT_TRUE(platform::ScreenLoading(device));
        ASSERT_TRUE(platform::GetDeviceStatistics(device, loaded));
        EXPECT_LE(loaded.tailCopiesMade, before.tailCopiesMade + 2);
        for (int i = 0; i < 5; ++i)
        {
            ClearAll(0xFF000000);
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        for (int step = 0; step < 4; ++step)
        {
            SCOPED_TRACE(step);
            EXPECT_EQ(step >= 1, frame(step, kept));
            EXPECT_EQ(0, PixelsApart(drawn[step], kept, 2));
        }
        ASSERT_TRUE(platform::GetDeviceStatistics(device, played));
        EXPECT_EQ(loaded.tailCopiesMade, played.tailCopiesMade);
        platform::SetIdlePresents(0);
    }
    for (IDirect3DTexture8* texture : {picture, opaque, shape})
        texture->Release();
}

// Keeping switched off while a frame's opening is held: the held draws are made first,
// and the draw that came then keeps its own tests and blend (a haze blended over the
// backdrop still blends, rather than taking the backdrop's opaque state).
TEST_F(GLDeviceTest, KeepingSwitchedOffWhileAnOpeningIsHeldLeavesTheNextDrawItsOwnBlend)
{
    ClearAll(0xFF000000);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    ASSERT_EQ(D3D_OK, Quad(0, 0, kSize, kSize, 0, 0xFF0000FF)); // the opening's backdrop, held
    platform::SetFrameKeeping(false);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(D3D_OK, Quad(0, 0, 64, 64, 0, 0x80FF0000));
    EXPECT_TRUE(NearRgb(0x80007F, Pixel(10, 10), 2));
    EXPECT_TRUE(NearRgb(0x0000FF, Pixel(100, 100), 0));
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
}
