// What the interface does to its shipped screens over time and on its own: texts that
// fade with their forms, group fades and the blinking calls, the score label while
// plain levels are played, the map's pictures by stage, the profile rows as they
// scroll, a player that cannot be made, the newspaper and help pages, and the texts
// of the string table filled in without ever serving as printf formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "board/LevelParams.h"
#include "engine/StringTable.h"
#include "platform/crt.h"
#include "render/Texture.h"
#include "saves/Profiles.h"
#include "screens/Interface.h"
#include "hud/QuestLayout.h"
#include "tests/screens/interface_fixture.h"
#include "tests/screens/interface_test_state.h"
#include "ui/CommandIds.h"
#include "ui/KMCheckbox.h"
#include "ui/KMStatic.h"

namespace {

using namespace screens_test;
namespace fs = std::filesystem;

class InterfaceScreensTest : public ShippedInterfaceTest
{
protected:
    InterfaceScreensTest() : ShippedInterfaceTest("interface_screens_test.log") {}

    void SetUp() override
    {
        MakeShippedInterface("ui_" + TestName());
        if (IsSkipped())
            return;
        ASSERT_EQ(1, ui->Load(folders, layout, params));
    }

    // Players "P00", "P01" ... in the players folder, read again by the list.
    void MakePlayers(int count)
    {
        for (int i = 0; i < count; ++i)
            fs::create_directories(folders.players + Name(i));
        TestState(*ui).ProfileList().Scan();
        ASSERT_EQ(size_t(count), ui->Profiles()->profiles.size());
    }

    static std::string Name(int i) { return std::string("P") + char('0' + i / 10) + char('0' + i % 10); }

    void Show(FormId form)
    {
        ui->Form(form)->SetVisible(1);
        ui->Form(form)->enabled = 1;
    }

    int Click(FormId form, int id)
    {
        CRefPtr<CKMWindow> w = ui->Form(form)->FindChild(id);
        EXPECT_TRUE(w) << "no widget " << id;
        ui->OnMouseDown(w->worldPosition.x, w->worldPosition.y);
        return ui->OnMouseUp(w->worldPosition.x, w->worldPosition.y);
    }

    std::vector<InterfaceEvent> Run(float seconds, float step = 0.05f)
    {
        std::vector<InterfaceEvent> all;
        for (float t = 0.0f; t < seconds - 1e-4f; t += step)
        {
            const int n = ui->Update(-2000.0f, -2000.0f, step);
            all.insert(all.end(), ui->Events().begin(), ui->Events().begin() + n);
        }
        return all;
    }

    static std::string Caption(const CRefPtr<CKMWindow>& w)
    {
        return w && !w->texts.empty() && w->texts[0] ? w->texts[0]->text : std::string("?");
    }

