// The keeper of the quest's progress: the quest record and its status, the player's
// three quest files ("Quest.sav", which continuing reads, and the autosaves that keep
// the shop before this level and the one before), the trophies and the player's
// settings, and the one way out that keeps what was won.
#include "game/QuestKeeper.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/LevelParams.h"
#include "bonuses/Bonus.h"
#include "effects/Sandbox.h"
#include "engine/PathCheck.h"
#include "engine/Log.h"
#include "engine/SaveErrors.h"
#include "field/PlayField.h"
#include "game/GameFlow.h"
#include "game/GameParts.h"
#include "platform/crt.h"
#include "platform/win32/types.h"
#include "saves/ByteStream.h"
#include "saves/CounterBlock.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "saves/QuestSlots.h"
#include "saves/Trophies.h"
#include "screens/Shop.h"

namespace {

// Where a quest record goes on from, in the player's words.
std::string ResumeText(const CQuestSave& saved)
{
    char text[96];
    if (saved.resumePoint == CQuestSave::kResumeShop)
        std::snprintf(text, sizeof(text), "the shop before level %d", saved.level + 1);
    else if (saved.resumePoint == CQuestSave::kResumeStatistics)
        std::snprintf(text, sizeof(text), "the bonus level after level %d", saved.level);
    else
        std::snprintf(text, sizeof(text), "level %d", saved.level);
    return text;
}

// The board's tokens, row by row, as the board's restore reads them: the first grid
// holds the token's colour (its own gem as a negative value) or the empty mark, the
// second its locks, the others the bonus it holds and its fixed mark.
void CopyBoardIntoGrids(const CPlayField& board, CQuestSave& saved)
{
    for (int r = 0; r < CQuestSave::kGridSize && r < board.Rows(); ++r)
        for (int c = 0; c < CQuestSave::kGridSize && c < board.Columns(); ++c)
        {
            const CRefPtr<CCap>& token = board.Cells()[size_t(r)][size_t(c)];
            if (!token)
            {
                saved.grids[0][size_t(r)][size_t(c)] = CQuestSave::kEmptyCell;
                continue;
            }
            saved.grids[0][size_t(r)][size_t(c)] = token->marked ? -1 - token->colour : token->colour + 1;
            saved.grids[1][size_t(r)][size_t(c)] = token->lockCount;
            if (token->held && !token->marked)
            {
                saved.grids[2][size_t(r)][size_t(c)] = HeldBonus(token->held)->kind;
                saved.grids[3][size_t(r)][size_t(c)] = HeldBonus(token->held)->level;
            }
            saved.grids[4][size_t(r)][size_t(c)] = token->fixed ? 1 : 0;
        }
}

// The awards a won quest's record earns at its end, queued into `store`: its last
// level's, checked with the values its results check (the record holds the quest's
// counters and runs and the seconds left on the level's clock), and the difficulty.
void QueueQuestEndAwards(CTrophies& store, const CQuestSave& won, const CHiscoresTable& table)
{
    const CCounterBlock& quest = won.counters.questTotals;
    CQuestStatistics runs;
    runs.completedRun = won.completedRun;
    runs.noHintRun = won.noHintRun;
    runs.wonChallenges = won.wonChallenges;
    const float clock = std::max(-1.0e9f, std::min(won.remainingTime, 1.0e9f));
    CheckLevelEndAwards(store, quest, runs, table.PlaceOf(quest.GetInt(kCounterScore), &won.questId),
                        static_cast<int32_t>(clock), CTrophies::kTrophySecondsLeft);
    const int32_t level = store.GetAwardLevel(CTrophies::kTrophyDifficulty, won.hardMode);
    if (level > 0)
        store.QueueAward(CTrophies::kTrophyDifficulty, level);
}

// A player's trophies file, in the player's folder.
std::string TrophiesFileIn(const std::string& folder)
{
    return folder + "\\" + kTrophiesFile;
}

// The counters as the level began: the level's own figures taken out of the quest's
// totals and zeroed. The score is the quest's as the level began, a hint bought past the
// level's points counted back in; the records, the largest combo and group, stay as the
// quest holds them: they keep no sum, so a try that matched or beat them cannot be told.
CCounterSet LevelStartCounters(const CCounterSet& now)
{
    CCounterSet start = now;
    for (uint32_t i = 0; i < kCounterCount; ++i)
    {
        if (i == kCounterTime)
            start.questTotals.AddFloat(-now.level.GetFloat(i), i);
        else if (i != kCounterScore && i != kCounterSpentPastLevel)
            start.questTotals.AddInt(-now.level.GetInt(i), i);
    }
    start.questTotals.SetInt(now.ScoreAtLevelStart(), kCounterScore);
    start.level.ZeroCounters();
    return start;
}

}  // namespace

