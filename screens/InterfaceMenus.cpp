// CInterface: the menus' pages: message box, options, splash, intro, newspaper,
// help, hall of fame and the bonus levels' titles; texts of the string table and
// the store link.
#include "screens/Interface.h"

#include <cstdio>

#include "engine/Log.h"
#include "engine/StringTable.h"
#include "saves/HighScores.h"
#include "render/Device.h"
#include "render/SpriteShape.h"
#include "screens/InterfaceParts.h"
#include "ui/KMScroller.h"
#include "ui/KMStatic.h"

using namespace interface_detail;

namespace {

// Reads string-table entry id as a format into a 256-byte buffer and fills it through FillText
// with a as the only argument, so the first %d gets a and any other placeholder stays as written.
std::string Format(int id, int a)
{
    char format[256];
    GetStringById(id, format, sizeof(format));
    return CInterface::FillText(format, {a});
}

// Same as the one-number overload, with a then b taken in order; for example, a format "Round %d
// of %d" with 2 and 5 gives "Round 2 of 5".
std::string Format(int id, int a, int b)
{
    char format[256];
    GetStringById(id, format, sizeof(format));
    return CInterface::FillText(format, {a, b});
}

} // namespace

namespace interface_detail {

// A null window is skipped; the cast assumes the widget is a CKMStatic, so only labels may be
// passed.
void SetLabel(const CRefPtr<CKMWindow>& w, const char* text)
{
    if (w)
        static_cast<CKMStatic*>(w.Get())->SetString(text);
}

// Releases only when the texture object exists and still holds a loaded texture, so calling it
// twice or on an absent one does nothing.
void ReleaseSurface(const CRefPtr<CTexture>& texture)
{
    if (texture && texture->texture)
        texture->ReleaseTexture();
}

} // namespace interface_detail

// Widget 1 takes the caption and widget 2 the body; lists 0 to 4 of the form are the button
// layouts.
void CInterface::SetMessageBox(const char* caption, const char* text, int layout, int code)
{
    if (CRefPtr<CKMWindow> w = Widget(FormId::MsgBox, 1))
        static_cast<CKMStatic*>(w.Get())->SetString(caption);
    if (CRefPtr<CKMWindow> w = Widget(FormId::MsgBox, 2))
        static_cast<CKMStatic*>(w.Get())->SetString(text);
    // Only the list whose number equals layout stays visible; a layout outside 0 to 4 hides every
    // button list.
    for (int i = 0; i < 5; ++i)
        for (const CRefPtr<CKMWindow>& w : List(FormId::MsgBox, i))
            w->SetVisible(i == layout ? 1 : 0);
    // Each call overwrites the code of the box shown before.
    messageCode = code;
}

// Values go to the two scrollers as given; nothing is clamped here, and a missing widget is
// skipped.
void CInterface::SetOptionScrollers(float soundVolume, float musicVolume)
{
    if (CRefPtr<CKMWindow> w = Widget(FormId::Options, 1))
        static_cast<CKMScroller*>(w.Get())->SetValue(soundVolume);
    if (CRefPtr<CKMWindow> w = Widget(FormId::Options, 2))
        static_cast<CKMScroller*>(w.Get())->SetValue(musicVolume);
}

// A nonzero create reloads the "Intro" texture only when it is not loaded, and zero frees it. The
// result is 0 when there is no device, no texture of that name, or the reload fails; otherwise it
// is 1, also when the texture was already loaded.
int CInterface::RecreateIntroTexture(int create)
{
    if (!device)
        return 0;
    const int index = device->FindTexture("Intro");
    if (index < 0)
        return 0;
    const CRefPtr<CTexture>& texture = device->textures[size_t(index)];
    if (create)
    {
        if (!texture->texture && texture->Recreate(device->device) < 0)
        {
            LogText("Error recreating Intro Texture\n");
            return 0;
        }
    }
    else
        ReleaseSurface(texture);
    return 1;
}

