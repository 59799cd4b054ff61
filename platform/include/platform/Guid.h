// GUIDs and interface identifiers.
#pragma once

#include "platform/WinTypes.h"

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

using LPOLESTR = WCHAR*;

extern "C" {
// A new GUID: 122 random bits from the system's secure random source, with the version (4) and
// variant bits of RFC 4122. S_OK; E_INVALIDARG for a null pointer; E_FAIL when the random source fails.
WINBASEAPI HRESULT CoCreateGuid(GUID* pguid);
// The GUID's text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal (38 characters)
// with a terminating zero, into lpsz. Answers the characters written, the terminator included (39),
// or 0 when lpsz is null or cchMax is below 39 (nothing is written then).
WINBASEAPI int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
}
