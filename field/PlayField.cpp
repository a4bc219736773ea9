/*
 * Implements the board's shake and the parts of CPlayField that set the board up and answer
 * questions about it. The constructor stores the shared layout and managers, then Reset takes the
 * quest layout's geometry and rebuilds the cell grid and match grid; in normal play it also builds
 * a fresh sand heap. ClearItems empties the tokens, swaps, bonuses and challenges. SetupLevelRules
 * and then LoadLevel set the colour set and the steel and lock rules. Events collect in one vector
 * through PushEvent and PostEvent13, and TakeEvents hands them over with the deferred codes moved
 * to the back.
 */
#include "engine/MathConstants.h"
#include "field/PlayField.h"

#include "board/Level.h"
#include "board/LevelParams.h"
#include "board/Terminator.h"
#include "board/TerminatorManager.h"
#include "bonuses/BonusManager.h"
#include "effects/Sandbox.h"
#include "engine/DataFolders.h"
#include "engine/Random.h"
#include "hud/GemsBuffer.h"
#include "hud/QuestLayout.h"
#include "hud/TokenSelector.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// Added to the shake's amplitude when the frenzy starts; with the default cap of 8, this alone
// drives the shake to full strength.
constexpr float kFrenzyKick = 8.0f;

} // namespace

// ---------------------------------------------------------------------------------
// CBoardShake
// ---------------------------------------------------------------------------------

CBoardShake::CBoardShake() : angle(RandomUnit() * kTwoPi) {}

void CBoardShake::Kick(float amount)
{
    // Kicks add up but never pass maxAmplitude: two kicks of 5 give 8, not 10.
    active = 1;
    amplitude = std::min(amplitude + amount, maxAmplitude);
}

int CBoardShake::Update(float dt)
{
    // A pending stop wins over everything else and reports the end even when no shake was running.
    if (stopRequested)
    {
        stopRequested = 0;
        amplitude = 0.0f;
        active = 0;
        return 1;
    }
    if (!active)
        return 0;
    // At 30 changes a second and a frame of 1/60 s, the phase reaches 1 every second frame and the
    // direction turns.
    phase += frequency * dt;
    if (phase >= 1.0f)
    {
        // Only the fraction is kept, so a long frame that covers several cycles still turns the
        // direction once.
        phase -= std::floor(phase);
        // Jump to roughly the opposite side, within 67.5 degrees either way.
        angle += kPi + (RandomUnit() - 0.5f) * 3.0f * kPi / 4.0f;
        if (angle >= kTwoPi)
            angle -= kTwoPi;
        if (angle < 0.0f)
            angle += kTwoPi;
    }
    // The fall is linear: a full amplitude of 8 with a decay of 8 dies out in one second.
    amplitude -= decay * dt;
    if (amplitude <= 0.0f)
    {
        amplitude = 0.0f;
        active = 0;
        return 1;
    }
    return 0;
}

Vec3 CBoardShake::Offset() const
{
    if (!active)
        return Vec3{0.0f, 0.0f, 0.0f};
    return Vec3{std::cos(angle) * amplitude, std::sin(angle) * amplitude, 0.0f};
}

// ---------------------------------------------------------------------------------
// Construction and resets
// ---------------------------------------------------------------------------------

CPlayField::CPlayField(CRefPtr<CCapsManager> caps, const CQuestLayout* questLayout, const CDataFolders* dataFolders,
                       CLevelParams* levelParams, const float* fillRate)
{
    // layout and sandFillRate must be stored before the Reset below, which reads both.
    capsManager = caps;
    layout = questLayout;
    folders = dataFolders;
    sandFillRate = fillRate;
    rules = levelParams;
    capList.capsManager = caps;
    inputOpen = 1;
    inputLocked = 0;
    selectionCancelled = 0;
    columns = rows = 0;
    fader = CRefPtr<CFader>(new CFader());
    sandbox = CRefPtr<CSandbox>(new CSandbox());
    Reset(kPlayNormal);
    // Runs while hardMode still holds its in-class 0, so level 1's defaults are those of the
    // normal difficulty.
    SetupLevelRules(1);
    pendingSwaps.reserve(16);
    swapBacks.reserve(16);
    noMoveTimer = timeSinceMatch = timeSinceGem = 0.0f;
    fillPending = kFillLevel;
    gemsToPlace = gemsToCollect = 5;
    gemRequest = 0;
    gemRequestTarget = 8;
    sandFlightEnabled = pourIntoSandGlass = 0;
    researchRequested = 0;
    tutorialMode = kTutorialStandard;
    tutorialStep = TutorialTip::None;
    gameWordA = hardMode = gameWordB = gameWordC = gameWordD = 0;
    events.reserve(64);
}

