#include "render/SpriteList.h"

#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using test_support::RecordedDraw;
using test_support::RecordingDevice;

namespace {

// Shapes are told apart in the drawn vertices by their colours: the blue byte
// carries the shape's number.
class SpriteListTest : public ::testing::Test
{
protected:
    SpriteListTest()
        : list(new CSpriteList(rec.device, rec.vertexBuffer, rec.indexBuffer)), texA(rec.Texture("A")),
          texB(rec.Texture("B"))
    {
        rec.ClearCalls();
    }

    CRefPtr<CSpriteShape> Shape(int number, int zOrder, CRefPtr<CTexture> texture, int blended = 0,
                                int layer = 1)
    {
        CRefPtr<CSpriteShape> shape(new CSpriteShape(0, 0, 0, 10, 10, 0xFF000000u | uint32_t(number), texture,
                                                     blended));
        shape->zOrder = zOrder;
        shape->layer = layer;
        return shape;
    }

    static std::vector<int> Numbers(const CSpriteList::ShapeList& shapes)
    {
        std::vector<int> out;
        for (const auto& s : shapes)
            out.push_back(int(s->colour & 0xFF));
        return out;
    }

    // The shapes of each draw, by number, in drawing order.
    static std::vector<std::vector<int>> Drawn(const std::vector<RecordedDraw>& draws)
    {
        std::vector<std::vector<int>> out;
        for (const RecordedDraw& d : draws)
        {
            std::vector<int> numbers;
            for (size_t v = 0; v < d.vertices.size(); v += 4)
                numbers.push_back(int(d.vertices[v].colour & 0xFF));
            out.push_back(numbers);
        }
        return out;
    }

    // Writes `argb` into the first `columns` columns of a 16 x 16 picture.
    static void Fill(const CRefPtr<CTexture>& picture, uint32_t argb, int columns = 16)
    {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, picture->texture->LockRect(0, &locked, nullptr, 0));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < columns; ++x)
                static_cast<uint32_t*>(locked.pBits)[size_t(y) * size_t(locked.Pitch) / 4 + size_t(x)] = argb;
        picture->texture->UnlockRect(0);
    }

    // How many rectangles the list's blended pass of layer 1 paints over entirely.
    size_t Covered() const
    {
        std::vector<CScreenRect> rects;
        list->OpaqueRects(1, rects);
        return rects.size();
    }

    RecordingDevice rec;
    CRefPtr<CSpriteList> list;
    CRefPtr<CTexture> texA;
    CRefPtr<CTexture> texB;
};

typedef std::vector<std::vector<int>> Runs;

TEST_F(SpriteListTest, ShapesSortByZOrderThenGroupByTexture)
{
    list->Add(Shape(1, 5, texA));
    list->Add(Shape(2, 5, texB));
    list->Add(Shape(3, 5, texA)); // joins the first A
    list->Add(Shape(4, 10, texB));
    list->Add(Shape(5, 2, texA));
    list->Add(Shape(6, 5, CRefPtr<CTexture>()));
    list->Add(Shape(7, 5, CRefPtr<CTexture>(new CTexture()))); // a texture wrapper of its own
    EXPECT_EQ((std::vector<int>{4, 3, 1, 2, 6, 7, 5}), Numbers(list->visibleList));

    list->DrawOpaque();
    const std::vector<RecordedDraw> draws = rec.Draws();
    EXPECT_EQ((Runs{{4}, {3, 1}, {2}, {6}, {7}, {5}}), Drawn(draws));
    for (const RecordedDraw& d : draws)
    {
        EXPECT_EQ(d.vertexCount, d.primitives * 2);
        EXPECT_EQ(d.indices[0], d.minIndex);
        EXPECT_EQ(1, d.State(D3DRS_ALPHATESTENABLE));
        EXPECT_EQ(0x80, d.State(D3DRS_ALPHAREF));
        EXPECT_EQ(D3DCMP_GREATER, d.State(D3DRS_ALPHAFUNC));
        EXPECT_EQ(0, d.State(D3DRS_ALPHABLENDENABLE));
    }
}

