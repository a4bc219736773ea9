// The renderer object: mode negotiation, device creation, the letterbox, device
// loss, mode switches, the gamma ramp and the two whole-picture frames.
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "platform/win32.h"
#include "render/Font.h"
#include "render/SharedBuffers.h"

// Listed in ascending size; WindowSizesFor always keeps the first entry and may drop the others.
const std::pair<UINT, UINT> CRenderer::kWindowSizes[3] = {{640, 480}, {800, 600}, {1024, 768}};

namespace {

// The picture quad spans 1024 x 768 units, from -512.5 to 511.5 across and 384.5 to -383.5 down,
// shifted by half a unit each way.
constexpr float kPictureLeft = -512.5f;
constexpr float kPictureRight = 511.5f;
constexpr float kPictureTop = 384.5f;
constexpr float kPictureBottom = -383.5f;

// The loading picture's progress bar: up to 264 units wide, 48 high, drawn from texel
// column 2 and rows 802 to 850 of the 1024 x 1024 picture.
constexpr float kBarLeft = -132.5f;
constexpr float kBarTop = -257.5f;
constexpr float kBarBottom = -305.5f;
constexpr float kBarWidth = 264.0f;
constexpr float kBarU = 1.0f / 512.0f;
constexpr float kBarVTop = 0.783203125f;
constexpr float kBarVBottom = 0.830078125f;

// An adapter counts when any one of its modes has more than 14 bits per pixel and is at least 640
// x 480.
bool AdapterUsable(const CDisplayModeList& modes)
{
    for (const CDisplayMode& m : modes.modes)
        if (m.bitsPerPixel > 14 && m.width > 639 && m.height > 479)
            return true;
    return false;
}

// The room the window has on the desktop: the usable area less the window's frame, and
// never more than the desktop mode. Without a window (tests, no display) the desktop mode
// is all there is to go by.
CRenderer::WindowRoom RoomOnDesktop(HWND window, const CDisplayMode& desktop)
{
    // All four fields start at the desktop mode's size. Example: a 1024 x 768 desktop whose work
    // area is 1024 x 728, with a frame 16 wide and 39 tall, leaves a client room of 1008 x 689.
    CRenderer::WindowRoom room{desktop.width, desktop.height, desktop.width, desktop.height};
    if (!window)
        return room;
    RECT work{};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left && work.bottom > work.top)
    {
        room.clientWidth = std::min(room.clientWidth, static_cast<UINT>(work.right - work.left));
        room.clientHeight = std::min(room.clientHeight, static_cast<UINT>(work.bottom - work.top));
    }
    // The frame of a window, also while the game is in full screen, where it has none.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(kWindowedStyle), FALSE,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    // AdjustWindowRectEx grows the empty rectangle by the frame, so its width and height are the
    // frame's total thickness; a negative size is held at 0.
    const UINT frameWidth = static_cast<UINT>(std::max(0, static_cast<int>(frame.right - frame.left)));
    const UINT frameHeight = static_cast<UINT>(std::max(0, static_cast<int>(frame.bottom - frame.top)));
    // The subtraction stops at 0, so a frame larger than the room cannot wrap the unsigned size
    // round to a huge value.
    room.clientWidth = room.clientWidth > frameWidth ? room.clientWidth - frameWidth : 0;
    room.clientHeight = room.clientHeight > frameHeight ? room.clientHeight - frameHeight : 0;
    return room;
}

// Where a full-screen mode sits in the Options screen's table: bit 0 high resolution
// (wider than 640), bit 1 more than 16-bit colour, bit 2 wider than 4:3.
size_t ProbeSlotOf(const CDisplayMode& mode)
{
    // Examples: 640 x 480 x 16 is slot 0, 1024 x 768 x 32 is slot 3, and 1280 x 720 x 16 is slot 5
    // (1280 * 3 = 3840 exceeds 720 * 4 = 2880); 1280 x 1024 is not wider than 4:3 (3840 against
    // 4096).
    return (mode.width > 640 ? 1u : 0u) | (mode.bitsPerPixel > 16 ? 2u : 0u) |
           (mode.width * 3 > mode.height * 4 ? 4u : 0u);
}

void SetVertex(CVertex& v, float x, float y, D3DCOLOR colour, float u, float tv)
{
    v.x = x;
    v.y = y;
    v.z = 0.0f;
    v.colour = colour;
    v.u = u;
    v.v = tv;
    v.u2 = 0.0f;
    v.v2 = 0.0f;
}

// The whole-screen quad of a picture, showing its texture rows from the top down to vBottom.
void SetPictureQuad(CVertex* v, D3DCOLOR colour, float vBottom)
{
    // Corners go top-left, top-right, bottom-right, bottom-left. With vBottom 0.75 the quad shows
    // only the top 768 rows of a 1024-row texture, leaving out the rows below, where the loading
    // bar's texels are.
    SetVertex(v[0], kPictureLeft, kPictureTop, colour, 0.0f, 0.0f);
    SetVertex(v[1], kPictureRight, kPictureTop, colour, 1.0f, 0.0f);
    SetVertex(v[2], kPictureRight, kPictureBottom, colour, 1.0f, vBottom);
    SetVertex(v[3], kPictureLeft, kPictureBottom, colour, 0.0f, vBottom);
}

