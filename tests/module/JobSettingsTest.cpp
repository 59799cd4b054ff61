// Job settings files as renps-print reads them: the file itself, the lines, and each value read as
// the printer's data model types its feature.
#include "TestFiles.h"

#include "host/CoreFeatures.h"
#include "host/DriverSession.h"
#include "host/FaxClient.h"
#include "host/JobSettings.h"
#include "host/OutsideInput.h"
#include "host/PluginModule.h"
#include "host/PrinterInstaller.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2util/DataModelIds.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <sys/stat.h>

namespace {

using namespace DataModelIds;
using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string kDefinition = std::string(RENPS_SOURCE_DIR) + "/examples/printers/family-8432-basic";

void WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The message of the HostError that call throws, or "" (and a failure) when it throws none.
template <typename Call>
std::string ErrorOf(Call call)
{
    try {
        call();
    } catch (const host::HostError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

// Types as a small data model gives them; features not listed are not in it.
host::JobSettings::FeatureTypes TypesOf(std::map<int, FeatureType> types)
{
    return [types = std::move(types)](const FeatureId& feature) {
        const auto found = types.find(feature.GetNumber());
        return found == types.end() ? FeatureType::None : found->second;
    };
}

const host::JobSettings::FeatureTypes kTypes = TypesOf({
    {FEAT_COLOR_MODE, FeatureType::Option},
    {FEAT_PAGE_SIZE, FeatureType::Option},
    {FEAT_DRAFT_MODE, FeatureType::Option},
    {FEAT_COPY_COUNT, FeatureType::Integer},
    {FEAT_SCALE_PERCENTAGE, FeatureType::Integer},
    {FEAT_BOOKLET, FeatureType::Boolean},
    {FEAT_JOB_NAME, FeatureType::String},
    {FEAT_SENDER_NAME, FeatureType::String},
    {FEAT_SECURE_PRINT_PASSCODE, FeatureType::Bytes},
    {FEAT_TAB_MARGIN_SHIFT, FeatureType::Dimension},
    {FEAT_FINISHING, FeatureType::ListOfValues},
});

AttributeBytesFeatureId Id(int feature)
{
    return AttributeBytesFeatureId(FeatureId(feature));
}

TEST(JobSettingsTextTest, LinesByNameOrNumberAndFaultsNamingTheLine)
{
    const AttributeBytesIndexedList settings = host::JobSettings::Parse(
        "# comment\n\n  FEAT_COLOR_MODE=VAL_COLOR_MODE_COLOR \r\n168 = VAL_PAGE_SIZE_A4\nFEAT_DRAFT_MODE = 7060\n",
        "job");
    EXPECT_EQ(settings.GetItemCount(), 3u);
    EXPECT_EQ(settings.GetOptionValue(AttributeBytesFeatureId(FEAT_COLOR_MODE)), VAL_COLOR_MODE_COLOR);
    EXPECT_EQ(settings.GetOptionValue(AttributeBytesFeatureId(FEAT_PAGE_SIZE)), VAL_PAGE_SIZE_A4);
    EXPECT_EQ(settings.GetOptionValue(AttributeBytesFeatureId(FEAT_DRAFT_MODE)), VAL_DRAFT_MODE_ON);

    struct Case {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"unknown feature", "FEAT_COLOR_MODE = VAL_COLOR_MODE_COLOR\nFEAT_NOPE = VAL_DRAFT_MODE_ON\n",
         "job:2: unknown feature \"FEAT_NOPE\""},
        {"unknown value", "FEAT_COLOR_MODE = VAL_NOPE", "job:1: unknown value \"VAL_NOPE\""},
        {"unknown feature number", "\n\n99999 = VAL_DRAFT_MODE_ON", "job:3: unknown feature \"99999\""},
        {"no equals sign", "FEAT_COLOR_MODE VAL_COLOR_MODE_COLOR", "job:1: expected \"FEATURE = VALUE\""},
        {"empty value", "FEAT_COLOR_MODE =", "job:1: unknown value \"\""},
        {"a value of another feature", "FEAT_COLOR_MODE = VAL_DRAFT_MODE_ON",
         "job:1: the value VAL_DRAFT_MODE_ON belongs to FEAT_DRAFT_MODE, not to FEAT_COLOR_MODE"},
        {"a value number of another feature", "FEAT_COLOR_MODE = 6436",
         "job:1: the value VAL_PAGE_SIZE_A4 belongs to FEAT_PAGE_SIZE, not to FEAT_COLOR_MODE"},
        {"a feature twice", "FEAT_PAGE_SIZE = VAL_PAGE_SIZE_A4\n# the same by number\n168 = VAL_PAGE_SIZE_A4",
         "job:3: FEAT_PAGE_SIZE is given twice; first on line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ErrorOf([&] { host::JobSettings::Parse(c.text, "job"); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(JobSettingsTextTest, FaxRecipientsAndTheNoteAreTheFaxClientsLines)
{
    const std::string text = "FEAT_COLOR_MODE = VAL_COLOR_MODE_COLOR\nFAX_RECIPIENT = Ann Smith; 555 0100; 7\n"
                             "FAX_RECIPIENT = Bob;5550199\nFAX_COVER_SHEET_NOTE = \"Please call back\"\n";
    EXPECT_EQ(host::JobSettings::Parse(text, "job").GetItemCount(), 1u) << "no setting of the DEVMODE";
    const host::FaxClientData fax = host::FaxClient::Parse(text, "job");
    ASSERT_EQ(fax.recipients.size(), 2u);
    EXPECT_EQ(fax.recipients[0].name, u"Ann Smith");
    EXPECT_EQ(fax.recipients[0].number, u"555 0100");
    EXPECT_EQ(fax.recipients[0].mailbox, u"7");
    EXPECT_EQ(fax.recipients[1].number, u"5550199");
    EXPECT_EQ(fax.recipients[1].mailbox, u"");
    EXPECT_EQ(fax.coverSheetNote, std::optional<std::u16string>(u"Please call back"));
    EXPECT_TRUE(host::FaxClient::Parse("FEAT_COLOR_MODE = VAL_COLOR_MODE_COLOR\n", "job").IsEmpty());

    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"no number", "\nFAX_RECIPIENT = Ann", "job:2: FAX_RECIPIENT: expected \"name; number\""},
        {"an empty number", "FAX_RECIPIENT = Ann;  ; 7", "job:1: FAX_RECIPIENT: expected"},
        {"four parts", "FAX_RECIPIENT = Ann; 1; 2; 3", "job:1: FAX_RECIPIENT: expected"},
        {"a number too long", "FAX_RECIPIENT = Ann; " + std::string(47, '5'),
         "job:1: FAX_RECIPIENT: the number holds 47 characters, more than the 46 it may"},
        {"a mailbox too long", "FAX_RECIPIENT = Ann; 5; 1234", "the mailbox holds 4 characters"},
        {"a name too long", "FAX_RECIPIENT = " + std::string(32, 'n') + "; 5", "the name holds 32 characters"},
        {"a note twice", "FAX_COVER_SHEET_NOTE = a\nFAX_COVER_SHEET_NOTE = b", "job:2: FAX_COVER_SHEET_NOTE: the note is given twice"},
        {"a note too long", "FAX_COVER_SHEET_NOTE = " + std::string(1025, 'x'), "the note holds 1025 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ErrorOf([&] { host::FaxClient::Parse(c.text, "job"); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(JobSettingsTextTest, JobEntriesGiveTheClientJobDataAndTheWatermark)
{
    host::JobEntries entries;
    const AttributeBytesIndexedList settings = host::JobSettings::Parse(
        "CLIENT_JOB_DATA = \"S45=J. Smith;L15=2\"\nWATERMARK = Draft (v2)\nWATERMARK_PAGES = first\n"
        "FEAT_COLOR_MODE = VAL_COLOR_MODE_COLOR\n",
        "job", {}, &entries);
    EXPECT_EQ(entries.clientJobData, u"S45=J. Smith;L15=2");
    ASSERT_TRUE(entries.watermark.has_value());
    EXPECT_EQ(*entries.watermark, u"Draft (v2)");
    EXPECT_TRUE(entries.watermarkFirstPageOnly);
    // The watermark is recorded in the settings as the user interface records one.
    EXPECT_EQ(settings.GetNewValueId(AttributeBytesFeatureId(FEAT_WATERMARK)), CXString(u"1"));
    EXPECT_EQ(settings.GetItemCount(), 2u);

    host::JobEntries none;
    host::JobSettings::Parse("FEAT_COLOR_MODE = VAL_COLOR_MODE_COLOR\n", "job", {}, &none);
    EXPECT_TRUE(none.clientJobData.empty());
    EXPECT_FALSE(none.watermark.has_value());

    struct Case {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"pages other than every or first", "WATERMARK = x\nWATERMARK_PAGES = odd",
         "job:2: WATERMARK_PAGES takes every or first, not \"odd\""},
        {"pages without a watermark", "\nWATERMARK_PAGES = first", "job:2: WATERMARK_PAGES without a WATERMARK"},
        {"an empty watermark", "WATERMARK = \"\"", "job:1: WATERMARK takes a text that is not empty"},
        {"client job data twice", "CLIENT_JOB_DATA = a\nCLIENT_JOB_DATA = b",
         "job:2: CLIENT_JOB_DATA is given twice; first on line 1"},
        {"an open quote", "WATERMARK = \"Draft", "job:1: WATERMARK: the text's closing '\"' is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ErrorOf([&] { host::JobSettings::Parse(c.text, "job"); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(JobSettingsTextTest, ValuesAreReadAsTheDataModelTypesTheirFeatures)
{
    const AttributeBytesIndexedList settings = host::JobSettings::Parse(
        "FEAT_COPY_COUNT = 2\n"
        "FEAT_SCALE_PERCENTAGE = -2147483648\n"
        "FEAT_BOOKLET = true\n"
        "FEAT_JOB_NAME = Quarterly report, \xC3\xA9t\xC3\xA9 2024\n"
        "FEAT_SENDER_NAME = \"  \\\"Ann\\\" \\\\ Co  \"\n"
        "FEAT_SECURE_PRINT_PASSCODE = 0042\n"
        "FEAT_COLOR_MODE = VAL_COLOR_MODE_COLOR\n"
        "# features the data model lacks take option values, as before\n"
        "FEAT_STAPLE_POSITION = VAL_STAPLE_POSITION_FRONT\n",
        "job", kTypes);
    EXPECT_EQ(settings.GetItemCount(), 8u);
    EXPECT_EQ(settings.GetIntegerValue(Id(FEAT_COPY_COUNT)), 2);
    EXPECT_EQ(settings.GetIntegerValue(Id(FEAT_SCALE_PERCENTAGE)), INT32_MIN);
    EXPECT_TRUE(settings.GetBooleanValue(Id(FEAT_BOOKLET)));
    EXPECT_EQ(settings.GetStringValue(Id(FEAT_JOB_NAME)), CXString(u"Quarterly report, \u00E9t\u00E9 2024"));
    EXPECT_EQ(settings.GetStringValue(Id(FEAT_SENDER_NAME)), CXString(u"  \"Ann\" \\ Co  "));
    const ByteBuffer passcode = settings.GetDataBlobValue(Id(FEAT_SECURE_PRINT_PASSCODE));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(passcode.data()), passcode.size()), "0042");
    EXPECT_EQ(settings.GetOptionValue(Id(FEAT_COLOR_MODE)), VAL_COLOR_MODE_COLOR);
    EXPECT_EQ(settings.GetOptionValue(Id(FEAT_STAPLE_POSITION)), VAL_STAPLE_POSITION_FRONT);

    // An empty text is written in quotes, and "false" is a boolean.
    const AttributeBytesIndexedList more =
        host::JobSettings::Parse("FEAT_JOB_NAME = \"\"\nFEAT_BOOKLET=false", "job", kTypes);
    bool found = false;
    EXPECT_EQ(more.GetStringValue(Id(FEAT_JOB_NAME), &found), CXString());
    EXPECT_TRUE(found);
    EXPECT_FALSE(more.GetBooleanValue(Id(FEAT_BOOKLET), &found));
    EXPECT_TRUE(found);

    // A list of option values.
    const AttributeBytesIndexedList list =
        host::JobSettings::Parse("FEAT_FINISHING = VAL_STAPLE_SINGLE_PORTRAIT ,VAL_PUNCH_3_HOLE", "job", kTypes);
    ASSERT_EQ(list.GetIndexedCollectionCount(Id(FEAT_FINISHING)), 2u);
    EXPECT_EQ(list.GetOptionValueByIndex(Id(FEAT_FINISHING), 0), VAL_STAPLE_SINGLE_PORTRAIT);
    EXPECT_EQ(list.GetOptionValueByIndex(Id(FEAT_FINISHING), 1), VAL_PUNCH_3_HOLE);

    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a word for a whole number", "FEAT_COPY_COUNT = two",
         "job:1: FEAT_COPY_COUNT takes a whole number from -2147483648 to 2147483647, not \"two\""},
        {"a whole number too large", "FEAT_COPY_COUNT = 2147483648", "FEAT_COPY_COUNT takes a whole number"},
        {"a fraction", "FEAT_COPY_COUNT = 1.5", "FEAT_COPY_COUNT takes a whole number"},
        {"an option value for a whole number", "FEAT_COPY_COUNT = VAL_DRAFT_MODE_ON",
         "FEAT_COPY_COUNT takes a whole number"},
        {"yes for a boolean", "FEAT_BOOKLET = yes", "job:1: FEAT_BOOKLET takes true or false, not \"yes\""},
        {"a number for a boolean", "FEAT_BOOKLET = 1", "FEAT_BOOKLET takes true or false"},
        {"a boolean for an option", "FEAT_COLOR_MODE = true", "job:1: unknown value \"true\""},
        {"an unended quote", "FEAT_JOB_NAME = \"open", "job:1: FEAT_JOB_NAME: the text's closing '\"' is missing"},
        {"an unknown escape", "FEAT_JOB_NAME = \"a\\nb\"",
         "job:1: FEAT_JOB_NAME: in quotes only \\\" and \\\\ are escapes"},
        {"text that is not UTF-8", "FEAT_JOB_NAME = caf\xE9",
         "job:1: FEAT_JOB_NAME: the text \"caf\\xE9\" is not UTF-8"},
        {"bytes that are not ASCII", "FEAT_SECURE_PRINT_PASSCODE = \xC3\xA9",
         "job:1: FEAT_SECURE_PRINT_PASSCODE takes ASCII characters only"},
        {"a type a settings file does not give", "FEAT_TAB_MARGIN_SHIFT = 5",
         "job:1: FEAT_TAB_MARGIN_SHIFT is a dimension feature; a settings file gives option values, lists of them, "
         "whole numbers, true or false, and texts"},
        {"an unknown value in a list", "FEAT_FINISHING = VAL_STAPLE_SINGLE_PORTRAIT, VAL_NONSENSE",
         "job:1: FEAT_FINISHING takes option values separated by commas; unknown value \"VAL_NONSENSE\""},
        {"another feature's value in a list", "FEAT_FINISHING = VAL_COLLATED",
         "job:1: the value VAL_COLLATED belongs to FEAT_COLLATION, not to FEAT_FINISHING"},
        {"a control byte", "FEAT_JOB_NAME = a\x01z", "job:1: the line holds the control byte \\x01"},
        {"a NUL", "FEAT_JOB_NAME = a\0z"s, "job:1: the line holds the control byte \\x00"},
        {"a feature twice in different forms", "FEAT_COPY_COUNT = 1\n43 = 2",
         "job:2: FEAT_COPY_COUNT is given twice; first on line 1"},
        // Outside text is cut to a sane length, its control bytes escaped.
        {"a long unknown name", std::string(300, 'X') + " = 1",
         "job:1: unknown feature \"" + std::string(host::kShownTextLimit, 'X') + "...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ErrorOf([&] { host::JobSettings::Parse(c.text, "job", kTypes); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_LT(message.size(), 2 * host::kShownTextLimit + 200) << message;
    }
}

class SettingsFile : public ::testing::Test {
protected:
    fs::path File(const std::string& name, const std::string& text)
    {
        const fs::path file = folder_.Path() / name;
        WriteText(file, text);
        return file;
    }
    testfiles::TempFolder folder_;
};

TEST_F(SettingsFile, IsARegularFileOfAtMostOneMebibyteThatMayStartWithAByteOrderMark)
{
    const fs::path marked = File("marked.txt",
                                 "\xEF\xBB\xBF"
                                 "FEAT_COLOR_MODE = VAL_COLOR_MODE_COLOR\n");
    EXPECT_EQ(host::JobSettings::ParseFile(marked.string()).GetOptionValue(Id(FEAT_COLOR_MODE)), VAL_COLOR_MODE_COLOR);
    // At the cap: read; one byte more: refused, naming the file and the cap.
    const std::string line = "# " + std::string(98, '-') + "\n";
    std::string full;
    while (full.size() < host::JobSettings::kLargestFile)
        full += line;
    full.resize(host::JobSettings::kLargestFile - 1);
    full += "\n";
    EXPECT_EQ(host::JobSettings::ReadFile(File("full.txt", full).string()).size(), host::JobSettings::kLargestFile);
    const fs::path large = File("large.txt", full + "#");

    const fs::path fifo = folder_.Path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"missing", (folder_.Path() / "none.txt").string(),
         "the settings file \"" + (folder_.Path() / "none.txt").string() + "\" does not exist"},
        {"a folder", folder_.String(), "the settings file \"" + folder_.String() + "\" is not a file"},
        {"a pipe, which is not read", fifo.string(), "the settings file \"" + fifo.string() + "\" is not a file"},
        {"too large", large.string(),
         "the settings file \"" + large.string() + "\" holds 1048577 bytes, more than the 1048576 (1 MiB) allowed"},
        {"a name holding a NUL", marked.string() + "\0.other"s,
         "the settings file \"" + marked.string() + "\\x00.other\" holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ErrorOf([&] { host::JobSettings::ParseFile(c.path); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST_F(SettingsFile, FaultsNameTheFileAndTheLine)
{
    const fs::path file =
        File("job.txt", "FEAT_COLOR_MODE = VAL_COLOR_MODE_COLOR\nFEAT_COLOR_MODE = VAL_COLOR_MODE_COLOR\n");
    EXPECT_EQ(ErrorOf([&] { host::JobSettings::ParseFile(file.string()); }),
              file.string() + ":2: FEAT_COLOR_MODE is given twice; first on line 1");
}

TEST(RenpsPrintInputs, NamesHoldingANulAreRefused)
{
    // Cut at the NUL each would name another file or folder, here one that exists.
    const std::string folder = kDefinition + "\0/elsewhere"s;
    testfiles::TempFolder state;
    platform::SetStateDirectory(state.String());
    host::Trace trace;
    host::DriverSession session(host::PluginModule::DefaultPath(), trace);
    const struct {
        const char* name;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"a printer definition folder", [&] { host::PrinterInstaller::Install(folder); },
         "the printer definition folder"},
        {"the definition's core features", [&] { host::CoreFeaturesOfDefinition(folder); },
         "the printer definition folder"},
        {"a plug-in", [&] { host::PluginModule(host::PluginModule::DefaultPath() + "\0.so"s); }, "the plug-in path"},
        {"a DEVMODE file", [&] { host::JobSettings::RunSession(session, kDefinition, kDefinition, "job\0.dm"s); },
         "the DEVMODE file \"job\\x00.dm\" holds a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ErrorOf(c.call);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("holds a NUL byte"), std::string::npos) << message;
    }
    EXPECT_TRUE(platform::InstalledPrinters().empty());
    EXPECT_FALSE(session.Module() != nullptr && session.Module()->IsLoaded());
    platform::SetStateDirectory("");
}

class InstalledDataModel : public ::testing::Test {
protected:
    void SetUp() override { platform::SetStateDirectory(state_.String()); }
    void TearDown() override { platform::SetStateDirectory(""); }
    testfiles::TempFolder state_;
};

TEST_F(InstalledDataModel, GivesTheTypesOfItsFeatures)
{
    const host::PrinterInstaller::Installed installed = host::PrinterInstaller::Install(kDefinition);
    Printer printer{CXString(installed.printerName)};
    const std::string file =
        platform::PosixPath(PrintDriver::GetTalvoDriverDataFilePathFromHandle(printer.GetHandle()).ToUtf8());
    const host::JobSettings::FeatureTypes types = host::JobSettings::DataModelTypes(file);
    EXPECT_EQ(types(FeatureId(FEAT_COPY_COUNT)), FeatureType::Integer);
    EXPECT_EQ(types(FeatureId(FEAT_BOOKLET)), FeatureType::Boolean);
    EXPECT_EQ(types(FeatureId(FEAT_JOB_NAME)), FeatureType::String);
    EXPECT_EQ(types(FeatureId(FEAT_COLOR_MODE)), FeatureType::Option);
    EXPECT_EQ(types(FeatureId(FEAT_RGB_SOURCE)), FeatureType::None);  // the 8432's model removes it

    const std::string message = ErrorOf([&] { host::JobSettings::DataModelTypes(state_.String() + "/none.json"); });
    EXPECT_NE(message.find("none.json"), std::string::npos) << message;
}

}  // namespace
