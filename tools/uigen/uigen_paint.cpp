// The drawing helpers every interface picture shares (see uigen_paint.h).

#include "tools/uigen/uigen_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/common/ImageWrite.h"
#include "tools/common/PixelMaths.h"

namespace uigen {

using namespace tools;

// Signed distance to a rounded rectangle centred at the origin (negative inside).
float RoundRect(float x, float y, float hw, float hh, float r)
{
    const float qx = std::fabs(x) - hw + r, qy = std::fabs(y) - hh + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Coverage of a shape from its signed distance, one pixel of soft edge.
float Cover(float d) { return Clamp01(0.5f - d); }

const Rgba kGoldLight = C(255, 236, 170);
const Rgba kGold = C(214, 166, 72);
const Rgba kGoldDark = C(112, 72, 24);
const Rgba kNight = C(22, 26, 58);
const Rgba kNightDeep = C(10, 12, 30);

// A gold rim by depth into the shape (0 at the edge): bright bevel, then dark groove.
Rgba GoldRim(float depth, float width)
{
    const float t = Clamp01(depth / width);
    const float bevel = std::sin(t * kPi);
    Rgba c = Mix(kGoldDark, kGoldLight, 0.25f + 0.75f * bevel);
    if (t > 0.8f)
        c = Mix(c, kGoldDark, (t - 0.8f) / 0.2f);
    return c;
}

bool g_ok = true;

void Write(const std::filesystem::path& path, const Image& img, int channels)
{
    if (!WriteImage(path, img.w, img.h, channels, ToBytes(img.px, channels), 90))
    {
        std::fprintf(stderr, "uigen: cannot write %s\n", path.string().c_str());
        g_ok = false;
    }
}

// ---------------------------------------------------------------------------------
// Shapes

// A glowing orb: a sphere lit from the top left, with a halo of the same hue.
void Orb(Image& img, float cx, float cy, float radius, const Rgba& hue, float halo)
{
    const float reach = radius * (1.0f + halo);
    const int x0 = int(cx - reach) - 1, y0 = int(cy - reach) - 1;
    const int size = int(reach * 2) + 3;
    img.Shade(x0, y0, size, size, [&](float x, float y) {
        const float dx = x0 + x - cx, dy = y0 + y - cy;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > radius + 1)
        {
            const float g = 1.0f - Clamp01((d - radius) / (reach - radius));
            return WithAlpha(hue, 0.45f * g * g);
        }
        const float nz = std::sqrt(std::max(0.0f, 1 - (d / radius) * (d / radius)));
        const float light = Clamp01(0.35f + 0.65f * (-0.45f * dx / radius - 0.55f * dy / radius + 0.7f * nz));
        Rgba c = Mix(Scale(hue, 0.35f), hue, light);
        const float hx = dx + radius * 0.35f, hy = dy + radius * 0.4f;
        const float spec = Clamp01(1 - std::sqrt(hx * hx + hy * hy) / (radius * 0.45f));
        c = Mix(c, C(255, 255, 255), spec * spec * 0.9f);
        return WithAlpha(c, Cover(d - radius));
    });
}

// A five-pointed star whose body brightens towards `light` at its heart.
void Star(Image& img, float cx, float cy, float r, const Rgba& fill, float glow, const Rgba& light)
{
    const float reach = r * (1 + glow);
    const int x0 = int(cx - reach) - 1, y0 = int(cy - reach) - 1;
    const int size = int(reach * 2) + 3;
    img.Shade(x0, y0, size, size, [&](float x, float y) {
        const float dx = x0 + x - cx, dy = y0 + y - cy;
        const float a = std::atan2(dx, -dy);
        const float d = std::sqrt(dx * dx + dy * dy);
        const float k = std::fmod(a + 2 * kPi + kPi / 5, 2 * kPi / 5) - kPi / 5;
        const float edge = r * (0.5f + 0.5f * std::pow(std::cos(k * 2.5f), 6.0f));
        if (d > edge)
            return WithAlpha(fill, 0.5f * Clamp01(1 - (d - edge) / (reach - r * 0.5f)) * glow);
        Rgba c = Mix(fill, light, Clamp01(1 - d / edge) * 0.8f);
        return WithAlpha(c, Cover(d - edge));
    });
}

// A gold five-pointed star.
void Star(Image& img, float cx, float cy, float r, const Rgba& fill, float glow)
{
    Star(img, cx, cy, r, fill, glow, kGoldLight);
}

// A button face: rounded gem-like body with a gold rim and a glossy top.
void ButtonFace(Image& img, int x0, int y0, int w, int h, const Rgba& top, const Rgba& bottom, float rimGlow,
                float push)
{
    const float hw = w * 0.5f - 2, hh = h * 0.5f - 2, r = std::min(hh, 18.0f);
    img.Shade(x0, y0, w, h, [&](float x, float y) {
        const float px = x - w * 0.5f, py = y - h * 0.5f - push;
        const float d = RoundRect(px, py, hw, hh, r);
        if (d > 0)
            return Rgba{0, 0, 0, 0.5f * Clamp01(1 - d / 3.0f) * rimGlow};
        const float depth = -d;
        if (depth < 4.0f)
        {
            Rgba c = GoldRim(depth, 4.0f);
            c = Mix(c, kGoldLight, 0.3f * rimGlow);
            return WithAlpha(c, Cover(d));
        }
        const float t = (py + hh) / (2 * hh);
        Rgba c = Mix(top, bottom, t);
        // Gloss on the upper half, an inner shadow under the rim.
        const float gloss = Smooth(0.55f, 0.0f, t) * Smooth(hw, hw - 10, std::fabs(px));
        c = Mix(c, C(255, 255, 255), 0.28f * gloss);
        c = Mix(c, Scale(bottom, 0.5f), Smooth(9.0f, 4.0f, depth) * 0.5f);
        return WithAlpha(c, 1.0f);
    });
}

// A round button face (icon buttons, checkboxes).
// A disabled face's rim is grey: its gold would still look like a button to press.
void RoundFace(Image& img, float cx, float cy, float radius, const Rgba& top, const Rgba& bottom, float rim,
               bool dull)
{
    const int x0 = int(cx - radius) - 2, y0 = int(cy - radius) - 2, size = int(radius * 2) + 5;
    img.Shade(x0, y0, size, size, [&](float x, float y) {
        const float dx = x0 + x - cx, dy = y0 + y - cy;
        const float d = std::sqrt(dx * dx + dy * dy) - radius;
        if (d > 0)
            return Rgba{0, 0, 0, 0};
        if (-d < 3.5f && dull)
            return WithAlpha(Mix(GoldRim(-d, 3.5f), C(120, 120, 128), 0.85f), Cover(d));
        if (-d < 3.5f)
            return WithAlpha(Mix(GoldRim(-d, 3.5f), kGoldLight, 0.3f * rim), Cover(d));
        const float t = (dy + radius) / (2 * radius);
        Rgba c = Mix(top, bottom, t);
        c = Mix(c, C(255, 255, 255), 0.3f * Smooth(0.5f, 0.0f, t));
        return c;
    });
}

// A symbol in light gold: 0 plus, 1 minus, 2 up, 3 down, 4 left, 5 right, 6 close.
void Symbol(Image& img, float cx, float cy, float s, int kind, float bright, bool dull)
{
    const Rgba ink = dull ? C(168, 168, 176) : Mix(C(255, 240, 190), C(255, 255, 255), bright);
    const int x0 = int(cx - s) - 1, y0 = int(cy - s) - 1, size = int(2 * s) + 3;
    img.Shade(x0, y0, size, size, [&](float x, float y) {
        float dx = x0 + x - cx, dy = y0 + y - cy;
        float d = 1e9f;
        const float t = s * 0.16f;
        switch (kind)
        {
        case 0:
            d = std::min(RoundRect(dx, dy, s * 0.62f, t, t), RoundRect(dx, dy, t, s * 0.62f, t));
            break;
        case 1:
            d = RoundRect(dx, dy, s * 0.62f, t, t);
            break;
        case 6:
        {
            const float u = (dx + dy) * 0.7071f, v = (dx - dy) * 0.7071f;
            d = std::min(RoundRect(u, v, s * 0.66f, t, t), RoundRect(u, v, t, s * 0.66f, t));
            break;
        }
        default:
        {
            // A triangle pointing the kind's way.
            float u = dx, v = dy;
            if (kind == 2)
                v = -v;
            else if (kind == 4)
            {
                std::swap(u, v);
                v = -v;
            }
            else if (kind == 5)
                std::swap(u, v);
            const float h = s * 0.55f;
            d = std::max(v - h * 0.6f, std::fabs(u) * 0.87f + (v + h * 0.6f) * 0.5f - h * 0.87f);
            break;
        }
        }
        Rgba c = WithAlpha(ink, Cover(d));
        if (d > 0 && d < 2.5f)
            c = Rgba{0.1f, 0.05f, 0.0f, 0.5f * (1 - d / 2.5f)};
        return c;
    });
}

// A soft glow added around a point.
void Glow(Image& img, float cx, float cy, float reach, const Rgba& hue, float strength)
{
    const int x0 = int(cx - reach), y0 = int(cy - reach), size = int(reach * 2) + 1;
    img.Shade(x0, y0, size, size, [&](float x, float y) {
        const float d = std::sqrt((x0 + x - cx) * (x0 + x - cx) + (y0 + y - cy) * (y0 + y - cy));
        const float g = Clamp01(1 - d / reach);
        return WithAlpha(hue, strength * g * g);
    });
}

// A straight stroke of the given width between two points.
void Stroke(Image& img, float ax, float ay, float bx, float by, float width, const Rgba& ink)
{
    const int x0 = int(std::min(ax, bx) - width - 1), y0 = int(std::min(ay, by) - width - 1);
    const int w = int(std::fabs(bx - ax) + 2 * width + 3), h = int(std::fabs(by - ay) + 2 * width + 3);
    const float dx = bx - ax, dy = by - ay, len2 = std::max(1e-3f, dx * dx + dy * dy);
    img.Shade(x0, y0, w, h, [&](float x, float y) {
        const float px = x0 + x - ax, py = y0 + y - ay;
        const float t = Clamp01((px * dx + py * dy) / len2);
        const float ex = px - t * dx, ey = py - t * dy;
        return WithAlpha(ink, ink.a * Cover(std::sqrt(ex * ex + ey * ey) - width / 2));
    });
}

// An arrow head at (x, y) pointing along (dx, dy).
void ArrowHead(Image& img, float x, float y, float dx, float dy, float size, const Rgba& ink)
{
    const float len = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / len, uy = dy / len;
    Stroke(img, x, y, x - size * (ux - 0.6f * uy), y - size * (uy + 0.6f * ux), 5, ink);
    Stroke(img, x, y, x - size * (ux + 0.6f * uy), y - size * (uy - 0.6f * ux), 5, ink);
}

} // namespace uigen