// A shape with its texture but another state goes to the end of its texture's
// group, even when a shape of another texture came between them.
TEST_F(SpriteListTest, ALaterShapeJoinsTheEndOfItsTextureGroup)
{
    CRefPtr<CSpriteShape> add = Shape(3, 5, texA, 1);
    add->SetBlendMode(1, kBlendAdd);
    list->Add(Shape(1, 5, texA, 1));
    list->Add(Shape(2, 5, texB, 1));
    list->Add(add);
    EXPECT_EQ((std::vector<int>{1, 3, 2}), Numbers(list->visibleList));

    list->DrawBlended(1);
    EXPECT_EQ((Runs{{1}, {3}, {2}}), Drawn(rec.Draws()));
}

TEST_F(SpriteListTest, OpaquePassDrawsOnlyOpaqueShapesAndRestoresZWrite)
{
    CRefPtr<CSpriteShape> noZ = Shape(2, 5, texA);
    noZ->zWrite = 0;
    list->Add(Shape(1, 5, texA));
    list->Add(noZ);
    list->Add(Shape(3, 5, texA, 1));
    list->Add(Shape(4, 5, texA));
    rec.device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    rec.ClearCalls();

    list->DrawOpaque();
    const std::vector<RecordedDraw> draws = rec.Draws();
    // Non-blended shapes group regardless of z-write, but a run keeps one z-write.
    ASSERT_EQ((Runs{{4}, {2}, {1}}), Drawn(draws));
    EXPECT_EQ(1, draws[0].State(D3DRS_ZWRITEENABLE));
    EXPECT_EQ(0, draws[1].State(D3DRS_ZWRITEENABLE));
    EXPECT_EQ(1, draws[2].State(D3DRS_ZWRITEENABLE));
    EXPECT_EQ(1u, rec.device->renderState[D3DRS_ZWRITEENABLE]);
}

