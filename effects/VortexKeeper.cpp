/*
 * Emits a steady stream of textured sprites that fade in, hold, fade out and, while active is set,
 * swirl around the emitter. GetEmitCount turns emissionRate * dt into whole particles and carries
 * the fraction forward. InitParticle spawns each sprite near the origin with a random frame from
 * the table Reset built, and a random velocity in the x-y plane. UpdateParticle runs Fade, then
 * Whirl inside the outer radius, then moves and spins the sprite. The fade phase lives in the
 * particle's workA and its hold timer in workD.
 */
#include "effects/VortexKeeper.h"
#include "engine/MathConstants.h"

#include "effects/ParticleMath.h"
#include "engine/Random.h"

#include <cmath>

using namespace pmath;

namespace
{


// Moves value towards target by rate * (target - value) * dt, never past it.
float Approach(float value, float target, float rate, float dt)
{
    const float next = value + rate * (target - value) * dt;
    // The product turns negative only when the step crossed the target: value 0, target 10, rate 2
    // and dt 1 give next 20, so 10 is returned.
    if ((target - value) * (target - next) < 0.0f)
        return target;
    return next;
}

} // namespace

CVortexKeeper::CVortexKeeper()
{
    SetParticleParams(0xFFFFFFFF, 32.0f, 32.0f, 20.0f, 10.0f, 0.5f, 2.0f, 256.0f);
    // A z axis makes the whirl turn in the x-y plane.
    axis = V(0.0f, 0.0f, 1.0f);
    SetParams(16.0f, 40.0f, 200.0f, 200.0f, 16.0f);
    Reset(kSingleFrame);
}

void CVortexKeeper::SetParams(float inner, float outer, float innerV, float outerV, float spawn)
{
    innerRadius = inner;
    outerRadius = outer;
    innerSpeed = innerV;
    outerSpeed = outerV;
    spawnRadius = spawn;
}

void CVortexKeeper::SetParticleParams(uint32_t c, float w, float h, float speed, float fadeIn, float hold,
                                      float fadeOut, float spin)
{
    colour = c;
    width = w;
    height = h;
    fadeInRate = fadeIn;
    speedBase = speed;
    // Each spread is half its base; fabs keeps the spin spread positive when the spin is negative.
    speedSpread = 0.5f * speed;
    holdBase = hold;
    holdSpread = 0.5f * hold;
    fadeOutBase = fadeOut;
    fadeOutSpread = 0.5f * fadeOut;
    spinBase = spin;
    spinSpread = std::fabs(0.5f * spin);
}

void CVortexKeeper::Reset(int32_t mode)
{
    if (mode == kSingleFrame)
    {
        // A single frame covers the whole texture.
        frames.assign(1, Frame{0.0f, 0.0f, 1.0f, 1.0f});
        frameScales.assign(1, FrameScale{1.0f, 1.0f});
        return;
    }
    // Unknown modes leave the table as it was.
    if (mode != kTwelveFrames && mode != kTwelveFramesTrimmed)
        return;
    frames.clear();
    frameScales.clear();
    // Twelve quarter-size cells, three rows of four, indexed row * 4 + column.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
        {
            frames.push_back(Frame{column * 0.25f, row * 0.25f, (column + 1) * 0.25f, (row + 1) * 0.25f});
            frameScales.push_back(FrameScale{1.0f, 1.0f});
        }
    if (mode == kTwelveFramesTrimmed)
    {
        // The trimmed mode shifts the edges of frames 5 and 6 and changes their width scales to
        // match.
        frames[5].left -= 0.015625f;
        frames[5].right -= 0.015625f;
        frameScales[5].width -= 0.0625f;
        frames[6].left -= 0.015625f;
        frames[6].right -= 0.0078125f;
        frameScales[6].width += 0.03125f;
    }
}

int32_t CVortexKeeper::GetEmitCount(float dt)
{
    // A negative rate (or time) emits nothing and never winds the count back.
    const float add = emissionRate * dt;
    if (add > 0.0f)
        accumulator += add;
    if (accumulator < 1.0f)
        return 0;
    // Whole particles are returned and the fraction is kept: 2.7 returns 2 and leaves 0.7.
    const float n = std::floor(accumulator);
    accumulator -= n;
    return int32_t(n);
}

