// RegistryKey: one key of the registry opened for reading, and its number values. An absent key or
// value is no fault (the caller takes its default); every other registry fault throws
// ExceptionRegistryRequest naming the key, the value and the registry's error.
#pragma once

#include "platform/Registry.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API RegistryKey {
public:
    // Opens subKey of root with the access asked; an absent key leaves the object closed.
    RegistryKey(HKEY root, const CXString& subKey, REGSAM access);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool IsOpen() const { return key_ != nullptr; }

    // The REG_DWORD value, and true; false when the key is closed or has no such value. A value of
    // another type or size throws ExceptionRegistryRequest.
    bool GetDwordValue(const CXString& valueName, DWORD& value) const;

private:
    HKEY key_ = nullptr;
    CXString path_;
};
