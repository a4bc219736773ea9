/*
 * Runs the yellow totem's unleashing and its idle sparkle. Activate only sets a start flag, so the
 * first UpdateActive calls StartNumber, which fades the body's last shape and builds the number
 * sprite, a reversed vortex of plus particles and a timed smoke spring at the level's smoke
 * centre. UpdateActive then wobbles the number and moves it, with the plus system, in a straight
 * line to numberTarget, and marks it arrived. It returns true only after CollectRecords has taken
 * the record and the fade time has run out, and then DropNumber releases the sprite and particles.
 * UpdateOwn spawns batched flares for each whole flare interval, but only while idle or rearmed
 * and outside the panel.
 */
#include "engine/MathConstants.h"
#include "totems/YellowTotem.h"

#include "effects/CollectionParticleSystem.h"
#include "effects/ParticleParametres.h"
#include "engine/Random.h"
#include "totems/TotemSettings.h"
#include "totems/TotemsManager.h"

#include <algorithm>
#include <cmath>

namespace
{

// The count of number picture rectangles, so NumberPicture clamps its result into 0..4.
const int32_t kNumberPictures = 5;
// A duration long enough that the plus system keeps emitting until DropNumber stops it.
const float kYellowEndless = 10000000.0f;
const int32_t kPlusParticles = 120;
const float kPlusRate = 32.0f;
const float kSmokeRate = 80.0f;
// Subtracted from the totem's z order to give the number sprite's z order.
const float kNumberDepthOrder = 10;
// The plus sign's tile in the body picture.
const float kPlusTile[4] = {0.9375f, 0.875f, 1.0f, 1.0f};

// The top byte of an ARGB colour scaled to 0..1, e.g. 0x80 in the top byte gives 128/255, about
// 0.5.
float YellowAlpha(uint32_t argb)
{
    return float(argb >> 24) / 255.0f;
}

} // namespace

CYellowTotem::CYellowTotem() : CTotem(kTotemYellow)
{
    m_shapes.reserve(5);
    m_shineColour = 0xFF73C6FFu;
}

CYellowTotem::~CYellowTotem()
{
    CYellowTotem::RemoveShapes();
}

int32_t CYellowTotem::NumberPicture(int32_t level, int32_t charge)
{
    // Examples: level 2 with charge 3 gives 2; level 1 with charge 1 gives -1, clamped to 0; level
    // 5 with charge 4 gives 6, clamped to 4.
    return std::min(std::max(charge + level - 3, 0), kNumberPictures - 1);
}

void CYellowTotem::Init(TotemMode mode, CRefPtr<CTotemShapeSets> shapeSets)
{
    CTotem::Init(mode, shapeSets);
    m_nuggetOut = 0;
    // Only in Centre mode does the last body shape get its fade speed from nuggetFadeTime; a zero
    // time leaves its speed as it was.
    if (mode == TotemMode::Centre && !m_shapes.empty() && m_settings.nuggetFadeTime > 0.0f)
        m_shapes.back()->fadeSpeed = 1.0f / m_settings.nuggetFadeTime;
}

void CYellowTotem::RemoveShapes()
{
    // The number and its particles go first, then the base shapes.
    DropNumber();
    CTotem::RemoveShapes();
}

void CYellowTotem::DropNumber()
{
    // Emission is only stopped, so the plus particles already out can still die out on their own.
    if (m_numberShape && m_spriteList)
        m_spriteList->Remove(m_numberShape);
    m_numberShape.Reset();
    if (m_plusSystem)
        m_plusSystem->StopEmission();
    m_plusSystem.Reset();
    m_plusKeeper.Reset();
}

void CYellowTotem::SetAlpha(float alpha, bool alsoTarget)
{
    CTotem::SetAlpha(alpha, alsoTarget);
    // The nugget stays away while its number is out.
    if (m_nuggetOut && m_shapes.size() > 1)
        m_shapes.back()->SetAlpha(0.0f);
}

void CYellowTotem::Activate(int32_t charge)
{
    CTotem::Activate(charge);
    m_timer = 0.0f;
    // StartNumber waits for the next UpdateActive, which clears this flag.
    m_starting = 1;
    m_numberState = kNumberFlying;
}

void CYellowTotem::SetResources(const TotemResources& r)
{
    CTotem::SetResources(r);
    // With fewer than three own textures, the earlier ones are kept.
    if (r.own.size() >= 3)
    {
        m_flareTexture = r.own[0];
        m_smokeTexture = r.own[1];
        m_boltTexture = r.own[2];
    }
}

void CYellowTotem::Configure(const CTotemSettings& settings)
{
    CTotem::Configure(settings);
    m_settings = settings.m_yellow;
}

void CYellowTotem::CollectRecords(std::vector<TotemCellRecord>& records)
{
    // This hands the record over once: it is written only in the Arrived state and then marked
    // Taken. Column and row carry the level and the charge, not a cell.
    if (m_numberState != kNumberArrived)
        return;
    TotemCellRecord record;
    record.kind = kTotemYellow;
    record.column = m_level;
    record.row = m_charge;
    records.push_back(record);
    m_numberState = kNumberTaken;
}

