// The interface's form set: the shipped forms build with every binding the screens
// use, a form file that lacks one fails with the form and the number, the binding
// rules (last handle wins, lists keep all, groups grow), and the map's story file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board/LevelParams.h"
#include "engine/StringTable.h"
#include "screens/Interface.h"
#include "screens/Shop.h"
#include "hud/QuestLayout.h"
#include "tools/uigen/MapPath.h"
#include "tests/screens/interface_fixture.h"
#include "tests/screens/interface_test_state.h"
#include "ui/CommandIds.h"
#include "ui/KMStatic.h"

namespace {

using namespace screens_test;
namespace fs = std::filesystem;

// A widget's rectangle on the screen (y up) and whether two rectangles overlap.
struct Box
{
    // Edges in screen units with y growing upward, so bottom is below top.
    float left, right, bottom, top;
    // The comparisons are strict, so boxes that only share an edge do not meet: {0,10,0,10} and
    // {10,20,0,10} give 10 < 10, which is false, so there is no overlap.
    bool Meets(const Box& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
};

// Built from the centre `worldPosition` and the full size. A widget at (100,50) sized 40x20 gives
// left 80, right 120, bottom 40, top 60. World positions put widgets of different parents into one
// frame.
Box box(const CKMWindow& w)
{
    return Box{w.worldPosition.x - w.size.w * 0.5f, w.worldPosition.x + w.size.w * 0.5f,
               w.worldPosition.y - w.size.h * 0.5f, w.worldPosition.y + w.size.h * 0.5f};
}

// Set-up only builds the shipped interface, named after the test. Each test calls Load itself, so
// UseForms can redirect the forms folder first.
class FormSetTest : public ShippedInterfaceTest
{
protected:
    void SetUp() override { MakeShippedInterface(TestName()); }

