// The variants of a job the core driver plays through the real plug-in: ResetDC in a document,
// between documents and after the last page, two documents on one device context, a cancelled job
// and a pass-through job.

#include "JobSupport.h"

#include "host/CoreFeatures.h"
#include "host/DriverSession.h"
#include "host/JobSettings.h"
#include "host/Spooler.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

namespace {

// The PJL end of job that closes a document started after a ResetDC.
const std::string kEndOfJob = "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";

// A session of the real plug-in with the job's DEVMODE for a printer, for tests that play the
// device context's calls themselves.
class PluginJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string definition = job::ExampleFolder("family-8432-basic").string();
        features_ = host::CoreFeaturesOfDefinition(definition);
        session_ = std::make_unique<host::DriverSession>(job::PluginPath(), trace_, features_);
        session_->SetUp();
        prepared_ = host::JobSettings::PrepareJob(*session_->Plugin(), definition, "");
        devmode_ = host::JobSettings::MergeJobDevmode(*session_->Plugin(), host::CoreDevmode(features_), prepared_);
        dc_ = std::make_unique<host::DeviceContext>(*session_, prepared_.printerName, devmode_);
    }
    void TearDown() override
    {
        if (dc_)
            dc_->Close();
        dc_.reset();
        session_->TearDown();
    }
    std::string Stream(DWORD job) { return host::spooler::ReadData(job); }

    job::StateFolder state_;
    host::Trace trace_;
    host::CoreFeatureTable features_;
    std::unique_ptr<host::DriverSession> session_;
    host::JobSettings::PreparedJob prepared_;
    std::vector<std::uint8_t> devmode_;
    std::unique_ptr<host::DeviceContext> dc_;
};

TEST_F(PluginJob, ResetDcDuringADocumentKeepsOneJobAndOneHeader)
{
    const host::JobResult job = host::PlayDocument(*dc_, host::SampleDocument(3), {}, [&](int page) {
        if (page == 2)
            dc_->ResetDC(devmode_);
    });
    ASSERT_FALSE(job.aborted) << job.abortReason;
    const std::string stream = Stream(job.jobId);
    EXPECT_EQ(stream.find("%!PS-Adobe-3.0"), stream.rfind("%!PS-Adobe-3.0"));
    EXPECT_PRINTS(stream, 3);
}

TEST_F(PluginJob, ResetDcBetweenDocumentsLeavesBothDocumentsWhole)
{
    const host::JobResult first = host::PlayDocument(*dc_, host::SampleDocument(1, u"First"));
    dc_->ResetDC(devmode_);
    const host::JobResult second = host::PlayDocument(*dc_, host::SampleDocument(2, u"Second"));
    EXPECT_PRINTS(Stream(first.jobId), 1);
    EXPECT_PRINTS(Stream(second.jobId), 2);
}

TEST_F(PluginJob, ResetDcAfterTheLastPageEndsTheJobWithThePjlEndOfJob)
{
    dc_->StartDoc({u"Reset at the end", u"", 0});
    dc_->StartPage();
    dc_->Draw(host::SampleDocument(1).PageAt(0, dc_->Geometry()).calls.front());
    dc_->EndPage();
    dc_->ResetDC(devmode_);
    dc_->EndDoc();
    const std::string stream = Stream(dc_->JobId());
    // After the core's trailer: its end of job comes last.
    ASSERT_GE(stream.size(), kEndOfJob.size());
    EXPECT_EQ(stream.substr(stream.size() - kEndOfJob.size()), kEndOfJob);
    EXPECT_LT(stream.find("%%EOF"), stream.find(kEndOfJob));
    EXPECT_PRINTS(stream, 1);
}

TEST_F(PluginJob, TwoDocumentsOnOneDeviceContextPrintEachInFull)
{
    const host::JobResult first = host::PlayDocument(*dc_, host::SampleDocument(2, u"First"));
    const host::JobResult second = host::PlayDocument(*dc_, host::SampleDocument(3, u"Second"));
    ASSERT_NE(first.jobId, second.jobId);
    EXPECT_PRINTS(Stream(first.jobId), 2);
    EXPECT_PRINTS(Stream(second.jobId), 3);
}

TEST_F(PluginJob, AJobCancelledInTheQueueIsAborted)
{
    const host::JobResult job = host::PlayDocument(*dc_, host::SampleDocument(3), {}, [&](int page) {
        if (page == 2)
            dc_->CancelJob();
    });
    EXPECT_TRUE(job.aborted);
    EXPECT_FALSE(host::spooler::Job(dc_->Printer(), job.jobId).has_value());
}

TEST_F(PluginJob, AJobCancelledByItsClientIsAborted)
{
    // The cancel property, set mid-job through the plug-in's property escape.
    const host::JobResult job = host::PlayDocument(*dc_, host::SampleDocument(3), {}, [&](int page) {
        if (page == 2)
            dc_->SetProperty(4, 1);
    });
    EXPECT_TRUE(job.aborted);
    EXPECT_FALSE(host::spooler::Job(dc_->Printer(), job.jobId).has_value());
}

TEST_F(PluginJob, AfterADocumentThePdevKeepsOnlyItsDevmode)
{
    // Read through the plug-in's property escapes.
    const host::JobResult job = host::PlayDocument(*dc_, host::SampleDocument(1));
    ASSERT_FALSE(job.aborted) << job.abortReason;
    const auto devmode = dc_->GetProperty(1);
    ASSERT_TRUE(devmode.has_value());
    EXPECT_EQ(devmode->size(), devmode_.size());
    EXPECT_FALSE(dc_->GetProperty(16).has_value());  // the job id
    EXPECT_FALSE(dc_->GetProperty(7).has_value());   // the job name
    const auto settingsCache = dc_->GetProperty(22);
    EXPECT_TRUE(settingsCache.has_value() && settingsCache->empty());
}

TEST_F(PluginJob, APassThroughJobCarriesNoTicket)
{
    const host::JobResult job = host::PlayDocument(*dc_, host::SampleDocument(2), {u"", u"L11=1", 0});
    ASSERT_FALSE(job.aborted) << job.abortReason;
    const std::string stream = Stream(job.jobId);
    EXPECT_EQ(stream.find("%TLVbegin"), std::string::npos);
    EXPECT_EQ(stream.find("<?xml"), std::string::npos);
    EXPECT_PRINTS(stream, 2);
}

TEST_F(PluginJob, ABufferedCoresBlocksPrintTheSameJob)
{
    // Block boundaries that fall anywhere, the final Ctrl-D's block included.
    dc_->Close();
    host::DeviceOptions buffered;
    buffered.outputBlock = 1000;
    dc_ = std::make_unique<host::DeviceContext>(*session_, prepared_.printerName, devmode_, buffered);
    const host::JobResult job = host::PlayDocument(*dc_, host::SampleDocument(2));
    ASSERT_FALSE(job.aborted) << job.abortReason;
    const std::string stream = Stream(job.jobId);
    EXPECT_NE(stream.find("% Talvo Example 8432 stream"), std::string::npos);
    EXPECT_PRINTS(stream, 2);
}

}  // namespace
