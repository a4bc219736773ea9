// The INI value readers every tuning file goes through (Bonus.cfg, Gems.cfg,
// Totems.cfg, Skin.cfg, the options file ...). Each reads one key with a default
// text from the calling code, so a missing file, section or key keeps the
// built-in value; a key present with an empty value reads as empty, not as the
// default. Components a text leaves out come back as 0.
#pragma once

#include <cstdint>
#include <string>

// The numbers of one value, as every reader of a tuning value takes them: blank-separated
// words, each read from its start as atof or atoi read it ("12px" is 12). A word that is
// NaN or begins with no number takes the default text's number at its place (0 where
// that has none) and writes one log line naming the file, key, word and value used.
// Returns how many words the text holds, at most count; out's places after them are left
// as they were.
int ParseTuningFloats(float* out, int count, const char* text, const char* def, const char* file, const char* key);
int ParseTuningInts(int64_t* out, int count, const char* text, const char* def, const char* file, const char* key);

// Every number these read is kept within +-kTuningLimit (an infinity is pinned to the
// nearer end), logged as below: no tuning value reaches the game as an overflow or a
// value no picture or clock can use.
constexpr int32_t kTuningLimit = 1000000;
int32_t ReadIniInt(const char* file, const char* section, const char* key, const char* def);
float ReadIniFloat(const char* file, const char* section, const char* key, const char* def);

// "r g b a" (decimal, fractions floored) -> a << 24 | r << 16 | g << 8 | b; each
// component pinned to 0..255 (and logged as below).
uint32_t ReadIniColor(const char* file, const char* section, const char* key, const char* def);

// Blank-separated floats or integers into out; returns out.
float* ReadIniFloat2(float* out, const char* file, const char* section, const char* key, const char* def);
float* ReadIniFloat3(float* out, const char* file, const char* section, const char* key, const char* def);
float* ReadIniFloat4(float* out, const char* file, const char* section, const char* key, const char* def);
int32_t* ReadIniInt2(int32_t* out, const char* file, const char* section, const char* key, const char* def);

// The value into the caller's buffer; the number of characters copied.
uint32_t ReadIniString(const char* file, const char* section, const char* key, const char* def, char* buffer,
                       uint32_t size);
std::string& ReadIniStdString(std::string& out, const char* file, const char* section, const char* key,
                              const char* def, uint32_t size = 256);

// Tuning values the game can only use within a range. A value outside [lo, hi]
// is pinned to the nearer end and NaN falls back to `fallback` (itself pinned);
// either writes one line to the log naming file, key, the value read and the value
// used. The ranged reads parse integers without overflow, so "2147483648" reads as a
// value above the range, not as a wrapped one.
int32_t ClampTuningInt(int64_t value, int32_t lo, int32_t hi, const char* file, const char* key);
float ClampTuningFloat(float value, float fallback, float lo, float hi, const char* file, const char* key);
int32_t ReadIniIntInRange(const char* file, const char* section, const char* key, const char* def, int32_t lo,
                          int32_t hi);
float ReadIniFloatInRange(const char* file, const char* section, const char* key, const char* def, float lo,
                          float hi);
// A time in seconds the game waits for or runs: 0 to kLongestTuningTime.
constexpr float kLongestTuningTime = 60.0f;
float ReadIniTime(const char* file, const char* section, const char* key, const char* def);
// A rate per second whose inverse is a time the game waits for (a fade, a bloom):
// 0.2 to 1000, so that the wait is at most 5 seconds.
float ReadIniRate(const char* file, const char* section, const char* key, const char* def);
// Every component of a vector read pinned to one range.
float* ClampTuningFloats(float* values, int count, float lo, float hi, const char* file, const char* key);

// A place, an offset or a size on the game's 1024 by 768 screen, in its pixels (or in
// texels of its pictures): within four screen widths either side, so that no sum or
// scale of layout values overflows and nothing is placed where no screen shows it. A
// size is not negative. Positions given with a depth keep the depth to the same range.
constexpr float kLayoutLimit = 4096.0f;
float ReadIniLayout(const char* file, const char* section, const char* key, const char* def);
float* ReadIniLayout2(float* out, const char* file, const char* section, const char* key, const char* def);
float* ReadIniLayout3(float* out, const char* file, const char* section, const char* key, const char* def);
float* ReadIniLayout4(float* out, const char* file, const char* section, const char* key, const char* def);
float ReadIniSize(const char* file, const char* section, const char* key, const char* def);
float* ReadIniSize2(float* out, const char* file, const char* section, const char* key, const char* def);
// A switch, 0 or 1, read by the rule its file has always been read with; a text other
// than "0" and "1" is named in the log with the value the rule gives it.
enum class SwitchRule
{
    kFirstCharIsOne,   // on when the text begins with '1'
    kFirstCharNotZero, // off only when the text begins with '0'
    kNumberIsOne,      // on when the number read is 1
    kNumberNotZero,    // on when the number read is not 0
};
int32_t ReadIniSwitch(const char* file, const char* section, const char* key, const char* def, SwitchRule rule);

// A text's letters at the most this many times their font's size.
constexpr float kLargestCharScale = 16.0f;
// A draw order, or a shift added to one: a few of them summed stay far from overflow.
constexpr int32_t kZOrderLimit = 10000;
int32_t ReadIniZOrder(const char* file, const char* section, const char* key, const char* def);
