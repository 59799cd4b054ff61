// HorspoolMatch: a search for one fixed byte pattern (Boyer-Moore-Horspool), made once and used
// on many buffers.
#pragma once

#include "t2util/Export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ByteBuffer;

class T2UTIL_API HorspoolMatch {
public:
    // A copy of length bytes at pattern; an empty or null pattern throws ExceptionInvalidArgument.
    HorspoolMatch(const void* pattern, std::size_t length);

    // The offset of the first match that starts at or after start in count bytes at bytes, or -1
    // (also for a start past the end). bytes may be null only when count is 0.
    std::int64_t Search(const void* bytes, std::size_t count, std::size_t start) const;
    std::int64_t Search(const ByteBuffer& buffer, std::size_t start) const;

    std::size_t GetPatternLength() const { return pattern_.size(); }

private:
    std::vector<std::uint8_t> pattern_;
    std::array<std::size_t, 256> shift_{};
};
