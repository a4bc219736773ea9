// The scenes drawn for real (OpenGL offscreen) from the game folder's pictures with a
// fixed clock: the main menu's picture moves over a few seconds, and the door scene
// lights its gems and opens its door at the last stage. Pictures of each moment are
// written to the test's working folder for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backgrounds/BackgroundManager.h"
#include "engine/Random.h"
#include "render/SpriteList.h"
#include "platform/d3d8/backend.h"
#include "render/SpriteShape.h"
#include "backgrounds/SceneParts.h"
#include "tests/support/offscreen_device.h"

using test_support::OffscreenDevice;
using test_support::OffscreenFrame;

namespace
{

const std::string kGame = std::string(ORB_GAME_DIR) + "/";

class SceneShotsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetUpAt(1024, 768); }
    // The scenes on a back buffer of width x height.
    void SetUpAt(int width, int height)
    {
        if (!std::getenv("SDL_VIDEODRIVER"))
            GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
        if (!Make(width, height))
            GTEST_SKIP() << "no OpenGL device";
    }
    // The scenes on a back buffer of that size; false without an OpenGL device.
    bool Make(int width, int height)
    {
        TearDown();
        screen.reset(new OffscreenDevice(width, height));
        if (!screen->Ready())
            return false;
        CDevice& d = *screen->device;
        const std::string gfx = kGame + "Data/Gfx/";
        list = CRefPtr<CSpriteList>(new CSpriteList(screen->device, screen->vertexBuffer, screen->indexBuffer));
        front = CRefPtr<CSpriteList>(new CSpriteList(screen->device, screen->vertexBuffer, screen->indexBuffer));
        CRefPtr<CTexture> flare = d.LoadTextureWithAlpha(gfx + "Flare.jpg", "Flare", true, 0, D3DPOOL_MANAGED);
        CRefPtr<CTexture> spark = d.MakeTexture(gfx + "Spark.bmp", "Spark", 1, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
        CRefPtr<CTexture> halo = d.LoadTextureChooseFormat(gfx + "Halo1.tga", "Halo1", {D3DFMT_A8R8G8B8}, 1, 0,
                                                           D3DPOOL_MANAGED);
        manager = CRefPtr<CBackgroundManager>(new CBackgroundManager());
        manager->SetResources(screen->device, screen->vertexBuffer, screen->indexBuffer);
        manager->SetSharedResources(list, {}, {}, flare, {}, {}, {}, spark, halo, front);
        manager->LoadSettings((kGame + "Data/Config/Background.cfg").c_str());
        manager->Init(gfx);
        manager->enabled = 1;
        return true;
    }
    void TearDown() override
    {
        manager.Reset();
        list.Reset();
        front.Reset();
        screen.reset();
    }
    void SetUpAgainAt(int width, int height)
    {
        TearDown();
        SetUpAt(width, height);
    }

    // Runs the scene for `seconds` in 20 ms frames, as the game's frame does.
    void Run(float seconds)
    {
        for (int i = 0; i < int(seconds / 0.02f + 0.5f); ++i)
        {
            manager->Update(0.02f);
            front->UpdateAll(0.02f, 0);
        }
    }
    OffscreenFrame Shot(const std::string& name)
    {
        OffscreenFrame frame = Draw();
        frame.SavePng(name + ".png");
        return frame;
    }
    // One frame of the scene and the front list, read back and presented.
    OffscreenFrame Draw()
    {
        screen->BeginRendererFrame();
        EXPECT_EQ(manager->Render(), 0);
        front->DrawOpaque();
        front->DrawBlended(1);
        screen->EndScene();
        OffscreenFrame frame;
        EXPECT_TRUE(screen->ReadBack(frame));
        screen->Present();
        return frame;
    }
    // One frame drawn as a load draws it, with the device warming up: nothing presented.
    void WarmUpDraw()
    {
        ASSERT_TRUE(screen->device->WarmUp(true));
        screen->BeginRendererFrame();
        EXPECT_EQ(manager->Render(), 0);
        front->DrawOpaque();
        front->DrawBlended(1);
        screen->EndScene();
        EXPECT_TRUE(screen->device->WarmUp(false));
    }
    static int Differing(const OffscreenFrame& a, const OffscreenFrame& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
            n += a.pixels[i] != b.pixels[i];
        return n;
    }

    std::unique_ptr<OffscreenDevice> screen;
    CRefPtr<CSpriteList> list, front;
    CRefPtr<CBackgroundManager> manager;
};

TEST_F(SceneShotsTest, MainMenuPictureMovesOverAFewSeconds)
{
    manager->SetScene(CBackgroundManager::kSceneMainMenu);
    Run(0.5f);
    const OffscreenFrame first = Shot("scene_main_0s5");
    Run(1.5f);
    const OffscreenFrame second = Shot("scene_main_2s");
    Run(1.5f);
    const OffscreenFrame third = Shot("scene_main_3s5");
    // The painting is there (not the black clear colour) and its parts move.
    EXPECT_NE(first.At(0, 300) & 0xFFFFFFu, 0u);
    EXPECT_GT(Differing(first, second), 2000);
    EXPECT_GT(Differing(second, third), 2000);
}

