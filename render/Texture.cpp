// Textures (from files, blank, or a colour file with its "_alpha." companion) and image
// surfaces.
#include "render/Texture.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/Log.h"

// ---------------------------------------------------------------------------------
// CPixelLayout
// ---------------------------------------------------------------------------------
void CPixelLayout::SetFormat(D3DFORMAT f)
{
    // When f has no known layout (zero bits per pixel), the channels fall back to the A8R8G8B8
    // layout, but format still records f.
    D3DFormatLayout l = D3DGetFormatLayout(D3DFMT_A8R8G8B8);
    D3DFormatLayout actual = D3DGetFormatLayout(f);
    if (actual.bitsPerPixel != 0)
        l = actual;
    format = f;
    bitsPerPixel = l.bitsPerPixel;
    red = Channel{l.red.bits, l.red.mask, l.red.shift};
    green = Channel{l.green.bits, l.green.mask, l.green.shift};
    blue = Channel{l.blue.bits, l.blue.mask, l.blue.shift};
    alpha = Channel{l.alpha.bits, l.alpha.mask, l.alpha.shift};
}

DWORD CPixelLayout::Read8(const Channel& c, DWORD v)
{
    // A channel the format lacks reads as 0.
    if (c.bits == 0)
        return 0;
    // The shift lines the channel's top bit up with bit 7. The 8-bit red of A8R8G8B8 at shift 16
    // moves down 16; a 5-bit channel at shift 0 moves up 3, so its maximum of 31 reads as 248 and
    // the low bits stay zero.
    int shift = static_cast<int>(c.shift + c.bits) - 8;
    DWORD masked = v & c.mask;
    return shift > 0 ? masked >> shift : masked << -shift;
}

DWORD CPixelLayout::Write8(const Channel& c, DWORD value8)
{
    if (c.bits == 0)
        return 0;
    int shift = static_cast<int>(c.shift + c.bits) - 8;
    // This is the reverse of Read8, and the mask drops the low bits. For a 5-bit channel at shift
    // 0, 255 becomes 255 >> 3 = 31.
    return (shift > 0 ? value8 << shift : value8 >> -shift) & c.mask;
}

// ---------------------------------------------------------------------------------
// CTexture
// ---------------------------------------------------------------------------------
namespace {

// Every texture's pixels, each time they change, take the next number.
uint64_t NextGeneration()
{
    // A single counter serves every texture, so each call returns a number one higher than any
    // returned before.
    static uint64_t last = 0;
    return ++last;
}

} // namespace

CTexture::CTexture() : texture(nullptr), desc{}, levels(0), alphaPair(0), generation(NextGeneration()) {}

void CTexture::Rewritten()
{
    // A new number makes caches tagged with the old one, such as opaqueTexels and the shapes'
    // OpaqueParts, no longer match.
    generation = NextGeneration();
}

CTexture::~CTexture()
{
    LogText("Texture ");
    LogText(name.c_str());
    LogText(" Destruction.\n");
    ReleaseTexture();
}

void CTexture::ReleaseTexture()
{
    if (texture)
        texture->Release();
    texture = nullptr;
    // The generation advances even when no texture was held.
    generation = NextGeneration();
}

HRESULT CTexture::LoadFromFile(IDirect3DDevice8* device, const std::string& file, const std::string& newName,
                               UINT levelCount, DWORD usage, D3DPOOL pool, D3DFORMAT format)
{
    ReleaseTexture();
    // levels is recorded before the create call, so Recreate repeats the same level count.
    levels = levelCount;
    HRESULT hr = D3DXCreateTextureFromFileExA(device, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, levelCount, usage,
                                              format, pool, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr, nullptr,
                                              &texture);
    if (FAILED(hr))
    {
        texture = nullptr;
        // With the name cleared, Recreate refuses this texture.
        name.clear();
        fileName.clear();
        return hr;
    }
    name = newName;
    fileName = file;
    // The level-0 description supplies the size, format, usage and pool that Recreate and
    // ReadFileAlpha rely on.
    texture->GetLevelDesc(0, &desc);
    return D3D_OK;
}

