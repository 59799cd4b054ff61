#include "host/CorePostScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace host::coreps {

namespace {

constexpr std::size_t kDscTextLimit = 200;
// Hexadecimal image data, in lines of this many bytes.
constexpr std::size_t kHexLineBytes = 64;

constexpr const char* kBasicProcset =
    "%%BeginResource: procset Pscript_Win_Basic 1.0 0\r\n"
    "/d /def load def /b /bind load d /bd {bind d} bind d\r\n"
    "/@ /dup load d /` /begin load d /E /end load d /~ /exch load d /^ /index load d\r\n"
    "/? /ifelse load d /! /pop load d /+ /translate load d /+S /scale load d\r\n"
    "/T true d /F false d /fx /fill load d /rf /rectfill load d /scol /setrgbcolor load d\r\n"
    "/colspA /DeviceGray d /colspABC /DeviceRGB d\r\n"
    "/featurebegin {countdictstack mark} bd\r\n"
    "/featurecleanup {stopped ! cleartomark countdictstack ~ sub @ 0 gt {{E} repeat} {!} ?} bd\r\n"
    "/ReEncode {findfont @ length dict `\r\n"
    " {1 ^ /FID ne {d} {! !} ?} forall /Encoding ISOLatin1Encoding d currentdict E definefont !} bd\r\n"
    "/Courier-Latin1 /Courier ReEncode /Helvetica-Latin1 /Helvetica ReEncode\r\n"
    "/Fs {~ findfont ~ @ neg matrix scale makefont setfont} bd\r\n"
    "%%EndResource\r\n";

constexpr const char* kDibProcset =
    "%%BeginResource: file Pscript_Win_Dib_L2 5.0 0\r\n"
    "/: {} bd\r\n"
    "/doNimage {! ! ! /im_src ~ d ! ! /im_sy ~ d /im_sx ~ d /im_y ~ d /im_x ~ d !\r\n"
    " /im_bpc ~ d /im_h ~ d /im_w ~ d gsave im_x im_y + im_sx im_sy +S\r\n"
    " im_bpc 24 eq {colspABC} {colspA} ? setcolorspace\r\n"
    " /im_str im_w im_bpc mul 7 add 8 idiv string d\r\n"
    " << /ImageType 1 /Width im_w /Height im_h /BitsPerComponent im_bpc 24 eq {8} {im_bpc} ?\r\n"
    " /Decode im_bpc 24 eq {[0 1 0 1 0 1]} {[0 1]} ? /ImageMatrix [im_w 0 0 im_h 0 0]\r\n"
    " /DataSource im_src 0 eq {{currentfile im_str readstring !}} {\r\n"
    "  im_src 1 eq {{currentfile im_str readhexstring !}} {\r\n"
    "  im_src 2 eq {currentfile /RunLengthDecode filter}\r\n"
    "  {currentfile /ASCII85Decode filter /RunLengthDecode filter} ?} ?} ? >> image} bd\r\n"
    "/Z {grestore} bd\r\n"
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
           " scol\r\n";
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

std::string Image(const SURFOBJ& source, const RECTL* part, const RECTL& destination)
{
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

    std::string out = ": " + Integer(width) + " " + Integer(height) + " " + Integer(bits) + " 0 " +
                      Integer(destination.left) + " " + Integer(destination.bottom) + " " +
                      Integer(destination.right - destination.left) + " " +
                      Integer(destination.top - destination.bottom) + " 0 0 1 0 0 0\r\ndoNimage\r\n";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string row;
    std::size_t inLine = 0;
    // The bottom row first, as the image matrix has it.
    for (LONG y = area.bottom - 1; y >= area.top; --y) {
        row.clear();
        if (bits == 1) {
            const auto* line =
                static_cast<const std::uint8_t*>(source.pvScan0) + static_cast<std::ptrdiff_t>(y) * source.lDelta;
            std::uint8_t byte = 0;
            for (LONG x = 0; x < width; ++x) {
                const LONG from = area.left + x;
                const bool set = (line[from / 8] & (0x80 >> (from % 8))) != 0;
                byte = static_cast<std::uint8_t>(byte | (set ? 0x80 >> (x % 8) : 0));
                if (x % 8 == 7 || x == width - 1) {
                    row += static_cast<char>(byte);
                    byte = 0;
                }
            }
        } else {
            for (LONG x = area.left; x < area.right; ++x)
                AppendPixel(row, source, x, y);
        }
        for (char c : row) {
            const auto byte = static_cast<std::uint8_t>(c);
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
            if (++inLine == kHexLineBytes) {
                out += "\r\n";
                inLine = 0;
            }
        }
    }
    return out + " Z\r\n% end of image\r\n";
}

}  // namespace host::coreps
