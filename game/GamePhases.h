// The steps of the game's timed sequences: one set of phase names per state or
// sub-state. The game object's phase word holds one of them; negative phases are
// waiting steps. The values are the game's own (scripted runs and the input handlers
// compare them), so each sequence keeps its numbers and only gains names.
#pragma once

#include <cstdint>
#include <type_traits>

// The pictures shown before Init (the splash phase word).
enum class SplashPhase : int32_t
{
    FirstFadeIn = 0,
    FirstHold = 1,
    FirstFadeOut = 2,
    SecondFadeIn = 3,
    SecondHold = 4,
    SecondFadeOut = 5,
};

// The start-up state: the logo groups of the "Splash" form. From FirstGroup on the
// phase is group * kLogoGroupStride + the step within the group (LogoGroupPhase).
enum class StartupPhase : int32_t
{
    StartFirstGroup = 0,
    DropLoadingPicture = 3,  // the first bloom is done: the loading picture leaves
    ToFirstGroup = 4,
    FirstGroup = 10,
};

// The steps within one logo group of the start-up state.
enum class LogoGroupStep : int32_t
{
    GroupHold = 0,
    GroupFadeOut = 1,
    GroupBloom = 2,
};

constexpr int32_t kLogoGroupStride = 10;

constexpr StartupPhase LogoGroupPhase(int32_t group, LogoGroupStep step)
{
    return StartupPhase(group * kLogoGroupStride + int32_t(step));
}

constexpr int32_t LogoGroupOf(StartupPhase phase)
{
    return int32_t(phase) / kLogoGroupStride;
}

constexpr LogoGroupStep LogoGroupStepOf(StartupPhase phase)
{
    return LogoGroupStep(int32_t(phase) % kLogoGroupStride);
}

// The level-intro state and the level-intro sub-state (the latter starts at ShowTitle).
enum class LevelIntroPhase : int32_t
{
    LoadIntroPicture = -10,
    IntroPictureLoaded = -9,
    ShowIntroPages = -8,
    IntroPagesShown = -7,  // waits for the player to page through
    IntroClosing = -6,     // waits for the "Intro" form to fade out
    ShowTitle = 0,
    HideTitle = 1,
    StartPlay = 2,
};

// The special-level intro state: a short wait, then the shop.
enum class SpecialIntroPhase : int32_t
{
    Wait = 0,
    OpenShop = 1,
};

// The quest-end state.
enum class QuestEndPhase : int32_t
{
    ShowWin = 0,
    WinShown = 3,         // waits for the player's click (the trophies screen opens)
    ClearBoard = 4,       // the trophies screen has closed
    SettleFrame1 = 5,
    SettleFrame2 = 6,
    BackToMenus = 7,
    TrophiesShown = 10,   // waits for the trophies screen to close
};

// Sub-state level complete.
enum class LevelCompletePhase : int32_t
{
    HideTitle = 0,
    ShowResults = 1,
    EnterStatistics = 2,
};

// Sub-state statistics: the rows of the level's results come up one by one.
enum class StatisticsPhase : int32_t
{
    RevealHeader = 0,
    PauseAfterHeader = 1,
    RevealScore = 2,
    PauseAfterScore = 3,
    StartTimeBonus = 4,
    CountTimeBonus = 5,
    PauseAfterTimeBonus = 6,
    RevealTimeRow = 7,
    PauseAfterTimeRow = 8,
    RevealBestScore = 9,
    HoldNewBestScore = 10,
    PauseAfterBestScore = 11,
    RevealBestTime = 12,
    HoldNewBestTime = 13,
    PauseAfterBestTime = 14,
    RevealLastRow = 15,
    PauseAfterLastRow = 16,
    PauseBeforeColumns = 17,
    RevealColumnsFirst = 18,  // one step per line of the three columns
    RevealColumnsLast = 21,
    Done = 22,                // everything shown: the player goes on
};

// Sub-state after the level: the map, then the newspaper or the shop.
enum class AfterLevelPhase : int32_t
{
    HideTitle = 0,
    Settle = 1,
    WaitForPlayer = 10,
    ChooseNextScreen = 11,  // set by the player's click
    OpenShop = 12,
    OpenNewspaper = 13,
    NewspaperShown = 14,    // waits for the player's click
    CloseNewspaper = 15,
};

// Sub-state map: the flag walks to the next level's spot, then waits for the player.
enum class MapPhase : int32_t
{
    MoveFlag = 0,
    FlagArrived = 1,
};

