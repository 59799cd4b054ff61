#include "encryption/PDLEncryption.h"

#include "t2util/BuiltInSecrets.h"
#include "t2util/OpenSSL.h"
#include "t2util/Printer.h"
#include "t2util/TalvoUtilities.h"
#include "t2util/XMutex.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"

#include "OpensslTool.h"
#include "ReportCollector.h"
#include "TestPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfiles::OpensslDecrypt;
using testfiles::ReadWholeFile;

const std::string kUel = "\x1b%-12345X";

// A job as the plug-in writes it: the PJL header, the PostScript (with binary image data), the end.
struct Job {
    std::string header;
    std::string body;
    std::string tail;
    std::string All() const { return header + body + tail; }
};

Job SampleJob(std::size_t bodyLength = 20000)
{
    Job job;
    job.header = kUel + "@PJL JOB NAME=\"Quarterly\"\r\n@PJL SET COPIES=2\n@PJL SET HOLD=ON\n" +
                 "@PJL ENTER LANGUAGE=POSTSCRIPT\n";
    job.body = "%!PS-Adobe-3.0\n%%Title: (Quarterly)\n%%EndComments\n";
    for (std::size_t i = 0; job.body.size() < bodyLength; ++i) {
        job.body += "gsave 72 72 translate (Line) show grestore\n";
        job.body.push_back(static_cast<char>(i & 0xFF));
        job.body.push_back('\x1b');
    }
    job.body += "showpage\n%%EOF\n\x04";
    job.tail = kUel + "@PJL EOJ NAME=\"Quarterly\"\n" + kUel;
    return job;
}

