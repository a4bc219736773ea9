// An upright quad cut around the rectangles later draws paint over: the pieces and the
// holes (shrunk a unit and to the cut grid) tile the quad exactly, and the sprite list's
// blended pass cuts a shape only around a later one that paints its pixels whatever
// lay under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/QuadCut.h"
#include "render/SpriteList.h"
#include "tests/support/recording_device.h"

namespace
{

struct CutCase
{
    const char* name;
    CScreenRect quad;
    std::vector<CScreenRect> holes;
    float holeArea; // of the quad, as fractions, once the holes are shrunk and gridded
};

TEST(QuadCut, PiecesAndHolesTileTheQuadOnce)
{
    const CScreenRect quad{-128.0f, 64.0f, 128.0f, -64.0f}; // a grid line every unit across, half a unit down
    const std::vector<CutCase> cases = {
        {"no hole", quad, {}, 0.0f},
        {"hole outside", quad, {CScreenRect{200.0f, 10.0f, 300.0f, -10.0f}}, 0.0f},
        {"hole thinner than two units", quad, {CScreenRect{0.0f, 10.0f, 1.5f, -10.0f}}, 0.0f},
        {"one hole inside", quad, {CScreenRect{-11.0f, 21.0f, 11.0f, -21.0f}}, 20.0f * 40.0f / (256.0f * 128.0f)},
        {"hole off grid lines", quad, {CScreenRect{-10.7f, 20.9f, 10.3f, -20.2f}},
         18.0f * 38.5f / (256.0f * 128.0f)}, // across -9 .. 9 (whole units), down 19.5 .. -19 (half units)
        {"hole past the edges", quad, {CScreenRect{100.0f, 100.0f, 200.0f, -100.0f}},
         27.0f * 128.0f / (256.0f * 128.0f)},
        {"two holes overlapping", quad,
         {CScreenRect{-51.0f, 11.0f, 1.0f, -11.0f}, CScreenRect{-1.0f, 11.0f, 51.0f, -11.0f}},
         100.0f * 20.0f / (256.0f * 128.0f)},
        {"the whole quad", quad, {CScreenRect{-200.0f, 100.0f, 200.0f, -100.0f}}, 1.0f},
    };
    for (const CutCase& c : cases)
    {
        const std::vector<CPiece> pieces = PiecesAround(c.quad, c.holes);
        if (c.holeArea == 0.0f)
        {
            EXPECT_TRUE(pieces.empty()) << c.name; // drawn whole
            continue;
        }
        ASSERT_FALSE(pieces.empty()) << c.name;
        // Every cell of the cut grid lies in exactly one piece, or in a hole.
        const int n = kQuadCutGrid;
        std::vector<int> owners(size_t(n) * n, 0);
        float area = 0.0f;
        for (const CPiece& p : pieces)
        {
            area += (p.right - p.left) * (p.bottom - p.top);
            for (int y = int(p.top * n); y < int(p.bottom * n); ++y)
                for (int x = int(p.left * n); x < int(p.right * n); ++x)
                    ++owners[size_t(y) * n + size_t(x)];
        }
        EXPECT_EQ(*std::max_element(owners.begin(), owners.end()), c.holeArea == 1.0f ? 0 : 1) << c.name;
        EXPECT_FLOAT_EQ(area + c.holeArea, 1.0f) << c.name;
        // No piece reaches past the grid line nearest inside a hole's inner part.
        const float w = c.quad.right - c.quad.left, h = c.quad.top - c.quad.bottom;
        const float sx = 1.0f + w / float(n), sy = 1.0f + h / float(n);
        for (const CScreenRect& hole : c.holes)
            for (const CPiece& p : pieces)
            {
                if (p.left == p.right) // the empty piece of a quad covered whole
                    continue;
                const float l = c.quad.left + p.left * w, r = c.quad.left + p.right * w;
                const float t = c.quad.top - p.top * h, b = c.quad.top - p.bottom * h;
                EXPECT_FALSE(l < hole.right - sx && r > hole.left + sx && b < hole.top - sy && t > hole.bottom + sy)
                    << c.name;
            }
    }
}

// A panel with a button over it: the panel goes in pieces around the button only when
// the button, drawn after it, paints its rectangle opaque and no farther than the panel.
TEST(QuadCut, BlendedPassCutsAShapeAroundALaterOpaqueOne)
{
    struct ButtonCase
    {
        const char* name;
        float z;
        uint32_t colour;
        UINT panelTriangles;
    };
    const ButtonCase cases[] = {
        {"opaque, nearer", -1.0f, 0xFFFFFFFFu, 8u},
        {"opaque, as near", 0.0f, 0xFFFFFFFFu, 8u},
        {"opaque, farther", 1.0f, 0xFFFFFFFFu, 2u},
        {"translucent", -1.0f, 0x80FFFFFFu, 2u},
    };
    for (const ButtonCase& c : cases)
    {
        test_support::RecordingDevice rec;
        CRefPtr<CSpriteList> list(new CSpriteList(rec.device, rec.vertexBuffer, rec.indexBuffer));
        CRefPtr<CSpriteShape> panel(new CSpriteShape(0, 0, 0, 200, 200, 0xFFFFFFFFu, rec.Texture("A"), 1));
        CRefPtr<CTexture> solid = rec.device->CreateTexture("B", 4, 4, 1, 0, D3DPOOL_MANAGED, D3DFMT_X8R8G8B8);
        CRefPtr<CSpriteShape> button(new CSpriteShape(0, 0, c.z, 100, 50, c.colour, solid, 1));
        panel->zOrder = 10;
        button->zOrder = 5; // lower z-orders are drawn later
        list->Add(panel);
        list->Add(button);
        rec.ClearCalls();
        list->DrawBlended(1);
        const std::vector<test_support::RecordedDraw> draws = rec.Draws();
        ASSERT_EQ(draws.size(), 2u) << c.name;
        EXPECT_EQ(draws[0].primitives, c.panelTriangles) << c.name;
        EXPECT_EQ(draws[1].primitives, 2u) << c.name;
    }
}

} // namespace
