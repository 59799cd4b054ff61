// The LAN-fax client data: the escapes' records read within their buffers, the client prolog at
// its point, the user's fax data file read for the ticket (by version, with damaged files counted
// as empty and reported) and cleaned up afterwards as the persistence preferences say, and the
// file's data in the job's fax settings of a data model.
#include "DevmodeTestSupport.h"
#include "TestPrinter.h"

#include "devmode/XDevmode.h"
#include "features/LanFaxVerticalFeature.h"
#include "pdev/XOemPdev.h"

#include "host/CoreDriver.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/System.h"
#include "t2core/DataModelManager.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"
#include "t2util/UTF8Ini.h"
#include "t2util/User.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> reports;
void CollectReport(const CXString& report, bool)
{
    reports.push_back(report.ToUtf8());
}

LanFaxFileRecipient FileRecipient(const char16_t* name, const char16_t* number, std::int32_t entry = 0)
{
    LanFaxFileRecipient recipient;
    recipient.name = CXString(name);
    recipient.faxNumber = CXString(number);
    recipient.text381 = CXString(u"Talvo");
    recipient.value384 = entry;
    return recipient;
}

// A UTF-16 text with its null, as the client stores note and e-mail.
Bytes TextWithNull(const std::u16string& text)
{
    Bytes bytes(2 * (text.size() + 1), 0);
    for (std::size_t i = 0; i < text.size(); ++i)
        LittleEndian::WriteU16(bytes.data(), bytes.size(), 2 * i, text[i]);
    return bytes;
}

class LanFax : public ::testing::Test {
protected:
    LanFax()
    {
        platform::SetUserNameOverride(std::string("alice"));
        oldSink_ = TalvoException::SetMessageSink(CollectReport);
        reports.clear();
        devobj_.hPrinter = printer_.Handle();
        devobj_.pdevOEM = &pdev_;
        pdev_.SetDriverInterface(&core_);
        fax_.InitializeForPrinter(printer_.Handle(), true, false);
    }
    ~LanFax() override
    {
        TalvoException::SetMessageSink(oldSink_);
        platform::SetUserNameOverride(std::nullopt);
    }

