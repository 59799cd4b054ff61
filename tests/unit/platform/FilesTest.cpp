#include "PlatformTestSupport.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform_test;

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());  // the test paths are ASCII
}

// A test folder's file as the Windows path the platform speaks.
std::u16string WindowsName(const fs::path& path)
{
    return Wide(platform::WindowsPath(path.string()));
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::optional<std::string> ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Closes the handle at the end of a scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

HANDLE Open(const fs::path& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFileW(WindowsName(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

std::string ReadAll(HANDLE file)
{
    std::string text;
    char buffer[7];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

class PlatformFiles : public ::testing::Test {
protected:
    fs::path Path(const std::string& name) const { return folder_.Path() / name; }

    TemporaryFolder folder_;
};

TEST_F(PlatformFiles, DispositionsCreateOpenAndTruncateAsWindowsDoes)
{
    struct Case {
        const char* name;
        DWORD disposition;
        DWORD access;
        bool exists;
        bool opens;
        DWORD error;
        std::optional<std::string> contentAfter;  // nullopt: no file
    };
    const Case cases[] = {
        {"create new, absent", CREATE_NEW, GENERIC_WRITE, false, true, ERROR_SUCCESS, ""},
        {"create new, present", CREATE_NEW, GENERIC_WRITE, true, false, ERROR_FILE_EXISTS, "old"},
        {"create always, absent", CREATE_ALWAYS, GENERIC_WRITE, false, true, ERROR_SUCCESS, ""},
        {"create always, present", CREATE_ALWAYS, GENERIC_WRITE, true, true, ERROR_ALREADY_EXISTS, ""},
        {"create always, read only", CREATE_ALWAYS, GENERIC_READ, true, true, ERROR_ALREADY_EXISTS, ""},
        {"open existing, absent", OPEN_EXISTING, GENERIC_READ, false, false, ERROR_FILE_NOT_FOUND, std::nullopt},
        {"open existing, present", OPEN_EXISTING, GENERIC_READ, true, true, ERROR_SUCCESS, "old"},
        {"open always, absent", OPEN_ALWAYS, GENERIC_READ, false, true, ERROR_SUCCESS, ""},
        {"open always, present", OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"truncate existing, absent", TRUNCATE_EXISTING, GENERIC_WRITE, false, false, ERROR_FILE_NOT_FOUND,
         std::nullopt},
        {"truncate existing, present", TRUNCATE_EXISTING, GENERIC_WRITE, true, true, ERROR_SUCCESS, ""},
        {"truncate without write access", TRUNCATE_EXISTING, GENERIC_READ, true, false, ERROR_INVALID_PARAMETER,
         "old"},
        {"no such disposition", 6, GENERIC_READ, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Path("case.txt");
        fs::remove(file);
        if (c.exists)
            WriteText(file, "old");
        SetLastError(0xDEAD);
        Handle handle(Open(file, c.access, 0, c.disposition));
        EXPECT_EQ(handle.Valid(), c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(ReadText(file), c.contentAfter);
    }
}

TEST_F(PlatformFiles, RefusesNamesAndFlagsItDoesNotTake)
{
    fs::create_directories(Path("folder"));
    struct Case {
        const char* name;
        std::u16string file;
        DWORD access;
        DWORD flags;
        DWORD error;
    };
    const Case cases[] = {
        {"missing folder", WindowsName(Path("none/file.txt")), GENERIC_READ, 0, ERROR_PATH_NOT_FOUND},
        {"a folder", WindowsName(Path("folder")), GENERIC_READ, 0, ERROR_ACCESS_DENIED},
        {"empty name", u"", GENERIC_READ, 0, ERROR_PATH_NOT_FOUND},
        {"a forbidden character", WindowsName(Path("a?b")), GENERIC_READ, 0, ERROR_INVALID_NAME},
        {"a port name", u"LPT1:", GENERIC_READ, 0, ERROR_INVALID_NAME},
        {"overlapped", WindowsName(Path("x")), GENERIC_READ, FILE_FLAG_OVERLAPPED, ERROR_INVALID_PARAMETER},
        {"delete on close", WindowsName(Path("x")), GENERIC_READ, FILE_FLAG_DELETE_ON_CLOSE, ERROR_INVALID_PARAMETER},
        {"a specific right", WindowsName(Path("x")), 0x00000001, 0, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle handle(CreateFileW(c.file.c_str(), c.access, 0, nullptr, OPEN_ALWAYS, c.flags, nullptr));
        EXPECT_FALSE(handle.Valid());
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(fs::exists(Path("x")));
    EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PlatformFiles, ReadsWritesAndMovesEachHandlesOwnPointer)
{
    const fs::path file = Path("data.bin");
    Handle writer(Open(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
    ASSERT_TRUE(writer.Valid());
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(writer.Get(), "hello world", 11, &count, nullptr));
    EXPECT_EQ(count, 11u);

    Handle reader(Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(reader.Valid());
    EXPECT_EQ(ReadAll(reader.Get()), "hello world");
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(reader.Get(), buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(count, 0u);  // the end is a successful read of nothing

    EXPECT_EQ(SetFilePointer(writer.Get(), 6, nullptr, FILE_BEGIN), 6u);
    ASSERT_TRUE(ReadFile(writer.Get(), buffer, 5, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "world");
    EXPECT_EQ(SetFilePointer(writer.Get(), -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(writer.Get(), -1, nullptr, FILE_CURRENT), 5u);

    // Before the start: refused, and the pointer stays.
    EXPECT_EQ(SetFilePointer(writer.Get(), -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(writer.Get(), 0, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(SetFilePointer(writer.Get(), 0, nullptr, 3), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Beyond 32 bits only with the high half; nothing is written there, so the file stays small.
    EXPECT_EQ(SetFilePointer(writer.Get(), 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
    EXPECT_EQ(SetFilePointer(writer.Get(), 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    EXPECT_EQ(SetFilePointer(writer.Get(), 2, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(writer.Get(), -1, &high, FILE_BEGIN), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // how a low half of 0xFFFFFFFF tells itself from a failure
    EXPECT_EQ(high, 1);
    LARGE_INTEGER position{};
    LARGE_INTEGER distance{};
    distance.QuadPart = 3;
    ASSERT_TRUE(SetFilePointerEx(writer.Get(), distance, &position, FILE_BEGIN));
    EXPECT_EQ(position.QuadPart, 3);

    ASSERT_TRUE(SetEndOfFile(writer.Get()));
    DWORD sizeHigh = 7;
    EXPECT_EQ(GetFileSize(writer.Get(), &sizeHigh), 3u);
    EXPECT_EQ(sizeHigh, 0u);
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(reader.Get(), &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_TRUE(FlushFileBuffers(writer.Get()));
    EXPECT_EQ(ReadText(file), "hel");
}

TEST_F(PlatformFiles, CallsNeedTheAccessTheyUse)
{
    const fs::path file = Path("access.txt");
    WriteText(file, "abc");
    Handle reader(Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    Handle writer(Open(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    Handle asker(Open(file, 0, 0, OPEN_EXISTING));
    ASSERT_TRUE(reader.Valid() && writer.Valid() && asker.Valid());
    char buffer[4];
    DWORD count = 9;
    EXPECT_FALSE(WriteFile(reader.Get(), "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(ReadFile(writer.Get(), buffer, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(reader.Get()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(FlushFileBuffers(reader.Get()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadFile(asker.Get(), buffer, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadFile(reader.Get(), buffer, 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A handle of access 0 still answers what the file is.
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(asker.Get(), &info));
    EXPECT_EQ(info.nFileSizeLow, 3u);
}

TEST_F(PlatformFiles, ShareModesDecideWhetherASecondOpenIsAllowed)
{
    constexpr DWORD R = GENERIC_READ;
    constexpr DWORD W = GENERIC_WRITE;
    constexpr DWORD SR = FILE_SHARE_READ;
    constexpr DWORD SW = FILE_SHARE_WRITE;
    struct Case {
        const char* name;
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    };
    const Case cases[] = {
        {"readers sharing reading", R, SR, R, SR, true},
        {"a reader not sharing writing with a writer", R | W, SR, R, SR, false},
        {"a reader sharing writing with a writer", R | W, SR, R, SR | SW, true},
        {"a writer where writing is not shared", R | W, SR, W, SR | SW, false},
        {"a reader where reading is not shared", R, 0, R, SR | SW, false},
        {"a writer where only reading is shared", R, SR, W, SR | SW, false},
        {"a writer where writing is shared", R, SR | SW, W, SR | SW, true},
        {"access 0 forbids nothing", 0, 0, R | W, 0, true},
        {"access 0 is never refused", R | W, 0, 0, 0, true},
    };
    const fs::path file = Path("shared.txt");
    WriteText(file, "keep");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle first(Open(file, c.firstAccess, c.firstShare, OPEN_EXISTING));
        ASSERT_TRUE(first.Valid());
        SetLastError(0);
        Handle second(Open(file, c.secondAccess, c.secondShare, OPEN_EXISTING));
        EXPECT_EQ(second.Valid(), c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        }
    }
    // Once the first handle is closed, the second open passes; a refused open truncates nothing.
    {
        Handle first(Open(file, R, SR, OPEN_EXISTING));
        Handle truncating(Open(file, W, SR, CREATE_ALWAYS));
        EXPECT_FALSE(truncating.Valid());
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(ReadText(file), "keep");
    }
    Handle alone(Open(file, R | W, 0, OPEN_EXISTING));
    EXPECT_TRUE(alone.Valid());
}

TEST_F(PlatformFiles, ShareModesHoldAcrossProcesses)
{
    const fs::path file = Path("across.txt");
    WriteText(file, "x");
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Holds the file unshared until told to go; leaves without the parent's exit handlers.
        const HANDLE held = Open(file, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
        const char byte = held != INVALID_HANDLE_VALUE ? '1' : '0';
        [[maybe_unused]] ssize_t ignored = write(ready[1], &byte, 1);
        char go;
        ignored = read(release[0], &go, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');
    {
        Handle refused(Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
        EXPECT_FALSE(refused.Valid());
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(DeleteFileW(WindowsName(file).c_str()));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    ASSERT_EQ(write(release[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    Handle allowed(Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_TRUE(allowed.Valid());
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

TEST_F(PlatformFiles, DeletesOnlyWhatMayBeDeleted)
{
    const fs::path file = Path("gone.txt");
    const fs::path readOnly = Path("kept.txt");
    WriteText(file, "x");
    WriteText(readOnly, "x");
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directories(Path("folder"));
    {
        Handle open(Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        EXPECT_FALSE(DeleteFileW(WindowsName(file).c_str()));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    struct Case {
        const char* name;
        fs::path path;
        DWORD error;
    };
    const Case cases[] = {
        {"missing file", Path("none.txt"), ERROR_FILE_NOT_FOUND},
        {"missing folder", Path("none/none.txt"), ERROR_PATH_NOT_FOUND},
        {"a folder", Path("folder"), ERROR_ACCESS_DENIED},
        {"a read-only file", readOnly, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DeleteFileW(WindowsName(c.path).c_str()));
        EXPECT_EQ(GetLastError(), c.error);
    }
    {
        Handle sharing(Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING));
        EXPECT_TRUE(DeleteFileW(WindowsName(file).c_str()));
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(readOnly));
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(PlatformFiles, CopiesAndMovesWithWindowsAnswers)
{
    const fs::path source = Path("source.txt");
    const fs::path target = Path("target.txt");
    WriteText(source, "content");
    WriteText(target, "older");
    const std::u16string from = WindowsName(source);
    const std::u16string to = WindowsName(target);

    EXPECT_FALSE(CopyFileW(from.c_str(), to.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadText(target), "older");
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE));
    EXPECT_EQ(ReadText(target), "content");
    EXPECT_FALSE(CopyFileW(from.c_str(), from.c_str(), FALSE));  // onto itself: the two opens clash
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadText(source), "content");
    EXPECT_FALSE(CopyFileW(WindowsName(Path("none")).c_str(), to.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    {
        Handle unshared(Open(source, GENERIC_READ, 0, OPEN_EXISTING));
        EXPECT_FALSE(CopyFileW(from.c_str(), WindowsName(Path("third.txt")).c_str(), FALSE));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(fs::exists(Path("third.txt")));
    }

    EXPECT_FALSE(MoveFileW(from.c_str(), to.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    {
        Handle open(Open(source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        EXPECT_FALSE(MoveFileExW(from.c_str(), WindowsName(Path("moved.txt")).c_str(), 0));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    {
        Handle open(Open(target, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    WriteText(source, "newest");
    ASSERT_TRUE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(ReadText(target), "newest");
    EXPECT_FALSE(MoveFileExW(to.c_str(), from.c_str(), 0x4));  // no moves at the next start
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(MoveFileW(from.c_str(), to.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    fs::create_directories(Path("folder/inner"));
    ASSERT_TRUE(MoveFileW(WindowsName(Path("folder")).c_str(), WindowsName(Path("renamed")).c_str()));
    EXPECT_TRUE(fs::is_directory(Path("renamed/inner")));
    EXPECT_FALSE(MoveFileExW(to.c_str(), WindowsName(Path("renamed")).c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(PlatformFiles, FoldersAndAttributes)
{
    const std::u16string folder = WindowsName(Path("made"));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(WindowsName(Path("none/made")).c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    WriteText(Path("made/file.txt"), "x");
    WriteText(Path("readonly.txt"), "x");
    fs::permissions(Path("readonly.txt"), fs::perms::owner_write, fs::perm_options::remove);
    struct Case {
        const char* name;
        fs::path path;
        DWORD attributes;
        DWORD error;
    };
    const Case cases[] = {
        {"folder", Path("made"), FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
        {"file", Path("made/file.txt"), FILE_ATTRIBUTE_NORMAL, ERROR_SUCCESS},
        {"read-only file", Path("readonly.txt"), FILE_ATTRIBUTE_READONLY, ERROR_SUCCESS},
        {"missing file", Path("made/none"), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"missing folder", Path("none/none"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetFileAttributesW(WindowsName(c.path).c_str()), c.attributes);
        EXPECT_EQ(GetLastError(), c.error);
    }
    fs::permissions(Path("readonly.txt"), fs::perms::owner_write, fs::perm_options::add);

    EXPECT_FALSE(RemoveDirectoryW(folder.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectoryW(WindowsName(Path("made/file.txt")).c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    fs::remove(Path("made/file.txt"));
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
    EXPECT_FALSE(RemoveDirectoryW(folder.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PlatformFiles, ReadOnlyIsTheOneAttributeKept)
{
    WriteText(Path("data.fax"), "x");
    const std::u16string name = WindowsName(Path("data.fax"));
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(name.c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(fs::status(Path("data.fax")).permissions() &
                  (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    EXPECT_FALSE(DeleteFileW(name.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(name.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(name.c_str()));

    EXPECT_FALSE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(SetFileAttributesW(WindowsName(Path("")).c_str(), FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PlatformFiles, FileInformationTellsWhichFileAHandleIs)
{
    WriteText(Path("one.txt"), "12345");
    WriteText(Path("two.txt"), "1");
    Handle a(Open(Path("one.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    Handle b(Open(Path("one.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    Handle c(Open(Path("two.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    BY_HANDLE_FILE_INFORMATION ia{}, ib{}, ic{};
    ASSERT_TRUE(GetFileInformationByHandle(a.Get(), &ia));
    ASSERT_TRUE(GetFileInformationByHandle(b.Get(), &ib));
    ASSERT_TRUE(GetFileInformationByHandle(c.Get(), &ic));
    EXPECT_EQ(ia.nFileSizeLow, 5u);
    EXPECT_EQ(ia.nNumberOfLinks, 1u);
    EXPECT_EQ(ia.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(std::make_pair(ia.nFileIndexHigh, ia.nFileIndexLow), std::make_pair(ib.nFileIndexHigh, ib.nFileIndexLow));
    EXPECT_NE(std::make_pair(ia.nFileIndexHigh, ia.nFileIndexLow), std::make_pair(ic.nFileIndexHigh, ic.nFileIndexLow));
    EXPECT_EQ(ia.dwVolumeSerialNumber, ic.dwVolumeSerialNumber);
    // Written this year, give or take: the times are FILETIMEs, not seconds since 1970.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG written = platform::FileTimeValue(ia.ftLastWriteTime);
    EXPECT_LT(platform::FileTimeValue(now) - written, 3600ull * 10'000'000ull);
}

TEST_F(PlatformFiles, NulIsTheNullDevice)
{
    for (const char16_t* name : {u"NUL", u"nul", u"Nul:", u"\\\\.\\NUL"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(name, name + std::char_traits<char16_t>::length(name))));
        Handle device(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(device.Valid());
        DWORD count = 0;
        EXPECT_TRUE(WriteFile(device.Get(), "discarded", 9, &count, nullptr));
        EXPECT_EQ(count, 9u);
        char buffer[4];
        EXPECT_TRUE(ReadFile(device.Get(), buffer, sizeof buffer, &count, nullptr));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(GetFileSize(device.Get(), nullptr), 0u);
        BY_HANDLE_FILE_INFORMATION info{};
        EXPECT_FALSE(GetFileInformationByHandle(device.Get(), &info));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    }
    // The port probe's shape: no access, no sharing.
    Handle probe(CreateFileW(u"NUL", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(probe.Valid());
    EXPECT_EQ(GetFileAttributesW(u"NUL"), FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(PlatformFiles, StaleAndForeignHandlesAreRefused)
{
    const HANDLE file = Open(Path("closed.txt"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    for (HANDLE handle : {file, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        EXPECT_FALSE(CloseHandle(handle));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        DWORD count = 0;
        EXPECT_FALSE(WriteFile(handle, "x", 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GetFileSize(handle, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    // A new handle never takes the closed one's number.
    Handle next(Open(Path("closed.txt"), GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_NE(next.Get(), file);
}

class PlatformTempFiles : public ::testing::Test {
protected:
    std::u16string TempPath()
    {
        WCHAR buffer[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
        return std::u16string(buffer, length);
    }

    ScopedStateFolder state_;
};

TEST_F(PlatformTempFiles, TheTemporaryFolderIsInTheStateFolder)
{
    const fs::path folder = state_.Path() / "temp";
    const std::u16string expected = WindowsName(folder) + u"\\";
    EXPECT_EQ(TempPath(), expected);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    // Too short: nothing written, the size with its terminator answered.
    std::vector<WCHAR> buffer(expected.size() + 1, u'#');
    EXPECT_EQ(GetTempPathW(static_cast<DWORD>(expected.size()), buffer.data()), expected.size() + 1);
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(GetTempPathW(0, nullptr), expected.size() + 1);
    EXPECT_EQ(GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data()), expected.size());
    EXPECT_EQ(std::u16string(buffer.data()), expected);
}

TEST_F(PlatformTempFiles, FoldersTakeThePermissionsOfTheFolderTheyAreMadeIn)
{
    // In the owner-only temporary folder a new folder is owner-only, whatever the umask allows.
    const fs::path temp = state_.Path() / "temp";
    ASSERT_EQ(TempPath(), WindowsName(temp) + u"\\");
    ASSERT_TRUE(CreateDirectoryW(WindowsName(temp / "Talvo").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(WindowsName(temp / "Talvo" / "TempSpoolDir").c_str(), nullptr));
    EXPECT_EQ(fs::status(temp / "Talvo").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(temp / "Talvo" / "TempSpoolDir").permissions() & fs::perms::all, fs::perms::owner_all);

    // Elsewhere it is as open as its parent, less the umask.
    const fs::path open = state_.Path() / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_TRUE(CreateDirectoryW(WindowsName(open / "inner").c_str(), nullptr));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(open / "inner").permissions() & fs::perms::all), 0750 & ~mask);
}

TEST_F(PlatformTempFiles, TemporaryNamesAreMadeAsDocumented)
{
    const std::u16string folder = TempPath();
    WCHAR name[MAX_PATH] = {};
    const UINT number = GetTempFileNameW(folder.c_str(), u"tlvextra", 0, name);
    ASSERT_NE(number, 0u);
    ASSERT_LE(number, 0xFFFFu);
    const std::u16string made(name);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", number);
    EXPECT_EQ(made, folder + u"tlv" + Wide(hex) + u".tmp");
    const fs::path file = platform::PosixPath(std::string(made.begin(), made.end()));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A number given: the name only, nothing made; the folder may lack its last separator.
    std::u16string bare = folder;
    bare.pop_back();
    EXPECT_EQ(GetTempFileNameW(bare.c_str(), nullptr, 0x1ABCD, name), 0x1ABCDu);
    EXPECT_EQ(std::u16string(name), folder + u"ABCD.tmp");
    EXPECT_FALSE(fs::exists(state_.Path() / "temp" / "ABCD.tmp"));

    EXPECT_EQ(GetTempFileNameW((folder + std::u16string(MAX_PATH, u'a')).c_str(), u"x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(GetTempFileNameW((folder + u"none").c_str(), u"x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Each child makes names and reports them through the pipe, one per line.
std::set<std::string> NamesFromProcesses(const std::u16string& folder, int processes, int each)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            for (int i = 0; i < each; ++i) {
                WCHAR name[MAX_PATH] = {};
                if (GetTempFileNameW(folder.c_str(), u"job", 0, name) == 0)
                    _exit(1);
                std::string line(name, name + std::char_traits<char16_t>::length(name));
                line += '\n';
                if (write(channel[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                    _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(channel[1]);
    std::string all;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0)
        all.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> names;
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_TRUE(names.insert(all.substr(start, end - start)).second) << "twice: " << all.substr(start, end - start);
    return names;
}

TEST_F(PlatformTempFiles, NoTwoProcessesGetTheSameTemporaryName)
{
    const std::set<std::string> names = NamesFromProcesses(TempPath(), 3, 60);
    EXPECT_EQ(names.size(), 180u);
    for (const std::string& name : names)
        EXPECT_TRUE(fs::exists(platform::PosixPath(name))) << name;
}

}  // namespace
