// CInterface: loading the texture catalogue, the story and the 26 forms, and each
// form's state as it opens for the first time.
#include "screens/Interface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/Log.h"
#include "engine/StringUtil.h"
#include "engine/Tokenizer.h"
#include "platform/crt.h"
#include "platform/image.h"
#include "render/Device.h"
#include "render/SpriteList.h"
#include "render/SpriteShape.h"
#include "screens/InterfaceParts.h"
#include "hud/QuestLayout.h"
#include "ui/FormLoader.h"
#include "ui/KMStatic.h"

using namespace interface_detail;

namespace {


// The eleven catalogue pictures that hold video memory only while a screen needs them.
const char* const kOnDemandTextures[] = {"ShopFrame", "ShopColor",  "ShopMul",    "ShopBW",     "MapDiff3", "MapDiff4_1",
                                         "MapDiff4_2", "MapDiff5_1", "MapDiff5_2", "Intro",      "Trophies"};

// The name must match one of the eleven exactly, case included.
bool IsOnDemand(const std::string& name)
{
    for (const char* n : kOnDemandTextures)
        if (name == n)
            return true;
    return false;
}

// The number a 4th catalogue token gives: leading digits as the C library reads them,
// clamped to 0..2.
UINT MipLevels(const char* token)
{
    // strtol reads a token with no leading digits as 0.
    const long n = std::strtol(token, nullptr, 10);
    return UINT(std::max(0L, std::min(2L, n)));
}


void LogLine(const std::string& a, const std::string& b)
{
    LogText((a + b + "\n").c_str());
}

} // namespace

