// The saves of one moment that a disk refuses are told in one box: the quest kept and the
// score entered at Save & Quit (the pause menu's or the map's) and at the pause menu's
// Main Menu; a level won; the quest's end, and the Hall of Trophies closed after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "game_harness.h"
#include "hud/GemsBuffer.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "saves/CounterBlock.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

// Named: the test build compiles this file in one unit with the other runs.
namespace one_box {

const char kPlayer[] = "Onebox";
// The pause menu's buttons.
const int kSaveAndQuitButton = 30;
const int kMainMenuButton = 161;

fs::path PlayerFolder(GameHarness& h) { return fs::path(h.GameUserFolder()) / "Players" / kPlayer; }

size_t LogLength(GameHarness& h)
{
    std::error_code ec;
    const auto size = fs::file_size(fs::path(h.GameUserFolder()) / "Objects.log", ec);
    return ec ? 0 : size_t(size);
}

void DiskFull()
{
    crt::FileFaults full;
    full.writeBudget = 0;
    crt::SetFileFaults(full);
}

// The boxes the log shows in [from, to): a save's "Error!" or the close's "Not saved",
// each up to the words that end its list of files, its lines joined again.
std::vector<std::string> BoxesBetween(const std::string& log, size_t from, size_t to)
{
    std::string part = log.substr(from, to - from);
    std::replace(part.begin(), part.end(), '\n', ' ');
    std::vector<size_t> starts;
    for (const char* caption : {" Error!: ", " Not saved: "})
        for (size_t at = part.find(caption); at != std::string::npos; at = part.find(caption, at + 1))
            starts.push_back(at + 1);
    std::sort(starts.begin(), starts.end());
    std::vector<std::string> boxes;
    for (size_t i = 0; i < starts.size(); ++i)
    {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : part.size();
        const std::string box = part.substr(starts[i], end - starts[i]);
        boxes.push_back(box.substr(0, box.find(" could not be saved")));
    }
    return boxes;
}

// Where the moment's boxes start and end in the log.
struct Moment
{
    size_t from = 0;
    size_t to = 0;
};

// The quest saved in the shop before `level + 1`, its star spent, with a score that
// enters the high scores.
void SavedBefore(GameHarness& h, int level)
{
    SaveQuestInShop(h, kPlayer, level, kShopAsPlayed, [](CQuestSave& record) {
        record.stars = 0;
        record.counters.questTotals.SetInt(900000, kCounterScore);
    });
}

// Back at the menus: the main menu, or the news of a new high score over it.
bool AtTheMenus(CGame& g) { return g.flow.State() == kStateMenus; }

bool InLevel(CGame& g, int level)
{
    return g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen() && g.LevelNumber() == level &&
           g.Board()->IsIdle(true);
}

// Continued: the shop left for the map, where `atMap` runs once the flag has arrived.
void ToMap(QuestScript& script, std::function<void(GameHarness&)> atMap)
{
    quest_run::ContinueSavedQuest(script);
    script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                std::move(atMap)});
}

void IntoLevel(QuestScript& script, int level, std::function<void(GameHarness&)> ready)
{
    ToMap(script, [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); });
    script.Add({"level", [level](CGame& g) { return InLevel(g, level); }, std::move(ready)});
}

// Level 2 played (gems taken) until the quiet seconds bring its record up to date, so
// that a way out has the level to save; then the disk fills.
void PlayedThenDiskFull(QuestScript& script, Moment& moment)
{
    IntoLevel(script, 2, [](GameHarness& g) {
        CPlayField& board = *g.Game()->Board();
        CPlayFieldTestState(board).SetGemsToCollect(board.GemsToCollect() - 5);
        for (int i = 0; i < 5; ++i)
            board.GemsBuffer()->AddGem(i);
    });
    script.Wait("the record refreshed", [](CGame& g) {
        return g.QuestSave()->status == CQuestSave::kStatusUnsaved && g.QuestSave()->resumePoint == CQuestSave::kResumeInLevel;
    });
    script.Add({"the disk full", [](CGame&) { return true; }, [&moment](GameHarness& g) {
                    moment.from = LogLength(g);
                    DiskFull();
                }});
}

