// A level in play: the clock and its warnings, the hint panels, the quest record's
// refresh in quiet play, the hint and the shuffle bought with a life, and a lost life
// from its pause through the message box to the retry, the reload or the game over.
#include "game/PlayScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "hud/LossEffect.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/TutorialTips.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "ui/CommandIds.h"

namespace {

// Timing of play, in seconds.
const float kHintDelay = 15.0f;
const float kHintShowTime = 3.0f;
const float kLifeLostDelay = 2.0f;
// The loss's note has bloomed in by then, over the lives the loss leaves.
const float kLossShownTime = 0.4f;
const float kSecondHintDelay = 50.0f;
const int32_t kLowGemRows = 3;  // a gem this low waits on the second hint

// The level parameters keep the bonuses by type - 2: the score bonus (type 6).
const size_t kScoreBonusEntry = 4;

// Message-box button layouts: 0 an OK button, 1 a Continue button.
const int kLayoutOk = 0;
const int kLayoutLifeLost = 1;
const int kLayoutGameOver = 0;

// The quest form's life icons.
const int kLifeIconList = 5;

// The next warning after time was added: the highest threshold below the time.
float WarningFor(float time)
{
    if (time > 30.0f)
        return 30.0f;
    if (time > 15.0f)
        return 15.0f;
    if (time > 10.0f)
        return 10.0f;
    return std::floor(time);
}

}  // namespace

float CPlayScreen::TimePanelX() const
{
    if (!game.Ui())
        return 0.0f;
    const WidgetList& panel = game.Ui()->List(FormId::Quest, 0);
    return panel.empty() || !panel[0] ? 0.0f : panel[0]->worldPosition.x;
}

float CPlayScreen::Allowance() const
{
    const float scale = game.LevelParams().timeB;
    return scale > 0.0f ? scale : 1.0f;
}

void CPlayScreen::SetClock(float remainingTime, float nextWarning)
{
    clock.remainingTime = remainingTime;
    clock.nextWarning = nextWarning;
}

void CPlayScreen::SetRemainingTime(float seconds)
{
    const float allowance = Allowance();
    clock.remainingTime = std::max(0.0f, std::min(seconds, allowance));
    if (game.Ui())
        game.Ui()->SetGaugeTarget(clock.remainingTime / allowance);
}

void CPlayScreen::AddTime(float seconds)
{
    clock.remainingTime += seconds;
    clock.nextWarning = WarningFor(clock.remainingTime);
    SetRemainingTime(clock.remainingTime);
    if (const CRefPtr<CSoundBank>& sounds = game.SoundBank())
        sounds->PlayPanned(sounds->TimeAdd, TimePanelX(), 0, 0);
}

void CPlayScreen::UpdateLifeLostDelay(float dt)
{
    const CRefPtr<CLossEffect>& effect = game.LossEffect();
    if (effect)
        effect->Update(dt);
    TellTheLossSave();
    if (!loss.running)
        return;
    loss.timer += dt;
    // Only an effect that runs holds the sequence past its delay: a shuffle that costs
    // no life shows none, and waiting for it to end would lock the board for good.
    const bool effectRunning = effect && effect->busy;
    if (loss.timer < kLifeLostDelay || effectRunning)
        return;
    FinishLoss();
}

LossLeadsTo CPlayScreen::WhereTheLossLeads() const
{
    const int32_t lives = game.Keeper().Lives();
    const bool icons = game.LevelParams().flagA != 0;
    if (loss.timeUp)
        return !icons && lives <= 0 ? LossLeadsTo::LevelBeforesShop : LossLeadsTo::ThisLevelsShop;
    return lives > 0 || icons ? LossLeadsTo::PlayOn : LossLeadsTo::LevelBeforesShop;
}

void CPlayScreen::DecideLoss()
{
    // The autosave is reloaded as the loss takes its life, not after its pause: the quest
    // save then holds where the loss leads, so that a stop during the loss (its pause, its
    // box, the retry's shop) never finds the lost level in play to continue.
    loss.leadsTo = WhereTheLossLeads();
    loss.reloaded = loss.leadsTo != LossLeadsTo::PlayOn &&
                    game.Keeper().LeaveLostLevel(loss.leadsTo == LossLeadsTo::LevelBeforesShop, LossWasTimeUp());
    loss.saveToTell = loss.reloaded;
}

