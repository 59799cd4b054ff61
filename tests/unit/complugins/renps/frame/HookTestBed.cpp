#include "HookTestBed.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsFeatureManager.h"
#include "renps/frame/HookTable.h"

#include "host/CoreDevmode.h"
#include "host/JobDevmode.h"

#include "platform/Registry.h"
#include "platform/State.h"
#include "t2util/DataModelIds.h"
#include "t2util/PersistentAttributes.h"

#include <fstream>
#include <memory>

using namespace DataModelIds;

namespace {

// The driver capability of a colour PostScript driver.
constexpr std::uint64_t kPostScriptCapability = 0xA02;

FakeCore* current = nullptr;
std::vector<std::string>* reports = nullptr;

void CollectReport(const CXString& report, bool)
{
    if (reports != nullptr)
        reports->push_back(report.ToUtf8());
}

BOOL Record(const char* name, SURFOBJ* surface)
{
    FakeCore* core = FakeCore::Current();
    core->calls.push_back(name);
    if (core->onCall)
        core->onCall(name, surface);
    return core->answer;
}

BOOL CoreCopyBits(SURFOBJ* s, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*)
{
    return Record("CopyBits", s);
}
BOOL CoreBitBlt(SURFOBJ* s, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4)
{
    return Record("BitBlt", s);
}
BOOL CoreStretchBlt(SURFOBJ* s, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                    POINTL*, ULONG)
{
    return Record("StretchBlt", s);
}
BOOL CoreTextOut(SURFOBJ* s, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX)
{
    return Record("TextOut", s);
}
BOOL CoreStrokePath(SURFOBJ* s, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX)
{
    return Record("StrokePath", s);
}
BOOL CoreFillPath(SURFOBJ* s, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG)
{
    return Record("FillPath", s);
}
BOOL CoreStrokeAndFillPath(SURFOBJ* s, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                           FLONG)
{
    return Record("StrokeAndFillPath", s);
}
BOOL CoreStartPage(SURFOBJ* s)
{
    return Record("StartPage", s);
}
BOOL CoreSendPage(SURFOBJ* s)
{
    return Record("SendPage", s);
}
ULONG CoreEscape(SURFOBJ* s, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    FakeCore::Current()->escapes.push_back({escape, inSize, in, outSize, out});
    Record(("Escape " + std::to_string(escape)).c_str(), s);
    return FakeCore::Current()->escapeAnswer;
}
BOOL CoreStartDoc(SURFOBJ* s, LPWSTR name, DWORD jobId)
{
    return Record(("StartDoc " + CXString(name).ToUtf8() + " " + std::to_string(jobId)).c_str(), s);
}
BOOL CoreEndDoc(SURFOBJ* s, FLONG flags)
{
    return Record(("EndDoc " + std::to_string(flags)).c_str(), s);
}
BOOL CoreStretchBltROP(SURFOBJ* s, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                       POINTL*, ULONG, BRUSHOBJ*, DWORD)
{
    return Record("StretchBltROP", s);
}
BOOL CorePlgBlt(SURFOBJ* s, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*, RECTL*,
                POINTL*, ULONG)
{
    return Record("PlgBlt", s);
}
BOOL CoreTransparentBlt(SURFOBJ* s, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG)
{
    return Record("TransparentBlt", s);
}
BOOL CoreAlphaBlend(SURFOBJ* s, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*)
{
    return Record("AlphaBlend", s);
}
BOOL CoreGradientFill(SURFOBJ* s, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG)
{
    return Record("GradientFill", s);
}
BOOL CoreQueryDeviceSupport(SURFOBJ* s, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)
{
    return Record("QueryDeviceSupport", s);
}

template <typename F>
PFN Generic(F function)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

platform::PrinterDataValue Dword(const std::u16string& name, DWORD value)
{
    platform::PrinterDataValue data;
    data.name = name;
    data.type = REG_DWORD;
    data.data = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                 static_cast<BYTE>(value >> 24)};
    return data;
}

}  // namespace

FakeCore::FakeCore()
{
    current = this;
    // Listed in an order of their own, not the hook table's: the plug-in looks them up by index.
    functions_ = {
        {INDEX_DrvQueryDeviceSupport, Generic(&CoreQueryDeviceSupport)},
        {INDEX_DrvStartDoc, Generic(&CoreStartDoc)},
        {INDEX_DrvEndDoc, Generic(&CoreEndDoc)},
        {INDEX_DrvStartPage, Generic(&CoreStartPage)},
        {INDEX_DrvSendPage, Generic(&CoreSendPage)},
        {INDEX_DrvEscape, Generic(&CoreEscape)},
        {INDEX_DrvCopyBits, Generic(&CoreCopyBits)},
        {INDEX_DrvBitBlt, Generic(&CoreBitBlt)},
        {INDEX_DrvStretchBlt, Generic(&CoreStretchBlt)},
        {INDEX_DrvTextOut, Generic(&CoreTextOut)},
        {INDEX_DrvStrokePath, Generic(&CoreStrokePath)},
        {INDEX_DrvFillPath, Generic(&CoreFillPath)},
        {INDEX_DrvStrokeAndFillPath, Generic(&CoreStrokeAndFillPath)},
        {INDEX_DrvStretchBltROP, Generic(&CoreStretchBltROP)},
        {INDEX_DrvPlgBlt, Generic(&CorePlgBlt)},
        {INDEX_DrvTransparentBlt, Generic(&CoreTransparentBlt)},
        {INDEX_DrvAlphaBlend, Generic(&CoreAlphaBlend)},
        {INDEX_DrvGradientFill, Generic(&CoreGradientFill)},
        {INDEX_DrvEnablePDEV, nullptr},  // a function the plug-in does not hook
    };
}

