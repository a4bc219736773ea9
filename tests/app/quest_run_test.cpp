// The quest played through the real program, offscreen with a fixed frame time, as a
// player would: a new profile, a new quest, the intro, level 1 won with legal moves,
// the statistics, the shop, the map, level 2, and the quest continued from its save at
// the next start; a level lost on time; the hint and a shuffle bought with a life;
// the pause menu, the options, the panels of a level and a game over.
// Screenshots of each step are written to the test's working folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_harness.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "effects/Sandbox.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "hud/TokenSelector.h"
#include "render/Font.h"
#include "render/Renderer.h"
#include "saves/BestResults.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/game/quest_keeper_test_state.h"
#include "tests/screens/shop_test_state.h"
#include "ui/CommandIds.h"
#include "ui/KMStatic.h"

namespace fs = std::filesystem;

namespace quest_run {

namespace {

// Loses a life on time, as a long wait would; a game over on the way leaves the script
// stuck at the life-lost panel.
void LoseLifeOnTime(QuestScript& script, int& livesBefore, int& livesAfter, const std::string& prefix)
{
    script.Add({"time nearly up", [](CGame&) { return true; }, [&livesBefore](GameHarness& g) {
                    livesBefore = g.Game()->Keeper().Lives();
                    PlayScreenTestState::SetTimeLeft(g.Game()->PlayScreen(), 1.0f);
                }});
    script.Add({"life lost", [](CGame& g) { return g.PlayScreen().LossRunning(); }, [&livesAfter](GameHarness& g) { livesAfter = g.Game()->Keeper().Lives(); },
                prefix + "_life_lost.png", 20});
    script.Add({"life-lost panel", [](CGame& g) { return g.flow.SubState() == kSubStateLifeLost && g.PhaseIs(LifeLostPhase::MessageShown) && QuestScript::FormShown(g, "MsgBox"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk); }, prefix + "_panel.png", 0});
}

}  // namespace

TEST(QuestRun, NewQuestWinsLevelOneReachesLevelTwoAndContinuesFromItsSave)
{
    GameHarness h;
    h.SetStep(20);
    {
        QuestScript script(h);
        script.Add({"new profile", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "NewProfile"); },
                    [](GameHarness& g) {
                        for (int i = 0; i < 12; ++i)
                            g.Post(WM_CHAR, 8);
                        for (char c : std::string("Quill"))
                            g.Post(WM_CHAR, static_cast<WPARAM>(c));
                        g.Key(VK_RETURN);
                    },
                    "quest_new_profile.png", 0});
        script.Add({"new quest", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }, "quest_main_menu.png", 0});
        script.Add({"intro", [](CGame& g) { return g.flow.State() == kStateLevelIntro && g.PhaseIs(LevelIntroPhase::IntroPagesShown) && QuestScript::FormShown(g, "Intro"); },
                    [](GameHarness& g) { QuestScript::ClickGame(g, 0.0f, 0.0f); }, "quest_intro.png", 0});
        // Every further click turns a page until the intro closes.
        for (int page = 0; page < 8; ++page)
            script.Add({"intro page", [](CGame& g) { return g.flow.State() != kStateLevelIntro || !g.PhaseIs(LevelIntroPhase::IntroPagesShown) || QuestScript::FormShown(g, "Intro"); },
                        [](GameHarness& g) {
                            if (g.Game()->flow.State() == kStateLevelIntro && g.Game()->PhaseIs(LevelIntroPhase::IntroPagesShown))
                                QuestScript::ClickGame(g, 0.0f, 0.0f);
                        }});
        script.Wait("level 1 starts", [](CGame& g) { return Playing(g, 1); }, "quest_level1.png");
        script.trophyShot = "quest_trophy.png";
        script.Play("play level 1", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; }, "quest_level1_play.png", 4);
        script.Wait("level complete", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete && g.flow.StateTimer() > 1.0f; },
                    "quest_level_complete.png");
        // The best score of level 1 stays the built-in holder's; the best time becomes
        // Quill's when the level was played faster (how fast depends on the tokens the
        // shared random source deals, which the menus' moving background draws from too).
        // Each name shows under its value.
        std::string holders, timeHolder;
        bool fasterThanBest = false;
        script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done) && QuestScript::FormShown(g, "Statistics"); },
                    [&holders, &timeHolder, &fasterThanBest](GameHarness& g) {
                        fasterThanBest = g.Game()->StatisticsScreen().NewBestTime();
                        for (int number : {14, 15})
                        {
                            CRefPtr<CKMWindow> w = g.Game()->Ui()->Widget(FormId::Statistics, number);
                            auto* label = w ? dynamic_cast<CKMStatic*>(w.Get()) : nullptr;
                            CRefPtr<CText> text = label ? label->MainText() : CRefPtr<CText>();
                            holders += (text ? text->text : std::string("?")) + (w && w->visible ? "+" : "-") + ";";
                        }
                        timeHolder = g.Game()->BestTimes()->GetName(1);
                        QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue);
                    }, "quest_statistics.png", 0});
        script.Add({"after the level", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer); },
                    [](GameHarness& g) { QuestScript::ClickGame(g, 0.0f, 0.0f); }, "quest_after_level.png", 0});
        script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopPlaceFirst + kShopItemGemCount); }, "quest_shop.png", 0});
        // The level's star buys the gem-count upgrade that level 2 opened; it lands on its place.
        script.Add({"upgrade bought",
                    [](CGame& g) {
                        return g.Shop()->FreeStars() == 0 && g.Shop()->ItemLevel(kShopItemGemCount) == 1 &&
                               QuestScript::FormShown(g, "Shop");
                    },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }, "quest_shop_bought.png", 0});
        script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }, "quest_map.png", 0});
        int gemCount = 0;
        script.Add({"level 2 starts", [](CGame& g) { return Playing(g, 2); },
                    [&gemCount](GameHarness& g) { gemCount = g.Game()->LevelParams().paramCount; }, "quest_level2.png", 0});
        script.Wait("level 2 filled", [](CGame& g) { return g.Board()->IsIdle(true); });
        script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(6000));
        EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        EXPECT_GT(script.moves, 0);
        EXPECT_EQ(fasterThanBest ? "Quill" : "expert", timeHolder);
        EXPECT_EQ("expert+;" + timeHolder + "+;", holders);
        EXPECT_EQ(5, gemCount) << "level 2 plays with the upgrade bought before it";
        // The play screen's panel picture is freed for the shop and made again for the level.
        EXPECT_EQ(std::string::npos, h.Log().find("Unable to find texture")) << h.Log();
        // The log tells each level's start, when its board takes input.
        const std::string log = h.Log();
        const size_t first = log.find("Level 1 takes input."), second = log.find("Level 2 takes input.");
        EXPECT_NE(std::string::npos, first) << log;
        EXPECT_NE(std::string::npos, second) << log;
        EXPECT_LT(first, second) << log;
    }
    // The shop's save keeps the quest as it stood when level 1 was done, its star where
    // the player left it.
    const fs::path saves = fs::path(h.GameUserFolder()) / "Players" / "Quill";
    for (const char* file : {"Quest.sav", "QuestAS1.sav"})
    {
        CQuestSave saved;
        ASSERT_TRUE(saved.Load((saves / file).string().c_str())) << file;
        EXPECT_EQ(1, saved.level);
        EXPECT_EQ(CQuestSave::kResumeShop, saved.resumePoint);
        EXPECT_EQ(0, saved.stars);
        EXPECT_EQ(1, saved.shopValues[kShopItemGemCount]);
    }

    // The second start continues at the shop before level 2, the star on the gem count.
    QuestScript again(h);
    ContinueSavedQuest(again);
    again.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
               [](GameHarness& g) {
                   EXPECT_EQ(0, g.Game()->Shop()->CountStars());
                   EXPECT_EQ(1, g.Game()->Shop()->ItemLevel(kShopItemGemCount));
                   QuestScript::ClickWidget(g, "Shop", kIdShopDone);
               },
               "quest_continued_shop.png", 0});
    again.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
               [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
    again.Wait("level 2", [](CGame& g) { return Playing(g, 2); }, "quest_continued_level.png");
    again.Wait("level 2 filled", [](CGame& g) { return g.Board()->IsIdle(true); });
    again.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, again.Run(3000));
    EXPECT_TRUE(again.Finished()) << "stuck at: " << again.Stuck();
}

