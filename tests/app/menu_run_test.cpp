// The menus played through the real program, offscreen with a fixed frame time, as a
// player would: a new player made on the profiles screen by typing a name, chosen and
// confirmed, a volume changed in the options, the high scores, both help pages and
// back to the main menu. A picture of each step is written to the test's working
// folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game_harness.h"
#include "game/Game.h"
#include "saves/Profiles.h"
#include "screens/Interface.h"
#include "tests/screens/interface_test_state.h"
#include "ui/CommandIds.h"
#include "ui/KMCheckbox.h"
#include "ui/KMScroller.h"

namespace fs = std::filesystem;

namespace {

// The harness window is 640 x 480: game units map onto it at 0.625.
void ClickAt(GameHarness& h, float x, float y)
{
    // Game units have their origin at the window centre with y pointing up, and the window has its
    // origin at the top left with y pointing down. For example, x = 100, y = 80 gives pixel (383,
    // 190): 320 + 62.5 rounds away from zero to 383, and 240 - 50 is 190.
    h.Click(int(std::lround(320.0f + x * 0.625f)), int(std::lround(240.0f - y * 0.625f)));
}

CRefPtr<CKMWindow> Find(CGame& game, const char* form, int id)
{
    // A missing form yields an empty pointer rather than a failure, so callers test the result.
    CRefPtr<CKMForm> f = FormNamed(game.Ui().Get(), form);
    return f ? f->FindChild(id) : CRefPtr<CKMWindow>();
}

bool Shown(CGame& game, const char* form)
{
    CRefPtr<CKMForm> f = FormNamed(game.Ui().Get(), form);
    // A form still fading in (alpha below 0.99) does not count as shown, so a step never acts on a
    // screen that is only half there.
    return f && f->visible && f->enabled && f->alpha >= 0.99f;
}

void ClickWidget(GameHarness& h, const char* form, int id, float dx = 0.0f)
{
    CRefPtr<CKMWindow> w = Find(*h.Game(), form, id);
    // ASSERT_TRUE leaves only this helper, not the step's lambda: the test is marked failed and
    // the script goes on without the click.
    ASSERT_TRUE(w) << form << " has no widget " << id;
    // dx shifts the click horizontally in game units. The vertical position is always the widget's
    // own.
    ClickAt(h, w->worldPosition.x + dx, w->worldPosition.y);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Steps that each wait for the game, act, and have a picture taken a few frames later.
class MenuScript
{
public:
    // A Step is polled through `ready` each tick until it holds, then `act` runs once. An empty
    // `picture` takes no picture, and a null `act` is skipped.
    struct Step
    {
        std::string name;
        std::function<bool(CGame&)> ready;
        std::function<void(GameHarness&)> act;
        std::string picture;
    };

    explicit MenuScript(GameHarness& h) : harness(h), folder(fs::current_path())
    {
        // Tick becomes the harness's close test, so the script must outlive the harness's run.
        // Pictures go to the working folder as it was at construction.
        harness.CloseWhen([this](GameHarness& g) { return Tick(g); });
    }

    void Add(Step step) { steps.push_back(std::move(step)); }
    // Empty once every step has acted. Otherwise it is the name of the first step that never
    // finished, for the failure message.
    std::string Stuck() const { return next < steps.size() ? steps[next].name : std::string(); }
    std::vector<std::string> pictures;

private:
    // Each step moves through two waits. Say `ready` first holds at tick 10: the frame of tick 11
    // is saved, the act runs at tick 12, and the next step is first polled at tick 15. Returning
    // true only after the last step closes the harness.
    bool Tick(GameHarness& h)
    {
        CGame* game = h.Game();
        // No game exists yet, or a wait set below is still running.
        if (!game || h.Tick() < waitUntil)
            return false;
        if (acting)
        {
            // The picture of the screen the step found is taken: now the player acts.
            acting = false;
            if (steps[next].act)
                steps[next].act(h);
            ++next;
            // Three ticks let the game take in the input just posted before the next step's
            // `ready` looks at it.
            waitUntil = h.Tick() + 3;
            return false;
        }
        // True closes the harness; every step has acted.
        if (next >= steps.size())
            return true;
        Step& step = steps[next];
        if (!step.ready(*game))
            return false;
        if (!step.picture.empty())
        {
            const std::string path = (folder / step.picture).string();
            // The frame after `ready` holds is saved, before the act two ticks later changes the
            // screen.
            h.SaveFrameAt(h.Tick() + 1, path);
            pictures.push_back(path);
        }
        acting = true;
        waitUntil = h.Tick() + 2;
        return false;
    }

    GameHarness& harness;
    fs::path folder;
    std::vector<Step> steps;
    size_t next = 0;
    bool acting = false;
    int waitUntil = 0;
};

int SelectedIndex(CGame& g)
{
    // Gives -1 while there is no interface or no profile list.
    return g.Ui() && g.Ui()->Profiles() ? TestState(*g.Ui()).SelectedProfile() : -1;
}

int IndexOf(CGame& g, const char* name)
{
    // Gives -1 while there is no interface or no profile list. Otherwise it passes on Find's
    // result, which the steps test with >= 0.
    return g.Ui() && g.Ui()->Profiles() ? g.Ui()->Profiles()->Find(name) : -1;
}

// The game's user folder, holding one player, Ann, whom the options name: no name box
// stands over the first menu.
fs::path WithPlayerAnn(GameHarness& h)
{
    const fs::path user(h.GameUserFolder());
    fs::create_directories(user / "Players" / "Ann");
    fs::create_directories(user / "Data" / "Config");
    // A temporary stream writes and closes the file at once, replacing any earlier options. Naming
    // Ann makes her the player when the game starts.
    std::ofstream(user / "Data" / "Config" / "Options.ini") << "[Game]\nProfile=Ann\n";
    return user;
}

} // namespace

TEST(MenuRun, NewPlayerOptionsHighScoresAndHelpFromTheMainMenu)
{
    GameHarness h;
    h.SetStep(20);
    const fs::path user = WithPlayerAnn(h);

    const fs::path shots = fs::current_path();
    float volumeBefore = -1.0f, volumeAfter = -1.0f;
    std::string greeting;
    // Start-up's end is logged once, when the main menu first takes input.
    const std::string menuReady = "Main menu takes input.";
    // readyBeforeMenu notes a log line seen while the menu was not yet usable as Ann. readyAtMenu
    // notes whether the line was already there when it first became usable. Both are checked after
    // the run.
    bool readyBeforeMenu = false, readyAtMenu = false;
    MenuScript script(h);
    script.Add({"main menu as Ann",
                [&](CGame& g) {
                    const bool logged = h.Log().find(menuReady) != std::string::npos;
                    if (!(g.flow.State() == kStateMenus && Shown(g, "MainMenu") && g.Player() && g.Player()->name == "Ann"))
                    {
                        readyBeforeMenu = readyBeforeMenu || logged;
                        return false;
                    }
                    readyAtMenu = logged;
                    return true;
                },
                [](GameHarness& g) { ClickWidget(g, "MainMenu", kIdChangePlayer); }, "menu_01_main_ann.png"});
    script.Add({"profiles, new-player row on top", [](CGame& g) { return Shown(g, "Profiles"); },
                [](GameHarness& g) { ClickWidget(g, "Profiles", kIdProfileRowFirst); }, "menu_02_profiles.png"});
    script.Add({"type a name", [](CGame& g) { return Shown(g, "NewProfile"); },
                [](GameHarness& g) {
                    // Twelve backspaces (character 8) clear up to twelve characters already in the
                    // name box before the name is typed.
                    for (int i = 0; i < 12; ++i)
                        g.Post(WM_CHAR, 8);
                    for (char c : std::string("Ivy Rook"))
                        g.Post(WM_CHAR, WPARAM(static_cast<unsigned char>(c)));
                },
                "menu_03_new_profile.png"});
    // Waits until every posted character has reached the name box.
    script.Add({"confirm the name", [](CGame& g) { return TestState(*g.Ui()).TypedName() == "Ivy Rook"; },
                [](GameHarness& g) { ClickWidget(g, "NewProfile", kIdNewProfileOk); }, "menu_04_name_typed.png"});
    script.Add({"choose the new player",
                [](CGame& g) { return Shown(g, "Profiles") && IndexOf(g, "Ivy Rook") >= 0; },
                [](GameHarness& g) {
                    CGame& game = *g.Game();
                    // Row widgets have consecutive ids from kIdProfileRowFirst and show the list
                    // from its scroll offset. With Ivy at index 3 and a scroll of 1, the click
                    // goes to kIdProfileRowFirst + 2.
                    const int row = IndexOf(game, "Ivy Rook") - TestState(*game.Ui()).ProfileScroll();
                    ClickWidget(g, "Profiles", kIdProfileRowFirst + row);
                },
                "menu_05_profiles_with_ivy.png"});
    script.Add({"confirm the player", [](CGame& g) { return SelectedIndex(g) == IndexOf(g, "Ivy Rook"); },
                [](GameHarness& g) { ClickWidget(g, "Profiles", kIdProfileChoose); }, "menu_06_ivy_chosen.png"});
    script.Add({"main menu as Ivy",
                [&](CGame& g) {
                    if (!(Shown(g, "MainMenu") && g.Player() && g.Player()->name == "Ivy Rook"))
                        return false;
                    CRefPtr<CKMWindow> label = g.Ui()->Widget(FormId::MainMenu, 1);
                    // The first text of the main menu's widget 1 is kept, or an empty string if it
                    // has none. The end of the test looks for the new name in it.
                    greeting = label && !label->texts.empty() ? label->texts[0]->text : "";
                    return true;
                },
                [&](GameHarness& g) {
                    ClickWidget(g, "MainMenu", kIdMainOptions);
                    // Half-way through the cross-fade, texts and pictures fade together.
                    g.SaveFrameAt(g.Tick() + 12, (shots / "menu_07b_to_options.png").string());
                },
                "menu_07_main_ivy.png"});
    script.Add({"options: lower the sound",
                [&](CGame& g) {
                    if (!Shown(g, "Options"))
                        return false;
                    // The cast takes widget 1 of the options to be the scroller. Its value before
                    // the click is kept for comparison.
                    volumeBefore = static_cast<CKMScroller*>(g.Ui()->Widget(FormId::Options, 1).Get())->value;
                    return true;
                },
                [](GameHarness& g) {
                    CRefPtr<CKMWindow> sound = Find(*g.Game(), "Options", kIdSoundVolume);
                    // The click lands 0.3 of the widget's width to the left of its position. A
                    // width of 200 gives 60 game units, or 37.5 pixels.
                    ClickWidget(g, "Options", kIdSoundVolume, -sound->size.w * 0.3f);
                },
                "menu_08_options.png"});
    script.Add({"options: close",
                [&](CGame& g) {
                    volumeAfter = static_cast<CKMScroller*>(g.Ui()->Widget(FormId::Options, 1).Get())->value;
                    // The step holds until the value has moved by more than 0.1, so the click has
                    // surely taken effect. volumeAfter is refreshed on every poll.
                    return std::fabs(volumeAfter - volumeBefore) > 0.1f;
                },
                [](GameHarness& g) { ClickWidget(g, "Options", kIdOptionsOk); }, "menu_09_options_lowered.png"});
    script.Add({"high scores", [](CGame& g) { return Shown(g, "MainMenu"); },
                [](GameHarness& g) { ClickWidget(g, "MainMenu", kIdHighScores); }, ""});
    script.Add({"high scores: close", [](CGame& g) { return Shown(g, "HighScores"); },
                [](GameHarness& g) { ClickWidget(g, "HighScores", kIdHighScoresBack); }, "menu_10_high_scores.png"});
    script.Add({"help", [](CGame& g) { return Shown(g, "MainMenu"); },
                [](GameHarness& g) { ClickWidget(g, "MainMenu", kIdHelp); }, ""});
    script.Add({"help: next page", [](CGame& g) { return Shown(g, "Help") && TestState(*g.Ui()).HelpPage() == 1; },
                [](GameHarness& g) { ClickWidget(g, "Help", kIdHelpNext); }, "menu_11_help_1.png"});
    script.Add({"help: back to the menu", [](CGame& g) { return Shown(g, "Help") && TestState(*g.Ui()).HelpPage() == 2; },
                [](GameHarness& g) { ClickWidget(g, "Help", kIdHelpBack); }, "menu_12_help_2.png"});
    // Without an act, this step only waits for the menu and takes its picture. Then the script
    // closes the harness.
    script.Add({"main menu again", [](CGame& g) { return Shown(g, "MainMenu") && !Shown(g, "Help"); }, nullptr,
                "menu_13_main_again.png"});

    EXPECT_EQ(0, h.Run(3000));
    // Empty means every step acted before the run ended.
    EXPECT_EQ("", script.Stuck());
    for (const std::string& picture : script.pictures)
        EXPECT_TRUE(fs::exists(picture)) << picture;
    EXPECT_FALSE(readyBeforeMenu);
    EXPECT_TRUE(readyAtMenu);
    const std::string log = h.Log();
    const size_t first = log.find(menuReady);
    // If the line was never logged, `first` is npos and npos + 1 wraps to 0. The search then
    // covers the whole log and still finds nothing.
    EXPECT_EQ(std::string::npos, log.find(menuReady, first + 1)) << "logged again at a later return to the main menu";

    // The new player's folder exists, the options name it and keep the lowered volume.
    EXPECT_TRUE(fs::is_directory(user / "Players" / "Ivy Rook"));
    EXPECT_NE(std::string::npos, greeting.find("Ivy Rook")) << greeting;
    EXPECT_LT(volumeAfter, volumeBefore);
    const std::string options = ReadFile(user / "Data" / "Config" / "Options.ini");
    EXPECT_NE(std::string::npos, options.find("Profile=Ivy Rook")) << options;
    const size_t at = options.find("SoundVolume=");
    ASSERT_NE(std::string::npos, at) << options;
    // Adding 12 skips the twelve characters of "SoundVolume=". stof throws if no number follows.
    EXPECT_NEAR(volumeAfter, std::stof(options.substr(at + 12)), 0.01f);
}

TEST(MenuRun, DeletingTheOnlyPlayerLeadsToTheFirstPlayerScreen)
{
    GameHarness h;
    h.SetStep(20);
    const fs::path user = WithPlayerAnn(h);

    MenuScript script(h);
    script.Add({"main menu as Ann",
                [](CGame& g) { return g.flow.State() == kStateMenus && Shown(g, "MainMenu") && g.Player(); },
                [](GameHarness& g) { ClickWidget(g, "MainMenu", kIdChangePlayer); }, ""});
    // Ann, the only player, is at index 0 and must already be selected before Delete is clicked.
    script.Add({"delete Ann", [](CGame& g) { return Shown(g, "Profiles") && SelectedIndex(g) == 0; },
                [](GameHarness& g) { ClickWidget(g, "Profiles", kIdProfileDelete); }, ""});
    script.Add({"are you sure", [](CGame& g) { return Shown(g, "MsgBox"); },
                [](GameHarness& g) { ClickWidget(g, "MsgBox", kIdMessageYes); }, "menu_20_delete_asked.png"});
    script.Add({"first player: type a name",
                [](CGame& g) { return Shown(g, "NewProfile") && g.Ui()->Profiles()->profiles.empty(); },
                [](GameHarness& g) {
                    for (int i = 0; i < 12; ++i)
                        g.Post(WM_CHAR, 8);
                    for (char c : std::string("Bo"))
                        g.Post(WM_CHAR, WPARAM(c));
                },
                "menu_21_first_player.png"});
    script.Add({"first player: Enter", [](CGame& g) { return TestState(*g.Ui()).TypedName() == "Bo"; },
                [](GameHarness& g) { g.Key(VK_RETURN); }, ""});
    script.Add({"main menu as Bo",
                [](CGame& g) { return Shown(g, "MainMenu") && g.Player() && g.Player()->name == "Bo"; }, nullptr,
                "menu_22_main_bo.png"});

    EXPECT_EQ(0, h.Run(3000));
    EXPECT_EQ("", script.Stuck());
    // Deleting the player removes her folder.
    EXPECT_FALSE(fs::exists(user / "Players" / "Ann"));
    EXPECT_TRUE(fs::is_directory(user / "Players" / "Bo"));
}

// A slow load does not jump the new screen's fade: the main menu's first frame presented
// 300 ms late (as the load's upkeep on a busy machine makes it), the frames after move
// its fade on by equal steps from where that frame showed it.
TEST(MenuRun, TheMainMenusFadeStartsWhereItsSlowLoadLeftIt)
{
    GameHarness h;
    h.SetStep(20);
    WithPlayerAnn(h);
    // Every frame is drawn, so the slow frame is presented like the others.
    h.DrawEvery(1);
    // The first frame in the menus state is held back by 300.
    h.SlowFrameWhen([](CGame& g) { return g.flow.State() == kStateMenus; }, 300);
    std::vector<float> alphas; // the main menu's, after each frame from its load on
    // One alpha is recorded per tick once the menus state has a main menu form. The harness closes
    // after three.
    h.CloseWhen([&alphas](GameHarness& g) {
        CGame& game = *g.Game();
        if (game.flow.State() == kStateMenus)
            if (CRefPtr<CKMForm> menu = FormNamed(game.Ui().Get(), "MainMenu"))
                alphas.push_back(menu->alpha);
        return alphas.size() == 3;
    });
    EXPECT_EQ(0, h.Run(3000));
    ASSERT_EQ(3u, alphas.size());
    EXPECT_GT(alphas[1], alphas[0]);
    // The steps must be equal, for example 0.20, 0.35, 0.50. A fade that counted the slow frame's
    // delay would make the first step larger.
    EXPECT_NEAR(alphas[1] - alphas[0], alphas[2] - alphas[1], 0.001f)
        << "the fade went " << alphas[0] << ", " << alphas[1] << ", " << alphas[2];
}
