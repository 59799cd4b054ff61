// The PJL checker itself: sound streams of each dialect pass, and each kind of fault a generator
// could make (an outside value that breaks its line or quotes, PJL inside the page description, a
// header that does not hand over, a job that is not closed) is named.
#include "PjlChecker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using printer::CheckPjl;
using printer::PjlDialect;

const std::string kExit = "\x1b%-12345X";
const std::string kSwitchingJob = kExit + "@PJL JOB NAME = \"report\"\n@PJL ENTER LANGUAGE = POSTSCRIPT\n" +
                                  "%!PS\n%%TLVbegin\n%%TLVend\nshowpage\n" + kExit + "@PJL EOJ\n" + kExit;

std::string Faults(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& fault : faults)
        text += fault + "\n";
    return text;
}

TEST(PjlChecker, SoundStreamsOfEachDialectPass)
{
    struct Case {
        const char* name;
        std::string stream;
        PjlDialect dialect;
    };
    const Case cases[] = {
        {"job start with the language switch", kSwitchingJob, PjlDialect::LanguageSwitch},
        {"comment form: markers and attributes before the switch",
         kExit + "@PJL JOB NAME = \"a\"\n@PJL COMMENT TLVbegin\n@PJL COMMENT OID_ATT_JOB_OWNER \"me\"\n" +
             "@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n@PJL COMMENT TLVend\n" +
             "@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS-Adobe-3.0\n" + kExit + "@PJL EOJ\n" + kExit,
         PjlDialect::LanguageSwitch},
        {"job attributes with CR LF line ends, a separator page closed first",
         kExit + "@PJL EOJ\r\n" + kExit + "@PJL JOB MODE=PRINTER\r\n@PJL SET USERNAME=\"u\"\r\n" +
             "@PJL SET JOBATTR=\"@ACNA=Quarterly report\"\r\n@PJL SET QTY= 2\r\n@PJL LDUPLICATEHELDJOBS=DELETE\n" +
             "@PJL LJOBINFO USERID = \"u\" HOSTID = \"h\"\n@PJL SET DENSITY=3\n@PJL\n@PJL ENTER LANGUAGE=POSTSCRIPT\n" +
             "%!PS\n" + kExit + "@PJL EOJ\n",
         PjlDialect::LanguageSwitch},
        {"a command modifier and signed numbers",
         kExit + "@PJL SET LPARM : PCL SYMSET=ROMAN8\n@PJL SET TOPMARGIN = -1.5\n@PJL ENTER LANGUAGE = PCL\nE\n" +
             kExit + "@PJL EOJ\n",
         PjlDialect::LanguageSwitch},
        {"fax: the header ends without a switch",
         kExit + "@PJL JOB MODE=DIRECTFAX\n@PJL SET COPIES=1\n%!PS\n" + kExit + "@PJL EOJ\n",
         PjlDialect::NoLanguageSwitch},
        {"no PJL at all", "%!PS-Adobe-3.0\n%%Title: x\nshowpage\n", PjlDialect::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(printer::PjlIsWellFormed(c.stream, c.dialect));
    }
}

TEST(PjlChecker, EachFaultIsNamed)
{
    struct Case {
        const char* name;
        std::string stream;
        PjlDialect dialect;
        const char* fault;
    };
    const std::string end = kExit + "@PJL EOJ\n" + kExit;
    const std::string ps = "@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS\n";
    const Case cases[] = {
        {"a quote ends the value early", kExit + "@PJL SET USERNAME=\"a\"b\"\n" + ps + end, PjlDialect::LanguageSwitch,
         "runs into"},
        {"a line feed inside a quoted value", kExit + "@PJL JOB NAME = \"a\n@PJL SET HOLD=OFF\n\"\n" + ps + end,
         PjlDialect::LanguageSwitch, "does not close"},
        {"an exit inside a quoted value", kExit + "@PJL JOB NAME = \"a" + kExit + "@PJL SET HOLD=OFF\n" + ps + end,
         PjlDialect::LanguageSwitch, "without a line feed"},
        {"a carriage return inside a line", kExit + "@PJL JOB NAME = \"a\rb\"\n" + ps + end, PjlDialect::LanguageSwitch,
         "control byte \\x0D"},
        {"an odd quote in a comment", kExit + "@PJL COMMENT OID_ATT_JOB_NAME \"a\"b\"\n" + ps + end,
         PjlDialect::LanguageSwitch, "do not close"},
        {"an option value that is no word", kExit + "@PJL JOB MODE=?PRINTER\n" + ps + end, PjlDialect::LanguageSwitch,
         "has no number"},
        {"an option that is no word", kExit + "@PJL SET 1QTY=1\n" + ps + end, PjlDialect::LanguageSwitch,
         "does not begin with a letter"},
        {"a number without a digit before its point", kExit + "@PJL SET TOPMARGIN = +.05\n" + ps + end,
         PjlDialect::LanguageSwitch, "has no number"},
        {"an option without its value", kExit + "@PJL SET QTY=\n" + ps + end, PjlDialect::LanguageSwitch,
         "has no value"},
        {"a lower-case prefix is no PJL", kExit + "@pjl SET QTY=1\n" + ps + end, PjlDialect::LanguageSwitch,
         "no PJL without a language switch"},
        {"PJL after the language switch", kExit + ps + "@PJL COMMENT TLVbegin\n" + end, PjlDialect::LanguageSwitch,
         "a PJL line inside the page description"},
        {"a header without the switch", kExit + "@PJL JOB NAME = \"a\"\n" + end, PjlDialect::LanguageSwitch,
         "does not end with \"@PJL ENTER LANGUAGE\""},
        {"a fax header that switches", kExit + "@PJL JOB MODE=DIRECTFAX\n" + ps + kExit + "@PJL EOJ\n",
         PjlDialect::NoLanguageSwitch, "switches language"},
        {"no end of job", kExit + ps, PjlDialect::LanguageSwitch, "does not end with \"@PJL EOJ\""},
        {"text before the first exit", "%!PS\n" + kExit + ps + end, PjlDialect::LanguageSwitch,
         "text before the first universal exit"},
        {"no exit at all", "@PJL JOB\n", PjlDialect::LanguageSwitch, "no universal exit"},
        {"an exit in a stream without PJL", "%!PS\n" + kExit, PjlDialect::None, "a universal exit in a stream"},
        {"PJL lines in a stream without PJL", "%!PS\n@PJL SET QTY=1\n", PjlDialect::None, "inside the page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> faults = CheckPjl(c.stream, c.dialect);
        EXPECT_NE(Faults(faults).find(c.fault), std::string::npos) << Faults(faults);
    }
}

TEST(PjlChecker, LinesAreParsedIntoCommandOptionsAndValues)
{
    printer::PjlLine line;
    ASSERT_FALSE(printer::ParsePjlLine("@PJL LJOBINFO USERID = \"me and you\" HOSTID=\"h\" QTY=3 set", line));
    EXPECT_EQ(line.command, "LJOBINFO");
    ASSERT_EQ(line.options.size(), 4u);
    EXPECT_EQ(line.options[0].name, "USERID");
    EXPECT_EQ(line.options[0].value, "me and you");
    EXPECT_TRUE(line.options[0].quoted);
    EXPECT_EQ(line.options[2].value, "3");
    EXPECT_FALSE(line.options[2].quoted);
    EXPECT_EQ(line.options[3].name, "SET");
    EXPECT_FALSE(line.options[3].hasValue);

    ASSERT_FALSE(printer::ParsePjlLine("@PJL COMMENT OID_ATT_JOB_OWNER \"a b\"", line));
    EXPECT_EQ(line.command, "COMMENT");
    EXPECT_EQ(line.words, "OID_ATT_JOB_OWNER \"a b\"");

    const std::vector<printer::PjlLine> lines = printer::PjlLines(kSwitchingJob);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "@PJL JOB NAME = \"report\"");
    EXPECT_EQ(lines[1].command, "ENTER");
    EXPECT_EQ(lines[2].command, "EOJ");
}

}  // namespace
