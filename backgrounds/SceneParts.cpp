// The pieces the level scenes share: textures, picture, flare rays, masked quads.
#include "backgrounds/SceneParts.h"

#include "backgrounds/SparseCover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/SoundBank.h"
#include "backgrounds/MaskedDraw.h"
#include "effects/ParticleSystemsManager.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/SharedBuffers.h"
#include "render/SpriteBatch.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "render/Texture.h"

namespace scene {

namespace {

// Alpha formats for masks, best first.
std::vector<D3DFORMAT> MaskFormats()
{
    return {D3DFMT_A8R8G8B8, D3DFMT_A8L8, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2, D3DFMT_A4L4, D3DFMT_A1R5G5B5};
}

CRefPtr<CTexture> LoadTexture(CDevice& device, const std::string& path, const char* name, TextureLoader loader)
{
    switch (loader)
    {
    case TextureLoader::Plain:
        return device.MakeTexture(path, name, 1, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
    case TextureLoader::MaskFormat:
        return device.LoadTextureChooseFormat(path, name, MaskFormats(), 1, 0, D3DPOOL_MANAGED);
    case TextureLoader::WithAlphaLight:
        // The two alpha loaders differ only in this flag: true for WithAlphaLight, false for
        // WithAlpha.
        return device.LoadTextureWithAlpha(path, name, true, 0, D3DPOOL_MANAGED);
    case TextureLoader::WithAlpha:
        return device.LoadTextureWithAlpha(path, name, false, 0, D3DPOOL_MANAGED);
    }
    // A loader value outside the four named ones gives an empty handle, which FindOrLoadTexture
    // then reports as false.
    return CRefPtr<CTexture>();
}

// The masked stages with a picture that repeats and a mask read through the second
// coordinate set.
void SetMaskStages(CDevice& device)
{
    SetMaskedStages(device);
    // Wrapping on stage 0 lets picture coordinates past 1 repeat the picture, which
    // AppendLayerPieces relies on when it gives the quads of repeat i the coordinates i + fraction
    // (for example u = 2.25).
    device.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    // Stage 1 samples the mask through each vertex's second pair, which AppendLayerPieces fills
    // with the screen fractions fx and fy * maskBottom.
    device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
}

} // namespace

void SceneResources::SetResources(CRefPtr<CDevice> d, CRefPtr<CVertexBuffer> vb, CRefPtr<CIndexBuffer> ib)
{
    device = d;
    vertexBuffer = vb;
    indexBuffer = ib;
}

void SceneResources::SetShared(CRefPtr<CSpriteList> list, CRefPtr<CParticleSystemsManager> p,
                               CRefPtr<CSpriteBatch> batch, CRefPtr<CTexture> flare, CRefPtr<CTexture> spark)
{
    spriteList = list;
    particles = p;
    spriteBatch = batch;
    flareTexture = flare;
    sparkTexture = spark;
    // The ornaments hold the same sprite list and the same Flare and Spark textures as the scene.
    ornaments.SetShared(list, flare, spark);
}

int32_t SceneResources::SetOrnamentStage(int32_t stage, int32_t quiet)
{
    // The bank is handed over again on every stage change, so the stage's sound plays from
    // whatever bank the scene holds now.
    ornaments.soundBank = soundBank;
    return ornaments.SetStage(stage, quiet);
}

void SceneResources::PlaySound(CRefPtr<CSound> CSoundBank::*slot) const
{
    // `slot` points at a member of the bank, so this plays that one sound; without a bank nothing
    // happens.
    if (soundBank.IsValid())
        soundBank->Play(soundBank.Get()->*slot, 0, 0);
}

bool FindOrLoadTexture(CDevice* device, const std::string& folder, const char* name, const std::string& file,
                       TextureLoader loader, CRefPtr<CTexture>& out)
{
    // The handle is cleared first, so a null device leaves it empty and returns false.
    out = CRefPtr<CTexture>();
    if (!device)
        return false;
    // The name is looked up before loading, so a texture already in the device's list under that
    // name is reused rather than read again.
    out = device->GetTextureByName(name);
    if (!out.IsValid())
        out = LoadTexture(*device, folder + file, name, loader);
    return out.IsValid();
}

void DropTexture(CDevice& device, const char* name, CRefPtr<CTexture>& handle)
{
    device.RemoveTextureAt(device.FindTexture(name));
    handle = CRefPtr<CTexture>();
}

bool ReadTexels(const CTexture& texture, std::vector<uint32_t>& texels, UINT& width, UINT& height)
{
    IDirect3DTexture8* t = texture.texture;
    D3DSURFACE_DESC d{};
    // Only a level 0 in A8R8G8B8 is read, so each texel is exactly one uint32_t. On false,
    // `texels`, `width` and `height` are left as they were.
    if (!t || FAILED(t->GetLevelDesc(0, &d)) || d.Format != D3DFMT_A8R8G8B8)
        return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return false;
    texels.resize(size_t(d.Width) * size_t(d.Height));
    // The copy goes row by row because the locked pitch may be wider than the row. A 100-texel row
    // is always 400 bytes of the vector, whatever the pitch.
    for (UINT y = 0; y < d.Height; ++y)
        std::memcpy(&texels[size_t(y) * d.Width],
                    static_cast<const BYTE*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), size_t(d.Width) * 4);
    t->UnlockRect(0);
    width = d.Width;
    height = d.Height;
    return true;
}

bool WriteTexels(const CTexture& texture, const std::vector<uint32_t>& texels, UINT width, UINT height)
{
    IDirect3DTexture8* t = texture.texture;
    D3DLOCKED_RECT locked{};
    // Too few texels for `width` x `height` is refused before anything is locked.
    if (!t || texels.size() < size_t(width) * size_t(height) || FAILED(t->LockRect(0, &locked, nullptr, 0)))
        return false;
    for (UINT y = 0; y < height; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), &texels[size_t(y) * width],
                    size_t(width) * 4);
    t->UnlockRect(0);
    return true;
}

