// The fit-to-page code: when the procedure set goes out (not for a pass-through job, only while
// the page rules scale the job, also without the resource), the initialisation call's operands from
// the job's output paper, scaling and anchor, the per-page call; and the procedure set with those
// calls run by Ghostscript, whose bbox device shows each page scaled to the paper and placed at its
// anchor.
#include "GeneratorTestBed.h"
#include "PsProcResources.h"

#include "renps/insertion/FitToPage.h"

#include "host/CoreDriver.h"
#include "platform/Kernel.h"
#include "printer/Printer.h"

#include <gtest/gtest.h>

#include <string>

using namespace DataModelIds;

namespace {

struct Answers {
    bool active = true;
    std::int32_t orientation = VAL_ORIENTATION_PORTRAIT;
    bool custom = false;
};
Answers answers;

bool IsActive(HANDLE, XDevmode&, XOemPdev&)
{
    return answers.active;
}
std::int32_t Orientation(XDevmode&, MsFeatureManager&)
{
    return answers.orientation;
}
bool IsCustom(HANDLE, XDevmode&)
{
    return answers.custom;
}
const FitToPageQuestions kTestAnswers = {&IsActive, &Orientation, &IsCustom};

class FitToPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        answers = {};
        SetFitToPageQuestions(&kTestAnswers);
        GeneratorTestBed::Product product;
        product.id = "PM84";
        bed_.Install(product);
    }
    void TearDown() override { SetFitToPageQuestions(nullptr); }

    // The job's settings; the PDEV forgets the list it cached of the last ones.
    void Settings(const AttributeBytesIndexedList& settings)
    {
        bed_.SetSettings(settings);
        bed_.Pdev().SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, ByteBuffer());
        pdevobj_ = {};
        pdevobj_.dwSize = sizeof(DEVOBJ);
        pdevobj_.hPrinter = bed_.Printer();
        pdevobj_.pPublicDM = reinterpret_cast<DEVMODEW*>(bed_.Devmode().data());
    }

    // What the three functions write, each at its point, for the settings.
    struct Written {
        std::string procSet;
        std::string init;
        std::string page;
    };
    Written Write(const AttributeBytesIndexedList& settings, HMODULE module = GetModuleHandleW(nullptr))
    {
        Settings(settings);
        Written written;
        host::CoreDriverPS spool;
        const auto taken = [&](std::size_t from) {
            return std::string(spool.Spooled().begin() + static_cast<std::ptrdiff_t>(from), spool.Spooled().end());
        };
        WriteFitToPageProcSet(module, &spool, &pdevobj_, bed_.Pdev());
        written.procSet = taken(0);
        std::unique_ptr<XDevmode> reader = bed_.Reader();
        std::unique_ptr<MsFeatureManager> features = bed_.Accessor(*reader);
        std::size_t at = spool.Spooled().size();
        WriteFitToPageInit(&spool, &pdevobj_, bed_.Pdev(), *features);
        written.init = taken(at);
        at = spool.Spooled().size();
        WriteFitToPagePage(&spool, &pdevobj_, bed_.Pdev());
        written.page = taken(at);
        return written;
    }

    GeneratorTestBed bed_;
    DEVOBJ pdevobj_{};
};

AttributeBytesIndexedList Scaling(int width, int length, std::int32_t scaling, int percentage, std::int32_t anchor)
{
    AttributeBytesIndexedList settings;
    if (width > 0) {
        AttributeBytesIndexedList media;
        media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(width, Dimension::Point),
                                 Dimension(length, Dimension::Point));
        AttributeBytesIndexedList outputPaper;
        outputPaper.SetCollection(FEAT_MEDIA, media);
        settings.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    }
    if (scaling != VAL_UNSPECIFIED)
        settings.SetOptionValue(FEAT_SCALING, static_cast<tagValueEnum>(scaling));
    if (percentage >= 0)
        settings.SetIntegerValue(FEAT_SCALE_PERCENTAGE, percentage);
    if (anchor != VAL_UNSPECIFIED)
        settings.SetOptionValue(FEAT_SCALE_ANCHOR, static_cast<tagValueEnum>(anchor));
    return settings;
}

