// The museum, jungle and valley scenes through the background manager: each comes
// with its four textures and its shapes and takes them away again, reports a missing
// picture in the game's words, and keeps its stage to its own range.
#include "backgrounds/BackgroundManager.h"
#include "tests/backgrounds/scene_fixture.h"

namespace {

using scene_test::SceneTest;

class LevelScenes : public SceneTest
{
protected:
    void Make()
    {
        manager = CRefPtr<CBackgroundManager>(new CBackgroundManager());
        manager->SetResources(rec.device, rec.vertexBuffer, rec.indexBuffer);
        manager->SetSharedResources(list, {}, {}, {}, {}, {}, {}, {}, {}, {});
        manager->LoadSettings(NoCfg().c_str());
        manager->Init(folder);
        manager->enabled = 1;
    }
    // The manager is released before the fixture's own teardown, so the scene it holds gives up
    // its shapes and textures while the shared list and recording device still exist.
    void TearDown() override
    {
        manager.Reset();
        SceneTest::TearDown();
    }
    CRefPtr<CBackgroundManager> manager;
};

TEST_F(LevelScenes, EachSceneBringsItsTexturesAndShapesAndTakesThemAway)
{
    Pictures({"Museum.jpg", "MuseumDust.tga", "MuseumDust_alpha.tga", "MuseumDustMask.tga", "MuseumFlareRays.tga",
              "MuseumFlareRays_alpha.tga", "Jungle.jpg", "JungleFog.jpg", "JungleMask.tga", "JungleFlareRays.tga",
              "JungleFlareRays_alpha.tga", "Valley.jpg", "ValleyCloud.jpg", "ValleyMask.tga", "ValleyFlareRays.tga",
              "ValleyFlareRays_alpha.tga"});
    Make();
    // One row per scene: its id, the four texture names it must register, how many shapes it puts
    // on the shared list, and the highest stage it accepts.
    struct Case
    {
        int32_t id;
        const char* textures[4];
        size_t shapes;
        int32_t lastStage;
    } cases[] = {
        {CBackgroundManager::kSceneMuseum, {"BackgroundMuseum", "MuseumDust", "MuseumDustMask", "MuseumFlareRays"}, 2, 5},
        {CBackgroundManager::kSceneJungle, {"BackgroundJungle", "JungleFog", "JungleMask", "JungleFlareRays"}, 2, 6},
        {CBackgroundManager::kSceneValley, {"BackgroundValley", "ValleyCloud", "ValleyMask", "ValleyFlareRays"}, 5, 8},
    };
    for (const Case& c : cases)
    {
        manager->SetScene(c.id);
        for (const char* name : c.textures)
            EXPECT_GE(rec.device->FindTexture(name), 0) << name;
        EXPECT_EQ(Shapes(), c.shapes) << c.id;
        // Out-of-range stages are clamped: 99 comes back as the scene's last stage and -1 as 0.
        manager->SetStage(99, 1);
        EXPECT_EQ(manager->currentStage, c.lastStage) << c.id;
        manager->SetStage(-1, 1);
        EXPECT_EQ(manager->currentStage, 0) << c.id;
        manager->Update(0.02f);
        // The recorded calls are cleared after Update, so Draws() holds only what Render drew.
        rec.ClearCalls();
        EXPECT_EQ(manager->Render(), 0) << c.id;
        EXPECT_FALSE(rec.Draws().empty()) << c.id;
        // Switching to no scene must unregister every one of the scene's textures (FindTexture
        // gives -1) and empty the shape list.
        manager->SetScene(CBackgroundManager::kNoScene);
        for (const char* name : c.textures)
            EXPECT_EQ(rec.device->FindTexture(name), -1) << name;
        EXPECT_EQ(Shapes(), 0u) << c.id;
    }
    EXPECT_EQ(Log().find("Error loading background"), std::string::npos);
    // The glints' mask was looked for once, beside the pictures.
    EXPECT_NE(Log().find("JungleFlashMask.bmp File not found!\n"), std::string::npos);
}

TEST_F(LevelScenes, MissingPicturesAreReportedAndTheSceneStillRuns)
{
    // No Pictures call here, so the folder holds none of the scenes' pictures and each load fails.
    Make();
    const char* messages[] = {"Error loading background textures for Museum!\n",
                              "Error loading background textures for Jungle!\n",
                              "Error loading background textures for Valley!\n"};
    // The messages are indexed by id - 1, so this loop takes the three scene ids to run
    // consecutively, with kSceneMuseum equal to 1.
    for (int32_t id = CBackgroundManager::kSceneMuseum; id <= CBackgroundManager::kSceneValley; ++id)
    {
        manager->SetScene(id);
        EXPECT_NE(Log().find(messages[id - 1]), std::string::npos);
        // Even without its textures, the scene still adds shapes and renders without an error
        // code.
        EXPECT_GT(Shapes(), 0u);
        manager->Update(0.1f);
        EXPECT_EQ(manager->Render(), 0);
    }
}

} // namespace
