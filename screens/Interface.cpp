/*
 * Holds one CFormBlock per FormId and answers look-ups by form, element number or binding index,
 * returning shared empty objects when an index is out of range. Form fades and widget-group fades
 * are queued as FormFade and GroupEffect entries, which Update steps by rate times dt; each
 * finished form fade is reported as a FadedIn or FadedOut record. OnMouseDown, OnMouseUp and
 * Update each clear `events`, pass the pointer to the forms manager, and turn its KMEvent records
 * into InterfaceEvent records. Releases go through RunCommand. Update advances the fades before
 * Animate and before routing pointer moves, so fade records come first in `events`.
 */
#include "screens/Interface.h"

#include <algorithm>
#include <utility>

#include "audio/SoundBank.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "render/Font.h"
#include "screens/InterfaceParts.h"
#include "ui/KMCheckbox.h"
#include "ui/KMScroller.h"

using namespace interface_detail;

namespace {

// These are returned by reference when a form or index is out of range, so List and Group always
// hand back an empty object that outlives the call.
const WidgetList kNoList;
const CWidgetGroup kNoGroup;

} // namespace

CInterface::CInterface(HINSTANCE instance_, CRefPtr<CDevice> device_, CRefPtr<CVertexBuffer> vertexBuffer_,
                       CRefPtr<CIndexBuffer> indexBuffer_, CRefPtr<CTextSet> textSet_,
                       const std::vector<CRefPtr<CFont>>& fonts_)
    : instance(instance_), device(device_), vertexBuffer(vertexBuffer_), indexBuffer(indexBuffer_), textSet(textSet_),
      fonts(fonts_)
{
    // The checks keep an empty font list from being indexed. fontHeights runs parallel to fonts
    // and holds 0 for an empty handle.
    if (!fonts.empty())
        defaultFont = fonts[0];
    for (const CRefPtr<CFont>& font : fonts)
        fontHeights.push_back(font ? font->GetBaseSize() : 0.0f);
    if (!fontHeights.empty())
        defaultFontHeight = fontHeights[0];
    events.reserve(32);
    fades.reserve(16);
    groupEffects.reserve(16);
    // One block per form from the start, so the look-ups can index by FormId even before Load.
    // Block itself does no range check.
    blocks.resize(kFormCount);
}

CInterface::~CInterface() = default;

void CInterface::AttachSoundBank(CRefPtr<CSoundBank> bank)
{
    soundBank = std::move(bank);
}

// ---------------------------------------------------------------------------------
// Look-ups

CRefPtr<CKMForm> CInterface::FormAt(int index) const
{
    if (index < 0 || index >= kFormCount)
        return CRefPtr<CKMForm>();
    return blocks[size_t(index)].form;
}

CRefPtr<CKMForm> CInterface::Form(FormId form) const
{
    return FormAt(int(form));
}

CRefPtr<CKMWindow> CInterface::Widget(FormId form, int number) const
{
    if (int(form) < 0 || int(form) >= kFormCount)
        return CRefPtr<CKMWindow>();
    const CFormBlock& block = blocks[size_t(form)];
    // numbers and handles are parallel lists. The first match wins, so an element number bound
    // twice returns its first widget.
    for (size_t i = 0; i < block.numbers.size(); ++i)
        if (block.numbers[i] == number)
            return block.handles[i];
    return CRefPtr<CKMWindow>();
}

const WidgetList& CInterface::List(FormId form, int index) const
{
    if (int(form) < 0 || int(form) >= kFormCount || index < 0 || size_t(index) >= blocks[size_t(form)].lists.size())
        return kNoList;
    return blocks[size_t(form)].lists[size_t(index)];
}

const CWidgetGroup& CInterface::Group(FormId form, int index) const
{
    if (int(form) < 0 || int(form) >= kFormCount || index < 0 || size_t(index) >= blocks[size_t(form)].groups.size())
        return kNoGroup;
    return blocks[size_t(form)].groups[size_t(index)];
}

// ---------------------------------------------------------------------------------
// Fades

void CInterface::FadeInForm(const CRefPtr<CKMWindow>& form, float rate)
{
    // If this form is already fading, the entry only turns around and keeps its alpha. A fade-out
    // stopped at 0.4 climbs back from 0.4 instead of jumping.
    for (FormFade& f : fades)
        if (f.form == form)
        {
            f.direction = 1;
            f.rate = rate;
            return;
        }
    if (!form)
        return;
    // A hidden form starts from 0 and a visible one from its current alpha. If that alpha is
    // already 1, the next Update ends the fade and reports FadedIn. Input stays off until then.
    // Example: rate 2 from 0 takes half a second.
    const float start = form->visible ? form->alpha : 0.0f;
    form->SetVisible(1);
    form->enabled = 0;
    form->SetAlpha(start);
    fades.push_back(FormFade{form, 1, start, rate});
}

