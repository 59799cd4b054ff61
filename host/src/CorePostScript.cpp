#include "host/CorePostScript.h"

#include "host/PluginModule.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace host::coreps {

namespace {

constexpr std::size_t kDscTextLimit = 200;
// Hexadecimal image data, in lines of this many bytes.
constexpr std::size_t kHexLineBytes = 64;

constexpr const char* kBasicProcset =
    "%%BeginResource: procset Pscript_Win_Basic 1.0 0\r\n"
    "/d/def load def/b{bind d}bind d/bd{bind d}bind d\r\n"
    "/@/dup load d/`/begin load d/E/end load d/~/exch load d/^/index load d\r\n"
    "/?/ifelse load d/!/pop load d/+/translate load d/+S/scale load d\r\n"
    "/T true d/F false d/fx{cvi}b/rf/rectfill load d/scol/setcolor load d\r\n"
    "/colspA/DeviceGray d/colspABC/DeviceRGB d/:/gsave load d/;/grestore load d\r\n"
    "/featurebegin{countdictstack mark}bd\r\n"
    "/featurecleanup{stopped ! cleartomark countdictstack ~ sub @ 0 gt{{E}repeat}{!}?}bd\r\n"
    "/ReEncode{findfont @ length dict `\r\n"
    " {1 ^/FID ne{d}{! !}?}forall/Encoding ISOLatin1Encoding d currentdict E definefont !}bd\r\n"
    "/Courier-Latin1/Courier ReEncode/Helvetica-Latin1/Helvetica ReEncode\r\n"
    "/Fs{~ findfont ~ @ neg matrix scale makefont setfont}bd\r\n"
    "%%EndResource\r\n";

// The image procedures as the plug-in's replacement of this resource defines them too, so that a
// page whose images it rewrote draws the others alike; doPNGimage is the core's alone.
constexpr const char* kDibProcset =
    "%%BeginResource: file Pscript_Win_Dib_L2 5.0 0\r\n"
    "/iw 0 d/ih 0 d/im_save 0 d/s 0 d\r\n"
    "/polarity 0 d/smoothflag 0 d/mystring 0 d/bpc 0 d\r\n"
    "/maskcolor 0 d/mask? F d\r\n"
    "/setup1asciiproc{{currentfile mystring readhexstring !}}b\r\n"
    "/setup1binaryproc{{currentfile mystring readstring !}}b\r\n"
    "/setup2asciiproc{currentfile/ASCII85Decode filter/RunLengthDecode filter}b\r\n"
    "/setup2binaryproc{currentfile/RunLengthDecode filter}b\r\n"
    "/mycolorspace{bpc 24 eq{colspABC}{colspA}? setcolorspace}b\r\n"
    "/myimagedict 10 dict d myimagedict `/ImageType 1 d/MultipleDataSource F d E\r\n"
    "/imageprocarray[/setup1binaryproc load/setup1asciiproc load/setup2binaryproc load/setup2asciiproc load]d\r\n"
    "/Q{/im_save save d}b\r\n"
    "/X{/im_save save d/mask? T d maskcolor scol}b\r\n"
    "/Z{im_save restore}b\r\n"
    "/Y{Z/mask? F d}b\r\n"
    "/imagetail{3{!}repeat/s ~ d/maskcolor ~ d/smoothflag ~ d}b\r\n"
    "/imageplace{4 2 roll + +S/polarity ~ d/bpc ~ d/ih ~ d/iw ~ d}b\r\n"
    "/imagematrix{/Width iw d/Height ih d/ImageMatrix[iw 0 0 ih 0 0]d/BitsPerComponent 8 d}b\r\n"
    "/imagesource{/DataSource imageprocarray s 0 lt{3}{s}? get exec d}b\r\n"
    "/doNimage{imagetail Q imageplace\r\n"
    "/mystring iw bpc 8 idiv mul fx string d mycolorspace\r\n"
    "myimagedict ` imagematrix/Decode bpc 24 eq{[0 1 0 1 0 1]}{[0 1]}? d imagesource E myimagedict image}b\r\n"
    "/doclutimage{/lut ~ d imagetail Q imageplace/mystring iw fx string d\r\n"
    "[/Indexed colspABC lut length 3 idiv 1 sub lut]setcolorspace\r\n"
    "myimagedict ` imagematrix/Decode[0 255]d imagesource E myimagedict image}b\r\n"
    "/pngsource{currentfile s 0 eq{}{/ASCII85Decode filter}?\r\n"
    "<</Predictor 15/Colors bpc 8 idiv/BitsPerComponent 8/Columns iw>>/FlateDecode filter}b\r\n"
    "/doPNGimage{imagetail Q imageplace mycolorspace myimagedict ` imagematrix/ImageMatrix[iw 0 0 ih neg 0 ih]d\r\n"
    "/Decode bpc 24 eq{[0 1 0 1 0 1]}{[0 1]}? d/DataSource pngsource d E myimagedict image}b\r\n"
    "%%EndResource\r\n";

// Pages per sheet: each logical page drawn into its cell of the sheet, row by row from the top left,
// scaled to fit and centred. framenup draws each cell's frame; papermarg_nup (points) keeps the
// cells off the sheet's edges. Both may be redefined after the prolog.
constexpr const char* kNupProcset =
    "%%BeginResource: procset Pscript_Win_Nup 1.0 0\r\n"
    "/framenup true def /papermarg_nup 0 def\r\n"
    "/startnup {10 dict begin /nH exch def /nW exch def /nSlot exch def /nRows exch def /nCols exch def\r\n"
    " /nM papermarg_nup def /nCW nW nM 2 mul sub nCols div def /nCH nH nM 2 mul sub nRows div def\r\n"
    " /nS nCW nW div nCH nH div 2 copy gt {exch} if pop def\r\n"
    " /nX nM nSlot nCols mod nCW mul add def /nY nH nM sub nSlot nCols idiv 1 add nCH mul sub def\r\n"
    " initmatrix framenup {gsave 0 setgray 1 setlinewidth nX nY nCW nCH rectstroke grestore} if\r\n"
    " nX nCW nW nS mul sub 2 div add nY nCH nH nS mul sub 2 div add translate nS nS scale end} bind def\r\n"
    "%%EndResource\r\n";

void AppendOctal(std::string& out, unsigned value)
{
    out += '\\';
    out += static_cast<char>('0' + ((value >> 6) & 7));
    out += static_cast<char>('0' + ((value >> 3) & 7));
    out += static_cast<char>('0' + (value & 7));
}

std::string Integer(long value)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// The pixel at (x, y) of the source as grey or RGB bytes.
void AppendPixel(std::string& row, const SURFOBJ& source, LONG x, LONG y)
{
    const auto* line = static_cast<const std::uint8_t*>(source.pvScan0) + static_cast<std::ptrdiff_t>(y) * source.lDelta;
    switch (source.iBitmapFormat) {
    case BMF_24BPP:
        row += static_cast<char>(line[3 * x + 2]);
        row += static_cast<char>(line[3 * x + 1]);
        row += static_cast<char>(line[3 * x]);
        break;
    case BMF_32BPP:
        row += static_cast<char>(line[4 * x + 2]);
        row += static_cast<char>(line[4 * x + 1]);
        row += static_cast<char>(line[4 * x]);
        break;
    default:
        row += static_cast<char>(line[x]);
        break;
    }
}

}  // namespace