bool IsLevelStartRecord(const CQuestSave& saved)
{
    if (saved.resumePoint != CQuestSave::kResumeInLevel)
        return false;
    for (const auto& row : saved.grids[0])
        for (int32_t cell : row)
            if (cell != CQuestSave::kEmptyCell)
                return false;
    return true;
}

bool CheckLevelEndAwards(CTrophies& store, const CCounterBlock& quest, const CQuestStatistics& runs,
                         int32_t place, int32_t secondsLeft, uint32_t lastTrophy)
{
    // Each trophy's value, in the trophies' order; the difficulty's is checked when a
    // quest ends.
    const int32_t values[CTrophies::kTrophyCount] = {0,
                                                     runs.completedRun,
                                                     quest.GetInt(kCounterBestCombo),
                                                     quest.GetInt(kCounterScore),
                                                     place,
                                                     runs.noHintRun,
                                                     quest.GetInt(kCounterOperations),
                                                     runs.wonChallenges,
                                                     secondsLeft};
    bool queued = false;
    for (uint32_t t = CTrophies::kTrophyCompletedRun; t <= lastTrophy; ++t)
        queued = store.CheckAward(t, values[t]) || queued;
    return queued;
}

void CQuestKeeper::Release()
{
    record.Reset();
    levelStartRecord.Reset();
    beforeChallenge.Reset();
    awardsAhead.clear();
}

const CPlayField* CQuestKeeper::Board() const
{
    return parts.board.Get();
}

std::string CQuestKeeper::PlayerFolder() const
{
    return parts.player ? parts.playersFolder + parts.player->name : std::string();
}

CQuestSave& CQuestKeeper::MakeRecord()
{
    if (!record)
        record = CRefPtr<CQuestSave>(new CQuestSave());
    return *record;
}

void CQuestKeeper::QuestBegins()
{
    statistics = CQuestStatistics();
    shopSavePending = false;
    endRecord = QuestEndRecord::Open;
    // The lost quest's kept save went with its files: this quest's own saves follow.
    lossSaveToTry.clear();
    MakeRecord();
    CopyGameIntoRecord(true);
    record->status = CQuestSave::kStatusNewQuest;
    levelStartRecord = LevelStartOf(*record);
    beforeChallenge.Reset();
    autosavesMovedFor = 0;
    awardsAhead.clear();
}

void CQuestKeeper::QuestResumed()
{
    shopSavePending = false;
    endRecord = QuestEndRecord::Open;
    if (!record)
        return;
    statistics.completedRun = record->completedRun;
    statistics.noHintRun = record->noHintRun;
    statistics.wonChallenges = record->wonChallenges;
    // Only the quest keeps the sand glass's stars.
    if (record->mode == kGameModeQuest)
        statistics.starCount = record->starCount;
    // Resumed inside its level, the quest keeps that level's start, where a loss goes
    // back to when no autosave loads; resumed at a shop, the next level keeps its own.
    levelStartRecord.Reset();
    if (record->mode == kGameModeQuest && record->resumePoint == CQuestSave::kResumeInLevel)
        levelStartRecord = LevelStartOf(*record);
}

void CQuestKeeper::KeepLevelStart()
{
    if (parts.quest.questMode != kGameModeQuest)
        return;
    CQuestSave start;
    CopyGameInto(start, true);
    levelStartRecord = LevelStartOf(start);
}

CRefPtr<CQuestSave> CQuestKeeper::LevelStartOf(const CQuestSave& saved) const
{
    CRefPtr<CQuestSave> start(new CQuestSave(saved));
    const CQuestSave blank;
    start->resumePoint = CQuestSave::kResumeInLevel;
    start->grids = blank.grids;
    start->counters = LevelStartCounters(saved.counters);
    start->remainingTime = parts.level.timeA;
    start->nextWarning = kFirstWarning;
    start->sandLevel = 0.0f;
    start->gemsToCollect = start->gemsToPlace;
    start->adviserTime = 0.0f;
    start->totemIndex = -1;
    start->totemShield = 0;
    return start;
}

void CQuestKeeper::LevelStartsWithLives(int32_t count)
{
    lives = std::max(count, 0);
}

void CQuestKeeper::LifeLost()
{
    lives = std::max(lives - 1, 0);
}

void CQuestKeeper::LifeSpentOnShuffle()
{
    lives = std::max(lives - 1, 0);
}

void CQuestKeeper::LifeEarned()
{
    ++lives;
}

void CQuestKeeper::LevelCompleted()
{
    ++statistics.noHintRun;
    ++statistics.completedRun;
}

