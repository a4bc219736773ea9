/*
 * Keeps a batch of additively blended sprites that fade in, hold, fade out, flicker, and may spin
 * or zoom, and draws them grouped by texture. Add inserts each sprite before the first one sharing
 * its texture, so sprites of one texture stay adjacent. Update advances every sprite and drops
 * those whose fade-out has ended. Render turns each sprite into a quad from its position and
 * scaled axes, cuts it at the sprite's clipTop and streams each texture's run through the shared
 * buffers. FillQuad reads only scaledXAxis and scaledYAxis, so SetScale, SetAxes and the spin step
 * must keep them in step with the unit axes.
 */
#include "engine/MathConstants.h"
#include "render/SpriteBatch.h"

#include "engine/Random.h"
#include "render/SharedBuffers.h"
#include "render/SpriteList.h" // SameTexture

#include <algorithm>
#include <cmath>

namespace {


// A zero, NaN or infinite length gives +y instead, so a degenerate axis still yields a usable
// direction; the negated test also catches NaN.
Vec3 UnitOrUp(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0f) || std::isinf(length))
        return {0.0f, 1.0f, 0.0f};
    return {x / length, y / length, z / length};
}

Vec3 Scaled(const Vec3& v, float k)
{
    return {v.x * k, v.y * k, v.z * k};
}

} // namespace

