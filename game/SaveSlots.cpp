// The player's three quest files: "Quest.sav", which continuing reads, and the two
// autosaves that keep the quest as it stood at the start of this level and the one
// before. Deleting, rotating, copying and reloading them; the two commands that save
// the quest when the player leaves a level; the display settings' writer; and the
// writers of the player's other files, each of which reports a failure.
#include "game/Game.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "field/PlayField.h"
#include "effects/Sandbox.h"
#include "engine/Log.h"
#include "engine/SaveErrors.h"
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

namespace {

// A file that is there, whether or not it can be read.
bool FileIsThere(const std::string& path)
{
    if (FILE* f = crt::fopen(path.c_str(), "rb"))
    {
        std::fclose(f);
        return true;
    }
    return errno != ENOENT;
}

// Where a quest record goes on from, in the player's words.
std::string ResumeText(const CQuestSave& record)
{
    char text[96];
    if (record.resumePoint == CQuestSave::kResumeShop)
        std::snprintf(text, sizeof(text), "the shop before level %d", record.level + 1);
    else
        std::snprintf(text, sizeof(text), "level %d", record.level);
    return text;
}

}  // namespace

void CGame::DeleteQuestSaves(bool inQuestMode, bool alsoSecondAutosave)
{
    if (!inQuestMode || !player)
        return;
    DeleteQuestSaveFiles(PlayerFolder(), alsoSecondAutosave);
}

bool CGame::RotateAutosaves(bool inQuestMode)
{
    if (!inQuestMode || !player)
        return true;
    return CheckSaved(RotateQuestAutosaves(PlayerFolder()), QuestSlotPath(PlayerFolder(), kQuestAutosave2File));
}

bool CGame::CopyAutosave(bool inQuestMode)
{
    if (!inQuestMode || !player)
        return true;
    return CheckSaved(CopyQuestAutosave(PlayerFolder()), QuestSlotPath(PlayerFolder(), kQuestAutosave1File));
}

bool CGame::SaveQuest(const char* file)
{
    if (!player || !questSave)
        return false;
    const std::string path = QuestSlotPath(PlayerFolder(), file);
    return CheckSaved(questSave->Save(path.c_str()), path);
}

bool CGame::SavePlayerSettings()
{
    if (!player)
        return false;
    return CheckSaved(player->Save(PlayerFolder()), PlayerFolder() + "\\Settings.ini");
}

bool CGame::SaveTrophies()
{
    if (!player || !trophies)
        return false;
    const std::string path = PlayerFolder() + "\\Trophies.dat";
    return CheckSaved(trophies->Save(path.c_str()), path);
}

bool CGame::SaveTrophiesEarned()
{
    if (!player || !trophies)
        return false;
    CTrophies earned = *trophies;
    earned.ApplyPending();
    const std::string path = PlayerFolder() + "\\Trophies.dat";
    return CheckSaved(earned.Save(path.c_str()), path);
}

bool CGame::SaveHighScores() { return CheckSaved(hiscores.Save(), hiscores.path); }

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

// A reload must not undo what the trophies count: a level lost to the clock breaks the
// run of completed levels, and a hint taken stays taken.
void CGame::KeepRunsOverReload(CQuestSave& record)
{
    if (playScreen.LossWasTimeUp())
    {
        questStats.completedRun = 0;
        record.completedRun = 0;
    }
    record.noHintRun = questStats.noHintRun;
}

