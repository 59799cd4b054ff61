// Locale information of the user. The stand-in answers from the process locale (LC_ALL, then
// LC_PAPER, then LANG: the territory of "ll_TT[.codeset]"), unless a country is set through
// platform::SetUserCountry or the environment variable RENPS_COUNTRY (a territory such as "DE"
// or a country code such as "49"). Every item is answered from that one country.
#pragma once

#include "platform/WinTypes.h"

#include <string>

using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x400;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x5;
// "0" metric, "1" US measures.
constexpr LCTYPE LOCALE_IMEASURE = 0xD;
// The default paper as a DMPAPER_ number: "1" Letter, "5" Legal, "9" A4.
constexpr LCTYPE LOCALE_IPAPERSIZE = 0x100A;

extern "C" {

// The item as text into data (cchData wide characters, terminator included); answers the
// characters written with the terminator, or 0 with the last error set: ERROR_INVALID_PARAMETER for
// a locale or item this stand-in does not know (a territory without a country code among them),
// ERROR_INSUFFICIENT_BUFFER for a buffer too small. cchData 0 answers the size needed.
// Only LOCALE_USER_DEFAULT is known, with LOCALE_ICOUNTRY (the international dialling code),
// LOCALE_IMEASURE ("1" for the United States, Puerto Rico, Liberia and Myanmar, else "0") and
// LOCALE_IPAPERSIZE ("1" Letter for the countries of codes 0 to 2, 50 to 59 and 500 to 599, the
// Americas, else "9" A4).
WINBASEAPI int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);

}  // extern "C"

namespace platform {
// Overrides the user's country for GetLocaleInfoW: a territory ("US", "DE") or a country code
// ("1", "49"); empty goes back to RENPS_COUNTRY and the process locale.
WINBASEAPI void SetUserCountry(const std::string& country);
}  // namespace platform
