#include "host/DriverSession.h"

#include "host/CoreDdi.h"

#include "t2util/LittleEndian.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

// The plug-in's class identifier, as the driver's configuration names it.
constexpr CLSID kPluginClass = {0x6d6abf26, 0x9f38, 0x11d1, {0x88, 0x2a, 0x00, 0xc0, 0x4f, 0xb9, 0x61, 0xec}};

// What this core driver needs of its plug-in: the signature it files the plug-in's DEVMODE part
// under, and the plug-in's version.
constexpr DWORD kPluginSignature = 0x54524E31;  // "TRN1"
constexpr DWORD kPluginVersion = 1;

std::string Hex(unsigned long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%08lX", value);
    return text;
}

}  // namespace

std::string SignatureText(DWORD signature)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((signature >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

DriverSession::DriverSession(std::string pluginPath, Trace& trace, CoreFeatureTable coreFeatures)
    : pluginPath_(std::move(pluginPath)), trace_(trace), loadsModule_(true), hasPluginSource_(true),
      helper_(std::move(coreFeatures))
{
}

DriverSession::DriverSession(std::shared_ptr<PluginModule> module, Trace& trace, CoreFeatureTable coreFeatures)
    : trace_(trace), module_(std::move(module)), hasPluginSource_(true), helper_(std::move(coreFeatures))
{
    if (!module_ || !module_->IsLoaded())
        throw HostError("a driver session was given a plug-in module that is not loaded");
}

DriverSession::DriverSession(IPrintOemPS2* plugin, Trace& trace, CoreFeatureTable coreFeatures)
    : trace_(trace), hasPluginSource_(true), plugin_(plugin), helper_(std::move(coreFeatures))
{
    if (plugin_ == nullptr)
        throw HostError("a driver session was given no plug-in object");
}

DriverSession::DriverSession(NoPlugin, Trace& trace, CoreFeatureTable coreFeatures)
    : trace_(trace), helper_(std::move(coreFeatures))
{
}

DriverSession::~DriverSession()
{
    for (const Instance& instance : instances_)
        instance.object->Release();
    if (plugin_ != nullptr)
        plugin_->Release();
    plugin_ = nullptr;
    if (loadsModule_)
        module_.reset();
}

HRESULT DriverSession::Expect(const std::string& step, HRESULT got, HRESULT wanted)
{
    trace_.AddCall({step, got, std::nullopt, false});
    if (got != wanted)
        throw HostError(step + " answered " + HresultName(got) + ", the core driver needs " + HresultName(wanted));
    return got;
}

void DriverSession::Load()
{
    if (!loadsModule_)
        return;
    module_ = std::make_shared<PluginModule>(pluginPath_);
    trace_.Add("load " + module_->Path());
}

void DriverSession::CreateObject(IPrintOemPS2** object)
{
    if (!module_)
        throw HostError("CreatePlugin before Load");
    IClassFactory* factory = nullptr;
    Expect("DllGetClassObject(plug-in class, IClassFactory)",
           module_->GetClassObject(kPluginClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    if (factory == nullptr)
        throw HostError("DllGetClassObject answered S_OK without a class factory");

    IPrintOemPS* ps = nullptr;
    const HRESULT created = factory->CreateInstance(nullptr, IID_IPrintOemPS, reinterpret_cast<void**>(&ps));
    factory->Release();
    Expect("IOemCF::CreateInstance(IPrintOemPS)", created, S_OK);
    if (ps == nullptr)
        throw HostError("IOemCF::CreateInstance answered S_OK without an object");

    const HRESULT queried = ps->QueryInterface(IID_IPrintOemPS2, reinterpret_cast<void**>(object));
    ps->Release();
    Expect("QueryInterface(IPrintOemPS2)", queried, S_OK);
    if (*object == nullptr)
        throw HostError("QueryInterface(IPrintOemPS2) answered S_OK without an interface");
}

void DriverSession::CreatePlugin()
{
    if (plugin_ != nullptr && !module_)
        return;  // the caller's object
    CreateObject(&plugin_);
}

void DriverSession::QueryInfoOf(IPrintOemPS2* object)
{
    unsigned char buffer[4] = {};
    DWORD needed = 0;
    Expect("GetInfo(OEMGI_GETSIGNATURE)", object->GetInfo(OEMGI_GETSIGNATURE, buffer, sizeof buffer, &needed), S_OK);
    if (needed != sizeof buffer)
        throw HostError("GetInfo(OEMGI_GETSIGNATURE) gave a needed size of " + std::to_string(needed) +
                        ", the signature is one DWORD of 4 bytes");
    signature_ = LittleEndian::ReadU32(buffer, sizeof buffer, 0);
    trace_.Add("  signature " + Hex(signature_) + " '" + SignatureText(signature_) + "'");
    if (signature_ != kPluginSignature)
        throw HostError("GetInfo(OEMGI_GETSIGNATURE) gave " + Hex(signature_) + " '" + SignatureText(signature_) +
                        "', the core driver files this plug-in under " + Hex(kPluginSignature) + " '" +
                        SignatureText(kPluginSignature) + "'");

    Expect("GetInfo(OEMGI_GETVERSION)", object->GetInfo(OEMGI_GETVERSION, buffer, sizeof buffer, &needed), S_OK);
    const DWORD version = LittleEndian::ReadU32(buffer, sizeof buffer, 0);
    trace_.Add("  version " + std::to_string(version));
    if (needed != sizeof buffer || version != kPluginVersion)
        throw HostError("GetInfo(OEMGI_GETVERSION) gave version " + std::to_string(version) + " in " +
                        std::to_string(needed) + " bytes, the core driver needs version " +
                        std::to_string(kPluginVersion) + " in 4");

    const HRESULT helpers = object->GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, buffer, sizeof buffer, &needed);
    trace_.AddCall({"GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES)", helpers, std::nullopt, false});
    helperRequested_ =
        SUCCEEDED(helpers) && (LittleEndian::ReadU32(buffer, sizeof buffer, 0) & OEMPUBLISH_IPRINTCOREHELPER) != 0;
    trace_.Add(std::string("  IPrintCoreHelper ") + (helperRequested_ ? "requested" : "not requested"));
}

void DriverSession::QueryInfo()
{
    QueryInfoOf(plugin_);
}

void DriverSession::PublishTo(IPrintOemPS2* object)
{
    // The core first offers its older interface, which serves neither of the plug-in's wishes.
    Expect("PublishDriverInterface(IPrintCorePS2)", object->PublishDriverInterface(&corePS2_), E_FAIL);
    Expect("PublishDriverInterface(IPrintOemDriverPS)", object->PublishDriverInterface(&driverPS_), S_OK);
    if (helperRequested_)
        Expect("PublishDriverInterface(IPrintCoreHelperPS)", object->PublishDriverInterface(&helper_), S_OK);
}

void DriverSession::PublishInterfaces()
{
    PublishTo(plugin_);
}

std::vector<DRVFN> DriverSession::EnableDriverOf(IPrintOemPS2* object)
{
    DRVENABLEDATA ded = {};
    Expect("EnableDriver(PRINTER_OEMINTF_VERSION)", object->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof ded, &ded),
           S_OK);
    if (ded.iDriverVersion != PRINTER_OEMINTF_VERSION)
        throw HostError("EnableDriver gave driver version " + Hex(ded.iDriverVersion) + ", the core driver needs " +
                        Hex(PRINTER_OEMINTF_VERSION));
    if (ded.c != 0 && ded.pdrvfn == nullptr)
        throw HostError("EnableDriver gave " + std::to_string(ded.c) + " hooks and no table");
    std::vector<DRVFN> hooks(ded.pdrvfn, ded.pdrvfn + ded.c);
    std::string indices;
    for (const DRVFN& hook : hooks) {
        if (hook.pfn == nullptr)
            throw HostError("EnableDriver gave a null hook for DDI index " + std::to_string(hook.iFunc));
        if (std::find(kCoreDdiIndices.begin(), kCoreDdiIndices.end(), hook.iFunc) == kCoreDdiIndices.end())
            throw HostError("EnableDriver hooks DDI index " + std::to_string(hook.iFunc) +
                            ", which a PostScript rendering plug-in cannot hook");
        if (std::count_if(hooks.begin(), hooks.end(), [&](const DRVFN& other) { return other.iFunc == hook.iFunc; }) >
            1)
            throw HostError("EnableDriver hooks " + DdiName(hook.iFunc) + " twice");
        indices += (indices.empty() ? "" : " ") + std::to_string(hook.iFunc);
    }
    trace_.Add("  " + std::to_string(hooks.size()) + " hooks: " + indices);
    if (hooks.size() != kCoreDdiCount)
        throw HostError("EnableDriver gave " + std::to_string(hooks.size()) + " hooks, the plug-in hooks all " +
                        std::to_string(kCoreDdiCount) + " DDI functions a PostScript plug-in may hook");
    return hooks;
}

void DriverSession::EnableDriver()
{
    hooks_ = EnableDriverOf(plugin_);
}

void DriverSession::DisableDriverOf(IPrintOemPS2* object, long driverReferences, long helperReferences)
{
    Expect("DisableDriver", object->DisableDriver(), S_OK);
    if (driverPS_.References() != driverReferences || helper_.References() != helperReferences)
        throw HostError("DisableDriver left the core's interfaces referenced (IPrintOemDriverPS " +
                        std::to_string(driverPS_.References() - driverReferences) + ", IPrintCoreHelper " +
                        std::to_string(helper_.References() - helperReferences) + ")");
}

void DriverSession::DisableDriver()
{
    long driver = 0;
    long helper = 0;
    for (const Instance& instance : instances_) {
        driver += instance.driverReferences;
        helper += instance.helperReferences;
    }
    DisableDriverOf(plugin_, driver, helper);
}

void DriverSession::ReleaseObject(IPrintOemPS2* object)
{
    const ULONG count = object->Release();
    trace_.Add("Release -> " + std::to_string(count));
    if (count != 0)
        throw HostError("the last Release left a count of " + std::to_string(count));
}

void DriverSession::ReleasePlugin()
{
    IPrintOemPS2* object = plugin_;
    plugin_ = nullptr;
    ReleaseObject(object);
}

void DriverSession::Unload()
{
    if (!loadsModule_) {
        module_.reset();
        return;
    }
    Expect("DllCanUnloadNow", module_->CanUnloadNow(), S_OK);
    const bool freed = module_->Unload();
    trace_.Add(std::string("unload -> ") + (freed ? "freed" : "failed"));
    if (!freed)
        throw HostError("the plug-in module could not be freed");
}

void DriverSession::RunDriverLifecycle()
{
    SetUp();
    TearDown();
}

void DriverSession::SetUp()
{
    if (!hasPluginSource_)
        return;
    Load();
    CreatePlugin();
    QueryInfo();
    PublishInterfaces();
    EnableDriver();
}

void DriverSession::TearDown()
{
    if (!hasPluginSource_)
        return;
    while (!instances_.empty())
        ReleaseInstance(instances_.back().object);
    DisableDriver();
    ReleasePlugin();
    if (module_)
        Unload();
}

IPrintOemPS2* DriverSession::CreateInstance()
{
    if (!module_)
        throw HostError("a further plug-in object needs the plug-in's module");
    const long driverBefore = driverPS_.References();
    const long helperBefore = helper_.References();
    IPrintOemPS2* object = nullptr;
    CreateObject(&object);
    instances_.push_back({object, 0, 0});
    QueryInfoOf(object);
    PublishTo(object);
    EnableDriverOf(object);
    instances_.back().driverReferences = driverPS_.References() - driverBefore;
    instances_.back().helperReferences = helper_.References() - helperBefore;
    return object;
}

void DriverSession::ReleaseInstance(IPrintOemPS2* object)
{
    const auto found = std::find_if(instances_.begin(), instances_.end(),
                                    [&](const Instance& instance) { return instance.object == object; });
    if (found == instances_.end())
        throw HostError("ReleaseInstance of a plug-in object this session did not make");
    const Instance instance = *found;
    instances_.erase(found);
    DisableDriverOf(object, driverPS_.References() - instance.driverReferences,
                    helper_.References() - instance.helperReferences);
    ReleaseObject(object);
}

}  // namespace host