std::string Text(const ByteBuffer& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Blocks of blockSize bytes (0: the whole text in one block).
std::vector<std::string> Blocks(const std::string& text, std::size_t blockSize)
{
    std::vector<std::string> blocks;
    if (blockSize == 0)
        blockSize = text.size();
    for (std::size_t at = 0; at < text.size(); at += blockSize)
        blocks.push_back(text.substr(at, blockSize));
    return blocks;
}

class PDLEncryptionTest : public ::testing::Test {
protected:
    HANDLE PrinterHandle() const { return printer_.Handle(); }

    // Starts a spooler job on the test printer; its data file is the device stream.
    DWORD StartJob()
    {
        std::u16string name = u"Quarterly";
        DOC_INFO_1W info{name.data(), nullptr, nullptr};
        const DWORD job = StartDocPrinterW(PrinterHandle(), 1, reinterpret_cast<LPBYTE>(&info));
        EXPECT_NE(job, 0u);
        return job;
    }
    std::string DeviceStream(DWORD job) const { return ReadWholeFile(*platform::JobDataFile(job)); }
    std::string EndJob(DWORD job)
    {
        EXPECT_TRUE(EndDocPrinter(PrinterHandle()));
        return DeviceStream(job);
    }

    // Writes the blocks to the handle, each answered S_OK with its whole count, then the job's end.
    static void WriteAll(PDLEncryption& encryption, HANDLE handle, const std::vector<std::string>& blocks, bool toFile)
    {
        for (const std::string& block : blocks) {
            DWORD written = 0;
            ASSERT_EQ(
                encryption.HandleWritePrinter(handle, block.data(), static_cast<DWORD>(block.size()), &written, toFile),
                S_OK);
            ASSERT_EQ(written, block.size());
        }
        ASSERT_EQ(encryption.Flush(handle, toFile), S_OK);
    }

    // A direct job: every block through the object to the printer.
    std::string PrintDirect(PDLEncryption& encryption, const std::string& bytes, std::size_t blockSize)
    {
        const DWORD job = StartJob();
        WriteAll(encryption, PrinterHandle(), Blocks(bytes, blockSize), false);
        return EndJob(job);
    }

    // A diverted job: the spool file is streamed to the printer in blocks of 4096 bytes.
    std::string PrintDiverted(PDLEncryption& encryption, const std::string& bytes)
    {
        const fs::path spoolFile = printer_.State().Path() / "spool.prn";
        testfiles::WriteWholeFile(spoolFile, bytes);
        const std::u16string path = CXString::FromMultiByte(platform::WindowsPath(spoolFile.string()), 65001).str();
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        const DWORD job = StartJob();
        char block[4096];
        for (;;) {
            DWORD read = 0;
            EXPECT_TRUE(ReadFile(file, block, sizeof block, &read, nullptr));
            DWORD written = 0;
            EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), block, read, &written, false), S_OK);
            if (read < sizeof block)
                break;
        }
        EXPECT_EQ(encryption.Flush(PrinterHandle(), false), S_OK);
        CloseHandle(file);
        return EndJob(job);
    }

    // Encryption in place: blocks of 4096 bytes into a new file through its file handle.
    std::string EncryptIntoFile(PDLEncryption& encryption, const std::string& bytes)
    {
        const fs::path target = printer_.State().Path() / "encrypted.prn";
        const std::u16string path = CXString::FromMultiByte(platform::WindowsPath(target.string()), 65001).str();
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        WriteAll(encryption, file, Blocks(bytes, 4096), true);
        CloseHandle(file);
        return ReadWholeFile(target);
    }

    // The stream is the clear header, one openssl message that decrypts to the body under the pass
    // phrase (with the salt given in hexadecimal when the message carries none), and the clear tail.
    static void ExpectEncrypted(const std::string& stream, const Job& job, const std::string& passPhrase,
                                const std::string& saltHex = "")
    {
        ASSERT_GT(stream.size(), job.header.size() + job.tail.size());
        EXPECT_EQ(stream.substr(0, job.header.size()), job.header);
        EXPECT_EQ(stream.substr(stream.size() - job.tail.size()), job.tail);
        const std::string message =
            stream.substr(job.header.size(), stream.size() - job.header.size() - job.tail.size());
        EXPECT_EQ(message.substr(0, 8) == "Salted__", saltHex.empty());
        EXPECT_EQ(message.size() % 16, 0u);
        const std::optional<std::string> body = OpensslDecrypt(message, passPhrase, saltHex);
        ASSERT_TRUE(body.has_value()) << "openssl could not decrypt the job's body";
        EXPECT_TRUE(*body == job.body) << "the decrypted body differs from the clear body";
    }

    // The job's decisions as the write path makes them from a passcode.
    static void EncryptUnderPasscode(PDLEncryption& encryption, const CXString& passcode)
    {
        encryption.SetActive(true);
        encryption.SetPassPhrase(passcode);
    }

    // The job ticket's key set-up; answers the key text.
    static std::string SetUpTicketKey(PDLEncryption& encryption, bool fullHeaders, ByteBuffer* wrapped = nullptr,
                                      ByteBuffer* salt = nullptr)
    {
        std::vector<BYTE> key;
        EXPECT_TRUE(encryption.GenerateGuidKey(key));
        const CXString keyText = ByteBuffer(key.data(), key.size()).getAsStringValue();
        if (fullHeaders) {
            ByteBuffer saltBytes;
            encryption.GetSalt(saltBytes, true);
            encryption.SetEmitSalt(false);
            if (salt != nullptr)
                *salt = saltBytes;
        }
        const ByteBuffer wrappedKey = encryption.WrapKeyText(keyText);
        EXPECT_FALSE(wrappedKey.empty());
        if (wrapped != nullptr)
            *wrapped = wrappedKey;
        EXPECT_TRUE(encryption.CommitKey());
        return keyText.ToUtf8();
    }

    testfiles::TestPrinter printer_;
};

TEST_F(PDLEncryptionTest, ABodyDecryptsWithOpensslToTheClearBodyWhateverTheBlocks)
{
    SKIP_WITHOUT_OPENSSL();
    const Job job = SampleJob();
    PDLEncryption encryption;
    const std::string clear = PrintDirect(encryption, job.All(), 4096);
    ASSERT_EQ(clear, job.All());

    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{0}}) {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        EncryptUnderPasscode(encryption, u"4711");
        const std::string stream = PrintDirect(encryption, job.All(), blockSize);
        ExpectEncrypted(stream, job, "4711");
        // Byte for byte what openssl makes of the body under the same salt.
        const std::string salt = stream.substr(job.header.size() + 8, 8);
        EXPECT_EQ(stream.substr(job.header.size() + 16, stream.size() - job.header.size() - job.tail.size() - 16),
                  testfiles::OpensslEncrypt(job.body, "4711", testfiles::Hex(salt)));
    }
}

