// A quest save that reads is one the game can play on. The game starts no mode but the
// quest, played Hard or not: a save whose mode word or Hard word says otherwise is
// damaged. Quest.sav so changed, in level 6 as a close left it: Continue goes on from the
// shop before the level and says so. The first autosave so changed, the shop before level
// 6: a loss to the clock there plays the level again from its start. Wherever Continue or
// the loss lands, the way on is open: the shop's Done leads to the map, a level's clock
// runs; and so at the Continue after.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "board/LevelParams.h"
#include "engine/BoxText.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "game/PlayScreen.h"
#include "game_harness.h"
#include "platform/win32.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "saves/QuestSave.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/saves/save_test_util.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

// Named: the test files are compiled a few to a unit.
namespace playable_save
{

const char kPlayer[] = "Wren";
const int kLevel = 6;
// The level parameters keep the bonuses by type - 2: the score bonus owned and not
// upgraded spares the life a run-out clock costs.
const size_t kScoreBonusEntry = 4;
// Where the words sit in the file.
const size_t kModeWord = 8;
const size_t kHardWord = 28;

fs::path PlayerFolder(GameHarness& h) { return fs::path(h.GameUserFolder()) / "Players" / kPlayer; }

bool InLevel(CGame& g, int level)
{
    return quest_run::Playing(g, level) && !g.PlayScreen().LossRunning() && g.Board()->IsIdle(true);
}

bool ShopShown(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateShop) && QuestScript::FormShown(g, "Shop");
}

bool MapShown(CGame& g)
{
    return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map");
}

// Continue, the shop's Done and the map's Play: the level after the saved shop.
void ContinueThroughTheShop(QuestScript& script)
{
    quest_run::ContinueSavedQuest(script);
    script.Add({"shop", ShopShown, [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    script.Add({"map", MapShown, [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
}

void RunToTheEnd(QuestScript& script, int maxTicks)
{
    EXPECT_EQ(0, script.Run(maxTicks));
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
}

// The quest as a player leaves it in level 6: the shop after level 5 saved (also the first
// autosave), continued, a scoring move made and the close. Quest.sav holds the level in play.
void SaveInTheSixthLevel(GameHarness& h)
{
    SaveQuestInShop(h, kPlayer, kLevel - 1, kShopAsPlayed, [](CQuestSave& record) { record.stars = 0; });
    QuestScript script(h);
    ContinueThroughTheShop(script);
    script.Play("a move scored", [&script](CGame& g) { return script.moves >= 1 && InLevel(g, kLevel); });
    script.Wait("the record refreshed", [](CGame& g) {
        return g.QuestSave()->status == CQuestSave::kStatusUnsaved && g.QuestSave()->level == kLevel &&
               g.QuestSave()->resumePoint == CQuestSave::kResumeInLevel;
    });
    script.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    RunToTheEnd(script, 8000);
}

// The screen landed on leads on: the shop's Done opens the map; a level's clock runs.
void ExpectAWayOn(QuestScript& script, const std::string& where)
{
    auto clockAtLanding = std::make_shared<float>(-1.0f);
    script.Add({where + ": landed", quest_run::Landed, [clockAtLanding](GameHarness& g) {
                    if (ShopShown(*g.Game()))
                        QuestScript::ClickWidget(g, "Shop", kIdShopDone);
                    else
                        *clockAtLanding = g.Game()->PlayScreen().RemainingTime();
                }});
    script.Wait(where + ": the shop's Done leads on, or the level's clock runs", [clockAtLanding](CGame& g) {
        if (*clockAtLanding < 0.0f)
            return MapShown(g);
        return InLevel(g, g.LevelNumber()) && g.PlayScreen().RemainingTime() < *clockAtLanding - 1.0f;
    });
}

enum class File
{
    QuestSave,     // Continue reads it
    FirstAutosave, // the shop before level 6: a loss to the clock there reads it
};

struct Row
{
    const char* name;
    File file;
    size_t offset;
    int32_t value;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class AWordTheGameNeverWrites : public ::testing::TestWithParam<Row>
{
};

TEST_P(AWordTheGameNeverWrites, NeverLandsOnAScreenWithNoWayOn)
{
    const Row row = GetParam();
    GameHarness h;
    SaveInTheSixthLevel(h);
    const fs::path file = PlayerFolder(h) / (row.file == File::QuestSave ? "Quest.sav" : "QuestAS1.sav");
    std::vector<uint8_t> bytes = SaveFolderTest::ReadBytes(file.string());
    PutU32(bytes, row.offset, static_cast<uint32_t>(row.value));
    SaveFolderTest::WriteBytes(file.string(), bytes);
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        if (row.file == File::FirstAutosave)
        {
            script.Add({"the clock nearly out", [](CGame& g) { return InLevel(g, kLevel); }, [](GameHarness& g) {
                            g.Game()->LevelParams().kindLevels[kScoreBonusEntry] = -1;
                            PlayScreenTestState::SetTimeLeft(g.Game()->PlayScreen(), 0.05f);
                        }});
            script.Add({"the loss's box", quest_run::LossBoxShown,
                        [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk); }});
        }
        ExpectAWayOn(script, row.file == File::QuestSave ? "continued" : "after the loss");
        script.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        RunToTheEnd(script, 8000);
    }
    if (row.file == File::QuestSave)
    {
        EXPECT_NE(std::string::npos,
                  h.Log().find("Error!: " +
                               FitToBox("The saved quest could not be read. It goes on from the shop before level 6.")))
            << h.Log();
    }
    QuestScript again(h);
    quest_run::ContinueSavedQuest(again);
    ExpectAWayOn(again, "continued again");
    again.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    RunToTheEnd(again, 6000);
}

const Row kRows[] = {
    {"QuestSaveOfMode1", File::QuestSave, kModeWord, 1},
    {"QuestSaveOfMode256", File::QuestSave, kModeWord, 256},
    {"QuestSaveOfModeMinus1", File::QuestSave, kModeWord, -1},
    {"QuestSaveHard2", File::QuestSave, kHardWord, 2},
    {"FirstAutosaveOfMode1", File::FirstAutosave, kModeWord, 1},
    {"FirstAutosaveOfMode256", File::FirstAutosave, kModeWord, 256},
    {"FirstAutosaveOfModeMinus1", File::FirstAutosave, kModeWord, -1},
    {"FirstAutosaveHard2", File::FirstAutosave, kHardWord, 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, AWordTheGameNeverWrites, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace playable_save
