// One job through the real plug-in, call by call, and its printer stream section by section, in the
// order the core driver plays and writes them.

#include "JobSupport.h"

#include "platform/PrintOem.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

const std::string kUel = "\x1b%-12345X";

host::Page TextPage()
{
    host::TextRun run;
    run.text = u"One page";
    run.origin = {600, 900};
    run.size = 83;
    return host::Page{{host::DrawText{run}}};
}

class JobSequence : public ::testing::Test {
protected:
    std::unique_ptr<job::Printed> PrintOnePage(const std::string& printer)
    {
        job::Job job;
        job.definition = job::ExampleFolder(printer);
        job.document = std::make_shared<host::PageListDocument>(u"One", std::vector<host::Page>{TextPage()});
        return job::PrintThroughPlugin(job, state_.Folder().Path());
    }
    job::StateFolder state_;
};

TEST_F(JobSequence, OneJobCallsThePluginInTheCoresOrderAndGetsTheAnswersItNeeds)
{
    const auto printed = PrintOnePage("family-8432-basic");
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    const std::vector<host::TraceCall>& calls = printed->trace.Calls();

    // From the PDEV on: the calls, each with its answer.
    const auto enable = std::find_if(calls.begin(), calls.end(),
                                     [](const host::TraceCall& call) { return call.call == "EnablePDEV"; });
    ASSERT_NE(enable, calls.end());
    std::vector<std::string> names;
    for (auto call = enable - 1; call != calls.end(); ++call) {
        if (call->call.rfind("GetPDEVAdjustment", 0) == 0) {
            // Adjusted (S_OK) or not (S_FALSE): the margin tables and the true-colour rule decide.
            EXPECT_TRUE(call->result == S_OK || call->result == S_FALSE) << call->call;
            continue;
        }
        names.push_back(call->call);
        if (call->isBool) {
            EXPECT_EQ(call->result, TRUE) << call->call;
        } else {
            EXPECT_EQ(call->result, S_OK) << call->call;
        }
    }
    const std::vector<std::string> expected = {
        "WritePrinter(support probe)", "EnablePDEV", "OEMStartDoc", "OEMStartPage",
        "Command(PSINJECT_BEGINSTREAM)", "Command(PSINJECT_PSADOBE)", "Command(PSINJECT_BOUNDINGBOX)",
        "Command(PSINJECT_PAGESATEND)", "Command(PSINJECT_PAGEORDER)", "Command(PSINJECT_ORIENTATION)",
        "Command(PSINJECT_DOCUMENTPROCESSCOLORS)", "Command(PSINJECT_DOCNEEDEDRES)", "Command(PSINJECT_DOCSUPPLIEDRES)",
        "Command(PSINJECT_COMMENTS)", "Command(PSINJECT_BEGINDEFAULTS)", "Command(PSINJECT_ENDDEFAULTS)",
        "Command(PSINJECT_BEGINPROLOG)", "Command(PSINJECT_ENDPROLOG)", "Command(PSINJECT_BEGINSETUP)",
        "Command(PSINJECT_ENDSETUP)", "Command(PSINJECT_PAGENUMBER)", "Command(PSINJECT_PAGEBBOX)",
        "Command(PSINJECT_ENDPAGECOMMENTS)", "Command(PSINJECT_BEGINPAGESETUP)", "Command(PSINJECT_VMSAVE)",
        "Command(PSINJECT_ENDPAGESETUP)", "OEMTextOut", "OEMSendPage", "Command(PSINJECT_SHOWPAGE)",
        "Command(PSINJECT_VMRESTORE)", "Command(PSINJECT_PAGETRAILER)", "OEMEndDoc", "Command(PSINJECT_TRAILER)",
        "Command(PSINJECT_PAGES)", "Command(PSINJECT_DOCNEEDEDRES)", "Command(PSINJECT_DOCSUPPLIEDRES)",
        "Command(PSINJECT_DOCUMENTPROCESSCOLORSATEND)", "Command(PSINJECT_EOF)", "Command(PSINJECT_ENDSTREAM)",
        "DisablePDEV", "DisableDriver", "DllCanUnloadNow"};
    EXPECT_EQ(names, expected);

    // The return words: 0 where the plug-in always handles the point, 0 or 50 elsewhere.
    const std::set<std::string> handled = {"Command(PSINJECT_BEGINPROLOG)", "Command(PSINJECT_BEGINSETUP)",
                                           "Command(PSINJECT_ENDSETUP)", "Command(PSINJECT_ENDPAGESETUP)",
                                           "Command(PSINJECT_SHOWPAGE)"};
    for (const host::TraceCall& call : calls) {
        if (call.call.rfind("Command(", 0) != 0)
            continue;
        ASSERT_TRUE(call.word.has_value()) << call.call;
        if (handled.count(call.call) != 0)
            EXPECT_EQ(*call.word, 0u) << call.call;
        else
            EXPECT_TRUE(*call.word == 0 || *call.word == ERROR_NOT_SUPPORTED) << call.call << ": " << *call.word;
    }
}

TEST_F(JobSequence, TheStreamHoldsItsSectionsInOrder)
{
    const auto printed = PrintOnePage("family-8432-basic");
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    const std::string& stream = printed->stream;
    // The product's BeginStream command comes before the core's PostScript.
    const std::vector<std::string> sections = {
        "% Talvo Example 8432 stream", "%!PS-Adobe-3.0\r\n", "%%EndComments\r\n", "%%BeginProlog\r\n",
        "%%EndProlog\r\n", "%%BeginSetup\r\n", "%%EndSetup\r\n", "%%BeginPageSetup\r\n", "%%EndPageSetup\r\n",
        "(One page) show\r\n", "showpage\r\n", "%%PageTrailer\r\n", "%%Trailer\r\n", "%%EOF\r\n"};
    const std::vector<std::size_t> found = job::InOrder(stream, sections);
    for (std::size_t i = 0; i < sections.size(); ++i)
        EXPECT_NE(found[i], std::string::npos) << sections[i] << " missing or out of order";
    // The product is no PJL product: no PJL, and no Ctrl-D in a job sent directly.
    EXPECT_EQ(stream.find(kUel), std::string::npos);
    EXPECT_EQ(stream.find('\x04'), std::string::npos);
    EXPECT_PRINTS(stream, 1);
}

TEST_F(JobSequence, APjlProductsStreamIsFramedByItsPjl)
{
    const auto printed = PrintOnePage("generic-driver-pm12");
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    const std::string& stream = printed->stream;
    EXPECT_EQ(stream.rfind(kUel, 0), 0u);
    const std::vector<std::size_t> found =
        job::InOrder(stream, {"@PJL ENTER LANGUAGE", "%!PS-Adobe-3.0\r\n", "%%EOF\r\n", kUel});
    for (std::size_t at : found)
        EXPECT_NE(at, std::string::npos);
    EXPECT_PRINTS(stream, 1);
}

}  // namespace
