// The GL backend's Direct3D object: adapters are SDL's displays, modes SDL's, and a
// device needs OpenGL 2.1 compatibility with BGRA colour arrays.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d8/backends.h"
#include "platform/d3d8/common.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/gl/gl_funcs.h"
#include "platform/d3d8/gl/gl_texture.h"
#include "platform/win32/sdl_window.h"

namespace d3d8impl {
namespace {

// The format is chosen from the byte count alone. Any 4-byte format becomes X8R8G8B8 and any
// 3-byte format R8G8B8. A 2-byte format becomes R5G6B5 only for packed 565 and X1R5G5B5 otherwise.
// Any other size gives UNKNOWN, which Modes drops and Desktop replaces.
D3DFORMAT FormatOfSdl(Uint32 sdlFormat)
{
    switch (SDL_BYTESPERPIXEL(sdlFormat))
    {
    case 4:
        return D3DFMT_X8R8G8B8;
    case 3:
        return D3DFMT_R8G8B8;
    case 2:
        return SDL_PIXELTYPE(sdlFormat) == SDL_PIXELTYPE_PACKED16 && SDL_PIXELLAYOUT(sdlFormat) == SDL_PACKEDLAYOUT_565
                   ? D3DFMT_R5G6B5
                   : D3DFMT_X1R5G5B5;
    default:
        return D3DFMT_UNKNOWN;
    }
}

class GLDirect3D : public RefCounted<IDirect3D8>
{
public:
    // SDL video start-up is recorded here; if it fails, GetAdapterCount reports zero, so every
    // call that checks the adapter returns D3DERR_INVALIDCALL. The destructor quits the subsystem
    // only when this object started it.
    GLDirect3D() { m_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }
    ~GLDirect3D() override
    {
        if (m_videoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The desktop mode first, then SDL's list without zero-size or unknown-format entries.
    std::vector<D3DDISPLAYMODE> Modes(UINT adapter)
    {
        // The list is rebuilt from SDL on every call, so the mode count and each indexed mode
        // match only while SDL's list stays the same. Duplicates are not removed.
        std::vector<D3DDISPLAYMODE> modes;
        D3DDISPLAYMODE desktop;
        // The desktop mode is always index 0 when it can be read, so it may appear again later if
        // SDL also lists it.
        if (SUCCEEDED(Desktop(adapter, &desktop)))
            modes.push_back(desktop);
        // SDL gives a negative count on error or for a bad display, so the loop then adds nothing;
        // an out-of-range adapter yields an empty list.
        int n = SDL_GetNumDisplayModes(static_cast<int>(adapter));
        for (int i = 0; i < n; ++i)
        {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(static_cast<int>(adapter), i, &m) != 0 || m.w <= 0 || m.h <= 0)
                continue;
            D3DFORMAT f = FormatOfSdl(m.format);
            if (f == D3DFMT_UNKNOWN)
                continue;
            modes.push_back(D3DDISPLAYMODE{static_cast<UINT>(m.w), static_cast<UINT>(m.h),
                                           static_cast<UINT>(m.refresh_rate), f});
        }
        return modes;
    }

    HRESULT Desktop(UINT adapter, D3DDISPLAYMODE* out)
    {
        SDL_DisplayMode m;
        // The adapter is checked before the cast to int. A 1920x1080 desktop at 60 Hz in a 4-byte
        // format comes out as 1920, 1080, 60, X8R8G8B8.
        if (adapter >= GetAdapterCount() || SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &m) != 0 ||
            m.w <= 0 || m.h <= 0)
            return D3DERR_INVALIDCALL;
        D3DFORMAT f = FormatOfSdl(m.format);
        *out = D3DDISPLAYMODE{static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate),
                              f == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : f};
        return D3D_OK;
    }

