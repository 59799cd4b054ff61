#include "t2util/ByteBuffer.h"

#include "t2util/CXString.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

ByteBuffer Of(const Bytes& bytes)
{
    return ByteBuffer(bytes.data(), bytes.size());
}

TEST(ByteBuffer, AppendForms)
{
    ByteBuffer b;
    EXPECT_TRUE(b.empty());
    b.append("ab", 2);
    b.appendByte(0);
    b.appendAscii("cd");
    b.append(Of({0xFF}));
    b.append(nullptr, 0);
    EXPECT_EQ(b.bytes(), (Bytes{'a', 'b', 0, 'c', 'd', 0xFF}));
    EXPECT_EQ(b.size(), 6u);
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_THROW(b.append(nullptr, 1), ExceptionInvalidArgumentNullPointer);
}

TEST(ByteBuffer, AppendAsciiFromTextKeepsLowByteOfEachUnit)
{
    ByteBuffer b;
    b.appendAscii(CXString(u"A\u00E9\u0141\u20AC"));
    EXPECT_EQ(b.bytes(), (Bytes{0x41, 0xE9, 0x41, 0xAC}));
}

TEST(ByteBuffer, AppendFromItself)
{
    // Growing moves the storage; the source must be read from where it is after the move.
    ByteBuffer b = Of({1, 2, 3});
    b.append(b);
    EXPECT_EQ(b.bytes(), (Bytes{1, 2, 3, 1, 2, 3}));
    for (int i = 0; i < 6; ++i) {
        b.append(b.data() + 1, 2);
    }
    EXPECT_EQ(b.size(), 18u);
    EXPECT_EQ(b[16], 2);
    EXPECT_EQ(b[17], 3);
}

TEST(ByteBuffer, CheckedIndex)
{
    ByteBuffer b = Of({7, 8});
    EXPECT_EQ(b[1], 8);
    b[0] = 9;
    EXPECT_EQ(b.at(0), 9);
    EXPECT_THROW(b[2], ExceptionInvalidArgument);
    const ByteBuffer& c = b;
    EXPECT_THROW(c.at(2), ExceptionInvalidArgument);
    EXPECT_THROW(ByteBuffer().at(0), ExceptionInvalidArgument);
}

TEST(ByteBuffer, Equality)
{
    EXPECT_TRUE(Of({1, 2}) == Of({1, 2}));
    EXPECT_FALSE(Of({1, 2}) == Of({1, 2, 0}));
    EXPECT_FALSE(Of({1, 2}) == Of({2, 1}));
    EXPECT_TRUE(ByteBuffer() == Of({}));
}

TEST(ByteBuffer, LongValues)
{
    EXPECT_EQ(ByteBuffer::createFromLongValue(0x12345678).bytes(), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(ByteBuffer::createFromLongValue(-2).bytes(), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));

    struct Case {
        const char* name;
        Bytes bytes;
        std::int32_t asLong;
        std::uint32_t dword;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0, 0},
        {"one byte", {0x01}, 1, 1},
        {"one byte zero-extended", {0xFF}, 255, 255},
        {"two bytes zero-extended", {0xFF, 0xFF}, 65535, 65535},
        {"three bytes", {0x01, 0x02, 0x03}, 0x030201, 0x030201},
        {"four bytes", {0xFF, 0xFF, 0xFF, 0xFF}, -1, 0xFFFFFFFFu},
        {"high bit", {0x00, 0x00, 0x00, 0x80}, INT32_MIN, 0x80000000u},
        {"extra bytes ignored", {0x01, 0x02, 0x03, 0x04, 0x05}, 0x04030201, 0x04030201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Of(c.bytes).getAsLongValue(), c.asLong);
        EXPECT_EQ(Of(c.bytes).getDword(), c.dword);
    }
    for (std::int32_t v : {0, 1, -1, INT32_MAX, INT32_MIN, 0x00A1B2C3}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(ByteBuffer::createFromLongValue(v).getAsLongValue(), v);
    }
}

