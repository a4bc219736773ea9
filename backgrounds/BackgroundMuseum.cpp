// The museum scene: the painting, the drifting dust in the light, the turning rays,
// the gems of the museum's levels and the map.
#include "backgrounds/BackgroundMuseum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundBank.h"
#include "backgrounds/SceneParts.h"
#include "engine/IniReader.h"
#include "engine/Random.h"
#include "render/Device.h"
#include "render/SharedBuffers.h"
#include "render/SpriteList.h"
#include "render/Texture.h"

namespace
{
const char kMuseumSection[] = "Museum";
const char kMuseumBackgroundName[] = "BackgroundMuseum";
const std::string kMuseumBackgroundFile("Museum.jpg");
const char kDustName[] = "MuseumDust";
const char kDustMaskName[] = "MuseumDustMask";
const char kMuseumFlareRaysName[] = "MuseumFlareRays";
// The dust lies just in front of the painting.
const float kDustZ = scene::kOffsetZ - 1.0f;
// The mask's screen covers the top three quarters of its square texture.
const float kMaskBottom = 0.75f;
// The dust's pieces: cells of the screen seen through the mask, the narrowest back
// buffer (the most texels a pixel, the coarsest mip level read).
const int kMaskColumns = 64, kMaskRows = 48;
const float kNarrowestScreen = 640.0f;

// Five gems, and the map as the sixth ray under the sixth flare.
const OrnamentVariant kMuseumOrnaments = {
    kMuseumSection,          CBackgroundMuseum::kLastStage, 1, -1, true, "280 474 56 56", "2 802 58 858", "306 488 192 44",
    "526 880 718 924", "255 255 255 240",             "313 496 174", "255 125 16 255", true,
};

// Layer k drifts and repeats turned by k quarter turns.
CUV TurnedVelocity(int32_t layer, float a, float b)
{
    switch (layer % 4)
    {
    case 0: return {-a, -b};
    case 1: return {b, -a};
    case 2: return {a, b};
    default: return {-b, a};
    }
}

// The three far corners of layer k's texture rectangle: s repeats across, 0.75 s down.
void LayerCorners(int32_t layer, float s, CUV out[3])
{
    static const float kTurn[4][6] = {{1, 0, 1, 0.75f, 0, 0.75f},
                                      {0, 1, -0.75f, 1, -0.75f, 0},
                                      {-1, 0, -1, -0.75f, 0, -0.75f},
                                      {0, -1, 0.75f, -1, 0.75f, 0}};
    const float* t = kTurn[layer % 4];
    for (int i = 0; i < 3; ++i)
        out[i] = {t[2 * i] * s, t[2 * i + 1] * s};
}

// Keeps an offset in 0..1; the dust repeats, so the jump does not show.
float WrapUnit(float v)
{
    if (v > 1.0f)
        v -= 1.0f;
    else if (v < 0.0f)
        v += 1.0f;
    return v;
}
} // namespace

CBackgroundMuseum::CBackgroundMuseum()
    : scene::SceneResources(kMuseumOrnaments), dustTextureFile("MuseumDust.tga"), dustMaskTextureFile("MuseumDustMask.tga"),
      flareRaysTextureFile("MuseumFlareRays.tga"), dustSizeFactor(4.0f), dustLayersCount(4),
      flareCenter{-221.0f, 171.0f}, flareRaysSize{714.0f, 714.0f}, flareRaysSpin(0.5235988f),
      flareRaysColor(0xC8FFFFFFu), dustMaxQuads(scene::kDustQuadsWorthDrawing)
{
    for (int32_t k = 0; k < dustLayersCount; ++k)
        dustVelocities.push_back(TurnedVelocity(k, 0.001f, -0.002f));
    // The tile is laid over the screen's cells, leaving out those the forms paint over
    // entirely (and those no mote reaches, where that pays); with nothing painted over, it
    // goes over the whole screen in one quad, composed over the kept painting.
    dustTile.SetCutToCells(true);
}

CBackgroundMuseum::~CBackgroundMuseum()
{
    Stop();
    UnloadTextures();
}

