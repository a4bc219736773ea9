// CPlayField: the board. One object, made by the game's Init and kept for the
// whole run, that owns the 8 x 8 grid of tokens and every manager acting on it:
// the token list, the value grid, the fade panel, the sand glass, the totems
// and the board's event queue to the game. The game resets it at every level
// start, gives it the level's rules and level file, updates it every frame and
// reads the event queue afterwards.
#pragma once

#include "board/Cap.h"
#include "board/CapsManager.h"
#include "board/Fader.h"
#include "board/LevelKinds.h"
#include "board/MatchGrid.h"
#include "board/PlayFieldEvent.h"
#include "bonuses/AdviserInterface.h"
#include "bonuses/Bonus.h"
#include "engine/MotionPath.h"
#include "engine/RefPtr.h"
#include "saves/CounterBlock.h"
#include "saves/TutorialTips.h"
#include "hud/PopupMessages.h"
#include "totems/TotemsManager.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CAccuracyChallenge;
class CAttentionChallenge;
class CBonus;
class CBonusManager;
class CDataFolders;
class CGemsBuffer;
class CLevel;
class CLevelParams;
class CMemoryChallenge;
class CParticleSystemsManager;
class CPlayerSettings;
class CQuestLayout;
class CQuestSave;
class CReactionChallenge;
class CSandbox;
class CSoundBank;
class CTerminator;
class CTerminatorManager;
class CTexture;
class CTokenSelector;

// The board's shake: an offset that jumps from side to side and dies away.
class CBoardShake
{
public:
    CBoardShake();

    void Kick(float amount);
    // 1 on the frame on which the shake ends or is stopped.
    int Update(float dt);
    Vec3 Offset() const;
    void Stop() { stopRequested = 1; }

    int32_t active = 0;
    float amplitude = 0.0f;
    float angle = 0.0f;
    float phase = 0.0f;
    int32_t stopRequested = 0;
    float maxAmplitude = 8.0f;
    float decay = 8.0f;      // per second
    float frequency = 30.0f; // direction changes per second
};

// A fixed token that a shuffle sent away, to come back in its own cell.
struct CSavedCell
{
    CSavedCell() { Reset(); }
    void Reset()
    {
        random = 1;
        column = row = colour = lockCount = marked = hasBonus = 0;
        bonusKind = kBonusTNT;
        bonusLevel = 0;
    }

    int32_t random;  // 0: the refill re-creates the token described here
    int32_t column;
    int32_t row;
    int32_t colour;
    int32_t lockCount;
    int32_t marked;  // it carried a gem
    int32_t hasBonus;
    int32_t bonusKind;
    int32_t bonusLevel;
};

// A swap in flight: the first token is drawn on top while they pass.
typedef std::pair<CRefPtr<CCap>, CRefPtr<CCap>> CapPair;

class CPlayField
{
    // The tests' builder of board states (tests/field/).
    friend class CPlayFieldTestState;

public:
    // What the board is reset for (Reset's argument, the game's mode word):
    // normal play runs the sand glass, the challenges, the tips and the
    // refill; the two kinds after it lay out the geometry and test for moves
    // only; any other kind keeps the geometry as it was.
    enum
    {
        kPlayNormal = 0,
        kPlayLayoutOnly = 1,
        kPlayLayoutOnlyLast = 2,
    };
    // The tip rules: the standard tutorial counts the Wrong tip as seen only
    // after this many wrong moves; the fuller tutorials (above it) at once.
    enum
    {
        kTutorialStandard = 1,
        kWrongMovesForTip = 3,
    };
    // The pages of the tips of several pages: a message, the one swap it asks
    // for, the swap made; the next message follows on a page of its own.
    enum
    {
        kTipPageFirst = 0,  // every tip opens on it
        kTipBasePageMessage = 0,
        kTipBasePageSwap = 1,
        kTipBasePageSwapped = 2,
        kTipBasePageEnd = 4,
        kTipBonusPageFirst = 0,
        kTipBonusPageFirstSwap = 1,
        kTipBonusPageFirstSwapped = 2,
        kTipBonusPageSecond = 4,
        kTipBonusPageSecondSwap = 5,
        kTipTotemPageOpen = 0,  // the board only records it; no message
        kTipTotemPageFirst = 2,
        kTipTotemPageFirstSwap = 3,
        kTipTotemPageFirstSwapped = 4,
        kTipTotemPageSecond = 6,
        kTipTotemPageSecondSwap = 7,
        kTipTotemPageSecondSwapped = 8,
        kTipTotemPageEnd = 10,
        // The last pages a tip's swap check moves to: one page further ends the
        // tip (the base tip ends with the bonus tip's limit).
        kTipBonusPageLast = kTipBonusPageSecondSwap,
        kTipTotemPageLast = kTipTotemPageSecondSwapped,
    };
    enum
    {
        kFillRandom = 0,
        kFillLevel = 1,
        kFillSavedCells = 2,
        kFillQuestSave = 3,
    };

