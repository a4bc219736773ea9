// The level statistics: the won level summed up, then its rows shown one by one with a
// pop and a tick, the time bonus counted into the scores and the new bests bursting.
#include "game/StatisticsScreen.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "audio/SoundBank.h"
#include "board/LevelParams.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystemsManager.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GamePanels.h"
#include "render/SpriteBatch.h"
#include "saves/BestResults.h"
#include "saves/Profiles.h"
#include "screens/Interface.h"
#include "ui/CommandIds.h"

namespace {

// Statistics form: the value widget of each of the six rows (element numbers), and
// every widget of the rows in reveal order.
const int kNewScoreBadge = 9;
const int kNewTimeBadge = 12;
// Rows 4 and 5 end in the name of the best result's holder.
const int kBestScoreName = 14;
const int kBestTimeName = 15;
// Each of the six rows lists its widget numbers, label first and value second, with -1 for unused
// slots. RevealRow(n) shows row n, and PopRow treats a row whose third slot is set as a best row:
// for example row 3 holds 7, 8, badge 9 and the holder's name.
const int kRowWidgets[6][4] = {{1, 2, -1, -1},  {3, 4, -1, -1},   {5, 6, -1, -1},
                               {7, 8, 9, kBestScoreName}, {10, 11, 12, kBestTimeName}, {13, -1, -1, -1}};

// The statistics' looks: a row's pop, and the burst of a new best.
const uint32_t kPopColour = 0xFFC0C0FFu;
const uint32_t kNewBestColour = 0xFFFF80FFu;
// The particle count handed to AddSpellsSystem for each new-best burst.
const int32_t kNewBestParticles = 200;
// Row 6 heads the quest's small table; widget 0 spans the form.
const int kFrameWidget = 0;
const int kTableHead = 13;

}  // namespace

// This dereferences without a check, so it relies on its callers. SumUp, Update and Finish all
// return early while game.Ui() is null.
CInterface& CStatisticsScreen::Ui() const
{
    return *game.Ui();
}

CSoundBank* CStatisticsScreen::Sounds() const
{
    // quiet is true only inside Finish, so the pops and bursts there play no sound of their own.
    // Finish then plays a single trophy sound.
    return quiet ? nullptr : game.SoundBank().Get();
}

void CStatisticsScreen::SumUp()
{
    // Without the board, the interface or either best table, nothing is summed and summary keeps
    // its earlier figures.
    if (!game.Board() || !game.Ui() || !game.BestTimes() || !game.BestScores())
        return;
    const CLevelParams& level = game.LevelParams();
    const LevelResults results =
        SummariseLevel(game.Board()->Counters(), level.level, game.Player() ? game.Player()->name.c_str() : "",
                       game.PlayScreen().RemainingTime(), level.stepCount, *game.BestTimes(), *game.BestScores());
    // The new bests are on disk before the level's quest save, so that a stop that keeps
    // the level keeps them; after the quest's last level its end saves them, after the
    // quest won.
    if (game.quest.questMode != kGameModeQuest || level.level < kLastLevel)
        game.KeepLevelBests(nullptr);
    summary.newBestScore = results.newBestScore ? 1 : 0;
    summary.newBestTime = results.newBestTime ? 1 : 0;
    // These are the starting points for CountTimeBonus, which counts from them up to the board's
    // current level and quest totals.
    summary.levelScoreBefore = results.levelScore;
    summary.questScoreBefore = results.questScore;
    summary.secondsLeft = results.secondsLeft;
    summary.timeBonus = results.timeBonus;
    auto setText = [this](int number, const std::string& text) {
        if (CRefPtr<CKMWindow> w = Ui().Widget(FormId::Statistics, number))
            SetWidgetText(w, text.c_str());
    };
    setText(2, results.levelScoreText);
    // The time bonus value starts at zero, and CountTimeBonus raises it towards summary.timeBonus.
    setText(4, "0");
    setText(6, results.timeText);
    setText(8, results.bestScoreText);
    setText(11, results.bestTimeText);
    setText(kBestScoreName, results.bestScoreName);
    setText(kBestTimeName, results.bestTimeName);
    // Only the first four lines of lists 1 and 2 take figures from results.rows, and a list with
    // fewer lines keeps the rest unset. Each list is fetched again on every pass.
    for (int k = 0; k < 4; ++k)
    {
        const WidgetList& levelColumn = Ui().List(FormId::Statistics, 1);
        const WidgetList& questColumn = Ui().List(FormId::Statistics, 2);
        if (k < static_cast<int>(levelColumn.size()))
            SetWidgetNumber(levelColumn[size_t(k)], results.rows[k][0]);
        if (k < static_cast<int>(questColumn.size()))
            SetWidgetNumber(questColumn[size_t(k)], results.rows[k][1]);
    }
    // The rows come up one by one in the statistics steps.
    for (int r = 1; r <= kBestTimeName; ++r)
        if (CRefPtr<CKMWindow> w = Ui().Widget(FormId::Statistics, r))
            w->SetVisible(0);
    for (int l = 0; l < 3; ++l)
        for (const CRefPtr<CKMWindow>& w : Ui().List(FormId::Statistics, l))
            w->SetVisible(0);
}

