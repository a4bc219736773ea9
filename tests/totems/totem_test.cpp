// The totem object: the shapes it builds for each mode, its charge lights and
// their flashes, its layout, and its life cycle (moves, fades, the end of its
// active phase by level).
#include "tests/totems/totem_test_state.h"
#include "totems/Totem.h"
#include "totems/TotemSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A set of sprites given as (x, y, z, w, h) fractions of the totem and a texture rectangle.
CRefPtr<CSpriteSet> Set(std::initializer_list<std::array<float, 5>> sprites)
{
    // Each tuple becomes one position, two size entries (width then height) and one texture
    // rectangle of four floats, so sizes and textureRects grow by two and four entries per sprite.
    CRefPtr<CSpriteSet> set(new CSpriteSet());
    for (const auto& s : sprites)
    {
        set->positions.push_back(Vec3{s[0], s[1], s[2]});
        set->sizes.push_back(s[3]);
        set->sizes.push_back(s[4]);
        for (float t : {0.0f, 0.0f, 0.5f, 0.5f})
            set->textureRects.push_back(t);
    }
    return set;
}

// Level 1 and 2 sets; levels 3 and 4 have none.
CRefPtr<CTotemShapeSets> Sets()
{
    // Two entries per list, so level indices 0 and 1 have sets and levels 3 and 4 find none.
    CRefPtr<CTotemShapeSets> s(new CTotemShapeSets());
    for (int level = 0; level < 2; ++level)
    {
        s->m_small.push_back(Set({{0.0f, 0.0f, 0.0f, 0.5f, 1.0f}}));
        s->m_shadow.push_back(Set({{0.0f, -0.4f, 0.0f, 1.0f, 0.2f}}));
        // The second main sprite, at (0.25, -0.5) with a quarter of the totem's size, is the one
        // the layout test traces.
        s->m_main.push_back(Set({{0.0f, 0.0f, -1.0f, 1.0f, 1.0f}, {0.25f, -0.5f, -1.0f, 0.25f, 0.25f}}));
        s->m_shop.push_back(Set({{0.0f, 0.0f, -1.0f, 0.9f, 0.9f}}));
    }
    // The light set is shared by all levels and holds exactly three sprites, which caps the lights
    // BuildShapes can make.
    s->m_light = Set({{0.0f, 0.1f, -2.0f, 0.1f, 0.1f}, {0.0f, 0.0f, -2.0f, 0.1f, 0.1f}, {0.0f, -0.1f, -2.0f, 0.1f, 0.1f}});
    return s;
}

class TotemTest : public ::testing::Test
{
protected:
    // The depth is set before Init, so the built shapes take 30 as their base z-order.
    CRefPtr<CTotem> Make(TotemMode mode, int32_t level = 1, int32_t colour = kTotemRed)
    {
        CRefPtr<CTotem> totem(new CTotem(colour));
        TotemResources r;
        r.spriteList = list;
        totem->SetResources(r);
        totem->m_level = level;
        totem->SetZOrder(30);
        totem->Init(mode, sets);
        return totem;
    }
    // Counts shapes in both halves of the list, so a shape counts whether or not it is currently
    // shown.
    size_t Listed() const { return list->visibleList.size() + list->hiddenList.size(); }

