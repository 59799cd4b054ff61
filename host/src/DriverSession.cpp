#include "host/DriverSession.h"

#include "t2util/LittleEndian.h"

#include <cstdio>

namespace host {

namespace {

// The plug-in's class identifier, as the driver's configuration names it.
constexpr CLSID kPluginClass = {0x6d6abf26, 0x9f38, 0x11d1, {0x88, 0x2a, 0x00, 0xc0, 0x4f, 0xb9, 0x61, 0xec}};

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
    : pluginPath_(std::move(pluginPath)), trace_(trace), helper_(std::move(coreFeatures))
{
}

DriverSession::~DriverSession()
{
    if (plugin_ != nullptr)
        plugin_->Release();
    plugin_ = nullptr;
    module_.reset();
}

void DriverSession::Expect(const std::string& step, HRESULT got, HRESULT wanted)
{
    trace_.Add(step + " -> " + HresultName(got));
    if (got != wanted)
        throw HostError(step + " answered " + HresultName(got) + ", the core driver needs " + HresultName(wanted));
}

void DriverSession::Load()
{
    module_ = std::make_unique<PluginModule>(pluginPath_);
    trace_.Add("load " + module_->Path());
}

void DriverSession::CreatePlugin()
{
    if (!module_)
        throw HostError("CreatePlugin before Load");
    IClassFactory* factory = nullptr;
    Expect("DllGetClassObject(plug-in class, IClassFactory)",
           module_->GetClassObject(kPluginClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);

    IPrintOemPS* ps = nullptr;
    const HRESULT created = factory->CreateInstance(nullptr, IID_IPrintOemPS, reinterpret_cast<void**>(&ps));
    factory->Release();
    Expect("IOemCF::CreateInstance(IPrintOemPS)", created, S_OK);

    const HRESULT queried = ps->QueryInterface(IID_IPrintOemPS2, reinterpret_cast<void**>(&plugin_));
    ps->Release();
    Expect("QueryInterface(IPrintOemPS2)", queried, S_OK);
}

void DriverSession::QueryInfo()
{
    unsigned char buffer[4] = {};
    DWORD needed = 0;
    Expect("GetInfo(OEMGI_GETSIGNATURE)", plugin_->GetInfo(OEMGI_GETSIGNATURE, buffer, sizeof buffer, &needed), S_OK);
    signature_ = LittleEndian::ReadU32(buffer, sizeof buffer, 0);
    trace_.Add("  signature " + Hex(signature_) + " '" + SignatureText(signature_) + "'");

    Expect("GetInfo(OEMGI_GETVERSION)", plugin_->GetInfo(OEMGI_GETVERSION, buffer, sizeof buffer, &needed), S_OK);
    trace_.Add("  version " + std::to_string(LittleEndian::ReadU32(buffer, sizeof buffer, 0)));

    const HRESULT helpers = plugin_->GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, buffer, sizeof buffer, &needed);
    trace_.Add("GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES) -> " + HresultName(helpers));
    helperRequested_ =
        SUCCEEDED(helpers) && (LittleEndian::ReadU32(buffer, sizeof buffer, 0) & OEMPUBLISH_IPRINTCOREHELPER) != 0;
    trace_.Add(std::string("  IPrintCoreHelper ") + (helperRequested_ ? "requested" : "not requested"));
}

void DriverSession::PublishInterfaces()
{
    // The core first offers its older interface, which serves neither of the plug-in's wishes.
    Expect("PublishDriverInterface(IPrintCorePS2)", plugin_->PublishDriverInterface(&corePS2_), E_FAIL);
    Expect("PublishDriverInterface(IPrintOemDriverPS)", plugin_->PublishDriverInterface(&driverPS_), S_OK);
    if (helperRequested_)
        Expect("PublishDriverInterface(IPrintCoreHelperPS)", plugin_->PublishDriverInterface(&helper_), S_OK);
}

void DriverSession::EnableDriver()
{
    DRVENABLEDATA ded = {};
    Expect("EnableDriver(PRINTER_OEMINTF_VERSION)", plugin_->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof ded, &ded),
           S_OK);
    if (ded.iDriverVersion != PRINTER_OEMINTF_VERSION)
        throw HostError("EnableDriver gave driver version " + Hex(ded.iDriverVersion));
    if (ded.c != 0 && ded.pdrvfn == nullptr)
        throw HostError("EnableDriver gave " + std::to_string(ded.c) + " hooks and no table");
    hooks_.assign(ded.pdrvfn, ded.pdrvfn + ded.c);
    std::string indices;
    for (const DRVFN& hook : hooks_) {
        if (hook.pfn == nullptr)
            throw HostError("EnableDriver gave a null hook for DDI index " + std::to_string(hook.iFunc));
        indices += (indices.empty() ? "" : " ") + std::to_string(hook.iFunc);
    }
    trace_.Add("  " + std::to_string(hooks_.size()) + " hooks: " + indices);
}

void DriverSession::DisableDriver()
{
    Expect("DisableDriver", plugin_->DisableDriver(), S_OK);
    if (driverPS_.References() != 0 || helper_.References() != 0)
        throw HostError("DisableDriver left the core's interfaces referenced (IPrintOemDriverPS " +
                        std::to_string(driverPS_.References()) + ", IPrintCoreHelper " +
                        std::to_string(helper_.References()) + ")");
}

void DriverSession::ReleasePlugin()
{
    const ULONG count = plugin_->Release();
    plugin_ = nullptr;
    trace_.Add("Release -> " + std::to_string(count));
    if (count != 0)
        throw HostError("the last Release left a count of " + std::to_string(count));
}

void DriverSession::Unload()
{
    Expect("DllCanUnloadNow", module_->CanUnloadNow(), S_OK);
    const bool freed = module_->Unload();
    trace_.Add(std::string("unload -> ") + (freed ? "freed" : "failed"));
    if (!freed)
        throw HostError("the plug-in module could not be freed");
}

void DriverSession::RunDriverLifecycle()
{
    Load();
    CreatePlugin();
    QueryInfo();
    PublishInterfaces();
    EnableDriver();
    DisableDriver();
    ReleasePlugin();
    Unload();
}

}  // namespace host
