/*
 * Base behaviour of a board bonus: its grid cell, its position moving toward a target along a
 * motion curve, a look (scale and alpha) that depends on the motion state and the clock, its
 * sprite layer and draw order, clipping, and a queue of events. Drop, StartMove and StartVanish
 * reset the curve and the clock. AdvanceMotion then moves position along the curve, and
 * LookOfMotion reads the same clock. MoveTo and Place redirect or settle the bonus. Several entry
 * points finish with Update(0), which in this base only reports whether the bonus is still
 * unfinished.
 */
#include "bonuses/Bonus.h"

#include "bonuses/BonusConfig.h"
#include "bonuses/BonusShapes.h"
#include "effects/ParticleSystemsManager.h"
#include "render/SpriteBatch.h"

#include <cmath>

namespace {

Vec3 ToVec(const float* p)
{
    return Vec3{p[0], p[1], p[2]};
}

void Store(float* p, const Vec3& v)
{
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

} // namespace

CBonus::CBonus()
{
    events.reserve(25);
}

CBonus::~CBonus() = default;

void CBonus::Init()
{
}

void CBonus::Hide()
{
    visible = 0;
}

void CBonus::Show()
{
    visible = 1;
}

bool CBonus::Update(float /*dt*/)
{
    return finished == 0;
}

float CBonus::ScaleOf(float value)
{
    // The size is expressed relative to the gems' standard radius: a size of 30 with a radius of
    // 20 gives 1.5.
    return value / GetGemSettings().standardRadius;
}

void CBonus::AdvanceMotion(float dt)
{
    motionTime += dt;
    // The clock is clamped at the end, so the curve is never sampled past its last point.
    if (motionTime > motionDuration)
        motionTime = motionDuration;
    Vec3 p;
    motion.GetPoint(p, motionTime);
    Store(position, p);
}

CBonus::MotionLook CBonus::LookOfMotion() const
{
    // t is the fraction of the motion done. A zero duration counts as finished.
    const float t = motionDuration > 0.0f ? motionTime / motionDuration : 1.0f;
    const float fadeOut = startAlpha + 2.0f * (1.0f - startAlpha) * (1.0f - t);
    switch (state)
    {
    case kBonusFalling:
        // While falling, the bonus shrinks from startScale to 1. Its alpha climbs from startAlpha
        // to full by halfway: with startAlpha 0.5 at t = 0.25 it is 0.75.
        return MotionLook{startScale - t * (startScale - 1.0f),
                          t <= 0.5f ? startAlpha + 2.0f * (1.0f - startAlpha) * t : 1.0f};
    case kBonusLeaving:
        // While leaving, the bonus grows toward startScale and stays opaque until halfway. fadeOut
        // then falls from 1 at t = 0.5 to startAlpha at t = 1.
        return MotionLook{1.0f + t * (startScale - 1.0f), t < 0.5f ? 1.0f : fadeOut};
    case kBonusVanishing:
        // Vanishing grows from 0.1 and fades in over the first eighth (t = 0.0625 gives alpha 0.5)
        // before the same fade out.
        return MotionLook{0.1f + t * (startScale - 0.1f), t < 0.125f ? 8.0f * t : (t < 0.5f ? 1.0f : fadeOut)};
    default:
        return MotionLook{1.0f, 1.0f};
    }
}

void CBonus::MoveTo(float x, float y, float z, int newColumn, int newRow, int animate)
{
    column = newColumn;
    row = newRow;
    target[0] = x;
    target[1] = y;
    target[2] = z;
    // A resting or placed bonus jumps straight to the new cell. In the leaving and vanishing
    // states only the target changes.
    if (state == kBonusResting || state == kBonusPlaced)
    {
        position[0] = x;
        position[1] = y;
        position[2] = z;
    }
    else if (state == kBonusFalling)
    {
        if (animate)
        {
            // Redirected while falling: finish the fall from here, but never in
            // less than a tenth of a second.
            float remaining = motionDuration - motionTime;
            float duration = remaining >= 0.1f ? remaining : 0.1f;
            motion.Reset(ToVec(position), ToVec(target), Vec3{1, 1, 0}, Vec3{1, 1, 5}, duration);
            motionTime = 0.0f;
            motionDuration = duration;
        }
        else if (!motion.segments.empty())
        {
            // Riding on a falling token: keep the fall's start, slopes and clock,
            // only its end follows the token.
            const CMotionSegment first = *motion.segments[0]; // Reset drops the segment
            float duration = motion.durations.empty() ? motionDuration : motion.durations[0];
            motion.Reset(first.start, ToVec(target), first.slope0, first.slope1, duration);
        }
    }
    Update(0.0f);
}

void CBonus::Drop(float x, float y, float z, float newSize, int newColumn, int newRow, int fromCurrent,
                  float time)
{
    size = newSize;
    target[0] = x;
    target[1] = y;
    target[2] = z;
    column = newColumn;
    row = newRow;
    scale = ScaleOf(newSize);
    if (!fromCurrent)
    {
        position[0] = x;
        // A drop that does not start from the current place begins 440 units above the board plus
        // the bonus size, one unit nearer on z.
        position[1] = newSize + 440.0f;
        position[2] = z - 1.0f;
    }
    motionTime = 0.0f;
    motionDuration = time;
    state = kBonusFalling;
    motion.Reset(ToVec(position), ToVec(target), Vec3{1, 1, 0}, Vec3{1, 1, 5}, time);
    Update(0.0f);
}

void CBonus::Place(float x, float y, float z, float newSize, int newColumn, int newRow)
{
    size = newSize;
    position[0] = target[0] = x;
    position[1] = target[1] = y;
    position[2] = target[2] = z;
    state = kBonusPlaced;
    column = newColumn;
    row = newRow;
    scale = ScaleOf(newSize);
    // Draw order follows the whole part of z, so z 3.7 sorts as 3.
    SetZOrder(static_cast<int>(std::floor(z)));
    if (reportPlacement)
        AddEvent(BonusEvent(kBonusEventPlaced, 0, 0, 0, position[0]));
}

void CBonus::Stop()
{
    state = kBonusResting;
    target[0] = position[0];
    target[1] = position[1];
    target[2] = position[2];
}

void CBonus::StartMove(float time)
{
    if (state == kBonusFalling)
    {
        motionDuration = time;
        motionTime = 2.0f * time * motionTime;
    }
    else
    {
        motionTime = 0.0f;
        motionDuration = time;
    }
    state = kBonusLeaving;
    motion.Reset(ToVec(position), ToVec(target), Vec3{1, 1, 5}, Vec3{1, 1, 0}, time);
    Update(0.0f);
}

void CBonus::StartVanish(float time)
{
    motionTime = 0.0f;
    motionDuration = time;
    state = kBonusVanishing;
    motion.Reset(ToVec(position), ToVec(target), Vec3{1, 3, 1}, Vec3{1, 0, 1}, time);
    Update(0.0f);
}

void CBonus::Activate()
{
    finished = 1;
}

bool CBonus::IsEffectDone() const
{
    return true;
}

void CBonus::SetZOrder(int z)
{
    const int old = zOrder;
    zOrder = z;
    // An unchanged order skips shifting the shapes and re-sorting the sprite list.
    if (z == old)
        return;
    bonus_shapes::ShiftZOrder(LayerShapes(), z - old);
    if (layer.spriteList)
        layer.spriteList->Resort();
}

void CBonus::SetActive(int flag)
{
    if (flag == active)
        return;
    // A flag of 1 moves the shapes to the board layer and 0 moves them to the overlay. Both layers
    // must be set beforehand with SetLayers.
    const BonusLayer& to = flag ? boardLayer : overlayLayer;
    const BonusLayer& from = flag ? overlayLayer : boardLayer;
    bonus_shapes::Move(LayerShapes(), from.spriteList, to.spriteList);
    layer = to;
    active = flag;
    OnLayerChanged();
}

std::vector<CRefPtr<CSpriteShape>> CBonus::LayerShapes() const
{
    // The base bonus has no shapes, so SetActive and SetZOrder move nothing for it.
    return {};
}

void CBonus::ClipAt(float top)
{
    clipTop = top;
    // The new top is stored even for shapes that do not exist yet, and null entries are skipped.
    for (const CRefPtr<CSpriteShape>& shape : ClippedShapes())
        if (shape)
            shape->clipTop = top;
}

void CBonus::SetLayers(const BonusLayer& board, const BonusLayer& overlay)
{
    // A bonus starts on its board layer.
    layer = boardLayer = board;
    overlayLayer = overlay;
}

void CBonus::AddEvent(const BonusEvent& event)
{
    events.push_back(event);
}
