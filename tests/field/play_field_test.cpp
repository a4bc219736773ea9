// The play field: construction and resets, level rules in both difficulties,
// the event queue and its reordering, the board shake, cell and board-space
// conversions, colour picks with the steel chance, input gates and statistics.
#include "field/PlayField.h"

#include "board/Level.h"
#include "board/Terminator.h"
#include "effects/Sandbox.h"
#include "engine/Log.h"
#include "engine/MotionPath.h"
#include "platform/crt.h"
#include "hud/QuestLayout.h"
#include "tests/field/play_field_test_state.h"
#include "tests/totems/totems_manager_test_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Each test gets a field built over a caps manager that has no device or buffers. The field is
// handed the addresses of `layout` and `fillRate`, so tests can change those members and have
// later resets see the change.
class PlayFieldTest : public ::testing::Test
{
protected:
    PlayFieldTest()
        : manager(new CCapsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()))
    {
        // Seeding before the field is built makes its random draws repeat from run to run, so the
        // colour and steel counts below always land the same.
        crt::srand(11);
        // `field` is declared after `layout` and `fillRate`, so it is destroyed first and the two
        // pointers it holds stay valid while it goes.
        field.reset(new CPlayField(manager, &layout, nullptr, nullptr, &fillRate));
    }

    // A resting, active token in the cell.
    CRefPtr<CCap> Put(int32_t column, int32_t row, int32_t colour)
    {
        CRefPtr<CCap> cap;
        const Vec3 p = field->CellToScreen(column, row, false);
        field->CapList().CreateCap(cap, colour, 0, p.x, p.y, 0.0f, field->TokenRadius(), 1, field->Origin()[0],
                                   field->Origin()[1], field->Origin()[2]);
        // Tokens start placed and active so that the swap and idle checks accept them. The swap
        // test then turns these flags off one at a time to see each one rejected.
        cap->placement = CCap::kPlaced;
        cap->active = 1;
        field->PlaceToken(column, row, cap);
        return cap;
    }

    // Only the codes are kept, so two queues compare with EXPECT_EQ however their args and tips
    // differ.
    static std::vector<int32_t> Codes(const std::vector<CPlayFieldEvent>& events)
    {
        std::vector<int32_t> out;
        for (const auto& e : events)
            out.push_back(e.code);
        return out;
    }

    CQuestLayout layout;
    float fillRate = 0.5f;
    CRefPtr<CCapsManager> manager;
    std::unique_ptr<CPlayField> field;
};

TEST_F(PlayFieldTest, ConstructionGivesAnEmptyBoardWithLevelOneRules)
{
    EXPECT_EQ(8, field->Columns());
    EXPECT_EQ(8, field->Rows());
    ASSERT_EQ(8u, field->Cells().size());
    for (const auto& row : field->Cells())
    {
        ASSERT_EQ(8u, row.size());
        for (const auto& cell : row)
            EXPECT_FALSE(cell.IsValid());
    }
    // Level one leaves colour 1 out; the first row of the level-rules table expects the same five
    // colours.
    EXPECT_EQ((std::vector<int32_t>{0, 2, 3, 4, 5}), field->CapsSet());
    EXPECT_EQ(LevelKind::Plain, field->Mode());
    EXPECT_EQ(CPlayField::kFillLevel, field->FillPending());
    EXPECT_EQ(5, field->GemsToCollect());
    EXPECT_EQ(8, field->GemRequestTarget());
    EXPECT_EQ(0, field->SandFlightEnabled()) << "set by resets only, cleared again by the constructor";
    // The panel starts switched off; the sand glass has a heap with the player's fill rate.
    EXPECT_EQ(0, field->Fader()->active);
    // The fader holds 36 vertices, counted here as nine groups of four.
    EXPECT_EQ(9u, field->Fader()->vertices.size() / 4);
    ASSERT_TRUE(field->Sandbox()->heap);
    EXPECT_EQ(40, field->Sandbox()->heap->columns);
    EXPECT_FLOAT_EQ(0.5f, field->Sandbox()->heap->drainRate);
    EXPECT_EQ(1, field->Sandbox()->heap->drainOn);
    // The width of 640 is eight columns of 80. That cell size is seen in CellsAndBoardSpace, where
    // origin 0 puts cell (0,0) at 40,-40.
    EXPECT_FLOAT_EQ(-144.5f, field->Totems().BoardGeometry()->x);
    EXPECT_FLOAT_EQ(640.0f, field->Totems().BoardGeometry()->width);
}

