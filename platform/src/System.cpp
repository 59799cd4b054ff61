#include "platform/System.h"

#include "platform/Kernel.h"

#include "CurrentUser.h"
#include "platform/Utf16.h"

#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace {

std::mutex overrideMutex;
std::optional<std::string> userOverride;  // guarded by overrideMutex

// Windows' rule for answers with a size in and out; sets the error and answers FALSE when short.
BOOL CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD size, bool countTerminator, DWORD shortError)
{
    if (size == nullptr || (buffer == nullptr && *size != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto needed = static_cast<DWORD>(name.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        SetLastError(shortError);
        return FALSE;
    }
    name.copy(buffer, name.size());
    buffer[name.size()] = u'\0';
    *size = countTerminator ? needed : needed - 1;
    return TRUE;
}

}  // namespace

namespace platform::detail {

std::string CurrentUserName()
{
    {
        std::lock_guard lock(overrideMutex);
        if (userOverride && !userOverride->empty())
            return *userOverride;
    }
    for (const char* variable : {"RENPS_USER", "USER"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "default";
}

}  // namespace platform::detail

extern "C" {

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer)
{
    return CopyName(platform::ToUtf16(platform::detail::CurrentUserName()), lpBuffer, pcbBuffer, true,
                    ERROR_INSUFFICIENT_BUFFER);
}

BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize)
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::string name(host);
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return CopyName(platform::ToUtf16(name), lpBuffer, nSize, false, ERROR_BUFFER_OVERFLOW);
}

}  // extern "C"

namespace platform {

void SetUserNameOverride(std::optional<std::string> userName)
{
    std::lock_guard lock(overrideMutex);
    userOverride = std::move(userName);
}

}  // namespace platform