// Ctrl-C in the terminal (or the desktop asking programs to end) closes the game the way
// the close box does: the star just spent in the shop is in the saved quest.
TEST(QuestRun, InterruptAndTerminateSignalsCloseTheGameAndKeepTheShopsWork)
{
    for (int signal : {SIGINT, SIGTERM})
    {
        GameHarness h;
        h.SetStep(20);
        SaveQuestInShop(h, "Ada", 1);
        QuestScript script(h);
        ContinueAndSpendTheStar(script, "signal", [signal](GameHarness&) { std::raise(signal); });
        EXPECT_EQ(0, script.Run(3000)) << signal;
        EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        EXPECT_NE(std::string::npos, h.Log().find("End of log")) << h.Log();
        CQuestSave saved;
        ASSERT_TRUE(saved.Load((fs::path(h.GameUserFolder()) / "Players" / "Ada" / "Quest.sav").string().c_str()));
        EXPECT_EQ(1, saved.shopValues[kShopItemGemCount]) << "signal " << signal << " lost the upgrade";
    }
}

TEST(QuestRun, LevelLostOnTimeCostsALifeAndShowsTheLifeLostPanel)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "lost");
    int livesBefore = 0, livesAfter = -1;
    LoseLifeOnTime(script, livesBefore, livesAfter, "lost");
    // Pulses mark the places a star can still buy.
    script.Wait("back in the shop", [](CGame& g) {
        return g.flow.SubState() == kSubStateShop && QuestScript::FormShown(g, "Shop") && !TestState(*g.Shop()).Pulses().empty();
    }, "lost_retry_shop.png");
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(livesBefore - 1, livesAfter);
}

