// CMapScreen: the quest map between the shop and the next level, on the "Map" form.
// The flag hops from the won level's spot to the next; the Play button starts that
// level, Save & Quit leaves the quest and the trophy button opens the Hall of
// Trophies; a click closes a newspaper shown over the map. The game object owns it and
// hands it the map's sub-state; leaving the shop opens it. It is built from the parts
// of the game it reads and asks the game through IMapHost for the rest.
#pragma once

#include "engine/RefPtr.h"
#include "game/GameScreen.h"

class CGameFlow;
class CInterface;
class CKMWindow;
class CLevelParams;
class CQuestLayout;
class CSoundBank;
class CSpriteBatch;
class CTexture;

// What the map asks of the game that owns it.
class IMapHost
{
public:
    virtual ~IMapHost() = default;
    // The level's board, parameters and clock, made ready for its intro.
    virtual void StartLevel(int level) = 0;
    // The background scene of the new level's stage; 0 when the stage stays.
    virtual int SwitchSceneForLevel(int oldLevel, int newLevel) = 0;
    // The new level's title comes up before its play starts.
    virtual void EnterLevelIntroWait() = 0;
    // The quest left from the map: saved, and back to the menus.
    virtual void SaveAndLeaveLevel(int saveOnly) = 0;
    virtual void ShowTrophies(int open) = 0;
};

// The parts of the game the map reads and moves: the state machine, the interface,
// the level in play, the quest screen's layout, and the sparkle of the passed spot
// (its sprite batch, picture and sound). The handles are the game's own, so a module
// made or replaced later is the one the map sees.
struct CMapParts
{
    CGameFlow& flow;
    const CRefPtr<CInterface>& ui;
    const CLevelParams& levelParams;
    const CQuestLayout& layout;
    const CRefPtr<CSpriteBatch>& sparkles;
    const CRefPtr<CTexture>& sparkle;
    const CRefPtr<CSoundBank>& sounds;
};

class CMapScreen : public IGameScreen
{
public:
    CMapScreen(const CMapParts& parts, IMapHost& host) : parts(parts), host(host) {}
    CMapScreen(const CMapScreen&) = delete;
    CMapScreen& operator=(const CMapScreen&) = delete;

    // The map comes up with its flag on the won level's spot, ready to hop.
    void Open();
    // A newspaper over the map closes; false when none is up.
    bool CloseNewspaper();

    // One frame: the flag hops from the won level's spot to the next.
    void Update(float dt) override;
    // A click closes the newspaper over the map.
    bool OnClick(const CScreenClick& click) override;
    // Play, Save & Quit and the trophies.
    bool OnCommand(int id) override;

private:
    CMapParts parts;
    IMapHost& host;

    void PlayNextLevel();
    // The spot of the level just passed sparkles as the flag lands on the next.
    void SparkleAtPassedSpot(const CRefPtr<CKMWindow>& passed);
};
