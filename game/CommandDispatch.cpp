// The button-up handler: a released click goes to the shop and the interface, and the
// widget records it made run the game's commands by widget id and game state (menus,
// play and its screens, the quest end). Also the new quest started from the menus.
#include "game/Game.h"
#include "engine/StringIds.h"
#include "game/GamePanels.h"

#include <cstdio>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "field/PlayField.h"
#include "engine/Log.h"
#include "engine/StringTable.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "ui/KMScroller.h"

namespace {

const int kLayoutNone = 0;
const int kLayoutTwoButtons = 2;

// The result of a command: go on with the next record, or close the program.
enum Command
{
    kGoOn,
    kClose
};

}  // namespace

int CGame::OnLButtonUp(int, int, WPARAM)
{
    pointer.tokenPicked = 0;
    float x = 0.0f, y = 0.0f;
    PolledMouse(&x, &y);
    if (flow.In(kStatePlaying, kSubStateShop) && shop)
        shop->OnMouseUp(x, y);
    if (!ui)
        return 0;
    const int count = ui->OnMouseUp(x, y);
    // Commands may open dialogs that make records of their own: walk a copy.
    const std::vector<CInterfaceEvent> records(ui->Events().begin(),
                                               ui->Events().begin() + std::min<size_t>(size_t(std::max(count, 0)), ui->Events().size()));
    for (const CInterfaceEvent& record : records)
    {
        if (record.kind != kUiEventClick)
            continue;
        int result = kGoOn;
        if (flow.State() == kStateMenus)
            result = MenuCommand(record.id);
        else if (flow.State() == kStatePlaying)
            result = PlayCommand(record.id);
        else if (flow.State() == kStateQuestEnd)
        {
            if (record.id == kIdTrophiesClose)
                CloseTrophies();
            else if (record.id == kIdClose)
                result = kClose;
        }
        if (result == kClose)
            return 1;
    }
    if (flow.In(kStatePlaying, kSubStateAfterLevel) && levelEndScreen.IsWaitingAfterLevel())
        levelEndScreen.LeaveWonLevel();
    return 0;
}

int CGame::MenuCommand(int id)
{
    char text[256] = "";
    switch (id)
    {
    case kIdQuest:
    {
        quest.questMode = kGameModeQuest;
        quest.levelKind = LevelKind::Plain;
        if (const CQuestSave* saved = keeper.LoadNewestQuestSave())
        {
            ui->SetLevelDifficultyCaption(saved->LevelToPlay(), saved->hardMode);
            ui->FadeOutForm(ui->Form(FormId::MainMenu), 2.0f);
            ui->FadeInForm(ui->Form(FormId::StartQuest), 2.0f);
        }
        else
        {
            ui->FadeOutForm(ui->Form(FormId::MainMenu), 2.0f);
            if (player && player->veteran)
            {
                GetStringById(kStringTryHard, text, sizeof(text));
                ui->SetMessageBox("", text, kLayoutTwoButtons, kMessageTryHard);
                ui->FadeInForm(ui->Form(FormId::MsgBox), 4.0f);
            }
            else
                NewQuestFromMenu(0);
        }
        return kGoOn;
    }
    case kIdExit:
    case kIdClose:
        return kClose;
    case kIdMainOptions:
        OpenOptions(FormId::MainMenu, 2.0f);
        return kGoOn;
    case kIdProfileChoose:
    case kIdNewProfileOk:
        // The index comes from the interface's list: check it before taking the player.
        if (CRefPtr<CPlayerSettings> chosen = ui->SelectedPlayer())
        {
            player = chosen;
            gameOptions.profile = player->name;
            SaveGameOptions();
            LoadPlayerRecords();
        }
        return kGoOn;
    case kIdMessageOk:
        if (ui->MessageCode() == kMessageHardUnlocked)
        {
            ui->FadeOutForm(ui->Form(FormId::MsgBox), 2.0f);
            if (quest.hiscoreMade)
            {
                GetStringById(kStringNewHighScore, text, sizeof(text));
                ui->SetMessageBox(text, "", kLayoutNone, kMessageHighScore);
                ui->FadeInForm(ui->Form(FormId::MsgBox), 2.0f);
            }
            else
                ui->FadeInForm(ui->Form(FormId::MainMenu), 2.0f);
        }
        return kGoOn;
    case kIdMessageYes:
    case kIdMessageNo:
        if (ui->MessageCode() == kMessageNewQuest && id == kIdMessageYes)
        {
            if (player && player->veteran)
            {
                GetStringById(kStringTryHard, text, sizeof(text));
                ui->SetMessageBox("", text, kLayoutTwoButtons, kMessageTryHard);
                ui->FadeInForm(ui->Form(FormId::MsgBox), 4.0f);
            }
            else
            {
                ui->FadeOutForm(ui->Form(FormId::StartQuest), 2.0f);
                keeper.DiscardSavedQuest();
                NewQuestFromMenu(0);
            }
        }
        else if (ui->MessageCode() == kMessageTryHard)
        {
            ui->FadeOutForm(ui->Form(FormId::StartQuest), 2.0f);
            keeper.DiscardSavedQuest();
            NewQuestFromMenu(id == kIdMessageYes ? 1 : 0);
        }
        return kGoOn;
    case kIdContinueQuest:
        keeper.ContinueChosen();
        ui->FadeOutForm(ui->Form(FormId::MainMenu), 2.0f);
        ContinueQuest();
        return kGoOn;
    case kIdOptionsOk:
        CloseOptions(FormId::MainMenu, 2.0f);
        return kGoOn;
    default:
        return kGoOn;
    }
}