// Stage 0 modulates the texture by the vertex colour (colour and alpha), sampled
// linearly from the nearest mip level; stage 1 is off. Both frames start from it.
void SetModulatedStages(CDevice& d)
{
    d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

} // namespace

// Every probe starts at -1, meaning no mode found; the projection is built here so the matrices
// hold values before Create runs.
CRenderer::CRenderer()
    : d3d(nullptr), probes(kProbeCount, -1), room{}, fullViewport{}, letterbox{}, settings{}, modeWidth(0),
      modeHeight(0), screenWidth(0), screenHeight(0), screenFormat(D3DFMT_UNKNOWN), scaleX(0.0f), halfScaleX(0.0f),
      halfWidth(0.0f), window(nullptr), clearTarget(1), clearColour(0x004040FF), savedGamma{}
{
    windowSizes.reserve(8);
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&view);
    D3DXMatrixOrthoLH(&projection, kLogicalWidth, kLogicalHeight, kLogicalNear, kLogicalFar);
}

CRenderer::~CRenderer() = default;

// The widest 4:3 area at full height, rounded, capped at the screen width and centred. Example:
// 1280 x 720 gives 960 wide at X 160; 1280 x 1024 asks for 1365, is capped to 1280 at X 0 and so
// equals the full viewport, which ClearBars then leaves alone.
D3DVIEWPORT8 CRenderer::LetterboxFor(UINT width, UINT height)
{
    UINT w = static_cast<UINT>(std::floor(static_cast<double>(height) * 1024.0 / 768.0 + 0.5));
    if (w > width)
        w = width;
    D3DVIEWPORT8 v{};
    v.X = (width - w) / 2;
    v.Y = 0;
    v.Width = w;
    v.Height = height;
    v.MinZ = 0.0f;
    v.MaxZ = 1.0f;
    return v;
}

void CRenderer::SetScreen(UINT width, UINT height, D3DFORMAT format)
{
    screenWidth = width;
    screenHeight = height;
    screenFormat = format;
    // A zero width gives a zero scale instead of a division by zero. halfWidth halves in whole
    // numbers: 801 pixels give 400.
    scaleX = width ? kLogicalWidth / static_cast<float>(width) : 0.0f;
    halfScaleX = scaleX * 0.5f;
    halfWidth = static_cast<float>(width / 2);
}

void CRenderer::ComputeViewports()
{
    fullViewport = D3DVIEWPORT8{0, 0, screenWidth, screenHeight, 0.0f, 1.0f};
    letterbox = LetterboxFor(screenWidth, screenHeight);
}

// The steps run in this order: the saved settings are taken in, a usable adapter is chosen,
// ChooseMode settles size, depth and format, and only then is the device made, with one retry in a
// window. The settings go back through `in` even on failure, so the caller sees the choices made.
HRESULT CRenderer::Create(VideoSettings* in, IDirect3D8* direct3D, HWND gameWindow, D3DFORMAT depthStencilFormat)
{
    if (in)
        settings = *in;
    d3d = direct3D;
    window = gameWindow;
    SetScreen(static_cast<UINT>(settings.width), static_cast<UINT>(settings.height),
              static_cast<D3DFORMAT>(settings.format));

    // A negative adapter number (a hand-edited options file) is taken as not usable and
    // replaced below, like any other adapter that cannot run the game.
    device = MakeRef<CDevice>(d3d, std::max(0, static_cast<int>(settings.adapter)));
    if (device->adapterCount < 1)
    {
        LogText("No Direct3D adapter found!\n");
        return D3DERR_NOTAVAILABLE;
    }
    // The first adapter with a usable mode stands in for a saved adapter that is out of range or
    // unusable.
    int usable = -1;
    for (int i = 0; i < device->adapterCount && usable < 0; ++i)
        if (AdapterUsable(*device->adapters[i]))
            usable = i;
    if (usable < 0)
    {
        LogText("No Direct3D adapter found!\n");
        return D3DERR_NOTAVAILABLE;
    }
    if (settings.adapter < 0 || settings.adapter >= device->adapterCount ||
        !AdapterUsable(*device->adapters[settings.adapter]))
        settings.adapter = usable;
    device->adapter = settings.adapter;
    // The device starts from the chosen adapter's desktop mode.
    device->modeIndex = device->adapters[settings.adapter]->desktopIndex;
    const CDisplayModeList& modes = *device->adapters[settings.adapter];

    ChooseMode(modes);
    HRESULT hr = CreateDeviceInMode(depthStencilFormat);
    // A full-screen setting the display cannot give (a hand-edited options file, a
    // desktop without mode switching) falls back to a window rather than stopping.
    if (FAILED(hr) && settings.fullScreen && modes.desktopIndex >= 0)
    {
        LogText("Full screen is not available here, playing in a window.\n");
        // This retry runs only when the desktop mode is known, since a window takes the desktop's
        // format. Clearing width, height and colour mode makes ChooseMode pick a default window
        // size afresh.
        settings.fullScreen = 0;
        settings.width = 0;
        settings.height = 0;
        settings.colorMode = kColorModeAny;
        ChooseMode(modes);
        hr = CreateDeviceInMode(depthStencilFormat);
    }
    if (in)
        *in = settings;
    if (FAILED(hr))
        return hr;
    modeWidth = screenWidth;
    modeHeight = screenHeight;

    // Lighting is off, and both texture stages filter linearly with point mip selection, before
    // any frame sets its own states.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    for (DWORD stage = 0; stage < 2; ++stage)
    {
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    }
    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_WORLD, &world);

    // The viewports follow the screen size the device was made with.
    ComputeViewports();
    device->SetViewport(&fullViewport);
    D3DXMatrixOrthoLH(&projection, kLogicalWidth, kLogicalHeight, kLogicalNear, kLogicalFar);
    return D3D_OK;
}

