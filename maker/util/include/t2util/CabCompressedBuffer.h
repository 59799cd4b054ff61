// CabCompressedBuffer: bytes compressed for storage, as a plain zlib stream (RFC 1950), so that
// standard tools (zlib-flate, Python's zlib) read what is stored.
#pragma once

#include "t2util/ByteBuffer.h"
#include "t2util/Export.h"

#include <cstddef>

class T2UTIL_API CabCompressedBuffer {
public:
    // The most bytes UncompressBuffer makes by default: stored data is small, and a stream that
    // inflates beyond this is damaged or hostile.
    static constexpr std::size_t kLargestUncompressed = 16u * 1024u * 1024u;

    // The bytes as a zlib stream at level (-1 the default, 0 to 9); any other level throws
    // ExceptionInvalidArgument.
    static ByteBuffer CompressBuffer(const ByteBuffer& data, int level);
    // The bytes of one whole zlib stream. A stream that is damaged, cut short, followed by further
    // bytes, or that inflates to more than limit bytes throws ExceptionInvalidData saying which.
    static ByteBuffer UncompressBuffer(const ByteBuffer& stream, std::size_t limit = kLargestUncompressed);
};