CPlayField::~CPlayField()
{
    playerSettings.Reset();
    reactionChallenge.Reset();
    attentionChallenge.Reset();
    accuracyChallenge.Reset();
    memoryChallenge.Reset();
    savedCells.clear();
    level.Reset();
    events.clear();
    swapBacks.clear();
    pendingSwaps.clear();
    tokenSelector.Reset();
    effectTexture2.Reset();
    effectTexture1.Reset();
    effectTexture0.Reset();
    soundBank.Reset();
    effectsB.Reset();
    effectsA.Reset();
    bonusManager.Reset();
    terminatorManager.Reset();
    gemsBuffer.Reset();
    sandbox.Reset();
    fader.Reset();
    // Each token holds the caps manager too: its looks go with it, after the board's handle.
    capsManager.Reset();
    capList.Clear();
    cells.clear();
}

void CPlayField::Reset(int32_t kind)
{
    fillPending = kFillLevel;
    fillCounter = 0;
    ClearItems();
    gameWord = 0;
    playKind = kind;
    mode = LevelKind::Plain;

    if (kind >= kPlayNormal && kind <= kPlayLayoutOnlyLast)
    {
        const CQuestLayout defaults;
        const CQuestLayout& l = layout ? *layout : defaults;
        // baseOrigin keeps the layout's point; only origin is snapped below.
        baseOrigin[0] = origin[0] = l.boardX;
        baseOrigin[1] = origin[1] = l.boardY;
        baseOrigin[2] = origin[2] = l.boardZ;
        columns = rows = 8;
        cellWidth = l.cellWidth;
        cellHeight = l.cellHeight;
        tokenRadius = l.radius;

        fader->Build(l.frameRects, l.frameUVs, l.frameTextures, l.frameColours, l.frameMethods);
        fader->position[0] = origin[0];
        fader->position[1] = origin[1];
        fader->position[2] = origin[2];
        fader->scale[0] = fader->scale[1] = 1.0f;
        fader->Start(0, 0.0f);

        // Half a cell off the pixel grid would blur every token: snap the origin.
        const float halfWidth = cellWidth * 0.5f, halfHeight = cellHeight * 0.5f;
        // Example: a cell 45 wide has a half of 22.5, so origin x moves 0.5 to the right.
        if (halfWidth != std::floor(halfWidth))
            origin[0] += 0.5f;
        if (halfHeight != std::floor(halfHeight))
            origin[1] += 0.5f;

        if (kind == kPlayNormal)
        {
            // Normal play gets a new heap on every reset. A null fill-rate pointer counts as 0,
            // which leaves the glass not draining.
            CRefPtr<CSandHeap> heap(new CSandHeap());
            heap->SetSegmentCount(l.sandboxSegments);
            sandbox->SetHeap(heap);
            const float rate = sandFillRate ? *sandFillRate : 0.0f;
            heap->drainRate = rate;
            heap->drainOn = rate > 0.0f ? 1 : 0;
            sandbox->sandPath = l.sandPath;
            sandbox->SetArea(l.sandboxX, l.sandboxY, l.sandboxZ, l.sandboxWidth, l.sandboxHeight);
            sandbox->SetState(0, 0.0f);
            sandFlightEnabled = pourIntoSandGlass = 1;
            gameWordA = hardMode = 0;
        }
        // The totems get the snapped origin, the same one the tokens are placed from.
        totems.SetTotemBoardGeometry(origin[0], origin[1], origin[2], columns, rows, cellWidth, cellHeight);
    }

    // Runs for every kind. Kinds outside 0 to 2 keep the last dimensions but still get fresh empty
    // cells; negative sizes become 0.
    cells.assign(size_t(std::max(rows, 0)), std::vector<CRefPtr<CCap>>(size_t(std::max(columns, 0))));
    matchGrid.Resize(columns, rows);

    timeSinceMatch = 0.0f;
    tutorialStep = TutorialTip::None;
    wrongMove = 0;
    wrongMoveCount = 0;
    timeSinceGem = 0.0f;
    gemRequest = 0;
}

