// The device wrapper: creation, reset with re-creation of default-pool resources, state
// caches and the resource lists.
#include "render/Device.h"

#include <cstdio>
#include <cstring>

#include "engine/Log.h"
#include "platform/d3d8/backend.h"
#include "platform/d3dx8.h"
#include "platform/win32.h"

// Every cache entry starts as kStateUnknown, so the first cached SetRenderState or
// SetTextureStageState of each entry reaches the device instead of matching a stale value. No
// object counts as bound. Init then fills the adapter lists.
CDevice::CDevice(IDirect3D8* direct3D, int adapterIndex)
    : d3d(nullptr), adapterCount(0), adapter(0), device(nullptr), modeIndex(-1), present{}, fullWidth(0),
      fullHeight(0), fullFormat(D3DFMT_UNKNOWN), maxVertexIndex(0), maxPrimitiveCount(0), boundStream(nullptr),
      boundIndices(nullptr), resetPending(false)
{
    for (auto& t : boundTexture)
        t = nullptr;
    for (auto& stage : stageState)
        for (DWORD& v : stage)
            v = kStateUnknown;
    for (DWORD& v : renderState)
        v = kStateUnknown;
    // With no adapter, Init leaves `adapters` empty, and Create, GetDesktopFormat and IsModeListed
    // then fail for want of an adapter.
    Init(direct3D, adapterIndex);
}

// Teardown runs only when Create succeeded. It unbinds everything from the Direct3D device before
// its Release, then empties the lists, which drops this object's handles to every wrapper.
CDevice::~CDevice()
{
    LogText("Device destruction.\n");
    if (device)
    {
        // Going back to the back buffer uses the held back-buffer and depth surfaces, so it must
        // come before ReleaseBackBufferSurfaces lets them go.
        SetRenderTarget(CRefPtr<CTexture>());
        ReleaseBackBufferSurfaces();
        for (DWORD stage = 0; stage < kD3DStageCount; ++stage)
            device->SetTexture(stage, nullptr);
        device->SetStreamSource(0, nullptr, 32);
        device->SetIndices(nullptr, 0);
        device->Release();
        device = nullptr;
    }
    // The lists are emptied only after the device is released, so no wrapper's objects are still
    // bound when the handles drop.
    adapterMessages.clear();
    errors.clear();
    surfaces.clear();
    textures.clear();
    indexBuffers.clear();
    vertexBuffers.clear();
    adapters.clear();
}

// The adapter count is 0 when d3d is null. Example: adapterIndex 2 with 2 adapters logs a message
// and clamps adapter to 1.
int CDevice::Init(IDirect3D8* direct3D, int adapterIndex)
{
    d3d = direct3D;
    adapter = adapterIndex;
    adapterCount = d3d ? static_cast<int>(d3d->GetAdapterCount()) : 0;
    if (adapter >= adapterCount)
    {
        char message[128];
        std::snprintf(message, sizeof message, "Adapter Number %d too high! (Must be less then %d).", adapterIndex,
                      adapterCount);
        adapterMessages.push_back(message);
        adapter = adapterCount - 1;
    }
    if (adapterCount < 1)
        return 0;
    // The list is rebuilt, not appended to, so calling Init again gives one CDisplayModeList per
    // adapter and never duplicates.
    adapters.clear();
    for (int i = 0; i < adapterCount; ++i)
        adapters.push_back(MakeRef<CDisplayModeList>(d3d, static_cast<UINT>(i)));
    // Until Create picks a mode, the current mode is the chosen adapter's desktop mode.
    modeIndex = adapters[adapter]->desktopIndex;
    return adapterCount;
}

// Only the cached pointers are forgotten; the device is not told. After this, the next SetTexture,
// SetStreamSource or SetIndices of any object is sent, even the one bound before.
void CDevice::ClearBoundObjects()
{
    for (auto& t : boundTexture)
        t = nullptr;
    boundStream = nullptr;
    boundIndices = nullptr;
}

