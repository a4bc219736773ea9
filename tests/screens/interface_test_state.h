// CInterfaceTestState: how tests reach the interface's inner state without playing
// up to it. The interface lets only this builder write its screens' words and read
// what the player does not see as a value (the gauge's glide, the score counting up,
// the logo probe); the game and the tools go through the interface's verbs. Each
// setter returns the builder, so a test arranges several words in one statement.
#pragma once

#include "screens/Interface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CInterfaceTestState
{
public:
    explicit CInterfaceTestState(CInterface& screens) : ui(screens) {}

    // The profiles screen: the players' list (made by Load), the first row shown,
    // the selection and the name typed on the new-profile screen.
    CProfileList& ProfileList() { return *ui.profileScreen.list; }
    CInterfaceTestState& SetProfileList(std::unique_ptr<CProfileList> list)
    {
        ui.profileScreen.list = std::move(list);
        return *this;
    }
    CInterfaceTestState& SetProfileScroll(int32_t firstRow)
    {
        ui.profileScreen.scroll = firstRow;
        return *this;
    }
    CInterfaceTestState& SetSelectedProfile(int32_t index)
    {
        ui.profileScreen.selected = index;
        return *this;
    }
    int32_t ProfileScroll() const { return ui.profileScreen.scroll; }
    int32_t SelectedProfile() const { return ui.profileScreen.selected; }
    const std::string& TypedName() const { return ui.profileScreen.typedName; }

    // The help page shown (1 or 2).
    int32_t HelpPage() const { return ui.helpPage; }

    // The play screen: the time gauge where it stands and where it glides to, the
    // score last set and the score as it is counted up.
    float GaugePosition() const { return ui.hud.gaugePosition; }
    float GaugeTarget() const { return ui.hud.gaugeTarget; }
    int32_t LastScore() const { return ui.hud.lastScore; }
    int32_t ShownScore() const { return ui.hud.shownScore; }

    // What Load made: the forms in load order, the main menu's store address and
    // logo probe, and the map's story texts.
    const std::vector<CRefPtr<CKMForm>>& LoadedForms() const { return ui.forms; }
    const std::string& AppStoreUrl() const { return ui.appStoreUrl; }
    CInterfaceTestState& ClearAppStoreUrl()
    {
        ui.appStoreUrl.clear();
        return *this;
    }
    struct LogoProbe
    {
        bool pictureA;
        bool pictureB;
        int32_t flag;
        int32_t width;
        int32_t height;
    };
    LogoProbe Logos() const
    {
        return {ui.logoA.IsValid(), ui.logoB.IsValid(), ui.logoFlag, ui.logoWidth, ui.logoHeight};
    }
    const std::vector<std::string>& StoryTexts() const { return ui.storyTexts; }

private:
    CInterface& ui;
};

inline CInterfaceTestState TestState(CInterface& ui)
{
    return CInterfaceTestState(ui);
}