Vec3 CYellowTotem::SmokeStart() const
{
    return Place(m_settings.smokeCentres[TotemLevelIndex(m_level)]);
}

void CYellowTotem::StartNumber()
{
    const YellowTotemSettings& s = m_settings;
    const int32_t li = TotemLevelIndex(m_level);
    const Vec3 at = SmokeStart();
    const float w = m_size[0], h = m_size[1];
    // A body with a single shape has no nugget to hide, so m_nuggetOut stays 0.
    if (m_shapes.size() > 1)
    {
        m_shapes.back()->FadeTo(0.0f);
        m_nuggetOut = 1;
    }
    // The number picture.
    const int32_t size = std::min(m_level, kNumberPictures - 1);
    // The picture depends on level and charge, while its size depends on the level alone, clamped
    // to 4.
    const float* rect = s.numberRects[NumberPicture(m_level, m_charge)];
    m_numberShape = CRefPtr<CSpriteShape>(new CSpriteShape(at.x, at.y, at.z, s.numberSizes[size][0] * w,
                                                           s.numberSizes[size][1] * h, 0xFFFFFFFFu, m_bodyTexture, 1));
    m_numberShape->SetFrameUV(0, rect[0], rect[1], rect[2], rect[3]);
    m_numberShape->SetAlpha(0.0f);
    // A fade time of zero or less gives a speed of 100, which is near instant.
    m_numberShape->fadeSpeed = s.numberFadeTime > 0.0f ? 1.0f / s.numberFadeTime : 100.0f;
    m_numberShape->zOrder = m_zOrder - int32_t(kNumberDepthOrder);
    if (m_spriteList)
        m_spriteList->Add(m_numberShape);
    m_numberShape->FadeTo(1.0f);
    // Without a particle manager there are no plus signs and no smoke, but the number still flies.
    if (!m_particles)
        return;
    // The plus signs whirl about the number, turning the other way.
    m_plusKeeper = CRefPtr<CVortexKeeper>(new CVortexKeeper());
    CVortexKeeper& keeper = *m_plusKeeper;
    keeper.Reset(CVortexKeeper::kSingleFrame);
    if (!keeper.frames.empty())
        keeper.frames[0] = CVortexKeeper::Frame{kPlusTile[0], kPlusTile[1], kPlusTile[2], kPlusTile[3]};
    keeper.width = keeper.height = s.plusSize;
    keeper.emissionRate = m_speedFactor * kPlusRate;
    // Both speeds are negated and the radii are kept.
    keeper.SetParams(keeper.innerRadius, keeper.outerRadius, -keeper.innerSpeed, -keeper.outerSpeed, keeper.spawnRadius);
    CCollection2Parametres block(at.x, at.y, at.z, nullptr, m_plusKeeper, CCollection2Parametres::kBlendAlpha);
    block.duration = kYellowEndless;
    block.keeperEmission = 1;
    m_particles->AddCollection2System(m_plusSystem, block, kPlusParticles, m_bodyTexture);
    // Smoke from the platform while the number flies.
    CSmokesSpringParametres smoke(at, Vec3{0.0f, 1.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f}, s.smokePlatformSizes[li] * w,
                                  2.0f, 0.25f, 0.0f, s.smokeColour,
                                  CSmokesSpringParametres::kBlendAlpha);
    smoke.rise = s.smokeUpSpeed * w;
    smoke.riseSpread = smoke.rise * 0.25f;
    smoke.growth = s.smokeExpand * w;
    smoke.growthSpread = smoke.growth * 0.25f;
    smoke.fadeRate = s.smokeFadeSpeed;
    smoke.fadeSpread = s.smokeFadeSpeed * 0.25f;
    smoke.size = s.smokeSize * w;
    smoke.sizeSpread = smoke.size * 0.5f;
    smoke.duration = s.numberFlyTime;
    smoke.rate = m_speedFactor * kSmokeRate;
    // The count is the rate times three over the fade speed, e.g. speedFactor 1 and fadeSpeed 2
    // give 80*3/2 = 120 particles, with at least 1.
    const int32_t count = s.smokeFadeSpeed > 0.0f ? int32_t(m_speedFactor * kSmokeRate * 3.0f / s.smokeFadeSpeed) : 1;
    // The handle is not kept, so the smoke stops after numberFlyTime on its own.
    CRefPtr<CParticleSystem> dropped;
    m_particles->AddSmokesSystem(dropped, smoke, std::max(count, 1), m_smokeTexture);
}

