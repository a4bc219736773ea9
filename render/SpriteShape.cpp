/*
 * Implements CSpriteShape, a single textured and coloured quad, along with helpers that cut a quad
 * into smaller pieces. The constructor sets defaults, then derives the colour channels, adds frame
 * 0 and builds the axes. Every setter that changes scale, angle or axes recomputes scaledRight and
 * scaledUp. WriteQuad uses those two vectors, together with the position, any custom corners and
 * the current frame's texture coordinates, to write four vertices. Update advances life, spin,
 * scale and fade once per frame. AppendPieces splits a quad into runs of shown grid cells and
 * passes each run to AppendClippedQuad.
 */
#include "engine/MathConstants.h"
#include "render/SpriteShape.h"

#include "render/SharedBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {


// Brings an axis to unit length; a zero or broken axis becomes (0, 1, 0).
void Normalise(Vec3& axis)
{
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // A zero or NaN length fails the first test. Components that overflow when squared also give
    // an infinite length: for (1e20, 0, 0) the square is 1e40, beyond float range, so the axis
    // becomes (0, 1, 0).
    if (!(length > 0.0f) || std::isnan(axis.x) || std::isnan(axis.y) || std::isnan(axis.z) ||
        std::isinf(length))
    {
        axis = {0.0f, 1.0f, 0.0f};
        return;
    }
    const float inverse = 1.0f / length;
    axis = {axis.x * inverse, axis.y * inverse, axis.z * inverse};
}

// Moves `value` by `step` towards `target`, stopping on it.
float Approach(float value, float target, float step)
{
    if (value < target)
    {
        value += step;
        // A step that passes the target stops on it: value 0.9, target 1, step 0.25 gives 1.15,
        // returned as 1. A value already on its target takes the other branch, drops by the step
        // and snaps back, so it stays put.
        return value >= target ? target : value;
    }
    value -= step;
    return value <= target ? target : value;
}

uint32_t ClampShapeByte(float value)
{
    // NaN fails the comparison and gives 0. Values between 0 and 255 are truncated, so 12.7
    // becomes 12.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255u : uint32_t(value);
}

// The value at (s, t) of a quantity given at the quad's four corners.
float Bilinear(float c0, float c1, float c2, float c3, float s, float t)
{
    // The corners run top-left, top-right, bottom-right, bottom-left, so the top edge goes c0 to
    // c1 and the bottom edge goes c3 to c2, both by s, and t then blends between them. At s = t =
    // 0.5 the result is the average of all four.
    const float top = c0 + s * (c1 - c0), bottom = c3 + s * (c2 - c3);
    return top + t * (bottom - top);
}

} // namespace

void CutQuadPiece(const CVertex quad[4], const CPiece& piece, CVertex out[4])
{
    // Output corner i takes (s[i], t[i]): 0 is (left, top), 1 is (right, top), 2 is (right,
    // bottom) and 3 is (left, bottom).
    const float s[4] = {piece.left, piece.right, piece.right, piece.left};
    const float t[4] = {piece.top, piece.top, piece.bottom, piece.bottom};
    for (int i = 0; i < 4; ++i)
    {
        // A pointer to member lets one lambda interpolate any float field of the vertex.
        auto at = [&](float CVertex::*field) {
            return Bilinear(quad[0].*field, quad[1].*field, quad[2].*field, quad[3].*field, s[i], t[i]);
        };
        // Fields not interpolated below, such as the colour, keep quad[0]'s values.
        out[i] = quad[0];
        out[i].x = at(&CVertex::x);
        out[i].y = at(&CVertex::y);
        out[i].z = at(&CVertex::z);
        out[i].u = at(&CVertex::u);
        out[i].v = at(&CVertex::v);
        out[i].u2 = at(&CVertex::u2);
        out[i].v2 = at(&CVertex::v2);
    }
}

CSpriteShape::CSpriteShape(float x, float y, float z, float width, float height, uint32_t argb,
                           CRefPtr<CTexture> texture_, int blendedFlag)
    : colour(0), colourRGB(0), red(0), green(0), blue(0), baseAlpha(0), texture(texture_),
      currentFrame(0), position{x, y, z}, scaleX(width), scaleY(height), angle(0.0f),
      offsetX(0.0f), offsetY(0.0f), right{1, 0, 0}, up{0, 1, 0}, scaledRight{0, 0, 0},
      scaledUp{0, 0, 0}, scaling(0), targetScaleX(width), targetScaleY(height),
      scaleSpeedX(1.0f), scaleSpeedY(1.0f), spinning(0), spinSpeed(3.1415927f), zOrder(0),
      blended(blendedFlag), depthTest(1), zWrite(1), srcBlend(5), destBlend(6), alpha(1.0f),
      fading(0), alphaTarget(1.0f), fadeSpeed(1.0f), visible(1), layer(1), mortal(0),
      life(1.0f), lifeFade(0), lifeFadeTime(0.25f)
{
    // Order matters here: SetColor fills the channel fields that were zeroed above, AddFrame makes
    // frame 0 the whole texture (0,0)-(1,1), and SetAxes builds scaledRight and scaledUp from
    // scaleX and scaleY. Until SetAxes runs, both scaled axes are zero.
    SetColor(argb);
    frames.reserve(16);
    AddFrame(0.0f, 0.0f, 1.0f, 1.0f);
    SetAxes(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1);
}

