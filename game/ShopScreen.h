// CShopScreen: the shop between levels, on the "Shop" form. The game object owns it:
// the way after a won level opens it, the play update runs its frames, and its
// clicks, buttons and the shop tip come through it; leaving it opens the map. Its first
// settled frame after a won level saves the quest at the shop when the quest's keeper
// waits for that (a reloaded autosave clears the wait, so the retry's shop keeps the
// level before in the second autosave).
#pragma once

#include "game/GameScreen.h"

class CGame;

class CShopScreen : public IGameScreen
{
public:
    explicit CShopScreen(CGame& owner) : game(owner) {}
    CShopScreen(const CShopScreen&) = delete;
    CShopScreen& operator=(const CShopScreen&) = delete;

    // One frame of the shop sub-state: the totems' effects follow the shop's form.
    void Update(float dt) override;
    // The shop's pictures and stars, every frame of play (the quest mode only): they
    // fly on while the form fades out behind the map. Its first settled frame after a
    // won level saves the quest.
    void Animate(float dt);
    // A star picked up as the button goes down, dropped as it comes up.
    bool OnClick(const CScreenClick& click) override;
    // Done, the item buttons, and the answer to the reminder of the stars left.
    bool OnCommand(int id) override;
    // The Done button: a reminder of the stars left, else on to the map.
    void Leave();
    // The shop's tutorial tip, shown once a player.
    void ShowTip();

private:
    CGame& game;

    void SaveAtShop();
    // The item buttons: a star placed on an item or taken back.
    void Command(int id);
    // The shop closes for the next level and the map opens.
    void LeaveForMap();
    // A message over the shop: the shop's form waits under it.
    void ShowMessage(int textId, int layout, int code);
};
