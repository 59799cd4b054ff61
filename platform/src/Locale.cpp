#include "platform/Locale.h"
#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace {

std::mutex overrideMutex;
std::string countryOverride;

struct Territory {
    const char* code;
    int country;
};

// International dialling codes, which is what LOCALE_ICOUNTRY answers.
constexpr Territory kTerritories[] = {
    {"US", 1},   {"CA", 1},   {"PR", 1},   {"EG", 20},  {"ZA", 27},  {"GR", 30},  {"NL", 31},  {"BE", 32},  {"FR", 33},
    {"ES", 34},  {"HU", 36},  {"IT", 39},  {"RO", 40},  {"CH", 41},  {"AT", 43},  {"GB", 44},  {"DK", 45},  {"SE", 46},
    {"NO", 47},  {"PL", 48},  {"DE", 49},  {"PE", 51},  {"MX", 52},  {"CU", 53},  {"AR", 54},  {"BR", 55},  {"CL", 56},
    {"CO", 57},  {"VE", 58},  {"MY", 60},  {"AU", 61},  {"ID", 62},  {"PH", 63},  {"NZ", 64},  {"SG", 65},  {"TH", 66},
    {"RU", 7},   {"KZ", 7},   {"JP", 81},  {"KR", 82},  {"VN", 84},  {"CN", 86},  {"TR", 90},  {"IN", 91},  {"PK", 92},
    {"IR", 98},  {"MA", 212}, {"DZ", 213}, {"NG", 234}, {"KE", 254}, {"PT", 351}, {"LU", 352}, {"IE", 353}, {"IS", 354},
    {"FI", 358}, {"BG", 359}, {"LT", 370}, {"LV", 371}, {"EE", 372}, {"UA", 380}, {"HR", 385}, {"SI", 386}, {"CZ", 420},
    {"SK", 421}, {"GT", 502}, {"SV", 503}, {"HN", 504}, {"NI", 505}, {"CR", 506}, {"PA", 507}, {"BO", 591}, {"EC", 593},
    {"PY", 595}, {"UY", 598}, {"HK", 852}, {"TW", 886}, {"IL", 972}, {"SA", 966}, {"AE", 971}, {"LR", 231}, {"MM", 95},
};

// The user's country: its dialling code, and its territory when that was named (a code alone
// cannot tell the United States from Canada).
struct Country {
    int code = -1;
    std::string territory;
};

bool IsDigits(std::string_view text)
{
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The country of a territory or a code; code -1 when unknown.
Country CountryOf(std::string_view country)
{
    if (IsDigits(country))
        return {std::atoi(std::string(country).c_str()), {}};
    for (const Territory& t : kTerritories)
        if (country == t.code)
            return {t.country, t.code};
    return {};
}

// The territory of a POSIX locale name ("de_DE.UTF-8@euro" gives "DE"); empty for "C" and "POSIX".
std::string_view TerritoryOf(std::string_view name)
{
    const std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos)
        return {};
    std::string_view rest = name.substr(underscore + 1);
    const std::size_t end = rest.find_first_of(".@");
    return end == std::string_view::npos ? rest : rest.substr(0, end);
}

// The user's country, code -1 when it cannot be told.
Country UserCountry()
{
    {
        std::lock_guard lock(overrideMutex);
        if (!countryOverride.empty())
            return CountryOf(countryOverride);
    }
    if (const char* env = std::getenv("RENPS_COUNTRY"); env != nullptr && *env != '\0')
        return CountryOf(env);
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        const std::string_view territory = TerritoryOf(value);
        // A locale without a territory ("C", "POSIX") is the classic one: the United States.
        return territory.empty() ? Country{1, "US"} : CountryOf(territory);
    }
    return {1, "US"};
}

// LOCALE_IMEASURE: the few countries that do not measure in metric units. Code 1 named by number
// stands for the United States.
bool UsesUsMeasures(const Country& country)
{
    if (!country.territory.empty())
        return country.territory == "US" || country.territory == "PR" || country.territory == "LR" ||
               country.territory == "MM";
    return country.code == 1 || country.code == 95 || country.code == 231;
}

// LOCALE_IPAPERSIZE: Letter for the Americas (codes 0 to 2, 50 to 59, 500 to 599), else A4.
int PaperSize(const Country& country)
{
    const int code = country.code;
    const bool letter = (code >= 0 && code <= 2) || (code >= 50 && code <= 59) || (code >= 500 && code <= 599);
    return letter ? 1 : 9;
}

}  // namespace

extern "C" int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData)
{
    const bool known = type == LOCALE_ICOUNTRY || type == LOCALE_IMEASURE || type == LOCALE_IPAPERSIZE;
    if (locale != LOCALE_USER_DEFAULT || !known || cchData < 0 || (cchData > 0 && data == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Country country = UserCountry();
    if (country.code < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int number = PaperSize(country);
    if (type == LOCALE_ICOUNTRY)
        number = country.code;
    else if (type == LOCALE_IMEASURE)
        number = UsesUsMeasures(country) ? 1 : 0;
    const std::u16string text = platform::ToUtf16(std::to_string(number));
    const int needed = static_cast<int>(text.size()) + 1;
    if (cchData == 0)
        return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    text.copy(data, text.size());
    data[text.size()] = u'\0';
    return needed;
}

namespace platform {

void SetUserCountry(const std::string& country)
{
    std::lock_guard lock(overrideMutex);
    countryOverride = country;
}

}  // namespace platform