// Looks the requested mode up in the adapter's list, fills the present parameters, and gives the
// window the full-screen style before CreateDevice. Hardware vertex processing is tried first,
// then software. On success it records the mode, device, present parameters and caps, and refills
// the caches from the new device.
HRESULT CDevice::Create(UINT width, UINT height, D3DFORMAT format, bool fullScreen, bool vsync, HWND window,
                        D3DFORMAT depthStencilFormat, UINT backBufferCount, D3DMULTISAMPLE_TYPE multiSample,
                        D3DSWAPEFFECT swapEffect, DWORD flags)
{
    if (adapter < 0 || adapter >= static_cast<int>(adapters.size()))
        return D3DERR_NOTAVAILABLE;
    const CDisplayModeList& modes = *adapters[adapter];
    int index = fullScreen ? modes.FindFullScreen(width, height, format, false)
                           : modes.FindWindowed(width, height, format, true);
    if (index < 0)
        return D3DERR_NOTAVAILABLE;
    // Reset takes the full-screen back-buffer size and format from these three fields, not from
    // `present`.
    fullWidth = width;
    fullHeight = height;
    fullFormat = format;

    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = format;
    p.BackBufferCount = backBufferCount;
    p.MultiSampleType = multiSample;
    p.SwapEffect = swapEffect;
    p.hDeviceWindow = window;
    p.Windowed = fullScreen ? FALSE : TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = depthStencilFormat;
    p.Flags = flags;
    p.FullScreen_RefreshRateInHz = 0;
    // Only a full-screen device without vsync is created with the immediate interval; a windowed
    // device is always created with the default one.
    p.FullScreen_PresentationInterval =
        (fullScreen && !vsync) ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;

    // The style is kept so that a failed creation can put the window back as it was.
    LONG oldStyle = GetWindowLongA(window, GWL_STYLE);
    if (fullScreen)
        SetWindowLongA(window, GWL_STYLE, kFullScreenStyle);

    IDirect3DDevice8* made = nullptr;
    HRESULT hr = d3d->CreateDevice(static_cast<UINT>(adapter), D3DDEVTYPE_HAL, window,
                                   D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &made);
    // Only when the hardware vertex processing attempt fails: same parameters, software vertex
    // processing.
    if (FAILED(hr))
        hr = d3d->CreateDevice(static_cast<UINT>(adapter), D3DDEVTYPE_HAL, window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made);
    if (FAILED(hr))
    {
        errors.push_back("Unable to create device!");
        if (fullScreen)
            SetWindowLongA(window, GWL_STYLE, oldStyle);
        return hr;
    }
    modeIndex = index;
    device = made;
    // `present` records the immediate interval for any vsync-off request, even a windowed one.
    // Reset uses the default interval for a windowed reset and then restores this kept value.
    if (!vsync)
        p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    present = p;
    D3DCAPS8 caps{};
    device->GetDeviceCaps(&caps);
    maxVertexIndex = caps.MaxVertexIndex;
    maxPrimitiveCount = caps.MaxPrimitiveCount;
    // The bound pointers are forgotten, then the caches are read from the new device, so the
    // cached sets compare against what the device really holds.
    ClearBoundObjects();
    SaveStageStates();
    SaveRenderStates();
    return D3D_OK;
}

// Default-pool objects must be released before a Direct3D device reset. Managed and system-memory
// ones are kept, and the wrappers stay in the lists for Reset to re-create.
void CDevice::ReleaseDefaultPoolResources()
{
    // The device resets to its back buffer; the surfaces of it held go first.
    SetRenderTarget(CRefPtr<CTexture>());
    // Emptied even when the switch back failed, so after the reset draws are taken to go to the
    // back buffer.
    renderTarget.Reset();
    ReleaseBackBufferSurfaces();
    ClearBoundObjects();
    for (auto& vb : vertexBuffers)
        if (vb->pool == D3DPOOL_DEFAULT)
            vb->ReleaseBuffer();
    for (auto& ib : indexBuffers)
        if (ib->pool == D3DPOOL_DEFAULT)
            ib->ReleaseBuffer();
    // A texture whose object is already gone is skipped.
    for (auto& t : textures)
        if (t->texture && t->desc.Pool == D3DPOOL_DEFAULT)
            t->ReleaseTexture();
}

