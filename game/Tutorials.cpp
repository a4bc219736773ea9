// The quest's tutorial tips (which token a tip lets the player pick and which swap it
// then takes, how a pick and a swap move the tip on, what each tip step shows), the
// game over, and the trophies screen opened over whatever screen is showing.
#include "game/Game.h"
#include "engine/StringIds.h"
#include "game/GamePanels.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "audio/Music.h"
#include "board/MatchGrid.h"
#include "field/PlayField.h"
#include "effects/Sandbox.h"
#include "engine/StringTable.h"
#include "saves/Profiles.h"
#include "saves/Trophies.h"
#include "hud/GemsBuffer.h"
#include "screens/Interface.h"
#include "ui/KMStatic.h"

namespace {

// The swaps the tips of several pages ask for, one for each message page. The page
// lets only the `picked` token be picked and points at it; the pick moves the tip on to
// its swap page and the pointer to `target`, the one cell the swap may take there.
struct TipSwap
{
    TutorialTip tip;
    int messagePage;
    CCellPos picked;
    int swapPage;
    CCellPos target;
};

const TipSwap kTipSwaps[] = {
    {TutorialTip::Base, CPlayField::kTipBasePageMessage, {4, 4}, CPlayField::kTipBasePageSwap, {3, 4}},
    {TutorialTip::Bonus, CPlayField::kTipBonusPageFirst, {2, 5}, CPlayField::kTipBonusPageFirstSwap, {1, 5}},
    {TutorialTip::Bonus, CPlayField::kTipBonusPageSecond, {6, 4}, CPlayField::kTipBonusPageSecondSwap, {5, 4}},
    {TutorialTip::Totem, CPlayField::kTipTotemPageFirst, {2, 6}, CPlayField::kTipTotemPageFirstSwap, {1, 6}},
    {TutorialTip::Totem, CPlayField::kTipTotemPageSecond, {6, 4}, CPlayField::kTipTotemPageSecondSwap, {5, 4}},
};

bool AsksForSwaps(TutorialTip tip)
{
    return tip == TutorialTip::Base || tip == TutorialTip::Bonus || tip == TutorialTip::Totem;
}

// With the tutorial's pick lock on, a tip that asks for swaps takes only its own pick
// and then only its own swap.
bool PickLockHolds(const CRefPtr<CPlayField>& board, int pickLock)
{
    return board && pickLock && AsksForSwaps(board->TutorialStep());
}

const TipSwap* SwapShownOn(TutorialTip tip, int page)
{
    for (const TipSwap& swap : kTipSwaps)
        if (swap.tip == tip && swap.messagePage == page)
            return &swap;
    return nullptr;
}

const TipSwap* SwapAskedOn(TutorialTip tip, int page)
{
    for (const TipSwap& swap : kTipSwaps)
        if (swap.tip == tip && swap.swapPage == page)
            return &swap;
    return nullptr;
}

const int kTutorialSteelColour = 98;

}  // namespace

int CGame::IsTutorialPick(const CRefPtr<CCap>& token) const
{
    if (!token || !PickLockHolds(board, gameOptions.capsLockTutorial))
        return 1;
    const TipSwap* swap = SwapShownOn(board->TutorialStep(), board->TutorialDetail());
    return swap && swap->picked == CCellPos{token->column, token->row} ? 1 : 0;
}

void CGame::AdvanceTutorialPick(const CRefPtr<CCap>& token)
{
    if (!board || !token || board->TutorialStep() == TutorialTip::None)
        return;
    const TipSwap* swap = SwapShownOn(board->TutorialStep(), board->TutorialDetail());
    if (!swap || !(swap->picked == CCellPos{token->column, token->row}))
    {
        EndTutorial(1);
        return;
    }
    board->SetTutorialDetail(swap->swapPage);
    if (ui)
    {
        const Vec3 at = board->CellToScreen(swap->target.column, swap->target.row, true);
        ui->PlaceSwapThese(at.x, at.y + board->CellHeight() * 0.25f);
    }
}

int CGame::IsTutorialSwapAllowed(int col, int row) const
{
    if (!PickLockHolds(board, gameOptions.capsLockTutorial))
        return 1;
    // Every other page of these tips refuses the swap.
    const TipSwap* swap = SwapAskedOn(board->TutorialStep(), board->TutorialDetail());
    return swap && swap->target == CCellPos{col, row} ? 1 : 0;
}

