// Layered draws composed in one pass: the fixed-function stages of each layer spelled
// out in a fragment shader, the layers' alpha tests and blends applied in their order,
// and the result blended onto the back buffer once.
#include "platform/d3d8/gl/gl_layers.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d8/gl/gl_geometry.h"
#include "platform/d3d8/gl/gl_program.h"

namespace d3d8impl {
namespace {

// The merged vertex: the position, then per layer its two coordinate pairs and colour.
constexpr size_t kPositionBytes = 12, kLayerBytes = 20;
// Attribute slots: 0 is the position; layer k's coordinates at 1 + 2k, its colour next.
constexpr GLuint kFirstLayerAttribute = 1;
// The texture unit of kept pixels under a pass (the stages use 0 and 1).
constexpr GLint kKeptUnit = 2;

// An argument's source with its alpha replicated or not (a complemented one is not read).
DWORD ArgSource(DWORD arg)
{
    return arg & ~DWORD(D3DTA_ALPHAREPLICATE);
}

bool ComposableArg(DWORD arg)
{
    const DWORD source = ArgSource(arg);
    return source == D3DTA_DIFFUSE || source == D3DTA_CURRENT || source == D3DTA_TEXTURE;
}

bool ComposableOp(DWORD op, DWORD arg1, DWORD arg2)
{
    switch (op)
    {
    case D3DTOP_SELECTARG1: return ComposableArg(arg1);
    case D3DTOP_SELECTARG2: return ComposableArg(arg2);
    case D3DTOP_MODULATE: return ComposableArg(arg1) && ComposableArg(arg2);
    default: return false;
    }
}

// Whether a pass can do what the states ask of each layer.
bool ComposableStates(const StateTables& s)
{
    const DWORD* rs = s.render;
    // The source weighed by its alpha, or already premultiplied by it.
    const DWORD source = rs[D3DRS_SRCBLEND];
    if (!rs[D3DRS_ALPHABLENDENABLE] || (source != D3DBLEND_SRCALPHA && source != D3DBLEND_ONE) ||
        (rs[D3DRS_DESTBLEND] != D3DBLEND_INVSRCALPHA && rs[D3DRS_DESTBLEND] != D3DBLEND_ONE))
        return false;
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_GREATER)
        return false;
    // A layer lies exactly on the one before: with depth writes, only a test that passes
    // at equal depth gives every layer the first one's result.
    const DWORD z = rs[D3DRS_ZFUNC];
    if (rs[D3DRS_ZENABLE] && rs[D3DRS_ZWRITEENABLE] && z != D3DCMP_LESSEQUAL && z != D3DCMP_ALWAYS)
        return false;
    if (s.stage[0][D3DTSS_COLOROP] == D3DTOP_DISABLE)
        return false;
    for (DWORD st = 0; st < 2; ++st)
    {
        const DWORD* t = s.stage[st];
        if (st == 1 && t[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            break;
        if (!ComposableOp(t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2]))
            return false;
        if (t[D3DTSS_ALPHAOP] != D3DTOP_DISABLE &&
            !ComposableOp(t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2]))
            return false;
    }
    return true;
}

// Whether run `layer` of `perLayer` indices lies on the first run, vertex for vertex.
bool RunLiesOnFirst(const BYTE* base, size_t stride, const BYTE* indices, bool wide, UINT perLayer, UINT layer)
{
    for (UINT n = 0; n < perLayer; ++n)
        if (std::memcmp(base + IndexAt(indices, wide, n) * stride,
                        base + IndexAt(indices, wide, layer * perLayer + n) * stride, kPositionBytes) != 0)
            return false;
    return true;
}

// A stage argument in the shader's terms.
std::string ArgText(DWORD arg, DWORD stage, const char* part)
{
    const DWORD source = ArgSource(arg);
    const char* name = source == D3DTA_TEXTURE ? (stage ? "t1" : "t0") : source == D3DTA_CURRENT ? "cur" : "d";
    // With its alpha replicated, an argument gives its alpha in every colour channel.
    if ((arg & D3DTA_ALPHAREPLICATE) && std::strcmp(part, ".rgb") == 0)
        return std::string(name) + ".aaa";
    return std::string(name) + part;
}

std::string OpText(DWORD op, DWORD arg1, DWORD arg2, DWORD stage, const char* part)
{
    if (op == D3DTOP_SELECTARG1)
        return ArgText(arg1, stage, part);
    if (op == D3DTOP_SELECTARG2)
        return ArgText(arg2, stage, part);
    return ArgText(arg1, stage, part) + " * " + ArgText(arg2, stage, part);
}

// One layer's colour as GL_COMBINE makes it on units 0 and 1 ("cur" starts as the
// vertex colour, as GL_PREVIOUS does on unit 0). With `sharedSecond` every layer reads
// unit 1 at the same place (a mask over the screen): it is read once and handed in.
std::string LayerFunction(const StateTables& s, bool sharedSecond, const char* name = "Layer")
{
    std::string f = std::string("vec4 ") + name +
                    (sharedSecond ? "(vec4 t0, vec4 coords, vec4 d, vec4 t1)\n{\n    vec4 cur = d;\n"
                                  : "(vec4 t0, vec4 coords, vec4 d)\n{\n    vec4 cur = d;\n");
    for (DWORD st = 0; st < 2; ++st)
    {
        const DWORD* t = s.stage[st];
        if (st == 1 && t[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            break;
        if (st == 1 && !sharedSecond)
            f += "    vec4 t1 = texture2D(picture1, coords.zw);\n";
        const std::string alpha = t[D3DTSS_ALPHAOP] == D3DTOP_DISABLE
                                      ? std::string("cur.a")
                                      : OpText(t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], st, ".a");
        f += "    cur = vec4(" + OpText(t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], st, ".rgb") +
             ", " + alpha + ");\n";
    }
    return f + "    return cur;\n}\n";
}

// Whether a layer's alpha is its picture's alpha times something: where every layer's
// picture is clear, no layer can change the pixel.
bool AlphaScalesWithPicture(const StateTables& s)
{
    auto takes = [](const DWORD* t, DWORD arg) {
        switch (t[D3DTSS_ALPHAOP])
        {
        case D3DTOP_DISABLE: return arg == D3DTA_CURRENT;
        case D3DTOP_SELECTARG1: return t[D3DTSS_ALPHAARG1] == arg;
        case D3DTOP_SELECTARG2: return t[D3DTSS_ALPHAARG2] == arg;
        default: return t[D3DTSS_ALPHAARG1] == arg || t[D3DTSS_ALPHAARG2] == arg;
        }
    };
    const bool secondStage = s.stage[1][D3DTSS_COLOROP] != D3DTOP_DISABLE;
    return takes(s.stage[0], D3DTA_TEXTURE) && (!secondStage || takes(s.stage[1], D3DTA_CURRENT));
}

// The pass's fragment shader: each layer's alpha test, then "over" (or "add") onto the
// layers before; the result goes out premultiplied, with what is left of the back
// buffer's colour as alpha (or added). Over kept pixels it goes out composed onto them.
// A joined layer (its stages `joined`, its picture on its own unit) comes last.
std::string FragmentSource(const StateTables& s, UINT layers, bool overKept, bool sharedSecond,
                           const StateTables* joined)
{
    const DWORD* rs = s.render;
    const bool adds = rs[D3DRS_DESTBLEND] == D3DBLEND_ONE;
    const bool premultiplied = rs[D3DRS_SRCBLEND] == D3DBLEND_ONE;
    // "Alpha > N" as the fixed-function test reads it (a quarter step above N).
    const std::string ref = rs[D3DRS_ALPHATESTENABLE]
                                ? std::to_string((static_cast<double>(rs[D3DRS_ALPHAREF] & 0xff) + 0.25) / 255.0)
                                : std::string("-1.0");
    std::string f = "#version 120\nuniform sampler2D picture0;\nuniform sampler2D picture1;\n";
    if (overKept)
        f += "uniform sampler2D kept;\nuniform vec4 place;\n";
    const UINT all = layers + (joined ? 1 : 0);
    for (UINT k = 0; k < all; ++k)
        f += "varying vec4 coords" + std::to_string(k) + ";\nvarying vec4 colour" + std::to_string(k) + ";\n";
    f += LayerFunction(s, sharedSecond);
    if (joined)
        f += "uniform sampler2D joinedPicture;\n" + LayerFunction(*joined, true, "Joined");
    f += "void main()\n{\n";
    // Where no layer shows, the pixel keeps what lies under it.
    const std::string none =
        overKept ? "    {\n        gl_FragColor = under;\n        return;\n    }\n" : "        discard;\n";
    if (overKept)
        f += "    vec4 under = vec4(texture2D(kept, (gl_FragCoord.xy - place.xy) * place.zw).rgb, 1.0);\n";
    std::string clear;
    for (UINT k = 0; k < layers; ++k)
    {
        const std::string n = std::to_string(k);
        f += "    vec4 seen" + n + " = texture2D(picture0, coords" + n + ".xy);\n";
        clear += (k ? " && seen" : "seen") + n + ".a == 0.0";
    }
    const std::string last = std::to_string(layers);
    if (joined)
    {
        f += "    vec4 seen" + last + " = texture2D(joinedPicture, coords" + last + ".xy);\n";
        clear += " && seen" + last + ".a == 0.0";
    }
    // Most of a sparse picture is clear: those pixels end there. A rasteriser that
    // branches per block can skip the rest for a block whose pixels have all ended;
    // llvmpipe (Mesa 22.3) still runs it (the museum's dust costs the same without this).
    // (A premultiplied layer may add light where its alpha is nothing.)
    if (!premultiplied && AlphaScalesWithPicture(s) && (!joined || AlphaScalesWithPicture(*joined)))
        f += "    if (" + clear + ")\n" + none;
    f += "    vec3 p = vec3(0.0);\n    float left = 1.0;\n    bool shown = false;\n    vec4 c;\n";
    if (sharedSecond)
        f += "    vec4 second = texture2D(picture1, coords0.zw);\n";
    for (UINT k = 0; k < all; ++k)
    {
        const std::string n = std::to_string(k);
        f += std::string(k < layers ? "    c = Layer(seen" : "    c = Joined(seen") + n + ", coords" + n + ", colour" +
             n + (sharedSecond ? ", second" : "") + ");\n    if (c.a > " + ref + ")\n    {\n";
        const std::string weighed = premultiplied ? "c.rgb" : "c.rgb * c.a";
        f += adds ? "        p += " + weighed + ";\n"
                  : "        p = " + weighed + " + p * (1.0 - c.a);\n        left *= 1.0 - c.a;\n";
        f += "        shown = true;\n    }\n";
    }
    f += "    if (!shown)\n" + none;
    if (overKept)
        f += adds ? "    gl_FragColor = vec4(min(under.rgb + p, 1.0), 1.0);\n}\n"
                  : "    gl_FragColor = vec4(p + under.rgb * left, 1.0);\n}\n";
    else
        f += adds ? "    gl_FragColor = vec4(p, 0.0);\n}\n" : "    gl_FragColor = vec4(p, 1.0 - left);\n}\n";
    return f;
}

std::string VertexSource(UINT layers)
{
    std::string v = "#version 120\n";
    for (UINT k = 0; k < layers; ++k)
    {
        const std::string n = std::to_string(k);
        v += "attribute vec4 inCoords" + n + ";\nattribute vec4 inColour" + n + ";\nvarying vec4 coords" + n +
             ";\nvarying vec4 colour" + n + ";\n";
    }
    v += "void main()\n{\n    gl_Position = ftransform();\n";
    // The colour's bytes are B, G, R, A.
    for (UINT k = 0; k < layers; ++k)
    {
        const std::string n = std::to_string(k);
        v += "    coords" + n + " = inCoords" + n + ";\n    colour" + n + " = inColour" + n + ".zyxw;\n";
    }
    return v + "}\n";
}

// A pass is a program of its own, built and kept by the driver with its compiled code
// (about a megabyte): it pays for layers that cover much of the viewport (a scene's dust
// and rays), not for small ones (a totem's glow, a text's empty glyph).
// Whether unit 1 is read (stage 1 on) at the same coordinates by every layer of the
// split: each run's second coordinate pairs equal the first run's, vertex for vertex.
bool SecondCoordsShared(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                        const LayerSplit& split)
{
    if (s.stage[1][D3DTSS_COLOROP] == D3DTOP_DISABLE)
        return false;
    for (UINT k = 1; k < split.layers; ++k)
        for (UINT n = 0; n < split.indicesPerLayer; ++n)
            if (std::memcmp(base + IndexAt(indices, wide, n) * stride + 24,
                            base + IndexAt(indices, wide, k * split.indicesPerLayer + n) * stride + 24, 8) != 0)
                return false;
    return true;
}

bool WorthAPass(const StateTables& s, D3DPRIMITIVETYPE type, const BYTE* base, size_t stride, const BYTE* indices,
                bool wide, UINT indicesPerLayer)
{
    const double viewport = static_cast<double>(s.viewport.Width) * s.viewport.Height;
    return CoveredPixels(s, type, base, stride, indices, wide, indicesPerLayer) * 16.0 >= viewport;
}

} // namespace

