// uishot <game folder> <screen> [out.png] [width height]: a test host, not a data
// generator. It makes the renderer's device in a window (offscreen without a display),
// loads the string table and the three fonts, builds the interface from the game
// folder's texture catalogue and form files, shows one screen as the game would and
// writes one frame as a PNG. Screens: MainMenu, Map, Options, Quest (the play screen
// with the board's frame and tokens), or any form name, shown alone.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/CapsManager.h"
#include "board/Fader.h"
#include "board/LevelParams.h"
#include "engine/DataFolders.h"
#include "engine/StringTable.h"
#include "saves/HighScores.h"
#include "platform/d3d8/backend.h"
#include "platform/win32.h"
#include "game/Frame.h"
#include "render/Renderer.h"
#include "screens/Interface.h"
#include "hud/QuestLayout.h"
#include "tools/common/GraphicsHost.h"
#include "tools/common/ImageWrite.h"
#include "ui/KMScroller.h"
#include "ui/KMStatic.h"

namespace {

// Loads a font from two files: its picture, a .tga registered under "___Font_" plus the name, and
// its glyph file, a .kfd. If either part fails, an empty pointer comes back, so main can count how
// many fonts loaded.
CRefPtr<CFont> LoadFont(CDevice& device, const std::string& name)
{
    CRefPtr<CTexture> texture = device.MakeTexture("Data\\Fonts\\" + name + ".tga", "___Font_" + name, 1, 0,
                                                   D3DPOOL_MANAGED, D3DFMT_UNKNOWN);
    if (!texture)
        return CRefPtr<CFont>();
    CRefPtr<CFont> font(new CFont(texture));
    if (!font->Load(("Data\\Fonts\\" + name + ".kfd").c_str()))
        return CRefPtr<CFont>();
    return font;
}

// Sets the text of widget `number` on `form`. A widget that is not found is skipped, and a found
// one is treated as a static text.
void SetText(CInterface& ui, FormId form, int number, const char* text)
{
    if (CRefPtr<CKMWindow> w = ui.Widget(form, number))
        static_cast<CKMStatic*>(w.Get())->SetString(text);
}

// The form the command line names, spelled as its form file.
CRefPtr<CKMForm> FormNamed(const CInterface& ui, const std::string& name)
{
    // Compares the name with CInterface::FormName for every form id in turn. An unknown name gives
    // an empty pointer, which main reports as "no screen".
    for (int i = 0; i < kFormCount; ++i)
        if (name == CInterface::FormName(FormId(i)))
            return ui.FormAt(i);
    return CRefPtr<CKMForm>();
}

} // namespace

