#include "t2util/PrintJob.h"

#include "t2util/Printer.h"

#include "t2util/TalvoException.h"

#include "platform/Kernel.h"

bool PrintJob::GetJobInfo(HANDLE printer, DWORD jobId, DWORD level)
{
    const char16_t* method = u"PrintJob::GetJobInfo";
    buffer_.clear();
    level_ = 0;
    if (level != 1 && level != 2)
        T2_THROW(PrintJobFailure, method, u"job %u: level %u is neither 1 nor 2", jobId, level);
    DWORD needed = 0;
    // The job may grow (a longer name, parameters) between the calls; ask again with the new size.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto* data = buffer_.empty() ? nullptr : reinterpret_cast<LPBYTE>(buffer_.data());
        const auto room = static_cast<DWORD>(buffer_.size() * sizeof(std::uint64_t));
        if (GetJobW(printer, jobId, level, data, room, &needed)) {
            level_ = level;
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_INVALID_PARAMETER) {
            buffer_.clear();
            return false;
        }
        if (error != ERROR_INSUFFICIENT_BUFFER) {
            buffer_.clear();
            T2_THROW(PrintJobFailure, method, u"job %u: GetJobW level %u failed with error %u", jobId, level, error);
        }
        buffer_.assign((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    }
    buffer_.clear();
    T2_THROW(PrintJobFailure, method, u"job %u: GetJobW level %u keeps asking for more room", jobId, level);
}

const void* PrintJob::GetJobInfoPtr() const
{
    return level_ != 0 ? buffer_.data() : nullptr;
}

const JOB_INFO_1W* PrintJob::GetJobInfo1Ptr() const
{
    return level_ == 1 ? reinterpret_cast<const JOB_INFO_1W*>(buffer_.data()) : nullptr;
}

const JOB_INFO_2W* PrintJob::GetJobInfo2Ptr() const
{
    return level_ == 2 ? reinterpret_cast<const JOB_INFO_2W*>(buffer_.data()) : nullptr;
}

CXString PrintJob::GetQuarnoPrintJobIDkey(HANDLE printer, DWORD jobId, const CXString& userName)
{
    CXString printerName;
    Printer::GetPrinterName(printer, printerName);
    return CXString::Formatted(u"%s:%lu:%s", printerName, static_cast<unsigned long>(jobId), userName);
}