    static std::string String(int id)
    {
        char text[256];
        GetStringById(id, text, sizeof(text));
        return text;
    }
};

// The drawn alpha of a text's first character, 0..255.
int DrawnAlpha(const CText& text)
{
    return text.characters.empty() ? -1 : int(text.characters[0].colour >> 24);
}

TEST_F(InterfaceScreensTest, TextsFadeWithTheirForm)
{
    CRefPtr<CKMForm> options = ui->Form(FormId::Options);
    CRefPtr<CKMWindow> ok = options->FindChild(kIdOptionsOk);
    ASSERT_TRUE(ok && !ok->texts.empty());
    const CText& caption = *ok->texts[0];
    const int full = int(caption.colour >> 24);
    ui->FadeInForm(options, 2.0f);
    EXPECT_EQ(0, DrawnAlpha(caption));
    Run(0.25f);
    EXPECT_NEAR(full / 2, DrawnAlpha(caption), 2);
    Run(0.3f);
    EXPECT_EQ(full, DrawnAlpha(caption));
    // A text set while the form fades keeps the form's strength.
    ui->FadeOutForm(options, 2.0f);
    Run(0.25f);
    static_cast<CKMStatic*>(ok.Get())->SetString("Done");
    EXPECT_NEAR(full / 2, DrawnAlpha(caption), 2);
    Run(0.3f);
    EXPECT_FALSE(options->visible);
    EXPECT_EQ(full, DrawnAlpha(caption)); // ready for its next showing
}

TEST_F(InterfaceScreensTest, GroupFadesShowHideAndTurnWithoutEvents)
{
    const WidgetList& page = ui->Group(FormId::Newspaper, 1).widgets;
    ASSERT_FALSE(page.empty());
    for (const CRefPtr<CKMWindow>& w : page)
        w->SetVisible(0);
    ui->FadeInGroup(page, 2.0f);
    for (const CRefPtr<CKMWindow>& w : page)
    {
        EXPECT_TRUE(w->visible);
        EXPECT_FLOAT_EQ(0.0f, w->alpha);
    }
    EXPECT_TRUE(Run(0.25f).empty());
    EXPECT_NEAR(0.5f, page.back()->alpha, 1e-4f);
    // Turned round half-way, the one record fades back from where it stands.
    ui->FadeOutGroup(page, 2.0f);
    ui->FadeInGroup(page, 2.0f);
    ui->FadeOutGroup(page, 2.0f);
    EXPECT_TRUE(Run(0.2f).empty());
    EXPECT_NEAR(0.1f, page[0]->alpha, 1e-4f);
    EXPECT_TRUE(Run(0.1f).empty());
    for (const CRefPtr<CKMWindow>& w : page)
    {
        EXPECT_FALSE(w->visible);
        EXPECT_FLOAT_EQ(1.0f, w->alpha);
    }
    // Fading in a group that already shows at full strength starts at 1 and ends at once.
    ui->FadeInGroup(page, 2.0f);
    Run(0.6f);
    ui->FadeInGroup(page, 2.0f);
    EXPECT_FLOAT_EQ(1.0f, page[0]->alpha);
    Run(0.05f);
    EXPECT_TRUE(page[0]->visible);
    EXPECT_FLOAT_EQ(1.0f, page[0]->alpha);
}

TEST_F(InterfaceScreensTest, ClickToGoOnBlinksOnlyOnAShownAndEnabledScreen)
{
    const WidgetList& blink = ui->List(FormId::Background, 0);
    ASSERT_FALSE(blink.empty());
    ui->HideListWidgets();
    // Hidden form: the timer does not run.
    Run(4.0f);
    EXPECT_FALSE(blink[0]->visible);
    Show(FormId::Background);
    Run(3.0f);
    EXPECT_FALSE(blink[0]->visible);
    Run(0.1f); // past 3 s: it fades in at one unit a second
    EXPECT_TRUE(blink[0]->visible);
    EXPECT_LT(blink[0]->alpha, 0.2f);
    Run(1.0f);
    EXPECT_FLOAT_EQ(1.0f, blink[0]->alpha);
    Run(2.2f); // three seconds after the last toggle it fades out again
    EXPECT_LT(blink[0]->alpha, 1.0f);
    Run(1.0f);
    EXPECT_FALSE(blink[0]->visible);

    // A disabled form (a dialog over it) freezes its blinking.
    ui->Form(FormId::Background)->enabled = 0;
    Run(4.0f);
    EXPECT_FALSE(blink[0]->visible);
}

// The command dispatch answers these ids: the first two life icons buy a shuffle
// with that life, and the tip's OK button closes the tip.
TEST_F(InterfaceScreensTest, ClickableWidgetsCarryTheIdsTheCommandsAnswer)
{
    const WidgetList& icons = ui->List(FormId::Quest, 5);
    ASSERT_GE(icons.size(), 2u);
    EXPECT_EQ(kIdShuffleFirst, icons[0]->id);
    EXPECT_EQ(kIdShuffleSecond, icons[1]->id);
    EXPECT_TRUE(ui->Form(FormId::Quest)->FindChild(kIdOverlay).IsValid());  // hint
    EXPECT_TRUE(ui->Form(FormId::Quest)->FindChild(kIdGameMenu).IsValid());  // menu

    CRefPtr<CKMWindow> ok = ui->Form(FormId::Tutorial)->FindChild(kIdTutorialClose);
    ASSERT_TRUE(ok.IsValid());
    EXPECT_TRUE(ok == ui->Widget(FormId::Tutorial, 105));
}

TEST_F(InterfaceScreensTest, PlainLevelsLeaveTheScoreLabelWhileTheCounterRuns)
{
    CRefPtr<CKMWindow> label = ui->Widget(FormId::Quest, 6);
    ui->SetCounter(100, 0);
    EXPECT_EQ("100", Caption(label));
    ui->SetCounter(3000, 1);
    EXPECT_EQ("100", Caption(label)); // the count starts from what shows
    ui->SetQuestMode(1);
    Run(2.0f);
    EXPECT_EQ(3000, TestState(*ui).ShownScore());
    EXPECT_EQ("100", Caption(label));
    // Nor does a new value reach label, counter or last value.
    ui->SetCounter(5, 0);
    EXPECT_EQ(3000, TestState(*ui).LastScore());
    EXPECT_EQ(3000, TestState(*ui).ShownScore());
    ui->SetQuestMode(0);
    // Counting down lands exactly on the target.
    ui->SetCounter(1200, 1);
    Run(2.0f);
    EXPECT_EQ(1200, TestState(*ui).ShownScore());
    EXPECT_EQ("1200", Caption(label));
}

TEST_F(InterfaceScreensTest, MapPicturesHoldMemoryOnlyForTheirStage)
{
    const char* const names[] = {"MapDiff3", "MapDiff4_1", "MapDiff4_2", "MapDiff5_1", "MapDiff5_2"};
    struct Case
    {
        int stage;
        std::set<std::string> held;
    };
    const Case cases[] = {{4, {"MapDiff4_1", "MapDiff4_2"}},
                          {3, {"MapDiff3"}},
                          {5, {"MapDiff4_1", "MapDiff5_1", "MapDiff5_2"}},
                          {1, {}},
                          {9, {"MapDiff4_1", "MapDiff5_1", "MapDiff5_2"}},
                          {2, {}},
                          {0, {"MapDiff4_1", "MapDiff5_1", "MapDiff5_2"}},
                          {4, {"MapDiff4_1", "MapDiff4_2"}}};
    for (const char* name : names)
        EXPECT_EQ(nullptr, rec.device->GetTextureByName(name)->texture) << name << " after loading";
    for (const Case& c : cases)
    {
        ui->RecreateMapDiffTextures(c.stage);
        for (const char* name : names)
            EXPECT_EQ(c.held.count(name) == 1, rec.device->GetTextureByName(name)->texture != nullptr)
                << "stage " << c.stage << ": " << name;
    }
    // Stage 4 again keeps what it holds without building anything.
    const IDirect3DTexture8* held = rec.device->GetTextureByName("MapDiff4_1")->texture;
    ui->RecreateMapDiffTextures(4);
    EXPECT_EQ(held, rec.device->GetTextureByName("MapDiff4_1")->texture);
    EXPECT_EQ(std::string::npos, rec.Log().find("Error! Recreation"));

    // A picture whose file went missing is only logged, and the others still come.
    rec.device->GetTextureByName("MapDiff5_1")->fileName = root + "gone.png";
    ui->RecreateMapDiffTextures(1);
    ui->RecreateMapDiffTextures(5);
    EXPECT_NE(std::string::npos, rec.Log().find("Error! Recreation MapDiff5_1\n"));
    EXPECT_NE(nullptr, rec.device->GetTextureByName("MapDiff5_2")->texture);

    // The intro picture: released twice is fine; built back on demand.
    EXPECT_EQ(1, ui->RecreateIntroTexture(0));
    EXPECT_EQ(1, ui->RecreateIntroTexture(1));
    EXPECT_NE(nullptr, rec.device->GetTextureByName("Intro")->texture);
    EXPECT_EQ(1, ui->RecreateIntroTexture(0));
    EXPECT_EQ(nullptr, rec.device->GetTextureByName("Intro")->texture);
}

// The rows' texts, top to bottom, with "*" after the checked one and "-" for a row
// that takes no input.
std::vector<std::string> Rows(const CInterface& ui)
{
    std::vector<std::string> out;
    for (const CRefPtr<CKMWindow>& w : ui.List(FormId::Profiles, 0))
    {
        const CKMCheckbox& row = static_cast<const CKMCheckbox&>(*w);
        std::string text = row.texts.empty() ? "?" : row.texts[0]->text;
        if (text == " ")
            text.clear(); // an empty text is stored as one blank
        out.push_back(text + (row.checked ? "*" : "") + (row.enabled ? "" : "-"));
    }
    return out;
}

TEST_F(InterfaceScreensTest, ProfileRowsScrollWithinTheListAndKeepTheChoiceInSight)
{
    const std::string add = String(26);
    // No player at all: the new-player row alone takes input (and, as index -1 is
    // the selection too, shows checked).
    TestState(*ui).SetProfileScroll(2);
    TestState(*ui).SetSelectedProfile(0);
    ui->RefreshProfileRows();
    EXPECT_EQ(-1, TestState(*ui).ProfileScroll());
    EXPECT_EQ(-1, TestState(*ui).SelectedProfile());
    EXPECT_EQ((std::vector<std::string>{add + "*", "-", "-", "-", "-", "-"}), Rows(*ui));

    MakePlayers(10);
    Show(FormId::Profiles);
    TestState(*ui).SetProfileScroll(-1);
    TestState(*ui).SetSelectedProfile(1);
    ui->RefreshProfileRows();
    EXPECT_EQ((std::vector<std::string>{add, "P00", "P01*", "P02", "P03", "P04"}), Rows(*ui));
    Click(FormId::Profiles, kIdProfileScrollUp); // already at the top
    EXPECT_EQ(-1, TestState(*ui).ProfileScroll());
    for (int i = 0; i < 8; ++i)
        Click(FormId::Profiles, kIdProfileScrollDown);
    EXPECT_EQ(4, TestState(*ui).ProfileScroll()); // 10 - 4 = 6 rows: the last player is in the last row
    EXPECT_EQ((std::vector<std::string>{"P04", "P05", "P06", "P07", "P08", "P09"}), Rows(*ui));

    // A choice out of sight below the rows is brought into the last row by OK.
    TestState(*ui).SetProfileScroll(0);
    TestState(*ui).SetSelectedProfile(8);
    ASSERT_EQ(1, Click(FormId::Profiles, kIdProfileChoose));
    EXPECT_EQ(kIdProfileChoose, ui->Events()[0].id);
    EXPECT_EQ(3, TestState(*ui).ProfileScroll());
    EXPECT_EQ("P08*", Rows(*ui)[5]);
    EXPECT_EQ(String(25) + "P08", Caption(ui->Widget(FormId::MainMenu, 1)));

    // The player of the main menu comes back with Back, and its row is in sight.
    Run(1.0f);
    Show(FormId::MainMenu);
    TestState(*ui).SetSelectedProfile(9);
    EXPECT_EQ(0, Click(FormId::MainMenu, kIdChangePlayer));
    Run(1.0f);
    TestState(*ui).SetSelectedProfile(2);
    TestState(*ui).SetProfileScroll(0);
    ASSERT_EQ(1, Click(FormId::Profiles, kIdProfileBack));
    EXPECT_EQ(kIdProfileBack, ui->Events()[0].id);
    EXPECT_EQ(9, TestState(*ui).SelectedProfile());
    EXPECT_EQ(4, TestState(*ui).ProfileScroll());

    // A selection past a shorter list is pulled back to its last player.
    for (int i = 4; i < 10; ++i)
        TestState(*ui).ProfileList().Remove(Name(i));
    ui->RefreshProfileRows();
    EXPECT_EQ(3, TestState(*ui).SelectedProfile());
    EXPECT_EQ(3, TestState(*ui).ProfileScroll());
    EXPECT_EQ((std::vector<std::string>{"P03*", "-", "-", "-", "-", "-"}), Rows(*ui));
}

TEST_F(InterfaceScreensTest, WithoutAChosenPlayerPlayAndDeleteDoNothing)
{
    MakePlayers(3);
    Run(0.05f);
    Show(FormId::Profiles);
    TestState(*ui).SetProfileScroll(-1);
    TestState(*ui).SetSelectedProfile(-1);
    ui->RefreshProfileRows();
    EXPECT_EQ(0, Click(FormId::Profiles, kIdProfileChoose));
    EXPECT_EQ(0, Click(FormId::Profiles, kIdProfileDelete));
    EXPECT_FALSE(ui->Form(FormId::MsgBox)->visible);
    EXPECT_TRUE(ui->Form(FormId::Profiles)->enabled);
    EXPECT_TRUE(Run(1.0f).empty()); // nothing faded
    EXPECT_EQ(3u, ui->Profiles()->profiles.size());
    // A row chosen, the same buttons work.
    Click(FormId::Profiles, kIdProfileRowFirst + 2);
    EXPECT_EQ(1, TestState(*ui).SelectedProfile());
    // A second click on the chosen row leaves it chosen and checked.
    Click(FormId::Profiles, kIdProfileRowFirst + 2);
    EXPECT_EQ(1, TestState(*ui).SelectedProfile());
    EXPECT_EQ((std::vector<std::string>{String(26), "P00", "P01*", "P02", "-", "-"}), Rows(*ui));
    EXPECT_EQ(0, Click(FormId::Profiles, kIdProfileDelete));
    EXPECT_EQ(1, ui->MessageCode());
    EXPECT_EQ("Delete the player P01?", Caption(ui->Widget(FormId::MsgBox, 2)));
}

TEST_F(InterfaceScreensTest, DeletingTakesOnlyTheChosenPlayersFolder)
{
    MakePlayers(3);
    std::ofstream(folders.players + "P01/Settings.ini") << "[Main]\n";
    std::ofstream(root + "Keep.txt") << "beside the players folder";
    Show(FormId::Profiles);
    TestState(*ui).SetSelectedProfile(1);
    Click(FormId::Profiles, kIdProfileDelete);
    Run(0.5f);
    EXPECT_EQ(0, Click(FormId::MsgBox, kIdMessageYes));
    EXPECT_FALSE(fs::exists(folders.players + "P01"));
    EXPECT_TRUE(fs::exists(folders.players + "P00"));
    EXPECT_TRUE(fs::exists(folders.players + "P02"));
    EXPECT_TRUE(fs::exists(root + "Keep.txt"));
    EXPECT_EQ(0, TestState(*ui).SelectedProfile());
    EXPECT_EQ(-1, TestState(*ui).ProfileScroll());
    EXPECT_TRUE(ui->Form(FormId::Profiles)->enabled);
}

// A player whose folder holds what the game did not put there (a folder in a save's
// place, made by hand) is not deleted: a box and the log say what stays and where, the
// player stays in the list with all their files, and their name is a taken one. So is the
// name of a player's folder that came after the list was read.
TEST_F(InterfaceScreensTest, APlayerWhoseFolderCannotGoStaysListedAndTheBoxSaysWhatStays)
{
    MakePlayers(2);
    fs::create_directories(folders.players + "P01/Quest.sav/inside");
    std::ofstream(folders.players + "P01/QuestAS1.sav") << "PSAV";
    Show(FormId::Profiles);
    TestState(*ui).SetSelectedProfile(1);
    Click(FormId::Profiles, kIdProfileDelete);
    Run(0.5f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, Click(FormId::MsgBox, kIdMessageYes));
    const std::string box = testing::internal::GetCapturedStderr();
    const std::string told = "The player P01 was not deleted. Their folder holds what the game did not put there";
    EXPECT_EQ(0u, box.find("Error!: The player P01 was not deleted.")) << box;
    EXPECT_NE(std::string::npos, box.find("\nQuest.sav (a folder)\n")) << box;
    EXPECT_NE(std::string::npos, rec.Log().find(told));
    EXPECT_TRUE(fs::exists(folders.players + "P01/QuestAS1.sav"));
    EXPECT_TRUE(fs::exists(folders.players + "P01/Quest.sav/inside"));
    ASSERT_EQ(2u, ui->Profiles()->profiles.size());
    EXPECT_EQ("P01", ui->Profiles()->profiles[1]->name);
    EXPECT_TRUE(ui->Form(FormId::Profiles)->enabled);

    fs::create_directories(folders.players + "Zoe");
    for (const char* name : {"P01", "Zoe"})
    {
        SCOPED_TRACE(name);
        Run(1.0f);
        Show(FormId::NewProfile);
        ui->SetProfileText(name, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, ui->OnKeyDown(0x0D));
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "no box: the name box says it";
        EXPECT_EQ(String(28), Caption(ui->Widget(FormId::NewProfile, 3)));
        EXPECT_TRUE(ui->Form(FormId::NewProfile)->visible);
        EXPECT_GE(ui->Profiles()->Find(name), 0);
    }
}

TEST_F(InterfaceScreensTest, APlayerThatCannotBeMadeKeepsTheDialogOpen)
{
    MakePlayers(2);
    // A file where the folder would go: the folder cannot be made.
    std::ofstream(folders.players + "Zed") << "not a folder";
    for (bool clicked : {false, true})
    {
        Run(1.0f);
        Show(FormId::NewProfile);
        ui->Form(FormId::MainMenu)->SetVisible(0);
        ui->Form(FormId::Profiles)->SetVisible(0);
        ui->SetProfileText("Zed", 0);
        TestState(*ui).SetSelectedProfile(1);
        const int result = clicked ? Click(FormId::NewProfile, kIdNewProfileOk) : ui->OnKeyDown(0x0D);
        EXPECT_EQ(0, result) << clicked;
        if (clicked)
        {
            EXPECT_TRUE(ui->Events().empty());
        }
        EXPECT_TRUE(ui->Form(FormId::NewProfile)->visible) << clicked;
        EXPECT_FALSE(ui->Form(FormId::MainMenu)->visible) << clicked;
        EXPECT_EQ(1, TestState(*ui).SelectedProfile()) << clicked;
        EXPECT_EQ(2u, ui->Profiles()->profiles.size());
    }
    EXPECT_NE(std::string::npos, rec.Log().find("Error! Unable to create Profile!Zed\n"));

    // Another name goes through.
    ui->SetProfileText("Amy", 0);
    EXPECT_EQ(kKeyProfileCreated, ui->OnKeyDown(0x0D));
    EXPECT_EQ(0, TestState(*ui).SelectedProfile());
}

namespace {

int ReadOnlyDisk(const char*) { return EROFS; }

}  // namespace

// A players' folder on a read-only disk: OK in the name box says why the player could
// not be made, in a box, and the name box stays with the name typed; once the disk takes
// writes, OK makes the player. So too where a first start on the read-only disk could not
// make the game's folders: the reason is still the read-only disk, not a missing folder,
// and the next OK makes them.
TEST_F(InterfaceScreensTest, APlayerFolderARefusingDiskCannotMakeIsToldWhy)
{
    setenv("PLATFORM_MSGBOX", "stderr", 1);
    MakePlayers(1);
    for (const bool firstStart : {false, true})
    {
        SCOPED_TRACE(firstStart ? "the game's folders missing" : "the players' folder there");
        if (firstStart)
        {
            fs::remove_all(root);
            TestState(*ui).ProfileList().Scan();
        }
        const size_t players = ui->Profiles()->profiles.size();
        Run(1.0f);
        Show(FormId::NewProfile);
        ui->Form(FormId::MainMenu)->SetVisible(0);
        ui->Form(FormId::Profiles)->SetVisible(0);
        const std::string name = firstStart ? "Amy" : "Zed";
        ui->SetProfileText(name.c_str(), 0);
        crt::FileFaults readOnly;
        readOnly.refuseFolder = &ReadOnlyDisk;
        crt::SetFileFaults(readOnly);
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, Click(FormId::NewProfile, kIdNewProfileOk));
        const std::string box = testing::internal::GetCapturedStderr();
        crt::SetFileFaults({});
        const std::string told = "A player named " + name + " could not be made: the disk is";
        EXPECT_EQ(0u, box.find("Error!: " + told + "\nread-only.\n")) << box;
        EXPECT_NE(std::string::npos, box.find("choose OK again.")) << box;
        EXPECT_NE(std::string::npos, rec.Log().find(told + " read-only.\n"));
        EXPECT_TRUE(ui->Form(FormId::NewProfile)->visible);
        EXPECT_TRUE(ui->Form(FormId::NewProfile)->enabled);
        EXPECT_EQ(name, TestState(*ui).TypedName());
        EXPECT_EQ(players, ui->Profiles()->profiles.size());

        EXPECT_EQ(kKeyProfileCreated, ui->OnKeyDown(0x0D));
        EXPECT_EQ(players + 1, ui->Profiles()->profiles.size());
        EXPECT_TRUE(fs::is_directory(folders.players + name));
    }
}

