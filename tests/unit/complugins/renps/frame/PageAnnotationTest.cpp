// The client's page annotation at the end of a page: which pages carry it, where the box and the
// text go, what the client data must hold, and that any text keeps the block sound PostScript.
#include "HookTestBed.h"

#include "renps/frame/PageAnnotation.h"

#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/DriverLoadedContext.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <sys/wait.h>

using namespace DataModelIds;

namespace {

// The box record as the client hands it: five little-endian 32-bit values, in hexadecimal.
std::u16string Record(std::int32_t width, std::int32_t height, std::int32_t baseline, std::int32_t xdpi,
                      std::int32_t ydpi)
{
    std::u16string hex;
    for (std::int32_t value : {width, height, baseline, xdpi, ydpi}) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            hex += CXString::Formatted(u"%02X", (bits >> (8 * i)) & 0xFF).str();
    }
    return hex;
}

// 1 x 1/6 inch at 300 dpi, the baseline 10 pixels up: 72 by 12 points, the text 10 points down.
const std::u16string kBox = Record(300, 50, 10, 300, 300);

class PageAnnotationTest : public HookTestBed {
protected:
    void TearDown() override
    {
        DriverLoadedContext::SetSpoolerContextOverride(std::nullopt);
        HookTestBed::TearDown();
    }

    // A printer, the PDEV, and a spooler job with the client's data, at the given page.
    void StartJob(const TestJob& job, const std::u16string& parameters, std::int32_t page = 1)
    {
        Start({}, job);
        const DWORD jobId = StartSpoolerJob(parameters);
        Pdev().SetDwordProperty(PDEVPROP_JOB_ID, static_cast<std::int32_t>(jobId));
        Pdev().SetPageCount(page);
        jobId_ = jobId;
    }

    // Whether the annotation was written, with what reached the spool in written.
    bool Annotate(std::string& written)
    {
        HRESULT result = E_FAIL;
        const bool answer = WritePageAnnotation(&pdevobj_, result, Pdev());
        written = Spooled();
        if (answer) {
            EXPECT_EQ(result, S_OK);
        }
        return answer;
    }

    static TestJob Annotated(int mode = VAL_PAGE_ANNOTATION_FIRST_SHEET + 1)
    {
        TestJob job;
        job.docProp.SetOptionValue(FEAT_PAGE_ANNOTATION, static_cast<tagValueEnum>(mode));
        return job;
    }

    std::int32_t PaperPoints(int type)
    {
        return Dimension(GetMsInteger(type), Dimension::TenthMillimeter).GetLongValue(Dimension::Point);
    }

    DWORD jobId_ = 0;
};

