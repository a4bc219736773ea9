// The bonus levels: the four challenge openers, the challenge screen's steps
// from the rules to the verdict and back to the map, the challenge events of
// the board (a success, the end of a round, a prompt), the clicks and stops the
// player gives a running challenge, and putting a challenge back to rest.
#include "game/Game.h"
#include "engine/StringIds.h"

#include <algorithm>
#include <cstdio>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "board/CapsManager.h"
#include "challenges/AccuracyChallenge.h"
#include "challenges/AttentionChallenge.h"
#include "challenges/MemoryChallenge.h"
#include "challenges/ReactionChallenge.h"
#include "effects/Sandbox.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "hud/LossEffect.h"
#include "hud/StarEffect.h"
#include "saves/Profiles.h"
#include "screens/Interface.h"
#include "screens/Shop.h"

namespace
{

// The rules' message box shows its Start button.
const int kLayoutRules = 4;

// Pop-up colours of the challenge screen.
const int kStyleAnnounce = 0;
// Used for the accuracy challenge's opening call and the attention challenge's "where" question;
// kStyleAnnounce carries right answers and catches.
const int kStyleCall = 1;
// Used for a wrong attention pick and the reaction challenge's miss-and-penalty note.
const int kStyleMiss = 3;

// How long the challenge's messages stay: a result, the accuracy challenge's call
// and the attention challenge's question; a reaction miss stays for a share of the
// challenge's wait after it.
const float kResultMessageTime = 0.75f;
const float kClickThemAllTime = 0.5f;
const float kWhereMessageTime = 1.0f;
// With an afterMissWait of 2 seconds, the reaction miss note stays for 0.6 × 2 = 1.2 seconds.
const float kMissShareOfWait = 0.6f;

// The first clock warning and the value SetChallengeClock rearms nextWarning to; RunChallengeClock
// compares nextWarning with it to switch to the 5-second warning.
const float kWarningTime = 10.0f;
// The fade time in seconds for every form fade here except the trophies form, which fades over 5
// seconds.
const float kFormFade = 2.0f;
// The memory, attention and reaction openers switch the token looks to the challenge set, and
// ResetRunningChallenge switches them back for those three kinds only.
const int32_t kCapsSetNormal = 0;
const int32_t kCapsSetChallenge = 1;
// The attention challenge gives ten tries; the memory challenge three rounds.
const int32_t kAttentionTries = 10;
// These counts also bound StartNextChallengeRound and label the titles as round or try n of this
// count.
const int32_t kMemoryRounds = 3;

// The schedule's kinds of bonus level.
const int32_t kScheduleMemory = 1;
const int32_t kScheduleAccuracy = 2;
const int32_t kScheduleAttention = 3;
// OpenChallengeOfLevel treats any other value from GetChallengeForLevel as a level with no bonus
// level.
const int32_t kScheduleReaction = 4;

// The Blinker form's three "Stop!" widgets.
const int kFirstStopWidget = 2;
const int kLastStopWidget = 4;
// The Thimbles form's prompt.
const int kPromptWidget = 3;

// What each challenge kind shows: the form faded in by ShowChallengeForm and out on release or
// reset, and the string ids the rules' message box reads.
struct ChallengeLook
{
    FormId form;
    int title;  // string ids of the rules' caption and text
    int help;
};

// Only Memory, Accuracy and Attention have their own case, so Reaction and any other kind get the
// Blinker look.
ChallengeLook LookOf(LevelKind kind)
{
    switch (kind)
    {
    case LevelKind::Memory:
        return {FormId::Memory, 50, 46};
    case LevelKind::Accuracy:
        return {FormId::Arcade, 49, 45};
    case LevelKind::Attention:
        return {FormId::Thimbles, 52, 48};
    default:
        return {FormId::Blinker, 51, 47};
    }
}

// A plate challenge made for the board's slot: its sounds, the token looks
// and the board's cells to lay its plates on.
template <class Challenge>
Challenge& MakePlateChallenge(CPlayField& field, const CRefPtr<CSoundBank>& sounds, const CRefPtr<CCapsManager>& caps)
{
    // The board's OpenChallenge is handed the new challenge before its sounds, token looks and
    // area are set, and the openers then set their counters through the returned reference.
    const CRefPtr<Challenge> made(new Challenge);
    field.OpenChallenge(made);
    Challenge& c = *made;
    c.soundBank = sounds;
    c.SetCapsManager(caps);
    // The origin's three coordinates come first, then the cell width and height, passed twice as
    // both size pairs.
    c.SetArea(field.Origin()[0], field.Origin()[1], field.Origin()[2], field.CellWidth(), field.CellHeight(), field.CellWidth(),
              field.CellHeight());
    return c;
}

// Reads a string id through a 256-byte buffer that starts empty; longer text is bounded by the
// size passed with it.
std::string Text(int id)
{
    char text[256] = "";
    GetStringById(id, text, sizeof(text));
    return text;
}

}  // namespace

