/*
 * Reads values from INI files and returns them checked. IniText fetches a key's text, or the
 * default text when the key is missing, and ParseNumbers splits it into blank-separated numbers.
 * Any word that is not a number is replaced by the default text's number at the same place.
 * ClampTuningInt or ClampTuningFloat then pins each result to its range. Every typed reader (time,
 * rate, colour, layout, size, z-order) is this same path with its own range, and each substitution
 * or pin writes one "Tuning value" line to the log.
 */
#include "engine/IniReader.h"

#include "engine/Log.h"
#include "platform/win32.h"


#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The value's text as the profile API returns it, into a fixed 256-char buffer: a longer value is
// cut to fit and stays null-terminated.
struct IniText
{
    char text[256];
    IniText(const char* file, const char* section, const char* key, const char* def)
    {
        GetPrivateProfileStringA(section, key, def, text, sizeof text, file);
    }
};

// floor(v) as a 32-bit integer; NaN and values beyond the range are pinned so
// that a wild tuning value never reaches an undefined conversion.
int32_t FloorToInt(float v)
{
    // Floors in double so that the range tests below are exact at the int32 ends. A 3e9 float
    // gives INT32_MAX instead of an undefined cast.
    double f = std::floor(double(v));
    // NaN is the only value unequal to itself.
    if (!(f == f))
        return 0;
    if (f >= 2147483647.0)
        return INT32_MAX;
    if (f <= -2147483648.0)
        return INT32_MIN;
    return int32_t(f);
}

// Up to four blank-separated numbers, those the text leaves out 0, each pinned to one
// range (with one log line for each number pinned).
float* ReadFloatsInRange(float* out, int count, const char* file, const char* section, const char* key,
                         const char* def, float lo, float hi)
{
    IniText t(file, section, key, def);
    // Words the text leaves out keep these zeros, since ParseTuningFloats stops at the first
    // missing word. `count` must not exceed 4.
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ParseTuningFloats(v, count, t.text, def, file, key);
    for (int i = 0; i < count; ++i)
        out[i] = v[i];
    return ClampTuningFloats(out, count, lo, hi, file, key);
}

