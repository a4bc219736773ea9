/*
 * Moves, wobbles and hit-tests the board's tokens, and keeps each token's look in the caps manager
 * in step with the token. Once a frame, CCapList::Update runs every token's CCap::Update, turns
 * the returned codes into events and plays at most one landing sound per gap. The caller must read
 * those events before the next call, which clears them. A look and a carried bonus are both placed
 * at the drawn position plus the token's offset, so SetOriginByTag can shift a whole group by
 * changing offsets alone. Colour and marking changes go through the list, so that the look is
 * rebuilt or remarked with them.
 */
#include "board/Cap.h"
#include "engine/MathConstants.h"

#include "audio/SoundBank.h"
#include "board/CapsManager.h"
#include "engine/Random.h"

#include <cmath>

namespace
{

// The largest wobble, in the same units as the position, that a hovered token builds up to.
constexpr float kMaxWobble = 3.0f;
constexpr float kLandingSoundGap = 0.05f;

// Within radius of the point on both axes and by distance.
bool Within(const CCap& cap, float x, float y)
{
    // Measured from position plus offset, not from the drawn position, so a wobbling token does
    // not move its own hit area. The square test rejects far points before the distance is
    // squared.
    const float dx = x - (cap.offset[0] + cap.position[0]);
    const float dy = y - (cap.offset[1] + cap.position[1]);
    const float r = cap.radius;
    return std::fabs(dx) <= r && std::fabs(dy) <= r && dx * dx + dy * dy <= r * r;
}

} // namespace

// ---------------------------------------------------------------------------------
// CCap
// ---------------------------------------------------------------------------------

CCap::CCap() = default;

CCap::~CCap()
{
    held.Reset();
    look.Reset();
}

// Returns kEventNone, or the state's own value (1 or 2) when the path ends, or kEventMidpoint
// once. The state is left unchanged on arrival, so the arrival code repeats every frame until the
// caller sets a new state.
int CCap::Update(float dt, bool wobble, bool snap)
{
    int code = kEventNone;
    switch (state)
    {
    case kResting:
        // The amplitude grows by 6 a second up to 3 and falls by 3 a second. Half a second of
        // hovering reaches the full 3, and after the hover ends it takes one second to settle.
        if (wobble)
            wobbleAmplitude = std::min(wobbleAmplitude + dt * 6.0f, kMaxWobble);
        else
            wobbleAmplitude = std::max(wobbleAmplitude - dt * 3.0f, 0.0f);
        // When fully settled, the phase restarts, so the next wobble begins from the same point of
        // its curve.
        if (wobbleAmplitude <= 0.0f)
        {
            wobblePhase = 0.0f;
            for (int i = 0; i < 3; ++i)
                drawnPosition[i] = position[i];
        }
        else
        {
            wobblePhase += dt;
            float x = position[0] + std::sin(2.0f * kPi * wobblePhase + 1.0f) * wobbleAmplitude;
            float y = position[1] +
                      std::cos(1.8379263877868652f * kPi * wobblePhase + 2.0f) * wobbleAmplitude;
            // Snapping puts the drawn point on a half pixel: x 10.7 becomes 10.5, and y 4.2
            // becomes 3.5.
            if (snap)
            {
                x = std::floor(x) + 0.5f;
                y = std::floor(y) - 0.5f;
            }
            drawnPosition[0] = x;
            drawnPosition[1] = y;
            drawnPosition[2] = position[2];
        }
        break;
    case kMoving:
    case kMovingAway:
    {
        // Clamping the time keeps the last point exactly on the end of the path, and the
        // comparison below then sees the end.
        pathTime = std::min(pathTime + dt, pathDuration);
        Vec3 p{};
        path.GetPoint(p, pathTime);
        position[0] = p.x;
        position[1] = p.y;
        position[2] = p.z;
        wobblePhase = 0.0f;
        wobbleAmplitude = 0.0f;
        for (int i = 0; i < 3; ++i)
            drawnPosition[i] = position[i];
        // Arrival wins over the midpoint within the same frame. The midpoint fires only on a
        // three-segment path once the first two segments have passed: with durations 0.2, 0.3 and
        // 0.1 it fires at 0.5 s.
        if (pathTime >= pathDuration)
            code = state;
        else if (state == kMoving && midpointArmed && !midpointSent && path.durations.size() == 3 &&
                 pathTime >= path.durations[0] + path.durations[1])
        {
            midpointSent = 1;
            code = kEventMidpoint;
        }
        break;
    }
    default:
        break;
    }
    // The look and the carried bonus follow the drawn position, so they wobble and move with the
    // token.
    const float x = drawnPosition[0] + offset[0];
    const float y = drawnPosition[1] + offset[1];
    const float z = drawnPosition[2] + offset[2];
    if (look)
    {
        look->x = x;
        look->y = y;
        look->z = z;
    }
    if (held)
        held->MoveTo(x, y, z, column, row, 0);
    return code;
}