// Works on a copy of `present`, which is overwritten only after a successful device reset. A
// failure therefore leaves the stored parameters intact for the next attempt.
HRESULT CDevice::Reset()
{
    if (!device)
        return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS p = present;
    // A windowed reset is sent the default interval. The stored interval is put back into
    // `present` afterwards, so a vsync-off choice survives windowed resets.
    DWORD keptInterval = present.FullScreen_PresentationInterval;
    HWND window = p.hDeviceWindow;
    // A windowed back buffer takes the desktop's current format, which may have changed while the
    // device was lost. If it cannot be read, the stored format is kept.
    if (p.Windowed)
    {
        D3DFORMAT desktop;
        if (SUCCEEDED(GetDesktopFormat(&desktop)))
            p.BackBufferFormat = desktop;
        else
            LogText("GetWindowModeFormat Error!\n");
        SetWindowLongA(window, GWL_STYLE, kWindowedStyle);
        UpdateWindow(window);
        p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    }
    else
    {
        // A full-screen reset always goes back to the size and format recorded by Create.
        p.BackBufferWidth = fullWidth;
        p.BackBufferHeight = fullHeight;
        p.BackBufferFormat = fullFormat;
        SetWindowLongA(window, GWL_STYLE, kFullScreenStyle);
    }

    // One attempt per call: while the device stays lost the caller keeps its message
    // loop running and tries again on a later frame.
    HRESULT hr = device->Reset(&p);
    if (FAILED(hr))
    {
        char message[96];
        std::snprintf(message, sizeof message, "Device Reset failed! (0x%08x)\n", static_cast<unsigned>(hr));
        LogText(message);
        // While this stays set, the caller is expected to call Reset again on a later frame.
        // Nothing is re-created after a failed attempt.
        resetPending = true;
        return hr;
    }
    resetPending = false;
    p.FullScreen_PresentationInterval = keptInterval;
    present = p;

    if (p.Windowed)
    {
        // The first call sets the width one pixel wider, so the second is always a real size
        // change. The third grows the window by its frame. Example: w=640, h=480, window 640×480
        // and client 624×441 give extra 16×39, so the window becomes 656×519 and the client
        // 640×480.
        int w = static_cast<int>(p.BackBufferWidth), h = static_cast<int>(p.BackBufferHeight);
        // The window keeps its place on the desktop; only its size follows the mode.
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, w + 1, h, SWP_SHOWWINDOW | SWP_NOMOVE);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, w, h, SWP_SHOWWINDOW | SWP_NOMOVE);
        RECT client{}, frame{};
        GetClientRect(window, &client);
        GetWindowRect(window, &frame);
        int extraW = (frame.right - frame.left) - (client.right - client.left);
        int extraH = (frame.bottom - frame.top) - (client.bottom - client.top);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, w + extraW, h + extraH, SWP_SHOWWINDOW | SWP_NOMOVE);
        UpdateWindow(window);
    }

    // Each default-pool buffer and texture is re-created in list order. A failure is recorded in
    // `errors` with its list index and the loop goes on, so one bad resource does not stop the
    // others.
    char message[96];
    for (size_t i = 0; i < vertexBuffers.size(); ++i)
        if (vertexBuffers[i]->pool == D3DPOOL_DEFAULT && FAILED(vertexBuffers[i]->Recreate(device)))
        {
            std::snprintf(message, sizeof message, "Unable to recreate Vertex Buffer %d", static_cast<int>(i));
            errors.push_back(message);
        }
    for (size_t i = 0; i < indexBuffers.size(); ++i)
        if (indexBuffers[i]->pool == D3DPOOL_DEFAULT && FAILED(indexBuffers[i]->Recreate(device)))
        {
            std::snprintf(message, sizeof message, "Unable to recreate Index Buffer %d", static_cast<int>(i));
            errors.push_back(message);
        }
    for (size_t i = 0; i < textures.size(); ++i)
    {
        if (textures[i]->desc.Pool != D3DPOOL_DEFAULT)
            continue;
        std::string name = textures[i]->name; // a failed re-creation empties it
        if (FAILED(textures[i]->Recreate(device)))
        {
            std::string text = "Unable to recreate Texture " + std::to_string(i) + " \"" + name + "\"";
            errors.push_back(text);
            LogText((text + "\n").c_str());
        }
    }

    // The reset returned the device to default states. The cached values are pushed back, then
    // read again, so each cache holds what the device accepted.
    RestoreStageStates();
    SaveStageStates();
    RestoreRenderStates();
    SaveRenderStates();
    return D3D_OK;
}

// The format of the current adapter's desktop mode, from its mode list. `out` is left untouched
// when there is no adapter or no desktop mode.
HRESULT CDevice::GetDesktopFormat(D3DFORMAT* out)
{
    if (adapter < 0 || adapter >= static_cast<int>(adapters.size()) || adapters[adapter]->desktopIndex < 0)
        return D3DERR_NOTAVAILABLE;
    *out = static_cast<D3DFORMAT>(adapters[adapter]->modes[adapters[adapter]->desktopIndex].format);
    return D3D_OK;
}

