// The bonus manager: what its factory makes, the per-frame update with its
// event gathering, the idle tests and the loading of its pictures.
#include "bonuses/BonusConfig.h"
#include "bonuses/BonusGem.h"
#include "bonuses/BonusManager.h"

#include "engine/Log.h"
#include "platform/d3d8/backend.h"
#include "render/Device.h"
#include "tests/platform/files_testdir.h"
#include "tests/screens/bitmap_writer.h"
#include "tests/support/recording_screen_test.h"

#include <gtest/gtest.h>

namespace {

// A bonus whose frame is scripted: it appends the given events and answers
// as told.
struct ScriptedBonus : CBonus
{
    // Counts each call, then adds one event per script entry, each tagged with this bonus's id.
    // The answer it returns is what the manager sees: false marks the bonus finished, as the test
    // for `b` below shows.
    bool Update(float) override
    {
        ++updates;
        for (int kind : script)
            AddEvent(BonusEvent(kind, id));
        return answer;
    }
    // IsIdle and AllPlaced read this. The default of true keeps a scripted bonus from holding the
    // board busy unless a test clears it.
    bool IsEffectDone() const override { return effectDone; }

    int id = 0;
    int updates = 0;
    bool answer = true;
    bool effectDone = true;
    std::vector<int> script;
};

// Registers the bonus with the manager before returning it. The manager's list order is therefore
// creation order, and gathered events follow that order.
CRefPtr<ScriptedBonus> Scripted(CBonusManager& m, int id, std::vector<int> script = {}, bool answer = true)
{
    CRefPtr<ScriptedBonus> b(new ScriptedBonus);
    b->id = id;
    b->script = script;
    b->answer = answer;
    m.AddBonus(b);
    return b;
}

TEST(BonusManagerTest, FactoryMakesEveryLineOfFourKindAndRefusesTheRest)
{
    LoadBonusConfig("/nonexistent/Gems.cfg", "/nonexistent/Bonus.cfg");
    CBonusManager m;
    m.effectFactor = 0.5f;
    // Unknown types reset `out` to null even though it already held a bonus, and nothing is added
    // to the list.
    for (int type : {1, 8, -1})
    {
        CRefPtr<CBonus> out(new CBonus);
        m.CreateBonus(out, type, 2, 0, 1);
        EXPECT_FALSE(out) << type;
    }
    EXPECT_TRUE(m.bonuses.empty());
    // Each known kind comes back with the requested kind and level, active set to 1, and the
    // manager's effectFactor copied in. It is also appended to the end of the list.
    for (int type : {kBonusTNT, kBonusFlash, kBonusTime, kBonusAdviser, kBonusScore, kBonusSolidarity})
    {
        CRefPtr<CBonus> out;
        m.CreateBonus(out, type, 2, 0, 1);
        ASSERT_TRUE(out) << type;
        EXPECT_EQ(type, out->kind);
        EXPECT_EQ(2, out->level);
        EXPECT_EQ(1, out->active);
        EXPECT_EQ(0.5f, out->effectFactor);
        EXPECT_TRUE(m.bonuses.back() == out);
    }
    m.ClearBonuses();

    CRefPtr<CBonus> gem;
    // The last argument decides listing: with 0 the gem is made but not added, and with 1 it is
    // appended, as the second call shows.
    m.CreateGem(gem, 3, 0);
    ASSERT_TRUE(gem);
    EXPECT_EQ(gem->kind, kBonusGem);
    EXPECT_EQ(gem.DynamicCast<CBonusGem>()->gemKind, 3);
    EXPECT_EQ(gem->effectFactor, 0.5f);
    EXPECT_TRUE(m.bonuses.empty()); // not asked to list it
    m.CreateGem(gem, 1, 1);
    ASSERT_EQ(m.bonuses.size(), 1u);
    EXPECT_TRUE(m.bonuses[0] == gem);
}

TEST(BonusManagerTest, FinishedBonusLeavesAndTheNextIsStillUpdated)
{
    CBonusManager m;
    auto a = Scripted(m, 1, {kBonusEventCellHit});
    // Answers false, so it leaves the list and its NeedsHost event is dropped. `c`, which comes
    // after it, is still updated exactly once.
    auto b = Scripted(m, 2, {kBonusEventNeedsHost}, false);
    auto c = Scripted(m, 3, {kBonusEventTimeArrived, kBonusEventPlaced});
    m.UpdateAll(0.1f);
    ASSERT_EQ(m.bonuses.size(), 2u);
    EXPECT_TRUE(m.bonuses[0] == CRefPtr<CBonus>(a));
    EXPECT_TRUE(m.bonuses[1] == CRefPtr<CBonus>(c));
    EXPECT_EQ(c->updates, 1);
    // Events in list order, the finished bonus's dropped, each naming its bonus.
    ASSERT_EQ(m.events.size(), 3u);
    EXPECT_EQ(m.events.At(0).kind, kBonusEventCellHit);
    EXPECT_EQ(m.events.At(1).kind, kBonusEventTimeArrived);
    EXPECT_EQ(m.events.At(2).kind, kBonusEventPlaced);
    EXPECT_TRUE(m.events.At(0).object == CRefPtr<CBonus>(a));
    EXPECT_TRUE(m.events.At(2).object == CRefPtr<CBonus>(c));
    // Gathering moves events out of each bonus, so a bonus's own list is empty afterwards.
    EXPECT_TRUE(a->events.empty());

    // The next frame starts with an empty list.
    a->script.clear();
    c->script.clear();
    m.UpdateAll(0.1f);
    EXPECT_TRUE(m.events.empty());
}

TEST(BonusManagerTest, HiddenBonusKeepsItsPlaceAndIsNotUpdated)
{
    CBonusManager m;
    auto a = Scripted(m, 1, {kBonusEventCellHit});
    // Hidden before the frame: its scripted event is never added and its update count stays 0, yet
    // it keeps its slot in the list.
    a->Hide();
    auto b = Scripted(m, 2);
    m.UpdateAll(0.1f);
    EXPECT_EQ(a->updates, 0);
    EXPECT_EQ(b->updates, 1);
    EXPECT_TRUE(m.events.empty());
    // Returns the removed bonus's index (1 here). It returns -1 for a bonus no longer listed and
    // for a null pointer, and the list is unchanged in those cases.
    EXPECT_EQ(m.RemoveBonus(b), 1);
    EXPECT_EQ(m.RemoveBonus(b), -1);
    EXPECT_EQ(m.RemoveBonus(CRefPtr<CBonus>()), -1);
    EXPECT_EQ(m.bonuses.size(), 1u);
}

TEST(BonusManagerTest, PendingEventsKeepTheBoardBusy)
{
    CBonusManager m;
    EXPECT_TRUE(m.IsIdle());
    EXPECT_TRUE(m.AllPlaced());
    // An event pushed by hand keeps the manager non-idle until the next UpdateAll starts a fresh
    // event list.
    m.events.push_back(BonusEvent(kBonusEventPlaced));
    EXPECT_FALSE(m.IsIdle());
    EXPECT_FALSE(m.AllPlaced());
    m.UpdateAll(0.1f);
    EXPECT_TRUE(m.IsIdle());
    EXPECT_TRUE(m.AllPlaced());

    auto a = Scripted(m, 1);
    // A falling bonus whose effect is unfinished blocks both tests. Making it placed with its
    // effect done frees both.
    a->state = kBonusFalling;
    a->effectDone = false;
    EXPECT_FALSE(m.IsIdle());
    EXPECT_FALSE(m.AllPlaced());
    a->state = kBonusPlaced;
    a->effectDone = true;
    EXPECT_TRUE(m.IsIdle());
    EXPECT_TRUE(m.AllPlaced());
}

class BonusTexturesTest : public test_support::RecordingScreenTest
{
protected:
    // The screen records to this log, which Log() reads back to check load messages.
    void SetUp() override { StartScreen(dir / "Objects.log"); }
    // Small bitmaps under the names the manager asks for (the decoder reads
    // the content, not the extension).
    void Write(std::initializer_list<const char*> names)
    {
        // Every file is the same 8×8 grey bitmap; only the name the manager asks for matters.
        for (const char* name : names)
            WriteBitmap(dir / name, BitmapSpec{8, 8}, std::vector<uint32_t>(64, 0x808080));
    }
    std::string Folder() const { return dir.Path() + "/"; }

