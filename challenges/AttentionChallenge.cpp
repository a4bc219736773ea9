/*
 * Runs the shell game as a state machine driven by Update. StartRound drops three open plates,
 * with plate 1 holding a random token look, and Update waits for them to settle, shows them,
 * closes them, then runs a series of random pairwise swaps before asking for a click. OnClick
 * takes the plate under the cursor and moves to the reveal, which either reports a right answer at
 * once or first opens the other two plates and flies everything off. The plates vector keeps
 * creation order, so index kTokenPlate names the token's plate, while slotOrder maps board slots
 * to plate indices and is the only thing the swaps change.
 */
#include "challenges/AttentionChallenge.h"

#include "audio/SoundBank.h"
#include "engine/Random.h"

#include <algorithm>
#include <cmath>

namespace
{

// A slot drawn at random, 0..2 (a draw of exactly 1.0 stays on slot 2).
int32_t DrawSlot()
{
    return std::min(int32_t(RandomUnit() * 3.0f), 2);
}

// Moves the plate and both its front and back look frames to one point, skipping a look that is
// null, so the parts stay together.
void PlaceAt(CCapSprite& plate, float x, float y, float z)
{
    plate.x = x;
    plate.y = y;
    plate.z = z;
    for (CCapFrame* look : {plate.frontLook.Get(), plate.backLook.Get()})
        if (look)
        {
            look->x = x;
            look->y = y;
            look->z = z;
        }
}

} // namespace

// slotOrder starts with three entries so StartSwap can index slots 0..2 even before the first
// round.
CAttentionChallenge::CAttentionChallenge() : slotOrder(3, 0)
{
    plates.reserve(3);
}

CAttentionChallenge::~CAttentionChallenge()
{
    // Sprites are cleared through the group before the group reference is dropped, since
    // ClearSprites does nothing once spriteGroup is empty.
    ClearSprites();
    spriteGroup.Reset();
    soundBank.Reset();
    slotOrder.clear();
    plates.clear();
}

void CAttentionChallenge::SetCapsManager(CRefPtr<CCapsManager> caps)
{
    MakeSpriteGroup(std::move(caps));
}

CCapSprite* CAttentionChallenge::Plate(int32_t index) const
{
    // A bounds-checked lookup by creation index; any index outside the list gives null.
    return index >= 0 && size_t(index) < plates.size() ? plates[size_t(index)].Get() : nullptr;
}

void CAttentionChallenge::StartRound(int32_t, int32_t tier)
{
    const int32_t n = rightAnswers;
    timer = 0.0f;
    subState = kFirstSubState;
    swapsDone = 0;
    // The try grows with the right answers so far: with n = 2 on tier 1 there are 5 swaps,
    // swapTime = 0.75 * 0.85^2 ≈ 0.54 and pause ≈ 0.18; tier 2 starts from 0.65 instead of 0.75.
    swapCount = n + 3;
    const float quicker = std::pow(0.85f, float(n));
    swapTime = (0.75f - 0.1f * float(tier - 1)) * quicker;
    pause = 0.25f * quicker;
    plates.clear();
    slotOrder.assign(3, 0);
    for (int32_t i = 0; i < 3; ++i)
    {
        // Only the token plate draws a look, 0..6, with a draw of exactly 1.0 held at 6; the other
        // two get kEmptyLook.
        const int32_t look = i == kTokenPlate ? std::min(int32_t(RandomUnit() * 7.0f), 6) : int32_t(kEmptyLook);
        // Without a sprite group no plate is made, and slotOrder keeps its zero for that slot.
        if (!spriteGroup)
            continue;
        CRefPtr<CCapSprite> plate;
        spriteGroup->Add(plate, look, SlotX(i), TopY(), originZ, lookArgument);
        // Dropped in open, so that the token shows.
        plate->turnPosition = 4.0f;
        plate->SetFrame(4);
        // Each plate is created at TopY above its slot and flies down to RowY; Update leaves
        // kDropIn once every sprite rests.
        FlyTo(*plate, SlotX(i), RowY(), originZ, CCapSprite::kFlying);
        plates.push_back(plate);
        slotOrder[size_t(i)] = i;
    }
    state = kDropIn;
}

