// What the real program shows around the board, offscreen with a fixed frame time: the
// hall of trophies and its awards, the effects over the panels, a broken lock's pieces,
// the scenes of each location; and the game still starting and playing with tuning
// values at their extremes.
// Screenshots of each step are written to the test's working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game_harness.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "backgrounds/BackgroundManager.h"
#include "board/Terminator.h"
#include "effects/SpellsParticleSystem.h"
#include "engine/DataFolders.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "render/Texture.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "tests/field/play_field_test_state.h"
#include "tests/game/statistics_test_state.h"
#include "totems/TotemsManager.h"
#include "ui/CommandIds.h"

namespace fs = std::filesystem;

namespace quest_run {

namespace {

// A widget's rectangle in game units (its world position is its centre).
struct Box
{
    float left, right, bottom, top;
    bool Overlaps(const Box& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
};

Box BoxOf(const CKMWindow& w)
{
    return {w.worldPosition.x - w.baseSize.w / 2, w.worldPosition.x + w.baseSize.w / 2, w.worldPosition.y - w.baseSize.h / 2,
            w.worldPosition.y + w.baseSize.h / 2};
}

}  // namespace

// The hall of trophies over a level: earned trophies stand out from the empty places,
// and the description under the mouse sits on its own plate, clear of the other
// trophies' names. The board and the black backdrop behind the hall's picture are not
// drawn: a frame of the hall covers little more than the screen once.
TEST(QuestRun, TheTrophyHallShowsWhatIsEarnedAndItsDescriptionOnAPlate)
{
    GameHarness h;
    h.SetStep(20);
    h.TraceSavedFrames();
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "hall");
    script.closeTrophies = false;
    script.Add({"open the hall", [](CGame& g) { return Playing(g, 2) && g.Board()->IsIdle(true); }, [](GameHarness& g) {
                    CTrophies& trophies = *g.Game()->Trophies();
                    const int earned[9] = {2, 1, 3, 0, 2, 0, 1, 0, 3};
                    for (int t = 0; t < 9; ++t)
                        trophies.levels[size_t(t)] = trophies.displayedLevels[size_t(t)] = earned[t];
                    g.Game()->ShowTrophies(1);
                }});
    std::vector<std::string> overlaps;
    for (int t : {0, 2, 4, 8})
    {
        const std::string shot = "hall_hover" + std::to_string(t) + ".png";
        script.Add({"hover " + std::to_string(t), [](CGame& g) { return QuestScript::FormShown(g, "Trophies"); },
                    [t](GameHarness& g) {
                        const CRefPtr<CKMWindow> icon = g.Game()->TrophyScreen().LevelIcon(t, g.Game()->Trophies()->displayedLevels[size_t(t)]);
                        g.MoveMouse(static_cast<int>(320 + icon->worldPosition.x * 0.625f),
                                    static_cast<int>(240 - icon->worldPosition.y * 0.625f));
                    }, shot, 4});
        script.Add({"described " + std::to_string(t), [](CGame&) { return true; }, [t, &overlaps](GameHarness& g) {
                        CGame& game = *g.Game();
                        const WidgetList& rows = game.Ui()->List(FormId::Trophies, 0);
                        for (const CRefPtr<CKMWindow>& row : rows)
                        {
                            if (!row->visible)
                                continue;
                            for (int other = 0; other < 9; ++other)
                                for (const CRefPtr<CKMWindow>& label : game.Ui()->Group(FormId::Trophies, 9 + other).widgets)
                                    if (other != t && BoxOf(*row).Overlaps(BoxOf(*label)))
                                        overlaps.push_back(std::to_string(t) + " over " + std::to_string(other));
                        }
                        EXPECT_TRUE(rows[0]->visible) << "no description for trophy " << t;
                    }});
    }
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(3000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_TRUE(overlaps.empty()) << overlaps.front();
    for (int t : {0, 2, 4, 8})
    {
        const std::string shot = script.Shot("hall_hover" + std::to_string(t) + ".png");
        ASSERT_EQ(1u, h.screensCovered.count(shot)) << shot;
        EXPECT_LT(h.screensCovered[shot], 1.5) << shot;
    }
}

// How many pixels of a ring round a point of the board changed (by more than `threshold`
// in a colour) between two saved frames: the pieces a lock throws off darken what lies
// round the token.
int ChangedAround(const GameHarness::Frame& before, const GameHarness::Frame& after, float x, float y, float inner,
                  float outer, int threshold = 48)
{
    if (before.width != after.width || before.height != after.height || before.width < 1)
        return -1;
    // Board units: 1024 x 768, centred and y up.
    const float sx = float(after.width) / 1024.0f, sy = float(after.height) / 768.0f;
    const float cx = (x + 512.0f) * sx, cy = (384.0f - y) * sy;
    int changed = 0;
    for (int py = std::max(0, int(cy - outer * sy)); py < std::min(after.height, int(cy + outer * sy) + 1); ++py)
        for (int px = std::max(0, int(cx - outer * sx)); px < std::min(after.width, int(cx + outer * sx) + 1); ++px)
        {
            const float d = std::hypot((float(px) - cx) / sx, (float(py) - cy) / sy);
            if (d < inner || d > outer)
                continue;
            const uint32_t a = before.pixels[size_t(py * after.width + px)], b = after.pixels[size_t(py * after.width + px)];
            int most = 0;
            for (int shift : {0, 8, 16})
                most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            changed += most > threshold ? 1 : 0;
        }
    return changed;
}

// A locked token whose lock breaks throws the lock's pieces round it, on an early
// level and on a later one with totems standing beside the board.
TEST(QuestRun, ABrokenLockThrowsItsPiecesOnEveryLevel)
{
    struct Case
    {
        int savedAfter;
        const char* name;
        std::vector<int> totemItems;  // items 1 white, 9 green
    };
    const Case cases[] = {{1, "lock_level2", {}}, {11, "lock_level12", {1, 9}}};
    for (const Case& c : cases)
    {
        GameHarness h;
        h.SetStep(20);
        SaveQuestInShop(h, "Lock", c.savedAfter, kShopAsPlayed, [&c](CQuestSave& record) {
            for (int item : c.totemItems)
                record.shopValues[size_t(item)] = 1;
        });
        QuestScript script(h);
        const int level = c.savedAfter + 1;
        const std::string name = c.name;
        ContinueIntoLevel(script, level, name);
        CRefPtr<CCap> token;
        Vec3 centre{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        int lockedAt = 0, burstAt = 0;
        const std::string before = script.Shot(name + "_before.png"), after = script.Shot(name + "_burst.png");
        script.Add({"a long level", [level](CGame& g) { return Playing(g, level); },
                    [](GameHarness& g) { CPlayFieldTestState(*g.Game()->Board()).SetGemsToCollect(1000); }});
        // A token in the board's middle gets a lock while the board rests.
        script.Add(
            {"a locked token",
             [level](CGame& g) { return Playing(g, level) && g.Board()->IsIdle(true) && g.Board()->Totems().Ready(); },
             [&](GameHarness& g) {
                 const CRefPtr<CCap>* cell = g.Game()->Board()->CellAt(3, 4);
                 ASSERT_TRUE(cell && *cell);
                 token = *cell;
                 token->SetLockCount(1);
                 lockedAt = g.Tick();
             }});
        script.Add({"the lock shown", [&](CGame&) { return h.Tick() >= lockedAt + 4; },
                    [&](GameHarness& g) {
                        g.SaveFrameWhen([](CGame&) { return true; }, before);
                    }});
        script.Add({"the lock breaks", [&](CGame&) { return h.frames.count(before) > 0; },
                    [&](GameHarness& g) {
                        centre = TokenCentre(*token);
                        radius = token->radius;
                        g.Game()->Board()->RemoveSingleToken(token, 0, CTerminator::kAddNormal, true);
                        g.SaveFrameWhen([&](CGame&) {
                            if (token->lockCount == 0 && burstAt == 0)
                                burstAt = h.Tick();
                            return burstAt > 0 && h.Tick() >= burstAt + 3;
                        }, after);
                    }});
        script.Wait("its pieces fly", [&](CGame&) { return h.frames.count(after) > 0; });
        script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(3000)) << c.name;
        ASSERT_TRUE(script.Finished()) << c.name << " stuck at: " << script.Stuck();
        const int changed = ChangedAround(h.frames[before], h.frames[after], centre.x, centre.y, radius * 1.1f, radius * 2.2f);
        EXPECT_GE(changed, 200) << c.name << ": the pieces round the token";
    }
}

// The effects of the panels around a level show over their forms: the sparkle of the map
// spot the flag has passed, the pop of a statistics row, the burst of a new best score
// and the ring of a life earned by the score. Each is looked at in two frames a tick
// apart while it shows, round the effect: the panel under it stands still, so the pixels
// that differ there are the effect's own.
TEST(QuestRun, ThePanelsPopsSparkleBurstAndExtraLifeShowOverTheirForms)
{
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    struct Look
    {
        std::string name;
        Vec3 at;
        float radius;
        int tick;
    };
    std::vector<Look> looks;
    // The frames `ticks` and one more after now.
    const auto look = [&looks, &script](GameHarness& g, const std::string& name, const Vec3& at, float radius, int ticks) {
        looks.push_back({name, at, radius, g.Tick() + ticks});
        g.SaveFrameAt(g.Tick() + ticks, script.Shot("atop_" + name + ".png"));
        g.SaveFrameAt(g.Tick() + ticks + 1, script.Shot("atop_" + name + "_next.png"));
    };
    const auto looked = [&looks, &h](CGame&) { return !looks.empty() && h.Tick() > looks.back().tick + 3; };
    ContinueAndSpendTheStar(script, "atop", [](GameHarness& g) { QuestScript::ClickWidget(g, "Shop", kIdShopDone); });
    // Level 2 is the second spot of the first stage: the flag passes the first on its way.
    script.Add({"flag arrived", [](CGame& g) { return g.flow.SubState() == kSubStateMap && g.PhaseIs(MapPhase::FlagArrived); },
                [&look](GameHarness& g) {
                    const CRefPtr<CKMWindow> passed = g.Game()->Ui()->List(FormId::Map, 6)[0];
                    look(g, "map_sparkle", passed->localPosition, 56.0f, 12);
                }, "", 0});
    script.Add({"play", looked, [](GameHarness& g) { QuestScript::ClickWidget(g, "Map", kIdMapPlay); }, "", 0});
    script.Add({"no gems left to collect", [](CGame& g) { return Playing(g, 2); },
                [](GameHarness& g) { CPlayFieldTestState(*g.Game()->Board()).SetGemsToCollect(0); }, "", 0});
    script.Play("won by a move", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; }, "", 0);
    // A new best score, and a life for the points of this level (the quest's levels show
    // their lives as icons and give none for points: the level is made one that does).
    int lives = 0;
    script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::RevealHeader); },
                [&lives](GameHarness& g) {
                    StatisticsTestState::Summary(g.Game()->StatisticsScreen()).newBestScore = 1;
                    g.Game()->LevelParams().flagA = 0;
                    g.Game()->LevelParams().scoreLimit = 1;
                    lives = g.Game()->Keeper().Lives();
                }, "", 0});
    script.Add({"time bonus row", [](CGame& g) { return g.PhaseIs(StatisticsPhase::PauseAfterScore); }, [&look](GameHarness& g) {
                    const CRefPtr<CKMWindow> label = g.Game()->Ui()->Widget(FormId::Statistics, 3);
                    const CRefPtr<CKMWindow> value = g.Game()->Ui()->Widget(FormId::Statistics, 4);
                    Vec3 at = label->worldPosition;
                    at.x = 0.5f * (at.x + value->worldPosition.x);
                    look(g, "statistics_pop", at, 0.5f * (value->worldPosition.x - label->worldPosition.x), 3);
                }, "", 0});
    script.Add({"extra life", [&lives](CGame& g) { return g.Keeper().Lives() > lives; }, [&look](GameHarness& g) {
                    const CRefPtr<CKMWindow> label = g.Game()->Ui()->Widget(FormId::Quest, 7);
                    Vec3 at = label->worldPosition;
                    at.x -= label->baseSize.w * 0.5f - 8.0f;
                    look(g, "extra_life", at, 64.0f, 5);
                }, "", 0});
    script.Add({"new best score", [](CGame& g) { return g.PhaseIs(StatisticsPhase::HoldNewBestScore) && g.flow.StateTimer() >= 0.6f; },
                [&look](GameHarness& g) { look(g, "new_best", g.Game()->Ui()->Widget(FormId::Statistics, 8)->worldPosition, 160.0f, 1); },
                "", 0});
    script.Add({"quit", looked, [](GameHarness& g) { g.Post(WM_CLOSE); }, "", 0});
    EXPECT_EQ(0, script.Run(4000));
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    ASSERT_EQ(4u, looks.size());
    for (const Look& l : looks)
    {
        const int changed = ChangedAround(h.frames[script.Shot("atop_" + l.name + ".png")],
                                          h.frames[script.Shot("atop_" + l.name + "_next.png")], l.at.x, l.at.y, 0.0f,
                                          l.radius, 4);
        EXPECT_GE(changed, 100) << l.name << " is hidden under its form";
    }
}

