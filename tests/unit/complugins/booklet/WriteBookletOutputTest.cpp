// Pass 2: what the imposed file holds around and between the pages, for booklets, plain reordering
// and 2-up jobs, and that a malformed file is imposed or refused without losing anything.
#include "BookletTestSupport.h"
#include "DscSample.h"

#include "booklet/BookletImposer.h"

#include "platform/Files.h"
#include "platform/Kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include <sys/resource.h>

namespace {

using namespace booklettest;

const std::string kEndOfJob = "%%EOF\r\n\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<int> Sorted(std::vector<int> pages)
{
    std::sort(pages.begin(), pages.end());
    return pages;
}

std::vector<int> OneToN(int n)
{
    std::vector<int> pages;
    for (int page = 1; page <= n; ++page)
        pages.push_back(page);
    return pages;
}

std::string ProcSet()
{
    const Workspace workspace;
    const std::u16string path = BookletJob(workspace.File("x"), workspace.File("procset.ps")).outputPath;
    const HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const bool written = LoadProcSetResource(GetModuleHandleW(nullptr), 106, out, nullptr);
    CloseHandle(out);
    return written ? ReadFile(workspace.File("procset.ps")) : std::string();
}

TEST(WriteBookletOutputTest, TheProcSetIsTheBookletMaker)
{
    const std::string procSet = ProcSet();
    EXPECT_EQ(procSet.rfind("%%TLV X3DBMIncluded\n%%BeginResource: procset TLV_NG_PSBookletMaker 3.10\n", 0), 0u);
    EXPECT_TRUE(EndsWith(procSet, "%%EndResource\n"));

    const Workspace workspace;
    const std::u16string path = BookletJob(workspace.File("x"), workspace.File("none.ps")).outputPath;
    const HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_FALSE(LoadProcSetResource(GetModuleHandleW(nullptr), 109, out, nullptr));
    EXPECT_FALSE(LoadProcSetResource(GetModuleHandleW(u"kernel32.dll"), 106, out, nullptr));
    CloseHandle(out);
}

TEST(WriteBookletOutputTest, HeaderPrologSetupAndTrailerAreKeptAroundThePages)
{
    dscsample::Shape shape;
    shape.pages = 5;
    const std::string input = dscsample::Job(shape);
    const Imposed imposed = Workspace().Impose(input);
    ASSERT_EQ(imposed.result, 5);
    const std::size_t prolog = input.find("%%BeginProlog\r\n") + 15;
    const std::size_t pages = input.find("%%Page: 1 1");
    const std::string expectedStart = input.substr(0, prolog) + ProcSet() + "\n" + input.substr(prolog, pages - prolog);
    EXPECT_EQ(imposed.output.substr(0, expectedStart.size()), expectedStart);
    EXPECT_TRUE(EndsWith(imposed.output, "%%PageTrailer\r\n%%Trailer\n" + kEndOfJob));
}

TEST(WriteBookletOutputTest, SlotsBeyondTheLastPageAreBlankPagelets)
{
    dscsample::Shape shape;
    shape.pages = 5;
    const Imposed imposed = Workspace().Impose(dscsample::Job(shape));
    ASSERT_EQ(imposed.result, 5);
    EXPECT_EQ(SlotPages(imposed.output), (std::vector<int>{0, 1, 2, 0, 0, 3, 4, 5}));
    EXPECT_EQ(Count(imposed.output, "%TLVPageletSetup\nfalse 0 X3DBMps\n\n%%EndPageSetup\n\nshowpage\n\n"), 3);
    // One page comment per sheet side, for its first pagelet.
    EXPECT_EQ(Count(imposed.output, "\n%%Page: "), 4);
    EXPECT_NE(
        imposed.output.find("%%Page: 0 1\n%%TLVPagelet: 1 of 2\n1 0 0 612 792 0 0 0 0 0 false false 2 X3DBMi\n\n"),
        std::string::npos);
}

TEST(WriteBookletOutputTest, EachPageletIsPlacedWithItsOwnPageSize)
{
    dscsample::Shape shape;
    shape.pages = 3;
    shape.pageSizes = {{2, "842 595"}};
    const Imposed imposed = Workspace().Impose(dscsample::Job(shape));
    ASSERT_EQ(imposed.result, 3);
    const std::string setup = "%%BeginPageSetup\r\n%TLVPageletSetup\n<< /PageSize [";
    EXPECT_EQ(Count(imposed.output, setup + "612 792] >> setpagedevice\ntrue 0 X3DBMps\n\n"), 1);
    EXPECT_EQ(Count(imposed.output, setup + "842 595] >> setpagedevice\ntrue 0 X3DBMps\n\n"), 2)
        << "page 3 keeps page 2's size";
}

TEST(WriteBookletOutputTest, AnImposedFileIsNotImposedAgain)
{
    const Workspace workspace;
    const Imposed imposed = workspace.Impose(dscsample::Job({}));
    ASSERT_EQ(imposed.result, 4);
    const Imposed again = workspace.Impose(imposed.output);
    EXPECT_EQ(again.result, BookletCode::kIndexAlreadyImposed);
    EXPECT_FALSE(again.made);
}

TEST(WriteBookletOutputTest, CreepWidensTheGutterAndShiftsInnerSheetsTowardsTheFold)
{
    dscsample::Shape shape;
    shape.pages = 12;  // 3 sheets
    for (const int order : {1, 2}) {
        SCOPED_TRACE(order == 1 ? "outermost sheet first" : "innermost sheet first");
        const Imposed imposed = Workspace().Impose(dscsample::Job(shape), [order](BookletJobParameters& job) {
            job.gutter = 10;
            job.creepPerSheet = 20;  // 2 points a sheet
            job.pageOrder = order;
        });
        ASSERT_EQ(imposed.result, 12);
        EXPECT_NE(imposed.output.find(" 0 0 14 0 false false 2 X3DBMi\n"), std::string::npos) << "gutter 10 + 2 x 2";
        // Written in sheet order: shifts 0, 1, 2 from the outermost sheet in.
        std::vector<std::string> shifts;
        const std::size_t pages = imposed.output.find("%%EndResource");
        for (std::size_t at = imposed.output.find(" X3DBMps\n", pages); at != std::string::npos;
             at = imposed.output.find(" X3DBMps\n", at + 1))
            shifts.push_back(imposed.output.substr(at - 1, 1));
        std::vector<std::string> expected = {"0", "0", "0", "0", "1", "1", "1", "1", "2", "2", "2", "2"};
        if (order == 2)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(shifts, expected);
        // The cover media goes with the cover sheet, the body media with the first other sheet.
        EXPECT_EQ(Count(imposed.output, "% Optional booklet cover media"), 1);
        EXPECT_EQ(Count(imposed.output, "% Optional booklet body media"), 1);
        const std::string first = order == 1 ? "cover" : "body";
        EXPECT_NE(imposed.output.find("X3DBMi\n\n% Optional booklet " + first + " media"), std::string::npos);
    }
}

TEST(WriteBookletOutputTest, RepeatedForCopiesEachSheetIsPrintedOnceARun)
{
    dscsample::Shape shape;
    shape.pages = 4;
    const Imposed repeated = Workspace().Impose(dscsample::Job(shape), [](BookletJobParameters& job) {
        job.copies = 3;
        job.repeatForCopies = 1;
    });
    ASSERT_EQ(repeated.result, 4);
    EXPECT_EQ(SlotPages(repeated.output), (std::vector<int>{4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3}));
    EXPECT_EQ(Count(repeated.output, "\n1 0 0 612 792 0 0 0 0 0 false false 2 X3DBMi\n"), 3)
        << "one copy a run, or the printer makes 9";

    const Imposed onePass =
        Workspace().Impose(dscsample::Job(shape), [](BookletJobParameters& job) { job.copies = 3; });
    EXPECT_EQ(SlotPages(onePass.output), (std::vector<int>{4, 1, 2, 3}));
    EXPECT_EQ(Count(onePass.output, "\n3 0 0 612 792 0 0 0 0 0 false false 2 X3DBMi\n"), 1);
}

TEST(WriteBookletOutputTest, WithoutOneTrailerTheRestAfterThePagesIsKept)
{
    struct Case {
        const char* name;
        int trailers;
        bool eof;
        std::string end;
    };
    const Case cases[] = {
        {"one trailer", 1, true, "%%PageTrailer\r\n%%Trailer\n" + kEndOfJob},
        {"no trailer", 0, true, "%%PageTrailer\r\n" + kEndOfJob},
        // The end of job is then part of the last page: still there, once.
        {"no trailer, no %%EOF", 0, false, "(Page 5) show"},
        {"two trailers", 2, true, "%%PageTrailer\r\n%%Trailer\r\n%%Trailer\r\n" + kEndOfJob},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dscsample::Shape shape;
        shape.pages = 6;
        shape.trailers = c.trailers;
        shape.eof = c.eof;
        const Imposed imposed = Workspace().Impose(dscsample::Job(shape));
        ASSERT_EQ(imposed.result, 6);
        if (c.eof)
            EXPECT_TRUE(EndsWith(imposed.output, c.end));
        else
            EXPECT_NE(imposed.output.find(c.end), std::string::npos);
        EXPECT_EQ(Count(imposed.output, "@PJL EOJ"), 1);
        EXPECT_EQ(Sorted(TestPages(imposed.output)), OneToN(6));
    }
}

TEST(WriteBookletOutputTest, TheLinesBeforeTheSeparatorAreLeftOut)
{
    std::string before = "\x1b%-12345X@PJL JOB\r\n%!PS-Adobe-3.0\r\n%%BeginProlog\r\n%%EndProlog\r\n";
    while (std::count(before.begin(), before.end(), '\n') < 39)
        before += "% banner\r\n";
    dscsample::Shape shape;
    shape.pjl = false;
    const std::string job = "%!PS-Adobe-3.0 TLV Separator File End Job Begin\r\n" + dscsample::Job(shape);
    const Imposed imposed = Workspace().Impose(before + job);
    ASSERT_EQ(imposed.result, 4);
    EXPECT_EQ(imposed.output.rfind("%!PS-Adobe-3.0 TLV Separator File End Job Begin\r\n%!PS-Adobe-3.0\r\n", 0), 0u);
    EXPECT_EQ(SlotPages(imposed.output), (std::vector<int>{4, 1, 2, 3}));
}

TEST(WriteBookletOutputTest, ALongCommentLinePassesUnchangedAndUninterpreted)
{
    const std::string longLine = "%%Page: " + std::string(300, '9') + "\r\n";
    dscsample::Shape shape;
    shape.pages = 2;
    shape.pageBody = [&](int page) { return page == 1 ? longLine + dscsample::PageBody(shape, 1) : std::string(); };
    const Imposed imposed = Workspace().Impose(dscsample::Job(shape));
    ASSERT_EQ(imposed.result, 2);
    EXPECT_EQ(Count(imposed.output, longLine), 1);
    EXPECT_EQ(SlotPages(imposed.output), (std::vector<int>{0, 1, 2, 0}));
}

TEST(WriteBookletOutputTest, PlainReorderingKeepsThePageOrder)
{
    dscsample::Shape shape;
    shape.pages = 5;
    for (const int duplex : {1, 2}) {
        SCOPED_TRACE(duplex == 1 ? "simplex" : "duplex");
        const Imposed imposed = Workspace().Impose(dscsample::Job(shape), [duplex](BookletJobParameters& job) {
            job.booklet = 0;
            job.duplex = duplex;
        });
        ASSERT_EQ(imposed.result, 5);
        EXPECT_EQ(TestPages(imposed.output), OneToN(5));
        EXPECT_EQ(Count(imposed.output, "%%Page: 5 5\r\n"), 1);
        EXPECT_EQ(imposed.output.find("X3DBM"), std::string::npos);
        // Duplex pages come in pairs: an odd count ends with a blank page labelled 0.
        EXPECT_EQ(Count(imposed.output, "%%Page: 0 0\r\n%%BeginPageSetup\n%%EndPageSetup\n\nshowpage\n\n"),
                  duplex == 2 ? 1 : 0);
    }
}

TEST(WriteBookletOutputTest, TwoUpJobsKeepTheirOrderAndShortOnesAreUnfolded)
{
    const std::string orientation = "%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_PORTRAIT;\r\n";
    struct Case {
        const char* name;
        int pages;
        std::string header;
        std::string prologue;
        std::string turned;  // what the header's lines become
    };
    const Case cases[] = {
        {"long enough to fold", 5, orientation + "%%ViewingOrientation: 0 -1 1 0\r\n",
         "%TlvGreenNup\r\n/talvo$GreenNupUndone false def\r\n", orientation + "%%ViewingOrientation: 0 -1 1 0\r\n"},
        {"too short: printed 1-up, turned", 2, orientation + "%%ViewingOrientation: 0 -1 1 0\r\n",
         "/talvo$GreenNupUndone true def\r\n",
         "%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_LANDSCAPE;\r\n%%ViewingOrientation: 1 0 0 1\r\n"},
        {"too short, no viewing orientation", 2, orientation, "/talvo$GreenNupUndone true def\r\n",
         "%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_LANDSCAPE;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dscsample::Shape shape;
        shape.pages = c.pages;
        shape.headerComments = c.header;
        const Imposed imposed = Workspace().Impose(dscsample::Job(shape), [](BookletJobParameters& job) {
            job.booklet = 0;
            job.twoUpOnly = 1;
            job.duplex = 2;
            job.twoUpSignature = 2;
            job.twoUpPageThreshold = 3;
        });
        ASSERT_EQ(imposed.result, c.pages);
        EXPECT_EQ(TestPages(imposed.output), OneToN(c.pages));
        EXPECT_EQ(Count(imposed.output, "%%Page: 0"), 0) << "no blank page";
        EXPECT_EQ(Count(imposed.output, "%%Page: 1 1\r\n"), 1);
        EXPECT_EQ(Count(imposed.output, c.prologue), 1);
        EXPECT_NE(imposed.output.find(c.turned + "%%EndComments"), std::string::npos);
    }
}

// A one-page job whose page is a whole job of its own, as a pass-through print makes.
std::string OnePageHoldingAJob(int nestedPages)
{
    dscsample::Shape nested;
    nested.pages = nestedPages;
    nested.pjl = false;
    nested.prologExtra = "% the nested job's prolog\r\n";
    const std::string inner = dscsample::Job(nested);
    dscsample::Shape outer;
    outer.pages = 1;
    outer.prologExtra = "% the outer job's prolog\r\n";
    outer.pageBody = [inner](int) { return "%%BeginDocument: job.ps\r\n" + inner + "%%EndDocument\r\n"; };
    return dscsample::Job(outer);
}

TEST(WriteBookletOutputTest, ANestedJobIsPrintedInsteadOfItsWrapperInEveryMode)
{
    struct Case {
        const char* name;
        std::function<void(BookletJobParameters&)> mode;
    };
    const Case cases[] = {
        {"booklet", {}},
        {"2-up",
         [](BookletJobParameters& job) {
             job.booklet = 0;
             job.twoUpOnly = 1;
             job.twoUpSignature = 2;
         }},
        {"short 2-up",
         [](BookletJobParameters& job) {
             job.booklet = 0;
             job.twoUpOnly = 1;
             job.twoUpSignature = 2;
             job.twoUpPageThreshold = 5;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imposed imposed = Workspace().Impose(OnePageHoldingAJob(3), c.mode);
        ASSERT_EQ(imposed.result, 3);
        EXPECT_EQ(Count(imposed.output, "% the nested job's prolog"), 1);
        EXPECT_EQ(Count(imposed.output, "% the outer job's prolog"), 0);
        EXPECT_EQ(Sorted(TestPages(imposed.output)), OneToN(3));
        EXPECT_TRUE(EndsWith(imposed.output, kEndOfJob));
    }
}

TEST(WriteBookletOutputTest, MalformedFilesAreImposedOrRefusedWithoutLoss)
{
    dscsample::Shape five;
    five.pages = 5;
    const std::string job = dscsample::Job(five);
    const std::string binary = std::string("%%Bin\0\xff\x04 data\r\n", 15) + std::string(5000, '\x80') + "\r\n";
    struct Case {
        const char* name;
        std::string input;
        int result;
        std::vector<int> pages;  // the test pages the output holds, sorted
        std::string kept;        // a stretch of the input the output must hold
    };
    const Case cases[] = {
        {"no pages", "%!PS-Adobe-3.0\r\n%%BeginProlog\r\n%%EndProlog\r\nshowpage\r\n%%EOF\r\n", 0, {}, ""},
        {"an end of a nested document that never began",
         Replace(job, "%TestPage: 2\r\n", "%TestPage: 2\r\n%%EndDocument\r\n"), 5, OneToN(5), "%%EndDocument\r\n"},
        {"a nested document that never ends",
         Replace(job, "%TestPage: 3\r\n", "%TestPage: 3\r\n%%BeginDocument: open.eps\r\n"), 3, OneToN(5), kEndOfJob},
        {"cut inside a page", job.substr(0, job.find("showpage", job.find("%TestPage: 4"))), 4, OneToN(4),
         "(Page 4) show"},
        {"binary data inside a page", Replace(job, "%TestPage: 1\r\n", "%TestPage: 1\r\n" + binary), 5, OneToN(5),
         binary},
        {"a page comment that does not start its line",
         Replace(job, "%%Page: 3 3", " %%Page: 3 3"),
         BookletCode::kOutputPagesElsewhere,
         {},
         ""},
        {"a nested document opened in a page setup",
         Replace(job, "%%Page: 2 2\r\n%%BeginPageSetup\r\n",
                 "%%Page: 2 2\r\n%%BeginPageSetup\r\n%%BeginDocument: x\r\n"),
         BookletCode::kOutputPagesElsewhere,
         {},
         ""},
        {"cut inside the setup", job.substr(0, job.find("%%EndSetup")), BookletCode::kIndexSetupScanEnded, {}, ""},
        {"cut inside a page setup",
         job.substr(0, job.find("%%EndPageSetup", job.find("%%Page: 3"))),
         BookletCode::kIndexPageSetupScanEnded,
         {},
         ""},
        {"cut after a page line",
         job.substr(0, job.find("%%BeginPageSetup", job.find("%%Page: 3"))),
         BookletCode::kIndexPageWithoutPageSetup,
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imposed imposed = Workspace().Impose(c.input);
        EXPECT_EQ(imposed.result, c.result);
        if (c.result < 1)
            continue;
        EXPECT_EQ(Sorted(TestPages(imposed.output)), c.pages) << "each page once";
        EXPECT_NE(imposed.output.find(c.kept), std::string::npos);
    }
}

TEST(WriteBookletOutputTest, FilesThatCannotBeOpenedOrWrittenEndTheImposition)
{
    const Workspace workspace;
    WriteFile(workspace.File("in.ps"), dscsample::Job({}));
    struct Case {
        const char* name;
        std::filesystem::path input;
        std::filesystem::path output;
        int result;
    };
    const Case cases[] = {
        {"no input", workspace.File("missing.ps"), workspace.File("out.ps"), BookletCode::kIndexCannotOpenInput},
        {"no folder for the output", workspace.File("in.ps"), workspace.File("no/such/folder/out.ps"),
         BookletCode::kOutputCannotCreate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookletJobParameters job = BookletJob(c.input, c.output);
        EXPECT_EQ(ImposeBooklet(job), c.result);
        EXPECT_EQ(job.outputHandle, INVALID_HANDLE_VALUE) << "closed";
    }
}

TEST(WriteBookletOutputTest, AnOutputThatCannotBeWrittenWholeIsAFailure)
{
    // A file size limit stands in for a full disk: writes beyond it come back short or fail.
    const Workspace workspace;
    dscsample::Shape shape;
    shape.pages = 40;
    WriteFile(workspace.File("in.ps"), dscsample::Job(shape));
    BookletJobParameters job = BookletJob(workspace.File("in.ps"), workspace.File("out.ps"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = ImposeBooklet(job);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(result == BookletCode::kWriteShort || result == BookletCode::kWriteFailed) << result;
    EXPECT_EQ(job.outputHandle, INVALID_HANDLE_VALUE) << "closed";
}

TEST(WriteBookletOutputTest, WritesAnswerTheirCountOrWhatWentWrong)
{
    const Workspace workspace;
    const std::u16string path = BookletJob(workspace.File("x"), workspace.File("w.ps")).outputPath;
    const HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(WriteImposerOutput(out, nullptr, "abc", 3), 3);
    EXPECT_EQ(WriteImposerOutput(out, nullptr, "", 0), BookletCode::kWroteNothing);
    EXPECT_EQ(WriteImposerOutput(INVALID_HANDLE_VALUE, nullptr, "abc", 3), BookletCode::kWriteFailed);
    CloseHandle(out);
    EXPECT_EQ(ReadFile(workspace.File("w.ps")), "abc");
}

}  // namespace
