// The recording backend: memory-only resources, no drawing, every call recorded and
// counted; tests script failures, adapters, modes, caps, formats and device loss.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/d3d8/backends.h"
#include "platform/d3d8/common.h"

namespace platform {

// Every recorder starts with one adapter; tests can add adapters to `adapters` or change this one
// before creating a device.
D3DRecorder::D3DRecorder()
{
    adapters.push_back(DefaultAdapter());
}

// Builds the adapter the tests get unless they change it. It lists six 60 Hz modes, each of the
// three sizes in X8R8G8B8 and then in R5G6B5, so mode 1 is 640x480 R5G6B5. The desktop is 1024x768
// X8R8G8B8.
RecAdapter D3DRecorder::DefaultAdapter()
{
    RecAdapter a;
    std::snprintf(a.identifier.Driver, sizeof a.identifier.Driver, "%s", "recording");
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "%s", "Recording adapter");
    const UINT sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
    // Size first, then format: that order fixes the index EnumAdapterModes gives to each mode.
    for (auto& s : sizes)
        for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
            a.modes.push_back(D3DDISPLAYMODE{s[0], s[1], 60, f});
    a.desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    a.caps.DeviceType = D3DDEVTYPE_HAL;
    a.caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    a.caps.MaxTextureWidth = a.caps.MaxTextureHeight = 4096;
    a.caps.MaxVertexIndex = 65535;
    a.caps.MaxPrimitiveCount = 65535;
    a.caps.MaxTextureBlendStages = 8;
    a.caps.MaxSimultaneousTextures = 2;
    // Windowed devices accept only X8R8G8B8, while full screen also takes R5G6B5. CheckDeviceType
    // picks its list by the windowed flag.
    a.windowedFormats = {D3DFMT_X8R8G8B8};
    a.fullScreenFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    a.textureFormats = {D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
                        D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8,       D3DFMT_A8R3G3B2,
                        D3DFMT_X4R4G4B4, D3DFMT_L8,       D3DFMT_A8L8,     D3DFMT_A4L4};
    a.renderTargetFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    return a;
}

// Scripts `method` to return `result`. A later call replaces any script already set for that
// method, and its count starts over. With `times` of zero or less, the failure repeats until
// StopFailing.
void D3DRecorder::Fail(const std::string& method, HRESULT result, int times)
{
    m_failures[method] = Failure{result, times};
}

void D3DRecorder::StopFailing(const std::string& method)
{
    m_failures.erase(method);
}

// Every recorded call asks here for its result: D3D_OK when nothing is scripted. For example,
// after Fail("Present", E, 2) the first two calls return E. The second removes the entry, so the
// third returns D3D_OK.
HRESULT D3DRecorder::Scripted(const std::string& method)
{
    auto it = m_failures.find(method);
    if (it == m_failures.end())
        return D3D_OK;
    HRESULT result = it->second.result;
    // The count drops only when it is positive, so a count of zero or less never reaches zero and
    // the failure stays.
    if (it->second.times > 0 && --it->second.times == 0)
        m_failures.erase(it);
    return result;
}

// Counts recorded calls whose text starts with the method, "(" and `args`. Count("SetTexture", "")
// counts every SetTexture, and Count("SetTexture", "0") counts those for stage 0. The "(" keeps
// "Clear" from matching a longer method name.
int D3DRecorder::Count(const std::string& method, const std::string& args) const
{
    std::string prefix = method + "(" + args;
    int n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

} // namespace platform

