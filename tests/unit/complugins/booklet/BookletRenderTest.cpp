// Booklets rendered by Ghostscript: the sheets a booklet needs, and on each side the two pages a
// booklet puts there, read back from the labels the sample pages draw; the slot order against psbook.
#include "BookletTestSupport.h"
#include "DscSample.h"

#include "booklet/BookletImposer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

using namespace booklettest;

// Where a folded booklet of `slots` slots has its pages: sheet j's front carries slots-2j on its left
// half and 2j+1 on its right, its back 2j+2 on the left and slots-2j-1 on the right (0: blank).
std::vector<std::set<std::pair<int, int>>> ExpectedSides(int pages)
{
    const int sheets = (pages + 3) / 4;
    const int slots = 4 * sheets;
    const auto page = [&](int p) { return p <= pages ? p : 0; };
    std::vector<std::set<std::pair<int, int>>> sides;
    for (int j = 0; j < sheets; ++j) {
        for (const auto& [left, right] :
             {std::pair{slots - 2 * j, 2 * j + 1}, std::pair{2 * j + 2, slots - 2 * j - 1}}) {
            std::set<std::pair<int, int>> side;
            if (page(left) != 0)
                side.insert({page(left), 1});
            if (page(right) != 0)
                side.insert({page(right), 2});
            sides.push_back(side);
        }
    }
    return sides;
}

std::set<std::pair<int, int>> AsSet(const std::vector<Label>& labels)
{
    std::set<std::pair<int, int>> set;
    for (const Label& label : labels)
        set.insert({label.page, label.pagelet});
    return set;
}

class BookletRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveProgram("gs"))
            GTEST_SKIP() << "Ghostscript (gs) is not installed: booklets are not rendered";
    }

    // Imposes the job, renders it on sheets of sheetHeight and checks the sides against the model
    // (with swapped, the pagelets of each side change places). Answers the rendering.
    Render ExpectBooklet(const dscsample::Shape& shape, int sheetHeight, bool swapped = false,
                         const std::function<void(BookletJobParameters&)>& adjust = {})
    {
        const Workspace workspace;
        const Imposed imposed = workspace.Impose(dscsample::Job(shape), adjust);
        EXPECT_EQ(imposed.result, shape.pages);
        const std::filesystem::path file = workspace.File("rendered.ps");
        WriteFile(file, imposed.output);
        const Render render = RenderSides(file, sheetHeight);
        EXPECT_TRUE(render.ok) << render.errors;
        auto expected = ExpectedSides(shape.pages);
        if (swapped) {
            for (auto& side : expected) {
                std::set<std::pair<int, int>> turned;
                for (const auto& [page, pagelet] : side)
                    turned.insert({page, 3 - pagelet});
                side = turned;
            }
        }
        EXPECT_EQ(render.sides.size(), expected.size()) << "sheet sides";
        for (std::size_t side = 0; side < std::min(expected.size(), render.sides.size()); ++side)
            EXPECT_EQ(AsSet(render.sides[side]), expected[side]) << "sheet side " << side + 1;
        return render;
    }
};

TEST_F(BookletRenderTest, EachSheetSideCarriesThePagesABookletPutsThere)
{
    for (const int pages : {1, 2, 3, 4, 5, 8, 17, 64}) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        dscsample::Shape shape;
        shape.pages = pages;
        ExpectBooklet(shape, 792);
    }
}

TEST_F(BookletRenderTest, PagesSavedAndRestoredAroundTheirShowpageKeepTheirPlaces)
{
    // The pagelet counter and the sheet's matrix must outlive the page's restore.
    dscsample::Shape shape;
    shape.pages = 6;
    shape.showpageBeforeRestore = true;
    ExpectBooklet(shape, 792);
}

TEST_F(BookletRenderTest, TheSheetIsTheDocumentsPageSize)
{
    dscsample::Shape shape;
    shape.pages = 7;
    shape.setupPageSize = "595 842";
    ExpectBooklet(shape, 842);
}

TEST_F(BookletRenderTest, RotatedSheetsPutTheFirstPageletInTheOtherHalf)
{
    dscsample::Shape shape;
    shape.pages = 8;
    ExpectBooklet(shape, 792, true, [](BookletJobParameters& job) { job.rotate180 = 1; });
}

TEST_F(BookletRenderTest, MarginsGutterCreepAndBordersStillPlaceEveryPage)
{
    dscsample::Shape shape;
    shape.pages = 12;
    ExpectBooklet(shape, 792, false, [](BookletJobParameters& job) {
        job.horizontalMargin = 18;
        job.verticalMargin = 12;
        job.gutter = 24;
        job.creepPerSheet = 10;
        job.borderStyle = 2;
    });
}

TEST_F(BookletRenderTest, ASheetRequestTheDeviceRefusesIsTriedOneValueAtATime)
{
    // Collected before the booklet is set up, then refused with the sheet's own values.
    dscsample::Shape shape;
    shape.pages = 5;
    shape.prologExtra = "<< /Install 5 >> setpagedevice\r\n";
    const Render render = ExpectBooklet(shape, 792);
    EXPECT_NE(render.text.find("ERROR: setpagedevice failed, retrying one value at a time."), std::string::npos);
}

TEST(BookletPsbookTest, SlotOrderIsPsbooksOrder)
{
    if (!HaveProgram("psbook"))
        GTEST_SKIP() << "psbook (psutils) is not installed: the order is not compared";
    for (int pages = 1; pages <= 17; ++pages) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        const Workspace workspace;
        dscsample::Shape shape;
        shape.pages = pages;
        const Imposed imposed = workspace.Impose(dscsample::Job(shape));
        ASSERT_EQ(imposed.result, pages);
        EXPECT_EQ(SlotPages(imposed.output), PsbookOrder(workspace.File("in.ps"), workspace.File("psbook.ps")));
    }
}

}  // namespace