// Reads four-token entries: file, name, an alpha flag and a last token that either starts with 'p'
// or gives mip levels. Returns 0 if the list can't be opened or any picture fails to load, and 1
// otherwise.
int CInterface::LoadTextureCatalogue(const std::string& listPath, const std::string& graphicsFolder)
{
    // These are the formats LoadTextureChooseFormat may pick from for alpha pictures that are not
    // loaded as a pair.
    const std::vector<D3DFORMAT> candidates = {D3DFMT_A1R5G5B5, D3DFMT_A4L4,  D3DFMT_A8R3G3B2,
                                               D3DFMT_A4R4G4B4, D3DFMT_A8L8, D3DFMT_A8R8G8B8};
    CTokenizer tokenizer;
    if (tokenizer.Open(listPath.c_str()) != 0)
    {
        LogText("Unable to open Textures.lst");
        return 0;
    }
    char token[2048];
    char text[2048];
    // Running out of tokens, even partway through an entry, ends the loop and still returns
    // success.
    while (tokenizer.NextToken(token) > 0)
    {
        StripQuotes(token, text);
        const std::string file = graphicsFolder + text;
        if (tokenizer.NextToken(token) <= 0)
            break;
        text[0] = 0;
        StripQuotes(token, text);
        const std::string name = text;
        char alpha[2048];
        if (tokenizer.NextToken(alpha) <= 0 || tokenizer.NextToken(token) <= 0)
            break; // an entry cut short by the end of the file is dropped
        // Only each flag token's first character counts: 'a' selects alpha, and 'p' selects the
        // paired alpha load.
        const bool withAlpha = alpha[0] == 'a';
        const bool pair = token[0] == 'p';
        CRefPtr<CTexture> texture;
        // With no device every entry fails the check below, so the whole load returns 0.
        if (!device)
            texture = CRefPtr<CTexture>();
        else if (pair)
            texture = device->LoadTextureWithAlpha(file, name, withAlpha, 0, D3DPOOL_MANAGED);
        else if (withAlpha)
            texture = device->LoadTextureChooseFormat(file, name, candidates, MipLevels(token), 0, D3DPOOL_MANAGED);
        else
            texture = device->MakeTexture(file, name, MipLevels(token), 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
        if (!texture || !texture->texture)
        {
            LogText("Unable to load texture");
            LogText(name.c_str());
            return 0;
        }
        // On-demand pictures are loaded once and then released from video memory;
        // RecreateMapDiffTextures brings the map ones back by name.
        if (IsOnDemand(texture->name))
            texture->ReleaseTexture();
    }
    return 1;
}

// Fills up to 40 story texts, each ended by a line starting with '#', after skipping the file's
// first line. A text with no closing '#' keeps what was read and stops the reading, and unreached
// slots stay empty. Returns false only when the file can't be opened.
bool CInterface::LoadStory(const char* path)
{
    storyTexts.assign(40, std::string());
    FILE* file = crt::fopen(path, "r");
    if (!file)
        return false;
    char line[4095];
    if (std::fgets(line, sizeof(line), file))
    {
        for (std::string& text : storyTexts)
        {
            bool ended = false;
            while (!ended && std::fgets(line, sizeof(line), file))
            {
                if (line[0] == '#')
                    ended = true;
                else
                    text += line;
            }
            if (!ended)
                break;
        }
    }
    std::fclose(file);
    return true;
}

// Keeps pointers to folders, layout and params, so those objects must outlive this one. Returns 0
// at the first failing catalogue or form, leaving the forms already built in place.
int CInterface::Load(const CDataFolders& folders, const CQuestLayout& layout, const CLevelParams& params)
{
    dataFolders = &folders;
    questLayout = &layout;
    levelParams = &params;

    if (!LoadTextureCatalogue(folders.forms + "Textures.lst", folders.graphics))
        return 0;
    formsManager = CRefPtr<CKMFormsManager>(new CKMFormsManager());

    // The main-menu logos are optional: both pictures or none.
    logoFlag = 1;
    const platform::ImageInfoResult a = platform::ImageInfo("fsdata\\logo_a.png");
    const platform::ImageInfoResult b = platform::ImageInfo("fsdata\\logo_na.png");
    if (!a.ok || !b.ok)
        logoFlag = 0;
    else
    {
        logoWidth = a.width;
        logoHeight = a.height;
    }
    // Without a device the flag stays set, but no logo textures are made.
    if (logoFlag && device)
    {
        logoA = device->MakeTexture("fsdata\\logo_a.png", "fsdata\\logo_a.png", 0, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
        logoB = device->MakeTexture("fsdata\\logo_na.png", "fsdata\\logo_na.png", 0, 0, D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
    }

    // Forms are built in index order, so when all succeed forms[] follows FormId order.
    forms.clear();
    for (int i = 0; i < kFormCount; ++i)
        if (!BuildForm(i))
            return 0;
    return 1;
}

// Elements whose interrupt is kIdLogoHover or above get the logo's size and a bottom-right corner
// at (1008, 752) before scaling, so a 200 by 100 logo is placed at (808, 652).
void CInterface::PlaceLogos(CFormDesc& description)
{
    if (!logoFlag)
        return;
    for (const CRefPtr<CFormElementDesc>& e : description.elements)
    {
        if (e->interrupt < kIdLogoHover)
            continue;
        e->size[0] = float(logoWidth);
        e->size[1] = float(logoHeight);
        e->position[0] = 1008.0f - e->size[0];
        e->position[1] = 752.0f - e->size[1];
        // Interrupts 11112 and 11113 get the two pictures; any other id in range keeps its texture
        // but is still sized and placed.
        if (e->interrupt == 11112)
            e->textureName = "fsdata\\logo_a.png";
        else if (e->interrupt == 11113)
            e->textureName = "fsdata\\logo_na.png";
        // Scaling comes after the position is set and uses the same -512, 384 origin that
        // BuildForm passes to LoadForm.
        CFormLayout::Scale(*e, description.screenWidth, -512.0f, 384.0f);
    }
}

// Loads <name>.kmf and creates the form hidden and registered, then shapes the block's lists from
// its row. It then creates the elements one by one, binding each to its interrupt number. Returns
// 0 on any load, create or binding failure.
int CInterface::BuildForm(int index)
{
    const std::string name = kFormNames[index];
    const FormRow& row = Rows()[size_t(index)];
    CFormLoader loader(device);
    const std::string path = (dataFolders ? dataFolders->forms : std::string()) + name + ".kmf";
    if (!loader.LoadForm(path.c_str(), -512.0f, 384.0f))
    {
        LogLine("Error loading Form " + name + ": ", loader.errorText);
        return 0;
    }
    if (FormId(index) == FormId::MainMenu)
        PlaceLogos(loader.description);

    CRefPtr<CSpriteList> list(new CSpriteList(device, vertexBuffer, indexBuffer));
    // The main menu's messages use a fixed title instead of its file name.
    const std::string creating = FormId(index) == FormId::MainMenu ? "Error Creating Form Main Menu: " : "Error Creating Form " + name + ": ";
    if (!loader.CreateForm(list, textSet, fonts, index))
    {
        LogLine("Error Creating Form " + name + ": ", loader.errorText);
        return 0;
    }
    CFormBlock& block = blocks[size_t(index)];
    // The block is reset before it is filled, so a rebuilt form loses its old bindings.
    block = CFormBlock();
    block.form = loader.form;
    forms.push_back(block.form);
    formsManager->AddForm(block.form);
    block.form->SetVisible(0);

    block.lists.resize(size_t(row.lists));
    block.groups.resize(size_t(row.groups));
    block.colours.resize(size_t(row.colourLists));
    block.textColours.resize(size_t(row.colourLists));
    block.points.resize(size_t(row.pointLists));
    // kList rules only reserve room, while kSlot rules grow the list to at least room + 1 entries
    // so that index room can be assigned by Bind.
    for (const Rule& r : row.rules)
    {
        if (r.kind == kList && r.room > 0)
            block.lists[size_t(r.target)].reserve(size_t(r.room));
        if (r.kind == kSlot)
            block.lists[size_t(r.target)].resize(std::max(block.lists[size_t(r.target)].size(), size_t(r.room + 1)));
    }

    // The story is read along with the map form, and a failure only logs a warning.
    if (FormId(index) == FormId::Map && !LoadStory(((dataFolders ? dataFolders->texts : std::string()) + "Story.txt").c_str()))
        LogText("Warning! Story loading error.\n");

    // Elements are bound only while more stays set; the call that clears it binds nothing.
    int more = 1;
    while (more)
    {
        if (!loader.CreateNextElement(&more))
        {
            LogLine(creating, loader.errorText);
            return 0;
        }
        if (more)
            Bind(index, loader.lastInterrupt, loader.lastWidget);
    }

    // Every widget the screens address must be there; the message names the number.
    std::string missing;
    if (!CheckBindings(index, &missing))
    {
        LogLine(creating, missing);
        return 0;
    }
    // SetUpForm runs after binding because it reads widgets by number.
    SetUpForm(index);
    if (row.setZ)
        block.form->SetZOrder(row.zOrder);
    return 1;
}

namespace {

// Returns null for a null widget, an empty sprite list or a null first sprite.
CSpriteShape* FirstSprite(const CRefPtr<CKMWindow>& w)
{
    return w && !w->sprites.empty() && w->sprites[0] ? w->sprites[0].Get() : nullptr;
}

// Gives the four quarters of a round gauge their corners at rest, turned to the
// board's angle when `angle` is given.
void SetQuarters(const WidgetList& list, const float* angle)
{
    // Only the first four widgets are posed, and a null angle leaves their rotation as loaded.
    for (size_t k = 0; k < list.size() && k < 4; ++k)
        if (CSpriteShape* s = FirstSprite(list[k]))
        {
            if (angle)
                s->SetRotation(*angle);
            const float* c = kQuarterCorners[k];
            s->SetCorners(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        }
}

void HideAll(const WidgetList& list)
{
    for (const CRefPtr<CKMWindow>& w : list)
        if (w)
            w->SetVisible(0);
}

} // namespace

// Sets the first-open state for each form; forms without a case here need none.
void CInterface::SetUpForm(int index)
{
    switch (FormId(index))
    {
    case FormId::MainMenu:
        SetUpMainMenu();
        break;
    case FormId::Quest:
        SetUpPlayScreen();
        break;
    case FormId::Background:
        blinkTimers[0] = 0.0f;
        break;
    case FormId::Shop:
        SetUpShop();
        break;
    case FormId::Map:
        // Map lists 0..3 and 6..10 start hidden, and SetLevelPairLabel shows the ones for the
        // current stage.
        for (int i = 0; i < 4; ++i)
            HideAll(Block(FormId::Map).lists[size_t(i)]);
        for (int i = 6; i <= 10; ++i)
            HideAll(Block(FormId::Map).lists[size_t(i)]);
        break;
    case FormId::Profiles:
        profileScreen.scroll = -1;
        profileScreen.selected = -1;
        profileScreen.list.reset(new CProfileList(dataFolders ? dataFolders->players : std::string()));
        break;
    case FormId::NewProfile:
        profileScreen.typedName.clear();
        break;
    case FormId::MsgBox:
        messageCode = kMessageNone;
        break;
    case FormId::Tutorial:
        Widget(FormId::Tutorial, 105)->SetActive(0);
        tutorialPointers.arrowPhase = tutorialPointers.arrowBaseX = tutorialPointers.arrowBaseY = 0.0f;
        if (!Group(FormId::Tutorial, 0).widgets.empty() && Group(FormId::Tutorial, 0).widgets[0])
        {
            // The tip note's loaded position is kept as its rest point.
            tutorialPointers.tipNoteRestX = Group(FormId::Tutorial, 0).widgets[0]->localPosition.x;
            tutorialPointers.tipNoteRestY = Group(FormId::Tutorial, 0).widgets[0]->localPosition.y;
        }
        break;
    case FormId::Win:
    case FormId::Newspaper:
        blinkTimers[1] = 0.0f;
        break;
    case FormId::Intro:
        introItem = 0;
        break;
    case FormId::Help:
        helpPage = 1;
        break;
    default:
        break;
    }
}

void CInterface::SetUpMainMenu()
{
    const FormId index = FormId::MainMenu;
    if (CRefPtr<CKMWindow> version = Widget(index, 2))
        static_cast<CKMStatic*>(version.Get())->SetString("Ver.1.09");
    // Logo widgets 11111 and 11113 follow logoFlag, while 11112 always starts hidden.
    Widget(index, 11111)->SetVisible(logoFlag);
    Widget(index, 11112)->SetVisible(0);
    Widget(index, 11113)->SetVisible(logoFlag);
    // The store link shows only when "AppStoreURL.txt" is there, and works only when
    // it holds an address.
    CRefPtr<CKMWindow> link = Widget(index, 3);
    FILE* file = crt::fopen("AppStoreURL.txt", "r");
    if (!file)
    {
        link->SetVisible(0);
        return;
    }
    char line[2048] = {0};
    if (!std::fgets(line, sizeof(line), file))
        line[0] = 0;
    std::fclose(file);
    ChopNewline(line);
    TrimCopy(line, line);
    // A line shorter than three characters after trimming counts as no address, so the link stays
    // visible but inactive.
    if (std::strlen(line) < 3)
        link->SetActive(0);
    else
        appStoreUrl = line;
}

void CInterface::SetUpPlayScreen()
{
    const FormId index = FormId::Quest;
    CFormBlock& block = blocks[size_t(index)];
    CRefPtr<CKMWindow> overlay = Widget(index, 2);
    overlay->SetActive(0);
    overlay->SetVisible(0);
    SetQuarters(block.lists[0], questLayout ? &questLayout->globalAngle : nullptr);
    const WidgetList& hands = block.lists[1];
    if (questLayout)
    {
        const float* centres[2] = {questLayout->arrowShadowCenter, questLayout->arrowCenter};
        for (size_t k = 0; k < 2; ++k)
            if (CSpriteShape* s = FirstSprite(hands[k]))
            {
                // A zero scale is taken as 1; the offsets are the layout's centres in units of the
                // sprite's scale, so a centre of (10, 20) at scale 2 gives (5, 10).
                const float w = s->scaleX != 0.0f ? s->scaleX : 1.0f;
                const float h = s->scaleY != 0.0f ? s->scaleY : 1.0f;
                s->offsetX = centres[k][0] / w;
                s->offsetY = centres[k][1] / h;
            }
    }
    if (CSpriteShape* s = FirstSprite(Widget(index, 9)))
        s->zWrite = 0;
    Widget(index, 9)->SetVisible(0);
    // The gauge starts empty with no slide pending.
    hud.gaugePosition = hud.gaugeTarget = 0.0f;
    Widget(index, 105)->SetActive(0);
    Widget(index, 203)->SetActive(0);
    // Both panels start hidden, with their frames and the markers.
    HideAll(block.lists[4]);
    Widget(index, 203)->SetVisible(0);
    HideAll(block.lists[5]);
    Widget(index, 105)->SetVisible(0);
    HideAll(block.lists[6]);
}

void CInterface::SetUpShop()
{
    const CFormBlock& block = Block(FormId::Shop);
    // The shop dial's quarters rest with no board angle, and its two hands get fixed pivot
    // offsets.
    SetQuarters(block.lists[0], nullptr);
    const WidgetList& pair = block.lists[1];
    if (CSpriteShape* s = FirstSprite(pair[0]))
        s->offsetX = 0.37037035f;
    if (CSpriteShape* s = FirstSprite(pair[1]))
    {
        s->offsetX = 0.37037035f;
        s->offsetY = 0.03125f;
    }
}
