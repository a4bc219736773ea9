#include "render/SpriteSet.h"

#include "engine/IniReader.h"
#include "engine/StringUtil.h"
#include "platform/win32.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const DWORD kValueSize = 255;

// A name as the profile functions compare it: ASCII letters in upper case.
std::string UpperAscii(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return name;
}

// The set's keys, read as GetPrivateProfileStringA reads them, from one read of its
// section: a set of a thousand sprites asks for six thousand keys.
struct KeyReader
{
    KeyReader(const char* file, const char* section, const char* prefix) : file(file), prefix(prefix)
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        ReadProfileSection(file, section, pairs);
        for (auto& pair : pairs)
            values.emplace(UpperAscii(pair.first), std::move(pair.second)); // the first of a key wins
    }

    const char* Read(const char* pattern, int index, const char* def)
    {
        char name[300];
        std::snprintf(name, sizeof name, pattern, prefix, index);
        key = name;
        const auto found = values.find(UpperAscii(key));
        // At most kValueSize - 1 characters, as the profile call copies into kValueSize bytes.
        const std::string text = found != values.end() ? found->second : std::string(def ? def : "");
        value = text.substr(0, kValueSize - 1);
        return value.c_str();
    }

    // The key's numbers, read as every tuning value's numbers are; the key read is
    // named by `key` afterwards.
    void Floats(float* out, int count, const char* pattern, int index, const char* def)
    {
        ParseTuningFloats(out, count, Read(pattern, index, def), def, file, key.c_str());
    }

    int64_t Int(const char* pattern, int index, const char* def)
    {
        int64_t number = 0;
        ParseTuningInts(&number, 1, Read(pattern, index, def), def, file, key.c_str());
        return number;
    }

    const char* file;
    const char* prefix;
    std::string key; // the last key read
    std::map<std::string, std::string> values;
    std::string value;
};

// Floored components packed as alpha << 24 | red << 16 | green << 8 | blue,
// neither clamped nor masked, as every colour of the tuning files.
uint32_t PackColour(float r, float g, float b, float a)
{
    auto floored = [](float v) { return uint32_t(int32_t(std::floor(v))); };
    return floored(a) << 24 | floored(r) << 16 | floored(g) << 8 | floored(b);
}

} // namespace

CSpriteSet::CSpriteSet()
    : referenceWidth(256.0f), referenceHeight(256.0f), offsetX(0.5f), offsetY(0.5f),
      offsetZ(0.0f), textureWidth(256.0f), textureHeight(256.0f)
{
}

void CSpriteSet::SetLayout(float refWidth, float refHeight, float texWidth, float texHeight,
                           float offX, float offY, float offZ)
{
    referenceWidth = refWidth;
    referenceHeight = refHeight;
    textureWidth = texWidth;
    textureHeight = texHeight;
    offsetX = offX;
    offsetY = offY;
    offsetZ = offZ;
}

namespace {
// More sprites than any set of the game holds, and few enough to load at once.
const int32_t kMostSprites = 1024;
} // namespace

void CSpriteSet::Load(const char* file, const char* section, const char* prefix, int count)
{
    KeyReader keys(file, section, prefix);
    if (count == 0)
    {
        const int64_t wanted = keys.Int("%sSpritesCount", 0, "0");
        count = ClampTuningInt(wanted, 0, kMostSprites, file, keys.key.c_str());
    }
    if (count < 1)
        return;

    const size_t more = size_t(count);
    positions.reserve(positions.size() + more);
    sizes.reserve(sizes.size() + more * 2);
    textureRects.reserve(textureRects.size() + more * 4);
    colours.reserve(colours.size() + more);
    filters.reserve(filters.size() + more);
    zOrders.reserve(zOrders.size() + more);
    textureIndices.reserve(textureIndices.size() + more);

    for (int i = 0; i < count; ++i)
    {
        // x and y name the top-left corner in pixels of a layout whose y grows
        // downwards; the stored position is the centre in units with y up.
        float p[5] = {0, 0, 0, 0, 0};
        keys.Floats(p, 5, "%sSprite%d", i, "0 0 0 0 0");
        ClampTuningFloats(p, 5, -kLayoutLimit, kLayoutLimit, file, keys.key.c_str());
        const float x = p[0], y = p[1], z = p[2], w = p[3], h = p[4];
        const float sizeX = w / referenceWidth;
        const float sizeY = h / referenceHeight;
        sizes.push_back(sizeX);
        sizes.push_back(sizeY);
        positions.push_back({x / referenceWidth + sizeX * 0.5f - offsetX,
                             offsetY - y / referenceHeight - sizeY * 0.5f, offsetZ + z});

        float t[4] = {0, 0, 0, 0};
        keys.Floats(t, 4, "%sSpriteT%d", i, "0 0 0 0");
        ClampTuningFloats(t, 4, -kLayoutLimit, kLayoutLimit, file, keys.key.c_str());
        textureRects.push_back(t[0] / textureWidth);
        textureRects.push_back(t[1] / textureHeight);
        textureRects.push_back(t[2] / textureWidth);
        textureRects.push_back(t[3] / textureHeight);

        float c[4] = {0, 0, 0, 0};
        keys.Floats(c, 4, "%sSpriteColor%d", i, "255 255 255 255");
        ClampTuningFloats(c, 4, 0.0f, 255.0f, file, keys.key.c_str());
        colours.push_back(PackColour(c[0], c[1], c[2], c[3]));

        char filter[kValueSize + 1];
        std::strcpy(filter, keys.Read("%sSpriteFilter%d", i, "Normal"));
        StrUpper(filter);
        filters.push_back(std::strcmp(filter, "ADD") == 0      ? 1
                          : std::strcmp(filter, "MUL") == 0    ? 2
                          : std::strcmp(filter, "SCREEN") == 0 ? 3
                                                               : 0);

        const int64_t zOrder = keys.Int("%sSpriteZOrder%d", i, "0");
        zOrders.push_back(ClampTuningInt(zOrder, -kZOrderLimit, kZOrderLimit, file, keys.key.c_str()));
        const int64_t textureIndex = keys.Int("%sSpriteTexture%d", i, "0");
        textureIndices.push_back(ClampTuningInt(textureIndex, -kTuningLimit, kTuningLimit, file, keys.key.c_str()));
    }
}
