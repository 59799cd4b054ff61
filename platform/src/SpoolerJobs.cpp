// The spooler's jobs: a row of spooler_job per job, and its data in a file of its own. The
// documents open on printer handles are this process's: a handle, its job and the data file's
// descriptor.
#include "platform/Files.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "platform/System.h"

#include "CurrentUser.h"
#include "SpoolerErrors.h"
#include "SpoolerJobs.h"
#include "SpoolerLayout.h"
#include "StateDatabase.h"
#include "platform/Utf16.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::detail::Fits;
using platform::detail::Guarded;
using platform::detail::Layout;
using platform::detail::Result;
using platform::detail::SpoolerPrinter;
using platform::detail::StateDatabase;
using platform::ToUtf16;
using platform::ToUtf8;

static_assert(offsetof(DOC_INFO_1W, pDatatype) == 16);
static_assert(offsetof(JOB_INFO_1W, pStatus) == 48);
static_assert(offsetof(JOB_INFO_1W, Status) == 56);
static_assert(offsetof(JOB_INFO_1W, PagesPrinted) == 72);
static_assert(offsetof(JOB_INFO_1W, Submitted) == 76);
static_assert(offsetof(JOB_INFO_2W, pParameters) == 64);
static_assert(offsetof(JOB_INFO_2W, pDevMode) == 80);
static_assert(offsetof(JOB_INFO_2W, Status) == 104);
static_assert(offsetof(JOB_INFO_2W, TotalPages) == 124);
static_assert(offsetof(JOB_INFO_2W, Size) == 128);
static_assert(offsetof(JOB_INFO_2W, Submitted) == 132);
static_assert(offsetof(JOB_INFO_2W, Time) == 148);
static_assert(offsetof(JOB_INFO_2W, PagesPrinted) == 152);

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS spooler_job ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  printer INTEGER NOT NULL,"
    "  queue_order INTEGER NOT NULL,"
    "  document TEXT NOT NULL,"
    "  user_name TEXT NOT NULL,"
    "  machine TEXT NOT NULL,"
    "  datatype TEXT NOT NULL,"
    "  output_file TEXT NOT NULL,"
    "  parameters TEXT NOT NULL,"
    "  status INTEGER NOT NULL,"
    "  priority INTEGER NOT NULL,"
    "  total_pages INTEGER NOT NULL,"
    "  pages_printed INTEGER NOT NULL,"
    "  submitted INTEGER NOT NULL,"
    "  data_file TEXT NOT NULL,"
    "  devmode BLOB);"
    "CREATE INDEX IF NOT EXISTS spooler_job_printer ON spooler_job (printer, queue_order);";

// The status bits a SetJobW caller may change; the rest are the spooler's.
constexpr DWORD kCallerStatus = JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT |
                                JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_USER_INTERVENTION;

constexpr const char16_t* kDatatypes[] = {u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]", u"TEXT",
                                          u"NT EMF 1.003", u"NT EMF 1.006",      u"NT EMF 1.007",  u"NT EMF 1.008"};

StateDatabase::Connection Open()
{
    StateDatabase::Connection db = platform::detail::OpenSpooler();
    db.EnsureSchema(kSchema);
    return db;
}

// The datatype as the spooler spells it, or none when the print processor does not take it.
std::optional<std::u16string> KnownDatatype(LPCWSTR datatype)
{
    if (datatype == nullptr)
        return std::u16string(u"RAW");
    for (const char16_t* known : kDatatypes)
        if (_wcsicmp(known, datatype) == 0)
            return std::u16string(known);
    return std::nullopt;
}

std::string Text(LPCWSTR text)
{
    return text != nullptr ? ToUtf8(text) : std::string();
}

std::string JobsFolder()
{
    const std::string spool = platform::StateDirectory() + "/spool";
    mkdir(spool.c_str(), 0755);
    const std::string jobs = spool + "/jobs";
    mkdir(jobs.c_str(), 0700);  // job data may be anything the user printed
    return jobs;
}

