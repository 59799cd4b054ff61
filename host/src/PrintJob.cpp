#include "host/PrintJob.h"

#include "host/CoreFeatures.h"
#include "host/PrinterInstaller.h"

#include <chrono>

namespace host {

JobResult PlayDocument(DeviceContext& dc, const DocumentSource& document, DocumentStart start,
                       const std::function<void(int page)>& beforePage)
{
    const auto began = std::chrono::steady_clock::now();
    if (start.name.empty())
        start.name = document.Name();
    const int pages = document.PageCount(dc.Geometry());
    if (start.pageCount == 0)
        start.pageCount = static_cast<DWORD>(pages);
    JobResult result;
    result.jobId = dc.StartDoc(start);
    for (int page = 1; page <= pages && !dc.Aborted(); ++page) {
        if (beforePage)
            beforePage(page);
        if (dc.Aborted())
            break;
        dc.StartPage();
        // Laid out for the page the device has now: a ResetDC may have changed it.
        for (const DrawCall& call : document.PageAt(page - 1, dc.Geometry()).calls) {
            if (dc.Aborted())
                break;
            dc.Draw(call);
        }
        dc.EndPage();
    }
    result.pages = dc.Pages();
    if (dc.Aborted()) {
        result.aborted = true;
        result.abortReason = dc.AbortReason();
        dc.AbortDoc();
    } else {
        dc.EndDoc();
        result.aborted = dc.Aborted();
        result.abortReason = dc.AbortReason();
        result.diverted = dc.Diverted();
        if (const std::optional<JobInformation> job = spooler::Job(dc.Printer(), result.jobId))
            result.bytes = job->size;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

BareJob PrepareBareJob(const std::string& definitionFolder)
{
    const CoreDevmode core(CoreFeaturesOfDefinition(definitionFolder));
    const PrinterInstaller::Installed installed = PrinterInstaller::Install(definitionFolder);
    return {installed.printerName, core.NewDevmode(installed.printerName)};
}

}  // namespace host
