// A quest played at random through the real program, the way a careless player would:
// random legal swaps by mouse, whatever the shop and the map offer, levels lost to the
// clock until no life is left, and the program closed in the middle of a level and
// started again. All the while the game must never end while it has a life or an
// autosave to go back to, every settled board must be whole, and after every level
// the quest's files must read back as the quest stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

#include "tests/app/game_harness.h"
#include "tests/app/quest_script.h"
#include "challenges/AccuracyChallenge.h"
#include "board/TerminatorManager.h"
#include "bonuses/BonusManager.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "render/SpriteShape.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "tests/game/play_screen_test_state.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

namespace {

// Frames a board must rest before it counts as settled, and frames of play after
// which a board that never rests is a fault.
const int kSettledTicks = 4;
const int kMostBusyTicks = 1500;
// Gems a level asks for in the soak (it still places its real count): the real goals,
// 20 to 25 on these levels, take random swaps some ten thousand frames a level, too
// long for the sanitizer build.
const int kSoakGems = 6;
// Swaps made on a level before the clock is run down on purpose, or the program closed.
const int kMovesBeforeLoss = 2;
const int kMovesBeforeQuit = 1;

// Answers every screen of the quest; plays the board at random. The plan: the clock runs
// out on the first two tries of `lossLevel` (the second loss takes the last life), and
// the program is closed in the middle of `quitLevel` on its first try.
class SoakPlayer
{
public:
    SoakPlayer(GameHarness& harness, QuestScript& player, std::mt19937& source, std::string name)
        : h(harness), script(player), random(source), profile(std::move(name))
    {
        script.MoveAtRandom(random);
    }

    int lossLevel = 0;
    int quitLevel = 0;
    // The run ends in the shop once this level is won.
    int lastLevel = 0;

    std::vector<std::string> faults;
    std::vector<int> levelsWon;
    int lossesPlanned = 2;
    int livesLost = 0;
    int savesChecked = 0;
    int settledBoards = 0;
    bool quitDone = false;
    bool finished = false;

    // One tick: watch, then act. True once the run is over (done, or stuck on a fault).
    bool Tick(CGame& g)
    {
        Watch(g);
        if (finished || !faults.empty())
            return true;
        if (h.Tick() < waitUntil)
            return false;
        if (g.flow.In(kStatePlaying, kSubStateNormalPlay))
            return Play(g);
        return Answer(g);
    }

private:
    void Fault(CGame& g, const std::string& what)
    {
        faults.push_back("level " + std::to_string(g.LevelNumber()) + ", tick " + std::to_string(h.Tick()) + ": " + what);
    }

    void Shot(const std::string& name, int delay = 3)
    {
        if (!shots.insert(name).second)
            return;
        h.SaveFrameAt(h.Tick() + std::max(delay, 1), script.Shot("soak_" + name + ".png"));
    }

    void Watch(CGame& g)
    {
        if (g.flow.SubState() == kSubStateGameOver && g.flow.State() == kStatePlaying)
            Fault(g, "game over with " + std::to_string(livesBeforeLoss) + " lives before the loss");
        if (g.PlayScreen().LossRunning() && !lossSeen)
        {
            lossSeen = true;
            ++livesLost;
        }
        if (!g.PlayScreen().LossRunning() && g.flow.SubState() != kSubStateLifeLost && g.flow.SubState() != kSubStateGameOver)
        {
            lossSeen = false;
            livesBeforeLoss = g.Keeper().Lives();
        }
        if (g.flow.SubState() == kSubStateLevelComplete && wonLevel != g.LevelNumber())
        {
            wonLevel = g.LevelNumber();
            levelsWon.push_back(wonLevel);
        }
        WatchBoard(g);
    }