namespace d3d8impl {
namespace {

using platform::D3DRecorder;
using platform::RecAdapter;

// Hex(255) gives "0xff". Sixteen bytes hold "0x", eight hex digits and the terminator.
std::string Hex(DWORD v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

// Formats one log entry. Call("Present") gives "Present()", and Call("Clear", 1, 2) gives
// "Clear(1, 2)". The fold writes ", " before every argument but the first, and enum values go out
// as numbers.
template <class... Args>
std::string Call(const char* method, const Args&... args)
{
    std::ostringstream out;
    out << method << "(";
    bool first = true;
    ((out << (first ? "" : ", ") << args, first = false), ...);
    out << ")";
    return out.str();
}

bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT f)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}

// A device that only stores state and checks arguments. Each method records its call text, then
// takes any scripted failure, then applies its own checks. So a scripted failure leaves the
// device's state as it was.
class RecDevice : public RefCounted<IDirect3DDevice8>
{
public:
    RecDevice(std::shared_ptr<D3DRecorder> rec, const D3DCAPS8& caps, const D3DPRESENT_PARAMETERS& params)
        : m_rec(std::move(rec)), m_caps(caps), m_params(params), m_link(std::make_shared<DeviceLink>())
    {
        // Viewport and states start out from the back buffer's size.
        m_states.SetDefaults(params.BackBufferWidth, params.BackBufferHeight);
        m_target = BackBufferTarget();
        // Resources made here share this link, so the link may outlive the device. The destructor
        // clears this pointer for that reason.
        m_link->states = &m_states;
        // A weak pointer, so resources destroyed after the recorder is gone record nothing and
        // touch nothing.
        std::weak_ptr<D3DRecorder> weak = m_rec;
        // Keeps the recorder's live counts in step with Created. Default-pool objects lower
        // liveDefault. Anything else, including an object that is neither a texture nor a buffer,
        // lowers liveManaged. Each also logs "Destroyed(default)" or "Destroyed(managed)".
        m_link->onDestroy = [weak](IDirect3DUnknown8* object) {
            auto rec = weak.lock();
            if (!rec)
                return;
            D3DPOOL pool = D3DPOOL_MANAGED;
            if (auto* t = dynamic_cast<MemTexture*>(object))
                pool = t->Pool();
            else if (auto* v = dynamic_cast<IDirect3DVertexBuffer8*>(object))
            {
                D3DVERTEXBUFFER_DESC d;
                v->GetDesc(&d);
                pool = d.Pool;
            }
            else if (auto* i = dynamic_cast<IDirect3DIndexBuffer8*>(object))
            {
                D3DINDEXBUFFER_DESC d;
                i->GetDesc(&d);
                pool = d.Pool;
            }
            (pool == D3DPOOL_DEFAULT ? rec->liveDefault : rec->liveManaged)--;
            rec->calls.push_back(Call("Destroyed", pool == D3DPOOL_DEFAULT ? "default" : "managed"));
        };
        // An identity ramp: i * 257 spreads 0..255 over 0..65535 (255 * 257 = 65535).
        for (auto& ramp : {&m_gamma.red, &m_gamma.green, &m_gamma.blue})
            for (int i = 0; i < 256; ++i)
                (*ramp)[i] = static_cast<WORD>(i * 257);
        ++m_rec->liveDevices;
    }

    // The device holds a reference to any texture it draws into (see Retarget), and gives it back
    // here.
    ~RecDevice() override
    {
        if (m_target.texture)
            m_target.texture->Release();
        m_link->states = nullptr;
        --m_rec->liveDevices;
    }

    // Logs every Release, including those that leave the device alive.
    DWORD Release() override
    {
        m_rec->calls.push_back("Device.Release()");
        return RefCounted<IDirect3DDevice8>::Release();
    }

    // Logs the call, then gives the scripted result for `method`. The log gets the entry even when
    // the call then fails.
    HRESULT Record(const std::string& call, const std::string& method)
    {
        m_rec->calls.push_back(call);
        return m_rec->Scripted(method);
    }

    // A scripted failure comes first. Otherwise the recorder's cooperativeLevel is returned, which
    // tests set to simulate device loss.
    HRESULT TestCooperativeLevel() override
    {
        HRESULT hr = Record(Call("TestCooperativeLevel"), "TestCooperativeLevel");
        return FAILED(hr) ? hr : m_rec->cooperativeLevel;
    }

    // A lost device refuses the reset with D3DERR_DEVICELOST and keeps its old parameters. On
    // success, the states return to their defaults and the cooperative level to D3D_OK.
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override
    {
        if (!p)
            return D3DERR_INVALIDCALL;
        HRESULT hr = Record(Call("Reset", p->BackBufferWidth, p->BackBufferHeight, p->BackBufferFormat,
                                 p->Windowed, Hex(p->FullScreen_PresentationInterval)),
                            "Reset");
        if (FAILED(hr))
            return hr;
        if (m_rec->cooperativeLevel == D3DERR_DEVICELOST)
            return D3DERR_DEVICELOST;
        Retarget(BackBufferTarget()); // the device lets go of the texture it drew into
        // With strictReset, a reset while the link still counts default-pool resources fails. By
        // then the device has already dropped its target texture.
        if (m_rec->strictReset && m_link->liveDefault > 0)
            return D3DERR_INVALIDCALL;
        m_params = *p;
        // A second retarget, now sized from the new back buffer.
        Retarget(BackBufferTarget());
        m_states.SetDefaults(p->BackBufferWidth, p->BackBufferHeight);
        m_rec->cooperativeLevel = D3D_OK;
        return D3D_OK;
    }