// The museum's, jungle's and valley's last gem lights at its place with its
// finale: the museum's map unrolls under the sixth flare, the others' last flare grows.
TEST_F(SceneShotsTest, LevelScenesLightTheirLastGemAndTheirFinale)
{
    const struct
    {
        int32_t scene, last;
        const char* name;
        float gemX, gemY; // the last gem's centre in the picture
    } cases[] = {{CBackgroundManager::kSceneMuseum, 5, "scene_museum", 840.0f, 80.0f},
                 {CBackgroundManager::kSceneJungle, 6, "scene_jungle", 840.0f, 150.0f},
                 {CBackgroundManager::kSceneValley, 8, "scene_valley", 960.0f, 470.0f}};
    auto brightness = [](uint32_t c) { return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255); };
    for (const auto& c : cases)
    {
        manager->SetScene(c.scene);
        manager->SetStage(c.last - 1, 1);
        Run(1.5f);
        const OffscreenFrame before = Shot(std::string(c.name) + "_before_last");
        manager->SetStage(c.last, 0);
        Run(4.0f); // the newest gem's sparkle, its ray, then the finale's flare (and map)
        const OffscreenFrame after = Shot(std::string(c.name) + "_all_gems");
        const float x = c.gemX - 512.0f, y = 384.0f - c.gemY;
        EXPECT_GT(brightness(after.At(x, y)), brightness(before.At(x, y)) + 100) << c.name;
        if (c.scene == CBackgroundManager::kSceneMuseum)
        {
            const CRefPtr<CSpriteShape> map = manager->Museum().ornaments.Map();
            ASSERT_TRUE(map.IsValid());
            EXPECT_NEAR(map->alpha, 1.0f, 1e-4f);
        }
    }
}

// The valley's first frame after the museum and the jungle were shown has its clouds.
// The scene left goes with its textures while one is still bound, and a new texture
// may take its place in memory; the clouds' first draw must read the clouds' picture,
// not none (a white band across the sky). Where a texture lands changes from run to
// run, so the round goes several times; each first frame is held to the frame after
// it, drawn at the same moment.
TEST_F(SceneShotsTest, ValleysFirstFrameAfterOtherScenesHasItsClouds)
{
    const int kRounds = 4;
    for (int round = 0; round < kRounds; ++round)
    {
        for (int32_t scene : {CBackgroundManager::kSceneMuseum, CBackgroundManager::kSceneJungle})
        {
            manager->SetScene(scene);
            manager->SetStage(2, 1);
            Run(0.1f);
            Draw();
        }
        manager->SetScene(CBackgroundManager::kSceneValley);
        manager->SetStage(2, 1);
        Run(0.1f);
        const OffscreenFrame first = Draw();
        const OffscreenFrame next = Draw();
        // The sky above the mountains: the cloud plane's rows.
        int apart = 0;
        const int rows = first.PixelY(384.0f - 180.0f);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < first.width; ++x)
            {
                const size_t i = size_t(y) * size_t(first.width) + size_t(x);
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs(int((first.pixels[i] >> shift) & 255) - int((next.pixels[i] >> shift) & 255)) > 2)
                    {
                        ++apart;
                        break;
                    }
            }
        if (round == 0 || apart > 0)
            first.SavePng("scene_valley_first_frame.png");
        EXPECT_EQ(apart, 0) << "round " << round;
    }
}

// The museum's dust drawn as the pieces its motes need shows the picture the four
// whole-screen layers show (within two steps of rounding, a few channels four, where
// layers meet: the pieces' coordinates are interpolated over smaller triangles, and the
// whole layers are mixed in one pass), and its draw covers far less.
TEST_F(SceneShotsTest, MuseumDustInPiecesShowsWhatTheWholeLayersShow)
{
    CBackgroundMuseum& museum = manager->Museum();
    manager->SetScene(CBackgroundManager::kSceneMuseum);
    Run(2.3f);
    ASSERT_TRUE(museum.dustInPieces);
    museum.dustThroughTile = false;
    museum.dustMaxQuads = 65536 / 6; // as many as one draw takes
    platform::TraceNextFrame(screen->device->device);
    Shot("scene_museum_dust_pieces_lead");
    const OffscreenFrame pieces = Shot("scene_museum_dust_pieces");
    std::vector<platform::DrawTrace> trace;
    ASSERT_TRUE(platform::LastFrameTrace(screen->device->device, trace));
    museum.dustInPieces = false;
    const OffscreenFrame whole = Shot("scene_museum_dust_whole");
    // Each layer drawn on its own rounds to the byte once: where three or four layers'
    // motes meet, a channel may end a step or two further off.
    int apart = 0, loose = 0, off = 0;
    for (size_t i = 0; i < pieces.pixels.size() && i < whole.pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int d = std::abs(int((pieces.pixels[i] >> shift) & 255) - int((whole.pixels[i] >> shift) & 255));
            apart += d > 4;
            loose += d > 2;
            off += d > 0;
        }
    EXPECT_EQ(apart, 0);
    EXPECT_LT(loose, int(pieces.pixels.size() / 10000));
    EXPECT_LT(off, int(pieces.pixels.size() * 3 / 50)); // under 2 % of the channels
    // The dust is the draw that reads the mask: its four layers' pieces cover well under
    // the screen its layers drawn whole in one pass cover.
    const double screenPixels = double(pieces.width) * double(pieces.height);
    bool found = false;
    for (const platform::DrawTrace& t : trace)
        if (t.pictures.find("MuseumDustMask") != std::string::npos)
        {
            found = true;
            EXPECT_LT(t.covered, 0.6 * screenPixels);
            EXPECT_GT(t.changed, 0u);
            EXPECT_LE(double(t.changed), t.covered);
        }
    EXPECT_TRUE(found);
}