    TestDir dir;
};

TEST_F(BonusTexturesTest, AllEightLoad)
{
    Write({"AllGemLights.jpg", "AllGemLights_alpha.jpg", "AllGems.png", "GemFlares.tga", "Bonus1.png",
           "Bonus2.tga", "Bonus3.tga", "Bonus4.tga", "Bonus5.tga"});
    CBonusManager m;
    EXPECT_TRUE(m.LoadBonusTextures(Folder(), device));
    for (const CRefPtr<CTexture>* t : {&m.gemLightsTexture, &m.gemsTexture, &m.gemFlaresTexture, &m.bonus1Texture,
                                       &m.bonus5Texture})
        EXPECT_TRUE(*t);
    EXPECT_EQ(m.gemFlaresTexture->name, "GemFlares");
    EXPECT_GE(device->FindTexture("Bonus5"), 0);
}

TEST_F(BonusTexturesTest, FirstMissingPictureEndsTheLoad)
{
    // AllGems.png is left out. Loading goes in a fixed order and stops there: AllGemLights is
    // already loaded, while GemFlares and the bonus pictures are never tried. So they are neither
    // registered in the device nor named in the log.
    Write({"AllGemLights.jpg", "AllGemLights_alpha.jpg", "GemFlares.tga", "Bonus1.png", "Bonus2.tga",
           "Bonus3.tga", "Bonus4.tga", "Bonus5.tga"});
    CBonusManager m;
    EXPECT_FALSE(m.LoadBonusTextures(Folder(), device));
    EXPECT_TRUE(m.gemLightsTexture);
    EXPECT_FALSE(m.gemFlaresTexture); // not attempted
    EXPECT_EQ(device->FindTexture("GemFlares"), -1);
    EXPECT_EQ(device->FindTexture("Bonus1"), -1);
    std::string log = Log();
    EXPECT_NE(log.find("Unable to load AllGems Texture!\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("GemFlares"), std::string::npos);
}

TEST_F(BonusTexturesTest, GeneratedPicturesLoad)
{
    const std::string gfx = std::string(ORB_GAME_DIR) + "/Data/Gfx/";
    // Skipped when the generated pictures are absent, with Bonus5.tga as the marker.
    if (!std::filesystem::exists(gfx + "Bonus5.tga"))
        GTEST_SKIP() << "the game's pictures are not generated in this build";
    CBonusManager m;
    ASSERT_TRUE(m.LoadBonusTextures(gfx, device));
    // The atlases have the sizes their frame rectangles are measured in.
    const struct
    {
        const CRefPtr<CTexture>* texture;
        UINT width, height;
    } sizes[] = {{&m.gemLightsTexture, 512, 256}, {&m.gemsTexture, 512, 256}, {&m.gemFlaresTexture, 256, 256},
                 {&m.bonus1Texture, 256, 256},    {&m.bonus3Texture, 256, 256}, {&m.bonus5Texture, 512, 256}};
    for (const auto& s : sizes)
    {
        D3DSURFACE_DESC desc;
        // Level 0 gives the full-size surface, whose size the atlas's frame rectangles are
        // measured against.
        ASSERT_EQ(D3D_OK, (*s.texture)->texture->GetLevelDesc(0, &desc));
        EXPECT_EQ(desc.Width, s.width) << (*s.texture)->name;
        EXPECT_EQ(desc.Height, s.height) << (*s.texture)->name;
    }
}

} // namespace
