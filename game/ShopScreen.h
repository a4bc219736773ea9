// CShopScreen: the shop between levels, on the "Shop" form. The game object owns it:
// the way after a won level opens it, the play update runs its frames, and its
// buttons and the shop tip come through it. Its first settled frame after a won level
// saves the quest at the shop when the quest's keeper waits for that (a reloaded
// autosave clears the wait, so the retry's shop keeps the level before in the second
// autosave).
#pragma once

class CGame;

class CShopScreen
{
public:
    explicit CShopScreen(CGame& owner) : game(owner) {}
    CShopScreen(const CShopScreen&) = delete;
    CShopScreen& operator=(const CShopScreen&) = delete;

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

    void SaveAtShop();
    // A message over the shop: the shop's form waits under it.
    void ShowMessage(int textId, int layout, int code);
};
