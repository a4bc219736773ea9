// One repeat of the dust composed into a small picture, and that picture laid over the
// screen through the mask.
#include "backgrounds/DustTile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "backgrounds/MaskedDraw.h"
#include "backgrounds/TileCover.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/SharedBuffers.h"
#include "render/Texture.h"

namespace scene {

namespace {

constexpr float kScreenWidth = 2.0f * kHalfWidth, kScreenHeight = 2.0f * kHalfHeight;
// A tile past this size would cost more than it saves.
constexpr int kLargestTile = 2048;
constexpr float kWholeSlack = 1e-3f;
// The layers' pieces are built this many pixels round the tile, so that they can follow
// their layers that far before they are built again.
constexpr int kMoveReach = 4;
// The side in pixels of the cells the dust is laid over where its motes are (at most).
constexpr int kCoverCell = 8;
// The most vertices of the dust laid over its cells: one draw's indices reach no further.
constexpr size_t kMostScreenVertices = 65536;

// The shift of the scene's shapes (half a unit left and up) in pixels of the viewport.
float ShiftX(int width) { return -kOffsetX * float(width) / kScreenWidth; }
float ShiftY(int height) { return kOffsetY * float(height) / kScreenHeight; }

bool NearWhole(float v) { return std::fabs(v - std::round(v)) <= kWholeSlack; }

bool WholePixels(float v, int& out)
{
    if (!(v >= 1.0f && v <= float(kLargestTile)) || !NearWhole(v))
        return false;
    out = int(std::lround(v));
    return true;
}

void AppendQuadIndices(size_t first, std::vector<uint16_t>& indices)
{
    const uint16_t base = uint16_t(first);
    const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                              uint16_t(base + 3)};
    indices.insert(indices.end(), quad, quad + 6);
}

// The corners of a quad in the order the scenes draw them: top left, top right, bottom
// right, bottom left.
const int kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// The states a pass changes put back after it: the render states as the device holds
// them, the two stages' addressing and filters as the cache knows them (one it does not
// know is left as the pass set it), so that the draws after it sample as they did.
class KeptStates
{
public:
    KeptStates(CDevice& device, std::initializer_list<D3DRENDERSTATETYPE> states) : m_device(device)
    {
        for (D3DRENDERSTATETYPE s : states)
            if (m_renderCount < m_render.size())
                m_render[m_renderCount++] = {s, CurrentRenderState(device, s)};
        for (DWORD stage = 0; stage < 2; ++stage)
            for (size_t i = 0; i < kSampling.size(); ++i)
                m_sampling[stage][i] = device.stageState[stage][kSampling[i]];
    }
    ~KeptStates()
    {
        for (size_t i = 0; i < m_renderCount; ++i)
            m_device.SetRenderState(m_render[i].first, m_render[i].second);
        for (DWORD stage = 0; stage < 2; ++stage)
            for (size_t i = 0; i < kSampling.size(); ++i)
                if (m_sampling[stage][i] != kStateUnknown)
                    m_device.SetTextureStageState(stage, kSampling[i], m_sampling[stage][i]);
    }
    KeptStates(const KeptStates&) = delete;
    KeptStates& operator=(const KeptStates&) = delete;

private:
    static constexpr std::array<D3DTEXTURESTAGESTATETYPE, 4> kSampling = {D3DTSS_ADDRESSU, D3DTSS_ADDRESSV,
                                                                          D3DTSS_MAGFILTER, D3DTSS_MINFILTER};
    CDevice& m_device;
    std::array<std::pair<D3DRENDERSTATETYPE, DWORD>, 8> m_render{};
    size_t m_renderCount = 0;
    DWORD m_sampling[2][kSampling.size()] = {};
};

// Locks room for the quads in the shared buffers and copies them there, the indices
// counted from the first locked vertex; `firstVertex` and `firstIndex` say where.
HRESULT CopyQuads(const CRefPtr<CVertexBuffer>& vertexBuffer, const CRefPtr<CIndexBuffer>& indexBuffer,
                  const std::vector<CVertex>& vertices, const std::vector<uint16_t>& indices, DWORD& firstVertex,
                  DWORD& firstIndex)
{
    if (!vertexBuffer.IsValid() || !indexBuffer.IsValid())
        return D3DERR_INVALIDCALL;
    CVertex* lockedVertices = nullptr;
    uint16_t* lockedIndices = nullptr;
    const HRESULT hr = LockRun(*vertexBuffer, *indexBuffer, DWORD(vertices.size()), DWORD(indices.size()),
                               &lockedVertices, &lockedIndices);
    if (FAILED(hr))
        return hr;
    firstVertex = vertexBuffer->lockStart;
    firstIndex = indexBuffer->lockStart;
    std::copy(vertices.begin(), vertices.end(), lockedVertices);
    for (size_t i = 0; i < indices.size(); ++i)
        lockedIndices[i] = uint16_t(indices[i] + firstVertex);
    indexBuffer->Unlock();
    vertexBuffer->Unlock();
    return D3D_OK;
}

void DrawCopied(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                const CRefPtr<CIndexBuffer>& indexBuffer, DWORD firstVertex, DWORD firstIndex, size_t vertexCount,
                size_t indexCount)
{
    device.SetVertexShader(kVertexFormat);
    device.SetStreamSource(vertexBuffer);
    device.SetIndices(indexBuffer, 0);
    device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, firstVertex, UINT(vertexCount), firstIndex,
                                UINT(indexCount / 3));
}

