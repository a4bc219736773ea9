// The totems manager: the charge road of a totem (called to the centre, armed,
// unleashed by the next call of its colour, its record for the board, back to
// the panel), colour switches, Spent against Rearmed by level, the fade-outs,
// the settings file's defaults and values, and the loading of the pictures.
#include "totems/TotemsManager.h"

#include "engine/Log.h"
#include "platform/d3d8/backend.h"
#include "tests/platform/files_testdir.h"
#include "tests/support/recording_screen_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace
{

const float kManagerFrame = 0.02f;

class TotemsRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every colour's picture: one sprite per level, three lights.
        std::string cfg = "[Shared]\nInTime=0.4\nSwitchInTime=0.3\n";
        for (const char* colour : {"Red", "Orange", "Violet", "Green", "Yellow", "Blue", "White"})
        {
            cfg += std::string("[") + colour + "]\n";
            for (const char* prefix : {"Small", "Shadow", "Main", "Shop"})
                for (int n = 1; n <= 4; ++n)
                    cfg += prefix + std::to_string(n) + "SpritesCount=1\n" + prefix + std::to_string(n) +
                           "Sprite0=0 0 0 80 80\n";
            for (int i = 0; i < 3; ++i)
                cfg += "LightSprite" + std::to_string(i) + "=60 " + std::to_string(60 + 10 * i) + " 0 8 8\n";
        }
        dir.Write("Totems.cfg", cfg);
        m.LoadSettings((dir / "Totems.cfg").c_str());
        m.SetRenderObjects(CRefPtr<CDevice>(), list, CRefPtr<CParticleSystemsManager>(), CRefPtr<CSpriteBatch>(),
                           nullptr);
    }

    // Runs frames until the manager is ready with no totem moving or fading; the records seen.
    std::vector<TotemCellRecord> Settle(int maxFrames = 200)
    {
        std::vector<TotemCellRecord> seen;
        for (int i = 0; i < maxFrames; ++i)
        {
            m.Update(kManagerFrame);
            seen.insert(seen.end(), m.CellRecords().begin(), m.CellRecords().end());
            bool busy = !m.IsIdle();
            for (const auto& t : m.LiveTotems())
                busy = busy || t->State() == TotemState::Moving || t->State() == TotemState::FadingOut ||
                       t->Opacity() != t->TargetOpacity();
            if (!busy)
                break;
        }
        return seen;
    }

    const CTotem& Current(int32_t colour) const { return *m.TotemOf(colour); }

    TestDir dir;
    CRefPtr<CSpriteList> list{new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CTotemsManager m;
};

