// The game's frame: the splash pictures before Init, then every frame the update of
// the shared animations, the mouse, the interface's events, the state machine and the
// renderer's frame.
#include "game/Game.h"
#include "engine/StringIds.h"

#include <algorithm>
#include <string>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundManager.h"
#include "board/Fader.h"
#include "bonuses/BonusManager.h"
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
#include "game/QuestKeeper.h"
#include "render/Renderer.h"
#include "render/SpriteBatch.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "render/Texture.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "totems/TotemsManager.h"
#include "ui/KMForm.h"
#include "ui/KMWindow.h"

namespace {

// The longest step animations take: after a stall everything moves on by this much.
const float kMaxStep = 0.5f;

// The cursor within this many units of the top edge shows the window-box form.
const float kWinBoxEdge = 357.0f;

// The pictures of a window and of its children, their texts' fonts too, read and held
// until the next load.
void PrepareWindowPictures(const CKMWindow& window)
{
    for (const CRefPtr<CSpriteShape>& sprite : window.sprites)
        if (sprite && sprite->texture)
            sprite->texture->Prepare();
    for (const CRefPtr<CText>& text : window.texts)
        if (text && text->font && text->font->texture)
            text->font->texture->Prepare();
    for (const CRefPtr<CKMWindow>& child : window.children)
        if (child)
            PrepareWindowPictures(*child);
}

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

    // The Hall of Trophies plays its awards over whichever screen is active.
    if (trophies)
        trophyScreen.Update(step);

    HandleInterfaceEvents(step);
    // A loss's quest save that a full disk refused is tried again on the screens after the
    // loss, whichever stands, the menus too: room the player makes there needs no save of
    // theirs to land it.
    keeper.TryKeptLossSave(step);

    // The states' screens live in the interface: nothing to run without one. Play runs
    // the board before the screen of its sub-state; the game runs its own states.
    switch (ui ? flow.State() : kStateNone)
    {
    case kStatePlaying:
        Update(step);
        break;
    case kStateMenus:
    case kStateStartup:
    case kStateLevelIntro:
    case kStateSpecialIntro:
    case kStateQuestEnd:
        ActiveScreen()->Update(step);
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
            levelIntroScreen.IntroClosed();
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

float CGame::ClockShare() const
{
    return playScreen.RemainingTime() / playScreen.Allowance();
}

void CGame::IntroLevelStarted()
{
    if (playScreen.RecordRefreshHeld())
    {
        playScreen.HoldRecordRefresh(false);
        keeper.ResumedPlay();
    }
}

void CGame::LevelLoading()
{
    ScreenLoading();
    PrepareLevelDrawing();
}

void CGame::PrepareLevelDrawing()
{
    MarkStatistics(("Level " + std::to_string(levelParams.level) + " loads.").c_str());
    PreparePlayPictures();
    WarmUpDrawing();
}

// The pictures of the tokens, the bonuses, the shared effects and the board's frame and
// sand glass: their first draws come in play (the first tokens, the first match). They
// are held until the next load, however long the title and the story stand before play.
void CGame::PreparePlayPictures()
{
    for (const CRefPtr<CTexture>& t : effectTextures)
        if (t)
            t->Prepare();
    for (int i = kTexFrame; i <= kTexGemProgress; ++i)
        if (screenTextures[i])
            screenTextures[i]->Prepare();
    if (ui)
        for (FormId form : {FormId::NewLevel, FormId::Quest, FormId::Tutorial})
            if (const CRefPtr<CKMForm> shown = ui->Form(form))
                PrepareWindowPictures(*shown);
    if (!board)
        return;
    if (board->CapsManager())
        board->CapsManager()->PrepareTextures();
    if (board->BonusManager())
        board->BonusManager()->PrepareTextures();
    board->Totems().PreparePanelTextures();
}

// The frame as it stands drawn with the device warming up: nothing changes on screen,
// every picture it draws goes to the driver and every state it draws is compiled. On a
// device that cannot warm up nothing is drawn.
void CGame::WarmUpDrawing()
{
    if (!device || !renderer || !device->WarmUp(true))
        return;
    frameModules.drawCovered = true;
    RenderGameFrame(*renderer, frameModules);
    frameModules.drawCovered = false;
    device->WarmUp(false);
}

void CGame::OpenResumedShop()
{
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
    ScreenLoading();
}

void CGame::ScreenLoading()
{
    if (device)
        device->ScreenLoading();
    screenLoaded = true;
}

void CGame::ScreenOverLevel()
{
    if (device)
        device->ScreenOver();
}

void CGame::MarkStatistics(const char* what)
{
    if (device)
        device->MarkStatistics(what);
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