TEST_F(PDLEncryptionTest, DivertedJobsAreEncryptedOnTheirWayToThePrinterAndInPlace)
{
    SKIP_WITHOUT_OPENSSL();
    const Job job = SampleJob(30000);
    PDLEncryption encryption;
    EncryptUnderPasscode(encryption, u"123456");
    ExpectEncrypted(PrintDiverted(encryption, job.All()), job, "123456");

    // In place: a file handle, so no printer name; the printer's own mutex does not stand in the way.
    PDLEncryption inPlace;
    XMutex printersMutex(TalvoUtilities::GetUniqueMutexName(u"Office", u"PDLEncryption_HandleWritePrinter"));
    ASSERT_TRUE(printersMutex.WaitWithRetry(10, 0));
    EncryptUnderPasscode(inPlace, u"123456");
    ExpectEncrypted(EncryptIntoFile(inPlace, job.All()), job, "123456");
}

TEST_F(PDLEncryptionTest, EachJobOnOneObjectMakesItsOwnDecisions)
{
    SKIP_WITHOUT_OPENSSL();
    const Job first = SampleJob(5000);
    Job second = SampleJob(7000);
    second.header = kUel + "@PJL JOB NAME=\"Second\"\n@PJL ENTER LANGUAGE=POSTSCRIPT\n";
    PDLEncryption encryption;

    EncryptUnderPasscode(encryption, u"1111");
    ExpectEncrypted(PrintDirect(encryption, first.All(), 7), first, "1111");

    const std::string key = SetUpTicketKey(encryption, false);
    ExpectEncrypted(PrintDirect(encryption, second.All(), 4096), second, key);

    // Nothing decided for the third: it goes out as it came, once.
    EXPECT_FALSE(encryption.IsActive());
    EXPECT_EQ(PrintDirect(encryption, first.All(), 4096), first.All());
}

TEST_F(PDLEncryptionTest, TheTicketsKeyIsWrappedUnderTheSharedPassPhrase)
{
    SKIP_WITHOUT_OPENSSL();
    const Job job = SampleJob();
    const std::string shared = BuiltInSecrets::GetSharedPassPhrase().ToUtf8();
    PDLEncryption encryption;

    std::vector<BYTE> key;
    ASSERT_TRUE(encryption.GenerateGuidKey(key));
    ASSERT_EQ(key.size(), 78u);
    EXPECT_EQ(key[76], 0);
    EXPECT_EQ(key[77], 0);
    const std::string guid = ByteBuffer(key.data(), key.size()).getAsStringValue().ToUtf8();
    EXPECT_TRUE(Printer::IsHiddenGuidPrinter(CXString::FromAscii(guid))) << guid;
    EXPECT_EQ(guid, CXString::FromAscii(guid).MakeUpper().ToUtf8());

    // Without full headers both the wrapped key and the stream carry their salt.
    ByteBuffer wrapped;
    const std::string streamKey = SetUpTicketKey(encryption, false, &wrapped);
    EXPECT_EQ(OpensslDecrypt(Text(wrapped), shared), streamKey);
    ExpectEncrypted(PrintDirect(encryption, job.All(), 4096), job, streamKey);

    // With full headers the salt travels in the ticket: neither carries it.
    ByteBuffer salt;
    const std::string fullKey = SetUpTicketKey(encryption, true, &wrapped, &salt);
    ASSERT_EQ(salt.size(), 8u);
    EXPECT_NE(Text(wrapped).substr(0, 8), "Salted__");
    EXPECT_EQ(OpensslDecrypt(Text(wrapped), shared, testfiles::Hex(Text(salt))), fullKey);
    ExpectEncrypted(PrintDirect(encryption, job.All(), 4096), job, fullKey, testfiles::Hex(Text(salt)));
    EXPECT_NE(streamKey, fullKey);
}

