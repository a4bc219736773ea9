/*
 * Tests a batched sprite's life cycle, flicker, zoom, spin and quad output, then checks how a
 * sprite batch orders sprites by texture, draws one run per texture, cuts sprites at a clip height
 * and drops sprites whose lives end. Each sprite test moves the sprite forward only through Update
 * and then reads its public fields. The batch tests render through a recording device and inspect
 * the recorded draws and render states.
 */
#include "render/SpriteBatch.h"

#include "platform/crt.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

using test_support::RecordedDraw;
using test_support::RecordingDevice;

namespace {

// Every sprite sits at (1, 2, 3): the quad corners below are centred on x = 1, y = 2, and every
// vertex has z = 3.
CRefPtr<CBatchSprite> Sprite(CRefPtr<CTexture> texture = CRefPtr<CTexture>(), uint32_t rgb = 0xFFFFFF)
{
    return CRefPtr<CBatchSprite>(new CBatchSprite(1.0f, 2.0f, 3.0f, texture, rgb));
}

// Flicker off, so that the life alpha is the life cycle alone.
CRefPtr<CBatchSprite> SteadySprite()
{
    CRefPtr<CBatchSprite> s = Sprite();
    s->flickerAmplitude = 0.0f;
    return s;
}

TEST(BatchSprite, DefaultLifeFadesInHoldsAndFadesOut)
{
    CRefPtr<CBatchSprite> s = SteadySprite();
    // The rows trace the default life. The fade-in takes 0.1 s (0.5 at age 0.05), the hold lasts
    // until age 2.0, and the fade-out takes 0.2 s (0.5 at 2.1, 0.25 at 2.15), so the sprite is
    // dead by 2.25.
    struct Step { float dt; float age; float alpha; int alive; } steps[] = {
        {0.05f, 0.05f, 0.5f, 1}, {0.05f, 0.1f, 1.0f, 1}, {1.0f, 1.1f, 1.0f, 1}, {0.9f, 2.0f, 1.0f, 1},
        {0.1f, 2.1f, 0.5f, 1}, {0.05f, 2.15f, 0.25f, 1}, {0.1f, 2.25f, 0.0f, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.age);
        // Update adds dt to the age and returns 1 while the sprite lives and 0 once the fade-out
        // has run out.
        EXPECT_EQ(step.alive, s->Update(step.dt));
        EXPECT_NEAR(step.alpha, s->lifeAlpha, 1e-4f);
    }
}

TEST(BatchSprite, FlickerTakesAtMostItsAmplitude)
{
    // Seeding the generator makes the flicker values the same on every run.
    crt::srand(7);
    CRefPtr<CBatchSprite> s = Sprite();
    // The first 0.1 s ends the fade-in, so only flicker can lower the alpha in the loop.
    s->Update(0.1f);
    for (int frame = 0; frame < 40; ++frame)
    {
        s->Update(0.013f);
        // The default flicker never takes more than 0.4 off the life alpha.
        EXPECT_GE(s->lifeAlpha, 0.6f - 1e-5f);
        EXPECT_LE(s->lifeAlpha, 1.0f);
    }
    // A long frame starts a fresh segment at the last interval mark.
    s->Update(0.5f);
    // After a long frame the age is at most one interval past the segment start, never before it.
    EXPECT_GE(s->age - s->flickerStart, 0.0f);
    EXPECT_LE(s->age - s->flickerStart, s->flickerInterval);
}

TEST(BatchSprite, FadeOutNowStartsFromTheAlphaReached)
{
    CRefPtr<CBatchSprite> halfIn = SteadySprite();
    halfIn->Update(0.05f);
    halfIn->FadeOutNow();
    // A zero step keeps the 0.5 that the fade-in had reached rather than jumping to 1.
    EXPECT_EQ(1, halfIn->Update(0.0f));
    EXPECT_NEAR(0.5f, halfIn->lifeAlpha, 1e-5f);
    EXPECT_EQ(1, halfIn->Update(0.05f));
    EXPECT_NEAR(0.25f, halfIn->lifeAlpha, 1e-5f);
    // Fading from 0.5 at the default rate of 1 per 0.2 s takes 0.1 s, and 0.05 + 0.051 passes
    // that.
    EXPECT_EQ(0, halfIn->Update(0.051f)); // the fade-out lasted 0.1 s

    CRefPtr<CBatchSprite> holding = SteadySprite();
    holding->Update(1.0f);
    holding->FadeOutNow();
    // During the hold, FadeOutNow moves the hold end to the current age, 1.0.
    EXPECT_FLOAT_EQ(1.0f, holding->holdEnd);
    EXPECT_EQ(1, holding->Update(0.1f));
    EXPECT_NEAR(0.5f, holding->lifeAlpha, 1e-5f);

    CRefPtr<CBatchSprite> fading = SteadySprite();
    fading->Update(2.1f);
    fading->FadeOutNow(); // already fading out: nothing changes
    EXPECT_FLOAT_EQ(2.0f, fading->holdEnd);
}

TEST(BatchSprite, ZoomStopsOnItsTarget)
{
    // Each case's second step would overshoot the target (1.5 + 0.6 = 2.1, and 0.75 - 1.0 =
    // -0.25), so the factor is clamped to 2.0 and 0.5.
    struct Case { float target, rate; float dts[2]; float factors[2]; } cases[] = {
        {2.0f, 1.0f, {0.5f, 0.6f}, {1.5f, 2.0f}},
        {0.5f, -1.0f, {0.25f, 1.0f}, {0.75f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        CRefPtr<CBatchSprite> s = SteadySprite();
        s->StartZoom(c.target, c.rate);
        for (int k = 0; k < 2; ++k)
        {
            s->Update(c.dts[k]);
            EXPECT_NEAR(c.factors[k], s->zoomFactor, 1e-5f);
            // The x scale is the zoom factor times the default 0.08.
            EXPECT_NEAR(0.08f * c.factors[k], s->scaleX, 1e-6f);
        }
        // Reaching the target clears the zooming flag.
        EXPECT_EQ(0, s->zooming);
    }
}

TEST(BatchSprite, SpinTurnsTheQuadInItsPlane)
{
    CRefPtr<CBatchSprite> s = SteadySprite();
    s->SetSpin(0.0f, 1.5707964f, 0, 0, 0, 0, 0, 2);
    EXPECT_FLOAT_EQ(1.0f, s->spinAxisA.y); // a zero axis stands for (0, 1, 0)
    EXPECT_FLOAT_EQ(1.0f, s->spinAxisB.z);
    // One second at 1.5707964 turns the quad a quarter turn: the x axis ends on +z and the scaled
    // y axis points down, still at the 0.08 scale.
    s->Update(1.0f);
    EXPECT_NEAR(0.0f, s->scaledXAxis.y, 1e-6f);
    EXPECT_NEAR(0.08f, s->scaledXAxis.z, 1e-6f);
    EXPECT_NEAR(-0.08f, s->scaledYAxis.y, 1e-6f);
    EXPECT_NEAR(1.0f, s->xAxis.z, 1e-6f);
}

TEST(BatchSprite, QuadCornersAndColour)
{
    CRefPtr<CBatchSprite> s = Sprite(CRefPtr<CTexture>(), 0xFF123456);
    s->SetScale(4.0f, 2.0f);
    s->SetTexRect(0.25f, 0.5f, 0.75f, 1.0f);
    s->lifeAlpha = 0.5f;
    s->alphaFactor = 0.5f;
    CVertex v[4];
    s->FillQuad(v);
    // The alpha is 0xFF × 0.5 × 0.5 = 63.75, which truncates to 0x3F while the RGB stays the same.
    EXPECT_EQ(0x3F123456u, v[0].colour);
    // Corners run top-left, top-right, bottom-right, bottom-left. With a 4 × 2 scale about (1, 2),
    // x spans -1..3 and y spans 1..3. The texture rectangle gives u 0.25..0.75, with v 0.5 at the
    // top and 1.0 at the bottom.
    const float expected[4][4] = {
        {-1.0f, 3.0f, 0.25f, 0.5f}, {3.0f, 3.0f, 0.75f, 0.5f}, {3.0f, 1.0f, 0.75f, 1.0f}, {-1.0f, 1.0f, 0.25f, 1.0f},
    };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], v[i].x);
        EXPECT_FLOAT_EQ(expected[i][1], v[i].y);
        EXPECT_FLOAT_EQ(3.0f, v[i].z);
        EXPECT_FLOAT_EQ(expected[i][2], v[i].u);
        EXPECT_FLOAT_EQ(expected[i][3], v[i].v);
    }
}

