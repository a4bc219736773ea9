// The main-menu scene in motion: sky scroll, falling leaves, rippling foliage, swaying
// map and vines, the face's eye and lips, the front foliage; and the masked draw of
// the sky and the leaves.
#include <algorithm>
#include <cmath>

#include "backgrounds/BackgroundMainMenu.h"
#include "backgrounds/MaskedDraw.h"
#include "engine/MathConstants.h"
#include "engine/Random.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/SharedBuffers.h"
#include "render/SpriteShape.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"

namespace
{
// UpdateLeaves drops a leaf once its y falls below this; it is also the lower edge of the
// 768-unit-high span that BuildLeafQuads maps onto the mask's v from 0 to 1.
const float kBottom = -384.0f;
// The depth given to every leaf vertex.
const float kLeafZ = 997.0f;
// The most quads a foliage cell's parts take: those on its diagonal are two triangles.
const int kFoliageParts = CBackgroundMainMenu::kFoliageSplit * (CBackgroundMainMenu::kFoliageSplit + 1);

// Advances a phase and keeps it below 2 pi.
void Advance(float& phase, float step)
{
    // One subtraction is enough only while a step stays within 2 pi, and a negative step is never
    // wrapped up.
    phase += step;
    if (phase >= kTwoPi)
        phase -= kTwoPi;
}

// Sets the lower corners of a sprite whose lower edge swings like a pendulum of its own
// height while its top edge stays put; the root is kept real when the swing is large.
void SwingLowerEdge(CSpriteShape& shape, const MainMenuSway& sway, const float disp[2])
{
    // The sprite's scale gives its size in units; a zero or negative size returns early, which
    // also keeps the divisions below from dividing by zero.
    const float w = shape.scaleX, h = shape.scaleY;
    if (w <= 0.0f || h <= 0.0f)
        return;
    // Each axis adds a second sine at half weight, so the sway reaches at most 1.5 times disp in
    // either direction.
    const float dx = (std::sin(sway.phase[0]) + 0.5f * std::sin(sway.phase[2])) * disp[0];
    const float dy = (std::sin(sway.phase[1]) + 0.5f * std::sin(sway.phase[3])) * disp[1];
    // A pendulum of length h that swings sideways by dx rises by h - sqrt(h² - dx²). For example,
    // h = 100, dx = 60 and dy = 0 give a rise of 20, so the lower edge sits at e = 0.2 - 0.5 =
    // -0.3. The clamp at zero keeps the root real when |dx| exceeds h.
    const float e = (dy + h - std::sqrt(std::max(0.0f, h * h - dx * dx))) / h - 0.5f;
    // The corners go top-left, top-right, bottom-right, bottom-left in unit coordinates. Only the
    // lower pair moves, sideways by dx as a fraction of the width and vertically to e.
    shape.SetCorners(-0.5f, 0.5f, 0.5f, 0.5f, dx / w + 0.5f, e, dx / w - 0.5f, e);
}
} // namespace

// Leaves are moved and culled before a new one is born, and their quads are built last, so a
// newborn leaf is drawn in the same frame.
void CBackgroundMainMenu::Update(float dt)
{
    UpdateSky(dt);
    UpdateLeaves(dt);
    BirthLeaf(dt);
    BuildLeafQuads();
    UpdateFoliage(dt);
    // UpdateFace indexes the eye and lips directly, so the sways and the face run only once all
    // eight decorations exist.
    if (decorations.size() >= size_t(kSprites))
    {
        UpdateSways(dt);
        UpdateFace(dt);
    }
    UpdateFront(dt);
}