    // sandFillRate: the player's sand-glass setting in the game's settings
    // block, read at every reset of normal play (the glass runs while above 0).
    CPlayField(CRefPtr<CCapsManager> caps, const CQuestLayout* layout, const CDataFolders* folders,
               CLevelParams* rules, const float* sandFillRate);
    ~CPlayField();
    CPlayField(const CPlayField&) = delete;
    CPlayField& operator=(const CPlayField&) = delete;

    // Prepares the board for a new level or game: kinds 0 to 2 take the
    // layout's geometry (0 also the sand glass); others keep the old one.
    void Reset(int32_t kind);
    void ClearItems();

    // Level rules: defaults by level number, then what the level file gives.
    void SetupLevelRules(int32_t level);
    int LoadLevel(const std::string& fileName);

    // The event queue.
    int DeferEvents();
    void PostEvent13(TutorialTip tip, int32_t page);
    void PushEvent(int32_t code);
    void PushEvent(const CPlayFieldEvent& event) { events.push_back(event); }

    // Geometry: board space has y up, row 0 at the top.
    Vec3 CellToScreen(int32_t column, int32_t row, bool addOrigin) const;
    CCellPos ScreenToCell(float x, float y) const;
    Vec3 CellsCentre(const std::vector<CCellPos>& cells, bool addOrigin) const;

    // Colours: steel with the steel chance, else an entry of the colour set.
    int32_t PickNewColour() const;
    // The same, drawing from the colour set directly once the board holds
    // steelSoFar >= steelCount steel tokens, so it never has to draw again.
    int32_t PickNewColourWithinLimit(int32_t steelSoFar) const;

    // Gates.
    bool IsSwappable(int32_t column, int32_t row) const;
    bool IsIdle(bool checkCells) const;
    bool IsGemGoalReached() const;
    // A token carrying a gem in one of the last n rows (a gem stuck low on the board).
    bool HasMarkedCapInBottomRows(int32_t n) const;
    const CRefPtr<CCap>* CellAt(int32_t column, int32_t row) const;

    // The board's sound bank, shared with its token list (landing and
    // locked-token sounds) and its terminators.
    void SetSoundBank(CRefPtr<CSoundBank> bank);

    // The frame: moves, swaps, removals, scoring, settling and refilling.
    void Update(float dt, float mouseX, float mouseY);

    // Swaps: the game starts one for two neighbours; a swap without a line
    // goes back. CheckSwap returns the groups applied.
    void StartSwap(int32_t column1, int32_t row1, int32_t column2, int32_t row2, int32_t back);
    int32_t CheckSwap();
    // How many moves the board has taken since it was made: every player's swap (one
    // that went back too, not the swap back itself) and every shuffle, which lays a new
    // board for a life or for a board left without a move. Never reset: whoever keeps a
    // record of the board remembers the count it took it at, and a move is owed to that
    // record while the count differs.
    uint32_t SwapCount() const { return swapCount; }
    void FinishTokenMove(CRefPtr<CCap> token);
    CRefPtr<CCap>& HitTest(CRefPtr<CCap>& out, float x, float y);
    // The level is won: every token falls off the board (event 5).
    void DropAllTokens();
    // Whether tokens sent off the board (a level won, a lost level's shuffle) are still
    // on their way out: the steps that close a level wait for them.
    bool HasTokensLeaving() const;