void CQuestKeeper::HintTaken()
{
    statistics.noHintRun = -1;
}

void CQuestKeeper::SandGlassStarWon()
{
    ++statistics.starCount;
}

void CQuestKeeper::ChallengeWon()
{
    ++statistics.wonChallenges;
}

void CQuestKeeper::DiscardSavedQuest()
{
    DeleteQuestSaves(true, true);
}

void CQuestKeeper::DeleteQuestSaves(bool inQuestMode, bool alsoSecond)
{
    if (inQuestMode && parts.player)
        DeleteQuestSaveFiles(PlayerFolder(), alsoSecond);
}

void CQuestKeeper::LevelBegins()
{
    // The level about to be played moves the autosaves on when it is won.
    autosavesMovedFor = 0;
    beforeChallenge.Reset();
    awardsAhead.clear();
    if (record)
        record->status = CQuestSave::kStatusNone;
}

void CQuestKeeper::ContinueChosen()
{
    // A quest saved before its bonus level has moved its autosaves on for that level.
    if (record)
    {
        record->status = CQuestSave::kStatusUnsaved;
        autosavesMovedFor = record->resumePoint == CQuestSave::kResumeStatistics ? record->level : 0;
    }
    beforeChallenge.Reset();
    awardsAhead.clear();
}

void CQuestKeeper::ResumedPlay()
{
    if (record)
        record->status = CQuestSave::kStatusNone;
}

void CQuestKeeper::BackToMenus()
{
    beforeChallenge.Reset();
    awardsAhead.clear();
    if (record)
        record->status = CQuestSave::kStatusNone;
}

void CQuestKeeper::RefreshInPlay()
{
    // The shop's part too: its stock stands still in play but for the stars a glass
    // filled again gives, which are the player's from that moment.
    CopyGameIntoRecord(true);
    record->status = CQuestSave::kStatusUnsaved;
    // A trophies' write of the writer thread that failed is told here.
    ReportLaterSaves();
}

void CQuestKeeper::TakeGlass()
{
    const bool inQuest = parts.quest.questMode == kGameModeQuest;
    if (!record || !inQuest)
        return;
    CopyGlassInto(*record, inQuest);
    if (const CRefPtr<CShop>& shop = parts.shop)
        record->stars = shop->FreeStars();
}

const CQuestSave* CQuestKeeper::LoadNewestQuestSave()
{
    CQuestSave& loaded = MakeRecord();
    if (!parts.player)
        return nullptr;
    // Each file is written whole or not at all, so the newest that loads is the furthest
    // the quest has come: the quest save, the shop before this level, the one before.
    std::string unread;
    for (const char* file : {kQuestSaveFile, kQuestAutosave1File, kQuestAutosave2File})
    {
        const std::string path = QuestSlotPath(PlayerFolder(), file);
        if (loaded.Load(path.c_str()))
        {
            // A won quest whose end a stop cut short (and its next start could not
            // write): nothing to continue.
            if (loaded.resumePoint == CQuestSave::kResumeQuestWon)
            {
                loaded.status = CQuestSave::kStatusNone;
                TellFilesSetAside();
                return nullptr;
            }
            // Saved before a bonus level at a level that has none (only a damaged or
            // foreign file holds that): the quest goes on from the shop after the level.
            if (loaded.resumePoint == CQuestSave::kResumeStatistics && !HasBonusLevel(loaded.level))
                loaded.resumePoint = CQuestSave::kResumeShop;
            if (!unread.empty() && parts.tellPlayer)
                parts.tellPlayer("The saved quest could not be read. It goes on from " + ResumeText(loaded) + ".");
            TellFilesSetAside();
            return &loaded;
        }
        if (unread.empty() && PathHoldsAFile(path))
            unread = path;
    }
    if (!unread.empty() && parts.tellPlayer)
        parts.tellPlayer("The saved quest could not be read. A new quest begins.");
    TellFilesSetAside();
    return nullptr;
}

void CQuestKeeper::TellFilesSetAside() const
{
    if (!parts.tellPlayer)
        return;
    const std::string notice = TakeFilesSetAsideNotice();
    if (!notice.empty())
        parts.tellPlayer(notice);
}

void CQuestKeeper::LevelWon(const std::function<void(CTrophies& store)>& checkTrophies)
{
    // Nothing else is written between the level's end and the shop's save: a crash there
    // would lose the level, its points, its star, its trophies and its bonus level.
    if (parts.quest.questMode != kGameModeQuest)
        return;
    awardsAhead = LevelAwardsAhead(checkTrophies);
    if (parts.level.level >= kLastLevel)
        return WriteQuestEndAhead();
    SaveTrophiesEarned();
    WriteWonLevel(HasBonusLevel(parts.level.level), false);
}