void CBackgroundMainMenu::UpdateSky(float dt)
{
    // The scroll wraps into [0, 1) from either side, so skySpeed may be negative. For example,
    // 0.98 + 0.05 gives 0.03.
    skyScroll += settings.skySpeed * dt;
    if (skyScroll >= 1.0f)
        skyScroll -= 1.0f;
    if (skyScroll < 0.0f)
        skyScroll += 1.0f;
    // vertices[0..3] are the sky quad; until that quad is built there is nothing to scroll.
    if (vertices.size() < 4)
        return;
    // Corners 0 and 3 form the left edge and corners 1 and 2 the right edge, one window width
    // further on. That right edge can go past 1.
    vertices[0].u = vertices[3].u = skyScroll;
    vertices[1].u = vertices[2].u = skyScroll + settings.skyTSize[0];
}

void CBackgroundMainMenu::UpdateLeaves(float dt)
{
    // Erasing in place keeps the leaves' order, and n advances only past a leaf that is kept.
    for (size_t n = 0; n < leaves.size();)
    {
        MainMenuLeaf& leaf = leaves[n];
        leaf.x += leaf.vx * dt;
        leaf.y += leaf.vy * dt;
        if (leaf.y < kBottom)
        {
            leaves.erase(leaves.begin() + ptrdiff_t(n));
            continue;
        }
        Advance(leaf.spinPhase, leaf.spinFrequency * dt);
        // The angle's rate follows a sine of the spin phase, so the leaf rocks back and forth
        // rather than turning steadily.
        leaf.angle += leaf.spinAmplitude * dt * std::sin(leaf.spinPhase);
        Advance(leaf.arcPhase, leaf.arcFrequency * dt);
        ++n;
    }
}

void CBackgroundMainMenu::BirthLeaf(float dt)
{
    const MainMenuSettings& s = settings;
    birthClock += dt;
    // The clock keeps counting while the period has not yet passed.
    if (s.leafBirthT <= 0.0f || birthClock <= s.leafBirthT) // a zero period bears no leaves
        return;
    birthClock -= (0.8f + 0.2f * RandomUnit()) * s.leafBirthT;
    if (int32_t(leaves.size()) >= s.maxLeaves)
        return;
    MainMenuLeaf leaf{};
    // The zone is left, top, width, height with y up, so the leaf is placed rightward from the
    // left edge and downward from the top.
    leaf.x = s.leafZone[0] + RandomUnit() * s.leafZone[2];
    leaf.y = s.leafZone[1] - RandomUnit() * s.leafZone[3];
    // One factor scales both sides, so every leaf keeps the proportions of leafSize.
    const float k = 0.75f + 0.5f * RandomUnit();
    leaf.width = k * s.leafSize[0];
    leaf.height = k * s.leafSize[1];
    // The min keeps the index inside leafT's three rows, even if the draw yields 3.
    leaf.picture = std::min(2, int32_t(std::floor(3.0f * RandomUnit())));
    leaf.vx = (0.75f + 0.5f * RandomUnit()) * s.leafSpeed[0];
    // The velocity is negative because y is up, so leaves fall.
    leaf.vy = -(0.75f + 0.5f * RandomUnit()) * s.leafSpeed[1];
    leaf.angle = kTwoPi * RandomUnit();
    leaf.spinAmplitude = (0.75f + 0.5f * RandomUnit()) * s.leafRotSpeed;
    leaf.spinFrequency = (0.75f + 0.5f * RandomUnit()) * s.leafRotW;
    // A zero frequency gets a zero phase, which avoids a division by zero.
    leaf.spinPhase = leaf.spinFrequency > 0.0f ? kTwoPi * RandomUnit() / leaf.spinFrequency : 0.0f;
    const float k2 = 0.75f + 0.5f * RandomUnit();
    leaf.arcWidth = k2 * s.leafArcSize[0];
    leaf.arcHeight = k2 * s.leafArcSize[1];
    leaf.arcFrequency = (0.75f + 0.5f * RandomUnit()) * s.leafArcW;
    leaf.arcPhase = leaf.arcFrequency > 0.0f ? kTwoPi * RandomUnit() / leaf.arcFrequency : 0.0f;
    // A phase drawn past 2 pi by a slow frequency is folded back into range.
    leaf.spinPhase = std::fmod(leaf.spinPhase, kTwoPi);
    leaf.arcPhase = std::fmod(leaf.arcPhase, kTwoPi);
    leaves.push_back(leaf);
}