int CSpriteShape::BlendModeFromFilter(const char* keyword)
{
    char upper[16] = {};
    if (!keyword)
        return kBlendNormal;
    // At most 15 characters are copied, so the zero-filled array always keeps its terminator. The
    // length check that follows rejects longer keywords outright instead of comparing their
    // cut-off prefix.
    for (size_t i = 0; i + 1 < sizeof upper && keyword[i]; ++i)
        upper[i] = keyword[i] >= 'a' && keyword[i] <= 'z' ? char(keyword[i] - 32) : keyword[i];
    if (std::strlen(keyword) >= sizeof upper)
        return kBlendNormal;
    if (std::strcmp(upper, "ADD") == 0)
        return kBlendAdd;
    if (std::strcmp(upper, "MUL") == 0)
        return kBlendMul;
    if (std::strcmp(upper, "SCREEN") == 0)
        return kBlendScreen;
    return kBlendNormal;
}

void CSpriteShape::SetColor(uint32_t argb)
{
    colour = argb;
    colourRGB = argb & 0x00FFFFFFu;
    red = float((argb >> 16) & 0xFF);
    green = float((argb >> 8) & 0xFF);
    blue = float(argb & 0xFF);
    baseAlpha = float(argb >> 24);
}

void CSpriteShape::SetBlendMode(int blendedFlag, int mode)
{
    // Rows are indexed by blend mode and hold the source factor, then the destination factor,
    // matching the comments on the blend-mode enum.
    static const uint32_t kFactors[4][2] = {{5, 6}, {5, 2}, {1, 4}, {2, 4}};
    blended = blendedFlag;
    // A mode outside this range leaves srcBlend and destBlend as they were.
    if (mode < kBlendNormal || mode > kBlendScreen)
        return;
    srcBlend = kFactors[mode][0];
    destBlend = kFactors[mode][1];
}

void CSpriteShape::SetScale(float sx, float sy)
{
    scaleX = sx;
    scaleY = sy;
    RebuildAxes();
}

void CSpriteShape::SetRotation(float radians)
{
    angle = radians;
    RebuildAxes();
}

void CSpriteShape::SetAxes(float rx, float ry, float rz, float ux, float uy, float uz,
                           int normalise)
{
    right = {rx, ry, rz};
    up = {ux, uy, uz};
    if (normalise != 0)
    {
        Normalise(right);
        Normalise(up);
    }
    RebuildAxes();
}

void CSpriteShape::RebuildAxes()
{
    // Rotates right and up within their own plane. At angle pi/2, scaledRight becomes up * scaleX
    // and scaledUp becomes -right * scaleY.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    scaledRight = {(right.x * c + up.x * s) * scaleX, (right.y * c + up.y * s) * scaleX,
                   (right.z * c + up.z * s) * scaleX};
    scaledUp = {(up.x * c - right.x * s) * scaleY, (up.y * c - right.y * s) * scaleY,
                (up.z * c - right.z * s) * scaleY};
}

void CSpriteShape::SetAlpha(float value)
{
    alpha = value;
    alphaTarget = value;
}

void CSpriteShape::FadeTo(float target)
{
    alphaTarget = target;
    fading = 1;
}

void CSpriteShape::SetScaleTarget(float sx, float sy)
{
    targetScaleX = sx;
    targetScaleY = sy;
    scaling = 1;
}

void CSpriteShape::SetFrameUV(int frame, float left, float top, float right_, float bottom)
{
    SetFrameUV4(frame, left, top, right_, top, right_, bottom, left, bottom);
}

void CSpriteShape::SetFrameUV4(int frame, float u0, float v0, float u1, float v1, float u2,
                               float v2, float u3, float v3)
{
    if (frame < 0 || frame >= FrameCount())
        return;
    // Frame n occupies frames[4n] to frames[4n + 3].
    CUV* corner = &frames[size_t(frame) * 4];
    corner[0] = {u0, v0};
    corner[1] = {u1, v1};
    corner[2] = {u2, v2};
    corner[3] = {u3, v3};
}

int CSpriteShape::AddFrame(float left, float top, float right_, float bottom)
{
    return AddFrameUV4(left, top, right_, top, right_, bottom, left, bottom);
}

