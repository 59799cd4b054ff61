// Crc32: the standard reflected CRC-32 (zlib's crc32), chained from the seed the caller gives,
// so that Calculate(b, nb, Calculate(a, na, seed)) equals Calculate(a followed by b, na + nb, seed).
#pragma once

#include "t2util/Export.h"

#include <cstddef>
#include <cstdint>

class ByteBuffer;

class T2UTIL_API Crc32 {
public:
    // data may be null only when length is 0 (then the answer is seed).
    static std::uint32_t Calculate(const void* data, std::size_t length, std::uint32_t seed = 0);
    static std::uint32_t Calculate(const ByteBuffer& bytes, std::uint32_t seed = 0);
    // Calculate from seed 0.
    static std::uint32_t GetCrc(const void* data, std::size_t length) { return Calculate(data, length, 0); }
};
