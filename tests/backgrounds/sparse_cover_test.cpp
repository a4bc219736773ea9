// Where a mostly clear picture can show: the bounded rectangles still hold every visible
// texel's reach without overlapping, the grid cells a picture is drawn over hold every
// texel a filtered sample can read from a visible one, and a repeating layer's pieces
// carry the layer's own texture coordinates where they lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "backgrounds/SceneParts.h"
#include "backgrounds/SparseCover.h"
#include "render/VertexBuffer.h"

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

namespace {

// A layer repeating its picture twice across and one and a half times down: the quarter
// of the picture holding its motes shows in four repeats, each a quad whose texture
// coordinates are the layer's own at its corners; a mask closed below hides two.
TEST(LayerPieces, EachRepeatOnTheScreenAddsItsRectangles)
{
    const std::vector<TexelRect> rects = {{0, 0, 32, 24}}; // of a 64 x 48 picture
    const scene::RepeatingLayer layer{0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.5f};
    std::vector<CVertex> vertices;
    std::vector<uint16_t> indices;
    scene::AppendLayerPieces(layer, rects, 64, 48, nullptr, 5.0f, 0xFFFFFFFFu, 0.75f, vertices, indices);
    ASSERT_EQ(vertices.size(), 16u);
    ASSERT_EQ(indices.size(), 24u);
    const float left = -scene::kHalfWidth + scene::kOffsetX, top = scene::kHalfHeight + scene::kOffsetY;
    for (const CVertex& v : vertices)
    {
        // Screen fractions back from the texture coordinates: u / 2 across, v / 1.5 down.
        EXPECT_NEAR(v.x, left + v.u / 2.0f * 2.0f * scene::kHalfWidth, 1e-3f);
        EXPECT_NEAR(v.y, top - v.v / 1.5f * 2.0f * scene::kHalfHeight, 1e-3f);
        EXPECT_NEAR(v.u2, v.u / 2.0f, 1e-6f);
        EXPECT_NEAR(v.v2, v.v / 1.5f * 0.75f, 1e-6f);
        EXPECT_EQ(v.z, 5.0f);
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    }
    // A mask that lets nothing through below the screen's middle keeps the top repeats.
    std::vector<uint8_t> mask(16 * 16, 0);
    for (size_t i = 0; i < 16 * 6; ++i)
        mask[i] = 255; // the top 6 of the 12 rows the screen reads (maskBottom 0.75)
    const scene::CoverGrid shows(mask, 16, 16, 0.75f, 32, 24, 0);
    vertices.clear();
    indices.clear();
    scene::AppendLayerPieces(layer, rects, 64, 48, &shows, 5.0f, 0u, 0.75f, vertices, indices);
    ASSERT_EQ(vertices.size(), 8u);
    for (const CVertex& v : vertices)
        EXPECT_LT(v.v, 1.0f);
}

} // namespace
