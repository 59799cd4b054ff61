// Files, folders and temporary files over POSIX, with Windows paths ('\' or '/' between
// components, as Kernel.h says). Failures answer as Windows does (FALSE, INVALID_HANDLE_VALUE,
// INVALID_FILE_ATTRIBUTES ...) with the thread's last error:
//   ERROR_FILE_NOT_FOUND   the file (the last component) does not exist;
//   ERROR_PATH_NOT_FOUND   a folder on the way does not exist, or the path is empty;
//   ERROR_FILE_EXISTS      CREATE_NEW or a copy that must not overwrite found the file there;
//   ERROR_ALREADY_EXISTS   CreateDirectoryW or MoveFileW found the name taken; also the last error of
//                          a successful CREATE_ALWAYS or OPEN_ALWAYS on an existing file;
//   ERROR_ACCESS_DENIED    the file system refuses, the path is a folder where a file is wanted, the
//                          handle lacks the access the call needs, or a read-only file is deleted;
//   ERROR_SHARING_VIOLATION another open handle's share mode forbids the access (see CreateFileW);
//   ERROR_INVALID_NAME     a component holds a character Windows forbids in names (< > : " | ? * or
//                          a control character);
//   ERROR_INVALID_HANDLE   the handle is not an open file handle;
//   ERROR_INVALID_PARAMETER a flag, mode or pointer the call does not take.
// A successful call leaves the last error as it was, unless said otherwise.
#pragma once

#include "platform/Time.h"
#include "platform/WinTypes.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;

constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;

constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24);

// Asynchronous I/O is not offered: every call here takes a null LPOVERLAPPED only.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
static_assert(sizeof(LARGE_INTEGER) == 8);

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);

extern "C" {

// Opens or creates a file. dwDesiredAccess: GENERIC_READ, GENERIC_WRITE, both, or 0 (a handle that
// only asks about the file). dwCreationDisposition: CREATE_NEW (created exclusively: fails with
// ERROR_FILE_EXISTS when the name exists, even as a link, so no two callers ever get the same new
// file), CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING (needs GENERIC_WRITE).
// dwFlagsAndAttributes: any FILE_ATTRIBUTE_ bits (taken, not stored: see GetFileAttributesW),
// FILE_FLAG_SEQUENTIAL_SCAN and FILE_FLAG_RANDOM_ACCESS (read-ahead hints), FILE_FLAG_WRITE_THROUGH;
// FILE_FLAG_OVERLAPPED, FILE_FLAG_NO_BUFFERING, FILE_FLAG_DELETE_ON_CLOSE and
// FILE_FLAG_BACKUP_SEMANTICS are not offered (ERROR_INVALID_PARAMETER). Security attributes and the
// template are ignored. A new file gets the permissions 0666 less the process's umask.
//
// Share modes are kept as on Windows, between the handles of this process and of every other
// process using the platform: an open that asks for read (write) access fails with
// ERROR_SHARING_VIOLATION while another handle lacks FILE_SHARE_READ (FILE_SHARE_WRITE), and an
// open that does not share read (write) fails while another handle has read (write) access.
// Handles with access 0 neither conflict nor forbid. DeleteFileW and MoveFileExW fail while a
// handle lacks FILE_SHARE_DELETE. Files this process cannot read take part in no share check.
// A file is truncated (CREATE_ALWAYS, TRUNCATE_EXISTING) only once the share check has passed.
//
// "NUL" (any case, also "NUL:" and "\\.\NUL") is the null device: reads find the end at once,
// writes succeed and are discarded, its size is 0, and GetFileInformationByHandle fails on it with
// ERROR_INVALID_FUNCTION (a device has no file information).
WINBASEAPI HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                              LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                              DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// Reads up to nNumberOfBytesToRead bytes at the file pointer; *lpNumberOfBytesRead (required) gets
// the count, which is 0 at the end of the file (the call still succeeds) and may be short as the
// system gives it. Needs GENERIC_READ.
WINBASEAPI BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                         LPOVERLAPPED lpOverlapped);
// Writes the bytes at the file pointer; *lpNumberOfBytesWritten (required) gets the count. When the
// system stops part-way (a full disk) the call succeeds with the short count; when nothing could be
// written it fails (ERROR_DISK_FULL ...). Needs GENERIC_WRITE.
WINBASEAPI BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                          LPOVERLAPPED lpOverlapped);
// Moves the handle's file pointer (each handle has its own). Without lpDistanceToMoveHigh the
// distance is a signed 32-bit value and a new position beyond 32 bits fails (ERROR_INVALID_PARAMETER);
// with it, the two form a signed 64-bit distance and it gets the new position's high half. Answers the
// new position's low half, or INVALID_SET_FILE_POINTER with the last error set; on success the last
// error is ERROR_SUCCESS, so a low half of 0xFFFFFFFF can be told from a failure. A position before
// the start fails with ERROR_NEGATIVE_SEEK and leaves the pointer; one past the end is allowed.
WINBASEAPI DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
WINBASEAPI BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                 DWORD dwMoveMethod);
// Cuts or extends the file to the file pointer. Needs GENERIC_WRITE.
WINBASEAPI BOOL SetEndOfFile(HANDLE hFile);
// The size's low half (the high half into *lpFileSizeHigh when given); INVALID_FILE_SIZE with the
// last error set on failure, ERROR_SUCCESS on success.
WINBASEAPI DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WINBASEAPI BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
// Writes the file's data through to the disk. Needs GENERIC_WRITE.
WINBASEAPI BOOL FlushFileBuffers(HANDLE hFile);
// The file's attributes (as GetFileAttributesW), times, size, link count and identity (the volume
// serial number and file index, equal for two handles of the same file).
WINBASEAPI BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);

