// The treasury's sun rays drawn through the mask into a small picture of the screen, and
// that picture laid over the screen with the dust's tile in one pass.
#include "backgrounds/TreasuryLight.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "backgrounds/MaskedDraw.h"
#include "backgrounds/SceneParts.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/SharedBuffers.h"
#include "render/Texture.h"

namespace scene {

namespace {

const char kLightName[] = "TreasuryLight";
constexpr DWORD kWriteColour = 0x7; // red, green and blue; alpha left as it is
constexpr DWORD kWriteAll = 0xf;

// The render states the light's passes change, put back as the device held them.
class KeptRenderStates
{
public:
    KeptRenderStates(CDevice& device, std::initializer_list<D3DRENDERSTATETYPE> states) : m_device(device)
    {
        for (D3DRENDERSTATETYPE s : states)
            if (m_count < m_states.size())
                m_states[m_count++] = {s, CurrentRenderState(device, s)};
    }
    ~KeptRenderStates()
    {
        for (size_t i = 0; i < m_count; ++i)
            m_device.SetRenderState(m_states[i].first, m_states[i].second);
    }
    KeptRenderStates(const KeptRenderStates&) = delete;
    KeptRenderStates& operator=(const KeptRenderStates&) = delete;

private:
    CDevice& m_device;
    std::array<std::pair<D3DRENDERSTATETYPE, DWORD>, 8> m_states{};
    size_t m_count = 0;
};

// Copies the quads into the shared buffers, indices from the first locked vertex.
HRESULT CopyQuads(CVertexBuffer& vertexBuffer, CIndexBuffer& indexBuffer, const CVertex* quads, size_t count)
{
    CVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    const HRESULT hr =
        LockRun(vertexBuffer, indexBuffer, DWORD(count * 4), DWORD(count * 6), &vertices, &indices);
    if (FAILED(hr))
        return hr;
    std::copy(quads, quads + count * 4, vertices);
    for (size_t i = 0; i < count; ++i)
        SetQuadIndices(indices + i * 6, vertexBuffer.lockStart + uint32_t(i * 4));
    indexBuffer.Unlock();
    vertexBuffer.Unlock();
    return D3D_OK;
}

// The `quad`-th of the `quads` copied last.
void DrawQuad(CDevice& device, const CVertexBuffer& vertexBuffer, const CIndexBuffer& indexBuffer, size_t quad,
              size_t quads)
{
    device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, vertexBuffer.lockStart, UINT(quads * 4),
                                indexBuffer.lockStart + UINT(quad * 6), 2);
}

// The light's two stages over the screen: the tile on the first, read texel for pixel,
// the light on the second: its colour plus its alpha (the mask's weight) times the tile.
void SetTileThroughLight(CDevice& d)
{
    d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR);
    d.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    d.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    d.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    d.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
}

// The states the scene's rays leave behind them: added, alpha-tested at 1, no culling.
void SetAddedAsTheRays(CDevice& d)
{
    SetMaskedPassStates(d, D3DBLEND_ONE);
}

} // namespace

bool MaskIsGrey(const CTexture& mask)
{
    std::vector<uint32_t> texels;
    UINT width = 0, height = 0;
    return ReadTexels(mask, texels, width, height) && std::all_of(texels.begin(), texels.end(), [](uint32_t t) {
               const uint32_t a = t >> 24;
               return ((t >> 16) & 255u) == a && ((t >> 8) & 255u) == a && (t & 255u) == a;
           });
}

void TreasuryLight::SetMask(const CRefPtr<CTexture>& mask)
{
    m_mask = mask;
    m_maskGrey = mask.IsValid() && MaskIsGrey(*mask);
    m_ready = false;
    m_weighed = false;
}

bool TreasuryLight::Render(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                           const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& rays,
                           const CVertex* sheets)
{
    m_ready = false;
    D3DVIEWPORT8 screen{};
    if (!m_maskGrey || !m_mask->texture || !rays.IsValid() || !rays->texture || !vertexBuffer.IsValid() ||
        !indexBuffer.IsValid() || !device.device || FAILED(device.device->GetViewport(&screen)) ||
        screen.Width == 0 || screen.Height == 0 ||
        !MakeTexture(device, LightWidth(int(screen.Width)), LightHeight(int(screen.Height))))
        return false;
    // Only this draws into the picture: a generation of it that this did not leave was
    // made again (a device reset), without the mask's weight.
    m_weighed = m_weighed && m_texture->Generation() == m_generation;
    if (FAILED(device.SetRenderTarget(m_texture)))
        return false;
    const HRESULT drawn = DrawSheets(device, vertexBuffer, indexBuffer, rays, sheets);
    const HRESULT back = device.SetRenderTarget(CRefPtr<CTexture>());
    device.SetViewport(&screen);
    m_generation = m_texture->Generation();
    m_ready = SUCCEEDED(drawn) && SUCCEEDED(back);
    m_weighed = m_weighed && m_ready;
    return m_ready;
}