void CPlayScreen::TellTheLossSave()
{
    const bool lossShown = !loss.running || loss.timer >= kLossShownTime;
    if (loss.saveToTell && lossShown && game.Keeper().LossSaveMade())
        loss.saveToTell = false;
}

void CPlayScreen::FinishLoss()
{
    loss.running = 0;
    if (loss.timeUp || loss.leadsTo == LossLeadsTo::PlayOn)
        game.Board()->SetInputLock(0);
    if (loss.leadsTo == LossLeadsTo::PlayOn)
        return;
    ClearHintsOfTheLostLevel();
    if (loss.reloaded)
        EnterLifeLost();
    else
        game.StartGameOver();
}

bool CPlayScreen::ReloadAfterLoss(bool previousLevel)
{
    ClearHintsOfTheLostLevel();
    if (!game.Keeper().LeaveLostLevel(previousLevel, LossWasTimeUp()))
        return false;
    loss.saveToTell = true;
    EnterLifeLost();
    return true;
}

void CPlayScreen::ClearHintsOfTheLostLevel()
{
    if (const CRefPtr<CPlayField>& board = game.Board())
        board->ResetHintClocks();
    ResetHintTimers();
    if (const CRefPtr<CInterface>& ui = game.Ui())
    {
        ui->SetPanelVisible(game.quest.questMode, 0);
        ui->SetIconPanelVisible(0);
    }
}

void CPlayScreen::EnterLifeLost()
{
    if (const CRefPtr<CPlayField>& board = game.Board())
        board->ClearEvents();
    game.flow.EnterSubState(kSubStateLifeLost, LifeLostPhase::HidePanels);
}

void CPlayScreen::UpdateNormalPlay(float dt, bool tutorialBlocks)
{
    CPlayField& field = *game.Board();
    game.flow.Tick(dt);
    if (tutorialBlocks)
        field.AdvanceTutorialTimer(dt);
    const bool clockRuns = game.quest.questMode == kGameModeQuest && game.quest.levelKind == LevelKind::Plain &&
                           field.InputOpen() && !field.InputLocked() && !field.SelectionCancelled() &&
                           field.TutorialStep() == TutorialTip::None;
    if (clockRuns)
        RunClockAndHints(dt);
    // Last in the frame: the board's events are handled and the clock has run, so the
    // record takes one moment whole.
    RefreshQuestRecord(dt, clockRuns);
}

void CPlayScreen::RunClockAndHints(float dt)
{
    RunClock(dt);
    if (clock.remainingTime <= 0.0f)
        return;
    // With lives shown as icons the two hints take turns: the first waits while
    // the life icons' panel is up.
    const bool icons = game.LevelParams().flagA != 0;
    if (!game.Board()->Adviser().active && !(icons && game.Ui()->IsIconPanelShown()))
        UpdateHintPanel(dt);
    if (icons)
        UpdateIconPanel(dt);
}

void CPlayScreen::LevelStarts(bool recordHeld)
{
    EndLoss();
    recordRefresh.Restart(BoardMoves());
    recordRefresh.Hold(recordHeld);
}

uint32_t CPlayScreen::BoardMoves() const
{
    const CRefPtr<CPlayField>& board = game.Board();
    return board ? board->SwapCount() : 0;
}

bool CPlayScreen::MoveOwed() const
{
    return recordRefresh.MoveOwed(BoardMoves());
}

void CPlayScreen::TakeRecord()
{
    recordRefresh.Taken(BoardMoves());
    game.Keeper().RefreshInPlay();
}

void CPlayScreen::RefreshQuestRecord(float dt, bool clockRuns)
{
    // A lost life is no resting board: its shuffle or reload comes next. A board held
    // still (the pause menu, a screen over it) rests all the same: holding it is no move.
    const bool quiet = !loss.running && game.IsBoardAtRest();
    if (recordRefresh.Due(dt, clockRuns, quiet, BoardMoves()))
        TakeRecord();
}

