// The quads the built-in systems write into the shared buffers.
#include "effects_test_util.h"

#include <gtest/gtest.h>

#include <vector>

using namespace effects_test;

namespace
{

// Quad has room for one quad: four vertices and six indices. That is what FillBuffers writes for
// the single live particle each case sets up.
struct Quad
{
    std::vector<CVertex> v = std::vector<CVertex>(4);
    std::vector<uint16_t> i = std::vector<uint16_t>(6);
};

// ExpectCorner allows 1e-5 of rounding and tags each failure with the label, so a failing corner
// says which case or vertex it came from.
void ExpectCorner(const CVertex& v, float x, float y, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
}

} // namespace

// Worked lengths, taking the stated rules as given. Half the width 0.5 is 0.25, so the y edges sit
// at 2 ± 0.25. At speed 10 the length is 7.5, half of it 3.75. At speed 100 it would be 75, capped
// to 20, half 10. A still spark gets the width as its length, half 0.25.
TEST(BuiltInDrawing, SparkStreaksLieAlongTheirVelocityWithinTheirLengthLimits)
{
    struct Case
    {
        const char* name;
        Vec3 velocity;
        float halfLength; // along x
    };
    // Width 0.5, 0.75 units of length per unit of speed, at most 20.
    const Case cases[] = {{"speed 10", Vec3{10, 0, 0}, 3.75f},
                          {"capped", Vec3{100, 0, 0}, 10.0f},
                          {"still: as long as wide", Vec3{0, 0, 0}, 0.25f}};
    for (const Case& c : cases)
    {
        auto sparks = MakeSystem<CSparksParticleSystem>(
            CSparksSpringParametres(Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 0, 0}, 0, 0, 0), 1);
        sparks->particles[0].Spawn(0xFF102030u, 1.0f, Vec3{1, 2, 0}, c.velocity, 0.5f, 1.5f, 20.0f);
        // Spawn is called directly instead of through Update, so the test sets both counts itself
        // to describe one occupied slot.
        sparks->highWater = 1;
        sparks->liveCount = 1;
        Quad q;
        // Vertex base 8 is passed in, so the indices come out as 8,9,10 and 8,10,11: two triangles
        // sharing the corner 0 to corner 2 diagonal.
        sparks->FillBuffers(q.v.data(), q.i.data(), 8, 0);
        ExpectCorner(q.v[0], 1.0f + c.halfLength, 2.25f, c.name);
        ExpectCorner(q.v[1], 1.0f + c.halfLength, 1.75f, c.name);
        ExpectCorner(q.v[2], 1.0f - c.halfLength, 1.75f, c.name);
        ExpectCorner(q.v[3], 1.0f - c.halfLength, 2.25f, c.name);
        EXPECT_EQ(q.v[0].colour, 0xFF102030u) << c.name;
        // Corner 2 carries the texture coordinate (1, 1).
        EXPECT_EQ(q.v[2].u, 1.0f);
        EXPECT_EQ(q.v[2].v, 1.0f);
        EXPECT_EQ(q.i, (std::vector<uint16_t>{8, 9, 10, 8, 10, 11}));
    }
}

TEST(BuiltInDrawing, SmokePuffsUseTheirAtlasCellAndDarkeningCarriesOpacityInTheColour)
{
    struct Case
    {
        int32_t flags;
        uint32_t colour;
    };
    // Alpha 0.5 appears as 0x80 in the top byte for alpha and additive blending. For darkening the
    // top byte is 0xFF, and each colour channel is scaled by 0.5 instead: 0x80 to 0x40, 0x40 to
    // 0x20, 0x20 to 0x10.
    const Case cases[] = {{CSmokesSpringParametres::kBlendAlpha, 0x80804020u},
                          {CSmokesSpringParametres::kBlendAdditive, 0x80804020u},
                          {CSmokesSpringParametres::kBlendDarken, 0xFF402010u}};
    for (const Case& c : cases)
    {
        CSmokesSpringParametres block(Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 0, 0}, 0, 0, 0, 0,
                                      0x804020u, c.flags);
        auto smokes = MakeSystem<CSmokesParticleSystem>(block, 1);
        CSmoke& puff = smokes->particles[0];
        // Size 2 with angle 0 puts the corners at 5 ± 1, giving the spans 4 to 6 checked below.
        puff.Spawn(0x804020u, 0.0f, Vec3{5, 5, 0}, Vec3{0, 0, 0}, 2.0f, 0, 0, 0);
        puff.alpha = 0.5f;
        puff.angle = 0.0f;
        // The expected texture coordinates run from 0.25 to 0.5 on both axes, which is a cell a
        // quarter wide and a quarter high.
        puff.frame = 5.0f; // second row, second column
        smokes->highWater = 1;
        smokes->liveCount = 1;
        Quad q;
        smokes->FillBuffers(q.v.data(), q.i.data(), 0, 0);
        EXPECT_EQ(q.v[0].colour, c.colour) << c.flags;
        ExpectCorner(q.v[0], 4.0f, 6.0f, "top left");
        ExpectCorner(q.v[2], 6.0f, 4.0f, "bottom right");
        EXPECT_EQ(q.v[0].u, 0.25f);
        EXPECT_EQ(q.v[0].v, 0.25f);
        EXPECT_EQ(q.v[2].u, 0.5f);
        EXPECT_EQ(q.v[2].v, 0.5f);
    }
}

TEST(BuiltInDrawing, BoltSegmentsAreLengthenedByHalfTheirWidthAtEachEnd)
{
    // Both areas have zero spread, and the counts 1, 1 give one segment from x 0 to x 10. That
    // segment takes the two slots given to MakeSystem, one of them live.
    CThunderboltParametres block(Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, 0, 0, 0,
                                 Vec3{10, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, 0, 0, 0, 1, 1,
                                 0xFF2040u);
    block.pointSize = 2.0f;
    auto bolt = MakeSystem<CThunderboltParticleSystem>(block, 2);
    bolt->Update(0.1f);
    ASSERT_EQ(bolt->liveCount, 1);
    Quad q;
    bolt->FillBuffers(q.v.data(), q.i.data(), 0, 0);
    // pointSize 2 gives a half width of 1. The ends are pushed out by 1 to x -1 and x 11, and the
    // sides sit at y ± 1.
    ExpectCorner(q.v[0], -1.0f, 1.0f, "V1");
    ExpectCorner(q.v[1], -1.0f, -1.0f, "V2");
    ExpectCorner(q.v[2], 11.0f, -1.0f, "V3");
    ExpectCorner(q.v[3], 11.0f, 1.0f, "V4");
    // The alpha byte comes from the segment's brightness, while the low 24 bits keep the block
    // colour.
    uint32_t alpha = q.v[0].colour >> 24;
    EXPECT_EQ(alpha, pmath::AlphaByte(bolt->particles[0].brightness));
    EXPECT_EQ(q.v[0].colour & 0xFFFFFFu, 0xFF2040u);
}
