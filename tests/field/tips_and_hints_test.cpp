// The tip picker's rules (follow-up pages, gates, the tips of levels, clocks,
// wrong moves, locks and steel) and the move hints handed to the adviser.
#include "board_play_fixture.h"

#include "effects/Sandbox.h"
#include "saves/Profiles.h"
#include "tests/field/play_field_test_state.h"

namespace
{

using board_play::BoardPlay;

using board_play::kQuiet;

// Each test starts with tips switched on for the player and every tip unseen, on a quiet board, so
// any tip the rules allow is new.
class Tips : public BoardPlay
{
protected:
    void SetUp() override
    {
        BoardPlay::SetUp();
        field->RequestFill(CPlayField::kFillRandom);
        player = CRefPtr<CPlayerSettings>(new CPlayerSettings("Tester"));
        player->questTutorial = 1;
        for (int32_t& flag : player->tipsSeen)
            flag = 0;
        field->SetPlayer(player, field->HardMode());
        SetBoard(kQuiet);
    }

    void Shown(std::initializer_list<int32_t> tips)
    {
        for (int32_t tip : tips)
            player->tipsSeen[TipSeenSlot(TutorialTip(tip))] = 1;
    }

    // The page starts at -1, so a pick that leaves it unwritten cannot match the expected page.
    std::pair<int32_t, int32_t> Pick()
    {
        int32_t page = -1;
        const TutorialTip tip = field->PickTip(page);
        return {static_cast<int32_t>(tip), page};
    }