HRESULT CRenderer::CreateDeviceInMode(D3DFORMAT depthStencilFormat)
{
    SetScreen(static_cast<UINT>(settings.width), static_cast<UINT>(settings.height),
              static_cast<D3DFORMAT>(settings.format));
    // The window is resized so that its client area matches the back buffer; extraW and extraH are
    // the frame's thickness. Example: a 656 x 519 window around a 640 x 480 client becomes 816 x
    // 639 for 800 x 600.
    if (window)
    {
        RECT client{}, frame{};
        GetClientRect(window, &client);
        GetWindowRect(window, &frame);
        int extraW = (frame.right - frame.left) - (client.right - client.left);
        int extraH = (frame.bottom - frame.top) - (client.bottom - client.top);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, static_cast<int>(screenWidth) + extraW,
                     static_cast<int>(screenHeight) + extraH, SWP_NOMOVE);
        UpdateWindow(window);
    }
    // One back buffer, no multisampling, discard swap effect.
    return device->Create(screenWidth, screenHeight, screenFormat, settings.fullScreen != 0, settings.videoSync != 0,
                          window, depthStencilFormat, 1, D3DMULTISAMPLE_NONE, D3DSWAPEFFECT_DISCARD, 0);
}

bool CRenderer::WindowFits(UINT width, UINT height, const WindowRoom& r)
{
    // A size must be strictly smaller than the desktop mode and no larger than the room left for
    // the client area, so an 800 x 600 window never fits an 800 x 600 desktop.
    return width < r.desktopWidth && height < r.desktopHeight && width <= r.clientWidth && height <= r.clientHeight;
}

std::vector<std::pair<UINT, UINT>> CRenderer::WindowSizesFor(const WindowRoom& r)
{
    // 640 x 480 always stays: it is the game's smallest picture.
    std::vector<std::pair<UINT, UINT>> sizes(std::begin(kWindowSizes), std::end(kWindowSizes));
    // Walks down from the largest size, dropping those that do not fit; index 0 is never tested.
    for (size_t i = sizes.size(); i-- > 1;)
        if (!WindowFits(sizes[i].first, sizes[i].second, r))
            sizes.erase(sizes.begin() + static_cast<long>(i));
    // When all three fit, the middle one goes, so the list holds 640 x 480 and the largest fitting
    // size. Examples: a 1280 x 1024 desktop gives 640 x 480 and 1024 x 768; a 1024 x 768 desktop
    // gives 640 x 480 and 800 x 600; an 800 x 600 desktop gives 640 x 480 alone.
    if (sizes.size() == 3)
        sizes.erase(sizes.begin() + 1);
    return sizes;
}

std::pair<UINT, UINT> CRenderer::FittingWindowSize(UINT width, UINT height,
                                                   const std::vector<std::pair<UINT, UINT>>& sizes,
                                                   const WindowRoom& r)
{
    // A size that fits is kept as asked, and so is any size when the list is empty.
    if (WindowFits(width, height, r) || sizes.empty())
        return {width, height};
    // Otherwise the largest listed size above the first that fits is used; failing that, the first
    // entry, even when it does not fit either.
    for (size_t i = sizes.size(); i-- > 1;)
        if (WindowFits(sizes[i].first, sizes[i].second, r))
            return sizes[i];
    return sizes.front();
}

std::vector<int> CRenderer::FullScreenProbes(const CDisplayModeList& modes)
{
    const CDisplayMode* desktop = modes.desktopIndex >= 0 ? &modes.modes[modes.desktopIndex] : nullptr;
    std::vector<int> found(kProbeCount, -1);
    // Slots follow ProbeSlotOf; -1 means no such mode is listed.
    found[0] = modes.FindByDepth(640, 480, 16, false);
    found[1] = modes.FindByDepth(1024, 768, 16, false);
    found[3] = modes.FindByDepth(1024, 768, 32, false);
    // The wide slots are searched only on a desktop wider than 4:3, by its height-to-width ratio.
    // Slots 2 and 6 are filled only by the desktop step below.
    if (desktop && desktop->height * 4 < desktop->width * 3)
    {
        float aspect = static_cast<float>(desktop->height) / static_cast<float>(desktop->width);
        found[4] = modes.FindNearest(aspect, 0.001f, 480, 16);
        found[5] = modes.FindNearest(aspect, 0.001f, 768, 16);
        found[7] = modes.FindNearest(aspect, 0.001f, 768, 32);
    }
    // Full screen shows the picture scaled to the desktop's own mode, so every desktop
    // offers it, even one that lists no 640 x 480 or 1024 x 768 mode (a 1280 x 1024
    // screen that lists only itself).
    if (desktop && desktop->fullScreen && found[ProbeSlotOf(*desktop)] < 0)
        found[ProbeSlotOf(*desktop)] = modes.desktopIndex;
    return found;
}