void CBackgroundMainMenu::BuildLeafQuads()
{
    // Leaf n writes vertex slots 4 + 4n to 7 + 4n, right after the sky quad. The bound keeps those
    // writes inside the vertices.
    for (size_t n = 0; n < leaves.size() && 8 + 4 * n <= vertices.size(); ++n)
    {
        const MainMenuLeaf& leaf = leaves[n];
        // t runs from 0 to pi, because 1.5707964 is pi/2. At arcPhase 0, t = pi/2, so the centre
        // sits at x with y lowered by the full arcHeight. At arcPhase pi/2, t = pi, so the centre
        // moves to x - arcWidth/2 at y.
        const float t = (std::sin(leaf.arcPhase) + 1.0f) * 1.5707964f;
        const float cx = leaf.x + leaf.arcWidth / 2 * std::cos(t);
        const float cy = leaf.y - leaf.arcHeight * std::sin(t);
        // (c, s) is the width-long edge turned by the angle. Both edges of the quad use width, so
        // the quad is a square.
        const float c = leaf.width * std::cos(leaf.angle), s = leaf.width * std::sin(leaf.angle);
        float px[4], py[4];
        // Corner 0 is the centre less half the edge, plus half its perpendicular (-s, c). Each
        // later corner steps by the edge or the perpendicular, which gives top-left, top-right,
        // bottom-right, bottom-left at angle 0.
        px[0] = cx - c / 2 - s / 2;
        py[0] = cy - s / 2 + c / 2;
        px[1] = px[0] + c;
        py[1] = py[0] + s;
        px[2] = px[1] + s;
        py[2] = py[1] - c;
        px[3] = px[2] - c;
        py[3] = py[2] - s;
        const float* r = settings.leafT[leaf.picture];
        // leafT holds u0, v0, u1, v1, laid out here in the same corner order as the positions.
        const float u[4] = {r[0], r[2], r[2], r[0]}, v[4] = {r[1], r[1], r[3], r[3]};
        for (int k = 0; k < 4; ++k)
        {
            MainMenuVertex& out = vertices[4 + 4 * n + size_t(k)];
            // The mask's coordinates map x from -512 to 256 and y from 384 down to -384 onto 0..1.
            // For example, the point (-512, 384) lands at (0, 0).
            out = MainMenuVertex{px[k] - 0.5f,        py[k] + 0.5f,   kLeafZ, 0xFFFFFFFFu, u[k], v[k],
                                 (px[k] + 512.0f) / 768.0f, (384.0f - py[k]) / 768.0f};
        }
    }
}

void CBackgroundMainMenu::UpdateFoliage(float dt)
{
    if (cells.empty())
        return;
    const MainMenuSettings& s = settings;
    const size_t columns = size_t(s.foliageCells[0]), rows = size_t(s.foliageCells[1]);
    // The node grid is (columns + 1) by (rows + 1), with an x offset and a y offset per node.
    const size_t stride = (columns + 1) * 2;
    nodeOffset.resize((rows + 1) * stride);
    for (size_t j = 0; j <= rows; ++j)
        for (size_t k = 0; k < stride; ++k)
        {
            Advance(nodePhase[j][k], nodeFrequency[j][k] * dt);
            // Even k are x offsets and odd k are y offsets, each with its own noise amplitude.
            nodeOffset[j * stride + k] = std::sin(nodePhase[j][k]) * s.foliageTNoise[k % 2];
        }
    // Each cell takes an equal share of the foliage's texture rectangle. A width of 0.5 over 4
    // columns gives du = 0.125.
    const float du = s.foliageTForm[2] / float(columns), dv = s.foliageTForm[3] / float(rows);
    auto node = [&](size_t j, size_t i, int axis) { return nodeOffset[j * stride + i * 2 + size_t(axis)]; };
    for (size_t j = 0; j < rows; ++j)
        for (size_t i = 0; i < columns && columns * j + i < cells.size(); ++i)
        {
            const float u = s.foliageTForm[0] + float(i) * du, v = s.foliageTForm[1] + float(j) * dv;
            // The corners take the offsets of nodes (j, i), (j, i+1), (j+1, i+1) and (j+1, i).
            // Neighbouring cells share nodes, so the rippled picture has no seams.
            cells[columns * j + i]->SetFrameUV4(0, u + node(j, i, 0), v + node(j, i, 1), u + du + node(j, i + 1, 0),
                                                v + node(j, i + 1, 1), u + du + node(j + 1, i + 1, 0),
                                                v + dv + node(j + 1, i + 1, 1), u + node(j + 1, i, 0),
                                                v + dv + node(j + 1, i, 1));
        }
}

