// The job data write path: blocks to the printer or to the temporary spool file, the end of a
// diverted job in each of its branches, cancelled output, jobs in a row, the spool-file paths that
// are refused, the failures that keep the file, and the guard that turns a failure inside into a
// report and E_FAIL. Printers of the simulated spooler with their workflow library, real files in the
// test's state folder.
#include "RenBaseTestSupport.h"

#include "encryption/PDLEncryption.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"
#include "renbase/RenBase.h"

#include "platform/Files.h"
#include "platform/Spooler.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace DataModelIds;
using namespace renbasetest;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEndOfJob = "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";

// The plug-in object's write path, with the booklet step seen by the test.
class TestRenBase : public RenBase {
public:
    void OnDataSourceRequest() override {}
    HRESULT PostProcessBooklet(PDEVOBJ, void* pdev, const CXString& path) override
    {
        bookletPaths.push_back(path);
        bookletPdev = pdev;
        if (onBooklet)
            onBooklet(path);
        return S_OK;
    }
    // As RenPs::PrepareFirstWrite does at the job's first block.
    void TakeFirstWrite() { firstWriteDone_ = true; }

    std::vector<CXString> bookletPaths;
    void* bookletPdev = nullptr;
    std::function<void(const CXString&)> onBooklet;
};

// A handle of the test's own, closed at the end of its scope.
class TestHandle {
public:
    explicit TestHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~TestHandle() { Reset(); }
    TestHandle(const TestHandle&) = delete;
    TestHandle& operator=(const TestHandle&) = delete;
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = handle;
    }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Opens the file for reading while sharing nothing but its deletion: nobody else can read it then,
// but it can still be deleted.
HANDLE HoldAgainstReaders(const CXString& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Whether no other handle has the file open: only then can it be opened sharing nothing.
bool IsClosedEverywhere(const CXString& path)
{
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

// The file's identity: it changes when another file took its name.
std::optional<std::uint64_t> FileIndex(const CXString& path)
{
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL ok = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!ok)
        return std::nullopt;
    return (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
}

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

class WriteJobDataTest : public ::testing::Test {
protected:
    // A printer, a PDEV for it with the job's DEVMODE, a spooler job and a fresh plug-in object.
    void Start(const PrinterSetup& setup = {}, const AttributeBytesIndexedList& settings = {})
    {
        plugin_.reset();
        if (jobId_ != 0)
            EndDocPrinter(printer_);
        jobId_ = 0;
        printer_ = printers_.Add(u"Printer " + std::u16string(1, static_cast<char16_t>(u'A' + printerCount_++)), setup);
        devmode_ = JobDevmode(settings);
        pdev_ = std::make_unique<XOemPdev>();
        pdevobj_ = {};
        pdevobj_.dwSize = sizeof(DEVOBJ);
        pdevobj_.pdevOEM = pdev_.get();
        pdevobj_.hPrinter = printer_;
        pdevobj_.pPublicDM = devmode_.Get();
        plugin_ = std::make_unique<TestRenBase>();
        NextJob();
    }

    // The next spooler job on the printer; the last one ends.
    void NextJob()
    {
        if (jobId_ != 0)
            EndDocPrinter(printer_);
        jobId_ = JobPrinters::StartJob(printer_, u"report");
    }

    // The temporary spool folder, there and empty.
    void EmptySpoolFolder()
    {
        fs::create_directories(printers_.SpoolFolder());
        for (const auto& entry : fs::directory_iterator(printers_.SpoolFolder()))
            fs::remove_all(entry.path());
    }

    HRESULT Write(std::string_view bytes, DWORD* written = nullptr)
    {
        if (plugin_->IsFirstWriteDone() == false && !bytes.empty())
            plugin_->TakeFirstWrite();
        DWORD count = 0;
        const bool ctrlD = pdev_->HasProperty(PDEVPROP_CTRL_D_SENT);
        const HRESULT result = plugin_->WriteJobData(&pdevobj_, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                     written != nullptr ? written : &count, ctrlD, true);
        return result;
    }

    // Diverts the job, to the path given, or to a name the write path makes itself.
    void Divert(const std::optional<CXString>& path = std::nullopt)
    {
        pdev_->SetDwordProperty(PDEVPROP_SPOOL_TO_TEMP_FILE, 1);
        if (path)
            pdev_->SetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, *path);
    }

    // The closing Ctrl-D is sent: the block that carries it ends the diverted job.
    HRESULT End(std::string_view last = "%%EOF\n\x04", DWORD* written = nullptr)
    {
        pdev_->SetDwordProperty(PDEVPROP_CTRL_D_SENT, 1);
        return Write(last, written);
    }

    // What OEMEndDoc leaves of the job's properties.
    void EndDocument() { pdev_->ClearJobProperties(); }

    // A spool-file path right inside the temporary spool folder.
    CXString InSpoolFolder(const std::string& name) const { return WindowsPath(printers_.SpoolFolder() / name); }

    CXString SpoolPath() const
    {
        CXString path;
        pdev_->GetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, path);
        return path;
    }

    std::string Printed() const { return JobPrinters::PrinterStream(jobId_); }

    void UseEncryption(bool on)
    {
        pdev_->SetEncryptionSettingsRead(true);
        pdev_->SetPdlEncryptionOn(on);
    }

    Reports reports_;
    JobPrinters printers_;
    int printerCount_ = 0;
    HANDLE printer_ = nullptr;
    DWORD jobId_ = 0;
    DevmodeImage devmode_ = JobDevmode();
    std::unique_ptr<XOemPdev> pdev_;
    DEVOBJ pdevobj_{};
    std::unique_ptr<TestRenBase> plugin_;
};

