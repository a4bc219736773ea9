/*
 * Builds and animates the floating pop-ups drawn over the board: a score number, a pulsing
 * message, a multiplier line with pictures flying in, and a loss text that unrolls vertically.
 * CPopupMessages::LoadSettings fills one shared PopupSettings from an ini file, and every pop-up
 * reads its timings, colours and shadows from it, both when built and on each frame. Each Add
 * method makes a pop-up through Begin, which hands it the shared sprite list, text set and a font,
 * then calls one Build method and keeps the pop-up in the list. Each Update advances every
 * pop-up's timer and asks its kind's Pose method for a scale and alpha. It then places the texts
 * and pictures from that pose, moves the whole inside the screen, and erases the pop-up once its
 * Pose reports the end.
 */
#include "engine/MathConstants.h"
#include "hud/PopupMessages.h"

#include "engine/IniReader.h"
#include "engine/StringTable.h"
#include "render/Font.h"
#include "render/Renderer.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const uint32_t kDefaultMessageColour = 0xFFA0A0FF; // "160 160 255 255"

// One settings block shared by every pop-up and by both classes. It holds the struct defaults
// until LoadSettings overwrites it. comboThresholds stays empty until then, so ComboTier answers
// -1.
PopupSettings g_settings;

// "x y" with the second number stored negated (file y grows downwards).
void ReadShift(float* out, const char* file, const char* section, const char* key, const char* def)
{
    ReadIniFloat2(out, file, section, key, def);
    // Settings keep y growing upwards. A file shift of "2 2" is stored as {2, -2}, and a file
    // speed of "0 80" as {0, -80}.
    out[1] = -out[1];
}

// Room left between a pop-up moved in and the screen's edge.
const float kScreenMargin = 6.0f;

