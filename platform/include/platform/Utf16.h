// The one converter between UTF-16 (the text of the "W" calls, of WCHAR and of CXString) and UTF-8
// (what the POSIX side, the files and the state database speak). Its output is always well formed:
// an unpaired surrogate becomes U+FFFD, and so does each maximal ill-formed subpart of UTF-8 (the
// Unicode recommended practice), so nothing invalid is ever passed on or written out.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <string_view>

namespace platform {
// UTF-16 to UTF-8; surrogate pairs become one four-byte sequence, lone surrogates U+FFFD.
WINBASEAPI std::string ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; overlong forms, encoded surrogates, values above U+10FFFF and truncated or
// broken sequences become U+FFFD, one for each maximal subpart.
WINBASEAPI std::u16string ToUtf16(std::string_view text);
}  // namespace platform
