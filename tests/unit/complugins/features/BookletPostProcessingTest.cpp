// The booklet post-processing of a finished spool file: the engine's record gathered from the job,
// and the imposed file taking the spool file's place, or the spool file kept as it was.
#include "DscSample.h"
#include "FeatureTestSupport.h"
#include "ReportCollector.h"
#include "TestFiles.h"
#include "TestPrinter.h"

#include "features/TalvoPsBookletVerticalFeature.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Utf16.h"
#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace DataModelIds;
namespace fs = std::filesystem;

namespace {

constexpr char kEndOfJob[] = "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A DSC job of that many pages, as the core driver spools it.
std::string Pages(int pages)
{
    dscsample::Shape shape;
    shape.pages = pages;
    return dscsample::Job(shape);
}

struct Options {
    std::optional<tagValueEnum> margins = VAL_MARGINS_NONE;
    std::optional<std::int32_t> gutter;
    std::optional<std::int32_t> creep;
    std::optional<tagValueEnum> gutterMode;
    std::optional<tagValueEnum> borders;
    std::optional<tagValueEnum> paperCheck;
};

DevmodeImage Job(const Options& o)
{
    AttributeBytesIndexedList list;
    if (o.margins)
        list.SetOptionValue(AttributeBytesFeatureId(FeatureId(FEAT_BOOKLET_MARGINS)), *o.margins);
    if (o.gutter)
        list.SetIntegerValue(FEAT_GUTTER_WIDTH, *o.gutter);
    if (o.creep)
        list.SetIntegerValue(FEAT_BOOKLET_CREEP, *o.creep);
    if (o.gutterMode)
        list.SetOptionValue(AttributeBytesFeatureId(FeatureId(FEAT_GUTTER_MODE)), *o.gutterMode);
    if (o.borders)
        list.SetOptionValue(AttributeBytesFeatureId(FeatureId(FEAT_PAGE_BORDERS)), *o.borders);
    if (o.paperCheck)
        list.SetOptionValue(AttributeBytesFeatureId(FeatureId(FEAT_ROTATION_PAPER_CHECK)), *o.paperCheck);
    return featuretest::JobDevmode(list);
}

// A booklet job of the test printer: its PDEV, DEVMODE and spool file.
class BookletPostProcessing : public ::testing::Test {
protected:
    void SetUp() override
    {
        devmode_ = Job(Options{});
        Attach();
        pdev_.SetDwordProperty(PDEVPROP_BOOKLET_MODE, 1);
        pdev_.SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"Report"));
    }
    void Attach()
    {
        devobj_ = DEVOBJ{};
        devobj_.hPrinter = printer_.Handle();
        devobj_.pdevOEM = &pdev_;
        devobj_.pPublicDM = devmode_.Get();
    }
    BookletJobParameters Record(const BookletPaperKinds& kinds = {})
    {
        XDevmode settings(devmode_.Get(), devmode_.Size(), false);
        return TalvoPsBookletVerticalFeature::BuildBookletJobParameters(nullptr, &devobj_, pdev_, settings, kinds);
    }
    fs::path Spool(const std::string& content)
    {
        const fs::path path = folder_.Path() / "1.prn";
        WriteFile(path, content);
        return path;
    }
    static CXString Windows(const fs::path& path)
    {
        return CXString(platform::ToUtf16(platform::WindowsPath(path.string())));
    }
    HRESULT Process(const fs::path& spool)
    {
        return TalvoPsBookletVerticalFeature(GetModuleHandleW(nullptr))
            .ProcessSpoolFile(nullptr, &devobj_, Windows(spool), BookletPaperKinds{});
    }
    // The files of the spool folder.
    std::size_t FileCount() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()));
    }

    testfiles::TestPrinter printer_;
    testfiles::TempFolder folder_{"renps-booklet-post"};
    testfiles::ReportCollector reports_;
    DevmodeImage devmode_;
    XOemPdev pdev_;
    DEVOBJ devobj_{};
};

