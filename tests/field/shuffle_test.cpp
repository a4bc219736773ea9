// Clearing the board: the shuffle's tremble and fall, fixed tokens coming back
// in their own cells with colour, locks, gem and bonus, the quiet drop before a
// saved quest is laid out, and closing a tutorial tip.
#include "board_play_fixture.h"

#include "bonuses/Bonus.h"
#include "bonuses/BonusManager.h"
#include "effects/Sandbox.h"
#include "engine/DataFolders.h"
#include "saves/Profiles.h"
#include "tests/field/play_field_test_state.h"
#include "tests/totems/totems_manager_test_state.h"

#include <cmath>
#include <filesystem>

namespace
{

using board_play::BoardPlay;

using board_play::kQuiet;

// Every test here starts from a random fill with no gems left to place, so any gem count it sees
// comes only from the marked tokens it sets itself.
class ShuffleTest : public BoardPlay
{
protected:
    void SetUp() override
    {
        BoardPlay::SetUp();
        field->RequestFill(CPlayField::kFillRandom);
        CPlayFieldTestState(*field).SetGemsToPlace(0);
    }

    // True only when every cell of the grid holds a null token.
    bool Empty() const
    {
        for (const auto& row : field->Cells())
            for (const CRefPtr<CCap>& cap : row)
                if (cap)
                    return false;
        return true;
    }

