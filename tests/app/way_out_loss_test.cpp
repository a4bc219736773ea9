// A way out during a loss leaves the quest where the loss leads, with the move before
// it: the clock run out goes back to the shop before the level (before the level before,
// on the last life) however early the player leaves, and never to the lost level in
// play; a board left without a move, or a life bought for a new board, keeps the move
// before it with the points and gems the panel showed, its sand still falling or not.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "effects/SandHeap.h"
#include "effects/Sandbox.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game_harness.h"
#include "hud/GemsBuffer.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "saves/QuestSave.h"
#include "screens/Shop.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/game/quest_keeper_test_state.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

// Named: the test files are compiled a few to a unit.
namespace loss_way_out
{

const char kPlayer[] = "Loser";
// The quest is saved in the shop after level 5 (its points kShopScore), the shop after
// level 4 kept as the autosave before it: the losses are in level 6.
const int kLevel = 6;
const int32_t kShopScore = 5000;
const int32_t kShopBeforeScore = 4000;
// The level parameters keep the bonuses by type - 2: the score bonus spares the life a
// run-out clock costs, the solidarity bonus the one a board without a move costs.
const size_t kScoreBonusEntry = 4;
const size_t kSolidarityEntry = 5;

enum class Loss
{
    TimeUpLivesLeft,
    TimeUpLastLife,
    NoMoveLifeLeft,
    NoMoveLastLife,
    LifeBought,
};

// How far into the loss the player leaves: frames after it began (its pause, the board
// shuffling), or with its box up.
enum class Moment
{
    FiveFrames,
    SixtyFrames,
    TheBox,
};

enum class WayOut
{
    Close,
    TerminateSignal,
    HangUpSignal,
    DisplayLost,
};

struct LossRow
{
    const char* name;
    Loss loss;
    Moment moment;
    WayOut way;
};

void PrintTo(const LossRow& row, std::ostream* out)
{
    *out << row.name;
}

fs::path PlayerFolder(GameHarness& h) { return fs::path(h.GameUserFolder()) / "Players" / kPlayer; }

using quest_run::ContinueAndLook;
using quest_run::Look;
using quest_run::Standing;

bool InLevel(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen() && g.LevelNumber() == kLevel;
}

bool ShopShown(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateShop) && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop");
}

// The shop after level 4 as the autosave before, then the shop after level 5 saved.
void SaveTwoShops(GameHarness& h)
{
    const auto scored = [](int32_t score) {
        return [score](CQuestSave& record) {
            record.stars = 0;
            record.counters.questTotals.SetInt(score, kCounterScore);
        };
    };
    SaveQuestInShop(h, kPlayer, kLevel - 2, kShopAsPlayed, scored(kShopBeforeScore));
    fs::rename(PlayerFolder(h) / "QuestAS1.sav", PlayerFolder(h) / "QuestAS2.sav");
    SaveQuestInShop(h, kPlayer, kLevel - 1, kShopAsPlayed, scored(kShopScore));
}

// The level as the row needs it: lives counted (not icons) and no bonus that spares a
// life, with the lives the row's loss leaves; a life bought needs the icons.
void SetUpTheLevel(CGame& g, Loss loss)
{
    if (loss == Loss::LifeBought)
        return;
    CLevelParams& params = g.LevelParams();
    params.flagA = 0;
    params.kindLevels[kScoreBonusEntry] = -1;
    params.kindLevels[kSolidarityEntry] = -1;
    const bool lastLife = loss == Loss::TimeUpLastLife || loss == Loss::NoMoveLastLife;
    CQuestKeeperTestState(g.Keeper()).SetLives(lastLife ? 1 : 2);
}

