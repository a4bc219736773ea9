// The board's side of the bonuses: a gem on a matched token flies to the gem
// bar and is counted; each bonus kind's activation (shake, solidarity targets,
// the activation counter); and the bonus events the board carries out (cells
// hit, new hosts, time and advice, redirects).
#include "board_play_fixture.h"

#include "bonuses/BonusGem.h"
#include "bonuses/BonusManager.h"
#include "hud/GemsBuffer.h"
#include "tests/field/play_field_test_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using board_play::BoardPlay;

// No line anywhere; rows of four colours.
using board_play::kQuiet;

// The board gets a bonus manager and a gem bar. Build(n) makes a new field, so tests that rebuild
// inside a loop call Attach again to reattach both.
class BonusBoard : public BoardPlay
{
protected:
    void SetUp() override
    {
        BoardPlay::SetUp();
        Attach();
    }

    void Attach()
    {
        // The fill request is queued before the manager and bar are attached. SetBoard later
        // overrides the tokens.
        field->RequestFill(CPlayField::kFillRandom);
        bonuses = CRefPtr<CBonusManager>(new CBonusManager());
        gemBar = CRefPtr<CGemsBuffer>(new CGemsBuffer());
        field->SetBonusManager(bonuses);
        field->SetGemsBuffer(gemBar);
    }

    // The gem is placed at the token's screen position, which is the token's position plus the
    // field origin. It is tied to the token and marked, as a match would leave it.
    CRefPtr<CBonus> GiveGem(const CRefPtr<CCap>& cap)
    {
        CRefPtr<CBonus> gem;
        bonuses->CreateGem(gem, cap->colour, 1);
        // Token positions are relative to the field origin, so the origin is added to get the
        // point where the gem sits on screen.
        const float x = cap->position[0] + field->Origin()[0], y = cap->position[1] + field->Origin()[1];
        gem->Place(x, y, field->Origin()[2], cap->radius, cap->column, cap->row);
        cap->SetHeld(gem);
        cap->marked = 1;
        return gem;
    }

    // A plain bonus of the kind on the token, placed, as the manager keeps it.
    CRefPtr<CBonus> GiveBonus(const CRefPtr<CCap>& cap, int32_t kind, int32_t level)
    {
        CRefPtr<CBonus> b(new CBonus());
        b->kind = kind;
        b->level = level;
        // Its position is zero because only the cell matters for activation. AddBonus puts it on
        // the manager's list, where activation and events can find it.
        b->Place(0.0f, 0.0f, 0.0f, cap->radius, cap->column, cap->row);
        bonuses->AddBonus(b);
        cap->SetHeld(b);
        return b;
    }

    // Activations are read from the quest totals, so one double-counted activation shows up as 2.
    int32_t Activations() const { return field->Counters().questTotals.GetInt(kCounterBonuses); }

    // Tokens still on the board and active, as a picture: '.' for gone.
    int32_t CountActive() const
    {
        // Empty cells and inactive tokens both add nothing, so a token taken by a terminator drops
        // the count even while it still sits in its cell.
        int32_t n = 0;
        for (const auto& row : field->Cells())
            for (const CRefPtr<CCap>& cap : row)
                n += cap && cap->active ? 1 : 0;
        return n;
    }

    CRefPtr<CBonusManager> bonuses;
    CRefPtr<CGemsBuffer> gemBar;
};

// Row 7 "22234563" matches the three colour-2 tokens at columns 0 to 2. The gem rides column 1, so
// the match breaks its token.
TEST_F(BonusBoard, GemOnAMatchedTokenFliesToTheBarAndIsCounted)
{
    std::vector<std::string> board = kQuiet;
    board[7] = "22234563";
    SetBoard(board);
    CPlayFieldTestState(*field).SetGemsToCollect(3);
    const CRefPtr<CBonus> gem = GiveGem(field->Cells()[7][1]);
    const CBonusGem* g = dynamic_cast<const CBonusGem*>(gem.Get());
    ASSERT_TRUE(g);

    bool flew = false;
    // The loop stops when the goal drops from 3. The destination is checked on the first frame the
    // gem is in its effect state, which is when it starts to fly.
    for (int i = 0; i < 600 && field->GemsToCollect() == 3; ++i)
    {
        Frame();
        if (gem->state == kBonusEffect && !flew)
        {
            flew = true;
            // The first gem to fly aims at the bar's anchor for its colour, count 1.
            Vec3 anchor{0, 0, 0};
            gemBar->GetCellAnchor(anchor, 2, 1);
            EXPECT_FLOAT_EQ(anchor.x, g->destination[0]);
            EXPECT_FLOAT_EQ(anchor.y, g->destination[1]);
            EXPECT_EQ(1, Activations());
        }
    }
    EXPECT_TRUE(flew);
    EXPECT_EQ(2, field->GemsToCollect());
    ASSERT_EQ(1u, gemBar->collected.size());
    EXPECT_EQ(2, gemBar->collected[0]);
    EXPECT_EQ(kBonusDone, gem->state);
    // One more frame lets the manager drop the finished gem. The activation count stays at 1 after
    // landing.
    Frame();
    EXPECT_EQ(bonuses->bonuses.end(), std::find(bonuses->bonuses.begin(), bonuses->bonuses.end(), gem));
    EXPECT_EQ(1, Activations());
}