TEST_F(SpriteListTest, BlendedPassDrawsOneLayerFromTheHighestZOrderDown)
{
    CRefPtr<CSpriteShape> low = Shape(1, 2, texA, 1);
    low->depthTest = 0;
    list->Add(low);
    list->Add(Shape(2, 10, texB, 1));
    list->Add(Shape(3, 10, texA, 1, 0));
    list->Add(Shape(4, 7, texA, 1, 2));
    list->Add(Shape(5, 5, texB));
    rec.device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rec.ClearCalls();

    list->DrawBlended(1);
    std::vector<RecordedDraw> draws = rec.Draws();
    ASSERT_EQ((Runs{{2}, {1}}), Drawn(draws));
    EXPECT_EQ(D3DCMP_LESSEQUAL, draws[0].State(D3DRS_ZFUNC));
    EXPECT_EQ(D3DCMP_ALWAYS, draws[1].State(D3DRS_ZFUNC));
    EXPECT_EQ(1, draws[1].State(D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ(0, draws[1].State(D3DRS_ALPHAREF));
    EXPECT_EQ(5, draws[1].State(D3DRS_SRCBLEND));
    EXPECT_EQ(6, draws[1].State(D3DRS_DESTBLEND));
    EXPECT_EQ(uint32_t(D3DCMP_LESSEQUAL), rec.device->renderState[D3DRS_ZFUNC]);

    rec.ClearCalls();
    list->DrawBlended(0);
    EXPECT_EQ((Runs{{3}}), Drawn(rec.Draws()));
}

// A shape is cut at its clip height: one wholly below draws whole, one wholly above
// draws nothing, an upright one that crosses loses its top rows with their texture,
// and a turned one that crosses keeps the five-cornered part below as a quad and a
// triangle, every drawn corner at or below the height.
TEST_F(SpriteListTest, ShapesAreCutAtTheirClipHeight)
{
    // 10 x 10 shapes round y = 0: clip heights 20 (below), -20 (above), 2.5 (a
    // quarter above); the fourth turned by 45 degrees and cut through its middle.
    const float clips[4] = {20.0f, -20.0f, 2.5f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        CRefPtr<CSpriteShape> shape = Shape(i + 1, 5, texA, 1);
        shape->clipTop = clips[i];
        if (i == 3)
            shape->SetRotation(0.785398163f);
        list->Add(shape);
    }
    rec.ClearCalls();
    list->DrawBlended(1);
    const std::vector<RecordedDraw> draws = rec.Draws();
    ASSERT_EQ(1u, draws.size());
    const std::vector<CVertex>& v = draws[0].vertices;
    ASSERT_EQ(4u * 4u, v.size()) << "one quad each for the whole and the upright cut, two for the turned";
    std::vector<std::vector<CVertex>> byShape(5);
    for (const CVertex& corner : v)
        byShape[corner.colour & 0xFF].push_back(corner);
    EXPECT_TRUE(byShape[2].empty());
    ASSERT_EQ(4u, byShape[1].size());
    EXPECT_FLOAT_EQ(5.0f, std::max({byShape[1][0].y, byShape[1][1].y, byShape[1][2].y, byShape[1][3].y}));
    ASSERT_EQ(4u, byShape[3].size());
    for (const CVertex& c : byShape[3])
    {
        EXPECT_LE(c.y, 2.5f);
        // The texture's v runs from 0 at the top edge to 1 at the bottom: the cut is at a quarter.
        EXPECT_NEAR(c.y > 0.0f ? 0.25f : 1.0f, c.v, 1e-5f);
    }
    ASSERT_EQ(8u, byShape[4].size());
    float lowest = 0.0f;
    for (const CVertex& c : byShape[4])
    {
        EXPECT_LE(c.y, 1e-5f);
        lowest = std::min(lowest, c.y);
    }
    EXPECT_NEAR(-5.0f * 1.41421356f, lowest, 1e-3f) << "the lower corner stays";
}

// Runs of a z-order pass over shapes of other layers and levels in between.
TEST_F(SpriteListTest, BlendedRunSpansShapesOfOtherLayers)
{
    list->Add(Shape(1, 5, texA, 1, 1));
    list->Add(Shape(2, 5, texA, 1, 0));
    list->Add(Shape(3, 5, texA, 1, 1));
    ASSERT_EQ((std::vector<int>{3, 2, 1}), Numbers(list->visibleList));
    list->DrawBlended(1);
    EXPECT_EQ((Runs{{3, 1}}), Drawn(rec.Draws()));
}

TEST_F(SpriteListTest, HiddenShapesDrawNothing)
{
    CRefPtr<CSpriteShape> opaque = Shape(1, 5, texA);
    CRefPtr<CSpriteShape> blended = Shape(2, 5, texA, 1);
    list->Add(opaque);
    list->Add(blended);
    opaque->visible = 0; // written directly: still in the visible list
    blended->visible = 0;

    list->DrawBlended(1);
    EXPECT_TRUE(rec.recorder->calls.empty());
    list->DrawOpaque();
    EXPECT_EQ(0, rec.Calls("DrawIndexedPrimitive"));
    EXPECT_GT(rec.Calls("SetRenderState"), 0);
}

TEST_F(SpriteListTest, VisibilityMovesShapesBetweenTheLists)
{
    CRefPtr<CSpriteShape> a1 = Shape(1, 5, texA);
    CRefPtr<CSpriteShape> b = Shape(2, 5, texB);
    CRefPtr<CSpriteShape> a3 = Shape(3, 5, texA);
    list->Add(a1);
    list->Add(b);
    list->SetVisible(a1, 0);
    EXPECT_EQ((std::vector<int>{2}), Numbers(list->visibleList));
    EXPECT_EQ((std::vector<int>{1}), Numbers(list->hiddenList));

    a3->zOrder = 9;
    list->Add(a3);
    list->SetVisible(a1, 1); // back to its sorted place, not its old one
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Numbers(list->visibleList));
    list->Resort();
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Numbers(list->visibleList));
    a3->zOrder = 0;
    list->Resort();
    EXPECT_EQ((std::vector<int>{2, 1, 3}), Numbers(list->visibleList));

    b->visible = 0;
    list->SyncLists();
    EXPECT_EQ((std::vector<int>{2}), Numbers(list->hiddenList));

    // Remove takes every entry of the shape out of both lists.
    list->Add(a1);
    list->Remove(a1);
    list->Remove(b);
    EXPECT_EQ((std::vector<int>{3}), Numbers(list->visibleList));
    EXPECT_TRUE(list->hiddenList.empty());
    EXPECT_EQ(1u, a1.RefCount());
}

