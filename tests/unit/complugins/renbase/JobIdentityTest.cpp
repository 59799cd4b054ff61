// The job's user name from its sources, with the trace of each decision; the numbered job names
// and their per-user counter, also under concurrent jobs; the spooler's document renamed; and the
// colour gate by the job name's marker.
#include "RenBaseTestSupport.h"

#include "devmode/XDevmode.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"
#include "renbase/JobIdentity.h"

#include "platform/Spooler.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/User.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace DataModelIds;
using namespace renbasetest;

namespace {

const AttributeBytesFeatureId kTakeOverrideUserName(961);
const AttributeBytesFeatureId kColorNeedsJobNameMarker(665);
const AttributeBytesFeatureId kColorRestriction(652);
constexpr auto kNoJobPrintsInColor = static_cast<tagValueEnum>(9430);

AttributeBytesIndexedList Numbering()
{
    AttributeBytesIndexedList configuration;
    configuration.SetBooleanValue(FEAT_JOB_NAME_NUMBERING, true);
    return configuration;
}

LONG StoredJobIndex()
{
    return User(u"PrinterDriver").GetUserDataLongFromRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", -1, false);
}

void StoreJobIndex(LONG value)
{
    ASSERT_TRUE(User(u"PrinterDriver")
                    .StoreUserDataLongInRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", true, value, true));
}

std::u16string DocumentOf(HANDLE printer, DWORD jobId)
{
    DWORD needed = 0;
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    std::vector<std::uint64_t> buffer(needed / 8 + 1);
    if (!GetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed))
        return u"(no job)";
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    return info->pDocument != nullptr ? std::u16string(info->pDocument) : std::u16string();
}

class JobIdentityTest : public ::testing::Test {
protected:
    void TearDown() override { DriverLoadedContext::SetSpoolerContextOverride(std::nullopt); }

