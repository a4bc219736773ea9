// A level's load draws its first frame once with the device warming up, so that the
// rasteriser compiles the level's states before its first picture shows. That draw must
// change nothing the player sees: the frames after the load are, pixel for pixel, those
// of the same run with the warm-up switched off, by the map's Play, by a quest continued
// inside its level and by a new quest's story closing over its first level. Screenshots
// of each are written to the test's working folder.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "game_harness.h"
#include "quest_run_steps.h"
#include "quest_script.h"
#include "backgrounds/BackgroundManager.h"
#include "game/Game.h"
#include "game/GamePhases.h"
#include "platform/d3d8/backend.h"
#include "saves/QuestSave.h"

namespace {

// The first frame after a level's load (the map's Play shows its title; a quest
// continued in its level shows it at once), and the frame a second later.
const char* const kShots[] = {"loaded", "one_second_on"};
// The loads a run shoots, as its files name them: a place's level entered by the map's
// Play and continued inside it; level 1 after a new quest's story.
const char* const kWaysIntoAPlace[] = {"play_", "continued_"};
const char* const kWayThroughTheStory[] = {"story_"};

using Shots = std::map<std::string, GameHarness::Frame>;

// The level's title is to show: its load is done (a new quest's story pages stand in the
// same state before it).
bool LevelLoaded(CGame& g, int level)
{
    const bool intro = g.flow.SubState() == kSubStateLevelIntro || g.flow.State() == kStateLevelIntro;
    return intro && g.LevelNumber() == level && g.PhaseIs(LevelIntroPhase::ShowTitle);
}

// Saves the frame shown just after the level's load, and the one 50 frames (a second) on.
// The tick of the load (0 before it), for the script to wait past both.
std::shared_ptr<int> ShootTheLoad(GameHarness& h, int level, const std::string& prefix)
{
    auto loadedAt = std::make_shared<int>(0);
    h.SaveFrameWhen([&h, level, loadedAt](CGame& g) {
        if (!LevelLoaded(g, level))
            return false;
        *loadedAt = h.Tick();
        return true;
    }, prefix + kShots[0] + ".png");
    h.SaveFrameWhen([&h, loadedAt](CGame&) { return *loadedAt > 0 && h.Tick() >= *loadedAt + 50; },
                    prefix + kShots[1] + ".png");
    return loadedAt;
}

// Waits until both frames of the load are shot.
void WaitForTheShots(QuestScript& script, GameHarness& h, const std::shared_ptr<int>& loadedAt)
{
    script.Wait("both frames shot", [&h, loadedAt](CGame&) { return *loadedAt > 0 && h.Tick() > *loadedAt + 50; });
}

// The frames the loads of `ways` shot (kShots each), by way and shot.
template <size_t kWays>
Shots ShotsOfTheLoads(const GameHarness& h, const std::string& prefix, const char* const (&ways)[kWays])
{
    Shots shots;
    for (const char* way : ways)
        for (const char* shot : kShots)
        {
            const std::string path = prefix + way + shot + ".png";
            for (const auto& [file, frame] : h.frames)
                if (file.size() >= path.size() && file.compare(file.size() - path.size(), path.size(), path) == 0)
                    shots[std::string(way) + shot] = frame;
        }
    return shots;
}

struct Place
{
    const char* name;
    int level;
    int32_t scene;
};

// The place's level entered by the map's Play, left in play once its record is kept,
// and continued inside it; with the warm-up on or off. The frames after each load.
Shots FramesAfterTheLoads(const Place& place, bool warmUp)
{
    platform::SetWarmUp(warmUp);
    GameHarness h;
    h.SetStep(20);
    SaveQuestInShop(h, "Ada", place.level - 1);
    const std::string prefix = std::string("warm_up_") + place.name + (warmUp ? "_on_" : "_off_");
    {
        const auto loadedAt = ShootTheLoad(h, place.level, prefix + "play_");
        QuestScript script(h);
        quest_run::ContinueIntoLevel(script, place.level, prefix);
        WaitForTheShots(script, h, loadedAt);
        const int level = place.level;
        script.Wait("the level's record kept", [level](CGame& g) {
            return g.QuestSave() && g.QuestSave()->level == level &&
                   g.QuestSave()->resumePoint == CQuestSave::kResumeInLevel;
        });
        script.Add({"left in play", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(6000));
        EXPECT_TRUE(script.Finished()) << place.name << " stuck at: " << script.Stuck();
    }
    {
        const auto loadedAt = ShootTheLoad(h, place.level, prefix + "continued_");
        QuestScript script(h);
        quest_run::ContinueSavedQuest(script);
        const int32_t scene = place.scene;
        script.Wait("back on the level's scene", [scene](CGame& g) { return g.Backgrounds()->currentScene == scene; });
        WaitForTheShots(script, h, loadedAt);
        script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
        EXPECT_EQ(0, script.Run(6000));
        EXPECT_TRUE(script.Finished()) << place.name << " stuck at: " << script.Stuck();
    }
    platform::SetWarmUp(true);
    return ShotsOfTheLoads(h, prefix, kWaysIntoAPlace);
}

// A new quest's story, the museum's scene drawn under its pages, closed over level 1;
// with the warm-up on or off. The frames after the load.
Shots FramesAfterTheStory(bool warmUp)
{
    platform::SetWarmUp(warmUp);
    GameHarness h;
    h.SetStep(20);
    MakeVeteran(h, "Ada");
    const std::string prefix = std::string("warm_up_museum_") + (warmUp ? "on_" : "off_");
    const auto loadedAt = ShootTheLoad(h, 1, prefix + kWayThroughTheStory[0]);
    QuestScript script(h);
    quest_run::NewQuestIntoLevelOne(script, h, prefix);
    WaitForTheShots(script, h, loadedAt);
    script.Add({"quit", [](CGame&) { return true; }, [](GameHarness& g) { g.Post(WM_CLOSE); }});
    EXPECT_EQ(0, script.Run(4000));
    EXPECT_TRUE(script.Finished()) << "story stuck at: " << script.Stuck();
    platform::SetWarmUp(true);
    return ShotsOfTheLoads(h, prefix, kWayThroughTheStory);
}

int Differing(const GameHarness::Frame& a, const GameHarness::Frame& b)
{
    if (a.pixels.size() != b.pixels.size())
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i];
    return n;
}

// Every frame of the loads shot without the warm-up is shot with it too, pixel for pixel
// the same.
template <size_t kWays>
void ExpectTheSameFrames(const std::string& what, const Shots& without, const Shots& with, const char* const (&ways)[kWays])
{
    for (const char* way : ways)
        for (const char* shot : kShots)
        {
            const std::string name = std::string(way) + shot;
            if (without.count(name) == 0 || with.count(name) == 0)
            {
                ADD_FAILURE() << what << ": " << name << " not shot";
                continue;
            }
            EXPECT_EQ(0, Differing(without.at(name), with.at(name))) << what << ", " << name;
        }
}

}  // namespace

// The treasury (its sun rays and the dust they light, drawn into pictures of its own) and
// the museum (its dust tile), each entered from the shop before it by the map's Play and
// continued inside the level: the frames after the load with the warm-up are those
// without it.
TEST(LoadWarmUp, TheFramesAfterALevelsLoadAreThoseOfALoadWithoutIt)
{
    const Place places[] = {{"treasury", 30, CBackgroundManager::kSceneTreasury},
                            {"museum", 2, CBackgroundManager::kSceneMuseum}};
    for (const Place& place : places)
    {
        const Shots without = FramesAfterTheLoads(place, false);
        const Shots with = FramesAfterTheLoads(place, true);
        ExpectTheSameFrames(place.name, without, with, kWaysIntoAPlace);
    }
}

// The commonest load, and one over a scene drawn before it: a new quest's story closing
// over level 1, the museum's dust drawn under its pages until the load warms up over them.
TEST(LoadWarmUp, TheFramesAfterTheStorysLoadAreThoseOfALoadWithoutIt)
{
    const Shots without = FramesAfterTheStory(false);
    const Shots with = FramesAfterTheStory(true);
    ExpectTheSameFrames("story", without, with, kWayThroughTheStory);
}
