/*
 * Checks a sprite shape's quad output, blend settings, vertex colours and per-step animation. Each
 * test builds a shape with the Shape helper, which makes a 100 by 50 quad centred at (10, 20) with
 * depth 3 and no texture. The test then changes the shape's settings or calls Update with a time
 * step. Finally it reads the shape's fields, or the four vertices and six indices that WriteQuad
 * writes. Blend mode and alpha both feed the vertex colour, so the colour cases set both before
 * writing.
 */
#include "render/SpriteShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One WriteQuad output: four corner vertices, ordered top-left, top-right, bottom-right,
// bottom-left for an unrotated shape, and the six indices of its two triangles.
struct WrittenQuad
{
    CVertex v[4];
    uint16_t i[6];
};

// Zero-initialises the output so any field WriteQuad leaves alone compares as zero; base is added
// to every index, so base 40 gives indices from 40 to 43.
WrittenQuad WriteQuad(const CSpriteShape& shape, uint32_t base = 0)
{
    WrittenQuad q{};
    shape.WriteQuad(q.v, q.i, base);
    return q;
}

// A 100 by 50 shape at (10, 20), depth 3, no texture, not blended; its corners lie at 10 ± 50
// across and 20 ± 25 up and down.
CSpriteShape Shape(uint32_t colour = 0xFFFFFFFF)
{
    return CSpriteShape(10.0f, 20.0f, 3.0f, 100.0f, 50.0f, colour, CRefPtr<CTexture>(), 0);
}

// Positions get a small tolerance for the rotation and scaling arithmetic, while texture
// coordinates must match as floats.
void ExpectCorner(const CVertex& v, float x, float y, float u, float w)
{
    EXPECT_NEAR(x, v.x, 1e-4f);
    EXPECT_NEAR(y, v.y, 1e-4f);
    EXPECT_FLOAT_EQ(u, v.u);
    EXPECT_FLOAT_EQ(w, v.v);
}

TEST(SpriteShape, NewShapeDrawsTheWholeTextureAroundItsCentre)
{
    CSpriteShape shape = Shape(0xFF336699);
    // A new shape starts with the same blend pair that kBlendNormal gets in the mode table below.
    EXPECT_EQ(5u, shape.srcBlend);
    EXPECT_EQ(6u, shape.destBlend);
    EXPECT_FLOAT_EQ(1.0f, shape.alpha);
    ASSERT_EQ(1, shape.FrameCount());

    WrittenQuad q = WriteQuad(shape, 40);
    // Top-left: x = 10 - 100 / 2 = -40 and y = 20 + 50 / 2 = 45; y grows upward while v grows
    // downward across the picture.
    ExpectCorner(q.v[0], -40, 45, 0, 0);
    ExpectCorner(q.v[1], 60, 45, 1, 0);
    ExpectCorner(q.v[2], 60, -5, 1, 1);
    ExpectCorner(q.v[3], -40, -5, 0, 1);
    for (const CVertex& v : q.v)
    {
        EXPECT_FLOAT_EQ(3.0f, v.z);
        EXPECT_EQ(0xFF336699u, v.colour);
    }
    // Two triangles (0, 1, 2) and (0, 2, 3), each index offset by the base of 40.
    const uint16_t indices[6] = {40, 41, 42, 40, 42, 43};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(indices[k], q.i[k]);
}

TEST(SpriteShape, BlendModesAndFilterKeywords)
{
    struct Case { int mode; uint32_t src, dest; } modes[] = {
        {kBlendNormal, 5, 6}, {kBlendAdd, 5, 2}, {kBlendMul, 1, 4}, {kBlendScreen, 2, 4},
    };
    for (const Case& c : modes)
    {
        SCOPED_TRACE(c.mode);
        CSpriteShape shape = Shape();
        shape.SetBlendMode(1, c.mode);
        EXPECT_EQ(1, shape.blended);
        EXPECT_EQ(c.src, shape.srcBlend);
        EXPECT_EQ(c.dest, shape.destBlend);
    }
    // An unknown mode only moves the shape between the passes.
    CSpriteShape shape = Shape();
    shape.SetBlendMode(1, kBlendMul);
    // Mode 7 is not in the table: blended still becomes 0, but the blend pair set by kBlendMul
    // stays.
    shape.SetBlendMode(0, 7);  // no such blend
    EXPECT_EQ(0, shape.blended);
    EXPECT_EQ(1u, shape.srcBlend);
    EXPECT_EQ(4u, shape.destBlend);

    // Keywords match the whole word in any letter case; empty, longer or unknown text gives 0, the
    // normal mode.
    struct Keyword { const char* text; int mode; } keywords[] = {
        {"ADD", 1}, {"add", 1}, {"Mul", 2}, {"SCREEN", 3}, {"Normal", 0}, {"", 0}, {"ADDX", 0},
        {"SCREENSCREENSCREEN", 0},
    };
    for (const Keyword& k : keywords)
        EXPECT_EQ(k.mode, CSpriteShape::BlendModeFromFilter(k.text)) << k.text;
}