std::string String(std::u16string_view text)
{
    std::string out = "(";
    for (char16_t c : text) {
        const unsigned byte = c <= 0xFF ? c : '?';
        if (byte == '\\' || byte == '(' || byte == ')') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte >= 0x7F) {
            AppendOctal(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + ")";
}

std::string DscText(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        if (out.size() == kDscTextLimit)
            break;
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return out;
}

std::string Number(double value)
{
    const double rounded = std::round(value * 10000.0) / 10000.0;
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15)
        return Integer(static_cast<long>(rounded));
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 4).ptr;
    std::string out(text, end);
    while (!out.empty() && out.back() == '0')
        out.pop_back();
    return out;
}

std::string Prolog()
{
    return std::string(kBasicProcset) + kDibProcset;
}

std::string PageSizeFeature(const PageGeometry& page)
{
    return "featurebegin{\r\n%%BeginFeature: *PageSize " + page.paperName + "\r\n<</PageSize [" +
           Integer(page.paperWidth) + " " + Integer(page.paperLength) +
           "] /ImagingBBox null>> setpagedevice\r\n%%EndFeature\r\n}featurecleanup\r\n";
}

std::string NupProlog()
{
    return kNupProcset;
}

std::string StartNup(const NupLayout& layout, int slot, const PageGeometry& page)
{
    return Integer(layout.columns) + " " + Integer(layout.rows) + " " + Integer(slot) + " " +
           Integer(page.paperWidth) + " " + Integer(page.paperLength) + " startnup\r\n";
}