void CPlayScreen::TakeMoveAtWayOut()
{
    if (!game.flow.In(kStatePlaying, kSubStateNormalPlay) || !game.Board() ||
        game.quest.questMode != kGameModeQuest || game.quest.levelKind != LevelKind::Plain)
        return;
    // The loss's shuffle is not kept: the level shuffles its board again when it is played
    // again. A loss that leaves the level has reloaded its autosave already: it ends as its
    // pause would.
    if (loss.running)
    {
        if (loss.leadsTo != LossLeadsTo::PlayOn)
            return FinishLoss();
        return KeepTheGlassTheLossLeaves();
    }
    // The totem tip plays on a board of its own: its swap is no move of the level.
    if (!MoveOwed() || game.Board()->TutorialStep() == TutorialTip::Totem)
        return;
    // The move's frames run through the play update's own steps (its events, its awards,
    // the star's award ended with its end applied), so the record takes what play would.
    if (game.FinishMoveAtOnce())
        return TakeRecord();
    // Won by the move: the level's end is kept, its results never come up.
    if (game.flow.In(kStatePlaying, kSubStateLevelComplete) && game.Ui())
        game.Ui()->FadeOutForm(FormId::NewLevel, 2.0f);
}

void CPlayScreen::RunClock(float dt)
{
    CPlayField& field = *game.Board();
    field.Counters().AddFloatToBoth(dt, kCounterTime);
    SetRemainingTime(clock.remainingTime - dt);
    if (clock.remainingTime <= clock.nextWarning)
    {
        game.Ui()->SetWarningPulse(1);
        if (clock.nextWarning == kFirstWarning)
            clock.nextWarning = 15.0f;
        else if (clock.nextWarning == 15.0f)
            clock.nextWarning = 10.0f;
        else if (clock.nextWarning <= 10.0f)
            clock.nextWarning -= 1.0f;
    }
    // With the score bonus owned but not upgraded, running out of time costs no life.
    const CLevelParams& params = game.LevelParams();
    if (clock.remainingTime <= 0.0f && field.IsIdle(true) && !loss.running)
        LoseLife(true, params.kindLevels.size() > kScoreBonusEntry && params.kindLevels[kScoreBonusEntry] == 0);
}

void CPlayScreen::UpdateHintPanel(float dt)
{
    // The hint panel comes up after a quiet while and blinks for a moment.
    CPlayField& field = *game.Board();
    CInterface& ui = *game.Ui();
    const int32_t mode = game.quest.questMode;
    field.AdvanceTimeSinceMatch(dt);
    if (field.TimeSinceMatch() >= kHintDelay)
    {
        if (hints.timerA == 0.0f)
            ui.SetPanelVisible(mode, 1);
        hints.timerA += dt;
        game.BlinkQuestIndicator1(dt);
        if (hints.timerA >= kHintShowTime)
        {
            field.ResetTimeSinceMatch();
            hints.timerA = 0.0f;
            ui.SetPanelVisible(mode, 0);
        }
    }
    else if (hints.timerA > 0.0f)
    {
        ui.SetPanelVisible(mode, 0);
        hints.timerA = 0.0f;
    }
}

void CPlayScreen::UpdateIconPanel(float dt)
{
    // A gem that has sat in the bottom rows for long, with none collected: the life
    // icons' panel points at the life that buys a shuffle, and blinks for a moment.
    CPlayField& field = *game.Board();
    CInterface& ui = *game.Ui();
    const bool shown = ui.IsIconPanelShown();
    if (!shown)
        field.AdvanceTimeSinceGem(dt);
    if (field.TimeSinceGem() < kSecondHintDelay)
    {
        if (shown || hints.timerB > 0.0f)
            ui.SetIconPanelVisible(0);
        hints.timerB = 0.0f;
        return;
    }
    if (!field.HasMarkedCapInBottomRows(kLowGemRows))
    {
        field.ResetTimeSinceGem();
        return;
    }
    if (hints.timerB == 0.0f)
        ui.SetIconPanelVisible(1);
    hints.timerB += dt;
    game.BlinkQuestIndicator2(dt);
    if (hints.timerB >= kHintShowTime)
    {
        ui.SetIconPanelVisible(0);
        field.ResetTimeSinceGem();
        hints.timerB = 0.0f;
    }
}

