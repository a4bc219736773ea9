// Every way out keeps what the player won: the game left on a screen (the window closed,
// Save & Quit, the pause menu's Main Menu), then started again on the same folder, puts
// the player where they were with what they had. A stop (kill -9) at any disk step of
// the way out is stood in for by the folder as it is just before that step: the newest
// save that loads there is never behind where the player stood before the moment. A
// crash, where no way out runs, is stood in for by a copy of the folder taken on a
// screen: a won level is kept from the moment its points are final.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "board/Cap.h"
#include "challenges/AccuracyChallenge.h"
#include "effects/SandHeap.h"
#include "effects/Sandbox.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "hud/StarEffect.h"
#include "game_harness.h"
#include "hud/GemsBuffer.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "saves/TutorialTips.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "screens/ShopItems.h"
#include "tests/field/play_field_test_state.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/screens/interface_test_state.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

namespace {

const char kWayOutPlayer[] = "Wayfarer";
// The TNT bonus in the shop: open from level 2, like the gem count; the red totem, open
// from level 4.
const int kShopItemTnt = 10;
const int kShopItemRedTotem = 5;

fs::path WayOutFolder(GameHarness& h) { return fs::path(h.GameUserFolder()) / "Players" / kWayOutPlayer; }

bool AtMainMenu(CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); }

bool InLevel(CGame& g, int level)
{
    return g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen() && g.LevelNumber() == level;
}

// The ways out a player has on a screen with the pause menu, and the stop signals that
// close the game on any screen: the terminal it was started from closed, a kill, Ctrl-\.
enum class WayOut
{
    Close,
    SaveAndQuit,
    PauseMainMenu,
    HangUpSignal,
    TerminateSignal,
    QuitSignal,
    InterruptSignal,
};

const char* NameOf(WayOut way)
{
    switch (way)
    {
    case WayOut::Close: return "the close box";
    case WayOut::SaveAndQuit: return "Save & Quit";
    case WayOut::PauseMainMenu: return "the pause menu's Main Menu";
    case WayOut::HangUpSignal: return "SIGHUP";
    case WayOut::TerminateSignal: return "SIGTERM";
    case WayOut::QuitSignal: return "SIGQUIT";
    case WayOut::InterruptSignal: return "SIGINT";
    }
    return "";
}

// The signal a way out sends the game; 0 for the ways the player clicks.
int SignalOf(WayOut way)
{
    switch (way)
    {
    case WayOut::HangUpSignal: return SIGHUP;
    case WayOut::TerminateSignal: return SIGTERM;
    case WayOut::QuitSignal: return SIGQUIT;
    case WayOut::InterruptSignal: return SIGINT;
    default: return 0;
    }
}

// The pause menu and its command (Save & Quit or Main Menu), which end at the main menu.
void ToMainMenuBy(QuestScript& script, WayOut way)
{
    script.Add({"pause", [](CGame& g) { return g.CanPause() != 0; }, [](GameHarness& g) { g.Key(VK_ESCAPE); }});
    script.Add({"pause menu", [](CGame& g) { return QuestScript::FormShown(g, "GameMenu"); },
                [way](GameHarness& g) { QuestScript::ClickWidget(g, "GameMenu", way == WayOut::SaveAndQuit ? 30 : 161); }});
}

// The player leaves: the close box or the signal at once; else the pause menu, its
// command, and the close once back at the main menu.
void LeaveBy(QuestScript& script, WayOut way)
{
    if (const int signal = SignalOf(way))
    {
        script.Add({NameOf(way), [](CGame&) { return true; }, [signal](GameHarness&) { std::raise(signal); }});
        return;
    }
    if (way == WayOut::Close)
    {
        script.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        return;
    }
    ToMainMenuBy(script, way);
    script.Add({"back at the main menu", AtMainMenu, [](GameHarness& g) { g.Post(WM_CLOSE); }});
}

// The script played to its end, where the player leaves by `way`; false when it stuck.
bool PlayedAndLeft(QuestScript& script, WayOut way)
{
    LeaveBy(script, way);
    EXPECT_EQ(0, script.Run(8000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    return script.Finished();
}

// From a quest saved in the shop before `level`: the shop left, the map's Play, and the
// level; `ready` runs once the level takes input.
void IntoLevel(QuestScript& script, int level, std::function<void(GameHarness&)> ready)
{
    quest_run::ContinueSavedQuest(script);
    script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
    script.Add({"level", [level](CGame& g) { return InLevel(g, level) && g.Board()->IsIdle(true); }, std::move(ready)});
}

// The level won by a move, with nothing left to collect.
void WinLevel(QuestScript& script, int level, std::function<void(GameHarness&)> before = nullptr)
{
    IntoLevel(script, level, [before](GameHarness& g) {
        if (before)
            before(g);
        CPlayFieldTestState(*g.Game()->Board()).SetGemsToCollect(0);
    });
    script.Play("won by a move", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; });
}

using quest_run::ContinueAndLook;
using quest_run::ContinueAndNote;
using quest_run::Look;
using quest_run::Standing;
using quest_run::Files;
using quest_run::PutFolderBack;
using quest_run::TakeFolder;

// The player's folder as a kill -9 just before each disk step would leave it.
std::vector<Files> g_stopped;
std::string g_watchedFolder;

void TakeFolderBeforeStep(const char*, const char*)
{
    g_stopped.push_back(TakeFolder(g_watchedFolder));
}

// Watches the player's folder through the way out that `act` starts.
std::function<void(GameHarness&)> Watched(std::function<void(GameHarness&)> act)
{
    return [act](GameHarness& g) {
        g_stopped.clear();
        g_watchedFolder = WayOutFolder(g).string();
        crt::FileFaults faults;
        faults.beforeStep = &TakeFolderBeforeStep;
        crt::SetFileFaults(faults);
        act(g);
    };
}

// What a start finds in a stopped folder: the newest quest save that loads, as
// continuing reads them.
CQuestSave NewestSave(const Files& files, const std::string& scratch)
{
    CQuestSave found;
    found.level = 0;
    for (const char* name : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
    {
        const auto it = files.find(name);
        if (it == files.end())
            continue;
        std::ofstream(scratch, std::ios::binary | std::ios::trunc) << it->second;
        CQuestSave record;
        if (record.Load(scratch.c_str()))
            return record;
    }
    return found;
}

// A quest saved in the shop before `level + 1`, its star spent: Done goes to the map.
void SaveInShop(GameHarness& h, int level)
{
    SaveQuestInShop(h, kWayOutPlayer, level, kShopAsPlayed, [](CQuestSave& record) { record.stars = 0; });
}

struct WonBefore
{
    int score = 0;
    int stars = 0;
};

}  // namespace

// The bonus level after a won level, left in play by each way out: Continue offers that
// bonus level again, with the won level's score and star; a stop at any disk step of a
// close leaves the quest no further back than the shop before the level.
TEST(WayOut, ABonusLevelLeftInPlayIsOfferedAgainWithTheWonLevelKept)
{
    for (const WayOut way : {WayOut::Close, WayOut::SaveAndQuit, WayOut::PauseMainMenu})
    {
        SCOPED_TRACE(NameOf(way));
        GameHarness h;
        SaveInShop(h, 4);
        WonBefore won;
        {
            QuestScript script(h);
            WinLevel(script, 5);
            script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done); },
                        [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
            script.Add({"the bonus level in play", [](CGame& g) { return g.flow.SubState() == kSubStateChallenge && g.PhaseIs(ChallengePhase::Play); },
                        Watched([&won](GameHarness& g) {
                            won.score = g.Game()->Board()->Score();
                            won.stars = g.Game()->Shop()->FreeStars();
                        })});
            LeaveBy(script, way);
            EXPECT_EQ(0, script.Run(8000));
            crt::SetFileFaults({});
            ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        }
        ASSERT_EQ(1, won.stars) << "level 5's star";
        EXPECT_FALSE(g_stopped.empty()) << "the way out writes the won level";
        for (size_t i = 0; i < g_stopped.size(); ++i)
        {
            const CQuestSave found = NewestSave(g_stopped[i], h.UserFolder() + "/stopped.sav");
            EXPECT_GE(found.LevelToPlay(), 5) << "stopped before step " << i;
        }
        const Standing back = ContinueAndLook(h);
        EXPECT_EQ(kSubStateChallenge, back.subState) << "the bonus level is offered again";
        EXPECT_EQ(5, back.level);
        EXPECT_EQ(won.score, back.score);
        EXPECT_EQ(won.stars, back.stars);
    }
}

