#include "t2util/CXString.h"

#include "ProcessLocale.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Arg = CXString::FormatArg;

struct FormatCase {
    const char* name;
    const char16_t* format;
    std::vector<Arg> args;
    const char16_t* expected;
};

CXString FormatWith(const char16_t* format, const std::vector<Arg>& args)
{
    CXString s;
    s.FormatList(format, args.data(), args.size());
    return s;
}

void ExpectTable(const std::vector<FormatCase>& cases)
{
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            EXPECT_EQ(FormatWith(c.format, c.args).ToUtf8(), CXString(c.expected).ToUtf8());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "threw " << e.what();
        }
    }
}

const std::vector<FormatCase>& IntegerCases()
{
    static const std::vector<FormatCase> cases = {
        {"plain", u"%d", {42}, u"42"},
        {"negative", u"%d", {-42}, u"-42"},
        {"i like d", u"%i", {-7}, u"-7"},
        {"width", u"%5d", {42}, u"   42"},
        {"left justify", u"%-5d|", {42}, u"42   |"},
        {"zero pad keeps sign first", u"%05d", {-42}, u"-0042"},
        {"plus", u"%+d", {42}, u"+42"},
        {"space", u"% d", {42}, u" 42"},
        {"precision pads digits", u"%.3d", {5}, u"005"},
        {"hex", u"%x", {255}, u"ff"},
        {"hex upper", u"%X", {255}, u"FF"},
        {"hex alternate", u"%#x", {255}, u"0xff"},
        {"octal", u"%o", {8}, u"10"},
        {"octal alternate", u"%#o", {8}, u"010"},
        {"unsigned of negative is 32-bit", u"%u", {-1}, u"4294967295"},
        {"hex of negative is 32-bit", u"%x", {-1}, u"ffffffff"},
        {"octal of negative is 32-bit", u"%o", {-1}, u"37777777777"},
        {"64-bit value cut to int", u"%d", {4294967296LL + 5}, u"5"},
        {"unsigned high bit as int", u"%d", {0x80000000u}, u"-2147483648"},
        {"h cuts to 16 bits", u"%hd", {65537}, u"1"},
        {"h is signed", u"%hd", {40000}, u"-25536"},
        {"hu of negative", u"%hu", {-1}, u"65535"},
        {"hh cuts to 8 bits", u"%hhd", {200}, u"-56"},
        {"hhx", u"%hhx", {0x1ff}, u"ff"},
        {"l is 32 bits as on Windows", u"%ld", {4294967297LL}, u"1"},
        {"lu of negative", u"%lu", {-1L}, u"4294967295"},
        {"ll minimum", u"%lld", {LLONG_MIN}, u"-9223372036854775808"},
        {"llu of negative", u"%llu", {-1LL}, u"18446744073709551615"},
        {"llx", u"%llx", {-1LL}, u"ffffffffffffffff"},
        {"I64d", u"%I64d", {1LL << 40}, u"1099511627776"},
        {"I64X", u"%I64X", {0xABCDEF0123ULL}, u"ABCDEF0123"},
        {"I32d cuts", u"%I32d", {(1LL << 32) + 7}, u"7"},
        {"zu", u"%zu", {SIZE_MAX}, u"18446744073709551615"},
        {"Iu is pointer-sized", u"%Iu", {SIZE_MAX}, u"18446744073709551615"},
        {"jd", u"%jd", {-(1LL << 40)}, u"-1099511627776"},
        {"star width", u"%*d", {5, 42}, u"   42"},
        {"negative star width left-justifies", u"%*d|", {-5, 42}, u"42   |"},
        {"star precision", u"%.*d", {4, 7}, u"0007"},
        {"negative star precision is none", u"%.*d", {-1, 7}, u"7"},
        {"bool", u"%d%d", {true, false}, u"10"},
        {"between text", u"a%db%dc", {1, 2}, u"a1b2c"},
        {"extra arguments ignored", u"%d", {1, 2, u"x"}, u"1"},
        {"no conversions", u"plain", {1}, u"plain"},
    };
    return cases;
}

TEST(CXStringFormat, Integers)
{
    ExpectTable(IntegerCases());
}