int CSpriteShape::AddFrameUV4(float u0, float v0, float u1, float v1, float u2, float v2,
                              float u3, float v3)
{
    frames.push_back({u0, v0});
    frames.push_back({u1, v1});
    frames.push_back({u2, v2});
    frames.push_back({u3, v3});
    // Returns the new frame's index: after the constructor's frame 0, the first AddFrame returns
    // 1.
    return FrameCount() - 1;
}

void CSpriteShape::SetCorners(float x0, float y0, float x1, float y1, float x2, float y2,
                              float x3, float y3)
{
    // Replaces any earlier corners. WriteQuad uses them only when at least four are present.
    corners.assign({{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}});
}

void CSpriteShape::Update(float dt)
{
    // Life can fall below zero; this method only counts it down.
    if (mortal)
        life -= dt;

    if (spinning)
    {
        angle += spinSpeed * dt;
        // A single correction per update keeps the angle within 0 to kTwoPi only while spinSpeed *
        // dt stays below kTwoPi.
        if (angle > kTwoPi)
            angle -= kTwoPi;
        if (angle < 0.0f)
            angle += kTwoPi;
    }

    if (scaling)
    {
        scaleX = Approach(scaleX, targetScaleX, scaleSpeedX * dt);
        scaleY = Approach(scaleY, targetScaleY, scaleSpeedY * dt);
    }

    // The scaled axes are recomputed only when spin or scale could have changed them this frame.
    if (spinning || scaling)
        RebuildAxes();

    if (fading)
    {
        // When alpha already equals alphaTarget, neither branch runs and fading stays set.
        if (alphaTarget > alpha)
        {
            alpha += fadeSpeed * dt;
            if (alpha >= alphaTarget)
            {
                alpha = alphaTarget;
                fading = 0;
            }
        }
        else if (alphaTarget < alpha)
        {
            alpha -= fadeSpeed * dt;
            if (alpha <= alphaTarget)
            {
                alpha = alphaTarget;
                fading = 0;
            }
        }
    }

    // The life fade overrides any running fade. With lifeFadeTime 0.25 and life 0.1, alpha becomes
    // 0.4; a negative life gives a negative alpha, which WriteQuad holds at zero.
    if (mortal && lifeFade && life < lifeFadeTime)
    {
        fading = 0;
        alpha = life / lifeFadeTime;
        alphaTarget = alpha;
    }
}

void CSpriteShape::WriteQuad(CVertex* vertices, uint16_t* indices, uint32_t base) const
{
    // Alpha beyond 0..1 (an overshooting fade) is held to the byte's range
    // rather than spilling into the colour bits.
    const float a = alpha * baseAlpha;
    uint32_t rgb = colourRGB;
    // destBlend 4 is the INVSRCCOLOR factor of the MUL and SCREEN rows. Example: red 200 with a =
    // 128 becomes floor(200 * 128 / 255) = 100.
    if (destBlend == 4)
    {
        // Modes that multiply by the inverse source colour want the colour
        // premultiplied by its alpha.
        const float k = a < 0.0f ? 0.0f : a > 255.0f ? 255.0f : a;
        rgb = ClampShapeByte(std::floor(red * k / 255.0f)) << 16 |
              ClampShapeByte(std::floor(green * k / 255.0f)) << 8 |
              ClampShapeByte(std::floor(blue * k / 255.0f));
    }
    // Example: alpha 0.5 with baseAlpha 255 gives 127.5, stored as 127.
    const uint32_t argb = ClampShapeByte(std::floor(a)) << 24 | rgb;

    Vec3 p[4];
    // Custom corners are offsets along the scaled axes from the position, so they turn and scale
    // with the quad.
    if (corners.size() >= 4)
    {
        for (int i = 0; i < 4; ++i)
        {
            const CUV& c = corners[size_t(i)];
            p[i] = {position.x + c.u * scaledRight.x + c.v * scaledUp.x,
                    position.y + c.u * scaledRight.y + c.v * scaledUp.y,
                    position.z + c.u * scaledRight.z + c.v * scaledUp.z};
        }
    }
    else
    {
        // With zero offsets the quad is centred on its position, with the top-left corner half a
        // width to the left and half a height up. With offsetX = offsetY = 0.5, kr is -1 and ku is
        // 0, so the position lies at the top-right corner.
        const float kr = -0.5f - offsetX;
        const float ku = 0.5f - offsetY;
        p[0] = {position.x + kr * scaledRight.x + ku * scaledUp.x,
                position.y + kr * scaledRight.y + ku * scaledUp.y,
                position.z + kr * scaledRight.z + ku * scaledUp.z};
        // Each later corner steps from the one before: right along scaledRight, then down by
        // scaledUp, then back left.
        p[1] = {p[0].x + scaledRight.x, p[0].y + scaledRight.y, p[0].z + scaledRight.z};
        p[2] = {p[1].x - scaledUp.x, p[1].y - scaledUp.y, p[1].z - scaledUp.z};
        p[3] = {p[2].x - scaledRight.x, p[2].y - scaledRight.y, p[2].z - scaledRight.z};
    }

    // An out-of-range currentFrame falls back to frame 0, the frame the constructor adds.
    const size_t frame = currentFrame >= 0 && currentFrame < FrameCount() ? size_t(currentFrame) : 0;
    WriteQuadVertices(vertices, p, argb, &frames[frame * 4]);
    SetQuadIndices(indices, base);
}

