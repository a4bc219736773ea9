// The game's mouse and keyboard handlers (button down, right button, keys, typed
// characters) and the small predicates and operations they share with the frame, the
// command dispatch and the play update: the one rule of which point swaps the token
// held (a click and a drag alike), pause and quiet-play tests, the background switch
// by stage, the high-score entry, the trophy checks and the Options screen's display
// modes.
#include "game/Game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/SoundBank.h"
#include "challenges/AccuracyChallenge.h"
#include "challenges/AttentionChallenge.h"
#include "challenges/MemoryChallenge.h"
#include "challenges/ReactionChallenge.h"
#include "backgrounds/BackgroundManager.h"
#include "board/LevelKinds.h"
#include "field/PlayField.h"
#include "effects/SandHeap.h"
#include "effects/Sandbox.h"
#include "engine/Log.h"
#include "engine/StringTable.h"
#include "saves/Profiles.h"
#include "saves/Trophies.h"
#include "render/Renderer.h"
#include "screens/Interface.h"
#include "render/Font.h"
#include "ui/KMStatic.h"
#include "screens/Shop.h"
#include "hud/TokenSelector.h"
#include "ui/CommandIds.h"
#include "ui/KMCheckbox.h"

namespace {

// The pick sounds: ordinary tokens, then steel (colour values from 98 up).
const int kSteelColour = 98;

// The high-resolution option's label names the window it gives (CGame::HighResolutionSize);
// full screen fills the desktop, and its label is the plain one. Empty when the string
// table has neither text.
std::string HighResolutionLabel(std::pair<UINT, UINT> size)
{
    // Both buffers start empty, so a name the string table lacks leaves an empty text rather than
    // stale bytes.
    char plain[128] = "", sized[128] = "";
    GetStringByName("OP_HIGHRES", plain, sizeof(plain));
    // A zero width means full screen, or fewer than two window sizes (see HighResolutionSize). In
    // that case the sized text is never looked up. A non-positive return from the lookup also
    // falls back to the plain label.
    if (size.first == 0 || GetStringByName("OP_HIGHRES_SIZE", sized, sizeof(sized)) <= 0)
        return plain;
    // The sized text is filled with the window's width and height as ints, so a size of {1024,
    // 768} gives both numbers in the label.
    return CInterface::FillText(sized, {int(size.first), int(size.second)});
}

bool FormTakesInput(const CRefPtr<CKMForm>& form)
{
    // All four must hold at once: a form that is visible but not active, as after SetActive(0),
    // does not count.
    return form && form->visible && form->enabled && form->active;
}

}  // namespace

int CGame::OnLButtonDown(int x, int y, WPARAM)
{
    // The press lands where the button went down, not where the pointer is by now: a
    // slow frame takes the press, and the moves after it, all at once.
    CScreenClick press;
    // The press carries game coordinates from here on; the screen and the widgets never see client
    // pixels.
    ClientPointToGame(x, y, &press.x, &press.y);
    // When the selector holds nothing, the picked flag is reset so it agrees with the selector
    // before the press is handled.
    if (board && board->TokenSelector() && !board->TokenSelector()->token)
        pointer.tokenPicked = 0;
    // The tutorial's close takes the press for itself: no token is picked under it.
    if (!TakePress(press))
        return 0;
    // ActiveScreen may be null, in which case the press is dropped. Otherwise the screen gets the
    // press with the taken flag and widget id that TakePress set.
    if (IGameScreen* screen = ActiveScreen())
        screen->OnClick(press);
    return 0;
}