TEST(CXStringFormat, CharactersTextsAndPointers)
{
    static const char16_t emoji[] = u"\U0001F600";
    ExpectTable({
        {"character", u"%c", {u'A'}, u"A"},
        {"character from int", u"%c", {0x41}, u"A"},
        {"wide character", u"%c", {u'\u00E9'}, u"\u00E9"},
        {"character keeps 16 bits", u"%c", {0x10041}, u"A"},
        {"character width", u"%3c", {u'A'}, u"  A"},
        {"character left", u"%-3c|", {u'A'}, u"A  |"},
        {"lc", u"%lc", {u'\u03A9'}, u"\u03A9"},
        {"hc is a code page 1252 byte", u"%hc", {0x80}, u"\u20AC"},
        {"text", u"%s", {u"abc"}, u"abc"},
        {"ls", u"%ls", {u"abc"}, u"abc"},
        {"ws", u"%ws", {u"abc"}, u"abc"},
        {"text width", u"%5s", {u"abc"}, u"  abc"},
        {"text left", u"%-5s|", {u"abc"}, u"abc  |"},
        {"text precision", u"%.2s", {u"abc"}, u"ab"},
        {"text width and precision", u"%6.2s|", {u"abc"}, u"    ab|"},
        {"text left width precision", u"%-6.2s|", {u"abc"}, u"ab    |"},
        {"precision beyond length", u"%.10s", {u"abc"}, u"abc"},
        {"zero precision", u"[%.0s]", {u"abc"}, u"[]"},
        {"width narrower than text", u"%2s", {u"abc"}, u"abc"},
        {"narrow S", u"%S", {"narrow"}, u"narrow"},
        {"narrow hs", u"%hs", {"narrow"}, u"narrow"},
        {"narrow is code page 1252", u"%S", {"caf\xE9 \x80"}, u"caf\u00E9 \u20AC"},
        {"narrow precision", u"%.3S", {"narrow"}, u"nar"},
        {"wide lS", u"%lS", {u"wide"}, u"wide"},
        {"null wide text", u"%s", {static_cast<const char16_t*>(nullptr)}, u"(null)"},
        {"null narrow text", u"%S", {static_cast<const char*>(nullptr)}, u"(null)"},
        {"nullptr as text", u"%s", {nullptr}, u"(null)"},
        {"null text precision", u"%.3s", {static_cast<const char16_t*>(nullptr)}, u"(nu"},
        {"null text width", u"%8s", {static_cast<const char16_t*>(nullptr)}, u"  (null)"},
        {"pointer", u"%p", {reinterpret_cast<const void*>(std::uintptr_t{0x1234})}, u"0000000000001234"},
        {"pointer upper hex",
         u"%p",
         {reinterpret_cast<const void*>(std::uintptr_t{0xDEADBEEFCAFEull})},
         u"0000DEADBEEFCAFE"},
        {"null pointer", u"%p", {nullptr}, u"0000000000000000"},
        {"pointer width", u"[%18p]", {nullptr}, u"[  0000000000000000]"},
        {"Greek",
         u"%s",
         {u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
         u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
        {"CJK", u"<%s>", {u"\u65E5\u672C\u8A9E"}, u"<\u65E5\u672C\u8A9E>"},
        {"emoji pair passes through", u"[%s]", {emoji}, u"[\U0001F600]"},
        {"emoji width counts units", u"[%3s]", {emoji}, u"[ \U0001F600]"},
        {"precision never splits a pair", u"[%.1s]", {emoji}, u"[]"},
        {"precision keeps a whole pair", u"[%.2s]", {emoji}, u"[\U0001F600]"},
        {"non-Latin format text", u"\u03A9%d\u03A9", {5}, u"\u03A95\u03A9"},
        {"percent", u"%%", {}, u"%"},
        {"two percents", u"%%%%", {}, u"%%"},
        {"percent after number", u"%d%%", {50}, u"50%"},
        {"percent does not take an argument", u"%%%d", {7}, u"%7"},
        {"empty format", u"", {1}, u""},
    });
}

const std::vector<FormatCase>& FloatingCases()
{
    static const std::vector<FormatCase> cases = {
        {"f", u"%f", {3.5}, u"3.500000"},
        {"f precision", u"%.2f", {3.14159}, u"3.14"},
        {"f width", u"%10.3f", {3.14159}, u"     3.142"},
        {"f left", u"%-8.1f|", {2.25}, u"2.2     |"},
        {"f plus", u"%+.1f", {2.5}, u"+2.5"},
        {"f zero pad", u"%08.2f", {-3.14159}, u"-0003.14"},
        {"f zero decimals", u"%.0f", {3.7}, u"4"},
        {"f alternate keeps point", u"%#.0f", {3.0}, u"3."},
        {"lf", u"%lf", {0.25}, u"0.250000"},
        {"float promoted", u"%.3f", {0.5f}, u"0.500"},
        {"F", u"%F", {1.5}, u"1.500000"},
        {"e", u"%e", {12345.678}, u"1.234568e+04"},
        {"E", u"%E", {12345.678}, u"1.234568E+04"},
        {"e precision", u"%.2e", {0.000123}, u"1.23e-04"},
        {"g small", u"%g", {0.0001}, u"0.0001"},
        {"g exponent", u"%g", {0.00001}, u"1e-05"},
        {"g large", u"%g", {123456789.0}, u"1.23457e+08"},
        {"G", u"%G", {0.00001}, u"1E-05"},
        {"g thousands have no separator", u"%g", {12345.0}, u"12345"},
        {"a", u"%a", {1.0}, u"0x1p+0"},
        {"star precision", u"%.*f", {2, 3.14159}, u"3.14"},
        {"negative", u"%.1f", {-0.25}, u"-0.2"},
    };
    return cases;
}

TEST(CXStringFormat, FloatingPointInClassicLocale)
{
    ExpectTable(FloatingCases());
}

TEST(CXStringFormat, FloatingPointIgnoresProcessLocale)
{
    ProcessLocale german("de_DE.UTF-8");
    if (!german.available()) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // The locale does change printf, so a pass below is not by accident.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
    ExpectTable(FloatingCases());
    ExpectTable(IntegerCases());
}

struct ErrorCase {
    const char* name;
    const char16_t* format;
    std::vector<Arg> args;
};

TEST(CXStringFormat, MisfitsThrowInvalidArgument)
{
    const std::vector<ErrorCase> cases = {
        {"unknown conversion", u"%y", {1}},
        {"n is refused", u"%n", {1}},
        {"capital D", u"%D", {1}},
        {"number for text", u"%s", {5}},
        {"text for number", u"%d", {u"text"}},
        {"double for integer", u"%d", {3.5}},
        {"integer for double", u"%f", {3}},
        {"wide for narrow", u"%S", {u"wide"}},
        {"narrow for wide", u"%s", {"narrow"}},
        {"narrow for ls", u"%ls", {"narrow"}},
        {"pointer for text", u"%s", {reinterpret_cast<const void*>(std::uintptr_t{16})}},
        {"integer for pointer", u"%p", {5}},
        {"text for character", u"%c", {u"x"}},
        {"pointer for integer", u"%d", {nullptr}},
        {"text for star", u"%*d", {u"x", 5}},
        {"too few", u"%d", {}},
        {"too few second", u"%d %d", {1}},
        {"too few after star", u"%*d", {5}},
        {"too few for star precision", u"%.*f", {}},
        {"dangling percent", u"abc%", {1}},
        {"dangling after width", u"%5", {1}},
        {"dangling after flag", u"%-", {1}},
        {"dangling after length", u"%l", {1}},
        {"dangling after I6", u"%I6", {1}},
        {"h on floating point", u"%hf", {1.0}},
        {"l on pointer", u"%lp", {nullptr}},
        {"L on integer", u"%Ld", {1}},
        {"hh on text", u"%hhs", {u"x"}},
        {"width after length", u"%l5d", {1}},
        {"flag after width", u"%5-d", {1}},
        {"width percent", u"%5%", {1}},
        {"huge width", u"%100000d", {1}},
        {"huge star width", u"%*d", {1 << 20, 1}},
        {"huge precision", u"%.100000f", {1.0}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(FormatWith(c.format, c.args), ExceptionInvalidArgument);
    }
}

TEST(CXStringFormat, MessageNamesConversionPositionAndArgument)
{
    struct MessageCase {
        const char* name;
        const char16_t* format;
        std::vector<Arg> args;
        std::vector<std::string> parts;
    };
    const std::vector<MessageCase> cases = {
        {"mismatch", u"ab %d %-5s", {1, 2}, {"\"%-5s\"", "position 6", "argument 2", "wide text", "integer"}},
        {"unknown", u"%d%y", {1, 2}, {"\"%y\"", "position 2", "argument 2"}},
        {"too few", u"%d %d", {1}, {"\"%d\"", "position 3", "argument 2", "1 given"}},
        {"dangling", u"50%", {}, {"\"%\"", "position 2", "argument 1"}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FormatWith(c.format, c.args);
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidArgument& e) {
            const std::string message = e.GetMessage().ToUtf8();
            for (const std::string& part : c.parts) {
                EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
            }
            EXPECT_EQ(e.GetMethod().ToUtf8(), "CXString::Format");
        }
    }
}

TEST(CXStringFormat, NullFormatThrows)
{
    EXPECT_THROW(CXString().Format(nullptr), ExceptionInvalidArgumentNullPointer);
}

TEST(CXStringFormat, ArgumentTypesMapToTheirKinds)
{
    const CXString text(u"cx");
    const std::u16string u16(u"u16");
    const std::string narrow("std");
    const short s = -2;
    const unsigned short us = 65535;
    const signed char sc = -3;
    const unsigned char uc = 250;
    const long l = -4;
    const unsigned long long ull = 5;
    EXPECT_EQ(CXString::Formatted(u"%s %s %S", text, u16, narrow), CXString(u"cx u16 std"));
    EXPECT_EQ(CXString::Formatted(u"%d %u %d %u %d %llu", s, us, sc, uc, l, ull), CXString(u"-2 65535 -3 250 -4 5"));
    EXPECT_EQ(CXString::Formatted(u"%c%c", 'a', char16_t{0x3A9}), CXString(u"a\u03A9"));
    EXPECT_EQ(CXString::Formatted(u"%.1f", 0.25f), CXString(u"0.2"));
}

TEST(CXStringFormat, FormatReplacesAndAppendFormatAppends)
{
    CXString s(u"old");
    s.Format(u"%d", 1);
    EXPECT_EQ(s, CXString(u"1"));
    s.AppendFormat(u"+%d", 2);
    EXPECT_EQ(s, CXString(u"1+2"));
}

TEST(CXStringFormat, ThisTextAsItsOwnArgument)
{
    CXString s(u"ab");
    s.Format(u"%s-%s", s, s);
    EXPECT_EQ(s, CXString(u"ab-ab"));
    s.AppendFormat(u"/%s", s);
    EXPECT_EQ(s, CXString(u"ab-ab/ab-ab"));
}

TEST(CXStringFormat, FailureLeavesTextUnchanged)
{
    CXString s(u"keep");
    EXPECT_THROW(s.Format(u"%d %s", 1, 2), ExceptionInvalidArgument);
    EXPECT_EQ(s, CXString(u"keep"));
    EXPECT_THROW(s.AppendFormat(u"%d"), ExceptionInvalidArgument);
    EXPECT_EQ(s, CXString(u"keep"));
}

TEST(CXStringFormat, PrecisionReadsNoFurtherThanItAllows)
{
    // Unterminated buffers: reading one element past the precision is caught by the sanitizer.
    const char narrow[3] = {'a', 'b', 'c'};
    const char16_t wide[3] = {u'x', u'y', u'z'};
    EXPECT_EQ(CXString::Formatted(u"%.3S", narrow), CXString(u"abc"));
    EXPECT_EQ(CXString::Formatted(u"%.2s", wide), CXString(u"xy"));
    EXPECT_EQ(CXString::Formatted(u"%.3s", wide), CXString(u"xyz"));
}

TEST(CXStringFormat, LongOutput)
{
    const CXString s = CXString::Formatted(u"%300d|%.200f", 1, 1.0);
    EXPECT_EQ(s.GetLength(), 300u + 1u + 202u);
    EXPECT_EQ(s.GetAt(299), u'1');
    EXPECT_EQ(s.GetAt(300), u'|');
}

}  // namespace