// Only widgets 9 and 12 can be unearned. Every other number returns false.
bool CStatisticsScreen::IsUnearnedBadge(int number) const
{
    // Rows 4 and 5 end in a "new" badge shown only for a new best.
    return (number == kNewScoreBadge && !summary.newBestScore) || (number == kNewTimeBadge && !summary.newBestTime);
}

// Nothing ticks while the interface or the board is missing. Otherwise the flow ticks first, so
// every case waits on t, the flow's state timer after this frame's tick.
void CStatisticsScreen::Update(float dt)
{
    if (!game.Ui() || !game.Board())
        return;
    game.flow.Tick(dt);
    const float t = game.flow.StateTimer();
    const StatisticsPhase step = game.flow.Phase().As<StatisticsPhase>();
    switch (step)
    {
    // The header waits half a second before it comes up.
    case StatisticsPhase::RevealHeader:
        if (t >= 0.5f)
            RevealRow(0, StatisticsPhase::PauseAfterHeader);
        return;
    // Each pause lasts 0.25 s, and PhaseAfter supplies the phase that follows it.
    case StatisticsPhase::PauseAfterHeader:
    case StatisticsPhase::PauseAfterScore:
    case StatisticsPhase::PauseAfterTimeBonus:
    case StatisticsPhase::PauseAfterTimeRow:
    case StatisticsPhase::PauseAfterBestScore:
    case StatisticsPhase::PauseAfterBestTime:
    case StatisticsPhase::PauseAfterLastRow:
        if (t >= 0.25f)
            game.NextPhase(PhaseAfter(step));
        return;
    // The score row comes up on the first frame of its phase, with no wait.
    case StatisticsPhase::RevealScore:
        return RevealRow(1, StatisticsPhase::PauseAfterScore);
    // A bonus below 1 skips the counting and starts no tick loop. Otherwise the loop starts here
    // and is stopped at the end of CountTimeBonus or by Finish.
    case StatisticsPhase::StartTimeBonus:
        if (summary.timeBonus < 1)
            return game.NextPhase(StatisticsPhase::RevealTimeRow);
        if (CSoundBank* sounds = Sounds())
            sounds->Play(sounds->TickLoop, 0, 1);
        return game.NextPhase(StatisticsPhase::CountTimeBonus);
    case StatisticsPhase::CountTimeBonus:
        return CountTimeBonus(t);
    case StatisticsPhase::RevealTimeRow:
        return RevealRow(2, StatisticsPhase::PauseAfterTimeRow);
    // A new best bursts and holds for 1 s through HoldNewBestScore in place of the 0.25 s pause.
    case StatisticsPhase::RevealBestScore:
        if (summary.newBestScore)
            BurstNewBest(3);
        return RevealRow(3, summary.newBestScore ? StatisticsPhase::HoldNewBestScore
                                                 : StatisticsPhase::PauseAfterBestScore);
    case StatisticsPhase::HoldNewBestScore:
        if (t >= 1.0f)
            game.NextPhase(StatisticsPhase::RevealBestTime);
        return;
    case StatisticsPhase::RevealBestTime:
        if (summary.newBestTime)
            BurstNewBest(4);
        return RevealRow(4, summary.newBestTime ? StatisticsPhase::HoldNewBestTime
                                                : StatisticsPhase::PauseAfterBestTime);
    case StatisticsPhase::HoldNewBestTime:
        if (t >= 1.0f)
            game.NextPhase(StatisticsPhase::RevealLastRow);
        return;
    case StatisticsPhase::RevealLastRow:
        return RevealRow(5, StatisticsPhase::PauseAfterLastRow);
    case StatisticsPhase::PauseBeforeColumns:
        if (t >= 0.3f)
            game.NextPhase(StatisticsPhase::RevealColumnsFirst);
        return;
    // Each column line waits 0.15 s. Phases outside the column range, such as Done, do nothing
    // here.
    default:
        if (step >= StatisticsPhase::RevealColumnsFirst && step <= StatisticsPhase::RevealColumnsLast && t >= 0.15f)
            RevealColumnLine();
        return;
    }
}