bool TreasuryLight::MakeTexture(CDevice& device, int width, int height)
{
    if (m_texture.IsValid() && m_texture->texture && m_width == width && m_height == height)
        return true;
    Release(device);
    m_texture = device.CreateRenderTexture(kLightName, UINT(width), UINT(height));
    m_weighed = false;
    if (!m_texture.IsValid())
        return false;
    m_width = width;
    m_height = height;
    return true;
}

HRESULT TreasuryLight::DrawSheets(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                                  const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& rays,
                                  const CVertex* sheets)
{
    // One quad: the first sheet's coordinates first, the second's second; before it, for
    // a new picture, the mask's coordinates on both.
    CVertex quads[8];
    for (size_t c = 0; c < 4; ++c)
    {
        quads[c] = sheets[c];
        quads[c].colour = 0xFFFFFFFFu;
        quads[c].u2 = sheets[4 + c].u;
        quads[c].v2 = sheets[4 + c].v;
        quads[4 + c] = quads[c];
        quads[4 + c].u = quads[4 + c].u2 = sheets[c].u2;
        quads[4 + c].v = quads[4 + c].v2 = sheets[c].v2;
    }
    const HRESULT hr = CopyQuads(*vertexBuffer, *indexBuffer, quads, 2);
    if (FAILED(hr))
        return hr;
    const KeptRenderStates kept(device, {D3DRS_CULLMODE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
                                         D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND,
                                         D3DRS_COLORWRITEENABLE});
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device.SetVertexShader(kVertexFormat);
    device.SetStreamSource(vertexBuffer);
    device.SetIndices(indexBuffer, 0);
    // Both stages read clamped across and wrapped down, as the scene's rays read.
    for (DWORD stage = 0; stage < 2; ++stage)
    {
        device.SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device.SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        device.SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
    }
    if (!m_weighed)
        DrawWeight(device, *vertexBuffer, *indexBuffer);
    // The two sheets added up, times the mask's weight already in the picture's alpha,
    // which stays.
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device.SetRenderState(D3DRS_COLORWRITEENABLE, kWriteColour);
    device.SetTexture(0, rays);
    device.SetTexture(1, rays);
    DrawQuad(device, *vertexBuffer, *indexBuffer, 0, 2);
    device.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    SetTextureTimesDiffuse(device);
    return D3D_OK;
}

void TreasuryLight::DrawWeight(CDevice& device, const CVertexBuffer& vertexBuffer, const CIndexBuffer& indexBuffer)
{
    // The mask's alpha times its colour (the same for a grey mask) into the alpha, once
    // for each new picture: the rays' pass never writes it.
    SetMaskedStages(device);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device.SetRenderState(D3DRS_COLORWRITEENABLE, kWriteAll);
    device.SetTexture(0, m_mask);
    device.SetTexture(1, m_mask);
    DrawQuad(device, vertexBuffer, indexBuffer, 1, 2);
    m_weighed = !device.WarmingUp(); // a warm-up's draw puts no weight in
}

