#include "t2util/OperatingSystem.h"

#include "t2util/DriverLoadedContext.h"

#include "platform/Kernel.h"
#include "platform/Locale.h"

#include <mutex>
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

std::mutex overrideMutex;
std::optional<CXString>& ModuleOverride()
{
    static std::optional<CXString> name;
    return name;
}

// The part of a path after its last separator.
CXString FileNameOf(const CXString& path)
{
    const std::u16string& text = path.str();
    const std::size_t slash = text.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : CXString(text.substr(slash + 1));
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

CXString OperatingSystem::GetNameOfModule(bool withPath)
{
    {
        std::lock_guard lock(overrideMutex);
        if (const std::optional<CXString>& name = ModuleOverride())
            return withPath ? *name : FileNameOf(*name);
    }
    WCHAR path[1024] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path))
        return CXString();
    const CXString full(path, length);
    return withPath ? full : FileNameOf(full);
}

void OperatingSystem::SetNameOfModuleOverride(std::optional<CXString> name)
{
    std::lock_guard lock(overrideMutex);
    ModuleOverride() = std::move(name);
}

bool OperatingSystem::IsOkToWriteToHkcu()
{
    return !DriverLoadedContext::IsSpoolerContext();
}

bool OperatingSystem::IsOsVersionVistaOrLater()
{
    return true;
}
