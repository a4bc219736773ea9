// The bonus levels: the four challenge openers, the challenge screen's steps
// from the rules to the verdict and back to the map, the challenge events of
// the board (a success, the end of a round, a prompt), the clicks and stops the
// player gives a running challenge, and putting a challenge back to rest.
#include "game/ChallengeScreen.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "board/CapsManager.h"
#include "challenges/AccuracyChallenge.h"
#include "challenges/AttentionChallenge.h"
#include "challenges/MemoryChallenge.h"
#include "challenges/ReactionChallenge.h"
#include "effects/Sandbox.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "hud/LossEffect.h"
#include "hud/QuestLayout.h"
#include "hud/StarEffect.h"
#include "saves/Profiles.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "ui/CommandIds.h"

namespace
{

// The rules' message box shows its Start button.
const int kLayoutRules = 4;

// Pop-up colours of the challenge screen.
const int kStyleAnnounce = 0;
const int kStyleCall = 1;
const int kStyleMiss = 3;

// How long the challenge's messages stay: a result, the accuracy challenge's call
// and the attention challenge's question; a reaction miss stays for a share of the
// challenge's wait after it.
const float kResultMessageTime = 0.75f;
const float kClickThemAllTime = 0.5f;
const float kWhereMessageTime = 1.0f;
const float kMissShareOfWait = 0.6f;

// The first threshold passed to SetClock as the next warning; RunClock steps it to 5 and then down
// by one.
const float kWarningTime = 10.0f;
// Seconds for the form and panel fades.
const float kFormFade = 2.0f;
// Token texture sets: the normal one, and the one the plate challenges switch to; ResetRunning
// switches back.
const int32_t kCapsSetNormal = 0;
const int32_t kCapsSetChallenge = 1;
// The attention challenge gives ten tries; the memory challenge three rounds.
const int32_t kAttentionTries = 10;
const int32_t kMemoryRounds = 3;

// The schedule's kinds of bonus level.
const int32_t kScheduleMemory = 1;
const int32_t kScheduleAccuracy = 2;
const int32_t kScheduleAttention = 3;
const int32_t kScheduleReaction = 4;

// The Blinker form's three "Stop!" widgets.
const int kFirstStopWidget = 2;
const int kLastStopWidget = 4;
// The Thimbles form's prompt.
const int kPromptWidget = 3;

// What a challenge shows: its form and the rules' two strings.
struct ChallengeLook
{
    FormId form;
    int title;  // string ids of the rules' caption and text
    int help;
};

// Any kind not listed, Reaction among them, gets the Blinker form.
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
    // The field takes the challenge before it is set up; it then gets the sound bank, the token
    // manager and an area from the board's origin, with the cell size given twice.
    const CRefPtr<Challenge> made(new Challenge);
    field.OpenChallenge(made);
    Challenge& c = *made;
    c.soundBank = sounds;
    c.SetCapsManager(caps);
    c.SetArea(field.Origin()[0], field.Origin()[1], field.Origin()[2], field.CellWidth(), field.CellHeight(), field.CellWidth(),
              field.CellHeight());
    return c;
}

std::string Text(int id)
{
    // The text is read through a 256-char buffer that starts empty.
    char text[256] = "";
    GetStringById(id, text, sizeof(text));
    return text;
}

}  // namespace

CInterface& CChallengeScreen::Ui() const
{
    return *game.Ui();
}

CPlayScreen& CChallengeScreen::Play() const
{
    return game.PlayScreen();
}

LevelKind CChallengeScreen::Kind() const
{
    return game.quest.levelKind;
}

int CChallengeScreen::OpenForLevel()
{
    int32_t number = 0, tier = 0;
    // number and tier come back through the call; a result outside 1 to 4 opens nothing and
    // returns 0.
    const int scheduled = GetChallengeForLevel(game.LevelParams().level, number, tier);
    // What the player had before the bonus level is kept: leaving it before its end
    // offers it again.
    if (scheduled >= kScheduleMemory && scheduled <= kScheduleReaction)
        game.Keeper().ChallengeOpens();
    switch (scheduled)
    {
    case kScheduleMemory:
        OpenMemory(number, tier);
        return 1;
    case kScheduleAccuracy:
        OpenAccuracy(number, tier);
        return 1;
    case kScheduleAttention:
        OpenAttention(number, tier);
        return 1;
    case kScheduleReaction:
        OpenReaction(number, tier);
        return 1;
    default:
        return 0;
    }
}

