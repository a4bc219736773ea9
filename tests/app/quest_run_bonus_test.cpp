// The bonuses, the bonus levels and the totems played through the real program, offscreen
// with a fixed frame time: bonuses resting on tokens and going off, each bonus level
// won for its golden star, the totems standing beside the board and unleashed, and the
// shop showing every bonus item at its level.
// Screenshots of each step are written to the test's working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game_harness.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "audio/Sound.h"
#include "audio/SoundBank.h"
#include "board/Terminator.h"
#include "bonuses/BonusConfig.h"
#include "bonuses/BonusManager.h"
#include "bonuses/BonusTime.h"
#include "challenges/AccuracyChallenge.h"
#include "challenges/AttentionChallenge.h"
#include "challenges/MemoryChallenge.h"
#include "challenges/ReactionChallenge.h"
#include "effects/CollectionParticleSystem.h"
#include "effects/DropsSprayKeeper.h"
#include "effects/ParticleSystemsManager.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "saves/QuestSave.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "tests/screens/shop_test_state.h"
#include "totems/GreenTotem.h"
#include "totems/OrangeTotem.h"
#include "totems/RedTotem.h"
#include "totems/TotemsManager.h"
#include "totems/VioletTotem.h"
#include "totems/WhiteTotem.h"
#include "totems/YellowTotem.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

namespace quest_run {

namespace {

// won by its first move (no gems are left to collect) and the statistics'
// Continue opens the challenge on its form.
void ContinueIntoBonusLevel(QuestScript& script, int level, const std::string& prefix, const char* form,
                            int& wonBefore, int& starsBefore)
{
    ContinueIntoLevel(script, level, prefix);
    script.Add({"no gems left to collect", [level](CGame& g) { return Playing(g, level); },
                [](GameHarness& h) { CPlayFieldTestState(*h.Game()->Board()).SetGemsToCollect(0); }, "", 0});
    script.Play("won by a move", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; }, "", 0);
    script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done) && QuestScript::FormShown(g, "Statistics"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
    script.Add({"opener",
                [form](CGame& g) {
                    return g.flow.SubState() == kSubStateChallenge && g.PhaseIs(ChallengePhase::Play) && QuestScript::FormShown(g, form);
                },
                [&wonBefore, &starsBefore](GameHarness& g) {
                    wonBefore = g.Game()->Keeper().Statistics().wonChallenges;
                    starsBefore = g.Game()->Shop()->FreeStars();
                },
                prefix + "_opener.png", 35});
}

void VerdictWonThenQuit(QuestScript& script, const std::string& prefix, int& wonAfter, int& starsAfter)
{
    script.Add({"verdict", [](CGame& g) { return g.PhaseIs(ChallengePhase::Won) && g.flow.StateTimer() > 0.2f; },
                [&wonAfter, &starsAfter](GameHarness& g) {
                    wonAfter = g.Game()->Keeper().Statistics().wonChallenges;
                    starsAfter = g.Game()->Shop()->FreeStars();
                },
                prefix + "_verdict.png", 0});
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }, "", 0});
}

}  // namespace

// Puts bonuses (kind, column, row, level) on tokens of level 2 once the board rests,
// breaks those tokens, and waits until every bonus has gone off; the bonuses are let go
// then, and `allFired` says that they all did. Screenshots: <prefix>_bonuses.png,
// <prefix>_breaking.png, <prefix>_firing.png.
void BonusesShowAndFire(QuestScript& script, std::vector<CRefPtr<CBonus>>& placed,
                        std::vector<std::array<int, 4>> cells, const std::string& prefix, bool& allFired)
{
    script.Add({"bonuses on tokens",
                [](CGame& g) { return Playing(g, 2) && g.Board()->IsIdle(true); },
                [&placed, cells](GameHarness& h) {
                    CPlayField& board = *h.Game()->Board();
                    for (const auto& c : cells)
                    {
                        CRefPtr<CBonus> b;
                        board.BonusManager()->CreateBonus(b, c[0], c[3], 0, 1);
                        const CRefPtr<CCap>& cap = board.Cells()[size_t(c[2])][size_t(c[1])];
                        b->Place(cap->position[0] + board.Origin()[0], cap->position[1] + board.Origin()[1],
                                 board.Origin()[2], cap->radius, c[1], c[2]);
                        cap->SetHeld(b);
                        placed.push_back(b);
                    }
                },
                prefix + "_bonuses.png", 25});
    script.Add({"tokens break", [](CGame& g) { return g.Board()->IsIdle(true); },
                [&placed](GameHarness& h) {
                    CPlayField& board = *h.Game()->Board();
                    for (const CRefPtr<CBonus>& b : placed)
                        board.RemoveSingleToken(board.Cells()[size_t(b->row)][size_t(b->column)], 0,
                                                CTerminator::kAddNormal, true);
                },
                prefix + "_breaking.png", 12});
    script.Add({"bonuses go off",
                [&placed](CGame&) {
                    return std::all_of(placed.begin(), placed.end(),
                                       [](const CRefPtr<CBonus>& b) { return b->finished != 0; });
                },
                [&placed, &allFired](GameHarness&) {
                    // Let go of them: a bonus leaves the board when its manager drops it.
                    allFired = true;
                    placed.clear();
                },
                prefix + "_firing.png"});
}

