// The playing state's frame: the drag swap, the board's update and its events in
// order, the star-award effect, the steps of the sub-states (level complete,
// statistics, the way to the map and the shop, the next level's intro, the quest
// left; the play screen runs normal play, the life lost and the game over), the
// shop's frame, the save on exit and the tutorial's check of a swap.
#include "game/Game.h"
#include "engine/StringIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundManager.h"
#include "field/PlayField.h"
#include "effects/Sandbox.h"
#include "engine/Log.h"
#include "engine/StringTable.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/QuestSlots.h"
#include "render/SpriteBatch.h"
#include "hud/GemsBuffer.h"
#include "screens/Interface.h"
#include "hud/LossEffect.h"
#include "screens/Shop.h"
#include "hud/StarEffect.h"
#include "hud/TokenSelector.h"

namespace {

// The level parameters keep the bonuses by type - 2: the solidarity bonus (type 7).
const size_t kSolidarityEntry = 5;

// Message-box button layouts: 0 an OK button.
const int kLayoutOk = 0;

const int32_t kPlaySceneMainMenu = 6;

}  // namespace

int CGame::Update(float dt)
{
    if (!board || !ui)
        return 0;
    CPlayField& field = *board;
    // Read before the board's update: the tutorial's pause holds the drag and runs its own clock.
    const bool tutorialBlocks = IsDelayedTutorialKind(field.TutorialStep()) && field.TutorialTimer() < folders.TutorialDelay();
    if (!tutorialBlocks)
        SwapHeldTokenUnderPointer();
    field.Update(dt, pointer.mouseX, pointer.mouseY);
    DrainBoardEvents();
    OfferPlayTrophies();
    UpdateStarAward(dt);
    playScreen.UpdateLifeLostDelay(dt);
    UpdateSubState(dt, tutorialBlocks);
    shopScreen.Update(dt);
    return 0;
}

void CGame::UpdateSubState(float dt, bool tutorialBlocks)
{
    switch (flow.SubState())
    {
    case kSubStateNormalPlay:
        return playScreen.UpdateNormalPlay(dt, tutorialBlocks);
    case kSubStateLevelComplete:
        return levelEndScreen.UpdateLevelComplete(dt);
    case kSubStateStatistics:
        return statisticsScreen.Update(dt);
    case kSubStateAfterLevel:
        return levelEndScreen.UpdateAfterLevel(dt);
    case kSubStateMap:
        return levelEndScreen.UpdateMapFlag(dt);
    case kSubStateLevelIntro:
        return UpdateNextLevelIntro(dt);
    case kSubStateBackFromTutorial:
        return UpdateBackFromTutorial(dt);
    case kSubStateQuestLeft:
        return UpdateQuestLeft(dt);
    case kSubStateLifeLost:
        return playScreen.UpdateLifeLost(dt);
    case kSubStateGameOver:
        return playScreen.UpdateGameOver(dt);
    case kSubStateChallenge:
        return challengeScreen.Update(dt);
    default:
        return;
    }
}

void CGame::SwapHeldTokenUnderPointer()
{
    // A held token slides into a swap with the neighbour under the pointer.
    CPlayField& field = *board;
    CRefPtr<CCap> held = field.TokenSelector() ? field.TokenSelector()->token : CRefPtr<CCap>();
    if (flow.SubState() != kSubStateNormalPlay || field.InputLocked() || !pointer.tokenPicked || !held ||
        quest.questMode != kGameModeQuest)
        return;
    const CCellPos cell = field.ScreenToCell(pointer.mouseX, pointer.mouseY);
    const int dc = std::abs(cell.column - held->column), dr = std::abs(cell.row - held->row);
    if (cell.column >= 0 && cell.row >= 0 && cell.column < field.Columns() && cell.row < field.Rows() && dc <= 1 &&
        dr <= 1 && dc != dr && IsTutorialSwapAllowed(cell.column, cell.row) &&
        field.IsSwappable(cell.column, cell.row) && CheckTutorialSwap(cell.column, cell.row))
    {
        field.TokenSelector()->Clear();
        field.StartSwap(held->column, held->row, cell.column, cell.row, 0);
        pointer.tokenPicked = 0;
    }
}

