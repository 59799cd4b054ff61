#include "ModulePdevTest.h"

#include "host/CoreDevmode.h"
#include "host/JobDevmode.h"
#include "host/PrinterInstaller.h"

#include "platform/Spooler.h"
#include "platform/State.h"

void ModulePdevTest::EnablePdev(const std::string& printer, PFN_DrvEscape coreEscape)
{
    platform::SetStateDirectory(state_.String());
    session_.Load();
    session_.CreatePlugin();
    session_.QueryInfo();
    session_.PublishInterfaces();
    session_.EnableDriver();
    for (const DRVFN& hook : session_.Hooks()) {
        if (hook.iFunc == INDEX_DrvEscape)
            escape_ = reinterpret_cast<PFN_DrvEscape>(reinterpret_cast<void (*)()>(hook.pfn));
    }
    ASSERT_NE(escape_, nullptr);

    const host::PrinterInstaller::Installed installed =
        host::PrinterInstaller::Install(std::string(RENPS_SOURCE_DIR "/examples/printers/") + printer);
    std::u16string name = installed.printerName;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
    host::JobDevmode job(*session_.Plugin(), printer_, host::CoreDevmode(host::CoreDevmode::PostScriptCoreFeatures()),
                         name);
    devmode_ = job.Bytes();
    pdevobj_.dwSize = sizeof(DEVOBJ);
    pdevobj_.hPrinter = printer_;
    pdevobj_.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode_.data());
    surface_.dhpdev = &pdevobj_;
    core_ = {{INDEX_DrvEscape, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(coreEscape))}};
    DRVENABLEDATA table = {0x10000, static_cast<ULONG>(core_.size()), core_.data()};
    GDIINFO gdiInfo{};
    DEVINFO devInfo{};
    PDEVOEM devOem = nullptr;
    ASSERT_EQ(session_.Plugin()->EnablePDEV(&pdevobj_, name.data(), 0, nullptr, sizeof gdiInfo, &gdiInfo,
                                            sizeof devInfo, &devInfo, &table, &devOem),
              S_OK);
    pdevobj_.pdevOEM = devOem;
}

void ModulePdevTest::TearDown()
{
    if (pdevobj_.pdevOEM != nullptr) {
        EXPECT_EQ(session_.Plugin()->DisablePDEV(&pdevobj_), S_OK);
    }
    session_.DisableDriver();
    session_.ReleasePlugin();
    session_.Unload();
    if (printer_ != nullptr)
        ClosePrinter(printer_);
    platform::SetStateDirectory("");
}
