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
// The side in pixels of the cells the dust is laid over where its motes are (at most).
constexpr int kCoverCell = 8;
// Laid in pieces, "over" dust is not composed over the picture's kept pixels in one pass:
// the device puts those back first, a copy of the whole screen. A copied pixel costs far
// less than one of the dust's pass, but pieces that leave out only a few hundredths of
// the screen save less than the copy and the quads' own costs, which are guessed: they
// must leave out more than this share of the screen to be laid.
constexpr double kPutBackShare = 0.1;
// The most vertices of the dust laid over its cells: one draw's indices reach no further.
constexpr size_t kMostScreenVertices = 65536;

bool NearWhole(float v) { return std::fabs(v - std::round(v)) <= kWholeSlack; }

bool WholePixels(float v, int& out)
{
    if (!(v >= 1.0f && v <= float(kLargestTile)) || !NearWhole(v))
        return false;
    out = int(std::lround(v));
    return true;
}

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
// colour weighed by the mask's alpha: one more layer of the light's pass (a layer joining
// the pass, render/DeviceMerging.h).
void SetAddedThroughMask(CDevice& d)
{
    SetMaskedStages(d);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    // The mask clamped across, as the light reads it, and the light's render states
    // (render/DeviceMerging.h).
    d.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    SetMaskedPassStates(d, D3DBLEND_ONE);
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
    // A warm-up's frame draws nothing: the tile goes on holding what it held, drawn from
    // the quads it had, which it gets back after.
    if (device.WarmingUp())
    {
        const TileLayerQuads had = m_layers;
        const std::vector<RepeatingLayer> drawn = std::move(m_drawnLayers);
        const bool made = Compose(device, vertexBuffer, indexBuffer, dust, layers, pieces, screen, tileWidth, tileHeight);
        m_layers = had;
        m_drawnLayers = drawn;
        return made;
    }
    return Compose(device, vertexBuffer, indexBuffer, dust, layers, pieces, screen, tileWidth, tileHeight);
}

bool DustTile::Compose(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                       const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& dust,
                       const std::vector<RepeatingLayer>& layers, const DustPieces* pieces, const D3DVIEWPORT8& screen,
                       int tileWidth, int tileHeight)
{
    const bool wasInPieces = m_layers.InPieces();
    m_layers.Follow(layers, pieces, {tileWidth, tileHeight, int(screen.Width), int(screen.Height)});
    m_screenStale = m_screenStale || m_layers.InPieces() != wasInPieces;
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
    if (!device.WarmingUp())
        ++m_tileDraws;
    m_ready = SUCCEEDED(drawn) && SUCCEEDED(back);
    if (m_ready && !device.WarmingUp())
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
    const std::vector<CVertex>& vertices = m_layers.Vertices();
    const std::vector<uint16_t>& indices = m_layers.Indices();
    const HRESULT hr = CopyQuads(vertexBuffer, indexBuffer, vertices, indices, firstVertex, firstIndex);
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
    DrawCopied(device, vertexBuffer, indexBuffer, firstVertex, firstIndex, vertices.size(), indices.size());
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
    if (m_layers.InPieces() && cell > 0)
        reached = ReachedTileCells(m_layers.Vertices(), m_tileWidth, m_tileHeight, cell);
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
        AppendTiledScreen(mask, m_tileWidth, m_tileHeight, m_width, m_height, MaskBottomRead(), z, m_screenVertices,
                          m_screenIndices);
        return;
    }
    if (m_open.empty())
        m_open = OpenScreenCells(mask, m_hidden, m_cell, m_width, m_height);
    // Where the motes are, when leaving out the rest pays for the quads it takes; else
    // every open cell. Where neither pays, "over" dust goes over the whole screen in one
    // quad: right after the scene's picture the device composes that over the picture's
    // kept pixels in one pass (render/DeviceMerging.h), which costs less than putting
    // them back and blending the tile over the cells.
    const std::vector<TexelRect> open =
        TiledCellRects({nullptr, &m_open, m_cell, m_tileWidth, m_tileHeight, m_width, m_height});
    std::vector<TexelRect> motes;
    if (!m_reached.empty())
        motes = TiledCellRects({&m_reached, &m_open, m_cell, m_tileWidth, m_tileHeight, m_width, m_height});
    const double screen = double(m_width) * double(m_height);
    const double putBack = m_blend == DustBlend::kOver ? kPutBackShare * screen : 0.0;
    const double openCost = LayingCost(open) + putBack;
    const double wholeCost = m_blend == DustBlend::kOver ? screen : openCost;
    const bool byMotes = !m_reached.empty() && 4 * motes.size() <= kMostScreenVertices &&
                         LayingCost(motes) + putBack < std::min(openCost, wholeCost);
    if (!byMotes && wholeCost < openCost)
    {
        AppendTiledScreen(nullptr, m_tileWidth, m_tileHeight, m_width, m_height, MaskBottomRead(), z,
                          m_screenVertices, m_screenIndices);
        return;
    }
    AppendTiledRects(byMotes ? motes : open, m_tileWidth, m_tileHeight, m_width, m_height, MaskBottomRead(), z,
                     m_screenVertices, m_screenIndices);
}