    // Frames until every shuffled token has left the token list.
    void RunUntilGone()
    {
        // Waits at most 600 frames; tokens still listed after that fail the test.
        for (int i = 0; i < 600 && !field->CapList().caps.empty(); ++i)
            Frame();
        ASSERT_TRUE(field->CapList().caps.empty());
    }
};

TEST_F(ShuffleTest, TokensTrembleThenFallOffAndTheBoardWaitsEmpty)
{
    SetBoard(kQuiet);
    const CRefPtr<CCap> cap = field->Cells()[2][3];
    // Thirty tremble points give 31 path durations: 30 tremble steps of 1.5/29 s (about 0.0517 s
    // each), then one fall.
    field->Shuffle(1.5f, 30);

    EXPECT_TRUE(Empty());
    EXPECT_EQ(1, field->InputLocked());
    // The pending fill is the saved-cells mode, so the refill after input unlocks restores
    // whatever the shuffle saved.
    EXPECT_EQ(CPlayField::kFillSavedCells, field->FillPending());
    ASSERT_EQ(31u, cap->path.durations.size());
    for (size_t i = 0; i < 30; ++i)
        EXPECT_FLOAT_EQ(1.5f / 29.0f, cap->path.durations[i]);
    // The fall of a token ten rows down from rest, under gravity 2000.
    const float fall = cap->path.durations[30];
    Vec3 start{0, 0, 0};
    cap->path.GetPoint(start, 0.0f);
    // Free fall from rest takes sqrt(2h/g). Here h is the start height plus 12.5 cell heights for
    // a token in row 2 (2 + 10 + 0.5), and g is 2000.
    const float drop = std::sqrt(2.0f * (start.y + (2 + 10 + 0.5f) * field->CellHeight()) / 2000.0f);
    EXPECT_NEAR(drop, fall, 1e-3f);
    EXPECT_FLOAT_EQ(1.5f + fall, cap->pathDuration);
    EXPECT_EQ(CCap::kArrivalLeave, cap->arrival);
    EXPECT_EQ(0, cap->active);
    // Every tremble point stays within 0.15 of the radius of the token's place.
    for (int i = 0; i < 30; ++i)
    {
        Vec3 p{0, 0, 0};
        // Each sample is taken 1e-4 s before the end of step i, so it falls inside that tremble
        // step and not in the next one.
        cap->path.GetPoint(p, (float(i) + 1.0f) * 1.5f / 29.0f - 1e-4f);
        // The extra 0.5 allows for rounding on top of the 0.15-radius tremble bound.
        EXPECT_LE(std::fabs(p.x - start.x), 0.15f * cap->radius + 0.5f);
    }
    RunUntilGone();
    // No event is posted at any point, from the shuffle through to the last token leaving.
    EXPECT_TRUE(seen.empty());
}

TEST_F(ShuffleTest, FewPointsOrNoTimeNeverDivideByZero)
{
    // Cases are (points, seconds): one point, zero points, negative points, and thirty points in
    // zero time. Every case must still yield finite durations.
    for (const auto& k : std::vector<std::pair<int32_t, float>>{{1, 1.0f}, {0, 1.0f}, {-3, 1.0f}, {30, 0.0f}})
    {
        SCOPED_TRACE(k.first);
        // Each case rebuilds the field, because the previous shuffle left the board empty.
        Build(2);
        field->RequestFill(CPlayField::kFillRandom);
        SetBoard(kQuiet);
        const CRefPtr<CCap> cap = field->Cells()[0][0];
        field->Shuffle(k.second, k.first);
        EXPECT_TRUE(std::isfinite(cap->pathDuration));
        for (float d : cap->path.durations)
            EXPECT_TRUE(std::isfinite(d));
        RunUntilGone();
    }
    // A tuning without gravity: the tokens leave at once.
    CDataFolders still;
    // With gravity at zero there is no fall time, so the whole path lasts only the 1.0 s of
    // trembling.
    still.tuning[CDataFolders::kGravity] = 0.0f;
    CPlayFieldTestState(*field).SetFolders(&still);
    SetBoard(kQuiet);
    const CRefPtr<CCap> cap = field->Cells()[0][0];
    field->Shuffle(1.0f, 30);
    EXPECT_FLOAT_EQ(1.0f, cap->pathDuration);
    SetBoard(kQuiet);
    // The quiet drop must also stay finite under zero gravity.
    field->DropAllTokensQuietly();
    for (const CRefPtr<CCap>& c : field->CapList().caps)
        EXPECT_TRUE(std::isfinite(c->pathDuration));
    RunUntilGone();
    // The field is pointed away from `still` again, because that local goes out of scope at the
    // end of the test.
    CPlayFieldTestState(*field).SetFolders(nullptr);
}

TEST_F(ShuffleTest, FixedTokensComeBackInTheirCells)
{
    CRefPtr<CBonusManager> bonuses(new CBonusManager());
    field->SetBonusManager(bonuses);
    SetBoard(kQuiet);
    const CRefPtr<CCap> locked = field->Cells()[1][2];
    locked->colour = 3;
    locked->SetLockCount(2);
    // A set fixed flag is what makes the shuffle save a token into its cell; unfixed cells are
    // saved as random, as (0, 0) shows below.
    locked->fixed = 1;
    const CRefPtr<CCap> gemmed = field->Cells()[4][6];
    gemmed->fixed = 1;
    gemmed->marked = 1;
    CRefPtr<CBonus> bonus(new CBonus());
    bonus->kind = kBonusFlash;
    bonus->level = 2;
    const CRefPtr<CCap> carrier = field->Cells()[6][0];
    carrier->fixed = 1;
    carrier->SetHeld(bonus);
    field->Cells()[7][7]->marked = 1;  // loose gem: not fixed

    field->Shuffle(0.5f, 30);
    // Two marked tokens give two gems back to place.
    EXPECT_EQ(2, field->GemsToPlace());
    // The saved grid holds 8 rows and is indexed [row][column], like Cells().
    ASSERT_EQ(8u, field->SavedCells().size());
    const CSavedCell& s = field->SavedCells()[1][2];
    EXPECT_EQ(0, s.random);
    EXPECT_EQ(3, s.colour);
    EXPECT_EQ(2, s.lockCount);
    EXPECT_EQ(1, field->SavedCells()[4][6].marked);
    EXPECT_EQ(1, field->SavedCells()[6][0].hasBonus);
    EXPECT_EQ(kBonusFlash, field->SavedCells()[6][0].bonusKind);
    EXPECT_EQ(2, field->SavedCells()[6][0].bonusLevel);
    EXPECT_EQ(1, field->SavedCells()[0][0].random);

    RunUntilGone();
    field->SetInputLock(0);
    // Once input is unlocked, the saved-cells fill puts the fixed tokens back before the board
    // settles.
    ASSERT_GE(RunUntilSettled(), 0);
    ASSERT_TRUE(field->Cells()[1][2]);
    EXPECT_EQ(3, field->Cells()[1][2]->colour);
    EXPECT_EQ(2, field->Cells()[1][2]->lockCount);
    EXPECT_EQ(1, field->Cells()[1][2]->fixed);
    EXPECT_EQ(1, field->Cells()[4][6]->marked);
    // The fixed gem took its gem back; the loose one waits for ordinary refills.
    EXPECT_EQ(1, field->GemsToPlace());
}

TEST_F(ShuffleTest, OnlyNormalPlayWithFixedTokensKeepsSavedCells)
{
    // kind is passed to Reset, fixed sets cell (3, 3), and kept is whether saved cells must exist.
    // Only kind 0 with a fixed token keeps them.
    struct Case
    {
        int32_t kind;
        bool fixed;
        bool kept;
    };
    for (const Case& k : {Case{0, true, true}, Case{0, false, false}, Case{1, true, false}, Case{2, true, false}})
    {
        // The trace reads kind times ten plus fixed, so 21 means kind 2 with a fixed token.
        SCOPED_TRACE(k.kind * 10 + k.fixed);
        Build(4);
        field->Reset(k.kind);
        field->RequestFill(CPlayField::kFillRandom);
        SetBoard(kQuiet);
        field->Cells()[3][3]->fixed = k.fixed ? 1 : 0;
        field->Shuffle(0.25f, 30);
        EXPECT_EQ(k.kept, !field->SavedCells().empty());
        RunUntilGone();
        field->SetInputLock(0);
        // 120 frames leave time for normal play to refill and settle.
        for (int i = 0; i < 120; ++i)
            Frame();
        // Outside normal play nothing settles: the board stays empty.
        EXPECT_EQ(k.kind != 0, Empty());
    }
}

TEST_F(ShuffleTest, QuietDropSendsNoEventAndKeepsTheFillMode)
{
    SetBoard(kQuiet);
    field->RequestFill(CPlayField::kFillQuestSave);
    // A portion is added here so the test can see that the quiet drop empties the sand heap.
    field->Sandbox()->heap->portions.push_back(CSandHeap::Portion{1.0f, 0.0f, 0.0f});
    CTotemsManagerTestState(field->Totems()).SetShieldMode(1);
    field->DropAllTokensQuietly();
    EXPECT_TRUE(Empty());
    // The quest-save fill requested before the drop must survive it, unlike the shuffle, which
    // switches to saved cells.
    EXPECT_EQ(CPlayField::kFillQuestSave, field->FillPending());
    EXPECT_EQ(1, field->SelectionCancelled());
    EXPECT_EQ(0, field->InputOpen());
    EXPECT_TRUE(field->Sandbox()->heap->portions.empty());
    EXPECT_FALSE(field->Totems().ShieldOn());
    for (const CRefPtr<CCap>& cap : field->CapList().caps)
        EXPECT_EQ(CCap::kArrivalLeave, cap->arrival);
    RunUntilGone();
    EXPECT_TRUE(seen.empty());
}

// Saving and reloading the player file is given a real folder: a temporary directory with a Tester
// subfolder, which the field's data folders point at.
class TipClosing : public ShuffleTest
{
protected:
    void SetUp() override
    {
        ShuffleTest::SetUp();
        folder = ::testing::TempDir() + "tip_closing/";
        std::filesystem::create_directories(folder + "Tester");
        folders.players = folder;
        CPlayFieldTestState(*field).SetFolders(&folders);
        player = CRefPtr<CPlayerSettings>(new CPlayerSettings("Tester"));
        field->SetPlayer(player, field->HardMode());
    }