int CGame::CheckTutorialSwap(int col, int row)
{
    if (!board)
        return 1;
    CPlayField& field = *board;
    const TutorialTip kind = field.TutorialStep();
    if (!AsksForSwaps(kind))
    {
        EndTutorial(1);
        return 1;
    }
    const int step = field.TutorialDetail();
    const TipSwap* swap = SwapAskedOn(kind, step);
    if (swap && !(swap->target == CCellPos{col, row}))
    {
        // Another swap than the one asked for ends the tip; the totem tip refuses it too.
        EndTutorial(1);
        return kind == TutorialTip::Totem ? 0 : 1;
    }
    field.SetTutorialDetail(step + 1);
    if (ui)
        ui->FadeOutForm(ui->Form(FormId::Tutorial), 8.0f);
    if (kind != TutorialTip::Totem && field.TutorialDetail() > CPlayField::kTipBonusPageLast)
        EndTutorial(1);
    else if (kind == TutorialTip::Totem && field.TutorialDetail() > CPlayField::kTipTotemPageLast)
    {
        EndTutorial(1);
        return 0;
    }
    return 1;
}

namespace {

std::string TipText(int id)
{
    char buffer[512] = "";
    GetStringById(id, buffer, sizeof(buffer));
    return std::string(buffer);
}

// Tip texts with a colour name: the totem's colour picks the name.
std::string ColourTipText(int id, int colourBase, int colour)
{
    char format[512] = "", name[64] = "";
    GetStringById(id, format, sizeof(format));
    GetStringById(colourBase + colour, name, sizeof(name));
    // The tip is data: only its own "%s" takes the colour's name.
    return CInterface::FillText(format, {name});
}

// The colour a cell shows once the swap of a and b is made (-1: empty).
int ColourAfterSwap(const CPlayField& field, int c, int r, int c1, int r1, int c2, int r2)
{
    if (c < 0 || r < 0 || c >= field.Columns() || r >= field.Rows())
        return -1;
    if (c == c1 && r == r1)
        c = c2, r = r2;
    else if (c == c2 && r == r2)
        c = c1, r = r1;
    const CRefPtr<CCap>& token = field.Cells()[size_t(r)][size_t(c)];
    return token ? token->colour : -1;
}

// The cells the player must see to make the swap: its two cells and every line of
// three or more that it makes through either of them.
std::vector<std::pair<int, int>> SwapCells(const CPlayField& field, int c1, int r1, int c2, int r2)
{
    std::vector<std::pair<int, int>> cells = {{c1, r1}, {c2, r2}};
    for (const auto& [c, r] : std::vector<std::pair<int, int>>{{c1, r1}, {c2, r2}})
    {
        const int colour = ColourAfterSwap(field, c, r, c1, r1, c2, r2);
        if (colour < 0)
            continue;
        for (const auto& [dc, dr] : std::vector<std::pair<int, int>>{{1, 0}, {0, 1}})
        {
            int from = 0, to = 0;
            while (ColourAfterSwap(field, c + (from - 1) * dc, r + (from - 1) * dr, c1, r1, c2, r2) == colour)
                --from;
            while (ColourAfterSwap(field, c + (to + 1) * dc, r + (to + 1) * dr, c1, r1, c2, r2) == colour)
                ++to;
            if (to - from >= 2)
                for (int k = from; k <= to; ++k)
                    cells.push_back({c + k * dc, r + k * dr});
        }
    }
    return cells;
}

// The note stands clear of the swap's cells, of the line it makes and of the pointers,
// on the board.
void PlaceNoteClearOfMove(CInterface& ui, const CPlayField& field, int c1, int r1, int c2, int r2)
{
    std::vector<CInterface::TipRect> avoid = ui.TipPointerRects();
    const float w = field.CellWidth() / 2, h = field.CellHeight() / 2;
    for (const auto& [c, r] : SwapCells(field, c1, r1, c2, r2))
    {
        const Vec3 at = field.CellToScreen(c, r, true);
        avoid.push_back({at.x - w, at.y - h, at.x + w, at.y + h});
    }
    const float* o = field.Origin();
    const CInterface::TipRect board = {o[0], o[1] - field.CellHeight() * float(field.Rows()),
                                       o[0] + field.CellWidth() * float(field.Columns()), o[1]};
    const Vec3 a = field.CellToScreen(c1, r1, true), b = field.CellToScreen(c2, r2, true);
    ui.PlaceTipNote((a.x + b.x) * 0.5f, avoid, board);
}

// The tip points from one cell to its neighbour: the swap to make.
void ShowTipCells(CInterface& ui, const CPlayField& field, const std::string& message, int c1, int r1, int c2, int r2)
{
    ui.HideAllGroups();
    for (int number : {100, 101})
        if (CRefPtr<CKMWindow> label = ui.Widget(FormId::Tutorial, number))
            SetWidgetText(label, message.c_str());
    for (int group : {0, 4, 6})
        ui.ShowGroup(group);
    const Vec3 a = field.CellToScreen(c1, r1, true);
    const Vec3 b = field.CellToScreen(c2, r2, true);
    ui.PlaceSwapThese(b.x, b.y + field.CellHeight() * 0.25f);
    ui.PlaceClickHere(b.x, b.y + field.CellHeight() * 0.25f);
    ui.PlaceArrowWindow(std::floor((a.x + b.x) * 0.5f), std::floor((a.y + b.y) * 0.5f));
    PlaceNoteClearOfMove(ui, field, c1, r1, c2, r2);
    ui.FadeInForm(ui.Form(FormId::Tutorial), 5.0f);
}

void ShowTipToken(CInterface& ui, const CPlayField& field, const std::string& message, const CRefPtr<CCap>& token)
{
    ui.HideAllGroups();
    if (CRefPtr<CKMWindow> label = ui.Widget(FormId::Tutorial, 101))
        SetWidgetText(label, message.c_str());
    ui.ShowGroup(1);
    const Vec3 at = field.CellToScreen(token->column, token->row, true);
    const float quarter = field.CellHeight() * 0.25f;
    ui.PlaceArrowWindow(at.x, at.y > 0.0f ? at.y - quarter : at.y + quarter);
    ui.FadeInForm(ui.Form(FormId::Tutorial), 5.0f);
}

void ShowTipGroups(CInterface& ui, const std::string& message, int group)
{
    ui.HideAllGroups();
    // The note (group 0) and the window (group 1) each carry a label of their own: the
    // message goes on both, so that the group shown never keeps an earlier tip's text.
    if (!message.empty())
        for (int number : {100, 101})
            if (CRefPtr<CKMWindow> label = ui.Widget(FormId::Tutorial, number))
                SetWidgetText(label, message.c_str());
    ui.ShowGroup(group);
    ui.FadeInForm(ui.Form(FormId::Tutorial), 5.0f);
}

// The first token that a test picks, rows from the top, columns from the left.
CRefPtr<CCap> FirstToken(const CPlayField& field, bool (*test)(const CCap&))
{
    for (int r = 0; r < field.Rows(); ++r)
        for (int c = 0; c < field.Columns(); ++c)
        {
            const CRefPtr<CCap>& token = field.Cells()[size_t(r)][size_t(c)];
            if (token && test(*token))
                return token;
        }
    return CRefPtr<CCap>();
}

}  // namespace

