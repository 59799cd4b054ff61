// Whole jobs that take a job ticket, for each example printer that takes one: the ticket at its place
// in the stream (the TPIF document, or the comment lines where the printer's configuration asks for
// them), valid against its schema and carrying the job's settings in the value rules' form; outside
// texts with quotes, markup, line ends and non-Latin characters; the job number made once per job;
// the PDL-encryption key in the ticket and a job whose ticket failed after its key was made.

#include "JobSupport.h"
#include "OpensslTool.h"
#include "XmlLintTool.h"

#include "platform/DevMode.h"
#include "platform/Registry.h"
#include "t2util/BuiltInSecrets.h"
#include "t2util/LittleEndian.h"
#include "t2util/User.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <map>
#include <regex>
#include <sstream>

namespace {

const std::string kUel = "\x1b%-12345X";
// The application's document name: the job name the ticket takes (FEAT_USE_PDEV_JOB_NAME).
const std::u16string kDocumentName = u"Q&A <draft> \"v2\"\r\nZ\u00fcrich \u03a9\u03bc\u03ad\u03b3\u03b1";
// The directory's user name, a client's value: the user name, and so the sender.
const std::u16string kUserName = u"Ann \"O'Neil\" <ops> & co\r\n\u6f22\u5b57";
const char* const kMessage = "Bring \\\"coffee\\\" <now> & \xC3\xA9l\xC3\xA9phant \xCE\xA9";

std::string TicketSettings()
{
    return std::string(
               "FEAT_SEND_JOB_TICKET = true\n"
               "FEAT_USE_PDEV_JOB_NAME = true\n"
               "FEAT_SENDER_IS_USER = true\n"
               "FEAT_FINISHING = VAL_STAPLE_SINGLE_PORTRAIT, VAL_PUNCH_3_HOLE\n"
               "FEAT_MESSAGE = \"") +
           kMessage + "\"\n";
}

std::string Utf8(const std::u16string& text)
{
    return CXString(text).ToUtf8();
}

std::string Between(const std::string& stream, const std::string& from, const std::string& to)
{
    const std::size_t start = stream.find(from);
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = stream.find(to, start);
    return end == std::string::npos ? std::string() : stream.substr(start, end + to.size() - start);
}

// Line ends as a parser of each form hands them back: XML folds CR LF and CR into LF.
std::string FoldLineEnds(const std::string& text)
{
    return std::regex_replace(text, std::regex("\r\n?"), "\n");
}

struct TicketPrinter {
    const char* name;
    bool comments;  // the comment ticket, else the TPIF document
    bool utf8;      // the TPIF document's encoding
};

void PrintTo(const TicketPrinter& printer, std::ostream* out)
{
    *out << printer.name;
}

class PrinterTakingATicket : public ::testing::TestWithParam<TicketPrinter> {
protected:
    std::unique_ptr<job::Printed> Print()
    {
        job::Job job = job::ExampleJob(GetParam().name);
        job.settings = TicketSettings();
        job.start.name = kDocumentName;
        job.start.clientParameters = u"S51=" + kUserName;
        auto printed = job::PrintThroughPlugin(job, state_.Folder().Path());
        EXPECT_FALSE(printed->result.aborted) << printed->result.abortReason;
        return printed;
    }

