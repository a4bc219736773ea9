// CLevelIntroScreen: the way into a level: the intro's pages before a quest's first
// level (or the level a quest continues at), the level's title over its board until
// play starts, and the short wait before a quest continued at the shop opens it. The
// game object owns it and hands it the level-intro states and the playing state's
// next-level intro; the level starts enter them. It is built from the parts of the
// game it reads and asks the game through ILevelIntroHost for the rest.
#pragma once

#include <cstdint>

#include "engine/RefPtr.h"
#include "game/GameScreen.h"

class CGameFlow;
class CInterface;
class CLevelParams;
class CMusic;
class CPlayField;
class CSoundBank;
struct CPointer;
struct CQuestProgress;

// What the level intro asks of the game that owns it.
class ILevelIntroHost
{
public:
    virtual ~ILevelIntroHost() = default;
    // The share of the level's clock still left, for the quest panel's gauge.
    virtual float ClockShare() const = 0;
    // The lives the quest's keeper holds, for the quest panel's counter and icons.
    virtual int32_t QuestLives() const = 0;
    // The first level of the intro has taken input: a quest loaded into it is no
    // longer held as the file has it.
    virtual void IntroLevelStarted() = 0;
    // A quest continued at the shop: the shop opens, or first the bonus level the
    // quest was saved before.
    virtual void OpenResumedShop() = 0;
    // With the frame statistics on, marks a moment (the level taking input) among the
    // frames' times: the performance script measures a level from it.
    virtual void MarkStatistics(const char*) {}
    // The story's pages open over the location's scene: the scene's pictures stay ready
    // for the pages' closing, however long they show.
    virtual void ScreenOverLevel() {}
    // The story closed over the first level, its title not shown yet: the level's
    // drawing is made ready now, in one frame.
    virtual void LevelLoading() = 0;
};

// The parts of the game the level intro reads and moves: the state machine, the
// quest (its mode), the level's parameters, the pointer, the interface, the
// board, the sounds and the music. The handles are the game's own.
struct CLevelIntroParts
{
    CGameFlow& flow;
    const CQuestProgress& quest;
    const CLevelParams& levelParams;
    const CPointer& pointer;
    const CRefPtr<CInterface>& ui;
    const CRefPtr<CPlayField>& board;
    const CRefPtr<CSoundBank>& sounds;
    const CRefPtr<CMusic>& music;
};

class CLevelIntroScreen : public IGameScreen
{
public:
    CLevelIntroScreen(const CLevelIntroParts& parts, ILevelIntroHost& host) : parts(parts), host(host) {}
    CLevelIntroScreen(const CLevelIntroScreen&) = delete;
    CLevelIntroScreen& operator=(const CLevelIntroScreen&) = delete;

    // One frame of the level intro, of the wait before a continued quest's shop, or
    // of the next level's intro in play.
    void Update(float dt) override;
    // A press turns the intro's page.
    bool OnClick(const CScreenClick& click) override;
    bool OnCommand(int) override { return false; }
    // A key skips every intro page left; false when no page is up.
    bool SkipPages();
    // The "Intro" form has faded out: the level's title comes up.
    void IntroClosed();
    // The quest's side panel as a level shows it: the player's totems on their plinth,
    // the score, the lives (with their icons where the level counts lives so) and the
    // clock at the share given; the panel fades in.
    void ShowQuestPanel(float clockShare);

private:
    CLevelIntroParts parts;
    ILevelIntroHost& host;

    void UpdateIntroPages(float dt);
    void UpdateResumeAtShop(float dt);
    void UpdateNextLevel(float dt);
    void ShowLevelTitle();
    void StartLevelPlay();
};
