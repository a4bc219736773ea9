// CInterface: the play screen's counters, the time gauge, the side and icon panels,
// the warning pulse and the frame's animations; the shop's dial.
#include "screens/Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundBank.h"
#include "render/SpriteShape.h"
#include "screens/InterfaceParts.h"
#include "hud/QuestLayout.h"
#include "ui/KMStatic.h"

using namespace interface_detail;

// Sets the score's target; countUp nonzero leaves shownScore alone so Animate counts toward the
// new value, while zero jumps there at once and clears the speed. In quest mode nothing changes,
// neither the hud fields nor the text.
void CInterface::SetCounter(int value, int countUp)
{
    if (questMode)
        return;
    hud.lastScore = value;
    hud.targetScore = value;
    if (!countUp)
    {
        hud.shownScore = value;
        // scoreValue is the float accumulator Animate adds to, so it is reset with shownScore to
        // keep a later count-up from starting at an old value.
        hud.scoreValue = float(value);
        hud.scoreSpeed = 0.0f;
    }
    char text[32];
    // The text is written from shownScore, not value, so after a counted-up call the widget keeps
    // the old number until Animate moves it.
    std::snprintf(text, sizeof(text), "%d", hud.shownScore);
    if (CRefPtr<CKMWindow> w = Widget(FormId::Quest, 6))
        static_cast<CKMStatic*>(w.Get())->SetString(text);
}

// Resets the play screen's readouts at once: the score without counting, the lives text, the gauge
// together with its target, and the warning overlay hidden.
void CInterface::SetCounters(int score, int lives, float t)
{
    // Set here too because SetCounter returns before touching hud in quest mode.
    hud.lastScore = score;
    SetCounter(score, 0);
    ShowLivesCount(lives);
    // setTarget 1 makes gaugeTarget equal the pose, so Animate has no slide left to run.
    PoseTimeGauge(t, 1);
    const WidgetList& warning = List(FormId::Quest, 2);
    if (warning.size() > 1)
        warning[1]->SetVisible(0);
}