// Feeds the press to the interface widgets and walks the events they raised. It returns false only
// when the tutorial's close was pressed.
bool CGame::TakePress(CScreenClick& press)
{
    // With no interface the press passes on untouched.
    if (!ui)
        return true;
    bool goesOn = true;
    const int count = ui->OnMouseDown(press.x, press.y);
    // The loop is bounded by both the reported count and the list's real size. A count larger than
    // the list therefore never reads past its end.
    for (int i = 0; i < count && i < static_cast<int>(ui->Events().size()); ++i)
    {
        const CInterfaceEvent event = ui->Events()[static_cast<size_t>(i)];
        // The game menu's button marks the press as taken, so the active screen can tell it was
        // already used.
        if (event.kind == kUiEventPress && event.id == kIdGameMenu)
            press.taken = true;
        else if (event.kind == kUiEventPress && event.id == kIdTutorialClose)
        {
            // The tutorial ends here. The remaining events are still handled, but the press no
            // longer reaches the screen.
            EndTutorial(1);
            goesOn = false;
        }
        else if (event.kind == kUiEventPress && event.id >= kIdFullScreen && event.id <= kIdWideScreen)
        {
            // The four display checkboxes have consecutive ids, so the offset is the option
            // number. For example, the id two past kIdFullScreen toggles option 2, the colour bit.
            // The pending mode is then redrawn on the Options screen.
            videoModes.pending = ToggleVideoOption(videoModes.pending, event.id - kIdFullScreen);
            ShowVideoMode(videoModes.pending);
        }
        else if (event.kind == kUiEventPress)
            press.widget = event.id;
        else if (event.kind == kUiEventValueChanged && event.id == kIdSoundVolume && soundBank)
            soundBank->SetVolume(event.value);
        else if (event.kind == kUiEventValueChanged && event.id == kIdMusicVolume && music)
            music->SetVolume(event.value);
    }
    return goesOn;
}

CGame::HeldSwap CGame::SwapHeldTokenAt(float x, float y)
{
    // The board is dereferenced without a check, so callers must have a board.
    CPlayField& field = *board;
    const CRefPtr<CCap> held = field.TokenSelector() ? field.TokenSelector()->token : CRefPtr<CCap>();
    if (!held)
        return HeldSwap::NoneHeld;
    // Outside quest mode every cell counts as off the board, so no swap is ever made there.
    const CCellPos cell = field.ScreenToCell(x, y);
    if (cell.column < 0 || cell.row < 0 || cell.column >= field.Columns() || cell.row >= field.Rows() ||
        quest.questMode != kGameModeQuest)
        return HeldSwap::OffBoard;
    // One step along a row or a column: not the held cell itself, not a diagonal.
    const int dc = std::abs(cell.column - held->column), dr = std::abs(cell.row - held->row);
    // For a token held at (3,4): a click on (4,4) gives dc=1, dr=0, a neighbour. (4,5) gives
    // dc=dr=1, a diagonal. (3,4) gives dc=dr=0, the held cell. Both of the last two are
    // NotANeighbour.
    if (dc > 1 || dr > 1 || dc == dr)
        return HeldSwap::NotANeighbour;
    // The tip's own check comes last: it moves the tip on, or ends it.
    if (!field.IsSwappable(cell.column, cell.row) || !IsTutorialSwapAllowed(cell.column, cell.row) ||
        !CheckTutorialSwap(cell.column, cell.row))
        return HeldSwap::Refused;
    // The selection is dropped before the swap starts, so the next press begins with nothing held.
    field.TokenSelector()->Clear();
    pointer.tokenPicked = 0;
    field.StartSwap(held->column, held->row, cell.column, cell.row, 0);
    return HeldSwap::Made;
}

int CGame::PickOrSwapAt(float x, float y)
{
    const HeldSwap swap = SwapHeldTokenAt(x, y);
    if (swap == HeldSwap::Made)
        return 1;
    // A click that is not a neighbour's picks anew; off the board or refused, it does nothing.
    if (swap != HeldSwap::NoneHeld && swap != HeldSwap::NotANeighbour)
        return 0;
    CPlayField& field = *board;
    CRefPtr<CCap> token;
    // HitTest leaves the token null when no token lies under the point.
    field.HitTest(token, x, y);
    if (!token || !IsTutorialPick(token))
        return 0;
    if (field.TokenSelector())
        field.TokenSelector()->Select(token);
    pointer.tokenPicked = 1;
    if (soundBank)
        soundBank->PlayPanned(token->colour < kSteelColour ? soundBank->Select : soundBank->SelectSteel,
                              token->position[0], 0, 0);
    // The tutorial advances only after the selection and its sound, and only for a pick it
    // allowed.
    AdvanceTutorialPick(token);
    return 1;
}

int CGame::OnRButtonDown(int, int, WPARAM)
{
    // A right click drops a held token only in normal play, with input unlocked and no tutorial
    // tip showing. The click position is ignored.
    if (flow.In(kStatePlaying, kSubStateNormalPlay) && board && !board->InputLocked() &&
        board->TutorialStep() == TutorialTip::None && pointer.tokenPicked)
    {
        if (board->TokenSelector())
            board->TokenSelector()->Clear();
        pointer.tokenPicked = 0;
    }
    return 0;
}