TEST_F(InterfaceScreensTest, NameEntryKeepsOneLineOfAtMostTwelveAllowedCharacters)
{
    Show(FormId::NewProfile);
    CRefPtr<CKMWindow> label = ui->Widget(FormId::NewProfile, 1);
    ui->SetProfileText("", 1);
    EXPECT_EQ(String(27), Caption(ui->Widget(FormId::NewProfile, 3)));
    for (char c : std::string("a.b/c\\d:e\t*"))
        ui->OnNameChar(c);
    EXPECT_EQ("abcde", TestState(*ui).TypedName()); // no path or control characters
    EXPECT_EQ("abcde|", Caption(label));
    ui->OnNameChar(char(184));
    ui->OnNameChar(char(255));
    ui->OnNameChar('_');
    ui->OnNameChar('-');
    ui->OnNameChar(' ');
    EXPECT_EQ(10u, TestState(*ui).TypedName().size());
    ui->OnNameChar('1');
    ui->OnNameChar('2');
    ui->OnNameChar('3');
    EXPECT_EQ(12u, TestState(*ui).TypedName().size());
    EXPECT_EQ('2', TestState(*ui).TypedName().back());
    // The left arrow takes back one character too; backspace on an empty name is nothing.
    ui->OnKeyDown(0x25);
    EXPECT_EQ(11u, TestState(*ui).TypedName().size());
    for (int i = 0; i < 14; ++i)
        ui->OnNameChar(8);
    EXPECT_EQ("", TestState(*ui).TypedName());
    EXPECT_EQ("|", Caption(label));
    // While the form fades in it takes no typing.
    ui->Form(FormId::NewProfile)->enabled = 0;
    ui->OnNameChar('x');
    EXPECT_EQ(0, ui->OnKeyDown(0x0D));
    EXPECT_EQ("", TestState(*ui).TypedName());
    // The first player's entry has no way back: OK moves to the middle, and back.
    CRefPtr<CKMWindow> ok = ui->Form(FormId::NewProfile)->FindChild(kIdNewProfileOk);
    CRefPtr<CKMWindow> back = ui->Widget(FormId::NewProfile, 2);
    const float okX = ok->localPosition.x;
    ui->SetProfileText("", 0);
    EXPECT_NEAR((okX + back->localPosition.x) / 2, ok->localPosition.x, 1.0f);
    ui->SetProfileText("", 1);
    EXPECT_FLOAT_EQ(okX, ok->localPosition.x);
    // Escape goes back only when the players screen opened the entry.
    ui->Form(FormId::NewProfile)->enabled = 1;
    ui->SetProfileText("x", 0);
    ui->OnKeyDown(0x1B);
    EXPECT_FALSE(ui->Form(FormId::Profiles)->visible);
    ui->SetProfileText("x", 1);
    ui->OnKeyDown(0x1B);
    EXPECT_TRUE(ui->Form(FormId::Profiles)->visible);
}