TEST(QuestRun, HintPointsAtAMoveAndAShuffleIsBoughtWithALife)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "hint");
    int scoreBefore = 0, scoreAfter = 0, livesBefore = 0, livesAfter = 0;
    script.Add({"hint", [](CGame& g) { return Playing(g, 2) && g.Board()->IsIdle(true); },
                [&scoreBefore](GameHarness& g) {
                    scoreBefore = g.Game()->Board()->Counters().questTotals.GetInt(kCounterScore);
                    QuestScript::ClickWidget(g, "Quest", kIdOverlay);
                },
                "hint_shown.png", 5});
    script.Add({"hint taken", [](CGame& g) { return !g.Board()->Adviser().timedArrows.empty(); },
                [&](GameHarness& g) {
                    scoreAfter = g.Game()->Board()->Counters().questTotals.GetInt(kCounterScore);
                    livesBefore = g.Game()->Keeper().Lives();
                    // The icon panel's first life icon, as its button sends it.
                    g.Game()->PlayScreen().SpendLifeForShuffle(0);
                    livesAfter = g.Game()->Keeper().Lives();
                },
                "hint_shuffle.png", 30});
    script.Wait("board refilled", [](CGame& g) { return !g.PlayScreen().LossRunning() && g.Board()->IsIdle(true); }, "hint_after_shuffle.png");
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_LE(scoreAfter, scoreBefore);
    EXPECT_EQ(livesBefore - 1, livesAfter);
}

// A gem left in the bottom rows with none collected for fifty seconds: the panel behind
// the life icons comes up and points at the life that buys a shuffle, showing the
// lives the player has.
TEST(QuestRun, AGemLeftLowForFiftySecondsLightsTheLifeIconsPanel)
{
    GameHarness h;
    h.SetStep(50);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "low_gem");
    int lives = -1, iconsShown = -2;
    script.Add({"a gem low", [](CGame& g) { return Playing(g, 2) && g.Board()->IsIdle(true); },
                [](GameHarness& g) { g.Game()->Board()->Cells()[7][0]->marked = 1; }});
    script.Wait("icon panel", [](CGame& g) { return g.Ui()->IsIconPanelShown(); }, "low_gem_icon_panel.png");
    script.Add({"lives shown", [](CGame&) { return true; }, [&](GameHarness& g) {
                    lives = g.Game()->Keeper().Lives();
                    iconsShown = 0;
                    for (const CRefPtr<CKMWindow>& icon : g.Game()->Ui()->List(FormId::Quest, 5))
                        iconsShown += icon->visible ? 1 : 0;
                }});
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(lives, iconsShown);
}

