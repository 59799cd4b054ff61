#include "t2util/RegistryKey.h"

#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

RegistryKey::RegistryKey(HKEY root, const CXString& subKey, REGSAM access) : path_(subKey)
{
    const LSTATUS status = RegOpenKeyExW(root, subKey.c_str(), 0, access, &key_);
    if (status == ERROR_SUCCESS)
        return;
    key_ = nullptr;
    if (status != ERROR_FILE_NOT_FOUND)
        T2_THROW(RegistryRequest, u"RegistryKey::RegistryKey", u"key \"%s\" opens with registry error %d", path_,
                 static_cast<int>(status));
}

RegistryKey::~RegistryKey()
{
    if (key_ != nullptr)
        RegCloseKey(key_);
}

bool RegistryKey::GetDwordValue(const CXString& valueName, DWORD& value) const
{
    constexpr const char16_t* kMethod = u"RegistryKey::GetDwordValue";
    if (key_ == nullptr)
        return false;
    BYTE data[4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof data;
    const LSTATUS status = RegQueryValueExW(key_, valueName.c_str(), nullptr, &type, data, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return false;
    if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof data)))
        T2_THROW(RegistryRequest, kMethod, u"\"%s\" of \"%s\" is no 32-bit number (type %u, %u bytes)", valueName,
                 path_, static_cast<unsigned>(type), static_cast<unsigned>(size));
    if (status != ERROR_SUCCESS)
        T2_THROW(RegistryRequest, kMethod, u"\"%s\" of \"%s\": registry error %d", valueName, path_,
                 static_cast<int>(status));
    value = LittleEndian::ReadU32(data, sizeof data, 0);
    return true;
}
