// The LAN-fax attribute lines at the start of a fax job: the JOBATTR lines of the Fernel family and
// the OID lines of the others in both forms, at the point the capability word chooses, each line
// one insertion of feature 0; and every client value kept to its field's characters, so that
// hostile recipients and options still give well-formed PJL with no line of their own.
#include "GeneratorTestBed.h"

#include "PjlChecker.h"

#include "features/LanFaxVerticalFeature.h"
#include "renps/insertion/PjlValue.h"

#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/LittleEndian.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutText(Bytes& bytes, std::size_t offset, const std::u16string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        LittleEndian::WriteU16(bytes.data(), bytes.size(), offset + 2 * i, text[i]);
}

struct Recipient {
    std::u16string number;
    std::u16string mailbox;
};

// OEMESC_SET_FAX_RECIPIENTS's input: the count, then the records.
Bytes RecipientsInput(const std::vector<Recipient>& recipients, std::uint32_t count)
{
    Bytes bytes(4 + recipients.size() * LanFaxClientRecipient::kSize, 0);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 0, count);
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        const std::size_t record = 4 + i * LanFaxClientRecipient::kSize;
        PutText(bytes, record, recipients[i].number);
        PutText(bytes, record + LanFaxClientRecipient::kMailboxOffset, recipients[i].mailbox);
    }
    return bytes;
}

Bytes RecipientsInput(const std::vector<Recipient>& recipients)
{
    return RecipientsInput(recipients, static_cast<std::uint32_t>(recipients.size()));
}

struct Options {
    std::uint32_t report = VAL_FAX_REPORT_OFF;
    std::uint32_t resolution = VAL_FAX_RESOLUTION_NORMAL;
    std::uint32_t transmission = VAL_FAX_TRANSMISSION_G3_14400;
    bool delayed = false;
    std::u16string prefix;
    std::u16string account;
    std::u16string sendTime;
};

// OEMESC_SET_FAX_EXTRA_DATA's input; the send time runs to the end of the record, its null included.
Bytes OptionsInput(const Options& options)
{
    Bytes bytes(LanFaxClientOptions::kFixedSize + 2 * (options.sendTime.size() + 1), 0);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 0, options.report);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 4, options.resolution);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 8, options.transmission);
    bytes[12] = options.delayed ? 1 : 0;
    PutText(bytes, LanFaxClientOptions::kPrefixOffset, options.prefix.substr(0, 4));
    PutText(bytes, LanFaxClientOptions::kAccountOffset, options.account.substr(0, 16));
    PutText(bytes, LanFaxClientOptions::kSendTimeOffset, options.sendTime);
    return bytes;
}

GeneratorTestBed::Product Product(const char* id, int family)
{
    GeneratorTestBed::Product product;
    product.id = id;
    product.family = family;
    return product;
}

