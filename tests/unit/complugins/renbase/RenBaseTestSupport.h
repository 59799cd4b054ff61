// What the write-path and job-identity tests share: a fresh state folder with printers of the
// simulated spooler (each with its product data, its workflow library answering as the test asks,
// its capability bits and its configuration), spooler jobs whose printer stream can be read back,
// the job's DEVMODE with its settings, the trace switch and the reports of the failure convention.
#pragma once

#include "DevmodeImage.h"
#include "TestFiles.h"

#include "platform/WinTypes.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/CXString.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace renbasetest {

// How a test printer is installed.
struct PrinterSetup {
    bool workflowLibrary = true;                // the driver lists t2wftuQK.dll
    DWORD workflowType = 1;                     // 2: the spooling workflow mode
    HRESULT handleSpoolFile = E_NOTIMPL;        // the library's answer to HandleSpoolFile
    std::uint64_t capability = 0;               // printer data "XDriverCapability"
    AttributeBytesIndexedList configuration{};  // the printer's device settings
};

class JobPrinters {
public:
    JobPrinters();
    ~JobPrinters();
    JobPrinters(const JobPrinters&) = delete;
    JobPrinters& operator=(const JobPrinters&) = delete;

    // Installs a printer (and a driver of its own) and answers an open handle, closed at the end.
    HANDLE Add(const std::u16string& name, const PrinterSetup& setup = {});
    // Starts a spooler job on the printer, as the host does before the first WritePrinter.
    static DWORD StartJob(HANDLE printer, const std::u16string& document);
    // What reached the printer in the job so far.
    static std::string PrinterStream(DWORD jobId);

    std::filesystem::path StateFolder() const { return state_.Path(); }
    // The temporary spool folder of the diverted jobs.
    std::filesystem::path SpoolFolder() const { return state_.Path() / "temp" / "Talvo" / "TempSpoolDir"; }

private:
    testfiles::TempFolder state_{"renps-renbase"};
    std::vector<HANDLE> handles_;
};

// A file as the Windows path the platform speaks, and back.
CXString WindowsPath(const std::filesystem::path& path);
std::filesystem::path PosixPath(const CXString& path);

std::optional<std::string> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The job's DEVMODE as the user interface leaves it: the settings in entry 1 and, when given, the
// user name in the property bag.
DevmodeImage JobDevmode(const AttributeBytesIndexedList& settings = {},
                        const std::optional<std::u16string>& userName = std::nullopt);

// Switches the trace category on (machine-wide registry value under the driver's logging key).
void SwitchLoggingOn(const char16_t* category);
// The trace file's text; empty when there is none.
std::string TraceLog(const JobPrinters& printers, const std::string& name);

// Collects what the failure convention reports, for the collector's life.
class Reports {
public:
    Reports();
    ~Reports();
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    const std::vector<std::string>& All() const;
    // The reports so far in one text, for failure messages and searches.
    std::string Text() const;
};

}  // namespace renbasetest
