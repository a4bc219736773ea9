// What decides when the kept picture of a scene's dust is composed again: how sharply
// the dust picture steps, how far a layer drifted (the short way round its repeat), and
// whether keeping it pays at the dust's speed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backgrounds/KeptPicture.h"

namespace {

// A 4 x 4 picture, transparent but for one texel of this colour and alpha.
std::vector<uint32_t> OneMote(uint32_t alpha, uint32_t grey)
{
    std::vector<uint32_t> texels(16, 0x00FFFFFFu);
    texels[5] = (alpha << 24) | (grey << 16) | (grey << 8) | grey;
    return texels;
}

TEST(KeptPicture, DustStepsByItsSharpestPremultipliedTexelThroughTheMask)
{
    const struct
    {
        uint32_t alpha, grey;
        float maskMost, step;
    } cases[] = {
        {200, 255, 1.0f, 200.0f}, // alpha steps as far as the colour
        {200, 255, 0.5f, 100.0f}, // a dim mask halves it
        {255, 100, 1.0f, 255.0f}, // alpha steps further than the premultiplied colour
        {0, 255, 1.0f, 0.0f},     // a transparent texel steps nowhere, whatever its colour
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(scene::DustStepLevels(OneMote(c.alpha, c.grey), 4, 4, c.maskMost), c.step)
            << c.alpha << " " << c.grey << " " << c.maskMost;
    // A picture too small for its size is taken to step by the whole range.
    EXPECT_FLOAT_EQ(scene::DustStepLevels(std::vector<uint32_t>(3), 4, 4, 1.0f), 255.0f);
    EXPECT_FLOAT_EQ(scene::MaskMost({0x10000000u, 0x80FFFFFFu, 0x00FFFFFFu}), 128.0f / 255.0f);
}

TEST(KeptPicture, SlackIsALevelOverTheStepAndKeepingPaysOnlyOverSeveralFrames)
{
    // A step of 250 levels a texel at 1.6 texels a pixel: a level in 1/400 of a pixel.
    EXPECT_NEAR(scene::DustSlackPixels(250.0f, 1.6f), 0.0025f, 1e-6f);
    EXPECT_GT(scene::DustSlackPixels(0.0f, 1.6f), 1000.0f); // no motes: never composed again
    // 0.36 pixels a second is 0.006 a frame: 0.0025 holds for under one frame.
    EXPECT_FALSE(scene::KeepingPays(0.0025f, 0.36f, 3));
    EXPECT_TRUE(scene::KeepingPays(0.0025f, 0.36f / 20.0f, 3));
    EXPECT_TRUE(scene::KeepingPays(0.0025f, 0.0f, 3));
}

TEST(KeptPicture, DriftIsMeasuredTheShortWayRoundTheRepeat)
{
    const scene::RepeatingLayer then{0.999f, 0.5f, 4.0f, 0.0f, 0.0f, 3.0f};
    scene::RepeatingLayer now = then;
    now.offsetU = 0.001f; // wrapped: 0.002 of a repeat on, not 0.998 back
    // Four repeats across 640 pixels: a repeat is 160 pixels.
    EXPECT_NEAR(scene::LayerDriftPixels(now, then, 4.0f, 640), 0.002f * 160.0f, 1e-3f);
    now = then;
    now.offsetV = 0.5f + 0.01f;
    EXPECT_NEAR(scene::LayerDriftPixels(now, then, 4.0f, 1024), 0.01f * 256.0f, 1e-3f);
    EXPECT_FLOAT_EQ(scene::LayerDriftPixels(now, then, 0.0f, 1024), 0.0f);
}

} // namespace