void CPlayField::SetBonusManager(CRefPtr<CBonusManager> manager)
{
    bonusManager = std::move(manager);
    // A null manager only clears the handle; otherwise the manager is given the geometry the
    // totems hold at this moment.
    if (bonusManager)
        bonusManager->SetBoardGeometry(totems.BoardGeometry());
}

void CPlayField::ClearItems()
{
    pendingSwaps.clear();
    swapBacks.clear();
    if (terminatorManager)
        terminatorManager->Clear();
    for (auto& row : cells)
        for (auto& cell : row)
            cell.Reset();
    // A token picked for a swap goes with the others, and its ring with it.
    if (tokenSelector)
        tokenSelector->Clear();
    capList.Clear();
    if (bonusManager)
        bonusManager->ClearBonuses();
    // Stop only requests the end; the shake stops at its next Update.
    shake.Stop();
    researchRequested = 0;
    events.clear();
    cascadeCounter = 0;
    memoryChallenge.Reset();
    accuracyChallenge.Reset();
    attentionChallenge.Reset();
    reactionChallenge.Reset();
}

// ---------------------------------------------------------------------------------
// Level rules
// ---------------------------------------------------------------------------------

void CPlayField::SetupLevelRules(int32_t levelNumber)
{
    CLevelRules r;
    // The defaults depend on hardMode, so SetHardMode has to be called first for it to take
    // effect.
    GetDefaultLevelRules(levelNumber, hardMode != 0, r);
    capsSet = r.capsSet;
    steelChance = r.steelChance;
    steelCount = r.steelCount;
    lockChance = r.lockChance;
    lockCount = r.lockCount;
}

int CPlayField::LoadLevel(const std::string& fileName)
{
    // The previous level is dropped even when this load fails.
    level = CRefPtr<CLevel>(new CLevel());
    const std::string path = folders ? folders->levels + fileName : fileName;
    const int result = level->Load(path.c_str());
    // On a failed load or a default level, the rules from SetupLevelRules stand and the gem goal
    // is left as it was.
    if (!result || level->isDefault)
        return result;
    // The current rules are the starting values; whatever ApplyLevelFileRules leaves in r replaces
    // them.
    CLevelRules r{capsSet, steelChance, steelCount, lockChance, lockCount};
    ApplyLevelFileRules(*level, hardMode != 0, r);
    capsSet = r.capsSet;
    steelChance = r.steelChance;
    steelCount = r.steelCount;
    lockChance = r.lockChance;
    lockCount = r.lockCount;
    // A negative count keeps the gem goal set so far.
    if (level->gemsCount >= 0)
        gemsToPlace = gemsToCollect = level->gemsCount;
    return result;
}

// ---------------------------------------------------------------------------------
// The event queue
// ---------------------------------------------------------------------------------

void CPlayField::PushEvent(int32_t code)
{
    CPlayFieldEvent e;
    e.code = code;
    events.push_back(e);
}

int CPlayField::DeferEvents()
{
    if (events.empty())
        return 0;
    // Each pass moves every event with its code to the back, keeping their order. The size never
    // changes, so limit shrinks by one per move: the erase shifts the unscanned part left, and the
    // copy at the back is not scanned again. Example: [Won, A, NoMoves, B] becomes [A, NoMoves, B,
    // Won], then [A, B, Won, NoMoves].
    const size_t n = events.size();
    // Level won, no moves and the sand glass's end go last, in this order.
    for (int32_t code : {kEventLevelWon, kEventNoMoves, kEventSandGlassEnd})
    {
        size_t limit = n;
        for (size_t i = 0; i < limit;)
        {
            if (events[i].code == code)
            {
                const CPlayFieldEvent moved = events[i];
                events.push_back(moved);
                events.erase(events.begin() + std::ptrdiff_t(i));
                --limit;
            }
            else
                ++i;
        }
    }
    return int(events.size());
}

