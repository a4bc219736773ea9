// The board's frame and its removals: scoring of finished groups (frenzy,
// score bonuses, one combo sound and one event 1 per frame), bonuses earned by
// long groups, the selection let go, the cascade report, the settle step
// waiting for falling tokens, the no-move test, the level-won drop and the end
// of swap moves.
#include "board_play_fixture.h"

#include "audio/SoundBank.h"
#include "bonuses/Bonus.h"
#include "effects/Sandbox.h"
#include "platform/audio/recording.h"
#include "hud/PopupMessages.h"
#include "hud/TokenSelector.h"
#include "tests/field/play_field_test_state.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{

using board_play::BoardPlay;
using board_play::kFrame;

// No line anywhere; rows of four colours.
using board_play::kQuiet;

class UpdateTest : public BoardPlay
{
protected:
    void SetUp() override
    {
        BoardPlay::SetUp();
        // The fill mode is requested after the base setup, so frames that open gaps refill them
        // with random tokens; the cases that call Build(3) request it again themselves.
        field->RequestFill(CPlayField::kFillRandom);
    }

    // Frames until the first group of the board has scored.
    int32_t ScoreOfFirstGroups()
    {
        // Runs at most 120 frames and stops at the first frame with a nonzero score, so the result
        // is what every group finished in that frame scored, before any later cascade adds to it;
        // it returns 0 if nothing scores within the bound.
        for (int i = 0; i < 120 && Score() == 0; ++i)
            Frame();
        return Score();
    }
};

TEST_F(UpdateTest, GroupsScoreByTheRulesDoubledInAFrenzy)
{
    // Each case replaces the bottom row of the quiet board, picks the heap mode that decides the
    // frenzy, and gives the expected score and whether the board shakes.
    struct Case
    {
        const char* row;
        bool frenzy;
        int32_t score;
        bool kicked;
    };
    // A line of 3 scores step 1 (100), of 4 step 2 (200); a frenzy doubles
    // both and shakes the board only for more than two tokens.
    for (const Case& k : {Case{"00034563", false, 100, false}, Case{"00003456", false, 200, false},
                          Case{"00034563", true, 200, true}, Case{"00003456", true, 400, true}})
    {
        SCOPED_TRACE(k.row);
        Build(3);
        field->RequestFill(CPlayField::kFillRandom);
        std::vector<std::string> board = kQuiet;
        board[7] = k.row;
        SetBoard(board);
        // The heap status is reset so that only the mode set next decides the frenzy: kPouring is
        // a frenzy, kBuilding is not.
        field->Sandbox()->heap->status = CSandHeap::kNothing;
        field->Sandbox()->heap->mode = k.frenzy ? CSandHeap::kPouring : CSandHeap::kBuilding;
        // For "00034563" the three 0s in columns 0 to 2 make a line of three: 100, or 200 in a
        // frenzy; "00003456" gives four 0s: 200, or 400.
        EXPECT_EQ(k.score, ScoreOfFirstGroups());
        EXPECT_EQ(k.kicked, field->Shake().active != 0);
        // The single group of each case raises a single scored event.
        EXPECT_EQ(1, CountEvents(kEventScored));
    }
}

TEST_F(UpdateTest, ScoreBonusesMultiplyTheirGroupsScore)
{
    std::vector<std::string> board = kQuiet;
    board[7] = "00034563";
    SetBoard(board);
    for (int c = 0; c < 2; ++c)
    {
        CRefPtr<CBonus> bonus(new CBonus());
        bonus->kind = kBonusScore;
        bonus->level = c;  // values 3 and 5
        bonus->state = kBonusPlaced;
        // The bonuses go on columns 0 and 1, both inside the line of three 0s, so the group that
        // scores carries both of them.
        field->Cells()[7][size_t(c)]->SetHeld(bonus);
    }
    // A distinct depth, so the check below can tell that the pop-ups took their depth from these
    // settings.
    CPopupMessages::Settings().z = -20.0f;
    // 3 tokens, chain 1, two held bonuses: (2 + 2) * 50, times 3 + 5.
    EXPECT_EQ(1600, ScoreOfFirstGroups());
    // The multiplied points and their pop-up stand at the pop-ups' own depth.
    const std::vector<CRefPtr<CPopupMessage>>& popups = field->Popups().messages;
    ASSERT_EQ(2u, popups.size());
    for (const CRefPtr<CPopupMessage>& popup : popups)
        EXPECT_EQ(-20.0f, popup->position.z) << "kind " << popup->kind;
}

