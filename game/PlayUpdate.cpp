// The playing state's frame: the drag swap, the board's update and its events in
// order, the star-award effect, the frame of the screen active in the sub-state, the
// shop's frame and the save on exit.
#include "game/Game.h"
#include "engine/StringIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundManager.h"
#include "field/PlayField.h"
#include "effects/Sandbox.h"
#include "engine/Log.h"
#include "engine/StringTable.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/QuestSlots.h"
#include "render/SpriteBatch.h"
#include "hud/GemsBuffer.h"
#include "screens/Interface.h"
#include "hud/LossEffect.h"
#include "screens/Shop.h"
#include "hud/StarEffect.h"

namespace {

// The level parameters keep the bonuses by type - 2: the solidarity bonus (type 7).
const size_t kSolidarityEntry = 5;

const int32_t kPlaySceneMainMenu = 6;

// A move finished at a way out runs the board at this step, for at most two minutes of
// the board's time: a board that has not come to rest by then keeps the record it had.
const float kFinishStep = 1.0f / 60.0f;
const int kFinishMostFrames = 120 * 60;

// The sound bank kept silent while it lives: a move finished at once would sound all its
// breaks and combos in one moment.
class CSilentSounds
{
public:
    explicit CSilentSounds(const CRefPtr<CSoundBank>& sounds) : bank(sounds.Get()), heard(sounds ? sounds->enabled : 0)
    {
        if (bank)
            bank->enabled = 0;
    }
    ~CSilentSounds()
    {
        if (bank)
            bank->enabled = heard;
    }
    CSilentSounds(const CSilentSounds&) = delete;
    CSilentSounds& operator=(const CSilentSounds&) = delete;

private:
    CSoundBank* bank;
    int32_t heard;
};

}  // namespace

int CGame::Update(float dt)
{
    if (!board || !ui)
        return 0;
    CPlayField& field = *board;
    // Read before the board's update: the tutorial's pause holds the drag and runs its own clock.
    const bool tutorialBlocks = IsDelayedTutorialKind(field.TutorialStep()) && field.TutorialTimer() < folders.TutorialDelay();
    if (!tutorialBlocks)
        SwapHeldTokenUnderPointer();
    field.Update(dt, pointer.mouseX, pointer.mouseY);
    DrainBoardEvents();
    OfferPlayTrophies();
    UpdateStarAward(dt);
    playScreen.UpdateLifeLostDelay(dt);
    playScreen.NoteTutorialPause(tutorialBlocks);
    IGameScreen* screen = PlayingScreen(flow.SubState());
    if (screen)
        screen->Update(dt);
    // The shop's stars and pictures move on in every frame of play: they finish their
    // flight while its form fades out behind the map.
    if (screen != &shopScreen)
        shopScreen.Animate(dt);
    return 0;
}

void CGame::SwapHeldTokenUnderPointer()
{
    // A held token slides into a swap with the neighbour under the pointer.
    if (flow.SubState() != kSubStateNormalPlay || board->InputLocked() || !pointer.tokenPicked)
        return;
    SwapHeldTokenAt(pointer.mouseX, pointer.mouseY);
}

void CGame::DrainBoardEvents()
{
    // Handlers may clear the queue (a level won or a life lost): the board
    // hands the queue over before the first is handled.
    const std::vector<CPlayFieldEvent> queue = board->TakeEvents();
    for (const CPlayFieldEvent& event : queue)
        HandleBoardEvent(event);
}

bool CGame::FinishMoveAtOnce()
{
    CPlayField& field = *board;
    const int32_t locked = field.InputLocked();
    const CSilentSounds silence(soundBank);
    // One frame at least: a board that came to rest under the pause menu has not looked
    // for the lines its fall made.
    for (int frame = 0; frame < kFinishMostFrames && (frame == 0 || !IsBoardAtRest()); ++frame)
    {
        // Open as in play, so that the board refills and the glass pours on; the star of a
        // glass filled again locks it, and it is opened again for the next frame.
        field.SetInputLock(0);
        field.Update(kFinishStep, pointer.mouseX, pointer.mouseY);
        for (const CPlayFieldEvent& event : field.TakeEvents())
            if (event.code != kEventNoMoves && event.code != kEventTip)
                HandleBoardEvent(event);
        if (!flow.In(kStatePlaying, kSubStateNormalPlay))
            return false;
    }
    field.SetInputLock(locked);
    return IsBoardAtRest();
}

void CGame::OfferPlayTrophies()
{
    // Trophies earned in play open their screen only while the board rests.
    CPlayField& field = *board;
    const bool starBusy = starEffect && starEffect->busy;
    const bool lossBusy = lossEffect && lossEffect->busy;
    if (flow.SubState() == kSubStateNormalPlay && field.TutorialStep() == TutorialTip::None && !starBusy && !lossBusy &&
        !playScreen.LossRunning() && CanPause() && field.IsIdle(true) && !IsSandFalling() && CheckPlayTrophies(1))
        ShowTrophies(1);
}