void CPlayScreen::StartLoss(bool timeUp, bool final, bool boardTaken)
{
    loss.timer = 0.0f;
    loss.timeUp = timeUp ? 1 : 0;
    loss.running = 1;
    loss.final = final ? 1 : 0;
    loss.boardTaken = boardTaken;
    if (const CRefPtr<CSoundBank>& sounds = game.SoundBank())
        sounds->Play(sounds->LifeLost, 0, 0);
}

void CPlayScreen::LoseLife(bool timeUp, bool final)
{
    // The move that left the board without one is the player's, so that a way out under
    // the loss keeps it. A loss to the clock goes back to the shop's save.
    const bool boardTaken = !timeUp && TakeMoveBeforeLoss();
    StartLoss(timeUp, final, boardTaken);
    const CRefPtr<CSoundBank>& sounds = game.SoundBank();
    const CRefPtr<CLossEffect>& effect = game.LossEffect();
    const CRefPtr<CPlayField>& board = game.Board();
    char first[128] = "";
    GetStringById(timeUp ? kStringTimeUp : kStringNoMoves, first, sizeof(first));
    const float shuffleTime = effect ? effect->ShuffleTime() : 2.0f;
    if (!final)
    {
        if (sounds)
            sounds->Play(sounds->LifeLostBack, 0, 0);
        // "Life lost" only when there is a life to lose.
        char second[128] = "";
        if (game.Keeper().Lives() > 0)
            GetStringById(kStringLifeLost, second, sizeof(second));
        if (effect)
        {
            effect->note = second[0] ? std::string(first) + "\n" + second : std::string(first);
            effect->Start(0, 0.0f, 0.0f, 0.0f);
        }
        game.ShuffleBoard(shuffleTime);
        // A save may hold no lives left: the counter stays at zero.
        game.Keeper().LifeLost();
        if (game.Ui() && board)
            game.Ui()->SetCounters(board->Score(), game.Keeper().Lives(),
                                   clock.remainingTime / Allowance());
        ShowLives();
    }
    else
    {
        // No heart breaks: the sequence waits only for its delay.
        if (board)
        {
            CRefPtr<CPopupMessage> note;
            const Vec3 at = effect ? effect->settings.notePos : Vec3{0.0f, 60.0f, -3.0f};
            board->Popups().AddLoss(note, first, 1.5f, at.x, at.y, at.z);
        }
        game.ShuffleBoard(shuffleTime);
    }
    if (board)
        board->ClearEvents();
    DecideLoss();
}

bool CPlayScreen::TakeMoveBeforeLoss()
{
    // The board tests for moves once its tokens stand still, while the sand of the move's
    // lines may still be falling into the glass: it lands now, or the shuffle would come
    // first and the move be lost to a way out under the loss. A glass pouring out in a
    // frenzy pours on under the loss, and the record takes it as it stands: the move's
    // points are final once its tokens stand still (a way out under the loss pours it out,
    // KeepTheGlassTheLossLeaves).
    if (!MoveOwed())
        return true;
    game.LandFallingSand();
    if (!game.AreTokensAtRest())
        return false;
    TakeRecord();
    return true;
}

void CPlayScreen::KeepTheGlassTheLossLeaves()
{
    // The record holds the move before the loss with the glass as it stood then. A glass
    // pouring out in a frenzy pours on under the loss and after it, to the pour's end: it
    // pours out now as a move finished at a way out pours it, and the record takes the
    // glass it leaves (and the star, if the pour fills one), not a building glass a few
    // matches from a second frenzy.
    if (loss.boardTaken && game.PourFrenzyOutAtOnce())
        game.Keeper().TakeGlass();
}