// Stage 0 gives the picture's colour times its own alpha, and its alpha.
void SetPremultipliedStage(CDevice& d)
{
    d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
}

// Stage 0 the mask premultiplied (colour times alpha, and alpha), stage 1 the tile times
// that, read texel for pixel.
void SetTileOverMaskStages(CDevice& d)
{
    SetPremultipliedStage(d);
    SetTimesSecondTexture(d);
    d.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d.SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d.SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_POINT);
}

// Added dust the way the scene's light is added: stage 0 the tile, read texel for pixel,
// with the vertices' whole alpha, stage 1 times the mask as the light reads it; the
// colour weighed by the mask's alpha. The device composes it with the light drawn
// before it, on the same quad through the same mask, in one pass.
void SetAddedThroughMask(CDevice& d)
{
    SetMaskedStages(d);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    // The mask clamped across, as the light reads it: read alike, the two join one pass.
    d.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d.SetRenderState(D3DRS_ALPHAREF, 1);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
}

// Stage 0 gives its texture's alpha in every colour channel.
void SetAlphaAsColourStage(CDevice& d)
{
    d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

// Stage 0 for the dust's layers: the picture premultiplied, or, for white motes, its
// alpha alone in every channel (white times its cover).
void SetLayerStage(CDevice& d, bool white)
{
    SetPremultipliedStage(d);
    if (white)
        SetAlphaAsColourStage(d);
}

// Blended with the colour already premultiplied, "over" what lies there or added to it;
// no tests, no depth written.
void SetPremultipliedBlend(CDevice& d, DustBlend blend)
{
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d.SetRenderState(D3DRS_DESTBLEND, blend == DustBlend::kAdded ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
}

// The screen's rectangles (fractions across and down) where the cells show.
std::vector<std::array<float, 4>> ShownRects(const CoverGrid* cells)
{
    if (!cells || cells->Empty() || cells->Columns() <= 0 || cells->Rows() <= 0)
        return {{0.0f, 0.0f, 1.0f, 1.0f}};
    std::vector<std::array<float, 4>> rects;
    const float columns = float(cells->Columns()), rows = float(cells->Rows());
    for (const TexelRect& r : MergeCells(cells->Cells(), cells->Columns(), cells->Rows()))
        rects.push_back({float(r.x0) / columns, float(r.y0) / rows, float(r.x1) / columns, float(r.y1) / rows});
    return rects;
}

} // namespace

bool DustTileSize(float repeats, int width, int height, int& tileWidth, int& tileHeight)
{
    if (!(repeats > 0.0f) || width <= 0 || height <= 0)
        return false;
    const float period = kScreenWidth / repeats; // units of the screen, across and down
    return WholePixels(period * float(width) / kScreenWidth, tileWidth) &&
           WholePixels(period * float(height) / kScreenHeight, tileHeight) && tileWidth <= width &&
           tileHeight <= height;
}

bool LayerRepeatsOnTile(const RepeatingLayer& layer, int tileWidth, int tileHeight, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    const float across = float(tileWidth) / float(width), down = float(tileHeight) / float(height);
    return NearWhole(layer.acrossU * across) && NearWhole(layer.acrossV * across) &&
           NearWhole(layer.downU * down) && NearWhole(layer.downV * down);
}

void AppendTileLayerQuad(const RepeatingLayer& layer, int tileWidth, int tileHeight, int width, int height, float z,
                         std::vector<CVertex>& vertices, std::vector<uint16_t>& indices)
{
    // Tile pixel (X, Y) stands for screen pixel (X, Y): the screen's layer reads its
    // centre at the fractions ((X + shift) / width, (Y + shift) / height) of its quad.
    // The tile's quad reaches a pixel past each edge, so that every centre lies inside.
    const float xs[2] = {-1.0f, float(tileWidth) + 1.0f}, ys[2] = {-1.0f, float(tileHeight) + 1.0f};
    const float shiftX = ShiftX(width), shiftY = ShiftY(height);
    const size_t first = vertices.size();
    for (const auto& corner : kCorners)
    {
        const float x = xs[corner[0]], y = ys[corner[1]];
        const float fx = (x + shiftX) / float(width), fy = (y + shiftY) / float(height);
        CVertex v{};
        v.x = x * kScreenWidth / float(tileWidth) - kHalfWidth;
        v.y = kHalfHeight - y * kScreenHeight / float(tileHeight);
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
    const float moveX = -kOffsetX - ShiftX(width) * kScreenWidth / float(tileWidth);
    const float moveY = -kOffsetY + ShiftY(height) * kScreenHeight / float(tileHeight);
    for (size_t i = first; i < vertices.size(); ++i)
    {
        vertices[i].x = left + (vertices[i].x - left) * growX - fromX * kScreenWidth + moveX;
        vertices[i].y = top - ((top - vertices[i].y) * growY - fromY * kScreenHeight) + moveY;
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
    return {-fx * kScreenWidth, fy * kScreenHeight, -fx * float(tileWidth), -fy * float(tileHeight)};
}

void AppendTiledScreen(const CoverGrid* cells, int tileWidth, int tileHeight, int width, int height,
                       float maskBottom, float z, std::vector<CVertex>& vertices, std::vector<uint16_t>& indices)
{
    const float shiftX = ShiftX(width), shiftY = ShiftY(height);
    for (const auto& r : ShownRects(cells))
    {
        const size_t first = vertices.size();
        for (const auto& corner : kCorners)
        {
            const float fx = r[corner[0] ? 2 : 0], fy = r[corner[1] ? 3 : 1];
            // The vertex in the viewport's pixels, and the tile texel whose centre the
            // screen pixel centres read.
            const float x = fx * float(width) - shiftX, y = fy * float(height) - shiftY;
            CVertex v{};
            v.x = -kHalfWidth + kOffsetX + fx * kScreenWidth;
            v.y = kHalfHeight + kOffsetY - fy * kScreenHeight;
            v.z = z;
            v.u = fx;
            v.v = fy * maskBottom;
            v.u2 = (x + 0.5f) / float(tileWidth);
            v.v2 = (y + 0.5f) / float(tileHeight);
            vertices.push_back(v);
        }
        AppendQuadIndices(first, indices);
    }
}

bool DustTile::BuildKey::operator==(const BuildKey& o) const
{
    return tileWidth == o.tileWidth && tileHeight == o.tileHeight && width == o.width && height == o.height &&
           rects == o.rects && rectCount == o.rectCount;
}

void DustTile::SetMask(const CoverGrid& cells, float maskBottom)
{
    m_cells = cells;
    m_maskBottom = maskBottom;
    m_open.clear();
    m_screenStale = true;
}

void DustTile::SetCutToCells(bool on)
{
    m_screenStale = m_screenStale || on != m_cutToCells;
    m_cutToCells = on;
}

void DustTile::SetHidden(const std::vector<CScreenRect>& rects)
{
    auto same = [](const CScreenRect& a, const CScreenRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    if (rects.size() == m_hidden.size() && std::equal(rects.begin(), rects.end(), m_hidden.begin(), same))
        return;
    m_hidden = rects;
    m_open.clear();
    m_screenStale = true;
}

bool DustTile::Render(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                      const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& dust,
                      const std::vector<RepeatingLayer>& layers, float repeats, const DustPieces* pieces)
{
    m_ready = false;
    D3DVIEWPORT8 screen{};
    int tileWidth = 0, tileHeight = 0;
    if (!device.device || layers.empty() || !dust.IsValid() || FAILED(device.device->GetViewport(&screen)) ||
        !DustTileSize(repeats, int(screen.Width), int(screen.Height), tileWidth, tileHeight))
        return false;
    for (const RepeatingLayer& layer : layers)
        if (!LayerRepeatsOnTile(layer, tileWidth, tileHeight, int(screen.Width), int(screen.Height)))
            return false;
    FollowLayers(layers, pieces, tileWidth, tileHeight, int(screen.Width), int(screen.Height));
    if (!MakeTexture(device, tileWidth, tileHeight))
        return false;
    m_width = int(screen.Width);
    m_height = int(screen.Height);
    FindReachedCells();
    if (HoldsLayers(layers, *dust))
    {
        m_ready = true;
        return true;
    }
    m_drawnLayers.clear();
    if (FAILED(device.SetRenderTarget(m_texture)))
        return false;
    device.Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    const HRESULT drawn = DrawLayers(device, vertexBuffer, indexBuffer, dust);
    const HRESULT back = device.SetRenderTarget(CRefPtr<CTexture>());
    device.SetViewport(&screen);
    ++m_tileDraws;
    m_ready = SUCCEEDED(drawn) && SUCCEEDED(back);
    if (m_ready)
    {
        m_drawnLayers = layers;
        m_drawnTile = m_texture->Generation();
        m_drawnDust = dust->Generation();
        m_drawnWhite = m_white;
    }
    return m_ready;
}

bool DustTile::HoldsLayers(const std::vector<RepeatingLayer>& layers, const CTexture& dust) const
{
    auto same = [](const RepeatingLayer& a, const RepeatingLayer& b) {
        return a.offsetU == b.offsetU && a.offsetV == b.offsetV && a.acrossU == b.acrossU && a.acrossV == b.acrossV &&
               a.downU == b.downU && a.downV == b.downV;
    };
    return !m_drawnLayers.empty() && m_drawnTile == m_texture->Generation() && m_drawnDust == dust.Generation() &&
           m_drawnWhite == m_white && layers.size() == m_drawnLayers.size() &&
           std::equal(layers.begin(), layers.end(), m_drawnLayers.begin(), same);
}

// The layers' quads for this frame: the pieces built before, moved with their layers
// while none has moved further than the pieces built round the tile reach; else built
// again (whole layers, which are few, every frame).
void DustTile::FollowLayers(const std::vector<RepeatingLayer>& layers, const DustPieces* pieces, int tileWidth,
                            int tileHeight, int width, int height)
{
    const BuildKey key{tileWidth, tileHeight, width, height, pieces ? pieces->rects : nullptr,
                       pieces && pieces->rects ? pieces->rects->size() : 0};
    if (pieces && m_inPieces && key == m_builtKey && MovePieces(layers))
        return;
    m_builtKey = key;
    const bool wasInPieces = m_inPieces;
    m_inPieces = pieces && BuildPieces(layers, *pieces, key);
    m_screenStale = m_screenStale || m_inPieces != wasInPieces;
    if (!m_inPieces)
        BuildWholeLayers(layers, tileWidth, tileHeight, width, height);
    ++m_layerBuilds;
}

bool DustTile::BuildPieces(const std::vector<RepeatingLayer>& layers, const DustPieces& pieces, const BuildKey& key)
{
    m_built.clear();
    m_indices.clear();
    m_builtLayers.clear();
    for (const RepeatingLayer& layer : layers)
    {
        const size_t first = m_built.size();
        AppendTileLayerPieces(layer, pieces, key.tileWidth, key.tileHeight, key.width, key.height, 0.0f, m_built,
                              m_indices, kMoveReach);
        m_builtLayers.push_back({layer, first, m_built.size()});
        if (m_built.size() / 4 > pieces.mostQuads)
            return false;
    }
    m_vertices = m_built;
    return true;
}

// Moves each layer's quads by how far its offset moved since they were built; false
// when one moved past the reach they were built with, or turned.
bool DustTile::MovePieces(const std::vector<RepeatingLayer>& layers)
{
    if (layers.size() != m_builtLayers.size())
        return false;
    std::vector<TileShift> shifts;
    for (size_t k = 0; k < layers.size(); ++k)
    {
        const RepeatingLayer& now = layers[k];
        const RepeatingLayer& then = m_builtLayers[k].layer;
        if (now.acrossU != then.acrossU || now.acrossV != then.acrossV || now.downU != then.downU ||
            now.downV != then.downV)
            return false;
        const TileShift shift = TileLayerShift(now, now.offsetU - then.offsetU, now.offsetV - then.offsetV,
                                               m_builtKey.tileWidth, m_builtKey.tileHeight, m_builtKey.width,
                                               m_builtKey.height);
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

void DustTile::BuildWholeLayers(const std::vector<RepeatingLayer>& layers, int tileWidth, int tileHeight, int width,
                                int height)
{
    m_vertices.clear();
    m_indices.clear();
    m_built.clear();
    m_builtLayers.clear();
    for (const RepeatingLayer& layer : layers)
        AppendTileLayerQuad(layer, tileWidth, tileHeight, width, height, 0.0f, m_vertices, m_indices);
}

bool DustTile::MakeTexture(CDevice& device, int width, int height)
{
    if (m_texture.IsValid() && m_texture->texture && m_tileWidth == width && m_tileHeight == height)
        return true;
    LetTextureGo(device);
    m_texture = device.CreateRenderTexture(m_name, UINT(width), UINT(height));
    if (!m_texture.IsValid())
        return false;
    m_tileWidth = width;
    m_tileHeight = height;
    m_screenStale = true;
    return true;
}

HRESULT DustTile::DrawLayers(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                             const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& dust)
{
    DWORD firstVertex = 0, firstIndex = 0;
    const HRESULT hr = CopyQuads(vertexBuffer, indexBuffer, m_vertices, m_indices, firstVertex, firstIndex);
    if (FAILED(hr))
        return hr;
    const KeptStates kept(device, {D3DRS_CULLMODE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
                                   D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND});
    // Each layer "over" the ones before (or added to them), its colour times its cover:
    // the tile holds the layers' colour premultiplied and how much of what lies under
    // them they hide.
    SetLayerStage(device, m_white);
    device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    SetPremultipliedBlend(device, m_blend);
    device.SetTexture(0, dust);
    // Nothing on the second stage: neither the mask nor the tile itself is read.
    device.SetTexture(1, CRefPtr<CTexture>());
    DrawCopied(device, vertexBuffer, indexBuffer, firstVertex, firstIndex, m_vertices.size(), m_indices.size());
    SetTextureTimesDiffuse(device);
    return D3D_OK;
}

// The tile's cells the layers' pieces reach now: the screen is built again when they
// change (a mote moving into a cell or out of one). Whole layers reach every cell.
void DustTile::FindReachedCells()
{
    if (!m_cutToCells)
        return;
    const int cell = TileCoverCell(m_tileWidth, m_tileHeight, kCoverCell);
    std::vector<uint8_t> reached;
    if (m_inPieces && cell > 0)
        reached = ReachedTileCells(m_vertices, m_tileWidth, m_tileHeight, cell);
    if (cell == m_cell && reached == m_reached)
        return;
    if (cell != m_cell)
        m_open.clear();
    m_cell = cell;
    m_reached = std::move(reached);
    m_screenStale = true;
}

void DustTile::AppendScreen(bool masked, float z)
{
    const CoverGrid* mask = masked ? &m_cells : nullptr;
    if (!m_cutToCells || m_cell <= 0)
    {
        AppendTiledScreen(mask, m_tileWidth, m_tileHeight, m_width, m_height, m_maskBottom, z, m_screenVertices,
                          m_screenIndices);
        return;
    }
    if (m_open.empty())
        m_open = OpenScreenCells(mask, m_hidden, m_cell, m_width, m_height);
    // Where the motes are, when leaving out the rest pays for the quads it takes; else
    // every open cell.
    const std::vector<TexelRect> open =
        TiledCellRects({nullptr, &m_open, m_cell, m_tileWidth, m_tileHeight, m_width, m_height});
    std::vector<TexelRect> motes;
    if (!m_reached.empty())
        motes = TiledCellRects({&m_reached, &m_open, m_cell, m_tileWidth, m_tileHeight, m_width, m_height});
    const bool byMotes = !m_reached.empty() && 4 * motes.size() <= kMostScreenVertices &&
                         LayingCost(motes) < LayingCost(open);
    AppendTiledRects(byMotes ? motes : open, m_tileWidth, m_tileHeight, m_width, m_height, m_maskBottom, z,
                     m_screenVertices, m_screenIndices);
}

void DustTile::BuildScreen(bool masked, float z)
{
    const int key[4] = {m_width, m_height, m_tileWidth, m_tileHeight};
    if (!m_screenStale && masked == m_screenMasked && std::equal(key, key + 4, m_screenKey))
        return;
    if (masked != m_screenMasked)
        m_open.clear();
    m_screenVertices.clear();
    m_screenIndices.clear();
    AppendScreen(masked, z);
    // Added dust reads the tile on the first stage and the mask on the second, each
    // through its own coordinates, with the vertices' whole alpha.
    if (m_blend == DustBlend::kAdded)
        for (CVertex& v : m_screenVertices)
        {
            std::swap(v.u, v.u2);
            std::swap(v.v, v.v2);
            v.colour = 0xFFFFFFFFu;
        }
    std::copy(key, key + 4, m_screenKey);
    m_screenMasked = masked;
    m_screenStale = false;
}

HRESULT DustTile::Draw(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                       const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& mask, float z,
                       DWORD zWriteAfter)
{
    m_ready = false;
    // A mask gone from the device reads as white: then it hides nothing.
    BuildScreen(mask.IsValid() && mask->texture, z);
    if (m_screenVertices.empty())
    {
        device.SetRenderState(D3DRS_ZWRITEENABLE, zWriteAfter);
        return D3D_OK;
    }
    DWORD firstVertex = 0, firstIndex = 0;
    const HRESULT hr = CopyQuads(vertexBuffer, indexBuffer, m_screenVertices, m_screenIndices, firstVertex, firstIndex);
    if (FAILED(hr))
        return hr;
    {
        const KeptStates kept(device, {D3DRS_CULLMODE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHABLENDENABLE,
                                       D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHAREF});
        // Dust under the mask as the layers drawn one by one through it give it where
        // their motes do not meet: colour times the mask's colour and alpha, cover times
        // the mask's alpha (added dust: the layers' light summed, through the same mask,
        // added to what lies there).
        const bool added = m_blend == DustBlend::kAdded;
        if (!added)
            SetTileOverMaskStages(device);
        SetPremultipliedBlend(device, m_blend);
        if (added)
            SetAddedThroughMask(device);
        device.SetTexture(0, added ? m_texture : mask);
        device.SetTexture(1, added ? mask : m_texture);
        DrawCopied(device, vertexBuffer, indexBuffer, firstVertex, firstIndex, m_screenVertices.size(),
                   m_screenIndices.size());
    }
    device.SetRenderState(D3DRS_ZWRITEENABLE, zWriteAfter);
    SetTextureTimesDiffuse(device);
    return D3D_OK;
}

void DustTile::Release(CDevice& device)
{
    LetTextureGo(device);
    // The pictures may come back other than they were: the pieces are built again.
    m_inPieces = false;
    m_builtKey = BuildKey{};
}

void DustTile::LetTextureGo(CDevice& device)
{
    if (m_texture.IsValid())
        DropTexture(device, m_name.c_str(), m_texture);
    m_texture = CRefPtr<CTexture>();
    m_ready = false;
    m_tileWidth = m_tileHeight = 0;
    m_drawnLayers.clear();
}

} // namespace scene