std::vector<TrophyAward> CQuestKeeper::LevelAwardsAhead(const std::function<void(CTrophies& store)>& checkTrophies) const
{
    const CRefPtr<CTrophies>& trophies = parts.trophies;
    const CPlayField* board = Board();
    if (!trophies)
        return {};
    CTrophies earned = *trophies;
    if (checkTrophies)
        checkTrophies(earned);
    if (parts.level.level >= kLastLevel && board && endRecord == QuestEndRecord::Open)
    {
        const int32_t level = earned.GetAwardLevel(CTrophies::kTrophyDifficulty, board->HardMode());
        if (level > 0)
            earned.QueueAward(CTrophies::kTrophyDifficulty, level);
    }
    return earned.pending;
}

void CQuestKeeper::WriteQuestEndAhead()
{
    // The quest's end as its closing screens will write it again, the score in a copy
    // of the high-score table.
    WriteQuestEnd(nullptr, [this] { EnterScoreAhead(); });
}

bool CQuestKeeper::WriteQuestWon()
{
    if (parts.quest.questMode != kGameModeQuest || !parts.player)
        return false;
    CopyGameIntoRecord(true);
    record->resumePoint = CQuestSave::kResumeQuestWon;
    record->totemShield = 0;
    return WriteRecord(*record, kQuestSaveFile);
}

bool CQuestKeeper::WriteQuestEnd(const CQuestSave* wonBeforeAStop, const std::function<void()>& enterScore)
{
    // The quest won first, in one write: a stop at any later step leaves the next start
    // to finish the end from it. Then the autosaves (nothing continues a won quest), the
    // trophies (the difficulty trophy with them), the veteran mark, the level's best
    // results, the score; the quest save last. What could not be written keeps the quest
    // save: to continue from the shop before the level when even the won quest was not
    // written, else for the next start to finish.
    CSaveStep saves;
    const int failuresBefore = SaveFailureCount();
    const bool won = wonBeforeAStop || WriteQuestWon();
    if (won)
        DeleteQuestAutosaves(PlayerFolder());
    SaveTrophiesEarned();
    MarkVeteran();
    if (parts.keepLevelBests)
        parts.keepLevelBests(wonBeforeAStop);
    enterScore();
    if (SaveFailureCount() != failuresBefore)
    {
        LogText(won ? "The quest's end is not all saved: the next start writes the rest\n"
                    : "The quest's end is not all saved: the quest is kept to continue\n");
        return false;
    }
    DeleteQuestSaves(true, true);
    return true;
}

void CQuestKeeper::MarkVeteran()
{
    if (const CRefPtr<CPlayerSettings>& player = parts.player)
    {
        player->veteran = 1;
        player->questTutorial = 0;
        SaveSettings();
    }
}

void CQuestKeeper::EnterScoreAhead()
{
    // Into a copy of the table: the game's own table takes the score at the quest's end
    // (the same quest run moves its one entry), and the level's high-score trophy is
    // checked against the table without it.
    const CPlayField* board = Board();
    if (!board)
        return;
    CHiscoresTable table = parts.hiscores;
    GUID id{};
    std::memcpy(&id, parts.quest.questId, sizeof(id));
    const CRefPtr<CPlayerSettings>& player = parts.player;
    if (table.Insert(board->Score(), player ? player->name.c_str() : "", id) < table.count)
        CheckSaved(table.Save(), table.path);
}

void CQuestKeeper::ChallengeOpens()
{
    // Opened from the won level's results (or a quest continued before it), so the
    // record made now is the quest at the shop after the level, the bonus level to come.
    CopyGameIntoRecord(true);
    record->resumePoint = CQuestSave::kResumeStatistics;
    record->totemShield = 0;
    beforeChallenge = CRefPtr<CQuestSave>(new CQuestSave(*record));
}

void CQuestKeeper::ChallengeDecided()
{
    // The screens after the verdict wait for the player (the star award, the trophies,
    // the map's click) and nothing else is written until the shop: a crash there would
    // lose a won bonus level, or offer a lost one again.
    if (parts.quest.questMode != kGameModeQuest)
        return;
    CSaveStep saves;
    if (parts.trophies && !parts.trophies->pending.empty())
        SaveTrophiesEarned();
    WriteWonLevel(false, true);
}

void CQuestKeeper::MoveAutosavesOnce()
{
    // The second autosave keeps the shop before the level before: a won level moves the
    // autosaves on once, however often its shop is saved.
    const int32_t level = parts.level.level;
    if (autosavesMovedFor == level)
        return;
    RotateAutosaves(parts.quest.questMode == kGameModeQuest);
    autosavesMovedFor = level;
}