TEST_F(WriteJobDataTest, BlocksOfADirectJobGoToThePrinter)
{
    Start();
    DWORD written = 77;
    EXPECT_EQ(plugin_->WriteJobData(&pdevobj_, nullptr, 0, &written, false, true), S_OK);
    EXPECT_EQ(written, 0u);
    // Even an empty call binds the printer's workflow library and reads the encryption settings.
    EXPECT_TRUE(plugin_->GetWorkflowObject().IsLoaded());
    EXPECT_TRUE(pdev_->AreEncryptionSettingsRead());

    EXPECT_EQ(Write("%!PS-Adobe-3.0\n", &written), S_OK);
    EXPECT_EQ(written, 15u);
    EXPECT_EQ(Write("showpage\n", &written), S_OK);
    EXPECT_EQ(written, 9u);
    EXPECT_EQ(Printed(), "%!PS-Adobe-3.0\nshowpage\n");
    EXPECT_TRUE(reports_.All().empty()) << reports_.Text();
}

TEST_F(WriteJobDataTest, WithoutAPdevobjOnlyAnEmptyCallSucceeds)
{
    Start();
    DWORD written = 77;
    EXPECT_EQ(plugin_->WriteJobData(nullptr, nullptr, 0, &written, false, true), S_OK);
    EXPECT_EQ(written, 0u);
    written = 77;
    EXPECT_EQ(plugin_->WriteJobData(nullptr, "x", 1, &written, false, true), E_FAIL);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(plugin_->GetWorkflowObject().IsLoaded());
    EXPECT_EQ(Printed(), "");
}

TEST_F(WriteJobDataTest, ADivertedJobWithholdsTheClosingCtrlDAndIsSentAtItsEnd)
{
    Start();
    Divert();
    EXPECT_EQ(Write("%!PS\n"), S_OK);
    const CXString path = SpoolPath();
    ASSERT_FALSE(path.IsEmpty()) << "the write path names the file itself";
    EXPECT_EQ(ReadFile(PosixPath(path)), "%!PS\n");
    EXPECT_EQ(Printed(), "") << "nothing goes out before the job's end";

    DWORD written = 0;
    EXPECT_EQ(End("showpage\n\x04", &written), S_OK);
    EXPECT_EQ(written, 10u) << "the whole block counts as written, the withheld byte too";
    EXPECT_EQ(Printed(), "%!PS\nshowpage\n");
    ASSERT_EQ(plugin_->bookletPaths.size(), 1u);
    EXPECT_EQ(plugin_->bookletPaths[0], path);
    EXPECT_EQ(plugin_->bookletPdev, pdev_.get());
    EXPECT_TRUE(pdev_->HasProperty(PDEVPROP_TEMP_SPOOL_FILE_DONE));
    EXPECT_FALSE(plugin_->IsFirstWriteDone());
    EXPECT_FALSE(fs::exists(PosixPath(path))) << "the library declined the file: it is deleted";
    EXPECT_TRUE(reports_.All().empty()) << reports_.Text();
}

