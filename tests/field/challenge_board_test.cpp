// The bonus levels on the board: the running challenge updated in its step of
// the board's frame with its results turned into events, and the tokens the
// player won shattering into the sand glass (a poured portion per token, the
// plate leaving the challenge, one Explode per call), heard through the
// recording audio backend.
#include "board_play_fixture.h"

#include "audio/SoundBank.h"
#include "challenges/AccuracyChallenge.h"
#include "challenges/AttentionChallenge.h"
#include "challenges/MemoryChallenge.h"
#include "challenges/ReactionChallenge.h"
#include "effects/CollectionParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/Sandbox.h"
#include "effects/SpriteCrackKeeper.h"
#include "platform/audio/recording.h"
#include "tests/field/play_field_test_state.h"
#include "tests/support/recording_sounds.h"

#include <filesystem>
#include <fstream>

namespace
{

using board_play::BoardPlay;
using Slot = test_support::RecordingSounds::Slot;

// No line and no move: the board's own steps stay quiet.
const std::vector<std::string> kStill = {"01234560", "34560123", "60123456", "23456012",
                                         "56012345", "12345601", "45601234", "01234560"};

// The board fixture with the five sounds the challenges use loaded into a recording bank, a sand
// heap in the glass, and the still board laid out. Each test opens its own challenge through the
// helpers below.
class ChallengeBoard : public BoardPlay
{
protected:
    void SetUp() override
    {
        BoardPlay::SetUp();
        // Load writes sound files into a temporary folder and returns the names it could not load.
        // An empty result means every slot is filled.
        const std::string missing = sounds.Load(::testing::TempDir() + "challenge_board/",
            {Slot{"Explode", &CSoundBank::Explode}, Slot{"Wrong", &CSoundBank::Wrong},
             Slot{"GoodClick", &CSoundBank::GoodClick}, Slot{"Drop", &CSoundBank::Drop},
             Slot{"BonusClick", &CSoundBank::BonusClick}});
        ASSERT_EQ("", missing);
        rec = sounds.rec;
        bank = sounds.bank;
        field->SetSoundBank(bank);
        // Shattered tokens pour into this heap, and Poured() reads its portions.
        field->Sandbox()->SetHeap(CRefPtr<CSandHeap>(new CSandHeap()));
        field->RequestFill(CPlayField::kFillRandom);
        // The random fill request is overridden by the fixed still board, so the board's own steps
        // raise no line or move events.
        SetBoard(kStill);
        // Sounds made during setup are cleared so each test hears only its own.
        rec->Clear();
    }

    void TearDown() override
    {
        // The field lets go of the bank before the fixture's own handle is reset.
        field->SetSoundBank(CRefPtr<CSoundBank>());
        bank.Reset();
    }

    std::vector<std::string> Heard() const { return sounds.Heard(); }

    // Particle managers for the shatter effects, as the game gives the board.
    void WithEffects()
    {
        // Only tests that call this get particle systems to count. The others check sand and sound
        // alone.
        CPlayFieldTestState(*field).SetEffectLayers(CRefPtr<CParticleSystemsManager>(new CParticleSystemsManager({}, {}, {})),
                               CRefPtr<CParticleSystemsManager>(new CParticleSystemsManager({}, {}, {})));
    }

    // The grids the tokens were cracked into (columns of each crack), and the
    // count of the other systems: sand grains and their dust.
    std::vector<int32_t> Cracks(size_t& others) const
    {
        std::vector<int32_t> grids;
        others = 0;
        for (const CRefPtr<CParticleSystemsManager>& manager : {field->EffectsA(), field->EffectsB()})
            for (const CRefPtr<CParticleSystem>& system : manager->systems)
            {
                const auto* collection = dynamic_cast<const CCollection2ParticleSystem*>(system.Get());
                const auto* crack = collection ? dynamic_cast<const CSpriteCrackKeeper*>(collection->keeper.Get()) : nullptr;
                // A crack is encoded as columns * 10 + rows, so a 4 x 4 crack reads 44 and a 6 x 6
                // crack reads 66.
                if (crack)
                    grids.push_back(crack->columns * 10 + crack->rows);
                else
                    ++others;
            }
        return grids;
    }

