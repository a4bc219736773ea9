// The button-up handler: a released click goes to the active screen and the interface,
// and the widget records it made run the game's commands by widget id and game state
// (menus, play, the quest end): the game keeps what lies over every screen (the close
// box, the pause menu, the options, the trophies, the message box) and hands the rest
// to the screen active in the state. Also what the menus ask of the game.
#include "game/Game.h"
#include "engine/StringIds.h"
#include "game/GamePanels.h"

#include <cstdio>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "field/PlayField.h"
#include "engine/Log.h"
#include "engine/SaveErrors.h"
#include "engine/StringTable.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "ui/KMScroller.h"

namespace {

// The result of a command: go on with the next record, or close the program.
enum Command
{
    kGoOn,
    kClose
};

}  // namespace

int CGame::OnLButtonUp(int x, int y, WPARAM)
{
    pointer.tokenPicked = 0;
    // Where the button came up, as for the press.
    CScreenClick release;
    ClientPointToGame(x, y, &release.x, &release.y);
    release.stage = ClickStage::Released;
    // The screen has the release before the interface: a star dropped in the shop lands
    // before the shop's buttons answer.
    if (IGameScreen* screen = ActiveScreen())
        screen->OnClick(release);
    if (!ui)
        return 0;
    const int count = ui->OnMouseUp(release.x, release.y);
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
                trophyScreen.OnCommand(record.id);
            else if (record.id == kIdClose)
                result = kClose;
        }
        if (result == kClose)
            return 1;
    }
    release.stage = ClickStage::Clicked;
    if (IGameScreen* screen = ActiveScreen())
        screen->OnClick(release);
    return 0;
}

int CGame::MenuCommand(int id)
{
    // The close box and Exit close the program; the rest is the menus' own.
    if (id == kIdExit || id == kIdClose)
        return kClose;
    menuScreen.OnCommand(id);
    return kGoOn;
}

bool CGame::FindSavedQuest(int& level, int& hardMode)
{
    const CQuestSave* saved = keeper.LoadNewestQuestSave();
    if (!saved)
        return false;
    level = saved->LevelToPlay();
    hardMode = saved->hardMode;
    return true;
}

void CGame::DiscardSavedQuest()
{
    keeper.DiscardSavedQuest();
}

void CGame::ContinueChosen()
{
    keeper.ContinueChosen();
}

void CGame::TakeSelectedPlayer()
{
    // The index comes from the interface's list: check it before taking the player.
    if (CRefPtr<CPlayerSettings> chosen = ui->SelectedPlayer())
    {
        CSaveStep saves;
        keeper.PlayerLeaves();
        player = chosen;
        gameOptions.profile = player->name;
        SaveGameOptions();
        LoadPlayerRecords();
    }
}

int CGame::PlayCommand(int id)
{
    switch (id)
    {
    case kIdGameMenu:
        OpenGameMenu();
        return kGoOn;
    case kIdSaveAndQuit:
        ui->FadeOutForm(ui->Form(FormId::GameMenu), 2.0f);
        SaveAndLeaveLevel(0);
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
    case kIdMessageYes:
        // The message box's answer goes to the screen that asked.
        if (IGameScreen* asker = MessageAsker(ui->MessageCode()))
            asker->OnCommand(id);
        return kGoOn;
    case kIdOptionsOk:
        CloseOptions(FormId::GameMenu, 5.0f);
        return kGoOn;
    case kIdTrophiesClose:
        trophyScreen.OnCommand(id);
        return kGoOn;
    case kIdClose:
        return kClose;
    default:
        if (IGameScreen* screen = PlayingScreen(flow.SubState()))
            screen->OnCommand(id);
        return kGoOn;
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

IGameScreen* CGame::MessageAsker(int code)
{
    switch (code)
    {
    case kMessageChallengeRules:
        return &challengeScreen;
    case kMessageLifeLost:
    case kMessageGameOver:
        return &playScreen;
    case kMessageStarsLeft:
    case kMessageNoStars:
        return &shopScreen;
    default:
        return nullptr;
    }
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
    CSaveStep saves;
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
    // The awards written and, at the quest's end, the rest of the end written again: one
    // box for what the disk refuses of them.
    CSaveStep saves;
    if (trophies)
        keeper.TrophiesAwarded();
    ShowTrophies(0);
}