    // A board that has come to rest holds a token in every cell, each in its own place.
    void WatchBoard(CGame& g)
    {
        CPlayField* board = g.Board().Get();
        const bool resting = board && g.flow.In(kStatePlaying, kSubStateNormalPlay) && board->InputOpen() &&
                             !board->InputLocked() && !g.PlayScreen().LossRunning() && board->IsIdle(false);
        restingTicks = resting ? restingTicks + 1 : 0;
        // A board locked for a shuffle or a lost life counts too: it must come back.
        const bool playing = board && g.flow.In(kStatePlaying, kSubStateNormalPlay);
        busyTicks = playing && !board->IsIdle(true) ? busyTicks + 1 : 0;
        if (busyTicks == kMostBusyTicks)
            Fault(g, "the board has not come to rest for " + std::to_string(kMostBusyTicks) + " frames: " +
                         BusyParts(g, *board));
        if (restingTicks != kSettledTicks)
            return;
        ++settledBoards;
        for (size_t row = 0; row < board->Cells().size(); ++row)
            for (size_t column = 0; column < board->Cells()[row].size(); ++column)
            {
                const CRefPtr<CCap>& cap = board->Cells()[row][column];
                if (!cap)
                    Fault(g, "empty cell " + std::to_string(column) + "," + std::to_string(row) + " on a settled board");
                else if (cap->column != int(column) || cap->row != int(row))
                    Fault(g, "the token of cell " + std::to_string(column) + "," + std::to_string(row) + " thinks it is at " +
                                 std::to_string(cap->column) + "," + std::to_string(cap->row));
            }
    }

    // What keeps a board from resting, as the failure message.
    static std::string BusyParts(const CGame& g, const CPlayField& board)
    {
        int empty = 0;
        for (const auto& row : board.Cells())
            empty += int(std::count(row.begin(), row.end(), CRefPtr<CCap>()));
        std::string text =
            std::string("bonuses placed ") +
            (board.BonusManager() && !board.BonusManager()->AllPlaced() ? "no" : "yes") + ", totems " +
            (board.Totems().IsIdle() ? "idle" : "busy") + ", tokens " + (board.CapList().IsIdle() ? "idle" : "busy") +
            ", terminators " + (board.TerminatorManager() && !board.TerminatorManager()->IsEmpty() ? "busy" : "idle") +
            ", swaps " + std::to_string(board.PendingSwaps().size() + board.SwapBacks().size()) + ", empty cells " +
            std::to_string(empty) + ", fill " + std::to_string(board.FillPending()) + ", input " +
            (board.InputOpen() ? "open" : "closed") + (board.InputLocked() ? " locked" : "") + ", loss " +
            (g.PlayScreen().LossRunning() ? "running" : "none") + ", gems " + std::to_string(board.GemsToCollect()) +
            " to collect, " + std::to_string(board.GemsToPlace()) + " to place";
        return text + BusyTokens(board) + UnplacedBonuses(board);
    }

    // The first few tokens on the board that are not resting and active.
    static std::string BusyTokens(const CPlayField& board)
    {
        std::string text;
        int shown = 0;
        for (const CRefPtr<CCap>& cap : board.CapList().caps)
        {
            if (cap->placement != CCap::kPlaced || (cap->state == CCap::kResting && cap->active))
                continue;
            if (++shown > 8)
                return text + "; ...";
            text += "; token " + std::to_string(cap->column) + "," + std::to_string(cap->row) + " state " +
                    std::to_string(cap->state) + (cap->active ? " active" : " inactive") + " arrival " +
                    std::to_string(cap->arrival) + " locks " + std::to_string(cap->lockCount) + " path " +
                    std::to_string(cap->pathTime) + "/" + std::to_string(cap->pathDuration) +
                    (cap->held ? " with bonus " + std::to_string(HeldBonus(cap->held)->kind) : std::string());
        }
        return text;
    }

    static std::string UnplacedBonuses(const CPlayField& board)
    {
        std::string text;
        if (board.BonusManager())
            for (const CRefPtr<CBonus>& bonus : board.BonusManager()->bonuses)
                if (bonus && bonus->state != kBonusPlaced)
                    text += "; bonus " + std::to_string(bonus->kind) + " state " + std::to_string(bonus->state) +
                            " at " + std::to_string(bonus->column) + "," + std::to_string(bonus->row) +
                            (bonus->visible ? "" : " hidden");
        return text;
    }

    bool Play(CGame& g)
    {
        const int level = g.LevelNumber();
        if (level != playedLevel || tries != triesSeen)
        {
            playedLevel = level;
            triesSeen = tries;
            movesAtStart = script.moves;
            CPlayFieldTestState(*g.Board()).SetGemsToCollect(std::min(g.Board()->GemsToCollect(), kSoakGems));
        }
        const int moves = script.moves - movesAtStart;
        if (level == lossLevel && lossesPlanned > 0 && moves >= kMovesBeforeLoss && g.Board()->IsIdle(true) &&
            g.PlayScreen().RemainingTime() > 1.0f)
        {
            // The player stops to think for four minutes.
            --lossesPlanned;
            PlayScreenTestState::SetTimeLeft(g.PlayScreen(), 1.0f);
            Shot("clock_running_out", 10);
            return false;
        }
        if (level == quitLevel && !quitDone && moves >= kMovesBeforeQuit && g.Board()->IsIdle(true) &&
            g.QuestSave()->status == CQuestSave::kStatusUnsaved)
        {
            quitDone = true;
            Shot("before_quit", 0);
            h.At(h.Tick() + 2, [](GameHarness& harness) { harness.Post(WM_CLOSE); });
            waitUntil = h.Tick() + 1000;
            return false;
        }
        if (script.MoveTick(g) && moves == 2)
            Shot("level" + std::to_string(level), 8);
        return false;
    }