// Groups are hidden after the lists, so a widget in list 0 that is also in a group ends hidden.
void CInterface::ShowSplashPicture(const CRefPtr<CTexture>& picture)
{
    CRefPtr<CKMForm> splash = Form(FormId::Splash);
    if (!splash)
        return;
    splash->SetVisible(1);
    for (const CRefPtr<CKMWindow>& w : List(FormId::Splash, 0))
    {
        // Only the first sprite of each widget gets the picture; a widget without sprites is still
        // shown.
        if (!w->sprites.empty())
            w->sprites[0]->texture = picture;
        w->SetVisible(1);
    }
    const WidgetList& second = List(FormId::Splash, 1);
    if (!second.empty())
        second[0]->SetVisible(0);
    for (const CWidgetGroup& g : Block(FormId::Splash).groups)
        for (const CRefPtr<CKMWindow>& w : g.widgets)
            w->SetVisible(0);
}

// Walks the format one char at a time and uses the arguments in order. %% gives one percent sign;
// %d uses the next argument only when it has no text, and %s only when it has text. Otherwise the
// percent sign is copied and the letter after it follows as a plain char. For example, "%d%%" with
// {7} gives "7%", while "%s" with {3} stays "%s". A null format gives an empty string, and
// arguments left over are ignored.
std::string CInterface::FillText(const char* format, std::initializer_list<TextArg> args)
{
    std::string out;
    const TextArg* next = args.begin();
    for (const char* c = format ? format : ""; *c; ++c)
    {
        if (*c != '%')
        {
            out += *c;
            continue;
        }
        // Reading c[1] stays within the string: for a trailing '%' it is the terminator, which
        // takes the last branch.
        const char d = c[1];
        if (d == '%')
        {
            out += '%';
            ++c;
        }
        else if (d == 'd' && next != args.end() && !next->text)
        {
            out += std::to_string(next->number);
            ++next;
            ++c;
        }
        else if (d == 's' && next != args.end() && next->text)
        {
            out += next->text;
            ++next;
            ++c;
        }
        else
            out += '%';
    }
    return out;
}

bool CInterface::IsSafeLink(const std::string& address)
{
    // Only web addresses go to the shell: a store link must never start a program or
    // open a local file.
    std::string lower = address.substr(0, 8);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const size_t scheme = lower.compare(0, 7, "http://") == 0 ? 7 : lower.compare(0, 8, "https://") == 0 ? 8 : 0;
    if (scheme == 0 || address.size() <= scheme)
        return false;
    // The whole address is checked, not just the scheme. Bytes of 0x80 and above pass because they
    // compare as unsigned values greater than the space character.
    for (char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == 0x7F)
            return false;
    return true;
}

// Returns false without calling the shell when the address is refused; true only means the address
// was handed to ShellExecuteA, whose result is not checked.
bool CInterface::OpenLink(const std::string& address)
{
    if (!IsSafeLink(address))
        return false;
    ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return true;
}

// ---------------------------------------------------------------------------------
// Pages

bool CInterface::SwitchPicture(const char* name, const std::string& file)
{
    // The path is the graphics folder plus file, or file alone without dataFolders. The same path
    // as loaded returns true without a reload. Otherwise the texture is released and renamed
    // before Recreate, so on failure it stays released under the new name and false is returned.
    if (!device)
        return false;
    const int index = device->FindTexture(name);
    if (index < 0)
        return false;
    const std::string path = (dataFolders ? dataFolders->graphics : std::string()) + file;
    CTexture& texture = *device->textures[size_t(index)];
    if (texture.fileName == path)
        return true;
    texture.ReleaseTexture();
    texture.fileName = path;
    return texture.Recreate(device->device) >= 0;
}

// Page is zero-based and the file one-based: page 0 loads "Newspaper1.jpg" into the texture named
// "Newspaper5". Groups are switched and list 0 hidden even when the picture fails.
bool CInterface::ShowNewspaperPage(int page)
{
    char file[32];
    std::snprintf(file, sizeof(file), "Newspaper%d.jpg", page + 1);
    const bool ok = SwitchPicture("Newspaper5", file);
    const CFormBlock& block = Block(FormId::Newspaper);
    for (size_t g = 0; g < block.groups.size(); ++g)
        for (const CRefPtr<CKMWindow>& w : block.groups[g].widgets)
            w->SetVisible(int(g) == page ? 1 : 0);
    for (const CRefPtr<CKMWindow>& w : List(FormId::Newspaper, 0))
        w->SetVisible(0);
    blinkTimers[1] = 0.0f;
    if (!ok)
        LogText("Error switching newspaper texture\n");
    return ok;
}

