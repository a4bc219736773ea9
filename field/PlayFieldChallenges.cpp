// The challenges on the board: each frame the running challenge is updated and
// its results become events for the game (scores, a round's success, its end,
// prompts); tokens the player won shatter and their sand pours into the sand
// glass beside the board.
#include "field/PlayField.h"

#include "audio/SoundBank.h"
#include "challenges/AccuracyChallenge.h"
#include "challenges/AttentionChallenge.h"
#include "challenges/MemoryChallenge.h"
#include "challenges/ReactionChallenge.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/Sandbox.h"
#include "effects/SpriteCrackKeeper.h"

#include <algorithm>

namespace
{

// A plate turned fully over shows its token.
constexpr int32_t kPlateOpen = 4;

// Grains of a poured portion start at rest and fall at most this fast under
// this gravity, as the sand of the board's own tokens does.
constexpr float kGrainMaxFall = 10000.0f;
constexpr float kGrainGravity = 1000.0f;

// The sand of the quest's glass.
constexpr uint32_t kGlassSandColour = 0xFFF7D96Bu;
// A memory token breaks into 4 x 4 pieces, an attention or reaction token
// into 6 x 6, with at most that many pieces alive.
constexpr int32_t kMemoryCuts = 4;
constexpr int32_t kMemoryPieces = 20;
constexpr int32_t kPlateCuts = 6;
constexpr int32_t kPlatePieces = 40;

// Points per found pair, pushed once at each of the pair's two tokens, so a pair brings 200 in
// all.
constexpr int32_t kMemoryPairPoints = 100;
// Points for a won attention or reaction plate, pushed once at that plate's spot.
constexpr int32_t kPlatePoints = 500;

} // namespace

// Appends a score event after any events already queued, with the points in arg and the screen
// spot in x and y.
void CPlayField::PushChallengeScore(int32_t points, float x, float y)
{
    CPlayFieldEvent e;
    e.code = kEventChallengeScored;
    e.arg = points;
    e.x = x;
    e.y = y;
    events.push_back(e);
}

// Advances the running challenge by one step and turns its result code into events. Outside normal
// play, on plain levels or while input is locked, the challenge's Update is not called, so it does
// not advance. Each case returns, so at most one challenge is updated per call.
void CPlayField::UpdateChallenge(float dt)
{
    if (playKind != kPlayNormal || mode == LevelKind::Plain || inputLocked != 0)
        return;
    switch (mode)
    {
    case LevelKind::Memory:
    {
        if (!memoryChallenge)
            return;
        CMemoryChallenge& m = *memoryChallenge;
        const int32_t result = m.Update(dt);
        // pairPoints holds the two tokens' spots as x, y, x, y. The last pair both scores and ends
        // the round, so an all-pairs result pushes two scores and then the round end.
        if (result == kChallengePairFound || result == kChallengeAllPairsFound)
        {
            PushChallengeScore(kMemoryPairPoints, m.pairPoints[0], m.pairPoints[1]);
            PushChallengeScore(kMemoryPairPoints, m.pairPoints[2], m.pairPoints[3]);
            if (result == kChallengeAllPairsFound)
                PushEvent(kEventRoundEnded);
        }
        else if (result == kChallengeRoundCleared)
            PushEvent(kEventChallengeEnded);
        return;
    }
    case LevelKind::Accuracy:
        // Accuracy pushes no score here; only the stars running out ends the challenge.
        if (accuracyChallenge && accuracyChallenge->Update(dt) == kChallengeStarsGone)
            PushEvent(kEventChallengeEnded);
        return;
    case LevelKind::Attention:
    {
        if (!attentionChallenge)
            return;
        CAttentionChallenge& a = *attentionChallenge;
        const int32_t result = a.Update(dt);
        if (result == kChallengeAccepted)
        {
            // Scoring happens only when the token plate was chosen, at plates[1]'s spot. The size
            // and null checks cover a try whose plates are gone. Any accepted choice still ends
            // the round.
            if (a.chosenPlate == CAttentionChallenge::kTokenPlate && a.plates.size() > 1 && a.plates[1])
                PushChallengeScore(kPlatePoints, a.plates[1]->x, a.plates[1]->y);
            PushEvent(kEventRoundEnded);
        }
        else if (result == kChallengeAskWhere)
        {
            // The miss event's arg is 1 here and 2 in the reaction case, which lets its reader
            // tell the two challenges' misses apart.
            PushEvent(kEventChallengeMissed);
            events.back().arg = 1;
        }
        else if (result == kChallengeTriesOver)
            PushEvent(kEventChallengeEnded);
        return;
    }
    case LevelKind::Reaction:
    {
        if (!reactionChallenge)
            return;
        CReactionChallenge& r = *reactionChallenge;
        const int32_t result = r.Update(dt);
        if (result == kChallengeAccepted)
        {
            // On a catch the field counts it, speeds the challenge up and sends it to after-catch
            // judging with a fresh timer, then scores at the caught plate.
            r.catches += 1;
            r.SpeedUp();
            r.subState = CReactionChallenge::kJudgingAfterCatch;
            r.timer = 0.0f;
            // currentPlate can lie outside plates (for example -1), so it is range-checked and
            // null-checked before the score is placed.
            if (r.currentPlate >= 0 && size_t(r.currentPlate) < r.plates.size() && r.plates[size_t(r.currentPlate)])
            {
                const CCapSprite& plate = *r.plates[size_t(r.currentPlate)];
                PushChallengeScore(kPlatePoints, plate.x, plate.y);
            }
            PushEvent(kEventRoundEnded);
        }
        else if (result == kChallengeRejected)
        {
            // A rejected catch restarts the timer in after-miss judging and plays the wrong sound
            // only when a sound bank exists.
            r.subState = CReactionChallenge::kJudgingAfterMiss;
            r.timer = 0.0f;
            if (soundBank)
                soundBank->Play(soundBank->Wrong, 0, 0);
            PushEvent(kEventChallengeMissed);
            events.back().arg = 2;
        }
        else if (result == kChallengePlatesGone)
            PushEvent(kEventChallengeEnded);
        return;
    }
    default:
        return;
    }
}