// The helping bonuses on a level: an adviser, a score bonus and a solidarity
// bonus rest on their tokens, go off when the tokens break, and the adviser's
// arrows then bob over a legal move while its counter counts down.
TEST(QuestRun, AdviserScoreAndSolidarityBonusesShowAndFire)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "help");
    std::vector<CRefPtr<CBonus>> placed;
    bool allFired = false;
    BonusesShowAndFire(script, placed, {{kBonusAdviser, 1, 1, 2}, {kBonusScore, 6, 2, 2}, {kBonusSolidarity, 3, 5, 2}},
                       "help", allFired);
    script.Wait(
        "advice shows", [](CGame& g) { return g.Board()->Adviser().active && !g.Board()->Adviser().groupArrows.empty(); },
        "help_advice.png");
    script.Add({"counting down", [](CGame& g) { return g.Board()->Adviser().remaining < 24.0f; }, [](GameHarness&) {},
                "help_counting.png", 10});
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_TRUE(allFired);
}

// The blasting bonuses of long lines: TNT boxes, flash charges and clocks of the lowest
// and the highest levels rest on their tokens, go off when the tokens break, and each
// kind plays its own sound.
TEST(QuestRun, TntFlashAndTimeBonusesShowFireAndSoundTheirOwn)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "blast");
    std::vector<CRefPtr<CBonus>> placed;
    bool allFired = false;
    BonusesShowAndFire(script, placed,
                       {{kBonusTNT, 1, 1, 0}, {kBonusTNT, 6, 1, 3}, {kBonusFlash, 1, 4, 0}, {kBonusFlash, 6, 4, 3},
                        {kBonusTime, 3, 5, 0}, {kBonusTime, 4, 2, 3}},
                       "blast", allFired);
    // Two clocks again, alone on the board, and their twirls near the end of their
    // flight to the clock, their trails and stars strung out behind them.
    std::vector<CRefPtr<CBonus>> clocks;
    bool clocksFired = false;
    BonusesShowAndFire(script, clocks, {{kBonusTime, 2, 5, 0}, {kBonusTime, 5, 2, 3}}, "clock", clocksFired);
    script.Add({"the clocks' twirls in flight",
                [](CGame& g) {
                    const TimeSettings& t = GetBonusSettings().time;
                    const auto& list = g.Board()->BonusManager()->bonuses;
                    return std::any_of(list.begin(), list.end(), [&t](const CRefPtr<CBonus>& b) {
                        const CRefPtr<CBonusTime> clock = b.DynamicCast<CBonusTime>();
                        return clock && clock->twirl && clock->effectTime > t.preFlyTime + 0.75f * t.flyTime;
                    });
                },
                [](GameHarness&) {}, "clock_flight.png", 1});
    auto played = [](const CRefPtr<CSound>& sound) {
        return sound && std::any_of(sound->channels.begin(), sound->channels.end(), [](HCHANNEL c) { return c != 0; });
    };
    bool tnt = false, flash = false, clock = false;
    script.Add({"quit", [](CGame&) { return true; }, [&](GameHarness& g) {
                    const CSoundBank& bank = *g.Game()->SoundBank();
                    tnt = played(bank.TNT);
                    flash = played(bank.Flash);
                    clock = played(bank.Clock);
                    g.Post(WM_CLOSE);
                }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_TRUE(allFired);
    EXPECT_TRUE(clocksFired);
    EXPECT_TRUE(tnt);
    EXPECT_TRUE(flash);
    EXPECT_TRUE(clock);
}

TEST(QuestRun, FirstBonusLevelOpensAfterLevelFiveAndItsStarsCaughtByClicksWinAGoldenStar)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 4);
    QuestScript script(h);
    ContinueIntoLevel(script, 5, "bonus");
    // A short level 5: the run is about what follows it, not about how the tokens
    // happen to fall (the shop's effects draw from the same random numbers).
    script.Add({"a short level", [](CGame& g) { return Playing(g, 5); },
                [](GameHarness& g) { CPlayFieldTestState(*g.Game()->Board()).SetGemsToCollect(std::min(g.Game()->Board()->GemsToCollect(), 5)); }});
    script.Play("play level 5", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; }, "", 0);
    script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done) && QuestScript::FormShown(g, "Statistics"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
    int starsBefore = 0, wonBefore = 0;
    script.Add({"opener", [](CGame& g) { return g.flow.SubState() == kSubStateChallenge && QuestScript::FormShown(g, "Arcade"); },
                [&](GameHarness& g) {
                    starsBefore = g.Game()->Shop()->FreeStars();
                    wonBefore = g.Game()->Keeper().Statistics().wonChallenges;
                },
                "bonus_opener.png", 0});
    // A player clicks every star that has come well onto the screen.
    script.Add({"stars caught", QuestScript::CatchStars(h, script.Shot("bonus_running.png")), [](GameHarness&) {}});
    int starsAfter = 0, wonAfter = 0, caught = 0;
    // The star award has flown its star up and flashes its ring over the glow rows.
    script.Add({"verdict", [](CGame& g) { return g.PhaseIs(ChallengePhase::Won) && g.flow.StateTimer() > 1.6f; },
                [&](GameHarness& g) {
                    starsAfter = g.Game()->Shop()->FreeStars();
                    wonAfter = g.Game()->Keeper().Statistics().wonChallenges;
                    caught = g.Game()->Board()->AccuracyChallenge()->caughtCount;
                },
                "bonus_verdict.png", 0});
    script.Wait("map", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer) && g.flow.StateTimer() > 2.0f; },
                "bonus_map.png");
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(12000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(19, caught);
    EXPECT_EQ(wonBefore + 1, wonAfter);
    EXPECT_EQ(starsBefore + 1, starsAfter);
}

