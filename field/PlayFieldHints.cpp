// Teaching the player: the tip picker, which decides while the board is quiet
// whether one of the numbered tips should be shown now (and which page of a
// tip comes next), and the move hints, which point the adviser at every token
// that takes part in some legal swap.
#include "field/PlayField.h"

#include "board/LevelParams.h"
#include "saves/Profiles.h"

#include <cmath>

namespace
{

// Seconds of level time before the timer tip; the sandbox tip waits twice as long and only from
// level 2.
constexpr float kTimerTipAfter = 30.0f;
constexpr float kSandboxTipAfter = 60.0f;
// wrongMoveCount caps how often the wrong-move tip is given.
constexpr int32_t kWrongTipsPerLevel = 3;
constexpr float kHintDrop = 0.3f;  // cell heights from the token's centre

} // namespace

// Returns the tip to show now, with its page in page (0 unless it is a follow-up). A running tip
// on a follow-up page advances first, even while input is locked, and any other running tip blocks
// new ones. New tips are tried in a fixed priority order. A tip whose board test fails returns
// None instead of falling through: on level 1 with Base seen, Gem unseen and no marked token, the
// result is None.
TutorialTip CPlayField::PickTip(int32_t& page)
{
    page = 0;
    if (!playerSettings || !playerSettings->questTutorial)
        return TutorialTip::None;
    const int32_t* shownFlags = playerSettings->tipsSeen;
    auto shown = [shownFlags](TutorialTip tip) { return shownFlags[TipSeenSlot(tip)] != 0; };

    // The next page of a tip of several pages.
    struct FollowUp
    {
        TutorialTip tip;
        int32_t page, nextPage;
    };
    static const FollowUp kFollowUps[] = {
        {TutorialTip::Base, kTipBasePageSwapped, kTipBasePageEnd},
        {TutorialTip::Bonus, kTipBonusPageFirstSwapped, kTipBonusPageSecond},
        {TutorialTip::Totem, kTipTotemPageOpen, kTipTotemPageFirst},
        {TutorialTip::Totem, kTipTotemPageFirstSwapped, kTipTotemPageSecond},
        {TutorialTip::Totem, kTipTotemPageSecondSwapped, kTipTotemPageEnd},
    };
    // For example, Totem on kTipTotemPageOpen returns Totem with page kTipTotemPageFirst.
    for (const FollowUp& f : kFollowUps)
        if (tutorialStep == f.tip && tutorialDetail == f.page)
        {
            page = f.nextPage;
            return f.tip;
        }
    if (tutorialStep != TutorialTip::None)
        return TutorialTip::None;
    if (playKind != kPlayNormal || inputLocked != 0 || !inputOpen || selectionCancelled != 0)
        return TutorialTip::None;

    auto anyCell = [this](auto test) {
        for (const auto& row : cells)
            for (const CRefPtr<CCap>& cap : row)
                if (cap && test(*cap))
                    return true;
        return false;
    };
    const int32_t levelNumber = rules ? rules->level : 0;
    const float tipClock = counters.level.GetFloat(kCounterTime);

    if (levelNumber == 1 && !shown(TutorialTip::Base))
        return TutorialTip::Base;
    if (levelNumber == 1 && !shown(TutorialTip::Gem))
        return anyCell([](const CCap& cap) { return cap.marked != 0; }) ? TutorialTip::Gem : TutorialTip::None;
    if (!shown(TutorialTip::Timer) && tipClock >= kTimerTipAfter)
        return TutorialTip::Timer;
    if (levelNumber >= 2 && !shown(TutorialTip::Sandbox) && tipClock >= kSandboxTipAfter)
        return TutorialTip::Sandbox;
    // The wrong-move flag is cleared, and counted, only when this tip is actually given.
    if (wrongMove && !shown(TutorialTip::Wrong) && wrongMoveCount < kWrongTipsPerLevel)
    {
        ++wrongMoveCount;
        wrongMove = 0;
        return TutorialTip::Wrong;
    }
    if (levelNumber == 2 && !shown(TutorialTip::Bonus))
        return TutorialTip::Bonus;
    if (levelNumber > 5 && !shown(TutorialTip::Lock))
        return anyCell([](const CCap& cap) { return cap.lockCount > 0; }) ? TutorialTip::Lock : TutorialTip::None;
    if (levelNumber > 13 && !shown(TutorialTip::Steel))
        return anyCell([](const CCap& cap) { return cap.colour >= CCap::kSpecial; }) ? TutorialTip::Steel : TutorialTip::None;
    return TutorialTip::None;
}

// Points the adviser at each cell that takes part in any legal swap, moved down by 0.3 cell
// heights. Nothing is shown while the board already holds a line of three.
void CPlayField::ShowMoveHints()
{
    RebuildValueGrid();
    if (matchGrid.HasLine(3, false))
        return;
    std::vector<CSwapMove> moves;
    matchGrid.CollectMoves(moves, 3, false);
    std::vector<Vec3> places;
    auto add = [&](int32_t column, int32_t row) {
        Vec3 p = CellToScreen(column, row, true);
        p.y += kHintDrop * cellHeight;
        // Equal positions are skipped, so a token that takes part in several swaps gets a single
        // hint.
        for (const Vec3& q : places)
            if (q.x == p.x && q.y == p.y)
                return;
        places.push_back(p);
    };
    for (const CSwapMove& m : moves)
    {
        add(m.column1, m.row1);
        add(m.column2, m.row2);
    }
    adviser.ShowGroupHint(places);
}