// GetChallengeForLevel fills number and tier for the level in levelParams and returns the schedule
// kind that picks the opener; the result is 1 after an opener runs and 0 otherwise, with number
// and tier unused.
int CGame::OpenChallengeOfLevel()
{
    int32_t number = 0, tier = 0;
    switch (GetChallengeForLevel(levelParams.level, number, tier))
    {
    case kScheduleMemory:
        OpenMemoryChallenge(number, tier);
        return 1;
    case kScheduleAccuracy:
        OpenAccuracyChallenge(number, tier);
        return 1;
    case kScheduleAttention:
        OpenAttentionChallenge(number, tier);
        return 1;
    case kScheduleReaction:
        OpenReactionChallenge(number, tier);
        return 1;
    default:
        return 0;
    }
}

// challenge.time keeps the full time as the gauge's denominator, the level clock starts from it,
// warnings are rearmed at 10 seconds and the gauge is set full.
void CGame::SetChallengeClock(float seconds)
{
    challenge.time = seconds;
    levelClock.remainingTime = seconds;
    levelClock.nextWarning = kWarningTime;
    if (ui)
        ui->SetGaugeTarget(1.0f);
}

// The shared last step of each opener: quest.levelKind is the kind every later step switches on,
// and the sand heap is reset because GiveChallengeVerdict waits while it still holds pouring
// portions.
void CGame::EnterChallenge(LevelKind kind)
{
    CPlayField& field = *board;
    field.SetMode(kind);
    quest.levelKind = kind;
    if (field.Sandbox() && field.Sandbox()->heap)
        field.Sandbox()->heap->Reset();
    // The player's totems stay on their plinth beside the board, as the HUD stays;
    // they go with the bonus level's screen.
    flow.EnterSubState(kSubStateChallenge, ChallengePhase::Begin);
    if (music)
        music->RequestTrack(CMusic::kTrackBonusLevel);
}

// Title reads round 1 of 3 and the clock comes from the tier; round starts at 1 and collected at 0
// for StartNextChallengeRound and IsChallengeWon to count from.
void CGame::OpenMemoryChallenge(int number, int tier)
{
    challenge.number = number;
    challenge.tier = tier;
    if (caps)
        caps->SwitchTextureSet(kCapsSetChallenge);
    ui->SetChallengeTitle1(number, 1, kMemoryRounds);
    SetChallengeClock(GetChallenge1Time(tier));
    CPlayField& field = *board;
    field.SetMode(LevelKind::Memory);
    CMemoryChallenge& m = MakePlateChallenge<CMemoryChallenge>(field, soundBank, caps);
    m.round = 1;
    m.collected = 0;
    EnterChallenge(LevelKind::Memory);
}