// The same search Create makes for that kind of mode, so a true result means Create will not fail
// at its mode lookup.
bool CDevice::IsModeListed(UINT width, UINT height, D3DFORMAT format, bool fullScreen)
{
    if (adapter < 0 || adapter >= static_cast<int>(adapters.size()))
        return false;
    const CDisplayModeList& modes = *adapters[adapter];
    int index = fullScreen ? modes.FindFullScreen(width, height, format, false)
                           : modes.FindWindowed(width, height, format, false);
    return index >= 0;
}

// ---------------------------------------------------------------------------------
// Cached bindings
// ---------------------------------------------------------------------------------
HRESULT CDevice::SetTexture(DWORD stage, CRefPtr<CTexture> texture)
{
    // The cache holds the raw Direct3D object, so two handles to one texture count as the same
    // binding. After a failed set the entry is null, so a later set of the same texture is tried
    // again.
    if (!device || stage >= kD3DStageCount)
        return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture8* t = texture.IsValid() ? texture->texture : nullptr;
    if (boundTexture[stage] == t)
        return D3D_OK;
    HRESULT hr = device->SetTexture(stage, t);
    boundTexture[stage] = FAILED(hr) ? nullptr : t;
    return hr;
}

// Stream 0 only; the stride comes from the buffer.
HRESULT CDevice::SetStreamSource(CRefPtr<CVertexBuffer> buffer)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    IDirect3DVertexBuffer8* b = buffer.IsValid() ? buffer->buffer : nullptr;
    if (boundStream == b)
        return D3D_OK;
    HRESULT hr = device->SetStreamSource(0, b, buffer.IsValid() ? buffer->stride : 32);
    boundStream = FAILED(hr) ? nullptr : b;
    return hr;
}

HRESULT CDevice::SetIndices(CRefPtr<CIndexBuffer> buffer, UINT baseVertexIndex)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    IDirect3DIndexBuffer8* b = buffer.IsValid() ? buffer->buffer : nullptr;
    if (boundIndices == b)
        return D3D_OK;
    HRESULT hr = device->SetIndices(b, baseVertexIndex);
    boundIndices = FAILED(hr) ? nullptr : b;
    return hr;
}

// Leaving the back buffer the first time, it fetches and holds the back-buffer and depth surfaces,
// so that an empty handle can restore both later. A texture target is set with no depth surface.
HRESULT CDevice::SetRenderTarget(CRefPtr<CTexture> target)
{
    if (!device || (target.IsValid() && !target->texture))
        return D3DERR_INVALIDCALL;
    if (!target.IsValid())
    {
        // Already drawing into the back buffer: nothing to do.
        if (!renderTarget.IsValid())
            return D3D_OK;
        HRESULT hr = device->SetRenderTarget(backBufferSurface, depthSurface);
        if (FAILED(hr))
            return hr;
        // The texture being left is marked rewritten as well, unless warming up.
        if (!warmingUp)
            renderTarget->Rewritten();
        renderTarget.Reset();
        return D3D_OK;
    }
    if (!backBufferSurface)
    {
        HRESULT hr = device->GetRenderTarget(&backBufferSurface);
        if (FAILED(hr))
        {
            backBufferSurface = nullptr;
            return hr;
        }
        // A device without a depth surface holds null, and going back restores the back buffer
        // alone.
        if (FAILED(device->GetDepthStencilSurface(&depthSurface)))
            depthSurface = nullptr;
    }
    IDirect3DSurface8* level = nullptr;
    HRESULT hr = target->texture->GetSurfaceLevel(0, &level);
    if (FAILED(hr))
        return hr;
    hr = device->SetRenderTarget(level, nullptr);
    // The device holds the level while it is the target, so this reference is let go at once.
    level->Release();
    if (FAILED(hr))
        return hr;
    // A warm-up writes no pixel: the targets' pixels stay those their drawers left.
    if (renderTarget.IsValid() && !warmingUp)
        renderTarget->Rewritten();
    renderTarget = target;
    if (!warmingUp)
        target->Rewritten();
    return D3D_OK;
}

// Balances the surfaces fetched by SetRenderTarget. Both pointers are cleared so that the next
// switch to a texture fetches them again.
void CDevice::ReleaseBackBufferSurfaces()
{
    if (backBufferSurface)
        backBufferSurface->Release();
    if (depthSurface)
        depthSurface->Release();
    backBufferSurface = depthSurface = nullptr;
}