TEST_F(BookletPostProcessing, TheRecordCarriesTheJobsValues)
{
    devmode_.Get()->dmDuplex = 2;
    devmode_.Get()->dmPaperWidth = 2159;
    devmode_.Get()->dmPaperLength = 2794;
    devmode_.Get()->dmCopies = 2;
    BookletPaperKinds kinds;
    kinds.devmodePaperCustom = true;
    const BookletJobParameters job = Record(kinds);
    EXPECT_EQ(job.procSetResourceId, 106);
    EXPECT_EQ(job.documentName, u"Report");
    EXPECT_EQ(job.duplex, 2);
    EXPECT_EQ(job.booklet, 1);
    EXPECT_EQ(job.twoUpOnly, 0);
    EXPECT_EQ(job.copies, 2);
    EXPECT_EQ(job.collate, 0);
    EXPECT_EQ(job.paperFromDevmode, 1);
    EXPECT_EQ(job.paperWidth, 612);
    EXPECT_EQ(job.paperLength, 792);
    EXPECT_EQ(job.customSize, 1);
    EXPECT_EQ(job.horizontalMargin, 0);
    EXPECT_EQ(job.verticalMargin, 0);
    EXPECT_EQ(job.gutter, 0) << "twice the vertical margin";
    EXPECT_EQ(job.creepPerSheet, 0);
    EXPECT_EQ(job.rotate180, 1) << "property 20 absent";
    EXPECT_EQ(job.pageletsPerPage, 2);
    EXPECT_EQ(job.pageOrder, 1);
    EXPECT_EQ(job.followNestedJob, 1);
    EXPECT_EQ(job.twoUpSignature, 1);
    EXPECT_EQ(job.twoUpPageThreshold, 0);
    EXPECT_EQ(job.repeatForCopies, 0) << "no product asks for it";
    EXPECT_EQ(job.mirroredOrder, 0);

    Options given;
    given.gutter = 8467;
    given.creep = 353;
    given.gutterMode = VAL_GUTTER_MODE_ON;
    given.borders = VAL_NUP_BORDER_ON;
    given.paperCheck = VAL_ROTATION_PAPER_CHECK_ON;
    devmode_ = Job(given);
    Attach();
    pdev_.SetDwordProperty(PDEVPROP_BOOKLET_ROTATE_PAGES, 1);
    const BookletJobParameters options = Record();
    EXPECT_EQ(options.gutter, 24) << "8.467 mm";
    EXPECT_EQ(options.creepPerSheet, 10) << "0.353 mm in tenths of a point";
    EXPECT_EQ(options.invertRotations, 1);
    EXPECT_EQ(options.borderStyle, 2);
    EXPECT_EQ(options.mirroredOrder, 1);
    EXPECT_EQ(options.rotate180, 0);
}

TEST_F(BookletPostProcessing, WhileTheDriverCollatesTheCopiesAreTheJobsOwn)
{
    // The core was left one copy; the repetition of the sheets needs the job's three.
    PageSequenceState& sequence = pdev_.GetPageSequenceState();
    sequence.SetCollationSupport(VAL_UNSPECIFIED, VAL_DRIVER_COLLATION_SUPPORTED, VAL_UNSPECIFIED);
    sequence.SetCopies(3);
    sequence.SetCollate(VAL_COLLATED);
    ASSERT_TRUE(sequence.IsInEffect());
    devmode_.Get()->dmCopies = 1;
    EXPECT_EQ(Record().copies, 3);
}

TEST_F(BookletPostProcessing, ATwoUpJobTakesItsSignatureAndThreshold)
{
    struct Case {
        std::int32_t twoUp;
        short duplex;
        std::int32_t signature;
        std::int32_t threshold;
    };
    const Case cases[] = {{1, 1, 2, 2}, {1, 2, 2, 3}, {2, 1, 4, 3}, {2, 3, 4, 5}, {0, 2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.twoUp) + " duplex " + std::to_string(c.duplex));
        pdev_.SetDwordProperty(PDEVPROP_BOOKLET_MODE, c.twoUp == 0 ? 1 : 0);
        pdev_.SetDwordProperty(PDEVPROP_BOOKLET_TWO_UP, c.twoUp);
        devmode_.Get()->dmDuplex = c.duplex;
        const BookletJobParameters job = Record();
        EXPECT_EQ(job.twoUpOnly, c.twoUp != 0 ? 1 : 0);
        EXPECT_EQ(job.booklet, c.twoUp == 0 ? 1 : 0);
        EXPECT_EQ(job.twoUpSignature, c.signature);
        EXPECT_EQ(job.twoUpPageThreshold, c.threshold);
    }
}

