// The refill: falls into gaps with their timing, new tokens from above the
// board, steel and lock limits, the bounded re-rolls, the forced line test of
// long cascades, gems on new tokens, the level layout's colours, and the
// hand-off of a falling bonus.
#include "board_play_fixture.h"

#include "bonuses/BonusGem.h"
#include "bonuses/BonusManager.h"
#include "bonuses/BonusSolidarity.h"
#include "render/SharedBuffers.h"
#include "saves/QuestSave.h"
#include "tests/field/play_field_test_state.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{

using board_play::BoardPlay;

// A full board whose rows alternate two patterns of four colours, so no three tokens of one colour
// line up across or down.
const std::vector<std::string> kFull = {"34563456", "56345634", "34563456", "56345634",
                                        "34563456", "56345634", "34563456", "56345634"};

class RefillTest : public BoardPlay
{
protected:
    void SetUp() override
    {
        BoardPlay::SetUp();
        field->RequestFill(CPlayField::kFillRandom);
    }

    // Takes column then row, the reverse of the Cells()[row][column] indexing.
    void Empty(int32_t column, int32_t row)
    {
        field->RemoveTokenAt(column, row);
    }

    // Counts the non-empty cells that pass the test; empty cells are skipped.
    int Count(bool (*test)(const CCap&)) const
    {
        int n = 0;
        for (const auto& row : field->Cells())
            for (const CRefPtr<CCap>& cell : row)
                n += cell && test(*cell) ? 1 : 0;
        return n;
    }

    // A hand-made level record: the layout rows, 'x' elsewhere.
    CLevel& Layout(const std::vector<std::string>& begin)
    {
        field->SetLevel(CRefPtr<CLevel>(new CLevel()));
        CLevel& l = *field->Level();
        l.isDefault = 0;
        l.beginRows = begin;
        // Pads the layout to the board's eight rows.
        while (l.beginRows.size() < 8)
            l.beginRows.push_back("xxxxxxxx");
        // The fill mode switches to the level so the next Refill reads these rows; the record is
        // returned so a test can add groups, locks or gems before that Refill.
        field->RequestFill(CPlayField::kFillLevel);
        return l;
    }
};

TEST_F(RefillTest, AColumnFallsIntoItsGapAndANewTokenDropsFromAboveTheBoard)
{
    SetBoard(kFull);
    // Empties the bottom cell of column 3, so the seven tokens above each fall one row.
    Empty(3, 7);
    std::vector<CRefPtr<CCap>> column;
    for (int r = 0; r < 7; ++r)
        column.push_back(field->Cells()[size_t(r)][3]);
    field->Refill(0, 0);
    // One cell of 80 under an acceleration of 2000: sqrt(160 / 2000), about 0.283 seconds; falling
    // tokens take 1.1 times that, about 0.311.
    const float t = std::sqrt(2.0f * 80.0f / 2000.0f);
    for (int r = 0; r < 7; ++r)
    {
        const CRefPtr<CCap>& cap = column[size_t(r)];
        // The token from row r now sits in row r + 1, with its previous row kept.
        EXPECT_TRUE(field->Cells()[size_t(r + 1)][3] == cap) << r;
        EXPECT_EQ(r + 1, cap->row);
        EXPECT_EQ(r, cap->previousRow);
        EXPECT_EQ(CCap::kMoving, cap->state);
        EXPECT_EQ(0, cap->active);
        EXPECT_NEAR(1.1f * t, cap->pathDuration, 1e-5f);
    }
    const CRefPtr<CCap>& fresh = field->Cells()[0][3];
    ASSERT_TRUE(fresh);
    // Two to three cells above the top row's centre.
    const float top = field->CellToScreen(3, 0, false).y;
    // The new token starts between top + 160 and top + 240, that is two to three cells above the
    // top row's centre.
    EXPECT_GE(fresh->position[1], top + 2.0f * 80.0f);
    EXPECT_LE(fresh->position[1], top + 3.0f * 80.0f);
    EXPECT_EQ(CCap::kPlaced, fresh->placement);
    EXPECT_EQ(1, fresh->arrival);
    EXPECT_EQ(1, fresh->midpointArmed);
    EXPECT_EQ(1, fresh->look->lightAllowed);
    Vec3 end;
    // Its path ends at the top row's centre.
    fresh->path.GetPoint(end, fresh->pathDuration);
    EXPECT_NEAR(top, end.y, 1e-3f);
    // Nothing else moved.
    EXPECT_EQ(CCap::kResting, field->Cells()[7][2]->state);
}

