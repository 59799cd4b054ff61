// Reading the spooler's answers: a structure at the start of the answer's buffer whose text
// members point into the same buffer. Members are read by offset through the byte helper (the x64
// layout, with the offsets checked against the structure where it is used), and texts are read
// unit by unit within the buffer's bounds, never through the pointer itself.
#pragma once

#include "t2util/CXString.h"
#include "t2util/LittleEndian.h"

#include <cstdint>
#include <vector>

namespace printer_detail {

// The 64-bit member at offset of a structure of structureSize bytes at the start of buffer; 0 when
// the buffer is too short to hold the structure.
inline std::uint64_t MemberIn(const std::vector<std::uint8_t>& buffer, std::size_t structureSize, std::size_t offset)
{
    if (buffer.size() < structureSize)
        return 0;
    return LittleEndian::ReadU64(buffer.data(), buffer.size(), offset);
}

// The offset in buffer that address points at; false for null or an address outside the buffer.
inline bool OffsetIn(const std::vector<std::uint8_t>& buffer, std::uint64_t address, std::size_t& offset)
{
    if (address == 0 || buffer.empty())
        return false;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    if (address < start || address - start >= buffer.size())
        return false;
    offset = static_cast<std::size_t>(address - start);
    return true;
}

// The zero-terminated text at address, which must point into buffer; empty for null. An address
// outside the buffer or a text without its zero is cut at the buffer's end.
inline CXString TextIn(const std::vector<std::uint8_t>& buffer, std::uint64_t address)
{
    std::size_t start = 0;
    if (!OffsetIn(buffer, address, start))
        return CXString();
    std::u16string text;
    for (std::size_t offset = start; LittleEndian::Fits(buffer.size(), offset, 2); offset += 2) {
        const char16_t unit = LittleEndian::ReadU16(buffer.data(), buffer.size(), offset);
        if (unit == u'\0')
            break;
        text += unit;
    }
    return CXString(std::move(text));
}

// The texts of a MULTI_SZ at address (each ends with a zero, the list with an empty text).
inline std::vector<CXString> MultiTextIn(const std::vector<std::uint8_t>& buffer, std::uint64_t address)
{
    std::vector<CXString> texts;
    std::size_t start = 0;
    if (!OffsetIn(buffer, address, start))
        return texts;
    std::u16string text;
    for (std::size_t offset = start; LittleEndian::Fits(buffer.size(), offset, 2); offset += 2) {
        const char16_t unit = LittleEndian::ReadU16(buffer.data(), buffer.size(), offset);
        if (unit != u'\0') {
            text += unit;
            continue;
        }
        if (text.empty())
            break;
        texts.push_back(CXString(std::u16string_view(text)));
        text.clear();
    }
    return texts;
}

}  // namespace printer_detail
