// Jobs of the example page-device printer through the real plug-in: a held job with a passcode is
// held under it and prints, one without never reaches the printer as an ordinary job; a fax job
// goes out between its comments.
#include "JobSupport.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PageDeviceJob, ASecureJobIsHeldUnderItsPasscode)
{
    job::StateFolder state;
    job::Job job = job::ExampleJob("family-8430-page-device");
    job.settings = "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\nFEAT_JOB_PASSCODE = \"123456\"\n";
    const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
    ASSERT_FALSE(printed->result.aborted);
    const std::size_t held = printed->stream.find("%%BeginFeature: *TLVJobType secure-print");
    ASSERT_NE(held, std::string::npos);
    // The six-digit field, the passcode's bytes in hexadecimal.
    EXPECT_NE(printed->stream.find("313233343536", held), std::string::npos);
    EXPECT_PRINTS(printed->stream, 2);
}

TEST(PageDeviceJob, ASecureJobWithoutPasscodeFails)
{
    job::StateFolder state;
    job::Job job = job::ExampleJob("family-8430-page-device");
    job.settings = "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\n";
    job::ExpectNotSent(job, state.Folder().Path());
}

TEST(PageDeviceJob, AFaxJobGoesOutAsAFaxPrintBetweenItsComments)
{
    job::StateFolder state;
    job::Job job = job::ExampleJob("family-8430-page-device");
    job.settings = "FEAT_JOB_TYPE = VAL_JOB_TYPE_FAX\nFEAT_SEND_JOB_TICKET = true\n"
                   "FAX_RECIPIENT = Ann Smith; 555 0100\n";
    const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
    ASSERT_FALSE(printed->result.aborted);
    const std::string& stream = printed->stream;
    const std::size_t begin = stream.find("%%TLVbegin");
    const std::size_t fax = stream.find("%%BeginFeature: *TLVJobType FaxPrint\n\tuserdict /talvo$lan_fax_job true put\n");
    ASSERT_NE(begin, std::string::npos) << stream.substr(0, 1500);
    ASSERT_NE(fax, std::string::npos);
    EXPECT_LT(begin, fax);
    // No settings summary on a fax's pages.
    EXPECT_EQ(stream.find("SideBar1"), std::string::npos);
    EXPECT_PRINTS(stream, 2);
}

}  // namespace
