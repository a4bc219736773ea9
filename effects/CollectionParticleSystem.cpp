/*
 * Spawn resets a collected particle in every field that a new life needs. The system constructor
 * copies a parameter block and turns its blend mode into blend factors. Each Update advances the
 * emission clock, lets the keeper veto or feed emission, emits either keeper-made particles or one
 * burst of templates, then passes every living particle through the keeper. FillBuffers turns each
 * particle into a quad facing the camera. The base keeper's defaults never emit and keep every
 * particle alive.
 */
#include "effects/CollectionParticleSystem.h"

using namespace pmath;

void CCollectedParticle::Spawn(uint32_t colour_, float x, float y, float z, int32_t tag_,
                               float alpha_, float size_, float angle_)
{
    position = V(x, y, z);
    velocity = V(0.0f, 0.0f, 0.0f);
    size = size_;
    alive = 1;
    alpha = alpha_;
    workA = 0.0f;
    // Only the low 24 bits are kept. For example, 0x80FF8000 leaves colour 0xFF8000 with red 255,
    // green 128 and blue 0.
    colour = colour_ & 0xFFFFFFu;
    red = static_cast<float>((colour >> 16) & 0xFF);
    green = static_cast<float>((colour >> 8) & 0xFF);
    blue = static_cast<float>(colour & 0xFF);
    // The UVs go back to the full texture, so a reused slot does not keep the UVs from its
    // previous life.
    uv[0] = {0.0f, 0.0f};
    uv[1] = {1.0f, 0.0f};
    uv[2] = {1.0f, 1.0f};
    uv[3] = {0.0f, 1.0f};
    workB = 0.0f;
    angle = angle_;
    angularSpeed = 0.0f;
    workC = 0.0f;
    tag = tag_;
}

void CCollectedParticle2::SpawnTextured(uint32_t colour_, float x, float y, float z, int32_t tag_,
                                        float alpha_, float width_, float height_, float angle_)
{
    // The width doubles as the base particle's size.
    Spawn(colour_, x, y, z, tag_, alpha_, width_, angle_);
    // Corner k pairs with uv[k] in FillBuffers, running top-left, top-right, bottom-right,
    // bottom-left. This makes uv (0,0) the top-left.
    corners[0].x = -0.5f;
    corners[0].y = 0.5f;
    corners[1].x = 0.5f;
    corners[1].y = 0.5f;
    corners[2].x = 0.5f;
    corners[2].y = -0.5f;
    corners[3].x = -0.5f;
    corners[3].y = -0.5f;
    width = width_;
    height = height_;
}

// By default a particle is kept alive and left unmoved.
int32_t CCollection2Keeper::UpdateParticle(int32_t, CCollectedParticle2&, float, float, float,
                                           float)
{
    return 1;
}

// A keeper that leaves this at zero ends keeper-driven emission on the first frame.
int32_t CCollection2Keeper::CanEmit() { return 0; }

int32_t CCollection2Keeper::GetEmitCount(float) { return 0; }

int32_t CCollection2Keeper::InitParticle(int32_t, CCollectedParticle2&, float, float, float)
{
    return 1;
}

// Emission goes on as long as this returns nonzero, and the base keeper always does.
int32_t CCollection2Keeper::BeginFrame(float originX, float originY, float originZ, float)
{
    offset = V(originX, originY, originZ);
    return 1;
}

// The next BeginFrame overwrites the offset with the system origin, so a shift made here lasts
// only until then.
void CCollection2Keeper::MoveBy(float dx, float dy, float dz)
{
    offset.x += dx;
    offset.y += dy;
    offset.z += dz;
}

// Only the templates pointer is stored here. The vector is copied when the system is built, so it
// must live until then.
CCollection2Parametres::CCollection2Parametres(float x, float y, float z,
                                               const std::vector<CCollectedParticle2>* templates_,
                                               CRefPtr<CCollection2Keeper> keeper_,
                                               int32_t blendMode_)
    : blendMode(blendMode_), origin{x, y, z}, templates(templates_), keeper(keeper_)
{
}

