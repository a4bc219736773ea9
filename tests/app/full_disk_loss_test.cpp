// A loss to the clock on a full disk: the quest save the loss writes, where it leads (the
// shop before the level), is refused, and the quest stays on disk as it was last saved: here
// level 6 in play, as a close after a move left it. A game stopped before there is room (the
// close at the loss's box, its ask answered Cancel; a stop signal in the loss; a kill at the
// box) continues from that save once the disk has room again: the level in play with its
// score, clock and lives as the close left them, never the game over. The refusal is told in
// one box, once the loss has shown its note for a while, and before the loss's own box; a
// stop signal before then shows none. Room made after the box, on the screen the loss
// leads to or at the menus the pause's Main Menu leads to, lands the loss's save without a
// save of the player's: a kill then continues where the loss led; another player chosen or
// a new quest ends those tries. Room that comes only as a close answered Cancel ends lands
// the kept save before the lock that keeps a second copy out goes. The shop's saves
// refused after the loss's box add no box of their own; a refusal after room came is told
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "board/LevelParams.h"
#include "engine/PathCheck.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "game/PlayScreen.h"
#include "game/QuestKeeper.h"
#include "game_harness.h"
#include "platform/crt.h"
#include "platform/files/path.h"
#include "platform/win32.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "saves/CounterBlock.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "tests/game/play_screen_test_state.h"
#include "tests/screens/interface_test_state.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

// Named: the test files are compiled a few to a unit.
namespace full_disk_loss
{

const char kPlayer[] = "Fulldisk";
// The quest is saved in the shop after level 5, the shop after level 4 kept as the autosave
// before it; the loss is in level 6.
const int kLevel = 6;
const int32_t kShopScore = 5000;
const int32_t kShopBeforeScore = 4000;
// The level parameters keep the bonuses by type - 2: the score bonus spares the life a
// run-out clock costs.
const size_t kScoreBonusEntry = 4;
// Each frame of the runs, and how long the loss shows its note before its save is told.
const DWORD kStepMs = 20;
const DWORD kNoteShownMs = 400;

enum class WayOut
{
    CloseAtTheBox,
    TerminateSignalFiveFramesIn,
    KillAtTheBox,
};

struct Row
{
    const char* name;
    WayOut way;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

fs::path PlayerFolder(GameHarness& h) { return fs::path(h.GameUserFolder()) / "Players" / kPlayer; }

bool InLevel(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen() && g.LevelNumber() == kLevel &&
           g.Board()->IsIdle(true);
}

void DiskFull()
{
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
}

// The game's process ends: what the file layer kept in memory for want of room goes with
// it (the harness's runs share one process, which would keep it for the next run).
void TheProcessEnds()
{
    for (const std::string& path : crt::RefusedWritePaths())
        crt::ForgetRefusedWrites(fs::path(platform::NativePath(path)).parent_path().c_str());
}


// From the saved shop into level 6, a move taken by the record, and the close: Quest.sav
// holds the level in play.
void SaveInTheLevel(GameHarness& h)
{
    QuestScript script(h);
    quest_run::ContinueSavedQuest(script);
    script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && QuestScript::FormShown(g, "Shop"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
    script.Wait("the record refreshed in play", [](CGame& g) {
        return InLevel(g) && g.QuestSave()->status == CQuestSave::kStatusUnsaved && g.QuestSave()->level == kLevel &&
               g.QuestSave()->resumePoint == CQuestSave::kResumeInLevel;
    });
    script.Play("a move taken by the record", [&script](CGame& g) {
        return script.moves >= 1 && InLevel(g) && !g.PlayScreen().MoveOwed();
    });
    script.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(6000));
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    CQuestSave saved;
    ASSERT_TRUE(saved.Load((PlayerFolder(h) / "Quest.sav").string().c_str()));
    ASSERT_EQ(CQuestSave::kResumeInLevel, saved.resumePoint);
    ASSERT_EQ(kLevel, saved.level);
}

// A box the game showed (on standard error), and what stood behind it as it came.
struct BoxSeen
{
    std::string caption;
    std::string text;
    // How long the loss had run (its first frame's clock to the box's); 0 when it had not
    // been seen running before the box.
    DWORD lossShownMs = 0;
    int lives = -1;
    int iconsShown = -1;
};

// What the run showed: each frame looked at for the loss's start and the game over, each
// box as it came (the game waits for the box's answer meanwhile).
struct Watch
{
    std::mutex lock;
    GameHarness* harness = nullptr;
    bool lossSeen = false;
    DWORD lossBeganAt = 0;
    bool gameOverSeen = false;
    std::vector<BoxSeen> boxes;

