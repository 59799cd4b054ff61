#include "t2util/OperatingSystem.h"

#include "t2util/DriverLoadedContext.h"

#include "platform/Locale.h"

#include <gtest/gtest.h>

namespace {

class UserCountry : public ::testing::Test {
protected:
    void TearDown() override { platform::SetUserCountry(""); }
};

TEST_F(UserCountry, MetricAndEnglishPaperFollowTheLocale)
{
    const struct {
        const char* country;
        bool metric;
        bool english;
    } cases[] = {
        {"US", false, true},
        {"CA", true, true},
        {"MX", true, true},
        {"DE", true, false},
        {"JP", true, false},
        {"LR", false, false},
        {"GB", true, false},
        {"506", true, true},
        // A country the locale cannot tell: both queries fail, so metric and not English.
        {"XX", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        platform::SetUserCountry(c.country);
        EXPECT_EQ(OperatingSystem::IsMetricCountry(), c.metric);
        EXPECT_EQ(OperatingSystem::UseEnglishPaperSizes(), c.english);
    }
}

TEST(OperatingSystem, TheModuleNameIsTheProgramsOrTheOverride)
{
    const CXString program = OperatingSystem::GetNameOfModule(false);
    EXPECT_FALSE(program.IsEmpty());
    EXPECT_EQ(program.Find(u'\\'), -1) << "the file name alone";
    EXPECT_NE(OperatingSystem::GetNameOfModule(true).Find(program), -1);

    OperatingSystem::SetNameOfModuleOverride(CXString(u"C:\\Program Files\\AutoCAD\\acad.exe"));
    EXPECT_EQ(OperatingSystem::GetNameOfModule(false), CXString(u"acad.exe"));
    EXPECT_EQ(OperatingSystem::GetNameOfModule(true), CXString(u"C:\\Program Files\\AutoCAD\\acad.exe"));
    OperatingSystem::SetNameOfModuleOverride(std::nullopt);
    EXPECT_EQ(OperatingSystem::GetNameOfModule(false), program);
}

TEST(OperatingSystem, TheCurrentUsersValuesAreNotWrittenInTheSpooler)
{
    DriverLoadedContext::SetSpoolerContextOverride(true);
    EXPECT_FALSE(OperatingSystem::IsOkToWriteToHkcu());
    DriverLoadedContext::SetSpoolerContextOverride(false);
    EXPECT_TRUE(OperatingSystem::IsOkToWriteToHkcu());
    DriverLoadedContext::SetSpoolerContextOverride(std::nullopt);
}

}  // namespace