void CInterface::FadeOutForm(const CRefPtr<CKMWindow>& form, float rate)
{
    // A hidden or empty form is left alone, so no FadedOut record ever follows for it.
    if (!form || !form->visible)
        return;
    for (FormFade& f : fades)
        if (f.form == form)
        {
            f.direction = 0;
            f.rate = rate;
            return;
        }
    form->enabled = 0;
    fades.push_back(FormFade{form, 0, form->alpha, rate});
}

// The block keeps the form alive; one handle of the window's type is passed on, so
// no short-lived copy of the form's handle is made and dropped on the way.
void CInterface::FadeInForm(FormId form, float rate)
{
    const CRefPtr<CKMWindow> window = Form(form);
    FadeInForm(window, rate);
}

void CInterface::FadeOutForm(FormId form, float rate)
{
    const CRefPtr<CKMWindow> window = Form(form);
    FadeOutForm(window, rate);
}

void CInterface::FadeInGroup(const WidgetList& widgets, float rate)
{
    // A group is known by its first widget. An empty list, or an empty first handle, does nothing.
    if (widgets.empty() || !widgets[0])
        return;
    for (GroupEffect& g : groupEffects)
        if (g.widgets[0] == widgets[0])
        {
            g.direction = 1;
            g.rate = rate;
            // Turning a running effect back into a fade-in also shows any member that is hidden.
            for (const CRefPtr<CKMWindow>& w : g.widgets)
                if (w && !w->visible)
                    w->SetVisible(1);
            return;
        }
    // Every member starts at the first widget's alpha, or at 0 when that widget is hidden.
    const float start = widgets[0]->visible ? widgets[0]->alpha : 0.0f;
    for (const CRefPtr<CKMWindow>& w : widgets)
        if (w)
        {
            w->SetVisible(1);
            w->SetAlpha(start);
        }
    groupEffects.push_back(GroupEffect{widgets, 1, start, rate});
}

void CInterface::FadeOutGroup(const WidgetList& widgets, float rate)
{
    if (widgets.empty() || !widgets[0])
        return;
    for (GroupEffect& g : groupEffects)
        if (g.widgets[0] == widgets[0])
        {
            g.direction = 0;
            g.rate = rate;
            return;
        }
    // Unlike FadeOutForm, there is no visibility check and input is not cut. A group whose first
    // widget is hidden starts at 0 and ends on the next Update, which hides every member.
    const float start = widgets[0]->visible ? widgets[0]->alpha : 0.0f;
    groupEffects.push_back(GroupEffect{widgets, 0, start, rate});
}

int CInterface::GroupCount() const
{
    // Counted on the Splash form, whose groups are the logo groups.
    return int(Block(FormId::Splash).groups.size());
}

void CInterface::StartGroupEffect(int group, float rate)
{
    // Any negative group maps to list 0 of Splash. An index past the groups gives the empty group,
    // which FadeInGroup ignores.
    FadeInGroup(group < 0 ? List(FormId::Splash, 0) : Group(FormId::Splash, group).widgets, rate);
}

void CInterface::StopGroupEffect(int group, float rate)
{
    FadeOutGroup(group < 0 ? List(FormId::Splash, 0) : Group(FormId::Splash, group).widgets, rate);
}

// ---------------------------------------------------------------------------------
// Input

void CInterface::Push(int32_t kind, int32_t id, float x, float y, float value)
{
    // Records made here carry no window; only Update's fade records do.
    events.push_back(InterfaceEvent{kind, id, x, y, CRefPtr<CKMWindow>(), value});
}

void CInterface::PlayClick(float x)
{
    // x pans the sound. Nothing plays before AttachSoundBank.
    if (soundBank)
        soundBank->PlayPanned(soundBank->Click, x, 0, 0);
}

void CInterface::PlayHover(float x)
{
    if (soundBank)
        soundBank->PlayPanned(soundBank->MouseOver, x, 0, 0);
}

