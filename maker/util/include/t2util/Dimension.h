// Dimension: a length with its unit, converted on request.
#pragma once

#include "t2util/Export.h"

#include <cstdint>

class T2UTIL_API Dimension {
public:
    // The units by the numbers the product's data uses for them.
    enum Unit : int {
        Inch = 0,
        Millimeter = 5,
        TenthMillimeter = 6,
        ThousandthMillimeter = 8,
        Point = 9,  // 1/72 inch
        // 1/7200 inch, a hundredth of a point: the unit of the printer's device-settings margins,
        // in which the fixed margin of 0.16 inch is the whole number 1152.
        HundredthPoint = 11,
    };

    // A value that is not finite, or a unit not listed above, throws ExceptionInvalidArgument.
    Dimension(double value, int unit);

    // The length in unit (any listed unit; others throw ExceptionInvalidArgument).
    double GetValue(int unit) const;
    // The length in unit as a whole number, rounded as Number::GetIntValue rounds (2.5 gives 2,
    // 2.6 gives 3); outside the 32-bit range throws ExceptionInvalidArgument.
    int GetIntValue(int unit) const;
    std::int32_t GetLongValue(int unit) const;

    int GetUnit() const { return unit_; }
    // True when the two lengths, both in unit, differ by no more than tolerance.
    bool IsEquivalent(const Dimension& other, int unit, double tolerance) const;
    // Replaces value and unit, checked as in the constructor.
    void SetValue(double value, int unit);

    // True when unit is one of the listed units.
    static bool IsValidUnit(int unit);

private:
    double value_;
    int unit_;
};