TEST_F(SpriteListTest, UpdateAllDropsShapesWhoseLifeRanOut)
{
    CRefPtr<CSpriteShape> hiddenDying = Shape(1, 5, texA);
    hiddenDying->mortal = 1;
    hiddenDying->life = 0.0f;
    hiddenDying->visible = 0;
    CRefPtr<CSpriteShape> hiddenFading = Shape(2, 5, texA);
    hiddenFading->visible = 0;
    hiddenFading->FadeTo(0.0f);
    CRefPtr<CSpriteShape> living = Shape(3, 5, texA);
    living->mortal = 1;
    living->life = 0.5f;
    list->Add(hiddenDying);
    list->Add(hiddenFading);
    list->Add(living);

    list->UpdateAll(0.25f, 0);
    EXPECT_EQ((std::vector<int>{2}), Numbers(list->hiddenList));
    EXPECT_FLOAT_EQ(1.0f, hiddenFading->alpha); // hidden: not updated
    EXPECT_FLOAT_EQ(0.25f, living->life);

    list->UpdateAll(0.25f, 1);
    EXPECT_FLOAT_EQ(0.75f, hiddenFading->alpha); // forced
    EXPECT_TRUE(list->visibleList.empty());
}

TEST_F(SpriteListTest, AFailedLockEndsThePass)
{
    list->Add(Shape(1, 5, texA));
    list->Add(Shape(2, 5, texA, 1));
    rec.vertexBuffer->ReleaseBuffer();
    list->DrawOpaque();
    list->DrawBlended(1);
    EXPECT_EQ(0, rec.Calls("DrawIndexedPrimitive"));
    EXPECT_EQ(0, rec.indexBuffer->locks);

    rec.vertexBuffer->Recreate(rec.device->device);
    rec.indexBuffer->ReleaseBuffer();
    list->DrawOpaque();
    EXPECT_EQ(0, rec.Calls("DrawIndexedPrimitive"));
    EXPECT_EQ(0, rec.vertexBuffer->locks);
}