TEST_F(InterfaceScreensTest, PagesSwapTheirPictureOnlyWhenItChanges)
{
    CRefPtr<CTexture> paper = rec.device->GetTextureByName("Newspaper5");
    ASSERT_TRUE(paper);
    EXPECT_TRUE(ui->ShowNewspaperPage(3));
    EXPECT_EQ(folders.graphics + "Newspaper4.jpg", paper->fileName);
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(g == 3, ui->Group(FormId::Newspaper, g).widgets[0]->visible) << g;
    const IDirect3DTexture8* built = paper->texture;
    ASSERT_NE(nullptr, built);
    EXPECT_TRUE(ui->ShowNewspaperPage(3));
    EXPECT_EQ(built, paper->texture); // nothing reloaded
    EXPECT_TRUE(ui->ShowFinalNewspaper());
    EXPECT_EQ(folders.graphics + "Newspaper5.jpg", paper->fileName);
    // A page whose picture is missing still switches its texts, and says so.
    EXPECT_FALSE(ui->ShowNewspaperPage(7));
    EXPECT_NE(std::string::npos, rec.Log().find("Error switching newspaper texture\n"));
    for (int g = 0; g < 4; ++g)
        EXPECT_FALSE(ui->Group(FormId::Newspaper, g).widgets[0]->visible) << g;

    // Help: pages 1 and 2; any other number shows the second picture and no text.
    CRefPtr<CTexture> help = rec.device->GetTextureByName("HelpPage");
    CRefPtr<CKMWindow> previous = ui->Form(FormId::Help)->FindChild(kIdHelpPrevious);
    CRefPtr<CKMWindow> next = ui->Form(FormId::Help)->FindChild(kIdHelpNext);
    ui->ShowHelpPage(1);
    EXPECT_EQ(folders.graphics + "HelpPage1.jpg", help->fileName);
    EXPECT_TRUE(next->visible);
    EXPECT_FALSE(previous->visible); // no page before the first
    ui->ShowHelpPage(2);
    EXPECT_FALSE(next->visible);
    EXPECT_TRUE(previous->visible);
    for (int page : {0, 5})
    {
        ui->ShowHelpPage(page);
        EXPECT_EQ(folders.graphics + "HelpPage2.jpg", help->fileName) << page;
        EXPECT_EQ(page, TestState(*ui).HelpPage());
        for (size_t g = 0; g < ui->Block(FormId::Help).groups.size(); ++g)
            for (const CRefPtr<CKMWindow>& w : ui->Group(FormId::Help, int(g)).widgets)
                EXPECT_FALSE(w->visible) << page << " group " << g;
    }
}

