// A bonus level continued into looks as it does when play reaches it: beside its board
// the side panel shows the quest's score, the lives with their icons and the player's
// totems on their plinth. Screenshots: resumed_bonus_by_play.png (the bonus level
// reached by winning the level before it) and resumed_bonus_continued.png (the same
// bonus level after the game was closed in it and the quest continued).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backgrounds/BackgroundManager.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "game_harness.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "totems/TotemsManager.h"
#include "ui/CommandIds.h"
#include "ui/KMStatic.h"

// Named: the test build compiles the runs in one unit, whose helpers may share names.
namespace resumed_bonus {

const char kPlayer[] = "Returner";

// The side panel as the player sees it.
struct Panel
{
    int score = -1;
    std::string livesText;
    int lifeIcons = -1;
    bool totemsShown = false;
    int totemPictures = -1;
    int sceneStage = -1;  // the scene behind, at the won level's step or one before it
};

Panel LookAtPanel(CGame& g)
{
    Panel p;
    p.score = g.Board()->Score();
    if (const CRefPtr<CKMWindow> counter = g.Ui()->Widget(FormId::Quest, 7))
        p.livesText = static_cast<CKMStatic*>(counter.Get())->MainText()->text;
    p.lifeIcons = 0;
    for (const CRefPtr<CKMWindow>& icon : g.Ui()->List(FormId::Quest, 5))
        p.lifeIcons += icon->visible ? 1 : 0;
    const CTotemsManager& totems = g.Board()->Totems();
    p.totemsShown = totems.PanelPicturesShown();
    p.totemPictures = static_cast<int>(totems.PanelPictures().size());
    if (g.Backgrounds())
        p.sceneStage = g.Backgrounds()->currentStage;
    return p;
}

bool InBonusPlay(CGame& g)
{
    return g.flow.In(kStatePlaying, kSubStateChallenge) && g.PhaseIs(ChallengePhase::Play) &&
           g.flow.StateTimer() > 0.5f;
}

// The bonus level's rules, when the player's tutorial shows them, are read and closed.
void PastTheRules(QuestScript& script)
{
    script.Add({"the bonus level opens",
                [](CGame& g) {
                    return g.flow.SubState() == kSubStateChallenge &&
                           (g.PhaseIs(ChallengePhase::RulesShown) || g.PhaseIs(ChallengePhase::Play));
                },
                [](GameHarness& g) {
                    if (g.Game()->PhaseIs(ChallengePhase::RulesShown))
                        QuestScript::ClickWidget(g, "MsgBox", kIdMessageOk);
                }});
}

// In the bonus level's play: the panel noted, the frame taken, then the window closed.
void NoteAndClose(QuestScript& script, GameHarness& h, Panel& seen, const std::string& shot)
{
    auto shotAt = std::make_shared<int>(0);
    script.Add({"the bonus level in play", InBonusPlay, [&seen, shot, shotAt](GameHarness& g) {
                    seen = LookAtPanel(*g.Game());
                    *shotAt = g.Tick() + 1;
                    g.SaveFrameAt(*shotAt, shot);
                }});
    script.Add({"close", [&h, shotAt](CGame&) { return h.Tick() > *shotAt + 2; },
                [](GameHarness& g) { g.Post(WM_CLOSE); }});
}

}  // namespace resumed_bonus

using namespace resumed_bonus;

// The first bonus level (after level 5), reached by play and then continued into: the
// panel shows the same score, lives, life icons and totems both times.
TEST(ResumedBonusLevel, ShowsTheSidePanelItHasWhenPlayReachesIt)
{
    GameHarness h;
    SaveQuestInShop(h, kPlayer, 4, kShopAsPlayed, [](CQuestSave& record) { record.stars = 0; });
    Panel byPlay, continued;
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); }});
        script.Add({"map", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived) && QuestScript::FormShown(g, "Map"); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }});
        script.Add({"level 5", [](CGame& g) { return g.flow.In(kStatePlaying, kSubStateNormalPlay) && g.Board()->InputOpen() && g.Board()->IsIdle(true); },
                    [](GameHarness& g) { CPlayFieldTestState(*g.Game()->Board()).SetGemsToCollect(0); }});
        script.Play("won by a move", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; });
        script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done); },
                    [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
        PastTheRules(script);
        NoteAndClose(script, h, byPlay, script.Shot("resumed_bonus_by_play.png"));
        EXPECT_EQ(0, script.Run(8000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    {
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        PastTheRules(script);
        NoteAndClose(script, h, continued, script.Shot("resumed_bonus_continued.png"));
        EXPECT_EQ(0, script.Run(6000));
        ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    }
    // Reached by play, the panel shows the lives as icons and the totems' row.
    ASSERT_GT(byPlay.lifeIcons, 0);
    ASSERT_TRUE(byPlay.totemsShown);
    ASSERT_GT(byPlay.totemPictures, 0);
    EXPECT_EQ(byPlay.score, continued.score);
    EXPECT_EQ(byPlay.livesText, continued.livesText);
    EXPECT_EQ(byPlay.lifeIcons, continued.lifeIcons) << "the lives' icons";
    EXPECT_EQ(byPlay.totemsShown, continued.totemsShown) << "the totems' row";
    EXPECT_EQ(byPlay.totemPictures, continued.totemPictures);
    EXPECT_EQ(byPlay.sceneStage, continued.sceneStage) << "the scene's progress behind the board";
}
