// PrintJob: a spooler job's record (GetJobW at level 1 or 2), kept in this object's own buffer: the
// record's texts and DEVMODE point into it, so the record lives as long as the PrintJob and the next
// GetJobInfo.
#pragma once

#include "platform/Spooler.h"
#include "platform/WinTypes.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstdint>
#include <vector>

class T2UTIL_API PrintJob {
public:
    PrintJob() = default;
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    PrintJob(PrintJob&&) noexcept = default;
    PrintJob& operator=(PrintJob&&) noexcept = default;

    // Fetches the job's record at level 1 (JOB_INFO_1W) or 2 (JOB_INFO_2W); true when the printer has
    // the job. A job id the printer does not have (0 among them) is no failure: the answer is false
    // and GetJobInfoPtr null. A handle that is not an open printer's, another level or any other
    // spooler failure throws ExceptionPrintJobFailure (and leaves no record).
    bool GetJobInfo(HANDLE printer, DWORD jobId, DWORD level);
    // The record of the last successful GetJobInfo at its level, or null.
    const void* GetJobInfoPtr() const;
    // The same, typed: null unless the record is of that level.
    const JOB_INFO_1W* GetJobInfo1Ptr() const;
    const JOB_INFO_2W* GetJobInfo2Ptr() const;
    // The level of the record held, 0 for none.
    DWORD GetLevel() const { return level_; }

    // The key by which a printer of the Quarno family finds a job again: "<printer name>:<job
    // id>:<user name>" (the printer name empty for a handle that names no printer).
    static CXString GetQuarnoPrintJobIDkey(HANDLE printer, DWORD jobId, const CXString& userName);

private:
    std::vector<std::uint64_t> buffer_;  // 8-byte units, so the record is aligned
    DWORD level_ = 0;
};