// The winning move may break more gem tokens than the level still asks for:
// the bar stops at the goal, the count at 0, and the level is won.
TEST_F(BonusBoard, GemsPastTheGoalAreNotCounted)
{
    // The bar holds 5 cells and is prefilled with 5 − left gems. With left 1, for example, 4 are
    // prefilled and 3 gems break, but only one is added: collected stays at 5 and the goal at 0 in
    // every case.
    const struct
    {
        int32_t left, broken;
    } cases[] = {{1, 3}, {2, 3}, {3, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.left << " left, " << c.broken << " broken");
        Build(7);
        Attach();
        std::vector<std::string> board = kQuiet;
        board[7] = "22234563";
        SetBoard(board);
        gemBar->SetTotalCells(5);
        // The prefilled gems use colour 0. The gems on row 7 are colour 2, so the two kinds stay
        // apart.
        for (int32_t i = 0; i < 5 - c.left; ++i)
            gemBar->AddGem(0);
        CPlayFieldTestState(*field).SetGemsToCollect(c.left);
        std::vector<CRefPtr<CBonus>> gems;
        for (int32_t i = 0; i < c.broken; ++i)
            gems.push_back(GiveGem(field->Cells()[7][size_t(i)]));

        const auto landed = [&gems] {
            return std::all_of(gems.begin(), gems.end(), [](const CRefPtr<CBonus>& g) { return g->state == kBonusDone; });
        };
        for (int i = 0; i < 600 && !landed(); ++i)
            Frame();
        ASSERT_TRUE(landed());
        EXPECT_EQ(0, field->GemsToCollect());
        EXPECT_EQ(5u, gemBar->collected.size());
        EXPECT_TRUE(field->IsGemGoalReached());
    }
}

// Gems already in their effect state count as flying whatever their colour. The new gem aims at
// anchor flying + 1: 1 with none flying, 3 with two.
TEST_F(BonusBoard, GemAimsPastTheGemsAlreadyFlying)
{
    SetBoard(kQuiet);
    for (int32_t flying : {0, 2})
    {
        SCOPED_TRACE(flying);
        // Each round starts with an empty manager, so the flying count is exact.
        bonuses->ClearBonuses();
        for (int32_t i = 0; i < flying; ++i)
        {
            CRefPtr<CBonus> other;
            bonuses->CreateGem(other, 5, 1);  // any colour counts
            other->state = kBonusEffect;
        }
        CRefPtr<CBonus> gem = GiveGem(field->Cells()[3][3]);
        field->ActivateBonus(gem);
        Vec3 anchor{0, 0, 0};
        gemBar->GetCellAnchor(anchor, field->Cells()[3][3]->colour, flying + 1);
        EXPECT_FLOAT_EQ(anchor.x, dynamic_cast<CBonusGem*>(gem.Get())->destination[0]);
        // The hold is released so the next round's GiveGem finds the same token free.
        field->Cells()[3][3]->held.Reset();
    }
}

// Each case rebuilds the field, so the counter and the shake start from zero. Every kind counts
// one activation and is marked finished. Only TNT and flash shake the board: 2.0 at TNT level 0,
// 2.5 at level 2, and 3.0 for flash level 4.
TEST_F(BonusBoard, EveryKindCountsOneActivationAndBlastsShake)
{
    struct Case
    {
        int32_t kind;
        int32_t level;
        float kick;
    };
    for (const Case& k : {Case{kBonusTNT, 0, 2.0f}, Case{kBonusTNT, 2, 2.5f}, Case{kBonusFlash, 4, 3.0f},
                          Case{kBonusTime, 1, 0.0f}, Case{kBonusAdviser, 1, 0.0f}, Case{kBonusScore, 0, 0.0f},
                          Case{kBonusSolidarity, 0, 0.0f}, Case{kBonusGem, 0, 0.0f}})
    {
        SCOPED_TRACE(k.kind * 10 + k.level);
        Build(5);
        Attach();
        SetBoard(kQuiet);
        const CRefPtr<CBonus> b = GiveBonus(field->Cells()[2][2], k.kind, k.level);
        field->ActivateBonus(b);
        EXPECT_EQ(1, Activations());
        EXPECT_EQ(1, b->finished);
        EXPECT_FLOAT_EQ(k.kick, field->Shake().amplitude);
    }
}