FakeCore::~FakeCore()
{
    current = nullptr;
}

FakeCore* FakeCore::Current()
{
    return current;
}

DRVENABLEDATA* FakeCore::Table(const std::vector<ULONG>& leftOut)
{
    static std::vector<DRVFN> kept;
    kept.clear();
    for (const DRVFN& function : functions_) {
        bool out = false;
        for (ULONG index : leftOut)
            out = out || function.iFunc == index;
        if (!out)
            kept.push_back(function);
    }
    table_ = {0x10000, static_cast<ULONG>(kept.size()), kept.data()};
    return &table_;
}

void HookTestBed::SetUp()
{
    reports = &reports_;
    oldSink_ = TalvoException::SetMessageSink(&CollectReport);
    platform::SetStateDirectory(state_.String());
    driverFolder_ = state_.Path() / "spool" / "drivers" / "x64" / "3";
    std::filesystem::create_directories(driverFolder_);
    plugin_ = new RenPs;
    ASSERT_EQ(plugin_->PublishDriverInterface(&spool_), S_OK);
}

void HookTestBed::TearDown()
{
    if (GetOemPdev(&pdevobj_) != nullptr) {
        EXPECT_EQ(plugin_->DisablePDEV(&pdevobj_), S_OK);
    }
    plugin_->DisableDriver();
    EXPECT_EQ(plugin_->Release(), 0u);
    if (jobPrinter_ != nullptr)
        ClosePrinter(jobPrinter_);
    if (printer_ != nullptr)
        ClosePrinter(printer_);
    platform::SetStateDirectory("");
    TalvoException::SetMessageSink(oldSink_);
    reports = nullptr;
}

void HookTestBed::Restart()
{
    if (GetOemPdev(&pdevobj_) != nullptr) {
        EXPECT_EQ(plugin_->DisablePDEV(&pdevobj_), S_OK);
    }
    pdevobj_ = {};
    plugin_->DisableDriver();
    EXPECT_EQ(plugin_->Release(), 0u);
    plugin_ = new RenPs;
    ASSERT_EQ(plugin_->PublishDriverInterface(&spool_), S_OK);
    if (jobPrinter_ != nullptr)
        ClosePrinter(jobPrinter_);
    jobPrinter_ = nullptr;
    if (printer_ != nullptr)
        ClosePrinter(printer_);
    printer_ = nullptr;
    core_.calls.clear();
    Spooled();
}

void HookTestBed::InstallPrinter(const TestProduct& product)
{
    printerName_ = u"Hook Printer " + CXString::Formatted(u"%d", ++printers_).str();
    std::string json =
        "{\"formatVersion\": 1, \"productId\": \"HK01\", \"controllerFamily\": " + std::to_string(product.family) +
        ", \"modelName\": \"Hook Test Model\", \"predicates\": {" +
        "\"driverCollationSupported\": " + (product.driverCollation ? "true" : "false") +
        ", \"supportsDeviceFonts\": " + (product.deviceFonts ? "true" : "false") + "}}";
    std::ofstream(driverFolder_ / "hookproductdata.json", std::ios::binary) << json;

    platform::PrinterDriverInstallation driver;
    driver.name = u"Hook Test Driver";
    driver.driverPath = u"PSCRIPT5.DLL";
    driver.dependentFiles = {u"hookproductdata.json"};
    if (product.workflowLibrary)
        driver.dependentFiles.push_back(u"t2wftuQK.dll");
    platform::InstallPrinterDriver(driver);

    platform::PrinterInstallation printer;
    printer.name = printerName_;
    printer.port = u"FILE:";
    printer.driverName = driver.name;
    printer.printerData.push_back(Dword(u"WorkflowType", static_cast<DWORD>(product.workflowType)));
    // A PostScript driver: the DEVMODE access reads the PostScript core's private part.
    platform::PrinterDataValue capability;
    capability.name = u"XDriverCapability";
    capability.type = REG_QWORD;
    for (int i = 0; i < 8; ++i)
        capability.data.push_back(static_cast<BYTE>(kPostScriptCapability >> (8 * i)));
    printer.printerData.push_back(capability);
    if (product.collationSupport) {
        AttributeBytesIndexedList deviceSettings;
        AttributeBytesIndexedList collection;
        collection.SetOptionValue(FEAT_DRIVER_COLLATION_SUPPORT,
                                  static_cast<DataModelIds::tagValueEnum>(*product.collationSupport));
        deviceSettings.SetCollection(FEAT_DEVICE_SETTINGS, collection);
        const ByteBuffer state = deviceSettings.GetAttributeBytesIndexedListState();
        platform::PrinterDataValue value;
        value.name = u"XDeviceSettings";
        value.type = REG_BINARY;
        value.data.assign(state.data(), state.data() + state.size());
        printer.printerData.push_back(value);
    }
    platform::InstallPrinter(printer);
    ASSERT_TRUE(OpenPrinterW(printerName_.data(), &printer_, nullptr));
}