void CQuestKeeper::ShopOpens()
{
    shopSavePending = true;
}

void CQuestKeeper::ShopReached()
{
    CSaveStep saves;
    beforeChallenge.Reset();
    shopSavePending = false;
    MoveAutosavesOnce();
    SaveShop();
}

void CQuestKeeper::ShopLeft()
{
    // The stars stay where the player placed them: a way out before the next level's
    // first move continues, and a life lost in it retries, from the shop as it was left.
    SaveShop();
}

void CQuestKeeper::SaveShop()
{
    CSaveStep saves;
    CopyGameIntoRecord(true);
    record->status = CQuestSave::kStatusUnsaved;
    if (parts.player)
    {
        SaveQuest(kQuestSaveFile);
        SaveQuest(kQuestAutosave1File);
    }
}

void CQuestKeeper::TrophiesAwarded()
{
    // The award lands in the middle of a frame: the file is written by the writer thread
    // (a flush to disk can take longer than many frames), which writes its newest copy
    // only; what the save set aside in its place is told now, with it.
    ReportLaterSaves();
    if (!parts.player || !parts.trophies || !parts.trophies->pending.empty())
        return;
    const std::string path = TrophiesPath();
    WriteWholeFileLater(path.c_str(), TrophiesToWrite(false).ToBytes());
    TellWhatWasSetAside(path);
}

void CQuestKeeper::ReportLaterSaves()
{
    CSaveStep saves;
    for (const crt::FinishedWrite& write : crt::TakeFinishedLaterWrites())
        CheckSaved(write.written, write.path);
}

void CQuestKeeper::PlayerLeaves()
{
    crt::FinishLaterWrites();
    ReportLaterSaves();
}

void CQuestKeeper::QuestFinished()
{
    // A stop before the files are retired leaves the quest to continue where it stood
    // (its high-score entry names the quest run, so a later end moves that one entry);
    // a stop after leaves it finished with all it earned. The autosaves go before the
    // quest save, so that no autosave of an ended quest is left to continue.
    const CRefPtr<CTrophies>& trophies = parts.trophies;
    const CPlayField* board = Board();
    if (endRecord == QuestEndRecord::Written)
        return;
    if (endRecord == QuestEndRecord::Open && trophies && board)
    {
        const int32_t level = trophies->GetAwardLevel(CTrophies::kTrophyDifficulty, board->HardMode());
        if (level > 0)
            trophies->QueueAward(CTrophies::kTrophyDifficulty, level);
    }
    endRecord = QuestEndRecord::Awarded;
    // What could not be written (a full disk) is tried again by the trophy screen's
    // close and the window's close.
    const bool written = WriteQuestEnd(nullptr, [this, board] {
        GUID id{};
        std::memcpy(&id, parts.quest.questId, sizeof(id));
        if (board && parts.enterQuestScore)
            parts.enterQuestScore(board->Score(), id);
    });
    if (!written)
        return;
    endRecord = QuestEndRecord::Written;
    beforeChallenge.Reset();
}

void CQuestKeeper::FinishQuestWonBeforeAStop()
{
    const CRefPtr<CTrophies>& trophies = parts.trophies;
    if (!parts.player || !trophies)
        return;
    CQuestSave won;
    const std::string path = QuestSlotPath(PlayerFolder(), kQuestSaveFile);
    if (!won.Load(path.c_str()) || won.resumePoint != CQuestSave::kResumeQuestWon)
        return;
    LogText("The quest was won before the game stopped: the rest of its end is written now\n");
    // Awards already in the trophies are not earned again: only what a stop left
    // unwritten is added.
    QueueQuestEndAwards(*trophies, won, parts.hiscores);
    trophies->ApplyPending();
    WriteQuestEnd(&won, [this, &won] {
        if (parts.enterQuestScore)
            parts.enterQuestScore(won.counters.questTotals.GetInt(kCounterScore), won.questId);
    });
}

void CQuestKeeper::Leave(const QuestStanding& at)
{
    // The level in play first: a trophies' write the writer thread still holds is waited
    // for after it (a write of the trophies here replaces it), and every file a full disk
    // refused, whatever screen refused it, is written again from what it kept.
    ReportLaterSaves();
    KeepWhereThePlayerStands(at);
    // The level's best results too, before the last pass: a refusal of theirs is tried
    // again there and told with the others.
    if (parts.keepLevelBests)
        parts.keepLevelBests(nullptr);
    crt::FinishLaterWrites();
    ReportLaterSaves();
}