int CGame::OnRButtonUp(int, int, WPARAM)
{
    return 0;
}

int CGame::OnKeyUp(WPARAM)
{
    return 0;
}

int CGame::OnChar(WPARAM ch)
{
    // Every typed character goes to the interface's name entry, cut to a single char.
    if (ui)
        ui->OnNameChar(static_cast<char>(ch));
    return 0;
}

int CGame::OnKeyDown(WPARAM key)
{
    // The handlers below run in order, and the first one that takes the key returns. Creating a
    // profile ends the key's handling at once.
    if (ui && ui->OnKeyDown(static_cast<int>(key)) == kProfileCreated)
    {
        TakeSelectedPlayer();
        return 0;
    }
    // Space is the reaction challenge's "Stop!".
    if (key == VK_SPACE && flow.In(kStatePlaying, kSubStateChallenge) && quest.levelKind == LevelKind::Reaction &&
        challengeScreen.StopReaction(0.0f, 0.0f))
        return 0;
    // Any key leaves the won level's waiting screen, as a click does.
    if (flow.In(kStatePlaying, kSubStateAfterLevel) && levelEndScreen.IsWaitingAfterLevel())
    {
        levelEndScreen.LeaveWonLevel();
        return 0;
    }
    // Any key also opens the trophies at the quest's end, closes the map's newspaper, or skips the
    // level intro's pages, whichever applies first.
    if (flow.State() == kStateQuestEnd && questEndScreen.OpenTrophies())
        return 0;
    if (flow.SubState() == kSubStateMap && mapScreen.CloseNewspaper())
        return 0;
    if (levelIntroScreen.SkipPages())
        return 0;
    // Space belongs to the reaction challenge's screen while its level kind holds.
    if (key == VK_SPACE && quest.levelKind == LevelKind::Reaction)
        flow.SetSubState(kSubStateChallenge);
    // Space, Escape or P toggles the pause menu in quest play. Space can do so right after the
    // sub-state switch above.
    if ((key == VK_SPACE || key == VK_ESCAPE || key == 'P') && flow.State() == kStatePlaying &&
        quest.questMode == kGameModeQuest)
        TogglePauseMenu();
    // Every key that reaches this point skips the logo group.
    startup.SkipLogoGroup();
    // Escape on the main menu leaves the game, as its Exit button does.
    if (key == VK_ESCAPE && flow.State() == kStateMenus && ui)
    {
        CRefPtr<CKMForm> menu = ui->Form(FormId::MainMenu);
        if (menu && menu->visible)
            return 1;
    }
    return 0;
}

void CGame::TogglePauseMenu()
{
    if (!ui || !board)
        return;
    // The local quest is the quest form, not the quest state member it hides.
    CRefPtr<CKMForm> quest = ui->Form(FormId::Quest);
    CRefPtr<CKMForm> menu = ui->Form(FormId::GameMenu);
    if (FormTakesInput(quest))
    {
        // The tutorial ends even when CanPause then refuses the pause.
        EndTutorial(1);
        if (CanPause())
        {
            ScreenOverLevel();
            board->SetInputLock(1);
            ui->FadeInForm(menu, 4.0f);
            // The quest form is deactivated last, so the next toggle finds the menu taking input
            // and closes it.
            quest->SetActive(0);
        }
    }
    else if (FormTakesInput(menu))
    {
        ui->FadeOutForm(menu, 4.0f);
        if (quest)
            quest->SetActive(1);
        // The board is unlocked only after the quest form is reactivated.
        board->SetInputLock(0);
    }
}

int CGame::IsDelayedTutorialKind(TutorialTip kind)
{
    switch (kind)
    {
    case TutorialTip::Gem:
    case TutorialTip::Wrong:
    case TutorialTip::Timer:
    case TutorialTip::Sandbox:
    case TutorialTip::Lock:
    case TutorialTip::Steel:
        return 1;
    default:
        return 0;
    }
}