TEST_F(TotemsRoad, TwoCallsBringTheTotemInUnleashItAndSendItBack)
{
    m.SetLevel(kTotemRed, 1);
    m.SetLevel(kTotemBlue, 2);
    m.CreatePanelTotems();
    ASSERT_EQ(2u, m.LiveTotems().size());
    EXPECT_EQ(TotemMode::Panel, Current(kTotemRed).Mode());
    EXPECT_FLOAT_EQ(m.Settings().m_panelPositions[kTotemRed].x, Current(kTotemRed).Position().x);
    Settle();

    // Two calls in consecutive frames: the first starts the flight, the second waits for it.
    m.RequestTotem(kTotemRed);
    EXPECT_FALSE(m.IsIdle());
    EXPECT_EQ(0, m.Update(kManagerFrame));
    m.RequestTotem(kTotemRed);
    EXPECT_EQ(kTotemRed, m.SelectedColour());
    const CRefPtr<const CTotem> centre = m.TotemOf(kTotemRed);
    EXPECT_EQ(TotemMode::Centre, centre->Mode());
    EXPECT_EQ(TotemState::Moving, centre->State());
    EXPECT_EQ(m.Settings().m_bottomZOrder - 10, centre->ZOrder());
    EXPECT_FLOAT_EQ(0.4f, centre->FlightTime());
    EXPECT_EQ(1u, m.WaitingCalls());

    // Arrived: one light, ready; the waiting call unleashes it and tells the board.
    int32_t repeatRecords = 0, framesToArrive = 0;
    while (repeatRecords == 0 && framesToArrive < 100)
    {
        EXPECT_EQ(0, m.Update(kManagerFrame) == 0 ? 0 : int(m.CellRecords().size()) - 1);
        ++framesToArrive;
        for (const TotemCellRecord& r : m.CellRecords())
            repeatRecords += r.kind == kTotemRecordRepeat;
    }
    EXPECT_NEAR(0.4f, float(framesToArrive - 1) * kManagerFrame, 0.03f);
    EXPECT_EQ(1, repeatRecords);
    EXPECT_EQ(2u, centre->LightShapes().size());
    EXPECT_EQ(2, centre->ChargeLights());

    // A level-1 totem is spent: it flies back and a fresh panel totem takes its place.
    Settle();
    EXPECT_EQ(-1, m.SelectedColour());
    EXPECT_TRUE(m.IsIdle());
    EXPECT_EQ(TotemMode::Panel, Current(kTotemRed).Mode());
    EXPECT_FLOAT_EQ(m.Settings().m_smallSize[0], Current(kTotemRed).Width());
    EXPECT_FLOAT_EQ(m.Settings().m_panelPositions[kTotemRed].y, Current(kTotemRed).Position().y);
    EXPECT_EQ(2u, m.LiveTotems().size()); // the flown totem has faded out and left
}

TEST_F(TotemsRoad, ALevelThreeTotemStaysArmedUntilItsFullCharge)
{
    m.SetLevel(kTotemRed, 3);
    m.CreatePanelTotems();
    for (int call = 1; call <= 2; ++call)
    {
        m.RequestTotem(kTotemRed);
        Settle();
    }
    const CRefPtr<const CTotem> centre = m.TotemOf(kTotemRed);
    EXPECT_EQ(TotemState::Rearmed, centre->State());
    EXPECT_EQ(kTotemRed, m.SelectedColour());
    EXPECT_EQ(TotemMode::Centre, centre->Mode());

    m.RequestTotem(kTotemRed);
    Settle();
    EXPECT_EQ(3, centre->ChargeLights());
    EXPECT_EQ(3u, centre->LightShapes().size());
    EXPECT_EQ(TotemEvent::FadedOut, centre->LastEvent()); // spent, flown back and gone
    EXPECT_EQ(-1, m.SelectedColour());
    EXPECT_EQ(TotemMode::Panel, Current(kTotemRed).Mode());
}

TEST_F(TotemsRoad, AnotherColourSwitchesTotemsAndAnUnownedOneSendsTheSelectedBack)
{
    m.SetLevel(kTotemGreen, 1);
    m.SetLevel(kTotemViolet, 2);
    m.CreatePanelTotems();
    m.RequestTotem(kTotemGreen);
    Settle();
    const CRefPtr<const CTotem> green = m.TotemOf(kTotemGreen);

    m.RequestTotem(kTotemViolet);
    m.Update(kManagerFrame);
    EXPECT_EQ(kTotemViolet, m.SelectedColour());
    EXPECT_EQ(TotemState::Moving, green->State());
    EXPECT_EQ(m.Settings().m_bottomZOrder - 5, green->ZOrder());
    EXPECT_FLOAT_EQ(0.3f, green->FlightTime());
    const CTotem& violet = Current(kTotemViolet);
    EXPECT_EQ(m.Settings().m_bottomZOrder - 5, violet.ZOrder());
    EXPECT_FLOAT_EQ(0.3f, violet.FlightTime());
    Settle();
    EXPECT_EQ(TotemMode::Panel, Current(kTotemGreen).Mode());

    // A colour the player does not own: the violet totem goes back and nothing comes.
    m.RequestTotem(kTotemRed);
    Settle();
    EXPECT_EQ(-1, m.SelectedColour());
    EXPECT_TRUE(m.IsIdle());
    EXPECT_EQ(TotemMode::Panel, Current(kTotemViolet).Mode());
    EXPECT_FALSE(m.TotemOf(kTotemRed));

    // Returning with nothing selected only leaves the manager ready.
    m.ReturnSelectedTotem();
    EXPECT_TRUE(m.IsIdle());
}