// Sub-state challenge: the bonus level's screen from its opener to the map.
enum class ChallengePhase : int32_t
{
    ShowRules = -10,        // the rules' message box, for players who keep the tutorial on
    RulesOpening = -9,
    RulesShown = -8,        // waits for the player to close the box
    RulesClosed = -7,
    Begin = 0,
    Settle = 1,
    ShowForm = 2,
    StartPlay = 3,
    Play = 4,               // the clock runs; the verdict moves on
    Lost = 9,
    Won = 10,               // waits for the star award
    ResetChallenge = 11,    // the star award of a won challenge has ended
    SettleFrame1 = 12,
    SettleFrame2 = 13,
    Release = 14,
    ShowTrophies = 20,      // opens the trophies screen after a moment
    TrophiesShown = 21,     // waits for the trophies screen to close
};

// Sub-state quest left.
enum class QuestLeftPhase : int32_t
{
    HidePanels = 0,
    ClearBoard = 1,
    SettleFrame1 = 2,
    SettleFrame2 = 3,
    BackToMenus = 4,
};

// Sub-state life lost.
enum class LifeLostPhase : int32_t
{
    HidePanels = 0,
    MessageShown = 1,  // waits for the player's answer
    Retry = 3,
    Restarting = 4,    // the retry start moves on to OpenShop
    OpenShop = 5,
};

// Sub-state game over.
enum class GameOverPhase : int32_t
{
    HidePanels = 0,
    MessageShown = 1,  // waits for the player's answer
    ClearBoard = 3,
    SettleFrame1 = 4,
    SettleFrame2 = 5,
    SubmitScore = 6,
};

// Sub-states that have no steps of their own rest at their start.
enum class RestPhase : int32_t
{
    Start = 0,
};
constexpr RestPhase kPhaseStart = RestPhase::Start;

// The sequences the game's phase word may hold.
template <class Phase>
struct IsPhaseSequence : std::false_type
{
};
template <> struct IsPhaseSequence<StartupPhase> : std::true_type {};
template <> struct IsPhaseSequence<LevelIntroPhase> : std::true_type {};
template <> struct IsPhaseSequence<SpecialIntroPhase> : std::true_type {};
template <> struct IsPhaseSequence<QuestEndPhase> : std::true_type {};
template <> struct IsPhaseSequence<LevelCompletePhase> : std::true_type {};
template <> struct IsPhaseSequence<StatisticsPhase> : std::true_type {};
template <> struct IsPhaseSequence<AfterLevelPhase> : std::true_type {};
template <> struct IsPhaseSequence<MapPhase> : std::true_type {};
template <> struct IsPhaseSequence<ChallengePhase> : std::true_type {};
template <> struct IsPhaseSequence<QuestLeftPhase> : std::true_type {};
template <> struct IsPhaseSequence<LifeLostPhase> : std::true_type {};
template <> struct IsPhaseSequence<GameOverPhase> : std::true_type {};
template <> struct IsPhaseSequence<RestPhase> : std::true_type {};

// The phase that follows the given one in its sequence.
template <class Phase>
constexpr Phase PhaseAfter(Phase phase)
{
    static_assert(IsPhaseSequence<Phase>::value, "not a phase of a game sequence");
    return Phase(int32_t(phase) + 1);
}

// The game's phase word: one word serves every sequence, but it is only set and read
// as a phase of a named sequence, so a plain number or a non-phase enum does not
// compile, and a step handler that reads the word as its own sequence cannot compare
// it with another sequence's phase.
class CPhaseWord
{
public:
    // A word that holds the given phase.
    template <class Phase>
    static CPhaseWord Of(Phase phase)
    {
        CPhaseWord word;
        word.Set(phase);
        return word;
    }
    template <class Phase>
    void Set(Phase phase)
    {
        static_assert(IsPhaseSequence<Phase>::value, "not a phase of a game sequence");
        word = int32_t(phase);
    }
    template <class Phase>
    bool Is(Phase phase) const
    {
        static_assert(IsPhaseSequence<Phase>::value, "not a phase of a game sequence");
        return word == int32_t(phase);
    }
    // The word read as a phase of the given sequence.
    template <class Phase>
    Phase As() const
    {
        static_assert(IsPhaseSequence<Phase>::value, "not a phase of a game sequence");
        return Phase(word);
    }
    // Negative phases are waiting steps; some step machines count them up one a frame.
    bool Waiting() const { return word < 0; }
    void CountUpWaiting()
    {
        if (word < 0)
            ++word;
    }
    // The bare number, for the log.
    int32_t Number() const { return word; }
    bool operator==(const CPhaseWord& other) const { return word == other.word; }

private:
    int32_t word = 0;
};