void CRenderer::ListWindowSizes(const CDisplayMode* desktop)
{
    // Windowed play offers 640 x 480 and the largest size that fits inside the desktop.
    if (!desktop)
    {
        // Without a desktop mode there is no format for a window, so only full screen remains.
        windowSizes.assign(1, kWindowSizes[0]);
        settings.fullScreen = 1;
        return;
    }
    windowSizes = WindowSizesFor(room);
}

void CRenderer::PickDefaultSize(const CDisplayModeList& modes)
{
    const int level = settings.hardwareLevel;
    if (!settings.fullScreen && !windowSizes.empty())
    {
        const std::pair<UINT, UINT> size = DefaultWindowSize();
        settings.width = static_cast<int32_t>(size.first);
        settings.height = static_cast<int32_t>(size.second);
        return;
    }
    // In full screen, the first candidate whose probe slot holds a mode wins, taking that
    // candidate's colour depth.
    settings.fullScreen = 1;
    struct Candidate
    {
        int probe;
        int32_t colorMode;
    };
    std::vector<Candidate> order;
    if (level == 5)
        order.insert(order.end(), {{7, 32}, {5, 16}, {3, 32}});
    if (level >= 2)
        order.insert(order.end(), {{5, 16}, {1, 16}});
    order.insert(order.end(), {{4, 16}, {0, 16}});
    for (const Candidate& c : order)
    {
        int index = probes[c.probe];
        if (index < 0)
            continue;
        settings.width = static_cast<int32_t>(modes.modes[index].width);
        settings.height = static_cast<int32_t>(modes.modes[index].height);
        settings.colorMode = c.colorMode;
        return;
    }
    // A desktop that lists none of the grade's sizes (only its own mode, in its own
    // depth) still plays full screen in that mode, the picture scaled into it; a size
    // it does not list would be refused and the game would open a window instead.
    if (modes.desktopIndex >= 0 && modes.modes[modes.desktopIndex].fullScreen)
    {
        const CDisplayMode& desktop = modes.modes[modes.desktopIndex];
        settings.width = static_cast<int32_t>(desktop.width);
        settings.height = static_cast<int32_t>(desktop.height);
        settings.colorMode = static_cast<int32_t>(desktop.bitsPerPixel);
        return;
    }
    // Used when no candidate matched and the desktop mode is unknown or not marked for full
    // screen: 640 x 480 in any depth.
    settings.width = 640;
    settings.height = 480;
    settings.colorMode = kColorModeAny;
}

void CRenderer::PickColourMode(const CDisplayModeList& modes, const CDisplayMode* desktop, DWORD& width,
                               DWORD& height)
{
    // A saved depth survives only in full screen, and only when the size is listed at that depth;
    // otherwise it becomes kColorModeAny and is chosen below.
    if (settings.colorMode != kColorModeAny &&
        !(settings.fullScreen && modes.FindByDepth(width, height, static_cast<DWORD>(settings.colorMode), true) >= 0))
        settings.colorMode = kColorModeAny;
    if (settings.colorMode != kColorModeAny)
        return;
    // A window takes the desktop's depth.
    if (desktop)
    {
        settings.colorMode = static_cast<int32_t>(desktop->bitsPerPixel);
        return;
    }
    // With no desktop mode the game goes full screen. The depth comes from the mode listed at the
    // asked size, else at 1024 x 768 (which also changes the caller's size), else from the first
    // listed mode.
    settings.fullScreen = 1;
    int index = modes.FindFlagged(width, height, true);
    if (index < 0)
    {
        width = 1024;
        height = 768;
        index = modes.FindFlagged(width, height, true);
    }
    if (index < 0 && !modes.modes.empty())
        index = 0;
    if (index >= 0)
        settings.colorMode = static_cast<int32_t>(modes.modes[index].bitsPerPixel);
}

DWORD CRenderer::PickFormat(const CDisplayModeList& modes, const CDisplayMode* desktop, DWORD& width,
                            DWORD& height) const
{
    DWORD format = D3DFMT_UNKNOWN;
    // When windowed, the size may shrink to fit and the format is the desktop's.
    if (!settings.fullScreen && desktop)
    {
        // A window that would not stay inside the desktop shrinks to the largest size
        // that does.
        const std::pair<UINT, UINT> size = FittingWindowSize(width, height, windowSizes, room);
        width = size.first;
        height = size.second;
        return desktop->format;
    }
    const DWORD depth = static_cast<DWORD>(settings.colorMode);
    // In full screen the mode comes from the size and depth, else from 1024 x 768 at that depth,
    // else from the first listed mode's size. The format is that of the mode found, or the first
    // mode's when the last search fails; with no modes at all it stays D3DFMT_UNKNOWN.
    int index = modes.FindByDepth(width, height, depth, true);
    if (index < 0)
    {
        width = 1024;
        height = 768;
        index = modes.FindByDepth(width, height, depth, true);
    }
    if (index >= 0)
        format = modes.modes[index].format;
    else if (!modes.modes.empty())
    {
        width = modes.modes[0].width;
        height = modes.modes[0].height;
        index = modes.FindByDepth(width, height, depth, false);
        format = modes.modes[index < 1 ? 0 : index].format;
    }
    return format;
}