std::vector<CPlayFieldEvent> CPlayField::TakeEvents()
{
    if (events.empty())
        return {};
    DeferEvents();
    // The queue is copied out and emptied, so each event is handed over once.
    std::vector<CPlayFieldEvent> queue = events;
    events.clear();
    return queue;
}

void CPlayField::RecordTip(TutorialTip tip, int32_t page)
{
    PostEvent13(tip, page);
    // PostEvent13 applies the tip's state; removing the event it just pushed leaves only that
    // state.
    events.pop_back();
}

void CPlayField::PostEvent13(TutorialTip tip, int32_t page)
{
    CPlayFieldEvent e;
    e.code = kEventTip;
    e.arg = page;
    e.tip = tip;
    events.push_back(e);
    // The glass stops draining while a tip shows, and the tip's timer starts again from 0.
    if (sandbox && sandbox->heap)
        sandbox->heap->drainOn = 0;
    tutorialStep = tip;
    tutorialDetail = page;
    tutorialTimer = 0.0f;
}

void CPlayField::SetFrenzy(bool on)
{
    // Turning the frenzy off only stops the flow: no event, shake or count.
    if (!on)
    {
        if (sandbox)
            sandbox->SetFlowing(false, 0.0);
        return;
    }
    if (sandbox)
        sandbox->SetFlowing(true, sandbox->heap ? sandbox->heap->refill : 0.0);
    PushEvent(kEventFrenzy);
    shake.Kick(kFrenzyKick);
    counters.level.AddInt(1, kCounterOperations);
    counters.questTotals.AddInt(1, kCounterOperations);
}

// ---------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------

Vec3 CPlayField::CellToScreen(int32_t column, int32_t row, bool addOrigin) const
{
    // Gives the cell's centre; rows grow downward, so y is negative. Example: cell (2, 1) with 40
    // by 40 cells gives (100, -60) before the origin is added.
    Vec3 p{(float(column) + 0.5f) * cellWidth, -(float(row) + 0.5f) * cellHeight, 0.0f};
    if (addOrigin)
    {
        p.x += origin[0];
        p.y += origin[1];
    }
    return p;
}

CCellPos CPlayField::ScreenToCell(float x, float y) const
{
    CCellPos cell;
    // floor makes points left of or above the board negative, and nothing bounds the result, so
    // check it with CellAt. Example: 100 right and 60 down from the origin give column 2, row 1.
    cell.column = int32_t(std::floor((x - origin[0]) / cellWidth));
    cell.row = int32_t(std::floor((origin[1] - y) / cellHeight));
    return cell;
}

Vec3 CPlayField::CellsCentre(const std::vector<CCellPos>& list, bool addOrigin) const
{
    Vec3 sum{0.0f, 0.0f, 0.0f};
    for (const CCellPos& c : list)
    {
        const Vec3 p = CellToScreen(c.column, c.row, false);
        sum.x += p.x;
        sum.y += p.y;
    }
    // An empty list gives (0, 0), or the origin when addOrigin is set.
    if (!list.empty())
    {
        sum.x /= float(list.size());
        sum.y /= float(list.size());
    }
    if (addOrigin)
    {
        sum.x += origin[0];
        sum.y += origin[1];
    }
    return sum;
}

// ---------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------

int32_t CPlayField::PickNewColour() const
{
    const float r = RandomUnit();
    // Steel is decided before the colour set is looked at, so an empty set can still yield steel.
    if (steelChance > r)
        return CCap::kSteel;
    if (capsSet.empty())
        return 0;
    size_t index = size_t(std::floor(RandomUnit() * float(capsSet.size())));
    // Guards against a draw of exactly 1, which would give an index equal to the size. Example: 4
    // colours and a draw of 0.6 give index 2.
    if (index >= capsSet.size())
        index = capsSet.size() - 1;
    return capsSet[index];
}

