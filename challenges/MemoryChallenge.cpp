/*
 * Runs the memory pairs game as a state machine. StartRound lays out a grid from one of six fixed
 * deals, draws each plate's look so the deal's counts are met, and flies the plates in; Update
 * waits for them to settle before accepting clicks. OnClick maps a click to a grid cell and opens
 * it as the first or second pick, and Update calls Judge once everything rests. Judge sends a lone
 * first pick back to waiting, marks a matching pair in found, or lets Update show a mismatch for
 * revealTime before closing it. tokens and found share the [row][column] shape set by the deal.
 */
#include "challenges/MemoryChallenge.h"

#include "audio/SoundBank.h"
#include "engine/Random.h"

#include <algorithm>
#include <cmath>

namespace
{

// One round's layout: where the grid stands in the board's cells, its size,
// how many tokens of each look are dealt, and which cells take a plate ('#'),
// rows from the top.
struct MemoryDeal
{
    int32_t columnOffset;
    int32_t rowOffset;
    int32_t columns;
    int32_t rows;
    // Only the first colourCount entries of counts are used.
    int32_t colourCount;
    int32_t counts[5];
    // Each deal needs rows strings of columns characters each, since StartRound indexes them
    // directly.
    const char* cells[6];
};

// By difficulty 1..6: three rounds of tier 1, then three of tier 2. The
// counts are even and add up to the plates of the round.
const MemoryDeal kDeals[6] = {
    {2, 3, 4, 3, 3, {4, 4, 4}, {"####", "####", "####"}},
    {1, 3, 6, 3, 4, {4, 4, 4, 6}, {"######", "######", "######"}},
    {1, 2, 6, 6, 5, {6, 6, 6, 6, 4}, {".####.", "######", "#.##.#", "######", "##..##", ".####."}},
    {1, 3, 6, 4, 4, {4, 4, 4, 4}, {".#####", ".#...#", "##.#.#", "##.###"}},
    {0, 3, 8, 4, 4, {4, 4, 4, 6}, {"...##...", "..####..", ".##..##.", "########"}},
    {0, 3, 8, 5, 5, {6, 6, 6, 6, 4}, {"...##...", ".#####.#", "#.######", "########", ".####..#"}},
};

// A click's place in whole cells from the area origin, truncated toward
// zero; false when it lies nowhere near the board.
bool CellIndex(float offset, float cell, int32_t& index)
{
    // A zero cell size maps every click to index 0 instead of dividing by zero; non-finite or huge
    // values are refused so the int conversion stays in range.
    const float cells = cell != 0.0f ? offset / cell : 0.0f;
    if (!std::isfinite(cells) || std::fabs(cells) > 1.0e6f)
        return false;
    // With cellWidth 10, an offset of 25 gives 2 and an offset of -5 gives 0, so half a cell
    // before the origin still lands in cell 0.
    index = int32_t(cells);
    return true;
}

} // namespace

CMemoryChallenge::CMemoryChallenge()
{
    tokens.reserve(8);
    found.reserve(8);
}

CMemoryChallenge::~CMemoryChallenge()
{
    // Grid references go before ClearSprites, which needs spriteGroup, and the group is dropped
    // last.
    tokens.clear();
    found.clear();
    ClearSprites();
    spriteGroup.Reset();
    soundBank.Reset();
}

void CMemoryChallenge::SetCapsManager(CRefPtr<CCapsManager> caps)
{
    MakeSpriteGroup(std::move(caps));
}

CCapSprite* CMemoryChallenge::PlateAt(int32_t column, int32_t row) const
{
    // Checks against the actual vectors, so a pick of -1 or a cell past a row's end gives null.
    if (row < 0 || column < 0 || size_t(row) >= tokens.size() || size_t(column) >= tokens[size_t(row)].size())
        return nullptr;
    return tokens[size_t(row)][size_t(column)].Get();
}

float CMemoryChallenge::CellX(int32_t column) const
{
    // Columns step right from originX, while CellY steps rows down from originY, matching
    // OnClick's originY - y.
    return originX + cellWidth * (float(columnOffset + column) + 0.5f);
}

float CMemoryChallenge::CellY(int32_t row) const
{
    return originY - cellHeight * (float(rowOffset + row) + 0.5f);
}

