#include "utilitiesstaticlib/DllDelayLoader.h"

#include "platform/Spooler.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <cstring>

DllDelayLoader* DllDelayLoader::instance_ = nullptr;

// The module's delay-load hook; the helper calls it before it loads a library on its own.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = &DllDelayLoader::NotifyHook;
}

namespace {

constexpr char kUtilityLibrary[] = "t2utilQK.dll";

// Appends text to a zero-terminated buffer of the given size; false (buffer unchanged) when
// the result with its terminator would not fit.
bool AppendBounded(char* buffer, std::size_t size, const char* text)
{
    const std::size_t used = std::strlen(buffer);
    const std::size_t add = std::strlen(text);
    if (used + add + 1 > size)
        return false;
    std::memcpy(buffer + used, text, add + 1);
    return true;
}

class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~Lock() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION& cs_;
};

}  // namespace

DllDelayLoader::DllDelayLoader(std::int32_t failQuietly) : failQuietly_(failQuietly)
{
    InitializeCriticalSection(&lock_);
    instance_ = this;
}

DllDelayLoader::~DllDelayLoader()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    utilityLoaded_ = false;
    for (const std::string& name : loaded_)
        __FUnloadDelayLoadedDLL2(name.c_str());
    DeleteCriticalSection(&lock_);
    if (instance_ == this)
        instance_ = nullptr;
}

void DllDelayLoader::Arm(HMODULE pluginModule)
{
    pluginModule_ = pluginModule;
    armed_ = true;
}

FARPROC DllDelayLoader::NotifyHook(unsigned notify, DelayLoadInfo* info)
{
    DllDelayLoader* loader = instance_;
    if (loader == nullptr || !loader->armed_ || loader->shutDown_ || notify != dliNotePreLoadLibrary)
        return nullptr;
    return reinterpret_cast<FARPROC>(loader->FindLibrary(info != nullptr ? info->szDll : nullptr));
}

HMODULE DllDelayLoader::FindLibrary(const char* libraryName)
{
    if (!armed_ || shutDown_)
        return nullptr;
    const bool utility = libraryName != nullptr && _stricmp(libraryName, kUtilityLibrary) == 0;
    if (libraryName == nullptr)
        return nullptr;

    HMODULE module = FindLoaded(libraryName);
    if (module == nullptr)
        module = FindBesidePlugin(libraryName);
    if (module == nullptr)
        module = FindInDriverDirectory(libraryName);

    if (module == nullptr) {
        if (utility || (failQuietly_ != 0 && !utilityLoaded_))
            return nullptr;
        const CXString message = CXString::Formatted(
            u"%hs: not among the loaded modules, beside the plug-in or in the printer driver folder", libraryName);
        TalvoException::AllowForExceptionDebug(u"*Throwing* ExceptionDelayLoadDllLoadFailure: %s", message);
        throw GetExceptionDelayLoadDllLoadFailure(message, "dlldelayloader", __LINE__,
                                                  CXString(u"ThrowDelayLoadDllLoadFailureException"),
                                                  ExecutionContextStack::Current());
    }
    Record(libraryName, utility);
    return module;
}

HMODULE DllDelayLoader::FindLoaded(const char* libraryName) const
{
    // The newer call takes its own reference; the older pair needs a load for one.
    HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
    auto getModuleHandleEx =
        kernel != nullptr ? reinterpret_cast<PFN_GetModuleHandleExA>(GetProcAddress(kernel, "GetModuleHandleExA"))
                          : nullptr;
    HMODULE module = nullptr;
    if (getModuleHandleEx != nullptr) {
        if (!getModuleHandleEx(0, libraryName, &module))
            module = nullptr;
    } else if (GetModuleHandleA(libraryName) != nullptr) {
        module = LoadLibraryA(libraryName);
    }
    return module;
}

HMODULE DllDelayLoader::FindBesidePlugin(const char* libraryName) const
{
    char path[kPathBufferSize] = {};
    if (pluginModule_ != nullptr) {
        // A path longer than the buffer comes back cut short, and its last backslash may then name
        // a parent folder: no attempt beside the plug-in at all.
        const DWORD written = GetModuleFileNameA(pluginModule_, path, kPathBufferSize);
        if (written >= kPathBufferSize)
            return nullptr;
        if (written == 0)
            path[0] = '\0';
        path[kPathBufferSize - 1] = '\0';
        char* slash = std::strrchr(path, '\\');
        if (slash != nullptr)
            slash[1] = '\0';
        else
            path[0] = '\0';
    }
    if (!AppendBounded(path, sizeof path, libraryName))
        return nullptr;
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE DllDelayLoader::FindInDriverDirectory(const char* libraryName) const
{
    char path[kPathBufferSize] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(path), kPathBufferSize, &needed))
        return nullptr;
    path[kPathBufferSize - 1] = '\0';
    if (!AppendBounded(path, sizeof path, "\\3\\") || !AppendBounded(path, sizeof path, libraryName))
        return nullptr;
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void DllDelayLoader::Record(const char* libraryName, bool utility)
{
    Lock lock(lock_);
    try {
        if (std::find(loaded_.begin(), loaded_.end(), libraryName) == loaded_.end())
            loaded_.emplace_back(libraryName);
        if (utility)
            utilityLoaded_ = true;
    } catch (...) {
        // Losing the record only means the library stays loaded at unload.
    }
}

std::vector<std::string> DllDelayLoader::LoadedLibraries() const
{
    Lock lock(lock_);
    return loaded_;
}
