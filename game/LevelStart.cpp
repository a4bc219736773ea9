// Level starts: a new quest at level 1, the next level of a running quest, the quest
// resumed from its record or retried after a lost life, and the end of a tutorial.
#include "game/Game.h"
#include "engine/StringIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "backgrounds/BackgroundManager.h"
#include "board/LevelParams.h"
#include "bonuses/Bonus.h"
#include "field/PlayField.h"
#include "effects/Sandbox.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SaveErrors.h"
#include "engine/StringTable.h"
#include "game/QuestKeeper.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "hud/GemsBuffer.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "hud/TokenSelector.h"

namespace {

std::string LevelFile(int level)
{
    char name[32];
    std::snprintf(name, sizeof(name), "l%d.lvl", level);
    return name;
}

// Lives are never more than the level parameters allow when shown as icons.
int MaxLives(const CLevelParams& params)
{
    return params.flagB > 0 ? params.flagB : 1;
}

}  // namespace

std::string CGame::PlayerFolder() const
{
    return player ? folders.players + player->name : std::string();
}

int CGame::NewQuestFromMenu(int hard)
{
    flow.Enter(kStateLevelIntro, kSubStateNormalPlay, LevelIntroPhase::LoadIntroPicture);
    if (device)
        SwapPanelTextures(0, 0);
    if (caps && !caps->SwitchTextureSet(0))
        LogText("Error switching Caps textures\n");
    if (ui)
        ui->RecreateMapDiffTextures(1);
    return StartNewQuest(hard);
}

int CGame::StartNewQuest(int hard)
{
    CoCreateGuid(reinterpret_cast<GUID*>(quest.questId));
    if (ui)
        if (CRefPtr<CKMForm> quest = ui->Form(FormId::Quest))
            quest->SetActive(1);
    playScreen.LevelStarts(false);
    if (player && !player->veteran)
    {
        player->ResetQuestTutorials();
        keeper.SaveSettings();
    }
    levelParams.Set(quest.questMode, 1);
    keeper.LevelStartsWithLives(levelParams.flagA ? MaxLives(levelParams) : 3);
    quest.levelKind = LevelKind::Plain;
    if (!board)
        return 0;
    board->Reset(quest.questMode);
    board->SetPlayer(player, hard);
    board->SetGameWord(0);
    // Running, paused and finished: the level begins at its intro's end.
    board->ResetInput();
    quest.boardSecondRun = 0;
    board->SetupLevelRules(1);
    board->Counters().Reset();
    if (quest.questMode == kGameModeQuest)
    {
        if (backgrounds)
            backgrounds->SetScene(1);
        if (shop)
        {
            shop->ResetItems();
            shop->UnlockForLevel(1);
            shop->ApplyToLevel(levelParams);
            shop->ApplyTotemLevels(board->Totems());
        }
        board->SetGemGoal(GetTotemLevelGoal(1), GetTotemLevelGoal(1));
        board->LoadLevel(LevelFile(1));
        if (board->GemsBuffer())
        {
            board->GemsBuffer()->SetTotalCells(board->GemsToPlace());
            board->GemsBuffer()->ResetForLevel();
            board->GemsBuffer()->Refresh();
        }
        playScreen.SetClock(levelParams.timeA, kFirstWarning);
        board->StopSandFlow();
    }
    keeper.QuestBegins();
    board->ResetHintClocks();
    playScreen.ResetHintTimers();
    board->RequestFill(CPlayField::kFillLevel, 0);
    if (ui)
    {
        ui->SetPanelVisible(quest.questMode, 0);
        ui->SetIconPanelVisible(0);
    }
    ScreenLoading();
    return 1;
}

