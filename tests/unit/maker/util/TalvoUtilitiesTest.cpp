#include "t2util/TalvoUtilities.h"

#include <gtest/gtest.h>

namespace {

TEST(TalvoUtilities, PortNamesBecomeOneSafeKeyName)
{
    struct Case {
        const char16_t* port;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"FILE:", u"FILE_"},
        {u"LPT1:", u"LPT1_"},
        {u"IP_10.0.0.7", u"IP_10.0.0.7"},
        {u"\\\\server\\queue", u"__server_queue"},
        {u"../../etc/passwd", u"____etc_passwd"},
        {u"..\\..\\Software", u"____Software"},
        {u"a...b", u"a_b"},
        {u"port.", u"port"},
        {u"port. . ", u"port"},
        {u"ne01:\t*?\"<>|", u"ne01________"},
        {u"", u"_"},
        {u"...", u"_"},
        {u".", u"_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CXString(c.port).ToUtf8());
        const CXString safe = TalvoUtilities::GetPrinterPortNameCompatibleWithRegistryAndFiles(CXString(c.port), false);
        EXPECT_EQ(safe, CXString(c.expected));
        EXPECT_EQ(safe.Find(u'\\'), -1);
        EXPECT_EQ(safe.Find(CXString(u"..")), -1);
    }
    EXPECT_EQ(TalvoUtilities::GetPrinterPortNameCompatibleWithRegistryAndFiles(CXString(u"FILE:"), true),
              CXString(u"file_"));
}

}  // namespace
