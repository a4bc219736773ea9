// CInterface: the players' profiles: the list of six rows, the name entry and the
// greeting of the main menu.
#include "screens/Interface.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "audio/SoundBank.h"
#include "engine/BoxText.h"
#include "engine/Log.h"
#include "engine/SaveErrors.h"
#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "engine/StringUtil.h"
#include "platform/win32.h"
#include "saves/HighScores.h"
#include "saves/Profiles.h"
#include "render/Font.h"
#include "ui/KMCheckbox.h"
#include "ui/KMStatic.h"

// Keys are ignored unless the NewProfile form is visible and enabled. The result is 0 except for
// 0x0D, which returns what CreateTypedProfile gives.
int CInterface::OnKeyDown(int key)
{
    CRefPtr<CKMForm> form = Form(FormId::NewProfile);
    if (!form || !form->visible || !form->enabled)
        return 0;
    CRefPtr<CKMWindow> label = Widget(FormId::NewProfile, 1);
    // The label always shows the name followed by "|" as the cursor.
    if (key == 0x25 && !profileScreen.typedName.empty())
    {
        profileScreen.typedName.pop_back();
        if (label)
            static_cast<CKMStatic*>(label.Get())->SetString((profileScreen.typedName + "|").c_str());
    }
    else if (key == 0x0D)
        return CreateTypedProfile(false, 0.0f, 0.0f);
    else if (key == 0x1B)
    {
        // Leaving with key 0x1B needs the back widget to be visible, which SetProfileText turns on
        // only when pair is nonzero; without it the key does nothing.
        CRefPtr<CKMWindow> back = Widget(FormId::NewProfile, 2);
        if (back && back->visible)
        {
            RefreshProfileRows();
            FadeOutForm(form, 2.0f);
            FadeInForm(FormId::Profiles, 2.0f);
        }
    }
    return 0;
}

// Input is ignored unless the NewProfile form is visible and enabled.
void CInterface::OnNameChar(char ch)
{
    CRefPtr<CKMForm> form = Form(FormId::NewProfile);
    if (!form || !form->visible || !form->enabled)
        return;
    CRefPtr<CKMWindow> label = Widget(FormId::NewProfile, 1);
    const uint8_t byte = static_cast<uint8_t>(ch);
    // A char is accepted only while the name has fewer than 12 chars and IsValidNameChar allows
    // it. Byte 8 removes the last char. Anything else returns without touching the label.
    if (profileScreen.typedName.size() < 12 && IsValidNameChar(byte))
    {
        // A name stays on one line of its label.
        if (label && !label->texts.empty() && label->texts[0])
        {
            std::string wrapped;
            // The trial text includes the new char and the "|" cursor, so a char is refused if the
            // cursor would be pushed onto a second line.
            label->texts[0]->WrapText((profileScreen.typedName + ch + "|").c_str(), wrapped, 0);
            if (wrapped.find('\n') != std::string::npos)
                return;
        }
        profileScreen.typedName += ch;
    }
    else if (!profileScreen.typedName.empty() && byte == 8)
        profileScreen.typedName.pop_back();
    else
        return;
    if (label)
        static_cast<CKMStatic*>(label.Get())->SetString((profileScreen.typedName + "|").c_str());
}

// Clicks pass panned with the mouse x, so the sound is panned to where the player clicked; key
// presses play it unpanned.
void CInterface::PlayWrong(bool panned, float x)
{
    if (!soundBank)
        return;
    if (panned)
        soundBank->PlayPanned(soundBank->Wrong, x, 0, 0);
    else
        soundBank->Play(soundBank->Wrong, 0, 0);
}

