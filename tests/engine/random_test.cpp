#include "engine/Random.h"

#include "platform/crt.h"
#include "tests/engine/scripted_random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, UnitCoversBothEnds)
{
    ScriptedRandom script({32767, 0, 16384});
    CScopedRandomSource use(script);
    EXPECT_EQ(RandomUnit(), 1.0f);
    EXPECT_EQ(RandomUnit(), 0.0f);
    EXPECT_FLOAT_EQ(RandomUnit(), float(16384 / 32767.0));
}

TEST(Random, ColorSectorFollowsTheFirstDraw)
{
    // The first draw picks the odd channel (blue, red, green for draws in
    // the first, second and last third), the second splits the pair.
    struct Case { int32_t sectorDraw; uint32_t want; };
    const Case cases[] = {
        {0, 0xFF00FF7Fu},         // red and green complementary, blue the odd one
        {32767 / 2, 0xFF7F00FFu}, // green and blue, red odd
        {32767, 0xFFFF7F00u},     // blue and red, green odd
    };
    for (const Case& c : cases)
    {
        ScriptedRandom script({c.sectorDraw, 0, 32767});
        CScopedRandomSource use(script);
        EXPECT_EQ(RandomColor(0.0f, 1.0f, 0.5f, 0.5f), c.want) << c.sectorDraw;
    }
}

TEST(Random, InstalledSourceLeavesTheGlobalGeneratorAlone)
{
    crt::srand(7);
    const int32_t first = crt::rand();
    const int32_t second = crt::rand();

    crt::srand(7);
    const float fromGlobal = RandomUnit();
    {
        // Seeded alike, the own-state generator draws the global sequence.
        CSeededRandom seeded(7);
        CScopedRandomSource use(seeded);
        EXPECT_FLOAT_EQ(RandomUnit(), fromGlobal);
        ScriptedRandom inner({5});
        {
            CScopedRandomSource nested(inner);
            EXPECT_FLOAT_EQ(RandomUnit(), float(5 / 32767.0));
        }
        EXPECT_FLOAT_EQ(RandomUnit(), float(second / 32767.0));
    }
    EXPECT_FLOAT_EQ(fromGlobal, float(first / 32767.0));
    // The global generator went on from where it stood.
    EXPECT_EQ(crt::rand(), second);
}

TEST(Random, ColorHasOneIndependentChannel)
{
    // Complementary pair fixed at 0.2 and 0.2, the odd channel at 1.0: every
    // colour has exactly one full channel, and all three sectors occur.
    crt::srand(7);
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 200; ++i)
    {
        uint32_t c = RandomColor(0.2f, 0.2f, 1.0f, 1.0f);
        ASSERT_EQ(c >> 24, 0xFFu);
        uint32_t ch[3] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
        int full = 0;
        for (int k = 0; k < 3; ++k)
        {
            if (ch[k] == 255)
            {
                ++full;
                seen[k] = true;
            }
            else
            {
                EXPECT_EQ(ch[k], 51u) << std::hex << c;
            }
        }
        EXPECT_EQ(full, 1) << std::hex << c;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(Random, ColorPairSumsToLoPlusHi)
{
    crt::srand(99);
    for (int i = 0; i < 100; ++i)
    {
        uint32_t c = RandomColor(0.0f, 1.0f, 0.0f, 0.0f);
        uint32_t ch[3] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
        int zeros = 0;
        uint32_t sum = 0;
        for (uint32_t v : ch)
        {
            zeros += v == 0;
            sum += v;
        }
        ASSERT_GE(zeros, 1);
        EXPECT_GE(sum, 253u); // floor() of each of p and 1 - p
        EXPECT_LE(sum, 255u);
    }
}

TEST(Random, ParseHex)
{
    struct Case { const char* text; uint32_t want; };
    const Case cases[] = {
        {"ff8000", 0xff8000u},  {"FFFFFFFF", 0xffffffffu}, {"1234567890", 0x12345678u},
        {"12G4", 0x1204u},      {"", 0u},                  {"0x10", 0x0010u}, // 'x' counts as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHex(c.text), c.want) << c.text;
}

} // namespace
