// The two commands that leave a level for the menus (the quest kept by its keeper),
// the player's records read when a player is chosen, the display settings' writer and
// the writers of the shared files and options, each of which reports a failure.
#include "game/Game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/LevelParams.h"
#include "field/PlayField.h"
#include "effects/Sandbox.h"
#include "engine/BoxText.h"
#include "engine/PathCheck.h"
#include "engine/Log.h"
#include "engine/SaveErrors.h"
#include "game/GameFlow.h"
#include "game/GamePhases.h"
#include "game/QuestKeeper.h"
#include "saves/BestResults.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/QuestSlots.h"
#include "saves/Trophies.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "render/Renderer.h"
#include "hud/GemsBuffer.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "ui/KMForm.h"

namespace {

// A level won whose shop has not saved the quest yet: its results, the bonus level, the
// screen after them, the shop fading in.
bool IsWonLevelUnsaved(const CGame& game)
{
    const CGameFlow& flow = game.flow;
    if (game.quest.questMode != kGameModeQuest || flow.State() != kStatePlaying)
        return false;
    switch (flow.SubState())
    {
    case kSubStateLevelComplete:
    case kSubStateStatistics:
    case kSubStateAfterLevel:
    case kSubStateChallenge:
        return true;
    case kSubStateShop:
        return game.Keeper().ShopSavePending();
    default:
        return false;
    }
}

// The bonus level after the won level waits until it is played to its end.
bool IsBonusLevelStillToPlay(const CGame& game)
{
    const CGameFlow& flow = game.flow;
    if (flow.SubState() == kSubStateChallenge)
        return flow.Phase().As<ChallengePhase>() < ChallengePhase::Lost;
    if (flow.SubState() != kSubStateLevelComplete && flow.SubState() != kSubStateStatistics)
        return false;
    return HasBonusLevel(game.LevelNumber());
}

// The shop between levels of the quest, shown whole with its form up.
bool IsShopShown(const CGame& game)
{
    const CRefPtr<CShop>& shop = game.Shop();
    const CRefPtr<CInterface>& ui = game.Ui();
    if (game.quest.questMode != kGameModeQuest || !game.flow.In(kStatePlaying, kSubStateShop) || !shop ||
        !shop->FullyShown() || !ui)
        return false;
    const CRefPtr<CKMForm> shopForm = ui->Form(FormId::Shop);
    return shopForm && shopForm->visible;
}

QuestStanding WhereThePlayerStands(const CGame& game)
{
    QuestStanding at;
    at.questEnded = game.flow.State() == kStateQuestEnd;
    at.playing = game.flow.State() == kStatePlaying;
    at.wonLevelUnsaved = IsWonLevelUnsaved(game);
    at.bonusLevelToPlay = at.wonLevelUnsaved && IsBonusLevelStillToPlay(game);
    at.inBonusLevel = game.flow.SubState() == kSubStateChallenge;
    at.shopShown = IsShopShown(game);
    at.recordHeld = game.PlayScreen().RecordRefreshHeld();
    return at;
}

}  // namespace

void CGame::KeepWhatWasWon()
{
    CSaveStep saves;
    // A move still running, or under a screen it opened, is finished and taken first.
    playScreen.TakeMoveAtWayOut();
    const QuestStanding at = WhereThePlayerStands(*this);
    // The time bonus goes into the score in the first frame of the level's end, and the
    // level's trophies are checked when its results are all shown: a way out before
    // that counts them in now. A second check finds nothing new.
    if (at.wonLevelUnsaved)
    {
        if (flow.In(kStatePlaying, kSubStateLevelComplete) && !levelEndScreen.WonLevelSummedUp())
            statisticsScreen.SumUp();
        if (flow.In(kStatePlaying, kSubStateLevelComplete) || flow.In(kStatePlaying, kSubStateStatistics))
            CheckTrophies();
    }
    keeper.Leave(at);
}

bool CGame::SaveHighScores() { return CheckSaved(hiscores.Save(), hiscores.path); }

bool CGame::KeepLevelBests(const CQuestSave* won)
{
    if (!bestTimes || !bestScores)
        return true;
    if (won)
        EnterLevelBests(won->counters, won->level, player ? player->name.c_str() : "", *bestTimes, *bestScores);
    return SaveLevelBests(*bestTimes, *bestScores, folders.sharedGameData);
}

bool CGame::SaveGameOptions()
{
    const std::string path = folders.userConfig + "Options.ini";
    return CheckSaved(gameOptions.Save(path.c_str()), path);
}

bool CGame::SaveSoundOptions()
{
    const std::string path = folders.userConfig + "Options.ini";
    return CheckSaved(soundOptions.Save(path.c_str()), path);
}

void CGame::LoadPlayerRecords()
{
    if (player && trophies)
    {
        ReadPlayerRecords();
        keeper.FinishQuestWonBeforeAStop();
    }
    // What stood in place of a file, this player's or the shared tables read before, in
    // one box.
    const std::string setAside = TakeFilesSetAsideNotice();
    if (!setAside.empty())
        TellPlayer(setAside);
}