void CStatisticsScreen::RevealRow(int row, StatisticsPhase next)
{
    // Slots holding -1 and badges not earned stay hidden.
    for (int number : kRowWidgets[row])
        if (number >= 0 && !IsUnearnedBadge(number))
            if (CRefPtr<CKMWindow> w = Ui().Widget(FormId::Statistics, number))
                w->SetVisible(1);
    PopRow(row);
    game.NextPhase(next);
}

// Row 3 or 4 with a value pops at the value, at its width and twice its height. Other rows pop
// centred between label and value at half the label's height; row 5 has no value and pops at its
// label's x. With no label only the tick sounds, unless quiet.
void CStatisticsScreen::PopRow(int row)
{
    // The best rows pop at their value, twice its height; the others across label and value.
    const CRefPtr<CKMWindow> label = Ui().Widget(FormId::Statistics, kRowWidgets[row][0]);
    const CRefPtr<CKMWindow> value =
        kRowWidgets[row][1] >= 0 ? Ui().Widget(FormId::Statistics, kRowWidgets[row][1]) : CRefPtr<CKMWindow>();
    const bool bestRow = kRowWidgets[row][2] >= 0;
    if (bestRow && value)
    {
        const Vec3& at = value->worldPosition;
        Pop(at.x, at.y, at.z, value->baseSize.w, 2.0f * value->baseSize.h);
    }
    else if (label)
    {
        const Vec3& at = label->worldPosition;
        const float x = value ? 0.5f * (at.x + value->worldPosition.x) : at.x;
        Pop(x, at.y, at.z, label->baseSize.w, 0.5f * label->baseSize.h);
    }
    else if (CSoundBank* sounds = Sounds())
        sounds->Play(sounds->Tick, 0, 0);
}

void CStatisticsScreen::Pop(float x, float y, float z, float width, float height)
{
    // Without the award batch there is no sprite, but the tick still plays.
    if (game.SpriteBatch(CGame::kAwardBatch))
    {
        // The pop sits at z - 10 from the widget. It fades in over 0.1 s, holds to 0.25 s and
        // fades out over 0.3 s.
        CRefPtr<CBatchSprite> pop(new CBatchSprite(x, y, z - 10.0f, game.EffectTexture(kTexSpark), kPopColour));
        pop->SetScale(width, height);
        pop->flickerAmplitude = 0.0f;
        pop->fadeInTime = 0.1f;
        pop->holdEnd = 0.25f;
        pop->fadeOutTime = 0.3f;
        pop->alphaFactor = 0.5f;
        pop->StartZoom(2.0f, 1.0f);
        game.SpriteBatch(CGame::kAwardBatch)->Add(pop);
    }
    if (CSoundBank* sounds = Sounds())
        sounds->Play(sounds->Tick, 0, 0);
}

