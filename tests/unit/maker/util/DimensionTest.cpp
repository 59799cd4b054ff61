#include "t2util/Dimension.h"

#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kUnits[] = {Dimension::Inch, Dimension::Millimeter, Dimension::TenthMillimeter,
                          Dimension::ThousandthMillimeter, Dimension::Point, Dimension::HundredthPoint};

TEST(Dimension, UnitNumbers)
{
    EXPECT_EQ(Dimension::Inch, 0);
    EXPECT_EQ(Dimension::Millimeter, 5);
    EXPECT_EQ(Dimension::TenthMillimeter, 6);
    EXPECT_EQ(Dimension::ThousandthMillimeter, 8);
    EXPECT_EQ(Dimension::Point, 9);
    EXPECT_EQ(Dimension::HundredthPoint, 11);
}

TEST(Dimension, OneInchInEveryUnit)
{
    struct Case {
        const char* name;
        int unit;
        double expected;
    };
    const Case cases[] = {
        {"inch", Dimension::Inch, 1.0},
        {"mm", Dimension::Millimeter, 25.4},
        {"0.1 mm", Dimension::TenthMillimeter, 254.0},
        {"0.001 mm", Dimension::ThousandthMillimeter, 25400.0},
        {"point", Dimension::Point, 72.0},
        {"0.01 point", Dimension::HundredthPoint, 7200.0},
    };
    // Every unit from every other: from the row's unit back to each column's.
    for (const Case& from : cases) {
        for (const Case& to : cases) {
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            const Dimension d(from.expected, from.unit);
            EXPECT_DOUBLE_EQ(d.GetValue(to.unit), to.expected);
            EXPECT_EQ(d.GetUnit(), from.unit);
        }
    }
}

TEST(Dimension, ConversionsOfOtherValues)
{
    struct Case {
        const char* name;
        double value;
        int from;
        int to;
        double expected;
    };
    const Case cases[] = {
        {"A4 width in points", 210.0, Dimension::Millimeter, Dimension::Point, 595.2755905511811},
        {"A4 height in points", 297.0, Dimension::Millimeter, Dimension::Point, 841.8897637795276},
        {"letter width in 0.1 mm", 8.5, Dimension::Inch, Dimension::TenthMillimeter, 2159.0},
        {"10 points in mm", 10.0, Dimension::Point, Dimension::Millimeter, 3.5277777777777777},
        {"1 micrometre in inches", 1.0, Dimension::ThousandthMillimeter, Dimension::Inch, 1.0 / 25400.0},
        {"negative", -1.0, Dimension::Inch, Dimension::Millimeter, -25.4},
        {"zero", 0.0, Dimension::Point, Dimension::Inch, 0.0},
        {"device-settings margin of 1152 in inches", 1152.0, Dimension::HundredthPoint, Dimension::Inch, 0.16},
        {"device-settings margin of 1500 in micrometres", 1500.0, Dimension::HundredthPoint,
         Dimension::ThousandthMillimeter, 5291.666666666667},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Dimension(c.value, c.from).GetValue(c.to), c.expected);
    }
}

TEST(Dimension, RoundTripsBetweenAllUnits)
{
    for (int from : kUnits) {
        for (int to : kUnits) {
            SCOPED_TRACE(testing::Message() << from << " to " << to);
            const double there = Dimension(123.456, from).GetValue(to);
            EXPECT_DOUBLE_EQ(Dimension(there, to).GetValue(from), 123.456);
        }
    }
}