// The museum's dust composed into a tile of one repeat and laid over the screen through
// its mask shows what its layers drawn one by one show, at each window size: within two
// steps where motes do not meet (one layer), close where those of several layers do
// ("over" of layers each seen through the mask is not quite the mask over their "over").
// Its draw comes after the picture; the tile, holding the layers of the frame before,
// is not drawn again.
TEST_F(SceneShotsTest, MuseumDustThroughItsTileShowsWhatItsLayersShow)
{
    const CUV offsets[4] = {{0.1f, 0.2f}, {0.35f, 0.7f}, {0.6f, 0.15f}, {0.85f, 0.5f}};
    for (const auto& size : {std::make_pair(640, 480), std::make_pair(800, 600), std::make_pair(1024, 768)})
    {
        const std::string name = std::to_string(size.first) + "x" + std::to_string(size.second);
        ASSERT_TRUE(Make(size.first, size.second)) << name;
        // The game's renderer filters the second stage (the mask) too.
        screen->device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        screen->device->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        CBackgroundMuseum& museum = manager->Museum();
        manager->SetScene(CBackgroundManager::kSceneMuseum);
        museum.dustMaxQuads = 65536 / 6;
        for (size_t layers : {size_t(1), size_t(4)})
        {
            museum.dustOffsets.assign(offsets, offsets + layers);
            museum.Update(0.0f);
            museum.dustPiecesStale = true;
            museum.dustThroughTile = true;
            platform::TraceNextFrame(screen->device->device);
            Draw();
            const OffscreenFrame tiled = Shot("scene_museum_dust_tile_" + name);
            std::vector<platform::DrawTrace> trace;
            ASSERT_TRUE(platform::LastFrameTrace(screen->device->device, trace));
            museum.dustThroughTile = false;
            const OffscreenFrame layered = Shot("scene_museum_dust_layers_" + name);
            int worst = 0, loose = 0;
            for (size_t i = 0; i < tiled.pixels.size() && i < layered.pixels.size(); ++i)
                for (int shift = 0; shift < 24; shift += 8)
                {
                    const int d = std::abs(int((tiled.pixels[i] >> shift) & 255) - int((layered.pixels[i] >> shift) & 255));
                    loose += d > 2;
                    worst = std::max(worst, d);
                }
            // Where motes of several layers meet: a few channels in ten thousand, none far off.
            EXPECT_LE(worst, layers == 1 ? 2 : 24) << name << ", " << layers << " layers";
            EXPECT_LT(loose, int(tiled.pixels.size() * 3 / 2000)) << name << ", " << layers << " layers";
            ASSERT_GE(trace.size(), 2u) << name;
            EXPECT_NE(trace[0].pictures.find("Museum.jpg"), std::string::npos) << name;
            const std::string tile = std::to_string(size.first / 4) + "x" + std::to_string(size.second / 3);
            // The mask made at the screen's size (not rounded up to powers of two), read
            // texel for pixel.
            EXPECT_EQ(trace[1].pictures, name + " + " + tile) << name;
            EXPECT_NE(trace[1].applied.find("texel for pixel"), std::string::npos) << name << ": " << trace[1].applied;
            EXPECT_LE(trace[1].covered, double(tiled.width) * double(tiled.height)) << name;
            EXPECT_GT(trace[1].changed, 0u) << name;
            // The dust picture into the tile ("over", premultiplied) is not in the frame.
            for (const platform::DrawTrace& t : trace)
                EXPECT_FALSE(t.pictures == "256x256" && t.states.find("2/6") != std::string::npos) << name;
        }
    }
}

// The dust picture's pieces hold every texel its filter can read from a mote: each
// texel a sample of level 1 reads from a visible one (the picture repeating) lies in
// exactly one piece.
TEST_F(SceneShotsTest, MuseumDustPiecesHoldEveryTexelItsMotesReach)
{
    CBackgroundMuseum& museum = manager->Museum();
    manager->SetScene(CBackgroundManager::kSceneMuseum);
    CRefPtr<CTexture> dust = screen->device->GetTextureByName("MuseumDust");
    ASSERT_TRUE(dust.IsValid());
    std::vector<BYTE> alpha;
    UINT w = 0, h = 0;
    ASSERT_TRUE(dust->ReadAlpha(alpha, w, h));
    // At the narrowest screen a pixel spans 1.6 texels: level 1 is read, whose texels
    // (2 x 2 of the picture's) a sample reads from one texel of the picture before them
    // to one after.
    ASSERT_EQ(scene::FilterLevels(float(w) * museum.dustSizeFactor / 640.0f), 2);
    std::vector<int> owners(size_t(w) * h, 0);
    size_t area = 0;
    for (const scene::TexelRect& r : museum.dustRects)
    {
        area += size_t(r.x1 - r.x0) * size_t(r.y1 - r.y0);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                ++owners[size_t(y) * w + size_t(x)];
    }
    int uncovered = 0, shared = 0;
    for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x)
        {
            shared += owners[size_t(y) * w + size_t(x)] > 1;
            if (!alpha[size_t(y) * w + size_t(x)])
                continue;
            const int bx = x / 2 * 2, by = y / 2 * 2;
            for (int ny = by - 1; ny <= by + 2; ++ny)
                for (int nx = bx - 1; nx <= bx + 2; ++nx)
                    uncovered += owners[size_t((ny + int(h)) % int(h)) * w + size_t((nx + int(w)) % int(w))] == 0;
        }
    EXPECT_EQ(uncovered, 0);
    EXPECT_EQ(shared, 0);
    // The motes are few: the pieces hold a small part of the picture.
    EXPECT_LT(area, size_t(w) * h / 8);
}

