// The client job data: a job's parameter list copied into the PDEV's property store at page 1.
#include "TestPrinter.h"

#include "features/ClientJobDataVerticalFeature.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A spooler job of the test printer whose parameter list is the text.
DWORD JobWithParameters(HANDLE printer, const std::u16string& parameters)
{
    std::u16string document = u"Report";
    DOC_INFO_1W info{};
    info.pDocName = document.data();
    const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info));
    EXPECT_NE(job, 0u);
    platform::JobUpdate update;
    update.parameters = parameters;
    EXPECT_TRUE(platform::UpdateJob(job, update));
    return job;
}

TEST(ClientJobData, ThePropertiesTheListNamesReachThePdevAtPageOne)
{
    struct Case {
        const char* name;
        std::u16string list;
        std::int32_t count;
    };
    const Case cases[] = {
        {"a text and a value", u"S45=ann;L15=7", 2},
        {"a trailing separator ends the walk", u"S45=ann;L15=7;", 2},
        {"key number 0 and other letters are skipped", u"S0=x;X45=y;L15=7", 1},
        {"a key only the driver sets is skipped", u"S6=/etc/passwd;L15=7", 1},
        {"an entry without its value is skipped", u"S45;L15=7", 1},
        {"no list", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TestPrinter printer;
        const DWORD job = JobWithParameters(printer.Handle(), c.list);
        XOemPdev pdev;
        DEVOBJ devobj{};
        devobj.hPrinter = printer.Handle();
        devobj.pdevOEM = &pdev;

        EXPECT_EQ(ApplyClientJobDataForJob(&devobj, job, 2), 0) << "nothing at another page";
        EXPECT_TRUE(pdev.GetPropertyMap().empty());
        EXPECT_EQ(ApplyClientJobDataForJob(&devobj, job, 1), c.count);
        EXPECT_FALSE(pdev.HasProperty(PDEVPROP_TEMP_SPOOL_FILE));
        std::int32_t value = 0;
        if (c.list.find(u"L15=7") != std::u16string::npos) {
            EXPECT_TRUE(pdev.GetDwordProperty(15, value));
            EXPECT_EQ(value, 7);
        }
        CXString text;
        if (c.list.rfind(u"S45=ann", 0) == 0) {
            EXPECT_TRUE(pdev.GetTextProperty(45, text));
            EXPECT_EQ(text, CXString(u"ann"));
        }
        EndDocPrinter(printer.Handle());
    }
}

}  // namespace
