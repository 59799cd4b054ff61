// Jobs that shape their pages: several pages per sheet with the plug-in's N-up patch, a booklet,
// a watermark the client hands over by escape, and client job data; each printed through the
// plug-in and run by the printer harness.
#include "JobSupport.h"

#include "printer/Expect.h"

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The example whose core lays out pages per sheet.
const std::string kPrinter = "family-8430-page-device";

int Count(const std::string& stream, const std::string& text)
{
    int count = 0;
    for (std::size_t at = stream.find(text); at != std::string::npos; at = stream.find(text, at + 1))
        ++count;
    return count;
}

class ShapedJob : public ::testing::Test {
protected:
    std::unique_ptr<job::Printed> Print(const std::string& settings, int pages,
                                        std::function<void(host::DeviceContext&, int)> beforePage = {},
                                        std::shared_ptr<const host::DocumentSource> document = {})
    {
        job::Job job;
        job.definition = job::ExampleFolder(kPrinter);
        job.settings = settings;
        job.document = document ? document : std::make_shared<host::SampleDocument>(pages);
        job.beforePage = std::move(beforePage);
        auto printed = job::PrintThroughPlugin(job, state_.Folder().Path());
        EXPECT_FALSE(printed->result.aborted) << printed->result.abortReason;
        return printed;
    }
    job::StateFolder state_;
};