TEST_F(PlayFieldTest, ResetsTakeTheLayoutOnlyInTheirOwnKinds)
{
    // A cell of 45 puts its centres off the pixel grid: the origin moves half a unit.
    layout.cellWidth = 45.0f;
    layout.cellHeight = 44.0f;
    // The path's total is read back as 0.5, the third argument, and not as the segment's length of
    // 5.
    layout.sandPath.ResetLinear(Vec3{0, 0, 0}, Vec3{-3, 4, 0}, 0.5f);
    // A normal-play reset reads the layout and sets the sand flight flag, which the constructor
    // had left at 0.
    field->Reset(CPlayField::kPlayNormal);
    EXPECT_FLOAT_EQ(0.5f, field->Sandbox()->sandPath.total) << "the sand leaves the glass by the layout's path";
    EXPECT_FLOAT_EQ(-144.0f, field->Origin()[0]);
    EXPECT_FLOAT_EQ(367.5f, field->Origin()[1]);
    EXPECT_FLOAT_EQ(-144.5f, field->BaseOrigin()[0]);
    EXPECT_EQ(1, field->SandFlightEnabled());

    Put(2, 3, 1);
    field->PushEvent(kEventScored);
    layout.cellWidth = 10.0f;
    field->Reset(7);  // another kind keeps the geometry, clears the board
    EXPECT_FLOAT_EQ(45.0f, field->CellWidth());
    EXPECT_FLOAT_EQ(-144.0f, field->Origin()[0]);
    EXPECT_FALSE(field->Cells()[3][2].IsValid());
    EXPECT_TRUE(field->CapList().caps.empty());
    // The reset also empties the caps manager's looks, not only the field's own token list.
    EXPECT_TRUE(manager->looks.empty());
    EXPECT_TRUE(field->Events().empty());
    EXPECT_EQ(7, field->PlayKind());

    // This kind reads the layout again, so the width of 10 that kind 7 ignored now takes effect;
    // the board stays 8 by 8.
    field->Reset(CPlayField::kPlayLayoutOnlyLast);
    EXPECT_FLOAT_EQ(10.0f, field->CellWidth());
    EXPECT_EQ(8u, field->Cells().size());
}

