// The layout of an input of the escape-hook fuzz target, shared by the target and its driver.
#pragma once

#include "escapes/AttributeQueryEscape.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/WatermarkVerticalFeature.h"
#include "pdev/XOemPdev.h"
#include "renps/frame/PrivateEscapes.h"

#include "platform/Ddi.h"

#include <cstddef>
#include <cstdint>

namespace escapefuzz {

// Byte 0.
constexpr std::uint8_t kPickCode = 0x01;    // byte 1 picks the code from kCodes
constexpr std::uint8_t kNullInput = 0x02;   // no input pointer, whatever the size
constexpr std::uint8_t kNullOutput = 0x04;  // no output pointer, whatever the size
constexpr std::uint8_t kWhereUnit = 0x08;   // bits 3 and 4: where the escape goes, below
constexpr std::uint8_t kSuppressed = 0x20;  // the PDEV refuses the pass-through escapes
constexpr std::uint8_t kRaw = 0x40;         // the PDEV spools raw
constexpr std::uint8_t kOnPage = 0x80;      // three pages are started
// Where the escape goes: 0 and 1 the PDEV's surface, else one of these.
constexpr unsigned kNoSurface = 2;
constexpr unsigned kNoPdev = 3;

// Flags, code (4 bytes), output size (2 bytes); the escape's input follows.
constexpr std::size_t kHeadSize = 7;
// Output sizes are taken modulo one more than this.
constexpr std::uint32_t kLargestOutput = 4096;

// The codes the hook looks into, and a few around them.
constexpr ULONG kCodes[] = {
    OEMESC_SET_PROPERTY,
    OEMESC_GET_PROPERTY_SIZE,
    OEMESC_GET_PROPERTY_BYTES,
    OEMESC_SET_LAST_PRINTED_PAGE,
    OEMESC_SET_WATERMARK,
    OEMESC_GET_OPTION_VALUE,
    OEMESC_GET_INTEGER_VALUE,
    0xF435756A,
    OEMESC_GET_BOOLEAN_VALUE,
    OEMESC_RETURN_OPTION_VALUE,
    OEMESC_RETURN_INTEGER_VALUE,
    OEMESC_RETURN_PAPER_SIZE,
    OEMESC_RETURN_BOOLEAN_VALUE,
    OEMESC_RETURN_PAPER_SIZE_ID,
    OEMESC_GET_PRINTABLE_AREA,
    OEMESC_SET_FAX_RECIPIENTS,
    OEMESC_SET_CLIENT_PROLOG_DATA,
    OEMESC_SET_FAX_EXTRA_DATA,
    OEMESC_SET_FAX_CONFIRMATION_EMAIL,
    OEMESC_GET_LEVEL_BYTE,
    OEMESC_GET_LEVEL,
    OEMESC_GET_RAW_MODE,
    OEMESC_QUERY_PAGE_ROTATION,
    OEMESC_FIRST_PRIVATE_CODE,
    OEMESC_FIRST_PRIVATE_CODE - 1,
    OEMESC_QUERY_PAGE_ROTATION + 1,
    0xFFFFFFFF,
    QUERYESCSUPPORT,
    POSTSCRIPT_INJECTION,
    POSTSCRIPT_PASSTHROUGH,
    PASSTHROUGH,
    SETCOPYCOUNT,
    0,
};

}  // namespace escapefuzz