bool FindOrLoadTextures(CDevice* device, const std::string& folder, const SceneTextures& textures)
{
    bool ok = true;
    // `&=` does not short-circuit, so every texture is still found or loaded after one of them
    // fails.
    for (const SceneTexture& t : textures)
        ok &= FindOrLoadTexture(device, folder, t.name, t.file, t.loader, t.handle);
    return ok;
}

bool DropTextures(CDevice* device, const SceneTextures& textures)
{
    // Without a device nothing is dropped and the handles keep their textures.
    if (device)
        for (const SceneTexture& t : textures)
            DropTexture(*device, t.name, t.handle);
    return true;
}

CRefPtr<CSpriteShape> MakePicture(CRefPtr<CTexture> texture, int blended, int blendMode)
{
    // The band runs from 0 to 768, the whole screen's height.
    return MakePictureBand(texture, blended, blendMode, 0.0f, 2.0f * kHalfHeight);
}

CRefPtr<CSpriteShape> MakePictureBand(CRefPtr<CTexture> texture, int blended, int blendMode, float top, float bottom)
{
    // The picture's texels: 1024 rows, the screen's 768 the top ones.
    constexpr float kTextureRows = 1024.0f;
    // The band's centre is converted to centred units. For example, top 100 and bottom 300 give a
    // centre of 200, CentredY 184, then 184.5 after the offset. The band is 1024 units wide and
    // bottom - top tall.
    CRefPtr<CSpriteShape> shape(new CSpriteShape(kOffsetX, CentredY((top + bottom) / 2.0f) + kOffsetY, kOffsetZ,
                                                 2.0f * kHalfWidth, bottom - top, 0xFFFFFFFFu, texture, blended));
    shape->SetBlendMode(blended, blendMode);
    // V is the band's rows out of the texture's 1024. The full screen maps to 0..0.75, and the
    // band 100..300 maps to about 0.098..0.293.
    shape->SetFrameUV(0, 0.0f, top / kTextureRows, 1.0f, bottom / kTextureRows);
    // With no depth test or depth write, the picture never hides anything or is hidden by depth;
    // only its z order places it.
    shape->depthTest = 0;
    shape->zWrite = 0;
    shape->zOrder = kPictureZOrder;
    return shape;
}