TEST_F(PlayFieldTest, LevelRulesByNumberInBothModes)
{
    struct Case
    {
        int32_t level;
        int32_t hard;
        std::vector<int32_t> colours;
        float steelChance;
        int32_t steelCount;
        float lockChance;
        int32_t lockCount;
    };
    // In normal mode the colour count goes from five at level 1 to six at 4 and seven at 9. Hard
    // mode has all seven at level 1, and at level 14 it has a higher steel chance (0.0065 against
    // 0.006) and two locks instead of one.
    const Case cases[] = {
        {1, 0, {0, 2, 3, 4, 5}, 0.0f, 0, 0.0f, 0},
        {4, 0, {0, 1, 2, 3, 4, 5}, 0.0f, 0, 0.0f, 0},
        {6, 0, {0, 1, 2, 3, 4, 5}, 0.0f, 0, 0.0035f, 1},
        {9, 0, {0, 1, 2, 3, 4, 5, 6}, 0.0f, 0, 0.0065f, 1},
        {14, 0, {0, 1, 2, 3, 4, 5, 6}, 0.006f, 1, 0.0115f, 1},
        {1, 1, {0, 1, 2, 3, 4, 5, 6}, 0.0f, 0, 0.0f, 0},
        {14, 1, {0, 1, 2, 3, 4, 5, 6}, 0.0065f, 1, 0.016f, 2},
        {33, 1, {0, 1, 2, 3, 4, 5, 6}, 0.035f, 4, 0.0445f, 4},
    };
    for (const Case& c : cases)
    {
        // The mode is set before the rules for each case are worked out.
        field->SetHardMode(c.hard);
        field->SetupLevelRules(c.level);
        const std::string what = "level " + std::to_string(c.level) + (c.hard ? " hard" : "");
        EXPECT_EQ(c.colours, field->CapsSet()) << what;
        EXPECT_NEAR(c.steelChance, field->SteelChance(), 1e-6f) << what;
        EXPECT_EQ(c.steelCount, field->SteelCount()) << what;
        EXPECT_NEAR(c.lockChance, field->LockChance(), 1e-6f) << what;
        EXPECT_EQ(c.lockCount, field->LockCount()) << what;
    }
}

TEST_F(PlayFieldTest, LevelFilesReplaceTheValuesTheyGive)
{
    const std::string fixtures = std::string(ORB_FIXTURES_DIR) + "/";
    // Hard mode: a file's chances grow by a quarter, its counts shrink to two thirds.
    field->SetHardMode(1);
    // The level-number rules go in first; the file then overrides only the values it gives.
    field->SetupLevelRules(3);
    ASSERT_EQ(1, field->LoadLevel(fixtures + "level_steel_and_locks.lvl"));
    // The normal-mode run below shows the file's own steel values of 0.02 and 9. Hard mode turns
    // them into 0.02 × 1.25 = 0.025 and 9 × 2 / 3 = 6.
    EXPECT_NEAR(0.025f, field->SteelChance(), 1e-6f);
    EXPECT_EQ(6, field->SteelCount());
    EXPECT_NEAR(0.05f, field->LockChance(), 1e-6f);
    EXPECT_EQ(2, field->LockCount());
    EXPECT_EQ(7, field->GemsToPlace());
    EXPECT_EQ(7, field->GemsToCollect());
    EXPECT_EQ(7u, field->CapsSet().size()) << "no SET: the colours of the level number stay";
    ASSERT_TRUE(field->Level());
    EXPECT_EQ(0, field->Level()->isDefault);

    ASSERT_EQ(1, field->LoadLevel(fixtures + "level_one_steel_three_colours.lvl"));
    EXPECT_EQ(0, field->SteelCount());
    // A file with a SET replaces the colour list with its own three colours.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), field->CapsSet());

    // Normal mode takes the file's values as they are.
    field->SetHardMode(0);
    field->SetupLevelRules(3);
    ASSERT_EQ(1, field->LoadLevel(fixtures + "level_steel_and_locks.lvl"));
    EXPECT_NEAR(0.02f, field->SteelChance(), 1e-6f);
    EXPECT_EQ(9, field->SteelCount());

    // A missing file leaves every default in place.
    SetLogFile((::testing::TempDir() + "play_field_level.log").c_str());
    field->SetupLevelRules(20);
    const float steel = field->SteelChance();
    // Gems to collect is set to 5 first, so the check below shows the failed load leaves it alone.
    CPlayFieldTestState(*field).SetGemsToCollect(5);
    EXPECT_EQ(0, field->LoadLevel(fixtures + "no_such_level.lvl"));
    SetLogFile("");
    EXPECT_FLOAT_EQ(steel, field->SteelChance());
    EXPECT_EQ(7u, field->CapsSet().size());
    EXPECT_EQ(5, field->GemsToCollect());
}