// The colour keeps only its low 24 bits because FillQuad puts alpha in the top byte; with these
// times a sprite lives until its age reaches 2.0 + 0.2 = 2.2.
CBatchSprite::CBatchSprite(float x, float y, float z, CRefPtr<CTexture> texture_, uint32_t rgb)
    : id(0), position{x, y, z}, xAxis{1, 0, 0}, yAxis{0, 1, 0}, scaledXAxis{0.08f, 0, 0},
      scaledYAxis{0, 0.08f, 0}, corners{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, scaleX(0.08f),
      scaleY(0.08f), colour(rgb & 0x00FFFFFFu), texture(texture_), fadeInTime(0.1f),
      fadeOutTime(0.2f), holdEnd(2.0f), flickerAmplitude(0.4f), flickerInterval(0.05f),
      lifeAlpha(0.0f), flickerFrom(0.0f), flickerTo(0.0f), flickerDelta(0.0f),
      flickerStart(0.0f), age(0.0f), startDelay(0.0f), spinning(0), spinAngle(0.0f),
      spinSpeed(0.0f), spinAxisA{0, 0, 0}, spinAxisB{0, 0, 0}, zooming(0), zoomBaseX(0.0f),
      zoomBaseY(0.0f), zoomFactor(0.0f), zoomTarget(0.0f), zoomRate(0.0f), alphaFactor(1.0f)
{
}

// Re-applying the current scale keeps the scaled axes following the new unit axes.
void CBatchSprite::SetAxes(float xx, float xy, float xz, float yx, float yy, float yz)
{
    xAxis = UnitOrUp(xx, xy, xz);
    yAxis = UnitOrUp(yx, yy, yz);
    SetScale(scaleX, scaleY);
}

void CBatchSprite::SetScale(float sx, float sy)
{
    scaleX = sx;
    scaleY = sy;
    scaledXAxis = Scaled(xAxis, sx);
    scaledYAxis = Scaled(yAxis, sy);
}

void CBatchSprite::SetTexRect(float left, float top, float right, float bottom)
{
    corners[0] = {left, top};
    corners[1] = {right, top};
    corners[2] = {right, bottom};
    corners[3] = {left, bottom};
}

// The spin turns within the plane of A and B: at angle 0 the x axis lies along A and the y axis
// along B.
void CBatchSprite::SetSpin(float angle, float speed, float ax, float ay, float az, float bx,
                           float by, float bz)
{
    spinning = 1;
    spinAngle = angle;
    spinSpeed = speed;
    spinAxisA = UnitOrUp(ax, ay, az);
    spinAxisB = UnitOrUp(bx, by, bz);
}

void CBatchSprite::StartZoom(float target, float rate)
{
    zooming = 1;
    zoomFactor = 1.0f;
    zoomTarget = target;
    zoomRate = rate;
    zoomBaseX = scaleX;
    zoomBaseY = scaleY;
}

void CBatchSprite::FadeOutNow()
{
    if (age >= holdEnd)
        return;
    const float faded = age - startDelay;
    if (faded < fadeInTime)
    {
        holdEnd = age - (1.0f - faded / fadeInTime) * fadeOutTime;
        fadeInTime = 0.0f;
    }
    else
        holdEnd = age;
}

// Returns 1 while age is below holdEnd + fadeOutTime; on the last frame dt loses the overshoot
// (holdEnd 2, fade-out 0.2, age 2.15 + 0.1 gives dt 0.05), so spin and zoom stop at the end time.
int CBatchSprite::Update(float dt)
{
    age += dt;
    const float end = holdEnd + fadeOutTime;
    const bool alive = age < end;
    if (!alive)
        dt -= age - end;

    const float t = age - startDelay;
    if (t < fadeInTime)
        lifeAlpha = t / fadeInTime;
    else if (age <= holdEnd)
        lifeAlpha = 1.0f;
    else
        lifeAlpha = (end - age) / fadeOutTime;

    // Alpha is lowered by a value moving linearly from flickerFrom to flickerTo across each
    // interval, each new target drawn at random and scaled by flickerAmplitude.
    if (flickerInterval > 0.0f)
    {
        const float f = age - flickerStart;
        if (f >= flickerInterval)
        {
            // Having crossed just one boundary, the new segment starts from the old target, so the
            // flicker curve stays continuous.
            if (f - flickerInterval < flickerInterval)
            {
                flickerStart += flickerInterval;
                flickerFrom = flickerTo;
            }
            else
            {
                // Frames longer than an interval start a fresh segment.
                flickerStart = std::floor(age / flickerInterval) * flickerInterval;
                flickerFrom = RandomUnit() * flickerAmplitude;
            }
            flickerTo = RandomUnit() * flickerAmplitude;
            flickerDelta = flickerTo - flickerFrom;
        }
        const float into = std::fmod(age - flickerStart, flickerInterval);
        lifeAlpha -= flickerFrom + flickerDelta * (into / flickerInterval);
    }
    // The negated test also turns a NaN alpha into 0.
    if (!(lifeAlpha > 0.0f))
        lifeAlpha = 0.0f;

    if (spinning)
    {
        // The angle is wrapped into 0 .. 2π, negative speeds included.
        spinAngle = std::fmod(spinAngle + spinSpeed * dt, kTwoPi);
        if (spinAngle < 0.0f)
            spinAngle += kTwoPi;
        const float s = std::sin(spinAngle);
        const float c = std::cos(spinAngle);
        scaledXAxis = {scaleX * (c * spinAxisA.x + s * spinAxisB.x),
                       scaleX * (c * spinAxisA.y + s * spinAxisB.y),
                       scaleX * (c * spinAxisA.z + s * spinAxisB.z)};
        scaledYAxis = {scaleY * (-s * spinAxisA.x + c * spinAxisB.x),
                       scaleY * (-s * spinAxisA.y + c * spinAxisB.y),
                       scaleY * (-s * spinAxisA.z + c * spinAxisB.z)};
        // The unit axes are taken again from the spun scaled axes so a later SetScale keeps the
        // spin's direction.
        xAxis = UnitOrUp(scaledXAxis.x, scaledXAxis.y, scaledXAxis.z);
        yAxis = UnitOrUp(scaledYAxis.x, scaledYAxis.y, scaledYAxis.z);
    }

    // The zoom waits for the start delay and, once past its target, lands exactly on it and stops.
    if (zooming && age > startDelay)
    {
        zoomFactor += zoomRate * dt;
        if ((zoomRate > 0.0f && zoomFactor >= zoomTarget) ||
            (zoomRate < 0.0f && zoomFactor <= zoomTarget))
        {
            zooming = 0;
            zoomFactor = zoomTarget;
        }
        SetScale(zoomBaseX * zoomFactor, zoomBaseY * zoomFactor);
    }
    return alive ? 1 : 0;
}

void CBatchSprite::FillQuad(CVertex* vertices) const
{
    // The alpha byte is floored and clamped to 0 .. 255: lifeAlpha 0.5 with alphaFactor 1 gives
    // 127.
    const float a = std::floor(lifeAlpha * 255.0f * alphaFactor);
    const uint32_t alphaByte = !(a > 0.0f) ? 0u : a >= 255.0f ? 255u : uint32_t(a);
    const uint32_t argb = alphaByte << 24 | colour;
    Vec3 p[4];
    // Starting from the corner at minus half the x axis and plus half the y axis, the corners go
    // along x, down y and back, the order ClipQuadAbove and the 0-1-2, 0-2-3 triangles expect.
    p[0] = {position.x - scaledXAxis.x * 0.5f + scaledYAxis.x * 0.5f,
            position.y - scaledXAxis.y * 0.5f + scaledYAxis.y * 0.5f,
            position.z - scaledXAxis.z * 0.5f + scaledYAxis.z * 0.5f};
    p[1] = {p[0].x + scaledXAxis.x, p[0].y + scaledXAxis.y, p[0].z + scaledXAxis.z};
    p[2] = {p[1].x - scaledYAxis.x, p[1].y - scaledYAxis.y, p[1].z - scaledYAxis.z};
    p[3] = {p[2].x - scaledXAxis.x, p[2].y - scaledXAxis.y, p[2].z - scaledXAxis.z};
    WriteQuadVertices(vertices, p, argb, corners);
}

CSpriteBatch::CSpriteBatch(CRefPtr<CDevice> device_, CRefPtr<CVertexBuffer> vertexBuffer_,
                           CRefPtr<CIndexBuffer> indexBuffer_)
    : device(device_), vertexBuffer(vertexBuffer_), indexBuffer(indexBuffer_), nextId(0)
{
    sprites.reserve(64);
}

CSpriteBatch::~CSpriteBatch()
{
    sprites.clear();
    indexBuffer.Reset();
    vertexBuffer.Reset();
    device.Reset();
}

// Inserting before the first same-texture sprite (or at the end) keeps every texture's sprites in
// one run for Render.
uint32_t CSpriteBatch::Add(CRefPtr<CBatchSprite> sprite)
{
    if (!sprite.IsValid())
        return 0;
    sprite->id = nextId++;
    auto it = std::find_if(sprites.begin(), sprites.end(), [&](const CRefPtr<CBatchSprite>& s) {
        return CSpriteList::SameTexture(s->texture, sprite->texture);
    });
    sprites.insert(it, sprite);
    return sprite->id;
}

void CSpriteBatch::Update(float dt)
{
    for (size_t i = 0; i < sprites.size();)
    {
        // The index advances only when nothing was erased, so the sprite moved into place is not
        // skipped.
        if (sprites[i]->Update(dt) == 0)
            sprites.erase(sprites.begin() + ptrdiff_t(i));
        else
            ++i;
    }
}

void CSpriteBatch::Render()
{
    if (sprites.empty() || !device.IsValid() || !vertexBuffer.IsValid() || !indexBuffer.IsValid())
        return;
    CDevice& dev = *device;
    // Alpha test drops pixels of alpha 0 and the source-alpha, one blend adds each sprite onto the
    // frame.
    dev.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    dev.SetRenderState(D3DRS_ALPHAREF, 0);
    dev.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev.SetTexture(0, sprites[0]->texture);

    size_t first = 0;
    while (first < sprites.size())
    {
        // One run of a texture, each sprite cut at its clip height.
        size_t end = first + 1;
        while (end < sprites.size() && CSpriteList::SameTexture(sprites[end]->texture, sprites[first]->texture))
            ++end;
        m_quads.clear();
        for (size_t i = first; i < end; ++i)
        {
            CVertex quad[4];
            sprites[i]->FillQuad(quad);
            AppendClippedQuad(quad, sprites[i]->clipTop, m_quads);
        }
        // A failed lock abandons the rest of the frame's sprites.
        if (!DrawQuadList(dev, *vertexBuffer, *indexBuffer, m_quads, [] {}))
            return;
        first = end;
        if (first < sprites.size())
            dev.SetTexture(0, sprites[first]->texture);
    }
}
