// The board's frame: shake, token moves and arrivals, the swap check, the
// marker and fade panel, the sand glass, totems and terminators, scoring of the
// groups whose destruction finished, settling and refilling, bonuses, and every
// quarter second the test whether any move is left. The game learns of all of
// it only through the event queue.
#include "field/PlayField.h"

#include "audio/SoundBank.h"
#include "board/LevelParams.h"
#include "board/TerminatorManager.h"
#include "bonuses/BonusManager.h"
#include "effects/SandHeap.h"
#include "effects/Sandbox.h"
#include "hud/GemsBuffer.h"
#include "hud/PopupMessages.h"
#include "hud/QuestLayout.h"
#include "hud/TokenSelector.h"

#include <algorithm>
#include <cmath>

namespace
{

// TestForMoves adds each frame's dt to noMoveTimer and runs the board test only once the sum
// reaches this; at 60 frames a second that is about every 15 frames.
constexpr float kNoMoveTestInterval = 0.25f;
// Shake kick for each finished group of three or more tokens while the sand glass pours; smaller
// groups still score double but do not shake.
constexpr float kFrenzyGroupKick = 1.5f;

} // namespace

// Works only on a frame the shake is moving or the frame its Update returns 1, so the last call
// lays everything back at baseOrigin with a zero offset, and still frames cost nothing.
void CPlayField::PlaceWithShake(float dt)
{
    const int ended = shake.Update(dt);
    if (ended != 1 && !shake.active)
        return;
    static const CQuestLayout defaults;
    const CQuestLayout& l = layout ? *layout : defaults;
    const Vec3 o = shake.active ? shake.Offset() : Vec3{0.0f, 0.0f, 0.0f};
    // The tokens move half as far as the panel under them.
    origin[0] = baseOrigin[0] + 0.5f * o.x;
    origin[1] = baseOrigin[1] + 0.5f * o.y;
    origin[2] = baseOrigin[2] + 0.5f * o.z;
    // An odd cell size adds half a unit: cellWidth 45 halves to 22.5, not whole, so origin x gains
    // 0.5; cellWidth 44 halves to 22 and adds nothing. Height does the same on y.
    if (cellWidth * 0.5f != std::floor(cellWidth * 0.5f))
        origin[0] += 0.5f;
    if (cellHeight * 0.5f != std::floor(cellHeight * 0.5f))
        origin[1] += 0.5f;
    // The fade panel and the gems buffer take the full offset; the sandbox moves in x and y only
    // and keeps the layout's z.
    const float panel[3] = {baseOrigin[0] + o.x, baseOrigin[1] + o.y, baseOrigin[2] + o.z};
    if (fader)
        for (int i = 0; i < 3; ++i)
            fader->position[i] = panel[i];
    if (sandbox)
        sandbox->SetArea(l.sandboxX + o.x, l.sandboxY + o.y, l.sandboxZ, l.sandboxWidth, l.sandboxHeight);
    if (gemsBuffer)
        gemsBuffer->Layout(panel[0], panel[1], panel[2]);
    capList.SetOriginByTag(origin[0], origin[1], origin[2], 1);
}

void CPlayField::HandleArrivals(float dt, float mouseX, float mouseY)
{
    // A return of 0 means no token events this frame; the events are copied so the walk runs over
    // this frame's list even while Remove or FinishTokenMove run.
    if (capList.Update(dt, mouseX, mouseY) == 0)
        return;
    const std::vector<std::pair<CRefPtr<CCap>, int32_t>> arrivals = capList.events;
    for (const auto& entry : arrivals)
    {
        const CRefPtr<CCap>& cap = entry.first;
        if (entry.second == CCap::kEventArrived)
        {
            // Every arrived token rests; only placed ones go on to be switched on or sent away by
            // their arrival kind.
            cap->state = CCap::kResting;
            if (cap->placement != CCap::kPlaced)
                continue;
            if (cap->arrival == CCap::kArrivalActivate)
                cap->active = 1;
            else if (cap->arrival == CCap::kArrivalLeave)
            {
                // Sent away: it leaves the board with whatever it carried.
                if (cap->held && bonusManager)
                    bonusManager->RemoveBonus(HeldBonus(cap->held));
                capList.Remove(cap, true);
            }
        }
        else if (entry.second == CCap::kEventLeft)
            FinishTokenMove(cap);
    }
}

