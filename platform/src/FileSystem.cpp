// Share modes across handles and processes are kept with open-file-description locks on bytes far
// past any data: each handle holds a shared lock on a mark for each access it has and each share it
// refuses, and an open tests the marks that would conflict with it. The test and the taking happen
// inside the file's gate (an exclusive flock), so two opens never both pass. The locks live on a
// second description of the file opened for reading, since a shared lock needs read access and the
// handle's own descriptor may be write-only; they go when the handle's last descriptor closes,
// in whatever process.
#include "FileSystem.h"

#include "platform/Files.h"
#include "platform/Kernel.h"

#include "platform/Utf16.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::detail {

namespace {

constexpr off_t kMarkBase = 0x7FFFFFFF00000000;
enum Mark : off_t { kHasRead, kHasWrite, kDenyRead, kDenyWrite, kDenyDelete };

struct flock MarkRange(Mark mark, short type)
{
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kMarkBase + mark;
    range.l_len = 1;
    range.l_pid = 0;
    return range;
}

// Whether another description of the file holds the mark.
bool HeldByOther(int descriptor, Mark mark)
{
    struct flock range = MarkRange(mark, F_WRLCK);
    return fcntl(descriptor, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

bool Hold(int descriptor, Mark mark)
{
    struct flock range = MarkRange(mark, F_RDLCK);
    return fcntl(descriptor, F_OFD_SETLK, &range) == 0;
}

void Close(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

int Lock(int descriptor, int operation)
{
    int rc = 0;
    do
        rc = flock(descriptor, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// A second description of the file behind descriptor, opened through /proc so that it is the
// same file even if the name has moved meanwhile; -1 when it cannot be read.
int SecondDescription(int descriptor)
{
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    return open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

bool ParentIsFolder(const std::string& posixPath)
{
    std::filesystem::path parent = std::filesystem::path(posixPath).parent_path();
    if (parent.empty())
        parent = ".";
    struct stat status {};
    return stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsNullDevice(std::u16string name)
{
    for (char16_t& c : name)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return name == u"NUL" || name == u"NUL:" || name == u"\\\\.\\NUL" || name == u"//./NUL";
}

bool ForbiddenInName(char16_t c)
{
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// Opens per the disposition; on success fd is open and existed tells whether the file was there.
DWORD OpenDescriptor(const std::string& path, const OpenRequest& request, int& fd, bool& existed)
{
    const bool read = (request.access & GENERIC_READ) != 0;
    const bool write = (request.access & GENERIC_WRITE) != 0;
    int flags = O_CLOEXEC | O_NONBLOCK | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    if ((request.flags & FILE_FLAG_WRITE_THROUGH) != 0)
        flags |= O_DSYNC;
    auto openExisting = [&] {
        fd = open(path.c_str(), flags);
        if (fd < 0 && errno == EACCES && request.access == 0)
            fd = open(path.c_str(), O_PATH | O_CLOEXEC);  // a handle that only asks about the file
        return fd >= 0;
    };
    auto create = [&](int extra) {
        fd = open(path.c_str(), flags | O_CREAT | extra, request.mode);
        return fd >= 0;
    };
    switch (request.disposition) {
    case CREATE_NEW:
        existed = false;
        return create(O_EXCL) ? ERROR_SUCCESS : (errno == EEXIST ? ERROR_FILE_EXISTS : ErrorOfErrno(errno, path));
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        existed = true;
        return openExisting() ? ERROR_SUCCESS : ErrorOfErrno(errno, path);
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        // Another process may create or delete the name in between: ask again a few times, then
        // let the system decide (a name that is a dangling link, say).
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (openExisting()) {
                existed = true;
                return ERROR_SUCCESS;
            }
            if (errno != ENOENT)
                return ErrorOfErrno(errno, path);
            if (create(O_EXCL)) {
                existed = false;
                return ERROR_SUCCESS;
            }
            if (errno != EEXIST)
                return ErrorOfErrno(errno, path);
        }
        existed = false;
        return create(0) ? ERROR_SUCCESS : ErrorOfErrno(errno, path);
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// Checks the request against the other handles' marks and takes its own; false on a conflict.
bool TakeShare(int lockDescriptor, const OpenRequest& request)
{
    const bool read = (request.access & GENERIC_READ) != 0;
    const bool write = (request.access & GENERIC_WRITE) != 0;
    const bool shareRead = (request.share & FILE_SHARE_READ) != 0;
    const bool shareWrite = (request.share & FILE_SHARE_WRITE) != 0;
    const bool shareDelete = (request.share & FILE_SHARE_DELETE) != 0;
    if ((read && HeldByOther(lockDescriptor, kDenyRead)) || (write && HeldByOther(lockDescriptor, kDenyWrite)) ||
        (!shareRead && HeldByOther(lockDescriptor, kHasRead)) ||
        (!shareWrite && HeldByOther(lockDescriptor, kHasWrite)))
        return false;
    // A mark that cannot be taken (no lock support) only weakens the check; the open goes on.
    if (read)
        Hold(lockDescriptor, kHasRead);
    if (write)
        Hold(lockDescriptor, kHasWrite);
    if (!shareRead)
        Hold(lockDescriptor, kDenyRead);
    if (!shareWrite)
        Hold(lockDescriptor, kDenyWrite);
    if (!shareDelete)
        Hold(lockDescriptor, kDenyDelete);
    return true;
}

DWORD Truncate(int fd, bool writable, const std::string& path)
{
    if (writable)
        return ftruncate(fd, 0) == 0 ? ERROR_SUCCESS : ErrorOfErrno(errno, path);
    // CREATE_ALWAYS with read access only still empties the file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int writer = open(self.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (writer < 0)
        return ErrorOfErrno(errno, path);
    close(writer);
    return ERROR_SUCCESS;
}

}  // namespace

File::~File()
{
    Close(lockDescriptor_);
    Close(descriptor_);
}

bool File::CanRead() const
{
    return (access_ & GENERIC_READ) != 0;
}

bool File::CanWrite() const
{
    return (access_ & GENERIC_WRITE) != 0;
}

CheckedName CheckName(LPCWSTR name)
{
    CheckedName checked;
    if (name == nullptr) {
        checked.error = ERROR_INVALID_PARAMETER;
        return checked;
    }
    const std::u16string text(name);
    if (text.empty()) {
        checked.error = ERROR_PATH_NOT_FOUND;
        return checked;
    }
    if (IsNullDevice(text)) {
        checked.nullDevice = true;
        return checked;
    }
    for (char16_t c : text)
        if (ForbiddenInName(c)) {
            checked.error = ERROR_INVALID_NAME;
            return checked;
        }
    checked.posix = platform::PosixPath(ToUtf8(text));
    return checked;
}

DWORD ErrorOfErrno(int error, const std::string& posixPath)
{
    switch (error) {
    case ENOENT:
        return ParentIsFolder(posixPath) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

OpenResult OpenFile(const std::string& posixPath, const OpenRequest& request)
{
    OpenResult result;
    int fd = -1;
    result.error = OpenDescriptor(posixPath, request, fd, result.existed);
    if (result.error != ERROR_SUCCESS)
        return result;
    struct stat status {};
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        result.error = ERROR_ACCESS_DENIED;  // a folder is no file
        return result;
    }
    // Only the open itself may not wait (a FIFO); reads and writes do.
    if ((request.access & (GENERIC_READ | GENERIC_WRITE)) != 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0)
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if ((request.flags & FILE_FLAG_SEQUENTIAL_SCAN) != 0)
            posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        else if ((request.flags & FILE_FLAG_RANDOM_ACCESS) != 0)
            posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    }
    const bool truncate = result.existed &&
                          (request.disposition == CREATE_ALWAYS || request.disposition == TRUNCATE_EXISTING);
    int lockDescriptor = -1;
    // Handles with access 0 take no part in sharing, as on Windows.
    if ((request.access & (GENERIC_READ | GENERIC_WRITE)) != 0 && S_ISREG(status.st_mode)) {
        lockDescriptor = SecondDescription(fd);
        if (lockDescriptor >= 0) {
            Lock(lockDescriptor, LOCK_EX);
            if (!TakeShare(lockDescriptor, request)) {
                close(lockDescriptor);  // lets go of the gate too
                close(fd);
                result.error = ERROR_SHARING_VIOLATION;
                return result;
            }
        }
    }
    if (truncate) {
        const DWORD error = Truncate(fd, (request.access & GENERIC_WRITE) != 0, posixPath);
        if (error != ERROR_SUCCESS) {
            Close(lockDescriptor);
            close(fd);
            result.error = error;
            return result;
        }
    }
    if (lockDescriptor >= 0)
        Lock(lockDescriptor, LOCK_UN);
    result.file = std::make_shared<File>(fd, lockDescriptor, request.access, false);
    return result;
}

int OpenGate(const std::string& posixPath)
{
    const int gate = open(posixPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (gate < 0)
        return -1;
    struct stat status {};
    if (fstat(gate, &status) != 0 || !S_ISREG(status.st_mode) || Lock(gate, LOCK_EX) != 0) {
        close(gate);
        return -1;
    }
    return gate;
}

bool DeleteDenied(int gate)
{
    return HeldByOther(gate, kDenyDelete);
}

void CloseGate(int gate)
{
    close(gate);
}

}  // namespace platform::detail
