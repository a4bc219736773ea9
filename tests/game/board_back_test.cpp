// The board's cells over the level scenes, drawn for real (OpenGL offscreen) with the
// game folder's pictures and layout: over the treasury nothing of the vault (its ring
// of empty sockets, its lit gems, its chest) shows through the cells, which are then
// all alike; over the museum the scene still shows faintly through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "backgrounds/BackgroundManager.h"
#include "board/Fader.h"
#include "game/BoardBack.h"
#include "hud/QuestLayout.h"
#include "render/SpriteList.h"
#include "tests/support/offscreen_device.h"

namespace
{

using test_support::OffscreenDevice;
using test_support::OffscreenFrame;

const std::string kGame = std::string(ORB_GAME_DIR) + "/";

struct BoardOverScene
{
    int32_t scene;
    int32_t stage;
    bool sceneShows;
};

// The pixels of the board's cells that differ from the same pixel one cell to the
// right by more than a rounding: none where the cells show their background alone.
int PixelsUnlikeTheNextCell(const OffscreenFrame& frame, const CQuestLayout& layout)
{
    const int left = frame.PixelX(layout.boardX), top = frame.PixelY(layout.boardY);
    const int cell = int(layout.cellWidth), board = 8 * cell;
    auto channelGap = [](uint32_t a, uint32_t b) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((a >> shift) & 0xFFu) - int((b >> shift) & 0xFFu)));
        return most;
    };
    int unlike = 0;
    for (int y = top + 2; y < top + board - 2; ++y)
        for (int x = left + 2; x < left + board - cell - 2; ++x)
        {
            const size_t at = size_t(y) * size_t(frame.width) + size_t(x);
            unlike += channelGap(frame.pixels[at], frame.pixels[at + size_t(cell)]) > 6;
        }
    return unlike;
}

} // namespace

TEST(BoardBack, OverTheTreasuryNothingOfTheVaultShowsThroughTheCells)
{
    if (!std::getenv("SDL_VIDEODRIVER"))
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
    OffscreenDevice screen;
    if (!screen.Ready())
        GTEST_SKIP() << "no OpenGL device";
    CDevice& device = *screen.device;
    const std::string gfx = kGame + "Data/Gfx/";
    CRefPtr<CTexture> frameTexture = device.MakeTexture(gfx + "Frame.png", "Frame", 1, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
    CRefPtr<CTexture> cells = device.MakeTexture(gfx + "FrameBack.tga", "FrameBack", 1, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
    if (!frameTexture || !cells)
        GTEST_SKIP() << "the game's pictures are not generated in this build";
    CQuestLayout layout;
    layout.Load((kGame + "Data/Config/Skin.cfg").c_str());
    CRefPtr<CSpriteList> list(new CSpriteList(screen.device, screen.vertexBuffer, screen.indexBuffer));
    CRefPtr<CSpriteList> front(new CSpriteList(screen.device, screen.vertexBuffer, screen.indexBuffer));
    CRefPtr<CTexture> flare = device.LoadTextureWithAlpha(gfx + "Flare.jpg", "Flare", true, 0, D3DPOOL_MANAGED);
    CRefPtr<CTexture> spark = device.MakeTexture(gfx + "Spark.bmp", "Spark", 1, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
    CRefPtr<CTexture> halo =
        device.LoadTextureChooseFormat(gfx + "Halo1.tga", "Halo1", {D3DFMT_A8R8G8B8}, 1, 0, D3DPOOL_MANAGED);
    CRefPtr<CBackgroundManager> scenes(new CBackgroundManager());
    scenes->SetResources(screen.device, screen.vertexBuffer, screen.indexBuffer);
    scenes->SetSharedResources(list, {}, {}, flare, {}, {}, {}, spark, halo, front);
    scenes->LoadSettings((kGame + "Data/Config/Background.cfg").c_str());
    scenes->Init(gfx);
    scenes->enabled = 1;

    const BoardOverScene cases[] = {
        {CBackgroundManager::kSceneTreasury, 0, false},  // twelve empty sockets
        {CBackgroundManager::kSceneTreasury, 11, false}, // eleven gems lit, the chest shut
        {CBackgroundManager::kSceneMuseum, 0, true},
    };
    for (const BoardOverScene& c : cases)
    {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + " stage " + std::to_string(c.stage));
        scenes->SetScene(c.scene);
        scenes->SetStage(c.stage, 1);
        for (int i = 0; i < 100; ++i)
            scenes->Update(0.02f);
        CFader board;
        board.textures = {frameTexture, cells};
        board.Build(layout.frameRects, layout.frameUVs, layout.frameTextures, layout.frameColours, layout.frameMethods);
        board.position[0] = layout.boardX;
        board.position[1] = layout.boardY;
        board.position[2] = layout.boardZ;
        board.Start(1, 0.0f);
        FitBoardBackToScene(board, layout, scenes->currentScene);

        screen.BeginRendererFrame();
        EXPECT_EQ(0, scenes->Render());
        EXPECT_EQ(1, board.Draw(screen.device, screen.vertexBuffer, screen.indexBuffer));
        screen.EndScene();
        OffscreenFrame frame;
        ASSERT_TRUE(screen.ReadBack(frame));
        screen.Present();
        frame.SavePng("board_back_scene" + std::to_string(c.scene) + "_stage" + std::to_string(c.stage) + ".png");
        const int unlike = PixelsUnlikeTheNextCell(frame, layout);
        if (c.sceneShows)
            EXPECT_GT(unlike, 10000) << "the scene shows through the cells";
        else
            EXPECT_EQ(0, unlike) << "nothing of the scene shows through the cells";
    }
}
