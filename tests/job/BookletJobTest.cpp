// Booklet jobs printed whole through the plug-in: the job is spooled to a file, imposed there and
// sent imposed. Ghostscript renders the stream with its text extraction, and each sheet side must
// carry the two pages a folded booklet puts there, read back from the page headings.
#include "JobSupport.h"

#include "printer/Expect.h"
#include "printer/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kPrinter = "family-8430-page-device";

// (page, pagelet) pairs: pagelet 1 is the half nearer the sheet's top edge.
using Side = std::set<std::pair<int, int>>;

// Sheet j of a folded booklet of `slots` slots carries on its front slots-2j on the left half and
// 2j+1 on the right, on its back 2j+2 on the left and slots-2j-1 on the right; slots past the last
// page are blank. The plug-in turns a booklet's sheets by 180 degrees (nothing asks it not to), so
// the left half is the one nearer the rendered sheet's bottom edge.
std::vector<Side> ExpectedSides(int pages)
{
    const int sheets = (pages + 3) / 4;
    const int slots = 4 * sheets;
    std::vector<Side> sides;
    for (int j = 0; j < sheets; ++j) {
        for (const auto& [left, right] :
             {std::pair{slots - 2 * j, 2 * j + 1}, std::pair{2 * j + 2, slots - 2 * j - 1}}) {
            Side side;
            if (left <= pages)
                side.insert({left, 2});
            if (right <= pages)
                side.insert({right, 1});
            sides.push_back(side);
        }
    }
    return sides;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample headings ("Sample page N of M") of each side in txtwrite's output, with the half of a
// sheet of the given height each is in.
std::vector<Side> HeadingsBySide(const std::string& text, int sheetHeight)
{
    const std::regex heading(R"(page (\d+) of)");
    std::vector<Side> sides;
    for (const std::vector<printer::TextSpan>& page : printer::TextSpansByPage(text)) {
        Side& side = sides.emplace_back();
        for (const printer::TextSpan& span : page) {
            std::smatch match;
            if (std::regex_search(span.text, match, heading))
                side.insert({std::stoi(match[1]), span.top < sheetHeight / 2 ? 1 : 2});
        }
    }
    return sides;
}

class BookletJob : public ::testing::Test {
protected:
    std::unique_ptr<job::Printed> Print(int pages, const std::string& settings = "FEAT_BOOKLET = true\n")
    {
        job::Job job;
        job.definition = job::ExampleFolder(kPrinter);
        job.settings = settings;
        job.document = std::make_shared<host::SampleDocument>(pages);
        auto printed = job::PrintThroughPlugin(job, state_.Folder().Path());
        EXPECT_FALSE(printed->result.aborted) << printed->result.abortReason;
        return printed;
    }
    job::StateFolder state_;
};

TEST_F(BookletJob, EachSheetSideCarriesThePagesABookletPutsThere)
{
    // US Letter, the example's paper: two pages side by side on a sheet that is turned, so that in
    // the rendered sheet they lie one above the other.
    constexpr int kSheetHeight = 792;
    for (const int pages : {1, 2, 3, 4, 5, 8, 17, 64}) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        const auto printed = Print(pages);
        EXPECT_TRUE(printed->result.diverted);
        const fs::path text = state_.Folder().Path() / ("booklet-" + std::to_string(pages) + ".txt");
        printer::RunOptions options;
        options.device = "txtwrite";
        options.arguments = {"-dTextFormat=0", "-sOutputFile=" + text.string()};
        const printer::RunResult run = printer::RunStream(printed->stream, options);
        EXPECT_TRUE(run.Clean()) << run.Describe();
        // The imposed file keeps the job's PJL as the printer must read it.
        for (const std::string& fault : printer::PjlFaultsOf(printed->stream))
            ADD_FAILURE() << "PJL: " << fault;
        const std::vector<Side> expected = ExpectedSides(pages);
        EXPECT_EQ(run.pages, static_cast<int>(expected.size())) << "sheet sides";
        const std::vector<Side> sides = HeadingsBySide(ReadFile(text), kSheetHeight);
        ASSERT_EQ(sides.size(), expected.size());
        for (std::size_t side = 0; side < expected.size(); ++side)
            EXPECT_EQ(sides[side], expected[side]) << "sheet side " << side + 1;
    }
}

}  // namespace