CRefPtr<CSpriteShape> MakeFlareRays(float x, float y, float width, float height, uint32_t colour,
                                    CRefPtr<CTexture> texture, float spin)
{
    CRefPtr<CSpriteShape> shape(new CSpriteShape(x, y, kOffsetZ, width, height, colour, texture, 1));
    // The rays are depth-tested but write no depth, so they do not hide the layers drawn after
    // them.
    shape->SetBlendMode(1, kBlendScreen);
    shape->depthTest = 1;
    shape->zWrite = 0;
    shape->spinning = 1;
    shape->spinSpeed = spin;
    shape->zOrder = kFlareRaysZOrder;
    // This limits the rays' quad to the grid cells where their texture's alpha can show.
    DrawOnlyWherePictureShows(*shape, kFlareRaysPieceCells);
    return shape;
}

void AppendLayerPieces(const RepeatingLayer& layer, const std::vector<TexelRect>& rects, int width, int height,
                       const CoverGrid* shows, float z, uint32_t colour, float maskBottom,
                       std::vector<CVertex>& vertices, std::vector<uint16_t>& indices)
{
    // det is the determinant of the map from screen fractions to texture coordinates. When it is
    // zero the map has no inverse and nothing is appended. toScreen applies the inverse: with
    // across (1,0), down (0,1) and offset 0, det is 1 and fx = u, fy = v.
    const float det = layer.acrossU * layer.downV - layer.acrossV * layer.downU;
    if (det == 0.0f || width <= 0 || height <= 0)
        return;
    auto toScreen = [&](float u, float v, float& fx, float& fy) {
        const float du = u - layer.offsetU, dv = v - layer.offsetV;
        fx = (du * layer.downV - dv * layer.downU) / det;
        fy = (layer.acrossU * dv - layer.acrossV * du) / det;
    };
    // These are the texture coordinates at the screen's four corners (0,0), (1,0), (1,1) and
    // (0,1).
    const float us[4] = {layer.offsetU, layer.offsetU + layer.acrossU, layer.offsetU + layer.acrossU + layer.downU,
                         layer.offsetU + layer.downU};
    const float vs[4] = {layer.offsetV, layer.offsetV + layer.acrossV, layer.offsetV + layer.acrossV + layer.downV,
                         layer.offsetV + layer.downV};
    // Flooring their extremes gives the repeats that can reach the screen. For example, offset u
    // 0.3 with across u 2 spans u 0.3..2.3, so i runs from 0 to 2. A repeat that only touches an
    // edge is dropped by the test below.
    const int i0 = int(std::floor(*std::min_element(us, us + 4))), i1 = int(std::floor(*std::max_element(us, us + 4)));
    const int j0 = int(std::floor(*std::min_element(vs, vs + 4))), j1 = int(std::floor(*std::max_element(vs, vs + 4)));
    const float left = -kHalfWidth + kOffsetX, top = kHalfHeight + kOffsetY;
    const float screenWidth = 2.0f * kHalfWidth, screenHeight = 2.0f * kHalfHeight;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            for (const TexelRect& r : rects)
            {
                // Texel edges become texture coordinates inside repeat i. With width 256, x0 = 64
                // and i = 1, u0 = 1.25.
                const float u0 = float(i) + float(r.x0) / float(width), u1 = float(i) + float(r.x1) / float(width);
                const float v0 = float(j) + float(r.y0) / float(height), v1 = float(j) + float(r.y1) / float(height);
                const float u[4] = {u0, u1, u1, u0}, v[4] = {v0, v0, v1, v1};
                float fx[4], fy[4];
                for (int c = 0; c < 4; ++c)
                    toScreen(u[c], v[c], fx[c], fy[c]);
                // A rotated layer maps the rectangle to a parallelogram, so its screen bounds are
                // the min and max over the four corners.
                const float x0 = *std::min_element(fx, fx + 4), x1 = *std::max_element(fx, fx + 4);
                const float y0 = *std::min_element(fy, fy + 4), y1 = *std::max_element(fy, fy + 4);
                // The test skips a piece that lies wholly off the [0,1] screen, or that the mask
                // grid (when given) shows lets nothing through.
                if (x1 <= 0.0f || y1 <= 0.0f || x0 >= 1.0f || y0 >= 1.0f || (shows && !shows->Shows(x0, y0, x1, y1)))
                    continue;
                const uint16_t base = uint16_t(vertices.size());
                for (int c = 0; c < 4; ++c)
                    vertices.push_back(CVertex{left + fx[c] * screenWidth, top - fy[c] * screenHeight, z, colour, u[c],
                                               v[c], fx[c], fy[c] * maskBottom});
                // The two triangles are (0,1,2) and (0,2,3), built from the corners in the order
                // u0v0, u1v0, u1v1, u0v1.
                const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                          uint16_t(base + 3)};
                indices.insert(indices.end(), quad, quad + 6);
            }
}