// How far the span from low to high must move to lie between -half and half; a span
// wider than that is centred.
float MoveInside(float low, float high, float half)
{
    // Example with half 10: low -12, high 5 returns 2, so the span moves right to start at -10.
    // Low -20, high 10 is 30 wide, more than 20, so it returns 5 and centres the span on 0.
    if (high - low > 2.0f * half)
        return -(low + high) * 0.5f;
    if (low < -half)
        return -half - low;
    if (high > half)
        return half - high;
    return 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// One pop-up

CPopupMessage::CPopupMessage()
{
    // Room for a main text and its shadow. textSizes takes two floats per text.
    textOffsets.reserve(2);
    textSizes.reserve(4);
    texts.reserve(2);
}

CPopupMessage::~CPopupMessage()
{
    // Takes this pop-up's pictures and texts back out of the shared sprite list and text set they
    // were added to. Without those resources nothing was added there.
    if (spriteList)
        for (const CRefPtr<CSpriteShape>& sprite : sprites)
            spriteList->Remove(sprite);
    if (textSet)
        for (const CRefPtr<CText>& text : texts)
            textSet->Remove(text);
}

// Must come before any Build call. MakeText reads the font, and AddText and BuildMultiplier add to
// the set and list only when these are set.
void CPopupMessage::SetResources(CRefPtr<CSpriteList> list, CRefPtr<CTextSet> set, CRefPtr<CFont> font_)
{
    spriteList = list;
    textSet = set;
    font = font_;
}

float CPopupMessage::FontSize() const
{
    // Without a font, text scales are just the pop-up size times 1.
    return font ? font->GetBaseSize() : 1.0f;
}

float CPopupMessage::Swell(float t, float factor)
{
    // Worked numbers with factor 1.5: t = 0 gives 0.25; t = 1 gives 0.25 + 0.75 + 0 = 1; t = 0.5
    // gives 0.25 + 0.53 + 0.5 * 2 ≈ 1.78. The cosine term peaks at 2 * (factor - 1) halfway
    // through.
    return 0.25f + 0.75f * std::sin(kPi * t / 2.0f) + (factor - 1.0f) * (1.0f - std::cos(kTwoPi * t));
}

CRefPtr<CText> CPopupMessage::MakeText(const char* string, const Vec3& offset, uint32_t colour, int alignment)
{
    CRefPtr<CText> text(new CText(font));
    text->layer = textLayer;
    text->visible = 1;
    text->colour = colour;
    // The font's base size times the pop-up size, the same product Place rebuilds each frame from
    // textSizes.
    const float F = FontSize();
    text->SetFontScale(F * size, F * size, 0);
    text->alignment = alignment;
    text->SetString(string);
    text->position = Vec3{position.x + offset.x, position.y + offset.y, position.z + offset.z};
    text->alphaFactor = 0.0f; // shown from the first update on
    // Offsets and the two size entries are pushed in step with texts. Place relies on this to
    // index them as i, and as 2 * i and 2 * i + 1.
    texts.push_back(text);
    textOffsets.push_back(offset);
    textSizes.push_back(size);
    textSizes.push_back(size);
    return text;
}

void CPopupMessage::AddText(const char* string, const Vec3& offset, uint32_t colour, int alignment, int shadow,
                            const float* shadowShift, uint32_t shadowColour)
{
    // The main text is made first, so in texts each main text comes before its shadow. The shadow
    // sits at the offset moved by shadowShift, which is read only when shadow is 1.
    const CRefPtr<CText> text = MakeText(string, offset, colour, alignment);
    CRefPtr<CText> under;
    if (shadow == 1)
        under = MakeText(string, Vec3{offset.x + shadowShift[0], offset.y + shadowShift[1], offset.z}, shadowColour,
                         alignment);
    // The set draws in its order: the shadow goes in first, so that it lies under the text.
    if (textSet && under)
        textSet->Add(under);
    if (textSet)
        textSet->Add(text);
}

void CPopupMessage::BuildScore(int points, int sizeStep, float x, float y, float z, int zOrder, int layer)
{
    const PopupSettings::Score& s = g_settings.score;
    kind = kPopupScore;
    spriteZOrder = zOrder;
    textLayer = layer;
    position = Vec3{x, y, z};
    // Size grows with the step: with MinSize 1 and SizeInc 0.1, step 3 gives 1.3.
    size = s.minSize + float(sizeStep) * s.sizeInc;
    lifeTime = s.lifeTime;
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", points);
    AddText(buffer, Vec3{0, 0, 0}, s.color, kAlignCentre, s.shadow, s.shadowShift, s.shadowColor);
    // Characters are laid out once the strings and scales are set. From then on Place changes only
    // position, alpha and font scale.
    for (const CRefPtr<CText>& text : texts)
        text->PlaceCharacters();
}

void CPopupMessage::BuildMessage(const char* string, float size_, int colorIndex, float x, float y, float z,
                                 int zOrder, int layer)
{
    const PopupSettings::Message& s = g_settings.message;
    kind = kPopupMessage;
    spriteZOrder = zOrder;
    textLayer = layer;
    position = Vec3{x, y, z};
    size = size_;
    lifeTime = s.lifeTime;
    // Used when the file named no colours.
    uint32_t colour = kDefaultMessageColour;
    if (!s.colors.empty())
    {
        // A colour index the file does not have takes the nearest one it has.
        const int last = int(s.colors.size()) - 1;
        // With three colours, index 5 takes colour 2 and index -1 takes colour 0.
        colour = s.colors[std::max(0, std::min(colorIndex, last))];
    }
    AddText(string, Vec3{0, 0, 0}, colour, kAlignCentre, s.shadow, s.shadowShift, s.shadowColor);
    for (const CRefPtr<CText>& text : texts)
        text->PlaceCharacters();
}

void CPopupMessage::BuildLoss(const char* string, float size_, float x, float y, float z, int zOrder, int layer)
{
    const PopupSettings::Loss& s = g_settings.loss;
    kind = kPopupLoss;
    spriteZOrder = zOrder;
    textLayer = layer;
    position = Vec3{x, y, z};
    size = size_;
    lifeTime = s.lifeTime;
    // Like a message, but with the single Loss colour, and its size comes from the caller rather
    // than from a size step.
    AddText(string, Vec3{0, 0, 0}, s.color, kAlignCentre, s.shadow, s.shadowShift, s.shadowColor);
    for (const CRefPtr<CText>& text : texts)
        text->PlaceCharacters();
}

void CPopupMessage::BuildMultiplier(int points, int total, int sizeStep, float x, float y, float z,
                                    const std::vector<Vec3>& sources, const std::vector<int>& pictures, int zOrder,
                                    int layer)
{
    const PopupSettings::Multiplier& s = g_settings.multiplier;
    kind = kPopupMultiplier;
    spriteZOrder = zOrder;
    textLayer = layer;
    position = Vec3{x, y, z};
    size = s.minSize + float(sizeStep) * s.sizeInc;
    lifeTime = s.lifeTime;
    // Pictures without a source (or sources without a picture) are left out.
    const size_t n = std::min(sources.size(), pictures.size());
    // Each picture takes a 50-unit slot, so the row is 50 * n wide. The points text sits
    // right-aligned at its left end and the total left-aligned at its right end.
    const float W = 50.0f * float(n);

    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", points);
    AddText(buffer, Vec3{-W / 2.0f, 0, 0}, s.color, kAlignRight, s.shadow, s.shadowShift, s.shadowColor);
    std::snprintf(buffer, sizeof(buffer), "=%d", total);
    AddText(buffer, Vec3{W / 2.0f, 0, 0}, s.color, kAlignLeft, s.shadow, s.shadowShift, s.shadowColor);

    const float F = FontSize();
    for (size_t i = 0; i < n; ++i)
    {
        // Slot centres: for n = 3, W = 150 and the ends are -50, 0 and 50. The y puts the pictures
        // half a text height below the anchor.
        const Vec3 end{-(W - 50.0f) / 2.0f + 50.0f * float(i), -0.5f * F * size, 0.0f};
        // The start is the picture's source relative to the anchor, so the fly-in begins exactly
        // where the picture is first drawn.
        const Vec3 start{sources[i].x - x, sources[i].y - y, sources[i].z - z};
        CRefPtr<CSpriteShape> sprite(
            new CSpriteShape(sources[i].x, sources[i].y, sources[i].z, 50.0f, 36.0f, 0xFFFFFFFF, texture, 1));
        const float k = float(pictures[i]);
        // Picture index k moves the frame's v range down the texture by 36/256 per step. For
        // example, k = 2 gives v from 166/256 to 202/256.
        sprite->SetFrameUV(0, 4.0f / 256.0f, (94.0f + 36.0f * k) / 256.0f, 54.0f / 256.0f,
                           (130.0f + 36.0f * k) / 256.0f);
        sprite->zOrder = spriteZOrder;
        if (spriteList)
            spriteList->Add(sprite);
        // All picture lists grow together, one entry per picture (two in spriteSizes), for the
        // index-parallel loops in PoseMultiplier and Place.
        sprites.push_back(sprite);
        spriteStartOffsets.push_back(start);
        spriteOffsets.push_back(start);
        spriteEndOffsets.push_back(end);
        spriteSizes.push_back(50.0f);
        spriteSizes.push_back(36.0f);
    }
    for (const CRefPtr<CText>& text : texts)
        text->PlaceCharacters();
}

int CPopupMessage::Update(float dt)
{
    // While the timer has not gone above zero, as with a zero step on the first frame, the pop-up
    // stays alive but is not placed. Its texts keep the alpha 0 that MakeText gave them.
    timer += dt;
    if (timer <= 0.0f)
        return 1;
    Pose pose;
    bool alive = false;
    switch (kind)
    {
    case kPopupScore:
        alive = PoseScore(dt, pose);
        break;
    case kPopupMessage:
        alive = PoseMessage(pose);
        break;
    case kPopupMultiplier:
        alive = PoseMultiplier(dt, pose);
        break;
    case kPopupLoss:
        alive = PoseLoss(pose);
        break;
    // An unknown kind leaves alive false, so the pop-up ends on its first update.
    default:
        break;
    }
    // Returning 0 tells CPopupMessages::Update to erase it; nothing is placed on that frame.
    if (!alive)
        return 0;
    Place(pose);
    return 1;
}

// Swells in, drifts and fades out.
bool CPopupMessage::PoseScore(float dt, Pose& pose)
{
    const PopupSettings::Score& m = g_settings.score;
    const float T = timer, L = lifeTime;
    // Lives LifeTime plus FadeTime: with 0.75 and 0.5 it ends at 1.25 and starts fading at 0.75.
    if (T >= L + m.fadeTime)
        return false;
    // The anchor drifts by Speed times the step on every frame, swell included. After SwellTime
    // the pose keeps scale 1.
    position.x += m.speed[0] * dt;
    position.y += m.speed[1] * dt;
    if (T < m.swellTime)
    {
        const float t = T / m.swellTime;
        pose.sx = pose.sy = Swell(t, m.swellFactor);
        pose.textAlpha = t;
    }
    else if (T >= L)
        pose.textAlpha = 1.0f - (T - L) / m.fadeTime;
    pose.spriteAlpha = pose.textAlpha;
    return true;
}

// Swells in, pulses while it stands and shrinks away as it came.
bool CPopupMessage::PoseMessage(Pose& pose) const
{
    const PopupSettings::Message& m = g_settings.message;
    const float T = timer, L = lifeTime;
    // The shrink reuses SwellTime, so a message lasts LifeTime plus SwellTime.
    if (T >= L + m.swellTime)
        return false;
    // The pulse multiplies the scale in every phase. PulsT 1 gives pulseRate 2π, one beat per time
    // unit; pulseRate 0 holds the pulse at 1.
    const float pulse = 1.0f + m.pulseAmplitude * std::sin(m.pulseRate * T);
    if (T < m.swellTime)
    {
        const float t = T / m.swellTime;
        pose.sx = pose.sy = Swell(t, m.swellFactor) * pulse;
        pose.textAlpha = t;
    }
    else if (T < L)
        pose.sx = pose.sy = pulse;
    else
    {
        // t runs from 1 down to 0 over the shrink, so the swell curve plays backwards toward scale
        // 0.25 and alpha 0.
        const float t = 1.0f - (T - L) / m.swellTime;
        pose.sx = pose.sy = Swell(t, m.swellFactor) * pulse;
        pose.textAlpha = t;
    }
    pose.spriteAlpha = pose.textAlpha;
    return true;
}

// The pictures fly in from where the matches were, then the whole drifts and fades.
bool CPopupMessage::PoseMultiplier(float dt, Pose& pose)
{
    const PopupSettings::Multiplier& m = g_settings.multiplier;
    const float T = timer, L = lifeTime;
    if (T >= L + m.fadeTime)
        return false;
    // During the bloom the anchor stands still and the texts fade in, while the pictures stay
    // fully opaque.
    if (T < m.bloomTime)
    {
        const float t = T / m.bloomTime;
        pose.textAlpha = t;
        pose.spriteAlpha = 1.0f;
        // Each picture turns once about the vertical axis on its way in.
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            // The first axis turns through a full circle in the x-z plane as t goes from 0 to 1;
            // the second stays vertical.
            sprites[i]->SetAxes(std::cos(kTwoPi * t), 0.0f, std::sin(kTwoPi * t), 0.0f, 1.0f, 0.0f, 1);
            const Vec3& a = spriteStartOffsets[i];
            const Vec3& b = spriteEndOffsets[i];
            // Linear path from start to end offset. Halfway, a start (100, 40, 0) and end (-50,
            // -20, 0) give (25, 10, 0).
            spriteOffsets[i] = Vec3{a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t, a.z * (1 - t) + b.z * t};
        }
        return true;
    }
    // Runs once, on the first frame after the bloom, because the last bloom frame may stop short
    // of t = 1. The settled flag keeps it from repeating.
    if (!settled)
    {
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            sprites[i]->SetAxes(1, 0, 0, 0, 1, 0, 1);
            spriteOffsets[i] = spriteEndOffsets[i];
        }
        settled = 1;
    }
    // Drift starts only after the bloom.
    position.x += m.speed[0] * dt;
    position.y += m.speed[1] * dt;
    if (T >= L)
        pose.textAlpha = pose.spriteAlpha = 1.0f - (T - L) / m.fadeTime;
    return true;
}

