// The playing state's frame: the drag swap, the board's update and its events in
// order, the star-award and life-lost effects, the steps of the sub-states (play clock
// and hints, level complete, statistics, the way to the map and the shop, the next
// level's intro, the quest left, the life lost and the game over), the shop's
// autosave, the save on exit and the tutorial's check of a swap.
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

// The level parameters keep the bonuses by type - 2: the score bonus (type 6) and
// the solidarity bonus (type 7).
const size_t kScoreBonusEntry = 4;
const size_t kSolidarityEntry = 5;

// Message-box button layouts: 0 an OK button, 1 a Continue button.
const int kLayoutOk = 0;
const int kLayoutLifeLost = 1;
const int kLayoutGameOver = kLayoutOk;

const int32_t kPlaySceneMainMenu = 6;

// The next warning after time was added: the highest threshold below the time.
float WarningFor(float time)
{
    if (time > 30.0f)
        return 30.0f;
    if (time > 15.0f)
        return 15.0f;
    if (time > 10.0f)
        return 10.0f;
    return std::floor(time);
}

}  // namespace

float CGame::TimePanelX() const
{
    // Sounds of the clock come from where the clock is drawn.
    if (!ui)
        return 0.0f;
    const WidgetList& panel = ui->List(FormId::Quest, 0);
    return panel.empty() || !panel[0] ? 0.0f : panel[0]->worldPosition.x;
}

void CGame::SetRemainingTime(float seconds)
{
    const float allowance = levelParams.timeA > 0.0f ? levelParams.timeA : 1.0f;
    levelClock.remainingTime = std::max(0.0f, std::min(seconds, allowance));
    if (ui)
        ui->SetGaugeTarget(levelClock.remainingTime / allowance);
}

int CGame::Update(float dt)
{
    if (!board || !ui)
        return 0;
    CPlayField& field = *board;
    // Read before the board's update: the tutorial's pause holds the drag and runs its own clock.
    const bool tutorialBlocks = IsDelayedTutorialKind(field.TutorialStep()) && field.TutorialTimer() < kTutorialBlockTime;
    if (!tutorialBlocks)
        SwapHeldTokenUnderPointer();
    field.Update(dt, pointer.mouseX, pointer.mouseY);
    DrainBoardEvents();
    OfferPlayTrophies();
    UpdateStarAward(dt);
    UpdateLifeLostDelay(dt);
    UpdateSubState(dt, tutorialBlocks);
    shopScreen.Update(dt);
    return 0;
}

