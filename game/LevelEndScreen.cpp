// The steps from a won level to the next: the level-complete title and the way after
// the statistics (the newspaper of a new stage, the shop).
#include "game/LevelEndScreen.h"

#include <cstdint>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundManager.h"
#include "board/LevelKinds.h"
#include "board/LevelParams.h"
#include "engine/RefPtr.h"
#include "engine/SaveErrors.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "game/LevelIntroScreen.h"
#include "game/ShopScreen.h"
#include "game/StatisticsScreen.h"
#include "saves/Profiles.h"
#include "saves/Trophies.h"
#include "saves/TutorialTips.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "ui/KMForm.h"

void CLevelEndScreen::CompleteLevel()
{
    const CRefPtr<CInterface>& ui = game.Ui();
    const CRefPtr<CPlayField>& board = game.Board();
    const CRefPtr<CPlayerSettings>& player = game.Player();
    if (ui)
    {
        ui->SetPanelVisible(game.quest.questMode, 0);
        ui->SetIconPanelVisible(0);
    }
    if (game.LevelParams().level == 1 && game.quest.questMode == kGameModeQuest && player &&
        !player->tipsSeen[TipSeenSlot(TutorialTip::Wrong)] && board && board->WrongMoveCount() > 0)
    {
        player->tipsSeen[TipSeenSlot(TutorialTip::Wrong)] = 1;
        game.Keeper().SaveSettings();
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
    // The glass rests under the title: its sand stays where the won level left it.
    if (board)
    {
        board->CloseInput();
        board->StopSandGlass();
    }
    wonLevelSummed = false;
    game.flow.EnterSubState(kSubStateLevelComplete, LevelCompletePhase::HideTitle);
    if (const CRefPtr<CSoundBank>& soundBank = game.SoundBank())
        soundBank->Play(soundBank->EndLevel, 0, 0);
    if (const CRefPtr<CShop>& shop = game.Shop())
        shop->AddFreeStar();
    game.Keeper().LevelCompleted();
}

void CLevelEndScreen::UpdateLevelComplete(float dt)
{
    CGameFlow& flow = game.flow;
    const CRefPtr<CInterface>& ui = game.Ui();
    flow.Tick(dt);
    if (!wonLevelSummed)
        SumUpWonLevel();
    if (flow.PhaseIs(LevelCompletePhase::HideTitle) && flow.StateTimer() >= 1.5f)
    {
        ui->FadeOutForm(ui->Form(FormId::NewLevel), 2.0f);
        flow.NextPhase(LevelCompletePhase::ShowResults);
    }
    else if (flow.PhaseIs(LevelCompletePhase::ShowResults) && flow.StateTimer() >= 0.5f && !game.TokensLeaving())
    {
        game.HidePlayPanels();
        ui->FadeInForm(ui->Form(FormId::Statistics), 2.0f);
        flow.NextPhase(LevelCompletePhase::EnterStatistics);
    }
    else if (flow.PhaseIs(LevelCompletePhase::EnterStatistics) && flow.StateTimer() >= 0.5f)
    {
        flow.EnterSubState(kSubStateStatistics, StatisticsPhase::RevealHeader);
        game.Board()->ClearItems();
        if (const CRefPtr<CMusic>& music = game.Music())
            music->RequestTrack(CMusic::kTrackStoryline);
    }
}

void CLevelEndScreen::SumUpWonLevel()
{
    // The level's points are final the moment it is won: the board has settled before
    // its tokens drop off, and the clock stopped with the level. Summed up in the screen
    // step of the frame that won it, after that frame's every event (a star of the sand
    // glass among them), the results take the time bonus and what the level won is on
    // disk before its title plays: a crash from here on keeps it as a close would. What a
    // disk refuses of it is told in one box.
    CSaveStep saves;
    wonLevelSummed = true;
    game.StatisticsScreen().SumUp();
    game.Keeper().LevelWon([this](CTrophies& store) { game.CheckTrophies(store); });
}

void CLevelEndScreen::UpdateAfterLevel(float dt)
{
    CGameFlow& flow = game.flow;
    const CRefPtr<CInterface>& ui = game.Ui();
    const int level = game.LevelParams().level;
    flow.Tick(dt);
    switch (flow.Phase().As<AfterLevelPhase>())
    {
    case AfterLevelPhase::HideTitle:
        if (flow.StateTimer() >= 0.5f)
        {
            ui->FadeOutForm(ui->Form(FormId::NewLevel), 2.0f);
            int32_t stage = 1, index = 1;
            SplitLevelIndex(level, stage, index);
            if (const CRefPtr<CBackgroundManager>& backgrounds = game.Backgrounds())
                backgrounds->SetStage(index, 0);
            flow.NextPhase(AfterLevelPhase::Settle);
        }
        return;
    case AfterLevelPhase::Settle:
        if (flow.StateTimer() >= 0.5f)
            flow.NextPhase(AfterLevelPhase::WaitForPlayer);
        return;
    case AfterLevelPhase::ChooseNextScreen:
    {
        // The first level of stages 2 to 5 is announced by the newspaper before the shop.
        flow.NextPhase(AfterLevelPhase::OpenShop);
        int32_t stage = 1, index = 1;
        SplitLevelIndex(level + 1, stage, index);
        if (index == 1 && stage >= kStageSecond && stage <= kStageLast)
        {
            ui->ShowNewspaperPage(stage - 2);
            flow.SetPhase(AfterLevelPhase::OpenNewspaper);
        }
        return;
    }
    case AfterLevelPhase::OpenShop:
        ui->FadeOutForm(ui->Form(FormId::Background), 2.0f);
        ui->FadeOutForm(ui->Form(FormId::Map), 2.0f);
        if (const CRefPtr<CShop>& shop = game.Shop())
            shop->Refresh(1, 2.0f, level + 1);
        game.Keeper().ShopOpens();
        ui->FadeInForm(ui->Form(FormId::Shop), 2.0f);
        game.ScreenLoading();
        flow.EnterSubState(kSubStateShop, kPhaseStart);
        return;
    case AfterLevelPhase::OpenNewspaper:
        ui->FadeOutForm(ui->Form(FormId::Background), 2.0f);
        ui->FadeOutForm(ui->Form(FormId::Map), 2.0f);
        ui->FadeInForm(ui->Form(FormId::Newspaper), 2.0f);
        flow.NextPhase(AfterLevelPhase::NewspaperShown);
        return;
    case AfterLevelPhase::CloseNewspaper:
        ui->FadeOutForm(ui->Form(FormId::Newspaper), 4.0f);
        flow.NextPhase(AfterLevelPhase::OpenShop);
        return;
    default:
        return;
    }
}

void CLevelEndScreen::Update(float dt)
{
    if (game.flow.SubState() == kSubStateLevelComplete)
        return UpdateLevelComplete(dt);
    if (game.flow.SubState() == kSubStateAfterLevel)
        UpdateAfterLevel(dt);
}

bool CLevelEndScreen::OnClick(const CScreenClick& click)
{
    if (click.stage != ClickStage::Clicked || game.flow.SubState() != kSubStateAfterLevel || !IsWaitingAfterLevel())
        return false;
    LeaveWonLevel();
    return true;
}

void CLevelEndScreen::ShowMapAfterLevel()
{
    // A bonus level comes between some levels and the map.
    if (game.Board() && game.ChallengeScreen().OpenForLevel())
        return;
    const CRefPtr<CInterface>& ui = game.Ui();
    ui->FadeOutForm(ui->Form(FormId::Statistics), 2.0f);
    ui->FadeOutForm(ui->Form(FormId::Quest), 2.0f);
    if (game.Board())
        game.FadeOutTotems();
    ui->HideListWidgets();
    ui->FadeInForm(ui->Form(FormId::Background), 2.0f);
    game.flow.EnterSubState(kSubStateAfterLevel, AfterLevelPhase::HideTitle);
}

bool CLevelEndScreen::IsWaitingAfterLevel() const
{
    return game.PhaseIs(AfterLevelPhase::WaitForPlayer) || game.PhaseIs(AfterLevelPhase::NewspaperShown);
}

void CLevelEndScreen::LeaveWonLevel()
{
    // Level won and waiting: after the last level the quest ends, else the map and
    // the shop of the next stage get their pictures.
    const int level = game.LevelParams().level;
    if (level >= kLastLevel)
    {
        game.FinishQuest();
        return;
    }
    if (game.Device())
        game.SwapPanelTextures(1, game.quest.questMode);
    int32_t stage = 1, index = 1;
    SplitLevelIndex(level + 1, stage, index);
    if (const CRefPtr<CInterface>& ui = game.Ui())
        ui->RecreateMapDiffTextures(stage);
    game.NextPhase(game.PhaseIs(AfterLevelPhase::NewspaperShown) ? AfterLevelPhase::CloseNewspaper
                                                                : AfterLevelPhase::ChooseNextScreen);
}

bool CLevelEndScreen::ResumeBonusLevel()
{
    // The bonus level comes up as after the won level's results: over an empty board,
    // the side panel the level had, with the quest's score, lives and totems.
    const CRefPtr<CInterface>& ui = game.Ui();
    const CRefPtr<CPlayField>& board = game.Board();
    if (!ui || !board || !HasBonusLevel(game.LevelParams().level))
        return false;
    game.flow.Enter(kStatePlaying, kSubStateAfterLevel, AfterLevelPhase::HideTitle);
    board->ClearItems();
    game.LevelIntro().ShowQuestPanel(0.0f);
    return game.ChallengeScreen().OpenForLevel() != 0;
}
