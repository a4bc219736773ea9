/*
 * Holds the base particle system's defaults: a plain system asks for no buffer room, writes
 * nothing and returns 0 from Update, which ends its stay in the manager. Draw issues one triangle
 * list over the quads a subclass wrote at firstVertex and firstIndex. RunEmissionClock turns
 * elapsed time into a count of particles due now.
 */
#include "effects/ParticleSystem.h"

#include "render/Device.h"

#include <cmath>

// A negative capacity becomes 0. The blend defaults to source alpha onto one, which is additive.
CParticleSystem::CParticleSystem(CRefPtr<CDevice> device_, int32_t capacity_,
                                 CRefPtr<CTexture> texture_, CRefPtr<CVertexBuffer> vertexBuffer_,
                                 CRefPtr<CIndexBuffer> indexBuffer_,
                                 CRefPtr<CParticleEnvironment> environment_)
    : capacity(capacity_ > 0 ? capacity_ : 0), environment(environment_), device(device_),
      texture(texture_), vertexBuffer(vertexBuffer_), indexBuffer(indexBuffer_),
      srcBlend(D3DBLEND_SRCALPHA), destBlend(D3DBLEND_ONE)
{
}

CParticleSystem::~CParticleSystem() = default;

int32_t CParticleSystem::Update(float) { return 0; }

void CParticleSystem::FillBuffers(CVertex*, uint16_t*, int32_t, int32_t) {}

void CParticleSystem::Draw()
{
    if (liveCount < 1 || !device)
        return;
    // Each live particle is one quad of 4 vertices and 2 triangles, so 10 live particles draw 40
    // vertices as 20 primitives.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(firstVertex),
                                 static_cast<UINT>(4 * liveCount), static_cast<UINT>(firstIndex),
                                 static_cast<UINT>(2 * liveCount));
}

void CParticleSystem::GetBufferNeeds(int32_t& vertices, int32_t& indices)
{
    vertices = 0;
    indices = 0;
}

void CParticleSystem::Kill() { kill = 1; }

// The next clock run then finds duration <= elapsed and ends a timed emission.
void CParticleSystem::StopEmission() { duration = elapsed; }

void CParticleSystem::MoveBy(float dx, float dy, float dz)
{
    origin.x += dx;
    origin.y += dy;
    origin.z += dz;
}

void CParticleSystem::MoveTo(float x, float y, float z) { origin = Vec3{x, y, z}; }

int32_t CParticleSystem::RunEmissionClock(float& dt, float* accumulatedOut)
{
    if (timed)
    {
        elapsed += dt;
        if (duration <= elapsed)
        {
            emitting = 0;
            // With duration 0.5, elapsed 0.45 and dt 0.1, elapsed becomes 0.55 and dt is cut to
            // 0.05.
            dt = dt - (elapsed - duration);
        }
    }
    accumulator += dt;
    if (accumulatedOut)
        *accumulatedOut = accumulator;
    int32_t k = 0;
    if (rate > 0.0f)
    {
        // With accumulator 0.07 and rate 50, k = floor(3.5) = 3 and 0.01 s stays behind.
        k = static_cast<int32_t>(std::floor(accumulator * rate));
        accumulator -= static_cast<float>(k) / rate;
    }
    if (!timed)
    {
        // An untimed system stops once the request exceeds its budget and emits only what is left.
        if (budget < k)
        {
            emitting = 0;
            k = budget;
        }
        budget -= k;
    }
    return k;
}
