// A way out during a loss leaves the quest where the loss leads, with the move before
// it: the clock run out goes back to the shop before the level (before the level before,
// on the last life) however early the player leaves, and never to the lost level in
// play; a board left without a move, or a life bought for a new board, keeps the move
// before it with the points and gems the panel showed, its sand still falling or not.
// After every loss the life icons shown are the lives left, and no icon buys a board
// without one; a kill during a loss to the clock continues in the shop it leads to; and a
// way out under a loss keeps the glass as the loss's end leaves it, a frenzy poured out.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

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
#include "screens/Interface.h"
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
    quest_run::SaveTwoShops(h, kPlayer, kLevel, kShopScore, kShopBeforeScore);
}

// No bonus spares the life a loss costs (the score bonus or the solidarity bonus owned
// and not upgraded would): the rows are about a life lost.
void NoBonusSparesALife(CGame& g)
{
    g.LevelParams().kindLevels[kScoreBonusEntry] = -1;
    g.LevelParams().kindLevels[kSolidarityEntry] = -1;
}

// The level as the row needs it: the quest's own lives (icons, two of them), a life lost
// to the row's loss. The last life's rows count their lives instead, one left: only counted
// lives go back to the level before on the last life (with icons a clock run out retries
// this level and a board without a move plays on, whatever the lives).
void SetUpTheLevel(CGame& g, Loss loss)
{
    if (loss == Loss::LifeBought)
        return;
    NoBonusSparesALife(g);
    if (loss == Loss::TimeUpLastLife || loss == Loss::NoMoveLastLife)
    {
        g.LevelParams().flagA = 0;
        CQuestKeeperTestState(g.Keeper()).SetLives(1);
    }
}