TEST_F(BonusBoard, SolidarityTakesItsColourAndMoreWithLevel)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> board;
        int32_t column, row, level;
        int32_t removed;
        std::vector<std::pair<int, int>> kept;  // cells (column, row) left active
    };
    // Seven tokens of colour 0 (the carrier among them).
    const std::vector<std::string> seven = {"00456345", "56345634", "34563406", "56045634",
                                            "34563456", "56305634", "34560456", "06345634"};
    const std::vector<std::string> two = {"34563456", "56345634", "34563456", "56340634",
                                          "34563456", "56345634", "34563456", "56345630"};
    const std::vector<std::string> steel = {"34563456", "5s345634", "34563456", "56340634",
                                            "34563456", "56345634", "345634s6", "56345634"};
    const std::vector<std::string> block = {"34563456", "56345634", "34563456", "56300634",
                                            "34543456", "56345634", "34563456", "56345634"};
    const std::vector<std::string> corner = {"03456345", "56345634", "34563456", "56345634",
                                             "34563456", "56345634", "34563456", "56345630"};
    for (const Case& k : {
             // The fields are name, board, carrier column, row, level, tokens removed, and cells
             // kept. Only the level-1 steel case keeps its two steel tokens at (1,1) and (6,6):
             // level 1 removes the carrier alone, while level 2 removes it and both steel tokens,
             // 3 in all.
             Case{"level 0 spares a third of seven", seven, 1, 0, 0, 5, {}},
             Case{"level 0 takes both of two", two, 4, 3, 0, 2, {}},
             Case{"level 1 takes steel only from 2", steel, 4, 3, 1, 1, {{1, 1}, {6, 6}}},
             Case{"level 2 takes steel too", steel, 4, 3, 2, 3, {}},
             // The block (3..5, 2..4) holds 9 tokens, two of them colour 0 already.
             Case{"level 3 clears the block first", block, 4, 3, 3, 9, {}},
             // A corner's block is 2 x 2; the other colour-0 token goes too.
             Case{"level 3 in a corner", corner, 0, 0, 3, 5, {}},
         })
    {
        SCOPED_TRACE(k.name);
        Build(11);
        Attach();
        SetBoard(k.board);
        const int32_t before = CountActive();
        const CRefPtr<CCap> carrier = field->Cells()[size_t(k.row)][size_t(k.column)];
        // The cases only hold if the carrier is colour 0, so a wrong board picture stops the case
        // here.
        ASSERT_EQ(0, carrier->colour);
        const CRefPtr<CBonus> b = GiveBonus(carrier, kBonusSolidarity, k.level);
        field->ActivateBonus(b);
        // Each removed token gets exactly one terminator, so the drop in the active count must
        // equal the terminator count.
        EXPECT_EQ(k.removed, before - CountActive());
        EXPECT_EQ(size_t(k.removed), terminators->active.size());
        for (const auto& cell : k.kept)
            EXPECT_TRUE(field->Cells()[size_t(cell.second)][size_t(cell.first)]->active);
        EXPECT_EQ(1, Activations());
    }
}

// The hits cover an emptied cell (6,6), an inactive token (5,5), three cells off the board, and
// two live tokens, (2,2) and the locked (4,4). Only those last two get terminators.
TEST_F(BonusBoard, CellHitsRemoveOnlyLiveTokensOnTheBoard)
{
    SetBoard(kQuiet);
    field->Cells()[4][4]->SetLockCount(1);
    field->Cells()[5][5]->active = 0;
    field->PlaceToken(6, 6, CRefPtr<CCap>());
    const int32_t before = CountActive();
    for (const auto& cell :
         std::vector<std::pair<int, int>>{{6, 6}, {5, 5}, {-1, 2}, {8, 0}, {3, 9}, {2, 2}, {4, 4}})
        bonuses->events.push_back(BonusEvent(kBonusEventCellHit, 1, cell.first, cell.second));
    field->HandleBonusEvents();

    ASSERT_EQ(2u, terminators->active.size());
    EXPECT_EQ(before - 2, CountActive());
    EXPECT_FALSE(field->Cells()[2][2]);
    // The locked token stays in its cell; its terminator only takes the chain.
    ASSERT_TRUE(field->Cells()[4][4]);
    // Terminators follow hit order, so index 1 belongs to the locked token at (4,4).
    EXPECT_EQ(0, terminators->active[1]->flags[0]);
    // Only the unlocked token counts as removed.
    EXPECT_EQ(1, field->Counters().questTotals.GetInt(kCounterTokens));
}