// An award in the Hall of Trophies flies onto its place trailing sparks all the way
// and lands with a spinning sparkle, both over the hall: each effect's draws come
// after the hall's wall and change pixels, the trail's until the award lands.
TEST(QuestRun, TheTrophyAwardsTrailAndSparkleShowOverTheHall)
{
    GameHarness h;
    h.SetStep(20);
    h.TraceSavedFrames();
    SaveQuestInShop(h, "Ada", 1);
    QuestScript script(h);
    ContinueIntoLevel(script, 2, "award");
    script.closeTrophies = false;
    CRefPtr<CTexture> trail, sparkle;
    int starsAtTheEnd = 0;
    script.Add({"an award in the hall", [](CGame& g) { return Playing(g, 2) && g.Board()->IsIdle(true); },
                [&trail, &sparkle](GameHarness& g) {
                    trail = g.Game()->TrophyScreen().spellTexture;
                    sparkle = g.Game()->TrophyScreen().sparkleTexture;
                    g.Game()->Trophies()->QueueAward(2, 1);
                    g.Game()->ShowTrophies(1);
                }, "award_opening.png", 4});
    script.Add({"flying", [](CGame& g) {
                    const CTrophyScreen& screen = g.TrophyScreen();
                    return screen.awardShape && screen.phase == TrophyAwardPhase::Flying && screen.timer >= 0.75f;
                }, [](GameHarness&) {}, "award_trail.png", 1});
    script.Add({"about to land", [](CGame& g) {
                    const CTrophyScreen& screen = g.TrophyScreen();
                    return screen.awardShape && screen.phase == TrophyAwardPhase::Flying &&
                           screen.timer >= g.Trophies()->pompaTime - 0.15f;
                }, [&starsAtTheEnd](GameHarness& g) {
                    // Stars born in the last tenth of a second, still by the award.
                    const CTrophyScreen& screen = g.Game()->TrophyScreen();
                    const CRefPtr<CSpellsParticleSystem> spells = screen.awardEffect.DynamicCast<CSpellsParticleSystem>();
                    const Vec3 at = screen.awardShape->position;
                    for (size_t i = 0; spells && i < spells->particles.size(); ++i)
                    {
                        const CSpell& spell = spells->particles[i];
                        const float dx = spell.position.x - at.x, dy = spell.position.y - at.y;
                        starsAtTheEnd += spell.alive && dx * dx + dy * dy < 20.0f * 20.0f ? 1 : 0;
                    }
                }, "award_trail_end.png", 1});
    script.Add({"landed", [](CGame& g) { return g.TrophyScreen().phase == TrophyAwardPhase::Landed && g.TrophyScreen().timer >= 0.1f; },
                [](GameHarness&) {}, "award_sparkle.png", 1});
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }, "", 4});
    EXPECT_EQ(0, script.Run(3000));
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    ASSERT_TRUE(trail && sparkle);
    // The pixels the texture's draws changed after the last draw over the whole screen.
    const auto shownOverTheHall = [&h, &script](const char* shot, const CRefPtr<CTexture>& texture) {
        const std::vector<GameHarness::Draw>& draws = h.draws[script.Shot(shot)];
        const std::string& file = texture->fileName;
        const std::string picture = file.substr(file.find_last_of("/\\") + 1);
        // The wall's picture, drawn around the icons on it that paint their part over.
        size_t wall = draws.size();
        for (size_t i = 0; i < draws.size(); ++i)
            wall = draws[i].pictures.rfind("Trophies.jpg", 0) == 0 ? i : wall;
        uint64_t changed = 0;
        for (size_t i = wall + 1; wall < draws.size() && i < draws.size(); ++i)
            changed += draws[i].pictures.rfind(picture, 0) == 0 ? draws[i].changed : 0;
        EXPECT_LT(wall, draws.size()) << shot << ": the hall's wall is drawn";
        return changed;
    };
    EXPECT_GE(shownOverTheHall("award_trail.png", trail), 100u) << "the trail";
    EXPECT_GE(shownOverTheHall("award_trail_end.png", trail), 100u) << "the trail at the end of the flight";
    EXPECT_GE(starsAtTheEnd, 3) << "new stars leave the award as it lands";
    EXPECT_GE(shownOverTheHall("award_sparkle.png", sparkle), 100u) << "the sparkle";
}