std::string InitCall(const std::string& operands)
{
    return "%TLVFitToPageInit\r\n/TlvNgFtpInit where {pop " + operands + " TlvNgFtpInit} if\r\n";
}

TEST_F(FitToPage, TheProcedureSetAndItsCalls)
{
    const Written written = Write(Scaling(612, 792, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_CENTER));
    EXPECT_EQ(written.procSet.rfind("%%BeginResource: procset TlvNg_Win_PSftp 4.3\n", 0), 0u);
    EXPECT_EQ(written.procSet.substr(written.procSet.size() - 14), "%%EndResource\n");
    EXPECT_EQ(written.init, InitCall("612 792 0 0 0 0 0 false false false -1 5"));
    EXPECT_EQ(written.page, "%%TLVFitToPage\r\n/TlvNgFtpPage where {pop TlvNgFtpPage} if\r\n");
    std::int32_t sent = 0;
    EXPECT_TRUE(bed_.Pdev().GetDwordProperty(PDEVPROP_FIT_TO_PAGE, sent));
    EXPECT_EQ(sent, 1);
}

TEST_F(FitToPage, InitialisationOperands)
{
    struct Case {
        const char* name;
        AttributeBytesIndexedList settings;
        Answers answers;
        const char* operands;
    };
    const Case cases[] = {
        {"75 % at the centre",
         Scaling(595, 842, VAL_SCALING_PERCENT, 75, VAL_ANCHOR_CENTER),
         {},
         "595 842 0 0 0 0 0 false false false 75 5"},
        {"no scaling: 100 %",
         Scaling(612, 792, VAL_SCALING_NONE, -1, VAL_ANCHOR_TOP_LEFT),
         {},
         "612 792 0 0 0 0 0 false false false 100 1"},
        {"a percentage without its number scales to fit",
         Scaling(612, 792, VAL_SCALING_PERCENT, -1, VAL_ANCHOR_TOP_LEFT),
         {},
         "612 792 0 0 0 0 0 false false false -1 1"},
        {"no output paper keeps the application's",
         Scaling(0, 0, VAL_SCALING_PERCENT, 50, VAL_UNSPECIFIED),
         {},
         "-1 -1 0 0 0 0 0 false false false 50 1"},
        {"landscape, no anchor",
         Scaling(0, 0, VAL_UNSPECIFIED, -1, VAL_UNSPECIFIED),
         {true, VAL_ORIENTATION_LANDSCAPE, false},
         "-1 -1 0 0 0 0 0 false false false -1 7"},
        {"portrait top right",
         Scaling(612, 792, VAL_UNSPECIFIED, -1, VAL_ANCHOR_TOP_RIGHT),
         {},
         "612 792 0 0 0 0 0 false false false -1 3"},
        {"landscape top right",
         Scaling(612, 792, VAL_UNSPECIFIED, -1, VAL_ANCHOR_TOP_RIGHT),
         {true, VAL_ORIENTATION_LANDSCAPE, false},
         "612 792 0 0 0 0 0 false false false -1 1"},
        {"landscape bottom centre",
         Scaling(612, 792, VAL_UNSPECIFIED, -1, VAL_ANCHOR_BOTTOM_CENTER),
         {true, VAL_ORIENTATION_LANDSCAPE, false},
         "612 792 0 0 0 0 0 false false false -1 6"},
        {"portrait middle left",
         Scaling(612, 792, VAL_UNSPECIFIED, -1, VAL_ANCHOR_MIDDLE_LEFT),
         {},
         "612 792 0 0 0 0 0 false false false -1 4"},
        {"a custom output paper",
         Scaling(300, 400, VAL_UNSPECIFIED, -1, VAL_ANCHOR_BOTTOM_RIGHT),
         {true, VAL_ORIENTATION_PORTRAIT, true},
         "300 400 1 0 0 0 0 false false false -1 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers = c.answers;
        bed_.Pdev().ClearProperties();
        EXPECT_EQ(Write(c.settings).init, InitCall(c.operands));
    }

    // A4 in millimetres: 595.28 by 841.89 points.
    AttributeBytesIndexedList a4;
    AttributeBytesIndexedList media;
    media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(210, Dimension::Millimeter),
                             Dimension(297, Dimension::Millimeter));
    AttributeBytesIndexedList outputPaper;
    outputPaper.SetCollection(FEAT_MEDIA, media);
    a4.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    bed_.Pdev().ClearProperties();
    answers = {};
    EXPECT_EQ(Write(a4).init, InitCall("595 842 0 0 0 0 0 false false false -1 1"));
}