LayerComposer::~LayerComposer() = default;

LayerSplit LayerComposer::Split(const StateTables& s, D3DPRIMITIVETYPE type, const BYTE* base, size_t stride,
                                const BYTE* indices, bool wide, UINT indexCount) const
{
    LayerSplit split{1, indexCount};
    const UINT triangles = indexCount / 3;
    if (m_broken || !gl.shaders || type != D3DPT_TRIANGLELIST || triangles < 2 || !ComposableStates(s))
        return split;
    for (UINT perLayer = 1; perLayer <= triangles / 2; ++perLayer)
    {
        if (triangles % perLayer != 0)
            continue;
        const UINT layers = triangles / perLayer;
        UINT k = 1;
        while (k < layers && RunLiesOnFirst(base, stride, indices, wide, 3 * perLayer, k))
            ++k;
        if (k == layers)
            return WorthAPass(s, type, base, stride, indices, wide, 3 * perLayer) ? LayerSplit{layers, 3 * perLayer}
                                                                                    : split;
    }
    return split;
}

bool LayerComposer::ComposesOneQuad(const StateTables& s, D3DPRIMITIVETYPE type, UINT indexCount) const
{
    return !m_broken && gl.shaders && type == D3DPT_TRIANGLELIST && indexCount == 6 && ComposableStates(s);
}