// Unrolls from a line and rolls up again.
bool CPopupMessage::PoseLoss(Pose& pose) const
{
    const PopupSettings::Loss& m = g_settings.loss;
    const float T = timer, L = lifeTime;
    if (T >= L + m.fadeTime)
        return false;
    if (T < m.bloomTime)
    {
        const float t = T / m.bloomTime;
        // The vertical scale grows from 0.01 to 1 over the bloom and never reaches 0. sx stays 1,
        // so the text unrolls from a horizontal line.
        pose.sy = 0.99f * t + 0.01f;
        pose.textAlpha = t;
    }
    else if (T >= L)
    {
        // The roll-up mirrors the bloom: halfway through FadeTime, a = 0.5 and sy = 0.505.
        const float a = 1.0f - (T - L) / m.fadeTime;
        pose.sy = 0.99f * a + 0.01f;
        pose.textAlpha = a;
    }
    pose.spriteAlpha = pose.textAlpha;
    return true;
}

void CPopupMessage::Place(const Pose& pose)
{
    // Offsets are scaled by the pose before being added to the anchor. A swell therefore spreads
    // pictures and texts apart about the anchor as well as enlarging them.
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        const Vec3& o = spriteOffsets[i];
        sprites[i]->position = Vec3{position.x + o.x * pose.sx, position.y + o.y * pose.sy, o.z};
        sprites[i]->SetScale(spriteSizes[2 * i] * pose.sx, spriteSizes[2 * i + 1] * pose.sy);
        sprites[i]->SetAlpha(pose.spriteAlpha);
    }
    const float F = FontSize();
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const Vec3& o = textOffsets[i];
        texts[i]->position = Vec3{position.x + o.x * pose.sx, position.y + o.y * pose.sy, o.z};
        texts[i]->alphaFactor = pose.textAlpha;
        // Font scale is rebuilt each frame from the stored size, the font base size and the pose,
        // so scaling never accumulates.
        texts[i]->SetFontScale(textSizes[2 * i] * F * pose.sx, textSizes[2 * i + 1] * F * pose.sy, 0);
    }
    // Runs after every placement, so the shift is recomputed each frame from the unmoved anchor.
    KeepInsideScreen();
}