bool CGame::LoadAutosave(int previousLevel)
{
    if (board)
    {
        board->ResetHintClocks();
    }
    playScreen.ResetHintTimers();
    if (ui)
    {
        ui->SetPanelVisible(quest.questMode, 0);
        ui->SetIconPanelVisible(0);
    }
    if (!questSave)
        questSave = CRefPtr<CQuestSave>(new CQuestSave());
    if (!player)
        return false;
    const std::string folder = PlayerFolder();
    // A file that fails to load leaves the live record as it was (the loader reads into
    // a scratch record); only its status word drops to 0.
    CQuestSave& record = *questSave;
    if (previousLevel)
    {
        if (!record.Load((folder + "\\QuestAS2.sav").c_str()) || record.resumePoint != CQuestSave::kResumeShop)
        {
            record.status = CQuestSave::kStatusNone;
            return false;
        }
        if (!levelParams.flagA)
            record.lives = std::max(record.lives, GetQuestMinimumForLevel(record.level));
        else
            record.lives = levelParams.flagB;
        KeepRunsOverReload(record);
        // A reloaded previous level is also where the next lost life returns to.
        CopyAutosave(/*inQuestMode=*/quest.questMode == kGameModeQuest);
    }
    else
    {
        if (!record.Load((folder + "\\QuestAS1.sav").c_str()) || record.resumePoint != CQuestSave::kResumeShop)
        {
            record.status = CQuestSave::kStatusNone;
            return false;
        }
        record.lives = levelParams.flagA ? levelParams.flagB : quest.lives;
        // The same level again: the challenges won so far stay won.
        record.wonChallenges = questStats.wonChallenges;
        KeepRunsOverReload(record);
    }
    EnterLifeLost();
    return true;
}

bool CGame::ReloadLevelStart()
{
    // Only the quest and level that the record began; the live record stays as it was
    // when there is none.
    if (!levelStartRecord || levelStartRecord->level != levelParams.level ||
        std::memcmp(&levelStartRecord->questId, quest.questId, sizeof(quest.questId)) != 0)
        return false;
    if (!questSave)
        questSave = CRefPtr<CQuestSave>(new CQuestSave());
    *questSave = *levelStartRecord;
    questSave->lives = levelParams.flagA ? levelParams.flagB : quest.lives;
    KeepRunsOverReload(*questSave);
    EnterLifeLost();
    return true;
}

void CGame::EnterLifeLost()
{
    if (board)
        board->ClearEvents();
    flow.EnterSubState(kSubStateLifeLost, LifeLostPhase::HidePanels);
    shopScreen.DisarmAutosave();
}

void CGame::SaveQuestOnLeaving()
{
    if (flow.State() == kStatePlaying && questSave && questSave->status == CQuestSave::kStatusUnsaved &&
        !playScreen.RecordRefreshHeld() && player)
        SaveQuest(kQuestSaveFile);
}

void CGame::RecordQuestEnd()
{
    // A stop before the files are retired leaves the quest to continue where it stood
    // (its high-score entry names the quest run, so a later end moves that one entry);
    // a stop after leaves it finished with all it earned. The autosaves go before the
    // quest save, so that no autosave of an ended quest is left to continue.
    if (quest.endRecord == QuestEndRecord::Written)
        return;
    if (quest.endRecord == QuestEndRecord::Open && trophies && board)
    {
        const int32_t level = trophies->GetAwardLevel(CTrophies::kTrophyDifficulty, board->HardMode());
        if (level > 0)
            trophies->QueueAward(CTrophies::kTrophyDifficulty, level);
    }
    quest.endRecord = QuestEndRecord::Awarded;
    const int failuresBefore = SaveFailureCount();
    if (trophies)
        SaveTrophiesEarned();
    if (player)
    {
        player->veteran = 1;
        player->questTutorial = 0;
        SavePlayerSettings();
    }
    quest.hiscoreMade = board ? SubmitHighScore(board->Score()) : 0;
    // What could not be written (a full disk) keeps the quest to continue; the trophy
    // screen's close and the window's close try again.
    if (SaveFailureCount() != failuresBefore)
    {
        LogText("The quest's end is not all saved: the quest is kept to continue\n");
        return;
    }
    DeleteQuestSaves(/*inQuestMode=*/true, /*alsoSecondAutosave=*/true);
    quest.endRecord = QuestEndRecord::Written;
}

