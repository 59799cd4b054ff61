#include "host/Drawing.h"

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

}  // namespace host