// Loads "Newspaper5.jpg" into the same texture that the pages use, hides list 0 of the Win form,
// and restarts the blink timer that the pages also use.
bool CInterface::ShowFinalNewspaper()
{
    const bool ok = SwitchPicture("Newspaper5", "Newspaper5.jpg");
    for (const CRefPtr<CKMWindow>& w : List(FormId::Win, 0))
        w->SetVisible(0);
    blinkTimers[1] = 0.0f;
    if (!ok)
        LogText("Error switching newspaper texture\n");
    return ok;
}

// Page is one-based: 1 loads HelpPage1 and any other value loads HelpPage2, while group g is shown
// only when g + 1 equals page. A failed picture switch is ignored.
void CInterface::ShowHelpPage(int page)
{
    SwitchPicture("HelpPage", page == 1 ? "HelpPage1.jpg" : "HelpPage2.jpg");
    helpPage = page;
    const CFormBlock& block = Block(FormId::Help);
    for (size_t g = 0; g < block.groups.size(); ++g)
        for (const CRefPtr<CKMWindow>& w : block.groups[g].widgets)
            w->SetVisible(int(g) + 1 == page ? 1 : 0);
}

// Only the widget at index item stays visible; -1 or any out-of-range value hides them all.
void CInterface::SelectListWidget(int item)
{
    introItem = item;
    const WidgetList& items = List(FormId::Intro, 0);
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->SetVisible(int(i) == item ? 1 : 0);
}

void CInterface::SetChallengeTitle1(int level, int round, int rounds)
{
    // Entry 15 is filled with the level and entry 16 with round and rounds.
    SetLabel(Widget(FormId::Memory, 1), Format(15, level).c_str());
    SetLabel(Widget(FormId::Memory, 2), Format(16, round, rounds).c_str());
}

void CInterface::SetChallengeTitle2(int level)
{
    SetLabel(Widget(FormId::Arcade, 1), Format(15, level).c_str());
}

void CInterface::SetChallengeTitle3(int level, int round, int rounds)
{
    // The Thimbles form also hides its widget 3.
    SetLabel(Widget(FormId::Thimbles, 1), Format(15, level).c_str());
    SetLabel(Widget(FormId::Thimbles, 2), Format(16, round, rounds).c_str());
    if (CRefPtr<CKMWindow> w = Widget(FormId::Thimbles, 3))
        w->SetVisible(0);
}

void CInterface::SetChallengeTitle4(int level)
{
    // The Blinker form also shows its widgets 2 to 4.
    SetLabel(Widget(FormId::Blinker, 1), Format(15, level).c_str());
    for (int n = 2; n <= 4; ++n)
        if (CRefPtr<CKMWindow> w = Widget(FormId::Blinker, n))
            w->SetVisible(1);
}

// Fills as many rows as the smallest of the score count and the three widget lists. The row at
// highlightRow gets 0xFFFFFFFF only when table equals highlightTable; every other row gets
// 0xFFFFFF48.
void CInterface::FillHighScores(int table)
{
    if (!hiscores)
        return;
    const WidgetList& rows = List(FormId::HighScores, 0);
    const WidgetList& names = List(FormId::HighScores, 1);
    const WidgetList& scores = List(FormId::HighScores, 2);
    for (int i = 0; i < hiscores->count; ++i)
    {
        if (size_t(i) >= rows.size() || size_t(i) >= names.size() || size_t(i) >= scores.size())
            break;
        // Starts zeroed, so the label gets an empty string if GetName writes nothing.
        char name[256] = {0};
        hiscores->GetName(i, name);
        SetLabel(names[size_t(i)], name);
        char score[32];
        std::snprintf(score, sizeof(score), "%d", hiscores->GetScore(i));
        SetLabel(scores[size_t(i)], score);
        const uint32_t colour = table == highlightTable && i == highlightRow ? 0xFFFFFFFFu : 0xFFFFFF48u;
        rows[size_t(i)]->SetTextColor(colour);
        names[size_t(i)]->SetTextColor(colour);
        scores[size_t(i)]->SetTextColor(colour);
    }
}

// Hides list 0 of the Background form and restarts blinkTimers[0].
void CInterface::HideListWidgets()
{
    for (const CRefPtr<CKMWindow>& w : List(FormId::Background, 0))
        w->SetVisible(0);
    blinkTimers[0] = 0.0f;
}