// No token-look switch here, which matches ResetRunningChallenge leaving the looks alone for this
// kind.
void CGame::OpenAccuracyChallenge(int number, int tier)
{
    challenge.number = number;
    challenge.tier = tier;
    ui->SetChallengeTitle2(number);
    SetChallengeClock(GetChallenge2Time(tier));
    CPlayField& field = *board;
    field.SetMode(LevelKind::Accuracy);
    field.OpenChallenge(CRefPtr<CAccuracyChallenge>(new CAccuracyChallenge));
    CAccuracyChallenge& a = *field.AccuracyChallenge();
    a.SetResources(spriteLists[2], particles[2], screenTextures[kTexBigStar], effectTextures[kTexStarParticle]);
    a.soundBank = soundBank;
    // The caught stars line up in the frenzy bar over the sand glass.
    float glassX = questLayout.sandboxX, glassY = questLayout.sandboxY;
    if (field.Sandbox())
        glassX = field.Sandbox()->area.x, glassY = field.Sandbox()->area.y;
    // The stars are placed at one less than the board's origin z.
    const float z = field.Origin()[2] - 1.0f;
    // The bar's first element sits at the glass x plus frenzyBarShift[0] and glass y minus
    // frenzyBarShift[1], with the layout's element size and count.
    a.SetStarParams(512.0f, 200.0f, z, 640.0f, 500.0f, glassX + questLayout.frenzyBarShift[0],
                    glassY - questLayout.frenzyBarShift[1], z, questLayout.frenzyBarElementSize[0],
                    questLayout.frenzyBarElementSize[1], questLayout.frenzyBarCount);
    EnterChallenge(LevelKind::Accuracy);
}

void CGame::OpenAttentionChallenge(int number, int tier)
{
    // The attention challenge has no clock: time and warning stay as they were.
    challenge.number = number;
    challenge.tier = tier;
    if (caps)
        caps->SwitchTextureSet(kCapsSetChallenge);
    ui->SetChallengeTitle3(number, 1, kAttentionTries);
    CPlayField& field = *board;
    field.SetMode(LevelKind::Attention);
    // tryNumber starts at 1 to match StartRound(1, tier) in StartChallengePlay, and
    // StartNextChallengeRound counts it up to kAttentionTries.
    CAttentionChallenge& a = MakePlateChallenge<CAttentionChallenge>(field, soundBank, caps);
    a.tryNumber = 1;
    a.rightAnswers = 0;
    EnterChallenge(LevelKind::Attention);
}

void CGame::OpenReactionChallenge(int number, int tier)
{
    challenge.number = number;
    challenge.tier = tier;
    if (caps)
        caps->SwitchTextureSet(kCapsSetChallenge);
    ui->SetChallengeTitle4(number);
    SetChallengeClock(GetChallenge4Time(tier));
    CPlayField& field = *board;
    field.SetMode(LevelKind::Reaction);
    CReactionChallenge& r = MakePlateChallenge<CReactionChallenge>(field, soundBank, caps);
    r.catches = 0;
    // The catch count IsChallengeWon compares catches against, set by the tier.
    r.target = GetChallenge4Count(tier);
    EnterChallenge(LevelKind::Reaction);
}