void CPlayScreen::SpendLifeForShuffle(int icon)
{
    const CRefPtr<CInterface>& ui = game.Ui();
    const CRefPtr<CPlayField>& board = game.Board();
    const CRefPtr<CLossEffect>& effect = game.LossEffect();
    if (ui)
        ui->SetIconPanelVisible(0);
    // The life buys the board, not its icon: with none left no icon buys one.
    if (!board || game.flow.SubState() != kSubStateNormalPlay || game.quest.specialMode != 0 || loss.running ||
        game.Keeper().Lives() <= 0 || board->InputLocked() || !board->InputOpen() || !board->IsIdle(true) ||
        (effect && effect->busy))
        return;
    const WidgetList& icons = ui ? ui->List(FormId::Quest, kLifeIconList) : WidgetList();
    // The icon comes from the form file: an index outside its list shuffles nothing.
    if (icon < 0 || icon >= static_cast<int>(icons.size()))
        return;
    const bool boardTaken = TakeMoveBeforeLoss();
    StartLoss(false, false, boardTaken);
    char text[128] = "";
    GetStringById(kStringShuffling, text, sizeof(text));
    if (effect)
    {
        // The heart leaves from the life icon spent.
        const Vec3 at = icons[size_t(icon)]->worldPosition;
        effect->note = text;
        effect->Start(1, at.x, at.y, at.z - 10.0f);
    }
    game.ShuffleBoard(effect ? effect->ShuffleTime() : 2.0f);
    game.Keeper().LifeSpentOnShuffle();
    // The icon spent is the one that goes.
    icons[size_t(icon)]->SetVisible(0);
    ShowLives();
    board->ClearEvents();
    DecideLoss();
}

void CPlayScreen::ShowLives()
{
    if (const CRefPtr<CInterface>& ui = game.Ui())
        ui->ShowLives(game.Keeper().Lives(), game.LevelParams().flagA != 0);
}

int CPlayScreen::ShowHint()
{
    const CRefPtr<CPlayField>& board = game.Board();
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
    if (const CRefPtr<CSoundBank>& sounds = game.SoundBank())
        sounds->PlayPanned(sounds->Hint, lastX, 0, 0);
    game.Keeper().HintTaken();
    return 1;
}

void CPlayScreen::ShowLifeLostMessage()
{
    char text[512] = "", first[256] = "", second[256] = "";
    // A loss that spared the life (loss.final) still leaves lives: the box says the
    // time is up and asks for a retry, never that no lives are left.
    if (game.Keeper().Lives() <= 0)
    {
        GetStringById(kStringNoLivesLeft, first, sizeof(first));
        char format[256] = "";
        GetStringById(kStringRestartLevel, format, sizeof(format));
        // The reloaded record names the level played next (the one after its shop).
        int32_t stage = 1, index = 1;
        SplitLevelIndex(game.QuestSave() ? game.QuestSave()->LevelToPlay() : 1, stage, index);
        // The text is data: only its own "%d" places take the stage and level.
        const std::string note = CInterface::FillText(format, {stage, index});
        std::snprintf(second, sizeof(second), "%s", note.c_str());
    }
    else
    {
        GetStringById(kStringTimeUp, first, sizeof(first));
        GetStringById(kStringRetry, second, sizeof(second));
    }
    std::snprintf(text, sizeof(text), "%s\n%s", first, second);
    game.Ui()->SetMessageBox(text, "", kLayoutLifeLost, kMessageLifeLost);
}

void CPlayScreen::ShowGameOverMessage()
{
    char text[512] = "", first[256] = "", second[256] = "";
    GetStringById(loss.timeUp ? kStringTimeUp : kStringNoMoves, first, sizeof(first));
    GetStringById(kStringGameOver, second, sizeof(second));
    std::snprintf(text, sizeof(text), "%s\n%s", first, second);
    game.Ui()->SetMessageBox(text, "", kLayoutGameOver, kMessageGameOver);
}