    bool Click(const char* form, int id, int pause = 10)
    {
        if (!QuestScript::ClickWidget(h, form, id))
            return false;
        waitUntil = h.Tick() + pause;
        return true;
    }

    // Every screen between the levels, answered as it comes.
    bool Answer(CGame& g)
    {
        if (QuestScript::FormShown(g, "MsgBox"))
            return AnswerMessage(g);
        if (g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"))
            Click("MainMenu", kIdQuest);
        else if (g.flow.State() == kStateMenus && QuestScript::FormShown(g, "StartQuest"))
        {
            Shot("saved_quest", 0);
            Click("StartQuest", kIdContinueQuest);
        }
        else if (g.flow.State() == kStateLevelIntro && g.PhaseIs(LevelIntroPhase::IntroPagesShown) && QuestScript::FormShown(g, "Intro"))
        {
            QuestScript::ClickGame(h, 0.0f, 0.0f);
            waitUntil = h.Tick() + 10;
        }
        else if (g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done) && QuestScript::FormShown(g, "Statistics"))
            Click("Statistics", kIdStatisticsContinue);
        else if (g.flow.SubState() == kSubStateChallenge)
            PlayChallenge(g);
        else if (g.flow.SubState() == kSubStateAfterLevel && g.flow.StateTimer() > 0.5f &&
                 (g.PhaseIs(AfterLevelPhase::WaitForPlayer) || g.PhaseIs(AfterLevelPhase::NewspaperShown)))
        {
            Shot(g.PhaseIs(AfterLevelPhase::NewspaperShown) ? "newspaper" : "after_level", 0);
            QuestScript::ClickGame(h, 0.0f, 0.0f);
            waitUntil = h.Tick() + 10;
        }
        else if (g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && !g.Keeper().ShopSavePending() && QuestScript::FormShown(g, "Shop"))
            return Shop(g);
        else if (g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"))
        {
            ++tries;
            Click("Map", kIdMapPlay);
        }
        return false;
    }

    bool AnswerMessage(CGame& g)
    {
        switch (g.Ui()->MessageCode())
        {
        case kMessageLifeLost:
            Shot(livesBeforeLoss <= 1 ? "last_life_lost" : "life_lost", 0);
            Click("MsgBox", kIdMessageOk);
            break;
        case kMessageStarsLeft:
            Click("MsgBox", kIdMessageYes);
            break;
        case kMessageGameOver:
            Click("MsgBox", kIdMessageOk);
            break;
        default:
            Click("MsgBox", kIdMessageOk);
            break;
        }
        return false;
    }

    // A player clicks at the stars now and then, and misses some.
    void PlayChallenge(CGame& g)
    {
        CAccuracyChallenge* challenge = g.Board() ? g.Board()->AccuracyChallenge().Get() : nullptr;
        if (!challenge || g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost)
            return;
        Shot("challenge", 40);
        if (CAccuracyStar* star = QuestScript::StarInReach(*challenge))
        {
            if (random() % 2)
                QuestScript::ClickGame(h, star->shape->position.x, star->shape->position.y);
            waitUntil = h.Tick() + 3;
        }
    }

    // The shop's autosave has run: the quest's files read back as the quest stands.
    // Then a star or two is spent at random and the shop left for the map.
    bool Shop(CGame& g)
    {
        if (shopVisit != tries)
        {
            shopVisit = tries;
            CheckSaves(g);
            Shot("shop_after_level" + std::to_string(g.LevelParams().level), 0);
            if (g.LevelParams().level >= lastLevel)
            {
                finished = true;
                return true;
            }
        }
        if (g.Shop()->CountStars() > 0 && purchases++ < 6)
        {
            Click("Shop", kIdShopPlaceFirst + int(random() % 16));
            return false;
        }
        purchases = 0;
        Click("Shop", kIdShopDone, 30);
        return false;
    }

    void CheckSaves(CGame& g)
    {
        ++savesChecked;
        const fs::path folder = fs::path(h.GameUserFolder()) / "Players" / profile;
        for (const char* file : {"Quest.sav", "QuestAS1.sav"})
        {
            CQuestSave saved;
            if (!saved.Load((folder / file).string().c_str()))
                Fault(g, std::string(file) + " does not read back in the shop");
            else if (saved.level != g.LevelParams().level || saved.resumePoint != CQuestSave::kResumeShop ||
                     saved.lives != g.Keeper().Lives())
                Fault(g, std::string(file) + " holds level " + std::to_string(saved.level) + " with " +
                             std::to_string(saved.lives) + " lives at " + std::to_string(saved.resumePoint) +
                             "; the shop stands after level " + std::to_string(g.LevelParams().level) + " with " +
                             std::to_string(g.Keeper().Lives()));
        }
        CQuestSave before;
        if (fs::exists(folder / "QuestAS2.sav") &&
            (!before.Load((folder / "QuestAS2.sav").string().c_str()) || before.level > g.LevelParams().level))
            Fault(g, "QuestAS2.sav is not an earlier quest");
    }

    GameHarness& h;
    QuestScript& script;
    std::mt19937& random;
    std::string profile;
    std::set<std::string> shots;
    int waitUntil = 0;
    int restingTicks = 0;
    int busyTicks = 0;
    int livesBeforeLoss = 0;
    bool lossSeen = false;
    int wonLevel = 0;
    int playedLevel = 0;
    int tries = 0;
    int triesSeen = -1;
    int movesAtStart = 0;
    int shopVisit = -1;
    int purchases = 0;
};

}  // namespace

TEST(QuestSoak, RandomPlayOverSeveralLevelsWithLostLivesAndARestartKeepsTheQuestWhole)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Soak", 3);
    // ORB_SOAK_SEED plays another game, to look for faults this one does not meet.
    const char* seed = std::getenv("ORB_SOAK_SEED");
    std::mt19937 random(seed ? unsigned(std::strtoul(seed, nullptr, 10)) : 20261211u);
    QuestScript script(h);
    SoakPlayer soak(h, script, random, "Soak");
    soak.lossLevel = 5;
    soak.quitLevel = 6;
    soak.lastLevel = 6;
    script.Wait("soak", [&soak](CGame& g) { return soak.Tick(g); });
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(20000));
    ASSERT_TRUE(soak.faults.empty()) << soak.faults.front();
    ASSERT_TRUE(soak.quitDone) << "stuck at: " << script.Stuck();

    // Closed in the middle of level 6: its board waits in the quest save.
    CQuestSave saved;
    ASSERT_TRUE(saved.Load((fs::path(h.GameUserFolder()) / "Players" / "Soak" / "Quest.sav").string().c_str()));
    EXPECT_EQ(6, saved.level);
    EXPECT_EQ(CQuestSave::kResumeInLevel, saved.resumePoint);

    QuestScript again(h);
    SoakPlayer resumed(h, again, random, "Soak");
    resumed.lastLevel = 6;
    again.Wait("soak resumed", [&resumed](CGame& g) { return resumed.Tick(g); });
    again.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, again.Run(20000));
    ASSERT_TRUE(resumed.faults.empty()) << resumed.faults.front();
    EXPECT_TRUE(resumed.finished) << "stuck at: " << again.Stuck();

    // Every game wins each level once and loses at least the two lives the plan takes
    // (random play may lose more, or earn them back); the default game's counts are known.
    EXPECT_EQ((std::vector<int>{4, 5}), soak.levelsWon);
    EXPECT_EQ((std::vector<int>{6}), resumed.levelsWon);
    EXPECT_GE(soak.livesLost, 2);
    EXPECT_GT(soak.savesChecked + resumed.savesChecked, 0);
    EXPECT_GT(soak.settledBoards + resumed.settledBoards, 0);
    EXPECT_EQ(std::string::npos, h.Log().find("Unable to find texture")) << h.Log();
    if (!seed)
    {
        EXPECT_EQ(2, soak.livesLost);
        EXPECT_GE(soak.savesChecked + resumed.savesChecked, 5);
        EXPECT_GT(soak.settledBoards + resumed.settledBoards, 20);
    }
}