void DrawOnlyWherePictureShows(CSpriteShape& shape, int cells)
{
    std::vector<BYTE> alpha;
    UINT width = 0, height = 0;
    // Clearing the pieces first means every early return leaves the shape drawn as one whole quad.
    shape.pieceColumns = 0;
    shape.pieceCells.clear();
    if (cells <= 0 || !shape.texture.IsValid() || !shape.texture->ReadAlpha(alpha, width, height) ||
        shape.scaleX <= 0.0f)
        return;
    // On the narrowest screen (640 pixels for the scene's 1024 units) a pixel spans the
    // most texels: the coarsest mip level a sample reads.
    const float texelsPerPixel = float(width) / (shape.scaleX * kNarrowestScreenWidth / (2.0f * kHalfWidth));
    shape.pieceCells = ShownCells(alpha, int(width), int(height), FilterLevels(texelsPerPixel), cells, cells);
    shape.pieceColumns = cells;
}

void RemoveShape(CSpriteList* list, CRefPtr<CSpriteShape>& shape)
{
    // The shape is taken out of the list only when both the list and the shape exist; the handle
    // is emptied in every case.
    if (list && shape.IsValid())
        list->Remove(shape);
    shape = CRefPtr<CSpriteShape>();
}

float SpinOfTurnTime(float seconds)
{
    // For example, 4 seconds a turn gives pi/2 radians a second. A negative time gives a negative
    // spin.
    return seconds == 0.0f ? 0.0f : 2.0f * kPi / seconds;
}

HRESULT DrawMaskedQuads(CDevice& device, const CRefPtr<CVertexBuffer>& vertexBuffer,
                        const CRefPtr<CIndexBuffer>& indexBuffer,
                        const std::vector<CVertex>& vertices, const std::vector<uint16_t>& indices,
                        const MaskedDraw& draw)
{
    // This check comes before the buffer check, so with no quads the draw returns D3D_OK even
    // without buffers.
    if (vertices.empty() || indices.empty())
        return D3D_OK;
    CVertex* lockedVertices = nullptr;
    uint16_t* lockedIndices = nullptr;
    if (!vertexBuffer.IsValid() || !indexBuffer.IsValid())
        return D3DERR_INVALIDCALL;
    const HRESULT hr = LockRun(*vertexBuffer, *indexBuffer, DWORD(vertices.size()), DWORD(indices.size()),
                               &lockedVertices, &lockedIndices);
    if (FAILED(hr))
        return hr;
    const DWORD firstVertex = vertexBuffer->lockStart;
    std::copy(vertices.begin(), vertices.end(), lockedVertices);
    // The caller's indices count from the run's first vertex, so each is shifted by where the run
    // was locked. With lockStart 400, index 2 becomes 402; SetIndices then uses a base of 0.
    for (size_t i = 0; i < indices.size(); ++i)
        lockedIndices[i] = uint16_t(indices[i] + firstVertex);
    // Both buffers are unlocked before any draw call uses them.
    indexBuffer->Unlock();
    vertexBuffer->Unlock();

    SetMaskStages(device);
    SetMaskedPassStates(device, draw.destBlend);
    device.SetTexture(0, draw.picture);
    device.SetTexture(1, draw.mask);
    // The scene's quads are drawn from the shared buffers in the game's vertex layout.
    device.SetVertexShader(kVertexFormat);
    device.SetStreamSource(vertexBuffer);
    device.SetIndices(indexBuffer, 0);
    // The draw uses the run's vertex range from firstVertex, its indices from the index buffer's
    // lockStart, and one triangle per three indices.
    device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, firstVertex, UINT(vertices.size()), indexBuffer->lockStart,
                                UINT(indices.size() / 3));

    // Only depth writing and the stages are reset here. Culling, the alpha test and blending stay
    // as SetMaskedPassStates left them.
    device.SetRenderState(D3DRS_ZWRITEENABLE, draw.zWriteAfter);
    SetTextureTimesDiffuse(device);
    return D3D_OK;
}

} // namespace scene
