/*
 * Writes 8-bit pixel bytes to image files through stb_image_write, choosing PNG, TGA, BMP or JPEG
 * from the path's extension. Float or Rgba pixels are turned into those bytes first, by ToBytes.
 * Read-back frames are turned into RGB bytes and written as PNG with stb's compression settings
 * changed only for that call.
 */
#include "tools/common/ImageWrite.h"

#include <stb_image_write.h>

#include <cmath>
#include <string>


namespace tools {

void SetPngCompressionLevel(int level)
{
    // stb's level is process-wide state: it applies to every later PNG write, WriteArgbPng's
    // included once it restores it.
    stbi_write_png_compression_level = level;
}

bool WritePng(const std::filesystem::path& path, int width, int height, int channels,
              const std::vector<uint8_t>& bytes)
{
    // Rows are packed with no padding (stride width * channels), so a 4 x 2 RGB picture needs at
    // least 24 bytes.
    if (bytes.size() < size_t(width) * size_t(height) * size_t(channels))
        return false;
    return stbi_write_png(path.string().c_str(), width, height, channels, bytes.data(), width * channels) != 0;
}

bool WriteImage(const std::filesystem::path& path, int width, int height, int channels,
                const std::vector<uint8_t>& bytes, int jpegQuality)
{
    if (bytes.size() < size_t(width) * size_t(height) * size_t(channels))
        return false;
    const std::string ext = path.extension().string();
    const std::string name = path.string();
    if (ext == ".png")
        return WritePng(path, width, height, channels, bytes);
    if (ext == ".tga")
        return stbi_write_tga(name.c_str(), width, height, channels, bytes.data()) != 0;
    if (ext == ".bmp")
        return stbi_write_bmp(name.c_str(), width, height, channels, bytes.data()) != 0;
    // The comparisons are exact and case-sensitive, so ".PNG", ".jpeg" or no extension all come
    // here.
    return stbi_write_jpg(name.c_str(), width, height, channels, bytes.data(), jpegQuality) != 0;
}

std::vector<uint8_t> ToBytes(const float* rgba, size_t pixels, int channels)
{
    std::vector<uint8_t> out(pixels * size_t(channels));
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * size_t(channels) + size_t(c)] = uint8_t(std::lround(Clamp01(rgba[i * 4 + size_t(c)]) * 255.0f));
    return out;
}

std::vector<uint8_t> ToBytes(const std::vector<Rgba>& pixels, int channels)
{
    std::vector<uint8_t> out;
    out.reserve(pixels.size() * size_t(channels));
    for (const Rgba& p : pixels)
    {
        const float c[4] = {p.r, p.g, p.b, p.a};
        for (int i = 0; i < channels; ++i)
            out.push_back(uint8_t(std::lround(Clamp01(c[i]) * 255.0f)));
    }
    return out;
}

bool WriteArgbPng(const std::filesystem::path& path, const std::vector<uint32_t>& argb, int width, int height)
{
    if (width <= 0 || height <= 0 || argb.size() < size_t(width) * size_t(height))
        return false;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i)
    {
        // The uint8_t cast keeps the low byte: 0xFF336699 gives 0x33, 0x66, 0x99.
        rgb[i * 3 + 0] = uint8_t(argb[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(argb[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(argb[i]);
    }
    // A read-back frame is looked at, not shipped: written without the filter search
    // and with light compression, at about half the time (files a fifth larger).
    const int level = stbi_write_png_compression_level, filter = stbi_write_force_png_filter;
    stbi_write_png_compression_level = 1;
    stbi_write_force_png_filter = 0;
    const bool written = WritePng(path, width, height, 3, rgb);
    // Restoring both globals keeps the caller's settings for later writes.
    stbi_write_png_compression_level = level;
    stbi_write_force_png_filter = filter;
    return written;
}

} // namespace tools
