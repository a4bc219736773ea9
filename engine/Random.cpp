/*
 * Draws random values from a source installed through CScopedRandomSource, or from crt::rand when
 * none is installed, and turns them into unit floats and ARGB colours. It also reads hexadecimal
 * text. The scoped source swaps a file-local pointer and puts back the previous one on
 * destruction, so scopes must end in the reverse order they opened.
 */
#include "engine/Random.h"

#include "platform/crt.h"

#include <cmath>
#include <cstring>

namespace
{

// The installed source, or none for the process-wide generator.
CRandomSource* g_source = nullptr;

} // namespace

int32_t CSeededRandom::Next()
{
    return crt::rand_r(&state);
}

CScopedRandomSource::CScopedRandomSource(CRandomSource& source) : previous(g_source)
{
    g_source = &source;
}

CScopedRandomSource::~CScopedRandomSource()
{
    g_source = previous;
}

float RandomUnit()
{
    const int32_t value = g_source ? g_source->Next() : crt::rand();
    return float(double(value) / 32767.0);
}

uint32_t RandomColor(float lo, float hi, float lo2, float hi2)
{
    const float s = RandomUnit() * 3.0f;
    const float u = RandomUnit() * (hi - lo);
    const float p = lo + u;
    // Because q = hi - u, p and q always sum to lo + hi; with lo 0.2, hi 0.8 and u 0.45, p is 0.65
    // and q is 0.35.
    const float q = lo + ((hi - lo) - u);
    const float w = lo2 + RandomUnit() * (hi2 - lo2);

    float r, g, b;
    // s spans 0 to 3, and a value of exactly 1.0 or 2.0 takes the earlier branch.
    if (s <= 1.0f)
    {
        r = p;
        g = q;
        b = w;
    }
    else if (s <= 2.0f)
    {
        g = p;
        b = q;
        r = w;
    }
    else
    {
        b = p;
        r = q;
        g = w;
    }
    // floor of c times 255, so 1.0 maps to 255 and 0.5 to 127.
    auto channel = [](float c) { return uint32_t(int32_t(std::floor(double(c) * 255.0))); };
    return 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

uint32_t ParseHex(const char* text)
{
    if (!text)
        return 0;
    size_t n = std::strlen(text);
    // Eight digits at most, so the value fits 32 bits.
    if (n > 8)
        n = 8;
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i)
    {
        char c = text[i];
        uint32_t digit = 0;
        // "1Z" reads as 0x10, since Z adds a 0 digit.
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        value = value * 16 + digit;
    }
    return value;
}