// The museum's, the jungle's and the valley's levels each stand on their own living
// picture: the scene switches with the location and moves on from frame to frame, and
// the gems of the location's levels already won are lit on it.
TEST(QuestRun, LevelsOfEachLocationStandOnTheirScene)
{
    struct Case
    {
        int level;
        int32_t scene;
        const char* prefix;
    } cases[] = {{3, CBackgroundManager::kSceneMuseum, "scene_museum"},
                 {8, CBackgroundManager::kSceneJungle, "scene_jungle"},
                 {14, CBackgroundManager::kSceneValley, "scene_valley"}};
    const auto ornamentsOf = [](CGame& g) -> const CProgressOrnaments& {
        CBackgroundManager& b = *g.Backgrounds();
        return b.currentScene == CBackgroundManager::kSceneMuseum   ? b.Museum().ornaments
               : b.currentScene == CBackgroundManager::kSceneJungle ? b.Jungle().ornaments
                                                                    : b.Valley().ornaments;
    };
    for (const Case& c : cases)
    {
        GameHarness h;
        h.SetStep(20);
        SaveQuestInShop(h, "Ada", c.level - 1);
        QuestScript script(h);
        ContinueIntoLevel(script, c.level, c.prefix);
        const int32_t scene = c.scene;
        script.Wait("the scene shown", [scene](CGame& g) { return g.Backgrounds()->currentScene == scene; });
        // The third level of each location: the two won before it have their gems, rays
        // and flares lit.
        script.Wait("two gems lit", [ornamentsOf](CGame& g) {
            const CProgressOrnaments& o = ornamentsOf(g);
            if (o.Stage() != 2 || o.GemShapes() != 2)
                return false;
            for (size_t i = 0; i < 2; ++i)
                if (o.Gem(i)->alpha < 1.0f || o.Ray(i)->alpha < 1.0f || o.Flare(i)->alpha < 1.0f)
                    return false;
            return true;
        }, std::string(c.prefix) + "_lit.png");
        // Two more looks, two and four seconds on: dust, mist, glints, clouds and rays move.
        int frames = 0;
        script.Wait("two seconds on", [&frames](CGame&) { return ++frames > 100; }, std::string(c.prefix) + "_2s.png");
        script.Wait("four seconds on", [&frames](CGame&) { return ++frames > 200; }, std::string(c.prefix) + "_4s.png");
        script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(4000)) << c.prefix;
        EXPECT_TRUE(script.Finished()) << c.prefix << " stuck at: " << script.Stuck();
        EXPECT_EQ(std::string::npos, h.Log().find("Error loading background textures")) << c.prefix;
        EXPECT_EQ(std::string::npos, h.Log().find("JungleFlashMask.bmp")) << c.prefix;
    }
}

