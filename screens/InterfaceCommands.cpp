// CInterface: what a click on a widget does, by screen family. Clicks the interface
// does not handle itself go to the game as records.
#include "screens/Interface.h"

#include <cstdio>

#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "platform/crt.h"
#include "ui/KMCheckbox.h"

namespace {

// Fade rates of the screens: help pages turn fast, message boxes faster than forms.
const float kFast = 5.0f;
const float kNormal = 2.0f;
const float kBox = 4.0f;

// Widgets whose click the game handles alone: menu entries, play-screen buttons,
// map and shop buttons, the options' checkboxes, the game menu.
bool IsGameCommand(int32_t id)
{
    switch (id)
    {
    case kIdQuest:
    case kIdExit:
    case kIdMainOptions:
    case kIdGameMenu:
    case kIdShuffleFirst:
    case kIdShuffleSecond:
    case kIdStatisticsContinue:
    case kIdSaveAndQuit:
    case kIdShopDone:
    case kIdMapPlay:
    case kIdMapSaveAndQuit:
    case kIdMapTrophies:
    case kIdResume:
    case kIdPauseMainMenu:
    case kIdGameOptions:
    case kIdOptionsOk:
    case kIdTrophiesClose:
    case kIdClose:
        return true;
    default:
        // The shop's place and take buttons are two inclusive id ranges, so the first and last id
        // of each count as game commands.
        return (id >= kIdShopPlaceFirst && id <= kIdShopPlaceLast) || (id >= kIdShopTakeFirst && id <= kIdShopTakeLast);
    }
}

} // namespace

// The handlers are tried in order and || stops at the first that returns true, so a later handler
// never sees an id an earlier one took. Each returns false only from its default case, so only ids
// none of them knows reach the overlay and game-command checks below; an id that fails both is
// dropped without a record.
void CInterface::RunCommand(int32_t id, float x, float y)
{
    if (RunMenuCommand(id) || RunPageCommand(id) || RunProfileCommand(id, x, y) || RunMessageBoxCommand(id, x, y) ||
        RunStartQuestCommand(id, x, y))
        return;
    if (id == kIdOverlay)
    {
        // The Quest form's element 2 is set checked before the game gets the click; if the form
        // has no element 2, the click is still pushed.
        if (CRefPtr<CKMWindow> overlay = Widget(FormId::Quest, 2))
            static_cast<CKMCheckbox*>(overlay.Get())->SetChecked(1);
        Push(kUiEventClick, id, x, y);
    }
    else if (IsGameCommand(id))
        Push(kUiEventClick, id, x, y);
}

// ---------------------------------------------------------------------------------
// Main menu