void CGame::ShowTutorialStep(TutorialTip kind, int step)
{
    if (!board || !ui)
        return;
    CPlayField& field = *board;
    if (kind < TutorialTip::Base || kind > TutorialTip::Shop)
        return;
    auto text = TipText;
    // The message points from the swap's target to the token to pick.
    auto showSwap = [&](const std::string& message, int page) {
        if (const TipSwap* swap = SwapShownOn(kind, page))
            ShowTipCells(*ui, field, message, swap->target.column, swap->target.row, swap->picked.column,
                         swap->picked.row);
    };
    switch (kind)
    {
    case TutorialTip::Base:
        if (step == CPlayField::kTipBasePageMessage)
            showSwap(text(kStringTipBase), step);
        else
            EndTutorial(1);
        break;
    case TutorialTip::Gem:
    case TutorialTip::Lock:
    case TutorialTip::Steel:
    {
        bool (*test)(const CCap&) = kind == TutorialTip::Gem    ? [](const CCap& t) { return t.marked != 0; }
                                    : kind == TutorialTip::Lock ? [](const CCap& t) { return t.lockCount > 0; }
                                                       : [](const CCap& t) { return t.colour >= kTutorialSteelColour; };
        const CRefPtr<CCap> token = FirstToken(field, test);
        if (!token)
        {
            EndTutorial(1);
            break;
        }
        ShowTipToken(*ui, field, text(kind == TutorialTip::Gem ? kStringTipGem : kind == TutorialTip::Lock ? kStringTipLock : kStringTipSteel), token);
        break;
    }
    case TutorialTip::Wrong:
        ShowTipGroups(*ui, text(kStringTipWrong), 0);
        break;
    case TutorialTip::Timer:
        ShowTipGroups(*ui, std::string(), 2);
        break;
    case TutorialTip::Sandbox:
        ShowTipGroups(*ui, std::string(), 3);
        break;
    case TutorialTip::Bonus:
        if (step == CPlayField::kTipBonusPageFirst)
            showSwap(text(kStringTipBonusFirst), step);
        else
            showSwap(text(kStringTipBonusSecond), CPlayField::kTipBonusPageSecond);
        break;
    case TutorialTip::Totem:
        if (step == CPlayField::kTipTotemPageOpen)
        {
            // The totem level opens its tip without a message: the board only records it.
            field.RecordTip(TutorialTip::Totem, 0);
        }
        else if (step == CPlayField::kTipTotemPageFirst)
            showSwap(ColourTipText(kStringTipTotemFirst, kStringColourFirst, field.TutorialColour()), step);
        else if (step == CPlayField::kTipTotemPageSecond)
            showSwap(ColourTipText(kStringTipTotemSecond, kStringColourSecond, field.TutorialColour()), step);
        else if (step == CPlayField::kTipTotemPageEnd)
            EndTutorial(1);
        break;
    case TutorialTip::Shop:
        shopScreen.ShowTip();
        break;
    default:
        break;
    }
}

