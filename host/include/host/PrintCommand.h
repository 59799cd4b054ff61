// PrintCommand: what renps-print does to print a document. It installs the printer definition,
// sets up the plug-in, builds the job's DEVMODE from the settings, prints the document through the
// simulated core driver, writes the printer stream (to a temporary file beside the output, renamed
// into place once the job has printed, so that a failed job leaves no half-written output) and, on
// request, renders each page with the printer harness (renps-printer, beside renps-print).
#pragma once

#include "host/DeviceContext.h"
#include "host/PrintJob.h"
#include "host/Trace.h"

#include <functional>
#include <ostream>
#include <string>

namespace host {

// The job was aborted: the plug-in or the spooler refused its output.
class JobAborted : public HostError {
public:
    using HostError::HostError;
};

// The pages could not be rendered.
class PreviewFailed : public HostError {
public:
    using HostError::HostError;
};

struct PrintRequest {
    std::string pluginPath;
    std::string printerDefinition;
    std::string settingsFile;   // empty: the plug-in's default settings
    std::string document;       // a text file; "-" standard input; empty when samplePages is given
    int samplePages = 0;        // the sample job's pages
    std::string output = "-";   // the printer stream's file; "-" standard output
    std::string previewFolder;  // empty: no preview
    DeviceOptions device;
};

struct PrintOutcome {
    JobResult job;
    int previewPages = 0;
};

class PrintCommand {
public:
    // progress, when given, is told each page as it starts (page, pages).
    using Progress = std::function<void(int page, int pages)>;

    // Prints the request; the stream goes to standardOutput when the output is "-". Throws
    // InputError for inputs that cannot be used (checked before anything is installed where it can
    // be), JobAborted, PreviewFailed, and HostError for a plug-in that answers a step wrongly.
    static PrintOutcome Run(const PrintRequest& request, Trace& trace, std::ostream& standardOutput,
                            const Progress& progress = {});

    // The one-line summary: "3 pages, 45210 bytes, 0.08 s, direct".
    static std::string Summary(const PrintOutcome& outcome);

    // The harness program beside the running one.
    static std::string PrinterHarnessPath();
};

}  // namespace host
