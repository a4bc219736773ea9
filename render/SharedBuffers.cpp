#include "render/SharedBuffers.h"

#include <cmath>

namespace
{

uint32_t MixChannel(uint32_t a, uint32_t b, int shift, float t)
{
    const float ca = float((a >> shift) & 0xFFu), cb = float((b >> shift) & 0xFFu);
    return uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
}

// The point of the edge a-b at the height `top`, every value in proportion.
CVertex OnCut(const CVertex& a, const CVertex& b, float top)
{
    const float t = (top - a.y) / (b.y - a.y);
    CVertex c;
    c.x = a.x + (b.x - a.x) * t;
    c.y = top;
    c.z = a.z + (b.z - a.z) * t;
    c.colour = 0;
    for (int shift : {0, 8, 16, 24})
        c.colour |= MixChannel(a.colour, b.colour, shift, t);
    c.u = a.u + (b.u - a.u) * t;
    c.v = a.v + (b.v - a.v) * t;
    c.u2 = a.u2 + (b.u2 - a.u2) * t;
    c.v2 = a.v2 + (b.v2 - a.v2) * t;
    return c;
}

} // namespace

int ClipQuadAbove(const CVertex in[4], float top, CVertex out[8])
{
    // The corners at or below the height in their order, with a corner on the cut
    // wherever an edge crosses it: a convex polygon of three to five corners.
    CVertex kept[5];
    int n = 0;
    for (int i = 0; i < 4; ++i)
    {
        const CVertex& a = in[i];
        const CVertex& b = in[(i + 1) % 4];
        const bool aIn = a.y <= top, bIn = b.y <= top;
        if (aIn)
            kept[n++] = a;
        if (aIn != bIn && n < 5)
            kept[n++] = OnCut(a, b, top);
    }
    if (n < 3)
        return 0;
    // A fan from the first corner: 0-1-2 and 0-2-3, then 0-3-4.
    for (int i = 0; i < 4; ++i)
        out[i] = kept[std::min(i, n - 1)];
    if (n < 5)
        return 1;
    out[4] = kept[0];
    out[5] = kept[3];
    out[6] = kept[4];
    out[7] = kept[4];
    return 2;
}

bool QuadHasArea(const CVertex quad[4])
{
    // The quad is drawn as the triangles 0-1-2 and 0-2-3, in space (a scene may lay a quad
    // flat and look at it in perspective): a triangle has area when the cross product of
    // two of its edges is not zero.
    auto flat = [&](int a, int b, int c) {
        const float ex = quad[b].x - quad[a].x, ey = quad[b].y - quad[a].y, ez = quad[b].z - quad[a].z;
        const float fx = quad[c].x - quad[a].x, fy = quad[c].y - quad[a].y, fz = quad[c].z - quad[a].z;
        return ey * fz - ez * fy == 0.0f && ez * fx - ex * fz == 0.0f && ex * fy - ey * fx == 0.0f;
    };
    return !flat(0, 1, 2) || !flat(0, 2, 3);
}

void AppendClippedQuad(const CVertex quad[4], float top, std::vector<CVertex>& quads)
{
    // A quad of no area (a shape scaled to nothing across or down) covers no pixel.
    if (!QuadHasArea(quad))
        return;
    bool above = false;
    for (int i = 0; i < 4; ++i)
        above = above || quad[i].y > top;
    if (!above)
    {
        quads.insert(quads.end(), quad, quad + 4);
        return;
    }
    CVertex cut[8];
    const int count = ClipQuadAbove(quad, top, cut);
    quads.insert(quads.end(), cut, cut + 4 * count);
}