int CGame::StartGameOver()
{
    if (board)
    {
        board->ResetHintClocks();
        board->ClearEvents();
        board->StopSandFlow();
        board->CancelSelection();
    }
    playScreen.ResetHintTimers();
    if (ui)
    {
        ui->SetPanelVisible(quest.questMode, 0);
        ui->SetIconPanelVisible(0);
    }
    flow.EnterSubState(kSubStateGameOver, GameOverPhase::HidePanels);
    quest.hiscoreMade = board ? SubmitHighScore(board->Score()) : 0;
    return quest.hiscoreMade;
}

void CGame::ShowTrophies(int open)
{
    if (!ui)
        return;
    CRefPtr<CKMForm> trophiesForm = ui->Form(FormId::Trophies);
    auto openForm = [&]() {
        if (trophies)
            trophyScreen.RefreshIcons();
        ui->FadeInForm(trophiesForm, 5.0f);
    };
    if (flow.In(kStatePlaying, kSubStateStatistics))
    {
        if (open)
        {
            ui->FadeOutForm(ui->Form(FormId::Quest), 5.0f);
            ui->FadeOutForm(ui->Form(FormId::Statistics), 5.0f);
            openForm();
        }
        else
        {
            ui->FadeOutForm(trophiesForm, 5.0f);
            ui->FadeInForm(ui->Form(FormId::Quest), 5.0f);
            ui->FadeInForm(ui->Form(FormId::Statistics), 5.0f);
        }
        return;
    }
    if (flow.State() == kStateQuestEnd)
    {
        if (open)
        {
            // The quest's difficulty trophy is queued (and saved) by the quest's end.
            ui->FadeOutForm(ui->Form(FormId::Win), 5.0f);
            openForm();
            NextPhase(QuestEndPhase::TrophiesShown);
        }
        else
        {
            if (trophies)
            {
                trophyScreen.ApplyPending();
                keeper.SaveTrophies();
            }
            ui->FadeOutForm(trophiesForm, 5.0f);
            keeper.QuestFinished();
            NextPhase(QuestEndPhase::ClearBoard);
        }
        return;
    }
    if (flow.In(kStatePlaying, kSubStateChallenge))
    {
        // Trophies won with a bonus level: the map follows when they close.
        if (open)
        {
            NextPhase(ChallengePhase::TrophiesShown);
            openForm();
        }
        else
            challengeScreen.CloseTrophies();
        return;
    }
    if (flow.In(kStatePlaying, kSubStateMap))
    {
        if (open)
        {
            ui->FadeOutForm(ui->Form(FormId::Map), 5.0f);
            openForm();
        }
        else
        {
            ui->FadeOutForm(trophiesForm, 5.0f);
            ui->FadeInForm(ui->Form(FormId::Map), 5.0f);
        }
        return;
    }
    if (open)
    {
        ScreenOverLevel();
        if (board)
        {
            board->SetInputLock(1);
            board->ShowPanels(0, 0, 2.0f);
            board->HideGemBar(2.0f);
            board->HideSandGlass(0.5f);
        }
        ui->FadeOutForm(ui->Form(FormId::Quest), 5.0f);
        if (trophies)
            trophyScreen.ShowBackdrop(true);
        openForm();
    }
    else
    {
        ui->FadeOutForm(trophiesForm, 5.0f);
        if (board)
        {
            board->ShowPanels(1, 1, 2.0f);
            board->SetInputLock(0);
        }
        if (trophies)
            trophyScreen.ShowBackdrop(false);
        ui->FadeInForm(ui->Form(FormId::Quest), 5.0f);
    }
}
