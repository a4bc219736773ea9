// CStartup: the game's way from the window to the menus: the two splash pictures,
// Init's loading a step at a time (under the splash's holds, then behind the loading
// screen) and the start-up state's logo groups. The game object owns it; PreInit, the
// program entry, Init and the frame drive it through its verbs, and it keeps the
// splash and the loading to itself. The work of each loading step (the modules it
// makes) is the game's: the start-up is built from the parts of the game it reads and
// asks the game through IStartupHost for the rest.
#pragma once

#include <cstdint>
#include <string>

#include "engine/RefPtr.h"
#include "game/GamePhases.h"
#include "game/GameScreen.h"

class CDataFolders;
class CDevice;
class CGameFlow;
class CInterface;
class CQuestLayout;
class CRenderer;
class CTexture;

// What the frame returns.
enum
{
    kFrameGoOn = 0,
    kFrameRunInit = 4,  // the splash sequence has ended: Init must run now
};

// Init's loading steps, in their order: everything up to the sounds, none of which
// shows, plays or changes the display.
enum class LoadingStep : int32_t
{
    Options,
    LoadingPicture,
    QuestLayout,
    Textures,
    EffectManagers,
    Fonts,
    Tables,
    Interface,
    Caps,
    Board,
    Popups,
    ShopAndEffects,
    Backgrounds,
    SoundBank,
    SoundConversion,
    Sounds,
    Done,
};

// How one loading step went: done, to be run again (the sound conversion goes a few
// sounds at a time), or failed (the start stops).
enum class LoadingResult
{
    Done,
    Again,
    Failed,
};

// The two splash pictures shown before Init. PreInit loads the pictures, the program
// entry starts the sequence and the frame's splash steps run it to its end.
struct CSplash
{
    int32_t secondImagePresent = 0;
    int32_t firstImagePresent = 0;
    CRefPtr<CTexture> secondImage;
    CRefPtr<CTexture> firstImage;
    SplashPhase phase = SplashPhase::FirstFadeIn;
    float timer = 0.0f;
    int32_t running = 0;
};

// Init's loading, a step at a time. The program entry lets it run in the splash's
// holds, where the picture stands still; what is left runs when the splash ends. Only
// the loading steps change it; the start-up state drops the picture.
struct CLoading
{
    CRefPtr<CTexture> image;
    int32_t duringSplash = 0;
    LoadingStep step = LoadingStep::Options;  // the next to run
    int32_t failed = 0;
    // Stopped short by a close asked for while it ran: the game only closes.
    int32_t stopped = 0;
    // The last progress the loading reached; below 0 before the first.
    float progress = -1.0f;
};

// What the start-up asks of the game that owns it.
class IStartupHost
{
public:
    virtual ~IStartupHost() = default;
    // The work of one of Init's loading steps: the modules it makes.
    virtual LoadingResult RunInitStep(LoadingStep step) = 0;
    // Shows the frame drawn.
    virtual void Present() = 0;
    // A message for the game's error list (the last one is shown when the start fails).
    virtual void AddError(const std::string& message) = 0;
    // Init found no profile of the configured name: the menus open on a new one.
    virtual int32_t NoProfile() const = 0;
    // The menus are loading, their first picture not shown yet.
    virtual void ScreenLoading() = 0;
};

// The parts of the game the start-up reads and moves: the state machine, the display
// it draws on, the interface with the "Splash" form, the folders, the quest screen's
// layout (the logo groups' timing) and the halo of the logo blooms. The handles are
// the game's own: the modules Init makes as the loading runs are the ones it sees.
struct CStartupParts
{
    CGameFlow& flow;
    const CRefPtr<CDevice>& device;
    const CRefPtr<CRenderer>& renderer;
    const CRefPtr<CInterface>& ui;
    const CDataFolders& folders;
    const CQuestLayout& layout;
    const CRefPtr<CTexture>& halo;
};

class CStartup : public IGameScreen
{
public:
    CStartup(const CStartupParts& parts, IStartupHost& host) : parts(parts), host(host) {}
    CStartup(const CStartup&) = delete;
    CStartup& operator=(const CStartup&) = delete;

    // PreInit: the splash pictures the game folder has.
    void LoadSplashPictures();
    // The program entry, after PreInit: the splash starts when there is a picture to
    // show, and Init's loading runs in its holds. False when there is none: Init runs
    // at once.
    bool StartSplash();
    bool SplashRunning() const { return splash.running != 0; }
    SplashPhase SplashStep() const { return splash.phase; }
    // One frame of the splash: kFrameRunInit once it has ended, when Init must run.
    int RunSplash(float elapsed);

    // Init: what the splash's holds have loaded is on the loading screen at once, and
    // the rest loads; false when a step failed. A close asked for meanwhile stops it
    // between steps (Stopped), with nothing failed.
    bool LoadRest();
    bool Stopped() const { return loading.stopped != 0; }
    // Whether a close waits in the window's messages, left there for the message loop.
    static bool CloseAsked();
    // When the splash ends in the middle of the first run's sound conversion, the
    // conversion runs to its end first.
    void FinishSoundConversion();
    // The loading screen at a progress: drawn, and shown unless the splash is over it.
    void ShowLoading(float progress);
    LoadingStep NextStep() const { return loading.step; }
    // The last progress the loading reached; below 0 before the first.
    float Progress() const { return loading.progress; }
    // The loading picture, until the start-up state drops it.
    const CRefPtr<CTexture>& LoadingPicture() const { return loading.image; }

    // One frame of the start-up state: the logo groups, then the menus.
    void Update(float step) override;
    // A press drops the logo group on show.
    bool OnClick(const CScreenClick& click) override;
    bool OnCommand(int) override { return false; }
    // A click or key during the start-up state drops the logo group on show.
    bool SkipLogoGroup();
    // The pictures leave before the device does.
    void ReleasePictures();

private:
    friend struct StartupTestState;

    CStartupParts parts;
    IStartupHost& host;
    CSplash splash;
    CLoading loading;

    void DrawSplash(const CRefPtr<CTexture>& picture, float level);
    int EndSplash();
    bool LoadDuringSplash();
    // Runs the next loading step; false once all are done or one has failed.
    bool RunLoadingStep();
    bool LoadingDone() const;
    bool LoadPicture();
    void DropLoadingPicture();
    void UpdateLogoGroup();
};