namespace {

// A game folder whose tuning files hold `extreme` in place of every number (values made
// only of numbers) of the keys `only` names, or of every key but "ElementsCount" of the
// quest frame when it names none; everything else links to the build's game folder.
std::string GameWithExtremeTuning(const std::string& name, const std::string& extreme,
                                  const std::set<std::string>& only = {})
{
    const fs::path root = fs::path(::testing::TempDir()) / ("extreme_tuning_" + name);
    fs::remove_all(root);
    const fs::path game(ORB_GAME_DIR);
    fs::create_directories(root / "Data" / "Config");
    for (const auto& e : fs::directory_iterator(game))
        if (e.path().filename() != "Data")
            fs::create_symlink(e.path(), root / e.path().filename());
    for (const auto& e : fs::directory_iterator(game / "Data"))
        if (e.path().filename() != "Config")
            fs::create_symlink(e.path(), root / "Data" / e.path().filename());
    for (const auto& e : fs::directory_iterator(game / "Data" / "Config"))
    {
        std::ifstream in(e.path());
        std::ofstream out(root / "Data" / "Config" / e.path().filename());
        std::string line;
        while (std::getline(in, line))
        {
            const size_t eq = line.find('=');
            const std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
            const bool numbers = !value.empty() && value.find_first_not_of("0123456789.- \r\t") == std::string::npos &&
                                 value.find_first_of("0123456789") != std::string::npos;
            const bool chosen = only.empty() ? key != "ElementsCount" : only.count(key) > 0;
            if (numbers && chosen)
            {
                std::string wild;
                for (size_t at = 0; (at = value.find_first_of("0123456789", at)) != std::string::npos;)
                {
                    wild += (wild.empty() ? "" : " ") + extreme;
                    at = value.find_first_not_of("0123456789.-", at);
                    if (at == std::string::npos)
                        break;
                }
                line = key + "=" + wild;
            }
            out << line << "\n";
        }
    }
    return root.string();
}

const struct
{
    const char* name;
    const char* value;
} kExtremes[] = {{"huge", "99999999999"}, {"negative", "-99999999999"}, {"nan", "nan"}};

// How the log names a value of the extreme that the game could not use.
std::string CorrectionOf(const char* extreme)
{
    return std::string(extreme) == "nan" ? "Tuning value not a number: " : "Tuning value out of range: ";
}

}  // namespace

