#include "t2util/Hash32.h"

#include "t2util/ByteBuffer.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Hash32, IsFnv1a)
{
    struct Case {
        const char* name;
        std::string data;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"empty", "", 0x811C9DC5u},
        {"a", "a", 0xE40C292Cu},
        {"foobar", "foobar", 0xBF9CF968u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hash32::GetHash32(c.data.data(), c.data.size()), c.expected);
        EXPECT_EQ(Hash32::GetHash32(ByteBuffer(c.data.data(), c.data.size())), c.expected);
    }
    EXPECT_EQ(Hash32::GetHash32(nullptr, 0), 0x811C9DC5u);
    EXPECT_THROW(Hash32::GetHash32(nullptr, 1), ExceptionInvalidArgumentNullPointer);
}

}  // namespace
