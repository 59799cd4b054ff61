#include "t2util/BuiltInSecrets.h"

#include "t2util/TalvoException.h"

#include "platform/Registry.h"

#include <iterator>
#include <optional>
#include <vector>

namespace {

// The built-in values. The scrambler keys are chosen so that a passcode character XOR its key
// character is never 0: the hold key's characters lie below every printable character, the
// encrypt key's low bytes above ASCII.
constexpr char16_t kSharedPassPhrase[] = u"TalvoPdlShared-7q2M9xK4vR8wZ3";
// Each character of the hold key is 1, 2 or 3, so XOR keeps a digit a digit, ':' or ';', and a
// Latin letter a letter, '@', '[', '`' or '{': no passcode character a printer takes becomes a
// control character, a quotation mark that would end the OID value, or a character outside the
// code page.
constexpr char16_t kHoldKey[] = u"\x0001\x0002\x0003\x0001\x0002\x0003\x0001\x0002\x0003\x0001";
constexpr char16_t kEncryptKey[] =
    u"\x00A5\x00C3\x009E\x00F1\x00B7\x008D\x00E9\x00D2\x0096\x00AB"
    u"\x00C8\x00F4\x0087\x00BD\x00E3\x009A\x00D6\x00B1\x00CF\x008B";
constexpr char16_t kTalvoSimple1Key[] = u"TalvoSimple1-Qe83vLx0Pz6Nw";

static_assert(std::size(kSharedPassPhrase) - 1 == BuiltInSecrets::kSharedPassPhraseLength);
static_assert(std::size(kHoldKey) - 1 == BuiltInSecrets::kHoldKeyLength);
static_assert(std::size(kEncryptKey) - 1 == BuiltInSecrets::kEncryptKeyLength);

// The REG_SZ value under the settings key, up to its first zero; nullopt when the key or the value
// is missing. A value of another type counts as present and empty, so that it is refused below.
std::optional<std::u16string> ReadSetting(const char16_t* valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, BuiltInSecrets::kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::u16string> result;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        result.emplace();
        if (type == REG_SZ && size >= 2) {
            std::vector<BYTE> data(size);
            if (RegQueryValueExW(key, valueName, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
                for (std::size_t i = 0; i + 1 < size; i += 2) {
                    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
                    if (unit == u'\0')
                        break;
                    result->push_back(unit);
                }
            }
        }
    }
    RegCloseKey(key);
    return result;
}

// The setting when it is there and of the length asked for (any length but 0 when length is 0);
// else the built-in value, with a report when a setting was there but refused.
CXString Secret(const char16_t* valueName, const char16_t* builtIn, std::size_t length, const char16_t* method)
{
    const std::optional<std::u16string> setting = ReadSetting(valueName);
    if (!setting)
        return CXString(builtIn);
    if (length == 0 ? !setting->empty() : setting->size() == length)
        return CXString(*setting);
    const CXString message = length == 0
                                 ? CXString::Formatted(
                                       u"HKEY_LOCAL_MACHINE\\%s value \"%s\" is empty or no REG_SZ text; the "
                                       u"built-in value is used",
                                       BuiltInSecrets::kSettingsKey, valueName)
                                 : CXString::Formatted(
                                       u"HKEY_LOCAL_MACHINE\\%s value \"%s\" holds %zu characters where %zu are "
                                       u"needed; the built-in value is used",
                                       BuiltInSecrets::kSettingsKey, valueName, setting->size(), length);
    GetExceptionInvalidData(message, __FILE__, __LINE__, CXString(method), ExecutionContextStack::Current())
        .DisplayExceptionMessage(__FILE__, __LINE__, method, false);
    return CXString(builtIn);
}

}  // namespace

CXString BuiltInSecrets::GetSharedPassPhrase()
{
    return Secret(kSharedPassPhraseValue, kSharedPassPhrase, kSharedPassPhraseLength,
                  u"BuiltInSecrets::GetSharedPassPhrase");
}

CXString BuiltInSecrets::GetHoldKey()
{
    return Secret(kHoldKeyValue, kHoldKey, kHoldKeyLength, u"BuiltInSecrets::GetHoldKey");
}

CXString BuiltInSecrets::GetEncryptKey()
{
    return Secret(kEncryptKeyValue, kEncryptKey, kEncryptKeyLength, u"BuiltInSecrets::GetEncryptKey");
}

CXString BuiltInSecrets::GetTalvoSimple1Key()
{
    return Secret(kTalvoSimple1KeyValue, kTalvoSimple1Key, 0, u"BuiltInSecrets::GetTalvoSimple1Key");
}
