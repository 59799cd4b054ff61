// Pass 1: where the pages and the trailer are, the page sizes, the separator and nested documents,
// and what is refused.
#include "BookletTestSupport.h"
#include "DscSample.h"

#include "booklet/BookletImposer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace booklettest;

struct Indexed {
    int result = 0;
    BookletJobParameters job;
    std::string input;

    // The input from a position on, to see what an entry points at.
    std::string At(std::size_t entry) const
    {
        return input.substr(static_cast<std::size_t>(job.pagePositions.at(entry)), 20);
    }
    std::int32_t Size(std::size_t entry) const { return job.pageSizes.at(entry); }
};

Indexed Index(const std::string& input, int followNestedJob = 1)
{
    const Workspace workspace;
    WriteFile(workspace.File("in.ps"), input);
    Indexed indexed;
    indexed.input = input;
    indexed.job = BookletJob(workspace.File("in.ps"), workspace.File("out.ps"));
    indexed.job.followNestedJob = followNestedJob;
    indexed.job.capacity = 100;
    indexed.job.pagePositions.assign(101, 0);
    indexed.job.pageSizes.assign(101, 0);
    indexed.result = IndexSpoolPages(indexed.job);
    return indexed;
}

constexpr std::int32_t Packed(int width, int height)
{
    return width * 65536 + height;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(IndexSpoolPagesTest, EachPageStartsRightAfterItsPageLineAndTheTrailerIsNoted)
{
    dscsample::Shape shape;
    shape.pages = 3;
    const Indexed indexed = Index(dscsample::Job(shape));
    ASSERT_EQ(indexed.result, 3);
    for (std::size_t page = 0; page < 3; ++page)
        EXPECT_EQ(indexed.At(page).substr(0, 16), "%%BeginPageSetup") << "page " << page + 1;
    EXPECT_EQ(indexed.At(3).substr(0, 5), "%%EOF");
}

TEST(IndexSpoolPagesTest, PageSizesComeFromTheSetupAndEachPagesSetupAndAreInherited)
{
    dscsample::Shape shape;
    shape.pages = 4;
    shape.setupPageSize = "595 842";
    shape.pageSizes = {{2, "842 595"}, {4, "612.5 1008.9"}};
    const Indexed indexed = Index(dscsample::Job(shape));
    ASSERT_EQ(indexed.result, 4);
    EXPECT_EQ(indexed.Size(0), Packed(595, 842));
    EXPECT_EQ(indexed.Size(1), Packed(842, 595));
    EXPECT_EQ(indexed.Size(2), Packed(842, 595)) << "page 3 has no size of its own";
    EXPECT_EQ(indexed.Size(3), Packed(612, 1008)) << "decimals are cut";
}

TEST(IndexSpoolPagesTest, ThePageSizeOfASetupIsTheLastWellFormedOne)
{
    struct Case {
        const char* name;
        std::string setup;
        std::int32_t packed;
    };
    const Case cases[] = {
        {"plain", "<< /PageSize [612 792] >> setpagedevice\r\n", Packed(612, 792)},
        {"no blanks", "<</PageSize[500 700]>>setpagedevice\r\n", Packed(500, 700)},
        {"the last pair wins", "<< /PageSize [612 792] >> setpagedevice\r\n<< /PageSize [595 842] >> setpagedevice\r\n",
         Packed(595, 842)},
        {"a tray's sizes are passed over",
         "<< /PageSize [595 842] >> setpagedevice\r\n%%BeginFeature: *XInputSlot Tray2\r\n"
         "<< /PageSize [100 100] >> setpagedevice\r\n%%EndFeature\r\n",
         Packed(595, 842)},
        {"a zero is no size", "<< /PageSize [0 792] >> setpagedevice\r\n", 0},
        {"one number is no size", "<< /PageSize [612] >> setpagedevice\r\n", 0},
        {"no closing bracket", "<< /PageSize [612 792 >> setpagedevice\r\n", 0},
        {"too large for 16 bits", "<< /PageSize [70000 792] >> setpagedevice\r\n", 0},
        {"negative", "<< /PageSize [-612 792] >> setpagedevice\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dscsample::Shape shape;
        shape.pages = 1;
        shape.setupPageSize.clear();
        const std::string job = Replace(dscsample::Job(shape), "%%EndSetup", c.setup + "%%EndSetup");
        const Indexed indexed = Index(job);
        ASSERT_EQ(indexed.result, 1);
        EXPECT_EQ(indexed.Size(0), c.packed);
    }
}

TEST(IndexSpoolPagesTest, TheTablesGrowWithThePages)
{
    dscsample::Shape shape;
    shape.pages = 250;
    const Indexed indexed = Index(dscsample::Job(shape));
    ASSERT_EQ(indexed.result, 250);
    EXPECT_GE(indexed.job.capacity, 250);
    EXPECT_EQ(indexed.At(249).substr(0, 16), "%%BeginPageSetup");
    EXPECT_EQ(indexed.At(250).substr(0, 5), "%%EOF");
}

TEST(IndexSpoolPagesTest, ASecondTrailerLeavesNoTrailerToRestartAt)
{
    dscsample::Shape shape;
    shape.trailers = 2;
    const Indexed indexed = Index(dscsample::Job(shape));
    ASSERT_EQ(indexed.result, 4);
    EXPECT_EQ(indexed.job.pagePositions.at(4), 0);
}

TEST(IndexSpoolPagesTest, TheSeparatorStartsTheIndexAfresh)
{
    // A separator page's job before it, with a page of its own: 39 lines.
    std::string before =
        "\x1b%-12345X@PJL JOB\r\n%!PS-Adobe-3.0\r\n%%BeginProlog\r\n%%EndProlog\r\n"
        "%%Page: 1 1\r\n%%BeginPageSetup\r\n%%EndPageSetup\r\nshowpage\r\n";
    while (std::count(before.begin(), before.end(), '\n') < 39)
        before += "% banner\r\n";
    dscsample::Shape job;
    job.pages = 3;
    job.pjl = false;
    const std::string input = before + "%!PS-Adobe-3.0 TLV Separator File End Job Begin\r\n" + dscsample::Job(job);
    const Indexed indexed = Index(input);
    EXPECT_EQ(indexed.result, 3);
    EXPECT_EQ(indexed.job.separatorLine, 40);
    EXPECT_GT(indexed.job.pagePositions.at(0), static_cast<std::int64_t>(before.size()));
}

// A one-page job whose page holds a nested document.
std::string OnePageHolding(const std::string& nested)
{
    dscsample::Shape outer;
    outer.pages = 1;
    outer.pageBody = [nested](int) {
        return "%%BeginDocument: nested.ps\r\n" + nested + "%%EndDocument\r\nshowpage\r\n";
    };
    return dscsample::Job(outer);
}

TEST(IndexSpoolPagesTest, ANestedJobInAOnePageJobTakesItsPlace)
{
    dscsample::Shape nested;
    nested.pages = 3;
    nested.pjl = false;
    const Indexed indexed = Index(OnePageHolding(dscsample::Job(nested)));
    EXPECT_EQ(indexed.result, 3);
    EXPECT_EQ(indexed.job.nestedJobReplaced, 1);
    EXPECT_EQ(indexed.Size(0), Packed(612, 792));

    const Indexed notFollowed = Index(OnePageHolding(dscsample::Job(nested)), 0);
    EXPECT_EQ(notFollowed.result, 1);
    EXPECT_EQ(notFollowed.job.nestedJobReplaced, 0);
}

TEST(IndexSpoolPagesTest, AnEmbeddedEpsIsAPictureNotANestedJob)
{
    const std::string eps =
        "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 100 100\r\n%%Pages: 1\r\n%%EndComments\r\n"
        "%%BeginProlog\r\n%%EndProlog\r\n%%Page: 1 1\r\n0 0 100 100 rectfill\r\n%%Trailer\r\n%%EOF\r\n";
    const Indexed indexed = Index(OnePageHolding(eps));
    EXPECT_EQ(indexed.result, 1);
    EXPECT_EQ(indexed.job.nestedJobReplaced, 0);
    EXPECT_EQ(indexed.At(1).substr(0, 5), "%%EOF") << "the outer trailer, not the picture's";
}

TEST(IndexSpoolPagesTest, ANestedJobsOwnPicturesDoNotHideItsLaterPages)
{
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 10 10\r\n%%EndComments\r\n%%EOF\r\n";
    dscsample::Shape nested;
    nested.pages = 3;
    nested.pjl = false;
    nested.pageBody = [eps](int page) {
        return page == 2 ? "%%BeginDocument: picture.eps\r\n" + eps + "%%EndDocument\r\nshowpage\r\n" : std::string();
    };
    const Indexed indexed = Index(OnePageHolding(dscsample::Job(nested)));
    EXPECT_EQ(indexed.job.nestedJobReplaced, 1);
    EXPECT_EQ(indexed.result, 3);
}

TEST(IndexSpoolPagesTest, WhatCannotBeIndexedIsRefused)
{
    dscsample::Shape shape;
    const std::string job = dscsample::Job(shape);
    struct Case {
        const char* name;
        std::string input;
        int result;
    };
    const Case cases[] = {
        {"the booklet procset is in the prolog already",
         Replace(job, "%%BeginProlog\r\n", "%%BeginProlog\r\n%%TLV X3DBMIncluded\r\n"),
         BookletCode::kIndexAlreadyImposed},
        {"the file ends inside the setup", job.substr(0, job.find("%%EndSetup")), BookletCode::kIndexSetupScanEnded},
        {"the file ends inside a page setup", job.substr(0, job.find("%%EndPageSetup")),
         BookletCode::kIndexPageSetupScanEnded},
        {"a page without a page setup",
         Replace(Replace(job, "%%Page: 2 2\r\n%%BeginPageSetup\r\n", "%%Page: 2 2\r\n"),
                 "/pagesave save def\r\n%%EndPageSetup\r\n%TestPage: 2", "/pagesave save def\r\n%TestPage: 2"),
         BookletCode::kIndexPageWithoutPageSetup},
        {"the file ends after a page line", job.substr(0, job.find("%%BeginPageSetup")),
         BookletCode::kIndexPageWithoutPageSetup},
        {"the file ends inside a nested job's setup on page 2",
         job.substr(0, job.find("%TestPage: 2")) + "%%BeginDocument: job.ps\r\n%!PS-Adobe-3.0\r\n%%BeginSetup\r\n",
         BookletCode::kIndexNestedSetupScanEnded},
        {"no pages", "%!PS-Adobe-3.0\r\n%%BeginProlog\r\n%%EndProlog\r\n1 2 add\r\n%%EOF\r\n", 0},
        {"pages but no prolog", "%!PS-Adobe-3.0\r\n%%Page: 1 1\r\n%%BeginPageSetup\r\n%%EndPageSetup\r\n", 0},
        {"not PostScript", "plain text\r\n%%Page: 1 1\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Index(c.input).result, c.result);
    }
}

TEST(IndexSpoolPagesTest, AMissingFileCannotBeOpened)
{
    const Workspace workspace;
    BookletJobParameters job = BookletJob(workspace.File("missing.ps"), workspace.File("out.ps"));
    job.capacity = 100;
    job.pagePositions.assign(101, 0);
    job.pageSizes.assign(101, 0);
    EXPECT_EQ(IndexSpoolPages(job), BookletCode::kIndexCannotOpenInput);
}

}  // namespace
