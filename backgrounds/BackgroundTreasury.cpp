// The treasury scene: its settings, pictures, fixed shapes, drifting dust and sun rays.
#include "backgrounds/BackgroundTreasury.h"
#include "engine/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/SoundBank.h"
#include "backgrounds/MaskedDraw.h"
#include "backgrounds/SceneSettings.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/IniReader.h"
#include "engine/Random.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/SharedBuffers.h"
#include "render/SpriteBatch.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"

namespace
{
// Every key this scene reads, in LoadSettings, ReadChestSettings and the helpers below, comes from
// this section of the settings file.
const char kTreasurySection[] = "Treasury";
// Position of the full-screen painting shape; the dust quads and the sun-ray sheets are placed at
// kTreasuryOffsetZ - 10.
const float kTreasuryOffsetX = -0.5f, kTreasuryOffsetY = 0.5f, kTreasuryOffsetZ = 999.0f;
// Upper bound handed to ReadIniIntInRange for DustLayersCount, together with a lower bound of 0.
const int32_t kMaxDustLayers = 64;
// The mask's screen covers the top three quarters of its square texture.
const float kTreasuryMaskBottom = 0.75f;
// Device names of the scene's own five textures, in the order of textures[0..4] and of the files
// in LoadTextures. UnloadTextures finds and removes textures by these same names.
const char* const kOwnNames[] = {"BackgroundTreasury", "TreasuryDust", "TreasuryMask", "TreasuryElements",
                                 "TreasuryRays"};

// Ornament tuning handed to the SceneResources constructor: the section name, kGems slots, and
// default strings that are passed on as written.
const OrnamentVariant kTreasuryOrnaments = {
    kTreasurySection,          CBackgroundTreasury::kGems, 0, -1, true, "280 474 56 56", "2 802 58 858", "306 488 192 44",
    "526 880 718 924", "255 255 255 240",          "313 496 174", "255 125 16 255",
};

// Reads count floats under key from the Treasury section, falling back to the default string def.
void ReadTreasury(float* out, int count, const char* path, const char* key, const char* def)
{
    ReadSceneFloats(out, count, path, kTreasurySection, key, def);
}

// Single-float form of ReadTreasury, returning the value it reads.
float ReadOne(const char* path, const char* key, const char* def)
{
    float v = 0.0f;
    ReadTreasury(&v, 1, path, key, def);
    return v;
}
} // namespace

// The base class takes the ornament tuning, and the chest starts idle with every clock at zero.
// LoadSettings runs here so that settings is filled before Init or LoadTextures read it.
CBackgroundTreasury::CBackgroundTreasury()
    : scene::SceneResources(kTreasuryOrnaments), settings{}, sunRayPhase(0.0f), chestState(kChestIdle), chestTimer(0.0f),
      chestRayClock(0.0f), glowWormClock(0.0f)
{
    // Capacity is reserved up front for the chest's rays, its burst pieces and the glow-worm
    // shapes.
    chestRayShapes.reserve(32);
    pieces.reserve(64);
    glowWormShapes.reserve(20);
    dustTile.SetMask(scene::CoverGrid(), kTreasuryMaskBottom); // the mask lets dust through all over
    LoadSettings("");
}

// Stop runs first, so the shapes leave the sprite list before the textures they draw with are
// released.
CBackgroundTreasury::~CBackgroundTreasury()
{
    Stop();
    UnloadTextures();
}

// The first five shared objects go to the base class. Flare, spark and halo are also kept in slots
// 5 to 7. UnloadTextures resets only slots 0 to 4, so these shared handles outlive an unload.
void CBackgroundTreasury::SetShared(CRefPtr<CSpriteList> list, CRefPtr<CParticleSystemsManager> p,
                                    CRefPtr<CSpriteBatch> batch, CRefPtr<CTexture> flare, CRefPtr<CTexture> spark,
                                    CRefPtr<CTexture> halo)
{
    scene::SceneResources::SetShared(list, p, batch, flare, spark);
    textures[5] = flare;
    textures[6] = spark;
    textures[7] = halo;
}