TEST_F(PDLEncryptionTest, FullHeadersAreOnOnlyWithANonZeroDword)
{
    EXPECT_FALSE(PDLEncryption::AreFullEncryptionHeadersOn());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Talvo\\PdlEncryption", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_FALSE(PDLEncryption::AreFullEncryptionHeadersOn());
    struct Case {
        DWORD type;
        std::vector<BYTE> data;
        bool on;
    };
    const Case cases[] = {
        {REG_DWORD, {1, 0, 0, 0}, true}, {REG_DWORD, {0, 0, 0, 1}, true}, {REG_DWORD, {0, 0, 0, 0}, false},
        {REG_SZ, {'1', 0, 0, 0}, false}, {REG_BINARY, {1}, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RegSetValueExW(key, u"EmitFullEncryptionHeaders", 0, c.type, c.data.data(),
                                 static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(PDLEncryption::AreFullEncryptionHeadersOn(), c.on) << "type " << c.type;
    }
    RegCloseKey(key);
}

TEST_F(PDLEncryptionTest, AnEmptyPassPhraseIsRefusedForTheSharedOne)
{
    SKIP_WITHOUT_OPENSSL();
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    EncryptUnderPasscode(encryption, u"");
    const std::string stream = PrintDirect(encryption, job.All(), 4096);
    ExpectEncrypted(stream, job, BuiltInSecrets::GetSharedPassPhrase().ToUtf8());
    const std::string message = stream.substr(job.header.size(), stream.size() - job.header.size() - job.tail.size());
    EXPECT_NE(OpensslDecrypt(message, ""), job.body);
}

TEST_F(PDLEncryptionTest, NothingLeavesUntilTheLineFeedAfterTheKeywordThenExactlyTheHeader)
{
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    EncryptUnderPasscode(encryption, u"4711");
    const DWORD spoolerJob = StartJob();
    // The keyword cut in three, the line feed last.
    const std::size_t keyword = job.header.find("@PJL ENTER");
    const std::vector<std::string> blocks = {job.header.substr(0, keyword + 3), job.header.substr(keyword + 3, 10),
                                             job.header.substr(keyword + 13, job.header.size() - keyword - 14)};
    for (const std::string& block : blocks) {
        DWORD written = 0;
        ASSERT_EQ(encryption.HandleWritePrinter(PrinterHandle(), block.data(), static_cast<DWORD>(block.size()),
                                                &written, false),
                  S_OK);
        EXPECT_EQ(written, block.size());
        EXPECT_EQ(DeviceStream(spoolerJob), "");
    }
    DWORD written = 0;
    ASSERT_EQ(encryption.HandleWritePrinter(PrinterHandle(), "\n", 1, &written, false), S_OK);
    EXPECT_EQ(DeviceStream(spoolerJob), job.header);
    EXPECT_EQ(encryption.Flush(PrinterHandle(), false), S_OK);
    EndJob(spoolerJob);
}

TEST_F(PDLEncryptionTest, BytesThatMayStartAUelWaitAndAUelIsNeverEncrypted)
{
    SKIP_WITHOUT_OPENSSL();
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    EncryptUnderPasscode(encryption, u"4711");
    const DWORD spoolerJob = StartJob();
    auto write = [&](const std::string& block) {
        DWORD written = 0;
        ASSERT_EQ(encryption.HandleWritePrinter(PrinterHandle(), block.data(), static_cast<DWORD>(block.size()),
                                                &written, false),
                  S_OK);
        EXPECT_EQ(written, block.size());
    };
    write(job.header + job.body.substr(0, 9));
    EXPECT_EQ(DeviceStream(spoolerJob), job.header) << "9 pending bytes are not encrypted yet";
    write(job.body.substr(9, 1));
    EXPECT_EQ(DeviceStream(spoolerJob).size(), job.header.size() + 16) << "the 10th starts the message";

    // The rest of the body and half of the UEL; the UEL's other half with the end of the job.
    write(job.body.substr(10) + kUel.substr(0, 4));
    const std::size_t beforeUel = DeviceStream(spoolerJob).size();
    write(kUel.substr(4) + job.tail.substr(kUel.size()));
    const std::string stream = DeviceStream(spoolerJob);
    EXPECT_GT(stream.size(), beforeUel);
    ExpectEncrypted(stream, job, "4711");
    // The block that held the UEL finished the job: its end adds nothing.
    EXPECT_EQ(encryption.Flush(PrinterHandle(), false), S_OK);
    EXPECT_EQ(EndJob(spoolerJob), stream);
}

TEST_F(PDLEncryptionTest, TheKeywordCountsOnlyAtTheStartOfALine)
{
    SKIP_WITHOUT_OPENSSL();
    Job job = SampleJob(3000);
    job.header = kUel +
                 "@PJL COMMENT DOCNAME=\"@PJL ENTER LANGUAGE=PCL\"\n@PJL SET JOBATTR=\"@ACNA=@PJL ENTER "
                 "LANGUAGE\n\"\n@PJL ENTER LANGUAGE=POSTSCRIPT\n";
    PDLEncryption encryption;
    EncryptUnderPasscode(encryption, u"4711");
    ExpectEncrypted(PrintDirect(encryption, job.All(), 7), job, "4711");

    // Right after the UEL is the start of a line, and so is the start of the job.
    for (const std::string& header :
         {kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\n", std::string("@PJL ENTER LANGUAGE=PS\n")}) {
        job.header = header;
        EncryptUnderPasscode(encryption, u"4711");
        ExpectEncrypted(PrintDirect(encryption, job.All(), 1), job, "4711");
    }
}

TEST_F(PDLEncryptionTest, PassThroughSendsEveryBlockUnchanged)
{
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    SetUpTicketKey(encryption, false);
    encryption.SetPassThrough(true);
    EXPECT_TRUE(encryption.IsActive());
    EXPECT_EQ(PrintDirect(encryption, job.All(), 7), job.All());
}

TEST_F(PDLEncryptionTest, ClearBlocksAddToWhatTheCallerCountedAndEncryptedOnesAnswerTheirCount)
{
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    const DWORD clearJob = StartJob();
    DWORD written = 5;
    ASSERT_EQ(encryption.HandleWritePrinter(PrinterHandle(), job.header.data(), 10, &written, false), S_OK);
    EXPECT_EQ(written, 15u);
    EXPECT_EQ(encryption.Flush(PrinterHandle(), false), S_OK);
    EndJob(clearJob);

    EncryptUnderPasscode(encryption, u"4711");
    const DWORD encryptedJob = StartJob();
    written = 5;
    ASSERT_EQ(encryption.HandleWritePrinter(PrinterHandle(), job.header.data(), 10, &written, false), S_OK);
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(DeviceStream(encryptedJob), "");
    EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), nullptr, 0, &written, false), S_OK);
    EXPECT_EQ(written, 0u);
    EndJob(encryptedJob);
}

