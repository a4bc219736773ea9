// A sprite drawn in pieces: each piece's vertices follow the quad's positions and
// texture coordinates, and the list draws the pieces in place of the whole quad.
#include <gtest/gtest.h>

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