// What a list says a shape covers follows the pixels its texture holds now: a picture
// written again in place (the gem bar's strip) or a new frame of it is looked at anew,
// else a part gone clear would still hide what lies under it.
TEST_F(SpriteListTest, TheCoveredRectangleFollowsATextureWrittenAgainInPlace)
{
    CRefPtr<CTexture> picture = rec.device->CreateTexture("Strip", 16, 16, 1, 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(picture && picture->texture);
    CRefPtr<CSpriteShape> shape = Shape(1, 5, picture, 1);
    list->Add(shape);

    const struct
    {
        uint32_t argb;
        size_t rects;
    } steps[] = {{0xFF808080u, 1}, {0x00808080u, 0}, {0xFF808080u, 1}};
    for (const auto& step : steps)
    {
        Fill(picture, step.argb);
        picture->Rewritten();
        EXPECT_EQ(step.rects, Covered()) << std::hex << "pixels 0x" << step.argb;
    }

    // The same pixels seen through another frame: the left half cleared, a frame over it
    // covers nothing while one over the right half still does.
    Fill(picture, 0, 8);
    picture->Rewritten();
    shape->SetFrameUV(0, 0.5f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(1u, Covered());
    shape->SetFrameUV(0, 0.0f, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ(0u, Covered());
}

// A shape that flips between frames (the menu's blinking eye) has its picture's alpha
// read once, not at every flip: each read is a read-back from the device that stalls the
// frame. Pixels changed behind the list's back (no Rewritten) show it: the covered
// rectangles still come from the first read.
TEST_F(SpriteListTest, FramesShownBeforeAreNotReadAgainAtAFlip)
{
    CRefPtr<CTexture> picture = rec.device->CreateTexture("Eye", 16, 16, 1, 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(picture && picture->texture);
    CRefPtr<CSpriteShape> shape = Shape(1, 5, picture, 1);
    shape->frames.resize(8); // a second frame: the right half
    shape->SetFrameUV(1, 0.5f, 0.0f, 1.0f, 1.0f);
    list->Add(shape);
    auto coveredAt = [&](int32_t frame) {
        shape->currentFrame = frame;
        return Covered();
    };
    Fill(picture, 0xFF808080u);
    picture->Rewritten();
    EXPECT_EQ(1u, coveredAt(0));
    EXPECT_EQ(1u, coveredAt(1));

    Fill(picture, 0x00808080u); // unannounced: the list keeps what it found
    for (int32_t frame : {0, 1, 0, 1})
        EXPECT_EQ(1u, coveredAt(frame)) << "frame " << frame;
    // Another shape on the same picture, through a frame not seen yet: the pixels read
    // for the first shape serve it too.
    CRefPtr<CSpriteShape> lips = Shape(2, 6, picture, 1);
    lips->SetFrameUV(0, 0.0f, 0.0f, 0.5f, 1.0f);
    list->Add(lips);
    EXPECT_EQ(2u, Covered());
    list->Remove(lips);

    picture->Rewritten(); // announced: both frames are looked at anew
    EXPECT_EQ(0u, coveredAt(0));
    EXPECT_EQ(0u, coveredAt(1));
}

// A picture's alpha is read once for its pixels however many other pictures are looked
// at in between: a button lit under the pointer shows a new frame of a picture the
// screen's other shapes read long before, and reading it back again stalls that frame.
TEST_F(SpriteListTest, APictureIsReadOnceWhateverIsReadBetween)
{
    std::vector<CRefPtr<CTexture>> pictures;
    std::vector<CRefPtr<CSpriteShape>> shapes;
    for (int i = 0; i < 4; ++i)
    {
        pictures.push_back(rec.device->CreateTexture("Sheet" + std::to_string(i), 16, 16, 1, 0, D3DPOOL_MANAGED,
                                                     D3DFMT_A8R8G8B8));
        ASSERT_TRUE(pictures.back() && pictures.back()->texture);
        Fill(pictures.back(), 0xFF808080u);
        pictures.back()->Rewritten();
        shapes.push_back(Shape(i + 1, 5 + i, pictures.back(), 1));
        shapes.back()->SetFrameUV(0, 0.0f, 0.0f, 0.5f, 1.0f);
        list->Add(shapes.back());
    }
    EXPECT_EQ(4u, Covered());

    // The nearest shape's picture, read first: three pictures were read after it.
    Fill(pictures[3], 0x00808080u); // unannounced: what was read for it stands
    shapes[3]->SetFrameUV(0, 0.5f, 0.0f, 1.0f, 1.0f); // lit: a frame not seen yet
    EXPECT_EQ(4u, Covered());
    pictures[3]->Rewritten();
    EXPECT_EQ(3u, Covered());
}

// The part of a frame a shape paints over leaves out every texel within the sampling's
// reach of one that is not opaque: one texel around for a picture of one level, eight
// for a picture with smaller levels. A 64 x 64 picture clear at one texel (40, 20) keeps
// its rows below the clear square: 22 to 63 of them, or 29 to 63.
TEST_F(SpriteListTest, TheCoveredPartKeepsClearOfTexelsThatAreNotOpaque)
{
    const struct
    {
        UINT levels;
        float firstRow;
    } cases[] = {{1, 22.0f}, {2, 29.0f}};
    for (const auto& c : cases)
    {
        CRefPtr<CTexture> picture =
            rec.device->CreateTexture("Holed", 64, 64, c.levels, 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8);
        ASSERT_TRUE(picture && picture->texture);
        auto paint = [&](bool holed) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(D3D_OK, picture->texture->LockRect(0, &locked, nullptr, 0));
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    static_cast<uint32_t*>(locked.pBits)[size_t(y) * size_t(locked.Pitch) / 4 + size_t(x)] =
                        holed && x == 40 && y == 20 ? 0x80808080u : 0xFF808080u;
            picture->texture->UnlockRect(0);
            picture->Rewritten();
        };
        CRefPtr<CSpriteShape> shape = Shape(1, 5, picture, 1);
        list->Add(shape);
        std::vector<CScreenRect> whole, rects;
        paint(false);
        list->OpaqueRects(1, whole);
        paint(true);
        list->OpaqueRects(1, rects);
        ASSERT_EQ(1u, whole.size()) << c.levels << " levels";
        ASSERT_EQ(1u, rects.size()) << c.levels << " levels";
        EXPECT_FLOAT_EQ(whole[0].left, rects[0].left) << c.levels << " levels";
        EXPECT_FLOAT_EQ(whole[0].right, rects[0].right) << c.levels << " levels";
        EXPECT_FLOAT_EQ(whole[0].bottom, rects[0].bottom) << c.levels << " levels";
        const float height = whole[0].top - whole[0].bottom;
        EXPECT_NEAR(whole[0].top - height * c.firstRow / 64.0f, rects[0].top, 1e-4f) << c.levels << " levels";
        list->Remove(shape);
    }
}

// A shape scaled to nothing across or down covers no pixel: it goes to no draw, and a
// run of nothing else makes no draw at all.
TEST_F(SpriteListTest, ShapesOfNoAreaAreNotDrawn)
{
    CRefPtr<CSpriteShape> flat = Shape(1, 5, texA, 1);
    flat->SetScale(0.0f, 32.0f); // a bar filled to nothing
    list->Add(flat);
    list->Add(Shape(2, 5, texA, 1));
    CRefPtr<CSpriteShape> alone = Shape(3, 4, texB, 1);
    alone->SetScale(16.0f, 0.0f);
    list->Add(alone);
    list->DrawBlended(1);
    EXPECT_EQ((Runs{{2}}), Drawn(rec.Draws()));
}

// What the frame's later draws paint over is left out of the blended shapes: their
// quads (a shape's picture cells) that lie wholly inside such a rectangle, taken a unit
// in from each side; opaque shapes are drawn whole.
TEST_F(SpriteListTest, BlendedQuadsWhollyUnderARectanglePaintedOverLaterAreLeftOut)
{
    CRefPtr<CSpriteShape> cells = Shape(1, 5, texA, 1);
    cells->SetScale(40.0f, 40.0f); // -20..20 each way, cells of 10
    cells->pieceColumns = 4;
    cells->pieceCells = {1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1}; // a draught board: a quad a cell
    list->Add(cells);
    CRefPtr<CSpriteShape> opaque = Shape(2, 5, texB);
    list->Add(opaque);
    list->SetCoveredLater({CScreenRect{-21.0f, 21.0f, 1.0f, -21.0f}}); // the left half, and a unit
    list->DrawBlended(1);
    std::vector<RecordedDraw> draws = rec.Draws();
    ASSERT_EQ(1u, draws.size());
    for (const CVertex& v : draws[0].vertices)
        EXPECT_GE(v.x, 0.0f);
    EXPECT_FALSE(draws[0].vertices.empty());
    rec.ClearCalls();
    list->DrawOpaque();
    ASSERT_EQ(1u, rec.Draws().size());
    EXPECT_EQ(4u, rec.Draws()[0].vertexCount);
    // Nothing painted over: every cell is drawn.
    list->SetCoveredLater({});
    rec.ClearCalls();
    list->DrawBlended(1);
    draws = rec.Draws();
    ASSERT_EQ(1u, draws.size());
    float left = 0.0f;
    for (const CVertex& v : draws[0].vertices)
        left = std::min(left, v.x);
    EXPECT_FLOAT_EQ(-20.0f, left);
}

} // namespace
