#include "t2util/CabCompressedBuffer.h"

#include "t2util/TalvoException.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

namespace {

ByteBuffer Text(const std::string& text)
{
    return ByteBuffer(text.data(), text.size());
}

TEST(CabCompressedBuffer, RoundTripsAsAPlainZlibStream)
{
    const ByteBuffer data = Text(std::string(5000, 'a') + "tray mapping");
    for (const int level : {-1, 0, 9}) {
        SCOPED_TRACE(level);
        const ByteBuffer stream = CabCompressedBuffer::CompressBuffer(data, level);
        EXPECT_EQ(CabCompressedBuffer::UncompressBuffer(stream), data);
        // What zlib itself reads: the stream is standard.
        std::string out(data.size(), '\0');
        uLongf length = static_cast<uLongf>(out.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length, stream.data(), stream.size()), Z_OK);
        EXPECT_EQ(ByteBuffer(out.data(), length), data);
    }
    EXPECT_EQ(CabCompressedBuffer::UncompressBuffer(CabCompressedBuffer::CompressBuffer(ByteBuffer(), -1)), ByteBuffer());
    EXPECT_THROW(CabCompressedBuffer::CompressBuffer(data, 10), ExceptionInvalidArgument);
}

TEST(CabCompressedBuffer, DamagedStreamsAreRefused)
{
    const ByteBuffer data = Text(std::string(3000, 'x') + "end");
    const ByteBuffer stream = CabCompressedBuffer::CompressBuffer(data, -1);
    struct Case {
        const char* name;
        ByteBuffer bytes;
    };
    ByteBuffer flipped = stream;
    flipped[stream.size() / 2] ^= 0x40;
    ByteBuffer trailing = stream;
    trailing.appendByte(0);
    const Case cases[] = {
        {"empty", ByteBuffer()},
        {"not zlib", Text("TrayMappings")},
        {"cut short", ByteBuffer(stream.data(), stream.size() - 3)},
        {"a flipped bit", flipped},
        {"bytes after the end", trailing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(CabCompressedBuffer::UncompressBuffer(c.bytes), ExceptionInvalidData);
    }
    // A stream that inflates past the limit is refused before it is kept.
    EXPECT_THROW(CabCompressedBuffer::UncompressBuffer(stream, 100), ExceptionInvalidData);
    EXPECT_EQ(CabCompressedBuffer::UncompressBuffer(stream, data.size()), data);
}

}  // namespace