TEST_F(PageAnnotationTest, APortraitPageGetsItsBoxAtTheTopLeftCorner)
{
    StartJob(Annotated(), u"S42=Copy 1 of 2;B43=" + kBox);
    std::string written;
    ASSERT_TRUE(Annotate(written));
    const std::string expected =
        "gsave\n\t initgraphics\n\t /talvo$GreenNupUndone where {pop talvo$GreenNupUndone} {false} ifelse {} {} "
        "ifelse\n\t 0 " +
        std::to_string(PaperPoints(FEAT_MS_INTERNAL_PAPER_LENGTH)) +
        " translate\n\t \n\t 255 255 255 setrgbcolor\n\t 3 -3 72 -12 rectfill\n\t 0 0 0 setrgbcolor\n\t /Helvetica "
        "findfont\n\t 9 scalefont\n\t setfont\n\t 3 -13 moveto\n\t(Copy 1 of 2)show\n\tgrestore\n";
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(PageAnnotationTest, TheCornerAndInsetFollowOrientationAndMargins)
{
    struct Case {
        const char* name;
        bool landscape;
        bool settingsOnPage;  // option 717 on
        bool noMargins;       // option 311 "no margins"
        std::string corner;
        int inset;
    };
    const Case cases[] = {
        {"portrait", false, false, false, "", 3},
        {"portrait with the settings on the page", false, true, false, "", 3},
        {"landscape", true, false, false, "180 rotate", 3},
        {"landscape with the settings on the page", true, true, false, "180 rotate", 11},
        {"portrait without margins", false, false, true, "", 6},
        {"landscape without margins, settings on the page", true, true, true, "180 rotate", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        TestJob job = Annotated();
        if (c.settingsOnPage)
            job.docProp.SetOptionValue(FEAT_PRINT_SETTINGS_ON_PAGE, VAL_PRINT_SETTINGS_ON_PAGE_ON);
        if (c.noMargins)
            job.docProp.SetOptionValue(FEAT_EDGE_TO_EDGE, VAL_MARGINS_NONE);
        StartJob(job, u"S42=Mark;B43=" + kBox);
        if (c.landscape)
            SetMsOption(FEAT_MS_ORIENTATION, VAL_ORIENTATION_LANDSCAPE);
        std::string written;
        ASSERT_TRUE(Annotate(written));
        const std::int32_t width = PaperPoints(FEAT_MS_INTERNAL_PAPER_WIDTH);
        const std::int32_t length = PaperPoints(FEAT_MS_INTERNAL_PAPER_LENGTH);
        const std::string origin =
            c.landscape ? std::to_string(width) + " 0 translate" : "0 " + std::to_string(length) + " translate";
        const std::string d = std::to_string(c.inset);
        EXPECT_NE(written.find("\n\t " + origin + "\n\t " + c.corner + "\n\t 255 255 255 setrgbcolor\n\t " + d + " -" +
                               d + " 72 -12 rectfill"),
                  std::string::npos)
            << written;
        EXPECT_NE(written.find("\n\t " + d + " -" + std::to_string(c.inset + 10) + " moveto\n\t(Mark)show"),
                  std::string::npos)
            << written;
    }
}

TEST_F(PageAnnotationTest, TheSettingsAndTheSpoolerChooseThePages)
{
    struct Case {
        const char* name;
        int mode;
        int nup;  // VAL_UNSPECIFIED: not set
        bool booklet;
        bool inSpooler;
        DWORD totalPages;
        DWORD pagesPrinted;
        std::int32_t page;
        bool annotated;
    };
    const int firstSheet = VAL_PAGE_ANNOTATION_FIRST_SHEET;
    const int everySheet = VAL_PAGE_ANNOTATION_FIRST_SHEET + 1;
    const int unset = VAL_UNSPECIFIED;
    const Case cases[] = {
        {"annotations not set", unset, unset, false, false, 0, 0, 1, false},
        {"annotations off", VAL_PAGE_ANNOTATION_OFF, unset, false, false, 0, 0, 1, false},
        {"first sheet, page 1", firstSheet, unset, false, false, 0, 0, 1, true},
        {"first sheet, page 2", firstSheet, VAL_NUP_1, false, false, 0, 0, 2, false},
        {"every sheet, page 2", everySheet, VAL_NUP_1, false, false, 0, 0, 2, true},
        {"booklet in the spooler, page 2 is on the first sheet", firstSheet, unset, true, true, 6, 0, 2, true},
        {"booklet in the spooler, page 7 of 8 is on the first sheet", firstSheet, unset, true, true, 6, 0, 7, true},
        {"booklet in the spooler, page 3 is not", firstSheet, unset, true, true, 6, 0, 3, false},
        {"booklet in the spooler, every sheet", everySheet, unset, true, true, 6, 0, 3, true},
        {"booklet outside the spooler, page 2", firstSheet, unset, true, false, 6, 0, 2, false},
        {"4-up outside the spooler, first sheet, page 4", firstSheet, VAL_NUP_4, false, false, 0, 0, 4, true},
        {"4-up outside the spooler, first sheet, page 5", firstSheet, VAL_NUP_4, false, false, 0, 0, 5, false},
        {"4-up outside the spooler, every sheet, page 5", everySheet, VAL_NUP_4, false, false, 0, 0, 5, true},
        {"4-up in the spooler, first sheet, page 4", firstSheet, VAL_NUP_4, false, true, 8, 0, 4, true},
        {"4-up in the spooler, first sheet, page 3", firstSheet, VAL_NUP_4, false, true, 8, 0, 3, false},
        {"4-up in the spooler, first sheet, one page spooled", firstSheet, VAL_NUP_4, false, true, 0, 1, 3, true},
        {"4-up in the spooler, page 8 ends a sheet", everySheet, VAL_NUP_4, false, true, 8, 0, 8, true},
        {"4-up in the spooler, page 6 does not", everySheet, VAL_NUP_4, false, true, 8, 0, 6, false},
        {"4-up in the spooler, a job of one page", everySheet, VAL_NUP_4, false, true, 1, 3, 3, true},
        {"16-up in the spooler, page 16", everySheet, VAL_NUP_16, false, true, 20, 0, 16, true},
        {"9-up in the spooler, page 16", everySheet, VAL_NUP_9, false, true, 20, 0, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        TestJob job = Annotated(c.mode);
        if (c.nup != unset)
            job.docProp.SetOptionValue(FEAT_PAGES_PER_SHEET, static_cast<tagValueEnum>(c.nup));
        if (c.booklet)
            job.docProp.SetBooleanValue(FEAT_BOOKLET, true);
        StartJob(job, u"S42=Mark;B43=" + kBox, c.page);
        platform::JobUpdate update;
        update.totalPages = c.totalPages;
        update.pagesPrinted = c.pagesPrinted;
        ASSERT_TRUE(platform::UpdateJob(jobId_, update));
        DriverLoadedContext::SetSpoolerContextOverride(c.inSpooler);
        std::string written;
        EXPECT_EQ(Annotate(written), c.annotated);
        EXPECT_EQ(!written.empty(), c.annotated);
    }
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(PageAnnotationTest, WithoutTheClientsTextAndASoundBoxNothingIsWritten)
{
    const std::u16string cases[] = {
        u"B43=" + kBox,
        u"S42=Mark",
        u"S42=Mark;B43=" + kBox.substr(0, 38),
        u"S42=Mark;B43=" + Record(300, 50, 10, 0, 300),
        u"S42=Mark;B43=" + Record(300, 50, 10, 300, 0),
    };
    for (const std::u16string& parameters : cases) {
        SCOPED_TRACE(CXString(parameters).ToUtf8());
        Restart();
        StartJob(Annotated(), parameters);
        std::string written;
        EXPECT_FALSE(Annotate(written));
        EXPECT_EQ(written, "");
    }
    // No job at the spooler at all (a document started without a job id): no client data.
    Restart();
    Start({}, Annotated());
    Pdev().SetPageCount(1);
    std::string written;
    EXPECT_FALSE(Annotate(written));
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(PageAnnotationTest, SendPageWritesTheAnnotationBeforeTheCoresShowpage)
{
    TestJob job = Annotated();
    Start({}, job);
    const DWORD jobId = StartSpoolerJob(u"S42=Mark;B43=" + kBox);
    std::u16string name = u"Doc";
    OEMStartDoc(&surface_, name.data(), jobId);
    OEMStartPage(&surface_);
    Spooled();
    core_.onCall = [this](const std::string& call, SURFOBJ*) {
        if (call == "SendPage") {
            char showpage[] = "showpage\r\n";
            DWORD written = 0;
            spool_.DrvWriteSpoolBuf(&pdevobj_, showpage, sizeof showpage - 1, &written);
        }
    };
    EXPECT_EQ(OEMSendPage(&surface_), TRUE);
    const std::string written = Spooled();
    EXPECT_EQ(written.rfind("gsave\n", 0), 0u) << written;
    EXPECT_NE(written.find("(Mark)show\n\tgrestore\nshowpage\r\n"), std::string::npos) << written;
}

// Runs Ghostscript over a PostScript program; the exit status, with its output in output.
std::optional<int> RunGhostscript(const std::string& program, const std::string& device, std::string& output)
{
    if (std::system("command -v gs >/dev/null 2>&1") != 0)
        return std::nullopt;
    testfiles::TempFolder folder("renps-gs");
    const std::string file = (folder.Path() / "page.ps").string();
    std::ofstream(file, std::ios::binary) << program;
    const std::string command =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=" + device + " -sOutputFile=- - < '" + file + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PageAnnotationTest, AnyClientTextKeepsTheBlockSoundForAnInterpreter)
{
    const std::u16string texts[] = {u"Smiley :)", u"(unbalanced", u"back\\slash\\", u"ends) show quit (",
                                    u"Caf\u00e9\tline"};
    const std::string shown[] = {"Smiley :)", "(unbalanced", "back\\slash\\", "ends) show quit (", "Caf"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(CXString(texts[i]).ToUtf8());
        Restart();
        StartJob(Annotated(), u"S42=" + texts[i] + u";B43=" + kBox);
        std::string block;
        ASSERT_TRUE(Annotate(block));
        std::string output;
        const std::optional<int> status = RunGhostscript("%!PS\n" + block + "showpage\n", "txtwrite", output);
        if (!status)
            GTEST_SKIP() << "Ghostscript (gs) is not installed: the annotation block is not run through it";
        EXPECT_EQ(*status, 0) << output;
        EXPECT_EQ(output.find("Error"), std::string::npos) << output;
        EXPECT_NE(output.find(shown[i]), std::string::npos) << output;
    }
}

}  // namespace
