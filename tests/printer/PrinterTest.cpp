// The printer harness itself: what it strips, and that it catches what a printer would refuse.
#include "TestFiles.h"

#include "printer/Expect.h"
#include "printer/Printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace {

const std::string kUel = "\x1b%-12345X";

// A job of the given pages, each with what the page's body should hold.
std::string Job(int pages, const std::string& body = "")
{
    std::string job = "%!PS-Adobe-3.0\r\n%%Pages: " + std::to_string(pages) + "\r\n%%EndComments\r\n";
    for (int page = 1; page <= pages; ++page)
        job += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\r\n" + body +
               "/Courier findfont 12 scalefont setfont 72 720 moveto (page) show showpage\r\n";
    return job + "%%EOF\r\n";
}

TEST(StripPjl, TakesOutThePjlAroundAndInsideTheJobAndTheEndOfJobCtrlDs)
{
    const std::string postscript = "%!PS\r\nshowpage\r\n";
    struct Case {
        const char* name;
        std::string stream;
        std::string expected;
    } cases[] = {
        {"no PJL", postscript, postscript},
        {"a Ctrl-D at the end", postscript + "\x04", postscript},
        {"Ctrl-Ds at the start and before the end of job", "\x04\r\n" + postscript + "\x04\r\n" + kUel + "@PJL EOJ\r\n",
         "\r\n" + postscript + "\r\n"},
        {"a Ctrl-D in binary data", "%!PS\r\n(\x04\x04) pop\r\nshowpage\r\n", "%!PS\r\n(\x04\x04) pop\r\nshowpage\r\n"},
        {"a PJL header",
         kUel + "@PJL JOB NAME=\"x\"\r\n@PJL SET COPIES=1\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n" + postscript,
         postscript},
        {"lines ended by LF alone, in lower case",
         kUel + "@pjl comment a\n\n@pjl enter language=postscript\n" + postscript, postscript},
        {"the end of job", postscript + kUel + "@PJL EOJ\r\n" + kUel, postscript},
        {"the end of job in one CR", postscript + "\x04" + kUel + "@PJL EOJ\r" + kUel, postscript},
        {"a separator page's end of job between header and job",
         kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n\r\n" + kUel + "@PJL EOJ\r\n%TLVbegin: 001.0300\r\n" + postscript,
         "%TLVbegin: 001.0300\r\n" + postscript},
        {"a PJL line at the start without a UEL", "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n" + postscript, postscript},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printer::StripPjl(c.stream), c.expected);
    }
}