int CGame::CanPause() const
{
    if (!board)
        return 0;
    // Normal play pauses only with input open, unlocked, and not on the board's second run.
    if (flow.SubState() == kSubStateNormalPlay)
        return board->InputOpen() && !quest.boardSecondRun && !board->InputLocked() ? 1 : 0;
    if (flow.SubState() == kSubStateChallenge && !board->InputLocked())
    {
        // A challenge pauses only while it is at play.
        switch (quest.levelKind)
        {
        case LevelKind::Memory:
            // A missing challenge object gives 0, as does any state other than the one listed for
            // its kind.
            return board->MemoryChallenge() && board->MemoryChallenge()->state == CMemoryChallenge::kWaiting;
        case LevelKind::Accuracy:
            return board->AccuracyChallenge() && board->AccuracyChallenge()->state == CAccuracyChallenge::kRunning;
        case LevelKind::Attention:
            return board->AttentionChallenge() && board->AttentionChallenge()->state == CAttentionChallenge::kChoose;
        case LevelKind::Reaction:
            return board->ReactionChallenge() && board->ReactionChallenge()->state == CReactionChallenge::kTurning;
        default:
            return 0;
        }
    }
    return 0;
}

int CGame::IsPlayQuiet() const
{
    return board && board->InputOpen() && !board->InputLocked() && IsBoardAtRest() ? 1 : 0;
}

bool CGame::IsBoardAtRest() const
{
    if (!AreTokensAtRest())
        return false;
    // In quest mode, a sand heap in any mode other than building counts as busy.
    if (quest.questMode == kGameModeQuest && board->Sandbox() && board->Sandbox()->heap &&
        board->Sandbox()->heap->mode != CSandHeap::kBuilding)
        return false;
    return !IsSandFalling();
}

bool CGame::AreTokensAtRest() const
{
    // Outside normal play, in the second run, or with no board, the tokens never count as at rest.
    // IsBoardAtRest and IsPlayQuiet then give false too.
    if (flow.State() != kStatePlaying || flow.SubState() != kSubStateNormalPlay || !board || quest.boardSecondRun)
        return false;
    // Nothing under way: no token moving, no board event waiting to be handled.
    return board->IsIdle(true) && board->Events().empty();
}

bool CGame::IsSandFalling() const
{
    // Sand is falling while the heap still has portions waiting to land.
    return board && board->Sandbox() && board->Sandbox()->heap && !board->Sandbox()->heap->portions.empty();
}

void CGame::LandFallingSand()
{
    // Sand lands at once only while the heap is building.
    if (!IsSandFalling() || board->Sandbox()->heap->mode != CSandHeap::kBuilding)
        return;
    CSandHeap& heap = *board->Sandbox()->heap;
    for (const CSandHeap::Portion& portion : heap.portions)
        heap.AddSand(portion.amount, portion.position);
    // The portions are cleared after they are added, so none is added twice.
    heap.portions.clear();
}

void CGame::EnterLevelIntroWait()
{
    flow.EnterSubState(kSubStateLevelIntro, LevelIntroPhase::ShowTitle);
    // Clearing the second-run flag lets the quiet-play tests come true again.
    quest.boardSecondRun = 0;
    // The level and its scene are set up, the map's fade-out not begun.
    PrepareLevelDrawing();
}

int CGame::SwitchSceneForLevel(int oldLevel, int newLevel)
{
    int32_t oldStage = -1, newStage = -1, index = 0;
    // A negative old level means there is no previous level. oldStage then stays -1, so any new
    // stage differs and its scene is set.
    if (oldLevel >= 0)
        SplitLevelIndex(oldLevel, oldStage, index);
    SplitLevelIndex(newLevel, newStage, index);
    if (oldStage == newStage)
        return 0;
    // The return is 1 on any stage change, even with no background manager.
    if (backgrounds)
        // The first four stages have scenes of their own numbers; the last, the treasury.
        backgrounds->SetScene(newStage >= kStageFirst && newStage <= kStageFourth ? newStage
                                                                                  : CBackgroundManager::kSceneTreasury);
    return 1;
}

void CGame::BlinkQuestIndicator1(float step)
{
    // The timer runs even outside quest mode. The checkbox shows int(2*t) % 2, so t=0.3 gives 0,
    // t=0.7 gives 1 and t=1.2 gives 0: it flips at every 0.5.
    blinkTimers[0] += step;
    if (quest.questMode != kGameModeQuest || !ui)
        return;
    if (CRefPtr<CKMWindow> box = ui->Widget(FormId::Quest, 1))
        if (CKMCheckbox* mark = dynamic_cast<CKMCheckbox*>(box.Get()))
            mark->SetChecked(static_cast<int>(2.0f * blinkTimers[0]) % 2);
}

