// Number: rounding and text conversions of numbers, always in the classic ("C") locale.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstdint>

class T2UTIL_API Number {
public:
    // floor(value + 0.499999): halves round down (2.5 gives 2, 2.6 gives 3, -2.5 gives -3).
    // A result outside the 32-bit range, or a value that is not a number, throws
    // ExceptionInvalidArgument.
    static std::int32_t GetLongValue(double value);
    static int GetIntValue(double value);
    // floor(value + rounding): 0 cuts towards minus infinity, 0.499999 is the form above. The same
    // range rule.
    static int GetIntValue(double value, double rounding);

    // The decimal number the text holds: optional blanks, an optional sign, digits with an
    // optional '.' fraction, an optional exponent, optional blanks. Anything else (empty text,
    // trailing characters, hexadecimal, "inf", "nan", a value beyond the double range) is not a
    // number and answers 0.0, as the product's callers expect of a missing value.
    static double GetDoubleValue(const CXString& text);

    // value in fixed notation with that many decimals (0 to 20, else ExceptionInvalidArgument),
    // with '.' as separator.
    static CXString ToText(double value, int decimals);
};
