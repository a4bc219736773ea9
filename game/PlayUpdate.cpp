// The playing state's frame: the drag swap, what a move owes the quest (the board's
// update, its events in order, the awards of a board at rest, the star-award effect),
// which a move finished at once at a way out goes through too, the frame of the screen
// active in the sub-state, the shop's frame and the save on exit.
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
#include "effects/SandHeap.h"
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

// The board's group pop-ups kept off while it lives: a move finished at once is unseen,
// and its pop-ups would come up over the steps that leave the level.
class CUnseenPopups
{
public:
    explicit CUnseenPopups(CPlayField& field) : board(field) { board.ShowGroupPopups(false); }
    ~CUnseenPopups() { board.ShowGroupPopups(true); }
    CUnseenPopups(const CUnseenPopups&) = delete;
    CUnseenPopups& operator=(const CUnseenPopups&) = delete;

private:
    CPlayField& board;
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
    RunMoveFrame(dt, MovePace::InPlay);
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

void CGame::RunMoveFrame(float dt, MovePace pace)
{
    board->Update(dt, pointer.mouseX, pointer.mouseY);
    HandleBoardEvents(pace);
    AwardMoveTrophies(pace);
    RunStarAward(dt, pace);
}

void CGame::HandleBoardEvents(MovePace pace)
{
    // Handlers may clear the queue (a level won or a life lost): the board
    // hands the queue over before the first is handled.
    const std::vector<CPlayFieldEvent> queue = board->TakeEvents();
    for (const CPlayFieldEvent& event : queue)
        HandleBoardEvent(event, pace);
}

bool CGame::FinishMoveAtOnce()
{
    CPlayField& field = *board;
    const CSilentSounds silence(soundBank);
    const CUnseenPopups unseen(field);
    // A star's award still running from play ends first, its end applied: the lock it
    // held is no longer the board's.
    RunStarAward(0.0f, MovePace::AtOnce);
    const int32_t locked = field.InputLocked();
    // One frame at least: a board that came to rest under the pause menu has not looked
    // for the lines its fall made.
    for (int frame = 0; frame < kFinishMostFrames && (frame == 0 || !IsBoardAtRest()); ++frame)
    {
        // Open as in play, so that the board refills and the glass pours on; the star of a
        // glass filled again locks it, and it is opened again for the next frame.
        field.SetInputLock(0);
        RunMoveFrame(kFinishStep, MovePace::AtOnce);
        if (!flow.In(kStatePlaying, kSubStateNormalPlay))
            return false;
    }
    field.SetInputLock(locked);
    return IsBoardAtRest();
}

bool CGame::PourFrenzyOutAtOnce()
{
    const CSandHeap* heap = board && board->Sandbox() ? board->Sandbox()->heap.Get() : nullptr;
    if (!heap || heap->mode != CSandHeap::kPouring)
        return false;
    // The star's end opens the board: the loss holds it as it was.
    const int32_t locked = board->InputLocked();
    if (board->PourOutAtOnce(kFinishStep, kFinishMostFrames))
        WinSandGlassStar(MovePace::AtOnce);
    board->SetInputLock(locked);
    return true;
}

void CGame::AwardMoveTrophies(MovePace pace)
{
    // Trophies earned in play open their screen only while the board rests; a move
    // finished at once has them queued as it rests, kept with it, with no screen.
    if (pace == MovePace::AtOnce)
    {
        if (IsBoardAtRest())
            CheckPlayTrophies(1);
        return;
    }
    CPlayField& field = *board;
    const bool starBusy = starEffect && starEffect->busy;
    const bool lossBusy = lossEffect && lossEffect->busy;
    if (flow.SubState() == kSubStateNormalPlay && field.TutorialStep() == TutorialTip::None && !starBusy && !lossBusy &&
        !playScreen.LossRunning() && CanPause() && field.IsIdle(true) && !IsSandFalling() && CheckPlayTrophies(1))
        ShowTrophies(1);
}

void CGame::RunStarAward(float dt, MovePace pace)
{
    if (!starEffect || !starEffect->busy)
        return;
    if (pace == MovePace::AtOnce)
        starEffect->Cut();
    else if (starEffect->Update(dt))
        return;
    EndStarAward();
}

void CGame::EndStarAward()
{
    if (quest.levelKind == LevelKind::Plain)
    {
        // After a golden star the glass's sand no longer falls in this level: its next
        // start (a continued quest's too) sets the level's fall again.
        board->SetSandDrain(0.0);
        board->SetInputLock(0);
    }
    else
    {
        flow.NextPhase(ChallengePhase::ResetChallenge);
    }
}

void CGame::CutPlayEffects()
{
    if (starEffect)
        starEffect->Cut();
    if (lossEffect)
        lossEffect->Reset();
    playScreen.EndLoss();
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
    // not even the panels still fading out, nor an effect of play that only the play
    // update would have run to its end.
    CutPlayEffects();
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

void CGame::HandleBoardEvent(const CPlayFieldEvent& event, MovePace pace)
{
    CPlayField& field = *board;
    const bool shown = pace == MovePace::InPlay;
    switch (event.code)
    {
    case kEventScored:
        ui->SetCounter(field.Score(), 1);
        CheckExtraLife(pace);
        break;
    case kEventCascadeEnd:
    {
        if (shown)
        {
            CRefPtr<CPopupMessage> message;
            field.Popups().AddComboMessage(message, event.arg, static_cast<int>(field.CapsSet().size()),
                                           questLayout.comboMessagePos[0], questLayout.comboMessagePos[1],
                                           questLayout.comboMessagePos[2]);
        }
        field.Counters().questTotals.AddInt(event.arg, kCounterBestCombo);
        field.Counters().level.AddInt(event.arg, kCounterBestCombo);
        break;
    }
    case kEventFrenzy:
        if (shown)
            ShowFrenzy();
        break;
    case kEventBonusTime:
        playScreen.AddTime(event.seconds);
        break;
    case kEventLevelWon:
        levelEndScreen.CompleteLevel();
        break;
    case kEventSandGlassEnd:
        WinSandGlassStar(pace);
        break;
    case kEventNoMoves:
        // With the solidarity bonus owned but not upgraded, no moves costs no life. A board
        // left with no move at a way out is not shuffled: the level shuffles it when it is
        // played again.
        if (shown)
            playScreen.LoseLife(false, levelParams.kindLevels.size() > kSolidarityEntry && levelParams.kindLevels[kSolidarityEntry] == 0);
        break;
    case kEventChallengeScored:
    {
        field.AddScore(event.arg);
        ui->SetCounter(field.Score(), 1);
        CRefPtr<CPopupMessage> popup;
        field.Popups().AddScore(popup, event.arg, 0, event.x, event.y, CPopupMessages::Settings().z);
        CheckExtraLife(pace);
        break;
    }
    case kEventTip:
        if (shown)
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

void CGame::ShowFrenzy()
{
    char text[128] = "";
    GetStringById(kStringFrenzy, text, sizeof(text));
    CRefPtr<CPopupMessage> message;
    board->Popups().AddMessage(message, text, 1.8f, 4, questLayout.frenzyMessagePos[0], questLayout.frenzyMessagePos[1],
                               questLayout.frenzyMessagePos[2]);
    if (soundBank)
        soundBank->Play(soundBank->ScoreFrenzy, 0, 0);
    FlashSandGlass(*board);
}

void CGame::WinSandGlassStar(MovePace pace)
{
    // The star is the player's at once, however the move ran: in the quest's runs and
    // in the shop.
    board->SetInputLock(1);
    board->StopSandFlow();
    keeper.SandGlassStarWon();
    if (shop)
        shop->AddFreeStar();
    // At a way out its award is not shown: its end comes now.
    if (pace == MovePace::AtOnce)
        return EndStarAward();
    if (starEffect)
        starEffect->Start();
    if (soundBank)
        soundBank->Play(soundBank->BonusStar, 0, 0);
}

void CGame::SaveOnExit()
{
    KeepWhatWasWon();
}
