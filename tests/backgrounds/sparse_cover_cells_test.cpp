// The grids the menu's picture is cut in: cells merged into rectangles, the alpha a
// sample can read over a span, and a picture's part cut to the tiles that can show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backgrounds/SparseCover.h"

namespace
{

// Every marked cell lies in exactly one rectangle and no unmarked one in any.
void ExpectExactCover(const std::vector<uint8_t>& marks, int columns, int rows)
{
    std::vector<int> owners(marks.size(), 0);
    for (const scene::TexelRect& r : scene::MergeCells(marks, columns, rows))
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                ++owners[size_t(y) * size_t(columns) + size_t(x)];
    for (size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(owners[i], marks[i] ? 1 : 0) << "cell " << i;
}

TEST(SparseCoverCells, MergedRectanglesCoverTheMarkedCellsOnce)
{
    const struct
    {
        int columns, rows;
        std::vector<uint8_t> marks;
        size_t rects;
    } cases[] = {
        {3, 2, {1, 1, 1, 1, 1, 1}, 1},           // all: one rectangle
        {3, 2, {0, 0, 0, 0, 0, 0}, 0},           // none
        {4, 3, {1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1}, 2}, // a block above, a run below
        {3, 3, {1, 0, 1, 1, 0, 1, 1, 1, 1}, 3},  // a U: two columns and the base
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(scene::MergeCells(c.marks, c.columns, c.rows).size(), c.rects);
        ExpectExactCover(c.marks, c.columns, c.rows);
    }
    EXPECT_TRUE(scene::MergeCells({1, 1}, 3, 1).empty()); // too few marks for the grid
}

TEST(SparseCoverCells, AlphaSpanReachesThePadAndWrapsAroundThePicture)
{
    // 4 x 2 picture: opaque but for one clear texel at the right edge.
    const std::vector<uint8_t> alpha = {255, 255, 255, 0, 255, 255, 255, 255};
    const scene::AlphaSpan inside = scene::AlphaSpanOver(alpha, 4, 2, 0.0f, 0.0f, 2.0f, 2.0f, 0);
    EXPECT_EQ(inside.lowest, 255);
    EXPECT_EQ(inside.highest, 255);
    // One texel of pad reaches the clear texel from the left edge, the picture repeating.
    EXPECT_EQ(scene::AlphaSpanOver(alpha, 4, 2, 0.0f, 0.0f, 1.0f, 1.0f, 1).lowest, 0);
    // Fractional edges take in the texels they touch.
    EXPECT_EQ(scene::AlphaSpanOver(alpha, 4, 2, 1.5f, 0.0f, 3.2f, 0.5f, 0).lowest, 0);
    // A picture that cannot be read may hold anything.
    const scene::AlphaSpan unknown = scene::AlphaSpanOver({}, 4, 2, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    EXPECT_EQ(unknown.lowest, 0);
    EXPECT_EQ(unknown.highest, 255);
}

// The counted alpha answers as reading every texel would, for spans inside the picture,
// across its edges, wider than it and far beyond it.
TEST(SparseCoverCells, AlphaCountsAnswerAsTheSpanOfEveryTexel)
{
    const int w = 13, h = 7;
    std::vector<uint8_t> alpha(size_t(w) * h);
    unsigned seed = 7;
    for (uint8_t& a : alpha)
    {
        seed = seed * 1103515245u + 12345u;
        const unsigned pick = (seed >> 16) % 4;
        a = pick == 0 ? 0 : pick == 1 ? 1 : pick == 2 ? 255 : 128;
    }
    const scene::AlphaCounts shows(alpha, w, h, 0), above1(alpha, w, h, 1), opaque(alpha, w, h, 254);
    const float starts[] = {-30.5f, -1.0f, 0.0f, 2.25f, 12.5f, 1000.0f};
    const float lengths[] = {0.1f, 1.0f, 3.7f, 13.0f, 40.0f};
    for (float x0 : starts)
        for (float dx : lengths)
            for (float y0 : starts)
                for (float dy : lengths)
                    for (int pad : {0, 1, 3})
                    {
                        const float x1 = x0 + dx, y1 = y0 + dy;
                        const scene::AlphaSpan span = scene::AlphaSpanOver(alpha, w, h, x0, y0, x1, y1, pad);
                        const std::string at = std::to_string(x0) + "," + std::to_string(y0) + " +" +
                                               std::to_string(dx) + "," + std::to_string(dy) + " pad " +
                                               std::to_string(pad);
                        EXPECT_EQ(shows.Any(x0, y0, x1, y1, pad), span.highest > 0) << at;
                        EXPECT_EQ(above1.Any(x0, y0, x1, y1, pad), span.highest > 1) << at;
                        EXPECT_EQ(opaque.All(x0, y0, x1, y1, pad), span.lowest == 255) << at;
                    }
    // Unknown: a picture that cannot be read, or a reversed span, may show anything.
    EXPECT_TRUE(scene::AlphaCounts({}, w, h, 0).Any(0.0f, 0.0f, 1.0f, 1.0f, 0));
    EXPECT_FALSE(scene::AlphaCounts({}, w, h, 254).All(0.0f, 0.0f, 1.0f, 1.0f, 0));
    EXPECT_TRUE(shows.Any(2.0f, 0.0f, 1.0f, 1.0f, 0));
    EXPECT_FALSE(opaque.All(2.0f, 0.0f, 1.0f, 1.0f, 0));
    // Spans far past any int still answer, reading the whole picture.
    const bool anyShows = scene::AlphaSpanOver(alpha, w, h, 0.0f, 0.0f, float(w), float(h), 0).highest > 0;
    EXPECT_EQ(shows.Any(-1e30f, -1e30f, 1e30f, 1e30f, 1000000), anyShows);
}

TEST(SparseCoverCells, PartIsCutToTheTilesItsVisibleTexelsReach)
{
    const int w = 32, h = 32;
    std::vector<uint8_t> alpha(size_t(w) * h, 0);
    alpha[size_t(10) * w + 12] = 7;  // one faint texel inside the part
    alpha[size_t(10) * w + 3] = 200; // and one outside it, one texel from its edge
    const scene::TexelRect part{4, 8, 20, 24};
    const std::vector<scene::TexelRect> rects = scene::VisibleRectsWithin(alpha, w, h, part, 1, 4);
    std::vector<int> owners(size_t(w) * h, 0);
    for (const scene::TexelRect& r : rects)
    {
        EXPECT_GE(r.x0, part.x0);
        EXPECT_GE(r.y0, part.y0);
        EXPECT_LE(r.x1, part.x1);
        EXPECT_LE(r.y1, part.y1);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                ++owners[size_t(y) * w + size_t(x)];
    }
    // The texels a linear sample reads from around each visible one, inside the part.
    for (const auto& texel : {std::pair<int, int>{12, 10}, {3, 10}})
        for (int y = texel.second - 1; y <= texel.second + 1; ++y)
            for (int x = texel.first - 1; x <= texel.first + 1; ++x)
            {
                if (x >= part.x0 && x < part.x1 && y >= part.y0 && y < part.y1)
                {
                    EXPECT_EQ(owners[size_t(y) * w + size_t(x)], 1) << x << "," << y;
                }
            }
    // Far from both nothing is kept.
    EXPECT_EQ(owners[size_t(20) * w + 16], 0);
    EXPECT_TRUE(scene::VisibleRectsWithin(std::vector<uint8_t>(size_t(w) * h, 0), w, h, part, 1, 4).empty());
}

} // namespace