void CPlayField::RunSandGlass(float dt)
{
    if (playKind != kPlayNormal || !sandbox || !sandbox->heap)
        return;
    CSandHeap& heap = *sandbox->heap;
    heap.Update(dt);
    const bool playing = inputLocked == 0 && inputOpen && selectionCancelled == 0;
    switch (heap.status)
    {
    case CSandHeap::kEmpty:
        if (heap.mode == CSandHeap::kPouring)
            SetFrenzy(false);
        break;
    case CSandHeap::kFull:
        // A full glass starts the frenzy in a plain level only while the player can act; a memory
        // level reports it whatever the input.
        if (mode == LevelKind::Plain && playing)
            SetFrenzy(true);
        else if (mode == LevelKind::Memory)
            PushEvent(kEventSandGlassFull);
        break;
    case CSandHeap::kRefilled:
        if (playing)
            PushEvent(kEventSandGlassEnd);
        break;
    default:
        break;
    }
}

// Pours the glass forward in steps of step seconds until it stops pouring, reports kRefilled, or
// mostFrames steps pass; step 1/60 with mostFrames 600 covers at most ten seconds. Returns whether
// it refilled.
bool CPlayField::PourOutAtOnce(float step, int mostFrames)
{
    CSandHeap* heap = sandbox ? sandbox->heap.Get() : nullptr;
    if (!heap)
        return false;
    // It pours as in play: a locked board (a loss's) holds the glass still.
    const int32_t running = heap->drainOn;
    heap->drainOn = 1;
    bool refilled = false;
    for (int frame = 0; heap->mode == CSandHeap::kPouring && !refilled && frame < mostFrames; ++frame)
    {
        heap->Update(step);
        refilled = heap->status == CSandHeap::kRefilled;
        if (heap->status == CSandHeap::kEmpty)
            SetFrenzy(false);
    }
    // drainOn goes back to the caller's value, so a board that held the glass still keeps doing so
    // after the pour.
    heap->drainOn = running;
    return refilled;
}

