// A still picture and its slow dust composed once into a picture the window's size, and
// laid over the screen as a plain copy until the dust has drifted far enough.
#include "backgrounds/KeptPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/SharedBuffers.h"
#include "render/Texture.h"

namespace scene {

namespace {

// The shorter way round a repeat of one texture unit.
float AroundRepeat(float d)
{
    // The signed distance to the nearest whole number, in -0.5..0.5: 0.9 gives -0.1, so a layer
    // that wrapped past a repeat counts as having moved a little back.
    d -= std::round(d);
    return d;
}

// Only the four axis terms are compared, not the offsets; offsets may differ, since that
// difference is the drift LayerDriftPixels measures.
bool SameShape(const RepeatingLayer& a, const RepeatingLayer& b)
{
    return a.acrossU == b.acrossU && a.acrossV == b.acrossV && a.downU == b.downU && a.downV == b.downV;
}

} // namespace

float LayerDriftPixels(const RepeatingLayer& now, const RepeatingLayer& then, float repeats, int width)
{
    // A non-positive or NaN repeat count, or an empty width, gives no drift, so Holds then never
    // recomposes for drift.
    if (!(repeats > 0.0f) || width <= 0)
        return 0.0f;
    // A texture unit is one repeat: the screen's width over `repeats`, either way.
    const float du = AroundRepeat(now.offsetU - then.offsetU), dv = AroundRepeat(now.offsetV - then.offsetV);
    // For example, du 0.01 and dv 0 with width 640 and 4 repeats: 0.01 * 640 / 4 = 1.6 pixels.
    return std::sqrt(du * du + dv * dv) * float(width) / repeats;
}

float DustStepLevels(const std::vector<uint32_t>& texels, int width, int height, float maskMost)
{
    if (width <= 0 || height <= 0 || texels.size() < size_t(width) * size_t(height))
        return 255.0f;
    // Premultiplied channels of a texel: colour times alpha, and alpha.
    auto channels = [](uint32_t t, int out[4]) {
        // Alpha sits in the top byte; k 0, 1 and 2 are blue, green and red. For 0x80FF0000, a is
        // 128 and red becomes 255 * 128 / 255 = 128.
        const int a = int(t >> 24);
        for (int k = 0; k < 3; ++k)
            out[k] = int((t >> (8 * k)) & 255u) * a / 255;
        out[3] = a;
    };
    int step = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int here[4], right[4], below[4];
            channels(texels[size_t(y) * size_t(width) + size_t(x)], here);
            // The right and lower neighbours wrap to column 0 and row 0, because the picture
            // repeats and its edges meet.
            channels(texels[size_t(y) * size_t(width) + size_t((x + 1) % width)], right);
            channels(texels[size_t((y + 1) % height) * size_t(width) + size_t(x)], below);
            for (int k = 0; k < 4; ++k)
                step = std::max({step, std::abs(here[k] - right[k]), std::abs(here[k] - below[k])});
        }
    // A step of 40 levels under a mask letting through at most 0.5 counts as 20.
    return float(step) * std::clamp(maskMost, 0.0f, 1.0f);
}

float MaskMost(const std::vector<uint32_t>& texels)
{
    // An empty mask gives 0, so DustStepLevels then gives 0 and the slack is as large as it gets.
    uint32_t most = 0;
    for (uint32_t t : texels)
        most = std::max(most, t >> 24);
    return float(most) / 255.0f;
}

float DustSlackPixels(float stepLevels, float texelsPerPixel)
{
    // A bilinear sample moves by at most the step between the texels it reads for each
    // texel it is moved; a coarser level of the picture's mipmaps steps no further.
    constexpr float kNoStep = 1e6f;
    // For example, a step of 20 levels at 0.5 texels a pixel gives 10 levels a pixel, so 0.1
    // pixels of slack; a zero step gives the 1e6 cap.
    const float perPixel = stepLevels * texelsPerPixel;
    return perPixel > 0.0f ? std::min(1.0f / perPixel, kNoStep) : kNoStep;
}

bool KeepingPays(float slackPixels, float pixelsASecond, int frames)
{
    constexpr float kFrameSeconds = 1.0f / 60.0f;
    // For example, 0.1 pixels of slack with dust moving 3 pixels a second over 2 frames: 2 * 3 /
    // 60 = 0.1, so keeping just pays.
    return slackPixels >= float(frames) * std::fabs(pixelsASecond) * kFrameSeconds;
}

bool KeptPicture::Holds(const D3DVIEWPORT8& screen, const std::vector<uint64_t>& pictures,
                        const std::vector<RepeatingLayer>& layers, float repeats) const
{
    // Any change to the texture's generation, the viewport's size, the pictures' generations or
    // the number of layers means recomposing.
    if (!m_held || !m_texture.IsValid() || !m_texture->texture || m_texture->Generation() != m_heldGeneration ||
        int(screen.Width) != m_width || int(screen.Height) != m_height || pictures != m_pictures ||
        layers.size() != m_layers.size())
        return false;
    // Each layer must keep its axes and have drifted no further than the slack from where it was
    // composed.
    for (size_t k = 0; k < layers.size(); ++k)
        if (!SameShape(layers[k], m_layers[k]) ||
            LayerDriftPixels(layers[k], m_layers[k], repeats, int(screen.Width)) > m_slack)
            return false;
    return true;
}