void CBackgroundMuseum::LoadSettings(const char* path)
{
    ReadIniStdString(dustTextureFile, path, kMuseumSection, "DustTexture", "MuseumDust.tga");
    ReadIniStdString(dustMaskTextureFile, path, kMuseumSection, "DustMaskTexture", "MuseumDustMask.tga");
    ReadIniStdString(flareRaysTextureFile, path, kMuseumSection, "FlareRaysTexture", "MuseumFlareRays.tga");
    dustLayersCount = ReadIniIntInRange(path, kMuseumSection, "DustLayersCount", "4", 0, int32_t(kMaxDustLayers));
    dustSizeFactor = ReadIniFloat(path, kMuseumSection, "DustSizeFactor", "4");
    dustVelocities.assign(size_t(dustLayersCount), CUV{0.0f, 0.0f});
    for (int32_t k = 0; k < dustLayersCount; ++k)
    {
        char key[32];
        std::snprintf(key, sizeof key, "DustVec_%d", int(k));
        float v[2] = {0.001f, -0.002f};
        ReadIniFloat2(v, path, kMuseumSection, key, "0.001 -0.002");
        dustVelocities[size_t(k)] = TurnedVelocity(k, v[0], v[1]);
    }
    float centre[2] = {291.0f, 213.0f};
    ReadIniFloat2(centre, path, kMuseumSection, "FlareCenter", "291 213");
    flareCenter[0] = scene::CentredX(centre[0]);
    flareCenter[1] = scene::CentredY(centre[1]);
    ReadIniFloat2(flareRaysSize, path, kMuseumSection, "FlareRaysSize", "714 714");
    flareRaysSpin = scene::SpinOfTurnTime(ReadIniFloat(path, kMuseumSection, "FlareRaysRotT", "12"));
    flareRaysColor = ReadIniColor(path, kMuseumSection, "FlareRaysColor", "255 255 255 200");
    ornaments.LoadSettings(path);
}

void CBackgroundMuseum::Init()
{
    const size_t layers = size_t(dustLayersCount);
    dustVertices.assign(4 * layers, CVertex{});
    dustIndices.assign(6 * layers, 0);
    dustOffsets.assign(layers, CUV{0.0f, 0.0f});
    dustCornerUV.assign(3 * layers, CUV{0.0f, 0.0f});
    // The whole screen, shifted half a pixel like every shape of the scene.
    const float left = -scene::kHalfWidth + scene::kOffsetX, right = scene::kHalfWidth + scene::kOffsetX;
    const float top = scene::kHalfHeight + scene::kOffsetY, bottom = -scene::kHalfHeight + scene::kOffsetY;
    const float corners[4][4] = {{left, top, 0.0f, 0.0f},
                                 {right, top, 1.0f, 0.0f},
                                 {right, bottom, 1.0f, kMaskBottom},
                                 {left, bottom, 0.0f, kMaskBottom}};
    for (size_t k = 0; k < layers; ++k)
    {
        LayerCorners(int32_t(k), dustSizeFactor, &dustCornerUV[3 * k]);
        for (size_t i = 0; i < 4; ++i)
        {
            CVertex& v = dustVertices[4 * k + i];
            v.x = corners[i][0];
            v.y = corners[i][1];
            v.z = kDustZ;
            v.colour = 0;
            v.u2 = corners[i][2];
            v.v2 = corners[i][3];
        }
        const uint16_t base = uint16_t(4 * k);
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                  uint16_t(base + 3)};
        std::copy(quad, quad + 6, dustIndices.begin() + std::ptrdiff_t(6 * k));
        const float u = RandomUnit();
        dustOffsets[k] = {u, RandomUnit()};
    }
    dustPiecesStale = true;
    Update(0.0f);
}

scene::SceneTextures CBackgroundMuseum::Textures()
{
    using scene::TextureLoader;
    return {{{kMuseumBackgroundName, kMuseumBackgroundFile, TextureLoader::Plain, backgroundTexture},
            {kDustName, dustTextureFile, TextureLoader::WithAlphaLight, dustTexture},
            {kDustMaskName, dustMaskTextureFile, TextureLoader::MaskFormat, dustMaskTexture},
            {kMuseumFlareRaysName, flareRaysTextureFile, TextureLoader::WithAlpha, flareRaysTexture}}};
}

bool CBackgroundMuseum::LoadTextures(std::string folder)
{
    const bool loaded = scene::FindOrLoadTextures(device.Get(), folder, Textures());
    ornaments.SetPicture(backgroundTexture);
    FindDustPieces();
    FindDustStep();
    return loaded;
}

