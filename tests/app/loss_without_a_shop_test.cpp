// A loss to the clock where no shop autosave stands before the level (the first level, a
// quest whose autosaves are gone, or whose first autosave is no shop of the loss's: damaged
// to name a level past the quest's last, another level's shop, another quest's) plays the
// level again from its own start, whatever the lives left, however the level began (here:
// continued from its save, a hint bought at once or not), and never ends the quest:
// Continue after it, at its box, after a stop signal in it or after the retry, finds the
// level at its start with the score it began with, the try's points gone and the clock
// full. With the second autosave alone gone, the loss goes back to the shop before the
// level as always. A quest save past the quest's last level is damage: Continue goes on
// from the shop before the level and says so.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "board/LevelParams.h"
#include "board/PlayFieldEvent.h"
#include "engine/BoxText.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GamePhases.h"
#include "game/PlayScreen.h"
#include "game/QuestKeeper.h"
#include "game_harness.h"
#include "platform/win32.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "saves/CounterBlock.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "tests/game/play_screen_test_state.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

// Named: the test files are compiled a few to a unit.
namespace loss_without_a_shop
{

const char kPlayer[] = "Ada";
const int32_t kShopScore = 5000;
// The level parameters keep the bonuses by type - 2: the score bonus owned and not
// upgraded spares the life a run-out clock costs.
const size_t kScoreBonusEntry = 4;

// Where the lost level began: a new quest's first level, or the sixth continued from the
// shop after the fifth, both saved in play by a close and continued.
enum class Start
{
    FirstLevel,
    SixthLevel,
};

// What stands as the first autosave when the clock runs out (the second is gone): the
// shop before the level as the game wrote it, none, or one that is no shop of the loss's:
// the game's with its level's number damaged (`firstLevel`), the shop after an earlier
// level, the shop before the level of another quest.
enum class FirstAutosave
{
    Kept,
    Gone,
    LevelDamaged,
    AnEarlierShop,
    AnotherQuests,
};

// What the player does after the clock has run out.
enum class After
{
    LeaveAtTheBox,
    StopSignalInTheLoss,
    RetryThenLeave,
};

struct StartRow
{
    const char* name;
    Start start;
    int livesLeft;  // when the clock runs out: 2, or 1 or 0 after boards left without a move
    After after;
    FirstAutosave first = FirstAutosave::Gone;
    int32_t firstLevel = 0;   // the level a damaged first autosave names
    bool hintAtOnce = false;  // a hint bought as the level takes input, its price the shop's score
};

void PrintTo(const StartRow& row, std::ostream* out)
{
    *out << row.name;
}

int LevelOf(Start start)
{
    return start == Start::FirstLevel ? 1 : 6;
}

fs::path PlayerFolder(GameHarness& h) { return fs::path(h.GameUserFolder()) / "Players" / kPlayer; }

bool InLevel(CGame& g, int level)
{
    return quest_run::Playing(g, level) && !g.PlayScreen().LossRunning() && !g.Board()->InputLocked() &&
           g.Board()->IsIdle(true);
}

bool ShopShown(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateShop) && QuestScript::FormShown(g, "Shop");
}