NupLayout NupLayoutOf(int pagesPerSheet)
{
    switch (pagesPerSheet) {
    case 2:
        return {2, 1, 2};
    case 4:
        return {4, 2, 2};
    case 6:
        return {6, 2, 3};
    case 9:
        return {9, 3, 3};
    case 16:
        return {16, 4, 4};
    default:
        return {};
    }
}

std::string PageCoordinates(const PageGeometry& page)
{
    const std::string scale =
        "72 " + Integer(page.xResolution) + " div 72 " + Integer(page.yResolution) + " div neg scale\r\n";
    switch (page.orientation) {
    case Orientation::Landscape:
        return "90 rotate " + scale;
    case Orientation::RotatedLandscape:
        return Integer(page.paperWidth) + " " + Integer(page.paperLength) + " translate -90 rotate " + scale;
    case Orientation::Portrait:
        break;
    }
    return "0 " + Integer(page.paperLength) + " translate " + scale;
}

std::string Font(Typeface face, LONG size)
{
    return std::string(face == Typeface::Courier ? "/Courier-Latin1 " : "/Helvetica-Latin1 ") + Integer(size) +
           " Fs\r\n";
}

std::string ColourOf(const Colour& colour)
{
    return Number(colour.red / 255.0) + " " + Number(colour.green / 255.0) + " " + Number(colour.blue / 255.0) +
           " setrgbcolor\r\n";
}

std::string Text(const TextRun& run)
{
    return Integer(run.origin.x) + " " + Integer(run.origin.y) + " moveto " + String(run.text) + " show\r\n";
}

std::string Path(const Shape& shape)
{
    std::string out = "newpath";
    for (std::size_t i = 0; i < shape.points.size(); ++i) {
        out += " " + Integer(shape.points[i].x) + " " + Integer(shape.points[i].y) + (i == 0 ? " moveto" : " lineto");
        if (i % 8 == 7)
            out += "\r\n";
    }
    if (shape.closed && !shape.points.empty())
        out += " closepath";
    return out + "\r\n";
}

std::string Rectangle(const RECTL& area)
{
    return Integer(area.left) + " " + Integer(area.top) + " " + Integer(area.right - area.left) + " " +
           Integer(area.bottom - area.top) + " rf\r\n";
}