// The flow is ticked first, so StateTimer includes this frame. Begin, Settle, ResetChallenge and
// the two settle frames last one frame each and move on to PhaseAfter(step); ResetChallenge also
// resets the running challenge on its way. The waiting steps move on after 0.5 seconds of
// StateTimer, Lost after 2. Steps with no case, such as RulesShown and Won, do nothing here.
void CGame::UpdateChallengeScreen(float dt)
{
    flow.Tick(dt);
    const ChallengePhase step = flow.Phase().As<ChallengePhase>();
    switch (step)
    {
    case ChallengePhase::Begin:
    case ChallengePhase::Settle:
    case ChallengePhase::ResetChallenge:
    case ChallengePhase::SettleFrame1:
    case ChallengePhase::SettleFrame2:
        if (step == ChallengePhase::ResetChallenge)
            ResetRunningChallenge();
        return NextPhase(PhaseAfter(step));
    case ChallengePhase::ShowForm:
        return ShowChallengeForm();
    case ChallengePhase::ShowRules:
        if (flow.StateTimer() >= 0.5f)
            ShowChallengeRules();
        return;
    case ChallengePhase::RulesOpening:
        if (flow.StateTimer() >= 0.5f)
            NextPhase(ChallengePhase::RulesShown);
        return;
    case ChallengePhase::RulesClosed:
        if (flow.StateTimer() >= 0.5f)
        {
            // Reactivates the quest HUD form that ShowChallengeRules deactivated while the rules'
            // box was up.
            if (CRefPtr<CKMForm> hud = ui->Form(FormId::Quest))
                hud->SetActive(1);
            NextPhase(ChallengePhase::StartPlay);
        }
        return;
    case ChallengePhase::StartPlay:
        if (flow.StateTimer() >= 0.5f)
            StartChallengePlay();
        return;
    case ChallengePhase::Play:
        return RunChallengeClock(dt);
    // Lost holds for two seconds of StateTimer, then moves to ResetChallenge.
    case ChallengePhase::Lost:
        if (flow.StateTimer() >= 2.0f)
            NextPhase(ChallengePhase::ResetChallenge);
        return;
    case ChallengePhase::Release:
        return ReleaseChallenge();
    default:
        return;
    }
}

// Runs once, on the frame it is reached: the statistics form is swapped for the kind's form and
// the board's panels are shown. Only a player with questTutorial set sees the rules; without that,
// or with no player, it goes straight to StartPlay.
void CGame::ShowChallengeForm()
{
    if (soundBank)
        soundBank->Play(soundBank->NewLevel, 0, 0);
    ui->FadeOutForm(ui->Form(FormId::Statistics), kFormFade);
    ui->FadeInForm(ui->Form(LookOf(quest.levelKind).form), kFormFade);
    board->ShowPanels(1, 1, kFormFade);
    NextPhase(player && player->questTutorial ? ChallengePhase::ShowRules : ChallengePhase::StartPlay);
}

// The message box gets layout 4 and the command id kMessageChallengeRules; the quest HUD stays
// inactive until RulesClosed.
void CGame::ShowChallengeRules()
{
    const ChallengeLook look = LookOf(quest.levelKind);
    ui->SetMessageBox(Text(look.title).c_str(), Text(look.help).c_str(), kLayoutRules, kMessageChallengeRules);
    if (CRefPtr<CKMForm> hud = ui->Form(FormId::Quest))
        hud->SetActive(0);
    ui->FadeInForm(ui->Form(FormId::MsgBox), kFormFade);
    NextPhase(ChallengePhase::RulesOpening);
}

// Each branch also needs the board to hold that challenge; with none, the step still moves to
// Play. The first memory round is 3 × tier − 2, so tier 1 starts at round 1 and tier 3 at round 7.
void CGame::StartChallengePlay()
{
    CPlayField& field = *board;
    if (quest.levelKind == LevelKind::Memory && field.MemoryChallenge())
        field.MemoryChallenge()->StartRound(3 * challenge.tier - 2);
    else if (quest.levelKind == LevelKind::Accuracy && field.AccuracyChallenge())
    {
        field.AccuracyChallenge()->Start(challenge.tier);
        ShowChallengeMessage(kStringClickThemAll, kStyleCall, kClickThemAllTime);
    }
    else if (quest.levelKind == LevelKind::Attention && field.AttentionChallenge())
        field.AttentionChallenge()->StartRound(1, challenge.tier);
    else if (quest.levelKind == LevelKind::Reaction && field.ReactionChallenge())
        field.ReactionChallenge()->Start(challenge.tier);
    NextPhase(ChallengePhase::Play);
}

