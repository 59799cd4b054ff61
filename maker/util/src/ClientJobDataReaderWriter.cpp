#include "t2util/ClientJobDataReaderWriter.h"

#include "t2util/PrintJob.h"
#include "t2util/TalvoException.h"

#include <string>

namespace {

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

}  // namespace

ClientJobDataReaderWriter::ClientJobDataReaderWriter(HANDLE printer, DWORD jobId)
{
    try {
        PrintJob job;
        if (job.GetJobInfo(printer, jobId, 2) && job.GetJobInfo2Ptr()->pParameters != nullptr)
            parameters_ = CXString(job.GetJobInfo2Ptr()->pParameters);
    } catch (const ExceptionPrintJobFailure&) {
        // No job to be read has no client data.
    }
}

ClientJobDataReaderWriter::~ClientJobDataReaderWriter() = default;

bool ClientJobDataReaderWriter::Find(char16_t kind, DWORD index, std::u16string& value) const
{
    const std::string number = std::to_string(index);
    std::u16string key(1, kind);
    key.append(number.begin(), number.end());
    const std::u16string& text = parameters_.str();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u';', start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::size_t equals = text.find(u'=', start);
        if (equals != std::u16string::npos && equals < end && text.compare(start, equals - start, key) == 0) {
            value = text.substr(equals + 1, end - equals - 1);
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool ClientJobDataReaderWriter::GetStringFromParameterList(DWORD index, CXString& value) const
{
    std::u16string found;
    if (!Find(u'S', index, found))
        return false;
    value = CXString(std::move(found));
    return true;
}

bool ClientJobDataReaderWriter::GetLongFromParameterList(DWORD index, LONG& value) const
{
    std::u16string found;
    if (!Find(u'L', index, found))
        return false;
    const bool negative = !found.empty() && found.front() == u'-';
    const std::size_t first = negative ? 1 : 0;
    if (found.size() == first)
        return false;
    // Checked digit by digit: a number out of range is refused, never wrapped.
    long long magnitude = 0;
    const long long limit = negative ? 2147483648ll : 2147483647ll;
    for (std::size_t i = first; i < found.size(); ++i) {
        if (found[i] < u'0' || found[i] > u'9')
            return false;
        magnitude = magnitude * 10 + (found[i] - u'0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<LONG>(negative ? -magnitude : magnitude);
    return true;
}

bool ClientJobDataReaderWriter::GetByteBufferFromParameterList(DWORD index, ByteBuffer& value) const
{
    std::u16string found;
    if (!Find(u'B', index, found) || found.size() % 2 != 0)
        return false;
    ByteBuffer bytes;
    for (std::size_t i = 0; i < found.size(); i += 2) {
        const int high = HexDigit(found[i]);
        const int low = HexDigit(found[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.appendByte(static_cast<std::uint8_t>(high << 4 | low));
    }
    value = std::move(bytes);
    return true;
}