bool CInterface::RunMenuCommand(int32_t id)
{
    switch (id)
    {
    case kIdHelp:
        ShowHelpPage(1);
        FadeOutForm(FormId::MainMenu, kFast);
        FadeInForm(FormId::Help, kFast);
        return true;
    case kIdHighScores:
        // The table is written into the rows before the fade-in starts, so the form shows current
        // scores as it appears.
        FillHighScores(highScoreTable);
        FadeInForm(FormId::HighScores, kNormal);
        FadeOutForm(FormId::MainMenu, kNormal);
        return true;
    case kIdChangePlayer:
        // The current player's name is stored only when selected is a valid index into the list;
        // KeepFormerProfile looks this name up if the player backs out. Otherwise nameOnOpen keeps
        // whatever it held before.
        if (profileScreen.list && profileScreen.selected >= 0 && size_t(profileScreen.selected) < profileScreen.list->profiles.size())
            profileScreen.nameOnOpen = profileScreen.list->profiles[size_t(profileScreen.selected)]->name;
        FadeOutForm(FormId::MainMenu, kNormal);
        // The rows are refreshed before the fade-in, so the form never shows an old list.
        RefreshProfileRows();
        FadeInForm(FormId::Profiles, kNormal);
        return true;
    case kIdMoreGames:
        OpenLink(appStoreUrl);
        return true;
    case kIdLogoHover:
        // The file is opened only to test that it exists in the working directory and is closed at
        // once before the shell opens it. If it is missing, nothing happens, but the click still
        // counts as handled.
        if (FILE* file = crt::fopen("website.url", "rb"))
        {
            std::fclose(file);
            ShellExecuteA(nullptr, "open", "website.url", nullptr, nullptr, SW_SHOWNORMAL);
        }
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------
// Pages: newspaper, help and the hall of fame

bool CInterface::RunPageCommand(int32_t id)
{
    switch (id)
    {
    case kIdNewspaperFirst:
    case kIdNewspaperFirst + 1:
    case kIdNewspaperFirst + 2:
    case kIdNewspaperLast:
        // Each of the four case ids shows page id - kIdNewspaperFirst, so kIdNewspaperFirst + 2
        // shows page 2.
        ShowNewspaperPage(id - kIdNewspaperFirst);
        FadeOutForm(FormId::Map, kNormal);
        FadeInForm(FormId::Newspaper, kNormal);
        return true;
    case kIdHelpPrevious:
    case kIdHelpNext:
        // Previous moves one page back and next one page forward from helpPage; any limit on the
        // page number is left to ShowHelpPage.
        ShowHelpPage(helpPage + (id == kIdHelpPrevious ? -1 : 1));
        return true;
    case kIdHighScoresBack:
        FadeOutForm(FormId::HighScores, kNormal);
        FadeInForm(FormId::MainMenu, kNormal);
        return true;
    case kIdHelpBack:
        FadeOutForm(FormId::Help, kFast);
        FadeInForm(FormId::MainMenu, kFast);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------
// Profiles and the name entry

bool CInterface::RunProfileCommand(int32_t id, float x, float y)
{
    switch (id)
    {
    case kIdProfileChoose:
        ChooseProfile(x, y);
        return true;
    case kIdProfileBack:
        KeepFormerProfile(x, y);
        return true;
    case kIdProfileDelete:
        AskDeleteProfile();
        return true;
    case kIdNewProfileOk:
        CreateTypedProfile(true, x, y);
        return true;
    case kIdProfileScrollUp:
        if (profileScreen.scroll >= 0)
        {
            --profileScreen.scroll;
            RefreshProfileRows();
        }
        return true;
    case kIdProfileScrollDown:
        // Scrolling goes on only while more than six profiles lie from scroll onward. With 8
        // profiles and scroll 1, 8 - 1 = 7 > 6, so scroll becomes 2; at scroll 2, 8 - 2 = 6 stops
        // it.
        if (profileScreen.list && int(profileScreen.list->profiles.size()) - profileScreen.scroll > 6)
        {
            ++profileScreen.scroll;
            RefreshProfileRows();
        }
        return true;
    case kIdNewProfileCancel:
        RefreshProfileRows();
        FadeOutForm(FormId::NewProfile, kNormal);
        FadeInForm(FormId::Profiles, kNormal);
        return true;
    default:
        return false;
    }
}

void CInterface::ChooseProfile(float x, float y)
{
    // Without a chosen player there is nobody to play as: the screen stays.
    if (!HasSelectedProfile())
        return;
    // When the selection lies more than five rows below scroll, it is made the sixth visible row.
    // With selected 9 and scroll 2, 7 > 5 sets scroll to 4; a selection above scroll is left as
    // is.
    if (profileScreen.selected - profileScreen.scroll > 5)
        profileScreen.scroll = profileScreen.selected - 5;
    RefreshProfileRows();
    UpdateProfileGreeting();
    FadeOutForm(FormId::Profiles, kNormal);
    FadeInForm(FormId::MainMenu, kNormal);
    // The game is told of the choice only after both fades have started.
    Push(kUiEventClick, kIdProfileChoose, x, y);
}

void CInterface::KeepFormerProfile(float x, float y)
{
    // The name stored when the profile screen opened is looked up again. With no list, or if that
    // name is no longer in it, index is -1.
    const int index = profileScreen.list ? profileScreen.list->Find(profileScreen.nameOnOpen) : -1;
    if (index < 0)
    {
        // With the former player gone, the current selection stands and the game gets
        // kIdProfileChoose rather than kIdProfileBack.
        UpdateProfileGreeting();
        FadeOutForm(FormId::Profiles, kNormal);
        FadeInForm(FormId::MainMenu, kNormal);
        Push(kUiEventClick, kIdProfileChoose, x, y);
        return;
    }
    profileScreen.selected = index;
    // With index 7, scroll becomes 2, so the former player is the sixth visible row; an index
    // below 5 leaves scroll unchanged.
    if (index >= 5)
        profileScreen.scroll = index - 5;
    UpdateProfileGreeting();
    FadeOutForm(FormId::Profiles, kNormal);
    FadeInForm(FormId::MainMenu, kNormal);
    Push(kUiEventClick, kIdProfileBack, x, y);
}

void CInterface::AskDeleteProfile()
{
    // Deleting asks first; without a valid selection there is nothing to ask about.
    if (!HasSelectedProfile())
        return;
    char format[256];
    GetStringById(kStringDeletePlayer, format, sizeof(format));
    // The selected player's name fills the string-table format. Code kMessageDeleteProfile lets
    // the box's answers find their way back to this question. The Profiles form stays disabled
    // until Cancel or the delete ends it.
    const std::string text = FillText(format, {profileScreen.list->profiles[size_t(profileScreen.selected)]->name.c_str()});
    SetMessageBox("", text.c_str(), 3, kMessageDeleteProfile);
    FadeInForm(FormId::MsgBox, kBox);
    if (CRefPtr<CKMForm> p = Form(FormId::Profiles))
        p->enabled = 0;
}

// ---------------------------------------------------------------------------------
// Message box: the answer goes by the question asked (messageCode)

bool CInterface::RunMessageBoxCommand(int32_t id, float x, float y)
{
    switch (id)
    {
    case kIdMessageOk:
        AnswerMessageOk(x, y);
        return true;
    case kIdMessageCancel:
        // Cancel acts only on the delete question; for any other code the click is taken with no
        // effect.
        if (messageCode == kMessageDeleteProfile)
        {
            FadeOutForm(FormId::MsgBox, kBox);
            if (CRefPtr<CKMForm> p = Form(FormId::Profiles))
                p->enabled = 1;
        }
        return true;
    case kIdMessageYes:
    case kIdMessageNo:
        AnswerMessageYesNo(id, x, y);
        return true;
    default:
        return false;
    }
}

void CInterface::AnswerMessageOk(float x, float y)
{
    // Every record pushed here carries the OK id, whatever message was shown.
    const int32_t id = kIdMessageOk;
    // The tutorial and no-stars messages both close the box and reactivate the shop; only the fade
    // rate differs.
    if (messageCode == kMessageTutorial || messageCode == kMessageNoStars)
    {
        FadeOutForm(FormId::MsgBox, messageCode == kMessageTutorial ? kNormal : kBox);
        if (CRefPtr<CKMForm> shop = Form(FormId::Shop))
            shop->SetActive(1);
    }
    else if (messageCode >= kMessageChallengeRules && messageCode <= kMessageGameOver)
    {
        // Every code from kMessageChallengeRules to kMessageGameOver inclusive is handled alike,
        // so this branch depends on the codes' numeric order.
        FadeOutForm(FormId::MsgBox, kNormal);
        Push(kUiEventClick, id, x, y);
    }
    else if (messageCode == kMessageHighScore)
    {
        FadeOutForm(FormId::MsgBox, kBox);
        FadeInForm(FormId::HighScores, kNormal);
    }
    else if (messageCode == kMessageHardUnlocked)
        Push(kUiEventClick, id, x, y);
}

void CInterface::AnswerMessageYesNo(int32_t id, float x, float y)
{
    // A No to the delete question matches no branch below, so it does nothing here.
    if (messageCode == kMessageDeleteProfile && id == kIdMessageYes)
        DeleteSelectedProfile();
    else if (messageCode == kMessageNewQuest && id == kIdMessageYes)
    {
        FadeOutForm(FormId::MsgBox, kBox);
        Push(kUiEventClick, id, x, y);
    }
    else if (messageCode == kMessageNewQuest)
    {
        // A No to the new-quest warning closes the box and re-enables the StartQuest form that
        // kIdNewQuest disabled.
        FadeOutForm(FormId::MsgBox, kBox);
        if (CRefPtr<CKMForm> s = Form(FormId::StartQuest))
            s->enabled = 1;
    }
    else if (messageCode == kMessageStarsLeft)
    {
        FadeOutForm(FormId::MsgBox, kBox);
        if (CRefPtr<CKMForm> shop = Form(FormId::Shop))
            shop->SetActive(1);
        Push(kUiEventClick, id, x, y);
    }
    else if (messageCode == kMessageTryHard)
    {
        // Both the box and the saved-quest dialog close before the game gets the answer.
        FadeOutForm(FormId::MsgBox, kBox);
        FadeOutForm(FormId::StartQuest, kNormal);
        Push(kUiEventClick, id, x, y);
    }
}

// ---------------------------------------------------------------------------------
// The saved-quest dialog

bool CInterface::RunStartQuestCommand(int32_t id, float x, float y)
{
    switch (id)
    {
    case kIdNewQuest:
    {
        char text[256];
        GetStringById(kStringNewQuestWarning, text, sizeof(text));
        // The warning replaces the dialog's controls until answered: StartQuest is disabled, Yes
        // pushes a record and No enables it again.
        SetMessageBox("", text, 2, kMessageNewQuest);
        if (CRefPtr<CKMForm> s = Form(FormId::StartQuest))
            s->enabled = 0;
        FadeInForm(FormId::MsgBox, kBox);
        return true;
    }
    case kIdContinueQuest:
        FadeOutForm(FormId::StartQuest, kNormal);
        Push(kUiEventClick, id, x, y);
        return true;
    case kIdStartQuestBack:
        FadeOutForm(FormId::StartQuest, kNormal);
        FadeInForm(FormId::MainMenu, kNormal);
        return true;
    default:
        return false;
    }
}
