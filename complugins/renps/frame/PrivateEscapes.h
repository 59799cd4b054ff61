// The plug-in's private DrvEscape codes that the escape hook answers itself, and the start of the
// range it hands along the chain of handlers: the property escapes (pdev/XOemPdev.h), the
// attribute queries (escapes/AttributeQueryEscape.h), the watermark
// (features/WatermarkVerticalFeature.h) and the LAN fax (features/LanFaxVerticalFeature.h).
#pragma once

#include "platform/WinTypes.h"

// Codes from here upward go along the chain; what no handler answers goes to the core driver.
constexpr ULONG OEMESC_FIRST_PRIVATE_CODE = 0xF43574A0;

// Output byte := 2 (the PostScript level), answer 1.
constexpr ULONG OEMESC_GET_LEVEL_BYTE = 0xF4357630;
// Answer 2.
constexpr ULONG OEMESC_GET_LEVEL = 0xF4357631;
// Answer 1 when the PDEV spools raw (GCAPS_DONTJOURNAL), else 0.
constexpr ULONG OEMESC_GET_RAW_MODE = 0xF4357632;
// Answer 1 when the next page is turned, else 0.
constexpr ULONG OEMESC_QUERY_PAGE_ROTATION = 0xF4357633;

// Whether the input of a feature's escape holds what its handler reads first: the watermark
// record's header, the recipients' count and as many records as it announces, the fixed part of
// the fax options, a byte of the prolog or of the e-mail address. True for every other code, which
// brings no input of a feature's. The escape hook hands a feature no input that does not fit.
bool FeatureEscapeInputFits(ULONG code, ULONG cjIn, const void* pvIn);
