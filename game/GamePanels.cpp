// The panels around a level: the level-complete step, the loss of a life, the hint,
// the extra life earned by score, the shuffle bought with a life, the quest map's flag
// hopping to the next level.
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

void CGame::ShuffleBoard(float time)
{
    if (board)
        board->Shuffle(time, 30);
}

void CGame::CompleteLevel()
{
    if (ui)
    {
        ui->SetPanelVisible(quest.questMode, 0);
        ui->SetIconPanelVisible(0);
    }
    if (levelParams.level == 1 && quest.questMode == kGameModeQuest && player &&
        !player->tipsSeen[TipSeenSlot(TutorialTip::Wrong)] && board && board->WrongMoveCount() > 0)
    {
        player->tipsSeen[TipSeenSlot(TutorialTip::Wrong)] = 1;
        SavePlayerSettings();
    }
    if (board)
        board->ClearEvents();
    if (ui)
    {
        char text[128] = "";
        GetStringById(kStringLevelComplete, text, sizeof(text));
        ui->SetLevelLabelText(text);
        ui->FadeInForm(ui->Form(FormId::NewLevel), 2.0f);
    }
    if (board)
        board->CloseInput();
    flow.EnterSubState(kSubStateLevelComplete, LevelCompletePhase::HideTitle);
    if (soundBank)
        soundBank->Play(soundBank->EndLevel, 0, 0);
    if (shop)
        shop->AddFreeStar();
    ++questStats.noHintRun;
    ++questStats.completedRun;
}

void CGame::LoseLife(bool timeUp, bool final)
{
    loss.timer = 0.0f;
    loss.timeUp = timeUp ? 1 : 0;
    loss.running = 1;
    loss.final = final ? 1 : 0;
    if (soundBank)
        soundBank->Play(soundBank->LifeLost, 0, 0);
    char first[128] = "";
    GetStringById(timeUp ? kStringTimeUp : kStringNoMoves, first, sizeof(first));
    const float shuffleTime = lossEffect ? lossEffect->ShuffleTime() : 2.0f;
    if (!final)
    {
        if (soundBank)
            soundBank->Play(soundBank->LifeLostBack, 0, 0);
        char second[128] = "";
        GetStringById(kStringLifeLost, second, sizeof(second));
        if (lossEffect)
        {
            lossEffect->note = std::string(first) + "\n" + second;
            lossEffect->Start(0, 0.0f, 0.0f, 0.0f);
        }
        ShuffleBoard(shuffleTime);
        // A save may hold no lives left: the counter stays at zero.
        quest.lives = std::max(quest.lives - 1, 0);
        if (ui && board)
        {
            const float allowance = levelParams.timeA > 0.0f ? levelParams.timeA : 1.0f;
            ui->SetCounters(board->Score(), quest.lives,
                            levelClock.remainingTime / allowance);
        }
    }
    else
    {
        // No heart breaks: the sequence waits only for its delay.
        if (board)
        {
            CRefPtr<CPopupMessage> note;
            const Vec3 at = lossEffect ? lossEffect->settings.notePos : Vec3{0.0f, 60.0f, -3.0f};
            board->Popups().AddLoss(note, first, 1.5f, at.x, at.y, at.z);
        }
        ShuffleBoard(shuffleTime);
    }
    if (board)
        board->ClearEvents();
}

int CGame::ShowHint()
{
    if (!board || board->InputLocked() || !board->InputOpen() || !board->IsIdle(true))
        return 0;
    board->RebuildValueGrid();
    CSwapMove move;
    if (!board->MatchGrid().PickRandomMove(move))
        return 0;
    float lastX = 0.0f;
    const int32_t cells[2][2] = {{move.column1, move.row1}, {move.column2, move.row2}};
    for (const auto& cell : cells)
    {
        const Vec3 at = board->CellToScreen(cell[0], cell[1], true);
        lastX = at.x;
        board->Adviser().ShowHint(at.x, at.y + 0.3f * board->CellHeight(), hints.showTime);
    }
    if (soundBank)
        soundBank->PlayPanned(soundBank->Hint, lastX, 0, 0);
    questStats.noHintRun = -1;
    return 1;
}

