// fakeplugin.dll: the fake plug-in object of the host's tests (tests/unit/host/FakePlugin.h) as a
// module, so that renps-print's own work can be tested through the command line. The environment
// variable RENPS_FAKE_PLUGIN chooses its behaviour: "divert" (the job reaches the spooler at its
// end), "refuse-writes" (every block of the job is refused); unset, it answers as the platform says.
#include "FakePlugin.h"

#include <cstdlib>
#include <cstring>

namespace {

fake::Behaviour Chosen()
{
    fake::Behaviour behaviour;
    const char* chosen = std::getenv("RENPS_FAKE_PLUGIN");
    if (chosen != nullptr && std::strcmp(chosen, "divert") == 0)
        behaviour.divert = true;
    if (chosen != nullptr && std::strcmp(chosen, "refuse-writes") == 0)
        behaviour.refuseWrites = true;
    return behaviour;
}

std::atomic<long> liveObjects{0};

// A plug-in object that counts itself for DllCanUnloadNow.
class Counted final : public fake::FakePlugin {
public:
    Counted() : FakePlugin(Chosen()) { ++liveObjects; }
    ~Counted() override { --liveObjects; }
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* plugin = new Counted;
        const HRESULT hr = plugin->QueryInterface(riid, ppv);
        plugin->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID riid, void** ppv)
{
    return factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return liveObjects == 0 ? S_OK : S_FALSE;
}