void CChallengeScreen::SetClock(float seconds)
{
    // The challenge's time runs on the level's clock and shows on its dial, as a share
    // of the dial's full turn: a bonus level's time fills a sliver of it.
    Play().SetClock(seconds, kWarningTime);
    Play().SetRemainingTime(seconds);
}

// The common tail of the four openers, run after the challenge exists: board mode and quest kind,
// an emptied sand heap, the challenge sub-state at Begin, and the bonus-level music.
void CChallengeScreen::Enter(LevelKind kind)
{
    CPlayField& field = *game.Board();
    field.SetMode(kind);
    game.quest.levelKind = kind;
    if (field.Sandbox() && field.Sandbox()->heap)
        field.Sandbox()->heap->Reset();
    // The player's totems stay on their plinth beside the board, as the HUD stays;
    // they go with the bonus level's screen.
    game.flow.EnterSubState(kSubStateChallenge, ChallengePhase::Begin);
    if (game.Music())
        game.Music()->RequestTrack(CMusic::kTrackBonusLevel);
}

void CChallengeScreen::OpenMemory(int number, int tier)
{
    // Three rounds; the title shows round 1 of them and the clock gets the tier's time.
    run.number = number;
    run.tier = tier;
    if (game.Caps())
        game.Caps()->SwitchTextureSet(kCapsSetChallenge);
    Ui().SetChallengeTitle1(number, 1, kMemoryRounds);
    SetClock(GetChallenge1Time(tier));
    CPlayField& field = *game.Board();
    field.SetMode(LevelKind::Memory);
    CMemoryChallenge& m = MakePlateChallenge<CMemoryChallenge>(field, game.SoundBank(), game.Caps());
    m.round = 1;
    m.collected = 0;
    Enter(LevelKind::Memory);
}

void CChallengeScreen::OpenAccuracy(int number, int tier)
{
    run.number = number;
    run.tier = tier;
    Ui().SetChallengeTitle2(number);
    SetClock(GetChallenge2Time(tier));
    CPlayField& field = *game.Board();
    field.SetMode(LevelKind::Accuracy);
    field.OpenChallenge(CRefPtr<CAccuracyChallenge>(new CAccuracyChallenge));
    CAccuracyChallenge& a = *field.AccuracyChallenge();
    // No texture switch here, so ResetRunning leaves the token pictures alone for this kind.
    a.SetResources(game.SpriteList(2), game.Particles(2), game.ScreenTexture(kTexBigStar),
                   game.EffectTexture(kTexStarParticle));
    a.soundBank = game.SoundBank();
    // The caught stars line up in the frenzy bar over the sand glass.
    const CQuestLayout& layout = game.QuestLayout();
    // The glass position comes from the sandbox area when there is one, else from the layout; the
    // stars end at its x plus the bar shift and its y minus it, one unit below the board's z.
    float glassX = layout.sandboxX, glassY = layout.sandboxY;
    if (field.Sandbox())
        glassX = field.Sandbox()->area.x, glassY = field.Sandbox()->area.y;
    const float z = field.Origin()[2] - 1.0f;
    a.SetStarParams(512.0f, 200.0f, z, 640.0f, 500.0f, glassX + layout.frenzyBarShift[0],
                    glassY - layout.frenzyBarShift[1], z, layout.frenzyBarElementSize[0],
                    layout.frenzyBarElementSize[1], layout.frenzyBarCount);
    Enter(LevelKind::Accuracy);
}

void CChallengeScreen::OpenAttention(int number, int tier)
{
    // The attention challenge has no clock: time and warning stay as they were.
    run.number = number;
    run.tier = tier;
    if (game.Caps())
        game.Caps()->SwitchTextureSet(kCapsSetChallenge);
    Ui().SetChallengeTitle3(number, 1, kAttentionTries);
    CPlayField& field = *game.Board();
    field.SetMode(LevelKind::Attention);
    CAttentionChallenge& a = MakePlateChallenge<CAttentionChallenge>(field, game.SoundBank(), game.Caps());
    // Try 1 of kAttentionTries, with no right answers yet.
    a.tryNumber = 1;
    a.rightAnswers = 0;
    Enter(LevelKind::Attention);
}

