// CShopTestState: how tests lay out a shop and read its inner state without
// playing up to it. The shop lets only this builder reach its item table, its
// layout and settings, its stars, stubs and effects, and set an item's level at
// once; the game goes through the shop's verbs and the stock it keeps (FreeStars,
// ItemLevel, RestoreStock). Each setter returns the builder, so a test arranges
// several words in one statement.
#pragma once

#include "screens/Shop.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CShopTestState
{
public:
    explicit CShopTestState(CShop& screen) : shop(screen) {}

    // The item table: levels, limits, kinds, the free stars and the texts.
    CShopItemTable& Items() { return shop.items; }
    // Where the widgets are, and the [Shop] settings.
    CShopLayout& Layout() { return shop.layout; }
    CShopSettings& Settings() { return shop.settings; }
    // An item's level at once, as the shop's own moves set it.
    CShopTestState& SetItemLevel(int item, int level, int quick)
    {
        shop.SetItemLevel(item, level, quick);
        return *this;
    }
    CShopTestState& SetBonusMaker(CBonusManager* maker)
    {
        shop.bonusMaker = maker;
        return *this;
    }

    // The stars and the stubs of places bought, the stubs still to crack.
    std::vector<CRefPtr<CShopStar>>& Stars() { return shop.stars; }
    std::vector<CRefPtr<CSpriteShape>>& Stubs() { return shop.stubs; }
    std::vector<CRefPtr<CSpriteShape>>& CrackQueue() { return shop.crackQueue; }
    // The screen's fade (1 when fully shown), its turning rays and scrolling background.
    float Display() const { return shop.display; }
    CShopTestState& SetDisplay(float shown)
    {
        shop.display = shown;
        return *this;
    }
    float RayAngle() const { return shop.rayAngle; }
    float BackgroundOffset(int axis) const { return shop.backgroundOffset[axis]; }
    // The pointer pulses and stub halos on their way out.
    std::vector<CRefPtr<CSpriteShape>>& Pulses() { return shop.pulses; }
    // The sand glass: its pictures, the dust, the seconds note and its format.
    std::vector<CRefPtr<CSpriteShape>>& SandShapes() { return shop.sandShapes; }
    CRefPtr<CParticleSystem>& SandDust() { return shop.sandDust; }
    CRefPtr<CText>& SandNote() { return shop.sandNote; }
    CShopTestState& SetSecondsFormat(std::string format)
    {
        shop.secondsFormat = std::move(format);
        return *this;
    }
    // The bonus items' pictures (items 10 to 15), and old ones on their way out.
    std::array<CRefPtr<CBonus>, 6>& BonusObjects() { return shop.bonusObjects; }
    std::vector<CRefPtr<CBonus>>& LeavingBonuses() { return shop.leavingBonuses; }

private:
    CShop& shop;
};

inline CShopTestState TestState(CShop& shop)
{
    return CShopTestState(shop);
}