    CRefPtr<CPlayerSettings> player;
};

TEST_F(Tips, FollowUpPagesComeWhateverTheBoardShows)
{
    struct Case
    {
        int32_t tip, page, nextPage;
    };
    // Cases are (tip, current page, expected next page); pages step by two, so tip 7 on page 4
    // goes to page 6.
    for (const Case& k : {Case{1, 2, 4}, Case{6, 2, 4}, Case{7, 0, 2}, Case{7, 4, 6}, Case{7, 8, 10}})
    {
        SCOPED_TRACE(k.tip * 100 + k.page);
        CPlayFieldTestState(*field).SetTutorialStep(TutorialTip(k.tip));
        field->SetTutorialDetail(k.page);
        // Input is locked on purpose: follow-up pages are picked even then.
        field->SetInputLock(1);
        EXPECT_EQ(std::make_pair(k.tip, k.nextPage), Pick());
    }
    // A page with no follow-up keeps every other tip back while it is posted.
    field->SetInputLock(0);
    CPlayFieldTestState(*field).SetTutorialStep(TutorialTip::Totem);
    field->SetTutorialDetail(CPlayField::kTipTotemPageFirst);
    // A first element of 0 means no tip was picked.
    EXPECT_EQ(0, Pick().first);
    // Tips off: nothing, not even a follow-up page.
    player->questTutorial = 0;
    field->SetTutorialDetail(CPlayField::kTipTotemPageOpen);
    EXPECT_EQ(0, Pick().first);
}

TEST_F(Tips, NewTipsOnlyInQuietNormalPlay)
{
    // With the level set to 1 and nothing seen, tip 1 is picked on page 0; locked input, a
    // cancelled selection or layout-only play each block it.
    rules.Set(0, 1);
    EXPECT_EQ(std::make_pair(1, 0), Pick());
    field->SetInputLock(1);
    EXPECT_EQ(0, Pick().first);
    field->SetInputLock(0);
    CPlayFieldTestState(*field).SetSelectionCancelled(1);
    EXPECT_EQ(0, Pick().first);
    CPlayFieldTestState(*field).SetSelectionCancelled(0);
    CPlayFieldTestState(*field).SetPlayKind(CPlayField::kPlayLayoutOnly);
    EXPECT_EQ(0, Pick().first);
}

TEST_F(Tips, TipsByLevelClockMovesAndTokens)
{
    struct Case
    {
        const char* name;
        int32_t level;
        std::vector<int32_t> shown;
        float clock;
        int32_t wrongMove;
        char token;  // put into cell (0, 0): 'm' marked, 'l' locked, 's' steel, '-' none
        int32_t tip;
    };
    for (const Case& k : {
             // Each case clears all flags, marks its shown tips, then sets the level, the level
             // clock and the wrong-move flag. For example, the timer tip needs 30.0 s: 29.5 s
             // gives nothing.
             Case{"gem tip on level 1", 1, {1}, 0.0f, 0, 'm', 2},
             Case{"level 1 without a gem stops the pick", 1, {1}, 35.0f, 0, '-', 0},
             Case{"timer after 30 s", 3, {}, 30.0f, 0, '-', 4},
             Case{"not before", 3, {}, 29.5f, 0, '-', 0},
             Case{"sand glass after 60 s from level 2", 2, {4}, 60.0f, 0, '-', 5},
             Case{"not on level 1", 1, {1, 2, 4}, 60.0f, 0, '-', 0},
             Case{"wrong move", 3, {}, 0.0f, 1, '-', 3},
             Case{"bonus tip on level 2", 2, {}, 0.0f, 0, '-', 6},
             Case{"lock tip from level 6 with a lock", 6, {}, 0.0f, 0, 'l', 8},
             Case{"no lock, no tip", 6, {}, 0.0f, 0, '-', 0},
             Case{"steel tip from level 14", 14, {8}, 0.0f, 0, 's', 9},
             Case{"steel before level 14", 13, {8}, 0.0f, 0, 's', 0},
         })
    {
        SCOPED_TRACE(k.name);
        for (int32_t& flag : player->tipsSeen)
            flag = 0;
        for (int32_t tip : k.shown)
            Shown({tip});
        rules.Set(0, k.level);
        field->Counters().level.SetFloat(k.clock, kCounterTime);
        CPlayFieldTestState(*field).SetWrongMove(k.wrongMove);
        SetBoard(kQuiet);
        // Only cell (0, 0) is changed, so one marked, locked or steel token decides the
        // token-based tips.
        const CRefPtr<CCap>& cap = field->Cells()[0][0];
        if (k.token == 'm')
            cap->marked = 1;
        else if (k.token == 'l')
            cap->SetLockCount(1);
        else if (k.token == 's')
            cap->colour = CCap::kSteel;
        // A newly picked tip always comes with page 0.
        EXPECT_EQ(std::make_pair(k.tip, 0), Pick());
    }
}

TEST_F(Tips, WrongMoveTipAtMostThreeTimesALevel)
{
    rules.Set(0, 3);
    Shown({4});
    int32_t shownCount = 0;
    for (int i = 0; i < 5; ++i)
    {
        // The wrong-move flag is raised before each of five picks. Tip 3 appears three times, and
        // the count then stays at 3.
        CPlayFieldTestState(*field).SetWrongMove(1);
        if (Pick().first == 3)
            ++shownCount;
    }
    EXPECT_EQ(3, shownCount);
    EXPECT_EQ(3, field->WrongMoveCount());
}

// One frame on a settled level-1 board posts exactly one tip event for Base, records it as the
// current step and stops the sand drain.
TEST_F(Tips, SettledBoardPostsItsTip)
{
    rules.Set(0, 1);
    Frame();
    ASSERT_EQ(1, CountEvents(kEventTip));
    EXPECT_EQ(TutorialTip::Base, seen.back().tip);
    EXPECT_EQ(TutorialTip::Base, field->TutorialStep());
    EXPECT_EQ(0, field->Sandbox()->heap->drainOn);
}

TEST_F(Tips, HintsPointOnceAtEveryTokenOfAMove)
{
    // Two moves share the cell (2, 7): swapping it with (3, 7) or (2, 6).
    std::vector<std::string> board = kQuiet;
    board[6] = "34263456";
    board[7] = "22324563";
    SetBoard(board);
    field->RebuildValueGrid();
    std::vector<CSwapMove> moves;
    // At least two swaps of three are required, so the hints have overlapping moves to merge.
    field->MatchGrid().CollectMoves(moves, 3, false);
    ASSERT_GE(moves.size(), 2u);
    field->ShowMoveHints();
    const std::vector<Vec3>& places = field->Adviser().groupArrowPlaces;
    ASSERT_FALSE(places.empty());
    // No two arrows share an x and y, so a cell used by several moves gets one arrow.
    for (size_t i = 0; i < places.size(); ++i)
        for (size_t j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(places[i].x == places[j].x && places[i].y == places[j].y);
    const Vec3 shared = field->CellToScreen(2, 7, true);
    int found = 0;
    for (const Vec3& p : places)
        found += p.x == shared.x && p.y == shared.y + 0.3f * field->CellHeight() ? 1 : 0;
    EXPECT_EQ(1, found);

    // A board that already holds a line shows nothing new.
    field->Adviser().groupArrowPlaces.clear();
    // Row 0 now begins with three 0s, a ready line, so no hints are shown.
    board[0] = "00063456";
    SetBoard(board);
    field->ShowMoveHints();
    EXPECT_TRUE(field->Adviser().groupArrowPlaces.empty());
}

// The second hint asks whether a gem lies low on the board: only the last n rows
// count, and a hole in them is no token.
TEST_F(Tips, AGemCountsAsLowOnlyInTheLastRowsAsked)
{
    struct Case
    {
        int32_t column, row, n;
        bool low;
    };
    // Each case marks one token at (column, row) and asks about the last n rows. Row 6 counts with
    // n = 2 but not with n = 1, an n of 9 beyond the board still counts, and an n of 0 or -1 never
    // does.
    const Case cases[] = {
        {0, 7, 1, true},  {7, 7, 1, true},   {4, 6, 1, false}, {4, 6, 2, true},  {2, 5, 3, true},
        {2, 4, 3, false}, {2, 0, 8, true},   {2, 0, 9, true},  {5, 7, 0, false}, {5, 7, -1, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << k.column << "," << k.row << " in the last " << k.n);
        SetBoard(kQuiet);
        EXPECT_FALSE(field->HasMarkedCapInBottomRows(8)) << "a board without gems";
        // Cells are indexed [row][column], the reverse of the case order.
        field->Cells()[size_t(k.row)][size_t(k.column)]->marked = 1;
        EXPECT_EQ(k.low, field->HasMarkedCapInBottomRows(k.n));
    }

    // Empty cells in the bottom rows are passed over, not mistaken for tokens.
    std::vector<std::string> holes = kQuiet;
    // The bottom row and the right half of row 6 are holes, so the last three rows contain empty
    // cells.
    holes[7] = "........";
    holes[6] = "3456....";
    SetBoard(holes);
    EXPECT_FALSE(field->HasMarkedCapInBottomRows(3));
    field->Cells()[5][7]->marked = 1;
    // A marked token in row 5, column 7, above the holes, is still found within the last three
    // rows.
    EXPECT_TRUE(field->HasMarkedCapInBottomRows(3));
}

} // namespace