int CInterface::OnMouseDown(float x, float y)
{
    // The previous call's records are dropped here, so Events() describes this call alone.
    events.clear();
    if (!formsManager)
        return 0;
    const int count = formsManager->OnMouseDown(x, y, 0);
    // k is bounded both by the reported count and by the manager's own list.
    for (int k = 0; k < count && size_t(k) < formsManager->events.size(); ++k)
    {
        const KMEvent e = formsManager->events[size_t(k)];
        if (e.kind == kEventLeftDown)
        {
            // Every widget type from button to scroller makes the click sound, whatever its id.
            if (e.windowType >= kWindowButton && e.windowType <= kWindowScroller)
                PlayClick(x);
            const int32_t i = e.windowId;
            if (i == kIdOverlay)
            {
                // The Quest form's widget 2 is shown and unchecked, and it is handled as a
                // checkbox.
                if (CRefPtr<CKMWindow> overlay = Widget(FormId::Quest, 2))
                {
                    overlay->SetVisible(1);
                    static_cast<CKMCheckbox*>(overlay.Get())->SetChecked(0);
                }
                Push(kUiEventPress, i, x, y);
            }
            else if (i == kIdGameMenu || i == kIdReactionStop || i == kIdTutorialClose ||
                     (i >= kIdFullScreen && i <= kIdWideScreen))
                Push(kUiEventPress, i, x, y);
            else if (i >= kIdProfileRowFirst && i <= kIdProfileRowLast)
            {
                // Row 0 while scroll is -1 is the new-profile row. Clicking it fills in the
                // default player name and cross-fades to the name entry at rate 2, which takes
                // half a second.
                const int row = i - kIdProfileRowFirst;
                if (row == 0 && profileScreen.scroll == -1)
                {
                    char text[256];
                    GetStringById(kStringDefaultPlayer, text, sizeof(text));
                    SetProfileText(text, 1);
                    FadeOutForm(FormId::Profiles, 2.0f);
                    FadeInForm(FormId::NewProfile, 2.0f);
                }
                else if (profileScreen.list && profileScreen.scroll + row >= 0 &&
                         size_t(profileScreen.scroll + row) < profileScreen.list->profiles.size())
                {
                    // Only a row that maps to a listed profile selects anything. Its checkbox is
                    // checked and every other row unchecked. Example: scroll 3 and row 2 select
                    // profile 5.
                    const WidgetList& rows = List(FormId::Profiles, 0);
                    for (size_t r = 0; r < rows.size(); ++r)
                        static_cast<CKMCheckbox*>(rows[r].Get())->SetChecked(int(r) == row ? 1 : 0);
                    profileScreen.selected = profileScreen.scroll + row;
                }
            }
        }
        else if (e.kind == kEventValueChanged && (e.windowId == kIdSoundVolume || e.windowId == kIdMusicVolume))
        {
            // Sound is Options widget 1 and music is widget 2. The record carries the thumb
            // position, or 0 when the widget is missing.
            CRefPtr<CKMWindow> scroller = Widget(FormId::Options, e.windowId == kIdSoundVolume ? 1 : 2);
            const float value = scroller ? static_cast<CKMScroller*>(scroller.Get())->value : 0.0f;
            Push(kUiEventValueChanged, e.windowId, x, y, value);
        }
    }
    return int(events.size());
}

void CInterface::RouteHover(const KMEvent& e, float x)
{
    if (e.kind == kEventEnter)
    {
        if (e.windowType == kWindowButton || e.windowType == kWindowCheckbox)
            PlayHover(x);
        // The logo hover swaps MainMenu widgets 11112 and 11113: entering shows the first and
        // hides the second, and leaving reverses this.
        if (e.windowId == kIdLogoHover)
        {
            if (CRefPtr<CKMWindow> w = Widget(FormId::MainMenu, 11112))
                w->SetVisible(1);
            if (CRefPtr<CKMWindow> w = Widget(FormId::MainMenu, 11113))
                w->SetVisible(0);
        }
        // The overlay is shown checked on enter and hidden on leave, still checked. A press
        // unchecks it in OnMouseDown.
        if (e.windowId == kIdOverlay)
            if (CRefPtr<CKMWindow> overlay = Widget(FormId::Quest, 2))
            {
                overlay->SetVisible(1);
                static_cast<CKMCheckbox*>(overlay.Get())->SetChecked(1);
            }
    }
    else if (e.kind == kEventLeave)
    {
        if (e.windowId == kIdLogoHover)
        {
            if (CRefPtr<CKMWindow> w = Widget(FormId::MainMenu, 11112))
                w->SetVisible(0);
            if (CRefPtr<CKMWindow> w = Widget(FormId::MainMenu, 11113))
                w->SetVisible(1);
        }
        if (e.windowId == kIdOverlay)
            if (CRefPtr<CKMWindow> overlay = Widget(FormId::Quest, 2))
            {
                overlay->SetVisible(0);
                static_cast<CKMCheckbox*>(overlay.Get())->SetChecked(1);
            }
    }
}

