// BuiltInSecrets: the one place of the secrets the system shares with every printer: the shared
// pass phrase of PDL encryption, the two passcode scrambler keys and the key of the TalvoSimple1
// scheme. Each has a built-in value and a machine-wide setting that overrides it: a REG_SZ value
// under HKEY_LOCAL_MACHINE "Software\Talvo\BuiltInSecrets" (the names below). A setting of the
// wrong length is reported (never with its text) and the built-in value is used instead.
//
// The values are secrets in name only: every copy of the driver holds them, so they hide data
// from a casual reader, not from anyone who has the driver. They are never logged, shown or put
// into an exception's text; callers keep it so.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API BuiltInSecrets {
public:
    // The registry key and the value names of the settings.
    static constexpr const char16_t* kSettingsKey = u"Software\\Talvo\\BuiltInSecrets";
    static constexpr const char16_t* kSharedPassPhraseValue = u"SharedPassPhrase";
    static constexpr const char16_t* kHoldKeyValue = u"HoldKey";
    static constexpr const char16_t* kEncryptKeyValue = u"EncryptKey";
    static constexpr const char16_t* kTalvoSimple1KeyValue = u"TalvoSimple1Key";

    static constexpr std::size_t kSharedPassPhraseLength = 29;
    static constexpr std::size_t kHoldKeyLength = 10;
    static constexpr std::size_t kEncryptKeyLength = 20;

    // The pass phrase PDL encryption starts a job with and wraps each job's key under (29 characters).
    static CXString GetSharedPassPhrase();
    // The key of the passcode scrambler for hold commands (10 characters, XORed 16 bits wide).
    static CXString GetHoldKey();
    // The key of the passcode scrambler with Base64 encoding (20 characters, low bytes XORed).
    static CXString GetEncryptKey();
    // The pass phrase of the TalvoSimple1 scheme of DataEncrypter (not empty).
    static CXString GetTalvoSimple1Key();
};