void CBackgroundMainMenu::UpdateSways(float dt)
{
    const MainMenuSettings& s = settings;
    // Phases 0 and 1 are the first x and y terms and phases 2 and 3 the second, matching
    // SwingLowerEdge. The map's frequencies come from settings, not from mapSway.frequency.
    const float mapW[4] = {s.mapW1[0], s.mapW1[1], s.mapW2[0], s.mapW2[1]};
    for (int k = 0; k < 4; ++k)
        Advance(mapSway.phase[k], mapW[k] * dt);
    if (decorations.size() < size_t(kSprites))
        return;
    SwingLowerEdge(*decorations[kSpriteMap], mapSway, s.mapDisp);
    const int hairs[2] = {kSpriteHair1, kSpriteHair2};
    for (int h = 0; h < 2; ++h)
    {
        for (int k = 0; k < 4; ++k)
            Advance(hairSway[h].phase[k], hairSway[h].frequency[k] * dt);
        // Both vines share hairDisp, while their phases and frequencies are their own.
        SwingLowerEdge(*decorations[size_t(hairs[h])], hairSway[h], s.hairDisp);
    }
}

// The eye opens and closes now and then; while it is changed, the lips move.
void CBackgroundMainMenu::UpdateFace(float dt)
{
    CSpriteShape& eye = *decorations[kSpriteEye];
    CSpriteShape& lips = *decorations[kSpriteLips];
    // While the eye is at frame 0, its chance to change is a fifth of what it is at frame 1.
    const float f = eye.currentFrame == 0 ? 0.2f : 1.0f;
    // The chance per call is rate times dt. For example, eyeProbability 0.5, dt 0.02 and eye frame
    // 1 give 0.01.
    if (settings.eyeProbability * dt * f > RandomUnit())
    {
        eye.currentFrame = eye.currentFrame == 0 ? 1 : 0;
        if (eye.currentFrame == 0)
        {
            // When the eye returns to frame 0, lips at frame 2 step to 1 with the timer restarted,
            // and any other lips frame goes to 0.
            if (lips.currentFrame == 2)
                lipsTimer = 0.0f;
            lips.currentFrame = lips.currentFrame == 2 ? 1 : 0;
        }
        else if (lips.currentFrame == 0)
        {
            lips.currentFrame = 1;
            lipsTimer = 0.0f;
        }
        // An eye change ends this call, so the lips are not also changed by the branches below.
        return;
    }
    if (eye.currentFrame == 1)
    {
        if (settings.lipsProbability * dt > RandomUnit())
            lips.currentFrame = 3 - lips.currentFrame;
    }
    else if (lips.currentFrame != 0)
    {
        // With the eye at frame 0, the lips keep a nonzero frame until lipsMinTime has passed
        // since the timer was last reset.
        lipsTimer += dt;
        if (lipsTimer >= settings.lipsMinTime)
            lips.currentFrame = 0;
    }
}

