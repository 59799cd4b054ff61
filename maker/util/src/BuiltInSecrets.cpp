#include "t2util/BuiltInSecrets.h"

#include "t2util/TalvoException.h"

#include "platform/Registry.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The built-in values, chosen so that a passcode character XOR its key character is never 0 and
// digits stay printable: the hold key's characters lie below every printable character, the
// encrypt key's low bytes above ASCII.
constexpr char16_t kHoldKey[] = u"\x0001\x0002\x0003\x0001\x0002\x0003\x0001\x0002\x0003\x0001";
constexpr char16_t kEncryptKey[] =
    u"\x00A5\x00C3\x009E\x00F1\x00B7\x008D\x00E9\x00D2\x0096\x00AB"
    u"\x00C8\x00F4\x0087\x00BD\x00E3\x009A\x00D6\x00B1\x00CF\x008B";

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
                    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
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

// The setting when it is there and of the length asked for; else the built-in value, with a report
// (naming the value, never its text) when a setting was there but refused.
CXString Secret(const char16_t* valueName, const char16_t* builtIn, std::size_t length, const char16_t* method)
{
    const std::optional<std::u16string> setting = ReadSetting(valueName);
    if (!setting)
        return CXString(builtIn);
    if (setting->size() == length)
        return CXString(*setting);
    const CXString message = CXString::Formatted(
        u"HKEY_LOCAL_MACHINE\\%s value \"%s\" holds %zu characters where %zu are needed; the built-in value is used",
        BuiltInSecrets::kSettingsKey, valueName, setting->size(), length);
    GetExceptionInvalidData(message, __FILE__, __LINE__, CXString(method), ExecutionContextStack::Current())
        .DisplayExceptionMessage(__FILE__, __LINE__, method, false);
    return CXString(builtIn);
}

}  // namespace

CXString BuiltInSecrets::GetHoldKey()
{
    return Secret(kHoldKeyValue, kHoldKey, kHoldKeyLength, u"BuiltInSecrets::GetHoldKey");
}

CXString BuiltInSecrets::GetEncryptKey()
{
    return Secret(kEncryptKeyValue, kEncryptKey, kEncryptKeyLength, u"BuiltInSecrets::GetEncryptKey");
}