TEST_F(BookletPostProcessing, AJobThatIsNoBookletIsLeftAlone)
{
    pdev_.SetDwordProperty(PDEVPROP_BOOKLET_MODE, 0);
    TalvoPsBookletVerticalFeature feature;
    EXPECT_FALSE(feature.IsBookletJob(pdev_));
    const std::string content = Pages(4);
    const fs::path spool = Spool(content);
    EXPECT_EQ(Process(spool), E_NOTIMPL);
    EXPECT_EQ(ReadFile(spool), content);
    pdev_.SetDwordProperty(PDEVPROP_BOOKLET_TWO_UP, 2);
    EXPECT_TRUE(feature.IsBookletJob(pdev_));
}

TEST_F(BookletPostProcessing, TheImposedFileTakesTheSpoolFilesPlace)
{
    const std::string content = Pages(5);
    const fs::path spool = Spool(content);
    EXPECT_EQ(Process(spool), S_OK) << reports_.Joined();
    const std::string imposed = ReadFile(spool);
    EXPECT_NE(imposed, content);
    EXPECT_NE(imposed.find("X3DBMi"), std::string::npos);
    EXPECT_EQ(Count(imposed, "%TestPage: "), 5);
    EXPECT_EQ(FileCount(), 1u) << "no temporary file is left";
    EXPECT_EQ(Count(imposed, kEndOfJob), Count(content, kEndOfJob)) << "the job's own end only";
    EXPECT_TRUE(reports_.All().empty()) << reports_.Joined();
}

TEST_F(BookletPostProcessing, AJobWithoutASpoolerJobIdEndsWithOneEndOfJob)
{
    pdev_.SetResetDc(true);
    const std::string content = Pages(2);
    const fs::path spool = Spool(content);
    EXPECT_EQ(Process(spool), S_OK) << reports_.Joined();
    const std::string imposed = ReadFile(spool);
    EXPECT_EQ(Count(imposed, kEndOfJob), Count(content, kEndOfJob) + 1);
    EXPECT_EQ(imposed.substr(imposed.size() - (sizeof kEndOfJob - 1)), kEndOfJob);
    EXPECT_FALSE(pdev_.IsResetDc());
}

TEST_F(BookletPostProcessing, AFailedImpositionKeepsTheSpoolFile)
{
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"no pages", Pages(0)},
        {"not PostScript", std::string("plain text\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports_.Clear();
        pdev_.SetResetDc(true);
        const fs::path spool = Spool(c.content);
        EXPECT_EQ(Process(spool), E_FAIL);
        EXPECT_EQ(ReadFile(spool), c.content);
        EXPECT_EQ(FileCount(), 1u) << "the imposition's own file is deleted";
        EXPECT_TRUE(pdev_.IsResetDc());
    }
    // A spool file that cannot be read is reported.
    reports_.Clear();
    EXPECT_EQ(Process(folder_.Path() / "absent.prn"), E_FAIL);
    EXPECT_FALSE(reports_.All().empty());
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(BookletPostProcessing, ASpoolFileThatCannotBeReplacedIsKeptAndReported)
{
    // Held open without delete sharing, the spool file cannot be replaced (a locked file): the job
    // must go out unimposed rather than vanish.
    const std::string content = Pages(4);
    const fs::path spool = Spool(content);
    const CXString path = Windows(spool);
    const HANDLE held =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Process(spool), E_FAIL);
    CloseHandle(held);
    EXPECT_EQ(ReadFile(spool), content);
    EXPECT_EQ(FileCount(), 1u);
    ASSERT_EQ(reports_.All().size(), 1u);
    EXPECT_NE(reports_.All()[0].find("cannot take its place"), std::string::npos) << reports_.Joined();
}

TEST_F(BookletPostProcessing, NoFailureLeavesTheCall)
{
    const std::string content = Pages(4);
    const fs::path spool = Spool(content);
    devobj_.pPublicDM = nullptr;
    EXPECT_EQ(Process(spool), E_FAIL);
    devobj_.pdevOEM = nullptr;
    EXPECT_EQ(Process(spool), E_FAIL);
    EXPECT_EQ(TalvoPsBookletVerticalFeature().ProcessSpoolFile(nullptr, nullptr, Windows(spool), {}), E_FAIL);
    EXPECT_EQ(ReadFile(spool), content);
    EXPECT_EQ(reports_.All().size(), 3u) << reports_.Joined();
}

}  // namespace