void CPlayScreen::OpenLossMessage()
{
    game.Ui()->FadeInForm(game.Ui()->Form(FormId::MsgBox), 2.0f);
    if (const CRefPtr<CSoundBank>& sounds = game.SoundBank())
        sounds->Play(sounds->Bad, 0, 0);
}

void CPlayScreen::UpdateLifeLost(float dt)
{
    CGameFlow& flow = game.flow;
    flow.Tick(dt);
    switch (flow.Phase().As<LifeLostPhase>())
    {
    case LifeLostPhase::HidePanels:
        if (flow.StateTimer() >= 0.5f && !game.TokensLeaving() && LossSaveTold())
        {
            game.LeavePlay();
            game.ClearBoardUnderTheBox();
            ShowLifeLostMessage();
            OpenLossMessage();
            flow.NextPhase(LifeLostPhase::MessageShown);
        }
        return;
    case LifeLostPhase::Retry:
        if (flow.StateTimer() >= 0.5f)
        {
            game.Board()->ClearItems();
            flow.NextPhase(LifeLostPhase::Restarting);
            game.RestartLevelFromSave();
            game.Keeper().LossScreensOpen();
        }
        return;
    case LifeLostPhase::OpenShop:
        flow.EnterSubState(kSubStateShop, kPhaseStart);
        recordRefresh.Hold(false);
        flow.SetState(kStatePlaying);
        game.Keeper().LevelBegins();
        // The retry's shop saves nothing as it opens: the loss wrote the quest save where it
        // leads, and the autosaves hold this level and the one before. Left for the map, it
        // saves the stars as the player left them.
        if (game.Shop())
            game.Shop()->Refresh(1, 2.0f, game.LevelParams().level + 1);
        game.Ui()->FadeInForm(game.Ui()->Form(FormId::Shop), 2.0f);
        game.ScreenLoading();
        if (game.Music())
            game.Music()->RequestTrack(CMusic::kTrackStoryline);
        return;
    default:
        return;
    }
}

void CPlayScreen::UpdateGameOver(float dt)
{
    CGameFlow& flow = game.flow;
    flow.Tick(dt);
    const GameOverPhase step = flow.Phase().As<GameOverPhase>();
    switch (step)
    {
    case GameOverPhase::HidePanels:
        if (flow.StateTimer() >= 0.5f && !game.TokensLeaving())
        {
            game.LeavePlay();
            game.ClearBoardUnderTheBox();
            ShowGameOverMessage();
            OpenLossMessage();
            flow.NextPhase(GameOverPhase::MessageShown);
        }
        return;
    case GameOverPhase::ClearBoard:
        if (flow.StateTimer() >= 0.5f)
        {
            game.ClearBoardForMenus();
            flow.NextPhase(GameOverPhase::SettleFrame1);
        }
        return;
    case GameOverPhase::SettleFrame1:
    case GameOverPhase::SettleFrame2:
        flow.SetPhase(PhaseAfter(step));
        return;
    case GameOverPhase::SubmitScore:
        // The quest-left steps end the game over with the high score's answer. The
        // score was entered when the game over began: offered again it would find its
        // own entry in the way (on the table's last row it no longer fits) and the
        // player would lose the new-high-score box.
        flow.SetSubState(kSubStateQuestLeft);
        flow.SetPhase(QuestLeftPhase::BackToMenus);
        return;
    default:
        return;
    }
}

void CPlayScreen::Update(float dt)
{
    switch (game.flow.SubState())
    {
    case kSubStateNormalPlay:
        return UpdateNormalPlay(dt, tutorialPause);
    case kSubStateBackFromTutorial:
        return UpdateBackFromTutorial(dt);
    case kSubStateQuestLeft:
        return UpdateQuestLeft(dt);
    case kSubStateLifeLost:
        return UpdateLifeLost(dt);
    case kSubStateGameOver:
        return UpdateGameOver(dt);
    default:
        return;
    }
}

