// The delay-load helper. Linked statically into each delay-loading module (its symbols hidden by
// --exclude-libs), so the lock, the hooks and the import table below are that module's own.
#include "platform/DelayImp.h"

#include <cstdint>
#include <mutex>
#include <string_view>

extern "C" {
// A module that defines its own hooks overrides these.
__attribute__((weak)) PfnDliHook __pfnDliNotifyHook2 = nullptr;
__attribute__((weak)) PfnDliHook __pfnDliFailureHook2 = nullptr;

// The bounds of this module's delay-import table, which the linker defines from the section; null
// in a module that delay-loads nothing. Hidden, so each module sees its own.
extern const ImgDelayDescr* const __start_renps_delay_imports[] __attribute__((weak, visibility("hidden")));
extern const ImgDelayDescr* const __stop_renps_delay_imports[] __attribute__((weak, visibility("hidden")));
}

namespace {

// One import is resolved at a time, from its first notice to its filled slot; recursive so that a
// hook that calls another delay-loaded function of the module does not deadlock.
std::recursive_mutex& HelperMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

FARPROC Notify(PfnDliHook hook, unsigned notice, DelayLoadInfo& info)
{
    return hook != nullptr ? hook(notice, &info) : nullptr;
}

[[noreturn]] void Fail(const DelayLoadInfo& info, const std::string& reason)
{
    throw DelayLoadFailure("delay load of " + std::string(info.szDll) + " failed: " + reason, info);
}

}  // namespace

extern "C" {

FARPROC __delayLoadHelper2(const ImgDelayDescr* pidd, FARPROC* ppfnIATEntry)
{
    std::lock_guard lock(HelperMutex());

    DelayLoadInfo info{};
    info.cb = sizeof info;
    info.pidd = pidd;
    info.ppfn = ppfnIATEntry;
    info.szDll = pidd->szName;
    info.dlp.fImportByName = TRUE;
    info.hmodCur = *pidd->phmod;

    // Compared as addresses: a slot from elsewhere must not make pointer arithmetic undefined.
    const auto first = reinterpret_cast<std::uintptr_t>(pidd->pIAT);
    const auto slot = reinterpret_cast<std::uintptr_t>(ppfnIATEntry);
    const std::size_t index = (slot - first) / sizeof(FARPROC);
    if (slot < first || (slot - first) % sizeof(FARPROC) != 0 || index >= pidd->cImports) {
        info.dwLastError = ERROR_INVALID_PARAMETER;
        info.dlp.szProcName = "";
        Fail(info, "the slot is not in its import table");
    }
    info.dlp.szProcName = pidd->pINT[index];

    Notify(__pfnDliNotifyHook2, dliStartProcessing, info);

    if (info.hmodCur == nullptr) {
        info.hmodCur = reinterpret_cast<HMODULE>(Notify(__pfnDliNotifyHook2, dliNotePreLoadLibrary, info));
        if (info.hmodCur == nullptr)
            info.hmodCur = LoadLibraryA(info.szDll);
        if (info.hmodCur == nullptr) {
            info.dwLastError = GetLastError();
            const std::string loaderError = platform::LastLoaderError();
            info.hmodCur = reinterpret_cast<HMODULE>(Notify(__pfnDliFailureHook2, dliFailLoadLib, info));
            if (info.hmodCur == nullptr)
                Fail(info, loaderError);
        }
        *pidd->phmod = info.hmodCur;
    }

    info.pfnCur = Notify(__pfnDliNotifyHook2, dliNotePreGetProcAddress, info);
    if (info.pfnCur == nullptr)
        info.pfnCur = GetProcAddress(info.hmodCur, info.dlp.szProcName);
    if (info.pfnCur == nullptr) {
        info.dwLastError = GetLastError();
        info.pfnCur = Notify(__pfnDliFailureHook2, dliFailGetProc, info);
        if (info.pfnCur == nullptr)
            Fail(info, "function " + std::string(info.dlp.szProcName) + " not found");
    }

    // Callers read the slot without the lock to skip the helper once it is filled.
    __atomic_store_n(ppfnIATEntry, info.pfnCur, __ATOMIC_RELEASE);
    Notify(__pfnDliNotifyHook2, dliNoteEndProcessing, info);
    return info.pfnCur;
}

BOOL __FUnloadDelayLoadedDLL2(LPCSTR szDll)
{
    if (szDll == nullptr)
        return FALSE;
    std::lock_guard lock(HelperMutex());
    if (__start_renps_delay_imports == nullptr)
        return FALSE;
    for (const ImgDelayDescr* const* entry = __start_renps_delay_imports; entry != __stop_renps_delay_imports;
         ++entry) {
        const ImgDelayDescr& descriptor = **entry;
        if (std::string_view(descriptor.szName) != szDll)
            continue;
        if (*descriptor.phmod == nullptr)
            return FALSE;
        FreeLibrary(*descriptor.phmod);
        *descriptor.phmod = nullptr;
        for (std::size_t i = 0; i < descriptor.cImports; ++i)
            __atomic_store_n(&descriptor.pIAT[i], FARPROC{}, __ATOMIC_RELEASE);
        return TRUE;
    }
    return FALSE;
}

}  // extern "C"
