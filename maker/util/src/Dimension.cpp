#include "t2util/Dimension.h"

#include "t2util/Number.h"
#include "t2util/TalvoException.h"

#include <cmath>

namespace {

// Every unit as a whole number of one common step, 1/9 micrometre, in which the inch (25.4 mm)
// and the point (1/72 inch) are both exact: a conversion is then one multiplication and one
// division, with no chain of rounded factors.
double StepsPerUnit(int unit)
{
    switch (unit) {
        case Dimension::Inch:
            return 228600.0;
        case Dimension::Millimeter:
            return 9000.0;
        case Dimension::TenthMillimeter:
            return 900.0;
        case Dimension::ThousandthMillimeter:
            return 9.0;
        case Dimension::Point:
            return 3175.0;
        case Dimension::HundredthPoint:
            return 31.75;
        default:
            T2_THROW(InvalidArgument, u"Dimension", u"unit %d is not a known unit (0, 5, 6, 8, 9 or 11)", unit);
    }
}

void CheckUnit(int unit)
{
    if (!Dimension::IsValidUnit(unit)) {
        StepsPerUnit(unit);  // throws, with the one message for an unknown unit
    }
}

}  // namespace

Dimension::Dimension(double value, int unit) : value_(0.0), unit_(Inch)
{
    SetValue(value, unit);
}

double Dimension::GetValue(int unit) const
{
    if (unit == unit_) {
        return value_;
    }
    return value_ * StepsPerUnit(unit_) / StepsPerUnit(unit);
}

int Dimension::GetIntValue(int unit) const
{
    return Number::GetIntValue(GetValue(unit));
}

std::int32_t Dimension::GetLongValue(int unit) const
{
    return Number::GetLongValue(GetValue(unit));
}

bool Dimension::IsEquivalent(const Dimension& other, int unit, double tolerance) const
{
    return std::fabs(GetValue(unit) - other.GetValue(unit)) <= tolerance;
}

void Dimension::SetValue(double value, int unit)
{
    CheckUnit(unit);
    if (!std::isfinite(value)) {
        T2_THROW(InvalidArgument, u"Dimension::SetValue", u"value %g is not a finite length", value);
    }
    value_ = value;
    unit_ = unit;
}

bool Dimension::IsValidUnit(int unit)
{
    return unit == Inch || unit == Millimeter || unit == TenthMillimeter || unit == ThousandthMillimeter ||
           unit == Point || unit == HundredthPoint;
}