// ---------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------
void CBackgroundTreasury::LoadSettings(const char* path)
{
    TreasurySettings& s = settings;
    ReadIniStdString(s.dustFile, path, kTreasurySection, "DustTexture", "TreasuryDust.tga");
    ReadIniStdString(s.maskFile, path, kTreasurySection, "MaskTexture", "TreasuryMask.tga");
    ReadIniStdString(s.elementsFile, path, kTreasurySection, "ElementsTexture", "TreasuryElements.tga");
    // A count of 0 leaves only the two sun-ray sheets in the geometry that Init builds.
    s.dustLayers = ReadIniIntInRange(path, kTreasurySection, "DustLayersCount", "4", 0, kMaxDustLayers);
    s.dustSizeFactor = ReadOne(path, "DustSizeFactor", "4");
    s.dustAdd = ReadIniSwitch(path, kTreasurySection, "DustAdd", "1", SwitchRule::kNumberIsOne);
    s.whiteDust = ReadIniSwitch(path, kTreasurySection, "WhiteDust", "1", SwitchRule::kNumberIsOne);
    // Defaults for the sun rays' four texture corners, read from keys SunRaysTForm0 to
    // SunRaysTForm3.
    const char* uvDefaults[4] = {"-0.25 0.1", "1 0.1", "1.25 1.1", "0 1.1"};
    for (int k = 0; k < 4; ++k)
        ReadTreasury(s.sunRayUV[k], 2, path, ("SunRaysTForm" + std::to_string(k)).c_str(), uvDefaults[k]);
    ReadTreasury(s.sunRaySwing1, 2, path, "SunRaysTVec1", "0.25 0");
    ReadTreasury(s.sunRaySwing2, 2, path, "SunRaysTVec2", "0 0");
    s.sunRaySpeed = ReadOne(path, "SunRaysW", "0.5");
    // Each layer's drift is the file's (a, b) turned a quarter turn further than the
    // layer before, so four layers drift four ways.
    s.dustVelocity.assign(size_t(s.dustLayers) * 2, 0.0f);
    // With the default (0.001, -0.002), layer 0 drifts by (-0.001, 0.002), layer 1 by (-0.002,
    // -0.001), layer 2 by (0.001, -0.002) and layer 3 by (0.002, 0.001). Layer 4 takes layer 0's
    // turn again, applied to its own key's values.
    for (int32_t i = 0; i < s.dustLayers; ++i)
    {
        float ab[2];
        ReadTreasury(ab, 2, path, ("DustVec_" + std::to_string(i)).c_str(), "0.001 -0.002");
        const float a = ab[0], b = ab[1];
        const float turned[4][2] = {{-a, -b}, {b, -a}, {a, b}, {-b, a}};
        s.dustVelocity[size_t(i) * 2] = turned[i % 4][0];
        s.dustVelocity[size_t(i) * 2 + 1] = turned[i % 4][1];
    }
    // The chest tuning and the ornaments' own section are read after the dust and the rays.
    ReadChestSettings(path);
    ornaments.LoadSettings(path);
}