// The totems change their shapes' z-orders in place as they fly; the list is sorted
// again only on a frame where a totem was made or sent on a flight: not on a quiet
// frame, an arrival at the centre or the end of an active phase that keeps the totem.
TEST_F(TotemsRoad, TheListIsSortedOnlyOnAFrameThatMakesOrSendsATotem)
{
    m.SetLevel(kTotemRed, 3); // rearmed after its first unleash, spent after its second
    m.SetLevel(kTotemGreen, 1);
    m.SetLevel(kTotemViolet, 2);
    m.CreatePanelTotems();
    Settle();

    // A marker left out of its sorted place: in front with the lowest z-order. Only a
    // sort takes it to the end of the list.
    const CRefPtr<CSpriteShape> marker(new CSpriteShape(0, 0, 0, 8, 8, 0xFFFFFFFF, CRefPtr<CTexture>(), 1));
    int frames = 0, sorts = 0;
    const auto frame = [&] {
        list->Remove(marker);
        marker->zOrder = 1000000;
        list->Add(marker);
        marker->zOrder = -1000000;
        std::set<const CTotem*> before, moving;
        for (const CRefPtr<CTotem>& t : m.LiveTotems())
        {
            before.insert(t.Get());
            if (t->State() == TotemState::Moving)
                moving.insert(t.Get());
        }
        m.Update(kManagerFrame);
        bool madeOrSent = false;
        for (const CRefPtr<CTotem>& t : m.LiveTotems())
            madeOrSent = madeOrSent || !before.count(t.Get()) ||
                         (t->State() == TotemState::Moving && !moving.count(t.Get()));
        ASSERT_GT(list->visibleList.size(), 1u);
        const bool sorted = list->visibleList.back() == marker;
        EXPECT_EQ(madeOrSent, sorted) << "frame " << frames;
        ++frames;
        sorts += sorted;
    };
    const auto settle = [&] {
        for (int i = 0; i < 200 && !HasFatalFailure(); ++i)
        {
            frame();
            bool busy = !m.IsIdle();
            for (const auto& t : m.LiveTotems())
                busy = busy || t->State() == TotemState::Moving || t->State() == TotemState::FadingOut ||
                       t->Opacity() != t->TargetOpacity();
            if (!busy)
                break;
        }
    };
    // Red called (made, sent), unleashed (it stays, rearmed) and unleashed again (spent:
    // sent back, a panel totem made where it lands); green called, then violet in its
    // place (green sent back, violet sent out), then a colour not owned sends violet back.
    for (int32_t colour : {kTotemRed, kTotemRed, kTotemRed, kTotemGreen, kTotemViolet, kTotemYellow})
    {
        m.RequestTotem(colour);
        settle();
    }
    EXPECT_EQ(-1, m.SelectedColour());
    for (int32_t colour : {kTotemRed, kTotemGreen, kTotemViolet})
        EXPECT_EQ(TotemMode::Panel, Current(colour).Mode()) << colour;
    EXPECT_GE(sorts, 4);
    EXPECT_GT(frames, sorts * 5);
}