void CMemoryChallenge::StartRound(int32_t difficulty)
{
    tokens.clear();
    found.clear();
    timer = 0.0f;
    subState = kFirstSubState;
    ClearPicks();
    // Difficulty is clamped to 1..6 and used as a 0-based index: 0 and below give the first deal,
    // 7 and above the last.
    const MemoryDeal& deal = kDeals[std::clamp(difficulty, 1, 6) - 1];
    columnOffset = deal.columnOffset;
    rowOffset = deal.rowOffset;
    columns = deal.columns;
    rows = deal.rows;
    // Each cell that takes a plate draws a look until it meets one with
    // tokens left, so the round deals exactly the counts.
    int32_t left[5] = {};
    // Counts beyond colourCount stay zero, and the draw below only picks 0..colourCount-1.
    std::copy(deal.counts, deal.counts + deal.colourCount, left);
    std::vector<std::vector<int32_t>> looks(size_t(rows), std::vector<int32_t>(size_t(columns), -1));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            if (deal.cells[r][c] != '#')
                continue;
            int32_t i = 0;
            do
                i = std::min(int32_t(RandomUnit() * float(deal.colourCount)), deal.colourCount - 1);
            while (left[i] == 0);
            looks[size_t(r)][size_t(c)] = i;
            --left[i];
        }
    // Every cell gets an empty reference and a not-found flag, so the grid keeps its full shape
    // even where no plate stands.
    tokens.assign(size_t(rows), std::vector<CRefPtr<CCapSprite>>(size_t(columns)));
    found.assign(size_t(rows), std::vector<int32_t>(size_t(columns), 0));
    // From the bottom row up, each plate ten cells above its place.
    for (int32_t r = rows - 1; r >= 0; --r)
        for (int32_t c = 0; c < columns; ++c)
        {
            const int32_t look = looks[size_t(r)][size_t(c)];
            // Cells without a '#' stay null, and without a sprite group no plate is made at all.
            if (look < 0 || !spriteGroup)
                continue;
            CRefPtr<CCapSprite>& plate = tokens[size_t(r)][size_t(c)];
            spriteGroup->Add(plate, look, CellX(c), CellY(r) + 10.0f * cellHeight, originZ, lookArgument);
            FlyTo(*plate, CellX(c), CellY(r), originZ, CCapSprite::kFlying);
        }
    state = kDealing;
}

int32_t CMemoryChallenge::OnClick(float x, float y)
{
    if (state != kWaiting)
        return kChallengeNothing;
    int32_t column = 0, row = 0;
    // Rows grow downward, so the row is measured from originY down to y.
    if (!CellIndex(x - originX, cellWidth, column) || !CellIndex(originY - y, cellHeight, row))
        return kChallengeNothing;
    column -= columnOffset;
    row -= rowOffset;
    CCapSprite* plate = PlateAt(column, row);
    if (!plate)
        return kChallengeNothing;
    // A cell past found's bounds counts as not found.
    const bool isFound =
        size_t(row) < found.size() && size_t(column) < found[size_t(row)].size() && found[size_t(row)][size_t(column)] == 1;
    // A found plate or the open first pick is refused with the Wrong sound and leaves the state
    // unchanged.
    if (isFound || (column == firstPick[0] && row == firstPick[1]))
    {
        if (soundBank)
            soundBank->PlayPanned(soundBank->Wrong, x, 0, 0);
        return kChallengeRejected;
    }
    // The first empty pick takes the cell, so a click after the first pick fills secondPick.
    int32_t* pick = firstPick[0] < 0 ? firstPick : secondPick;
    pick[0] = column;
    pick[1] = row;
    plate->state = CCapSprite::kOpening;
    // Judging starts at once; after a first pick only, Judge finds no second and returns to
    // waiting once the plate rests.
    subState = kJudgingWait;
    state = kJudging;
    if (soundBank)
        soundBank->PlayPanned(soundBank->BonusClick, plate->x, 0, 0);
    return kChallengeAccepted;
}

void CMemoryChallenge::FlyOutCaps()
{
    // Each plate flies from its current place to ten cells above its cell and the grid lets go of
    // it; found is left as it is, and Update reports the round cleared once the sprite group is
    // empty.
    for (int32_t r = 0; r < int32_t(tokens.size()); ++r)
        for (int32_t c = 0; c < int32_t(tokens[size_t(r)].size()); ++c)
        {
            CRefPtr<CCapSprite>& plate = tokens[size_t(r)][size_t(c)];
            if (!plate)
                continue;
            FlyTo(*plate, CellX(c), CellY(r) + 10.0f * cellHeight, originZ, CCapSprite::kFlyingAway);
            plate.Reset();
        }
    state = kFlyingOut;
}

