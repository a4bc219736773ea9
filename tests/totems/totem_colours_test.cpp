// The white, violet, yellow and orange totems: what each hands the board by
// level and charge (repaint counts, bonus picks, score and time), how their
// phases end, the paint streams, and the panel and shop pictures of the manager.
#include "board/LevelParams.h"
#include "effects/CollectionParticleSystem.h"
#include "effects/DropsSprayKeeper.h"
#include "effects/ParticleSystemsManager.h"
#include "render/SpriteList.h"
#include "tests/platform/files_testdir.h"
#include "tests/totems/totem_test_state.h"
#include "tests/totems/totems_manager_test_state.h"
#include "totems/OrangeTotem.h"
#include "totems/TotemsManager.h"
#include "totems/VioletTotem.h"
#include "totems/WhiteTotem.h"
#include "totems/YellowTotem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// Checks four totem colours by driving each one with fixed 0.02-second frames and reading the
// TotemCellRecord entries it hands over after each Update. Unleashed builds a totem at a chosen
// level, fully visible and activated with a given charge, and RunPhase steps it until its active
// phase ends. ByCharge rows pair a level and charge with the value each test expects and the state
// the totem is left in. The ShownTotems fixture and the ShopTotems tests wire a CTotemsManager to
// a sprite list and particle manager with no device, then count the panel pictures, shop pictures
// and particle systems it leaves behind.
const float kColourFrame = 0.02f;

// Runs a totem until its phase ends; the records it handed over on the way.
std::vector<TotemCellRecord> RunPhase(CTotem& totem, int maxFrames = 500)
{
    std::vector<TotemCellRecord> records;
    for (int i = 0; i < maxFrames; ++i)
    {
        // Records pile up across frames. The loop stops only on a frame whose Update reports news
        // and whose last event ends the active phase; otherwise it gives up after maxFrames, which
        // at 0.02 s a frame is 10 seconds for the default 500.
        const bool news = totem.Update(kColourFrame);
        totem.CollectRecords(records);
        if (news && (totem.LastEvent() == TotemEvent::EndedActive || totem.LastEvent() == TotemEvent::EndedActiveFull))
            break;
    }
    return records;
}

// Activate receives charge minus one, so charge 2 passes 1 and charge 3 passes 2. Init gets empty
// shape sets, and the test state sets full opacity so updates are not held back by a fade-in.
template <class Totem>
CRefPtr<Totem> Unleashed(int32_t level, int32_t charge)
{
    CRefPtr<Totem> totem(new Totem());
    totem->m_level = level;
    totem->Init(TotemMode::Centre, CRefPtr<CTotemShapeSets>());
    TestState(*totem).SetAlpha(1.0f, true);
    totem->Activate(charge - 1);
    return totem;
}

// The meaning of expected depends on the test: a repaint count, a score or a time in seconds. end
// is the state after the phase and is left default where a test does not read it.
struct ByCharge
{
    int32_t level, charge;
    int32_t expected;
    TotemState end;
};

// From level 3 a partial charge leaves the totem armed again.
const ByCharge kEnds[] = {
    {1, 2, 0, TotemState::Spent},   {1, 3, 0, TotemState::Spent},   {2, 2, 0, TotemState::Spent},
    {3, 2, 0, TotemState::Rearmed}, {3, 3, 0, TotemState::Spent},   {4, 2, 0, TotemState::Rearmed},
    {4, 3, 0, TotemState::Spent},
};

TEST(WhiteTotem, AsksForTheRepaintCountOfItsLevelAndCharge)
{
    // end is left default because only the requested count is checked here. Level 1 asks for 6 at
    // both charges, while level 4 asks for 11 or 15.
    const ByCharge cases[] = {{1, 2, 6, {}},  {1, 3, 6, {}},  {2, 2, 9, {}}, {3, 2, 10, {}},
                              {3, 3, 12, {}}, {4, 2, 11, {}}, {4, 3, 15, {}}};
    for (const ByCharge& c : cases)
    {
        CRefPtr<CWhiteTotem> white = Unleashed<CWhiteTotem>(c.level, c.charge);
        // Three frames make sure the request repeats as long as no cells are supplied.
        for (int frame = 0; frame < 3; ++frame)
        {
            std::vector<TotemCellRecord> records;
            white->Update(kColourFrame);
            white->CollectRecords(records);
            // Asked again every frame until the board answers.
            ASSERT_EQ(1u, records.size());
            EXPECT_EQ(kTotemWhite, records[0].kind);
            EXPECT_EQ(c.expected, records[0].value) << "level " << c.level << " charge " << c.charge;
        }
    }
}

