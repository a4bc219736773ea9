// The renderer's display set-up: the letterbox, the gamma ramp, the choice of video
// mode from the saved settings and the adapter, run-time mode switches and the
// recovery of a lost device.
#include "renderer_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>


namespace {

TEST(RendererLetterbox, CentresAFourByThreeAreaInEveryBackBuffer)
{
    // Each row gives a back buffer size and the left edge and width of the 4:3 area expected
    // inside it, which always spans the full height.
    struct Case
    {
        UINT width, height;
        UINT x, w;
    };
    // Worked rows: at 1280 x 720 the 4:3 width is 720 * 4 / 3 = 960, leaving (1280 - 960) / 2 =
    // 160 on each side. At 1366 x 768 the width is 1024, so the edge is (1366 - 1024) / 2 = 171.
    // At 1280 x 1024 the 4:3 width would be 1365, which is wider than the buffer, so the whole
    // width is used from 0.
    const Case cases[] = {
        {800, 600, 0, 800},       // 4:3: the whole back buffer
        {1024, 768, 0, 1024},     // 4:3
        {1280, 720, 160, 960},    // 16:9: bars left and right
        {1920, 1080, 240, 1440},  // 16:9
        {1280, 1024, 0, 1280},    // 5:4: taller than 4:3, clamped to the width
        {1366, 768, 171, 1024},   // odd bar widths halve downwards
    };
    for (const Case& c : cases)
    {
        D3DVIEWPORT8 v = CRenderer::LetterboxFor(c.width, c.height);
        EXPECT_EQ(c.x, v.X) << c.width << "x" << c.height;
        EXPECT_EQ(c.w, v.Width) << c.width << "x" << c.height;
        EXPECT_EQ(0u, v.Y);
        EXPECT_EQ(c.height, v.Height);
        // The depth range is expected to be the full 0 to 1 on every size.
        EXPECT_EQ(0.0f, v.MinZ);
        EXPECT_EQ(1.0f, v.MaxZ);
    }
}

TEST(RendererGamma, BrightnessCurves)
{
    // start holds the first ramp entries expected for that brightness. Entries past it are checked
    // only for staying in order and for the top value.
    struct Case
    {
        float brightness;
        std::vector<WORD> start;
    };
    // A brightness of 0.5 gives the identity ramp i * 257, which maps 0..255 onto 0..65535. Lower
    // values bend the curve down and higher values bend it up, as the small starting entries show.
    const Case cases[] = {
        {0.5f, {0, 257, 514, 771}},  // linear
        {0.0f, {0, 8, 17, 26}},      // darker, convex
        {1.0f, {0, 1281, 2537}},     // brighter, concave
    };
    for (const Case& c : cases)
    {
        D3DGAMMARAMP ramp;
        CRenderer::BuildGammaRamp(c.brightness, &ramp);
        for (size_t i = 0; i < c.start.size(); ++i)
            EXPECT_EQ(c.start[i], ramp.red[i]) << "b " << c.brightness << " i " << i;
        // The last entry must come within one step (257) of full scale, so no setting caps the
        // brightest input well below white.
        EXPECT_GE(ramp.red[255], 65535 - 257) << c.brightness;
        for (int i = 1; i < 256; ++i)
            ASSERT_LE(ramp.red[i - 1], ramp.red[i]) << "b " << c.brightness << " i " << i;
        // All three channels are expected to carry the same curve, which is why only red is
        // checked in detail.
        EXPECT_EQ(0, std::memcmp(ramp.red, ramp.green, sizeof ramp.red));
        EXPECT_EQ(0, std::memcmp(ramp.red, ramp.blue, sizeof ramp.red));
    }
    D3DGAMMARAMP linear;
    CRenderer::BuildGammaRamp(0.5f, &linear);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(i * 257, linear.red[i]) << i;
}

TEST(RendererGamma, ExtremeSettingsStayInRange)
{
    // These values lie far outside the 0..1 range the other tests use. The ramp must still start
    // at 0 and never decrease.
    for (float b : {-20.0f, 30.0f})
    {
        D3DGAMMARAMP ramp;
        CRenderer::BuildGammaRamp(b, &ramp);
        EXPECT_EQ(0, ramp.red[0]);
        for (int i = 1; i < 256; ++i)
            ASSERT_LE(ramp.red[i - 1], ramp.red[i]) << "b " << b << " i " << i;
    }
}

TEST_F(RendererTest, BrightnessGoesToTheDeviceAndTheStartRampComesBack)
{
    MakeRenderer();
    // The ramp saved here is the device's starting one. The read-back after the restore below
    // expects the linear 257 at index 1.
    renderer->SaveGammaRamp();
    renderer->SetBrightness(0.0f);
    EXPECT_EQ(1, recorder->Count("SetGammaRamp", "0"));
    D3DGAMMARAMP now;
    renderer->device->device->GetGammaRamp(&now);
    // 8 is entry 1 of the brightness-0 curve from the BrightnessCurves table, so the built ramp
    // reached the device unchanged.
    EXPECT_EQ(8, now.red[1]);
    EXPECT_EQ(8, now.blue[1]);

    renderer->RestoreGammaRamp();
    renderer->device->device->GetGammaRamp(&now);
    EXPECT_EQ(257, now.red[1]);
}

// Mode negotiation: the settings the start-up passes in, the adapter, and what comes out.
struct ModeCase
{
    // SCOPED_TRACE prints this name when an assertion fails.
    const char* name;
    // script adjusts the recorder's adapters after they are reset to the default, and may be null.
    // The remaining ints are the expected outputs. format 22 appears with 32-bit colour and 23
    // with 16-bit, and level is the expected hardware grade.
    std::function<void(platform::D3DRecorder&)> script;
    VideoSettings in;
    int fullScreen, width, height, colorMode, format, level;
};

// Builds the saved settings handed to Create. Fields not named here are value-initialised to zero.
// A colorMode of -1 is the value the cases use when no depth was saved.
VideoSettings In(int fullScreen, int width, int height, int colorMode = -1)
{
    VideoSettings s{};
    s.colorMode = colorMode;
    s.fullScreen = fullScreen;
    s.width = width;
    s.height = height;
    return s;
}

void WideDesktopLevel5(platform::D3DRecorder& r)
{
    // Adds wide modes and a 1920 x 1080 desktop, and sets the pixel shader version and vendor id
    // that the cases expect to yield grade 5.
    platform::RecAdapter a = platform::D3DRecorder::DefaultAdapter();
    for (auto s : {std::make_pair(1280u, 720u), std::make_pair(1366u, 768u), std::make_pair(1920u, 1080u)})
        a.modes.push_back(D3DDISPLAYMODE{s.first, s.second, 60, D3DFMT_X8R8G8B8});
    a.desktop = D3DDISPLAYMODE{1920, 1080, 60, D3DFMT_X8R8G8B8};
    a.caps.PixelShaderVersion = 0x0101;
    a.identifier.VendorId = 0x1002;
    r.adapters = {a};
}

// The default adapter yields grade 3, and setting DevCaps to 0 drops it to grade 1. In a window
// the depth is always reported as 32 bits with format 22. A depth asked for in a window is
// dropped, as the last row shows.
const ModeCase kModeCases[] = {
    {"windowed, no size: the larger window that fits the desktop", nullptr, In(0, 0, 0), 0, 800, 600, 32, 22, 3},
    {"windowed, saved size kept, grade still taken", nullptr, In(0, 640, 480), 0, 640, 480, 32, 22, 3},
    {"windowed, a desktop-sized window would leave the desktop: the larger one that fits", nullptr,
     In(0, 1024, 768), 0, 800, 600, 32, 22, 3},
    {"windowed, larger than the desktop: largest window size that fits", nullptr, In(0, 1280, 1024), 0, 800, 600,
     32, 22, 3},
    {"windowed, low grade: the smallest window", [](platform::D3DRecorder& r) { r.adapters[0].caps.DevCaps = 0; },
     In(0, 0, 0), 0, 640, 480, 32, 22, 1},
    {"full screen, listed size and depth kept", nullptr, In(1, 800, 600, 32), 1, 800, 600, 32, 22, 3},
    {"full screen, 16 bits", nullptr, In(1, 640, 480, 16), 1, 640, 480, 16, 23, 3},
    {"full screen, unlisted size: chosen by grade (1024 x 768, 16 bits)", nullptr, In(1, 1152, 864, 32), 1, 1024,
     768, 16, 23, 3},
    {"full screen, low grade, no size: 640 x 480, 16 bits",
     [](platform::D3DRecorder& r) { r.adapters[0].caps.DevCaps = 0; }, In(1, 0, 0), 1, 640, 480, 16, 23, 1},
    {"no desktop mode: full screen forced", [](platform::D3DRecorder& r) { r.adapters[0].desktopFails = true; },
     In(0, 0, 0), 1, 1024, 768, 16, 23, 3},
    {"no desktop, no 16-bit modes: size kept, depth from the listed mode",
     [](platform::D3DRecorder& r) {
         // With the desktop unreadable, full screen is forced. With only 32-bit full-screen modes
         // listed, the saved 800 x 600 at 16 bits gives way to 640 x 480 at 32 bits.
         r.adapters[0].desktopFails = true;
         r.adapters[0].fullScreenFormats = {D3DFMT_X8R8G8B8};
     },
     In(1, 800, 600, 16), 1, 640, 480, 32, 22, 3},
    {"wide desktop, top grade: the wide 768-line mode", WideDesktopLevel5, In(1, 0, 0), 1, 1366, 768, 32, 22, 5},
    {"wide desktop, windowed: 640 x 480 and 1024 x 768 offered", WideDesktopLevel5, In(0, 0, 0), 0, 1024, 768, 32,
     22, 5},
    {"colour depth asked for in a window is dropped", nullptr, In(0, 800, 600, 16), 0, 800, 600, 32, 22, 3},
};

TEST_F(RendererTest, ModeNegotiation)
{
    for (const ModeCase& c : kModeCases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts from one default adapter, so a script from an earlier case does not
        // carry over.
        recorder->adapters = {platform::D3DRecorder::DefaultAdapter()};
        if (c.script)
            c.script(*recorder);
        VideoSettings s = c.in;
        // Create writes the negotiated values back into s, and the expectations below read them
        // from there.
        ASSERT_EQ(D3D_OK, Create(s));
        EXPECT_EQ(c.fullScreen, s.fullScreen);
        EXPECT_EQ(c.width, s.width);
        EXPECT_EQ(c.height, s.height);
        EXPECT_EQ(c.colorMode, s.colorMode);
        EXPECT_EQ(c.format, s.format);
        EXPECT_EQ(c.level, s.hardwareLevel);
        EXPECT_EQ(UINT(c.width), renderer->screenWidth);
        EXPECT_EQ(UINT(c.height), renderer->screenHeight);
        // Drawing uses a 1024-wide virtual screen, so scaleX is 1024 / width. For example, 800
        // gives 1.28.
        EXPECT_FLOAT_EQ(1024.0f / c.width, renderer->scaleX);
        // halfWidth is compared with integer-halved width, so an odd width would round down.
        EXPECT_EQ(float(c.width / 2), renderer->halfWidth);
        EXPECT_EQ(UINT(c.width), renderer->device->present.BackBufferWidth);
        EXPECT_EQ(c.fullScreen ? FALSE : TRUE, renderer->device->present.Windowed);
        // The renderer is dropped so the next case creates a fresh one against its own adapter
        // list.
        renderer.Reset();
    }
}

TEST_F(RendererTest, WindowSizesFollowTheDesktop)
{
    struct Case
    {
        UINT desktopWidth, desktopHeight;
        // sizes is the window list expected for that desktop. 640 x 480 heads every list, even on
        // a 640 x 480 desktop.
        std::vector<std::pair<UINT, UINT>> sizes;
    };
    const Case cases[] = {
        {1024, 768, {{640, 480}, {800, 600}}},
        {1920, 1080, {{640, 480}, {1024, 768}}},
        {800, 600, {{640, 480}}},
        {640, 480, {{640, 480}}},
    };
    for (const Case& c : cases)
    {
        platform::RecAdapter a = WideAdapter();
        // The desktop's own size is added to the listed modes as well as set as the desktop, so
        // both sources agree.
        a.modes.push_back(D3DDISPLAYMODE{c.desktopWidth, c.desktopHeight, 60, D3DFMT_X8R8G8B8});
        a.desktop = D3DDISPLAYMODE{c.desktopWidth, c.desktopHeight, 60, D3DFMT_X8R8G8B8};
        recorder->adapters = {a};
        VideoSettings s = Settings(0, 640, 480);
        ASSERT_EQ(D3D_OK, Create(s));
        EXPECT_EQ(c.sizes, renderer->windowSizes) << c.desktopWidth;
    }
}

// The room is the desktop mode and the client area the usable area leaves once the window
// manager's frame is added (a 20-pixel title bar and 1-pixel borders below).
TEST(RendererWindowRoom, WindowsStayInsideTheUsableDesktop)
{
    using Size = std::pair<UINT, UINT>;
    struct Case
    {
        const char* name;
        // room is the desktop size followed by the usable client area. For example, 1024 x 768
        // with a title bar leaves 1024 - 2 = 1022 by 768 - 21 = 747.
        CRenderer::WindowRoom room;
        std::vector<Size> sizes;
        Size saved, opened;
    };
    // 1024 x 768 never fits the 747 or 749 lines left at 768 or 800 lines, so the saved 1024 x 768
    // opens at 800 x 600. At 1280 x 1024 there are 1003 lines, which fit 768, so 1024 x 768 is
    // offered and kept.
    const Case cases[] = {
        {"1024 x 768, no window manager", {1024, 768, 1024, 768}, {{640, 480}, {800, 600}}, {1024, 768}, {800, 600}},
        {"1024 x 768 with a title bar", {1024, 768, 1022, 747}, {{640, 480}, {800, 600}}, {1024, 768}, {800, 600}},
        {"1280 x 800 with a panel and a title bar", {1280, 800, 1278, 749}, {{640, 480}, {800, 600}}, {1024, 768},
         {800, 600}},
        {"1280 x 1024 with a title bar", {1280, 1024, 1278, 1003}, {{640, 480}, {1024, 768}}, {1024, 768},
         {1024, 768}},
        {"1920 x 1080: a smaller saved size stays", {1920, 1080, 1918, 1029}, {{640, 480}, {1024, 768}},
         {800, 600}, {800, 600}},
        {"800 x 600 with a title bar", {800, 600, 798, 579}, {{640, 480}}, {800, 600}, {640, 480}},
        {"640 x 480: nothing fits, the smallest stays", {640, 480, 638, 459}, {{640, 480}}, {640, 480}, {640, 480}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Size> sizes = CRenderer::WindowSizesFor(c.room);
        EXPECT_EQ(c.sizes, sizes);
        // saved is the window size from the options and opened is what FittingWindowSize must pick
        // from the offered sizes.
        EXPECT_EQ(c.opened, CRenderer::FittingWindowSize(c.saved.first, c.saved.second, sizes, c.room));
        // The check starts at 1 because the first size stays in the list even when it does not
        // fit, as in the 640 x 480 row whose room is only 638 x 459.
        for (size_t i = 1; i < sizes.size(); ++i)
            EXPECT_TRUE(CRenderer::WindowFits(sizes[i].first, sizes[i].second, c.room)) << sizes[i].first;
    }
}

// A desktop that lists only its own mode still offers full screen: the desktop's mode,
// in the Options screen's place for its size, colour depth and shape.
TEST_F(RendererTest, FullScreenIsOfferedOnEveryDesktop)
{
    struct Case
    {
        UINT width, height;
        D3DFORMAT format;
        // slot is the probe index expected to point at the desktop's mode. For example, 1920 x
        // 1080 lands in 7, 1280 x 1024 at 16 bits in 1 and 640 x 480 at 32 bits in 2.
        int slot;
    };
    const Case cases[] = {
        {1280, 1024, D3DFMT_X8R8G8B8, 3}, {1600, 1200, D3DFMT_X8R8G8B8, 3}, {1152, 864, D3DFMT_X8R8G8B8, 3},
        {1920, 1080, D3DFMT_X8R8G8B8, 7}, {1280, 1024, D3DFMT_R5G6B5, 1},   {800, 600, D3DFMT_X8R8G8B8, 3},
        {640, 480, D3DFMT_X8R8G8B8, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " +
                     std::to_string(int(c.format)));
        platform::RecAdapter a = platform::D3DRecorder::DefaultAdapter();
        a.modes = {D3DDISPLAYMODE{c.width, c.height, 60, c.format}};
        a.desktop = a.modes[0];
        // Only the desktop's format is accepted in either a window or full screen, so no other
        // depth can be chosen.
        a.windowedFormats = a.fullScreenFormats = {c.format};
        recorder->adapters = {a};
        VideoSettings s = Settings(0, 640, 480);
        ASSERT_EQ(D3D_OK, Create(s));
        const CDisplayModeList& modes = *renderer->device->adapters[0];
        ASSERT_EQ(0, modes.desktopIndex);
        // The only listed mode has index 0, so the probe in that slot must be 0.
        EXPECT_EQ(0, renderer->probes[size_t(c.slot)]);
        // The probes the renderer stored must equal a fresh computation from the same mode list.
        EXPECT_EQ(renderer->probes, CRenderer::FullScreenProbes(modes));
        // The test asks for full screen at 640 x 480, but since only the desktop mode exists,
        // screenWidth is expected to be the desktop's width.
        EXPECT_EQ(1, renderer->SetVideoMode(1, 640, 480, c.format));
        EXPECT_FALSE(renderer->device->present.Windowed);
        EXPECT_EQ(c.width, renderer->screenWidth);
        renderer.Reset();
    }
}

TEST_F(RendererTest, ProbesOfFullScreenModes)
{
    WideDesktopLevel5(*recorder);
    VideoSettings s = Settings(1, 0, 0);
    ASSERT_EQ(D3D_OK, Create(s));
    const CDisplayModeList& modes = *renderer->device->adapters[0];
    // Maps a probe to the size of the mode it indexes. A probe of -1 means no mode and is shown as
    // (0, 0).
    auto at = [&](int probe) {
        int i = renderer->probes[probe];
        return i < 0 ? std::make_pair(0u, 0u)
                     : std::make_pair(UINT(modes.modes[i].width), UINT(modes.modes[i].height));
    };
    // Probes 0 and 1 are expected at 640 x 480 and 1024 x 768, probe 3 at 1024 x 768 again, and
    // probe 7 at the wide 1366 x 768.
    EXPECT_EQ(std::make_pair(640u, 480u), at(0));
    EXPECT_EQ(std::make_pair(1024u, 768u), at(1));
    EXPECT_EQ(-1, renderer->probes[2]);
    EXPECT_EQ(std::make_pair(1024u, 768u), at(3));
    EXPECT_EQ(-1, renderer->probes[4]); // no wide 16-bit modes
    EXPECT_EQ(-1, renderer->probes[5]);
    EXPECT_EQ(-1, renderer->probes[6]);
    EXPECT_EQ(std::make_pair(1366u, 768u), at(7));
}

TEST_F(RendererTest, AdapterChoice)
{
    platform::RecAdapter lowOnly = platform::D3DRecorder::DefaultAdapter();
    // lowOnly lists nothing but an 8-bit R3G3B2 mode and is expected to be treated as unusable.
    lowOnly.modes = {D3DDISPLAYMODE{640, 480, 60, D3DFMT_R3G3B2}};
    lowOnly.fullScreenFormats = {D3DFMT_R3G3B2};

    struct Case
    {
        const char* name;
        std::vector<platform::RecAdapter> adapters;
        int asked;
        int used;
    };
    // asked is the adapter number in the saved settings and used is the one the renderer must
    // settle on. Numbers that are out of range or point at an unusable adapter fall back to the
    // first usable adapter.
    const Case cases[] = {
        {"second adapter kept", {platform::D3DRecorder::DefaultAdapter(), platform::D3DRecorder::DefaultAdapter()},
         1, 1},
        {"8-bit-only adapter replaced by the first usable", {platform::D3DRecorder::DefaultAdapter(), lowOnly}, 1, 0},
        {"unusable first adapter skipped", {lowOnly, platform::D3DRecorder::DefaultAdapter()}, 0, 1},
        {"number past the last", {platform::D3DRecorder::DefaultAdapter()}, 3, 0},
        {"negative number", {platform::D3DRecorder::DefaultAdapter()}, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        recorder->adapters = c.adapters;
        // The fifth argument carries the asked adapter number into the settings.
        VideoSettings s = Settings(0, 640, 480, -1, c.asked);
        ASSERT_EQ(D3D_OK, Create(s));
        EXPECT_EQ(c.used, s.adapter);
        EXPECT_EQ(c.used, renderer->device->adapter);
        // The device must be created exactly once, on the chosen adapter.
        EXPECT_EQ(1, recorder->Count("CreateDevice", std::to_string(c.used)));
        recorder->ClearCalls();
        renderer.Reset();
    }
}

TEST_F(RendererTest, NoUsableAdapterIsReportedAsNotAvailable)
{
    platform::RecAdapter lowOnly = platform::D3DRecorder::DefaultAdapter();
    lowOnly.modes = {D3DDISPLAYMODE{640, 480, 60, D3DFMT_R3G3B2}};
    lowOnly.fullScreenFormats = {D3DFMT_R3G3B2};
    // Runs twice: once with no adapters at all and once with only an unusable one. Both must fail
    // before any device is created.
    for (const auto& adapters : {std::vector<platform::RecAdapter>{}, std::vector<platform::RecAdapter>{lowOnly}})
    {
        ResetLog();
        recorder->adapters = adapters;
        VideoSettings s = Settings(0, 640, 480);
        EXPECT_EQ(D3DERR_NOTAVAILABLE, Create(s));
        EXPECT_NE(std::string::npos, Log().find("No Direct3D adapter found!\n"));
        EXPECT_EQ(0, recorder->Count("CreateDevice"));
    }
}

TEST_F(RendererTest, DeviceCreationFailureIsReturnedUnchanged)
{
    // The recorder fails CreateDevice with a count of 2. The test expects exactly two creation
    // attempts and the same error code back from Create.
    recorder->Fail("CreateDevice", D3DERR_NOTAVAILABLE, 2);
    VideoSettings s = Settings(0, 640, 480);
    EXPECT_EQ(D3DERR_NOTAVAILABLE, Create(s));
    EXPECT_EQ(2, recorder->Count("CreateDevice"));
}

TEST_F(RendererTest, FullScreenThatCannotBeHadFallsBackToAWindow)
{
    struct Case
    {
        const char* name;
        std::function<void(platform::D3DRecorder&)> script;
    };
    // The two ways full screen can be denied: the device refuses it twice, or the adapter lists no
    // full-screen formats. Either must end in a window with a log line, and Create must still
    // succeed.
    const Case cases[] = {
        {"the device refuses full screen", [](platform::D3DRecorder& r) { r.Fail("CreateDevice", D3DERR_NOTAVAILABLE, 2); }},
        {"no full-screen mode is listed",
         [](platform::D3DRecorder& r) { r.adapters[0].fullScreenFormats.clear(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetLog();
        recorder->adapters = {platform::D3DRecorder::DefaultAdapter()};
        c.script(*recorder);
        VideoSettings s = Settings(1, 800, 600, 32);
        ASSERT_EQ(D3D_OK, Create(s));
        // The settings themselves are switched to windowed, not just the device parameters.
        EXPECT_EQ(0, s.fullScreen);
        EXPECT_EQ(TRUE, renderer->device->present.Windowed);
        EXPECT_NE(std::string::npos, Log().find("playing in a window"));
        renderer.Reset();
    }
}

// A desktop that lists only its own mode (a display whose resolution changed since the
// options were saved, an X server at one size) opens full screen in that mode, whatever
// size the options hold, rather than trying sizes it does not list and opening a window.
TEST_F(RendererTest, FullScreenAtASizeTheDesktopLacksOpensInTheDesktopsMode)
{
    struct Case
    {
        const char* name;
        UINT width, height;
        int level;
        VideoSettings saved;
    };
    // The saved sizes are mostly ones the adapter does not list. In every row the desktop's own
    // mode is expected, at 32 bits, while the grade still follows the caps.
    const Case cases[] = {
        {"1280 x 1024, saved 1024 x 768 in 32 bits", 1280, 1024, 3, Settings(1, 1024, 768, 32)},
        {"1280 x 1024, saved 800 x 600 in 16 bits", 1280, 1024, 3, Settings(1, 800, 600, 16)},
        {"1280 x 1024, first start in full screen", 1280, 1024, 3, Settings(1, 0, 0)},
        {"1920 x 1080, saved 1024 x 768 in 32 bits", 1920, 1080, 3, Settings(1, 1024, 768, 32)},
        {"1920 x 1080, low grade", 1920, 1080, 1, Settings(1, 1024, 768, 32)},
        {"1920 x 1080, top grade", 1920, 1080, 5, Settings(1, 1366, 768, 32)},
        {"1600 x 900, saved 1280 x 1024 in 16 bits", 1600, 900, 3, Settings(1, 1280, 1024, 16)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetLog();
        platform::RecAdapter a = platform::D3DRecorder::DefaultAdapter();
        a.modes = {D3DDISPLAYMODE{c.width, c.height, 60, D3DFMT_X8R8G8B8}};
        a.desktop = a.modes[0];
        a.windowedFormats = a.fullScreenFormats = {D3DFMT_X8R8G8B8};
        // These caps changes mirror the ones that yield grades 1 and 5 in the mode negotiation
        // table.
        if (c.level == 1)
            a.caps.DevCaps = 0;
        if (c.level == 5)
        {
            a.caps.PixelShaderVersion = 0x0101;
            a.identifier.VendorId = 0x1002;
        }
        recorder->adapters = {a};
        VideoSettings s = c.saved;
        ASSERT_EQ(D3D_OK, Create(s));
        EXPECT_EQ(c.level, s.hardwareLevel);
        EXPECT_EQ(1, s.fullScreen) << "the options keep full screen";
        EXPECT_EQ(int(c.width), s.width);
        EXPECT_EQ(int(c.height), s.height);
        EXPECT_EQ(32, s.colorMode);
        EXPECT_EQ(int(D3DFMT_X8R8G8B8), s.format);
        EXPECT_FALSE(renderer->device->present.Windowed);
        EXPECT_EQ(c.width, renderer->device->present.BackBufferWidth);
        EXPECT_EQ(c.height, renderer->device->present.BackBufferHeight);
        // Opening in the desktop's mode must not count as a fallback to a window.
        EXPECT_EQ(std::string::npos, Log().find("playing in a window"));
        renderer.Reset();
    }
}

TEST_F(RendererTest, CreateSetsDefaultStatesViewportAndProjection)
{
    VideoSettings s = Settings(0, 800, 600);
    ASSERT_EQ(D3D_OK, Create(s));
    CDevice& d = *renderer->device;
    // Fixed-function lighting is expected off, and both texture stages filter linearly with point
    // mip selection.
    EXPECT_EQ(0u, d.renderState[D3DRS_LIGHTING]);
    for (DWORD stage : {0u, 1u})
    {
        EXPECT_EQ(DWORD(D3DTEXF_LINEAR), d.stageState[stage][D3DTSS_MAGFILTER]);
        EXPECT_EQ(DWORD(D3DTEXF_LINEAR), d.stageState[stage][D3DTSS_MINFILTER]);
        EXPECT_EQ(DWORD(D3DTEXF_POINT), d.stageState[stage][D3DTSS_MIPFILTER]);
    }
    // The viewport covers the whole 800 x 600 back buffer with depth 0 to 1.
    EXPECT_EQ(1, recorder->Count("SetViewport", "0, 0, 800, 600, 0, 1"));
    EXPECT_EQ(1, recorder->Count("SetTransform", "256"));
    // The projection maps the 1024 x 768 virtual screen, not the back buffer, so the 800 x 600
    // case still gives 2 / 1024 and 2 / 768.
    EXPECT_FLOAT_EQ(2.0f / 1024.0f, renderer->projection._11);
    EXPECT_FLOAT_EQ(2.0f / 768.0f, renderer->projection._22);
    // Depth scales by 1/2000 and shifts by 0.5, so z = -1000 maps to 0 and z = 1000 maps to 1.
    EXPECT_FLOAT_EQ(1.0f / 2000.0f, renderer->projection._33);
    EXPECT_FLOAT_EQ(0.5f, renderer->projection._43);
    // 800 x 600 is already 4:3, so the letterbox spans the whole width.
    EXPECT_EQ(800u, renderer->letterbox.Width);
}

// ---------------------------------------------------------------------------------
// Mode switches
// ---------------------------------------------------------------------------------
TEST_F(RendererTest, FullScreenSwitchTakesTheNearestLargerListedSize)
{
    MakeRenderer();
    struct Case
    {
        UINT width, height;
        UINT modeWidth, modeHeight;
    };
    // A listed size is kept. 900 x 700 rounds up to the next listed 1024 x 768, and 2000 x 2000,
    // larger than anything listed, also ends at 1024 x 768.
    const Case cases[] = {{800, 600, 800, 600}, {900, 700, 1024, 768}, {2000, 2000, 1024, 768}};
    for (const Case& c : cases)
    {
        recorder->ClearCalls();
        ASSERT_EQ(1, renderer->SetVideoMode(1, c.width, c.height, D3DFMT_X8R8G8B8));
        EXPECT_EQ(c.modeWidth, renderer->modeWidth);
        EXPECT_EQ(c.modeHeight, renderer->screenHeight);
        EXPECT_EQ(c.modeWidth, renderer->device->fullWidth);
        // The recorded Reset arguments are width, height, format and windowed flag. 0 here means
        // full screen.
        std::string reset = std::to_string(c.modeWidth) + ", " + std::to_string(c.modeHeight) + ", 22, 0";
        EXPECT_EQ(1, recorder->Count("Reset", reset)) << reset;
        EXPECT_EQ(22, renderer->settings.format);
        EXPECT_FLOAT_EQ(1024.0f / c.modeWidth, renderer->scaleX);
    }
    UINT w = 0, h = 0;
    D3DFORMAT f = D3DFMT_UNKNOWN;
    // With 1, the full-screen mode is returned. With 0, the back buffer in use is returned with
    // the desktop's format.
    renderer->GetDisplayMode(1, &w, &h, &f);
    EXPECT_EQ(1024u, w);
    EXPECT_EQ(D3DFMT_X8R8G8B8, f);
    renderer->GetDisplayMode(0, &w, &h, &f);
    EXPECT_EQ(1024u, w); // the back buffer in use
    EXPECT_EQ(D3DFMT_X8R8G8B8, f); // the desktop's format
}

TEST_F(RendererTest, WindowedSwitchPicksAnOfferedWindowSize)
{
    struct Case
    {
        UINT desktopWidth, desktopHeight;
        UINT width, height;
        UINT chosenWidth, chosenHeight;
    };
    // Each row gives a desktop, a requested window size and the window expected. A request too
    // large for the desktop takes the last offered size not larger than it. A request smaller than
    // every offered size takes the first one.
    const Case cases[] = {
        {1024, 768, 800, 600, 800, 600},
        {1024, 768, 1024, 768, 800, 600},  // the last size not larger
        {1024, 768, 320, 200, 640, 480},   // nothing fits: the first
        {640, 480, 1024, 768, 640, 480},   // desktop smaller than every size but the first
    };
    for (const Case& c : cases)
    {
        platform::RecAdapter a = platform::D3DRecorder::DefaultAdapter();
        a.desktop = D3DDISPLAYMODE{c.desktopWidth, c.desktopHeight, 60, D3DFMT_X8R8G8B8};
        recorder->adapters = {a};
        MakeRenderer();
        // The renderer first goes full screen so the windowed switch below really changes mode.
        ASSERT_EQ(1, renderer->SetVideoMode(1, 1024, 768, D3DFMT_X8R8G8B8));
        recorder->ClearCalls();
        ASSERT_EQ(1, renderer->SetVideoMode(0, c.width, c.height, D3DFMT_X8R8G8B8));
        EXPECT_EQ(c.chosenWidth, renderer->screenWidth);
        EXPECT_EQ(c.chosenHeight, renderer->modeHeight);
        // The final 1 in the Reset arguments marks a windowed reset.
        std::string reset = std::to_string(c.chosenWidth) + ", " + std::to_string(c.chosenHeight) + ", 22, 1";
        EXPECT_EQ(1, recorder->Count("Reset", reset)) << reset;
        EXPECT_EQ(c.chosenWidth, renderer->fullViewport.Width);
    }
}

TEST_F(RendererTest, SwitchesThatCannotBeMade)
{
    platform::RecAdapter a = platform::D3DRecorder::DefaultAdapter();
    // With the desktop unreadable the renderer starts full screen. A later switch to a window has
    // no desktop to size against and must be refused without any Reset.
    a.desktopFails = true;
    recorder->adapters = {a};
    MakeRenderer(Settings(1, 800, 600, 32));
    EXPECT_EQ(0, renderer->SetVideoMode(0, 640, 480, D3DFMT_X8R8G8B8)); // no desktop: no window
    EXPECT_EQ(0, recorder->Count("Reset"));
    EXPECT_EQ(800u, renderer->screenWidth);

    // A renderer that was never created must refuse mode switches and presents without touching a
    // device.
    CRenderer never;
    EXPECT_EQ(0, never.SetVideoMode(1, 800, 600, D3DFMT_X8R8G8B8));
    EXPECT_EQ(D3DERR_INVALIDCALL, never.Present());
}

// Full screen the display does not give (SDL asked a window manager that is not there)
// is refused: the game goes on in the window it had, or, from another full-screen mode,
// in the window a first start opens, and says so in the log.
TEST_F(RendererTest, FullScreenTheDisplayDoesNotGiveFallsBackToAWindow)
{
    struct Case
    {
        const char* name;
        VideoSettings start;
        UINT width, height;
    };
    // One Reset failure refuses full screen. The renderer then resets once into a window: the
    // window it had, or 800 x 600 when it started full screen.
    const Case cases[] = {
        {"from a window: that window", Settings(0, 800, 600), 800, 600},
        {"from full screen: the first start's window", Settings(1, 1024, 768, 32), 800, 600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeRenderer(c.start);
        ResetLog();
        recorder->Fail("Reset", D3DERR_NOTAVAILABLE, 1);
        EXPECT_EQ(0, renderer->SetVideoMode(1, 640, 480, D3DFMT_X8R8G8B8));
        EXPECT_FALSE(renderer->IsFullScreen());
        // No reset may be left pending, so the next frame does not try full screen again.
        EXPECT_FALSE(renderer->device->resetPending);
        EXPECT_EQ(c.width, renderer->screenWidth);
        EXPECT_EQ(c.height, renderer->screenHeight);
        EXPECT_EQ(c.width, renderer->fullViewport.Width);
        EXPECT_FLOAT_EQ(1024.0f / static_cast<float>(c.width), renderer->scaleX);
        const std::string window = std::to_string(c.width) + ", " + std::to_string(c.height) + ", 22, 1";
        EXPECT_EQ(1, recorder->Count("Reset", window)) << window;
        EXPECT_NE(std::string::npos, Log().find("Full screen is not available here, playing in a window.\n"));
    }
}

// ---------------------------------------------------------------------------------
// Device loss
// ---------------------------------------------------------------------------------

TEST_F(RendererTest, ResetRecreatesDefaultPoolResourcesAndReappliesStates)
{
    MakeRenderer();
    CDevice& d = *renderer->device;
    // Two default-pool textures, one managed texture and the cursor surface are set up, along with
    // a render state and a stage state. The reset must restore all of them.
    CRefPtr<CTexture> defaultA = d.CreateTexture("A", 4, 4, 1, 0, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8);
    CRefPtr<CTexture> defaultB = d.CreateTexture("B", 4, 4, 1, 0, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8);
    CRefPtr<CTexture> managed = d.CreateTexture("M", 4, 4, 1, 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(d.CreateSurface("CursorSurface", 32, 32, D3DFMT_A8R8G8B8).IsValid());
    d.SetRenderState(D3DRS_FOGENABLE, 1);
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    IDirect3DBaseTexture8* oldManaged = managed->texture;
    // The count of live default-pool resources before the loss. After the reset it must be back to
    // this value.
    const int liveDefault = recorder->liveDefault;
    ResetLog();

    // This cooperative level makes the next frame reset the device before drawing.
    recorder->cooperativeLevel = D3DERR_DEVICENOTRESET;
    recorder->ClearCalls();
    EngineOnlyLayers layers(*renderer);
    EXPECT_EQ(D3D_OK, renderer->RenderFrameWith(layers));

    EXPECT_EQ(1, recorder->Count("Reset", "640, 480, 22, 1"));
    // Only the two default-pool textures are recreated. The managed texture keeps its original
    // interface pointer.
    EXPECT_EQ(2, recorder->Count("CreateTexture"));
    EXPECT_EQ(1, recorder->Count("CreateVertexBuffer"));
    EXPECT_EQ(1, recorder->Count("CreateIndexBuffer"));
    EXPECT_EQ(liveDefault, recorder->liveDefault);
    EXPECT_EQ(oldManaged, managed->texture);
    EXPECT_NE(nullptr, defaultA->texture);
    EXPECT_NE(nullptr, vertexBuffer->buffer);
    // The cursor surface found by its name is handed back to the device after the reset.
    EXPECT_EQ(1, recorder->Count("SetCursorProperties", "0, 0, surface"));
    EXPECT_EQ(1, recorder->Count("SetViewport", "0, 0, 640, 480"));

    // After the reset the states set before it are sent again, then the frame draws.
    const auto& calls = recorder->calls;
    // Gives the position of the first call with exactly this text, so the order checks below
    // compare positions in the call log.
    auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
    // Finds the reset by prefix, because its arguments vary.
    const auto reset = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
                           return c.compare(0, 6, "Reset(") == 0;
                       }) - calls.begin();
    // States 28 and 13 with value 3 are fog enable and address-U clamp as set above. They must be
    // sent again after the reset and before the scene begins.
    EXPECT_GT(at("SetRenderState(28, 1)"), reset);
    EXPECT_GT(at("SetTextureStageState(0, 13, 3)"), reset);
    EXPECT_GT(at("BeginScene()"), at("SetRenderState(28, 1)"));
    EXPECT_EQ(1, recorder->Count("SetCursorPosition"));

    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Device Reset. Now Windowed 640  x 480  22"));
    EXPECT_EQ(std::string::npos, log.find("Cursor surface not found!"));
}

TEST_F(RendererTest, ResetWithoutCursorSurfaceIsOnlyLogged)
{
    MakeRenderer();
    // With no surface named for the cursor, the reset still succeeds. The missing surface is only
    // reported in the log.
    EXPECT_EQ(D3D_OK, renderer->ResetDevice());
    EXPECT_NE(std::string::npos, Log().find("Cursor surface not found!\n"));
    EXPECT_EQ(0, recorder->Count("SetCursorProperties"));
}

TEST_F(RendererTest, LostDeviceDrawsNothing)
{
    MakeRenderer();
    // While the device reports loss, the frame returns that error without drawing or resetting.
    recorder->cooperativeLevel = D3DERR_DEVICELOST;
    EngineOnlyLayers layers(*renderer);
    EXPECT_EQ(D3DERR_DEVICELOST, renderer->RenderFrameWith(layers));
    EXPECT_EQ(0, recorder->Count("BeginScene"));
    EXPECT_EQ(0, recorder->Count("Reset"));
    EXPECT_EQ(0, recorder->Count("SetCursorPosition"));
}

TEST_F(RendererTest, RefusedResetIsTriedAgainNextFrame)
{
    MakeRenderer();
    recorder->cooperativeLevel = D3DERR_DEVICENOTRESET;
    // The first Reset fails with device lost. The default-pool vertex buffer stays released and
    // the frame draws nothing.
    recorder->Fail("Reset", D3DERR_DEVICELOST, 1);
    EngineOnlyLayers layers(*renderer);
    EXPECT_EQ(D3DERR_DEVICELOST, renderer->RenderFrameWith(layers));
    EXPECT_EQ(0, recorder->Count("BeginScene"));
    EXPECT_EQ(nullptr, vertexBuffer->buffer);

    // The runtime now says the device works, but the reset never went through.
    recorder->cooperativeLevel = D3D_OK;
    recorder->ClearCalls();
    // Although the cooperative level is now OK, the reset that never happened is still carried out
    // before drawing. The vertex buffer comes back.
    EXPECT_EQ(D3D_OK, renderer->RenderFrameWith(layers));
    EXPECT_EQ(1, recorder->Count("Reset"));
    EXPECT_NE(nullptr, vertexBuffer->buffer);
    EXPECT_EQ(1, recorder->Count("SetCursorPosition"));
}

TEST_F(RendererTest, FailedPresentResetsTheDevice)
{
    MakeRenderer();
    EXPECT_EQ(D3D_OK, renderer->Present());
    EXPECT_EQ(0, recorder->Count("Reset"));
    // A Present failing with device lost triggers a reset right away, and the error is still
    // returned to the caller.
    recorder->Fail("Present", D3DERR_DEVICELOST, 1);
    EXPECT_EQ(D3DERR_DEVICELOST, renderer->Present());
    EXPECT_EQ(1, recorder->Count("Reset"));
}

TEST_F(RendererTest, FailedSceneStartEndsTheFrameQuietly)
{
    MakeRenderer();
    // A failed BeginScene ends the frame with D3D_OK. Clear, the cursor update and EndScene are
    // all skipped.
    recorder->Fail("BeginScene", D3DERR_INVALIDCALL, 1);
    EngineOnlyLayers layers(*renderer);
    EXPECT_EQ(D3D_OK, renderer->RenderFrameWith(layers));
    EXPECT_EQ(0, recorder->Count("Clear"));
    EXPECT_EQ(0, recorder->Count("SetCursorPosition"));
    EXPECT_EQ(0, recorder->Count("EndScene"));
}

} // namespace