TEST_F(RefillTest, AnEmptyColumnFillsFromTheBottomEachTokenOneToTwoCellsHigher)
{
    SetBoard(kFull);
    for (int r = 0; r < 8; ++r)
        Empty(5, r);
    field->Refill(0, 0);
    // Going up the column, each token starts 80 to 160 above the one below it, so the drop-in is
    // spread out.
    for (int r = 7; r > 0; --r)
    {
        const float below = field->Cells()[size_t(r)][5]->position[1];
        const float above = field->Cells()[size_t(r - 1)][5]->position[1];
        EXPECT_GE(above - below, 80.0f);
        EXPECT_LE(above - below, 160.0f);
    }
}

TEST_F(RefillTest, TokensDroppingInShowNothingAboveTheBoardsTopEdge)
{
    SetBoard(kFull);
    for (int r = 0; r < 8; ++r)
        Empty(5, r);
    field->Refill(0, 0);
    Frame();
    // The board's top edge is the origin's y.
    const float top = field->Origin()[1];
    int hidden = 0;
    for (int r = 0; r < 8; ++r)
    {
        const CCapFrame& look = *field->Cells()[size_t(r)][5]->look;
        CVertex v[4];
        uint16_t indices[6];
        // A false return means the token draws nothing this frame; those count as hidden.
        if (!caps->WriteCapQuad(look, v, indices, 0))
        {
            ++hidden;
            continue;
        }
        for (const CVertex& corner : v)
            EXPECT_LE(corner.y, top) << r;
    }
    EXPECT_GT(hidden, 0) << "the column's upper tokens start well above the board";
}

// What the tokens dropping in carry is cut at the same edge: a gem's halo and big
// flares and a bonus's shapes show nothing above the board's top, and a gem's flight
// shows whole.
TEST_F(RefillTest, GemsAndBonusesDroppingInShowNothingAboveTheBoardsTopEdge)
{
    CRefPtr<CBonusManager> bonuses(new CBonusManager());
    field->SetBonusManager(bonuses);
    SetBoard(kFull);
    for (int r = 0; r < 8; ++r)
        Empty(5, r);
    // Gems to place, so that the refilled column brings at least one gem.
    CPlayFieldTestState(*field).SetGemsToPlace(8);
    field->Refill(0, 0);
    CRefPtr<CBonus> solidarity;
    bonuses->CreateBonus(solidarity, kBonusSolidarity, 2, 0, 1);
    ASSERT_TRUE(solidarity);
    // The solidarity bonus goes on the top cell of the column, the one that starts highest above
    // the board.
    field->Cells()[0][5]->SetHeld(CRefPtr<CCapRider>(solidarity));
    Frame();

    const float top = field->Origin()[1];
    std::vector<CRefPtr<CSpriteShape>> shapes;
    CBonusGem* gem = nullptr;
    for (const CRefPtr<CBonus>& bonus : bonuses->bonuses)
        if (bonus->kind == kBonusGem)
        {
            gem = static_cast<CBonusGem*>(bonus.Get());
            // The halo and both big flares of each gem on the board.
            shapes.insert(shapes.end(), {gem->halo, gem->bigFlares[0], gem->bigFlares[1]});
        }
    ASSERT_NE(nullptr, gem) << "the column brings gems";
    const CBonusSolidarity& s = static_cast<const CBonusSolidarity&>(*solidarity);
    shapes.insert(shapes.end(), s.body.begin(), s.body.end());
    shapes.insert(shapes.end(), s.rings.begin(), s.rings.end());
    int reachingAbove = 0;
    for (const CRefPtr<CSpriteShape>& shape : shapes)
    {
        ASSERT_TRUE(shape);
        CVertex quad[4];
        uint16_t indices[6];
        shape->WriteQuad(quad, indices, 0);
        // Counts the shapes whose unclipped quad reaches above the top edge.
        reachingAbove += std::any_of(quad, quad + 4, [top](const CVertex& v) { return v.y > top; }) ? 1 : 0;
        std::vector<CVertex> drawn;
        // AppendClippedQuad cuts the quad at the shape's clipTop; every vertex it keeps lies
        // within 1e-3 of the top edge or below it.
        AppendClippedQuad(quad, shape->clipTop, drawn);
        for (const CVertex& v : drawn)
            EXPECT_LE(v.y, top + 1e-3f);
    }
    EXPECT_GT(reachingAbove, 0) << "the shapes start above the board";

    // Collected, the gem flies to the gem bar whole.
    gem->Activate();
    for (const CRefPtr<CSpriteShape>& shape : {gem->halo, gem->bigFlares[0], gem->bigFlares[1]})
        EXPECT_EQ(kNoClipTop, shape->clipTop);
    bonuses->ClearBonuses();
    field->SetBonusManager({});
}

