#include "t2util/OperatingSystem.h"

#include "t2util/DriverLoadedContext.h"

#include "platform/Files.h"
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

CXString OperatingSystem::GetTempPathW()
{
    const DWORD needed = ::GetTempPathW(0, nullptr);
    if (needed == 0)
        return CXString();
    std::u16string path(needed, u'\0');
    const DWORD length = ::GetTempPathW(needed, path.data());
    if (length == 0 || length >= needed)
        return CXString();
    path.resize(length);
    return CXString(std::move(path));
}

bool OperatingSystem::CreateDirectoryW(const CXString& path)
{
    const std::u16string& text = path.str();
    if (text.empty())
        return false;
    // Each folder from the top down; one that exists already is fine, whatever made it.
    for (std::size_t end = 1; end <= text.size(); ++end) {
        if (end < text.size() && text[end] != u'\\' && text[end] != u'/')
            continue;
        if (text[end - 1] == u'\\' || text[end - 1] == u'/')
            continue;  // a doubled separator or the root
        const std::u16string folder = text.substr(0, end);
        ::CreateDirectoryW(folder.c_str(), nullptr);
    }
    const DWORD attributes = GetFileAttributesW(text.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CXString OperatingSystem::GetTempFileNameW(const CXString& prefix, UINT unique)
{
    const CXString folder = GetTempPathW();
    if (folder.IsEmpty())
        return CXString();
    WCHAR name[MAX_PATH] = {};
    if (::GetTempFileNameW(folder.c_str(), prefix.c_str(), unique, name) == 0)
        return CXString();
    return CXString(name);
}

bool OperatingSystem::IsFileExists(const CXString& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool OperatingSystem::SetFileReadonlyHidden(const CXString& path, bool set)
{
    const DWORD attributes = set ? FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileAttributesW(path.c_str(), attributes) != FALSE;
}

bool OperatingSystem::DeleteFileW(const CXString& path)
{
    return ::DeleteFileW(path.c_str()) != FALSE;
}

CXString OperatingSystem::GetDisplayableOsVersion()
{
    return CXString(u"10.0.19045");
}
