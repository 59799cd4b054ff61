// The records of the capability blobs as the program reads them back: papers, resolutions and
// input bins. Texts are fixed UTF-16 fields that hold their terminating zero.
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
