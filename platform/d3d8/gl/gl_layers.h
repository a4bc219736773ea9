// Keeps: the passes built (a program for each fragment source) and one pass's merged
// vertices, reused from draw to draw. Lets go: of the programs when the device goes
// (Release); a pass that fails to build turns composing off for good.
//
// Inside the GL backend: a draw made of layers (equal runs of triangles lying exactly on
// one another, each blended over the ones before) is composed in one shader pass, so the
// rasteriser shades each pixel once instead of once a layer. The scenes' drifting dust
// and light rays are drawn so: several screen-sized layers of a mostly clear picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/gl_funcs.h"

namespace d3d8impl {

// The n-th of a draw's indices, 16 or 32 bits wide.
inline UINT IndexAt(const BYTE* indices, bool wide, UINT n)
{
    uint32_t index = 0;
    std::memcpy(&index, indices + static_cast<size_t>(n) * (wide ? 4 : 2), wide ? 4 : 2);
    return index;
}

// Pixels kept in a texture (a frame's opening) that a pass composes its layers over, in
// place of blending them onto the back buffer: the texture coordinates under a fragment
// are (gl_FragCoord.xy - place.xy) * place.zw.
struct KeptUnder
{
    GLuint texture = 0;
    GLfloat place[4] = {};
};

// The draw after a layered one composed into its pass as one more layer: its vertices
// lie on the first layer's, vertex for vertex, with the same second coordinates (a mask
// read once for both); its own stage-0 picture is bound on unit kJoinedUnit, sampled as
// that stage asks. Its stages are its own, its render states the layers'.
struct JoinedLayer
{
    const StateTables* states = nullptr;
    const BYTE* base = nullptr;
    size_t stride = 0;
    const BYTE* indices = nullptr;
    bool wide = false;
};

// The texture unit of a joined layer's picture (the stages use 0 and 1, kept pixels 2).
constexpr GLint kJoinedUnit = 3;

// How a draw's indices fall into layers: `layers` runs of `indicesPerLayer` indices each,
// the n-th vertex of every run at the position of the n-th of the first.
struct LayerSplit
{
    UINT layers = 1;
    UINT indicesPerLayer = 0;
};

// The most layers one pass composes (two texture-coordinate pairs and a colour each).
constexpr UINT kLayersPerPass = 4;

class LayerComposer
{
public:
    ~LayerComposer();

    // The layers of a triangle list drawn with the states `s`; one layer when the states
    // are not ones a pass can compose (blends other than "over" and "add", stage
    // operations other than select and modulate, depth writes a later layer would fail
    // against), no run of triangles repeats, or a layer covers less than a sixteenth of
    // the viewport (too little to pay for a pass's program).
    LayerSplit Split(const StateTables& s, D3DPRIMITIVETYPE type, const BYTE* base, size_t stride,
                     const BYTE* indices, bool wide, UINT indexCount) const;

    // Draws the split's layers, at most kLayersPerPass a pass, with the stages' textures
    // already bound on units 0 and 1 and every other state applied: the blend and the
    // alpha test are done by the pass. False (nothing drawn) when the pass cannot be built.
    // With `under`, the one pass (kLayersPerPass layers at most) writes the kept pixels
    // with the layers composed over them, blending nothing.
    // With `joined` as well, that one more layer is composed last.
    bool Draw(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
              const LayerSplit& split, const KeptUnder* under = nullptr, const JoinedLayer* joined = nullptr);

    // Whether a draw of one quad with the states `s` can be composed as one layer (over
    // kept pixels, in place of putting them back and blending the quad onto them).
    bool ComposesOneQuad(const StateTables& s, D3DPRIMITIVETYPE type, UINT indexCount) const;

    // Whether `next` can join the pass of the layers split so over kept pixels: the same
    // triangles as one layer, the same second texture and coordinates and every render
    // state the same, room for one more layer in the pass, and a shared mask.
    bool Joins(const StateTables& s, const BYTE* base, size_t stride, const BYTE* indices, bool wide,
               const LayerSplit& split, const JoinedLayer& next, UINT nextIndexCount) const;

    // Frees the passes built (while the context is current).
    void Release();

private:
    GLuint Program(const StateTables& s, UINT layers, bool overKept, bool sharedSecond, const StateTables* joined);
    void DrawPass(const BYTE* base, size_t stride, const BYTE* indices, bool wide, const LayerSplit& split,
                  UINT first, UINT count, const JoinedLayer* joined);

    std::map<std::string, GLuint> m_programs; // by fragment source
    std::vector<BYTE> m_vertices;              // one pass's merged vertices
    bool m_broken = false;                     // a pass failed to build: never try again
};

} // namespace d3d8impl
