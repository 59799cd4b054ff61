// The one writer of outside text into PostScript strings.
#include "renps/insertion/PostScriptString.h"

#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Written(const CXString& text, unsigned codePage)
{
    ByteBuffer out;
    out.appendAscii("(");
    AppendPostScriptString(out, text, codePage);
    out.appendAscii(")");
    return std::string(out.data(), out.data() + out.size());
}

TEST(PostScriptStringTest, TextIsEscapedSoThatItCannotEndTheString)
{
    struct Case {
        const char16_t* text;
        unsigned codePage;
        const char* written;
    };
    const Case cases[] = {
        {u"", 0, "()"},
        {u"Copy 1 of 2", 0, "(Copy 1 of 2)"},
        {u"Smiley :)", 0, "(Smiley :\\))"},
        {u"(a) (b", 0, "(\\(a\\) \\(b)"},
        {u"back\\slash\\", 0, "(back\\\\slash\\\\)"},
        {u") show quit (", 0, "(\\) show quit \\()"},
        {u"tab\there\r\nnext", 0, "(tab\\011here\\015\\012next)"},
        {u"\u0001\u007f", 0, "(\\001\\177)"},
        {u"caf\u00e9", 0, "(caf\\351)"},
        {u"caf\u00e9", 65001, "(caf\\303\\251)"},
        {u"\u20ac", 1252, "(\\200)"},
        {u"\u4e2d", 0, "(?)"},  // the ANSI code page lacks it
        {u"%%EOF", 0, "(%%EOF)"},
        {u"1\u00002", 0, "(1\\0002)"},  // an embedded zero, and a digit after the escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::u16string text = c.text[0] == u'1' ? std::u16string(u"1\u00002", 3) : std::u16string(c.text);
        EXPECT_EQ(Written(CXString(text), c.codePage), c.written);
    }
}

TEST(PostScriptStringTest, EveryByteComesOutAsPrintableAscii)
{
    std::uint8_t bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    ByteBuffer out;
    AppendPostScriptStringBytes(out, bytes, sizeof bytes);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_TRUE(out[i] >= 0x20 && out[i] <= 0x7E) << "byte " << i;
    // Unbalanced parentheses never appear without their backslash.
    const std::string text(out.data(), out.data() + out.size());
    for (std::size_t at = text.find_first_of("()"); at != std::string::npos; at = text.find_first_of("()", at + 1))
        EXPECT_EQ(text[at - 1], '\\') << "at " << at;
}

TEST(PostScriptStringTest, AnUnknownCodePageIsRefusedAndWritesNothing)
{
    ByteBuffer out;
    out.appendAscii("(");
    EXPECT_THROW(AppendPostScriptString(out, CXString(u"text"), 437), TalvoException);
    EXPECT_EQ(out.size(), 1u);
}

}  // namespace
