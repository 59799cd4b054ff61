#include "t2util/OperatingSystem.h"

#include "platform/Locale.h"

#include <optional>
#include <string>

namespace {

// The user's locale item as text; none when the query fails.
std::optional<std::u16string> UserLocaleInfo(LCTYPE type)
{
    WCHAR buffer[8] = {};
    const int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, static_cast<int>(std::size(buffer)));
    if (written <= 0)
        return std::nullopt;
    return std::u16string(buffer);
}

}  // namespace

bool OperatingSystem::IsMetricCountry()
{
    // Unknown is metric, as most of the world is.
    const std::optional<std::u16string> measure = UserLocaleInfo(LOCALE_IMEASURE);
    return !measure || *measure == u"0";
}

bool OperatingSystem::UseEnglishPaperSizes()
{
    const std::optional<std::u16string> paper = UserLocaleInfo(LOCALE_IPAPERSIZE);
    return paper && (*paper == u"1" || *paper == u"5");
}
