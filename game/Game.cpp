// The game object's life: construction, destruction in the reverse of member order,
// the input handlers the window procedure calls, the screen active in each state, the
// mouse mapping and the swap of the quest-panel and shop textures.
#include "game/Game.h"
#include "field/PlayField.h"

#include <cstdio>

#include "audio/Music.h"
#include "audio/SoundConversion.h"
#include "audio/SoundBank.h"
#include "engine/Log.h"
#include "saves/BestResults.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "render/Device.h"
#include "render/Font.h"
#include "render/Renderer.h"
#include "render/SpriteBatch.h"
#include "render/SpriteList.h"
#include "render/Texture.h"
#include "effects/ParticleSystemsManager.h"
#include "screens/Interface.h"

// A function-local static, so every CGame shares the one Hooks, which is built on the first call.
CGame::Hooks& CGame::GetHooks()
{
    static Hooks hooks;
    return hooks;
}

// The device is taken only when a renderer is given. The trophy screen's callbacks capture this,
// which is why the destructor replaces the trophy screen early.
CGame::CGame(CRefPtr<CRenderer> renderer)
{
    this->renderer = renderer;
    if (renderer)
        device = renderer->device;
    trophyScreen.pointer = &pointer;
    trophyScreen.awardLanded = [this]() { keeper.TrophiesAwarded(); };
    trophyScreen.closed = [this]() { CloseTrophies(); };
}

// A fresh bundle is built on each call, and its three callbacks route back into this game. A
// submitted score, for example, sets quest.hiscoreMade from SubmitHighScore's result.
QuestKeeperParts CGame::KeeperParts()
{
    return QuestKeeperParts{folders.players,
                            player,
                            trophies,
                            shop,
                            hiscores,
                            board,
                            levelParams,
                            playScreen.Clock(),
                            quest,
                            flow,
                            [this](const std::string& text) { TellPlayer(text); },
                            [this](int32_t score, const GUID& id) { quest.hiscoreMade = SubmitHighScore(score, id); },
                            [this](const CQuestSave* won) { KeepLevelBests(won); }};
}

CGame::~CGame()
{
    // Everything that draws through the device goes before the renderer, and the
    // game's own device handle after it, so that no resource outlives its device.
    frameModules.Reset();
    startup.ReleasePictures();
    // A new, empty screen drops the old one's callbacks into this game before the members they
    // reach are reset.
    trophyScreen = CTrophyScreen();
    trophies.Reset();
    bestTimes.Reset();
    bestScores.Reset();
    lossEffect.Reset();
    starEffect.Reset();
    shop.Reset();
    backgrounds.Reset();
    board.Reset();
    for (int i = kScreenTextureCount - 1; i >= 0; --i)
        screenTextures[i].Reset();
    caps.Reset();
    player.Reset();
    for (int i = 3; i >= 0; --i)
        spriteLists[i].Reset();
    keeper.Release();
    soundBank.Reset();
    music.Reset();
    ui.Reset();
    textSet.Reset();
    fonts.clear();
    mainFont.Reset();
    for (int i = 2; i >= 0; --i)
        spriteBatches[i].Reset();
    for (int i = kEffectTextureCount - 1; i >= 0; --i)
        effectTextures[i].Reset();
    for (int i = 5; i >= 0; --i)
        particles[i].Reset();
    particleIndexBuffer.Reset();
    particleVertexBuffer.Reset();
    fpsText.Reset();
    renderer.Reset();
    device.Reset();
}

CRefPtr<CPlayField> CGame::NewPlayField(CRefPtr<CCapsManager> tokenLooks)
{
    return CRefPtr<CPlayField>(new CPlayField(tokenLooks, &questLayout, &folders, &levelParams, &sandFillRate));
}

std::string CGame::LastError() const
{
    // Returns the most recent error, or the fixed text when none was recorded.
    return errors.empty() ? std::string("Unknown Error!") : errors.back();
}

void CGame::AddError(const std::string& message)
{
    errors.push_back(message);
}

// Maps the 4:3 area centred in the window to x from -512 to 512 and y from -384 to 384, with y
// growing upward. For an 800x600 client, halfWidth = (300*4)/3 = 400. The cursor at (400,300)
// gives (0,0), and at (800,0) it gives x = 400*512/400 = 512 and y = -300*-512/400 = 384.
void CGame::MapCursor(int cursorX, int cursorY, int clientWidth, int clientHeight, float* x, float* y)
{
    // Half the width of the 4:3 area centred in the window. A window shorter than two
    // pixels has no such area: treat it as one unit wide rather than divide by zero.
    int halfWidth = ((clientHeight / 2) * 4) / 3;
    if (halfWidth < 1)
        halfWidth = 1;
    *x = static_cast<float>(cursorX - clientWidth / 2) * 512.0f / static_cast<float>(halfWidth);
    *y = static_cast<float>(cursorY - clientHeight / 2) * -512.0f / static_cast<float>(halfWidth);
}

