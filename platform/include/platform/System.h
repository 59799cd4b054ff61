// Who and where: the logged-in user's name, the computer's name and the user's own folders.
//
// The user is, in order: the name set with platform::SetUserNameOverride, the environment's
// RENPS_USER, USER, else "default". HKEY_CURRENT_USER (Registry.h) and the spooler's jobs belong to
// that same user.
#pragma once

#include "platform/WinTypes.h"

#include <optional>
#include <string>

extern "C" {
// *pcbBuffer is the buffer's size in characters; on success it gets the characters written with the
// terminator. A short buffer answers FALSE with ERROR_INSUFFICIENT_BUFFER and *pcbBuffer the size
// needed (terminator included).
WINBASEAPI BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
// The host's name up to its first '.', in capitals. *nSize is the buffer's size in characters; on
// success it gets the characters written without the terminator. A short buffer answers FALSE with
// ERROR_BUFFER_OVERFLOW and *nSize the size needed (terminator included).
WINBASEAPI BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);

// The logged-in user's folders, by their shell folder ids.
constexpr int CSIDL_APPDATA = 0x001A;       // the user's application data (roaming)
constexpr int CSIDL_PROFILE = 0x0028;       // the user's profile folder
constexpr int CSIDL_FLAG_CREATE = 0x8000;   // with an id: make the folder when it is missing
// The folder's path into pszPath (MAX_PATH characters), without a trailing '\'. The profile is
// "<state folder>\users\<user>" (State.h), the application data "<profile>\AppData\Roaming"; the
// user's name goes in with every character but ASCII letters, digits, '-' and '_' written "%XX" (its
// UTF-8 bytes in hexadecimal), so that no name can climb out of "users" or meet another's folder. The
// window and the token are ignored: the folders are the logged-in user's (System.h). Answers S_OK;
// E_INVALIDARG for another id, another flag or a null path; a folder that does not exist answers
// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) without CSIDL_FLAG_CREATE, and the error of making it with.
WINBASEAPI HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
}

namespace platform {
// For tests: the logged-in user for the whole process (UTF-8); nullopt goes back to the environment.
WINBASEAPI void SetUserNameOverride(std::optional<std::string> userName);
}  // namespace platform
