// The totems' requests carried out on the board: red blasts, blue strikes and
// steel surveys, white repaints and target picks, yellow score, orange time,
// the green totem's fire (gem tokens burst, new gem targets chosen) and seed
// (gems secured), the counter request, and cells off the board skipped.
#include "board_play_fixture.h"

#include "bonuses/Bonus.h"
#include "bonuses/BonusManager.h"
#include "tests/field/play_field_test_state.h"
#include "tests/totems/totems_manager_test_state.h"
#include "totems/BlueTotem.h"
#include "totems/RedTotem.h"

#include <algorithm>
#include <set>

namespace
{

using board_play::BoardPlay;

using board_play::kQuiet;

// What the board handed a totem in its last answer.
struct MatchCall
{
    // Stays -1 until a recording totem answers, so a test can tell that no answer came; the green
    // recorder writes 0.
    int32_t colour = -1;
    std::vector<Vec3> removed;
    std::vector<Vec3> targets;
    std::vector<CCellPos> cells;
};

// An active totem of any colour that overwrites the shared record with its colour, the board's
// points as targets and its cells each time OnMatchCells is called; removed stays empty.
struct RecordingTotem : CTotem
{
    // Made Active at construction, so it is already acting when the board sends its answers.
    RecordingTotem(int32_t colour, MatchCall& out) : CTotem(colour), call(out) { m_state = TotemState::Active; }
    void OnMatchCells(const std::vector<Vec3>& points, const std::vector<CCellPos>& cells) override
    {
        call = {m_colour, {}, points, cells};
    }
    // Refers to the fixture's lastMatch, so every recorder writes into one record and only the
    // latest answer is kept.
    MatchCall& call;
};

// The green counterpart: it keeps both the removed points and the new targets from OnMatch, under
// colour 0.
struct RecordingGreen : CGreenTotem
{
    explicit RecordingGreen(MatchCall& out) : call(out) { m_state = TotemState::Active; }
    // The float vector is not looked at.
    void OnMatch(const std::vector<Vec3>& removed, const std::vector<Vec3>& targets,
                 const std::vector<CCellPos>& cells, std::vector<float>&) override
    {
        call = {0, removed, targets, cells};
    }
    MatchCall& call;
};

class TotemEffects : public BoardPlay
{
protected:
    // Order matters: the bonus manager is attached before the board is set, so the gem tokens and
    // gem bonuses of later steps have a manager to use. The recording blue and white totems are
    // put in last.
    void SetUp() override
    {
        BoardPlay::SetUp();
        field->RequestFill(CPlayField::kFillRandom);
        bonuses = CRefPtr<CBonusManager>(new CBonusManager());
        field->SetBonusManager(bonuses);
        SetBoard(kQuiet);
        BlueAndWhite();
    }

    // Puts the records into the totems manager as if a totem had sent them, then has the board
    // carry them all out as one batch.
    void Apply(std::initializer_list<TotemCellRecord> records)
    {
        CTotemsManagerTestState(field->Totems()).SetCellRecords(records);
        field->ApplyTotemEffects();
    }

    // From the tests, kind is the totem colour (0 green, 1 yellow, 2 red, 3 blue, 4 orange, 5
    // white) or 1000 for a counter request. factor keeps its default unless a test sets it.
    static TotemCellRecord Record(int32_t kind, int32_t column, int32_t row, int32_t value, int32_t extra = 0)
    {
        TotemCellRecord r;
        r.kind = kind;
        r.column = column;
        r.row = row;
        r.value = value;
        r.extra = extra;
        return r;
    }

    // The cells whose tokens are no longer active, as (column, row).
    std::set<std::pair<int, int>> Struck() const
    {
        // The scan is row by row, but each entry is stored as (column, row), the same order the
        // cases use. Empty cells count as struck too.
        std::set<std::pair<int, int>> out;
        for (int r = 0; r < field->Rows(); ++r)
            for (int c = 0; c < field->Columns(); ++c)
            {
                const CRefPtr<CCap>& cap = field->Cells()[size_t(r)][size_t(c)];
                if (!cap || !cap->active)
                    out.insert({c, r});
            }
        return out;
    }