    // The flags as a fresh load of the player's file reads them.
    int32_t SavedFlag(TutorialTip tip)
    {
        // A fresh settings object is loaded from disk, so the check sees what was written to the
        // file and not the in-memory flags.
        CPlayerSettings reread("Tester");
        reread.Load(folder + "Tester");
        return reread.tipsSeen[TipSeenSlot(tip)];
    }

    std::string folder;
    CDataFolders folders;
    CRefPtr<CPlayerSettings> player;
};

TEST_F(TipClosing, SeenTipsAreSavedTheWrongTipOnlyWhenDue)
{
    // seen is passed to CloseTutorialStep, mode sets the tutorial mode, wrongMoves sets the
    // wrong-move count, and flag is the expected stored value.
    struct Case
    {
        TutorialTip tip;
        int32_t seen, mode, wrongMoves;
        int32_t flag;
    };
    const int32_t standard = CPlayField::kTutorialStandard, fuller = CPlayField::kTutorialStandard + 1;
    // Any tip closed as seen stores 1, except the Wrong tip in standard mode, which stores 1 only
    // at three wrong moves. In the fuller mode the Wrong tip follows the seen flag.
    for (const Case& k : {Case{TutorialTip::Base, 1, standard, 0, 1}, Case{TutorialTip::Timer, 0, standard, 0, 0},
                          Case{TutorialTip::Shop, 1, standard, 0, 1}, Case{TutorialTip::Wrong, 1, standard, 2, 0},
                          Case{TutorialTip::Wrong, 1, standard, 3, 1}, Case{TutorialTip::Wrong, 1, fuller, 0, 1},
                          Case{TutorialTip::Wrong, 0, fuller, 0, 0}})
    {
        SCOPED_TRACE(static_cast<int32_t>(k.tip) * 1000 + k.seen * 100 + k.mode * 10 + k.wrongMoves);
        // The player folder is recreated for each case so that a flag saved by an earlier case
        // cannot be read back.
        std::filesystem::remove_all(folder + "Tester");
        std::filesystem::create_directories(folder + "Tester");
        player->tipsSeen[TipSeenSlot(k.tip)] = 0;
        // The sand drain is switched off first so the test can see that closing a tip turns it
        // back on.
        field->Sandbox()->heap->drainOn = 0;
        CPlayFieldTestState(*field).SetTutorialStep(TutorialTip(k.tip));
        CPlayFieldTestState(*field).SetTutorialMode(k.mode);
        CPlayFieldTestState(*field).SetWrongMoveCount(k.wrongMoves);
        field->CloseTutorialStep(k.seen);
        EXPECT_EQ(k.flag, player->tipsSeen[TipSeenSlot(k.tip)]);
        EXPECT_EQ(k.flag, SavedFlag(k.tip));
        EXPECT_EQ(TutorialTip::None, field->TutorialStep());
        EXPECT_EQ(1, field->Sandbox()->heap->drainOn);
    }
}

// Whatever the seen flag, closing the totem tip empties the board, locks input and asks for a
// level fill; the stored flag equals the seen flag passed in.
TEST_F(TipClosing, TotemTipAlwaysClearsTheBoard)
{
    for (int32_t seenFlag : {0, 1})
    {
        SCOPED_TRACE(seenFlag);
        SetBoard(kQuiet);
        field->SetInputLock(0);
        CPlayFieldTestState(*field).SetTutorialStep(TutorialTip::Totem);
        field->CloseTutorialStep(seenFlag);
        EXPECT_TRUE(Empty());
        EXPECT_EQ(CPlayField::kFillLevel, field->FillPending());
        EXPECT_EQ(1, field->InputLocked());
        EXPECT_EQ(seenFlag, player->tipsSeen[TipSeenSlot(TutorialTip::Totem)]);
        RunUntilGone();
    }
}

// With no tip posted, closing only restarts the sand drain: the board keeps its tokens and no flag
// is set.
TEST_F(TipClosing, NoTipPendingOnlyRestartsTheSandGlass)
{
    SetBoard(kQuiet);
    field->Sandbox()->heap->drainOn = 0;
    field->CloseTutorialStep(1);
    EXPECT_EQ(1, field->Sandbox()->heap->drainOn);
    EXPECT_FALSE(Empty());
    for (int32_t flag : player->tipsSeen)
        EXPECT_EQ(0, flag);
}

} // namespace
