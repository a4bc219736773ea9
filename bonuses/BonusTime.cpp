/*
 * A clock bonus. Init stacks hands, their shades, an optional level badge and a dial from one
 * texture, and Update moves, scales and fades them the same way the other bonuses do. Activate
 * expires the clock and starts a three-phase effect on the overlay layer. First a twirl fades in
 * for preFlyTime. Then the twirl and two particle trails fly in a straight line to the configured
 * target over flyTime. Finally Arrive fades the twirl, flashes a glass sprite and reports arrival,
 * and after postFlyTime EndEffect stops the emitters.
 */
#include "bonuses/BonusTime.h"
#include "engine/MathConstants.h"

#include "board/BoardGeometry.h"
#include "bonuses/BonusConfig.h"
#include "bonuses/BonusShapes.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/VortexKeeper.h"
#include "engine/Random.h"
#include "render/SpriteBatch.h"

#include <cmath>

namespace
{

const float kTimeShapeLife = 0.05f;
// Six warm-up steps of 0.05 s give each emitter 0.3 s of particles before its first drawn frame.
const float kWarmUpStep = 0.05f;
const int kWarmUpSteps = 6;

// One clock part: its size in pixels at scale 1, its blend mode, its UV rectangle, its zOrder
// shift from the bonus, its pivot offsets and its spin in radians per second.
struct ClockPart
{
    float width, height;
    int blend;
    float left, top, right, bottom;
    int zShift;
    float centreX, centreY;
    float spin; // 0: a still part
};

// The hands and their shades; the badge, dial and dial shade follow.
const ClockPart kHands[4] = {
    {52, 14, kBlendAdd, 0.796875f, 0.9453125f, 1.0f, 1.0f, -5, -0.3653846f, 0.0714286f, kPi},
    {52, 14, kBlendMul, 0.796875f, 0.890625f, 1.0f, 0.9453125f, -4, -0.3846154f, 0.0f, kPi},
    {42, 14, kBlendAdd, 0.6328125f, 0.9453125f, 0.796875f, 1.0f, -3, -0.3333333f, -0.0714286f, 0.2617994f},
    {42, 14, kBlendMul, 0.6328125f, 0.890625f, 0.796875f, 0.9453125f, -2, -0.3571429f, 0.0f, 0.2617994f},
};

// A rate that covers `amount` in `time`; no time means at once.
float Rate(float amount, float time)
{
    return time > 0.0f ? amount / time : 1.0e9f;
}

} // namespace

CBonusTime::CBonusTime()
{
    kind = kBonusTime;
    // At most seven shapes are made: four hands, the badge and the two dial layers.
    shapes.reserve(8);
}

CBonusTime::~CBonusTime()
{
    // EndEffect also runs here, so an effect cut short by destruction still stops its emitters.
    bonus_shapes::Remove(shapes, layer.spriteList);
    if (twirl && overlayLayer.spriteList)
        overlayLayer.spriteList->Remove(twirl);
    EndEffect();
}

void CBonusTime::SetResources(CRefPtr<CSpriteList> boardList, CRefPtr<CParticleSystemsManager> boardManager,
                              CRefPtr<CSpriteBatch> boardSprites, CRefPtr<CSpriteList> overlayList,
                              CRefPtr<CParticleSystemsManager> overlayManager, CRefPtr<CSpriteBatch> overlaySprites,
                              CRefPtr<CTexture> bonus, CRefPtr<CTexture> twirlPicture, CRefPtr<CTexture> trail,
                              CRefPtr<CTexture> star, CRefPtr<CTexture> glass)
{
    // The board layer holds the clock itself. The overlay layer holds the twirl, the trails and
    // the arrival flash.
    SetLayers(BonusLayer{boardList, boardManager, boardSprites}, BonusLayer{overlayList, overlayManager, overlaySprites});
    bonusTexture = bonus;
    twirlTexture = twirlPicture;
    trailTexture = trail;
    starTexture = star;
    glassTexture = glass;
}

std::vector<CRefPtr<CSpriteShape>> CBonusTime::LayerShapes() const
{
    return shapes;
}