// The room is measured before ListWindowSizes reads it, and the probes are found before
// PickDefaultSize reads them. Width and height pass through PickColourMode and PickFormat, which
// may change them, and are written back with the format at the end.
void CRenderer::ChooseMode(const CDisplayModeList& modes)
{
    const CDisplayMode* desktop = modes.desktopIndex >= 0 ? &modes.modes[modes.desktopIndex] : nullptr;
    if (desktop)
        room = RoomOnDesktop(window, *desktop);
    ListWindowSizes(desktop);
    probes = FullScreenProbes(modes);

    // A saved full-screen size the display no longer offers is forgotten.
    if (settings.fullScreen && settings.width != 0 && settings.height != 0 &&
        modes.FindByDepth(static_cast<DWORD>(settings.width), static_cast<DWORD>(settings.height),
                          static_cast<DWORD>(settings.colorMode), false) < 0)
    {
        settings.width = 0;
        settings.height = 0;
        settings.colorMode = kColorModeAny;
    }

    // The grade drives the quality settings, so it is taken on every start, not only
    // when the size is chosen here: the saved options carry a size after the first run.
    settings.hardwareLevel = GetHardwareLevel(modes.adapter, d3d);
    // A zero width or height, from a first start or from the step above, asks for a default size.
    if (settings.width == 0 || settings.height == 0)
        PickDefaultSize(modes);

    DWORD width = static_cast<DWORD>(settings.width);
    DWORD height = static_cast<DWORD>(settings.height);
    PickColourMode(modes, desktop, width, height);
    const DWORD format = PickFormat(modes, desktop, width, height);
    settings.width = static_cast<int32_t>(width);
    settings.height = static_cast<int32_t>(height);
    settings.format = static_cast<int32_t>(format);
}

HRESULT CRenderer::ResetDevice()
{
    if (!device.IsValid() || !device->device)
        return D3DERR_INVALIDCALL;
    // Direct3D does not reset while default-pool resources exist, so they are released first. A
    // failed Reset returns before the cursor and viewports are touched.
    device->ReleaseDefaultPoolResources();
    HRESULT hr = device->Reset();
    if (FAILED(hr))
        return hr;

    // After the reset the hardware cursor is set again from the surface named CursorSurface.
    int cursor = device->FindSurface("CursorSurface");
    if (cursor < 0)
        LogText("Cursor surface not found!\n");
    else
        device->device->SetCursorProperties(0, 0, device->surfaces[cursor]->surface);

    // The viewports and projection follow the back-buffer size, which may have changed.
    ComputeViewports();
    device->SetViewport(&fullViewport);
    D3DXMatrixOrthoLH(&projection, kLogicalWidth, kLogicalHeight, kLogicalNear, kLogicalFar);

    LogText("Device Reset. Now");
    LogText(device->present.Windowed ? "Windowed" : "Fullscreen");
    LogInt(static_cast<int32_t>(device->present.BackBufferWidth));
    LogText("x");
    LogInt(static_cast<int32_t>(device->present.BackBufferHeight));
    LogInt(static_cast<int32_t>(device->present.BackBufferFormat));
    LogText("\n");
    return D3D_OK;
}

HRESULT CRenderer::Present()
{
    if (!device.IsValid() || !device->device)
        return D3DERR_INVALIDCALL;
    // A failed Present tries a reset at once; the caller still gets Present's own result.
    HRESULT hr = device->device->Present(nullptr, nullptr, window, nullptr);
    if (FAILED(hr))
        ResetDevice();
    return hr;
}

int CRenderer::SetVideoMode(int fullScreen, UINT width, UINT height, D3DFORMAT format)
{
    // Returns 0 without a device or a valid adapter, when the mode or window size is refused, or
    // when full screen fell back to a window; otherwise 1.
    if (!device.IsValid() || !device->device || device->adapter < 0 ||
        device->adapter >= static_cast<int>(device->adapters.size()))
        return 0;
    const CDisplayModeList& modes = *device->adapters[device->adapter];
    // The window state and size are taken before AskFullScreen or AskWindow change them, so that a
    // failed switch can go back to them.
    const bool wasWindow = device->present.Windowed != FALSE;
    const std::pair<UINT, UINT> window{screenWidth, screenHeight};
    if (fullScreen ? !AskFullScreen(modes, width, height, format) : !AskWindow(modes, width, height))
        return 0;
    // Only a failed reset into full screen, with a known desktop mode, falls back here; in every
    // other case the code goes on, and only a window is fitted to the desktop afterwards.
    if (FAILED(ResetDevice()) && fullScreen && modes.desktopIndex >= 0)
    {
        // Full screen the display did not give (no window manager to make the window
        // cover the screen): back to the window it was, or the one a first start opens.
        LogText("Full screen is not available here, playing in a window.\n");
        MeasureDesktop();
        UseWindowSize(wasWindow ? window : DefaultWindowSize());
        // The result of this second reset is not checked; the window is then fitted and the scale
        // follows its size.
        ResetDevice();
        FitWindowToDesktop();
        UpdateScale();
        return 0;
    }
    if (!fullScreen)
        FitWindowToDesktop();
    UpdateScale();
    return 1;
}

