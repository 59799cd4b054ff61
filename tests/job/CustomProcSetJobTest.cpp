// Whole jobs of the example custom-procset printer (family 8433) through the real plug-in: a held
// job with a passcode is held under it and prints, one without never reaches the printer.
#include "JobSupport.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The family's workflow spools the job first unless the port takes it: the client names one.
job::Job DirectJob(const fs::path& work)
{
    job::Job job = job::ExampleJob("family-8433-custom-procset");
    const fs::path port = work / "port.prn";
    std::ofstream(port) << "";
    job.beforePage = [port](host::DeviceContext& dc, int page) {
        if (page == 1)
            dc.SetProperty(101, port.u16string());
    };
    return job;
}

TEST(CustomProcSetJob, HeldJobsWithAPasscodePrint)
{
    const struct {
        const char* name;
        const char* settings;
        const char* held;  // in the job's PJL
    } cases[] = {
        {"secure print", "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\nFEAT_JOB_PASSCODE = \"4711\"\n",
         "@PJL SET HOLD=STORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDENCRYPTKEY="},
        // The user releases it at the printer without a passcode: held, without a key.
        {"secure print released without a passcode",
         "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\nFEAT_SECURE_PRINT_MODE = VAL_SECURE_PRINT_WITHOUT_PASSCODE\n",
         "@PJL SET HOLD=STORE\n@PJL SET USERNAME="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        job::StateFolder state;
        job::Job job = DirectJob(state.Folder().Path());
        job.settings = c.settings;
        const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
        ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
        EXPECT_NE(printed->stream.find(c.held), std::string::npos) << printed->stream.substr(0, 1500);
        EXPECT_NE(printed->stream.find("%%BeginFeature: *XOffset None"), std::string::npos);
        EXPECT_PRINTS(printed->stream, 2);
    }
}

// A secure job without a passcode is never sent (a private stored job alike: the generator's tests).
TEST(CustomProcSetJob, HeldJobsWithoutAPasscodeFail)
{
    {
        job::StateFolder state;
        job::Job job = DirectJob(state.Folder().Path());
        job.settings = "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\n";
        job::ExpectNotSent(job, state.Folder().Path());
    }
}

}  // namespace
