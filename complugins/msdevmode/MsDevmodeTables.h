// The MS features: the DEVMODE settings outside the plug-in's own part that the plug-in mirrors in
// the data model. One static table says which drivers offer each feature and where its value lives
// (a public DEVMODE field or the core driver's private part); per option feature a value table maps
// DEVMODE values to ValueEnums and to the core driver's option keywords.
#pragma once

#include <cstdint>
#include <span>

// One row of a value table. The first row of a table is the feature's default.
struct MsDmValueRow {
    std::int32_t dmValue;
    std::int32_t valueEnum;   // tagValueEnum
    const char16_t* name;     // a label
    const char* coreKeyword;  // the core driver's option keyword; null when it has none
};

// One row of the feature table.
struct MsFeatureTableEntry {
    std::uint32_t capabilityMask;  // the driver kinds (and colour bits) the row applies to
    std::uint8_t generic;          // mapped by the generic loops of the value mapper and feature manager
    std::int32_t type;             // tagFeatureEnum
    const char16_t* name;
    std::uint8_t isPublic;                     // 1: a public DEVMODE field; 0: the core driver's private part
    const char* coreKeyword;                   // the core driver's feature keyword; null when it has none
    std::uint8_t reserved;                     // always 0
    std::span<const MsDmValueRow> valueTable;  // attached per driver; empty for integer features
};

class MsDevmodeTables {
public:
    // The 37 rows of the static feature table, in order; no value table is attached here.
    static std::span<const MsFeatureTableEntry> FeatureTable();

    // The tables of the features whose keywords differ between the PostScript and the Unidrv core.
    static std::span<const MsDmValueRow> OrientationPostScript();
    static std::span<const MsDmValueRow> OrientationUnidrv();
    static std::span<const MsDmValueRow> ResolutionPostScript();
    static std::span<const MsDmValueRow> ResolutionUnidrv();
    static std::span<const MsDmValueRow> DuplexPostScript();
    static std::span<const MsDmValueRow> DuplexUnidrv();

    // The single value table of every other option feature; empty for the integer features and for
    // the three above, whose table depends on the driver.
    static std::span<const MsDmValueRow> ForType(std::int32_t type);

    // Whether the type is an integer feature (no value table at all).
    static bool IsIntegerType(std::int32_t type);
};
