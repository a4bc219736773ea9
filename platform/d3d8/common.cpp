// Memory-held resources and state tables shared by both Direct3D backends.
#include "platform/d3d8/common.h"

#include <algorithm>
#include <cstring>

namespace d3d8impl {

// Counts how many times the larger side can be halved before it reaches 1, plus one for the top
// level: 256 x 64 halves 8 times (256 to 1), so 9 levels. The smaller side does not matter, and a
// 0 x 0 or 1 x 1 size gives 1.
UINT FullChainLevels(UINT width, UINT height)
{
    UINT size = width > height ? width : height;
    UINT levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// Every render-state entry is zeroed first, so any state not named below starts at 0.
void StateTables::SetDefaults(UINT backBufferWidth, UINT backBufferHeight)
{
    for (DWORD& v : render)
        v = 0;
    render[D3DRS_ZENABLE] = 1;
    render[D3DRS_FILLMODE] = 3;
    render[D3DRS_SHADEMODE] = 2;
    render[D3DRS_ZWRITEENABLE] = 1;
    render[D3DRS_ALPHATESTENABLE] = 0;
    render[D3DRS_LASTPIXEL] = 1;
    render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    render[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    render[D3DRS_CULLMODE] = D3DCULL_CCW;
    render[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    render[D3DRS_ALPHAREF] = 0;
    render[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    render[D3DRS_ALPHABLENDENABLE] = 0;
    render[D3DRS_LIGHTING] = 1;
    render[D3DRS_CLIPPING] = 1;
    render[D3DRS_COLORVERTEX] = 1;
    render[D3DRS_STENCILMASK] = 0xffffffffu;
    render[D3DRS_STENCILWRITEMASK] = 0xffffffffu;
    render[D3DRS_COLORWRITEENABLE] = 0xf;
    render[D3DRS_BLENDOP] = 1;

    // Each stage's table is zeroed too; a stage's texture-coordinate index is its own number, so
    // stage 1 reads coordinate set 1.
    for (DWORD s = 0; s < kD3DStageCount; ++s)
    {
        for (DWORD& v : stage[s])
            v = 0;
        stage[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        stage[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        stage[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
        stage[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        stage[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        stage[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        stage[s][D3DTSS_TEXCOORDINDEX] = s;
        stage[s][D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        stage[s][D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        stage[s][D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        stage[s][D3DTSS_MINFILTER] = D3DTEXF_POINT;
        stage[s][D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        textures[s] = nullptr;
    }
    // World, view and projection all start as the identity, with no transform applied.
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    world = view = projection = identity;
    // The viewport covers the whole back buffer, with depth from 0 to 1.
    viewport = D3DVIEWPORT8{0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
    stream = nullptr;
    streamStride = 0;
    indices = nullptr;
    baseVertexIndex = 0;
    fvf = 0;
}

// Only world, view and projection have a slot. Every other transform type gets null, which
// SetTransform and GetTransform turn into D3DERR_INVALIDCALL.
D3DMATRIX* StateTables::Transform(D3DTRANSFORMSTATETYPE state)
{
    switch (state)
    {
    case D3DTS_WORLD:
        return &world;
    case D3DTS_VIEW:
        return &view;
    case D3DTS_PROJECTION:
        return &projection;
    }
    return nullptr;
}

HRESULT StateTables::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m)
{
    D3DMATRIX* target = Transform(state);
    if (!target || !m)
        return D3DERR_INVALIDCALL;
    *target = *m;
    return D3D_OK;
}

HRESULT StateTables::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m)
{
    D3DMATRIX* source = Transform(state);
    if (!source || !m)
        return D3DERR_INVALIDCALL;
    *m = *source;
    return D3D_OK;
}

HRESULT StateTables::GetViewport(D3DVIEWPORT8* v) const
{
    if (!v)
        return D3DERR_INVALIDCALL;
    *v = viewport;
    return D3D_OK;
}

HRESULT StateTables::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // The count check comes first, so the table is written only for numbers inside it, and only
    // when the number is also a defined state.
    if (state >= kD3DRenderStateCount || !D3DIsRenderStateDefined(state))
        return D3DERR_INVALIDCALL;
    render[state] = value;
    return D3D_OK;
}

HRESULT StateTables::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const
{
    if (!value || state >= kD3DRenderStateCount || !D3DIsRenderStateDefined(state))
        return D3DERR_INVALIDCALL;
    *value = render[state];
    return D3D_OK;
}

HRESULT StateTables::SetStageState(DWORD stageNumber, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // Type 0 is refused. A valid type runs from 1 to kD3DStageStateCount - 1 and indexes the
    // stage's row directly.
    if (stageNumber >= kD3DStageCount || type < 1 || type >= kD3DStageStateCount)
        return D3DERR_INVALIDCALL;
    stage[stageNumber][type] = value;
    return D3D_OK;
}

HRESULT StateTables::GetStageState(DWORD stageNumber, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const
{
    if (!value || stageNumber >= kD3DStageCount || type < 1 || type >= kD3DStageStateCount)
        return D3DERR_INVALIDCALL;
    *value = stage[stageNumber][type];
    return D3D_OK;
}

// Clears every table slot that still points at the dying object, so a later draw or Get never
// reaches it. With the device gone (states null) only the hook runs.
void DeviceLink::Unbind(IDirect3DUnknown8* object)
{
    if (states)
    {
        for (auto& t : states->textures)
            if (t == object)
                t = nullptr;
        if (states->stream == object)
            states->stream = nullptr;
        if (states->indices == object)
            states->indices = nullptr;
    }
    if (onDestroy)
        onDestroy(object);
}

// Any pool other than D3DPOOL_DEFAULT counts as managed, system memory included. A resource made
// without a link counts nowhere.
static void CountLive(DeviceLink* link, D3DPOOL pool, int delta)
{
    if (!link)
        return;
    if (pool == D3DPOOL_DEFAULT)
        link->liveDefault += delta;
    else
        link->liveManaged += delta;
}

// ---------------------------------------------------------------------------------
MemTexture::MemTexture(std::shared_ptr<DeviceLink> link, UINT width, UINT height, UINT levels, DWORD usage,
                       D3DFORMAT format, D3DPOOL pool, bool holdBits)
    : m_link(std::move(link)), m_usage(usage), m_format(format), m_pool(pool)
{
    // Zero levels asks for the full chain. For 64 x 16 that is 7 levels: 64x16, 32x8, 16x4, 8x2,
    // 4x1, 2x1 and 1x1.
    if (levels == 0)
        levels = FullChainLevels(width, height);
    UINT bpp = D3DBytesPerPixel(format);
    UINT w = width, h = height;
    for (UINT i = 0; i < levels; ++i)
    {
        Level l;
        l.width = w;
        l.height = h;
        // Rows are packed tight with no padding, so a level's size is always pitch times height.
        l.pitch = w * bpp;
        // Without holdBits the level's bits stay empty. LockRect then allocates them on the first
        // lock.
        if (holdBits)
            l.bits.assign(static_cast<size_t>(l.pitch) * h, 0);
        l.locked = false;
        m_levels.push_back(std::move(l));
        // Each side halves on its own and stops at 1, which keeps a non-square chain going until
        // the larger side is 1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    CountLive(m_link.get(), m_pool, +1);
}

MemTexture::~MemTexture()
{
    // The live count drops before Unbind, and Unbind clears the device's slots that point at this
    // texture.
    CountLive(m_link.get(), m_pool, -1);
    if (m_link)
        m_link->Unbind(this);
}

HRESULT MemTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= m_levels.size() || !desc)
        return D3DERR_INVALIDCALL;
    const Level& l = m_levels[level];
    desc->Format = m_format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    // Size comes from pitch and height, so it is the same whether the bits are held or were
    // dropped.
    desc->Size = l.pitch * l.height;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = l.width;
    desc->Height = l.height;
    return D3D_OK;
}

HRESULT MemTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (level >= m_levels.size() || !locked)
        return D3DERR_INVALIDCALL;
    Level& l = m_levels[level];
    // A level can be locked only once at a time. Other levels of the same texture can still be
    // locked alongside it.
    if (l.locked)
        return D3DERR_INVALIDCALL;
    UINT x = 0, y = 0;
    if (rect)
    {
        // Right and bottom are exclusive, and an empty or inverted rectangle fails. On a 4 x 4
        // level, {1,1,3,3} is accepted and {0,0,5,4} is refused.
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(l.width) ||
            rect->bottom > static_cast<LONG>(l.height) || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        x = static_cast<UINT>(rect->left);
        y = static_cast<UINT>(rect->top);
    }
    // Each lock sets this anew, so an earlier read-only lock does not carry over.
    l.readOnly = (flags & D3DLOCK_READONLY) != 0;
    // Empty bits mean the level was dropped or never held. They are zero-filled first so that
    // OnRestore always has a full-size buffer to fill.
    if (l.bits.empty())
    {
        l.bits.assign(static_cast<size_t>(l.pitch) * l.height, 0);
        OnRestore(level, l);
    }
    l.locked = true;
    locked->Pitch = static_cast<INT>(l.pitch);
    // Pitch stays the full row pitch. With pitch 256, 4 bytes per pixel and a rectangle at left 3,
    // top 2, pBits is 2*256 + 3*4 = 524 bytes into the level.
    locked->pBits = l.bits.data() + static_cast<size_t>(y) * l.pitch + x * D3DBytesPerPixel(m_format);
    return D3D_OK;
}

void MemTexture::DropLevel(UINT level)
{
    // Swapping with an empty vector gives the memory back, not just the size. The level number is
    // not checked here, so callers must pass one that exists.
    std::vector<BYTE>().swap(m_levels[level].bits);
}

HRESULT MemTexture::UnlockRect(UINT level)
{
    // Unlocking a level that is not locked fails, and OnUnlock is not called.
    if (level >= m_levels.size() || !m_levels[level].locked)
        return D3DERR_INVALIDCALL;
    m_levels[level].locked = false;
    // The lock flag is cleared before the hook runs, so the backend sees the level as unlocked.
    OnUnlock(level);
    return D3D_OK;
}

HRESULT MemTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    if (level >= m_levels.size() || !surface)
        return D3DERR_INVALIDCALL;
    *surface = new TargetSurface(this, level);
    return D3D_OK;
}

// ---------------------------------------------------------------------------------
TargetSurface::TargetSurface(Kind k, UINT width, UINT height, D3DFORMAT format)
    : kind(k), texture(nullptr), level(0), m_width(width), m_height(height), m_format(format)
{
}

TargetSurface::TargetSurface(MemTexture* t, UINT l)
    : kind(Kind::TextureLevel), texture(t), level(l), m_width(t->GetLevel(l).width),
      m_height(t->GetLevel(l).height), m_format(t->Format())
{
    // This reference keeps the texture alive as long as the surface exists. The destructor gives
    // it back.
    texture->AddRef();
}

TargetSurface::~TargetSurface()
{
    if (texture)
        texture->Release();
}

HRESULT TargetSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    // A texture-level surface reports its texture's level description, so its Usage and Pool are
    // the texture's own.
    if (texture)
        return texture->GetLevelDesc(level, desc);
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = kind == Kind::Depth ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET;
    desc->Pool = D3DPOOL_DEFAULT;
    // Depth surfaces count 2 bytes per pixel, so 640 x 480 gives 614400 bytes.
    desc->Size = m_width * m_height * (kind == Kind::Depth ? 2 : D3DBytesPerPixel(m_format));
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = m_width;
    desc->Height = m_height;
    return D3D_OK;
}

HRESULT TargetSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // The back buffer and the depth buffer have no texture, so locking either one fails.
    return texture ? texture->LockRect(level, locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT TargetSurface::UnlockRect()
{
    return texture ? texture->UnlockRect(level) : D3DERR_INVALIDCALL;
}

HRESULT ChooseDrawTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth, const DrawTarget& current,
                         UINT backWidth, UINT backHeight, DrawTarget& out)
{
    // Starting from current keeps the present target when target is null. Depth is always decided
    // afresh, so SetRenderTarget(nullptr, nullptr) keeps the target but turns depth off.
    out = current;
    if (target)
    {
        // The cast fails for surfaces of other classes, such as MemSurface image surfaces, and
        // those are refused.
        auto* t = dynamic_cast<TargetSurface*>(target);
        if (!t || t->kind == TargetSurface::Kind::Depth)
            return D3DERR_INVALIDCALL;
        if (t->kind == TargetSurface::Kind::TextureLevel &&
            (t->level != 0 || !(t->texture->Usage() & D3DUSAGE_RENDERTARGET)))
            return D3DERR_INVALIDCALL;
        out.texture = t->texture;
        // A back-buffer surface takes the back buffer's size; a texture level takes its texture's
        // level-0 size.
        out.width = t->texture ? t->texture->GetLevel(0).width : backWidth;
        out.height = t->texture ? t->texture->GetLevel(0).height : backHeight;
    }
    auto* d = dynamic_cast<TargetSurface*>(depth);
    // This check runs after the target is chosen, so depth is refused with a texture target
    // whether that target is new or kept from current.
    if (depth && (!d || d->kind != TargetSurface::Kind::Depth || out.texture))
        return D3DERR_INVALIDCALL;
    out.depth = depth != nullptr;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------
MemSurface::MemSurface(UINT w, UINT h, D3DFORMAT f) : width(w), height(h), format(f)
{
    pitch = w * D3DBytesPerPixel(f);
    bits.assign(static_cast<size_t>(pitch) * h, 0);
}

HRESULT MemSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = 0;
    desc->Pool = D3DPOOL_SYSTEMMEM;
    desc->Size = static_cast<UINT>(bits.size());
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = width;
    desc->Height = height;
    return D3D_OK;
}

HRESULT MemSurface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD)
{
    if (!out || locked)
        return D3DERR_INVALIDCALL;
    UINT x = 0, y = 0;
    if (rect)
    {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(width) ||
            rect->bottom > static_cast<LONG>(height) || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        x = static_cast<UINT>(rect->left);
        y = static_cast<UINT>(rect->top);
    }
    locked = true;
    out->Pitch = static_cast<INT>(pitch);
    out->pBits = bits.data() + static_cast<size_t>(y) * pitch + x * D3DBytesPerPixel(format);
    return D3D_OK;
}

HRESULT MemSurface::UnlockRect()
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------
HRESULT MemBufferData::Lock(UINT offset, UINT size, BYTE** data)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    size_t capacity = bytes.size();
    // Offset equal to the capacity passes here, but only a zero size then succeeds, as a
    // zero-length lock at the end.
    if (offset > capacity)
        return D3DERR_INVALIDCALL;
    // Size 0 means the rest of the buffer. On 100 bytes, Lock(40, 0) gives 60 bytes, and Lock(40,
    // 70) fails below.
    if (size == 0)
        size = static_cast<UINT>(capacity - offset);
    if (static_cast<size_t>(offset) + size > capacity)
        return D3DERR_INVALIDCALL;
    // Locks may nest. Each Unlock takes back one.
    ++lockDepth;
    *data = bytes.data() + offset;
    return D3D_OK;
}

HRESULT MemBufferData::Unlock()
{
    if (lockDepth == 0)
        return D3DERR_INVALIDCALL;
    --lockDepth;
    return D3D_OK;
}

MemVertexBuffer::MemVertexBuffer(std::shared_ptr<DeviceLink> link, UINT length, DWORD usage, DWORD fvf,
                                 D3DPOOL pool)
    : m_link(std::move(link)), m_usage(usage), m_fvf(fvf), m_pool(pool)
{
    // A new buffer reads as zeros until the caller writes it.
    m_data.bytes.assign(length, 0);
    CountLive(m_link.get(), m_pool, +1);
}

MemVertexBuffer::~MemVertexBuffer()
{
    CountLive(m_link.get(), m_pool, -1);
    if (m_link)
        m_link->Unbind(this);
}

HRESULT MemVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, m_usage, m_pool,
                                 static_cast<UINT>(m_data.bytes.size()), m_fvf};
    return D3D_OK;
}

MemIndexBuffer::MemIndexBuffer(std::shared_ptr<DeviceLink> link, UINT length, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool)
    : m_link(std::move(link)), m_usage(usage), m_format(format), m_pool(pool)
{
    m_data.bytes.assign(length, 0);
    CountLive(m_link.get(), m_pool, +1);
}

MemIndexBuffer::~MemIndexBuffer()
{
    CountLive(m_link.get(), m_pool, -1);
    if (m_link)
        m_link->Unbind(this);
}

HRESULT MemIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DINDEXBUFFER_DESC{m_format, D3DRTYPE_INDEXBUFFER, m_usage, m_pool,
                                static_cast<UINT>(m_data.bytes.size())};
    return D3D_OK;
}

// ---------------------------------------------------------------------------------
HRESULT ValidateDraw(const StateTables& s, D3DPRIMITIVETYPE type, UINT startIndex, UINT primitiveCount,
                     UINT* indexCount, IndexRange* range)
{
    auto* vb = dynamic_cast<MemVertexBuffer*>(s.stream);
    auto* ib = dynamic_cast<MemIndexBuffer*>(s.indices);
    // Both bound buffers must be this layer's memory buffers, and a zero stride or zero count is
    // refused.
    if (!vb || !ib || s.streamStride == 0 || primitiveCount == 0)
        return D3DERR_INVALIDCALL;
    UINT count;
    // A list uses 3 indices per triangle; a strip uses the count plus 2, so 10 strip triangles
    // read 12 indices.
    if (type == D3DPT_TRIANGLELIST)
        count = primitiveCount * 3;
    else if (type == D3DPT_TRIANGLESTRIP)
        count = primitiveCount + 2;
    else
        return D3DERR_INVALIDCALL;
    // Any format other than D3DFMT_INDEX32 is read as 16-bit.
    UINT indexSize = ib->Format() == D3DFMT_INDEX32 ? 4 : 2;
    // The indices read must fit the buffer: start 6 and 12 indices of 2 bytes need 36 bytes.
    size_t end = (static_cast<size_t>(startIndex) + count) * indexSize;
    if (end > ib->Bytes().size())
        return D3DERR_INVALIDCALL;
    // Only whole vertices count. A trailing partial vertex is not drawable.
    size_t vertices = vb->Bytes().size() / s.streamStride;
    const BYTE* p = ib->Bytes().data() + static_cast<size_t>(startIndex) * indexSize;
    // Lowest starts at the largest value, so the first index read sets it.
    IndexRange named{~0u, 0};
    for (UINT i = 0; i < count; ++i)
    {
        DWORD index;
        // memcpy reads each index without needing the buffer to be aligned.
        if (indexSize == 4)
            std::memcpy(&index, p + i * 4, 4);
        else
        {
            WORD w;
            std::memcpy(&w, p + i * 2, 2);
            index = w;
        }
        // The base vertex is added for the bounds check only, not to the range. With 50 vertices
        // and base 40, index 10 gives 50, which is out of the stream, so the draw fails.
        if (static_cast<size_t>(index) + s.baseVertexIndex >= vertices)
            return D3DERR_INVALIDCALL;
        named.lowest = std::min<UINT>(named.lowest, index);
        named.highest = std::max<UINT>(named.highest, index);
    }
    *indexCount = count;
    if (range)
        *range = named;
    return D3D_OK;
}

bool TextureMakesOwnMips(IDirect3DTexture8* texture)
{
    // A texture made by neither backend's memory class answers false.
    const auto* mem = dynamic_cast<const MemTexture*>(texture);
    return mem && mem->MakesOwnMips();
}

bool DeferTextureFill(IDirect3DTexture8* texture, std::function<HRESULT(IDirect3DTexture8*)> fill)
{
    // False when the texture is not a MemTexture or its backend declines to defer.
    auto* mem = dynamic_cast<MemTexture*>(texture);
    return mem && mem->DefersFill(std::move(fill));
}

void LabelTexture(IDirect3DTexture8* texture, const char* file)
{
    auto* t = dynamic_cast<MemTexture*>(texture);
    if (!t || !file)
        return;
    // The label keeps only the text after the last '/' or '\\': "data/pics\\sky.tga" gives
    // "sky.tga". A trailing separator leaves an empty label.
    const char* name = file;
    for (const char* c = file; *c; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;
    t->SetLabel(name);
}

HRESULT CurrentTargetSurface(const DrawTarget& current, const D3DPRESENT_PARAMETERS& params,
                             IDirect3DSurface8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    // A texture target hands back its level-0 surface. Otherwise a new back-buffer surface is made
    // on each call, and the caller owns its one reference.
    if (current.texture)
        return current.texture->GetSurfaceLevel(0, out);
    *out = new TargetSurface(TargetSurface::Kind::BackBuffer, params.BackBufferWidth, params.BackBufferHeight,
                             params.BackBufferFormat);
    return D3D_OK;
}

HRESULT AutoDepthSurface(const D3DPRESENT_PARAMETERS& params, IDirect3DSurface8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    // Without an automatic depth buffer, *out is left untouched. Otherwise the surface is always
    // D16 at the back buffer's size.
    if (!params.EnableAutoDepthStencil)
        return D3DERR_NOTFOUND;
    *out = new TargetSurface(TargetSurface::Kind::Depth, params.BackBufferWidth, params.BackBufferHeight, D3DFMT_D16);
    return D3D_OK;
}

} // namespace d3d8impl