void CGame::DrainBoardEvents()
{
    // Handlers may clear the queue (a level won or a life lost): the board
    // hands the queue over before the first is handled.
    const std::vector<CPlayFieldEvent> queue = board->TakeEvents();
    for (const CPlayFieldEvent& event : queue)
        HandleBoardEvent(event);
}

void CGame::OfferPlayTrophies()
{
    // Trophies earned in play open their screen only while the board rests.
    CPlayField& field = *board;
    const bool starBusy = starEffect && starEffect->busy;
    const bool lossBusy = lossEffect && lossEffect->busy;
    if (flow.SubState() == kSubStateNormalPlay && field.TutorialStep() == TutorialTip::None && !starBusy && !lossBusy &&
        !playScreen.LossRunning() && CanPause() && field.IsIdle(true) && !IsSandFalling() && CheckPlayTrophies(1))
        ShowTrophies(1);
}

void CGame::UpdateStarAward(float dt)
{
    if (!starEffect || !starEffect->busy || starEffect->Update(dt))
        return;
    if (quest.levelKind == LevelKind::Plain)
    {
        // After a golden star the glass's sand no longer falls in this level.
        board->SetSandDrain(0.0);
        board->SetInputLock(0);
    }
    else
    {
        flow.NextPhase(ChallengePhase::ResetChallenge);
    }
}

bool CGame::TokensLeaving() const
{
    return board && board->HasTokensLeaving();
}

void CGame::HidePlayPanels()
{
    CPlayField& field = *board;
    field.HideSandGlass(0.5f);
    field.HideGemBar(2.0f);
    field.ShowPanels(0, 0, 2.0f);
}

void CGame::ShowLevelTitle()
{
    if (board)
    {
        board->ShowPanels(1, 1, 2.0f);
        // The player's totems stand beside the board.
        board->Totems().CreatePanelTotems();
        board->Totems().BuildPanelPictures(0);
        board->Totems().SetPanelPicturesVisible(1, 2.0f);
    }
    ui->SetQuestMode(quest.questMode);
    ui->SetCounters(board ? board->Score() : 0, keeper.Lives(),
                    playScreen.RemainingTime() / playScreen.Allowance());
    if (levelParams.flagA)
        ui->ShowFirstIcons(keeper.Lives());
    ui->FadeInForm(ui->Form(FormId::Quest), 2.0f);
    ui->SetLevelLabel(levelParams.level);
    ui->FadeInForm(ui->Form(FormId::NewLevel), 2.0f);
    if (soundBank)
        soundBank->Play(soundBank->NewLevel, 0, 0);
}

void CGame::StartLevelPlay()
{
    // The board takes input and, in the quest, its sand glass starts falling. The log
    // says so: the performance script knows by it that the level it asked for is in play.
    if (board)
        board->OpenInput();
    LogText(("Level " + std::to_string(levelParams.level) + " takes input.\n").c_str());
    if (quest.questMode == kGameModeQuest && board)
        board->SetSandDrain(static_cast<float>(GetFallSpeed(levelParams)));
}

void CGame::UpdateNextLevelIntro(float dt)
{
    flow.Tick(dt);
    if (PhaseIs(LevelIntroPhase::ShowTitle) && flow.StateTimer() >= 1.0f)
    {
        ShowLevelTitle();
        NextPhase(LevelIntroPhase::HideTitle);
    }
    else if (PhaseIs(LevelIntroPhase::HideTitle) && flow.StateTimer() >= 1.0f)
    {
        ui->FadeOutForm(ui->Form(FormId::NewLevel), 2.0f);
        NextPhase(LevelIntroPhase::StartPlay);
    }
    else if (PhaseIs(LevelIntroPhase::StartPlay) && flow.StateTimer() >= 0.5f)
    {
        flow.EnterSubState(kSubStateNormalPlay, kPhaseStart);
        StartLevelPlay();
        if (music)
            music->RequestTrack(CMusic::kTrackGameplay);
    }
}