// Scores each group the terminators finished, in their order, and clears the list so no group
// counts twice; the combo sound, bonus firing and kEventScored follow once for the whole frame.
void CPlayField::ScoreFinishedGroups()
{
    std::vector<CRefPtr<CTerminator>>& finished = terminatorManager->finished;
    if (finished.empty())
        return;
    std::vector<CRefPtr<CBonus>> scoreBonuses;
    scoreBonuses.reserve(40);
    int32_t best = 0;
    const bool frenzy = sandbox && sandbox->heap && sandbox->heap->mode == CSandHeap::kPouring;

    // Bonuses whose tokens broke fire once every group of the frame has scored.
    std::vector<CRefPtr<CBonus>> toFire;
    toFire.reserve(40);
    for (size_t index = 0; index < finished.size(); ++index)
    {
        const CRefPtr<CTerminator> g = finished[index];
        scoreBonuses.clear();
        if (sandFlightEnabled && rules)
            SpawnSandFlight(int32_t(index),
                            rules->GetMatchEffectStrength(int(g->params.group.cells.size()), 1,
                                                          int(g->params.heldBonuses.size()), 0));
        for (size_t k = 0; k < g->tokens.size(); ++k)
        {
            const CRefPtr<CCap>& token = g->tokens[k];
            // A held bonus counts only where the group's flags entry for its token is set; tokens
            // past the end of flags are skipped.
            if (!token || !token->held || k >= g->flags.size() || !g->flags[k])
                continue;
            toFire.push_back(HeldBonus(token->held));
            if (HeldBonus(token->held)->kind == kBonusScore)
                scoreBonuses.push_back(HeldBonus(token->held));
        }

        const int32_t m = int32_t(g->tokens.size());
        // cascadeCounter is not reset in this method, so chain steps over several frames keep
        // raising it; best keeps the highest value of 2 or more, e.g. steps 1, 2, 3 in one frame
        // give best 3 and one PlayComboSound(3).
        if (rules && rules->IsChainStep(m))
        {
            ++cascadeCounter;
            if (cascadeCounter >= 2 && cascadeCounter > best)
                best = cascadeCounter;
        }
        int32_t step = 0;
        // Without rules every group scores 0; step is filled by GetMatchScore and goes to the
        // popups.
        int32_t score = rules ? rules->GetMatchScore(m, cascadeCounter, int(g->params.heldBonuses.size()), step) : 0;
        if (frenzy)
        {
            if (m > 2)
                shake.Kick(kFrenzyGroupKick);
            // Frenzy doubles before any multiplier: a 4-token group worth 100 scores 200 and kicks
            // the shake.
            score *= 2;
        }
        counters.AddToBoth(cascadeCounter, kCounterBestCombo);
        counters.AddToBoth(m, kCounterBiggestGroup);

        const std::vector<CCellPos>& groupCells = g->params.group.cells;
        const Vec3 at = groupCells.empty() ? Vec3{origin[0], origin[1], 0.0f} : CellsCentre(groupCells, true);
        const float z = CPopupMessages::Settings().z;
        int32_t multiplier = 0;
        std::vector<Vec3> sources;
        std::vector<int> levels;
        for (const CRefPtr<CBonus>& b : scoreBonuses)
        {
            // The multiplier sums the score bonuses' item values: values 2 and 3 make 5, so 200
            // becomes 1000; with no score bonus the score is left as it is.
            multiplier += GetItemValue(b->level);
            sources.push_back(Vec3{b->position[0], b->position[1], b->position[2]});
            levels.push_back(b->level);
        }
        CRefPtr<CPopupMessage> popup;
        if (multiplier > 0)
        {
            const int32_t plain = score;
            score *= multiplier;
            if (groupPopupsShown)
                popups.AddMultiplier(popup, plain, score, step, at.x, at.y, z, sources, levels);
        }
        if (groupPopupsShown)
            popups.AddScore(popup, score, step, at.x, at.y, z);
        counters.AddToBoth(score, kCounterScore);
    }
    finished.clear();

    if (best >= 2 && soundBank)
        soundBank->PlayComboSound(best);
    // Bonuses fire in the manager's order, each once per appearance in its list; one in toFire
    // that the manager no longer lists does not fire.
    if (bonusManager && !toFire.empty())
    {
        // In the manager's order; a copy, as firing may change the list.
        const std::vector<CRefPtr<CBonus>> all = bonusManager->bonuses;
        for (const CRefPtr<CBonus>& b : all)
            if (b && std::find(toFire.begin(), toFire.end(), b) != toFire.end())
                ActivateBonus(b);
    }
    PushEvent(kEventScored);
}

bool CPlayField::HasFallingToken() const
{
    for (const CRefPtr<CCap>& cap : capList.caps)
        if (cap->placement == CCap::kPlaced && !cap->active)
            return true;
    return false;
}

