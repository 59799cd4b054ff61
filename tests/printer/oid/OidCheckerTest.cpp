// The OID checker reads the lines a printer of the family reads, in both forms, and names every line
// it could not read as one attribute.
#include "OidChecker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OidChecker, ReadsBothFormsAndEveryValueForm)
{
    const std::string stream =
        "\x1b%-12345X@PJL JOB NAME = \"x\"\n"
        "@PJL COMMENT OID_ATT_JOB_OWNER \"anna\"\n"
        "@PJL COMMENT OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_LANDSCAPE\n"
        "@PJL ENTER LANGUAGE = POSTSCRIPT\n"
        "%!PS-Adobe-3.0\n"
        "%%OID_ATT_JOB_NAME \"Report; final\"\r\n"
        "%%OID_ATT_FIRST_PAGE_IMAGED TRUE;\r\n"
        "%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n"
        "  %%OID_ATT_NOT_AT_LINE_START x\n"
        "%%Title: (OID_ATT_X)\n";
    const printer::OidLines lines = printer::ParseOidLines(stream);
    EXPECT_TRUE(lines.faults.empty()) << ::testing::PrintToString(lines.faults);
    ASSERT_EQ(lines.attributes.size(), 5u);
    EXPECT_EQ(lines.attributes[0].form, printer::OidForm::Pjl);
    EXPECT_EQ(lines.attributes[0].value, "anna");
    EXPECT_TRUE(lines.attributes[0].quoted);
    EXPECT_FALSE(lines.attributes[1].semicolon);
    EXPECT_EQ(lines.attributes[2].form, printer::OidForm::Comment);
    EXPECT_EQ(lines.attributes[2].value, "Report; final");
    EXPECT_EQ(lines.attributes[3].name, "FIRST_PAGE_IMAGED");
    EXPECT_EQ(lines.attributes[3].value, "TRUE");
    EXPECT_TRUE(lines.attributes[3].semicolon);
    EXPECT_EQ(printer::OidAttributesNamed(lines, "JOB_TYPE").at(0).value, "OID_VAL_JOB_TYPE_PRINT");
}

TEST(OidChecker, NamesEveryLineItCannotRead)
{
    const struct {
        const char* line;
        const char* fault;
    } cases[] = {
        {"%%OID_ATT_JOB_NAME \"a\"b\"\n", "text after the value"},
        {"%%OID_ATT_JOB_NAME \"open\n", "closing quote"},
        {"%%OID_ATT_JOB_NAME\n", "no blank and value"},
        {"%%OID_ATT_JOB_NAME \n", "no value"},
        {"%%OID_ATT_ \"x\"\n", "without a name"},
        {"%%OID_ATT_JOB_TYPE OID_VAL_A OID_VAL_B;\n", "text after the value"},
        {"%%OID_ATT_JOB_NAME \"a\rb\"\n", "control character"},
        {"%%OID_ATT_JOB_NAME \"a\x1b\"\n", "control character"},
        {"%%OID_ATT_JOB_NAME \"a\";;\n", "text after the value"},
        {"@PJL COMMENT OID_ATT_JOB_NAME (x)\n", "neither a keyword"},
        {"%%OID_ATT_JOB_NAME \"unended\"", "ends inside the line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const printer::OidLines lines = printer::ParseOidLines(std::string("%!PS\n") + c.line);
        ASSERT_EQ(lines.faults.size(), 1u);
        EXPECT_NE(lines.faults[0].find(c.fault), std::string::npos) << lines.faults[0];
        EXPECT_TRUE(lines.attributes.empty());
        EXPECT_FALSE(printer::OidIsWellFormed(std::string("%!PS\n") + c.line));
    }
}

}  // namespace