bool LayerComposer::Joins(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                          const LayerSplit& split, const JoinedLayer& next, UINT nextIndexCount) const
{
    const StateTables& n = *next.states;
    const bool sameDraw = nextIndexCount == split.indicesPerLayer && split.layers < kLayersPerPass &&
                          n.fvf == s.fvf && next.stride == stride && n.textures[1] == s.textures[1] &&
                          std::memcmp(n.render, s.render, sizeof s.render) == 0 &&
                          std::memcmp(n.stage[1], s.stage[1], sizeof s.stage[1]) == 0 &&
                          n.stage[0][D3DTSS_TEXCOORDINDEX] == s.stage[0][D3DTSS_TEXCOORDINDEX] &&
                          std::memcmp(&n.world, &s.world, sizeof s.world) == 0 &&
                          std::memcmp(&n.view, &s.view, sizeof s.view) == 0 &&
                          std::memcmp(&n.projection, &s.projection, sizeof s.projection) == 0 &&
                          std::memcmp(&n.viewport, &s.viewport, sizeof s.viewport) == 0 && ComposableStates(n) &&
                          SecondCoordsShared(s, base, stride, indices, wide, split);
    if (!sameDraw)
        return false;
    // Vertex for vertex: the position and the second coordinate pair.
    for (UINT k = 0; k < nextIndexCount; ++k)
    {
        const BYTE* mine = base + IndexAt(indices, wide, k) * stride;
        const BYTE* theirs = next.base + IndexAt(next.indices, next.wide, k) * stride;
        if (std::memcmp(mine, theirs, kPositionBytes) != 0 || std::memcmp(mine + 24, theirs + 24, 8) != 0)
            return false;
    }
    return true;
}

