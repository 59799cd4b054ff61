// LAN-fax jobs end to end: on every example printer a fax job whose client hands over recipients
// and options by escape carries its fax attributes in its product's form, passes the PJL checker
// and prints; hostile recipients add no line; and the user's fax data file keeps recipients and
// notes from job to job as the persistence preferences say, and loses them when they say not to,
// also through renps-print with the recipients in its settings file.
#include "JobSupport.h"

#include "PjlChecker.h"
#include "printer/Expect.h"

#include "host/FaxClient.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "t2util/UTF8Ini.h"
#include "t2util/User.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// The fax data file is read for the job's ticket, so the jobs ask for one (the example data models
// hold no default that would).
const std::string kFaxSettings = "FEAT_JOB_TYPE = VAL_JOB_TYPE_FAX\nFEAT_SEND_JOB_TICKET = true\n";

std::string NameOf(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

// The printer name an example definition installs.
std::u16string PrinterNameOf(const fs::path& definition)
{
    std::ifstream in(definition / "printer.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t key = text.find("\"name\"");
    const std::size_t open = text.find('"', text.find(':', key) + 1);
    const std::size_t close = text.find('"', open + 1);
    const std::string name = text.substr(open + 1, close - open - 1);
    return std::u16string(name.begin(), name.end());
}

const std::vector<host::FaxRecipient> kHostile = {
    {u"Ann", u"555 0100\"\r\n@PJL DEFAULT HOLD=ON", u"7"},
    {u"Bob", u"5550199\r\n%%OID_ATT_INJECTED TRUE;", u"\"\n"},
};

class FaxJob : public ::testing::TestWithParam<std::string> {
protected:
    job::Job FaxOf(const std::vector<host::FaxRecipient>& recipients) const
    {
        job::Job job;
        // Printed directly, so that the stream reaches the spooler on every example printer.
        job.definition = job::DefinitionWithWorkflowType(GetParam(), state_.Folder().Path(), 1);
        job.settings = kFaxSettings;
        job.beforePage = [recipients](host::DeviceContext& dc, int page) {
            if (page == 1) {
                EXPECT_TRUE(host::FaxClient::SendEscapes(dc, host::FaxClientData{recipients, std::nullopt}));
            }
        };
        return job;
    }

    job::StateFolder state_;
};

TEST_P(FaxJob, CarriesItsAttributesInItsProductsForm)
{
    const auto printed = job::PrintThroughPlugin(FaxOf(kHostile), state_.Folder().Path());
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    const std::string& stream = printed->stream;
    const bool fernel = GetParam() == "family-8433-custom-procset";
    if (fernel) {
        EXPECT_NE(stream.find("@PJL SET JOBATTR=\"@FAEN=555 0100{20}{30}{40007}\"\n"), std::string::npos) << stream;
        EXPECT_NE(stream.find("@PJL SET JOBATTR=\"@FAEN=5550199{20}{30}\"\n"), std::string::npos) << stream;
        EXPECT_TRUE(printer::PjlIsWellFormed(stream, printer::PjlDialect::NoLanguageSwitch));
    } else {
        EXPECT_NE(stream.find("OID_ATT_FAX_DESTINATION_PHONE \"555 0100\";\n"), std::string::npos) << stream;
        EXPECT_NE(stream.find("OID_ATT_FAX_MAILBOX "), std::string::npos) << stream;
        EXPECT_NE(stream.find("OID_ATT_FAX_DESTINATION_PHONE \"5550199\";\n"), std::string::npos) << stream;
        // Where the product has a PJL header, the OID lines are PJL comments inside it.
        const bool pjl = printer::WithoutTicket(stream).rfind("\x1b%-12345X", 0) == 0;
        EXPECT_TRUE(printer::PjlIsWellFormed(stream, pjl ? printer::PjlDialect::LanguageSwitch : printer::PjlDialect::None));
    }
    // No client text made a line of its own.
    EXPECT_EQ(stream.find("@PJL DEFAULT"), std::string::npos);
    EXPECT_EQ(stream.find("OID_ATT_INJECTED"), std::string::npos);
    EXPECT_PRINTS(stream, 2);
}

TEST_P(FaxJob, WithoutRecipientsHasNoFaxLines)
{
    const auto printed = job::PrintThroughPlugin(FaxOf({}), state_.Folder().Path());
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    EXPECT_EQ(printed->stream.find("@FAEN"), std::string::npos);
    EXPECT_EQ(printed->stream.find("OID_ATT_FAX_"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Examples, FaxJob, ::testing::ValuesIn(job::ExamplePrinters()), NameOf);

TEST(FaxJobs, EachDocumentOnOneDeviceContextCarriesTheRecipientsItWasGiven)
{
    // The recipients a document's client handed over go with its ticket, so the next document's
    // client can hand over its own.
    job::StateFolder state;
    job::Job job;
    job.definition = job::ExampleFolder("family-8431-oid-pjl-comment");
    job.settings = kFaxSettings;
    int document = 0;
    job.beforePage = [&document](host::DeviceContext& dc, int page) {
        if (page != 1)
            return;
        const std::u16string number = document++ == 0 ? u"5550100" : u"5550199";
        EXPECT_TRUE(host::FaxClient::SendEscapes(dc, host::FaxClientData{{{u"Ann", number, u""}}, std::nullopt}));
    };
    const auto printed = job::PrintDocumentsThroughPlugin(job, state.Folder().Path(), 2);
    ASSERT_EQ(printed.size(), 2u);
    for (std::size_t i = 0; i < printed.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(printed[i]->result.aborted) << printed[i]->result.abortReason;
        const std::string mine = i == 0 ? "\"5550100\"" : "\"5550199\"";
        const std::string other = i == 0 ? "\"5550199\"" : "\"5550100\"";
        EXPECT_NE(printed[i]->stream.find("OID_ATT_FAX_DESTINATION_PHONE " + mine), std::string::npos);
        EXPECT_EQ(printed[i]->stream.find("OID_ATT_FAX_DESTINATION_PHONE " + other), std::string::npos);
        EXPECT_TRUE(printer::PjlIsWellFormed(printed[i]->stream, printer::PjlDialect::LanguageSwitch));
    }
}

struct Kept {
    bool exists = false;
    bool readOnly = false;
    int recipients = -1;
    int noteSize = -1;
};

Kept DataFileOf(const std::u16string& printerName)
{
    const CXString file(host::FaxClient::DataFilePath(printerName));
    Kept kept;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    kept.exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!kept.exists)
        return kept;
    kept.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    UTF8Ini ini;
    int records = 0;
    for (int k = 1; k <= 10; ++k) {
        std::uint8_t record[504];
        records += ini.GetPrivateProfileStructW(u"Recipients", CXString::Formatted(u"Recipient_%d", k), record,
                                                sizeof record, file)
                       ? 1
                       : 0;
    }
    kept.recipients = std::min(records, ini.GetPrivateProfileIntW(u"General", u"Recipients", -1, file));
    kept.noteSize = ini.GetPrivateProfileIntW(u"Cover Sheet Note", u"Size", -1, file);
    return kept;
}

void Prefer(const std::u16string& printerName, bool recipients, bool notes)
{
    const User user(u"PrinterDriver");
    const CXString key = CXString(printerName) + CXString(u"\\LanFax");
    ASSERT_TRUE(user.StoreUserDataLongInRegistry(key, u"PersistRecipients", true, recipients ? 1 : 0, false));
    ASSERT_TRUE(user.StoreUserDataLongInRegistry(key, u"PersistCoversheetNotes", true, notes ? 1 : 0, false));
}

TEST(FaxDataFile, KeepsRecipientsAndNotesFromJobToJobAsThePreferencesSay)
{
    struct Case {
        const char* name;
        bool recipients, notes;
        Kept after;
    };
    // The note is "Call back" with its null: 20 bytes; a blanked one is 2.
    const Case cases[] = {
        {"both persist", true, true, {true, true, 2, 20}},
        {"only the recipients", true, false, {true, true, 2, 2}},
        {"only the notes", false, true, {true, true, 0, 20}},
        {"nothing persists", false, false, {false, false, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job::StateFolder state;
        job::Job job;
        job.definition = job::ExampleFolder("generic-driver-pm12");
        job.settings = kFaxSettings;
        const std::u16string printer = PrinterNameOf(job.definition);
        Prefer(printer, c.recipients, c.notes);
        host::FaxClient::WriteDataFile(printer, {{{u"Ann", u"5550100", u""}, {u"Bob", u"5550199", u""}}, u"Call back"});
        ASSERT_FALSE(job::PrintThroughPlugin(job, state.Folder().Path())->result.aborted);
        const Kept after = DataFileOf(printer);
        EXPECT_EQ(after.exists, c.after.exists);
        EXPECT_EQ(after.readOnly, c.after.readOnly);
        EXPECT_EQ(after.recipients, c.after.recipients);
        EXPECT_EQ(after.noteSize, c.after.noteSize);

        // The next job of the user finds what was kept, and keeps it again.
        ASSERT_FALSE(job::PrintThroughPlugin(job, state.Folder().Path())->result.aborted);
        const Kept again = DataFileOf(printer);
        EXPECT_EQ(again.exists, c.after.exists);
        EXPECT_EQ(again.recipients, c.after.recipients);
        EXPECT_EQ(again.noteSize, c.after.noteSize);
    }
}

TEST(FaxDataFile, RenpsPrintTakesRecipientsAndNotesFromItsSettingsFile)
{
    job::StateFolder state;
    const fs::path definition = job::ExampleFolder("family-8431-oid-pjl-comment");
    const std::u16string printer = PrinterNameOf(definition);
    const fs::path settings = state.Folder().Path() / "fax.txt";
    std::ofstream(settings) << kFaxSettings
                            << "FAX_RECIPIENT = Ann Smith; 555 0100; 7\nFAX_RECIPIENT = Bob; 5550199\n"
                               "FAX_COVER_SHEET_NOTE = \"Call back\"\n";
    Prefer(printer, true, true);
    const fs::path out = state.Folder().Path() / "job.prn";
    const std::string command = std::string("'") + RENPS_PRINT_PATH + "' --state '" + state.Folder().String() +
                                "' --printer '" + definition.string() + "' --settings '" + settings.string() +
                                "' --sample 1 -o '" + out.string() + "' 2>&1";
    std::string said;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        said += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    std::ifstream in(out, std::ios::binary);
    const std::string stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(stream.find("@PJL COMMENT OID_ATT_FAX_DESTINATION_PHONE \"555 0100\";\n"
                          "@PJL COMMENT OID_ATT_FAX_MAILBOX \"7\";\n"
                          "@PJL COMMENT OID_ATT_FAX_DESTINATION_PHONE \"5550199\";\n"),
              std::string::npos)
        << stream.substr(0, 1200);
    EXPECT_TRUE(printer::PjlIsWellFormed(stream, printer::PjlDialect::LanguageSwitch));
    EXPECT_PRINTS(stream, 1);
    const Kept kept = DataFileOf(printer);
    EXPECT_TRUE(kept.exists && kept.readOnly);
    EXPECT_EQ(kept.recipients, 2);
    EXPECT_EQ(kept.noteSize, 20);
}

}  // namespace