TEST(RunStream, ACleanJobPrintsItsPages)
{
    const printer::RunResult run = printer::RunStream(kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n" + Job(3) + kUel);
    EXPECT_TRUE(run.Clean()) << run.Describe();
    EXPECT_EQ(run.pages, 3);
    EXPECT_TRUE(run.stackFaults.empty());
    EXPECT_PRINTS(Job(2), 2);
}

TEST(RunStream, APostScriptErrorFailsTheRun)
{
    const printer::RunResult run = printer::RunStream(Job(1, "(Smiley :))show\r\n"));
    EXPECT_FALSE(run.Clean());
    ASSERT_FALSE(run.errors.empty());
    EXPECT_NE(run.errors[0].find("/syntaxerror"), std::string::npos) << run.Describe();
    EXPECT_FALSE(printer::Prints(Job(1, "nosuchoperator\r\n"), 1));
}

TEST(RunStream, DirtyStacksAreFaultsAtThePageAndAtTheEndOfTheJob)
{
    struct Case {
        const char* name;
        std::string job;
        std::string fault;
    } cases[] = {
        {"an operand left on page 1", Job(2, "1 "), "page 1: operands 1"},
        {"a dictionary left begun", Job(1, "5 dict begin "), "page 1: operands 0 (at the job's start 0), dictionaries 4"},
        {"an operand left after the last page", Job(1) + "42\r\n", "end of job: operands 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const printer::RunResult run = printer::RunStream(c.job);
        EXPECT_FALSE(run.Clean());
        ASSERT_FALSE(run.stackFaults.empty()) << run.Describe();
        EXPECT_EQ(run.stackFaults[0].rfind(c.fault, 0), 0u) << run.stackFaults[0];
    }
}

TEST(RunStream, AWrongPageCountFailsTheOneLineCheck)
{
    EXPECT_FALSE(printer::Prints(Job(2), 3));
    // A job that sets its own EndPage is still counted.
    EXPECT_PRINTS(Job(2, "<< /EndPage {exch pop 2 ne} >> setpagedevice "), 2);
}

TEST(RunStream, TheOneLineCheckTakesThePjlAsAPrinterWould)
{
    const std::string header = kUel + "@PJL JOB NAME=\"Report\"\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";
    const std::string end = kUel + "@PJL EOJ\r\n" + kUel;
    struct Case {
        const char* what;
        std::string stream;
        bool prints;
    } cases[] = {
        {"PostScript alone", Job(1), true},
        {"a header and its end", header + Job(1) + end, true},
        {"PostScript closed by an end of job", Job(1) + end, true},
        {"an end of job ended by a carriage return alone", Job(1) + kUel + "@PJL EOJ\r" + kUel, false},
        {"a header without its end of job", header + Job(1), false},
        {"a job name without its closing quote",
         kUel + "@PJL JOB NAME=\"Report\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n" + Job(1) + end, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<bool>(printer::Prints(c.stream, 1)), c.prints) << c.what;
}

TEST(RunStream, TheResidentProcedureSetsRecordTheirCalls)
{
    const std::string body =
        "(Quarterly) 1 /RRCustomProcs /ProcSet findresource /setjobtype get exec\r\n"
        "/Custom /ProcSet findresource /setoutputmode 2 copy known {get 2 exch exec}{pop pop}ifelse\r\n"
        "/Custom /ProcSet findresource /setcoversheet 2 copy known {get 1 dict dup /CoverSheet 0 put exch exec pop}"
        "{pop pop}ifelse\r\n"
        "currentpagedevice /DeviceRenderingInfo get /Type get pop\r\n"
        "talvo$pagedevice /PageSize [595 842] put\r\n";
    const printer::RunResult run = printer::RunStream(Job(1, body));
    ASSERT_TRUE(run.Clean()) << run.Describe();
    ASSERT_EQ(run.calls.size(), 3u);
    EXPECT_EQ(run.calls[0].procset, "RRCustomProcs");
    EXPECT_EQ(run.calls[0].name, "setjobtype");
    EXPECT_EQ(run.calls[0].operands, (std::vector<std::string>{"(Quarterly)", "1"}));
    EXPECT_EQ(run.calls[1].procset, "Custom");
    EXPECT_EQ(run.calls[1].operands, std::vector<std::string>{"2"});
    EXPECT_EQ(run.CallsOf("setcoversheet").size(), 1u);
}

TEST(RunStream, TheBoundingBoxDeviceGivesEachPagesMarks)
{
    printer::RunOptions options;
    options.device = "bbox";
    const printer::RunResult run = printer::RunStream("%!PS\n100 100 moveto 200 300 lineto stroke showpage\n", options);
    ASSERT_TRUE(run.Clean()) << run.Describe();
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NEAR(run.boxes[0].left, 100, 1);
    EXPECT_NEAR(run.boxes[0].top, 300, 1);
}

TEST(RenderPng, WritesAPicturePerPage)
{
    testfiles::TempFolder folder;
    const std::string into = (folder.Path() / "pages").string();
    const printer::RunResult run = printer::RenderPng(Job(2), into, 20);
    ASSERT_TRUE(run.Clean()) << run.Describe();
    EXPECT_EQ(run.pages, 2);
    EXPECT_TRUE(std::filesystem::is_regular_file(into + "/page-1.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(into + "/page-2.png"));
    EXPECT_FALSE(std::filesystem::exists(into + "/page-3.png"));
}

TEST(CommandLine, ChecksAStreamAndSaysSoInItsExitStatus)
{
    testfiles::TempFolder folder;
    const std::filesystem::path good = folder.Path() / "good.prn";
    const std::filesystem::path bad = folder.Path() / "bad.prn";
    {
        std::FILE* file = std::fopen(good.c_str(), "wb");
        const std::string job = kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n" + Job(2) + kUel;
        std::fwrite(job.data(), 1, job.size(), file);
        std::fclose(file);
        file = std::fopen(bad.c_str(), "wb");
        const std::string broken = Job(1, "1 ");
        std::fwrite(broken.data(), 1, broken.size(), file);
        std::fclose(file);
    }
    auto status = [](const std::string& arguments) {
        const int raw = std::system((std::string(RENPS_PRINTER_PATH) + " " + arguments + " >/dev/null 2>&1").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status("check --pages 2 '" + good.string() + "'"), 0);
    EXPECT_EQ(status("check --pages 3 '" + good.string() + "'"), 1);
    EXPECT_EQ(status("check '" + bad.string() + "'"), 1);
    EXPECT_EQ(status("check '" + (folder.Path() / "missing.prn").string() + "'"), 3);
    EXPECT_EQ(status("--no-such-option"), 2);
}

}  // namespace