void CGame::BlinkQuestIndicator2(float step)
{
    // The same blink applies to the second indicator, widget 2, with its own timer.
    blinkTimers[1] += step;
    if (quest.questMode != kGameModeQuest || !ui)
        return;
    if (CRefPtr<CKMWindow> box = ui->Widget(FormId::Quest, 2))
        if (CKMCheckbox* mark = dynamic_cast<CKMCheckbox*>(box.Get()))
            mark->SetChecked(static_cast<int>(2.0f * blinkTimers[1]) % 2);
}

void CGame::FinishQuest()
{
    // A failed newspaper switch is only logged; the quest end is entered regardless.
    if (ui && !ui->ShowFinalNewspaper())
        LogText("Error switching newspaper texture\n");
    flow.Enter(kStateQuestEnd, kSubStateNormalPlay, QuestEndPhase::ShowWin);
    // Written before the win shows: a close or a stop on the closing screens keeps it.
    keeper.QuestFinished();
}

void CGame::QuestLeftForMenus()
{
    keeper.BackToMenus();
    ScreenLoading();
}

int CGame::SubmitHighScore(int score)
{
    GUID id{};
    // The quest id's bytes are copied into the GUID, so questId must hold at least sizeof(GUID)
    // bytes.
    std::memcpy(&id, quest.questId, sizeof(id));
    return SubmitHighScore(score, id);
}

int CGame::SubmitHighScore(int score, const GUID& id)
{
    // A place at or past the table's count means the score makes no row. The highlight is cleared
    // with -1 and nothing is saved.
    if (hiscores.FindPlace(score) >= hiscores.count)
    {
        if (ui)
            ui->HighlightRow(0, -1);
        return 0;
    }
    // Without a player the row gets an empty name. The table is saved at once, before the row is
    // highlighted and the table refilled.
    const int row = hiscores.Insert(score, player ? player->name.c_str() : "", id);
    SaveHighScores();
    if (ui)
    {
        ui->HighlightRow(0, row);
        ui->FillHighScores(0);
    }
    return 1;
}

int CGame::CheckTrophies()
{
    return trophies ? CheckTrophies(*trophies) : 0;
}

int CGame::CheckTrophies(CTrophies& store)
{
    // The two level-end checks differ only in the last trophy passed: seconds left here,
    // challenges won for a bonus level.
    return CheckLevelEndTrophies(store, CTrophies::kTrophySecondsLeft);
}

int CGame::CheckBonusLevelTrophies()
{
    return trophies ? CheckLevelEndTrophies(*trophies, CTrophies::kTrophyChallengesWon) : 0;
}

int CGame::CheckLevelEndTrophies(CTrophies& store, uint32_t lastTrophy)
{
    if (!board)
        return 0;
    const CCounterBlock& quest = board->Counters().questTotals;
    // The place is one-based: a score that would take the top row passes 1.
    return CheckLevelEndAwards(store, quest, keeper.Statistics(), hiscores.FindPlace(quest.GetInt(kCounterScore)) + 1,
                               statisticsScreen.SecondsLeft(), lastTrophy)
               ? 1
               : 0;
}

int CGame::CheckPlayTrophies(int flag)
{
    if (!trophies || !board)
        return 0;
    const CCounterBlock& quest = board->Counters().questTotals;
    int queued = 0;
    const struct
    {
        uint32_t trophy;
        int32_t value;
        bool asked;
    } checks[] = {{CTrophies::kTrophyBestCombo, quest.GetInt(kCounterBestCombo), flag != 0},
                  {CTrophies::kTrophyQuestScore, quest.GetInt(kCounterScore), true},
                  {CTrophies::kTrophyOperations, quest.GetInt(kCounterOperations), true}};
    for (const auto& check : checks)
    {
        // Every asked check runs, since the loop does not stop at the first award. Best combo is
        // asked only when flag is non-zero.
        if (check.asked && trophies->CheckAward(check.trophy, check.value))
            queued = 1;
    }
    return queued;
}