// Starts from the drawn position, so a token that is wobbling sets off from where it is seen. The
// two further vectors go unchanged to the path. The midpoint flags are left alone;
// ArmMidpointEvent sets them.
void CCap::StartMove(const CRefPtr<CCap>& cap, float x, float y, float z, float duration, float s0x, float s0y,
                     float s0z, float s1x, float s1y, float s1z)
{
    if (!cap)
        return;
    CCap& c = *cap;
    c.state = kMoving;
    c.pathTime = 0.0f;
    c.pathDuration = duration;
    c.path.Reset(Vec3{c.drawnPosition[0], c.drawnPosition[1], c.drawnPosition[2]}, Vec3{x, y, z},
                 Vec3{s0x, s0y, s0z}, Vec3{s1x, s1y, s1z}, duration);
}

void CCap::ArmMidpointEvent()
{
    midpointArmed = 1;
    midpointSent = 0;
}

// Copied to the look because the caps manager draws chains from the look's own lock count.
void CCap::SetLockCount(int32_t n)
{
    lockCount = n;
    if (look)
        look->lockCount = n;
}

// Colour 5 and any colour outside the listed cases fall to the default.
uint32_t CCap::GetColorArgb() const
{
    switch (colour)
    {
    case 0:
        return 0xFF40FF40u;
    case 1:
        return 0xFFFFFF40u;
    case 2:
        return 0xFFFF4040u;
    case 3:
        return 0xFF4040FFu;
    case 4:
        return 0xFFFFC040u;
    case 6:
        return 0xFFFF40FFu;
    default:
        return 0xFFFFFFFFu;
    }
}

int32_t GetCapLookValue(int32_t colour, int32_t marked)
{
    if (colour < 0 || colour > 6)
        return CCapsManager::kSpecialLook;
    return marked ? colour + CCapsManager::kMarkedOffset : colour;
}

// ---------------------------------------------------------------------------------
// CCapList
// ---------------------------------------------------------------------------------

CCapList::CCapList() { caps.reserve(128); }

CCapList::~CCapList() = default;

// Without a caps manager the token gets no look. Otherwise its look is made at the position plus
// the offset, with draw order 0, and is cut at the clip height.
void CCapList::CreateCap(CRefPtr<CCap>& out, int32_t colour, int32_t marked, float x, float y, float z,
                         float radius, int32_t originTag, float ox, float oy, float oz)
{
    CRefPtr<CCap> cap(new CCap());
    cap->colour = colour;
    cap->marked = marked;
    cap->originTag = originTag;
    cap->offset[0] = ox;
    cap->offset[1] = oy;
    cap->offset[2] = oz;
    cap->position[0] = cap->drawnPosition[0] = x;
    cap->position[1] = cap->drawnPosition[1] = y;
    cap->position[2] = cap->drawnPosition[2] = z;
    cap->radius = radius;
    if (capsManager)
    {
        capsManager->MakeCapFrame(cap->look, GetCapLookValue(colour, marked), x + ox, y + oy, z + oz, radius, 0);
        cap->look->cutAtTop = 1;
    }
    caps.push_back(cap);
    out = cap;
}

int CCapList::Add(const CRefPtr<CCap>& cap)
{
    caps.push_back(cap);
    return int(caps.size()) - 1;
}

// Removes only the first entry that matches. The look stays in the manager unless removeLook is
// set.
void CCapList::Remove(const CRefPtr<CCap>& cap, bool removeLook)
{
    for (size_t i = 0; i < caps.size(); ++i)
    {
        if (!caps[i].SameAs(cap))
            continue;
        if (removeLook && capsManager && cap)
            capsManager->RemoveLook(cap->look);
        caps.erase(caps.begin() + std::ptrdiff_t(i));
        return;
    }
}

// Replaces the look with a new one at the drawn position for the new colour and the current
// marking. The lock count is carried over so the chains stay.
void CCapList::SetColour(const CRefPtr<CCap>& cap, int32_t colour)
{
    if (!cap)
        return;
    cap->colour = colour;
    if (!capsManager)
        return;
    CRefPtr<CCapFrame> look;
    capsManager->MakeCapFrame(look, GetCapLookValue(colour, cap->marked), cap->drawnPosition[0] + cap->offset[0],
                              cap->drawnPosition[1] + cap->offset[1], cap->drawnPosition[2] + cap->offset[2],
                              cap->radius, 0);
    capsManager->RemoveLook(cap->look);
    cap->look = look;
    look->lockCount = cap->lockCount;
    look->cutAtTop = 1;
}

