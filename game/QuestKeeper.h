// CQuestKeeper: the keeper of the quest's progress: everything a way out must keep.
// It owns the quest record (its status word and resume point), the record of the
// level's start, the lives, the quest's runs, the shop's wait to save a won level, how
// far the quest's end is written, and every write of the player's quest files,
// trophies and settings that progress touches. The game object owns it and builds it
// from the parts it reads (QuestKeeperParts); the screens tell it the moments that
// change what the player has won (a quest begun, a life lost, a level won, a bonus
// level opened and played out, the shop reached and left, a trophy awarded, the quest
// finished), and every way out (the close box, a stop signal, the display lost, Save &
// Quit, the pause menu's Main Menu, the quest's end) tells it where the player stands,
// and it keeps whatever was won there. A won level is written the moment its points are
// final too, and a bonus level's outcome the moment it is decided, so that a crash on
// the screens after them (where no way out runs) keeps them as a close would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/RefPtr.h"
#include "game/GameFlow.h"
#include "game/GameParts.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"

class CCounterBlock;
class CHiscoresTable;
class CPlayField;
class CPlayerSettings;
class CShop;
class CLevelParams;

// The parts of the game the keeper is built from, each held by the game for the whole
// run: a handle is read through the game's own, so a part made or replaced later (a
// player chosen, the board made at Init) is the one the keeper sees.
struct QuestKeeperParts
{
    // The folder of the players' folders and the player chosen (none before one is):
    // the player's files are in the folder of the player's name.
    const std::string& playersFolder;
    const CRefPtr<CPlayerSettings>& player;
    // The player's trophies and the shop's stock, which the quest's end and a way out
    // from the shop settle; the high-score table, which the quest's end enters a copy of
    // ahead of the game's own.
    const CRefPtr<CTrophies>& trophies;
    const CRefPtr<CShop>& shop;
    const CHiscoresTable& hiscores;
    // Read only: the level in play (its board, its parameters, its clock), the quest's
    // mode and identifier, and the game's states (a save made in the shop or on the
    // results goes on from there).
    const CRefPtr<CPlayField>& board;
    const CLevelParams& level;
    const CLevelClock& clock;
    const CQuestProgress& quest;
    const CGameFlow& flow;
    // News about the player's files for the player (a message box, once a run).
    std::function<void(const std::string& text)> tellPlayer;
    // The quest's score entered in the game's high-score table under the quest run's
    // identifier, and the table written.
    std::function<void(int32_t score, const GUID& id)> enterQuestScore;
    // The level's new best results saved; a won quest's record (when given) entered
    // in them first.
    std::function<void(const CQuestSave* won)> keepLevelBests;
};

// How far the quest's end is written: nothing yet; its difficulty trophy queued (a write
// failed, so the quest's files are kept and the next try writes the rest); all written
// and the quest's files retired.
enum class QuestEndRecord : int32_t
{
    Open = 0,
    Awarded = 1,
    Written = 2,
};

// Where the player stands when they leave, as the game sees it: what the keeper needs
// to know to keep what was won there.
struct QuestStanding
{
    // The quest's closing screens: the quest's end is written.
    bool questEnded = false;
    // The playing state: only a way out from it writes the quest record as it stands.
    bool playing = false;
    // A level won whose shop has not saved the quest yet (the results, the bonus level,
    // the screen after them, the shop fading in): the game has summed it up with its
    // time bonus and checked its trophies.
    bool wonLevelUnsaved = false;
    // The bonus level after the won level, not played to its end yet; and whether it is
    // the screen left.
    bool bonusLevelToPlay = false;
    bool inBonusLevel = false;
    // The shop between levels shown whole: its stars count as they stand.
    bool shopShown = false;
    // A quest loaded into a level that has not taken input yet: the record stays as its
    // file has it.
    bool recordHeld = false;
};

// The level-end trophies, from the first to `lastTrophy`, checked with the quest's
// counters and runs, its place in the high-score table and the whole seconds left on
// the level's clock; true when one was queued into `store`.
bool CheckLevelEndAwards(CTrophies& store, const CCounterBlock& quest, const CQuestStatistics& runs,
                         int32_t place, int32_t secondsLeft, uint32_t lastTrophy);

// A record of a level at its start: inside the level, with no board kept, so that the
// level is laid from its file again (the quest's first level as it begins, a level's
// start where a loss goes back to when no shop stands before it).
bool IsLevelStartRecord(const CQuestSave& saved);

