// The start-up: the splash pictures before Init, Init's loading a step at a time and
// the loading screen, and the start-up state's logo groups up to the menus.
#include "game/Startup.h"

#include <algorithm>
#include <cstddef>

#include "engine/Log.h"
#include "platform/win32.h"
#include "engine/DataFolders.h"
#include "game/GameFlow.h"
#include "hud/QuestLayout.h"
#include "render/Device.h"
#include "render/Renderer.h"
#include "render/SpriteShape.h"
#include "screens/Interface.h"

namespace {

// Splash pictures fade in and out over a second each and stay for two.
const float kSplashFade = 1.0f;
const float kSplashHold = 2.0f;

// The splash form's list of pictures (the loading image, then the halo).
const int kSplashPictureList = 0;

// A speed from a tuning file turned into a duration; a speed of 0 or less would hold
// the sequence forever, so it counts as the smallest sensible speed instead.
float DurationOf(float speed)
{
    return 1.0f / std::max(speed, 0.001f);
}

// The loading screen's progress once each step is done; below 0: none (the loading
// picture and the texture table show their own).
const float kProgressAfter[] = {-1.0f, -1.0f, 0.025f, -1.0f, 0.2f, 0.25f, 0.3f, 0.5f,
                                0.55f, 0.65f, 0.75f, 0.8f, 0.85f, -1.0f, -1.0f, -1.0f};
static_assert(sizeof(kProgressAfter) / sizeof(kProgressAfter[0]) == static_cast<size_t>(LoadingStep::Done),
              "a progress for every loading step");

}  // namespace

void CStartup::LoadSplashPictures()
{
    CDevice& device = *parts.device;
    splash.firstImage = device.MakeTexture("fsdata\\splash2.jpg", "fsdata\\splash2.jpg", 0, 0, D3DPOOL_MANAGED,
                                           D3DFMT_UNKNOWN);
    if (splash.firstImage)
        splash.firstImagePresent = 1;
    splash.secondImage = device.MakeTexture("fsdata\\splash1.jpg", "fsdata\\splash1.jpg", 0, 0, D3DPOOL_MANAGED,
                                            D3DFMT_UNKNOWN);
    if (splash.secondImage)
        splash.secondImagePresent = 1;
}

bool CStartup::StartSplash()
{
    if (!splash.firstImagePresent && !splash.secondImagePresent)
    {
        splash.running = 0;
        return false;
    }
    splash.running = 1;
    splash.phase = splash.firstImagePresent ? SplashPhase::FirstFadeIn : SplashPhase::SecondFadeIn;
    splash.timer = 0.0f;
    // Init's loading runs while the splash pictures stand still.
    loading.duringSplash = 1;
    return true;
}

int CStartup::RunSplash(float elapsed)
{
    splash.timer += elapsed;
    switch (splash.phase)
    {
    case SplashPhase::FirstFadeIn:
        if (splash.timer >= kSplashFade)
        {
            splash.phase = SplashPhase::FirstHold;
            splash.timer = 0.0f;
            DrawSplash(splash.firstImage, 1.0f);
        }
        else
            DrawSplash(splash.firstImage, splash.timer);
        return kFrameGoOn;
    case SplashPhase::FirstHold:
        if (splash.timer >= kSplashHold)
        {
            splash.phase = SplashPhase::FirstFadeOut;
            splash.timer = 0.0f;
        }
        else if (!LoadDuringSplash())
            return EndSplash(); // Init reports the failure
        DrawSplash(splash.firstImage, 1.0f);
        return kFrameGoOn;
    case SplashPhase::FirstFadeOut:
        if (splash.timer >= kSplashFade)
        {
            if (!splash.secondImagePresent)
                return EndSplash();
            splash.phase = SplashPhase::SecondFadeIn;
            splash.timer = 0.0f;
            DrawSplash(splash.secondImage, 0.0f);
        }
        else
            DrawSplash(splash.firstImage, 1.0f - splash.timer);
        return kFrameGoOn;
    case SplashPhase::SecondFadeIn:
        if (splash.timer >= kSplashFade)
        {
            splash.phase = SplashPhase::SecondHold;
            splash.timer = 0.0f;
            DrawSplash(splash.secondImage, 1.0f);
        }
        else
            DrawSplash(splash.secondImage, splash.timer);
        return kFrameGoOn;
    case SplashPhase::SecondHold:
        if (splash.timer >= kSplashHold)
        {
            splash.phase = SplashPhase::SecondFadeOut;
            splash.timer = 0.0f;
        }
        else if (!LoadDuringSplash())
            return EndSplash(); // Init reports the failure
        DrawSplash(splash.secondImage, 1.0f);
        return kFrameGoOn;
    case SplashPhase::SecondFadeOut:
        if (splash.timer >= kSplashFade)
        {
            DrawSplash(splash.secondImage, 0.0f);
            return EndSplash();
        }
        DrawSplash(splash.secondImage, 1.0f - splash.timer);
        return kFrameGoOn;
    default:
        return kFrameGoOn;
    }
}