TEST_F(RefillTest, SteelAndLocksStayWithinTheirLimits)
{
    struct Case
    {
        float steelChance;
        int32_t steelCount;
        float lockChance;
        int32_t lockCount;
        int steel;
        int locked;
    };
    // Chance 1 with count 2 places exactly 2 steel; a lock chance of 1 with count 3 places 3
    // locks; a steel chance of 0.5 with count 4 still reaches 4 over 64 cells, while a lock count
    // of 0 places no locks even at chance 1.
    for (const Case& k : {Case{1.0f, 2, 0.0f, 5, 2, 0}, Case{0.0f, 0, 1.0f, 3, 0, 3}, Case{0.5f, 4, 1.0f, 0, 4, 0}})
    {
        // Each case starts from an empty board, so the whole board is a single refill under that
        // case's limits.
        field->Reset(CPlayField::kPlayNormal);
        field->RequestFill(CPlayField::kFillRandom);
        CPlayFieldTestState(*field).SetSteel(k.steelChance, k.steelCount);
        CPlayFieldTestState(*field).SetLocks(k.lockChance, k.lockCount);
        field->Refill(0, 0);
        EXPECT_EQ(k.steel, Count([](const CCap& c) { return c.colour == CCap::kSteel; }));
        EXPECT_EQ(k.locked, Count([](const CCap& c) { return c.lockCount > 0; }));
        // No token is both steel and locked.
        EXPECT_EQ(0, Count([](const CCap& c) { return c.colour == CCap::kSteel && c.lockCount > 0; }));
    }
}

TEST_F(RefillTest, ReRollsForNoLineAndAMoveAreBoundedAndLeaveAMove)
{
    // One colour always lines up and two rarely leave no line: the roll gives
    // up on lines and keeps a board with a move.
    for (const std::vector<int32_t>& colours : {std::vector<int32_t>{2}, std::vector<int32_t>{1, 2}})
    {
        field->Reset(CPlayField::kPlayNormal);
        field->RequestFill(CPlayField::kFillRandom);
        field->SetColourSet(colours);
        field->Refill(1, 1);
        // All 64 cells are still filled after the re-rolls give up.
        EXPECT_EQ(64u, field->CapList().caps.size());
        EXPECT_TRUE(field->MatchGrid().HasMove(3, false));
    }
    // With enough colours the roll is kept from lines and leaves a move.
    field->Reset(CPlayField::kPlayNormal);
    field->RequestFill(CPlayField::kFillRandom);
    field->SetColourSet({0, 1, 2, 3, 4});
    field->Refill(1, 1);
    // Five colours are enough for a board without lines that still has a move.
    EXPECT_FALSE(field->MatchGrid().HasLine(3, false));
    EXPECT_TRUE(field->MatchGrid().HasMove(3, false));
}