TEST_F(UpdateTest, OneComboSoundAndOneScoredEventPerFrame)
{
    // The recording back end counts the calls that play a sample instead of playing them; the
    // mixer back end is put back at the end of the test.
    platform::audio::AudioRecorder& rec = platform::audio::UseRecordingBackend();
    const std::string folder = ::testing::TempDir() + "update_combo/";
    std::filesystem::create_directories(folder);
    // A file only has to exist in the temporary folder for the bank to load the combo sound from
    // it.
    std::ofstream(folder + "Combo0.wav") << "RIFF";
    CRefPtr<CSoundBank> bank(new CSoundBank());
    ASSERT_FALSE(bank->Init(nullptr));
    bank->Combo = bank->LoadSound(folder.c_str(), "Combo0.wav", 6, 8, 0);
    ASSERT_TRUE(bank->Combo);
    field->SetSoundBank(bank);

    // Two separate lines finish in the same frame: chain steps 1 and 2.
    std::vector<std::string> board = kQuiet;
    // Row 1 holds three 0s and row 7 three 1s, and neither line depends on the other, so both
    // finish in the first frame that scores.
    board[1] = "00056341";
    board[7] = "11134563";
    SetBoard(board);
    rec.Clear();
    // The first group counts as chain step 1 (100) and the second as step 2 (200), and both land
    // in the same frame's score.
    EXPECT_EQ(100 + 200, ScoreOfFirstGroups());
    EXPECT_EQ(1, CountEvents(kEventScored));
    EXPECT_EQ(2, field->CascadeCounter());
    // Either play call counts; the two groups together play the combo once.
    EXPECT_EQ(1, rec.Count("BASS_SamplePlay") + rec.Count("BASS_SamplePlayEx"));

    // The bank is dropped by each holder the test gave it to, the field, its cap list and the
    // terminators, before the local reference, so no object keeps the sample once the mixer back
    // end is back.
    field->SetSoundBank(CRefPtr<CSoundBank>());
    field->CapList().soundBank.Reset();
    terminators->SetSoundBank(CRefPtr<CSoundBank>());
    bank.Reset();
    platform::audio::UseMixerBackend();
}

TEST_F(UpdateTest, EachGroupGoesToOneTerminatorArmedAndCounted)
{
    struct Case
    {
        const char* row;
        size_t cells;
    };
    // Rows with a line of three, four and five 0s, each with the size its group must have.
    for (const Case& k : {Case{"00034563", 3}, Case{"00003456", 4}, Case{"00000456", 5}})
    {
        std::vector<std::string> board = kQuiet;
        board[7] = k.row;
        SetBoard(board);
        // FindMatches searches the value grid, so the grid is rebuilt from the cells just laid out
        // before the search.
        field->RebuildValueGrid();
        ASSERT_EQ(1, field->MatchGrid().FindMatches(3, false));
        // ApplyGroups hands the group over without running a frame, so the terminator is seen
        // before it has played any sound.
        field->ApplyGroups();
        ASSERT_EQ(1u, terminators->active.size());
        EXPECT_EQ(k.cells, terminators->active[0]->tokens.size());
        EXPECT_EQ(0, terminators->active[0]->soundsDone);
        // The biggest-group counter holds the size of the one group: 3, 4 or 5.
        EXPECT_EQ(int32_t(k.cells), field->Counters().questTotals.GetInt(kCounterBiggestGroup));
        // Terminators and counters are cleared so that the next case starts from none.
        terminators->Clear();
        field->Counters().Reset();
    }
}

TEST_F(UpdateTest, RemovingTheSelectedTokenLetsTheSelectionGo)
{
    // A selector with empty resources; only its selected token is used here.
    field->SetTokenSelector(
        CRefPtr<CTokenSelector>(new CTokenSelector(CRefPtr<CParticleSystemsManager>(), CRefPtr<CSpriteList>(),
                                                   CRefPtr<CSpriteBatch>(), CRefPtr<CTexture>(), CRefPtr<CTexture>())));
    std::vector<std::string> board = kQuiet;
    board[7] = "00034563";
    SetBoard(board);
    // Column 5 holds the 5 outside the line; column 1 is inside the line of 0s in columns 0 to 2.
    for (int column : {5, 1})
    {
        field->TokenSelector()->token = field->Cells()[7][size_t(column)];
        field->RebuildValueGrid();
        field->MatchGrid().FindMatches(3, false);
        field->ApplyGroups();
        // Only when the selected token belongs to the removed group is the selection let go.
        EXPECT_EQ(column == 1, !field->TokenSelector()->token) << column;
        // ApplyGroups removed the line, so the row is laid out again for the next column.
        SetBoard(board);
        terminators->Clear();
    }
}

