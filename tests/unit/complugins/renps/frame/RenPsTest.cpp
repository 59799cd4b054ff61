// RenPs's driver-level methods, in-process.
#include "appservices/ApplicationFeatureServices.h"
#include "devmode/XDevmode.h"
#include "renps/frame/Module.h"
#include "renps/frame/RenPs.h"

#include "DevmodeImage.h"
#include "TestFiles.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2core/DataModelServicesProvider.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string>* reports = nullptr;
void CollectReport(const CXString& report, bool display)
{
    if (reports != nullptr)
        reports->push_back((display ? "[display] " : "") + report.ToUtf8());
}

class RenPsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports = &reports_;
        oldSink_ = TalvoException::SetMessageSink(&CollectReport);
        plugin_ = new RenPs;
    }
    void TearDown() override
    {
        if (plugin_ != nullptr) {
            EXPECT_EQ(plugin_->Release(), 0u);
        }
        TalvoException::SetMessageSink(oldSink_);
        reports = nullptr;
    }

    RenPs* plugin_ = nullptr;
    std::vector<std::string> reports_;
    TalvoException::MessageSink oldSink_ = nullptr;
};

TEST_F(RenPsTest, GetInfoAnswersEachModeAsTheCoreExpects)
{
    struct Case {
        const char* name;
        DWORD mode;
        DWORD bufferSize;
        HRESULT result;
        DWORD needed;
        DWORD lastError;  // 12345 means "left untouched"
        DWORD value;
    };
    const Case cases[] = {
        {"signature", OEMGI_GETSIGNATURE, 4, S_OK, 4, 12345, 0x54524E31},
        {"signature, 3-byte buffer", OEMGI_GETSIGNATURE, 3, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
        {"signature, large buffer", OEMGI_GETSIGNATURE, 16, S_OK, 4, 12345, 0x54524E31},
        {"version", OEMGI_GETVERSION, 4, S_OK, 4, 12345, 1},
        {"helper interfaces", OEMGI_GETREQUESTEDHELPERINTERFACES, 4, S_OK, 4, 12345, OEMPUBLISH_IPRINTCOREHELPER},
        {"publisher info", OEMGI_GETPUBLISHERINFO, 64, E_FAIL, 8, 12345, 0},
        {"interface version", OEMGI_GETINTERFACEVERSION, 4, E_FAIL, 0, ERROR_INVALID_PARAMETER, 0},
        {"unknown mode", 99, 4, E_FAIL, 0, ERROR_INVALID_PARAMETER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char buffer[16] = {};
        DWORD needed = 0;
        SetLastError(12345);
        EXPECT_EQ(plugin_->GetInfo(c.mode, buffer, c.bufferSize, &needed), c.result);
        EXPECT_EQ(needed, c.needed);
        EXPECT_EQ(GetLastError(), c.lastError);
        const DWORD value = DWORD(buffer[0]) | DWORD(buffer[1]) << 8 | DWORD(buffer[2]) << 16 | DWORD(buffer[3]) << 24;
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(RenPsTest, GetInfoWithoutNeededSizeOrBufferFails)
{
    unsigned char buffer[4] = {};
    SetLastError(0);
    EXPECT_EQ(plugin_->GetInfo(OEMGI_GETSIGNATURE, buffer, 4, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DWORD needed = 0;
    EXPECT_EQ(plugin_->GetInfo(OEMGI_GETSIGNATURE, nullptr, 4, &needed), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 4u);
}

// An object of the core that answers for both interfaces, counting the references it gave out.
class BothInterfaces final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IPrintOemDriverPS) || IsEqualIID(riid, IID_IPrintCoreHelper)) {
            *ppv = this;  // the plug-in only counts references on it
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    long refs = 0;
};

TEST_F(RenPsTest, PublishDriverInterfaceKeepsTheDriverInterfaceThenTheHelperThenNothing)
{
    BothInterfaces core;
    EXPECT_EQ(plugin_->PublishDriverInterface(&core), S_OK);
    EXPECT_NE(plugin_->GetDriverInterface(), nullptr);
    EXPECT_EQ(plugin_->GetCoreHelper(), nullptr);
    EXPECT_EQ(plugin_->PublishDriverInterface(&core), S_OK);
    EXPECT_NE(plugin_->GetCoreHelper(), nullptr);
    EXPECT_EQ(plugin_->PublishDriverInterface(&core), E_FAIL);
    EXPECT_EQ(core.refs, 2);
    EXPECT_EQ(plugin_->PublishDriverInterface(nullptr), E_FAIL);

    EXPECT_EQ(plugin_->DisableDriver(), S_OK);
    EXPECT_EQ(core.refs, 0);
    EXPECT_EQ(plugin_->GetDriverInterface(), nullptr);
    EXPECT_EQ(plugin_->GetCoreHelper(), nullptr);
}

TEST_F(RenPsTest, DestructionReleasesTheDriverInterfaceButNotTheHelper)
{
    BothInterfaces core;
    ASSERT_EQ(plugin_->PublishDriverInterface(&core), S_OK);
    ASSERT_EQ(plugin_->PublishDriverInterface(&core), S_OK);
    EXPECT_EQ(plugin_->Release(), 0u);
    plugin_ = nullptr;
    // The helper's reference is given back by DisableDriver only, as the core always calls it.
    EXPECT_EQ(core.refs, 1);
}

TEST_F(RenPsTest, EnableDriverFillsTheTableOfEighteenHooks)
{
    DRVENABLEDATA ded = {};
    EXPECT_EQ(plugin_->EnableDriver(0, 0, &ded), S_OK);
    EXPECT_EQ(ded.iDriverVersion, 0x10000u);
    ASSERT_EQ(ded.c, 18u);
    const ULONG indices[] = {19, 18, 20, 23, 14, 15, 16, 33, 32, 24, 35, 34, 69, 70, 74, 71, 68, 76};
    for (std::size_t i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ded.pdrvfn[i].iFunc, indices[i]);
        EXPECT_NE(ded.pdrvfn[i].pfn, nullptr);
    }
    EXPECT_EQ(plugin_->EnableDriver(0, 0, nullptr), E_FAIL);
}

TEST_F(RenPsTest, DevModeWithoutAPrinterDoesNothing)
{
    for (HANDLE printer : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        OEMDMPARAM param = {};
        param.hPrinter = printer;
        EXPECT_EQ(plugin_->DevMode(OEMDM_SIZE, &param), S_OK);
        EXPECT_EQ(param.cbBufSize, 0u);
    }
    EXPECT_TRUE(reports_.empty());
}

TEST_F(RenPsTest, DevModeReportsAFailureWithTheDisplayFlagAndAnswersEFail)
{
    EXPECT_EQ(plugin_->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("[display] "), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("RenPs::DevMode"), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("ExceptionInvalidArgumentNullPointer"), std::string::npos) << reports_[0];
}

TEST_F(RenPsTest, GetPdevAdjustmentAnswers)
{
    testfiles::TempFolder state;
    platform::SetStateDirectory(state.String());
    platform::PrinterInstallation printer;
    printer.name = u"Adjusted";
    printer.port = u"FILE:";
    printer.driverName = u"No Such Driver";
    platform::InstallPrinter(printer);
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Adjusted"), &handle, nullptr));

    DevmodeImage devmode;
    DEVOBJ pdev = {};
    pdev.hPrinter = handle;
    pdev.pPublicDM = devmode.Get();
    unsigned char buffer[16] = {};
    BOOL done = TRUE;
    EXPECT_EQ(plugin_->GetPDEVAdjustment(nullptr, PDEV_USE_TRUE_COLOR_TYPE, buffer, 4, &done), E_FAIL);
    DEVOBJ noPrinter = {};
    EXPECT_EQ(plugin_->GetPDEVAdjustment(&noPrinter, PDEV_USE_TRUE_COLOR_TYPE, buffer, 4, &done), E_FAIL);
    DEVOBJ notAPrinter = {};
    notAPrinter.hPrinter = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(plugin_->GetPDEVAdjustment(&notAPrinter, PDEV_HOSTFONT_ENABLED_TYPE, buffer, 4, &done), E_FAIL);
    EXPECT_EQ(plugin_->GetPDEVAdjustment(&pdev, PDEV_HOSTFONT_ENABLED_TYPE, buffer, 4, &done), S_FALSE);
    EXPECT_EQ(plugin_->GetPDEVAdjustment(&pdev, 77, buffer, 4, &done), S_FALSE);
    // Margins need the product's workflow object, which this printer's driver does not bring.
    EXPECT_EQ(plugin_->GetPDEVAdjustment(&pdev, PDEV_ADJUST_PAPER_MARGIN_TYPE, buffer, 16, &done), E_FAIL);

    ClosePrinter(handle);
    platform::SetStateDirectory("");
}

// Whether a call re-targeted the services shows in the data model's interfaces, which a re-target
// detaches.
class MarkerProvider final : public DataModelServicesProvider {
public:
    DataModelFeatureServices* GetFeatureServices() override { return nullptr; }
};

TEST_F(RenPsTest, ApplicationFeatureServicesFollowTheThreadPrinterAndDevmode)
{
    DEVMODEW letter = {};
    letter.dmSize = sizeof(DEVMODEW);
    letter.dmPaperSize = 1;
    DEVMODEW a4 = letter;
    a4.dmPaperSize = 9;
    const HANDLE printer = reinterpret_cast<HANDLE>(0x10);
    const HANDLE otherPrinter = reinterpret_cast<HANDLE>(0x20);
    MarkerProvider marker;

    // What the services read: their settings reader's DEVMODE, as a caller of the services sees it.
    DEVMODEW caller = letter;
    ApplicationFeatureServices* services = plugin_->GetApplicationFeatureServices(printer, &caller);
    ASSERT_NE(services, nullptr);
    auto paperRead = [&] {
        XDevmode* reader = services->GetXDevmode(false);
        return reader != nullptr && reader->GetDevmode() != nullptr ? reader->GetDevmode()->dmPaperSize : -1;
    };
    EXPECT_EQ(paperRead(), 1);

    auto retargetedBy = [&](HANDLE handle, DEVMODEW* devmode) {
        services->SetDataModelInterfaces(nullptr, nullptr, nullptr, &marker);
        EXPECT_EQ(plugin_->GetApplicationFeatureServices(handle, devmode), services);
        return services->GetServicesProvider() == nullptr;
    };
    EXPECT_FALSE(retargetedBy(printer, &caller)) << "same thread, printer and DEVMODE";
    DEVMODEW elsewhere = letter;
    EXPECT_FALSE(retargetedBy(printer, &elsewhere)) << "the same DEVMODE at another address";

    // Another job's DEVMODE at the address of the last one (a per-call copy often lands there).
    caller = a4;
    EXPECT_TRUE(retargetedBy(printer, &caller));
    EXPECT_EQ(paperRead(), 9) << "the services read the new job's DEVMODE";

    // The caller's DEVMODE may be gone after the call: the services never read it again.
    {
        DEVMODEW transient = letter;
        EXPECT_TRUE(retargetedBy(printer, &transient));
        transient.dmPaperSize = 5;
    }
    EXPECT_EQ(paperRead(), 1);

    EXPECT_TRUE(retargetedBy(otherPrinter, &letter));
    EXPECT_EQ(services->GetPrinterHandle(), otherPrinter);

    bool fromThread = false;
    std::thread other([&] { fromThread = retargetedBy(otherPrinter, &letter); });
    other.join();
    EXPECT_TRUE(fromThread) << "another thread re-targets even with the same arguments";
    EXPECT_TRUE(retargetedBy(otherPrinter, &letter)) << "and so does coming back";
    EXPECT_FALSE(retargetedBy(otherPrinter, &letter));
}

TEST_F(RenPsTest, ApplicationFeatureServicesAreMadeForTheThreadThatFirstAsks)
{
    DevmodeImage devmode;
    const HANDLE printer = reinterpret_cast<HANDLE>(0x10);
    MarkerProvider marker;
    bool retargeted = true;
    std::thread other([&] {
        ApplicationFeatureServices* services = plugin_->GetApplicationFeatureServices(printer, devmode.Get());
        services->SetDataModelInterfaces(nullptr, nullptr, nullptr, &marker);
        plugin_->GetApplicationFeatureServices(printer, devmode.Get());
        retargeted = services->GetServicesProvider() == nullptr;
    });
    other.join();
    EXPECT_FALSE(retargeted);
}

TEST_F(RenPsTest, QueryInterfaceHandsOutOnlyThePluginInterfaces)
{
    for (const IID& iid : {IID_IUnknown, IID_IPrintOemPS, IID_IPrintOemPS2}) {
        void* object = nullptr;
        ASSERT_EQ(plugin_->QueryInterface(iid, &object), S_OK);
        EXPECT_EQ(object, static_cast<IPrintOemPS2*>(plugin_));
        plugin_->Release();
    }
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(plugin_->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(RenPsTest, LiveObjectCountFollowsConstructionAndDestruction)
{
    const LONG before = Module::LiveObjectCount();
    RenPs* another = new RenPs;
    EXPECT_EQ(Module::LiveObjectCount(), before + 1);
    EXPECT_EQ(another->Release(), 0u);
    EXPECT_EQ(Module::LiveObjectCount(), before);
}

}  // namespace