TEST_F(RefillTest, LongCascadesOnFewColoursKeepNewTokensFromLines)
{
    for (unsigned seed = 1; seed <= 10; ++seed)
    {
        crt::srand(seed);
        field->Reset(CPlayField::kPlayNormal);
        field->RequestFill(CPlayField::kFillRandom);
        field->SetColourSet({0, 1, 2, 3, 4, 5});
        // A cascade counter of 10 counts as a long cascade for the refill.
        CPlayFieldTestState(*field).SetCascadeCounter(10);
        field->Refill(0, 0);
        EXPECT_FALSE(field->MatchGrid().HasLine(3, false)) << seed;
    }
}

TEST_F(RefillTest, NewTokensGetGemsByTheLevelsRatio)
{
    CRefPtr<CBonusManager> bonuses(new CBonusManager());
    field->SetBonusManager(bonuses);
    struct Case
    {
        int gaps;
        int32_t gemsToPlace;
        int marked;
    };
    // In these cases the marked count is the number of gaps divided by three, rounded down, and
    // never more than the gems left to place: 2, 3 and 6 gaps with 5 gems give 0, 1 and 2; 6 gaps
    // with 1 gem give 1.
    for (const Case& k : {Case{2, 5, 0}, Case{3, 5, 1}, Case{6, 5, 2}, Case{6, 1, 1}, Case{3, 0, 0}})
    {
        SetBoard(kFull);
        // Empties the first cells of the top row, so each gap gets one new token.
        for (int c = 0; c < k.gaps; ++c)
            Empty(c, 0);
        CPlayFieldTestState(*field).SetGemsToPlace(k.gemsToPlace);
        field->Refill(0, 0);
        const int marked = Count([](const CCap& c) { return c.marked != 0; });
        EXPECT_EQ(k.marked, marked) << k.gaps;
        // Each marked token uses one of the gems left to place.
        EXPECT_EQ(k.gemsToPlace - k.marked, field->GemsToPlace());
        // Each marked token holds one gem bonus, and no other bonus exists.
        EXPECT_EQ(size_t(marked), bonuses->bonuses.size());
        for (const auto& row : field->Cells())
            for (const CRefPtr<CCap>& cell : row)
                if (cell->marked)
                {
                    ASSERT_TRUE(cell->held);
                    EXPECT_EQ(kBonusGem, HeldBonus(cell->held)->kind);
                }
        bonuses->ClearBonuses();
    }
    field->SetBonusManager({});
}

TEST_F(RefillTest, LayoutLettersShareColoursAndGroupsNeverMix)
{
    field->SetColourSet({0, 1, 2, 3, 4});
    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        crt::srand(seed);
        field->Reset(CPlayField::kPlayNormal);
        // Lower-case letters share one colour each: 'a' in columns 0, 1, 4 and 5, and 'b' in
        // columns 2, 3, 6 and 7 of row 0; 'x' rows are drawn freely.
        CLevel& l = Layout({"aabbaabb", "AAAABBBB", "xxxxxxxx", "BBBBAAAA"});
        l.groupLetters = {'A', 'B'};
        // Group A may use two colours and group B three.
        l.groupSizes = {2, 3};
        field->Refill(1, 1);
        const auto colour = [this](int c, int r) { return field->Cells()[size_t(r)][size_t(c)]->colour; };
        EXPECT_EQ(colour(0, 0), colour(1, 0));
        EXPECT_EQ(colour(0, 0), colour(5, 0));
        EXPECT_EQ(colour(2, 0), colour(7, 0));
        EXPECT_NE(colour(0, 0), colour(2, 0));
        std::set<int32_t> a, b;
        for (int c = 0; c < 4; ++c)
        {
            a.insert(colour(c, 1));
            a.insert(colour(c + 4, 3));
            b.insert(colour(c + 4, 1));
            b.insert(colour(c, 3));
        }
        // Each group stays within its size of colours and the two groups share none.
        EXPECT_LE(a.size(), 2u);
        EXPECT_LE(b.size(), 3u);
        for (int32_t x : a)
            EXPECT_EQ(0u, b.count(x)) << seed;
    }
}