void CGame::CheckExtraLife()
{
    // Points per life of 0 would divide by zero: such a level grants no extra lives.
    const int perLife = levelParams.scoreLimit;
    if (quest.questMode != kGameModeQuest || levelParams.flagA != 0 || perLife <= 0 || !board)
        return;
    const int score = board->Score();
    if (static_cast<long long>(board->GameWord() + 1) * perLife > score)
        return;
    board->SetGameWord(score / perLife);
    ++quest.lives;
    if (!ui)
        return;
    CRefPtr<CKMWindow> label = ui->Widget(FormId::Quest, 7);
    SetWidgetNumber(label, quest.lives);
    if (label && spriteBatches[kAwardBatch])
    {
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

void CGame::SpendLifeForShuffle(int icon)
{
    if (ui)
        ui->SetIconPanelVisible(0);
    if (!board || flow.SubState() != kSubStateNormalPlay || quest.specialMode != 0 || loss.running ||
        board->InputLocked() || !board->InputOpen() || !board->IsIdle(true) || (lossEffect && lossEffect->busy))
        return;
    const WidgetList& icons = ui ? ui->List(FormId::Quest, 5) : WidgetList();
    // The icon comes from the form file: an index outside its list shuffles nothing.
    if (icon < 0 || icon >= static_cast<int>(icons.size()))
        return;
    loss.timer = 0.0f;
    loss.timeUp = 0;
    loss.running = 1;
    loss.final = 0;
    if (soundBank)
        soundBank->Play(soundBank->LifeLost, 0, 0);
    char text[128] = "";
    GetStringById(kStringShuffling, text, sizeof(text));
    if (lossEffect)
    {
        // The heart leaves from the life icon spent.
        const Vec3 at = icons[size_t(icon)]->worldPosition;
        lossEffect->note = text;
        lossEffect->Start(1, at.x, at.y, at.z - 10.0f);
    }
    ShuffleBoard(lossEffect ? lossEffect->ShuffleTime() : 2.0f);
    --quest.lives;
    icons[size_t(icon)]->SetVisible(0);
    // The counter beside the icons follows them.
    if (ui)
        SetWidgetNumber(ui->Widget(FormId::Quest, 7), quest.lives);
    board->ClearEvents();
}

void CGame::UpdateMapFlag(float dt)
{
    if (!PhaseIs(MapPhase::MoveFlag) || !ui)
        return;
    CRefPtr<CKMForm> map = ui->Form(FormId::Map);
    if (!map || !map->visible || !map->enabled || !map->active)
        return;
    const int level = levelParams.level;
    int32_t stage1 = 1, index1 = 1, stage0 = 1, index0 = 1;
    SplitLevelIndex(level + 1, stage1, index1);
    SplitLevelIndex(level, stage0, index0);
    if (stage1 > 5)
    {
        NextPhase(MapPhase::FlagArrived);
        return;
    }
    flow.Tick(dt);
    const float moveTime = questLayout.flagMoveTime > 0.0f ? questLayout.flagMoveTime : 1.0f;
    const float s = flow.StateTimer() / moveTime;
    // Spots come from the form file: a level without its spot leaves the flag where it is.
    auto spot = [this](int stage, int index) -> CRefPtr<CKMWindow> {
        if (stage < kStageFirst || stage > kStageLast || index < 0)
            return CRefPtr<CKMWindow>();
        const WidgetList& spots = ui->List(FormId::Map, 6 + stage - 1);
        return index < static_cast<int>(spots.size()) ? spots[size_t(index)] : CRefPtr<CKMWindow>();
    };
    CRefPtr<CKMWindow> flag = ui->Widget(FormId::Map, 30), shadow = ui->Widget(FormId::Map, 31);
    if (s < 1.0f)
    {
        CRefPtr<CKMWindow> a = spot(stage0, index0 - 1), b = spot(stage1, index1 - 1);
        if (!a || !b || !flag || !shadow)
            return;
        const float px = a->localPosition.x * (1.0f - s) + b->localPosition.x * s;
        const float py = a->localPosition.y * (1.0f - s) + b->localPosition.y * s;
        const float hop = questLayout.flagJumpHeight * 4.0f * s * (1.0f - s);
        map->SetChildPosition(flag, px + questLayout.flagShift[0], py + questLayout.flagShift[1] + hop,
                              flag->localPosition.z);
        map->SetChildPosition(shadow, px + questLayout.flagShift[0] + questLayout.shadowShift[0] + questLayout.shadowVec[0] * hop,
                              py + questLayout.flagShift[1] + questLayout.shadowShift[1] + questLayout.shadowVec[1] * hop,
                              shadow->localPosition.z);
        return;
    }
    ui->SetLevelPairLabel(level + 1, 0);
    NextPhase(MapPhase::FlagArrived);
    if (index1 > 1)
    {
        CRefPtr<CKMWindow> passed = spot(stage1, index1 - 2);
        if (passed && spriteBatches[kAwardBatch])
        {
            CRefPtr<CBatchSprite> sparkle(new CBatchSprite(passed->localPosition.x, passed->localPosition.y,
                                                           passed->localPosition.z - 10.0f, effectTextures[kTexHalo1],
                                                           0xFFFFFF60u));
            sparkle->SetScale(16.0f, 16.0f);
            sparkle->flickerAmplitude = 0.0f;
            sparkle->fadeInTime = sparkle->fadeOutTime = sparkle->holdEnd = 0.5f;
            sparkle->StartZoom(7.0f, 4.0f);
            spriteBatches[kAwardBatch]->Add(sparkle);
        }
        if (soundBank)
            soundBank->Play(soundBank->Flare, 0, 0);
    }
}
