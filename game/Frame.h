// The game's frame: the renderer's engine layers with the modules of the other
// subsystems (background scene, particle layers, the board's fader, the sand glass,
// the tokens and their chains, the forms). The game's start-up fills one
// GameFrameModules and RenderGameFrame draws a frame with it; the tools that draw
// game frames do the same.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "backgrounds/BackgroundManager.h"
#include "board/CapsManager.h"
#include "board/Fader.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/Sandbox.h"
#include "render/FrameLayers.h"
#include "render/Renderer.h"
#include "screens/Interface.h"
#include "ui/KMFormsManager.h"


// The modules of the frame above the engine; any may be empty (that layer is skipped).
struct GameFrameModules
{
    static constexpr int kParticleLayers = 6;

    CRefPtr<CParticleSystemsManager> particles[kParticleLayers];
    CRefPtr<CInterface> ui;
    CRefPtr<CCapsManager> caps;
    CRefPtr<CFader> fader;
    CRefPtr<CBackgroundManager> backgrounds;
    CRefPtr<CSandbox> sandGlass;
    // A frame drawn warming up the device draws what the forms cover too: the scene and
    // the board under the map show as the map fades out.
    bool drawCovered = false;

    // Drops every handle (the game's shutdown, before the device goes).
    void Reset() { *this = GameFrameModules(); }
};

class CGameFrameLayers : public CEngineFrameLayers
{
public:
    CGameFrameLayers(CRenderer& r, const GameFrameModules& m) : CEngineFrameLayers(r), modules(m) {}

    // The Valley scene draws with its own projection over a black picture.
    bool BlackBackground() const
    {
        const CRefPtr<CBackgroundManager>& b = modules.backgrounds;
        return b.IsValid() && b->enabled && b->currentScene == CBackgroundManager::kSceneValley;
    }
    // Called first in a frame: finds the rectangles the forms paint over entirely.
    void Background()
    {
        covered.clear();
        if (modules.ui.IsValid() && modules.ui->FormsManager().IsValid() && !modules.drawCovered)
            modules.ui->FormsManager()->OpaqueRects(covered);
        // A form painting over the whole screen (the story's pages, the map, the shop, the
        // trophy hall) is the screen: what is drawn before the forms lies under it.
        screenCovered = std::any_of(covered.begin(), covered.end(),
                                    [](const CScreenRect& r) { return r.HoldsWholeScreen(); });
        const CRefPtr<CBackgroundManager>& b = modules.backgrounds;
        if (screenCovered || !b.IsValid() || !b->enabled)
            return;
        // The scene leaves out what the forms drawn over it hide entirely (the menus'
        // picture; the museum's dust and the scenes' turning rays under a form's opaque
        // parts).
        b->SetCovered(covered);
        // The board's back, drawn next, hides what the scene lays under its opaque cells.
        boardCover.clear();
        if (modules.fader.IsValid())
            modules.fader->OpaqueRects(boardCover);
        b->SetBoardCover(boardCover);
        b->Render();
    }
    void ParticlesAlphaTested(int n)
    {
        if (modules.particles[n - 1].IsValid() && !Hidden(n <= kAlphaTestedParticlesUnderForms))
            modules.particles[n - 1]->DrawAlphaTested();
    }
    void ParticlesBlended(int n)
    {
        if (modules.particles[n - 1].IsValid() && !Hidden(n <= kBlendedParticlesUnderForms))
            modules.particles[n - 1]->DrawBlended();
    }
    void Fader()
    {
        const CRefPtr<CFader>& f = modules.fader;
        if (f.IsValid() && f->active && !screenCovered)
            f->Draw(renderer.device, renderer.vertexBuffer, renderer.indexBuffer);
    }
    void SandGlass()
    {
        const CRefPtr<CSandbox>& s = modules.sandGlass;
        if (s.IsValid() && s->visible && !screenCovered)
            DrawSandGlassPasses(*s, renderer);
    }
    void Caps()
    {
        if (modules.caps.IsValid() && modules.caps->enabled && !screenCovered)
            modules.caps->Render();
    }
    void CapsChains()
    {
        if (modules.caps.IsValid() && modules.caps->enabled && !screenCovered)
            modules.caps->DrawChains();
    }
    // The engine's layers drawn before the forms are hidden with the rest.
    void SpriteBatch(int n)
    {
        if (!Hidden(n <= kBatchesUnderForms))
            CEngineFrameLayers::SpriteBatch(n);
    }
    void SpriteListOpaque(int n)
    {
        if (!Hidden(n <= kListsUnderForms))
            CEngineFrameLayers::SpriteListOpaque(n);
    }
    void SpriteListBlended(int n)
    {
        if (!Hidden(n <= kListsUnderForms))
            CEngineFrameLayers::SpriteListBlended(n);
    }
    void Texts(int pass)
    {
        if (!Hidden(pass == kTextPassLow))
            CEngineFrameLayers::Texts(pass);
    }
    void Forms()
    {
        if (modules.ui.IsValid() && modules.ui->FormsManager().IsValid())
            modules.ui->FormsManager()->Draw(1);
    }

private:
    // The particle layers, sprite batches and sprite lists the frame draws before the forms.
    static constexpr int kAlphaTestedParticlesUnderForms = 5, kBlendedParticlesUnderForms = 4;
    static constexpr int kBatchesUnderForms = 2, kListsUnderForms = 2;

    bool Hidden(bool underForms) const { return underForms && screenCovered; }

    const GameFrameModules& modules;
    std::vector<CScreenRect> covered;
    std::vector<CScreenRect> boardCover;
    bool screenCovered = false;  // a form paints over the whole screen this frame
};

// One game frame: every drawing module in its fixed order. D3DERR_DEVICELOST when the
// device is lost (nothing drawn), otherwise 0. Does not present.
inline HRESULT RenderGameFrame(CRenderer& renderer, const GameFrameModules& modules)
{
    CGameFrameLayers layers(renderer, modules);
    return renderer.RenderFrameWith(layers);
}