void CBackgroundTreasury::ReadChestSettings(const char* path)
{
    TreasurySettings& s = settings;
    s.chestRaysColor = ReadIniColor(path, kTreasurySection, "ChestRaysColor", "255 255 80 255");
    ReadTreasury(s.chestRaysCenter, 2, path, "ChestRaysCenter", "480 434");
    // Converts picture pixels (origin at top-left, y down) into screen units centred on the 1024
    // by 768 screen with y up. The default 480 434 becomes (-32, -50).
    s.chestRaysCenter[0] -= 512.0f;
    s.chestRaysCenter[1] = 384.0f - s.chestRaysCenter[1];
    s.chestRaysRadius = ReadOne(path, "ChestRaysR", "120");
    ReadTreasury(s.chestRaysSize, 2, path, "ChestRaysSize", "256 16");
    s.chestRaysTime = ReadOne(path, "ChestRaysTime", "2");
    s.chestRaysPeriod = ReadOne(path, "ChestRaysT", "0.2");
    s.chestFadeTime = ReadOne(path, "ChestFadeTime", "0.1");
    // The same conversion applies to the chest's place: 329 302 becomes (-183, 82). The remaining
    // two values are kept as read.
    ReadTreasury(s.chestForm, 4, path, "ChestForm", "329 302 302 264");
    s.chestForm[0] -= 512.0f;
    s.chestForm[1] = 384.0f - s.chestForm[1];
    ReadTreasury(s.chestUV, 4, path, "ChestTForm", "0 232 302 496");
    // Texture coordinates are given in texels of a 512-wide picture and stored as fractions, so
    // 232 becomes 0.453125.
    for (float& v : s.chestUV)
        v /= 512.0f;
    float crack[2];
    ReadTreasury(crack, 2, path, "ChestCrack", "8 8");
    // At least one column and one row: a single row takes the top row's lift.
    s.crackColumns = std::clamp(int32_t(crack[0]), 1, 64);
    s.crackRows = std::clamp(int32_t(crack[1]), 1, 64);
    // The value is multiplied by pi, so the default 0.1 gives about 0.314.
    s.chestRotAccel = ReadOne(path, "ChestRotAccel", "0.1") * kPi;
    ReadTreasury(s.chestAccel, 2, path, "ChestAccelArea", "100 20");
    s.chestFlashColor = ReadIniColor(path, kTreasurySection, "ChestFlashColor", "255 255 160 255");
    s.glowWormColor = ReadIniColor(path, kTreasurySection, "ChestGlowWormsColor", "0 0 0 0");
    s.glowWormSize = ReadOne(path, "ChestGlowWormsSize", "32");
    s.glowWormSpeed = ReadOne(path, "ChestGlowWormsSpeed", "300");
    s.glowWormWobble = ReadOne(path, "ChestGlowWormsW", "3");
    s.glowWormPeriod = ReadOne(path, "ChestGlowWormsT", "0.2");
}

// ---------------------------------------------------------------------------------
// Geometry: one screen quad per dust layer, then the two sun-ray sheets.
// ---------------------------------------------------------------------------------
void CBackgroundTreasury::Init()
{
    // Builds one quad per dust layer followed by two quads for the sun-ray sheets. With 4 layers
    // that is 24 vertices and 36 indices, and the rays occupy the last 8 vertices.
    const size_t n = size_t(settings.dustLayers);
    vertices.assign(4 * n + 8, TreasuryVertex{});
    indices.assign((n + 2) * 6, 0);
    dustOffset.assign(2 * n, 0.0f);
    dustCorners.assign(6 * n, 0.0f);
    // Screen corners are shifted by half a unit. The second texture coordinates cover only the top
    // three quarters of the mask, where its screen lies.
    const float cx[4] = {-512.5f, 511.5f, 511.5f, -512.5f}, cy[4] = {384.5f, 384.5f, -383.5f, -383.5f};
    const float mu[4] = {0.0f, 1.0f, 1.0f, 0.0f}, mv[4] = {0.0f, 0.0f, 0.75f, 0.75f};
    for (size_t q = 0; q < n + 2; ++q)
    {
        for (size_t c = 0; c < 4; ++c)
            vertices[4 * q + c] = TreasuryVertex{cx[c], cy[c], kTreasuryOffsetZ - 10.0f, 0xFFFFFFFFu, 0.0f, 0.0f, mu[c], mv[c]};
        // With at most 64 layers the largest base is 4 * 65 = 260, which fits in 16-bit indices.
        const uint16_t b = uint16_t(4 * q);
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(quad, quad + 6, indices.begin() + ptrdiff_t(6 * q));
    }
    const float f = settings.dustSizeFactor;
    // Each layer's three far texture corners are turned a quarter turn per layer, in step with its
    // drift. The 0.75 keeps the screen's 4:3 shape: with f = 4, layer 0 spans corners (4,0), (4,3)
    // and (0,3).
    const float corners[4][6] = {{f, 0, f, 0.75f * f, 0, 0.75f * f},
                                 {0, f, -0.75f * f, f, -0.75f * f, 0},
                                 {-f, 0, -f, -0.75f * f, 0, -0.75f * f},
                                 {0, -f, 0.75f * f, -f, 0.75f * f, 0}};
    for (size_t i = 0; i < n; ++i)
    {
        std::copy(corners[i % 4], corners[i % 4] + 6, dustCorners.begin() + ptrdiff_t(6 * i));
        // Each layer starts at a random offset so the layers do not line up.
        dustOffset[2 * i] = RandomUnit();
        dustOffset[2 * i + 1] = RandomUnit();
    }
    sunRayPhase = 0.0f;
    dustPiecesStale = true;
    // A zero time step writes the dust and ray texture coordinates from the fresh offsets without
    // moving them. It also runs the ornaments and the chest once.
    Update(0.0f);
}