bool CRenderer::AskFullScreen(const CDisplayModeList& modes, UINT width, UINT height, D3DFORMAT format)
{
    // A listed full-screen mode is taken as asked; otherwise the mode FindFullScreen returns
    // supplies the size, and a -1 refuses the switch.
    if (device->IsModeListed(width, height, format, true))
    {
        modeWidth = width;
        modeHeight = height;
    }
    else
    {
        int index = modes.FindFullScreen(width, height, format, true);
        if (index < 0)
            return false;
        modeWidth = modes.modes[index].width;
        modeHeight = modes.modes[index].height;
    }
    // These lines only fill in fields; the caller, SetVideoMode, then calls ResetDevice.
    device->present.Windowed = FALSE;
    screenWidth = modeWidth;
    screenHeight = modeHeight;
    device->fullWidth = modeWidth;
    device->fullHeight = modeHeight;
    screenFormat = format;
    device->fullFormat = format;
    device->modeIndex = modes.Find(width, height, format, false);
    settings.format = static_cast<int32_t>(format);
    return true;
}

bool CRenderer::AskWindow(const CDisplayModeList& modes, UINT width, UINT height)
{
    if (modes.desktopIndex < 0 || windowSizes.empty())
        return false;
    // The size is an exact match if there is one; else the largest listed size that is no larger
    // either way; else the first. Example: asking 1024 x 700 of {640 x 480, 1024 x 768} gives 640
    // x 480, and asking 1280 x 1024 of {640 x 480, 800 x 600} gives 800 x 600.
    std::pair<UINT, UINT> size = windowSizes.front();
    auto exact = std::find(windowSizes.begin(), windowSizes.end(), std::make_pair(width, height));
    if (exact != windowSizes.end())
        size = *exact;
    else
        for (size_t i = windowSizes.size(); i-- > 0;)
            if (windowSizes[i].first <= width && windowSizes[i].second <= height)
            {
                size = windowSizes[i];
                break;
            }
    UseWindowSize(size);
    return true;
}

// Sets only the fields, with no reset; SetVideoMode and FitWindowToDesktop follow it with
// ResetDevice.
void CRenderer::UseWindowSize(std::pair<UINT, UINT> size)
{
    device->present.Windowed = TRUE;
    device->present.BackBufferWidth = size.first;
    device->present.BackBufferHeight = size.second;
    screenWidth = modeWidth = size.first;
    screenHeight = modeHeight = size.second;
}

std::pair<UINT, UINT> CRenderer::DefaultWindowSize() const
{
    if (windowSizes.empty())
        return kWindowSizes[0];
    // Grades above 1 start in the larger listed window when there is one; lower grades start in
    // 640 x 480.
    return (settings.hardwareLevel > 1 && windowSizes.size() >= 2) ? windowSizes[1] : windowSizes[0];
}

void CRenderer::FitWindowToDesktop()
{
    // Now that the window shows, its frame is known: a game that started in full screen
    // measured the desktop without one.
    MeasureDesktop();
    // Nothing changes in full screen or while the window still fits; otherwise the window shrinks
    // to the largest fitting size and the device is reset.
    if (!device->present.Windowed || windowSizes.empty())
        return;
    const std::pair<UINT, UINT> size = FittingWindowSize(screenWidth, screenHeight, windowSizes, room);
    if (size == std::make_pair(screenWidth, screenHeight))
        return;
    UseWindowSize(size);
    ResetDevice();
}

void CRenderer::UpdateScale()
{
    // The same values SetScreen derives, here for the current screen width.
    scaleX = kLogicalWidth / static_cast<float>(screenWidth);
    halfScaleX = scaleX * 0.5f;
    halfWidth = static_cast<float>(screenWidth / 2);
}

void CRenderer::MeasureDesktop()
{
    // Room and window sizes stay as they were without a device, a valid adapter or a known desktop
    // mode.
    if (!device.IsValid() || device->adapter < 0 || device->adapter >= static_cast<int>(device->adapters.size()))
        return;
    const CDisplayModeList& modes = *device->adapters[device->adapter];
    if (modes.desktopIndex < 0)
        return;
    room = RoomOnDesktop(window, modes.modes[modes.desktopIndex]);
    windowSizes = WindowSizesFor(room);
}

bool CRenderer::IsFullScreen() const { return device.IsValid() && !device->present.Windowed; }

