// What colour a board cell reads as in a frame read back: the pixels over the middle of
// the cell's token are sorted into vivid ones (by hue), whitish ones and the rest, and
// the cell reads as the token colour most of them vote for. Bare tokens of each colour
// drawn in the same frame give the palette, so that the lighting of the scene and the
// board's back count the same for every cell.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace token_hues
{

const char* const kColourName[7] = {"green", "yellow", "red", "blue", "orange", "white", "violet"};

// Votes of one cell: vivid pixels by hue in 10-degree bins, whitish pixels, all pixels.
struct CellReading
{
    std::array<int, 36> hues{};
    int whitish = 0;
    int vivid = 0;
    int pixels = 0;

    // The mean hue of the vivid pixels, degrees.
    float MeanHue() const
    {
        float x = 0.0f, y = 0.0f;
        for (size_t i = 0; i < hues.size(); ++i)
        {
            const float a = (float(i) * 10.0f + 5.0f) * 3.14159265f / 180.0f;
            x += float(hues[i]) * std::cos(a);
            y += float(hues[i]) * std::sin(a);
        }
        const float h = std::atan2(y, x) * 180.0f / 3.14159265f;
        return h < 0.0f ? h + 360.0f : h;
    }
};

inline void Vote(CellReading& reading, uint32_t argb)
{
    const float r = float((argb >> 16) & 0xFFu) / 255.0f, g = float((argb >> 8) & 0xFFu) / 255.0f,
                b = float(argb & 0xFFu) / 255.0f;
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const float saturation = hi > 0.0f ? (hi - lo) / hi : 0.0f;
    ++reading.pixels;
    if (saturation < 0.25f && hi > 0.6f)
    {
        ++reading.whitish;
        return;
    }
    if (saturation < 0.35f || hi < 0.3f)
        return;
    float h;
    if (hi == r)
        h = 60.0f * std::fmod((g - b) / (hi - lo) + 6.0f, 6.0f);
    else if (hi == g)
        h = 60.0f * ((b - r) / (hi - lo) + 2.0f);
    else
        h = 60.0f * ((r - g) / (hi - lo) + 4.0f);
    ++reading.hues[size_t(std::clamp(int(h / 10.0f), 0, 35))];
    ++reading.vivid;
}

// A frame of the play screen: its pixels (ARGB, rows from the top) and the board's
// layout in virtual-screen units (origin at the centre, y up).
struct BoardPicture
{
    const std::vector<uint32_t>& pixels;
    int width, height;
    float boardX, boardY, cellWidth, cellHeight, radius;

    // The pixels within `share` of the token's radius of the cell's centre.
    CellReading Read(int column, int row, float share = 0.75f) const
    {
        const float cx = boardX + (float(column) + 0.5f) * cellWidth, cy = boardY - (float(row) + 0.5f) * cellHeight;
        const float sx = float(width) / 1024.0f, sy = float(height) / 768.0f;
        const float px = (cx + 512.0f) * sx, py = (384.0f - cy) * sy, reach = radius * share * sx;
        CellReading reading;
        for (int y = int(py - reach); y <= int(py + reach); ++y)
            for (int x = int(px - reach); x <= int(px + reach); ++x)
                if (x >= 0 && y >= 0 && x < width && y < height &&
                    std::hypot(float(x) + 0.5f - px, float(y) + 0.5f - py) <= reach)
                    Vote(reading, pixels[size_t(y) * size_t(width) + size_t(x)]);
        return reading;
    }
};

// Each colour's hue (or its being white), taken from bare tokens; a cell reads as the
// colour whose hue most of its vivid pixels lie nearest to, or as white when its whitish
// pixels outnumber them.
struct Palette
{
    std::array<float, 7> hue{};
    std::array<bool, 7> white{};

    static Palette From(const std::array<CellReading, 7>& bare)
    {
        Palette p;
        for (size_t c = 0; c < 7; ++c)
        {
            p.white[c] = bare[c].whitish > bare[c].vivid;
            p.hue[c] = bare[c].MeanHue();
        }
        return p;
    }

    // The colour the cell reads as, or -1 when nothing of it is vivid or white.
    int Classify(const CellReading& cell) const
    {
        std::array<int, 7> votes{};
        for (size_t i = 0; i < cell.hues.size(); ++i)
        {
            const float h = float(i) * 10.0f + 5.0f;
            int best = -1;
            float nearest = 1.0e9f;
            for (int c = 0; c < 7; ++c)
            {
                if (white[size_t(c)])
                    continue;
                const float d = std::fabs(std::remainder(h - hue[size_t(c)], 360.0f));
                if (d < nearest)
                {
                    nearest = d;
                    best = c;
                }
            }
            if (best >= 0)
                votes[size_t(best)] += cell.hues[i];
        }
        for (int c = 0; c < 7; ++c)
            if (white[size_t(c)])
                votes[size_t(c)] = cell.whitish;
        const auto top = std::max_element(votes.begin(), votes.end());
        return *top > 0 ? int(top - votes.begin()) : -1;
    }
};

} // namespace token_hues