// ---------------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------------
CRefPtr<CVertexBuffer> CDevice::CreateVertexBuffer(DWORD count, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    // The vertex size comes from the FVF. A buffer joins `vertexBuffers`, and so Reset's
    // re-creation, only when it was made.
    CRefPtr<CVertexBuffer> vb = MakeRef<CVertexBuffer>();
    if (FAILED(vb->Create(device, count, D3DXGetFVFVertexSize(fvf), usage, fvf, pool)))
        return CRefPtr<CVertexBuffer>();
    vertexBuffers.push_back(vb);
    return vb;
}

CRefPtr<CIndexBuffer> CDevice::CreateIndexBuffer(DWORD count, D3DFORMAT format, DWORD usage, D3DPOOL pool)
{
    CRefPtr<CIndexBuffer> ib = MakeRef<CIndexBuffer>();
    if (FAILED(ib->Create(device, count, format, usage, pool)))
        return CRefPtr<CIndexBuffer>();
    indexBuffers.push_back(ib);
    return ib;
}

// Surfaces are listed for look-up by name only. Neither ReleaseDefaultPoolResources nor Reset
// touches them.
CRefPtr<CSurface> CDevice::CreateSurface(const std::string& name, UINT width, UINT height, D3DFORMAT format)
{
    CRefPtr<CSurface> s = MakeRef<CSurface>();
    if (FAILED(s->Create(device, name, width, height, format)))
        return CRefPtr<CSurface>();
    surfaces.push_back(s);
    return s;
}

CRefPtr<CTexture> CDevice::MakeTexture(const std::string& file, const std::string& name, UINT levels, DWORD usage,
                                       D3DPOOL pool, D3DFORMAT format)
{
    CRefPtr<CTexture> t = MakeRef<CTexture>();
    if (FAILED(t->LoadFromFile(device, file, name, levels, usage, pool, format)))
        return CRefPtr<CTexture>();
    textures.push_back(t);
    return t;
}

CRefPtr<CTexture> CDevice::CreateTexture(const std::string& name, UINT width, UINT height, UINT levels,
                                         DWORD usage, D3DPOOL pool, D3DFORMAT format)
{
    CRefPtr<CTexture> t = MakeRef<CTexture>();
    if (FAILED(t->CreateBlank(device, name, width, height, levels, usage, pool, format)))
        return CRefPtr<CTexture>();
    textures.push_back(t);
    return t;
}

CRefPtr<CTexture> CDevice::CreateWindowSizedTexture(const std::string& name, UINT width, UINT height)
{
    CRefPtr<CTexture> t = MakeRef<CTexture>();
    if (FAILED(t->CreateWindowSized(device, name, width, height)))
        return CRefPtr<CTexture>();
    textures.push_back(t);
    return t;
}

CRefPtr<CTexture> CDevice::CreateRenderTexture(const std::string& name, UINT width, UINT height)
{
    CRefPtr<CTexture> t = MakeRef<CTexture>();
    if (FAILED(t->CreateRenderTarget(device, name, width, height)))
        return CRefPtr<CTexture>();
    textures.push_back(t);
    return t;
}

// Candidates are tried in order, so the list runs from most to least wanted. Each is checked for
// the HAL device against the back-buffer format of `present`.
D3DFORMAT CDevice::ChooseTextureFormat(std::vector<D3DFORMAT> candidates)
{
    if (!d3d || adapter < 0)
        return D3DFMT_UNKNOWN;
    for (D3DFORMAT f : candidates)
        if (SUCCEEDED(d3d->CheckDeviceFormat(static_cast<UINT>(adapter), D3DDEVTYPE_HAL, present.BackBufferFormat, 0,
                                             D3DRTYPE_TEXTURE, f)))
            return f;
    return D3DFMT_UNKNOWN;
}

CRefPtr<CTexture> CDevice::LoadTextureChooseFormat(const std::string& file, const std::string& name,
                                                   std::vector<D3DFORMAT> candidates, UINT levels, DWORD usage,
                                                   D3DPOOL pool)
{
    return MakeTexture(file, name, levels, usage, pool, ChooseTextureFormat(std::move(candidates)));
}

CRefPtr<CTexture> CDevice::CreateTextureChooseFormat(const std::string& name, UINT width, UINT height,
                                                     std::vector<D3DFORMAT> candidates, UINT levels, DWORD usage,
                                                     D3DPOOL pool)
{
    return CreateTexture(name, width, height, levels, usage, pool, ChooseTextureFormat(std::move(candidates)));
}