// The sand glass under the board fills as groups break; once full it pours
// out in a score frenzy (the message, the shake, the flash) and the frenzy
// ends when it has run empty.
TEST(QuestRun, TheSandGlassFillsAndPoursOutInAScoreFrenzy)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "sand");
    const auto heapOf = [](CGame& g) -> CSandHeap& { return *g.Board()->Sandbox()->heap; };
    double filled = 0.0;
    script.Play("sand piles up", [&](CGame& g) { return heapOf(g).mean > 0.02; });
    script.Wait("sand landed", [&](CGame& g) { return g.Board()->IsIdle(true); }, "sand_filling.png");
    script.Add({"glass nearly full", [](CGame&) { return true; }, [&](GameHarness& g) {
                    CSandHeap& heap = heapOf(*g.Game());
                    filled = heap.mean;
                    // The glass's dust and grains draw in the layer under the glass.
                    EXPECT_EQ(g.Game()->Particles(1).Get(), g.Game()->Board()->Sandbox()->particles.Get());
                    heap.AddSand(1.0, 20.0);  // as many more groups would fill it
                }});
    int frenziesBefore = -1;
    script.Add({"frenzy", [&](CGame& g) { return heapOf(g).mode == CSandHeap::kPouring; },
                [&](GameHarness& g) {
                    frenziesBefore = g.Game()->Board()->Counters().questTotals.GetInt(kCounterOperations);
                    EXPECT_TRUE(g.Game()->Board()->Shake().active);
                },
                "sand_full.png", 5});
    script.Play("pouring", [&](CGame& g) { return heapOf(g).mean < 0.6; });
    script.Wait("poured half", [](CGame&) { return true; }, "sand_pouring.png");
    script.Wait("poured out", [&](CGame& g) { return heapOf(g).mode == CSandHeap::kBuilding; }, "sand_poured_out.png");
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(6000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_GT(filled, 0.02) << "breaking groups poured sand into the glass";
    EXPECT_GE(frenziesBefore, 1);
}

TEST(QuestRun, EscapePausesTheLevelAndTheMenuLeavesToTheMainMenuWithTheQuestSaved)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "pause");
    float clock = 0.0f;
    // A token picked for a swap and left so: its gold ring goes with the board.
    script.Add({"pick a token", [](CGame& g) { return Playing(g, 2) && g.Board()->IsIdle(true); }, [](GameHarness& g) {
                    const Vec3 at = g.Game()->Board()->CellToScreen(3, 3, true);
                    QuestScript::ClickGame(g, at.x, at.y);
                }});
    script.Add({"pause", [](CGame& g) { return g.Board()->TokenSelector()->active != 0; },
                [](GameHarness& g) { g.Key(VK_ESCAPE); }});
    script.Add({"paused", [](CGame& g) { return QuestScript::FormShown(g, "GameMenu"); },
                [&clock](GameHarness& g) { clock = g.Game()->PlayScreen().RemainingTime(); }, "pause_menu.png", 1});
    script.Add({"still paused", [](CGame& g) { return g.flow.StateTimer() > 0.0f; }, [&clock](GameHarness& g) {
                    EXPECT_FLOAT_EQ(clock, g.Game()->PlayScreen().RemainingTime()) << "the clock stands while paused";
                    QuestScript::ClickWidget(g, "GameMenu", kIdSaveAndQuit);
                }});
    script.Wait("main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); });
    int frames = 0;
    script.Wait("the board gone", [&frames](CGame&) { return ++frames > 60; }, "pause_left.png");
    bool ringLeft = true;
    script.Add({"options", [](CGame&) { return true; },
                [&ringLeft](GameHarness& g) {
                    ringLeft = g.Game()->Board()->TokenSelector()->active != 0;
                    QuestScript::ClickWidget(g, "MainMenu", kIdMainOptions);
                }});
    script.Wait("options shown", [](CGame& g) { return QuestScript::FormShown(g, "Options"); }, "pause_options.png");
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    CQuestSave saved;
    ASSERT_TRUE(saved.Load((fs::path(h.GameUserFolder()) / "Players" / "Ada" / "Quest.sav").string().c_str()));
    EXPECT_EQ(1, saved.level) << "the level left unplayed keeps the quest as the shop saved it";
    EXPECT_FALSE(ringLeft) << "the picked token's ring stays over the menus";
}

