/*
 * Cleans outside text one UTF-16 unit at a time, a returned zero dropping the unit.
 */
#include "renps/insertion/OidValue.h"

#include "renps/insertion/Utf16Filter.h"

CXString SanitizeOidValue(const CXString& value)
{
    return CXString(FilterUtf16(value.str(), [](char16_t c) -> char16_t {
        if (c < 0x20 || c == 0x7F)
            return u'\0';
        return c == u'"' ? u'\'' : c;
    }));
}