class FaxLines : public ::testing::Test {
protected:
    // A fax job on the product, its LAN-fax object enabled with the capability word.
    void Start(const GeneratorTestBed::Product& product, std::uint32_t capability,
               std::int32_t copyMode = VAL_UNSPECIFIED, std::int32_t jobType = VAL_JOB_TYPE_FAX)
    {
        // One bed at a time: each owns the process's state folder while it lives.
        bed_.reset();
        bed_ = std::make_unique<GeneratorTestBed>();
        bed_->Install(product);
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_JOB_TYPE, static_cast<tagValueEnum>(jobType));
        if (copyMode != VAL_UNSPECIFIED)
            settings.SetOptionValue(FEAT_COPY_MODE, static_cast<tagValueEnum>(copyMode));
        bed_->SetSettings(settings);
        std::unique_ptr<XDevmode> reader = bed_->Reader();
        DEVINFO devInfo{};
        DEVOBJ devobj{};
        devobj.hPrinter = bed_->Printer();
        Fax().HandleEnablePDEV(&devobj, *reader, &devInfo, bed_->Pdev().GetDriverInterface(), capability, 0,
                               product.family);
        EXPECT_EQ(devInfo.flGraphicsCaps & GCAPS_DONTJOURNAL, jobType == VAL_JOB_TYPE_FAX ? GCAPS_DONTJOURNAL : 0u);
    }
    LanFaxVerticalFeature& Fax() { return *bed_->Pdev().GetLanFax(); }
    ULONG Send(ULONG code, const Bytes& input)
    {
        std::uint8_t taken = 0xEE;
        const ULONG answer = Fax().HandleClientEscape(nullptr, bed_->Pdev(), code, static_cast<ULONG>(input.size()),
                                                      input.data(), 1, &taken);
        EXPECT_EQ(taken, answer == S_OK ? 1 : 0);
        return answer;
    }
    // The fax lines a generation queued at the point, in order.
    std::vector<std::string> Lines(std::int32_t section)
    {
        bed_->Queue().BeginGeneration();
        std::unique_ptr<XDevmode> reader = bed_->Reader();
        EXPECT_TRUE(Fax().EmitFaxHeader(bed_->Printer(), bed_->Pdev(), *reader, bed_->Queue(),
                                        bed_->Pdev().GetProductData()));
        bed_->Queue().EndGeneration();
        std::vector<std::string> lines;
        for (const PdlInsertion& record : bed_->Queue().GetInsertions()) {
            EXPECT_EQ(record.featureId, 0);
            EXPECT_EQ(record.repeatType, REPEAT_ONCE_PER_GENERATION);
            if (record.section == section)
                lines.emplace_back(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
        }
        return lines;
    }

    std::unique_ptr<GeneratorTestBed> bed_;
};

TEST_F(FaxLines, TheFernelFamilyTakesJobAttributesInItsOrder)
{
    Start(Product("PM83", VAL_CONTROLLER_FAMILY_FERNEL), 0x200);
    ASSERT_EQ(Send(OEMESC_SET_FAX_RECIPIENTS, RecipientsInput({{u"5550100", u"7"}, {u"5550199", u"0"}, {u"0301", u""}})),
              static_cast<ULONG>(S_OK));
    Options options;
    options.report = VAL_FAX_REPORT_ON_ERROR;
    options.resolution = VAL_FAX_RESOLUTION_SUPER_FINE;
    options.transmission = VAL_FAX_TRANSMISSION_MODE_3;
    options.delayed = true;
    options.prefix = u"9";
    options.sendTime = u"2026:12:27:18:30";
    ASSERT_EQ(Send(OEMESC_SET_FAX_EXTRA_DATA, OptionsInput(options)), static_cast<ULONG>(S_OK));
    const std::vector<std::string> expected = {
        "@PJL SET JOBATTR=\"@FARE=SUPERFINE\"\n",
        "@PJL SET JOBATTR=\"@TRRE=ONERROR\"\n",
        "@PJL SET JOBATTR=\"@TXHE=ON\"\n",
        "@PJL SET JOBATTR=\"@FAEN=9-5550100{20}{33}{40007}\"\n",
        "@PJL SET JOBATTR=\"@FAEN=9-5550199{20}{33}\"\n",
        "@PJL SET JOBATTR=\"@FAEN=9-0301{20}{33}\"\n",
        "@PJL SET JOBATTR=\"@DESE=2026:12:27:18:30\"\n",
    };
    EXPECT_EQ(Lines(PSINJECT_BEGINSTREAM), expected);
    EXPECT_TRUE(Lines(PSINJECT_PSADOBE).empty());
}

