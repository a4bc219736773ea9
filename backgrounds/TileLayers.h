// The layers of a repeating dust picture drawn into a tile of one repeat: where the
// tile's pixels stand on the screen, the quads that draw a layer into the tile (whole,
// or as the pieces of its picture that hold motes), and those quads kept from frame to
// frame, built once round the tile and moved with their layers. The dust tile owns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "backgrounds/SceneParts.h"
#include "backgrounds/SparseCover.h"
#include "render/VertexBuffer.h"

namespace scene {

// The shift of the scene's shapes (half a unit left and up) in pixels of a viewport
// `width` pixels across (`height` down).
float ShapeShiftX(int width);
float ShapeShiftY(int height);

// The corners of a quad in the order the scenes draw them (top left, top right, bottom
// right, bottom left), as (right, down) steps; and the two triangles of the quad whose
// four vertices begin at `first`.
constexpr int kQuadCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
void AppendQuadIndices(size_t first, std::vector<uint16_t>& indices);

// The quad that draws a layer into the tile (the screen's projection stretched over the
// tile): each tile pixel reads the layer where the screen pixels it stands for read it.
void AppendTileLayerQuad(const RepeatingLayer& layer, int tileWidth, int tileHeight, int width, int height, float z,
                         std::vector<CVertex>& vertices, std::vector<uint16_t>& indices);

// The rectangles of the dust picture (`width` x `height` texels) that hold its motes,
// and the most quads worth drawing them as.
struct DustPieces
{
    const std::vector<TexelRect>* rects;
    int width, height;
    size_t mostQuads;
};

// The same as the quads of AppendTileLayerQuad, as the pieces of the layer's picture
// that fall on the tile or within `reach` pixels of it (those that moving the layer by
// up to that much brings onto it).
void AppendTileLayerPieces(const RepeatingLayer& layer, const DustPieces& pieces, int tileWidth, int tileHeight,
                           int width, int height, float z, std::vector<CVertex>& vertices,
                           std::vector<uint16_t>& indices, int reach = 0);

// How far the pieces of a layer on the tile move when its offset moves by (du, dv): in
// the screen's units of the tile's projection (dx, dy) and in the tile's pixels
// (across, down). The picture moves against its coordinates.
struct TileShift
{
    float dx, dy, across, down;
};
TileShift TileLayerShift(const RepeatingLayer& layer, float du, float dv, int tileWidth, int tileHeight, int width,
                         int height);

// A tile of `tileWidth` x `tileHeight` pixels standing for a viewport of `width` x
// `height`.
struct TileGeometry
{
    int tileWidth, tileHeight, width, height;
};

// The quads that draw the layers into the tile this frame, kept from frame to frame:
// the layers' pieces are built round the tile and moved with their layers until one has
// moved past that reach (or the tile, the pieces or a layer's turn changes); whole layers,
// a quad each, are built every frame.
class TileLayerQuads
{
public:
    // The quads for these layers: their pieces while they are not more than
    // `pieces->mostQuads`, else (or without pieces) whole layers.
    void Follow(const std::vector<RepeatingLayer>& layers, const DustPieces* pieces, const TileGeometry& tile);
    const std::vector<CVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint16_t>& Indices() const { return m_indices; }
    // Whether the quads are the layers' pieces (else whole layers).
    bool InPieces() const { return m_inPieces; }
    // How often the quads were built (between builds the pieces move).
    int Builds() const { return m_builds; }
    // The pieces are built again at the next Follow (the pictures may have changed).
    void Forget();

private:
    // A layer's pieces as built: the layer then and its quads' vertices in m_built.
    struct BuiltLayer
    {
        RepeatingLayer layer;
        size_t first, end;
    };
    // What the quads were built for.
    struct BuildKey
    {
        TileGeometry tile;
        const std::vector<TexelRect>* rects;
        size_t rectCount;
        bool operator==(const BuildKey& o) const;
    };

    bool BuildPieces(const std::vector<RepeatingLayer>& layers, const DustPieces& pieces);
    bool MovePieces(const std::vector<RepeatingLayer>& layers);
    void BuildWholeLayers(const std::vector<RepeatingLayer>& layers);

    // The layers' quads: as built, and moved to the layers' offsets now.
    std::vector<CVertex> m_built;
    std::vector<BuiltLayer> m_builtLayers;
    BuildKey m_key{};
    bool m_inPieces = false;
    std::vector<CVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    int m_builds = 0;
};

} // namespace scene