    // Removal of the match grid's groups through terminators, and the cascade
    // search of a full, settled board (the groups applied, or 0).
    void ApplyGroups();
    int32_t SearchMatches();

    // Falls into the gaps and new tokens from above; with checkLines or
    // checkMoves the new colours are rolled again while a line is ready or no
    // move exists (within a bound, past which a board with a move stands).
    void Refill(int32_t checkLines, int32_t checkMoves);
    // The level file's opening board written into the value grid.
    void GenerateColours(int32_t steelOnBoard, int32_t locksOnBoard);
    // A falling bonus on a token that goes away moves to another token: 1, or
    // 0 when it was sent off the board.
    int HandOffBonus(CRefPtr<CCap> token);
    // Active tokens into the value grid (colour + 1, negated when locked).
    void RebuildValueGrid();

    // A destroyed token's bonus goes off: gems fly to the gem bar, the
    // solidarity bonus takes every token of its colour with it.
    void ActivateBonus(CRefPtr<CBonus> bonus);
    // Carries out what the bonuses reported this frame: gems reaching the
    // bar, cells hit, bonuses looking for a new token, time and advice.
    void HandleBonusEvents();
    // Takes one token off the board through a terminator of its own (a
    // one-cell group), counted like a matched group; the terminator, or an
    // empty handle when none could be made.
    CRefPtr<CTerminator> RemoveSingleToken(const CRefPtr<CCap>& cap, int32_t sounds, int32_t addMode,
                                           bool start);

    // No move left (or the player asked): every token trembles for the time,
    // over that many points, then falls off; the next refill fills the whole
    // board, fixed tokens of normal play back in their own cells.
    void Shuffle(float time, int32_t points);
    // Every token falls straight off the board, with no event: a saved quest
    // is about to be laid out again.
    void DropAllTokensQuietly();
    // The game closed the tip on screen; seen marks it as seen for good.
    void CloseTutorialStep(int32_t seen);

    // Sand from the tokens of a finished terminator (its index in the
    // finished list), the amount shared among the tokens that broke.
    void SpawnSandFlight(int32_t index, float amount);
    void SpawnSandParticles(const CRefPtr<CParticleSystemsManager>& grainLayer, float x, float y, float z,
                            uint32_t colour, float alpha = 1.0f);

    // Carries out the totems' requests of this frame on the board.
    void ApplyTotemEffects();

    // Challenge tokens shatter into the sand glass, each with that amount of
    // sand: every found token of the memory challenge (one Explode for all),
    // the attention challenge's token plate, the reaction challenge's open
    // plate. A plate that is not fully open shatters nothing.
    void SpawnEventEffects1(float amount);
    void SpawnEventEffects2(float amount);
    void SpawnEventEffects3(float amount);

    // Tips and hints: the tip to show now (0 for none) with its page, and the
    // adviser pointed at every token of a legal swap.
    TutorialTip PickTip(int32_t& page);
    void ShowMoveHints();

    // Input and panels.
    void SetInputLock(int32_t lock);
    void ShowPanels(int32_t show, int32_t flag, float time);
    void CancelSelection();

    // Statistics of one removed group: its cell count, its tokens and the
    // terminator's add mode of each (a locked token counts only when it
    // breaks, CTerminator::kAddBreak).
    void AddGroupStats(int32_t cellCount, const std::vector<CRefPtr<CCap>>& tokens,
                       const std::vector<int32_t>& addModes);

    // The game's side of a level: who plays and at which difficulty, the gem
    // goal, how the next full refill fills the board, and the challenge mode
    // (LevelKind::Plain or one of the challenges).
    void SetPlayer(CRefPtr<CPlayerSettings> player, int32_t hard);
    void SetHardMode(int32_t hard) { hardMode = hard; }
    void SetGemGoal(int32_t toPlace, int32_t toCollect);
    void RequestFill(int32_t source) { fillPending = source; }
    void RequestFill(int32_t source, int32_t counter);
    // The quest save whose board record the kFillQuestSave refill reads.
    void SetSavedQuest(const CQuestSave* save) { savedQuest = save; }
    void SetMode(LevelKind newMode) { mode = newMode; }
    // The game's own word on the board (the score limits rewarded so far).
    void SetGameWord(int32_t word) { gameWord = word; }
    // The level's colour set (the level rules set it, and its steel and locks, too).
    void SetColourSet(std::vector<int32_t> colours) { capsSet = std::move(colours); }
    // The particle layers and textures of the board's effects, and the
    // player's choice of the short terminator sounds.
    void SetEffects(CRefPtr<CParticleSystemsManager> layerA, CRefPtr<CParticleSystemsManager> layerB,
                    CRefPtr<CTexture> sand, CRefPtr<CTexture> cloud, CRefPtr<CTexture> starSand);
    void SetAltSounds(int32_t alt) { altSounds = alt; }

