// What the player won stays won over a close: the window closed on the screens after a
// won level, and on the closing screens of the quest, then the game started again on
// the same folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/BoxText.h"
#include "game_harness.h"
#include "quest_script.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

namespace {

// The player's name, which is also the name of the player's folder under Players, so the saves
// written before a run and the files checked after it are the same ones.
const char kPlayer[] = "Keeper";

// Holds only when the flow is in the menus state and the MainMenu form is shown; every script here
// begins by clicking the quest button from there.
bool MainMenu(CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); }

// The per-user folder belongs to the harness and is kept across its runs, so a second Run on the
// same harness reads what the first one saved here.
fs::path PlayerFolder(GameHarness& h) { return fs::path(h.GameUserFolder()) / "Players" / kPlayer; }

// Continues the quest saved in the shop before `level`, leaves the shop for the map and
// wins the level with a move; the script stands on the level's end.
void ContinueAndWinLevel(QuestScript& script, int level)
{
    // From the main menu the quest button opens the StartQuest form, where Continue picks up the
    // saved quest.
    script.Add({"main menu", MainMenu, [](GameHarness& h) { QuestScript::ClickWidget(h, "MainMenu", kIdQuest); }});
    script.Add({"continue", [](CGame& g) { return QuestScript::FormShown(g, "StartQuest"); },
                [](GameHarness& h) { QuestScript::ClickWidget(h, "StartQuest", kIdContinueQuest); }});
    // Waits for the shop to be fully shown as well as its form being up before clicking Done.
    script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                [](GameHarness& h) { QuestScript::ClickWidget(h, "Shop", kIdShopDone); }});
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                [](GameHarness& h) { QuestScript::ClickWidget(h, "Map", kIdMapPlay); }});
    // Once level `level` is open to input and its board is idle, the gems left to collect are set
    // to zero through the test state, so the level is won without playing it.
    script.Add({"level", [level](CGame& g) { return g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen() && g.LevelNumber() == level && g.Board()->IsIdle(true); },
                [](GameHarness& h) { CPlayFieldTestState(*h.Game()->Board()).SetGemsToCollect(0); }});
    // Leaves the script at the level-complete sub-state, so callers add the steps that follow a
    // won level after this call.
    script.Play("won by a move", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; });
}

// Saves a quest standing in the shop after level - 1 (level 2 gives the shop after level 1), with
// no free stars and a quest score of 654321, a known value the tests compare against.
void QuestSavedBefore(GameHarness& h, int level, bool veteran)
{
    SaveQuestInShop(h, kPlayer, level - 1, kShopAsPlayed, [](CQuestSave& record) {
        record.stars = 0;
        record.counters.questTotals.SetInt(654321, kCounterScore);
    });
    // A veteran keeps whatever player settings SaveQuestInShop left.
    if (veteran)
        return;
    // Otherwise the player is written as no veteran, with the quest tutorial off and every tip
    // marked seen, so no tip stops the script on its way to the level.
    CPlayerSettings settings(kPlayer);
    settings.veteran = 0;
    settings.questTutorial = 0;
    for (int32_t& seen : settings.tipsSeen)
        seen = 1;
    settings.Save(PlayerFolder(h).string());
}

