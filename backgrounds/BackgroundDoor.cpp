// The door scene: floor shadow, foliage curtains, ten gems and the door that opens.
#include "backgrounds/BackgroundDoor.h"
#include "backgrounds/MaskedDraw.h"
#include "backgrounds/SceneSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundBank.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/SandKeepers.h"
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
// INI section name under which every key of this scene is read, including the ornament keys.
const char kSection[] = "Door";
// Every door-scene shape sits half a pixel left and up at depth 999; the shadow quad in Init uses
// one less (998).
const float kOffsetX = -0.5f, kOffsetY = 0.5f, kOffsetZ = 999.0f;
// Order matters: LoadTextures and UnloadTextures index this table in step with their held arrays
// (background, shadow, mask, foliage), and LoadTextures picks the loader by the same index.
const char* const kTextureNames[] = {"BackgroundDoor", "DoorShadow", "DoorMask", "DoorFoliage"};

// Ornament setup handed to the SceneResources base; it carries this section name and the gem count
// kGems, which SetStage compares against the ornament stage.
const OrnamentVariant kDoorOrnaments = {
    kSection,       CBackgroundDoor::kGems, 0, -2, false, "500 441 80 64", "2 802 82 866", "310 465 240 60",
    "2 802 82 866", "255 255 255 255",      "538 475 152", "123 12 255 255",
};

// Shorthand that fixes the section to kSection, so each LoadSettings line names only the key, the
// count and the default.
void Read(float* out, int count, const char* path, const char* key, const char* def)
{
    ReadSceneFloats(out, count, path, kSection, key, def);
}

// A shape whose corners carry its place: unit size at the scene offset.
CRefPtr<CSpriteShape> CornerShape(const CRefPtr<CTexture>& texture, int32_t zOrder)
{
    // Unit size and white: the real geometry comes later from SetCorners in PlaceDoorLeaf, so only
    // the texture, zOrder and layer set here matter.
    CRefPtr<CSpriteShape> s(new CSpriteShape(kOffsetX, kOffsetY, kOffsetZ, 1.0f, 1.0f, 0xFFFFFFFFu, texture, 1));
    s->zOrder = zOrder;
    s->layer = 0;
    return s;
}
} // namespace

CBackgroundDoor::CBackgroundDoor()
    : scene::SceneResources(kDoorOrnaments), settings{}, clock(0.0f), foliageBase{}, doorQuad{}, doorState(kDoorClosed),
      doorTimer(0.0f)
{
    // Settings are read once at construction with an empty path, so the fields hold values before
    // any INI file is given; LoadSettings can be called again later.
    LoadSettings("");
}

CBackgroundDoor::~CBackgroundDoor()
{
    // Stop runs first so the shapes that reference the textures leave the sprite list before the
    // textures are dropped from the device.
    Stop();
    UnloadTextures();
}

void CBackgroundDoor::SetShared(CRefPtr<CSpriteList> list, CRefPtr<CParticleSystemsManager> p,
                                CRefPtr<CSpriteBatch> batch, CRefPtr<CTexture> flare, CRefPtr<CTexture> sand,
                                CRefPtr<CTexture> dust, CRefPtr<CTexture> spark)
{
    // The base keeps the list, particles, batch, flare and spark; the sand and dust textures stay
    // here for the two particle systems StartSand creates per corner.
    scene::SceneResources::SetShared(list, p, batch, flare, spark);
    sandTexture = sand;
    dustTexture = dust;
}