TEST_F(UpdateTest, ACascadeReportsItsWavesOnlyFromTwo)
{
    SetBoard(kQuiet);
    for (int32_t waves : {0, 1, 2, 5})
    {
        // The counter is set directly before each search; on a quiet board the search finds
        // nothing and resets it to 0.
        CPlayFieldTestState(*field).SetCascadeCounter(waves);
        EXPECT_EQ(0, field->SearchMatches());
        EXPECT_EQ(0, field->CascadeCounter());
    }
    // Of the counts 0, 1, 2 and 5 only 2 and 5 give a cascade-end event, each with the wave count
    // as its argument.
    ASSERT_EQ(2u, field->Events().size());
    EXPECT_EQ(kEventCascadeEnd, field->Events()[0].code);
    EXPECT_EQ(2, field->Events()[0].arg);
    EXPECT_EQ(5, field->Events()[1].arg);
}

TEST_F(UpdateTest, NoRefillWhileATokenIsStillFalling)
{
    SetBoard(kQuiet);
    field->RemoveTokenAt(0, 0);
    field->Cells()[7][7]->active = 0;  // still on its way in
    for (int i = 0; i < 5; ++i)
        Frame();
    // Five frames pass and the gap at row 0, column 0 stays empty while the token at row 7, column
    // 7 is not active.
    EXPECT_FALSE(field->Cells()[0][0]);
    field->Cells()[7][7]->active = 1;
    Frame();
    // Once that token is active again, one frame is enough to refill the gap.
    EXPECT_TRUE(field->Cells()[0][0]);
}

TEST_F(UpdateTest, NoMoveIsReportedOnlyForAQuietBoardWithoutLines)
{
    // Columns alternate two colour pairs so that no swap can make a line.
    const std::vector<std::string> stuck = {"01010101", "23232323", "01010101", "23232323",
                                            "45454545", "60606060", "45454545", "60606060"};
    SetBoard(stuck);
    field->RebuildValueGrid();
    // Confirms the layout has no move, so that the report below depends only on time and input.
    ASSERT_FALSE(field->MatchGrid().HasMove(3, false));
    Frame(0.125f);
    EXPECT_EQ(0, CountEvents(kEventNoMoves));  // not yet a quarter second
    Frame(0.125f);
    // After 0.25 seconds the report comes, once.
    EXPECT_EQ(1, CountEvents(kEventNoMoves));
    // While input is closed the test does not run.
    field->CloseInput();
    for (int i = 0; i < 4; ++i)
        Frame(0.125f);
    // With input closed, four more frames of 0.125 seconds add no report.
    EXPECT_EQ(1, CountEvents(kEventNoMoves));
}

TEST_F(UpdateTest, WhenEveryGemIsCollectedTheTokensFallOffTheBoard)
{
    std::vector<std::string> board = kQuiet;
    board[0] = "a4s63456";  // locked and steel tokens fall like any other
    SetBoard(board);
    // No gems are left to collect, so the next frame wins the level.
    CPlayFieldTestState(*field).SetGemsToCollect(0);
    Frame();
    EXPECT_EQ(1, CountEvents(kEventLevelWon));
    // The won level closes input.
    EXPECT_EQ(0, field->InputOpen());
    for (const auto& row : field->Cells())
        for (const CRefPtr<CCap>& cell : row)
            EXPECT_FALSE(cell);
    // The fall for ten cells of 80 under an acceleration of 2000: sqrt(2 * 10 * 80 / 2000) =
    // sqrt(0.8), about 0.894 seconds, the same for every token whatever its row.
    const float t = std::sqrt(2.0f * 10.0f * 80.0f / 2000.0f);
    for (const CRefPtr<CCap>& cap : field->CapList().caps)
    {
        EXPECT_NEAR(t, cap->pathDuration, 1e-5f);
        EXPECT_EQ(2, cap->arrival);
    }
    // They leave the token list as they arrive; nothing refills.
    for (int i = 0; i < int(t / kFrame) + 2; ++i)
        Frame();
    // Every token has left the list and no cell was refilled, since the level is won.
    EXPECT_TRUE(field->CapList().caps.empty());
    for (const auto& row : field->Cells())
        for (const CRefPtr<CCap>& cell : row)
            EXPECT_FALSE(cell);
}