void HookTestBed::MakeDevmode(const TestJob& job)
{
    const host::CoreDevmode core(host::CoreDevmode::PostScriptCoreFeatures());
    host::JobDevmode made(*plugin_, printer_, core, printerName_);
    devmode_ = made.Bytes();
    Devmode()->dmCopies = job.copies;
    XDevmode writer(Devmode(), devmode_.size(), false);
    if (job.withSettings) {
        PersistentAttributes document;
        document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), job.docProp);
        writer.SetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, document.GetPersistentAttributesState());
    }
    if (!job.application.empty())
        writer.SetProperty(OemDevmode::DMBAG_APPLICATION_NAME, ByteBuffer::createFromStringValue(job.application));
    if (!job.userName.empty())
        writer.SetProperty(OemDevmode::DMBAG_USER_NAME, ByteBuffer::createFromStringValue(job.userName));
    ASSERT_TRUE(writer.WriteBack(false));
    pdevobj_.dwSize = sizeof(DEVOBJ);
    pdevobj_.hPrinter = printer_;
    pdevobj_.pPublicDM = Devmode();
    surface_.dhpdev = &pdevobj_;
}

void HookTestBed::SetMsOption(int type, int value)
{
    XDevmode settings(Devmode(), devmode_.size(), false);
    std::unique_ptr<MsFeatureManager> features;
    CreateMsFeatureManager(features, printer_, &settings, 3, nullptr, nullptr);
    features->SetMsOptionFeatureValue(type, value);
}

void HookTestBed::SetMsInteger(int type, int value)
{
    XDevmode settings(Devmode(), devmode_.size(), false);
    std::unique_ptr<MsFeatureManager> features;
    CreateMsFeatureManager(features, printer_, &settings, 3, nullptr, nullptr);
    features->SetMsIntegerFeatureValue(type, value);
}

int HookTestBed::GetMsOption(int type)
{
    XDevmode settings(Devmode(), devmode_.size(), false);
    std::unique_ptr<MsFeatureManager> features;
    CreateMsFeatureManager(features, printer_, &settings, 3, nullptr, nullptr);
    return features->GetMsOptionFeatureValue(type);
}

int HookTestBed::GetMsInteger(int type)
{
    XDevmode settings(Devmode(), devmode_.size(), false);
    std::unique_ptr<MsFeatureManager> features;
    CreateMsFeatureManager(features, printer_, &settings, 3, nullptr, nullptr);
    return features->GetMsIntegerFeatureValue(type);
}

HRESULT HookTestBed::Enable(const std::vector<ULONG>& leftOut)
{
    devInfo_ = {};
    devInfo_.flGraphicsCaps = kCoreGraphicsCaps;
    devInfo_.cFonts = kCoreFonts;
    devOem_ = nullptr;
    std::u16string name = printerName_;
    const HRESULT result = plugin_->EnablePDEV(&pdevobj_, name.data(), 0, nullptr, sizeof(GDIINFO), &gdiInfo_,
                                               sizeof(DEVINFO), &devInfo_, core_.Table(leftOut), &devOem_);
    if (result == S_OK)
        pdevobj_.pdevOEM = devOem_;
    return result;
}

void HookTestBed::Start(const TestProduct& product, const TestJob& job)
{
    InstallPrinter(product);
    MakeDevmode(job);
    ASSERT_EQ(Enable(), S_OK) << (reports_.empty() ? "" : reports_.front());
}

std::string HookTestBed::Spooled()
{
    const std::vector<unsigned char>& spooled = spool_.Spooled();
    std::string text(spooled.begin() + static_cast<std::ptrdiff_t>(seen_), spooled.end());
    seen_ = spooled.size();
    return text;
}

DWORD HookTestBed::StartSpoolerJob(const std::u16string& parameters)
{
    if (jobPrinter_ == nullptr) {
        std::u16string name = printerName_;
        EXPECT_TRUE(OpenPrinterW(name.data(), &jobPrinter_, nullptr));
    }
    std::u16string document = u"Hook document";
    std::u16string datatype = u"RAW";
    DOC_INFO_1W info{document.data(), nullptr, datatype.data()};
    const DWORD jobId = StartDocPrinterW(jobPrinter_, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(jobId, 0u);
    if (!parameters.empty()) {
        platform::JobUpdate update;
        update.parameters = parameters;
        EXPECT_TRUE(platform::UpdateJob(jobId, update));
    }
    return jobId;
}