int32_t CAttentionChallenge::OnClick(float x, float y)
{
    if (state != kChoose)
        return kChallengeNothing;
    for (int32_t i = 0; i < int32_t(plates.size()); ++i)
    {
        CCapSprite* plate = plates[size_t(i)].Get();
        // The hit test is a square of halfSize around the plate's centre with the edge excluded;
        // the first index hit wins.
        if (!plate || std::fabs(x - plate->x) >= plate->halfSize || std::fabs(y - plate->y) >= plate->halfSize)
            continue;
        // Only the clicked plate opens here; UpdateReveal times the reveal from the reset timer.
        plate->state = CCapSprite::kOpening;
        timer = 0.0f;
        chosenPlate = i;
        subState = kRevealOpening;
        state = kReveal;
        if (soundBank)
            soundBank->PlayPanned(soundBank->BonusClick, x, 0, 0);
        return kChallengeAccepted;
    }
    return kChallengeNothing;
}

void CAttentionChallenge::FlyOutPlates()
{
    // Each plate rises straight up from its current x to TopY. Clearing the list drops only these
    // references; the leaving sub-state watches the sprite group's own list to learn when they are
    // gone.
    for (const CRefPtr<CCapSprite>& plate : plates)
        if (plate)
            FlyTo(*plate, plate->x, TopY(), originZ, CCapSprite::kFlyingAway);
    plates.clear();
}

void CAttentionChallenge::PutPlatesOnSlots()
{
    // Snaps plate slotOrder[k] onto slot k, so a swap ends exactly on the slot positions.
    for (int32_t k = 0; k < 3 && size_t(k) < slotOrder.size(); ++k)
        if (CCapSprite* plate = Plate(slotOrder[size_t(k)]))
            PlaceAt(*plate, SlotX(k), RowY(), originZ);
}

// False when the try's swaps are all done.
bool CAttentionChallenge::StartSwap()
{
    // swapsDone counts swaps started, so swapCount swaps run and the call after the last returns
    // false; with swapCount 3 the fourth call ends the shuffle.
    ++swapsDone;
    if (swapsDone > swapCount)
        return false;
    const int32_t a = DrawSlot();
    int32_t b = DrawSlot();
    while (b == a)
        b = DrawSlot();
    // slotA is the higher slot. The plates are recorded before the swap so AnimateSwap knows which
    // plate leaves which slot, while slotOrder already holds the end layout.
    slotA = std::max(a, b);
    slotB = std::min(a, b);
    if (slotOrder.size() < 3)
        slotOrder.assign(3, 0);
    plateFromA = slotOrder[size_t(slotA)];
    plateFromB = slotOrder[size_t(slotB)];
    std::swap(slotOrder[size_t(slotA)], slotOrder[size_t(slotB)]);
    timer = 0.0f;
    subState = kShuffleSwapping;
    return true;
}

void CAttentionChallenge::AnimateSwap()
{
    // u runs 0..1 over swapTime; a zero swapTime jumps straight to the end.
    const float u = swapTime > 0.0f ? timer / swapTime : 1.0f;
    // 0 at both ends, 1 halfway: the two plates pass on opposite arcs.
    const float h = 1.0f - 4.0f * (u - 0.5f) * (u - 0.5f);
    const float xA = SlotX(slotA), xB = SlotX(slotB);
    // The plate leaving slotA arcs above the row and the one leaving slotB arcs below it, each
    // moving linearly in x toward the other slot; at u = 0.5 both are 1.5 cells off the row.
    if (CCapSprite* plate = Plate(plateFromA))
        PlaceAt(*plate, (1.0f - u) * xA + u * xB, RowY() + 1.5f * cellHeight * h, originZ);
    if (CCapSprite* plate = Plate(plateFromB))
        PlaceAt(*plate, (1.0f - u) * xB + u * xA, RowY() - 1.5f * cellHeight * h, originZ);
}

