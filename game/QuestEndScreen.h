// CQuestEndScreen: the closing screens after the quest's last level: the win picture,
// the Hall of Trophies that a click or a key opens over it, and the way back to the
// menus (with the news of the Hard difficulty unlocked or of a new high score). The
// game object owns it and hands it the quest end's state; finishing the quest enters
// that state. It is built from the parts of the game it reads and asks the game
// through IQuestEndHost for the rest.
#pragma once

#include "engine/RefPtr.h"
#include "game/GameScreen.h"

class CBackgroundManager;
class CGameFlow;
class CInterface;
class CMusic;
class CPlayField;
class CSoundBank;
struct CQuestProgress;

// What the quest end asks of the game that owns it.
class IQuestEndHost
{
public:
    virtual ~IQuestEndHost() = default;
    virtual void ShowTrophies(int open) = 0;
    // The menus take over from the finished quest.
    virtual void QuestLeftForMenus() = 0;
};

// The parts of the game the quest end reads and moves: the state machine, the quest
// (whether its score made the table), the interface, the board, the sounds, the music
// and the background scenes. The handles are the game's own.
struct CQuestEndParts
{
    CGameFlow& flow;
    const CQuestProgress& quest;
    const CRefPtr<CInterface>& ui;
    const CRefPtr<CPlayField>& board;
    const CRefPtr<CSoundBank>& sounds;
    const CRefPtr<CMusic>& music;
    const CRefPtr<CBackgroundManager>& backgrounds;
};

class CQuestEndScreen : public IGameScreen
{
public:
    CQuestEndScreen(const CQuestEndParts& parts, IQuestEndHost& host) : parts(parts), host(host) {}
    CQuestEndScreen(const CQuestEndScreen&) = delete;
    CQuestEndScreen& operator=(const CQuestEndScreen&) = delete;

    // One frame: the win comes up; once the hall has closed, the board clears and
    // the menus come back.
    void Update(float dt) override;
    // A press on the win opens the Hall of Trophies.
    bool OnClick(const CScreenClick& click) override;
    // The hall's Close and the close box are the game's.
    bool OnCommand(int) override { return false; }
    // The win waits for the player: the hall opens (a click or a key); false otherwise.
    bool OpenTrophies();

private:
    CQuestEndParts parts;
    IQuestEndHost& host;

    void ClearBoard();
    void ReturnToMenus();
};