TEST_F(FitToPage, NothingWithoutItsTurn)
{
    // A pass-through job: no procedure set and then no calls either.
    bed_.Pdev().SetProperty(PDEVPROP_PASS_THROUGH, ByteBuffer::createFromLongValue(1));
    Written written = Write(Scaling(612, 792, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_CENTER));
    EXPECT_EQ(written.procSet + written.init + written.page, "");
    EXPECT_FALSE(bed_.Pdev().HasProperty(PDEVPROP_FIT_TO_PAGE));

    // A job the page rules do not scale.
    bed_.Pdev().ClearProperties();
    answers.active = false;
    written = Write(Scaling(612, 792, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_CENTER));
    EXPECT_EQ(written.procSet + written.init + written.page, "");

    // A module without the resource: the calls still go out (the printer skips them).
    bed_.Pdev().ClearProperties();
    answers.active = true;
    written =
        Write(Scaling(612, 792, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_CENTER), GetModuleHandleW(u"kernel32.dll"));
    EXPECT_EQ(written.procSet, "");
    EXPECT_EQ(written.init, InitCall("612 792 0 0 0 0 0 false false false -1 5"));
    EXPECT_NE(written.page, "");
    const printer::RunResult run = printer::RunStream(JobAround(written.init, written.page));
    EXPECT_TRUE(run.Clean() && run.pages == 1) << run.Describe();
}

// The core's document as it writes it around the three texts: an A4 page size request in the
// set-up, then pages in 600-dpi coordinates, each in its own save, filled edge to edge.
std::string Document(const std::string& procSet, const std::string& init, const std::string& page, int pages,
                     const std::string& secondPageSize = "")
{
    std::string stream = "%!PS-Adobe-3.0\n" + host::coreps::Prolog() + procSet + init +
                         "featurebegin{\n<</PageSize [595 842] /ImagingBBox null>> setpagedevice\n}featurecleanup\n";
    for (int i = 0; i < pages; ++i) {
        if (i == 1 && !secondPageSize.empty())
            stream += "featurebegin{\n<</PageSize [" + secondPageSize + "]>> setpagedevice\n}featurecleanup\n";
        stream += "/pagesave save def\n0 842 translate 72 600 div 72 600 div neg scale\n" + page +
                  "0 0 4958 7016 rectfill\nshowpage\npagesave restore\n";
    }
    return stream;
}