TEST_F(ShapedJob, SeveralPagesPerSheetPrintOnFewerSheetsWithTheNupPatch)
{
    struct Case {
        const char* name;
        std::string settings;
        int pages;
        int sheets;
        std::string patch;
    };
    const std::string disable = "%TLV Disable Nup Borders\r\n/framenup false def\r\n";
    // The largest of the printer's margins for the paper: 13 points in its margin table.
    const std::string margin = "%TLV Nup Margin Patch\r\n/papermarg_nup 13 def\r\n";
    const Case cases[] = {
        {"2-up", "FEAT_PAGES_PER_SHEET = VAL_NUP_2\n", 5, 3, disable},
        {"4-up", "FEAT_PAGES_PER_SHEET = VAL_NUP_4\n", 8, 2, disable},
        {"6-up with borders", "FEAT_PAGES_PER_SHEET = VAL_NUP_6\nFEAT_PAGE_BORDERS = VAL_NUP_BORDER_ON\n", 7, 2, margin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto printed = Print(c.settings, c.pages);
        EXPECT_EQ(printed->result.pages, c.pages);
        EXPECT_PRINTS(printed->stream, c.sheets);
        // The patch comes at the end of the job set-up, after the core's N-up code it changes.
        const auto order = job::InOrder(printed->stream, {"procset Pscript_Win_Nup", c.patch, "%%EndSetup"});
        EXPECT_NE(order.back(), std::string::npos);
        EXPECT_EQ(Count(printed->stream, "%TLV"), 1);
    }
    const auto single = Print("FEAT_PAGES_PER_SHEET = VAL_NUP_1\n", 2);
    EXPECT_PRINTS(single->stream, 2);
    EXPECT_EQ(Count(single->stream, "Nup"), 0) << "1-up has neither the core's N-up nor a patch";
}

TEST_F(ShapedJob, ABookletJobIsMarkedForTheBookletAndWritesNoNupPatch)
{
    std::optional<std::vector<std::uint8_t>> mode;
    const auto printed = Print("FEAT_BOOKLET = true\n", 4, [&](host::DeviceContext& dc, int page) {
        if (page == 2)
            mode = dc.GetProperty(8);
    });
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(*mode, (std::vector<std::uint8_t>{1, 0, 0, 0})) << "booklet mode 1: the plug-in imposes it";
    // Imposed: four pages on the two sides of one sheet, with neither the core's N-up nor a patch.
    EXPECT_TRUE(printed->result.diverted);
    EXPECT_PRINTS(printed->stream, 2);
    EXPECT_EQ(Count(printed->stream, "Pscript_Win_Nup"), 0);
    EXPECT_EQ(Count(printed->stream, "%TLV Nup Margin Patch") + Count(printed->stream, "%TLV Disable Nup Borders"), 0);
}

TEST_F(ShapedJob, AWatermarkIsDrawnOnItsPagesWhateverItsText)
{
    struct Case {
        const char* name;
        std::string settings;
        int pages;
        int drawn;
    };
    const Case cases[] = {
        {"every page", "WATERMARK = Draft\n", 3, 3},
        {"first page only", "WATERMARK = Draft\nWATERMARK_PAGES = first\n", 3, 1},
        {"parentheses, a backslash and non-Latin text",
         "WATERMARK = \"Draft (v2) \\\\ ) ( caf\xC3\xA9 \xCE\x9A\xCF\x81\xCF\x85\xCF\x86\xCF\x8C \xE7\xA7\x98\"\n", 2, 2},
        {"with 4-up", "WATERMARK = Draft\nFEAT_PAGES_PER_SHEET = VAL_NUP_4\n", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto printed = Print(c.settings, c.pages);
        const int sheets = c.name == std::string("with 4-up") ? 2 : c.pages;
        EXPECT_PRINTS(printed->stream, sheets);
        // The set-up part once, each page part after the parity word the plug-in puts before it.
        EXPECT_EQ(Count(printed->stream, "/TLVWatermark {"), 1);
        EXPECT_EQ(Count(printed->stream, "true TLVWatermark\r\n") + Count(printed->stream, "false TLVWatermark\r\n"),
                  c.drawn);
        EXPECT_EQ(Count(printed->stream, "userdict /TLVWatermark undef"), 1);
    }
}

TEST_F(ShapedJob, EachWatermarkLandsInsideItsPage)
{
    // Blank pages: what the bbox device finds is the watermark alone.
    const auto blank = std::make_shared<host::PageListDocument>(u"Blank", std::vector<host::Page>(3));
    const auto printed = Print("WATERMARK = \"Confidential (internal)\"\n", 3, {}, blank);
    printer::RunOptions options;
    options.device = "bbox";
    const printer::RunResult run = printer::RunStream(printed->stream, options);
    ASSERT_TRUE(run.Clean()) << run.Describe();
    ASSERT_EQ(run.boxes.size(), 3u);
    for (const printer::Box& box : run.boxes) {
        EXPECT_GT(box.right - box.left, 200) << "the watermark spans the page";
        EXPECT_GT(box.top - box.bottom, 200);
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.bottom, 0);
        EXPECT_LE(box.right, 612);
        EXPECT_LE(box.top, 792);
    }
    // Without it the pages are empty.
    const auto bare = Print("", 3, {}, blank);
    const printer::RunResult empty = printer::RunStream(bare->stream, options);
    ASSERT_TRUE(empty.Clean()) << empty.Describe();
    for (const printer::Box& box : empty.boxes)
        EXPECT_LE(box.right - box.left, 0);
}

TEST_F(ShapedJob, ClientJobDataBecomesTheJobsPropertiesAtItsFirstPage)
{
    std::optional<std::vector<std::uint8_t>> name, type, jobId, before;
    DWORD spoolerJob = 0;
    const auto printed = Print("CLIENT_JOB_DATA = \"S45=J. Smith;L15=2;L16=999;S6=/tmp/elsewhere\"\n", 2,
                               [&](host::DeviceContext& dc, int page) {
                                   if (page == 1)
                                       before = dc.GetProperty(15);
                                   if (page == 2) {
                                       name = dc.GetProperty(45);
                                       type = dc.GetProperty(15);
                                       jobId = dc.GetProperty(16);
                                   }
                               });
    spoolerJob = printed->result.jobId;
    EXPECT_FALSE(before.has_value()) << "nothing before the first page";
    ASSERT_TRUE(name && type && jobId);
    EXPECT_EQ(*name, ByteBuffer::createFromStringValue(CXString(u"J. Smith")).bytes());
    EXPECT_EQ(*type, (std::vector<std::uint8_t>{2, 0, 0, 0}));
    EXPECT_NE(*jobId, (std::vector<std::uint8_t>{0xE7, 3, 0, 0})) << "the driver's own job id stays";
    EXPECT_EQ((*jobId)[0], static_cast<std::uint8_t>(spoolerJob));
    EXPECT_EQ(printed->stream.find("/tmp/elsewhere"), std::string::npos);
    EXPECT_PRINTS(printed->stream, 2);
}

}  // namespace