    // Null device and buffers: the list is used only for bookkeeping, never drawn.
    CRefPtr<CSpriteList> list{new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CRefPtr<CTotemShapeSets> sets = Sets();
};

TEST_F(TotemTest, EachModeBuildsItsLayersAtTheirDepthsAndBlends)
{
    CRefPtr<CTotem> panel = Make(TotemMode::Panel);
    ASSERT_EQ(1u, panel->BodyShapes().size());
    // Panel size 80 x 80 times the small sprite's (0.5, 1) share gives 40 x 80.
    EXPECT_FLOAT_EQ(40.0f, panel->BodyShapes()[0]->scaleX); // 80 x 80 times the sprite's share
    EXPECT_FLOAT_EQ(80.0f, panel->BodyShapes()[0]->scaleY);
    EXPECT_EQ(30, panel->BodyShapes()[0]->zOrder);
    EXPECT_EQ(0.0f, panel->BodyShapes()[0]->alpha);
    EXPECT_EQ(TotemState::Idle, panel->State());
    EXPECT_EQ(1.0f, panel->TargetOpacity());

    CRefPtr<CTotem> centre = Make(TotemMode::Centre);
    // One shadow plus two main sprites; the shadow keeps the base depth and the main sprites sit
    // one step in front at 29.
    ASSERT_EQ(3u, centre->BodyShapes().size());
    EXPECT_FLOAT_EQ(256.0f, centre->Width());
    EXPECT_EQ(30, centre->BodyShapes()[0]->zOrder);
    EXPECT_EQ(uint32_t(D3DBLEND_ZERO), centre->BodyShapes()[0]->srcBlend); // the shadow multiplies
    EXPECT_EQ(29, centre->BodyShapes()[1]->zOrder);
    EXPECT_EQ(29, centre->BodyShapes()[2]->zOrder);

    CRefPtr<CTotem> shop = Make(TotemMode::Shop, 2);
    ASSERT_EQ(2u, shop->BodyShapes().size());
    EXPECT_FLOAT_EQ(192.0f * 0.9f, shop->BodyShapes()[1]->scaleX);
    // Panel 1 + centre 3 + shop 2 shapes.
    EXPECT_EQ(6u, Listed());

    // A level the settings give no sets for, and an unknown mode: no shapes, no harm.
    EXPECT_TRUE(Make(TotemMode::Centre, 3)->BodyShapes().empty());
    CRefPtr<CTotem> odd = Make(TotemMode(3));
    EXPECT_TRUE(odd->BodyShapes().empty());
    EXPECT_EQ(TotemMode(3), odd->Mode());

    // Shapes leave the list with their totem.
    centre.Reset();
    // Six listed minus the centre totem's three.
    EXPECT_EQ(3u, Listed());
}

TEST_F(TotemTest, LayoutFollowsPositionSizeAxesAlphaAndDepth)
{
    CRefPtr<CTotem> totem = Make(TotemMode::Centre);
    totem->SetPosition(500.0f, 400.0f, 0.0f);
    // At the default width of 256: x = 500 + 0.25 * 256 = 564, y = 400 - 0.5 * 256 = 272, and z is
    // the sprite's own -1.
    const Vec3& p = totem->BodyShapes()[2]->position;
    EXPECT_FLOAT_EQ(564.0f, p.x);
    EXPECT_FLOAT_EQ(272.0f, p.y);
    EXPECT_FLOAT_EQ(-1.0f, p.z);

    // At 128 x 64: x = 500 + 0.25 * 128 = 532, y = 400 - 0.5 * 64 = 368, and the scale becomes
    // 0.25 * 128 = 32 by 0.25 * 64 = 16.
    totem->SetSize(128.0f, 64.0f);
    EXPECT_FLOAT_EQ(532.0f, totem->BodyShapes()[2]->position.x);
    EXPECT_FLOAT_EQ(368.0f, totem->BodyShapes()[2]->position.y);
    EXPECT_FLOAT_EQ(32.0f, totem->BodyShapes()[2]->scaleX);
    EXPECT_FLOAT_EQ(16.0f, totem->BodyShapes()[2]->scaleY);

    // Builds one light so the alpha and depth checks also reach the light layer.
    totem->BuildShapes(1);
    // Without alsoTarget only the current opacity moves; the target stays at 1.
    TestState(*totem).SetAlpha(0.5f, false);
    EXPECT_EQ(1.0f, totem->TargetOpacity());
    for (const auto& shape : totem->BodyShapes())
        EXPECT_EQ(0.5f, shape->alpha);
    EXPECT_EQ(0.5f, totem->LightShapes()[0]->alpha);
    TestState(*totem).SetAlpha(0.5f, true);
    EXPECT_EQ(0.5f, totem->TargetOpacity());

    // Depth moves every layer together; the first body shape lands on the value.
    totem->SetZOrder(10);
    EXPECT_EQ(10, totem->BodyShapes()[0]->zOrder);
    EXPECT_EQ(9, totem->BodyShapes()[1]->zOrder);
    // Lights keep their offset of two below the base: 10 - 2 = 8.
    EXPECT_EQ(8, totem->LightShapes()[0]->zOrder);
    // Level 4 has no sets, so the totem has no shapes, yet ZOrder still reports the value given.
    CRefPtr<CTotem> bare = Make(TotemMode::Centre, 4);
    bare->SetZOrder(5);
    EXPECT_EQ(5, bare->ZOrder());
}

TEST_F(TotemTest, LightsAreBuiltOnceEachWithAFlashThatGrowsAndGoes)
{
    CRefPtr<CTotem> totem = Make(TotemMode::Centre);
    const size_t before = Listed();
    totem->BuildShapes(2);
    totem->BuildShapes(3);
    totem->BuildShapes(1);
    totem->BuildShapes(9); // the set holds three lights, no more
    ASSERT_EQ(3u, totem->LightShapes().size());
    EXPECT_EQ(before + 6, Listed()); // three lights, three flashes
    // Lights sit at base 30 - 2, and their flashes one step further at 27, which is how the loop
    // below picks out a flash.
    EXPECT_EQ(28, totem->LightShapes()[0]->zOrder);

    // Half a second later the flashes have grown fivefold and are gone.
    CRefPtr<CSpriteShape> flash;
    for (const auto& s : list->visibleList)
        if (s->zOrder == 27)
            flash = s;
    ASSERT_TRUE(flash);
    const float width = flash->scaleX;
    for (int i = 0; i < 5; ++i)
        list->UpdateAll(0.1f, 1);
    EXPECT_NEAR(width * 5.0f, flash->scaleX, 1e-3f);
    // The extra 0.01 s takes the flashes past half a second, and they leave the list, so only the
    // three lights remain.
    list->UpdateAll(0.01f, 1);
    EXPECT_EQ(before + 3, Listed());

    // Vanishing keeps the handles, so a new charge builds nothing.
    totem->VanishExtras(false);
    EXPECT_EQ(3u, totem->LightShapes().size());
    totem->BuildShapes(3);
    EXPECT_EQ(before + 3, Listed());
    totem->VanishExtras(true);
    EXPECT_TRUE(totem->LightShapes().empty());
}

TEST_F(TotemTest, MovesAndFadesRaiseTheirEventsOnTheFrameTheyEnd)
{
    CRefPtr<CTotem> totem = Make(TotemMode::Centre);
    TestState(*totem).SetAlpha(1.0f, true);
    totem->MoveTo(100.0f, 50.0f, 0.0f, 128.0f, 128.0f, 0.5f);
    EXPECT_FALSE(totem->Update(0.25f));
    // Linear over 0.5 s from x = 0: a quarter second gives 50, and the width is halfway from 256
    // to 128, that is 192.
    EXPECT_FLOAT_EQ(50.0f, totem->Position().x);
    EXPECT_FLOAT_EQ(192.0f, totem->Width());
    // 0.25 + 0.3 = 0.55 s passes the 0.5 s flight, so the move ends on this frame.
    EXPECT_TRUE(totem->Update(0.3f));
    EXPECT_EQ(TotemEvent::MoveDone, totem->LastEvent());
    EXPECT_EQ(TotemState::Moving, totem->State());
    EXPECT_FLOAT_EQ(100.0f, totem->Position().x);
    EXPECT_TRUE(totem->Update(0.1f)); // reported again until the owner acts

    // The state is reset by hand, because a finished move stays Moving until its owner changes it.
    totem->m_state = TotemState::Idle;
    // From opacity 1, two 0.25 s frames at 2.0 reach zero on the second one.
    totem->FadeOut(2.0f);
    EXPECT_FALSE(totem->Update(0.25f));
    EXPECT_TRUE(totem->Update(0.25f));
    EXPECT_EQ(TotemEvent::FadedOut, totem->LastEvent());
    // The fade-out event is raised once only, unlike MoveDone.
    EXPECT_FALSE(totem->Update(0.25f));

    // Only a shop totem says when it is fully shown.
    CRefPtr<CTotem> shop = Make(TotemMode::Shop);
    // The fade-in ends between 0.2 s and 0.3 s.
    EXPECT_FALSE(shop->Update(0.2f));
    EXPECT_TRUE(shop->Update(0.1f));
    EXPECT_EQ(TotemEvent::FadedIn, shop->LastEvent());
    CRefPtr<CTotem> panel = Make(TotemMode::Panel);
    EXPECT_FALSE(panel->Update(0.3f));
    EXPECT_EQ(1.0f, panel->Opacity());
}

TEST_F(TotemTest, ActivePhaseEndsSpentOrRearmedByLevelAndCharge)
{
    struct Case
    {
        int32_t colour, level, charge;
        TotemState running, after;
        TotemEvent event;
    };
    for (const Case& k : {
             Case{kTotemRed, 1, 1, TotemState::Active, TotemState::Spent, TotemEvent::EndedActive},
             Case{kTotemRed, 2, 1, TotemState::Active, TotemState::Spent, TotemEvent::EndedActive},
             Case{kTotemRed, 3, 1, TotemState::Active, TotemState::Rearmed, TotemEvent::EndedActive},
             Case{kTotemRed, 3, 2, TotemState::ActiveFull, TotemState::Spent, TotemEvent::EndedActiveFull},
             Case{kTotemBlue, 2, 1, TotemState::Active, TotemState::Rearmed, TotemEvent::EndedActive},
             Case{kTotemBlue, 1, 1, TotemState::Active, TotemState::Spent, TotemEvent::EndedActive},
             Case{kTotemGreen, 4, 0, TotemState::Active, TotemState::Rearmed, TotemEvent::EndedActive},
         })
    {
        SCOPED_TRACE(testing::Message() << "colour " << k.colour << " level " << k.level << " charge " << k.charge);
        CRefPtr<CTotem> totem = Make(TotemMode::Centre, k.level, k.colour);
        TestState(*totem).SetAlpha(1.0f, true);
        totem->Activate(k.charge);
        // Activation lights one more lamp than the charge it is given.
        EXPECT_EQ(k.charge + 1, totem->ChargeLights());
        // Charge 2 at level 3 runs as ActiveFull and ends with EndedActiveFull; the other cases
        // run as Active. Whether the totem ends Spent or Rearmed depends on its colour and level,
        // as each case gives.
        EXPECT_EQ(k.running, totem->State());
        EXPECT_TRUE(totem->Update(0.02f));
        EXPECT_EQ(k.event, totem->LastEvent());
        EXPECT_EQ(k.after, totem->State());
    }
}

} // namespace
