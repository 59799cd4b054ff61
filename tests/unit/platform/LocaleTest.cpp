#include "PlatformTestSupport.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform_test;

std::u16string Ask(LCTYPE type)
{
    WCHAR buffer[8] = {};
    const int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 8);
    return written > 0 ? std::u16string(buffer) : u"<failed>";
}

class PlatformLocale : public ::testing::Test {
protected:
    void TearDown() override { platform::SetUserCountry(""); }
};

TEST_F(PlatformLocale, MeasureAndPaperFollowTheCountry)
{
    const struct {
        const char* country;
        const char16_t* code;
        const char16_t* measure;
        const char16_t* paper;
    } cases[] = {
        {"US", u"1", u"1", u"1"},   {"1", u"1", u"1", u"1"},  // a code alone: the United States
        {"CA", u"1", u"0", u"1"},                             // Letter paper, metric measures
        {"PR", u"1", u"1", u"1"},   {"MX", u"52", u"0", u"1"}, {"BR", u"55", u"0", u"1"}, {"CR", u"506", u"0", u"1"},
        {"LR", u"231", u"1", u"9"}, {"MM", u"95", u"1", u"9"}, {"DE", u"49", u"0", u"9"}, {"GB", u"44", u"0", u"9"},
        {"JP", u"81", u"0", u"9"},  {"RU", u"7", u"0", u"9"},  {"ZA", u"27", u"0", u"9"}, {"IS", u"354", u"0", u"9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        platform::SetUserCountry(c.country);
        EXPECT_EQ(Ask(LOCALE_ICOUNTRY), c.code);
        EXPECT_EQ(Ask(LOCALE_IMEASURE), c.measure);
        EXPECT_EQ(Ask(LOCALE_IPAPERSIZE), c.paper);
    }
}

TEST_F(PlatformLocale, UnknownCountriesAndItemsFail)
{
    platform::SetUserCountry("XX");
    for (LCTYPE type : {LOCALE_ICOUNTRY, LOCALE_IMEASURE, LOCALE_IPAPERSIZE}) {
        SCOPED_TRACE(type);
        SetLastError(0);
        EXPECT_EQ(Ask(type), u"<failed>");
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    platform::SetUserCountry("DE");
    WCHAR buffer[8] = {};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x1001, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, nullptr, 0), 2);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, buffer, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(PlatformLocale, TheProcessLocaleNamesTheTerritory)
{
    const ScopedEnvironment country("RENPS_COUNTRY", std::nullopt);
    const ScopedEnvironment all("LC_ALL", "en_CA.UTF-8");
    EXPECT_EQ(Ask(LOCALE_IMEASURE), u"0");
    EXPECT_EQ(Ask(LOCALE_IPAPERSIZE), u"1");
    const ScopedEnvironment classic("LC_ALL", "C");
    EXPECT_EQ(Ask(LOCALE_IMEASURE), u"1");
}

}  // namespace