TEST_F(SceneShotsTest, DoorOpensAtTheLastStage)
{
    manager->SetScene(CBackgroundManager::kSceneDoor);
    manager->SetStage(9, 1);
    Run(1.5f);
    const float doorX = 451.0f - 512.0f, doorY = 384.0f - 300.0f;
    const OffscreenFrame closed = Shot("scene_door_9_gems");
    manager->SetStage(10, 0);
    Run(1.0f);
    Shot("scene_door_tenth_gem");
    Run(2.3f); // 3.3 s: the painted door has faded (2.9 to 3.15 s), the leaf sinks
    EXPECT_EQ(manager->Door().DoorStateNow(), CBackgroundDoor::kDoorSinking);
    Run(1.0f);
    Shot("scene_door_sinking");
    Run(1.0f); // the leaf is gone at 5.15 s
    EXPECT_EQ(manager->Door().DoorStateNow(), CBackgroundDoor::kDoorClosed);
    const OffscreenFrame open = Shot("scene_door_open");
    // The sunlit doorway is brighter than the stone door it replaced.
    auto brightness = [](uint32_t c) { return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255); };
    EXPECT_GT(brightness(open.At(doorX, doorY)), brightness(closed.At(doorX, doorY)) + 150);
}

TEST_F(SceneShotsTest, ChestBurstsAtTheLastStage)
{
    manager->SetScene(CBackgroundManager::kSceneTreasury);
    manager->SetStage(11, 1);
    Run(1.5f);
    const float chestX = 480.0f - 512.0f, chestY = 384.0f - 440.0f;
    const OffscreenFrame closed = Shot("scene_treasury_11_gems");
    manager->SetStage(12, 0);
    Run(3.2f); // the twelfth gem is in at 2.65 s, the chest's rays from 2.9 s
    CBackgroundTreasury& treasury = manager->Treasury();
    EXPECT_EQ(treasury.ChestStateNow(), CBackgroundTreasury::kChestRays);
    EXPECT_GT(treasury.ChestRays(), 0u);
    Shot("scene_treasury_rays");
    Run(1.8f); // 5 s: burst at 4.9 s
    EXPECT_EQ(treasury.ChestStateNow(), CBackgroundTreasury::kChestBurst);
    EXPECT_FALSE(treasury.ChestClosed());
    EXPECT_GT(treasury.Pieces(), 64u);
    Run(0.3f);
    const OffscreenFrame burst = Shot("scene_treasury_burst");
    EXPECT_NE(burst.At(chestX, chestY), closed.At(chestX, chestY));
    Run(2.0f);
    Shot("scene_treasury_rising");
    Run(8.0f); // the slowest row lifts at 20 units/s^2: gone within ten seconds
    EXPECT_EQ(treasury.Pieces(), 0u);
    Shot("scene_treasury_after");
}

double TracedScreens(IDirect3DDevice8* device, double screenPixels)
{
    std::vector<platform::DrawTrace> trace;
    EXPECT_TRUE(platform::LastFrameTrace(device, trace));
    double covered = 0.0;
    for (const platform::DrawTrace& t : trace)
        covered += t.covered;
    return covered / screenPixels;
}

// How one frame differs from another, channel by channel: the largest difference and
// the pixel where it is (the first such), and how many channels are lighter or darker
// in the second by more than two steps of rounding, the outermost `edge` columns left out
// of the counts.
struct FrameDifference
{
    int value = 0;
    int x = 0, y = 0;
    int lighter = 0, darker = 0;
};

FrameDifference CompareFrames(const OffscreenFrame& a, const OffscreenFrame& b, int edge = 0)
{
    FrameDifference out;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int d = int((b.pixels[i] >> shift) & 255) - int((a.pixels[i] >> shift) & 255);
            const int x = int(i % size_t(a.width));
            const bool counted = x >= edge && x < a.width - edge;
            out.lighter += counted && d > 2;
            out.darker += counted && d < -2;
            if (std::abs(d) > out.value)
            {
                out.value = std::abs(d);
                out.x = int(i % size_t(a.width));
                out.y = int(i / size_t(a.width));
            }
        }
    return out;
}

