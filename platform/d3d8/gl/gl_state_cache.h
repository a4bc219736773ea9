// Inside the GL backend: the state cache. It turns the device's tables into GL state at
// each draw, leaving off a depth test, an alpha test or a blend that the draw's facts
// show cannot change a pixel, and keeps what it last gave GL (the viewport and
// transforms, the depth the depth buffer may hold at least) so that GL hears only of
// changes. It lets go of what it knows when GL's state is set behind it (a clear, a
// reset, a full-screen frame's bars) and of the depth floor at each present.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/gl_funcs.h"
#include "platform/d3d8/gl/gl_texture.h"

namespace d3d8impl {

// How every fragment of a draw samples a stage's texture: the one mip level they all
// read (-1 when not shown), and whether each reads level 0 texel for pixel, at a texel's
// centre. Filtering then weighs that one texel alone, so the nearest texel gives the
// same picture at a fraction of the rasteriser's work.
struct StageSampling
{
    int level = -1;
    bool texelForPixel = false;
};

// What a draw's vertices and textures prove about its fragments: whether each comes out
// with alpha exactly 1, and the window depths they lie between.
struct DrawFacts
{
    StageSampling sampling[2];
    bool opaque = false;
    bool depthKnown = false;
    float nearest = 0.0f;
    float farthest = 0.0f;
};

// Room left between a computed depth and one the depth buffer holds, well above the
// rounding of a 16-bit depth buffer.
constexpr float kDepthMargin = 1.0f / 4096.0f;

class StateCache
{
public:
    // `states` are the device's tables; `toWindow` maps a back-buffer rectangle (x, y from
    // the top, w, h) to window pixels.
    StateCache(const StateTables& states, const GLLink& link, std::function<SDL_Rect(int, int, int, int)> toWindow)
        : m_states(states), m_link(link), m_toWindow(std::move(toWindow))
    {
    }

    // The tests and blend the last draw left on in GL.
    struct Applied
    {
        bool depthTest = false, depthWrite = false, alphaTest = false, blend = false;
        bool copied = false; // a backdrop copied from the one kept
        bool copiedByTriangles = false; // its own triangles sampled the kept copy
        StageSampling sampling; // stage 0's
    } applied;

    // The depth buffer's content is no longer known (a present, a reset).
    void ForgetDepth() { m_depthFloor = -1.0f; }
    // GL's viewport was set behind the cache's back.
    void ForgetPlace() { m_placeApplied = false; }

    // Draws go into a texture (its rows run top-down in the driver, as Direct3D reads
    // them: the picture is turned over on the way) or to the window, with or without a
    // depth buffer to test and write.
    void SetTarget(bool texture, bool depthless)
    {
        m_textureTarget = texture;
        m_depthless = depthless;
        ForgetPlace();
    }

    // A clear of the whole depth buffer sets what it holds; one of a part of it may
    // only lower the floor.
    void NoteDepthClear(bool whole, float z);

    // The state a draw runs with. A depth test, an alpha test or a blend that the draw's
    // facts show cannot change a pixel is left off: the software rasteriser then takes
    // its opaque path for a picture that covers the screen. Decided first (a draw held
    // for the frame's opening is not applied), then applied.
    void DecideStates(const DrawFacts& facts);

    // The decided state given to GL.
    void ApplyStates(const DrawFacts& facts);

    // The facts of a draw over vertices `range` of the stream from `base`: the vertices'
    // smallest alpha and, with the depth test on, their window depths.
    DrawFacts MeasureDraw(const BYTE* base, size_t stride, const IndexRange& range) const;

    // How every fragment of the draw samples `stage`. The level is -1 when it is not
    // certain. The rasteriser picks the level nearest to log2 of the texels a pixel step
    // spans (rounding halves up); each triangle's mapping is affine here, so that span
    // is the same at each of its pixels. The rasteriser may measure the span exactly or
    // by the largest or the summed steps: the level must be the same under each, and
    // well clear of a rounding boundary. Texel for pixel: every triangle steps one texel
    // of level 0 a pixel along the window's axes (turned by quarter turns or mirrored at
    // most), and its pixel centres meet texel centres.
    StageSampling Sampling(DWORD stage, D3DPRIMITIVETYPE type, const BYTE* base, size_t stride, const BYTE* indices,
                           bool wide, UINT indexCount) const;

    // What the draw ran with in GL (a layered pass blends and tests in its shader).
    std::string AppliedText(bool layered) const;

private:
    // The viewport and the transforms go to GL only when they differ from the last
    // draw's: the driver works out its whole vertex stage again after every matrix load.
    void ApplyViewport();

    void ApplyDepth(const DrawFacts& facts);

    // A test of "nearer than what the buffer holds" passes for every fragment when even
    // the draw's farthest point is nearer than anything the buffer may hold.
    bool DepthTestCannotFail(const DrawFacts& facts) const;

    // Alpha test: a reference a quarter step above N gives "alpha > N" whether the
    // rasteriser rounds the reference to 8 bits or compares floats.
    void ApplyAlphaTest();

    bool AlphaTestCannotFail(const DrawFacts& facts) const;

    // "Alpha > 0" turns away only the fragments whose alpha is (nearly) 0, and a blend
    // that weighs the source by its alpha leaves the pixel as it was for those: with no
    // depth written, the test cannot change a pixel.
    bool AlphaTestChangesNothing(const DrawFacts& facts) const;

    bool BlendNeeded(const DrawFacts& facts) const;

    void ApplyBlend();

    // Culling: Direct3D culls the faces that wind the named way on screen.
    void ApplyCulling();

    // Texture stages 0 and 1 on GL units 0 and 1 (the textures are uploaded by then).
    void ApplyStages(const DrawFacts& facts);

    // Texels of level 0 a pixel step spans along each window axis, for a triangle's
    // corners (window x, y, texel u, v): d[coordinate][axis]. False for one without area.
    static bool TriangleSteps(const double (&a)[4], const double (&b)[4], const double (&c)[4], double (&d)[2][2]);

    // The level a triangle's pixels sample, given its steps, -1 when not certain.
    static int TriangleLevel(const double (&d)[2][2], int top);

    // Whether a triangle with corner `a` (window x, y, texel u, v) and steps `d` maps
    // pixel centres onto texel centres, a texel a pixel.
    static bool TexelForPixel(const double (&a)[4], const double (&d)[2][2]);

    // Whether the stages as ApplyStages sets them up end in alpha exactly 1, given
    // whether every vertex's alpha is 255: texture alpha, vertex alpha or their product.
    bool StagesGiveAlphaOne(bool vertexOne) const;

    static void SetCombine(DWORD op, DWORD arg1, DWORD arg2, GLenum combine, GLenum source0, GLenum source1);
    static void SetSource(GLenum combine, GLenum source, DWORD arg);

    const StateTables& m_states;
    const GLLink& m_link;
    std::function<SDL_Rect(int, int, int, int)> m_toWindow;
    // What ApplyViewport last gave GL (until something else sets the GL viewport).
    struct AppliedPlace
    {
        SDL_Rect window;
        D3DVIEWPORT8 viewport;
        D3DMATRIX projection, view, world;
    } m_place{};
    bool m_placeApplied = false;
    bool m_textureTarget = false;
    bool m_depthless = false;
    // The lowest depth any pixel of the depth buffer may hold: set by a clear of the
    // whole buffer, lowered by the draws that write depth; -1 while not known.
    float m_depthFloor = -1.0f;
};

} // namespace d3d8impl