void CPlayField::SettleAndRefill()
{
    // The board settles only when all is still: input open, normal play, no terminators, idle
    // totems and bonuses, and no placed token still inactive.
    if (!inputOpen || playKind != kPlayNormal)
        return;
    if (terminatorManager && !terminatorManager->IsEmpty())
        return;
    if (!totems.IsIdle() || (bonusManager && !bonusManager->IsIdle()) || HasFallingToken())
        return;
    bool empty = false;
    for (int32_t r = 0; r < rows && !empty; ++r)
        for (int32_t c = 0; c < columns; ++c)
            if (!cells[size_t(r)][size_t(c)])
            {
                empty = true;
                break;
            }
    if (!empty)
    {
        // A full board first looks for matches and stops here if any are found; with none, a
        // reached gem goal drops every token, or else a tutorial tip may be posted.
        if (SearchMatches() != 0)
            return;
        if (IsGemGoalReached())
            DropAllTokens();
        else
        {
            int32_t page = 0;
            const TutorialTip tip = PickTip(page);
            if (tip != TutorialTip::None)
                PostEvent13(tip, page);
        }
        return;
    }
    // An empty cell: a pending non-random fill runs once as Refill(1, 1) and then turns random;
    // the three tutorial pages after a first swap also refill with (1, 1); otherwise a reached gem
    // goal drops the tokens, else Refill(0, 0).
    if (fillPending != kFillRandom)
    {
        Refill(1, 1);
        fillPending = kFillRandom;
        fillCounter = 0;
    }
    else if ((tutorialStep == TutorialTip::Base && tutorialDetail == kTipBasePageSwapped) ||
             (tutorialStep == TutorialTip::Bonus && tutorialDetail == kTipBonusPageFirstSwapped) || (tutorialStep == TutorialTip::Totem && tutorialDetail == kTipTotemPageFirstSwapped))
        Refill(1, 1);
    else if (IsGemGoalReached())
        DropAllTokens();
    else
        Refill(0, 0);
}

void CPlayField::TestForMoves(float dt)
{
    // Only the listed play kinds, with the player able to act, count time; while any of these
    // fails noMoveTimer keeps its value.
    if (playKind < kPlayNormal || playKind > kPlayLayoutOnlyLast || inputLocked || !inputOpen || selectionCancelled)
        return;
    noMoveTimer += dt;
    if (noMoveTimer < kNoMoveTestInterval)
        return;
    noMoveTimer = 0.0f;
    // The timer is reset before the idle check, so a busy board waits a full interval before the
    // next try.
    if (!IsIdle(true))
        return;
    RebuildValueGrid();
    // kEventNoMoves goes out only when neither HasLine(3) nor HasMove(3) finds anything on the
    // rebuilt value grid, and again every interval while that holds.
    if (!matchGrid.HasLine(3, false) && !matchGrid.HasMove(3, false))
        PushEvent(kEventNoMoves);
}

void CPlayField::Update(float dt, float mouseX, float mouseY)
{
    // The order is part of the frame: the shake sets this frame's origin first; totem effects go
    // before the terminators update and scoring right after them, so a group finished this frame
    // scores in it; refilling follows scoring, and terminator sounds come last.
    PlaceWithShake(dt);
    HandleArrivals(dt, mouseX, mouseY);
    CheckSwap();
    if (tokenSelector)
        tokenSelector->Update(dt);
    if (fader)
        fader->Update(dt);
    RunSandGlass(dt);
    if (sandbox)
        sandbox->Update(dt);
    if (gemsBuffer)
        gemsBuffer->Update(dt);
    if (totems.Update(dt) != 0)
        ApplyTotemEffects();
    if (terminatorManager)
    {
        terminatorManager->Update(dt);
        ScoreFinishedGroups();
    }
    SettleAndRefill();
    if (bonusManager)
    {
        // Bonuses are clipped at the board's current top, which the shake may have moved.
        bonusManager->clipTop = origin[1];
        bonusManager->UpdateAll(dt);
        HandleBonusEvents();
    }
    if (inputOpen && adviser.Update(dt) < 0)
        ShowMoveHints();
    UpdateChallenge(dt);
    if (capsManager)
    {
        capsManager->lightX = mouseX;
        capsManager->lightY = mouseY;
        capsManager->clipTop = origin[1];
    }
    TestForMoves(dt);
    if (terminatorManager)
        terminatorManager->PlaySound();
}