// The treasury's dust added from one repeat of it drawn into a texture shows what the
// dust's pieces show, within two steps of rounding, at each window size the game offers,
// and its frame draws less. Where motes of several layers add up past white, the tile
// holds white and the mask then dims that, where the pieces add each layer's light
// dimmed by the mask: there, and only there, the tile shows a little less light (a few
// channels in ten thousand, none far off), never more. The tile's pass reads the mask
// clamped across, as the sun rays do (the pieces wrap it), so the outermost column on
// each side may differ by the filter's reach over the edge.
TEST_F(SceneShotsTest, TreasuryDustThroughItsTileShowsWhatItsPiecesShow)
{
    for (const int width : {1024, 800, 640})
    {
        SCOPED_TRACE(width);
        if (width != 1024)
            SetUpAgainAt(width, width * 3 / 4);
        ASSERT_TRUE(manager.IsValid());
        CBackgroundTreasury& treasury = manager->Treasury();
        {
            // The dust's layers start where the same draws put them, whatever ran before.
            CSeededRandom seeded(11);
            const CScopedRandomSource scope(seeded);
            treasury.Init();
        }
        manager->SetScene(CBackgroundManager::kSceneTreasury);
        Run(2.3f);
        auto shot = [&](bool tile, const std::string& name) {
            treasury.dustThroughTile = tile;
            treasury.raysThroughLight = false; // the sun rays drawn as their sheets on both
            platform::TraceNextFrame(screen->device->device);
            Draw(); // the trace begins at the frame after
            const OffscreenFrame frame = Shot(name + "_" + std::to_string(width));
            return std::make_pair(frame, TracedScreens(screen->device->device, double(frame.width) * frame.height));
        };
        const auto pieces = shot(false, "scene_treasury_dust_pieces");
        const auto tile = shot(true, "scene_treasury_dust_tile");
        const FrameDifference d = CompareFrames(pieces.first, tile.first, 1);
        EXPECT_LE(d.value, 24) << "at (" << d.x << ", " << d.y << ")";
        EXPECT_EQ(d.lighter, 0);
        EXPECT_LT(d.darker, int(pieces.first.pixels.size() * 3 / 10000));
        EXPECT_NE(pieces.first.pixels, tile.first.pixels); // the tile drew the dust, not the pieces
        // The tile draws less where the device composes it into the rays' pass; with the
        // keeping off (every draw as asked) it is one screen-wide pass more.
        if (platform::FrameKeeping())
        {
            EXPECT_LT(tile.second, pieces.second);
        }
    }
}

// What an opaque panel drawn later paints over is left out of the museum's
// dust and of its turning rays: every pixel beside the panel is what it is without it,
// and the scene covers less by most of the panel's share of the screen.
TEST_F(SceneShotsTest, MuseumLeavesOutWhatAPanelPaintsOver)
{
    manager->SetScene(CBackgroundManager::kSceneMuseum);
    Run(1.3f);
    IDirect3DDevice8* device = screen->device->device;
    auto shot = [&](const std::vector<CScreenRect>& covered, const std::string& name) {
        manager->SetCovered(covered);
        platform::TraceNextFrame(device);
        Draw(); // the trace begins at the frame after
        const OffscreenFrame frame = Shot(name);
        return std::make_pair(frame, TracedScreens(device, double(frame.width) * frame.height));
    };
    const auto open = shot({}, "scene_museum_open");
    const CScreenRect panel{-504.0f, 376.0f, -174.0f, -376.0f}; // 8..338 across, 8..760 down
    const auto beside = shot({panel}, "scene_museum_panel");
    int differing = 0;
    for (int y = 0; y < open.first.height; ++y)
        for (int x = 0; x < open.first.width; ++x)
        {
            const bool under = x >= 8 && x < 338 && y >= 8 && y < 760;
            const size_t i = size_t(y) * size_t(open.first.width) + size_t(x);
            differing += !under && open.first.pixels[i] != beside.first.pixels[i];
        }
    EXPECT_EQ(differing, 0);
    EXPECT_NE(open.first.pixels, beside.first.pixels); // under the panel the dust is gone
    const double panelShare = 330.0 * 752.0 / (1024.0 * 768.0);
    EXPECT_LT(beside.second, open.second - 0.8 * panelShare);
}

// The treasury's sun rays drawn through the mask into a picture a quarter as wide as the
// screen, and the dust's tile added through that, show what the rays' sheets and the tile
// each drawn through the mask show: the rays' picture and the mask are soft across, so
// stretched over the screen the light differs from the sheets' by at most four steps of
// rounding, and that in under two channels in ten thousand, at each window size the game
// offers.
// Down the screen the light has every row: the rays' picture wraps at a row, and the mask
// at the top, in a step a pixel high.
TEST_F(SceneShotsTest, TreasuryLightPictureShowsWhatTheRaysSheetsShow)
{
    for (const int width : {1024, 800, 640})
    {
        SCOPED_TRACE(width);
        if (width != 1024)
            SetUpAgainAt(width, width * 3 / 4);
        ASSERT_TRUE(manager.IsValid());
        CBackgroundTreasury& treasury = manager->Treasury();
        manager->SetScene(CBackgroundManager::kSceneTreasury);
        Run(2.3f);
        auto shot = [&](bool light, const std::string& name) {
            treasury.raysThroughLight = light;
            return Shot(name + "_" + std::to_string(width));
        };
        const OffscreenFrame sheets = shot(false, "scene_treasury_rays_sheets");
        const OffscreenFrame light = shot(true, "scene_treasury_rays_light");
        const FrameDifference d = CompareFrames(sheets, light);
        // Composed in one pass where the device keeps frames (the game's way); with the
        // keeping off each sheet is rounded on its own, a step further from the light.
        const bool composed = platform::FrameKeeping();
        EXPECT_LE(d.value, composed ? 4 : 5) << "at (" << d.x << ", " << d.y << ")";
        EXPECT_LT(d.lighter + d.darker, int(sheets.pixels.size() * 3 * (composed ? 2 : 7) / 10000)); // channels
        EXPECT_NE(sheets.pixels, light.pixels); // the light drew the rays, not the sheets
    }
}