int main(int argc, char** argv)
{
    // The game folder and the screen are required. Every failure in this tool returns the same
    // "not drawn" exit code.
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: uishot <game folder> <screen> [out.png] [width height]\n");
        return tools::kExitNotDrawn;
    }
    const std::string screen = argv[2];
    // The output path is made absolute before the working folder changes below. A relative output
    // path is therefore taken from where the tool was started, not from the game folder.
    const std::string out = std::filesystem::absolute(argc > 3 ? argv[3] : "screen.png").string();
    // The size is read only when both width and height are given. A lone width is ignored and 1024
    // by 768 stays; text that is not a number gives 0 through atoi.
    const int width = argc > 5 ? std::atoi(argv[4]) : 1024;
    const int height = argc > 5 ? std::atoi(argv[5]) : 768;
    std::error_code error;
    // The data paths used later are relative, such as "Data\\Fonts\\..." and the CDataFolders
    // prefixes, so the game folder becomes the working folder. The error_code form reports a
    // missing folder instead of throwing.
    std::filesystem::current_path(argv[1], error);
    if (error)
    {
        std::fprintf(stderr, "uishot: no game folder %s\n", argv[1]);
        return tools::kExitNotDrawn;
    }
    tools::GraphicsWindow host("uishot", "The Orblight of Quillacor", width, height);
    if (!host.Ready())
        return tools::kExitNotDrawn;
    int status = tools::kExitOk;
    {
        // Everything made inside this block is released at its end, before the window host. Each
        // early return from inside the block unwinds these objects first.
        CRefPtr<CRenderer> renderer = tools::MakeRenderer("uishot", host, width, height);
        if (!renderer)
            return tools::kExitNotDrawn;
        GameFrameModules frame;
        CDevice& device = *renderer->device;
        CRefPtr<CVertexBuffer> vb = renderer->vertexBuffer;
        CRefPtr<CIndexBuffer> ib = renderer->indexBuffer;

        CDataFolders folders;
        LoadStringTable((folders.texts + "Strings.txt").c_str(), (folders.data + "TextID.dat").c_str());
        std::vector<CRefPtr<CFont>> fonts;
        for (const char* name : {"Font", "FontSmall", "FontTitle"})
            if (CRefPtr<CFont> font = LoadFont(device, name))
                fonts.push_back(font);
        // All three fonts must load, and the interface receives them in the order Font, FontSmall,
        // FontTitle. A missing font stops the tool before the interface is built.
        if (fonts.size() != 3)
        {
            std::fprintf(stderr, "uishot: the fonts are missing (run the generators)\n");
            return tools::kExitNotDrawn;
        }
        CQuestLayout layout;
        // The skin layout supplies the board's position, cell size, token radius and frame quads,
        // which the Quest and Tutorial screens use below.
        layout.Load((folders.config + "Skin.cfg").c_str());
        CLevelParams params;
        CRefPtr<CTextSet> texts(new CTextSet(renderer->device, vb, ib));
        CRefPtr<CInterface> ui(new CInterface(nullptr, renderer->device, vb, ib, texts, fonts));
        if (!ui->Load(folders, layout, params))
        {
            std::fprintf(stderr, "uishot: the interface did not load (see Objects.log)\n");
            return tools::kExitNotDrawn;
        }
        frame.ui = ui;
        ui->SetMapTextures(device.GetTextureByName("MapHalo"), device.GetTextureByName("Buttons"));

        // The menus stand on the main menu's living picture, shown a few seconds in.
        CRefPtr<CSpriteList> list(new CSpriteList(renderer->device, vb, ib));
        CRefPtr<CSpriteList> front(new CSpriteList(renderer->device, vb, ib));
        CRefPtr<CBackgroundManager> backgrounds(new CBackgroundManager());
        backgrounds->SetResources(renderer->device, vb, ib);
        backgrounds->SetSharedResources(list, {}, {}, {}, {}, {}, {}, {}, {}, front);
        backgrounds->LoadSettings((folders.config + "Background.cfg").c_str());
        backgrounds->Init(folders.graphics);
        backgrounds->enabled = 1;
        backgrounds->SetScene(CBackgroundManager::kSceneMainMenu);
        // The background and its front sprites run for 100 steps of 0.04 s, which is 4 seconds in.
        // The fixed step makes every run show the same moment.
        for (int i = 0; i < 100; ++i)
        {
            backgrounds->Update(0.04f);
            front->UpdateAll(0.04f, 0);
        }
        frame.backgrounds = backgrounds;
        // The front sprites go into renderer slot 2. The Quest screen empties this slot again,
        // together with the background.
        renderer->spriteLists[2] = front;

        std::vector<CRefPtr<CKMForm>> shown;
        if (screen == "Quest")
        {
            shown = {ui->Form(FormId::Quest)};
            ui->SetCounters(12450, 3, 0.62f);
            SetText(*ui, FormId::Quest, 1, "Level 2-3");
            ui->ShowFirstIcons(3);
            ui->SetIconPanelVisible(1);
            // The board's frame and a board of tokens, as the play field builds them.
            CRefPtr<CFader> fader(new CFader());
            fader->textures = {device.GetTextureByName("Frame"), device.GetTextureByName("FrameBack")};
            // When the catalogue has no "Frame" texture, both frame textures are loaded straight
            // from their files. Texture indices 0 and 1 then still mean the frame and its back.
            if (!fader->textures[0])
                fader->textures = {device.MakeTexture("Data\\Gfx\\Frame.png", "Frame", 1, 0, D3DPOOL_MANAGED,
                                                      D3DFMT_UNKNOWN),
                                   device.MakeTexture("Data\\Gfx\\FrameBack.tga", "FrameBack", 1, 0,
                                                      D3DPOOL_MANAGED, D3DFMT_UNKNOWN)};
            fader->position[0] = layout.boardX;
            fader->position[1] = layout.boardY;
            fader->position[2] = layout.boardZ;
            // The frame draws before the sprite lists, so the backdrop goes first into the
            // frame's own quads: the cell background, dimmed, over the whole screen.
            std::vector<float> rects = {-layout.boardX - 512.0f, layout.boardY - 384.0f, 1024.0f, 768.0f};
            std::vector<float> uvs = {0, 0, 12.8f, 0, 12.8f, 9.6f, 0, 9.6f};
            std::vector<int32_t> textures = {1};
            std::vector<uint32_t> colours = {0xFF303868u};
            std::vector<int32_t> methods = {0};
            rects.insert(rects.end(), layout.frameRects.begin(), layout.frameRects.end());
            uvs.insert(uvs.end(), layout.frameUVs.begin(), layout.frameUVs.end());
            textures.insert(textures.end(), layout.frameTextures.begin(), layout.frameTextures.end());
            colours.insert(colours.end(), layout.frameColours.begin(), layout.frameColours.end());
            methods.insert(methods.end(), layout.frameMethods.begin(), layout.frameMethods.end());
            fader->Build(rects, uvs, textures, colours, methods);
            // The level's own scene is not drawn here: the board's cell backdrop shows.
            frame.backgrounds = CRefPtr<CBackgroundManager>();
            renderer->spriteLists[2] = CRefPtr<CSpriteList>();
            frame.fader = fader;
            CRefPtr<CCapsManager> caps(new CCapsManager(renderer->device, vb, ib));
            // The token manager is attached to the frame only when both its textures and its
            // animation load. Otherwise the board frame is drawn without tokens.
            if (caps->LoadTextures("Data\\Gfx\\") && caps->LoadCapsAnimation("Data\\"))
            {
                std::vector<CRefPtr<CCapFrame>> looks;
                // Fills an 8 by 8 board with a fixed mix of seven kinds, (column*3 + row*5 +
                // row*column) % 7. For example, row 1, column 2 gives 13 % 7 = 6. Each token sits
                // at its cell centre, with rows counting down from boardY.
                for (int row = 0; row < 8; ++row)
                    for (int column = 0; column < 8; ++column)
                    {
                        CRefPtr<CCapFrame> look;
                        caps->MakeCapFrame(look, (column * 3 + row * 5 + row * column) % 7,
                                           layout.boardX + (column + 0.5f) * layout.cellWidth,
                                           layout.boardY - (row + 0.5f) * layout.cellHeight, 0.0f, layout.radius,
                                           0);
                        looks.push_back(look);
                    }
                caps->Update(0.0f);
                frame.caps = caps;
            }
        }
        else if (screen == "Map")
        {
            shown = {ui->Form(FormId::Map)};
            ui->RecreateMapDiffTextures(3);
            ui->SetLevelPairLabel(14, 0);
        }
        else if (screen == "Options" || screen == "Options_only")
        {
            // "Options" puts the main menu first in the list, so it is shown[0] and is dimmed to
            // 0.4 alpha after the fade-in starts. "Options_only" shows the options form alone.
            shown = {ui->Form(FormId::Options)}; if (screen == "Options") shown.insert(shown.begin(), ui->Form(FormId::MainMenu));
            ui->SetOptionScrollers(0.8f, 0.55f);
            ui->UpdateProfileGreeting();
        }
        else if (screen == "MainMenu")
        {
            shown = {ui->Form(FormId::MainMenu)};
            ui->UpdateProfileGreeting();
        }
        else if (CRefPtr<CKMForm> form = FormNamed(*ui, screen))
        {
            // Each screen as the game first shows it.
            shown = {form};
            if (screen == "HighScores")
            {
                // The table is static, so it outlives this block and the interface that holds a
                // pointer to it.
                static CHiscoresTable table;
                ui->AttachHiscores(&table);
                ui->HighlightRow(0, 3);
                ui->FillHighScores(0);
            }
            else if (screen == "Tutorial")
            {
                // The first tip: swap two tokens in the middle of the board.
                ui->HideAllGroups();
                for (int g : {0, 4, 6})
                    ui->ShowGroup(g);
                SetText(*ui, FormId::Tutorial, 100, "Swap adjacent tokens\nto create rows of 3 or more");
                // cx lies on the border between columns 3 and 4, whose centres are at 3.5 and 4.5
                // cells. cy is row 4's centre. The swap mark therefore sits between two
                // side-by-side tokens in the middle of the board.
                const float cx = layout.boardX + 4.0f * layout.cellWidth, cy = layout.boardY - 4.5f * layout.cellHeight;
                ui->PlaceSwapThese(cx, cy);
                ui->PlaceClickHere(cx + layout.cellWidth * 0.5f, cy + layout.cellHeight * 0.25f);
                CRefPtr<CKMWindow> note = ui->Group(FormId::Tutorial, 0).widgets[0];
                // The note picture and its text both move to 140 units off the swap point on y.
                // Each keeps its own z, so their drawing order is unchanged.
                ui->Form(FormId::Tutorial)->SetChildPosition(note, cx, cy - 140.0f, note->localPosition.z);
                CRefPtr<CKMWindow> text = ui->Widget(FormId::Tutorial, 100);
                ui->Form(FormId::Tutorial)->SetChildPosition(text, cx, cy - 140.0f, text->localPosition.z);
            }
            else if (screen == "Profiles")
                ui->RefreshProfileRows();
            else if (screen == "MsgBox")
                ui->SetMessageBox("Hall of Fame", "Congratulations!\nYou have a new high score!", 0, 9);
            else if (screen == "Help")
                ui->ShowHelpPage(1);
            else if (screen == "Newspaper")
                ui->ShowNewspaperPage(1);
            else if (screen == "Intro")
            {
                ui->RecreateIntroTexture(1);
                ui->SelectListWidget(0);
            }
            else if (screen == "Trophies")
            {
                CRefPtr<CTexture> hall = device.GetTextureByName("Trophies");
                // The trophy hall texture is rebuilt only when it exists in the catalogue but has
                // no device texture yet.
                if (hall && !hall->texture)
                    hall->Recreate(device.device);
            }
        }
        else
        {
            std::fprintf(stderr, "uishot: no screen %s\n", screen.c_str());
            return tools::kExitNotDrawn;
        }
        // Every shown form starts fading in at speed 100. Three fixed updates of 0.05 s follow, so
        // each run draws the same state.
        for (const CRefPtr<CKMForm>& form : shown)
            ui->FadeInForm(form, 100.0f);
        if (screen == "Options")
            shown[0]->SetAlpha(0.4f);
        for (int i = 0; i < 3; ++i)
            ui->Update(1000.0f, 1000.0f, 0.05f);

        HRESULT hr = RenderGameFrame(*renderer, frame);
        std::vector<uint32_t> pixels;
        // The size is taken from the renderer, not from the command line, and the pixels are read
        // back at that size.
        const int w = static_cast<int>(renderer->screenWidth), h = static_cast<int>(renderer->screenHeight);
        // The back buffer is read before Present, because a presented back buffer's contents need
        // not be kept.
        if (FAILED(hr) || !platform::ReadBackBuffer(device.device, 0, 0, w, h, pixels))
        {
            std::fprintf(stderr, "uishot: the frame could not be drawn or read\n");
            status = tools::kExitNotDrawn;
        }
        else
        {
            renderer->Present();
            if (!tools::WriteArgbPng(out, pixels, w, h))
                status = tools::kExitNotDrawn;
            else
                std::printf("uishot: wrote %s\n", out.c_str());
        }
    }
    return status;
}