void CBonusTime::Init()
{
    baseSize = size;
    state = kBonusResting;
    scale = ScaleOf(size);
    const float s = scale, x = position[0], y = position[1], z = position[2];
    // Shapes are appended in creation order. LayoutParts and Update rely on indices 0–3 being the
    // hands (1 and 3 being the shades) and on index 4 being the badge when level > 0.
    auto add = [&](float w, float h, int blend, float l, float t, float r, float b, int zShift) {
        CRefPtr<CSpriteShape> shape(new CSpriteShape(x, y, z, w * s, h * s, 0xFFFFFFFF, bonusTexture, 1));
        shape->SetBlendMode(1, blend);
        shape->SetFrameUV(0, l, t, r, b);
        shape->zOrder = zOrder + zShift;
        if (layer.spriteList)
            layer.spriteList->Add(shape);
        shapes.push_back(shape);
        return shape;
    };
    for (int i = 0; i < 4; ++i)
    {
        const ClockPart& p = kHands[i];
        CRefPtr<CSpriteShape> hand = add(p.width, p.height, p.blend, p.left, p.top, p.right, p.bottom, p.zShift);
        // The multiply shades sit one scaled unit off their hands.
        if (i == 1 || i == 3)
            hand->position = Vec3{x + s, y - s, z};
        hand->offsetX = p.centreX;
        hand->offsetY = p.centreY;
        // All hands start at a quarter turn. The long pair spins at π per second, and the short
        // pair twelve times slower.
        hand->SetRotation(kPi / 2.0f);
        hand->spinSpeed = p.spin;
        hand->spinning = 1;
    }
    if (level > 0)
    {
        // The badges stand in rows of 76 pixels; past the last row the last one shows.
        const int badge = level < 3 ? level : 3;
        // For example, level 2 reads the band from v 0.296875 to 0.59375.
        add(76, 76, kBlendAdd, 0.703125f, 0.296875f * float(badge - 1), 1.0f, 0.296875f * float(badge), -1);
    }
    // The additive dial sits one zOrder below the bonus, and its multiply shade sits at the
    // bonus's own zOrder.
    add(90, 90, kBlendAdd, 0.3515625f, 0.0f, 0.703125f, 0.3515625f, -1);
    add(90, 90, kBlendMul, 0.0f, 0.0f, 0.3515625f, 0.3515625f, 0);
}

void CBonusTime::LayoutParts(float f)
{
    // f is the motion factor. Sizes come from the same part sizes as Init.
    const float s = scale * f;
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        if (i < 4)
            shapes[i]->SetScale(kHands[i].width * s, kHands[i].height * s);
        else if (level > 0 && i == 4)
            shapes[i]->SetScale(76.0f * s, 76.0f * s);
        else
            shapes[i]->SetScale(90.0f * s, 90.0f * s);
    }
}

void CBonusTime::Hide()
{
    CBonus::Hide();
    bonus_shapes::SetVisible(shapes, layer.spriteList, 0);
    if (twirl && overlayLayer.spriteList)
        overlayLayer.spriteList->SetVisible(twirl, 0);
}

void CBonusTime::Show()
{
    CBonus::Show();
    bonus_shapes::SetVisible(shapes, layer.spriteList, 1);
    if (twirl && overlayLayer.spriteList)
        overlayLayer.spriteList->SetVisible(twirl, 0);
}

void CBonusTime::MakeTwirl()
{
    const TimeSettings& t = GetBonusSettings().time;
    const TotemBoardGeometry& g = BoardGeometry();
    // The twirl is sized from the board cell. It starts at half a cell and grows to twice a cell,
    // covering a growth of 1.5 cells in preFlyTime while it fades in over the same time.
    const float w = scale * g.cellWidth, h = scale * g.cellHeight;
    twirl = CRefPtr<CSpriteShape>(new CSpriteShape(flyStart[0], flyStart[1], flyStart[2], 0.5f * w, 0.5f * h,
                                                   t.twirlColor, twirlTexture, 1));
    twirl->SetBlendMode(1, kBlendScreen);
    twirl->zOrder = t.twirlZOrder;
    twirl->SetRotation(RandomUnit() * 2.0f * kPi);
    twirl->spinSpeed = kPi / 2.0f;
    twirl->spinning = 1;
    twirl->SetAlpha(0.0f);
    twirl->fadeSpeed = Rate(1.0f, t.preFlyTime);
    twirl->FadeTo(1.0f);
    twirl->scaleSpeedX = Rate(1.5f * w, t.preFlyTime);
    twirl->scaleSpeedY = Rate(1.5f * h, t.preFlyTime);
    twirl->SetScaleTarget(2.0f * w, 2.0f * h);
    if (overlayLayer.spriteList)
        overlayLayer.spriteList->Add(twirl);
}