// Trims the typed name, refuses an empty or taken name, then creates the profile and moves on. It
// returns kKeyProfileCreated only when the profile was made from a key press and the main menu
// opens; every other path returns 0.
int CInterface::CreateTypedProfile(bool clicked, float x, float y)
{
    char trimmed[64];
    // The copy into 64 bytes keeps at most 63 bytes of a name set through SetProfileText; typed
    // names stay within 12.
    std::snprintf(trimmed, sizeof(trimmed), "%s", profileScreen.typedName.c_str());
    TrimCopy(trimmed, trimmed);
    profileScreen.typedName = trimmed;
    // A name left empty (29) or taken (28): the name box says so and stays.
    const auto refuseName = [this, clicked, x](int stringId) {
        char text[256];
        GetStringById(stringId, text, sizeof(text));
        if (CRefPtr<CKMWindow> message = Widget(FormId::NewProfile, 3))
            static_cast<CKMStatic*>(message.Get())->SetString(text);
        PlayWrong(clicked, x);
        return 0;
    };
    if (profileScreen.typedName.empty() || (profileScreen.list && profileScreen.list->Find(profileScreen.typedName) >= 0))
        return refuseName(profileScreen.typedName.empty() ? 29 : 28);
    // Reached only with a non-empty name: without a list, nothing is created and no message is
    // given.
    if (!profileScreen.list)
        return 0;
    int error = 0;
    // A failed Create gives -1; on success the index is found again in the list.
    const int index = profileScreen.list->Create(profileScreen.typedName, &error) ? profileScreen.list->Find(profileScreen.typedName) : -1;
    // A player's folder of that name that came since the list was read is listed now: the
    // name is taken, as for a player listed before.
    if (index < 0 && profileScreen.list->Find(profileScreen.typedName) >= 0)
        return refuseName(28);
    if (index < 0)
    {
        // The folder could not be made: the player hears the Wrong sound and is told why,
        // and the dialog stays, so that OK or another name can be tried again.
        LogText(("Error! Unable to create Profile!" + profileScreen.typedName + "\n").c_str());
        PlayWrong(clicked, x);
        const std::string text = PlayerNotMadeText(profileScreen.typedName, profileScreen.list->root, error);
        LogText((text + "\n").c_str());
        MessageBoxA(nullptr, FitToBox(text).c_str(), "Error!", MB_ICONEXCLAMATION);
        return 0;
    }
    // Keeps the new row among the six shown rows: scroll ends between index - 5 and index. For
    // example, index 8 with scroll 0 moves scroll to 3.
    profileScreen.selected = index;
    if (index < profileScreen.scroll)
        profileScreen.scroll = index;
    else if (index - profileScreen.scroll > 5)
        profileScreen.scroll = index - 5;
    RefreshProfileRows();
    int result = 0;
    CRefPtr<CKMWindow> back = Widget(FormId::NewProfile, 2);
    // A visible back widget means the dialog came from the profile list, so that list opens again.
    // Otherwise the main menu opens with the new greeting, and a click is sent on as an OK click
    // event.
    if (back && back->visible)
        FadeInForm(FormId::Profiles, 2.0f);
    else
    {
        UpdateProfileGreeting();
        FadeInForm(FormId::MainMenu, 2.0f);
        if (clicked)
            Push(kUiEventClick, kIdNewProfileOk, x, y);
        else
            result = kKeyProfileCreated;
    }
    FadeOutForm(FormId::NewProfile, 2.0f);
    return result;
}

bool CInterface::HasSelectedProfile() const
{
    // A selection of -1 or past the end of the list counts as none.
    return profileScreen.list && profileScreen.selected >= 0 && size_t(profileScreen.selected) < profileScreen.list->profiles.size();
}

// After a removal attempt, a list with profiles left selects its first profile. With no list or an
// empty one, the name dialog opens with the default name and without the way back (pair 0).
void CInterface::DeleteSelectedProfile()
{
    if (HasSelectedProfile())
    {
        // A player whose folder stays stays in the list, and the player is told what stays.
        const std::string name = profileScreen.list->profiles[size_t(profileScreen.selected)]->name;
        const PlayerDeletionResult result = profileScreen.list->Remove(name);
        if (result.outcome != PlayerDeletion::Deleted)
        {
            const std::string text = PlayerNotDeletedText(name, profileScreen.list->root + name, result);
            LogText((text + "\n").c_str());
            MessageBoxA(nullptr, FitToBox(text).c_str(), "Error!", MB_ICONEXCLAMATION);
        }
    }
    if (profileScreen.list && !profileScreen.list->profiles.empty())
    {
        profileScreen.selected = 0;
        // Scroll -1 makes the first row the new-player row, as RefreshProfileRows draws index -1.
        profileScreen.scroll = -1;
        RefreshProfileRows();
        FadeOutForm(FormId::MsgBox, 4.0f);
        if (CRefPtr<CKMForm> p = Form(FormId::Profiles))
            p->enabled = 1;
        return;
    }
    char text[256];
    GetStringById(kStringDefaultPlayer, text, sizeof(text));
    SetProfileText(text, 0);
    FadeOutForm(FormId::MsgBox, 4.0f);
    FadeOutForm(FormId::Profiles, 2.0f);
    FadeInForm(FormId::NewProfile, 2.0f);
}