// Breaks the plate's face into cuts x cuts pieces in effectsA, each side twice the half size,
// textured with the frame the face's animation shows at its track position. Without a caps
// manager, animation or frame, the whole texture 0..1 is used. Nothing happens without effectsA or
// a face.
void CPlayField::CrackPlate(const CCapSprite& plate, int32_t cuts, int32_t maxPieces)
{
    const CCapFrame* face = plate.backLook.Get();
    if (!effectsA || !face)
        return;
    // The piece of the token texture the face shows now.
    CCapRect frame{0.0f, 0.0f, 1.0f, 1.0f};
    if (const CCapsAnimation* animation = capsManager ? capsManager->AnimationFor(face->lookValue) : nullptr)
        if (const CCapRect* shown = animation->FrameAt(face->trackPosition))
            frame = *shown;
    // AddCrackPieces takes the frame as left, top, right, bottom.
    const float rect[4] = {frame.left, frame.top, frame.right, frame.bottom};
    effectsA->AddCrackPieces({plate.x, plate.y, plate.z}, 2.0f * plate.halfSize, 2.0f * plate.halfSize, rect, cuts,
                             maxPieces, face->texture);
}

// Cracks the plate, sprays sand particles, pours amount of sand from the plate's spot into the
// sandbox, and removes the plate from its sprite group when one is given.
void CPlayField::ShatterPlate(const CRefPtr<CCapSprite>& plate, float amount, CCapSpriteGroup* group, int32_t cuts,
                              int32_t maxPieces)
{
    CrackPlate(*plate, cuts, maxPieces);
    // The sand goes one unit past the fader's z when there is a fader, else past the board
    // origin's z.
    const float z = (fader ? fader->position[2] : origin[2]) + 1.0f;
    // The grains fly under the tokens and the glass, with their dust.
    SpawnSandParticles(effectsB, plate->x, plate->y, z, kGlassSandColour);
    if (sandbox)
        sandbox->Pour(amount, plate->x, plate->y, z, plate->halfSize * 0.5f, 0.0f, 0.0f, kGrainMaxFall,
                      kGrainGravity);
    if (group)
        group->Remove(plate);
}

// Shatters every memory token whose found flag is exactly 1 and counts each as collected. The
// explode sound plays once for the whole batch. Rows and columns stop at the shorter of the two
// grids, so grids of unequal size are never indexed past their ends.
void CPlayField::SpawnEventEffects1(float amount)
{
    if (!memoryChallenge)
        return;
    CMemoryChallenge& m = *memoryChallenge;
    bool shattered = false;
    // The plate grid and the found grid run side by side.
    const size_t rowCount = std::min(m.tokens.size(), m.found.size());
    for (size_t r = 0; r < rowCount; ++r)
    {
        const size_t columnCount = std::min(m.tokens[r].size(), m.found[r].size());
        for (size_t c = 0; c < columnCount; ++c)
        {
            CRefPtr<CCapSprite>& cell = m.tokens[r][c];
            if (!cell || m.found[r][c] != 1)
                continue;
            const CRefPtr<CCapSprite> plate = cell;
            ShatterPlate(plate, amount, m.spriteGroup.Get(), kMemoryCuts, kMemoryPieces);
            shattered = true;
            // Clearing the cell keeps the same token from shattering again on a later call.
            cell.Reset();
            m.collected += 1;
        }
    }
    if (shattered && soundBank)
        soundBank->Play(soundBank->Explode, 0, 0);
}