void CBackgroundDoor::LoadSettings(const char* path)
{
    DoorSettings& s = settings;
    ReadIniStdString(s.shadowFile, path, kSection, "ShadowTexture", "DoorShadow.jpg");
    ReadIniStdString(s.maskFile, path, kSection, "MaskTexture", "DoorMask.tga");
    ReadIniStdString(s.foliageFile, path, kSection, "FoliageTexture", "DoorFoliage.tga");
    Read(s.shadowRect, 4, path, "ShadowT", "16 8 496 120");
    Read(s.shadowNearAmp, 2, path, "ShadowNearTR", "16 8");
    Read(s.shadowFarAmp, 2, path, "ShadowFarTR", "8 4");
    // Turns texel values into fractions of the 512 by 128 shadow texture: x over 512, y over 128.
    // The default ShadowT "16 8 496 120" becomes 0.03125, 0.0625, 0.96875, 0.9375, and the near
    // amplitude "16 8" becomes 0.03125, 0.0625.
    for (float* texels : {s.shadowRect, s.shadowRect + 2, s.shadowNearAmp, s.shadowFarAmp})
    {
        texels[0] /= 512.0f;
        texels[1] /= 128.0f;
    }
    // Speeds are angular rates in Update's sin(speed * t + phase).
    Read(s.shadowNearSpeed, 2, path, "ShadowNearW", "1.1 0.96");
    Read(s.shadowFarSpeed, 2, path, "ShadowFarW", "0.947 1.21");
    Read(s.foliageShift, 2, path, "FoliageShift", "16 16");
    Read(s.foliageMove, 2, path, "FoliageMove", "8 8");
    // Index 0 of each phase and speed pair feeds the left curtain and index 1 the right one,
    // because SwayFoliage indexes them by curtain.
    Read(s.foliageMovePhase[0], 2, path, "FoliageMoveA1", "1 0.4");
    Read(s.foliageMoveSpeed[0], 2, path, "FoliageMoveW1", "1.1 0.96");
    Read(s.foliageMovePhase[1], 2, path, "FoliageMoveA2", "2 -0.77");
    Read(s.foliageMoveSpeed[1], 2, path, "FoliageMoveW2", "0.947 1.21");
    Read(s.foliageDisp, 2, path, "FoliageDisp", "16 8");
    Read(s.foliageDispPhase[0], 2, path, "FoliageA1", "1 0.4");
    Read(s.foliageDispSpeed[0], 2, path, "FoliageW1", "1.1 0.96");
    Read(s.foliageDispPhase[1], 2, path, "FoliageA2", "2 -0.77");
    Read(s.foliageDispSpeed[1], 2, path, "FoliageW2", "0.947 1.21");
    // Door is x, y, width, height in screen pixels from the top left. DoorBottom gives the floor
    // line's depth below the door top at its left and right edges; ComputeDoorQuad compares it
    // with the sink distance h * f.
    Read(s.door, 4, path, "Door", "366 187 170 268");
    Read(s.doorBottom, 2, path, "DoorBottom", "264 258");
    Read(&s.doorPreTime, 1, path, "DoorPreTime", "0.25");
    Read(&s.doorOpenTime, 1, path, "DoorOpenTime", "2");
    // StartSand and FollowDoorWithSand act only when this is exactly 1.
    s.useSand = ReadIniSwitch(path, kSection, "UseSand", "0", SwitchRule::kNumberIsOne);
    // Colours keep alpha in the top byte, which StartSand reads with >> 24.
    s.sandColor = ReadIniColor(path, kSection, "SandColor", "247 217 107 255");
    s.dustColor = ReadIniColor(path, kSection, "DustColor", "247 217 107 127");
    Read(s.sandShift[0], 2, path, "SandShift0", "4 4");
    Read(s.sandShift[1], 2, path, "SandShift1", "-4 4");
    // The file gives the y shifts with y down, while the scene has y up, so they are negated: "4
    // 4" becomes (4, -4).
    s.sandShift[0][1] = -s.sandShift[0][1];
    s.sandShift[1][1] = -s.sandShift[1][1];
    // SandDown[0] is the line where the sand sources stop following the leaf; SandDown[1] is the
    // grains' floor.
    Read(s.sandDown, 2, path, "SandDown", "446 455");
    ornaments.LoadSettings(path);
}

// ---------------------------------------------------------------------------------
// Geometry and textures
// ---------------------------------------------------------------------------------
void CBackgroundDoor::Init()
{
    // Clock restarts so the shadow and foliage waves begin at their phases.
    clock = 0.0f;
    const float* r = settings.shadowRect;
    const float z = kOffsetZ - 1.0f;
    // Full-width quad over the lowest 256 rows of the screen. The first UV pair (shadow) is
    // animated by Update; the second pair (0 to 1) maps the mask unchanged. Vertex colour is 0.
    shadowVertices = {
        {-512.5f, -127.5f, z, 0, r[0], r[1], 0.0f, 0.0f},
        {511.5f, -127.5f, z, 0, r[2], r[1], 1.0f, 0.0f},
        {511.5f, -383.5f, z, 0, r[2], r[3], 1.0f, 1.0f},
        {-512.5f, -383.5f, z, 0, r[0], r[3], 0.0f, 1.0f},
    };
    // Two triangles, 0-1-2 and 0-2-3.
    shadowIndices = {0, 1, 2, 0, 2, 3};
    // Each curtain's corners run top-left, top-right, bottom-right, bottom-left. The left curtain
    // spans x -512 to -4 and the right 4 to 512, from y 36 up to 384, pushed outward by sx and up
    // by sy; with "16 16" the left one starts at x -528.
    const float sx = settings.foliageShift[0], sy = settings.foliageShift[1];
    const DoorPoint left[4] = {{-512 - sx, 384 + sy}, {-4 - sx, 384 + sy}, {-4 - sx, 36 + sy}, {-512 - sx, 36 + sy}};
    const DoorPoint right[4] = {{4 + sx, 384 + sy}, {512 + sx, 384 + sy}, {512 + sx, 36 + sy}, {4 + sx, 36 + sy}};
    std::copy(left, left + 4, foliageBase[0]);
    std::copy(right, right + 4, foliageBase[1]);
    // Fills the shadow UVs for t = 0; the foliage is skipped until Start has made the curtains.
    Update(0.0f);
}