// Modes that blend with the inverse source colour write their colour
// premultiplied by the alpha; the others keep the colour as it is.
TEST(SpriteShape, VertexColourOfEachBlendMode)
{
    // Traced: half of 255 is 127.5, stored as 0x7F; mul scales each channel by the colour's own
    // alpha 0x80, so 0xFF, 0x80 and 0x40 become 0x80, 0x40 and 0x20; an alpha outside 0..1 is
    // pinned to that range.
    struct Case { const char* name; int mode; uint32_t colour; float alpha; uint32_t vertex; } cases[] = {
        {"screen white at half alpha", kBlendScreen, 0xFFFFFFFF, 0.5f, 0x7F7F7F7F},
        {"mul", kBlendMul, 0x80FF8040, 1.0f, 0x80804020},
        {"add keeps its colour", kBlendAdd, 0xFFFFFFFF, 0.5f, 0x7FFFFFFF},
        {"normal keeps its colour", kBlendNormal, 0xFF112233, 0.25f, 0x3F112233},
        {"an overshooting fade stays opaque", kBlendNormal, 0xFF112233, 1.5f, 0xFF112233},
        {"a negative alpha is transparent", kBlendScreen, 0xFFFFFFFF, -0.5f, 0x00000000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSpriteShape shape = Shape(c.colour);
        shape.SetBlendMode(1, c.mode);
        shape.SetAlpha(c.alpha);
        EXPECT_EQ(c.vertex, WriteQuad(shape).v[0].colour);
    }
}

TEST(SpriteShape, SpinWrapsOncePerStep)
{
    const float twoPi = 6.2831855f;
    // An angle above 2 pi or below zero gets only one turn added or taken away per Update: 0 + 20
    // × 1 = 20 ends at 20 - 2 pi, about 13.72.
    struct Case { float angle, speed, dt, expected; } cases[] = {
        {6.0f, 1.0f, 0.5f, 6.5f - twoPi},
        {0.5f, -1.0f, 1.0f, -0.5f + twoPi},
        {0.0f, 20.0f, 1.0f, 20.0f - twoPi}, // more than a turn per step stays above 2 pi
    };
    for (const Case& c : cases)
    {
        CSpriteShape shape = Shape();
        shape.angle = c.angle;
        shape.spinSpeed = c.speed;
        shape.spinning = 1;
        shape.Update(c.dt);
        EXPECT_NEAR(c.expected, shape.angle, 1e-5f);
    }

    // A quarter turn points the quad's width up the screen.
    CSpriteShape turned = Shape();
    // A quarter turn swings the right axis to (0, 1) and up to (-1, 0); scaledRight and scaledUp
    // carry the 100 and 50 of the size.
    turned.SetRotation(1.5707964f);
    EXPECT_NEAR(0.0f, turned.scaledRight.x, 1e-4f);
    EXPECT_NEAR(100.0f, turned.scaledRight.y, 1e-4f);
    EXPECT_NEAR(-50.0f, turned.scaledUp.x, 1e-4f);
}

TEST(SpriteShape, ScaleAndFadeAnimationsStopOnTheirTargets)
{
    CSpriteShape shape = Shape();
    // From 100 by 50 toward 130 by 20 at 20 units a second per axis: one second gives 120 and 30;
    // the next would pass both targets and stops on them, with the scaling flag still set.
    shape.SetScaleTarget(130.0f, 20.0f);
    shape.scaleSpeedX = 20.0f;
    shape.scaleSpeedY = 20.0f;
    shape.Update(1.0f);
    EXPECT_FLOAT_EQ(120.0f, shape.scaleX);
    EXPECT_FLOAT_EQ(30.0f, shape.scaleY);
    EXPECT_FLOAT_EQ(120.0f, shape.scaledRight.x);
    shape.Update(1.0f);
    EXPECT_FLOAT_EQ(130.0f, shape.scaleX);
    EXPECT_FLOAT_EQ(20.0f, shape.scaleY);
    EXPECT_EQ(1, shape.scaling);

    shape.fadeSpeed = 2.0f;
    // At 2 a second from 1 toward 0: 0.3 s gives 0.4, and the next 0.3 s would reach -0.2, so it
    // is pinned to 0 and fading is cleared.
    shape.FadeTo(0.0f);
    shape.Update(0.3f);
    EXPECT_NEAR(0.4f, shape.alpha, 1e-6f);
    EXPECT_EQ(1, shape.fading);
    shape.Update(0.3f);
    EXPECT_FLOAT_EQ(0.0f, shape.alpha);
    EXPECT_EQ(0, shape.fading);

    // Setting the alpha mid-fade reaches the target at once; the flag stays.
    shape.FadeTo(1.0f);
    shape.Update(0.1f);
    shape.SetAlpha(0.5f);
    shape.Update(0.1f);
    EXPECT_FLOAT_EQ(0.5f, shape.alpha);
    EXPECT_EQ(1, shape.fading);
}

TEST(SpriteShape, LifeFadeTakesOverInTheLastSeconds)
{
    CSpriteShape shape = Shape();
    shape.mortal = 1;
    shape.life = 1.0f;
    shape.lifeFade = 1;
    shape.SetAlpha(0.8f);
    shape.Update(0.5f);
    EXPECT_FLOAT_EQ(0.8f, shape.alpha); // 0.5 s left: not yet
    // Under 0.25 s of life left, the alpha becomes the remaining life over 0.25 and replaces the
    // 0.8 set before rather than scaling it.
    shape.Update(0.4f);
    EXPECT_NEAR(0.4f, shape.alpha, 1e-5f); // 0.1 of 0.25 s left
    shape.Update(0.2f);
    EXPECT_LE(shape.alpha, 0.0f);
    EXPECT_LT(shape.life, 0.0f);
}

TEST(SpriteShape, AxesOffsetsCornersAndFrames)
{
    CSpriteShape shape = Shape();
    // With normalising on, the all-zero right axis comes out as (0, 1) and up (0, 3, 0) normalises
    // to (0, 1, 0).
    shape.SetAxes(0, 0, 0, 0, 3, 0, 1);
    EXPECT_FLOAT_EQ(0.0f, shape.right.x);
    EXPECT_FLOAT_EQ(1.0f, shape.right.y);
    EXPECT_FLOAT_EQ(1.0f, shape.up.y);
    // With a NaN right component, right.y stays 1 while up (2, 0, 0) normalises to x 1.
    shape.SetAxes(NAN, 0, 0, 2, 0, 0, 1);
    EXPECT_FLOAT_EQ(1.0f, shape.right.y);
    EXPECT_FLOAT_EQ(1.0f, shape.up.x);
    shape.SetAxes(2, 0, 0, 0, 1, 0, 0); // not normalised: a longer right axis
    EXPECT_FLOAT_EQ(200.0f, shape.scaledRight.x);

    CSpriteShape offset = Shape();
    offset.offsetX = 0.5f;
    offset.offsetY = -0.5f;
    WrittenQuad q = WriteQuad(offset);
    // Offsets move the quad against their sign in units of its size: x = -40 - 0.5 × 100 = -90 and
    // y = 45 + 0.5 × 50 = 70.
    ExpectCorner(q.v[0], -90, 70, 0, 0);

    CSpriteShape cornered = Shape();
    // Corners are given in width and height units from the position, with y up: (1, -1) lands at
    // 10 + 100, 20 - 50.
    cornered.SetCorners(0, 0, 1, 0, 1, -1, 0, -1);
    q = WriteQuad(cornered);
    ExpectCorner(q.v[0], 10, 20, 0, 0);
    ExpectCorner(q.v[2], 110, -30, 1, 1);

    CSpriteShape framed = Shape();
    // AddFrame returns the index of the new frame, 1 after the default frame 0.
    EXPECT_EQ(1, framed.AddFrame(0.5f, 0.5f, 1.0f, 1.0f));
    // Four u, v pairs in corner order: the second pair's u is corner 1's u and the fourth pair's v
    // is corner 3's v.
    framed.SetFrameUV4(1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f);
    framed.currentFrame = 1;
    q = WriteQuad(framed);
    EXPECT_FLOAT_EQ(0.3f, q.v[1].u);
    EXPECT_FLOAT_EQ(0.8f, q.v[3].v);
    framed.currentFrame = 5; // a frame that does not exist draws frame 0
    q = WriteQuad(framed);
    EXPECT_FLOAT_EQ(1.0f, q.v[1].u);
}

} // namespace