void CGame::ReadPlayerRecords()
{
    // A folder or a pipe in place of a quest file goes aside now, before any read
    // or save of the quest meets it.
    SetAsideQuestSlotsNotFiles(PlayerFolder());
    const std::string path = PlayerFolder() + "\\" + kTrophiesFile;
    if (!trophies->Load(path.c_str()) && PathHoldsAFile(path))
        TellPlayer("This player's trophies could not be read. Those lost start again from none.");
    if (SetAsidePlayerSettings())
        return;
    switch (CheckPlayerSettingsFile(PlayerFolder()))
    {
    case SettingsFileRead::Unreadable:
        TellPlayer("This player's settings could not be read. The game goes on with the first settings.");
        break;
    case SettingsFileRead::InPart:
        TellPlayer("This player's settings could be read only in part. Those lost are back to the first settings.");
        break;
    case SettingsFileRead::Whole:
        break;
    }
}

bool CGame::SetAsidePlayerSettings()
{
    // Settings that cannot be read at all would refuse every save, the quest's veteran
    // mark among them: the file goes aside and the settings in use are written anew.
    // Those are the player's first settings (all a read of the file gave), or the ones a
    // refused save kept in memory, which every read gets in the file's place.
    const bool kept = PlayerSettingsKept(PlayerFolder());
    const std::string inUse = kept ? "the settings it kept in memory" : "the first settings";
    std::string aside;
    switch (SetAsideUnreadableSettings(PlayerFolder(), aside))
    {
    case SettingsSetAside::Moved:
        keeper.SaveSettings();
        TellPlayer(std::string(kept ? "What stood in place of this player's settings could not be read. It was"
                                    : "This player's settings could not be read. They were") +
                   " set aside as\n" + ShownPath(aside) + "\nand the game goes on with " + inUse + ", which are saved anew.");
        return true;
    case SettingsSetAside::Stuck:
        TellPlayer(std::string(kept ? "What stands in place of this player's settings could not be read and could not be "
                                      "set aside, so it is left as it is:\n"
                                    : "This player's settings could not be read and could not be set aside, so they "
                                      "are left as they are:\n") +
                   ShownPath(PlayerFolder() + "\\Settings.ini") + "\nThe game goes on with " + inUse + ".");
        return true;
    case SettingsSetAside::NotNeeded:
        break;
    }
    return false;
}

void CGame::TellPlayer(const std::string& text)
{
    LogText((text + "\n").c_str());
    if (std::find(toldPlayer.begin(), toldPlayer.end(), text) != toldPlayer.end())
        return;
    toldPlayer.push_back(text);
    // Whole paths would make the box wider than the window: its lines fit as the save boxes' do.
    MessageBoxA(nullptr, FitToBox(text).c_str(), "Error!", MB_ICONEXCLAMATION);
}

void CGame::SaveAndLeaveLevel(int saveOnly)
{
    // The quest kept and the score entered are one moment: what the disk refuses of
    // them is told in one box.
    CSaveStep saves;
    // Whatever the player won on the screen they leave is kept, as on a close.
    KeepWhatWasWon();
    if (saveOnly)
    {
        if (ui)
            ui->SetLevelPairLabel(levelParams.level + 1, 0);
    }
    else if (shop)
        shop->Refresh(0, 2.0f, levelParams.level + 1);
    if (ui)
        challengeScreen.CloseOnReset();
    // The forms of the level go, whichever screen the player left from.
    if (ui)
        for (FormId name : {FormId::GameMenu, FormId::Map, FormId::Shop, FormId::Quest, FormId::Statistics, FormId::Background, FormId::Tutorial})
            if (CRefPtr<CKMForm> form = ui->Form(name))
                if (form->visible)
                    ui->FadeOutForm(form, 2.0f);
    // The quest-left steps begin with hiding the board's panels, the gem bar and the
    // sand glass, which the pause menu's way out would otherwise leave behind.
    flow.EnterSubState(kSubStateQuestLeft, QuestLeftPhase::HidePanels);
    quest.hiscoreMade = board ? SubmitHighScore(board->Score()) : 0;
}

void CGame::ResetLevelFromRecord()
{
    // One box for the quest and the score, as at Save & Quit.
    CSaveStep saves;
    KeepWhatWasWon();
    quest.boardSecondRun = 0;
    if (board)
        board->AwaitLevelIntro();
    playScreen.EndLoss();
    if (ui)
        ui->SetPanelVisible(quest.questMode, 0);
    if (ui)
        challengeScreen.CloseOnReset();
    if (board)
        board->ClearEvents();
    flow.EnterSubState(kSubStateQuestLeft, QuestLeftPhase::HidePanels);
    quest.hiscoreMade = board ? SubmitHighScore(board->Score()) : 0;
}

bool CGame::SaveDisplaySettings()
{
    if (!renderer)
        return true;
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    renderer->GetDisplayMode(display.fullScreen ? 0 : 1, nullptr, nullptr, &format);
    // The size in force: the full-screen mode's, or the window's (the desktop's size
    // is not what a window was chosen at).
    renderer->GetDisplayMode(0, &width, &height, nullptr);
    const std::string file = folders.userConfig + "Options.ini";
    char widthText[16], heightText[16], colourText[16];
    std::snprintf(widthText, sizeof(widthText), "%u", width);
    std::snprintf(heightText, sizeof(heightText), "%u", height);
    const int colour = format == D3DFMT_R8G8B8 ? 24 : (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) ? 32 : 16;
    std::snprintf(colourText, sizeof(colourText), "%d", colour);
    const ProfileValue values[] = {{"Settings", "Width", widthText},
                                   {"Settings", "Height", heightText},
                                   {"Settings", "ColorMode", colourText},
                                   {"Settings", "FullScreen", display.fullScreen ? "1" : "0"}};
    return CheckSaved(WritePrivateProfileValues(values, 4, file.c_str()) != FALSE, file);
}
