// The printable area of a page from the product's margin tables, the device-settings and fixed PCL
// margins as fall-backs, and the paper-fit rules (envelope sizes, the printer's paper limits,
// fit-to-page) that the rotation rules and the generators share.
//
// Paper sizes are in tenths of a millimetre, margin-table values in micrometres, unless said
// otherwise. The margin tables are read from the product's ini file (ProductData::GetPath of
// kProductIniPath) on every call; nothing is cached.
#pragma once

#include "platform/Ddi.h"
#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "t2util/CXString.h"

#include <cstdint>
#include <vector>

class ProductData;
class XDevmode;
class XOemPdev;

// The path type of the product's ini file.
inline constexpr int kProductIniPath = 16;

// One line of the "PostScript" section, in micrometres: the paper and its four margins.
struct PostScriptMarginRecord {
    double width = 0;
    double height = 0;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// One line of a PCL section ("PCL5", "PCL6", "OTHER"), in micrometres, in the order of the line's
// values t0, t1, t2, t3, t4, t5, t7, t6, t8, t9.
struct PclMarginRecord {
    double width = 0;
    double height = 0;
    double portraitWidth = 0;
    double portraitHeight = 0;
    double portraitLeft = 0;
    double portraitTop = 0;
    double landscapeWidth = 0;
    double landscapeHeight = 0;
    double landscapeTop = 0;
    double landscapeLeft = 0;
};

// Every line of the ini section, however long the section is (the platform call is asked again
// with a larger buffer until nothing is cut). A missing file or section gives no lines.
std::vector<CXString> ReadMarginSection(const CXString& iniPath, const CXString& section);

// The "PostScript" records of the ini file: six numbers in points a line ("612 x 792 = 12 12 600
// 780": paper width and height, then the imageable area's lower-left and upper-right corners); 'x'
// and '=' count as blanks. A line with fewer than six numbers, with a token that is not a number,
// or with a value beyond a kilometre, is damaged: it is reported and skipped.
std::vector<PostScriptMarginRecord> LoadMarginTable(const CXString& iniPath);

// The records of a PCL section: ten numbers in micrometres a line; 'x', '=', '{' and '}' count as
// blanks; damaged lines as above.
std::vector<PclMarginRecord> LoadPclMarginTable(const CXString& section, const CXString& iniPath);

// The printer's margins {left, top, right, bottom} for the paper (a rectangle whose third and fourth
// values are its width and length in micrometres), in the given Dimension unit: from the first
// "PostScript" record of the paper's size (for the B5 size of 499 x 709 points, the one with the
// largest margins for DMPAPER_ENV_B5 and the smallest for any other paper), else the device
// settings' margins.
void GetPaperMargins(ProductData* productData, HANDLE printer, short paperSize, const long paper[4],
                     double margins[4], int unit);

// The device settings' margins {left, top, right, bottom} of the printer, in the given unit (0 for
// each one that is not set). Failures of the device settings pass to the caller.
void GetUserMarginValues(HANDLE printer, double margins[4], int unit);

// Fills the buffer {x offset, y offset, width, height} (four 32-bit values in device pixels, size
// 16 bytes) with the printable area for the PDEV's public DEVMODE. recompute: take the page from
// the DEVMODE's paper first; applyAlways: apply the margins even when the job asks for none. done
// tells whether the buffer changed, found whether a margin-table record matched. A wrong buffer
// size answers S_OK with nothing done; a reader without DEVMODE E_FAIL.
HRESULT GetPrinterMarginsForDevmode(ProductData* productData, XDevmode* reader, PDEVOBJ pdevobj, DWORD type,
                                    void* buffer, DWORD bufferSize, bool recompute, bool applyAlways, bool* done,
                                    bool* found);

// The PCL margins of the DEVMODE's paper from the section of the driver kind (kind bits 0x80
// "PCL5", else 0x40 "PCL6", else "OTHER"), in device pixels: offsets {x, y} and the printable size
// {width, height}. Without a matching record, the fixed margins (AdjustPclMargins). 1 when margins
// were applied, else 0; found tells whether a record matched.
int GetPclPaperMargins(ProductData* productData, HANDLE printer, std::uint64_t kindBits, const DEVMODEW* devmode,
                       std::int32_t offsets[2], std::int32_t size[2], bool* found);

// The fixed PCL margins: 0.16 inch for a product with 4 mm margins, else 0.25 inch for PCL 5 and
// 0.16 inch for PCL 6; any other driver: nothing, 0. Otherwise offsets := the margin, size less
// twice the offsets, 1.
int AdjustPclMargins(ProductData* productData, std::uint64_t kindBits, const DEVMODEW* devmode,
                     std::int32_t offsets[2], std::int32_t size[2]);

// Whether the portrait paper is one of the envelope sizes (within 9 tenths of a millimetre each
// way).
bool IsEnvelopeSize(ProductData* productData, XDevmode* reader, std::int32_t width, std::int32_t length);

// Whether the paper must be fitted to what the printer takes: always for short-edge-feed-only
// products; never for envelopes on the families 8431, 8434, 11159 and 8433; otherwise when it lies
// outside the printer's paper limits (the device's extents, or fixed limits without a printer).
bool IsPaperFitNeeded(ProductData* productData, XDevmode* reader, std::int32_t width, std::int32_t length,
                      HANDLE printer);

// True when the paper does not fit the limits (all in tenths of a millimetre).
bool ComparePaperToLimits(std::int32_t width, std::int32_t length, std::int32_t minWidth, std::int32_t maxWidth,
                          std::int32_t minLength, std::int32_t maxLength);

// Whether the job's page is scaled onto its paper (fit to page, the output-size override or a
// percentage other than 100), on a driver that offers it, without booklet and at one page a sheet.
bool IsFitToPageActive(HANDLE printer, XDevmode& reader, XOemPdev* pdev);