void CBackgroundMainMenu::UpdateFront(float dt)
{
    if (!front.IsValid())
        return;
    const MainMenuSettings& s = settings;
    const float speeds[5] = {s.frontMoveW[0], s.frontMoveW[1], s.frontSkewW[0], s.frontSkewW[1], s.frontRotW};
    for (int k = 0; k < 5; ++k)
        Advance(frontPhase[k], speeds[k] * dt);
    float x = s.frontPos[0] - 0.5f + std::sin(frontPhase[0]) * s.frontMove[0];
    float y = s.frontPos[1] + 0.5f + std::sin(frontPhase[1]) * s.frontMove[1];
    // The skew is divided by the size, so frontSkew is in units; a zero size gives no skew.
    const float sx = s.frontSize[0] > 0.0f ? std::sin(frontPhase[2]) * s.frontSkew[0] / s.frontSize[0] : 0.0f;
    const float sy = s.frontSize[1] > 0.0f ? std::sin(frontPhase[3]) * s.frontSkew[1] / s.frontSize[1] : 0.0f;
    float angle = std::sin(frontPhase[4]) * s.frontRotA;
    const bool wasShifted = shiftAmount > 0.0f;
    // frontShiftTime is the time to move fully aside. For example, 0.5 s at dt 0.1 moves 0.2 per
    // frame, which takes five frames. A zero time jumps in a single frame.
    const float rate = s.frontShiftTime > 0.0f ? dt / s.frontShiftTime : 1.0f;
    if (shiftRequested)
        shiftAmount = std::min(1.0f, shiftAmount + rate);
    else if (wasShifted)
        shiftAmount = std::max(0.0f, shiftAmount - rate);
    // wasShifted is taken before the easing, so the frame on which shiftAmount reaches 0 still
    // passes through here, adding nothing.
    if (shiftRequested || wasShifted)
    {
        x += s.frontShift[0] * shiftAmount;
        y += s.frontShift[1] * shiftAmount;
        angle += s.frontShiftAngle * shiftAmount;
    }
    front->position = Vec3{x, y, s.frontPos[2]};
    // sx moves the top edge one way and the bottom edge the other, which shears the sprite. sy
    // raises the top and lowers the bottom, which stretches the height by (1 + 2sy).
    front->SetCorners(sx - 0.5f, sy + 0.5f, sx + 0.5f, sy + 0.5f, 0.5f - sx, -0.5f - sy, -0.5f - sx, -0.5f - sy);
    front->SetRotation(angle);
}

// ---------------------------------------------------------------------------------
// Drawing: the sky through its mask (the pieces of it the mask lets show), then the
// leaves through theirs, from one run of the shared buffers.
// ---------------------------------------------------------------------------------
int32_t CBackgroundMainMenu::Render()
{
    // Without the device, both buffers and the sky quad, nothing is drawn and 0 is returned.
    if (!device.IsValid() || !vertexBuffer.IsValid() || !indexBuffer.IsValid() || vertices.size() < 4)
        return 0;
    static_assert(sizeof(MainMenuVertex) == sizeof(CVertex), "the scene's vertices are the device's");
    // There is room for one sky quad per piece, and for at least one.
    const size_t skyMost = std::max<size_t>(1, skyPieces.size());
    // Each cell takes at most kFoliageParts quads, and only while the foliage is drawn in parts.
    const size_t foliageMost = FoliageInParts() ? cells.size() * size_t(kFoliageParts) : 0;
    drawnVertices.resize((skyMost + leaves.size() + foliageMost) * 4);
    const size_t skyQuads = WriteSkyQuads(drawnVertices.data());
    // The leaves follow the four sky vertices. The static_assert lets them be read as the device's
    // vertices.
    const CVertex* leafVertices = reinterpret_cast<const CVertex*>(vertices.data()) + 4;
    // The run holds sky quads, then leaves, then foliage parts; the draws below rely on this order
    // for their offsets.
    std::copy_n(leafVertices, leaves.size() * 4, drawnVertices.begin() + ptrdiff_t(skyQuads * 4));
    const size_t foliageQuads =
        foliageMost ? WriteFoliageQuads(drawnVertices.data() + (skyQuads + leaves.size()) * 4) : 0;
    const size_t used = skyQuads + leaves.size() + foliageQuads;
    if (used == 0)
        return 0;
    CVertex* v = nullptr;
    uint16_t* i = nullptr;
    // A failed lock returns its HRESULT to the caller, and nothing is drawn.
    const HRESULT hr = LockRun(*vertexBuffer, *indexBuffer, DWORD(used * 4), DWORD(used * 6), &v, &i);
    if (FAILED(hr))
        return int32_t(hr);
    std::copy_n(drawnVertices.begin(), used * 4, v);
    // The indices point at vertices counted from where the lock began, with two triangles per
    // quad.
    const uint32_t base = vertexBuffer->lockStart;
    for (size_t q = 0; q < used; ++q)
        SetQuadIndices(i + 6 * q, base + uint32_t(4 * q));
    // Both buffers are unlocked before any draw reads them.
    vertexBuffer->Unlock();
    indexBuffer->Unlock();
    DrawGeometry(UINT(skyQuads));
    DrawFoliage(UINT(skyQuads + leaves.size()), UINT(foliageQuads));
    return 0;
}

