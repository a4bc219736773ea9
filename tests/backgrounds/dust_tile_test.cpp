// The dust tile's geometry: the size of one repeat in pixels (or none), and the screen's
// quads cut to where the mask shows, each screen pixel reading the centre of the tile
// pixel that stands for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "backgrounds/DustTile.h"
#include "backgrounds/TileCover.h"
#include "backgrounds/TileLayers.h"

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

namespace
{

using scene::TexelRect;

// A layer's pieces built round the tile and then moved with the layer are the pieces
// built where the layer has moved to, on the tile: turned layers, moves either way up
// to the reach they were built with.
TEST(DustTile, PiecesMovedWithTheirLayerAreThePiecesBuiltThere)
{
    const std::vector<TexelRect> rects = {{2, 3, 6, 7}, {40, 10, 44, 13}, {60, 60, 64, 64}, {20, 50, 23, 52}};
    const scene::DustPieces pieces{&rects, 64, 64, 100000};
    const scene::RepeatingLayer layers[] = {{0.31f, 0.62f, 4.0f, 0.0f, 0.0f, 3.0f},
                                            {0.9f, 0.05f, 0.0f, 4.0f, -3.0f, 0.0f},
                                            {0.5f, 0.5f, -4.0f, 0.0f, 0.0f, -3.0f}};
    const float moves[][2] = {{0.004f, -0.003f}, {-0.02f, 0.015f}, {0.0f, 0.0f}};
    const int tile = 160, width = 640, height = 480, reach = 4;
    // A quad's box in the tile's pixels (x0, y0, x1, y1), and its first texture coordinates.
    auto box = [&](const CVertex* q) {
        float b[6] = {q[0].x, q[0].y, q[0].x, q[0].y, q[0].u, q[0].v};
        for (int c = 1; c < 4; ++c)
        {
            b[0] = std::min(b[0], q[c].x), b[1] = std::max(b[1], q[c].y);
            b[2] = std::max(b[2], q[c].x), b[3] = std::min(b[3], q[c].y);
        }
        const std::vector<float> out = {(b[0] + 512.0f) * tile / 1024.0f, (384.0f - b[1]) * tile / 768.0f,
                                        (b[2] + 512.0f) * tile / 1024.0f, (384.0f - b[3]) * tile / 768.0f, b[4], b[5]};
        return out;
    };
    auto onTile = [&](const std::vector<float>& b) { return b[2] > 0.0f && b[0] < tile && b[3] > 0.0f && b[1] < tile; };
    for (const auto& layer : layers)
        for (const auto& move : moves)
        {
            std::vector<CVertex> built, fresh;
            std::vector<uint16_t> indices;
            scene::AppendTileLayerPieces(layer, pieces, tile, tile, width, height, 0.0f, built, indices, reach);
            const scene::TileShift shift =
                scene::TileLayerShift(layer, move[0], move[1], tile, tile, width, height);
            ASSERT_LE(std::fabs(shift.across), float(reach));
            ASSERT_LE(std::fabs(shift.down), float(reach));
            for (CVertex& v : built)
                v.x += shift.dx, v.y += shift.dy;
            scene::RepeatingLayer moved = layer;
            moved.offsetU += move[0];
            moved.offsetV += move[1];
            scene::AppendTileLayerPieces(moved, pieces, tile, tile, width, height, 0.0f, fresh, indices);
            size_t freshOnTile = 0, builtOnTile = 0;
            for (size_t q = 0; q < fresh.size(); q += 4)
            {
                const std::vector<float> f = box(&fresh[q]);
                if (!onTile(f))
                    continue;
                ++freshOnTile;
                bool found = false;
                for (size_t p = 0; p < built.size() && !found; p += 4)
                {
                    const std::vector<float> b = box(&built[p]);
                    found = std::fabs(b[0] - f[0]) < 1e-2f && std::fabs(b[1] - f[1]) < 1e-2f &&
                            std::fabs(b[2] - f[2]) < 1e-2f && std::fabs(b[3] - f[3]) < 1e-2f &&
                            std::fabs(b[4] - f[4]) < 1e-4f && std::fabs(b[5] - f[5]) < 1e-4f;
                }
                EXPECT_TRUE(found) << "piece at " << f[0] << "," << f[1];
            }
            for (size_t p = 0; p < built.size(); p += 4)
                builtOnTile += onTile(box(&built[p]));
            EXPECT_EQ(builtOnTile, freshOnTile);
            EXPECT_GT(freshOnTile, 0u);
        }
}

// The tile's cells that hold a pixel centre of a quad, a quad reaching past the tile cut
// at its edge; the screen's cells open to the tile, less those a rectangle painted over
// later holds whole and those the mask hides.
TEST(DustTile, CellsTheQuadsReachAndCellsOpenToTheTile)
{
    // Tile of 32 x 16 pixels (units: 32 per pixel across, 48 down), cells of 8.
    auto quad = [](float px0, float py0, float px1, float py1) {
        std::vector<CVertex> q(4);
        const float xs[4] = {px0, px1, px1, px0}, ys[4] = {py0, py0, py1, py1};
        for (int c = 0; c < 4; ++c)
        {
            q[size_t(c)].x = (xs[c] - 0.5f) * 32.0f - 512.0f;
            q[size_t(c)].y = 384.0f - (ys[c] - 0.5f) * 48.0f;
        }
        return q;
    };
    std::vector<CVertex> quads = quad(9.0f, 1.0f, 12.0f, 3.0f); // pixels 9..11 x 1..2: cell (1, 0)
    const std::vector<CVertex> wide = quad(30.0f, 12.0f, 40.0f, 20.0f); // cut at the edge: cell (3, 1)
    const std::vector<CVertex> thin = quad(20.2f, 9.0f, 20.4f, 15.0f); // holds no pixel centre
    quads.insert(quads.end(), wide.begin(), wide.end());
    quads.insert(quads.end(), thin.begin(), thin.end());
    EXPECT_EQ(scene::ReachedTileCells(quads, 32, 16, 8), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(scene::TileCoverCell(160, 160, 8), 8);
    EXPECT_EQ(scene::TileCoverCell(200, 200, 16), 8);
    EXPECT_EQ(scene::TileCoverCell(159, 160, 8), 0);

    // A 64 x 48 screen in cells of 8: a rectangle over the left half (in units), and a
    // mask closed on the screen's right quarter.
    const CScreenRect half{-512.0f, 384.0f, 0.0f, -384.0f};
    std::vector<uint8_t> maskAlpha(16 * 16, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 12; x < 16; ++x)
            maskAlpha[size_t(y) * 16 + size_t(x)] = 0;
    const scene::CoverGrid mask(maskAlpha, 16, 16, 1.0f, 8, 6, 0);
    const std::vector<uint8_t> open = scene::OpenScreenCells(&mask, {half}, 8, 64, 48);
    ASSERT_EQ(open.size(), 48u);
    for (int cy = 0; cy < 6; ++cy)
        for (int cx = 0; cx < 8; ++cx)
        {
            // The rectangle holds columns 1 to 3 whole once taken a unit in, but for the
            // first row (centres of the screen's first pixels lie on its edges, outside
            // it); the mask hides column 7 (its last open texel reaches into column 6).
            const bool expected = (cx == 0 || cy == 0 || cx >= 4) && cx != 7;
            EXPECT_EQ(open[size_t(cy) * 8 + size_t(cx)], expected) << cx << "," << cy;
        }
}

// Laid over rectangles of pixels, the tile and the mask are read at every pixel centre
// as the whole screen's quad reads them; the open cells with the tile's reached cells
// are the rectangles laid, and what laying them costs counts their quads.
TEST(DustTile, RectanglesReadTheTileAndTheMaskAsTheWholeScreenDoes)
{
    std::vector<CVertex> whole, rects;
    std::vector<uint16_t> indices;
    scene::AppendTiledScreen(nullptr, 160, 160, 640, 480, 0.75f, 998.0f, whole, indices);
    scene::AppendTiledRects({{37, 21, 50, 40}, {600, 400, 640, 480}}, 160, 160, 640, 480, 0.75f, 998.0f, rects,
                            indices);
    ASSERT_EQ(whole.size(), 4u);
    ASSERT_EQ(rects.size(), 8u);
    // A value of the whole quad at a point of the screen (units), bilinear over its corners.
    auto at = [&](float x, float y, float CVertex::*field) {
        const float s = (x - whole[0].x) / (whole[1].x - whole[0].x), t = (y - whole[0].y) / (whole[3].y - whole[0].y);
        const float top = whole[0].*field + s * (whole[1].*field - whole[0].*field);
        const float bottom = whole[3].*field + s * (whole[2].*field - whole[3].*field);
        return top + t * (bottom - top);
    };
    for (const CVertex& v : rects)
    {
        EXPECT_NEAR(v.u, at(v.x, v.y, &CVertex::u), 1e-5f);
        EXPECT_NEAR(v.v, at(v.x, v.y, &CVertex::v), 1e-5f);
        const float u2 = at(v.x, v.y, &CVertex::u2);
        EXPECT_NEAR(v.u2 - std::floor(v.u2), u2 - std::floor(u2), 1e-4f);
        EXPECT_NEAR(v.v2, at(v.x, v.y, &CVertex::v2), 1e-4f);
    }
    // The first rectangle's corners on pixel edges: 37 and 50 across (1.6 units a pixel).
    EXPECT_FLOAT_EQ(rects[0].x, (37.0f - 0.5f) * 1.6f - 512.0f);
    EXPECT_FLOAT_EQ(rects[1].x, (50.0f - 0.5f) * 1.6f - 512.0f);

    // A screen of 4 x 2 cells of 8 pixels over a tile of 2 x 2 cells, the tile's cell (0, 0)
    // reached: the screen's cells (0, 0) and (2, 0), the second one closed.
    const std::vector<uint8_t> tileCells = {1, 0, 0, 0};
    const std::vector<uint8_t> open = {1, 1, 0, 1, 1, 1, 1, 1};
    const scene::TiledCells cells{&tileCells, &open, 8, 16, 16, 32, 16};
    const std::vector<TexelRect> reached = scene::TiledCellRects(cells);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0].x0, 0);
    EXPECT_EQ(reached[0].x1, 8);
    EXPECT_EQ(reached[0].y1, 8);
    const scene::TiledCells every{nullptr, &open, 8, 16, 16, 32, 16};
    EXPECT_EQ(scene::TiledCellRects(every).size(), 3u); // rows 0 (two runs) and 1
    EXPECT_LT(scene::LayingCost(reached), scene::LayingCost(scene::TiledCellRects(every)));
    // Sixteen quads of 4 x 4 pixels cost more than one of 64 x 64.
    std::vector<TexelRect> small;
    for (int i = 0; i < 16; ++i)
        small.push_back({8 * i, 0, 8 * i + 4, 4});
    EXPECT_GT(scene::LayingCost(small), scene::LayingCost({{0, 0, 64, 64}}));
}

} // namespace