void CCapList::SetMarked(const CRefPtr<CCap>& cap, int32_t marked)
{
    // Compared as true or false, so a change from 1 to 2 changes nothing.
    if (!cap || (cap->marked != 0) == (marked != 0))
        return;
    cap->marked = marked;
    if (capsManager)
        capsManager->SetMarked(cap->look, marked);
}

void CCapList::SetOriginByTag(float x, float y, float z, int32_t tag)
{
    for (const auto& cap : caps)
        if (cap->originTag == tag)
        {
            cap->offset[0] = x;
            cap->offset[1] = y;
            cap->offset[2] = z;
        }
}

// Takes the first placed token under the point in list order. A locked token there ends the search
// with an empty result and a refusal sound, even if an unlocked token lies beneath it.
void CCapList::HitTest(CRefPtr<CCap>& out, float x, float y)
{
    out.Reset();
    for (const auto& cap : caps)
    {
        if (cap->placement != CCap::kPlaced || (cap->state != CCap::kResting && cap->state != CCap::kMoving))
            continue;
        if (!Within(*cap, x, y))
            continue;
        if (cap->lockCount != 0)
        {
            if (soundBank)
                soundBank->PlayPanned(soundBank->SelectSteel, x, 0, 0);
            return;
        }
        out = cap;
        return;
    }
}

// The first pass admits only colours below kSpecial; the second admits any eligible token. With
// four wanted tokens and a random value of 0.6 the index is 2, which picks the third wanted token
// in list order.
void CCapList::PickRandomPlainCap(CRefPtr<CCap>& out)
{
    out.Reset();
    auto eligible = [](const CCap& c) {
        return c.placement == CCap::kPlaced && c.state != CCap::kParked && !c.held && c.lockCount == 0;
    };
    // Ordinary colours first; the special kinds only when nothing else is left.
    for (int pass = 0; pass < 2; ++pass)
    {
        auto wanted = [&](const CCap& c) { return eligible(c) && (pass == 1 || c.colour < CCap::kSpecial); };
        int count = 0;
        for (const auto& cap : caps)
            count += wanted(*cap) ? 1 : 0;
        if (count < 1)
            continue;
        int index = int(std::floor(RandomUnit() * float(count)));
        index = std::max(0, std::min(index, count));
        for (const auto& cap : caps)
        {
            if (!wanted(*cap))
                continue;
            if (index-- == 0)
            {
                out = cap;
                return;
            }
        }
    }
}

// Tokens not yet placed are ignored, so an empty list or a list of only new tokens counts as idle.
bool CCapList::IsIdle() const
{
    for (const auto& cap : caps)
        if (cap->placement == CCap::kPlaced && (cap->state != CCap::kResting || !cap->active))
            return false;
    return true;
}

int CCapList::Update(float dt, float mouseX, float mouseY)
{
    events.clear();
    int landed = 0;
    float sumX = 0.0f;
    // Iterate over a copy of the handles: a token stays alive for its own update.
    for (size_t i = 0; i < caps.size(); ++i)
    {
        CRefPtr<CCap> cap = caps[i];
        // Only a resting, placed and active token under the mouse wobbles, and never a locked one.
        const bool hovered = cap->state == CCap::kResting && cap->placement == CCap::kPlaced && cap->active &&
                             Within(*cap, mouseX, mouseY);
        const int code = cap->Update(dt, hovered && cap->lockCount == 0, snapToPixels != 0);
        // A landing is a midpoint event, or the arrival of a token that was armed for one.
        // Midpoint events count for the sound but are not queued.
        if (code == CCap::kEventMidpoint || (code == CCap::kEventArrived && cap->midpointArmed))
        {
            ++landed;
            sumX += cap->position[0];
        }
        if (code != CCap::kEventNone && code != CCap::kEventMidpoint)
            events.emplace_back(cap, code);
    }
    // At most one landing sound in any 0.05 s, panned at the landing tokens' mean x.
    if (soundTimer >= kLandingSoundGap)
    {
        if (landed >= 1)
        {
            if (soundBank)
                soundBank->PlayPanned(soundBank->Drop, sumX / float(landed), 0, 0);
            soundTimer = 0.0f;
        }
    }
    else
        soundTimer += dt;
    return int(events.size());
}

void CCapList::Clear()
{
    // Looks leave the manager before the tokens go, so no look is left drawn without its token.
    if (capsManager)
        for (const auto& cap : caps)
            capsManager->RemoveLook(cap->look);
    caps.clear();
}