TEST(Dimension, WholeNumbersRoundHalvesDown)
{
    struct Case {
        const char* name;
        double value;
        int unit;
        int to;
        int expected;
    };
    const Case cases[] = {
        {"2.5 gives 2", 2.5, Dimension::Millimeter, Dimension::Millimeter, 2},
        {"2.6 gives 3", 2.6, Dimension::Millimeter, Dimension::Millimeter, 3},
        {"2.4 gives 2", 2.4, Dimension::Millimeter, Dimension::Millimeter, 2},
        {"just over the half gives 3", 2.50001, Dimension::Millimeter, Dimension::Millimeter, 3},
        {"-2.5 gives -3", -2.5, Dimension::Millimeter, Dimension::Millimeter, -3},
        {"-2.4 gives -2", -2.4, Dimension::Millimeter, Dimension::Millimeter, -2},
        {"0.25 mm in tenths is 2.5", 0.25, Dimension::Millimeter, Dimension::TenthMillimeter, 2},
        {"A4 height in points", 297.0, Dimension::Millimeter, Dimension::Point, 842},
        {"A4 width in points", 210.0, Dimension::Millimeter, Dimension::Point, 595},
        {"one inch in points", 1.0, Dimension::Inch, Dimension::Point, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dimension d(c.value, c.unit);
        EXPECT_EQ(d.GetIntValue(c.to), c.expected);
        EXPECT_EQ(d.GetLongValue(c.to), c.expected);
    }
}

TEST(Dimension, WholeNumbersOutsideInt32Throw)
{
    const Dimension big(3.0e9, Dimension::ThousandthMillimeter);
    EXPECT_THROW(big.GetIntValue(Dimension::ThousandthMillimeter), ExceptionInvalidArgument);
    EXPECT_THROW(big.GetLongValue(Dimension::ThousandthMillimeter), ExceptionInvalidArgument);
    // Small in inches, too big once converted.
    const Dimension wide(100000.0, Dimension::Inch);
    EXPECT_EQ(wide.GetLongValue(Dimension::Inch), 100000);
    EXPECT_THROW(wide.GetLongValue(Dimension::ThousandthMillimeter), ExceptionInvalidArgument);
}

TEST(Dimension, EquivalenceWithinATolerance)
{
    // B5 as the margin tables compare it: 499 x 709 points against the sheet in tenths of a millimetre.
    const Dimension width(499, Dimension::Point);
    EXPECT_TRUE(width.IsEquivalent(Dimension(1760, Dimension::TenthMillimeter), Dimension::Millimeter, 0.499999));
    EXPECT_TRUE(width.IsEquivalent(Dimension(1764, Dimension::TenthMillimeter), Dimension::Millimeter, 0.499999));
    EXPECT_FALSE(width.IsEquivalent(Dimension(1766, Dimension::TenthMillimeter), Dimension::Millimeter, 0.499999));
    EXPECT_FALSE(width.IsEquivalent(Dimension(1755, Dimension::TenthMillimeter), Dimension::Millimeter, 0.499999));
    EXPECT_TRUE(width.IsEquivalent(width, Dimension::Point, 0.0));
}

TEST(Dimension, UnknownUnitsAndValuesThrow)
{
    for (int unit : {-1, 1, 2, 3, 4, 7, 10, 100}) {
        SCOPED_TRACE(unit);
        EXPECT_FALSE(Dimension::IsValidUnit(unit));
        EXPECT_THROW(Dimension(1.0, unit), ExceptionInvalidArgument);
        const Dimension d(1.0, Dimension::Inch);
        EXPECT_THROW(d.GetValue(unit), ExceptionInvalidArgument);
        EXPECT_THROW(d.GetIntValue(unit), ExceptionInvalidArgument);
    }
    for (int unit : kUnits) {
        EXPECT_TRUE(Dimension::IsValidUnit(unit));
    }
    EXPECT_THROW(Dimension(std::numeric_limits<double>::quiet_NaN(), Dimension::Inch), ExceptionInvalidArgument);
    EXPECT_THROW(Dimension(std::numeric_limits<double>::infinity(), Dimension::Inch), ExceptionInvalidArgument);
}

TEST(Dimension, SetValue)
{
    Dimension d(1.0, Dimension::Inch);
    d.SetValue(10.0, Dimension::Millimeter);
    EXPECT_EQ(d.GetUnit(), Dimension::Millimeter);
    EXPECT_DOUBLE_EQ(d.GetValue(Dimension::TenthMillimeter), 100.0);
    // A refused change leaves the dimension as it was.
    EXPECT_THROW(d.SetValue(3.0, 4), ExceptionInvalidArgument);
    EXPECT_THROW(d.SetValue(std::nan(""), Dimension::Point), ExceptionInvalidArgument);
    EXPECT_EQ(d.GetUnit(), Dimension::Millimeter);
    EXPECT_DOUBLE_EQ(d.GetValue(Dimension::Millimeter), 10.0);
}

}  // namespace