    // An acting green totem at the centre that notes the board's answer.
    CGreenTotem& Green(int32_t level, int32_t charge)
    {
        // Made with new and handed to a CRefPtr in slot 0; the returned reference stays valid
        // while the manager holds that pointer.
        RecordingGreen* green = new RecordingGreen(lastMatch);
        CTotemsManagerTestState(field->Totems()).SetCurrentTotem(0, CRefPtr<CTotem>(green));
        green->m_level = level;
        green->m_charge = charge;
        return *green;
    }

    // Acting blue and white totems that note the board's answers.
    void BlueAndWhite()
    {
        // 3 and 5 are the blue and white kinds that Record uses.
        for (int32_t colour : {3, 5})
            CTotemsManagerTestState(field->Totems())
                .SetCurrentTotem(colour, CRefPtr<CTotem>(new RecordingTotem(colour, lastMatch)));
    }

    // Attached in SetUp and again after every Build in the tests that rebuild the board.
    CRefPtr<CBonusManager> bonuses;
    MatchCall lastMatch;
};

TEST_F(TotemEffects, RedBlastsHitTheirCircleOnTheBoard)
{
    using Cells = std::set<std::pair<int, int>>;
    // value 1 strikes a 2×2 block to the right and below the cell, with a 1.25 shake; value 0
    // strikes a plus shape, with a 0.75 shake. Cells past the edge are dropped: at (0,0) the plus
    // keeps 3 of its 5 cells, at (7,7) the block keeps 1 of 4, and at (20,20) nothing is struck
    // but the shake still happens.
    struct Case
    {
        int32_t column, row, value;
        Cells hit;
        float kick;
    };
    for (const Case& k : {
             Case{3, 3, 1, {{3, 3}, {4, 3}, {3, 4}, {4, 4}}, 1.25f},
             Case{3, 3, 0, {{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}}, 0.75f},
             Case{0, 0, 0, {{0, 0}, {1, 0}, {0, 1}}, 0.75f},
             Case{7, 7, 1, {{7, 7}}, 1.25f},
             Case{20, 20, 0, {}, 0.75f},
         })
    {
        // Packs the case into one number, e.g. column 3, row 3, value 1 gives 331.
        SCOPED_TRACE(k.column * 100 + k.row * 10 + k.value);
        // Each case rebuilds the board, so the bonus manager and the quiet board must be set up
        // again before the blast.
        Build(3);
        field->SetBonusManager(bonuses);
        SetBoard(kQuiet);
        Apply({Record(2, k.column, k.row, k.value)});
        EXPECT_EQ(k.hit, Struck());
        // Each struck cell starts exactly one terminator.
        EXPECT_EQ(k.hit.size(), terminators->active.size());
        EXPECT_FLOAT_EQ(k.kick, field->Shake().amplitude);
    }
}

TEST_F(TotemEffects, YellowScoresAndStartsTheFrenzyFromLevelTwo)
{
    struct Case
    {
        int32_t a, b, score;
        bool frenzy;
    };
    // The column slot carries the case's a: 2 scores 1000 and ends with a frenzy event; 1 scores
    // 500 and does not.
    for (const Case& k : {Case{2, 1, 1000, true}, Case{1, 1, 500, false}})
    {
        SCOPED_TRACE(k.a);
        Build(3);
        Apply({Record(1, k.a, k.b, 0)});
        // Asserted first so that Events()[0] below is never read from an empty list.
        ASSERT_FALSE(field->Events().empty());
        EXPECT_EQ(kEventScored, field->Events()[0].code);
        EXPECT_EQ(k.score, field->Events()[0].arg);
        EXPECT_EQ(k.score, Score());
        // The frenzy, when there is one, is the last event the batch raises.
        EXPECT_EQ(k.frenzy, field->Events().back().code == kEventFrenzy);
    }
}

TEST_F(TotemEffects, BlueStrikesOneCellOrSurveysTheSteel)
{
    TotemCellRecord strike = Record(3, 2, 5, 0);
    // With factor 1.0 the strike takes one cell and shakes the board by 0.25.
    strike.factor = 1.0f;
    Apply({strike});
    EXPECT_EQ((std::set<std::pair<int, int>>{{2, 5}}), Struck());
    EXPECT_FLOAT_EQ(0.25f, field->Shake().amplitude);
    Apply({Record(3, 9, 2, 0)});  // off the board: only the shake
    // Still 1: the off-board record adds no terminator, only the shake that raises the amplitude
    // to 1.0.
    EXPECT_EQ(1u, terminators->active.size());
    EXPECT_FLOAT_EQ(1.0f, field->Shake().amplitude);

    // Puts an 's' token at column 4 of row 1 and at column 0 of row 6. The survey must report
    // both, in board order, as (column, row).
    std::vector<std::string> board = kQuiet;
    board[1] = "5634s634";
    board[6] = "s4563456";
    SetBoard(board);
    // Steel chance 0.5 with count 4. A stage-1 survey leaves the chance alone; stage 3 clears
    // both.
    CPlayFieldTestState(*field).SetSteel(0.5f, 4);
    Apply({Record(3, 0, 0, 1)});
    const MatchCall& call = lastMatch;
    EXPECT_EQ(3, call.colour);
    ASSERT_EQ(2u, call.cells.size());
    EXPECT_EQ((CCellPos{4, 1}), call.cells[0]);
    EXPECT_EQ((CCellPos{0, 6}), call.cells[1]);
    // Each target is the screen point of its cell, checked here for the first one.
    EXPECT_FLOAT_EQ(field->CellToScreen(4, 1, true).x, call.targets[0].x);
    EXPECT_FLOAT_EQ(0.5f, field->SteelChance());
    // The survey of stage 3 ends steel for the level.
    Apply({Record(3, 0, 0, 3)});
    EXPECT_FLOAT_EQ(0.0f, field->SteelChance());
    EXPECT_EQ(0, field->SteelCount());
}

TEST_F(TotemEffects, WhiteRepaintsPicksTargetsOrAsksForASearch)
{
    // An empty cell or one off the board: nothing at all.
    field->PlaceToken(4, 4, CRefPtr<CCap>());
    // A picture of the board taken before, to show that neither record changes anything.
    const std::string before = Picture();
    // extra is the new colour: 2 here, 0 in the repaint below.
    Apply({Record(5, 4, 4, 0, 2), Record(5, -1, 0, 0, 2)});
    EXPECT_EQ(before, Picture());

    // A gem token's gem is replaced by one of the new colour.
    const CRefPtr<CCap> cap = field->Cells()[2][2];
    CRefPtr<CBonus> old;
    // A gem of the token's current colour; marked = 1 makes it a gem token.
    bonuses->CreateGem(old, cap->colour, 1);
    cap->SetHeld(old);
    cap->marked = 1;
    Apply({Record(5, 2, 2, 0, 0)});
    EXPECT_EQ(0, cap->colour);
    ASSERT_TRUE(cap->held);
    EXPECT_NE(old, cap->held);
    EXPECT_EQ(0, HeldBonus(cap->held)->colour);
    // Still one bonus: the old gem is replaced, not joined by a second one.
    EXPECT_EQ(1u, bonuses->bonuses.size());

    // value 5 asks for five target cells, which must come back distinct and in row-then-column
    // order.
    Apply({Record(5, 0, 0, 5)});
    const MatchCall& call = lastMatch;
    EXPECT_EQ(5, call.colour);
    ASSERT_EQ(5u, call.cells.size());
    for (size_t i = 1; i < call.cells.size(); ++i)
    {
        // Distinct, in board order.
        const CCellPos& a = call.cells[i - 1];
        const CCellPos& b = call.cells[i];
        EXPECT_TRUE(a.row < b.row || (a.row == b.row && a.column < b.column));
    }
    Apply({Record(5, 0, 0, 100)});
    // Asking for 100 gives 63: the 64 cells less the one emptied at (4,4) above.
    EXPECT_EQ(63u, lastMatch.cells.size());  // every live token, no more

    // A negative value only asks for a search, counted by ResearchRequested.
    Apply({Record(5, 0, 0, -1)});
    EXPECT_EQ(1, field->ResearchRequested());
}

TEST_F(TotemEffects, OrangeGrantsTimeAndCounterRequestsCount)
{
    // One orange record (value 3, extra 4) gives 90 s of bonus time. The two kind-1000 records
    // each add one match event to both counter sets. Kind 77 raises no event, so the list holds
    // only the time event.
    Apply({Record(4, 0, 0, 3, 4), Record(1000, 0, 0, 0), Record(1000, 0, 0, 0), Record(77, 1, 1, 1)});
    ASSERT_EQ(1u, field->Events().size());
    EXPECT_EQ(kEventBonusTime, field->Events()[0].code);
    EXPECT_FLOAT_EQ(90.0f, field->Events()[0].seconds);
    EXPECT_EQ(2, field->Counters().questTotals.GetInt(kCounterMatchEvents));
    EXPECT_EQ(2, field->Counters().level.GetInt(kCounterMatchEvents));
}

TEST_F(TotemEffects, GreenFireBurstsGemTokensAndChoosesTheFewestTargets)
{
    struct Case
    {
        // Targets are the fewest of the totem's limit, the gems left to place and the plain
        // tokens. The limit is 5 at level 2 with charge 1 and 12 at level 4 with charge 3. So with
        // 3 gems left the answer is 3, and with only 4 plain tokens it is 4.
        const char* name;
        int32_t level, charge, gemsToPlace, plainTokens;
        size_t targets;
    };
    for (const Case& k : {
             Case{"the totem's limit", 2, 1, 9, 60, 5},
             Case{"full charge", 4, 3, 20, 60, 12},
             Case{"gems left to place", 4, 3, 3, 60, 3},
             Case{"no gems left", 4, 3, 0, 60, 0},
             Case{"few plain tokens", 4, 1, 20, 4, 4},
             Case{"no candidates", 3, 1, 20, 0, 0},
         })
    {
        SCOPED_TRACE(k.name);
        Build(13);
        field->SetBonusManager(bonuses);
        SetBoard(kQuiet);
        Green(k.level, k.charge);
        CPlayFieldTestState(*field).SetGemsToPlace(k.gemsToPlace);
        // Every token past the first plainTokens carries a gem.
        int n = 0;
        int32_t gems = 0;
        for (const auto& row : field->Cells())
            for (const CRefPtr<CCap>& cap : row)
                if (n++ >= k.plainTokens)
                {
                    cap->marked = 1;
                    ++gems;
                }
        // Cleared so that an answer left over from an earlier case cannot pass.
        lastMatch = MatchCall();
        Apply({Record(0, 0, 0, 0)});
        const MatchCall& call = lastMatch;
        EXPECT_EQ(0, call.colour);
        EXPECT_EQ(size_t(gems), call.removed.size());
        EXPECT_EQ(k.targets, call.cells.size());
        EXPECT_EQ(call.targets.size(), call.cells.size());
        // One terminator per burst gem token, none of which has played its sounds yet.
        EXPECT_EQ(size_t(gems), terminators->active.size());
        for (const CRefPtr<CTerminator>& t : terminators->active)
            EXPECT_EQ(0, t->soundsDone);
        // New targets are chosen only among tokens that are not gem tokens.
        for (const CCellPos& p : call.cells)
            EXPECT_EQ(0, field->Cells()[size_t(p.row)][size_t(p.column)]->marked);
    }
}

TEST_F(TotemEffects, FullChargeAlsoBreaksChainsAndGemTokensEvenLocked)
{
    std::vector<std::string> board = kQuiet;
    // The test's own comment reads the first four columns as three chains and a locked gem token;
    // at full charge all four are hit.
    board[0] = "defg3456";
    SetBoard(board);
    field->Cells()[0][0]->marked = 1;  // locked and a gem: it breaks
    Green(3, 3);
    CPlayFieldTestState(*field).SetGemsToPlace(0);
    Apply({Record(0, 0, 0, 0)});
    // Three chains freed in place, one locked gem token broken and gone.
    EXPECT_FALSE(field->Cells()[0][0]);
    for (int c = 1; c < 4; ++c)
        ASSERT_TRUE(field->Cells()[0][size_t(c)]);
    ASSERT_EQ(4u, terminators->active.size());
    int breaking = 0;
    for (const CRefPtr<CTerminator>& t : terminators->active)
        breaking += t->flags[0];
    // Of the four terminators, exactly one carries the breaking flag.
    EXPECT_EQ(1, breaking);
}

TEST_F(TotemEffects, GreenSeedSecuresGemsOnItsTargets)
{
    CGreenTotem& green = Green(2, 1);
    CPlayFieldTestState(*field).SetGemsToPlace(5);
    // Of the four targets, only (3,3) and (0,7) end up securing a gem. So gems to place drops from
    // 5 to 3 and two gem bonuses exist.
    field->Cells()[1][1]->marked = 1;  // already a gem: skipped
    for (const CCellPos& p : {CCellPos{3, 3}, CCellPos{1, 1}, CCellPos{8, 3}, CCellPos{0, 7}})
    {
        CRefPtr<CUnigem> u(new CUnigem());
        u->column = p.column;
        u->row = p.row;
        green.m_unigems.push_back(u);
    }
    const CRefPtr<CUnigem> first = green.m_unigems[0];
    // A sprite given to the first unigem, to check that it is let go and faded once the gem lands.
    CRefPtr<CBatchSprite> picture(new CBatchSprite(0.0f, 0.0f, 0.0f, CRefPtr<CTexture>(), 0xFFFFFF));
    first->m_sprites.push_back(picture);
    Apply({Record(0, 0, 0, 1)});
    EXPECT_TRUE(green.m_unigems.empty());
    EXPECT_EQ(3, field->GemsToPlace());
    EXPECT_TRUE(first->m_sprites.empty()); // its flight is over: the picture fades
    // Faded means its hold has already ended: holdEnd is at or before age.
    EXPECT_LE(picture->holdEnd, picture->age);
    for (const CCellPos& p : {CCellPos{3, 3}, CCellPos{0, 7}})
    {
        const CRefPtr<CCap>& cap = field->Cells()[size_t(p.row)][size_t(p.column)];
        EXPECT_EQ(1, cap->marked);
        ASSERT_TRUE(cap->held);
        EXPECT_EQ(kBonusGem, HeldBonus(cap->held)->kind);
        EXPECT_EQ(kBonusPlaced, HeldBonus(cap->held)->state);
    }
    EXPECT_EQ(2u, bonuses->bonuses.size());
}

// The real red, blue and green totems unleashed at the centre, and the board
// carrying out what they send it frame by frame, as the play field's update does.
class TotemsOnTheBoard : public TotemEffects
{
protected:
    // Removes the recording blue and white totems so that the real ones created below do the
    // acting.
    void SetUp() override
    {
        TotemEffects::SetUp();
        CTotemsManagerTestState(field->Totems()).SetCurrentTotem(3, CRefPtr<CTotem>()).SetCurrentTotem(5, CRefPtr<CTotem>());
    }