bool CBackgroundMuseum::UnloadTextures()
{
    ornaments.SetPicture(CRefPtr<CTexture>());
    dustInPieces = false;
    keptReady = false;
    if (device.IsValid())
    {
        dustTile.Release(*device);
        keptDust.Release(*device);
    }
    return scene::DropTextures(device.Get(), Textures());
}

void CBackgroundMuseum::Start()
{
    Stop();
    flareRaysShape = scene::MakeFlareRays(flareCenter[0], flareCenter[1], flareRaysSize[0], flareRaysSize[1],
                                          flareRaysColor, flareRaysTexture, flareRaysSpin);
    backgroundShape = scene::MakePicture(backgroundTexture, 0, kBlendNormal);
    if (spriteList.IsValid())
    {
        spriteList->Add(flareRaysShape);
        spriteList->Add(backgroundShape);
    }
    ornaments.Start();
}

void CBackgroundMuseum::Stop()
{
    scene::RemoveShape(spriteList.Get(), backgroundShape);
    scene::RemoveShape(spriteList.Get(), flareRaysShape);
    ornaments.Stop();
}

void CBackgroundMuseum::ScrollDust(float dt)
{
    dustPiecesStale = dustPiecesStale || dt > 0.0f;
    for (size_t k = 0; k < dustOffsets.size() && k < dustVelocities.size(); ++k)
    {
        dustOffsets[k].u = WrapUnit(dustOffsets[k].u + dustVelocities[k].u * dt);
        dustOffsets[k].v = WrapUnit(dustOffsets[k].v + dustVelocities[k].v * dt);
        WriteDustCoordinates(k);
    }
}

void CBackgroundMuseum::WriteDustCoordinates(size_t layer)
{
    const CUV offset = dustOffsets[layer];
    CVertex* v = &dustVertices[4 * layer];
    v[0].u = offset.u;
    v[0].v = offset.v;
    for (size_t i = 0; i < 3; ++i)
    {
        v[i + 1].u = offset.u + dustCornerUV[3 * layer + i].u;
        v[i + 1].v = offset.v + dustCornerUV[3 * layer + i].v;
    }
}

void CBackgroundMuseum::Update(float dt)
{
    ScrollDust(dt);
    // The fifth gem is in: the sixth flare grows and the map unrolls under it.
    if (ornaments.Update(dt))
        PlaySound(&CSoundBank::Museum);
}

void CBackgroundMuseum::SetStage(int32_t newStage, int32_t newQuiet)
{
    SetOrnamentStage(newStage, newQuiet);
}

void CBackgroundMuseum::FindDustPieces()
{
    dustInPieces = false;
    dustTile.SetMask(scene::CoverGrid(), kMaskBottom); // the whole screen until the mask is read
    std::vector<BYTE> alpha;
    UINT width = 0, height = 0;
    if (!dustTexture.IsValid() || !dustTexture->ReadAlpha(alpha, width, height))
        return;
    // Where a screen pixel spans more than a texel the filter reads a smaller mip level.
    const float texelsPerPixel = float(width) * dustSizeFactor / kNarrowestScreen;
    dustRects = scene::VisibleRects(alpha, int(width), int(height), scene::FilterLevels(texelsPerPixel));
    dustRects = scene::BoundedRects(dustRects, scene::kDustRectsPerPicture);
    dustWidth = int32_t(width);
    dustHeight = int32_t(height);
    std::vector<BYTE> mask;
    UINT maskWidth = 0, maskHeight = 0;
    // The mask is stretched over the screen: its filter reaches a texel beyond its own.
    if (dustMaskTexture.IsValid() && dustMaskTexture->ReadAlpha(mask, maskWidth, maskHeight))
        dustShows = scene::CoverGrid(mask, int(maskWidth), int(maskHeight), kMaskBottom, kMaskColumns, kMaskRows, 2);
    else
        dustShows = scene::CoverGrid();
    dustTile.SetMask(dustShows, kMaskBottom);
    dustInPieces = true;
    dustPiecesStale = true;
}

bool CBackgroundMuseum::DustPiecesReady()
{
    const bool masked = dustMaskTexture.IsValid() && dustMaskTexture->texture;
    if (dustPiecesStale || masked != dustPiecesMasked)
        dustPiecesFit = BuildDustPieces();
    dustPiecesStale = false;
    dustPiecesMasked = masked;
    return dustPiecesFit;
}

