// The valley's gems stand behind the board: its painting holds no empty sockets there
// (dark hollows that showed through the board under the tokens and the plates), so
// that only a gem won lights at each place.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/generated_picture.h"

TEST(ValleyPicture, NoEmptySocketShowsWhereTheGemsLightBehindTheBoard)
{
    GeneratedPicture picture;
    if (!picture.Load("Valley.jpg"))
        GTEST_SKIP() << "the game's pictures are not generated in this build";
    // The gems' places in the painting (Background.cfg's valley gems).
    const int places[8][2] = {{400, 470}, {480, 452}, {560, 440}, {640, 434}, {720, 434}, {800, 440}, {880, 452}, {960, 470}};
    for (const auto& p : places)
    {
        SCOPED_TRACE(std::to_string(p[0]) + ", " + std::to_string(p[1]));
        int around = 0;
        for (const auto& d : {std::array<int, 2>{40, 0}, {-40, 0}, {0, 40}, {0, -40}})
            around += picture.Light(p[0] + d[0], p[1] + d[1]);
        EXPECT_GT(picture.Light(p[0], p[1]), around / 4 / 2) << "a dark hollow where no gem is yet";
    }
}
