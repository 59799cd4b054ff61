#include "t2util/ClientJobDataReaderWriter.h"
#include "t2util/PrintJob.h"
#include "t2util/TalvoException.h"

#include "TestPrinter.h"

#include "platform/System.h"

#include <gtest/gtest.h>

namespace {

class SpoolerJob : public ::testing::Test {
protected:
    SpoolerJob()
    {
        platform::SetUserNameOverride(std::string("alice"));
        std::u16string name = u"Quarterly.xlsx";
        DOC_INFO_1W info{name.data(), nullptr, nullptr};
        job_ = StartDocPrinterW(printer_.Handle(), 1, reinterpret_cast<LPBYTE>(&info));
    }
    ~SpoolerJob() override
    {
        EndDocPrinter(printer_.Handle());
        platform::SetUserNameOverride(std::nullopt);
    }

    void SetParameters(const std::u16string& parameters)
    {
        platform::JobUpdate update;
        update.parameters = parameters;
        ASSERT_TRUE(platform::UpdateJob(job_, update));
    }

    testfiles::TestPrinter printer_;
    DWORD job_ = 0;
};

TEST_F(SpoolerJob, FetchesTheRecordAtEitherLevel)
{
    ASSERT_NE(job_, 0u);
    PrintJob job;
    EXPECT_EQ(job.GetJobInfoPtr(), nullptr);
    ASSERT_TRUE(job.GetJobInfo(printer_.Handle(), job_, 1));
    ASSERT_NE(job.GetJobInfo1Ptr(), nullptr);
    EXPECT_EQ(job.GetJobInfo2Ptr(), nullptr);
    EXPECT_EQ(job.GetJobInfoPtr(), job.GetJobInfo1Ptr());
    EXPECT_EQ(std::u16string(job.GetJobInfo1Ptr()->pUserName), u"alice");
    EXPECT_EQ(std::u16string(job.GetJobInfo1Ptr()->pDocument), u"Quarterly.xlsx");

    platform::JobUpdate pages;
    pages.totalPages = 4;
    pages.pagesPrinted = 1;
    platform::UpdateJob(job_, pages);
    ASSERT_TRUE(job.GetJobInfo(printer_.Handle(), job_, 2));
    ASSERT_NE(job.GetJobInfo2Ptr(), nullptr);
    EXPECT_EQ(job.GetLevel(), 2u);
    EXPECT_EQ(job.GetJobInfo2Ptr()->TotalPages + job.GetJobInfo2Ptr()->PagesPrinted, 5u);

    // Moved, the record keeps its texts.
    PrintJob moved = std::move(job);
    EXPECT_EQ(std::u16string(moved.GetJobInfo2Ptr()->pDocument), u"Quarterly.xlsx");
}

TEST_F(SpoolerJob, AnUnknownJobHasNoRecordAndFailuresThrow)
{
    PrintJob job;
    ASSERT_TRUE(job.GetJobInfo(printer_.Handle(), job_, 1));
    EXPECT_FALSE(job.GetJobInfo(printer_.Handle(), job_ + 1, 1));
    EXPECT_EQ(job.GetJobInfoPtr(), nullptr);
    EXPECT_FALSE(job.GetJobInfo(printer_.Handle(), 0, 2));  // no job id at all
    EXPECT_THROW(job.GetJobInfo(reinterpret_cast<HANDLE>(0x5678), job_, 1), ExceptionPrintJobFailure);
    EXPECT_THROW(job.GetJobInfo(printer_.Handle(), job_, 3), ExceptionPrintJobFailure);
    EXPECT_EQ(job.GetJobInfoPtr(), nullptr);
}

TEST_F(SpoolerJob, ClientDataIsReadFromTheParameterList)
{
    const std::u16string list =
        u"S45=Approved by J. Smith;L15=2;B43=c8000000320000000A0000002C0100002C010000;S7=;L16=-2147483648";
    SetParameters(list);
    ClientJobDataReaderWriter data(printer_.Handle(), job_);
    EXPECT_EQ(data.GetParameterList().str(), list);

    CXString text;
    ASSERT_TRUE(data.GetStringFromParameterList(45, text));
    EXPECT_EQ(text, CXString(u"Approved by J. Smith"));
    ASSERT_TRUE(data.GetStringFromParameterList(7, text));
    EXPECT_TRUE(text.IsEmpty());
    LONG number = 0;
    ASSERT_TRUE(data.GetLongFromParameterList(15, number));
    EXPECT_EQ(number, 2);
    ASSERT_TRUE(data.GetLongFromParameterList(16, number));
    EXPECT_EQ(number, -2147483647 - 1);
    ByteBuffer record;
    ASSERT_TRUE(data.GetByteBufferFromParameterList(43, record));
    ASSERT_EQ(record.size(), 20u);
    EXPECT_EQ(record[0], 0xC8);
    EXPECT_EQ(record[8], 0x0A);
    EXPECT_EQ(record[19], 0x00);

    // The kinds do not mix: "S45" is no long and "L15" no text.
    EXPECT_FALSE(data.GetLongFromParameterList(45, number));
    EXPECT_FALSE(data.GetStringFromParameterList(15, text));
    EXPECT_FALSE(data.GetStringFromParameterList(4, text));
}

TEST_F(SpoolerJob, ParameterValuesParseStrictlyOrNotAtAll)
{
    struct Case {
        const char* name;
        std::u16string list;
        std::optional<LONG> number;         // "L1"
        std::optional<std::size_t> bytes;   // "B1", its length
        std::optional<std::u16string> text; // "S1"
    };
    const Case cases[] = {
        {"empty list", u"", std::nullopt, std::nullopt, std::nullopt},
        {"largest long", u"L1=2147483647", 2147483647, std::nullopt, std::nullopt},
        {"long too large", u"L1=2147483648", std::nullopt, std::nullopt, std::nullopt},
        {"long far too large", u"L1=99999999999999999999", std::nullopt, std::nullopt, std::nullopt},
        {"long too small", u"L1=-2147483649", std::nullopt, std::nullopt, std::nullopt},
        {"partial long", u"L1=12ab", std::nullopt, std::nullopt, std::nullopt},
        {"plus sign", u"L1=+5", std::nullopt, std::nullopt, std::nullopt},
        {"space", u"L1= 5", std::nullopt, std::nullopt, std::nullopt},
        {"no digits", u"L1=-", std::nullopt, std::nullopt, std::nullopt},
        {"leading zeros", u"L1=007", 7, std::nullopt, std::nullopt},
        {"odd hex", u"B1=ABC", std::nullopt, std::nullopt, std::nullopt},
        {"not hex", u"B1=GG", std::nullopt, std::nullopt, std::nullopt},
        {"empty bytes", u"B1=", std::nullopt, 0, std::nullopt},
        {"first of two", u"S1=first;S1=second", std::nullopt, std::nullopt, u"first"},
        {"text with equals", u"S1=a=b", std::nullopt, std::nullopt, u"a=b"},
        {"key with zeros", u"S01=x", std::nullopt, std::nullopt, std::nullopt},
        {"key of another case", u"s1=x", std::nullopt, std::nullopt, std::nullopt},
        {"entry without equals", u"S1;L1=3", 3, std::nullopt, std::nullopt},
        {"trailing separator", u"S1=x;", std::nullopt, std::nullopt, u"x"},
        {"empty entries", u";;S1=y;;", std::nullopt, std::nullopt, u"y"},
        {"longer key", u"S10=z", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetParameters(c.list);
        ClientJobDataReaderWriter data(printer_.Handle(), job_);
        LONG number = -99;
        EXPECT_EQ(data.GetLongFromParameterList(1, number), c.number.has_value());
        EXPECT_EQ(number, c.number.value_or(-99));
        ByteBuffer bytes("x", 1);
        EXPECT_EQ(data.GetByteBufferFromParameterList(1, bytes), c.bytes.has_value());
        EXPECT_EQ(bytes.size(), c.bytes.value_or(1));
        CXString text(u"untouched");
        EXPECT_EQ(data.GetStringFromParameterList(1, text), c.text.has_value());
        EXPECT_EQ(text.str(), c.text.value_or(u"untouched"));
    }
}

TEST_F(SpoolerJob, NoJobMeansNoClientData)
{
    for (const DWORD job : {job_ + 1, DWORD{0}}) {
        ClientJobDataReaderWriter data(printer_.Handle(), job);
        EXPECT_TRUE(data.GetParameterList().IsEmpty());
    }
    ClientJobDataReaderWriter foreign(reinterpret_cast<HANDLE>(0x5678), job_);
    EXPECT_TRUE(foreign.GetParameterList().IsEmpty());
    CXString text;
    EXPECT_FALSE(foreign.GetStringFromParameterList(42, text));
}

}  // namespace
