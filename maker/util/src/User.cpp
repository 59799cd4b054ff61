#include "t2util/User.h"

#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/System.h"

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr char16_t kTalvoKey[] = u"Software\\Talvo\\";
constexpr char16_t kTempPrefix[] = u"tlv";

// Closes an opened key at the end of a scope.
class Key {
public:
    ~Key()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::optional<LONG> LongOf(const std::optional<platform::RegistryValue>& value)
{
    if (!value || value->type != REG_DWORD || value->data.size() != 4)
        return std::nullopt;
    return static_cast<LONG>(LittleEndian::ReadU32(value->data.data(), value->data.size(), 0));
}

platform::RegistryValue DwordValue(LONG value)
{
    platform::RegistryValue stored{REG_DWORD, std::vector<BYTE>(4)};
    LittleEndian::WriteU32(stored.data.data(), stored.data.size(), 0, static_cast<std::uint32_t>(value));
    return stored;
}

CXString FromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? CXString::FromMultiByte(value, 65001) : CXString();
}

}  // namespace

User::User(const CXString& applicationName) : applicationName_(applicationName) {}

std::u16string User::KeyPath(const CXString& subKey) const
{
    std::u16string path = kTalvoKey + applicationName_.str();
    if (!subKey.IsEmpty())
        path += u"\\" + subKey.str();
    return path;
}

CXString User::GetUserNameW() const
{
    DWORD size = 0;
    ::GetUserNameW(nullptr, &size);
    std::u16string name(size, u'\0');
    if (size == 0 || !::GetUserNameW(name.data(), &size))
        T2_THROW(UserFailure, u"User::GetUserNameW", u"GetUserNameW failed with error %u", GetLastError());
    name.resize(size - 1);
    return CXString(std::move(name));
}

CXString User::GetCurrentUsersDomain() const
{
    for (const char* variable : {"RENPS_USER_DOMAIN", "USERDOMAIN"}) {
        CXString domain = FromEnvironment(variable);
        if (!domain.IsEmpty())
            return domain;
    }
    DWORD size = 0;
    ::GetComputerNameW(nullptr, &size);
    std::u16string name(size, u'\0');
    if (size == 0 || !::GetComputerNameW(name.data(), &size))
        return CXString();
    name.resize(size);
    return CXString(std::move(name));
}

CXString User::GetTempFileNameW() const
{
    const DWORD needed = ::GetTempPathW(0, nullptr);
    std::u16string folder(needed, u'\0');
    const DWORD length = needed != 0 ? ::GetTempPathW(needed, folder.data()) : 0;
    if (length == 0 || length >= needed)
        T2_THROW(UserFailure, u"User::GetTempFileNameW", u"GetTempPathW failed with error %u", GetLastError());
    folder.resize(length);
    WCHAR name[MAX_PATH] = {};
    if (::GetTempFileNameW(folder.c_str(), kTempPrefix, 0, name) == 0)
        T2_THROW(UserFailure, u"User::GetTempFileNameW",
                 u"no temporary file in \"%s\": GetTempFileNameW failed with error %u", folder, GetLastError());
    return CXString(name);
}

namespace {

CXString UserFolder(int folder, const char16_t* method)
{
    WCHAR path[MAX_PATH] = {};
    const HRESULT result = SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path);
    if (result != S_OK)
        T2_THROW(UserFailure, method, u"SHGetFolderPathW(0x%04X) failed with 0x%08X", static_cast<unsigned>(folder),
                 static_cast<unsigned>(result));
    return CXString(path);
}

}  // namespace

CXString User::GetUserApplicationDirectory() const
{
    return UserFolder(CSIDL_APPDATA, u"User::GetUserApplicationDirectory");
}

CXString User::GetUserProfileDirectory() const
{
    return UserFolder(CSIDL_PROFILE, u"User::GetUserProfileDirectory");
}

bool User::GetUserDataBooleanFromRegistry(const CXString& subKey, const CXString& valueName, bool defaultValue) const
{
    // A sentinel no boolean is stored as tells "absent or another type" from a stored value.
    constexpr LONG kAbsent = static_cast<LONG>(0x80000000u);
    const LONG value = GetUserDataLongFromRegistry(subKey, valueName, kAbsent, false);
    if (value == kAbsent)
        return defaultValue;
    return value != 0;
}

LONG User::GetUserDataLongFromRegistry(const CXString& subKey, const CXString& valueName, LONG defaultValue,
                                       bool storeDefaultWhenAbsent) const
{
    const char16_t* method = u"User::GetUserDataLongFromRegistry";
    const std::u16string path = KeyPath(subKey);
    if (!storeDefaultWhenAbsent) {
        Key key;
        LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Out());
        if (status == ERROR_FILE_NOT_FOUND)
            return defaultValue;
        BYTE data[4] = {};
        DWORD type = REG_NONE;
        DWORD size = sizeof data;
        if (status == ERROR_SUCCESS)
            status = RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, data, &size);
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA)
            return defaultValue;
        if (status != ERROR_SUCCESS)
            T2_THROW(RegistryRequest, method, u"\"%s\" of \"%s\": registry error %d", valueName, CXString(path),
                     status);
        return type == REG_DWORD && size == 4 ? static_cast<LONG>(LittleEndian::ReadU32(data, size, 0)) : defaultValue;
    }
    std::optional<LONG> found;
    const LSTATUS status = platform::RegUpdateValueAtomically(
        HKEY_CURRENT_USER, path.c_str(), valueName.c_str(),
        [&](const std::optional<platform::RegistryValue>& stored) -> std::optional<platform::RegistryValue> {
            found = LongOf(stored);
            if (stored)
                return std::nullopt;  // a value of another type is not ours to replace
            return DwordValue(defaultValue);
        });
    if (status != ERROR_SUCCESS)
        T2_THROW(RegistryRequest, method, u"\"%s\" of \"%s\": registry error %d", valueName, CXString(path), status);
    return found.value_or(defaultValue);
}