TEST(SpriteBatch, SpritesGroupByTextureAndDrawOneRunPerTexture)
{
    RecordingDevice rec;
    CRefPtr<CTexture> t = rec.Texture("T");
    CRefPtr<CTexture> u = rec.Texture("U");
    CSpriteBatch batch(rec.device, rec.vertexBuffer, rec.indexBuffer);
    // The colours 1 to 4 only tag each sprite, so its position can be read after the batch
    // reorders them.
    const uint32_t rgbs[4] = {1, 2, 3, 4};
    const CRefPtr<CTexture> textures[4] = {t, t, u, t};
    for (int i = 0; i < 4; ++i)
    {
        CRefPtr<CBatchSprite> s = Sprite(textures[i], rgbs[i]);
        s->flickerAmplitude = 0.0f;
        EXPECT_EQ(uint32_t(i), batch.Add(s));
    }
    // Each T is inserted before the first T.
    std::vector<uint32_t> order;
    for (const auto& s : batch.sprites)
        order.push_back(s->colour);
    // The order traces as T1 gives [1], T2 gives [2, 1], U3 gives [2, 1, 3], and T4 gives [4, 2,
    // 1, 3].
    EXPECT_EQ((std::vector<uint32_t>{4, 2, 1, 3}), order);

    batch.Update(1.0f);
    rec.ClearCalls();
    batch.Render();
    const std::vector<RecordedDraw> draws = rec.Draws();
    ASSERT_EQ(2u, draws.size());
    // The first run holds the three T sprites: 12 vertices and 6 triangles.
    EXPECT_EQ(12u, draws[0].vertexCount);
    EXPECT_EQ(6u, draws[0].primitives);
    EXPECT_EQ(4u, draws[1].vertexCount);
    EXPECT_EQ(3u, draws[1].vertices[0].colour & 0xFF);
    // After 1 s in the hold, with flicker off, sprite 4 draws at full alpha.
    EXPECT_EQ(0xFF000004u, draws[0].vertices[0].colour);
    EXPECT_EQ(draws[1].minIndex, draws[1].indices[0]);
    // The texture is set once for each run.
    EXPECT_EQ(2, rec.Calls("SetTexture", "0, texture"));
    for (const RecordedDraw& d : draws)
    {
        // Every run draws with additive blending (source alpha onto one) and an alpha test against
        // 0.
        EXPECT_EQ(D3DBLEND_SRCALPHA, d.State(D3DRS_SRCBLEND));
        EXPECT_EQ(D3DBLEND_ONE, d.State(D3DRS_DESTBLEND));
        EXPECT_EQ(1, d.State(D3DRS_ALPHABLENDENABLE));
        EXPECT_EQ(1, d.State(D3DRS_ALPHATESTENABLE));
        EXPECT_EQ(0, d.State(D3DRS_ALPHAREF));
    }

    // Sprites leave the batch as their lives end.
    batch.sprites[1]->FadeOutNow();
    // The sprite faded at age 1.0 dies within the 0.2 s fade, while the others live until age 2.2,
    // so the next 1.0 s removes them all.
    batch.Update(0.3f);
    EXPECT_EQ(3u, batch.sprites.size());
    batch.Update(1.0f);
    EXPECT_TRUE(batch.sprites.empty());
    rec.ClearCalls();
    batch.Render();
    // An empty batch makes no device calls at all.
    EXPECT_TRUE(rec.recorder->calls.empty());
}

