// CMenuScreen: the menus: the main menu and the dialogs it opens (the saved quest
// found, the Hard difficulty offered to a veteran, the players, the options), with the
// main menu's picture leaning aside from the pointer. The game object owns it and
// hands it the menus' state; the close and Exit buttons are the game's. It is built
// from the parts of the game it reads and asks the game through IMenuHost for the rest.
#pragma once

#include "engine/RefPtr.h"
#include "game/GameScreen.h"

class CBackgroundManager;
class CInterface;
class CPlayerSettings;
enum class FormId : int;
struct CPointer;
struct CQuestProgress;

// What the menus ask of the game that owns them.
class IMenuHost
{
public:
    virtual ~IMenuHost() = default;
    // The newest of the player's quest saves that loads: its level to play and its
    // difficulty; false when none loads.
    virtual bool FindSavedQuest(int& level, int& hardMode) = 0;
    // The player's saved quest is given up for a new one.
    virtual void DiscardSavedQuest() = 0;
    virtual int NewQuestFromMenu(int hard) = 0;
    // The saved quest found goes on: chosen, then continued from its record.
    virtual void ContinueChosen() = 0;
    virtual void ContinueQuest() = 0;
    virtual void OpenOptions(FormId from, float speed) = 0;
    virtual void CloseOptions(FormId to, float speed) = 0;
    // The player picked in the players' list becomes the current one.
    virtual void TakeSelectedPlayer() = 0;
};

// The parts of the game the menus read and move: the quest (its mode and level kind
// set as a quest starts, whether its score made the table), the interface, the
// current player, the background scenes and the pointer. The handles are the game's own.
struct CMenuParts
{
    CQuestProgress& quest;
    const CRefPtr<CInterface>& ui;
    const CRefPtr<CPlayerSettings>& player;
    const CRefPtr<CBackgroundManager>& backgrounds;
    const CPointer& pointer;
};

class CMenuScreen : public IGameScreen
{
public:
    CMenuScreen(const CMenuParts& parts, IMenuHost& host) : parts(parts), host(host) {}
    CMenuScreen(const CMenuScreen&) = delete;
    CMenuScreen& operator=(const CMenuScreen&) = delete;

    // One frame: the main menu's front foliage leans aside from the pointer.
    void Update(float dt) override;
    // The menus' dialogs answer their buttons; presses ask nothing of them.
    bool OnClick(const CScreenClick&) override { return false; }
    bool OnCommand(int id) override;

private:
    CMenuParts parts;
    IMenuHost& host;

    void StartQuest();
    // A veteran is offered the Hard difficulty first.
    void OfferHardMode();
    void AnswerHardUnlocked();
    void AnswerQuestion(int id);
};