TEST_F(FaxLines, TheFernelValuesMapAsTheirTablesSay)
{
    struct Case {
        std::uint32_t resolution;
        std::uint32_t report;
        std::uint32_t transmission;
        const char* fare;
        const char* trre;
        const char* mode;
    };
    const Case cases[] = {
        {VAL_FAX_RESOLUTION_NORMAL, VAL_FAX_REPORT_OFF, VAL_FAX_TRANSMISSION_G3_14400, "NORMAL", "OFF", "{31}"},
        {VAL_FAX_RESOLUTION_ULTRA_FINE, VAL_FAX_REPORT_CONFIRMATION_SHEET, VAL_FAX_TRANSMISSION_MODE_2, "ULTRAFINE",
         "ON", "{32}"},
        {8111, VAL_FAX_REPORT_EMAIL_NOTIFICATION, VAL_FAX_TRANSMISSION_MODE_4, "FINE", "ON", "{34}"},
        {0, 0, VAL_FAX_TRANSMISSION_G3_FORCED_4800, "FINE", "ON", "{30}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fare);
        Start(Product("PM83", VAL_CONTROLLER_FAMILY_FERNEL), 0);
        Send(OEMESC_SET_FAX_RECIPIENTS, RecipientsInput({{u"1", u""}}));
        Options options;
        options.resolution = c.resolution;
        options.report = c.report;
        options.transmission = c.transmission;
        Send(OEMESC_SET_FAX_EXTRA_DATA, OptionsInput(options));
        const std::vector<std::string> lines = Lines(PSINJECT_PSADOBE);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], std::string("@PJL SET JOBATTR=\"@FARE=") + c.fare + "\"\n");
        EXPECT_EQ(lines[1], std::string("@PJL SET JOBATTR=\"@TRRE=") + c.trre + "\"\n");
        EXPECT_EQ(lines[3], std::string("@PJL SET JOBATTR=\"@FAEN=1{20}") + c.mode + "\"\n");
    }
}

TEST_F(FaxLines, TheLanguageSwitchNeedsOnlyTheRecipientsBuffer)
{
    struct Case {
        const char* name;
        bool buffer;
        std::uint32_t count;
        std::int32_t jobType;
        std::int32_t copyMode;
        std::size_t attributeLines;
        bool languageSwitch;
    };
    const Case cases[] = {
        {"no recipients buffer: no fax line at all", false, 0, VAL_JOB_TYPE_FAX, VAL_COPY_MODE_PROOF, 0, false},
        {"count 0: only the switch", true, 0, VAL_JOB_TYPE_FAX, VAL_COPY_MODE_PROOF, 0, true},
        {"not a fax job: only the switch", true, 1, VAL_JOB_TYPE_NORMAL, VAL_COPY_MODE_PROOF, 0, true},
        {"a fax job without the copy mode: no switch", true, 1, VAL_JOB_TYPE_FAX, VAL_COPY_MODE_NORMAL, 4, false},
        {"a fax job with it: both", true, 1, VAL_JOB_TYPE_FAX, VAL_COPY_MODE_PROOF, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Product("PM83", VAL_CONTROLLER_FAMILY_FERNEL), 0, c.copyMode, c.jobType);
        if (c.buffer)
            Send(OEMESC_SET_FAX_RECIPIENTS, RecipientsInput(c.count == 0 ? std::vector<Recipient>{} : std::vector<Recipient>{{u"1", u""}}));
        Send(OEMESC_SET_FAX_EXTRA_DATA, OptionsInput({}));
        EXPECT_EQ(Lines(PSINJECT_PSADOBE).size(), c.attributeLines);
        const std::vector<std::string> start = Lines(PSINJECT_BEGINSTREAM);
        EXPECT_EQ(start, c.languageSwitch ? std::vector<std::string>{"@PJL ENTER LANGUAGE=POSTSCRIPT\n"}
                                          : std::vector<std::string>{});
    }
}