void CGame::UpdateSubState(float dt, bool tutorialBlocks)
{
    switch (flow.SubState())
    {
    case kSubStateNormalPlay:
        return UpdateNormalPlay(dt, tutorialBlocks);
    case kSubStateLevelComplete:
        return UpdateLevelComplete(dt);
    case kSubStateStatistics:
        return statisticsScreen.Update(dt);
    case kSubStateAfterLevel:
        return UpdateAfterLevel(dt);
    case kSubStateMap:
        return UpdateMapFlag(dt);
    case kSubStateLevelIntro:
        return UpdateNextLevelIntro(dt);
    case kSubStateBackFromTutorial:
        return UpdateBackFromTutorial(dt);
    case kSubStateQuestLeft:
        return UpdateQuestLeft(dt);
    case kSubStateLifeLost:
        return UpdateLifeLost(dt);
    case kSubStateGameOver:
        return UpdateGameOver(dt);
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
        !loss.running && CanPause() && field.IsIdle(true) && !IsSandFalling() && CheckPlayTrophies(1))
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

void CGame::UpdateLifeLostDelay(float dt)
{
    if (lossEffect)
        lossEffect->Update(dt);
    if (!loss.running)
        return;
    loss.timer += dt;
    // Only an effect that runs holds the sequence past its delay: a shuffle that costs
    // no life shows none, and waiting for it to end would lock the board for good.
    const bool effectRunning = lossEffect && lossEffect->busy;
    if (loss.timer < kLifeLostDelay || effectRunning)
        return;
    CPlayField& field = *board;
    loss.running = 0;
    const bool icons = levelParams.flagA != 0;
    if (loss.timeUp)
    {
        field.SetInputLock(0);
        const int previousLevel = !icons && quest.lives <= 0 ? 1 : 0;
        if (!LoadAutosave(previousLevel) && (previousLevel || !ReloadLevelStart()))
            StartGameOver();
    }
    else if (quest.lives > 0 || icons)
        field.SetInputLock(0);
    else if (!LoadAutosave(1))
        StartGameOver();
}

void CGame::UpdateNormalPlay(float dt, bool tutorialBlocks)
{
    CPlayField& field = *board;
    flow.Tick(dt);
    if (tutorialBlocks)
        field.AdvanceTutorialTimer(dt);
    const bool clockRuns = quest.questMode == kGameModeQuest && quest.levelKind == LevelKind::Plain &&
                           field.InputOpen() && !field.InputLocked() && !field.SelectionCancelled() &&
                           field.TutorialStep() == TutorialTip::None;
    if (!clockRuns)
        return;
    RunPlayClock(dt);
    if (levelClock.remainingTime > 0.0f)
    {
        // With lives shown as icons the two hints take turns: the first waits while
        // the life icons' panel is up.
        const bool icons = levelParams.flagA != 0;
        if (!field.Adviser().active && !(icons && ui->IsIconPanelShown()))
            UpdateHintPanel(dt);
        if (icons)
            UpdateIconPanel(dt);
    }
    if (!recordRefresh.questJustLoaded)
    {
        recordRefresh.timer += dt;
        if (recordRefresh.timer >= kQuestRecordRefreshInterval && IsPlayQuiet())
        {
            UpdateQuestRecord(questSave && questSave->status == CQuestSave::kStatusNone ? 1 : 0);
            questSave->status = CQuestSave::kStatusUnsaved;
            recordRefresh.timer = 0.0f;
        }
    }
}

void CGame::RunPlayClock(float dt)
{
    CPlayField& field = *board;
    field.Counters().AddFloatToBoth(dt, kCounterTime);
    SetRemainingTime(levelClock.remainingTime - dt);
    if (levelClock.remainingTime <= levelClock.nextWarning)
    {
        ui->SetWarningPulse(1);
        if (levelClock.nextWarning == 30.0f)
            levelClock.nextWarning = 15.0f;
        else if (levelClock.nextWarning == 15.0f)
            levelClock.nextWarning = 10.0f;
        else if (levelClock.nextWarning <= 10.0f)
            levelClock.nextWarning -= 1.0f;
    }
    // With the score bonus owned but not upgraded, running out of time costs no life.
    if (levelClock.remainingTime <= 0.0f && field.IsIdle(true) && !loss.running)
        LoseLife(true, levelParams.kindLevels.size() > kScoreBonusEntry && levelParams.kindLevels[kScoreBonusEntry] == 0);
}

void CGame::UpdateHintPanel(float dt)
{
    // The hint panel comes up after a quiet while and blinks for a moment.
    CPlayField& field = *board;
    field.AdvanceTimeSinceMatch(dt);
    if (field.TimeSinceMatch() >= kHintDelay)
    {
        if (hints.timerA == 0.0f)
            ui->SetPanelVisible(quest.questMode, 1);
        hints.timerA += dt;
        BlinkQuestIndicator1(dt);
        if (hints.timerA >= kHintShowTime)
        {
            field.ResetTimeSinceMatch();
            hints.timerA = 0.0f;
            ui->SetPanelVisible(quest.questMode, 0);
        }
    }
    else if (hints.timerA > 0.0f)
    {
        ui->SetPanelVisible(quest.questMode, 0);
        hints.timerA = 0.0f;
    }
}

void CGame::UpdateIconPanel(float dt)
{
    // A gem that has sat in the bottom rows for long, with none collected: the life
    // icons' panel points at the life that buys a shuffle, and blinks for a moment.
    CPlayField& field = *board;
    const bool shown = ui->IsIconPanelShown();
    if (!shown)
        field.AdvanceTimeSinceGem(dt);
    if (field.TimeSinceGem() < kSecondHintDelay)
    {
        if (shown || hints.timerB > 0.0f)
            ui->SetIconPanelVisible(0);
        hints.timerB = 0.0f;
        return;
    }
    if (!field.HasMarkedCapInBottomRows(kLowGemRows))
    {
        field.ResetTimeSinceGem();
        return;
    }
    if (hints.timerB == 0.0f)
        ui->SetIconPanelVisible(1);
    hints.timerB += dt;
    BlinkQuestIndicator2(dt);
    if (hints.timerB >= kHintShowTime)
    {
        ui->SetIconPanelVisible(0);
        field.ResetTimeSinceGem();
        hints.timerB = 0.0f;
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

void CGame::UpdateLevelComplete(float dt)
{
    flow.Tick(dt);
    if (PhaseIs(LevelCompletePhase::HideTitle) && flow.StateTimer() >= 1.5f)
    {
        ui->FadeOutForm(ui->Form(FormId::NewLevel), 2.0f);
        NextPhase(LevelCompletePhase::ShowResults);
    }
    else if (PhaseIs(LevelCompletePhase::ShowResults) && flow.StateTimer() >= 0.5f && !TokensLeaving())
    {
        HidePlayPanels();
        statisticsScreen.SumUp();
        ui->FadeInForm(ui->Form(FormId::Statistics), 2.0f);
        NextPhase(LevelCompletePhase::EnterStatistics);
    }
    else if (PhaseIs(LevelCompletePhase::EnterStatistics) && flow.StateTimer() >= 0.5f)
    {
        flow.EnterSubState(kSubStateStatistics, StatisticsPhase::RevealHeader);
        board->ClearItems();
        if (music)
            music->RequestTrack(CMusic::kTrackStoryline);
    }
}

void CGame::UpdateAfterLevel(float dt)
{
    flow.Tick(dt);
    switch (flow.Phase().As<AfterLevelPhase>())
    {
    case AfterLevelPhase::HideTitle:
        if (flow.StateTimer() >= 0.5f)
        {
            ui->FadeOutForm(ui->Form(FormId::NewLevel), 2.0f);
            int32_t stage = 1, index = 1;
            SplitLevelIndex(levelParams.level, stage, index);
            if (backgrounds)
                backgrounds->SetStage(index, 0);
            NextPhase(AfterLevelPhase::Settle);
        }
        return;
    case AfterLevelPhase::Settle:
        if (flow.StateTimer() >= 0.5f)
            NextPhase(AfterLevelPhase::WaitForPlayer);
        return;
    case AfterLevelPhase::ChooseNextScreen:
    {
        // The first level of stages 2 to 5 is announced by the newspaper before the shop.
        NextPhase(AfterLevelPhase::OpenShop);
        int32_t stage = 1, index = 1;
        SplitLevelIndex(levelParams.level + 1, stage, index);
        if (index == 1 && stage >= kStageSecond && stage <= kStageLast)
        {
            ui->ShowNewspaperPage(stage - 2);
            flow.SetPhase(AfterLevelPhase::OpenNewspaper);
        }
        return;
    }
    case AfterLevelPhase::OpenShop:
        ui->FadeOutForm(ui->Form(FormId::Background), 2.0f);
        ui->FadeOutForm(ui->Form(FormId::Map), 2.0f);
        if (shop)
            shop->Refresh(1, 2.0f, levelParams.level + 1);
        shopScreen.ArmAutosave();
        ui->FadeInForm(ui->Form(FormId::Shop), 2.0f);
        flow.EnterSubState(kSubStateShop, kPhaseStart);
        return;
    case AfterLevelPhase::OpenNewspaper:
        ui->FadeOutForm(ui->Form(FormId::Background), 2.0f);
        ui->FadeOutForm(ui->Form(FormId::Map), 2.0f);
        ui->FadeInForm(ui->Form(FormId::Newspaper), 2.0f);
        NextPhase(AfterLevelPhase::NewspaperShown);
        return;
    case AfterLevelPhase::CloseNewspaper:
        ui->FadeOutForm(ui->Form(FormId::Newspaper), 4.0f);
        NextPhase(AfterLevelPhase::OpenShop);
        return;
    default:
        return;
    }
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
    const float allowance = levelParams.timeA > 0.0f ? levelParams.timeA : 1.0f;
    ui->SetCounters(board ? board->Score() : 0, quest.lives,
                    levelClock.remainingTime / allowance);
    if (levelParams.flagA)
        ui->ShowFirstIcons(quest.lives);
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
    if (questSave)
        questSave->status = CQuestSave::kStatusNone;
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

void CGame::ShowLifeLostMessage()
{
    char text[512] = "", first[256] = "", second[256] = "";
    // A loss that spared the life (loss.final) still leaves lives: the box says the
    // time is up and asks for a retry, never that no lives are left.
    if (quest.lives <= 0)
    {
        GetStringById(kStringNoLivesLeft, first, sizeof(first));
        char format[256] = "";
        GetStringById(kStringRestartLevel, format, sizeof(format));
        // The reloaded record names the level played next (the one after its shop).
        int32_t stage = 1, index = 1;
        SplitLevelIndex(questSave ? questSave->LevelToPlay() : 1, stage, index);
        // The text is data: only its own "%d" places take the stage and level.
        const std::string note = CInterface::FillText(format, {stage, index});
        std::snprintf(second, sizeof(second), "%s", note.c_str());
    }
    else
    {
        GetStringById(kStringTimeUp, first, sizeof(first));
        GetStringById(kStringRetry, second, sizeof(second));
    }
    std::snprintf(text, sizeof(text), "%s\n%s", first, second);
    ui->SetMessageBox(text, "", kLayoutLifeLost, kMessageLifeLost);
}

void CGame::ShowGameOverMessage()
{
    char text[512] = "", first[256] = "", second[256] = "";
    GetStringById(loss.timeUp ? kStringTimeUp : kStringNoMoves, first, sizeof(first));
    GetStringById(kStringGameOver, second, sizeof(second));
    std::snprintf(text, sizeof(text), "%s\n%s", first, second);
    ui->SetMessageBox(text, "", kLayoutGameOver, kMessageGameOver);
}

void CGame::OpenLossMessage()
{
    ui->FadeInForm(ui->Form(FormId::MsgBox), 2.0f);
    if (soundBank)
        soundBank->Play(soundBank->Bad, 0, 0);
}

void CGame::UpdateLifeLost(float dt)
{
    flow.Tick(dt);
    switch (flow.Phase().As<LifeLostPhase>())
    {
    case LifeLostPhase::HidePanels:
        if (flow.StateTimer() >= 0.5f && !TokensLeaving())
        {
            LeavePlay();
            ClearBoardUnderTheBox();
            ShowLifeLostMessage();
            OpenLossMessage();
            NextPhase(LifeLostPhase::MessageShown);
        }
        return;
    case LifeLostPhase::Retry:
        if (flow.StateTimer() >= 0.5f)
        {
            board->ClearItems();
            NextPhase(LifeLostPhase::Restarting);
            RestartLevelFromSave();
        }
        return;
    case LifeLostPhase::OpenShop:
        flow.EnterSubState(kSubStateShop, kPhaseStart);
        recordRefresh.questJustLoaded = 0;
        flow.SetState(kStatePlaying);
        if (questSave)
            questSave->status = CQuestSave::kStatusNone;
        // The retry's shop saves nothing: the autosaves already hold this level and the one before.
        if (shop)
            shop->Refresh(1, 2.0f, levelParams.level + 1);
        ui->FadeInForm(ui->Form(FormId::Shop), 2.0f);
        if (music)
            music->RequestTrack(CMusic::kTrackStoryline);
        return;
    default:
        return;
    }
}

void CGame::UpdateGameOver(float dt)
{
    flow.Tick(dt);
    const GameOverPhase step = flow.Phase().As<GameOverPhase>();
    switch (step)
    {
    case GameOverPhase::HidePanels:
        if (flow.StateTimer() >= 0.5f && !TokensLeaving())
        {
            LeavePlay();
            ClearBoardUnderTheBox();
            ShowGameOverMessage();
            OpenLossMessage();
            NextPhase(GameOverPhase::MessageShown);
        }
        return;
    case GameOverPhase::ClearBoard:
        if (flow.StateTimer() >= 0.5f)
        {
            ClearBoardForMenus();
            NextPhase(GameOverPhase::SettleFrame1);
        }
        return;
    case GameOverPhase::SettleFrame1:
    case GameOverPhase::SettleFrame2:
        flow.SetPhase(PhaseAfter(step));
        return;
    case GameOverPhase::SubmitScore:
        // The quest-left steps end the game over with the high score's answer. The
        // score was entered when the game over began: offered again it would find its
        // own entry in the way (on the table's last row it no longer fits) and the
        // player would lose the new-high-score box.
        flow.SetSubState(kSubStateQuestLeft);
        flow.SetPhase(QuestLeftPhase::BackToMenus);
        return;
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
        field.Counters().second.AddInt(event.arg, kCounterBestCombo);
        field.Counters().third.AddInt(event.arg, kCounterBestCombo);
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
        levelClock.remainingTime += event.seconds;
        levelClock.nextWarning = WarningFor(levelClock.remainingTime);
        SetRemainingTime(levelClock.remainingTime);
        if (soundBank)
            soundBank->PlayPanned(soundBank->TimeAdd, TimePanelX(), 0, 0);
        break;
    case kEventLevelWon:
        CompleteLevel();
        break;
    case kEventSandGlassEnd:
        field.SetInputLock(1);
        field.StopSandFlow();
        ++questStats.starCount;
        if (starEffect)
            starEffect->Start();
        if (soundBank)
            soundBank->Play(soundBank->BonusStar, 0, 0);
        if (shop)
            shop->AddFreeStar();
        break;
    case kEventNoMoves:
        // With the solidarity bonus owned but not upgraded, no moves costs no life.
        LoseLife(false, levelParams.kindLevels.size() > kSolidarityEntry && levelParams.kindLevels[kSolidarityEntry] == 0);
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
    // What the player has won is kept whatever screen the window closes on: a quest
    // whose end is not written yet ends now, and a won level is saved at the shop after
    // it, as the shop would have saved it.
    if (flow.State() == kStateQuestEnd)
    {
        RecordQuestEnd();
        return;
    }
    if (IsWonLevelUnsaved())
    {
        if (levelParams.level >= kLastLevel)
            RecordQuestEnd();
        else
            RecordWonLevel();
        return;
    }
    if (quest.questMode == kGameModeQuest && flow.In(kStatePlaying, kSubStateShop) && shop &&
        shop->FullyShown() && ui)
    {
        CRefPtr<CKMForm> shopForm = ui->Form(FormId::Shop);
        if (shopForm && shopForm->visible)
        {
            shop->SettlePendingStars();
            UpdateQuestRecord(1);
            questSave->status = CQuestSave::kStatusUnsaved;
        }
    }
    SaveQuestOnLeaving();
}
