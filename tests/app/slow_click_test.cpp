// Every click counts on a slow machine too. The frames take 350 ms, as on a machine that
// shares its cores with compilers, and each button is clicked in the frame its screen
// takes input: the pointer comes from elsewhere and the press and release come in one
// frame (a loaded machine delivers them so), or the press in one frame and the release
// in the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game_harness.h"
#include "quest_script.h"
#include "game/Game.h"
#include "game/GamePhases.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "ui/CommandIds.h"
#include "ui/KMWindow.h"

// How the player's click reaches the game.
enum class SlowClickWay
{
    OneFrame,       // moved there, pressed and released within one frame
    OverTwoFrames,  // pressed in one frame, released in the next
    MovedOff,       // clicked, and the pointer gone on to the window's corner in that frame
};

namespace {

const char kSlowPlayer[] = "Slow";
// A frame of a loaded machine (the game takes at most half a second of it a frame).
const DWORD kSlowFrameStep = 350;
// Frames a click may take to show on the screen before the run counts it as lost.
const int kFramesToAnswer = 12;

const char* SlowClickWayName(SlowClickWay way)
{
    switch (way)
    {
    case SlowClickWay::OneFrame: return "in one frame";
    case SlowClickWay::OverTwoFrames: return "over two frames";
    case SlowClickWay::MovedOff: return "the pointer moved off in the same frame";
    }
    return "";
}

void ClickAsAPlayer(GameHarness& h, const char* form, int id, SlowClickWay way)
{
    CRefPtr<CKMWindow> w = QuestScript::FindWidget(*h.Game(), form, id);
    ASSERT_TRUE(w) << form << " has no widget " << id;
    const float x = w->worldPosition.x, y = w->worldPosition.y;
    if (way != SlowClickWay::OverTwoFrames)
    {
        QuestScript::ClickGame(h, x, y);
        if (way == SlowClickWay::MovedOff)
            h.MoveMouse(2, 2);
        return;
    }
    QuestScript::PressGame(h, x, y, true);
    h.At(h.Tick() + 1, [x, y](GameHarness& g) { QuestScript::PressGame(g, x, y, false); });
}

bool MainMenuTakesInput(GameHarness& h)
{
    return h.Game() && h.Game()->flow.State() == kStateMenus &&
           h.Log().find("Main menu takes input.") != std::string::npos;
}

// One button clicked the moment its screen takes input: the steps that lead there, the
// screen's readiness, the button, and what the click makes happen.
struct SlowClickCase
{
    std::string name;
    bool questSaved;  // a quest saved in the shop, for the map
    std::function<void(QuestScript&, GameHarness&)> leadThere;
    std::function<bool(CGame&)> takesInput;
    const char* form;
    int id;
    std::function<bool(CGame&)> answered;
};

void StraightToTheMenu(QuestScript&, GameHarness&) {}

void ThroughTheOptions(QuestScript& script, GameHarness& h)
{
    script.Add({"main menu", [&h](CGame&) { return MainMenuTakesInput(h); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdMainOptions); }});
    script.Add({"options", [](CGame& g) { return QuestScript::FormShown(g, "Options"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Options", kIdOptionsOk); }});
}

void ToTheShop(QuestScript& script, GameHarness&)
{
    script.Add({"main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    script.Add({"continue", [](CGame& g) { return QuestScript::FormShown(g, "StartQuest"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "StartQuest", kIdContinueQuest); }});
}

void ToTheMap(QuestScript& script, GameHarness& h)
{
    ToTheShop(script, h);
    script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
}

bool MapTakesInput(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateMap) && QuestScript::FormShown(g, "Map");
}

std::vector<SlowClickCase> SlowClickCases(GameHarness& h)
{
    return {
        {"Quest as the main menu takes input", false, StraightToTheMenu, [&h](CGame&) { return MainMenuTakesInput(h); }, "MainMenu",
         kIdQuest, [](CGame& g) { return g.flow.State() == kStateLevelIntro; }},
        {"How to Play as the options close", false, ThroughTheOptions,
         [](CGame& g) { return !QuestScript::FormShown(g, "Options") && QuestScript::FormShown(g, "MainMenu"); },
         "MainMenu", kIdHelp, [](CGame& g) { return g.Ui()->Form(FormId::Help)->visible != 0; }},
        {"the shop's Done as the shop opens", true, ToTheShop,
         [](CGame& g) { return g.flow.SubState() == kSubStateShop && QuestScript::FormShown(g, "Shop"); }, "Shop",
         kIdShopDone, [](CGame& g) { return g.flow.SubState() == kSubStateMap; }},
        {"the map's Play as the map opens", true, ToTheMap, MapTakesInput, "Map", kIdMapPlay,
         [](CGame& g) { return g.flow.SubState() == kSubStateLevelIntro; }},
        {"the map's Save & Exit as the map opens", true, ToTheMap, MapTakesInput, "Map", kIdMapSaveAndQuit,
         [](CGame& g) { return g.flow.SubState() == kSubStateQuestLeft; }},
    };
}

void RunSlowClick(size_t index, SlowClickWay way)
{
    GameHarness h;
    h.SetStep(kSlowFrameStep);
    const SlowClickCase c = SlowClickCases(h)[index];
    SCOPED_TRACE(c.name + ", " + SlowClickWayName(way));
    if (c.questSaved)
        SaveQuestInShop(h, kSlowPlayer, 2, kShopAsPlayed, [](CQuestSave& record) { record.stars = 0; });
    else
    {
        // A player past the tips with no quest saved and no Hard to offer: Quest starts
        // a quest at once.
        MakeVeteran(h, kSlowPlayer);
        CPlayerSettings settings(kSlowPlayer);
        settings.veteran = 0;
        settings.Save((std::filesystem::path(h.GameUserFolder()) / "Players" / kSlowPlayer).string());
    }

    QuestScript script(h);
    c.leadThere(script, h);
    int clickedAt = 0;
    bool answered = false;
    script.Add({"click " + c.name, c.takesInput, [&](GameHarness& g) {
                    clickedAt = g.Tick();
                    ClickAsAPlayer(g, c.form, c.id, way);
                }});
    script.Wait("answered", [&](CGame& g) {
        answered = c.answered(g);
        return answered || h.Tick() > clickedAt + kFramesToAnswer;
    });
    EXPECT_EQ(0, script.Run(400));
    EXPECT_EQ("", script.Stuck());
    ASSERT_NE(0, clickedAt);
    EXPECT_TRUE(answered) << "the click did nothing";
}

}  // namespace

class SlowClick : public ::testing::TestWithParam<SlowClickWay>
{
};

TEST_P(SlowClick, EachButtonAsItsScreenTakesInput)
{
    for (size_t i = 0; i < 5; ++i)
        RunSlowClick(i, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ways, SlowClick,
                         ::testing::Values(SlowClickWay::OneFrame, SlowClickWay::OverTwoFrames, SlowClickWay::MovedOff),
                         [](const ::testing::TestParamInfo<SlowClickWay>& info) {
                             switch (info.param)
                             {
                             case SlowClickWay::OneFrame: return std::string("OneFrame");
                             case SlowClickWay::OverTwoFrames: return std::string("OverTwoFrames");
                             default: return std::string("MovedOff");
                             }
                         });