bool KeptPicture::Begin(CDevice& device, const D3DVIEWPORT8& screen)
{
    // A warm-up's composition draws nothing: the picture keeps what it held.
    m_held = m_held && device.WarmingUp();
    const int width = int(screen.Width), height = int(screen.Height);
    if (width <= 0 || height <= 0)
        return false;
    // The texture is made again when lost or when the viewport's size changes; Release drops the
    // old one first.
    if (!m_texture.IsValid() || !m_texture->texture || m_width != width || m_height != height)
    {
        Release(device);
        m_texture = device.CreateRenderTexture(m_name, UINT(width), UINT(height));
        if (!m_texture.IsValid())
            return false;
        m_width = width;
        m_height = height;
    }
    if (FAILED(device.SetRenderTarget(m_texture)))
        return false;
    // Opaque black, so whatever the composition leaves undrawn is black rather than last frame's
    // picture.
    device.Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    return true;
}

bool KeptPicture::End(CDevice& device, const D3DVIEWPORT8& screen, bool drawn, std::vector<uint64_t> pictures,
                      std::vector<RepeatingLayer> layers)
{
    // The back buffer is set back even when the composition failed; the viewport is then set
    // explicitly, since changing targets in Direct3D 8 resets it to the target's size.
    const HRESULT back = device.SetRenderTarget(CRefPtr<CTexture>());
    device.SetViewport(&screen);
    const bool composed = drawn && SUCCEEDED(back) && m_texture.IsValid();
    // During a warm-up the result is reported but nothing recorded, so what the picture held
    // stands.
    if (device.WarmingUp())
        return composed;
    m_held = composed;
    if (!m_held)
        return false;
    // The generation is recorded so Holds notices a texture made again or reset since.
    m_heldGeneration = m_texture->Generation();
    m_pictures = std::move(pictures);
    m_layers = std::move(layers);
    ++m_compositions;
    return true;
}

HRESULT KeptPicture::Draw(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                          const CRefPtr<CIndexBuffer>& indexBuffer, float z)
{
    // With nothing held there is nothing to lay down, and no buffer is locked.
    if (!m_held || !m_texture.IsValid() || !m_texture->texture || !vertexBuffer.IsValid() || !indexBuffer.IsValid())
        return D3DERR_INVALIDCALL;
    // The quad the scene's picture takes (half a pixel up-left of the screen's edges),
    // each pixel's centre reading its own texel's.
    const float width = float(m_width), height = float(m_height);
    // At least 1 so a texture with empty size cannot divide by zero.
    const float texWidth = float(std::max<UINT>(m_texture->desc.Width, 1u));
    const float texHeight = float(std::max<UINT>(m_texture->desc.Height, 1u));
    const float xs[2] = {-kHalfWidth + kOffsetX, kHalfWidth + kOffsetX};
    const float ys[2] = {kHalfHeight + kOffsetY, -kHalfHeight + kOffsetY};
    CVertex* v = nullptr;
    uint16_t* i = nullptr;
    const HRESULT hr = LockRun(*vertexBuffer, *indexBuffer, 4, 6, &v, &i);
    if (FAILED(hr))
        return hr;
    const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 4; ++c)
    {
        CVertex& q = v[c];
        q = CVertex{};
        q.x = xs[corners[c][0]];
        q.y = ys[corners[c][1]];
        q.z = z;
        q.colour = 0xFFFFFFFFu;
        // Pixels whose centres are whole numbers from the screen's left and top edges.
        const float px = (q.x + kHalfWidth) * width / (2.0f * kHalfWidth);
        const float py = (kHalfHeight - q.y) * height / (2.0f * kHalfHeight);
        q.u = (px + 0.5f) / texWidth;
        q.v = (py + 0.5f) / texHeight;
    }
    SetQuadIndices(i, vertexBuffer->lockStart);
    indexBuffer->Unlock();
    vertexBuffer->Unlock();
    const D3DRENDERSTATETYPE states[] = {D3DRS_ZFUNC, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHABLENDENABLE,
                                         D3DRS_CULLMODE};
    // States are saved before being changed; kStateUnknown marks one never set, which is then left
    // as the draw put it.
    DWORD kept[5] = {};
    for (size_t k = 0; k < 5; ++k)
        kept[k] = CurrentRenderState(device, states[k]);
    const D3DTEXTURESTAGESTATETYPE sampling[] = {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_ADDRESSU, D3DTSS_ADDRESSV};
    DWORD keptSampling[4] = {};
    for (size_t k = 0; k < 4; ++k)
        keptSampling[k] = device.stageState[0][sampling[k]];
    device.SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Point sampling with clamping keeps texel for pixel exact and stops the far edge blending in
    // at the borders.
    device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device.SetTexture(0, m_texture);
    device.SetTexture(1, CRefPtr<CTexture>());
    device.SetVertexShader(kVertexFormat);
    device.SetStreamSource(vertexBuffer);
    device.SetIndices(indexBuffer, 0);
    // Four corners and two triangles: the whole viewport in one quad.
    device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, vertexBuffer->lockStart, 4, indexBuffer->lockStart, 2);
    for (size_t k = 0; k < 5; ++k)
        if (kept[k] != kStateUnknown)
            device.SetRenderState(states[k], kept[k]);
    for (size_t k = 0; k < 4; ++k)
        if (keptSampling[k] != kStateUnknown)
            device.SetTextureStageState(0, sampling[k], keptSampling[k]);
    // Later draws find the stages reading texture times diffuse, not the plain texture set above.
    SetTextureTimesDiffuse(device);
    return D3D_OK;
}

void KeptPicture::Release(CDevice& device)
{
    if (m_texture.IsValid())
        DropTexture(device, m_name.c_str(), m_texture);
    // The size is cleared too, so the next Begin makes the texture again.
    m_texture = CRefPtr<CTexture>();
    m_width = m_height = 0;
    m_held = false;
}

} // namespace scene
