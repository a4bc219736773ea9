// The upgrade shop: its unlock table and level rules, the texts file, the stars'
// flights, dragging and dropping, the plus and minus controls, settling every star
// before a save, the sand glass and the bonus items' pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/LevelParams.h"
#include "bonuses/BonusManager.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/SmokesParticleSystem.h"
#include "render/Font.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "engine/StringTable.h"
#include "hud/QuestLayout.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "ui/KMWindow.h"
#include "ui/KMStatic.h"
#include "tests/screens/interface_fixture.h"
#include "tests/screens/shop_test_state.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------
// The item table

TEST(ShopItems, UnlockTableGivesEachItemItsBandsAndNeverFalls)
{
    CShopItemTable table;
    // At level 1, only the items from kShopItemTime through kShopItemGemCount open, at limit 0;
    // every other item stays locked at -1.
    table.UnlockForLevel(1);
    for (int i = 0; i < CShopItemTable::kItemCount; ++i)
        EXPECT_EQ(i >= kShopItemTime && i <= kShopItemGemCount ? 0 : -1, table.limits[size_t(i)]) << "item " << i;
    // Sample points of ShopItemLimit: item 0, for one, stays locked through level 8, then rises to
    // 1 at 9, 2 at 17, 3 at 38 and 4 at 39.
    const struct
    {
        int item, level, limit;
    } cases[] = {{8, 2, 1}, {10, 2, 1}, {0, 8, -1}, {0, 9, 1}, {0, 17, 2}, {0, 38, 3}, {0, 39, 4},
                 {2, 36, 2}, {2, 37, 3}, {2, 99, 3}, {6, 2, 0}, {6, 3, 1}, {13, 9, 2}, {15, 33, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(c.limit, ShopItemLimit(c.item, c.level)) << "item " << c.item << " at level " << c.level;
    for (int i = 0; i < CShopItemTable::kItemCount; ++i)
    {
        // Items 2 and 10 upward top out at 3 and the others at 4; level 200 is past every band.
        const bool three = i == 2 || i >= 10;
        EXPECT_EQ(three ? 3 : 4, ShopItemLimit(i, 200)) << "item " << i;
        // No item's limit may drop from one level to the next, checked up to level 60.
        for (int level = 1; level < 60; ++level)
            EXPECT_LE(ShopItemLimit(i, level), ShopItemLimit(i, level + 1)) << "item " << i << " at level " << level;
    }
}

TEST(ShopItems, ResetAndApplyWriteTheLevelParameters)
{
    CShopItemTable table;
    // Every level is set to 2 first, so the checks below show that ResetItems overwrote each one.
    table.levels.fill(2);
    table.ResetItems();
    CLevelParams params;
    params.Set(0, 5);
    // With the items reset, level 5 gets the base values: 4 params, a score step of 10, timeA 240
    // and every kindLevels entry at -1.
    table.ApplyToLevel(params);
    EXPECT_EQ(4, params.paramCount);
    EXPECT_FLOAT_EQ(10.0f, params.scoreStep);
    EXPECT_FLOAT_EQ(240.0f, params.timeA);
    EXPECT_EQ(std::vector<int32_t>(6, -1), params.kindLevels);

    table.levels[kShopItemTime] = table.levels[kShopItemSandGlass] = table.levels[kShopItemGemCount] = 4;
    // TNT, score, time, flash, solidarity, adviser: entries by bonus type - 2.
    const int32_t bonusLevels[6] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i)
        table.levels[size_t(10 + i)] = bonusLevels[i];
    table.ApplyToLevel(params);
    EXPECT_FLOAT_EQ(390.0f, params.timeA);
    EXPECT_FLOAT_EQ(30.0f, params.scoreStep);
    EXPECT_EQ(8, params.paramCount);
    // The levels come back in a different order from the items: {0, 1, 2, 3, 0, 1} by item gives
    // {0, 3, 2, 1, 1, 0} by kind.
    EXPECT_EQ((std::vector<int32_t>{0, 3, 2, 1, 1, 0}), params.kindLevels);
}

TEST(ShopItems, LevelsFromASaveKeepToTheirItemsRange)
{
    CShopItemTable table;
    // ClampLevel keeps a stored level within its item's range. Item 0 takes 99 down to 4 and -50
    // up to -1, items 2 and 10 stop at 3, item 6 never goes below 0, and an unknown item such as
    // 99 gives -1.
    const struct
    {
        int item;
        int32_t stored, kept;
    } cases[] = {{0, 99, 4}, {0, -50, -1}, {2, 4, 3}, {10, 7, 3}, {6, -1, 0}, {8, 5, 4}, {9, 2, 2}, {99, 1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.kept, table.ClampLevel(c.item, c.stored)) << "item " << c.item << " stored " << c.stored;
}

class ShopTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name joins the run's random seed and the test name, so tests never write into
        // each other's folder; TearDown removes it.
        dir = fs::temp_directory_path() / ("shop_texts_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& body)
    {
        // Every test writes the same file name, inside its own folder.
        const std::string path = (dir / "Shop.txt").string();
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
    fs::path dir;
};

TEST_F(ShopTexts, EveryTextEndsAtAHashLineAndKeepsItsLineEnds)
{
    // 3 texts x (9 items of 6 indices + 7 of 5) = 267 '#' lines, all texts empty but one.
    std::string body = "header\n";
    // The first text runs over two lines and ends at a line beginning with '#', whatever follows
    // the '#'.
    body += "Violet\nsecond line\n# item 0 text 0\n";
    // Starts from 1 because the first '#' line is already written, giving 267 in all.
    for (int i = 1; i < 267; ++i)
        body += "#\n";
    CShopItemTable table;
    ASSERT_EQ(ShopTextsResult::Read, table.LoadTexts(Write(body).c_str()));
    // The text keeps its own line ends but not the '#' line that closes it.
    EXPECT_EQ("Violet\nsecond line\n", table.texts1[0][0]);
    EXPECT_EQ("", table.texts2[0][0]);
    EXPECT_EQ(6u, table.texts3[0].size());
    EXPECT_EQ(5u, table.texts3[15].size());
}

TEST_F(ShopTexts, AFileCutShortKeepsWhatWasReadAndAMissingOneLeavesAllEmpty)
{
    CShopItemTable table;
    // Three '#' lines close three texts, the second and third empty; the last text has no closing
    // line, so the load reports CutShort but keeps what it read.
    ASSERT_EQ(ShopTextsResult::CutShort, table.LoadTexts(Write("header\nfirst\n#\n#\n#\nlast, never ended\n").c_str()));
    EXPECT_EQ("first\n", table.texts1[0][0]);
    EXPECT_EQ("", table.texts1[0][1]);
    CShopItemTable none;
    // A missing file gives its own result, distinct from a file cut short.
    EXPECT_EQ(ShopTextsResult::NoFile, none.LoadTexts((dir / "missing.txt").string().c_str()));
}

TEST_F(ShopTexts, TheShippedFileFillsEveryText)
{
    CShopItemTable table;
    // Read from ORB_DATA_SRC_DIR, so this test needs no generated pictures.
    ASSERT_EQ(ShopTextsResult::Read, table.LoadTexts(ORB_DATA_SRC_DIR "/Data/Txt/Shop.txt"));
    for (int i = 0; i < CShopItemTable::kItemCount; ++i)
        for (size_t j = 0; j < table.texts1[size_t(i)].size(); ++j)
            EXPECT_FALSE(table.texts1[size_t(i)][j].empty() || table.texts2[size_t(i)][j].empty() ||
                         table.texts3[size_t(i)][j].empty())
                << "item " << i << " text " << j;
}

// ---------------------------------------------------------------------------------
// Star flights

TEST(ShopStars, AFlightTurnsWholeSpinsAndEndsOnItsTarget)
{
    EXPECT_FLOAT_EQ(40.0f, StarSpinRate(0.2f));  // 500 units at 2500: one turn
    EXPECT_FLOAT_EQ(32.0f, StarSpinRate(2.0f));  // eight turns
    // A zero duration gives a rate of 0.
    EXPECT_FLOAT_EQ(0.0f, StarSpinRate(0.0f));

    CShopStar star;
    // From (0, 0) to (300, 400) is 500 units; at 2500 per second the flight lasts 0.2 seconds.
    star.Fly(kStarFlyingToItem, {0, 0, 0}, {300, 400, 0}, 2500.0f, 0);
    EXPECT_FLOAT_EQ(0.2f, star.duration);
    // With half the duration gone, Update returns 0 because the star is still flying, and x is
    // halfway, 150 of 300.
    EXPECT_EQ(0, star.Update(0.1f));
    EXPECT_FLOAT_EQ(150.0f, star.position.x);
    // Overshooting the duration returns 1 and puts the star exactly on its target.
    EXPECT_EQ(1, star.Update(0.5f));
    EXPECT_FLOAT_EQ(400.0f, star.position.y);

    // No length, or no speed, arrives on the first update: a star is never lost in flight.
    for (float speed : {2500.0f, 0.0f, -5.0f})
    {
        CShopStar still;
        // At speed 2500 the target is the start, a zero length; at 0 and -5 the target is 45 units
        // away with no speed to cover it. Every case must arrive on an update of zero time.
        still.Fly(kStarReturning, {5, 5, 0}, {speed > 0 ? 5.0f : 50.0f, 5, 0}, speed, 0);
        EXPECT_EQ(1, still.Update(0.0f)) << "speed " << speed;
    }
    CShopStar resting;
    // A star resting on an item stays put and reports no arrival.
    resting.PlaceOnItem(1, 2, 3, 0);
    EXPECT_EQ(0, resting.Update(1.0f));
    EXPECT_FLOAT_EQ(1.0f, resting.position.x);
}

// ---------------------------------------------------------------------------------
// The shop with a layout of its own: the star source on the left, item i's widgets
// in a row, 100 units apart, item 1's overlapping item 0's.

class ShopInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The source is 264 by 48; the source panel's left edge, -532, is what SourceSlotX and
        // SourceStation are measured from.
        TestState(shop).Layout().source = {-400.0f, -300.0f, 264.0f, 48.0f};
        TestState(shop).Settings().srcPanel[0] = -532.0f;
        TestState(shop).Settings().srcPanel[1] = -300.0f;
        TestState(shop).Settings().srcPanel[2] = 264.0f;
        for (int i = 0; i < CShop::kItemCount; ++i)
        {
            // Item i's widgets are centred at x = -300 + 100 i.
            const float x = -300.0f + 100.0f * float(i);
            TestState(shop).Layout().pictures[size_t(i)] = {x, 0.0f, 60.0f, 60.0f};
            TestState(shop).Layout().frames[size_t(i)] = {x, 0.0f, 80.0f, 80.0f};
            TestState(shop).Layout().anchors[size_t(i)] = {x, 10.0f, 90.0f, 100.0f};
            TestState(shop).Layout().plus[size_t(i)] = {x + 20.0f, -60.0f, 20.0f, 20.0f};
        }
        // Item 1's frame moves to -250, only 50 from item 0's, which is less than their 80 width,
        // so the two frames overlap.
        TestState(shop).Layout().frames[1] = {-250.0f, 0.0f, 80.0f, 80.0f};
        // Items are reset and unlocked for level 12, so each test starts from the same table.
        TestState(shop).Items().ResetItems();
        TestState(shop).Items().UnlockForLevel(12);
    }
    int Count(int state)
    {
        int n = 0;
        for (const auto& star : TestState(shop).Stars())
            n += star->state == state ? 1 : 0;
        return n;
    }
    // Newest star in the given state, searching from the back; if there is none, the first star in
    // the list is returned.
    const CShopStar& Last(int state)
    {
        for (auto it = TestState(shop).Stars().rbegin(); it != TestState(shop).Stars().rend(); ++it)
            if ((*it)->state == state)
                return **it;
        return *TestState(shop).Stars().front();
    }
    // Gives item `item` its level and limit, with resting stars on its places.
    void Item(int item, int level, int limit)
    {
        // Sets only the level and the limit; stars appear on the item only when BuildStars,
        // RebuildSourceStars or Refresh runs.
        TestState(shop).Items().levels[size_t(item)] = level;
        TestState(shop).Items().limits[size_t(item)] = limit;
    }
    // Gives the source freeStars stars, builds them and presses on the source's centre, picking
    // one up.
    void Drag(int freeStars)
    {
        TestState(shop).Items().freeStars = freeStars;
        shop.BuildStars(0.0f);
        shop.OnMouseDown(TestState(shop).Layout().source.x, TestState(shop).Layout().source.y);
    }
    CShop shop;
};

TEST_F(ShopInput, CountsTakeTheStarsOnTheirWayBackAndTheItemsThatCanStillRise)
{
    // Two free stars plus a dragged and a returning star for item 3 make 4; the star flying to
    // item 3 is left out by CountStars.
    TestState(shop).Items().freeStars = 2;
    for (int state : {kStarDragged, kStarReturning, kStarFlyingToItem})
    {
        CRefPtr<CShopStar> star(new CShopStar());
        star->state = state;
        star->item = 3;
        TestState(shop).Stars().push_back(star);
    }
    EXPECT_EQ(4, shop.CountStars());

    for (int i = 0; i < CShop::kItemCount; ++i)
        Item(i, i % 3 == 0 ? -1 : 0, i % 3 == 0 ? -1 : 0);
    // Item 3 at level 1 of 2, with one star already flying to it, has no place left.
    Item(3, 1, 2);  // one star on it and one on its way: full
    EXPECT_EQ(0, shop.CanTakeStar());
    Item(3, 0, 2);
    EXPECT_EQ(1, shop.CanTakeStar());
}

TEST_F(ShopInput, APressOnTheSourcePicksAStarAndAPressOnAnItemTakesItsTopStar)
{
    // Picking a star takes it off the free count at once: 2 becomes 1, with one star dragged and
    // one left at the source.
    Drag(2);
    EXPECT_EQ(1, shop.FreeStars());
    EXPECT_EQ(1, Count(kStarDragged));
    EXPECT_EQ(1, Count(kStarAtSource));

    // Released over the source, the dragged star goes back.
    shop.OnMouseUp(TestState(shop).Layout().source.x, TestState(shop).Layout().source.y);
    Item(4, 2, 3);
    shop.BuildStars(0.0f);
    // Pressing an item's picture takes its top star: the level drops from 2 to 1 at once, and the
    // star is held at the picture.
    shop.OnMouseDown(TestState(shop).Layout().pictures[4].x, TestState(shop).Layout().pictures[4].y);
    EXPECT_EQ(1, shop.ItemLevel(4)) << "the level falls as the star leaves";
    const CShopStar& held = Last(kStarDragged);
    EXPECT_FLOAT_EQ(TestState(shop).Layout().pictures[4].x, held.position.x);
    EXPECT_EQ(1, Count(kStarOnItem));
}

TEST_F(ShopInput, ADropGoesToTheNextFreePlaceOrBackToTheSource)
{
    Item(0, 1, 3);
    // Item 0 is at level 1 of 3, so the dropped star heads for place 2, the next free one, and the
    // level stays at 1 while it flies.
    Drag(1);
    shop.OnMouseUp(TestState(shop).Layout().pictures[0].x, TestState(shop).Layout().pictures[0].y);
    ASSERT_EQ(1, Count(kStarFlyingToItem));
    const CShopStar& flying = Last(kStarFlyingToItem);
    EXPECT_EQ(0, flying.item);
    const Vec3 place2 = shop.PlaceOf(0, 2);
    EXPECT_FLOAT_EQ(place2.x, flying.to.x);
    EXPECT_FLOAT_EQ(place2.y, flying.to.y);
    EXPECT_EQ(1, shop.ItemLevel(0)) << "the level rises when the star lands";

    // Level 2 and one star coming make item 0 full: the drop falls to item 1, whose
    // frame overlaps; with item 1 locked the star goes back to the source.
    Item(0, 2, 3);
    Item(1, -1, -1);
    TestState(shop).Items().freeStars = 1;
    // Rebuilds the source row for the new free count before the next press.
    shop.RebuildSourceStars();
    shop.OnMouseDown(TestState(shop).Layout().source.x, TestState(shop).Layout().source.y);
    // x = -280 lies inside both item 0's frame, centred at -300, and item 1's, centred at -250.
    // Item 0 is full at level 2 with one star coming, and item 1 is locked.
    shop.OnMouseUp(-280.0f, 0.0f);
    EXPECT_EQ(1, Count(kStarFlyingToItem));
    EXPECT_EQ(1, Count(kStarReturning));
    const CShopStar& back = Last(kStarReturning);
    // With no free stars left, the first free slot is slot 0, 24 in from the panel's left edge,
    // less 2 for the station.
    EXPECT_FLOAT_EQ(TestState(shop).Settings().srcPanel[0] + 24.0f - 2.0f, back.to.x) << "the station of the first free slot";
    EXPECT_EQ(0, shop.FreeStars()) << "the star is free again only when it lands";
    // Only the returning star is counted; the one flying to item 0 is not.
    EXPECT_EQ(1, shop.CountStars());
}

TEST_F(ShopInput, TheEdgeOfAWidgetCountsAndTheSourceWinsOverAnItem)
{
    Item(2, 0, 1);
    Drag(1);
    const ShopRect& picture = TestState(shop).Layout().pictures[2];
    // A point on the picture's corner, half the width and half the height from its centre, still
    // counts as on the item.
    shop.OnMouseUp(picture.x + picture.w / 2, picture.y - picture.h / 2);
    EXPECT_EQ(1, Count(kStarFlyingToItem));

    // The source is moved onto item 3's frame, so a drop there lands on both; the source wins and
    // the star returns, although item 3 could take it.
    TestState(shop).Layout().source = TestState(shop).Layout().frames[3];
    Item(3, 0, 1);
    Drag(1);
    shop.OnMouseUp(TestState(shop).Layout().frames[3].x, TestState(shop).Layout().frames[3].y);
    EXPECT_EQ(1, Count(kStarReturning));
}

TEST_F(ShopInput, NothingMovesWhileAModalFormCoversTheShop)
{
    TestState(shop).Items().freeStars = 1;
    shop.BuildStars(0.0f);
    // With open false, standing for a modal form over the shop, a press takes no star.
    TestState(shop).Layout().open = false;
    shop.OnMouseDown(TestState(shop).Layout().source.x, TestState(shop).Layout().source.y);
    EXPECT_EQ(1, shop.FreeStars());
    TestState(shop).Layout().open = true;
    shop.OnMouseDown(TestState(shop).Layout().source.x, TestState(shop).Layout().source.y);
    // The form closes between press and release, so the release is ignored and the star stays
    // dragged.
    TestState(shop).Layout().open = false;
    shop.OnMouseUp(TestState(shop).Layout().pictures[8].x, TestState(shop).Layout().pictures[8].y);
    EXPECT_EQ(1, Count(kStarDragged));
}

TEST_F(ShopInput, PlusTakesAFreeStarOrTurnsOneOnItsWayBackAndMinusSendsTheTopStarHome)
{
    Item(5, 1, 3);
    Item(6, 0, 2);
    TestState(shop).Items().freeStars = 0;
    shop.BuildStars(0.0f);
    EXPECT_EQ(0, shop.OnClick(6, 1)) << "no star to give";

    // Minus takes item 5's top star and sends it toward the source; the level falls from 1 to 0 at
    // once.
    EXPECT_EQ(1, shop.OnClick(5, 0));
    EXPECT_EQ(0, shop.ItemLevel(5)) << "minus lowers the level at once";
    EXPECT_EQ(1, Count(kStarFlyingToSource));
    EXPECT_EQ(0, shop.OnClick(5, 0)) << "nothing left on the item";

    // With no free star, this plus turns the star flying back from item 5 toward item 6.
    EXPECT_EQ(1, shop.OnClick(6, 1));
    EXPECT_EQ(0, Count(kStarFlyingToSource));
    EXPECT_EQ(6, Last(kStarFlyingToItem).item);
    EXPECT_EQ(0, shop.FreeStars());

    TestState(shop).Items().freeStars = 1;
    shop.RebuildSourceStars();
    // A new free star fills item 6's second place.
    EXPECT_EQ(1, shop.OnClick(6, 1)) << "the second place";
    EXPECT_EQ(0, shop.FreeStars());
    // Level 0 plus two stars on their way reach the limit of 2.
    EXPECT_EQ(0, shop.OnClick(6, 1)) << "two coming fill a limit of two";
}

TEST_F(ShopInput, ArrivalsRaiseTheLevelAndFreeTheStarsInTheirOwnTime)
{
    Item(7, 0, 2);
    TestState(shop).Items().freeStars = 2;
    shop.BuildStars(0.0f);
    // The plus sends a star; the minus straight after finds nothing landed on item 7 and is
    // refused.
    shop.OnClick(7, 1);
    shop.OnClick(7, 0);  // nothing on the item yet: refused
    EXPECT_EQ(1, Count(kStarFlyingToItem));
    // Up to 200 steps of 0.02 seconds, four seconds, until the star lands.
    for (int i = 0; i < 200 && Count(kStarFlyingToItem) > 0; ++i)
        shop.Update(0.02f, -999.0f, -999.0f);
    EXPECT_EQ(1, shop.ItemLevel(7));
    EXPECT_EQ(1, Count(kStarOnItem));
    // One of the two free stars went to item 7, so one is left.
    EXPECT_EQ(1, shop.FreeStars());
}

// A star landing at the source rebuilds the source row; the stars after it in the
// list still move that frame.
TEST_F(ShopInput, ALandingAtTheSourceHoldsUpNoOtherStar)
{
    Item(7, 0, 2);
    TestState(shop).Items().freeStars = 1;
    shop.BuildStars(0.0f);
    // Adds a star for item 7 flying from x 0 to x distance at 100 units per second.
    const auto fly = [&](ShopStarState state, float distance) {
        CRefPtr<CShopStar> star(new CShopStar);
        star->Fly(state, {0.0f, 0.0f, 0.0f}, {distance, 0.0f, 0.0f}, 100.0f, 0);
        star->item = 7;
        TestState(shop).Stars().push_back(star);
        return star;
    };
    // A zero-length flight lands on the first update and becomes free, taking freeStars from 1 to
    // 2.
    fly(kStarReturning, 0.0f);                                  // lands at once
    const CRefPtr<CShopStar> later = fly(kStarFlyingToItem, 500.0f);
    // In the same 0.1-second update the later star still moves 10 units, 0.1 seconds at 100 per
    // second.
    shop.Update(0.1f, -999.0f, -999.0f);
    EXPECT_EQ(2, shop.FreeStars());
    EXPECT_FLOAT_EQ(0.1f, later->elapsed);
    EXPECT_FLOAT_EQ(10.0f, later->position.x);
}

// Closing the shop at once leaves no star and no stub behind; opening it again lays
// the stubs out fading in, item 1's a step below the others (item 0's frame overlaps).
TEST_F(ShopInput, ClosingAtOnceClearsStarsAndStubsAndStubsFadeIn)
{
    for (int i = 0; i < CShop::kItemCount; ++i)
        Item(i, 0, TestState(shop).Items().maxLevels[size_t(i)]);
    // Items 1 and 2 have limits one below their top, leaving each one place that cannot be bought;
    // two stubs result.
    Item(1, 0, TestState(shop).Items().maxLevels[1] - 1);
    Item(2, 0, TestState(shop).Items().maxLevels[2] - 1);
    TestState(shop).Items().freeStars = 2;
    // Opens at level 12 with fade speed 2; the stubs start transparent and fade toward full at
    // that speed.
    shop.Refresh(1, 2.0f, 12);
    ASSERT_EQ(2u, TestState(shop).Stubs().size());
    // Item 1's stub is drawn one z step below item 2's.
    EXPECT_EQ(TestState(shop).Stubs()[1]->zOrder - 1, TestState(shop).Stubs()[0]->zOrder);
    for (const CRefPtr<CSpriteShape>& stub : TestState(shop).Stubs())
    {
        EXPECT_FLOAT_EQ(0.0f, stub->alpha);
        EXPECT_FLOAT_EQ(1.0f, stub->alphaTarget);
        EXPECT_FLOAT_EQ(2.0f, stub->fadeSpeed);
    }
    EXPECT_FALSE(TestState(shop).Stars().empty());
    // Refresh with 0 closes at once, with no fade: stars and stubs go in the same call.
    shop.Refresh(0, 0.0f, 12);
    EXPECT_TRUE(TestState(shop).Stars().empty());
    EXPECT_TRUE(TestState(shop).Stubs().empty());
}

TEST_F(ShopInput, SettlingBeforeASaveLandsEveryStarWhereItWasGoing)
{
    Item(9, 1, 4);
    Item(10, 0, 2);
    TestState(shop).Items().freeStars = 3;
    shop.BuildStars(0.0f);
    shop.OnClick(10, 1);                                      // on its way to an item
    shop.OnClick(9, 0);                                       // on its way back
    shop.OnMouseDown(TestState(shop).Layout().source.x, TestState(shop).Layout().source.y);  // held
    shop.OnMouseUp(TestState(shop).Layout().source.x, TestState(shop).Layout().source.y);    // dropped, flying back
    shop.OnMouseDown(TestState(shop).Layout().source.x, TestState(shop).Layout().source.y);  // held again
    // The count before settling equals the free count after it, so CountStars counts exactly the
    // stars bound for the source.
    const int held = shop.CountStars();
    shop.SettlePendingStars();
    EXPECT_EQ(held, shop.FreeStars());
    // One star went to item 10 and item 9's star came back: 3 - 1 + 1 = 3 free.
    EXPECT_EQ(3, shop.FreeStars());
    EXPECT_EQ(0, shop.ItemLevel(9));
    EXPECT_EQ(1, shop.ItemLevel(10));
    EXPECT_EQ(shop.FreeStars(), Count(kStarAtSource));
    EXPECT_EQ(1, Count(kStarOnItem));
    EXPECT_EQ(int(TestState(shop).Stars().size()), Count(kStarAtSource) + Count(kStarOnItem));

    // A second settle finds nothing in flight, so the levels and the free count stay as they are.
    const auto levels = TestState(shop).Items().levels;
    shop.SettlePendingStars();
    EXPECT_EQ(levels, TestState(shop).Items().levels);
    EXPECT_EQ(3, shop.FreeStars());
}

TEST_F(ShopInput, TheSourceRowSqueezesFromSixStarsAndTheStationFollowsTheCount)
{
    const float left = TestState(shop).Settings().srcPanel[0];
    // Up to six stars the slots are 48 apart, starting 24 in: slot 4 of 5 sits at left + 216.
    EXPECT_FLOAT_EQ(left + 24.0f + 4 * 48.0f, shop.SourceSlotX(4, 5));
    // At six stars the row is squeezed so the last slot stays 24 in from the panel's right end, at
    // 264.
    EXPECT_FLOAT_EQ(left + 264.0f - 24.0f, shop.SourceSlotX(5, 6));
    TestState(shop).Items().freeStars = 5;
    // The station is where the next star would rest: slot 5 of 6 at left + 240, less 2; its y sits
    // 1 below the panel's.
    EXPECT_FLOAT_EQ(left + 240.0f - 2.0f, shop.SourceStation().x);
    EXPECT_FLOAT_EQ(TestState(shop).Settings().srcPanel[1] - 1.0f, shop.SourceStation().y);
}

TEST_F(ShopInput, OpeningRevealsTheLevelsUnlocksWhenTheFadeEndsAndStubsCrackInTurn)
{
    TestState(shop).Items().UnlockForLevel(1);
    // Fade speed 0 shows the shop at once, so Display is already 1.
    shop.Refresh(1, 0.0f, 2);
    EXPECT_FLOAT_EQ(1.0f, TestState(shop).Display());
    shop.Update(0.1f, -999.0f, -999.0f);
    // With no fade there is no reveal, so item 10 stays at -1, as level 1's unlock left it.
    EXPECT_EQ(-1, shop.ItemLevel(10)) << "shown at once: no reveal";

    shop.Refresh(0, 0.0f, 2);
    TestState(shop).Items().UnlockForLevel(1);
    // Stubs crack one stubT apart, here 0.4 seconds.
    TestState(shop).Settings().stubT = 0.4f;
    // Fade speed 2 lasts half a second: two updates of 0.25, the second returning 1 as the fade
    // ends and the reveal runs.
    shop.Refresh(1, 2.0f, 2);
    EXPECT_EQ(0, shop.Update(0.25f, -999.0f, -999.0f));
    EXPECT_EQ(1, shop.Update(0.25f, -999.0f, -999.0f));
    EXPECT_EQ(0, shop.ItemLevel(10)) << "the TNT bonus is there to buy";
    EXPECT_EQ(1, TestState(shop).Items().limits[kShopItemGemCount]);
    // Two stubs wait in the queue to crack.
    ASSERT_EQ(2u, TestState(shop).CrackQueue().size());
    const size_t stubs = TestState(shop).Stubs().size();
    // 0.39 seconds falls short of 0.4, so nothing cracks; 0.02 more crosses it and the first stub
    // goes.
    shop.Update(0.39f, -999.0f, -999.0f);
    EXPECT_EQ(stubs, TestState(shop).Stubs().size());
    shop.Update(0.02f, -999.0f, -999.0f);
    EXPECT_EQ(stubs - 1, TestState(shop).Stubs().size());
    // The second stub cracks within the next 0.9 seconds.
    shop.Update(0.9f, -999.0f, -999.0f);
    EXPECT_EQ(stubs - 2, TestState(shop).Stubs().size());

    // A period of nothing cracks the whole queue at once.
    shop.Refresh(0, 0.0f, 3);
    TestState(shop).Items().UnlockForLevel(2);
    TestState(shop).Settings().stubT = 0.0f;
    shop.Refresh(1, 0.0f, 5);
    // RevealUnlocks is called by hand for level 5, filling the crack queue.
    shop.RevealUnlocks(5);
    ASSERT_FALSE(TestState(shop).CrackQueue().empty());
    shop.Update(0.01f, -999.0f, -999.0f);
    EXPECT_TRUE(TestState(shop).CrackQueue().empty());
}

// The screen's motion: a cracking stub throws halos and pieces, pulses mark the places
// still to buy (not while a modal form covers the shop), a flight trails sparks that
// stop when it lands, and the rays and the background turn and scroll round.
TEST_F(ShopInput, StubsCrackPulsesMarkPlacesToBuyFlightsTrailSparksAndTheBackdropMoves)
{
    CRefPtr<CSpriteList> list(new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    CRefPtr<CParticleSystemsManager> cracks(
        new CParticleSystemsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    CRefPtr<CParticleSystemsManager> tails(
        new CParticleSystemsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    shop.SetResources(list, CRefPtr<CTexture>(), CRefPtr<CTexture>(), nullptr);
    shop.SetEffects(cracks, tails, CRefPtr<CTexture>(), CRefPtr<CTexture>(), CRefPtr<CTexture>());
    TestState(shop).Settings().pointersT = 0.95f;
    TestState(shop).Settings().sandboxRaysW = -1.0f;
    TestState(shop).Items().UnlockForLevel(1);
    shop.Refresh(1, 2.0f, 2);
    const size_t dust = cracks->systems.size();  // the sand glass's
    shop.Update(0.5f, -999.0f, -999.0f);
    ASSERT_EQ(2u, TestState(shop).CrackQueue().size());
    // Turning at -1 per second for 0.5 seconds, the angle comes out as 2π - 0.5, kept within one
    // turn.
    EXPECT_NEAR(6.2831853f - 0.5f, TestState(shop).RayAngle(), 1e-4f);
    EXPECT_NEAR(0.125f, TestState(shop).BackgroundOffset(0), 1e-5f);
    // The second offset moves downward and wraps to just under 1.
    EXPECT_NEAR(1.0f - 0.07725f, TestState(shop).BackgroundOffset(1), 1e-5f);

    // 0.9 seconds in all, past the half-second fade and one 0.4 stubT, so the first stub cracks:
    // two halo pulses and one more particle system for its pieces.
    shop.Update(0.4f, -999.0f, -999.0f);
    EXPECT_EQ(2u, TestState(shop).Pulses().size()) << "two halos";
    EXPECT_EQ(dust + 1, cracks->systems.size()) << "the stub's pieces";

    // Items 8 and 10 can take a star on their first place.
    shop.Update(0.2f, -999.0f, -999.0f);
    // Two more pulses, on place 1 of items 8 and 10, the places still to buy.
    ASSERT_EQ(4u, TestState(shop).Pulses().size());
    for (int item : {int(kShopItemGemCount), 10})
        EXPECT_TRUE(std::any_of(TestState(shop).Pulses().begin(), TestState(shop).Pulses().end(), [&](const CRefPtr<CSpriteShape>& p) {
            return p->position.x == shop.PlaceOf(item, 1).x && p->position.y == shop.PlaceOf(item, 1).y;
        })) << item;
    TestState(shop).CrackQueue().clear();
    // With the shop covered, a whole second passes without a new pulse.
    TestState(shop).Layout().open = false;
    shop.Update(1.0f, -999.0f, -999.0f);
    EXPECT_EQ(4u, TestState(shop).Pulses().size());
    TestState(shop).Layout().open = true;

    TestState(shop).Items().freeStars = 1;
    shop.RebuildSourceStars();
    // Plus sends the single free star to item 10, starting one spark trail.
    shop.OnClick(10, 1);
    ASSERT_EQ(1, Count(kStarFlyingToItem));
    ASSERT_EQ(1u, tails->systems.size());
    const CRefPtr<CParticleSystem> tail = tails->systems[0];
    EXPECT_GT(tail->duration, tail->elapsed);
    // Two seconds is enough for the flight to land, which ends the trail.
    shop.Update(2.0f, -999.0f, -999.0f);
    EXPECT_EQ(1, shop.ItemLevel(10));
    EXPECT_LE(tail->duration, tail->elapsed) << "landed: the tail stops";
}


// ---------------------------------------------------------------------------------
// The sand glass and the bonus pictures

std::string SkinWith(const std::string& name, const std::string& section)
{
    // Writes a skin whose [Shop] section holds the given keys, one file per name.
    const fs::path path = fs::temp_directory_path() / ("shop_skin_" + name + ".cfg");
    std::ofstream(path, std::ios::binary) << "[Shop]\n" << section;
    return path.string();
}

// Only an item the player owns marks its places to buy: one left below level 0 under
// a risen limit (as a save can leave it) shows locked, without pulses.
TEST_F(ShopInput, AnItemNotOwnedYetHasNoPlacePulsing)
{
    CRefPtr<CSpriteList> list(new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    shop.SetResources(list, CRefPtr<CTexture>(), CRefPtr<CTexture>(), nullptr);
    TestState(shop).Settings().pointersT = 0.5f;
    const int red = 5;
    // At level 12 the red item's limit has risen, yet its level is still -1: not owned.
    ASSERT_GE(TestState(shop).Items().limits[red], 1);
    ASSERT_EQ(-1, shop.ItemLevel(red));
    shop.Refresh(1, 0.0f, 12);
    shop.Update(0.6f, -999.0f, -999.0f);
    // Other buyable items still pulse, so the check below tests more than an empty list.
    ASSERT_FALSE(TestState(shop).Pulses().empty()) << "the rule items still mark theirs";
    for (const CRefPtr<CSpriteShape>& p : TestState(shop).Pulses())
        EXPECT_FALSE(p->position.x == shop.PlaceOf(red, 1).x && p->position.y == shop.PlaceOf(red, 1).y);
}

TEST(ShopSettings, SandGlassKeysComeInScreenUnitsAndMissingOnesTakeTheirDefaults)
{
    struct Case
    {
        const char* section;
        float front[3], size[2], frontT0, glassT2, note[2];
        uint32_t glass;
        float dustAlpha;
    };
    // The first case gives no keys and gets every default; the second gives every key. Texture
    // coordinates are divided by 512, so 256 gives 0.5. The values 10 20 30 128 land as 0x800A141E
    // with the fourth on top, and dust alpha 51 becomes 51/255 = 0.2.
    const Case cases[] = {
        {"", {1.5f, 50.5f, -20.0f}, {178.0f, 60.0f}, 162.0f / 512, 178.0f / 512, {1.5f, 50.5f}, 0xFF6CC8F7u, 127.0f / 255},
        {"SandboxFrontPos=869 232 -5\nSandboxFrontSize=112 38\nSandboxFrontT=0 0 10 10\nSandboxGlassT=0 0 256 10\n"
         "SandboxGlassColor=10 20 30 128\nSandboxDustColor=1 2 3 51\nSandboxNote=925 282 -21\n",
         {412.5f, 133.5f, -5.0f}, {112.0f, 38.0f}, 0.0f, 0.5f, {412.5f, 102.5f}, 0x800A141Eu, 0.2f},
    };
    // Each case writes its own file, named by its index.
    int n = 0;
    for (const Case& c : cases)
    {
        CShopSettings s;
        s.Load(SkinWith(std::to_string(n++), c.section).c_str(), "Shop");
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(c.front[k], s.sandboxFrontPos[k]) << c.section << k;
        EXPECT_FLOAT_EQ(c.size[0], s.sandboxFrontSize[0]);
        EXPECT_FLOAT_EQ(c.size[1], s.sandboxFrontSize[1]);
        EXPECT_FLOAT_EQ(c.frontT0, s.sandboxFrontT[0]);
        EXPECT_FLOAT_EQ(c.glassT2, s.sandboxGlassT[2]);
        EXPECT_FLOAT_EQ(c.note[0], s.sandboxNote[0]);
        EXPECT_FLOAT_EQ(c.note[1], s.sandboxNote[1]);
        EXPECT_EQ(c.glass, s.sandboxGlassColor);
        EXPECT_FLOAT_EQ(c.dustAlpha, s.sandboxDustAlpha);
        // Neither case sets bonusZShift, so it keeps -20.
        EXPECT_FLOAT_EQ(-20.0f, s.bonusZShift);
    }
}

// The shop screen with pictures: sprites, the dust's particles, the note's texts and
// the board's bonus maker.
class ShopPictures : public ShopInput
{
protected:
    void SetUp() override
    {
        // The base fixture's layout and items come first.
        ShopInput::SetUp();
        shop.SetResources(list, CRefPtr<CTexture>(), CRefPtr<CTexture>(), nullptr);
        // One particle manager serves both the cracks and the flight trails.
        shop.SetEffects(particles, particles, CRefPtr<CTexture>(), CRefPtr<CTexture>(), CRefPtr<CTexture>());
        shop.SetSandGlass(CRefPtr<CTexture>(), texts, screens_test::BoxFont());
        bonuses.SetRenderers(list, CRefPtr<CSpriteBatch>(), particles, list, particles, CRefPtr<CSpriteBatch>(), list);
        // The shop makes its display bonuses with this manager, whose board list is checked later
        // to stay empty.
        TestState(shop).SetBonusMaker(&bonuses);
    }
    // Throws std::bad_cast if the sand dust is not a smoke system.
    const CSmokesParticleSystem& Dust() { return dynamic_cast<const CSmokesParticleSystem&>(*TestState(shop).SandDust()); }
    uint32_t GlassAlpha() { return TestState(shop).SandShapes().at(1)->colour >> 24; }

    CRefPtr<CSpriteList> list{new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CRefPtr<CParticleSystemsManager> particles{
        new CParticleSystemsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CRefPtr<CTextSet> texts{new CTextSet(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CBonusManager bonuses;
};

// The note is a text of the string table, filled by the checked formatter: only "%d"
// takes the seconds, so a translator's stray directive shows as written.
TEST_F(ShopPictures, TheNoteShowsTheSecondsOfEachLevelAndAStrayDirectiveAsWritten)
{
    shop.Refresh(1, 0.0f, 20);
    ASSERT_TRUE(TestState(shop).SandNote());
    // The note shows 10 + 5 × level seconds: level 3 gives 25 sec.
    const char* const expected[] = {"10 sec", "15 sec", "20 sec", "25 sec", "30 sec"};
    for (int level = 0; level <= 4; ++level)
    {
        TestState(shop).SetItemLevel(kShopItemSandGlass, level, 0);
        EXPECT_EQ(expected[level], TestState(shop).SandNote()->text);
    }
    TestState(shop).SetSecondsFormat("%s%n %d%% of %x");
    TestState(shop).SetItemLevel(kShopItemSandGlass, 1, 0);
    // Only %d takes the number and %% gives a single %; %s, %n and %x stay as written.
    EXPECT_EQ("%s%n 15% of %x", TestState(shop).SandNote()->text);
    // A fresh shop with no string still starts its note with the seconds, 15 at level 1.
    EXPECT_EQ("15", CShop().SecondsNote(1).substr(0, 2)) << "without its string the note keeps its own words";
}

// Level 2: the sand glass cannot be bought yet, so glass, dust and note show dimmed
// until the reveal at the end of the fade-in of level 5 makes it available.
TEST_F(ShopPictures, TheSandGlassShowsDimmedUntilItCanBeBoughtAndFadesOutWithTheShop)
{
    TestState(shop).Items().UnlockForLevel(2);
    // disabledAlpha scales glass, dust and note while the sand glass cannot be bought.
    TestState(shop).Settings().disabledAlpha = 0.5f;
    // Opens level 5 with fade speed 2; the reveal at the half-second fade's end unlocks the sand
    // glass.
    shop.Refresh(1, 2.0f, 5);
    ASSERT_EQ(2u, TestState(shop).SandShapes().size());
    EXPECT_EQ(0.0f, TestState(shop).SandShapes()[0]->alpha) << "fading in";
    // 255 × 0.5 = 127.5 shows as glass alpha 128.
    EXPECT_EQ(128u, GlassAlpha());
    EXPECT_FLOAT_EQ(TestState(shop).Settings().sandboxDustAlpha * 0.5f, Dust().strength);
    EXPECT_EQ(128u, TestState(shop).SandNote()->colour >> 24);
    // The dust starts half a second old, so sand is already in the glass when the shop appears.
    EXPECT_FLOAT_EQ(0.5f, TestState(shop).SandDust()->elapsed) << "dust in the glass from the start";
    EXPECT_EQ("10 sec", TestState(shop).SandNote()->text);

    shop.Update(0.25f, -999.0f, -999.0f);
    // Halfway through the half-second fade, the note is at half strength.
    EXPECT_FLOAT_EQ(0.5f, TestState(shop).SandNote()->alphaFactor) << "the note follows the fade";
    shop.Update(0.25f, -999.0f, -999.0f);
    EXPECT_EQ(1, TestState(shop).Items().limits[kShopItemSandGlass]);
    EXPECT_EQ(255u, GlassAlpha());
    EXPECT_FLOAT_EQ(TestState(shop).Settings().sandboxDustAlpha, Dust().strength);
    EXPECT_EQ(255u, TestState(shop).SandNote()->colour >> 24);

    const CRefPtr<CParticleSystem> dust = TestState(shop).SandDust();
    const CRefPtr<CSpriteShape> glass = TestState(shop).SandShapes()[1];
    // Closing with a fade: the shop drops its sand shapes at once while the list keeps fading
    // them, and the dust is detached and ended.
    shop.Refresh(0, 2.0f, 5);
    EXPECT_TRUE(TestState(shop).SandShapes().empty());
    EXPECT_TRUE(glass->mortal) << "leaves the list once faded";
    EXPECT_FALSE(TestState(shop).SandDust());
    EXPECT_LE(dust->duration, dust->elapsed) << "the dust settles";
    // The note outlives the shapes: still there after 0.3 seconds, gone after 0.6.
    shop.Update(0.3f, -999.0f, -999.0f);
    ASSERT_TRUE(TestState(shop).SandNote());
    shop.Update(0.3f, -999.0f, -999.0f);
    EXPECT_FALSE(TestState(shop).SandNote());
    EXPECT_TRUE(texts->texts.empty());
}

// Owned bonus items show the bonus of their kind and level, standing on the item's
// picture; a new level replaces the picture, and closing the shop sends them all off.
TEST_F(ShopPictures, OwnedBonusesStandOnTheirItemsAtTheirLevelAndLeaveWithTheShop)
{
    // Levels for the six bonus items, 10 to 15; -1 means not owned, and such an item gets no bonus
    // object.
    const int32_t owned[6] = {-1, 2, 0, 3, 1, -1};
    for (int k = 0; k < 6; ++k)
        Item(10 + k, owned[k], 3);
    shop.Refresh(1, 2.0f, 40);
    for (int k = 0; k < 6; ++k)
    {
        const CRefPtr<CBonus>& b = TestState(shop).BonusObjects()[size_t(k)];
        ASSERT_EQ(owned[k] >= 0, bool(b)) << 10 + k;
        if (!b)
            continue;
        EXPECT_EQ(TestState(shop).Items().subIds[size_t(10 + k)], b->kind);
        EXPECT_EQ(owned[k], b->level);
        EXPECT_EQ(0, b->active) << "for show only";
        EXPECT_FLOAT_EQ(TestState(shop).Layout().pictures[size_t(10 + k)].x, b->target[0]);
        EXPECT_FLOAT_EQ(TestState(shop).Layout().pictures[size_t(10 + k)].y, b->target[1]);
    }
    // After 0.6 seconds the bonus has reached its item and is placed.
    shop.Update(0.6f, -999.0f, -999.0f);
    EXPECT_EQ(kBonusPlaced, TestState(shop).BonusObjects()[1]->state);
    EXPECT_TRUE(bonuses.bonuses.empty()) << "never on the board";

    const CRefPtr<CBonus> old = TestState(shop).BonusObjects()[1];
    // A new level makes a new bonus at that level; the old one leaves and is gone within 0.1
    // seconds.
    TestState(shop).SetItemLevel(11, 3, 0);
    EXPECT_EQ(3, TestState(shop).BonusObjects()[1]->level);
    EXPECT_EQ(kBonusLeaving, old->state);
    shop.Update(0.1f, -999.0f, -999.0f);
    EXPECT_TRUE(TestState(shop).LeavingBonuses().empty());

    // Closing with a fade sends all four owned bonuses to the leaving list, which is clear after
    // 0.6 seconds.
    shop.Refresh(0, 2.0f, 40);
    EXPECT_TRUE(std::none_of(TestState(shop).BonusObjects().begin(), TestState(shop).BonusObjects().end(), [](const CRefPtr<CBonus>& b) { return bool(b); }));
    EXPECT_EQ(4u, TestState(shop).LeavingBonuses().size());
    shop.Update(0.6f, -999.0f, -999.0f);
    EXPECT_TRUE(TestState(shop).LeavingBonuses().empty());
}

// ---------------------------------------------------------------------------------
// The shop screen on the real Shop form

class ShopScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!screens_test::GamePicturesMade())
            GTEST_SKIP() << "the game's pictures are not generated in this build";
        LoadStringTable(ORB_GAME_DIR "/Data/Txt/Strings.txt", ORB_GAME_DIR "/Data/TextID.dat");
        // Players' files go to a fresh temporary folder, which TempFolder empties first.
        screens_test::UseShippedFolders(folders, screens_test::TempFolder("ShopScreen") + "Players/");
        layout.Load(ORB_GAME_DIR "/Data/Config/Skin.cfg");
        ui = screens_test::MakeInterface(rec);
        // The form must load fully; the shop then works on this interface's Shop form.
        ASSERT_EQ(1, ui->Load(folders, layout, params));
        shop.SetInterface(ui.Get());
        TestState(shop).Settings().disabledAlpha = 0.5f;
        TestState(shop).Items().ResetItems();
    }

    // The alpha of each sprite and text colour of a tinted list (0..2), in order.
    std::vector<uint32_t> Alphas(int tinted) const
    {
        // Lists 2, 3 and 4 of the Shop form hold the tinted widgets; for each widget, sprite
        // alphas come before text alphas.
        std::vector<uint32_t> alphas;
        for (const CRefPtr<CKMWindow>& w : ui->List(FormId::Shop, 2 + tinted))
        {
            for (const CRefPtr<CSpriteShape>& sprite : w->sprites)
                alphas.push_back(sprite->colour >> 24);
            for (const CRefPtr<CText>& text : w->texts)
                alphas.push_back(text->colour >> 24);
        }
        return alphas;
    }
    // The alphas the form made the list with, each times `factor`.
    std::vector<uint32_t> Made(int tinted, float factor) const
    {
        // All of a widget's sprites share the block's single colour for that widget, so its alpha
        // repeats once per sprite; adding 0.5 rounds, so 0xFF × 0.5 gives 128.
        std::vector<uint32_t> alphas;
        const CFormBlock& block = ui->Block(FormId::Shop);
        const WidgetList& widgets = ui->List(FormId::Shop, 2 + tinted);
        for (size_t i = 0; i < widgets.size(); ++i)
        {
            for (size_t k = 0; k < widgets[i]->sprites.size(); ++k)
                alphas.push_back(uint32_t(float(block.colours[size_t(tinted)][i] >> 24) * factor + 0.5f));
            for (uint32_t colour : block.textColours[size_t(tinted)][i])
                alphas.push_back(uint32_t(float(colour >> 24) * factor + 0.5f));
        }
        return alphas;
    }

    screens_test::RecordingDevice rec;
    CDataFolders folders;
    CQuestLayout layout;
    CLevelParams params;
    CRefPtr<CInterface> ui;
    CShop shop;
};

// The time dial (item 6), the sand glass's rays and dial (item 7) and the gem count's
// digits (item 8) show at half strength while their item cannot be bought; the reveal
// at the end of the fade-in gives the gem count its colours back when its level opens it.
TEST_F(ShopScreen, TheTimeSandGlassAndGemCountWidgetsShowDimmedUntilTheirItemOpens)
{
    ASSERT_FALSE(Alphas(0).empty());
    ASSERT_FALSE(Alphas(1).empty());
    ASSERT_FALSE(Alphas(2).empty());
    // Scaling would change nothing if every alpha were 0, so these checks make sure the lists have
    // something to dim.
    EXPECT_NE(Made(2, 1.0f), Made(2, 0.5f)) << "the digits have something to dim";
    EXPECT_NE(Made(1, 1.0f), Made(1, 0.5f)) << "the rays have something to dim";
    TestState(shop).Items().UnlockForLevel(1);
    ASSERT_LT(TestState(shop).Items().limits[kShopItemTime], 1);
    ASSERT_LT(TestState(shop).Items().limits[kShopItemSandGlass], 1);
    ASSERT_LT(TestState(shop).Items().limits[kShopItemGemCount], 1);
    // Level 2 opens with fade speed 2; until the fade ends, all three items are locked.
    shop.Refresh(1, 2.0f, 2);
    EXPECT_EQ(Made(0, 0.5f), Alphas(0)) << "time dial";
    EXPECT_EQ(Made(1, 0.5f), Alphas(1)) << "rays and dial";
    EXPECT_EQ(Made(2, 0.5f), Alphas(2)) << "gem-count digits";

    // Level 2 opens the gem count, not the time.
    shop.Update(0.6f, -999.0f, -999.0f);
    // The reveal half a second in opens the gem count only.
    ASSERT_GE(TestState(shop).Items().limits[kShopItemGemCount], 1);
    ASSERT_LT(TestState(shop).Items().limits[kShopItemTime], 1);
    EXPECT_EQ(Made(2, 1.0f), Alphas(2));
    EXPECT_EQ(Made(0, 0.5f), Alphas(0));

    shop.Refresh(0, 0.0f, 2);
    TestState(shop).Items().UnlockForLevel(3);
    // Opens level 3 at once; the time item is open there too.
    shop.Refresh(1, 0.0f, 3);
    EXPECT_EQ(Made(0, 1.0f), Alphas(0)) << "an open item shows as the form made it";
    EXPECT_EQ(Made(2, 1.0f), Alphas(2));
    // The expected factor for the sand glass follows its limit at level 3.
    EXPECT_EQ(Made(1, TestState(shop).Items().limits[kShopItemSandGlass] < 1 ? 0.5f : 1.0f), Alphas(1));
}

// The empty-source label over the star source shows exactly while no free star is
// left: taken by a press, back when a star lands at the source.
TEST_F(ShopScreen, TheEmptySourceLabelShowsWhileNoFreeStarIsLeft)
{
    // Widget 2 of the Shop form is the empty-source label.
    const CRefPtr<CKMWindow> label = ui->Widget(FormId::Shop, 2);
    ASSERT_TRUE(label);
    TestState(shop).Items().UnlockForLevel(12);
    TestState(shop).Items().freeStars = 1;
    shop.Refresh(1, 0.0f, 12);
    EXPECT_EQ(0, label->visible);
    const ShopRect source = TestState(shop).Layout().source;
    shop.OnMouseDown(source.x, source.y);
    EXPECT_EQ(0, shop.FreeStars());
    EXPECT_EQ(1, label->visible);
    // The star is still in flight, so the free count and the label stay as they were.
    shop.OnMouseUp(source.x, source.y);  // dropped on the source: flies back
    EXPECT_EQ(1, label->visible);
    // Up to four seconds for the star to land.
    for (int i = 0; i < 200 && shop.FreeStars() == 0; ++i)
        shop.Update(0.02f, -999.0f, -999.0f);
    EXPECT_EQ(1, shop.FreeStars());
    EXPECT_EQ(0, label->visible);
}

}  // namespace

namespace
{

// A slot that cannot be bought yet looks locked and ignores the player: its frame,
// anchor and plus show dimmed and the plus takes no input, the hover says it is not
// available yet, and neither a click on it nor a star dropped on it buys anything.
TEST_F(ShopScreen, ALockedSlotLooksLockedAndIgnoresEveryClick)
{
    // Texts are loaded so that the hover description holds the item's name.
    ASSERT_EQ(ShopTextsResult::Read, TestState(shop).Items().LoadTexts(ORB_GAME_DIR "/Data/Txt/Shop.txt"));
    TestState(shop).Items().UnlockForLevel(3);
    const int red = 5, open = kShopItemGemCount;
    ASSERT_LT(TestState(shop).Items().limits[red], 1) << "the red totem is for sale from the fourth level";
    ASSERT_GE(TestState(shop).Items().limits[open], 1);
    TestState(shop).Items().freeStars = 2;
    shop.Refresh(1, 0.0f, 3);
    // 0.6 seconds lets the fade end and the reveal run before the widgets are checked.
    shop.Update(0.6f, -999.0f, -999.0f);

    // The shop form's item lists: anchors, pluses and frames.
    for (int list : {5, 6, 7})
    {
        const WidgetList& widgets = ui->List(FormId::Shop, list);
        ASSERT_GT(widgets.size(), size_t(open));
        // Lists 5, 6 and 7 each hold one widget per item, indexed by item number; a locked item's
        // widget gets half alpha.
        EXPECT_EQ(0x80FFFFFFu, widgets[size_t(red)]->colour) << "list " << list;
        EXPECT_EQ(0xFFFFFFFFu, widgets[size_t(open)]->colour) << "list " << list;
    }
    EXPECT_FALSE(ui->List(FormId::Shop, 6)[size_t(red)]->TakesInput()) << "no lit plus";
    EXPECT_TRUE(ui->List(FormId::Shop, 6)[size_t(open)]->TakesInput());

    const ShopRect picture = TestState(shop).Layout().pictures[size_t(red)];
    // An update with the pointer on the red picture makes the description show that item.
    shop.Update(0.0f, picture.x, picture.y);
    const CRefPtr<CKMWindow> description = ui->Widget(FormId::Shop, 1);
    ASSERT_TRUE(description);
    const CRefPtr<CText> said = static_cast<CKMStatic*>(description.Get())->MainText();
    ASSERT_TRUE(said);
    EXPECT_NE(std::string::npos, said->text.find("Red Totem")) << said->text;
    EXPECT_NE(std::string::npos, said->text.find("Not available yet")) << said->text;

    EXPECT_EQ(0, shop.OnClick(red, 1)) << "the plus";
    EXPECT_EQ(0, shop.OnClick(red, 0)) << "the minus";
    // Pressing the locked picture takes no star from it.
    shop.OnMouseDown(picture.x, picture.y);
    EXPECT_EQ(2, shop.FreeStars());
    EXPECT_EQ(0, shop.CountStars() - shop.FreeStars()) << "no star left the source";

    // A star dragged from the source and dropped on the slot goes back.
    const ShopRect source = TestState(shop).Layout().source;
    shop.OnMouseDown(source.x, source.y);
    ASSERT_EQ(1, shop.FreeStars());
    // Released over the locked slot, the star flies back to the source.
    shop.OnMouseUp(picture.x, picture.y);
    for (const CRefPtr<CShopStar>& star : TestState(shop).Stars())
        EXPECT_TRUE(!star || star->state != kStarFlyingToItem) << "no star flies to the slot";
    // Five seconds of updates for the star to land.
    for (int i = 0; i < 100; ++i)
        shop.Update(0.05f, -999.0f, -999.0f);
    EXPECT_EQ(2, shop.FreeStars());
    EXPECT_LT(shop.ItemLevel(red), 1);
}


// An item that a save left below level 0 under a limit that has risen is not for
// sale either: it shows dimmed like any locked item, frame, plus and stubs, and a
// minus shows inactive while its item holds no star to take back.
TEST_F(ShopScreen, AnItemNotOwnedYetAndAMinusWithNothingToTakeBackLookInactive)
{
    const int red = 5, flash = 13, open = kShopItemGemCount;
    // At level 6 both items' limits have risen, but both levels are then set to -1.
    TestState(shop).Items().UnlockForLevel(6);
    ASSERT_GE(TestState(shop).Items().limits[red], 1);
    ASSERT_GE(TestState(shop).Items().limits[flash], 1);
    TestState(shop).Items().levels[red] = TestState(shop).Items().levels[flash] = -1;  // as a save may hold them
    TestState(shop).Items().freeStars = 1;
    shop.Refresh(1, 0.0f, 6);
    for (int list : {5, 6, 7})
    {
        const WidgetList& widgets = ui->List(FormId::Shop, list);
        ASSERT_GT(widgets.size(), size_t(flash));
        EXPECT_EQ(0x80FFFFFFu, widgets[size_t(red)]->colour) << "list " << list;
        EXPECT_EQ(0x80FFFFFFu, widgets[size_t(flash)]->colour) << "list " << list;
        EXPECT_EQ(0xFFFFFFFFu, widgets[size_t(open)]->colour) << "list " << list;
    }
    EXPECT_FALSE(ui->List(FormId::Shop, 6)[size_t(red)]->TakesInput());
    // Every stub of the red totem, its open place's too, shows at half strength.
    int dimmedStubs = 0;
    // Stubs count as dimmed at alpha 0x7F; there must be at least as many as the two items' top
    // levels together.
    for (const CRefPtr<CSpriteShape>& stub : TestState(shop).Stubs())
        if ((stub->colour >> 24) == 0x7F)
            ++dimmedStubs;
    EXPECT_GE(dimmedStubs, TestState(shop).Items().maxLevels[red] + TestState(shop).Items().maxLevels[flash]);

    const CRefPtr<CKMForm> form = ui->Form(FormId::Shop);
    ASSERT_TRUE(form);
    // An item's minus control is found by its id, kIdShopTakeFirst plus the item.
    const CRefPtr<CKMWindow> minus = form->FindChild(kIdShopTakeFirst + open);
    ASSERT_TRUE(minus);
    EXPECT_FALSE(minus->TakesInput()) << "nothing to take back";
    // A plus on the open item, then updates until its star lands at level 1, give the minus a star
    // to take.
    ASSERT_EQ(1, shop.OnClick(open, 1));
    for (int i = 0; i < 100 && shop.ItemLevel(size_t(open)) < 1; ++i)
        shop.Update(0.05f, -999.0f, -999.0f);
    ASSERT_EQ(1, shop.ItemLevel(size_t(open)));
    EXPECT_TRUE(minus->TakesInput()) << "a star to take back";
    // Minus lowers the level at once, leaving nothing to take back.
    ASSERT_EQ(1, shop.OnClick(open, 0));
    EXPECT_FALSE(minus->TakesInput());
}

} // namespace