// The main menu's picture fed in pieces shows what its whole quads show (within a step
// of rounding where a piece's scrolled or turned coordinates are interpolated over a
// smaller triangle) and covers less; a rectangle a form paints over is left out.
TEST_F(SceneShotsTest, MainMenuInPiecesShowsWhatTheWholeQuadsShow)
{
    manager->SetScene(CBackgroundManager::kSceneMainMenu);
    CBackgroundMainMenu& menu = manager->MainMenu();
    Run(0.7f);
    IDirect3DDevice8* device = screen->device->device;
    platform::TraceNextFrame(device); // from the frame after the next
    Shot("scene_main_pieces_lead");
    const OffscreenFrame pieces = Shot("scene_main_pieces");
    const double screenPixels = double(pieces.width) * double(pieces.height);
    const double piecesScreens = TracedScreens(device, screenPixels);
    menu.DrawInPieces(false);
    platform::TraceNextFrame(device);
    Shot("scene_main_whole_lead");
    const OffscreenFrame whole = Shot("scene_main_whole");
    const double wholeScreens = TracedScreens(device, screenPixels);
    int apart = 0, off = 0;
    for (size_t i = 0; i < pieces.pixels.size() && i < whole.pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int d = std::abs(int((pieces.pixels[i] >> shift) & 255) - int((whole.pixels[i] >> shift) & 255));
            apart += d > 2;
            off += d > 0;
        }
    EXPECT_EQ(apart, 0);
    EXPECT_LT(off, int(pieces.pixels.size() / 1000));
    EXPECT_LT(piecesScreens, wholeScreens - 0.05);

    // A form's opaque rectangle: no piece of the painting lies inside it, and the
    // painting's pieces cover less of the screen.
    menu.DrawInPieces(true);
    auto area = [](const std::vector<CPiece>& ps) {
        float a = 0.0f;
        for (const CPiece& p : ps)
            a += (p.right - p.left) * (p.bottom - p.top);
        return a;
    };
    const float open = area(menu.BackPieces());
    menu.SetCovered({CScreenRect{-200.0f, 200.0f, 200.0f, -200.0f}});
    for (const CPiece& p : menu.BackPieces())
    {
        const float x0 = -512.5f + p.left * 1024.0f, x1 = -512.5f + p.right * 1024.0f;
        const float y0 = 384.5f - p.top * 768.0f, y1 = 384.5f - p.bottom * 768.0f;
        EXPECT_FALSE(x0 >= -190.0f && x1 <= 190.0f && y0 <= 190.0f && y1 >= -190.0f) << x0 << " " << y0;
    }
    EXPECT_LT(area(menu.BackPieces()), open - 0.15f);
    menu.SetCovered({});
    EXPECT_FLOAT_EQ(area(menu.BackPieces()), open);

    // The stone face paints its middle over entirely, whatever the rest does: neither the
    // painting nor the sky is fed there.
    const MainMenuSettings& s = menu.settings;
    const float fx = s.spritePos[CBackgroundMainMenu::kSpriteFace][0], fy = s.spritePos[CBackgroundMainMenu::kSpriteFace][1];
    auto holds = [&](const CPiece& p, float left, float top, float width, float height) {
        const float x0 = left + p.left * width, x1 = left + p.right * width;
        const float y0 = top - p.top * height, y1 = top - p.bottom * height;
        return x0 < fx + 8.0f && x1 > fx - 8.0f && y1 < fy + 8.0f && y0 > fy - 8.0f;
    };
    for (const CPiece& p : menu.BackPieces())
        EXPECT_FALSE(holds(p, -512.5f, 384.5f, 1024.0f, 768.0f)) << "painting";
    for (const CPiece& p : menu.SkyPieces())
        EXPECT_FALSE(holds(p, s.skyPos[0] - 0.5f, s.skyPos[1] + 0.5f, s.skySize[0], s.skySize[1])) << "sky";
}

// A small form coming and going (the window's box under the pointer) leaves the main
// menu's cut as it was, so the device's kept picture of the scene still holds; a panel
// still has the painting cut round it.
TEST_F(SceneShotsTest, MainMenuKeepsItsCutWhileASmallFormComesAndGoes)
{
    manager->SetScene(CBackgroundManager::kSceneMainMenu);
    CBackgroundMainMenu& menu = manager->MainMenu();
    Run(0.2f);
    menu.DrawInPieces(true);
    auto same = [](const std::vector<CPiece>& a, const std::vector<CPiece>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const CPiece& p, const CPiece& q) {
                   return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom;
               });
    };
    const CScreenRect panel{-200.0f, 200.0f, 200.0f, -200.0f}, box{466.0f, 369.0f, 493.0f, 343.0f};
    const CScreenRect strip{-154.0f, 134.0f, -149.0f, -313.0f}, button{300.0f, 100.0f, 400.0f, 40.0f};
    manager->SetCovered({panel});
    const std::vector<CPiece> cut = menu.BackPieces();
    manager->SetCovered({panel, box, strip});
    EXPECT_TRUE(same(menu.BackPieces(), cut));
    manager->SetCovered({panel, button});
    EXPECT_FALSE(same(menu.BackPieces(), cut));
    manager->SetCovered({});
    EXPECT_FALSE(same(menu.BackPieces(), cut));
}