// Display modes of the Options screen: bit 1 full screen, 2 high resolution, 4 more
// than 16-bit colour, 8 wide screen.
int CGame::GetVideoMode() const
{
    if (!renderer)
        return 0;
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // Full screen reads display mode 0, a window reads mode 1. Any format other than the three
    // 16-bit ones counts as deep colour.
    renderer->GetDisplayMode(display.fullScreen ? 0 : 1, &width, &height, &format);
    const bool deep = format != D3DFMT_R5G6B5 && format != D3DFMT_X1R5G5B5 && format != D3DFMT_A1R5G5B5;
    if (display.fullScreen)
        return 1 | (width > 640 ? 2 : 0) | (deep ? 4 : 0) | (width * 3 > height * 4 ? 8 : 0);
    const UINT windowWidth = renderer->screenWidth;
    // A window reports only its resolution and colour bits, taken from the renderer's current
    // width.
    return (windowWidth > 640 ? 2 : 0) | (deep ? 4 : 0);
}

void CGame::ShowVideoMode(int mode)
{
    if (!ui)
        return;
    const int available = GetVideoOptionsAvailable(mode);
    for (int i = 0; i < 4; ++i)
    {
        // Checkbox i sits at widget 3+i and shows bit i. Its label is widget 7+i. A missing
        // checkbox skips its label as well.
        CRefPtr<CKMWindow> box = ui->Widget(FormId::Options, 3 + i);
        CKMCheckbox* mark = box ? dynamic_cast<CKMCheckbox*>(box.Get()) : nullptr;
        if (!mark)
            continue;
        mark->SetChecked((mode >> i) & 1);
        box->SetActive((available >> i) & 1);
        // An option that cannot be changed now reads as such: its label greys out.
        CRefPtr<CKMWindow> label = ui->Widget(FormId::Options, 7 + i);
        CKMStatic* caption = label ? dynamic_cast<CKMStatic*>(label.Get()) : nullptr;
        // Only the high-resolution label is renamed. An empty name keeps the label's current text.
        if (i == 1 && caption && renderer)
        {
            const std::string name = HighResolutionLabel(HighResolutionSize(mode));
            if (!name.empty())
                caption->SetString(name.c_str());
        }
        if (CRefPtr<CText> text = caption ? caption->MainText() : CRefPtr<CText>())
        {
            // The RGB part is kept; alpha is 0xFF when the option is available and 0x60 otherwise.
            // PlaceCharacters lays the text out again after the change.
            text->colour = (text->colour & 0x00FFFFFFu) | ((available >> i) & 1 ? 0xFF000000u : 0x60000000u);
            text->PlaceCharacters();
        }
    }
}

std::pair<UINT, UINT> CGame::HighResolutionSize(int mode) const
{
    // Full screen, or fewer than two window sizes, gives {0,0}. HighResolutionLabel reads that as
    // the plain label.
    if (!renderer || (mode & 1) || renderer->windowSizes.size() < 2)
        return {0, 0};
    // A window in high resolution goes back to its own size when the option is ticked
    // again, whatever the list says.
    const int current = videoModes.current;
    if ((current & 2) && !(current & 1))
        return {renderer->screenWidth, renderer->screenHeight};
    return renderer->windowSizes[1];
}

int CGame::GetVideoOptionsAvailable(int mode) const
{
    if (!renderer)
        return 0;
    // Probe i stands for full-screen index (mode>>1)&7, built from the high, colour and wide bits.
    // A non-negative entry means that combination exists.
    const std::vector<int>& t = renderer->probes;
    auto has = [&t](int i) { return i >= 0 && i < static_cast<int>(t.size()) && t[static_cast<size_t>(i)] >= 0; };
    const size_t sizes = renderer->windowSizes.size();
    int bits = 0;
    // In a window, full screen is offered if any probe exists, and high resolution if there are
    // two window sizes. Colour and wide are never offered.
    if (!(mode & 1))
    {
        for (int i = 0; i < 8; ++i)
            if (has(i))
                bits |= 1;
        if (sizes >= 2)
            bits |= 2;
        return bits;
    }
    // In full screen, going back to a window needs at least one window size.
    if (sizes >= 1)
        bits |= 1;
    const bool high = mode & 2, colour = mode & 4, wide = mode & 8;
    // Each listed index has the tested bit the other way. With high set, for example, probes 0 and
    // 4 are ones without high.
    if ((high && (has(0) || has(4))) || (!high && (has(1) || has(3) || has(5) || has(7))))
        bits |= 2;
    if ((colour && (has(0) || has(1) || has(4) || has(5))) || (!colour && (has(3) || has(7))))
        bits |= 4;
    if ((!wide && (has(4) || has(5) || has(7))) || (wide && (has(0) || has(1) || has(3))))
        bits |= 8;
    return bits;
}