    job::StateFolder state_;
};

TEST_P(PrinterTakingATicket, TheTicketOpensTheJobAndCarriesItsSettings)
{
    const auto printed = Print();
    const std::string& stream = printed->stream;
    EXPECT_PRINTS(stream, 2);
    if (GetParam().comments) {
        const std::string block = Between(stream, "%TLVbegin", "%TLVend\n");
        ASSERT_FALSE(block.empty()) << stream.substr(0, 2000);
        // Before the page description, as its first comments.
        EXPECT_EQ(stream.find("%TLVbegin"), 0u);
        EXPECT_LT(stream.find("%TLVend\n"), stream.find("%!PS-Adobe"));
        // Every line parses back as one field.
        std::map<std::string, std::vector<std::string>> fields;
        std::istringstream in(block);
        for (std::string line; std::getline(in, line);) {
            ASSERT_EQ(line.rfind("%TLV", 0), 0u) << line;
            ASSERT_EQ(line.find('\r'), std::string::npos) << line;
            const std::size_t colon = line.find(": ");
            if (colon != std::string::npos)
                fields[line.substr(4, colon - 4)].push_back(line.substr(colon + 2));
        }
        EXPECT_EQ(fields["title"], std::vector<std::string>{"Q&A <draft> \"v2\"  Z\xFCrich ?????"});
        EXPECT_EQ(fields["senderName"], std::vector<std::string>{"Ann \"O'Neil\" <ops> & co  ??"});
        EXPECT_EQ(fields["message"], std::vector<std::string>{"Bring \"coffee\" <now> & \xE9l\xE9phant ?"});
        EXPECT_EQ(fields["copyCount"], std::vector<std::string>{"1"});
        // The core of this printer has no duplex: the ticket's own sides; the DEVMODE's collation.
        EXPECT_EQ(fields["requirements"], (std::vector<std::string>{"simplex", "uncollated"}));
        EXPECT_EQ(fields["edgeStitching"], std::vector<std::string>{"SinglePortrait"});
        return;
    }

    const std::string ticket = Between(stream, "<?xml", "</tpif>\n");
    ASSERT_FALSE(ticket.empty()) << stream.substr(0, 2000);
    EXPECT_LT(stream.find("</tpif>"), stream.find("%!PS-Adobe"));
    if (stream.rfind(kUel + "@PJL JOB\n", 0) == 0) {
        // A printer of print-ticket level 1 reads the ticket inside its PJL job, before the
        // language switch.
        EXPECT_EQ(stream.find("<?xml"), (kUel + "@PJL JOB\n").size());
        EXPECT_LT(stream.find("</tpif>"), stream.find("@PJL ENTER LANGUAGE"));
    } else {
        EXPECT_EQ(stream.find("<?xml"), 0u);
        if (stream.find(kUel) != std::string::npos) {
            EXPECT_LT(stream.find("</tpif>"), stream.find(kUel));
        }
    }
    SKIP_WITHOUT_XMLLINT();
    EXPECT_EQ(testfiles::XmllintComplaints(ticket, true), "") << ticket;
    EXPECT_EQ(ticket.rfind(GetParam().utf8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                           : "<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
                           0),
              0u);

    pugi::xml_document document;
    // The ANSI document carries what Windows-1252 lacks as references; pugixml reads it as Latin-1,
    // which agrees on every byte this job uses.
    ASSERT_TRUE(document.load_buffer(ticket.data(), ticket.size(), pugi::parse_default,
                                     GetParam().utf8 ? pugi::encoding_utf8 : pugi::encoding_latin1));
    const pugi::xml_node tpif = document.child("tpif");
    const auto text = [&](const char* path) { return std::string(tpif.first_element_by_path(path).text().get()); };
    EXPECT_EQ(text("job-name"), FoldLineEnds(Utf8(kDocumentName)));
    EXPECT_EQ(text("sender-name"), FoldLineEnds(Utf8(kUserName)));
    EXPECT_EQ(text("job-owner"), FoldLineEnds(Utf8(kUserName)));
    EXPECT_EQ(text("message"), "Bring \"coffee\" <now> & \xC3\xA9l\xC3\xA9phant \xCE\xA9");
    // Copies and collation as the DEVMODE has them.
    EXPECT_EQ(text("copy-count"), "1");
    EXPECT_EQ(text("collation"), "UNCOLLATED");
    EXPECT_EQ(text("driver-kind"), "DRIVER_KIND_POSTSCRIPT");
    EXPECT_EQ(text("driver-type"), "DRIVER_TYPE_POSTSCRIPT");
    EXPECT_EQ(text("content-orientation"), "CONTENT_PORTRAIT");
    std::vector<std::string> finishing;
    for (const pugi::xml_node item : tpif.child("finishing").children("value"))
        finishing.push_back(item.text().get());
    if (std::string(GetParam().name) == "print-ticket") {
        // A print-ticket product without a finisher of its own: the positions by the paper, and the
        // punch's edge added.
        EXPECT_EQ(finishing, (std::vector<std::string>{"STAPLE_SINGLE_PORTRAIT", "PUNCH_3_HOLE", "PUNCH_LEFT"}));
    } else {
        EXPECT_EQ(finishing, (std::vector<std::string>{"STAPLE_SINGLE_PORTRAIT", "PUNCH_3_HOLE"}));
    }
    // The user-preference source is one of the ticket's data sources: its starting values arrive.
    EXPECT_EQ(text("postscript-passthrough"), "POSTSCRIPT_PASSTHROUGH_ON");
    EXPECT_EQ(text("preference-mode"), "PREFERENCE_MODE_SECOND");
    EXPECT_FALSE(text("preference-count").empty());
    // Features the job did not choose stay out.
    EXPECT_FALSE(tpif.child("job-passcode"));
    EXPECT_FALSE(tpif.child("device-settings"));
}

INSTANTIATE_TEST_SUITE_P(Examples, PrinterTakingATicket,
                         ::testing::Values(TicketPrinter{"print-ticket", false, true},
                                           TicketPrinter{"family-8431-oid-pjl-comment", false, false},
                                           TicketPrinter{"family-8432-basic", true, false}),
                         [](const ::testing::TestParamInfo<TicketPrinter>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(JobTicket, AJobThatAsksForNoTicketGetsNone)
{
    job::StateFolder state;
    job::Job job = job::ExampleJob("print-ticket");
    job.settings = "FEAT_SEND_JOB_TICKET = false\n";
    const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    EXPECT_EQ(printed->stream.find("<?xml"), std::string::npos);
    EXPECT_PRINTS(printed->stream, 2);
}

// The printer numbers job names: the job's number is made once, when the job starts, and the ticket
// carries that number, as the PJL and the spooler do; the counter moves by one.
TEST(JobTicket, TheNumberedJobNameIsMadeOncePerJob)
{
    job::StateFolder state;
    job::Job job = job::ExampleJob("family-8433-custom-procset");
    job.settings = "FEAT_SEND_JOB_TICKET = true\nFEAT_JOB_NAME = Report\n";
    const std::filesystem::path port = state.Folder().Path() / "port.prn";
    std::ofstream(port) << "";
    job.beforePage = [port](host::DeviceContext& dc, int page) {
        if (page == 1)
            dc.SetProperty(101, port.u16string());
    };
    const auto counter = [] {
        return User(u"PrinterDriver")
            .GetUserDataLongFromRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", 0, false);
    };
    const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    const std::string ticket = Between(printed->stream, "<?xml", "</tpif>\n");
    ASSERT_FALSE(ticket.empty()) << printed->stream.substr(0, 2000);
    std::smatch name;
    ASSERT_TRUE(std::regex_search(ticket, name, std::regex("<job-name syntax=\"text\">([^<]*)</job-name>"))) << ticket;
    const std::string numbered = name[1];
    ASSERT_TRUE(std::regex_search(numbered, std::regex("[0-9]{3}$"))) << numbered;
    // The same number in the job's PJL and comments.
    EXPECT_NE(printed->stream.find(numbered, printed->stream.find("</tpif>")), std::string::npos) << numbered;
    const int number = std::stoi(numbered.substr(numbered.size() - 3));
    EXPECT_EQ(counter(), number + 1);
    EXPECT_PRINTS(printed->stream, 2);
}

std::string SecureTicketSettings()
{
    return "FEAT_SEND_JOB_TICKET = true\nFEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\nFEAT_JOB_PASSCODE = \"4711\"\n"
           "FEAT_PDL_ENCRYPTION = true\n";
}

std::string Base64Decode(const std::string& text)
{
    static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::size_t digit = kDigits.find(c);
        if (digit == std::string::npos)
            continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

std::string OctetString(const std::string& ticket, const char* element)
{
    std::smatch found;
    if (!std::regex_search(ticket, found, std::regex(std::string("<") + element + " syntax=\"octetString\">([^<]*)<")))
        return std::string();
    return Base64Decode(found[1]);
}

// A secure-print job with PDL encryption and a ticket: the ticket, in the clear header, carries the
// job's key wrapped under the shared pass phrase; the page description is one message under that
// key; the job passcode is nowhere in clear. With full encryption headers the salt travels in the
// ticket, with the cipher and its iterations, and neither message carries it.
class EncryptedTicketJob : public ::testing::TestWithParam<bool> {};

TEST_P(EncryptedTicketJob, TheTicketCarriesTheKeyThePageDescriptionIsEncryptedUnder)
{
    SKIP_WITHOUT_OPENSSL();
    const bool fullHeaders = GetParam();
    job::StateFolder state;
    if (fullHeaders) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Talvo\\PdlEncryption", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD on = 1;
        ASSERT_EQ(RegSetValueExW(key, u"EmitFullEncryptionHeaders", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                                 sizeof on),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    job::Job job = job::ExampleJob("generic-driver-pm12");
    job.settings = SecureTicketSettings();
    const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
    ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
    const std::string& stream = printed->stream;
    const std::string ticket = Between(stream, "<?xml", "</tpif>\n");
    ASSERT_FALSE(ticket.empty()) << stream.substr(0, 2000);
    const std::size_t enter = stream.find("@PJL ENTER LANGUAGE");
    ASSERT_NE(enter, std::string::npos);
    EXPECT_LT(stream.find("</tpif>"), enter);
    EXPECT_EQ(ticket.find("4711"), std::string::npos) << ticket;

    const std::string salt = OctetString(ticket, "pdl-encryption-salt");
    const std::string saltHex = fullHeaders ? testfiles::Hex(salt) : std::string();
    EXPECT_EQ(salt.size(), fullHeaders ? 8u : 0u) << ticket;
    EXPECT_EQ(ticket.find("<pdl-encryption-cipher syntax=\"keyword\">PDL_CIPHER_AES_256_CBC<") != std::string::npos,
              fullHeaders)
        << ticket;
    EXPECT_EQ(ticket.find("<pdl-encryption-iterations syntax=\"integer\">10000<") != std::string::npos, fullHeaders)
        << ticket;
    EXPECT_EQ(ticket.find("<pdl-encryption-state syntax=\"keyword\">PDL_ENCRYPTION_ON<") != std::string::npos,
              fullHeaders)
        << ticket;
    const std::string wrapped = OctetString(ticket, "pdl-encryption-wrapped-key");
    EXPECT_EQ(wrapped.rfind("Salted__", 0) == 0, !fullHeaders);
    const auto key = testfiles::OpensslDecrypt(wrapped, BuiltInSecrets::GetSharedPassPhrase().ToUtf8(), saltHex);
    ASSERT_TRUE(key.has_value()) << ticket;
    EXPECT_TRUE(std::regex_match(*key, std::regex("\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}"))) << *key;

    const std::size_t body = stream.find('\n', enter) + 1;
    const std::size_t uel = stream.find(kUel, body);
    ASSERT_NE(uel, std::string::npos);
    const std::string message = stream.substr(body, uel - body);
    EXPECT_EQ(message.rfind("Salted__", 0) == 0, !fullHeaders);
    const auto clear = testfiles::OpensslDecrypt(message, *key, saltHex);
    ASSERT_TRUE(clear.has_value());
    EXPECT_NE(clear->find("%!PS-Adobe"), std::string::npos);
    EXPECT_PRINTS(stream.substr(0, body) + *clear + stream.substr(uel), 2);
}

INSTANTIATE_TEST_SUITE_P(Headers, EncryptedTicketJob, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FullHeaders" : "SaltInTheStream");
                         });

// The ticket fails after the job's key was made (a DEVMODE copy count the ticket's data model does
// not take): the job fails at the start of its stream; the key never takes effect, so nothing of
// the job could go out under a key the printer was not given.
TEST(JobTicket, AJobWhoseTicketFailedAfterItsKeyWasMadeFails)
{
    job::StateFolder state;
    job::Job job = job::ExampleJob("generic-driver-pm12");
    job.settings = SecureTicketSettings();
    job.adjustDevmode = [](std::vector<std::uint8_t>& devmode) {
        LittleEndian::WriteU16(devmode.data(), devmode.size(), DevModeOffset::Copies, 20000);
    };
    job::ExpectNotSent(job, state.Folder().Path());
}

}  // namespace