void CChallengeScreen::OpenReaction(int number, int tier)
{
    run.number = number;
    run.tier = tier;
    if (game.Caps())
        game.Caps()->SwitchTextureSet(kCapsSetChallenge);
    Ui().SetChallengeTitle4(number);
    SetClock(GetChallenge4Time(tier));
    CPlayField& field = *game.Board();
    field.SetMode(LevelKind::Reaction);
    CReactionChallenge& r = MakePlateChallenge<CReactionChallenge>(field, game.SoundBank(), game.Caps());
    r.catches = 0;
    // The catches needed come from the tier.
    r.target = GetChallenge4Count(tier);
    Enter(LevelKind::Reaction);
}

void CChallengeScreen::Update(float dt)
{
    // The flow is ticked first, so StateTimer already includes this frame.
    game.flow.Tick(dt);
    const ChallengePhase step = game.flow.Phase().As<ChallengePhase>();
    switch (step)
    {
    // These phases pass straight to the one after them; ResetChallenge also puts the running
    // challenge back first.
    case ChallengePhase::Begin:
    case ChallengePhase::Settle:
    case ChallengePhase::ResetChallenge:
    case ChallengePhase::SettleFrame1:
    case ChallengePhase::SettleFrame2:
        if (step == ChallengePhase::ResetChallenge)
            ResetRunning();
        return game.NextPhase(PhaseAfter(step));
    case ChallengePhase::ShowForm:
        return ShowForm();
    // Each timed phase below waits half a second of its own state time before moving on; Lost
    // waits two.
    case ChallengePhase::ShowRules:
        if (game.flow.StateTimer() >= 0.5f)
            ShowRules();
        return;
    case ChallengePhase::RulesOpening:
        if (game.flow.StateTimer() >= 0.5f)
            game.NextPhase(ChallengePhase::RulesShown);
        return;
    case ChallengePhase::RulesClosed:
        if (game.flow.StateTimer() >= 0.5f)
        {
            if (CRefPtr<CKMForm> hud = Ui().Form(FormId::Quest))
                hud->SetActive(1);
            game.NextPhase(ChallengePhase::StartPlay);
        }
        return;
    case ChallengePhase::StartPlay:
        if (game.flow.StateTimer() >= 0.5f)
            StartPlay();
        return;
    case ChallengePhase::Play:
        return RunClock(dt);
    case ChallengePhase::Lost:
        if (game.flow.StateTimer() >= 2.0f)
            game.NextPhase(ChallengePhase::ResetChallenge);
        return;
    case ChallengePhase::Release:
        return Release();
    case ChallengePhase::ShowTrophies:
        if (game.flow.StateTimer() >= 0.5f)
            game.ShowTrophies(1);
        return;
    // Won and any phase not named above do nothing here.
    default:
        return;
    }
}

// Fades the statistics form out and the kind's form in, with the board's panels; the rules show
// only when the player has questTutorial set.
void CChallengeScreen::ShowForm()
{
    if (game.SoundBank())
        game.SoundBank()->Play(game.SoundBank()->NewLevel, 0, 0);
    Ui().FadeOutForm(Ui().Form(FormId::Statistics), kFormFade);
    Ui().FadeInForm(Ui().Form(LookOf(Kind()).form), kFormFade);
    game.Board()->ShowPanels(1, 1, kFormFade);
    game.ScreenLoading();
    const bool rules = game.Player() && game.Player()->questTutorial;
    game.NextPhase(rules ? ChallengePhase::ShowRules : ChallengePhase::StartPlay);
}

// The rules' box uses the layout with a Start button; the quest HUD is off until RulesClosed turns
// it on again, after OnCommand sees the box's OK.
void CChallengeScreen::ShowRules()
{
    const ChallengeLook look = LookOf(Kind());
    Ui().SetMessageBox(Text(look.title).c_str(), Text(look.help).c_str(), kLayoutRules, kMessageChallengeRules);
    if (CRefPtr<CKMForm> hud = Ui().Form(FormId::Quest))
        hud->SetActive(0);
    Ui().FadeInForm(Ui().Form(FormId::MsgBox), kFormFade);
    game.NextPhase(ChallengePhase::RulesOpening);
}

