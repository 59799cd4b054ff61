#include "t2util/CabCompressedBuffer.h"

#include "t2util/TalvoException.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

constexpr const char16_t* kUncompress = u"CabCompressedBuffer::UncompressBuffer";

}  // namespace

ByteBuffer CabCompressedBuffer::CompressBuffer(const ByteBuffer& data, int level)
{
    if (level < -1 || level > 9) {
        T2_THROW(InvalidArgument, u"CabCompressedBuffer::CompressBuffer", u"level %d is not -1 or 0 to 9", level);
    }
    if (data.size() > std::numeric_limits<uLong>::max()) {
        T2_THROW(InvalidArgument, u"CabCompressedBuffer::CompressBuffer", u"%zu bytes are too many to compress",
                 data.size());
    }
    uLongf room = compressBound(static_cast<uLong>(data.size()));
    std::vector<Bytef> out(room);
    const int status = compress2(out.data(), &room, data.data(), static_cast<uLong>(data.size()), level);
    if (status != Z_OK) {
        T2_THROW(InternalError, u"CabCompressedBuffer::CompressBuffer", u"zlib failed with status %d", status);
    }
    return ByteBuffer(out.data(), room);
}

ByteBuffer CabCompressedBuffer::UncompressBuffer(const ByteBuffer& stream, std::size_t limit)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        T2_THROW(InternalError, kUncompress, u"zlib cannot start inflating");
    }
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};

    ByteBuffer out;
    std::size_t consumed = 0;
    Bytef chunk[16384];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (z.avail_in == 0 && consumed < stream.size()) {
            // The input goes in pieces that fit zlib's unsigned counts.
            const std::size_t piece = std::min<std::size_t>(stream.size() - consumed, 1u << 30);
            z.next_in = const_cast<Bytef*>(stream.data() + consumed);
            z.avail_in = static_cast<uInt>(piece);
            consumed += piece;
        }
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR) {
            T2_THROW(InvalidData, kUncompress, u"compressed data (offset %zu of %zu): the stream is damaged",
                     consumed - z.avail_in, stream.size());
        }
        const std::size_t made = sizeof chunk - z.avail_out;
        if (made > limit - out.size()) {
            T2_THROW(InvalidData, kUncompress, u"compressed data of %zu bytes inflates to more than %zu bytes",
                     stream.size(), limit);
        }
        out.append(chunk, made);
        if (status == Z_BUF_ERROR && z.avail_in == 0 && consumed == stream.size()) {
            T2_THROW(InvalidData, kUncompress, u"compressed data of %zu bytes ends before its stream does",
                     stream.size());
        }
    }
    if (z.avail_in != 0 || consumed != stream.size()) {
        T2_THROW(InvalidData, kUncompress, u"compressed data (offset %zu of %zu): bytes follow the end of the stream",
                 consumed - z.avail_in, stream.size());
    }
    return out;
}