std::string MachineName()
{
    WCHAR name[256] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    if (!GetComputerNameW(name, &size))
        return "\\\\LOCALHOST";
    return "\\\\" + ToUtf8(name);
}

// ---- documents open on handles

struct Document {
    DWORD jobId = 0;
    int descriptor = -1;
    ~Document()
    {
        if (descriptor >= 0)
            close(descriptor);
    }
};

std::mutex documentMutex;
std::unordered_map<const void*, std::shared_ptr<Document>>& Documents()
{
    // Never destroyed: other modules' static destructors may still close printers at exit.
    static auto* documents = new std::unordered_map<const void*, std::shared_ptr<Document>>;
    return *documents;
}

std::shared_ptr<Document> DocumentOf(HANDLE printer)
{
    std::lock_guard lock(documentMutex);
    const auto found = Documents().find(printer);
    return found != Documents().end() ? found->second : nullptr;
}

std::shared_ptr<Document> TakeDocument(HANDLE printer)
{
    std::lock_guard lock(documentMutex);
    const auto found = Documents().find(printer);
    if (found == Documents().end())
        return nullptr;
    std::shared_ptr<Document> document = std::move(found->second);
    Documents().erase(found);
    return document;
}

// ---- rows

struct JobRow {
    std::int64_t id = 0;
    std::int64_t printer = 0;
    std::string document, user, machine, datatype, outputFile, parameters, dataFile;
    DWORD status = 0, priority = 0, totalPages = 0, pagesPrinted = 0, position = 0;
    ULONGLONG submitted = 0;
    std::vector<BYTE> devMode;
};

constexpr const char* kJobColumns =
    "id, printer, document, user_name, machine, datatype, output_file, parameters, data_file, status, priority,"
    " total_pages, pages_printed, submitted, devmode,"
    " (SELECT COUNT(*) FROM spooler_job AS o WHERE o.printer = j.printer AND"
    "  (o.queue_order < j.queue_order OR (o.queue_order = j.queue_order AND o.id <= j.id)))";

JobRow ReadJob(const StateDatabase::Statement& query)
{
    JobRow row;
    row.id = query.Int64(0);
    row.printer = query.Int64(1);
    row.document = query.Text(2);
    row.user = query.Text(3);
    row.machine = query.Text(4);
    row.datatype = query.Text(5);
    row.outputFile = query.Text(6);
    row.parameters = query.Text(7);
    row.dataFile = query.Text(8);
    row.status = static_cast<DWORD>(query.Int64(9));
    row.priority = static_cast<DWORD>(query.Int64(10));
    row.totalPages = static_cast<DWORD>(query.Int64(11));
    row.pagesPrinted = static_cast<DWORD>(query.Int64(12));
    row.submitted = static_cast<ULONGLONG>(query.Int64(13));
    const std::span<const std::uint8_t> devMode = query.Blob(14);
    row.devMode.assign(devMode.begin(), devMode.end());
    row.position = static_cast<DWORD>(query.Int64(15));
    return row;
}

std::optional<JobRow> FindJob(StateDatabase::Connection& db, std::int64_t jobId)
{
    auto query = db.Prepare(std::string("SELECT ") + kJobColumns + " FROM spooler_job AS j WHERE id = ?1");
    query.Bind(1, jobId);
    if (!query.Step())
        return std::nullopt;
    return ReadJob(query);
}

std::vector<JobRow> PrinterJobs(StateDatabase::Connection& db, std::int64_t printer)
{
    auto query = db.Prepare(std::string("SELECT ") + kJobColumns +
                            " FROM spooler_job AS j WHERE printer = ?1 ORDER BY queue_order, id");
    query.Bind(1, printer);
    std::vector<JobRow> rows;
    while (query.Step())
        rows.push_back(ReadJob(query));
    return rows;
}

void DeleteJobRow(StateDatabase::Connection& db, std::int64_t jobId)
{
    db.Prepare("DELETE FROM spooler_job WHERE id = ?1").Bind(1, jobId).Step();
}