// Tuning files whose every number is huge, hugely negative or not a number: the game
// starts and shows the player's first screen, and the values it could not use are named
// in the log.
TEST(QuestRun, ExtremeTuningValuesStillStartTheGame)
{
    for (const auto& extreme : kExtremes)
    {
        GameHarness h(GameWithExtremeTuning(extreme.name, extreme.value));
        h.SetStep(20);
        QuestScript script(h);
        script.Add({"new profile", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "NewProfile"); },
                    [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(6000)) << extreme.name;
        EXPECT_TRUE(script.Finished()) << extreme.name << " stuck at: " << script.Stuck();
        EXPECT_NE(std::string::npos, h.Log().find(CorrectionOf(extreme.name))) << extreme.name;
        fs::remove_all(fs::path(::testing::TempDir()) / (std::string("extreme_tuning_") + extreme.name));
    }
}

// The foliage's grid at its finest and its ripple at its widest, together: each of the
// grid's parts once read the whole elements picture, and the start ran for hours.
TEST(QuestRun, FoliageGridAndRippleAtTheirClampsTogetherStillStartTheGame)
{
    GameHarness h(GameWithExtremeTuning("foliage", "99999999999", {"FoliageCells", "FoliageTNoise"}));
    h.SetStep(20);
    QuestScript script(h);
    script.Add({"new profile", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "NewProfile"); },
                [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(6000));
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_NE(std::string::npos, h.Log().find("Tuning value out of range: Background.cfg FoliageCells=")) << h.Log();
    fs::remove_all(fs::path(::testing::TempDir()) / "extreme_tuning_foliage");
}

