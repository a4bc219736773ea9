// A token that carries a gem shows it at a glance: the marked token picture sets a
// gem into every colour's token, ringed by a dark line and a light setting that stand
// out from the token's own colour, and the gem's halo rings the token and leaves the
// gem clear.
#include "tests/support/generated_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

const int kCell = 64;          // token cells of the atlases, one column per colour
const float kTokenSize = 27.0f; // the tokens' outer radius in the atlases

float Luminance(uint32_t argb)
{
    return (0.2126f * float((argb >> 16) & 0xFFu) + 0.7152f * float((argb >> 8) & 0xFFu) +
            0.0722f * float(argb & 0xFFu)) /
           255.0f;
}

// The mean luminance of the opaque pixels of a colour's token (frame 0).
float TokenLuminance(const GeneratedPicture& pic, int colour)
{
    float sum = 0.0f;
    int n = 0;
    for (int y = 0; y < kCell; ++y)
        for (int x = colour * kCell; x < (colour + 1) * kCell; ++x)
            if (pic.Alpha(x, y) >= 250)
            {
                sum += Luminance(pic.Pixel(x, y));
                ++n;
            }
    return n > 0 ? sum / float(n) : 0.0f;
}

struct Walk
{
    float darkest = 1.0f, lightest = 0.0f;
};

// From (x, y) straight out at angle `a` for `length` pixels: the darkest and the
// lightest pixel crossed.
Walk WalkOut(const GeneratedPicture& pic, float x, float y, float a, float length)
{
    Walk w;
    for (float r = 0.0f; r <= length; r += 0.5f)
    {
        const uint32_t p = pic.Pixel(int(x + r * std::cos(a)), int(y + r * std::sin(a)));
        w.darkest = std::min(w.darkest, Luminance(p));
        w.lightest = std::max(w.lightest, Luminance(p));
    }
    return w;
}

TEST(GemTokenPicture, EveryColoursGemIsRingedByADarkLineAndALightSetting)
{
    GeneratedPicture plain, marked;
    if (!plain.Load("Caps.png") || !marked.Load("Caps_d.png"))
        GTEST_SKIP() << "the game's pictures are not generated in this build";
    for (int colour = 0; colour < 7; ++colour)
    {
        // The gem sits in the token's middle; on the crescent, whose middle is
        // empty, on its thick part to the lower left.
        const bool crescent = colour == 6;
        const float x = float(colour * kCell) + 32.0f - (crescent ? 0.5f * kTokenSize : 0.0f);
        const float y = 32.0f + (crescent ? 0.3f * kTokenSize : 0.0f);
        const float reach = (crescent ? 0.45f : 0.6f) * kTokenSize;
        const float body = TokenLuminance(plain, colour);
        for (int i = 0; i < 16; ++i)
        {
            const Walk w = WalkOut(marked, x, y, 2.0f * 3.14159265f * float(i) / 16.0f, reach);
            EXPECT_LE(w.darkest, std::min(0.15f, 0.4f * body)) << "colour " << colour << " direction " << i;
            EXPECT_GE(w.lightest, std::min(0.75f, body + 0.25f)) << "colour " << colour << " direction " << i;
        }
    }
}

TEST(GemTokenPicture, TheHaloRingsTheTokenAndLeavesItsMiddleClear)
{
    GeneratedPicture alpha;
    if (!alpha.Load("AllGemLights_alpha.jpg"))
        GTEST_SKIP() << "the game's pictures are not generated in this build";
    ASSERT_EQ(512, alpha.image.width);
    ASSERT_EQ(256, alpha.image.height);
    for (int kind = 0; kind < 8; ++kind)
    {
        const int cx = 128 * (kind % 4) + 64, cy = 128 * (kind / 4) + 64;
        int middle = 0, ring = 0;
        for (int y = cy - 64; y < cy + 64; ++y)
            for (int x = cx - 64; x < cx + 64; ++x)
            {
                const float d = std::hypot(float(x) + 0.5f - float(cx), float(y) + 0.5f - float(cy)) / 64.0f;
                if (d < 0.2f)
                    middle = std::max(middle, alpha.Light(x, y));
                else if (std::fabs(d - 0.5f) < 0.05f)
                    ring = std::max(ring, alpha.Light(x, y));
            }
        EXPECT_LE(middle, 24) << "kind " << kind;
        EXPECT_GE(ring, 160) << "kind " << kind;
    }
}

} // namespace
