// The state cache: the device's tables applied to GL at each draw, the tests and blend a
// draw cannot need left off, and the mip level a draw samples pinned.
#include "platform/d3d8/gl/gl_state_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/gl/gl_geometry.h"

namespace d3d8impl {
namespace {

// Direct3D compare values 1 to 8 index the table directly; entry 0 is padding, so LESSEQUAL (4)
// lands on GL_LEQUAL. Any other value gives GL_ALWAYS.
GLenum CompareFunc(DWORD f)
{
    static const GLenum map[] = {GL_NEVER, GL_NEVER,   GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                 GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f >= 1 && f <= 8 ? map[f] : GL_ALWAYS;
}

// Any factor not listed falls back to GL_ONE.
GLenum BlendFactor(DWORD b)
{
    switch (b)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

// Only the texture and current selectors are mapped; every other selector reads the primary
// (vertex) colour. Flags above the select mask are left to SetSource.
GLint TextureArg(DWORD a)
{
    switch (a & D3DTA_SELECTMASK)
    {
    case D3DTA_TEXTURE:
        return GL_TEXTURE;
    case D3DTA_CURRENT:
        return GL_PREVIOUS;
    default:
        return GL_PRIMARY_COLOR;
    }
}

} // namespace

// z is clamped to 0..1 first. With the floor at 0.5, a partial clear to 0.3 lowers it to 0.3 and
// one to 0.8 leaves 0.5; while the floor is unknown (-1), a partial clear keeps it unknown.
void StateCache::NoteDepthClear(bool whole, float z)
{
    const float held = std::clamp(z, 0.0f, 1.0f);
    if (whole)
        m_depthFloor = held;
    else if (m_depthFloor >= 0.0f)
        m_depthFloor = std::min(m_depthFloor, held);
}

// Order matters: depthWrite must be set before the alpha test is decided, since
// AlphaTestChangesNothing reads it.
void StateCache::DecideStates(const DrawFacts& facts)
{
    const DWORD* rs = m_states.render;
    const bool write = !m_depthless && rs[D3DRS_ZENABLE] && rs[D3DRS_ZWRITEENABLE];
    // A draw that writes depth keeps the test on even when it cannot fail, because GL writes no
    // depth while its depth test is disabled.
    applied.depthTest = !m_depthless && rs[D3DRS_ZENABLE] && (write || !DepthTestCannotFail(facts));
    applied.depthWrite = write;
    // The alpha test is dropped when every fragment passes it, or when the fragments it would
    // reject leave the pixel unchanged anyway.
    applied.alphaTest =
        rs[D3DRS_ALPHATESTENABLE] && !AlphaTestCannotFail(facts) && !AlphaTestChangesNothing(facts);
    applied.blend = BlendNeeded(facts);
}

// DecideStates must have run first, since each Apply step reads `applied`.
void StateCache::ApplyStates(const DrawFacts& facts)
{
    ApplyViewport();
    ApplyDepth(facts);
    ApplyAlphaTest();
    ApplyBlend();
    ApplyCulling();
    DWORD cw = m_states.render[D3DRS_COLORWRITEENABLE];
    // COLORWRITEENABLE's bits 0 to 3 are red, green, blue and alpha.
    gl.glColorMask(cw & 1, (cw >> 1) & 1, (cw >> 2) & 1, (cw >> 3) & 1);
    ApplyStages(facts);
}

void StateCache::ApplyViewport()
{
    const D3DVIEWPORT8& v = m_states.viewport;
    SDL_Rect r = m_toWindow(static_cast<int>(v.X), static_cast<int>(v.Y), static_cast<int>(v.Width),
                          static_cast<int>(v.Height));
    const AppliedPlace place{r, v, m_states.projection, m_states.view, m_states.world};
    // The viewport and all three matrices are compared bytewise with what was last loaded.
    if (m_placeApplied && std::memcmp(&place, &m_place, sizeof place) == 0)
        return;
    m_place = place;
    m_placeApplied = true;
    gl.glViewport(r.x, r.y, r.w, r.h);
    gl.glDepthRange(v.MinZ, v.MaxZ);
    // Half-pixel shift (Direct3D pixel centres are integers) and depth 0..w -> -w..w; a
    // texture target's rows turned over (its top row is the driver's first).
    const GLfloat down = m_textureTarget ? -1.0f : 1.0f;
    // glLoadMatrixf reads columns, so the last four entries are the translation: x moves 1/Width,
    // which is half a pixel because two clip units span Width pixels (1/640 at 640 wide). Then z
    // becomes 2z - w. Direct3D's row-vector matrices, read as columns, come out transposed as GL's
    // column vectors need, so they multiply on in Direct3D's order.
    const GLfloat fix[16] = {1, 0, 0, 0, 0, down, 0, 0, 0, 0, 2, 0, 1.0f / v.Width, -down / v.Height, -1, 1};
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadMatrixf(fix);
    gl.glMultMatrixf(&m_states.projection.m[0][0]);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadMatrixf(&m_states.view.m[0][0]);
    gl.glMultMatrixf(&m_states.world.m[0][0]);
}

// The compare function is set even while the test is off.
void StateCache::ApplyDepth(const DrawFacts& facts)
{
    const DWORD* rs = m_states.render;
    const bool write = applied.depthWrite;
    if (applied.depthTest)
        gl.glEnable(GL_DEPTH_TEST);
    else
        gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    gl.glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // Only the fragments drawn write, and none of them lies nearer than the draw's
    // nearest vertex.
    if (write)
        m_depthFloor = facts.depthKnown ? std::min(m_depthFloor, facts.nearest - kDepthMargin) : -1.0f;
}

// Only ALWAYS, LESS and LESSEQUAL are ever proven. With the floor at 0.5 and the draw's farthest
// depth at 0.3, 0.3 + 1/4096 <= 0.5, so every fragment passes. An unknown floor (-1) proves
// nothing.
bool StateCache::DepthTestCannotFail(const DrawFacts& facts) const
{
    switch (m_states.render[D3DRS_ZFUNC])
    {
    case D3DCMP_ALWAYS:
        return true;
    case D3DCMP_LESS:
    case D3DCMP_LESSEQUAL:
        return facts.depthKnown && m_depthFloor >= 0.0f && facts.farthest + kDepthMargin <= m_depthFloor;
    default:
        return false;
    }
}

void StateCache::ApplyAlphaTest()
{
    const DWORD* rs = m_states.render;
    if (!applied.alphaTest)
    {
        gl.glDisable(GL_ALPHA_TEST);
        return;
    }
    gl.glEnable(GL_ALPHA_TEST);
    DWORD func = rs[D3DRS_ALPHAFUNC];
    // Only the low byte of ALPHAREF counts. GREATER with reference 128 compares against
    // 128.25/255. LESS moves a quarter step below instead, and the other functions use the
    // reference as it is.
    float ref = (rs[D3DRS_ALPHAREF] & 0xff) / 255.0f;
    if (func == D3DCMP_GREATER)
        ref = ((rs[D3DRS_ALPHAREF] & 0xff) + 0.25f) / 255.0f;
    else if (func == D3DCMP_LESS)
        ref = ((rs[D3DRS_ALPHAREF] & 0xff) - 0.25f) / 255.0f;
    gl.glAlphaFunc(CompareFunc(func), ref);
}

// An opaque draw's alpha is 255 everywhere: GREATER and NOTEQUAL pass it unless the reference is
// 255 too, and GREATEREQUAL always does.
bool StateCache::AlphaTestCannotFail(const DrawFacts& facts) const
{
    const DWORD ref = m_states.render[D3DRS_ALPHAREF] & 0xff;
    switch (m_states.render[D3DRS_ALPHAFUNC])
    {
    case D3DCMP_ALWAYS:
        return true;
    case D3DCMP_GREATER:
    case D3DCMP_NOTEQUAL:
        return facts.opaque && ref < 0xff;
    case D3DCMP_GREATEREQUAL:
        return facts.opaque;
    default:
        return false;
    }
}

// A destination factor of ONE works too, because a source weighted by alpha 0 adds nothing.
bool StateCache::AlphaTestChangesNothing(const DrawFacts& facts) const
{
    const DWORD* rs = m_states.render;
    const DWORD dest = rs[D3DRS_DESTBLEND];
    return rs[D3DRS_ALPHAFUNC] == D3DCMP_GREATER && (rs[D3DRS_ALPHAREF] & 0xff) == 0 && !applied.depthWrite &&
           BlendNeeded(facts) && rs[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA &&
           (dest == D3DBLEND_INVSRCALPHA || dest == D3DBLEND_ONE);
}

// ONE/ZERO replaces the pixel whatever the alpha, so only the SRCALPHA/INVSRCALPHA case needs the
// draw to be opaque.
bool StateCache::BlendNeeded(const DrawFacts& facts) const
{
    const DWORD* rs = m_states.render;
    const DWORD src = rs[D3DRS_SRCBLEND], dest = rs[D3DRS_DESTBLEND];
    // "Source times its alpha over the rest" of an opaque source is the source.
    const bool keepsSource = (src == D3DBLEND_ONE && dest == D3DBLEND_ZERO) ||
                             (facts.opaque && src == D3DBLEND_SRCALPHA && dest == D3DBLEND_INVSRCALPHA);
    return rs[D3DRS_ALPHABLENDENABLE] && !keepsSource;
}

void StateCache::ApplyBlend()
{
    const DWORD* rs = m_states.render;
    const DWORD src = rs[D3DRS_SRCBLEND], dest = rs[D3DRS_DESTBLEND];
    // Blend factors are sent only while blending is on.
    if (applied.blend)
    {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(BlendFactor(src), BlendFactor(dest));
    }
    else
        gl.glDisable(GL_BLEND);
}

void StateCache::ApplyCulling()
{
    const DWORD cull = m_states.render[D3DRS_CULLMODE];
    // CW culls GL's back faces, CCW its front faces, and any other mode turns culling off.
    if (cull == D3DCULL_CW)
    {
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(GL_BACK);
    }
    else if (cull == D3DCULL_CCW)
    {
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(GL_FRONT);
    }
    else
        gl.glDisable(GL_CULL_FACE);
}

void StateCache::ApplyStages(const DrawFacts& facts)
{
    // Once a stage is disabled, every later stage is disabled too, ending the cascade as Direct3D
    // does.
    bool enabled = true;
    for (DWORD s = 0; s < 2; ++s)
    {
        const DWORD* st = m_states.stage[s];
        gl.glActiveTexture(GL_TEXTURE0 + s);
        if (!enabled || st[D3DTSS_COLOROP] == D3DTOP_DISABLE)
        {
            enabled = false;
            gl.glDisable(GL_TEXTURE_2D);
            continue;
        }
        gl.glEnable(GL_TEXTURE_2D);
        auto* t = dynamic_cast<GLTexture*>(m_states.textures[s]);
        if (t)
        {
            gl.glBindTexture(GL_TEXTURE_2D, t->name);
            t->Apply(st, facts.sampling[s].level, facts.sampling[s].texelForPixel);
        }
        else
            gl.glBindTexture(GL_TEXTURE_2D, m_link.whiteTexture);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        SetCombine(st[D3DTSS_COLOROP], st[D3DTSS_COLORARG1], st[D3DTSS_COLORARG2], GL_COMBINE_RGB, GL_SOURCE0_RGB,
                   GL_SOURCE1_RGB);
        DWORD alphaOp = st[D3DTSS_ALPHAOP];
        // With its alpha operation off, a stage passes the incoming alpha through unchanged.
        if (alphaOp == D3DTOP_DISABLE)
            SetCombine(D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA,
                       GL_SOURCE1_ALPHA);
        else
            SetCombine(alphaOp, st[D3DTSS_ALPHAARG1], st[D3DTSS_ALPHAARG2], GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA,
                       GL_SOURCE1_ALPHA);
    }
    // Unit 0 is left active for the code that runs after.
    gl.glActiveTexture(GL_TEXTURE0);
}

// Each vertex's position is read from its first 12 bytes as three floats, and its colour from byte
// 12, with alpha in the top byte.
DrawFacts StateCache::MeasureDraw(const BYTE* base, size_t stride, const IndexRange& range) const
{
    DrawFacts facts;
    const DWORD* rs = m_states.render;
    const bool wantDepth = rs[D3DRS_ZENABLE] != 0;
    const D3DMATRIX m = Multiply(Multiply(m_states.world, m_states.view), m_states.projection);
    const D3DVIEWPORT8& v = m_states.viewport;
    uint32_t alphaMin = 0xff;
    facts.depthKnown = wantDepth;
    facts.nearest = 1e30f;
    facts.farthest = -1e30f;
    for (UINT i = range.lowest; i <= range.highest; ++i)
    {
        const BYTE* vertex = base + static_cast<size_t>(i) * stride;
        uint32_t colour;
        std::memcpy(&colour, vertex + 12, 4);
        alphaMin = std::min(alphaMin, colour >> 24);
        if (!facts.depthKnown)
            continue;
        float p[3];
        std::memcpy(p, vertex, sizeof p);
        const float z = p[0] * m.m[0][2] + p[1] * m.m[1][2] + p[2] * m.m[2][2] + m.m[3][2];
        const float w = p[0] * m.m[0][3] + p[1] * m.m[1][3] + p[2] * m.m[2][3] + m.m[3][3];
        // A w that is not positive, or NaN, leaves the depth range unknown, but the loop keeps
        // going to collect alpha.
        if (!(w > 0.0f))
        {
            facts.depthKnown = false;
            continue;
        }
        // z/w is mapped into the viewport's depth range: with MinZ 0 and MaxZ 1, z/w of 0.25 gives
        // depth 0.25.
        const float depth = v.MinZ + z / w * (v.MaxZ - v.MinZ);
        facts.nearest = std::min(facts.nearest, depth);
        facts.farthest = std::max(facts.farthest, depth);
    }
    facts.depthKnown = facts.depthKnown && std::isfinite(facts.nearest) && std::isfinite(facts.farthest);
    // Vertex alpha alone does not settle opacity; it is passed through the stages' alpha
    // operations.
    facts.opaque = StagesGiveAlphaOne(alphaMin == 0xff);
    return facts;
}

StageSampling StateCache::Sampling(DWORD stage, D3DPRIMITIVETYPE type, const BYTE* base, size_t stride,
                                   const BYTE* indices, bool wide, UINT indexCount) const
{
    const DWORD* st = m_states.stage[stage];
    // A disabled stage, a stage after a disabled stage 0, a stage with no GLTexture, or one with
    // nothing to gain all give the default: level -1, not texel for pixel.
    if ((stage == 1 && m_states.stage[0][D3DTSS_COLOROP] == D3DTOP_DISABLE) || st[D3DTSS_COLOROP] == D3DTOP_DISABLE)
        return {};
    const auto* t = dynamic_cast<const GLTexture*>(m_states.textures[stage]);
    if (!t)
        return {};
    // Pinning needs at least two levels, point mip filtering and matching min and mag filters.
    const bool mayPin = t->LevelCount() >= 2 && st[D3DTSS_MIPFILTER] == D3DTEXF_POINT &&
                        st[D3DTSS_MINFILTER] == st[D3DTSS_MAGFILTER];
    // Only a filtered stage has work to save by reading texel for pixel.
    const bool filtered = st[D3DTSS_MINFILTER] != D3DTEXF_POINT || st[D3DTSS_MAGFILTER] != D3DTEXF_POINT ||
                          (t->LevelCount() >= 2 && st[D3DTSS_MIPFILTER] == D3DTEXF_LINEAR);
    if (!mayPin && !filtered)
        return {};
    const D3DMATRIX m = Multiply(Multiply(m_states.world, m_states.view), m_states.projection);
    const D3DVIEWPORT8& v = m_states.viewport;
    const SDL_Rect r = m_toWindow(static_cast<int>(v.X), static_cast<int>(v.Y),
                                                             static_cast<int>(v.Width), static_cast<int>(v.Height));
    const double texW = t->GetLevel(0).width, texH = t->GetLevel(0).height;
    // Texture coordinates follow position and colour: stage 0's are at byte 16 and stage 1's at
    // byte 24.
    const size_t coords = 16 + 8 * static_cast<size_t>(stage);
    // As ApplyViewport places it: the half-pixel shift, a texture target's rows turned over.
    const double down = m_textureTarget ? -1.0 : 1.0;
    double firstW = 0.0;
    // A corner in window pixels and texels of level 0; false when not affine.
    auto corner = [&](UINT n, double (&out)[4]) {
        const ClipCorner c = CornerOf(base, stride, indices, wide, n, m);
        float uv[2];
        std::memcpy(uv, base + static_cast<size_t>(c.index) * stride + coords, sizeof uv);
        if (n == 0)
            firstW = c.w;
        // At 640 pixels wide with r.x 0, an x/w of -1 maps to (-1 + 1/640 + 1) * 0.5 * 640 = 0.5.
        out[0] = r.x + (c.x / c.w + 1.0 / v.Width + 1.0) * 0.5 * r.w;
        out[1] = r.y + (down * (c.y / c.w) - down / v.Height + 1.0) * 0.5 * r.h;
        out[2] = static_cast<double>(uv[0]) * texW;
        out[3] = static_cast<double>(uv[1]) * texH;
        // Every corner of every triangle must share the first corner's w, so the mapping stays
        // affine across the whole draw.
        return c.w == firstW && c.w > 0.0 && std::isfinite(out[0]) && std::isfinite(out[1]) &&
               std::isfinite(out[2]) && std::isfinite(out[3]);
    };
    const int top = t->LevelCount() - 1;
    // A strip advances one index per triangle; every other type is read as separate triangles of
    // three.
    const UINT step = type == D3DPT_TRIANGLESTRIP ? 1 : 3;
    StageSampling sampling;
    bool levelOpen = mayPin, exact = filtered, any = false;
    // The loop stops early once both a pinned level and texel for pixel are ruled out.
    for (UINT first = 0; first + 2 < indexCount && (levelOpen || exact); first += step)
    {
        double a[4], b[4], c[4], d[2][2];
        if (!corner(first, a) || !corner(first + 1, b) || !corner(first + 2, c))
            return {};
        if (!TriangleSteps(a, b, c, d))
            continue;
        any = true;
        exact = exact && TexelForPixel(a, d);
        const int own = levelOpen ? TriangleLevel(d, top) : -1;
        // The level stays pinned only while every triangle with area gives the same certain level.
        levelOpen = levelOpen && own >= 0 && (sampling.level < 0 || own == sampling.level);
        sampling.level = levelOpen ? own : -1;
    }
    // Texel for pixel needs at least one triangle with area, and it implies level 0.
    sampling.texelForPixel = exact && any;
    if (sampling.texelForPixel)
        sampling.level = 0;
    return sampling;
}

// Cramer's rule on the two edge vectors: with a = (0,0,0,0), b = (2,0,2,0) and c = (0,2,0,2), det
// is 4, and d[0] comes out as (1, 0), one texel per pixel.
bool StateCache::TriangleSteps(const double (&a)[4], const double (&b)[4], const double (&c)[4], double (&d)[2][2])
{
    const double x1 = b[0] - a[0], y1 = b[1] - a[1], x2 = c[0] - a[0], y2 = c[1] - a[1];
    const double det = x1 * y2 - x2 * y1;
    if (det == 0.0)
        return false;
    for (int k = 0; k < 2; ++k)
    {
        const double t1 = b[2 + k] - a[2 + k], t2 = c[2 + k] - a[2 + k];
        d[k][0] = (t1 * y2 - t2 * y1) / det;
        d[k][1] = (x1 * t2 - x2 * t1) / det;
    }
    return true;
}

int StateCache::TriangleLevel(const double (&d)[2][2], int top)
{
    // The largest single step is a lower bound on the span, and the larger per-axis sum is an
    // upper bound.
    const double fewest = std::max({std::fabs(d[0][0]), std::fabs(d[1][0]), std::fabs(d[0][1]),
                                    std::fabs(d[1][1])});
    const double most = std::max(std::fabs(d[0][0]) + std::fabs(d[1][0]), std::fabs(d[0][1]) + std::fabs(d[1][1]));
    if (!(fewest > 0.0) || !std::isfinite(most))
        return -1;
    // Level k covers spans from 2^(k - 0.5) to 2^(k + 0.5); everything below 2^0.5 is
    // level 0 and everything past the last level is the last level.
    constexpr double kMargin = 0.02;
    // Both bounds must round to the same level. Steps of 3 and 0 give log2 1.585, so both 1.565
    // and 1.605 round to level 2. A span near 2^1.5 gives 1.48 to 1.52, which straddles levels 1
    // and 2, so the result is -1.
    const double low = std::log2(fewest) - kMargin, high = std::log2(most) + kMargin;
    auto levelOf = [top](double lod) { return std::clamp(static_cast<int>(std::floor(lod + 0.5)), 0, top); };
    const int level = levelOf(low);
    return levelOf(high) == level ? level : -1;
}

bool StateCache::TexelForPixel(const double (&a)[4], const double (&d)[2][2])
{
    // Each coordinate steps one texel along one axis and none along the other, the two
    // along different axes.
    constexpr double kStepSlack = 1e-4;
    auto is = [](double value, double want) { return std::fabs(std::fabs(value) - want) <= kStepSlack; };
    const bool straight = is(d[0][0], 1) && is(d[0][1], 0) && is(d[1][0], 0) && is(d[1][1], 1);
    const bool turned = is(d[0][0], 0) && is(d[0][1], 1) && is(d[1][0], 1) && is(d[1][1], 0);
    if (!straight && !turned)
        return false;
    // One pixel centre meeting a texel centre brings them all, the steps being whole.
    // Off by less than a 512th of a texel, the filter's weights (eight bits) see none.
    constexpr double kCentreSlack = 1.0 / 512.0;
    // px and py lead from `a` to the centre of its own pixel; with `a` at (10.5, 20.5) and u 3.5,
    // px is 0 and the texel comes to 3.0, a whole number.
    const double px = std::floor(a[0]) + 0.5 - a[0], py = std::floor(a[1]) + 0.5 - a[1];
    for (int k = 0; k < 2; ++k)
    {
        const double texel = a[2 + k] + d[k][0] * px + d[k][1] * py - 0.5;
        if (std::fabs(texel - std::round(texel)) > kCentreSlack)
            return false;
    }
    return true;
}

bool StateCache::StagesGiveAlphaOne(bool vertexOne) const
{
    bool current = vertexOne;
    for (DWORD s = 0; s < 2; ++s)
    {
        const DWORD* st = m_states.stage[s];
        if (st[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            break;
        const auto* t = dynamic_cast<const GLTexture*>(m_states.textures[s]);
        // A stage with no GLTexture reads the white texture ApplyStages binds, so its alpha counts
        // as 1.
        const bool textureOne = !t || t->opaque;
        auto one = [&](DWORD arg) {
            switch (arg & D3DTA_SELECTMASK)
            {
            case D3DTA_TEXTURE:
                return textureOne;
            case D3DTA_CURRENT:
                return current;
            default:
                return vertexOne;
            }
        };
        const DWORD op = st[D3DTSS_ALPHAOP];
        if (op == D3DTOP_SELECTARG1)
            current = one(st[D3DTSS_ALPHAARG1]);
        else if (op == D3DTOP_SELECTARG2)
            current = one(st[D3DTSS_ALPHAARG2]);
        else if (op != D3DTOP_DISABLE)
            current = one(st[D3DTSS_ALPHAARG1]) && one(st[D3DTSS_ALPHAARG2]);
    }
    return current;
}

void StateCache::SetCombine(DWORD op, DWORD arg1, DWORD arg2, GLenum combine, GLenum source0, GLenum source1)
{
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        gl.glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        SetSource(combine, source0, arg1);
        break;
    case D3DTOP_SELECTARG2:
        gl.glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        SetSource(combine, source0, arg2);
        break;
    case D3DTOP_ADD:
        gl.glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD);
        SetSource(combine, source0, arg1);
        SetSource(combine, source1, arg2);
        break;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        // GL's "source 0 times source 2, plus source 1": arg1's alpha times arg2, plus arg1.
        gl.glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE_ADD_ATI);
        // source1 + 1 is the third source, since GL numbers SOURCE0..SOURCE2 in a row.
        SetSource(combine, source0, arg1 | D3DTA_ALPHAREPLICATE);
        SetSource(combine, source1, arg1);
        SetSource(combine, source1 + 1, arg2);
        break;
    // Any operation not listed is set up as a modulate of its two arguments.
    default:
        gl.glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
        SetSource(combine, source0, arg1);
        SetSource(combine, source1, arg2);
        break;
    }
}

void StateCache::SetSource(GLenum combine, GLenum source, DWORD arg)
{
    gl.glTexEnvi(GL_TEXTURE_ENV, source, TextureArg(arg));
    // A colour argument may read its alpha instead (alpha arguments always do).
    if (combine != GL_COMBINE_RGB)
        return;
    // Operand enums follow the same offsets as the sources, so GL_SOURCE2_RGB gives
    // GL_OPERAND2_RGB.
    const GLenum operand = GL_OPERAND0_RGB + (source - GL_SOURCE0_RGB);
    gl.glTexEnvi(GL_TEXTURE_ENV, operand, (arg & D3DTA_ALPHAREPLICATE) ? GL_SRC_ALPHA : GL_SRC_COLOR);
}

// Depth-write is listed only together with the depth test. A layered pass hides the alpha test and
// always shows a blend, since its shader does both; nothing at all gives "-".
std::string StateCache::AppliedText(bool layered) const
{
    std::string text;
    auto add = [&text](bool on, const char* name) {
        if (on)
            text += text.empty() ? name : std::string(" ") + name;
    };
    add(applied.depthTest, "depth-test");
    add(applied.depthWrite && applied.depthTest, "depth-write");
    add(applied.alphaTest && !layered, "alpha-test");
    add(applied.blend || layered, "blend");
    if (applied.sampling.texelForPixel)
        text += text.empty() ? "texel for pixel" : " texel for pixel";
    else if (applied.sampling.level >= 0)
        text += (text.empty() ? "level " : " level ") + std::to_string(applied.sampling.level);
    if (applied.copied)
        text += std::string(text.empty() ? "" : " ") + (applied.copiedByTriangles ? "copied by its triangles" : "copied");
    return text.empty() ? "-" : text;
}

} // namespace d3d8impl
