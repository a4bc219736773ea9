// The layers of the dust drawn into its tile: where the tile's pixels stand, the quads
// of each layer, and those quads followed from frame to frame.
#include "backgrounds/TileLayers.h"

#include <algorithm>
#include <cmath>

namespace scene {

namespace {

constexpr float kLayerUnitsAcross = 2.0f * kHalfWidth, kLayerUnitsDown = 2.0f * kHalfHeight;
// The layers' pieces are built this many pixels round the tile, so that they can follow
// their layers that far before they are built again (the museum's fastest layer moves
// a third of a pixel a second at 640 x 480).
constexpr int kMoveReach = 4;

} // namespace

float ShapeShiftX(int width) { return -kOffsetX * float(width) / kLayerUnitsAcross; }
float ShapeShiftY(int height) { return kOffsetY * float(height) / kLayerUnitsDown; }

void AppendQuadIndices(size_t first, std::vector<uint16_t>& indices)
{
    const uint16_t base = uint16_t(first);
    const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                              uint16_t(base + 3)};
    indices.insert(indices.end(), quad, quad + 6);
}

void AppendTileLayerQuad(const RepeatingLayer& layer, int tileWidth, int tileHeight, int width, int height, float z,
                         std::vector<CVertex>& vertices, std::vector<uint16_t>& indices)
{
    // Tile pixel (X, Y) stands for screen pixel (X, Y): the screen's layer reads its
    // centre at the fractions ((X + shift) / width, (Y + shift) / height) of its quad.
    // The tile's quad reaches a pixel past each edge, so that every centre lies inside.
    const float xs[2] = {-1.0f, float(tileWidth) + 1.0f}, ys[2] = {-1.0f, float(tileHeight) + 1.0f};
    const float shiftX = ShapeShiftX(width), shiftY = ShapeShiftY(height);
    const size_t first = vertices.size();
    for (const auto& corner : kQuadCorners)
    {
        const float x = xs[corner[0]], y = ys[corner[1]];
        const float fx = (x + shiftX) / float(width), fy = (y + shiftY) / float(height);
        CVertex v{};
        v.x = x * kLayerUnitsAcross / float(tileWidth) - kHalfWidth;
        v.y = kHalfHeight - y * kLayerUnitsDown / float(tileHeight);
        v.z = z;
        v.u = layer.offsetU + layer.acrossU * fx + layer.downU * fy;
        v.v = layer.offsetV + layer.acrossV * fx + layer.downV * fy;
        vertices.push_back(v);
    }
    AppendQuadIndices(first, indices);
}

void AppendTileLayerPieces(const RepeatingLayer& layer, const DustPieces& pieces, int tileWidth, int tileHeight,
                           int width, int height, float z, std::vector<CVertex>& vertices,
                           std::vector<uint16_t>& indices, int reach)
{
    // The tile and `reach` pixels round it as a screen of its own: the layer stretched to
    // repeat once over the tile, its pieces laid out as on that screen, then taken back
    // to the tile's own units and moved to where the tile's pixels read the screen's
    // samples.
    const float across = float(tileWidth) / float(width), down = float(tileHeight) / float(height);
    const float r = float(std::max(reach, 0));
    const float growX = (float(tileWidth) + 2.0f * r) / float(tileWidth);
    const float growY = (float(tileHeight) + 2.0f * r) / float(tileHeight);
    const float fromX = r / float(tileWidth), fromY = r / float(tileHeight);
    const RepeatingLayer onTile = {
        layer.offsetU - (layer.acrossU * fromX * across + layer.downU * fromY * down),
        layer.offsetV - (layer.acrossV * fromX * across + layer.downV * fromY * down),
        layer.acrossU * across * growX,
        layer.acrossV * across * growX,
        layer.downU * down * growY,
        layer.downV * down * growY};
    const size_t first = vertices.size();
    if (pieces.rects)
        AppendLayerPieces(onTile, *pieces.rects, pieces.width, pieces.height, nullptr, z, 0, 1.0f, vertices, indices);
    const float left = -kHalfWidth + kOffsetX, top = kHalfHeight + kOffsetY;
    const float moveX = -kOffsetX - ShapeShiftX(width) * kLayerUnitsAcross / float(tileWidth);
    const float moveY = -kOffsetY + ShapeShiftY(height) * kLayerUnitsDown / float(tileHeight);
    for (size_t i = first; i < vertices.size(); ++i)
    {
        vertices[i].x = left + (vertices[i].x - left) * growX - fromX * kLayerUnitsAcross + moveX;
        vertices[i].y = top - ((top - vertices[i].y) * growY - fromY * kLayerUnitsDown) + moveY;
    }
}