HRESULT TreasuryLight::Draw(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                            const CRefPtr<CIndexBuffer>& indexBuffer, const CRefPtr<CTexture>& tile,
                            const CVertex* screen, DWORD zWriteAfter)
{
    m_ready = false;
    D3DVIEWPORT8 viewport{};
    if (!tile.IsValid() || !device.device || FAILED(device.device->GetViewport(&viewport)) || viewport.Width == 0 ||
        viewport.Height == 0)
        return D3DERR_INVALIDCALL;
    // Each screen pixel reads the centre of the tile texel and of the light texel that
    // stand for it: the fraction of the viewport at a corner, in texels of each.
    m_screen.assign(screen, screen + 4);
    const float width = float(viewport.Width), height = float(viewport.Height);
    const float tileWidth = float(tile->desc.Width), tileHeight = float(tile->desc.Height);
    for (CVertex& v : m_screen)
    {
        const float across = (v.x + kHalfWidth) / (2.0f * kHalfWidth), down = (kHalfHeight - v.y) / (2.0f * kHalfHeight);
        v.colour = 0xFFFFFFFFu;
        v.u = (across * width + 0.5f) / tileWidth;
        v.v = (down * height + 0.5f) / tileHeight;
        v.u2 = across + 0.5f / float(m_width);
        v.v2 = down + 0.5f / float(m_height);
    }
    m_pieces.clear();
    for (const CPiece& piece : PiecesOpen(m_screen.data(), m_hidden))
    {
        m_pieces.resize(m_pieces.size() + 4);
        CutQuadPiece(m_screen.data(), piece, &m_pieces[m_pieces.size() - 4]);
    }
    const size_t quads = m_pieces.size() / 4;
    if (quads == 0)
        return D3D_OK;
    const HRESULT hr = CopyQuads(*vertexBuffer, *indexBuffer, m_pieces.data(), quads);
    if (FAILED(hr))
        return hr;
    DWORD sampling[2][4] = {};
    const D3DTEXTURESTAGESTATETYPE kinds[4] = {D3DTSS_ADDRESSU, D3DTSS_ADDRESSV, D3DTSS_MAGFILTER, D3DTSS_MINFILTER};
    for (DWORD stage = 0; stage < 2; ++stage)
        for (size_t k = 0; k < 4; ++k)
            sampling[stage][k] = device.stageState[stage][kinds[k]];
    SetTileThroughLight(device);
    SetAddedAsTheRays(device);
    device.SetTexture(0, tile);
    device.SetTexture(1, m_texture);
    device.SetVertexShader(kVertexFormat);
    device.SetStreamSource(vertexBuffer);
    device.SetIndices(indexBuffer, 0);
    device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, vertexBuffer->lockStart, UINT(quads * 4), indexBuffer->lockStart,
                                UINT(quads * 2));
    device.SetRenderState(D3DRS_ZWRITEENABLE, zWriteAfter);
    for (DWORD stage = 0; stage < 2; ++stage)
        for (size_t k = 0; k < 4; ++k)
            if (sampling[stage][k] != kStateUnknown)
                device.SetTextureStageState(stage, kinds[k], sampling[stage][k]);
    device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    SetTextureTimesDiffuse(device);
    return D3D_OK;
}

std::vector<CPiece> PiecesOpen(const CVertex quad[4], const std::vector<CScreenRect>& hidden)
{
    // A hidden rectangle loses this much at each edge (more than a pixel of the
    // narrowest screen), so that the pieces reach under what hides the rest.
    constexpr float kInset = 2.0f;
    const std::vector<CPiece> whole{CPiece{0.0f, 0.0f, 1.0f, 1.0f}};
    const bool upright = quad[0].y == quad[1].y && quad[2].y == quad[3].y && quad[0].x == quad[3].x &&
                         quad[1].x == quad[2].x && quad[1].x != quad[0].x && quad[3].y != quad[0].y;
    if (!upright || hidden.empty())
        return whole;
    const float left = std::min(quad[0].x, quad[1].x), right = std::max(quad[0].x, quad[1].x);
    const float bottom = std::min(quad[0].y, quad[3].y), top = std::max(quad[0].y, quad[3].y);
    std::vector<CScreenRect> inside;
    std::vector<float> rows{top, bottom};
    for (const CScreenRect& h : hidden)
    {
        const CScreenRect r{std::max(h.left + kInset, left), std::min(h.top - kInset, top),
                            std::min(h.right - kInset, right), std::max(h.bottom + kInset, bottom)};
        if (r.right <= r.left || r.top <= r.bottom)
            continue;
        inside.push_back(r);
        rows.push_back(r.top);
        rows.push_back(r.bottom);
    }
    if (inside.empty())
        return whole;
    std::sort(rows.begin(), rows.end(), std::greater<float>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Fractions of the quad, along its first edge and down its last.
    const auto s = [&](float x) { return (x - quad[0].x) / (quad[1].x - quad[0].x); };
    const auto t = [&](float y) { return (y - quad[0].y) / (quad[3].y - quad[0].y); };
    std::vector<CPiece> pieces;
    for (size_t k = 0; k + 1 < rows.size(); ++k)
    {
        const float bandTop = rows[k], bandBottom = rows[k + 1];
        std::vector<std::pair<float, float>> shut;
        for (const CScreenRect& r : inside)
            if (r.top >= bandTop && r.bottom <= bandBottom)
                shut.emplace_back(r.left, r.right);
        std::sort(shut.begin(), shut.end());
        float from = left;
        auto open = [&](float to) {
            if (to > from)
                pieces.push_back(CPiece{std::min(s(from), s(to)), std::min(t(bandTop), t(bandBottom)),
                                        std::max(s(from), s(to)), std::max(t(bandTop), t(bandBottom))});
        };
        for (const auto& span : shut)
        {
            open(span.first);
            from = std::max(from, span.second);
        }
        open(right);
    }
    return pieces;
}

void TreasuryLight::Release(CDevice& device)
{
    if (m_texture.IsValid())
        DropTexture(device, kLightName, m_texture);
    m_texture = CRefPtr<CTexture>();
    m_width = m_height = 0;
    m_ready = false;
}

} // namespace scene