void CChallengeScreen::StartPlay()
{
    CPlayField& field = *game.Board();
    // Memory starts at round level 3 * tier - 2 and StartNextRound adds the round: tier 1 plays 1,
    // 2, 3 and tier 2 plays 4, 5, 6.
    if (game.quest.levelKind == LevelKind::Memory && field.MemoryChallenge())
        field.MemoryChallenge()->StartRound(3 * run.tier - 2);
    else if (game.quest.levelKind == LevelKind::Accuracy && field.AccuracyChallenge())
    {
        field.AccuracyChallenge()->Start(run.tier);
        // Only the accuracy challenge gets a call to start.
        ShowMessage(kStringClickThemAll, kStyleCall, kClickThemAllTime);
    }
    else if (game.quest.levelKind == LevelKind::Attention && field.AttentionChallenge())
        field.AttentionChallenge()->StartRound(1, run.tier);
    else if (game.quest.levelKind == LevelKind::Reaction && field.ReactionChallenge())
        field.ReactionChallenge()->Start(run.tier);
    game.NextPhase(ChallengePhase::Play);
}

void CChallengeScreen::RunClock(float dt)
{
    CPlayField& field = *game.Board();
    // No time passes while the board is locked, nor ever in the attention challenge.
    if (field.InputLocked() || game.quest.levelKind == LevelKind::Attention)
        return;
    Play().SetRemainingTime(Play().RemainingTime() - dt);
    const float left = Play().RemainingTime(), warning = Play().NextWarning();
    // Passing a warning pulses the dial and sets the next one: from 10 it goes to 5, then down by
    // one each time.
    if (left <= warning)
    {
        // Warnings at 10 and 5 seconds, then every second.
        Ui().SetWarningPulse(1);
        Play().SetClock(left, warning == kWarningTime ? 5.0f : warning - 1.0f);
    }
    // EndAtTimeUp is called on each frame the time stays at or below zero.
    if (left <= 0.0f)
        EndAtTimeUp();
}

void CChallengeScreen::EndAtTimeUp()
{
    // Only a challenge at play ends here; one busy judging a pick or a stop
    // finishes that first and is ended on a later frame.
    CPlayField& field = *game.Board();
    if (game.quest.levelKind == LevelKind::Memory && field.MemoryChallenge() &&
        field.MemoryChallenge()->state == CMemoryChallenge::kWaiting)
        CollectMemoryRound();
    else if (game.quest.levelKind == LevelKind::Accuracy && field.AccuracyChallenge() &&
             field.AccuracyChallenge()->state == CAccuracyChallenge::kRunning)
        field.EndAccuracyRun();
    else if (game.quest.levelKind == LevelKind::Reaction && field.ReactionChallenge() &&
             field.ReactionChallenge()->state == CReactionChallenge::kTurning)
    {
        field.EndReactionRun();
        // A time-up reaction run also hides its stop buttons.
        ShowStopButtons(0);
    }
}

void CChallengeScreen::ShowStopButtons(int show)
{
    // Widgets 2 to 4 inclusive; a missing one is skipped.
    for (int n = kFirstStopWidget; n <= kLastStopWidget; ++n)
        if (CRefPtr<CKMWindow> w = Ui().Widget(FormId::Blinker, n))
            w->SetVisible(show);
}

void CChallengeScreen::ShowMessage(const std::string& text, int style, float displayTime)
{
    CRefPtr<CPopupMessage> message;
    // Every challenge message shows at the layout's combo message position, at scale 1.
    const float* at = game.QuestLayout().comboMessagePos;
    game.Board()->Popups().AddMessage(message, text.c_str(), 1.0f, style, at[0], at[1], at[2], displayTime);
}

void CChallengeScreen::ShowMessage(int text, int style, float displayTime)
{
    ShowMessage(Text(text), style, displayTime);
}

void CChallengeScreen::HandleEvent(const CPlayFieldEvent& event)
{
    // A challenge's end starts the next round when StartNextRound allows one, and otherwise gives
    // the verdict.
    if (event.code == kEventRoundEnded)
        Succeeded();
    else if (event.code == kEventChallengeEnded && !StartNextRound())
        GiveVerdict();
    else if (event.code == kEventChallengeMissed)
        Prompt(event.arg);
}