void CBackgroundTreasury::UpdateDust(float dt)
{
    // A zero step keeps whatever staleness was already set; any positive step forces the pieces to
    // be rebuilt.
    dustPiecesStale = dustPiecesStale || dt > 0.0f;
    for (size_t i = 0; i < dustOffset.size() / 2; ++i)
    {
        float* o = &dustOffset[2 * i];
        for (int k = 0; k < 2; ++k)
        {
            o[k] += settings.dustVelocity[2 * i + size_t(k)] * dt;
            // A single wrap by one unit keeps offsets within 0 to 1. The texture repeats, so a
            // whole-unit shift shows the same dust.
            if (o[k] > 1.0f)
                o[k] -= 1.0f;
            if (o[k] < 0.0f)
                o[k] += 1.0f;
        }
        // Vertex 0 takes the offset itself, and vertices 1 to 3 add the layer's far corners to it.
        // With offset (0.2, 0.5) and f = 4, layer 0's vertex 2 gets (4.2, 3.5).
        vertices[4 * i].u = o[0];
        vertices[4 * i].v = o[1];
        for (size_t c = 1; c < 4; ++c)
        {
            vertices[4 * i + c].u = dustCorners[6 * i + 2 * (c - 1)] + o[0];
            vertices[4 * i + c].v = dustCorners[6 * i + 2 * (c - 1) + 1] + o[1];
        }
    }
}

void CBackgroundTreasury::UpdateSunRays(float dt)
{
    const TreasurySettings& s = settings;
    // The phase is kept within 0 to 2 pi, whichever way the speed runs.
    sunRayPhase += s.sunRaySpeed * dt;
    if (sunRayPhase > 2.0f * kPi)
        sunRayPhase -= 2.0f * kPi;
    if (sunRayPhase < 0.0f)
        sunRayPhase += 2.0f * kPi;
    const float c = std::cos(sunRayPhase);
    // Both swing vectors are scaled by the same cosine and added, so the rays sway back and forth
    // about their set corners.
    const float sx = c * (s.sunRaySwing1[0] + s.sunRaySwing2[0]), sy = c * (s.sunRaySwing1[1] + s.sunRaySwing2[1]);
    const size_t first = 4 * size_t(s.dustLayers);
    // Returns early when Init has not yet built the ray sheets.
    if (vertices.size() < first + 8)
        return;
    for (size_t k = 0; k < 4; ++k)
    {
        const float ux = s.sunRayUV[k][0], uy = s.sunRayUV[k][1];
        vertices[first + k].u = ux + sx;
        vertices[first + k].v = uy + sy;
        // The second sheet mirrors the first across u and swings the opposite way in v.
        vertices[first + 4 + k].u = 1.0f - ux + sx;
        vertices[first + 4 + k].v = uy - sy;
    }
}