TEST_F(PlayFieldTest, DeferredEventsGoLastInTheirOrder)
{
    struct Case
    {
        std::vector<int32_t> queue;
        std::vector<int32_t> expected;
    };
    // Codes 5, 7 and 6 move behind every other code, in that order: all 5s, then 7s, then 6s. For
    // example, 6, 6, 3, 7 becomes 3, 7, 6, 6. Any other codes keep their relative order, and a
    // queue with none of the three stays as it was.
    const Case cases[] = {
        {{2, 5, 7, 1, 5, 6}, {2, 1, 5, 5, 7, 6}},
        {{6, 7, 5}, {5, 7, 6}},
        {{1, 2, 13, 4}, {1, 2, 13, 4}},
        {{6, 6, 3, 7}, {3, 7, 6, 6}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        auto queue = [&] {
            field->ClearEvents();
            for (size_t i = 0; i < c.queue.size(); ++i)
            {
                CPlayFieldEvent e;
                e.code = c.queue[i];
                e.arg = int32_t(i);  // the position it was queued at
                field->PushEvent(e);
            }
        };
        queue();
        // The return value is the whole queue's length, even when nothing moves (4 for the third
        // case) and 0 when the queue is empty.
        EXPECT_EQ(int(c.queue.size()), field->DeferEvents());
        EXPECT_EQ(c.expected, Codes(field->Events()));
        // The game takes them in the same order and leaves the queue empty.
        queue();
        // Taking the events gives the same order as deferring them.
        EXPECT_EQ(c.expected, Codes(field->TakeEvents()));
        EXPECT_TRUE(field->Events().empty());
    }
    // Events of one code keep their order: the two 5s of the first case.
    field->ClearEvents();
    for (int32_t code : {5, 1, 5})
    {
        CPlayFieldEvent e;
        e.code = code;
        e.arg = int32_t(field->Events().size());
        field->PushEvent(e);
    }
    field->DeferEvents();
    // Each arg holds the position the event was queued at. After deferring 5, 1, 5, the two 5s sit
    // in slots 1 and 2 with args 0 and 2, so equal codes keep their order.
    EXPECT_EQ(0, field->Events()[1].arg);
    EXPECT_EQ(2, field->Events()[2].arg);
}

TEST_F(PlayFieldTest, TipEventStopsTheSandAndRestartsTheTipClock)
{
    CPlayFieldTestState(*field).SetTutorialTimer(12.0f);
    // Posting queues one tip event with arg 0, records the step and page, sets the tip clock to 0
    // and stops the sand from draining.
    field->PostEvent13(TutorialTip::Timer, CPlayField::kTipPageFirst);
    ASSERT_EQ(1u, field->Events().size());
    EXPECT_EQ(kEventTip, field->Events()[0].code);
    EXPECT_EQ(0, field->Events()[0].arg);
    EXPECT_EQ(TutorialTip::Timer, field->Events()[0].tip);
    EXPECT_EQ(TutorialTip::Timer, field->TutorialStep());
    EXPECT_EQ(CPlayField::kTipPageFirst, field->TutorialDetail());
    EXPECT_FLOAT_EQ(0.0f, field->TutorialTimer());
    EXPECT_EQ(0, field->Sandbox()->heap->drainOn);

    // A tip only recorded does the same without an event, and keeps the queue.
    CPlayFieldTestState(*field).SetTutorialTimer(3.0f);
    // The drain is switched back on so the next check proves RecordTip stops it by itself.
    field->Sandbox()->heap->drainOn = 1;
    field->RecordTip(TutorialTip::Totem, CPlayField::kTipTotemPageOpen);
    ASSERT_EQ(1u, field->Events().size());
    EXPECT_EQ(TutorialTip::Timer, field->Events()[0].tip);
    EXPECT_EQ(TutorialTip::Totem, field->TutorialStep());
    EXPECT_EQ(CPlayField::kTipTotemPageOpen, field->TutorialDetail());
    EXPECT_FLOAT_EQ(0.0f, field->TutorialTimer());
    EXPECT_EQ(0, field->Sandbox()->heap->drainOn);
}

TEST_F(PlayFieldTest, FrenzyQueuesItsEventShakesAndCounts)
{
    CPlayFieldTestState(*field).SetFrenzy(true);
    // Two calls queue code 3 twice and count two operations in both quest totals and level
    // counters. Each call kicks the shake, but its amplitude stops at 8.
    CPlayFieldTestState(*field).SetFrenzy(true);
    EXPECT_EQ((std::vector<int32_t>{3, 3}), Codes(field->Events()));
    EXPECT_EQ(CSandHeap::kPouring, field->Sandbox()->heap->mode);
    EXPECT_FLOAT_EQ(8.0f, field->Shake().amplitude) << "kicks add up to the maximum only";
    EXPECT_EQ(2, field->Counters().questTotals.GetInt(kCounterOperations));
    EXPECT_EQ(2, field->Counters().level.GetInt(kCounterOperations));
    EXPECT_EQ(0, field->Counters().setAside.GetInt(kCounterOperations));
    // Leaving frenzy puts the heap back into building mode but leaves the queued events in place.
    CPlayFieldTestState(*field).SetFrenzy(false);
    EXPECT_EQ(CSandHeap::kBuilding, field->Sandbox()->heap->mode);
    EXPECT_EQ(2u, field->Events().size());

    // The shake dies away over one second and reports its end once.
    int ends = 0;
    // Sixty frames of 1/50 s make 1.2 s, more than the one-second decay. Update returns 1 on only
    // one of these frames.
    for (int i = 0; i < 60; ++i)
    {
        ends += field->Shake().Update(1.0f / 50.0f);
        const Vec3 o = field->Shake().Offset();
        // A squared offset of at most 64 keeps the shake within the amplitude of 8.
        EXPECT_LE(o.x * o.x + o.y * o.y, 64.0f + 1e-3f);
    }
    EXPECT_EQ(1, ends);
    EXPECT_EQ(0, field->Shake().active);
    EXPECT_FLOAT_EQ(0.0f, field->Shake().Offset().x);
}

TEST_F(PlayFieldTest, CellsAndBoardSpace)
{
    // With origin 0, cell (0,0) has its centre at 40,-40. Cells are 80 units wide, and rows go
    // towards negative y.
    CPlayFieldTestState(*field).SetOrigin(0.0f, 0.0f);
    Vec3 p = field->CellToScreen(0, 0, false);
    EXPECT_FLOAT_EQ(40.0f, p.x);
    EXPECT_FLOAT_EQ(-40.0f, p.y);
    EXPECT_EQ((CCellPos{0, 0}), field->ScreenToCell(p.x, p.y));

    CPlayFieldTestState(*field).SetOrigin(-144.5f, 367.5f);
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t column = 0; column < 8; ++column)
        {
            p = field->CellToScreen(column, row, true);
            EXPECT_EQ((CCellPos{column, row}), field->ScreenToCell(p.x, p.y)) << column << "," << row;
            // Any point inside the cell, not only its centre.
            EXPECT_EQ((CCellPos{column, row}), field->ScreenToCell(p.x + 39.0f, p.y - 39.0f));
        }
    // Points off the board give cells off the board.
    EXPECT_EQ((CCellPos{-1, -1}), field->ScreenToCell(-150.0f, 370.0f));
    // 641 is one unit past the 640-unit board, so column and row both come out as 8.
    EXPECT_EQ((CCellPos{8, 8}), field->ScreenToCell(-144.5f + 641.0f, 367.5f - 641.0f));

    // Without the origin, the centres have x 40, 200, 120 and y -40, -40, -280. Their means are
    // 120 and -120.
    p = field->CellsCentre({{0, 0}, {2, 0}, {1, 3}}, false);
    EXPECT_FLOAT_EQ(120.0f, p.x);
    EXPECT_FLOAT_EQ(-120.0f, p.y);
    p = field->CellsCentre({{0, 0}}, true);
    // With the origin, the centre of cell (0,0) moves to 40 + (-144.5) = -104.5.
    EXPECT_FLOAT_EQ(-104.5f, p.x);
}