bool CPlayScreen::OnClick(const CScreenClick& click)
{
    // Tokens are picked as the button goes down, never while a tutorial's tip holds play.
    const CRefPtr<CPlayField>& board = game.Board();
    if (click.stage != ClickStage::Pressed || !board || game.flow.SubState() != kSubStateNormalPlay || board->InputLocked())
        return false;
    if (CGame::IsDelayedTutorialKind(board->TutorialStep()) && board->TutorialTimer() < game.Folders().TutorialDelay())
        return false;
    return game.PickOrSwapAt(click.x, click.y) != 0;
}

bool CPlayScreen::OnCommand(int id)
{
    const CRefPtr<CInterface>& ui = game.Ui();
    switch (id)
    {
    case kIdOverlay:
        BuyHint();
        return true;
    case kIdShuffleFirst:
    case kIdShuffleSecond:
        if (game.Board() && game.Board()->TutorialStep() == TutorialTip::None)
            SpendLifeForShuffle(id - kIdShuffleFirst);
        return true;
    case kIdMessageOk:
        if (ui && ui->MessageCode() == kMessageLifeLost)
            game.flow.NextPhase(LifeLostPhase::Retry);
        else if (ui && ui->MessageCode() == kMessageGameOver)
            game.flow.NextPhase(GameOverPhase::ClearBoard);
        else
            return false;
        return true;
    default:
        return false;
    }
}

void CPlayScreen::BuyHint()
{
    // A hint costs the item's price in score.
    const CRefPtr<CPlayField>& board = game.Board();
    if (!board || board->TutorialStep() != TutorialTip::None)
        return;
    game.EndTutorial(1);
    if (!ShowHint())
        return;
    board->SpendScore(game.LevelParams().GetItemPrice(0));
    const CRefPtr<CInterface>& ui = game.Ui();
    ui->SetCounter(board->Score(), 0);
    ui->SetPanelVisible(game.quest.questMode, 0);
}

void CPlayScreen::UpdateBackFromTutorial(float dt)
{
    CGameFlow& flow = game.flow;
    flow.Tick(dt);
    if (flow.StateTimer() < 1.5f)
        return;
    flow.SetSubState(kSubStateNormalPlay);
    game.Board()->SetInputLock(0);
}

void CPlayScreen::UpdateQuestLeft(float dt)
{
    CGameFlow& flow = game.flow;
    flow.Tick(dt);
    const QuestLeftPhase step = flow.Phase().As<QuestLeftPhase>();
    switch (step)
    {
    case QuestLeftPhase::HidePanels:
        if (flow.StateTimer() >= 0.5f && !game.TokensLeaving())
        {
            game.LeavePlay();
            flow.NextPhase(QuestLeftPhase::ClearBoard);
        }
        return;
    case QuestLeftPhase::ClearBoard:
        if (flow.StateTimer() >= 0.5f)
        {
            game.ClearBoardForMenus();
            flow.NextPhase(QuestLeftPhase::SettleFrame1);
        }
        return;
    case QuestLeftPhase::SettleFrame1:
    case QuestLeftPhase::SettleFrame2:
        flow.SetPhase(PhaseAfter(step));
        return;
    case QuestLeftPhase::BackToMenus:
        return ReturnToMenus();
    default:
        return;
    }
}

void CPlayScreen::ReturnToMenus()
{
    CPlayField& field = *game.Board();
    CInterface& ui = *game.Ui();
    if (game.quest.hiscoreMade)
    {
        char text[256] = "";
        GetStringById(kStringNewHighScore, text, sizeof(text));
        ui.SetMessageBox(text, "", kLayoutOk, kMessageHighScore);
        ui.FadeInForm(ui.Form(FormId::MsgBox), 2.0f);
    }
    else
        ui.FadeInForm(ui.Form(FormId::MainMenu), 2.0f);
    // The menus do not run the board: whatever of its panels is still fading goes now.
    field.ShowPanels(0, 0, 0.0f);
    field.HideGemBar(0.0f);
    field.HideSandGlass(0.0f);
    field.SetInputLock(0);
    game.flow.Enter(kStateMenus, kSubStateNormalPlay, kPhaseStart);
    game.Keeper().BackToMenus();
}