bool CBackgroundDoor::LoadTextures(std::string folder)
{
    CRefPtr<CTexture>* held[] = {&backgroundTexture, &shadowTexture, &maskTexture, &foliageTexture};
    bool all = true;
    for (size_t i = 0; i < 4; ++i)
    {
        CRefPtr<CTexture>& h = *held[i];
        // A texture already registered under the name is reused and only a missing one is loaded
        // from the folder. Without a device every handle stays empty and the result is false.
        h = device.IsValid() ? device->GetTextureByName(kTextureNames[i]) : CRefPtr<CTexture>();
        if (!h.IsValid() && device.IsValid())
        {
            // Loader by slot: background and shadow load plain, the mask takes the first supported
            // format from the alpha list, and the foliage loads with alpha.
            if (i == 0)
                h = device->MakeTexture(folder + "Door.jpg", kTextureNames[i], 1, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
            else if (i == 1)
                h = device->MakeTexture(folder + settings.shadowFile, kTextureNames[i], 1, 0, D3DPOOL_MANAGED,
                                        D3DFMT_UNKNOWN);
            else if (i == 2)
                h = device->LoadTextureChooseFormat(folder + settings.maskFile, kTextureNames[i],
                                                    {D3DFMT_A8R8G8B8, D3DFMT_A8L8, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2,
                                                     D3DFMT_A4L4, D3DFMT_A1R5G5B5},
                                                    1, 0, D3DPOOL_MANAGED);
            else
                h = device->LoadTextureWithAlpha(folder + settings.foliageFile, kTextureNames[i], false, 0,
                                                 D3DPOOL_MANAGED);
        }
        // A missing texture makes the result false, but the loop goes on so the others still load.
        all = all && h.IsValid();
    }
    // The ornaments draw their pieces from the background picture.
    ornaments.SetPicture(backgroundTexture);
    return all;
}

bool CBackgroundDoor::UnloadTextures()
{
    // Without a device nothing is removed and the handles are kept.
    if (!device.IsValid())
        return true;
    CRefPtr<CTexture>* held[] = {&backgroundTexture, &shadowTexture, &maskTexture, &foliageTexture};
    for (size_t i = 0; i < 4; ++i)
    {
        // The name is removed from the device registry so a later LoadTextures loads from disk
        // again; the scene's own reference is dropped after.
        const int at = device->FindTexture(kTextureNames[i]);
        if (at >= 0)
            device->RemoveTextureAt(at);
        held[i]->Reset();
    }
    ornaments.SetPicture(CRefPtr<CTexture>());
    return true;
}

// ---------------------------------------------------------------------------------
// Start and Stop
// ---------------------------------------------------------------------------------
void CBackgroundDoor::Start()
{
    // Stop first, so calling Start twice does not leave duplicate shapes in the sprite list.
    Stop();
    clock = 0.0f;
    // UV rectangles of the left and right curtains: two stacked bands of the foliage texture.
    const float frames[2][4] = {{0.0f, 0.0f, 0.9921875f, 0.33984375f}, {0.0078125f, 0.34375f, 1.0f, 0.69140625f}};
    for (int i = 0; i < 2; ++i)
    {
        CRefPtr<CSpriteShape> curtain(
            new CSpriteShape(kOffsetX, kOffsetY, kOffsetZ, 1.0f, 1.0f, 0xFFFFFFFFu, foliageTexture, 1));
        curtain->SetFrameUV(0, frames[i][0], frames[i][1], frames[i][2], frames[i][3]);
        const DoorPoint* b = foliageBase[i];
        curtain->SetCorners(b[0].x, b[0].y, b[1].x, b[1].y, b[2].x, b[2].y, b[3].x, b[3].y);
        curtain->zWrite = 0;
        curtain->zOrder = 90;
        if (spriteList.IsValid())
            spriteList->Add(curtain);
        // Kept even without a list, so Stop and SwayFoliage can reach them by index 0 (left) and 1
        // (right).
        foliageShapes.push_back(curtain);
    }
    // Full 1024 by 768 screen. V ends at 0.75 because the painting fills the top 768 of 1024 texel
    // rows, matching the division by 1024 used for the door cover.
    backgroundShape = CRefPtr<CSpriteShape>(
        new CSpriteShape(kOffsetX, kOffsetY, kOffsetZ, 1024.0f, 768.0f, 0xFFFFFFFFu, backgroundTexture, 1));
    backgroundShape->SetBlendMode(0, kBlendNormal);
    backgroundShape->SetFrameUV(0, 0.0f, 0.0f, 1.0f, 0.75f);
    backgroundShape->depthTest = 0;
    backgroundShape->zWrite = 0;
    backgroundShape->zOrder = 100;
    if (spriteList.IsValid())
        spriteList->Add(backgroundShape);
    ornaments.Start();
    // The door shapes are made only by SetStage, so the sequence starts closed.
    doorState = kDoorClosed;
    doorTimer = 0.0f;
}

void CBackgroundDoor::Stop()
{
    // Every scene shape is taken off the list; empty handles are skipped.
    if (spriteList.IsValid())
    {
        for (const CRefPtr<CSpriteShape>& s : {backgroundShape, doorCover, doorway, doorLeaf, doorShade})
            if (s.IsValid())
                spriteList->Remove(s);
        for (const CRefPtr<CSpriteShape>& s : foliageShapes)
            if (s.IsValid())
                spriteList->Remove(s);
    }
    backgroundShape.Reset();
    foliageShapes.clear();
    doorCover.Reset();
    doorway.Reset();
    doorLeaf.Reset();
    doorShade.Reset();
    ornaments.Stop();
    // Only the grain systems get StopEmission; both sand and dust lists are then cleared.
    if (particles.IsValid())
        for (const CRefPtr<CParticleSystem>& s : sandSystems)
            if (s.IsValid())
                s->StopEmission();
    sandSystems.clear();
    dustSystems.clear();
    doorState = kDoorClosed;
    doorTimer = 0.0f;
}

// ---------------------------------------------------------------------------------
// Progress and the door
// ---------------------------------------------------------------------------------
void CBackgroundDoor::SetStage(int32_t stage, int32_t quiet)
{
    // SetOrnamentStage returns the direction of the change. A rise to the full kGems builds the
    // door, and any drop removes it. Zero leaves the door as it is.
    const int32_t change = SetOrnamentStage(stage, quiet);
    if (change > 0 && ornaments.Stage() == kGems)
    {
        // The door comes with the tenth gem: its flare hidden, the painted door over it.
        doorState = kDoorClosed;
        doorTimer = 0.0f;
        MakeDoorShapes();
    }
    else if (change < 0)
    {
        doorState = kDoorClosed;
        doorTimer = 0.0f;
        DropDoorShapes();
    }
}

void CBackgroundDoor::MakeDoorShapes()
{
    DropDoorShapes();
    // Centre in centred y-up units. For the default 366 187 170 268: cx = 366 - 512 + 85 = -61 and
    // cy = 384 - 187 - 134 = 63.
    const float x = settings.door[0], y = settings.door[1], w = settings.door[2], h = settings.door[3];
    const float cx = x - 512.0f + w / 2, cy = 384.0f - y - h / 2;
    // The cover is 8 pixels larger on every side and shows the same background pixels, so it hides
    // the door shapes beneath it until it fades. Both UV axes are divided by 1024.
    doorCover = CRefPtr<CSpriteShape>(new CSpriteShape(cx + kOffsetX, cy + kOffsetY, kOffsetZ, w + 16.0f, h + 16.0f,
                                                       0xFFFFFFFFu, backgroundTexture, 1));
    doorCover->SetFrameUV(0, (x - 8) / 1024.0f, (y - 8) / 1024.0f, (x + w + 8) / 1024.0f, (y + h + 8) / 1024.0f);
    doorCover->zOrder = 95;
    doorCover->layer = 0;
    // The rate is the inverse of doorPreTime; a zero or negative time uses 1000 instead of
    // dividing by zero.
    doorCover->fadeSpeed = settings.doorPreTime > 0.0f ? 1.0f / settings.doorPreTime : 1000.0f;
    // The closed quad (f = 0) must exist before PlaceDoorLeaf reads it.
    ComputeDoorQuad(0.0f);
    doorShade = CornerShape(foliageTexture, 97);
    doorShade->SetBlendMode(1, kBlendMul);
    doorLeaf = CornerShape(foliageTexture, 98);
    PlaceDoorLeaf();
    // The doorway is 2 pixels inset on each side and is framed from the foliage texture's pixels 2
    // to 168 by 714 to 978.
    doorway = CRefPtr<CSpriteShape>(new CSpriteShape(cx + kOffsetX, cy + kOffsetY, kOffsetZ, w - 4.0f, h - 4.0f,
                                                     0xFFFFFFFFu, foliageTexture, 1));
    doorway->SetFrameUV(0, 2.0f / 512.0f, 714.0f / 1024.0f, 168.0f / 512.0f, 978.0f / 1024.0f);
    doorway->zOrder = 99;
    doorway->layer = 0;
    if (spriteList.IsValid())
        for (const CRefPtr<CSpriteShape>& s : {doorCover, doorShade, doorLeaf, doorway})
            spriteList->Add(s);
}

// The leaf and its shade take the visible part of the door: the leaf's picture is
// pinned to its top edge, so it slides down as the leaf sinks.
void CBackgroundDoor::PlaceDoorLeaf()
{
    // Both shapes are needed, since they take the same corners.
    if (!doorLeaf.IsValid() || !doorShade.IsValid())
        return;
    const float x = settings.door[0], y = settings.door[1];
    const DoorPoint* q = doorQuad;
    float corners[8];
    // doorQuad is in door pixels, with x right and y down from the door top; this turns it into
    // centred y-up units. With the default door, (0, 0) becomes (-146, 197).
    for (int k = 0; k < 4; ++k)
    {
        corners[2 * k] = q[k].x + x - 512.0f;
        corners[2 * k + 1] = 384.0f - y - q[k].y;
    }
    for (CSpriteShape* s : {doorShade.Get(), doorLeaf.Get()})
        s->SetCorners(corners[0], corners[1], corners[2], corners[3], corners[4], corners[5], corners[6], corners[7]);
    // The shade samples a region offset by (340, 712) in the 512 by 1024 foliage texture, with the
    // same shape as the quad, so it is cropped together with the leaf.
    doorShade->SetFrameUV4(0, (q[0].x + 340) / 512, (q[0].y + 712) / 1024, (q[1].x + 340) / 512, (q[1].y + 712) / 1024,
                           (q[2].x + 340) / 512, (q[2].y + 712) / 1024, (q[3].x + 340) / 512, (q[3].y + 712) / 1024);
    // The top v stays at 712 and the bottom v is 712 plus the quad's current height. At f = 0 with
    // defaults, q[1].y is 0 and q[2].y is 258, so v spans 712/1024 to 970/1024.
    doorLeaf->SetFrameUV4(0, (q[0].x + 170) / 512, 712.0f / 1024, (q[1].x + 170) / 512, 712.0f / 1024,
                          (q[2].x + 170) / 512, (q[2].y + 712 - q[1].y) / 1024, (q[3].x + 170) / 512,
                          (q[3].y + 712 - q[0].y) / 1024);
}

void CBackgroundDoor::DropDoorShapes()
{
    // Each live shape fades fast and is marked mortal with a short life, so the list can retire it
    // while it fades. The scene's own handle is dropped in every case, and then the sand stops.
    for (CRefPtr<CSpriteShape>* s : {&doorCover, &doorway, &doorLeaf, &doorShade})
    {
        if (s->IsValid())
        {
            (*s)->fadeSpeed = 20.0f;
            (*s)->FadeTo(0.0f);
            (*s)->life = 0.05f;
            (*s)->mortal = 1;
        }
        s->Reset();
    }
    StopSand();
}

void CBackgroundDoor::ComputeDoorQuad(float f)
{
    // f runs from 0 to 1; p is how far the leaf's top edge has sunk below the door top. Corners
    // come out as top-left, top-right, bottom-right, bottom-left in door pixels.
    const float w = settings.door[2], h = settings.door[3];
    const float b0 = settings.doorBottom[0], b1 = settings.doorBottom[1];
    const float p = h * f;
    DoorPoint* q = doorQuad;
    auto set = [q](DoorPoint a, DoorPoint b, DoorPoint c, DoorPoint d) {
        q[0] = a;
        q[1] = b;
        q[2] = c;
        q[3] = d;
    };
    // On a level floor the quad is a rectangle from p down to b0, and it collapses to a line once
    // p reaches the floor.
    if (b0 == b1)
    {
        if (p >= b0)
            set({0, b0}, {w, b0}, {w, b0}, {0, b0});
        else
            set({0, p}, {w, p}, {w, b0}, {0, b0});
        return;
    }
    // On a sloped floor, while p is above both ends the quad is a trapezoid whose bottom follows
    // the slope; past the deeper end it collapses to that end point.
    const float high = std::max(b0, b1), low = std::min(b0, b1);
    if (p >= high)
    {
        const DoorPoint end = b0 > b1 ? DoorPoint{0, b0} : DoorPoint{w, b1};
        set(end, end, end, end);
    }
    else if (p >= low)
    {
        // Past the higher end of the floor line: c is where the line crosses row p.
        if (b0 > b1)
        {
            // Example: w 170, b0 264, b1 258, p 260 gives c = 170 * 4 / 6 ≈ 113.3, and the quad
            // spans x 0 to 113.3 between rows 260 and 264.
            const float c = w * (b0 - p) / (b0 - b1);
            set({0, p}, {c, p}, {c, b0}, {0, b0});
        }
        else
        {
            const float c = w * (p - b0) / (b1 - b0);
            set({c, p}, {w, p}, {w, b1}, {c, b1});
        }
    }
    else
        set({0, p}, {w, p}, {w, b1}, {0, b0});
}

// ---------------------------------------------------------------------------------
// Update and Render
// ---------------------------------------------------------------------------------
void CBackgroundDoor::Update(float dt)
{
    // Clock accumulates frame time; Init and Start reset it.
    clock += dt;
    const float t = clock;
    const DoorSettings& s = settings;
    // The far edge (vertices 0 and 1) and the near edge (vertices 2 and 3) follow separate sine
    // waves, so the shadow texture shears instead of only sliding. Amplitudes are texture
    // fractions from LoadSettings.
    const float farX = s.shadowFarAmp[0] * std::sin(s.shadowFarSpeed[0] * t + 1.0f);
    const float farY = s.shadowFarAmp[1] * std::sin(s.shadowFarSpeed[1] * t - 1.0f);
    const float nearX = s.shadowNearAmp[0] * std::sin(s.shadowNearSpeed[0] * t + 2.0f);
    const float nearY = s.shadowNearAmp[1] * std::sin(s.shadowNearSpeed[1] * t + 0.7f);
    // Empty until Init has built the quad.
    if (shadowVertices.size() == 4)
    {
        const float* r = s.shadowRect;
        shadowVertices[0].u = r[0] + farX;
        shadowVertices[0].v = r[1] + farY;
        shadowVertices[1].u = r[2] + farX;
        shadowVertices[1].v = r[1] + farY;
        shadowVertices[2].u = r[2] + nearX;
        shadowVertices[2].v = r[3] + nearY;
        shadowVertices[3].u = r[0] + nearX;
        shadowVertices[3].v = r[3] + nearY;
    }
    SwayFoliage(t);
    // A true return starts the door sequence (flare, then fade, then sink), which StepDoor
    // advances.
    if (ornaments.Update(dt))
    {
        // The tenth gem is in: the door's flare grows and the door starts to open.
        doorState = kDoorFlare;
        doorTimer = 0.0f;
        PlaySound(&CSoundBank::Door);
    }
    StepDoor(dt);
}

void CBackgroundDoor::SwayFoliage(float t)
{
    // Runs only after Start has made both curtains.
    if (!spriteList.IsValid() || foliageShapes.size() != 2 || !foliageShapes[0].IsValid() ||
        !foliageShapes[1].IsValid())
        return;
    const DoorSettings& s = settings;
    for (int i = 0; i < 2; ++i)
    {
        // The top corners move by m alone; the bottom corners add the displacement d, so the lower
        // edge swings further. With defaults at t = 0 on the left curtain, mx = 8 sin 1 ≈ 6.73 and
        // my = 8 sin 0.4 ≈ 3.12.
        const float mx = s.foliageMove[0] * std::sin(s.foliageMoveSpeed[i][0] * t + s.foliageMovePhase[i][0]);
        const float my = s.foliageMove[1] * std::sin(s.foliageMoveSpeed[i][1] * t + s.foliageMovePhase[i][1]);
        const float dx = s.foliageDisp[0] * std::sin(s.foliageDispSpeed[i][0] * t + s.foliageDispPhase[i][0]) + mx;
        const float dy = s.foliageDisp[1] * std::sin(s.foliageDispSpeed[i][1] * t + s.foliageDispPhase[i][1]) + my;
        const DoorPoint* b = foliageBase[i];
        foliageShapes[size_t(i)]->SetCorners(b[0].x + mx, b[0].y + my, b[1].x + mx, b[1].y + my, b[2].x + dx,
                                             b[2].y + dy, b[3].x + dx, b[3].y + dy);
    }
}

void CBackgroundDoor::StepDoor(float dt)
{
    // States advance Flare, Fading, Sinking, and back to Closed; the timer restarts at each step.
    if (doorState == kDoorClosed)
        return;
    doorTimer += dt;
    if (doorState == kDoorFlare)
    {
        // The flare's length is the ornaments' newFlareTime.
        if (doorTimer >= ornaments.settings.newFlareTime)
        {
            doorState = kDoorFading;
            doorTimer = 0.0f;
            // The cover starts fading to reveal the leaf, and the sand begins when the fade
            // starts.
            if (doorCover.IsValid())
                doorCover->FadeTo(0.0f);
            StartSand();
        }
        return;
    }
    if (doorState == kDoorFading)
    {
        if (doorTimer >= settings.doorPreTime)
        {
            doorState = kDoorSinking;
            doorTimer = 0.0f;
        }
        return;
    }
    // Fraction of the opening time; a non-positive time jumps straight to 1.
    float f = settings.doorOpenTime > 0.0f ? doorTimer / settings.doorOpenTime : 1.0f;
    // Once the full time has passed, the state returns to Closed with the leaf at f = 1. The door
    // shapes stay in their collapsed form, and the sand stops.
    if (doorTimer >= settings.doorOpenTime)
    {
        doorState = kDoorClosed;
        doorTimer = 0.0f;
        f = 1.0f;
        StopSand();
    }
    // min clamps the last frame's overshoot.
    ComputeDoorQuad(std::min(f, 1.0f));
    PlaceDoorLeaf();
    // Skipped on the step that closed, because StopSand has already cleared the systems.
    if (doorState == kDoorSinking)
        FollowDoorWithSand();
}

void CBackgroundDoor::StartSand()
{
    // Needs UseSand equal to 1 and a particle manager.
    if (settings.useSand != 1 || !particles)
        return;
    const float x = settings.door[0], y = settings.door[1], w = settings.door[2];
    // One grain system and one dust system per top corner: corner 0 at the door's left edge and
    // corner 1 at x + w.
    for (int corner = 0; corner < 2; ++corner)
    {
        // With defaults, corner 0 gives sx = -0.5 - 146 + 4 = -142.5 and sy = 0.5 + 197 - 4 =
        // 193.5.
        const float sx = -0.5f + (x - 512.0f) + (corner == 1 ? w : 0.0f) + settings.sandShift[corner][0];
        const float sy = 0.5f + (384.0f - y) + settings.sandShift[corner][1];
        const float sz = 989.0f;
        CRefPtr<CSandKeeper> sand(new CSandKeeper);
        sand->burstCount = 1;
        sand->rate = 40.0f;
        // Each corner gets a random grain size, 8 plus up to 4.
        sand->width = sand->height = 8.0f + 4.0f * RandomUnit();
        sand->speed = 10.0f;
        sand->speedSpread = 5.0f;
        sand->gravity = 300.0f;
        sand->colour = settings.sandColor;
        // The floor in y-up units: 384 - 455 = -71 with defaults.
        sand->floor = 384.0f - settings.sandDown[1];
        CCollection2Parametres grains(sx, sy, sz, nullptr, CRefPtr<CCollection2Keeper>(sand),
                                      CCollection2Parametres::kBlendAlpha);
        // The duration is very long; emission ends through StopEmission in StopSand.
        grains.duration = 10000000.0f;
        grains.keeperEmission = 1;
        // Alpha scale from the colour's top byte: 255 gives 1.0, and the dust default of 127 gives
        // about 0.498.
        grains.alphaScale = float(settings.sandColor >> 24) / 255.0f;
        CRefPtr<CParticleSystem> grainSystem;
        particles->AddCollection2System(grainSystem, grains, 80, sandTexture);
        // Entry i belongs to corner i; FollowDoorWithSand relies on 0 being left and 1 right.
        sandSystems.push_back(grainSystem);

        // The dust keeper is built from the grain keeper and its system, so the trail is tied to
        // those grains.
        CRefPtr<CDustTrackKeeper> dust(new CDustTrackKeeper(*sand, grainSystem));
        dust->colour = settings.dustColor;
        CCollection2Parametres trail(sx, sy, sz, nullptr, CRefPtr<CCollection2Keeper>(dust),
                                     CCollection2Parametres::kBlendAlpha);
        trail.keeperEmission = 1;
        trail.spareRate = 100.0f;
        trail.alphaScale = float(settings.dustColor >> 24) / 255.0f;
        CRefPtr<CParticleSystem> dustSystem;
        particles->AddCollection2System(dustSystem, trail, 200, dustTexture);
        dustSystems.push_back(dustSystem);
    }
}

// The sources ride down on the sinking leaf's top corners until it reaches the
// stop line; then the sand stops.
void CBackgroundDoor::FollowDoorWithSand()
{
    if (settings.useSand != 1 || sandSystems.empty())
        return;
    // Door top and stop line in y-up units; topY is the leaf's current top edge on the left.
    const float top = 384.0f - settings.door[1];
    const float stopLine = 384.0f - settings.sandDown[0];
    const float topY = top - doorQuad[0].y;
    // Once the top edge reaches the stop line, the sand stops. With defaults the line is -62 and
    // the top is 197, so the sand stops when q[0].y reaches 259.
    if (!(stopLine < topY))
    {
        StopSand();
        return;
    }
    // Only y follows the leaf; x stays at the corner. The right source uses the right corner's
    // depth q[1].y.
    const float ys[2] = {topY + settings.sandShift[0][1], top - doorQuad[1].y + settings.sandShift[1][1]};
    for (size_t i = 0; i < sandSystems.size() && i < 2; ++i)
        if (sandSystems[i].IsValid())
            sandSystems[i]->origin.y = ys[i];
}

void CBackgroundDoor::StopSand()
{
    // Grain systems stop emitting; the dust systems are only dropped from the list.
    for (const CRefPtr<CParticleSystem>& s : sandSystems)
        if (s.IsValid())
            s->StopEmission();
    sandSystems.clear();
    dustSystems.clear();
}

int32_t CBackgroundDoor::Render()
{
    // Needs the device, both buffers, and the four vertices from Init.
    if (!device.IsValid() || !vertexBuffer.IsValid() || !indexBuffer.IsValid() || shadowVertices.size() != 4)
        return 0;
    CVertex* v = nullptr;
    uint16_t* i = nullptr;
    // Locks room for 4 vertices and 6 indices; a failed HRESULT is returned to the caller.
    const HRESULT hr = LockRun(*vertexBuffer, *indexBuffer, 4, 6, &v, &i);
    if (FAILED(hr))
        return int32_t(hr);
    static_assert(sizeof(DoorVertex) == sizeof(CVertex), "the shadow's vertices are the device's");
    // The layouts match, so the vertices are copied raw.
    std::copy_n(reinterpret_cast<const CVertex*>(shadowVertices.data()), 4, v);
    // The locked run may start anywhere in the buffer, so the indices are offset by its start to
    // reach the vertices just written.
    const uint32_t base = vertexBuffer->lockStart;
    for (size_t k = 0; k < 6; ++k)
        i[k] = uint16_t(shadowIndices[k] + base);
    vertexBuffer->Unlock();
    indexBuffer->Unlock();

    CDevice& d = *device;
    SetMaskedStages(d);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.SetRenderState(D3DRS_ALPHAREF, 1);
    // The z-write state is saved so it can be put back after the shadow draw.
    const DWORD zWrite = CurrentRenderState(d, D3DRS_ZWRITEENABLE);
    d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // V is clamped so the wobbling shadow coordinates do not wrap; both stages go back to wrap
    // afterward.
    d.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    d.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // With source ZERO and destination INVSRCCOLOR the result is dest * (1 - src colour), so the
    // shadow only darkens what is already drawn.
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    d.SetTexture(0, shadowTexture);
    d.SetTexture(1, maskTexture);
    d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, vertexBuffer->lockStart, 4, indexBuffer->lockStart, 2);
    d.SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    d.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    // The stages are reset to texture times diffuse for whatever draws next.
    SetTextureTimesDiffuse(d);
    return 0;
}
