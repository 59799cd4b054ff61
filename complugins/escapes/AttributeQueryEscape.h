// The private DrvEscape codes by which an application asks for single job settings as the
// plug-in reads them from the DEVMODE: an option, integer or boolean by feature number, the size or
// page-size value of the document or output paper, and the printable area of a page.
#pragma once

#include "platform/Ddi.h"
#include "platform/WinTypes.h"

class ProductData;
class XDevmode;

constexpr ULONG OEMESC_GET_OPTION_VALUE = 0xF4357568;
constexpr ULONG OEMESC_GET_INTEGER_VALUE = 0xF4357569;
constexpr ULONG OEMESC_GET_BOOLEAN_VALUE = 0xF435756B;
constexpr ULONG OEMESC_RETURN_OPTION_VALUE = 0xF435756C;
constexpr ULONG OEMESC_RETURN_INTEGER_VALUE = 0xF435756D;
constexpr ULONG OEMESC_RETURN_PAPER_SIZE = 0xF435756E;
constexpr ULONG OEMESC_RETURN_BOOLEAN_VALUE = 0xF435756F;
constexpr ULONG OEMESC_RETURN_PAPER_SIZE_ID = 0xF4357570;
constexpr ULONG OEMESC_GET_PRINTABLE_AREA = 0xF4357571;

// Where the printable-area query takes the product's margins from.
struct PrintableAreaSource {
    ProductData* productData = nullptr;  // the PDEV's; none: the page as given
    PDEVOBJ pdevobj = nullptr;
};

// Answers one escape from the reader's DocProp settings: the answer value, 1, E_FAIL or E_NOTIMPL
// (for a code not among the nine above), as a 32-bit result. Input and output buffers are read
// and written byte by byte within cjIn and cjOut; a missing or too small buffer gives E_FAIL.
// Packed answers ((high << 16) | low, 16 bits each) are built unsigned.
ULONG HandleAttributeQueryEscape(XDevmode& reader, const PrintableAreaSource& source, SURFOBJ* surface, ULONG code,
                                 ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut);