// From the saved shop into level 6, its record refreshed in play.
void IntoTheLevel(QuestScript& script, Loss loss)
{
    quest_run::ContinueSavedQuest(script);
    script.Add({"shop", ShopShown, [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
    script.Add({"level", [](CGame& g) { return InLevel(g) && g.Board()->IsIdle(true); },
                [loss](GameHarness& g) { SetUpTheLevel(*g.Game(), loss); }});
    script.Wait("the record refreshed in play", [](CGame& g) {
        return g.QuestSave()->status == CQuestSave::kStatusUnsaved && g.QuestSave()->level == kLevel &&
               g.QuestSave()->resumePoint == CQuestSave::kResumeInLevel;
    });
}

// A scoring move played, until its tokens stand still with its sand still falling into
// the glass and the record not yet taking it: the moment the board tests for moves.
void AMoveWithItsSandFalling(QuestScript& script)
{
    script.Play("a move's sand falling on a still board", [&script](CGame& g) {
        return script.moves >= 1 && g.Board()->IsIdle(true) && g.IsSandFalling() && g.PlayScreen().MoveOwed();
    });
}

// The loss begins: the clock runs out; the board finds no move (its word pushed as its
// test for moves pushes it); a life's icon bought for a new board.
void TheLossBegins(QuestScript& script, Loss loss, Standing& left)
{
    if (loss == Loss::TimeUpLivesLeft || loss == Loss::TimeUpLastLife)
    {
        script.Add({"the clock nearly out", [](CGame& g) { return g.IsPlayQuiet() != 0; },
                    [](GameHarness& g) { PlayScreenTestState::SetTimeLeft(g.Game()->PlayScreen(), 0.05f); }});
        return;
    }
    AMoveWithItsSandFalling(script);
    script.Add({"the loss", [](CGame&) { return true; }, [loss, &left](GameHarness& g) {
                    left = Look(*g.Game());
                    if (loss == Loss::LifeBought)
                        g.Game()->PlayScreen().SpendLifeForShuffle(0);
                    else
                        g.Game()->Board()->PushEvent(kEventNoMoves);
                }});
}

std::function<bool(CGame&)> AtTheMoment(Moment moment)
{
    if (moment == Moment::TheBox)
        return [](CGame& g) {
            return g.flow.SubState() == kSubStateLifeLost && g.PhaseIs(LifeLostPhase::MessageShown) &&
                   QuestScript::FormShown(g, "MsgBox");
        };
    const int frames = moment == Moment::FiveFrames ? 5 : 60;
    auto seen = std::make_shared<int>(0);
    return [frames, seen](CGame& g) { return g.PlayScreen().LossRunning() && ++*seen >= frames; };
}

using quest_run::Files;
using quest_run::PutFolderBack;
using quest_run::TakeFolder;

// The player leaves: the close box, a stop signal, or the display lost (its handler saves
// what a close saves; the process then ends, stood in for by the folder as it was then).
void LeaveBy(QuestScript& script, WayOut way, std::function<bool(CGame&)> when, Files& lostWith)
{
    script.Add({"the way out", std::move(when), [way, &lostWith](GameHarness& g) {
                    switch (way)
                    {
                    case WayOut::Close:
                        g.Post(WM_CLOSE);
                        return;
                    case WayOut::TerminateSignal:
                        std::raise(SIGTERM);
                        return;
                    case WayOut::HangUpSignal:
                        std::raise(SIGHUP);
                        return;
                    case WayOut::DisplayLost:
                        g.Game()->SaveOnExit();
                        crt::FinishLaterWrites();
                        lostWith = TakeFolder(PlayerFolder(g));
                        g.Post(WM_CLOSE);
                        return;
                    }
                }});
}

class WayOutInALoss : public ::testing::TestWithParam<LossRow>
{
};

// The player leaves during the row's loss. Continue goes on as the loss's own end would:
// the clock run out, at the shop before the level with the try's points gone (before the
// level before on the last life); the board left without a move, or a life bought, back
// in the level with the move's points and gems (the last life gone: the shop before the
// level before, as its box says).
TEST_P(WayOutInALoss, ContinueGoesOnWhereTheLossLeads)
{
    const LossRow row = GetParam();
    GameHarness h;
    SaveTwoShops(h);
    if (HasFailure())
        return;
    Standing left;
    Files lostWith;
    {
        QuestScript script(h);
        IntoTheLevel(script, row.loss);
        TheLossBegins(script, row.loss, left);
        LeaveBy(script, row.way, AtTheMoment(row.moment), lostWith);
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    if (row.way == WayOut::DisplayLost)
        PutFolderBack(PlayerFolder(h), lostWith);
    const Standing back = ContinueAndLook(h);
    switch (row.loss)
    {
    case Loss::TimeUpLivesLeft:
        EXPECT_EQ(kSubStateShop, back.subState) << "never the lost level in play";
        EXPECT_EQ(kLevel - 1, back.level);
        EXPECT_EQ(kShopScore, back.score) << "the try's points gone";
        return;
    case Loss::TimeUpLastLife:
    case Loss::NoMoveLastLife:
        EXPECT_EQ(kSubStateShop, back.subState) << "never the lost level in play";
        EXPECT_EQ(kLevel - 2, back.level) << "the shop before the level before";
        EXPECT_EQ(kShopBeforeScore, back.score);
        return;
    case Loss::NoMoveLifeLeft:
    case Loss::LifeBought:
        ASSERT_GT(left.score, kShopScore) << "the move scored";
        EXPECT_EQ(kSubStateNormalPlay, back.subState);
        EXPECT_EQ(kLevel, back.level);
        EXPECT_EQ(left.score, back.score) << "the move's points as the panel showed them";
        EXPECT_EQ(left.gemTotal, back.gemTotal);
        EXPECT_EQ(left.gemsShown, back.gemsShown);
        EXPECT_EQ(left.lives, back.lives) << "the board before the shuffle, with its life";
        return;
    }
}

// Every loss, every step of it and every way out at least once; the board left without a
// move with a life has no box: play goes on after its pause. At the box the loss has
// reloaded its autosave already, and a way out there writes that.
const LossRow kLossRows[] = {
    {"TimeUpFiveFramesClose", Loss::TimeUpLivesLeft, Moment::FiveFrames, WayOut::Close},
    {"TimeUpSixtyFramesTerminateSignal", Loss::TimeUpLivesLeft, Moment::SixtyFrames, WayOut::TerminateSignal},
    {"TimeUpFiveFramesHangUpSignal", Loss::TimeUpLivesLeft, Moment::FiveFrames, WayOut::HangUpSignal},
    {"TimeUpSixtyFramesDisplayLost", Loss::TimeUpLivesLeft, Moment::SixtyFrames, WayOut::DisplayLost},
    {"TimeUpAtTheBoxHangUpSignal", Loss::TimeUpLivesLeft, Moment::TheBox, WayOut::HangUpSignal},
    {"TimeUpLastLifeFiveFramesTerminateSignal", Loss::TimeUpLastLife, Moment::FiveFrames, WayOut::TerminateSignal},
    {"TimeUpLastLifeSixtyFramesClose", Loss::TimeUpLastLife, Moment::SixtyFrames, WayOut::Close},
    {"TimeUpLastLifeAtTheBoxDisplayLost", Loss::TimeUpLastLife, Moment::TheBox, WayOut::DisplayLost},
    {"NoMoveFiveFramesClose", Loss::NoMoveLifeLeft, Moment::FiveFrames, WayOut::Close},
    {"NoMoveFiveFramesTerminateSignal", Loss::NoMoveLifeLeft, Moment::FiveFrames, WayOut::TerminateSignal},
    {"NoMoveSixtyFramesHangUpSignal", Loss::NoMoveLifeLeft, Moment::SixtyFrames, WayOut::HangUpSignal},
    {"NoMoveSixtyFramesDisplayLost", Loss::NoMoveLifeLeft, Moment::SixtyFrames, WayOut::DisplayLost},
    {"NoMoveLastLifeFiveFramesHangUpSignal", Loss::NoMoveLastLife, Moment::FiveFrames, WayOut::HangUpSignal},
    {"NoMoveLastLifeAtTheBoxClose", Loss::NoMoveLastLife, Moment::TheBox, WayOut::Close},
    {"NoMoveLastLifeSixtyFramesDisplayLost", Loss::NoMoveLastLife, Moment::SixtyFrames, WayOut::DisplayLost},
    {"LifeBoughtFiveFramesClose", Loss::LifeBought, Moment::FiveFrames, WayOut::Close},
    {"LifeBoughtSixtyFramesTerminateSignal", Loss::LifeBought, Moment::SixtyFrames, WayOut::TerminateSignal},
};

INSTANTIATE_TEST_SUITE_P(Rows, WayOutInALoss, ::testing::ValuesIn(kLossRows),
                         [](const ::testing::TestParamInfo<LossRow>& info) { return std::string(info.param.name); });

}  // namespace loss_way_out
