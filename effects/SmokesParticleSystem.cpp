/*
 * Builds a smoke emitter from a spring-parameter block. Each Update spawns new puffs and advances
 * the existing ones, and FillBuffers writes every live puff as a textured quad. The constructor
 * copies the block, maps the blend mode to Direct3D blend factors and builds two normalised spread
 * axes. In trail mode, puffs are laid along the path between previous and origin, which MoveTo
 * records. Otherwise puffs are scattered around origin in the plane of the two axes, with
 * directions leaning away from direction. SpawnPuff gives each puff its own fade, size, growth and
 * rise draws, plus an optional fade-in phase.
 */
#include "effects/SmokesParticleSystem.h"

#include "engine/Random.h"

using namespace pmath;

CSmokesParticleSystem::CSmokesParticleSystem(CRefPtr<CDevice> device_, int32_t capacity_,
                                             CRefPtr<CTexture> texture_,
                                             CRefPtr<CVertexBuffer> vertexBuffer_,
                                             CRefPtr<CIndexBuffer> indexBuffer_,
                                             CRefPtr<CParticleEnvironment> environment_,
                                             const CSmokesSpringParametres& block)
    : CParticleSystemOf<CSmoke>(device_, capacity_, texture_, vertexBuffer_, indexBuffer_,
                                environment_),
      blendMode(block.flags & CSmokesSpringParametres::kBlendMask),
      trail((block.flags & CSmokesSpringParametres::kTrail) != 0 ? 1 : 0),
      previous(block.origin), direction(block.direction),
      positionSpreadA(block.positionSpreadA), positionSpreadB(block.positionSpreadB),
      directionSpreadA(block.directionSpreadA), directionSpreadB(block.directionSpreadB),
      colour(block.colour & 0xFFFFFFu), speed(block.speed), speedSpread(block.speedSpread),
      rise(block.rise), riseSpread(block.riseSpread), size(block.size),
      sizeSpread(block.sizeSpread), growth(block.growth), growthSpread(block.growthSpread),
      growthAcceleration(block.growthAcceleration), fadeRate(block.fadeRate),
      fadeSpread(block.fadeSpread), fadeInRate(block.fadeInRate)
{
    origin = block.origin;
    timed = block.timed;
    duration = block.duration;
    count = block.count;
    rate = block.rate;
    budget = count;
    // Alpha mode blends the source by its alpha over the inverse. Additive mode adds the
    // alpha-weighted source to what is already there. Any other mode multiplies the destination by
    // one minus the source colour, which darkens it.
    if (blendMode == CSmokesSpringParametres::kBlendAlpha)
    {
        srcBlend = D3DBLEND_SRCALPHA;
        destBlend = D3DBLEND_INVSRCALPHA;
    }
    else if (blendMode == CSmokesSpringParametres::kBlendAdditive)
    {
        srcBlend = D3DBLEND_SRCALPHA;
        destBlend = D3DBLEND_ONE;
    }
    else
    {
        srcBlend = D3DBLEND_ZERO;
        destBlend = D3DBLEND_INVSRCCOLOR;
    }
    // A zero spread axis falls back to +x.
    spreadAxis = NormalOr(block.spreadAxis, V(1.0f, 0.0f, 0.0f));
    // acrossAxis is perpendicular to both the spread axis and the direction. If those two are
    // parallel, or the direction is zero, the cross product vanishes and +y is used.
    acrossAxis = NormalOr(Cross(spreadAxis, direction), V(0.0f, 1.0f, 0.0f));
}

void CSmokesParticleSystem::SpawnPuff(CSmoke& puff, const Vec3& position, const Vec3& velocity)
{
    float fade = Spread(fadeRate, fadeSpread, RandomUnit());
    float puffSize = Spread(size, sizeSpread, RandomUnit());
    float puffGrowth = Spread(growth, growthSpread, RandomUnit());
    float puffRise = Spread(rise, riseSpread, RandomUnit());
    puff.Spawn(colour, fade, position, velocity, puffSize, puffGrowth, growthAcceleration,
               puffRise);
    // A zero fade-in rate starts the puff fully opaque.
    if (fadeInRate == 0.0f)
    {
        puff.alpha = 1.0f;
    }
    else
    {
        // The drawn fade rate waits in secondFadeRate while the negated fade-in rate drives alpha
        // up towards fadePeak.
        puff.secondFadeRate = puff.fadeRate;
        puff.fadeRate = -fadeInRate;
        puff.fadePeak = 1.0f;
        // Alpha starts just above zero because Update drops any puff whose alpha is not above
        // zero.
        puff.alpha = 0.00001f;
    }
}

