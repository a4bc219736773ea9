/*
 * Reads the blue totem's settings from the "Blue" section of an ini file and converts them into
 * the units the totem works in. Points and boxes measured in pixels of the totem picture become
 * offsets from the picture's centre, as fractions of its width and height with y pointing up.
 * Rectangles on the texture become fractions of the texture's width and height.
 * ReadBlueTotemConfig fills the per-level tables first (empty-socket rects and bolt segments),
 * then the single values: target, timings, bolt look, caps, both shield boxes and the shield pulse
 * parameters. Every read passes a default text alongside its key.
 */
#include "totems/BlueTotemSettings.h"

#include "engine/IniReader.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

const char kSection[] = "Blue";
const float kTargetDepth = -100.0f;
const float kCapsDepth = -50.0f;
const float kShieldDepth = -0.5f;

std::string Key(const char* pattern, int a, int b = 0)
{
    // Keys are built into a 64-byte buffer, so snprintf truncates anything longer; patterns with a
    // single %d ignore b.
    char key[64];
    std::snprintf(key, sizeof key, pattern, a, b);
    return key;
}

// A point of a picture of w by h pixels, from its centre, y up.
Vec3 PicturePoint(float x, float y, float w, float h, float depth)
{
    // Worked example: on a 320-by-400 picture, the pixel (160, 100) becomes (0.0, 0.25), which is
    // centred horizontally and a quarter of the height above the middle.
    return Vec3{x / w - 0.5f, 0.5f - y / h, depth};
}

TotemPictureBox PictureBox(const float v[4], float w, float h, float depth)
{
    TotemPictureBox box;
    box.centre = PicturePoint(v[0], v[1], w, h, depth);
    // The box size is a fraction of the picture, so the default caps width of 84 pixels on a
    // 320-wide picture gives 0.2625.
    box.size[0] = v[2] / w;
    box.size[1] = v[3] / h;
    return box;
}

TotemSegment Segment(const char* file, const std::string& key, const char* def, float w, float h)
{
    float v[4];
    // The four values are the pixel endpoints x0 y0 x1 y1, and both endpoints are placed at depth
    // 0.
    ReadIniFloat4(v, file, kSection, key.c_str(), def);
    return TotemSegment{PicturePoint(v[0], v[1], w, h, 0.0f), PicturePoint(v[2], v[3], w, h, 0.0f)};
}

void TexelRect(float out[4], const char* file, const char* key, const char* def, float textureW, float textureH)
{
    float v[4];
    ReadIniFloat4(v, file, kSection, key, def);
    // Even indices are u and are divided by the texture width; odd indices are v and are divided
    // by the height. For example, "172 159 204 236" on a 512-by-256 texture starts at (0.336,
    // 0.621).
    for (int k = 0; k < 4; ++k)
        out[k] = v[k] / (k % 2 ? textureH : textureW);
}

} // namespace

int32_t BlueTotemSettings::LevelIndex(int32_t level)
{
    // Clamps the level into 1..kLevels and makes it zero-based, so 0 or a negative level gives 0
    // and anything above kLevels gives kLevels - 1.
    return std::min(std::max(level, 1), kLevels) - 1;
}

void BlueTotemSettings::ReadBlueTotemConfig(const char* file, float w, float h, float textureW, float textureH,
                                            float smallW, float smallH)
{
    // Each level has two empty-socket rects, read from keys such as Empty1T0 and Empty1T1.
    for (int level = 1; level <= kLevels; ++level)
        for (int i = 0; i < 2; ++i)
            TexelRect(emptyRects[level - 1][i], file, Key("Empty%dT%d", level, i).c_str(), "172 159 204 236",
                      textureW, textureH);
    for (int level = 1; level <= kLevels; ++level)
    {
        // The count is read within 0..kMaxBolts, so a level never has more segments than
        // kMaxBolts, and a count of 0 leaves that level without bolts.
        const int count = ReadIniIntInRange(file, kSection, Key("Bolt%dCount", level).c_str(), "1", 0, int(kMaxBolts));
        std::vector<TotemSegment>& begins = boltBegins[level - 1];
        std::vector<TotemSegment>& ends = boltEnds[level - 1];
        // The lists are cleared so that reading the config again replaces the segments instead of
        // appending to them.
        begins.clear();
        ends.clear();
        for (int j = 0; j < count; ++j)
        {
            // begins[j] and ends[j] pair up by index and are always pushed together, so both lists
            // of a level have the same length.
            begins.push_back(Segment(file, Key("Bolt%dBegin%d", level, j), "105 184 128 157", w, h));
            ends.push_back(Segment(file, Key("Bolt%dEnd%d", level, j), "130 185 137 198", w, h));
        }
    }
    float v[4];
    ReadIniFloat2(v, file, kSection, "Target", "161 211");
    target = PicturePoint(v[0], v[1], w, h, kTargetDepth);
    preTime = ReadIniTime(file, kSection, "PreTime", "0.5");
    strikeTime = ReadIniTime(file, kSection, "StrikeTime", "0.1");
    ReadIniFloat2(boltSize, file, kSection, "BoltSize", "200 48");
    boltSpeed = ReadIniFloat(file, kSection, "BoltSpeed", "2500");
    boltColour = ReadIniColor(file, kSection, "BoltColor", "255 235 131 255");
    ReadIniFloat4(v, file, kSection, "Caps", "160 215 84 64");
    caps = PictureBox(v, w, h, kCapsDepth);
    ReadIniFloat4(v, file, kSection, "Shield", "182 128 72 104");
    shield = PictureBox(v, w, h, kShieldDepth);
    TexelRect(shieldRect, file, "ShieldT", "474 70 510 122", textureW, textureH);
    ReadIniFloat4(v, file, kSection, "SmallShield", "45.5 32 18 26");
    // The small shield is measured against the small picture's size smallW by smallH rather than
    // the main picture.
    smallShield = PictureBox(v, smallW, smallH, kShieldDepth);
    TexelRect(smallShieldRect, file, "SmallShieldT", "474 70 510 122", textureW, textureH);
    shieldColour = ReadIniColor(file, kSection, "ShieldColor", "240 255 240 255");
    shieldLifeTime = ReadIniTime(file, kSection, "ShieldLifeTime", "2");
    shieldBirth = ReadIniFloat(file, kSection, "ShieldBirth", "1");
    shieldMinFactor = ReadIniFloat(file, kSection, "ShieldMinFactor", "0.5");
    shieldMaxFactor = ReadIniFloat(file, kSection, "ShieldMaxFactor", "2");
}