int CInterface::Update(float x, float y, float dt)
{
    events.clear();
    // i advances only when the entry stays, because erasing moves the next entry into slot i.
    for (size_t i = 0; i < fades.size();)
    {
        FormFade& f = fades[i];
        if (f.direction)
        {
            // Example: alpha 0.9, rate 2 and dt 0.1 give 1.1, so the fade ends this frame with the
            // alpha set to exactly 1.
            f.alpha += f.rate * dt;
            if (f.alpha >= 1.0f)
            {
                f.form->SetAlpha(1.0f);
                f.form->enabled = 1;
                events.push_back(InterfaceEvent{kUiEventFadedIn, 0, x, y, f.form, 0.0f});
                fades.erase(fades.begin() + long(i));
                continue;
            }
        }
        else
        {
            f.alpha -= f.rate * dt;
            if (f.alpha <= 0.0f)
            {
                // Alpha goes back to 1 and input back on while the form is hidden, so the next
                // SetVisible shows it whole and usable. FadeInForm instead starts a hidden form
                // from 0.
                f.form->SetAlpha(1.0f);
                f.form->enabled = 1;
                f.form->ResetInput();
                f.form->SetVisible(0);
                events.push_back(InterfaceEvent{kUiEventFadedOut, 0, x, y, f.form, 0.0f});
                fades.erase(fades.begin() + long(i));
                continue;
            }
        }
        f.form->SetAlpha(f.alpha);
        ++i;
    }
    for (size_t i = 0; i < groupEffects.size();)
    {
        GroupEffect& g = groupEffects[i];
        // direction 1 climbs and 0 falls. On the frame the effect ends, every member gets alpha 1,
        // and a fade-out then hides each member and resets its input.
        g.value += (g.direction ? g.rate : -g.rate) * dt;
        const bool ended = g.direction ? g.value >= 1.0f : g.value <= 0.0f;
        for (const CRefPtr<CKMWindow>& w : g.widgets)
        {
            if (!w)
                continue;
            w->SetAlpha(ended ? 1.0f : g.value);
            if (ended && !g.direction)
            {
                w->SetVisible(0);
                w->ResetInput();
            }
        }
        if (ended)
            groupEffects.erase(groupEffects.begin() + long(i));
        else
            ++i;
    }

    // Runs after the fades and before the move events are routed.
    Animate(dt);

    // Without a forms manager, only the fade records are returned.
    if (!formsManager)
        return int(events.size());
    const int count = formsManager->OnMouseMove(x, y, dt);
    for (int k = 0; k < count && size_t(k) < formsManager->events.size(); ++k)
    {
        const KMEvent e = formsManager->events[size_t(k)];
        // Dragging a volume thumb reports its value on every move. Every other record goes to
        // RouteHover.
        if (e.kind == kEventValueChanged && (e.windowId == kIdSoundVolume || e.windowId == kIdMusicVolume))
        {
            CRefPtr<CKMWindow> scroller = Widget(FormId::Options, e.windowId == kIdSoundVolume ? 1 : 2);
            Push(kUiEventValueChanged, e.windowId, x, y,
                 scroller ? static_cast<CKMScroller*>(scroller.Get())->value : 0.0f);
        }
        else
            RouteHover(e, x);
    }
    return int(events.size());
}

int CInterface::OnMouseUp(float x, float y)
{
    events.clear();
    if (!formsManager)
        return 0;
    const int count = formsManager->OnMouseUp(x, y, 0);
    // The commands may open and close forms; the queue is read first.
    std::vector<int32_t> clicks;
    // Only Click records are taken, and their ids run in the order the manager listed them.
    for (int k = 0; k < count && size_t(k) < formsManager->events.size(); ++k)
        if (formsManager->events[size_t(k)].kind == kEventClick)
            clicks.push_back(formsManager->events[size_t(k)].windowId);
    for (int32_t id : clicks)
        RunCommand(id, x, y);
    // The count covers every record added since the clear above.
    return int(events.size());
}