void CBonusTime::MakeEmitter(int index)
{
    const TimeSettings& t = GetBonusSettings().time;
    CRefPtr<CVortexKeeper> keeper(new CVortexKeeper);
    // Emitter 0 is the trail and emitter 1 carries the stars.
    keeper->Reset(index == 0 ? CVortexKeeper::kTwelveFramesTrimmed : CVortexKeeper::kSingleFrame);
    keeper->width = keeper->height = t.digitsSize;
    const float trailRate = 50.0f * effectFactor;
    // The star rate is half of effectFactor times the trail rate. At factor 1 this gives 50 and 25
    // per second; at factor 2 it gives 100 and 100.
    keeper->emissionRate = index == 0 ? trailRate : 0.5f * effectFactor * trailRate;
    if (index == 1)
        keeper->colour = t.starColor;
    // The keeper is stored even when there is no particle manager, so EndEffect still switches it
    // off.
    keepers[index] = keeper;
    if (!overlayLayer.particles)
        return;
    CCollection2Parametres block(flyStart[0], flyStart[1], flyStart[2], nullptr, CRefPtr<CCollection2Keeper>(keeper),
                                 index == 0 ? CCollection2Parametres::kBlendAlpha : CCollection2Parametres::kBlendAdd);
    block.keeperEmission = 1;
    // This duration keeps the emitter going until EndEffect stops it.
    block.duration = 10000000.0f;
    if (index == 1)
        block.alphaScale = float((t.starColor >> 24) & 0xFFu) / 255.0f;
    overlayLayer.particles->AddCollection2System(systems[index], block, 120, index == 0 ? trailTexture : starTexture);
    if (systems[index])
        for (int i = 0; i < kWarmUpSteps; ++i)
            systems[index]->Update(kWarmUpStep);
}

void CBonusTime::Activate()
{
    const TimeSettings& t = GetBonusSettings().time;
    finished = 1;
    state = kBonusEffect;
    // The clock sprites expire shortly and leave shapes. From here on LayoutParts and Update see
    // an empty list.
    for (const CRefPtr<CSpriteShape>& shape : shapes)
        bonus_shapes::Expire(shape, kTimeShapeLife);
    shapes.clear();
    effectTime = 0.0f;
    flyStart[0] = position[0];
    flyStart[1] = position[1];
    // The flight runs at the target's depth. Only x and y move, from the clock's position to the
    // target.
    flyStart[2] = t.target.z;
    flyDelta[0] = t.target.x - position[0];
    flyDelta[1] = t.target.y - position[1];
    flyDelta[2] = 0.0f;
    MakeTwirl();
    MakeEmitter(0);
    MakeEmitter(1);
    AddEvent(BonusEvent(kBonusEventTimeFired, level));
}

void CBonusTime::PlaceEffect(float x, float y, float z)
{
    // Moves the twirl and both particle systems together; any of them may be missing.
    if (twirl)
        twirl->position = Vec3{x, y, z};
    for (const CRefPtr<CParticleSystem>& system : systems)
        if (system)
            system->MoveTo(x, y, z);
}

