// The shared code in a whole document of the example page-device printer, played through
// RenPs::Command at every injection point: the job patch and the driver's comments among the header
// comments, the fit-to-page procedure set at the prolog, its initialisation at the set-up and its
// page call at the end of each page's set-up, the rotation at each page's set-up; the document
// prints cleanly and each page is turned and scaled onto the output paper.
#include "GeneratorTestBed.h"

#include "renps/insertion/FitToPage.h"

#include "printer/Expect.h"
#include "printer/Printer.h"

#include <gtest/gtest.h>

#include <string>

using namespace DataModelIds;

namespace {

bool Active(HANDLE, XDevmode&, XOemPdev&)
{
    return true;
}
std::int32_t Portrait(XDevmode&, MsFeatureManager&)
{
    return VAL_ORIENTATION_PORTRAIT;
}
bool NotCustom(HANDLE, XDevmode&)
{
    return false;
}
const FitToPageQuestions kScaled = {&Active, &Portrait, &NotCustom};

// The positions of every occurrence.
std::vector<std::size_t> Find(const std::string& stream, const std::string& text)
{
    std::vector<std::size_t> at;
    for (std::size_t p = stream.find(text); p != std::string::npos; p = stream.find(text, p + 1))
        at.push_back(p);
    return at;
}

TEST(SharedCodeInAJob, AtTheirInjectionPoints)
{
    SetFitToPageQuestions(&kScaled);
    GeneratorTestBed bed;
    bed.InstallExample("family-8430-page-device");

    AttributeBytesIndexedList settings;
    AttributeBytesIndexedList media;
    media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(612, Dimension::Point), Dimension(792, Dimension::Point));
    AttributeBytesIndexedList outputPaper;
    outputPaper.SetCollection(FEAT_MEDIA, media);
    settings.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    settings.SetOptionValue(FEAT_SCALING, VAL_SCALING_FIT_TO_PAGE);
    settings.SetOptionValue(FEAT_SCALE_ANCHOR, VAL_ANCHOR_CENTER);
    bed.SetSettings(settings);

    // The generator queues the job patch and the driver's comments; the turn is asked for here, as
    // the rotation rules would for a turned page.
    bed.Generate(CXString(u"user"), nullptr, [&](TPSInsertionCode& code) {
        std::unique_ptr<XDevmode> reader = bed.Reader();
        std::unique_ptr<MsFeatureManager> features = bed.Accessor(*reader);
        PdlInsertion rotation;
        code.AddRotate180Code(*reader, rotation, bed.Queue(), *features, Dimension(595, Dimension::Point),
                              Dimension(842, Dimension::Point), true);
    });
    const std::string stream = bed.PlayDocument(2);
    SetFitToPageQuestions(nullptr);

    const std::size_t endComments = stream.find("%%EndComments");
    const std::size_t prolog = stream.find("%%BeginProlog\r\n");
    const std::size_t setup = stream.find("%%BeginSetup\r\n");
    ASSERT_NE(endComments, std::string::npos);
    const std::size_t patch = stream.find("[{\n%%BeginFeature: *JobPatchFile 1");
    EXPECT_LT(stream.find("%%LanguageLevel: 2"), patch);
    EXPECT_LT(patch, endComments);
    EXPECT_LT(stream.find("%%DriverName: "), endComments);
    EXPECT_EQ(stream.find("%%BeginResource: procset TlvNg_Win_PSftp 4.3"), prolog + 15);
    EXPECT_EQ(stream.find("%TLVFitToPageInit\r\n/TlvNgFtpInit where {pop 612 792 0 0 0 0 0 false false false -1 5"),
              setup + 14);

    const std::vector<std::size_t> pageSetups = Find(stream, "%%BeginPageSetup\r\n");
    const std::vector<std::size_t> pageEnds = Find(stream, "%%EndPageSetup\r\n");
    const std::vector<std::size_t> rotations = Find(stream, "\n%TlvRotate180 (ON)\n");
    const std::vector<std::size_t> colour = Find(stream, "%Tlv ICMM=");
    const std::vector<std::size_t> pageCalls = Find(stream, "%%TLVFitToPage\r\n/TlvNgFtpPage where");
    ASSERT_EQ(pageSetups.size(), 2u);
    ASSERT_EQ(rotations.size(), 2u);
    ASSERT_EQ(colour.size(), 2u);
    ASSERT_EQ(pageCalls.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(rotations[i], pageSetups[i]);
        EXPECT_LT(rotations[i], stream.find("/pagesave save def", pageSetups[i]));
        EXPECT_GT(colour[i], pageSetups[i]);
        EXPECT_LT(pageCalls[i], pageEnds[i]);
        EXPECT_GT(pageCalls[i], stream.find("/pagesave save def", pageSetups[i]));
    }

    EXPECT_PRINTS(stream, 2);
    printer::RunOptions options;
    options.device = "bbox";
    const printer::RunResult run = printer::RunStream(stream, options);
    ASSERT_EQ(run.boxes.size(), 2u) << run.Describe();
    for (const printer::Box& box : run.boxes) {
        // A4 turned about its centre, then scaled by 792 / 842 onto letter and centred across it.
        EXPECT_NEAR(box.right - box.left, 559.6, 1.5);
        EXPECT_NEAR(box.top - box.bottom, 792, 1);
        EXPECT_NEAR(box.left, 26.2 - 1, 1);
    }
}

}  // namespace
