/*
 * A TNT-box bonus. Init builds a box body, a lid and three orbiting spark sprites at the bonus's
 * position. Update scales and fades them while the bonus moves, snaps them to the target when a
 * fall ends, and, when a vanish ends, reports that it needs a host and enters the effect state.
 * Activate swaps the box for an expanding ring, two counter-spinning halos and a radial spark
 * burst. It then reports one fire event and one cell-hit event for each board cell in the blast
 * radius. Every sprite made is added to the bonus layer's sprite list, and the destructor takes it
 * back out.
 */
#include "bonuses/BonusTNT.h"
#include "engine/MathConstants.h"

#include "board/BoardGeometry.h"
#include "board/LevelParams.h"
#include "bonuses/BonusConfig.h"
#include "bonuses/BonusShapes.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/SparksParticleSystem.h"
#include "engine/Random.h"

#include <algorithm>
#include <cmath>

namespace
{

const float kTntCellU = 0.3359375f, kTntCellV = 0.359375f; // a box cell of the picture
const float kSparkRowTop = 0.734375f, kSparkFrame = 0.125f;
const float kRingSide = 96.0f;
const float kTntEffectDepth = 2.0f;
const float kTntShapeLife = 0.05f;
const float kFlickerRate = 20.0f; // spark frames a second

// The ring and halos reach their size after expandTime, then fade for the rest of their life.
void GiveLife(const CRefPtr<CSpriteShape>& shape, float lifeTime, float expandTime)
{
    // The shape dies after lifeTime, and whatever life remains past expandTime is spent fading.
    // For example, a life of 1.0 with an expand time of 0.3 fades over the last 0.7. If lifeTime
    // is not longer than expandTime, there is no fade and lifeFadeTime is left as it was.
    shape->mortal = 1;
    shape->life = lifeTime;
    const float fade = lifeTime - expandTime;
    shape->lifeFade = fade > 0.0f ? 1 : 0;
    shape->lifeFadeTime = fade > 0.0f ? fade : shape->lifeFadeTime;
}

// A pace that reaches `distance` in `time`; no time means at once.
float Pace(float distance, float time)
{
    // A huge pace makes a zero or negative time reach the target in the first step.
    return time > 0.0f ? distance / time : 1.0e9f;
}

} // namespace

CBonusTNT::CBonusTNT()
{
    kind = kBonusTNT;
}

CBonusTNT::~CBonusTNT()
{
    bonus_shapes::Remove({orbiters[0], orbiters[1], orbiters[2], body, lid}, layer.spriteList);
}

int CBonusTNT::TableLevel() const
{
    // Keeps level-indexed tables such as ringSize in range: a level above the table reads the last
    // entry, and a negative level reads entry 0.
    return std::clamp(level, 0, kTntLevels - 1);
}

std::vector<CRefPtr<CSpriteShape>> CBonusTNT::LayerShapes() const
{
    return {body, lid, orbiters[0], orbiters[1], orbiters[2]};
}

void CBonusTNT::SetResources(CRefPtr<CSpriteList> activeList, CRefPtr<CParticleSystemsManager> activeManager,
                             CRefPtr<CSpriteList> inactiveList, CRefPtr<CParticleSystemsManager> inactiveManager,
                             CRefPtr<CTexture> box, CRefPtr<CTexture> halo, CRefPtr<CTexture> ring,
                             CRefPtr<CTexture> spark)
{
    // The TNT uses only sprite lists and particle managers; neither layer gets a sprite batch.
    SetLayers(BonusLayer{activeList, activeManager, nullptr}, BonusLayer{inactiveList, inactiveManager, nullptr});
    boxTexture = box;
    haloTexture = halo;
    ringTexture = ring;
    sparkTexture = spark;
}