namespace
{
CVertex Between(const CVertex& a, const CVertex& b, float t)
{
    // Positions and both texture coordinate sets are blended linearly; the colour comes from a.
    const float s = 1.0f - t;
    return CVertex{a.x * s + b.x * t,   a.y * s + b.y * t,   a.z * s + b.z * t,   a.colour,
                   a.u * s + b.u * t,   a.v * s + b.v * t,   a.u2 * s + b.u2 * t, a.v2 * s + b.v2 * t};
}
} // namespace

void CSpriteShape::AppendPieces(const CVertex quad[4], std::vector<CVertex>& out) const
{
    // A negative column count is treated as zero, which draws the whole quad.
    const size_t columns = size_t(std::max(pieceColumns, 0));
    if (columns == 0 || pieceCells.empty())
    {
        AppendClippedQuad(quad, clipTop, out);
        return;
    }
    // Integer division ignores a trailing partial row: 10 cells in 4 columns give 2 rows, and the
    // last 2 cells go unused.
    const size_t rows = pieceCells.size() / columns;
    auto point = [&](size_t i, size_t j) {
        // Each grid point is found by the same two-step blend whatever piece asks for it, so
        // neighbouring pieces get identical vertex values where they meet.
        const float s = float(i) / float(columns), t = float(j) / float(rows);
        return Between(Between(quad[0], quad[1], s), Between(quad[3], quad[2], s), t);
    };
    // Each run of shown cells along a row is one piece (the rasteriser sets up every
    // triangle). Its top and bottom edges take a corner wherever a piece of the row
    // above or below has one, so no corner lies on another piece's edge and the pieces
    // tile the cells exactly as the cells would.
    auto shown = [&](size_t i, size_t j) { return pieceCells[j * columns + i] != 0; };
    auto cornersOn = [&](size_t line, size_t from, size_t to, std::vector<size_t>& corners) {
        // Returns the run's ends plus each interior column where the row above or below this line
        // changes between shown and hidden. Inside the run itself every cell is shown, so only the
        // neighbouring row adds corners.
        corners.assign(1, from);
        for (size_t c = from + 1; c < to; ++c)
        {
            // The guards skip the missing row above the top line and below the bottom line of the
            // grid.
            const bool above = line > 0 && shown(c - 1, line - 1) != shown(c, line - 1);
            const bool below = line < rows && shown(c - 1, line) != shown(c, line);
            if (above || below)
                corners.push_back(c);
        }
        corners.push_back(to);
    };
    std::vector<size_t> top, bottom;
    for (size_t j = 0; j < rows; ++j)
        for (size_t i = 0; i < columns; ++i)
        {
            if (!shown(i, j))
                continue;
            size_t end = i + 1;
            while (end < columns && shown(end, j))
                ++end;
            cornersOn(j, i, end, top);
            cornersOn(j + 1, i, end, bottom);
            // With no interior corners on either edge, the whole run is drawn as a single quad.
            if (top.size() == 2 && bottom.size() == 2)
            {
                const CVertex piece[4] = {point(i, j), point(end, j), point(end, j + 1), point(i, j + 1)};
                AppendClippedQuad(piece, clipTop, out);
                // The cell at end is either hidden or past the last column, so the loop's own
                // increment can skip it.
                i = end;
                continue;
            }
            // Triangles between the two edges' corners, each a quad with its last corner twice.
            size_t t = 0, b = 0;
            while (t + 1 < top.size() || b + 1 < bottom.size())
            {
                // Merges the two corner lists in column order, taking the top corner on a tie.
                // Example: top {0, 2} and bottom {0, 1, 2} give three triangles, (t0, b1, b0),
                // (t0, t2, b1) and (t2, b2, b1).
                const bool alongTop = b + 1 >= bottom.size() || (t + 1 < top.size() && top[t + 1] <= bottom[b + 1]);
                const CVertex second = alongTop ? point(top[t + 1], j) : point(bottom[b + 1], j + 1);
                const CVertex piece[4] = {point(top[t], j), second, point(bottom[b], j + 1), point(bottom[b], j + 1)};
                AppendClippedQuad(piece, clipTop, out);
                ++(alongTop ? t : b);
            }
            i = end;
        }
}
