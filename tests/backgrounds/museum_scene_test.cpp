// The museum scene: its dust layers drift every frame and wrap on a fixed clock, their count is
// kept to a sane range, the rays turn once in twelve seconds, and the dust is drawn
// through its mask with the states put back.
#include "backgrounds/BackgroundMuseum.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "backgrounds/SparseCover.h"
#include "render/SpriteShape.h"
#include "tests/backgrounds/scene_fixture.h"

namespace {

using scene_test::SceneTest;

class MuseumScene : public SceneTest
{
protected:
    void Make(const std::string& cfg)
    {
        museum.SetResources(rec.device, rec.vertexBuffer, rec.indexBuffer);
        museum.SetShared(list, {}, {}, {}, {});
        museum.LoadSettings(cfg.c_str());
        museum.Init();
    }
    CBackgroundMuseum museum;
};

TEST_F(MuseumScene, DustLayersDriftTurnedAQuarterEachAndWrapOnAFixedClock)
{
    Make(NoCfg());
    const CUV expected[4] = {{-0.001f, 0.002f}, {-0.002f, -0.001f}, {0.001f, -0.002f}, {0.002f, 0.001f}};
    ASSERT_EQ(museum.dustVelocities.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(museum.dustVelocities[k].u, expected[k].u) << k;
        EXPECT_FLOAT_EQ(museum.dustVelocities[k].v, expected[k].v) << k;
    }
    // Layer 0 moves left and up in the texture; from 0.0005 it wraps below 0 to just under 1.
    museum.dustOffsets[0] = {0.0005f, 0.9995f};
    museum.Update(1.0f);
    EXPECT_NEAR(museum.dustOffsets[0].u, 0.9995f, 1e-5f);
    EXPECT_NEAR(museum.dustOffsets[0].v, 0.0015f, 1e-5f);
    // The vertices follow: vertex 0 at the offset, vertex 2 at offset + (s, 0.75 s).
    EXPECT_NEAR(museum.dustVertices[0].u, 0.9995f, 1e-5f);
    EXPECT_NEAR(museum.dustVertices[2].u, 0.9995f + 4.0f, 1e-4f);
    EXPECT_NEAR(museum.dustVertices[2].v, 0.0015f + 3.0f, 1e-4f);
    // The mask's coordinates stay on the screen's part of it.
    EXPECT_FLOAT_EQ(museum.dustVertices[2].u2, 1.0f);
    EXPECT_FLOAT_EQ(museum.dustVertices[2].v2, 0.75f);
}

// The dust moves every frame, by its velocity times the frame's time and no more: two
// frames in a row never show the same dust, nor a jump.
TEST_F(MuseumScene, DustMovesEveryFrameByOneFramesMotion)
{
    Make(NoCfg());
    for (const float dt : {0.0167f, 0.01f, 0.033f})
        for (int frame = 0; frame < 30; ++frame)
        {
            std::vector<CUV> before = museum.dustOffsets;
            museum.Update(dt);
            for (size_t k = 0; k < before.size(); ++k)
            {
                // Through a wrap the offset jumps by one whole repeat, which the picture does not show.
                auto moved = [](float to, float from) {
                    const float d = to - from;
                    return d > 0.5f ? d - 1.0f : (d < -0.5f ? d + 1.0f : d);
                };
                EXPECT_NEAR(moved(museum.dustOffsets[k].u, before[k].u), museum.dustVelocities[k].u * dt, 1e-6f)
                    << "layer " << k << " frame " << frame;
                EXPECT_NEAR(moved(museum.dustOffsets[k].v, before[k].v), museum.dustVelocities[k].v * dt, 1e-6f)
                    << "layer " << k << " frame " << frame;
                EXPECT_FLOAT_EQ(museum.dustVertices[4 * k].u, museum.dustOffsets[k].u);
            }
        }
}

TEST_F(MuseumScene, DustLayerCountIsKeptToItsRangeAndNoLayersDrawNothing)
{
    struct Case
    {
        const char* count;
        int32_t layers;
    } cases[] = {{"-3", 0}, {"0", 0}, {"2", 2}, {"100000", CBackgroundMuseum::kMaxDustLayers}};
    for (const Case& c : cases)
    {
        CBackgroundMuseum scene;
        scene.SetResources(rec.device, rec.vertexBuffer, rec.indexBuffer);
        scene.LoadSettings(Cfg(std::string("[Museum]\nDustLayersCount=") + c.count + "\n").c_str());
        scene.Init();
        EXPECT_EQ(scene.dustLayersCount, c.layers) << c.count;
        EXPECT_EQ(scene.dustVertices.size(), size_t(4 * c.layers)) << c.count;
        rec.ClearCalls();
        const DWORD cursor = rec.vertexBuffer->cursor;
        EXPECT_EQ(scene.Render(), 0);
        EXPECT_EQ(rec.Draws().size(), c.layers ? 1u : 0u) << c.count;
        EXPECT_EQ(rec.vertexBuffer->cursor, cursor + DWORD(4 * c.layers)) << c.count;
    }
}

TEST_F(MuseumScene, RaysTurnOnceInTwelveSecondsAndThePaintingStaysBehind)
{
    Pictures({"Museum.jpg", "MuseumDust.tga", "MuseumDust_alpha.tga", "MuseumDustMask.tga", "MuseumFlareRays.tga",
              "MuseumFlareRays_alpha.tga"});
    Make(NoCfg());
    EXPECT_TRUE(museum.LoadTextures(folder));
    museum.Start();
    ASSERT_EQ(Shapes(), 2u);
    const CSpriteShape& rays = *museum.flareRaysShape;
    EXPECT_FLOAT_EQ(rays.position.x, -221.0f);
    EXPECT_FLOAT_EQ(rays.position.y, 171.0f);
    EXPECT_EQ(rays.colour >> 24, 200u);
    for (int i = 0; i < 600; ++i)
        list->UpdateAll(0.01f, 0);
    EXPECT_NEAR(rays.angle, 3.14159265f, 1e-3f); // half a turn in six seconds
    for (int i = 0; i < 600; ++i)
        list->UpdateAll(0.01f, 0);
    EXPECT_NEAR(std::fmod(rays.angle + 0.5f, 6.2831853f) - 0.5f, 0.0f, 1e-3f);
    EXPECT_EQ(museum.backgroundShape->zOrder, 100);
    EXPECT_EQ(museum.backgroundShape->blended, 0);

    // Leaving the scene takes its shapes and textures away; the dust keeps its place.
    const CUV dust = museum.dustOffsets[1];
    museum.UnloadTextures();
    museum.Stop();
    EXPECT_EQ(Shapes(), 0u);
    EXPECT_EQ(rec.device->FindTexture("MuseumDust"), -1);
    EXPECT_FLOAT_EQ(museum.dustOffsets[1].u, dust.u);
}

TEST_F(MuseumScene, DustIsDrawnThroughItsMaskAndDepthWritingComesBackOn)
{
    Make(NoCfg());
    rec.device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    rec.ClearCalls();
    ASSERT_EQ(museum.Render(), 0);
    const auto draws = rec.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 16u);
    EXPECT_EQ(draws[0].primitives, 8u);
    EXPECT_EQ(draws[0].State(D3DRS_ZWRITEENABLE), 0);
    EXPECT_EQ(draws[0].State(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(draws[0].State(D3DRS_ALPHAREF), 1);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].z, 998.0f);
    EXPECT_EQ(rec.device->renderState[D3DRS_ZWRITEENABLE], 1u);
    EXPECT_EQ(rec.device->stageState[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(rec.device->stageState[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));

    // A buffer that will not lock: its result comes back, nothing drawn, nothing left locked.
    rec.indexBuffer->ReleaseBuffer();
    rec.ClearCalls();
    EXPECT_LT(museum.Render(), 0);
    EXPECT_TRUE(rec.Draws().empty());
    EXPECT_EQ(rec.vertexBuffer->locks, 0);
}

// Each frame, before anything is drawn, the dust's layers are composed into a tile of one
// repeat (160 pixels a side on 640 x 480): one draw into the tile, premultiplied "over",
// then the back buffer and its viewport again. The scene then lays the tile over the
// screen in one draw: the mask premultiplied on stage 0, the tile on stage 1 read texel
// for pixel, "over" with premultiplied colour; the states come back as the layers leave
// them.
TEST_F(MuseumScene, DustIsComposedIntoATileBeforeTheFrameAndLaidOverTheScreenInOneDraw)
{
    Pictures({"MuseumDust.tga", "MuseumDust_alpha.tga", "MuseumDustMask.tga"});
    Make(NoCfg());
    museum.LoadTextures(folder);
    rec.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA); // as the frame begins
    rec.ClearCalls();
    museum.PrepareDust();
    EXPECT_EQ(rec.Calls("SetRenderTarget"), 2);
    const CRefPtr<CTexture> tile = rec.device->GetTextureByName("MuseumDustTile");
    ASSERT_TRUE(tile.IsValid());
    EXPECT_EQ(tile->desc.Width, 160u);
    EXPECT_EQ(tile->desc.Height, 160u);
    auto draws = rec.Draws();
    ASSERT_EQ(draws.size(), 1u);
    // The picture is one mote filling it: each layer's piece in the four repeats that meet
    // the tile, and in those a few pixels round it (the pieces follow their layer there).
    EXPECT_GE(draws[0].vertexCount, 4u * 4u * 4u);
    EXPECT_LE(draws[0].vertexCount, 4u * 4u * 9u);
    EXPECT_EQ(draws[0].State(D3DRS_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(draws[0].State(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
    D3DVIEWPORT8 viewport{};
    rec.device->device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 640u);
    EXPECT_EQ(viewport.Height, 480u);
    EXPECT_EQ(rec.device->renderState[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));

    rec.device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    rec.ClearCalls();
    ASSERT_EQ(museum.Render(), 0);
    draws = rec.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 4u); // the mask shows everywhere
    EXPECT_EQ(draws[0].State(D3DRS_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(draws[0].State(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].z, 998.0f);
    EXPECT_EQ(rec.device->boundTexture[1], tile->texture);
    EXPECT_EQ(rec.device->renderState[D3DRS_ZWRITEENABLE], 1u);
    EXPECT_EQ(rec.device->stageState[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(rec.device->stageState[1][D3DTSS_MAGFILTER], DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(rec.device->stageState[0][D3DTSS_COLORARG2], DWORD(D3DTA_DIFFUSE));

    // The tile serves one frame: the next one not composed draws the layers.
    rec.ClearCalls();
    ASSERT_EQ(museum.Render(), 0);
    draws = rec.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].State(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);

    // Leaving the scene lets the tile go.
    museum.UnloadTextures();
    EXPECT_EQ(rec.device->FindTexture("MuseumDustTile"), -1);
}

// A dust picture of one mote (a spot of 3 x 3 texels in 64 x 64) in a white mask.
void OneMotePictures(const std::string& folder)
{
    std::vector<uint8_t> alpha(64 * 64 * 4, 0);
    for (size_t i = 3; i < alpha.size(); i += 4)
        alpha[i] = 255;
    for (int y = 30; y < 33; ++y)
        for (int x = 20; x < 23; ++x)
            for (int c = 0; c < 3; ++c)
                alpha[(size_t(y) * 64 + size_t(x)) * 4 + size_t(c)] = 255;
    ASSERT_TRUE(tools::WritePng(folder + "MuseumDust_alpha.tga", 64, 64, 4, alpha));
    ASSERT_TRUE(tools::WritePng(folder + "MuseumDust.tga", 64, 64, 4, std::vector<uint8_t>(64 * 64 * 4, 255)));
    ASSERT_TRUE(tools::WritePng(folder + "MuseumDustMask.tga", 8, 8, 4, std::vector<uint8_t>(8 * 8 * 4, 255)));
}

// The rectangle of pixel edges a quad spans (the screen's units on a viewport of
// width x height pixels), rounded out.
scene::TexelRect Pixels(const CVertex* q, int width = 640, int height = 480)
{
    float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (int c = 1; c < 4; ++c)
        x0 = std::min(x0, q[c].x), x1 = std::max(x1, q[c].x), y0 = std::max(y0, q[c].y), y1 = std::min(y1, q[c].y);
    auto px = [&](float x) { return (x + 512.0f) * float(width) / 1024.0f + 0.5f; };
    auto py = [&](float y) { return (384.0f - y) * float(height) / 768.0f + 0.5f; };
    return {int(std::floor(px(x0) + 1e-3f)), int(std::floor(py(y0) + 1e-3f)), int(std::ceil(px(x1) - 1e-3f)),
            int(std::ceil(py(y1) - 1e-3f))};
}
scene::TexelRect ScreenPixels(const CVertex* q) { return Pixels(q); }

// With few motes the tile is laid only over the cells of 8 pixels its layers' pieces
// reach this frame, repeated over the screen: each laid cell meets a piece drawn into
// the tile. A rectangle the frame's forms paint over later is left out.
TEST_F(MuseumScene, DustIsLaidOnlyOverTheCellsItsMotesReachAndNotUnderAPanel)
{
    OneMotePictures(folder);
    Make(NoCfg());
    museum.LoadTextures(folder); // the dust's pictures: the painting and the rays are not needed
    rec.ClearCalls();
    museum.PrepareDust();
    ASSERT_EQ(rec.Draws().size(), 1u);
    // The pieces drawn into the 160-pixel tile, in its pixels (its units are the screen's).
    std::vector<scene::TexelRect> pieces;
    const std::vector<CVertex> tileQuads = rec.Draws()[0].vertices;
    for (size_t q = 0; q + 3 < tileQuads.size(); q += 4)
    {
        pieces.push_back(Pixels(&tileQuads[q], 160, 160));
    }
    auto laid = [&]() {
        museum.PrepareDust(); // the dust stands still: the tile is laid again as it is
        rec.ClearCalls();
        EXPECT_EQ(museum.Render(), 0);
        const auto draws = rec.Draws();
        EXPECT_EQ(draws.size(), 1u);
        std::vector<scene::TexelRect> rects;
        for (size_t q = 0; !draws.empty() && q + 3 < draws[0].vertices.size(); q += 4)
            rects.push_back(ScreenPixels(&draws[0].vertices[q]));
        return rects;
    };
    auto area = [](const std::vector<scene::TexelRect>& rects) {
        long a = 0;
        for (const scene::TexelRect& r : rects)
            a += long(r.x1 - r.x0) * long(r.y1 - r.y0);
        return a;
    };
    const std::vector<scene::TexelRect> open = laid();
    ASSERT_FALSE(open.empty());
    EXPECT_LT(area(open), 640 * 480 / 4);
    for (const scene::TexelRect& r : open)
        for (int y = r.y0; y < r.y1; y += 8)
            for (int x = r.x0; x < r.x1; x += 8)
            {
                const int tx = x % 160, ty = y % 160;
                const bool meets = std::any_of(pieces.begin(), pieces.end(), [&](const scene::TexelRect& p) {
                    return p.x0 < tx + 8 && tx < p.x1 && p.y0 < ty + 8 && ty < p.y1;
                });
                EXPECT_TRUE(meets) << "cell at " << x << "," << y;
            }
    // An opaque panel where the play screen has its side panel (the screen's units): no
    // laid cell lies inside it.
    const CScreenRect panel{-504.0f, 376.0f, -174.0f, -376.0f};
    museum.SetCovered({panel});
    const std::vector<scene::TexelRect> beside = laid();
    EXPECT_LT(area(beside), area(open));
    for (const scene::TexelRect& r : beside)
        EXPECT_FALSE(r.x0 >= 5 && r.x1 <= 211 && r.y0 >= 5 && r.y1 <= 475) << r.x0 << "," << r.y0;
}

// Dense motes cost more in quads than they leave out: with nothing painted over (or
// little: a button, or a box of 130 x 80 pixels, which saves less than putting the
// painting back under pieces costs), the whole screen is laid in one quad (which the
// device composes over the kept painting); with a panel, the screen but for what the
// panel paints over.
TEST_F(MuseumScene, DenseDustIsLaidOverTheWholeScreenButForAPanel)
{
    Pictures({"MuseumDust.tga", "MuseumDust_alpha.tga", "MuseumDustMask.tga"});
    Make(NoCfg());
    museum.LoadTextures(folder);
    for (const std::vector<CScreenRect>& little : {std::vector<CScreenRect>{},
                                                   {CScreenRect{100.0f, -300.0f, 164.0f, -332.0f}},
                                                   {CScreenRect{0.0f, 0.0f, 208.0f, -128.0f}}})
    {
        museum.SetCovered(little);
        museum.PrepareDust();
        rec.ClearCalls();
        ASSERT_EQ(museum.Render(), 0);
        ASSERT_EQ(rec.Draws().size(), 1u);
        ASSERT_EQ(rec.Draws()[0].vertexCount, 4u);
        const scene::TexelRect whole = ScreenPixels(rec.Draws()[0].vertices.data());
        EXPECT_TRUE(whole.x0 <= 0 && whole.y0 <= 0 && whole.x1 >= 640 && whole.y1 >= 480)
            << whole.x0 << "," << whole.y0 << " " << whole.x1 << "," << whole.y1;
    }
    museum.SetCovered({CScreenRect{-504.0f, 376.0f, -174.0f, -376.0f}});
    museum.PrepareDust();
    rec.ClearCalls();
    ASSERT_EQ(museum.Render(), 0);
    const auto draws = rec.Draws();
    ASSERT_EQ(draws.size(), 1u);
    long area = 0;
    for (size_t q = 0; q + 3 < draws[0].vertices.size(); q += 4)
    {
        const scene::TexelRect r = ScreenPixels(&draws[0].vertices[q]);
        area += long(r.x1 - r.x0) * long(r.y1 - r.y0);
    }
    // The panel is 206 x 470 pixels; the cells along its edges are laid.
    EXPECT_LE(area, 640 * 480 - 190 * 460);
    EXPECT_GE(area, 640 * 480 - 206 * 470);
    EXPECT_LE(draws[0].vertexCount, 4u * 8u);
}

// The tile is drawn again only when the dust moved, and the layers' pieces are built
// once and moved with them until they have moved further than they were built round
// the tile; a frame where nothing moved draws nothing into the tile.
TEST_F(MuseumScene, TheTileIsDrawnOnlyWhenTheDustMovedAndItsPiecesAreMovedNotBuilt)
{
    OneMotePictures(folder);
    Make(NoCfg());
    museum.LoadTextures(folder);
    // The layers start halfway across their pictures (the game starts them anywhere), so
    // that thirty seconds of drift take none of them over its picture's edge.
    for (CUV& offset : museum.dustOffsets)
        offset = {0.5f, 0.5f};
    const scene::DustTile& tile = museum.dustTile;
    museum.PrepareDust();
    ASSERT_TRUE(tile.Ready());
    EXPECT_EQ(tile.LayerBuilds(), 1);
    EXPECT_EQ(tile.TileDraws(), 1);
    const UINT quads = rec.Draws().empty() ? 0 : rec.Draws()[0].vertexCount;
    museum.Render();

    rec.ClearCalls();
    museum.PrepareDust();
    EXPECT_TRUE(tile.Ready());
    EXPECT_EQ(rec.Calls("SetRenderTarget"), 0);
    EXPECT_TRUE(rec.Draws().empty());
    EXPECT_EQ(tile.TileDraws(), 1);
    ASSERT_EQ(museum.Render(), 0);
    EXPECT_EQ(rec.Draws().size(), 1u); // the tile laid over the screen all the same

    for (int frame = 0; frame < 30; ++frame)
    {
        museum.Update(1.0f / 60.0f);
        rec.ClearCalls();
        museum.PrepareDust();
        EXPECT_EQ(rec.Calls("SetRenderTarget"), 2) << frame;
        ASSERT_EQ(rec.Draws().size(), 1u);
        EXPECT_EQ(rec.Draws()[0].vertexCount, quads) << frame;
        museum.Render();
    }
    EXPECT_EQ(tile.TileDraws(), 31);
    EXPECT_EQ(tile.LayerBuilds(), 1);
    // Ten seconds move the fastest layer 0.02 of its picture, 3.2 of the tile's pixels:
    // still within reach. Twenty more take it past.
    museum.Update(10.0f);
    museum.PrepareDust();
    EXPECT_EQ(tile.LayerBuilds(), 1);
    museum.Update(20.0f);
    museum.PrepareDust();
    EXPECT_EQ(tile.LayerBuilds(), 2);
}

// Where the tile cannot serve, nothing goes to a target and the layers are drawn as
// before: a repeat that is not whole pixels, no target to be had, the tile switched off.
TEST_F(MuseumScene, DustWithoutATileIsDrawnAsItsLayers)
{
    struct Case
    {
        const char* what;
        UINT viewportWidth;
        const char* failing;
        bool throughTile;
    } cases[] = {
        {"a repeat of 159.5 pixels", 638, nullptr, true},
        {"no render target", 640, "CreateTexture", true},
        {"no switching to it", 640, "SetRenderTarget", true},
        {"switched off", 640, nullptr, false},
    };
    Pictures({"MuseumDust.tga", "MuseumDust_alpha.tga", "MuseumDustMask.tga"});
    for (const Case& c : cases)
    {
        CBackgroundMuseum scene;
        scene.SetResources(rec.device, rec.vertexBuffer, rec.indexBuffer);
        scene.LoadSettings(NoCfg().c_str());
        scene.Init();
        scene.LoadTextures(folder);
        scene.dustThroughTile = c.throughTile;
        ASSERT_EQ(DustFrame(scene, c.viewportWidth, c.failing), 0) << c.what;
        const auto draws = rec.Draws();
        ASSERT_EQ(draws.size(), 1u) << c.what;
        EXPECT_EQ(draws[0].State(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA) << c.what;
        EXPECT_EQ(rec.device->renderTarget.IsValid(), false) << c.what;
        D3DVIEWPORT8 after{};
        rec.device->device->GetViewport(&after);
        EXPECT_EQ(after.Width, c.viewportWidth) << c.what;
        scene.UnloadTextures();
    }
}

} // namespace