TEST_F(PDLEncryptionTest, AHeaderThatNeverEndsFailsTheJobAndNothingOfItIsSent)
{
    const Job job = SampleJob(3000);
    const std::string noHeader = job.body + job.tail;
    PDLEncryption encryption;
    {
        EncryptUnderPasscode(encryption, u"4711");
        const testfiles::ReportCollector reports;
        const DWORD spoolerJob = StartJob();
        for (const std::string& block : Blocks(noHeader, 4096)) {
            DWORD written = 0;
            EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), block.data(), static_cast<DWORD>(block.size()),
                                                    &written, false),
                      S_OK);
        }
        EXPECT_TRUE(reports.All().empty());
        EXPECT_EQ(encryption.Flush(PrinterHandle(), false), E_FAIL);
        ASSERT_EQ(reports.All().size(), 1u);
        EXPECT_NE(reports.Joined().find("@PJL ENTER LANGUAGE"), std::string::npos) << reports.Joined();
        EXPECT_NE(reports.Joined().find("PDLEncryption::Flush"), std::string::npos) << reports.Joined();
        EXPECT_EQ(reports.Joined().find("4711"), std::string::npos) << reports.Joined();
        EXPECT_EQ(EndJob(spoolerJob), "");
    }
    {
        // A header longer than the search allows fails at the block that passes the limit.
        EncryptUnderPasscode(encryption, u"4711");
        const testfiles::ReportCollector reports;
        const DWORD spoolerJob = StartJob();
        const std::string block(1 << 20, '%');
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), block.data(), static_cast<DWORD>(block.size()),
                                                    nullptr, false),
                      S_OK);
        EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), "%", 1, nullptr, false), E_FAIL);
        EXPECT_EQ(reports.All().size(), 1u);
        EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), job.header.data(),
                                                static_cast<DWORD>(job.header.size()), nullptr, false),
                  E_FAIL);
        EXPECT_EQ(encryption.Flush(PrinterHandle(), false), E_FAIL);
        EXPECT_EQ(reports.All().size(), 1u) << reports.Joined();
        EXPECT_EQ(EndJob(spoolerJob), "");
    }
    // The next job starts afresh.
    EXPECT_EQ(PrintDirect(encryption, job.All(), 4096), job.All());
}