TEST(WhiteTotem, StreamsLandOnTheChosenCellsInOneColourThenThePhaseEnds)
{
    for (const ByCharge& c : kEnds)
    {
        CRefPtr<CWhiteTotem> white = Unleashed<CWhiteTotem>(c.level, c.charge);
        // The high drop speed lets every stream land well within RunPhase's 500 frames.
        white->m_settings.paintDropSpeed = 2000.0f;
        white->SetPosition(-300.0f, -200.0f, 0.0f);
        const std::vector<Vec3> points = {{0.0f, 0.0f, 0.0f}, {100.0f, 250.0f, 0.0f}, {-50.0f, -300.0f, 0.0f}};
        const std::vector<CCellPos> cells = {{1, 2}, {3, 4}, {5, 6}};
        // Points and cells are paired by index. Once cells are supplied the totem stops asking and
        // sends one stream per cell.
        white->OnMatchCells(points, cells);
        EXPECT_FALSE(white->AwaitsCells());
        ASSERT_EQ(3u, white->StreamsInFlight());
        const std::vector<TotemCellRecord> records = RunPhase(*white);
        std::vector<TotemCellRecord> repaints;
        // The count requests carry a non-zero value, so keeping value 0 isolates the per-cell
        // repaints.
        for (const TotemCellRecord& r : records)
            if (r.value == 0)
                repaints.push_back(r);
        ASSERT_EQ(3u, repaints.size());
        std::vector<int32_t> seen;
        for (const TotemCellRecord& r : repaints)
        {
            EXPECT_EQ(kTotemWhite, r.kind);
            EXPECT_EQ(repaints[0].extra, r.extra); // one paint for the whole unleashing
            // The column and row are packed into two digits, so {1, 2} becomes 12. This works only
            // because every coordinate here is below 10.
            seen.push_back(r.column * 10 + r.row);
        }
        // Sorted because the test does not depend on the order in which streams land.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ((std::vector<int32_t>{12, 34, 56}), seen);
        EXPECT_EQ(c.end, white->State()) << "level " << c.level << " charge " << c.charge;
        // Over: the board is told to look for moves.
        std::vector<TotemCellRecord> last;
        // One more collect after the phase must yield exactly the single value -1 record.
        white->CollectRecords(last);
        ASSERT_EQ(1u, last.size());
        EXPECT_EQ(-1, last[0].value);
    }
}

TEST(WhiteTotem, AStreamWithNoDistanceOrNoSpeedLandsAtOnce)
{
    // With speed 0 and a distant target, or speed 800 and a zero distance, Update returns false on
    // the first frame, which means the stream has already landed.
    for (const float speed : {0.0f, 800.0f})
    {
        CPaintStream stream;
        const Vec3 a{10.0f, 10.0f, 0.0f};
        const Vec3 target = speed == 0.0f ? Vec3{200.0f, -100.0f, 0.0f} : a;
        stream.Start(a, a, target, 40.0f, 40.0f, 2, 3, 4, 0xCCFFD040u, speed, 0);
        EXPECT_FALSE(stream.Update(kColourFrame)) << "speed " << speed;
    }
    // A target above the bend point flies one segment; below it, two.
    CPaintStream up, down;
    // At speed 100, the upward stream flies straight from (0,0) to (0,150): one segment of 150
    // units, taking 1.5 s. The downward stream climbs 50 units to the bend in 0.5 s, then covers
    // the 200 units from y 50 to y -150 in 2.0 s.
    up.Start({0, 0, 0}, {0, 50, 0}, {0, 150, 0}, 40, 40, 0, 0, 0, 0xFFFFFFFFu, 100.0f, 0);
    down.Start({0, 0, 0}, {0, 50, 0}, {0, -150, 0}, 40, 40, 0, 0, 0, 0xFFFFFFFFu, 100.0f, 0);
    EXPECT_EQ(1u, up.PathSegments());
    EXPECT_FLOAT_EQ(1.5f, up.FlightTime());
    EXPECT_EQ(2u, down.PathSegments());
    EXPECT_FLOAT_EQ(0.5f + 2.0f, down.FlightTime());
}

