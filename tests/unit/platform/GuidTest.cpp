#include "platform/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::u16string Text(const GUID& guid)
{
    WCHAR text[64];
    const int characters = StringFromGUID2(guid, text, 64);
    EXPECT_EQ(characters, 39);
    return std::u16string(text);
}

TEST(GuidTest, NewGuidsAreVersionFourOfTheRfcVariantAndDiffer)
{
    std::set<std::u16string> seen;
    for (int i = 0; i < 200; ++i) {
        GUID guid{};
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        seen.insert(Text(guid));
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(GuidTest, TextIsBracedUpperCaseHexInFiveGroups)
{
    const GUID guid{0x0123ABCD, 0x45EF, 0x0a1b, {0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67}};
    EXPECT_EQ(Text(guid), u"{0123ABCD-45EF-0A1B-89AB-CDEF01234567}");
}

TEST(GuidTest, ShortBufferGetsNothing)
{
    const GUID guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    WCHAR text[39];
    text[0] = u'x';
    EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
    EXPECT_EQ(text[0], u'x');
    EXPECT_EQ(StringFromGUID2(guid, nullptr, 39), 0);
    EXPECT_EQ(StringFromGUID2(guid, text, 39), 39);
    EXPECT_EQ(text[38], u'\0');
}

}  // namespace
