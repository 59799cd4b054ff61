// What an application draws on a page, as the simulated GDI hands it to the DDI. The DDI passes
// text, paths and brushes as objects only the driver that made them looks into; the plug-in forwards
// them unopened, so the host hands its own records through those pointers and its core reads them
// back. Coordinates are device pixels at the page's resolution, origin at the top left of the page,
// y growing downwards, as GDI gives them.
#pragma once

#include "platform/Ddi.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace host {

// An RGB colour, 0 to 255 each.
struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Colour&) const = default;
};

// The fonts the core has resident (its text is drawn in one of them).
enum class Typeface { Courier, Helvetica };

// A run of text on one baseline (DrvTextOut; passed as its STROBJ).
struct TextRun {
    std::u16string text;
    POINTL origin{};        // the start of the baseline
    LONG size = 0;          // the em size in device pixels
    Typeface face = Typeface::Courier;
    Colour colour{};
};

// A closed or open polygon (DrvFillPath, DrvStrokePath, DrvStrokeAndFillPath; passed as its PATHOBJ).
struct Shape {
    std::vector<POINTL> points;
    bool closed = true;
    LONG lineWidth = 1;  // for strokes, device pixels
};

// A solid brush (passed as a BRUSHOBJ).
struct Brush {
    Colour colour{};
};

// A bitmap in memory: rows from the top, each padded to four bytes, 24-bit pixels as blue, green,
// red; 8-bit pixels are grey levels; 1-bit pixels have the leftmost pixel in the top bit (0 black,
// 1 white). A BMF_PNG bitmap holds a PNG file of its size.
struct Bitmap {
    ULONG format = BMF_24BPP;
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint8_t> bits;

    // The bytes of one row as stored (with padding).
    LONG Stride() const;
    // A bitmap of the size with every byte 0.
    static Bitmap Blank(ULONG format, LONG width, LONG height);
    // A BMF_PNG bitmap of the pixels (rows from the top, width x components bytes each, 1 grey or
    // 3 RGB): 8 bits a channel, not interlaced, each row unfiltered.
    static Bitmap Png(LONG width, LONG height, int components, const std::vector<std::uint8_t>& pixels);
};

// Which DDI function draws an image.
enum class ImageCall { StretchBlt, CopyBits, StretchBltROP, BitBlt };

struct DrawText {
    TextRun run;
};
struct DrawFill {
    Shape shape;
    Colour colour{};
};
struct DrawStroke {
    Shape shape;
    Colour colour{};
};
struct DrawImage {
    Bitmap bitmap;
    RECTL destination{};  // for CopyBits only its top left counts: the bitmap lands 1:1
    ImageCall call = ImageCall::StretchBlt;
};
// A rectangle filled with a brush through DrvBitBlt, without a source.
struct DrawRectangle {
    RECTL area{};
    Colour colour{};
};
using DrawCall = std::variant<DrawText, DrawFill, DrawStroke, DrawImage, DrawRectangle>;

// One page: its drawing calls in order.
struct Page {
    std::vector<DrawCall> calls;
};

}  // namespace host
