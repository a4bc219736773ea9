// The background manager: which scene is shown and at which stage.
#include "backgrounds/BackgroundManager.h"

#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/Log.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/SpriteBatch.h"
#include "render/SpriteList.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"

namespace
{
const char* const kSceneNames[] = {"", "Museum", "Jungle", "Valley", "Door", "Treasury", "MainMenu"};
// The highest progress stage of each level scene, by id.
const int32_t kLastStage[] = {0, 5, 6, 8, 10, 12};

// Relies on the scene ids running without gaps from kSceneMuseum to kSceneMainMenu, so any id from
// 1 to 6 counts and 0 or anything outside does not.
bool IsScene(int32_t id)
{
    return id >= CBackgroundManager::kSceneMuseum && id <= CBackgroundManager::kSceneMainMenu;
}

// The same range without the main menu: ids 1 to 5 are the scenes that have progress stages.
bool IsLevelScene(int32_t id)
{
    return id >= CBackgroundManager::kSceneMuseum && id <= CBackgroundManager::kSceneTreasury;
}
} // namespace

// levelStages{} starts every level scene's own stage at 0.
CBackgroundManager::CBackgroundManager() : enabled(0), currentScene(kNoScene), currentStage(0), levelStages{} {}

CBackgroundManager::~CBackgroundManager() = default;

// Every scene keeps its own references to the same device and buffers, so this has to come before
// SetScene makes a scene load its textures through the device.
void CBackgroundManager::SetResources(CRefPtr<CDevice> d, CRefPtr<CVertexBuffer> vb, CRefPtr<CIndexBuffer> ib)
{
    device = d;
    vertexBuffer = vb;
    indexBuffer = ib;
    museum.SetResources(d, vb, ib);
    jungle.SetResources(d, vb, ib);
    valley.SetResources(d, vb, ib);
    door.SetResources(d, vb, ib);
    treasury.SetResources(d, vb, ib);
    mainMenu.SetResources(d, vb, ib);
}

// Of the ten objects the manager keeps only five; smallSand, cloud, spark, halo1 and frontList are
// just handed on. The main menu gets frontList in place of any texture.
void CBackgroundManager::SetSharedResources(CRefPtr<CSpriteList> list, CRefPtr<CParticleSystemsManager> p,
                                            CRefPtr<CSpriteBatch> batch, CRefPtr<CTexture> flare,
                                            CRefPtr<CTexture> jungleFlash, CRefPtr<CTexture> smallSand,
                                            CRefPtr<CTexture> cloud, CRefPtr<CTexture> spark,
                                            CRefPtr<CTexture> halo1, CRefPtr<CSpriteList> frontList)
{
    spriteList = list;
    particles = p;
    spriteBatch = batch;
    flareTexture = flare;
    jungleFlashTexture = jungleFlash;
    museum.SetShared(list, p, batch, flare, spark);
    jungle.SetShared(list, p, batch, flare, jungleFlashTexture, spark);
    valley.SetShared(list, p, batch, flare, spark);
    door.SetShared(list, p, batch, flare, smallSand, cloud, spark);
    treasury.SetShared(list, p, batch, flare, spark, halo1);
    mainMenu.SetShared(list, p, batch, frontList);
}

void CBackgroundManager::SetSoundBank(CRefPtr<CSoundBank> bank)
{
    museum.soundBank = bank;
    jungle.soundBank = bank;
    valley.soundBank = bank;
    door.soundBank = bank;
    treasury.soundBank = bank;
    mainMenu.soundBank = bank;
}

// Every scene reads its own section of the same file. The museum's layer count read here sizes the
// arrays its Init builds, so settings must be loaded before Init.
void CBackgroundManager::LoadSettings(const char* path)
{
    museum.LoadSettings(path);
    jungle.LoadSettings(path);
    valley.LoadSettings(path);
    door.LoadSettings(path);
    treasury.LoadSettings(path);
    mainMenu.LoadSettings(path);
}

