// CSpriteShape: the drawing primitive of every screen, panel, widget, bonus and
// background: one textured, coloured quad with position, size, rotation, blend
// mode, alpha fade, scale animation, an optional life time and texture frames.
// Held through CRefPtr by its owner and by the CSpriteList that updates, sorts
// and draws it; owners change the fields directly or through the setters.
#pragma once

#include "engine/MotionPath.h" // Vec3
#include "engine/RefPtr.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A texture coordinate pair, or a corner offset in quad widths and heights.
struct CUV
{
    float u;
    float v;
};

// Writes a quad's four corners (top-left, top-right, bottom-right, bottom-left) in one
// colour, with the same texture coordinates in both sets.
inline void WriteQuadVertices(CVertex* vertices, const Vec3 corners[4], uint32_t colour, const CUV uv[4])
{
    for (int i = 0; i < 4; ++i)
    {
        CVertex& v = vertices[i];
        v.x = corners[i].x;
        v.y = corners[i].y;
        v.z = corners[i].z;
        v.colour = colour;
        v.u = uv[i].u;
        v.v = uv[i].v;
        v.u2 = uv[i].u;
        v.v2 = uv[i].v;
    }
}

// A part of a quad: fractions of its width, across from corner 0 to corner 1, and of
// its height, down from corner 0 to corner 3.
struct CPiece
{
    float left, top, right, bottom;
};

// A rectangle of the screen: left and right edges, top and bottom heights (y up).
struct CScreenRect
{
    float left, top, right, bottom;

    // Whether it holds every pixel centre of the virtual screen at every window size: the
    // leftmost and top centres lie on the screen's edges, the others at least half a
    // pixel of the largest screen inside them.
    bool HoldsWholeScreen() const { return left <= -512.0f && right >= 511.5f && top >= 384.0f && bottom <= -383.5f; }
};

// The four vertices of a piece of a quad (corners top-left, top-right, bottom-right,
// bottom-left), every vertex value following bilinearly over the quad. Where the quad is
// a parallelogram in its positions and in its texture coordinates the piece shows
// exactly what the quad shows there.
void CutQuadPiece(const CVertex quad[4], const CPiece& piece, CVertex out[4]);

// Blend modes; tuning and form files name them by the filter keywords.
enum
{
    kBlendNormal = 0, // SRCALPHA, INVSRCALPHA
    kBlendAdd = 1,    // "ADD": SRCALPHA, ONE
    kBlendMul = 2,    // "MUL": ZERO, INVSRCCOLOR
    kBlendScreen = 3, // "SCREEN": ONE, INVSRCCOLOR
};

class CSpriteShape
{
public:
    CSpriteShape(float x, float y, float z, float width, float height, uint32_t colour,
                 CRefPtr<CTexture> texture, int blended);

    // The blend mode of a filter keyword, upper-cased first: "ADD" 1, "MUL" 2,
    // "SCREEN" 3, anything else 0.
    static int BlendModeFromFilter(const char* keyword);

    void SetColor(uint32_t argb);
    // Any mode outside 0..3 only stores the blended flag.
    void SetBlendMode(int blendedFlag, int mode);
    void SetScale(float sx, float sy);
    void SetRotation(float radians);
    void SetAxes(float rx, float ry, float rz, float ux, float uy, float uz, int normalise);
    // Alpha and alpha target both take the value; a running fade stays flagged.
    void SetAlpha(float value);
    void FadeTo(float target);
    void SetScaleTarget(float sx, float sy);

    // Frames hold four (u, v) corners: top-left, top-right, bottom-right, bottom-left.
    void SetFrameUV(int frame, float left, float top, float right, float bottom);
    void SetFrameUV4(int frame, float u0, float v0, float u1, float v1, float u2, float v2,
                     float u3, float v3);
    int AddFrame(float left, float top, float right, float bottom);
    int AddFrameUV4(float u0, float v0, float u1, float v1, float u2, float v2, float u3,
                    float v3);
    int FrameCount() const { return int(frames.size() / 4); }

    // Four corner offsets, in scaled-axis units, that replace the rectangle.
    void SetCorners(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                    float y3);

    // The per-frame step: life, spin, scale animation, fade, life fade.
    void Update(float dt);

    // Writes four vertices and six indices (base .. base + 3) for the quad.
    void WriteQuad(CVertex* vertices, uint16_t* indices, uint32_t base) const;

    // Rebuilds the scaled axes from the axes, the angle and the scale.
    void RebuildAxes();

    uint32_t colour;
    uint32_t colourRGB;
    float red, green, blue; // 0..255
    float baseAlpha;        // 0..255
    CRefPtr<CTexture> texture;
    std::vector<CUV> frames; // four per frame
    int32_t currentFrame;
    Vec3 position;
    float scaleX, scaleY;
    float angle;
    float offsetX, offsetY; // in quad widths and heights
    Vec3 right;
    Vec3 up;
    Vec3 scaledRight;
    Vec3 scaledUp;
    int32_t scaling;
    float targetScaleX, targetScaleY;
    float scaleSpeedX, scaleSpeedY;
    int32_t spinning;
    float spinSpeed;
    int32_t zOrder;
    int32_t blended;
    int32_t depthTest;
    int32_t zWrite;
    uint32_t srcBlend;
    uint32_t destBlend;
    float alpha;
    int32_t fading;
    float alphaTarget;
    float fadeSpeed;
    int32_t visible;
    int32_t layer;
    int32_t mortal;
    float life;
    int32_t lifeFade;
    float lifeFadeTime;
    std::vector<CUV> corners; // empty, or four (x, y) offsets
    // Nothing of the shape is drawn above this height (y up): its list cuts it there.
    float clipTop = kNoClipTop;
    // Where the picture can show, when its owner knows, as rectangles of the quad: the
    // list draws these parts in place of the whole (the rest would be transparent). Only
    // for an upright quad whose pieces keep exact corners (a leaning one is cut in
    // cells, below); empty: the cells, or the whole quad.
    std::vector<CPiece> pieces;
    // Where a frame's picture is opaque (found once from its alpha, by the list that
    // asks for it): a part of the quad, for the pixels (the texture's generation) and the
    // frame's corners it was found from; empty when none. The last few frames shown are
    // remembered, so a shape that flips between frames (an eye that blinks) reads its
    // picture's alpha back once, not at every flip.
    struct OpaquePart
    {
        uint64_t generation = 0;
        CUV frameCorners[4] = {};
        bool found = false;
        CPiece part{0.0f, 0.0f, 0.0f, 0.0f};
    };
    static constexpr size_t kOpaquePartsKept = 8;
    mutable std::vector<OpaquePart> opaqueParts; // newest last
    // The cells, row by row from the top-left corner, of a grid of `pieceColumns`
    // across the quad where its picture can show; empty, the whole quad is drawn. The
    // cells map the picture as the whole quad does only when its corners make a
    // parallelogram (a rectangle turned or scaled) and its frame is the whole texture.
    int32_t pieceColumns = 0;
    std::vector<uint8_t> pieceCells;

    // Appends the quad's shown cells (the whole quad when no cells are set), each run of
    // them along a row as one piece, cut at the clip height. A grid point is interpolated
    // alike for every piece that shares it, so the pieces meet along the grid's lines.
    void AppendPieces(const CVertex quad[4], std::vector<CVertex>& out) const;
};
