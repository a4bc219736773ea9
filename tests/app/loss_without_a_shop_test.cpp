// A loss to the clock where no shop autosave stands before the level (the first level, a
// quest whose autosaves are gone) plays the level again from its own start, whatever the
// lives left, however the level began (here: continued from its save), and never ends the
// quest: Continue after it, at its box, after a stop signal in it or after the retry,
// finds the level at its start, the try's points gone and the clock full. With the
// second autosave alone gone, the loss goes back to the shop before the level as always.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "board/LevelParams.h"
#include "board/PlayFieldEvent.h"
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
    SixthLevelNoAutosaves,
    SixthLevelNoSecondAutosave,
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

// The level reached and a scoring move made in it, then the close: Quest.sav holds the
// level in play.
void IntoTheLevelAndAMove(QuestScript& script, GameHarness& h, Start start)
{
    const int level = LevelOf(start);
    if (start == Start::FirstLevel)
        quest_run::NewQuestIntoLevelOne(script, h, "no_shop");
    else
    {
        quest_run::ContinueSavedQuest(script);
        script.Add({"shop", ShopShown, [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
        script.Add({"map",
                    [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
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
        IntoTheLevelAndAMove(script, h, row.start);
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    if (row.start == Start::SixthLevelNoAutosaves)
        fs::remove(PlayerFolder(h) / "QuestAS1.sav");
    if (row.start != Start::FirstLevel)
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
    if (row.start == Start::SixthLevelNoSecondAutosave)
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
        EXPECT_EQ(startScore, s->score) << "the try's points gone";
        EXPECT_EQ(2, s->lives) << "the lives a level starts with";
        EXPECT_GT(s->clockLeft, 0.9f * s->clockFull) << "the clock full (or nearly, the retry played on)";
    }
}

const StartRow kStartRows[] = {
    {"FirstLevelTwoLivesLeaveAtTheBox", Start::FirstLevel, 2, After::LeaveAtTheBox},
    {"FirstLevelOneLifeRetry", Start::FirstLevel, 1, After::RetryThenLeave},
    {"FirstLevelNoLifeStopSignal", Start::FirstLevel, 0, After::StopSignalInTheLoss},
    {"SixthLevelNoAutosavesRetry", Start::SixthLevelNoAutosaves, 2, After::RetryThenLeave},
    {"SixthLevelNoAutosavesNoLifeLeaveAtTheBox", Start::SixthLevelNoAutosaves, 0, After::LeaveAtTheBox},
    {"SixthLevelNoSecondAutosaveLeaveAtTheBox", Start::SixthLevelNoSecondAutosave, 2, After::LeaveAtTheBox},
};

INSTANTIATE_TEST_SUITE_P(Rows, LossWithoutAShop, ::testing::ValuesIn(kStartRows),
                         [](const ::testing::TestParamInfo<StartRow>& info) { return std::string(info.param.name); });

}  // namespace loss_without_a_shop
