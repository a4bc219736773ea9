// The game's frame: the splash pictures before Init, then every frame the update of
// the shared animations, the mouse, the interface's events, the state machine and the
// renderer's frame.
#include "game/Game.h"
#include "engine/StringIds.h"

#include <algorithm>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundManager.h"
#include "board/Fader.h"
#include "game/BoardBack.h"
#include "field/PlayField.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/Log.h"
#include "engine/StringTable.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "render/Device.h"
#include "render/Font.h"
#include "game/Frame.h"
#include "render/Renderer.h"
#include "render/SpriteBatch.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "screens/Interface.h"
#include "screens/Shop.h"

namespace {

// The longest step animations take: after a stall everything moves on by this much.
const float kMaxStep = 0.5f;

// The cursor within this many units of the top edge shows the window-box form.
const float kWinBoxEdge = 357.0f;

// The quest end's message box: texts of the string table and the codes the box answers with.
const int kMessageNoButtons = 0;

// The background scene of the menus.
const int32_t kSceneMainMenu = 6;

}  // namespace

int CGame::Frame(float elapsed, int render, int minimised)
{
    if (startup.SplashRunning())
        return startup.RunSplash(elapsed);
    // A loading stopped by a close left nothing to run: the close comes next.
    if (startup.Stopped())
        return kFrameGoOn;

    // A zero step (minimised, or two ticks in one millisecond) only draws.
    if (elapsed == 0.0f)
    {
        if (render)
            RenderAndPresent();
        return kFrameGoOn;
    }
    if (minimised)
        return kFrameGoOn;

    const float step = std::min(elapsed, kMaxStep);
    UpdateAnimations(step);

    PolledMouse(&pointer.mouseX, &pointer.mouseY);

    if (ui && ui->Form(FormId::WinBox))
    {
        const CRefPtr<CKMForm> winBox = ui->Form(FormId::WinBox);
        if (pointer.mouseY > kWinBoxEdge && !winBox->visible)
            winBox->SetVisible(1);
        else if (pointer.mouseY <= kWinBoxEdge && winBox->visible)
            winBox->SetVisible(0);
    }

    if (trophies && trophyScreen.Update(step, pointer.mouseX, pointer.mouseY) == 1)
        keeper.TrophiesAwarded();

    HandleInterfaceEvents(step);
    // In the menus the picture's front foliage leans aside from the cursor.
    if (flow.State() == kStateMenus && backgrounds.IsValid())
        backgrounds->MainMenu().Hover(pointer.mouseX, pointer.mouseY);

    // The states' screens live in the interface: nothing to run without one.
    switch (ui ? flow.State() : kStateNone)
    {
    case kStatePlaying:
        Update(step);
        break;
    case kStateLevelIntro:
        UpdateLevelIntro(step);
        break;
    case kStateSpecialIntro:
        UpdateSpecialIntro(step);
        break;
    case kStateQuestEnd:
        UpdateQuestEnd(step);
        break;
    case kStateStartup:
        startup.Update(step);
        break;
    default:
        break;
    }

    RenderAndPresent();
    return kFrameGoOn;
}

void CGame::UpdateAnimations(float step)
{
    if (music)
        music->Update(step);
    if (board)
        board->Popups().Update(step);
    if (backgrounds)
        backgrounds->Update(step);
    if (backgrounds && board && board->Fader())
        FitBoardBackToScene(*board->Fader(), questLayout, backgrounds->currentScene);
    for (CRefPtr<CParticleSystemsManager>& manager : particles)
        if (manager)
            manager->Update(step);
    for (CRefPtr<CSpriteBatch>& batch : spriteBatches)
        if (batch)
            batch->Update(step);
    if (textSet)
        textSet->Update(step);
    // The first list belongs to the backgrounds, which update it themselves.
    for (int i = 1; i < 4; ++i)
        if (spriteLists[i])
            spriteLists[i]->UpdateAll(step, 0);
}

void CGame::HandleInterfaceEvents(float step)
{
    if (!ui)
        return;
    const int count = ui->Update(pointer.mouseX, pointer.mouseY, step);
    for (int i = 0; i < count; ++i)
    {
        const CInterfaceEvent& event = ui->Events()[static_cast<size_t>(i)];
        if (event.kind == kUiEventValueChanged && event.id == kIdSoundVolume)
        {
            if (soundBank)
                soundBank->SetVolume(event.value);
        }
        else if (event.kind == kUiEventValueChanged && event.id == kIdMusicVolume)
        {
            if (music)
                music->SetVolume(event.value);
        }
        else if (event.kind == kUiEventFadedOut && event.window == CRefPtr<CKMWindow>(ui->Form(FormId::Intro)))
        {
            ui->RecreateIntroTexture(0);
            if (flow.State() == kStateLevelIntro && flow.Phase().Waiting())
                NextPhase(LevelIntroPhase::ShowTitle);
        }
        else if (event.kind == kUiEventFadedIn && !mainMenuReadyLogged &&
                 event.window == CRefPtr<CKMWindow>(ui->Form(FormId::MainMenu)))
        {
            // Start-up is over once the main menu is drawn and takes input; the
            // performance script times start-up to this line.
            mainMenuReadyLogged = true;
            LogText("Main menu takes input.\n");
        }
    }
}

