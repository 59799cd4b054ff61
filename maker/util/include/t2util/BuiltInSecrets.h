// BuiltInSecrets: the one place of the secrets the system shares with every printer, here the two
// keys of the passcode scramblers. Each has a built-in value and a machine-wide setting that
// overrides it: a REG_SZ value under HKEY_LOCAL_MACHINE "Software\Talvo\BuiltInSecrets" (the names
// below). A setting of the wrong length is reported (never with its text) and the built-in value is
// used instead.
//
// The values are secrets in name only: every copy of the driver holds them, so they hide a passcode
// from a casual reader, not from anyone who has the driver. They are never logged, shown or put
// into an exception's text; callers keep it so.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstddef>

class T2UTIL_API BuiltInSecrets {
public:
    // The registry key and the value names of the settings.
    static constexpr const char16_t* kSettingsKey = u"Software\\Talvo\\BuiltInSecrets";
    static constexpr const char16_t* kHoldKeyValue = u"HoldKey";
    static constexpr const char16_t* kEncryptKeyValue = u"EncryptKey";

    static constexpr std::size_t kHoldKeyLength = 10;
    static constexpr std::size_t kEncryptKeyLength = 20;

    // The key of the passcode scrambler for hold commands (10 characters, XORed 16 bits wide).
    static CXString GetHoldKey();
    // The key of the passcode scrambler with Base64 encoding (20 characters, low bytes XORed).
    static CXString GetEncryptKey();
};