int32_t CVortexKeeper::InitParticle(int32_t, CCollectedParticle2& particle, float originX, float originY,
                                    float originZ)
{
    const int count = int(frames.size());
    // Picks a random frame index; an empty table uses index 0 and the whole texture.
    const int f = count > 0 ? RandomIndex(RandomUnit(), count) : 0;
    const float k = 0.7071f + 0.2929f * RandomUnit();
    // k runs from 0.7071 to 1, so r runs from half the spawn radius to all of it: 8 to 16 with the
    // default 16.
    const float r = k * k * spawnRadius;
    const float theta = RandomUnit() * kTwoPi;
    const Frame frame = count > 0 ? frames[size_t(f)] : Frame{0.0f, 0.0f, 1.0f, 1.0f};
    const FrameScale s = count > 0 ? frameScales[size_t(f)] : FrameScale{1.0f, 1.0f};
    particle.SpawnTextured(colour, originX + std::cos(theta) * r, originY + std::sin(theta) * r, originZ, f, 0.0f,
                           s.width * width, s.height * height, RandomUnit() * 1024.0f);
    particle.uv[0] = {frame.left, frame.top};
    particle.uv[1] = {frame.right, frame.top};
    particle.uv[2] = {frame.right, frame.bottom};
    particle.uv[3] = {frame.left, frame.bottom};
    const float speed = Spread(speedBase, speedSpread, RandomUnit());
    const float phi = RandomUnit() * kTwoPi;
    particle.velocity = V(std::cos(phi) * speed, std::sin(phi) * speed, 0.0f);
    // A negative workA puts the particle in Fade's fade-in phase.
    particle.workA = -fadeInRate;
    particle.angularSpeed = Spread(spinBase, spinSpread, RandomUnit());
    return 1;
}

bool CVortexKeeper::StartFadeOut(CCollectedParticle2& particle, float hold)
{
    particle.workA = Spread(fadeOutBase, fadeOutSpread, RandomUnit());
    // hold is zero or below here, meaning time already spent past the hold, so alpha starts as if
    // the fade had begun on time: rate 2 and hold -0.1 give 0.8.
    particle.alpha = particle.workA * hold + 1.0f;
    if (particle.alpha <= 0.0f)
    {
        particle.alpha = 0.0f;
        return false;
    }
    return true;
}

bool CVortexKeeper::Fade(CCollectedParticle2& particle, float dt)
{
    // workA holds both phase and rate: negative while fading in, zero while holding, positive
    // while fading out.
    float& rate = particle.workA;
    float& hold = particle.workD;
    if (rate < 0.0f)
    {
        // rate is negative here, so alpha rises by fadeInRate per second.
        particle.alpha -= rate * dt;
        if (particle.alpha < 1.0f)
            return true;
        // Once alpha reaches 1 the hold time is drawn, less the alpha that went past 1. If no hold
        // time remains, the fade-out starts at once.
        hold = Spread(holdBase, holdSpread, RandomUnit()) - (particle.alpha - 1.0f);
        if (hold > 0.0f)
        {
            particle.alpha = 1.0f;
            rate = 0.0f;
            return true;
        }
        return StartFadeOut(particle, hold);
    }
    if (rate == 0.0f)
    {
        // During the hold only the timer moves.
        hold -= dt;
        return hold > 0.0f ? true : StartFadeOut(particle, hold);
    }
    particle.alpha -= rate * dt;
    if (particle.alpha <= 0.0f)
    {
        particle.alpha = 0.0f;
        return false;
    }
    return true;
}

void CVortexKeeper::Whirl(CCollectedParticle2& particle, float dt, const Vec3& origin)
{
    const Vec3 d = Sub(particle.position, origin);
    // Beyond the outer radius the velocity is left alone; the negated test also skips a NaN
    // distance.
    if (!(Dot(d, d) < outerRadius * outerRadius))
        return;
    const float dist = Length(d);
    Vec3 radial;
    if (dist > 0.0f)
        radial = Mul(d, 1.0f / dist);
    else
    {
        // A particle exactly on the origin gets a random radial direction in the x-y plane.
        const float phi = RandomUnit() * kTwoPi;
        radial = V(std::cos(phi), std::sin(phi), 0.0f);
    }
    // With the default axis, a radial of +x gives a tangent of +y, a counter-clockwise turn seen
    // from +z.
    const Vec3 tangent = Cross(axis, radial);
    // Equal radii leave no band between them: the inner speed holds throughout.
    const float band = outerRadius - innerRadius;
    // s is 0 inside the inner radius and rises to 1 at the outer radius. With inner 16, outer 40
    // and a distance of 28, s is 0.5, so an inner speed of 100 and an outer speed of 200 would aim
    // for 150.
    const float s = (dist >= innerRadius && band > 0.0f) ? (dist - innerRadius) / band : 0.0f;
    const float target = (outerSpeed - innerSpeed) * s + innerSpeed;
    const float vt = Approach(Dot(particle.velocity, tangent), target, approachRate, dt);
    const float vr = Approach(Dot(particle.velocity, radial), 0.0f, radialDamping, dt);
    // The velocity is rebuilt from the tangent and radial parts only, so any part along the axis
    // is dropped.
    particle.velocity = Add(Mul(tangent, vt), Mul(radial, vr));
}

int32_t CVortexKeeper::UpdateParticle(int32_t, CCollectedParticle2& particle, float dt, float originX,
                                      float originY, float originZ)
{
    // A zero step keeps the particle unchanged, without drawing a hold time.
    if (dt == 0.0f)
        return 1;
    if (!Fade(particle, dt))
        return 0;
    // Clearing active stops the whirl, while the fade and the drift go on.
    if (active)
        Whirl(particle, dt, V(originX, originY, originZ));
    particle.position = Add(particle.position, Mul(particle.velocity, dt));
    particle.angle = WrapAngle(particle.angle + particle.angularSpeed * dt);
    return 1;
}
