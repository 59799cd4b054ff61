#include "host/Spooler.h"

#include "host/OutsideInput.h"
#include "host/PluginModule.h"
#include "SpoolerRecords.h"

#include "t2util/CXString.h"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <vector>

namespace host {

namespace {

// JOB_INFO_2W as GetJobW lays it out in the buffer.
constexpr std::size_t kJobId = 0;
constexpr std::size_t kJobUser = 24;
constexpr std::size_t kJobDocument = 32;
constexpr std::size_t kJobParameters = 64;
constexpr std::size_t kJobStatus = 104;
constexpr std::size_t kJobTotalPages = 124;
constexpr std::size_t kJobSize = 128;
constexpr std::size_t kJobPagesPrinted = 152;
static_assert(offsetof(JOB_INFO_2W, JobId) == kJobId);
static_assert(offsetof(JOB_INFO_2W, pUserName) == kJobUser);
static_assert(offsetof(JOB_INFO_2W, pDocument) == kJobDocument);
static_assert(offsetof(JOB_INFO_2W, pParameters) == kJobParameters);
static_assert(offsetof(JOB_INFO_2W, Status) == kJobStatus);
static_assert(offsetof(JOB_INFO_2W, TotalPages) == kJobTotalPages);
static_assert(offsetof(JOB_INFO_2W, Size) == kJobSize);
static_assert(offsetof(JOB_INFO_2W, PagesPrinted) == kJobPagesPrinted);

std::string Utf8(const std::u16string& text)
{
    return CXString(text).ToUtf8();
}

[[noreturn]] void Refused(const std::string& what)
{
    throw HostError("the spooler refused " + what + " (error " + std::to_string(GetLastError()) + ")");
}

}  // namespace

PrinterHandle::PrinterHandle(const std::u16string& name) : name_(name)
{
    std::u16string opened = name;
    if (!OpenPrinterW(opened.data(), &handle_, nullptr))
        throw HostError("the printer " + Quoted(Utf8(name)) + " cannot be opened (error " +
                        std::to_string(GetLastError()) + ")");
}

PrinterHandle::~PrinterHandle()
{
    if (handle_ != nullptr)
        ClosePrinter(handle_);
}

namespace spooler {

DWORD StartDocument(HANDLE printer, const std::u16string& documentName)
{
    std::u16string name = documentName;
    std::u16string datatype = u"RAW";
    DOC_INFO_1W info{name.data(), nullptr, datatype.data()};
    const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    if (job == 0)
        Refused("to start the document " + Quoted(Utf8(documentName)));
    return job;
}

void EndDocument(HANDLE printer)
{
    if (!EndDocPrinter(printer))
        Refused("to end the document");
}

void AbortDocument(HANDLE printer)
{
    if (!AbortPrinter(printer))
        Refused("to abort the document");
}

std::optional<JobInformation> Job(HANDLE printer, DWORD jobId)
{
    DWORD needed = 0;
    GetJobW(printer, jobId, 2, nullptr, 0, &needed);
    if (needed == 0)
        return std::nullopt;
    std::vector<std::uint8_t> buffer(needed);
    if (!GetJobW(printer, jobId, 2, buffer.data(), needed, &needed))
        return std::nullopt;
    JobInformation job;
    job.jobId = records::Dword(buffer, kJobId);
    job.document = records::Text(buffer, kJobDocument).value_or(u"");
    job.user = records::Text(buffer, kJobUser).value_or(u"");
    job.parameters = records::Text(buffer, kJobParameters).value_or(u"");
    job.status = records::Dword(buffer, kJobStatus);
    job.totalPages = records::Dword(buffer, kJobTotalPages);
    job.size = records::Dword(buffer, kJobSize);
    job.pagesPrinted = records::Dword(buffer, kJobPagesPrinted);
    return job;
}

void UpdateJob(DWORD jobId, const platform::JobUpdate& update)
{
    if (!platform::UpdateJob(jobId, update))
        throw HostError("the spooler has no job " + std::to_string(jobId) + " to update");
}

void CancelJob(HANDLE printer, DWORD jobId)
{
    if (!SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_CANCEL))
        Refused("to cancel job " + std::to_string(jobId));
}

void DeleteJob(HANDLE printer, DWORD jobId)
{
    if (!SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_DELETE))
        Refused("to delete job " + std::to_string(jobId));
}

std::string DataFile(DWORD jobId)
{
    const std::optional<std::string> file = platform::JobDataFile(jobId);
    if (!file)
        throw HostError("the spooler has no job " + std::to_string(jobId));
    return *file;
}

std::string ReadData(DWORD jobId)
{
    const std::string file = DataFile(jobId);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw HostError("the data of job " + std::to_string(jobId) + " cannot be read from " + Quoted(file));
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

}  // namespace spooler

}  // namespace host