void CGame::StartLevel(int level)
{
    playScreen.LevelStarts(false);
    quest.levelKind = LevelKind::Plain;
    levelParams.Set(quest.questMode, level);
    if (!board)
        return;
    // Not running until its intro ends, and no longer finished: the last level's
    // drop-off marked the board so.
    board->AwaitLevelIntro();
    board->SetupLevelRules(level);
    board->RequestFill(CPlayField::kFillLevel);
    board->Counters().MoveThirdToFirst();
    if (quest.questMode == kGameModeQuest)
    {
        if (shop)
        {
            shop->ApplyToLevel(levelParams);
            shop->ApplyTotemLevels(board->Totems());
        }
        if (device)
            SwapPanelTextures(0, quest.questMode);
        board->SetGemGoal(GetTotemLevelGoal(level), GetTotemLevelGoal(level));
        board->LoadLevel(LevelFile(level));
        if (board->GemsBuffer())
        {
            board->GemsBuffer()->SetTotalCells(board->GemsToPlace());
            board->GemsBuffer()->ResetForLevel();
            board->GemsBuffer()->Refresh();
        }
        if (board->Sandbox() && board->Sandbox()->heap)
            board->Sandbox()->heap->Reset();  // keeps its fall
        playScreen.SetClock(levelParams.timeA, kFirstWarning);
        board->StopSandFlow();
        if (levelParams.flagA)
            keeper.LevelStartsWithLives(MaxLives(levelParams));
    }
    if (player && player->questTutorial && !player->tipsSeen[TipSeenSlot(TutorialTip::Totem)] &&
        board->Totems().CountAvailableTotems() > 0)
    {
        board->LoadLevel("Totem.lvl");
        ShowTutorialStep(TutorialTip::Totem, 0);
    }
    keeper.KeepLevelStart();
    keeper.LevelBegins();
    ScreenLoading();
}

void CGame::ContinueQuest()
{
    ResumeFromRecord();
}

void CGame::ResumeFromRecord()
{
    if (!QuestSave() || !board)
        return;
    const CQuestSave& record = *QuestSave();
    // A quest saved after a won level goes on from the shop after it, or from its bonus
    // level first: either way the level is behind the player.
    const bool inShop = record.resumePoint != CQuestSave::kResumeInLevel;
    const bool bonusLevel = record.resumePoint == CQuestSave::kResumeStatistics;
    if (ui)
        if (CRefPtr<CKMForm> quest = ui->Form(FormId::Quest))
            quest->SetActive(1);
    // Resumed in its level, the quest is held as the record has it until the level
    // takes input.
    playScreen.LevelStarts(!inShop);
    std::memcpy(quest.questId, &record.questId, sizeof(quest.questId));
    quest.questMode = record.mode;
    board->SetHardMode(record.hardMode);
    if (inShop)
        flow.Enter(kStateSpecialIntro, kSubStateNormalPlay, SpecialIntroPhase::Wait);
    else
        flow.Enter(kStateLevelIntro, kSubStateNormalPlay, LevelIntroPhase::ShowTitle);
    if (device)
        SwapPanelTextures(inShop && !bonusLevel ? 1 : 0, 0);
    if (caps && !caps->SwitchTextureSet(0))
        LogText("Error switching Caps textures\n");
    quest.levelKind = LevelKind::Plain;
    const int level = record.level;
    levelParams.Set(quest.questMode, level);
    keeper.LevelStartsWithLives(levelParams.flagA ? std::min(record.lives, MaxLives(levelParams)) : record.lives);
    board->Reset(quest.questMode);
    board->SetPlayer(player, record.hardMode);
    board->SetupLevelRules(level);
    // Before its bonus level the won level's step is still to come: play shows it as
    // the after-level screen closes, after the bonus level.
    const bool levelShown = inShop && !(bonusLevel && HasBonusLevel(level));
    if (quest.questMode == kGameModeQuest)
        ResumeScene(level, levelShown);
    ResumeBoardFill(inShop);
    // Running, paused and finished: the level begins at its intro's end.
    board->ResetInput();
    quest.boardSecondRun = 0;
    board->SetGameWord(record.livesFromScore);
    board->Counters().CopyCounters(record.counters);
    if (quest.questMode == kGameModeQuest)
        ResumeLevelContent(record, inShop);
    board->ResetHintClocks();
    playScreen.ResetHintTimers();
    keeper.QuestResumed();
    if (inShop)
        ScreenLoading();
    else
        LevelLoading();
}

void CGame::ResumeScene(int level, bool levelShown)
{
    // The background stands at the level's place in its stage, one step back while the
    // level's step is still to come: a quest continued inside the level or before its
    // bonus level. A retry resumes from the shop after the level before, whose step
    // was shown as that level was won: it stands where the level's first entry stood.
    // The map gets the pictures of the level played next (a retry's map may be a stage
    // back from a quest continued inside a location's last level).
    SwitchSceneForLevel(-1, level);
    int32_t stage = 1, index = 1;
    SplitLevelIndex(level, stage, index);
    if (backgrounds)
        backgrounds->SetStage(levelShown ? index : index - 1, 1);
    if (ui)
        ui->RecreateMapDiffTextures(index == GetStageLength(stage) ? stage + 1 : stage);
}

