#include "t2util/Number.h"

#include "ProcessLocale.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(Number, RoundsWithHalvesDown)
{
    struct Case {
        const char* name;
        double value;
        int expected;
    };
    const Case cases[] = {
        {"2.5", 2.5, 2},
        {"2.6", 2.6, 3},
        {"2.4", 2.4, 2},
        {"2.50001", 2.50001, 3},
        {"3.5 also down", 3.5, 3},
        {"-2.5", -2.5, -3},
        {"-2.6", -2.6, -3},
        {"-2.4", -2.4, -2},
        {"zero", 0.0, 0},
        {"negative zero", -0.0, 0},
        {"0.5", 0.5, 0},
        {"int32 max", 2147483647.0, 2147483647},
        {"int32 min", -2147483648.0, -2147483647 - 1},
        {"just below int32 max after rounding", 2147483647.4, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Number::GetIntValue(c.value), c.expected);
        EXPECT_EQ(Number::GetLongValue(c.value), c.expected);
    }
}

TEST(Number, RoundingOutsideInt32Throws)
{
    for (double v : {2147483647.6, -2147483648.6, 1e10, -1e10, std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        EXPECT_THROW(Number::GetIntValue(v), ExceptionInvalidArgument);
        EXPECT_THROW(Number::GetLongValue(v), ExceptionInvalidArgument);
    }
}

struct ParseCase {
    const char* name;
    const char16_t* text;
    double expected;
};

const ParseCase kParseCases[] = {
    {"integer", u"42", 42.0},
    {"decimal", u"3.5", 3.5},
    {"negative", u"-2.25", -2.25},
    {"plus sign", u"+1.5", 1.5},
    {"blanks around", u" \t7.75 \r\n", 7.75},
    {"leading point", u".5", 0.5},
    {"trailing point", u"5.", 5.0},
    {"exponent", u"1e3", 1000.0},
    {"signed exponent", u"2.5E-2", 0.025},
    {"exact decimal", u"0.1", 0.1},
    {"comma is no decimal point", u"1,5", 0.0},
    {"letters", u"abc", 0.0},
    {"empty", u"", 0.0},
    {"blank", u"   ", 0.0},
    {"trailing letters", u"12abc", 0.0},
    {"inner blank", u"1 2", 0.0},
    {"hexadecimal", u"0x10", 0.0},
    {"infinity", u"inf", 0.0},
    {"nan", u"nan", 0.0},
    {"beyond double range", u"1e999", 0.0},
    {"sign alone", u"-", 0.0},
    {"point alone", u".", 0.0},
    {"exponent without digits", u"1e", 0.0},
    {"exponent sign without digits", u"1e+", 0.0},
    {"two signs", u"--1", 0.0},
    {"two points", u"1.2.3", 0.0},
    {"Arabic-Indic digit", u"\u0661", 0.0},
    {"full-width digit", u"\uFF11", 0.0},
};

void ExpectParses()
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Number::GetDoubleValue(CXString(c.text)), c.expected);
    }
}

TEST(Number, GetDoubleValue)
{
    ExpectParses();
}

struct TextCase {
    const char* name;
    double value;
    int decimals;
    const char* expected;
};

const TextCase kTextCases[] = {
    {"two decimals", 3.14159, 2, "3.14"},
    {"none", 42.0, 0, "42"},
    {"half to even at none", 2.5, 0, "2"},
    {"pads zeros", 1.5, 3, "1.500"},
    {"negative", -1.25, 1, "-1.2"},
    {"negative zero keeps sign", -0.0, 1, "-0.0"},
    {"large, no grouping", 1234567.0, 0, "1234567"},
    {"1e21 in full", 1e21, 0, "1000000000000000000000"},
    {"exact binary value shows", 0.1, 20, "0.10000000000000000555"},
};

void ExpectTexts()
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Number::ToText(c.value, c.decimals).ToUtf8(), c.expected);
    }
}

TEST(Number, ToText)
{
    ExpectTexts();
}

TEST(Number, ToTextRefusesDecimalsOutOfRange)
{
    EXPECT_THROW(Number::ToText(1.0, -1), ExceptionInvalidArgument);
    EXPECT_THROW(Number::ToText(1.0, 21), ExceptionInvalidArgument);
    EXPECT_EQ(Number::ToText(std::numeric_limits<double>::max(), 20).GetLength(), 309u + 1u + 20u);
}

TEST(Number, IgnoresProcessLocale)
{
    ProcessLocale german("de_DE.UTF-8");
    if (!german.available()) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    ExpectParses();
    ExpectTexts();
}

}  // namespace