TEST_F(FaxLines, OtherFamiliesTakeOidLinesInTheFormTheirProductTakes)
{
    const std::vector<std::string> body = {
        "OID_ATT_FAX_COVER_SHEET TRUE;\n",
        "OID_ATT_FAX_CONFIRMATION_SHEET TRUE;\n",
        "OID_ATT_FAX_RESOLUTION 1;\n",
        "OID_ATT_FAX_TYPE OID_VAL_FAX_TYPE_G3_FORCED_4800;\n",
        "OID_ATT_CREDIT_CARD \"4711 Sales\";\n",
        "OID_ATT_JOB_FAX_AFTER \"18:30\";\n",
        "OID_ATT_FAX_DESTINATION_PHONE \"0,5550100\";\n",
        "OID_ATT_FAX_MAILBOX %s;\n",
        "OID_ATT_FAX_DESTINATION_PHONE \"0,5550199\";\n",
    };
    struct Case {
        const char* name;
        const char* product;
        int family;
        std::uint32_t capability;
        const char* lead;
        std::int32_t section;
        const char* mailbox;
    };
    const Case cases[] = {
        {"comment form at the stream's start", "PM84", VAL_CONTROLLER_FAMILY_CORVALEN, 0x200, "%%",
         PSINJECT_BEGINSTREAM, "12"},
        {"PJL form for the PJL products", "PM21", VAL_CONTROLLER_FAMILY_MO, 0x200, "@PJL COMMENT ",
         PSINJECT_BEGINSTREAM, "\"12\""},
        {"PJL form before the Adobe line without the capability", "PM84", VAL_CONTROLLER_FAMILY_CORVALEN, 0,
         "@PJL COMMENT ", PSINJECT_PSADOBE, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Product(c.product, c.family), c.capability);
        Send(OEMESC_SET_FAX_RECIPIENTS, RecipientsInput({{u"5550100", u"12"}, {u"5550199", u"0"}}));
        Options options;
        options.report = VAL_FAX_REPORT_CONFIRMATION_SHEET;
        options.resolution = VAL_FAX_RESOLUTION_ULTRA_FINE;
        options.transmission = VAL_FAX_TRANSMISSION_G3_FORCED_4800;
        options.prefix = u"0";
        options.account = u"4711 Sales";
        options.delayed = true;
        options.sendTime = u"18:30";
        Send(OEMESC_SET_FAX_EXTRA_DATA, OptionsInput(options));
        Send(OEMESC_SET_CLIENT_PROLOG_DATA, Bytes{'%', '!'});
        std::vector<std::string> expected;
        for (const std::string& line : body) {
            std::string text = c.lead + line;
            if (const std::size_t at = text.find("%s"); at != std::string::npos)
                text.replace(at, 2, c.mailbox);
            expected.push_back(text);
        }
        EXPECT_EQ(Lines(c.section), expected);
    }
}

TEST_F(FaxLines, TheEmailNotificationReplacesTheConfirmationSheetWhereTheDeviceOffersIt)
{
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "offered" : "not offered");
        Start(Product("PM84", VAL_CONTROLLER_FAMILY_CORVALEN), 0x200);
        AttributeBytesIndexedList device;
        device.SetOptionValue(FEAT_FAX_EMAIL_NOTIFICATION,
                              offered ? VAL_FAX_EMAIL_NOTIFICATION_ON : static_cast<tagValueEnum>(11037));
        AttributeBytesIndexedList settings;
        settings.SetCollection(FEAT_DEVICE_SETTINGS, device);
        bed_->SetDeviceSettings(settings);
        Send(OEMESC_SET_FAX_RECIPIENTS, RecipientsInput({{u"1", u""}}));
        Options options;
        options.report = VAL_FAX_REPORT_EMAIL_NOTIFICATION;
        Send(OEMESC_SET_FAX_EXTRA_DATA, OptionsInput(options));
        // A line break cannot end the comment, a quote cannot end the value: it becomes an apostrophe.
        const std::string email = " ann@example.com, bob@example.com\r\n\"@PJL";
        Send(OEMESC_SET_FAX_CONFIRMATION_EMAIL, Bytes(email.begin(), email.end()));
        const std::vector<std::string> lines = Lines(PSINJECT_BEGINSTREAM);
        ASSERT_GE(lines.size(), 3u);
        if (offered) {
            EXPECT_EQ(lines[1], "%%OID_ATT_FAX_NOTIFICATION_EMAIL_CONFIRMATION TRUE;\n");
            EXPECT_EQ(lines[2], "%%OID_ATT_FAX_NOTIFICATION_EMAIL_ADDRESS \"ann@example.com;bob@example.com'@PJL\";\n");
        } else {
            EXPECT_EQ(lines[1], "%%OID_ATT_FAX_CONFIRMATION_SHEET FALSE;\n");
            EXPECT_EQ(lines[2], "%%OID_ATT_FAX_RESOLUTION 0;\n");
        }
    }
}