TEST(QuestRun, OptionsOpenFromTheMainMenuAndTheirOkKeepsTheVolumes)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    script.Add({"main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdMainOptions); }});
    uint32_t wideLabel = 0, sizeLabel = 0;
    script.Add({"options", [](CGame& g) { return QuestScript::FormShown(g, "Options"); },
                [&](GameHarness& g) {
                    // A window has no wide screen: that option reads as one that cannot be had.
                    auto colourOf = [&g](int number) {
                        CRefPtr<CKMWindow> w = g.Game()->Ui()->Widget(FormId::Options, number);
                        auto* label = w ? dynamic_cast<CKMStatic*>(w.Get()) : nullptr;
                        return label && label->MainText() ? label->MainText()->colour : 0u;
                    };
                    wideLabel = colourOf(10);
                    sizeLabel = colourOf(8);
                    QuestScript::ClickWidget(g, "Options", kIdOptionsOk);
                }, "options.png", 0});
    script.Wait("back in the menu", [](CGame& g) { return QuestScript::FormShown(g, "MainMenu"); });
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(1500));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    std::ifstream options(fs::path(h.GameUserFolder()) / "Data" / "Config" / "Options.ini");
    const std::string text((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("SoundVolume=")) << text;
    EXPECT_LT(wideLabel >> 24, sizeLabel >> 24) << "wide screen cannot be had in a window and must look so";
}

// No shop has saved the quest before its first level: a life lost there with lives left
// plays the level again from its start, as the reload of an autosave would elsewhere.
TEST(QuestRun, LifeLostOnTheFirstLevelWithLivesLeftPlaysItAgain)
{
    GameHarness h;
    h.SetStep(20);
    MakeVeteran(h, "Ada");
    QuestScript script(h);
    NewQuestIntoLevelOne(script, h, "first");
    int livesBefore = 0, livesAfter = -1, livesAgain = -1, livesExpected = 0, scoreAgain = -1;
    script.Play("score a little", [](CGame& g) { return g.Board()->Counters().questTotals.GetInt(kCounterScore) > 0; });
    script.Wait("board settled", [](CGame& g) { return Playing(g, 1) && g.Board()->IsIdle(true); });
    LoseLifeOnTime(script, livesBefore, livesAfter, "first");
    script.Add({"level 1 again", [](CGame& g) { return Playing(g, 1) && g.Board()->IsIdle(true); },
                [&](GameHarness& g) {
                    scoreAgain = g.Game()->Board()->Counters().questTotals.GetInt(kCounterScore);
                    livesAgain = g.Game()->Keeper().Lives();
                    // Lives shown as icons are filled again, as any reload fills them.
                    const CLevelParams& params = g.Game()->LevelParams();
                    livesExpected = params.flagA ? params.flagB : livesAfter;
                },
                "first_again.png", 3});
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(4000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(livesBefore - 1, livesAfter);
    EXPECT_EQ(livesExpected, livesAgain);
    EXPECT_EQ(0, scoreAgain) << "the level starts again with the score it began with";
}

// Save & Quit while the first level's tip shows: the tip goes with the board and stays
// off the main menu.
TEST(QuestRun, TheFirstLevelsTipGoesWithTheBoardOnSaveAndQuit)
{
    GameHarness h;
    h.SetStep(20);
    QuestScript script(h);
    // A new player: the first level's tips are on.
    script.Add({"new profile", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "NewProfile"); },
                [](GameHarness& g) {
                    for (char c : std::string("Tip"))
                        g.Post(WM_CHAR, static_cast<WPARAM>(c));
                    g.Key(VK_RETURN);
                }});
    script.Add({"main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    script.Wait("story pages to level 1", [&h](CGame& g) {
        if (g.flow.State() == kStateLevelIntro && g.PhaseIs(LevelIntroPhase::IntroPagesShown) && QuestScript::FormShown(g, "Intro") &&
            h.Tick() % 10 == 0)
            QuestScript::ClickGame(h, 0.0f, 0.0f);
        return Playing(g, 1);
    });
    auto tipShown = [](CGame& g) {
        CRefPtr<CKMForm> tip = g.Ui()->Form(FormId::Tutorial);
        return tip && tip->visible && tip->alpha > 0.0f;
    };
    bool shownInLevel = false, shownInMenu = true;
    script.Add({"pause", [&](CGame& g) { return tipShown(g) && g.Ui()->Form(FormId::Tutorial)->alpha >= 1.0f; },
                [&](GameHarness& g) {
                    shownInLevel = true;
                    g.Key(VK_ESCAPE);
                }, "tip_level.png"});
    script.Add({"paused", [](CGame& g) { return QuestScript::FormShown(g, "GameMenu"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "GameMenu", kIdSaveAndQuit); }});
    script.Wait("main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); });
    int frames = 0;
    script.Add({"settled", [&frames](CGame&) { return ++frames > 150; },
                [&](GameHarness& g) { shownInMenu = tipShown(*g.Game()); }, "tip_main_menu.png", 0});
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_TRUE(shownInLevel) << "the first level shows its tip";
    EXPECT_FALSE(shownInMenu);
}

// After a game over the play screen's side panel goes with the board: the main menu and
// the next quest's story pages show without it.
TEST(QuestRun, GameOverLeavesNoQuestPanelOverTheMenusOrTheNextStory)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "over");
    script.Add({"game over", [](CGame& g) { return Playing(g, 2) && g.Board()->IsIdle(true); },
                [](GameHarness& g) { g.Game()->StartGameOver(); }});
    script.Add({"game-over panel", [](CGame& g) { return g.flow.SubState() == kSubStateGameOver && g.PhaseIs(GameOverPhase::MessageShown) && QuestScript::FormShown(g, "MsgBox"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk); }, "over_panel.png", 0});
    auto questPanelGone = [](CGame& g) {
        CRefPtr<CKMForm> quest = g.Ui()->Form(FormId::Quest);
        return !quest->visible || quest->alpha <= 0.0f;
    };
    bool goneInMenu = false, goneInStory = false;
    script.Add({"main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                [&](GameHarness& g) {
                    goneInMenu = questPanelGone(*g.Game());
                    QuestScript::ClickWidget(g, "MainMenu", kIdQuest);
                }, "over_main_menu.png", 0});
    // The quest saves may be gone or kept: a new quest either way (its confirmation has
    // code 2), not the hard one.
    script.Wait("new quest", [&h](CGame& g) {
        if (h.Tick() % 10 != 0)
            return false;
        if (QuestScript::FormShown(g, "StartQuest"))
            QuestScript::ClickWidget(h, "StartQuest", kIdNewQuest);
        else if (QuestScript::FormShown(g, "MsgBox"))
            QuestScript::ClickWidget(h, "MsgBox", g.Ui()->MessageCode() == kMessageTryHard ? 203 : 202);
        return g.flow.State() == kStateLevelIntro && QuestScript::FormShown(g, "Intro");
    });
    script.Add({"story", [](CGame&) { return true; }, [&](GameHarness& g) { goneInStory = questPanelGone(*g.Game()); },
                "over_story.png", 0});
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_TRUE(goneInMenu);
    EXPECT_TRUE(goneInStory);
}