void CGame::UpdateStarAward(float dt)
{
    if (!starEffect || !starEffect->busy || starEffect->Update(dt))
        return;
    if (quest.levelKind == LevelKind::Plain)
    {
        // After a golden star the glass's sand no longer falls in this level.
        board->SetSandDrain(0.0);
        board->SetInputLock(0);
    }
    else
    {
        flow.NextPhase(ChallengePhase::ResetChallenge);
    }
}

bool CGame::TokensLeaving() const
{
    return board && board->HasTokensLeaving();
}

void CGame::HidePlayPanels()
{
    CPlayField& field = *board;
    field.HideSandGlass(0.5f);
    field.HideGemBar(2.0f);
    field.ShowPanels(0, 0, 2.0f);
}

void CGame::LeavePlay()
{
    // The panels hide and, in the quest, the quest form goes, whether the quest was left,
    // a life lost or the game over; the board stays until cleared.
    HidePlayPanels();
    if (quest.questMode == kGameModeQuest)
    {
        ui->FadeOutForm(ui->Form(FormId::Quest), 2.0f);
        FadeOutTotems();
    }
}

void CGame::ClearBoardUnderTheBox()
{
    // The frame fades with the panels; the tokens fall away with it rather than float
    // over the scene under the message box. The level's restart lays its board again.
    board->DropAllTokensQuietly();
}

void CGame::FadeOutTotems()
{
    board->Totems().SetPanelPicturesVisible(0, 2.0f);
    board->Totems().FadeOutAll(2.0f);
}

void CGame::ClearBoardForMenus()
{
    // The menus' scene comes in this frame: nothing of the level's board stays over it,
    // not even the panels still fading out.
    board->ShowPanels(0, 0, 0.0f);
    board->HideGemBar(0.0f);
    board->HideSandGlass(0.0f);
    board->ClearItems();
    if (music)
        music->RequestTrack(CMusic::kTrackMainMenu);
    if (backgrounds)
        backgrounds->SetScene(kPlaySceneMainMenu);
    ScreenLoading();
}

void CGame::HandleBoardEvent(const CPlayFieldEvent& event)
{
    CPlayField& field = *board;
    switch (event.code)
    {
    case kEventScored:
        ui->SetCounter(field.Score(), 1);
        CheckExtraLife();
        break;
    case kEventCascadeEnd:
    {
        CRefPtr<CPopupMessage> message;
        field.Popups().AddComboMessage(message, event.arg, static_cast<int>(field.CapsSet().size()),
                                       questLayout.comboMessagePos[0], questLayout.comboMessagePos[1],
                                       questLayout.comboMessagePos[2]);
        field.Counters().questTotals.AddInt(event.arg, kCounterBestCombo);
        field.Counters().level.AddInt(event.arg, kCounterBestCombo);
        break;
    }
    case kEventFrenzy:
    {
        char text[128] = "";
        GetStringById(kStringFrenzy, text, sizeof(text));
        CRefPtr<CPopupMessage> message;
        field.Popups().AddMessage(message, text, 1.8f, 4, questLayout.frenzyMessagePos[0],
                                  questLayout.frenzyMessagePos[1], questLayout.frenzyMessagePos[2]);
        if (soundBank)
            soundBank->Play(soundBank->ScoreFrenzy, 0, 0);
        FlashSandGlass(field);
        break;
    }
    case kEventBonusTime:
        playScreen.AddTime(event.seconds);
        break;
    case kEventLevelWon:
        levelEndScreen.CompleteLevel();
        break;
    case kEventSandGlassEnd:
        field.SetInputLock(1);
        field.StopSandFlow();
        keeper.SandGlassStarWon();
        if (starEffect)
            starEffect->Start();
        if (soundBank)
            soundBank->Play(soundBank->BonusStar, 0, 0);
        if (shop)
            shop->AddFreeStar();
        break;
    case kEventNoMoves:
        // With the solidarity bonus owned but not upgraded, no moves costs no life.
        playScreen.LoseLife(false, levelParams.kindLevels.size() > kSolidarityEntry && levelParams.kindLevels[kSolidarityEntry] == 0);
        break;
    case kEventChallengeScored:
    {
        field.AddScore(event.arg);
        ui->SetCounter(field.Score(), 1);
        CRefPtr<CPopupMessage> popup;
        field.Popups().AddScore(popup, event.arg, 0, event.x, event.y, CPopupMessages::Settings().z);
        CheckExtraLife();
        break;
    }
    case kEventTip:
        ShowTutorialStep(event.tip, event.arg);
        break;
    case kEventRoundEnded:
    case kEventChallengeEnded:
    case kEventChallengeMissed:
        challengeScreen.HandleEvent(event);
        break;
    default:
        // 10 asks nothing.
        break;
    }
}

void CGame::SaveOnExit()
{
    KeepWhatWasWon();
}