    const std::vector<CSandHeap::Portion>& Poured() const { return field->Sandbox()->heap->portions; }
    // Where sand poured straight down at x lands among the glass's columns.
    float Column(float x) const
    {
        const CSandbox& s = *field->Sandbox();
        // Maps x linearly across the sandbox area onto column indices. x at area.x gives 0, and x
        // at area.x + area.width gives columns - 1.
        return (x - s.area.x) / s.area.width * float(s.heap->columns - 1);
    }

    // A plate of the group at (x, y); open shows its token (frame 4).
    static CRefPtr<CCapSprite> AddPlate(CCapSpriteGroup& group, int32_t look, float x, float y, bool open)
    {
        CRefPtr<CCapSprite> plate;
        group.Add(plate, look, x, y, 0.0f, 0);
        if (open)
        {
            // Turning position and frame 4 together leave the plate open, showing its token.
            plate->turnPosition = 4.9f;
            plate->SetFrame(4);
        }
        return plate;
    }

    // A memory grid of rows x columns plates, looks as given, nothing found.
    CMemoryChallenge& Memory(const std::vector<std::vector<int32_t>>& looks)
    {
        field->SetMode(LevelKind::Memory);
        field->OpenChallenge(CRefPtr<CMemoryChallenge>(new CMemoryChallenge()));
        CMemoryChallenge& m = *field->MemoryChallenge();
        m.SetCapsManager(caps);
        m.soundBank = bank;
        m.rows = int32_t(looks.size());
        m.columns = int32_t(looks[0].size());
        // The token grid and the found grid start the same size here. The shorter-grid test then
        // trims the found grid by hand.
        m.tokens.assign(looks.size(), std::vector<CRefPtr<CCapSprite>>(looks[0].size()));
        m.found.assign(looks.size(), std::vector<int32_t>(looks[0].size(), 0));
        for (size_t r = 0; r < looks.size(); ++r)
            for (size_t c = 0; c < looks[r].size(); ++c)
                m.tokens[r][c] = AddPlate(*m.spriteGroup, looks[r][c], 100.0f * float(c), -100.0f * float(r), true);
        return m;
    }

    CAttentionChallenge& Attention(size_t plates, bool tokenOpen)
    {
        field->SetMode(LevelKind::Attention);
        field->OpenChallenge(CRefPtr<CAttentionChallenge>(new CAttentionChallenge()));
        CAttentionChallenge& a = *field->AttentionChallenge();
        a.SetCapsManager(caps);
        for (size_t i = 0; i < plates; ++i)
            a.plates.push_back(AddPlate(*a.spriteGroup, i == 1 ? 3 : 7, a.SlotX(int32_t(i)), a.RowY(),
                                        i != 1 || tokenOpen));
        return a;
    }

    // Plates with the looks given, those listed in open showing their token.
    CReactionChallenge& Reaction(const std::vector<int32_t>& looks, const std::vector<size_t>& open)
    {
        field->SetMode(LevelKind::Reaction);
        field->OpenChallenge(CRefPtr<CReactionChallenge>(new CReactionChallenge()));
        CReactionChallenge& r = *field->ReactionChallenge();
        r.SetCapsManager(caps);
        for (size_t i = 0; i < looks.size(); ++i)
        {
            const bool isOpen = std::find(open.begin(), open.end(), i) != open.end();
            // Plates sit at x 50 per index and y 10.
            r.plates.push_back(AddPlate(*r.spriteGroup, looks[i], 50.0f * float(i), 10.0f, isOpen));
        }
        return r;
    }

    // One board frame; the events it appended, as the game reads them.
    std::vector<int32_t> FrameCodes()
    {
        // Events accumulate in seen across frames, so only the ones past the old size belong to
        // this frame.
        const size_t before = seen.size();
        Frame();
        std::vector<int32_t> codes;
        for (size_t i = before; i < seen.size(); ++i)
            codes.push_back(seen[i].code);
        return codes;
    }