// Clamps scroll and selected to at most n - 1, then fills up to six rows starting at scroll. Index
// -1 is the new-player row, and rows past the list are blanked and disabled. For example, with
// three profiles and scroll -1, the rows read new player, then the three names, then two blanks.
// With no profiles, scroll becomes -1 at most, so the new-player row still shows.
void CInterface::RefreshProfileRows()
{
    const int n = profileScreen.list ? int(profileScreen.list->profiles.size()) : 0;
    if (profileScreen.scroll >= n)
        profileScreen.scroll = n - 1;
    if (profileScreen.selected >= n)
        profileScreen.selected = n - 1;
    const WidgetList& rows = List(FormId::Profiles, 0);
    int i = profileScreen.scroll;
    size_t r = 0;
    for (; r < rows.size() && r < 6 && i < n; ++r, ++i)
    {
        char text[512];
        if (i == -1)
            GetStringById(kStringNewPlayerRow, text, 511);
        else
            std::snprintf(text, sizeof(text), "%s", profileScreen.list->profiles[size_t(i)]->name.c_str());
        CKMCheckbox* row = static_cast<CKMCheckbox*>(rows[r].Get());
        row->SetString(text);
        // Only the selected row is checked, and row -1 is never checked unless selected is -1.
        row->SetChecked(i == profileScreen.selected ? 1 : 0);
        row->enabled = 1;
    }
    for (; r < rows.size(); ++r)
    {
        CKMCheckbox* row = static_cast<CKMCheckbox*>(rows[r].Get());
        row->SetString("");
        row->SetChecked(0);
        row->enabled = 0;
    }
}

// Reads at most 256 bytes of the greeting into the 512-byte buffer. The selected name is appended
// only when the selection is valid; otherwise the greeting shows alone.
void CInterface::UpdateProfileGreeting()
{
    char text[512];
    GetStringById(kStringGreeting, text, 256);
    std::string greeting = text;
    if (profileScreen.list && profileScreen.selected >= 0 && size_t(profileScreen.selected) < profileScreen.list->profiles.size())
        greeting += profileScreen.list->profiles[size_t(profileScreen.selected)]->name;
    if (CRefPtr<CKMWindow> w = Widget(FormId::MainMenu, 1))
        static_cast<CKMStatic*>(w.Get())->SetString(greeting.c_str());
}

// Resets the typed name and label. A nonzero pair shows widgets 2 and 4 and hides 5; zero does the
// reverse.
void CInterface::SetProfileText(const char* text, int pair)
{
    profileScreen.typedName = text ? text : "";
    if (CRefPtr<CKMWindow> w = Widget(FormId::NewProfile, 1))
        static_cast<CKMStatic*>(w.Get())->SetString((profileScreen.typedName + "|").c_str());
    if (CRefPtr<CKMWindow> w = Widget(FormId::NewProfile, 2))
        w->SetVisible(pair ? 1 : 0);
    if (CRefPtr<CKMWindow> w = Widget(FormId::NewProfile, 4))
        w->SetVisible(pair ? 1 : 0);
    if (CRefPtr<CKMWindow> w = Widget(FormId::NewProfile, 5))
        w->SetVisible(pair ? 0 : 1);
    // Without the way back, OK stands alone in the middle of the two buttons' places.
    CRefPtr<CKMForm> form = Form(FormId::NewProfile);
    CRefPtr<CKMWindow> ok = form ? form->FindChild(kIdNewProfileOk) : CRefPtr<CKMWindow>();
    CRefPtr<CKMWindow> back = Widget(FormId::NewProfile, 2);
    if (ok && back)
    {
        // The OK button's first x is recorded once and used as its rest place from then on, so
        // repeated calls do not drift. For example, a rest x of 100 and a back x of 300 put OK at
        // 200 when pair is 0.
        if (!profileScreen.okPlaced)
            profileScreen.okRestX = ok->localPosition.x, profileScreen.okPlaced = true;
        const float x = pair ? profileScreen.okRestX : std::floor((profileScreen.okRestX + back->localPosition.x) * 0.5f);
        form->SetChildPosition(ok, x, ok->localPosition.y, ok->localPosition.z);
    }
    // Widget 3 returns to the hint text, clearing any refusal left by CreateTypedProfile.
    char hint[256];
    GetStringById(kStringNameLength, hint, sizeof(hint));
    if (CRefPtr<CKMWindow> w = Widget(FormId::NewProfile, 3))
        static_cast<CKMStatic*>(w.Get())->SetString(hint);
}

// Returns a null reference when there is no list or the selection is out of range.
CRefPtr<CPlayerSettings> CInterface::SelectedPlayer() const
{
    if (!profileScreen.list || profileScreen.selected < 0 || profileScreen.selected >= static_cast<int>(profileScreen.list->profiles.size()))
        return CRefPtr<CPlayerSettings>();
    return profileScreen.list->profiles[static_cast<size_t>(profileScreen.selected)];
}

// An index of 5 or more scrolls so the row is the last of six: index 7 gives scroll 2. Smaller
// indexes leave scroll as it is, and the rows are not redrawn here.
void CInterface::SelectProfile(int index)
{
    profileScreen.selected = index;
    if (index >= 5)
        profileScreen.scroll = index - 5;
}
