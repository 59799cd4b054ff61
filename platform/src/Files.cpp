#include "platform/Files.h"

#include "platform/Kernel.h"
#include "platform/State.h"

#include "FileSystem.h"
#include "Handles.h"
#include "platform/Utf16.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::detail::CheckedName;
using platform::detail::CheckName;
using platform::detail::ErrorOfErrno;
using platform::detail::File;
using platform::detail::FindHandleOf;
using platform::detail::OpenFile;
using platform::detail::OpenRequest;

static_assert(offsetof(SECURITY_ATTRIBUTES, lpSecurityDescriptor) == 8);
static_assert(offsetof(SECURITY_ATTRIBUTES, bInheritHandle) == 16);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, ftCreationTime) == 4);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, ftLastWriteTime) == 20);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, dwVolumeSerialNumber) == 28);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, nFileSizeHigh) == 32);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, nNumberOfLinks) == 40);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, nFileIndexLow) == 48);
static_assert(offsetof(LARGE_INTEGER, u.HighPart) == 4);

constexpr ULONGLONG kUnixEpochSeconds = 11'644'473'600;

// The flags CreateFileW takes: attributes (taken, not kept) and the hints.
constexpr DWORD kAttributeBits = 0x0000FFFF;
constexpr DWORD kTakenFlags =
    kAttributeBits | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_RANDOM_ACCESS | FILE_FLAG_SEQUENTIAL_SCAN;

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The handle's file, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<File> FileOf(HANDLE handle)
{
    std::shared_ptr<File> file = FindHandleOf<File>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

FILETIME FromTimespec(const statx_timestamp& time)
{
    const long long seconds = time.tv_sec + static_cast<long long>(kUnixEpochSeconds);
    if (seconds < 0)
        return FILETIME{0, 0};
    return platform::MakeFileTime(static_cast<ULONGLONG>(seconds) * 10'000'000ull + time.tv_nsec / 100);
}

DWORD AttributesOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return (mode & S_IWUSR) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// The new position for a move, or the error; the pointer itself is not moved.
DWORD Target(const File& file, LONGLONG distance, DWORD method, LONGLONG& position)
{
    LONGLONG base = 0;
    switch (method) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        base = lseek(file.Descriptor(), 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat status {};
        if (fstat(file.Descriptor(), &status) != 0)
            return ErrorOfErrno(errno, std::string());
        base = status.st_size;
        break;
    }
    default:
        return ERROR_INVALID_PARAMETER;
    }
    if (base < 0)
        return ErrorOfErrno(errno, std::string());
    if (__builtin_add_overflow(base, distance, &position))
        return distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER;
    return position < 0 ? ERROR_NEGATIVE_SEEK : ERROR_SUCCESS;
}

DWORD Seek(HANDLE handle, LONGLONG distance, DWORD method, LONGLONG& position, bool fitsIn32Bits)
{
    const std::shared_ptr<File> file = FileOf(handle);
    if (!file)
        return ERROR_INVALID_HANDLE;
    if (!file->CanRead() && !file->CanWrite())
        return ERROR_ACCESS_DENIED;
    if (const DWORD error = Target(*file, distance, method, position); error != ERROR_SUCCESS)
        return error;
    if (fitsIn32Bits && position > 0xFFFFFFFFll)
        return ERROR_INVALID_PARAMETER;
    if (lseek(file->Descriptor(), position, SEEK_SET) < 0)
        return ErrorOfErrno(errno, std::string());
    return ERROR_SUCCESS;
}

DWORD SizeOf(HANDLE handle, LONGLONG& size)
{
    const std::shared_ptr<File> file = FileOf(handle);
    if (!file)
        return ERROR_INVALID_HANDLE;
    struct stat status {};
    if (fstat(file->Descriptor(), &status) != 0)
        return ErrorOfErrno(errno, std::string());
    size = file->IsDevice() ? 0 : status.st_size;
    return ERROR_SUCCESS;
}