void CRenderer::GetDisplayMode(int desktop, UINT* width, UINT* height, D3DFORMAT* format)
{
    // With `desktop` set, gives the device's full-screen width, height and format (zero and
    // D3DFMT_UNKNOWN without a device). Otherwise it gives the current screen size and the format
    // of the adapter's desktop mode, or of its first mode. Null pointers are skipped.
    if (desktop)
    {
        if (width)
            *width = device.IsValid() ? device->fullWidth : 0;
        if (height)
            *height = device.IsValid() ? device->fullHeight : 0;
        if (format)
            *format = device.IsValid() ? device->fullFormat : D3DFMT_UNKNOWN;
        return;
    }
    if (width)
        *width = screenWidth;
    if (height)
        *height = screenHeight;
    if (format)
    {
        *format = D3DFMT_UNKNOWN;
        if (device.IsValid() && device->adapter >= 0 && device->adapter < static_cast<int>(device->adapters.size()))
        {
            const CDisplayModeList& modes = *device->adapters[device->adapter];
            if (modes.desktopIndex >= 0)
                *format = static_cast<D3DFORMAT>(modes.modes[modes.desktopIndex].format);
            else if (!modes.modes.empty())
                *format = static_cast<D3DFORMAT>(modes.modes[0].format);
        }
    }
}

void CRenderer::BuildGammaRamp(float b, D3DGAMMARAMP* ramp)
{
    // k = (0.5 - b) * 10, so a brightness of 0.5 gives k = 0 and the straight ramp. Otherwise each
    // entry is 65535 * (e^(k x) - 1) / (e^k - 1), running from 0 at x = 0 to 65535 at x = 1.
    // Example: b = 0.4 gives k = 1 and about 24740 at x = 0.5, darker than the straight line; b =
    // 0.6 gives k = -1 and about 40790, brighter.
    const float k = (0.5f - b) * 10.0f;
    const float step = 1.0f / 255.0f;
    const float denominator = std::exp(k) - 1.0f;
    float x = 0.0f;
    for (int i = 0; i < 256; ++i)
    {
        float v;
        if (k == 0.0f)
            v = std::floor(65535.0f * x);
        else
        {
            float e = std::exp(k * x) - 1.0f;
            float scaled = 65535.0f * e;
            v = std::floor(scaled / denominator);
        }
        // x grows by repeated 1/255 steps, so the last entry can land a little off 1. The clamp
        // keeps entries in 0..65535, and a non-finite value from an overflowed exponential becomes
        // 0.
        WORD w = std::isfinite(v) ? static_cast<WORD>(std::clamp(v, 0.0f, 65535.0f)) : 0;
        ramp->red[i] = w;
        ramp->green[i] = w;
        ramp->blue[i] = w;
        x += step;
    }
}

void CRenderer::SetBrightness(float b)
{
    if (!device.IsValid() || !device->device)
        return;
    D3DGAMMARAMP ramp;
    BuildGammaRamp(b, &ramp);
    // D3DSGR_NO_CALIBRATION applies the ramp as built.
    device->device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
}

void CRenderer::SaveGammaRamp()
{
    if (device.IsValid() && device->device)
        device->device->GetGammaRamp(&savedGamma);
}

void CRenderer::RestoreGammaRamp()
{
    if (device.IsValid() && device->device)
        device->device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &savedGamma);
}

// ---------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------
void CRenderer::ClearBars()
{
    // Only a letterbox narrower than the screen has bars: the whole target is cleared black, then
    // drawing is held to the 4:3 area. Without bars the letterbox equals the full viewport already
    // set.
    if (letterbox.Width < screenWidth)
    {
        device->SetViewport(&fullViewport);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetViewport(&letterbox);
    }
}

bool CRenderer::BeginFrame(bool blackBackground, HRESULT* result)
{
    *result = D3D_OK;
    if (!device.IsValid() || !device->device)
    {
        *result = D3DERR_INVALIDCALL;
        return false;
    }
    // A lost device cannot be reset yet, so the frame is skipped and the loss reported. A device
    // ready for a reset, or one whose last reset failed, is reset here first.
    HRESULT hr = device->device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST)
    {
        *result = hr;
        return false;
    }
    // A reset that did not go through last time is tried again: until it does, the
    // shared buffers have no Direct3D objects and nothing can be drawn.
    if (hr == D3DERR_DEVICENOTRESET || device->resetPending)
    {
        if (FAILED(ResetDevice()))
        {
            *result = D3DERR_DEVICELOST;
            return false;
        }
    }
    // A failed BeginScene skips the frame with a D3D_OK result.
    if (FAILED(device->device->BeginScene()))
        return false;

    ClearBars();
    // The bars are cleared first. The picture area is then cleared to black on request, else to
    // clearColour, or only the depth is cleared when clearTarget is 0.
    if (blackBackground)
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    else if (clearTarget)
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColour, 1.0f, 0);
    else
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, clearColour, 1.0f, 0);

    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    CDevice& d = *device;
    // The alpha reference and function are set while alpha testing stays off, so draws that turn
    // the test on get a cut-off above 0x80. Blending defaults to ordinary source-alpha over.
    d.SetRenderState(D3DRS_ALPHAREF, 0x80);
    d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    SetModulatedStages(d);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d.SetRenderState(D3DRS_DITHERENABLE, 1);
    d.SetRenderState(D3DRS_ZWRITEENABLE, 1);

    // The shared buffers and vertex format are bound once per frame. The text set then sorts its
    // visible texts by pass for this frame's Draw calls; EndFrame ends that pass.
    d.SetIndices(indexBuffer, 0);
    d.SetStreamSource(vertexBuffer);
    d.SetVertexShader(kVertexFormat);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (texts.IsValid())
        texts->BeginFrame();
    return true;
}