bool User::StoreUserDataLongInRegistry(const CXString& subKey, const CXString& valueName, bool createSubKey,
                                       LONG value, bool /*flush*/) const
{
    const std::u16string path = KeyPath(subKey);
    Key key;
    LSTATUS status = createSubKey ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                                    nullptr, key.Out(), nullptr)
                                  : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, key.Out());
    if (status != ERROR_SUCCESS)
        return false;
    const platform::RegistryValue stored = DwordValue(value);
    status = RegSetValueExW(key.Get(), valueName.c_str(), 0, REG_DWORD, stored.data.data(),
                            static_cast<DWORD>(stored.data.size()));
    return status == ERROR_SUCCESS;
}

LONG User::IncrementUserDataLongInRegistry(const CXString& subKey, const CXString& valueName, LONG defaultValue,
                                           LONG minimum, LONG maximum) const
{
    LONG used = minimum;
    const LSTATUS status = platform::RegUpdateValueAtomically(
        HKEY_CURRENT_USER, KeyPath(subKey).c_str(), valueName.c_str(),
        [&](const std::optional<platform::RegistryValue>& stored) -> std::optional<platform::RegistryValue> {
            const LONG read = LongOf(stored).value_or(defaultValue);
            used = read < minimum || read > maximum ? minimum : read;
            const long long next = static_cast<long long>(used) + 1;
            return DwordValue(next > 0x7FFFFFFFll ? minimum : static_cast<LONG>(next));
        });
    if (status != ERROR_SUCCESS)
        T2_THROW(RegistryRequest, u"User::IncrementUserDataLongInRegistry", u"\"%s\" of \"%s\": registry error %d",
                 valueName, CXString(KeyPath(subKey)), status);
    return used;
}

ByteBuffer User::GetUserDataBytesFromRegistry(const CXString& subKey, const CXString& valueName) const
{
    const char16_t* method = u"User::GetUserDataBytesFromRegistry";
    const std::u16string path = KeyPath(subKey);
    Key key;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Out());
    if (status == ERROR_FILE_NOT_FOUND)
        T2_THROW(RegistryRequest, method, u"\"%s\": no key \"%s\"", valueName, CXString(path));
    if (status != ERROR_SUCCESS)
        T2_THROW(RegistryRequest, method, u"\"%s\": key \"%s\" opens with registry error %d", valueName,
                 CXString(path), status);
    // The value may grow between the calls; ask again with the new size.
    std::vector<BYTE> data;
    DWORD type = REG_NONE;
    DWORD size = 0;
    status = RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size);
    for (int attempt = 0; status == ERROR_SUCCESS && attempt < 3; ++attempt) {
        data.resize(size);
        status = RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, data.data(), &size);
        if (status != ERROR_MORE_DATA)
            break;
        status = ERROR_SUCCESS;
    }
    if (status == ERROR_FILE_NOT_FOUND)
        T2_THROW(RegistryRequest, method, u"no value \"%s\" in \"%s\"", valueName, CXString(path));
    if (status != ERROR_SUCCESS)
        T2_THROW(RegistryRequest, method, u"\"%s\" of \"%s\": registry error %d", valueName, CXString(path), status);
    if (type != REG_BINARY)
        T2_THROW(RegistryRequest, method, u"\"%s\" of \"%s\" has type %u, not REG_BINARY", valueName, CXString(path),
                 type);
    return ByteBuffer(data.data(), size);
}

void User::StoreUserDataBytesInRegistry(const CXString& subKey, const CXString& valueName,
                                        const ByteBuffer& value) const
{
    const char16_t* method = u"User::StoreUserDataBytesInRegistry";
    const std::u16string path = KeyPath(subKey);
    Key key;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(), nullptr);
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key.Get(), valueName.c_str(), 0, REG_BINARY, value.data(),
                                static_cast<DWORD>(value.size()));
    if (status != ERROR_SUCCESS)
        T2_THROW(RegistryRequest, method, u"\"%s\" of \"%s\": registry error %d", valueName, CXString(path), status);
}

std::vector<CXString> User::EnumUserKeyNames(const CXString& subKey) const
{
    const std::u16string path = KeyPath(subKey);
    std::vector<CXString> names;
    Key key;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Out());
    if (status == ERROR_FILE_NOT_FOUND)
        return names;
    for (DWORD index = 0; status == ERROR_SUCCESS; ++index) {
        WCHAR name[256];
        DWORD length = static_cast<DWORD>(std::size(name));
        status = RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return names;
        if (status == ERROR_SUCCESS)
            names.emplace_back(std::u16string(name, length));
    }
    T2_THROW(RegistryRequest, u"User::EnumUserKeyNames", u"sub-keys of \"%s\": registry error %d", CXString(path),
             static_cast<int>(status));
}