TEST_F(TotemsRoad, BadColoursAndLevelsAreRefusedOrClamped)
{
    CRefPtr<CTotem> totem;
    for (int32_t colour : {-1, 7, 1000})
    {
        m.CreateTotem(totem, colour, TotemMode::Centre, 1, true);
        EXPECT_FALSE(totem) << colour;
        m.RequestTotem(colour);
    }
    EXPECT_EQ(0u, m.WaitingCalls());
    EXPECT_TRUE(m.LiveTotems().empty());
    m.CreateTotem(totem, kTotemYellow, TotemMode::Centre, 0, false);
    EXPECT_EQ(1, totem->Level());
    m.CreateTotem(totem, kTotemYellow, TotemMode::Centre, 9, false);
    EXPECT_EQ(4, totem->Level());
    EXPECT_TRUE(m.LiveTotems().empty());

    const int32_t levels[7] = {0, 2, 0, 1, 0, 0, 3};
    for (int32_t colour = 0; colour < kTotemColourCount; ++colour)
        m.SetLevel(colour, levels[colour]);
    EXPECT_EQ(3, m.CountAvailableTotems());

    m.SetTotemBoardGeometry(0.0f, 0.0f, 0.0f, 8, 8, 83.0f, 83.0f);
    EXPECT_FLOAT_EQ(664.0f, m.BoardGeometry()->width);
    EXPECT_FLOAT_EQ(664.0f, m.BoardGeometry()->height);
}

TEST_F(TotemsRoad, FadeOutAllEmptiesTheSlotsWhileTheTotemsFadeAway)
{
    m.SetLevel(kTotemWhite, 1);
    m.SetLevel(kTotemOrange, 1);
    m.CreatePanelTotems();
    // Called before its panel totem has begun to show: that one still leaves the list.
    m.RequestTotem(kTotemWhite);
    Settle();
    m.FadeOutAll(2.0f);
    for (int32_t colour = 0; colour < kTotemColourCount; ++colour)
        EXPECT_FALSE(m.TotemOf(colour)) << colour;
    ASSERT_EQ(2u, m.LiveTotems().size());
    for (const CRefPtr<CTotem>& t : m.LiveTotems())
        EXPECT_EQ(TotemState::FadingOut, t->State());
    m.Update(0.25f);
    EXPECT_EQ(2u, m.LiveTotems().size());
    m.Update(0.25f);
    // Both leave in the same frame: the second is still updated after the first goes.
    EXPECT_TRUE(m.LiveTotems().empty());

    // A new level starts afresh.
    m.CreatePanelTotems();
    EXPECT_EQ(2u, m.LiveTotems().size());
    EXPECT_EQ(-1, m.SelectedColour());
}

TEST(TotemSettingsTest, DefaultsWithoutTheFileAndValuesFromIt)
{
    TestDir dir;
    const test_support::LogToFile log(dir / "Objects.log");
    CTotemSettings s;
    s.Load((dir / "missing.cfg").c_str());
    EXPECT_EQ(40, s.m_bottomZOrder);
    EXPECT_FLOAT_EQ(0.5f, s.m_switchInTime);
    EXPECT_FLOAT_EQ(0.25f, s.m_switchOutTime);
    EXPECT_FLOAT_EQ(152.0f - 512.5f, s.m_centrePosition.x);
    EXPECT_FLOAT_EQ(384.5f - 600.0f, s.m_centrePosition.y);
    EXPECT_FLOAT_EQ(-45.0f, s.m_centrePosition.z);
    EXPECT_FLOAT_EQ(128.0f, s.m_centreSize[0]);
    EXPECT_FLOAT_EQ(48.0f, s.m_smallSize[0]);
    EXPECT_EQ(0xFFC8F0FFu, s.m_looks[kTotemRed].shineColour);
    EXPECT_EQ(7u, s.m_shopPlaces.size());
    // No sprites anywhere: each colour's sets exist and are empty, and the log says so.
    for (const TotemColourLook& look : s.m_looks)
    {
        ASSERT_TRUE(look.shapeSets);
        ASSERT_EQ(4u, look.shapeSets->m_main.size());
        EXPECT_EQ(0u, look.shapeSets->m_main[2]->Count());
    }
    EXPECT_NE(std::string::npos, log.Log().find("Warning! Some Totem SpriteShape can not be loaded!Main3\n"));

    dir.Write("Totems.cfg", "[Shared]\nSwitchInTime=0.3\nBottomZOrder=\nDarkTexture3=1\nDarkT3=128 0 128 64 0 64 0 0\n"
                            "[Red]\nMain2SpritesCount=2\nMain2Sprite1=64 0 -1 64 128\n");
    const CRefPtr<CTotemShapeSets> before = s.m_looks[kTotemRed].shapeSets;
    s.Load((dir / "Totems.cfg").c_str());
    EXPECT_FLOAT_EQ(0.3f, s.m_switchInTime);
    EXPECT_FLOAT_EQ(0.3f, s.m_switchOutTime);
    EXPECT_EQ(0, s.m_bottomZOrder); // present but empty: not the default
    EXPECT_FLOAT_EQ(1.0f, s.m_darks[3].corners[0]);
    EXPECT_FLOAT_EQ(194.0f / 256.0f, s.m_darks[2].corners[0]);
    EXPECT_FALSE(before == s.m_looks[kTotemRed].shapeSets); // sets made anew
    const CSpriteSet& main2 = *s.m_looks[kTotemRed].shapeSets->m_main[1];
    ASSERT_EQ(2u, main2.Count());
    EXPECT_FLOAT_EQ(0.25f, main2.positions[1].x);
    EXPECT_FLOAT_EQ(0.5f, main2.sizes[2]);
}

