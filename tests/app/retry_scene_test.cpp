// A level retried from the shop before it stands on the scene its first entry showed:
// the same location and the same progress ornaments (the scene's stage) behind the map
// and in the level, whichever way the player first came into it.
// Screenshots of each retried level are written to the test's working folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "game_harness.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "backgrounds/BackgroundManager.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "render/SpriteShape.h"
#include "render/Texture.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/game/quest_keeper_test_state.h"
#include "ui/CommandIds.h"
#include "ui/KMWindow.h"

// Named: the test build compiles this file in one unit with the other runs.
namespace retry_scene {

// The ways into a level the player's first entry may take.
enum class WayIn
{
    MapAfterWin,     // the level before won, its shop, the map's Play
    ShopContinue,    // the quest continued in the shop before the level
    LevelContinue,   // the quest continued inside the level
};

// A row of the retries' table: the level retried, the way into it the first time, the mode.
struct Row
{
    const char* name;
    int level;
    WayIn way;
    int32_t hard;
};

// A row is named by its name in the failures' messages.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

namespace {

const char kPlayer[] = "Ada";

// The scene behind the screen and the stage of its ornaments; -1 while not seen.
struct SceneLook
{
    int32_t scene = -1;
    int32_t stage = -1;
};

SceneLook LookAt(CGame& g)
{
    return {g.Backgrounds()->currentScene, g.Backgrounds()->currentStage};
}

std::string Describe(const SceneLook& look)
{
    return "scene " + std::to_string(look.scene) + " stage " + std::to_string(look.stage);
}

// The map's pictures of its location (its four lists by stage): each one shown has its
// picture in memory.
bool MapPicturesHeld(CGame& g)
{
    for (int list = 0; list < 4; ++list)
        for (const CRefPtr<CKMWindow>& w : g.Ui()->List(FormId::Map, list))
            for (const CRefPtr<CSpriteShape>& sprite : w->sprites)
                if (w->visible && (!sprite->texture || !sprite->texture->texture))
                    return false;
    return true;
}

// What a way into a level showed: behind the map as its flag stood, and as the level
// took input; and whether the map had its pictures.
struct Entry
{
    SceneLook map;
    SceneLook level;
    bool mapPictures = true;
};

bool ShopShown(CGame& g)
{
    return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop");
}

// The shop left for the map, its stars left where they are: the reminder of stars to
// spend is answered Yes.
void LeaveShop(QuestScript& script)
{
    script.Add({"shop", ShopShown, [](GameHarness& h) { QuestScript::ClickWidget(h, "Shop", kIdShopDone); }});
    script.Add({"stars left or the map",
                [](CGame& g) {
                    return g.flow.SubState() == kSubStateMap ||
                           (QuestScript::FormShown(g, "MsgBox") && g.Ui()->MessageCode() == kMessageStarsLeft);
                },
                [](GameHarness& h) {
                    if (h.Game()->flow.SubState() != kSubStateMap)
                        QuestScript::ClickWidget(h, "MsgBox", kIdMessageYes);
                }});
}

// The map's Play into `level`, the scene looked at behind the map and in the level; with
// a shot's name, the level's title and the level taking input are saved under it.
void MapIntoLevel(QuestScript& script, int level, Entry& seen, const std::string& shot = "")
{
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                [&seen](GameHarness& h) {
                    seen.map = LookAt(*h.Game());
                    seen.mapPictures = MapPicturesHeld(*h.Game());
                    QuestScript::ClickWidget(h, "Map", kIdMapPlay);
                }});
    if (!shot.empty())
        script.Wait("the level's title", [](CGame& g) { return g.flow.SubState() == kSubStateLevelIntro && g.PhaseIs(LevelIntroPhase::HideTitle); },
                    shot + "_title.png");
    script.Add({"level " + std::to_string(level), [level](CGame& g) { return quest_run::Playing(g, level) && g.Board()->IsIdle(true); },
                [&seen](GameHarness& h) { seen.level = LookAt(*h.Game()); }, shot.empty() ? shot : shot + ".png", 0});
}

// The level being played won by a move, its statistics and the screen after it passed
// (after a location's last level its bonus level first, played out without a catch), and
// the shop left for the map.
void WinLevel(QuestScript& script)
{
    script.Add({"win", [](CGame&) { return true; }, [](GameHarness& h) { CPlayFieldTestState(*h.Game()->Board()).SetGemsToCollect(0); }});
    script.Play("won by a move", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; });
    script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done); },
                [](GameHarness& h) { QuestScript::ClickWidget(h, "Statistics", kIdStatisticsContinue); }});
    script.Add({"after the level", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer); },
                [](GameHarness& h) { QuestScript::ClickGame(h, 0.0f, 0.0f); }});
    // A location won to its end shows its newspaper before the shop.
    script.Add({"the newspaper or the shop",
                [](CGame& g) {
                    return ShopShown(g) || (g.flow.SubState() == kSubStateAfterLevel &&
                                            g.PhaseIs(AfterLevelPhase::NewspaperShown) && g.flow.StateTimer() > 0.5f);
                },
                [](GameHarness& h) {
                    if (!ShopShown(*h.Game()))
                        QuestScript::ClickGame(h, 0.0f, 0.0f);
                }});
    LeaveShop(script);
}