TileShift TileLayerShift(const RepeatingLayer& layer, float du, float dv, int tileWidth, int tileHeight, int width,
                         int height)
{
    const float across = float(tileWidth) / float(width), down = float(tileHeight) / float(height);
    const float au = layer.acrossU * across, av = layer.acrossV * across;
    const float bu = layer.downU * down, bv = layer.downV * down;
    const float det = au * bv - av * bu;
    if (det == 0.0f)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    // A texel at the tile's fractions (fx, fy) before is at (fx, fy) minus these after.
    const float fx = (du * bv - dv * bu) / det, fy = (au * dv - av * du) / det;
    return {-fx * kLayerUnitsAcross, fy * kLayerUnitsDown, -fx * float(tileWidth), -fy * float(tileHeight)};
}

bool TileLayerQuads::BuildKey::operator==(const BuildKey& o) const
{
    return tile.tileWidth == o.tile.tileWidth && tile.tileHeight == o.tile.tileHeight && tile.width == o.tile.width &&
           tile.height == o.tile.height && rects == o.rects && rectCount == o.rectCount;
}

void TileLayerQuads::Follow(const std::vector<RepeatingLayer>& layers, const DustPieces* pieces,
                            const TileGeometry& tile)
{
    const BuildKey key{tile, pieces ? pieces->rects : nullptr, pieces && pieces->rects ? pieces->rects->size() : 0};
    if (pieces && m_inPieces && key == m_key && MovePieces(layers))
        return;
    m_key = key;
    m_inPieces = pieces && BuildPieces(layers, *pieces);
    if (!m_inPieces)
        BuildWholeLayers(layers);
    ++m_builds;
}

void TileLayerQuads::Forget()
{
    m_inPieces = false;
    m_key = BuildKey{};
}

bool TileLayerQuads::BuildPieces(const std::vector<RepeatingLayer>& layers, const DustPieces& pieces)
{
    m_built.clear();
    m_indices.clear();
    m_builtLayers.clear();
    const TileGeometry& g = m_key.tile;
    for (const RepeatingLayer& layer : layers)
    {
        const size_t first = m_built.size();
        AppendTileLayerPieces(layer, pieces, g.tileWidth, g.tileHeight, g.width, g.height, 0.0f, m_built, m_indices,
                              kMoveReach);
        m_builtLayers.push_back({layer, first, m_built.size()});
        if (m_built.size() / 4 > pieces.mostQuads)
            return false;
    }
    m_vertices = m_built;
    return true;
}

// Moves each layer's quads by how far its offset moved since they were built; false
// when one moved past the reach they were built with, or turned.
bool TileLayerQuads::MovePieces(const std::vector<RepeatingLayer>& layers)
{
    if (layers.size() != m_builtLayers.size())
        return false;
    const TileGeometry& g = m_key.tile;
    std::vector<TileShift> shifts;
    for (size_t k = 0; k < layers.size(); ++k)
    {
        const RepeatingLayer& now = layers[k];
        const RepeatingLayer& then = m_builtLayers[k].layer;
        if (now.acrossU != then.acrossU || now.acrossV != then.acrossV || now.downU != then.downU ||
            now.downV != then.downV)
            return false;
        const TileShift shift = TileLayerShift(now, now.offsetU - then.offsetU, now.offsetV - then.offsetV,
                                               g.tileWidth, g.tileHeight, g.width, g.height);
        if (!(std::fabs(shift.across) <= float(kMoveReach)) || !(std::fabs(shift.down) <= float(kMoveReach)))
            return false;
        shifts.push_back(shift);
    }
    for (size_t k = 0; k < layers.size(); ++k)
        for (size_t i = m_builtLayers[k].first; i < m_builtLayers[k].end; ++i)
        {
            m_vertices[i].x = m_built[i].x + shifts[k].dx;
            m_vertices[i].y = m_built[i].y + shifts[k].dy;
        }
    return true;
}

void TileLayerQuads::BuildWholeLayers(const std::vector<RepeatingLayer>& layers)
{
    m_vertices.clear();
    m_indices.clear();
    m_built.clear();
    m_builtLayers.clear();
    const TileGeometry& g = m_key.tile;
    for (const RepeatingLayer& layer : layers)
        AppendTileLayerQuad(layer, g.tileWidth, g.tileHeight, g.width, g.height, 0.0f, m_vertices, m_indices);
}

} // namespace scene
