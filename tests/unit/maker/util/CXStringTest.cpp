#include "t2util/CXString.h"

#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

std::string U8(const CXString& s)
{
    return s.ToUtf8();
}

TEST(CXString, ConstructionFromNullAndLength)
{
    EXPECT_TRUE(CXString(static_cast<const char16_t*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CXString(nullptr, 5).IsEmpty());
    const CXString withZero(u"a\0b", 3);
    EXPECT_EQ(withZero.GetLength(), 3u);
    EXPECT_EQ(withZero.GetAt(2), u'b');
    EXPECT_THROW(withZero.GetAt(3), ExceptionInvalidArgument);
    EXPECT_THROW(CXString().GetAt(0), ExceptionInvalidArgument);
}

TEST(CXString, Compare)
{
    struct Case {
        const char* name;
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    const Case cases[] = {
        {"equal", u"abc", u"abc", 0},
        {"less", u"a", u"b", -1},
        {"greater", u"b", u"a", 1},
        {"prefix is less", u"ab", u"abc", -1},
        {"longer is greater", u"abc", u"ab", 1},
        {"both empty", u"", u"", 0},
        {"empty is less", u"", u"a", -1},
        {"case matters", u"Z", u"a", -1},
        {"by code unit, not code point", u"\uFFFF", u"\U0001F600", 1},
        {"sign only", u"a", u"z", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CXString(c.a).Compare(c.b), c.expected);
    }
}

TEST(CXString, CompareNoCase)
{
    struct Case {
        const char* name;
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    const Case cases[] = {
        {"ASCII", u"HeLLo", u"hello", 0},
        {"folds to lower, so 'A' sorts after '['", u"A", u"[", 1},
        {"order after folding", u"a", u"B", -1},
        {"Latin-1", u"\u00C9COLE", u"\u00E9cole", 0},
        {"y with diaeresis", u"\u0178", u"\u00FF", 0},
        {"Latin Extended-A", u"\u0141\u00D3D\u0179", u"\u0142\u00F3d\u017A", 0},
        {"Greek with tonos", u"\u039A\u0391\u039B\u0397\u039C\u0388\u03A1\u0391",
         u"\u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", 0},
        {"Greek final sigma", u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2", 0},
        {"Cyrillic", u"\u041F\u0420\u0418\u0412\u0415\u0422\u0401", u"\u043F\u0440\u0438\u0432\u0435\u0442\u0451", 0},
        {"multiplication sign is no letter", u"\u00D7", u"\u00F7", -1},
        {"sharp s is not ss", u"STRASSE", u"stra\u00DFe", -1},
        {"dotted capital I left alone", u"\u0130", u"i", 1},
        {"length decides last", u"ABC", u"abcd", -1},
        {"CJK unchanged", u"\u65E5", u"\u65E5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CXString(c.a).CompareNoCase(c.b), c.expected);
        EXPECT_EQ(CXString(c.b).CompareNoCase(c.a), -c.expected);
    }
}

TEST(CXString, MakeUpperAndLower)
{
    struct Case {
        const char* name;
        const char16_t* lower;
        const char16_t* upper;
    };
    const Case cases[] = {
        {"ASCII", u"abc-xyz 09", u"ABC-XYZ 09"},
        {"Latin-1", u"\u00E0\u00E9\u00FE\u00F7", u"\u00C0\u00C9\u00DE\u00F7"},
        {"Latin Extended-A", u"\u0101\u0142\u017E", u"\u0100\u0141\u017D"},
        {"Greek", u"\u03AC\u03B1\u03C9\u03CE", u"\u0386\u0391\u03A9\u038F"},
        {"Cyrillic", u"\u0430\u044F\u0451", u"\u0410\u042F\u0401"},
        {"no case", u"\u65E5 \U0001F600", u"\u65E5 \U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(U8(CXString(c.lower).MakeUpper()), U8(CXString(c.upper)));
        EXPECT_EQ(U8(CXString(c.upper).MakeLower()), U8(CXString(c.lower)));
    }
    // One-way mappings.
    EXPECT_EQ(U8(CXString(u"\u00FF\u03C2\u00DF").MakeUpper()), U8(CXString(u"\u0178\u03A3\u00DF")));
}

TEST(CXString, Find)
{
    struct Case {
        const char* name;
        const char16_t* what;
        int start;
        int expected;
    };
    const CXString text(u"hello");
    const Case cases[] = {
        {"first", u"l", 0, 2},
        {"from start", u"l", 3, 3},
        {"after last", u"l", 4, -1},
        {"substring", u"lo", 0, 3},
        {"negative start clipped", u"he", -5, 0},
        {"absent", u"x", 0, -1},
        {"longer than text", u"hello!", 0, -1},
        {"empty at start", u"", 0, 0},
        {"empty at end", u"", 5, 5},
        {"start past end", u"", 6, -1},
        {"start far past end", u"h", INT_MAX, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text.Find(CXString(c.what), c.start), c.expected);
    }
    EXPECT_EQ(text.Find(u'o'), 4);
    EXPECT_EQ(text.Find(u'l', 3), 3);
    EXPECT_EQ(text.Find(u'h', 1), -1);
    EXPECT_EQ(text.Find(u'h', -3), 0);
    EXPECT_EQ(text.Find(u'o', 5), -1);
    EXPECT_EQ(text.ReverseFind(u'l'), 3);
    EXPECT_EQ(text.ReverseFind(u'x'), -1);
    EXPECT_EQ(CXString().ReverseFind(u'x'), -1);
}

TEST(CXString, MidLeftRight)
{
    struct Case {
        const char* name;
        CXString actual;
        const char16_t* expected;
    };
    const CXString t(u"hello");
    const Case cases[] = {
        {"Mid", t.Mid(1, 3), u"ell"},
        {"Mid to end", t.Mid(1), u"ello"},
        {"Mid negative count to end", t.Mid(2, -7), u"llo"},
        {"Mid negative first clipped", t.Mid(-2, 3), u"hel"},
        {"Mid count clipped", t.Mid(3, 100), u"lo"},
        {"Mid huge count", t.Mid(1, INT_MAX), u"ello"},
        {"Mid at end", t.Mid(5), u""},
        {"Mid past end", t.Mid(9, 2), u""},
        {"Mid zero count", t.Mid(0, 0), u""},
        {"Left", t.Left(2), u"he"},
        {"Left zero", t.Left(0), u""},
        {"Left negative", t.Left(-1), u""},
        {"Left clipped", t.Left(99), u"hello"},
        {"Right", t.Right(2), u"lo"},
        {"Right zero", t.Right(0), u""},
        {"Right negative", t.Right(-4), u""},
        {"Right clipped", t.Right(99), u"hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(U8(c.actual), U8(CXString(c.expected)));
    }
}

struct Token {
    std::u16string text;
    int position;
};

std::vector<Token> TokenizeAll(const CXString& text, const CXString& delimiters, int position)
{
    std::vector<Token> tokens;
    for (int guard = 0; guard < 100 && position != -1; ++guard) {
        const CXString token = text.Tokenize(delimiters, position);
        tokens.push_back({token.str(), position});
    }
    return tokens;
}

TEST(CXString, Tokenize)
{
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* delimiters;
        int start;
        std::vector<Token> expected;  // each answer with the position after it
    };
    const std::vector<Case> cases = {
        {"ATL example", u"%First Second#Third", u"% #", 0, {{u"First", 7}, {u"Second", 14}, {u"Third", 20}, {u"", -1}}},
        {"runs and ends of delimiters", u",,a,,b,", u",", 0, {{u"a", 4}, {u"b", 7}, {u"", -1}}},
        {"no delimiter", u"abc", u",", 0, {{u"abc", 4}, {u"", -1}}},
        {"only delimiters", u",,,", u",", 0, {{u"", -1}}},
        {"empty text", u"", u",", 0, {{u"", -1}}},
        {"start inside", u"ab,cd,ef", u",", 4, {{u"d", 6}, {u"ef", 9}, {u"", -1}}},
        {"start past end", u"ab", u",", 5, {{u"", -1}}},
        {"empty delimiters give the rest once", u"a,b", u"", 1, {{u",b", 3}, {u"", -1}}},
        {"non-Latin delimiter", u"\u03B1\u3001\u03B2", u"\u3001", 0, {{u"\u03B1", 2}, {u"\u03B2", 4}, {u"", -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Token> actual = TokenizeAll(c.text, c.delimiters, c.start);
        ASSERT_EQ(actual.size(), c.expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(U8(actual[i].text), U8(c.expected[i].text));
            EXPECT_EQ(actual[i].position, c.expected[i].position);
        }
    }
}

TEST(CXString, TokenizeRefusesNegativePosition)
{
    int position = -1;
    EXPECT_THROW(CXString(u"a,b").Tokenize(u",", position), ExceptionInvalidArgument);
}

TEST(CXString, Replace)
{
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* from;
        const char16_t* to;
        int count;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"grow", u"aaa", u"a", u"bb", 3, u"bbbbbb"},
        {"no overlap, left to right", u"aaaa", u"aa", u"a", 2, u"aa"},
        {"three from five", u"aaaaa", u"aa", u"b", 2, u"bba"},
        {"to empty", u"abab", u"ab", u"", 2, u""},
        {"absent", u"abc", u"d", u"x", 0, u"abc"},
        {"empty pattern", u"abc", u"", u"x", 0, u"abc"},
        {"replacement contains pattern", u"a.b", u".", u"..", 1, u"a..b"},
        {"whole", u"abc", u"abc", u"\u03A9", 1, u"\u03A9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count);
        EXPECT_EQ(U8(s), U8(CXString(c.expected)));
    }
    CXString self(u"abc");
    EXPECT_EQ(self.Replace(self, self + CXString(u"!")), 1);
    EXPECT_EQ(U8(self), "abc!");
}

TEST(CXString, Trim)
{
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* both;
        const char16_t* left;
        const char16_t* right;
    };
    const Case cases[] = {
        {"spaces", u"  a b  ", u"a b", u"a b  ", u"  a b"},
        {"controls", u"\t\r\n\v\fx\t", u"x", u"x\t", u"\t\r\n\v\fx"},
        {"no-break and ideographic spaces", u"\u00A0\u3000y\u2003", u"y", u"y\u2003", u"\u00A0\u3000y"},
        {"all space", u" \t ", u"", u"", u""},
        {"empty", u"", u"", u"", u""},
        {"nothing to trim", u"a", u"a", u"a", u"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(U8(CXString(c.text).Trim()), U8(CXString(c.both)));
        EXPECT_EQ(U8(CXString(c.text).TrimLeft()), U8(CXString(c.left)));
        EXPECT_EQ(U8(CXString(c.text).TrimRight()), U8(CXString(c.right)));
    }
    // A zero unit is text, not space.
    const CXString withZeros(u"\0a\0", 3);
    EXPECT_EQ(CXString(withZeros).Trim().GetLength(), 3u);
}

TEST(CXString, Concatenation)
{
    CXString s(u"a");
    s += CXString(u"b");
    s += u'c';
    EXPECT_EQ(U8(s + CXString(u"d")), "abcd");
    EXPECT_TRUE(CXString(u"a") < CXString(u"b"));
}

}  // namespace
