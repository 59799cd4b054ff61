// The module's entry: its static objects, DllMain and the two COM exports.
//
// The static objects are defined here, in one translation unit, because their order matters and
// C++ orders construction only within one: built first to last before DllMain sees the process
// attach, destroyed last to first after it sees the detach. So every object that may still need a
// companion library is gone before the delay loader unloads it.
#include "renps/frame/IOemCF.h"
#include "renps/frame/Module.h"
#include "renps/frame/RenPs.h"
#include "renps/frame/XOemPdevPs.h"
#include "utilitiesstaticlib/DllDelayLoader.h"

#include "platform/Kernel.h"

#include <new>

namespace {

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

HINSTANCE moduleHandle = nullptr;
LONG liveObjects = 0;
LONG serverLocks = 0;

// 1. The delay loader, switched off until the process attach.
DllDelayLoader delayLoader(0);
// 2. The registry locks: PDEV, then RenPs.
CriticalSection pdevRegistryLock;
CriticalSection renPsRegistryLock;
// 3. The registries: PDEV, then RenPs.
PdevRegistry pdevRegistry(u"RenPS Plug-in", pdevRegistryLock);
RenPsRegistry renPsRegistry(u"RenPS Plug-in", renPsRegistryLock);
// 4. The job-type PostScript templates join here.

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) {
        moduleHandle = instance;
        delayLoader.Arm(instance);
    }
    return TRUE;
}

// Stands for the loader's calls of DllMain: constructed after, destroyed before, every other
// static object of the module.
struct ModuleEntry {
    HINSTANCE self = nullptr;
    ModuleEntry()
    {
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&moduleHandle), &self);
        DllMain(self, DLL_PROCESS_ATTACH, nullptr);
    }
    ~ModuleEntry() { DllMain(self, DLL_PROCESS_DETACH, nullptr); }
};
ModuleEntry moduleEntry;

}  // namespace

void DeletePdev::operator()(XOemPdevPs* object) const
{
    delete object;
}

namespace Module {

HINSTANCE Handle() { return moduleHandle; }
LONG LiveObjectCount() { return InterlockedCompareExchange(&liveObjects, 0, 0); }
void ObjectCreated() { InterlockedIncrement(&liveObjects); }
void ObjectDestroyed() { InterlockedDecrement(&liveObjects); }
LONG ServerLockCount() { return InterlockedCompareExchange(&serverLocks, 0, 0); }
void LockServer(bool lock)
{
    if (lock)
        InterlockedIncrement(&serverLocks);
    else
        InterlockedDecrement(&serverLocks);
}
RenPsRegistry& RenPsObjects() { return renPsRegistry; }
PdevRegistry& PdevObjects() { return pdevRegistry; }
DllDelayLoader& DelayLoader() { return delayLoader; }

}  // namespace Module

#define RENPS_EXPORT extern "C" __attribute__((visibility("default")))

RENPS_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, CLSID_OEMRENDER))
        return CLASS_E_CLASSNOTAVAILABLE;
    IOemCF* factory = new (std::nothrow) IOemCF;
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    // An unsupported interface leaves no factory behind.
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

RENPS_EXPORT HRESULT DllCanUnloadNow()
{
    return (Module::LiveObjectCount() != 0 || Module::ServerLockCount() != 0) ? S_FALSE : S_OK;
}
