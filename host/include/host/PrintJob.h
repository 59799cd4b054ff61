// Printing a document through a device context, as an application does: StartDoc, each page
// (StartPage, its drawing calls, EndPage), EndDoc; and what came of it.
#pragma once

#include "host/DeviceContext.h"
#include "host/Document.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct JobResult {
    DWORD jobId = 0;
    int pages = 0;
    std::uint64_t bytes = 0;  // the printer stream: what the spooler holds for the job
    bool diverted = false;    // spooled to a file first, reaching the spooler at its end
    bool aborted = false;     // the output failed and the document was aborted
    std::string abortReason;
    double seconds = 0;       // from StartDoc to the end of the document
};

// Plays the document on the device context. beforePage(n), when given, runs before page n (from 1)
// once the document has started (escapes, a ResetDC, a cancel in the queue); a failed output ends the
// document with AbortDoc. The document's name is the start's unless that is empty, else its own.
JobResult PlayDocument(DeviceContext& dc, const DocumentSource& document, DocumentStart start = {},
                       const std::function<void(int page)>& beforePage = {});

// A printer installed for the core alone: the printer definition's printer in the spooler and a
// DEVMODE of the core (no plug-in part).
struct BareJob {
    std::u16string printerName;
    std::vector<std::uint8_t> devmode;
};
BareJob PrepareBareJob(const std::string& definitionFolder);

}  // namespace host