// ---------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------
bool CBackgroundTreasury::LoadTextures(std::string folder)
{
    // The painting and ray file names are fixed; the other three files come from settings.
    const std::string files[5] = {"Treasury.jpg", settings.dustFile, settings.maskFile, settings.elementsFile,
                                  "TreasuryRays.jpg"};
    bool all = true;
    for (size_t i = 0; i < 5; ++i)
    {
        CRefPtr<CTexture>& h = textures[i];
        // A texture already registered under the scene's name is reused, and only a missing one is
        // loaded from the folder.
        h = device.IsValid() ? device->GetTextureByName(kOwnNames[i]) : CRefPtr<CTexture>();
        if (!h.IsValid() && device.IsValid())
        {
            const std::string file = folder + files[i];
            // The painting and the rays load as plain pictures. The mask loads with a list of
            // formats that carry alpha. The dust and elements pictures load with alpha, and the
            // flag passed is true only for the dust.
            if (i == 0 || i == 4)
                h = device->MakeTexture(file, kOwnNames[i], 1, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
            else if (i == 2)
                h = device->LoadTextureChooseFormat(file, kOwnNames[i],
                                                    {D3DFMT_A8R8G8B8, D3DFMT_A8L8, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2,
                                                     D3DFMT_A4L4, D3DFMT_A1R5G5B5},
                                                    1, 0, D3DPOOL_MANAGED);
            else
                h = device->LoadTextureWithAlpha(file, kOwnNames[i], i == 1, 0, D3DPOOL_MANAGED);
        }
        // A missing picture makes the result false but does not stop the loop, so the remaining
        // pictures still load.
        all = all && h.IsValid();
    }
    // The ornaments, the light and the dust pieces take the new handles even when some of them are
    // empty.
    ornaments.SetPicture(textures[0]);
    light.SetMask(textures[2]);
    FindDustPieces();
    return all;
}

void CBackgroundTreasury::FindDustPieces()
{
    // Cleared first, so a dust picture whose alpha cannot be read leaves the layers drawn whole.
    dustInPieces = false;
    std::vector<BYTE> alpha;
    UINT width = 0, height = 0;
    if (!textures[1].IsValid() || !textures[1]->ReadAlpha(alpha, width, height))
        return;
    // Where a screen pixel spans more than a texel the filter reads a smaller mip level.
    const float texelsPerPixel = float(width) * settings.dustSizeFactor / scene::kNarrowestScreenWidth;
    // The visible rectangles are merged down to at most kDustRectsPerPicture.
    dustRects = scene::BoundedRects(
        scene::VisibleRects(alpha, int(width), int(height), scene::FilterLevels(texelsPerPixel)), scene::kDustRectsPerPicture);
    dustWidth = int32_t(width);
    dustHeight = int32_t(height);
    dustInPieces = true;
    // New rectangles make any previously built pieces out of date.
    dustPiecesStale = true;
}

bool CBackgroundTreasury::UnloadTextures()
{
    // Without a device there is nothing to release, and the call still reports success.
    if (!device.IsValid())
        return true;
    for (size_t i = 0; i < 5; ++i)
    {
        // Only the scene's five own textures are removed, looked up by name; the shared slots 5 to
        // 7 are untouched.
        const int at = device->FindTexture(kOwnNames[i]);
        if (at >= 0)
            device->RemoveTextureAt(at);
        textures[i].Reset();
    }
    // The tile and the light give back their device resources. The light's mask is cleared, so it
    // holds no handle to the removed texture.
    dustTile.Release(*device);
    light.Release(*device);
    light.SetMask(CRefPtr<CTexture>());
    ornaments.SetPicture(CRefPtr<CTexture>());
    return true;
}

// ---------------------------------------------------------------------------------
// Start, Stop and the stage
// ---------------------------------------------------------------------------------
void CBackgroundTreasury::Start()
{
    // Stop runs first, so a repeated Start does not add the same shapes to the sprite list twice.
    Stop();
    background = CRefPtr<CSpriteShape>(
        new CSpriteShape(kTreasuryOffsetX, kTreasuryOffsetY, kTreasuryOffsetZ, 1024.0f, 768.0f, 0xFFFFFFFFu, textures[0], 0));
    // The painting's screen fills the top three quarters of its texture, like the mask's.
    background->SetFrameUV(0, 0.0f, 0.0f, 1.0f, 0.75f);
    background->zOrder = 100;
    background->layer = 0;
    topPiece = CRefPtr<CSpriteShape>(
        new CSpriteShape(-34.5f, 268.5f, 988.0f, 482.0f, 232.0f, 0xFFFFFFFFu, textures[3], 1));
    // The top piece maps 482 by 232 texels of the elements picture at one unit per texel.
    topPiece->SetFrameUV(0, 0.0f, 0.0f, 482.0f / 512.0f, 232.0f / 512.0f);
    topPiece->zOrder = -11;
    topPiece->layer = 1;
    // Both shapes neither test nor write depth. They join the sprite list only when SetShared has
    // provided one.
    for (const CRefPtr<CSpriteShape>& s : {background, topPiece})
    {
        s->depthTest = 0;
        s->zWrite = 0;
        if (spriteList.IsValid())
            spriteList->Add(s);
    }
    MakeChest();
    ornaments.Start();
    chestState = kChestIdle;
    chestTimer = 0.0f;
}

// The closed chest and its shadow, at the picture's fixed place.
void CBackgroundTreasury::MakeChest()
{
    // Fade speed is the reciprocal of the fade time, so the default 0.1 gives 10. A zero or
    // negative time gives 1000, which fades at once.
    const float fade = settings.chestFadeTime > 0.0f ? 1.0f / settings.chestFadeTime : 1000.0f;
    chestShadow = CRefPtr<CSpriteShape>(
        new CSpriteShape(-36.5f, -162.5f, 998.0f, 320.0f, 64.0f, 0xFFFFFFFFu, textures[3], 1));
    // The four corners are given one by one, so a 32 by 160 texel strip fills the 320 by 64 shadow
    // along its length. The multiply blend then darkens the painting beneath it.
    chestShadow->SetFrameUV4(0, 306.0f / 512, 396.0f / 512, 306.0f / 512, 236.0f / 512, 338.0f / 512, 236.0f / 512,
                             338.0f / 512, 396.0f / 512);
    chestShadow->SetBlendMode(1, kBlendMul);
    chestShadow->zOrder = 99;
    chest = CRefPtr<CSpriteShape>(new CSpriteShape(-32.5f, -49.5f, 998.0f, 302.0f, 264.0f, 0xFFFFFFFFu, textures[3], 1));
    // The chest's 302 by 264 shape takes texels (0, 232) to (302, 496), the same area as the
    // ChestTForm default.
    chest->SetFrameUV(0, 0.0f, 232.0f / 512, 302.0f / 512, 496.0f / 512);
    chest->zOrder = 98;
    for (const CRefPtr<CSpriteShape>& s : {chestShadow, chest})
    {
        s->layer = 0;
        s->depthTest = 0;
        s->zWrite = 0;
        s->fadeSpeed = fade;
        if (spriteList.IsValid())
            spriteList->Add(s);
    }
}

void CBackgroundTreasury::DropShape(CRefPtr<CSpriteShape>& shape)
{
    // The shape leaves the list only when both exist, but the handle is reset either way.
    if (shape.IsValid() && spriteList.IsValid())
        spriteList->Remove(shape);
    shape.Reset();
}

void CBackgroundTreasury::Stop()
{
    // The fixed shapes are dropped first, then every shape of the chest sequence, with each vector
    // emptied after its shapes are dropped.
    for (CRefPtr<CSpriteShape>* s : {&background, &topPiece, &chest, &chestShadow})
        DropShape(*s);
    for (auto* shapes : {&chestRayShapes, &pieces, &glowWormShapes})
    {
        for (CRefPtr<CSpriteShape>& s : *shapes)
            DropShape(s);
        shapes->clear();
    }
    // The per-piece motion and the glow-worm records are cleared alongside the shapes they
    // describe.
    pieceVelocity.clear();
    pieceAccel.clear();
    glowWorms.clear();
    ornaments.Stop(); // the slots start afresh when the scene comes back
    chestState = kChestIdle;
    chestTimer = 0.0f;
}

void CBackgroundTreasury::SetStage(int32_t stage, int32_t quiet)
{
    // Reaching the last gem returns the chest to idle, so the sequence waits for Update's signal
    // from the ornaments. A stage that goes back resets the chest instead.
    const int32_t change = SetOrnamentStage(stage, quiet);
    if (change > 0 && ornaments.Stage() == kGems)
    {
        chestState = kChestIdle;
        chestTimer = 0.0f;
    }
    else if (change < 0)
        ResetChest();
}

// ---------------------------------------------------------------------------------
// Update and Render
// ---------------------------------------------------------------------------------
void CBackgroundTreasury::Update(float dt)
{
    // Order: the dust offsets and ray coordinates first, then the ornaments, which may start the
    // chest, and last the chest's step.
    UpdateDust(dt);
    UpdateSunRays(dt);
    if (ornaments.Update(dt))
    {
        // The twelfth gem is in: the chest's flare grows and the chest wakes.
        chestState = kChestFlare;
        chestTimer = 0.0f;
        PlaySound(&CSoundBank::Treasure);
    }
    StepChest(dt);
}

bool CBackgroundTreasury::DustPiecesReady()
{
    // Pieces are built only when the dust moved or the rectangles changed, and the result is
    // reused until then.
    if (dustPiecesStale)
        dustPiecesFit = BuildDustPieces();
    dustPiecesStale = false;
    return dustPiecesFit;
}

bool CBackgroundTreasury::BuildDustPieces()
{
    dustPieceVertices.clear();
    dustPieceIndices.clear();
    // The layers in their order, so the dust adds up as the whole layers would.
    const size_t layers = dustOffset.size() / 2;
    // Stops at the layer count or wherever the corner list runs short, whichever comes first.
    for (size_t k = 0; k < layers && 6 * k + 5 < dustCorners.size(); ++k)
    {
        const float* c = &dustCorners[6 * k];
        // Each layer passes its offset, its first far corner (c[0], c[1]) and its third (c[4],
        // c[5]), on the same layout that PrepareDust hands the tile.
        scene::AppendLayerPieces({dustOffset[2 * k], dustOffset[2 * k + 1], c[0], c[1], c[4], c[5]}, dustRects,
                                 dustWidth, dustHeight, nullptr, kTreasuryOffsetZ - 10.0f, 0xFFFFFFFFu, kTreasuryMaskBottom,
                                 dustPieceVertices, dustPieceIndices);
        // Stops as soon as the quads exceed kDustQuadsWorthDrawing. The false result makes Render
        // draw the whole layers.
        if (dustPieceVertices.size() / 4 > scene::kDustQuadsWorthDrawing)
            return false;
    }
    return true;
}

// A picture gone from the device reads as white: neither the pieces nor the tile hold.
bool CBackgroundTreasury::DustHeld() const
{
    // Both the handle and the device texture inside it must be present.
    return textures[1].IsValid() && textures[1]->texture;
}

void CBackgroundTreasury::PrepareDust()
{
    // Dust blended "over" (DustAdd 0) is drawn as its pieces.
    if (!device.IsValid() || !dustThroughTile || !settings.dustAdd || !DustHeld())
        return;
    dustLayers.clear();
    for (size_t k = 0; k < dustOffset.size() / 2 && 6 * k + 5 < dustCorners.size(); ++k)
    {
        const float* c = &dustCorners[6 * k];
        dustLayers.push_back({dustOffset[2 * k], dustOffset[2 * k + 1], c[0], c[1], c[4], c[5]});
    }
    dustTile.SetWhite(settings.whiteDust != 0);
    const scene::DustPieces dustPieces = {&dustRects, dustWidth, dustHeight, scene::kDustQuadsWorthDrawing};
    // The light is drawn only after the tile has rendered, with raysThroughLight on and the ray
    // sheets built; it takes the last 8 vertices.
    if (dustTile.Render(*device, vertexBuffer, indexBuffer, textures[1], dustLayers, settings.dustSizeFactor,
                        dustInPieces ? &dustPieces : nullptr) &&
        raysThroughLight && vertices.size() >= 8)
        light.Render(*device, vertexBuffer, indexBuffer, textures[4],
                     reinterpret_cast<const CVertex*>(vertices.data()) + (vertices.size() - 8));
}

int32_t CBackgroundTreasury::Render()
{
    // Nothing is drawn without a device, without buffers, or before Init has built the two ray
    // sheets.
    if (!device.IsValid() || !vertexBuffer.IsValid() || !indexBuffer.IsValid() || vertices.size() < 8)
        return 0;
    static_assert(sizeof(TreasuryVertex) == sizeof(CVertex), "the scene's vertices are the device's");
    const CVertex* whole = reinterpret_cast<const CVertex*>(vertices.data());
    const size_t raysFirst = vertices.size() - 8;
    // This frame's light and tile: the tile added through the light in one pass.
    if (light.Ready())
        if (const CRefPtr<CTexture>* tile = dustTile.Take())
            return int32_t(light.Draw(*device, vertexBuffer, indexBuffer, *tile, whole + raysFirst,
                                      CurrentRenderState(*device, D3DRS_ZWRITEENABLE)));
    // The dust's tile drawn this frame serves this frame only.
    const bool viaTile = dustTile.Ready();
    if (viaTile)
    {
        drawVertices.clear();
        drawIndices.clear();
    }
    else if (dustInPieces && DustHeld() && DustPiecesReady())
    {
        drawVertices.assign(dustPieceVertices.begin(), dustPieceVertices.end());
        drawIndices.assign(dustPieceIndices.begin(), dustPieceIndices.end());
    }
    else
    {
        drawVertices.assign(whole, whole + raysFirst);
        drawIndices.assign(indices.begin(), indices.begin() + std::ptrdiff_t(raysFirst / 4 * 6));
    }
    // Counts are taken before the rays are appended, so DrawGeometry can draw the dust and the
    // rays separately.
    const UINT dustVertices = UINT(drawVertices.size()), dustIndices = UINT(drawIndices.size());
    drawVertices.insert(drawVertices.end(), whole + raysFirst, whole + vertices.size());
    // The ray indices follow the dust vertices: with 16 dust vertices they run from 16 to 23.
    for (uint16_t k : {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7})
        drawIndices.push_back(uint16_t(dustVertices + k));
    CVertex* v = nullptr;
    uint16_t* i = nullptr;
    // A lock that fails returns its negative HRESULT with nothing drawn.
    const HRESULT hr = LockRun(*vertexBuffer, *indexBuffer, DWORD(drawVertices.size()), DWORD(drawIndices.size()), &v, &i);
    if (FAILED(hr))
        return int32_t(hr);
    std::copy(drawVertices.begin(), drawVertices.end(), v);
    // The run may start partway into the buffer, so every index is shifted by the vertex lock's
    // start.
    const uint32_t base = vertexBuffer->lockStart;
    for (size_t k = 0; k < drawIndices.size(); ++k)
        i[k] = uint16_t(drawIndices[k] + base);
    vertexBuffer->Unlock();
    indexBuffer->Unlock();
    DrawGeometry(dustVertices, dustIndices);
    // After the rays: one more layer of their pass over the kept picture (render/DeviceMerging.h).
    if (viaTile)
        return int32_t(dustTile.Draw(*device, vertexBuffer, indexBuffer, textures[2], kTreasuryOffsetZ - 10.0f,
                                     CurrentRenderState(*device, D3DRS_ZWRITEENABLE)));
    return 0;
}

void CBackgroundTreasury::DrawGeometry(UINT dustVertices, UINT dustIndices)
{
    CDevice& d = *device;
    const UINT first = vertexBuffer->lockStart, start = indexBuffer->lockStart;
    SetMaskedStages(d);
    // White dust takes the stage's second argument in place of the dust texture's colour.
    if (settings.whiteDust)
        d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    const DWORD zWrite = CurrentRenderState(d, D3DRS_ZWRITEENABLE);
    // Added dust passes D3DBLEND_ONE; otherwise the pass gets inverse source alpha.
    SetMaskedPassStates(d, settings.dustAdd ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    d.SetTexture(0, textures[1]);
    d.SetTexture(1, textures[2]);
    // The dust draw is skipped when there are no dust indices, either on the tile path or with
    // zero layers.
    if (dustIndices > 0)
        d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, first, dustVertices, start, dustIndices / 3);
    // The sun rays: clamped across, added to the picture.
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    SetMaskedPassStates(d, D3DBLEND_ONE);
    d.SetTexture(0, textures[4]);
    // The two sheets: 8 vertices and 4 triangles, placed right after the dust in both buffers.
    d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, first + dustVertices, 8, start + dustIndices, 4);
    // Restores the z-write state captured before the passes changed it.
    d.SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    SetTextureTimesDiffuse(d);
}