    JobPrinters printers_;
};

TEST_F(JobIdentityTest, TheUserNameComesFromTheFirstSourceThatHasOneAndEachStepIsTraced)
{
    SwitchLoggingOn(u"LDAP");
    HANDLE printer = printers_.Add(u"Office");
    const DWORD jobId = JobPrinters::StartJob(printer, u"report");
    const std::string owner = User(u"PrinterDriver").GetUserNameW().ToUtf8();
    const std::string ldapNotAvailable = "The Username retrieved from LDAP is (Not Available)\r\n";
    const std::string settingNotAvailable =
        "The Username retrieved from FEAT_USER_NAME_OVERRIDE is (Not Available)\r\n";

    struct Case {
        const char* name;
        bool takeOverride = false;                     // boolean 961 of the job
        std::optional<std::u16string> pdevOverride{};  // property 45
        std::optional<std::u16string> directory{};     // property 51
        std::optional<std::u16string> setting{};       // FEAT_USER_NAME_OVERRIDE
        std::optional<DWORD> jobId{};                  // property 16
        HANDLE printer = nullptr;                      // null: the test printer
        bool application = false;
        std::u16string expected{};
        std::string trace{};
    };
    const Case cases[] = {
        {.name = "the directory name wins over the PDEV's override",
         .takeOverride = true,
         .pdevOverride = u"pdev-override",
         .directory = u"ldap-user",
         .expected = u"ldap-user",
         .trace = "The Username retrieved from LDAP is (ldap-user)\r\nUsing (ldap-user) from override features\r\n"},
        {.name = "an empty directory name and no setting keep the PDEV's override",
         .takeOverride = true,
         .pdevOverride = u"pdev-override",
         .directory = u"",
         .expected = u"pdev-override",
         .trace = "The Username retrieved from LDAP is ()\r\n" + settingNotAvailable},
        {.name = "the PDEV's override counts only when the job says so",
         .pdevOverride = u"pdev-override",
         .setting = u"setting-user",
         .expected = u"setting-user",
         .trace = ldapNotAvailable + "The Username retrieved from FEAT_USER_NAME_OVERRIDE is (setting-user)\r\n"
                                     "Using (setting-user) from override features\r\n"},
        {.name = "the spooler's job",
         .jobId = jobId,
         .expected = std::u16string(owner.begin(), owner.end()),
         .trace = ldapNotAvailable + settingNotAvailable + "Using (" + owner +
                  ") from JOB_INFO_1 because the previously obtained username is blank\r\n"},
        {.name = "a job the spooler does not have",
         .jobId = 9999,
         .expected = u"bag-user",
         .trace = ldapNotAvailable + settingNotAvailable + "Using (bag-user) from devmode\r\n"},
        {.name = "a spooler that fails",
         .jobId = jobId,
         .printer = reinterpret_cast<HANDLE>(0x7777),
         .expected = u"bag-user",
         .trace = ldapNotAvailable + settingNotAvailable +
                  "Not using the name from JOB_INFO_1 because the username of an error!\r\n"
                  "Using (bag-user) from devmode\r\n"},
        {.name = "no job id, in the spooler",
         .expected = u"bag-user",
         .trace =
             ldapNotAvailable + settingNotAvailable +
             "Not using the name from JOB_INFO_1 because the JobId is missing\r\nUsing (bag-user) from devmode\r\n"},
        {.name = "no job id, in the application",
         .application = true,
         .expected = std::u16string(owner.begin(), owner.end()),
         .trace = ldapNotAvailable + settingNotAvailable +
                  "Not using the name from JOB_INFO_1 because the JobId is missing\r\nUsing logger.Logged in user (" +
                  owner + ") because we are in the application context\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(printers_.StateFolder() / "logs" / "LDAPTraceLog.txt");
        DriverLoadedContext::SetSpoolerContextOverride(!c.application);
        AttributeBytesIndexedList settings;
        if (c.takeOverride)
            settings.SetBooleanValue(kTakeOverrideUserName, true);
        if (c.setting)
            settings.SetStringValue(FEAT_USER_NAME_OVERRIDE, *c.setting);
        DevmodeImage devmode = JobDevmode(settings, u"bag-user");
        XDevmode reader(devmode.Get(), devmode.Size(), true);
        XOemPdev pdev;
        if (c.pdevOverride)
            pdev.SetTextProperty(PDEVPROP_OVERRIDE_USER_NAME, *c.pdevOverride);
        if (c.directory)
            pdev.SetTextProperty(PDEVPROP_LDAP_USER_NAME, *c.directory);
        if (c.jobId)
            pdev.SetDwordProperty(PDEVPROP_JOB_ID, static_cast<std::int32_t>(*c.jobId));

        CXString userName(u"left over");
        const CXString answer = ResolveJobUserName(userName, c.printer != nullptr ? c.printer : printer, pdev, reader);
        EXPECT_EQ(answer, CXString(c.expected));
        EXPECT_EQ(userName, CXString(c.expected));
        EXPECT_EQ(TraceLog(printers_, "LDAPTraceLog.txt"), "Generating PDL\r\n" + c.trace);
    }
}

TEST_F(JobIdentityTest, WithoutAnySourceTheUserNameIsEmptyAndNothingIsTracedUnlessAsked)
{
    HANDLE printer = printers_.Add(u"Office");
    DriverLoadedContext::SetSpoolerContextOverride(true);
    DevmodeImage devmode = JobDevmode();
    XDevmode reader(devmode.Get(), devmode.Size(), true);
    XOemPdev pdev;
    CXString userName(u"left over");
    EXPECT_EQ(ResolveJobUserName(userName, printer, pdev, reader), CXString());
    EXPECT_FALSE(std::filesystem::exists(printers_.StateFolder() / "logs" / "LDAPTraceLog.txt"));
}

TEST_F(JobIdentityTest, NumberedJobNamesCountFromOneTo999PerUser)
{
    HANDLE printer = printers_.Add(u"Office", {.configuration = Numbering()});
    DevmodeImage devmode = JobDevmode({}, u"ann");
    XDevmode reader(devmode.Get(), devmode.Size(), true);
    CXString name;
    EXPECT_EQ(MakeNumberedJobName(name, reader, printer, u"report"), CXString(u"ann001"));
    EXPECT_EQ(name, CXString(u"ann001"));
    EXPECT_EQ(StoredJobIndex(), 2);
    EXPECT_EQ(MakeNumberedJobName(name, reader, printer, u"report"), CXString(u"ann002"));

    StoreJobIndex(999);
    EXPECT_EQ(MakeNumberedJobName(name, reader, printer, u"report"), CXString(u"ann999"));
    EXPECT_EQ(StoredJobIndex(), 1000);
    EXPECT_EQ(MakeNumberedJobName(name, reader, printer, u"report"), CXString(u"ann001"));
    EXPECT_EQ(StoredJobIndex(), 2);
    StoreJobIndex(0);
    EXPECT_EQ(MakeNumberedJobName(name, reader, printer, u"report"), CXString(u"ann001")) << "below 1 starts again";

    // The user name is text, never a format.
    DevmodeImage percent = JobDevmode({}, u"50%s%d%%");
    XDevmode percentReader(percent.Get(), percent.Size(), true);
    EXPECT_EQ(MakeNumberedJobName(name, percentReader, printer, u"report"), CXString(u"50%s%d%%002"));
    DevmodeImage nobody = JobDevmode();
    XDevmode nobodyReader(nobody.Get(), nobody.Size(), true);
    EXPECT_EQ(MakeNumberedJobName(name, nobodyReader, printer, u"report"), CXString(u"003"));
}

TEST_F(JobIdentityTest, WithoutNumberingTheJobNameIsTheDefaultAndTheCounterStays)
{
    HANDLE printer = printers_.Add(u"Office");
    DevmodeImage devmode = JobDevmode({}, u"ann");
    XDevmode reader(devmode.Get(), devmode.Size(), true);
    CXString name;
    EXPECT_EQ(MakeNumberedJobName(name, reader, printer, u"report"), CXString(u"report"));
    EXPECT_EQ(StoredJobIndex(), -1) << "never stored";
}

TEST_F(JobIdentityTest, ConcurrentJobsNeverGetTheSameNumber)
{
    HANDLE printer = printers_.Add(u"Office", {.configuration = Numbering()});
    constexpr int kJobsEach = 60;
    std::vector<std::vector<std::u16string>> names(2);
    auto numberJobs = [&](std::vector<std::u16string>& out) {
        DevmodeImage devmode = JobDevmode({}, u"ann");
        XDevmode reader(devmode.Get(), devmode.Size(), false);
        for (int i = 0; i < kJobsEach; ++i) {
            CXString name;
            MakeNumberedJobName(name, reader, printer, u"report");
            out.push_back(name.str());
        }
    };
    std::thread first(numberJobs, std::ref(names[0]));
    std::thread second(numberJobs, std::ref(names[1]));
    first.join();
    second.join();
    std::set<std::u16string> distinct(names[0].begin(), names[0].end());
    distinct.insert(names[1].begin(), names[1].end());
    EXPECT_EQ(distinct.size(), 2u * kJobsEach);
    EXPECT_EQ(StoredJobIndex(), 2 * kJobsEach + 1);
}

TEST_F(JobIdentityTest, TheSpoolerDocumentTakesTheNumberedName)
{
    HANDLE numbered = printers_.Add(u"Numbered", {.configuration = Numbering()});
    const DWORD job = JobPrinters::StartJob(numbered, u"report");
    EXPECT_EQ(UpdateSpoolerDocumentName(job, numbered, u"ann001"), TRUE);
    EXPECT_EQ(DocumentOf(numbered, job), u"ann001");
    EXPECT_EQ(UpdateSpoolerDocumentName(9999, numbered, u"ann002"), TRUE) << "no such job: nothing to do";

    HANDLE plain = printers_.Add(u"Plain");
    const DWORD other = JobPrinters::StartJob(plain, u"report");
    EXPECT_EQ(UpdateSpoolerDocumentName(other, plain, u"ann003"), TRUE);
    EXPECT_EQ(DocumentOf(plain, other), u"report") << "no numbering: not renamed";
}

TEST_F(JobIdentityTest, ColourNeedsTheJobNameMarkerWhereThePrinterAsksForIt)
{
    AttributeBytesIndexedList marker;
    marker.SetBooleanValue(kColorNeedsJobNameMarker, true);
    AttributeBytesIndexedList noColor;
    noColor.SetOptionValue(kColorRestriction, kNoJobPrintsInColor);
    AttributeBytesIndexedList otherRestriction;
    otherRestriction.SetOptionValue(kColorRestriction, static_cast<tagValueEnum>(9431));
    HANDLE plain = printers_.Add(u"Plain");
    HANDLE marked = printers_.Add(u"Marker", {.configuration = marker});
    HANDLE blackOnly = printers_.Add(u"Black only", {.configuration = noColor});
    HANDLE restricted = printers_.Add(u"Restricted", {.configuration = otherRestriction});
    HANDLE colorBit = printers_.Add(u"Colour bit", {.capability = 0x400});
    HANDLE otherColorBit = printers_.Add(u"Other colour bit", {.capability = 0x80000});
    HANDLE unrelatedBits = printers_.Add(u"Unrelated bits", {.capability = 0x3C0});

    DevmodeImage color = JobDevmode();
    color.Get()->dmColor = 2;
    DevmodeImage mono = JobDevmode();
    mono.Get()->dmColor = 1;

    struct Case {
        const char* name;
        HANDLE printer;
        const DEVMODEW* devmode;
        const char16_t* jobName;
        bool expected;
    };
    const Case cases[] = {
        {"a printer that asks nothing", plain, color.Get(), u"report", true},
        {"marker: an empty job name", marked, color.Get(), u"", false},
        {"marker: none in the name", marked, color.Get(), u"report", false},
        {"marker: \"@C\"", marked, color.Get(), u"report@C", true},
        {"marker: \"@c\"", marked, color.Get(), u"@creport", true},
        {"marker: \"%40C\"", marked, color.Get(), u"report%40C", true},
        {"marker: \"%40c\"", marked, color.Get(), u"report%40c", true},
        {"marker: \"%40\" alone", marked, color.Get(), u"report%40", false},
        {"marker given, but monochrome", marked, mono.Get(), u"report@C", false},
        {"no job prints in colour", blackOnly, color.Get(), u"report@C", false},
        {"another colour restriction", restricted, color.Get(), u"report", true},
        {"monochrome DEVMODE", plain, mono.Get(), u"report", false},
        {"monochrome DEVMODE, capability 0x400", colorBit, mono.Get(), u"report", true},
        {"monochrome DEVMODE, capability 0x80000", otherColorBit, mono.Get(), u"report", true},
        {"monochrome DEVMODE, other capability bits", unrelatedBits, mono.Get(), u"report", false},
        {"no DEVMODE", plain, nullptr, u"report", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasAtCJobMarker(c.printer, c.devmode, c.jobName), c.expected);
    }
}

}  // namespace