class CQuestKeeper
{
public:
    explicit CQuestKeeper(const QuestKeeperParts& gameParts) : parts(gameParts), record(new CQuestSave()) {}
    CQuestKeeper(const CQuestKeeper&) = delete;
    CQuestKeeper& operator=(const CQuestKeeper&) = delete;

    // The lives of the level in play and the quest's runs (the values of the run
    // trophies): the record keeps them, the quest's moments below change them.
    int32_t Lives() const { return lives; }
    const CQuestStatistics& Statistics() const { return statistics; }
    // The won level waits for the shop after it to save it.
    bool ShopSavePending() const { return shopSavePending; }

    // The quest record, read only: made at the game's start, filled from the game before
    // a save and read back by a resumed or retried level. It stays the one record while
    // the keeper lives (the board reads a resumed level's cells from it); none after
    // Release.
    const CQuestSave* Record() const { return record.Get(); }
    void Release();

    // Moments of the quest.
    // A new quest at its first level: the record made afresh, its runs at none, its end
    // not written, nothing saved yet.
    void QuestBegins();
    // A quest resumed from the record (continued, or retried after a lost life): its runs
    // and the sand glass's stars are the record's, its end is not written, and the shop
    // has nothing to save.
    void QuestResumed();
    // The next level laid afresh from its file, its clock set and its lives given: its
    // start is kept in memory (a quest resumed inside a level keeps that level's, at
    // QuestResumed), where a loss goes back to when no autosave loads.
    void KeepLevelStart();
    // A level starts with this many lives (never fewer than none): a new quest, the next
    // level with lives shown as icons, a resumed quest.
    void LevelStartsWithLives(int32_t count);
    // A life lost to the clock or to a board without moves (a save may hold none left);
    // a life spent on a shuffle; a life earned by the score. The count never goes below
    // zero.
    void LifeLost();
    void LifeSpentOnShuffle();
    void LifeEarned();
    // A level completed: the runs of levels in a row and without a hint go on.
    void LevelCompleted();
    // A hint shown: the quest's run without one is over.
    void HintTaken();
    // A star of the sand glass filled again; a bonus level's challenge won.
    void SandGlassStarWon();
    void ChallengeWon();
    // A new quest chosen in the menus replaces the saved one: its files go.
    void DiscardSavedQuest();
    // The quest save and the first autosave deleted, and the second when alsoSecond;
    // only the quest mode keeps quest files, so with inQuestMode false none goes.
    void DeleteQuestSaves(bool inQuestMode, bool alsoSecond);
    // The next level begins (or a retried one): nothing unsaved.
    void LevelBegins();
    // The player chose to continue: the loaded record is the quest in progress.
    void ContinueChosen();
    // A resumed level's intro or the shop of a resumed quest has come: the record no
    // longer holds anything the game has not.
    void ResumedPlay();
    // The quest has gone back to the menus.
    void BackToMenus();
    // The level in play, copied into the record (the shop's stock with it) when play
    // takes it: a move at rest, every few quiet seconds, a move finished at a way out (no
    // file written); the writer thread's saves reported.
    void RefreshInPlay();
    // The glass as it stands copied into the record, with the stars it has won (the
    // quest's count and the shop's free stars), the rest of the record as it was: a way
    // out under a loss keeps the move before the loss with the glass the loss leaves.
    void TakeGlass();
    // The newest quest save that loads, as continuing reads them, loaded into the record
    // (none when no save loads); a damaged or unreadable one is told to the player.
    const CQuestSave* LoadNewestQuestSave();

    // A level won, its results summed up (the time bonus counted in, so its points and
    // its star are final): written at once as a way out there would write it (the quest
    // at the shop after the level, or before its bonus level; its trophies; after the
    // last level the quest's end), while the screens after it go on as before: the
    // statistics still award the trophies, the shop still saves on its first frame.
    // `checkTrophies` is the game's level-end check, run on a copy of the trophies.
    void LevelWon(const std::function<void(CTrophies& store)>& checkTrophies);

