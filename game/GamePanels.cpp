// The panels around a level: the board's shuffle and the extra life earned by score.
#include "game/Game.h"
#include "engine/StringIds.h"
#include "game/GamePanels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundBank.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystemsManager.h"
#include "field/PlayField.h"
#include "effects/Sandbox.h"
#include "engine/StringTable.h"
#include "saves/BestResults.h"
#include "saves/Profiles.h"
#include "render/SpriteBatch.h"
#include "screens/Interface.h"
#include "hud/LossEffect.h"
#include "screens/Shop.h"
#include "hud/TokenSelector.h"
#include "ui/KMStatic.h"

// With no board the call does nothing.
void CGame::ShuffleBoard(float time)
{
    if (board)
        board->Shuffle(time, 30);
}

void CGame::CheckExtraLife(MovePace pace)
{
    // Points per life of 0 would divide by zero: such a level grants no extra lives.
    const int perLife = levelParams.scoreLimit;
    // Extra lives come only in quest mode, with flagA zero and a board present.
    if (quest.questMode != kGameModeQuest || levelParams.flagA != 0 || perLife <= 0 || !board)
        return;
    const int score = board->Score();
    // The game word counts lives already paid for by score. The product is taken in long long so
    // it cannot overflow int. With perLife 5000 and word 2, a score of 14000 returns here, and a
    // score of 15000 goes on.
    if (static_cast<long long>(board->GameWord() + 1) * perLife > score)
        return;
    // The word jumps to score / perLife, so a score that passes several thresholds at once grants
    // one life. With word 0 and score 12000, the word becomes 2.
    board->SetGameWord(score / perLife);
    keeper.LifeEarned();
    // Without a UI the life is still counted; the label, ring and sound are skipped.
    if (!ui)
        return;
    CRefPtr<CKMWindow> label = ui->Widget(FormId::Quest, 7);
    SetWidgetNumber(label, keeper.Lives());
    if (label && spriteBatches[kAwardBatch] && pace == MovePace::InPlay)
    {
        // The ring sits 8 units right of the label's left edge and 20 units nearer in z.
        CRefPtr<CBatchSprite> ring(new CBatchSprite(label->worldPosition.x - label->baseSize.w * 0.5f + 8.0f,
                                                    label->worldPosition.y, label->worldPosition.z - 20.0f,
                                                    effectTextures[kTexRing], 0xFFFFFF80u));
        ring->SetScale(32.0f, 32.0f);
        ring->flickerAmplitude = 0.0f;
        ring->fadeInTime = 0.1f;
        ring->holdEnd = 0.4f;
        ring->fadeOutTime = 0.4f;
        ring->StartZoom(4.0f, 4.0f);
        spriteBatches[kAwardBatch]->Add(ring);
    }
    if (soundBank)
        soundBank->Play(soundBank->AddLife, 0, 0);
}
