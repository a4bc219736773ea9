// The trophy screen on the shipped Trophies form: an award spirals in from one icon
// width to the right at four times the icon's size, counts when it lands, and leaves
// the pending list after its afterglow; awards play one after the other; applying
// them at once ends the animation; the background drifts and wraps once, and its
// shelves stay under the trophies' feet.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "board/LevelParams.h"
#include "effects/ParticleEnvironment.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/SpellsParticleSystem.h"
#include "engine/StringTable.h"
#include "game/TrophyScreen.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "render/Font.h"
#include "screens/Interface.h"
#include "ui/KMStatic.h"
#include "hud/QuestLayout.h"
#include "tests/screens/interface_fixture.h"
#include "tests/support/generated_picture.h"

namespace {

using namespace screens_test;
namespace fs = std::filesystem;

class TrophyScreen : public ShippedInterfaceTest
{
protected:
    void SetUp() override
    {
        MakeShippedInterface(TestName());
        if (IsSkipped())
            return;
        ASSERT_EQ(1, ui->Load(folders, layout, params));
        screen.record = record;
        screen.ui = ui;
        screen.awardList = CRefPtr<CSpriteList>(new CSpriteList(rec.device, rec.vertexBuffer, rec.indexBuffer));
        trophies.pompaTime = 1.0f;
        trophies.postTime = 0.5f;
        form = ui->Form(FormId::Trophies);
        form->SetVisible(1);
        screen.RefreshIcons();  // as opening the screen does
    }

    // Frames of dt until Update has returned 1 `count` times or `seconds` ran out;
    // the seconds it took.
    float RunUntilAwarded(int count, float seconds, float dt = 0.05f)
    {
        float t = 0.0f;
        for (; t < seconds && count > 0; t += dt)
            count -= screen.Update(dt, -999.0f, -999.0f);
        return t;
    }