    // A bonus level opens after the won level: what the player had before it is kept,
    // so that a way out before its end offers it again.
    void ChallengeOpens();
    // The bonus level's verdict, won or lost: its points and its star (when won) are
    // final, and the quest is written at the shop after the level, as a way out from the
    // screens after the bonus level would write it; it is not offered again.
    void ChallengeDecided();
    // The shop opens after a won level: its first settled frame will save the quest.
    void ShopOpens();
    // The shop's first settled frame after a won level saves the quest at the shop.
    void ShopReached();
    // The shop left for the map: the quest is saved at the shop as the player left it
    // (the quest save and the first autosave, the shop before the next level).
    void ShopLeft();
    // A trophy's award has played, or the trophy screen closed: the trophies are saved,
    // by the file layer's writer thread (the frame does not wait for the disk).
    void TrophiesAwarded();
    // The saves the writer thread has made since the last call (a refused file written
    // again among them): a failure is told as a save's own is (log and message box).
    void ReportLaterSaves();
    // Another player is about to be chosen (or the same one read again): the writer
    // thread's writes are finished and told while the trophies are still this player's.
    // What a full disk refused stays with its file, whoever plays then, and is what
    // the player's records read back.
    void PlayerLeaves();
    // The quest's end written at once, in an order a stop at any point leaves whole:
    // the quest won (the quest save, which the next start finishes the end from), the
    // autosaves retired, the trophies and the veteran mark, the level's best results,
    // the score, then the quest save retired. Runs once a quest; a close on the closing
    // screens finds it done.
    void QuestFinished();
    // A player's quest save that holds a won quest (a stop cut its end short): the end
    // written from that record (the trophies it earned, the veteran mark, the level's
    // best results, its score in the high-score table), then the quest's files retired.
    // Run when the player's records are read; each step writes only what is missing.
    void FinishQuestWonBeforeAStop();

    // Every way out: whatever the player has won where they stand is saved (a won level
    // at the shop after it, or before its bonus level when that is still to play; the
    // quest's end), else the quest as it stands, then the trophies earned and the level's
    // best results; the writer thread's saves are finished after that, and what a full
    // disk refused written again.
    void Leave(const QuestStanding& at);

    // A lost level goes back to an autosave, loaded into the record: the shop before
    // this level, or with no lives left (previousLevel) the shop before the level before
    // (the first autosave when there is no second); an autosave of another level or of
    // another quest is none for the loss. Where none loads (the first level, autosaves
    // gone, unreadable or not those shops), to the level's own start. A life lost to the
    // clock (timeUp) breaks the run of completed levels. None when nothing loads: no start
    // is kept for the level (a mode other than the quest).
    const CQuestSave* ReloadAfterLoss(bool previousLevel, bool timeUp);
    // A loss that leaves its level, as soon as it is decided: the reload above, and where
    // it goes back to queued for the writer thread as the quest save, which Continue reads
    // first, so that a stop during the loss (its pause, its box, the retry's shop)
    // continues where the loss leads and never in the level lost. The frame does not wait
    // for the disk. None when nothing loads.
    const CQuestSave* LeaveLostLevel(bool previousLevel, bool timeUp);
    // The loss's quest save made by the writer thread (written, or refused and kept in
    // memory): false while it is still to make; once made, what the writer thread made
    // and what the save set aside in the file's place are told, in one box, which says
    // that a refused save is tried every second.
    bool LossSaveMade();
    // The screens the loss leads to open (the retry's shop, or the level played again
    // from its start): a loss's quest save that a full disk refused is tried again from
    // now on, on whatever screen follows (the menus too), until the disk takes it. The
    // writer thread makes each try, so no frame waits for the disk; a refusal again is not
    // told again.
    void LossScreensOpen();
    // Each frame: the kept loss save tried again at once as its screens open, then every
    // kKeptLossSaveRetrySeconds while the quest save is still kept in memory (a newer save
    // of it refused since is tried in its place); the tries end once the quest save is on
    // disk (told as the writer thread's saves are) or removed, as a new quest begins, or
    // once another player is chosen (the lost player's save stays with its file).
    void TryKeptLossSave(float dt);
    static constexpr float kKeptLossSaveRetrySeconds = 1.0f;

    // The autosaves: the first becomes the second; the second copied over the first.
    // Only the quest mode keeps quest files: with inQuestMode false these touch none.
    bool RotateAutosaves(bool inQuestMode);
    bool CopyAutosave(bool inQuestMode);

    // Each writes one file of the player's and reports a failure (log and message
    // box); what was not written stays in memory. False on failure.
    bool SaveQuest(const char* file);
    bool SaveSettings();
    bool SaveTrophies();
    // The trophies with every award still waiting to play on the trophy screen.
    bool SaveTrophiesEarned();

private:
    friend class CQuestKeeperTestState;