GLuint LayerComposer::Program(const StateTables& s, UINT layers, bool overKept, bool sharedSecond,
                              const StateTables* joined)
{
    const std::string fragment = FragmentSource(s, layers, overKept, sharedSecond, joined);
    auto found = m_programs.find(fragment);
    if (found != m_programs.end())
        return found->second;
    std::vector<std::pair<GLuint, std::string>> attributes;
    const UINT all = layers + (joined ? 1 : 0);
    for (UINT k = 0; k < all; ++k)
    {
        attributes.emplace_back(kFirstLayerAttribute + 2 * k, "inCoords" + std::to_string(k));
        attributes.emplace_back(kFirstLayerAttribute + 2 * k + 1, "inColour" + std::to_string(k));
    }
    const GLuint program = LinkProgram(VertexSource(all), fragment, attributes);
    if (!program)
    {
        m_broken = true;
        return 0;
    }
    gl.glUseProgram(program);
    gl.glUniform1i(gl.glGetUniformLocation(program, "picture0"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(program, "picture1"), 1);
    if (overKept)
        gl.glUniform1i(gl.glGetUniformLocation(program, "kept"), kKeptUnit);
    if (joined)
        gl.glUniform1i(gl.glGetUniformLocation(program, "joinedPicture"), kJoinedUnit);
    gl.glUseProgram(0);
    m_programs.emplace(fragment, program);
    return program;
}

bool LayerComposer::Draw(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                         const LayerSplit& split, const KeptUnder* under, const JoinedLayer* joined)
{
    if (under && split.layers > kLayersPerPass)
        return false;
    // Every pass is built first, so a failure leaves nothing drawn.
    std::vector<GLuint> programs;
    const bool sharedSecond = SecondCoordsShared(s, base, stride, indices, wide, split);
    if (joined && (!sharedSecond || split.layers >= kLayersPerPass))
        return false;
    for (UINT first = 0; first < split.layers; first += kLayersPerPass)
    {
        const GLuint program = Program(s, std::min(kLayersPerPass, split.layers - first), under != nullptr,
                                       sharedSecond, joined ? joined->states : nullptr);
        if (!program)
            return false;
        programs.push_back(program);
    }
    gl.glDisable(GL_ALPHA_TEST);
    if (under)
    {
        gl.glDisable(GL_BLEND);
        gl.glUseProgram(programs[0]);
        gl.glUniform4f(gl.glGetUniformLocation(programs[0], "place"), under->place[0], under->place[1],
                       under->place[2], under->place[3]);
        gl.glActiveTexture(GL_TEXTURE0 + kKeptUnit);
        gl.glBindTexture(GL_TEXTURE_2D, under->texture);
        gl.glActiveTexture(GL_TEXTURE0);
    }
    else
    {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_ONE, s.render[D3DRS_DESTBLEND] == D3DBLEND_ONE ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    for (size_t pass = 0; pass < programs.size(); ++pass)
    {
        const UINT first = static_cast<UINT>(pass) * kLayersPerPass;
        gl.glUseProgram(programs[pass]);
        DrawPass(base, stride, indices, wide, split, first, std::min(kLayersPerPass, split.layers - first), joined);
    }
    gl.glUseProgram(0);
    if (under)
    {
        gl.glActiveTexture(GL_TEXTURE0 + kKeptUnit);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glActiveTexture(GL_TEXTURE0);
    }
    return true;
}

// Merges layers first..first+count-1 into one vertex per index of a run and draws them.
void LayerComposer::DrawPass(const BYTE* base, size_t stride, const BYTE* indices, bool wide,
                             const LayerSplit& split, UINT first, UINT count, const JoinedLayer* joined)
{
    const UINT all = count + (joined ? 1 : 0);
    const size_t merged = kPositionBytes + kLayerBytes * all;
    m_vertices.resize(merged * split.indicesPerLayer);
    for (UINT n = 0; n < split.indicesPerLayer; ++n)
    {
        BYTE* out = m_vertices.data() + merged * n;
        std::memcpy(out, base + IndexAt(indices, wide, n) * stride, kPositionBytes);
        for (UINT k = 0; k < count; ++k)
        {
            const BYTE* vertex = base + IndexAt(indices, wide, (first + k) * split.indicesPerLayer + n) * stride;
            BYTE* layer = out + kPositionBytes + kLayerBytes * k;
            std::memcpy(layer, vertex + 16, 16); // both coordinate pairs
            std::memcpy(layer + 16, vertex + 12, 4); // the colour
        }
        if (joined)
        {
            const BYTE* vertex = joined->base + IndexAt(joined->indices, joined->wide, n) * joined->stride;
            BYTE* layer = out + kPositionBytes + kLayerBytes * count;
            std::memcpy(layer, vertex + 16, 16);
            std::memcpy(layer + 16, vertex + 12, 4);
        }
    }
    const GLsizei mergedStride = static_cast<GLsizei>(merged);
    // The fixed-function arrays may still point into another draw's vertices.
    gl.glDisableClientState(GL_COLOR_ARRAY);
    for (GLenum unit = 0; unit < 2; ++unit)
    {
        gl.glClientActiveTexture(GL_TEXTURE0 + unit);
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl.glClientActiveTexture(GL_TEXTURE0);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(3, GL_FLOAT, mergedStride, m_vertices.data());
    for (UINT k = 0; k < all; ++k)
    {
        const BYTE* layer = m_vertices.data() + kPositionBytes + kLayerBytes * k;
        const GLuint slot = kFirstLayerAttribute + 2 * k;
        gl.glEnableVertexAttribArray(slot);
        gl.glVertexAttribPointer(slot, 4, GL_FLOAT, GL_FALSE, mergedStride, layer);
        gl.glEnableVertexAttribArray(slot + 1);
        gl.glVertexAttribPointer(slot + 1, 4, GL_UNSIGNED_BYTE, GL_TRUE, mergedStride, layer + 16);
    }
    gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(split.indicesPerLayer));
    for (UINT k = 0; k < 2 * all; ++k)
        gl.glDisableVertexAttribArray(kFirstLayerAttribute + k);
}

void LayerComposer::Release()
{
    for (auto& entry : m_programs)
        gl.glDeleteProgram(entry.second);
    m_programs.clear();
}

} // namespace d3d8impl
