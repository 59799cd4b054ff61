// Module loading over the dynamic loader. An HMODULE is the dlopen handle; the loader's own
// reference count stands in for the Windows one.
#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

thread_local std::string loaderError;

void Fail(DWORD error, std::string message)
{
    loaderError = std::move(message);
    SetLastError(error);
}

void FailFromLoader(DWORD error, const char* fallback)
{
    const char* message = dlerror();
    Fail(error, message != nullptr ? message : fallback);
}

HMODULE AsModule(void* handle)
{
    return reinterpret_cast<HMODULE>(handle);
}

void* AsHandle(HMODULE module)
{
    return reinterpret_cast<void*>(module);
}

bool HasFolder(std::string_view name)
{
    return name.find_first_of("/\\") != std::string_view::npos;
}

// A name with a folder is a path; a bare name goes to the loader as it is, which finds a loaded
// object of that name or soname.
std::string LoaderName(std::string_view name)
{
    return HasFolder(name) ? platform::PosixPath(name) : std::string(name);
}

// The folder this library was loaded from, which its RUNPATH ($ORIGIN) names. Searched by hand:
// dlopen searches the RUNPATH of its caller, and a sanitizer's dlopen interceptor is a caller
// without one.
const std::string& PlatformFolder()
{
    static const std::string folder = [] {
        static const char anchor = 0;
        Dl_info info{};
        if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr)
            return std::string();
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
        return error ? std::string() : path.parent_path().string();
    }();
    return folder;
}

void* Load(LPCSTR fileName)
{
    if (fileName == nullptr || *fileName == '\0') {
        Fail(ERROR_INVALID_PARAMETER, "no module name");
        return nullptr;
    }
    constexpr int flags = RTLD_NOW | RTLD_LOCAL;
    dlerror();
    void* handle = nullptr;
    if (HasFolder(fileName)) {
        handle = dlopen(platform::PosixPath(fileName).c_str(), flags);
    } else {
        // Loaded already (by name or soname), beside the platform, then the loader's own search.
        handle = dlopen(fileName, flags | RTLD_NOLOAD);
        const std::string beside = PlatformFolder().empty() ? std::string() : PlatformFolder() + "/" + fileName;
        if (handle == nullptr && !beside.empty() && access(beside.c_str(), F_OK) == 0)
            handle = dlopen(beside.c_str(), flags);
        else if (handle == nullptr)
            handle = dlopen(fileName, flags);
    }
    if (handle == nullptr)
        FailFromLoader(ERROR_MOD_NOT_FOUND, "module not found");
    return handle;
}

// The loaded module of that name with one more reference, or null; a null name is the program.
void* OpenLoaded(LPCSTR moduleName, int extraFlags)
{
    dlerror();
    void* handle = nullptr;
    if (moduleName == nullptr)
        handle = dlopen(nullptr, RTLD_LAZY);
    else if (*moduleName != '\0')
        handle = dlopen(LoaderName(moduleName).c_str(), RTLD_NOLOAD | RTLD_LAZY | extraFlags);
    if (handle == nullptr)
        FailFromLoader(ERROR_MOD_NOT_FOUND, "module not loaded");
    return handle;
}

// The module holding the address, with one more reference. Goes by the loader's record of the
// object, which is there already while the object's own initialisers run.
void* OpenByAddress(const void* address, int extraFlags)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr) {
        Fail(ERROR_MOD_NOT_FOUND, "no module holds the address");
        return nullptr;
    }
    dlerror();
    // The program's own record has an empty name.
    void* handle = map->l_name == nullptr || map->l_name[0] == '\0'
                       ? dlopen(nullptr, RTLD_LAZY)
                       : dlopen(map->l_name, RTLD_NOLOAD | RTLD_LAZY | extraFlags);
    if (handle == nullptr)
        FailFromLoader(ERROR_MOD_NOT_FOUND, "module not loaded");
    return handle;
}

std::optional<std::string> ExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        Fail(ERROR_MOD_NOT_FOUND, "cannot read /proc/self/exe: " + error.message());
        return std::nullopt;
    }
    return path.string();
}