// The game started again: the quest button offers no quest to continue, and asks
// whether to try Hard (the veteran mark was kept).
void ExpectFinishedOnNextStart(GameHarness& h)
{
    // The defaults are the failing answers, so if the step never runs both expectations below
    // fail.
    bool offered = true, hardAsked = false;
    QuestScript again(h);
    again.Add({"main menu", MainMenu, [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    // Any of three outcomes ends the step: the StartQuest form, a message box, or going straight
    // to a level's intro; each is recorded instead of the script waiting for one that never comes.
    again.Add({"what the quest button opens",
               [](CGame& g) {
                   return QuestScript::FormShown(g, "StartQuest") || QuestScript::FormShown(g, "MsgBox") ||
                          g.flow.State() == kStateLevelIntro;
               },
               [&](GameHarness& g) {
                   offered = QuestScript::FormShown(*g.Game(), "StartQuest");
                   // Hard counts as asked only when the message box shown carries the try-Hard
                   // message code.
                   hardAsked = QuestScript::FormShown(*g.Game(), "MsgBox") && g.Game()->Ui()->MessageCode() == kMessageTryHard;
                   g.Post(WM_CLOSE);
               }});
    // A run closed by the posted WM_CLOSE is expected to exit with 0.
    EXPECT_EQ(0, again.Run(3000));
    ASSERT_TRUE(again.Finished()) << "stuck at: " << again.Stuck();
    EXPECT_FALSE(offered) << "a finished quest is offered to continue";
    EXPECT_TRUE(hardAsked) << "the veteran mark is kept: Hard is offered";
}

}  // namespace

// Closing the game on the statistics of a won level, then continuing: the quest goes on
// from the shop after that level, with its score and its star.
TEST(KeptProgress, ACloseOnTheStatisticsOfAWonLevelContinuesAtTheShopAfterIt)
{
    GameHarness h;
    // A veteran with the quest saved in the shop after level 1, so level 2 is the one won.
    QuestSavedBefore(h, 2, true);
    int32_t score = 0, stars = 0;
    {
        // The script lives inside this block, so it is gone before the second run starts on the
        // same harness.
        QuestScript script(h);
        ContinueAndWinLevel(script, 2);
        // On the finished statistics of the won level, the quest score and free stars are read and
        // the window is closed right there.
        script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done); },
                    [&](GameHarness& g) {
                        score = g.Game()->Board()->Counters().questTotals.GetInt(kCounterScore);
                        stars = g.Game()->Shop()->FreeStars();
                        g.Post(WM_CLOSE);
                    }});
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    // The score must have grown past the seeded 654321, and the won level must have given one
    // star.
    ASSERT_GT(score, 654321);
    ASSERT_EQ(1, stars);

    // shopStars starts at -1, which no star count can equal, so a step that never runs cannot pass
    // by chance.
    int level = 0, subState = 0, shopScore = 0, shopStars = -1;
    QuestScript again(h);
    again.Add({"main menu", MainMenu, [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    again.Add({"continue", [](CGame& g) { return QuestScript::FormShown(g, "StartQuest"); },
               [](GameHarness& g) { QuestScript::ClickWidget(g, "StartQuest", kIdContinueQuest); }});
    // The step takes either the shop or level play, so a continue that replays level 2 is recorded
    // and fails below instead of stalling.
    again.Add({"where it goes on",
               [](CGame& g) {
                   return (g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown()) ||
                          (g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen());
               },
               [&](GameHarness& g) {
                   CGame& game = *g.Game();
                   level = game.LevelNumber();
                   subState = game.flow.SubState();
                   shopScore = game.Board()->Counters().questTotals.GetInt(kCounterScore);
                   shopStars = game.Shop()->FreeStars();
                   g.Post(WM_CLOSE);
               }});
    EXPECT_EQ(0, again.Run(3000));
    ASSERT_TRUE(again.Finished()) << "stuck at: " << again.Stuck();
    EXPECT_EQ(kSubStateShop, subState) << "level 2 is not played again";
    // In the shop after a level the level number is still that level's, here 2.
    EXPECT_EQ(2, level);
    EXPECT_EQ(score, shopScore);
    EXPECT_EQ(stars, shopStars);
}

// Closing the game on the win screen or the trophies after it: the next start offers no
// quest to continue, and the score, the veteran mark and the difficulty trophy are kept.
TEST(KeptProgress, ACloseOnTheQuestsClosingScreensLeavesTheQuestFinished)
{
    // Each pass uses a fresh harness, so nothing saved by the first pass is seen by the second.
    for (const bool onTrophies : {false, true})
    {
        SCOPED_TRACE(onTrophies ? "closed on the trophies" : "closed on the win screen");
        GameHarness h;
        // Winning level 41 leads on to the quest's closing screens, which the steps below wait
        // for; the player is no veteran yet, so the veteran mark checked later comes from
        // finishing this quest.
        QuestSavedBefore(h, 41, false);
        GUID questId{};
        int32_t score = 0;
        std::string tablePath;
        {
            QuestScript script(h);
            ContinueAndWinLevel(script, 41);
            script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done); },
                        [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
            script.Add({"after the level", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer); },
                        [&](GameHarness& g) {
                            // The quest id and score are taken before the win screen so the Hall
                            // of Fame entry can be matched afterwards; the table's path has its
                            // backslashes turned into slashes before it is opened here.
                            std::memcpy(&questId, g.Game()->quest.questId, sizeof(questId));
                            score = g.Game()->Board()->Counters().questTotals.GetInt(kCounterScore);
                            tablePath = g.Game()->Hiscores().path;
                            std::replace(tablePath.begin(), tablePath.end(), '\\', '/');
                            QuestScript::ClickGame(g, 0.0f, 0.0f);
                        }});
            // Waits until the win screen's state timer is past 0.5, not just the first frame it is
            // up.
            script.Add({"the win screen", [](CGame& g) { return g.flow.State() == kStateQuestEnd && g.PhaseIs(QuestEndPhase::WinShown) && g.flow.StateTimer() > 0.5f; },
                        [onTrophies, &script](GameHarness& g) {
                            script.closeTrophies = !onTrophies;
                            if (onTrophies)
                                QuestScript::ClickGame(g, 0.0f, 0.0f);
                            else
                                g.Post(WM_CLOSE);
                        }});
            if (onTrophies)
            {
                script.Add({"the trophies", [](CGame& g) { return QuestScript::FormShown(g, "Trophies"); },
                            [](GameHarness& g) { g.Post(WM_CLOSE); }});
            }
            EXPECT_EQ(0, script.Run(8000));
            ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        }

        ExpectFinishedOnNextStart(h);

        // With the quest finished, none of its save files may be left.
        for (const char* file : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
            EXPECT_FALSE(fs::exists(PlayerFolder(h) / file)) << file;
        CTrophies trophies;
        EXPECT_TRUE(trophies.Load((PlayerFolder(h) / "Trophies.dat").string().c_str()));
        // Finishing the quest must have given the difficulty trophy at level 1.
        EXPECT_EQ(1, trophies.levels[CTrophies::kTrophyDifficulty]);
        CHiscoresTable table;
        ASSERT_TRUE(table.Load(tablePath.c_str())) << tablePath;
        bool kept = false;
        // Looks for an entry that has both this quest's id and its score.
        for (int i = 0; i < table.count; ++i)
            kept |= GuidEquals(table.ids[size_t(i)], questId) && table.GetScore(i) == score;
        EXPECT_TRUE(kept) << "the quest's score is in the Hall of Fame";
    }
}

