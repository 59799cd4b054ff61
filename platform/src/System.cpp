#include "platform/System.h"

#include "platform/Kernel.h"

#include "CurrentUser.h"
#include "platform/State.h"
#include "platform/Utf16.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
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

// The user's name as one folder name: only ASCII letters, digits, '-' and '_' stand for themselves.
std::string UserFolderName(const std::string& user)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : user) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// Makes each missing folder of the chain below the state folder; the Win32 error, or ERROR_SUCCESS.
DWORD MakeFolders(const std::string& base, const std::vector<std::string>& steps, bool create)
{
    std::string path = base;
    for (const std::string& step : steps) {
        path += "/" + step;
        struct stat status {};
        if (stat(path.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode))
                return ERROR_PATH_NOT_FOUND;
            continue;
        }
        if (!create)
            return ERROR_PATH_NOT_FOUND;
        // The user's folders are theirs alone, as a Windows profile is.
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    }
    return ERROR_SUCCESS;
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

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD dwFlags, LPWSTR pszPath)
{
    try {
        const int folder = csidl & ~CSIDL_FLAG_CREATE;
        if (pszPath == nullptr || dwFlags != 0 || (folder != CSIDL_APPDATA && folder != CSIDL_PROFILE))
            return E_INVALIDARG;
        std::vector<std::string> steps{"users", UserFolderName(platform::detail::CurrentUserName())};
        if (folder == CSIDL_APPDATA) {
            steps.emplace_back("AppData");
            steps.emplace_back("Roaming");
        }
        const std::string base = platform::StateDirectory();
        if (const DWORD error = MakeFolders(base, steps, (csidl & CSIDL_FLAG_CREATE) != 0); error != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(error);
        std::string path = base;
        for (const std::string& step : steps)
            path += "/" + step;
        const std::u16string windows = platform::ToUtf16(platform::WindowsPath(path));
        if (windows.size() >= MAX_PATH)
            return HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
        windows.copy(pszPath, windows.size());
        pszPath[windows.size()] = u'\0';
        return S_OK;
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
}

}  // extern "C"

namespace platform {

void SetUserNameOverride(std::optional<std::string> userName)
{
    std::lock_guard lock(overrideMutex);
    userOverride = std::move(userName);
}

}  // namespace platform
