// What the file calls share inside the platform: Windows file names checked and made POSIX, errno as
// a Win32 error, the open of a file with Windows' dispositions and share modes, and the check that
// lets a file be deleted or renamed. The spooler's job files use them too.
#pragma once

#include "platform/WinTypes.h"

#include "Handles.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::detail {

// An open file (or the null device) behind a HANDLE. Each has its own descriptor, so each handle
// has its own file pointer, as on Windows.
class File : public KernelObject {
public:
    File(int descriptor, int lockDescriptor, DWORD access, bool device)
        : descriptor_(descriptor), lockDescriptor_(lockDescriptor), access_(access), device_(device)
    {
    }
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int Descriptor() const { return descriptor_; }
    bool CanRead() const;
    bool CanWrite() const;
    bool IsDevice() const { return device_; }

private:
    int descriptor_;
    int lockDescriptor_;  // its own description of the same file, holding the share marks; -1 when none
    DWORD access_;
    bool device_;
};

// A Windows file name made POSIX, or the Win32 error that refuses it (ERROR_INVALID_PARAMETER for
// null, ERROR_PATH_NOT_FOUND for empty, ERROR_INVALID_NAME for a forbidden character).
struct CheckedName {
    std::string posix;
    bool nullDevice = false;
    DWORD error = ERROR_SUCCESS;
};
CheckedName CheckName(LPCWSTR name);

// The Win32 error for an errno of a call on path (ENOENT tells a missing file from a missing folder).
DWORD ErrorOfErrno(int error, const std::string& posixPath);

struct OpenRequest {
    DWORD access = 0;       // GENERIC_READ, GENERIC_WRITE
    DWORD share = 0;        // FILE_SHARE_
    DWORD disposition = 0;  // CREATE_NEW ...
    DWORD flags = 0;        // FILE_FLAG_ and FILE_ATTRIBUTE_ bits already checked
    unsigned mode = 0666;   // permissions of a new file, before the umask
};
struct OpenResult {
    std::shared_ptr<File> file;  // null on failure
    DWORD error = ERROR_SUCCESS;
    bool existed = false;        // the file was there before
};
OpenResult OpenFile(const std::string& posixPath, const OpenRequest& request);

// The pieces of WithDeleteAccess: the file's gate, which every open of the file passes while it
// checks and takes its share marks (-1 when no check is possible: not a regular file, not readable);
// whether a handle lacks FILE_SHARE_DELETE; and the gate let go.
int OpenGate(const std::string& posixPath);
bool DeleteDenied(int gate);
void CloseGate(int gate);

// Runs remove (an unlink or rename of the file at posixPath) inside the file's gate, after checking
// that no open handle lacks FILE_SHARE_DELETE; answers deniedError when one does, else remove's
// answer. A path that is no regular file, or one this process cannot read, is not checked.
template <typename Remove>
DWORD WithDeleteAccess(const std::string& posixPath, DWORD deniedError, Remove&& remove)
{
    const int gate = OpenGate(posixPath);
    if (gate >= 0 && DeleteDenied(gate)) {
        CloseGate(gate);
        return deniedError;
    }
    const DWORD error = remove();
    if (gate >= 0)
        CloseGate(gate);
    return error;
}

}  // namespace platform::detail
