/*
 * Runs one reaction round over a grid of plates as a per-frame state machine. Start deals tokens
 * under the plates and flies them in. Update then turns one plate at a time, judges a stop and
 * finally flies everything out. OnStop switches a turning round into judging, and Update's return
 * value reports the verdict and when the plates are gone. The state, subState, timer and
 * currentPlate fields carry progress from call to call, and every state change resets the timer.
 * The catches field is only read here, and this file never moves judging past its wait sub-state
 * itself.
 */
#include "challenges/ReactionChallenge.h"

#include "audio/SoundBank.h"
#include "engine/Random.h"

#include <algorithm>

CReactionChallenge::CReactionChallenge()
{
    plates.reserve(16);
}

CReactionChallenge::~CReactionChallenge()
{
    ClearSprites();
    spriteGroup.Reset();
    soundBank.Reset();
    plates.clear();
}

void CReactionChallenge::SetCapsManager(CRefPtr<CCapsManager> caps)
{
    // Without a caps manager spriteGroup stays empty, and Start then deals no plates at all (see
    // the continue below).
    MakeSpriteGroup(std::move(caps));
}

void CReactionChallenge::Start(int32_t tier)
{
    timer = 0.0f;
    subState = kFirstSubState;
    currentPlate = -1;
    emptyRun = 0;
    // Tier 1 gives 0.85 s and tier 2 gives 0.75 s; each tier above 1 takes off another 0.1 s.
    showTime = 0.85f - 0.1f * float(tier - 1);
    pause = 0.25f;
    afterCatchWait = 1.0f;
    afterMissWait = 3.0f;
    // What the miss pop-up announces: "Penalty -5 sec."
    penalty = 5.0f;
    // One look per plate: kEmptyLook everywhere, then kTokenCount random slots get a token look
    // from 0 to 6.
    int32_t looks[kPlateCount];
    std::fill(std::begin(looks), std::end(looks), int32_t(kEmptyLook));
    for (int32_t n = 0; n < kTokenCount; ++n)
    {
        int32_t slot = 0;
        // Draws again until it finds a free slot; this ends because there are fewer tokens than
        // plates (12 of 18).
        do
            slot = std::min(int32_t(RandomUnit() * float(kPlateCount)), kPlateCount - 1);
        while (looks[slot] != kEmptyLook);
        // The min keeps a draw of exactly 1.0 at look 6, so a token look never reaches kEmptyLook.
        looks[slot] = std::min(int32_t(RandomUnit() * 7.0f), 6);
    }
    // Rows 2 to 4 of the board, columns 1 to 6, each plate from ten cells above.
    for (int32_t row = 2; row <= 4; ++row)
        for (int32_t column = 1; column <= 6; ++column)
        {
            // Plate index is (row - 2) * 6 + column - 1, so row 2 column 1 is plate 0 and row 4
            // column 6 is plate 17.
            const float x = originX + cellWidth * (float(column) + 0.5f);
            const float y = originY - cellHeight * (float(row) + 0.5f);
            CRefPtr<CCapSprite> plate;
            // With no group nothing is dealt, plates stays empty and OpenNextPlate returns at
            // once, yet the state still becomes kFlyingIn.
            if (!spriteGroup)
                continue;
            spriteGroup->Add(plate, looks[(row - 2) * 6 + column - 1], x, y + 10.0f * cellHeight, originZ, lookArgument);
            // Update's kFlyingIn case waits on AllAtRest for these flights to land.
            FlyTo(*plate, x, y, originZ, CCapSprite::kFlying);
            plates.push_back(plate);
        }
    state = kFlyingIn;
}

int32_t CReactionChallenge::OnStop(float, float)
{
    // A stop in any other state is ignored.
    if (state == kTurning)
    {
        state = kJudging;
        // The verdict is read from currentPlate once every sprite is at rest.
        subState = kJudgingWait;
        timer = 0.0f;
    }
    return kChallengeNothing;
}

void CReactionChallenge::SpeedUp()
{
    // The scaling is multiplicative, so the timings shrink but never reach zero: one call takes
    // 0.85 to 0.8075 and 0.25 to 0.245.
    showTime *= 0.95f;
    pause *= 0.98f;
}

void CReactionChallenge::FlyOutPlates()
{
    for (const CRefPtr<CCapSprite>& plate : plates)
        if (plate)
            FlyTo(*plate, plate->x, plate->y + 10.0f * cellHeight, originZ, CCapSprite::kFlyingAway);
    // Clearing the list leaves currentPlate out of range, so Update finds no current plate. The
    // sprites remain in the group until kFlyingOut sees it empty.
    plates.clear();
}