TEST_F(PlayFieldTest, ColourPicksFollowTheSteelChance)
{
    field->SetColourSet({0, 3, 6});
    CPlayFieldTestState(*field).SetSteel(0.0f, field->SteelCount());
    // With a steel chance of 0, every pick has to land on a colour of the set, so the count at
    // index 100 stays zero.
    std::vector<int> seen(101, 0);
    for (int i = 0; i < 3000; ++i)
        ++seen[size_t(field->PickNewColour())];
    EXPECT_EQ(0, seen[100]);
    for (int c : {0, 3, 6})
        EXPECT_NEAR(1000, seen[size_t(c)], 150) << c;

    CPlayFieldTestState(*field).SetSteel(0.25f, field->SteelCount());
    int steel = 0;
    for (int i = 0; i < 4000; ++i)
        steel += field->PickNewColour() == CCap::kSteel ? 1 : 0;
    // 4000 picks at a chance of 0.25 give about 1000 steel.
    EXPECT_NEAR(1000, steel, 150);

    field->SetColourSet({4});
    CPlayFieldTestState(*field).SetSteel(0.0f, field->SteelCount());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(4, field->PickNewColour());

    // Certain steel: every pick is steel until the limit is reached, then the
    // colour set answers at once.
    CPlayFieldTestState(*field).SetSteel(1.0f, 2);
    // With a chance of 1 and a limit of 2, a count of 1 is still under the limit, so steel is
    // picked. A count of 2 reaches the limit, and the only colour in the set, 4, comes back.
    EXPECT_EQ(CCap::kSteel, field->PickNewColour());
    EXPECT_EQ(CCap::kSteel, field->PickNewColourWithinLimit(1));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(4, field->PickNewColourWithinLimit(2));
    field->SetColourSet({});
    EXPECT_EQ(0, field->PickNewColourWithinLimit(2)) << "an empty colour set gives green, not a crash";
}