void CGame::UpdateBackFromTutorial(float dt)
{
    flow.Tick(dt);
    if (flow.StateTimer() < 1.5f)
        return;
    flow.SetSubState(kSubStateNormalPlay);
    board->SetInputLock(0);
}

void CGame::LeavePlay()
{
    // The panels hide and, in the quest, the quest form goes, whether the quest was left,
    // a life lost or the game over; the board stays until cleared.
    HidePlayPanels();
    if (quest.questMode == kGameModeQuest)
    {
        ui->FadeOutForm(ui->Form(FormId::Quest), 2.0f);
        FadeOutTotems();
    }
}

void CGame::ClearBoardUnderTheBox()
{
    // The frame fades with the panels; the tokens fall away with it rather than float
    // over the scene under the message box. The level's restart lays its board again.
    board->DropAllTokensQuietly();
}

void CGame::FadeOutTotems()
{
    board->Totems().SetPanelPicturesVisible(0, 2.0f);
    board->Totems().FadeOutAll(2.0f);
}

void CGame::ClearBoardForMenus()
{
    board->ClearItems();
    if (music)
        music->RequestTrack(CMusic::kTrackMainMenu);
    if (backgrounds)
        backgrounds->SetScene(kPlaySceneMainMenu);
}

void CGame::ReturnToMenus()
{
    CPlayField& field = *board;
    if (quest.hiscoreMade)
    {
        char text[256] = "";
        GetStringById(kStringNewHighScore, text, sizeof(text));
        ui->SetMessageBox(text, "", kLayoutOk, kMessageHighScore);
        ui->FadeInForm(ui->Form(FormId::MsgBox), 2.0f);
    }
    else
        ui->FadeInForm(ui->Form(FormId::MainMenu), 2.0f);
    // The menus do not run the board: whatever of its panels is still fading goes now.
    field.ShowPanels(0, 0, 0.0f);
    field.HideGemBar(0.0f);
    field.HideSandGlass(0.0f);
    field.SetInputLock(0);
    flow.Enter(kStateMenus, kSubStateNormalPlay, kPhaseStart);
    keeper.BackToMenus();
}

void CGame::UpdateQuestLeft(float dt)
{
    flow.Tick(dt);
    const QuestLeftPhase step = flow.Phase().As<QuestLeftPhase>();
    switch (step)
    {
    case QuestLeftPhase::HidePanels:
        if (flow.StateTimer() >= 0.5f && !TokensLeaving())
        {
            LeavePlay();
            NextPhase(QuestLeftPhase::ClearBoard);
        }
        return;
    case QuestLeftPhase::ClearBoard:
        if (flow.StateTimer() >= 0.5f)
        {
            ClearBoardForMenus();
            NextPhase(QuestLeftPhase::SettleFrame1);
        }
        return;
    case QuestLeftPhase::SettleFrame1:
    case QuestLeftPhase::SettleFrame2:
        flow.SetPhase(PhaseAfter(step));
        return;
    case QuestLeftPhase::BackToMenus:
        return ReturnToMenus();
    default:
        return;
    }
}

