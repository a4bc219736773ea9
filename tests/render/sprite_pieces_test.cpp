// A sprite drawn in pieces: each piece's vertices follow the quad's positions and
// texture coordinates, and the list draws the pieces in place of the whole quad.
#include <gtest/gtest.h>

#include <cmath>

#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "tests/support/recording_device.h"

namespace
{

TEST(SpritePieces, PieceOfALeaningQuadFollowsItsPositionsAndCoordinates)
{
    // A parallelogram leaning right, its frame a rectangle of the picture.
    const CVertex quad[4] = {{0, 0, 1, 0xFF102030u, 0.25f, 0.5f, 0.25f, 0.5f},
                             {8, 0, 1, 0xFF102030u, 0.75f, 0.5f, 0.75f, 0.5f},
                             {6, -4, 1, 0xFF102030u, 0.75f, 1.0f, 0.75f, 1.0f},
                             {-2, -4, 1, 0xFF102030u, 0.25f, 1.0f, 0.25f, 1.0f}};
    CVertex out[4];
    CutQuadPiece(quad, CPiece{0.5f, 0.25f, 1.0f, 0.75f}, out);
    const float expected[4][4] = {{3.5f, -1.0f, 0.5f, 0.625f},
                                  {7.5f, -1.0f, 0.75f, 0.625f},
                                  {6.5f, -3.0f, 0.75f, 0.875f},
                                  {2.5f, -3.0f, 0.5f, 0.875f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(out[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(out[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(out[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(out[i].v, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(out[i].u2, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(out[i].v2, expected[i][3]) << i;
        EXPECT_EQ(out[i].colour, 0xFF102030u);
        EXPECT_FLOAT_EQ(out[i].z, 1.0f);
    }
}

TEST(SpritePieces, ListDrawsThePiecesInPlaceOfTheQuad)
{
    test_support::RecordingDevice rec;
    CRefPtr<CSpriteList> list(new CSpriteList(rec.device, rec.vertexBuffer, rec.indexBuffer));
    CRefPtr<CSpriteShape> shape(new CSpriteShape(0, 0, 0, 16, 16, 0xFFFFFFFFu, rec.Texture("A"), 1));
    shape->pieces = {CPiece{0.0f, 0.0f, 0.5f, 0.5f}, CPiece{0.5f, 0.5f, 1.0f, 1.0f}};
    list->Add(shape);
    rec.ClearCalls();
    list->DrawBlended(1);
    ASSERT_EQ(rec.Draws().size(), 1u);
    EXPECT_EQ(rec.Draws()[0].primitives, 4u); // two pieces, two triangles each
    // An empty piece list draws the whole quad.
    shape->pieces.clear();
    rec.ClearCalls();
    list->DrawBlended(1);
    ASSERT_EQ(rec.Draws().size(), 1u);
    EXPECT_EQ(rec.Draws()[0].primitives, 2u);
}

} // namespace

namespace
{
// The area a quad list covers, each quad as its two triangles (0, 1, 2) and (0, 2, 3).
float CoveredArea(const std::vector<CVertex>& quads)
{
    auto triangle = [](const CVertex& a, const CVertex& b, const CVertex& c) {
        return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0f;
    };
    float area = 0.0f;
    for (size_t q = 0; q + 3 < quads.size(); q += 4)
        area += triangle(quads[q], quads[q + 1], quads[q + 2]) + triangle(quads[q], quads[q + 2], quads[q + 3]);
    return area;
}
} // namespace

// The shown cells of a shape's grid go out as runs along each row, cut where the rows
// above and below have corners: they cover exactly the shown cells, in far fewer pieces
// than cells when the rows run long.
TEST(SpritePieces, ShownCellsGoAsRowRunsCoveringJustThoseCells)
{
    const CVertex quad[4] = {{0, 0, 1, 0, 0, 0, 0, 0},
                             {8, 0, 1, 0, 1, 0, 1, 0},
                             {8, -3, 1, 0, 1, 1, 1, 1},
                             {0, -3, 1, 0, 0, 1, 0, 1}};
    struct Case
    {
        const char* cells;
        size_t most; // quads
    } cases[] = {
        {"11111111"
         "11111111"
         "11111111",
         3},
        {"11100111"
         "01111110"
         "11011011",
         24},
        {"00000000"
         "00011000"
         "00000000",
         1},
    };
    for (const Case& c : cases)
    {
        CSpriteShape shape(0, 0, 0, 8, 3, 0xFFFFFFFFu, CRefPtr<CTexture>(), 0);
        shape.pieceColumns = 8;
        float shown = 0.0f;
        for (const char* p = c.cells; *p; ++p)
        {
            shape.pieceCells.push_back(uint8_t(*p == '1'));
            shown += float(*p == '1');
        }
        std::vector<CVertex> out;
        shape.AppendPieces(quad, out);
        EXPECT_NEAR(CoveredArea(out), shown, 1e-4f) << c.cells;
        EXPECT_LE(out.size() / 4, c.most) << c.cells;
    }
}
