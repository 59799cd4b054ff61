// A job for every example printer, end to end: through the host library and through renps-print,
// sent directly and spooled to a file first, and the printer stream run by Ghostscript after the
// printer's resident prelude.

#include "JobSupport.h"

#include "platform/DevMode.h"
#include "t2util/LittleEndian.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

class ExamplePrinter : public ::testing::TestWithParam<std::string> {
protected:
    job::StateFolder state_;
};

std::string NameOf(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The core alone prints every example printer's paper, so what the plug-in adds is what differs.
TEST_P(ExamplePrinter, TheBareCorePrintsASampleJob)
{
    job::Job job;
    job.definition = job::ExampleFolder(GetParam());
    const auto printed = job::PrintThroughBareCore(job);
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    EXPECT_EQ(printed->result.pages, 2);
    EXPECT_PRINTS(printed->stream, 2);
}

TEST_P(ExamplePrinter, PrintsDirectThroughTheHostLibrary)
{
    job::Job job;
    job.definition = job::ExampleFolder(GetParam());
    if (GetParam() == "family-8433-custom-procset") {
        // Its workflow spools first unless the port takes the job: a client names a usable one.
        const fs::path port = state_.Folder().Path() / "port.prn";
        std::ofstream(port) << "";
        job.beforePage = [port](host::DeviceContext& dc, int page) {
            if (page == 1)
                dc.SetProperty(101, port.u16string());
        };
    }
    const auto printed = job::PrintThroughPlugin(job, state_.Folder().Path());
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    EXPECT_FALSE(printed->result.diverted);
    EXPECT_EQ(printed->result.pages, 2);
    EXPECT_PRINTS(printed->stream, 2);
    // The printer's margin tables shrank the core's imageable area (the values: MarginsModuleTest).
    const std::vector<host::TraceCall>& calls = printed->trace.Calls();
    const auto margins = std::find_if(calls.begin(), calls.end(), [](const host::TraceCall& call) {
        return call.call == "GetPDEVAdjustment(PDEV_ADJUST_PAPER_MARGIN_TYPE)";
    });
    ASSERT_NE(margins, calls.end());
    EXPECT_EQ(margins->result, S_OK);
}

TEST_P(ExamplePrinter, PrintsDivertedThroughTheHostLibrary)
{
    // The spooling workflow with no usable port spools the job to a file first; the client's send
    // override then sends it to the printer at its end.
    job::Job job;
    job.definition = job::DefinitionWithWorkflowType(GetParam(), state_.Folder().Path(), 2);
    job.start.clientParameters = u"S3=printer";
    const auto printed = job::PrintThroughPlugin(job, state_.Folder().Path());
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    EXPECT_TRUE(printed->result.diverted);
    EXPECT_EQ(printed->stream.find('\x04'), std::string::npos);
    EXPECT_PRINTS(printed->stream, 2);
}

// The booklet layout marks the job as a booklet job; it goes to a spool file, which is imposed. A
// printer whose capability word leaves the booklet to the core driver prints it directly.
TEST_P(ExamplePrinter, PrintsABookletJobDivertedThroughTheHostLibrary)
{
    job::Job job;
    job.definition = job::ExampleFolder(GetParam());
    job.settings = "FEAT_BOOKLET = true\n";
    job.document = std::make_shared<host::SampleDocument>(4);
    const auto printed = job::PrintThroughPlugin(job, state_.Folder().Path());
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    EXPECT_EQ(printed->result.diverted, GetParam() != "family-8432-basic");
    const printer::RunResult run = printer::RunStream(printed->stream);
    EXPECT_TRUE(run.Clean()) << run.Describe();
}

TEST_P(ExamplePrinter, PrintsThroughRenpsPrint)
{
    const fs::path out = state_.Folder().Path() / "job.prn";
    const std::string command = std::string("'") + RENPS_PRINT_PATH + "' --state '" +
                                (state_.Folder().Path() / "cli-state").string() + "' --printer '" +
                                job::ExampleFolder(GetParam()).string() + "' --sample 2 -o '" + out.string() +
                                "' 2>&1";
    std::string said;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        said += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_NE(said.find("renps-print: 2 pages, "), std::string::npos) << said;
    std::ifstream in(out, std::ios::binary);
    const std::string stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (GetParam() == "family-8433-custom-procset") {
        // Its spooling workflow takes the job from the spool file; the printer gets it from there.
        EXPECT_NE(said.find(", diverted"), std::string::npos) << said;
        return;
    }
    EXPECT_NE(said.find(", direct"), std::string::npos) << said;
    EXPECT_PRINTS(stream, 2);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplePrinter, ::testing::ValuesIn(job::ExamplePrinters()), NameOf);

TEST(DriverCollation, ACollatedJobTheDriverCollatesIsSpooledFirst)
{
    // Two collated copies on the example printer whose product lets the driver collate, configured to
    // do so: the stream carries one uncollated copy and is spooled to a file first.
    constexpr std::uint16_t kCollated = 1;  // DMCOLLATE_TRUE
    job::StateFolder state;
    job::Job job;
    job.definition = job::DefinitionWithDriverCollation("family-8430-page-device", state.Folder().Path());
    job.adjustDevmode = [](std::vector<std::uint8_t>& devmode) {
        LittleEndian::WriteU16(devmode.data(), devmode.size(), DevModeOffset::Copies, 2);
        LittleEndian::WriteU16(devmode.data(), devmode.size(), DevModeOffset::Collate, kCollated);
    };
    const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    EXPECT_TRUE(printed->result.diverted);
    EXPECT_PRINTS(printed->stream, 2);
}

}  // namespace