class TotemTexturesTest : public test_support::RecordingScreenTest
{
protected:
    void SetUp() override
    {
        StartScreen(dir / "Objects.log");
        if (HasFatalFailure())
            return;
        m.SetRenderObjects(device, CRefPtr<CSpriteList>(), CRefPtr<CParticleSystemsManager>(), CRefPtr<CSpriteBatch>(),
                           nullptr);
    }
    TestDir dir;
    CTotemsManager m;
};

TEST_F(TotemTexturesTest, GeneratedPicturesLoadAndTheFirstMissingOneStopsTheLoad)
{
    const std::string gfx = std::string(ORB_GAME_DIR) + "/Data/Gfx/";
    // The first and last pictures the load reads, and the shop picture switched to below.
    for (const char* file : {"SmallTotem1.png", "TotemContour.png", "RedTotemShop.png"})
        if (!std::filesystem::exists(gfx + file))
            GTEST_SKIP() << "the game's pictures are not generated in this build (" << file << ")";
    EXPECT_TRUE(m.LoadTextures(gfx));
    for (int t = 0; t < kTotemTextureCount; ++t)
        EXPECT_TRUE(m.Texture(TotemTexture(t))) << t;

    // A folder without the time digits: the three pictures before them load, then the load stops.
    for (const char* file : {"SmallTotem1.png", "TotemShadows.jpg", "TotemShadows_alpha.jpg", "TotemLights.png",
                             "RedTotem.png"})
        std::filesystem::copy_file(gfx + file, dir / file);
    CTotemsManager other;
    other.SetRenderObjects(device, CRefPtr<CSpriteList>(), CRefPtr<CParticleSystemsManager>(), CRefPtr<CSpriteBatch>(),
                           nullptr);
    EXPECT_FALSE(other.LoadTextures(dir.Path() + "/"));
    EXPECT_TRUE(other.Texture(kTotemTexLights));
    EXPECT_FALSE(other.Texture(kTotemTexDigits));
    EXPECT_FALSE(other.Texture(kTotemTexRedBody));
    EXPECT_NE(std::string::npos, Log().find("Unable to load TimeDigits.png Texture!\n"));

    // Switching to the shop pictures works, and a picture that cannot be made again is reported.
    EXPECT_TRUE(m.RecreateTextures(1, gfx));
    EXPECT_TRUE(m.ShowsShopPictures());
    EXPECT_EQ(gfx + "RedTotemShop.png", m.Texture(kTotemTexRedBody)->fileName);
    EXPECT_FALSE(m.RecreateTextures(0, dir.Path() + "/nowhere/"));
    EXPECT_FALSE(m.ShowsShopPictures());
    EXPECT_NE(std::string::npos, Log().find("Error! GreenTotem Texture Recreate\n"));
}

} // namespace