void RemoveDataFile(const std::string& dataFile)
{
    if (!dataFile.empty())
        unlink(dataFile.c_str());
}

std::int64_t FileSize(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

// ---- answers

SYSTEMTIME Submitted(ULONGLONG fileTime)
{
    SYSTEMTIME time = {};
    const FILETIME value = platform::MakeFileTime(fileTime);
    FileTimeToSystemTime(&value, &time);
    return time;
}

struct JobTexts {
    std::optional<std::size_t> printer, machine, user, document, datatype, processor, parameters, driver, devMode;
};

JobTexts AddTexts(Layout& layout, const JobRow& job, const SpoolerPrinter& printer, DWORD level)
{
    JobTexts texts;
    texts.printer = layout.AddText(ToUtf16(printer.name));
    texts.machine = layout.AddText(ToUtf16(job.machine));
    texts.user = layout.AddText(ToUtf16(job.user));
    texts.document = layout.AddText(ToUtf16(job.document));
    texts.datatype = layout.AddText(ToUtf16(job.datatype));
    if (level == 2) {
        texts.processor = layout.AddText(u"winprint");
        texts.parameters = layout.AddText(ToUtf16(job.parameters));
        texts.driver = layout.AddText(ToUtf16(printer.driver));
        texts.devMode = layout.AddBytes(job.devMode);
    }
    return texts;
}

void PlaceJob(Layout& layout, BYTE* buffer, std::size_t offset, const JobRow& job, const JobTexts& texts, DWORD level)
{
    const auto size = static_cast<DWORD>(FileSize(job.dataFile));
    if (level == 1) {
        JOB_INFO_1W info = {};
        info.JobId = static_cast<DWORD>(job.id);
        info.Status = job.status;
        info.Priority = job.priority;
        info.Position = job.position;
        info.TotalPages = job.totalPages;
        info.PagesPrinted = job.pagesPrinted;
        info.Submitted = Submitted(job.submitted);
        layout.Place<JOB_INFO_1W>(buffer, offset, info,
                                  {{&JOB_INFO_1W::pPrinterName, texts.printer},
                                   {&JOB_INFO_1W::pMachineName, texts.machine},
                                   {&JOB_INFO_1W::pUserName, texts.user},
                                   {&JOB_INFO_1W::pDocument, texts.document},
                                   {&JOB_INFO_1W::pDatatype, texts.datatype}});
        return;
    }
    JOB_INFO_2W info = {};
    info.JobId = static_cast<DWORD>(job.id);
    info.pDevMode = texts.devMode ? reinterpret_cast<DEVMODEW*>(buffer + *texts.devMode) : nullptr;
    info.Status = job.status;
    info.Priority = job.priority;
    info.Position = job.position;
    info.TotalPages = job.totalPages;
    info.Size = size;
    info.Submitted = Submitted(job.submitted);
    info.PagesPrinted = job.pagesPrinted;
    layout.Place<JOB_INFO_2W>(buffer, offset, info,
                              {{&JOB_INFO_2W::pPrinterName, texts.printer},
                               {&JOB_INFO_2W::pMachineName, texts.machine},
                               {&JOB_INFO_2W::pUserName, texts.user},
                               {&JOB_INFO_2W::pDocument, texts.document},
                               {&JOB_INFO_2W::pNotifyName, texts.user},
                               {&JOB_INFO_2W::pDatatype, texts.datatype},
                               {&JOB_INFO_2W::pPrintProcessor, texts.processor},
                               {&JOB_INFO_2W::pParameters, texts.parameters},
                               {&JOB_INFO_2W::pDriverName, texts.driver}});
}

// Writes the jobs' structures, then all their texts, into the caller's buffer.
DWORD Answer(const std::vector<JobRow>& jobs, const SpoolerPrinter& printer, DWORD level, LPBYTE buffer, DWORD room,
             LPDWORD needed)
{
    const std::size_t structure = level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
    Layout layout(structure * jobs.size());
    std::vector<JobTexts> texts;
    texts.reserve(jobs.size());
    for (const JobRow& job : jobs)
        texts.push_back(AddTexts(layout, job, printer, level));
    if (jobs.empty()) {
        *needed = 0;  // no jobs fit any buffer, a null one too
        return ERROR_SUCCESS;
    }
    if (!Fits(layout.Size(), room, buffer, needed))
        return ERROR_INSUFFICIENT_BUFFER;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        PlaceJob(layout, buffer, i * structure, jobs[i], texts[i], level);
    layout.CopyTo(buffer);
    return ERROR_SUCCESS;
}

// Moves the job to place position (from 1) among its printer's jobs.
DWORD MoveJob(StateDatabase::Connection& db, const JobRow& job, DWORD position)
{
    std::vector<JobRow> jobs = PrinterJobs(db, job.printer);
    if (position < 1 || position > jobs.size())
        return ERROR_INVALID_PARAMETER;
    std::vector<std::int64_t> order;
    for (const JobRow& other : jobs)
        if (other.id != job.id)
            order.push_back(other.id);
    order.insert(order.begin() + (position - 1), job.id);
    for (std::size_t i = 0; i < order.size(); ++i)
        db.Prepare("UPDATE spooler_job SET queue_order = ?2 WHERE id = ?1")
            .Bind(1, order[i])
            .Bind(2, static_cast<std::int64_t>(i + 1))
            .Step();
    return ERROR_SUCCESS;
}

// Ends the handle's document: the job is complete, or gone when it was deleted meanwhile or when
// aborting. The output file gets its copy last.
DWORD EndDocument(HANDLE printer, bool abort)
{
    const std::shared_ptr<Document> document = TakeDocument(printer);
    if (!document)
        return ERROR_SPL_NO_STARTDOC;
    std::optional<JobRow> job;
    bool removed = false;
    {
        auto db = Open();
        StateDatabase::Transaction transaction(db);
        job = FindJob(db, document->jobId);
        if (!job)
            return ERROR_SUCCESS;  // deleted under us: nothing is left to end
        removed = abort || (job->status & JOB_STATUS_DELETING) != 0;
        if (removed)
            DeleteJobRow(db, job->id);
        else
            db.Prepare("UPDATE spooler_job SET status = ?2 WHERE id = ?1")
                .Bind(1, job->id)
                .Bind(2, static_cast<std::int64_t>((job->status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_COMPLETE))
                .Step();
        transaction.Commit();
    }
    if (removed) {
        RemoveDataFile(job->dataFile);
        return ERROR_SUCCESS;
    }
    if (fsync(document->descriptor) != 0 && errno != EINVAL)
        return ERROR_WRITE_FAULT;
    if (job->outputFile.empty())
        return ERROR_SUCCESS;
    const std::u16string from = ToUtf16(platform::WindowsPath(job->dataFile));
    const std::u16string to = ToUtf16(job->outputFile);
    return CopyFileW(from.c_str(), to.c_str(), FALSE) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

namespace platform::detail {

void EndJobOfClosingPrinter(HANDLE printer)
{
    Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD { return EndDocument(printer, false); });
}

}  // namespace platform::detail

extern "C" {

DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo)
{
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    if (pDocInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DOC_INFO_1W info = {};
    std::memcpy(&info, pDocInfo, sizeof info);
    DWORD jobId = 0;
    const DWORD error = Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        const std::optional<std::u16string> datatype = KnownDatatype(info.pDatatype);
        if (!datatype)
            return ERROR_INVALID_DATATYPE;
        if (DocumentOf(hPrinter))
            return ERROR_INVALID_PRINTER_STATE;
        const std::string folder = JobsFolder();
        const std::string machine = MachineName();
        FILETIME now = {};
        GetSystemTimeAsFileTime(&now);
        std::string dataFile;
        {
            auto db = Open();
            const std::optional<SpoolerPrinter> printer = platform::detail::PrinterOfHandle(hPrinter, db);
            if (!printer)
                return ERROR_INVALID_HANDLE;
            StateDatabase::Transaction transaction(db);
            auto insert = db.Prepare(
                "INSERT INTO spooler_job (printer, queue_order, document, user_name, machine, datatype, output_file,"
                " parameters, status, priority, total_pages, pages_printed, submitted, data_file, devmode)"
                " VALUES (?1, (SELECT COALESCE(MAX(queue_order), 0) + 1 FROM spooler_job WHERE printer = ?1),"
                " ?2, ?3, ?4, ?5, ?6, '', ?7, ?8, 0, 0, ?9, '', NULL)");
            insert.Bind(1, printer->id)
                .Bind(2, Text(info.pDocName))
                .Bind(3, platform::detail::CurrentUserName())
                .Bind(4, machine)
                .Bind(5, ToUtf8(*datatype))
                .Bind(6, Text(info.pOutputFile))
                .Bind(7, static_cast<std::int64_t>(JOB_STATUS_SPOOLING))
                .Bind(8, static_cast<std::int64_t>(DEF_PRIORITY))
                .Bind(9, static_cast<std::int64_t>(platform::FileTimeValue(now)));
            insert.Step();
            auto last = db.Prepare("SELECT last_insert_rowid()");
            last.Step();
            const std::int64_t id = last.Int64(0);
            if (id <= 0 || id > 0xFFFFFFFFll)
                return ERROR_NOT_SUPPORTED;  // a job id must fit a DWORD
            dataFile = folder + "/" + std::to_string(id) + ".prn";
            db.Prepare("UPDATE spooler_job SET data_file = ?2 WHERE id = ?1").Bind(1, id).Bind(2, dataFile).Step();
            transaction.Commit();
            jobId = static_cast<DWORD>(id);
        }
        // A file left by an earlier state database of this folder is not this job's: start afresh,
        // and exclusively, so that nothing planted under the name is written through.
        unlink(dataFile.c_str());
        auto document = std::make_shared<Document>();
        document->jobId = jobId;
        document->descriptor = open(dataFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        DWORD failure = ERROR_SUCCESS;
        if (document->descriptor < 0) {
            failure = errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
        } else {
            std::lock_guard lock(documentMutex);
            if (!Documents().emplace(hPrinter, document).second)
                failure = ERROR_INVALID_PRINTER_STATE;  // another thread started one on the handle meanwhile
        }
        if (failure != ERROR_SUCCESS) {
            auto db = Open();
            DeleteJobRow(db, jobId);
            if (document->descriptor >= 0)
                RemoveDataFile(dataFile);
            jobId = 0;
        }
        return failure;
    });
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    return jobId;
}

BOOL StartPagePrinter(HANDLE hPrinter)
{
    return Result(Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        const std::shared_ptr<Document> document = DocumentOf(hPrinter);
        if (!document)
            return ERROR_SPL_NO_STARTDOC;
        auto db = Open();
        db.Prepare("UPDATE spooler_job SET total_pages = total_pages + 1 WHERE id = ?1")
            .Bind(1, static_cast<std::int64_t>(document->jobId))
            .Step();
        return ERROR_SUCCESS;
    }));
}

