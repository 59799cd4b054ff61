// Module resources. On Windows they lie in the module's image; here each module enters its own when
// it is loaded, through a platform::ModuleResource object at namespace scope, and leaves them when it
// is unloaded. FindResource finds a resource by the module that holds its ModuleResource, so a
// module handle means what it means on Windows. Failures answer null with the last error:
//   ERROR_RESOURCE_TYPE_NOT_FOUND  the module has no resource of that type;
//   ERROR_RESOURCE_NAME_NOT_FOUND  the module has the type, but no resource of that name;
//   ERROR_INVALID_HANDLE           a null resource handle was passed on.
#pragma once

#include "platform/WinTypes.h"

#include <string>

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// A resource id as a name: its value in the low 16 bits of the pointer, as Windows does.
inline LPCWSTR MAKEINTRESOURCEW(WORD id)
{
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}
inline bool IS_INTRESOURCE(LPCWSTR name)
{
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

extern "C" {

// The resource of that type and name in the module (null: the program). Type and name are each a
// text (compared without regard to ASCII case, as Windows stores them in upper case) or an id made
// by MAKEINTRESOURCEW.
WINBASEAPI HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
// The resource's data; it lives as long as its module is loaded.
WINBASEAPI HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
WINBASEAPI LPVOID LockResource(HGLOBAL hResData);
// The resource's size in bytes; 0 with the last error set for a null handle.
WINBASEAPI DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

}  // extern "C"

namespace platform {

// One resource of the module that holds this object: entered while the object lives. Type is a text,
// the name an id; the data is the module's own and must outlive the object.
class WINBASEAPI ModuleResource {
public:
    ModuleResource(const char16_t* type, WORD id, const void* data, DWORD size);
    ~ModuleResource();
    ModuleResource(const ModuleResource&) = delete;
    ModuleResource& operator=(const ModuleResource&) = delete;

    const std::u16string& Type() const { return type_; }
    WORD Id() const { return id_; }
    const void* Data() const { return data_; }
    DWORD Size() const { return size_; }
    // The module whose image holds this object; null when the loader knows none.
    HMODULE Module() const { return module_; }

private:
    std::u16string type_;
    WORD id_;
    const void* data_;
    DWORD size_;
    HMODULE module_;
};

}  // namespace platform
