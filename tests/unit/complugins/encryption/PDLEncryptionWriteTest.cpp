// HandleWritePrinter as the write path uses it while the job is not encrypted: each block as it
// comes, to a spooler job or to a file, with what went out added to the caller's count, and a write
// that does not take the whole block as a failure.
#include "encryption/PDLEncryption.h"

#include "TestPrinter.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::u16string WindowsName(const std::filesystem::path& path)
{
    const std::string text = platform::WindowsPath(path.string());
    return std::u16string(text.begin(), text.end());  // the test paths are ASCII
}

TEST(PDLEncryptionWrite, BlocksGoToTheSpoolerJobAsTheyCome)
{
    testfiles::TestPrinter printer;
    PDLEncryption encryption;
    DWORD written = 5;
    EXPECT_EQ(encryption.HandleWritePrinter(printer.Handle(), "%!PS\n", 5, &written, false), E_FAIL)
        << "no document is started on the handle";
    EXPECT_EQ(written, 5u);

    std::u16string document = u"report";
    DOC_INFO_1W info{document.data(), nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(printer.Handle(), 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(jobId, 0u);
    EXPECT_EQ(encryption.HandleWritePrinter(printer.Handle(), "%!PS\n", 5, &written, false), S_OK);
    EXPECT_EQ(encryption.HandleWritePrinter(printer.Handle(), nullptr, 0, &written, false), S_OK);
    EXPECT_EQ(encryption.HandleWritePrinter(printer.Handle(), "showpage\n\x04", 10, &written, false), S_OK);
    EXPECT_EQ(written, 20u) << "added to what the caller had";
    EXPECT_EQ(ReadText(*platform::JobDataFile(jobId)), "%!PS\nshowpage\n\x04");
    EndDocPrinter(printer.Handle());
}

TEST(PDLEncryptionWrite, BlocksGoToAFileAsTheyCome)
{
    testfiles::TestPrinter printer;  // a state folder of its own
    const std::filesystem::path path = printer.State().Path() / "job.prn";
    PDLEncryption encryption;

    HANDLE file = CreateFileW(WindowsName(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_EQ(encryption.HandleWritePrinter(file, "%!PS\n", 5, &written, true), S_OK);
    EXPECT_EQ(encryption.HandleWritePrinter(file, "showpage\n", 9, &written, true), S_OK);
    EXPECT_EQ(written, 14u);
    CloseHandle(file);
    EXPECT_EQ(ReadText(path.string()), "%!PS\nshowpage\n");

    // A handle that cannot write: nothing went out, and the caller is told.
    HANDLE readOnly = CreateFileW(WindowsName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    written = 0;
    EXPECT_EQ(encryption.HandleWritePrinter(readOnly, "more", 4, &written, true), E_FAIL);
    EXPECT_EQ(written, 0u);
    CloseHandle(readOnly);
    EXPECT_EQ(ReadText(path.string()), "%!PS\nshowpage\n");
}

}  // namespace
