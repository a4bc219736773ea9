// CTrophyScreen: the Hall of Trophies over the player's trophy record. It shows the
// Trophies form's icons by the levels shown, the description under the mouse, the
// scrolling background and the black backdrop over the board, and plays the awards
// waiting in the record, each of which counts as earned only when its animation
// lands. The game object owns it next to the record it shows; the hall lies over
// whichever screen opened it, so the game hands it every frame and its Close button,
// whatever screen is active.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/RefPtr.h"
#include "game/GameParts.h"
#include "game/GameScreen.h"
#include "saves/Trophies.h"

class CInterface;
class CKMWindow;
class CParticleSystem;
class CParticleSystemsManager;
class CSoundBank;
class CSpriteBatch;
class CSpriteList;
class CSpriteShape;
class CTexture;

// The award on show: it flies onto its icon, then lands and rests a moment.
enum class TrophyAwardPhase : int32_t
{
    Flying = 0,
    Landed = 1,
};

class CTrophyScreen : public IGameScreen
{
public:
    static constexpr int kTrophyCount = CTrophies::kTrophyCount;

    // One frame at the game's pointer: an award that lands is told to `awardLanded`.
    void Update(float dt) override;
    bool OnClick(const CScreenClick&) override { return false; }
    // Close: every waiting award at once; then `closed` (the game keeps the awards and
    // brings the screen under the hall back).
    bool OnCommand(int id) override;
    // The game's pointer, and its answers to an award landed and to the Close.
    const CPointer* pointer = nullptr;
    std::function<void()> awardLanded;
    std::function<void()> closed;

    // Plays the first waiting award and shows the description under the mouse while
    // the form is up; 1 when an award has finished this frame.
    int32_t Update(float dt, float mouseX, float mouseY);
    void RefreshIcons();
    void ShowDescription(int32_t trophy, int32_t level, float x, float y);
    void ShowBackdrop(bool on);
    // The icon that shows `level` of `trophy`, empty when the form has none.
    CRefPtr<CKMWindow> LevelIcon(int trophy, int level) const;
    // Every waiting award at once: the animation on show is cut short.
    void ApplyPending();
    void DropAward();

    CRefPtr<CTrophies> record;
    CRefPtr<CInterface> ui;
    CRefPtr<CSpriteList> awardList;
    CRefPtr<CSpriteList> backdropList;
    CRefPtr<CSpriteBatch> sparkleBatch;
    CRefPtr<CParticleSystemsManager> effects;
    CRefPtr<CSoundBank> sounds;
    CRefPtr<CTexture> spellTexture;
    CRefPtr<CTexture> flashTexture;
    CRefPtr<CTexture> sparkleTexture;
    CRefPtr<CTexture> backdropTexture;
    CRefPtr<CSpriteShape> awardShape;
    CRefPtr<CParticleSystem> awardEffect;
    CRefPtr<CSpriteShape> backdropShape;

    TrophyAwardPhase phase = TrophyAwardPhase::Flying;
    float timer = 0.0f;

private:
    // Steps of the screen's update.
    void DriftBackground(float dt);
    bool UpdateAward(float dt);  // true when an award has finished this frame
    void StartAwardFlight(const CKMWindow& icon, float pompa);
    void FlyAward(const TrophyAward& award, const CKMWindow& icon, float pompa);
    void FlashLandedAward(float x, float y, float z, float r);
    void ShowDescriptionUnder(float mouseX, float mouseY);
    // The description's widgets at their places beside the point, shown.
    void PlaceDescription(float x, float y);
    // The name under a trophy: the title of the level shown, the shelf's own before.
    void NameShelf(int trophy, int32_t level);

    std::array<std::string, kTrophyCount> shelfNames;  // as the form names them
};