// The pause menu's `button`, then the main menu: the moment ends there.
void PauseMenuToMainMenu(QuestScript& script, Moment& moment, int button)
{
    script.Add({"pause", [](CGame& g) { return g.CanPause() != 0; }, [](GameHarness& g) { g.Key(VK_ESCAPE); }});
    script.Add({"pause menu", [](CGame& g) { return QuestScript::FormShown(g, "GameMenu"); },
                [button](GameHarness& g) { QuestScript::ClickWidget(g, "GameMenu", button); }});
    script.Add({"the menus", AtTheMenus, [&moment](GameHarness& g) { moment.to = LogLength(g); }});
}

void PauseMenusSaveAndQuit(QuestScript& script, Moment& moment)
{
    PlayedThenDiskFull(script, moment);
    PauseMenuToMainMenu(script, moment, kSaveAndQuitButton);
}

void PauseMenusMainMenu(QuestScript& script, Moment& moment)
{
    PlayedThenDiskFull(script, moment);
    PauseMenuToMainMenu(script, moment, kMainMenuButton);
}

void MapsSaveAndQuit(QuestScript& script, Moment& moment)
{
    ToMap(script, [&moment](GameHarness& g) {
        moment.from = LogLength(g);
        DiskFull();
        QuestScript::ClickWidget(g, "Map", kIdMapSaveAndQuit);
    });
    script.Add({"the menus", AtTheMenus, [&moment](GameHarness& g) { moment.to = LogLength(g); }});
}

// The last level won by a move; `before` runs once it takes input.
void WinLastLevel(QuestScript& script, std::function<void(GameHarness&)> before)
{
    IntoLevel(script, 41, [before](GameHarness& g) {
        before(g);
        CPlayFieldTestState(*g.Game()->Board()).SetGemsToCollect(0);
    });
    script.Play("won by a move", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; });
}

bool OnStatistics(CGame& g) { return g.flow.In(kStatePlaying, kSubStateStatistics); }

void LastLevelWon(QuestScript& script, Moment& moment)
{
    WinLastLevel(script, [&moment](GameHarness& g) {
        moment.from = LogLength(g);
        DiskFull();
    });
    script.Add({"its results", OnStatistics, [&moment](GameHarness& g) { moment.to = LogLength(g); }});
}