    // Input: running (open), paused (locked) and finished (the selection
    // cancelled by the level's end). The game opens it at a level intro's end
    // and closes it while panels, messages and the loss run.
    void OpenInput() { inputOpen = 1; }
    void CloseInput() { inputOpen = 0; }
    // Neither running nor paused nor finished: a new game or a resumed quest.
    void ResetInput();
    // A level's intro: not running yet, and no longer finished.
    void AwaitLevelIntro();

    // The game's hint and tip clocks: seconds since the last swap or match,
    // since the last gem flew, since the tip was posted; and the tip's page.
    void AdvanceTimeSinceMatch(float dt) { timeSinceMatch += dt; }
    void AdvanceTimeSinceGem(float dt) { timeSinceGem += dt; }
    void AdvanceTutorialTimer(float dt) { tutorialTimer += dt; }
    void ResetTimeSinceMatch() { timeSinceMatch = 0.0f; }
    void ResetTimeSinceGem() { timeSinceGem = 0.0f; }
    void ResetHintClocks();
    void SetTutorialDetail(int32_t detail) { tutorialDetail = detail; }

    // Direct set-up of cells, for tools and tests that lay out a board state
    // without playing up to it (tests set single words through
    // CPlayFieldTestState).
    void PlaceToken(int32_t column, int32_t row, CRefPtr<CCap> cap);
    // The cell's token leaves the token list and the cell is emptied.
    void RemoveTokenAt(int32_t column, int32_t row);

    // Reads.
    int32_t PlayKind() const { return playKind; }
    LevelKind Mode() const { return mode; }
    const float* Origin() const { return origin; }
    const float* BaseOrigin() const { return baseOrigin; }
    int32_t Columns() const { return columns; }
    int32_t Rows() const { return rows; }
    float CellWidth() const { return cellWidth; }
    float CellHeight() const { return cellHeight; }
    float TokenRadius() const { return tokenRadius; }
    const std::vector<std::vector<CRefPtr<CCap>>>& Cells() const { return cells; }
    const CRefPtr<CSoundBank>& SoundBank() const { return soundBank; }
    const CDataFolders* Folders() const { return folders; }
    int32_t InputOpen() const { return inputOpen; }
    int32_t InputLocked() const { return inputLocked; }
    int32_t SelectionCancelled() const { return selectionCancelled; }
    const std::vector<int32_t>& CapsSet() const { return capsSet; }
    float SteelChance() const { return steelChance; }
    int32_t SteelCount() const { return steelCount; }
    float LockChance() const { return lockChance; }
    int32_t LockCount() const { return lockCount; }
    const std::vector<CapPair>& PendingSwaps() const { return pendingSwaps; }
    const std::vector<CapPair>& SwapBacks() const { return swapBacks; }
    int32_t FillPending() const { return fillPending; }
    int32_t FillCounter() const { return fillCounter; }
    const CQuestSave* SavedQuest() const { return savedQuest; }
    int32_t GemsToPlace() const { return gemsToPlace; }
    int32_t GemsToCollect() const { return gemsToCollect; }
    int32_t GemRequest() const { return gemRequest; }
    int32_t GemRequestTarget() const { return gemRequestTarget; }
    int32_t SandFlightEnabled() const { return sandFlightEnabled; }
    int32_t PourIntoSandGlass() const { return pourIntoSandGlass; }
    int32_t ResearchRequested() const { return researchRequested; }
    int32_t GameWord() const { return gameWord; }
    int32_t CascadeCounter() const { return cascadeCounter; }
    float NoMoveTimer() const { return noMoveTimer; }
    const std::vector<std::vector<CSavedCell>>& SavedCells() const { return savedCells; }
    int32_t TutorialMode() const { return tutorialMode; }
    const CRefPtr<CPlayerSettings>& PlayerSettings() const { return playerSettings; }
    TutorialTip TutorialStep() const { return tutorialStep; }
    int32_t TutorialDetail() const { return tutorialDetail; }
    float TutorialTimer() const { return tutorialTimer; }
    int32_t WrongMove() const { return wrongMove; }
    int32_t WrongMoveCount() const { return wrongMoveCount; }
    float TimeSinceMatch() const { return timeSinceMatch; }
    int32_t TutorialColour() const { return tutorialColour; }
    float TimeSinceGem() const { return timeSinceGem; }
    int32_t HardMode() const { return hardMode; }
    int32_t AltSounds() const { return altSounds; }

