// DllDelayLoader: finds the plug-in's delay-loaded companion libraries on first use and unloads
// them at module unload. One static instance per module; its hook is the module's delay-load
// notification hook. Search order for a library: already in the process, beside the plug-in's
// own file, then "<printer driver directory>\3\".
#pragma once

#include "platform/DelayImp.h"
#include "platform/Kernel.h"

#include <cstdint>
#include <string>
#include <vector>

class DllDelayLoader {
public:
    // failQuietly non-zero: a library found nowhere is left to the platform's own loading
    // (as long as the utility library has not been recorded) instead of raising.
    explicit DllDelayLoader(std::int32_t failQuietly);
    // Unloads every recorded library in the order recorded, once.
    virtual ~DllDelayLoader();
    DllDelayLoader(const DllDelayLoader&) = delete;
    DllDelayLoader& operator=(const DllDelayLoader&) = delete;

    // Called at process attach with the plug-in's module handle: from then on the hook works.
    void Arm(HMODULE pluginModule);

    // The delay-load notification hook (__pfnDliNotifyHook2) of the module. Answers a module
    // handle for dliNotePreLoadLibrary while armed, null otherwise; raises
    // ExceptionDelayLoadDllLoadFailure for a companion library found nowhere.
    static FARPROC NotifyHook(unsigned notify, DelayLoadInfo* info);

    // The search itself, for one library name (what the hook does on the pre-load notice).
    HMODULE FindLibrary(const char* libraryName);

    bool IsArmed() const { return armed_; }
    bool IsShutDown() const { return shutDown_; }
    bool IsUtilityLibraryLoaded() const { return utilityLoaded_; }
    std::vector<std::string> LoadedLibraries() const;

    // The module's loader, for its hook.
    static DllDelayLoader* Instance() { return instance_; }

private:
    static constexpr std::size_t kPathBufferSize = 261;

    HMODULE FindLoaded(const char* libraryName) const;
    HMODULE FindBesidePlugin(const char* libraryName) const;
    HMODULE FindInDriverDirectory(const char* libraryName) const;
    void Record(const char* libraryName, bool utility);

    static DllDelayLoader* instance_;

    std::int32_t failQuietly_;
    bool armed_ = false;
    bool shutDown_ = false;
    bool utilityLoaded_ = false;
    HMODULE pluginModule_ = nullptr;
    std::vector<std::string> loaded_;
    mutable CRITICAL_SECTION lock_;
};