// Copies src into a new or emptied dst; a failed copy removes what it made of dst.
DWORD Copy(const std::string& source, const std::string& target, bool failIfExists)
{
    OpenRequest reading;
    reading.access = GENERIC_READ;
    reading.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    reading.disposition = OPEN_EXISTING;
    reading.flags = FILE_FLAG_SEQUENTIAL_SCAN;
    const platform::detail::OpenResult from = OpenFile(source, reading);
    if (!from.file)
        return from.error;
    struct stat status {};
    if (fstat(from.file->Descriptor(), &status) != 0)
        return ErrorOfErrno(errno, source);

    OpenRequest writing;
    writing.access = GENERIC_WRITE;
    writing.disposition = failIfExists ? CREATE_NEW : CREATE_ALWAYS;
    writing.mode = status.st_mode & 07777;
    const platform::detail::OpenResult to = OpenFile(target, writing);
    if (!to.file)
        return to.error;

    std::vector<char> buffer(1 << 16);
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        const ssize_t got = read(from.file->Descriptor(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = ErrorOfErrno(errno, source);
            break;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got && error == ERROR_SUCCESS;) {
            const ssize_t put =
                write(to.file->Descriptor(), buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR)
                error = ErrorOfErrno(errno, target);
            else if (put > 0)
                done += put;
        }
        if (error != ERROR_SUCCESS)
            break;
    }
    if (error == ERROR_SUCCESS) {
        fchmod(to.file->Descriptor(), status.st_mode & 07777);
        return ERROR_SUCCESS;
    }
    unlink(target.c_str());
    return error;
}

DWORD Delete(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return ErrorOfErrno(errno, path);
    if (S_ISDIR(status.st_mode))
        return ERROR_ACCESS_DENIED;
    if (S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0)
        return ERROR_ACCESS_DENIED;  // read-only, as Windows keeps it
    return platform::detail::WithDeleteAccess(path, ERROR_SHARING_VIOLATION, [&]() -> DWORD {
        return unlink(path.c_str()) == 0 ? ERROR_SUCCESS : ErrorOfErrno(errno, path);
    });
}

DWORD Move(const std::string& source, const std::string& target, DWORD flags)
{
    struct stat from {};
    if (lstat(source.c_str(), &from) != 0)
        return ErrorOfErrno(errno, source);
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat to {};
    const bool targetExists = lstat(target.c_str(), &to) == 0;
    if (targetExists) {
        if (!replace)
            return ERROR_ALREADY_EXISTS;
        if (S_ISDIR(to.st_mode) || S_ISDIR(from.st_mode))
            return ERROR_ACCESS_DENIED;
        // The target is checked on its own; one gate at a time, so two crossing moves never wait on
        // each other.
        const DWORD targetError =
            platform::detail::WithDeleteAccess(target, ERROR_ACCESS_DENIED, [] { return ERROR_SUCCESS; });
        if (targetError != ERROR_SUCCESS)
            return targetError;
    }
    const DWORD error = platform::detail::WithDeleteAccess(source, ERROR_SHARING_VIOLATION, [&]() -> DWORD {
        const int rc = replace ? rename(source.c_str(), target.c_str())
                               : renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc == 0)
            return ERROR_SUCCESS;
        if (errno == EEXIST)
            return ERROR_ALREADY_EXISTS;
        if (errno == EXDEV)
            return ERROR_NOT_SAME_DEVICE;
        return ErrorOfErrno(errno, errno == ENOENT ? target : source);
    });
    if (error != ERROR_NOT_SAME_DEVICE || (flags & MOVEFILE_COPY_ALLOWED) == 0 || !S_ISREG(from.st_mode))
        return error;
    if (const DWORD copyError = Copy(source, target, !replace); copyError != ERROR_SUCCESS)
        return copyError;
    return Delete(source);
}