TEST(ByteBuffer, StringValues)
{
    EXPECT_EQ(ByteBuffer::createFromStringValue(CXString(u"A\u00E9\u20AC")).bytes(),
              (Bytes{0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x00, 0x00}));
    EXPECT_EQ(ByteBuffer::createFromStringValue(CXString()).bytes(), (Bytes{0x00, 0x00}));

    struct Case {
        const char* name;
        Bytes bytes;
        std::u16string expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, u""},
        {"terminated", {0x41, 0x00, 0x42, 0x00, 0x00, 0x00}, u"AB"},
        {"unterminated", {0x41, 0x00, 0x42, 0x00}, u"AB"},
        {"stops at first zero unit", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, u"A"},
        {"zero low byte is not the end", {0x00, 0x01, 0x41, 0x00}, u"\u0100A"},
        {"odd trailing byte ignored", {0x41, 0x00, 0x42}, u"A"},
        {"single byte", {0x41}, u""},
        {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, u"\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Of(c.bytes).getAsStringValue().str(), c.expected);
    }
    const CXString text(u"K\u00F6ln \U0001F600");
    EXPECT_EQ(ByteBuffer::createFromStringValue(text).getAsStringValue(), text);
}

TEST(ByteBuffer, AnsiStringValues)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::u16string expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, u""},
        {"code page 1252", {'c', 'a', 'f', 0xE9, ' ', 0x80}, u"caf\u00E9 \u20AC"},
        {"stops at zero", {'a', 0, 'b'}, u"a"},
        {"undefined byte", {0x81}, u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Of(c.bytes).getAsStringValueFromAnsiBuffer().str(), c.expected);
    }
}

TEST(ByteBuffer, WriteToAndReadFromRoundTrip)
{
    const std::vector<ByteBuffer> records = {Of({1, 2, 3}), ByteBuffer(), Of({0xFF}),
                                             ByteBuffer::createFromStringValue(CXString(u"x"))};
    ByteBuffer stream;
    for (const ByteBuffer& r : records) {
        r.WriteTo(stream);
    }
    EXPECT_EQ(Bytes(stream.bytes().begin(), stream.bytes().begin() + 7), (Bytes{3, 0, 0, 0, 1, 2, 3}));
    std::size_t offset = 0;
    for (const ByteBuffer& r : records) {
        EXPECT_EQ(ByteBuffer::ReadFrom(stream.data(), stream.size(), offset), r);
    }
    EXPECT_EQ(offset, stream.size());
}

TEST(ByteBuffer, WriteToItself)
{
    ByteBuffer b = Of({5, 6});
    b.WriteTo(b);
    EXPECT_EQ(b.bytes(), (Bytes{5, 6, 2, 0, 0, 0, 5, 6}));
}

TEST(ByteBuffer, ReadFromRefusesEveryTruncation)
{
    ByteBuffer stream;
    Of({1, 2, 3, 4, 5}).WriteTo(stream);
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of exactly cut bytes, so that the sanitizer sees any read past it.
        const Bytes truncated(stream.bytes().begin(), stream.bytes().begin() + static_cast<std::ptrdiff_t>(cut));
        std::size_t offset = 0;
        EXPECT_THROW(ByteBuffer::ReadFrom(truncated.data(), truncated.size(), offset), ExceptionInvalidData);
        EXPECT_EQ(offset, 0u);
    }
}

TEST(ByteBuffer, ReadFromMessages)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t offset;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"length past end",
         {10, 0, 0, 0, 1, 2, 3, 4},
         0,
         "ByteBuffer (offset 0): length 10 runs past the end of 8 bytes"},
        {"huge length",
         {0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
         0,
         "ByteBuffer (offset 0): length 4294967295 runs past the end of 6 bytes"},
        {"at an offset",
         {1, 0, 0, 0, 9, 3, 0, 0, 0},
         5,
         "ByteBuffer (offset 5): length 3 runs past the end of 9 bytes"},
        {"short length field", {1, 0}, 0, "ByteBuffer (offset 0): 4-byte length runs past the end of 2 bytes"},
        {"offset beyond data", {0, 0, 0, 0}, 9, "ByteBuffer (offset 9): 4-byte length runs past the end of 4 bytes"},
        {"offset near the top",
         {0, 0, 0, 0},
         SIZE_MAX - 1,
         "ByteBuffer (offset 18446744073709551614): 4-byte length runs past the end of 4 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t offset = c.offset;
        try {
            ByteBuffer::ReadFrom(c.bytes.data(), c.bytes.size(), offset);
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidData& e) {
            EXPECT_EQ(e.GetMessage().ToUtf8(), c.message);
        }
        EXPECT_EQ(offset, c.offset);
    }
}

TEST(ByteBuffer, ReadFromNullData)
{
    std::size_t offset = 0;
    EXPECT_THROW(ByteBuffer::ReadFrom(nullptr, 4, offset), ExceptionInvalidArgumentNullPointer);
    EXPECT_THROW(ByteBuffer::ReadFrom(nullptr, 0, offset), ExceptionInvalidData);
}

}  // namespace
