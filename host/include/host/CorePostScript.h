// The simulated core driver's own PostScript: minimal, DSC-conforming, lines ended by CR LF, and
// shaped where the plug-in looks at it as the Windows PostScript core writes it.
//
// The prolog holds two resources. "procset Pscript_Win_Basic 1.0 0" defines the short names the
// core's code (and code that stands in for the core's resources, the plug-in's image procset among
// them) is written with, as docs/jpeg-image-calls.md lists them:
//   d def   b bd {bind def}   @ dup   ` begin   E end   ~ exch   ^ index   ? ifelse   ! pop
//   + translate   +S scale   T true   F false   fx {cvi}   rf rectfill   scol setcolor
//   colspA /DeviceGray   colspABC /DeviceRGB   : gsave   ; grestore
// with featurebegin/featurecleanup (a feature block runs stopped; what it leaves on the operand and
// dictionary stacks is cleared), the Latin-1 fonts Courier-Latin1 and Helvetica-Latin1, and
// "/Name size Fs", which selects a font for the page's y-down device space.
//
// "file Pscript_Win_Dib_L2 5.0 0" holds the image procedures. An 8-bit grey or 24-bit RGB image
// (a source of BMF_8BPP, BMF_24BPP or BMF_32BPP) is drawn as
//   : w h bpc 0 x y sx sy 0 0 src 0 0 0\r\n
//   doNimage\r\n
//   <data> Z\r\n
//   ;\r\n
// ":" and ";" save and restore the graphics state around the call, w and h are the image's pixels,
// bpc 24 or 8, x y translate and sx sy scale the unit square the image fills (ImageMatrix
// [w 0 0 h 0 0], so the first row of data is the bottom row), src is the data source. The core
// compresses an image with run-length encoding where that makes its data a quarter smaller at least: in the text
// protocol the data is then ASCII85 text of the run-length data (src 3), else hexadecimal as
// readhexstring reads it (src 1); in the binary protocol ("%OutputProtocol" "Binary") it is the
// run-length data (src 2), else the raw bytes (src 0), and the argument line is the binary token
// of gsave and the 14 numbers as 32-bit binary integers. doNimage saves the VM (Q) and Z restores
// it. Rows are w * bytes-per-pixel bytes, no padding.
//
// A 1-bit source is drawn through doclutimage, one byte a pixel into a black and white lookup
// table given after the 14 numbers. A PNG source (BMF_PNG, 8-bit grey or RGB, not interlaced) goes
// out as its own compressed data through FlateDecode with the PNG predictors, by doPNGimage (src 0
// raw in the binary protocol, 3 ASCII85 text in the text protocol), rows from the top.
//
// Each page is drawn in device pixels: its set-up makes (0, 0) the top left corner of the page as
// drawn, y growing downwards, one unit one pixel at the DEVMODE's resolution.
#pragma once

#include "host/Drawing.h"
#include "host/Paper.h"

#include "platform/Ddi.h"

#include <string>
#include <string_view>

namespace host::coreps {

// The text as a PostScript string literal: Latin-1 (other characters as "?"), with "\", "(" and ")"
// escaped and bytes outside printable ASCII as "\ddd".
std::string String(std::u16string_view text);
// The text for a DSC comment line: printable ASCII kept, everything else "?", at most 200
// characters, so that outside text can neither end the line nor start another.
std::string DscText(std::u16string_view text);
// A number as PostScript reads it, whatever the process's locale: at most 4 decimals.
std::string Number(double value);

// The two resources of the prolog, each bracketed by its %%BeginResource / %%EndResource.
std::string Prolog();
// Pages per sheet: how many, in how many columns and rows of the sheet.
struct NupLayout {
    int pages = 1;
    int columns = 1;
    int rows = 1;
};
// The layout of 1, 2 (one above the other), 4, 6 (two across, three down), 9 or 16 pages per
// sheet; one page for any other number.
NupLayout NupLayoutOf(int pagesPerSheet);
// The prolog's N-up resource ("procset Pscript_Win_Nup 1.0 0"): "cols rows slot W H startnup"
// places the page into cell slot (from 0, row by row from the top left) of a W x H point sheet,
// framed while framenup is true, the cells papermarg_nup points off the edges.
std::string NupProlog();
// The page's placement, for its set-up before its coordinates.
std::string StartNup(const NupLayout& layout, int slot, const PageGeometry& page);
// The document's paper as a feature block of the set-up.
std::string PageSizeFeature(const PageGeometry& page);
// The page's device space, for its set-up (after the page's save).
std::string PageCoordinates(const PageGeometry& page);

// Selecting a font of that many device pixels.
std::string Font(Typeface face, LONG size);
// Selecting a colour.
std::string ColourOf(const Colour& colour);
// A text run at its origin, in the current font and colour.
std::string Text(const TextRun& run);
// A path of the shape, without painting it.
std::string Path(const Shape& shape);
// A rectangle filled in the current colour.
std::string Rectangle(const RECTL& area);
// The image call of the source surface's part (all of it when part is null) into the destination
// rectangle, in the binary protocol or the text protocol. Formats other than BMF_1BPP, BMF_8BPP,
// BMF_24BPP, BMF_32BPP and BMF_PNG draw nothing. Throws HostError for a PNG source the core cannot
// pass through (not 8-bit grey or RGB, interlaced, damaged, another size than the surface's, or
// only part of it asked for).
std::string Image(const SURFOBJ& source, const RECTL* part, const RECTL& destination, bool binary = false);

// PostScript run-length data of the bytes, ended by 128; ASCII85 text of bytes, in lines, ended by
// "~>" (without "<~").
std::string RunLength(std::string_view bytes);
std::string Ascii85(std::string_view bytes);

}  // namespace host::coreps