// A landing stream sprays the paint atlas's drop (lower left) in the paint's colour,
// and the drop's glint (lower right) in white, both flying the same pattern.
TEST(WhiteTotem, ALandingStreamSpraysColouredDropsAndWhiteGlintsAlike)
{
    // Null device and buffers are enough here because only the particle systems and their keepers
    // are inspected, never drawn.
    CRefPtr<CParticleSystemsManager> particles(
        new CParticleSystemsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    CRefPtr<CSpriteList> list(new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    CPaintStream stream;
    stream.SetResources(particles, list, CRefPtr<CTexture>());
    // The spray keeps only the low 24 bits of 0xCCFF4040, so the expected colour below is
    // 0xFF4040, with the 0xCC alpha byte dropped.
    stream.Start({0, 0, 0}, {0, 50, 0}, {100, -100, 0}, 40, 40, 0, 0, 2, 0xCCFF4040u, 2000.0f, 0);
    int frames = 0;
    // Stops when Update reports the stream has landed, or after 500 frames at most.
    while (stream.Update(kColourFrame) && ++frames < 500)
    {
    }
    ASSERT_EQ(2u, particles->systems.size());
    // Each row holds four (u, v) corners. Both cover v 0.5 to 1, the first over u 0 to 0.5 and the
    // second over u 0.5 to 1.
    const float corners[2][8] = {{0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f},
                                 {0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f, 1.0f}};
    const CDropsSprayKeeper* sprays[2] = {};
    for (size_t k = 0; k < 2; ++k)
    {
        auto* system = dynamic_cast<CCollection2ParticleSystem*>(particles->systems[k].Get());
        ASSERT_NE(nullptr, system);
        sprays[k] = dynamic_cast<const CDropsSprayKeeper*>(system->keeper.Get());
        ASSERT_NE(nullptr, sprays[k]);
    }
    // The systems are kept farthest first; both stand at one depth, so find the
    // coloured one by its colour.
    if (sprays[0]->colour == 0xFFFFFFu)
        std::swap(sprays[0], sprays[1]);
    EXPECT_EQ(0xFF4040u, sprays[0]->colour);
    EXPECT_EQ(0xFFFFFFu, sprays[1]->colour);
    for (size_t k = 0; k < 2; ++k)
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(corners[k][i], sprays[k]->uv[i]) << "spray " << k << " value " << i;
    // Matching counts and matching x velocities show that both sprays fly the same pattern.
    ASSERT_EQ(sprays[0]->velocities.size(), sprays[1]->velocities.size());
    for (size_t i = 0; i < sprays[0]->velocities.size(); ++i)
        EXPECT_EQ(sprays[0]->velocities[i].x, sprays[1]->velocities[i].x) << i;
}

TEST(WhiteTotem, PaintColoursCoverTheSevenTokensAndTheFogStartsOnce)
{
    // Inputs 0.0 and 1.0 map to the end indices 0 and 6, spanning seven colours.
    EXPECT_EQ(0, CWhiteTotem::PaintColourIndex(0.0f));
    EXPECT_EQ(6, CWhiteTotem::PaintColourIndex(1.0f));
    // The alpha byte 0xCC is 204, which is 0.8 × 255. The same value is the colour passed to the
    // stream in the no-distance check.
    EXPECT_EQ(0xCCFFD040u, CWhiteTotem::PaintColour(4, 0.8f));
    CWhiteTotem white;
    white.SetArmed(0); // nothing to stop
    EXPECT_FALSE(white.FogRising());
}

TEST(VioletTotem, PicksOrdinaryAndSpecialBonusesByLevelAndCharge)
{
    CLevelParams rules;
    rules.kindLevels = {1, 2, 1, 3, 1, 2}; // TNT, flash, time, adviser, score, solidarity
    // SetGameRules receives a pointer to this local, so it is reset to null before the test
    // returns.
    SetGameRules(&rules);
    struct Case
    {
        int32_t level, charge, ordinary, special;
    } cases[] = {{1, 2, 1, 0}, {1, 3, 1, 0}, {2, 3, 2, 0}, {3, 2, 2, 0}, {3, 3, 1, 1}, {4, 2, 1, 1}, {4, 3, 1, 1}};
    for (const Case& c : cases)
    {
        CRefPtr<CVioletTotem> violet = Unleashed<CVioletTotem>(c.level, c.charge);
        // flyTime is set explicitly so the flight times checked below do not depend on the default
        // settings.
        violet->m_settings.flyTime = 0.4f;
        std::vector<TotemCellRecord> records;
        violet->Update(kColourFrame);
        violet->CollectRecords(records);
        ASSERT_EQ(size_t(c.ordinary + c.special), records.size()) << "level " << c.level << " charge " << c.charge;
        int32_t special = 0;
        for (const TotemCellRecord& r : records)
        {
            EXPECT_EQ(kTotemViolet, r.kind);
            // Bonus types 5 and 7 count as special. Every pick must fall within types 2 to 7.
            special += r.bonusType == 5 || r.bonusType == 7;
            EXPECT_GE(r.bonusType, 2);
            EXPECT_LE(r.bonusType, 7);
        }
        // This is a lower bound, so extra ordinary picks that happen to be type 5 or 7 still pass.
        EXPECT_GE(special, c.special);
        // The first bonus flies longest.
        EXPECT_FLOAT_EQ(0.5f, records[0].time);
        if (records.size() == 2)
        {
            EXPECT_FLOAT_EQ(0.3f, records[1].time);
        }
        // Handed over once; the phase runs its two flight times.
        std::vector<TotemCellRecord> again;
        // A second frame must hand over nothing, because the picks are sent only once per
        // unleashing.
        violet->Update(kColourFrame);
        violet->CollectRecords(again);
        EXPECT_TRUE(again.empty());
    }
    // Without adviser and solidarity a special request gets an ordinary bonus.
    rules.kindLevels = {1, -1, -1, -1, -1, -1};
    CRefPtr<CVioletTotem> violet = Unleashed<CVioletTotem>(4, 3);
    std::vector<TotemCellRecord> records = RunPhase(*violet);
    ASSERT_EQ(2u, records.size());
    // The second record is the downgraded special request, and it arrives as type 2.
    EXPECT_EQ(2, records[1].bonusType);
    EXPECT_EQ(TotemState::Spent, violet->State());
    SetGameRules(nullptr);
}

TEST(VioletTotem, ArmingBuildsTheGlowOnceAndDisarmingKeepsTheFadedShapes)
{
    CVioletTotem violet;
    violet.Init(TotemMode::Centre, CRefPtr<CTotemShapeSets>());
    // Arming twice must not add glow shapes a second time.
    violet.SetArmed(1);
    violet.SetArmed(1);
    ASSERT_EQ(3u, violet.GlowShapes().size());
    violet.SetArmed(0);
    EXPECT_EQ(3u, violet.GlowShapes().size());
    EXPECT_FLOAT_EQ(0.0f, violet.GlowShapes()[1]->alphaTarget);
    violet.m_settings.raySpeed = 10.0f;
    // 100 frames at raySpeed 10 add up to 20 radians. The check that the phase stays at or below
    // 2π shows it wraps, and the two rays stay half a turn apart.
    for (int i = 0; i < 100; ++i)
        violet.Update(kColourFrame);
    EXPECT_LE(violet.RayPhase(0), 6.2831853f);
    EXPECT_NEAR(3.1415927f, std::fabs(violet.RayPhase(1) - violet.RayPhase(0)), 1e-3f);
}

TEST(YellowTotem, HandsItsLevelAndChargeOverOnceForTheScore)
{
    // The scores rise by 500 for each step in level or charge, from 1000 up to 3000.
    const ByCharge scores[] = {{1, 2, 1000, TotemState::Spent},  {1, 3, 1500, TotemState::Spent},
                               {2, 2, 1500, TotemState::Spent},  {3, 2, 2000, TotemState::Rearmed},
                               {3, 3, 2500, TotemState::Spent},  {4, 2, 2500, TotemState::Rearmed},
                               {4, 3, 3000, TotemState::Spent}};
    for (const ByCharge& c : scores)
    {
        CRefPtr<CYellowTotem> yellow = Unleashed<CYellowTotem>(c.level, c.charge);
        const std::vector<TotemCellRecord> records = RunPhase(*yellow);
        ASSERT_EQ(1u, records.size()) << "level " << c.level << " charge " << c.charge;
        EXPECT_EQ(kTotemYellow, records[0].kind);
        // The score is read back through GetPairScore from the record's column and row.
        EXPECT_EQ(c.expected, GetPairScore(records[0].column, records[0].row));
        EXPECT_EQ(c.end, yellow->State());
        // Pictures "+1000" .. "+3000", the last only at level 4 with the full charge.
        EXPECT_EQ((c.expected - 1000) / 500, CYellowTotem::NumberPicture(c.level, c.charge));
    }
}

TEST(YellowTotem, ThePhaseWaitsForTheManagerAndALongFrameMakesSeveralFlares)
{
    CRefPtr<CYellowTotem> yellow = Unleashed<CYellowTotem>(2, 2);
    // Over 200 frames, or 4 s, Update never reports news even after the number arrives, because
    // the phase stays open until the manager takes the number.
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(yellow->Update(kColourFrame)); // nobody takes the number
    EXPECT_TRUE(yellow->NumberArrived());
    CYellowTotem resting;
    resting.Init(TotemMode::Shop, CRefPtr<CTotemShapeSets>());
    TestState(resting).SetAlpha(1.0f, true);
    // The state is set directly so the totem can flare without going through a phase.
    resting.m_state = TotemState::Idle;
    resting.m_settings.flareInterval = 0.08f;
    // One 0.25 s frame with a 0.08 s interval makes flares at 0.08, 0.16 and 0.24, leaving 0.01 s
    // since the last one.
    resting.Update(0.25f);
    EXPECT_EQ(3, resting.FlaresMade());
    EXPECT_NEAR(0.01f, resting.TimeSinceFlare(), 1e-4f);
    CYellowTotem panel;
    panel.Init(TotemMode::Panel, CRefPtr<CTotemShapeSets>());
    TestState(panel).SetAlpha(1.0f, true);
    panel.m_state = TotemState::Idle;
    // A panel totem makes no flares, even over a whole second.
    panel.Update(1.0f);
    EXPECT_EQ(0, panel.FlaresMade());
}

TEST(OrangeTotem, CarriesItsChargeTwiceOnceForTheTime)
{
    // The time depends only on the charge, 45 s for charge 2 and 60 s for charge 3, whatever the
    // level.
    const ByCharge times[] = {{1, 2, 45, TotemState::Spent},  {1, 3, 60, TotemState::Spent},
                              {3, 2, 45, TotemState::Rearmed}, {3, 3, 60, TotemState::Spent},
                              {4, 2, 45, TotemState::Rearmed}, {4, 3, 60, TotemState::Spent}};
    for (const ByCharge& c : times)
    {
        CRefPtr<COrangeTotem> orange = Unleashed<COrangeTotem>(c.level, c.charge);
        const std::vector<TotemCellRecord> records = RunPhase(*orange);
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(kTotemOrange, records[0].kind);
        EXPECT_EQ(c.charge, records[0].value);
        EXPECT_EQ(c.charge, records[0].extra);
        // GetKindTime is called with extra and value, both of which carry the charge.
        EXPECT_FLOAT_EQ(float(c.expected), GetKindTime(records[0].extra, records[0].value));
        EXPECT_EQ(c.end, orange->State()) << "level " << c.level << " charge " << c.charge;
    }
}

TEST(OrangeTotem, ALongFrameRunsTheWholeFlightAtOnce)
{
    CRefPtr<COrangeTotem> orange = Unleashed<COrangeTotem>(2, 2);
    // A single 5 s frame lands the charge and ends the phase within the same Update, so no flight
    // is left to show.
    EXPECT_TRUE(orange->Update(5.0f));
    EXPECT_TRUE(orange->ChargeArrived());
    EXPECT_EQ(TotemEvent::EndedActive, orange->LastEvent());
    EXPECT_FALSE(orange->ShowsFlight());
}

TEST(TotemColourSettings, DefaultsAndTheEdgesOfTheFile)
{
    TestDir dir;
    CTotemSettings defaults;
    // A missing file leaves every setting at its default, and the load goes on without it.
    defaults.Load((dir / "missing.cfg").c_str());
    // A multiplying picture is written as its shade: black becomes white.
    EXPECT_EQ(kBlendMul, defaults.m_orange.flyTwirlFilter);
    EXPECT_EQ(0xFFFFFFFFu, defaults.m_orange.flyTwirlColour);
    EXPECT_EQ(7u, defaults.m_white.stripLengths[0].size());
    EXPECT_FLOAT_EQ(0.25f, defaults.m_yellow.numberStartTime);
    // The filter name is given in mixed case and still reads as screen. Strip and ray keys are
    // numbered from 1 while the arrays are indexed from 0, so Strip2Count and RayR2 fill index 1.
    dir.Write("Totems.cfg", "[White]\nStrip1Count=1\nStrip2Count=-3\n[Orange]\nFlyTwirlFilter=sCrEeN\n"
                            "FlyTwirlColor=10 20 30 255\n[Violet]\nRayR2=32\nRayHFactor=0.5\n");
    CTotemSettings s;
    s.Load((dir / "Totems.cfg").c_str());
    // A strip of one line has no segment; a count below one reads one line.
    EXPECT_EQ(4u, s.m_white.stripLines[0].size());
    EXPECT_TRUE(s.m_white.stripLengths[0].empty());
    EXPECT_EQ(4u, s.m_white.stripLines[1].size());
    EXPECT_EQ(kBlendScreen, s.m_orange.flyTwirlFilter);
    // The colour goes alpha first: 255 gives 0xFF, then 10, 20 and 30 give 0x0A, 0x14 and 0x1E.
    EXPECT_EQ(0xFF0A141Eu, s.m_orange.flyTwirlColour);
    EXPECT_FLOAT_EQ(0.25f, s.m_violet.rayRadii[1][0]);
    EXPECT_FLOAT_EQ(0.125f, s.m_violet.rayRadii[1][1]);
    // Levels outside 1..4 read the nearest level's entry.
    EXPECT_EQ(0, TotemLevelIndex(-2));
    EXPECT_EQ(3, TotemLevelIndex(9));
}

class ShownTotems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the sprite list is real. One default shop place per colour lets shop calls run
        // without a layout.
        m.SetRenderObjects(CRefPtr<CDevice>(), list, CRefPtr<CParticleSystemsManager>(), CRefPtr<CSpriteBatch>(),
                           nullptr);
        CTotemsManagerTestState(m).SetShopPlaces(std::vector<TotemShopPlace>(kTotemColourCount));
    }

    CRefPtr<CSpriteList> list{new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CTotemsManager m;
};

TEST_F(ShownTotems, ThePanelShowsASilhouetteAndOutlineForEveryColourNotOwned)
{
    const struct
    {
        int32_t owned;
        size_t pictures;
    } cases[] = {{0, 15}, {3, 9}, {7, 1}};
    for (const auto& c : cases)
    {
        for (int32_t k = 0; k < kTotemColourCount; ++k)
            m.SetLevel(k, k < c.owned ? 2 : (k % 2 == 0 ? 0 : -1));
        m.BuildPanelPictures(0);
        EXPECT_EQ(c.pictures, m.PanelPictures().size()) << c.owned << " owned";
    }
    // Built hidden; shown at once with full opacity, or faded in.
    EXPECT_EQ(0, m.PanelPictures()[0]->visible);
    m.SetPanelPicturesVisible(1, 0.0f);
    EXPECT_EQ(1, m.PanelPictures()[0]->visible);
    EXPECT_FLOAT_EQ(1.0f, m.PanelPictures()[0]->alpha);
    // Hiding with a fade leaves the pictures visible until updates run. After 30 frames of list
    // and manager updates, they are hidden.
    m.SetPanelPicturesVisible(0, 2.0f);
    EXPECT_EQ(1, m.PanelPictures()[0]->visible);
    for (int i = 0; i < 30; ++i)
    {
        list->UpdateAll(kColourFrame, 0);
        m.Update(kColourFrame);
    }
    EXPECT_EQ(0, m.PanelPictures()[0]->visible);
    // Showing with a fade starts from alpha 0 and aims for 1.
    m.SetPanelPicturesVisible(1, 2.0f);
    EXPECT_EQ(1, m.PanelPictures()[0]->visible);
    EXPECT_FLOAT_EQ(0.0f, m.PanelPictures()[0]->alpha);
    EXPECT_FLOAT_EQ(1.0f, m.PanelPictures()[0]->alphaTarget);
}

TEST_F(ShownTotems, TheShopShowsEachColourLockedOfferedOrOwned)
{
    // Level -1 shows three pictures and no totem, level 0 shows one picture, and from level 1 the
    // colour is shown as a shop-mode totem with no pictures.
    m.ShowShopTotem(kTotemWhite, -1, 5.0f);
    EXPECT_EQ(3u, m.ShopPictures(kTotemWhite).size());
    EXPECT_FALSE(m.ShopTotem(kTotemWhite));
    m.ShowShopTotem(kTotemWhite, 0, 5.0f);
    EXPECT_EQ(1u, m.ShopPictures(kTotemWhite).size());
    m.ShowShopTotem(kTotemWhite, 1, 5.0f);
    EXPECT_TRUE(m.ShopPictures(kTotemWhite).empty());
    // The first totem is kept in a pointer so its state can still be read after the level change
    // replaces it.
    const CRefPtr<const CTotem> first = m.ShopTotem(kTotemWhite);
    ASSERT_TRUE(first);
    EXPECT_EQ(TotemMode::Shop, first->Mode());
    m.ShowShopTotem(kTotemWhite, 2, 5.0f);
    ASSERT_TRUE(m.ShopTotem(kTotemWhite));
    EXPECT_EQ(2, m.ShopTotem(kTotemWhite)->Level());
    EXPECT_EQ(TotemState::FadingOut, first->State());
    EXPECT_EQ(2, m.Level(kTotemWhite));
    // Everything fades; the totems stay live until they are gone.
    m.ShowShopTotem(kTotemYellow, -1, 5.0f);
    m.FadeOutAll(5.0f);
    EXPECT_FALSE(m.ShopTotem(kTotemWhite));
    EXPECT_TRUE(m.ShopPictures(kTotemYellow).empty());
    EXPECT_EQ(2u, m.LiveTotems().size());
    // 30 frames, or 0.6 s, at a fade of 5.0 are enough for both white totems to leave the live
    // list.
    for (int i = 0; i < 30; ++i)
        m.Update(kColourFrame);
    EXPECT_TRUE(m.LiveTotems().empty());
}

} // namespace