void CGame::ResumeBoardFill(bool inShop)
{
    // Resumed in the shop, the next level is laid out from its file. Resumed in
    // a level, the board's tokens fall away quietly, with any totem shield and
    // queued sand, and the next update fills it from the record's grids, or from the
    // level's file for a level at its start (the record keeps no board).
    board->SetSavedQuest(QuestSave());
    if (inShop)
        board->RequestFill(CPlayField::kFillLevel, 0);
    else
    {
        const bool atStart = IsLevelStartRecord(*QuestSave());
        board->RequestFill(atStart ? CPlayField::kFillLevel : CPlayField::kFillQuestSave, 1);
        board->DropAllTokensQuietly();
    }
}

void CGame::ResumeLevelContent(const CQuestSave& record, bool inShop)
{
    const int level = record.level;
    if (shop)
    {
        shop->UnlockForLevel(inShop ? level + 1 : level);
        shop->RestoreStock(record.stars, record.shopValues);
        shop->ApplyToLevel(levelParams);
        shop->ApplyTotemLevels(board->Totems());
    }
    board->SetGemGoal(GetTotemLevelGoal(level), GetTotemLevelGoal(level));
    board->LoadLevel(LevelFile(level));
    // The bar counts the level's own gems (its file may ask for other than the usual
    // goal), as the level's start laid it, with those collected in it; a level at its
    // start has its file's gems, none collected.
    const int total = board->GemsToPlace();
    if (!IsLevelStartRecord(record))
        board->SetGemGoal(record.gemsToPlace, record.gemsToCollect);
    if (board->GemsBuffer())
    {
        board->GemsBuffer()->SetTotalCells(total);
        board->GemsBuffer()->ResetForLevel();
        board->GemsBuffer()->Refresh();
        for (int i = 0; i < total - board->GemsToCollect(); ++i)
            board->GemsBuffer()->AddGem(static_cast<int32_t>(std::floor(RandomUnit() * 7.0f)));
    }
    playScreen.SetClock(record.remainingTime, record.nextWarning);
    board->StopSandFlow();
    RestoreSand(record);
}

void CGame::RestartLevelFromSave()
{
    // A retry keeps the state and lands in the shop of the level before.
    if (!QuestSave() || !board)
        return;
    if (QuestSave()->resumePoint != CQuestSave::kResumeShop)
    {
        // No shop stands before the level (the first, or a quest whose autosaves do not
        // load): its retry goes straight back into the level, laid out afresh from its file.
        ContinueQuest();
        board->RequestFill(CPlayField::kFillLevel, 0);
        return;
    }
    const CGameFlow saved = flow;
    ResumeFromRecord();
    flow = saved;
    flow.SetPhase(LifeLostPhase::OpenShop);
    if (device)
        SwapPanelTextures(1, 0);
}

void CGame::EndTutorial(int showMessage)
{
    if (!board)
        return;
    if (board->TutorialStep() == TutorialTip::Totem)
    {
        // The tip played on a board of its own: the level starts now, on its own board,
        // and nothing the tip's board did is a move of the level.
        playScreen.LevelStarts(false);
        board->LoadLevel(LevelFile(levelParams.level));
        flow.SetTimer(0.0f);
        flow.SetSubState(kSubStateBackFromTutorial);
        if (showMessage)
        {
            char text[256] = "";
            GetStringById(kStringTutorialDone, text, sizeof(text));
            CRefPtr<CPopupMessage> message;
            board->Popups().AddMessage(message, text, 1.0f, 1, questLayout.frenzyMessagePos[0],
                                       questLayout.frenzyMessagePos[1], questLayout.frenzyMessagePos[2]);
        }
    }
    board->CloseTutorialStep(showMessage);
    if (ui)
        ui->FadeOutForm(ui->Form(FormId::Tutorial), 8.0f);
}

// The glass as the record left it: its fall, and its sand piled up again from
// the left.
void CGame::RestoreSand(const CQuestSave& record)
{
    if (!board || !board->Sandbox() || !board->Sandbox()->heap)
        return;
    CSandHeap& heap = *board->Sandbox()->heap;
    heap.Reset();
    // A damaged record's values are read as an empty, still glass.
    const bool fallOk = std::isfinite(record.sandFall) && record.sandFall >= 0.0;
    const bool levelOk = std::isfinite(record.sandLevel) && record.sandLevel > 0.0f;
    heap.drainRate = fallOk ? record.sandFall : 0.0;
    if (levelOk)
        heap.AddSand(std::min(double(record.sandLevel), 1.0), 0.0);
    board->Sandbox()->Refresh();
}