// The clock stands still while the board's input is locked, and never runs for the attention
// challenge. The gauge is remaining over full time, or 0 when the full time is 0.
void CGame::RunChallengeClock(float dt)
{
    CPlayField& field = *board;
    if (field.InputLocked() || quest.levelKind == LevelKind::Attention)
        return;
    levelClock.remainingTime = std::max(0.0f, levelClock.remainingTime - dt);
    ui->SetGaugeTarget(challenge.time > 0.0f ? levelClock.remainingTime / challenge.time : 0.0f);
    if (levelClock.remainingTime <= levelClock.nextWarning)
    {
        // Warnings at 10 and 5 seconds, then every second.
        ui->SetWarningPulse(1);
        // From 10 the next warning is 5, and from any other it drops by one: 10, 5, 4, 3, 2, 1, 0.
        // Only one step is taken per frame, so a long frame that passes several thresholds catches
        // up over the next frames.
        levelClock.nextWarning = levelClock.nextWarning == kWarningTime ? 5.0f : levelClock.nextWarning - 1.0f;
    }
    // Time-up is checked on every Play frame while the clock shows 0, which is how a challenge
    // still judging a pick or a stop gets ended later.
    if (levelClock.remainingTime <= 0.0f)
        EndChallengeAtTimeUp();
}

void CGame::EndChallengeAtTimeUp()
{
    // Only a challenge at play ends here; one busy judging a pick or a stop
    // finishes that first and is ended on a later frame.
    CPlayField& field = *board;
    // The memory challenge is not ended directly: its round is collected as on a success.
    if (quest.levelKind == LevelKind::Memory && field.MemoryChallenge() &&
        field.MemoryChallenge()->state == CMemoryChallenge::kWaiting)
        CollectMemoryRound();
    else if (quest.levelKind == LevelKind::Accuracy && field.AccuracyChallenge() &&
             field.AccuracyChallenge()->state == CAccuracyChallenge::kRunning)
        field.EndAccuracyRun();
    else if (quest.levelKind == LevelKind::Reaction && field.ReactionChallenge() &&
             field.ReactionChallenge()->state == CReactionChallenge::kTurning)
    {
        field.EndReactionRun();
        ShowStopButtons(0);
    }
}

// A missing widget is skipped.
void CGame::ShowStopButtons(int show)
{
    for (int n = kFirstStopWidget; n <= kLastStopWidget; ++n)
        if (CRefPtr<CKMWindow> w = ui->Widget(FormId::Blinker, n))
            w->SetVisible(show);
}

// The popup handle filled in by AddMessage is dropped; each message stands at the layout's combo
// message position.
void CGame::ShowChallengeMessage(const std::string& text, int style, float displayTime)
{
    CRefPtr<CPopupMessage> message;
    board->Popups().AddMessage(message, text.c_str(), 1.0f, style, questLayout.comboMessagePos[0],
                               questLayout.comboMessagePos[1], questLayout.comboMessagePos[2], displayTime);
}

void CGame::ShowChallengeMessage(int text, int style, float displayTime)
{
    ShowChallengeMessage(Text(text), style, displayTime);
}

// A round's end goes to the success handler. A challenge's end starts the next round or try when
// there is one, and gives the verdict when there is none. A miss goes to the prompt with its
// argument.
void CGame::HandleChallengeEvent(const CPlayFieldEvent& event)
{
    if (event.code == kEventRoundEnded)
        ChallengeSucceeded();
    else if (event.code == kEventChallengeEnded && !StartNextChallengeRound())
        GiveChallengeVerdict();
    else if (event.code == kEventChallengeMissed)
        ChallengePrompt(event.arg);
}