void CChallengeScreen::Succeeded()
{
    CPlayField& field = *game.Board();
    if (game.quest.levelKind == LevelKind::Memory)
        CollectMemoryRound();
    else if (game.quest.levelKind == LevelKind::Attention && field.AttentionChallenge())
    {
        CAttentionChallenge& a = *field.AttentionChallenge();
        if (CRefPtr<CKMWindow> prompt = Ui().Widget(FormId::Thimbles, kPromptWidget))
            prompt->SetVisible(0);
        // Only the token's plate counts as right: it raises rightAnswers, spawns effects at the
        // tier's rate and flies the plates out; a miss plays the Wrong sound and counts nothing.
        // The try count moves only in StartNextRound.
        if (a.chosenPlate == CAttentionChallenge::kTokenPlate)
        {
            a.rightAnswers += 1;
            field.SpawnEventEffects2(GetRateA(run.tier));
            ShowMessage(kStringRight, kStyleAnnounce, kResultMessageTime);
            a.FlyOutPlates();
        }
        else
        {
            ShowMessage(kStringMiss, kStyleMiss, kResultMessageTime);
            if (game.SoundBank())
                game.SoundBank()->Play(game.SoundBank()->Wrong, 0, 0);
        }
    }
    else if (game.quest.levelKind == LevelKind::Reaction)
    {
        // A catch spawns effects at the tier's rate and announces it; catches is not changed here.
        field.SpawnEventEffects3(GetRateB(run.tier));
        ShowMessage(kStringCatch, kStyleAnnounce, kResultMessageTime);
    }
}

void CChallengeScreen::CollectMemoryRound()
{
    // The round's found tokens shatter into the sand glass; the plates left
    // fly off.
    CPlayField& field = *game.Board();
    field.SpawnEventEffects1(GetProgressStepFraction(run.tier));
    if (field.MemoryChallenge())
        field.MemoryChallenge()->FlyOutCaps();
}

int CChallengeScreen::StartNextRound()
{
    CPlayField& field = *game.Board();
    if (game.quest.levelKind == LevelKind::Memory && field.MemoryChallenge())
    {
        CMemoryChallenge& m = *field.MemoryChallenge();
        // Memory ends after its third round or once time is out, attention after its tenth try;
        // either returns 0 so the verdict follows. Example: memory after round 1 shows round 2 of
        // 3, starts level 3 * tier - 1 and sets round to 2.
        if (m.round >= kMemoryRounds || Play().RemainingTime() <= 0.0f)
            return 0;
        Ui().SetChallengeTitle1(run.number, m.round + 1, kMemoryRounds);
        m.StartRound(3 * run.tier + m.round - 2);
        m.round += 1;
        return 1;
    }
    if (game.quest.levelKind == LevelKind::Attention && field.AttentionChallenge())
    {
        CAttentionChallenge& a = *field.AttentionChallenge();
        if (a.tryNumber >= kAttentionTries)
            return 0;
        Ui().SetChallengeTitle3(run.number, a.tryNumber + 1, kAttentionTries);
        a.StartRound(a.tryNumber + 1, run.tier);
        a.tryNumber += 1;
        return 1;
    }
    return 0;
}

void CChallengeScreen::Prompt(int32_t which)
{
    CPlayField& field = *game.Board();
    // 1 shows the attention challenge's prompt and question; 2 is a reaction miss, whose message
    // lasts 0.6 of the wait after it (a 2-second wait gives 1.2 seconds) and whose penalty comes
    // off the time left.
    if (which == 1)
    {
        if (CRefPtr<CKMWindow> prompt = Ui().Widget(FormId::Thimbles, kPromptWidget))
            prompt->SetVisible(1);
        ShowMessage(kStringWhere, kStyleCall, kWhereMessageTime);
    }
    else if (which == 2 && field.ReactionChallenge())
    {
        ShowMessage(Text(kStringMiss) + ". " + Text(kStringPenalty), kStyleMiss,
                    kMissShareOfWait * field.ReactionChallenge()->afterMissWait);
        Play().SetRemainingTime(Play().RemainingTime() - field.ReactionChallenge()->penalty);
    }
}