void CBonusTNT::Init()
{
    const TntSettings& t = GetBonusSettings().tnt;
    // baseSize keeps the size given at placement, and scale is derived from it once here.
    baseSize = size;
    state = kBonusResting;
    scale = ScaleOf(size);
    const float x = position[0], y = position[1], z = position[2], s = scale;
    const int L = TableLevel();

    // The body sits half a unit behind the bonus depth and the lid half a unit in front. Their
    // zOrders put the body one below the lid, and the sparks two below it.
    body = CRefPtr<CSpriteShape>(new CSpriteShape(x, y, z - 0.5f, 86.0f * s, 92.0f * s, 0xFFFFFFFF, boxTexture, 1));
    // The level picks a cell of the picture: bit 0 picks the column and the remaining bits pick
    // the row. For example, L = 3 gives u = kTntCellU and v = kTntCellV, which is the second
    // column of the second row.
    const float u = float(L & 1) * kTntCellU, v = float(L >> 1) * kTntCellV;
    body->SetFrameUV(0, u, v, u + kTntCellU, v + kTntCellV);
    body->zOrder = zOrder - 1;
    lid = CRefPtr<CSpriteShape>(new CSpriteShape(x, y, z + 0.5f, 84.0f * s, 92.0f * s, 0xFFFFFFFF, boxTexture, 1));
    lid->SetFrameUV(0, 0.671875f, 0.0f, 1.0f, kTntCellV);
    lid->zOrder = zOrder;
    // Without a sprite list the shapes are still built and kept, but they are never added for
    // drawing.
    if (layer.spriteList)
    {
        layer.spriteList->Add(body);
        layer.spriteList->Add(lid);
    }
    for (int i = 0; i < 3; ++i)
    {
        // Each spark starts at a random point in its eight-frame flicker cycle, so the three
        // sparks flicker out of step.
        orbitPhase[i] = RandomUnit() * 8.0f;
        // Spark i starts at (i + 0.25 + half a random unit) thirds of a turn. When the random unit
        // lies in 0..1, this puts each spark inside its own third of the circle.
        orbitAngle[i] = ((RandomUnit() * 0.5f + 0.25f + float(i)) * kTwoPi) / 3.0f;
        const float c = std::cos(orbitAngle[i]), n = std::sin(orbitAngle[i]);
        const Vec3 &C = t.orbitCentre[i], &A = t.orbitA[i], &B = t.orbitB[i];
        // The orbit is an ellipse: centre C plus cos·A plus sin·B, relative to the body's depth (z
        // − 0.5). MoveOrbiters uses the same formula every frame.
        CRefPtr<CSpriteShape> spark(new CSpriteShape(x + C.x + c * A.x + n * B.x, y + C.y + c * A.y + n * B.y,
                                                     (z - 0.5f) + C.z + c * A.z + n * B.z, 32.0f * s, 32.0f * s,
                                                     0xFFFFFFFF, boxTexture, 1));
        spark->SetFrameUV(0, 0.0f, kSparkRowTop, kSparkFrame, kSparkRowTop + kSparkFrame);
        // Frames 1..7 continue along the same row as frame 0, giving eight frames in all.
        for (int k = 1; k < 8; ++k)
            spark->AddFrame(kSparkFrame * k, kSparkRowTop, kSparkFrame * (k + 1), kSparkRowTop + kSparkFrame);
        spark->currentFrame = int32_t(orbitPhase[i]) & 7;
        spark->SetBlendMode(1, kBlendAdd);
        spark->zWrite = 0;
        spark->zOrder = zOrder - 2;
        orbiters[i] = spark;
        if (layer.spriteList)
            layer.spriteList->Add(spark);
    }
}

void CBonusTNT::Hide()
{
    CBonus::Hide();
    bonus_shapes::SetVisible({orbiters[0], orbiters[1], orbiters[2], body, lid}, layer.spriteList, 0);
}

void CBonusTNT::Show()
{
    CBonus::Show();
    bonus_shapes::SetVisible({orbiters[0], orbiters[1], orbiters[2], body, lid}, layer.spriteList, 1);
}