TEST_F(WriteJobDataTest, OnlyTheLastByteOfTheEndingBlockIsWithheldAndOnlyWhenItIsCtrlD)
{
    Start({.handleSpoolFile = S_OK});
    Divert(InSpoolFolder("1.prn"));
    EXPECT_EQ(Write("a\x04"), S_OK) << "not the ending block";
    DWORD written = 0;
    EXPECT_EQ(End("b\x04z", &written), S_OK);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(ReadFile(PosixPath(SpoolPath())), std::string("a\x04") + "b\x04z");
    EXPECT_EQ(Printed(), std::string("a\x04") + "b\x04z");
}

// Which way the finished file goes, by the printer's workflow mode, the encryption, the send
// override and the library's answer.
TEST_F(WriteJobDataTest, TheEndOfADivertedJobTakesItsBranch)
{
    struct Case {
        const char* name;
        PrinterSetup printer;
        bool encryption;
        const char16_t* sendOverride;  // null: none
        bool sent;
        bool rewritten;
        bool kept;
    };
    const Case cases[] = {
        {"sent, then deleted", {}, false, nullptr, true, false, false},
        {"sent, kept by the library", {.handleSpoolFile = S_OK}, false, nullptr, true, false, true},
        {"encryption on outside the spooling mode: sent", {.handleSpoolFile = S_OK}, true, nullptr, true, false, true},
        {"spooling mode, encrypted in place",
         {.workflowType = 2, .handleSpoolFile = S_OK},
         true,
         nullptr,
         false,
         true,
         true},
        {"spooling mode, a blank override: encrypted in place",
         {.workflowType = 2, .handleSpoolFile = S_OK},
         true,
         u" \t",
         false,
         true,
         true},
        {"spooling mode with an override: sent",
         {.workflowType = 2, .handleSpoolFile = S_OK},
         true,
         u"send",
         true,
         false,
         true},
        {"spooling mode, no encryption: neither sent nor rewritten",
         {.workflowType = 2, .handleSpoolFile = S_OK},
         false,
         nullptr,
         false,
         false,
         true},
        {"spooling mode, library declines: deleted", {.workflowType = 2}, false, nullptr, false, false, false},
        {"spooling mode, encrypted, library declines: deleted",
         {.workflowType = 2},
         true,
         nullptr,
         false,
         false,
         false},
        {"no workflow library: sent and deleted",
         {.workflowLibrary = false, .workflowType = 2},
         true,
         nullptr,
         true,
         false,
         false},
    };
    const std::string job = "%!PS\n" + std::string(9000, 'x') + "\nshowpage\n";
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.printer);
        UseEncryption(c.encryption);
        EmptySpoolFolder();
        // A file of this name in the folder is nobody's business of the write path.
        WriteFile(printers_.SpoolFolder() / "tempfile.prn", "another job's copy");
        const CXString path = InSpoolFolder(std::to_string(++number) + ".prn");
        Divert(path);
        if (c.sendOverride != nullptr)
            pdev_->SetTextProperty(PDEVPROP_SEND_OVERRIDE, c.sendOverride);
        std::optional<std::uint64_t> before;
        plugin_->onBooklet = [&](const CXString& finished) { before = FileIndex(finished); };

        EXPECT_EQ(Write(std::string_view(job).substr(0, 5000)), S_OK);
        DWORD written = 0;
        EXPECT_EQ(End(std::string(std::string_view(job).substr(5000)) + "\x04", &written), S_OK);
        EXPECT_EQ(written, job.size() - 5000 + 1);

        EXPECT_EQ(Printed(), c.sent ? job : std::string());
        EXPECT_EQ(fs::exists(PosixPath(path)), c.kept);
        if (c.kept) {
            EXPECT_EQ(ReadFile(PosixPath(path)), job) << "the encryption writes each block unchanged yet";
            ASSERT_TRUE(before.has_value());
            EXPECT_EQ(FileIndex(path) != before, c.rewritten);
        }
        EXPECT_EQ(ReadFile(printers_.SpoolFolder() / "tempfile.prn"), "another job's copy");
        std::set<std::string> expected{"tempfile.prn"};
        if (c.kept)
            expected.insert(std::to_string(number) + ".prn");
        EXPECT_EQ(FilesIn(printers_.SpoolFolder()), expected) << "no copy is left behind";
        EXPECT_TRUE(reports_.All().empty()) << reports_.Text();
        plugin_.reset();
    }
}