bool CGame::IsWonLevelUnsaved() const
{
    if (quest.questMode != kGameModeQuest || flow.State() != kStatePlaying)
        return false;
    switch (flow.SubState())
    {
    case kSubStateLevelComplete:
    case kSubStateStatistics:
    case kSubStateAfterLevel:
    case kSubStateChallenge:
        return true;
    case kSubStateShop:
        return shopScreen.AutosavePending();
    default:
        return false;
    }
}

void CGame::RecordWonLevel()
{
    // The time bonus goes into the score when the results come up: a close before
    // that counts it in now.
    if (flow.In(kStatePlaying, kSubStateLevelComplete) &&
        flow.Phase().As<LevelCompletePhase>() < LevelCompletePhase::EnterStatistics)
        statisticsScreen.SumUp();
    shopScreen.DisarmAutosave();
    RotateAutosaves(/*inQuestMode=*/quest.questMode == kGameModeQuest);
    UpdateQuestRecord(1);
    // Whatever screen after the level it was, the quest goes on from the shop.
    questSave->resumePoint = CQuestSave::kResumeShop;
    questSave->totemShield = 0;
    questSave->status = CQuestSave::kStatusUnsaved;
    if (player)
    {
        SaveQuest(kQuestSaveFile);
        SaveQuest(kQuestAutosave1File);
    }
}

bool CGame::LoadNewestQuestSave()
{
    if (!questSave)
        questSave = CRefPtr<CQuestSave>(new CQuestSave());
    if (!player)
        return false;
    // Each file is written whole or not at all, so the newest that loads is the furthest
    // the quest has come: the quest save, the shop before this level, the one before.
    std::string unread;
    for (const char* file : {kQuestSaveFile, kQuestAutosave1File, kQuestAutosave2File})
    {
        const std::string path = QuestSlotPath(PlayerFolder(), file);
        if (questSave->Load(path.c_str()))
        {
            if (!unread.empty())
                TellPlayer("The saved quest could not be read. It goes on from " + ResumeText(*questSave) + ".");
            return true;
        }
        if (unread.empty() && FileIsThere(path))
            unread = path;
    }
    if (!unread.empty())
        TellPlayer("The saved quest could not be read. A new quest begins.");
    return false;
}

void CGame::LoadPlayerRecords()
{
    if (!player || !trophies)
        return;
    const std::string path = PlayerFolder() + "\\Trophies.dat";
    if (!trophies->Load(path.c_str()) && FileIsThere(path))
        TellPlayer("This player's trophies could not be read. Those lost start again from none.");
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

void CGame::TellPlayer(const std::string& text)
{
    LogText((text + "\n").c_str());
    if (std::find(toldPlayer.begin(), toldPlayer.end(), text) != toldPlayer.end())
        return;
    toldPlayer.push_back(text);
    MessageBoxA(nullptr, text.c_str(), "Error!", MB_ICONEXCLAMATION);
}

void CGame::SaveAndLeaveLevel(int saveOnly)
{
    if (saveOnly)
    {
        SaveQuestOnLeaving();
        if (ui)
            ui->SetLevelPairLabel(levelParams.level + 1, 0);
    }
    else
    {
        if (quest.questMode == kGameModeQuest && flow.In(kStatePlaying, kSubStateShop) && shop && shop->FullyShown())
        {
            shop->SettlePendingStars();
            UpdateQuestRecord(1);
            questSave->status = CQuestSave::kStatusUnsaved;
        }
        SaveQuestOnLeaving();
        if (shop)
            shop->Refresh(0, 2.0f, levelParams.level + 1);
    }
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
    quest.boardSecondRun = 0;
    if (board)
        board->AwaitLevelIntro();
    playScreen.EndLoss();
    if (ui)
        ui->SetPanelVisible(quest.questMode, 0);
    if (ui)
        challengeScreen.CloseOnReset();
    if (quest.questMode == kGameModeQuest && flow.In(kStatePlaying, kSubStateShop) && shop && shop->FullyShown())
    {
        shop->SettlePendingStars();
        UpdateQuestRecord(1);
        questSave->status = CQuestSave::kStatusUnsaved;
    }
    SaveQuestOnLeaving();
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