namespace {

void AppendBinaryInteger(std::string& out, long value)
{
    constexpr char kInteger32LowFirst = static_cast<char>(133);
    out += kInteger32LowFirst;
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((bits >> shift) & 0xFF);
}

using Numbers = std::array<long, 14>;

// The numbers of an image call: width, height and bits per pixel, where the image goes and its size,
// the data source; the core's own numbers 0.
Numbers ImageNumbers(long width, long height, long bits, const RECTL& destination, long source)
{
    Numbers numbers{};
    numbers[0] = width;
    numbers[1] = height;
    numbers[2] = bits;
    numbers[4] = destination.left;
    numbers[5] = destination.bottom;
    numbers[6] = destination.right - destination.left;
    numbers[7] = destination.top - destination.bottom;
    numbers[10] = source;
    return numbers;
}

// The call's opening: ":" and the 14 numbers (text), or gsave's binary token and the numbers as
// binary integers with six blanks after them, so that what follows them is no part of a number;
// then what stands after the numbers and the operator line.
std::string Arguments(const Numbers& numbers, bool binary, const std::string& after, const char* operatorName)
{
    std::string out;
    if (binary) {
        out += static_cast<char>(146);  // an executable name of the system name table
        out += static_cast<char>(78);   // gsave
        for (long number : numbers)
            AppendBinaryInteger(out, number);
        out += after.empty() ? "\r\n    " : " " + after + "\r\n";
    } else {
        out += ":";
        for (long number : numbers)
            out += " " + Integer(number);
        out += after.empty() ? "\r\n" : " " + after + "\r\n";
    }
    return out + operatorName + "\r\n";
}

std::string HexLines(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2 + bytes.size() / kHexLineBytes * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
        if ((i + 1) % kHexLineBytes == 0 && i + 1 < bytes.size())
            out += "\r\n";
    }
    return out;
}

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

struct PngImage {
    long width = 0;
    long height = 0;
    int bits = 0;            // 8 grey, 24 RGB
    std::string compressed;  // the zlib stream of the IDAT chunks
};

// The parts of a PNG file the pass-through needs; throws HostError for one it cannot pass on.
PngImage ReadPng(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto refuse = [](const std::string& why) { throw HostError("a PNG source the core cannot pass on: " + why); };
    if (data == nullptr || size < 8 || std::memcmp(data, kSignature, 8) != 0)
        refuse("no PNG signature");
    PngImage png;
    bool header = false;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        if (size - at < 12)
            refuse("a chunk runs past the data");
        const std::uint32_t length = BigEndian32(data + at);
        if (length > size - at - 12)
            refuse("a chunk runs past the data");
        const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
        const std::uint8_t* body = data + at + 8;
        if (type == "IHDR") {
            if (length != 13)
                refuse("a header of " + std::to_string(length) + " bytes");
            png.width = static_cast<long>(BigEndian32(body));
            png.height = static_cast<long>(BigEndian32(body + 4));
            const int depth = body[8];
            const int colour = body[9];
            if (depth != 8 || (colour != 0 && colour != 2))
                refuse("bit depth " + std::to_string(depth) + ", colour type " + std::to_string(colour) +
                       " (only 8-bit grey and RGB)");
            if (body[10] != 0 || body[11] != 0 || body[12] != 0)
                refuse("an interlaced or unknown encoding");
            png.bits = colour == 0 ? 8 : 24;
            header = true;
        } else if (type == "IDAT") {
            png.compressed.append(reinterpret_cast<const char*>(body), length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!header || png.compressed.empty() || png.width <= 0 || png.height <= 0)
        refuse("no header or no image data");
    return png;
}

std::string PngImageCall(const SURFOBJ& source, const RECTL* part, const RECTL& destination, bool binary)
{
    const PngImage png = ReadPng(static_cast<const std::uint8_t*>(source.pvBits), source.cjBits);
    if (png.width != source.sizlBitmap.cx || png.height != source.sizlBitmap.cy)
        throw HostError("a PNG source of " + std::to_string(png.width) + " x " + std::to_string(png.height) +
                        " pixels on a surface of " + std::to_string(source.sizlBitmap.cx) + " x " +
                        std::to_string(source.sizlBitmap.cy));
    if (part != nullptr &&
        (part->left != 0 || part->top != 0 || part->right != png.width || part->bottom != png.height))
        throw HostError("a PNG source goes out whole, not a part of it");
    std::string out =
        Arguments(ImageNumbers(png.width, png.height, png.bits, destination, binary ? 0 : 3), binary, {}, "doPNGimage");
    out += binary ? png.compressed : Ascii85(png.compressed);
    return out + " Z\r\n;\r\n";
}

}  // namespace