int32_t CSmokesParticleSystem::Update(float dt)
{
    if (emitting)
    {
        float accumulated = 0.0f;
        int32_t k = RunEmissionClock(dt, &accumulated);
        // One update never spawns more puffs than the system can hold.
        if (k > capacity)
            k = capacity;
        // In trail mode each puff gets direction itself as its velocity, with no speed draw and no
        // spread.
        if (trail)
        {
            // Spread this update's puffs along the emitter's move.
            EmitAlongPath(k, accumulated, previous,
                          [&](CSmoke& puff, const Vec3& point) { SpawnPuff(puff, point, direction); });
        }
        else
        {
            EmitIntoSlots(k, [&](CSmoke& puff, int32_t, bool) {
                float r1 = RandomUnit();
                float r2 = RandomUnit();
                // Each draw minus 0.5 gives an offset of up to half the spread either way:
                // positionSpreadA = 10 keeps puffs within 5 units along the spread axis.
                Vec3 position = Add(origin, Add(Mul(spreadAxis, (r1 - 0.5f) * positionSpreadA),
                                                Mul(acrossAxis, (r2 - 0.5f) * positionSpreadB)));
                // d1 and d2 run over -1..1, so the direction leans by up to the full direction
                // spread along each axis before it is normalised.
                float d1 = 2.0f * RandomUnit() - 1.0f;
                float d2 = 2.0f * RandomUnit() - 1.0f;
                Vec3 dir = Add(direction, Add(Mul(spreadAxis, d1 * directionSpreadA),
                                              Mul(acrossAxis, d2 * directionSpreadB)));
                // Spreads that cancel the direction fall back to straight up.
                dir = NormalOr(dir, V(0.0f, 1.0f, 0.0f));
                Vec3 velocity = Mul(dir, Spread(speed, speedSpread, RandomUnit()));
                SpawnPuff(puff, position, velocity);
            });
        }
    }
    const CParticleEnvironment& env = *environment;
    return ParticlePass([&](int32_t, CSmoke& puff) {
        puff.Update(dt, env);
        // A puff is kept while it is inside the environment's box and still visible.
        return env.IsInsideBox(puff.position) && puff.alpha > 0.0f;
    });
}

void CSmokesParticleSystem::MoveBy(float dx, float dy, float dz)
{
    CParticleSystemOf<CSmoke>::MoveBy(dx, dy, dz);
    // Only trail mode reads previous, so only trail mode shifts it along with the system.
    if (trail)
    {
        previous.x += dx;
        previous.y += dy;
        previous.z += dz;
    }
}

void CSmokesParticleSystem::MoveTo(float x, float y, float z)
{
    // previous keeps only the start of the most recent move; the next Update lays puffs from there
    // to the new origin.
    previous = origin;
    origin = V(x, y, z);
}

void CSmokesParticleSystem::FillBuffers(CVertex* out, uint16_t* indices, int32_t firstVertex_,
                                        int32_t firstIndex_)
{
    FillQuads(out, indices, firstVertex_, firstIndex_, [&](const CSmoke& puff, CVertex*& corners) {
        const CParticleEnvironment& env = *environment;
        uint32_t argb;
        if (blendMode == CSmokesSpringParametres::kBlendAlpha || blendMode == CSmokesSpringParametres::kBlendAdditive)
        {
            argb = (AlphaByte(puff.alpha * strength) << 24) | puff.colour;
        }
        else
        {
            // Darkening: the colour itself carries the opacity.
            const float a = puff.alpha * strength;
            // Under the inverse-source-colour blend a brighter colour darkens more, so scaling the
            // colour by opacity fades the puff. At a = 0 the colour is black, which leaves the
            // screen unchanged.
            uint32_t r = ClampByte(puff.red * a);
            uint32_t g = ClampByte(puff.green * a);
            uint32_t bl = ClampByte(puff.blue * a);
            // The alpha byte is set to full; this blend does not read it.
            argb = 0xFF000000u | (r << 16) | (g << 8) | bl;
        }
        float s, c, u, v;
        env.SinCos(puff.angle, s, c);
        // Cell gives the frame's top-left texture coordinate; the quad spans 0.25 each way, one
        // cell of the 4 x 4 atlas.
        env.Cell(puff.frame, u, v);
        Vec3 axisX, axisY;
        // The axes come from the view's right and up vectors, so each puff faces the camera,
        // turned by its angle and sized by puff.size.
        FacingAxes(env.view->right, env.view->up, s, c, puff.size, puff.size, axisX, axisY);
        WriteQuad(corners, puff.position, axisX, axisY, argb, u, v, u + 0.25f, v + 0.25f);
    });
}