TEST_F(FaxLines, HostileRecipientsAndOptionsAddNoLine)
{
    Start(Product("PM83", VAL_CONTROLLER_FAMILY_FERNEL), 0x200);
    const std::u16string injected = u"5550100\"\r\n@PJL DEFAULT HOLD=ON\r\n";
    Send(OEMESC_SET_FAX_RECIPIENTS,
         RecipientsInput({{injected.substr(0, 46), u"1\n\"2"}, {u"\"\r\n", u""}, {u"+49 (30) 123-45#*p,9", u"x"}}));
    Options options;
    options.delayed = true;
    options.prefix = u"\r\n0";
    options.sendTime = u"18:30\"\n@PJL RESET\n";
    Send(OEMESC_SET_FAX_EXTRA_DATA, OptionsInput(options));
    const std::vector<std::string> expected = {
        "@PJL SET JOBATTR=\"@FARE=NORMAL\"\n",
        "@PJL SET JOBATTR=\"@TRRE=OFF\"\n",
        "@PJL SET JOBATTR=\"@TXHE=ON\"\n",
        // Letters, quotes and line ends go; a number with nothing left is no destination.
        "@PJL SET JOBATTR=\"@FAEN=0-5550100{20}{31}{40012}\"\n",
        "@PJL SET JOBATTR=\"@FAEN=0-+49 (30) 123-45#*,9{20}{31}\"\n",
        "@PJL SET JOBATTR=\"@DESE=18:30\"\n",
    };
    const std::vector<std::string> lines = Lines(PSINJECT_BEGINSTREAM);
    EXPECT_EQ(lines, expected);
    std::string header = "\x1b%-12345X@PJL JOB MODE=DIRECTFAX\n";
    for (const std::string& line : lines)
        header += line;
    header += "%!PS\n\x1b%-12345X@PJL EOJ\n";
    EXPECT_TRUE(printer::PjlIsWellFormed(header, printer::PjlDialect::NoLanguageSwitch));
}

TEST_F(FaxLines, ARegeneratedQueueAddsNoSecondSet)
{
    Start(Product("PM83", VAL_CONTROLLER_FAMILY_FERNEL), 0x200);
    Send(OEMESC_SET_FAX_RECIPIENTS, RecipientsInput({{u"1", u""}}));
    Send(OEMESC_SET_FAX_EXTRA_DATA, OptionsInput({}));
    EXPECT_EQ(Lines(PSINJECT_BEGINSTREAM).size(), 4u);
    bed_->Queue().Invalidate();
    EXPECT_EQ(Lines(PSINJECT_BEGINSTREAM).size(), 4u);
}

TEST(FaxValues, EachFieldKeepsOnlyItsCharacters)
{
    struct Case {
        const char16_t* value;
        FaxValueForm form;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"+1 (555) 010-0#*,9", FaxValueForm::Number, u"+1 (555) 010-0#*,9"},
        {u" 555\"\r\n\x1b%-12345X{20}x\u00E9 ", FaxValueForm::Number, u"555-1234520"},
        {u"0042", FaxValueForm::Mailbox, u"0042"},
        {u"4 2;\"", FaxValueForm::Mailbox, u"42"},
        {u"2026-12-27 18:30", FaxValueForm::SendTime, u"2026-12-27 18:30"},
        {u"27.12.2026 18:30\r\n\"@PJL RESET", FaxValueForm::SendTime, u"27.12.2026 18:30"},
        {u"", FaxValueForm::Number, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CXString(c.value).ToUtf8());
        EXPECT_EQ(SanitizeFaxValue(CXString(c.value), c.form), CXString(c.expected));
    }
}

}  // namespace