// A burst needs both the row's value widget and the award particle manager. The trophy sound plays
// even without them, unless quiet.
void CStatisticsScreen::BurstNewBest(int row)
{
    // A short burst of stars from the new best's value.
    const CRefPtr<CKMWindow> value = Ui().Widget(FormId::Statistics, kRowWidgets[row][1]);
    const CRefPtr<CParticleSystemsManager>& manager = game.Particles(CGame::kAwardParticles);
    if (value && manager)
    {
        CSpellsSpringParametres block(value->worldPosition, Vec3{0.0f, 0.0f, 0.0f}, 192.0f, 64.0f, 16.0f, 8.0f,
                                      kNewBestColour);
        block.SetEmission(1.0f, 0.25f, 0.05f, 400.0f);
        block.SetTumbling();
        CRefPtr<CParticleSystem> burst;
        manager->AddSpellsSystem(burst, block, kNewBestParticles, game.EffectTexture(kTexStarParticle));
        // The new system is advanced by one 0.05 s step as soon as it is made.
        if (burst)
            burst->Update(0.05f);
    }
    if (CSoundBank* sounds = Sounds())
        sounds->Play(sounds->Trophy, 0, 0);
}

// Dividing t by 2.5 makes the count last 2.5 s. Example: levelScoreBefore 1000, level total 1500
// and bonus 500 at t = 1.0 give s = 0.4, so the level score shows 1200 and the bonus shows 200,
// each floored.
void CStatisticsScreen::CountTimeBonus(float t)
{
    // The time bonus counts up into the level's and the quest's scores while the gauge drains.
    const float s = t / 2.5f;
    const int levelTotal = game.Board()->Counters().level.GetInt(kCounterScore);
    const int questTotal = game.Board()->Score();
    const float allowance = game.PlayScreen().Allowance();
    if (s < 1.0f)
    {
        const float levelScore = summary.levelScoreBefore + s * (levelTotal - summary.levelScoreBefore);
        const float questScore = summary.questScoreBefore + s * (questTotal - summary.questScoreBefore);
        SetWidgetNumber(Ui().Widget(FormId::Statistics, 2), static_cast<int>(std::floor(levelScore)));
        SetWidgetNumber(Ui().Widget(FormId::Statistics, 4), static_cast<int>(std::floor(summary.timeBonus * s)));
        Ui().SetCounter(static_cast<int>(std::floor(questScore)), 0);
        // The gauge drains from secondsLeft/allowance down to 0 as s runs to 1.
        Ui().PoseTimeGauge((1.0f - s) * summary.secondsLeft / allowance, 1);
        return;
    }
    // When s reaches 1, the exact totals replace the interpolated ones. The loop sound stops, the
    // gauge empties, the extra-life check runs and the phase moves on, all on this one frame.
    SetWidgetNumber(Ui().Widget(FormId::Statistics, 2), levelTotal);
    SetWidgetNumber(Ui().Widget(FormId::Statistics, 4), summary.timeBonus);
    if (CSoundBank* sounds = Sounds())
        sounds->Stop(sounds->TickLoop);
    Ui().PoseTimeGauge(0.0f, 1);
    Ui().SetCounter(questTotal, 0);
    game.CheckExtraLife();
    game.NextPhase(StatisticsPhase::PauseAfterTimeBonus);
}

