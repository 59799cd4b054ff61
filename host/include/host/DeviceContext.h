// DeviceContext: one printer device context as an application holds it, with the simulated
// PostScript core driver's PDEV behind it and GDI's routing of every DDI call: to the plug-in's hook
// where its EnableDriver table names the function, else straight to the core's own function. The
// plug-in's hooks call the core's functions, which the core handed it at EnablePDEV.
//
// Creating it plays the PDEV's creation (the WritePrinter support probe, EnablePDEV with the core's
// 18 DDI functions, a realistic DEVINFO and GDIINFO, GetPDEVAdjustment); the document calls play
// StartDoc (with a spooler job), the pages (DrvStartPage with the document header at the first page
// and the page header, each injection point through the plug-in's Command, the drawing calls,
// DrvSendPage), EndDoc with the trailer; ResetDC plays the platform's order (EnablePDEV new,
// ResetPDEV old to new, DisablePDEV old, StartDoc with job id 0 inside a document).
//
// Every answer the core relies on is checked; a wrong one throws HostError naming the call. The
// core's own functions never throw into the plug-in: what goes wrong inside them is kept and thrown
// once the plug-in's hook has returned. A failed output (a write the plug-in or the spooler refused,
// a job cancelled in the queue) aborts the document instead: Aborted() says so, and the caller ends
// the document with AbortDoc.
#pragma once

#include "host/CoreOutput.h"
#include "host/Drawing.h"
#include "host/DriverSession.h"
#include "host/Paper.h"
#include "host/Spooler.h"

#include "platform/Ddi.h"
#include "platform/PrintOem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

// When the core writes the document header (the "header timing" knob).
enum class HeaderTiming { FirstStartPage, StartDoc };
// Where the job runs, as the plug-in's DriverLoadedContext sees it: the spooler (EMF playback) or
// the application. ByRaw: the application when EnablePDEV chose GCAPS_DONTJOURNAL, else the spooler.
enum class RunContext { ByRaw, Application, Spooler };

// Bézier curves, wide lines, alternate and winding fills: what a PostScript core reports.
constexpr FLONG kCoreGraphicsCaps = 0x0000000F;

// The knobs of the simulated core, each with the platform's usual behaviour as its default.
struct DeviceOptions {
    HeaderTiming headerTiming = HeaderTiming::FirstStartPage;
    std::size_t outputBlock = 0;        // 0: pass-through; else buffered in blocks of this size
    bool pdevAdjustments = true;        // GetPDEVAdjustment right after EnablePDEV
    bool defaultsSection = true;        // %%BeginDefaults / %%EndDefaults in the header
    bool pageSave = true;               // save and restore around each page (VMSAVE, VMRESTORE)
    bool pageBoundingBox = true;        // %%PageBoundingBox (PAGEBBOX)
    RunContext context = RunContext::ByRaw;
    bool pluginPerPdev = false;         // one plug-in object per PDEV instead of one per driver
    FLONG graphicsCaps = kCoreGraphicsCaps;
    ULONG deviceFonts = 35;             // DEVINFO's cFonts before the plug-in looks at it
    bool traceWrites = false;           // one trace line per WritePrinter block
};

// What the application says of a document when it starts it.
struct DocumentStart {
    std::u16string name;
    std::u16string clientParameters;  // the job's client job data ("S42=...;L11=1"); empty: none
    DWORD pageCount = 0;              // known in advance in the spooler (EMF playback); 0: not
};

class CorePdev;

class DeviceContext {
public:
    // CreateDC on the installed printer of that name with the DEVMODE (public part, the core's
    // part and, with a plug-in, the plug-in's part after it). The session is set up already.
    DeviceContext(DriverSession& session, const std::u16string& printerName, std::vector<std::uint8_t> devmode,
                  DeviceOptions options = {});
    // DeleteDC without checks (Close checks).
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // DeleteDC: an open document is aborted, then DisablePDEV.
    void Close();