void CBackgroundMainMenu::DrawGeometry(UINT skyQuads)
{
    CDevice& d = *device;
    SetMaskedStages(d);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.SetRenderState(D3DRS_ALPHAREF, 1);
    // The depth-write state is saved so it can be restored after the draws.
    const DWORD zWrite = CurrentRenderState(d, D3DRS_ZWRITEENABLE);
    d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    const UINT first = vertexBuffer->lockStart, start = indexBuffer->lockStart;
    if (skyQuads > 0)
    {
        // The sky is cut from the painting's texture, with the sky mask in stage 1.
        d.SetTexture(0, backTexture);
        d.SetTexture(1, skyMask);
        d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, first, 4 * skyQuads, start, 2 * skyQuads);
    }
    if (!leaves.empty())
    {
        d.SetTexture(0, elements);
        d.SetTexture(1, leafMask);
        // The leaves' vertices and indices start just past the sky quads in the same run.
        d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, first + 4 * skyQuads, UINT(leaves.size() * 4),
                               start + 6 * skyQuads, UINT(leaves.size() * 2));
    }

    // Depth writes go back to their saved value, and the stages go back to wrapping and texture
    // times diffuse, for whatever draws next.
    d.SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    SetTextureTimesDiffuse(d);
}

// The foliage's parts, with the states the sprite list draws its cells with (blended,
// alpha-tested above zero, no depth): after the first `from` quads of the run.
void CBackgroundMainMenu::DrawFoliage(UINT from, UINT quads)
{
    if (quads == 0 || cells.empty())
        return;
    CDevice& d = *device;
    const CSpriteShape& cell = *cells.front();
    // Only depth write and depth function are put back afterwards; the alpha and blend states set
    // here stay set.
    const DWORD zWrite = CurrentRenderState(d, D3DRS_ZWRITEENABLE), zFunc = CurrentRenderState(d, D3DRS_ZFUNC);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d.SetRenderState(D3DRS_ALPHAREF, 0);
    d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    // The first cell's depth and blend settings are used for every part.
    d.SetRenderState(D3DRS_ZWRITEENABLE, DWORD(cell.zWrite));
    if (!cell.depthTest)
        d.SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    d.SetRenderState(D3DRS_SRCBLEND, cell.srcBlend);
    d.SetRenderState(D3DRS_DESTBLEND, cell.destBlend);
    d.SetTexture(0, elements);
    // The parts are drawn with the elements texture, starting after the sky and leaf quads.
    d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, vertexBuffer->lockStart + 4 * from, 4 * quads,
                           indexBuffer->lockStart + 6 * from, 2 * quads);
    d.SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    d.SetRenderState(D3DRS_ZFUNC, zFunc);
}
