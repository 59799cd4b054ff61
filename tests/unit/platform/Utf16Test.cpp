// The one UTF-8 / UTF-16 converter: well-formed text both ways, and U+FFFD for whatever is not.
#include "platform/Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

// Text both forms hold alike: each converts to the other.
TEST(Utf16, WellFormedTextConvertsBothWays)
{
    const struct {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {"empty", u"", ""},
        {"ASCII", u"PS-3 \\ ()", "PS-3 \\ ()"},
        {"embedded zero", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"two bytes, lowest and highest", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
        {"three bytes, lowest", u"\u0800", "\xE0\xA0\x80"},
        {"last before the surrogates", u"\uD7FF", "\xED\x9F\xBF"},
        {"first after the surrogates", u"\uE000", "\xEE\x80\x80"},
        {"euro and CJK", u"\u20AC\u65E5", "\xE2\x82\xAC\xE6\x97\xA5"},
        {"top of the basic plane", u"\uFFFF", "\xEF\xBF\xBF"},
        {"replacement character itself", u"\uFFFD", "\xEF\xBF\xBD"},
        {"pair, lowest", u"\U00010000", "\xF0\x90\x80\x80"},
        {"pair, emoji", u"a\U0001F600b",
         "a\xF0\x9F\x98\x80"
         "b"},
        {"pair, highest", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(platform::ToUtf8(c.utf16)), Hex(c.utf8));
        EXPECT_EQ(platform::ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters)
{
    const struct {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {"lone high",
         u"a\xD800"
         u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {"lone low",
         u"a\xDC00"
         u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {"high at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
        {"low at the start",
         u"\xDE00"
         u"a",
         "\xEF\xBF\xBD"
         "a"},
        {"pair in the wrong order", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"two highs then a low: one replacement, one pair", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(platform::ToUtf8(c.utf16)), Hex(c.utf8));
    }
}

// Each maximal ill-formed subpart becomes one U+FFFD (the Unicode recommended practice).
TEST(Utf16, IllFormedUtf8BecomesReplacementCharacters)
{
    const struct {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"lone continuation",
         "a\x80"
         "b",
         u"a\uFFFD"
         u"b"},
        {"two continuations", "\x80\xBF", u"\uFFFD\uFFFD"},
        {"truncated two-byte", "a\xC3", u"a\uFFFD"},
        {"two-byte with bad continuation", "\xC3(", u"\uFFFD("},
        {"truncated three-byte is one replacement", "\xE2\x82", u"\uFFFD"},
        {"truncated four-byte is one replacement", "\xF0\x9F\x98", u"\uFFFD"},
        {"broken then valid",
         "\xE2\x82"
         "A",
         u"\uFFFD"
         u"A"},
        {"broken by a new lead", "\xE2\x82\xC3\xA9", u"\uFFFD\u00E9"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong zero", "\xC1\x80", u"\uFFFD\uFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD"},
        {"FE and FF", "\xFE\xFF", u"\uFFFD\uFFFD"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ToUtf16(c.utf8), c.utf16);
    }
}

// Whatever goes in, what comes out is well formed: it converts back and forth unchanged.
TEST(Utf16, OutputIsAlwaysWellFormed)
{
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
        const std::u16string text(1, static_cast<char16_t>(unit));
        const std::string utf8 = platform::ToUtf8(text);
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        ASSERT_EQ(platform::ToUtf16(utf8), surrogate ? u"\uFFFD" : text) << unit;
    }
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const std::string bytes = {static_cast<char>(first), static_cast<char>(second), '\xBF', '\x80'};
            const std::u16string text = platform::ToUtf16(bytes);
            ASSERT_EQ(platform::ToUtf16(platform::ToUtf8(text)), text) << first << " " << second;
        }
    }
}

}  // namespace