void CBackgroundManager::Init(const std::string& graphicsFolder)
{
    // Kept for later LoadSceneTextures calls. Names are appended to it directly, as with the
    // jungle's mask below, so the folder is expected to end with its separator.
    folder = graphicsFolder;
    museum.Init();
    jungle.Init();
    jungle.LoadFlashMask((folder + "JungleFlashMask.bmp").c_str());
    valley.Init();
    door.Init();
    treasury.Init();
    mainMenu.Init();
}

// An id with no scene counts as loaded, so SetScene logs nothing for it.
bool CBackgroundManager::LoadSceneTextures(int32_t id)
{
    switch (id)
    {
    case kSceneMuseum: return museum.LoadTextures(folder);
    case kSceneJungle: return jungle.LoadTextures(folder);
    case kSceneValley: return valley.LoadTextures(folder);
    case kSceneDoor: return door.LoadTextures(folder);
    case kSceneTreasury: return treasury.LoadTextures(folder);
    case kSceneMainMenu: return mainMenu.LoadTextures(folder);
    default: return true;
    }
}

bool CBackgroundManager::UnloadSceneTextures(int32_t id)
{
    switch (id)
    {
    case kSceneMuseum: return museum.UnloadTextures();
    case kSceneJungle: return jungle.UnloadTextures();
    case kSceneValley: return valley.UnloadTextures();
    case kSceneDoor: return door.UnloadTextures();
    case kSceneTreasury: return treasury.UnloadTextures();
    case kSceneMainMenu: return mainMenu.UnloadTextures();
    default: return true;
    }
}

void CBackgroundManager::StartScene(int32_t id)
{
    switch (id)
    {
    case kSceneMuseum: museum.Start(); break;
    case kSceneJungle: jungle.Start(); break;
    case kSceneValley: valley.Start(); break;
    case kSceneDoor: door.Start(); break;
    case kSceneTreasury: treasury.Start(); break;
    case kSceneMainMenu: mainMenu.Start(); break;
    default: break;
    }
}

void CBackgroundManager::StopScene(int32_t id)
{
    switch (id)
    {
    case kSceneMuseum: museum.Stop(); break;
    case kSceneJungle: jungle.Stop(); break;
    case kSceneValley: valley.Stop(); break;
    case kSceneDoor: door.Stop(); break;
    case kSceneTreasury: treasury.Stop(); break;
    case kSceneMainMenu: mainMenu.Stop(); break;
    default: break;
    }
}

int32_t CBackgroundManager::SetSceneStage(int32_t stage, int32_t quiet)
{
    switch (currentScene)
    {
    // Each level scene clamps the request itself; its answer, not the request, becomes
    // currentStage.
    case kSceneMuseum: museum.SetStage(stage, quiet); return museum.Stage();
    case kSceneJungle: jungle.SetStage(stage, quiet); return jungle.Stage();
    case kSceneValley: valley.SetStage(stage, quiet); return valley.Stage();
    case kSceneDoor: door.SetStage(stage, quiet); return door.Stage();
    case kSceneTreasury: treasury.SetStage(stage, quiet); return treasury.Stage();
    default: break;
    }
    int32_t& own = levelStages[currentScene];
    // Clamps to 0 through the scene's last stage: with a last stage of 5, a request of 9 gives 5
    // and a request of -2 gives 0.
    own = stage < 0 ? 0 : (stage > kLastStage[currentScene] ? kLastStage[currentScene] : stage);
    return own;
}

void CBackgroundManager::SetScene(int32_t id)
{
    // Returning early keeps the shown scene from being stopped and restarted, and keeps its
    // textures loaded.
    if (id == currentScene)
        return;
    // The old scene's textures are dropped before the new scene's are loaded, so the two sets are
    // never held together.
    if (IsScene(currentScene))
    {
        if (!UnloadSceneTextures(currentScene))
            LogText((std::string("Error unloading background textures for ") + kSceneNames[currentScene] + "!\n").c_str());
        StopScene(currentScene);
    }
    // The id is stored and the stage reset even when the id names no scene; the manager then shows
    // nothing until another SetScene.
    currentScene = id;
    currentStage = 0;
    if (!IsScene(id))
        return;
    // A failed load is only logged; the scene still starts with whatever textures it has.
    if (!LoadSceneTextures(id))
        LogText((std::string("Error loading background textures for ") + kSceneNames[id] + "!\n").c_str());
    StartScene(id);
}

