/*
 * Shared quest-run steps: predicates read the game's flow state, board, shop and interface, and
 * step builders append named steps to a QuestScript, each pairing a condition on CGame with an
 * action on GameHarness. ContinueIntoLevel builds on ContinueAndSpendTheStar, and ContinueAndNote
 * builds on ContinueSavedQuest; ContinueAndLook wraps ContinueAndNote in its own script that
 * closes the window once the note is taken. Look copies the current standing into a Standing.
 * TakeFolder and PutFolderBack hold a folder's bytes in memory and write them back later.
 */
#include "quest_run_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "game_harness.h"
#include "quest_script.h"
#include "board/LevelParams.h"
#include "effects/SandHeap.h"
#include "effects/Sandbox.h"
#include "engine/RefPtr.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GamePhases.h"
#include "game/PlayScreen.h"
#include "game/QuestKeeper.h"
#include "hud/GemsBuffer.h"
#include "saves/CounterBlock.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "render/Font.h"
#include "ui/KMStatic.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "ui/CommandIds.h"

namespace quest_run {

bool Playing(CGame& g, int level)
{
    // All three must hold at once: a level-2 game still in the shop, or with its board's input
    // closed, reads as false.
    return g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen() && g.LevelNumber() == level;
}

void NewQuestIntoLevelOne(QuestScript& script, GameHarness& h, const std::string& prefix)
{
    script.Add({"main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    script.Add({"not the hard quest", [](CGame& g) { return QuestScript::FormShown(g, "MsgBox") && g.Ui()->MessageCode() == kMessageTryHard; },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MsgBox", kIdMessageNo); }});
    // The condition also pages the story: while the intro pages show, it clicks only on ticks
    // divisible by ten (ticks 30, 40, …), so each page has frames to change before the next click.
    // The wait ends once level 1 is in play and its board is idle.
    script.Wait("story pages to level 1", [&h](CGame& g) {
        if (g.flow.State() == kStateLevelIntro && g.PhaseIs(LevelIntroPhase::IntroPagesShown) && QuestScript::FormShown(g, "Intro") &&
            h.Tick() % 10 == 0)
            QuestScript::ClickGame(h, 0.0f, 0.0f);
        return Playing(g, 1) && g.Board()->IsIdle(true);
    }, prefix + "_level1.png");
}

void ContinueSavedQuest(QuestScript& script)
{
    script.Add({"main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                [](GameHarness& h) { QuestScript::ClickWidget(h, "MainMenu", kIdQuest); }});
    script.Add({"continue", [](CGame& g) { return QuestScript::FormShown(g, "StartQuest"); },
                [](GameHarness& h) { QuestScript::ClickWidget(h, "StartQuest", kIdContinueQuest); }});
}

void ContinueAndSpendTheStar(QuestScript& script, const std::string& prefix, std::function<void(GameHarness&)> spent)
{
    script.Add({"main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                [](GameHarness& h) { QuestScript::ClickWidget(h, "MainMenu", kIdQuest); }});
    script.Add({"continue the saved quest", [](CGame& g) { return QuestScript::FormShown(g, "StartQuest"); },
                [](GameHarness& h) { QuestScript::ClickWidget(h, "StartQuest", kIdContinueQuest); }, prefix + "_saved_quest.png", 0});
    // The free star is dragged from the star source and dropped on the gem-count upgrade.
    script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                [](GameHarness& h) {
                    // The shop's widget 7 is pressed with `true` to pick the star up; the next
                    // step presses with `false` over the gem-count item to drop it there.
                    const CRefPtr<CKMWindow> source = h.Game()->Ui()->Widget(FormId::Shop, 7);
                    QuestScript::PressGame(h, source->worldPosition.x, source->worldPosition.y, true);
                },
                prefix + "_shop.png", 0});
    // A free count of 0 with one star counted means the star has left its source and is being
    // carried, not yet placed.
    script.Add({"star held", [](CGame& g) { return g.Shop()->FreeStars() == 0 && g.Shop()->CountStars() == 1; },
                [](GameHarness& h) {
                    const CRefPtr<CKMWindow> gems = h.Game()->Ui()->List(FormId::Shop, 8)[kShopItemGemCount];
                    QuestScript::PressGame(h, gems->worldPosition.x, gems->worldPosition.y, false);
                },
                prefix + "_shop_drag.png", 4});
    // Checks only the shop's counts and the shown form; the caller's `spent` is the action that
    // runs once they hold.
    script.Add({"star spent",
                [](CGame& g) {
                    // Placed on the item (a star dropped nowhere goes back to the source).
                    return g.Shop()->ItemLevel(kShopItemGemCount) >= 1 && g.Shop()->FreeStars() == 0 &&
                           g.Shop()->CountStars() == 0 && QuestScript::FormShown(g, "Shop");
                },
                spent, prefix + "_shop_dropped.png", 0});
}

void ContinueIntoLevel(QuestScript& script, int level, const std::string& prefix,
                       std::function<void(CGame&)> beforeLevel)
{
    // The Done click is passed as `spent`, so the shop closes only after the star is on the
    // upgrade.
    ContinueAndSpendTheStar(script, prefix, [](GameHarness& h) { QuestScript::ClickWidget(h, "Shop", kIdShopDone); });
    script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                [beforeLevel](GameHarness& h) {
                    // `beforeLevel` defaults to null and is then skipped; when given, it runs on
                    // the map just before Play is clicked.
                    if (beforeLevel)
                        beforeLevel(*h.Game());
                    QuestScript::ClickWidget(h, "Map", kIdMapPlay);
                },
                prefix + "_map.png", 0});
    script.Wait("level " + std::to_string(level), [level](CGame& g) { return Playing(g, level); }, prefix + "_level.png");
}