// Sprites are cut at their clip height like shapes: a run keeps what lies below.
TEST(SpriteBatch, SpritesAreCutAtTheirClipHeight)
{
    RecordingDevice rec;
    CSpriteBatch batch(rec.device, rec.vertexBuffer, rec.indexBuffer);
    const CRefPtr<CTexture> t = rec.Texture("T");
    // At a 4 × 4 scale about y = 2, a sprite spans y 0..4. A clip at 2 keeps its lower half, and a
    // clip at -10 lies below the whole sprite.
    const float clips[3] = {kNoClipTop, 2.0f, -10.0f}; // whole, cut through the middle, gone
    for (int i = 0; i < 3; ++i)
    {
        CRefPtr<CBatchSprite> s = Sprite(t, uint32_t(i + 1));
        s->flickerAmplitude = 0.0f;
        s->SetScale(4.0f, 4.0f);
        s->clipTop = clips[i];
        batch.Add(s);
    }
    batch.Update(1.0f);
    rec.ClearCalls();
    batch.Render();
    const std::vector<RecordedDraw> draws = rec.Draws();
    ASSERT_EQ(1u, draws.size());
    // The whole sprite and the cut sprite give four vertices each, and the removed sprite gives
    // none.
    ASSERT_EQ(8u, draws[0].vertexCount);
    float highestCut = -1e9f;
    for (const CVertex& v : draws[0].vertices)
        if ((v.colour & 0xFF) == 2)
            highestCut = std::max(highestCut, v.y);
        else
            EXPECT_EQ(1u, v.colour & 0xFF);
    EXPECT_FLOAT_EQ(2.0f, highestCut) << "the sprite round y = 2 keeps its lower half";
}

} // namespace