CRefPtr<CTexture> CDevice::LoadTextureWithAlphaFiles(const std::string& colourFile, const std::string& name,
                                                     std::vector<D3DFORMAT> candidates, DWORD usage, D3DPOOL pool)
{
    D3DFORMAT format = ChooseTextureFormat(std::move(candidates));
    CRefPtr<CTexture> t = MakeRef<CTexture>();
    if (FAILED(t->LoadWithAlpha(device, colourFile, name, usage, pool, format)))
        return CRefPtr<CTexture>();
    textures.push_back(t);
    return t;
}

CRefPtr<CTexture> CDevice::LoadTextureWithAlpha(const std::string& colourFile, const std::string& name,
                                                bool preferLuminance, DWORD usage, D3DPOOL pool)
{
    // Both orders start with A8R8G8B8. Example: if it is refused and A8L8 is accepted,
    // preferLuminance gets A8L8, while the other order first tries A1R5G5B5, A4R4G4B4 and
    // A8R3G3B2.
    std::vector<D3DFORMAT> candidates =
        preferLuminance ? std::vector<D3DFORMAT>{D3DFMT_A8R8G8B8, D3DFMT_A8L8, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2,
                                                 D3DFMT_A4L4, D3DFMT_A1R5G5B5}
                        : std::vector<D3DFORMAT>{D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2,
                                                 D3DFMT_A8L8, D3DFMT_A4L4};
    return LoadTextureWithAlphaFiles(colourFile, name, std::move(candidates), usage, pool);
}

// A linear search; the first texture made with that name wins over later duplicates.
int CDevice::FindTexture(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

CRefPtr<CTexture> CDevice::GetTextureByName(const char* name) const
{
    int i = FindTexture(name);
    return i < 0 ? CRefPtr<CTexture>() : textures[i];
}

CRefPtr<CTexture> CDevice::GetTextureByNameStr(const std::string& name) const
{
    return GetTextureByName(name.c_str());
}

// An out-of-range index is ignored. Erasing shifts every later texture down by one, so indices
// from FindTexture are stale after a removal.
void CDevice::RemoveTextureAt(int index)
{
    if (index < 0 || index >= static_cast<int>(textures.size()))
        return;
    textures.erase(textures.begin() + index);
}

int CDevice::FindSurface(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < surfaces.size(); ++i)
        if (surfaces[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------------
// Save and restore of the caches
// ---------------------------------------------------------------------------------
void CDevice::SaveStageStates()
{
    // Texture-stage state types start at 1 in Direct3D 8, so slot 0 of each stage is never read. A
    // failed read marks the entry unknown.
    if (!device)
        return;
    for (DWORD stage = 0; stage < kD3DStageCount; ++stage)
        for (DWORD type = 1; type < kD3DStageStateCount; ++type)
        {
            DWORD v;
            stageState[stage][type] =
                SUCCEEDED(device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &v))
                    ? v
                    : kStateUnknown;
        }
}

void CDevice::RestoreStageStates()
{
    if (!device)
        return;
    for (DWORD stage = 0; stage < kD3DStageCount; ++stage)
        for (DWORD type = 1; type < kD3DStageStateCount; ++type)
            device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), stageState[stage][type]);
}

// Only these two ranges are read. A failed read leaves the entry as it was, unlike
// SaveStageStates, which marks it unknown.
void CDevice::SaveRenderStates()
{
    if (!device)
        return;
    auto save = [this](DWORD state) {
        DWORD v;
        if (SUCCEEDED(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &v)))
            renderState[state] = v;
    };
    for (DWORD s = 7; s <= 60; ++s)
        save(s);
    for (DWORD s = 128; s <= 173; ++s)
        save(s);
}

void CDevice::RestoreRenderStates()
{
    if (!device)
        return;
    // Only the states in kD3DDefinedRenderStates are written back, each with its cached value.
    for (DWORD s : kD3DDefinedRenderStates)
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s), renderState[s]);
}

// This and the two forwards below do nothing before Create.
void CDevice::ScreenLoading()
{
    if (device)
        platform::ScreenLoading(device);
}

void CDevice::ScreenOver()
{
    if (device)
        platform::ScreenOver(device);
}

// The flag changes only when the platform layer accepts the switch. On false it keeps its old
// value.
bool CDevice::WarmUp(bool on)
{
    if (!device || !platform::WarmUp(device, on))
        return false;
    warmingUp = on;
    return true;
}

void CDevice::MarkStatistics(const char* what)
{
    if (device)
        platform::MarkStatistics(device, what);
}
