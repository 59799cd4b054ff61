// The one rule for who the logged-in user is (see System.h), shared by the registry's
// HKEY_CURRENT_USER, GetUserNameW and the spooler's jobs.
#pragma once

#include <string>

namespace platform::detail {
// UTF-8; never empty.
std::string CurrentUserName();
}  // namespace platform::detail