TEST_F(FitToPage, PagesAreScaledToThePaperAndPlacedAtTheAnchor)
{
    struct Case {
        const char* name;
        AttributeBytesIndexedList settings;
        printer::Box box;
    };
    // A4 (595 x 842) onto letter (612 x 792): the scale is 792 / 842, the page 559.6 wide.
    const Case cases[] = {
        {"top left", Scaling(612, 792, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_TOP_LEFT), {0, 0, 559.6, 792}},
        {"centre", Scaling(612, 792, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_CENTER), {26.2, 0, 585.8, 792}},
        {"bottom right", Scaling(612, 792, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_BOTTOM_RIGHT), {52.4, 0, 612, 792}},
        {"50 % at the top left", Scaling(612, 792, VAL_SCALING_PERCENT, 50, VAL_ANCHOR_TOP_LEFT), {0, 371, 297.5, 792}},
        {"50 % at the bottom centre",
         Scaling(612, 792, VAL_SCALING_PERCENT, 50, VAL_ANCHOR_BOTTOM_CENTER),
         {157.3, 0, 454.8, 421}},
        {"A4 onto A3 grows", Scaling(842, 1191, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_TOP_LEFT), {0, 0, 842, 1190.8}},
    };
    printer::RunOptions options;
    options.device = "bbox";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bed_.Pdev().ClearProperties();
        const Written written = Write(c.settings);
        const printer::RunResult run =
            printer::RunStream(Document(written.procSet, written.init, written.page, 2), options);
        EXPECT_TRUE(run.Clean()) << run.Describe();
        ASSERT_EQ(run.boxes.size(), 2u) << run.Describe();
        for (const printer::Box& box : run.boxes) {
            EXPECT_NEAR(box.left, c.box.left, 0.5);
            EXPECT_NEAR(box.bottom, c.box.bottom, 0.5);
            EXPECT_NEAR(box.right, c.box.right, 0.5);
            EXPECT_NEAR(box.top, c.box.top, 0.5);
        }
    }
}

TEST_F(FitToPage, LaterRequestsChangeTheSizeScaledFromNotThePaper)
{
    printer::RunOptions options;
    options.device = "bbox";
    const Written written = Write(Scaling(612, 792, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_TOP_LEFT));
    // Page 2 asks for letter itself: the paper stays, and the page (drawn as before) is not scaled.
    const printer::RunResult run = printer::RunStream(
        Document(written.procSet, written.init, written.page, 2, "612 792") + "currentpagedevice /PageSize get ==\n",
        options);
    EXPECT_TRUE(run.Clean()) << run.Describe();
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_NEAR(run.boxes[0].right, 559.6, 0.5);
    EXPECT_NEAR(run.boxes[1].right, 595, 0.5);
    EXPECT_NEAR(run.boxes[1].top, 792, 0.5);
    EXPECT_NE(run.output.find("[612 792]"), std::string::npos) << run.output;
}

TEST_F(FitToPage, WithoutOutputPaperThePageKeepsItsSize)
{
    const Written written = Write(Scaling(0, 0, VAL_SCALING_PERCENT, 50, VAL_ANCHOR_TOP_LEFT));
    printer::RunOptions options;
    options.device = "bbox";
    const printer::RunResult run = printer::RunStream(
        Document(written.procSet, written.init, written.page, 1) + "currentpagedevice /PageSize get ==\n", options);
    EXPECT_TRUE(run.Clean()) << run.Describe();
    EXPECT_NE(run.output.find("(Manually scaling w/o changing paper size - dict left unchanged.)"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("[595 842]"), std::string::npos) << run.output;
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NEAR(run.boxes[0].right, 297.5, 0.5);
    EXPECT_NEAR(run.boxes[0].bottom, 421, 0.5);
    EXPECT_NEAR(run.boxes[0].top, 842, 0.5);
}

TEST_F(FitToPage, TheOutputPaperIsAskedForAsCustomOrNot)
{
    for (const bool custom : {true, false}) {
        SCOPED_TRACE(custom);
        bed_.Pdev().ClearProperties();
        answers.custom = custom;
        const Written written = Write(Scaling(300, 400, VAL_SCALING_FIT_TO_PAGE, -1, VAL_ANCHOR_TOP_LEFT));
        const printer::RunResult run =
            printer::RunStream(Document(written.procSet, written.init, written.page, 1) +
                               "currentpagedevice dup /PageSize get == /CustomPageSize get ==\n");
        EXPECT_TRUE(run.Clean()) << run.Describe();
        EXPECT_EQ(run.output, custom ? "[300 400]\ntrue\n" : "[300 400]\nfalse\n");
    }
}

}  // namespace