void CBonusTNT::MoveOrbiters(float dt, float factor, float alpha)
{
    // Nothing to move before Init, or after Activate has dropped the sparks.
    if (!orbiters[0])
        return;
    const TntSettings& t = GetBonusSettings().tnt;
    for (int i = 0; i < 3; ++i)
    {
        // The angle advances by sparkerW radians per second and is wrapped by one turn. Only one
        // turn is taken off per step.
        orbitAngle[i] += t.sparkerW * dt;
        if (orbitAngle[i] >= kTwoPi)
            orbitAngle[i] -= kTwoPi;
        orbitPhase[i] = std::fmod(orbitPhase[i] + kFlickerRate * dt, 8.0f);
        float c = std::cos(orbitAngle[i]), n = std::sin(orbitAngle[i]);
        // Alpha follows the sine of the angle. When n < −0.25 the spark is fully shown. Between
        // −0.25 and 0 it ramps as −4n (for example, n = −0.1 gives 0.4). Where n ≥ 0 the spark is
        // hidden.
        float a = n < -0.25f ? 1.0f : (n < 0.0f ? -4.0f * n : 0.0f);
        if (InMotion())
        {
            c *= factor;
            n *= factor;
            a *= alpha;
        }
        // This is reached in the frame a vanish ends, because Update sets the effect state just
        // before calling here, so the sparks go dark at once.
        if (state == kBonusEffect)
            a = 0.0f;
        CSpriteShape& spark = *orbiters[i];
        spark.currentFrame = int32_t(orbitPhase[i]) & 7;
        spark.SetAlpha(a);
        const Vec3 &C = t.orbitCentre[i], &A = t.orbitA[i], &B = t.orbitB[i];
        spark.position = Vec3{position[0] + C.x + c * A.x + n * B.x, position[1] + C.y + c * A.y + n * B.y,
                              (position[2] - 0.5f) + C.z + c * A.z + n * B.z};
    }
}

bool CBonusTNT::Update(float dt)
{
    // A hidden bonus keeps its place and returns true, so it stays in the list untouched.
    if (!visible)
        return true;
    // In the effect state only the pending events matter. The bonus answers false once they are
    // gone.
    if (state == kBonusEffect)
        return !events.empty();
    clock += dt;
    const float s = scale;
    MotionLook look{1.0f, 1.0f};
    const bool moving = InMotion();
    if (moving)
    {
        AdvanceMotion(dt);
        look = LookOfMotion();
        if (body)
        {
            body->SetScale(86.0f * s * look.factor, 92.0f * s * look.factor);
            body->SetAlpha(look.alpha);
        }
        if (lid)
        {
            lid->SetScale(84.0f * s * look.factor, 92.0f * s * look.factor);
            lid->SetAlpha(look.alpha);
        }
        for (const CRefPtr<CSpriteShape>& spark : orbiters)
            if (spark)
                spark->SetScale(32.0f * s * look.factor, 32.0f * s * look.factor);
    }
    if (body)
        body->position = Vec3{position[0], position[1], position[2] - 0.5f};
    if (lid)
        lid->position = Vec3{position[0], position[1], position[2] + 0.5f};
    if (moving && MotionOver())
    {
        // A finished leave answers false, which marks the bonus as over.
        if (state == kBonusLeaving)
            return false;
        if (state == kBonusFalling)
        {
            // Place snaps the bonus to its target cell. The shapes then get full alpha, and the
            // sparks get their full unscaled size.
            Place(target[0], target[1], target[2], size, column, row);
            if (body)
            {
                body->SetScale(86.0f * s * look.factor, 92.0f * s * look.factor);
                body->SetAlpha(1.0f);
            }
            if (lid)
            {
                lid->SetScale(84.0f * s * look.factor, 92.0f * s * look.factor);
                lid->SetAlpha(1.0f);
            }
            for (const CRefPtr<CSpriteShape>& spark : orbiters)
                if (spark)
                {
                    spark->SetAlpha(1.0f);
                    spark->SetScale(32.0f * s, 32.0f * s);
                }
        }
        else if (state == kBonusVanishing)
        {
            // A finished vanish asks for a host and moves to the effect state. From then on Update
            // only reports whether events remain.
            AddEvent(BonusEvent(kBonusEventNeedsHost));
            state = kBonusEffect;
        }
    }
    // The sparks keep orbiting every frame, including while the bonus rests.
    MoveOrbiters(dt, look.factor, look.alpha);
    return true;
}