void CRenderer::ZWriteOff()
{
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
}

void CRenderer::EndFrame()
{
    // The text set's frame ends before the scene does.
    if (texts.IsValid())
        texts->EndFrame();
    device->device->EndScene();
}

HRESULT CRenderer::LockPicture(DWORD vertexCount, DWORD indexCount, CVertex** vertices, uint16_t** indices)
{
    if (!device.IsValid() || !device->device)
        return D3DERR_INVALIDCALL;
    // Unlike BeginFrame this does not reset a lost device; it returns the error and locks nothing.
    HRESULT hr = device->device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICENOTRESET)
        return hr;
    if (!vertexBuffer.IsValid() || !indexBuffer.IsValid())
        return D3DERR_INVALIDCALL;
    // On success the locked runs start at the buffers' lockStart, which the caller's indices and
    // DrawPicture use; DrawPicture unlocks them.
    if (FAILED(LockRun(*vertexBuffer, *indexBuffer, vertexCount, indexCount, vertices, indices)))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT CRenderer::DrawPicture(CRefPtr<CTexture> picture, DWORD vertexCount, DWORD primitives)
{
    // Both buffers are unlocked before the draw reads them. A failed BeginScene ends with D3D_OK
    // and no picture.
    vertexBuffer->Unlock();
    indexBuffer->Unlock();
    if (FAILED(device->device->BeginScene()))
        return D3D_OK;
    ClearBars();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

    CDevice& d = *device;
    // Blending is off, so the picture is drawn opaque over a black clear.
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.SetRenderState(D3DRS_DITHERENABLE, 1);
    SetModulatedStages(d);

    d.SetIndices(indexBuffer, 0);
    d.SetStreamSource(vertexBuffer);
    d.SetVertexShader(kVertexFormat);
    d.SetTexture(0, picture);
    d.SetTransform(D3DTS_VIEW, &view);
    d.SetTransform(D3DTS_PROJECTION, &projection);

    d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, vertexBuffer->lockStart, vertexCount, indexBuffer->lockStart,
                           primitives);
    device->device->EndScene();
    return D3D_OK;
}

HRESULT CRenderer::DrawLoadingScreen(CRefPtr<CTexture> picture, float progress)
{
    CVertex* v = nullptr;
    uint16_t* i = nullptr;
    // Two quads: 8 vertices and 12 indices, drawn as 4 triangles.
    HRESULT hr = LockPicture(8, 12, &v, &i);
    if (FAILED(hr))
        return hr;

    const D3DCOLOR white = 0xFFFFFFFF;
    SetPictureQuad(v, white, 0.75f);
    // progress runs from 0 to 1. The bar's right edge and right u grow together, one texel per
    // unit, so the bar is revealed rather than stretched. Example: progress 0.5 gives right = -0.5
    // and uRight = 134 / 1024.
    const float right = kBarWidth * progress + kBarLeft;
    const float uRight = kBarU + kBarWidth * progress / 1024.0f;
    SetVertex(v[4], kBarLeft, kBarTop, white, kBarU, kBarVTop);
    SetVertex(v[5], right, kBarTop, white, uRight, kBarVTop);
    SetVertex(v[6], right, kBarBottom, white, uRight, kBarVBottom);
    SetVertex(v[7], kBarLeft, kBarBottom, white, kBarU, kBarVBottom);
    // Indices count from the start of the vertex run in the buffer; the bar's quad begins 4
    // vertices later.
    const DWORD s = vertexBuffer->lockStart;
    SetQuadIndices(i, s);
    SetQuadIndices(i + 6, s + 4);
    return DrawPicture(picture, 8, 4);
}

HRESULT CRenderer::PresentBlackFrame()
{
    if (!device.IsValid() || !device->device)
        return D3DERR_INVALIDCALL;
    // Clears everything to black, the letterbox bars included, and presents it.
    HRESULT hr = device->device->BeginScene();
    if (FAILED(hr))
        return hr;
    ClearBars();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->device->EndScene();
    return Present();
}

HRESULT CRenderer::DrawFadedPicture(CRefPtr<CTexture> picture, float level)
{
    CVertex* v = nullptr;
    uint16_t* i = nullptr;
    HRESULT hr = LockPicture(4, 6, &v, &i);
    if (FAILED(hr))
        return hr;

    // Out-of-range levels are held to black and unchanged, so that the grey never
    // spills into the neighbouring colour channels.
    level = std::clamp(level, 0.0f, 1.0f);
    // The grey scales all three colour channels of the texture, and alpha stays 0xFF. Example:
    // level 0.5 gives grey 127 and colour 0xFF7F7F7F. The quad shows the whole texture (vBottom
    // 1).
    const DWORD grey = static_cast<DWORD>(static_cast<int>(std::floor(level * 255.0f)));
    const D3DCOLOR colour = 0xFF000000u + grey * 0x10000u + grey * 0x100u + grey;
    SetPictureQuad(v, colour, 1.0f);
    SetQuadIndices(i, vertexBuffer->lockStart);
    return DrawPicture(picture, 4, 2);
}
