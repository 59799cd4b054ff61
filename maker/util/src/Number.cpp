#include "t2util/Number.h"

#include "t2util/TalvoException.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

std::int32_t Round(double value, const char16_t* method, double rounding = 0.499999)
{
    if (std::isnan(value)) {
        T2_THROW(InvalidArgument, method, u"the value is not a number");
    }
    // Just below one half, so that exact halves round down, as the product's data expects.
    const double rounded = std::floor(value + rounding);
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max()) {
        T2_THROW(InvalidArgument, method, u"value %g rounds to %.0f, outside the 32-bit range", value, rounded);
    }
    return static_cast<std::int32_t>(rounded);
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when text is [sign] digits [. digits] [e [sign] digits] with at least one mantissa digit.
bool IsDecimal(const std::string& text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    return i == text.size();
}

}  // namespace

std::int32_t Number::GetLongValue(double value)
{
    return Round(value, u"Number::GetLongValue");
}

int Number::GetIntValue(double value)
{
    return Round(value, u"Number::GetIntValue");
}

int Number::GetIntValue(double value, double rounding)
{
    if (std::isnan(rounding)) {
        T2_THROW(InvalidArgument, u"Number::GetIntValue", u"the rounding is not a number");
    }
    return Round(value, u"Number::GetIntValue", rounding);
}

double Number::GetDoubleValue(const CXString& text)
{
    const std::u16string& wide = text.str();
    std::size_t first = 0;
    std::size_t last = wide.size();
    while (first < last && IsBlank(wide[first])) {
        ++first;
    }
    while (last > first && IsBlank(wide[last - 1])) {
        --last;
    }
    std::string narrow;
    narrow.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        if (wide[i] >= 0x80) {
            return 0.0;
        }
        narrow.push_back(static_cast<char>(wide[i]));
    }
    if (!IsDecimal(narrow)) {
        return 0.0;
    }
    // from_chars is locale-independent and exact, but takes no '+'.
    const char* begin = narrow.data() + (narrow[0] == '+' ? 1 : 0);
    const char* end = narrow.data() + narrow.size();
    double value = 0.0;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || ptr != end) {
        return 0.0;
    }
    return value;
}

CXString Number::ToText(double value, int decimals)
{
    if (decimals < 0 || decimals > 20) {
        T2_THROW(InvalidArgument, u"Number::ToText", u"%d decimals is outside 0 to 20", decimals);
    }
    // Room for the largest double in fixed notation (309 digits), sign, point and decimals.
    char buffer[340];
    const auto [ptr, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        T2_THROW(InternalError, u"Number::ToText", u"value %g does not fit the text buffer", value);
    }
    return CXString::FromAscii(std::string_view(buffer, static_cast<std::size_t>(ptr - buffer)));
}