int32_t CPlayField::PickNewColourWithinLimit(int32_t steelSoFar) const
{
    if (steelSoFar < steelCount)
        return PickNewColour();
    // The steel limit is reached: a steel draw would only be thrown away, and
    // with a steel chance of 1 nothing else would ever come.
    if (capsSet.empty())
        return 0;
    size_t index = size_t(std::floor(RandomUnit() * float(capsSet.size())));
    if (index >= capsSet.size())
        index = capsSet.size() - 1;
    return capsSet[index];
}

// ---------------------------------------------------------------------------------
// Gates
// ---------------------------------------------------------------------------------

const CRefPtr<CCap>* CPlayField::CellAt(int32_t column, int32_t row) const
{
    // Each row's own length is checked, so any cell outside the grid gives null rather than a bad
    // index.
    if (row < 0 || column < 0 || size_t(row) >= cells.size() || size_t(column) >= cells[size_t(row)].size())
        return nullptr;
    return &cells[size_t(row)][size_t(column)];
}

bool CPlayField::IsSwappable(int32_t column, int32_t row) const
{
    const CRefPtr<CCap>* cell = CellAt(column, row);
    if (!cell || !*cell)
        return false;
    const CCap& cap = **cell;
    // An empty cell, or a token that is inactive, not resting or locked, cannot be swapped.
    return cap.active && cap.state == CCap::kResting && cap.lockCount == 0;
}

bool CPlayField::IsIdle(bool checkCells) const
{
    // Managers that are missing count as idle, and the first busy part ends the check.
    if (bonusManager && !bonusManager->AllPlaced())
        return false;
    if (!totems.IsIdle() || !capList.IsIdle())
        return false;
    if (terminatorManager && !terminatorManager->IsEmpty())
        return false;
    if (!pendingSwaps.empty() || !swapBacks.empty())
        return false;
    // With checkCells, a single empty cell also means the board is still settling.
    if (checkCells)
        for (const auto& row : cells)
            for (const auto& cell : row)
                if (!cell)
                    return false;
    return true;
}

bool CPlayField::IsGemGoalReached() const
{
    // Only normal play with no tip showing can reach the goal, and a count at or below 0 reaches
    // it.
    return tutorialStep == TutorialTip::None && playKind == kPlayNormal && gemsToCollect < 1;
}

bool CPlayField::HasMarkedCapInBottomRows(int32_t n) const
{
    // From the bottom row up, each row from the left; empty cells hold nothing.
    const int32_t last = int32_t(cells.size()) - 1;
    // Example: with 8 rows and n of 2, rows 7 and 6 are searched; with n of 0 or less, none are.
    for (int32_t row = last; row >= 0 && row > last - n; --row)
        for (const CRefPtr<CCap>& cell : cells[size_t(row)])
            if (cell && cell->marked != 0)
                return true;
    return false;
}

void CPlayField::SetSoundBank(CRefPtr<CSoundBank> bank)
{
    soundBank = bank;
    capList.soundBank = bank;
    totems.SetSoundBank(bank);
    // Only a terminator manager already set receives the bank from this call.
    if (terminatorManager)
        terminatorManager->SetSoundBank(bank);
}

// ---------------------------------------------------------------------------------
// Input and panels
// ---------------------------------------------------------------------------------

void CPlayField::SetInputLock(int32_t lock)
{
    inputLocked = lock;
    // inputLocked is always recorded, but in a challenge mode neither the input nor the glass
    // changes.
    if (mode != LevelKind::Plain)
        return;
    inputOpen = lock ? 0 : 1;
    if (playKind == kPlayNormal && sandbox && sandbox->heap)
        sandbox->heap->drainOn = lock ? 0 : 1;
}