std::string RunLength(std::string_view bytes)
{
    constexpr std::size_t kLongestRun = 128;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / kLongestRun + 2);
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t run = 1;
        while (i + run < bytes.size() && run < kLongestRun && bytes[i + run] == bytes[i])
            ++run;
        if (run >= 3) {
            out += static_cast<char>(257 - run);
            out += bytes[i];
            i += run;
            continue;
        }
        // A literal run up to the next run of three.
        std::size_t literal = 0;
        while (i + literal < bytes.size() && literal < kLongestRun) {
            const std::size_t k = i + literal;
            if (k + 2 < bytes.size() && bytes[k] == bytes[k + 1] && bytes[k] == bytes[k + 2])
                break;
            ++literal;
        }
        out += static_cast<char>(literal - 1);
        out.append(bytes.substr(i, literal));
        i += literal;
    }
    out += static_cast<char>(128);
    return out;
}

std::string Ascii85(std::string_view bytes)
{
    constexpr std::size_t kLine = 72;
    std::string out;
    out.reserve(bytes.size() * 5 / 4 + bytes.size() / 50 + 8);
    std::size_t inLine = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::size_t n = std::min<std::size_t>(4, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k)
            group = group << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        if (n == 4 && group == 0) {
            out += 'z';
            ++inLine;
        } else {
            char digits[5];
            for (int k = 4; k >= 0; --k) {
                digits[k] = static_cast<char>('!' + group % 85);
                group /= 85;
            }
            out.append(digits, n + 1);
            inLine += n + 1;
        }
        if (inLine >= kLine) {
            out += "\r\n";
            inLine = 0;
        }
    }
    return out + "~>";
}

std::string Image(const SURFOBJ& source, const RECTL* part, const RECTL& destination, bool binary)
{
    if (source.iBitmapFormat == BMF_PNG)
        return PngImageCall(source, part, destination, binary);
    int bits = 0;
    switch (source.iBitmapFormat) {
    case BMF_1BPP: bits = 1; break;
    case BMF_8BPP: bits = 8; break;
    case BMF_24BPP:
    case BMF_32BPP: bits = 24; break;
    default: return {};
    }
    RECTL area = part != nullptr ? *part : RECTL{0, 0, source.sizlBitmap.cx, source.sizlBitmap.cy};
    area.left = std::clamp<LONG>(area.left, 0, source.sizlBitmap.cx);
    area.right = std::clamp<LONG>(area.right, area.left, source.sizlBitmap.cx);
    area.top = std::clamp<LONG>(area.top, 0, source.sizlBitmap.cy);
    area.bottom = std::clamp<LONG>(area.bottom, area.top, source.sizlBitmap.cy);
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    if (width == 0 || height == 0 || source.pvScan0 == nullptr)
        return {};

    // The pixels, the bottom row first, as the image matrix has them; a 1-bit pixel as its index
    // into the lookup table.
    std::string pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (bits == 24 ? 3 : 1));
    for (LONG y = area.bottom - 1; y >= area.top; --y) {
        if (bits == 1) {
            const auto* line =
                static_cast<const std::uint8_t*>(source.pvScan0) + static_cast<std::ptrdiff_t>(y) * source.lDelta;
            for (LONG x = area.left; x < area.right; ++x)
                pixels += static_cast<char>((line[x / 8] & (0x80 >> (x % 8))) != 0 ? 1 : 0);
        } else {
            for (LONG x = area.left; x < area.right; ++x)
                AppendPixel(pixels, source, x, y);
        }
    }
    const std::string packed = RunLength(pixels);
    // Compressed only where that saves a quarter of the data at least.
    const bool compressed = packed.size() * 4 <= pixels.size() * 3;
    const long dataSource = binary ? (compressed ? 2 : 0) : (compressed ? 3 : 1);
    const Numbers numbers = ImageNumbers(width, height, bits == 1 ? 8 : bits, destination, dataSource);
    std::string out = bits == 1 ? Arguments(numbers, binary, "<000000FFFFFF>", "doclutimage")
                                : Arguments(numbers, binary, {}, "doNimage");
    if (binary)
        out += compressed ? packed : pixels;
    else
        out += compressed ? Ascii85(packed) : HexLines(pixels);
    return out + " Z\r\n;\r\n";
}

}  // namespace host::coreps