std::vector<CBonusTNT::Cell> CBonusTNT::BlastCells(int blastLevel, int c0, int r0, int columns, int rows)
{
    // Cells are taken from the 5×5 square around (c0, r0), clipped to the board, and kept if they
    // lie within the Euclidean radius. For example, radius 1.5 gives r2 = 2.25: the centre, the 4
    // side neighbours (distance² 1) and the 4 diagonals (2) are in, while (±2, 0) at 4 is out, so
    // 9 cells in all. No radius reaches past two cells.
    const float radius = GetTntFactor(blastLevel);
    const float r2 = radius * radius;
    std::vector<Cell> cells;
    for (int r = std::max(r0 - 2, 0); r <= std::min(r0 + 2, rows - 1); ++r)
        for (int c = std::max(c0 - 2, 0); c <= std::min(c0 + 2, columns - 1); ++c)
            if (float((r - r0) * (r - r0) + (c - c0) * (c - c0)) <= r2)
                cells.push_back(Cell{c, r});
    return cells;
}

void CBonusTNT::MakeRing()
{
    const TntSettings& t = GetBonusSettings().tnt;
    // ringSize is the final multiple of the 96-pixel side at this level.
    const float s = scale, size = t.ringSize[TableLevel()];
    CRefPtr<CSpriteShape> ring(new CSpriteShape(position[0], position[1], position[2] - kTntEffectDepth,
                                                kRingSide * s, kRingSide * s, t.ringColor, ringTexture, 1));
    ring->SetBlendMode(1, kBlendAdd);
    ring->zWrite = 0;
    ring->SetAlpha(0.0f);
    if (layer.spriteList)
        layer.spriteList->Add(ring);
    // The ring fades in quickly. Its scale pace covers the growth from 96·s to 96·s·size within
    // ringExpandTime. For example, size 3, s 1 and an expand time of 0.5 give (2·96)/0.5 = 384 per
    // second.
    ring->fadeSpeed = 25.0f;
    ring->FadeTo(1.0f);
    ring->scaleSpeedX = ring->scaleSpeedY = Pace((size - 1.0f) * kRingSide * s, t.ringExpandTime);
    ring->SetScaleTarget(kRingSide * s * size, kRingSide * s * size);
    GiveLife(ring, t.lifeTime, t.ringExpandTime);
}

void CBonusTNT::MakeHalo(float spin)
{
    const TntSettings& t = GetBonusSettings().tnt;
    const float s = scale, size = t.ringSize[TableLevel()], h = t.haloSizeFactor;
    CRefPtr<CSpriteShape> halo(new CSpriteShape(position[0], position[1], position[2] - kTntEffectDepth,
                                                kRingSide * s * h, kRingSide * s * h, t.haloColor, haloTexture, 1));
    halo->zWrite = 0;
    halo->SetBlendMode(1, kBlendScreen);
    halo->depthTest = 1;
    halo->SetAlpha(0.0f);
    if (layer.spriteList)
        layer.spriteList->Add(halo);
    // A fade pace of 4 over ringExpandTime reaches full alpha in a quarter of that time.
    halo->fadeSpeed = Pace(4.0f, t.ringExpandTime);
    halo->FadeTo(1.0f);
    // The pace covers only half of the halo's growth within ringExpandTime, so the full growth
    // takes twice as long at that pace.
    halo->scaleSpeedX = halo->scaleSpeedY = Pace((size - 1.0f) * 0.5f * kRingSide * s * h, t.ringExpandTime);
    halo->SetScaleTarget(kRingSide * s * size * h, kRingSide * s * size * h);
    // Each halo starts at a random angle. Activate passes +haloW and −haloW, so the two halos spin
    // in opposite directions.
    halo->SetRotation(RandomUnit() * kTwoPi);
    halo->spinning = 1;
    halo->spinSpeed = spin;
    GiveLife(halo, t.lifeTime, t.ringExpandTime);
}