TEST_F(RefillTest, LayoutFixesColoursSteelLocksGemsAndFixedTokens)
{
    CLevel& l = Layout({"0123456s"});
    // Two locks on the token in row 0, column 1.
    l.lockRows = {"-2------", "--------", "--------", "--------",
                  "--------", "--------", "--------", "--------"};
    l.fixedRows = {"f-------"};
    l.gemRows = {"---g----"};
    CPlayFieldTestState(*field).SetGemsToPlace(5);
    field->Refill(1, 1);
    // The locked token of colour 1 shows as 'b'; all other colours and the steel token stand as
    // laid out.
    EXPECT_EQ("0b23456s", Picture().substr(0, 8));
    EXPECT_EQ(2, field->Cells()[0][1]->lockCount);
    EXPECT_EQ(1, field->Cells()[0][0]->fixed);
    EXPECT_EQ(0, field->Cells()[0][1]->fixed);
    EXPECT_EQ(1, field->Cells()[0][3]->marked);
    // The gem set by the layout uses one of the five to place, leaving 4.
    EXPECT_EQ(4, field->GemsToPlace());
}

TEST_F(RefillTest, ALayoutThatAlwaysHoldsALineIsStillAccepted)
{
    // Fixed colours in a line can never be drawn without it: past the bound a
    // layout with a move stands, and the cascade search removes the line.
    Layout({"111xxxxx"});
    field->Refill(1, 1);
    // Past the re-roll bound the fixed line stays, since the layout still has a move.
    EXPECT_EQ("111", Picture().substr(0, 3));
    EXPECT_TRUE(field->MatchGrid().HasMove(3, false));
}

TEST_F(RefillTest, TheTotemTipsLayoutGivesLetterAThePowerTotemsColour)
{
    field->SetColourSet({0, 2, 4, 6});
    field->Totems().SetLevel(6, 1);
    CPlayFieldTestState(*field).SetTutorialStep(TutorialTip::Totem);
    Layout({"axaxaxax"});
    field->Refill(1, 1);
    // Every 'a' in the layout takes colour 6 in this tutorial step.
    for (int c = 0; c < 8; c += 2)
        EXPECT_EQ(6, field->Cells()[0][size_t(c)]->colour);
    EXPECT_EQ(6, field->TutorialColour());
}

TEST_F(RefillTest, AShuffleBringsItsFixedTokensBackInTheirCells)
{
    CRefPtr<CBonusManager> bonuses(new CBonusManager());
    field->SetBonusManager(bonuses);
    // An 8 by 8 grid of saved cells, indexed row then column, with two cells preset.
    std::vector<std::vector<CSavedCell>> kept(8, std::vector<CSavedCell>(8));
    CSavedCell& fixedCell = kept[2][5];
    fixedCell.random = 0;
    fixedCell.colour = 3;
    fixedCell.lockCount = 2;
    CSavedCell& gemCell = kept[6][1];
    gemCell.random = 0;
    gemCell.colour = 4;
    gemCell.marked = 1;
    CPlayFieldTestState(*field).SetSavedCells(kept);
    field->RequestFill(CPlayField::kFillSavedCells);
    CPlayFieldTestState(*field).SetGemsToPlace(3);
    field->Refill(1, 1);
    const CRefPtr<CCap>& a = field->Cells()[2][5];
    EXPECT_EQ(3, a->colour);
    EXPECT_EQ(2, a->lockCount);
    EXPECT_EQ(1, a->fixed);
    const CRefPtr<CCap>& b = field->Cells()[6][1];
    EXPECT_EQ(4, b->colour);
    EXPECT_EQ(1, b->marked);
    ASSERT_TRUE(b->held);
    EXPECT_EQ(kBonusGem, HeldBonus(b->held)->kind);
    // Only the preset cells carry gems; the gem is taken back from those to place.
    EXPECT_EQ(1, Count([](const CCap& c) { return c.marked != 0; }));
    // 3 gems to place, less the one from the preset cell, leaves 2.
    EXPECT_EQ(2, field->GemsToPlace());
    // Both preset cells come back fixed, the gem cell included.
    EXPECT_EQ(2, Count([](const CCap& c) { return c.fixed != 0; }));
    bonuses->ClearBonuses();
    field->SetBonusManager({});
}

