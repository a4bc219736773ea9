// The scenes drawn every frame, as the game draws them, in the window sizes the game
// offers: pictures at fixed moments after a second or more of frames, where the scene
// shots test draws a scene only at its moments. What the device keeps from frame to
// frame (a still opening put back, layers composed over kept pixels) and the filter
// levels a smaller window reads show here. bench/compare_scenes.sh copies this file
// into the scene tests of each tree it builds, so that the same cases run in both (the
// device wrapper's header was renamed once: either name serves).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "backgrounds/BackgroundManager.h"
#include "engine/RefPtr.h"
#include "render/Device.h"
#include "render/SpriteList.h"
#include "render/Texture.h"
#if __has_include("tests/support/offscreen_device.h")
#include "tests/support/offscreen_device.h"
#else
#include "tests/support/OffscreenDevice.h"
#endif

namespace
{

// One window of the given size with the scenes loaded as the scene shots test loads them.
struct FramesStage
{
    std::unique_ptr<test_support::OffscreenDevice> screen;
    CRefPtr<CSpriteList> list, front;
    CRefPtr<CBackgroundManager> manager;

    bool Open(int width, int height)
    {
        screen.reset(new test_support::OffscreenDevice(width, height));
        if (!screen->Ready())
            return false;
        CDevice& d = *screen->device;
        const std::string gfx = std::string(ORB_GAME_DIR) + "/Data/Gfx/";
        list = CRefPtr<CSpriteList>(new CSpriteList(screen->device, screen->vertexBuffer, screen->indexBuffer));
        front = CRefPtr<CSpriteList>(new CSpriteList(screen->device, screen->vertexBuffer, screen->indexBuffer));
        CRefPtr<CTexture> flare = d.LoadTextureWithAlpha(gfx + "Flare.jpg", "Flare", true, 0, D3DPOOL_MANAGED);
        CRefPtr<CTexture> spark = d.MakeTexture(gfx + "Spark.bmp", "Spark", 1, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
        CRefPtr<CTexture> halo = d.LoadTextureChooseFormat(gfx + "Halo1.tga", "Halo1", {D3DFMT_A8R8G8B8}, 1, 0,
                                                           D3DPOOL_MANAGED);
        manager = CRefPtr<CBackgroundManager>(new CBackgroundManager());
        manager->SetResources(screen->device, screen->vertexBuffer, screen->indexBuffer);
        manager->SetSharedResources(list, {}, {}, flare, {}, {}, {}, spark, halo, front);
        manager->LoadSettings((std::string(ORB_GAME_DIR) + "/Data/Config/Background.cfg").c_str());
        manager->Init(gfx);
        manager->enabled = 1;
        return true;
    }
    ~FramesStage()
    {
        manager.Reset();
        list.Reset();
        front.Reset();
        screen.reset();
    }

    // One 20 ms frame: the scene moves, then is drawn and presented; read back when a
    // picture is wanted.
    void Frame(const std::string& picture)
    {
        manager->Update(0.02f);
        front->UpdateAll(0.02f, 0);
        screen->BeginRendererFrame();
        EXPECT_EQ(manager->Render(), 0);
        front->DrawOpaque();
        front->DrawBlended(1);
        screen->EndScene();
        if (!picture.empty())
        {
            test_support::OffscreenFrame frame;
            EXPECT_TRUE(screen->ReadBack(frame));
            frame.SavePng(picture + ".png");
        }
        screen->Present();
    }
};

// Each location from its third stage on, drawn every frame: pictures after 1 s and 1.5 s.
void ShootScenesDrawnEveryFrame(int width, int height)
{
    if (!std::getenv("SDL_VIDEODRIVER"))
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
    FramesStage stage;
    if (!stage.Open(width, height))
        GTEST_SKIP() << "no OpenGL device";
    const struct
    {
        int32_t scene;
        const char* name;
    } scenes[] = {{CBackgroundManager::kSceneMuseum, "museum"},
                  {CBackgroundManager::kSceneTreasury, "treasury"},
                  {CBackgroundManager::kSceneJungle, "jungle"},
                  {CBackgroundManager::kSceneValley, "valley"}};
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    for (const auto& s : scenes)
    {
        stage.manager->SetScene(s.scene);
        stage.manager->SetStage(3, 1);
        for (int frame = 1; frame <= 75; ++frame)
        {
            const bool shot = frame == 50 || frame == 75;
            stage.Frame(shot ? "frames_" + std::string(s.name) + "_" + size + "_" + std::to_string(frame * 20) + "ms"
                             : std::string());
        }
    }
}

TEST(SceneFramesShots, At1024x768)
{
    ShootScenesDrawnEveryFrame(1024, 768);
}

TEST(SceneFramesShots, At800x600)
{
    ShootScenesDrawnEveryFrame(800, 600);
}

TEST(SceneFramesShots, At640x480)
{
    ShootScenesDrawnEveryFrame(640, 480);
}

} // namespace