BOOL EndPagePrinter(HANDLE hPrinter)
{
    return Result(DocumentOf(hPrinter) ? ERROR_SUCCESS : ERROR_SPL_NO_STARTDOC);
}

BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten)
{
    if (pcWritten == nullptr || (pBuf == nullptr && cbBuf != 0))
        return Result(ERROR_INVALID_PARAMETER);
    *pcWritten = 0;
    return Result(Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        const std::shared_ptr<Document> document = DocumentOf(hPrinter);
        if (!document)
            return ERROR_SPL_NO_STARTDOC;
        {
            // The job's table exists since its document started: no schema work on every block.
            auto db = StateDatabase::Acquire();
            auto query = db.Prepare("SELECT status FROM spooler_job WHERE id = ?1");
            query.Bind(1, static_cast<std::int64_t>(document->jobId));
            if (!query.Step() || (static_cast<DWORD>(query.Int64(0)) & JOB_STATUS_DELETING) != 0)
                return ERROR_PRINT_CANCELLED;
        }
        const auto* bytes = static_cast<const char*>(pBuf);
        DWORD done = 0;
        while (done < cbBuf) {
            const ssize_t put = write(document->descriptor, bytes + done, cbBuf - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (done > 0)
                    break;
                return put < 0 && errno != ENOSPC ? ERROR_WRITE_FAULT : ERROR_DISK_FULL;
            }
            done += static_cast<DWORD>(put);
        }
        *pcWritten = done;
        return ERROR_SUCCESS;
    }));
}