void CGame::UpdateLevelIntro(float step)
{
    flow.Tick(step);
    if (board)
        board->Update(step, pointer.mouseX, pointer.mouseY);
    switch (flow.Phase().As<LevelIntroPhase>())
    {
    case LevelIntroPhase::LoadIntroPicture:
        ui->RecreateIntroTexture(1);
        NextPhase(LevelIntroPhase::IntroPictureLoaded);
        break;
    case LevelIntroPhase::IntroPictureLoaded:
        NextPhase(LevelIntroPhase::ShowIntroPages);
        break;
    case LevelIntroPhase::ShowIntroPages:
        ui->SelectListWidget(0);
        ui->FadeInForm(ui->Form(FormId::Intro), 2.0f);
        NextPhase(LevelIntroPhase::IntroPagesShown);
        break;
    case LevelIntroPhase::ShowTitle:
        if (flow.StateTimer() >= 1.0f)
        {
            NextPhase(LevelIntroPhase::HideTitle);
            ShowLevelTitle();
        }
        break;
    case LevelIntroPhase::HideTitle:
        if (flow.StateTimer() >= 1.0f)
        {
            NextPhase(LevelIntroPhase::StartPlay);
            ui->FadeOutForm(ui->Form(FormId::NewLevel), 2.0f);
        }
        break;
    case LevelIntroPhase::StartPlay:
        if (flow.StateTimer() >= 0.5f)
        {
            flow.Enter(kStatePlaying, kPhaseStart);
            StartLevelPlay();
            if (playScreen.RecordRefreshHeld())
            {
                playScreen.HoldRecordRefresh(false);
                keeper.ResumedPlay();
            }
            if (music)
                music->RequestTrack(0);
        }
        break;
    default:
        break;
    }
}

void CGame::UpdateSpecialIntro(float step)
{
    flow.Tick(step);
    if (PhaseIs(SpecialIntroPhase::Wait) && flow.StateTimer() >= 1.0f)
    {
        NextPhase(SpecialIntroPhase::OpenShop);
        ui->SetQuestMode(quest.questMode);
    }
    else if (PhaseIs(SpecialIntroPhase::OpenShop) && flow.StateTimer() >= 0.5f)
    {
        flow.Enter(kStatePlaying, kSubStateShop, kPhaseStart);
        playScreen.HoldRecordRefresh(false);
        const bool bonusLevel = QuestSave() && QuestSave()->resumePoint == CQuestSave::kResumeStatistics;
        keeper.ResumedPlay();
        // A quest saved before its bonus level plays it first; the shop comes after it.
        if (bonusLevel && levelEndScreen.ResumeBonusLevel())
            return;
        if (shop)
            shop->Refresh(1, 2.0f, levelParams.level + 1);
        ui->FadeInForm(ui->Form(FormId::Shop), 2.0f);
        if (music)
            music->RequestTrack(2);
    }
}

void CGame::UpdateQuestEnd(float step)
{
    flow.Tick(step);
    flow.CountUpWaiting();
    const QuestEndPhase questEndStep = flow.Phase().As<QuestEndPhase>();
    switch (questEndStep)
    {
    case QuestEndPhase::ShowWin:
        ui->FadeOutForm(ui->Form(FormId::Background), 2.0f);
        ui->FadeInForm(ui->Form(FormId::Win), 2.0f);
        NextPhase(QuestEndPhase::WinShown);
        if (soundBank)
            soundBank->Play(soundBank->Win, 0, 0);
        break;
    case QuestEndPhase::ClearBoard:
        if (flow.StateTimer() >= 0.5f)
        {
            NextPhase(QuestEndPhase::SettleFrame1);
            if (board)
                board->ClearItems();
            if (music)
                music->RequestTrack(CMusic::kTrackMainMenu);
            if (backgrounds)
                backgrounds->SetScene(kSceneMainMenu);
        }
        break;
    case QuestEndPhase::SettleFrame1:
    case QuestEndPhase::SettleFrame2:
        NextPhase(PhaseAfter(questEndStep));
        break;
    case QuestEndPhase::BackToMenus:
        LeaveQuestEnd();
        break;
    default:
        break;
    }
}

void CGame::LeaveQuestEnd()
{
    // Beating Normal unlocks Hard: say so first; a new high score waits for its OK.
    char text[256] = "";
    if (board && board->HardMode() == 0)
    {
        GetStringById(kStringHardUnlocked, text, sizeof(text));
        ui->SetMessageBox("", text, kMessageNoButtons, kMessageHardUnlocked);
        ui->FadeInForm(ui->Form(FormId::MsgBox), 2.0f);
    }
    else if (quest.hiscoreMade)
    {
        GetStringById(kStringNewHighScore, text, sizeof(text));
        ui->SetMessageBox(text, "", kMessageNoButtons, kMessageHighScore);
        ui->FadeInForm(ui->Form(FormId::MsgBox), 2.0f);
    }
    else
        ui->FadeInForm(ui->Form(FormId::MainMenu), 2.0f);
    if (board)
    {
        board->CloseInput();
        // The menus do not run the board: its panels go now.
        board->ShowPanels(0, 0, 0.0f);
    }
    flow.Enter(kStateMenus, kSubStateNormalPlay, kPhaseStart);
    keeper.BackToMenus();
}

void CGame::RenderAndPresent()
{
    const Hooks& hooks = GetHooks();
    if (hooks.skipDrawing && hooks.skipDrawing(*this))
        return;
    if (RenderGameFrame(*renderer, frameModules) >= 0)
        Present();
}

void CGame::Present()
{
    const Hooks& hooks = GetHooks();
    if (hooks.beforePresent)
        hooks.beforePresent(*this);
    renderer->Present();
}