int CGame::PlayCommand(int id)
{
    switch (id)
    {
    case kIdOverlay:
        BuyHint();
        return kGoOn;
    case kIdGameMenu:
        OpenGameMenu();
        return kGoOn;
    case kIdShuffleFirst:
    case kIdShuffleSecond:
        if (board && board->TutorialStep() == TutorialTip::None)
            playScreen.SpendLifeForShuffle(id - kIdShuffleFirst);
        return kGoOn;
    case kIdStatisticsContinue:
        levelEndScreen.ShowMapAfterLevel();
        return kGoOn;
    case kIdSaveAndQuit:
        ui->FadeOutForm(ui->Form(FormId::GameMenu), 2.0f);
        SaveAndLeaveLevel(0);
        return kGoOn;
    case kIdShopDone:
        shopScreen.Leave();
        return kGoOn;
    case kIdMapPlay:
        StartLevel(levelParams.level + 1);
        ui->SetLevelPairLabel(levelParams.level, 0);
        ui->FadeOutForm(ui->Form(FormId::Map), 2.0f);
        SwitchSceneForLevel(levelParams.level - 1, levelParams.level);
        EnterLevelIntroWait();
        return kGoOn;
    case kIdMapSaveAndQuit:
        SaveAndLeaveLevel(1);
        return kGoOn;
    case kIdMapTrophies:
        ShowTrophies(1);
        return kGoOn;
    case kIdResume:
        ui->FadeOutForm(ui->Form(FormId::GameMenu), 4.0f);
        if (quest.questMode == kGameModeQuest)
            if (CRefPtr<CKMForm> quest = ui->Form(FormId::Quest))
                quest->SetActive(1);
        if (board)
            board->SetInputLock(0);
        return kGoOn;
    case kIdPauseMainMenu:
        ui->FadeOutForm(ui->Form(FormId::GameMenu), 2.0f);
        EndTutorial(0);
        ResetLevelFromRecord();
        return kGoOn;
    case kIdGameOptions:
        OpenOptions(FormId::GameMenu, 5.0f);
        return kGoOn;
    case kIdMessageOk:
        AnswerMessage();
        return kGoOn;
    case kIdMessageYes:
        if (ui->MessageCode() == kMessageStarsLeft)
            GoToMap();
        else if (ui->MessageCode() != kMessageNoStars)
        {
            // Buying with no stars left asks nothing: Yes only answers the reminder.
        }
        return kGoOn;
    case kIdOptionsOk:
        CloseOptions(FormId::GameMenu, 5.0f);
        return kGoOn;
    case kIdTrophiesClose:
        CloseTrophies();
        return kGoOn;
    case kIdClose:
        return kClose;
    default:
        shopScreen.Command(id);
        return kGoOn;
    }
}