    // Sets the colour's level, creates a centre totem, makes it current and selected, then arms
    // and activates it from Idle with the given charge.
    CTotem& Unleash(int32_t colour, int32_t level, int32_t charge)
    {
        CTotemsManager& m = field->Totems();
        m.SetLevel(colour, level);
        CRefPtr<CTotem> t;
        m.CreateTotem(t, colour, TotemMode::Centre, level, true);
        CTotemsManagerTestState(m).SetCurrentTotem(colour, t).SetSelectedColour(colour);
        t->m_state = TotemState::Idle;
        t->SetArmed(1);
        t->Activate(charge);
        // Kept so that the totem outlives the manager letting it go as it flies back.
        held = t;
        return *t;
    }

    // Frames until the totem's phase is over; every record it sent.
    std::vector<TotemCellRecord> Run(CTotem& t)
    {
        std::vector<TotemCellRecord> sent;
        for (int i = 0; i < 400; ++i)
        {
            if (field->Totems().Update(board_play::kFrame) > 0)
                field->ApplyTotemEffects();
            sent.insert(sent.end(), field->Totems().CellRecords().begin(), field->Totems().CellRecords().end());
            if (t.m_event == TotemEvent::EndedActive || t.m_event == TotemEvent::EndedActiveFull)
                return sent;
        }
        ADD_FAILURE() << "the totem never finished";
        return sent;
    }