// The turning flare rays drawn as the cells of their picture that can show give the
// picture of the whole quad (within a step of rounding where a cell's coordinates are
// interpolated apart from the whole quad's), while leaving out a good part of it.
TEST_F(SceneShotsTest, FlareRaysInPiecesShowWhatTheWholeQuadShows)
{
    struct Case
    {
        const char* name;
        int scene;
        CRefPtr<CSpriteShape> (*rays)(CBackgroundManager&);
    };
    const Case cases[] = {
        {"museum", CBackgroundManager::kSceneMuseum, [](CBackgroundManager& m) { return m.Museum().flareRaysShape; }},
        {"jungle", CBackgroundManager::kSceneJungle, [](CBackgroundManager& m) { return m.Jungle().flareRaysShape; }},
        {"valley", CBackgroundManager::kSceneValley, [](CBackgroundManager& m) { return m.Valley().flareRaysShape; }},
    };
    for (const Case& c : cases)
    {
        manager->SetScene(c.scene);
        Run(1.3f); // turned off the square
        CRefPtr<CSpriteShape> rays = c.rays(*manager);
        ASSERT_TRUE(rays.IsValid()) << c.name;
        const size_t cells = rays->pieceCells.size();
        ASSERT_EQ(cells, size_t(scene::kFlareRaysPieceCells) * size_t(scene::kFlareRaysPieceCells)) << c.name;
        size_t shown = 0;
        for (uint8_t cell : rays->pieceCells)
            shown += cell;
        EXPECT_LT(shown, cells * 3 / 4) << c.name;
        const OffscreenFrame pieces = Shot(std::string("scene_rays_pieces_") + c.name);
        const std::vector<uint8_t> kept = rays->pieceCells;
        rays->pieceCells.clear();
        const OffscreenFrame whole = Shot(std::string("scene_rays_whole_") + c.name);
        rays->pieceCells = kept;
        int apart = 0, off = 0;
        for (size_t i = 0; i < pieces.pixels.size() && i < whole.pixels.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
            {
                const int d = std::abs(int((pieces.pixels[i] >> shift) & 255) - int((whole.pixels[i] >> shift) & 255));
                apart += d > 1;
                off += d > 0;
            }
        EXPECT_EQ(apart, 0) << c.name;
        EXPECT_LT(off, int(pieces.pixels.size() / 100)) << c.name;
    }
}

// The museum keeps its painting with its dust in a picture of the window's size only
// where that picture stays within a level of the dust drawn each frame for three frames
// or more. The shipped dust's motes are sharp (a step of some 250 levels between
// neighbouring texels): a frame's drift changes a pixel by a level or more, so it is
// drawn each frame. Slowed twentyfold, it is composed again every few frames, and every
// frame's picture stays within two steps of the dust drawn for that frame.
TEST_F(SceneShotsTest, MuseumKeepsItsDustOnlyWhileItStaysWithinTwoStepsOfTheFrames)
{
    for (const auto& size : {std::make_pair(640, 480), std::make_pair(800, 600), std::make_pair(1024, 768)})
    {
        const std::string name = std::to_string(size.first) + "x" + std::to_string(size.second);
        ASSERT_TRUE(Make(size.first, size.second)) << name;
        screen->device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        screen->device->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        CBackgroundMuseum& museum = manager->Museum();
        manager->SetScene(CBackgroundManager::kSceneMuseum);
        for (int frame = 0; frame < 10; ++frame)
        {
            museum.Update(1.0f / 60.0f);
            Draw();
        }
        EXPECT_EQ(museum.keptDust.Compositions(), 0) << name;
        EXPECT_GT(museum.dustStepLevels, 100.0f) << name;
        for (CUV& v : museum.dustVelocities)
            v = {v.u / 20.0f, v.v / 20.0f};
        const int kFrames = 60;
        int worst = 0, kept = 0;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            museum.Update(1.0f / 60.0f);
            const int composed = museum.keptDust.Compositions();
            museum.dustKept = true;
            const OffscreenFrame held = Draw();
            kept += museum.keptDust.Compositions() == composed;
            museum.dustKept = false;
            const OffscreenFrame drawn = Draw();
            museum.dustKept = true;
            for (size_t i = 0; i < held.pixels.size() && i < drawn.pixels.size(); ++i)
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst, std::abs(int((held.pixels[i] >> shift) & 255) -
                                                     int((drawn.pixels[i] >> shift) & 255)));
        }
        EXPECT_LE(worst, 2) << name;
        // A frame that composes nothing puts its opening (the painting and the kept
        // picture over it) back from the device's copy, and reads neither dust nor mask.
        museum.dustKept = true;
        Draw();
        platform::TraceNextFrame(screen->device->device);
        const int composed = museum.keptDust.Compositions();
        Draw();
        Draw();
        std::vector<platform::DrawTrace> trace;
        ASSERT_TRUE(platform::LastFrameTrace(screen->device->device, trace));
        ASSERT_FALSE(trace.empty()) << name;
        if (museum.keptDust.Compositions() == composed)
        {
            EXPECT_EQ(trace[0].applied, "copied") << name << ": " << trace[0].pictures;
            for (const platform::DrawTrace& t : trace)
                EXPECT_EQ(t.pictures.find("MuseumDust"), std::string::npos) << name << ": " << t.pictures;
        }
        // Composed once in three frames or less often.
        EXPECT_GE(kept, kFrames * 2 / 3) << name;
        EXPECT_GT(museum.keptDust.Compositions(), 0) << name;
    }
}