void CGame::PolledMouse(float* x, float* y) const
{
    // If GetCursorPos fails, the point stays at the origin.
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(display.window, &cursor);
    ClientPointToGame(cursor.x, cursor.y, x, y);
}

void CGame::ClientPointToGame(int clientX, int clientY, float* x, float* y) const
{
    RECT client{0, 0, 0, 0};
    // The client rectangle starts at 0,0, so right and bottom are its width and height.
    GetClientRect(display.window, &client);
    MapCursor(clientX, clientY, client.right, client.bottom, x, y);
}

void CGame::SetFps(float value)
{
    // The value is always stored, but the text is rebuilt only while it is shown.
    fps = value;
    if (fpsText && fpsShown)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "FPS: %.2f", static_cast<double>(value));
        fpsText->SetString(text);
    }
}

void CGame::ToggleFps()
{
    // Flips between 0 and 1 whatever nonzero value was held.
    fpsShown = fpsShown ? 0 : 1;
    if (fpsText)
        fpsText->visible = fpsShown;
}

// Opening the shop releases the quest panel and big star and recreates the shop frame. Closing
// releases the shop frame and, unless keep is set, recreates the quest panel and big star. The
// board's totems are recreated first, and a missing texture is only logged, so the result is
// always 1.
int CGame::SwapPanelTextures(int shopOpening, int keep)
{
    auto release = [this](const char* name, const char* missing) {
        CRefPtr<CTexture> texture = device->GetTextureByName(name);
        if (texture)
            texture->ReleaseTexture();
        else
            LogText(missing);
    };
    auto recreate = [this](const char* name, const char* missing) {
        CRefPtr<CTexture> texture = device->GetTextureByName(name);
        if (texture)
            texture->Recreate(device->device);
        else
            LogText(missing);
    };
    // A reference to the slot itself, so the checks below see the member's current handle.
    CRefPtr<CTexture>& bigStar = screenTextures[kTexBigStar];
    if (board)
        board->Totems().RecreateTextures(shopOpening, folders.graphics);
    if (shopOpening)
    {
        release("PanelQuest", "Unable to find texture PanelQuest (Release)\n");
        recreate("ShopFrame", "Unable to find texture ShopFrame (Recreate)\n");
        if (bigStar)
            bigStar->ReleaseTexture();
    }
    else
    {
        release("ShopFrame", "Unable to find texture ShopFrame (Release)\n");
        if (!keep)
        {
            recreate("PanelQuest", "Unable to find texture PanelQuest (Recreate)\n");
            if (bigStar)
                bigStar->Recreate(device->device);
            else
                LogText("Unable to find texture BigStar (Recreate)\n");
        }
    }
    return 1;
}

IGameScreen* CGame::ActiveScreen()
{
    // States with no screen give nullptr, and callers check for it before use.
    switch (flow.State())
    {
    case kStateMenus:
        return &menuScreen;
    case kStateStartup:
        return &startup;
    case kStateLevelIntro:
    case kStateSpecialIntro:
        return &levelIntroScreen;
    case kStateQuestEnd:
        return &questEndScreen;
    case kStatePlaying:
        return PlayingScreen(flow.SubState());
    default:
        return nullptr;
    }
}

IGameScreen* CGame::PlayingScreen(int32_t subState)
{
    switch (subState)
    {
    // These sub-states all share the play screen, and the level-intro sub-state below reuses the
    // same intro screen as the intro states.
    case kSubStateNormalPlay:
    case kSubStateBackFromTutorial:
    case kSubStateQuestLeft:
    case kSubStateLifeLost:
    case kSubStateGameOver:
        return &playScreen;
    case kSubStateLevelComplete:
    case kSubStateAfterLevel:
        return &levelEndScreen;
    case kSubStateStatistics:
        return &statisticsScreen;
    case kSubStateShop:
        return &shopScreen;
    case kSubStateMap:
        return &mapScreen;
    case kSubStateChallenge:
        return &challengeScreen;
    case kSubStateLevelIntro:
        return &levelIntroScreen;
    default:
        return nullptr;
    }
}
