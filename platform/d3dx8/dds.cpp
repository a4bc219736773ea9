// Our own reader of DXT-compressed DDS files.
#include "platform/d3dx8/decode.h"

namespace d3dx8impl {
namespace {

// Little-endian 32-bit read; the caller must have four readable bytes at p.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Widens 5-6-5 to 8 bits a channel by repeating the top bits in the low ones, so full scale stays
// full: green 63 gives (63 << 2) | (63 >> 4) = 252 | 3 = 255.
uint32_t Rgb565(uint16_t c)
{
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}

// Truncated weighted average of each of the low three bytes; the top byte of the result is always
// 0, so callers OR the alpha back in.
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int div)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
    {
        uint32_t ca = (a >> s) & 0xff, cb = (b >> s) & 0xff;
        out |= ((ca * wa + cb * wb) / div) << s;
    }
    return out;
}

// The 16 colours of one colour block (alpha 255, or 0 for DXT1's transparent entry).
void ColourBlock(const uint8_t* p, bool dxt1, uint32_t out[16])
{
    uint16_t c0 = uint16_t(p[0] | p[1] << 8), c1 = uint16_t(p[2] | p[3] << 8);
    uint32_t pal[4];
    pal[0] = Rgb565(c0) | 0xff000000u;
    pal[1] = Rgb565(c1) | 0xff000000u;
    // DXT3 and DXT5 colour blocks always take the four-colour mode; DXT1 takes it only when c0 >
    // c1, so equal endpoints choose three colours plus a transparent index 3.
    if (!dxt1 || c0 > c1)
    {
        pal[2] = Mix(pal[0], pal[1], 2, 1, 3) | 0xff000000u;
        pal[3] = Mix(pal[0], pal[1], 1, 2, 3) | 0xff000000u;
    }
    else
    {
        pal[2] = Mix(pal[0], pal[1], 1, 1, 2) | 0xff000000u;
        pal[3] = 0;
    }
    // Two bits a texel, texel 0 in the lowest bits, rows top to bottom, left to right.
    uint32_t bits = Read32(p + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = pal[(bits >> (2 * i)) & 3];
}

void AlphaExplicit(const uint8_t* p, uint32_t px[16])
{
    for (int i = 0; i < 16; ++i)
    {
        // Four bits a texel, low nibble first; multiplying by 17 maps 15 to 255 and 0 to 0.
        uint32_t a = (p[i / 2] >> ((i & 1) * 4)) & 0xf;
        px[i] = (px[i] & 0xffffffu) | ((a * 17) << 24);
    }
}

void AlphaInterpolated(const uint8_t* p, uint32_t px[16])
{
    uint32_t a[8];
    a[0] = p[0];
    a[1] = p[1];
    // With a0 > a1 there are six interpolated steps; otherwise four, plus fixed 0 and 255. For a0
    // = 255 and a1 = 0, a[2] = 6 * 255 / 7 = 218.
    if (a[0] > a[1])
        for (int i = 1; i < 7; ++i)
            a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    else
    {
        for (int i = 1; i < 5; ++i)
            a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    // The 48 index bits, three a texel, read little-endian from the six bytes after the two
    // endpoints.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(p[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        px[i] = (px[i] & 0xffffffu) | (a[(bits >> (3 * i)) & 7] << 24);
}

} // namespace

bool DecodeDds(const uint8_t* data, size_t size, DecodedImage& out, int maxSide)
{
    // 128 bytes covers the magic and every header field read below (height at 12, width at 16,
    // fourCC at 84).
    if (size < 128 || data[0] != 'D' || data[1] != 'D' || data[2] != 'S' || data[3] != ' ')
        return false;
    uint32_t height = Read32(data + 12), width = Read32(data + 16);
    uint32_t fourCC = Read32(data + 84);
    enum class Compression
    {
        Dxt1,
        Dxt3,
        Dxt5
    };
    Compression kind;
    if (fourCC == Read32(reinterpret_cast<const uint8_t*>("DXT1")))
        kind = Compression::Dxt1;
    else if (fourCC == Read32(reinterpret_cast<const uint8_t*>("DXT3")))
        kind = Compression::Dxt3;
    else if (fourCC == Read32(reinterpret_cast<const uint8_t*>("DXT5")))
        kind = Compression::Dxt5;
    else
        return false;
    // The 0x7fffffff bound keeps the int casts for ImageSizeAllowed and the output fields in
    // range.
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
        !ImageSizeAllowed(static_cast<int>(width), static_cast<int>(height), maxSide))
        return false;
    size_t blockBytes = kind == Compression::Dxt1 ? 8 : 16;
    size_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    // size is at least 128 here, so the subtraction cannot wrap; bytes after the top-level blocks
    // are ignored.
    if (size - 128 < bw * bh * blockBytes)
        return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.format = D3DFMT_A8R8G8B8;
    out.fileType = D3DXIFF_DDS;
    out.argb.assign(static_cast<size_t>(width) * height, 0);
    const uint8_t* p = data + 128;
    for (size_t by = 0; by < bh; ++by)
        for (size_t bx = 0; bx < bw; ++bx, p += blockBytes)
        {
            uint32_t px[16];
            if (kind == Compression::Dxt1)
                ColourBlock(p, true, px);
            else
            {
                // The 8 alpha bytes precede the colour block; colour is decoded first because the
                // alpha steps replace only the top byte of each texel.
                ColourBlock(p + 8, false, px);
                if (kind == Compression::Dxt3)
                    AlphaExplicit(p, px);
                else
                    AlphaInterpolated(p, px);
            }
            for (int i = 0; i < 16; ++i)
            {
                // Edge blocks overhang the image: for width 5, bw is 2 and texels with x of 5 to 7
                // are dropped.
                size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x < width && y < height)
                    out.argb[y * width + x] = px[i];
            }
        }
    return true;
}

} // namespace d3dx8impl