    // Only the recorder's cooperative level decides whether a present reports device loss.
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override
    {
        HRESULT hr = Record(Call("Present"), "Present");
        if (FAILED(hr))
            return hr;
        return m_rec->cooperativeLevel == D3DERR_DEVICELOST ? D3DERR_DEVICELOST : D3D_OK;
    }

    HRESULT BeginScene() override
    {
        HRESULT hr = Record(Call("BeginScene"), "BeginScene");
        if (FAILED(hr))
            return hr;
        // Scenes don't nest: a second BeginScene before EndScene is refused and the scene stays
        // open.
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = true;
        return D3D_OK;
    }

    HRESULT EndScene() override
    {
        HRESULT hr = Record(Call("EndScene"), "EndScene");
        if (FAILED(hr))
            return hr;
        if (!m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = false;
        return D3D_OK;
    }

    // Nothing is drawn, so a clear is only recorded and gets its scripted result.
    HRESULT Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override
    {
        return Record(Call("Clear", count, flags, Hex(colour), z, stencil), "Clear");
    }

    HRESULT SetViewport(const D3DVIEWPORT8* v) override
    {
        if (!v)
            return D3DERR_INVALIDCALL;
        // The viewport is stored only when no failure is scripted.
        HRESULT hr = Record(Call("SetViewport", v->X, v->Y, v->Width, v->Height, v->MinZ, v->MaxZ), "SetViewport");
        if (SUCCEEDED(hr))
            m_states.viewport = *v;
        return hr;
    }

    // Reads are not recorded, so they never show in `calls` or in Count.
    HRESULT GetViewport(D3DVIEWPORT8* v) override { return m_states.GetViewport(v); }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override
    {
        HRESULT hr = Record(Call("SetTransform", state), "SetTransform");
        return FAILED(hr) ? hr : m_states.SetTransform(state, m);
    }

    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override
    {
        return m_states.GetTransform(state, m);
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        HRESULT hr = Record(Call("SetRenderState", state, value), "SetRenderState");
        return FAILED(hr) ? hr : m_states.SetRenderState(state, value);
    }

    // Unlike GetViewport and GetTransform, this read is recorded and can be scripted to fail.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        HRESULT hr = Record(Call("GetRenderState", state), "GetRenderState");
        return FAILED(hr) ? hr : m_states.GetRenderState(state, value);
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        HRESULT hr = Record(Call("SetTextureStageState", stage, type, value), "SetTextureStageState");
        return FAILED(hr) ? hr : m_states.SetStageState(stage, type, value);
    }

    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        HRESULT hr = Record(Call("GetTextureStageState", stage, type), "GetTextureStageState");
        return FAILED(hr) ? hr : m_states.GetStageState(stage, type, value);
    }

