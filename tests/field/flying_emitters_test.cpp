// The emitters of the effects that fly across the board go where what they
// belong to goes: the score bonus's coin tails with the falling bonus, the
// clock's trail and stars with its twirl, the orange totem's whirls and the
// yellow totem's plus signs with their pictures, and the white totem's paint
// drops from where the paint lands.
#include "bonuses/BonusConfig.h"
#include "bonuses/BonusManager.h"
#include "bonuses/BonusTime.h"
#include "effects/CollectionParticleSystem.h"
#include "effects/DropsSprayKeeper.h"
#include "effects/ParticleSystemsManager.h"
#include "platform/crt.h"
#include "tests/totems/centre_totem_fixture.h"
#include "totems/OrangeTotem.h"
#include "totems/WhiteTotem.h"
#include "totems/YellowTotem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{

const float kFlightFrame = 0.02f;

Vec3 Between(const Vec3& a, const Vec3& b, float t)
{
    return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

void ExpectAt(const Vec3& want, const Vec3& at, const char* what)
{
    EXPECT_NEAR(want.x, at.x, 0.01f) << what;
    EXPECT_NEAR(want.y, at.y, 0.01f) << what;
    EXPECT_NEAR(want.z, at.z, 0.01f) << what;
}

class FlyingEmitters : public CentreTotemFixture
{
protected:
    void SetUp() override
    {
        LoadTuning("[Shared]\nMainSize=128 128\n");
        LoadBonusConfig("/nonexistent/Gems.cfg", "/nonexistent/Bonus.cfg");
        bonuses.SetRenderers(list, batch, particles, list, overlay, batch, list);
        crt::srand(11);
    }

    // Every keeper-driven system made since `first` (numbers per manager):
    // its origin and its keeper's origin stand at `want`, and each drop of a
    // spray that has just burst started at the origin plus its own offset.
    // How many there are.
    size_t ExpectEmittersAt(const Vec3& want, const int32_t (&first)[2])
    {
        size_t seen = 0;
        const CParticleSystemsManager* managers[2] = {particles.Get(), overlay.Get()};
        for (int m = 0; m < 2; ++m)
            for (const CRefPtr<CParticleSystem>& system : managers[m]->systems)
            {
                const auto* emitter = dynamic_cast<const CCollection2ParticleSystem*>(system.Get());
                if (!emitter || emitter->number < first[m] || !emitter->keeper)
                    continue;
                ++seen;
                ExpectAt(want, emitter->origin, "the system's origin");
                ExpectAt(want, emitter->keeper->offset, "its keeper's origin");
                const auto* spray = dynamic_cast<const CDropsSprayKeeper*>(emitter->keeper.Get());
                float worst = 0.0f; // the farthest a drop started from its place
                for (size_t i = 0; spray && i < spray->offsets.size(); ++i)
                {
                    const CCollectedParticle2& drop = emitter->particles[i];
                    EXPECT_TRUE(drop.alive) << "drop " << i;
                    const Vec3& o = spray->offsets[i];
                    const Vec3 d{drop.position.x - drop.velocity.x * kFlightFrame - (want.x + o.x),
                                 drop.position.y - drop.velocity.y * kFlightFrame - (want.y + o.y),
                                 drop.position.z - drop.velocity.z * kFlightFrame - (want.z + o.z)};
                    worst = std::max(worst, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
                }
                EXPECT_LT(worst, 0.01f) << "the drops start at the origin plus their offsets";
            }
        return seen;
    }

    // A point of the totem's picture (fractions of its size from its centre,
    // and a depth step) where AtCentre puts the totem.
    static Vec3 OnTheTotem(const Vec3& p) { return Vec3{-300.0f + p.x * 128.0f, -200.0f + p.y * 128.0f, -45.0f + p.z}; }

    CRefPtr<CParticleSystemsManager> overlay{
        new CParticleSystemsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>())};
    CBonusManager bonuses;
};

// Each effect is started, run frame by frame to a moment of its flight, and its
// emitters are looked at there.
TEST_F(FlyingEmitters, EveryEmitterStandsWhereItsEffectIsMidFlight)
{
    struct Flight
    {
        const char* what;
        std::function<void()> start;
        std::function<void(float)> step; // one frame of what drives the effect
        std::function<bool()> lookNow;
        std::function<Vec3()> expected;
        size_t emitters;
    };
    CRefPtr<CBonus> bonus;
    Vec3 fired{0.0f, 0.0f, 0.0f};
    CRefPtr<CPaintStream> stream;
    COrangeTotem* orange = nullptr;
    CYellowTotem* yellow = nullptr;
    const auto bonusFrame = [&](float dt) { bonuses.UpdateAll(dt); };
    const auto totemFrame = [&](float dt) { totem->Update(dt); };
    const TimeSettings& clock = GetBonusSettings().time;
    const Flight flights[] = {
        {"the score bonus's coin tails, the bonus falling onto its cell",
         [&] {
             bonuses.CreateBonus(bonus, kBonusScore, 2, 0, 1);
             bonus->Drop(120.0f, -80.0f, 0.0f, 39.0f, 5, 3, 0, 0.5f);
         },
         bonusFrame, [&] { return bonus->motionTime >= 0.25f; },
         [&] { return Vec3{bonus->position[0], bonus->position[1], bonus->position[2]}; }, 1},
        {"the clock's trail and stars, its twirl flying to the clock",
         [&] {
             bonuses.CreateBonus(bonus, kBonusTime, 0, 0, 1);
             bonus->Place(-150.0f, 60.0f, 0.0f, 39.0f, 2, 4);
             fired = Vec3{bonus->position[0], bonus->position[1], clock.target.z};
             bonus->Activate();
         },
         bonusFrame,
         [&] { return bonus.DynamicCast<CBonusTime>()->effectTime > clock.preFlyTime + 0.5f * clock.flyTime; },
         [&] {
             const float u = (bonus.DynamicCast<CBonusTime>()->effectTime - clock.preFlyTime) / clock.flyTime;
             return Between(fired, Vec3{clock.target.x, clock.target.y, clock.target.z}, u);
         },
         2},
        {"the orange totem's two whirls, its picture flying to the clock",
         [&] { orange = &AtCentre<COrangeTotem>(kTotemOrange, 2); orange->Activate(1); },
         totemFrame, [&] { return orange->m_flightTimer >= 0.5f * orange->m_settings.flyTime; },
         [&] {
             const OrangeTotemSettings& s = orange->m_settings;
             return Between(OnTheTotem(s.points[2]), s.points[0], orange->m_flightTimer / s.flyTime);
         },
         2},
        {"the yellow totem's plus signs, its number flying to the score",
         [&] { yellow = &AtCentre<CYellowTotem>(kTotemYellow, 2); yellow->Activate(1); },
         totemFrame,
         [&] { return yellow->m_timer > yellow->m_settings.numberStartTime + 0.5f * yellow->m_settings.numberFlyTime; },
         [&] {
             const YellowTotemSettings& s = yellow->m_settings;
             return Between(OnTheTotem(s.smokeCentres[1]), s.numberTarget,
                            (yellow->m_timer - s.numberStartTime) / s.numberFlyTime);
         },
         1},
        {"the white totem's paint drops, as the paint lands on its cell",
         [&] {
             CWhiteTotem& white = AtCentre<CWhiteTotem>(kTotemWhite, 1);
             white.Activate(1);
             white.OnMatchCells({Vec3{150.0f, -120.0f, 0.0f}}, {CCellPos{5, 6}});
             stream = white.m_activeStreams.at(0);
         },
         totemFrame, [&] { return stream->m_elapsed >= stream->m_duration; },
         [&] {
             const float(&last)[2] = stream->m_offsets[CPaintStream::kBlobs - 1];
             return Vec3{stream->m_head.x + last[0], stream->m_head.y + last[1], stream->m_head.z};
         },
         2},
    };
    for (const Flight& f : flights)
    {
        SCOPED_TRACE(f.what);
        bonuses.ClearBonuses();
        const int32_t first[2] = {particles->nextNumber, overlay->nextNumber};
        f.start();
        bool looked = false;
        for (int frame = 0; frame < 200 && !looked; ++frame)
        {
            f.step(kFlightFrame);
            particles->Update(kFlightFrame);
            overlay->Update(kFlightFrame);
            if (!f.lookNow())
                continue;
            looked = true;
            EXPECT_EQ(f.emitters, ExpectEmittersAt(f.expected(), first));
        }
        EXPECT_TRUE(looked);
    }
}

} // namespace