void CQuestKeeper::KeepWhereThePlayerStands(const QuestStanding& at)
{
    if (at.questEnded)
        return QuestFinished();
    if (at.wonLevelUnsaved)
    {
        if (parts.level.level >= kLastLevel)
            return QuestFinished();
        SaveTrophiesEarned();
        return RecordWonLevel(at);
    }
    const CRefPtr<CShop>& shop = parts.shop;
    if (at.shopShown && shop)
    {
        shop->SettlePendingStars();
        CopyGameIntoRecord(true);
        record->status = CQuestSave::kStatusUnsaved;
    }
    SaveQuestOnLeaving(at);
    // Awards still playing on the trophy screen are the player's already.
    if (parts.trophies && !parts.trophies->pending.empty())
        SaveTrophiesEarned();
}

void CQuestKeeper::SaveQuestOnLeaving(const QuestStanding& at)
{
    if (at.playing && record && record->status == CQuestSave::kStatusUnsaved && !at.recordHeld && parts.player)
        SaveQuest(kQuestSaveFile);
}

void CQuestKeeper::RecordWonLevel(const QuestStanding& at)
{
    // The way out ends the level: the shop's save does not come.
    shopSavePending = false;
    WriteWonLevel(at.bonusLevelToPlay, at.inBonusLevel);
}

void CQuestKeeper::WriteWonLevel(bool bonusToPlay, bool inBonusLevel)
{
    // Whatever screen after the level it was, the quest goes on from the shop after it,
    // or from its bonus level when that is still to play (then with what the player
    // had before the bonus level began).
    MoveAutosavesOnce();
    if (bonusToPlay && beforeChallenge && inBonusLevel)
        *record = *beforeChallenge;
    else
    {
        CopyGameIntoRecord(true);
        record->totemShield = 0;
    }
    record->resumePoint = bonusToPlay ? CQuestSave::kResumeStatistics : CQuestSave::kResumeShop;
    record->status = CQuestSave::kStatusUnsaved;
    if (!parts.player)
        return;
    // The first autosave is the shop after the level: a lost life goes back there.
    CQuestSave atShop(*record);
    atShop.resumePoint = CQuestSave::kResumeShop;
    WriteRecord(*record, kQuestSaveFile);
    WriteRecord(atShop, kQuestAutosave1File);
}

bool CQuestKeeper::RotateAutosaves(bool inQuestMode)
{
    if (!inQuestMode || !parts.player)
        return true;
    const std::string folder = PlayerFolder();
    return CheckSaved(RotateQuestAutosaves(folder), QuestSlotPath(folder, kQuestAutosave2File));
}

bool CQuestKeeper::CopyAutosave(bool inQuestMode)
{
    if (!inQuestMode || !parts.player)
        return true;
    const std::string folder = PlayerFolder();
    return CheckSaved(CopyQuestAutosave(folder), QuestSlotPath(folder, kQuestAutosave1File));
}

bool CQuestKeeper::WriteRecord(const CQuestSave& saved, const char* file)
{
    if (!parts.player)
        return false;
    const std::string path = QuestSlotPath(PlayerFolder(), file);
    return CheckSaved(saved.Save(path.c_str()), path);
}

bool CQuestKeeper::SaveQuest(const char* file)
{
    return record && WriteRecord(*record, file);
}

bool CQuestKeeper::SaveSettings()
{
    const CRefPtr<CPlayerSettings>& player = parts.player;
    if (!player)
        return false;
    return CheckSaved(player->Save(PlayerFolder()), PlayerFolder() + "\\Settings.ini");
}

bool CQuestKeeper::SaveTrophies()
{
    return WriteTrophies(false);
}

bool CQuestKeeper::SaveTrophiesEarned()
{
    return WriteTrophies(true);
}

std::string CQuestKeeper::TrophiesPath() const
{
    return TrophiesFileIn(PlayerFolder());
}

bool CQuestKeeper::WriteTrophies(bool withPending)
{
    if (!parts.player || !parts.trophies)
        return false;
    const std::string path = TrophiesPath();
    return CheckSaved(TrophiesToWrite(withPending).Save(path.c_str()), path);
}

CTrophies CQuestKeeper::TrophiesToWrite(bool withPending) const
{
    CTrophies earned = *parts.trophies;
    if (withPending)
        earned.ApplyPending();
    for (const TrophyAward& award : awardsAhead)
    {
        if (award.trophy < 0 || award.trophy >= CTrophies::kTrophyCount)
            continue;
        const size_t t = size_t(award.trophy);
        const int32_t level = std::min(award.level, CTrophies::MaxLevel(award.trophy));
        earned.levels[t] = std::max(earned.levels[t], level);
    }
    return earned;
}