    UINT GetAdapterCount() override
    {
        // A negative count from SDL on error is reported as zero adapters.
        int n = m_videoStarted ? SDL_GetNumVideoDisplays() : 0;
        return n > 0 ? static_cast<UINT>(n) : 0;
    }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* out) override
    {
        if (!out || adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        *out = D3DADAPTER_IDENTIFIER8{};
        std::snprintf(out->Driver, sizeof out->Driver, "%s", "OpenGL");
        const char* name = SDL_GetDisplayName(static_cast<int>(adapter));
        std::snprintf(out->Description, sizeof out->Description, "%s", name ? name : "Display");
        return D3D_OK;
    }

    // The count includes the desktop entry that Modes puts first.
    UINT GetAdapterModeCount(UINT adapter) override { return static_cast<UINT>(Modes(adapter).size()); }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        std::vector<D3DDISPLAYMODE> modes = Modes(adapter);
        if (!out || mode >= modes.size())
            return D3DERR_INVALIDCALL;
        *out = modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override
    {
        return out ? Desktop(adapter, out) : D3DERR_INVALIDCALL;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT backBuffer, BOOL windowed) override
    {
        // The display and back buffer formats must match. A windowed device must also match the
        // desktop format, while full screen accepts any format in the mode list.
        if (display != backBuffer)
            return D3DERR_NOTAVAILABLE;
        if (windowed)
        {
            D3DDISPLAYMODE desktop;
            return SUCCEEDED(Desktop(adapter, &desktop)) && desktop.Format == display ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        for (const D3DDISPLAYMODE& m : Modes(adapter))
            if (m.Format == display)
                return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE type,
                              D3DFORMAT check) override
    {
        if (adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        // Render targets and surfaces accept R8G8B8 or the D3D8 enum range from X8R8G8B8 to
        // X1R5G5B5, which also holds R5G6B5 but not A8R8G8B8. Other resources pass whenever
        // D3DBytesPerPixel gives a non-zero size.
        if ((usage & D3DUSAGE_RENDERTARGET) || type == D3DRTYPE_SURFACE)
            return check == D3DFMT_R8G8B8 || (check >= D3DFMT_X8R8G8B8 && check <= D3DFMT_X1R5G5B5)
                       ? D3D_OK
                       : D3DERR_NOTAVAILABLE;
        return D3DBytesPerPixel(check) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS8* caps) override
    {
        if (!caps || adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        FillCaps(caps, adapter);
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND window, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** out) override
    {
        if (!params || !out || adapter >= GetAdapterCount() || params->BackBufferWidth == 0 ||
            params->BackBufferHeight == 0)
            return D3DERR_INVALIDCALL;
        // At least one vertex processing flag must be given; which one is not used further here.
        if (!(flags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING)))
            return D3DERR_INVALIDCALL;
        // hDeviceWindow takes precedence over the focus window. It is written back before the
        // device is made, so the caller sees the window actually used.
        HWND target = params->hDeviceWindow ? params->hDeviceWindow : window;
        SDL_Window* sdlWindow = platform::SdlWindowOf(target);
        if (!sdlWindow)
            return D3DERR_NOTAVAILABLE;
        // Full screen that does not cover the screen is refused, as a display without the
        // mode would refuse it.
        if (!platform::SetBackBufferMode(target, static_cast<int>(params->BackBufferWidth),
                                         static_cast<int>(params->BackBufferHeight), !params->Windowed))
            return D3DERR_NOTAVAILABLE;
        SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
        if (!context)
        {
            LayerLog(std::string("OpenGL context refused: ") + SDL_GetError() + "\n");
            return D3DERR_NOTAVAILABLE;
        }
        // The context must be current before gl.Load and glGetString, or the version and
        // extensions would not describe this context.
        SDL_GL_MakeCurrent(sdlWindow, context);
        int major = 0, minor = 0;
        const char* version = nullptr;
        if (gl.Load())
            version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
        // "major.minor" is folded into one number: "2.1 Mesa" gives 21 and passes, "2.0" gives 20
        // and fails, "4.6" gives 46.
        bool usable = version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && major * 10 + minor >= 21;
        const char* extensions = usable ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        // Before 3.2, BGRA colour arrays come from an extension. A colour plus an alpha
        // times another colour (D3DTOP_MODULATEALPHA_ADDCOLOR) takes a combiner of three
        // sources, which every Mesa driver offers.
        usable = extensions && std::strstr(extensions, "GL_ATI_texture_env_combine3");
        // Extensions stays null when the version check failed, so the combine3 test above also
        // keeps that failure. As an example, a 3.0 context (30) still needs a BGRA extension,
        // while 3.3 (33) does not.
        if (usable && major * 10 + minor < 32)
            usable = std::strstr(extensions, "GL_EXT_vertex_array_bgra") ||
                     std::strstr(extensions, "GL_ARB_vertex_array_bgra");
        if (!usable)
        {
            LayerLog("OpenGL 2.1 with texture combiners of three sources and BGRA colour arrays is needed\n");
            // The context is released on refusal; on success it passes to the device made by
            // CreateGLDevice.
            SDL_GL_DeleteContext(context);
            return D3DERR_NOTAVAILABLE;
        }
        params->hDeviceWindow = target;
        *out = CreateGLDevice(target, sdlWindow, context, *params);
        return D3D_OK;
    }

private:
    bool m_videoStarted = false;
};

} // namespace

// The whole structure is zeroed first, so every cap not set below reports nothing. The adapter
// ordinal is copied without being checked.
void FillCaps(D3DCAPS8* caps, UINT adapter)
{
    *caps = D3DCAPS8{};
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = adapter;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->StencilCaps = 0;
    caps->MaxTextureWidth = caps->MaxTextureHeight = 8192;
    // Indices and primitive counts are capped at 65535, the range of a 16-bit index.
    caps->MaxVertexIndex = 65535;
    caps->MaxPrimitiveCount = 65535;
    // Two blend stages and two textures are reported.
    caps->MaxTextureBlendStages = 2;
    caps->MaxSimultaneousTextures = 2;
}

IDirect3D8* CreateGLDirect3D()
{
    // Each call makes a separate object, and each one starts SDL video on its own.
    return new GLDirect3D();
}

} // namespace d3d8impl