BOOL EndDocPrinter(HANDLE hPrinter)
{
    return Result(Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD { return EndDocument(hPrinter, false); }));
}

BOOL AbortPrinter(HANDLE hPrinter)
{
    return Result(Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD { return EndDocument(hPrinter, true); }));
}

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr)
        return Result(ERROR_INVALID_PARAMETER);
    if (Level != 1 && Level != 2)
        return Result(ERROR_INVALID_LEVEL);
    return Result(Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        std::optional<SpoolerPrinter> printer;
        std::optional<JobRow> job;
        {
            auto db = Open();
            printer = platform::detail::PrinterOfHandle(hPrinter, db);
            if (!printer)
                return ERROR_INVALID_HANDLE;
            job = FindJob(db, JobId);
        }
        if (!job || job->printer != printer->id)
            return ERROR_INVALID_PARAMETER;
        return Answer({*job}, *printer, Level, pJob, cbBuf, pcbNeeded);
    }));
}

BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command)
{
    if (Level != 0 && Level != 1)
        return Result(ERROR_INVALID_LEVEL);
    if ((Level == 1 && pJob == nullptr) || Command > JOB_CONTROL_DELETE)
        return Result(ERROR_INVALID_PARAMETER);
    JOB_INFO_1W info = {};
    if (Level == 1)
        std::memcpy(&info, pJob, sizeof info);
    return Result(Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        std::optional<std::u16string> datatype;
        if (Level == 1) {
            if (info.pDatatype != nullptr && !(datatype = KnownDatatype(info.pDatatype)))
                return ERROR_INVALID_DATATYPE;
            if (info.Priority < MIN_PRIORITY || info.Priority > MAX_PRIORITY)
                return ERROR_INVALID_PARAMETER;
        }
        std::string removedFile;
        {
            auto db = Open();
            const std::optional<SpoolerPrinter> printer = platform::detail::PrinterOfHandle(hPrinter, db);
            if (!printer)
                return ERROR_INVALID_HANDLE;
            StateDatabase::Transaction transaction(db);
            const std::optional<JobRow> job = FindJob(db, JobId);
            if (!job || job->printer != printer->id)
                return ERROR_INVALID_PARAMETER;
            DWORD status = job->status;
            if (Level == 1) {
                if (info.Position != JOB_POSITION_UNSPECIFIED)
                    if (const DWORD error = MoveJob(db, *job, info.Position); error != ERROR_SUCCESS)
                        return error;
                status = (status & ~kCallerStatus) | (info.Status & kCallerStatus);
                db.Prepare("UPDATE spooler_job SET document = ?2, datatype = ?3, priority = ?4 WHERE id = ?1")
                    .Bind(1, job->id)
                    .Bind(2, Text(info.pDocument))
                    .Bind(3, datatype ? ToUtf8(*datatype) : job->datatype)
                    .Bind(4, static_cast<std::int64_t>(info.Priority))
                    .Step();
            }
            DWORD pagesPrinted = job->pagesPrinted;
            switch (Command) {
            case JOB_CONTROL_PAUSE:
                status |= JOB_STATUS_PAUSED;
                break;
            case JOB_CONTROL_RESUME:
                status &= ~JOB_STATUS_PAUSED;
                break;
            case JOB_CONTROL_RESTART:
                status |= JOB_STATUS_RESTART;
                pagesPrinted = 0;
                break;
            case JOB_CONTROL_CANCEL:
            case JOB_CONTROL_DELETE:
                // A job still being written goes when its document ends.
                if ((status & JOB_STATUS_SPOOLING) != 0) {
                    status |= JOB_STATUS_DELETING;
                } else {
                    DeleteJobRow(db, job->id);
                    removedFile = job->dataFile;
                }
                break;
            default:
                break;
            }
            if (removedFile.empty())
                db.Prepare("UPDATE spooler_job SET status = ?2, pages_printed = ?3 WHERE id = ?1")
                    .Bind(1, job->id)
                    .Bind(2, static_cast<std::int64_t>(status))
                    .Bind(3, static_cast<std::int64_t>(pagesPrinted))
                    .Step();
            transaction.Commit();
        }
        RemoveDataFile(removedFile);
        return ERROR_SUCCESS;
    }));
}

BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
               LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    if (pcbNeeded == nullptr || pcReturned == nullptr)
        return Result(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (Level != 1 && Level != 2)
        return Result(ERROR_INVALID_LEVEL);
    return Result(Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        std::optional<SpoolerPrinter> printer;
        std::vector<JobRow> jobs;
        {
            auto db = Open();
            printer = platform::detail::PrinterOfHandle(hPrinter, db);
            if (!printer)
                return ERROR_INVALID_HANDLE;
            jobs = PrinterJobs(db, printer->id);
        }
        const std::size_t first = std::min<std::size_t>(FirstJob, jobs.size());
        const std::size_t count = std::min<std::size_t>(NoJobs, jobs.size() - first);
        const std::vector<JobRow> chosen(jobs.begin() + first, jobs.begin() + first + count);
        const DWORD error = Answer(chosen, *printer, Level, pJob, cbBuf, pcbNeeded);
        if (error == ERROR_SUCCESS)
            *pcReturned = static_cast<DWORD>(chosen.size());
        return error;
    }));
}

}  // extern "C"

namespace platform {

bool UpdateJob(DWORD jobId, const JobUpdate& update)
{
    try {
        auto db = Open();
        StateDatabase::Transaction transaction(db);
        if (!FindJob(db, jobId))
            return false;
        if (update.parameters)
            db.Prepare("UPDATE spooler_job SET parameters = ?2 WHERE id = ?1")
                .Bind(1, jobId)
                .Bind(2, ToUtf8(*update.parameters))
                .Step();
        if (update.totalPages)
            db.Prepare("UPDATE spooler_job SET total_pages = ?2 WHERE id = ?1")
                .Bind(1, jobId)
                .Bind(2, static_cast<std::int64_t>(*update.totalPages))
                .Step();
        if (update.pagesPrinted)
            db.Prepare("UPDATE spooler_job SET pages_printed = ?2 WHERE id = ?1")
                .Bind(1, jobId)
                .Bind(2, static_cast<std::int64_t>(*update.pagesPrinted))
                .Step();
        if (update.devMode) {
            if (update.devMode->empty())
                db.Prepare("UPDATE spooler_job SET devmode = NULL WHERE id = ?1").Bind(1, jobId).Step();
            else
                db.Prepare("UPDATE spooler_job SET devmode = ?2 WHERE id = ?1")
                    .Bind(1, jobId)
                    .BindBlob(2, *update.devMode)
                    .Step();
        }
        transaction.Commit();
        return true;
    } catch (const detail::StateDatabaseError& error) {
        throw std::runtime_error("updating job " + std::to_string(jobId) + ": " + error.what());
    }
}

std::optional<std::string> JobDataFile(DWORD jobId)
{
    try {
        auto db = Open();
        auto query = db.Prepare("SELECT data_file FROM spooler_job WHERE id = ?1");
        query.Bind(1, jobId);
        if (!query.Step())
            return std::nullopt;
        return query.Text(0);
    } catch (const detail::StateDatabaseError& error) {
        throw std::runtime_error("finding the data of job " + std::to_string(jobId) + ": " + error.what());
    }
}

}  // namespace platform