// A reload must not undo what the trophies count: a level lost to the clock breaks the
// run of completed levels, and a hint taken stays taken.
void CQuestKeeper::KeepRunsOverReload(CQuestSave& loaded, bool timeUp)
{
    if (timeUp)
    {
        statistics.completedRun = 0;
        loaded.completedRun = 0;
    }
    loaded.noHintRun = statistics.noHintRun;
}

const CQuestSave* CQuestKeeper::ReloadAfterLoss(bool previousLevel, bool timeUp)
{
    CQuestSave& loaded = MakeRecord();
    if (!parts.player)
        return ReloadLevelStart(previousLevel, timeUp);
    const CLevelParams& params = parts.level;
    // With no lives left the quest goes back to the level before; before the second
    // level there is none, and the shop before this level takes the player back in with
    // the lives of a fresh start.
    const bool second = previousLevel && LoadShopBefore(kQuestAutosave2File, params.level - 1, loaded);
    const bool first = !second && LoadShopBefore(kQuestAutosave1File, params.level, loaded);
    // An autosave the player may not read went aside as it was met: the player hears of it
    // now, not when its replacement is written.
    TellFilesSetAside();
    if (!second && !first)
    {
        loaded.status = CQuestSave::kStatusNone;
        return ReloadLevelStart(previousLevel, timeUp);
    }
    if (previousLevel)
    {
        if (!params.flagA)
            loaded.lives = std::max(loaded.lives, GetQuestMinimumForLevel(loaded.level));
        else
            loaded.lives = params.flagB;
    }
    else
    {
        loaded.lives = params.flagA ? params.flagB : lives;
        // The same level again: the challenges won so far stay won.
        loaded.wonChallenges = statistics.wonChallenges;
    }
    KeepRunsOverReload(loaded, timeUp);
    // A reloaded previous level is also where the next lost life returns to: the writer
    // thread copies it over the first autosave, before the quest save the loss writes.
    if (second && parts.quest.questMode == kGameModeQuest)
        CopyQuestAutosaveLater(PlayerFolder());
    shopSavePending = false;
    return &loaded;
}

bool CQuestKeeper::IsThisQuest(const CQuestSave& saved) const
{
    const CQuestProgress& quest = parts.quest;
    return std::memcmp(&saved.questId, quest.questId, sizeof(quest.questId)) == 0;
}

bool CQuestKeeper::LoadShopBefore(const char* file, int32_t levelToPlay, CQuestSave& into) const
{
    // Read into a scratch record: one that fails to load, or is not that shop, leaves the
    // live record as it was.
    const std::string path = QuestSlotPath(PlayerFolder(), file);
    CQuestSave saved(into);
    if (!saved.Load(path.c_str()))
        return false;
    if (saved.resumePoint == CQuestSave::kResumeShop && saved.LevelToPlay() == levelToPlay && IsThisQuest(saved))
    {
        into = saved;
        return true;
    }
    const std::string note = "The autosave " + path + " holds " + ResumeText(saved) +
                             (IsThisQuest(saved) ? "" : " of another quest") + ", not the shop before level " +
                             std::to_string(levelToPlay) + ": not reloaded.\n";
    LogText(note.c_str());
    return false;
}

const CQuestSave* CQuestKeeper::LeaveLostLevel(bool previousLevel, bool timeUp)
{
    const CQuestSave* loaded = ReloadAfterLoss(previousLevel, timeUp);
    if (loaded && parts.quest.questMode == kGameModeQuest && parts.player)
        WriteWholeFileLater(QuestSlotPath(PlayerFolder(), kQuestSaveFile).c_str(), loaded->ToBytes());
    return loaded;
}

bool CQuestKeeper::LossSaveMade()
{
    if (!parts.player)
        return true;
    const std::string path = QuestSlotPath(PlayerFolder(), kQuestSaveFile);
    if (crt::LaterWriteQueued(path.c_str()))
        return false;
    // What the save set aside in the file's place and what it met, in one box; a refusal
    // kept in memory is tried every second from the screens the loss leads to on.
    CSaveStep saves(crt::RefusedWriteKept(path.c_str()) ? RefusedRetry::EverySecond : RefusedRetry::AtTheNextSave);
    TellWhatWasSetAside(path);
    ReportLaterSaves();
    return true;
}

void CQuestKeeper::LossScreensOpen()
{
    lossSaveToTry.clear();
    lossSaveTryIn = 0.0f;
    const std::string path = QuestSlotPath(PlayerFolder(), kQuestSaveFile);
    if (parts.player && crt::RefusedWriteKept(path.c_str()))
        lossSaveToTry = path;
}