// The shop's Done, then the map's Play.
void FromTheShopIntoTheLevel(QuestScript& script)
{
    script.Add({"shop", ShopShown, [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
}

// From the saved shop into level 6, set up as `setUp` asks, its record refreshed in play.
void IntoTheLevel(QuestScript& script, std::function<void(CGame&)> setUp)
{
    quest_run::ContinueSavedQuest(script);
    FromTheShopIntoTheLevel(script);
    script.Add({"level", [](CGame& g) { return InLevel(g) && g.Board()->IsIdle(true); },
                [setUp](GameHarness& g) { setUp(*g.Game()); }});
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
        return quest_run::LossBoxShown;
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
        IntoTheLevel(script, [&row](CGame& g) { SetUpTheLevel(g, row.loss); });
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

// ---------------------------------------------------------------------------------
// The lives panel after a loss: every quest level shows its lives as icons, beside the
// counter.

enum class LivesLoss
{
    NoMove,
    TimeUp,
    LifeBought,
};

// A loss with the level's own lives, two of them, or one or none left by the boards
// left without a move before it.
struct LivesRow
{
    const char* name;
    LivesLoss loss;
    int lives;
};

void PrintTo(const LivesRow& row, std::ostream* out)
{
    *out << row.name;
}

// What the panel showed at a moment of the row: the lives the player has, the life icons
// shown and the counter's number.
struct PanelSeen
{
    std::string when;
    int lives = -1;
    int icons = -1;
    int counter = -1;
};

PanelSeen SeePanel(CGame& g, const std::string& when)
{
    return PanelSeen{when, g.Keeper().Lives(), quest_run::IconsShown(g), quest_run::LivesCounter(g)};
}

// Play goes on: no loss running and the board taking moves again, at rest.
bool PlayGoesOn(CGame& g)
{
    return InLevel(g) && !g.PlayScreen().LossRunning() && !g.Board()->InputLocked() && g.Board()->IsIdle(true);
}

// The first life icon shown, as the player would click it (the first when none shows).
int FirstIconShown(CGame& g)
{
    const WidgetList& icons = g.Ui()->List(FormId::Quest, 5);
    for (size_t i = 0; i < icons.size(); ++i)
        if (icons[i]->visible)
            return static_cast<int>(i);
    return 0;
}

// The lives lost before the row's loss, each to a board left without a move (its word
// pushed as the board's test for moves pushes it), play going on after each.
void LivesLostBefore(QuestScript& script, int lost)
{
    for (int i = 0; i < lost; ++i)
    {
        script.Add({"a board left without a move before the row's loss", PlayGoesOn,
                    [](GameHarness& g) { g.Game()->Board()->PushEvent(kEventNoMoves); }});
        script.Wait("play goes on after it", PlayGoesOn);
    }
}

// The row's loss begins: the board finds no move, the clock runs out, or the first life
// icon shown is spent on a new board (its command as the icon's click sends it: with no
// icon shown, the first icon's).
void TheRowsLossBegins(QuestScript& script, LivesLoss loss)
{
    script.Add({"the row's loss", PlayGoesOn, [loss](GameHarness& g) {
                    CGame& game = *g.Game();
                    if (loss == LivesLoss::NoMove)
                        game.Board()->PushEvent(kEventNoMoves);
                    else if (loss == LivesLoss::TimeUp)
                        PlayScreenTestState::SetTimeLeft(game.PlayScreen(), 0.05f);
                    else
                        game.PlayScreen().OnCommand(kIdShuffleFirst + FirstIconShown(game));
                }});
}

// Each life icon clicked where it stands, as the player would click it (only an icon
// shown answers), then each icon's command as its click sends it, whatever the panel
// shows: each waits for the board a life bought to settle. `bought` counts the boards
// bought, `fewest` the fewest lives seen.
void EveryIconClicked(QuestScript& script, std::vector<PanelSeen>& seen, int& bought, int& fewest)
{
    for (const bool clicked : {true, false})
        for (int icon = 0; icon < 2; ++icon)
        {
            const std::string what =
                std::string(clicked ? "a click on icon " : "the command of icon ") + std::to_string(icon);
            script.Add({what, PlayGoesOn, [clicked, icon](GameHarness& g) {
                            if (!clicked)
                                g.Game()->PlayScreen().OnCommand(kIdShuffleFirst + icon);
                            else if (const CRefPtr<CKMWindow> at = g.Game()->Ui()->List(FormId::Quest, 5)[size_t(icon)])
                                QuestScript::ClickGame(g, at->worldPosition.x, at->worldPosition.y);
                        }});
            auto waited = std::make_shared<int>(0);
            auto lossSeen = std::make_shared<bool>(false);
            script.Add({"after " + what,
                        [&bought, &fewest, waited, lossSeen](CGame& g) {
                            fewest = std::min(fewest, g.Keeper().Lives());
                            *lossSeen = *lossSeen || g.PlayScreen().LossRunning();
                            return ++*waited > 10 && PlayGoesOn(g);
                        },
                        [&seen, &bought, what, lossSeen](GameHarness& g) {
                            bought += *lossSeen ? 1 : 0;
                            seen.push_back(SeePanel(*g.Game(), "after " + what));
                        }});
        }
}

class LivesAfterALoss : public ::testing::TestWithParam<LivesRow>
{
};

// After the row's loss the life icons shown are the lives the player has, the counter
// beside them too, in the loss (a clock run out's "Time's up" included) and after it;
// every icon then clicked buys a board only with a life left, and no count goes below
// zero. The player leaves (after the clicks, or at the clock's box) and Continue shows
// icons and counter alike: in the level as it was left, or in the level played again
// from the shop a clock run out goes back to.
TEST_P(LivesAfterALoss, TheIconsShowTheLivesAndBuyBoardsOnlyWithThem)
{
    const LivesRow row = GetParam();
    GameHarness h;
    SaveTwoShops(h);
    if (HasFailure())
        return;
    std::vector<PanelSeen> seen;
    PanelSeen continued{"continued"};
    int livesAfterTheLoss = -1, bought = 0, fewest = 99;
    const bool timeUp = row.loss == LivesLoss::TimeUp;
    {
        QuestScript script(h);
        IntoTheLevel(script, NoBonusSparesALife);
        LivesLostBefore(script, 2 - row.lives);
        TheRowsLossBegins(script, row.loss);
        auto frames = std::make_shared<int>(0);
        script.Add({"in the loss",
                    [frames, &row](CGame& g) {
                        // A life bought with none left starts no loss.
                        return ++*frames >= 5 && (g.PlayScreen().LossRunning() || row.lives == 0);
                    },
                    [&](GameHarness& g) {
                        livesAfterTheLoss = g.Game()->Keeper().Lives();
                        seen.push_back(SeePanel(*g.Game(), "in the loss"));
                    },
                    std::string("lives_") + row.name + "_in_the_loss.png", 1});
        if (timeUp)
        {
            script.Add({"the clock's box", AtTheMoment(Moment::TheBox), [](GameHarness& g) { g.Post(WM_CLOSE); }});
        }
        else
        {
            script.Add({"after the loss", PlayGoesOn,
                        [&seen](GameHarness& g) { seen.push_back(SeePanel(*g.Game(), "after the loss")); }});
            EveryIconClicked(script, seen, bought, fewest);
            script.Add({"leave", PlayGoesOn, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        }
        EXPECT_EQ(0, script.Run(12000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    {
        // Continue: back in the level left, or from the shop the clock's loss went back to
        // into the level played again.
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        if (timeUp)
            FromTheShopIntoTheLevel(script);
        script.Add({"continued", [](CGame& g) { return InLevel(g) && g.Board()->IsIdle(true); },
                    [&continued](GameHarness& g) { continued = SeePanel(*g.Game(), "continued"); },
                    std::string("lives_") + row.name + "_continued.png", 1});
        script.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(6000));
        EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    seen.push_back(continued);
    for (const PanelSeen& p : seen)
    {
        SCOPED_TRACE(p.when);
        EXPECT_GE(p.lives, 0) << "never below zero";
        EXPECT_EQ(p.lives, p.icons) << "the icons shown are the lives";
        EXPECT_EQ(p.lives, p.counter) << "the counter reads the lives";
    }
    EXPECT_EQ(row.lives > 0 ? row.lives - 1 : 0, livesAfterTheLoss);
    EXPECT_GE(fewest, 0) << "never below zero";
    if (!timeUp)
    {
        EXPECT_EQ(livesAfterTheLoss, bought) << "one board a life left, none without";
        EXPECT_EQ(0, continued.lives) << "continued with the lives spent";
    }
    else
        EXPECT_EQ(2, continued.lives) << "the level played again with its own lives";
}

// Every loss with two, one and no lives left before it, all with the quest's own lives
// (icons): with them a clock run out retries the level and a board without a move plays
// on, so every row but the clock's clicks its icons after the loss.
const LivesRow kLivesRows[] = {
    {"NoMoveTwoLives", LivesLoss::NoMove, 2},
    {"NoMoveOneLife", LivesLoss::NoMove, 1},
    {"NoMoveNoLife", LivesLoss::NoMove, 0},
    {"TimeUpTwoLives", LivesLoss::TimeUp, 2},
    {"TimeUpOneLife", LivesLoss::TimeUp, 1},
    {"TimeUpNoLife", LivesLoss::TimeUp, 0},
    {"LifeBoughtTwoLives", LivesLoss::LifeBought, 2},
    {"LifeBoughtOneLife", LivesLoss::LifeBought, 1},
    {"LifeBoughtNoLife", LivesLoss::LifeBought, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, LivesAfterALoss, ::testing::ValuesIn(kLivesRows),
                         [](const ::testing::TestParamInfo<LivesRow>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// A loss on disk as it is decided: a stop the game cannot answer (a kill, a crash, the
// power lost) leaves the folder as it stands.

// Where the loss to the clock stands when the game is killed.
enum class KillAt
{
    ThePause,
    TheBox,
    TheRetrysShop,
};

struct KillRow
{
    const char* name;
    KillAt moment;
    // The last life, counted: the loss goes back to the shop before the level before.
    bool lastLife;
};

void PrintTo(const KillRow& row, std::ostream* out)
{
    *out << row.name;
}

// Level 6 entered from its shop, a move played, and the game closed: the quest saved in
// the level, as any way out after a move saves it.
void SaveInTheLevel(GameHarness& h)
{
    QuestScript script(h);
    IntoTheLevel(script, [](CGame&) {});
    script.Play("a move taken by the record", [&script](CGame& g) {
        return script.moves >= 1 && g.Board()->IsIdle(true) && !g.PlayScreen().MoveOwed();
    });
    script.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(6000));
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    CQuestSave saved;
    ASSERT_TRUE(saved.Load((PlayerFolder(h) / "Quest.sav").string().c_str()));
    ASSERT_EQ(CQuestSave::kResumeInLevel, saved.resumePoint);
    ASSERT_EQ(kLevel, saved.level);
}

std::function<bool(CGame&)> WhenKilled(KillAt moment)
{
    if (moment == KillAt::ThePause)
        return AtTheMoment(Moment::SixtyFrames);
    if (moment == KillAt::TheBox)
        return AtTheMoment(Moment::TheBox);
    return ShopShown;
}

class KillInALoss : public ::testing::TestWithParam<KillRow>
{
};

// The level continued from a save made in it, then lost to the clock; the game is killed
// in the loss's pause, at its box or in the retry's shop. Continue lands in the shop the
// loss leads to: the shop before the level (before the level before, on the last life),
// never the lost level in play with its old clock and lives.
TEST_P(KillInALoss, ContinueLandsInTheShopTheLossLeadsTo)
{
    const KillRow row = GetParam();
    GameHarness h;
    SaveTwoShops(h);
    if (HasFailure())
        return;
    SaveInTheLevel(h);
    if (HasFailure())
        return;
    Files killedWith;
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        script.Add({"the level continued", [](CGame& g) { return InLevel(g) && g.Board()->IsIdle(true); },
                    [&row](GameHarness& g) {
                        SetUpTheLevel(*g.Game(), row.lastLife ? Loss::TimeUpLastLife : Loss::TimeUpLivesLeft);
                        PlayScreenTestState::SetTimeLeft(g.Game()->PlayScreen(), 0.05f);
                    }});
        if (row.moment == KillAt::TheRetrysShop)
            script.Add({"the box's OK", AtTheMoment(Moment::TheBox),
                        [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk); }});
        script.Add({"the kill", WhenKilled(row.moment), [&killedWith](GameHarness& g) {
                        crt::FinishLaterWrites();
                        killedWith = TakeFolder(PlayerFolder(g));
                        g.Post(WM_CLOSE);
                    }});
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    PutFolderBack(PlayerFolder(h), killedWith);
    const Standing back = ContinueAndLook(h);
    EXPECT_EQ(kSubStateShop, back.subState) << "never the lost level in play";
    EXPECT_EQ(row.lastLife ? kLevel - 2 : kLevel - 1, back.level);
    EXPECT_EQ(row.lastLife ? kShopBeforeScore : kShopScore, back.score) << "the try's points gone";
}

const KillRow kKillRows[] = {
    {"ThePause", KillAt::ThePause, false},
    {"TheBox", KillAt::TheBox, false},
    {"TheRetrysShop", KillAt::TheRetrysShop, false},
    {"TheLastLifeAtTheBox", KillAt::TheBox, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, KillInALoss, ::testing::ValuesIn(kKillRows),
                         [](const ::testing::TestParamInfo<KillRow>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// The glass under a loss: a way out during the loss of a move that left no move, the
// glass pouring out in a frenzy.

struct GlassRow
{
    const char* name;
    Moment moment;
    WayOut way;
};

void PrintTo(const GlassRow& row, std::ostream* out)
{
    *out << row.name;
}

class GlassUnderALoss : public ::testing::TestWithParam<GlassRow>
{
};

// The glass filled, its frenzy pouring out, a move made in it leaves the board without a
// move; the player leaves during that loss. Continue brings the move back with the glass
// the loss's end leaves, as letting the loss run and a way out without a loss leave it:
// the frenzy poured out, the glass empty; never the pour's level as building sand, a few
// matches from a second frenzy.
TEST_P(GlassUnderALoss, ContinueFindsTheFrenzyPouredOut)
{
    const GlassRow row = GetParam();
    GameHarness h;
    SaveTwoShops(h);
    if (HasFailure())
        return;
    Standing left;
    double pouredAtTheLoss = -1.0;
    Files lostWith;
    {
        QuestScript script(h);
        IntoTheLevel(script, [](CGame&) {});
        script.Add({"the glass full", [](CGame& g) { return g.Board()->IsIdle(true); }, [](GameHarness& g) {
                        CSandHeap& heap = *g.Game()->Board()->Sandbox()->heap;
                        std::fill(heap.heights.begin(), heap.heights.end(), 1.0);
                        heap.mean = 1.0;
                    }});
        script.Play("a move in the frenzy, its tokens still", [&script](CGame& g) {
            return g.Board()->Sandbox()->heap->mode == CSandHeap::kPouring && script.moves >= 1 &&
                   g.Board()->IsIdle(true) && g.PlayScreen().MoveOwed();
        });
        script.Add({"no move left", [](CGame&) { return true; }, [&](GameHarness& g) {
                        left = Look(*g.Game());
                        pouredAtTheLoss = left.glass;
                        g.Game()->Board()->PushEvent(kEventNoMoves);
                    }});
        LeaveBy(script, row.way, AtTheMoment(row.moment), lostWith);
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    if (row.way == WayOut::DisplayLost)
        PutFolderBack(PlayerFolder(h), lostWith);
    const Standing back = ContinueAndLook(h);
    ASSERT_GT(pouredAtTheLoss, 0.5) << "the frenzy still pouring as the loss began";
    EXPECT_EQ(kSubStateNormalPlay, back.subState);
    EXPECT_EQ(left.score, back.score) << "the move kept";
    EXPECT_NEAR(0.0, back.glass, 1e-3) << "the frenzy poured out";
}

const GlassRow kGlassRows[] = {
    {"CloseFiveFramesIn", Moment::FiveFrames, WayOut::Close},
    {"DisplayLostSixtyFramesIn", Moment::SixtyFrames, WayOut::DisplayLost},
};

INSTANTIATE_TEST_SUITE_P(Rows, GlassUnderALoss, ::testing::ValuesIn(kGlassRows),
                         [](const ::testing::TestParamInfo<GlassRow>& info) { return std::string(info.param.name); });

}  // namespace loss_way_out