// The accuracy challenge has no branch here, because its stars are scored in ChallengeClick. For
// attention, a round's end counts as right only when the chosen plate is the token plate.
void CGame::ChallengeSucceeded()
{
    CPlayField& field = *board;
    if (quest.levelKind == LevelKind::Memory)
        CollectMemoryRound();
    else if (quest.levelKind == LevelKind::Attention && field.AttentionChallenge())
    {
        CAttentionChallenge& a = *field.AttentionChallenge();
        if (CRefPtr<CKMWindow> prompt = ui->Widget(FormId::Thimbles, kPromptWidget))
            prompt->SetVisible(0);
        if (a.chosenPlate == CAttentionChallenge::kTokenPlate)
        {
            a.rightAnswers += 1;
            // Each right answer pays out GetRateA(tier) through the board's effects, and the
            // plates fly off.
            field.SpawnEventEffects2(GetRateA(challenge.tier));
            ShowChallengeMessage(kStringRight, kStyleAnnounce, kResultMessageTime);
            a.FlyOutPlates();
        }
        else
        {
            ShowChallengeMessage(kStringMiss, kStyleMiss, kResultMessageTime);
            if (soundBank)
                soundBank->Play(soundBank->Wrong, 0, 0);
        }
    }
    else if (quest.levelKind == LevelKind::Reaction)
    {
        field.SpawnEventEffects3(GetRateB(challenge.tier));
        ShowChallengeMessage(kStringCatch, kStyleAnnounce, kResultMessageTime);
    }
}

void CGame::CollectMemoryRound()
{
    // The round's found tokens shatter into the sand glass; the plates left
    // fly off.
    CPlayField& field = *board;
    field.SpawnEventEffects1(GetProgressStepFraction(challenge.tier));
    if (field.MemoryChallenge())
        field.MemoryChallenge()->FlyOutCaps();
}

// Memory ends after round 3 or once time is out. Tier 2 traced: after round 1, the title shows 2
// of 3 and StartRound(3·2 + 1 − 2 = 5) runs; after round 2, StartRound(6); after round 3, 0 comes
// back. Attention ends after try 10, and the other kinds always return 0.
int CGame::StartNextChallengeRound()
{
    CPlayField& field = *board;
    if (quest.levelKind == LevelKind::Memory && field.MemoryChallenge())
    {
        CMemoryChallenge& m = *field.MemoryChallenge();
        if (m.round >= kMemoryRounds || levelClock.remainingTime <= 0.0f)
            return 0;
        ui->SetChallengeTitle1(challenge.number, m.round + 1, kMemoryRounds);
        m.StartRound(3 * challenge.tier + m.round - 2);
        m.round += 1;
        return 1;
    }
    if (quest.levelKind == LevelKind::Attention && field.AttentionChallenge())
    {
        CAttentionChallenge& a = *field.AttentionChallenge();
        if (a.tryNumber >= kAttentionTries)
            return 0;
        ui->SetChallengeTitle3(challenge.number, a.tryNumber + 1, kAttentionTries);
        a.StartRound(a.tryNumber + 1, challenge.tier);
        a.tryNumber += 1;
        return 1;
    }
    return 0;
}

// which 1 is the attention challenge's question and shows the prompt widget; which 2 is a reaction
// miss. Any other value does nothing.
void CGame::ChallengePrompt(int32_t which)
{
    CPlayField& field = *board;
    if (which == 1)
    {
        if (CRefPtr<CKMWindow> prompt = ui->Widget(FormId::Thimbles, kPromptWidget))
            prompt->SetVisible(1);
        ShowChallengeMessage(kStringWhere, kStyleCall, kWhereMessageTime);
    }
    else if (which == 2 && field.ReactionChallenge())
    {
        ShowChallengeMessage(Text(kStringMiss) + ". " + Text(kStringPenalty), kStyleMiss,
                             kMissShareOfWait * field.ReactionChallenge()->afterMissWait);
        // The penalty comes off the clock, clamped at 0; reaching 0 ends the run through
        // RunChallengeClock on a later Play frame.
        levelClock.remainingTime = std::max(0.0f, levelClock.remainingTime - field.ReactionChallenge()->penalty);
        ui->SetGaugeTarget(challenge.time > 0.0f ? levelClock.remainingTime / challenge.time : 0.0f);
    }
}