// Closes a handle of CreateFileW (or of any other kernel object of the platform); a handle that is not
// open, null and INVALID_HANDLE_VALUE answer FALSE with ERROR_INVALID_HANDLE. Printer handles close
// with ClosePrinter, registry keys with RegCloseKey, modules with FreeLibrary.
WINBASEAPI BOOL CloseHandle(HANDLE hObject);

// Copies a file's content and permissions; with bFailIfExists an existing target answers
// ERROR_FILE_EXISTS, else it is replaced. The source is opened for reading sharing read and write,
// the target for writing sharing nothing, with the share checks of CreateFileW. A copy that fails
// part-way leaves no target behind.
WINBASEAPI BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// Renames a file or folder. An existing target answers ERROR_ALREADY_EXISTS unless
// MOVEFILE_REPLACE_EXISTING is given (a folder is never replaced: ERROR_ACCESS_DENIED). Between file
// systems a file is copied and the source deleted only with MOVEFILE_COPY_ALLOWED, else the call
// answers ERROR_NOT_SAME_DEVICE. The source fails with ERROR_SHARING_VIOLATION, a replaced target
// with ERROR_ACCESS_DENIED, while a handle on it lacks FILE_SHARE_DELETE. Flags:
// MOVEFILE_REPLACE_EXISTING, MOVEFILE_COPY_ALLOWED, MOVEFILE_WRITE_THROUGH.
WINBASEAPI BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// MoveFileExW with MOVEFILE_COPY_ALLOWED: files move between file systems, nothing is replaced.
WINBASEAPI BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// Deletes a file (a link itself, not what it points to). A folder or a read-only file answers
// ERROR_ACCESS_DENIED; a file open without FILE_SHARE_DELETE, ERROR_SHARING_VIOLATION.
WINBASEAPI BOOL DeleteFileW(LPCWSTR lpFileName);
// Makes one folder (its parent must exist: else ERROR_PATH_NOT_FOUND); a name already taken answers
// ERROR_ALREADY_EXISTS. The security attributes are ignored: the new folder gets the permissions of
// its parent (less the process's umask), as a Windows folder inherits its parent's access list, so
// a folder made in the temporary folder is readable by its owner only.
WINBASEAPI BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Removes an empty folder: ERROR_DIR_NOT_EMPTY when it is not, ERROR_DIRECTORY when it is a file.
WINBASEAPI BOOL RemoveDirectoryW(LPCWSTR lpPathName);
// FILE_ATTRIBUTE_DIRECTORY for a folder; for a file FILE_ATTRIBUTE_READONLY when its owner may not
// write it, else FILE_ATTRIBUTE_NORMAL (no other attribute is kept); FILE_ATTRIBUTE_ARCHIVE for the
// null device, as Windows answers. INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when there is nothing there.
WINBASEAPI DWORD GetFileAttributesW(LPCWSTR lpFileName);
// Sets a file's attributes as GetFileAttributesW keeps them: FILE_ATTRIBUTE_READONLY takes the write
// permissions away from everyone, its absence gives the owner write permission back; every other
// FILE_ATTRIBUTE_ bit (hidden, system, archive, normal ...) is taken and not kept. A folder keeps
// its permissions. Fails as GetFileAttributesW does when nothing is there, ERROR_INVALID_PARAMETER
// for a bit that is no attribute, ERROR_ACCESS_DENIED when the file is not the caller's.
WINBASEAPI BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);

// The platform's temporary folder, "<state folder>\temp\" (State.h) as a Windows path ending in '\';
// it is made on first use, readable by its owner only. Answers the path's length without the
// terminator; when nBufferLength is too small (or lpBuffer null), nothing is written and the answer
// is the size needed, terminator included.
WINBASEAPI DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// A temporary file name "<lpPathName>\<pre><XXXX>.tmp": the first three characters of
// lpPrefixString (may be null) and the low 16 bits of the number in four upper-case hexadecimal
// digits. With uUnique 0 the number is chosen (from the clock and the process id, then counting up
// past names in use) and the file is created empty and exclusively, readable by its owner only, so
// that no two calls, in any process, ever answer the same name; the answer is the number (1 to
// 0xFFFF). With another uUnique only the name is made, nothing is checked or created, and the answer
// is uUnique. lpTempFileName needs MAX_PATH characters. Fails (0) with ERROR_BUFFER_OVERFLOW when the
// folder's path is longer than MAX_PATH - 14 characters, ERROR_FILE_EXISTS when every number is taken,
// or the error of the folder (ERROR_PATH_NOT_FOUND ...).
WINBASEAPI UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);

}  // extern "C"