void CStatisticsScreen::RevealColumnLine()
{
    // One line of the three columns per step; after the last the whole form is there.
    const StatisticsPhase step = game.flow.Phase().As<StatisticsPhase>();
    const int line = int(step) - int(StatisticsPhase::RevealColumnsFirst);
    for (int l = 0; l < 3; ++l)
    {
        const WidgetList& list = Ui().List(FormId::Statistics, l);
        if (line < static_cast<int>(list.size()))
            list[size_t(line)]->SetVisible(1);
    }
    const WidgetList& first = Ui().List(FormId::Statistics, 0);
    const CRefPtr<CKMWindow> frame = Ui().Widget(FormId::Statistics, kFrameWidget);
    const CRefPtr<CKMWindow> head = Ui().Widget(FormId::Statistics, kTableHead);
    // The pop spans the frame's width at the y of the line's widget in list 0, at half the table
    // head's height.
    if (line < static_cast<int>(first.size()) && frame && head)
    {
        const Vec3& at = first[size_t(line)]->worldPosition;
        Pop(frame->worldPosition.x, at.y, at.z, frame->baseSize.w, 0.5f * head->baseSize.h);
    }
    game.NextPhase(PhaseAfter(step));
    // Only after the last column line is widget 0 shown and the trophy check run.
    if (PhaseAfter(step) <= StatisticsPhase::RevealColumnsLast)
        return;
    if (CRefPtr<CKMWindow> w = Ui().Widget(FormId::Statistics, 0))
        w->SetVisible(1);
    if (game.CheckTrophies())
        game.ShowTrophies(1);
}

// This ends in the same state as a full run: the final score figures, the tick loop stopped, an
// empty gauge and the extra-life check. Every row then shows except unearned badges, and the phase
// becomes Done.
void CStatisticsScreen::Finish()
{
    if (!game.Ui() || !game.Board())
        return;
    SetWidgetNumber(Ui().Widget(FormId::Statistics, 2), game.Board()->Counters().level.GetInt(kCounterScore));
    SetWidgetNumber(Ui().Widget(FormId::Statistics, 4), summary.timeBonus);
    if (CSoundBank* sounds = Sounds())
        sounds->Stop(sounds->TickLoop);
    Ui().PoseTimeGauge(0.0f, 1);
    Ui().SetCounter(game.Board()->Score(), 0);
    game.CheckExtraLife();
    // The new bests burst as their rows would have; the sound plays once.
    quiet = true;
    for (int row : {3, 4})
        if (row == 3 ? summary.newBestScore : summary.newBestTime)
        {
            PopRow(row);
            BurstNewBest(row);
        }
    quiet = false;
    CSoundBank* sounds = Sounds();
    if ((summary.newBestScore || summary.newBestTime) && sounds)
        sounds->Play(sounds->Trophy, 0, 0);
    // This loop starts at 0, so the frame widget shows as well.
    for (int r = 0; r <= kBestTimeName; ++r)
        if (CRefPtr<CKMWindow> w = Ui().Widget(FormId::Statistics, r))
            w->SetVisible(IsUnearnedBadge(r) ? 0 : 1);
    for (int l = 0; l < 3; ++l)
        for (const CRefPtr<CKMWindow>& w : Ui().List(FormId::Statistics, l))
            w->SetVisible(1);
    // Done is set before the trophy check, as it is when RevealColumnLine ends.
    game.NextPhase(StatisticsPhase::Done);
    if (game.CheckTrophies())
        game.ShowTrophies(1);
}

// The test relies on the order of the StatisticsPhase enum. Presses from RevealBestScore onward,
// and every other click stage, are left unhandled and return false.
bool CStatisticsScreen::OnClick(const CScreenClick& click)
{
    // The best results' pops and the new-best fanfare play once: a click shows the
    // rest at once only before they come up.
    if (click.stage != ClickStage::Pressed || game.flow.Phase().As<StatisticsPhase>() >= StatisticsPhase::RevealBestScore)
        return false;
    Finish();
    return true;
}

// Every command other than kIdStatisticsContinue is left to others. Continue hands over to the
// level end screen's ShowMapAfterLevel.
bool CStatisticsScreen::OnCommand(int id)
{
    if (id != kIdStatisticsContinue)
        return false;
    game.LevelEndScreen().ShowMapAfterLevel();
    return true;
}