// A challenge is won once its counter reaches its goal; the result is 0 when the board lacks the
// challenge for the kind, or for any other kind.
int CGame::IsChallengeWon() const
{
    const CPlayField& field = *board;
    switch (quest.levelKind)
    {
    case LevelKind::Memory:
        return field.MemoryChallenge() && field.MemoryChallenge()->collected >= GetProgressSteps(challenge.tier);
    case LevelKind::Accuracy:
        return field.AccuracyChallenge() &&
               field.AccuracyChallenge()->caughtCount >= field.AccuracyChallenge()->targetCount;
    case LevelKind::Attention:
        return field.AttentionChallenge() && field.AttentionChallenge()->rightAnswers >= GetCountLimit8(challenge.tier);
    case LevelKind::Reaction:
        return field.ReactionChallenge() && field.ReactionChallenge()->catches >= field.ReactionChallenge()->target;
    default:
        return 0;
    }
}

// Nothing happens once the phase is Lost or after it in ChallengePhase's order.
void CGame::GiveChallengeVerdict()
{
    CPlayField& field = *board;
    if (flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost)
        return;
    // Sand still pouring into the glass is part of the result, except for the
    // stars, which never pour any.
    CSandHeap* heap = field.Sandbox() ? field.Sandbox()->heap.Get() : nullptr;
    // The verdict is held back while the heap still has portions, except in the accuracy
    // challenge.
    if (quest.levelKind != LevelKind::Accuracy && heap && !heap->portions.empty())
        return;
    if (IsChallengeWon())
    {
        // A win counts in the quest statistics, hides the reaction stop buttons, resets the heap,
        // starts the star effect and sound, adds a free star to the shop and moves to Won.
        ++questStats.wonChallenges;
        if (quest.levelKind == LevelKind::Reaction)
            ShowStopButtons(0);
        if (heap)
            heap->Reset();
        if (starEffect)
            starEffect->Start();
        if (soundBank)
            soundBank->Play(soundBank->BonusStar, 0, 0);
        if (shop)
            shop->AddFreeStar();
        NextPhase(ChallengePhase::Won);
        return;
    }
    // Memory and accuracy losses read as time-up; attention and reaction losses read as too few.
    const bool timed = quest.levelKind == LevelKind::Memory || quest.levelKind == LevelKind::Accuracy;
    const std::string text = Text(timed ? kStringTimeUpFailed : kStringTooFewFailed);
    CRefPtr<CPopupMessage> note;
    // Where the life-lost note shows, so that it stands over the board, clear of the panel.
    const Vec3 at = lossEffect ? lossEffect->settings.notePos : Vec3{0.0f, 60.0f, field.Origin()[2] - 10.0f};
    field.Popups().AddLoss(note, text.c_str(), 1.5f, at.x, at.y, at.z);
    NextPhase(ChallengePhase::Lost);
}

// Clicks count only while playing in the challenge sub-state with the board's input free.
void CGame::ChallengeClick(float x, float y, bool taken)
{
    CPlayField& field = *board;
    if (flow.State() != kStatePlaying || flow.SubState() != kSubStateChallenge || field.InputLocked())
        return;
    if (quest.levelKind == LevelKind::Reaction)
    {
        // A press anywhere but the pause button is a "Stop!" as well.
        if (!taken && quest.questMode == kGameModeQuest && field.ReactionChallenge())
            field.ReactionChallenge()->OnStop(0.0f, 0.0f);
        return;
    }
    if (quest.levelKind == LevelKind::Memory && field.MemoryChallenge())
        field.MemoryChallenge()->OnClick(x, y);
    else if (quest.levelKind == LevelKind::Attention && field.AttentionChallenge())
        field.AttentionChallenge()->OnClick(x, y);
    if (quest.levelKind != LevelKind::Accuracy || !field.AccuracyChallenge())
        return;
    if (field.AccuracyChallenge()->OnClick(x, y) != kChallengeAccepted)
        return;
    // An accepted star scores 250 at the click point, updates the score counter and may give an
    // extra life.
    const int32_t kStarPoints = 250;
    field.AddScore(kStarPoints);
    ui->SetCounter(field.Score(), 1);
    CRefPtr<CPopupMessage> popup;
    field.Popups().AddScore(popup, kStarPoints, 1, x, y, CPopupMessages::Settings().z);
    CheckExtraLife();
}