void CGame::HandleBoardEvent(const CPlayFieldEvent& event)
{
    CPlayField& field = *board;
    switch (event.code)
    {
    case kEventScored:
        ui->SetCounter(field.Score(), 1);
        CheckExtraLife();
        break;
    case kEventCascadeEnd:
    {
        CRefPtr<CPopupMessage> message;
        field.Popups().AddComboMessage(message, event.arg, static_cast<int>(field.CapsSet().size()),
                                       questLayout.comboMessagePos[0], questLayout.comboMessagePos[1],
                                       questLayout.comboMessagePos[2]);
        field.Counters().questTotals.AddInt(event.arg, kCounterBestCombo);
        field.Counters().level.AddInt(event.arg, kCounterBestCombo);
        break;
    }
    case kEventFrenzy:
    {
        char text[128] = "";
        GetStringById(kStringFrenzy, text, sizeof(text));
        CRefPtr<CPopupMessage> message;
        field.Popups().AddMessage(message, text, 1.8f, 4, questLayout.frenzyMessagePos[0],
                                  questLayout.frenzyMessagePos[1], questLayout.frenzyMessagePos[2]);
        if (soundBank)
            soundBank->Play(soundBank->ScoreFrenzy, 0, 0);
        FlashSandGlass(field);
        break;
    }
    case kEventBonusTime:
        playScreen.AddTime(event.seconds);
        break;
    case kEventLevelWon:
        levelEndScreen.CompleteLevel();
        break;
    case kEventSandGlassEnd:
        field.SetInputLock(1);
        field.StopSandFlow();
        keeper.SandGlassStarWon();
        if (starEffect)
            starEffect->Start();
        if (soundBank)
            soundBank->Play(soundBank->BonusStar, 0, 0);
        if (shop)
            shop->AddFreeStar();
        break;
    case kEventNoMoves:
        // With the solidarity bonus owned but not upgraded, no moves costs no life.
        playScreen.LoseLife(false, levelParams.kindLevels.size() > kSolidarityEntry && levelParams.kindLevels[kSolidarityEntry] == 0);
        break;
    case kEventChallengeScored:
    {
        field.AddScore(event.arg);
        ui->SetCounter(field.Score(), 1);
        CRefPtr<CPopupMessage> popup;
        field.Popups().AddScore(popup, event.arg, 0, event.x, event.y, CPopupMessages::Settings().z);
        CheckExtraLife();
        break;
    }
    case kEventTip:
        ShowTutorialStep(event.tip, event.arg);
        break;
    case kEventRoundEnded:
    case kEventChallengeEnded:
    case kEventChallengeMissed:
        challengeScreen.HandleEvent(event);
        break;
    default:
        // 10 asks nothing.
        break;
    }
}

int CGame::CheckTutorialSwap(int col, int row)
{
    if (!board)
        return 1;
    CPlayField& field = *board;
    const TutorialTip kind = field.TutorialStep();
    const int step = field.TutorialDetail();
    int wantCol = -1, wantRow = -1;
    switch (kind)
    {
    case TutorialTip::Base:
        if (step == CPlayField::kTipBasePageSwap)
            wantCol = 3, wantRow = 4;
        break;
    case TutorialTip::Bonus:
        if (step == CPlayField::kTipBonusPageFirstSwap)
            wantCol = 1, wantRow = 5;
        else if (step == CPlayField::kTipBonusPageSecondSwap)
            wantCol = 5, wantRow = 4;
        break;
    case TutorialTip::Totem:
        if (step == CPlayField::kTipTotemPageFirstSwap)
            wantCol = 1, wantRow = 6;
        else if (step == CPlayField::kTipTotemPageSecondSwap)
            wantCol = 5, wantRow = 4;
        break;
    default:
        EndTutorial(1);
        return 1;
    }
    if (wantCol >= 0 && (col != wantCol || row != wantRow))
    {
        EndTutorial(1);
        return kind == TutorialTip::Totem ? 0 : 1;
    }
    field.SetTutorialDetail(step + 1);
    ui->FadeOutForm(ui->Form(FormId::Tutorial), 8.0f);
    if ((kind == TutorialTip::Base || kind == TutorialTip::Bonus) && field.TutorialDetail() > CPlayField::kTipBonusPageLast)
        EndTutorial(1);
    else if (kind == TutorialTip::Totem && field.TutorialDetail() > CPlayField::kTipTotemPageLast)
    {
        EndTutorial(1);
        return 0;
    }
    return 1;
}

void CGame::SaveOnExit()
{
    KeepWhatWasWon();
}