    // The board's own parts: the grid mirror, the token list and the managers
    // and records it drives, each keeping its own state. The board makes the
    // grid, the token list, the fade panel, the sand glass and the records; the
    // game hands it the managers it shares with the frame and opens the
    // challenges on it.
    CMatchGrid& MatchGrid() { return matchGrid; }
    const CMatchGrid& MatchGrid() const { return matchGrid; }
    CCapList& CapList() { return capList; }
    const CCapList& CapList() const { return capList; }
    const CRefPtr<CCapsManager>& CapsManager() const { return capsManager; }
    const CRefPtr<CFader>& Fader() const { return fader; }
    const CRefPtr<CSandbox>& Sandbox() const { return sandbox; }
    const CRefPtr<CGemsBuffer>& GemsBuffer() const { return gemsBuffer; }
    const CRefPtr<CTerminatorManager>& TerminatorManager() const { return terminatorManager; }
    const CRefPtr<CBonusManager>& BonusManager() const { return bonusManager; }
    const CRefPtr<CParticleSystemsManager>& EffectsA() const { return effectsA; }
    const CRefPtr<CParticleSystemsManager>& EffectsB() const { return effectsB; }
    const CRefPtr<CTokenSelector>& TokenSelector() const { return tokenSelector; }
    CBoardShake& Shake() { return shake; }
    const CBoardShake& Shake() const { return shake; }
    CTotemsManager& Totems() { return totems; }
    const CTotemsManager& Totems() const { return totems; }
    CPopupMessages& Popups() { return popups; }
    const CPopupMessages& Popups() const { return popups; }
    // The score and multiplier pop-ups of the groups the board finishes: off while a move
    // is finished at once, unseen (the points count all the same).
    void ShowGroupPopups(bool shown) { groupPopupsShown = shown; }
    CCounterSet& Counters() { return counters; }
    // The quest's score (the counters' quest totals), points added to it and to the
    // level's own block, and points spent from both (a hint bought).
    int32_t Score() const { return counters.questTotals.GetInt(kCounterScore); }
    void AddScore(int32_t points) { counters.AddToBoth(points, kCounterScore); }
    void SpendScore(int32_t points) { counters.SpendScore(points); }
    const CCounterSet& Counters() const { return counters; }
    CAdviserInterface& Adviser() { return adviser; }
    const CAdviserInterface& Adviser() const { return adviser; }
    const CRefPtr<CLevel>& Level() const { return level; }
    const CRefPtr<CMemoryChallenge>& MemoryChallenge() const { return memoryChallenge; }
    const CRefPtr<CAccuracyChallenge>& AccuracyChallenge() const { return accuracyChallenge; }
    const CRefPtr<CAttentionChallenge>& AttentionChallenge() const { return attentionChallenge; }
    const CRefPtr<CReactionChallenge>& ReactionChallenge() const { return reactionChallenge; }

    // The managers the game shares with the board (and tools and tests that
    // build a board of their own).
    void SetGemsBuffer(CRefPtr<CGemsBuffer> bar) { gemsBuffer = std::move(bar); }
    void SetTerminatorManager(CRefPtr<CTerminatorManager> manager) { terminatorManager = std::move(manager); }
    // The bonuses' owner; the bonuses it makes read the board's geometry that the
    // totems keep.
    void SetBonusManager(CRefPtr<CBonusManager> manager);
    void SetTokenSelector(CRefPtr<CTokenSelector> selector) { tokenSelector = std::move(selector); }
    void SetLevel(CRefPtr<CLevel> loaded) { level = std::move(loaded); }