namespace {

// A new player's first quest: the name, the intro's pages, level 1 played to its end,
// its statistics and the shop after it, where the window is closed.
void PlayTheFirstLevelIntoTheShop(QuestScript& script)
{
    script.Add({"new profile", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "NewProfile"); },
                [](GameHarness& g) {
                    for (char c : std::string("Wild"))
                        g.Post(WM_CHAR, static_cast<WPARAM>(c));
                    g.Key(VK_RETURN);
                }});
    script.Add({"new quest", [](CGame& g) { return g.flow.State() == kStateMenus && QuestScript::FormShown(g, "MainMenu"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "MainMenu", kIdQuest); }});
    for (int page = 0; page < 9; ++page)
        script.Add({"intro page", [](CGame& g) { return g.flow.State() != kStateLevelIntro || !g.PhaseIs(LevelIntroPhase::IntroPagesShown) || QuestScript::FormShown(g, "Intro"); },
                    [](GameHarness& g) {
                        if (g.Game()->flow.State() == kStateLevelIntro && g.Game()->PhaseIs(LevelIntroPhase::IntroPagesShown))
                            QuestScript::ClickGame(g, 0.0f, 0.0f);
                    }});
    script.Wait("level 1 starts", [](CGame& g) { return Playing(g, 1); });
    script.Play("play level 1", [](CGame& g) { return g.flow.SubState() == kSubStateLevelComplete; });
    script.Add({"statistics", [](CGame& g) { return g.flow.SubState() == kSubStateStatistics && g.PhaseIs(StatisticsPhase::Done) && QuestScript::FormShown(g, "Statistics"); },
                [](GameHarness& g) { QuestScript::ClickWidget(g, "Statistics", kIdStatisticsContinue); }});
    script.Add({"after the level", [](CGame& g) { return g.flow.SubState() == kSubStateAfterLevel && g.PhaseIs(AfterLevelPhase::WaitForPlayer); },
                [](GameHarness& g) { QuestScript::ClickGame(g, 0.0f, 0.0f); }});
    script.Add({"shop", [](CGame& g) { return g.flow.SubState() == kSubStateShop && g.Shop()->FullyShown() && QuestScript::FormShown(g, "Shop"); },
                [](GameHarness& g) { g.Post(WM_CLOSE); }});
}

}  // namespace

