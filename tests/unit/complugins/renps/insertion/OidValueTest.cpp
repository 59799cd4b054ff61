// The one writer of outside text into OID attribute lines.
#include "renps/insertion/OidValue.h"

#include <gtest/gtest.h>

namespace {

// Control characters, CR and LF among them, are dropped and double quotes become single ones, so a
// value cannot close its quotes or start an attribute line of its own.
TEST(OidValueTest, NoValueCanEndItsLineOrItsQuotes)
{
    struct Case {
        std::u16string value;
        std::u16string expected;
    };
    // The NUL case passes its length, 8, because the string would otherwise end at the zero and
    // test only "nul". A surrogate pair stays whole, while a lone half is dropped.
    const Case cases[] = {
        {u"", u""},
        {u"Microsoft Word - Report (final).docx", u"Microsoft Word - Report (final).docx"},
        {u"CORP\\nancy", u"CORP\\nancy"},
        {u"caf\u00e9 \u4e2d", u"caf\u00e9 \u4e2d"},
        {u"Report\r\n%%OID_ATT_JOB_OWNER \"root\"", u"Report%%OID_ATT_JOB_OWNER 'root'"},
        {u"name\"; quit", u"name'; quit"},
        {u"tab\there\u001b%-12345X\u007f", u"tabhere%-12345X"},
        {std::u16string(u"nul\0byte", 8), u"nulbyte"},
        {u"pair \U0001F600 kept", u"pair \U0001F600 kept"},
        {u"lone \xD800 high, lone \xDC00 low", u"lone  high, lone  low"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeOidValue(CXString(c.value)).str(), c.expected);
}

}  // namespace
