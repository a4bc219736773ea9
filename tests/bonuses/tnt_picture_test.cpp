// The TNT's crate on the generated "Bonus1.png" lets its token show: over the middle
// of the token the box and its lid together stay see-through at every level, while
// the crate's frame stays solid, so that the colour which sets the TNT off is seen.
#include <gtest/gtest.h>

#include "tests/support/generated_picture.h"

TEST(TntPicture, TheCrateLetsTheTokensColourShowThroughItsMiddle)
{
    GeneratedPicture picture;
    if (!picture.Load("Bonus1.png"))
        GTEST_SKIP() << "the game's pictures are not generated in this build";
    ASSERT_EQ(256, picture.image.width);
    // Box cells 86 x 92 by level; the lid (172, 0)-(256, 92) is drawn over the box at
    // the same place and size.
    for (int level = 0; level < 4; ++level)
    {
        SCOPED_TRACE(level);
        const int ox = 86 * (level & 1), oy = 92 * (level >> 1);
        auto covered = [&](float fx, float fy) {
            const float box = float(picture.Alpha(ox + int(fx * 86.0f), oy + int(fy * 92.0f))) / 255.0f;
            const float lid = float(picture.Alpha(172 + int(fx * 84.0f), int(fy * 92.0f))) / 255.0f;
            return 1.0f - (1.0f - box) * (1.0f - lid);
        };
        // The token's middle: the centre third of the crate.
        float sum = 0.0f;
        int count = 0;
        for (float fy = 0.38f; fy < 0.7f; fy += 0.02f)
            for (float fx = 0.34f; fx < 0.66f; fx += 0.02f)
            {
                sum += covered(fx, fy);
                ++count;
            }
        EXPECT_LT(sum / float(count), 0.5f) << "the crate hides the token's colour";
        // The frame's side, halfway down.
        EXPECT_GT(covered(0.15f, 0.55f), 0.9f) << "the crate's frame is solid";
    }
}
