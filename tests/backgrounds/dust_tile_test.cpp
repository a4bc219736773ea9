// The dust tile's geometry: the size of one repeat in pixels (or none), and the screen's
// quads cut to where the mask shows, each screen pixel reading the centre of the tile
// pixel that stands for it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "backgrounds/DustTile.h"

namespace
{

TEST(DustTile, ARepeatIsWholePixelsOrThereIsNoTile)
{
    const struct
    {
        float repeats;
        int width, height;
        bool whole;
        int tileWidth, tileHeight;
    } cases[] = {
        {4.0f, 640, 480, true, 160, 160},
        {4.0f, 800, 600, true, 200, 200},
        {4.0f, 1024, 768, true, 256, 256},
        {4.0f, 636, 480, true, 159, 160}, // not square, still whole
        {8.0f, 1024, 768, true, 128, 128},
        {4.0f, 638, 480, false, 0, 0},    // 159.5 across
        {3.0f, 640, 480, false, 0, 0},
        {0.5f, 640, 480, false, 0, 0},    // larger than the screen
        {0.0f, 640, 480, false, 0, 0},
        {-4.0f, 640, 480, false, 0, 0},
        {NAN, 640, 480, false, 0, 0},
        {4.0f, 0, 480, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        EXPECT_EQ(scene::DustTileSize(c.repeats, c.width, c.height, w, h), c.whole)
            << c.repeats << " on " << c.width << "x" << c.height;
        if (c.whole)
        {
            EXPECT_EQ(w, c.tileWidth);
            EXPECT_EQ(h, c.tileHeight);
        }
    }
}

// A layer turned by quarter turns repeats with the tile; one stretched by half a repeat
// does not.
TEST(DustTile, OnlyLayersRepeatingWithTheTileGoThroughIt)
{
    const scene::RepeatingLayer turned = {0.3f, 0.7f, 0.0f, 4.0f, -3.0f, 0.0f};
    const scene::RepeatingLayer stretched = {0.3f, 0.7f, 4.5f, 0.0f, 0.0f, 3.0f};
    EXPECT_TRUE(scene::LayerRepeatsOnTile(turned, 160, 160, 640, 480));
    EXPECT_FALSE(scene::LayerRepeatsOnTile(stretched, 160, 160, 640, 480));
}

// The quads cover exactly the cells the mask shows (all of the screen without a mask),
// and along them every screen pixel's centre reads a tile texel's centre.
TEST(DustTile, TheScreenIsCutToTheShownCellsAndReadsTexelCentres)
{
    std::vector<uint8_t> leftHalf(8 * 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 3; ++x)
            leftHalf[size_t(y) * 8 + size_t(x)] = 255;
    const scene::CoverGrid grid(leftHalf, 8, 8, 0.75f, 8, 6, 0);
    const scene::CoverGrid none(std::vector<uint8_t>(64, 0), 8, 8, 0.75f, 8, 6, 0);
    size_t marked = 0;
    for (uint8_t cell : grid.Cells())
        marked += cell;
    ASSERT_GT(marked, 0u);
    ASSERT_LT(marked, grid.Cells().size());
    const struct
    {
        const scene::CoverGrid* cells;
        double share; // of the screen covered
    } cases[] = {{nullptr, 1.0}, {&grid, double(marked) / 48.0}, {&none, 0.0}};
    for (const auto& c : cases)
    {
        std::vector<CVertex> vertices;
        std::vector<uint16_t> indices;
        scene::AppendTiledScreen(c.cells, 160, 160, 640, 480, 0.75f, 998.0f, vertices, indices);
        ASSERT_EQ(indices.size(), vertices.size() / 4 * 6);
        double area = 0.0;
        for (size_t q = 0; q + 3 < vertices.size(); q += 4)
        {
            const CVertex& a = vertices[q];
            const CVertex& b = vertices[q + 2];
            area += double(b.x - a.x) * double(a.y - b.y);
            EXPECT_FLOAT_EQ(b.v, (384.5f - b.y) / 768.0f * 0.75f); // the mask over the screen's part
            // Pixel centres across the quad (640 pixels for 1024 units) read texel centres.
            for (int px = int(std::ceil((a.x + 512.0f) * 0.625f)); px < (b.x + 512.0f) * 0.625f; ++px)
            {
                const float t = (float(px) / 0.625f - 512.0f - a.x) / (b.x - a.x);
                const float texel = (a.u2 + t * (b.u2 - a.u2)) * 160.0f;
                EXPECT_NEAR(texel - std::floor(texel), 0.5f, 1e-3f) << px;
            }
        }
        EXPECT_NEAR(area / (1024.0 * 768.0), c.share, 1e-6);
    }
}

} // namespace