// A bonus without a host is set on a plain token and falls to it. Its target x is the host's
// screen x, and it is made active again.
TEST_F(BonusBoard, BonusNeedingAHostMovesToAPlainTokenOrLeaves)
{
    SetBoard(kQuiet);
    CRefPtr<CBonus> b(new CBonus());
    b->kind = kBonusTNT;
    bonuses->AddBonus(b);
    bonuses->events.push_back(BonusEvent(kBonusEventNeedsHost));
    bonuses->events.back().object = b;
    b->active = 0;
    field->HandleBonusEvents();
    EXPECT_EQ(kBonusFalling, b->state);
    EXPECT_EQ(1, b->active);
    CRefPtr<CCap> host = field->Cells()[size_t(b->row)][size_t(b->column)];
    ASSERT_TRUE(host);
    EXPECT_EQ(b, host->held);
    EXPECT_FLOAT_EQ(host->position[0] + field->Origin()[0], b->target[0]);

    // No plain token left: every one is locked.
    for (const auto& row : field->Cells())
        for (const CRefPtr<CCap>& cap : row)
            cap->SetLockCount(1);
    CRefPtr<CBonus> homeless(new CBonus());
    bonuses->AddBonus(homeless);
    bonuses->events.push_back(BonusEvent(kBonusEventNeedsHost));
    bonuses->events.back().object = homeless;
    field->HandleBonusEvents();
    EXPECT_EQ(kBonusLeaving, homeless->state);
    EXPECT_FLOAT_EQ(0.5f, homeless->motionDuration);
}

// Each case resets the events, the adviser and the cancelled flag. Time pays 10 s at value 0 and
// 20 s at value 2, and advice lasts 20 s. With the selection-cancelled flag set, neither is paid.
TEST_F(BonusBoard, TimeAndAdviceArePaidOnlyWhilePlaying)
{
    std::vector<std::string> board = kQuiet;
    board[7] = "22324563";  // one move: the 3 and the third 2 swap
    SetBoard(board);
    struct Case
    {
        int32_t kind, value, cancelled;
        int32_t timeEvents;
        float seconds;
        float advice;
    };
    for (const Case& k : {Case{kBonusEventTimeArrived, 0, 0, 1, 10.0f, 0.0f},
                          Case{kBonusEventTimeArrived, 2, 0, 1, 20.0f, 0.0f},
                          Case{kBonusEventTimeArrived, 2, 1, 0, 0.0f, 0.0f},
                          Case{kBonusEventAdviserArrived, 1, 0, 0, 0.0f, 20.0f},
                          Case{kBonusEventAdviserArrived, 1, 1, 0, 0.0f, 0.0f}})
    {
        SCOPED_TRACE(k.kind * 100 + k.value * 10 + k.cancelled);
        field->ClearEvents();
        field->Adviser().Reset();
        CPlayFieldTestState(*field).SetSelectionCancelled(k.cancelled);
        bonuses->events.clear();
        bonuses->events.push_back(BonusEvent(k.kind, k.value));
        field->HandleBonusEvents();
        ASSERT_EQ(size_t(k.timeEvents), field->Events().size());
        if (k.timeEvents)
        {
            EXPECT_EQ(kEventBonusTime, field->Events()[0].code);
            EXPECT_FLOAT_EQ(k.seconds, field->Events()[0].seconds);
        }
        // Only remaining advice is checked: the time cases leave it at 0 after the reset.
        EXPECT_FLOAT_EQ(k.advice, field->Adviser().remaining);
        // Advice points at the tokens of the board's moves at once.
        EXPECT_EQ(k.advice > 0.0f, !field->Adviser().groupArrowPlaces.empty());
    }
}

// Of these three events only the shake shows: amplitude 0.75 with value 12. The TNT fired event
// carries no cells, so it adds no board event and no terminator.
TEST_F(BonusBoard, RedirectShakesTheBoard)
{
    SetBoard(kQuiet);
    bonuses->events.push_back(BonusEvent(kBonusEventSolidarityRedirect, 0, 0, 0, 12.0f));
    bonuses->events.push_back(BonusEvent(kBonusEventPlaced, 0, 0, 0, 12.0f));
    bonuses->events.push_back(BonusEvent(kBonusEventTntFired));
    field->HandleBonusEvents();
    EXPECT_FLOAT_EQ(0.75f, field->Shake().amplitude);
    EXPECT_TRUE(field->Events().empty());
    EXPECT_TRUE(terminators->active.empty());
}

} // namespace