TEST_F(UpdateTest, TheSandGlassStatesStartAndEndTheFrenzyAndReportItsEnds)
{
    // The glass as the heap's update finds it: full while building, refilled
    // while pouring, or poured out.
    enum Glass
    {
        kFull,
        kRefilled,
        kPouredOut,
    };
    struct Case
    {
        const char* name;
        Glass glass;
        LevelKind boardMode;
        int32_t inputLocked;
        int32_t event;  // 0: none
        int32_t heapModeAfter;
    };
    // A full glass starts a frenzy only with input open and on a plain level; the memory challenge
    // instead reports the glass full; refilling reports the end only with input open.
    const Case cases[] = {
        {"full in play: frenzy", kFull, LevelKind::Plain, 0, kEventFrenzy, 1},
        {"full while locked: nothing", kFull, LevelKind::Plain, 1, 0, 0},
        {"full in the memory challenge", kFull, LevelKind::Memory, 0, kEventSandGlassFull, 0},
        {"refilled in play", kRefilled, LevelKind::Plain, 0, kEventSandGlassEnd, 1},
        {"refilled while locked", kRefilled, LevelKind::Plain, 1, 0, 1},
        {"poured out: frenzy over", kPouredOut, LevelKind::Plain, 0, 0, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Build(3);
        field->RequestFill(CPlayField::kFillRandom);
        SetBoard(kQuiet);
        field->SetMode(k.boardMode);
        CPlayFieldTestState(*field).SetInputLocked(k.inputLocked);
        CSandHeap& heap = *field->Sandbox()->heap;
        // Draining is switched off by default, so that in all cases except the poured-out glass
        // the sand stays where the case put it.
        heap.drainOn = 0;
        if (k.glass == kFull)
            heap.AddSand(1.0, 0.0);
        else
            heap.SetFlow(true, k.glass == kRefilled ? 1.0 : 0.0);
        // The poured-out glass has its mean emptied and draining turned back on.
        if (k.glass == kPouredOut)
        {
            heap.mean = 0.0;
            heap.drainOn = 1;
        }
        Frame();
        // Each case expects exactly one event or none at all.
        ASSERT_EQ(k.event != 0 ? 1 : 0, int(seen.size()));
        if (k.event)
        {
            EXPECT_EQ(k.event, seen[0].code);
        }
        EXPECT_EQ(k.heapModeAfter, heap.mode);
        // Only the case that starts a frenzy kicks the shake.
        EXPECT_EQ(k.event == kEventFrenzy, field->Shake().active != 0);
    }
}

TEST_F(UpdateTest, TheTokensFollowHalfTheShakeAndComeBackWhenItEnds)
{
    SetBoard(kQuiet);
    Frame();
    // The base origin is read after one frame, once the board has settled its position.
    const float base[2] = {field->BaseOrigin()[0], field->BaseOrigin()[1]};
    field->Shake().Kick(4.0f);
    Frame();
    ASSERT_TRUE(field->Shake().active);
    const Vec3 o = field->Shake().Offset();
    // Tokens follow half of the shake's offset, while the fader follows all of it.
    EXPECT_FLOAT_EQ(base[0] + 0.5f * o.x, field->Origin()[0]);
    EXPECT_FLOAT_EQ(base[1] + 0.5f * o.y, field->Origin()[1]);
    EXPECT_FLOAT_EQ(base[0] + o.x, field->Fader()->position[0]);
    // Each token's offset is the field origin, so it moves with the board.
    EXPECT_FLOAT_EQ(field->Origin()[0], field->Cells()[3][3]->offset[0]);
    // Sixty frames let the shake die out; then origin and token offsets are back at the base.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_FALSE(field->Shake().active);
    EXPECT_FLOAT_EQ(base[0], field->Origin()[0]);
    EXPECT_FLOAT_EQ(base[1], field->Cells()[3][3]->offset[1]);
}

TEST_F(UpdateTest, AMoveEndOutsideAnySwapOnlyLetsTheTokenGo)
{
    SetBoard(kQuiet);
    // The loose token at row 5, column 5 takes no part in the swap started next.
    const CRefPtr<CCap> a = field->Cells()[0][0], b = field->Cells()[0][1], loose = field->Cells()[5][5];
    field->StartSwap(0, 0, 1, 0, 0);
    const int32_t order = a->look->drawOrder;
    // The reference count shows that ending the move of a token outside the swap neither takes nor
    // leaves a reference.
    const uint32_t refs = loose.RefCount();
    field->FinishTokenMove(loose);
    EXPECT_EQ(refs, loose.RefCount());
    EXPECT_EQ(CCap::kResting, loose->state);
    EXPECT_EQ(CCap::kMovingAway, a->state);
    field->FinishTokenMove(a);
    EXPECT_EQ(CCap::kResting, a->state);
    // Ending a's move also raises its draw order by one.
    EXPECT_EQ(order + 1, a->look->drawOrder);
    field->FinishTokenMove(b);
    EXPECT_EQ(CCap::kResting, b->state);
}

} // namespace