namespace
{

// The owned totems' lasting effects draw above the forms: a message box over the shop
// puts them out, and the shop taking input again brings them back.
// What a shop totem shows: the shapes drawn with some opacity and the particle
// systems running.
struct ShopLook
{
    // The number of visible sprite shapes with alpha above zero, and the number of running
    // particle systems. Equal looks mean the shop totem shows the same effects.
    size_t shapes = 0;
    size_t systems = 0;
    bool operator==(const ShopLook& o) const { return shapes == o.shapes && systems == o.systems; }
};

// Every colour in the shop at its top level, with the game's tuning: a message box
// puts out the lasting effects of those that have them, and the shop back brings
// the same effects again, every time.
TEST(ShopTotems, EveryColourShowsItsEffectsAgainAfterAMessageBox)
{
    const struct
    {
        TotemColour colour;
        bool hasEffects;
    } cases[] = {{kTotemGreen, true}, {kTotemYellow, false}, {kTotemRed, true},    {kTotemBlue, false},
                 {kTotemOrange, false}, {kTotemWhite, true}, {kTotemViolet, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.colour);
        CRefPtr<CParticleSystemsManager> particles(
            new CParticleSystemsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
        CRefPtr<CSpriteList> list(
            new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
        CTotemsManager m;
        // Reads the game's real tuning file from ORB_GAME_DIR, so each shop totem has the effects
        // it ships with.
        m.LoadSettings((std::string(ORB_GAME_DIR) + "/Data/Config/Totems.cfg").c_str());
        m.SetRenderObjects(CRefPtr<CDevice>(), list, particles, CRefPtr<CSpriteBatch>(), nullptr);
        m.ShowShopTotem(c.colour, 4, 5.0f);
        // Sixty frames, or 1.2 s, of manager, sprite and particle updates let fades and particle
        // systems settle before a look is taken.
        const auto settle = [&] {
            for (int i = 0; i < 60; ++i)
            {
                m.Update(kColourFrame);
                list->UpdateAll(kColourFrame, 0);
                particles->Update(kColourFrame);
            }
        };
        const auto look = [&] {
            ShopLook seen;
            for (const CRefPtr<CSpriteShape>& shape : list->visibleList)
                seen.shapes += shape->alpha > 0.0f ? 1 : 0;
            seen.systems = particles->systems.size();
            return seen;
        };
        settle();
        ASSERT_EQ(TotemState::Idle, m.ShopTotem(c.colour)->State());
        const ShopLook armed = look();
        // Two rounds show that hiding and restoring the effects can repeat and still come back the
        // same.
        for (int round = 0; round < 2; ++round)
        {
            m.SetShopEffectsShown(false);
            settle();
            const ShopLook covered = look();
            // Colours without lasting effects must look the same whether or not a box covers the
            // shop.
            if (c.hasEffects)
                EXPECT_FALSE(covered == armed) << "round " << round << ": the effects go out under the box";
            else
                EXPECT_TRUE(covered == armed) << "round " << round;
            m.SetShopEffectsShown(true);
            settle();
            const ShopLook back = look();
            EXPECT_EQ(armed.shapes, back.shapes) << "round " << round;
            EXPECT_EQ(armed.systems, back.systems) << "round " << round;
        }
    }
}

TEST(ShopTotems, AMessageBoxOverTheShopPutsOutTheRedTotemsBallsUntilTheShopIsBack)
{
    CRefPtr<CParticleSystemsManager> particles(
        new CParticleSystemsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    CRefPtr<CSpriteList> list(new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    CTotemsManager m;
    m.SetRenderObjects(CRefPtr<CDevice>(), list, particles, CRefPtr<CSpriteBatch>(), nullptr);
    CTotemsManagerTestState(m).SetShopPlaces(std::vector<TotemShopPlace>(kTotemColourCount));
    // Every shop place is shown first, then red is raised to level 4 so its balls hover.
    m.ShowShopTotems(5.0f);
    m.ShowShopTotem(kTotemRed, 4, 5.0f);
    const auto settle = [&] {
        for (int i = 0; i < 60; ++i)
        {
            m.Update(kColourFrame);
            particles->Update(kColourFrame);
        }
    };
    settle();
    ASSERT_EQ(TotemState::Idle, m.ShopTotem(kTotemRed)->State());
    const size_t armed = particles->systems.size();
    ASSERT_GT(armed, 0u) << "the red shop totem's balls hover";

    m.SetShopEffectsShown(false);
    settle();
    EXPECT_TRUE(particles->systems.empty());
    // Asking a second time to hide the effects leaves no systems behind and brings none back.
    m.SetShopEffectsShown(false);
    settle();
    EXPECT_TRUE(particles->systems.empty());

    // Restoring the shop brings back the same number of systems at once, before any further
    // update.
    m.SetShopEffectsShown(true);
    EXPECT_EQ(armed, particles->systems.size());
}

} // namespace