// Unlike ChallengeClick, this checks neither the flow's state nor the level kind, only for a
// board, free input and a reaction challenge; it returns 1 once the stop is passed on, whatever
// OnStop makes of it.
int CGame::StopReaction(float x, float y)
{
    if (!board || board->InputLocked() || !board->ReactionChallenge())
        return 0;
    board->ReactionChallenge()->OnStop(x, y);
    return 1;
}

// The board's challenge is reset for each of the four kinds, but only memory, attention and
// reaction switch the token looks back to normal, matching the openers that switched them; any
// other kind does nothing.
void CGame::ResetRunningChallenge()
{
    switch (quest.levelKind)
    {
    case LevelKind::Memory:
    case LevelKind::Attention:
    case LevelKind::Reaction:
        board->ResetChallenge(quest.levelKind);
        break;
    case LevelKind::Accuracy:
        board->ResetChallenge(quest.levelKind);
        return;  // the stars never changed the token pictures
    default:
        return;
    }
    if (caps)
        caps->SwitchTextureSet(kCapsSetNormal);
}

// quest.levelKind is still the challenge's kind here, and LookOf needs it for the form to fade;
// LeaveChallengeForMap sets it to Plain only afterwards. When CheckTrophies holds, the trophies
// screen comes first and CloseChallengeTrophies leaves for the map later.
void CGame::ReleaseChallenge()
{
    CPlayField& field = *board;
    field.ReleaseChallenge(quest.levelKind);
    ui->FadeOutForm(ui->Form(LookOf(quest.levelKind).form), kFormFade);
    ui->FadeOutForm(ui->Form(FormId::Quest), kFormFade);
    FadeOutTotems();
    HidePlayPanels();
    if (CheckTrophies())
    {
        ShowTrophies(1);
        return;
    }
    // The won level's screen over the scene follows, as after every level: the quest
    // map's Play would start the next level before the shop.
    ui->FadeInForm(ui->Form(FormId::Background), kFormFade);
    LeaveChallengeForMap();
}

// The flow moves to the after-level sub-state at HideTitle, the board and quest go back to Plain,
// and the storyline music returns.
void CGame::LeaveChallengeForMap()
{
    flow.EnterSubState(kSubStateAfterLevel, AfterLevelPhase::HideTitle);
    board->SetMode(LevelKind::Plain);
    quest.levelKind = LevelKind::Plain;
    if (music)
        music->RequestTrack(CMusic::kTrackStoryline);
}

void CGame::CloseChallengeTrophies()
{
    // The trophies form fades over 5 seconds, longer than the others.
    ui->FadeOutForm(ui->Form(FormId::Trophies), 5.0f);
    ui->HideListWidgets();
    ui->FadeInForm(ui->Form(FormId::Background), kFormFade);
    LeaveChallengeForMap();
}

// This acts only in the challenge sub-state and with a board. Unlike LeaveChallengeForMap, it
// leaves the flow's sub-state and the music as they are.
void CGame::CloseChallengeOnReset()
{
    if (flow.SubState() != kSubStateChallenge || !board)
        return;
    ResetRunningChallenge();
    ui->FadeOutForm(ui->Form(LookOf(quest.levelKind).form), kFormFade);
    board->SetMode(LevelKind::Plain);
    quest.levelKind = LevelKind::Plain;
}
