// Every shipped level opens onto a full, settled board with a move: its fixed
// colours, steel and locks where the file puts them, and nothing lined up.
#include "board_play_fixture.h"

#include <cstdio>
#include <filesystem>

namespace
{

using board_play::BoardPlay;

class ShippedLevelOpenings : public BoardPlay
{
};

TEST_F(ShippedLevelOpenings, EveryLevelOpensSettledWithAMove)
{
    // The level files are read from the source tree's Data/Lvl folder, whose root comes from the
    // ORB_DATA_SRC_DIR definition the build supplies.
    const std::filesystem::path folder = std::filesystem::path(ORB_DATA_SRC_DIR) / "Data" / "Lvl";
    int opened = 0;
    // Numbers with no file are skipped, so the check at the end insists that at least 30 of the 60
    // possible levels were actually opened.
    for (int number = 1; number <= 60; ++number)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "l%d.lvl", number);
        const std::filesystem::path path = folder / name;
        if (!std::filesystem::exists(path))
            continue;
        SCOPED_TRACE(name);
        Build(unsigned(number));
        StartLevel(number, path.string());
        // A negative result means the board did not settle within 900 frames, and that stops this
        // level's checks.
        ASSERT_GE(RunUntilSettled(900), 0);
        // The value grid is rebuilt first so that the move and line queries see the settled
        // tokens.
        field->RebuildValueGrid();
        EXPECT_TRUE(field->MatchGrid().HasMove(3, false));
        EXPECT_FALSE(field->MatchGrid().HasLine(3, false));
        const CLevel& level = *field->Level();
        for (int32_t r = 0; r < 8; ++r)
            for (int32_t c = 0; c < 8; ++c)
            {
                const CCap& cap = *field->Cells()[size_t(r)][size_t(c)];
                const char ch = level.beginRows[size_t(r)][size_t(c)];
                // Only digits 0 to 6 and 's' pin a cell; any other character leaves the colour
                // unchecked.
                if (ch >= '0' && ch <= '6')
                {
                    EXPECT_EQ(ch - '0', cap.colour) << c << "," << r;
                }
                else if (ch == 's')
                {
                    EXPECT_EQ(CCap::kSteel, cap.colour) << c << "," << r;
                }
                const char lock = level.lockRows[size_t(r)][size_t(c)];
                // Lock digits 1 to 9 must match the lock count exactly, '0' demands no lock, and
                // other characters are not checked.
                if (lock >= '1' && lock <= '9')
                {
                    EXPECT_EQ(lock - '0', cap.lockCount) << c << "," << r;
                }
                else if (lock == '0')
                {
                    EXPECT_EQ(0, cap.lockCount) << c << "," << r;
                }
            }
        ++opened;
    }
    EXPECT_GE(opened, 30);
}

} // namespace
