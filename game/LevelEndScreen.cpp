// The steps from a won level to the next: the level-complete title, the way after the
// statistics (the newspaper of a new stage, the shop) and the quest map's flag.
#include "game/LevelEndScreen.h"

#include <cstdint>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundManager.h"
#include "board/LevelKinds.h"
#include "board/LevelParams.h"
#include "engine/RefPtr.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "game/ShopScreen.h"
#include "game/StatisticsScreen.h"
#include "render/SpriteBatch.h"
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
    if (board)
        board->CloseInput();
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
    if (flow.PhaseIs(LevelCompletePhase::HideTitle) && flow.StateTimer() >= 1.5f)
    {
        ui->FadeOutForm(ui->Form(FormId::NewLevel), 2.0f);
        flow.NextPhase(LevelCompletePhase::ShowResults);
    }
    else if (flow.PhaseIs(LevelCompletePhase::ShowResults) && flow.StateTimer() >= 0.5f && !game.TokensLeaving())
    {
        game.HidePlayPanels();
        game.StatisticsScreen().SumUp();
        ui->FadeInForm(ui->Form(FormId::Statistics), 2.0f);
        flow.NextPhase(LevelCompletePhase::EnterStatistics);
        // The level's points are final with its time bonus: what it won is on disk
        // before the screens after it play.
        game.Keeper().LevelWon([this](CTrophies& store) { game.CheckTrophies(store); });
    }
    else if (flow.PhaseIs(LevelCompletePhase::EnterStatistics) && flow.StateTimer() >= 0.5f)
    {
        flow.EnterSubState(kSubStateStatistics, StatisticsPhase::RevealHeader);
        game.Board()->ClearItems();
        if (const CRefPtr<CMusic>& music = game.Music())
            music->RequestTrack(CMusic::kTrackStoryline);
    }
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

void CLevelEndScreen::UpdateMapFlag(float dt)
{
    const CRefPtr<CInterface>& ui = game.Ui();
    if (!game.PhaseIs(MapPhase::MoveFlag) || !ui)
        return;
    CRefPtr<CKMForm> map = ui->Form(FormId::Map);
    if (!map || !map->visible || !map->enabled || !map->active)
        return;
    const int level = game.LevelParams().level;
    int32_t stage1 = 1, index1 = 1, stage0 = 1, index0 = 1;
    SplitLevelIndex(level + 1, stage1, index1);
    SplitLevelIndex(level, stage0, index0);
    if (stage1 > 5)
    {
        game.NextPhase(MapPhase::FlagArrived);
        return;
    }
    game.flow.Tick(dt);
    const CQuestLayout& layout = game.QuestLayout();
    const float moveTime = layout.flagMoveTime > 0.0f ? layout.flagMoveTime : 1.0f;
    const float s = game.flow.StateTimer() / moveTime;
    // Spots come from the form file: a level without its spot leaves the flag where it is.
    auto spot = [&ui](int stage, int index) -> CRefPtr<CKMWindow> {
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
        const float hop = layout.flagJumpHeight * 4.0f * s * (1.0f - s);
        map->SetChildPosition(flag, px + layout.flagShift[0], py + layout.flagShift[1] + hop,
                              flag->localPosition.z);
        map->SetChildPosition(shadow, px + layout.flagShift[0] + layout.shadowShift[0] + layout.shadowVec[0] * hop,
                              py + layout.flagShift[1] + layout.shadowShift[1] + layout.shadowVec[1] * hop,
                              shadow->localPosition.z);
        return;
    }
    ui->SetLevelPairLabel(level + 1, 0);
    game.NextPhase(MapPhase::FlagArrived);
    if (index1 > 1)
        SparkleAtPassedSpot(spot(stage1, index1 - 2));
}

void CLevelEndScreen::SparkleAtPassedSpot(const CRefPtr<CKMWindow>& passed)
{
    const CRefPtr<CSpriteBatch>& batch = game.SpriteBatch(CGame::kAwardBatch);
    if (passed && batch)
    {
        CRefPtr<CBatchSprite> sparkle(new CBatchSprite(passed->localPosition.x, passed->localPosition.y,
                                                       passed->localPosition.z - 10.0f, game.EffectTexture(kTexHalo1),
                                                       0xFFFFFF60u));
        sparkle->SetScale(16.0f, 16.0f);
        sparkle->flickerAmplitude = 0.0f;
        sparkle->fadeInTime = sparkle->fadeOutTime = sparkle->holdEnd = 0.5f;
        sparkle->StartZoom(7.0f, 4.0f);
        batch->Add(sparkle);
    }
    if (const CRefPtr<CSoundBank>& soundBank = game.SoundBank())
        soundBank->Play(soundBank->Flare, 0, 0);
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
    // The bonus level comes up as after the won level's results: the HUD with the
    // quest's score over an empty board.
    const CRefPtr<CInterface>& ui = game.Ui();
    const CRefPtr<CPlayField>& board = game.Board();
    if (!ui || !board || !HasBonusLevel(game.LevelParams().level))
        return false;
    game.flow.Enter(kStatePlaying, kSubStateAfterLevel, AfterLevelPhase::HideTitle);
    board->ClearItems();
    ui->SetQuestMode(game.quest.questMode);
    ui->SetCounters(board->Score(), game.Keeper().Lives(), 0.0f);
    ui->FadeInForm(ui->Form(FormId::Quest), 2.0f);
    return game.ChallengeScreen().OpenForLevel() != 0;
}