void CReactionChallenge::OpenNextPlate()
{
    const int32_t n = int32_t(plates.size());
    if (n == 0)
        return;
    // A plate counts as empty when its pointer is null or its cardValue is kEmptyLook or more.
    auto isEmpty = [this](int32_t i) { return !plates[size_t(i)] || plates[size_t(i)]->cardValue >= kEmptyLook; };
    // Never more than maxEmptyRun empty plates in a row: an empty draw past it
    // is drawn again, as long as some plate still hides a token.
    bool anyToken = false;
    // Without this scan the redraw loop below would spin forever once no token is left.
    for (int32_t i = 0; i < n; ++i)
        anyToken = anyToken || !isEmpty(i);
    int32_t i = std::min(int32_t(RandomUnit() * float(n)), n - 1);
    // With maxEmptyRun 3, after three empty plates in a row only a token plate is accepted.
    while (anyToken && isEmpty(i) && emptyRun >= maxEmptyRun)
        i = std::min(int32_t(RandomUnit() * float(n)), n - 1);
    emptyRun = isEmpty(i) ? emptyRun + 1 : 0;
    CCapSprite* plate = plates[size_t(i)].Get();
    if (plate)
        plate->state = CCapSprite::kOpening;
    timer = 0.0f;
    currentPlate = i;
    subState = kTurningOpen;
    if (soundBank && plate)
        soundBank->PlayPanned(soundBank->BonusClick, plate->x, 0, 0);
}

int32_t CReactionChallenge::Update(float dt)
{
    if (spriteGroup)
        spriteGroup->Update(dt);
    // The bounds check covers -1 and an index past the end after FlyOutPlates cleared the list.
    CCapSprite* current = currentPlate >= 0 && size_t(currentPlate) < plates.size()
                              ? plates[size_t(currentPlate)].Get()
                              : nullptr;
    switch (state)
    {
    case kFlyingIn:
        if (AllAtRest())
        {
            timer = 0.0f;
            subState = kTurningClosed;
            state = kTurning;
            if (soundBank)
                soundBank->Play(soundBank->Drop, 0, 0);
        }
        return kChallengeNothing;
    case kTurning:
        timer += dt;
        // The round alternates between a closed pause and an open plate shown for showTime, and
        // the timer restarts at each switch.
        if (subState == kTurningClosed && timer >= pause)
            OpenNextPlate();
        else if (subState == kTurningOpen && timer >= showTime)
        {
            if (current)
            {
                current->state = CCapSprite::kClosing;
                if (soundBank)
                    soundBank->PlayPanned(soundBank->BonusClick, current->x, 0, 0);
            }
            timer = 0.0f;
            // A stop while all plates are closed then judges with no current plate, which returns
            // a rejection.
            currentPlate = -1;
            subState = kTurningClosed;
        }
        return kChallengeNothing;
    case kJudging:
        if (subState == kJudgingWait)
        {
            if (!AllAtRest())
                return kChallengeNothing;
            // Stays in this wait and returns the verdict on every update until subState is
            // changed.
            return current && current->cardValue < kEmptyLook ? kChallengeAccepted : kChallengeRejected;
        }
        timer += dt;
        if (subState == kJudgingAfterMiss && timer >= afterMissWait)
        {
            // After a miss, every plate with a nonzero face closes and the round resumes with all
            // plates closed.
            for (const CRefPtr<CCapSprite>& plate : plates)
                if (plate && plate->face != 0)
                    plate->state = CCapSprite::kClosing;
            currentPlate = -1;
            timer = 0.0f;
            subState = kTurningClosed;
            state = kTurning;
        }
        else if (subState == kJudgingAfterCatch && timer >= afterCatchWait)
        {
            timer = 0.0f;
            currentPlate = -1;
            subState = kFirstSubState;
            // With the default target of 7, the seventh catch sends the plates away.
            if (catches >= target)
            {
                FlyOutPlates();
                state = kFlyingOut;
            }
            else
                state = kTurning;
        }
        return kChallengeNothing;
    case kFlyingOut:
        // The round reports the plates gone once the group holds no sprites, or when there is no
        // group at all.
        if (subState == kFirstSubState && (!spriteGroup || spriteGroup->sprites.empty()))
            return kChallengePlatesGone;
        return kChallengeNothing;
    default:
        return kChallengeNothing;
    }
}