const char* BaseName(const char* file)
{
    const char* base = file ? file : "";
    // Keeps only what follows the last slash or backslash, so log lines name the file, not its
    // folder; a null file gives "".
    for (const char* p = base; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    return base;
}

void LogCorrected(const char* what, const char* file, const char* key, const char* read, const char* used)
{
    char line[512];
    std::snprintf(line, sizeof line, "Tuning value %s: %s %s=%s, using %s\n", what, BaseName(file), key ? key : "",
                  read, used);
    LogText(line);
}

void LogClamped(const char* file, const char* key, const char* read, const char* used)
{
    LogCorrected("out of range", file, key, read, used);
}

// The next blank-separated word of a value; empty at its end.
std::string NextWord(const char*& at)
{
    // Advances `at` past the word it returns, so repeated calls walk the value word by word.
    while (*at && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    const char* start = at;
    while (*at && !std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    return std::string(start, at);
}

// A word read from its start, as atof reads it; false for NaN and for a word that
// begins with no number. Beyond a float's range it reads as an infinity.
bool ReadWord(const char* word, float& value)
{
    char* end = nullptr;
    const float v = std::strtof(word, &end);
    // strtof accepts the text "nan", so a NaN is refused here, as well as a word with no leading
    // digits.
    if (end == word || v != v)
        return false;
    value = v;
    return true;
}

// As atoi reads it, widened so that an overflow stays visible.
bool ReadWord(const char* word, int64_t& value)
{
    char* end = nullptr;
    // Reads into 64 bits so "3000000000" arrives at ClampTuningInt as a value beyond range to be
    // pinned and logged, rather than wrapped.
    const long long v = std::strtoll(word, &end, 10);
    if (end == word)
        return false;
    value = int64_t(v);
    return true;
}

std::string Shown(float v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

std::string Shown(int64_t v)
{
    return std::to_string(v);
}

// The default text's number at `place`; 0 where it has none.
template <class Number>
Number DefaultAt(const char* def, int place)
{
    const char* at = def ? def : "";
    std::string word;
    // Reads words 0 to `place` and keeps the last. With def "5 7" and place 1 it yields 7; with
    // def "5" it yields the empty word and so 0.
    for (int i = 0; i <= place; ++i)
        word = NextWord(at);
    Number value{};
    return ReadWord(word.c_str(), value) ? value : Number{};
}

template <class Number>
int ParseNumbers(Number* out, int count, const char* text, const char* def, const char* file, const char* key)
{
    const char* at = text ? text : "";
    int held = 0;
    // `held` counts the words present, including those replaced by the default. The return value
    // is therefore how many words the text held, capped at `count`.
    for (; held < count; ++held)
    {
        const std::string word = NextWord(at);
        if (word.empty())
            break;
        if (ReadWord(word.c_str(), out[held]))
            continue;
        // With text "1 x" and def "0 4", out[1] becomes 4 and the log reads "not a number: ...
        // key=x, using 4".
        out[held] = DefaultAt<Number>(def, held);
        LogCorrected("not a number", file, key, word.c_str(), Shown(out[held]).c_str());
    }
    return held;
}

} // namespace

int ParseTuningFloats(float* out, int count, const char* text, const char* def, const char* file, const char* key)
{
    return ParseNumbers(out, count, text, def, file, key);
}

int ParseTuningInts(int64_t* out, int count, const char* text, const char* def, const char* file, const char* key)
{
    return ParseNumbers(out, count, text, def, file, key);
}

int32_t ReadIniInt(const char* file, const char* section, const char* key, const char* def)
{
    return ReadIniIntInRange(file, section, key, def, -kTuningLimit, kTuningLimit);
}

float ReadIniFloat(const char* file, const char* section, const char* key, const char* def)
{
    return ReadIniFloatInRange(file, section, key, def, -float(kTuningLimit), float(kTuningLimit));
}

float ReadIniTime(const char* file, const char* section, const char* key, const char* def)
{
    return ReadIniFloatInRange(file, section, key, def, 0.0f, kLongestTuningTime);
}

uint32_t ReadIniColor(const char* file, const char* section, const char* key, const char* def)
{
    IniText t(file, section, key, def);
    float c[4] = {0, 0, 0, 0};
    ParseTuningFloats(c, 4, t.text, def, file, key);
    // A channel beyond 0..255 would spill into its neighbours: pinned, and logged.
    auto channel = [&](float v) { return uint32_t(ClampTuningInt(FloorToInt(v), 0, 255, file, key)); };
    const uint32_t r = channel(c[0]);
    const uint32_t g = channel(c[1]);
    const uint32_t b = channel(c[2]);
    const uint32_t a = channel(c[3]);
    // Packed as ARGB: "255 128 0 255" gives 0xFFFF8000.
    return (a << 24) | (r << 16) | (g << 8) | b;
}

float* ReadIniFloat2(float* out, const char* file, const char* section, const char* key, const char* def)
{
    return ReadFloatsInRange(out, 2, file, section, key, def, -float(kTuningLimit), float(kTuningLimit));
}

float* ReadIniFloat3(float* out, const char* file, const char* section, const char* key, const char* def)
{
    return ReadFloatsInRange(out, 3, file, section, key, def, -float(kTuningLimit), float(kTuningLimit));
}

float* ReadIniFloat4(float* out, const char* file, const char* section, const char* key, const char* def)
{
    return ReadFloatsInRange(out, 4, file, section, key, def, -float(kTuningLimit), float(kTuningLimit));
}

int32_t* ReadIniInt2(int32_t* out, const char* file, const char* section, const char* key, const char* def)
{
    IniText t(file, section, key, def);
    int64_t v[2] = {0, 0};
    ParseTuningInts(v, 2, t.text, def, file, key);
    out[0] = ClampTuningInt(v[0], -kTuningLimit, kTuningLimit, file, key);
    out[1] = ClampTuningInt(v[1], -kTuningLimit, kTuningLimit, file, key);
    return out;
}

uint32_t ReadIniString(const char* file, const char* section, const char* key, const char* def, char* buffer,
                       uint32_t size)
{
    return GetPrivateProfileStringA(section, key, def, buffer, size, file);
}

std::string& ReadIniStdString(std::string& out, const char* file, const char* section, const char* key,
                              const char* def, uint32_t size)
{
    // A zero size still gets a one-byte buffer, so data() always holds a terminator. `out` takes
    // the text up to the first null.
    std::vector<char> buf(size ? size : 1, 0);
    GetPrivateProfileStringA(section, key, def, buf.data(), DWORD(buf.size()), file);
    out = buf.data();
    return out;
}

int32_t ClampTuningInt(int64_t value, int32_t lo, int32_t hi, const char* file, const char* key)
{
    // Compared in 64 bits before narrowing, so the cast below cannot overflow.
    if (value >= lo && value <= hi)
        return int32_t(value);
    const int32_t used = value < lo ? lo : hi;
    LogClamped(file, key, std::to_string(value).c_str(), std::to_string(used).c_str());
    return used;
}

float ReadIniRate(const char* file, const char* section, const char* key, const char* def)
{
    return ReadIniFloatInRange(file, section, key, def, 0.2f, 1000.0f);
}

float ClampTuningFloat(float value, float fallback, float lo, float hi, const char* file, const char* key)
{
    if (value >= lo && value <= hi)
        return value;
    // A NaN fails both tests above and also `value < lo`, so it would land on `hi` without the
    // next line.
    float used = value < lo ? lo : hi;
    // A NaN takes the fallback instead, itself pinned into range when it lies outside.
    if (value != value)
        used = fallback >= lo && fallback <= hi ? fallback : (fallback < lo ? lo : hi);
    char read[64], shown[64];
    std::snprintf(read, sizeof read, "%g", double(value));
    std::snprintf(shown, sizeof shown, "%g", double(used));
    LogClamped(file, key, read, shown);
    return used;
}

int32_t ReadIniIntInRange(const char* file, const char* section, const char* key, const char* def, int32_t lo,
                          int32_t hi)
{
    IniText t(file, section, key, def);
    int64_t value = 0;
    ParseTuningInts(&value, 1, t.text, def, file, key);
    return ClampTuningInt(value, lo, hi, file, key);
}

float ReadIniFloatInRange(const char* file, const char* section, const char* key, const char* def, float lo,
                          float hi)
{
    IniText t(file, section, key, def);
    float value = 0.0f;
    ParseTuningFloats(&value, 1, t.text, def, file, key);
    return ClampTuningFloat(value, 0.0f, lo, hi, file, key); // the parse leaves no NaN
}

float* ClampTuningFloats(float* values, int count, float lo, float hi, const char* file, const char* key)
{
    for (int i = 0; i < count; ++i)
        values[i] = ClampTuningFloat(values[i], lo > 0.0f ? lo : (hi < 0.0f ? hi : 0.0f), lo, hi, file, key);
    return values;
}

float ReadIniLayout(const char* file, const char* section, const char* key, const char* def)
{
    return ReadIniFloatInRange(file, section, key, def, -kLayoutLimit, kLayoutLimit);
}

float* ReadIniLayout2(float* out, const char* file, const char* section, const char* key, const char* def)
{
    return ReadFloatsInRange(out, 2, file, section, key, def, -kLayoutLimit, kLayoutLimit);
}

float* ReadIniLayout3(float* out, const char* file, const char* section, const char* key, const char* def)
{
    return ReadFloatsInRange(out, 3, file, section, key, def, -kLayoutLimit, kLayoutLimit);
}

float* ReadIniLayout4(float* out, const char* file, const char* section, const char* key, const char* def)
{
    return ReadFloatsInRange(out, 4, file, section, key, def, -kLayoutLimit, kLayoutLimit);
}

float ReadIniSize(const char* file, const char* section, const char* key, const char* def)
{
    return ReadIniFloatInRange(file, section, key, def, 0.0f, kLayoutLimit);
}

float* ReadIniSize2(float* out, const char* file, const char* section, const char* key, const char* def)
{
    return ReadFloatsInRange(out, 2, file, section, key, def, 0.0f, kLayoutLimit);
}

int32_t ReadIniZOrder(const char* file, const char* section, const char* key, const char* def)
{
    return ReadIniIntInRange(file, section, key, def, -kZOrderLimit, kZOrderLimit);
}

int32_t ReadIniSwitch(const char* file, const char* section, const char* key, const char* def, SwitchRule rule)
{
    IniText t(file, section, key, def);
    // A number read as every reader reads one: a word with no number takes the default's.
    const char* at = t.text;
    const std::string word = NextWord(at);
    int64_t number = 0;
    // An empty text leaves `number` at 0. A word such as "on" takes the default's first number.
    if (!word.empty() && !ReadWord(word.c_str(), number))
        number = DefaultAt<int64_t>(def, 0);
    int32_t on = 0;
    switch (rule)
    {
    case SwitchRule::kFirstCharIsOne:
        // The two first-char rules test the raw text, not the number. For "10", kFirstCharIsOne is
        // on while kNumberIsOne is off.
        on = t.text[0] == '1';
        break;
    case SwitchRule::kFirstCharNotZero:
        on = t.text[0] != '0';
        break;
    case SwitchRule::kNumberIsOne:
        on = number == 1;
        break;
    case SwitchRule::kNumberNotZero:
        on = number != 0;
        break;
    }
    // Any text other than exactly "0" or "1" is logged, even when the rule reads it as intended.
    // For example, "2" under kNumberNotZero is logged "using 1".
    if (std::strcmp(t.text, "0") != 0 && std::strcmp(t.text, "1") != 0)
        LogClamped(file, key, t.text, on ? "1" : "0");
    return on;
}