// The gems' flight time and the shop stars' depth at their extremes: the first level
// is still played to its end and its shop opens.
TEST(QuestRun, ExtremeGemFlightAndStarDepthStillEndALevel)
{
    for (const auto& extreme : kExtremes)
    {
        GameHarness h(GameWithExtremeTuning(std::string("flight_") + extreme.name, extreme.value,
                                            {"FlyTime", "StarsZOrderShift"}));
        h.SetStep(20);
        QuestScript script(h);
        PlayTheFirstLevelIntoTheShop(script);
        EXPECT_EQ(0, script.Run(12000)) << extreme.name;
        EXPECT_TRUE(script.Finished()) << extreme.name << " stuck at: " << script.Stuck();
        fs::remove_all(fs::path(::testing::TempDir()) / (std::string("extreme_tuning_flight_") + extreme.name));
    }
}

// The display settings of the options file (copied to the new player's folder on the
// first start) and the sizes, depths, counts and switches of the quest screen and the
// shop at their extremes: the game opens a window it can show, plays the first level
// to its end into the shop, names what it pinned in the log, and writes back display
// settings a screen can take.
TEST(QuestRun, ExtremeDisplayAndLayoutValuesStillEndALevel)
{
    const std::set<std::string> keys = {"Adapter", "ColorMode", "FullScreen", "Width", "Height", "VideoSync",
                                        "StarsZOrderShift", "SandboxFrontZOrderShift", "SandboxSegments",
                                        "GemsTextCharSize", "SandboxDustSize", "StarTailSize", "StubHaloSize",
                                        "SandboxFrontSize", "StarsSrcPanel", "DisabledAlpha", "ZOrder"};
    for (const auto& extreme : kExtremes)
    {
        GameHarness h(GameWithExtremeTuning(std::string("display_") + extreme.name, extreme.value, keys));
        h.SetStep(20);
        h.SaveFrameWhen([](CGame& g) { return Playing(g, 1); }, std::string("extreme_display_") + extreme.name + ".png");
        QuestScript script(h);
        PlayTheFirstLevelIntoTheShop(script);
        EXPECT_EQ(0, script.Run(12000)) << extreme.name;
        EXPECT_TRUE(script.Finished()) << extreme.name << " stuck at: " << script.Stuck();
        const std::string log = h.Log();
        EXPECT_NE(std::string::npos, log.find(CorrectionOf(extreme.name) + "Options.ini Width=")) << extreme.name;
        EXPECT_NE(std::string::npos, log.find(CorrectionOf(extreme.name) + "Skin.cfg StarsZOrderShift=")) << extreme.name;
        ASSERT_EQ(1u, h.frames.size()) << extreme.name;
        const GameHarness::Frame& frame = h.frames.begin()->second;
        EXPECT_GE(frame.width, 640) << extreme.name;
        EXPECT_LE(frame.width, kLargestScreenSide) << extreme.name;
        const std::string options = (fs::path(h.GameUserFolder()) / "Data" / "Config" / "Options.ini").string();
        for (const char* side : {"Width", "Height"})
        {
            const int32_t written = int32_t(GetPrivateProfileIntA("Settings", side, -1, options.c_str()));
            EXPECT_GE(written, 480) << extreme.name << " " << side;
            EXPECT_LE(written, kLargestScreenSide) << extreme.name << " " << side;
        }
        fs::remove_all(fs::path(::testing::TempDir()) / (std::string("extreme_tuning_display_") + extreme.name));
    }
}

}  // namespace quest_run