void CMemoryChallenge::ClearPicks()
{
    firstPick[0] = firstPick[1] = -1;
    secondPick[0] = secondPick[1] = -1;
}

bool CMemoryChallenge::AnyUnfoundPlate() const
{
    for (size_t r = 0; r < tokens.size(); ++r)
        for (size_t c = 0; c < tokens[r].size(); ++c)
        {
            // A cell counts as unfound only if it holds a plate whose flag is not 1.
            const bool isFound = r < found.size() && c < found[r].size() && found[r][c] == 1;
            if (tokens[r][c] && !isFound)
                return true;
        }
    return false;
}

int32_t CMemoryChallenge::Judge()
{
    CCapSprite* first = PlateAt(firstPick[0], firstPick[1]);
    CCapSprite* second = PlateAt(secondPick[0], secondPick[1]);
    // With fewer than two picks, the open plate stays open and clicks are taken again.
    if (!second || !first)
    {
        state = kWaiting;
        return kChallengeNothing;
    }
    // On a mismatch the picks are kept, since Update needs them to close both plates after
    // revealTime.
    if (first->cardValue != second->cardValue)
    {
        subState = kJudgingMismatchShown;
        timer = 0.0f;
        return kChallengeNothing;
    }
    // Recorded before ClearPicks so the board knows where the pair stood.
    pairPoints[0] = second->x;
    pairPoints[1] = second->y;
    pairPoints[2] = first->x;
    pairPoints[3] = first->y;
    // Both picked cells are marked found, after a check against found's bounds.
    for (const int32_t* pick : {firstPick, secondPick})
        if (size_t(pick[1]) < found.size() && size_t(pick[0]) < found[size_t(pick[1])].size())
            found[size_t(pick[1])][size_t(pick[0])] = 1;
    ClearPicks();
    if (!AnyUnfoundPlate())
        return kChallengeAllPairsFound;  // the state stays until the game flies the plates out
    state = kWaiting;
    if (soundBank)
        soundBank->Play(soundBank->GoodClick, 0, 0);
    return kChallengePairFound;
}

int32_t CMemoryChallenge::Update(float dt)
{
    if (spriteGroup)
        spriteGroup->Update(dt);
    switch (state)
    {
    case kDealing:
        if (AllAtRest())
        {
            subState = kFirstSubState;
            timer = 0.0f;
            state = kWaiting;
            if (soundBank)
                soundBank->Play(soundBank->Drop, 0, 0);
        }
        return kChallengeNothing;
    case kFlyingOut:
        // Reports the round cleared once the group is empty or missing.
        return spriteGroup && !spriteGroup->sprites.empty() ? kChallengeNothing : kChallengeRoundCleared;
    case kJudging:
        // Judge runs only once every sprite rests, so the picked plate has finished opening.
        if (subState == kJudgingWait)
            return AllAtRest() ? Judge() : kChallengeNothing;
        if (subState == kJudgingMismatchShown)
        {
            timer += dt;
            if (timer < revealTime)
                return kChallengeNothing;
            CCapSprite* first = PlateAt(firstPick[0], firstPick[1]);
            CCapSprite* second = PlateAt(secondPick[0], secondPick[1]);
            float sumX = 0.0f;
            // Each pick that still has a plate closes, and the sound pans at half the sum of their
            // x.
            for (CCapSprite* plate : {first, second})
                if (plate)
                {
                    plate->state = CCapSprite::kClosing;
                    sumX += plate->x;
                }
            if (soundBank)
                soundBank->PlayPanned(soundBank->BonusClick, sumX * 0.5f, 0, 0);
            timer = 0.0f;
            subState = kJudgingClosing;
            // Picks are cleared after the plates are told to close, so OnClick starts a fresh
            // first pick once waiting resumes.
            ClearPicks();
            return kChallengePairMismatch;
        }
        // Clicks stay shut out until the closing plates rest.
        if (subState == kJudgingClosing && AllAtRest())
        {
            subState = kFirstSubState;
            timer = 0.0f;
            state = kWaiting;
        }
        return kChallengeNothing;
    default:
        return kChallengeNothing;
    }
}
