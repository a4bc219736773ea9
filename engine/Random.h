// The one random source of the game (token colours, shuffles, particles, effect
// jitter) over the 15-bit generator, and the hexadecimal colour reader.
#pragma once

#include <cstdint>

// Where the draws come from: the process-wide generator, unless a caller (a
// test, a tool) installs a source of its own for a while.
class CRandomSource
{
public:
    virtual ~CRandomSource() = default;
    // The next value, 0 to 32767.
    virtual int32_t Next() = 0;
};

// The same generator with a state of its own: seeded alike, it draws the
// sequence the process-wide one would.
class CSeededRandom : public CRandomSource
{
public:
    explicit CSeededRandom(uint32_t seed) : state(seed) {}
    int32_t Next() override;

private:
    unsigned state;
};

// While it lives, every draw of RandomUnit and RandomColor comes from the
// given source, and the process-wide generator is left untouched; scopes
// nest, each giving back the one it replaced.
class CScopedRandomSource
{
public:
    explicit CScopedRandomSource(CRandomSource& source);
    ~CScopedRandomSource();
    CScopedRandomSource(const CScopedRandomSource&) = delete;
    CScopedRandomSource& operator=(const CScopedRandomSource&) = delete;

private:
    CRandomSource* previous;
};

// The generator's next value / 32767: from 0.0 to 1.0, both ends included.
float RandomUnit();

// A bright ARGB colour (alpha 255): two channels complementary within [lo, hi],
// the third in [lo2, hi2]; which channel is the odd one is drawn too.
uint32_t RandomColor(float lo, float hi, float lo2, float hi2);

// The first (up to) 8 characters as hexadecimal digits; a character that is no
// digit counts as 0.
uint32_t ParseHex(const char* text);