bool CBackgroundMuseum::BuildDustPieces()
{
    dustPieceVertices.clear();
    dustPieceIndices.clear();
    // The layers in their order, so the dust blends as the whole layers would.
    for (size_t k = 0; k < dustOffsets.size() && 3 * k + 2 < dustCornerUV.size(); ++k)
    {
        AddLayerPieces(k);
        if (dustPieceVertices.size() / 4 > dustMaxQuads)
            return false;
    }
    return true;
}

// Each repeat of the picture the layer shows adds its visible rectangles as quads,
// those the mask hides left out.
void CBackgroundMuseum::AddLayerPieces(size_t layer)
{
    const CUV offset = dustOffsets[layer], across = dustCornerUV[3 * layer], down = dustCornerUV[3 * layer + 2];
    const bool masked = dustMaskTexture.IsValid() && dustMaskTexture->texture;
    scene::AppendLayerPieces({offset.u, offset.v, across.u, across.v, down.u, down.v}, dustRects, dustWidth,
                             dustHeight, masked ? &dustShows : nullptr, kDustZ, 0, kMaskBottom, dustPieceVertices,
                             dustPieceIndices);
}

// A picture gone from the device reads as white: neither the pieces nor the tile hold.
bool CBackgroundMuseum::DustHeld() const
{
    return dustTexture.IsValid() && dustTexture->texture;
}

std::vector<scene::RepeatingLayer> CBackgroundMuseum::DustLayers() const
{
    std::vector<scene::RepeatingLayer> layers;
    for (size_t k = 0; k < dustOffsets.size() && 3 * k + 2 < dustCornerUV.size(); ++k)
    {
        const CUV offset = dustOffsets[k], across = dustCornerUV[3 * k], down = dustCornerUV[3 * k + 2];
        layers.push_back({offset.u, offset.v, across.u, across.v, down.u, down.v});
    }
    return layers;
}

std::vector<uint64_t> CBackgroundMuseum::KeptFrom() const
{
    const bool masked = dustMaskTexture.IsValid() && dustMaskTexture->texture;
    return {backgroundTexture->Generation(), dustTexture->Generation(), masked ? dustMaskTexture->Generation() : 0u};
}

void CBackgroundMuseum::PrepareDust()
{
    keptReady = false;
    if (!device.IsValid() || !dustThroughTile || !DustHeld())
        return;
    const std::vector<scene::RepeatingLayer> layers = DustLayers();
    D3DVIEWPORT8 screen{};
    const bool keep = dustKept && device->device && backgroundTexture.IsValid() && backgroundTexture->texture &&
                      SUCCEEDED(device->device->GetViewport(&screen)) && KeepingPaysOn(screen);
    if (keep && keptDust.Holds(screen, KeptFrom(), layers, dustSizeFactor))
    {
        keptReady = true;
        return;
    }
    // Composed into the kept picture the dust goes everywhere; laid over the screen, not
    // where the forms paint over it.
    dustTile.SetHidden(keep ? std::vector<CScreenRect>() : covered);
    const scene::DustPieces pieces = {&dustRects, dustWidth, dustHeight, dustMaxQuads};
    const bool tiled = dustTile.Render(*device, vertexBuffer, indexBuffer, dustTexture, layers, dustSizeFactor,
                                       dustInPieces ? &pieces : nullptr);
    if (keep && tiled)
        keptReady = ComposeKept(screen);
    if (keep && !keptReady)
        dustTile.SetHidden(covered);
}

bool CBackgroundMuseum::KeepingPaysOn(const D3DVIEWPORT8& screen)
{
    if (screen.Width == 0 || !(dustSizeFactor > 0.0f) || dustWidth <= 0)
        return false;
    // A texture unit of the dust is a repeat: the screen's width over the repeats.
    const float pixelsAUnit = float(screen.Width) / dustSizeFactor;
    keptDust.SetSlack(scene::DustSlackPixels(dustStepLevels, float(dustWidth) / pixelsAUnit));
    float fastest = 0.0f;
    for (const CUV& v : dustVelocities)
        fastest = std::max(fastest, std::sqrt(v.u * v.u + v.v * v.v) * pixelsAUnit);
    return scene::KeepingPays(keptDust.Slack(), fastest, kKeptFramesAtLeast);
}

