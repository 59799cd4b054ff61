// Whole jobs of the example virtual-colour-device printer through the real plug-in: a held job goes
// out under its scrambled passcode, one without a passcode never reaches the printer, and a
// printer that refuses the combined page-device request still prints the job with every value it
// can take.
#include "JobSupport.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VirtualColorDeviceJob, ASecureJobIsHeldUnderItsScrambledPasscode)
{
    job::StateFolder state;
    job::Job job = job::ExampleJob("family-8434-virtual-colour");
    job.settings = "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\nFEAT_JOB_PASSCODE = \"123456\"\n";
    const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
    ASSERT_FALSE(printed->result.aborted);
    const std::size_t held = printed->stream.find("%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_SECURE_PRINT;\n");
    ASSERT_NE(held, std::string::npos);
    // "123456" XOR the hold key.
    EXPECT_NE(printed->stream.find("%%OID_ATT_JOB_PASSWORD \"", held), std::string::npos);
    EXPECT_EQ(printed->stream.find("123456"), std::string::npos);
    EXPECT_PRINTS(printed->stream, 2);
}

TEST(VirtualColorDeviceJob, ASecureJobWithoutPasscodeFails)
{
    job::StateFolder state;
    job::Job job = job::ExampleJob("family-8434-virtual-colour");
    job.settings = "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\n";
    job::ExpectNotSent(job, state.Folder().Path());
}

TEST(VirtualColorDeviceJob, ARefusingPrinterGetsEveryValueOneAtATime)
{
    for (const char* printerName : {"family-8434-virtual-colour", "family-11159-virtual-colour"}) {
        SCOPED_TRACE(printerName);
        job::StateFolder state;
        job::Job job = job::ExampleJob(printerName);
        job.settings = "FEAT_TRAPPING = VAL_TRAPPING_ALL\nFEAT_THIN_LINE_ENHANCEMENT = VAL_THIN_LINE_ON\n";
        const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
        ASSERT_FALSE(printed->result.aborted);
        EXPECT_PRINTS(printed->stream, 2);
        printer::RunOptions refusing;
        refusing.prologue = "userdict /renps$refusecombined true put\n";
        const printer::RunResult run = printer::RunStream(printed->stream, refusing);
        EXPECT_TRUE(run.Clean()) << run.Describe();
        EXPECT_EQ(run.pages, 2);
        EXPECT_FALSE(run.CallsOf("refused").empty()) << run.Describe();
        for (const char* key : {"PostRenderingEnhanceDetails.ColorTrapping", "PostRenderingEnhanceDetails.BlackTrapping",
                                "PostRenderingEnhanceDetails.ThinLineEnhance"}) {
            const auto calls = run.CallsOf(key);
            ASSERT_FALSE(calls.empty()) << key << "\n" << run.Describe();
            EXPECT_EQ(calls.back().operands.front(), "true") << key;
        }
    }
}

}  // namespace