    // The shipped forms in a folder of the test, with one file replaced.
    void UseForms(const std::string& name, const std::string& text)
    {
        // Load reads the forms folder from `folders.forms`, so UseForms must run before `ui->Load`
        // to take effect.
        const std::string forms = root + "Forms/";
        fs::create_directories(forms);
        // Every shipped form is copied first, overwriting what is there, so the set is complete
        // and only the one named file differs from the shipped set.
        for (const fs::directory_entry& e : fs::directory_iterator(ORB_GAME_DIR "/Data/Forms"))
            fs::copy_file(e.path(), forms + e.path().filename().string(), fs::copy_options::overwrite_existing);
        // Written after the copy, so this text replaces the shipped form of the same name. A name
        // that matches no shipped form only adds a file.
        WriteText(forms + name + ".kmf", text);
        folders.forms = forms;
    }
};

TEST_F(FormSetTest, ShippedFormsBuildWithEveryBinding)
{
    // Load answers 1 when every form was built, and 0 on the failures tested below.
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    // The log must hold neither "Error" nor "Warning" anywhere. On failure the whole log is
    // printed.
    const std::string log = rec.Log();
    EXPECT_EQ(std::string::npos, log.find("Error")) << log;
    EXPECT_EQ(std::string::npos, log.find("Warning")) << log;
    // The interface's own list of loaded forms and the forms manager must both hold exactly
    // kFormCount forms.
    ASSERT_EQ(size_t(kFormCount), TestState(*ui).LoadedForms().size());
    ASSERT_EQ(size_t(kFormCount), ui->FormsManager()->forms.size());
    for (int i = 0; i < kFormCount; ++i)
    {
        // Each form index must have a form, and every form starts hidden after loading.
        ASSERT_TRUE(ui->FormAt(i)) << i;
        EXPECT_FALSE(ui->FormAt(i)->visible) << i;
    }
    // WinBox is the last form loaded.
    EXPECT_EQ(ui->Form(FormId::WinBox), TestState(*ui).LoadedForms().back());
    // FormAt, indexed by the FormId's integer value, and Form give the same form.
    EXPECT_EQ(ui->FormAt(int(FormId::Quest)), ui->Form(FormId::Quest));

    // Every handle the screens address.
    struct Handle
    {
        FormId form;
        // An inclusive range of element numbers on the form.
        int first, last;
    };
    const Handle handles[] = {{FormId::MainMenu, 1, 3},       {FormId::MainMenu, 11111, 11113}, {FormId::Quest, 1, 2},
                              {FormId::Quest, 6, 7},          {FormId::Quest, 9, 9},            {FormId::Quest, 105, 105},
                              {FormId::Quest, 203, 203},      {FormId::Statistics, 0, 15},      {FormId::Shop, 1, 2},
                              {FormId::Shop, 5, 7},           {FormId::Map, 1, 1},              {FormId::Map, 10, 10},
                              {FormId::Map, 30, 31},          {FormId::NewLevel, 1, 1},         {FormId::Memory, 1, 2},
                              {FormId::Arcade, 1, 1},         {FormId::Thimbles, 1, 3},         {FormId::Blinker, 1, 4},
                              {FormId::NewProfile, 1, 5},     {FormId::MsgBox, 1, 2},           {FormId::StartQuest, 1, 1},
                              {FormId::Tutorial, 100, 101},   {FormId::Tutorial, 105, 105},     {FormId::Tutorial, 200, 201},
                              {FormId::Options, 1, 6},        {FormId::Trophies, 0, 0}};
    // Each number in each range is checked, so {Statistics, 0, 15} checks sixteen widgets.
    for (const Handle& h : handles)
        for (int n = h.first; n <= h.last; ++n)
            EXPECT_TRUE(ui->Widget(h.form, n)) << "form " << int(h.form) << " element " << n;

    // Lists the screens index by position, and the group vectors.
    struct Count
    {
        FormId form;
        // A list index for `List`. For the group table it is unused and left at 0.
        int index;
        size_t size;
    };
    const Count lists[] = {{FormId::Quest, 0, 4},      {FormId::Quest, 1, 2},      {FormId::Quest, 2, 2},
                           {FormId::Shop, 0, 4},       {FormId::Shop, 1, 2},       {FormId::Shop, 5, 16},
                           {FormId::Shop, 6, 16},      {FormId::Shop, 7, 16},      {FormId::Shop, 8, 16},
                           {FormId::Map, 4, 4},        {FormId::Map, 5, 4},        {FormId::Map, 6, 5},
                           {FormId::Map, 7, 6},        {FormId::Map, 8, 8},        {FormId::Map, 9, 10},
                           {FormId::Map, 10, 12},      {FormId::Profiles, 0, 6},   {FormId::MsgBox, 2, 2},
                           {FormId::MsgBox, 3, 2},     {FormId::HighScores, 0, 10}, {FormId::HighScores, 1, 10},
                           {FormId::HighScores, 2, 10}, {FormId::Splash, 0, 1}};
    // Exact list sizes: a list with more or fewer widgets than the screens index would fail here.
    for (const Count& c : lists)
        EXPECT_EQ(c.size, ui->List(c.form, c.index).size()) << "form " << int(c.form) << " list " << c.index;
    const Count groups[] = {{FormId::Shop, 0, 11}, {FormId::Tutorial, 0, 7}, {FormId::Trophies, 0, 18},
                            {FormId::Help, 0, 3},  {FormId::Newspaper, 0, 4}};
    // Group vectors are compared by count only.
    for (const Count& c : groups)
        EXPECT_EQ(c.size, ui->Block(c.form).groups.size()) << "form " << int(c.form);
    EXPECT_GE(ui->GroupCount(), 2);
    // The shop keeps three colour vectors, and the first holds one entry per widget of Shop list
    // 2.
    EXPECT_EQ(3u, ui->Block(FormId::Shop).colours.size());
    EXPECT_EQ(ui->List(FormId::Shop, 2).size(), ui->Block(FormId::Shop).colours[0].size());
    EXPECT_FALSE(ui->Group(FormId::Trophies, 0).widgets.empty());
    EXPECT_FALSE(ui->Block(FormId::Tutorial).points[1].empty());

    // Set-up after the elements: the z-orders of the table, the play screen's hidden
    // overlay and cut gauge, the map's story.
    EXPECT_EQ(-550, ui->Form(FormId::MsgBox)->zOrder);
    EXPECT_EQ(-650, ui->Form(FormId::WinBox)->zOrder);
    // The Quest form's element 2 starts both hidden and inactive after loading.
    CRefPtr<CKMWindow> overlay = ui->Widget(FormId::Quest, 2);
    EXPECT_FALSE(overlay->visible);
    EXPECT_FALSE(overlay->active);
    // The fourth widget of Quest list 0 must have a first sprite with four corners.
    EXPECT_EQ(4u, ui->List(FormId::Quest, 0)[3]->sprites[0]->corners.size());
    // The story always has forty slots, and after the shipped load every one holds text.
    ASSERT_EQ(40u, TestState(*ui).StoryTexts().size());
    for (const std::string& text : TestState(*ui).StoryTexts())
        EXPECT_FALSE(text.empty());
    // No profile is scrolled to or selected right after loading; both read -1.
    EXPECT_EQ(-1, TestState(*ui).ProfileScroll());
    EXPECT_EQ(-1, TestState(*ui).SelectedProfile());
    ASSERT_TRUE(ui->Profiles());
}

// The map picture draws the road through the same points as the spots of the form.
TEST_F(FormSetTest, MapSpotsLieOnTheRoadOfThePicture)
{
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    // One counter runs through lists 6 to 10 in order, so the spots are matched to `kMapSpots` in
    // list order.
    size_t spot = 0;
    for (int list = 6; list <= 10; ++list)
        for (const CRefPtr<CKMWindow>& w : ui->List(FormId::Map, list))
        {
            ASSERT_LT(spot, kMapSpotCount);
            // `kMapSpots` are picture pixels with y growing down, while `localPosition` is centred
            // with y up. The point (612, 284) becomes (612 - 512, 384 - 284) = (100, 100).
            EXPECT_NEAR(kMapSpots[spot][0] - 512.0f, w->localPosition.x, 1.0f) << "spot " << spot;
            EXPECT_NEAR(384.0f - kMapSpots[spot][1], w->localPosition.y, 1.0f) << "spot " << spot;
            ++spot;
        }
    // Every tabulated spot must have been used, no more and no fewer.
    EXPECT_EQ(kMapSpotCount, spot);
}

// The map's stage pictures, its level spots and the flag on each of them keep clear of
// the caption plate, the Herald with its buttons, Trophies, the story and the two
// buttons below. (At the last stage the pictures lay under the caption and the Herald,
// and the last spots and their flag under Trophies and the Herald's buttons.)
TEST_F(FormSetTest, TheMapsPicturesSpotsAndFlagKeepClearOfItsCaptionAndButtons)
{
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    const CRefPtr<CKMForm> map = ui->Form(FormId::Map);
    // Labelled boxes that no stage picture, spot or flag may overlap.
    std::vector<std::pair<std::string, Box>> fixed;
    fixed.push_back({"caption", box(*ui->Widget(FormId::Map, 1))});
    fixed.push_back({"story", box(*ui->Widget(FormId::Map, 10))});
    const int buttons[] = {kIdMapPlay, kIdMapSaveAndQuit, kIdNewspaperFirst, kIdNewspaperFirst + 1,
                           kIdNewspaperFirst + 2, kIdNewspaperLast, kIdMapTrophies};
    for (int id : buttons)
    {
        ASSERT_TRUE(map->FindChild(id)) << id;
        fixed.push_back({"button " + std::to_string(id), box(*map->FindChild(id))});
    }
    // The Herald's title stands on its four buttons, 24 pixels high.
    Box herald = box(*map->FindChild(kIdNewspaperFirst));
    herald.right = box(*map->FindChild(kIdNewspaperLast)).right;
    herald.top += 24.0f;
    fixed.push_back({"the Herald", herald});
    // Every stage halo of list 4 also counts as fixed.
    for (const CRefPtr<CKMWindow>& halo : ui->List(FormId::Map, 4))
        fixed.push_back({"stage halo", box(*halo)});

    // The stage pictures are Map lists 0 to 3.
    for (int list = 0; list <= 3; ++list)
        for (const CRefPtr<CKMWindow>& w : ui->List(FormId::Map, list))
            for (const auto& f : fixed)
                EXPECT_FALSE(box(*w).Meets(f.second)) << "a picture of list " << list << " meets " << f.first;
    // Counted from 1 so the messages name spots the way a reader counts.
    int spot = 0;
    for (int list = 6; list <= 10; ++list)
        for (const CRefPtr<CKMWindow>& w : ui->List(FormId::Map, list))
        {
            ++spot;
            for (const auto& f : fixed)
                EXPECT_FALSE(box(*w).Meets(f.second)) << "spot " << spot << " meets " << f.first;
        }
    // Forty levels, 2 to 41, each placing the flag through SetLevelPairLabel before it is checked.
    for (int level = 2; level <= 41; ++level)
    {
        ui->SetLevelPairLabel(level, 0);
        // Re-fetched each pass, since placing the flag may change what the handles hold.
        const CRefPtr<CKMWindow> flag = ui->Widget(FormId::Map, 30), shadow = ui->Widget(FormId::Map, 31);
        ASSERT_TRUE(flag && flag->visible && shadow && shadow->visible);
        for (const auto& f : fixed)
            EXPECT_FALSE(box(*flag).Meets(f.second)) << "the flag at level " << level << " meets " << f.first;
        // The shadow rests where the flag's hop starts and lands it: off the flag by its shift.
        EXPECT_FLOAT_EQ(layout.shadowShift[0], shadow->localPosition.x - flag->localPosition.x) << level;
        EXPECT_FLOAT_EQ(layout.shadowShift[1], shadow->localPosition.y - flag->localPosition.y) << level;
    }
}

// The shop's left panel: the description runs down from its widget's middle (a
// text's first line stands there) for at most six lines, and neither it nor Done meets
// the time dial; the sand glass and its note sit inside the sand-glass item's frame.
TEST_F(FormSetTest, TheShopsDescriptionDialAndDoneKeepApartAndTheSandGlassSitsInItsItem)
{
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    const CRefPtr<CKMWindow> description = ui->Widget(FormId::Shop, 1);
    const CRefPtr<CKMWindow> done = ui->Form(FormId::Shop)->FindChild(kIdShopDone);
    ASSERT_TRUE(description && done);
    // A fixed figure for the font. If the font or its size changes, this must change with it.
    const float lineHeight = 26.0f;  // the description's font at its size, on the screen
    Box text = box(*description);
    // One line above the widget's centre down to six lines below it: a centre at y 100 gives top
    // 126 and bottom -56.
    text.top = description->worldPosition.y + lineHeight;
    text.bottom = description->worldPosition.y - 6.0f * lineHeight;
    // The time dial is drawn by Shop lists 0 and 1, and each of their widgets is checked.
    for (int list : {0, 1})
        for (const CRefPtr<CKMWindow>& dial : ui->List(FormId::Shop, list))
        {
            EXPECT_FALSE(box(*dial).Meets(text)) << "dial list " << list;
            EXPECT_FALSE(box(*dial).Meets(box(*done))) << "dial list " << list;
        }

    CShopSettings shop;
    // The sand-glass figures come from the skin file's "Shop" section, apart from the loaded
    // interface.
    shop.Load(ORB_GAME_DIR "/Data/Config/Skin.cfg", "Shop");
    // `at` throws if list 7 has no sand-glass item, so the test fails instead of reading past the
    // end.
    const Box frame = box(*ui->List(FormId::Shop, 7).at(kShopItemSandGlass));
    const float* c = shop.sandboxFrontPos;
    const float* size = shop.sandboxFrontSize;
    const Box glass{c[0] - size[0] * 0.5f, c[0] + size[0] * 0.5f, c[1] - size[1] * 0.5f, c[1] + size[1] * 0.5f};
    // Containment uses `<=`, so the glass may touch the frame's edges.
    EXPECT_TRUE(frame.left <= glass.left && glass.right <= frame.right && frame.bottom <= glass.bottom && glass.top <= frame.top);
    // The note's y must lie below the glass, and one line height under the note must still be
    // above the frame's foot.
    EXPECT_LT(shop.sandboxNote[1], glass.bottom) << "the note under the glass";
    EXPECT_GT(shop.sandboxNote[1] - lineHeight, frame.bottom) << "and above the frame's foot";
    EXPECT_NEAR(c[0], shop.sandboxNote[0], 1.0f) << "centred under it";
}

// Forms are drawn in the manager's order, back to front: dialogs come after the
// screens they open over.
TEST_F(FormSetTest, DialogsDrawOverTheirScreens)
{
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    // A form's position in the manager's vector. A form missing from it gets the vector's size, so
    // it sorts last.
    auto order = [&](FormId form) {
        const auto& list = ui->FormsManager()->forms;
        return std::find(list.begin(), list.end(), ui->Form(form)) - list.begin();
    };
    const FormId pairs[][2] = {{FormId::MainMenu, FormId::Options}, {FormId::Quest, FormId::GameMenu}, {FormId::Map, FormId::Newspaper},
                            {FormId::Profiles, FormId::MsgBox},  {FormId::Shop, FormId::MsgBox},    {FormId::Quest, FormId::Statistics},
                            {FormId::Quest, FormId::Tutorial},   {FormId::MainMenu, FormId::WinBox}};
    // The screen's form must come strictly before the dialog's form in the vector.
    for (const auto& p : pairs)
        EXPECT_LT(order(p[0]), order(p[1])) << int(p[0]) << " under " << int(p[1]);
}

TEST_F(FormSetTest, AFormWithoutABoundWidgetFailsNamingFormAndNumber)
{
    // This NewLevel form binds only number 50, so its element 1, which the screens address, is
    // missing.
    UseForms("NewLevel", "SIZE 100 100\nELEMENT STATIC { SIZE 10 10 TEXT \"x\" INTERRUPT 50 }\n");
    EXPECT_EQ(0, ui->Load(folders, layout, params));
    const std::string log = rec.Log();
    // The element message is searched for after the form's message, so it must follow it in the
    // log.
    const size_t message = log.find("Error Creating Form NewLevel: ");
    ASSERT_NE(std::string::npos, message);
    EXPECT_NE(std::string::npos, log.find("Element 1 not found", message));
    // The forms before it were built and stay; nothing after it was.
    EXPECT_EQ(size_t(int(FormId::NewLevel) + 1), TestState(*ui).LoadedForms().size());
    EXPECT_FALSE(ui->Form(FormId::GameMenu));
}

TEST_F(FormSetTest, APlayScreenWithTooFewGaugeQuartersFails)
{
    // "INTERRUPT 3\n" is twelve characters, and the newline keeps numbers such as 30 from
    // matching. The first element bound to 3 moves to the unbound 77, leaving the quarter list at
    // three of its four.
    std::string quest = ReadText(ORB_GAME_DIR "/Data/Forms/Quest.kmf");
    const size_t at = quest.find("INTERRUPT 3\n");
    ASSERT_NE(std::string::npos, at);
    quest.replace(at, 12, "INTERRUPT 77\n");
    UseForms("Quest", quest);
    EXPECT_EQ(0, ui->Load(folders, layout, params));
    const std::string log = rec.Log();
    const size_t message = log.find("Error Creating Form Quest: ");
    ASSERT_NE(std::string::npos, message);
    EXPECT_NE(std::string::npos, log.find("Element 3 not found (4 needed, 3 found)", message));
}

TEST_F(FormSetTest, ALoaderFailureNamesTheForm)
{
    // A texture that does not exist fails inside the form loader. Its message says "loading", not
    // "Creating".
    UseForms("Memory", "SIZE 10 10\nELEMENT STATIC { SIZE 10 10 TEXTURE NoSuchPicture STATE NORMAL 0 0 1 0 1 1 0 1 }\n");
    EXPECT_EQ(0, ui->Load(folders, layout, params));
    EXPECT_NE(std::string::npos, rec.Log().find("Error loading Form Memory: "));
    EXPECT_NE(std::string::npos, rec.Log().find("Texture NoSuchPicture not found"));
}

TEST_F(FormSetTest, TheLastHandleOfANumberWinsAndUnboundNumbersStayWithTheForm)
{
    // Two elements claim number 1 and one claims 50, which NewLevel does not bind.
    UseForms("NewLevel", "SIZE 300 100\n"
                         "ELEMENT STATIC { SIZE 10 10 TEXT \"first\" INTERRUPT 1 }\n"
                         "ELEMENT STATIC { SIZE 10 10 TEXT \"second\" INTERRUPT 1 }\n"
                         "ELEMENT STATIC { SIZE 10 10 TEXT \"other\" INTERRUPT 50 }\n");
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    CRefPtr<CKMForm> form = ui->Form(FormId::NewLevel);
    // All three elements stay children of the form, bound or not.
    ASSERT_EQ(3u, form->children.size());
    // The second element with number 1 is the one the handle keeps.
    EXPECT_EQ(form->children[1], ui->Widget(FormId::NewLevel, 1));
    // An unbound number gives no widget, even though its element exists.
    EXPECT_FALSE(ui->Widget(FormId::NewLevel, 50));
}

TEST_F(FormSetTest, SplashGroupsGrowToTheHighestNumber)
{
    // The numbers are 1000, 4, 2 and 2. The groups follow the numbers, not the order in the file.
    UseForms("Splash", "SIZE 1024 768\n"
                       "ELEMENT STATIC { SIZE 10 10 TEXT \"picture\" INTERRUPT 1000 }\n"
                       "ELEMENT STATIC { SIZE 10 10 TEXT \"four\" INTERRUPT 4 }\n"
                       "ELEMENT STATIC { SIZE 10 10 TEXT \"two\" INTERRUPT 2 }\n"
                       "ELEMENT STATIC { SIZE 10 10 TEXT \"two again\" INTERRUPT 2 }\n");
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    // The highest group number, 4, gives four groups. Group index is the number minus one, and
    // 1000 makes no group.
    ASSERT_EQ(4, ui->GroupCount());
    // Number 1 was never used, so group 0 exists but is empty, while the two elements numbered 2
    // share group 1.
    EXPECT_TRUE(ui->Group(FormId::Splash, 0).widgets.empty());
    EXPECT_EQ(2u, ui->Group(FormId::Splash, 1).widgets.size());
    EXPECT_EQ(1u, ui->Group(FormId::Splash, 3).widgets.size());
    // Group numbers fill groups only, never lists.
    EXPECT_TRUE(ui->List(FormId::Splash, 1).empty());
}

// The logos and the store link are files of the current folder.
class MainMenuFilesTest : public FormSetTest
{
protected:
    void SetUp() override
    {
        FormSetTest::SetUp();
        // A skipped base set-up leaves `saved` empty, so TearDown does not touch the current
        // folder.
        if (IsSkipped())
            return;
        // The current folder is saved before it changes, so TearDown can restore it for later
        // tests in the same process.
        saved = fs::current_path();
        // The main menu reads its logos and the link file relative to the current folder, so the
        // test works inside its own folder.
        fs::create_directories(root + "cwd/fsdata");
        fs::current_path(root + "cwd");
    }
    void TearDown() override
    {
        if (!saved.empty())
            fs::current_path(saved);
    }
    fs::path saved;
};

TEST_F(MainMenuFilesTest, WithBothLogosTheyTakeTheCornerAndTheStoreLinkItsAddress)
{
    // Picture data is written under .png names, and the two logos differ in size.
    WriteTga("fsdata/logo_a.png", 96, 64);
    WriteTga("fsdata/logo_na.png", 32, 32);
    // The link file has leading and trailing blanks and a second line.
    WriteText("AppStoreURL.txt", "  https://example.org/orblight \n second line\n");
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    // The flag is set and the size taken is the first logo's, 96x64.
    EXPECT_EQ(1, TestState(*ui).Logos().flag);
    EXPECT_EQ(96, TestState(*ui).Logos().width);
    EXPECT_EQ(64, TestState(*ui).Logos().height);
    ASSERT_TRUE(TestState(*ui).Logos().pictureA);
    ASSERT_TRUE(TestState(*ui).Logos().pictureB);
    // The picture is registered under its relative name with a backslash separator.
    EXPECT_TRUE(rec.device->GetTextureByName("fsdata\\logo_a.png"));
    CRefPtr<CKMWindow> a = ui->Widget(FormId::MainMenu, 11112);
    EXPECT_FALSE(a->visible);
    EXPECT_TRUE(ui->Widget(FormId::MainMenu, 11113)->visible);
    EXPECT_TRUE(ui->Widget(FormId::MainMenu, kIdLogoHover)->visible);
    // The picture's own size, 16 units in from the right and bottom edges.
    EXPECT_FLOAT_EQ(96.0f, a->baseSize.w);
    EXPECT_FLOAT_EQ(64.0f, a->baseSize.h);
    // x = 512 - 16 - 48 = 448, so the right edge is 448 + 48 = 496, 16 in from 512. y = -384 + 16
    // + 32 = -336, so the bottom edge is -352.
    EXPECT_FLOAT_EQ(512.0f - 16.0f - 48.0f, a->localPosition.x);
    EXPECT_FLOAT_EQ(-384.0f + 16.0f + 32.0f, a->localPosition.y);
    // Only the first line is kept, with the blanks around it trimmed.
    EXPECT_EQ("https://example.org/orblight", TestState(*ui).AppStoreUrl());
    EXPECT_TRUE(ui->Widget(FormId::MainMenu, 3)->visible);
    EXPECT_TRUE(ui->Widget(FormId::MainMenu, 3)->active);
}

TEST_F(MainMenuFilesTest, OneLogoIsNoLogoAndAShortAddressDisablesTheLink)
{
    WriteTga("fsdata/logo_a.png", 96, 64);
    // After trimming, "ab" is two characters, which this test shows is too short to keep.
    WriteText("AppStoreURL.txt", "  ab  \n");
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    // With only the first logo present the flag stays 0, no picture is held, and all three logo
    // widgets are hidden.
    EXPECT_EQ(0, TestState(*ui).Logos().flag);
    EXPECT_FALSE(TestState(*ui).Logos().pictureA);
    EXPECT_FALSE(ui->Widget(FormId::MainMenu, 11112)->visible);
    EXPECT_FALSE(ui->Widget(FormId::MainMenu, 11113)->visible);
    EXPECT_FALSE(ui->Widget(FormId::MainMenu, kIdLogoHover)->visible);
    EXPECT_TRUE(TestState(*ui).AppStoreUrl().empty());
    // The link widget still shows but takes no input.
    EXPECT_TRUE(ui->Widget(FormId::MainMenu, 3)->visible);
    EXPECT_FALSE(ui->Widget(FormId::MainMenu, 3)->active);
}

// A file written on Windows ends its lines in a carriage return and a line feed: the
// address is the same (the file is read as text), and a short one still disables the link.
TEST_F(MainMenuFilesTest, AStoreAddressWithWindowsLineEndsOpensTheSameLink)
{
    const struct
    {
        const char* text;
        const char* url;
        bool active;
    } cases[] = {{"https://example.org/orblight\r\n", "https://example.org/orblight", true},
                 {" https://example.org/orblight \r\nsecond\r\n", "https://example.org/orblight", true},
                 {"ab\r\n", "", false},
                 {"\r\n", "", false}};
    for (const auto& c : cases)
    {
        // Cleared before each case, so an address from the previous case cannot pass the next one.
        TestState(*ui).ClearAppStoreUrl();
        WriteText("AppStoreURL.txt", c.text);
        // The same interface is loaded again for each case, reading the rewritten file.
        ASSERT_EQ(1, ui->Load(folders, layout, params));
        EXPECT_EQ(c.url, TestState(*ui).AppStoreUrl()) << c.text;
        EXPECT_TRUE(ui->Widget(FormId::MainMenu, 3)->visible) << c.text;
        // `active` is compared as a bool, so any non-zero value counts as on.
        EXPECT_EQ(c.active, ui->Widget(FormId::MainMenu, 3)->active != 0) << c.text;
    }
}

TEST_F(MainMenuFilesTest, WithoutAStoreAddressTheLinkIsHidden)
{
    // With no link file in the folder, widget 3 is hidden.
    ASSERT_EQ(1, ui->Load(folders, layout, params));
    EXPECT_FALSE(ui->Widget(FormId::MainMenu, 3)->visible);
}

TEST(StoryTest, HashLinesEndTheTextsAndTheFirstLineIsATitle)
{
    // An interface with no device, buffers or text set and one box font is enough for LoadStory.
    CInterface ui(nullptr, CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>(),
                  CRefPtr<CTextSet>(), {BoxFont()});
    const std::string path = TempFolder("story") + "Story.txt";
    // Each "#" line starts a new text, and the lines after it join with their newlines kept.
    WriteText(path, "#\nA\nB\n#\nC\n");
    ASSERT_TRUE(ui.LoadStory(path.c_str()));
    // There are always forty slots, however many texts the file gives. The ones it does not fill
    // are empty.
    ASSERT_EQ(40u, TestState(ui).StoryTexts().size());
    EXPECT_EQ("A\nB\n", TestState(ui).StoryTexts()[0]);
    EXPECT_EQ("C\n", TestState(ui).StoryTexts()[1]);
    for (size_t i = 2; i < 40; ++i)
        EXPECT_TRUE(TestState(ui).StoryTexts()[i].empty());
    // A missing file answers false and empties every slot, keeping the count at forty.
    EXPECT_FALSE(ui.LoadStory((path + ".missing").c_str()));
    EXPECT_EQ(40u, TestState(ui).StoryTexts().size());
    EXPECT_TRUE(TestState(ui).StoryTexts()[0].empty());
}

} // namespace
