#include "host/Drawing.h"

#include "host/PluginModule.h"

#include <zlib.h>

namespace host {

LONG Bitmap::Stride() const
{
    LONG bits = 24;
    switch (format) {
    case BMF_1BPP: bits = 1; break;
    case BMF_4BPP: bits = 4; break;
    case BMF_8BPP: bits = 8; break;
    case BMF_16BPP: bits = 16; break;
    case BMF_32BPP: bits = 32; break;
    default: break;
    }
    return (width * bits + 31) / 32 * 4;
}

Bitmap Bitmap::Blank(ULONG format, LONG width, LONG height)
{
    Bitmap bitmap;
    bitmap.format = format;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bits.assign(static_cast<std::size_t>(bitmap.Stride()) * static_cast<std::size_t>(height), 0);
    return bitmap;
}

namespace {

void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& body)
{
    AppendBigEndian32(png, static_cast<std::uint32_t>(body.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    const uLong crc = crc32(0L, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt));
    AppendBigEndian32(png, static_cast<std::uint32_t>(crc));
}

}  // namespace

Bitmap Bitmap::Png(LONG width, LONG height, int components, const std::vector<std::uint8_t>& pixels)
{
    const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    if (width <= 0 || height <= 0 || (components != 1 && components != 3) ||
        pixels.size() != row * static_cast<std::size_t>(height))
        throw HostError("a PNG of " + std::to_string(width) + " x " + std::to_string(height) + " pixels of " +
                        std::to_string(components) + " channels cannot hold " + std::to_string(pixels.size()) +
                        " bytes");
    std::vector<std::uint8_t> filtered;
    filtered.reserve((row + 1) * static_cast<std::size_t>(height));
    for (LONG y = 0; y < height; ++y) {
        filtered.push_back(0);  // no filter
        filtered.insert(filtered.end(), pixels.begin() + static_cast<std::ptrdiff_t>(row * y),
                        pixels.begin() + static_cast<std::ptrdiff_t>(row * (y + 1)));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()), 9) != Z_OK)
        throw HostError("zlib could not compress a PNG's rows");
    packed.resize(packedSize);

    Bitmap bitmap;
    bitmap.format = BMF_PNG;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bits = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    AppendBigEndian32(header, static_cast<std::uint32_t>(width));
    AppendBigEndian32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, static_cast<std::uint8_t>(components == 1 ? 0 : 2), 0, 0, 0});
    AppendChunk(bitmap.bits, "IHDR", header);
    AppendChunk(bitmap.bits, "IDAT", packed);
    AppendChunk(bitmap.bits, "IEND", {});
    return bitmap;
}

}  // namespace host
