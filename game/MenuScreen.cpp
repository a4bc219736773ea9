// The menus: a quest started or continued from the main menu, the questions of its
// dialogs, the players and the options, and the picture behind them.
#include "game/MenuScreen.h"

#include "backgrounds/BackgroundManager.h"
#include "board/LevelKinds.h"
#include "board/LevelParams.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "game/GameParts.h"
#include "saves/Profiles.h"
#include "screens/Interface.h"
#include "ui/CommandIds.h"

namespace {

// Message-box button layouts.
const int kLayoutNone = 0;
const int kLayoutTwoButtons = 2;

}  // namespace

void CMenuScreen::Update(float)
{
    if (parts.backgrounds.IsValid())
        parts.backgrounds->MainMenu().Hover(parts.pointer.mouseX, parts.pointer.mouseY);
}

bool CMenuScreen::OnCommand(int id)
{
    switch (id)
    {
    case kIdQuest:
        StartQuest();
        return true;
    case kIdMainOptions:
        host.OpenOptions(FormId::MainMenu, 2.0f);
        return true;
    case kIdProfileChoose:
    case kIdNewProfileOk:
        host.TakeSelectedPlayer();
        return true;
    case kIdMessageOk:
        AnswerHardUnlocked();
        return true;
    case kIdMessageYes:
    case kIdMessageNo:
        AnswerQuestion(id);
        return true;
    case kIdContinueQuest:
        host.ContinueChosen();
        parts.ui->FadeOutForm(parts.ui->Form(FormId::MainMenu), 2.0f);
        host.ContinueQuest();
        return true;
    case kIdOptionsOk:
        host.CloseOptions(FormId::MainMenu, 2.0f);
        return true;
    default:
        return false;
    }
}

void CMenuScreen::StartQuest()
{
    // A saved quest is offered to continue; without one a new quest starts.
    CInterface& ui = *parts.ui;
    parts.quest.questMode = kGameModeQuest;
    parts.quest.levelKind = LevelKind::Plain;
    int level = 0, hardMode = 0;
    if (host.FindSavedQuest(level, hardMode))
    {
        ui.SetLevelDifficultyCaption(level, hardMode);
        ui.FadeOutForm(ui.Form(FormId::MainMenu), 2.0f);
        ui.FadeInForm(ui.Form(FormId::StartQuest), 2.0f);
        return;
    }
    ui.FadeOutForm(ui.Form(FormId::MainMenu), 2.0f);
    if (parts.player && parts.player->veteran)
        OfferHardMode();
    else
        host.NewQuestFromMenu(0);
}

void CMenuScreen::OfferHardMode()
{
    char text[256] = "";
    GetStringById(kStringTryHard, text, sizeof(text));
    parts.ui->SetMessageBox("", text, kLayoutTwoButtons, kMessageTryHard);
    parts.ui->FadeInForm(parts.ui->Form(FormId::MsgBox), 4.0f);
}

void CMenuScreen::AnswerHardUnlocked()
{
    // After the quest's end: the news of Hard, then of a new high score, then the menu.
    CInterface& ui = *parts.ui;
    if (ui.MessageCode() != kMessageHardUnlocked)
        return;
    ui.FadeOutForm(ui.Form(FormId::MsgBox), 2.0f);
    if (parts.quest.hiscoreMade)
    {
        char text[256] = "";
        GetStringById(kStringNewHighScore, text, sizeof(text));
        ui.SetMessageBox(text, "", kLayoutNone, kMessageHighScore);
        ui.FadeInForm(ui.Form(FormId::MsgBox), 2.0f);
    }
    else
        ui.FadeInForm(ui.Form(FormId::MainMenu), 2.0f);
}

void CMenuScreen::AnswerQuestion(int id)
{
    // A new quest over the saved one, then (for a veteran) its difficulty.
    CInterface& ui = *parts.ui;
    if (ui.MessageCode() == kMessageNewQuest && id == kIdMessageYes)
    {
        if (parts.player && parts.player->veteran)
            OfferHardMode();
        else
        {
            ui.FadeOutForm(ui.Form(FormId::StartQuest), 2.0f);
            host.DiscardSavedQuest();
            host.NewQuestFromMenu(0);
        }
    }
    else if (ui.MessageCode() == kMessageTryHard)
    {
        ui.FadeOutForm(ui.Form(FormId::StartQuest), 2.0f);
        host.DiscardSavedQuest();
        host.NewQuestFromMenu(id == kIdMessageYes ? 1 : 0);
    }
}
