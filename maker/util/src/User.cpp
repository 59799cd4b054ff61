#include "t2util/User.h"

#include "platform/Registry.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

namespace {

// Closes a key when it goes.
struct OpenKey {
    HKEY key = nullptr;
    ~OpenKey()
    {
        if (key != nullptr)
            RegCloseKey(key);
    }
};

}  // namespace

User::User(const CXString& application) : application_(application) {}

CXString User::KeyPath(const CXString& key) const
{
    CXString path = CXString(u"Software\\Talvo\\") + application_;
    if (!key.IsEmpty())
        path += CXString(u"\\") + key;
    return path;
}

std::vector<CXString> User::EnumUserKeyNames(const CXString& key) const
{
    std::vector<CXString> names;
    const CXString path = KeyPath(key);
    OpenKey opened;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &opened.key);
    if (status == ERROR_FILE_NOT_FOUND)
        return names;
    if (status != ERROR_SUCCESS)
        T2_THROW(UserFailure, u"User::EnumUserKeyNames", u"key \"%s\" cannot be opened (error %d)", path,
                 static_cast<int>(status));
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        DWORD length = static_cast<DWORD>(std::size(name));
        status = RegEnumKeyExW(opened.key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return names;
        if (status != ERROR_SUCCESS)
            T2_THROW(UserFailure, u"User::EnumUserKeyNames", u"key \"%s\": sub-key %u cannot be read (error %d)", path,
                     static_cast<unsigned>(index), static_cast<int>(status));
        names.emplace_back(name, length);
    }
}

std::optional<std::uint32_t> User::GetUserDwordValue(const CXString& key, const CXString& name) const
{
    const CXString path = KeyPath(key);
    OpenKey opened;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &opened.key);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (status != ERROR_SUCCESS)
        T2_THROW(UserFailure, u"User::GetUserDwordValue", u"key \"%s\" cannot be opened (error %d)", path,
                 static_cast<int>(status));
    DWORD type = REG_NONE;
    BYTE data[4] = {};
    DWORD size = sizeof data;
    status = RegQueryValueExW(opened.key, name.c_str(), nullptr, &type, data, &size);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA)
        return std::nullopt;
    if (status != ERROR_SUCCESS)
        T2_THROW(UserFailure, u"User::GetUserDwordValue", u"key \"%s\", value \"%s\" cannot be read (error %d)", path,
                 name, static_cast<int>(status));
    if (type != REG_DWORD || size != sizeof data)
        return std::nullopt;
    return LittleEndian::ReadU32(data, sizeof data, 0);
}

void User::SetUserDwordValue(const CXString& key, const CXString& name, std::uint32_t value) const
{
    const CXString path = KeyPath(key);
    OpenKey opened;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &opened.key, nullptr);
    if (status == ERROR_SUCCESS) {
        BYTE data[4];
        LittleEndian::WriteU32(data, sizeof data, 0, value);
        status = RegSetValueExW(opened.key, name.c_str(), 0, REG_DWORD, data, sizeof data);
    }
    if (status != ERROR_SUCCESS)
        T2_THROW(UserFailure, u"User::SetUserDwordValue", u"key \"%s\", value \"%s\" cannot be stored (error %d)",
                 path, name, static_cast<int>(status));
}
