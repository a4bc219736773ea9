// CGame: the one game object. It owns every manager of the running game (particles,
// sprite lists and batches, fonts and texts, the interface object, sounds and music,
// the tables, the board once it exists), plays the splash pictures, runs the game
// states each frame and turns input into play. The program entry creates it with the
// renderer and holds it through the only long-lived counted handle; PreInit and Init
// fill it, and its destructor releases everything before the renderer goes. The modules
// are its own (callers reach them through the accessors); its state lies in named parts
// (GameParts.h, GameFlow.h), each changed by the steps its comment names. The start-up,
// the menus, the level intros, play, the bonus level, the level statistics, the way
// from a won level to the next, the shop, the quest map and the quest's end are
// screens of their own (Startup.h, MenuScreen.h, LevelIntroScreen.h, PlayScreen.h,
// ChallengeScreen.h, StatisticsScreen.h, LevelEndScreen.h, ShopScreen.h, MapScreen.h,
// QuestEndScreen.h), which keep their parts to themselves; the game holds them, names
// the one that is active for its state (ActiveScreen) and hands that one its frames,
// clicks and commands (GameScreen.h). What lies over every screen is the game's: the
// pause menu, the options, the message box, the close box, and the Hall of Trophies
// (TrophyScreen.h), which takes every frame and its Close whatever screen is active.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/LevelParams.h"
#include "engine/DataFolders.h"
#include "engine/RefPtr.h"
#include "game/ChallengeScreen.h"
#include "game/Frame.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "game/GameParts.h"
#include "game/GameScreen.h"
#include "game/LevelEndScreen.h"
#include "game/LevelIntroScreen.h"
#include "game/MapScreen.h"
#include "game/MenuScreen.h"
#include "game/PlayScreen.h"
#include "game/QuestEndScreen.h"
#include "game/QuestKeeper.h"
#include "game/ShopScreen.h"
#include "game/Startup.h"
#include "game/StatisticsScreen.h"
#include "game/TrophyScreen.h"
#include "saves/HighScores.h"
#include "saves/TutorialTips.h"
#include "ui/CommandIds.h"
#include "game/Options.h"
#include "platform/win32.h"
#include "hud/QuestLayout.h"

class CBackgroundManager;
class CCap;
struct CPlayFieldEvent;
class CBestResults;
class CCapsManager;
class CDevice;
class CFont;
class CIndexBuffer;
class CInterface;
enum class FormId : int;
class CLossEffect;
class CMusic;
class CParticleSystemsManager;
class CPlayField;
class CPlayerSettings;
class CQuestSave;
class CRenderer;
class CShop;
class CSoundBank;
class CSoundConversion;
class CSpriteBatch;
class CSpriteList;
class CStarEffect;
class CText;
class CTextSet;
class CTexture;
class CTrophies;
class CVertexBuffer;

// What the interface's key handling answers when the new-profile dialog made a profile.
constexpr int kProfileCreated = 3;

// How a move's frames run: in play, a frame at a time with all they show; at a way out,
// at once, where nothing they would show is started (no pop-up, flash or award effect,
// no tip, no shuffle for a board without moves) and an award's end is applied as it
// is won.
enum class MovePace
{
    InPlay,
    AtOnce,
};

// The fourteen shared effect pictures and the ten screen pictures, in member order.
enum
{
    kTexStarParticle,
    kTexLightning,
    kTexSpark,
    kTexSand,
    kTexCloud,
    kTexSmallSand,
    kTexHalo1,
    kTexRing,
    kTexSpellFuzzy,
    kTexFireCloud,
    kTexTwirl,
    kTexFlare,
    kTexStarSand,
    kTexJungleFlash,
    kEffectTextureCount
};
enum
{
    kTexFrame,
    kTexFrameBack,
    kTexSelector,
    kTexSandbox,
    kTexSandboxGlass,
    kTexSandboxFront,
    kTexScoreFrenzyStar,
    kTexGemProgress,
    kTexBigStar,
    kTexShopPointer,
    kScreenTextureCount
};