void DustTile::BuildScreen(bool masked, float z)
{
    const int key[4] = {m_width, m_height, m_tileWidth, m_tileHeight};
    if (!m_screenStale && masked == m_screenMasked && MaskBottomRead() == m_screenMaskBottom &&
        std::equal(key, key + 4, m_screenKey))
        return;
    if (masked != m_screenMasked)
        m_open.clear();
    m_screenVertices.clear();
    m_screenIndices.clear();
    AppendScreen(masked, z);
    // The mask made at the screen's size lies in the top left corner of its texture, a
    // texel for each pixel: pixel i's centre reads texel i's (the quads stand where
    // ShapeShiftX and ShapeShiftY place them).
    if (m_screenMask.IsValid())
    {
        const float shiftX = ShapeShiftX(m_width), shiftY = ShapeShiftY(m_height);
        const float across = float(m_width) / m_screenMaskSpan[0], down = float(m_height) / m_screenMaskSpan[1];
        for (CVertex& v : m_screenVertices)
        {
            v.u = (v.u * float(m_width) - shiftX + 0.5f) / across;
            v.v = (v.v * float(m_height) - shiftY + 0.5f) / down;
        }
    }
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
    m_screenMaskBottom = MaskBottomRead();
    m_screenStale = false;
}

HRESULT DustTile::Draw(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                       const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& mask, float z,
                       DWORD zWriteAfter)
{
    m_ready = false;
    // A mask gone from the device reads as white: then it hides nothing.
    const bool masked = mask.IsValid() && mask->texture;
    const CRefPtr<CTexture>& maskRead = masked ? MaskRead(device, mask) : mask;
    BuildScreen(masked, z);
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
        device.SetTexture(0, added ? m_texture : maskRead);
        device.SetTexture(1, added ? maskRead : m_texture);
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
    LetScreenMaskGo(device);
    // The pictures may come back other than they were: the pieces are built again.
    m_layers.Forget();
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

const CRefPtr<CTexture>& DustTile::MaskRead(CDevice& device, const CRefPtr<CTexture>& mask)
{
    // "Added" dust reads the mask as the scene's light does (clamped across), with it.
    if (m_blend != DustBlend::kOver)
        return mask;
    const bool same = m_screenMaskOf == mask->Generation() && m_screenMaskKey[0] == m_width &&
                      m_screenMaskKey[1] == m_height && m_screenMaskOfBottom == m_maskBottom;
    if (same && (!m_screenMask.IsValid() || m_screenMask->texture))
        return m_screenMask.IsValid() ? m_screenMask : mask;
    LetScreenMaskGo(device);
    m_screenMaskOf = mask->Generation();
    m_screenMaskKey[0] = m_width;
    m_screenMaskKey[1] = m_height;
    m_screenMaskOfBottom = m_maskBottom;
    if (!MakeScreenMask(device, *mask))
        LetScreenMaskGo(device);
    m_screenStale = true;
    return m_screenMask.IsValid() ? m_screenMask : mask;
}

bool DustTile::MakeScreenMask(CDevice& device, const CTexture& mask)
{
    std::vector<uint32_t> texels;
    UINT maskWidth = 0, maskHeight = 0;
    if (m_width <= 0 || m_height <= 0 || !ReadTexels(mask, texels, maskWidth, maskHeight))
        return false;
    const std::vector<uint32_t> screen =
        MaskOnScreen(texels, int(maskWidth), int(maskHeight), m_width, m_height, m_maskBottom);
    m_screenMask = device.CreateWindowSizedTexture(m_name + "MaskOnScreen", UINT(m_width), UINT(m_height));
    D3DSURFACE_DESC made{};
    if (screen.empty() || !m_screenMask.IsValid() || !m_screenMask->texture ||
        FAILED(m_screenMask->texture->GetLevelDesc(0, &made)) || made.Width < UINT(m_width) ||
        made.Height < UINT(m_height))
        return false;
    // Made the screen's size, not rounded up (half the memory or less); a device that
    // rounds it up leaves the mask in the top left corner.
    m_screenMaskSpan[0] = float(m_width) / float(made.Width);
    m_screenMaskSpan[1] = float(m_height) / float(made.Height);
    return WriteTexels(*m_screenMask, screen, UINT(m_width), UINT(m_height));
}

void DustTile::LetScreenMaskGo(CDevice& device)
{
    if (m_screenMask.IsValid())
        DropTexture(device, (m_name + "MaskOnScreen").c_str(), m_screenMask);
    m_screenMask = CRefPtr<CTexture>();
}

} // namespace scene