    // The stage is checked only after the call is logged. The pointer is stored as given, with no
    // reference taken here.
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        HRESULT hr = Record(Call("SetTexture", stage, texture ? "texture" : "none"), "SetTexture");
        if (FAILED(hr))
            return hr;
        if (stage >= kD3DStageCount)
            return D3DERR_INVALIDCALL;
        m_states.textures[stage] = texture;
        return D3D_OK;
    }

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override
    {
        HRESULT hr = Record(Call("SetStreamSource", stream, buffer ? "buffer" : "none", stride), "SetStreamSource");
        if (FAILED(hr))
            return hr;
        // Only stream 0 is accepted.
        if (stream != 0)
            return D3DERR_INVALIDCALL;
        m_states.stream = buffer;
        m_states.streamStride = stride;
        return D3D_OK;
    }

    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT base) override
    {
        HRESULT hr = Record(Call("SetIndices", buffer ? "buffer" : "none", base), "SetIndices");
        if (FAILED(hr))
            return hr;
        m_states.indices = buffer;
        m_states.baseVertexIndex = base;
        return D3D_OK;
    }

    HRESULT SetVertexShader(DWORD fvf) override
    {
        HRESULT hr = Record(Call("SetVertexShader", Hex(fvf)), "SetVertexShader");
        if (SUCCEEDED(hr))
            m_states.fvf = fvf;
        return hr;
    }

    // Draws are refused outside a scene and then checked against the bound state by ValidateDraw.
    // The index count it works out is not used.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount) override
    {
        HRESULT hr = Record(Call("DrawIndexedPrimitive", type, minIndex, vertexCount, startIndex, primitiveCount),
                            "DrawIndexedPrimitive");
        if (FAILED(hr))
            return hr;
        if (!m_inScene)
            return D3DERR_INVALIDCALL;
        UINT indexCount = 0;
        return ValidateDraw(m_states, type, startIndex, primitiveCount, &indexCount);
    }

    HRESULT GetDeviceCaps(D3DCAPS8* caps) override
    {
        HRESULT hr = Record(Call("GetDeviceCaps"), "GetDeviceCaps");
        if (FAILED(hr))
            return hr;
        if (!caps)
            return D3DERR_INVALIDCALL;
        *caps = m_caps;
        return D3D_OK;
    }

    // Any pool other than D3DPOOL_DEFAULT counts as managed, matching the onDestroy hook.
    void Created(D3DPOOL pool) { (pool == D3DPOOL_DEFAULT ? m_rec->liveDefault : m_rec->liveManaged)++; }

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** out) override
    {
        HRESULT hr = Record(Call("CreateVertexBuffer", length, Hex(usage), Hex(fvf), pool), "CreateVertexBuffer");
        if (FAILED(hr))
            return hr;
        // A zero-length buffer is refused, and so is an index format other than 16 or 32 bits.
        if (!out || length == 0)
            return D3DERR_INVALIDCALL;
        *out = new MemVertexBuffer(m_link, length, usage, fvf, pool);
        Created(pool);
        return D3D_OK;
    }

    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** out) override
    {
        HRESULT hr = Record(Call("CreateIndexBuffer", length, Hex(usage), format, pool), "CreateIndexBuffer");
        if (FAILED(hr))
            return hr;
        if (!out || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
            return D3DERR_INVALIDCALL;
        *out = new MemIndexBuffer(m_link, length, usage, format, pool);
        Created(pool);
        return D3D_OK;
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** out) override
    {
        HRESULT hr = Record(Call("CreateTexture", width, height, levels, Hex(usage), format, pool), "CreateTexture");
        if (FAILED(hr))
            return hr;
        // A render target's failures can be scripted apart from the other textures'.
        if (usage & D3DUSAGE_RENDERTARGET)
            hr = m_rec->Scripted("CreateTexture.RenderTarget");
        if (FAILED(hr))
            return hr;
        // D3DBytesPerPixel of zero marks a format the memory textures can't hold. A render target
        // must be in the default pool.
        if (!out || width == 0 || height == 0 || D3DBytesPerPixel(format) == 0 ||
            ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT))
            return D3DERR_INVALIDCALL;
        *out = new MemTexture(m_link, width, height, levels, usage, format, pool);
        Created(pool);
        return D3D_OK;
    }

    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out) override
    {
        HRESULT hr = Record(Call("CreateImageSurface", width, height, format), "CreateImageSurface");
        if (FAILED(hr))
            return hr;
        // Image surfaces are not passed to Created, so they don't change the live counts.
        if (!out || width == 0 || height == 0 || D3DBytesPerPixel(format) == 0)
            return D3DERR_INVALIDCALL;
        *out = new MemSurface(width, height, format);
        return D3D_OK;
    }

    // The names the log uses for a surface. A null surface is "none". A surface that is not a
    // TargetSurface is "image". A texture level is "texture".
    static const char* SurfaceName(IDirect3DSurface8* surface)
    {
        auto* t = dynamic_cast<TargetSurface*>(surface);
        if (!surface)
            return "none";
        if (!t)
            return "image";
        switch (t->kind)
        {
        case TargetSurface::Kind::BackBuffer:
            return "backbuffer";
        case TargetSurface::Kind::Depth:
            return "depth";
        case TargetSurface::Kind::TextureLevel:
            break;
        }
        return "texture";
    }

    // A null texture means the back buffer. It has a depth buffer only when the parameters ask for
    // an automatic one.
    DrawTarget BackBufferTarget() const
    {
        return DrawTarget{nullptr, m_params.EnableAutoDepthStencil != FALSE, m_params.BackBufferWidth,
                          m_params.BackBufferHeight};
    }

    // The device holds the texture it draws into; the viewport becomes the whole target.
    void Retarget(const DrawTarget& next)
    {
        // The new texture gains its reference before the old one is released. Retargeting onto the
        // same texture therefore never drops its count to zero in between.
        if (next.texture)
            next.texture->AddRef();
        if (m_target.texture)
            m_target.texture->Release();
        m_target = next;
        m_states.viewport = D3DVIEWPORT8{0, 0, next.width, next.height, 0.0f, 1.0f};
    }

    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override
    {
        HRESULT hr = Record(Call("SetRenderTarget", SurfaceName(target), SurfaceName(depth)), "SetRenderTarget");
        if (FAILED(hr))
            return hr;
        // ChooseDrawTarget sees the current target and the back buffer size. The target and
        // viewport change only when it succeeds.
        DrawTarget next;
        hr = ChooseDrawTarget(target, depth, m_target, m_params.BackBufferWidth, m_params.BackBufferHeight, next);
        if (SUCCEEDED(hr))
            Retarget(next);
        return hr;
    }

    HRESULT GetRenderTarget(IDirect3DSurface8** out) override
    {
        const HRESULT hr = Record(Call("GetRenderTarget"), "GetRenderTarget");
        return FAILED(hr) ? hr : CurrentTargetSurface(m_target, m_params, out);
    }

    HRESULT GetDepthStencilSurface(IDirect3DSurface8** out) override
    {
        const HRESULT hr = Record(Call("GetDepthStencilSurface"), "GetDepthStencilSurface");
        return FAILED(hr) ? hr : AutoDepthSurface(m_params, out);
    }

    // A null cursor image is refused after the call is logged.
    HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* image) override
    {
        HRESULT hr = Record(Call("SetCursorProperties", x, y, image ? "surface" : "none"), "SetCursorProperties");
        if (FAILED(hr))
            return hr;
        return image ? D3D_OK : D3DERR_INVALIDCALL;
    }

    // Not scriptable: the call is logged and the previous setting returned.
    BOOL ShowCursor(BOOL show) override
    {
        m_rec->calls.push_back(Call("ShowCursor", show));
        BOOL was = m_cursorShown;
        m_cursorShown = show;
        return was;
    }

    void SetCursorPosition(int x, int y, DWORD flags) override
    {
        m_rec->calls.push_back(Call("SetCursorPosition", x, y, flags));
    }

    // A null ramp is logged but leaves the stored ramp unchanged. GetGammaRamp then returns the
    // identity ramp or the last one set.
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override
    {
        m_rec->calls.push_back(Call("SetGammaRamp", flags));
        if (ramp)
            m_gamma = *ramp;
    }

    void GetGammaRamp(D3DGAMMARAMP* ramp) override
    {
        m_rec->calls.push_back(Call("GetGammaRamp"));
        if (ramp)
            *ramp = m_gamma;
    }

