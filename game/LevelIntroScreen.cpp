// The way into a level: the intro's pages, the level's title and the start of play,
// and the wait before a continued quest's shop.
#include "game/LevelIntroScreen.h"

#include <string>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "board/LevelParams.h"
#include "engine/Log.h"
#include "field/PlayField.h"
#include "game/GameFlow.h"
#include "game/GameParts.h"
#include "game/GamePhases.h"
#include "screens/Interface.h"
#include "totems/TotemsManager.h"
#include "ui/KMForm.h"

// Dispatches by the flow's state: the level-intro state runs the pages and the title, the special
// intro runs the wait before a resumed quest's shop, and any other state (the playing state's
// next-level intro) runs the title alone.
void CLevelIntroScreen::Update(float dt)
{
    switch (parts.flow.State())
    {
    case kStateLevelIntro:
        return UpdateIntroPages(dt);
    case kStateSpecialIntro:
        return UpdateResumeAtShop(dt);
    default:
        return UpdateNextLevel(dt);
    }
}

bool CLevelIntroScreen::OnClick(const CScreenClick& click)
{
    CGameFlow& flow = parts.flow;
    const CRefPtr<CInterface>& ui = parts.ui;
    // A click counts only as a press while the pages are up and the interface exists; otherwise
    // false is returned and the click is left to others.
    if (click.stage != ClickStage::Pressed || flow.State() != kStateLevelIntro ||
        !flow.PhaseIs(LevelIntroPhase::IntroPagesShown) || !ui)
        return false;
    // The pages are the entries of the Intro form's list 0. With three entries, a press on entry 2
    // gives next = 3, which is not below 3, so the form fades out instead of turning the page.
    const int next = ui->IntroItem() + 1;
    if (next < static_cast<int>(ui->List(FormId::Intro, 0).size()))
        ui->SelectListWidget(next);
    else
    {
        ui->FadeOutForm(ui->Form(FormId::Intro), 2.0f);
        // No case in UpdateIntroPages handles IntroClosing, so the flow waits here until
        // IntroClosed moves it on to ShowTitle.
        flow.NextPhase(LevelIntroPhase::IntroClosing);
    }
    return true;
}

bool CLevelIntroScreen::SkipPages()
{
    CGameFlow& flow = parts.flow;
    // Same guards as OnClick, but every page still left closes at once.
    if (flow.State() != kStateLevelIntro || !flow.PhaseIs(LevelIntroPhase::IntroPagesShown) || !parts.ui)
        return false;
    parts.ui->FadeOutForm(parts.ui->Form(FormId::Intro), 2.0f);
    flow.NextPhase(LevelIntroPhase::IntroClosing);
    return true;
}

void CLevelIntroScreen::IntroClosed()
{
    // Counterpart of RecreateIntroTexture(1) in LoadIntroPicture; it runs even when the state has
    // already moved on.
    parts.ui->RecreateIntroTexture(0);
    if (parts.flow.State() == kStateLevelIntro && parts.flow.Phase().Waiting())
    {
        // The title then comes up from UpdateIntroPages once StateTimer reaches 1.0, and
        // LevelLoading readies the level's drawing in this one frame.
        parts.flow.NextPhase(LevelIntroPhase::ShowTitle);
        host.LevelLoading();
    }
}

void CLevelIntroScreen::UpdateIntroPages(float dt)
{
    CGameFlow& flow = parts.flow;
    CInterface& ui = *parts.ui;
    // The timer advances before the phase checks, and the board keeps updating with the pointer
    // beneath the pages.
    flow.Tick(dt);
    if (parts.board)
        parts.board->Update(dt, parts.pointer.mouseX, parts.pointer.mouseY);
    switch (flow.Phase().As<LevelIntroPhase>())
    {
    // Each of the first three phases takes one Update call, so the picture is loaded a frame
    // before the pages start fading in.
    case LevelIntroPhase::LoadIntroPicture:
        ui.RecreateIntroTexture(1);
        flow.NextPhase(LevelIntroPhase::IntroPictureLoaded);
        break;
    case LevelIntroPhase::IntroPictureLoaded:
        flow.NextPhase(LevelIntroPhase::ShowIntroPages);
        break;
    case LevelIntroPhase::ShowIntroPages:
        host.ScreenOverLevel(); // the scene's picture was read again as the pages closed
        // Selects page 0 before the fade-in so the pages open at the first one; OnClick counts on
        // from IntroItem.
        ui.SelectListWidget(0);
        ui.FadeInForm(ui.Form(FormId::Intro), 2.0f);
        flow.NextPhase(LevelIntroPhase::IntroPagesShown);
        break;
    case LevelIntroPhase::ShowTitle:
        if (flow.StateTimer() >= 1.0f)
        {
            flow.NextPhase(LevelIntroPhase::HideTitle);
            ShowLevelTitle();
        }
        break;
    case LevelIntroPhase::HideTitle:
        if (flow.StateTimer() >= 1.0f)
        {
            flow.NextPhase(LevelIntroPhase::StartPlay);
            ui.FadeOutForm(ui.Form(FormId::NewLevel), 2.0f);
        }
        break;
    case LevelIntroPhase::StartPlay:
        if (flow.StateTimer() >= 0.5f)
        {
            // This path alone calls IntroLevelStarted; the next-level path in UpdateNextLevel only
            // changes the sub-state.
            flow.Enter(kStatePlaying, kPhaseStart);
            StartLevelPlay();
            host.IntroLevelStarted();
            if (parts.music)
                parts.music->RequestTrack(0);
        }
        break;
    default:
        break;
    }
}