Standing Look(CGame& game)
{
    // Fields that go unread keep Standing's defaults: gemTotal and gemsShown stay -1 without a
    // gems buffer, and glass stays -1 without a sandbox or when the sandbox has no heap.
    Standing s;
    s.subState = game.flow.SubState();
    s.level = game.LevelNumber();
    s.score = game.Board()->Score();
    s.stars = game.Shop()->FreeStars();
    s.lives = game.Keeper().Lives();
    if (const CRefPtr<CGemsBuffer>& gems = game.Board()->GemsBuffer())
    {
        s.gemTotal = gems->totalCells;
        s.gemsShown = static_cast<int>(gems->collected.size());
    }
    s.iconsShown = IconsShown(game);
    s.livesCounter = LivesCounter(game);
    if (const CRefPtr<CSandbox>& glass = game.Board()->Sandbox())
        s.glass = glass->heap ? glass->heap->mean : -1.0;
    s.clockLeft = game.PlayScreen().RemainingTime();
    s.clockFull = game.LevelParams().timeA;
    return s;
}

int IconsShown(CGame& game)
{
    int shown = 0;
    // Counts the visible entries of the quest form's list 5; hidden icons add nothing.
    for (const CRefPtr<CKMWindow>& icon : game.Ui()->List(FormId::Quest, 5))
        shown += icon->visible ? 1 : 0;
    return shown;
}

int LivesCounter(CGame& game)
{
    const CRefPtr<CKMWindow> counter = game.Ui()->Widget(FormId::Quest, 7);
    const auto* label = counter ? dynamic_cast<CKMStatic*>(counter.Get()) : nullptr;
    // Gives -1 when the widget is absent, is not a CKMStatic, or has no text; atoi turns text that
    // is not a number into 0.
    return label && label->MainText() ? std::atoi(label->MainText()->text.c_str()) : -1;
}

bool Landed(CGame& g)
{
    // In a bonus level the quest counts as landed at its rules or at any phase ordered at or after
    // Play, because the phases are compared as ordered values.
    if (g.flow.In(kStatePlaying, kSubStateChallenge))
        return g.PhaseIs(ChallengePhase::RulesShown) || g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Play;
    return (g.flow.In(kStatePlaying, kSubStateShop) && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop")) ||
           (g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen());
}

void ContinueAndNote(QuestScript& script, Standing& found)
{
    ContinueSavedQuest(script);
    // `found` is captured by reference, so it must outlive the script's run; the note is written
    // only when Landed holds.
    script.Add({"where it goes on", Landed, [&found](GameHarness& g) { found = Look(*g.Game()); }});
}

Standing ContinueAndLook(GameHarness& h)
{
    Standing found;
    QuestScript again(h);
    ContinueAndNote(again, found);
    // Its condition is always true, so the window closes on the step right after the note.
    again.Add({"close", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, again.Run(4000));
    EXPECT_TRUE(again.Finished()) << "stuck at: " << again.Stuck();
    return found;
}

void SaveTwoShops(GameHarness& h, const std::string& player, int level, int32_t score, int32_t beforeScore)
{
    // Builds a save editor for one score: it clears the free stars and sets the quest score
    // counter to `points`.
    const auto scored = [](int32_t points) {
        return [points](CQuestSave& record) {
            record.stars = 0;
            record.counters.questTotals.SetInt(points, kCounterScore);
        };
    };
    const std::filesystem::path folder = std::filesystem::path(h.GameUserFolder()) / "Players" / player;
    // The shop after `level - 2` is saved first, e.g. after level 4 for level 6. The rename moves
    // it to QuestAS2.sav before the second save writes a new QuestAS1.sav; reversing the order
    // would rename the wrong save.
    SaveQuestInShop(h, player, level - 2, kShopAsPlayed, scored(beforeScore));
    std::filesystem::rename(folder / "QuestAS1.sav", folder / "QuestAS2.sav");
    SaveQuestInShop(h, player, level - 1, kShopAsPlayed, scored(score));
}

bool LossBoxShown(CGame& g)
{
    return g.flow.SubState() == kSubStateLifeLost && g.PhaseIs(LifeLostPhase::MessageShown) &&
           QuestScript::FormShown(g, "MsgBox");
}

bool AwaitLaterWrite(const std::filesystem::path& file)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Polls once a millisecond on the calling thread, so no game frame runs while it waits; the
    // steady clock keeps the one-minute limit free of wall-clock changes.
    while (crt::LaterWriteQueued(file.string().c_str()))
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Files TakeFolder(const std::filesystem::path& folder)
{
    Files files;
    // Only the folder's direct entries are read, each one whole and in binary.
    for (const auto& e : std::filesystem::directory_iterator(folder))
    {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[e.path().filename().string()] = bytes.str();
    }
    return files;
}

void PutFolderBack(const std::filesystem::path& folder, const Files& files)
{
    // Removing the folder first also drops any file made after the snapshot, so the folder ends up
    // holding exactly the taken files.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : files)
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace quest_run