// The memory bonus level after level 11: three rounds of plates dealt, every
// pair found by clicks, and the golden star once all 58 tokens are in.
TEST(QuestRun, MemoryBonusLevelsPairsFoundByClicksWinAGoldenStar)
{
    GameHarness h;
    h.SetStep(40);  // coarser frames: the bonus level's timings are long beside them
    SaveQuestInShop(h, "Ada", 10);
    QuestScript script(h);
    int wonBefore = 0, starsBefore = 0, wonAfter = 0, starsAfter = 0;
    ContinueIntoBonusLevel(script, 11, "memory", "Memory", wonBefore, starsBefore);
    // A player who remembers every plate: a plate not found yet, then its partner.
    int nextClick = 0;
    bool runningShot = false;
    const std::string runningPath = (fs::current_path() / "memory_running.png").string();
    script.Add({"pairs found",
                [&h, &nextClick, &runningShot, runningPath](CGame& g) {
                    CMemoryChallenge* m = g.Board()->MemoryChallenge().Get();
                    if (g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost || !m)
                        return true;
                    if (!QuestScript::ClickNextPlate(h, *m, nextClick))
                        return false;
                    int32_t found = 0;
                    for (const std::vector<int32_t>& row : m->found)
                        found += int32_t(std::count(row.begin(), row.end(), 1));
                    if (m->round == 3 && found >= 12 && !runningShot)
                    {
                        runningShot = true;
                        h.SaveFrameAt(h.Tick() + 10, runningPath);
                    }
                    return false;
                },
                [](GameHarness&) {}});
    int collected = 0;
    script.Add({"all tokens in", [](CGame& g) { return g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost; },
                [&collected](GameHarness& g) { collected = g.Game()->Board()->MemoryChallenge()->collected; }, "", 0});
    VerdictWonThenQuit(script, "memory", wonAfter, starsAfter);
    EXPECT_EQ(0, script.Run(4000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(58, collected);
    EXPECT_EQ(wonBefore + 1, wonAfter);
    EXPECT_EQ(starsBefore + 1, starsAfter);
}

// The reaction bonus level after level 15: a stop during the pause is a miss
// that costs the five seconds its pop-up names; stops by Space, by clicks on the
// board and by the "Stop!" button the rules name, while a token shows, catch all twelve.
TEST(QuestRun, ReactionBonusLevelsTokensCaughtByStopsWinAGoldenStar)
{
    GameHarness h;
    h.SetStep(40);  // coarser frames: the bonus level's timings are long beside them
    SaveQuestInShop(h, "Ada", 14);
    QuestScript script(h);
    int wonBefore = 0, starsBefore = 0, wonAfter = 0, starsAfter = 0;
    ContinueIntoBonusLevel(script, 15, "reaction", "Blinker", wonBefore, starsBefore);
    float clockBefore = 0.0f, clockAfter = 0.0f;
    script.Add({"a stop with every plate closed",
                [](CGame& g) {
                    const CReactionChallenge* r = g.Board()->ReactionChallenge().Get();
                    return r && r->state == CReactionChallenge::kTurning && r->subState == CReactionChallenge::kTurningClosed;
                },
                [&clockBefore](GameHarness& h) {
                    clockBefore = h.Game()->PlayScreen().RemainingTime();
                    h.Key(VK_SPACE);
                },
                "", 0});
    script.Add(
        {"missed",
         [](CGame& g) { return g.Board()->ReactionChallenge()->subState == CReactionChallenge::kJudgingAfterMiss; },
         [&clockAfter](GameHarness& h) { clockAfter = h.Game()->PlayScreen().RemainingTime(); }, "reaction_miss.png", 8});
    int stops = 0, nextStop = 0;
    bool runningShot = false;
    const std::string runningPath = (fs::current_path() / "reaction_running.png").string();
    script.Add({"tokens caught",
                [&h, &stops, &nextStop, &runningShot, runningPath](CGame& g) {
                    CReactionChallenge* r = g.Board()->ReactionChallenge().Get();
                    if (g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost || !r)
                        return true;
                    if (h.Tick() < nextStop || !QuestScript::TokenShows(*r))
                        return false;
                    if (!runningShot)
                    {
                        runningShot = true;
                        h.SaveFrameAt(h.Tick() + 1, runningPath);
                        return false;
                    }
                    // Space, a click on the board or on the "Stop!" button; taken in turn.
                    nextStop = h.Tick() + 3;
                    switch (++stops % 3)
                    {
                    case 1:
                        h.Key(VK_SPACE);
                        break;
                    case 2:
                        QuestScript::ClickGame(h, 0.0f, 0.0f);
                        break;
                    default:
                        EXPECT_TRUE(QuestScript::ClickWidget(h, "Blinker", kIdReactionStop)) << "the Stop! button";
                        break;
                    }
                    return false;
                },
                [](GameHarness&) {}});
    int catches = 0;
    script.Add({"all caught", [](CGame& g) { return g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost; },
                [&catches](GameHarness& g) { catches = g.Game()->Board()->ReactionChallenge()->catches; }, "", 0});
    VerdictWonThenQuit(script, "reaction", wonAfter, starsAfter);
    EXPECT_EQ(0, script.Run(4000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    // Five seconds, and the few frames the stop took to be judged.
    EXPECT_LE(clockAfter, clockBefore - 5.0f);
    EXPECT_GE(clockAfter, clockBefore - 5.0f - 0.3f);
    EXPECT_EQ(12, catches);
    EXPECT_EQ(wonBefore + 1, wonAfter);
    EXPECT_EQ(starsBefore + 1, starsAfter);
}

// The attention bonus level after level 19: ten tries shuffled and answered by
// clicks on the plate that hides the token, one of them wrong; nine right
// answers win, and the game goes on to the map.
TEST(QuestRun, AttentionBonusLevelsTenTriesAnsweredByClicksWinAGoldenStar)
{
    GameHarness h;
    h.SetStep(40);  // coarser frames: the bonus level's timings are long beside them
    SaveQuestInShop(h, "Ada", 18);
    QuestScript script(h);
    int wonBefore = 0, starsBefore = 0, wonAfter = 0, starsAfter = 0;
    ContinueIntoBonusLevel(script, 19, "attention", "Thimbles", wonBefore, starsBefore);
    script.Add({"shuffling",
                [](CGame& g) {
                    const CAttentionChallenge* a = g.Board()->AttentionChallenge().Get();
                    return a && a->state == CAttentionChallenge::kShuffle && a->subState == CAttentionChallenge::kShuffleSwapping && a->swapsDone == 2 &&
                           a->timer > 0.3f;
                },
                [](GameHarness&) {}, "attention_shuffle.png", 0});
    int answered = 0, nextClick = 0;
    bool whereShot = false;
    const std::string wherePath = (fs::current_path() / "attention_where.png").string();
    script.Add({"tries answered",
                [&h, &answered, &nextClick, &whereShot, wherePath](CGame& g) {
                    CAttentionChallenge* a = g.Board()->AttentionChallenge().Get();
                    if (g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost || !a)
                        return true;
                    if (h.Tick() < nextClick || a->state != CAttentionChallenge::kChoose || a->plates.size() < 3)
                        return false;
                    if (!whereShot)
                    {
                        whereShot = true;
                        h.SaveFrameAt(h.Tick() + 1, wherePath);
                        return false;
                    }
                    // The fifth answer is wrong: a plate without the token.
                    const int32_t plate = ++answered == 5 ? 2 : CAttentionChallenge::kTokenPlate;
                    nextClick = h.Tick() + 3;
                    QuestScript::ClickGame(h, a->plates[size_t(plate)]->x, a->plates[size_t(plate)]->y);
                    return false;
                },
                [](GameHarness&) {}});
    int right = 0, tries = 0;
    script.Add({"judged", [](CGame& g) { return g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost; },
                [&right, &tries](GameHarness& g) {
                    right = g.Game()->Board()->AttentionChallenge()->rightAnswers;
                    tries = g.Game()->Board()->AttentionChallenge()->tryNumber;
                },
                "", 0});
    script.Add({"verdict", [](CGame& g) { return g.PhaseIs(ChallengePhase::Won) && g.flow.StateTimer() > 0.2f; },
                [&wonAfter, &starsAfter](GameHarness& g) {
                    wonAfter = g.Game()->Keeper().Statistics().wonChallenges;
                    starsAfter = g.Game()->Shop()->FreeStars();
                },
                "attention_verdict.png", 0});
    script.Wait("map", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer) && g.flow.StateTimer() > 1.0f; },
                "attention_map.png");
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(4000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(10, tries);
    EXPECT_EQ(9, right);
    EXPECT_EQ(10, answered);
    EXPECT_EQ(wonBefore + 1, wonAfter);
    EXPECT_EQ(starsBefore + 1, starsAfter);
}

// Totems the player owns stand beside the board; a match calls one to the centre and
// the next match of its colour unleashes it, after which it goes back to the panel.
TEST(QuestRun, OwnedTotemsStandBesideTheBoardAndTheirColourCallsAndUnleashesThem)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Totem", 1, 1);
    QuestScript script(h);
    // Every colour owned at level 1, as the shop leaves them after a star each: a
    // totem unleashed once is spent and flies back.
    ContinueIntoLevel(script, 2, "totems", [](CGame& g) {
        for (int32_t colour = 0; colour < kTotemColourCount; ++colour)
            g.Board()->Totems().SetLevel(colour, 1);
    });
    // The level lasts until the totem has come back, however the tokens fall.
    script.Add({"a long level", [](CGame& g) { return Playing(g, 2); },
                [](GameHarness& g) { CPlayFieldTestState(*g.Game()->Board()).SetGemsToCollect(1000); }});
    const auto panelShown = [](CGame& g) {
        for (int32_t colour = 0; colour < kTotemColourCount; ++colour)
        {
            const CRefPtr<const CTotem> t = g.Board()->Totems().TotemOf(colour);
            if (!t || t->m_mode != TotemMode::Panel || t->m_alpha < 1.0f)
                return false;
        }
        return Playing(g, 2);
    };
    script.Wait("totems on the panel", panelShown, "totems_panel.png");
    const auto atCentre = [](CGame& g) {
        const CTotemsManager& m = g.Board()->Totems();
        if (m.SelectedColour() < 0 || !m.Ready())
            return false;
        const CRefPtr<const CTotem> t = m.TotemOf(m.SelectedColour());
        return t && t->m_mode == TotemMode::Centre && t->m_state == TotemState::Idle && !t->m_lightShapes.empty();
    };
    script.Play("a match calls a totem", atCentre);
    script.Wait("the totem at the centre", atCentre, "totems_centre.png");
    script.Play("its colour again unleashes it",
                [](CGame& g) { return g.Board()->Counters().questTotals.GetInt(kCounterMatchEvents) > 0; });
    script.Wait(
        "back on the panel",
        [panelShown](CGame& g) { return g.Board()->Totems().SelectedColour() == -1 && panelShown(g); },
        "totems_back.png");
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(8000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
}

// Green, red and blue totems of level 2: a player after each colour in turn calls its
// totem with one match of the colour and unleashes it with the next; each acts on
// the board (rays to the gem tokens and gems flying to new ones, missiles blasting
// blocks, bolts breaking the steel laid on the board for them) and its phase ends.
// Each picture is taken while its effect is in full flight.
TEST(QuestRun, ChargedGreenRedAndBlueTotemsUnleashOnTheNextMatchOfTheirColour)
{
    GameHarness h;
    h.SetStep(20);
    // Only the three totems are owned: a match of another colour sends the called one
    // back without bringing a totem of its own.
    SaveQuestInShop(h, "Totem", 1, 1, [](CQuestSave& record) {
        const CShopItemTable items;
        for (size_t item = 0; item < record.shopValues.size(); ++item)
            if (items.kinds[item] == kShopItemTotem)
            {
                const int32_t colour = items.subIds[item];
                const bool owned = colour == kTotemGreen || colour == kTotemRed || colour == kTotemBlue;
                record.shopValues[item] = owned ? 2 : -1;
            }
    });
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "colours");
    std::array<int32_t, kTotemColourCount> levels{};
    script.Add({"a long level", [](CGame& g) { return Playing(g, 2); }, [&levels](GameHarness& g) {
                    // Gems to collect and to bring: rays find gem tokens, and new gems fly.
                    g.Game()->Board()->SetGemGoal(1000, 1000);
                    for (int32_t colour = 0; colour < kTotemColourCount; ++colour)
                        levels[size_t(colour)] = g.Game()->Board()->Totems().Level(colour);
                }});
    // Steel for the blue bolts: four tokens spread over the board, away from the totem.
    const std::array<std::pair<int32_t, int32_t>, 8> steelCells{
        {{1, 1}, {6, 0}, {4, 3}, {7, 6}, {2, 1}, {5, 0}, {3, 3}, {7, 5}}};
    constexpr size_t kSteelTokens = 4;
    const auto steelLeft = [](CGame& g) {
        int count = 0;
        for (int32_t r = 0; r < g.Board()->Rows(); ++r)
            for (int32_t c = 0; c < g.Board()->Columns(); ++c)
            {
                const CRefPtr<CCap>* cell = g.Board()->CellAt(c, r);
                count += cell && *cell && (*cell)->colour >= CCap::kSteel ? 1 : 0;
            }
        return count;
    };
    const auto laySteel = [&steelCells](CPlayField& board) {
        size_t laid = 0;
        for (const auto& at : steelCells)
        {
            const CRefPtr<CCap>* cell = board.CellAt(at.first, at.second);
            if (laid == kSteelTokens || !cell || !*cell || (*cell)->marked || (*cell)->held)
                continue;
            board.CapList().SetColour(*cell, CCap::kSteel);
            ++laid;
        }
        board.RebuildValueGrid();
    };
    int steelBefore = 0, steelAfter = -1;
    struct Colour
    {
        int32_t colour;
        const char* name;
        std::function<bool(CGame&)> showing; // the effect has begun to show
        int shotDelay;                       // ticks from then to its fullest
    };
    const auto totemOf = [](CGame& g, int32_t colour) { return g.Board()->Totems().TotemOf(colour).Get(); };
    const std::vector<Colour> colours{
        // The first steel token struck: its flash, while the other bolts still fly.
        {kTotemBlue, "blue", [&](CGame& g) { return steelLeft(g) < steelBefore; }, 3},
        // Rays on their way to the gem tokens, new gems in flight.
        {kTotemGreen, "green", [&](CGame& g) {
             const auto* t = static_cast<const CGreenTotem*>(totemOf(g, kTotemGreen));
             return t && !t->m_waitingForMatch && t->PhaseTime() >= 0.5f;
         }, 1},
        // The first missile burst: the others burst over the next few frames.
        {kTotemRed, "red", [&](CGame& g) {
             const auto* t = static_cast<const CRedTotem*>(totemOf(g, kTotemRed));
             return t && (t->m_state == TotemState::Active || t->m_state == TotemState::ActiveFull) &&
                    t->MissilesInFlight().size() < 4;
         }, 5},
    };
    int unleashedAt = 0;
    for (const Colour& c : colours)
    {
        const int32_t colour = c.colour;
        script.Add({std::string("after ") + c.name, [](CGame&) { return true; },
                    [&script, colour, &steelBefore, &steelLeft, &laySteel](GameHarness& g) {
                        script.wantedColour = colour;
                        if (colour != kTotemBlue)
                            return;
                        laySteel(*g.Game()->Board());
                        steelBefore = steelLeft(*g.Game());
                    }});
        script.Play(std::string(c.name) + " unleashed", [&h, &unleashedAt, colour](CGame& g) {
            const CRefPtr<const CTotem> t = g.Board()->Totems().TotemOf(colour);
            if (!t || (t->m_state != TotemState::Active && t->m_state != TotemState::ActiveFull))
                return false;
            unleashedAt = h.Tick();
            return true;
        });
        script.Add({std::string("the ") + c.name + " totem at work", c.showing, [](GameHarness&) {},
                    std::string("totem_") + c.name + ".png", c.shotDelay});
        script.Wait(std::string(c.name) + " done", [colour, &steelLeft, &steelAfter](CGame& g) {
            const CTotemsManager& m = g.Board()->Totems();
            const CRefPtr<const CTotem> t = m.TotemOf(colour);
            if (colour == kTotemBlue)
                steelAfter = steelLeft(g);
            return m.Ready() && t && t->m_state != TotemState::Active && t->m_state != TotemState::ActiveFull;
        });
    }
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(9000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_GT(unleashedAt, 0);
    EXPECT_EQ((std::array<int32_t, kTotemColourCount>{2, -1, 2, 2, -1, -1, -1}), levels);
    EXPECT_EQ(int(kSteelTokens), steelBefore);
    EXPECT_EQ(0, steelAfter) << "every steel token is struck";
}

// The shop shows each totem locked, offered or owned; the panel marks the colours not
// owned with silhouettes; and the white, yellow, orange and violet totems, each called
// and unleashed in turn, repaint tokens, fly their number and their time, and send bonuses.
TEST(QuestRun, TotemsShowByOwnershipAndTheWhiteYellowOrangeAndVioletOnesUnleash)
{
    GameHarness h;
    h.SetStep(20);
    // Items: 0 violet, 1 white, 2 blue, 3 yellow, 4 orange, 5 red, 9 green.
    SaveQuestInShop(h, "Totem", 11, 0, [](CQuestSave& record) {
        for (int item : {0, 1, 3, 4})
            record.shopValues[size_t(item)] = 1;
        record.shopValues[2] = -1;
        record.shopValues[5] = 0;
        record.shopValues[9] = 0;
    });
    QuestScript script(h);
    ContinueIntoLevel(script, 12, "totem_colours");
    script.Add({"a long level", [](CGame& g) { return Playing(g, 12); },
                [](GameHarness& g) { CPlayFieldTestState(*g.Game()->Board()).SetGemsToCollect(1000); }});
    script.Wait(
        "silhouettes on the panel",
        [](CGame& g) {
            const CTotemsManager& m = g.Board()->Totems();
            return Playing(g, 12) && m.PanelPictures().size() == 7 && m.PanelPictures().back()->alpha >= 1.0f;
        },
        "totem_colours_panel.png");
    struct Unleashing
    {
        int32_t colour;
        const char* name;
        std::function<bool(const CTotem&)> working;
        // A later moment worth a picture of its own ("<name>_later.png"), or none.
        std::function<bool(const CTotem&)> later;
    };
    // Drops of a landed stream fly from its cell.
    const auto splashing = [](const CTotem& t) {
        if (!t.m_particles)
            return false;
        for (const CRefPtr<CParticleSystem>& system : t.m_particles->systems)
        {
            const auto* spray = dynamic_cast<const CCollection2ParticleSystem*>(system.Get());
            if (spray && spray->liveCount > 0 && dynamic_cast<const CDropsSprayKeeper*>(spray->keeper.Get()))
                return true;
        }
        return false;
    };
    const Unleashing runs[] = {
        {kTotemWhite, "white", [](const CTotem& t) {
             const auto& streams = static_cast<const CWhiteTotem&>(t).m_activeStreams;
             return !streams.empty() && streams[0]->m_elapsed > 0.5f * streams[0]->m_duration; }, splashing},
        {kTotemYellow, "yellow", [](const CTotem& t) {
             const auto& y = static_cast<const CYellowTotem&>(t);
             return y.m_numberShape && y.m_timer > y.m_settings.numberStartTime + 0.2f; }, {}},
        {kTotemOrange, "orange", [](const CTotem& t) {
             const auto& o = static_cast<const COrangeTotem&>(t);
             return o.m_flyShape && o.m_flightTimer > 0.15f; }, {}},
        {kTotemViolet, "violet", [](const CTotem& t) {
             return static_cast<const CVioletTotem&>(t).m_effectStage == CVioletTotem::kEffectTaken; }, {}},
    };
    for (const Unleashing& run : runs)
    {
        const int32_t c = run.colour;
        // Called on a full, settled board.
        const auto ready = [](CGame& g) {
            const CTotemsManager& m = g.Board()->Totems();
            size_t live = 0;
            for (const auto& row : g.Board()->Cells())
                live += size_t(std::count_if(row.begin(), row.end(), [](const CRefPtr<CCap>& cap) { return cap && cap->active; }));
            return Playing(g, 12) && g.Board()->IsIdle(true) && live > 0 && m.Ready() && m.CallQueue().empty() &&
                   m.SelectedColour() == -1;
        };
        script.Add({std::string("call the ") + run.name + " totem", ready,
                    [c](GameHarness& g) { g.Game()->Board()->Totems().RequestTotem(c); }});
        script.Add({std::string("unleash the ") + run.name + " totem",
                    [c](CGame& g) {
                        const CTotemsManager& m = g.Board()->Totems();
                        const CRefPtr<const CTotem> t = m.TotemOf(c);
                        return m.SelectedColour() == c && m.Ready() && t && t->m_state == TotemState::Idle;
                    },
                    [c](GameHarness& g) { g.Game()->Board()->Totems().RequestTotem(c); }});
        const auto working = run.working;
        script.Wait(
            std::string("the ") + run.name + " totem at work",
            [c, working](CGame& g) {
                const CRefPtr<const CTotem> t = g.Board()->Totems().TotemOf(c);
                return t && t->m_mode == TotemMode::Centre && working(*t);
            },
            std::string("totem_colours_") + run.name + ".png");
        if (run.later)
        {
            const auto later = run.later;
            script.Wait(
                std::string("the ") + run.name + " totem later",
                [c, later](CGame& g) {
                    const CRefPtr<const CTotem> t = g.Board()->Totems().TotemOf(c);
                    return t && t->m_mode == TotemMode::Centre && later(*t);
                },
                std::string("totem_colours_") + run.name + "_later.png");
        }
        script.Wait(std::string("the ") + run.name + " totem back", ready);
    }
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
}

// The shop late in a quest, every item owned: the sand glass shows its dust and its
// seconds, and each bonus item shows the bonus as it looks at its level. Stars bought
// on the sand glass raise its note level by level (a screenshot of each).
TEST(QuestRun, ShopShowsTheSandGlassAndEveryBonusAtItsLevel)
{
    GameHarness h;
    h.SetStep(20);
    const std::array<int32_t, CShop::kItemCount> owned{{2, 1, 3, 4, 1, 2, 2, 0, 0, 3, 0, 1, 2, 3, 1, 2}};
    SaveQuestInShop(h, "Glass", 38, 0, [&owned](CQuestSave& record) {
        std::copy(owned.begin(), owned.end(), record.shopValues.begin());
        record.stars = 5;
    });
    std::vector<std::string> notes;
    std::array<int32_t, 6> bonusLevels{};
    int ticksShown = 0;
    QuestScript script(h);
    script.Add({"main menu", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    script.Add({"continue the saved quest", [](CGame& g) { return QuestScript::FormShown(g, "StartQuest"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "StartQuest", kIdContinueQuest); }});
    // Each level of the sand glass is looked at once its star has landed and the
    // bonuses have dropped into place, then one more star is bought.
    for (int level = 0; level <= 4; ++level)
    {
        script.Add({"sand glass at " + std::to_string(level),
                    [level](CGame& g) {
                        return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop") &&
                               g.Shop()->CountStars() == g.Shop()->FreeStars() && TestState(*g.Shop()).SandNote() &&
                               g.Shop()->ItemLevel(kShopItemSandGlass) == level;
                    },
                    [&, level](GameHarness& g) {
                        notes.push_back(TestState(*g.Game()->Shop()).SandNote()->text);
                        ticksShown = 0;
                        if (level == 0)
                            for (size_t k = 0; k < bonusLevels.size(); ++k)
                            {
                                const CRefPtr<CBonus>& b = TestState(*g.Game()->Shop()).BonusObjects()[k];
                                bonusLevels[k] = b ? b->level : -1;
                            }
                    },
                    "shop_glass_" + std::to_string(level) + ".png", 30});
        if (level < 4)
            script.Add({"buy a sand-glass star", [&ticksShown](CGame&) { return ++ticksShown > 32; },
                        [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopPlaceFirst + kShopItemSandGlass); }});
    }
    // The longest description (the violet totem's) ends above the time dial.
    script.Add({"describe the violet totem", [&ticksShown](CGame&) { return ++ticksShown > 32; },
                [](GameHarness& g) {
                    const CRefPtr<CKMWindow> plus = g.Game()->Ui()->List(FormId::Shop, 6)[0];
                    const float scale = 480.0f / 768.0f;
                    g.MoveMouse(int((plus->worldPosition.x + 512.0f) * scale), int((384.0f - plus->worldPosition.y) * scale));
                },
                "shop_description.png", 10});
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ((std::vector<std::string>{"10 sec", "15 sec", "20 sec", "25 sec", "30 sec"}), notes);
    for (size_t k = 0; k < bonusLevels.size(); ++k)
        EXPECT_EQ(owned[10 + k], bonusLevels[k]) << "bonus item " << 10 + k;
}

}  // namespace quest_run