// The splash pictures are shown once: their handles stay, their video memory goes.
int CStartup::EndSplash()
{
    splash.running = 0;
    for (CRefPtr<CTexture>* picture : {&splash.firstImage, &splash.secondImage})
        if (*picture)
            (*picture)->ReleaseTexture();
    return kFrameRunInit;
}

void CStartup::DrawSplash(const CRefPtr<CTexture>& picture, float level)
{
    if (parts.renderer->DrawFadedPicture(picture, level) >= 0)
        host.Present();
}

bool CStartup::LoadingDone() const
{
    return loading.failed || loading.step >= LoadingStep::Done;
}

bool CStartup::RunLoadingStep()
{
    if (LoadingDone())
        return false;
    // The loading picture is the start-up's own; every other step makes the game's modules.
    LoadingResult result = LoadingResult::Done;
    if (loading.step == LoadingStep::LoadingPicture)
        result = LoadPicture() ? LoadingResult::Done : LoadingResult::Failed;
    else
        result = host.RunInitStep(loading.step);
    if (result == LoadingResult::Failed)
        loading.failed = 1;
    else if (result == LoadingResult::Done)
    {
        const float progress = kProgressAfter[static_cast<size_t>(loading.step)];
        if (progress >= 0.0f)
            ShowLoading(progress);
        loading.step = static_cast<LoadingStep>(static_cast<int32_t>(loading.step) + 1);
    }
    return !LoadingDone();
}

bool CStartup::LoadDuringSplash()
{
    if (loading.duringSplash)
        RunLoadingStep();
    return !loading.failed;
}

void CStartup::FinishSoundConversion()
{
    while (!LoadingDone() && loading.step == LoadingStep::SoundConversion && !CloseAsked())
        RunLoadingStep();
}

bool CStartup::LoadRest()
{
    if (loading.progress >= 0.0f && !loading.failed)
        ShowLoading(loading.progress);
    // A close asked for meanwhile (the close box, a SIGTERM) is seen between the steps
    // and their pieces: the loading stops there, and the message loop closes the game.
    while (!CloseAsked() && RunLoadingStep())
    {
    }
    if (!LoadingDone())
        loading.stopped = 1;
    return !loading.failed;
}

