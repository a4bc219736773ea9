/*
 * Sets the alpha of each layout frame element drawn with the cell background: the colour's own top
 * byte, or 255 over the treasury.
 */
#include "game/BoardBack.h"

#include "backgrounds/BackgroundManager.h"
#include "board/Fader.h"
#include "hud/QuestLayout.h"

#include <cstddef>

namespace
{

constexpr int32_t kCellBackground = 1; // the frame's picture "FrameBack"
constexpr float kWhole = 255.0f;

} // namespace

void FitBoardBackToScene(CFader& fader, const CQuestLayout& layout, int32_t scene)
{
    const bool vault = scene == CBackgroundManager::kSceneTreasury;
    // Walks only the indices both lists share; an element coloured 0x80FFFFFF gets alpha 128.
    for (size_t i = 0; i < layout.frameTextures.size() && i < layout.frameColours.size(); ++i)
        if (layout.frameTextures[i] == kCellBackground)
            fader.SetQuadAlpha(i, vault ? kWhole : float(layout.frameColours[i] >> 24));
}