int32_t CAttentionChallenge::Update(float dt)
{
    // The sprites advance first, so AllAtRest and the checks below see this frame's motion.
    if (spriteGroup)
        spriteGroup->Update(dt);
    switch (state)
    {
    case kDropIn:
        if (AllAtRest())
        {
            timer = 0.0f;
            subState = kShowOpen;
            state = kShow;
            if (soundBank)
                soundBank->Play(soundBank->Drop, 0, 0);
        }
        return kChallengeNothing;
    case kShow:
        UpdateShow(dt);
        return kChallengeNothing;
    case kShuffle:
        return UpdateShuffle(dt);
    case kReveal:
        return UpdateReveal(dt);
    // kIdle and kChoose do nothing here; kChoose waits for OnClick.
    default:
        return kChallengeNothing;
    }
}

void CAttentionChallenge::UpdateShow(float dt)
{
    timer += dt;
    // Closing starts after showTime, with every plate and a click sound for each. The shuffle
    // starts once all sprites rest and more than 0.4 has passed since closing began.
    if (subState == kShowOpen && timer >= showTime)
    {
        subState = kShowClosing;
        timer = 0.0f;
        for (const CRefPtr<CCapSprite>& plate : plates)
            if (plate)
            {
                plate->state = CCapSprite::kClosing;
                if (soundBank)
                    soundBank->Play(soundBank->BonusClick, 0, 0);
            }
    }
    else if (subState == kShowClosing && AllAtRest() && timer > 0.4f)
    {
        state = kShuffle;
        timer = 0.0f;
        subState = kShuffleSwapping;
        // swapsDone = 0 makes UpdateShuffle start the first swap on its next call without waiting
        // out a pause.
        swapsDone = 0;
    }
}

int32_t CAttentionChallenge::UpdateShuffle(float dt)
{
    timer += dt;
    // At swapTime the swap is snapped to the slots and settles; the next swap starts once the
    // pause has also passed.
    if (timer >= swapTime && subState == kShuffleSwapping)
    {
        if (soundBank)
            soundBank->Play(soundBank->Drop, 0, 0);
        PutPlatesOnSlots();
        subState = kShuffleSettled;
    }
    if (swapsDone == 0 || (timer >= swapTime + pause && subState == kShuffleSettled))
    {
        // When no swap is left, the board is asked for the player's choice.
        if (!StartSwap())
        {
            state = kChoose;
            return kChallengeAskWhere;
        }
    }
    else if (timer < swapTime)
        AnimateSwap();
    return kChallengeNothing;
}

int32_t CAttentionChallenge::UpdateReveal(float dt)
{
    // Once leaving, this reports the try over only when the sprite group is empty or missing.
    if (subState == kRevealLeaving)
        return spriteGroup && !spriteGroup->sprites.empty() ? kChallengeNothing : kChallengeTriesOver;
    timer += dt;
    if (subState == kRevealShowingToken)
    {
        // The token has been shown long enough: the plates leave.
        if (timer > 0.5f && AllAtRest())
        {
            FlyOutPlates();
            timer = 0.0f;
            subState = kRevealLeaving;
        }
        return kChallengeNothing;
    }
    CCapSprite* chosen = Plate(chosenPlate);
    // Judging waits until more than 0.5 has passed and the chosen plate has finished opening; a
    // null chosen plate skips the rest check.
    if (subState != kRevealOpening || timer <= 0.5f || (chosen && chosen->state != CCapSprite::kResting))
        return kChallengeNothing;
    timer = 0.0f;
    // A right answer flies no plates out here and goes straight to leaving.
    if (chosenPlate == kTokenPlate)
    {
        subState = kRevealLeaving;
        return kChallengeAccepted;
    }
    // A wrong answer: the other two plates open and show where the token was.
    subState = kRevealShowingToken;
    float sumX = 0.0f;
    int32_t opened = 0;
    for (int32_t i = 0; i < int32_t(plates.size()); ++i)
        if (i != chosenPlate && plates[size_t(i)])
        {
            plates[size_t(i)]->state = CCapSprite::kOpening;
            sumX += plates[size_t(i)]->x;
            ++opened;
        }
    // The sound is panned at the mean x of the plates that opened, or 0 when none did.
    if (soundBank)
        soundBank->PlayPanned(soundBank->BonusClick, opened ? sumX / float(opened) : 0.0f, 0, 0);
    return kChallengeAccepted;
}