class CGame : private IMapHost,
              private IStartupHost,
              private IQuestEndHost,
              private ILevelIntroHost,
              private IMenuHost
{
public:
    explicit CGame(CRefPtr<CRenderer> renderer);
    ~CGame();
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    bool PreInit(HWND window, HINSTANCE instance);
    bool Init(HWND window, HINSTANCE instance);
    // When the splash ends in the middle of the first run's sound conversion, the
    // conversion runs to its end first: its messages keep lines of their own, ahead
    // of Init's line in the log.
    void FinishSoundConversion() { startup.FinishSoundConversion(); }
    // The work of one of Init's loading steps: the modules it makes. The start-up
    // runs the steps in their order.
    LoadingResult RunInitStep(LoadingStep step) override;
    // The first run's sound conversion is under way.
    bool ConvertingSounds() const { return soundConversion != nullptr; }
    // The splash, the loading and the start-up state (Startup.h): PreInit, the program
    // entry, Init and the frame drive them.
    CStartup& Startup() { return startup; }
    int LoadAdditionalFonts();

    // One frame: the splash sequence before Init, else the update of every animation,
    // the mouse, the interface's events, the state machine and the renderer's frame.
    int Frame(float elapsed, int render, int minimised);

    // Input handlers: 1 asks the program to close.
    int OnKeyDown(WPARAM key);
    int OnKeyUp(WPARAM key);
    int OnChar(WPARAM ch);
    int OnLButtonDown(int x, int y, WPARAM keys);
    int OnLButtonUp(int x, int y, WPARAM keys);
    int OnRButtonDown(int x, int y, WPARAM keys);
    int OnRButtonUp(int x, int y, WPARAM keys);
    void SetFps(float value);
    void ToggleFps();
    // The window is closing (the close box, a stop signal, the display lost): the
    // keeper keeps what the player has won.
    void SaveOnExit();

    int SwapPanelTextures(int shopOpening, int keep);
    // A screen or a level is loading, its first picture not shown yet: the device's long
    // upkeep goes into the load rather than into a frame of play.
    void ScreenLoading() override;
    // Whether a screen loaded since the last ask: the loop leaves the load's time out of
    // the next frame's step.
    bool TakeScreenLoaded()
    {
        const bool loaded = screenLoaded;
        screenLoaded = false;
        return loaded;
    }
    // A screen opens over the level (the pause menu, the Hall of Trophies, the story's
    // pages over the scene): the level's pictures stay ready for the way back, however
    // long it shows.
    void ScreenOverLevel() override;
    // With the frame statistics on, marks a moment of the game among the frames' times.
    void MarkStatistics(const char* what) override;

    // Level start (LevelStart.cpp).
    int NewQuestFromMenu(int hard) override;
    int StartNewQuest(int hard);
    void StartLevel(int level) override;
    void ContinueQuest() override;
    void RestartLevelFromSave();
    void EndTutorial(int showMessage);
    int LevelNumber() const { return levelParams.level; }
    std::string PlayerFolder() const;

    // Input helpers and predicates (Input.cpp).
    static int IsDelayedTutorialKind(TutorialTip kind);
    int CanPause() const;
    // A level's board at rest in normal play, taking input, with nothing under way (no
    // token moving, no event waiting, no sand falling): the quest record is taken only then.
    int IsPlayQuiet() const;
    // The same board at rest, its input taken or held (the pause menu, a screen over it).
    bool IsBoardAtRest() const;
    // The tokens stand still with no board event waiting, whatever the glass does: the
    // points of the moves so far are final.
    bool AreTokensAtRest() const;
    // Sand on its way into the glass: poured by a match and not landed yet.
    bool IsSandFalling() const;
    // That sand lands in the glass at once, where it was falling to (not while the glass
    // pours out in a frenzy, which lands none).
    void LandFallingSand();
    void EnterLevelIntroWait() override;
    int SwitchSceneForLevel(int oldLevel, int newLevel) override;
    void BlinkQuestIndicator1(float step);
    void BlinkQuestIndicator2(float step);
    int SubmitHighScore(int score);
    // The score of the quest run `id` in the high-score table.
    int SubmitHighScore(int score, const GUID& id);
    // The level-end trophies checked against the quest's values, queued into the game's
    // trophies, or into `store` (a copy checked ahead of the statistics).
    int CheckTrophies();
    int CheckTrophies(CTrophies& store);
    // The end of a bonus level checks them too, but for the seconds left: those are the
    // level's own, checked when its results were summed up (a bonus level continued
    // from a save has no results of this run to take them from).
    int CheckBonusLevelTrophies();
    int CheckPlayTrophies(int flag);
    void FinishQuest();
    // What a point does with the token held, for a click and a drag alike: on one of
    // its four neighbours it swaps there when the board and the tip let it; the token's
    // own cell, a diagonal or a cell further off is no neighbour (a click picks anew
    // there); off the board, or outside the quest, nothing.
    enum class HeldSwap
    {
        NoneHeld,
        OffBoard,
        NotANeighbour,
        Refused,
        Made,
    };
    HeldSwap SwapHeldTokenAt(float x, float y);
    // The click on the board: a swap of the token held, or a token picked.
    int PickOrSwapAt(float x, float y);
    int GetVideoMode() const;
    void ShowVideoMode(int mode);
    int GetVideoOptionsAvailable(int mode) const;
    // The window size the Options screen's high-resolution label names for `mode`: the
    // window's own when it is in high resolution, else the size a switch to it gives;
    // (0, 0) when the label names no size (full screen, a single window size).
    std::pair<UINT, UINT> HighResolutionSize(int mode) const;
    int ToggleVideoOption(int mode, int option) const;
    int SwitchVideoMode(int mode);
    void TogglePauseMenu();

    // Commands by widget id (CommandDispatch.cpp): 1 closes the program. The play
    // screens' own commands go to the screen active in the sub-state.
    int MenuCommand(int id);
    int PlayCommand(int id);
    void OpenOptions(FormId from, float speed) override;
    void CloseOptions(FormId to, float speed) override;
    // The player picked in the players' list (or just made) becomes the current one.
    void TakeSelectedPlayer() override;
    // The Hall of Trophies has closed: the awards kept, the screen under it back.
    void CloseTrophies();

    // The play update (PlayUpdate.cpp).
    int Update(float dt);
    void HandleBoardEvent(const CPlayFieldEvent& event, MovePace pace = MovePace::InPlay);
    // A way out while a move runs: the board's frames run at once at a fixed step
    // (RunMoveFrame at once), nothing drawn or heard, the clock standing, until the board
    // rests (true) or the move wins the level (the level complete sub-state). A board
    // left with no move is not shuffled here: the level shuffles it when it is played
    // again.
    bool FinishMoveAtOnce();
    // A way out under a loss: the glass pouring out in a frenzy pours out at once as the
    // frames of a move finished at once pour it (unseen, unheard; the golden star the pour
    // fills is the player's, its award ended), the board under the loss left as it stands.
    // False when no frenzy pours.
    bool PourFrenzyOutAtOnce();
    // The effects of play that only the play update runs to their end (the golden star's
    // award, the loss's heart and its pause) end now, nothing of them left showing: the
    // way to the menus leaves none busy.
    void CutPlayEffects();
    // A level in play (PlayScreen.h): the play update hands it the frames of normal
    // play, the life lost and the game over; the commands its hint and shuffle.
    CPlayScreen& PlayScreen() { return playScreen; }
    const CPlayScreen& PlayScreen() const { return playScreen; }
    // Steps of leaving play that the play screen's life lost and game over share with
    // the quest left. The steps that close a level (its results, the quest left, a life
    // lost, the game over) go on only once the tokens sent off the board have gone.
    bool TokensLeaving() const;
    void LeavePlay();
    void ClearBoardUnderTheBox();
    void ClearBoardForMenus();

    // Panels (GamePanels.cpp). A life earned by the score: at once, its ring is not shown.
    void CheckExtraLife(MovePace pace = MovePace::InPlay);
    void ShuffleBoard(float time);

    // Leaving a level and the player's files (SaveSlots.cpp); the quest's progress is
    // the keeper's (QuestKeeper.h).
    CQuestKeeper& Keeper() { return keeper; }
    const CQuestKeeper& Keeper() const { return keeper; }
    void SaveAndLeaveLevel(int saveOnly) override;
    // The pause menu's Main Menu: the level put to rest and the quest saved.
    void ResetLevelFromRecord();
    bool SaveDisplaySettings();
    // The player's trophies; a "Trophies.dat" or "Settings.ini" that is there but cannot
    // be read is told to the player, and a "Settings.ini" that no save could replace is
    // set aside for a fresh one, as is a folder or a pipe in place of any player's file
    // or shared table (all of them told in one box).
    void LoadPlayerRecords();
    // True when the player's "Settings.ini" could not be read at all: then it is set
    // aside (or could not be) and the player told so.
    bool SetAsidePlayerSettings();
    // A message box with news about the player's files, once a run for each text.
    void TellPlayer(const std::string& text);
    // Each writes one file of the player's and reports a failure (log and message
    // box); what was not written stays in memory. False on failure.
    bool SaveHighScores();
    bool SaveGameOptions();
    // The won level's best results saved where the level summary entered them; a won
    // quest's record (when given) entered first, as after a stop before its end.
    bool KeepLevelBests(const CQuestSave* won);
    bool SaveSoundOptions();

    // Tutorials, game over and the trophies screen (Tutorials.cpp).
    int IsTutorialPick(const CRefPtr<CCap>& token) const;
    void AdvanceTutorialPick(const CRefPtr<CCap>& token);
    // A swap onto (col, row): the first only asks whether a tip of several pages lets it
    // be made (with the tutorial's pick lock on); the second is the tip's own check,
    // which moves the tip on or ends it, and refuses with 0.
    int IsTutorialSwapAllowed(int col, int row) const;
    int CheckTutorialSwap(int col, int row);
    void ShowTutorialStep(TutorialTip kind, int step);
    int StartGameOver();
    void ShowTrophies(int open) override;
    // The menus take over from a finished quest: the keeper lets its record go.
    void QuestLeftForMenus() override;

    // The bonus level's screen (ChallengeScreen.h): the commands open it, the play
    // update and the input hand it its frames, events and clicks.
    CChallengeScreen& ChallengeScreen() { return challengeScreen; }
    CLevelIntroScreen& LevelIntro() { return levelIntroScreen; }
    // The won level's statistics (StatisticsScreen.h): the level's end sums the level
    // up, the play update runs their steps and a click finishes them.
    CStatisticsScreen& StatisticsScreen() { return statisticsScreen; }
    // The shop between levels (ShopScreen.h): the way after a won level opens it, the
    // play update runs it.
    CShopScreen& ShopScreen() { return shopScreen; }
    const CShopScreen& ShopScreen() const { return shopScreen; }
    // The steps from a won level to the next (LevelEndScreen.h): the board's win
    // completes the level, the play update runs its frames, the statistics' Continue
    // and the click on the map or the newspaper go on through it.
    CLevelEndScreen& LevelEndScreen() { return levelEndScreen; }
    // The quest map between the shop and the next level (MapScreen.h): leaving the
    // shop opens it.
    CMapScreen& MapScreen() { return mapScreen; }
    // The screen that takes the frames, clicks and commands in the game's state and
    // sub-state; none before Init has ended.
    IGameScreen* ActiveScreen();
    // The screen of a sub-state of the playing state.
    IGameScreen* PlayingScreen(int32_t subState);
    // Steps of the play screen that the bonus level's end shares: the play panels
    // hide, and the totems beside the board and their plinth go with the screen.
    void HidePlayPanels();
    void FadeOutTotems();

    // The mouse in game units: x -512..512 across the 4:3 area, y 384 (top) .. -384.
    void PolledMouse(float* x, float* y) const;
    // A point of the window's client area (a button message's) in game units.
    void ClientPointToGame(int clientX, int clientY, float* x, float* y) const;
    static void MapCursor(int cursorX, int cursorY, int clientWidth, int clientHeight, float* x, float* y);

    // The last message of the error list, or "Unknown Error!".
    std::string LastError() const;
    void AddError(const std::string& message) override;

    // Test seams of the frame, shared by every game object; none by default.
    struct Hooks
    {
        // Called with the game just before each present.
        void (*beforePresent)(CGame& game) = nullptr;
        // A frame whose picture nobody looks at is not drawn when this says so.
        bool (*skipDrawing)(CGame& game) = nullptr;
    };
    static Hooks& GetHooks();
    // Shows the frame drawn, after the hook that looks at it.
    void Present() override;

    // The game's modules, made by Init (the renderer comes from the program entry) and
    // released by the destructor; empty until made. Callers use a module through its
    // handle, or an embedded one (folders, tables, level parameters) by reference; only
    // the game replaces a module (tests through the seams below).
    const CRefPtr<CDevice>& Device() const { return device; }
    const CRefPtr<CRenderer>& Renderer() const { return renderer; }
    CDataFolders& Folders() { return folders; }
    const CDataFolders& Folders() const { return folders; }
    const CQuestLayout& QuestLayout() const { return questLayout; }
    const CRefPtr<CParticleSystemsManager>& Particles(int layer) const { return particles[layer]; }
    const CRefPtr<CVertexBuffer>& ParticleVertexBuffer() const { return particleVertexBuffer; }
    const CRefPtr<CIndexBuffer>& ParticleIndexBuffer() const { return particleIndexBuffer; }
    const CRefPtr<CSpriteBatch>& SpriteBatch(int which) const { return spriteBatches[which]; }
    // The trophy award's sprite batch and particle manager, which the frame draws over
    // the forms; the panels' pops, sparkles and bursts share them. Its sprite lists: the
    // award's over the forms, the backdrop's over the board and under the forms.
    static constexpr int kAwardBatch = 2, kAwardParticles = 5, kAwardList = 3, kBackdropList = 1;
    const CRefPtr<CSpriteList>& SpriteList(int which) const { return spriteLists[which]; }
    const CRefPtr<CTexture>& ScreenTexture(int which) const { return screenTextures[which]; }
    const CRefPtr<CTexture>& EffectTexture(int which) const { return effectTextures[which]; }
    const std::vector<CRefPtr<CFont>>& Fonts() const { return fonts; }
    const CRefPtr<CTextSet>& TextSet() const { return textSet; }
    const CRefPtr<CInterface>& Ui() const { return ui; }
    CHiscoresTable& Hiscores() { return hiscores; }
    const CHiscoresTable& Hiscores() const { return hiscores; }
    const CRefPtr<CMusic>& Music() const { return music; }
    const CRefPtr<CSoundBank>& SoundBank() const { return soundBank; }
    // The quest record, read only: the keeper's verbs change it.
    const CQuestSave* QuestSave() const { return keeper.Record(); }
    const CRefPtr<CPlayerSettings>& Player() const { return player; }
    const CRefPtr<CCapsManager>& Caps() const { return caps; }
    const CRefPtr<CPlayField>& Board() const { return board; }
    const CRefPtr<CBackgroundManager>& Backgrounds() const { return backgrounds; }
    // The parameters of the level in play, which the board reads at its resets.
    CLevelParams& LevelParams() { return levelParams; }
    const CLevelParams& LevelParams() const { return levelParams; }
    const CRefPtr<CShop>& Shop() const { return shop; }
    const CRefPtr<CStarEffect>& StarEffect() const { return starEffect; }
    const CRefPtr<CLossEffect>& LossEffect() const { return lossEffect; }
    const CRefPtr<CBestResults>& BestScores() const { return bestScores; }
    const CRefPtr<CBestResults>& BestTimes() const { return bestTimes; }
    const CRefPtr<CTrophies>& Trophies() const { return trophies; }
    // The Hall of Trophies (TrophyScreen.h), over whichever screen opened it: the frame
    // hands it every frame and the commands its Close.
    CTrophyScreen& TrophyScreen() { return trophyScreen; }

    // The messages the loaders added (the last one is shown when a start fails).
    const std::vector<std::string>& Errors() const { return errors; }
    // The FPS display (F5) and the last rate measured.
    int32_t FpsShown() const { return fpsShown; }
    float Fps() const { return fps; }
    // Init has ended: the device's cursor may show.
    int32_t InitComplete() const { return initComplete; }
    // Init has saved the display's own gamma ramp: only a saved ramp is ever put back.
    int32_t GammaSaved() const { return gammaSaved; }
    // Init found no profile of the configured name: the start-up asks for a new one.
    int32_t NoProfile() const override { return noProfile; }

    // A play field on the game's layout, folders, level parameters and sand setting.
    CRefPtr<CPlayField> NewPlayField(CRefPtr<CCapsManager> tokenLooks);
    // Test seams: a test without a window or device fits the game out with modules of
    // its own making, each in place of the game's module of its kind.
    void AdoptForTest(CRefPtr<CPlayField> module) { board = std::move(module); }
    void AdoptForTest(CRefPtr<CInterface> module) { ui = std::move(module); }
    void AdoptForTest(CRefPtr<CShop> module) { shop = std::move(module); }
    void AdoptForTest(CRefPtr<CStarEffect> module) { starEffect = std::move(module); }
    void AdoptForTest(CRefPtr<CLossEffect> module) { lossEffect = std::move(module); }
    void AdoptForTest(CRefPtr<CPlayerSettings> module) { player = std::move(module); }
    void AdoptForTest(CRefPtr<CBackgroundManager> module) { backgrounds = std::move(module); }
    void AdoptForTest(CRefPtr<CTrophies> module) { trophies = std::move(module); }
    void AdoptForTest(CRefPtr<CBestResults> times, CRefPtr<CBestResults> scores)
    {
        bestTimes = std::move(times);
        bestScores = std::move(scores);
    }
    void AdoptForTest(CRefPtr<CVertexBuffer> module) { particleVertexBuffer = std::move(module); }
    void AdoptForTest(CRefPtr<CIndexBuffer> module) { particleIndexBuffer = std::move(module); }
    void AdoptForTest(int layer, CRefPtr<CParticleSystemsManager> module) { particles[layer] = std::move(module); }
    void AdoptForTest(int which, CRefPtr<CSpriteBatch> module) { spriteBatches[which] = std::move(module); }
    void AdoptForTest(int which, CRefPtr<CSpriteList> module) { spriteLists[which] = std::move(module); }
    void AdoptScreenTextureForTest(int which, CRefPtr<CTexture> picture) { screenTextures[which] = std::move(picture); }

    // The player's option blocks: [Graphics], [Sound] and [Game] of the options file.
    CGraphicsOptions graphicsOptions;
    CSoundOptions soundOptions;
    CGameOptions gameOptions;

    // The game's state in parts (GameParts.h and GameFlow.h say who changes each).
    CDisplayState display;
    CVideoModeChoice videoModes;
    CPointer pointer;

    // The state machine: state, sub-state, phase and state timer.
    CGameFlow flow;
    // The quest in play (its lives and statistics are the keeper's).
    CQuestProgress quest;

    // Moves to the next phase of the current sequence with its timer at 0.
    template <class Phase>
    void NextPhase(Phase next)
    {
        flow.NextPhase(next);
    }
    template <class Phase>
    bool PhaseIs(Phase which) const
    {
        return flow.PhaseIs(which);
    }

private:
    std::vector<std::string> errors;
    int32_t fpsShown = 0;
    float fps = 0.0f;
    int32_t initComplete = 0;
    int32_t gammaSaved = 0;
    int32_t noProfile = 0;
    // What TellPlayer has shown this run.
    std::vector<std::string> toldPlayer;
    // The first time the main menu takes input is logged (once a run).
    bool mainMenuReadyLogged = false;
    // A screen loaded since the loop last asked (TakeScreenLoaded).
    bool screenLoaded = false;
    // The board's sand-glass setting, read at every reset of normal play: the glass runs.
    float sandFillRate = 1.0f;
    // The two blinking indicators of the quest form.
    float blinkTimers[2] = {0.0f, 0.0f};

    // The modules, in the order the destructor releases them backwards.
    CRefPtr<CDevice> device;
    CRefPtr<CRenderer> renderer;
    // What the frame draws above the engine's own layers, filled as start-up makes it.
    GameFrameModules frameModules;
    CDataFolders folders;
    CQuestLayout questLayout;
    CRefPtr<CText> fpsText;
    CRefPtr<CVertexBuffer> particleVertexBuffer;
    CRefPtr<CIndexBuffer> particleIndexBuffer;
    CRefPtr<CParticleSystemsManager> particles[6];
    CRefPtr<CTexture> effectTextures[kEffectTextureCount];
    CRefPtr<CSpriteBatch> spriteBatches[3];
    CRefPtr<CFont> mainFont;
    std::vector<CRefPtr<CFont>> fonts;
    CRefPtr<CTextSet> textSet;
    CRefPtr<CInterface> ui;
    CHiscoresTable hiscores;
    CRefPtr<CMusic> music;
    CRefPtr<CSoundBank> soundBank;
    CRefPtr<CSpriteList> spriteLists[4];
    CRefPtr<CPlayerSettings> player;
    CRefPtr<CCapsManager> caps;
    CRefPtr<CTexture> screenTextures[kScreenTextureCount];
    CRefPtr<CPlayField> board;
    CRefPtr<CBackgroundManager> backgrounds;
    CLevelParams levelParams;
    CRefPtr<CShop> shop;
    CRefPtr<CStarEffect> starEffect;
    CRefPtr<CLossEffect> lossEffect;
    CRefPtr<CBestResults> bestScores;
    CRefPtr<CBestResults> bestTimes;
    CRefPtr<CTrophies> trophies;
    CTrophyScreen trophyScreen;  // shows `trophies`
    CChallengeScreen challengeScreen{*this};
    CStartup startup{CStartupParts{flow, device, renderer, ui, folders, questLayout, effectTextures[kTexHalo1]},
                     *this};
    CStatisticsScreen statisticsScreen{*this};
    CPlayScreen playScreen{*this};
    CShopScreen shopScreen{*this};
    CLevelEndScreen levelEndScreen{*this};
    CMenuScreen menuScreen{CMenuParts{quest, ui, player, backgrounds, pointer}, *this};
    CLevelIntroScreen levelIntroScreen{
        CLevelIntroParts{flow, quest, levelParams, pointer, ui, board, soundBank, music}, *this};
    CQuestEndScreen questEndScreen{CQuestEndParts{flow, quest, ui, board, soundBank, music, backgrounds}, *this};
    CMapScreen mapScreen{CMapParts{flow, ui, levelParams, questLayout, spriteBatches[kAwardBatch],
                                   effectTextures[kTexHalo1], soundBank},
                         *this};
    CQuestKeeper keeper{KeeperParts()};
    // The first run's sound conversion, from the sound bank's start to the sounds' load.
    std::unique_ptr<CSoundConversion> soundConversion;

    // What the keeper of the quest is built from: the game's parts it reads, all made
    // before it.
    QuestKeeperParts KeeperParts();
    // Every way out (SaveSlots.cpp): the keeper is told where the player stands, a won
    // level not saved yet summed up first, and keeps what was won there.
    void KeepWhatWasWon();
    // The level-end trophies from the completed run to `lastTrophy`, queued into `store`.
    int CheckLevelEndTrophies(CTrophies& store, uint32_t lastTrophy);
    // Steps of resuming a quest from its record (LevelStart.cpp): a continue, and a
    // retry, which goes back through the shop before the level.
    void ResumeFromRecord();
    void ResumeScene(int level, bool levelShown);
    void ResumeBoardFill(bool inShop);
    void ResumeLevelContent(const CQuestSave& record, bool inShop);

    // Steps of the play update (PlayUpdate.cpp).
    void SwapHeldTokenUnderPointer();
    // What a move owes the quest, in one place: the play update runs it every frame and
    // the finish at a way out runs it at once, so that both keep the same. One frame of
    // the board; its events (the score and an extra life, the combo's best, the frenzy,
    // the clock bonus, the level won, the golden star; the shuffle of a board without
    // moves and the tips in play only); the awards of a board at rest (in play the Hall
    // of Trophies opens on them, at once they are queued); the golden star's award (in
    // play its effect runs to its end, at once it ends as it comes, its end applied: the
    // glass's sand no longer falls in this level, the board's input opens).
    void RunMoveFrame(float dt, MovePace pace);
    void HandleBoardEvents(MovePace pace);
    void AwardMoveTrophies(MovePace pace);
    void RunStarAward(float dt, MovePace pace);
    void EndStarAward();
    void WinSandGlassStar(MovePace pace);
    // The frenzy's note, sound and the flash over the glass.
    void ShowFrenzy();
    // Play commands (CommandDispatch.cpp).
    void OpenGameMenu();
    void MakeShop();
    // The press's widget records that the game answers itself (the pause button, the
    // tutorial's close, the options' checkboxes and scrollers); false when the press
    // goes no further.
    bool TakePress(CScreenClick& press);
    // The screen that asked the question the message box shows: its answer goes there.
    IGameScreen* MessageAsker(int code);

    void UpdateAnimations(float step);
    void HandleInterfaceEvents(float step);
    // What the menus ask of the game.
    bool FindSavedQuest(int& level, int& hardMode) override;
    void DiscardSavedQuest() override;
    void ContinueChosen() override;
    // What the level intro asks of the game.
    float ClockShare() const override;
    int32_t QuestLives() const override { return keeper.Lives(); }
    void IntroLevelStarted() override;
    void OpenResumedShop() override;
    // A level is loading (its board, scene and quest set up): the device's long upkeep,
    // then its drawing made ready (PrepareLevelDrawing).
    void LevelLoading() override;
    // The pictures the level's play, its title, quest panel and tips draw are read and
    // held, and its frame is drawn once where nobody sees it, so that the rasteriser
    // compiles the states it draws now: the map's fade-out, the title's and the first
    // seconds of play then read and compile nothing.
    void PrepareLevelDrawing();
    void PreparePlayPictures();
    void WarmUpDrawing();
    void RenderAndPresent();
    bool MakeParticleBuffers();
    bool FinishInit();
    // Steps of Init (GameInit.cpp), in their order; the bool ones stop the start on failure.
    void ReadOptions();
    void MakeEffectManagers();
    bool LoadFonts();
    void MakeTextSet();
    void LoadResultTables();
    // The chosen player's quest files, trophies and settings, as LoadPlayerRecords reads them.
    void ReadPlayerRecords();
    bool MakeInterface();
    bool MakeCaps();
    bool MakeBoard();
    bool MakeGemBar();
    void MakeBoardEffects();
    void MakeSandGlass();
    void RestoreSand(const CQuestSave& record);
    // The flash of the Spark over the sand glass when a score frenzy starts.
    void FlashSandGlass(const CPlayField& field);
    bool MakeBonuses();
    bool MakeTotems();
    void MakePopups();
    void MakeHudEffects();
    void MakeBackgrounds();
    void StartSounds();
    bool ConvertNextSound();
    void LoadSounds();
    void StartMusic();
    void MakeFpsText();
    bool MakeCursor();
    void EnterStartup();
    void MakeTrophies();
    bool LoadTextureTable();
    void SelectPlayer();
};