int CChallengeScreen::IsWon() const
{
    const CPlayField& field = *game.Board();
    // Each kind is won at its own count: memory's collected against the tier's progress steps,
    // caught stars against their target, right answers against the tier's limit, catches against
    // their target; a missing challenge is a loss.
    switch (Kind())
    {
    case LevelKind::Memory:
        return field.MemoryChallenge() && field.MemoryChallenge()->collected >= GetProgressSteps(run.tier);
    case LevelKind::Accuracy:
        return field.AccuracyChallenge() &&
               field.AccuracyChallenge()->caughtCount >= field.AccuracyChallenge()->targetCount;
    case LevelKind::Attention:
        return field.AttentionChallenge() && field.AttentionChallenge()->rightAnswers >= GetCountLimit8(run.tier);
    case LevelKind::Reaction:
        return field.ReactionChallenge() && field.ReactionChallenge()->catches >= field.ReactionChallenge()->target;
    default:
        return 0;
    }
}

void CChallengeScreen::GiveVerdict()
{
    CPlayField& field = *game.Board();
    // Once the phase is Lost or any later one in ChallengePhase's order, no verdict is given.
    if (game.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost)
        return;
    // Sand still pouring into the glass is part of the result, except for the
    // stars, which never pour any.
    CSandHeap* heap = field.Sandbox() ? field.Sandbox()->heap.Get() : nullptr;
    if (Kind() != LevelKind::Accuracy && heap && !heap->portions.empty())
        return;
    if (IsWon())
    {
        // A win: the keeper is told before the phase moves to Won and told it was decided after;
        // the heap is emptied, the star effect and sound play and the shop gets a free star.
        game.Keeper().ChallengeWon();
        if (game.quest.levelKind == LevelKind::Reaction)
            ShowStopButtons(0);
        if (heap)
            heap->Reset();
        if (game.StarEffect())
            game.StarEffect()->Start();
        if (game.SoundBank())
            game.SoundBank()->Play(game.SoundBank()->BonusStar, 0, 0);
        if (game.Shop())
            game.Shop()->AddFreeStar();
        game.NextPhase(ChallengePhase::Won);
        game.Keeper().ChallengeDecided();
        return;
    }
    // Memory and accuracy fail by the clock, attention and reaction by too few successes; either
    // way the loss note shows and the phase goes to Lost, which Update turns into ResetChallenge
    // after two seconds.
    const bool timed = game.quest.levelKind == LevelKind::Memory || game.quest.levelKind == LevelKind::Accuracy;
    const std::string text = Text(timed ? kStringTimeUpFailed : kStringTooFewFailed);
    CRefPtr<CPopupMessage> note;
    // Where the life-lost note shows, so that it stands over the board, clear of the panel.
    const Vec3 at =
        game.LossEffect() ? game.LossEffect()->settings.notePos : Vec3{0.0f, 60.0f, field.Origin()[2] - 10.0f};
    field.Popups().AddLoss(note, text.c_str(), 1.5f, at.x, at.y, at.z);
    game.NextPhase(ChallengePhase::Lost);
    game.Keeper().ChallengeDecided();
}

void CChallengeScreen::Click(float x, float y, bool taken)
{
    CPlayField& field = *game.Board();
    // Clicks count only while playing in the challenge sub-state with the board unlocked.
    if (game.flow.State() != kStatePlaying || game.flow.SubState() != kSubStateChallenge || field.InputLocked())
        return;
    if (game.quest.levelKind == LevelKind::Reaction)
    {
        // A press anywhere but the pause button is a "Stop!" as well.
        if (!taken && field.ReactionChallenge())
            field.ReactionChallenge()->OnStop(0.0f, 0.0f);
        return;
    }
    if (game.quest.levelKind == LevelKind::Memory && field.MemoryChallenge())
        field.MemoryChallenge()->OnClick(x, y);
    else if (game.quest.levelKind == LevelKind::Attention && field.AttentionChallenge())
        field.AttentionChallenge()->OnClick(x, y);
    // The accuracy challenge takes the click as well; only an accepted star scores.
    if (Kind() != LevelKind::Accuracy || !field.AccuracyChallenge())
        return;
    if (field.AccuracyChallenge()->OnClick(x, y) != kChallengeAccepted)
        return;
    // Each accepted star adds 250 points, updates the counter, shows a popup at the click and
    // checks for an extra life.
    const int32_t kStarPoints = 250;
    field.AddScore(kStarPoints);
    Ui().SetCounter(field.Score(), 1);
    CRefPtr<CPopupMessage> popup;
    field.Popups().AddScore(popup, kStarPoints, 1, x, y, CPopupMessages::Settings().z);
    game.CheckExtraLife();
}

