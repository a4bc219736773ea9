// The gems of the museum, the jungle and the valley light behind the board: their
// paintings hold no empty sockets there (dark hollows that showed through the board
// between the tokens and under the plates), so that only a gem won lights at each place.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/generated_picture.h"

namespace {

struct SceneGems
{
    const char* picture;
    // The gems' places in the painting (Background.cfg's gems of the scene).
    std::vector<std::array<int, 2>> places;
};

const SceneGems kScenes[] = {
    {"Museum.jpg", {{560, 80}, {630, 72}, {700, 68}, {770, 72}, {840, 80}}},
    {"Jungle.jpg", {{440, 150}, {520, 135}, {600, 125}, {680, 125}, {760, 135}, {840, 150}}},
    {"Valley.jpg", {{400, 470}, {480, 452}, {560, 440}, {640, 434}, {720, 434}, {800, 440}, {880, 452}, {960, 470}}},
};

TEST(ScenePicture, NoEmptySocketShowsWhereTheGemsLightBehindTheBoard)
{
    for (const SceneGems& scene : kScenes)
    {
        GeneratedPicture picture;
        if (!picture.Load(scene.picture))
            GTEST_SKIP() << "the game's pictures are not generated in this build";
        for (const auto& p : scene.places)
        {
            SCOPED_TRACE(std::string(scene.picture) + " at " + std::to_string(p[0]) + ", " + std::to_string(p[1]));
            int around = 0;
            for (const auto& d : {std::array<int, 2>{40, 0}, {-40, 0}, {0, 40}, {0, -40}})
                around += picture.Light(p[0] + d[0], p[1] + d[1]);
            EXPECT_GT(picture.Light(p[0], p[1]), around / 4 / 2) << "a dark hollow where no gem is yet";
        }
    }
}

}  // namespace