int CGame::ToggleVideoOption(int mode, int option) const
{
    if (option < 0 || option > 3 || !renderer)
        return mode;
    const std::vector<int>& t = renderer->probes;
    auto has = [&t](int m) {
        const int i = (m >> 1) & 7;
        return i < static_cast<int>(t.size()) && t[static_cast<size_t>(i)] >= 0;
    };
    const size_t sizes = renderer->windowSizes.size();
    if (option == 0)
    {
        if (mode & 1)
        {
            // Leaving full screen drops the full and wide bits. It also drops high with fewer than
            // two window sizes, and colour when the desktop's format is 16-bit.
            int result = mode & ~(1 | 8);
            if (sizes < 2)
                result &= ~2;
            UINT width = 0, height = 0;
            D3DFORMAT format = D3DFMT_UNKNOWN;
            renderer->GetDisplayMode(1, &width, &height, &format);
            if (format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5)
                result &= ~4;
            return result;
        }
        const int h = mode & 2, c = mode & 4;
        // Going full screen tries the same settings with wide first, then flips colour, then
        // resolution. For a window with h=2 and c=4, it tries 14, 6, 10, 2, 12, 4 and 8, each with
        // bit 1 added.
        const int tries[7] = {8 | c | h, c | h, 8 | (c ^ 4) | h, (c ^ 4) | h, 8 | c | (h ^ 2), c | (h ^ 2),
                              8 | (c ^ 4) | (h ^ 2)};
        for (int m : tries)
            if (has(m | 1))
                return m | 1;
        // When no probe fits, the mode with both bits flipped is returned unprobed.
        return (c ^ 4) | (h ^ 2) | 1;
    }
    if (option == 1 && !(mode & 1))
        return (mode & 2) ? mode & ~2 : (sizes >= 2 ? mode | 2 : mode);
    if (!(mode & 1))
        return mode;
    // In full screen, the flipped bit is kept only if a probe exists for the result; otherwise the
    // mode stays as it was.
    const int toggled = mode ^ (1 << option);
    return has(toggled) ? toggled : mode;
}

int CGame::SwitchVideoMode(int mode)
{
    if (!renderer)
        return 0;
    if (mode & 1)
    {
        const int i = (mode >> 1) & 7;
        // The probe index is built as ToggleVideoOption builds it. With no probe, nothing changes
        // and 0 is returned.
        if (i >= static_cast<int>(renderer->probes.size()) || renderer->probes[static_cast<size_t>(i)] < 0)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "Unable to find Fullscreen mode%d\n", i);
            LogText(text);
            return 0;
        }
        UINT width = 0, height = 0;
        D3DFORMAT format = D3DFMT_UNKNOWN;
        renderer->GetDisplayMode(0, &width, &height, &format);
        // SetVideoMode returns 1 on success, and only then is the full-screen flag set.
        if (renderer->SetVideoMode(1, width, height, format) == 1)
        {
            display.fullScreen = 1;
            return 1;
        }
        // Refused full screen may have fallen back to a window.
        display.fullScreen = renderer->IsFullScreen() ? 1 : 0;
        char text[128];
        std::snprintf(text, sizeof(text), "Unable to switch fullscreen Videomode%u %u %d\n", width, height,
                      static_cast<int>(format));
        LogText(text);
        return 0;
    }
    // Window size entry 1 serves high resolution and entry 0 the plain window. The desktop's
    // format comes from display mode 1.
    const size_t entry = (mode & 2) ? 1 : 0;
    if (entry >= renderer->windowSizes.size())
        return 0;
    const UINT width = renderer->windowSizes[entry].first, height = renderer->windowSizes[entry].second;
    UINT w = 0, h = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    renderer->GetDisplayMode(1, &w, &h, &format);
    if (renderer->SetVideoMode(0, width, height, format) == 1)
    {
        display.fullScreen = 0;
        return 1;
    }
    char text[128];
    std::snprintf(text, sizeof(text), "Unable to switch windowed Videomode%u %u %d\n", width, height,
                  static_cast<int>(format));
    LogText(text);
    return 0;
}