void CBonusTime::Arrive()
{
    const TimeSettings& t = GetBonusSettings().time;
    PlaceEffect(t.target.x, t.target.y, t.target.z);
    // The twirl fades out over postFlyTime and expires then. Resetting the handle makes RunEffect
    // call Arrive only once.
    twirl->fadeSpeed = Rate(1.0f, t.postFlyTime);
    twirl->FadeTo(0.0f);
    bonus_shapes::Expire(twirl, t.postFlyTime);
    twirl.Reset();
    CRefPtr<CBatchSprite> flash(new CBatchSprite(t.target.x, t.target.y, t.target.z, glassTexture, 0xFFFFFF));
    flash->SetTexRect(0.0f, 0.0f, 0.546875f, 0.546875f);
    flash->SetScale(140.0f, 140.0f);
    // The flash fades in and fades out over three quarters of postFlyTime each, with holdEnd set
    // to four times postFlyTime.
    flash->fadeInTime = 0.75f * t.postFlyTime;
    flash->fadeOutTime = 0.75f * t.postFlyTime;
    flash->holdEnd = 4.0f * t.postFlyTime;
    if (overlayLayer.batch)
        overlayLayer.batch->Add(flash);
    AddEvent(BonusEvent(kBonusEventTimeArrived, level));
}

void CBonusTime::EndEffect()
{
    for (CRefPtr<CVortexKeeper>& keeper : keepers)
    {
        // Keepers are switched off and systems stop emitting before the handles are dropped.
        if (keeper)
            keeper->active = 0;
        keeper.Reset();
    }
    for (CRefPtr<CParticleSystem>& system : systems)
    {
        if (system)
            system->StopEmission();
        system.Reset();
    }
}

bool CBonusTime::RunEffect(float dt)
{
    const TimeSettings& t = GetBonusSettings().time;
    // A clock that vanished without firing has no twirl: only its events wait.
    if (effectEnded || (!twirl && !systems[0] && !systems[1]))
        return !events.empty();
    effectTime += dt;
    const float P = t.preFlyTime, F = t.flyTime, Q = t.postFlyTime;
    // During the first phase the effect just waits at the clock.
    if (effectTime <= P)
        return true;
    if (effectTime < P + F)
    {
        // Linear flight. For example, P = 0.5 and F = 1 at effectTime 1.0 give u = 0.5, halfway to
        // the target. A zero flight time makes u = 1.
        const float u = F > 0.0f ? (effectTime - P) / F : 1.0f;
        PlaceEffect(flyStart[0] + u * flyDelta[0], flyStart[1] + u * flyDelta[1], flyStart[2]);
        return true;
    }
    // The first frame past P + F lands the effect; if F ≤ 0 the flight phase is skipped.
    if (twirl)
        Arrive();
    if (effectTime >= P + F + Q)
    {
        // Once the effect is over the bonus stays only while events are pending. effectEnded keeps
        // RunEffect from touching the dropped emitters again.
        EndEffect();
        effectEnded = 1;
        return !events.empty();
    }
    return true;
}

bool CBonusTime::Update(float dt)
{
    if (!visible)
        return true;
    if (state == kBonusEffect)
        return RunEffect(dt);
    clock += dt;
    MotionLook look{1.0f, 1.0f};
    const bool moving = InMotion();
    if (moving)
    {
        AdvanceMotion(dt);
        look = LookOfMotion();
        LayoutParts(look.factor);
        for (const CRefPtr<CSpriteShape>& shape : shapes)
            shape->SetAlpha(look.alpha);
    }
    // The shades at indices 1 and 3 follow their hands at an offset of one scaled unit, which
    // shrinks with the motion factor.
    const float shade = scale * look.factor;
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        const bool isShade = i == 1 || i == 3;
        shapes[i]->position = Vec3{position[0] + (isShade ? shade : 0.0f), position[1] + (isShade ? shade : 0.0f),
                                   position[2]};
    }
    if (moving && MotionOver())
    {
        if (state == kBonusLeaving)
            return false;
        if (state == kBonusFalling)
        {
            // A landed clock is snapped to its target cell and relaid at the current motion look.
            Place(target[0], target[1], target[2], size, column, row);
            LayoutParts(look.factor);
            for (const CRefPtr<CSpriteShape>& shape : shapes)
                shape->SetAlpha(look.alpha);
        }
        else if (state == kBonusVanishing)
        {
            AddEvent(BonusEvent(kBonusEventNeedsHost));
            state = kBonusEffect;
        }
    }
    return true;
}