void CPlayField::ShowPanels(int32_t show, int32_t flag, float time)
{
    // time is the fade's length: 0.5 s gives a speed of 2, and a time of 0 or less gives a speed
    // of 0.
    const float speed = time > 0.0f ? 1.0f / time : 0.0f;
    fader->Start(show, speed);
    if (capsManager)
        capsManager->panelFlag = flag;
    if (show && playKind == kPlayNormal)
    {
        if (sandbox)
            sandbox->SetState(1, speed);
        if (gemsBuffer)
            gemsBuffer->Show(1, time);
    }
    wrongMove = 0;
}

void CPlayField::CancelSelection()
{
    adviser.Reset();
    selectionCancelled = 1;
    if (tokenSelector)
        tokenSelector->Clear();
    inputOpen = 0;
    // Only normal play also drops the heap's waiting portions, switches the shield off and returns
    // a selected totem.
    if (playKind != kPlayNormal)
        return;
    if (sandbox && sandbox->heap)
        sandbox->heap->portions.clear();
    if (totems.ShieldOn())
        totems.SetShieldMode(0);
    totems.ReturnSelectedTotem();
}

void CPlayField::AddGroupStats(int32_t cellCount, const std::vector<CRefPtr<CCap>>& tokens,
                               const std::vector<int32_t>& addModes)
{
    // Only groups of three cells or more count toward the group count and the biggest group.
    if (cellCount > 2)
    {
        counters.AddToBoth(1, kCounterGroups);
        counters.AddToBoth(cellCount, kCounterBiggestGroup);
    }
    int32_t counted = 0;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        if (!tokens[i])
            continue;
        // A token without an add mode counts as a normal add. Example: with four tokens, one of
        // them locked and added normally, the count is 3.
        const int32_t addMode = i < addModes.size() ? addModes[i] : CTerminator::kAddNormal;
        if (tokens[i]->lockCount == 0 || addMode == CTerminator::kAddBreak)
            ++counted;
    }
    counters.AddToBoth(counted, kCounterTokens);
}

// ---------------------------------------------------------------------------------
// The game's side of a level
// ---------------------------------------------------------------------------------

void CPlayField::SetPlayer(CRefPtr<CPlayerSettings> player, int32_t hard)
{
    playerSettings = player;
    hardMode = hard;
}

void CPlayField::SetGemGoal(int32_t toPlace, int32_t toCollect)
{
    gemsToPlace = toPlace;
    gemsToCollect = toCollect;
}

void CPlayField::RequestFill(int32_t source, int32_t counter)
{
    fillPending = source;
    fillCounter = counter;
}

void CPlayField::SetEffects(CRefPtr<CParticleSystemsManager> layerA, CRefPtr<CParticleSystemsManager> layerB,
                            CRefPtr<CTexture> sand, CRefPtr<CTexture> cloud, CRefPtr<CTexture> starSand)
{
    effectsA = layerA;
    effectsB = layerB;
    effectTexture0 = sand;
    effectTexture1 = cloud;
    effectTexture2 = starSand;
}

void CPlayField::ResetInput()
{
    inputOpen = inputLocked = selectionCancelled = 0;
}

void CPlayField::AwaitLevelIntro()
{
    inputOpen = 0;
    selectionCancelled = 0;
}

void CPlayField::ResetHintClocks()
{
    timeSinceMatch = 0.0f;
    timeSinceGem = 0.0f;
}

void CPlayField::PlaceToken(int32_t column, int32_t row, CRefPtr<CCap> cap)
{
    // column and row must lie inside the grid; the token is only put in the cell.
    cells[size_t(row)][size_t(column)] = cap;
}

void CPlayField::RemoveTokenAt(int32_t column, int32_t row)
{
    CRefPtr<CCap>& cell = cells[size_t(row)][size_t(column)];
    // An empty cell is simply left empty.
    if (cell)
        capList.Remove(cell, true);
    cell.Reset();
}

void CPlayField::SetGemFlareTexture(CRefPtr<CTexture> flare)
{
    // Without a gem bar, the texture is dropped.
    if (gemsBuffer)
        gemsBuffer->flareTexture = std::move(flare);
}

void CPlayField::HideGemBar(float rate)
{
    if (gemsBuffer)
        gemsBuffer->Show(0, rate);
}
