#include "PlatformTestSupport.h"
#include "platform/Spooler.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform_test;

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::u16string Text(const WCHAR* text)
{
    return text != nullptr ? std::u16string(text) : std::u16string(u"(null)");
}

// A job answer of GetJobW in a buffer of its own, aligned for the structure.
struct JobAnswer {
    std::vector<std::uint64_t> storage;
    template <typename Info>
    const Info& As() const
    {
        return *reinterpret_cast<const Info*>(storage.data());
    }
};

class PlatformJobs : public ::testing::Test {
protected:
    PlatformJobs()
    {
        platform::SetUserNameOverride(std::string("alice"));
        for (const char16_t* name : {u"Office", u"Lab"}) {
            platform::PrinterInstallation printer;
            printer.name = name;
            printer.port = u"FILE:";
            printer.driverName = u"Example PS";
            platform::InstallPrinter(printer);
        }
        printer_ = OpenNamed(u"Office");
        other_ = OpenNamed(u"Lab");
    }
    ~PlatformJobs() override
    {
        ClosePrinter(printer_);
        ClosePrinter(other_);
        platform::SetUserNameOverride(std::nullopt);
    }

    static HANDLE OpenNamed(const std::u16string& name)
    {
        std::u16string text = name;
        HANDLE handle = nullptr;
        EXPECT_TRUE(OpenPrinterW(text.data(), &handle, nullptr));
        return handle;
    }

    static DWORD Start(HANDLE printer, const char16_t* document, const char16_t* datatype = nullptr,
                       const char16_t* output = nullptr)
    {
        std::u16string name = document != nullptr ? document : u"";
        std::u16string type = datatype != nullptr ? datatype : u"";
        std::u16string file = output != nullptr ? output : u"";
        DOC_INFO_1W info{document != nullptr ? name.data() : nullptr, output != nullptr ? file.data() : nullptr,
                         datatype != nullptr ? type.data() : nullptr};
        return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    }

    static bool Write(HANDLE printer, const std::string& bytes)
    {
        DWORD written = 0;
        std::string copy = bytes;
        return WritePrinter(printer, copy.data(), static_cast<DWORD>(copy.size()), &written) &&
               written == copy.size();
    }