// Shatters the attention token only once its plate has turned fully open. Erasing it from plates
// shifts every later plate down by one index.
void CPlayField::SpawnEventEffects2(float amount)
{
    if (!attentionChallenge)
        return;
    CAttentionChallenge& a = *attentionChallenge;
    // The token always lies under the plate made second; a try whose plates
    // are gone has nothing to shatter.
    if (a.plates.size() <= size_t(CAttentionChallenge::kTokenPlate))
        return;
    const CRefPtr<CCapSprite> plate = a.plates[CAttentionChallenge::kTokenPlate];
    if (!plate || plate->face != kPlateOpen)
        return;
    ShatterPlate(plate, amount, a.spriteGroup.Get(), kPlateCuts, kPlatePieces);
    a.plates.erase(a.plates.begin() + CAttentionChallenge::kTokenPlate);
    if (soundBank)
        soundBank->Play(soundBank->Explode, 0, 0);
}

// Shatters only the first fully open reaction plate in plates order, at most one per call.
void CPlayField::SpawnEventEffects3(float amount)
{
    if (!reactionChallenge)
        return;
    CReactionChallenge& r = *reactionChallenge;
    auto open = std::find_if(r.plates.begin(), r.plates.end(),
                             [](const CRefPtr<CCapSprite>& p) { return p && p->face == kPlateOpen; });
    if (open == r.plates.end())
        return;
    const CRefPtr<CCapSprite> plate = *open;
    ShatterPlate(plate, amount, r.spriteGroup.Get(), kPlateCuts, kPlatePieces);
    r.plates.erase(open);
    if (soundBank)
        soundBank->Play(soundBank->Explode, 0, 0);
}

// Drops the field's reference to the challenge of the given kind; Plain and other kinds change
// nothing.
void CPlayField::ReleaseChallenge(LevelKind challengeMode)
{
    switch (challengeMode)
    {
    case LevelKind::Memory:
        memoryChallenge.Reset();
        break;
    case LevelKind::Accuracy:
        accuracyChallenge.Reset();
        break;
    case LevelKind::Attention:
        attentionChallenge.Reset();
        break;
    case LevelKind::Reaction:
        reactionChallenge.Reset();
        break;
    default:
        break;
    }
}

// Puts an existing challenge back to its start state without rebuilding it. The reaction start
// state is kNotStarted and the others' is kIdle. Returns false when that kind has no challenge
// object, so the caller can tell that nothing was reset.
bool CPlayField::ResetChallenge(LevelKind challengeMode)
{
    switch (challengeMode)
    {
    case LevelKind::Memory:
        if (!memoryChallenge)
            return false;
        memoryChallenge->state = CMemoryChallenge::kIdle;
        return true;
    case LevelKind::Accuracy:
        if (!accuracyChallenge)
            return false;
        accuracyChallenge->state = CAccuracyChallenge::kIdle;
        return true;
    case LevelKind::Attention:
        if (!attentionChallenge)
            return false;
        attentionChallenge->state = CAttentionChallenge::kIdle;
        return true;
    case LevelKind::Reaction:
        if (!reactionChallenge)
            return false;
        reactionChallenge->state = CReactionChallenge::kNotStarted;
        return true;
    default:
        return false;
    }
}

void CPlayField::EndAccuracyRun()
{
    if (!accuracyChallenge)
        return;
    accuracyChallenge->state = CAccuracyChallenge::kEnding;
    accuracyChallenge->FlyOutStars();
}

// Sends the reaction plates flying out and restarts the sub-state machine at its first sub-state
// with a zeroed timer.
void CPlayField::EndReactionRun()
{
    if (!reactionChallenge)
        return;
    CReactionChallenge& r = *reactionChallenge;
    r.state = CReactionChallenge::kFlyingOut;
    r.FlyOutPlates();
    r.subState = CReactionChallenge::kFirstSubState;
    r.timer = 0.0f;
}

// Like StopSandGlass, this does nothing without a sandbox or its heap; the flow and hide helpers
// need only the sandbox.
void CPlayField::SetSandDrain(double rate)
{
    if (sandbox && sandbox->heap)
        sandbox->heap->drainRate = rate;
}

void CPlayField::StopSandGlass()
{
    if (sandbox && sandbox->heap)
        sandbox->heap->drainOn = 0;
}

void CPlayField::StopSandFlow()
{
    if (sandbox)
        sandbox->SetFlowing(false, 0.0);
}

void CPlayField::HideSandGlass(float rate)
{
    if (sandbox)
        sandbox->SetState(0, rate);
}
