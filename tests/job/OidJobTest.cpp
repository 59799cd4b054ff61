// Whole jobs of the example OID-attribute printer (controller family 8431) in both its forms: as it
// is (PM21, the attributes in the PJL header) and as a product that reads them as comments of the
// PostScript header. The OID checker reads what the printer would read, the PJL checker accepts the
// header and Ghostscript prints the job.
#include "JobSupport.h"

#include "printer/Expect.h"

#include "platform/System.h"
#include "t2util/CXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char kExample[] = "family-8431-oid-pjl-comment";

enum class Form { Comment, Pjl };

// The example as it is, or a copy whose product takes the comment form.
fs::path Definition(Form form, const fs::path& work)
{
    if (form == Form::Pjl)
        return job::ExampleFolder(kExample);
    const fs::path copy = job::DefinitionWithWorkflowType(kExample, work, 1);
    std::ifstream in(copy / "productdata.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    const std::string id = "\"productId\": \"PM21\"";
    const std::size_t at = json.find(id);
    if (at == std::string::npos)
        throw std::runtime_error("the example's product id is not PM21");
    json.replace(at, id.size(), "\"productId\": \"PM30\"");
    std::ofstream(copy / "productdata.json", std::ios::binary | std::ios::trunc) << json;
    return copy;
}

const char* Named(Form form)
{
    return form == Form::Pjl ? "PJL form" : "comment form";
}

std::string Value(const printer::OidLines& lines, const std::string& name)
{
    const std::vector<printer::OidAttribute> named = printer::OidAttributesNamed(lines, name);
    return named.empty() ? std::string("(none)") : named.front().value;
}

TEST(OidJob, TheSettingsReachThePrinterInBothForms)
{
    for (const Form form : {Form::Comment, Form::Pjl}) {
        SCOPED_TRACE(Named(form));
        job::StateFolder state;
        job::Job job;
        job.definition = Definition(form, state.Folder().Path());
        job.start.name = u"Quarterly report";
        job.settings =
            "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\n"
            "FEAT_JOB_PASSCODE = \"4711\"\n"
            "FEAT_BANNER_SHEET = VAL_START_SHEET_FULL\n"
            "FEAT_PROCESS_GRAYSCALE_GRAPHICS = VAL_GRAYSCALE_GRAPHICS_ON\n"
            "FEAT_COLOR_MODE = VAL_COLOR_MODE_MONOCHROME\n"
            "FEAT_OUTPUT_COLOR_CORRECTION = VAL_COLOR_AUTOMATIC\n"
            "FEAT_OUTPUT_BIN = VAL_OUTPUT_BIN_TOP\n"
            "FEAT_PAGE_DELIVERY = VAL_DELIVERY_FACE_UP\n"
            "FEAT_FINISHING = VAL_STAPLE_DUAL_LANDSCAPE, VAL_PUNCH_2_HOLE\n"
            "FEAT_FEED_EDGE = VAL_FEED_SHORT_EDGE\n";
        const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
        ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
        const std::string& stream = printed->stream;
        const printer::OidLines lines = printer::ParseOidLines(stream);
        EXPECT_TRUE(lines.faults.empty()) << ::testing::PrintToString(lines.faults);
        EXPECT_EQ(Value(lines, "JOB_NAME"), "Quarterly report");
        EXPECT_EQ(Value(lines, "JOB_TYPE"), "OID_VAL_JOB_TYPE_SECURE_PRINT");
        EXPECT_EQ(printer::OidAttributesNamed(lines, "JOB_PASSWORD").size(), 1u);
        EXPECT_EQ(Value(lines, "START_SHEET"), "OID_VAL_JOB_SHEET_FULL");
        EXPECT_EQ(Value(lines, "PROCESS_GRAYSCALE_GRAPHICS_ENABLED"), form == Form::Comment ? "TRUE" : "(none)");
        EXPECT_EQ(Value(lines, "CONTENT_ORIENTATION"), "OID_VAL_CONTENT_ORIENTATION_PORTRAIT");
        EXPECT_EQ(Value(lines, "COLOR_MODE"), "OID_VAL_COLOR_MODE_AUTOMATIC");
        EXPECT_EQ(stream.find("4711"), std::string::npos);
        for (const char* block :
             {"%%BeginFeature: *output-bin top\n", "%%BeginFeature: *page-delivery reverse-order-face-up\n",
              "%%BeginFeature: *Stapling Dual-Landscape\n", "%%BeginFeature: *Punching 2-Hole\n",
              "%%BeginFeature: *FeedEdge ShortEdgeFeed\n", "%%BeginFeature: *TVColorMode Black\n",
              "/X_ColorMode /X_IntelligentColorMode def end"})
            EXPECT_GT(stream.find(block), stream.find("%%BeginSetup")) << block;
        EXPECT_PRINTS(stream, 2);
    }
}

// Document and user names with line ends, quotes, escapes and attribute lines inside: the printer
// reads the attributes of the job, no more, each name the value of its own line.
TEST(OidJob, HostileNamesAddNoAttribute)
{
    const char16_t* names[] = {
        u"a\r\n%%OID_ATT_JOB_TYPE X;",
        u"b\"\n@PJL SET HOLD=OFF",
        u"c\x1b%-12345X@PJL EOJ",
        u"d\" %%OID_ATT_JOB_TYPE \"e",
        u"f\n@PJL COMMENT OID_ATT_X \"1\"",
    };
    for (const Form form : {Form::Comment, Form::Pjl}) {
        for (const char16_t* name : names) {
            SCOPED_TRACE(std::string(Named(form)) + ": " + CXString(name).ToUtf8());
            job::StateFolder state;
            job::Job job;
            job.definition = Definition(form, state.Folder().Path());
            job.start.name = name;
            // The example printer asks for every job to be held as a secure one.
            job.settings = "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\nFEAT_JOB_PASSCODE = \"4711\"\n";
            platform::SetUserNameOverride(CXString(name).ToUtf8());
            const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
            platform::SetUserNameOverride(std::nullopt);
            ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
            const printer::OidLines lines = printer::ParseOidLines(printed->stream);
            EXPECT_TRUE(lines.faults.empty()) << ::testing::PrintToString(lines.faults);
            std::multiset<std::string> read;
            for (const printer::OidAttribute& attribute : lines.attributes)
                read.insert(attribute.name);
            EXPECT_EQ(read, (std::multiset<std::string>{"JOB_OWNER", "JOB_NAME", "JOB_TYPE", "JOB_PASSWORD",
                                                        "CONTENT_ORIENTATION"}));
            EXPECT_EQ(Value(lines, "JOB_TYPE"), "OID_VAL_JOB_TYPE_SECURE_PRINT");
            EXPECT_PRINTS(printed->stream, 2);
        }
    }
}

// A secure job without a passcode it could be held under never reaches the printer.
TEST(OidJob, ASecureJobWithoutPasscodeFails)
{
    for (const Form form : {Form::Comment, Form::Pjl}) {
        for (const char* passcode : {"", "FEAT_JOB_PASSCODE = \"471\"\n"}) {
            SCOPED_TRACE(std::string(Named(form)) + ": " + passcode);
            job::StateFolder state;
            job::Job job;
            job.definition = Definition(form, state.Folder().Path());
            job.settings = std::string("FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\n") + passcode;
            job::ExpectNotSent(job, state.Folder().Path());
        }
    }
}

}  // namespace