    void LookAtTheFrame(GameHarness& h)
    {
        CGame* game = h.Game();
        if (!game)
            return;
        std::lock_guard<std::mutex> hold(lock);
        gameOverSeen = gameOverSeen || game->flow.SubState() == kSubStateGameOver;
        if (!lossSeen && game->PlayScreen().LossRunning())
        {
            lossSeen = true;
            lossBeganAt = h.Now() - kStepMs;  // the clock of the frame that just ran
        }
    }

    std::vector<BoxSeen> Captioned(const std::string& caption)
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<BoxSeen> found;
        for (const BoxSeen& box : boxes)
            if (box.caption == caption)
                found.push_back(box);
        return found;
    }
};
Watch g_watch;

// The player at every box: OK, and Cancel to the close's ask about saves kept in memory.
int AnswerAndNote(const char* caption, const char* text, UINT type)
{
    Watch& w = g_watch;
    std::lock_guard<std::mutex> hold(w.lock);
    BoxSeen box{caption, text};
    if (CGame* game = box.caption == "Error!" ? w.harness->Game() : nullptr)
    {
        box.lossShownMs = w.lossSeen ? w.harness->Now() - w.lossBeganAt : 0;
        box.lives = game->Keeper().Lives();
        box.iconsShown = quest_run::IconsShown(*game);
    }
    w.boxes.push_back(box);
    return (type & MB_TYPEMASK) == MB_RETRYCANCEL ? IDCANCEL : IDOK;
}

// The answerer and the watch are the test's while it runs.
struct Watched
{
    explicit Watched(GameHarness& h)
    {
        g_watch.harness = &h;
        platform::SetMessageBoxAnswerer(&AnswerAndNote);
    }
    ~Watched()
    {
        platform::SetMessageBoxAnswerer(nullptr);
        g_watch.harness = nullptr;
    }
};

// The quest saved in the shops after levels 4 and 5, then level 6 in play by a close after
// a move. False when that failed.
bool LevelSixSavedInPlay(GameHarness& h)
{
    h.SetStep(kStepMs);
    quest_run::SaveTwoShops(h, kPlayer, kLevel, kShopScore, kShopBeforeScore);
    SaveInTheLevel(h);
    return !::testing::Test::HasFailure();
}

// In level 6, the disk fills and the clock nearly runs out, with no bonus to spare the life.
void TheDiskFillsAsTheClockRunsOut(QuestScript& script)
{
    script.Add({"the disk full and the clock nearly out", InLevel, [](GameHarness& g) {
                    DiskFull();
                    g.Game()->LevelParams().kindLevels[kScoreBonusEntry] = -1;
                    PlayScreenTestState::SetTimeLeft(g.Game()->PlayScreen(), 0.05f);
                }});
}

// The script run with every frame and box watched; then the game's process ends, and the
// disk has room again.
void RunWatched(GameHarness& h, QuestScript& script)
{
    g_watch.lossSeen = g_watch.gameOverSeen = false;
    g_watch.boxes.clear();
    Watched watched(h);
    h.CloseWhen([](GameHarness& g) {
        g_watch.LookAtTheFrame(g);
        return false;
    });
    EXPECT_EQ(0, script.Run(8000));
    TheProcessEnds();
    crt::SetFileFaults(crt::FileFaults());
}

class FullDiskLoss : public ::testing::TestWithParam<Row>
{
};

// Quest.sav holds level 6 in play; continued, the disk fills and the clock runs out with
// lives left. The player leaves by the row's way before there is room; with room again,
// Continue finds level 6 in play as the close before left it.
TEST_P(FullDiskLoss, ContinueFindsTheQuestAsLastSaved)
{
    const Row row = GetParam();
    GameHarness h;
    if (!LevelSixSavedInPlay(h))
        return;
    quest_run::Standing continued;
    size_t errorsAtTheLossBox = 99;
    quest_run::Files killedWith;
    {
        QuestScript script(h);
        quest_run::ContinueAndNote(script, continued);
        TheDiskFillsAsTheClockRunsOut(script);
        if (row.way == WayOut::TerminateSignalFiveFramesIn)
        {
            auto frames = std::make_shared<int>(0);
            script.Add({"five frames into the loss",
                        [frames](CGame& g) { return g.PlayScreen().LossRunning() && ++*frames >= 5; },
                        [](GameHarness&) { std::raise(SIGTERM); }});
        }
        else
            script.Add({"the loss's box", quest_run::LossBoxShown, [&](GameHarness& g) {
                            errorsAtTheLossBox = g_watch.Captioned("Error!").size();
                            if (row.way == WayOut::KillAtTheBox)
                            {
                                crt::FinishLaterWrites();
                                killedWith = quest_run::TakeFolder(PlayerFolder(g));
                            }
                            g.Post(WM_CLOSE);
                        }});
        RunWatched(h, script);
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    if (row.way == WayOut::KillAtTheBox)
        quest_run::PutFolderBack(PlayerFolder(h), killedWith);

    EXPECT_FALSE(g_watch.gameOverSeen);
    ASSERT_TRUE(g_watch.lossSeen);
    const std::vector<BoxSeen> errors = g_watch.Captioned("Error!");
    const size_t asks = g_watch.Captioned("Not saved").size();
    if (row.way == WayOut::TerminateSignalFiveFramesIn)
    {
        EXPECT_TRUE(errors.empty()) << "told only once the loss has shown; a stop signal's close shows no box: "
                                    << (errors.empty() ? std::string() : errors[0].text);
        EXPECT_EQ(0u, asks) << "a stop signal's close never asks";
    }
    else
    {
        ASSERT_EQ(1u, errors.size()) << "one box for the loss's moment";
        EXPECT_NE(std::string::npos, errors[0].text.find("quest's progress")) << errors[0].text;
        EXPECT_GE(errors[0].lossShownMs, kNoteShownMs) << "the loss's note shown first";
        EXPECT_EQ(1, errors[0].lives);
        EXPECT_EQ(1, errors[0].iconsShown) << "over the lives the loss leaves";
        EXPECT_EQ(1u, errorsAtTheLossBox) << "the loss's box waits for it";
        EXPECT_EQ(1u, asks) << "the close asks about the kept save once (answered Cancel)";
    }

    const quest_run::Standing back = quest_run::ContinueAndLook(h);
    ASSERT_EQ(kSubStateNormalPlay, continued.subState);
    EXPECT_EQ(kSubStateNormalPlay, back.subState) << "the level in play, as last saved; never the game over";
    EXPECT_EQ(kLevel, back.level);
    EXPECT_EQ(continued.score, back.score) << "the score as the close left it";
    EXPECT_NEAR(continued.clockLeft, back.clockLeft, 0.05f) << "the clock as the close left it";
    EXPECT_EQ(continued.lives, back.lives);
    EXPECT_GT(back.score, kShopScore) << "the move's points, not the shop's";
}

const Row kRows[] = {
    {"CloseAtTheBoxCancel", WayOut::CloseAtTheBox},
    {"TerminateSignalFiveFramesIn", WayOut::TerminateSignalFiveFramesIn},
    {"KillAtTheBox", WayOut::KillAtTheBox},
};

INSTANTIATE_TEST_SUITE_P(Rows, FullDiskLoss, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Where the loss leads, and when the player makes room there.
enum class LeadsTo
{
    TheShop,
    TheLevelsStart,
};

struct RoomRow
{
    const char* name;
    LeadsTo leadsTo;
    // Room given as the loss's box is answered (before the retry opens), or this many
    // milliseconds after the screen the loss leads to is shown; the kill this many after.
    bool roomAtTheBox;
    DWORD fullForMs;
    DWORD killAfterMs;
};

void PrintTo(const RoomRow& row, std::ostream* out)
{
    *out << row.name;
}

// The screen the loss leads to, shown and taking the player's clicks.
bool LossLedThere(CGame& g, LeadsTo leadsTo)
{
    if (leadsTo == LeadsTo::TheShop)
        return g.flow.In(kStatePlaying, kSubStateShop) && QuestScript::FormShown(g, "Shop");
    return InLevel(g) && !g.PlayScreen().LossRunning() && !g.Board()->InputLocked();
}

class RoomAfterAFullDiskLoss : public ::testing::TestWithParam<RoomRow>
{
};

// Quest.sav holds level 6 in play; continued, the disk fills and the clock runs out: the
// loss's save (the shop before the level, or where no autosave stands, the level's start)
// is refused and told in one box. The box answered, the player makes room on the screen
// the loss leads to (or as the box is answered), and the game is killed a moment later,
// once no write of the quest save is under way (the writer thread is waited for, never a
// count of frames): Continue finds where the loss led, and no second box was shown for
// the save refused again meanwhile.
TEST_P(RoomAfterAFullDiskLoss, AKillAfterTheRoomContinuesWhereTheLossLed)
{
    const RoomRow row = GetParam();
    GameHarness h;
    if (!LevelSixSavedInPlay(h))
        return;
    if (row.leadsTo == LeadsTo::TheLevelsStart)
        for (const char* autosave : {"QuestAS1.sav", "QuestAS2.sav"})
            fs::remove(PlayerFolder(h) / autosave);
    const std::string questSave = (PlayerFolder(h) / "Quest.sav").string();
    quest_run::Files killedWith;
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        TheDiskFillsAsTheClockRunsOut(script);
        script.Add({"the loss's box answered", quest_run::LossBoxShown, [&row](GameHarness& g) {
                        if (row.roomAtTheBox)
                            crt::SetFileFaults(crt::FileFaults());
                        QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk);
                    }});
        auto shownAt = std::make_shared<DWORD>(0);
        script.Add({"where the loss leads", [&row](CGame& g) { return LossLedThere(g, row.leadsTo); },
                    [shownAt](GameHarness& g) { *shownAt = g.Now(); }});
        auto roomAt = std::make_shared<DWORD>(0);
        script.Add({"room given", [&h, &row, shownAt](CGame&) { return h.Now() - *shownAt >= row.fullForMs; },
                    [roomAt](GameHarness& g) {
                        crt::SetFileFaults(crt::FileFaults());
                        *roomAt = g.Now();
                    }});
        script.Add({"the kill",
                    [&h, &row, &questSave, roomAt](CGame& g) {
                        return LossLedThere(g, row.leadsTo) && h.Now() - *roomAt >= row.killAfterMs &&
                               !crt::LaterWriteQueued(questSave.c_str());
                    },
                    [&killedWith](GameHarness& g) {
                        killedWith = quest_run::TakeFolder(PlayerFolder(g));
                        g.Post(WM_CLOSE);
                    }});
        RunWatched(h, script);
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    quest_run::PutFolderBack(PlayerFolder(h), killedWith);

    EXPECT_FALSE(g_watch.gameOverSeen);
    const std::vector<BoxSeen> errors = g_watch.Captioned("Error!");
    ASSERT_EQ(1u, errors.size()) << "the refusal told once, never again as it is tried again";
    EXPECT_NE(std::string::npos, errors[0].text.find("quest's progress")) << errors[0].text;

    const quest_run::Standing back = quest_run::ContinueAndLook(h);
    EXPECT_EQ(kShopScore, back.score) << "the try's points gone";
    if (row.leadsTo == LeadsTo::TheShop)
    {
        EXPECT_EQ(kSubStateShop, back.subState) << "the retry's shop, never level 6 in play with its old clock";
        EXPECT_EQ(kLevel - 1, back.level);
        return;
    }
    EXPECT_EQ(kSubStateNormalPlay, back.subState);
    EXPECT_EQ(kLevel, back.level);
    EXPECT_GT(back.clockLeft, 0.9f * back.clockFull) << "the level's start, its clock full";
}

const RoomRow kRoomRows[] = {
    {"ShopRoomAtTheBoxKilledAsItShows", LeadsTo::TheShop, true, 0, 0},
    {"ShopRoomInItKilledTwoSecondsLater", LeadsTo::TheShop, false, 0, 2000},
    {"ShopFullThreeSecondsThenRoomKilledTwoSecondsLater", LeadsTo::TheShop, false, 3000, 2000},
    {"LevelStartRoomInItKilledTwoSecondsLater", LeadsTo::TheLevelsStart, false, 0, 2000},
};

INSTANTIATE_TEST_SUITE_P(Rows, RoomAfterAFullDiskLoss, ::testing::ValuesIn(kRoomRows),
                         [](const ::testing::TestParamInfo<RoomRow>& info) { return std::string(info.param.name); });

// A box's text with its lines joined again, to look for its sentences.
std::string Unwrapped(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Quest.sav holds level 6 in play; continued, the disk fills and the clock runs out: the
// loss's save is refused, and its box says the game tries again every second. The retry's
// shop left with the disk still full refuses the shop's saves too, in the same folder for
// the same reason: no second box, the log names them. Room on the map lands the kept
// saves; the disk full again, the map's Save & Quit is refused and told in a box of its
// own, which says the game tries again at the next save.
TEST(FullDiskLossBoxes, TheLossIsToldOnceUntilASaveLandsAndTheBoxSaysWhenTheGameTriesAgain)
{
    GameHarness h;
    if (!LevelSixSavedInPlay(h))
        return;
    size_t errorsAtTheRoom = 99;
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        TheDiskFillsAsTheClockRunsOut(script);
        script.Add({"the loss's box answered", quest_run::LossBoxShown,
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk); }});
        script.Add({"the retry's shop left, the disk still full",
                    [](CGame& g) { return LossLedThere(g, LeadsTo::TheShop); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
        auto mapAt = std::make_shared<DWORD>(0);
        script.Add({"the map",
                    [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived); },
                    [mapAt](GameHarness& g) { *mapAt = g.Now(); }});
        script.Add({"room, two seconds on", [&h, mapAt](CGame&) { return h.Now() - *mapAt >= 2000; },
                    [&errorsAtTheRoom](GameHarness&) {
                        errorsAtTheRoom = g_watch.Captioned("Error!").size();
                        crt::SetFileFaults(crt::FileFaults());
                    }});
        // The kept saves written by the loss's tries, and the keeper's next try has told it.
        auto writtenAt = std::make_shared<DWORD>(0);
        script.Add({"the kept saves written", [](CGame&) { return crt::RefusedWritePaths().empty(); },
                    [writtenAt](GameHarness& g) { *writtenAt = g.Now(); }});
        script.Add({"the disk full again, Save & Quit", [&h, writtenAt](CGame&) { return h.Now() - *writtenAt >= 1500; },
                    [](GameHarness& g) {
                        DiskFull();
                        QuestScript::ClickWidget(g, "Map", kIdMapSaveAndQuit);
                    }});
        script.Add({"the menus", [](CGame& g) { return g.flow.State() == kStateMenus; },
                    [](GameHarness& g) { g.Post(WM_CLOSE); }});
        RunWatched(h, script);
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }

    const std::vector<BoxSeen> errors = g_watch.Captioned("Error!");
    EXPECT_EQ(1u, errorsAtTheRoom) << "the shop's saves refused for the same reason: no second box";
    ASSERT_EQ(2u, errors.size()) << "the loss's box, then Save & Quit's once a save landed";
    const std::string loss = Unwrapped(errors[0].text), quit = Unwrapped(errors[1].text);
    EXPECT_NE(std::string::npos, loss.find("quest's progress")) << loss;
    EXPECT_NE(std::string::npos, loss.find("The game goes on and tries again every second, at the next save and as it closes."))
        << loss;
    EXPECT_NE(std::string::npos, quit.find("quest's progress")) << quit;
    EXPECT_NE(std::string::npos, quit.find("The game goes on and tries again at the next save and as it closes.")) << quit;
    const std::string log = h.Log();
    EXPECT_NE(std::string::npos, log.find("The box was not shown again for " +
                                          ShownPath((PlayerFolder(h) / "QuestAS1.sav").string()) + ":"))
        << log;
}


// What the player does at the main menu the pause's Main Menu led to, the disk still full.
enum class AtTheMenu
{
    StaysThere,
    ChoosesAnotherPlayer,
    StartsANewQuest,
};

struct MenuRow
{
    const char* name;
    AtTheMenu does;
};

void PrintTo(const MenuRow& row, std::ostream* out)
{
    *out << row.name;
}

const char kOtherPlayer[] = "Otherone";

fs::path OtherPlayerFolder(GameHarness& h) { return fs::path(h.GameUserFolder()) / "Players" / kOtherPlayer; }

bool AtTheMainMenu(CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); }

// The main menu's Change Player, the other player's row and Choose: the main menu again as
// the other player.
void ChooseTheOtherPlayer(QuestScript& script)
{
    script.Add({"change player", AtTheMainMenu,
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdChangePlayer); }});
    script.Add({"the other player's row",
                [](CGame& g) { return QuestScript::FormShown(g, "Profiles") && g.Ui()->Profiles()->Find(kOtherPlayer) >= 0; },
                [](GameHarness& g) {
                    CInterface& ui = *g.Game()->Ui();
                    const int row = ui.Profiles()->Find(kOtherPlayer) - CInterfaceTestState(ui).ProfileScroll();
                    QuestScript::ClickWidget(g, "Profiles", kIdProfileRowFirst + row);
                }});
    script.Add({"choose",
                [](CGame& g) {
                    CInterface& ui = *g.Ui();
                    return CInterfaceTestState(ui).SelectedProfile() == ui.Profiles()->Find(kOtherPlayer);
                },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Profiles", kIdProfileChoose); }});
    script.Wait("the main menu as the other player",
                [](CGame& g) { return AtTheMainMenu(g) && g.Player() && g.Player()->name == kOtherPlayer; });
}

// The main menu's Quest, a new quest over the saved one (not the hard one), its story paged
// through into level 1 (its first tutorial may stand over it). The boxes take a click once
// they have faded in: each is clicked every few frames until the next comes.
void StartANewQuest(QuestScript& script, GameHarness& h)
{
    script.Add({"quest", AtTheMainMenu, [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    script.Wait("a new quest's story into level 1", [&h](CGame& g) {
        if (h.Tick() % 10 != 0)
            return false;
        if (QuestScript::FormShown(g, "StartQuest") && !QuestScript::FormShown(g, "MsgBox"))
            QuestScript::ClickWidget(h, "StartQuest", kIdNewQuest);
        else if (QuestScript::FormShown(g, "MsgBox"))
            QuestScript::ClickWidget(h, "MsgBox", g.Ui()->MessageCode() == kMessageTryHard ? kIdMessageNo : kIdMessageYes);
        else if (g.flow.State() == kStateLevelIntro && QuestScript::FormShown(g, "Intro"))
            QuestScript::ClickGame(h, 0.0f, 0.0f);
        return g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.LevelNumber() == 1;
    });
}

class KeptLossSaveAtTheMenus : public ::testing::TestWithParam<MenuRow>
{
};

// Quest.sav holds level 6 in play and no autosave stands: continued, the disk fills and the
// clock runs out, and the loss's save (the level's start) is refused. The box answered, the
// player leaves the level played again by the pause's Main Menu; at the main menu they stay,
// choose another player or start a new quest, the disk still full; then there is room, and
// the game is killed two seconds later. The lost player, still chosen, continues where the
// loss led; another player chosen ends the tries (their folder untouched, the lost player's
// quest as last saved); a new quest's files are its own, none of the lost quest's bytes.
TEST_P(KeptLossSaveAtTheMenus, AKillTwoSecondsAfterTheRoom)
{
    const MenuRow row = GetParam();
    GameHarness h;
    if (!LevelSixSavedInPlay(h))
        return;
    for (const char* autosave : {"QuestAS1.sav", "QuestAS2.sav"})
        fs::remove(PlayerFolder(h) / autosave);
    // The other player as the game made them: their settings file.
    fs::create_directories(OtherPlayerFolder(h));
    fs::copy_file(PlayerFolder(h) / "Settings.ini", OtherPlayerFolder(h) / "Settings.ini");
    const quest_run::Files lastSaved = quest_run::TakeFolder(PlayerFolder(h));
    const quest_run::Files otherBefore = quest_run::TakeFolder(OtherPlayerFolder(h));
    const std::string questSave = (PlayerFolder(h) / "Quest.sav").string();
    quest_run::Files killedWith, otherKilledWith;
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        TheDiskFillsAsTheClockRunsOut(script);
        script.Add({"the loss's box answered", quest_run::LossBoxShown,
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk); }});
        script.Add({"the level again, paused",
                    [](CGame& g) { return LossLedThere(g, LeadsTo::TheLevelsStart) && g.CanPause(); },
                    [](GameHarness& g) { g.Key(VK_ESCAPE); }});
        script.Add({"the pause's Main Menu", [](CGame& g) { return QuestScript::FormShown(g, "GameMenu"); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "GameMenu", kIdPauseMainMenu); }});
        script.Wait("the main menu", AtTheMainMenu);
        if (row.does == AtTheMenu::ChoosesAnotherPlayer)
            ChooseTheOtherPlayer(script);
        else if (row.does == AtTheMenu::StartsANewQuest)
            StartANewQuest(script, h);
        auto roomAt = std::make_shared<DWORD>(0);
        script.Add({"room given", [](CGame&) { return true; }, [roomAt](GameHarness& g) {
                        crt::SetFileFaults(crt::FileFaults());
                        *roomAt = g.Now();
                    }});
        script.Add({"the kill",
                    [&h, &questSave, roomAt](CGame&) {
                        return h.Now() - *roomAt >= 2000 && !crt::LaterWriteQueued(questSave.c_str());
                    },
                    [&](GameHarness& g) {
                        killedWith = quest_run::TakeFolder(PlayerFolder(g));
                        otherKilledWith = quest_run::TakeFolder(OtherPlayerFolder(g));
                        g.Post(WM_CLOSE);
                    }});
        RunWatched(h, script);
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    quest_run::PutFolderBack(PlayerFolder(h), killedWith);
    quest_run::PutFolderBack(OtherPlayerFolder(h), otherKilledWith);
    EXPECT_FALSE(g_watch.gameOverSeen);

    if (row.does == AtTheMenu::ChoosesAnotherPlayer)
    {
        EXPECT_EQ(otherBefore, otherKilledWith) << "nothing of the lost player's in the other one's folder";
        EXPECT_TRUE(lastSaved.at("Quest.sav") == killedWith["Quest.sav"]) << "the lost player's quest as last saved";
        return;
    }
    if (row.does == AtTheMenu::StartsANewQuest)
    {
        CQuestSave saved;
        if (saved.Load(questSave.c_str()))
        {
            EXPECT_EQ(1, saved.level) << "the new quest's save, never the lost quest's kept bytes";
        }
        EXPECT_TRUE(lastSaved.at("Quest.sav") != killedWith["Quest.sav"]) << "the lost quest's files went with it";
        return;
    }
    const quest_run::Standing back = quest_run::ContinueAndLook(h);
    EXPECT_EQ(kSubStateNormalPlay, back.subState);
    EXPECT_EQ(kLevel, back.level);
    EXPECT_EQ(kShopScore, back.score) << "the try's points gone";
    EXPECT_GT(back.clockLeft, 0.9f * back.clockFull) << "the level's start, its clock full, never the lost clock";
}

const MenuRow kMenuRows[] = {
    {"StaysAtTheMainMenu", AtTheMenu::StaysThere},
    {"ChoosesAnotherPlayer", AtTheMenu::ChoosesAnotherPlayer},
    {"StartsANewQuest", AtTheMenu::StartsANewQuest},
};

INSTANTIATE_TEST_SUITE_P(Rows, KeptLossSaveAtTheMenus, ::testing::ValuesIn(kMenuRows),
                         [](const ::testing::TestParamInfo<MenuRow>& info) { return std::string(info.param.name); });

// Where the lock's file stood as the quest save was renamed into place, once the game's
// object had gone: the disk refuses every save while the game runs.
struct LockAtTheSave
{
    std::string lockFile;
    bool written = false;
    bool lockStood = false;
};
LockAtTheSave g_lockAtTheSave;

int FullWhileTheGameRuns(const char*)
{
    return entry::CurrentGame() ? ENOSPC : 0;
}

void NoteTheLockAtTheQuestSave(const char* step, const char* path)
{
    const std::string file = path;
    if (std::string(step) != "rename" || file.size() < 9 || file.compare(file.size() - 9, 9, "Quest.sav") != 0)
        return;
    g_lockAtTheSave.written = true;
    g_lockAtTheSave.lockStood = fs::exists(g_lockAtTheSave.lockFile);
}

// The disk full in a loss, the close at the loss's box and its ask answered Cancel: the
// close's own last pass is refused too. Room comes once the game's object has gone, before
// the program's entry returns: the kept quest save lands then, while the lock that keeps a
// second copy out still stands, never after it (a copy started then would read the older
// save, and this one's write would land under it).
TEST(KeptSaveAtTheEnd, LandsBeforeTheLockGoes)
{
    GameHarness h;
    if (!LevelSixSavedInPlay(h))
        return;
    const std::string before = quest_run::TakeFolder(PlayerFolder(h)).at("Quest.sav");
    g_lockAtTheSave = LockAtTheSave();
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        script.Add({"the disk full and the clock nearly out", InLevel, [](GameHarness& g) {
                        g_lockAtTheSave.lockFile = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/OrblightCopyCheckMutex32545.lock";
                        crt::FileFaults full;
                        full.refuseWrite = &FullWhileTheGameRuns;
                        full.beforeStep = &NoteTheLockAtTheQuestSave;
                        crt::SetFileFaults(full);
                        g.Game()->LevelParams().kindLevels[kScoreBonusEntry] = -1;
                        PlayScreenTestState::SetTimeLeft(g.Game()->PlayScreen(), 0.05f);
                    }});
        script.Add({"the close at the loss's box", quest_run::LossBoxShown, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        RunWatched(h, script);
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    ASSERT_EQ(1u, g_watch.Captioned("Not saved").size()) << "the close asked (answered Cancel)";
    EXPECT_TRUE(g_lockAtTheSave.written) << "the kept quest save tried before the program's entry returned";
    EXPECT_TRUE(g_lockAtTheSave.lockStood) << "the lock's file was gone before the kept save landed";
    EXPECT_TRUE(before != quest_run::TakeFolder(PlayerFolder(h)).at("Quest.sav")) << "the kept save on disk";
    const quest_run::Standing back = quest_run::ContinueAndLook(h);
    EXPECT_EQ(kSubStateShop, back.subState) << "where the loss led: the shop before the level";
    EXPECT_EQ(kLevel - 1, back.level);
    EXPECT_EQ(kShopScore, back.score);
}

}  // namespace full_disk_loss
