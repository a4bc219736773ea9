// The devices of the tests and benchmarks that draw with the real OpenGL backend, made by
// hand: every one starts from a test window and the graphics library's Direct3D object
// (GLTestWindow, which the device wrapper's screen in offscreen_device.h builds on), and
// the raw device's tests and benchmarks draw on a windowed device made there with its
// buffers bound (GLTestDevice).
#pragma once

#include "platform/d3d8.h"
#include "platform/d3dx8.h"
#include "platform/win32.h"
#include "platform/win32/sdl_window.h"
#include "tests/support/test_window.h"

namespace test_support {

// The Direct3D object of a loaded graphics library; null when it has none.
inline IDirect3D8* CreateDirect3D(HMODULE library)
{
    auto create = reinterpret_cast<PFN_Direct3DCreate8>(GetProcAddress(library, "Direct3DCreate8"));
    return create ? create(D3D_SDK_VERSION) : nullptr;
}

// The present parameters of a windowed `width` x `height` frame on `window`: an
// X8R8G8B8 back buffer, a 16-bit depth buffer and presents that do not wait.
inline D3DPRESENT_PARAMETERS WindowedPresentation(HWND window, UINT width, UINT height)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

// The graphics library loaded (on the offscreen video driver unless the run chose
// another), a game-style test window with a `width` x `height` client area and the
// library's Direct3D object. No library where there is no OpenGL at all; the object and
// the window go with it: the window alone, or with `freeAllWindows` every SDL window
// (between the cases of a test binary that makes raw devices).
class GLTestWindow
{
public:
    GLTestWindow(int width, int height) : library(LoadOffscreenGraphics())
    {
        if (!library)
            return;
        window = CreateTestWindow(width, height);
        d3d = CreateDirect3D(library);
    }

    ~GLTestWindow()
    {
        if (d3d)
            d3d->Release();
        if (freeAllWindows)
            platform::DestroyAllWindows();
        else if (window)
            DestroyWindow(window);
        // The library stays loaded (see LoadOffscreenGraphics).
    }

    GLTestWindow(const GLTestWindow&) = delete;
    GLTestWindow& operator=(const GLTestWindow&) = delete;

    bool Ready() const { return window && d3d; }

    const HMODULE library;
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    bool freeAllWindows = false;
};

// What a raw device is made with: its back buffer, the window it is made on, the units
// its orthographic projection spans, and the 32-byte vertices and 16-bit indices its
// managed buffers hold.
struct GLTestDeviceShape
{
    UINT width = 640, height = 480;
    int windowWidth = 640, windowHeight = 480;
    float viewWidth = 640.0f, viewHeight = 480.0f;
    UINT vertices = 64, indices = 96;
};

// A raw windowed device (WindowedPresentation) on a test window, drawing through the
// projection of its shape with no culling, stage 0 taking the vertex colour as its second
// argument, and its vertex and index buffers bound. Not Ready where the library, the
// window, the object, the device or a buffer could not be made; every SDL window goes
// with it.
class GLTestDevice : public GLTestWindow
{
public:
    explicit GLTestDevice(const GLTestDeviceShape& shape = GLTestDeviceShape())
        : GLTestWindow(shape.windowWidth, shape.windowHeight)
    {
        freeAllWindows = true;
        D3DPRESENT_PARAMETERS p = WindowedPresentation(window, shape.width, shape.height);
        if (!GLTestWindow::Ready() ||
            FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device)))
            return;
        D3DXMATRIX ortho;
        D3DXMatrixOrthoLH(&ortho, shape.viewWidth, shape.viewHeight, -1000, 1000);
        device->SetTransform(D3DTS_PROJECTION, &ortho);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->CreateVertexBuffer(shape.vertices * 32, D3DUSAGE_WRITEONLY, 0x242, D3DPOOL_MANAGED, &vb);
        device->CreateIndexBuffer(shape.indices * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
        device->SetStreamSource(0, vb, 32);
        device->SetIndices(ib, 0);
        device->SetVertexShader(0x242);
    }

    ~GLTestDevice()
    {
        if (ib)
            ib->Release();
        if (vb)
            vb->Release();
        if (device)
            device->Release();
    }

    bool Ready() const { return device && vb && ib; }

    // Stage 0 modulating the picture's alpha too, filtered linearly: the game's pictures.
    void FilterLinearly()
    {
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }

    IDirect3DDevice8* device = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
};

} // namespace test_support