TEST_F(PlayFieldTest, SwapsNeedARestingActiveUnlockedToken)
{
    CRefPtr<CCap> cap = Put(3, 4, 2);
    EXPECT_TRUE(field->IsSwappable(3, 4));
    EXPECT_FALSE(field->IsSwappable(4, 4)) << "empty cell";
    // Column -1 and row 8 both lie off the 8 by 8 board.
    EXPECT_FALSE(field->IsSwappable(-1, 4));
    EXPECT_FALSE(field->IsSwappable(3, 8));
    cap->lockCount = 1;
    EXPECT_FALSE(field->IsSwappable(3, 4));
    cap->lockCount = 0;
    cap->state = CCap::kMoving;
    EXPECT_FALSE(field->IsSwappable(3, 4));
    cap->state = CCap::kResting;
    cap->active = 0;
    EXPECT_FALSE(field->IsSwappable(3, 4));
}

TEST_F(PlayFieldTest, IdleOnlyWhenEveryCellRests)
{
    // An empty board counts as idle unless the check also asks that every cell be filled.
    EXPECT_TRUE(field->IsIdle(false));
    EXPECT_FALSE(field->IsIdle(true)) << "empty cells";
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c)
            Put(c, r, (c + r) % 5);
    EXPECT_TRUE(field->IsIdle(true));
    field->Cells()[2][2]->state = CCap::kMoving;
    EXPECT_FALSE(field->IsIdle(false));
    field->Cells()[2][2]->state = CCap::kResting;
    // A pending totem request keeps the field from being idle even though every token rests.
    field->Totems().RequestTotem(3);
    EXPECT_FALSE(field->IsIdle(false));
}