void CPopupMessage::KeepInsideScreen()
{
    // Points won at the board's edge, swollen or drifted, would run off the screen and
    // lose digits there: the whole pop-up is drawn moved in, its anchor left where it is.
    TextBox all{}, box{};
    bool any = false;
    for (const CRefPtr<CText>& text : texts)
    {
        // Texts for which InkBox reports no box are left out of the bounds.
        if (!text->InkBox(box))
            continue;
        if (any)
            all = TextBox{std::min(all.left, box.left), std::min(all.bottom, box.bottom),
                          std::max(all.right, box.right), std::max(all.top, box.top)};
        else
            all = box;
        any = true;
    }
    if (!any)
        return;
    // Only texts are measured, but texts and pictures move by the same step.
    const float dx = MoveInside(all.left, all.right, kLogicalWidth * 0.5f - kScreenMargin);
    const float dy = MoveInside(all.bottom, all.top, kLogicalHeight * 0.5f - kScreenMargin);
    if (dx == 0.0f && dy == 0.0f)
        return;
    for (const CRefPtr<CText>& text : texts)
        text->position = Vec3{text->position.x + dx, text->position.y + dy, text->position.z};
    for (const CRefPtr<CSpriteShape>& sprite : sprites)
        sprite->position = Vec3{sprite->position.x + dx, sprite->position.y + dy, sprite->position.z};
}

