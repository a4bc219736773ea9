// The drawing helpers every interface picture shares: the canvas with straight-alpha
// blending, rounded-rectangle distances and soft coverage, the gold and night colours,
// the shapes (orbs, stars, button faces, symbols, glows, strokes, arrow heads) and
// writing a picture. Everything is deterministic: every run draws the same pixels.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "tools/common/PixelMaths.h"

namespace uigen {

using tools::Clamp01;
using tools::Rgba;

struct Image
{
    int w, h;
    std::vector<Rgba> px;
    Image(int w, int h, Rgba fill = {0, 0, 0, 0}) : w(w), h(h), px(size_t(w) * h, fill) {}
    Rgba& at(int x, int y) { return px[size_t(y) * w + x]; }
    // Straight-alpha "over".
    void Blend(int x, int y, const Rgba& c)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || c.a <= 0.0f)
            return;
        Rgba& d = at(x, y);
        const float a = Clamp01(c.a);
        const float out = a + d.a * (1 - a);
        if (out <= 0)
            return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
        d.a = out;
    }
    // Paints a rectangle pixel by pixel from f(local x, local y) (pixel centres).
    void Shade(int x0, int y0, int w0, int h0, const std::function<Rgba(float, float)>& f)
    {
        for (int y = 0; y < h0; ++y)
            for (int x = 0; x < w0; ++x)
                Blend(x0 + x, y0 + y, f(x + 0.5f, y + 0.5f));
    }
};

// Signed distance to a rounded rectangle centred at the origin (negative inside).
float RoundRect(float x, float y, float hw, float hh, float r);

// Coverage of a shape from its signed distance, one pixel of soft edge.
float Cover(float d);

extern const Rgba kGoldLight;
extern const Rgba kGold;
extern const Rgba kGoldDark;
extern const Rgba kNight;
extern const Rgba kNightDeep;

// A gold rim by depth into the shape (0 at the edge): bright bevel, then dark groove.
Rgba GoldRim(float depth, float width);

// False once a picture could not be written.
extern bool g_ok;

// Writes `img` with 3 or 4 channels (the file's extension picks the format).
void Write(const std::filesystem::path& path, const Image& img, int channels);

// A glowing orb: a sphere lit from the top left, with a halo of the same hue.
void Orb(Image& img, float cx, float cy, float radius, const Rgba& hue, float halo);

// A five-pointed star whose body brightens towards `light` at its heart.
void Star(Image& img, float cx, float cy, float r, const Rgba& fill, float glow, const Rgba& light);

// A gold five-pointed star.
void Star(Image& img, float cx, float cy, float r, const Rgba& fill, float glow);

// A button face: rounded gem-like body with a gold rim and a glossy top.
void ButtonFace(Image& img, int x0, int y0, int w, int h, const Rgba& top, const Rgba& bottom, float rimGlow,
                float push);

// A round button face (icon buttons, checkboxes).
// A disabled face's rim is grey: its gold would still look like a button to press.
void RoundFace(Image& img, float cx, float cy, float radius, const Rgba& top, const Rgba& bottom, float rim,
               bool dull = false);

// A symbol in light gold: 0 plus, 1 minus, 2 up, 3 down, 4 left, 5 right, 6 close.
void Symbol(Image& img, float cx, float cy, float s, int kind, float bright, bool dull = false);

// A soft glow added around a point.
void Glow(Image& img, float cx, float cy, float reach, const Rgba& hue, float strength);

// A straight stroke of the given width between two points.
void Stroke(Image& img, float ax, float ay, float bx, float by, float width, const Rgba& ink);

// An arrow head at (x, y) pointing along (dx, dy).
void ArrowHead(Image& img, float x, float y, float dx, float dy, float size, const Rgba& ink);

} // namespace uigen
