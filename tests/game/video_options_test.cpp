// The Options screen's display choices on desktops of every kind, on the recording
// backend: full screen offered and reached on a desktop that lists only its own mode, and
// the high-resolution label naming the window the choice gives.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "game/Game.h"
#include "platform/d3d8/backend.h"
#include "render/Renderer.h"

namespace {

class VideoOptions : public ::testing::Test
{
protected:
    void SetUp() override { recorder = platform::UseRecordingBackend(); }

    void TearDown() override
    {
        game.Reset();
        if (d3d)
            d3d->Release();
        platform::UseGLBackend();
    }

    // A game on one adapter whose desktop is `desktop` and whose modes are `modes`, started
    // in a window of the saved size, with the Options screen read as it opens.
    void Start(D3DDISPLAYMODE desktop, std::vector<D3DDISPLAYMODE> modes, int width, int height)
    {
        platform::RecAdapter a = platform::D3DRecorder::DefaultAdapter();
        a.modes = std::move(modes);
        a.desktop = desktop;
        recorder->adapters = {a};
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        CRefPtr<CRenderer> renderer(new CRenderer());
        VideoSettings settings{};
        settings.colorMode = -1;
        settings.width = width;
        settings.height = height;
        ASSERT_EQ(D3D_OK, renderer->Create(&settings, d3d, nullptr, D3DFMT_D16));
        game = CRefPtr<CGame>(new CGame(renderer));
        game->display.fullScreen = settings.fullScreen;
        game->videoModes.current = game->videoModes.pending = game->GetVideoMode();
    }

    std::pair<UINT, UINT> WindowSize() const
    {
        return {game->Renderer()->screenWidth, game->Renderer()->screenHeight};
    }

    std::shared_ptr<platform::D3DRecorder> recorder;
    IDirect3D8* d3d = nullptr;
    CRefPtr<CGame> game;
};

const D3DFORMAT kDeep = D3DFMT_X8R8G8B8;

TEST_F(VideoOptions, FullScreenIsOfferedAndReachedOnADesktopOfOneMode)
{
    const D3DDISPLAYMODE desktop{1280, 1024, 60, kDeep};
    Start(desktop, {desktop}, 640, 480);
    const int window = game->videoModes.current;
    ASSERT_EQ(0, window & 1);
    ASSERT_EQ(1, game->GetVideoOptionsAvailable(window) & 1) << "Full screen greyed out";

    const int full = game->ToggleVideoOption(window, 0);
    ASSERT_EQ(1, full & 1);
    ASSERT_EQ(1, game->SwitchVideoMode(full));
    EXPECT_FALSE(game->Renderer()->device->present.Windowed);
    EXPECT_EQ(std::make_pair(1280u, 1024u), WindowSize()) << "the desktop's own mode, the picture scaled";
    EXPECT_EQ(full, game->GetVideoMode());

    // And back to a window from there.
    game->videoModes.current = full;
    EXPECT_EQ(1, game->GetVideoOptionsAvailable(full) & 1);
    ASSERT_EQ(1, game->SwitchVideoMode(game->ToggleVideoOption(full, 0)));
    EXPECT_TRUE(game->Renderer()->device->present.Windowed);
}

// Full screen the display does not give falls back to a window: the option reads
// unticked, from a window and from another full-screen mode alike.
TEST_F(VideoOptions, FullScreenTheDisplayDoesNotGiveLeavesTheOptionUnticked)
{
    const D3DDISPLAYMODE desktop{1280, 1024, 60, kDeep};
    Start(desktop, {desktop}, 800, 600);
    const int full = game->ToggleVideoOption(game->videoModes.current, 0);
    ASSERT_EQ(1, full & 1);
    recorder->Fail("Reset", D3DERR_NOTAVAILABLE, 1);
    EXPECT_EQ(0, game->SwitchVideoMode(full));
    EXPECT_EQ(0, game->display.fullScreen);
    EXPECT_EQ(game->videoModes.current, game->GetVideoMode()) << "still the window it was";

    ASSERT_EQ(1, game->SwitchVideoMode(full));
    ASSERT_EQ(1, game->display.fullScreen);
    recorder->Fail("Reset", D3DERR_NOTAVAILABLE, 1);
    EXPECT_EQ(0, game->SwitchVideoMode(full));
    EXPECT_EQ(0, game->display.fullScreen);
    EXPECT_EQ(0, game->GetVideoMode() & 1);
    EXPECT_TRUE(game->Renderer()->device->present.Windowed);
}

TEST_F(VideoOptions, HighResolutionLabelNamesTheWindowTheChoiceGives)
{
    using Size = std::pair<UINT, UINT>;
    struct Case
    {
        const char* name;
        D3DDISPLAYMODE desktop;
        int savedWidth, savedHeight;
        Size window, label;
    };
    const Case cases[] = {
        {"a desktop-sized window saved: the window and the label are the size that fits", {1024, 768, 60, kDeep},
         1024, 768, {800, 600}, {800, 600}},
        {"a small window: the label names the size high resolution gives", {1024, 768, 60, kDeep}, 640, 480,
         {640, 480}, {800, 600}},
        {"a window saved on a smaller desktop keeps its size, and the label names it", {1920, 1080, 60, kDeep}, 800,
         600, {800, 600}, {800, 600}},
        {"a wide desktop: 1024 x 768", {1920, 1080, 60, kDeep}, 640, 480, {640, 480}, {1024, 768}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(c.desktop, {D3DDISPLAYMODE{1024, 768, 60, kDeep}, c.desktop}, c.savedWidth, c.savedHeight);
        EXPECT_EQ(c.window, WindowSize());
        const int high = game->videoModes.current | 2;
        EXPECT_EQ(c.label, game->HighResolutionSize(high));
        EXPECT_EQ(c.label, game->HighResolutionSize(high & ~2)) << "the option unticked names the same window";
        EXPECT_EQ(Size(0, 0), game->HighResolutionSize(high | 1)) << "full screen names no size";
        game.Reset();
        d3d->Release();
        d3d = nullptr;
    }
}

}  // namespace
