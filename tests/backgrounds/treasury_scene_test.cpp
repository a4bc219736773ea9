// The treasury's dust added through its tile: one repeat of its layers added up before
// the frame, added over the screen through the mask after the sun rays (not where the
// board's back paints over it), and the pieces wherever the tile cannot serve.
#include "backgrounds/BackgroundTreasury.h"
#include "backgrounds/TreasuryLight.h"
#include "render/Texture.h"
#include "tools/common/ImageWrite.h"
#include "tests/backgrounds/scene_fixture.h"

namespace {

using scene_test::SceneTest;

class TreasuryScene : public SceneTest
{
protected:
    void Make(CBackgroundTreasury& scene, const std::string& cfg)
    {
        Pictures({"Treasury.jpg", "TreasuryDust.tga", "TreasuryDust_alpha.tga", "TreasuryMask.tga",
                  "TreasuryElements.tga", "TreasuryRays.jpg"});
        scene.SetResources(rec.device, rec.vertexBuffer, rec.indexBuffer);
        scene.LoadSettings(cfg.c_str());
        scene.Init();
        scene.LoadTextures(folder);
    }
};

// Before the frame: one draw into a tile of one repeat (160 pixels a side on 640 x 480),
// each layer's light added, then the back buffer and its viewport again with the states
// as they were. Without the rays' light picture, the frame draws the rays, then adds the
// tile through the mask in one quad over the screen, on the rays' own; the sampling and
// depth writing come back as they were.
TEST_F(TreasuryScene, DustIsAddedUpInATileBeforeTheFrameAndAddedThroughTheMaskAfterTheRays)
{
    CBackgroundTreasury treasury;
    Make(treasury, NoCfg());
    treasury.raysThroughLight = false;
    rec.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA); // as the frame begins
    rec.device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    rec.ClearCalls();
    treasury.PrepareDust();
    EXPECT_EQ(rec.Calls("SetRenderTarget"), 2);
    const CRefPtr<CTexture> tile = rec.device->GetTextureByName("TreasuryDustTile");
    ASSERT_TRUE(tile.IsValid());
    EXPECT_EQ(tile->desc.Width, 160u);
    EXPECT_EQ(tile->desc.Height, 160u);
    auto draws = rec.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].State(D3DRS_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(draws[0].State(D3DRS_DESTBLEND), D3DBLEND_ONE);
    D3DVIEWPORT8 viewport{};
    rec.device->device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 640u);
    EXPECT_EQ(viewport.Height, 480u);
    EXPECT_EQ(rec.device->renderState[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_FALSE(rec.device->renderTarget.IsValid());

    rec.device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    rec.ClearCalls();
    ASSERT_EQ(treasury.Render(), 0);
    draws = rec.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertexCount, 8u); // the two sheets of rays, no dust
    EXPECT_EQ(draws[1].vertexCount, 4u); // the tile over the whole screen
    // Added as the rays are, on their quad and through the mask where they read it: the
    // device may compose both in one pass.
    EXPECT_EQ(draws[1].State(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
    EXPECT_EQ(draws[1].State(D3DRS_DESTBLEND), D3DBLEND_ONE);
    EXPECT_EQ(draws[1].State(D3DRS_ZWRITEENABLE), 0);
    for (size_t c = 0; c < 4; ++c)
    {
        EXPECT_EQ(draws[1].vertices[c].x, draws[0].vertices[c].x) << c;
        EXPECT_EQ(draws[1].vertices[c].y, draws[0].vertices[c].y) << c;
        EXPECT_EQ(draws[1].vertices[c].z, draws[0].vertices[c].z) << c;
        EXPECT_EQ(draws[1].vertices[c].u2, draws[0].vertices[c].u2) << c;
        EXPECT_EQ(draws[1].vertices[c].v2, draws[0].vertices[c].v2) << c;
    }
    EXPECT_EQ(rec.device->boundTexture[0], tile->texture);
    EXPECT_EQ(rec.device->renderState[D3DRS_ZWRITEENABLE], 1u);
    EXPECT_EQ(rec.device->stageState[1][D3DTSS_MAGFILTER], DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(rec.device->stageState[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));

    // The tile serves one frame: the next one not prepared adds the dust's pieces.
    rec.ClearCalls();
    ASSERT_EQ(treasury.Render(), 0);
    draws = rec.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].State(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
    EXPECT_EQ(draws[0].State(D3DRS_DESTBLEND), D3DBLEND_ONE);

    // Leaving the scene lets the tile go.
    treasury.UnloadTextures();
    EXPECT_EQ(rec.device->FindTexture("TreasuryDustTile"), -1);
}

// With the tile, the rays go into a picture of the screen a quarter as wide before the
// frame: the mask's weight into its alpha once, then each frame both sheets added up in
// one draw (the first sheet's coordinates first, the second's second) and weighed by that
// alpha, which that draw leaves. The frame then draws one quad over the screen: the tile
// on the first stage, read texel for pixel, and the light on the second, its colour plus
// its alpha times the tile, added; the sampling and depth writing come back as they were.
TEST_F(TreasuryScene, RaysGoIntoALightPictureBeforeTheFrameAndTheTileIsAddedThroughItInOneQuad)
{
    CBackgroundTreasury treasury;
    Make(treasury, NoCfg());
    rec.device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    rec.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    for (const bool first : {true, false})
    {
        SCOPED_TRACE(first ? "first frame" : "second frame");
        // A frame's time moves the dust, so the tile is drawn again.
        if (!first)
            treasury.Update(1.0f / 60.0f);
        const std::vector<TreasuryVertex> sheets(treasury.Vertices().end() - 8, treasury.Vertices().end());
        rec.ClearCalls();
        treasury.PrepareDust();
        EXPECT_EQ(rec.Calls("SetRenderTarget"), 4); // the tile and the light, each there and back
        const CRefPtr<CTexture> light = rec.device->GetTextureByName("TreasuryLight");
        ASSERT_TRUE(light.IsValid());
        EXPECT_EQ(light->desc.Width, 160u);
        EXPECT_EQ(light->desc.Height, 480u);
        auto draws = rec.Draws();
        ASSERT_EQ(draws.size(), first ? 3u : 2u); // the tile, the mask's weight once, the rays
        const test_support::RecordedDraw& rays = draws.back();
        EXPECT_EQ(rays.State(D3DRS_SRCBLEND), D3DBLEND_DESTALPHA);
        EXPECT_EQ(rays.State(D3DRS_DESTBLEND), D3DBLEND_ZERO);
        EXPECT_EQ(rays.State(D3DRS_COLORWRITEENABLE), 0x7);
        ASSERT_EQ(rays.vertexCount, 8u);
        for (size_t c = 0; c < 4; ++c)
        {
            EXPECT_EQ(rays.vertices[c].x, sheets[c].x) << c;
            EXPECT_EQ(rays.vertices[c].u, sheets[c].u) << c;
            EXPECT_EQ(rays.vertices[c].u2, sheets[4 + c].u) << c;
            EXPECT_EQ(rays.vertices[c].v2, sheets[4 + c].v) << c;
        }
        if (first)
        {
            EXPECT_EQ(draws[1].State(D3DRS_ALPHABLENDENABLE), 0);
            EXPECT_EQ(draws[1].State(D3DRS_COLORWRITEENABLE), 0xf);
        }
        EXPECT_EQ(rec.device->renderState[D3DRS_COLORWRITEENABLE], 0xfu);
        EXPECT_EQ(rec.Calls("SetTextureStageState", "1, 1, 7"), 1); // the sheets added

        rec.ClearCalls();
        ASSERT_EQ(treasury.Render(), 0);
        draws = rec.Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].vertexCount, 4u);
        EXPECT_EQ(draws[0].State(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
        EXPECT_EQ(draws[0].State(D3DRS_DESTBLEND), D3DBLEND_ONE);
        EXPECT_EQ(draws[0].State(D3DRS_ZWRITEENABLE), 0);
        EXPECT_EQ(rec.Calls("SetTextureStageState", "1, 1, 18"), 1); // light plus its alpha times the tile
        EXPECT_EQ(rec.Calls("SetTextureStageState", "0, 16, 1"), 1); // the tile read texel for pixel
        for (size_t c = 0; c < 4; ++c)
        {
            EXPECT_EQ(draws[0].vertices[c].x, sheets[c].x) << c;
            EXPECT_EQ(draws[0].vertices[c].y, sheets[c].y) << c;
        }
        // Screen pixel (0, 0) reads the centre of tile texel (0, 0) and of light texel
        // (0, 0): the top left corner lies a half unit left and up of it.
        EXPECT_NEAR(draws[0].vertices[0].u * 160.0f, 0.5f - 0.3125f, 1e-4f);
        EXPECT_NEAR(draws[0].vertices[0].u2 * 160.0f, 0.5f - 0.3125f / 4.0f, 1e-4f);
        EXPECT_NEAR(draws[0].vertices[0].v2 * 480.0f, 0.5f - 0.3125f, 1e-4f);
        EXPECT_EQ(rec.device->renderState[D3DRS_ZWRITEENABLE], 1u);
        EXPECT_EQ(rec.device->stageState[0][D3DTSS_MAGFILTER], DWORD(D3DTEXF_LINEAR));
        EXPECT_EQ(rec.device->stageState[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
    }
    // The light serves one frame: the next one not prepared draws the rays and the dust's
    // pieces.
    rec.ClearCalls();
    ASSERT_EQ(treasury.Render(), 0);
    EXPECT_EQ(rec.Draws().size(), 2u);
    // A picture made again (a device reset) gets the mask's weight again.
    rec.device->GetTextureByName("TreasuryLight")->Rewritten();
    treasury.Update(1.0f / 60.0f);
    rec.ClearCalls();
    treasury.PrepareDust();
    EXPECT_EQ(rec.Draws().size(), 3u);
    treasury.UnloadTextures();
    EXPECT_EQ(rec.device->FindTexture("TreasuryLight"), -1);
}

// Whether screen point (x, y) lies inside the quad piece's corners (an upright piece).
bool PieceHolds(const CVertex* piece, float x, float y)
{
    const float x0 = std::min(piece[0].x, piece[1].x), x1 = std::max(piece[0].x, piece[1].x);
    const float y0 = std::min(piece[0].y, piece[3].y), y1 = std::max(piece[0].y, piece[3].y);
    return x > x0 && x < x1 && y > y0 && y < y1;
}

// The light leaves out what the board's back hides, but for a margin of 2 units round
// it: every point of the screen outside that lies in exactly one piece, each piece
// reading the light and the tile where the whole quad read them. A quad that is not
// upright is laid whole.
TEST_F(TreasuryScene, TheLightLeavesOutWhatTheBoardsBackPaintsOver)
{
    CBackgroundTreasury treasury;
    Make(treasury, NoCfg());
    struct Case
    {
        const char* name;
        std::vector<CScreenRect> cover;
        size_t pieces;
    } cases[] = {
        {"no cover", {}, 1},
        {"the board", {{-100.0f, 300.0f, 400.0f, -320.0f}}, 4},
        // The margins of two cells side by side leave a strip between them.
        {"two cells in a row and one off the screen",
         {{-100.0f, 300.0f, 0.0f, 200.0f}, {0.0f, 300.0f, 100.0f, 200.0f}, {600.0f, 0.0f, 700.0f, -10.0f}}, 5},
        {"the whole screen", {{-600.0f, 500.0f, 600.0f, -500.0f}}, 0},
    };
    std::vector<CVertex> whole;
    for (const Case& c : cases)
    {
        treasury.Update(1.0f / 60.0f);
        treasury.PrepareDust();
        treasury.SetBoardCover(c.cover);
        rec.ClearCalls();
        ASSERT_EQ(treasury.Render(), 0) << c.name;
        const auto draws = rec.Draws();
        ASSERT_EQ(draws.size(), c.pieces ? 1u : 0u) << c.name;
        if (!c.pieces)
            continue;
        const std::vector<CVertex>& v = draws[0].vertices;
        ASSERT_EQ(v.size(), 4 * c.pieces) << c.name;
        if (whole.empty())
            whole = v;
        const float left = whole[0].x, right = whole[1].x, top = whole[0].y, bottom = whole[3].y;
        for (const CVertex& corner : v)
        {
            const float s = (corner.x - left) / (right - left), t = (corner.y - top) / (bottom - top);
            EXPECT_NEAR(corner.u, whole[0].u + s * (whole[1].u - whole[0].u), 1e-5f) << c.name;
            EXPECT_NEAR(corner.v2, whole[0].v2 + t * (whole[3].v2 - whole[0].v2), 1e-5f) << c.name;
        }
        for (float y = bottom + 0.37f; y < top; y += 3.0f) // off every edge
            for (float x = left + 0.37f; x < right; x += 3.0f)
            {
                int holding = 0;
                for (size_t p = 0; p < c.pieces; ++p)
                    holding += PieceHolds(&v[4 * p], x, y) ? 1 : 0;
                bool hidden = false;
                for (const CScreenRect& r : c.cover)
                    hidden = hidden || (x > r.left + 2.0f && x < r.right - 2.0f && y < r.top - 2.0f && y > r.bottom + 2.0f);
                ASSERT_EQ(holding, hidden ? 0 : 1) << c.name << " at " << x << ", " << y;
            }
    }
    CVertex tilted[4] = {};
    const float corners[4][2] = {{-512.0f, 380.0f}, {512.0f, 384.0f}, {512.0f, -384.0f}, {-512.0f, -384.0f}};
    for (size_t k = 0; k < 4; ++k)
    {
        tilted[k].x = corners[k][0];
        tilted[k].y = corners[k][1];
    }
    const std::vector<CPiece> pieces = scene::PiecesOpen(tilted, {{-100.0f, 300.0f, 400.0f, -320.0f}});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].right - pieces[0].left, 1.0f);
}

// Where the light cannot serve, the rays' sheets are drawn and the tile added through
// the mask after them: a mask that does not weigh colour as alpha (not grey), or a light
// picture that cannot be made.
TEST_F(TreasuryScene, RaysWithoutALightPictureAreDrawnAsTheirSheets)
{
    for (const bool grey : {false, true})
    {
        SCOPED_TRACE(grey ? "no light picture" : "a coloured mask");
        CBackgroundTreasury treasury;
        Make(treasury, NoCfg());
        if (!grey)
        {
            std::vector<uint8_t> tinted(8 * 8 * 4, 255);
            tinted[0] = 200; // one texel's red below its alpha
            ASSERT_TRUE(tools::WritePng(folder + "TreasuryMask.tga", 8, 8, 4, tinted));
            treasury.UnloadTextures();
            treasury.LoadTextures(folder);
        }
        else
        {
            // The tile is there from a frame before; the light's picture is refused.
            treasury.raysThroughLight = false;
            treasury.PrepareDust();
            treasury.Render();
            treasury.raysThroughLight = true;
            rec.recorder->Fail("CreateTexture", D3DERR_NOTAVAILABLE);
            treasury.Update(1.0f / 60.0f); // the dust moves: the tile is drawn again
        }
        rec.ClearCalls();
        treasury.PrepareDust();
        ASSERT_EQ(treasury.Render(), 0);
        rec.recorder->StopFailing("CreateTexture");
        EXPECT_EQ(rec.Calls("SetRenderTarget"), 2); // the tile's, there and back
        const auto draws = rec.Draws();
        ASSERT_EQ(draws.size(), 3u); // the tile, the rays, the tile through the mask
        EXPECT_EQ(draws[1].vertexCount, 8u);
        EXPECT_EQ(draws[2].vertexCount, 4u);
        EXPECT_EQ(rec.Calls("SetTextureStageState", "1, 1, 18"), 0);
        treasury.UnloadTextures();
    }
}

// Where the tile cannot serve, nothing goes to a target and the dust is drawn as its
// pieces, added or blended as the file says.
TEST_F(TreasuryScene, DustWithoutATileIsDrawnAsItsPieces)
{
    struct Case
    {
        const char* what;
        const char* cfg;
        UINT viewportWidth;
        const char* failing;
        bool throughTile;
        DWORD destBlend;
    } cases[] = {
        {"a repeat of 159.5 pixels", "", 638, nullptr, true, D3DBLEND_ONE},
        {"no render target", "", 640, "CreateTexture", true, D3DBLEND_ONE},
        {"no switching to it", "", 640, "SetRenderTarget", true, D3DBLEND_ONE},
        {"switched off", "", 640, nullptr, false, D3DBLEND_ONE},
        {"dust blended, not added", "[Treasury]\nDustAdd=0\n", 640, nullptr, true, D3DBLEND_INVSRCALPHA},
    };
    for (const Case& c : cases)
    {
        CBackgroundTreasury scene;
        Make(scene, Cfg(c.cfg));
        scene.dustThroughTile = c.throughTile;
        ASSERT_EQ(DustFrame(scene, c.viewportWidth, c.failing), 0) << c.what;
        const auto draws = rec.Draws();
        ASSERT_EQ(draws.size(), 2u) << c.what;
        EXPECT_EQ(draws[0].State(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA) << c.what;
        EXPECT_EQ(draws[0].State(D3DRS_DESTBLEND), long(c.destBlend)) << c.what;
        EXPECT_GT(draws[0].vertexCount, 8u) << c.what;
        EXPECT_FALSE(rec.device->renderTarget.IsValid()) << c.what;
        D3DVIEWPORT8 after{};
        rec.device->device->GetViewport(&after);
        EXPECT_EQ(after.Width, c.viewportWidth) << c.what;
        scene.UnloadTextures();
    }
}

} // namespace
