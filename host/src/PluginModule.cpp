#include "host/PluginModule.h"

#include "host/OutsideInput.h"

#include <unistd.h>
#include <climits>
#include <filesystem>

namespace host {

namespace {

// The file the path names: a relative path (a bare file name too) is taken from the working folder,
// never searched for, so that it is this file that is loaded and not one of the same name elsewhere.
std::string FileOf(const std::string& path)
{
    RefuseNul(path, "the plug-in path");
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(platform::PosixPath(path), error);
    if (error)
        throw HostError("the plug-in path " + Quoted(path) + " cannot be made absolute: " + error.message());
    return absolute.lexically_normal().string();
}

}  // namespace

PluginModule::PluginModule(const std::string& path) : path_(FileOf(path))
{
    module_ = LoadLibraryExA(path_.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module_ == nullptr)
        throw HostError("cannot load the plug-in " + Quoted(path_) + ": " + Printable(platform::LastLoaderError()));
    getClassObject_ = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(module_, "DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<PFN_DllCanUnloadNow>(GetProcAddress(module_, "DllCanUnloadNow"));
    if (getClassObject_ == nullptr || canUnloadNow_ == nullptr) {
        FreeLibrary(module_);
        module_ = nullptr;
        throw HostError("the plug-in " + Quoted(path_) + " does not export DllGetClassObject and DllCanUnloadNow");
    }
}

PluginModule::~PluginModule()
{
    Unload();
}

HRESULT PluginModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) const
{
    if (getClassObject_ == nullptr)
        throw HostError("DllGetClassObject called on an unloaded plug-in");
    return getClassObject_(clsid, iid, object);
}

HRESULT PluginModule::CanUnloadNow() const
{
    if (canUnloadNow_ == nullptr)
        throw HostError("DllCanUnloadNow called on an unloaded plug-in");
    return canUnloadNow_();
}

bool PluginModule::Unload()
{
    if (module_ == nullptr)
        return false;
    const bool freed = FreeLibrary(module_) != FALSE;
    module_ = nullptr;
    getClassObject_ = nullptr;
    canUnloadNow_ = nullptr;
    return freed;
}

std::string PluginModule::DefaultPath()
{
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return folder + "/renps.dll";
}

}  // namespace host
