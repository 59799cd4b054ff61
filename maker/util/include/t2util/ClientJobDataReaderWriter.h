// ClientJobDataReaderWriter: the parameter list a client application attached to a spooler job
// (pParameters of the job's level 2 record, see docs/client-job-data.md). The list is entries
// separated by ";", each a key, "=" and a value:
//   "S<n>=<text>"  a text: everything up to the next ";" (so a text holds no ";"); may be empty;
//   "L<n>=<long>"  a 32-bit number in decimal: an optional "-", then digits only, from -2147483648 to
//                  2147483647;
//   "B<n>=<hex>"   bytes, two hexadecimal digits each (either case); may be empty.
// <n> is the entry's index in decimal without leading zeros ("S42", not "S042"); keys compare
// exactly. A value that does not parse whole is not found; when a key comes twice the first counts;
// entries without "=", empty entries and other keys are passed over.
// Example: "S42=Approved by J. Smith;B43=C800000032000000...;L15=2"
#pragma once

#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API ClientJobDataReaderWriter {
public:
    // Reads the job's parameter list. A job without parameters, an unknown job, a handle that is no
    // printer's or a spooler failure leaves the list empty; nothing is thrown for them.
    ClientJobDataReaderWriter(HANDLE printer, DWORD jobId);
    virtual ~ClientJobDataReaderWriter();

    // The whole list as the job holds it.
    const CXString& GetParameterList() const { return parameters_; }

    // The value of entry "S<index>"; false (value untouched) when there is none.
    bool GetStringFromParameterList(DWORD index, CXString& value) const;
    // The value of entry "L<index>"; false (value untouched) when there is none or it is no number in range.
    bool GetLongFromParameterList(DWORD index, LONG& value) const;
    // The bytes of entry "B<index>"; false (value untouched) when there is none or its digits do not parse.
    bool GetByteBufferFromParameterList(DWORD index, ByteBuffer& value) const;

private:
    // The value text of the first entry with the key, or false.
    bool Find(char16_t kind, DWORD index, std::u16string& value) const;

    CXString parameters_;
};
