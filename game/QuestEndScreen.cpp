// The closing screens after the quest's last level: the win, the Hall of Trophies it
// opens, and the way back to the menus.
#include "game/QuestEndScreen.h"

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundManager.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "game/GameFlow.h"
#include "game/GameParts.h"
#include "game/GamePhases.h"
#include "screens/Interface.h"
#include "ui/CommandIds.h"

namespace {

// The quest end's message boxes have no buttons.
const int kMessageNoButtons = 0;

// The background scene of the menus.
const int32_t kSceneMainMenu = 6;

}  // namespace

void CQuestEndScreen::Update(float dt)
{
    CGameFlow& flow = parts.flow;
    flow.Tick(dt);
    flow.CountUpWaiting();
    const QuestEndPhase step = flow.Phase().As<QuestEndPhase>();
    switch (step)
    {
    case QuestEndPhase::ShowWin:
        parts.ui->FadeOutForm(parts.ui->Form(FormId::Background), 2.0f);
        parts.ui->FadeInForm(parts.ui->Form(FormId::Win), 2.0f);
        flow.NextPhase(QuestEndPhase::WinShown);
        if (const CRefPtr<CSoundBank>& sounds = parts.sounds)
            sounds->Play(sounds->Win, 0, 0);
        break;
    case QuestEndPhase::ClearBoard:
        if (flow.StateTimer() >= 0.5f)
            ClearBoard();
        break;
    case QuestEndPhase::SettleFrame1:
    case QuestEndPhase::SettleFrame2:
        flow.NextPhase(PhaseAfter(step));
        break;
    case QuestEndPhase::BackToMenus:
        ReturnToMenus();
        break;
    default:
        break;
    }
}

bool CQuestEndScreen::OnClick(const CScreenClick& click)
{
    return click.stage == ClickStage::Pressed && OpenTrophies();
}

bool CQuestEndScreen::OpenTrophies()
{
    if (!parts.flow.PhaseIs(QuestEndPhase::WinShown))
        return false;
    host.ShowTrophies(1);
    return true;
}

void CQuestEndScreen::ClearBoard()
{
    parts.flow.NextPhase(QuestEndPhase::SettleFrame1);
    if (parts.board)
        parts.board->ClearItems();
    if (parts.music)
        parts.music->RequestTrack(CMusic::kTrackMainMenu);
    if (parts.backgrounds)
        parts.backgrounds->SetScene(kSceneMainMenu);
}

void CQuestEndScreen::ReturnToMenus()
{
    // Beating Normal unlocks Hard: say so first; a new high score waits for its OK.
    CInterface& ui = *parts.ui;
    const CRefPtr<CPlayField>& board = parts.board;
    char text[256] = "";
    if (board && board->HardMode() == 0)
    {
        GetStringById(kStringHardUnlocked, text, sizeof(text));
        ui.SetMessageBox("", text, kMessageNoButtons, kMessageHardUnlocked);
        ui.FadeInForm(ui.Form(FormId::MsgBox), 2.0f);
    }
    else if (parts.quest.hiscoreMade)
    {
        GetStringById(kStringNewHighScore, text, sizeof(text));
        ui.SetMessageBox(text, "", kMessageNoButtons, kMessageHighScore);
        ui.FadeInForm(ui.Form(FormId::MsgBox), 2.0f);
    }
    else
        ui.FadeInForm(ui.Form(FormId::MainMenu), 2.0f);
    if (board)
    {
        board->CloseInput();
        // The menus do not run the board: its panels go now.
        board->ShowPanels(0, 0, 0.0f);
    }
    parts.flow.Enter(kStateMenus, kSubStateNormalPlay, kPhaseStart);
    host.QuestLeftForMenus();
}