// ---------------------------------------------------------------------------
// The list

CPopupMessages::CPopupMessages()
{
    messages.reserve(32);
}

CPopupMessages::~CPopupMessages() = default;

PopupSettings& CPopupMessages::Settings()
{
    return g_settings;
}

void CPopupMessages::LoadSettings(const char* file)
{
    PopupSettings& s = g_settings;
    s.z = ReadIniFloat(file, "Shared", "Z", "0");
    // Three rows for 5, 6 and 7 colours, four tiers each, read from Combo5_1 to Combo7_4. Each
    // threshold missing from the file defaults to 5.
    s.comboThresholds.assign(3, std::vector<int32_t>(4, 0));
    char key[64];
    for (int colours = 5; colours <= 7; ++colours)
        for (int tier = 1; tier <= 4; ++tier)
        {
            std::snprintf(key, sizeof(key), "Combo%d_%d", colours, tier);
            s.comboThresholds[colours - 5][tier - 1] = ReadIniInt(file, "Shared", key, "5");
        }

    PopupSettings::Score& sc = s.score;
    sc.minSize = ReadIniFloat(file, "Score", "MinSize", "1");
    sc.sizeInc = ReadIniFloat(file, "Score", "SizeInc", "0.1");
    sc.swellFactor = ReadIniFloat(file, "Score", "SwellFactor", "1.5");
    sc.swellTime = ReadIniTime(file, "Score", "SwellTime", "0.25");
    sc.lifeTime = ReadIniTime(file, "Score", "LifeTime", "0.75");
    sc.fadeTime = ReadIniTime(file, "Score", "FadeTime", "0.5");
    ReadShift(sc.speed, file, "Score", "Speed", "0 80");
    sc.color = ReadIniColor(file, "Score", "Color", "255 160 80 255");
    // A shadow is on only when the switch reads as 1.
    sc.shadow = ReadIniSwitch(file, "Score", "Shadow", "0", SwitchRule::kNumberIsOne) == 1;
    ReadShift(sc.shadowShift, file, "Score", "ShadowShift", "2 2");
    sc.shadowColor = ReadIniColor(file, "Score", "ShadowColor", "0 0 0 128");

    PopupSettings::Message& m = s.message;
    m.swellFactor = ReadIniFloat(file, "Message", "SwellFactor", "1.3");
    m.swellTime = ReadIniTime(file, "Message", "SwellTime", "0.3");
    m.lifeTime = ReadIniTime(file, "Message", "LifeTime", "1");
    m.pulseAmplitude = ReadIniFloat(file, "Message", "PulsR", "0.1");
    const float period = ReadIniFloat(file, "Message", "PulsT", "1");
    m.pulseRate = period > 0.0f ? kTwoPi / period : 0.0f; // no period, no pulse
    m.shadow = ReadIniSwitch(file, "Message", "Shadow", "0", SwitchRule::kNumberIsOne) == 1;
    ReadShift(m.shadowShift, file, "Message", "ShadowShift", "2 2");
    m.shadowColor = ReadIniColor(file, "Message", "ShadowColor", "0 0 0 128");
    // The count is held to 0..256. A count of 0 leaves colors empty, so messages use
    // kDefaultMessageColour.
    const int count = ReadIniIntInRange(file, "Message", "Colors", "1", 0, 256);
    m.colors.clear();
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(key, sizeof(key), "Color%d", i);
        m.colors.push_back(ReadIniColor(file, "Message", key, "160 160 255 255"));
    }

    PopupSettings::Multiplier& mu = s.multiplier;
    mu.minSize = ReadIniFloat(file, "Multiplier", "MinSize", "0.8");
    mu.sizeInc = ReadIniFloat(file, "Multiplier", "SizeInc", "0.05");
    mu.bloomTime = ReadIniTime(file, "Multiplier", "BloomTime", "0.3");
    mu.lifeTime = ReadIniTime(file, "Multiplier", "LifeTime", "1");
    mu.fadeTime = ReadIniTime(file, "Multiplier", "FadeTime", "0.5");
    ReadShift(mu.speed, file, "Multiplier", "Speed", "0 -50");
    mu.color = ReadIniColor(file, "Multiplier", "Color", "255 255 80 255");
    mu.shadow = ReadIniSwitch(file, "Multiplier", "Shadow", "0", SwitchRule::kNumberIsOne) == 1;
    ReadShift(mu.shadowShift, file, "Multiplier", "ShadowShift", "2 2");
    mu.shadowColor = ReadIniColor(file, "Multiplier", "ShadowColor", "0 0 0 128");

    PopupSettings::Loss& l = s.loss;
    l.bloomTime = ReadIniTime(file, "Loss", "BloomTime", "0.3");
    l.lifeTime = ReadIniTime(file, "Loss", "LifeTime", "1");
    l.fadeTime = ReadIniTime(file, "Loss", "FadeTime", "0.5");
    l.color = ReadIniColor(file, "Loss", "Color", "255 255 80 255");
    l.shadow = ReadIniSwitch(file, "Loss", "Shadow", "0", SwitchRule::kNumberIsOne) == 1;
    ReadShift(l.shadowShift, file, "Loss", "ShadowShift", "2 2");
    l.shadowColor = ReadIniColor(file, "Loss", "ShadowColor", "0 0 0 128");
}

