// PluginModule: the plug-in's shared object, loaded as the core driver loads it, with its two
// COM exports resolved. Unloading runs the module's DllMain detach and static destructors.
#pragma once

#include "platform/Kernel.h"
#include "platform/Unknown.h"

#include <stdexcept>
#include <string>

namespace host {

// A step of the simulated core driver that did not get the answer the platform requires.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An input of the host that cannot be used: a file that is missing or malformed, a printer
// definition, job settings or a document at fault.
class InputError : public HostError {
public:
    using HostError::HostError;
};

class PluginModule {
public:
    // Loads the module from a path (POSIX or Windows form); a relative path, a bare file name too,
    // names that file in the working folder and is not searched for. Throws HostError when it cannot
    // (and for a path holding a NUL).
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) const;
    HRESULT CanUnloadNow() const;
    // Frees the module; false when it was not loaded (or the loader refused).
    bool Unload();

    bool IsLoaded() const { return module_ != nullptr; }
    HMODULE Handle() const { return module_; }
    // The absolute path the module was loaded from.
    const std::string& Path() const { return path_; }

    // The plug-in file beside the running program.
    static std::string DefaultPath();

private:
    std::string path_;
    HMODULE module_ = nullptr;
    PFN_DllGetClassObject getClassObject_ = nullptr;
    PFN_DllCanUnloadNow canUnloadNow_ = nullptr;
};

}  // namespace host
