// The test bed of the PDEV methods and the hooks: a printer of the simulated spooler with its
// product data and workflow library, the job's DEVMODE made through the plug-in's own DEVMODE
// requests with the settings a test gives, a core driver whose 18 DDI functions record their calls,
// and a PDEV enabled through RenPs::EnablePDEV over all of it.
#pragma once

#include "renps/frame/RenPs.h"
#include "renps/frame/XOemPdevPs.h"

#include "TestFiles.h"

#include "host/CoreDriver.h"

#include "platform/Ddi.h"
#include "platform/Spooler.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/CXString.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The product and printer a test prints to.
struct TestProduct {
    int family = 8430;
    bool driverCollation = false;  // the product lets the driver collate
    bool deviceFonts = true;
    bool workflowLibrary = true;
    int workflowType = 1;
    std::optional<int> collationSupport;  // item 270 of the printer's device settings
};

// The job's settings.
struct TestJob {
    AttributeBytesIndexedList docProp;  // the data-model settings
    std::u16string application;         // DMBAG_APPLICATION_NAME; empty: none
    std::u16string userName;            // DMBAG_USER_NAME; empty: none
    short copies = 1;
    bool withSettings = true;  // false: no settings entry at all
};

// The core driver's own DDI functions: each records its name and answers `answer`; a test may hang
// an action on a call (it runs before the answer).
class FakeCore {
public:
    FakeCore();
    ~FakeCore();

    // The table handed to EnablePDEV, without the rows of the indices left out.
    DRVENABLEDATA* Table(const std::vector<ULONG>& leftOut = {});

    // The arguments of one call of the core's DrvEscape.
    struct EscapeCall {
        ULONG code;
        ULONG inSize;
        const void* in;
        ULONG outSize;
        void* out;
    };

    std::vector<std::string> calls;
    std::vector<EscapeCall> escapes;
    BOOL answer = TRUE;
    ULONG escapeAnswer = 7;
    std::function<void(const std::string& call, SURFOBJ* surface)> onCall;

    static FakeCore* Current();

private:
    std::vector<DRVFN> functions_;
    DRVENABLEDATA table_{};
};

class HookTestBed : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs the printer and its driver (a new printer name at each call).
    void InstallPrinter(const TestProduct& product = {});
    // A new plug-in object, with no PDEV and no printer: its workflow object serves one printer only.
    void Restart();
    // The job's DEVMODE, with its settings.
    void MakeDevmode(const TestJob& job = {});
    DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }
    // Sets a DEVMODE feature as the user interface does (through a feature manager over it).
    void SetMsOption(int type, int value);
    void SetMsInteger(int type, int value);
    int GetMsOption(int type);
    int GetMsInteger(int type);

    // EnablePDEV over the PDEVOBJ; on S_OK the PDEVOBJ holds the new PDEV.
    HRESULT Enable(const std::vector<ULONG>& leftOut = {});
    // Printer, DEVMODE and PDEV in one, asserting that the PDEV was enabled.
    void Start(const TestProduct& product = {}, const TestJob& job = {});
    XOemPdevPs& Pdev() { return *GetOemPdev(&pdevobj_); }

    // What reached the core driver's DrvWriteSpoolBuf since the last look.
    std::string Spooled();
    // A spooler job on the printer, with the client's parameter list when given; answers its id.
    DWORD StartSpoolerJob(const std::u16string& parameters = u"");

    testfiles::TempFolder state_{"renps-hooks"};
    std::filesystem::path driverFolder_;
    std::u16string printerName_;
    int printers_ = 0;
    HANDLE printer_ = nullptr;
    HANDLE jobPrinter_ = nullptr;  // the handle a spooler job is open on
    std::vector<std::uint8_t> devmode_;
    host::CoreDriverPS spool_;
    std::size_t seen_ = 0;
    FakeCore core_;
    DEVOBJ pdevobj_{};
    SURFOBJ surface_{};
    GDIINFO gdiInfo_{};
    DEVINFO devInfo_{};
    PDEVOEM devOem_ = nullptr;
    RenPs* plugin_ = nullptr;
    std::vector<std::string> reports_;
    TalvoException::MessageSink oldSink_ = nullptr;
};

// The graphics capabilities a PostScript core announces (any bit but GCAPS_DONTJOURNAL).
constexpr FLONG kCoreGraphicsCaps = 0x00000001 | 0x00000040;
// The fonts a core announces before the plug-in turns device fonts off.
constexpr ULONG kCoreFonts = 35;