bool CChallengeScreen::OnClick(const CScreenClick& click)
{
    // Only presses are handled, and each press is claimed; a press on the stop button that
    // StopReaction handled counts as taken, so Click does not stop the run a second time.
    if (click.stage != ClickStage::Pressed)
        return false;
    bool taken = click.taken;
    if (click.widget == kIdReactionStop)
        taken = StopReaction(click.x, click.y) != 0;
    Click(click.x, click.y, taken);
    return true;
}

bool CChallengeScreen::OnCommand(int id)
{
    // Only the OK of the rules' box closes the rules; any other command returns false.
    if (id != kIdMessageOk || !game.Ui() || game.Ui()->MessageCode() != kMessageChallengeRules)
        return false;
    game.NextPhase(ChallengePhase::RulesClosed);
    return true;
}

int CChallengeScreen::StopReaction(float x, float y)
{
    if (!game.Board() || game.Board()->InputLocked() || !game.Board()->ReactionChallenge())
        return 0;
    game.Board()->ReactionChallenge()->OnStop(x, y);
    return 1;
}

void CChallengeScreen::ResetRunning()
{
    // Memory, attention and reaction switch the tokens back to the normal texture set after the
    // reset; accuracy only resets.
    switch (Kind())
    {
    case LevelKind::Memory:
    case LevelKind::Attention:
    case LevelKind::Reaction:
        game.Board()->ResetChallenge(Kind());
        break;
    case LevelKind::Accuracy:
        game.Board()->ResetChallenge(Kind());
        return;  // the stars never changed the token pictures
    default:
        return;
    }
    if (game.Caps())
        game.Caps()->SwitchTextureSet(kCapsSetNormal);
}

void CChallengeScreen::Release()
{
    // Releases the challenge and fades its form, the HUD, the totems and the play panels;
    // trophies, when any came, are saved and shown, and CloseTrophies later goes on to the map.
    CPlayField& field = *game.Board();
    field.ReleaseChallenge(Kind());
    Ui().FadeOutForm(Ui().Form(LookOf(Kind()).form), kFormFade);
    Ui().FadeOutForm(Ui().Form(FormId::Quest), kFormFade);
    game.FadeOutTotems();
    game.HidePlayPanels();
    // The level's seconds left were its own trophy's: checked when its results came.
    if (game.CheckBonusLevelTrophies())
    {
        // The awards are the player's from now on, as a close on their screen keeps them.
        game.Keeper().SaveTrophiesEarned();
        game.ShowTrophies(1);
        return;
    }
    // The won level's screen over the scene follows, as after every level: the quest
    // map's Play would start the next level before the shop.
    Ui().FadeInForm(Ui().Form(FormId::Background), kFormFade);
    LeaveForMap();
}

void CChallengeScreen::LeaveForMap()
{
    // Back to plain play: the after-level sub-state from HideTitle, plain mode on board and quest,
    // and the storyline music.
    game.flow.EnterSubState(kSubStateAfterLevel, AfterLevelPhase::HideTitle);
    game.Board()->SetMode(LevelKind::Plain);
    game.quest.levelKind = LevelKind::Plain;
    if (game.Music())
        game.Music()->RequestTrack(CMusic::kTrackStoryline);
}

void CChallengeScreen::CloseTrophies()
{
    // The trophies form fades over five seconds, longer than the other forms.
    Ui().FadeOutForm(Ui().Form(FormId::Trophies), 5.0f);
    Ui().HideListWidgets();
    Ui().FadeInForm(Ui().Form(FormId::Background), kFormFade);
    LeaveForMap();
}

void CChallengeScreen::CloseOnReset()
{
    // Acts only while a challenge is on and a board exists; unlike LeaveForMap it changes neither
    // the sub-state nor the music.
    if (game.flow.SubState() != kSubStateChallenge || !game.Board())
        return;
    ResetRunning();
    Ui().FadeOutForm(Ui().Form(LookOf(Kind()).form), kFormFade);
    game.Board()->SetMode(LevelKind::Plain);
    game.quest.levelKind = LevelKind::Plain;
}