    CRefPtr<CTotem> held; // the unleashed totem outlives its flight back
};

TEST_F(TotemsOnTheBoard, RedMissilesBlastTheBlocksTheyWereAimedAt)
{
    // At level 3 with charge 1 the red totem fires four missiles.
    CTotem& red = Unleash(kTotemRed, 3, 1);
    std::set<std::pair<int, int>> aimed;
    int missiles = 0;
    for (const TotemCellRecord& r : Run(red))
    {
        if (r.kind != kTotemRed)
            continue;
        ++missiles;
        // Rebuilds each missile's shape as the red-blast cases above define it, so that the union
        // of aimed cells must equal exactly what was struck.
        const std::vector<std::pair<int, int>> block =
            r.value == 1 ? std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}
                         : std::vector<std::pair<int, int>>{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& d : block)
            aimed.insert({r.column + d.first, r.row + d.second});
    }
    EXPECT_EQ(4, missiles);
    EXPECT_EQ(aimed, Struck());
    EXPECT_EQ(TotemState::Rearmed, red.m_state);
}

TEST_F(TotemsOnTheBoard, BlueBoltsBreakEverySteelTokenAndAtLevelThreeItsNeighbours)
{
    struct Case
    {
        int32_t level;
        std::set<std::pair<int, int>> struck;
    };
    for (const Case& k : {Case{1, {{3, 3}, {0, 7}}},
                          Case{2, {{3, 3}, {0, 7}}},
                          Case{3, {{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}, {0, 7}, {1, 7}, {0, 6}}}})
    {
        SCOPED_TRACE(k.level);
        SetBoard(kQuiet);
        field->Cells()[3][3]->colour = CCap::kSteel;
        field->Cells()[7][0]->colour = CCap::kSteel;
        CTotem& blue = Unleash(kTotemBlue, k.level, 0);
        Run(blue);
        EXPECT_EQ(k.struck, Struck());
        // Spent at level 1, it flies back; from level 2 it stays armed at the centre.
        EXPECT_EQ(k.level == 1 ? TotemState::Moving : TotemState::Rearmed, blue.m_state);
    }
}

TEST_F(TotemsOnTheBoard, GreenRaysBurstTheGemTokensAndItsGemsLandOnNewOnes)
{
    // Three gems to place, and gem tokens at (1,1) and (5,5) for the rays to burst.
    CPlayFieldTestState(*field).SetGemsToPlace(3);
    field->Cells()[1][1]->marked = 1;
    field->Cells()[5][5]->marked = 1;
    CTotem& green = Unleash(kTotemGreen, 2, 1);
    Run(green);
    EXPECT_EQ((std::set<std::pair<int, int>>{{1, 1}, {5, 5}}), Struck());
    int marked = 0;
    for (const auto& row : field->Cells())
        for (const CRefPtr<CCap>& cap : row)
            marked += cap && cap->active && cap->marked && cap->held;
    // The three gems land on three new live gem tokens, leaving none to place.
    EXPECT_EQ(3, marked);
    EXPECT_EQ(0, field->GemsToPlace());
    EXPECT_TRUE(static_cast<CGreenTotem&>(green).m_unigems.empty());
    EXPECT_EQ(TotemState::Moving, green.m_state); // spent: on its way back
}

} // namespace
