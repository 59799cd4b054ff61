// TrayMappingTable: the stored table of tray mappings, as printer data "TrayMappings" holds it (the
// block, zlib-compressed) with its CRC in "TrayMappingCRC". The block, little-endian:
//
//   0    4    CRC-32 over the whole block with this field zero, seed kCrcSeed
//   4    4    count
//   8  512    the table's name, 256 UTF-16 characters
// 520    4    enabled, 1
// 524  178 x count entries: 16-bit Windows bin, the tray value as its CPSS text (64 UTF-16
//            characters), the display name (24 UTF-16 characters)
//
// The stored value is outside input (anyone with the printer's rights writes printer data): a block
// counts only when its size is exactly the header and its counted entries.
#pragma once

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class TrayMappingTable {
public:
    static constexpr std::uint32_t kCrcSeed = 0x534B47AE;
    static constexpr std::size_t kHeaderSize = 524;
    static constexpr std::size_t kEntrySize = 178;
    static constexpr std::size_t kNameCharacters = 256;
    static constexpr std::size_t kTrayTextCharacters = 64;
    static constexpr std::size_t kEntryNameCharacters = 24;

    struct Entry {
        std::uint16_t bin = 0;
        CXString trayText;  // ValueId::GetAsCpssString of a value of FEAT_INPUT_TRAY
        CXString name;
    };

    CXString name;
    bool enabled = true;
    std::vector<Entry> entries;

    // The block, its CRC filled in; texts longer than their fields are cut to hold a zero.
    ByteBuffer Encode() const;
    // The CRC of a block (its field taken as zero); 0 for bytes that cannot hold the field.
    static std::uint32_t ComputeCrc(const ByteBuffer& block);
    // The table of a block, or nullopt when its size is not exactly the header and its counted
    // entries. Texts are read up to their zero or the end of their field. The CRC field is not
    // looked at: the stored "TrayMappingCRC" is compared with ComputeCrc.
    static std::optional<TrayMappingTable> Decode(const ByteBuffer& block);
};