void CPopupMessages::SetResources(CRefPtr<CSpriteList> list, CRefPtr<CTextSet> set, CRefPtr<CFont> score,
                                  CRefPtr<CFont> message, CRefPtr<CTexture> multiplier)
{
    spriteList = list;
    textSet = set;
    scoreFont = score;
    messageFont = message;
    multiplierTexture = multiplier;
}

CRefPtr<CPopupMessage> CPopupMessages::Begin(CRefPtr<CPopupMessage>& out, const CRefPtr<CFont>& font)
{
    // The caller's handle is reset and then pointed at the new pop-up, which the calling Add
    // method also pushes into messages.
    out.Reset();
    out = CRefPtr<CPopupMessage>(new CPopupMessage());
    out->SetResources(spriteList, textSet, font);
    return out;
}

void CPopupMessages::AddScore(CRefPtr<CPopupMessage>& out, int points, int sizeStep, float x, float y, float z)
{
    Begin(out, scoreFont)->BuildScore(points, sizeStep, x, y, z, spriteZOrder, textLayer);
    messages.push_back(out);
}

void CPopupMessages::AddMessage(CRefPtr<CPopupMessage>& out, const char* text, float size, int colorIndex, float x,
                                float y, float z, float displayTime)
{
    Begin(out, messageFont)->BuildMessage(text, size, colorIndex, x, y, z, spriteZOrder, textLayer);
    // Applied after BuildMessage, which set lifeTime from the settings.
    if (displayTime > 0.0f)
        out->lifeTime = displayTime;
    messages.push_back(out);
}

