#include "t2util/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ByteOrder, ReadsLowByteFirst)
{
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(LittleEndian::ReadU8(bytes, 8, 7), 0x88);
    EXPECT_EQ(LittleEndian::ReadU16(bytes, 8, 0), 0x0201);
    EXPECT_EQ(LittleEndian::ReadU16(bytes, 8, 6), 0x8807);
    EXPECT_EQ(LittleEndian::ReadU32(bytes, 8, 1), 0x05040302u);
    EXPECT_EQ(LittleEndian::ReadU64(bytes, 8, 0), 0x8807060504030201ull);
    EXPECT_EQ(LittleEndian::ReadI16(bytes, 8, 6), static_cast<std::int16_t>(0x8807));
    EXPECT_EQ(LittleEndian::ReadI32(bytes, 8, 4), static_cast<std::int32_t>(0x88070605u));
    EXPECT_EQ(LittleEndian::ReadI64(bytes, 8, 0), static_cast<std::int64_t>(0x8807060504030201ull));
}

TEST(ByteOrder, WritesReadBack)
{
    std::vector<std::uint8_t> b(15, 0);
    LittleEndian::WriteU8(b.data(), b.size(), 0, 0xAB);
    LittleEndian::WriteU16(b.data(), b.size(), 1, 0xBEEF);
    LittleEndian::WriteU32(b.data(), b.size(), 3, 0xDEADBEEFu);
    LittleEndian::WriteU64(b.data(), b.size(), 7, 0x0102030405060708ull);
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0xAB, 0xEF, 0xBE, 0xEF, 0xBE, 0xAD, 0xDE, 0x08, 0x07, 0x06, 0x05, 0x04,
                                            0x03, 0x02, 0x01}));
    EXPECT_EQ(LittleEndian::ReadU64(b.data(), b.size(), 7), 0x0102030405060708ull);
}

TEST(ByteOrder, FieldsThatDoNotFitThrow)
{
    struct Case {
        const char* name;
        std::size_t length;
        std::size_t offset;
        std::size_t size;
        bool fits;
    };
    const Case cases[] = {
        {"exact fit", 8, 4, 4, true},
        {"one short", 7, 4, 4, false},
        {"at end, nothing", 4, 4, 0, true},
        {"offset past end", 4, 5, 0, false},
        {"empty buffer", 0, 0, 1, false},
        {"offset near the top does not wrap", 8, SIZE_MAX - 1, 4, false},
        {"size near the top does not wrap", 8, 2, SIZE_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LittleEndian::Fits(c.length, c.offset, c.size), c.fits);
    }
    // Exact-size copies, so that a read past the end shows under the sanitizer.
    const std::vector<std::uint8_t> three = {1, 2, 3};
    EXPECT_THROW(LittleEndian::ReadU32(three.data(), three.size(), 0), ExceptionInvalidData);
    EXPECT_THROW(LittleEndian::ReadU16(three.data(), three.size(), 2), ExceptionInvalidData);
    EXPECT_THROW(LittleEndian::ReadU64(three.data(), three.size(), 0), ExceptionInvalidData);
    EXPECT_THROW(LittleEndian::ReadU8(three.data(), three.size(), SIZE_MAX), ExceptionInvalidData);
    std::vector<std::uint8_t> out(3, 0);
    EXPECT_THROW(LittleEndian::WriteU32(out.data(), out.size(), 0, 1), ExceptionInvalidData);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_THROW(LittleEndian::ReadU16(nullptr, 2, 0), ExceptionInvalidArgumentNullPointer);
}

TEST(ByteOrder, MessageNamesOffsetAndLength)
{
    const std::uint8_t bytes[6] = {};
    try {
        LittleEndian::ReadU32(bytes, sizeof bytes, 4);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionInvalidData& e) {
        EXPECT_EQ(e.GetMessage().ToUtf8(), "field (offset 4): 4 bytes run past the end of 6 bytes");
    }
}

}  // namespace