HRESULT CTexture::CreateBlank(IDirect3DDevice8* device, const std::string& newName, UINT width, UINT height,
                              UINT levelCount, DWORD usage, D3DPOOL pool, D3DFORMAT format)
{
    ReleaseTexture();
    levels = levelCount;
    // With no file name, Recreate rebuilds this texture as a blank or render target.
    fileName.clear();
    HRESULT hr = D3DXCreateTexture(device, width, height, levelCount, usage, format, pool, &texture);
    if (FAILED(hr))
    {
        texture = nullptr;
        name.clear();
        return hr;
    }
    name = newName;
    texture->GetLevelDesc(0, &desc);
    return D3D_OK;
}

HRESULT CTexture::CreateWindowSized(IDirect3DDevice8* device, const std::string& newName, UINT width, UINT height)
{
    return CreateAsAsked(device, newName, width, height, 0, D3DPOOL_MANAGED);
}

HRESULT CTexture::CreateRenderTarget(IDirect3DDevice8* device, const std::string& newName, UINT width, UINT height)
{
    return CreateAsAsked(device, newName, width, height, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
}

HRESULT CTexture::CreateAsAsked(IDirect3DDevice8* device, const std::string& newName, UINT width, UINT height,
                                DWORD usage, D3DPOOL pool)
{
    ReleaseTexture();
    levels = 1;
    fileName.clear();
    // A null device gives D3DERR_INVALIDCALL without making any call.
    HRESULT hr = device ? device->CreateTexture(width, height, 1, usage, D3DFMT_A8R8G8B8, pool, &texture)
                        : D3DERR_INVALIDCALL;
    if (FAILED(hr))
    {
        texture = nullptr;
        name.clear();
        return hr;
    }
    name = newName;
    texture->GetLevelDesc(0, &desc);
    return D3D_OK;
}

std::string CTexture::AlphaFileName(const std::string& colourFile)
{
    // Assumes a three-letter extension after a dot: "sky.png" becomes "sky" + "_alpha." + "png" =
    // "sky_alpha.png".
    if (colourFile.size() <= 4)
        return std::string();
    return colourFile.substr(0, colourFile.size() - 4) + "_alpha." + colourFile.substr(colourFile.size() - 3);
}

HRESULT CTexture::LoadWithAlpha(IDirect3DDevice8* device, const std::string& colourFile, const std::string& newName,
                                DWORD usage, D3DPOOL pool, D3DFORMAT format)
{
    // Releasing first means every failure path below leaves texture null.
    ReleaseTexture();
    if (colourFile.size() <= 4)
        return D3DERR_INVALIDCALL;
    std::string alphaFile = AlphaFileName(colourFile);

    IDirect3DTexture8* colour = nullptr;
    IDirect3DTexture8* alphaImage = nullptr;
    auto releaseSources = [&]() {
        if (colour)
            colour->Release();
        if (alphaImage)
            alphaImage->Release();
        colour = alphaImage = nullptr;
    };
    // The sources are only read by the merge: they stay in system memory, so the
    // driver sees the merged picture alone.
    auto load = [&](const std::string& file, IDirect3DTexture8** out) {
        return D3DXCreateTextureFromFileExA(device, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_SYSTEMMEM, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            out);
    };
    // The alpha file is loaded only after the colour file succeeds; either failure releases
    // whatever was loaded.
    HRESULT hr = load(colourFile, &colour);
    if (SUCCEEDED(hr))
        hr = load(alphaFile, &alphaImage);
    if (FAILED(hr))
    {
        name.clear();
        fileName.clear();
        releaseSources();
        return hr;
    }

    D3DSURFACE_DESC colourDesc, alphaDesc;
    colour->GetLevelDesc(0, &colourDesc);
    alphaImage->GetLevelDesc(0, &alphaDesc);
    // The merged texture takes the colour image's size, with the caller's usage, pool and format.
    hr = D3DXCreateTexture(device, colourDesc.Width, colourDesc.Height, 1, usage, format, pool, &texture);
    if (FAILED(hr))
    {
        texture = nullptr;
        name.clear();
        releaseSources();
        return hr;
    }
    name = newName;
    fileName = colourFile;
    texture->GetLevelDesc(0, &desc);
    // alphaPair tells Recreate and ReadFileAlpha that this texture was built from two files.
    alphaPair = 1;
    levels = 1;

    hr = MergeAlpha(texture, colour, alphaImage);
    if (FAILED(hr))
    {
        // Only the size mismatch is logged; MergeAlpha also refuses a colour image smaller than
        // the target, and other failures go unlogged.
        if (alphaDesc.Width < desc.Width || alphaDesc.Height < desc.Height)
        {
            LogText("Alpha image smaller than its colour image: ");
            LogText(alphaFile.c_str());
            LogText("\n");
        }
        name.clear();
        releaseSources();
        ReleaseTexture();
        return hr;
    }
    // The sources are released on success as well, so only the merged texture is kept.
    releaseSources();
    return D3D_OK;
}

HRESULT CTexture::MergeAlpha(IDirect3DTexture8* target, IDirect3DTexture8* colour, IDirect3DTexture8* alphaImage)
{
    if (!target || !colour || !alphaImage)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC td, cd, ad;
    HRESULT hr;
    // Each call assigns hr, so the first failing result is the one returned.
    if (FAILED(hr = target->GetLevelDesc(0, &td)) || FAILED(hr = colour->GetLevelDesc(0, &cd)) ||
        FAILED(hr = alphaImage->GetLevelDesc(0, &ad)))
        return hr;
    // Both sources are read at the target's coordinates: a smaller one would be read
    // past its end.
    if (cd.Width < td.Width || cd.Height < td.Height || ad.Width < td.Width || ad.Height < td.Height)
        return D3DERR_INVALIDCALL;

    CPixelLayout t, c, a;
    t.SetFormat(D3DFMT_A8R8G8B8);
    c.SetFormat(D3DFMT_A8R8G8B8);
    a.SetFormat(D3DFMT_A8R8G8B8);
    // Each layout comes from its surface's actual format; unknown formats fall back inside
    // SetFormat.
    t.SetFormat(td.Format);
    c.SetFormat(cd.Format);
    a.SetFormat(ad.Format);

    D3DLOCKED_RECT tl, cl, al;
    // Locks are taken in the order target, colour, alpha, and each failure unlocks those already
    // held.
    if (FAILED(hr = target->LockRect(0, &tl, nullptr, 0)))
        return hr;
    if (FAILED(hr = colour->LockRect(0, &cl, nullptr, 0)))
    {
        target->UnlockRect(0);
        return hr;
    }
    if (FAILED(hr = alphaImage->LockRect(0, &al, nullptr, 0)))
    {
        colour->UnlockRect(0);
        target->UnlockRect(0);
        return hr;
    }

    // Assembles a pixel from its bytes, lowest first: the bytes 0x00, 0xF8 give 0xF800.
    auto read = [](const BYTE* p, DWORD bytes) {
        DWORD v = 0;
        for (DWORD i = 0; i < bytes; ++i)
            v |= DWORD(p[i]) << (8 * i);
        return v;
    };
    // Bytes per pixel: 4 for A8R8G8B8, 2 for 16-bit formats.
    DWORD tb = t.bitsPerPixel / 8, cb = c.bitsPerPixel / 8, ab = a.bitsPerPixel / 8;
    for (UINT y = 0; y < td.Height; ++y)
    {
        BYTE* trow = static_cast<BYTE*>(tl.pBits) + static_cast<size_t>(y) * tl.Pitch;
        const BYTE* crow = static_cast<const BYTE*>(cl.pBits) + static_cast<size_t>(y) * cl.Pitch;
        const BYTE* arow = static_cast<const BYTE*>(al.pBits) + static_cast<size_t>(y) * al.Pitch;
        for (UINT x = 0; x < td.Width; ++x)
        {
            DWORD p = read(crow + x * cb, cb);
            DWORD q = read(arow + x * ab, ab);
            DWORD r = CPixelLayout::Read8(c.red, p);
            DWORD g = CPixelLayout::Read8(c.green, p);
            DWORD b = CPixelLayout::Read8(c.blue, p);
            // The alpha comes from the alpha image's green channel, so a grey image's brightness
            // becomes the alpha.
            DWORD av = CPixelLayout::Read8(a.green, q);
            DWORD out = CPixelLayout::Write8(t.alpha, av) | CPixelLayout::Write8(t.red, r) |
                        CPixelLayout::Write8(t.green, g) | CPixelLayout::Write8(t.blue, b);
            // Bytes are written lowest first, matching how they are read.
            for (DWORD i = 0; i < tb; ++i)
                trow[x * tb + i] = static_cast<BYTE>(out >> (8 * i));
        }
    }
    target->UnlockRect(0);
    colour->UnlockRect(0);
    alphaImage->UnlockRect(0);
    return D3D_OK;
}

bool CTexture::ReadAlpha(std::vector<BYTE>& alpha, UINT& width, UINT& height) const
{
    D3DSURFACE_DESC d;
    if (!texture || FAILED(texture->GetLevelDesc(0, &d)))
        return false;
    CPixelLayout layout;
    layout.SetFormat(d.Format);
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return false;
    const DWORD bytes = layout.bitsPerPixel / 8;
    // The usual layout's alpha is its fourth byte, read straight.
    const bool fourthByte = bytes == 4 && layout.alpha.bits == 8 && layout.alpha.mask == 0xFF000000u;
    // Rows are packed tightly at width bytes each, whatever the surface pitch.
    alpha.assign(size_t(d.Width) * d.Height, 0);
    for (UINT y = 0; y < d.Height; ++y)
    {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        if (fourthByte)
        {
            BYTE* out = alpha.data() + size_t(y) * d.Width;
            for (UINT x = 0; x < d.Width; ++x)
                out[x] = row[x * 4 + 3];
            continue;
        }
        for (UINT x = 0; x < d.Width; ++x)
        {
            DWORD v = 0;
            for (DWORD i = 0; i < bytes; ++i)
                v |= DWORD(row[x * bytes + i]) << (8 * i);
            // Formats without alpha bits read as fully opaque, 255.
            alpha[size_t(y) * d.Width + x] = layout.alpha.bits ? BYTE(CPixelLayout::Read8(layout.alpha, v)) : BYTE(255);
        }
    }
    texture->UnlockRect(0);
    width = d.Width;
    height = d.Height;
    return true;
}

const COpaqueTexels* CTexture::OpaqueTexels() const
{
    // The cache stays valid until the generation changes; an empty bit array is never returned.
    if (opaqueTexels.generation == generation && !opaqueTexels.bits.empty())
        return &opaqueTexels;
    std::vector<BYTE> alpha;
    UINT width = 0, height = 0;
    if (!ReadAlpha(alpha, width, height) || width == 0 || height == 0)
        return nullptr;
    // One bit per texel, with texel i at bit i % 64 of word i / 64; 100 texels need 2 words.
    // allOpaque starts true and is cleared by any texel below 255.
    COpaqueTexels read{generation, width, height, std::vector<uint64_t>((alpha.size() + 63) / 64, 0), true};
    for (size_t i = 0; i < alpha.size(); ++i)
    {
        if (alpha[i] == 0xFF)
            read.bits[i >> 6] |= uint64_t(1) << (i & 63);
        else
            read.allOpaque = false;
    }
    // The returned pointer refers to this texture's own member, which the next read after a
    // generation change replaces.
    opaqueTexels = std::move(read);
    return &opaqueTexels;
}

void CTexture::Prepare() const
{
    // Only textures loaded from a file are prepared; blank textures and render targets are
    // skipped.
    if (!texture || fileName.empty())
        return;
    texture->PreLoad();
    // Builds the opaque-texel cache ahead of its first use.
    OpaqueTexels();
}

bool FormatWithoutAlpha(D3DFORMAT format)
{
    // L8 counts here along with the X and plain RGB formats.
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5 || format == D3DFMT_X4R4G4B4 || format == D3DFMT_R3G3B2 ||
           format == D3DFMT_L8;
}

bool CTexture::ReadFileAlpha(IDirect3DDevice8* device, std::vector<BYTE>& alpha, UINT& width, UINT& height) const
{
    // For a pair the alpha comes from the derived "_alpha." file; otherwise it comes from the
    // texture's own file.
    const std::string file = alphaPair ? AlphaFileName(fileName) : fileName;
    if (!device || file.empty() || desc.Width == 0 || desc.Height == 0)
        return false;
    CSurface image;
    // The file is loaded into an A8R8G8B8 image of the texture's level-0 size, so the texel layout
    // below is fixed.
    if (FAILED(image.Create(device, name, desc.Width, desc.Height, D3DFMT_A8R8G8B8)) ||
        FAILED(image.LoadFromFile(device, file, 0)))
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(image.surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return false;
    // A8R8G8B8 texels are the bytes B, G, R, A; a pair's alpha is its alpha file's green.
    const size_t channel = alphaPair ? 1 : 3;
    alpha.assign(size_t(desc.Width) * desc.Height, 0);
    for (UINT y = 0; y < desc.Height; ++y)
    {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (UINT x = 0; x < desc.Width; ++x)
            alpha[size_t(y) * desc.Width + x] = row[size_t(x) * 4 + channel];
    }
    image.surface->UnlockRect();
    width = desc.Width;
    height = desc.Height;
    return true;
}

HRESULT CTexture::Recreate(IDirect3DDevice8* device)
{
    if (name.empty())
        return D3DERR_INVALIDCALL;
    // Copies: the loaders below overwrite the fields they are given.
    std::string keptName = name, keptFile = fileName;
    D3DSURFACE_DESC kept = desc;
    // The order of checks matters: a pair, then a plain file, then a render target by its usage
    // flag, and otherwise a blank texture.
    if (!keptFile.empty() && alphaPair)
        return LoadWithAlpha(device, keptFile, keptName, kept.Usage, kept.Pool, kept.Format);
    if (!keptFile.empty())
        return LoadFromFile(device, keptFile, keptName, levels, kept.Usage, kept.Pool, kept.Format);
    // A render target is rebuilt with one level in A8R8G8B8 in the default pool; the format and
    // levels in desc are not reused.
    if (kept.Usage & D3DUSAGE_RENDERTARGET)
        return CreateRenderTarget(device, keptName, kept.Width, kept.Height);
    return CreateBlank(device, keptName, kept.Width, kept.Height, levels, kept.Usage, kept.Pool, kept.Format);
}

// ---------------------------------------------------------------------------------
// CSurface
// ---------------------------------------------------------------------------------
CSurface::CSurface() : surface(nullptr), imageInfo{}, width(0), height(0), format(D3DFMT_UNKNOWN), flag(0) {}

CSurface::~CSurface()
{
    if (surface)
        surface->Release();
}

HRESULT CSurface::Create(IDirect3DDevice8* device, const std::string& newName, UINT w, UINT h, D3DFORMAT f)
{
    // The old surface is released and the name set before the device check, so a failed Create
    // leaves a null surface under the new name.
    if (surface)
        surface->Release();
    surface = nullptr;
    name = newName;
    if (!device)
        return D3DERR_INVALIDCALL;
    HRESULT hr = device->CreateImageSurface(w, h, f, &surface);
    if (FAILED(hr))
    {
        surface = nullptr;
        return hr;
    }
    // Size and format are stored only on success.
    width = w;
    height = h;
    format = f;
    return D3D_OK;
}

HRESULT CSurface::LoadFromFile(IDirect3DDevice8*, const std::string& file, DWORD newFlag)
{
    // The surface must already exist: the file is loaded into all of it with the default filter
    // and no colour key, and its description goes to imageInfo. The device argument is not used.
    HRESULT hr = D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, file.c_str(), nullptr, D3DX_DEFAULT, 0,
                                          &imageInfo);
    if (FAILED(hr))
    {
        fileName.clear();
        return hr;
    }
    fileName = file;
    // The flag is stored only when the load succeeds.
    flag = newFlag;
    return D3D_OK;
}