void CBackgroundMuseum::FindDustStep()
{
    std::vector<uint32_t> dust, mask;
    UINT width = 0, height = 0, maskWidth = 0, maskHeight = 0;
    const bool masked = dustMaskTexture.IsValid() && scene::ReadTexels(*dustMaskTexture, mask, maskWidth, maskHeight);
    const float maskMost = masked ? scene::MaskMost(mask) : 1.0f;
    // A picture held in another format is taken to step by a whole level range.
    dustStepLevels = dustTexture.IsValid() && scene::ReadTexels(*dustTexture, dust, width, height)
                         ? scene::DustStepLevels(dust, int(width), int(height), maskMost)
                         : 255.0f * maskMost;
}

bool CBackgroundMuseum::ComposeKept(const D3DVIEWPORT8& screen)
{
    if (!dustTile.Ready() || !keptDust.Begin(*device, screen))
        return false;
    HRESULT hr = DrawPainting();
    if (SUCCEEDED(hr))
        hr = dustTile.Draw(*device, vertexBuffer, indexBuffer, dustMaskTexture, kDustZ, 1);
    return keptDust.End(*device, screen, SUCCEEDED(hr), KeptFrom(), DustLayers());
}

// The painting as the sprite list draws its shape: the top three quarters of its texture
// over the whole screen, half a pixel up-left.
HRESULT CBackgroundMuseum::DrawPainting()
{
    CVertex* v = nullptr;
    uint16_t* i = nullptr;
    if (!vertexBuffer.IsValid() || !indexBuffer.IsValid())
        return D3DERR_INVALIDCALL;
    const HRESULT hr = LockRun(*vertexBuffer, *indexBuffer, 4, 6, &v, &i);
    if (FAILED(hr))
        return hr;
    const float left = -scene::kHalfWidth + scene::kOffsetX, right = scene::kHalfWidth + scene::kOffsetX;
    const float top = scene::kHalfHeight + scene::kOffsetY, bottom = -scene::kHalfHeight + scene::kOffsetY;
    const float corners[4][4] = {
        {left, top, 0.0f, 0.0f}, {right, top, 1.0f, 0.0f}, {right, bottom, 1.0f, kMaskBottom}, {left, bottom, 0.0f, kMaskBottom}};
    for (int c = 0; c < 4; ++c)
    {
        v[c] = CVertex{};
        v[c].x = corners[c][0];
        v[c].y = corners[c][1];
        v[c].z = scene::kOffsetZ;
        v[c].colour = 0xFFFFFFFFu;
        v[c].u = corners[c][2];
        v[c].v = corners[c][3];
    }
    SetQuadIndices(i, vertexBuffer->lockStart);
    indexBuffer->Unlock();
    vertexBuffer->Unlock();
    CDevice& d = *device;
    const DWORD zFunc = CurrentRenderState(d, D3DRS_ZFUNC), zWrite = CurrentRenderState(d, D3DRS_ZWRITEENABLE);
    d.SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    SetTextureTimesDiffuse(d);
    d.SetTexture(0, backgroundTexture);
    d.SetVertexShader(kVertexFormat);
    d.SetStreamSource(vertexBuffer);
    d.SetIndices(indexBuffer, 0);
    d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, vertexBuffer->lockStart, 4, indexBuffer->lockStart, 2);
    if (zFunc != kStateUnknown)
        d.SetRenderState(D3DRS_ZFUNC, zFunc);
    if (zWrite != kStateUnknown)
        d.SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    return D3D_OK;
}

int32_t CBackgroundMuseum::Render()
{
    if (!device.IsValid())
        return 0;
    if (keptReady)
    {
        keptReady = false;
        const HRESULT hr = keptDust.Draw(*device, vertexBuffer, indexBuffer, kDustZ);
        if (SUCCEEDED(hr))
        {
            device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
            return 0;
        }
        if (hr != D3DERR_INVALIDCALL)
            return int32_t(hr);
    }
    if (dustTile.Ready())
        return int32_t(dustTile.Draw(*device, vertexBuffer, indexBuffer, dustMaskTexture, kDustZ, 1));
    scene::MaskedDraw draw{dustTexture, dustMaskTexture, D3DBLEND_INVSRCALPHA, 1};
    const bool dustHeld = DustHeld();
    if (dustInPieces && dustHeld && DustPiecesReady())
        return int32_t(scene::DrawMaskedQuads(*device, vertexBuffer, indexBuffer, dustPieceVertices, dustPieceIndices, draw));
    return int32_t(scene::DrawMaskedQuads(*device, vertexBuffer, indexBuffer, dustVertices, dustIndices, draw));
}