// A damaged quest save: the quest goes on from the shop before this level (the first
// autosave), not the level before, and the player is told so.
TEST(KeptProgress, ADamagedQuestSaveContinuesFromTheFirstAutosaveAndSaysSo)
{
    GameHarness h;
    // The first save's record says level 2; its QuestAS1.sav is then copied to QuestAS2.sav, so
    // the second autosave holds level 2 and the first, rewritten by the next save, holds level 3.
    SaveQuestInShop(h, kPlayer, 3, kShopAsPlayed, [](CQuestSave& record) { record.level = 2; });
    const fs::path secondAutosave = PlayerFolder(h) / "QuestAS2.sav";
    fs::copy_file(PlayerFolder(h) / "QuestAS1.sav", secondAutosave);
    SaveQuestInShop(h, kPlayer, 3);
    // A few bytes of text in place of Quest.sav make it unreadable, leaving only the autosaves to
    // continue from.
    std::ofstream(PlayerFolder(h) / "Quest.sav", std::ios::binary | std::ios::trunc) << "cut short";
    int level = 0;
    QuestScript script(h);
    script.Add({"main menu", MainMenu, [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    script.Add({"the saved quest", [](CGame& g) { return QuestScript::FormShown(g, "StartQuest"); },
                [&level](GameHarness& g) {
                    level = g.Game()->QuestSave()->level;
                    g.Post(WM_CLOSE);
                }});
    EXPECT_EQ(0, script.Run(3000));
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    // 3 means the first autosave was used; 2 would mean the second.
    EXPECT_EQ(3, level);
    // FitToBox wraps the message the way the game's box does, so the text searched for matches the
    // logged one.
    EXPECT_NE(std::string::npos,
              h.Log().find("Error!: " + FitToBox("The saved quest could not be read. It goes on from the shop before level 4.")))
        << h.Log();
}

// A quest saved before a bonus level, at a level that has none (only a damaged or
// foreign file holds one): Continue goes on at the shop after that level with all the
// record holds, the play panel gone, and the shop takes clicks as a shop does.
TEST(KeptProgress, AQuestSavedBeforeABonusLevelThatItsLevelLacksContinuesAtTheShop)
{
    GameHarness h;
    // Draws one frame in four instead of the default sixteen.
    h.DrawEvery(4);
    // The record says the quest stops at the statistics after level 7, with lives, stars, star
    // count and score set to values the checks below expect back unchanged.
    SaveQuestInShop(h, kPlayer, 7, kShopAsPlayed, [](CQuestSave& record) {
        record.resumePoint = CQuestSave::kResumeStatistics;
        record.lives = 1;
        record.stars = 2;
        record.starCount = 3;
        record.counters.questTotals.SetInt(654321, kCounterScore);
    });
    struct Look
    {
        int subState = 0, level = 0, score = 0, lives = 0, stars = 0, starCount = 0;
        bool panelShown = true;
    };
    // Takes a snapshot of where the game stands; the Quest panel counts as shown while it is
    // visible with any alpha above zero, so a panel still fading out fails the check.
    const auto look = [](CGame& game) {
        Look at;
        at.subState = game.flow.SubState();
        at.level = game.LevelNumber();
        at.score = game.Board()->Score();
        at.lives = game.Keeper().Lives();
        at.stars = game.Shop()->FreeStars();
        at.starCount = game.Keeper().Statistics().starCount;
        const CRefPtr<CKMForm> panel = FormNamed(game.Ui().Get(), "Quest");
        at.panelShown = panel && panel->visible && panel->alpha > 0.0f;
        return at;
    };
    const auto shopShown = [](CGame& g) { return g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); };
    Look landed, clicked;
    int nextLevel = 0, nextScore = 0;
    int clickedAt = 0;
    QuestScript script(h);
    script.Add({"main menu", MainMenu, [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    script.Add({"continue", [](CGame& g) { return QuestScript::FormShown(g, "StartQuest"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "StartQuest", kIdContinueQuest); }});
    script.Add({"the shop", shopShown,
                [&](GameHarness& g) {
                    landed = look(*g.Game());
                    clickedAt = g.Tick();
                    QuestScript::ClickGame(g, 0.0f, -340.0f);  // under the shop's items
                },
                "resume_six_without_bonus_level_shop.png", 1});
    // At the default step of 20 milliseconds, 150 ticks is three seconds of game clock after the
    // click.
    script.Add({"a moment after the click", [&](CGame&) { return h.Tick() >= clickedAt + 150; },
                [&](GameHarness& g) { clicked = look(*g.Game()); }, "resume_six_without_bonus_level_clicked.png", 1});
    // Done is clicked ten ticks after the snapshot above.
    script.Add({"done", [&](CGame&) { return h.Tick() >= clickedAt + 160; },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
    // The two free stars are unspent, so leaving the shop asks first; answering yes goes on to the
    // map.
    script.Add({"golden stars left", [](CGame& g) { return QuestScript::FormShown(g, "MsgBox"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageYes); }});
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
    script.Add({"the next level", [](CGame& g) { return g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen(); },
                [&](GameHarness& g) {
                    nextLevel = g.Game()->LevelNumber();
                    nextScore = g.Game()->Board()->Score();
                    g.Post(WM_CLOSE);
                }});
    EXPECT_EQ(0, script.Run(6000));
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(kSubStateShop, landed.subState) << "not the steps after a level";
    EXPECT_EQ(7, landed.level);
    EXPECT_EQ(654321, landed.score);
    EXPECT_EQ(1, landed.lives);
    EXPECT_EQ(2, landed.stars);
    EXPECT_EQ(3, landed.starCount);
    EXPECT_FALSE(landed.panelShown) << "the play panel over the shop";
    EXPECT_EQ(kSubStateShop, clicked.subState) << "a click left the shop";
    EXPECT_FALSE(clicked.panelShown) << "the play panel over the shop";
    EXPECT_EQ(2, clicked.stars);
    // The next level after the shop is 8, and its board starts with the quest's score from before,
    // 654321.
    EXPECT_EQ(8, nextLevel);
    EXPECT_EQ(654321, nextScore);
}

namespace {

// What the player's "Settings.ini" is, in place of a settings file.
enum class SettingsInPlace
{
    // A directory standing where the file should be.
    Folder,
    // A file of Garbage() bytes.
    Garbage,
};

// Two megabytes of bytes with no line a settings file would hold.
std::string Garbage()
{
    // A linear congruential step fills each byte; OR-ing in 0x80 sets the high bit of every byte,
    // so none is a plain ASCII character, and the fixed seed makes every call give the same bytes.
    std::string bytes(2 * 1024 * 1024, '\0');
    uint32_t seed = 12345;
    for (char& c : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(0x80 | (seed >> 24));
    }
    return bytes;
}

}  // namespace

// A "Settings.ini" no save can replace (a folder in its place, two megabytes of garbage):
// it is set aside untouched, a fresh one is written and the player told what happened,
// and the quest's end is all saved: the veteran mark kept, the quest's files gone.
TEST(KeptProgress, AQuestFinishedWithUnreadableSettingsIsFinished)
{
    // Each case gets a fresh harness and player folder.
    for (const SettingsInPlace inPlace : {SettingsInPlace::Folder, SettingsInPlace::Garbage})
    {
        const bool folder = inPlace == SettingsInPlace::Folder;
        SCOPED_TRACE(folder ? "a folder" : "garbage");
        GameHarness h;
        QuestSavedBefore(h, 41, false);
        const fs::path settings = PlayerFolder(h) / "Settings.ini";
        // The settings file written by QuestSavedBefore is removed first, so a folder can be
        // created at its path.
        fs::remove(settings);
        const std::string garbage = Garbage();
        if (folder)
        {
            // A file inside the folder lets the check below tell that the folder was moved aside
            // untouched.
            fs::create_directory(settings);
            std::ofstream(settings / "kept.txt") << "the player's own";
        }
        else
            std::ofstream(settings, std::ios::binary) << garbage;
        {
            QuestScript script(h);
            // The first settings show every tip again: this player reads none of them.
            script.Add({"tips read", MainMenu, [](GameHarness& g) {
                            CPlayerSettings& player = *g.Game()->Player();
                            player.questTutorial = 0;
                            for (int32_t& seen : player.tipsSeen)
                                seen = 1;
                        }});
            ContinueAndWinLevel(script, 41);
            script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done); },
                        [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
            script.Add({"after the level", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer); },
                        [](GameHarness& g) { QuestScript::ClickGame(g, 0.0f, 0.0f); }});
            script.Add({"the win screen", [](CGame& g) { return g.flow.State() == kStateQuestEnd && g.PhaseIs(QuestEndPhase::WinShown); },
                        [](GameHarness& g) { g.Post(WM_CLOSE); }});
            EXPECT_EQ(0, script.Run(8000));
            ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
        }
        const std::string log = h.Log();
        // The expected text breaks its line after "as", as the game's box wraps it.
        EXPECT_NE(std::string::npos, log.find("This player's settings could not be read. They were set aside as\n")) << log;
        // The fresh settings must have been written with no save failure logged.
        EXPECT_EQ(std::string::npos, log.find("could not be saved")) << log;

        for (const char* file : {"Quest.sav", "QuestAS1.sav", "QuestAS2.sav"})
            EXPECT_FALSE(fs::exists(PlayerFolder(h) / file)) << file;
        // Reads back the settings written in place of the unreadable ones, which must carry the
        // veteran mark.
        CPlayerSettings saved(kPlayer);
        saved.Load(PlayerFolder(h).string());
        EXPECT_EQ(1, saved.veteran);
        // The unreadable file or folder is moved to this name rather than deleted.
        const fs::path aside = PlayerFolder(h) / "Settings.ini.unreadable";
        if (folder)
        {
            std::ifstream kept(aside / "kept.txt");
            std::string line;
            std::getline(kept, line);
            EXPECT_EQ("the player's own", line) << "the folder set aside, untouched";
        }
        else
        {
            std::ifstream kept(aside, std::ios::binary);
            std::ostringstream bytes;
            bytes << kept.rdbuf();
            // The set-aside file must match the garbage written byte for byte.
            EXPECT_TRUE(bytes.str() == garbage) << "the file set aside, untouched";
        }
        // A new start must treat the quest as finished and offer Hard.
        ExpectFinishedOnNextStart(h);
    }
}
