// The treasury's dust drawn through a texture of its own. The dust layers repeat over
// the screen every 1024 / DustSizeFactor virtual units both ways, so one repeat of all
// of them, added up in a small texture (the tile), holds the dust of the whole screen:
// one quad then adds the tile, read texel for pixel and repeated, times the mask, in
// place of the thousands of small pieces the layers' motes take. The tile is drawn
// before the frame's first draw; where the device has no render targets, the dust is
// not added (DustAdd 0) or a repeat is no whole number of pixels, the pieces stay.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "backgrounds/BackgroundTreasury.h"
#include "backgrounds/MaskedDraw.h"
#include "engine/Log.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/SharedBuffers.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"

// Named, so that no file-local name meets another file's in a unity build.
namespace treasury_tile
{
const float kTileQuadZ = 989.0f; // the scene's own geometry lies at 999 - 10
// The virtual screen's corners (top-left, top-right, bottom-right, bottom-left), as the
// dust layers' quads lie, and the mask's coordinates at them.
const float kScreenX[4] = {-512.5f, 511.5f, 511.5f, -512.5f}, kScreenY[4] = {384.5f, 384.5f, -383.5f, -383.5f};
const float kMaskU[4] = {0.0f, 1.0f, 1.0f, 0.0f}, kMaskV[4] = {0.0f, 0.0f, 0.75f, 0.75f};

// A whole number of pixels (within float rounding), or 0.
int WholePixels(float pixels)
{
    const float whole = std::round(pixels);
    return whole >= 1.0f && std::fabs(pixels - whole) < 1e-3f ? int(whole) : 0;
}

// The projection that puts, into a target of tileW x tileH pixels, what `projection`
// puts at the viewport's pixels (x mod tileW, y mod tileH) of its first tileW x tileH.
D3DMATRIX TileProjection(const D3DMATRIX& projection, float viewW, float viewH, float tileW, float tileH)
{
    const float a = viewW / tileW, b = viewH / tileH;
    D3DMATRIX fit{};
    fit._11 = a;
    fit._22 = b;
    fit._33 = 1.0f;
    fit._41 = a - 1.0f;
    fit._42 = 1.0f - b;
    fit._44 = 1.0f;
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out.m[r][c] += projection.m[r][k] * fit.m[k][c];
    return out;
}

// The states the dust's passes change, as the device's caches hold them, put back
// after them (a value the cache does not know is left as the passes set it): the
// sampling the scene's draws inherit stays theirs.
class KeptStates
{
public:
    explicit KeptStates(CDevice& d) : device(d)
    {
        for (size_t i = 0; i < std::size(kRender); ++i)
            render[i] = d.renderState[kRender[i]];
        for (DWORD s = 0; s < 2; ++s)
            for (size_t i = 0; i < std::size(kStage); ++i)
                stage[s][i] = d.stageState[s][kStage[i]];
    }
    ~KeptStates()
    {
        for (size_t i = 0; i < std::size(kRender); ++i)
            if (render[i] != kStateUnknown)
                device.SetRenderState(kRender[i], render[i]);
        for (DWORD s = 0; s < 2; ++s)
            for (size_t i = 0; i < std::size(kStage); ++i)
                if (stage[s][i] != kStateUnknown)
                    device.SetTextureStageState(s, kStage[i], stage[s][i]);
    }

private:
    static constexpr D3DRENDERSTATETYPE kRender[] = {D3DRS_ALPHATESTENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
                                                     D3DRS_DESTBLEND,       D3DRS_ALPHAREF,         D3DRS_CULLMODE};
    static constexpr D3DTEXTURESTAGESTATETYPE kStage[] = {
        D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,   D3DTSS_ALPHAARG1,
        D3DTSS_ALPHAARG2, D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,  D3DTSS_MAGFILTER, D3DTSS_MINFILTER};
    CDevice& device;
    DWORD render[std::size(kRender)];
    DWORD stage[2][std::size(kStage)];
};

// Adds the source weighed by its alpha, as the scene's light always is.
void SetAddedDust(CDevice& d)
{
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}
} // namespace treasury_tile

void CBackgroundTreasury::PrepareDust()
{
    tileDrawn = false;
    if (!device.IsValid() || !device->device || !vertexBuffer.IsValid() || !indexBuffer.IsValid() ||
        vertices.size() < 8)
        return;
    const bool dust = dustThroughTile && settings.dustAdd && settings.dustLayers > 0 && textures[1].IsValid() &&
                      textures[1]->texture && textures[2].IsValid() && textures[2]->texture;
    D3DMATRIX projection{};
    IDirect3DDevice8* d = device->device;
    if (!dust || FAILED(d->GetViewport(&dustViewport)) || FAILED(d->GetTransform(D3DTS_PROJECTION, &projection)))
        return;
    {
        treasury_tile::KeptStates kept(*device);
        tileDrawn = DrawDustTile(dustViewport, projection);
    }
    if (FAILED(device->SetRenderTarget(CRefPtr<CTexture>())))
    {
        LogText("The treasury's dust could not go back to the screen\n");
        tileDrawn = false;
    }
    d->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetViewport(&dustViewport);
}

