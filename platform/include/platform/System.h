// Who and where: the logged-in user's name and the computer's name.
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
}

namespace platform {
// For tests: the logged-in user for the whole process (UTF-8); nullopt goes back to the environment.
WINBASEAPI void SetUserNameOverride(std::optional<std::string> userName);
}  // namespace platform