    // The challenge run on the board in its mode (LevelKind::Memory ..
    // LevelKind::Reaction): the game opens it, and releases it when the run is over.
    void OpenChallenge(CRefPtr<CMemoryChallenge> challenge) { memoryChallenge = std::move(challenge); }
    void OpenChallenge(CRefPtr<CAccuracyChallenge> challenge) { accuracyChallenge = std::move(challenge); }
    void OpenChallenge(CRefPtr<CAttentionChallenge> challenge) { attentionChallenge = std::move(challenge); }
    void OpenChallenge(CRefPtr<CReactionChallenge> challenge) { reactionChallenge = std::move(challenge); }
    void ReleaseChallenge(LevelKind challengeMode);
    // The open challenge of that mode back to its start, for a replay of
    // the run (false when none is open).
    bool ResetChallenge(LevelKind challengeMode);
    // Time is up: an accuracy run's stars fly out; a reaction run's plates
    // fly out and its turn clock starts over.
    void EndAccuracyRun();
    void EndReactionRun();
    // The sand glass's heap falls at that rate (0 stops it), when the glass
    // has a heap.
    void SetSandDrain(double rate);
    // The sand glass's heap stops running: its sand neither drains nor pours out
    // until play opens the input again or the next level starts.
    void StopSandGlass();
    // The sand glass stops its flow (no refill), or is switched off, hidden
    // or fading out at that rate; nothing without a glass.
    void StopSandFlow();
    // A glass pouring out in a frenzy runs alone, `step` seconds a frame, to the pour's
    // end (at most `mostFrames`): empty, the frenzy over and the glass building again;
    // or its refill full, the golden star due (true). The tokens stand as they are.
    bool PourOutAtOnce(float step, int mostFrames);
    void HideSandGlass(float rate);
    // The gem bar hidden, or fading out at that rate; nothing without a bar.
    void HideGemBar(float rate);
    // The gem bar's flare picture.
    void SetGemFlareTexture(CRefPtr<CTexture> flare);

    // The event queue as the game reads it: the queued events (deferred ones
    // last) handed over and the queue emptied; the queue dropped unread when a
    // level ends or a save is loaded; and a read for tools and tests.
    std::vector<CPlayFieldEvent> TakeEvents();
    void ClearEvents() { events.clear(); }
    const std::vector<CPlayFieldEvent>& Events() const { return events; }
    // The tip (and its page) is on screen without its event: the totem
    // level's first page, which the board only records.
    void RecordTip(TutorialTip tip, int32_t page);

private:
    // The sand glass's frenzy on or off: its event, the heap pouring and a shake.
    // The yellow totem and the sand glass turn it on; the glass turns it off.
    void SetFrenzy(bool on);

    // The board's own parts.
    CMatchGrid matchGrid;
    CCapList capList;
    CRefPtr<CCapsManager> capsManager;
    CRefPtr<CFader> fader;
    CRefPtr<CSandbox> sandbox;
    CRefPtr<CGemsBuffer> gemsBuffer;
    CRefPtr<CTerminatorManager> terminatorManager;
    CRefPtr<CBonusManager> bonusManager;
    CRefPtr<CParticleSystemsManager> effectsA;
    CRefPtr<CParticleSystemsManager> effectsB;
    CRefPtr<CTokenSelector> tokenSelector;
    CBoardShake shake;
    CTotemsManager totems;
    CPopupMessages popups;
    bool groupPopupsShown = true;
    CCounterSet counters;
    std::vector<CPlayFieldEvent> events;
    CAdviserInterface adviser;
    CRefPtr<CLevel> level;
    CRefPtr<CMemoryChallenge> memoryChallenge;
    CRefPtr<CAccuracyChallenge> accuracyChallenge;
    CRefPtr<CAttentionChallenge> attentionChallenge;
    CRefPtr<CReactionChallenge> reactionChallenge;