// A render texture of the size asked, made again when the size changed; false when the
// device has none or draws cannot go into it.
bool CBackgroundTreasury::MakeTarget(CRefPtr<CTexture>& target, const char* name, UINT width, UINT height)
{
    if (!target.IsValid() || target->desc.Width != width || target->desc.Height != height)
    {
        auto& list = device->textures;
        list.erase(std::remove(list.begin(), list.end(), target), list.end());
        target = device->CreateRenderTexture(name, width, height);
    }
    return target.IsValid() && target->texture && SUCCEEDED(device->SetRenderTarget(target));
}

// Locks a run of the shared buffers for the vertices and indices (counted from the
// first vertex) and draws them as a triangle list.
void CBackgroundTreasury::DrawRun(const CVertex* first, size_t vertexCount, const uint16_t* indices,
                                  size_t indexCount)
{
    CVertex* v = nullptr;
    uint16_t* i = nullptr;
    if (FAILED(LockRun(*vertexBuffer, *indexBuffer, DWORD(vertexCount), DWORD(indexCount), &v, &i)))
        return;
    std::copy(first, first + vertexCount, v);
    const uint32_t base = vertexBuffer->lockStart;
    for (size_t k = 0; k < indexCount; ++k)
        i[k] = uint16_t(indices[k] + base);
    vertexBuffer->Unlock();
    indexBuffer->Unlock();
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, base, UINT(vertexCount), indexBuffer->lockStart,
                                 UINT(indexCount / 3));
}

// One repeat of every dust layer, added up over black: each texel the sum of the
// layers' colour times alpha at the screen pixels it stands for.
bool CBackgroundTreasury::DrawDustTile(const D3DVIEWPORT8& viewport, const D3DMATRIX& projection)
{
    const float repeat = 1024.0f / settings.dustSizeFactor; // virtual units, both ways
    const int tileW = treasury_tile::WholePixels(repeat * float(viewport.Width) / 1024.0f);
    const int tileH = treasury_tile::WholePixels(repeat * float(viewport.Height) / 768.0f);
    if (!std::isfinite(repeat) || tileW <= 0 || tileH <= 0 || tileW > int(viewport.Width) ||
        tileH > int(viewport.Height) || !MakeTarget(dustTile, "TreasuryDustTile", UINT(tileW), UINT(tileH)))
        return false;
    CDevice& d = *device;
    d.Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    const D3DMATRIX tile = treasury_tile::TileProjection(projection, float(viewport.Width), float(viewport.Height),
                                                         float(tileW), float(tileH));
    d.SetTransform(D3DTS_PROJECTION, &tile);
    SetMaskedStages(d);
    d.SetTextureStageState(0, D3DTSS_COLOROP, settings.whiteDust ? D3DTOP_SELECTARG2 : D3DTOP_SELECTARG1);
    d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    treasury_tile::SetAddedDust(d);
    d.SetTexture(0, textures[1]);
    d.SetTexture(1, CRefPtr<CTexture>());
    const size_t layers = size_t(settings.dustLayers);
    DrawRun(reinterpret_cast<const CVertex*>(vertices.data()), 4 * layers, indices.data(), 6 * layers);
    return true;
}

// A quad over the virtual screen: `uv` on stage 0, the mask's coordinates on stage 1.
void CBackgroundTreasury::DrawScreenQuad(const float (&uv)[4][2])
{
    using namespace treasury_tile;
    CVertex quad[4];
    for (int c = 0; c < 4; ++c)
        quad[c] = CVertex{kScreenX[c], kScreenY[c], kTileQuadZ, 0xFFFFFFFFu, uv[c][0], uv[c][1], kMaskU[c], kMaskV[c]};
    const uint16_t corners[6] = {0, 1, 2, 0, 2, 3};
    DrawRun(quad, 4, corners, 6);
}

// The tile, texel for pixel (point sampled at texel centres, repeated), times the mask,
// added: the layers' sum of colour times alpha times the mask.
void CBackgroundTreasury::DrawDustFromTile()
{
    CDevice& d = *device;
    const float w = float(dustViewport.Width), h = float(dustViewport.Height);
    const float tileW = float(dustTile->desc.Width), tileH = float(dustTile->desc.Height);
    float uv[4][2];
    for (int c = 0; c < 4; ++c)
    {
        uv[c][0] = ((treasury_tile::kScreenX[c] + 512.0f) * w / 1024.0f + 0.5f) / tileW;
        uv[c][1] = ((384.0f - treasury_tile::kScreenY[c]) * h / 768.0f + 0.5f) / tileH;
    }
    const DWORD zWrite = CurrentRenderState(d, D3DRS_ZWRITEENABLE);
    treasury_tile::KeptStates kept(d);
    d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    SetMaskedStages(d);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2); // the mask's alpha alone
    // The mask read clamped across, as the rays and the dust's pieces read it (the device
    // shades the rays and this in one pass when they read their mask alike).
    d.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d.SetRenderState(D3DRS_ALPHAREF, 1);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    treasury_tile::SetAddedDust(d);
    d.SetTexture(0, dustTile);
    d.SetTexture(1, textures[2]);
    DrawScreenQuad(uv);
    d.SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
}