void CLevelIntroScreen::UpdateResumeAtShop(float dt)
{
    CGameFlow& flow = parts.flow;
    flow.Tick(dt);
    // The shop opens in two steps: after 1.0 of the timer the interface takes the quest's mode,
    // and 0.5 later the playing state's shop sub-state is entered and the host opens the shop.
    if (flow.PhaseIs(SpecialIntroPhase::Wait) && flow.StateTimer() >= 1.0f)
    {
        flow.NextPhase(SpecialIntroPhase::OpenShop);
        parts.ui->SetQuestMode(parts.quest.questMode);
    }
    else if (flow.PhaseIs(SpecialIntroPhase::OpenShop) && flow.StateTimer() >= 0.5f)
    {
        flow.Enter(kStatePlaying, kSubStateShop, kPhaseStart);
        host.OpenResumedShop();
    }
}

void CLevelIntroScreen::UpdateNextLevel(float dt)
{
    CGameFlow& flow = parts.flow;
    flow.Tick(dt);
    if (flow.PhaseIs(LevelIntroPhase::ShowTitle) && flow.StateTimer() >= 1.0f)
    {
        ShowLevelTitle();
        flow.NextPhase(LevelIntroPhase::HideTitle);
    }
    else if (flow.PhaseIs(LevelIntroPhase::HideTitle) && flow.StateTimer() >= 1.0f)
    {
        parts.ui->FadeOutForm(parts.ui->Form(FormId::NewLevel), 2.0f);
        flow.NextPhase(LevelIntroPhase::StartPlay);
    }
    else if (flow.PhaseIs(LevelIntroPhase::StartPlay) && flow.StateTimer() >= 0.5f)
    {
        // Stays in the current state; only the sub-state turns to normal play.
        flow.EnterSubState(kSubStateNormalPlay, kPhaseStart);
        StartLevelPlay();
        if (parts.music)
            parts.music->RequestTrack(CMusic::kTrackGameplay);
    }
}

void CLevelIntroScreen::ShowLevelTitle()
{
    CInterface& ui = *parts.ui;
    if (parts.board)
        parts.board->ShowPanels(1, 1, 2.0f);
    // The panel's clock gauge shows the share the host reports as left.
    ShowQuestPanel(host.ClockShare());
    ui.SetLevelLabel(parts.levelParams.level);
    ui.FadeInForm(ui.Form(FormId::NewLevel), 2.0f);
    if (const CRefPtr<CSoundBank>& sounds = parts.sounds)
        sounds->Play(sounds->NewLevel, 0, 0);
}

void CLevelIntroScreen::ShowQuestPanel(float clockShare)
{
    const CRefPtr<CPlayField>& board = parts.board;
    CInterface& ui = *parts.ui;
    // The player's totems stand beside the board.
    if (board)
    {
        board->Totems().CreatePanelTotems();
        board->Totems().BuildPanelPictures(0);
        board->Totems().SetPanelPicturesVisible(1, 2.0f);
    }
    ui.SetQuestMode(parts.quest.questMode);
    // With no board the score reads 0.
    ui.SetCounters(board ? board->Score() : 0, host.QuestLives(), clockShare);
    // The life icons appear only for levels whose parameters set flagA.
    if (parts.levelParams.flagA)
        ui.ShowFirstIcons(host.QuestLives());
    ui.FadeInForm(ui.Form(FormId::Quest), 2.0f);
}

void CLevelIntroScreen::StartLevelPlay()
{
    // The board takes input and, in the quest, its sand glass starts falling. The log
    // says so: the performance script knows by it that the level it asked for is in play.
    const CRefPtr<CPlayField>& board = parts.board;
    if (board)
        board->OpenInput();
    // For level 3 this reads "Level 3 takes input."; the log line gets a newline, the statistics
    // mark does not.
    const std::string takesInput = "Level " + std::to_string(parts.levelParams.level) + " takes input.";
    LogText((takesInput + "\n").c_str());
    host.MarkStatistics(takesInput.c_str());
    // The sand only starts draining in quest mode with a board, at the rate GetFallSpeed gives for
    // the level's parameters.
    if (parts.quest.questMode == kGameModeQuest && board)
        board->SetSandDrain(static_cast<float>(GetFallSpeed(parts.levelParams)));
}