TEST_F(PDLEncryptionTest, AKeySetUpForATicketThatWasNeverBuiltFailsTheJob)
{
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    std::vector<BYTE> key;
    ASSERT_TRUE(encryption.GenerateGuidKey(key));
    const CXString keyText = ByteBuffer(key.data(), key.size()).getAsStringValue();
    EXPECT_FALSE(encryption.WrapKeyText(keyText).empty());
    EXPECT_TRUE(encryption.IsActive());
    // No CommitKey: the ticket failed after the key was made.
    const testfiles::ReportCollector reports;
    const DWORD spoolerJob = StartJob();
    EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), job.header.data(), static_cast<DWORD>(job.header.size()),
                                            nullptr, false),
              E_FAIL);
    EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), job.body.data(), static_cast<DWORD>(job.body.size()),
                                            nullptr, false),
              E_FAIL);
    EXPECT_EQ(encryption.Flush(PrinterHandle(), false), E_FAIL);
    ASSERT_EQ(reports.All().size(), 1u);
    EXPECT_NE(reports.Joined().find("never committed"), std::string::npos) << reports.Joined();
    // Neither the key nor the shared pass phrase it is wrapped under is ever in a report.
    EXPECT_EQ(reports.Joined().find(keyText.ToUtf8().substr(1, 8)), std::string::npos) << reports.Joined();
    EXPECT_EQ(reports.Joined().find(BuiltInSecrets::GetSharedPassPhrase().ToUtf8()), std::string::npos);
    EXPECT_EQ(EndJob(spoolerJob), "");
}

TEST_F(PDLEncryptionTest, AJobWhoseKeyCannotBeWrappedFailsAndIsNeverSentInClear)
{
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    const testfiles::ReportCollector reports;
    EXPECT_TRUE(encryption.WrapKeyText(u"").empty());
    EXPECT_EQ(reports.All().size(), 1u);
    EXPECT_FALSE(encryption.CommitKey());
    // Turning encryption off, as the ticket does for a key it could not wrap, does not send it in clear.
    encryption.SetActive(false);
    const DWORD spoolerJob = StartJob();
    EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), job.header.data(), static_cast<DWORD>(job.header.size()),
                                            nullptr, false),
              E_FAIL);
    EXPECT_EQ(encryption.Flush(PrinterHandle(), false), E_FAIL);
    EXPECT_EQ(EndJob(spoolerJob), "");
}

TEST_F(PDLEncryptionTest, AKeyCommittedAfterTheEncryptedPartBeganIsRefused)
{
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    EncryptUnderPasscode(encryption, u"4711");
    const DWORD spoolerJob = StartJob();
    const std::string start = job.header + job.body.substr(0, 100);
    ASSERT_EQ(
        encryption.HandleWritePrinter(PrinterHandle(), start.data(), static_cast<DWORD>(start.size()), nullptr, false),
        S_OK);
    const testfiles::ReportCollector reports;
    std::vector<BYTE> key;
    ASSERT_TRUE(encryption.GenerateGuidKey(key));
    EXPECT_FALSE(encryption.WrapKeyText(ByteBuffer(key.data(), key.size()).getAsStringValue()).empty());
    EXPECT_FALSE(encryption.CommitKey());
    EXPECT_EQ(reports.All().size(), 1u);
    EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), job.body.data(), 100, nullptr, false), E_FAIL);
    EXPECT_EQ(encryption.Flush(PrinterHandle(), false), E_FAIL);
    EndJob(spoolerJob);
}