    int32_t playKind = kPlayNormal;
    LevelKind mode = LevelKind::Plain;
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float baseOrigin[3] = {0.0f, 0.0f, 0.0f};
    int32_t columns = 0;
    int32_t rows = 0;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    float tokenRadius = 0.0f;
    std::vector<std::vector<CRefPtr<CCap>>> cells;  // [row][column]
    CRefPtr<CSoundBank> soundBank;
    CRefPtr<CTexture> effectTexture0;
    CRefPtr<CTexture> effectTexture1;
    CRefPtr<CTexture> effectTexture2;
    const CQuestLayout* layout = nullptr;
    const CDataFolders* folders = nullptr;
    const float* sandFillRate = nullptr;
    int32_t inputOpen = 1;
    int32_t inputLocked = 0;
    int32_t selectionCancelled = 0;
    std::vector<int32_t> capsSet;
    float steelChance = 0.0f;
    int32_t steelCount = 0;
    float lockChance = 0.0f;
    int32_t lockCount = 0;
    std::vector<CapPair> pendingSwaps;
    std::vector<CapPair> swapBacks;
    uint32_t swapCount = 0;
    int32_t fillPending = kFillLevel;
    int32_t fillCounter = 0;
    const CQuestSave* savedQuest = nullptr;
    CLevelParams* rules = nullptr;
    int32_t gemsToPlace = 5;
    int32_t gemsToCollect = 5;
    int32_t gemRequest = 0;
    int32_t gemRequestTarget = 8;
    int32_t sandFlightEnabled = 0;
    int32_t pourIntoSandGlass = 0;
    int32_t researchRequested = 0;
    int32_t gameWord = 0;
    int32_t cascadeCounter = 0;
    float noMoveTimer = 0.0f;
    std::vector<std::vector<CSavedCell>> savedCells;
    int32_t tutorialMode = kTutorialStandard;
    CRefPtr<CPlayerSettings> playerSettings;
    TutorialTip tutorialStep = TutorialTip::None;
    int32_t tutorialDetail = 0;
    float tutorialTimer = 0.0f;
    int32_t wrongMove = 0;
    int32_t wrongMoveCount = 0;
    float timeSinceMatch = 0.0f;
    int32_t tutorialColour = 0;
    float timeSinceGem = 0.0f;
    int32_t gameWordA = 0;  // written by the game
    int32_t hardMode = 0;   // the level is played at the hard difficulty
    int32_t gameWordB = 0;  // written by the game
    int32_t gameWordC = 0;
    int32_t gameWordD = 0;
    // The player's choice of the short terminator sounds, copied in by the
    // game; bonuses and totems hand it to the terminators they spawn.
    int32_t altSounds = 0;