// High resolution chosen in Options is the window the next start opens, however the
// window was closed: by the menu's Exit or by the window manager's close box.
TEST(QuestRun, HighResolutionChosenInOptionsIsKeptWhenTheWindowIsClosed)
{
    GameHarness h;
    h.SetStep(20);
    MakeVeteran(h, "Ada");
    int sizes = 0;
    {
        QuestScript script(h);
        script.Add({"options", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdMainOptions); }});
        script.Add({"high resolution", [](CGame& g) { return QuestScript::FormShown(g, "Options"); }, [&sizes](GameHarness& g) {
                        sizes = static_cast<int>(g.Game()->Renderer()->windowSizes.size());
                        // The player has put the window somewhere on the desktop.
                        SetWindowPos(g.Window(), HWND_NOTOPMOST, 120, 90, 0, 0, SWP_NOSIZE);
                        QuestScript::ClickWidget(g, "Options", kIdHighResolution);
                    }});
        script.Add({"ok", [](CGame& g) { return (g.videoModes.pending & 2) != 0; },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Options", kIdOptionsOk); }});
        RECT placed{};
        script.Wait("back in the menu", [&placed, &h](CGame& g) {
            GetWindowRect(h.Window(), &placed);
            return QuestScript::FormShown(g, "MainMenu");
        }, "hires_menu.png");
        script.Add({"close box", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(1500));
        EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        EXPECT_EQ(120, placed.left) << "the window keeps its place when its size changes";
        EXPECT_EQ(90, placed.top);
    }
    if (sizes < 2)
        GTEST_SKIP() << "this display offers one window size";
    int modeAgain = 0;
    QuestScript again(h);
    again.Add({"menu again", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
               [&modeAgain](GameHarness& g) {
                   modeAgain = g.Game()->GetVideoMode();
                   g.Post(WM_CLOSE);
               }});
    EXPECT_EQ(0, again.Run(1500));
    EXPECT_TRUE(again.Finished()) << "stuck at: " << again.Stuck();
    std::ifstream options(fs::path(h.GameUserFolder()) / "Data" / "Config" / "Options.ini");
    const std::string text((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
    EXPECT_NE(0, modeAgain & 2) << "high resolution lost: " << text;
}

// Time runs out on the last life in level 2-1: the box names 2-1, the level the quest
// goes on with, and play goes back to the shop before it (the one after level 5); the
// lives counter never went below zero.
TEST(QuestRun, TheLastLifeLostOnTimeNamesTheLevelPlayedNextAndGoesBackToItsShop)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 5);
    QuestScript script(h);
    ContinueIntoLevel(script, 6, "last_life");
    std::string message;
    int livesShown = -1;
    script.Add({"no life left", [](CGame& g) { return Playing(g, 6) && g.Board()->IsIdle(true); }, [](GameHarness& g) {
                    CQuestKeeperTestState(g.Game()->Keeper()).SetLives(0);
                    PlayScreenTestState::SetTimeLeft(g.Game()->PlayScreen(), 1.0f);
                }});
    script.Add({"time up", [](CGame& g) { return g.PlayScreen().LossRunning(); },
                [&livesShown](GameHarness& g) {
                    const CRefPtr<CKMWindow> counter = g.Game()->Ui()->Widget(FormId::Quest, 7);
                    const auto* label = counter ? dynamic_cast<CKMStatic*>(counter.Get()) : nullptr;
                    livesShown = label && label->MainText() ? std::atoi(label->MainText()->text.c_str()) : -2;
                },
                "last_life_time_up.png", 20});
    script.Add({"life-lost panel",
                [](CGame& g) {
                    return g.flow.SubState() == kSubStateLifeLost && g.PhaseIs(LifeLostPhase::MessageShown) &&
                           QuestScript::FormShown(g, "MsgBox");
                },
                [&message](GameHarness& g) {
                    const CRefPtr<CKMWindow> caption = g.Game()->Ui()->Widget(FormId::MsgBox, 1);
                    const auto* label = caption ? dynamic_cast<CKMStatic*>(caption.Get()) : nullptr;
                    message = label && label->MainText() ? label->MainText()->text : "";
                    QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk);
                },
                "last_life_panel.png", 0});
    int shopLevel = 0;
    script.Wait("back in the shop", [&shopLevel](CGame& g) {
        shopLevel = g.LevelNumber();
        return g.flow.SubState() == kSubStateShop && QuestScript::FormShown(g, "Shop") && g.Shop()->FullyShown();
    }, "last_life_shop.png");
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(0, livesShown);
    EXPECT_NE(std::string::npos, message.find("No more lives left!")) << message;
    EXPECT_NE(std::string::npos, message.find("2-1")) << message;
    EXPECT_EQ(5, shopLevel) << "the shop after level 5, before 2-1";
}

}  // namespace quest_run
