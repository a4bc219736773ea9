// The Golden Star award: its phases in time, one long frame passing them all, and a
// restart in the middle of a run.
#include <gtest/gtest.h>

#include "effects/MultiOriginSystemKeeper.h"
#include "effects/ParticleSystemsManager.h"
#include "hud/StarEffect.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"

namespace {

// Each step advances by the gap to its "until" mark, so the effect starts flying at 0.5 s, shows
// the ring at 1.5 s, holds from 2.0 s and flies out at 3.5 s; Update returns 1 on every one of
// these frames.
TEST(StarEffect, PhasesFollowTheDefaultTimesAndTheEndIsReportedOnce)
{
    CStarEffect effect;
    effect.Start();
    const struct
    {
        float until;
        int phase;
    } steps[] = {{0.49f, CStarEffect::kWaiting}, {0.5f, CStarEffect::kFlying},   {1.49f, CStarEffect::kFlying},
                 {1.5f, CStarEffect::kRing},     {2.0f, CStarEffect::kHolding}, {3.49f, CStarEffect::kHolding},
                 {3.5f, CStarEffect::kFlyingOut}, {3.99f, CStarEffect::kFlyingOut}};
    float t = 0.0f;
    for (const auto& step : steps)
    {
        EXPECT_EQ(1, effect.Update(step.until - t)) << "at " << step.until;
        t = step.until;
        EXPECT_EQ(step.phase, effect.phase) << "at " << t;
    }
    // 3.99 s plus 0.02 s passes the end at 4.0 s, so Update returns 0 and busy drops to 0; a later
    // Update on the finished effect keeps returning 0.
    EXPECT_EQ(0, effect.Update(0.02f));
    EXPECT_EQ(0, effect.busy);
    EXPECT_EQ(0, effect.Update(0.02f));
}

TEST(StarEffect, OneLongFramePassesEveryPhaseAndZeroTimesAreInstant)
{
    CStarEffect effect;
    effect.Start();
    // A single 10 s step must carry the effect through every phase to its end within one call, not
    // stop after the first change of phase.
    EXPECT_EQ(0, effect.Update(10.0f));

    // With all five times at zero, Update(0) must still finish the run: phases of no length are
    // passed without needing any elapsed time.
    effect.settings.preTime = effect.settings.flyTime = effect.settings.ringTime = 0.0f;
    effect.settings.postTime = effect.settings.flyOutTime = 0.0f;
    effect.Start();
    EXPECT_EQ(0, effect.Update(0.0f)) << "a star is never lost in flight";

    // Assigning a default-constructed Settings puts the default times back for the restart check.
    effect.settings = CStarEffect::Settings();
    effect.Start();
    effect.Update(1.0f);
    // Restarting at 1.0 s, in the middle of the flight, resets the phase, the timer and busy to a
    // fresh run.
    effect.Start();
    EXPECT_EQ(CStarEffect::kWaiting, effect.phase);
    EXPECT_FLOAT_EQ(0.0f, effect.timer);
    EXPECT_EQ(1, effect.busy);
}

// The glow rows light up at the start along the bar and stop when the star swells;
// the ring leaves the sprite list when its flash is over.
TEST(StarEffect, GlowRowsRunUntilTheSwellAndTheRingGoesWhenItsFlashEnds)
{
    // The sprite list and particle manager get null device and buffers; only their bookkeeping is
    // checked here.
    CRefPtr<CSpriteList> sprites(new CSpriteList(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    CRefPtr<CParticleSystemsManager> particles(
        new CParticleSystemsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()));
    CStarEffect effect;
    effect.SetResources(sprites, particles, nullptr, CRefPtr<CTexture>(), CRefPtr<CTexture>(), CRefPtr<CTexture>());
    // Returns an empty vector when the glow is not a CCollection2ParticleSystem or its keeper is
    // not multi-origin, so the size checks fail instead of dereferencing null.
    const auto originsOf = [](const CRefPtr<CParticleSystem>& glow) {
        auto* system = dynamic_cast<CCollection2ParticleSystem*>(glow.Get());
        auto* keeper = system ? dynamic_cast<CMultiOriginSystemKeeper*>(system->keeper.Get()) : nullptr;
        return keeper ? keeper->origins : std::vector<CMultiOriginSystemKeeper::Origin>();
    };
    effect.Start();
    ASSERT_EQ(2u, effect.glows.size());
    for (const CRefPtr<CParticleSystem>& glow : effect.glows)
    {
        const auto origins = originsOf(glow);
        // 19 origins run from baseLeft to baseLeft + 608, so 18 gaps of about 33.8 units each.
        ASSERT_EQ(19u, origins.size());
        EXPECT_FLOAT_EQ(effect.settings.baseLeft.x, origins.front().offset.x);
        EXPECT_NEAR(effect.settings.baseLeft.x + 608.0f, origins.back().offset.x, 0.01f);
        EXPECT_EQ(80, glow->capacity);
    }
    // The glows are copied because effect.glows is emptied later, and the stopped systems still
    // have to be inspected.
    const std::vector<CRefPtr<CParticleSystem>> glows = effect.glows;
    // At 1.5 s the ring appears, so the list holds two shapes: the star and the ring.
    effect.Update(1.5f);
    ASSERT_TRUE(effect.ring);
    EXPECT_EQ(2u, sprites->visibleList.size() + sprites->hiddenList.size());
    // At 2.0 s the ring's flash is over; the glows are still running, since duration exceeds
    // elapsed.
    effect.Update(0.5f);
    EXPECT_FALSE(effect.ring);
    EXPECT_EQ(1u, sprites->visibleList.size() + sprites->hiddenList.size()) << "the star alone";
    EXPECT_GT(glows[0]->duration, glows[0]->elapsed);
    // This brings the run to 3.5 s, where the glow list is empty and each copied glow counts as
    // stopped.
    effect.Update(1.5f);
    EXPECT_TRUE(effect.glows.empty());
    for (const CRefPtr<CParticleSystem>& glow : glows)
        EXPECT_LE(glow->duration, glow->elapsed) << "stopped";

    // One origin sits at the bar's left end; none at all make an empty row.
    for (int count : {1, 0, -3})
    {
        // A count of 1 gives one origin at baseLeft; 0 and -3 give no origins, but two glow
        // systems are still made.
        effect.settings.count = count;
        effect.Start();
        ASSERT_EQ(2u, effect.glows.size());
        const auto origins = originsOf(effect.glows[0]);
        EXPECT_EQ(size_t(count > 0 ? count : 0), origins.size()) << count;
        if (!origins.empty())
        {
            EXPECT_FLOAT_EQ(effect.settings.baseLeft.x, origins.front().offset.x);
        }
    }
}

}  // namespace