private:
    std::shared_ptr<D3DRecorder> m_rec;
    // The adapter's caps as they were at CreateDevice. Later changes to the adapter don't reach
    // this device.
    D3DCAPS8 m_caps;
    D3DPRESENT_PARAMETERS m_params;
    std::shared_ptr<DeviceLink> m_link;
    StateTables m_states;
    // Holds a reference to its texture, if it has one (see Retarget).
    DrawTarget m_target;
    D3DGAMMARAMP m_gamma;
    bool m_inScene = false;
    BOOL m_cursorShown = FALSE;
};

// The factory object. It answers adapter, mode, format and caps queries from the recorder's
// adapter list, which tests edit, and creates RecDevice objects that share the recorder.
class RecDirect3D : public RefCounted<IDirect3D8>
{
public:
    explicit RecDirect3D(std::shared_ptr<D3DRecorder> rec) : m_rec(std::move(rec)) {}

    HRESULT Record(const std::string& call, const std::string& method)
    {
        m_rec->calls.push_back(call);
        return m_rec->Scripted(method);
    }

    // Null for an adapter index past the end of the list. Each query then fails with its own
    // error.
    const RecAdapter* Adapter(UINT adapter) const
    {
        return adapter < m_rec->adapters.size() ? &m_rec->adapters[adapter] : nullptr;
    }