std::optional<std::string> ModulePath(HMODULE module)
{
    if (module == nullptr)
        return ExecutablePath();
    link_map* map = nullptr;
    dlerror();
    if (dlinfo(AsHandle(module), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        FailFromLoader(ERROR_MOD_NOT_FOUND, "module not loaded");
        return std::nullopt;
    }
    if (map->l_name == nullptr || map->l_name[0] == '\0')
        return ExecutablePath();
    std::string path = map->l_name;
    if (path.front() != '/') {
        // Loaded by a relative path: resolve it while the file is still where it was found.
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        } else {
            std::error_code error;
            path = std::filesystem::absolute(path, error).lexically_normal().string();
        }
    }
    return path;
}

// Windows' rule: a path that does not fit with its zero is cut to size - 1 units and terminated,
// the answer is the size and the last error ERROR_INSUFFICIENT_BUFFER; on success the last error stays.
template <typename Char>
DWORD CopyOut(const std::basic_string<Char>& path, Char* buffer, DWORD size)
{
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (path.size() >= size) {
        path.copy(buffer, size - 1);
        buffer[size - 1] = Char{};
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = Char{};
    return static_cast<DWORD>(path.size());
}

}  // namespace

namespace platform {

std::string LastLoaderError()
{
    return loaderError;
}

}  // namespace platform

extern "C" {

HMODULE LoadLibraryA(LPCSTR fileName)
{
    return AsModule(Load(fileName));
}

HMODULE LoadLibraryW(LPCWSTR fileName)
{
    if (fileName == nullptr)
        return AsModule(Load(nullptr));
    const std::string name = platform::ToUtf8(fileName);
    return AsModule(Load(name.c_str()));
}

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags)
{
    // Our modules find their dependencies beside themselves ($ORIGIN), which is what the altered
    // search path gives on Windows; other flags change what a load means and are not offered.
    if (reserved != nullptr || (flags & ~LOAD_WITH_ALTERED_SEARCH_PATH) != 0) {
        Fail(ERROR_INVALID_PARAMETER, "unsupported LoadLibraryExA flags");
        return nullptr;
    }
    return AsModule(Load(fileName));
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == nullptr) {
        Fail(ERROR_INVALID_HANDLE, "null module");
        return FALSE;
    }
    dlerror();
    if (dlclose(AsHandle(module)) != 0) {
        FailFromLoader(ERROR_INVALID_HANDLE, "module not loaded");
        return FALSE;
    }
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    void* handle = OpenLoaded(moduleName, 0);
    if (handle != nullptr)
        dlclose(handle);  // the answer takes no reference
    return AsModule(handle);
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (moduleName == nullptr)
        return GetModuleHandleA(nullptr);
    const std::string name = platform::ToUtf8(moduleName);
    return GetModuleHandleA(name.c_str());
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module)
{
    constexpr DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    const bool pin = (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0;
    const bool unchanged = (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0;
    if (module != nullptr)
        *module = nullptr;
    if (module == nullptr || (flags & ~known) != 0 || (pin && unchanged)) {
        Fail(ERROR_INVALID_PARAMETER, "invalid GetModuleHandleExA arguments");
        return FALSE;
    }
    const int extraFlags = pin ? RTLD_NODELETE : 0;
    void* handle = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0 ? OpenByAddress(moduleName, extraFlags)
                                                                         : OpenLoaded(moduleName, extraFlags);
    if (handle == nullptr)
        return FALSE;
    if (unchanged)
        dlclose(handle);
    *module = AsModule(handle);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    // Names below 0x10000 are ordinals on Windows; shared objects have none.
    if (procName == nullptr || reinterpret_cast<ULONG_PTR>(procName) < 0x10000) {
        Fail(ERROR_PROC_NOT_FOUND, "functions are found by name only");
        return nullptr;
    }
    void* handle = module != nullptr ? AsHandle(module) : dlopen(nullptr, RTLD_LAZY);
    dlerror();
    void* symbol = dlsym(handle, procName);
    if (symbol == nullptr)
        FailFromLoader(ERROR_PROC_NOT_FOUND, "function not found");
    if (module == nullptr)
        dlclose(handle);
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    const std::optional<std::string> path = ModulePath(module);
    if (!path)
        return 0;
    return CopyOut(platform::WindowsPath(*path), fileName, size);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    const std::optional<std::string> path = ModulePath(module);
    if (!path)
        return 0;
    return CopyOut(platform::ToUtf16(platform::WindowsPath(*path)), fileName, size);
}

}  // extern "C"