void CQuestKeeper::TryKeptLossSave(float dt)
{
    if (lossSaveToTry.empty())
        return;
    lossSaveTryIn -= dt;
    if (lossSaveTryIn > 0.0f)
        return;
    lossSaveTryIn = kKeptLossSaveRetrySeconds;
    // Another player chosen: the kept save stays with its file, and the next save of any
    // file tries it, but these tries were the lost player's.
    if (!parts.player || QuestSlotPath(PlayerFolder(), kQuestSaveFile) != lossSaveToTry)
        return lossSaveToTry.clear();
    if (crt::RefusedWriteKept(lossSaveToTry.c_str()))
    {
        crt::WriteKeptAgainLater(lossSaveToTry.c_str());
        return;
    }
    // Written at last: told now, so that a later refusal of the quest save has its box again.
    lossSaveToTry.clear();
    ReportLaterSaves();
}

const CQuestSave* CQuestKeeper::ReloadLevelStart(bool previousLevel, bool timeUp)
{
    // Only the quest and level that the record began; the live record stays as it was
    // when there is none.
    if (!levelStartRecord || levelStartRecord->level != parts.level.level || !IsThisQuest(*levelStartRecord))
        return nullptr;
    CQuestSave& loaded = MakeRecord();
    loaded = *levelStartRecord;
    if (parts.level.flagA)
        loaded.lives = parts.level.flagB;
    else if (previousLevel)
        loaded.lives = std::max(loaded.lives, GetQuestMinimumForLevel(loaded.level));
    else
        loaded.lives = lives;
    KeepRunsOverReload(loaded, timeUp);
    shopSavePending = false;
    return &loaded;
}

void CQuestKeeper::CopyGameIntoRecord(bool withShop)
{
    CopyGameInto(MakeRecord(), withShop);
}

void CQuestKeeper::CopyGameInto(CQuestSave& saved, bool withShop) const
{
    const CQuestProgress& quest = parts.quest;
    const CPlayField* board = Board();
    const int subState = parts.flow.SubState();
    const bool inQuest = quest.questMode == kGameModeQuest;
    saved.mode = quest.questMode;
    std::memcpy(&saved.questId, quest.questId, sizeof(quest.questId));
    saved.hardMode = board ? board->HardMode() : 0;
    saved.resumePoint = subState == kSubStateStatistics ? CQuestSave::kResumeStatistics
                        : subState == kSubStateShop     ? CQuestSave::kResumeShop
                                                        : CQuestSave::kResumeInLevel;
    if (board)
        saved.counters.CopyCounters(board->Counters());
    saved.level = parts.level.level;
    saved.remainingTime = inQuest ? parts.clock.remainingTime : 0.0f;
    saved.nextWarning = inQuest ? parts.clock.nextWarning : 0.0f;
    saved.lives = inQuest ? lives : 1;
    CopyGlassInto(saved, inQuest);
    if (inQuest && board)
    {
        saved.gemsToCollect = board->GemsToCollect();
        saved.gemsToPlace = board->GemsToPlace();
    }
    saved.adviserTime =
        board && board->Adviser().active && board->Adviser().remaining > 0.0f ? board->Adviser().remaining : 0.0f;
    saved.totemIndex = inQuest && board && board->Totems().SelectedColour() >= 0 ? board->Totems().SelectedColour() : -1;
    saved.totemShield = inQuest && subState != kSubStateShop && board && board->Totems().ShieldOn() ? 1 : 0;
    for (CQuestSave::Grid& grid : saved.grids)
        for (auto& row : grid)
            row.fill(0);
    if (board && subState != kSubStateShop)
        CopyBoardIntoGrids(*board, saved);
    saved.livesFromScore = board ? board->GameWord() : 0;
    saved.completedRun = statistics.completedRun;
    saved.noHintRun = statistics.noHintRun;
    saved.wonChallenges = statistics.wonChallenges;
    const CRefPtr<CShop>& shop = parts.shop;
    if (withShop && inQuest && shop)
    {
        for (int i = 0; i < CShop::kItemCount; ++i)
            saved.shopValues[size_t(i)] = shop->ItemLevel(i);
        saved.stars = shop->FreeStars();
    }
}

void CQuestKeeper::CopyGlassInto(CQuestSave& saved, bool inQuest) const
{
    const CPlayField* board = Board();
    const CSandHeap* heap = inQuest && board && board->Sandbox() ? board->Sandbox()->heap.Get() : nullptr;
    saved.sandLevel = heap ? static_cast<float>(heap->mean) : 0.0f;
    saved.sandFall = heap ? double(heap->drainRate) : 0.0;
    saved.starCount = statistics.starCount;
}