// The level being played lost on time, and the retry's shop left for the map. The
// quest's levels show their lives as icons and retry themselves after the last one: the
// last life lost is that of a level whose lives are counted, which goes back to the shop
// before the level before.
void LoseOnTime(QuestScript& script, bool lastLife)
{
    script.Add({"time nearly up", [](CGame&) { return true; }, [lastLife](GameHarness& h) {
                    if (lastLife)
                    {
                        h.Game()->LevelParams().flagA = 0;
                        CQuestKeeperTestState(h.Game()->Keeper()).SetLives(0);
                    }
                    PlayScreenTestState::SetTimeLeft(h.Game()->PlayScreen(), 1.0f);
                }});
    script.Add({"life-lost panel", [](CGame& g) { return g.flow.SubState() == kSubStateLifeLost && g.PhaseIs(LifeLostPhase::MessageShown) && QuestScript::FormShown(g, "MsgBox"); },
                [](GameHarness& h) { QuestScript::ClickWidget(h, "MsgBox", kIdMessageOk); }});
    LeaveShop(script);
}

void RunScript(QuestScript& script, const std::string& row)
{
    EXPECT_EQ(0, script.Run(9000)) << row;
    EXPECT_TRUE(script.Finished()) << row << " stuck at: " << script.Stuck();
}

void ExpectSameScene(const SceneLook& first, const SceneLook& retried, const std::string& what)
{
    EXPECT_TRUE(first.scene == retried.scene && first.stage == retried.stage)
        << what << ": first entry " << Describe(first) << ", retry " << Describe(retried);
}

// What a row's run saw: the level before (continued into from its shop), the level's
// first entry, its retry, and the level before again after the last life.
struct RowLooks
{
    Entry before, first, retried, lastLifeRetried;
};

// Into the row's level the first time; a continue inside the level leaves it once its
// record holds it and starts the game again. The script that goes on is returned.
QuestScript& FirstEntry(GameHarness& h, const Row& row, RowLooks& seen, QuestScript& script,
                        std::unique_ptr<QuestScript>& again)
{
    quest_run::ContinueSavedQuest(script);
    LeaveShop(script);
    if (row.way == WayIn::MapAfterWin)
    {
        MapIntoLevel(script, row.level - 1, seen.before);
        WinLevel(script);
        MapIntoLevel(script, row.level, seen.first);
        return script;
    }
    if (row.way == WayIn::ShopContinue)
    {
        MapIntoLevel(script, row.level, seen.first);
        return script;
    }
    Entry passed;
    MapIntoLevel(script, row.level, passed);
    script.Wait("the record refreshed", [level = row.level](CGame& g) {
        return g.QuestSave()->level == level && g.QuestSave()->resumePoint == CQuestSave::kResumeInLevel;
    });
    script.Add({"left", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    RunScript(script, row.name);
    again = std::make_unique<QuestScript>(h);
    quest_run::ContinueSavedQuest(*again);
    again->Add({"level " + std::to_string(row.level),
                [level = row.level](CGame& g) { return quest_run::Playing(g, level) && g.Board()->IsIdle(true); },
                [&seen](GameHarness& g) { seen.first.level = LookAt(*g.Game()); }});
    return *again;
}

void RunRow(const Row& row)
{
    GameHarness h;
    h.SetStep(20);
    const bool won = row.way == WayIn::MapAfterWin;
    const int32_t hard = row.hard;
    SaveQuestInShop(h, kPlayer, won ? row.level - 2 : row.level - 1, kShopAsPlayed,
                    [hard](CQuestSave& record) { record.hardMode = hard; });
    RowLooks seen;
    QuestScript script(h);
    std::unique_ptr<QuestScript> again;
    QuestScript& going = FirstEntry(h, row, seen, script, again);
    LoseOnTime(going, false);
    MapIntoLevel(going, row.level, seen.retried, std::string(row.name) + "_retried");
    if (won)
    {
        LoseOnTime(going, true);
        MapIntoLevel(going, row.level - 1, seen.lastLifeRetried);
    }
    going.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    RunScript(going, row.name);

    ASSERT_NE(-1, seen.retried.level.scene) << "the retry was not reached";
    if (row.way != WayIn::LevelContinue)
        ExpectSameScene(seen.first.map, seen.retried.map, "behind the map");
    ExpectSameScene(seen.first.level, seen.retried.level, "in the level");
    EXPECT_TRUE(seen.retried.mapPictures) << "the retry's map lacks a picture of its location";
    if (won)
    {
        ExpectSameScene(seen.before.map, seen.lastLifeRetried.map, "behind the map after the last life");
        ExpectSameScene(seen.before.level, seen.lastLifeRetried.level, "in the level after the last life");
    }
}

// One row a location (its third level, the two before it won) and the first level of
// one (the location before won to its end, its bonus level played out), by each way into
// the level and in Hard mode.
const Row kRows[] = {
    {"Museum1_3", 3, WayIn::MapAfterWin, 0},
    {"Jungle2_3", 8, WayIn::MapAfterWin, 0},
    {"Valley3_3", 14, WayIn::MapAfterWin, 0},
    {"Door4_3", 22, WayIn::MapAfterWin, 0},
    {"Treasury5_3", 32, WayIn::MapAfterWin, 0},
    {"Jungle2_1", 6, WayIn::MapAfterWin, 0},
    {"Museum1_3FromItsShop", 3, WayIn::ShopContinue, 0},
    {"Museum1_3FromInside", 3, WayIn::LevelContinue, 0},
    {"Valley3_8FromInside", 19, WayIn::LevelContinue, 0},
    {"Museum1_3Hard", 3, WayIn::MapAfterWin, 1},
};

}  // namespace

class RetryScene : public ::testing::TestWithParam<Row>
{
};

INSTANTIATE_TEST_SUITE_P(Retries, RetryScene, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The retry shows the scene and stage of the level's first entry behind the map and in
// the level, and the map has its pictures. Where the way in is a won level, the quest
// saved before it is continued into the level before, and that level is retried again
// once the last life is lost: back in the shop before it, the scene is the one the
// continue showed.
TEST_P(RetryScene, ARetriedLevelShowsTheStageOfItsFirstEntry)
{
    RunRow(GetParam());
}

}  // namespace retry_scene