    const CXString& File() const { return fax_.GetFaxDataFilePath(); }
    fs::path PosixFile() const { return platform::PosixPath(File().ToUtf8()); }
    std::string FileText() const
    {
        std::ifstream in(PosixFile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The file as the client writes it; a null recipient leaves its record out.
    void WriteDataFile(int version, const std::vector<std::optional<LanFaxFileRecipient>>& recipients,
                       const std::u16string& note = u"", const std::u16string& email = u"")
    {
        fs::create_directories(PosixFile().parent_path());
        UTF8Ini ini;
        ASSERT_TRUE(ini.WritePrivateProfileIntW(u"General", u"Version", version, File()));
        ASSERT_TRUE(ini.WritePrivateProfileIntW(u"General", u"Recipients", static_cast<int>(recipients.size()), File()));
        for (std::size_t k = 0; k < recipients.size(); ++k) {
            if (!recipients[k])
                continue;
            const ByteBuffer record = recipients[k]->ToBytes();
            ASSERT_TRUE(ini.WritePrivateProfileStructW(u"Recipients", CXString::Formatted(u"Recipient_%d", int(k + 1)),
                                                       record.data(), record.size(), File()));
        }
        const Bytes noteBytes = TextWithNull(note);
        ini.WritePrivateProfileIntW(u"Cover Sheet Note", u"Size", static_cast<int>(noteBytes.size()), File());
        ini.WritePrivateProfileStructW(u"Cover Sheet Note", u"Text", noteBytes.data(), noteBytes.size(), File());
        const Bytes emailBytes = TextWithNull(email);
        ini.WritePrivateProfileIntW(u"Confirmation Email", u"EmailLength", static_cast<int>(emailBytes.size()), File());
        ini.WritePrivateProfileStructW(u"Confirmation Email", u"EmailRecipients", emailBytes.data(), emailBytes.size(),
                                       File());
    }
    void Persist(const char16_t* name, bool on)
    {
        ASSERT_TRUE(User(u"PrinterDriver").StoreUserDataLongInRegistry(u"Office\\LanFax", name, true, on ? 1 : 0, false));
    }
    ULONG Send(ULONG code, const Bytes& input, std::uint8_t* taken = nullptr)
    {
        SURFOBJ surface{};
        surface.dhpdev = &devobj_;
        return fax_.HandleClientEscape(&surface, pdev_, code, static_cast<ULONG>(input.size()), input.data(),
                                       taken != nullptr ? 1 : 0, taken);
    }
    std::string Spooled() const { return std::string(core_.Spooled().begin(), core_.Spooled().end()); }

    testfiles::TestPrinter printer_;
    host::CoreDriverPS core_;
    XOemPdev pdev_;
    DEVOBJ devobj_{};
    LanFaxVerticalFeature fax_;
    TalvoException::MessageSink oldSink_ = nullptr;
};

TEST_F(LanFax, TheDataFileIsTheUsersAndNamedByThePrintersCrc)
{
    const std::u16string name = u"Office";
    Bytes bytes = TextWithNull(name);
    bytes.resize(bytes.size() - 2);
    const auto crc = static_cast<unsigned>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    EXPECT_EQ(PosixFile(), fs::path(printer_.State().String()) / "users" / "alice" / "AppData" / "Roaming" / "Talvo" /
                               ("tfd" + std::to_string(crc) + ".fax"));
}

TEST_F(LanFax, TheVersionDecidesWhatIsRead)
{
    struct Case {
        int version;
        bool answer;
        std::size_t recipients;
        const char16_t* email;
    };
    const Case cases[] = {{4, false, 0, u""}, {5, true, 1, u""}, {6, true, 1, u"ann@example.com"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Persist(u"PersistRecipients", true);
        WriteDataFile(c.version, {FileRecipient(u"Ann", u"5550100")}, u"Urgent", u"ann@example.com");
        EXPECT_EQ(fax_.ReadFaxDataFile(true, true, true, true), c.answer);
        EXPECT_EQ(fax_.GetFileRecipients().size(), c.recipients);
        EXPECT_EQ(fax_.GetConfirmationEmail(), CXString(c.email));
        EXPECT_EQ(fax_.GetCoverSheetNote(), CXString(c.answer ? u"Urgent" : u""));
        SetFileAttributesW(File().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(LanFax, RecordsThatCannotBeReadOrLackANameOrNumberAreDroppedAndNotCounted)
{
    WriteDataFile(6, {FileRecipient(u"Ann", u"5550100", 17), std::nullopt, FileRecipient(u"", u"5550111"),
                      FileRecipient(u"Dan", u""), FileRecipient(u"Eve", u"12,34", 0)});
    // A record whose checksum does not hold.
    UTF8Ini ini;
    Bytes damaged(LanFaxFileRecipient::kSize * 2 + 2, '0');
    ini.WritePrivateProfileStringW(u"Recipients", u"Recipient_6", std::u16string(damaged.begin(), damaged.end()).c_str(),
                                   File());
    ini.WritePrivateProfileIntW(u"General", u"Recipients", 6, File());
    ASSERT_TRUE(fax_.ReadFaxDataFile(true, true, false, true));
    const std::vector<LanFaxFileRecipient>& read = fax_.GetFileRecipients();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, CXString(u"Ann"));
    EXPECT_EQ(read[0].text381, CXString(u"Talvo"));
    EXPECT_EQ(read[0].value384, 17);
    EXPECT_EQ(read[1].faxNumber, CXString(u"12,34")) << "the comma fix is the Fernel family's only";
    EXPECT_TRUE(reports.empty());
}

TEST_F(LanFax, TheFernelFamilyHasCommasInNumbersTurnedIntoDashes)
{
    XDevmode none;
    fax_.HandleEnablePDEV(&devobj_, none, nullptr, &core_, 0x200, 0, VAL_CONTROLLER_FAMILY_FERNEL);
    WriteDataFile(5, {FileRecipient(u"Ann", u"555,0100"), FileRecipient(u"Bob", u"1,2,3")});
    ASSERT_TRUE(fax_.ReadFaxDataFile(true, true, false, true));
    ASSERT_EQ(fax_.GetFileRecipients().size(), 2u);
    EXPECT_EQ(fax_.GetFileRecipients()[0].faxNumber, CXString(u"555-0100"));
    EXPECT_EQ(fax_.GetFileRecipients()[1].faxNumber, CXString(u"1-2-3"));
    ASSERT_TRUE(fax_.ReadFaxDataFile(true, true, false, false));
    EXPECT_EQ(fax_.GetFileRecipients()[0].faxNumber, CXString(u"555,0100")) << "only with the fix asked for";
}

TEST_F(LanFax, ADamagedFileCountsAsEmptyIsReportedAndIsLeftAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(UTF8Ini&)> damage;
        const char* report;
    };
    const Case cases[] = {
        {"a count of millions", [&](UTF8Ini& ini) { ini.WritePrivateProfileIntW(u"General", u"Recipients", 5000000, File()); },
         "recipient count 5000000 is outside 0 to 1000"},
        {"a negative count", [&](UTF8Ini& ini) { ini.WritePrivateProfileIntW(u"General", u"Recipients", -3, File()); },
         "recipient count -3"},
        {"a note of a megabyte",
         [&](UTF8Ini& ini) { ini.WritePrivateProfileIntW(u"Cover Sheet Note", u"Size", 1 << 20, File()); },
         "cover sheet note size 1048576"},
        {"an e-mail of negative length",
         [&](UTF8Ini& ini) { ini.WritePrivateProfileIntW(u"Confirmation Email", u"EmailLength", -2, File()); },
         "e-mail text size -2"},
        {"a file too large to read",
         [&](UTF8Ini&) { std::ofstream(PosixFile(), std::ios::app) << std::string(UTF8Ini::kLargestFile, ';'); },
         "more than the 4194304 allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        WriteDataFile(6, {FileRecipient(u"Ann", u"5550100")}, u"note", u"a@b");
        UTF8Ini ini;
        c.damage(ini);
        const std::string before = FileText();
        EXPECT_FALSE(fax_.ReadFaxDataFile(true, true, true, true));
        EXPECT_TRUE(fax_.GetFileRecipients().empty());
        EXPECT_TRUE(fax_.GetConfirmationEmail().IsEmpty());
        EXPECT_TRUE(fax_.GetCoverSheetNote().IsEmpty());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find("counts as empty"), std::string::npos) << reports[0];
        EXPECT_TRUE(FileText() == before) << "a damaged file is not touched";
    }
}

TEST_F(LanFax, ThePreferencesDecideWhatTheFileKeeps)
{
    struct Case {
        bool recipients, notes, email;
    };
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, false}, {true, true, true},
                          {false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recipients << c.notes << c.email);
        Persist(u"PersistRecipients", c.recipients);
        Persist(u"PersistCoversheetNotes", c.notes);
        Persist(u"PersistConfirmationEmail", c.email);
        WriteDataFile(6, {FileRecipient(u"Ann", u"5550100"), FileRecipient(u"Bob", u"5550199")}, u"Urgent", u"a@b");
        fax_.WriteFaxDataFile();
        if (!c.recipients && !c.notes && !c.email) {
            EXPECT_FALSE(fs::exists(PosixFile()));
            continue;
        }
        ASSERT_TRUE(fs::exists(PosixFile()));
        EXPECT_EQ(GetFileAttributesW(File().c_str()), FILE_ATTRIBUTE_READONLY);
        const std::string text = FileText();
        EXPECT_EQ(text.find("[Recipients]") != std::string::npos, c.recipients) << text;
        EXPECT_EQ(text.find("\nRecipients=2\r") != std::string::npos, c.recipients) << text;
        EXPECT_EQ(text.find("\nRecipients=0\r") != std::string::npos, !c.recipients) << text;
        EXPECT_EQ(text.find("Size=2\r\nText=000000") != std::string::npos, !c.notes) << text;
        EXPECT_EQ(text.find("EmailLength=2\r\nEmailRecipients=000000") != std::string::npos, !c.email) << text;

        // What is kept comes back at the next job; the blanked parts do not.
        ASSERT_TRUE(fax_.ReadFaxDataFile(true, true, true, true));
        EXPECT_EQ(fax_.GetFileRecipients().size(), c.recipients ? 2u : 0u);
        EXPECT_EQ(fax_.GetCoverSheetNote(), CXString(c.notes ? u"Urgent" : u""));
        EXPECT_EQ(fax_.GetConfirmationEmail(), CXString(c.email ? u"a@b" : u""));
        SetFileAttributesW(File().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(LanFax, AMissingOrOldFileGivesNothingButStillHasThePreferencesApplied)
{
    EXPECT_FALSE(fax_.ReadFaxDataFile(true, true, false, true));
    EXPECT_FALSE(fs::exists(PosixFile()));
    WriteDataFile(4, {FileRecipient(u"Ann", u"5550100")});
    EXPECT_FALSE(fax_.ReadFaxDataFile(true, true, false, true));
    EXPECT_FALSE(fs::exists(PosixFile())) << "nothing persists: the old file goes";
}

TEST_F(LanFax, TheClientPrologIsWrittenOnceAtItsPoint)
{
    XDevmode none;
    // Held before the prolog point: written there.
    fax_.HandleEnablePDEV(&devobj_, none, nullptr, &core_, 0x200, 0, 0);
    ASSERT_EQ(Send(OEMESC_SET_CLIENT_PROLOG_DATA, {'%', 'A', '\n'}), static_cast<ULONG>(S_OK));
    EXPECT_EQ(Spooled(), "");
    EXPECT_EQ(fax_.Handle_PSINJECT_BEGINPROLOG(&devobj_, pdev_), S_OK);
    EXPECT_EQ(Spooled(), "%A\n");
    EXPECT_FALSE(fax_.HasClientPrologData());
    EXPECT_EQ(fax_.Handle_PSINJECT_BEGINPROLOG(&devobj_, pdev_), S_OK);
    EXPECT_EQ(Spooled(), "%A\n");

    // Arriving after the first page's prolog point: written at once.
    fax_.HandleEnablePDEV(&devobj_, none, nullptr, &core_, 0x200, 0, 0);
    pdev_.SetPageCount(1);
    EXPECT_EQ(fax_.Handle_PSINJECT_BEGINPROLOG(&devobj_, pdev_), S_OK);
    std::uint8_t taken = 0;
    ASSERT_EQ(Send(OEMESC_SET_CLIENT_PROLOG_DATA, {'%', 'B', '\n'}, &taken), static_cast<ULONG>(S_OK));
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(Spooled(), "%A\n%B\n");

    // After a later page's prolog point without data: never.
    fax_.HandleEnablePDEV(&devobj_, none, nullptr, &core_, 0x200, 0, 0);
    pdev_.SetPageCount(2);
    EXPECT_EQ(fax_.Handle_PSINJECT_BEGINPROLOG(&devobj_, pdev_), S_OK);
    ASSERT_EQ(Send(OEMESC_SET_CLIENT_PROLOG_DATA, {'%', 'C', '\n'}), static_cast<ULONG>(S_OK));
    EXPECT_EQ(fax_.Handle_PSINJECT_BEGINPROLOG(&devobj_, pdev_), S_OK);
    EXPECT_EQ(Spooled(), "%A\n%B\n");
    EXPECT_EQ(Send(OEMESC_SET_CLIENT_PROLOG_DATA, {'%', 'D', '\n'}), static_cast<ULONG>(E_FAIL)) << "one is held";
}

TEST_F(LanFax, EscapeRecordsAreReadWithinTheirFields)
{
    // A fax number of 47 characters without its null runs into the mailbox field; the mailbox has
    // none either and ends with the record.
    Bytes recipients(4 + 2 * LanFaxClientRecipient::kSize, 'A');
    LittleEndian::WriteU32(recipients.data(), recipients.size(), 0, 2);
    for (std::size_t i = 4; i + 1 < recipients.size(); i += 2)
        LittleEndian::WriteU16(recipients.data(), recipients.size(), i, u'7');
    ASSERT_EQ(Send(OEMESC_SET_FAX_RECIPIENTS, recipients), static_cast<ULONG>(S_OK));
    const std::vector<LanFaxClientRecipient> read = fax_.GetClientRecipients();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].faxNumber.str(), std::u16string(47, u'7'));
    EXPECT_EQ(read[1].mailbox.str(), std::u16string(4, u'7'));

    // The send time runs to the end of the record, an odd byte left out.
    Bytes options(LanFaxClientOptions::kFixedSize + 7, 0);
    for (std::size_t i = LanFaxClientOptions::kSendTimeOffset; i < options.size(); ++i)
        options[i] = i % 2 == 0 ? '1' : 0;
    ASSERT_EQ(Send(OEMESC_SET_FAX_EXTRA_DATA, options), static_cast<ULONG>(S_OK));
    EXPECT_EQ(fax_.GetClientOptions().sendTime, CXString(u"111"));
    EXPECT_EQ(Send(OEMESC_SET_FAX_EXTRA_DATA, options), static_cast<ULONG>(E_FAIL)) << "one is held";

    // A count the buffer cannot hold is refused, as is a second buffer.
    EXPECT_EQ(Send(OEMESC_SET_FAX_RECIPIENTS, recipients), static_cast<ULONG>(E_FAIL));
    LanFaxVerticalFeature other;
    Bytes wrapped(12, 0);
    LittleEndian::WriteU32(wrapped.data(), wrapped.size(), 0, 0x7AFAFAFB);
    EXPECT_EQ(other.HandleClientEscape(nullptr, pdev_, OEMESC_SET_FAX_RECIPIENTS, 12, wrapped.data(), 0, nullptr),
              static_cast<ULONG>(E_FAIL));
    EXPECT_FALSE(other.HasClientRecipients());
}

TEST_F(LanFax, ResetTakesTheBuffersOverAndDisableFreesThem)
{
    Send(OEMESC_SET_FAX_RECIPIENTS, {0, 0, 0, 0});
    Send(OEMESC_SET_FAX_EXTRA_DATA, Bytes(LanFaxClientOptions::kFixedSize, 0));
    Send(OEMESC_SET_CLIENT_PROLOG_DATA, {'%'});
    Send(OEMESC_SET_FAX_CONFIRMATION_EMAIL, {'a', '@', 'b'});
    LanFaxVerticalFeature next;
    EXPECT_EQ(next.CopyFrom(fax_), 0);
    EXPECT_TRUE(next.HasClientRecipients() && next.HasClientOptions() && next.HasClientPrologData());
    EXPECT_EQ(next.GetConfirmationEmail(), CXString(u"a@b"));
    EXPECT_FALSE(fax_.HasClientRecipients() || fax_.HasClientOptions() || fax_.HasClientPrologData());
    EXPECT_EQ(next.ReleaseBuffers(&devobj_), 0);
    EXPECT_FALSE(next.HasClientRecipients() || next.HasClientOptions() || next.HasClientPrologData());
}

TEST(LanFaxText, RecipientListsAreNormalized)
{
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"ann@x.com, bob@x.com;;carl@x.com ", u"ann@x.com;bob@x.com;carl@x.com"},
        {u" ann@x.com ,  bob@x.com", u"ann@x.com;bob@x.com"},
        {u";;;", u""},
        {u"ann", u"ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CXString(c.in).ToUtf8());
        EXPECT_EQ(NormalizeRecipientList(CXString(c.in)), CXString(c.out));
    }
    EXPECT_EQ(CollapseSeparators(CXString(u";a;;b, c;")), CXString(u"a;b, c"));
}

TEST_F(LanFax, TheFilesDataReachesTheJobsFaxSettings)
{
    const fs::path model = fs::path(printer_.State().String()) / "fax.json";
    std::ofstream(model) << R"({"dataModel": 1, "features": [
        {"feature": "FEAT_FAX", "type": "collection", "features": [
            {"feature": "FEAT_FAX_DIALING_PREFIX", "type": "string", "maxCharacters": 8},
            {"feature": "FEAT_FAX_RECIPIENTS", "type": "list", "items": "collection", "features": [
                {"feature": 379, "type": "string", "maxCharacters": 64},
                {"feature": 380, "type": "string", "maxCharacters": 64},
                {"feature": 381, "type": "string", "maxCharacters": 64},
                {"feature": 382, "type": "string", "maxCharacters": 64},
                {"feature": 383, "type": "string", "maxCharacters": 64},
                {"feature": 384, "type": "integer", "range": [0, 2147483647], "default": 0}]},
            {"feature": "FEAT_FAX_COVER_SHEET", "type": "collection", "features": [
                {"feature": "FEAT_FAX_COVER_SHEET_NOTE", "type": "string", "maxCharacters": 1024}]},
            {"feature": "FEAT_FAX_CONFIRMATION_EMAIL", "type": "string", "maxCharacters": 256}]}]})";
    std::unique_ptr<DataModelManager> manager = PopulatedDataModel(model, {});
    DataModelFeatureServices& services = manager->GetFeatureServices();
    ListOfFeaturesRef fax = services.GetRootListOfFeatures().GetListOfFeatures(FEAT_FAX);
    fax.GetStringFeature(FEAT_FAX_DIALING_PREFIX).SetValue(CXString(u"0"));
    ASSERT_TRUE(fax.IsSpecified());

    WriteDataFile(6, {FileRecipient(u"Ann", u"5550100", 9), FileRecipient(u"Bob", u"5550199")}, u"Urgent",
                  u" ann@x.com, bob@x.com ");
    ASSERT_TRUE(fax_.ReadFaxDataFile(true, true, true, true));
    fax_.SetFaxFeatures(&services, true, true);

    const ListOfValuesRef list = fax.GetListOfValues(FEAT_FAX_RECIPIENTS);
    ASSERT_EQ(list.GetNumItems(), 2u);
    EXPECT_EQ(list.GetListOfFeatures(0).GetStringFeature(FEAT_FAX_RECIPIENT_NAME).GetValue(), CXString(u"Ann"));
    EXPECT_EQ(list.GetListOfFeatures(0).GetStringFeature(FEAT_FAX_RECIPIENT_NUMBER).GetValue(), CXString(u"0-5550100"));
    EXPECT_EQ(list.GetListOfFeatures(0).GetStringFeature(FEAT_FAX_RECIPIENT_DETAIL_1).GetValue(), CXString(u"Talvo"));
    EXPECT_EQ(list.GetListOfFeatures(0).GetIntegerFeature(FEAT_FAX_RECIPIENT_ENTRY).GetValue(), 9);
    EXPECT_FALSE(list.GetListOfFeatures(1).GetIntegerFeature(FEAT_FAX_RECIPIENT_ENTRY).IsSpecified());
    EXPECT_EQ(fax.GetStringFeature(FeatureIdWithContext({FEAT_FAX_COVER_SHEET, FEAT_FAX_COVER_SHEET_NOTE})).GetValue(),
              CXString(u"Urgent"));
    EXPECT_EQ(fax.GetStringFeature(FEAT_FAX_CONFIRMATION_EMAIL).GetValue(), CXString(u"ann@x.com;bob@x.com"));
    EXPECT_TRUE(fax_.GetFileRecipients().empty()) << "the file's data is let go";
    EXPECT_TRUE(fax_.GetConfirmationEmail().IsEmpty());

    // A second ticket replaces the list rather than adding to it.
    WriteDataFile(6, {FileRecipient(u"Cy", u"1")});
    ASSERT_TRUE(fax_.ReadFaxDataFile(true, true, false, true));
    fax_.SetFaxFeatures(&services, false, true);
    EXPECT_EQ(list.GetNumItems(), 1u);
}

}  // namespace