void CBonusTNT::MakeSparkBurst()
{
    // Without a particle manager the TNT fires with no spark burst.
    if (!layer.particles)
        return;
    const TntSettings& t = GetBonusSettings().tnt;
    const float S = t.expSparkSpeed;
    CSparksSpringParametres block(Vec3{position[0], position[1], position[2] - kTntEffectDepth}, Vec3{0.0f, 0.25f * S, 0.0f},
                                  Vec3{1.0f, 0.0f, 0.0f}, S, 0.5f * S, t.expSparkColor);
    block.radial = 1;
    block.duration = 0.1f;
    // The rate runs for the 0.1 s duration, which comes to effectFactor·expSparkCount sparks. For
    // example, a count of 30 at factor 1 gives 300 per second for 0.1 s, which is 30 sparks,
    // inside a pool of 2·30.
    block.rate = effectFactor * t.expSparkCount * 10.0f;
    block.sparkWidth = t.expSparkSize;
    block.maxLength = 5.0f * t.expSparkSize;
    // Guards against division by zero when the spark speed is 0.
    block.lengthFactor = S != 0.0f ? 2.0f / S : 0.0f;
    block.fadeRate = t.expSparkFading;
    CRefPtr<CParticleSystem> burst;
    layer.particles->AddSparksSystem(burst, block, 2 * int32_t(t.expSparkCount), sparkTexture);
    if (!burst)
        return;
    if (CSparksParticleSystem* sparks = dynamic_cast<CSparksParticleSystem*>(burst.Get()))
    {
        // The scale is chosen so that scale × gravity.y equals −expSparkGravity. For example, an
        // expSparkGravity of 4.9 with the fallback −9.8 gives 0.5. The fallback −9.8 is used when
        // the manager has no environment.
        const float gravityY = layer.particles->environment ? layer.particles->environment->gravity.y : -9.8f;
        sparks->newSparkGravityScale = gravityY != 0.0f ? -t.expSparkGravity / gravityY : 0.0f;
    }
    // Advances the burst by its whole emission duration, so it is already spread on its first
    // drawn frame.
    burst->Update(0.1f);
}

void CBonusTNT::Activate()
{
    const TntSettings& t = GetBonusSettings().tnt;
    // The body and lid expire after a short life instead of leaving at once. The sparks are
    // removed from the list immediately, and all five handles are dropped so later updates and the
    // destructor skip them.
    finished = 1;
    state = kBonusEffect;
    bonus_shapes::Expire(body, kTntShapeLife);
    bonus_shapes::Expire(lid, kTntShapeLife);
    body.Reset();
    lid.Reset();
    for (CRefPtr<CSpriteShape>& spark : orbiters)
    {
        if (spark && layer.spriteList)
            layer.spriteList->Remove(spark);
        spark.Reset();
    }
    MakeRing();
    MakeHalo(t.haloW);
    MakeHalo(-t.haloW);
    MakeSparkBurst();
    // The fire event carries the level. Each blast cell then gets its own hit event, clipped to
    // the columns and rows of the board geometry.
    AddEvent(BonusEvent(kBonusEventTntFired, level));
    const TotemBoardGeometry& g = BoardGeometry();
    for (const Cell& cell : BlastCells(level, column, row, g.columns, g.rows))
        AddEvent(BonusEvent(kBonusEventCellHit, level, cell.column, cell.row));
}
