// The simulated core driver's own PostScript: minimal, DSC-conforming, lines ended by CR LF, and
// shaped where the plug-in looks at it as the Windows PostScript core writes it.
//
// The prolog holds two resources. "procset Pscript_Win_Basic 1.0 0" defines the short names the
// core's code (and code that stands in for the core's resources) is written with:
//   d def   b bind   bd bind+def   @ dup   ` begin   E end   ~ exch   ^ index   ? ifelse   ! pop
//   + translate   +S scale   T true   F false   fx fill   rf rectfill   scol setrgbcolor
//   colspA /DeviceGray   colspABC /DeviceRGB
// with featurebegin/featurecleanup (a feature block runs stopped; what it leaves on the operand and
// dictionary stacks is cleared), the Latin-1 fonts Courier-Latin1 and Helvetica-Latin1, and
// "/Name size Fs", which selects a font for the page's y-down device space.
//
// "file Pscript_Win_Dib_L2 5.0 0" holds the image procedures. An image is drawn as
//   : w h bpc 0 x y sx sy 0 0 src 0 0 0\r\n
//   doNimage\r\n
//   <data> Z\r\n
//   % end of image\r\n
// ":" opens the call (it does nothing itself), w and h are the image's pixels, bpc 24 (RGB), 8
// (grey) or 1, x y translate and sx sy scale the unit square the image fills (ImageMatrix
// [w 0 0 h 0 0], so the first row of data is the bottom row), src is the data source (0 binary,
// 1 hexadecimal as readhexstring reads it, 2 run-length, 3 ASCII85 of run-length data); the core
// writes 1. doNimage saves the graphics state and Z restores it. Rows are w * bpc bits, no padding.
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
// rectangle. Formats other than BMF_1BPP, BMF_8BPP, BMF_24BPP and BMF_32BPP draw nothing.
std::string Image(const SURFOBJ& source, const RECTL* part, const RECTL& destination);

}  // namespace host::coreps
