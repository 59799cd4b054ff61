#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Bytes(const ByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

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

struct EncodeCase {
    const char* name;
    std::u16string text;
    std::string ansi;  // code page 1252, without the terminating zero
    std::string utf8;
};

const std::vector<EncodeCase>& EncodeCases()
{
    static const std::vector<EncodeCase> cases = {
        {"ASCII", u"Hello, world", "Hello, world", "Hello, world"},
        {"Latin-1", u"\u00E9 \u00FC", "\xE9 \xFC", "\xC3\xA9 \xC3\xBC"},
        {"euro", u"\u20AC", "\x80", "\xE2\x82\xAC"},
        {"1252 specials", u"\u201A\u2122\u0178\u0152", "\x82\x99\x9F\x8C", "\xE2\x80\x9A\xE2\x84\xA2\xC5\xB8\xC5\x92"},
        {"Greek", u"\u03A9\u03BC", "??", "\xCE\xA9\xCE\xBC"},
        {"CJK", u"\u65E5\u672C", "??", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"emoji pair is one character", u"a\U0001F600b", "a?b",
         "a\xF0\x9F\x98\x80"
         "b"},
        {"lone high surrogate",
         u"a\xD800"
         u"b",
         "a?b",
         "a\xEF\xBF\xBD"
         "b"},
        {"lone low surrogate",
         u"a\xDC00"
         u"b",
         "a?b",
         "a\xEF\xBF\xBD"
         "b"},
        {"high surrogate at the end", u"a\xD83D", "a?", "a\xEF\xBF\xBD"},
        {"pair in the wrong order", u"\xDE00\xD83D", "??", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"undefined 1252 position", u"\u0081", "?", "\xC2\x81"},
        {"embedded zero kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
        {"empty", u"", "", ""},
        {"top of the basic plane", u"\uFFFF", "?", "\xEF\xBF\xBF"},
    };
    return cases;
}

TEST(GetAsMultiByte, EncodesEachCodePage)
{
    for (const EncodeCase& c : EncodeCases()) {
        SCOPED_TRACE(c.name);
        const CXString text(c.text);
        EXPECT_EQ(Hex(Bytes(text.GetAsMultiByte(1252))), Hex(c.ansi + '\0'));
        EXPECT_EQ(Hex(Bytes(text.GetAsMultiByte(0))), Hex(c.ansi + '\0'));
        EXPECT_EQ(Hex(Bytes(text.GetAsMultiByte(65001))), Hex(c.utf8 + '\0'));
        EXPECT_EQ(Hex(text.ToMultiByte(1252)), Hex(c.ansi));
        EXPECT_EQ(Hex(text.ToUtf8()), Hex(c.utf8));
    }
}

TEST(GetAsMultiByte, UnknownCodePagesThrow)
{
    const CXString text(u"x");
    for (unsigned codePage : {1u, 437u, 932u, 1251u, 20127u, 65000u, 65002u}) {
        SCOPED_TRACE(codePage);
        EXPECT_THROW(text.GetAsMultiByte(codePage), ExceptionInvalidArgument);
        EXPECT_THROW(CXString::FromMultiByte("x", codePage), ExceptionInvalidArgument);
    }
}

TEST(CXStringFromMultiByte, RoundTripsWhatTheCodePageHolds)
{
    for (const EncodeCase& c : EncodeCases()) {
        SCOPED_TRACE(c.name);
        if (c.ansi.find('?') == std::string::npos) {
            EXPECT_EQ(CXString::FromMultiByte(c.ansi, 1252).str(), c.text);
            EXPECT_EQ(CXString::FromMultiByte(c.ansi, 0).str(), c.text);
        }
        if (c.utf8.find("\xEF\xBF\xBD") == std::string::npos) {
            EXPECT_EQ(CXString::FromMultiByte(c.utf8, 65001).str(), c.text);
        }
    }
}

TEST(CXStringFromMultiByte, EveryDefined1252ByteRoundTrips)
{
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in code page 1252.
    const std::string undefined = "\x81\x8D\x8F\x90\x9D";
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        const CXString text = CXString::FromMultiByte(byte, 1252);
        ASSERT_EQ(text.GetLength(), 1u);
        if (undefined.find(byte) != std::string::npos) {
            EXPECT_EQ(text.GetAt(0), char16_t{0xFFFD});
        } else {
            EXPECT_EQ(Hex(text.ToMultiByte(1252)), Hex(byte));
        }
    }
}

TEST(CXStringFromMultiByte, InvalidUtf8BecomesReplacementCharacters)
{
    // The converter's own table covers the ill-formed forms; this is that code page 65001 goes through it.
    EXPECT_EQ(CXString::FromMultiByte("\xE2\x82"
                                      "A\xED\xA0\x80",
                                      65001)
                  .str(),
              u"\uFFFD"
              u"A\uFFFD\uFFFD\uFFFD");
}

TEST(GetAsMultiByte, ConcurrentConversionsStayCorrect)
{
    // Converters and the classic locale are per thread; shared ones would mix up results here.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 300; ++i) {
                const CXString text = CXString::Formatted(u"%d \u20AC%.2f \u03A9", t * 1000 + i, i / 4.0);
                const std::string ansi = text.ToMultiByte(1252);
                const std::string utf8 = text.ToUtf8();
                const std::string number = std::to_string(t * 1000 + i);
                if (ansi.rfind(number + " \x80", 0) != 0 || ansi.back() != '?' ||
                    CXString::FromMultiByte(utf8, 65001) != text) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CXStringFromMultiByte, AsciiHelperKeepsOnlyAscii)
{
    EXPECT_EQ(CXString::FromAscii("PS-3").str(), u"PS-3");
    EXPECT_EQ(CXString::FromAscii("a\xE9").str(), u"a\uFFFD");
}

}  // namespace