void CBackgroundManager::SetStage(int32_t stage, int32_t quiet)
{
    // With no scene, the raw request is stored as it is; level scenes replace it with their
    // clamped stage, and the main menu always keeps 0.
    currentStage = stage;
    if (IsLevelScene(currentScene))
        currentStage = SetSceneStage(stage, quiet);
    else if (currentScene == kSceneMainMenu)
    {
        currentStage = 0;
    }
}

void CBackgroundManager::Update(float dt)
{
    // The shared sprite list animates every frame, even while no scene is set or drawing is
    // disabled.
    if (spriteList.IsValid())
        spriteList->UpdateAll(dt, 0);
    switch (currentScene)
    {
    case kSceneMuseum: museum.Update(dt); break;
    case kSceneJungle: jungle.Update(dt); break;
    case kSceneValley: valley.Update(dt); break;
    case kSceneDoor: door.Update(dt); break;
    case kSceneTreasury: treasury.Update(dt); break;
    case kSceneMainMenu: mainMenu.Update(dt); break;
    default: break;
    }
}

// Returns the scene's draw result, so a failed buffer lock comes back as a negative device result;
// when disabled or with no scene it returns 0.
int32_t CBackgroundManager::Render()
{
    if (!enabled || !IsScene(currentScene))
        return 0;
    // The valley draws its clouds under its own projection and makes its own passes.
    if (currentScene == kSceneValley)
        return valley.Render();
    // Run before the list's opaque draw, since the museum and treasury render into their own
    // textures here.
    PrepareScene();
    // The opaque picture and layer 0 first, the scene's own geometry, then layer 1.
    if (spriteList.IsValid())
    {
        spriteList->DrawOpaque();
        spriteList->DrawBlended(0);
    }
    // Layer 1 is still drawn when the scene's draw fails; only the result is passed back.
    const int32_t result = RenderScene();
    if (spriteList.IsValid())
        spriteList->DrawBlended(1);
    return result;
}

void CBackgroundManager::SetCovered(const std::vector<CScreenRect>& rects)
{
    // The scenes' blended shapes (the turning flare rays) leave out what lies under them.
    if (spriteList.IsValid())
        spriteList->SetCoveredLater(rects);
    // Only the main menu and the museum trim their own draws; the other scenes rely on the sprite
    // list alone.
    if (currentScene == kSceneMainMenu)
        mainMenu.SetCovered(rects);
    else if (currentScene == kSceneMuseum)
        museum.SetCovered(rects);
}

void CBackgroundManager::SetBoardCover(const std::vector<CScreenRect>& rects)
{
    // Any scene but the treasury hands over an empty list, so rectangles set while the treasury
    // showed do not stay in force after it is left.
    treasury.SetBoardCover(currentScene == kSceneTreasury ? rects : std::vector<CScreenRect>());
}

void CBackgroundManager::PrepareScene()
{
    // What a scene draws into textures goes before the frame's first draw.
    if (currentScene == kSceneMuseum)
        museum.PrepareDust();
    else if (currentScene == kSceneTreasury)
        treasury.PrepareDust();
}

// The valley is missing here because Render hands it the whole frame before reaching this call.
int32_t CBackgroundManager::RenderScene()
{
    switch (currentScene)
    {
    case kSceneMuseum: return museum.Render();
    case kSceneJungle: return jungle.Render();
    case kSceneDoor: return door.Render();
    case kSceneTreasury: return treasury.Render();
    case kSceneMainMenu: return mainMenu.Render();
    default: return 0;
    }
}