template <typename Body>
BOOL Guarded(Body&& body)
{
    try {
        const DWORD error = body();
        return error == ERROR_SUCCESS ? TRUE : Fail(error);
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// Two checked names, or the first one's error.
DWORD CheckBoth(LPCWSTR first, LPCWSTR second, CheckedName& a, CheckedName& b)
{
    a = CheckName(first);
    if (a.error != ERROR_SUCCESS)
        return a.error;
    b = CheckName(second);
    if (b.error != ERROR_SUCCESS)
        return b.error;
    return a.nullDevice || b.nullDevice ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// The permission bits a new folder gets: those of the folder it is made in, as a Windows folder made
// without security attributes inherits its parent's access list (a folder in the owner-only
// temporary folder is its owner's only too).
mode_t InheritedFolderMode(const std::string& posixPath)
{
    std::string parent = posixPath;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const std::size_t slash = parent.rfind('/');
    parent = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : parent.substr(0, slash);
    struct stat status {};
    if (stat(parent.c_str(), &status) != 0)
        return 0777;  // mkdir tells what is wrong with the parent
    return status.st_mode & 0777;
}

std::string TempFolder()
{
    const std::string folder = platform::StateDirectory() + "/temp";
    mkdir(folder.c_str(), 0700);  // a failure shows where the folder is used
    return folder;
}

}  // namespace

extern "C" {

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES, DWORD
                   dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE)
{
    try {
        const CheckedName name = CheckName(lpFileName);
        DWORD error = name.error;
        if ((dwDesiredAccess & ~(GENERIC_READ | GENERIC_WRITE)) != 0 ||
            (dwShareMode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) != 0 ||
            (dwFlagsAndAttributes & ~kTakenFlags) != 0 || dwCreationDisposition < CREATE_NEW ||
            dwCreationDisposition > TRUNCATE_EXISTING ||
            (dwCreationDisposition == TRUNCATE_EXISTING && (dwDesiredAccess & GENERIC_WRITE) == 0))
            error = ERROR_INVALID_PARAMETER;
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        std::shared_ptr<File> file;
        bool existed = false;
        if (name.nullDevice) {
            const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                SetLastError(ErrorOfErrno(errno, "/dev/null"));
                return INVALID_HANDLE_VALUE;
            }
            file = std::make_shared<File>(fd, -1, dwDesiredAccess, true);
        } else {
            OpenRequest request;
            request.access = dwDesiredAccess;
            request.share = dwShareMode;
            request.disposition = dwCreationDisposition;
            request.flags = dwFlagsAndAttributes;
            platform::detail::OpenResult opened = OpenFile(name.posix, request);
            if (!opened.file) {
                SetLastError(opened.error);
                return INVALID_HANDLE_VALUE;
            }
            file = std::move(opened.file);
            existed = opened.existed;
        }
        const HANDLE handle = platform::detail::AddHandle(std::move(file));
        const bool always = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
        SetLastError(always && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return handle;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    const std::shared_ptr<File> file = FileOf(hFile);
    if (!file)
        return FALSE;
    if (lpOverlapped != nullptr || lpNumberOfBytesRead == nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    *lpNumberOfBytesRead = 0;
    if (!file->CanRead())
        return Fail(ERROR_ACCESS_DENIED);
    ssize_t got = 0;
    do
        got = read(file->Descriptor(), lpBuffer, nNumberOfBytesToRead);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return Fail(ErrorOfErrno(errno, std::string()));
    *lpNumberOfBytesRead = static_cast<DWORD>(got);
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    const std::shared_ptr<File> file = FileOf(hFile);
    if (!file)
        return FALSE;
    if (lpOverlapped != nullptr || lpNumberOfBytesWritten == nullptr ||
        (lpBuffer == nullptr && nNumberOfBytesToWrite != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    *lpNumberOfBytesWritten = 0;
    if (!file->CanWrite())
        return Fail(ERROR_ACCESS_DENIED);
    const auto* bytes = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToWrite) {
        const ssize_t put = write(file->Descriptor(), bytes + done, nNumberOfBytesToWrite - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // What was written stays written: the caller sees the short count.
            if (done > 0)
                break;
            return Fail(put < 0 ? ErrorOfErrno(errno, std::string()) : ERROR_DISK_FULL);
        }
        done += static_cast<DWORD>(put);
    }
    *lpNumberOfBytesWritten = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    const LONGLONG distance =
        lpDistanceToMoveHigh != nullptr
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<DWORD>(lDistanceToMove))
            : lDistanceToMove;
    LONGLONG position = 0;
    const DWORD error = Seek(hFile, distance, dwMoveMethod, position, lpDistanceToMoveHigh == nullptr);
    SetLastError(error);
    if (error != ERROR_SUCCESS)
        return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh != nullptr)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    return static_cast<DWORD>(static_cast<ULONGLONG>(position) & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod)
{
    LONGLONG position = 0;
    const DWORD error = Seek(hFile, liDistanceToMove.QuadPart, dwMoveMethod, position, false);
    if (error != ERROR_SUCCESS)
        return Fail(error);
    if (lpNewFilePointer != nullptr)
        lpNewFilePointer->QuadPart = position;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile)
{
    const std::shared_ptr<File> file = FileOf(hFile);
    if (!file)
        return FALSE;
    if (!file->CanWrite())
        return Fail(ERROR_ACCESS_DENIED);
    if (file->IsDevice())
        return TRUE;
    const off_t position = lseek(file->Descriptor(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->Descriptor(), position) != 0)
        return Fail(ErrorOfErrno(errno, std::string()));
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    LONGLONG size = 0;
    const DWORD error = SizeOf(hFile, size);
    SetLastError(error);
    if (error != ERROR_SUCCESS)
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh != nullptr)
        *lpFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size) >> 32);
    return static_cast<DWORD>(static_cast<ULONGLONG>(size) & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
    if (lpFileSize == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    LONGLONG size = 0;
    const DWORD error = SizeOf(hFile, size);
    if (error != ERROR_SUCCESS)
        return Fail(error);
    lpFileSize->QuadPart = size;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    const std::shared_ptr<File> file = FileOf(hFile);
    if (!file)
        return FALSE;
    if (!file->CanWrite())
        return Fail(ERROR_ACCESS_DENIED);
    if (file->IsDevice())
        return TRUE;
    if (fsync(file->Descriptor()) != 0)
        return Fail(ErrorOfErrno(errno, std::string()));
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation)
{
    const std::shared_ptr<File> file = FileOf(hFile);
    if (!file)
        return FALSE;
    if (lpFileInformation == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (file->IsDevice())
        return Fail(ERROR_INVALID_FUNCTION);
    struct statx status {};
    if (statx(file->Descriptor(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return Fail(ErrorOfErrno(errno, std::string()));
    BY_HANDLE_FILE_INFORMATION info = {};
    info.dwFileAttributes = AttributesOf(status.stx_mode);
    info.ftCreationTime = FromTimespec((status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_mtime);
    info.ftLastAccessTime = FromTimespec(status.stx_atime);
    info.ftLastWriteTime = FromTimespec(status.stx_mtime);
    info.dwVolumeSerialNumber = (status.stx_dev_major << 20) ^ status.stx_dev_minor;
    info.nFileSizeHigh = static_cast<DWORD>(status.stx_size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(status.stx_size & 0xFFFFFFFFu);
    info.nNumberOfLinks = status.stx_nlink;
    info.nFileIndexHigh = static_cast<DWORD>(status.stx_ino >> 32);
    info.nFileIndexLow = static_cast<DWORD>(status.stx_ino & 0xFFFFFFFFu);
    *lpFileInformation = info;
    return TRUE;
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
    return Guarded([&]() -> DWORD {
        CheckedName source;
        CheckedName target;
        if (const DWORD error = CheckBoth(lpExistingFileName, lpNewFileName, source, target); error != ERROR_SUCCESS)
            return error;
        return Copy(source.posix, target.posix, bFailIfExists != FALSE);
    });
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
    return Guarded([&]() -> DWORD {
        if ((dwFlags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) != 0)
            return ERROR_INVALID_PARAMETER;
        CheckedName source;
        CheckedName target;
        if (const DWORD error = CheckBoth(lpExistingFileName, lpNewFileName, source, target); error != ERROR_SUCCESS)
            return error;
        return Move(source.posix, target.posix, dwFlags);
    });
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
    return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL DeleteFileW(LPCWSTR lpFileName)
{
    return Guarded([&]() -> DWORD {
        const CheckedName name = CheckName(lpFileName);
        if (name.error != ERROR_SUCCESS)
            return name.error;
        if (name.nullDevice)
            return ERROR_ACCESS_DENIED;
        return Delete(name.posix);
    });
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    return Guarded([&]() -> DWORD {
        const CheckedName name = CheckName(lpPathName);
        if (name.error != ERROR_SUCCESS)
            return name.error;
        if (name.nullDevice)
            return ERROR_ALREADY_EXISTS;
        if (mkdir(name.posix.c_str(), InheritedFolderMode(name.posix)) == 0)
            return ERROR_SUCCESS;
        if (errno == EEXIST)
            return ERROR_ALREADY_EXISTS;
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOfErrno(errno, name.posix);
    });
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName)
{
    return Guarded([&]() -> DWORD {
        const CheckedName name = CheckName(lpPathName);
        if (name.error != ERROR_SUCCESS)
            return name.error;
        if (name.nullDevice)
            return ERROR_DIRECTORY;
        if (rmdir(name.posix.c_str()) == 0)
            return ERROR_SUCCESS;
        const int error = errno;
        struct stat status {};
        if (error == ENOTDIR && lstat(name.posix.c_str(), &status) == 0)
            return ERROR_DIRECTORY;
        if (error == EEXIST)
            return ERROR_DIR_NOT_EMPTY;
        return ErrorOfErrno(error, name.posix);
    });
}

DWORD GetFileAttributesW(LPCWSTR lpFileName)
{
    const CheckedName name = CheckName(lpFileName);
    if (name.error != ERROR_SUCCESS) {
        SetLastError(name.error);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (name.nullDevice)
        return FILE_ATTRIBUTE_ARCHIVE;
    struct stat status {};
    if (stat(name.posix.c_str(), &status) != 0) {
        SetLastError(ErrorOfErrno(errno, name.posix));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(status.st_mode);
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes)
{
    constexpr DWORD kAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY;
    return Guarded([&]() -> DWORD {
        if ((dwFileAttributes & ~kAttributes) != 0)
            return ERROR_INVALID_PARAMETER;
        const CheckedName name = CheckName(lpFileName);
        if (name.error != ERROR_SUCCESS)
            return name.error;
        if (name.nullDevice)
            return ERROR_SUCCESS;
        struct stat status {};
        if (stat(name.posix.c_str(), &status) != 0)
            return ErrorOfErrno(errno, name.posix);
        if (S_ISDIR(status.st_mode))
            return ERROR_SUCCESS;
        mode_t mode = status.st_mode & 07777;
        if ((dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        else
            mode |= S_IWUSR;
        if (chmod(name.posix.c_str(), mode) != 0)
            return ErrorOfErrno(errno, name.posix);
        return ERROR_SUCCESS;
    });
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer)
{
    try {
        const std::u16string path = platform::ToUtf16(platform::WindowsPath(TempFolder()) + "\\");
        const auto needed = static_cast<DWORD>(path.size() + 1);
        if (lpBuffer == nullptr || nBufferLength < needed)
            return needed;
        path.copy(lpBuffer, path.size());
        lpBuffer[path.size()] = u'\0';
        return needed - 1;
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName)
{
    try {
        if (lpPathName == nullptr || lpTempFileName == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        std::u16string folder(lpPathName);
        if (folder.size() > MAX_PATH - 14) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/')
            folder += u'\\';
        std::u16string prefix = lpPrefixString != nullptr ? std::u16string(lpPrefixString).substr(0, 3) : u"";
        if (!prefix.empty() && prefix.back() >= 0xD800 && prefix.back() <= 0xDBFF)
            prefix.pop_back();  // half a character is no character
        auto nameOf = [&](UINT number) {
            static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
            std::u16string name = folder + prefix;
            for (int shift = 12; shift >= 0; shift -= 4)
                name += kDigits[(number >> shift) & 0xF];
            return name + u".tmp";
        };
        auto answer = [&](const std::u16string& name, UINT number) {
            name.copy(lpTempFileName, name.size());
            lpTempFileName[name.size()] = u'\0';
            return number;
        };
        if (uUnique != 0)
            return answer(nameOf(uUnique & 0xFFFF), uUnique);

        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        const auto seed = static_cast<UINT>((platform::FileTimeValue(now) / 10'000) ^ (getpid() * 2654435761u));
        const UINT start = seed % 0xFFFF;
        for (UINT step = 0; step < 0xFFFF; ++step) {
            const UINT number = (start + step) % 0xFFFF + 1;
            const std::u16string name = nameOf(number);
            const CheckedName checked = CheckName(name.c_str());
            if (checked.error != ERROR_SUCCESS || checked.nullDevice) {
                SetLastError(checked.error != ERROR_SUCCESS ? checked.error : ERROR_INVALID_NAME);
                return 0;
            }
            const int fd = open(checked.posix.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                close(fd);
                return answer(name, number);
            }
            if (errno != EEXIST) {
                SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOfErrno(errno, checked.posix));
                return 0;
            }
        }
        SetLastError(ERROR_FILE_EXISTS);
        return 0;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

}  // extern "C"
