// The records of the capability blobs as the program reads them back: papers, resolutions, input
// bins, media types and colours, media ready, dependent files and the device's capability words.
// Texts are fixed UTF-16 fields that hold their terminating zero.
#pragma once

#include <cstdint>

// One paper of the printer (152 bytes in the paper blob).
struct PaperDatabaseRecord {
    std::uint16_t msPaperId = 0;   // the DC_PAPERS value; 256 for the custom placeholder
    std::uint16_t formNumber = 0;  // the spooler's form number of the record's name; 0 when none
    std::int32_t width = 0;        // tenths of a millimetre
    std::int32_t length = 0;       // tenths of a millimetre
    std::int32_t pageSizeValue = 0;  // tagValueEnum of FEAT_PAGE_SIZE
    std::int32_t units = 0;          // VAL_DISPLAY_UNITS_METRIC or VAL_DISPLAY_UNITS_INCHES
    std::int32_t kind = 0;           // page-size kind, a stored PAGE_SIZE_TYPE_ (not a composite)
    char16_t name[64] = {};
};

// One resolution of the printer (76 bytes in the resolution blob).
struct ResolutionEnumsRecord {
    std::int32_t orderClass = 0;  // 0 the default resolution, 1 others, 2 200 by 200
    std::int32_t crossFeed = 0;   // dots per inch
    std::int32_t feed = 0;        // dots per inch
    char16_t displayText[32] = {};
};

// One input bin of the printer (56 bytes in the bin blob).
struct _tag_InputBinRec {
    std::uint16_t bin = 0;       // the Windows bin number
    std::int32_t trayValue = 0;  // tagValueEnum of FEAT_INPUT_TRAY
    char16_t name[24] = {};
};

// One media type or media colour (132 bytes in their blobs).
struct MediaValueRecord {
    std::int32_t value = 0;  // tagValueEnum of FEAT_MEDIA_TYPE, resp. FEAT_MEDIA_COLOR
    char16_t name[64] = {};
};

// One paper loaded in a tray, with its media type (256 bytes in the media-ready blob).
struct MediaReadyRecord {
    char16_t paperName[64] = {};
    char16_t mediaTypeName[64] = {};  // empty when the tray names no media type
};

// One dependent file of the driver (128 bytes in the dependent-files blob).
struct DependentFileRecord {
    char16_t name[64] = {};
};

// The device's capability words (the 48-byte device-word blob less its CRC). Each word counts only
// when its bit is set in flags.
struct DeviceCapabilityWords {
    static constexpr std::uint32_t COLLATE = 0x1;
    static constexpr std::uint32_t COLOR = 0x2;
    static constexpr std::uint32_t COPIES = 0x4;
    static constexpr std::uint32_t DUPLEX = 0x8;
    static constexpr std::uint32_t MEMORY = 0x10;
    static constexpr std::uint32_t PRINT_RATE = 0x20;
    static constexpr std::uint32_t PAGES_PER_MINUTE = 0x40;
    static constexpr std::uint32_t RATE_UNIT = 0x80;
    static constexpr std::uint32_t EXTENTS = 0x100;
    static constexpr std::uint32_t TRAY_MAPPING = 0x40000;

    std::uint32_t flags = 0;
    std::uint32_t collate = 0;
    std::uint32_t color = 0;
    std::uint32_t maxCopies = 0;
    std::uint32_t duplex = 0;
    std::uint32_t memory = 0;
    std::uint32_t pagesPerMinute = 0;
    std::uint32_t printRate = 0;
    std::uint32_t rateUnit = 0;  // a tagValueEnum of FEAT_PRINT_RATE_UNIT
    // Tenths of a millimetre.
    std::uint16_t maxWidth = 0;
    std::uint16_t maxLength = 0;
    std::uint16_t minWidth = 0;
    std::uint16_t minLength = 0;
};