void CGame::BuyHint()
{
    // A hint costs the item's price in score.
    if (board && board->TutorialStep() == TutorialTip::None)
    {
        EndTutorial(1);
        if (playScreen.ShowHint())
        {
            const int price = levelParams.GetItemPrice(0);
            board->AddScore(-price);
            ui->SetCounter(board->Score(), 0);
            ui->SetPanelVisible(quest.questMode, 0);
        }
    }
}

void CGame::OpenGameMenu()
{
    if (CanPause() && board)
    {
        board->SetInputLock(1);
        ui->FadeInForm(ui->Form(FormId::GameMenu), 4.0f);
        if (quest.questMode == kGameModeQuest)
            if (CRefPtr<CKMForm> quest = ui->Form(FormId::Quest))
                quest->SetActive(0);
    }
}

void CGame::AnswerMessage()
{
    if (ui->MessageCode() == kMessageChallengeRules)
    {
        if (flow.SubState() == kSubStateChallenge)
            NextPhase(ChallengePhase::RulesClosed);
        else
            NextPhase(LevelIntroPhase::IntroPagesShown);
    }
    else if (ui->MessageCode() == kMessageLifeLost)
        NextPhase(LifeLostPhase::Retry);
    else if (ui->MessageCode() == kMessageGameOver)
        NextPhase(GameOverPhase::ClearBoard);
}

void CGame::GoToMap()
{
    if (shop)
        shop->Refresh(0, 2.0f, levelParams.level + 1);
    keeper.ShopLeft();
    ui->FadeOutForm(ui->Form(FormId::Shop), 2.0f);
    ui->SetLevelPairLabel(levelParams.level + 1, 1);
    ui->FadeInForm(ui->Form(FormId::Map), 2.0f);
    flow.EnterSubState(kSubStateMap, MapPhase::MoveFlag);
}

void CGame::OpenOptions(FormId from, float speed)
{
    // The desktop may have changed since the start (a panel, a game started in full
    // screen that measured it without a window frame): the sizes offered fit it now.
    if (renderer)
        renderer->MeasureDesktop();
    videoModes.current = videoModes.pending = GetVideoMode();
    ui->SetOptionScrollers(soundOptions.soundVolume, soundOptions.musicVolume);
    ShowVideoMode(videoModes.pending);
    ui->FadeOutForm(ui->Form(from), speed);
    ui->FadeInForm(ui->Form(FormId::Options), speed);
}

void CGame::CloseOptions(FormId to, float speed)
{
    // What is in force is saved: the mode asked for, or the window that full screen the
    // display did not give fell back to.
    if (videoModes.pending != videoModes.current && (SwitchVideoMode(videoModes.pending) ||
                                                     GetVideoMode() != videoModes.current))
        SaveDisplaySettings();
    CRefPtr<CKMWindow> sound = ui->Widget(FormId::Options, 1), musicScroller = ui->Widget(FormId::Options, 2);
    soundOptions.soundVolume = ScrollerValue(sound, soundOptions.soundVolume);
    soundOptions.musicVolume = ScrollerValue(musicScroller, soundOptions.musicVolume);
    SaveSoundOptions();
    ui->FadeOutForm(ui->Form(FormId::Options), speed);
    ui->FadeInForm(ui->Form(to), speed);
}

void CGame::CloseTrophies()
{
    if (trophies)
    {
        trophyScreen.ApplyPending();
        keeper.TrophiesAwarded();
    }
    ShowTrophies(0);
}