bool CYellowTotem::UpdateActive(float dt)
{
    const YellowTotemSettings& s = m_settings;
    if (m_starting)
    {
        StartNumber();
        m_starting = 0;
    }
    m_timer += dt;
    // The angle swings twice a second, with an amplitude of sin(0.4), about 0.39.
    if (m_numberShape)
        m_numberShape->SetRotation(std::sin(0.4f * std::sin(4.0f * kPi * m_timer)));
    const float flightEnd = s.numberStartTime + s.numberFlyTime;
    // Before numberStartTime the number stays at the smoke centre, where it was made.
    if (m_timer > s.numberStartTime)
    {
        Vec3 p = s.numberTarget;
        if (m_timer >= flightEnd)
        {
            // The arrival steps run once, because the state moves on to Arrived.
            if (m_numberState == kNumberFlying)
            {
                if (m_numberShape)
                    m_numberShape->FadeTo(0.0f);
                if (m_shapes.size() > 1)
                    m_shapes.back()->FadeTo(1.0f);
                m_nuggetOut = 0;
                m_numberState = kNumberArrived;
                // Only from level 2 on.
                if (m_level > 1 && m_particles)
                {
                    const Vec3 across{1.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
                    CThunderboltParametres bolt(s.numberTarget, across, up, s.frenzyWidth * 0.125f, 24.0f, 4.0f,
                                                s.frenzyTarget, across, up, 2.0f, 0.5f, 0.5f, 4,
                                                std::max(int32_t(m_speedFactor * 12.0f), 1), 0xFFFFFF80u);
                    bolt.pointSize = 6.0f;
                    bolt.duration = 0.25f;
                    CRefPtr<CParticleSystem> dropped;
                    m_particles->AddThunderboltSystem(dropped, bolt, 80, m_boltTexture);
                }
            }
        }
        else
        {
            // The progress is linear, e.g. with start 0.5, fly time 1.0 and timer 1.0, t is 0.5,
            // halfway.
            const float t = s.numberFlyTime > 0.0f ? (m_timer - s.numberStartTime) / s.numberFlyTime : 1.0f;
            const Vec3 from = SmokeStart();
            p = Vec3{from.x + (s.numberTarget.x - from.x) * t, from.y + (s.numberTarget.y - from.y) * t,
                     from.z + (s.numberTarget.z - from.z) * t};
        }
        if (m_numberShape)
            m_numberShape->position = p;
        if (m_plusSystem)
            m_plusSystem->MoveTo(p.x, p.y, p.z);
    }
    // The totem stays active until the record is taken and the number's fade time after arrival
    // has passed.
    if (m_numberState != kNumberTaken || m_timer <= flightEnd + s.numberFadeTime)
        return false;
    DropNumber();
    return true;
}

void CYellowTotem::UpdateOwn(float dt)
{
    if (m_mode == TotemMode::Panel || (m_state != TotemState::Idle && m_state != TotemState::Rearmed))
        return;
    const float interval = m_settings.flareInterval;
    if (interval <= 0.0f)
        return;
    m_flareTimer += dt;
    // Whole intervals elapsed, e.g. an interval of 0.3 with a timer at 0.7 gives 2 flares and
    // leaves 0.1.
    const int32_t n = int32_t(std::floor(m_flareTimer / interval));
    if (n <= 0)
        return;
    m_flareTimer -= float(n) * interval;
    MakeFlares(n);
}

void CYellowTotem::MakeFlares(int32_t count)
{
    const YellowTotemSettings& s = m_settings;
    const float* area = s.flares[TotemLevelIndex(m_level)];
    const float w = m_size[0], h = m_size[1];
    for (int32_t i = 0; i < count; ++i)
    {
        ++m_flaresMade;
        // Uniform over a disc of diameter 1.
        const float a = RandomUnit() * 2.0f * kPi, r = std::sqrt(RandomUnit()) * 0.5f;
        const float x = std::cos(a) * r, y = std::sin(a) * r;
        // k picks one of four tiles across a row of the flare texture.
        const float k = std::floor(RandomUnit() * 4.0f);
        const float spin = RandomUnit() * 2.0f * kPi;
        // The count and the random draws still advance when there is no sprite batch.
        if (!m_spriteBatch)
            continue;
        // area[0] and area[1] give the disc's centre, and area[2] and area[3] its scale, all in
        // units of the totem's size.
        CRefPtr<CBatchSprite> flare(new CBatchSprite(m_position.x + (area[2] * x + area[0]) * w,
                                                     m_position.y + (area[3] * y + area[1]) * h, m_position.z - 10.0f,
                                                     m_flareTexture, 0xFFFFFFu));
        flare->SetTexRect(k * 0.25f, 0.625f, (k + 1.0f) * 0.25f, 0.875f);
        flare->SetScale(s.flareSize * w, s.flareSize * w);
        flare->alphaFactor = YellowAlpha(s.flareColour);
        flare->flickerAmplitude = 0.0f;
        flare->holdEnd = s.flareLifeTime;
        // The flare fades in over half its life and out over the other half.
        flare->fadeInTime = flare->fadeOutTime = s.flareLifeTime * 0.5f;
        flare->SetSpin(spin, s.flareSpeed, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        m_spriteBatch->Add(flare);
    }
}