bool CStartup::CloseAsked()
{
    MSG msg{};
    return PeekMessage(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != FALSE;
}

void CStartup::ShowLoading(float progress)
{
    loading.progress = progress;
    // Under the splash the loading screen is drawn but not shown: the splash frame
    // draws over it, and the loading picture has reached the driver by the time the
    // loading screen comes up.
    if (parts.renderer->DrawLoadingScreen(loading.image, progress) >= 0 && !splash.running)
        host.Present();
}

bool CStartup::LoadPicture()
{
    // The loading picture, on screen before anything else loads.
    loading.image = parts.device->MakeTexture(parts.folders.graphics + "Loading.jpg", "Loading", 0, 0,
                                               D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
    if (!loading.image)
    {
        host.AddError("Unable to load Loading.jpg Texture");
        LogText("Unable to load Loading.jpg Texture!\n");
        return false;
    }
    ShowLoading(0.0f);
    return true;
}

void CStartup::Update(float step)
{
    CInterface& ui = *parts.ui;
    const float bloomSpeed = parts.layout.splashBloomSpeed;
    parts.flow.Tick(step);
    parts.flow.CountUpWaiting();
    switch (parts.flow.Phase().As<StartupPhase>())
    {
    case StartupPhase::StartFirstGroup:
        ui.StartGroupEffect(-1, bloomSpeed);
        ui.StartGroupEffect(0, bloomSpeed);
        parts.flow.NextPhase(StartupPhase::DropLoadingPicture);
        return;
    case StartupPhase::DropLoadingPicture:
        if (parts.flow.StateTimer() >= DurationOf(bloomSpeed))
        {
            DropLoadingPicture();
            parts.flow.NextPhase(StartupPhase::ToFirstGroup);
        }
        return;
    case StartupPhase::ToFirstGroup:
        parts.flow.NextPhase(StartupPhase::FirstGroup);
        return;
    default:
        if (parts.flow.Phase().As<StartupPhase>() >= StartupPhase::FirstGroup)
            UpdateLogoGroup();
        return;
    }
}

void CStartup::DropLoadingPicture()
{
    CInterface& ui = *parts.ui;
    CDevice& device = *parts.device;
    // The loading picture has done its work: the splash widgets take the halo
    // picture and hide, and the picture leaves the device.
    for (const CRefPtr<CKMWindow>& widget : ui.List(FormId::Splash, kSplashPictureList))
    {
        if (!widget->sprites.empty())
            widget->sprites[0]->texture = parts.halo;
        widget->SetVisible(0);
    }
    const int loadingIndex = device.FindTexture("Loading");
    if (loadingIndex >= 0)
        device.RemoveTextureAt(loadingIndex);
    loading.image.Reset();
    CRefPtr<CTexture> trophiesPicture = device.GetTextureByName("Trophies");
    if (!trophiesPicture)
        LogText("Unable to Recreate TrophiesTexture (not found)\n");
    else if (trophiesPicture->Recreate(device.device) < 0)
        LogText("Unable to Recreate TrophiesTexture!\n");
}

void CStartup::UpdateLogoGroup()
{
    // Each logo group holds, fades out and hands over to the next one's bloom; after
    // the last the menus come.
    CInterface& ui = *parts.ui;
    const CQuestLayout& layout = parts.layout;
    const float bloomSpeed = layout.splashBloomSpeed;
    const float fadeSpeed = layout.splashFadeSpeed;
    CRefPtr<CKMForm> splashForm = ui.Form(FormId::Splash);
    const int group = LogoGroupOf(parts.flow.Phase().As<StartupPhase>());
    const LogoGroupStep groupStep = LogoGroupStepOf(parts.flow.Phase().As<StartupPhase>());
    const int groups = ui.GroupCount();
    switch (groupStep)
    {
    case LogoGroupStep::GroupHold:
        if (parts.flow.StateTimer() < layout.splashLifeTime)
            return;
        if (group >= groups)
            ui.FadeOutForm(splashForm, fadeSpeed);
        else
            ui.StopGroupEffect(group - 1, fadeSpeed);
        parts.flow.NextPhase(LogoGroupPhase(group, LogoGroupStep::GroupFadeOut));
        return;
    case LogoGroupStep::GroupFadeOut:
        if (parts.flow.StateTimer() < DurationOf(fadeSpeed))
            return;
        if (group >= groups)
        {
            ui.FadeInForm(ui.Form(host.NoProfile() ? FormId::NewProfile : FormId::MainMenu), 2.0f);
            ui.FadeOutForm(splashForm, fadeSpeed);
            parts.flow.Enter(kStateMenus, kPhaseStart);
            host.ScreenLoading();
        }
        else
        {
            ui.StartGroupEffect(group, bloomSpeed);
            parts.flow.NextPhase(LogoGroupPhase(group, LogoGroupStep::GroupBloom));
        }
        return;
    case LogoGroupStep::GroupBloom:
        if (parts.flow.StateTimer() >= DurationOf(bloomSpeed))
            parts.flow.NextPhase(LogoGroupPhase(group + 1, LogoGroupStep::GroupHold));
        return;
    default:
        return;
    }
}

bool CStartup::OnClick(const CScreenClick& click)
{
    return click.stage == ClickStage::Pressed && SkipLogoGroup();
}

bool CStartup::SkipLogoGroup()
{
    // A click or key during the start-up sequence drops the logo group on show.
    const StartupPhase step = parts.flow.Phase().As<StartupPhase>();
    if (parts.flow.State() != kStateStartup || step < StartupPhase::FirstGroup ||
        LogoGroupStepOf(step) != LogoGroupStep::GroupHold)
        return false;
    parts.flow.SetTimer(parts.layout.splashLifeTime);
    return true;
}

void CStartup::ReleasePictures()
{
    loading.image.Reset();
    splash.firstImage.Reset();
    splash.secondImage.Reset();
}