    test_support::RecordingSounds sounds;
    platform::audio::AudioRecorder* rec = nullptr;
    CRefPtr<CSoundBank> bank;
};

// ---------------------------------------------------------------------------------
// Memory shattering
// ---------------------------------------------------------------------------------

TEST_F(ChallengeBoard, FoundMemoryTokensShatterOnceWithOneExplode)
{
    // Two plates of look 0 are found. Cell (1, 1) is flagged found but its grid slot is empty, so
    // it is skipped.
    CMemoryChallenge& m = Memory({{0, 1, 0}, {2, 1, 2}});
    m.collected = 10;
    m.found[0][0] = m.found[0][2] = 1;  // a pair of look 0
    m.found[1][1] = 1;                  // a found flag on a cell already emptied
    m.tokens[1][1].Reset();
    const CRefPtr<CCapSprite> left = m.tokens[0][0], right = m.tokens[0][2];
    const size_t looksBefore = caps->looks.size();
    WithEffects();

    field->SpawnEventEffects1(0.25f);

    // Each token cracks into 4 x 4 pieces and sends its sand and dust off; the
    // pieces fly over the board, the sand and dust under the tokens and the glass.
    size_t others = 0;
    // Each of the two tokens gives one crack and two other systems, its sand and its dust.
    EXPECT_EQ((std::vector<int32_t>{44, 44}), Cracks(others));
    EXPECT_EQ(4u, others);
    EXPECT_EQ(2u, field->EffectsA()->systems.size());
    EXPECT_EQ(4u, field->EffectsB()->systems.size());

    ASSERT_EQ(2u, Poured().size());
    // Each shattered token pours its own portion of the given amount, at the glass column under
    // its x.
    EXPECT_FLOAT_EQ(0.25f, Poured()[0].amount);
    EXPECT_FLOAT_EQ(Column(left->x), Poured()[0].position);
    EXPECT_FLOAT_EQ(Column(right->x), Poured()[1].position);
    // One Explode sounds for the call, not one per token.
    EXPECT_EQ(std::vector<std::string>{"Explode.wav"}, Heard());
    // Each shattered token adds 1 to collected: 10 + 2.
    EXPECT_EQ(12, m.collected);
    EXPECT_FALSE(m.tokens[0][0]);
    EXPECT_FALSE(m.tokens[0][2]);
    EXPECT_TRUE(m.tokens[0][1]);
    // The group had six sprites and loses only the two shattered ones. Clearing the grid slot of
    // (1, 1) did not remove its sprite.
    EXPECT_EQ(4u, m.spriteGroup->sprites.size());
    EXPECT_EQ(looksBefore - 4, caps->looks.size());  // both looks of both plates

    // Each found token shatters exactly once: a second call finds nothing.
    rec->Clear();
    // The found cells' slots are now empty, so nothing is poured, heard or counted.
    field->SpawnEventEffects1(0.25f);
    EXPECT_EQ(2u, Poured().size());
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(12, m.collected);
}

TEST_F(ChallengeBoard, MemoryShatterWalksTheShorterOfTheTwoGrids)
{
    CMemoryChallenge& m = Memory({{0, 0}, {1, 1}});
    // Only cell (0, 0) lies in both grids, so only it is shattered, even though the token grid has
    // four.
    m.found.resize(1);              // the found grid lacks the second row
    m.found[0] = {1};               // and the first row's second column
    field->SpawnEventEffects1(0.5f);
    EXPECT_EQ(1u, Poured().size());
    EXPECT_EQ(1, m.collected);
    EXPECT_TRUE(m.tokens[0][1]);
    EXPECT_TRUE(m.tokens[1][0]);

    // Nothing found and no challenge at all: nothing is made and nothing sounds.
    rec->Clear();
    // The first call finds (0, 0) already emptied. After the release, no challenge is left to
    // shatter at all.
    field->SpawnEventEffects1(0.5f);
    field->ReleaseChallenge(LevelKind::Memory);
    field->SpawnEventEffects1(0.5f);
    EXPECT_EQ(1u, Poured().size());
    EXPECT_TRUE(Heard().empty());
}

// ---------------------------------------------------------------------------------
// Attention and reaction tokens
// ---------------------------------------------------------------------------------

TEST_F(ChallengeBoard, AttentionTokenShattersOnlyWhenItsPlateIsOpen)
{
    struct Case
    {
        const char* name;
        size_t plates;
        bool tokenOpen;
        size_t poured;
        size_t platesLeft;
    };
    for (const Case& k : {Case{"open token plate", 3, true, 1, 2}, Case{"closed token plate", 3, false, 0, 3},
                          Case{"only one plate left", 1, true, 0, 1}, Case{"no plates", 0, true, 0, 0}})
    {
        SCOPED_TRACE(k.name);
        // The fixture is set up once for all cases, so portions and sounds are cleared for each
        // case.
        field->Sandbox()->heap->portions.clear();
        rec->Clear();
        CAttentionChallenge& a = Attention(k.plates, k.tokenOpen);
        // Only plate 1 is the token plate. With fewer than two plates there is none, and nothing
        // shatters even when a plate is open.
        const CRefPtr<CCapSprite> token = k.plates > 1 ? a.plates[1] : CRefPtr<CCapSprite>();
        field->SpawnEventEffects2(0.13f);
        EXPECT_EQ(k.poured, Poured().size());
        EXPECT_EQ(k.platesLeft, a.plates.size());
        EXPECT_EQ(k.poured, Heard().size());
        if (k.poured == 1)
        {
            EXPECT_FLOAT_EQ(0.13f, Poured()[0].amount);
            EXPECT_FLOAT_EQ(Column(token->x), Poured()[0].position);
            // Remove returns -1 because the shatter already took the sprite out of the group.
            EXPECT_EQ(-1, a.spriteGroup->Remove(token));  // already out of the group
            EXPECT_EQ(std::vector<std::string>{"Explode.wav"}, Heard());
        }
    }
}

TEST_F(ChallengeBoard, ReactionShattersTheFirstOpenPlate)
{
    CReactionChallenge& r = Reaction({7, 2, 7, 5, 4}, {});
    field->SpawnEventEffects3(0.088f);
    EXPECT_TRUE(Poured().empty());  // no plate shows a token: no sand, no sound
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(5u, r.plates.size());

    // Plates 3 and 1 are open. The plate with the lowest index, 1, is the one shattered, whatever
    // order open lists them in.
    CReactionChallenge& r2 = Reaction({7, 2, 7, 5, 4}, {3, 1});
    const CRefPtr<CCapSprite> first = r2.plates[1];
    WithEffects();
    field->SpawnEventEffects3(0.088f);
    size_t others = 0;
    EXPECT_EQ((std::vector<int32_t>{66}), Cracks(others));  // 6 x 6 pieces
    EXPECT_EQ(2u, others);
    EXPECT_EQ(1u, field->EffectsA()->systems.size());  // the pieces; sand and dust below
    EXPECT_EQ(2u, field->EffectsB()->systems.size());
    ASSERT_EQ(1u, Poured().size());
    EXPECT_FLOAT_EQ(Column(first->x), Poured()[0].position);
    // One plate leaves both the plate list and the sprite group, 5 to 4.
    EXPECT_EQ(4u, r2.plates.size());
    EXPECT_EQ(4u, r2.spriteGroup->sprites.size());
    // After plate 1 leaves, index 2 holds the old plate 3 with look 5, which is still there.
    EXPECT_EQ(5, r2.plates[2]->cardValue);  // the other open plate stays
    EXPECT_EQ(std::vector<std::string>{"Explode.wav"}, Heard());
}

// ---------------------------------------------------------------------------------
// The challenge step of the board's frame
// ---------------------------------------------------------------------------------

TEST_F(ChallengeBoard, MemoryPairsScoreAtBothPlatesAndTheLastEndsTheRound)
{
    CMemoryChallenge& m = Memory({{0, 1}, {0, 1}});
    m.state = CMemoryChallenge::kJudging;
    // Picks are (column, row). The first pick (0, 0) and the second pick (0, 1) both have look 0,
    // so they make a pair.
    m.firstPick[0] = 0, m.firstPick[1] = 0;
    m.secondPick[0] = 0, m.secondPick[1] = 1;
    EXPECT_EQ((std::vector<int32_t>{kEventChallengeScored, kEventChallengeScored}), FrameCodes());
    const CPlayFieldEvent& a = seen[seen.size() - 2];
    const CPlayFieldEvent& b = seen.back();
    // Each plate of a pair scores 100 at its own position. The second pick's (0, -100) comes
    // first, then the first pick's at y 0.
    EXPECT_EQ(100, a.arg);
    EXPECT_FLOAT_EQ(0.0f, a.x);     // the second pick first
    EXPECT_FLOAT_EQ(-100.0f, a.y);
    EXPECT_FLOAT_EQ(0.0f, b.y);
    EXPECT_EQ(1, m.found[0][0]);
    EXPECT_EQ(std::vector<std::string>{"GoodClick.wav"}, Heard());

    m.state = CMemoryChallenge::kJudging;
    m.firstPick[0] = 1, m.firstPick[1] = 1;
    m.secondPick[0] = 1, m.secondPick[1] = 0;
    // The second pair, (1, 1) and (1, 0), is the last one, so the round ends after its two scores.
    EXPECT_EQ((std::vector<int32_t>{kEventChallengeScored, kEventChallengeScored, kEventRoundEnded}),
              FrameCodes());
    EXPECT_FLOAT_EQ(100.0f, seen[seen.size() - 3].x);
    EXPECT_FLOAT_EQ(0.0f, seen[seen.size() - 3].y);

    // The round's plates shattered and flown: the round is over.
    field->SpawnEventEffects1(0.1f);
    m.state = CMemoryChallenge::kFlyingOut;
    // With the plates gone, the flying-out state reports the challenge ended.
    EXPECT_EQ(std::vector<int32_t>{kEventChallengeEnded}, FrameCodes());
    EXPECT_EQ(4u, Poured().size());
}

TEST_F(ChallengeBoard, ReactionCatchAndMissAreAnsweredByTheBoard)
{
    CReactionChallenge& r = Reaction({7, 2, 7}, {1});
    r.state = CReactionChallenge::kJudging;
    r.currentPlate = 1;
    const float show = r.showTime, pause = r.pause;
    // Stopping on open plate 1 is a catch worth 500 at that plate's x. This plate is the only
    // target, so the round also ends.
    EXPECT_EQ((std::vector<int32_t>{kEventChallengeScored, kEventRoundEnded}), FrameCodes());
    const CPlayFieldEvent& score = seen[seen.size() - 2];
    EXPECT_EQ(500, score.arg);
    EXPECT_FLOAT_EQ(r.plates[1]->x, score.x);
    EXPECT_EQ(1, r.catches);
    EXPECT_EQ(CReactionChallenge::kJudgingAfterCatch, r.subState);
    // A catch speeds the next turn: the show time shrinks by 5% and the pause by 2%. For example,
    // a show time of 1.0 becomes 0.95.
    EXPECT_FLOAT_EQ(show * 0.95f, r.showTime);
    EXPECT_FLOAT_EQ(pause * 0.98f, r.pause);
    // A catch makes no sound.
    EXPECT_TRUE(Heard().empty());

    // A stop on an empty plate is a miss: the Wrong sound and the reaction prompt.
    r.subState = CReactionChallenge::kJudgingWait;
    r.currentPlate = 0;
    EXPECT_EQ(std::vector<int32_t>{kEventChallengeMissed}, FrameCodes());
    // The miss event's arg 2 is the prompt shown for reaction.
    EXPECT_EQ(2, seen.back().arg);
    EXPECT_EQ(CReactionChallenge::kJudgingAfterMiss, r.subState);
    EXPECT_EQ(1, r.catches);
    EXPECT_EQ(std::vector<std::string>{"Wrong.wav"}, Heard());

    r.plates.clear();
    r.spriteGroup->Clear();
    r.state = CReactionChallenge::kFlyingOut;
    r.subState = CReactionChallenge::kFirstSubState;
    // No plates are left, so flying out ends the challenge.
    EXPECT_EQ(std::vector<int32_t>{kEventChallengeEnded}, FrameCodes());
}

TEST_F(ChallengeBoard, AttentionAnswersPromptAndEnd)
{
    struct Case
    {
        const char* name;
        int32_t chosen;
        std::vector<int32_t> codes;
    };
    // Choosing plate 1, the token plate, scores 500 at its x before the round ends. Choosing plate
    // 2 only ends the round.
    for (const Case& k : {Case{"right", 1, {kEventChallengeScored, kEventRoundEnded}},
                          Case{"wrong", 2, {kEventRoundEnded}}})
    {
        SCOPED_TRACE(k.name);
        CAttentionChallenge& a = Attention(3, true);
        a.state = CAttentionChallenge::kReveal;
        a.chosenPlate = k.chosen;
        a.timer = 0.6f;
        EXPECT_EQ(k.codes, FrameCodes());
        if (k.codes.size() == 2)
        {
            EXPECT_EQ(500, seen[seen.size() - 2].arg);
            EXPECT_FLOAT_EQ(a.plates[1]->x, seen[seen.size() - 2].x);
        }
    }

    CAttentionChallenge& a = Attention(3, false);
    a.state = CAttentionChallenge::kShuffle;
    a.subState = CAttentionChallenge::kShuffleSettled;
    a.swapsDone = a.swapCount;
    // All swaps are done and the settle time has run out, so the shuffle gives way to the prompt:
    // a missed event with arg 1.
    a.timer = a.swapTime + a.pause;
    EXPECT_EQ(std::vector<int32_t>{kEventChallengeMissed}, FrameCodes());
    EXPECT_EQ(1, seen.back().arg);

    a.plates.clear();
    a.spriteGroup->Clear();
    a.state = CAttentionChallenge::kReveal;
    a.subState = CAttentionChallenge::kRevealLeaving;
    // The reveal is leaving with no plates left, so the challenge ends.
    EXPECT_EQ(std::vector<int32_t>{kEventChallengeEnded}, FrameCodes());
}

TEST_F(ChallengeBoard, AccuracyEndsWhenItsStarsRest)
{
    field->SetMode(LevelKind::Accuracy);
    field->OpenChallenge(CRefPtr<CAccuracyChallenge>(new CAccuracyChallenge()));
    // A fresh accuracy challenge emits nothing.
    EXPECT_TRUE(FrameCodes().empty());  // idle
    field->AccuracyChallenge()->state = CAccuracyChallenge::kEnding;
    EXPECT_EQ(std::vector<int32_t>{kEventChallengeEnded}, FrameCodes());
}

TEST_F(ChallengeBoard, ChallengeRunsOnlyWhileTheBoardPlaysIt)
{
    struct Case
    {
        const char* name;
        int32_t playKind;
        LevelKind mode;
        int32_t inputLocked;
        bool runs;
    };
    // The challenge's timer advances only in normal play, with the board's mode matching this
    // challenge and input not locked. In every other case it stays 0.
    for (const Case& k :
         {Case{"playing the challenge", CPlayField::kPlayNormal, LevelKind::Attention, 0, true},
          Case{"paused", CPlayField::kPlayNormal, LevelKind::Attention, 1, false},
          Case{"normal play", CPlayField::kPlayNormal, LevelKind::Plain, 0, false},
          Case{"another play kind", CPlayField::kPlayLayoutOnly, LevelKind::Attention, 0, false},
          Case{"another challenge's mode", CPlayField::kPlayNormal, LevelKind::Reaction, 0, false}})
    {
        SCOPED_TRACE(k.name);
        CAttentionChallenge& a = Attention(3, true);
        a.state = CAttentionChallenge::kShow;
        CPlayFieldTestState(*field).SetPlayKind(k.playKind);
        field->SetMode(k.mode);
        CPlayFieldTestState(*field).SetInputLocked(k.inputLocked);
        // One frame: the timer either gains one frame's time or stays at 0.
        Frame();
        EXPECT_EQ(k.runs ? board_play::kFrame : 0.0f, a.timer);
    }
}

TEST_F(ChallengeBoard, ChallengeStepComesBeforeTheNoMoveTest)
{
    field->RebuildValueGrid();
    // The board has neither a line nor a move, so the no-move step has cause to fire.
    ASSERT_FALSE(field->MatchGrid().HasLine(3, false));
    ASSERT_FALSE(field->MatchGrid().HasMove(3, false));
    // The single plate is closed, so judging it is a miss.
    CReactionChallenge& r = Reaction({7}, {});
    r.state = CReactionChallenge::kJudging;
    // The no-move timer is set so that this same frame also reports no moves.
    CPlayFieldTestState(*field).SetNoMoveTimer(0.3f);
    field->Update(board_play::kFrame, -999.0f, -999.0f);
    std::vector<int32_t> codes;
    for (const CPlayFieldEvent& e : field->Events())
        codes.push_back(e.code);
    // The challenge's miss comes before the no-move event, which fixes the order of the two steps
    // within the frame.
    EXPECT_EQ((std::vector<int32_t>{kEventChallengeMissed, kEventNoMoves}), codes);
}

} // namespace