namespace {

// One rendered sheet: grey levels at 18 dots per inch, top row first.
struct Sheet {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey;
    // The darkest pixel of the rectangle (fractions of the sheet, from the top left).
    int Darkest(double left, double top, double right, double bottom) const
    {
        int darkest = 255;
        for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); ++y)
            for (int x = static_cast<int>(left * width); x < static_cast<int>(right * width); ++x)
                darkest = std::min<int>(darkest, grey.at(static_cast<std::size_t>(y * width + x)));
        return darkest;
    }
};

// The first sheet of the stream, rendered by the harness's Ghostscript as portable grey map.
Sheet RenderFirstSheet(const std::string& stream, const fs::path& folder)
{
    const fs::path file = folder / "sheet.pgm";
    printer::RunOptions options;
    options.device = "pgmraw";
    options.arguments = {"-r18", "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + file.string()};
    const printer::RunResult run = printer::RunStream(stream, options);
    EXPECT_TRUE(run.Clean()) << run.Describe();
    std::ifstream in(file, std::ios::binary);
    // The header's four fields, with Ghostscript's comment lines among them.
    const auto field = [&in] {
        std::string token;
        while (in >> token && token[0] == '#')
            in.ignore(1 << 16, '\n');
        return token;
    };
    Sheet sheet;
    const std::string magic = field();
    sheet.width = std::atoi(field().c_str());
    sheet.height = std::atoi(field().c_str());
    field();
    in.get();
    sheet.grey.resize(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height));
    in.read(reinterpret_cast<char*>(sheet.grey.data()), static_cast<std::streamsize>(sheet.grey.size()));
    EXPECT_EQ(magic, "P5");
    return sheet;
}

TEST_F(ShapedJob, FourPagesFillTheFourQuartersOfTheSheetAndTheWatermarkCrossesIt)
{
    // The sample page draws its marks in its upper half; four of them fill each quarter's upper half.
    const auto nup = Print("FEAT_PAGES_PER_SHEET = VAL_NUP_4\n", 4);
    const Sheet sheet = RenderFirstSheet(nup->stream, state_.Folder().Path());
    ASSERT_GT(sheet.width, 0);
    EXPECT_LT(sheet.Darkest(0.0, 0.0, 0.5, 0.25), 128) << "page 1, top left";
    EXPECT_LT(sheet.Darkest(0.5, 0.0, 1.0, 0.25), 128) << "page 2, top right";
    EXPECT_LT(sheet.Darkest(0.0, 0.5, 0.5, 0.75), 128) << "page 3, bottom left";
    EXPECT_LT(sheet.Darkest(0.5, 0.5, 1.0, 0.75), 128) << "page 4, bottom right";
    const auto single = Print("", 1);
    const Sheet one = RenderFirstSheet(single->stream, state_.Folder().Path());
    EXPECT_GT(one.Darkest(0.0, 0.75, 1.0, 1.0), 250) << "one page leaves the sheet's lower quarter blank";

    // A watermark on a blank page: light grey across the middle, nothing in the corners it avoids.
    const auto blank = std::make_shared<host::PageListDocument>(u"Blank", std::vector<host::Page>(1));
    const auto marked = Print("WATERMARK = \"Confidential (internal)\"\n", 1, {}, blank);
    const Sheet page = RenderFirstSheet(marked->stream, state_.Folder().Path());
    const int middle = page.Darkest(0.4, 0.4, 0.6, 0.6);
    EXPECT_LT(middle, 240);
    EXPECT_GT(middle, 150) << "light, not black";
    EXPECT_GT(page.Darkest(0.75, 0.75, 1.0, 1.0), 250) << "the lower right corner stays blank";
}

}  // namespace
