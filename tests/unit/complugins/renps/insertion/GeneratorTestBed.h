// GeneratorTestBed: one printer of the simulated spooler with its product data and workflow
// library, the job's DEVMODE made through the plug-in's own DEVMODE requests with the job's
// settings written into it, and the PDEV as EnablePDEV builds it. A generation runs either through
// RenPs::Command (Play) or, for the cases that need a user name or services of the test's own,
// step by step in Command's order (Generate); both leave the records in the PDEV's queue, and
// QueuedStream hands them out as Command writes them.
#pragma once

#include "TestFiles.h"

#include "appservices/ApplicationFeatureServices.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsFeatureManager.h"
#include "renps/frame/RenPs.h"
#include "renps/frame/XOemPdevPs.h"
#include "renps/insertion/TPSInsertionCode.h"
#include "renps/queue/InsertionQueue.h"
#include "workflow/WorkflowObject.h"

#include "host/CoreDevmode.h"
#include "host/CoreDriver.h"

#include "platform/Spooler.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/TalvoException.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace printer {
struct RunResult;
}

class GeneratorTestBed {
public:
    // The product a printer of the bed is; its product data is written from these.
    struct Product {
        std::string id = "PM84";
        int family = DataModelIds::VAL_CONTROLLER_FAMILY_CORVALEN;
        bool tcpt = false;
        bool foreignApi = false;
        std::string color = "Color";
        // JSON of the "commands" array's elements, or empty.
        std::string commands;
        // The "TCPT_SUPPORT" info (the print-ticket level); empty: "1.0" with tcpt, else "0.0".
        std::string tcptLevel;
        // The driver's capability word ("XDriverCapability"): the PostScript driver (kind 0x200) on
        // the PostScript core (core 0x2), as the plug-in is always loaded by.
        std::uint64_t capability = 0x202;
    };

    // Services over the job's DEVMODE whose trays answer from the test's tables.
    class TrayServices : public ApplicationFeatureServices {
    public:
        using ApplicationFeatureServices::ApplicationFeatureServices;
        std::map<int, int> trayOfBin;        // GetTrayValueId
        std::map<int, int> mediaTypeOfTray;  // GetTrayMediaTypeEnum (else VAL_UNSPECIFIED)
        std::map<int, int> binOfTray;        // GetMsTrayId (else 0)
        ValueId GetTrayValueId(int bin) override;
        DataModelIds::tagValueEnum GetTrayMediaTypeEnum(const ValueId& tray) override;
        int GetMsTrayId(const ValueId& tray, bool skipLoaded) override;
    };

    GeneratorTestBed();
    ~GeneratorTestBed();
    GeneratorTestBed(const GeneratorTestBed&) = delete;
    GeneratorTestBed& operator=(const GeneratorTestBed&) = delete;

    // Installs a printer of the product, with printer data (the workflow library's answers, device
    // settings) and a separator page file, and builds the job's DEVMODE and the PDEV for it.
    void Install(const Product& product, const std::vector<platform::PrinterDataValue>& printerData = {},
                 const std::u16string& separatorFile = u"");
    // Installs an example printer definition (examples/printers/<name>) in its place.
    void InstallExample(const std::string& name);
    // The printer's device settings, stored as its printer data.
    void SetDeviceSettings(const AttributeBytesIndexedList& settings);
    // Printer data the workflow library reads ("WorkflowConfiguredTray" ...).
    void SetPrinterDword(const std::u16string& name, DWORD value);

    // The DEVMODE's duplex (DMDUP_SIMPLEX ...), before the settings are written.
    void SetDuplex(short duplex);
    // Writes the job's settings into the DEVMODE and stores it in the PDEV.
    void SetSettings(const AttributeBytesIndexedList& settings);
    // The job's settings as the DEVMODE now holds them.
    AttributeBytesIndexedList ReadSettings();

    // Command at the points of a job's header and end, with a document between: the bytes the
    // printer gets.
    std::string Play();
    // A whole document as the core driver writes it (its header comments, prolog, set-up with an A4
    // page size, the pages in 600-dpi coordinates, each in its own save, and the trailer), with
    // Command at every injection point between: the bytes the printer gets.
    std::string PlayDocument(int pages);
    // A generation in Command's order with the user name given; services (may be null) go to the
    // generator and the settings accessor. inspect sees the generator before it goes.
    void Generate(const CXString& userName, ApplicationFeatureServices* services = nullptr,
                  const std::function<void(TPSInsertionCode&)>& inspect = {});
    // The queue's records as Command writes them: the PJL part, the stream's start, the Adobe line,
    // a document, the stream's end. The queue is left as it was.
    std::string QueuedStream();
    // A settings reader and accessor over the job's DEVMODE (services may be null).
    std::unique_ptr<XDevmode> Reader();
    std::unique_ptr<MsFeatureManager> Accessor(XDevmode& reader, ApplicationFeatureServices* services = nullptr);
    // Services over the job's DEVMODE with the workflow library's product data.
    std::unique_ptr<TrayServices> MakeTrayServices();

    HANDLE Printer() const { return printer_; }
    XOemPdevPs& Pdev() { return *pdev_; }
    InsertionQueue& Queue() { return pdev_->GetInsertionQueue(); }
    RenPs& Plugin() { return *plugin_; }
    WorkflowObject& Workflow() { return workflow_; }
    std::vector<std::uint8_t>& Devmode() { return devmode_; }
    const std::vector<std::string>& Reports() const { return reports_; }
    const testfiles::TempFolder& State() const { return state_; }

    // The body the core driver writes between the header and the end of the stream.
    static const std::string kDocument;

private:
    void BuildDevmodeAndPdev(const std::u16string& printerName, host::CoreFeatureTable coreFeatures);
    void StoreDevmode();
    static void CollectReport(const CXString& report, bool display);

    testfiles::TempFolder state_{"renps-generator"};
    std::u16string printerName_;
    HANDLE printer_ = nullptr;
    RenPs* plugin_ = nullptr;
    std::vector<std::uint8_t> devmode_;
    host::CoreDriverPS spool_;
    std::unique_ptr<host::CoreHelper> helper_;  // the core's settings by keyword, published to the plug-in
    std::unique_ptr<XOemPdevPs> pdev_;
    DEVOBJ pdevobj_{};
    WorkflowObject workflow_;
    std::vector<std::string> reports_;
    TalvoException::MessageSink oldSink_ = nullptr;
    static GeneratorTestBed* current_;
};

// The lines of a text, each with its line end.
std::vector<std::string> LinesOf(const std::string& text);

// Expects each text in the stream's set-up, between "%%BeginSetup" and "%%EndSetup".
void ExpectEachInSetup(const std::string& stream, const std::vector<std::string>& texts);
// A collection of options, feature by feature, for a case's settings.
AttributeBytesIndexedList Collection(std::initializer_list<std::pair<std::int32_t, std::int32_t>> options);
// The values as the feature's indexed collection of options.
void Options(AttributeBytesIndexedList& settings, std::int32_t feature, std::vector<std::int32_t> values);
// The value the job last asked the page device for under key; empty when never.
std::string LastRequest(const printer::RunResult& run, const std::string& key);
