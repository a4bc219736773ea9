// The shop between levels: its frames and clicks, the save at its first settled frame
// after a won level, its Done and item buttons, the way to the map and its tip.
#include "game/ShopScreen.h"

#include "board/LevelParams.h"
#include "engine/RefPtr.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/MapScreen.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/QuestSlots.h"
#include "saves/TutorialTips.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "ui/CommandIds.h"
#include "ui/KMForm.h"

namespace {

// The message box's button layouts.
const int kShopLayoutOk = 0;
const int kShopLayoutTwoButtons = 2;

}  // namespace

void CShopScreen::Update(float dt)
{
    // The shop runs in the ordinary quest only.
    if (game.quest.questMode == kGameModeQuest && game.Shop() && game.Board() && game.Ui())
    {
        const CRefPtr<CKMForm> shopForm = game.Ui()->Form(FormId::Shop);
        game.Board()->Totems().SetShopEffectsShown(!shopForm || shopForm->active);
    }
    Animate(dt);
}

void CShopScreen::Animate(float dt)
{
    const CRefPtr<CShop>& shop = game.Shop();
    if (game.quest.questMode != kGameModeQuest || !shop)
        return;
    if (shop->Update(dt, game.pointer.mouseX, game.pointer.mouseY) && game.Keeper().ShopSavePending())
        SaveAtShop();
}

bool CShopScreen::OnClick(const CScreenClick& click)
{
    const CRefPtr<CShop>& shop = game.Shop();
    if (!shop || click.stage == ClickStage::Clicked)
        return false;
    if (click.stage == ClickStage::Pressed)
        shop->OnMouseDown(click.x, click.y);
    else
        shop->OnMouseUp(click.x, click.y);
    return true;
}

bool CShopScreen::OnCommand(int id)
{
    switch (id)
    {
    case kIdShopDone:
        Leave();
        return true;
    case kIdMessageYes:
        // Only the reminder of the stars left asks: its Yes goes to the map anyway.
        if (game.Ui()->MessageCode() != kMessageStarsLeft)
            return false;
        LeaveForMap();
        return true;
    case kIdMessageOk:
        return false;
    default:
        Command(id);
        return true;
    }
}

void CShopScreen::SaveAtShop()
{
    // The shop's first settled frame after the level saves the quest at the shop.
    game.Keeper().ShopReached();
    const CRefPtr<CPlayerSettings>& player = game.Player();
    if (player && player->questTutorial && !player->tipsSeen[TipSeenSlot(TutorialTip::Shop)])
        game.ShowTutorialStep(TutorialTip::Shop, 0);
}

void CShopScreen::Leave()
{
    // Stars still to spend are worth a reminder before the map.
    const CRefPtr<CShop>& shop = game.Shop();
    if (!shop || !shop->FullyShown())
        return;
    if (shop->CountStars() > 0 && shop->CanTakeStar())
        ShowMessage(kStringStarsLeft, kShopLayoutTwoButtons, kMessageStarsLeft);
    else
        LeaveForMap();
}

void CShopScreen::LeaveForMap()
{
    // The shop is made for the next level behind its closing form; the quest is saved
    // with the shop as the player left it.
    if (const CRefPtr<CShop>& shop = game.Shop())
        shop->Refresh(0, 2.0f, game.LevelParams().level + 1);
    game.Keeper().ShopLeft();
    game.Ui()->FadeOutForm(game.Ui()->Form(FormId::Shop), 2.0f);
    game.MapScreen().Open();
    game.ScreenLoading();
}

void CShopScreen::Command(int id)
{
    // Ids 40 to 55 and 60 to 75 are the shop's two rows of item buttons.
    const CRefPtr<CShop>& shop = game.Shop();
    if (!shop)
        return;
    if (id >= kIdShopPlaceFirst && id <= kIdShopPlaceLast)
    {
        if (shop->CountStars() < 1)
            ShowMessage(kStringNoStars, kShopLayoutOk, kMessageNoStars);
        else
            shop->OnClick(id - kIdShopPlaceFirst, 1);
    }
    else if (id >= kIdShopTakeFirst && id <= kIdShopTakeLast)
        shop->OnClick(id - kIdShopTakeFirst, 0);
}

void CShopScreen::ShowTip()
{
    // An OK button closes it.
    ShowMessage(kStringTipShop, kShopLayoutOk, kMessageTutorial);
    if (const CRefPtr<CPlayerSettings>& player = game.Player())
    {
        player->tipsSeen[TipSeenSlot(TutorialTip::Shop)] = 1;
        game.Keeper().SaveSettings();
    }
}

void CShopScreen::ShowMessage(int textId, int layout, int code)
{
    char text[512] = "";
    GetStringById(textId, text, sizeof(text));
    CInterface& ui = *game.Ui();
    ui.SetMessageBox("", text, layout, code);
    if (CRefPtr<CKMForm> shopForm = ui.Form(FormId::Shop))
        shopForm->SetActive(0);
    ui.FadeInForm(ui.Form(FormId::MsgBox), 4.0f);
}