TEST_F(InterfaceScreensTest, TheClickHerePointerBobsOverItsPoint)
{
    Show(FormId::Tutorial);
    ui->HideAllGroups();
    ui->ShowGroup(4);
    ui->PlaceClickHere(120.0f, -40.0f);
    CRefPtr<CKMWindow> pointer = ui->Group(FormId::Tutorial, 4).widgets[0];
    const float x = pointer->localPosition.x, y = pointer->localPosition.y;
    float low = y, high = y;
    for (int frame = 0; frame < 100; ++frame)
    {
        ui->Update(-2000.0f, -2000.0f, 0.02f);
        EXPECT_FLOAT_EQ(x, pointer->localPosition.x);
        low = std::min(low, pointer->localPosition.y);
        high = std::max(high, pointer->localPosition.y);
    }
    // Up and down by the layout's amplitude around the point it was given.
    EXPECT_NEAR(y - layout.clickHereA, low, 0.5f);
    EXPECT_NEAR(y + layout.clickHereA, high, 0.5f);
    // Hidden, it stays where it is.
    ui->HideAllGroups();
    const float rest = pointer->localPosition.y;
    Run(0.5f);
    EXPECT_FLOAT_EQ(rest, pointer->localPosition.y);
}

TEST(FillTextTest, OnlyTheExpectedDirectivesTakeValues)
{
    struct Case
    {
        const char* format;
        std::string expected;
    };
    const Case numbers[] = {
        {"Level %d-%d", "Level 3-7"},
        {"Round %d/%d", "Round 3/7"},
        {"100%% done %d", "100% done 3"},
        {"%s and %n and %x", "%s and %n and %x"}, // no text to give, nothing written
        {"%d %d %d", "3 7 %d"},                   // a third directive has no value
        {"%08d|%.300f|%*d", "%08d|%.300f|%*d"},
        {"trailing %", "trailing %"},
        {"", ""},
    };
    for (const Case& c : numbers)
        EXPECT_EQ(c.expected, CInterface::FillText(c.format, {3, 7})) << c.format;
    EXPECT_EQ("Delete the player %d 50%%?", CInterface::FillText("Delete the player %d %s%?", {"50%"}));
    EXPECT_EQ("Bob: %s", CInterface::FillText("%s: %s", {"Bob"}));
    EXPECT_EQ("", CInterface::FillText(nullptr, {1}));
}

} // namespace
