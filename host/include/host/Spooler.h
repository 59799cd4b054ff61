// The simulated core's front to the spooler: a printer handle held for a device context, and the
// spooler's view of a job (levels 1 and 2 of GetJobW, its data file). Failures throw HostError with
// the spooler's error code.
#pragma once

#include "platform/Spooler.h"

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// An open printer handle, closed with the object.
class PrinterHandle {
public:
    // Opens the installed printer of that name; throws HostError when the spooler refuses.
    explicit PrinterHandle(const std::u16string& name);
    ~PrinterHandle();
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;

    HANDLE Get() const { return handle_; }
    const std::u16string& Name() const { return name_; }

private:
    std::u16string name_;
    HANDLE handle_ = nullptr;
};

// What the spooler says of a job.
struct JobInformation {
    DWORD jobId = 0;
    std::u16string document;
    std::u16string user;
    DWORD status = 0;
    DWORD totalPages = 0;
    DWORD pagesPrinted = 0;
    DWORD size = 0;  // the bytes of its data so far
    std::u16string parameters;
};

namespace spooler {

// Starts a RAW document on the handle and answers its job id.
DWORD StartDocument(HANDLE printer, const std::u16string& documentName);
void EndDocument(HANDLE printer);
void AbortDocument(HANDLE printer);
// Levels 1 and 2 of GetJobW; nullopt when the printer has no such job.
std::optional<JobInformation> Job(HANDLE printer, DWORD jobId);
// Changes a job's client parameters and page counts (what an application or the spooler sets).
void UpdateJob(DWORD jobId, const platform::JobUpdate& update);
// Cancels the job as a user does in the print queue.
void CancelJob(HANDLE printer, DWORD jobId);
// Removes a finished job and its data.
void DeleteJob(HANDLE printer, DWORD jobId);
// The POSIX path of the job's data file (the printer stream).
std::string DataFile(DWORD jobId);
// The whole printer stream of a job.
std::string ReadData(DWORD jobId);

}  // namespace spooler

}  // namespace host