namespace {

// Cuts four quarter widgets (top-left, bottom-left, bottom-right, top-right) to the
// sector that turns counter-clockwise from 12 o'clock through 2 pi t; the texture
// coordinates follow the corners, mapped into the rectangle (u0, v0) + size * (u, v).
void PoseQuarters(const WidgetList& quarters, float t, float u0, float v0, float size)
{
    // With fewer than four widgets the gauge is left as it was.
    if (quarters.size() < 4)
        return;
    // These are pi/2 and 2 pi as floats.
    const float kQuarter = 1.5707964f;
    const float theta = 6.2831855f * t;
    // This is how many quarters the sector reaches: t = 0.3 gives 2 and t = 1 gives 4, while t = 0
    // still gives 1, posed as an empty sliver.
    const int shownCount = t <= 0.25f ? 1 : t <= 0.5f ? 2 : t <= 0.75f ? 3 : 4;
    for (int k = 0; k < 4; ++k)
    {
        CKMWindow& w = *quarters[size_t(k)];
        w.SetVisible(k < shownCount ? 1 : 0);
        // Hidden quarters and widgets without a first sprite get no corners or UVs.
        if (k >= shownCount || w.sprites.empty() || !w.sprites[0])
            continue;
        float c[8];
        // Quarters wholly inside the sector take their full rest corners; only the last quarter
        // shown is cut.
        if (k < shownCount - 1)
            std::copy(kQuarterCorners[k], kQuarterCorners[k] + 8, c);
        else
        {
            // The figure of the top-left quarter, turned k quarter turns about the centre.
            const float alpha = std::max(0.0f, std::min(kQuarter, theta - k * kQuarter));
            // Up to 45 degrees the cut edge meets the top side, and the last two corners collapse
            // onto the centre to leave a triangle. For t = 0.0625, theta and alpha are pi/8, so
            // the first corner's x is -0.5 * tan(pi/8), about -0.207.
            if (alpha <= kQuarter * 0.5f)
            {
                const float f[8] = {-0.5f * std::tan(alpha), 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
                std::copy(f, f + 8, c);
            }
            else
            {
                // Past 45 degrees the quad covers the top-left corner and the cut meets the left
                // side at y = 0.5 * tan(pi/2 - alpha). At alpha = pi/2 that is 0, which gives the
                // whole quarter.
                const float f[8] = {-0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, -0.5f, 0.5f * std::tan(kQuarter - alpha)};
                std::copy(f, f + 8, c);
            }
            // Each turn maps (x, y) to (-y, x), a quarter turn counter-clockwise, so a figure in
            // the top-left lands bottom-left for k = 1 and bottom-right for k = 2.
            for (int turn = 0; turn < k; ++turn)
                for (int i = 0; i < 4; ++i)
                {
                    const float x = c[i * 2], y = c[i * 2 + 1];
                    c[i * 2] = -y;
                    c[i * 2 + 1] = x;
                }
        }
        CSpriteShape& sprite = *w.sprites[0];
        sprite.SetCorners(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        float uv[8];
        for (int i = 0; i < 4; ++i)
        {
            // Corners lie in -0.5..0.5; shifting by 0.5 and flipping y maps them into 0..1 before
            // scaling, so the corner (-0.5, 0.5) lands on (u0, v0).
            uv[i * 2] = u0 + size * (c[i * 2] + 0.5f);
            uv[i * 2 + 1] = v0 + size * (0.5f - c[i * 2 + 1]);
        }
        sprite.SetFrameUV4(0, uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
        sprite.currentFrame = 0;
    }
}

} // namespace

// Clamps t to 0..1, stores it as the position (and as the target when setTarget is nonzero), cuts
// the quarters, turns the hands and tints the quarters by the time left.
void CInterface::PoseTimeGauge(float t, int setTarget)
{
    t = std::max(0.0f, std::min(1.0f, t));
    hud.gaugePosition = t;
    if (setTarget)
        hud.gaugeTarget = t;
    const WidgetList& quarters = List(FormId::Quest, 0);
    // When the quarters are missing, the hands and the tint are skipped as well.
    if (quarters.size() < 4)
        return;
    PoseQuarters(quarters, t, 0.0f, 0.0f, 1.0f);
    const float theta = 6.2831855f * t;
    const WidgetList& hands = List(FormId::Quest, 1);
    // Hands turn by 2 pi t plus the layout's global angle, the same angle SetUpPlayScreen gives
    // the quarters at rest.
    for (const CRefPtr<CKMWindow>& hand : hands)
        if (hand && !hand->sprites.empty())
            hand->sprites[0]->SetRotation(theta + (questLayout ? questLayout->globalAngle : 0.0f));

    // The tint goes from green through yellow to red as the time runs out.
    if (!questLayout)
        return;
    const CQuestLayout& q = *questLayout;
    float rgb[3];
    auto mix = [&](const float* a, const float* b, float s) {
        for (int i = 0; i < 3; ++i)
            rgb[i] = a[i] * (1.0f - s) + b[i] * s;
    };
    // The bands assume greenEnd > yellowEnd > redEnd, because each blend divides by the gap
    // between two of them. With yellowEnd 0.3, greenEnd 0.5 and t 0.4, s is 0.5 and the tint is
    // half yellow and half green.
    if (t >= q.greenEnd)
        mix(q.green, q.green, 0.0f);
    else if (t >= q.yellowEnd)
        mix(q.yellow, q.green, (t - q.yellowEnd) / (q.greenEnd - q.yellowEnd));
    else if (t >= q.redEnd)
        mix(q.red, q.yellow, (t - q.redEnd) / (q.yellowEnd - q.redEnd));
    else
        mix(q.red, q.red, 0.0f);
    // Packs the colour as ARGB: the channels are floored and shifted to bits 16, 8 and 0, and
    // gaugeAlpha is ORed in unshifted, so it is expected to carry the alpha in its top byte.
    const uint32_t colour = q.gaugeAlpha | (uint32_t(std::floor(rgb[0])) << 16) | (uint32_t(std::floor(rgb[1])) << 8) |
                            uint32_t(std::floor(rgb[2]));
    for (const CRefPtr<CKMWindow>& w : quarters)
        w->SetColor(colour);
}

// A nonzero skip makes the call do nothing; otherwise list 4 and frame widget 203 are shown or
// hidden together.
void CInterface::SetPanelVisible(int skip, int show)
{
    if (skip)
        return;
    for (const CRefPtr<CKMWindow>& w : List(FormId::Quest, 4))
        w->SetVisible(show ? 1 : 0);
    if (CRefPtr<CKMWindow> frame = Widget(FormId::Quest, 203))
        frame->SetVisible(show ? 1 : 0);
}

void CInterface::SetIconPanelVisible(int show)
{
    // The panel is the frame behind the life icons and the marker that points at the
    // life to spend; the icons themselves show the lives the player has and stay.
    if (CRefPtr<CKMWindow> frame = Widget(FormId::Quest, 105))
        frame->SetVisible(show ? 1 : 0);
    const WidgetList& icons = List(FormId::Quest, 5);
    const WidgetList& markers = List(FormId::Quest, 6);
    // When shown, the lit marker is the highest index whose icon is visible, so icons 0..2 visible
    // lights marker 2. Hiding the panel, or having no visible icon, leaves lit at -1 and every
    // marker hidden.
    int lit = -1;
    if (show)
        for (int i = int(markers.size()) - 1; i >= 0 && lit < 0; --i)
            if (size_t(i) < icons.size() && icons[size_t(i)]->visible)
                lit = i;
    for (size_t i = 0; i < markers.size(); ++i)
        markers[i]->SetVisible(int(i) == lit ? 1 : 0);
}

// Reads the visible flag of frame 105, which SetIconPanelVisible sets; a missing frame reads as
// hidden.
bool CInterface::IsIconPanelShown() const
{
    const CRefPtr<CKMWindow> frame = Widget(FormId::Quest, 105);
    return frame && frame->visible;
}

// Shows icons 0..n-1 and hides the rest: n of 0 or less hides all, and n past the list shows all.
void CInterface::ShowFirstIcons(int n)
{
    const WidgetList& icons = List(FormId::Quest, 5);
    for (size_t i = 0; i < icons.size(); ++i)
        icons[i]->SetVisible(int(i) < n ? 1 : 0);
}

// Only the lives text and hud.lives change; the icons are left to ShowLives.
void CInterface::ShowLivesCount(int lives)
{
    hud.lives = lives;
    char text[32];
    std::snprintf(text, sizeof(text), "%d", lives);
    if (CRefPtr<CKMWindow> w = Widget(FormId::Quest, 7))
        static_cast<CKMStatic*>(w.Get())->SetString(text);
}

void CInterface::ShowLives(int lives, bool asIcons)
{
    ShowLivesCount(lives);
    if (!asIcons)
        return;
    // The icons shown change no more than the count does: one the player spent stays
    // hidden, and a life lost hides the last icon still shown.
    const WidgetList& icons = List(FormId::Quest, 5);
    int shown = 0;
    for (const CRefPtr<CKMWindow>& icon : icons)
        shown += icon->visible ? 1 : 0;
    // Hides icons from the end: with icons 0, 2 and 3 visible and lives 1, icons 3 and 2 go and
    // icon 0 stays.
    for (size_t i = icons.size(); i-- > 0 && shown > lives;)
        if (icons[i]->visible)
        {
            icons[i]->SetVisible(0);
            --shown;
        }
    // Extra lives fill the lowest hidden slots first, and a count above the list size stops with
    // every icon shown.
    for (size_t i = 0; i < icons.size() && shown < lives; ++i)
        if (!icons[i]->visible)
        {
            icons[i]->SetVisible(1);
            ++shown;
        }
}

// Advances the frame's motion by dt seconds. Outside quest mode that includes the gauge slide and
// the warning pulse; the score count, the tutorial pointer and the blinking prompts run in either
// mode.
void CInterface::Animate(float dt)
{
    // The score counts toward its target, faster the longer it runs.
    if (hud.shownScore != hud.targetScore)
    {
        const float target = float(hud.targetScore);
        if (hud.targetScore > hud.shownScore)
        {
            // The speed starts at 1000 per second or more and gains 1000 per second of counting;
            // from rest, five frames of dt 0.1 bring it to 1500.
            hud.scoreSpeed = std::max(hud.scoreSpeed, 1000.0f) + 1000.0f * dt;
            hud.scoreValue += hud.scoreSpeed * dt;
            hud.shownScore = int32_t(std::floor(hud.scoreValue));
            // Reaching or passing the target snaps the value to it and resets the speed, so the
            // next count starts slow again.
            if (hud.scoreValue >= target)
                hud.shownScore = hud.targetScore, hud.scoreValue = target, hud.scoreSpeed = 0.0f;
        }
        else
        {
            // Counting down mirrors the count up, with a negative speed.
            hud.scoreSpeed = std::min(hud.scoreSpeed, -1000.0f) - 1000.0f * dt;
            hud.scoreValue += hud.scoreSpeed * dt;
            hud.shownScore = int32_t(std::floor(hud.scoreValue));
            if (hud.scoreValue <= target)
                hud.shownScore = hud.targetScore, hud.scoreValue = target, hud.scoreSpeed = 0.0f;
        }
        char text[32];
        std::snprintf(text, sizeof(text), "%d", hud.shownScore);
        // In quest mode the count still moves, but the text is not written.
        if (CRefPtr<CKMWindow> w = Widget(FormId::Quest, 6))
            if (!questMode)
                static_cast<CKMStatic*>(w.Get())->SetString(text);
    }

    if (!questMode)
    {
        if (hud.gaugePosition != hud.gaugeTarget)
        {
            // The gauge slides at gaugeSpeed per second and is clamped at the target so it never
            // overshoots; setTarget 0 keeps PoseTimeGauge from overwriting that target.
            if (hud.gaugePosition > hud.gaugeTarget)
                hud.gaugePosition = std::max(hud.gaugeTarget, hud.gaugePosition - hud.gaugeSpeed * dt);
            else
                hud.gaugePosition = std::min(hud.gaugeTarget, hud.gaugePosition + hud.gaugeSpeed * dt);
            PoseTimeGauge(hud.gaugePosition, 0);
        }
        const WidgetList& warning = List(FormId::Quest, 2);
        // The pulse needs both warning widgets: [0] is tinted grey and [1] is the overlay faded in
        // and out.
        if (hud.warningActive && warning.size() >= 2)
        {
            hud.warningTime += dt;
            // After 0.75 s the pulse ends by itself, restoring white on [0] and hiding the
            // overlay.
            if (hud.warningTime >= 0.75f)
            {
                hud.warningActive = 0;
                hud.warningPhase = hud.warningTime = 0.0f;
                warning[1]->SetVisible(0);
                warning[0]->SetColor(0xFFFFFFFFu);
            }
            else
            {
                // A phase step of 8 pi per second gives four cosine cycles a second, so the 0.75 s
                // pulse flashes three times. a = (1 - cos) / 2 starts at 0 and runs between 0 and
                // 1.
                hud.warningPhase += 25.132742f * dt;
                const float a = (1.0f - std::cos(hud.warningPhase)) * 0.5f;
                warning[1]->SetAlpha(a);
                // The grey runs from 32 to 255 as a goes from 0 to 1, packed as opaque ARGB.
                const uint32_t grey = uint32_t(std::floor(32.0f + 223.0f * a));
                warning[0]->SetColor(0xFF000000u | grey << 16 | grey << 8 | grey);
            }
        }
    }

    // The click-here pointer bobs over its point while the tip shows.
    CRefPtr<CKMForm> tutorial = Form(FormId::Tutorial);
    const CFormBlock& tips = Block(FormId::Tutorial);
    // The bob runs only while the tutorial form and the first widget of its group 4 are visible
    // and a layout is loaded.
    if (tutorial && tutorial->visible && tips.groups.size() > 4 && !tips.groups[4].widgets.empty() &&
        tips.groups[4].widgets[0]->visible && questLayout)
    {
        // clickHereW is the phase speed and clickHereA the swing; wrapping the phase at 2 pi keeps
        // it from growing without end.
        tutorialPointers.arrowPhase += questLayout->clickHereW * dt;
        if (tutorialPointers.arrowPhase > 6.2831855f)
            tutorialPointers.arrowPhase -= 6.2831855f;
        PlaceClickHereTip(tutorialPointers.arrowBaseX, tutorialPointers.arrowBaseY - questLayout->clickHereA * std::sin(tutorialPointers.arrowPhase));
    }

    // "Click to continue" blinks on the won level, the quest's end and the newspaper.
    struct Blink
    {
        // form and list name the widgets, timer indexes blinkTimers, and period is the number of
        // seconds between toggles.
        FormId form;
        int list;
        int timer;
        float period;
    };
    // Background toggles every 3 s on timer 0, while Win and Newspaper share timer 1 and toggle
    // every 2 s.
    const Blink blinks[] = {{FormId::Background, 0, 0, 3.0f}, {FormId::Win, 0, 1, 2.0f}, {FormId::Newspaper, 0, 1, 2.0f}};
    for (const Blink& b : blinks)
    {
        CRefPtr<CKMForm> form = Form(b.form);
        const WidgetList& list = List(b.form, b.list);
        // A hidden, disabled or empty form does not advance its timer.
        if (!form || !form->visible || !form->enabled || list.empty())
            continue;
        blinkTimers[b.timer] += dt;
        if (blinkTimers[b.timer] > b.period)
        {
            // The first widget's visibility decides whether the whole list fades in or out.
            if (list[0]->visible)
                FadeOutGroup(list, 1.0f);
            else
                FadeInGroup(list, 1.0f);
            blinkTimers[b.timer] = 0.0f;
        }
    }
}

// Only the target moves; Animate then slides gaugePosition toward it.
void CInterface::SetGaugeTarget(float t)
{
    hud.gaugeTarget = std::max(0.0f, std::min(1.0f, t));
}

void CInterface::SetWarningPulse(int on)
{
    const WidgetList& warning = List(FormId::Quest, 2);
    // Turning the pulse off only clears its fields; the widgets keep their current look.
    if (!on)
    {
        hud.warningActive = 0;
        hud.warningPhase = hud.warningTime = 0.0f;
        return;
    }
    // The overlay restarts from alpha 0 only when no pulse is running. A repeat call just restarts
    // the 0.75 s timer and keeps the phase.
    if (!hud.warningActive && warning.size() >= 2)
    {
        warning[1]->SetVisible(1);
        warning[1]->SetAlpha(0.0f);
    }
    hud.warningTime = 0.0f;
    hud.warningActive = 1;
    // The warning sound plays on every call that turns the pulse on, repeats included.
    if (soundBank)
        soundBank->Play(soundBank->Warning, 0, 0);
}

// Scales the alpha of tinted list A, B or C and of their texts by factor, always starting from the
// stored colours so repeated calls do not compound.
void CInterface::TintShopList(int tinted, float factor)
{
    const CFormBlock& block = Block(FormId::Shop);
    // tinted must index a stored colour set and a list two places further on; any other value is
    // ignored.
    if (tinted < 0 || size_t(tinted) >= block.colours.size() || size_t(tinted) + 2 >= block.lists.size())
        return;
    // Tinted lists A, B and C are the form's lists 2, 3 and 4.
    const WidgetList& widgets = block.lists[size_t(tinted) + 2];
    const std::vector<uint32_t>& colours = block.colours[size_t(tinted)];
    const std::vector<std::vector<uint32_t>>& textColours = block.textColours[size_t(tinted)];
    const auto scaled = [factor](uint32_t colour) {
        // factor is clamped to 0..1 and the alpha is rounded: 0xFF at factor 0.5 gives floor(127.5
        // + 0.5) = 128, and the RGB bits are kept.
        const float a = std::floor(float(colour >> 24) * std::max(0.0f, std::min(1.0f, factor)) + 0.5f);
        return uint32_t(a) << 24 | (colour & 0xFFFFFFu);
    };
    for (size_t i = 0; i < widgets.size() && i < colours.size(); ++i)
    {
        CKMWindow* w = widgets[i].Get();
        if (!w)
            continue;
        w->SetColor(scaled(colours[i]));
        // The loop also checks i against textColours, so a widget with no stored text colours
        // keeps its texts as they are.
        for (size_t k = 0; i < textColours.size() && k < textColours[i].size() && k < w->texts.size(); ++k)
            if (CText* text = w->texts[k].Get())
            {
                text->colour = scaled(textColours[i][k]);
                text->PlaceCharacters();
            }
    }
}

// Uses the same cut as the play gauge but with no tint and no stored position; the hands start at
// -pi/2 and turn by 2 pi t.
void CInterface::PoseShopGauge(float t)
{
    t = std::max(0.0f, std::min(1.0f, t));
    // The shop's dial lies in a square of its controls picture.
    PoseQuarters(List(FormId::Shop, 0), t, 0.591796875f, 0.7421875f, 0.171875f);
    for (const CRefPtr<CKMWindow>& hand : List(FormId::Shop, 1))
        if (hand && !hand->sprites.empty())
            hand->sprites[0]->SetRotation(6.2831855f * t - 1.5707964f);
}