void CPopupMessages::AddMultiplier(CRefPtr<CPopupMessage>& out, int points, int total, int sizeStep, float x,
                                   float y, float z, const std::vector<Vec3>& sources, const std::vector<int>& pictures)
{
    CRefPtr<CPopupMessage> popup = Begin(out, scoreFont);
    // Set before building because BuildMultiplier passes the texture to each picture it makes.
    popup->texture = multiplierTexture;
    popup->BuildMultiplier(points, total, sizeStep, x, y, z, sources, pictures, spriteZOrder, textLayer);
    messages.push_back(out);
}

void CPopupMessages::AddLoss(CRefPtr<CPopupMessage>& out, const char* text, float size, float x, float y, float z)
{
    Begin(out, messageFont)->BuildLoss(text, size, x, y, z, spriteZOrder, textLayer);
    messages.push_back(out);
}

void CPopupMessages::Update(float dt)
{
    size_t i = 0;
    while (i < messages.size())
    {
        // Null entries and pop-ups whose Update returns 0 are erased in place. i advances only
        // when an entry stays, so the entry that shifts into slot i is not skipped.
        if (!messages[i] || messages[i]->Update(dt) == 0)
            messages.erase(messages.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

int CPopupMessages::ComboTier(int count, int colours)
{
    const std::vector<std::vector<int32_t>>& table = g_settings.comboThresholds;
    // colours is clamped to rows 0..2: 4 colours reads the 5-colour row, and 9 reads the 7-colour
    // row.
    int r = colours - 5;
    r = std::max(0, std::min(r, 2));
    if (table.size() <= size_t(r) || table[r].size() < 4)
        return -1;
    // Highest tier first. With thresholds 5, 8, 12, 20, a count of 10 passes 8 and gives tier 1,
    // 25 gives 3, and 4 gives -1.
    for (int j = 3; j >= 0; --j)
        if (count >= table[r][j])
            return j;
    return -1;
}

bool CPopupMessages::AddComboMessage(CRefPtr<CPopupMessage>& out, int count, int colours, float x, float y, float z)
{
    const int tier = ComboTier(count, colours);
    if (tier < 0)
    {
        // No announcement: the caller's handle is cleared so it refers to no pop-up.
        out.Reset();
        return false;
    }
    char name[256] = {};
    GetStringById(tier + 3, name, sizeof(name));
    char text[300];
    std::snprintf(text, sizeof(text), "%s x%d", name, count);
    // Higher tiers are drawn larger and use their tier's message colour: tier 2 gives size 1.2 and
    // colour index 2.
    AddMessage(out, text, 0.8f + 0.2f * float(tier), tier, x, y, z);
    return true;
}