TEST_F(PlayFieldTest, InputLockAndGemGoal)
{
    // In normal play the lock also stops the sand from draining, and unlocking starts it again.
    field->SetInputLock(1);
    EXPECT_EQ(1, field->InputLocked());
    EXPECT_EQ(0, field->InputOpen());
    EXPECT_EQ(0, field->Sandbox()->heap->drainOn);
    field->SetInputLock(0);
    EXPECT_EQ(1, field->InputOpen());
    EXPECT_EQ(1, field->Sandbox()->heap->drainOn);

    // Outside normal play only the lock flag changes.
    field->SetMode(LevelKind::Memory);
    field->SetInputLock(1);
    EXPECT_EQ(1, field->InputLocked());
    EXPECT_EQ(1, field->InputOpen());
    EXPECT_EQ(1, field->Sandbox()->heap->drainOn);

    // Zero gems left meets the goal, except during the Wrong tutorial step or in layout-only play.
    CPlayFieldTestState(*field).SetGemsToCollect(0);
    EXPECT_TRUE(field->IsGemGoalReached());
    CPlayFieldTestState(*field).SetTutorialStep(TutorialTip::Wrong);
    EXPECT_FALSE(field->IsGemGoalReached());
    CPlayFieldTestState(*field).SetTutorialStep(TutorialTip::None);
    CPlayFieldTestState(*field).SetPlayKind(CPlayField::kPlayLayoutOnly);
    EXPECT_FALSE(field->IsGemGoalReached());

    CPlayFieldTestState(*field).SetPlayKind(CPlayField::kPlayNormal);
    CTotemsManagerTestState(field->Totems()).SetSelectedColour(2).SetReady(0).SetShieldMode(1);
    // Cancelling clears the selected colour and the shield, sets the cancelled flag and closes
    // input.
    field->CancelSelection();
    EXPECT_EQ(1, field->SelectionCancelled());
    EXPECT_EQ(0, field->InputOpen());
    EXPECT_FALSE(field->Totems().ShieldOn());
    EXPECT_EQ(-1, field->Totems().SelectedColour());
}

TEST_F(PlayFieldTest, GroupStatisticsCountUnlockedAndFreedTokens)
{
    CRefPtr<CCap> a = Put(0, 0, 1), b = Put(1, 0, 1), c = Put(2, 0, 1), d = Put(3, 0, 1);
    c->lockCount = 1;
    d->lockCount = 2;
    // A locked token counts only when the group breaks it.
    field->AddGroupStats(4, {a, b, c, d},
                         {CTerminator::kAddNormal, CTerminator::kAddNormal, CTerminator::kAddBreak,
                          CTerminator::kAddUnlockAll});
    EXPECT_EQ(3, field->Counters().questTotals.GetInt(kCounterTokens));
    EXPECT_EQ(1, field->Counters().level.GetInt(kCounterGroups));
    EXPECT_EQ(4, field->Counters().level.GetInt(kCounterBiggestGroup));
    // c still has its lock, and its flag is now 0, so only a and b count: 3 + 2 = 5 tokens.
    field->AddGroupStats(3, {a, b, c}, {0, 0, 0});
    EXPECT_EQ(5, field->Counters().questTotals.GetInt(kCounterTokens));
    EXPECT_EQ(2, field->Counters().questTotals.GetInt(kCounterGroups));
    EXPECT_EQ(4, field->Counters().questTotals.GetInt(kCounterBiggestGroup)) << "the largest group is kept";
    // A pair changes the token count only.
    field->AddGroupStats(2, {a, b}, {0, 0});
    // The pair adds its two tokens (5 + 2 = 7) but no group, so the count of groups stays at 2.
    EXPECT_EQ(7, field->Counters().level.GetInt(kCounterTokens));
    EXPECT_EQ(2, field->Counters().level.GetInt(kCounterGroups));
    // None of these calls touches the set-aside counters.
    EXPECT_EQ(0, field->Counters().setAside.GetInt(kCounterTokens));
}

} // namespace
