#include "t2util/Crc32.h"

#include "t2util/ByteBuffer.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Crc32, KnownValues)
{
    struct Case {
        const char* name;
        std::string data;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"check value", "123456789", 0xCBF43926u},
        {"pangram", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"one zero byte", std::string(1, '\0'), 0xD202EF8Du},
        {"a", "a", 0xE8B7BE43u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Crc32::Calculate(c.data.data(), c.data.size()), c.expected);
        EXPECT_EQ(Crc32::Calculate(ByteBuffer(c.data.data(), c.data.size())), c.expected);
    }
}

TEST(Crc32, ChainingEqualsOnePass)
{
    const std::string data = "The quick brown fox jumps over the lazy dog";
    for (std::uint32_t seed : {0u, 1u, 0xCBF43926u, 0xFFFFFFFFu}) {
        const std::uint32_t whole = Crc32::Calculate(data.data(), data.size(), seed);
        for (std::size_t split = 0; split <= data.size(); ++split) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " split " << split);
            const std::uint32_t first = Crc32::Calculate(data.data(), split, seed);
            EXPECT_EQ(Crc32::Calculate(data.data() + split, data.size() - split, first), whole);
        }
    }
}

TEST(Crc32, EmptyInputAnswersSeed)
{
    EXPECT_EQ(Crc32::Calculate(nullptr, 0), 0u);
    EXPECT_EQ(Crc32::Calculate(nullptr, 0, 0x12345678u), 0x12345678u);
    EXPECT_EQ(Crc32::Calculate(ByteBuffer(), 7u), 7u);
    EXPECT_THROW(Crc32::Calculate(nullptr, 1), ExceptionInvalidArgumentNullPointer);
}

}  // namespace