// A close while the trophy screen after a won level shows its awards: the trophies on it
// are the player's (the seconds-left one is checked at no later time), and the quest goes
// on from the shop after the level.
TEST(WayOut, ACloseOnTheTrophyScreenAfterALevelKeepsItsTrophies)
{
    GameHarness h;
    SaveInShop(h, 1);
    {
        QuestScript script(h);
        script.closeTrophies = false;
        // Won with four seconds on the clock: the seconds-left trophy at its second level.
        WinLevel(script, 2, [](GameHarness& g) { g.Game()->PlayScreen().SetClock(4.2f, 5.0f); });
        script.Add({"the trophy screen", [](CGame& g) { return QuestScript::FormShown(g, "Trophies") && !g.Trophies()->pending.empty(); },
                    Watched([](GameHarness& g) { g.Post(WM_CLOSE); })});
        EXPECT_EQ(0, script.Run(8000));
        crt::SetFileFaults({});
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    EXPECT_FALSE(g_stopped.empty()) << "the close writes the trophies and the won level";
    for (size_t i = 0; i < g_stopped.size(); ++i)
    {
        EXPECT_GE(NewestSave(g_stopped[i], h.UserFolder() + "/stopped.sav").LevelToPlay(), 2) << "stopped before step " << i;
        const auto kept = g_stopped[i].find("Trophies.dat");
        if (kept == g_stopped[i].end())
            continue;
        const std::string scratch = h.UserFolder() + "/stopped.dat";
        std::ofstream(scratch, std::ios::binary | std::ios::trunc) << kept->second;
        CTrophies stopped;
        EXPECT_TRUE(stopped.Load(scratch.c_str())) << "stopped before step " << i;
    }
    CTrophies trophies;
    ASSERT_TRUE(trophies.Load((WayOutFolder(h) / "Trophies.dat").string().c_str()));
    EXPECT_EQ(2, trophies.levels[CTrophies::kTrophySecondsLeft]);
    const Standing back = ContinueAndLook(h);
    EXPECT_EQ(kSubStateShop, back.subState);
    EXPECT_EQ(2, back.level);
}

// A close on the last level's level-complete: the quest ends with its score counted with
// the time bonus, as the results would have counted it.
TEST(WayOut, ACloseOnTheLastLevelsLevelCompleteEntersTheScoreWithItsTimeBonus)
{
    GameHarness h;
    SaveQuestInShop(h, kWayOutPlayer, 40, kShopAsPlayed, [](CQuestSave& record) {
        record.stars = 0;
        record.counters.questTotals.SetInt(900000, kCounterScore);
    });
    GUID questId{};
    int32_t scoreAtWin = 0, secondsLeft = 0;
    std::string tablePath;
    {
        QuestScript script(h);
        WinLevel(script, 41);
        // The results are summed up (the time bonus counted in) as the level is won.
        script.Add({"level complete", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; },
                    [&](GameHarness& g) {
                        std::memcpy(&questId, g.Game()->quest.questId, sizeof(questId));
                        scoreAtWin = g.Game()->Board()->Score();
                        secondsLeft = g.Game()->StatisticsScreen().SecondsLeft();
                        tablePath = g.Game()->Hiscores().path;
                        std::replace(tablePath.begin(), tablePath.end(), '\\', '/');
                        g.Post(WM_CLOSE);
                    }});
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    CHiscoresTable table;
    ASSERT_TRUE(table.Load(tablePath.c_str())) << tablePath;
    int32_t entered = -1;
    for (int i = 0; i < table.count; ++i)
        if (GuidEquals(table.ids[size_t(i)], questId))
            entered = table.GetScore(i);
    EXPECT_GT(secondsLeft, 0) << "the level summed up with its seconds left";
    EXPECT_EQ(scoreAtWin, entered) << "the time bonus of the seconds left is in the Hall of Fame";
    EXPECT_FALSE(fs::exists(WayOutFolder(h) / "Quest.sav")) << "the quest is finished";
}

namespace {

// Gems collected in the level in play: the gem bar shows them, the rest are still to find.
void CollectGems(GameHarness& g, int count)
{
    CPlayField& board = *g.Game()->Board();
    CPlayFieldTestState(board).SetGemsToCollect(board.GemsToCollect() - count);
    for (int i = 0; i < count; ++i)
        board.GemsBuffer()->AddGem(i);
}

// Continued, the level left in play is back in play with its gem bar as it was left.
void ExpectBackInTheLevelAsLeft(const Standing& back, const Standing& left, int level)
{
    EXPECT_EQ(kSubStateNormalPlay, back.subState);
    EXPECT_EQ(level, back.level);
    EXPECT_EQ(left.gemTotal, back.gemTotal);
    EXPECT_EQ(left.gemsShown, back.gemsShown);
}

// The quiet seconds of the level bring its record up to date.
void AwaitRecordRefreshed(QuestScript& script, int level)
{
    script.Wait("the record refreshed", [level](CGame& g) {
        return g.QuestSave()->status == CQuestSave::kStatusUnsaved && g.QuestSave()->level == level &&
               g.QuestSave()->resumePoint == CQuestSave::kResumeInLevel;
    });
}

}  // namespace

// A level whose file asks for other than the usual gems (level 6: 25, not 30), left in
// play after its refresh: Continue shows the gem bar as the player left it.
TEST(WayOut, ALevelLeftInPlayComesBackWithItsGemBarAsLeft)
{
    GameHarness h;
    SaveInShop(h, 5);
    Standing left;
    {
        QuestScript script(h);
        IntoLevel(script, 6, [](GameHarness& g) { CollectGems(g, 5); });
        AwaitRecordRefreshed(script, 6);
        script.Add({"left", [](CGame&) { return true; }, [&left](GameHarness& g) {
                        left = Look(*g.Game());
                        g.Post(WM_CLOSE);
                    }});
        EXPECT_EQ(0, script.Run(6000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    ASSERT_EQ(25, left.gemTotal);
    ASSERT_EQ(5, left.gemsShown);
    const Standing back = ContinueAndLook(h);
    ExpectBackInTheLevelAsLeft(back, left, 6);
}

namespace {

// The player's moves until one's cascade is under way with points of it already on the
// panel: more than the board held when it last rested.
void IntoAMovesCascade(QuestScript& script)
{
    auto restedScore = std::make_shared<int>(-1);
    script.Play("a move's cascade with points on the panel", [restedScore](CGame& g) {
        if (g.IsPlayQuiet())
            *restedScore = g.Board()->Score();
        return *restedScore >= 0 && g.Board()->Score() > *restedScore && !g.Board()->IsIdle(true);
    });
}

// The player leaves by `way`, `left` noting the level as the panel shows it the moment
// the way out begins (for the pause menu's commands, as they are clicked).
void LeaveNoting(QuestScript& script, WayOut way, Standing& left)
{
    const auto note = [&left](GameHarness& g) { left = Look(*g.Game()); };
    if (way == WayOut::Close || SignalOf(way))
    {
        script.Add({NameOf(way), [](CGame&) { return true; }, [note, way](GameHarness& g) {
                        note(g);
                        if (SignalOf(way))
                            std::raise(SignalOf(way));
                        else
                            g.Post(WM_CLOSE);
                    }});
        return;
    }
    script.Add({"pause", [](CGame& g) { return g.CanPause() != 0; }, [](GameHarness& g) { g.Key(VK_ESCAPE); }});
    script.Add({"pause menu", [](CGame& g) { return QuestScript::FormShown(g, "GameMenu"); }, [note, way](GameHarness& g) {
                    note(g);
                    QuestScript::ClickWidget(g, "GameMenu", way == WayOut::SaveAndQuit ? 30 : 161);
                }});
    script.Add({"back at the main menu", AtMainMenu, [](GameHarness& g) { g.Post(WM_CLOSE); }});
}

// Continued, the level left during a move is back in play at rest, the move finished: its
// points and gems never below what the panel and the gem bar showed at the way out.
void ExpectTheMoveFinished(const Standing& back, const Standing& left, int level)
{
    EXPECT_EQ(kSubStateNormalPlay, back.subState);
    EXPECT_EQ(level, back.level);
    EXPECT_GE(back.score, left.score) << "the points the panel showed at the way out";
    EXPECT_EQ(left.gemTotal, back.gemTotal);
    EXPECT_GE(back.gemsShown, left.gemsShown) << "the gems the bar showed at the way out";
}

}  // namespace

// A level left in the middle of a move's cascade, by each way out (the pause menu's
// commands stop the board's refill while it is up): the next start brings the level back
// with that move finished, never below the points and gems it showed.
TEST(WayOut, ALevelLeftDuringACascadeComesBackWithTheMoveFinished)
{
    for (const WayOut way : {WayOut::Close, WayOut::SaveAndQuit, WayOut::PauseMainMenu, WayOut::TerminateSignal})
    {
        SCOPED_TRACE(NameOf(way));
        GameHarness h;
        SaveInShop(h, 5);
        Standing left;
        {
            QuestScript script(h);
            IntoLevel(script, 6, [](GameHarness&) {});
            // The level's record taken in play first: a way out never goes back to it.
            AwaitRecordRefreshed(script, 6);
            IntoAMovesCascade(script);
            LeaveNoting(script, way, left);
            EXPECT_EQ(0, script.Run(8000));
            ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        }
        ASSERT_GT(left.score, 0);
        ExpectTheMoveFinished(ContinueAndLook(h), left, 6);
    }
}

namespace {

// Steps from the shop a continued quest lands in: Done, and the map with its flag landed.
void ShopToMap(QuestScript& script)
{
    script.Add({"shop done", [](CGame&) { return true; }, [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                [](GameHarness&) {}});
}

void CloseNow(QuestScript& script)
{
    script.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
}

// The score as the player left: noted by a leg that played.
int g_leftScore = -1;

bool ChallengeRulesShown(CGame& g) { return g.flow.SubState() == kSubStateChallenge && g.PhaseIs(ChallengePhase::RulesShown); }

// One screen left one way: from where the continued quest lands (or the main menu) to
// that screen and out; then where the next start finds the player.
struct Leg
{
    const char* screen;
    bool continues;
    std::function<void(QuestScript&)> toScreenAndOut;
    int subState;  // where the next Continue lands
    int level;
};

}  // namespace

// One player's quest, left on every screen in turn (the main menu, the shop, the map,
// the trophy hall, the map's Save & Exit, a level in play by the pause menu's Main Menu,
// a bonus level at its rules and lost), each time started again on the same folder:
// each start finds the player where they stood, with the score they had.
TEST(WayOut, EveryScreenLeftComesBackWhereThePlayerStood)
{
    GameHarness h;
    // The bonus level continued into, as the player sees it.
    h.SaveFrameWhen([](CGame& g) { return g.PhaseIs(ChallengePhase::Play) && g.flow.StateTimer() > 0.1f; },
                    "way_out_bonus_resumed.png");
    SaveInShop(h, 4);
    // The quest tutorial on (every tip seen; a veteran has it off): bonus levels show
    // their rules first.
    CPlayerSettings settings(kWayOutPlayer);
    settings.veteran = 0;
    settings.questTutorial = 1;
    for (int32_t& seen : settings.tipsSeen)
        seen = 1;
    settings.Save(WayOutFolder(h).string());

    const Leg legs[] = {
        {"main menu", false, CloseNow, kSubStateShop, 4},
        {"shop", true, CloseNow, kSubStateShop, 4},
        {"map", true, [](QuestScript& s) { ShopToMap(s); CloseNow(s); }, kSubStateShop, 4},
        {"trophy hall", true,
         [](QuestScript& s) {
             ShopToMap(s);
             // As the map's Trophies button opens it.
             s.Add({"hall", [](CGame&) { return true; }, [](GameHarness& g) { g.Game()->ShowTrophies(1); }});
             s.Add({"hall shown", [](CGame& g) { return QuestScript::FormShown(g, "Trophies"); }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
         },
         kSubStateShop, 4},
        {"map's Save & Exit", true,
         [](QuestScript& s) {
             ShopToMap(s);
             s.Add({"save & exit", [](CGame&) { return true; }, [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapSaveAndQuit); }});
             s.Add({"main menu", AtMainMenu, [](GameHarness& g) { g.Post(WM_CLOSE); }});
         },
         kSubStateShop, 4},
        {"level in play", true,
         [](QuestScript& s) {
             ShopToMap(s);
             s.Add({"play", [](CGame&) { return true; }, [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
             s.Wait("the record refreshed", [](CGame& g) {
                 return InLevel(g, 5) && g.QuestSave()->status == CQuestSave::kStatusUnsaved &&
                        g.QuestSave()->resumePoint == CQuestSave::kResumeInLevel;
             });
             LeaveBy(s, WayOut::PauseMainMenu);
         },
         kSubStateNormalPlay, 5},
        {"bonus level at its rules", true,
         [](QuestScript& s) {
             s.Add({"no gems left", [](CGame& g) { return g.Board()->IsIdle(true); },
                    [](GameHarness& g) { CPlayFieldTestState(*g.Game()->Board()).SetGemsToCollect(0); }});
             s.Play("won by a move", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; });
             s.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
             s.Add({"rules", ChallengeRulesShown, [](GameHarness& g) {
                        g_leftScore = g.Game()->Board()->Score();
                        g.Post(WM_CLOSE);
                    }});
         },
         kSubStateChallenge, 5},
        {"bonus level lost", true,
         [](QuestScript& s) {
             s.Add({"rules read", ChallengeRulesShown, [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk); }});
             s.Add({"in play", [](CGame& g) { return g.PhaseIs(ChallengePhase::Play); },
                    [](GameHarness& g) { g.Game()->PlayScreen().SetClock(0.3f, 1.0f); }});
             s.Add({"lost", [](CGame& g) { return g.PhaseIs(ChallengePhase::Lost); }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
         },
         kSubStateShop, 5},
    };
    // Each start continues where the leg before left the player, and looks there first.
    const Leg* before = nullptr;
    int score = -1;
    for (const Leg& leg : legs)
    {
        SCOPED_TRACE(std::string("left on: ") + leg.screen);
        const int left = g_leftScore >= 0 ? g_leftScore : score;
        g_leftScore = -1;
        Standing found;
        QuestScript script(h);
        script.closeTrophies = false;
        if (leg.continues)
            ContinueAndNote(script, found);
        leg.toScreenAndOut(script);
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        if (leg.continues && before)
        {
            SCOPED_TRACE(std::string("started again after: ") + before->screen);
            EXPECT_EQ(before->subState, found.subState);
            EXPECT_EQ(before->level, found.level);
            if (left >= 0)
            {
                EXPECT_EQ(left, found.score) << "the score the player left with";
            }
        }
        before = &leg;
        score = found.score;
    }
    const Standing back = ContinueAndLook(h);
    EXPECT_EQ(before->subState, back.subState) << "the bonus level played to its end is not offered again";
    EXPECT_EQ(before->level, back.level);
    EXPECT_EQ(score, back.score);
    CQuestSave second;
    ASSERT_TRUE(second.Load((WayOutFolder(h) / "QuestAS2.sav").string().c_str()));
    EXPECT_EQ(4, second.level) << "the second autosave keeps the shop before the level won, however often it was left";
}

namespace {

// The folder taken on a screen after the won level, as a crash there leaves it.
struct CrashPoint
{
    std::string screen;
    Files player;
    std::string table;  // the high-score table's bytes
};

// The moment the folder is taken, on the screen named.
std::function<void(GameHarness&)> TakeAt(std::vector<CrashPoint>& taken, std::string screen)
{
    return [&taken, screen](GameHarness& g) {
        std::string tablePath = g.Game()->Hiscores().path;
        std::replace(tablePath.begin(), tablePath.end(), '\\', '/');
        std::ifstream in(tablePath, std::ios::binary);
        std::ostringstream table;
        table << in.rdbuf();
        taken.push_back({screen, TakeFolder(WayOutFolder(g)), table.str()});
    };
}

// The trophies as a crash point holds them (none earned when there is no file).
CTrophies TrophiesIn(const Files& files, const std::string& scratch)
{
    CTrophies trophies;
    const auto kept = files.find("Trophies.dat");
    if (kept != files.end())
    {
        std::ofstream(scratch, std::ios::binary | std::ios::trunc) << kept->second;
        EXPECT_TRUE(trophies.Load(scratch.c_str()));
    }
    return trophies;
}

// Each crash point's folder put back and the quest continued from it: the seconds-left
// trophy at `trophyLevel`, and the game at `subState` of level 5 with what the level left.
void ExpectEachCrashContinues(GameHarness& h, const std::vector<CrashPoint>& taken, int trophyLevel, int subState,
                              const WonBefore& left, const char* where)
{
    for (const CrashPoint& crash : taken)
    {
        SCOPED_TRACE("crashed on " + crash.screen);
        EXPECT_EQ(trophyLevel,
                  TrophiesIn(crash.player, h.UserFolder() + "/crashed.dat").levels[CTrophies::kTrophySecondsLeft]);
        PutFolderBack(WayOutFolder(h), crash.player);
        const Standing back = ContinueAndLook(h);
        EXPECT_EQ(subState, back.subState) << where;
        EXPECT_EQ(5, back.level);
        EXPECT_EQ(left.score, back.score);
        EXPECT_EQ(left.stars, back.stars);
    }
}

bool OnStatistics(CGame& g) { return g.flow.In(kStatePlaying, kSubStateStatistics); }

bool OnTrophyScreen(CGame& g) { return QuestScript::FormShown(g, "Trophies") && !g.Trophies()->pending.empty(); }

// The statistics wait for their click, the trophy screen over them closed.
bool StatisticsDone(CGame& g)
{
    return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done) &&
           !QuestScript::FormShown(g, "Trophies") && QuestScript::FormShown(g, "Statistics");
}

}  // namespace

// A crash on any screen after a won level that has a bonus level (its statistics, the
// trophy screen, the bonus level's rules and its play), where no way out writes anything:
// Continue offers the bonus level with the won level's score, star and trophies. A stop at
// any disk step of the level's own write leaves the quest no further back than the shop
// before the level.
TEST(WayOut, AWonLevelSurvivesACrashOnEveryScreenAfterIt)
{
    GameHarness h;
    SaveInShop(h, 4);
    // Bonus levels show their rules to a player with the quest tutorial on.
    CPlayerSettings settings(kWayOutPlayer);
    settings.veteran = 0;
    settings.questTutorial = 1;
    for (int32_t& seen : settings.tipsSeen)
        seen = 1;
    settings.Save(WayOutFolder(h).string());
    std::vector<CrashPoint> taken;
    WonBefore won;
    {
        QuestScript script(h);
        script.closeTrophies = true;
        // Won with four seconds on the clock: the seconds-left trophy at its second level.
        // The disk steps are watched from the winning move on: the level is written in
        // the frame that wins it.
        WinLevel(script, 5, Watched([](GameHarness& g) { g.Game()->PlayScreen().SetClock(4.2f, 5.0f); }));
        script.Add({"statistics", OnStatistics, [&](GameHarness& g) {
                        crt::SetFileFaults({});
                        won.score = g.Game()->Board()->Score();
                        won.stars = g.Game()->Shop()->FreeStars();
                        TakeAt(taken, "the statistics")(g);
                    }});
        script.Add({"trophy screen", OnTrophyScreen, TakeAt(taken, "the trophy screen")});
        script.Add({"statistics done", StatisticsDone, [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
        script.Add({"rules", ChallengeRulesShown, [&taken](GameHarness& g) {
                        TakeAt(taken, "the bonus level's rules")(g);
                        QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk);
                    }});
        script.Add({"bonus level in play", [](CGame& g) { return g.PhaseIs(ChallengePhase::Play) && g.flow.StateTimer() > 1.0f; },
                    [&taken](GameHarness& g) {
                        TakeAt(taken, "the bonus level's play")(g);
                        g.Post(WM_CLOSE);
                    }});
        EXPECT_EQ(0, script.Run(8000));
        crt::SetFileFaults({});
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    ASSERT_EQ(1, won.stars) << "level 5's star";
    EXPECT_FALSE(g_stopped.empty()) << "the won level is written before its statistics";
    for (size_t i = 0; i < g_stopped.size(); ++i)
        EXPECT_GE(NewestSave(g_stopped[i], h.UserFolder() + "/stopped.sav").LevelToPlay(), 5) << "stopped before step " << i;
    ASSERT_EQ(4u, taken.size());
    ExpectEachCrashContinues(h, taken, 2, kSubStateChallenge, won, "the bonus level is offered");
}

// A crash on the screens after the last level (its statistics, the trophy screen, the
// screen that waits for the click to the quest's end): the quest is finished, as a close
// there leaves it: nothing to continue, Hard offered, the score in the high-score table
// with its time bonus, the level's and the difficulty trophies kept.
TEST(WayOut, TheLastLevelWonSurvivesACrashAsAFinishedQuest)
{
    GameHarness h;
    SaveQuestInShop(h, kWayOutPlayer, 40, kShopAsPlayed, [](CQuestSave& record) {
        record.stars = 0;
        record.counters.questTotals.SetInt(900000, kCounterScore);
    });
    CPlayerSettings settings(kWayOutPlayer);
    settings.veteran = 0;
    settings.questTutorial = 0;
    for (int32_t& seen : settings.tipsSeen)
        seen = 1;
    settings.Save(WayOutFolder(h).string());
    std::vector<CrashPoint> taken;
    GUID questId{};
    int32_t score = 0;
    std::string tablePath;
    {
        QuestScript script(h);
        WinLevel(script, 41, [](GameHarness& g) { g.Game()->PlayScreen().SetClock(4.2f, 5.0f); });
        script.Add({"statistics", OnStatistics, [&](GameHarness& g) {
                        std::memcpy(&questId, g.Game()->quest.questId, sizeof(questId));
                        score = g.Game()->Board()->Score();
                        tablePath = g.Game()->Hiscores().path;
                        std::replace(tablePath.begin(), tablePath.end(), '\\', '/');
                        TakeAt(taken, "the statistics")(g);
                    }});
        script.Add({"trophy screen", OnTrophyScreen, TakeAt(taken, "the trophy screen")});
        script.Add({"statistics done", StatisticsDone, [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
        script.Add({"after the level", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer); },
                    [&taken](GameHarness& g) {
                        TakeAt(taken, "the screen after the level")(g);
                        g.Post(WM_CLOSE);
                    }});
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    ASSERT_EQ(3u, taken.size());
    for (const CrashPoint& crash : taken)
    {
        SCOPED_TRACE("crashed on " + crash.screen);
        for (const char* file : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
            EXPECT_EQ(0u, crash.player.count(file)) << file;
        const CTrophies trophies = TrophiesIn(crash.player, h.UserFolder() + "/crashed.dat");
        EXPECT_EQ(1, trophies.levels[CTrophies::kTrophyDifficulty]);
        EXPECT_EQ(2, trophies.levels[CTrophies::kTrophySecondsLeft]);
        std::ofstream(tablePath, std::ios::binary | std::ios::trunc) << crash.table;
        CHiscoresTable table;
        ASSERT_TRUE(table.Load(tablePath.c_str())) << tablePath;
        bool entered = false;
        for (int i = 0; i < table.count; ++i)
            entered |= GuidEquals(table.ids[size_t(i)], questId) && table.GetScore(i) == score;
        EXPECT_TRUE(entered) << "the quest's score with its time bonus is in the Hall of Fame";

        PutFolderBack(WayOutFolder(h), crash.player);
        bool offered = true, hardAsked = false;
        QuestScript again(h);
        again.Add({"main menu", AtMainMenu, [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
        again.Add({"what the quest button opens",
                   [](CGame& g) {
                       return QuestScript::FormShown(g, "StartQuest") || QuestScript::FormShown(g, "MsgBox") ||
                              g.flow.State() == kStateLevelIntro;
                   },
                   [&](GameHarness& g) {
                       offered = QuestScript::FormShown(*g.Game(), "StartQuest");
                       hardAsked = QuestScript::FormShown(*g.Game(), "MsgBox") && g.Game()->Ui()->MessageCode() == kMessageTryHard;
                       g.Post(WM_CLOSE);
                   }});
        EXPECT_EQ(0, again.Run(3000));
        ASSERT_TRUE(again.Finished()) << "stuck at: " << again.Stuck();
        EXPECT_FALSE(offered) << "a finished quest is offered to continue";
        EXPECT_TRUE(hardAsked) << "the veteran mark is kept: Hard is offered";
    }
}

namespace {

bool InBonusLevelPlay(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateChallenge) && g.PhaseIs(ChallengePhase::Play) && g.flow.StateTimer() > 0.5f;
}

// Level 5's bonus level (its stars to click) ends at once: every star it asks for caught,
// or three, with their points, and the clock run out.
void EndBonusLevel(QuestScript& script, bool won)
{
    script.Add({"the bonus level in play", InBonusLevelPlay, [won](GameHarness& g) {
                    CAccuracyChallenge& stars = *g.Game()->Board()->AccuracyChallenge();
                    stars.caughtCount = won ? stars.targetCount : 3;
                    g.Game()->Board()->AddScore(250 * stars.caughtCount);
                    g.Game()->PlayScreen().SetRemainingTime(0.05f);
                }});
}

bool BonusLevelDecided(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateChallenge) && g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost;
}

bool WaitingAfterLevel(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateAfterLevel) && g.PhaseIs(AfterLevelPhase::WaitForPlayer);
}

}  // namespace

// A quest continued before level 5's bonus level (as a close or a crash on its results
// leaves it), the bonus level won or lost: its end awards no seconds-left trophy (the
// results of this run never counted any seconds), and a crash from its verdict on (the
// verdict, the trophy screen, the screen that waits for the click to the shop) continues
// at the shop after the level with the bonus level's points and star, as a close there
// would: a lost bonus level is not offered again.
TEST(WayOut, ABonusLevelContinuedFromASaveIsKeptFromItsVerdictWithoutASecondsLeftTrophy)
{
    for (const bool won : {true, false})
    {
        SCOPED_TRACE(won ? "won" : "lost");
        GameHarness h;
        SaveQuestInShop(h, kWayOutPlayer, 5, kShopAsPlayed, [](CQuestSave& record) {
            record.resumePoint = CQuestSave::kResumeStatistics;
            record.stars = 0;
            record.counters.questTotals.SetInt(654321, kCounterScore);
        });
        std::vector<CrashPoint> taken;
        WonBefore decided;
        int secondsLeftTrophy = -1;
        bool secondsLeftQueued = true;
        {
            QuestScript script(h);
            quest_run::ContinueSavedQuest(script);
            EndBonusLevel(script, won);
            script.Add({"the verdict", BonusLevelDecided, [&](GameHarness& g) {
                            decided.score = g.Game()->Board()->Score();
                            decided.stars = g.Game()->Shop()->FreeStars();
                            TakeAt(taken, "the verdict")(g);
                        }});
            script.Add({"trophy screen", OnTrophyScreen, TakeAt(taken, "the trophy screen")});
            script.Add({"after the bonus level", WaitingAfterLevel, [&](GameHarness& g) {
                            const CTrophies& trophies = *g.Game()->Trophies();
                            secondsLeftTrophy = trophies.levels[CTrophies::kTrophySecondsLeft];
                            secondsLeftQueued = std::any_of(trophies.pending.begin(), trophies.pending.end(), [](const TrophyAward& a) {
                                return a.trophy == int32_t(CTrophies::kTrophySecondsLeft);
                            });
                            TakeAt(taken, "the screen after the level")(g);
                            g.Post(WM_CLOSE);
                        }});
            EXPECT_EQ(0, script.Run(8000));
            ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        }
        EXPECT_EQ(0, secondsLeftTrophy);
        EXPECT_FALSE(secondsLeftQueued);
        EXPECT_EQ(0, TrophiesIn(TakeFolder(WayOutFolder(h)), h.UserFolder() + "/closed.dat").levels[CTrophies::kTrophySecondsLeft]);
        EXPECT_GT(decided.score, 654321) << "the bonus level's stars score";
        EXPECT_EQ(won ? 1 : 0, decided.stars);
        ASSERT_EQ(3u, taken.size()) << "the quest's score earns a trophy at the bonus level's end";
        ExpectEachCrashContinues(h, taken, 0, kSubStateShop, decided,
                                 "continues at the shop after the bonus level, not in it again");
    }
}

// Level 5 won with two seconds left and the game closed on its results: the bonus level
// continued after it keeps the seconds-left trophy at its top level.
TEST(WayOut, ALevelWonWithTwoSecondsLeftKeepsItsTrophyOverItsContinuedBonusLevel)
{
    GameHarness h;
    SaveInShop(h, 4);
    {
        QuestScript script(h);
        WinLevel(script, 5, [](GameHarness& g) { g.Game()->PlayScreen().SetClock(2.4f, 5.0f); });
        script.Add({"statistics", OnStatistics, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    int secondsLeftTrophy = -1;
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        EndBonusLevel(script, false);
        script.Add({"after the bonus level", WaitingAfterLevel, [&](GameHarness& g) {
                        secondsLeftTrophy = g.Game()->Trophies()->levels[CTrophies::kTrophySecondsLeft];
                        g.Post(WM_CLOSE);
                    }});
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    EXPECT_EQ(3, secondsLeftTrophy);
    EXPECT_EQ(3, TrophiesIn(TakeFolder(WayOutFolder(h)), h.UserFolder() + "/closed.dat").levels[CTrophies::kTrophySecondsLeft]);
}

// A crash while the "Level Complete" title plays, before the results come up: the level
// is kept as its results count it (the time bonus in its score, its star, its trophies),
// as a close there would keep it; after the last level the quest is finished.
TEST(WayOut, AWonLevelSurvivesACrashDuringItsLevelCompleteTitle)
{
    for (const int level : {2, 41})
    {
        SCOPED_TRACE(level);
        GameHarness h;
        SaveQuestInShop(h, kWayOutPlayer, level - 1, kShopAsPlayed, [](CQuestSave& record) {
            record.stars = 0;
            record.counters.questTotals.SetInt(900000, kCounterScore);
        });
        std::vector<CrashPoint> taken;
        WonBefore won;
        GUID questId{};
        std::string tablePath;
        {
            QuestScript script(h);
            WinLevel(script, level, [](GameHarness& g) { g.Game()->PlayScreen().SetClock(4.2f, 5.0f); });
            script.Add({"the title",
                        [](CGame& g) { return g.flow.In(kStatePlaying, kSubStateLevelComplete) && g.PhaseIs(LevelCompletePhase::HideTitle); },
                        TakeAt(taken, "the title")});
            script.Add({"statistics", OnStatistics, [&](GameHarness& g) {
                            won.score = g.Game()->Board()->Score();
                            won.stars = g.Game()->Shop()->FreeStars();
                            std::memcpy(&questId, g.Game()->quest.questId, sizeof(questId));
                            tablePath = g.Game()->Hiscores().path;
                            std::replace(tablePath.begin(), tablePath.end(), '\\', '/');
                            g.Post(WM_CLOSE);
                        }});
            EXPECT_EQ(0, script.Run(8000));
            ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        }
        ASSERT_EQ(1u, taken.size());
        ASSERT_EQ(1, won.stars);
        const CrashPoint& crash = taken.front();
        EXPECT_EQ(2, TrophiesIn(crash.player, h.UserFolder() + "/crashed.dat").levels[CTrophies::kTrophySecondsLeft]);
        PutFolderBack(WayOutFolder(h), crash.player);
        if (level < 41)
        {
            const Standing back = ContinueAndLook(h);
            EXPECT_EQ(kSubStateShop, back.subState) << "the level is not played again";
            EXPECT_EQ(level, back.level);
            EXPECT_EQ(won.score, back.score) << "with its time bonus";
            EXPECT_EQ(won.stars, back.stars);
            continue;
        }
        for (const char* file : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
            EXPECT_EQ(0u, crash.player.count(file)) << file;
        std::ofstream(tablePath, std::ios::binary | std::ios::trunc) << crash.table;
        CHiscoresTable table;
        ASSERT_TRUE(table.Load(tablePath.c_str())) << tablePath;
        bool entered = false;
        for (int i = 0; i < table.count; ++i)
            entered |= GuidEquals(table.ids[size_t(i)], questId) && table.GetScore(i) == won.score;
        EXPECT_TRUE(entered) << "the quest's score with its time bonus is in the Hall of Fame";
    }
}

namespace {

// The player's quest files as they stand: the quest save and the two autosaves.
Files QuestFiles(GameHarness& h)
{
    Files files = TakeFolder(WayOutFolder(h));
    for (auto it = files.begin(); it != files.end();)
        it = it->first.rfind("Quest", 0) == 0 ? std::next(it) : files.erase(it);
    return files;
}

// A star moved in the shop: an item's plus or minus button, and the item's level once
// the star has landed.
struct StarMove
{
    int button;
    int item;
    int levelAfter;
};

// The shop's stars at rest, the last one moved (if any) landed.
bool StarsLanded(CGame& g, const StarMove* last)
{
    for (int i = 0; i < CShop::kItemCount; ++i)
        if (g.Shop()->Incoming(i) != 0)
            return false;
    return g.Shop()->CountStars() == g.Shop()->FreeStars() && (!last || g.Shop()->ItemLevel(last->item) == last->levelAfter);
}

// From the shop between levels: the stars moved (each once the one before has landed),
// Done, and the map's Play once its flag has landed (the quest files are taken there,
// as the shop left them); then the next level, `level`, in its first resting frame,
// before any move.
void ShopToLevelUnplayed(QuestScript& script, int level, const std::vector<StarMove>& moves, Files& beforeLevel)
{
    script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                [](GameHarness&) {}});
    for (size_t i = 0; i < moves.size(); ++i)
    {
        const StarMove move = moves[i];
        const StarMove last = i > 0 ? moves[i - 1] : StarMove{};
        script.Add({"star moved", [last, i](CGame& g) { return StarsLanded(g, i > 0 ? &last : nullptr); },
                    [move](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", move.button); }});
    }
    const StarMove last = moves.back();
    script.Add({"stars placed", [last](CGame& g) { return StarsLanded(g, &last) && g.Shop()->FreeStars() == 0; },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                [&beforeLevel](GameHarness& g) {
                    beforeLevel = QuestFiles(g);
                    QuestScript::ClickWidget(g, "Map", kIdMapPlay);
                }});
    script.Add({"the level at rest", [level](CGame& g) { return InLevel(g, level) && g.IsPlayQuiet(); }, [](GameHarness&) {}});
}

// The shop's stock in a quest file: its free stars and the two items the stars go to.
void ExpectStockIn(const fs::path& file, int gemCount, int tnt)
{
    CQuestSave saved;
    ASSERT_TRUE(saved.Load(file.string().c_str())) << file;
    EXPECT_EQ(0, saved.stars) << file;
    EXPECT_EQ(gemCount, saved.shopValues[kShopItemGemCount]) << file;
    EXPECT_EQ(tnt, saved.shopValues[kShopItemTnt]) << file;
}

// What the player does with the totem tip that opens the level.
enum class TotemTip
{
    ClosedAtOnce,
    SwapMadeFirst,
};

const char* NameOf(TotemTip tip)
{
    return tip == TotemTip::ClosedAtOnce ? "the totem tip closed at once" : "a swap made on the totem tip's board";
}

bool TipShows(CGame& g, int page)
{
    return g.Board()->TutorialStep() == TutorialTip::Totem && g.Board()->TutorialDetail() == page && g.Board()->IsIdle(true) &&
           QuestScript::FormShown(g, "Tutorial");
}

// A click on a cell of the board.
auto ClickCell(int column, int row)
{
    return [column, row](GameHarness& g) {
        const Vec3 at = g.Game()->Board()->CellToScreen(column, row, true);
        QuestScript::ClickGame(g, at.x, at.y);
    };
}

// The swap the totem tip's first page asks for, made on the tip's own board.
void MakeTheTotemTipsSwap(QuestScript& script)
{
    script.Add({"the tip's token picked", [](CGame& g) { return TipShows(g, CPlayField::kTipTotemPageFirst); }, ClickCell(2, 6)});
    script.Add({"the tip's swap", [](CGame& g) { return g.Board()->TutorialDetail() == CPlayField::kTipTotemPageFirstSwap; },
                ClickCell(1, 6)});
}

// The TNT's star taken back, then placed on the gem count, taken and placed again.
std::vector<StarMove> TntTakenThenGemPlacedTwice()
{
    const int gem = kShopItemGemCount, tnt = kShopItemTnt;
    return {{kIdShopTakeFirst + tnt, tnt, 0}, {kIdShopPlaceFirst + gem, gem, 1}, {kIdShopTakeFirst + gem, gem, 0},
            {kIdShopPlaceFirst + gem, gem, 1}};
}

// The shop before level 7 of a player on the tutorial who has seen every tip but the
// totem's: a TNT and a red totem owned, no star to place.
void SaveTotemTipPlayerInShop(GameHarness& h)
{
    SaveQuestInShop(h, kWayOutPlayer, 6, kShopAsPlayed, [](CQuestSave& record) {
        record.stars = 0;
        record.shopValues[kShopItemTnt] = 1;
        record.shopValues[kShopItemRedTotem] = 1;
    });
    CPlayerSettings settings(kWayOutPlayer);
    settings.veteran = 0;
    settings.questTutorial = 1;
    for (int32_t& seen : settings.tipsSeen)
        seen = 1;
    settings.tipsSeen[TipSeenSlot(TutorialTip::Totem)] = 0;
    settings.Save(WayOutFolder(h).string());
}

// The level opened by the totem tip, at rest under it: the tip closed (Escape) on its
// first page, or after the swap it asks for there; then the level's own board at rest,
// before any move.
void TotemTipThenLevelUnplayed(QuestScript& script, int level, TotemTip tip)
{
    if (tip == TotemTip::SwapMadeFirst)
        MakeTheTotemTipsSwap(script);
    const int closedOn = tip == TotemTip::SwapMadeFirst ? CPlayField::kTipTotemPageSecond : CPlayField::kTipTotemPageFirst;
    script.Add({"the tip closed", [closedOn](CGame& g) { return TipShows(g, closedOn); },
                [](GameHarness& g) { g.Key(VK_ESCAPE); }});
    script.Add({"the level's own board at rest",
                [level](CGame& g) { return g.Board()->TutorialStep() == TutorialTip::None && InLevel(g, level) && g.IsPlayQuiet(); },
                [](GameHarness&) {}});
}

}  // namespace

// A level left in its first resting frames, before any move, by each way out: the quest
// files stay as the shop before the level left them, its stars where the player placed
// them (one placed and taken back, then placed on another item), whether the level was
// reached by play (a level won, its results, its shop, the map) or by a quest continued
// at its shop, and when the totem tip opens the level (closed at once, or after the swap
// it asks for), its end laying the level's own board.
TEST(WayOut, ALevelLeftBeforeItsFirstMoveKeepsTheShopsSave)
{
    const int gem = kShopItemGemCount, tnt = kShopItemTnt;
    const std::vector<StarMove> gemThenTnt = {
        {kIdShopPlaceFirst + gem, gem, 1}, {kIdShopTakeFirst + gem, gem, 0}, {kIdShopPlaceFirst + tnt, tnt, 1}};
    const std::vector<StarMove> tntThenGem = TntTakenThenGemPlacedTwice();
    for (const WayOut way : {WayOut::Close, WayOut::SaveAndQuit, WayOut::PauseMainMenu})
    {
        SCOPED_TRACE(NameOf(way));
        GameHarness h;
        SaveInShop(h, 1);
        Files beforeLevel;
        {
            QuestScript script(h);
            WinLevel(script, 2);
            script.Add({"statistics done", StatisticsDone, [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
            script.Add({"after the level", WaitingAfterLevel, [](GameHarness& g) { QuestScript::ClickGame(g, 0.0f, 0.0f); }});
            ShopToLevelUnplayed(script, 3, gemThenTnt, beforeLevel);
            ASSERT_TRUE(PlayedAndLeft(script, way));
        }
        CQuestSave atShop;
        ASSERT_TRUE(atShop.Load((WayOutFolder(h) / "Quest.sav").string().c_str()));
        EXPECT_EQ(CQuestSave::kResumeShop, atShop.resumePoint) << "reached by play";
        EXPECT_EQ(2, atShop.level) << "reached by play";
        EXPECT_TRUE(beforeLevel == QuestFiles(h)) << "reached by play: the quest files as the shop left them";
        for (const char* file : {"Quest.sav", "QuestAS1.sav"})
            ExpectStockIn(WayOutFolder(h) / file, 0, 1);
        {
            QuestScript script(h);
            quest_run::ContinueSavedQuest(script);
            script.Add({"continued at the shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown(); },
                        [tnt](GameHarness& g) {
                            EXPECT_EQ(0, g.Game()->Shop()->FreeStars()) << "the star where it was placed";
                            EXPECT_EQ(1, g.Game()->Shop()->ItemLevel(tnt));
                        }});
            ShopToLevelUnplayed(script, 3, tntThenGem, beforeLevel);
            ASSERT_TRUE(PlayedAndLeft(script, way));
        }
        EXPECT_TRUE(beforeLevel == QuestFiles(h)) << "continued at the shop: the quest files as the shop left them";
        for (const char* file : {"Quest.sav", "QuestAS1.sav"})
            ExpectStockIn(WayOutFolder(h) / file, 1, 0);

        // A player on the tutorial, with a totem: the next level opens with the totem tip.
        for (const TotemTip tip : {TotemTip::ClosedAtOnce, TotemTip::SwapMadeFirst})
        {
            SCOPED_TRACE(NameOf(tip));
            GameHarness t;
            SaveTotemTipPlayerInShop(t);
            QuestScript script(t);
            quest_run::ContinueSavedQuest(script);
            ShopToLevelUnplayed(script, 7, tntThenGem, beforeLevel);
            TotemTipThenLevelUnplayed(script, 7, tip);
            ASSERT_TRUE(PlayedAndLeft(script, way));
            EXPECT_TRUE(beforeLevel == QuestFiles(t)) << "the quest files as the shop left them";
            for (const char* file : {"Quest.sav", "QuestAS1.sav"})
                ExpectStockIn(WayOutFolder(t) / file, 1, 0);
        }
    }
}

// A player on the tutorial leaves level 7 while its totem tip shows, after the swap the
// tip asks for was made on the tip's own board: that swap is no move of the level, and
// the quest files stay as the shop before the level left them.
TEST(WayOut, ALevelLeftOnTheTotemTipAfterItsSwapKeepsTheShopsSave)
{
    const std::vector<StarMove> tntThenGem = TntTakenThenGemPlacedTwice();
    GameHarness h;
    SaveTotemTipPlayerInShop(h);
    Files beforeLevel;
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        ShopToLevelUnplayed(script, 7, tntThenGem, beforeLevel);
        MakeTheTotemTipsSwap(script);
        script.Add({"the tip's next page", [](CGame& g) { return TipShows(g, CPlayField::kTipTotemPageSecond); },
                    [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    EXPECT_TRUE(beforeLevel == QuestFiles(h)) << "the quest files as the shop left them";
}

namespace {

// An award in play, as the frame's trophy step gives it: the trophy screen opens and plays it.
void AwardInPlay(GameHarness& g, int trophy)
{
    g.Game()->Trophies()->QueueAward(trophy, 1);
    g.Game()->ShowTrophies(1);
}

// The award has played and its screen has closed: the level takes input again.
bool BackInPlayWith(CGame& g, int trophy)
{
    return InLevel(g, 2) && g.Trophies()->levels[size_t(trophy)] >= 1 && !QuestScript::FormShown(g, "Trophies");
}

// The award a full disk refuses: back in play, and its write made by the writer thread,
// the bytes kept in memory. The screen's frames are no sign of the refusal: on a busy
// machine the writer may not have begun the write by then.
void AwaitAwardRefused(QuestScript& script, int trophy)
{
    script.Add({"the award refused", [trophy](CGame& g) { return BackInPlayWith(g, trophy); }, [](GameHarness& g) {
                    const fs::path trophies = WayOutFolder(g) / "Trophies.dat";
                    EXPECT_TRUE(quest_run::AwaitLaterWrite(trophies)) << "the writer thread never wrote the award";
                    EXPECT_TRUE(crt::RefusedWriteKept(trophies.string().c_str())) << "the award is not kept";
                }});
}

// The trophy's level in a Trophies.dat as it stands (0 when it is missing or does not load).
int TrophyIn(const Files& files, int trophy, const std::string& scratch)
{
    const auto kept = files.find("Trophies.dat");
    if (kept == files.end())
        return 0;
    std::ofstream(scratch, std::ios::binary | std::ios::trunc) << kept->second;
    CTrophies trophies;
    return trophies.Load(scratch.c_str()) ? trophies.levels[size_t(trophy)] : 0;
}

// Each box the log shows that says files could not be saved, by what it names
// ("The trophies", "The quest's progress and the trophies").
std::vector<std::string> NotSavedBoxes(const std::string& log)
{
    const std::string box = "Error!: ", told = " could not be saved";
    // The box's lines joined again: a line may end anywhere in its sentence.
    std::string unwrapped = log;
    std::replace(unwrapped.begin(), unwrapped.end(), '\n', ' ');
    std::vector<std::string> named;
    for (size_t at = unwrapped.find(box); at != std::string::npos; at = unwrapped.find(box, at + 1))
    {
        const size_t start = at + box.size();
        const size_t end = unwrapped.find(told, start);
        const size_t next = unwrapped.find(box, start);
        if (end != std::string::npos && (next == std::string::npos || end < next))
            named.push_back(unwrapped.substr(start, end - start));
    }
    return named;
}

// A disk on which every flush takes a second: an atomic write flushes the file before
// its rename and the folder after it, which the rename step stands for.
void FlushForASecond(const char* step, const char*)
{
    if (std::strcmp(step, "remove") != 0)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The display's loss as the game meets it: its handler saves what a close saves and the
// writer thread's writes are finished, until the process is ended when the seconds the
// loss allows are up. The player's folder is taken as it stands at that moment.
Files LoseTheDisplay(GameHarness& g)
{
    const fs::path folder = WayOutFolder(g);
    Files atTheEnd;
    std::thread end([&atTheEnd, folder] {
        std::this_thread::sleep_for(std::chrono::seconds(platform::kDisplayLossSaveSeconds));
        atTheEnd = TakeFolder(folder);
    });
    g.Game()->SaveOnExit();
    crt::FinishLaterWrites();
    end.join();
    return atTheEnd;
}

}  // namespace

// A full disk from the level's start: the award in play is not written, and play tells it
// in one box that says the game tries again. With room again, each way out writes the
// award and shows no box of its own.
TEST(WayOut, AnAwardAFullDiskRefusedIsWrittenByEveryWayOut)
{
    const int trophy = 2;
    const struct
    {
        WayOut way;
        std::vector<std::string> boxes;
    } cases[] = {
        {WayOut::Close, {"The trophies"}},
        {WayOut::PauseMainMenu, {"The trophies"}},
    };
    for (const auto& c : cases)
    {
        const WayOut way = c.way;
        SCOPED_TRACE(NameOf(way));
        GameHarness h;
        SaveInShop(h, 1);
        {
            QuestScript script(h);
            IntoLevel(script, 2, [trophy](GameHarness& g) {
                crt::FileFaults full;
                full.writeBudget = 0;
                crt::SetFileFaults(full);
                AwardInPlay(g, trophy);
            });
            script.Add({"the disk has room again", [trophy](CGame& g) { return BackInPlayWith(g, trophy); },
                        [](GameHarness& g) {
                            crt::FinishLaterWrites();
                            crt::SetFileFaults({});
                            // Play's next look at the record tells the writer's refusal:
                            // here at once, not at a resting board's refresh that the
                            // run's pace would put before or after the way out.
                            g.Game()->Keeper().RefreshInPlay();
                        }});
            const bool left = PlayedAndLeft(script, way);
            crt::SetFileFaults({});
            if (!left)
                continue;
        }
        EXPECT_EQ(1, TrophyIn(TakeFolder(WayOutFolder(h)), trophy, h.UserFolder() + "/kept.dat")) << "the award is kept";
        EXPECT_EQ(c.boxes, NotSavedBoxes(h.Log())) << h.Log();
    }
}

namespace {

void DiskFull()
{
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
}

// Each box the log shows that asks before a close would lose saves still kept.
size_t KeptSavesBoxes(const std::string& log)
{
    size_t count = 0;
    const std::string asked = "Not saved: The game could not save ";
    for (size_t at = log.find(asked); at != std::string::npos; at = log.find(asked, at + 1))
        ++count;
    return count;
}

// The player, asked before the close, frees some space and retries.
int RoomThenRetry(const char*, const char*, UINT type)
{
    if ((type & MB_TYPEMASK) != MB_RETRYCANCEL)
        return IDOK;
    crt::SetFileFaults({});
    return IDRETRY;
}

}  // namespace

// A level won on a full disk refuses the saves of its moment (its best results, its
// trophies, the quest's files): one box names them all. The shop's save and the close,
// refused again for the same files, show none; the close asks once before it loses them.
TEST(WayOut, ALevelWonOnAFullDiskIsToldInOneBoxAndItsFilesNotAgain)
{
    GameHarness h;
    SaveInShop(h, 1);
    {
        QuestScript script(h);
        script.closeTrophies = true;
        WinLevel(script, 2, [](GameHarness&) { DiskFull(); });
        script.Add({"statistics done", StatisticsDone, [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
        script.Add({"after the level", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer); },
                    [](GameHarness& g) { QuestScript::ClickGame(g, 0.0f, 0.0f); }});
        script.Add({"the shop's save refused", [](CGame& g) {
                        return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop");
                    },
                    [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(8000));
        EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    const std::string quest = (WayOutFolder(h) / "Quest.sav").string();
    const bool questKept = crt::RefusedWriteKept(quest.c_str());
    crt::SetFileFaults({});
    crt::FinishLaterWrites();
    const std::vector<std::string> boxes = NotSavedBoxes(h.Log());
    ASSERT_EQ(1u, boxes.size()) << h.Log();
    for (const char* named : {"best results", "trophies", "quest's progress"})
        EXPECT_NE(std::string::npos, boxes[0].find(named)) << boxes[0];
    EXPECT_EQ(1u, KeptSavesBoxes(h.Log())) << h.Log();
    EXPECT_TRUE(questKept) << "closed anyway, with the quest still kept";
    EXPECT_NE(std::string::npos, h.Log().find("Not saved (lost when the game ends): " + quest)) << h.Log();
}

// An award a full disk refused is still kept at a close the player chose (the close box,
// the main menu's Exit): a box asks before the close loses it. Retry, once the player has
// freed space, writes it and closes; Cancel closes with it still kept and logged. A stop
// signal's close never asks.
TEST(WayOut, ACloseWithSavesStillKeptAsksToRetryUnlessAStopSignalAsked)
{
    const int trophy = 2;
    const struct
    {
        const char* name;
        std::function<void(QuestScript&)> leave;
        int (*answer)(const char*, const char*, UINT);
        size_t asked;
        bool written;
    } cases[] = {
        {"the close box, room made, Retry", [](QuestScript& s) { LeaveBy(s, WayOut::Close); }, &RoomThenRetry, 1, true},
        {"the close box, Cancel", [](QuestScript& s) { LeaveBy(s, WayOut::Close); }, nullptr, 1, false},
        {"the main menu's Exit, Cancel",
         [](QuestScript& s) {
             ToMainMenuBy(s, WayOut::PauseMainMenu);
             s.Add({"exit", AtMainMenu, [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdExit); }});
         },
         nullptr, 1, false},
        {"SIGTERM", [](QuestScript& s) { LeaveBy(s, WayOut::TerminateSignal); }, &RoomThenRetry, 0, false},
        {"SIGINT", [](QuestScript& s) { LeaveBy(s, WayOut::InterruptSignal); }, &RoomThenRetry, 0, false},
        {"SIGHUP", [](QuestScript& s) { LeaveBy(s, WayOut::HangUpSignal); }, &RoomThenRetry, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameHarness h;
        SaveInShop(h, 1);
        const std::string trophies = (WayOutFolder(h) / "Trophies.dat").string();
        bool kept = false;
        platform::SetMessageBoxAnswerer(c.answer);
        {
            QuestScript script(h);
            IntoLevel(script, 2, [trophy](GameHarness& g) {
                DiskFull();
                AwardInPlay(g, trophy);
            });
            AwaitAwardRefused(script, trophy);
            c.leave(script);
            EXPECT_EQ(0, script.Run(8000));
            EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
            kept = crt::RefusedWriteKept(trophies.c_str());
        }
        platform::SetMessageBoxAnswerer(nullptr);
        const Files atTheEnd = TakeFolder(WayOutFolder(h));
        crt::SetFileFaults({});
        crt::FinishLaterWrites();
        EXPECT_EQ(c.asked, KeptSavesBoxes(h.Log())) << h.Log();
        EXPECT_EQ(c.written ? 1 : 0, TrophyIn(atTheEnd, trophy, h.UserFolder() + "/kept.dat"));
        EXPECT_EQ(!c.written, kept);
        // What is lost is told once nothing can write it any more: after the player's Cancel, or
        // the stop signal; never before the ask, nor for what a Retry wrote, which says so.
        const std::string log = h.Log();
        const std::string stillNotSaved = "Not saved (lost when the game ends): " + trophies;
        const std::string savedAtLast = "Saved when the player asked again: " + trophies;
        const size_t retried = log.find("The player asks to save again");
        const size_t lost = log.find(stillNotSaved);
        EXPECT_EQ(c.written, lost == std::string::npos) << log;
        if (c.asked > 0 && !c.written)
        {
            EXPECT_LT(log.find("The player closes the game with saves not written"), lost) << log;
        }
        EXPECT_EQ(c.written, retried != std::string::npos && log.find(savedAtLast, retried) != std::string::npos) << log;
        EXPECT_NE(std::string::npos, h.Log().find("End of log")) << "the close path ran";
    }
}

namespace {

// The log's length now: what it shows after this is what came after this moment.
size_t LogLength(GameHarness& g)
{
    std::error_code ec;
    const auto size = fs::file_size(fs::path(g.GameUserFolder()) / "Objects.log", ec);
    return ec ? 0 : size_t(size);
}

// The first line of each box the log shows after `from` (a save's "Error!", the ask's
// "Not saved").
std::vector<std::string> BoxesAfter(const std::string& log, size_t from)
{
    std::vector<std::string> boxes;
    for (const char* caption : {" Error!: ", " Not saved: "})
        for (size_t at = log.find(caption, from); at != std::string::npos; at = log.find(caption, at + 1))
            boxes.push_back(log.substr(at + 1, log.find('\n', at) - at - 1));
    return boxes;
}

// Gems taken in level 2, so that a way out has the level in play to save, then the disk
// full: no save has been refused yet.
void PlayOnTillTheDiskFills(QuestScript& script)
{
    IntoLevel(script, 2, [](GameHarness& g) { CollectGems(g, 5); });
    AwaitRecordRefreshed(script, 2);
    script.Add({"the disk full", [](CGame&) { return true; }, [](GameHarness&) { DiskFull(); }});
}

// The player leaves by `way`: the moment of the leaving noted in `leftAt`. Exit is the
// main menu's, after the pause menu's Main Menu (whose own save is refused, and told,
// before).
void LeaveNotingWhenBy(QuestScript& script, WayOut way, size_t& leftAt)
{
    if (way == WayOut::PauseMainMenu)
    {
        ToMainMenuBy(script, way);
        script.Add({"exit", AtMainMenu, [&leftAt](GameHarness& g) {
                        leftAt = LogLength(g);
                        QuestScript::ClickWidget(g, "MainMenu", kIdExit);
                    }});
        return;
    }
    script.Add({NameOf(way), [](CGame&) { return true; }, [way, &leftAt](GameHarness& g) {
                    leftAt = LogLength(g);
                    if (const int signal = SignalOf(way))
                        std::raise(signal);
                    else
                        g.Post(WM_CLOSE);
                }});
}

}  // namespace

// The disk fills in play, after the last save: the way out's own save of the level is
// refused. A close the player chose (the close box, the main menu's Exit) shows one box,
// the ask, which names the quest's progress; a stop signal's close shows none. Each
// names the quest's file as lost on standard error and in the log.
TEST(WayOut, AClosesSavesRefusedAreAskedAboutOnceAtThePlayersCloseAndShownNeverAtAStopSignal)
{
    const struct
    {
        WayOut way;
        bool asks;
    } cases[] = {
        {WayOut::Close, true},
        {WayOut::PauseMainMenu, true},
        {WayOut::TerminateSignal, false},
        {WayOut::HangUpSignal, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.way == WayOut::PauseMainMenu ? "the main menu's Exit" : NameOf(c.way));
        GameHarness h;
        SaveInShop(h, 1);
        size_t leftAt = 0;
        {
            QuestScript script(h);
            PlayOnTillTheDiskFills(script);
            LeaveNotingWhenBy(script, c.way, leftAt);
            EXPECT_EQ(0, script.Run(8000));
            EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        }
        crt::SetFileFaults({});
        const std::string log = h.Log();
        ASSERT_GT(leftAt, 0u);
        const std::vector<std::string> boxes = BoxesAfter(log, leftAt);
        if (c.asks)
        {
            ASSERT_EQ(1u, boxes.size()) << log.substr(leftAt);
            EXPECT_EQ(0u, boxes[0].find("Not saved: The game could not save the quest's progress")) << boxes[0];
        }
        else
            EXPECT_TRUE(boxes.empty()) << log.substr(leftAt);
        const std::string lost = "Not saved (lost when the game ends): " + (WayOutFolder(h) / "Quest.sav").string();
        EXPECT_NE(std::string::npos, log.find(lost, leftAt)) << log.substr(leftAt);
        EXPECT_NE(std::string::npos, log.find("End of log", leftAt)) << "the close path ran";
        crt::FinishLaterWrites();
    }
}

namespace {

// A player who never answers a box: a stop signal comes while it is up, and the answer
// comes only once the test lets it go, or after 5 s, which the game must not wait for.
struct UnansweredBox
{
    const char* caption = "";
    std::mutex lock;
    std::condition_variable changed;
    bool up = false;
    bool released = false;
    bool answered = false;  // given after the 5 s: the game waited for it
    bool done = false;
};
UnansweredBox g_unanswered;

int SignalWhileTheBoxIsUp(const char* caption, const char*, UINT type)
{
    const int nothing = (type & MB_TYPEMASK) == MB_RETRYCANCEL ? IDCANCEL : IDOK;
    UnansweredBox& box = g_unanswered;
    std::unique_lock<std::mutex> hold(box.lock);
    if (box.up || std::strcmp(caption, box.caption) != 0)
        return nothing;
    box.up = true;
    kill(getpid(), SIGTERM);
    box.answered = !box.changed.wait_for(hold, std::chrono::seconds(5), [&box] { return box.released; });
    box.done = true;
    box.changed.notify_all();
    return nothing;
}

}  // namespace

// A stop signal while a box is up ends the game through its way out, as the box's Cancel
// or OK would, without the box's answer: the ask at a close with saves kept, and a save's
// box (the pause menu's Main Menu refused by a full disk). The box's lines and what is
// lost are on standard error and in the log.
TEST(WayOut, AStopSignalWhileABoxIsUpEndsTheGameWithoutItsAnswer)
{
    const struct
    {
        const char* name;
        const char* caption;
        WayOut way;
        const char* logged;
    } cases[] = {
        {"the ask", "Not saved", WayOut::Close, "A stop signal closes the game with saves not written"},
        {"a save's box", "Error!", WayOut::PauseMainMenu, "Error!: The quest's progress"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameHarness h;
        SaveInShop(h, 1);
        UnansweredBox& box = g_unanswered;
        {
            std::lock_guard<std::mutex> hold(box.lock);
            box.caption = c.caption;
            box.up = box.released = box.answered = box.done = false;
        }
        platform::SetMessageBoxAnswerer(&SignalWhileTheBoxIsUp);
        {
            QuestScript script(h);
            PlayOnTillTheDiskFills(script);
            LeaveBy(script, c.way);
            EXPECT_EQ(0, script.Run(8000));
        }
        {
            std::unique_lock<std::mutex> hold(box.lock);
            EXPECT_TRUE(box.up) << "no box came";
            EXPECT_FALSE(box.done && box.answered) << "the game waited for the box's answer";
            box.released = true;
            box.changed.notify_all();
            box.changed.wait_for(hold, std::chrono::seconds(10), [&box] { return box.done || !box.up; });
        }
        platform::SetMessageBoxAnswerer(nullptr);
        crt::SetFileFaults({});
        const std::string log = h.Log();
        EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
        EXPECT_NE(std::string::npos, log.find("Not saved (lost when the game ends): ")) << log;
        EXPECT_NE(std::string::npos, log.find("End of log")) << "the close path ran";
        crt::FinishLaterWrites();
    }
}

// A stop signal in a level (the terminal closed, a kill, Ctrl-\) leaves as the close box
// does: the level in play comes back with its gem bar as left, and the award whose write
// the writer thread still held (each flush taking a second) is written.
TEST(WayOut, AStopSignalInALevelKeepsTheLevelAndWritesTheAwardStillQueued)
{
    const int trophy = 2;
    for (const WayOut way : {WayOut::TerminateSignal, WayOut::HangUpSignal, WayOut::QuitSignal})
    {
        SCOPED_TRACE(NameOf(way));
        GameHarness h;
        SaveInShop(h, 1);
        const std::string trophiesPath = (WayOutFolder(h) / "Trophies.dat").string();
        Standing left;
        {
            QuestScript script(h);
            IntoLevel(script, 2, [](GameHarness& g) { CollectGems(g, 5); });
            AwaitRecordRefreshed(script, 2);
            script.Add({"an award on a slow disk", [](CGame&) { return true; }, [trophy](GameHarness& g) {
                            crt::FileFaults slow;
                            slow.beforeStep = &FlushForASecond;
                            crt::SetFileFaults(slow);
                            AwardInPlay(g, trophy);
                        }});
            script.Add({"back in play, the award still being written",
                        [trophy, trophiesPath](CGame& g) { return BackInPlayWith(g, trophy) && crt::LaterWriteQueued(trophiesPath.c_str()); },
                        [&left](GameHarness& g) { left = Look(*g.Game()); }});
            const bool played = PlayedAndLeft(script, way);
            crt::SetFileFaults({});
            if (!played)
                continue;
        }
        EXPECT_NE(std::string::npos, h.Log().find("End of log")) << "the close path ran";
        EXPECT_EQ(1, TrophyIn(TakeFolder(WayOutFolder(h)), trophy, h.UserFolder() + "/kept.dat")) << "the award is written";
        ASSERT_EQ(5, left.gemsShown);
        const Standing back = ContinueAndLook(h);
        ExpectBackInTheLevelAsLeft(back, left, 2);
        EXPECT_EQ(left.score, back.score);
    }
}

namespace {

// From the main menu, the players' list opened and the row of the player named clicked;
// once it is selected, the list's `button` (`what` the step is called).
void ClickOnPlayersRow(QuestScript& script, const std::string& name, const std::string& what, int button)
{
    script.Add({"change player", AtMainMenu, [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdChangePlayer); }});
    script.Add({"the row of " + name, [](CGame& g) { return QuestScript::FormShown(g, "Profiles"); }, [name](GameHarness& g) {
                    CInterface& ui = *g.Game()->Ui();
                    QuestScript::ClickWidget(g, "Profiles", kIdProfileRowFirst + ui.Profiles()->Find(name) - TestState(ui).ProfileScroll());
                }});
    script.Add({what + " " + name, [name](CGame& g) { return TestState(*g.Ui()).SelectedProfile() == g.Ui()->Profiles()->Find(name); },
                [button](GameHarness& g) { QuestScript::ClickWidget(g, "Profiles", button); }});
}

// From the main menu, the player named chosen in the players' list; then the main menu
// greets that player.
void ChoosePlayer(QuestScript& script, const std::string& name)
{
    ClickOnPlayersRow(script, name, "choose", kIdProfileChoose);
    script.Add({"the main menu of " + name, [name](CGame& g) { return AtMainMenu(g) && g.Player() && g.Player()->name == name; },
                [](GameHarness&) {}});
}

// In level 2 from the shop before it, an award a full disk refuses; then the pause menu's
// Main Menu, the disk still full.
void AwardRefusedThenMainMenu(QuestScript& script, int trophy)
{
    IntoLevel(script, 2, [trophy](GameHarness& g) {
        crt::FileFaults full;
        full.writeBudget = 0;
        crt::SetFileFaults(full);
        AwardInPlay(g, trophy);
    });
    AwaitAwardRefused(script, trophy);
    ToMainMenuBy(script, WayOut::PauseMainMenu);
}

// Room again and the close; the trophy's level in the trophies in play noted first.
void RoomAgainAndClose(QuestScript& script, int trophy, int& inPlay)
{
    script.Add({"room again, and the close", [](CGame&) { return true; }, [&inPlay, trophy](GameHarness& g) {
                    inPlay = g.Game()->Trophies()->levels[size_t(trophy)];
                    crt::SetFileFaults({});
                    g.Post(WM_CLOSE);
                }});
}

}  // namespace

// A full disk refuses an award in a level, and the player goes to the main menu and
// chooses another player (and then, in the second case, themselves again) before the
// disk has room: at the close the award is written to its own player's trophies, none
// to the other player's, and a player chosen again has it in their trophies meanwhile.
TEST(WayOut, AnAwardAFullDiskRefusedIsWrittenForItsPlayerAfterAnotherIsChosen)
{
    const int trophy = 2;
    const std::string other = "Rook";
    const struct
    {
        const char* name;
        std::vector<std::string> chosen;
    } cases[] = {
        {"another player chosen", {other}},
        {"another player chosen, then the first again", {other, kWayOutPlayer}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameHarness h;
        MakeVeteran(h, other);
        SaveInShop(h, 1);
        int awardAtTheClose = -1;
        {
            QuestScript script(h);
            AwardRefusedThenMainMenu(script, trophy);
            for (const std::string& name : c.chosen)
                ChoosePlayer(script, name);
            RoomAgainAndClose(script, trophy, awardAtTheClose);
            EXPECT_EQ(0, script.Run(8000));
            crt::SetFileFaults({});
            if (!script.Finished())
            {
                ADD_FAILURE() << "stuck at: " << script.Stuck();
                continue;
            }
        }
        const fs::path players = fs::path(h.GameUserFolder()) / "Players";
        EXPECT_EQ(1, TrophyIn(TakeFolder(WayOutFolder(h)), trophy, h.UserFolder() + "/kept.dat")) << "the award is its player's";
        EXPECT_EQ(0, TrophyIn(TakeFolder(players / other), trophy, h.UserFolder() + "/other.dat")) << "and not the other's";
        EXPECT_EQ(c.chosen.back() == kWayOutPlayer ? 1 : 0, awardAtTheClose) << "the trophies of the player in play";
    }
}

// The display lost within a second of two awards in play, each flush taking a second: in
// the seconds the loss allows, the level in play (its record taken in play: the Hall of
// Trophies over a board that has not moved is no move) is written whole and the awards
// too, with no half-written file left.
TEST(WayOut, TheDisplayLostJustAfterAwardsOnASlowDiskKeepsTheLevelAndTheAwards)
{
    GameHarness h;
    SaveInShop(h, 1);
    Files atTheEnd;
    {
        QuestScript script(h);
        IntoLevel(script, 2, [](GameHarness&) {});
        AwaitRecordRefreshed(script, 2);
        script.Add({"an award on a slow disk", [](CGame&) { return true; }, [](GameHarness& g) {
                        crt::FileFaults slow;
                        slow.beforeStep = &FlushForASecond;
                        crt::SetFileFaults(slow);
                        AwardInPlay(g, 2);
                    }});
        script.Add({"a second award", [](CGame& g) { return BackInPlayWith(g, 2); }, [](GameHarness& g) { AwardInPlay(g, 3); }});
        script.Add({"the display lost", [](CGame& g) { return BackInPlayWith(g, 3); }, [&atTheEnd](GameHarness& g) {
                        atTheEnd = LoseTheDisplay(g);
                        crt::SetFileFaults({});
                    }});
        PlayedAndLeft(script, WayOut::Close);
        crt::SetFileFaults({});
    }
    const CQuestSave inPlay = NewestSave(atTheEnd, h.UserFolder() + "/lost.sav");
    EXPECT_EQ(CQuestSave::kResumeInLevel, inPlay.resumePoint) << "the level in play is saved";
    EXPECT_EQ(2, inPlay.level);
    EXPECT_EQ(1, TrophyIn(atTheEnd, 2, h.UserFolder() + "/lost.dat"));
    EXPECT_EQ(1, TrophyIn(atTheEnd, 3, h.UserFolder() + "/lost.dat"));
    for (const auto& file : atTheEnd)
        EXPECT_EQ(std::string::npos, file.first.find(".partial-")) << file.first;
}

namespace {

// What the player does at the main menu once the disk has room again: a way out of the
// game, or Continue in the same session.
enum class FromTheMainMenu
{
    Close,
    TerminateSignal,
    DisplayLost,
    ContinueNow,
};

const char* NameOf(FromTheMainMenu then)
{
    switch (then)
    {
    case FromTheMainMenu::Close: return "the close box";
    case FromTheMainMenu::TerminateSignal: return "SIGTERM";
    case FromTheMainMenu::DisplayLost: return "the display lost";
    case FromTheMainMenu::ContinueNow: return "Continue in the same session";
    }
    return "";
}

// The player's last step from the main menu: a way out (the folder as the display's
// loss leaves it goes to `lost`), or Continue, where the player lands going to `back`,
// and the close.
void FromMainMenu(QuestScript& script, FromTheMainMenu then, Standing& back, Files& lost)
{
    switch (then)
    {
    case FromTheMainMenu::Close: return LeaveBy(script, WayOut::Close);
    case FromTheMainMenu::TerminateSignal: return LeaveBy(script, WayOut::TerminateSignal);
    case FromTheMainMenu::DisplayLost:
        script.Add({"the display lost", [](CGame&) { return true; }, [&lost](GameHarness& g) {
                        lost = LoseTheDisplay(g);
                        g.Post(WM_CLOSE);
                    }});
        return;
    case FromTheMainMenu::ContinueNow:
        ContinueAndNote(script, back);
        return LeaveBy(script, WayOut::Close);
    }
}

// The quest save in a folder as it stands (the record as made when it is missing or
// does not load).
CQuestSave QuestSaveIn(const Files& files, const std::string& scratch)
{
    CQuestSave record;
    const auto kept = files.find("Quest.sav");
    if (kept == files.end())
        return record;
    std::ofstream(scratch, std::ios::binary | std::ios::trunc) << kept->second;
    record.Load(scratch.c_str());
    return record;
}

}  // namespace

namespace {

// What refuses the save of the level in play at the pause menu's Main Menu, and what
// gives room again at the main menu.
struct Refusal
{
    const char* name;
    void (*refuse)(GameHarness& g);
    void (*giveRoom)(GameHarness& g);
};

void FillTheDisk(GameHarness&)
{
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
}

void RoomOnTheDisk(GameHarness&) { crt::SetFileFaults({}); }

// A folder in Quest.sav's place, with every name it could be set aside as taken.
void FolderInQuestSavesPlace(GameHarness& g)
{
    const fs::path quest = WayOutFolder(g) / "Quest.sav";
    fs::remove(quest);
    fs::create_directory(quest);
    std::ofstream(quest / "kept.txt") << "the player's";
    for (int n = 1; n < 1000; ++n)
        std::ofstream(quest.string() + ".unreadable" + (n == 1 ? "" : std::to_string(n)));
}

void FolderCanBeSetAside(GameHarness& g)
{
    const fs::path quest = WayOutFolder(g) / "Quest.sav";
    for (int n = 1; n < 1000; ++n)
        fs::remove(quest.string() + ".unreadable" + (n == 1 ? "" : std::to_string(n)));
}

// 5 gems and 2500 points in 1-2, the record refreshed; the save of the level refused at
// the pause menu's Main Menu (one box, naming Quest.sav); room again at the main menu;
// then the way out `then`, and the level back as left.
void PauseMenuSaveRefusedThen(const Refusal& refusal, FromTheMainMenu then)
{
    GameHarness h;
    SaveInShop(h, 1);
    Standing left, back;
    int32_t gemsToCollect = -1;
    Files lost;
    {
        QuestScript script(h);
        IntoLevel(script, 2, [](GameHarness& g) {
            CollectGems(g, 5);
            g.Game()->Board()->AddScore(2500);
        });
        AwaitRecordRefreshed(script, 2);
        script.Add({"the save refused", [](CGame&) { return true; }, [&](GameHarness& g) {
                        left = Look(*g.Game());
                        gemsToCollect = g.Game()->Board()->GemsToCollect();
                        refusal.refuse(g);
                    }});
        ToMainMenuBy(script, WayOut::PauseMainMenu);
        script.Add({"room again at the main menu", AtMainMenu, [&](GameHarness& g) { refusal.giveRoom(g); }});
        FromMainMenu(script, then, back, lost);
        EXPECT_EQ(0, script.Run(8000));
        crt::SetFileFaults({});
        if (!script.Finished())
            return ADD_FAILURE() << "stuck at: " << script.Stuck();
    }
    EXPECT_EQ(std::vector<std::string>{"The quest's progress"}, NotSavedBoxes(h.Log())) << h.Log();
    ASSERT_EQ(5, left.gemsShown);
    if (then == FromTheMainMenu::DisplayLost)
        PutFolderBack(WayOutFolder(h), lost);
    if (then != FromTheMainMenu::ContinueNow)
    {
        const CQuestSave saved = QuestSaveIn(TakeFolder(WayOutFolder(h)), h.UserFolder() + "/left.sav");
        EXPECT_EQ(CQuestSave::kResumeInLevel, saved.resumePoint) << "the level in play is on disk";
        EXPECT_EQ(2, saved.level);
        EXPECT_EQ(gemsToCollect, saved.gemsToCollect);
        EXPECT_EQ(left.score, saved.counters.questTotals.GetInt(kCounterScore));
        back = ContinueAndLook(h);
    }
    ExpectBackInTheLevelAsLeft(back, left, 2);
    EXPECT_EQ(left.score, back.score);
}

}  // namespace

// The pause menu's Main Menu on a full disk: the save of the level in play is refused and
// a box names Quest.sav. With room again at the main menu, every way out writes it, and
// Continue, the next start's or one in the same session, brings the level back as left,
// not the shop before it.
TEST(WayOut, AQuestSaveRefusedAtThePauseMenusMainMenuIsWrittenAgain)
{
    const Refusal full{"a full disk", FillTheDisk, RoomOnTheDisk};
    for (const FromTheMainMenu then : {FromTheMainMenu::Close, FromTheMainMenu::TerminateSignal,
                                       FromTheMainMenu::DisplayLost, FromTheMainMenu::ContinueNow})
    {
        SCOPED_TRACE(NameOf(then));
        PauseMenuSaveRefusedThen(full, then);
    }
}

// The same with a folder in Quest.sav's place that could not be set aside: once it can
// be, Continue sets it aside and reads the kept save, and the close's write again sets it
// aside as the save would have, and writes the level.
TEST(WayOut, AQuestSaveRefusedByAFolderInItsPlaceComesBackOnceTheFolderCanGoAside)
{
    const Refusal folder{"a folder in its place", FolderInQuestSavesPlace, FolderCanBeSetAside};
    for (const FromTheMainMenu then : {FromTheMainMenu::Close, FromTheMainMenu::ContinueNow})
    {
        SCOPED_TRACE(NameOf(then));
        PauseMenuSaveRefusedThen(folder, then);
    }
}

namespace {

// From the main menu, the player named deleted in the players' list (the box asks, Yes),
// and gone from it: the list keeps a player whose folder stays.
void DeletePlayer(QuestScript& script, const std::string& name)
{
    ClickOnPlayersRow(script, name, "delete", kIdProfileDelete);
    script.Add({"the box asks", [](CGame& g) { return QuestScript::FormShown(g, "MsgBox"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageYes); }});
    script.Wait(name + " deleted", [name](CGame& g) { return g.Ui()->Profiles()->Find(name) < 0; });
}

// In the players' list, a new player made by that name (the list's top row, the name box)
// and chosen; then the main menu greets them.
void MakeAndChoosePlayer(QuestScript& script, const std::string& name)
{
    script.Add({"the new-player row", [name](CGame& g) {
                    return QuestScript::FormShown(g, "Profiles") && g.Ui()->Form(FormId::Profiles)->enabled &&
                           g.Ui()->Profiles()->Find(name) < 0 && TestState(*g.Ui()).ProfileScroll() == -1;
                },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Profiles", kIdProfileRowFirst); }});
    script.Add({"the name typed", [](CGame& g) { return QuestScript::FormShown(g, "NewProfile"); }, [name](GameHarness& g) {
                    for (int i = 0; i < 12; ++i)
                        g.Post(WM_CHAR, 8);
                    for (char c : name)
                        g.Post(WM_CHAR, WPARAM(static_cast<unsigned char>(c)));
                }});
    script.Add({"OK", [name](CGame& g) { return TestState(*g.Ui()).TypedName() == name; },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "NewProfile", kIdNewProfileOk); }});
    script.Add({"choose " + name, [name](CGame& g) {
                    const int made = g.Ui()->Profiles()->Find(name);
                    return QuestScript::FormShown(g, "Profiles") && made >= 0 && TestState(*g.Ui()).SelectedProfile() == made;
                },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Profiles", kIdProfileChoose); }});
    script.Add({"the main menu of " + name, [name](CGame& g) { return AtMainMenu(g) && g.Player() && g.Player()->name == name; },
                [](GameHarness&) {}});
}

// A player whose award a full disk refused is deleted after another is chosen, and a new
// player is made by the same name in the same session: the new player starts with none of
// the deleted player's trophies, in play and on disk once the disk has room and the game
// closes.
void DeletedPlayerMadeAgain(const char* dataHomeTail)
{
    const int trophy = 2;
    const std::string other = "Rook";
    GameHarness h;
    h.dataHomeTail = dataHomeTail;
    MakeVeteran(h, other);
    SaveInShop(h, 1);
    int trophyOfTheNew = -1;
    {
        QuestScript script(h);
        AwardRefusedThenMainMenu(script, trophy);
        ChoosePlayer(script, other);
        DeletePlayer(script, kWayOutPlayer);
        MakeAndChoosePlayer(script, kWayOutPlayer);
        RoomAgainAndClose(script, trophy, trophyOfTheNew);
        EXPECT_EQ(0, script.Run(8000));
        crt::SetFileFaults({});
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    EXPECT_EQ(0, trophyOfTheNew) << "the new player's trophies in play";
    EXPECT_EQ(0, TrophyIn(TakeFolder(WayOutFolder(h)), trophy, h.UserFolder() + "/new.dat")) << "and on disk";
}

}  // namespace

// However the per-user folder is spelt ($XDG_DATA_HOME with a trailing "/"), the
// removal of the deleted player's folder forgets every file of theirs kept in memory.
TEST(WayOut, APlayerMadeAgainByADeletedPlayersNameHasNoneOfTheirTrophies)
{
    for (const char* tail : {"", "/"})
    {
        SCOPED_TRACE(std::string("$XDG_DATA_HOME ending \"") + tail + "\"");
        DeletedPlayerMadeAgain(tail);
    }
}

namespace {

// How the level of the first scoring move began: from the shop before it, continued from
// a quest saved inside it (its board laid again and its glass still pouring in as the
// move is made), or retried after its time ran out.
enum class LevelBegan
{
    FromTheShop,
    Continued,
    AfterARetry,
};

// A row of the first move's table: how its level began, the way out (the close box or
// SIGTERM from the Hall of Trophies the move opened, the pause menu's Main Menu over its
// cascade), and whether the disk is full at the close (the ask then answered Retry once
// room is made).
struct FirstMoveRow
{
    const char* name;
    LevelBegan began;
    WayOut way;
    bool fullDisk;
};

void PrintTo(const FirstMoveRow& row, std::ostream* out)
{
    *out << row.name;
}

// A line of three scores 100 points: any scoring move crosses 500,000 from here.
const int32_t kScoreBeforeTheTrophy = 499900;

// A quest 100 points short of the quest score's first trophy (500,000) saved in the shop
// before level 5: the level's first scoring move crosses it.
void SaveBeforeTheScoreTrophy(GameHarness& h)
{
    SaveQuestInShop(h, kWayOutPlayer, 4, kShopAsPlayed, [](CQuestSave& record) {
        record.stars = 0;
        record.counters.questTotals.SetInt(kScoreBeforeTheTrophy, kCounterScore);
    });
}

// The same quest saved inside level 5 with 7 gems still to collect: the level entered,
// the gems taken, its record refreshed and the game closed before any move.
void SaveInsideLevelFive(GameHarness& h)
{
    SaveBeforeTheScoreTrophy(h);
    QuestScript script(h);
    IntoLevel(script, 5, [](GameHarness& g) { CollectGems(g, g.Game()->Board()->GemsToCollect() - 7); });
    AwaitRecordRefreshed(script, 5);
    CloseNow(script);
    EXPECT_EQ(0, script.Run(6000));
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    CQuestSave saved;
    ASSERT_TRUE(saved.Load((WayOutFolder(h) / "Quest.sav").string().c_str()));
    ASSERT_EQ(CQuestSave::kResumeInLevel, saved.resumePoint);
    ASSERT_EQ(7, saved.gemsToCollect);
    ASSERT_EQ(kScoreBeforeTheTrophy, saved.counters.questTotals.GetInt(kCounterScore));
}

// The player into level 5 as the row's level began, up to where its first move is made:
// the continued level at once (the script moves as soon as the board takes input).
void IntoLevelFiveAsItBegan(QuestScript& script, LevelBegan began)
{
    switch (began)
    {
    case LevelBegan::FromTheShop:
        return IntoLevel(script, 5, [](GameHarness&) {});
    case LevelBegan::Continued:
        quest_run::ContinueSavedQuest(script);
        // Sand still pours into the glass as the level takes input, until the first move
        // is under way (FirstMoveUntilTheWayOut): the board has not rested before it.
        script.Add({"the level takes input, its glass pouring in", [](CGame& g) { return InLevel(g, 5); },
                    [](GameHarness& g) { g.Game()->Board()->Sandbox()->heap->portions.push_back({60.0f, 0.0f, 0.01f}); }});
        return;
    case LevelBegan::AfterARetry:
        IntoLevel(script, 5, [](GameHarness& g) { PlayScreenTestState::SetTimeLeft(g.Game()->PlayScreen(), 1.0f); });
        script.Add({"the life-lost box",
                    [](CGame& g) {
                        return g.flow.SubState() == kSubStateLifeLost && g.PhaseIs(LifeLostPhase::MessageShown) &&
                               QuestScript::FormShown(g, "MsgBox");
                    },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk); }});
        script.Add({"the retry's shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
        script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
        script.Add({"the level retried", [](CGame& g) { return InLevel(g, 5) && g.Board()->IsIdle(true); }, [](GameHarness&) {}});
        return;
    }
}

// The sand pouring into the glass lands as the first move is made: in the swap's first
// frame, before any sand of the move's own lines flies.
bool PouredSandLandsWithTheFirstMove(CGame& g, const QuestScript& script)
{
    std::vector<CSandHeap::Portion>& pouring = g.Board()->Sandbox()->heap->portions;
    if (script.moves == 1 && g.Board()->PendingSwaps().size() == 1)
        for (CSandHeap::Portion& portion : pouring)
            portion.delay = std::min(portion.delay, 0.1f);
    return true;
}

// Where the first move stands when the player leaves: the Hall of Trophies it opened as
// the board rested, or its cascade under way with points on the panel.
void FirstMoveUntilTheWayOut(QuestScript& script, WayOut way)
{
    if (way == WayOut::PauseMainMenu)
        return script.Play("the first move's cascade", [&script](CGame& g) {
            return PouredSandLandsWithTheFirstMove(g, script) && script.moves == 1 &&
                   g.Board()->Score() > kScoreBeforeTheTrophy && !g.Board()->IsIdle(true);
        });
    script.Play("the hall over the first move", [&script](CGame& g) {
        return PouredSandLandsWithTheFirstMove(g, script) && QuestScript::FormShown(g, "Trophies") &&
               !g.Trophies()->pending.empty();
    });
}

class WayOutFromAFirstMove : public ::testing::TestWithParam<FirstMoveRow>
{
};

// The level's first scoring move opens the Hall of Trophies (its score crosses the quest
// score's first trophy), however the level began; the player leaves from the hall, or from
// the pause menu over the move's cascade. The move is kept with its award: the trophy is
// the player's, and Continue brings the level back with the points and gems the panel
// showed. A full disk at the close has the close's ask name the quest's progress, and
// its Retry writes the move.
TEST_P(WayOutFromAFirstMove, KeepsTheMoveWithItsAward)
{
    const FirstMoveRow row = GetParam();
    GameHarness h;
    if (row.began == LevelBegan::Continued)
        SaveInsideLevelFive(h);
    else
        SaveBeforeTheScoreTrophy(h);
    if (HasFailure())
        return;
    Standing left;
    size_t leftAt = 0;
    int movesMade = 0;
    platform::SetMessageBoxAnswerer(row.fullDisk ? &RoomThenRetry : nullptr);
    {
        QuestScript script(h);
        script.closeTrophies = false;
        IntoLevelFiveAsItBegan(script, row.began);
        FirstMoveUntilTheWayOut(script, row.way);
        script.Add({"the way out noted", [](CGame&) { return true; }, [&](GameHarness& g) {
                        movesMade = script.moves;
                        leftAt = LogLength(g);
                        if (row.fullDisk)
                            DiskFull();
                    }});
        if (row.way == WayOut::PauseMainMenu)
        {
            // The move is finished by the way out: the board holds it whole in the menus (the
            // box that greets the quest's score in the high scores comes first).
            ToMainMenuBy(script, row.way);
            script.Add({"back in the menus",
                        [](CGame& g) {
                            return g.flow.State() == kStateMenus &&
                                   (QuestScript::FormShown(g, "MainMenu") || QuestScript::FormShown(g, "MsgBox"));
                        },
                        [&left](GameHarness& g) {
                            left = Look(*g.Game());
                            g.Post(WM_CLOSE);
                        }});
            EXPECT_EQ(0, script.Run(8000));
        }
        else
        {
            LeaveNoting(script, row.way, left);
            EXPECT_EQ(0, script.Run(8000));
        }
        crt::SetFileFaults({});
        platform::SetMessageBoxAnswerer(nullptr);
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    ASSERT_EQ(1, movesMade) << "the level's first move";
    ASSERT_GE(left.score, 500000);
    if (row.fullDisk)
    {
        const std::vector<std::string> boxes = BoxesAfter(h.Log(), leftAt);
        ASSERT_EQ(1u, boxes.size()) << h.Log().substr(leftAt);
        EXPECT_NE(std::string::npos, boxes[0].find("the quest's progress")) << boxes[0];
    }
    CTrophies trophies;
    ASSERT_TRUE(trophies.Load((WayOutFolder(h) / "Trophies.dat").string().c_str()));
    EXPECT_GE(trophies.levels[CTrophies::kTrophyQuestScore], 1);
    const Standing back = ContinueAndLook(h);
    EXPECT_EQ(kSubStateNormalPlay, back.subState);
    EXPECT_EQ(5, back.level);
    EXPECT_EQ(left.score, back.score) << "the move's points, with the award they earned";
    EXPECT_EQ(left.gemTotal, back.gemTotal);
    EXPECT_EQ(left.gemsShown, back.gemsShown);
}

// The close and SIGTERM go the same way out (as the display's loss does); the retried
// level is the shop's case again once its shop has run, so it is not crossed with each.
const FirstMoveRow kFirstMoveRows[] = {
    {"ContinuedClose", LevelBegan::Continued, WayOut::Close, false},
    {"ContinuedTerminateSignal", LevelBegan::Continued, WayOut::TerminateSignal, false},
    {"ContinuedMainMenuOverTheCascade", LevelBegan::Continued, WayOut::PauseMainMenu, false},
    {"ContinuedCloseOnAFullDisk", LevelBegan::Continued, WayOut::Close, true},
    {"FromTheShopClose", LevelBegan::FromTheShop, WayOut::Close, false},
    {"FromTheShopTerminateSignal", LevelBegan::FromTheShop, WayOut::TerminateSignal, false},
    {"FromTheShopMainMenuOverTheCascade", LevelBegan::FromTheShop, WayOut::PauseMainMenu, false},
    {"AfterARetryClose", LevelBegan::AfterARetry, WayOut::Close, false},
    {"AfterARetryMainMenuOverTheCascade", LevelBegan::AfterARetry, WayOut::PauseMainMenu, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, WayOutFromAFirstMove, ::testing::ValuesIn(kFirstMoveRows),
                         [](const ::testing::TestParamInfo<FirstMoveRow>& info) { return std::string(info.param.name); });

// The pause menu over a score frenzy whose glass has just filled again (the pause holds
// the board: its star is not given yet), then its Main Menu or Save & Quit. The way out
// finishes the move, and the star it wins is the player's, once; its award runs no more
// at the main menu, and the level continued in the same session plays no award and its
// glass drains at the level's fall, as the glass of any level continued does.
TEST(WayOut, AStarTheMovesFinishWinsLeavesNoAwardRunning)
{
    for (const WayOut way : {WayOut::PauseMainMenu, WayOut::SaveAndQuit})
    {
        SCOPED_TRACE(NameOf(way));
        GameHarness h;
        SaveInShop(h, 1);
        int starsBefore = -1, starsAtTheMenu = -1, starsContinued = -1;
        bool awardAtTheMenu = true, awardContinued = true;
        double drainContinued = -1.0, levelsFall = -1.0;
        {
            QuestScript script(h);
            IntoLevel(script, 2, [](GameHarness&) {});
            AwaitRecordRefreshed(script, 2);
            script.Add({"the glass full", [](CGame&) { return true; }, [](GameHarness& g) {
                            CSandHeap& heap = *g.Game()->Board()->Sandbox()->heap;
                            std::fill(heap.heights.begin(), heap.heights.end(), 1.0);
                            heap.mean = 1.0;
                        }});
            script.Play("a move's cascade in the frenzy", [&script](CGame& g) {
                return g.Board()->Sandbox()->heap->mode == CSandHeap::kPouring && script.moves >= 1 &&
                       !g.Board()->IsIdle(true);
            });
            script.Add({"pause", [](CGame& g) { return g.CanPause() != 0; }, [&starsBefore](GameHarness& g) {
                            starsBefore = g.Game()->Shop()->FreeStars();
                            g.Key(VK_ESCAPE);
                        }});
            script.Add({"the glass filled again under the pause menu", [](CGame& g) { return QuestScript::FormShown(g, "GameMenu"); },
                        [](GameHarness& g) { g.Game()->Board()->Sandbox()->heap->refill = 1.0; }});
            script.Add({"the pause menu's command", [](CGame& g) { return g.Board()->Sandbox()->heap->status == CSandHeap::kRefilled; },
                        [way](GameHarness& g) { QuestScript::ClickWidget(g, "GameMenu", way == WayOut::SaveAndQuit ? kIdSaveAndQuit : kIdPauseMainMenu); }});
            script.Add({"the main menu", AtMainMenu, [&](GameHarness& g) {
                            awardAtTheMenu = g.Game()->StarEffect()->busy || g.Game()->StarEffect()->star ||
                                             !g.Game()->StarEffect()->glows.empty();
                            starsAtTheMenu = g.Game()->Shop()->FreeStars();
                        }});
            quest_run::ContinueSavedQuest(script);
            // The award would run its four seconds and more in play.
            script.Add({"the level continued, five seconds on",
                        [](CGame& g) { return InLevel(g, 2) && g.flow.StateTimer() > 5.0f; },
                        [&](GameHarness& g) {
                            awardContinued = g.Game()->StarEffect()->busy != 0;
                            drainContinued = g.Game()->Board()->Sandbox()->heap->drainRate;
                            levelsFall = GetFallSpeed(g.Game()->LevelParams());
                            starsContinued = g.Game()->Shop()->FreeStars();
                            g.Post(WM_CLOSE);
                        }});
            EXPECT_EQ(0, script.Run(8000));
            ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        }
        EXPECT_EQ(starsBefore + 1, starsAtTheMenu) << "the star the finish won, once";
        EXPECT_FALSE(awardAtTheMenu) << "the award's star or sparks over the main menu";
        EXPECT_FALSE(awardContinued) << "the award played again in the continued level";
        EXPECT_GT(levelsFall, 0.0);
        EXPECT_NEAR(levelsFall, drainContinued, 1e-6) << "the continued level's glass drains at the level's fall";
        EXPECT_EQ(starsAtTheMenu, starsContinued) << "the star kept with the level";
    }
}

}  // namespace