TEST_F(WriteJobDataTest, TheSpoolFolderIsTheOwnersOnly)
{
    Start();
    Divert(InSpoolFolder("1.prn"));
    EXPECT_EQ(Write("%!PS\n"), S_OK);
    EXPECT_EQ(fs::status(printers_.SpoolFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(WriteJobDataTest, CancelledOutputClosesTheFileAndTheJobGoesOnInItLater)
{
    Start({.handleSpoolFile = S_OK});
    Divert(InSpoolFolder("1.prn"));
    EXPECT_EQ(Write("one "), S_OK);
    pdev_->SetDwordProperty(PDEVPROP_CANCEL_OUTPUT, 0);  // present is enough
    DWORD written = 77;
    EXPECT_EQ(Write("two ", &written), E_FAIL);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(IsClosedEverywhere(SpoolPath()));
    EXPECT_EQ(ReadFile(PosixPath(SpoolPath())), "one ");

    pdev_->GetPropertyMap().erase(PDEVPROP_CANCEL_OUTPUT);
    EXPECT_EQ(Write("three "), S_OK) << "the job's own file is opened again and appended to";
    EXPECT_EQ(End("end\x04"), S_OK);
    EXPECT_EQ(Printed(), "one three end");
    EXPECT_TRUE(reports_.All().empty()) << reports_.Text();
}

TEST_F(WriteJobDataTest, TwoDivertedJobsInARowKeepTheirOwnFiles)
{
    Start({.workflowType = 2, .handleSpoolFile = S_OK});
    // The first names its file itself.
    Divert();
    EXPECT_EQ(Write("first job"), S_OK);
    const CXString first = SpoolPath();
    // An empty call ends the job as well as any other.
    pdev_->SetDwordProperty(PDEVPROP_CTRL_D_SENT, 1);
    DWORD written = 77;
    EXPECT_EQ(plugin_->WriteJobData(&pdevobj_, nullptr, 0, &written, true, true), S_OK);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(plugin_->bookletPaths.size(), 1u);
    EndDocument();

    // The second has its path from the temporary spool folder: it is neither deleted nor moved to
    // the first job's name.
    NextJob();
    const CXString second = InSpoolFolder("2.prn");
    Divert(second);
    EXPECT_EQ(Write("second job"), S_OK);
    EXPECT_EQ(End("\x04"), S_OK);
    EXPECT_EQ(ReadFile(PosixPath(first)), "first job");
    EXPECT_EQ(ReadFile(PosixPath(second)), "second job");
    ASSERT_EQ(plugin_->bookletPaths.size(), 2u);
    EXPECT_EQ(plugin_->bookletPaths[1], second);
    EXPECT_TRUE(reports_.All().empty()) << reports_.Text();
}

TEST_F(WriteJobDataTest, AFileTheWritePathNamedMovesToThePathGivenLater)
{
    Start({.workflowType = 2, .handleSpoolFile = S_OK});
    Divert();
    EXPECT_EQ(Write("begun before page 1, "), S_OK);
    const CXString own = SpoolPath();
    // The first page names the job's file in the spool folder.
    const CXString given = InSpoolFolder("1.prn");
    pdev_->SetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, given);
    EXPECT_EQ(Write("ended after it"), S_OK);
    EXPECT_EQ(End("\x04"), S_OK);
    EXPECT_FALSE(fs::exists(PosixPath(own)));
    EXPECT_EQ(ReadFile(PosixPath(given)), "begun before page 1, ended after it");
    ASSERT_EQ(plugin_->bookletPaths.size(), 1u);
    EXPECT_EQ(plugin_->bookletPaths[0], given);
}

// A client-set or damaged path must never make the driver write, move or delete a file outside its
// folder, nor join a file that was there before.
TEST_F(WriteJobDataTest, SpoolFilePathsOutsideTheFolderAndFilesNotOfThisJobAreRefused)
{
    const fs::path victim = fs::path(printers_.StateFolder()) / "victim.prn";
    struct Case {
        const char* name;
        std::function<CXString()> path;
        const char* reported;
    };
    const Case cases[] = {
        {"outside the folder", [&] { return WindowsPath(victim); },
         "does not name a file in the temporary spool folder"},
        {"out of the folder by \"..\"", [&] { return InSpoolFolder("..") + CXString(u"\\..\\..\\victim.prn"); },
         "does not name a file in the temporary spool folder"},
        {"below the folder", [&] { return InSpoolFolder("sub") + CXString(u"\\x.prn"); },
         "does not name a file in the temporary spool folder"},
        {"the folder itself", [&] { return InSpoolFolder(""); }, "does not name a file in the temporary spool folder"},
        {"a name without a folder", [] { return CXString(u"victim.prn"); },
         "does not name a file in the temporary spool folder"},
        {"a file that was there before",
         [&] {
             WriteFile(printers_.SpoolFolder() / "planted.prn", "precious");
             return InSpoolFolder("planted.prn");
         },
         "exists already and is not this job's"},
        {"a link that was there before",
         [&] {
             fs::remove(printers_.SpoolFolder() / "link.prn");
             fs::create_symlink(victim, printers_.SpoolFolder() / "link.prn");
             return InSpoolFolder("link.prn");
         },
         "exists already and is not this job's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        WriteFile(victim, "precious");
        fs::create_directories(printers_.SpoolFolder());
        const CXString path = c.path();
        Divert(path);
        const std::size_t reportsBefore = reports_.All().size();
        EXPECT_EQ(Write("%!PS\n"), E_FAIL);
        ASSERT_EQ(reports_.All().size(), reportsBefore + 1);
        EXPECT_NE(reports_.All().back().find(c.reported), std::string::npos) << reports_.All().back();
        EXPECT_NE(reports_.All().back().find("RenBase::WriteJobData"), std::string::npos) << reports_.All().back();
        EXPECT_EQ(End("\x04"), E_FAIL);

        EXPECT_EQ(ReadFile(victim), "precious");
        if (fs::exists(printers_.SpoolFolder() / "planted.prn")) {
            EXPECT_EQ(ReadFile(printers_.SpoolFolder() / "planted.prn"), "precious");
        }
        EXPECT_EQ(Printed(), "");
        EXPECT_TRUE(plugin_->bookletPaths.empty()) << "no file was opened, so none is finished";
        plugin_.reset();
    }
}

TEST_F(WriteJobDataTest, AFileThatCannotBeReadBackIsKeptAndTheJobFails)
{
    Start();
    const CXString path = InSpoolFolder("1.prn");
    Divert(path);
    EXPECT_EQ(Write("%!PS\n"), S_OK);
    TestHandle holder;
    plugin_->onBooklet = [&](const CXString& finished) { holder.Reset(HoldAgainstReaders(finished)); };
    EXPECT_EQ(End("showpage\n\x04"), E_FAIL);
    ASSERT_TRUE(holder.Valid());
    holder.Reset();
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(ReadFile(PosixPath(path)), "%!PS\nshowpage\n") << "the job is not lost";
    EXPECT_NE(reports_.Text().find("cannot be opened for reading"), std::string::npos) << reports_.Text();
    EXPECT_FALSE(plugin_->IsFirstWriteDone());
}

TEST_F(WriteJobDataTest, AnEncryptionInPlaceThatFailsKeepsTheSpoolFile)
{
    Start({.workflowType = 2, .handleSpoolFile = S_OK});
    UseEncryption(true);
    const CXString path = InSpoolFolder("1.prn");
    Divert(path);
    EXPECT_EQ(Write("%!PS secret\n"), S_OK);
    TestHandle holder;
    plugin_->onBooklet = [&](const CXString& finished) { holder.Reset(HoldAgainstReaders(finished)); };
    EXPECT_EQ(End("\x04"), E_FAIL);
    holder.Reset();
    EXPECT_EQ(ReadFile(PosixPath(path)), "%!PS secret\n");
    EXPECT_EQ(FilesIn(printers_.SpoolFolder()), std::set<std::string>{"1.prn"}) << "no half-made copy is left";
    EXPECT_EQ(Printed(), "");
    EXPECT_FALSE(reports_.All().empty());
}

TEST_F(WriteJobDataTest, AFailureInsideIsReportedClosesTheFileAndAnswersEFail)
{
    Start({.handleSpoolFile = S_OK});
    const CXString path = InSpoolFolder("1.prn");
    Divert(path);
    EXPECT_EQ(Write("%!PS\n"), S_OK);
    ASSERT_FALSE(IsClosedEverywhere(path));
    DWORD written = 77;
    EXPECT_EQ(plugin_->WriteJobData(&pdevobj_, nullptr, 12, &written, false, true), E_FAIL);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(IsClosedEverywhere(path));
    ASSERT_EQ(reports_.All().size(), 1u);
    EXPECT_NE(reports_.All()[0].find("RenBase::WriteJobData"), std::string::npos) << reports_.Text();

    // The job goes on in its own file; a booklet step that fails ends it with the file kept.
    EXPECT_EQ(Write("showpage\n"), S_OK);
    plugin_->onBooklet = [](const CXString&) {
        T2_THROW(InvalidData, u"TalvoPsBookletVerticalFeature::ProcessSpoolFile", u"the imposition failed");
    };
    EXPECT_EQ(End("\x04"), E_FAIL);
    EXPECT_EQ(reports_.All().size(), 2u);
    EXPECT_NE(reports_.All()[1].find("the imposition failed"), std::string::npos) << reports_.Text();
    EXPECT_EQ(ReadFile(PosixPath(path)), "%!PS\nshowpage\n");
    EXPECT_EQ(Printed(), "");
    EXPECT_FALSE(plugin_->IsFirstWriteDone());
}

TEST_F(WriteJobDataTest, AJobWhoseSettingsCannotBeReadFailsEachBlock)
{
    Start();
    pdevobj_.pPublicDM = nullptr;
    EXPECT_EQ(Write("%!PS\n"), E_FAIL);
    EXPECT_EQ(Printed(), "");
    ASSERT_EQ(reports_.All().size(), 1u);
    EXPECT_NE(reports_.All()[0].find("public DEVMODE"), std::string::npos) << reports_.Text();

    // A damaged property at the job's end: the finished file stays for nobody to lose it.
    pdevobj_.pPublicDM = devmode_.Get();
    const CXString path = InSpoolFolder("1.prn");
    Divert(path);
    EXPECT_EQ(Write("%!PS\n"), S_OK);
    pdev_->SetProperty(PDEVPROP_SEND_OVERRIDE, ByteBuffer("odd", 3));
    EXPECT_EQ(End("\x04"), E_FAIL);
    EXPECT_EQ(ReadFile(PosixPath(path)), "%!PS\n");
    EXPECT_TRUE(IsClosedEverywhere(path));
}

TEST_F(WriteJobDataTest, WhatTheJobWritesAfterItsFileWasFinishedGoesToThePrinter)
{
    Start({.handleSpoolFile = S_OK});
    const CXString path = InSpoolFolder("1.prn");
    Divert(path);
    EXPECT_EQ(Write("%!PS\n"), S_OK);
    EXPECT_EQ(End("showpage\n\x04"), S_OK);
    EXPECT_EQ(Printed(), "%!PS\nshowpage\n");

    // The end of job of a document without a spooler job id, written after the closing Ctrl-D.
    DWORD written = 0;
    EXPECT_EQ(Write(kEndOfJob, &written), S_OK);
    EXPECT_EQ(written, kEndOfJob.size());
    EXPECT_EQ(Printed(), "%!PS\nshowpage\n" + std::string(kEndOfJob)) << "once, and straight to the printer";
    EXPECT_EQ(plugin_->bookletPaths.size(), 1u) << "the file is not finished again";
    EXPECT_EQ(ReadFile(PosixPath(path)), "%!PS\nshowpage\n");
    EXPECT_EQ(FilesIn(printers_.SpoolFolder()), std::set<std::string>{"1.prn"});
}

TEST_F(WriteJobDataTest, TheEncryptionSettingsAreReadOncePerPdev)
{
    struct Case {
        const char* name;
        std::function<void(AttributeBytesIndexedList&)> settings;
        const char16_t* pdevPasscode;  // property 30; null: none
        bool on;
        const char16_t* passPhrase;
    };
    const auto secure = [](AttributeBytesIndexedList& s) {
        s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE);
        s.SetBooleanValue(FEAT_PDL_ENCRYPTION, true);
    };
    const Case cases[] = {
        {"the job's passcode",
         [&](auto& s) {
             secure(s);
             s.SetStringValue(FEAT_JOB_PASSCODE, u"1357");
         },
         u"2468", true, u"1357"},
        {"the PDEV's passcode when the job has none",
         [&](auto& s) {
             secure(s);
             s.SetStringValue(FEAT_JOB_PASSCODE, u"");
         },
         u"2468", true, u"2468"},
        {"the last source",
         [&](auto& s) {
             secure(s);
             s.SetStringValue(AttributeBytesFeatureId(965), u"9753");
         },
         nullptr, true, u"9753"},
        {"no encryption asked",
         [](auto& s) {
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE);
             s.SetBooleanValue(FEAT_PDL_ENCRYPTION, false);
         },
         u"2468", false, u""},
        {"not a secure job",
         [](auto& s) {
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
             s.SetBooleanValue(FEAT_PDL_ENCRYPTION, true);
         },
         u"2468", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeBytesIndexedList settings;
        c.settings(settings);
        Start({}, settings);
        if (c.pdevPasscode != nullptr)
            pdev_->SetTextProperty(PDEVPROP_JOB_PASSCODE, c.pdevPasscode);
        EXPECT_EQ(Write("%!PS\n"), S_OK);
        EXPECT_TRUE(pdev_->AreEncryptionSettingsRead());
        EXPECT_EQ(pdev_->IsPdlEncryptionOn(), c.on);
        EXPECT_EQ(pdev_->GetPassPhrase(), CXString(c.passPhrase));
        EXPECT_EQ(pdev_->GetPdlEncryption().IsActive(), c.on);
        plugin_.reset();
    }

    // Read by the job ticket already: the first write leaves them as they are.
    AttributeBytesIndexedList settings;
    secure(settings);
    settings.SetStringValue(FEAT_JOB_PASSCODE, u"1357");
    Start({}, settings);
    pdev_->SetEncryptionSettingsRead(true);
    pdev_->SetPassPhrase(u"from the ticket");
    EXPECT_EQ(Write("%!PS\n"), S_OK);
    EXPECT_FALSE(pdev_->IsPdlEncryptionOn());
    EXPECT_EQ(pdev_->GetPassPhrase(), CXString(u"from the ticket"));
}

}  // namespace