    // Totem effects: the live token of a cell on the board (or none), tokens
    // in board order, their screen points and cells, k of them at random in
    // board order, and the green totem's fire.
    CRefPtr<CCap> LiveTokenAt(int32_t column, int32_t row) const;
    std::vector<CRefPtr<CCap>> CollectTokens(bool (*wanted)(const CCap&)) const;
    void PointsAndCells(const std::vector<CRefPtr<CCap>>& caps, std::vector<Vec3>& points,
                        std::vector<CCellPos>& where) const;
    static std::vector<CRefPtr<CCap>> ChooseTargets(const std::vector<CRefPtr<CCap>>& candidates, int32_t k);
    void ApplyGreenFire(int32_t level, int32_t charge);
    // One totem request each; the blue and white ones say whether they struck
    // a token, and where, for the one sound of the frame.
    void ApplyGreenTotem(const TotemCellRecord& record);
    void ApplyYellowTotem(const TotemCellRecord& record);
    void ApplyRedTotem(const TotemCellRecord& record);
    bool ApplyBlueTotem(const TotemCellRecord& record, float& struckX);
    bool ApplyWhiteTotem(const TotemCellRecord& record, float& paintedX);
    void ApplyVioletTotem(const TotemCellRecord& record);
    // One token on its way off the board, ten rows below its cell.
    void SendOffBoard(const CRefPtr<CCap>& cap, int32_t column, int32_t row);
    // Every token on its way off the board, every cell emptied.
    void SendEveryTokenOff();
    float Gravity() const;
    float BounceRatio() const;
    float SwapTime() const;
    int32_t DrawColour(int32_t& steel) const;
    void StartFall(const CRefPtr<CCap>& cap, int32_t column, int32_t row, bool bounce);
    // The refill's steps. The colours of the new tokens come from the level
    // layout, a quest save, the cells a shuffle kept, or the random draw.
    enum class FillSource { Random, Level, QuestSave, SavedCells };
    // The new tokens in the order they are made, each ordinary one with its
    // number (steel -1), and the sorted numbers of those that carry gems.
    struct NewTokenPlan {
        std::vector<CCellPos> cells;
        std::vector<int32_t> ordinaryNumber;
        int32_t ordinaryCount = 0;
        std::vector<int32_t> gems;
    };
    FillSource CurrentFillSource() const;
    void DropTokensIntoGaps();
    // Counts steel and locked tokens; false when no cell is empty.
    bool CountBoardTokens(int32_t& steel, int32_t& locks) const;
    NewTokenPlan NumberNewTokens() const;
    bool SourceHasGem(FillSource source, CCellPos cell) const;
    void ChooseSourceGems(FillSource source, NewTokenPlan& plan);
    void RollGems(NewTokenPlan& plan);
    int32_t SourceLockCount(FillSource source, int32_t column, int32_t row) const;
    int32_t SourceFixed(FillSource source, int32_t column, int32_t row) const;
    void DropInNewTokens(FillSource source, const NewTokenPlan& plan);
    CRefPtr<CCap> MakeNewToken(FillSource source, int32_t column, int32_t row, Vec3 start, bool marked);
    bool SourceBonus(FillSource source, const CCap& cap, int32_t column, int32_t row, int32_t& kind,
                     int32_t& bonusLevel) const;
    void PlaceSourceBonuses(FillSource source);
    void RestoreSavedTotems();
    void WriteTokenValues();
    void FillValuesFromSave();
    void RollValues(int32_t checkLines, int32_t checkMoves, int32_t steelOnBoard, int32_t locksOnBoard,
                    bool fromSavedCells);
    static void ShuffleColours(std::vector<int32_t>& colours, bool keepFirst);
    // The level layout's colours: groups dealt, letters permuted, one cell's value.
    std::vector<std::vector<int32_t>> DealColourGroups() const;
    std::vector<int32_t> PermuteColours();
    int32_t LayoutValue(char ch, const std::vector<int32_t>& permutation,
                        const std::vector<std::vector<int32_t>>& groups, int32_t& steel) const;
    void RemoveToken(const CRefPtr<CCap>& cap, CTerminator* terminator, int32_t mode);
    // What a bonus does as it goes off, for the kinds with more than a sound.
    void SendGemToBar(CBonus& bonus);
    void CollectGem(int32_t colour);
    void StrikeSolidarity(CBonus& bonus);
    void RemoveBlockAround(int32_t column, int32_t row);
    void SendSwapping(const CRefPtr<CCap>& cap, int32_t column, int32_t row, float midZ);
    int32_t MatchedMoveColour(const CRefPtr<CCap>& selected, bool& colourFound) const;
    // Both drops of every token off the board: the level-won one (with its
    // event) and the quiet one before a saved quest is laid out again.
    enum class DropKind { LevelWon, Quiet };
    void DropEveryToken(DropKind kind);
    void PlaceWithShake(float dt);
    void HandleArrivals(float dt, float mouseX, float mouseY);
    void RunSandGlass(float dt);
    void ScoreFinishedGroups();
    bool HasFallingToken() const;
    void SettleAndRefill();
    void TestForMoves(float dt);
    // The running challenge's frame and the events its result asks for.
    void UpdateChallenge(float dt);
    void PushChallengeScore(int32_t points, float x, float y);
    // One plate's token breaks up into pieces (a grid of cuts x cuts, at most
    // maxPieces live), its sand flies off with a dust trail and is poured into
    // the sand glass, and it leaves the challenge's sprite group.
    void ShatterPlate(const CRefPtr<CCapSprite>& plate, float amount, CCapSpriteGroup* group, int32_t cuts,
                      int32_t maxPieces);
    void CrackPlate(const CCapSprite& plate, int32_t cuts, int32_t maxPieces);
};
