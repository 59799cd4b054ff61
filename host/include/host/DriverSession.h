// DriverSession: the simulated core driver's life with one plug-in, step by step as the Windows
// PostScript driver plays it: load, class factory, GetInfo, PublishDriverInterface, EnableDriver,
// then at the end DisableDriver, the last Release, DllCanUnloadNow and unload. Every step checks
// the plug-in's answer against what the platform requires and throws HostError on a wrong one.
//
// A session may also run without a plug-in (the bare core, which writes only its own PostScript),
// share a module another session loaded (one module, several driver instances, as on several
// threads), or drive a plug-in object its caller made (tests).
#pragma once

#include "host/CoreDevmode.h"
#include "host/CoreDriver.h"
#include "host/PluginModule.h"
#include "host/Trace.h"

#include "platform/PrintOem.h"

#include <memory>
#include <string>
#include <vector>

namespace host {

class DriverSession {
public:
    // No plug-in: the core alone.
    struct NoPlugin {};

    // The core offers the features of the table by keyword (a printer definition's, see
    // CoreFeaturesOfDefinition); by default only those the PostScript core makes itself.
    DriverSession(std::string pluginPath, Trace& trace,
                  CoreFeatureTable coreFeatures = CoreDevmode::PostScriptCoreFeatures());
    // The module loaded already; the session neither loads nor unloads it.
    DriverSession(std::shared_ptr<PluginModule> module, Trace& trace,
                  CoreFeatureTable coreFeatures = CoreDevmode::PostScriptCoreFeatures());
    // A plug-in object the caller made; the session takes over the caller's reference.
    DriverSession(IPrintOemPS2* plugin, Trace& trace,
                  CoreFeatureTable coreFeatures = CoreDevmode::PostScriptCoreFeatures());
    DriverSession(NoPlugin, Trace& trace, CoreFeatureTable coreFeatures = CoreDevmode::PostScriptCoreFeatures());
    ~DriverSession();  // releases and unloads whatever is still held, without checks
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    void Load();
    void CreatePlugin();       // DllGetClassObject, CreateInstance(IPrintOemPS), QueryInterface(IPrintOemPS2)
    void QueryInfo();          // signature, version, requested helper interfaces
    void PublishInterfaces();  // the older core interface (refused), IPrintOemDriverPS, IPrintCoreHelper
    void EnableDriver();       // the hook table
    void DisableDriver();
    void ReleasePlugin();      // the last Release
    void Unload();             // DllCanUnloadNow, then the module is freed

    // Every step above, in order.
    void RunDriverLifecycle();
    // The steps before the first PDEV (load when the session loads, up to EnableDriver), and those
    // after the last (from DisableDriver). Without a plug-in they do nothing.
    void SetUp();
    void TearDown();

    // A further plug-in object of the same module, set up as the first (GetInfo, the interfaces,
    // EnableDriver): the knob that gives each PDEV a plug-in object of its own. Released again with
    // ReleaseInstance (DisableDriver, then the last Release), checked as the first is.
    IPrintOemPS2* CreateInstance();
    void ReleaseInstance(IPrintOemPS2* instance);

    bool HasPlugin() const { return plugin_ != nullptr || hasPluginSource_; }
    IPrintOemPS2* Plugin() const { return plugin_; }
    PluginModule* Module() const { return module_.get(); }
    const std::shared_ptr<PluginModule>& SharedModule() const { return module_; }
    CoreDriverPS& DriverInterface() { return driverPS_; }
    CoreHelper& Helper() { return helper_; }
    Trace& GetTrace() { return trace_; }
    const std::vector<DRVFN>& Hooks() const { return hooks_; }
    DWORD Signature() const { return signature_; }

private:
    HRESULT Expect(const std::string& step, HRESULT got, HRESULT wanted);
    void CreateObject(IPrintOemPS2** object);
    void QueryInfoOf(IPrintOemPS2* object);
    void PublishTo(IPrintOemPS2* object);
    std::vector<DRVFN> EnableDriverOf(IPrintOemPS2* object);
    void DisableDriverOf(IPrintOemPS2* object, long driverReferences, long helperReferences);
    void ReleaseObject(IPrintOemPS2* object);

    std::string pluginPath_;
    Trace& trace_;
    std::shared_ptr<PluginModule> module_;
    bool loadsModule_ = false;
    bool hasPluginSource_ = false;  // a module to load or loaded, or an object given
    IPrintOemPS2* plugin_ = nullptr;
    CorePS2 corePS2_;
    CoreDriverPS driverPS_;
    CoreHelper helper_;
    bool helperRequested_ = false;
    DWORD signature_ = 0;
    std::vector<DRVFN> hooks_;
    // The references the further objects took on the core's interfaces, to check their release.
    struct Instance {
        IPrintOemPS2* object;
        long driverReferences;
        long helperReferences;
    };
    std::vector<Instance> instances_;
};

// "TRN1" for 0x54524E31: the four characters of a signature, first in the most significant byte.
std::string SignatureText(DWORD signature);

}  // namespace host