    // StartDoc: a spooler job, its client data, then DrvStartDoc with the job id. Answers the job id.
    DWORD StartDoc(const DocumentStart& document);
    void StartPage();
    void Draw(const DrawCall& call);
    // EndPage: DrvSendPage.
    void EndPage();
    // EndDoc: DrvEndDoc, then the spooler's end of the document.
    void EndDoc();
    // AbortDoc: DrvEndDoc with ED_ABORTDOC, then the spooler deletes the job.
    void AbortDoc();
    // ExtEscape through the DDI; answers what the escape answered.
    ULONG Escape(ULONG code, const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>* output = nullptr);
    // OEMESC_SET_PROPERTY: a client sets a PDEV property (key, bytes); answers the escape's value.
    ULONG SetProperty(std::int32_t key, const std::vector<std::uint8_t>& bytes);
    ULONG SetProperty(std::int32_t key, std::int32_t value);
    // A text property: UTF-16, little-endian, with its terminating zero.
    ULONG SetProperty(std::int32_t key, const std::u16string& text);
    // OEMESC_GET_PROPERTY_SIZE, then OEMESC_GET_PROPERTY_BYTES: a PDEV property's bytes as a client
    // reads them; nullopt when the plug-in answers that it has none.
    std::optional<std::vector<std::uint8_t>> GetProperty(std::int32_t key);
    // ResetDC with a new DEVMODE, inside a document or between documents.
    void ResetDC(std::vector<std::uint8_t> devmode);
    // The user cancels the current job in the print queue.
    void CancelJob();

    // The output failed during a document; the reason.
    bool Aborted() const;
    std::string AbortReason() const;
    bool InDocument() const { return inDocument_; }
    DWORD JobId() const { return jobId_; }
    // Pages started in the current (or last) document.
    int Pages() const { return pages_; }
    // Whether the last ended document reached the spooler only at its end (the plug-in spooled it to
    // a file first): the core had delivered blocks before its trailer and the spooler had none. A
    // buffered output whose block is larger than all before the trailer cannot tell.
    bool Diverted() const { return diverted_; }
    // Whether blocks go through the plug-in's WritePrinter (it answered the support probe).
    bool WritesThroughPlugin() const;
    // EnablePDEV chose GCAPS_DONTJOURNAL.
    bool Raw() const;
    const DEVINFO& DevInfo() const;
    const GDIINFO& GdiInfo() const;
    const PageGeometry& Geometry() const;
    // The current PDEV's DEVMODE (the plug-in and the core helper may have changed it).
    const std::vector<std::uint8_t>& Devmode() const;
    DEVOBJ* Devobj();
    HANDLE Printer() const { return printer_.Get(); }
    CoreOutput& Output() { return output_; }
    const DeviceOptions& Options() const { return options_; }

private:
    friend class CorePdev;
    struct Injection {
        DWORD point;
        WORD page;  // 0: every page
        std::string text;
    };

    std::unique_ptr<CorePdev> EnablePdev(std::vector<std::uint8_t> devmode);
    void DisablePdev(std::unique_ptr<CorePdev> pdev, bool checked);
    void AdjustPdev(CorePdev& pdev);
    void ApplyContext(const CorePdev& pdev);
    void SetTargetTo(CorePdev& pdev);
    // Routes one DDI call and checks the hook's answer; report names the call.
    void CheckDdi(const std::string& call, BOOL result, std::size_t coreCallsBefore, std::size_t coreCallsAfter);
    void ThrowPendingFault();
    void Abort(const std::string& reason);
    void UpdateSpoolerPages();

    DriverSession& session_;
    DeviceOptions options_;
    Trace& trace_;
    PrinterHandle printer_;
    CoreOutput output_;
    std::unique_ptr<CorePdev> pdev_;

    // The document, as the core keeps it across ResetDC.
    bool inDocument_ = false;
    bool headerWritten_ = false;
    bool aborted_ = false;
    std::string abortReason_;
    DWORD jobId_ = 0;
    std::u16string documentName_;
    DWORD expectedPages_ = 0;
    int pages_ = 0;
    bool pageOpen_ = false;
    bool diverted_ = false;
    std::uint64_t deliveredBeforeTrailer_ = 0;
    std::optional<PageGeometry> documentGeometry_;  // the paper of the document's set-up
    std::vector<Injection> injections_;             // POSTSCRIPT_INJECTION text of the application
    std::string fault_;                             // a fault inside the core's functions, thrown later
    bool countsContext_ = false;                    // this device context sets the run context
};

}  // namespace host
