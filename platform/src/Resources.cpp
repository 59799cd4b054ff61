// Module resources: a process-wide list of the ModuleResource objects of the loaded modules. A
// resource belongs to the module whose image holds its object, found through the loader by address.
#include "platform/Resources.h"

#include "platform/Kernel.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Entries {
    std::mutex lock;
    std::vector<const platform::ModuleResource*> list;
};

// Never destroyed: modules leave their resources from their own static destructors, which may run
// after this file's would.
Entries& Registered()
{
    static Entries* entries = new Entries;
    return *entries;
}

bool SameTextIgnoringAsciiCase(std::u16string_view a, LPCWSTR b)
{
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (y == u'\0')
            return false;
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return b[i] == u'\0';
}

HMODULE ModuleOf(const void* address)
{
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &module))
        return nullptr;
    return module;
}

const platform::ModuleResource* AsResource(HRSRC handle)
{
    return reinterpret_cast<const platform::ModuleResource*>(handle);
}

}  // namespace

namespace platform {

ModuleResource::ModuleResource(const char16_t* type, WORD id, const void* data, DWORD size)
    : type_(type), id_(id), data_(data), size_(size), module_(ModuleOf(this))
{
    Entries& entries = Registered();
    const std::lock_guard<std::mutex> guard(entries.lock);
    entries.list.push_back(this);
}

ModuleResource::~ModuleResource()
{
    Entries& entries = Registered();
    const std::lock_guard<std::mutex> guard(entries.lock);
    entries.list.erase(std::remove(entries.list.begin(), entries.list.end(), this), entries.list.end());
}

}  // namespace platform

extern "C" {

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType)
{
    const DWORD lastError = GetLastError();
    const HMODULE module = hModule != nullptr ? hModule : GetModuleHandleA(nullptr);
    bool typeFound = false;
    const platform::ModuleResource* found = nullptr;
    {
        Entries& entries = Registered();
        const std::lock_guard<std::mutex> guard(entries.lock);
        for (const platform::ModuleResource* entry : entries.list) {
            // Every resource here has a text type and an id for its name.
            if (lpType == nullptr || IS_INTRESOURCE(lpType) || !SameTextIgnoringAsciiCase(entry->Type(), lpType))
                continue;
            if (entry->Module() != module)
                continue;
            typeFound = true;
            if (lpName != nullptr && IS_INTRESOURCE(lpName) &&
                static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpName)) == entry->Id()) {
                found = entry;
                break;
            }
        }
    }
    if (found == nullptr) {
        SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    SetLastError(lastError);
    return reinterpret_cast<HRSRC>(const_cast<platform::ModuleResource*>(found));
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo)
{
    if (hResInfo == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<void*>(AsResource(hResInfo)->Data());
}

LPVOID LockResource(HGLOBAL hResData)
{
    return hResData;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo)
{
    if (hResInfo == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return AsResource(hResInfo)->Size();
}

}  // extern "C"