TEST_F(PDLEncryptionTest, TheJobGoesOnInTheObjectOfTheNewPdev)
{
    SKIP_WITHOUT_OPENSSL();
    const Job job = SampleJob(10000);
    const std::string all = job.All();
    // Cut in the header's keyword, in the body, and in the UEL.
    for (const std::size_t cut :
         {job.header.size() - 20, job.header.size() + 5000, job.header.size() + job.body.size() + 3}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        auto old = std::make_unique<PDLEncryption>();
        ByteBuffer salt;
        const std::string key = SetUpTicketKey(*old, true, nullptr, &salt);
        const DWORD spoolerJob = StartJob();
        for (const std::string& block : Blocks(all.substr(0, cut), 7))
            ASSERT_EQ(old->HandleWritePrinter(PrinterHandle(), block.data(), static_cast<DWORD>(block.size()), nullptr,
                                              false),
                      S_OK);
        PDLEncryption fresh;
        fresh.CopyFrom(*old);
        old.reset();
        EXPECT_TRUE(fresh.IsActive());
        for (const std::string& block : Blocks(all.substr(cut), 4096))
            ASSERT_EQ(fresh.HandleWritePrinter(PrinterHandle(), block.data(), static_cast<DWORD>(block.size()), nullptr,
                                               false),
                      S_OK);
        ASSERT_EQ(fresh.Flush(PrinterHandle(), false), S_OK);
        // The ticket's salt stays out of the stream in the new object too.
        ExpectEncrypted(EndJob(spoolerJob), job, key, testfiles::Hex(Text(salt)));
    }
}

TEST_F(PDLEncryptionTest, AFailedWriteFailsTheBlock)
{
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    // No document is open on the printer: WritePrinter fails.
    EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), "abc", 3, nullptr, false), E_FAIL);
    EncryptUnderPasscode(encryption, u"4711");
    EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), job.header.data(), static_cast<DWORD>(job.header.size()),
                                            nullptr, false),
              E_FAIL);
    PDLEncryption toFile;
    EXPECT_EQ(toFile.HandleWritePrinter(INVALID_HANDLE_VALUE, "abc", 3, nullptr, true), E_FAIL);
}

TEST_F(PDLEncryptionTest, ABlockWaitsTenSecondsForThePrintersMutexThenIsDropped)
{
    const Job job = SampleJob(3000);
    PDLEncryption encryption;
    const DWORD spoolerJob = StartJob();
    const std::string first = job.header.substr(0, 10);
    ASSERT_EQ(encryption.HandleWritePrinter(PrinterHandle(), first.data(), 10, nullptr, false), S_OK);
    {
        XMutex other(TalvoUtilities::GetUniqueMutexName(u"Office", u"PDLEncryption_HandleWritePrinter"));
        ASSERT_TRUE(other.WaitWithRetry(10, 0));
        const testfiles::ReportCollector reports;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(encryption.HandleWritePrinter(PrinterHandle(), "dropped", 7, nullptr, false), E_FAIL);
        EXPECT_GE(std::chrono::steady_clock::now() - started,
                  std::chrono::milliseconds(PDLEncryption::kMutexTimeoutMs));
        EXPECT_EQ(reports.All().size(), 1u);
        EXPECT_NE(reports.Joined().find("Office"), std::string::npos) << reports.Joined();
    }
    const std::string rest = job.All().substr(10);
    ASSERT_EQ(
        encryption.HandleWritePrinter(PrinterHandle(), rest.data(), static_cast<DWORD>(rest.size()), nullptr, false),
        S_OK);
    EXPECT_EQ(encryption.Flush(PrinterHandle(), false), S_OK);
    EXPECT_EQ(EndJob(spoolerJob), job.All());
}

}  // namespace