    static JobAnswer Get(HANDLE printer, DWORD job, DWORD level)
    {
        DWORD needed = 0;
        EXPECT_FALSE(GetJobW(printer, job, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        JobAnswer answer;
        answer.storage.assign((needed + 7) / 8, 0);
        EXPECT_FALSE(GetJobW(printer, job, level, reinterpret_cast<LPBYTE>(answer.storage.data()), needed - 1,
                             &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_TRUE(GetJobW(printer, job, level, reinterpret_cast<LPBYTE>(answer.storage.data()), needed, &needed));
        return answer;
    }

    ScopedStateFolder state_;
    HANDLE printer_ = nullptr;
    HANDLE other_ = nullptr;
};

TEST_F(PlatformJobs, ADocumentBecomesAJobWithItsDataInAFile)
{
    const DWORD job = Start(printer_, u"Report.doc");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(StartPagePrinter(printer_));
    ASSERT_TRUE(Write(printer_, "%!PS\n"));
    ASSERT_TRUE(EndPagePrinter(printer_));
    ASSERT_TRUE(StartPagePrinter(printer_));
    ASSERT_TRUE(Write(printer_, "showpage\n"));
    ASSERT_TRUE(EndPagePrinter(printer_));

    JobAnswer spooling = Get(printer_, job, 1);
    const JOB_INFO_1W& one = spooling.As<JOB_INFO_1W>();
    EXPECT_EQ(one.JobId, job);
    EXPECT_EQ(Text(one.pPrinterName), u"Office");
    EXPECT_EQ(Text(one.pUserName), u"alice");
    EXPECT_EQ(Text(one.pDocument), u"Report.doc");
    EXPECT_EQ(Text(one.pDatatype), u"RAW");
    EXPECT_EQ(Text(one.pStatus), u"(null)");
    EXPECT_EQ(one.Status, JOB_STATUS_SPOOLING);
    EXPECT_EQ(one.TotalPages, 2u);
    EXPECT_EQ(one.Position, 1u);
    EXPECT_EQ(one.Priority, DEF_PRIORITY);
    EXPECT_EQ(Text(one.pMachineName).substr(0, 2), u"\\\\");

    ASSERT_TRUE(EndDocPrinter(printer_));
    const std::optional<std::string> data = platform::JobDataFile(job);
    ASSERT_TRUE(data);
    EXPECT_EQ(FileText(*data), "%!PS\nshowpage\n");
    EXPECT_EQ(fs::path(*data).parent_path(), state_.Path() / "spool" / "jobs");

    // Every handle of the printer sees the job; level 2 adds the data's size and what the host set.
    HANDLE again = OpenNamed(u"Office");
    JobAnswer two = Get(again, job, 2);
    const JOB_INFO_2W& info = two.As<JOB_INFO_2W>();
    EXPECT_EQ(info.Status, JOB_STATUS_COMPLETE);
    EXPECT_EQ(info.Size, 14u);
    EXPECT_EQ(Text(info.pParameters), u"(null)");
    EXPECT_EQ(info.pDevMode, nullptr);
    EXPECT_EQ(Text(info.pDriverName), u"Example PS");
    EXPECT_EQ(Text(info.pPrintProcessor), u"winprint");
    EXPECT_EQ(Text(info.pNotifyName), u"alice");

    platform::JobUpdate update;
    update.parameters = u"S42=Draft;B43=0102";
    update.totalPages = 5;
    update.pagesPrinted = 3;
    update.devMode = std::vector<BYTE>(220, 0x11);
    EXPECT_TRUE(platform::UpdateJob(job, update));
    EXPECT_FALSE(platform::UpdateJob(job + 100, update));
    EXPECT_FALSE(platform::JobDataFile(job + 100));
    JobAnswer updated = Get(again, job, 2);
    const JOB_INFO_2W& after = updated.As<JOB_INFO_2W>();
    EXPECT_EQ(Text(after.pParameters), u"S42=Draft;B43=0102");
    EXPECT_EQ(after.TotalPages, 5u);
    EXPECT_EQ(after.PagesPrinted, 3u);
    ASSERT_NE(after.pDevMode, nullptr);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(after.pDevMode)[219], 0x11);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(after.pDevMode) % 8, 0u);
    ClosePrinter(again);
}

TEST_F(PlatformJobs, CallsAnswerTheSpoolersErrors)
{
    DWORD written = 0;
    char byte = 'x';
    EXPECT_FALSE(WritePrinter(printer_, &byte, 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    EXPECT_FALSE(StartPagePrinter(printer_));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    EXPECT_FALSE(EndDocPrinter(printer_));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);

    EXPECT_EQ(Start(printer_, u"Bad", u"PDF"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
    DOC_INFO_1W info{};
    EXPECT_EQ(StartDocPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_EQ(StartDocPrinterW(reinterpret_cast<HANDLE>(0x4321), 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    const DWORD job = Start(printer_, nullptr, u"nt emf 1.008");
    ASSERT_NE(job, 0u);
    EXPECT_EQ(Start(printer_, u"Second"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
    EXPECT_FALSE(WritePrinter(printer_, nullptr, 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer_, job, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_FALSE(GetJobW(printer_, job + 1, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetJobW(other_, job, 1, nullptr, 0, &needed));  // another printer's job
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    JobAnswer answer = Get(printer_, job, 1);
    EXPECT_EQ(Text(answer.As<JOB_INFO_1W>().pDocument), u"(null)");
    EXPECT_EQ(Text(answer.As<JOB_INFO_1W>().pDatatype), u"NT EMF 1.008");
    EXPECT_TRUE(EndDocPrinter(printer_));
}

TEST_F(PlatformJobs, SetJobRenamesAsTheJobNameNumberingDoes)
{
    const DWORD job = Start(printer_, u"Original");
    ASSERT_NE(job, 0u);
    JobAnswer answer = Get(printer_, job, 1);
    JOB_INFO_1W info = answer.As<JOB_INFO_1W>();
    std::u16string renamed = u"alice001";
    info.pDocument = renamed.data();
    info.Position = JOB_POSITION_UNSPECIFIED;
    ASSERT_TRUE(SetJobW(printer_, job, 1, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(Text(Get(printer_, job, 1).As<JOB_INFO_1W>().pDocument), u"alice001");

    // The spooler's own status bits stay; the caller's are taken.
    info.Status = JOB_STATUS_PAPEROUT | JOB_STATUS_PRINTED;
    ASSERT_TRUE(SetJobW(printer_, job, 1, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(Get(printer_, job, 1).As<JOB_INFO_1W>().Status, JOB_STATUS_SPOOLING | JOB_STATUS_PAPEROUT);

    info.Priority = 0;
    EXPECT_FALSE(SetJobW(printer_, job, 1, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    info.Priority = 1;
    info.Position = 2;  // there is one job only
    EXPECT_FALSE(SetJobW(printer_, job, 1, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetJobW(printer_, job, 2, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_FALSE(SetJobW(printer_, job, 0, nullptr, 9));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetJobW(printer_, job + 1, 0, nullptr, JOB_CONTROL_PAUSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Text(Get(printer_, job, 1).As<JOB_INFO_1W>().pDocument), u"alice001");  // nothing half done
    EXPECT_TRUE(EndDocPrinter(printer_));
}

TEST_F(PlatformJobs, CommandsPauseRestartAndDelete)
{
    struct Case {
        const char* name;
        DWORD command;
        DWORD statusAfter;
    };
    const Case cases[] = {
        {"pause", JOB_CONTROL_PAUSE, JOB_STATUS_COMPLETE | JOB_STATUS_PAUSED},
        {"resume", JOB_CONTROL_RESUME, JOB_STATUS_COMPLETE},
        {"restart", JOB_CONTROL_RESTART, JOB_STATUS_COMPLETE | JOB_STATUS_RESTART},
    };
    const DWORD job = Start(printer_, u"Done");
    ASSERT_TRUE(Write(printer_, "data"));
    ASSERT_TRUE(EndDocPrinter(printer_));
    platform::JobUpdate printed;
    printed.pagesPrinted = 4;
    platform::UpdateJob(job, printed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetJobW(printer_, job, 0, nullptr, c.command));
        EXPECT_EQ(Get(printer_, job, 1).As<JOB_INFO_1W>().Status, c.statusAfter);
    }
    EXPECT_EQ(Get(printer_, job, 1).As<JOB_INFO_1W>().PagesPrinted, 0u);

    // A finished job goes at once, with its data.
    const std::string data = *platform::JobDataFile(job);
    ASSERT_TRUE(SetJobW(printer_, job, 0, nullptr, JOB_CONTROL_DELETE));
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer_, job, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(fs::exists(data));

    // One still being written is marked, refuses more data, and goes when its document ends.
    const DWORD open = Start(printer_, u"Open");
    ASSERT_TRUE(Write(printer_, "first"));
    const std::string openData = *platform::JobDataFile(open);
    ASSERT_TRUE(SetJobW(printer_, open, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_EQ(Get(printer_, open, 1).As<JOB_INFO_1W>().Status, JOB_STATUS_SPOOLING | JOB_STATUS_DELETING);
    DWORD written = 9;
    char more[] = "more";
    EXPECT_FALSE(WritePrinter(printer_, more, 4, &written));
    EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(EndDocPrinter(printer_));
    EXPECT_FALSE(platform::JobDataFile(open));
    EXPECT_FALSE(fs::exists(openData));
}

TEST_F(PlatformJobs, AbortingClosingAndPrintingToAFile)
{
    const DWORD aborted = Start(printer_, u"Aborted");
    ASSERT_TRUE(Write(printer_, "lost"));
    const std::string abortedData = *platform::JobDataFile(aborted);
    ASSERT_TRUE(AbortPrinter(printer_));
    EXPECT_FALSE(platform::JobDataFile(aborted));
    EXPECT_FALSE(fs::exists(abortedData));

    // Closing the handle ends its document: nothing written is lost.
    HANDLE closing = OpenNamed(u"Office");
    const DWORD closed = Start(closing, u"Closed");
    ASSERT_TRUE(Write(closing, "kept"));
    ASSERT_TRUE(ClosePrinter(closing));
    EXPECT_EQ(Get(printer_, closed, 1).As<JOB_INFO_1W>().Status, JOB_STATUS_COMPLETE);
    EXPECT_EQ(FileText(*platform::JobDataFile(closed)), "kept");

    const fs::path output = state_.Path() / "printed.prn";
    const std::string outputName = platform::WindowsPath(output.string());
    const std::u16string outputWide(outputName.begin(), outputName.end());
    const DWORD toFile = Start(printer_, u"To file", nullptr, outputWide.c_str());
    ASSERT_TRUE(Write(printer_, "%!PS to a file"));
    EXPECT_FALSE(fs::exists(output));
    ASSERT_TRUE(EndDocPrinter(printer_));
    EXPECT_EQ(FileText(output.string()), "%!PS to a file");
    EXPECT_EQ(FileText(*platform::JobDataFile(toFile)), "%!PS to a file");
}

TEST_F(PlatformJobs, JobsAreListedInTheirPlacesAndCanMove)
{
    std::vector<DWORD> jobs;
    for (const char16_t* name : {u"A", u"B", u"C"}) {
        jobs.push_back(Start(printer_, name));
        ASSERT_TRUE(EndDocPrinter(printer_));
    }
    Start(other_, u"Elsewhere");
    auto list = [&](DWORD first, DWORD count) {
        DWORD needed = 0;
        DWORD returned = 7;
        if (EnumJobsW(printer_, first, count, 1, nullptr, 0, &needed, &returned)) {
            EXPECT_EQ(needed, 0u);  // nothing to answer
            EXPECT_EQ(returned, 0u);
            return std::u16string();
        }
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(returned, 0u);
        std::vector<std::uint64_t> buffer((needed + 7) / 8 + 1);
        EXPECT_TRUE(EnumJobsW(printer_, first, count, 1, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed,
                              &returned));
        const auto* infos = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
        std::u16string names;
        for (DWORD i = 0; i < returned; ++i) {
            names += Text(infos[i].pDocument);
            EXPECT_EQ(infos[i].Position, first + i + 1);
        }
        return names;
    };
    EXPECT_EQ(list(0, 10), u"ABC");
    EXPECT_EQ(list(1, 1), u"B");
    EXPECT_EQ(list(5, 1), u"");

    JobAnswer answer = Get(printer_, jobs[2], 1);
    JOB_INFO_1W info = answer.As<JOB_INFO_1W>();
    info.Position = 1;
    ASSERT_TRUE(SetJobW(printer_, jobs[2], 1, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(list(0, 10), u"CAB");
    EXPECT_TRUE(EndDocPrinter(other_));
}

TEST_F(PlatformJobs, JobIdsAreUniqueAndIncreasingAcrossProcesses)
{
    constexpr int kEach = 15;
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < 3; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            HANDLE printer = OpenNamed(u"Office");
            DWORD last = 0;
            for (int i = 0; i < kEach; ++i) {
                const DWORD job = Start(printer, u"Child");
                if (job <= last || !EndDocPrinter(printer))
                    _exit(1);
                last = job;
                if (write(channel[1], &job, sizeof job) != sizeof job)
                    _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(channel[1]);
    std::set<DWORD> ids;
    DWORD job = 0;
    while (read(channel[0], &job, sizeof job) == sizeof job)
        EXPECT_TRUE(ids.insert(job).second) << "job id " << job << " twice";
    close(channel[0]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ids.size(), 3u * kEach);
    // Never reused: after the newest job is deleted, the next one still gets a higher id.
    ASSERT_TRUE(SetJobW(printer_, *ids.rbegin(), 0, nullptr, JOB_CONTROL_DELETE));
    const DWORD later = Start(printer_, u"Later");
    EXPECT_GT(later, *ids.rbegin());
    EXPECT_TRUE(EndDocPrinter(printer_));
}

}  // namespace