// The level reached (a hint bought at once when the row says so) and a scoring move made
// in it, then the close: Quest.sav holds the level in play.
void IntoTheLevelAndAMove(QuestScript& script, GameHarness& h, const StartRow& row)
{
    const int level = LevelOf(row.start);
    if (row.start == Start::FirstLevel)
        quest_run::NewQuestIntoLevelOne(script, h, "no_shop");
    else
    {
        quest_run::ContinueSavedQuest(script);
        script.Add({"shop", ShopShown, [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
        script.Add({"map",
                    [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
    }
    if (row.hintAtOnce)
    {
        script.Add({"a hint at once", [level](CGame& g) { return InLevel(g, level); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Quest", kIdOverlay); }});
        script.Wait("the hint paid for", [](CGame& g) {
            return !g.Board()->Adviser().timedArrows.empty() && g.Board()->Score() == 0;
        });
    }
    script.Play("a move scored", [&script, level](CGame& g) { return script.moves >= 1 && InLevel(g, level); });
    script.Wait("the record refreshed", [level](CGame& g) {
        return g.QuestSave()->status == CQuestSave::kStatusUnsaved && g.QuestSave()->level == level &&
               g.QuestSave()->counters.level.GetInt(kCounterScore) > 0;
    });
    script.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
}

// Lives lost to boards left without a move (play goes on after each), then the clock
// nearly out with no bonus to spare the life.
void TheClockRunsOut(QuestScript& script, int level, int livesLeft)
{
    for (int lost = 2 - livesLeft; lost > 0; --lost)
    {
        script.Add({"a board without a move", [level](CGame& g) { return InLevel(g, level); },
                    [](GameHarness& g) { g.Game()->Board()->PushEvent(kEventNoMoves); }});
        script.Wait("play goes on", [level](CGame& g) { return InLevel(g, level); });
    }
    script.Add({"the clock nearly out", [level](CGame& g) { return InLevel(g, level); }, [](GameHarness& g) {
                    g.Game()->LevelParams().kindLevels[kScoreBonusEntry] = -1;
                    PlayScreenTestState::SetTimeLeft(g.Game()->PlayScreen(), 0.05f);
                }});
}

// The first autosave as the row has it, once the game has written the shop before the
// level there.
void LayTheFirstAutosave(GameHarness& h, const StartRow& row)
{
    const fs::path file = PlayerFolder(h) / "QuestAS1.sav";
    if (row.first == FirstAutosave::Gone)
        fs::remove(file);
    if (row.first == FirstAutosave::Kept || row.first == FirstAutosave::Gone)
        return;
    CQuestSave shop;
    ASSERT_TRUE(shop.Load(file.string().c_str()));
    ASSERT_EQ(CQuestSave::kResumeShop, shop.resumePoint);
    if (row.first == FirstAutosave::LevelDamaged)
        shop.level = row.firstLevel;
    else if (row.first == FirstAutosave::AnEarlierShop)
        shop.level = 3;
    else
        shop.questId.Data1 ^= 0x5EEDu;
    ASSERT_TRUE(shop.Save(file.string().c_str()));
}

class LossWithoutAShop : public ::testing::TestWithParam<StartRow>
{
};

TEST_P(LossWithoutAShop, NeverEndsTheQuestAndContinueFindsWhereTheLossLed)
{
    const StartRow row = GetParam();
    const int level = LevelOf(row.start);
    GameHarness h;
    MakeVeteran(h, kPlayer);
    if (row.start != Start::FirstLevel)
        SaveQuestInShop(h, kPlayer, level - 1, kShopAsPlayed, [](CQuestSave& record) {
            record.stars = 0;
            record.counters.questTotals.SetInt(kShopScore, kCounterScore);
        });
    {
        QuestScript script(h);
        IntoTheLevelAndAMove(script, h, row);
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    LayTheFirstAutosave(h, row);
    fs::remove(PlayerFolder(h) / "QuestAS2.sav");

    bool gameOverSeen = false;
    int messageCode = -1;
    quest_run::Standing retried;
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        TheClockRunsOut(script, level, row.livesLeft);
        auto frames = std::make_shared<int>(0);
        const auto watched = [&gameOverSeen](std::function<bool(CGame&)> when) {
            return [&gameOverSeen, when](CGame& g) {
                gameOverSeen = gameOverSeen || g.flow.SubState() == kSubStateGameOver;
                return when(g);
            };
        };
        if (row.after == After::StopSignalInTheLoss)
            script.Add({"five frames into the loss",
                        watched([frames](CGame& g) { return g.PlayScreen().LossRunning() && ++*frames >= 5; }),
                        [](GameHarness&) { std::raise(SIGTERM); }});
        else
            script.Add({"the loss's box", watched(quest_run::LossBoxShown), [&messageCode, &row](GameHarness& g) {
                            messageCode = g.Game()->Ui()->MessageCode();
                            if (row.after == After::LeaveAtTheBox)
                                g.Post(WM_CLOSE);
                            else
                                QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk);
                        },
                        std::string("no_shop_") + row.name + "_box.png", 0});
        if (row.after == After::RetryThenLeave)
        {
            script.Add({"the level again", watched([level](CGame& g) { return InLevel(g, level); }),
                        [&retried](GameHarness& g) { retried = quest_run::Look(*g.Game()); },
                        std::string("no_shop_") + row.name + "_again.png", 0});
            script.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        }
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    EXPECT_FALSE(gameOverSeen) << "a save of the quest can be read back";
    if (row.after != After::StopSignalInTheLoss)
    {
        EXPECT_EQ(kMessageLifeLost, messageCode);
    }

    const quest_run::Standing back = quest_run::ContinueAndLook(h);
    if (row.first == FirstAutosave::Kept)
    {
        EXPECT_EQ(kSubStateShop, back.subState) << "the shop before the level, as always";
        EXPECT_EQ(level - 1, back.level);
        EXPECT_EQ(kShopScore, back.score);
        return;
    }
    const int32_t startScore = row.start == Start::FirstLevel ? 0 : kShopScore;
    for (const quest_run::Standing* s : {&back, static_cast<const quest_run::Standing*>(&retried)})
    {
        if (s == &retried && row.after != After::RetryThenLeave)
            continue;
        SCOPED_TRACE(s == &back ? "continued" : "the retry");
        EXPECT_EQ(kSubStateNormalPlay, s->subState) << "never the lost level in play, never a new quest";
        EXPECT_EQ(level, s->level);
        EXPECT_EQ(startScore, s->score) << "the try's points gone, the score the level began with";
        EXPECT_EQ(2, s->lives) << "the lives a level starts with";
        EXPECT_GT(s->clockLeft, 0.9f * s->clockFull) << "the clock full (or nearly, the retry played on)";
    }
}

const StartRow kStartRows[] = {
    {"FirstLevelTwoLivesLeaveAtTheBox", Start::FirstLevel, 2, After::LeaveAtTheBox},
    {"FirstLevelOneLifeRetry", Start::FirstLevel, 1, After::RetryThenLeave},
    {"FirstLevelNoLifeStopSignal", Start::FirstLevel, 0, After::StopSignalInTheLoss},
    {"SixthLevelNoAutosavesRetry", Start::SixthLevel, 2, After::RetryThenLeave},
    {"SixthLevelNoAutosavesNoLifeLeaveAtTheBox", Start::SixthLevel, 0, After::LeaveAtTheBox},
    {"SixthLevelNoSecondAutosaveLeaveAtTheBox", Start::SixthLevel, 2, After::LeaveAtTheBox, FirstAutosave::Kept},
    {"SixthLevelHintAtOnceNoAutosavesRetry", Start::SixthLevel, 2, After::RetryThenLeave, FirstAutosave::Gone, 0, true},
    {"SixthLevelFirstAutosaveOfLevel42LeaveAtTheBox", Start::SixthLevel, 2, After::LeaveAtTheBox,
     FirstAutosave::LevelDamaged, 42},
    {"SixthLevelFirstAutosaveOfLevel95Retry", Start::SixthLevel, 2, After::RetryThenLeave, FirstAutosave::LevelDamaged,
     95},
    {"SixthLevelFirstAutosaveOfLevel1000NoLifeLeaveAtTheBox", Start::SixthLevel, 0, After::LeaveAtTheBox,
     FirstAutosave::LevelDamaged, 1000},
    {"SixthLevelFirstAutosaveAnEarlierShopRetry", Start::SixthLevel, 2, After::RetryThenLeave,
     FirstAutosave::AnEarlierShop},
    {"SixthLevelFirstAutosaveAnotherQuestsLeaveAtTheBox", Start::SixthLevel, 2, After::LeaveAtTheBox,
     FirstAutosave::AnotherQuests},
};

INSTANTIATE_TEST_SUITE_P(Rows, LossWithoutAShop, ::testing::ValuesIn(kStartRows),
                         [](const ::testing::TestParamInfo<StartRow>& info) { return std::string(info.param.name); });

// A quest save whose level is past the quest's last (the shop after it, as a loss that
// took a damaged autosave wrote it): Continue reads it as damaged and goes on from the
// shop before the level it stood before, and says so.
class AQuestSavePastTheLastLevel : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(AQuestSavePastTheLastLevel, IsNeverContinued)
{
    GameHarness h;
    SaveQuestInShop(h, kPlayer, 5, kShopAsPlayed, [](CQuestSave& record) {
        record.stars = 0;
        record.counters.questTotals.SetInt(kShopScore, kCounterScore);
    });
    CQuestSave damaged;
    const std::string quest = (PlayerFolder(h) / "Quest.sav").string();
    ASSERT_TRUE(damaged.Load(quest.c_str()));
    damaged.level = GetParam();
    ASSERT_TRUE(damaged.Save(quest.c_str()));

    const quest_run::Standing back = quest_run::ContinueAndLook(h);

    EXPECT_EQ(kSubStateShop, back.subState);
    EXPECT_EQ(5, back.level) << "the shop before the sixth level";
    EXPECT_EQ(kShopScore, back.score);
    EXPECT_NE(std::string::npos,
              h.Log().find("Error!: " + FitToBox("The saved quest could not be read. It goes on from the shop before level 6.")))
        << h.Log();
}

INSTANTIATE_TEST_SUITE_P(Levels, AQuestSavePastTheLastLevel, ::testing::Values(42, 95, 1000),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return "Level" + std::to_string(info.param); });

}  // namespace loss_without_a_shop
