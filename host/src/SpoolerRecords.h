// Reading the records the spooler writes into a caller's buffer (EnumFormsW, GetJobW): by offset
// through the byte helper, with texts found through the pointers the records hold, which must point
// inside the same buffer.
#pragma once

#include "t2util/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::records {

// The 64-bit pointer at offset; 0 when it does not fit.
inline std::uint64_t Pointer(const std::vector<std::uint8_t>& buffer, std::size_t offset)
{
    if (!LittleEndian::Fits(buffer.size(), offset, 8))
        return 0;
    return static_cast<std::uint64_t>(LittleEndian::ReadU32(buffer.data(), buffer.size(), offset)) |
           static_cast<std::uint64_t>(LittleEndian::ReadU32(buffer.data(), buffer.size(), offset + 4)) << 32;
}

inline std::uint32_t Dword(const std::vector<std::uint8_t>& buffer, std::size_t offset)
{
    return LittleEndian::Fits(buffer.size(), offset, 4) ? LittleEndian::ReadU32(buffer.data(), buffer.size(), offset)
                                                        : 0;
}

// The text a record's pointer at offset names; empty for a null pointer, nullopt when it points
// outside the buffer or runs off its end.
inline std::optional<std::u16string> Text(const std::vector<std::uint8_t>& buffer, std::size_t offset)
{
    const std::uint64_t address = Pointer(buffer, offset);
    if (address == 0)
        return std::u16string();
    const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
    if (address < base || address - base >= buffer.size())
        return std::nullopt;
    std::u16string text;
    for (std::size_t at = static_cast<std::size_t>(address - base);; at += 2) {
        if (!LittleEndian::Fits(buffer.size(), at, 2))
            return std::nullopt;
        const char16_t unit = LittleEndian::ReadU16(buffer.data(), buffer.size(), at);
        if (unit == u'\0')
            return text;
        text += unit;
    }
}

}  // namespace host::records