    CRefPtr<CKMForm> form;
    CRefPtr<CTrophies> record{new CTrophies()};
    CTrophies& trophies = *record;
    CTrophyScreen screen;
};

TEST_F(TrophyScreen, AnAwardSpiralsOntoItsIconAndCountsWhenItLands)
{
    trophies.QueueAward(2, 1);
    const CRefPtr<CKMWindow> icon = screen.LevelIcon(2, 1);
    ASSERT_TRUE(icon);
    const float w = icon->baseSize.w, h = icon->baseSize.h;

    EXPECT_EQ(0, screen.Update(0.0f, -999.0f, -999.0f));
    ASSERT_TRUE(screen.awardShape);
    EXPECT_FLOAT_EQ(icon->worldPosition.x + w, screen.awardShape->position.x);
    EXPECT_FLOAT_EQ(icon->worldPosition.y, screen.awardShape->position.y);
    EXPECT_FLOAT_EQ(4.0f * w, screen.awardShape->scaleX);
    EXPECT_FLOAT_EQ(4.0f * h, screen.awardShape->scaleY);
    EXPECT_EQ(0, trophies.levels[2]) << "not earned while it flies";
    EXPECT_FALSE(icon->visible);

    float t = 0.0f;
    while (t < 1.0f - 1e-4f)
    {
        EXPECT_EQ(0, screen.Update(0.1f, -999.0f, -999.0f));
        t += 0.1f;
    }
    EXPECT_EQ(1, trophies.levels[2]);
    EXPECT_EQ(1, trophies.displayedLevels[2]);
    EXPECT_TRUE(icon->visible);
    EXPECT_FALSE(screen.awardShape);
    EXPECT_EQ(TrophyAwardPhase::Landed, screen.phase);
    ASSERT_EQ(1u, trophies.pending.size()) << "leaves only after the afterglow";
    EXPECT_LT(RunUntilAwarded(1, 2.0f, 0.1f), 0.65f);
    EXPECT_TRUE(trophies.pending.empty());
}

TEST_F(TrophyScreen, TwoAwardsPlayOneAfterTheOther)
{
    trophies.QueueAward(1, 1);
    trophies.QueueAward(4, 2);
    EXPECT_NEAR(1.5f, RunUntilAwarded(1, 5.0f), 0.11f);
    EXPECT_EQ(1, trophies.levels[1]);
    EXPECT_EQ(0, trophies.levels[4]);
    EXPECT_NEAR(1.5f, RunUntilAwarded(1, 5.0f), 0.11f);
    EXPECT_EQ(2, trophies.levels[4]);
}

TEST_F(TrophyScreen, ApplyingDuringTheAfterglowEndsItAndALaterAwardPlaysWhole)
{
    trophies.QueueAward(1, 1);
    trophies.QueueAward(3, 2);
    for (int i = 0; i < 12; ++i)
        screen.Update(0.1f, -999.0f, -999.0f);
    ASSERT_EQ(TrophyAwardPhase::Landed, screen.phase);
    screen.ApplyPending();
    EXPECT_EQ(TrophyAwardPhase::Flying, screen.phase);
    EXPECT_EQ(0.0f, screen.timer);
    EXPECT_TRUE(trophies.pending.empty());
    EXPECT_EQ(2, trophies.levels[3]);
    EXPECT_FALSE(screen.awardShape);
    trophies.QueueAward(5, 1);
    EXPECT_NEAR(1.5f, RunUntilAwarded(1, 5.0f), 0.11f);
}

// The award trails tumbling stars from its start to its landing: late in the flight
// new stars still leave the award where it is, turning either way.
TEST_F(TrophyScreen, TheTrailFollowsTheAwardItsWholeFlight)
{
    CRefPtr<CParticleSystemsManager> effects(new CParticleSystemsManager(rec.device, rec.vertexBuffer, rec.indexBuffer));
    effects->environment->boxMin = Vec3{-2000.0f, -2000.0f, -2000.0f};
    effects->environment->boxMax = Vec3{2000.0f, 2000.0f, 2000.0f};
    screen.effects = effects;
    trophies.pompaTime = 1.5f;
    trophies.QueueAward(2, 1);
    const float dt = 0.02f;
    for (float end : {0.3f, 0.9f, 1.45f})
    {
        while (screen.timer < end)
        {
            screen.Update(dt, -999.0f, -999.0f);
            effects->Update(dt);
        }
        ASSERT_EQ(TrophyAwardPhase::Flying, screen.phase);
        ASSERT_TRUE(screen.awardShape && screen.awardEffect);
        const CRefPtr<CSpellsParticleSystem> trail = screen.awardEffect.DynamicCast<CSpellsParticleSystem>();
        ASSERT_TRUE(trail);
        // Stars born in the last tenth of a second fly at most 15 units from the award.
        const Vec3 at = screen.awardShape->position;
        int near = 0, clockwise = 0, anticlockwise = 0;
        for (const CSpell& spell : trail->particles)
        {
            if (!spell.alive)
                continue;
            const float dx = spell.position.x - at.x, dy = spell.position.y - at.y;
            near += dx * dx + dy * dy < 20.0f * 20.0f ? 1 : 0;
            clockwise += spell.angularSpeed < -200.0f ? 1 : 0;
            anticlockwise += spell.angularSpeed > 200.0f ? 1 : 0;
        }
        EXPECT_GE(near, 4) << "stars at the award " << end << " s into its flight";
        EXPECT_GE(clockwise, 4) << end << " s";
        EXPECT_GE(anticlockwise, 4) << end << " s";
    }
}

TEST_F(TrophyScreen, NothingMovesWhileTheFormDoesNotTakeInput)
{
    trophies.QueueAward(1, 1);
    form->enabled = 0;
    EXPECT_EQ(0, RunUntilAwarded(1, 3.0f) < 3.0f);
    EXPECT_FALSE(screen.awardShape);
    EXPECT_EQ(0, trophies.levels[1]);
}

TEST_F(TrophyScreen, TheBackgroundDriftsAndWrapsOnce)
{
    CRefPtr<CKMWindow> background = ui->Widget(FormId::Trophies, 0);
    ASSERT_TRUE(background);
    ASSERT_FALSE(background->sprites.empty());
    CSpriteShape& shape = *background->sprites[0];
    trophies.backgroundSpeed[0] = 0.0625f;
    trophies.backgroundSpeed[1] = 0.0f;
    shape.SetFrameUV4(0, 0.99f, 0.5f, 1.99f, 0.5f, 1.99f, 1.25f, 0.99f, 1.25f);
    screen.Update(0.5f, -999.0f, -999.0f);
    EXPECT_NEAR(0.02125f, shape.frames[0].u, 1e-5f);
    EXPECT_NEAR(0.02125f + trophies.backgroundSize[0], shape.frames[1].u, 1e-5f);
}

// The shipped wall drifts sideways only; every trophy stands on a shelf's lit top,
// a few pixels under its icon, and no shelf crosses the icon, however long it drifts.
TEST_F(TrophyScreen, TheShelvesOfTheShippedWallStayUnderTheTrophies)
{
    GeneratedPicture wall;
    if (!wall.Load("Trophies.jpg"))
        GTEST_SKIP() << "the game's pictures are not generated in this build";
    trophies.LoadSettings((std::string(ORB_GAME_DIR) + "/Data/Config/Skin.cfg").c_str());
    CRefPtr<CKMWindow> background = ui->Widget(FormId::Trophies, 0);
    ASSERT_TRUE(background && !background->sprites.empty());
    const CSpriteShape& shape = *background->sprites[0];
    for (int second = 0; second < 40; ++second)
        screen.Update(1.0f, -999.0f, -999.0f);
    // The wall's texel row under a screen row (y down from the top), any column: the
    // shelves run across the whole wall.
    const auto light = [&](float screenY) {
        const float v = shape.frames[0].v + (screenY / 768.0f) * (shape.frames[3].v - shape.frames[0].v);
        const int row = int(std::fmod(v + 1.0f, 1.0f) * float(wall.image.height));
        return wall.Light(wall.image.width / 3, std::min(row, wall.image.height - 1));
    };
    for (int t = 0; t < CTrophies::kTrophyCount; ++t)
    {
        const CRefPtr<CKMWindow> icon = screen.LevelIcon(t, 1);
        ASSERT_TRUE(icon) << t;
        const float top = 384.0f - (icon->worldPosition.y + icon->baseSize.h / 2.0f);
        const float feet = 384.0f - (icon->worldPosition.y - icon->baseSize.h / 2.0f);
        int shelf = 0, across = 0;
        for (float y = feet - 8.0f; y <= feet + 4.0f; y += 1.0f)
            shelf = std::max(shelf, light(y));
        for (float y = top; y <= feet - 10.0f; y += 1.0f)
            across = std::max(across, light(y));
        EXPECT_GE(shelf, 130) << "trophy " << t << " stands on a shelf";
        EXPECT_LE(across, 100) << "no shelf crosses trophy " << t;
    }
}

TEST_F(TrophyScreen, IconsFollowTheShownLevelsAndTheDescriptionOnlyEarnedOnes)
{
    trophies.levels[0] = trophies.displayedLevels[0] = 1;
    screen.RefreshIcons();
    const CRefPtr<CKMWindow> earned = screen.LevelIcon(0, 1);
    ASSERT_TRUE(earned);
    EXPECT_TRUE(earned->visible);
    EXPECT_FALSE(screen.LevelIcon(0, 0));
    EXPECT_FALSE(screen.LevelIcon(9, 1)) << "no tenth trophy on the form";
    const CRefPtr<CKMWindow> unearned = screen.LevelIcon(1, 1);
    ASSERT_TRUE(unearned);
    EXPECT_FALSE(unearned->visible);

    const WidgetList& rows = ui->List(FormId::Trophies, 0);
    ASSERT_FALSE(rows.empty());
    screen.Update(0.0f, earned->worldPosition.x, earned->worldPosition.y);
    EXPECT_TRUE(rows[0]->visible);
    screen.Update(0.0f, unearned->worldPosition.x, unearned->worldPosition.y);
    EXPECT_FALSE(rows[0]->visible);
}

// The description stands beside the mouse where it fits; near the right or bottom edge
// it moves in just far enough that its plate and its text stay on the screen, for the
// right-most and bottom-most trophies and for a point in the very corner.
TEST_F(TrophyScreen, TheDescriptionStaysOnTheScreenBesideTheMouse)
{
    ASSERT_TRUE(trophies.LoadDescriptions(ORB_GAME_DIR "/Data/Txt/Trophies.txt"));
    for (int t = 0; t < CTrophies::kTrophyCount; ++t)
        trophies.levels[size_t(t)] = trophies.displayedLevels[size_t(t)] = t == 7 ? 1 : 2;
    screen.RefreshIcons();
    const WidgetList& rows = ui->List(FormId::Trophies, 0);
    ASSERT_EQ(2u, rows.size());
    const auto inside = [&rows](const std::string& where) {
        for (const CRefPtr<CKMWindow>& row : rows)
        {
            ASSERT_TRUE(row->visible) << where;
            const Vec3& c = row->worldPosition;
            EXPECT_LE(c.x + row->size.w / 2, 512.0f) << where;
            EXPECT_GE(c.x - row->size.w / 2, -512.0f) << where;
            EXPECT_GE(c.y - row->size.h / 2, -384.0f) << where;
            EXPECT_LE(c.y + row->size.h / 2, 384.0f) << where;
        }
        const CRefPtr<CText> text = dynamic_cast<CKMStatic&>(*rows[0]).MainText();
        ASSERT_TRUE(text);
        EXPECT_LE(text->position.x + text->leftExtent + text->width, 512.0f) << where;
        EXPECT_GE(text->position.y + text->height, -384.0f) << where;
    };

    // Where it fits it stands at the mouse plus its offsets.
    const CRefPtr<CKMWindow> first = screen.LevelIcon(0, 2);
    screen.Update(0.0f, first->worldPosition.x + 0.5f, first->worldPosition.y);
    const std::vector<float>& offsets = ui->Block(FormId::Trophies).points.at(0);
    EXPECT_FLOAT_EQ(form->worldPosition.x + std::floor(first->worldPosition.x + 0.5f) + offsets[0],
                    rows[0]->worldPosition.x);
    EXPECT_FLOAT_EQ(form->worldPosition.y + std::floor(first->worldPosition.y) + offsets[1], rows[0]->worldPosition.y);
    inside("trophy 0");

    // The right column and the bottom row, the mouse anywhere on the icon's hover disc.
    for (int t : {2, 5, 6, 7, 8})
    {
        const CRefPtr<CKMWindow> icon = screen.LevelIcon(t, trophies.displayedLevels[size_t(t)]);
        ASSERT_TRUE(icon);
        const float r = (icon->baseSize.w + icon->baseSize.h) / 4 - 1.0f;
        for (const auto& [dx, dy] : {std::pair<float, float>{0, 0}, {r, 0}, {0, -r}, {r * 0.7f, -r * 0.7f}})
        {
            screen.Update(0.0f, icon->worldPosition.x + dx, icon->worldPosition.y + dy);
            const std::string where = "trophy " + std::to_string(t) + " at " + std::to_string(dx) + ", " + std::to_string(dy);
            ASSERT_TRUE(rows[0]->visible) << where;
            inside(where);
        }
    }
    // The corners of the screen.
    for (const auto& [x, y] : {std::pair<float, float>{511, -383}, {511, 383}, {-512, -383}})
    {
        screen.ShowDescription(8, 2, x, y);
        inside("corner " + std::to_string(x) + ", " + std::to_string(y));
    }
}

// Under an earned trophy stands the name its description gives the level shown, the
// name the tooltip shows; under one not earned, the shelf's own name.
TEST_F(TrophyScreen, TheNameUnderATrophyIsTheTitleOfItsLevel)
{
    ASSERT_TRUE(trophies.LoadDescriptions(ORB_GAME_DIR "/Data/Txt/Trophies.txt"));
    const auto name = [this](int trophy) {
        const WidgetList& names = ui->Group(FormId::Trophies, CTrophies::kTrophyCount + trophy).widgets;
        CKMStatic* label = names.empty() ? nullptr : dynamic_cast<CKMStatic*>(names[0].Get());
        return label && label->MainText() ? label->MainText()->text : std::string("?");
    };
    EXPECT_EQ("The Eye", name(5));
    for (const auto& [level, title] : {std::pair<int, std::string>{1, "Keen Eye"}, {3, "Seer's Eye"}, {0, "The Eye"}})
    {
        trophies.levels[5] = trophies.displayedLevels[5] = level;
        screen.RefreshIcons();
        EXPECT_EQ(title, name(5)) << "level " << level;
        if (level > 0)
        {
            EXPECT_EQ(title, trophies.GetDescription(5, level).substr(0, title.size())) << "the tooltip's title";
        }
    }
}

}  // namespace
