#include "t2util/HorspoolMatch.h"

#include "t2util/ByteBuffer.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

std::int64_t Find(const std::string& pattern, const std::string& text, std::size_t start)
{
    return HorspoolMatch(pattern.data(), pattern.size()).Search(text.data(), text.size(), start);
}

TEST(HorspoolMatchTest, FindsTheFirstMatchAtOrAfterTheStart)
{
    struct Case {
        const char* name;
        std::string pattern;
        std::string text;
        std::size_t start;
        std::int64_t expected;
    };
    const std::string uel = "\x1b%-12345X";
    const Case cases[] = {
        {"at the start", "@PJL", "@PJL JOB", 0, 0},
        {"at the end", "EOJ", "@PJL EOJ", 0, 5},
        {"the first of two", "ab", "xxabab", 0, 2},
        {"the second after the start", "ab", "xxabab", 3, 4},
        {"the start on a match", "ab", "xxabab", 4, 4},
        {"overlapping", "aaa", "aaaaa", 1, 1},
        {"absent", "PJL", "@PJX ENTER", 0, -1},
        {"cut at the end", "12345X", "\x1b%-1234", 0, -1},
        {"the text shorter than the pattern", "abcdef", "abc", 0, -1},
        {"the start past the end", "a", "aaa", 3, -1},
        {"the start far past the end", "a", "aaa", 100, -1},
        {"one byte", "\n", "line one\nline two\n", 9, 17},
        {"with zero bytes", std::string("\0\x01", 2), std::string("ab\0\0\x01", 5), 0, 3},
        {"a UEL", uel, "%%EOF\n" + uel + "@PJL EOJ", 0, 6},
        {"a repeated last byte", "XaX", "XXaXaX", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(c.pattern, c.text, c.start), c.expected);
    }
}

TEST(HorspoolMatchTest, AgreesWithAPlainSearchOnRandomBytes)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 200, '\0');
        for (char& c : text)
            c = static_cast<char>('a' + random() % 3);
        std::string pattern(1 + random() % 5, '\0');
        for (char& c : pattern)
            c = static_cast<char>('a' + random() % 3);
        const std::size_t start = random() % 210;
        std::int64_t expected = -1;
        if (start < text.size()) {
            const auto hit = std::search(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), pattern.begin(),
                                         pattern.end());
            if (hit != text.end())
                expected = hit - text.begin();
        }
        ASSERT_EQ(Find(pattern, text, start), expected) << "pattern " << pattern << " in " << text << " from " << start;
    }
}

TEST(HorspoolMatchTest, SearchesByteBuffersAndRefusesEmptyPatterns)
{
    const HorspoolMatch match("LANGUAGE", 8);
    ByteBuffer buffer;
    EXPECT_EQ(match.Search(buffer, 0), -1);
    buffer.appendAscii("@PJL ENTER LANGUAGE=POSTSCRIPT");
    EXPECT_EQ(match.Search(buffer, 0), 11);
    EXPECT_EQ(match.GetPatternLength(), 8u);
    EXPECT_EQ(match.Search(nullptr, 0, 0), -1);
    EXPECT_THROW(match.Search(nullptr, 5, 0), ExceptionInvalidArgumentNullPointer);
    EXPECT_THROW(HorspoolMatch("", 0), ExceptionInvalidArgument);
    EXPECT_THROW(HorspoolMatch(nullptr, 3), ExceptionInvalidArgument);
}

}  // namespace