TEST_F(RefillTest, ARestoredSaveRefillsItsBoardAndItsTotemState)
{
    CQuestSave save;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            save.grids[0][size_t(r)][size_t(c)] = kFull[size_t(r)][size_t(c)] - '0' + 1;
    save.grids[0][0][0] = -(2 + 1);  // a gem on a token of colour 2
    save.grids[1][4][4] = 3;         // three locks
    save.grids[4][7][7] = 1;         // fixed
    save.totemShield = 1;
    save.totemIndex = 5;
    field->SetSavedQuest(&save);
    field->RequestFill(CPlayField::kFillQuestSave);
    // Steel chance is set to 0.5 with the count kept; the restore from the save must bring it back
    // to 0.
    CPlayFieldTestState(*field).SetSteel(0.5f, field->SteelCount());
    field->Refill(1, 1);
    std::string expected;
    for (const std::string& row : kFull)
        expected += row + "\n";
    // The gem token at row 0, column 0 shows its colour 2.
    expected[0] = '2';
    // Row 4 starts at 4 * 9 because each row has a newline; the token there is colour 3 and,
    // locked, shows as 'd'.
    expected[4 * 9 + 4] = char('a' + (kFull[4][4] - '0'));
    EXPECT_EQ(expected, Picture());
    EXPECT_EQ(3, field->Cells()[4][4]->lockCount);
    EXPECT_EQ(1, field->Cells()[0][0]->marked);
    EXPECT_EQ(1, field->Cells()[7][7]->fixed);
    EXPECT_EQ(0, field->Cells()[7][6]->fixed);
    EXPECT_TRUE(field->Totems().ShieldOn());
    EXPECT_FLOAT_EQ(0.0f, field->SteelChance());
    // The save's totem index 5 is the only call waiting in the queue.
    EXPECT_EQ(std::deque<int32_t>{5}, field->Totems().CallQueue());
}

TEST_F(RefillTest, AFallingBonusMovesToAnotherTokenOrLeaves)
{
    SetBoard({"12"});
    const CRefPtr<CCap> from = field->Cells()[0][0], other = field->Cells()[0][1];
    CRefPtr<CBonus> bonus(new CBonus());
    from->SetHeld(bonus);

    bonus->state = kBonusPlaced;  // a placed bonus stays with its token
    // A placed bonus is reported as handled and stays on its token.
    EXPECT_EQ(1, field->HandOffBonus(from));
    EXPECT_TRUE(from->held == bonus);

    bonus->state = kBonusFalling;
    EXPECT_EQ(1, field->HandOffBonus(from));
    EXPECT_FALSE(from->held);
    EXPECT_TRUE(other->held == bonus);
    // The falling bonus moves to the token in column 1 and takes its colour, 2.
    EXPECT_EQ(2, bonus->colour);

    // Nobody left to take it: it is sent away.
    other->lockCount = 1;
    bonus->state = kBonusFalling;
    other->held.Reset();
    from->SetHeld(bonus);
    // A return of 0 means no token took it, and the bonus is set leaving.
    EXPECT_EQ(0, field->HandOffBonus(from));
    EXPECT_FALSE(from->held);
    EXPECT_EQ(kBonusLeaving, bonus->state);
}

} // namespace
