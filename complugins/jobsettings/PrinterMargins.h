// The printable area of a page for the job's DEVMODE, from the product's margin tables.
#pragma once

#include "platform/Ddi.h"
#include "platform/WinTypes.h"

class ProductData;
class XDevmode;

// Fills the buffer {x offset, y offset, width, height} (four 32-bit values in device pixels, size
// 16 bytes) with the printable area for the PDEV's public DEVMODE. recompute: take the page from
// the DEVMODE's paper first; applyAlways: apply the margins even when the job asks for none. done
// tells whether the buffer changed, found whether a margin table entry matched.
// The margin tables are not read yet: the look-up finds nothing, the buffer stays as given and the
// answer is S_OK.
HRESULT GetPrinterMarginsForDevmode(ProductData* productData, XDevmode* reader, PDEVOBJ pdevobj, DWORD type,
                                    void* buffer, DWORD bufferSize, bool recompute, bool applyAlways, bool* done,
                                    bool* found);

// The printer's margins {left, top, right, bottom} for the paper (a rectangle whose third and fourth
// values are its width and length in micrometres), in the given Dimension unit. The margin tables
// are not read yet: every margin is 0.
void GetPaperMargins(ProductData* productData, HANDLE printer, short paperSize, const long paper[4],
                     double margins[4], int unit);

// Whether the paper (tenths of a millimetre) is fitted to the printer's paper. The margin tables are
// not read yet: no paper needs fitting.
bool IsPaperFitNeeded(ProductData* productData, XDevmode* settings, long width, long length, HANDLE printer);
