#include "t2util/User.h"

#include "platform/Registry.h"

#include "TestPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(User, KeysAndNumbersOfTheCurrentUser)
{
    testfiles::TestPrinter state;
    const User user(User::kPrinterDriver);
    EXPECT_TRUE(user.EnumUserKeyNames(CXString(u"Talvo Custom Paper Sizes")).empty()) << "no key: no names";
    EXPECT_FALSE(user.GetUserDwordValue(CXString(u"Talvo Custom Paper Sizes\\Wide"), CXString(u"IsMetricUnits")));

    user.SetUserDwordValue(CXString(u"Talvo Custom Paper Sizes\\Wide"), CXString(u"IsMetricUnits"), 1);
    user.SetUserDwordValue(CXString(u"Talvo Custom Paper Sizes\\Banner"), CXString(u"WidthInThousandthsOfAMillimeter"),
                           210000);
    const std::vector<CXString> names = user.EnumUserKeyNames(CXString(u"Talvo Custom Paper Sizes"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], CXString(u"Banner"));
    EXPECT_EQ(names[1], CXString(u"Wide"));
    EXPECT_EQ(user.GetUserDwordValue(CXString(u"Talvo Custom Paper Sizes\\Banner"),
                                     CXString(u"WidthInThousandthsOfAMillimeter")),
              210000u);

    // The values are the user's own, under the application's key.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Talvo\\PrinterDriver\\Talvo Custom Paper Sizes\\Wide", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Talvo\\PrinterDriver\\Talvo Custom Paper Sizes", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
}

}  // namespace