// The treasury's sun rays and the dust added after them through the same mask are one
// pass over the kept picture: the dust's draw joins the rays' only while its render
// states are the rays' (one definition of them, scene::SetMaskedPassStates).
TEST_F(SceneShotsTest, TreasuryDustJoinsItsSunRaysPass)
{
    for (const auto& size : {std::make_pair(640, 480), std::make_pair(1024, 768)})
    {
        const std::string name = std::to_string(size.first) + "x" + std::to_string(size.second);
        ASSERT_TRUE(Make(size.first, size.second)) << name;
        manager->SetScene(CBackgroundManager::kSceneTreasury);
        manager->Treasury().raysThroughLight = false;
        for (int frame = 0; frame < 4; ++frame)
        {
            manager->Update(0.02f);
            Draw();
        }
        platform::TraceNextFrame(screen->device->device);
        manager->Update(0.02f);
        Draw();
        Draw(); // the trace is the frame's once it is presented
        std::vector<platform::DrawTrace> trace;
        ASSERT_TRUE(platform::LastFrameTrace(screen->device->device, trace));
        ASSERT_FALSE(trace.empty()) << name;
        const platform::DrawTrace& pass = trace[0];
        EXPECT_EQ(pass.applied, "composed over the kept pixels") << name << ": " << pass.pictures;
        EXPECT_NE(pass.pictures.find("TreasuryRays.jpg + TreasuryMask.tga"), std::string::npos) << name;
        EXPECT_NE(pass.pictures.find("the next draw joined"), std::string::npos) << name << ": " << pass.pictures;
        EXPECT_NE(pass.states.find("3 layers in one pass"), std::string::npos) << name << ": " << pass.states;
        // Nothing else of the frame reads the mask: the dust is not drawn on its own.
        for (size_t k = 1; k < trace.size(); ++k)
            EXPECT_EQ(trace[k].pictures.find("TreasuryMask"), std::string::npos) << name << ": " << trace[k].pictures;
    }
}

// A load draws its first frame with the device warming up. The frames after it are, pixel
// for pixel, those of the same scene on a device that never warmed up, and so is what
// the scenes compose in pictures of their own: the treasury's light, the dust tiles, the
// museum's kept dust.
TEST_F(SceneShotsTest, AWarmUpDrawLeavesEveryFrameAfterItAsItWas)
{
    const auto keptDust = [](CBackgroundManager& m) {
        for (CUV& v : m.Museum().dustVelocities)
            v = {v.u / 20.0f, v.v / 20.0f};
    };
    const struct
    {
        const char* name;
        int32_t scene;
        std::function<void(CBackgroundManager&)> setUp;
    } cases[] = {{"main menu", CBackgroundManager::kSceneMainMenu, nullptr},
                 {"museum", CBackgroundManager::kSceneMuseum, nullptr},
                 {"museum, its dust kept", CBackgroundManager::kSceneMuseum, keptDust},
                 {"jungle", CBackgroundManager::kSceneJungle, nullptr},
                 {"valley", CBackgroundManager::kSceneValley, nullptr},
                 {"door", CBackgroundManager::kSceneDoor, nullptr},
                 {"treasury", CBackgroundManager::kSceneTreasury, nullptr}};
    for (const auto& c : cases)
    {
        std::vector<OffscreenFrame> frames[2]; // without, with the warm-up
        std::vector<int> draws[2];            // the museum's compositions and tile draws
        for (const bool warm : {false, true})
        {
            CSeededRandom seeded(5);
            const CScopedRandomSource scope(seeded);
            ASSERT_TRUE(Make(640, 480)) << c.name;
            if (c.setUp)
                c.setUp(*manager);
            manager->SetScene(c.scene);
            Run(0.5f);
            if (warm)
                WarmUpDraw();
            Run(0.02f);
            frames[warm].push_back(Draw());
            Run(1.0f);
            frames[warm].push_back(Draw());
            draws[warm] = {manager->Museum().keptDust.Compositions(), manager->Museum().dustTile.TileDraws()};
        }
        for (size_t k = 0; k < frames[0].size(); ++k)
            EXPECT_EQ(Differing(frames[0][k], frames[1][k]), 0) << c.name << ", frame " << k;
        EXPECT_EQ(draws[0], draws[1]) << c.name;
        if (c.scene == CBackgroundManager::kSceneTreasury)
            Shot("scene_treasury_after_a_warm_up");
    }
}

} // namespace
