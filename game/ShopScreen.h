// CShopScreen: the shop between levels, on the "Shop" form. The game object owns it:
// the way after a won level opens it, the play update runs its frames, and its
// buttons and the shop tip come through it. It keeps the visit's autosave to itself.
#pragma once

#include <cstdint>

class CGame;

// A visit to the shop between levels. Opening the shop after a won level sets the
// autosave: its first settled frame rotates the autosaves and saves the quest. A
// reloaded autosave clears it, so the retry's shop keeps the level before in the
// second autosave.
struct CShopVisit
{
    int32_t autosave = 0;
};

class CShopScreen
{
public:
    explicit CShopScreen(CGame& owner) : game(owner) {}
    CShopScreen(const CShopScreen&) = delete;
    CShopScreen& operator=(const CShopScreen&) = delete;

    // The shop opens after a won level: its first settled frame saves the quest.
    void ArmAutosave() { visit.autosave = 1; }
    // A level starts, a life is lost, an autosave is reloaded or the won level is
    // already saved: the shop has nothing to save.
    void DisarmAutosave() { visit.autosave = 0; }
    // The won level waits for the shop to save it.
    bool AutosavePending() const { return visit.autosave != 0; }

    // One frame of the shop (the quest mode only).
    void Update(float dt);
    // The Done button: a reminder of the stars left, else on to the map.
    void Leave();
    // The item buttons: a star placed on an item or taken back.
    void Command(int id);
    // The shop's tutorial tip, shown once a player.
    void ShowTip();

private:
    CGame& game;
    CShopVisit visit;

    void SaveAtShop();
    // A message over the shop: the shop's form waits under it.
    void ShowMessage(int textId, int layout, int code);
};
