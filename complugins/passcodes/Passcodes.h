// Secure-print passcodes: the rules a printer's data model sets for them (PasscodeRules), and the
// two scramblers that turn a passcode into the form the printer-bound hold-key and password lines
// carry. The scramblers are the printers' protocol, an obfuscation under keys every copy of the
// driver holds (BuiltInSecrets), not encryption; their results are never logged.
#pragma once

#include "t2util/CXString.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class DataModelFeatureServices;
class FeatureIdWithContext;

// The lengths and characters a passcode may have on one printer, from its data model. Asked by the
// number of the secure-print passcode (FEAT_SECURE_PRINT_PASSCODE or FEAT_SECURE_PRINT_PASSCODE_RULES)
// or of the saved-job passcode (FEAT_SAVED_JOB_PASSCODE or FEAT_SAVED_JOB_PASSCODE_RULES, found as
// FEAT_SAVED_JOB > FEAT_SAVED_JOB_SETTINGS > FEAT_SAVED_JOB_PASSCODE). Keeps only the services.
class PasscodeRules {
public:
    explicit PasscodeRules(DataModelFeatureServices& services);

    // The fewest characters: 0 for another feature number (supported not written) or an unsupported
    // feature; 6 on a six-character product; else the capability's.
    int GetMinimumLength(int feature, bool& supported) const;
    // The most characters: 12 for another feature number (supported not written); 12 (secure print)
    // or 20 (saved job) for an unsupported feature; 6 on a six-character product; else the capability's.
    int GetMaximumLength(int feature, bool& supported) const;
    // The characters allowed: empty for another feature number (supported not written); "0123456789"
    // for an unsupported feature; else the capability's (empty when the data model lists none).
    CXString GetAllowedCharacters(int feature, bool& supported) const;
    // Whether the passcode keeps the rules, each applied only where the feature is supported: its
    // length within the minimum and maximum, every character among the allowed ones. A capability
    // that lists no characters restricts none.
    bool Validate(int feature, const CXString& passcode) const;

private:
    // The passcode's path, nullopt for a number that names no passcode.
    static std::optional<FeatureIdWithContext> PathOf(int feature);
    static bool IsSecurePrint(int feature);
    bool IsSupported(const FeatureIdWithContext& path) const;
    // Product code "PM24" to "PM27" with FEAT_SIX_CHARACTER_PASSCODE supported and true.
    bool IsSixCharacterProduct() const;

    DataModelFeatureServices& services_;
};

// The longest passcode XorScramblePasscode takes: its work buffer holds 260 characters with the
// terminating zero.
inline constexpr std::size_t kMaxHoldKeyPasscodeLength = 259;
// The longest passcode XorScrambleAndEncodePasscode takes: 21 bytes are 28 Base64 characters, the
// most its 30-byte output holds with the terminating zero.
inline constexpr std::size_t kMaxEncryptKeyPasscodeLength = 21;

// Character i of the passcode XOR character i of the hold key, 16 bits wide; past the key's end a
// character is XORed with zero. The result ends before the first character that became zero. Empty
// for an empty passcode and for one longer than kMaxHoldKeyPasscodeLength.
CXString XorScramblePasscode(const CXString& passcode);
// The low byte of character i XOR the low byte of character i of the encrypt key (the 21st with
// zero), Base64-encoded. Empty for an empty passcode and for one longer than
// kMaxEncryptKeyPasscodeLength.
CXString XorScrambleAndEncodePasscode(const CXString& passcode);
// RFC 4648 Base64 of length bytes into output, ended by a zero: false, with nothing written, when
// output (outputSize bytes) cannot hold the characters and the zero, or a pointer is null.
bool EncodeBase64(const std::uint8_t* bytes, std::size_t length, char* output, std::size_t outputSize);
// The four Base64 characters of three bytes, the first byte most significant.
void EncodeBase64Triplet(const std::uint8_t* three, char* four);
