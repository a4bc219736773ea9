// Where a mostly clear picture can show: the bounded rectangles still hold every visible
// texel's reach without overlapping, and the grid cells a picture is drawn over hold
// every texel a filtered sample can read from a visible one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "backgrounds/SparseCover.h"

namespace {

using scene::TexelRect;

// A 64 x 48 picture with scattered motes of one to three texels, some on the edges (the
// picture repeats).
std::vector<uint8_t> Motes(int width, int height)
{
    std::vector<uint8_t> alpha(size_t(width) * size_t(height), 0);
    uint32_t seed = 12345;
    for (int k = 0; k < 40; ++k)
    {
        seed = seed * 1664525u + 1013904223u;
        const int x = int(seed >> 8) % width, y = int(seed >> 20) % height, size = 1 + int(seed % 3);
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx)
                alpha[size_t((y + dy) % height) * size_t(width) + size_t((x + dx) % width)] = uint8_t(40 + k);
    }
    alpha[0] = 255;                                            // a corner
    alpha[size_t(height - 1) * size_t(width) + size_t(width - 1)] = 9; // the opposite one
    return alpha;
}

// How many rectangles hold each texel.
std::vector<int> Owners(const std::vector<TexelRect>& rects, int width, int height)
{
    std::vector<int> owners(size_t(width) * size_t(height), 0);
    for (const TexelRect& r : rects)
    {
        EXPECT_LT(r.x0, r.x1);
        EXPECT_LT(r.y0, r.y1);
        EXPECT_GE(r.x0, 0);
        EXPECT_GE(r.y0, 0);
        EXPECT_LE(r.x1, width);
        EXPECT_LE(r.y1, height);
        for (int y = std::max(r.y0, 0); y < std::min(r.y1, height); ++y)
            for (int x = std::max(r.x0, 0); x < std::min(r.x1, width); ++x)
                ++owners[size_t(y) * size_t(width) + size_t(x)];
    }
    return owners;
}

TEST(BoundedRects, HoldEveryVisibleTexelOnceWithinTheBound)
{
    const int w = 64, h = 48;
    const std::vector<TexelRect> exact = scene::VisibleRects(Motes(w, h), w, h, 2);
    const std::vector<int> wanted = Owners(exact, w, h);
    size_t exactArea = 0;
    for (int n : wanted)
        exactArea += size_t(n);
    ASSERT_GT(exact.size(), 40u);
    size_t lastArea = 0;
    for (size_t most : {size_t(1000), size_t(24), size_t(6), size_t(1), size_t(0)})
    {
        const std::vector<TexelRect> bounded = scene::BoundedRects(exact, most);
        EXPECT_LE(bounded.size(), std::max<size_t>(most, 1)) << most;
        const std::vector<int> owners = Owners(bounded, w, h);
        size_t area = 0, lost = 0, shared = 0;
        for (size_t i = 0; i < owners.size(); ++i)
        {
            area += size_t(owners[i]);
            lost += wanted[i] > 0 && owners[i] == 0;
            shared += owners[i] > 1;
        }
        EXPECT_EQ(lost, 0u) << most;
        EXPECT_EQ(shared, 0u) << most;
        // Fewer rectangles hold more texels, never fewer than the exact ones.
        EXPECT_GE(area, exactArea) << most;
        EXPECT_GE(area, lastArea) << most;
        lastArea = area;
    }
}

TEST(BoundedRects, TouchingRunsBecomeOneBoxAndEmptyStaysEmpty)
{
    // A plus sign of three runs is one mote: one box holds it.
    const std::vector<TexelRect> plus = {{5, 4, 6, 5}, {4, 5, 7, 6}, {5, 6, 6, 7}};
    const std::vector<TexelRect> box = scene::BoundedRects(plus, 10);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].x0, 4);
    EXPECT_EQ(box[0].y0, 4);
    EXPECT_EQ(box[0].x1, 7);
    EXPECT_EQ(box[0].y1, 7);
    EXPECT_TRUE(scene::BoundedRects({}, 4).empty());
}

TEST(ShownCells, HoldEveryTexelASampleReadsFromAVisibleOne)
{
    const int w = 64, h = 48, columns = 16, rows = 12; // cells of 4 x 4 texels
    std::vector<uint8_t> alpha(size_t(w) * size_t(h), 0);
    alpha[size_t(20) * size_t(w) + 32] = 200; // texel (32, 20): the first of cell (8, 5)
    const std::vector<uint8_t> cells = scene::ShownCells(alpha, w, h, 1, columns, rows);
    ASSERT_EQ(cells.size(), size_t(columns) * size_t(rows));
    // A bilinear sample within a texel of it reads it: texels 31..33 across, 19..21
    // down, which lie in cells 7..8 across and 4..5 down.
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx)
            EXPECT_EQ(cells[size_t(cy) * size_t(columns) + size_t(cx)], (cx == 7 || cx == 8) && (cy == 4 || cy == 5))
                << cx << "," << cy;
    // Alpha that cannot be read shows everywhere.
    const std::vector<uint8_t> unknown = scene::ShownCells({}, w, h, 1, 4, 3);
    EXPECT_EQ(unknown, std::vector<uint8_t>(12, 1));
}

} // namespace