// The last level won and its results seen, with room; then the player clicks on from the
// screen after it, `atClick` running just before.
void AfterTheLastLevel(QuestScript& script, std::function<void(GameHarness&)> atClick)
{
    WinLastLevel(script, [](GameHarness&) {});
    script.Add({"results done",
                [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done) && !QuestScript::FormShown(g, "Trophies"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
    script.Add({"after the level", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer); },
                [atClick](GameHarness& g) {
                    atClick(g);
                    QuestScript::ClickGame(g, 0.0f, 0.0f);
                }});
}

bool WinShown(CGame& g)
{
    return g.flow.State() == kStateQuestEnd && g.PhaseIs(QuestEndPhase::WinShown) && g.flow.StateTimer() > 0.5f;
}

void QuestsEnd(QuestScript& script, Moment& moment)
{
    AfterTheLastLevel(script, [&moment](GameHarness& g) {
        moment.from = LogLength(g);
        DiskFull();
    });
    script.Add({"the win", WinShown, [&moment](GameHarness& g) { moment.to = LogLength(g); }});
}

// A player who won the quest before: its end earns no trophy of its own, so that nothing
// lands on the Hall of Trophies it opens (an award's write is a moment of its own).
void WonTheQuestBefore(GameHarness& h)
{
    CTrophies trophies;
    trophies.levels[CTrophies::kTrophyDifficulty] = CTrophies::MaxLevel(CTrophies::kTrophyDifficulty);
    ASSERT_TRUE(trophies.Save((PlayerFolder(h) / "Trophies.dat").string().c_str()));
}

// The disk fills as the trophies are written: what comes after them is refused.
void FullAfterTheTrophies(const char*, const char* path)
{
    if (std::strstr(path, "Trophies.dat"))
        DiskFull();
}

// The quest's end with room for the quest won and its trophies only: the score is
// refused, and the disk is full from then on. The Hall of Trophies, opened from the win
// and closed, writes the end again.
void TrophiesClosedAtTheQuestsEnd(QuestScript& script, Moment& moment)
{
    AfterTheLastLevel(script, [](GameHarness&) {
        crt::FileFaults filling;
        filling.beforeStep = &FullAfterTheTrophies;
        crt::SetFileFaults(filling);
    });
    script.Add({"the win", WinShown, [&moment](GameHarness& g) {
                    moment.from = LogLength(g);
                    QuestScript::ClickGame(g, 0.0f, 0.0f);
                }});
    script.Add({"the trophies closed and the menus back", [](CGame& g) { return g.flow.State() == kStateMenus; },
                [&moment](GameHarness& g) { moment.to = LogLength(g); }});
}

struct OneMoment
{
    const char* name;
    int savedAfterLevel;
    void (*play)(QuestScript& script, Moment& moment);
    std::vector<const char*> named;
    void (*prepare)(GameHarness& h) = nullptr;
};

std::ostream& operator<<(std::ostream& out, const OneMoment& m) { return out << m.name; }

const OneMoment kMoments[] = {
    {"SaveAndQuitInALevel", 1, &PauseMenusSaveAndQuit, {"quest's progress", "high scores"}},
    {"PauseMenusMainMenu", 1, &PauseMenusMainMenu, {"quest's progress", "high scores"}},
    {"SaveAndQuitOnTheMap", 1, &MapsSaveAndQuit, {"quest's progress", "high scores"}},
    {"TheLastLevelWon", 40, &LastLevelWon, {"quest's progress", "trophies", "high scores"}},
    {"TheQuestsEnd", 40, &QuestsEnd, {"quest's progress", "trophies", "high scores"}},
    {"TheTrophiesClosedAtTheQuestsEnd", 40, &TrophiesClosedAtTheQuestsEnd, {"quest's progress", "trophies"}, &WonTheQuestBefore},
};

}  // namespace one_box

class OneBox : public ::testing::TestWithParam<one_box::OneMoment>
{
};

// The disk refuses the moment's saves: one box names them all, whatever saved them.
TEST_P(OneBox, TellsTheRefusedSavesOfTheMomentInOneBox)
{
    const one_box::OneMoment& m = GetParam();
    GameHarness h;
    one_box::SavedBefore(h, m.savedAfterLevel);
    if (m.prepare)
        m.prepare(h);
    one_box::Moment moment;
    {
        QuestScript script(h);
        m.play(script, moment);
        script.Add({"room again and close", [](CGame&) { return true; }, [](GameHarness& g) {
                        crt::SetFileFaults({});
                        g.Post(WM_CLOSE);
                    }});
        EXPECT_EQ(0, script.Run(8000));
        crt::SetFileFaults({});
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    crt::FinishLaterWrites();
    const std::string log = h.Log();
    ASSERT_LT(moment.from, moment.to);
    const std::vector<std::string> boxes = one_box::BoxesBetween(log, moment.from, moment.to);
    ASSERT_EQ(1u, boxes.size()) << log.substr(moment.from, moment.to - moment.from);
    for (const char* named : m.named)
        EXPECT_NE(std::string::npos, boxes[0].find(named)) << boxes[0];
}

INSTANTIATE_TEST_SUITE_P(OnAFullDisk, OneBox, ::testing::ValuesIn(one_box::kMoments),
                         [](const ::testing::TestParamInfo<one_box::OneMoment>& info) { return std::string(info.param.name); });
