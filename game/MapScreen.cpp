// The quest map: the flag's hop to the next level's spot, the newspaper over the map,
// and the map's buttons.
#include "game/MapScreen.h"

#include <cstddef>
#include <cstdint>

#include "audio/SoundBank.h"
#include "board/LevelParams.h"
#include "engine/RefPtr.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "hud/QuestLayout.h"
#include "render/SpriteBatch.h"
#include "screens/Interface.h"
#include "ui/CommandIds.h"
#include "ui/KMForm.h"

void CMapScreen::Open()
{
    CInterface& ui = *parts.ui;
    // The label shows the next level while the map fades in; the MoveFlag phase makes Update start
    // the flag's hop.
    ui.SetLevelPairLabel(parts.levelParams.level + 1, 1);
    ui.FadeInForm(ui.Form(FormId::Map), 2.0f);
    parts.flow.EnterSubState(kSubStateMap, MapPhase::MoveFlag);
}

bool CMapScreen::CloseNewspaper()
{
    if (!parts.ui)
        return false;
    CRefPtr<CKMForm> newspaper = parts.ui->Form(FormId::Newspaper);
    // Only a visible, enabled newspaper closes. Returning false lets the caller treat the click or
    // key some other way.
    if (!newspaper || !newspaper->visible || !newspaper->enabled)
        return false;
    parts.ui->FadeOutForm(newspaper, 2.0f);
    parts.ui->FadeInForm(parts.ui->Form(FormId::Map), 2.0f);
    return true;
}

bool CMapScreen::OnClick(const CScreenClick& click)
{
    return click.stage == ClickStage::Pressed && CloseNewspaper();
}

bool CMapScreen::OnCommand(int id)
{
    switch (id)
    {
    // Unknown command ids return false, so they stay unhandled.
    case kIdMapPlay:
        PlayNextLevel();
        return true;
    case kIdMapSaveAndQuit:
        host.SaveAndLeaveLevel(1);
        return true;
    case kIdMapTrophies:
        host.ShowTrophies(1);
        return true;
    default:
        return false;
    }
}

void CMapScreen::PlayNextLevel()
{
    host.StartLevel(parts.levelParams.level + 1);
    CInterface& ui = *parts.ui;
    // Read only after StartLevel has set the level parameters, so the label and the scene switch
    // use the new level, and level - 1 is the one just won.
    const int level = parts.levelParams.level;
    ui.SetLevelPairLabel(level, 0);
    ui.FadeOutForm(ui.Form(FormId::Map), 2.0f);
    host.SwitchSceneForLevel(level - 1, level);
    host.EnterLevelIntroWait();
}

void CMapScreen::Update(float dt)
{
    CGameFlow& flow = parts.flow;
    const CRefPtr<CInterface>& ui = parts.ui;
    // Stops once the flag has arrived, or while the map form is hidden, disabled or inactive.
    if (!flow.PhaseIs(MapPhase::MoveFlag) || !ui)
        return;
    CRefPtr<CKMForm> map = ui->Form(FormId::Map);
    if (!map || !map->visible || !map->enabled || !map->active)
        return;
    const int level = parts.levelParams.level;
    int32_t stage1 = 1, index1 = 1, stage0 = 1, index0 = 1;
    SplitLevelIndex(level + 1, stage1, index1);
    SplitLevelIndex(level, stage0, index0);
    // Past stage 5 there is no spot to hop to: the flag counts as arrived at once, with no label
    // change and no sparkle.
    if (stage1 > 5)
    {
        flow.NextPhase(MapPhase::FlagArrived);
        return;
    }
    flow.Tick(dt);
    const CQuestLayout& layout = parts.layout;
    // A layout time of zero or less falls back to 1.0; s is the share of the hop done.
    const float moveTime = layout.flagMoveTime > 0.0f ? layout.flagMoveTime : 1.0f;
    const float s = flow.StateTimer() / moveTime;
    // Spots come from the form file: a level without its spot leaves the flag where it is.
    auto spot = [&ui](int stage, int index) -> CRefPtr<CKMWindow> {
        // Stage s reads list 6 + s - 1, so stage 1 uses list 6. An out-of-range stage or a
        // negative index gives an empty handle.
        if (stage < kStageFirst || stage > kStageLast || index < 0)
            return CRefPtr<CKMWindow>();
        const WidgetList& spots = ui->List(FormId::Map, 6 + stage - 1);
        return index < static_cast<int>(spots.size()) ? spots[size_t(index)] : CRefPtr<CKMWindow>();
    };
    CRefPtr<CKMWindow> flag = ui->Widget(FormId::Map, 30), shadow = ui->Widget(FormId::Map, 31);
    if (s < 1.0f)
    {
        // List positions are the level's index minus one.
        CRefPtr<CKMWindow> a = spot(stage0, index0 - 1), b = spot(stage1, index1 - 1);
        // With a spot or widget missing, the flag stays put and the phase stays MoveFlag while the
        // timer runs on, so the next frame ends the hop.
        if (!a || !b || !flag || !shadow)
            return;
        // Straight-line blend between the two spots: at s = 0.25, px = 0.75·a.x + 0.25·b.x.
        const float px = a->localPosition.x * (1.0f - s) + b->localPosition.x * s;
        const float py = a->localPosition.y * (1.0f - s) + b->localPosition.y * s;
        // 4s(1-s) is 0 at both ends and 1 at s = 0.5, so the flag peaks at flagJumpHeight mid-hop;
        // at s = 0.25 it stands at 0.75 of that height.
        const float hop = layout.flagJumpHeight * 4.0f * s * (1.0f - s);
        map->SetChildPosition(flag, px + layout.flagShift[0], py + layout.flagShift[1] + hop,
                              flag->localPosition.z);
        // The shadow shifts by the hop along shadowVec, so it moves off from the flag as the flag
        // rises.
        map->SetChildPosition(shadow, px + layout.flagShift[0] + layout.shadowShift[0] + layout.shadowVec[0] * hop,
                              py + layout.flagShift[1] + layout.shadowShift[1] + layout.shadowVec[1] * hop,
                              shadow->localPosition.z);
        return;
    }
    ui->SetLevelPairLabel(level + 1, 0);
    flow.NextPhase(MapPhase::FlagArrived);
    // Only when the next level is not the first of its stage; position index1 - 2 in that stage's
    // list is the spot just before the flag's new one.
    if (index1 > 1)
        SparkleAtPassedSpot(spot(stage1, index1 - 2));
}

void CMapScreen::SparkleAtPassedSpot(const CRefPtr<CKMWindow>& passed)
{
    if (passed && parts.sparkles)
    {
        CRefPtr<CBatchSprite> sparkle(new CBatchSprite(passed->localPosition.x, passed->localPosition.y,
                                                       passed->localPosition.z - 10.0f, parts.sparkle, 0xFFFFFF60u));
        sparkle->SetScale(16.0f, 16.0f);
        sparkle->flickerAmplitude = 0.0f;
        sparkle->fadeInTime = sparkle->fadeOutTime = sparkle->holdEnd = 0.5f;
        sparkle->StartZoom(7.0f, 4.0f);
        parts.sparkles->Add(sparkle);
    }
    // The sound plays even when no sparkle was made.
    if (const CRefPtr<CSoundBank>& sounds = parts.sounds)
        sounds->Play(sounds->Flare, 0, 0);
}