    QuestKeeperParts parts;
    CRefPtr<CQuestSave> record;
    int32_t lives = 0;
    CQuestStatistics statistics;
    // Set when the shop opens after a won level, until its first settled frame saves the
    // quest; a quest begun or resumed, a reloaded autosave or a way out that wrote the
    // level clears it.
    bool shopSavePending = false;
    QuestEndRecord endRecord = QuestEndRecord::Open;
    // The loss's quest save a full disk refused, tried again on the screens the loss
    // leads to and at the menus: its path (empty when none is tried), and the time to
    // the next try.
    std::string lossSaveToTry;
    float lossSaveTryIn = 0.0f;
    // The level in play as it began, where a loss goes back to when no shop autosave
    // loads (none stands before the first level).
    CRefPtr<CQuestSave> levelStartRecord;
    // The quest before the bonus level now open (empty when none is).
    CRefPtr<CQuestSave> beforeChallenge;
    // The level whose won shop has already moved the autosaves on: they move once a level.
    int32_t autosavesMovedFor = 0;
    // Awards the won level's early write gave the trophies file before the screens gave
    // them to the player (the quest's difficulty trophy before its end): every later
    // write of the trophies keeps them, so that none is written back down.
    std::vector<TrophyAward> awardsAhead;

    const CPlayField* Board() const;
    std::string PlayerFolder() const;
    CQuestSave& MakeRecord();
    // The game's quest state copied into the record: where the player stands (the
    // sub-state's resume point), the board, and the shop when withShop.
    void CopyGameIntoRecord(bool withShop);
    void CopyGameInto(CQuestSave& saved, bool withShop) const;
    // `saved` taken back to its level's start: the board laid from the level's file, the
    // clock full, the level's points and figures, its gems and its glass gone.
    CRefPtr<CQuestSave> LevelStartOf(const CQuestSave& saved) const;
    // The glass's level and fall, and the golden stars the quest has won, into `saved`.
    void CopyGlassInto(CQuestSave& saved, bool inQuest) const;
    void KeepWhereThePlayerStands(const QuestStanding& at);
    void SaveQuestOnLeaving(const QuestStanding& at);
    // The quest at the shop as it stands written to the quest save and the first autosave.
    void SaveShop();
    void RecordWonLevel(const QuestStanding& at);
    // The won level written as a way out keeps it: the quest at the shop after it, or
    // before its bonus level (with what the player had before it, from inside it).
    void WriteWonLevel(bool bonusLevelToPlay, bool inBonusLevel);
    // The awards the won level earns (the last level's difficulty trophy too), checked
    // on a copy of the trophies: the statistics still queue and show them.
    std::vector<TrophyAward> LevelAwardsAhead(const std::function<void(CTrophies& store)>& checkTrophies) const;
    void WriteQuestEndAhead();
    // The quest won (resume point 18), written first of its end in one write of the
    // quest save; false when not written.
    bool WriteQuestWon();
    // The rest of the quest's end, after its won record: each step redone by the next
    // start when a stop cuts it short, the quest save retired last when all is written.
    bool WriteQuestEnd(const CQuestSave* wonBeforeAStop, const std::function<void()>& enterScore);
    void MarkVeteran();
    void EnterScoreAhead();
    bool WriteTrophies(bool withPending);
    std::string TrophiesPath() const;
    // The trophies as a write gives them to the file: with the awards still playing when
    // withPending, and the awards the won level's early write gave the file.
    CTrophies TrophiesToWrite(bool withPending) const;
    void MoveAutosavesOnce();
    bool WriteRecord(const CQuestSave& saved, const char* file);
    const CQuestSave* ReloadLevelStart(bool previousLevel, bool timeUp);
    // A record of the quest in play (its identifier), not of another quest of the player's.
    bool IsThisQuest(const CQuestSave& saved) const;
    // The autosave `file` loaded into `into` when it holds this quest at the shop before
    // `levelToPlay`; any other (another level's shop, another quest's, one that does not
    // load) is none for the loss, logged, and `into` stays as it was.
    bool LoadShopBefore(const char* file, int32_t levelToPlay, CQuestSave& into) const;
    void KeepRunsOverReload(CQuestSave& loaded, bool timeUp);
    // What the reads found in place of a file and set aside, in one box.
    void TellFilesSetAside() const;
};