    // Not scriptable: the count is always the size of the adapter list.
    UINT GetAdapterCount() override
    {
        m_rec->calls.push_back(Call("GetAdapterCount"));
        return static_cast<UINT>(m_rec->adapters.size());
    }

    // The call is logged and scripted before the adapter is looked up. identifierFails lets a test
    // fail this query for one adapter alone.
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* out) override
    {
        HRESULT hr = Record(Call("GetAdapterIdentifier", adapter, flags), "GetAdapterIdentifier");
        const RecAdapter* a = Adapter(adapter);
        if (FAILED(hr))
            return hr;
        if (!a || !out || a->identifierFails)
            return D3DERR_INVALIDCALL;
        *out = a->identifier;
        return D3D_OK;
    }

    // An unknown adapter has zero modes rather than an error.
    UINT GetAdapterModeCount(UINT adapter) override
    {
        m_rec->calls.push_back(Call("GetAdapterModeCount", adapter));
        const RecAdapter* a = Adapter(adapter);
        return a ? static_cast<UINT>(a->modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        HRESULT hr = Record(Call("EnumAdapterModes", adapter, mode), "EnumAdapterModes");
        const RecAdapter* a = Adapter(adapter);
        if (FAILED(hr))
            return hr;
        if (!a || !out || mode >= a->modes.size())
            return D3DERR_INVALIDCALL;
        *out = a->modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override
    {
        HRESULT hr = Record(Call("GetAdapterDisplayMode", adapter), "GetAdapterDisplayMode");
        const RecAdapter* a = Adapter(adapter);
        if (FAILED(hr))
            return hr;
        // desktopFails makes this adapter's display mode query fail on its own.
        if (!a || !out || a->desktopFails)
            return D3DERR_INVALIDCALL;
        *out = a->desktop;
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT backBuffer,
                            BOOL windowed) override
    {
        HRESULT hr = Record(Call("CheckDeviceType", adapter, display, backBuffer, windowed), "CheckDeviceType");
        const RecAdapter* a = Adapter(adapter);
        if (FAILED(hr))
            return hr;
        // The display and back buffer formats must match. The windowed flag then picks which list
        // must contain the format.
        if (!a || display != backBuffer)
            return D3DERR_NOTAVAILABLE;
        return Contains(windowed ? a->windowedFormats : a->fullScreenFormats, display) ? D3D_OK
                                                                                        : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE type, D3DFORMAT check) override
    {
        HRESULT hr = Record(Call("CheckDeviceFormat", adapter, adapterFormat, Hex(usage), type, check),
                            "CheckDeviceFormat");
        const RecAdapter* a = Adapter(adapter);
        if (FAILED(hr))
            return hr;
        // Only the usage and the checked format decide the result. The adapter format and resource
        // type appear only in the log.
        if (!a)
            return D3DERR_INVALIDCALL;
        // A render target usage is checked against renderTargetFormats alone, whatever
        // textureFormats holds.
        if (usage & D3DUSAGE_RENDERTARGET)
            return Contains(a->renderTargetFormats, check) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return Contains(a->textureFormats, check) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS8* caps) override
    {
        HRESULT hr = Record(Call("GetDeviceCaps", adapter), "GetDeviceCaps");
        const RecAdapter* a = Adapter(adapter);
        if (FAILED(hr))
            return hr;
        if (!a || !caps || a->capsFail)
            return D3DERR_INVALIDCALL;
        *caps = a->caps;
        // The copy carries the ordinal asked for. The adapter's stored caps are left unchanged.
        caps->AdapterOrdinal = adapter;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** out) override
    {
        HRESULT hr = Record(Call("CreateDevice", adapter, Hex(flags)), "CreateDevice");
        const RecAdapter* a = Adapter(adapter);
        if (FAILED(hr))
            return hr;
        // The device copies the adapter's caps and the parameters, so later changes to either
        // don't reach it.
        if (!a || !params || !out)
            return D3DERR_INVALIDCALL;
        *out = new RecDevice(m_rec, a->caps, *params);
        return D3D_OK;
    }

private:
    std::shared_ptr<D3DRecorder> m_rec;
};

} // namespace

// Each call makes a new factory. Every factory, and each device it creates, logs into the same
// recorder.
IDirect3D8* CreateRecordingDirect3D(std::shared_ptr<platform::D3DRecorder> recorder)
{
    return new RecDirect3D(std::move(recorder));
}

} // namespace d3d8impl
