#include "t2util/OperatingSystem.h"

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

}  // namespace