CCollection2ParticleSystem::CCollection2ParticleSystem(
    CRefPtr<CDevice> device_, int32_t capacity_, CRefPtr<CTexture> texture_,
    CRefPtr<CVertexBuffer> vertexBuffer_, CRefPtr<CIndexBuffer> indexBuffer_,
    CRefPtr<CParticleEnvironment> environment_, const CCollection2Parametres& block)
    : CParticleSystemOf<CCollectedParticle2>(device_, capacity_, texture_, vertexBuffer_,
                                             indexBuffer_, environment_),
      blendMode(block.blendMode), keeperEmission(block.keeperEmission), keeper(block.keeper),
      alphaScale(block.alphaScale)
{
    // A null template pointer leaves the list empty, so a template burst emits nothing.
    if (block.templates)
        templates = *block.templates;
    origin = block.origin;
    timed = block.timed;
    duration = block.duration;
    count = block.spareCount;
    rate = block.spareRate;
    budget = count;
    // The three cases pick multiplicative blending (destination times source), standard alpha
    // blending, or additive blending for every other value.
    alphaTest = 1;
    if (blendMode == CCollection2Parametres::kBlendMultiply)
    {
        srcBlend = D3DBLEND_DESTCOLOR;
        destBlend = D3DBLEND_ZERO;
    }
    else if (blendMode == CCollection2Parametres::kBlendAlpha)
    {
        srcBlend = D3DBLEND_SRCALPHA;
        destBlend = D3DBLEND_INVSRCALPHA;
    }
    else
    {
        srcBlend = D3DBLEND_SRCALPHA;
        destBlend = D3DBLEND_ONE;
    }
}

CCollection2ParticleSystem::~CCollection2ParticleSystem() = default;

int32_t CCollection2ParticleSystem::Update(float dt)
{
    // For example, with duration 10, elapsed 9.98 and dt 0.05, elapsed becomes 10.03 and dt is
    // trimmed to 0.02. The particle pass below then also uses the trimmed step.
    if (emitting && timed)
    {
        elapsed += dt;
        if (duration <= elapsed)
        {
            emitting = 0;
            dt = dt - (elapsed - duration);
        }
    }
    // BeginFrame runs even after emission has stopped.
    if (keeper)
    {
        // Called every update, also after emission stopped: keepers keep their clocks here.
        int32_t go = keeper->BeginFrame(origin.x, origin.y, origin.z, dt);
        // Nothing here sets emitting back to 1, so a zero from BeginFrame or CanEmit ends emission
        // for good.
        emitting = (emitting && go) ? 1 : 0;
    }
    if (emitting)
    {
        if (keeperEmission && keeper)
        {
            if (!keeper->CanEmit())
            {
                emitting = 0;
            }
            else
            {
                // InitParticle is called once for each slot that EmitIntoSlots hands out.
                int32_t n = keeper->GetEmitCount(dt);
                EmitIntoSlots(n, [&](CCollectedParticle2& slot, int32_t index, bool) {
                    keeper->InitParticle(index, slot, origin.x, origin.y, origin.z);
                });
            }
        }
        else
        {
            // The counter k walks the templates in order, and the burst happens once because
            // emitting is cleared right after.
            size_t k = 0;
            EmitIntoSlots(static_cast<int32_t>(templates.size()),
                          [&](CCollectedParticle2& slot, int32_t, bool) { slot = templates[k++]; });
            emitting = 0;
        }
    }
    // Without a keeper, particles never move and never die. Update returns whatever ParticlePass
    // returns.
    return ParticlePass([&](int32_t index, CCollectedParticle2& particle) {
        if (!keeper)
            return true;
        return keeper->UpdateParticle(index, particle, dt, origin.x, origin.y, origin.z) != 0;
    });
}

void CCollection2ParticleSystem::FillBuffers(CVertex* out, uint16_t* indices,
                                             int32_t firstVertex_, int32_t firstIndex_)
{
    FillQuads(out, indices, firstVertex_, firstIndex_, [&](const CCollectedParticle2& p, CVertex*& corners) {
        const CParticleEnvironment& env = *environment;
        // Alpha 0.5 at an alphaScale of 1 gives 127.5 before ClampByte, in the top byte above the
        // 24-bit colour.
        uint32_t argb = (ClampByte(p.alpha * 255.0f * alphaScale) << 24) | (p.colour & 0xFFFFFFu);
        float s, c;
        env.SinCos(p.angle, s, c);
        Vec3 axisX, axisY;
        // The axes come from the camera's right and up vectors, rotated by the angle and scaled by
        // width and height, so the quad faces the camera.
        FacingAxes(env.view->right, env.view->up, s, c, p.width, p.height, axisX, axisY);
        for (int k = 0; k < 4; ++k)
        {
            // Corner 0, at (-0.5, 0.5), lands half a width left of and half a height above the
            // position.
            Vec3 corner = Add(p.position, Add(Mul(axisX, p.corners[k].x), Mul(axisY, p.corners[k].y)));
            WriteVertex(corners, corner, argb, p.uv[k].u, p.uv[k].v);
        }
    });
}
