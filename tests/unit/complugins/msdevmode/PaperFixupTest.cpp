// The public DEVMODE's default paper by the user's country, and the custom-size test.
#include "DevmodeImage.h"

#include "msdevmode/PaperFixup.h"

#include "platform/Kernel.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class PaperFixupTest : public ::testing::Test {
protected:
    void TearDown() override { platform::SetUserCountry(""); }
};

TEST_F(PaperFixupTest, LetterCountriesByTheirCode)
{
    struct Case {
        std::u16string code;
        bool letter;
    } cases[] = {
        {u"0", true},   {u"1", true},   {u"2", true},     {u"3", false},
        {u"49", false}, {u"50", true},  {u"59", true},    {u"60", false},
        {u"500", true}, {u"599", true}, {u"600", false},  {u"", true},
        {u"52x", true}, {u"x52", true}, {u"0049", false}, {u"999999999999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code.begin(), c.code.end()));
        EXPECT_EQ(IsLetterCountryCode(c.code), c.letter);
    }
}

TEST_F(PaperFixupTest, TheUsersCountryComesFromTheLocaleQuery)
{
    struct Case {
        const char* country;
        bool letter;
    } cases[] = {
        {"US", true},
        {"1", true},
        {"MX", true},
        {"BR", true},
        {"DE", false},
        {"GB", false},
        {"JP", false},
        {"507", true},
        // A country the query cannot tell fails it, and a failed query counts as Letter.
        {"ZZ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        platform::SetUserCountry(c.country);
        EXPECT_EQ(IsLetterCountry(), c.letter);
    }
}

TEST_F(PaperFixupTest, LocaleQueryAnswersTheCountryCodeAsText)
{
    platform::SetUserCountry("DE");
    WCHAR buffer[7] = {};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 3);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 7), 3);
    EXPECT_EQ(std::u16string(buffer), u"49");

    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(0x409, LOCALE_ICOUNTRY, buffer, 7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PaperFixupTest, LocaleQueryFollowsTheEnvironmentWithoutAnOverride)
{
    const char* saved = std::getenv("RENPS_COUNTRY");
    const std::string savedValue = saved ? saved : "";
    setenv("RENPS_COUNTRY", "FR", 1);
    EXPECT_FALSE(IsLetterCountry());
    platform::SetUserCountry("US");
    EXPECT_TRUE(IsLetterCountry());
    platform::SetUserCountry("");
    unsetenv("RENPS_COUNTRY");
    const char* savedLcAll = std::getenv("LC_ALL");
    const std::string savedLcAllValue = savedLcAll ? savedLcAll : "";
    setenv("LC_ALL", "de_AT.UTF-8", 1);
    EXPECT_FALSE(IsLetterCountry());
    setenv("LC_ALL", "C", 1);
    EXPECT_TRUE(IsLetterCountry());
    if (savedLcAll)
        setenv("LC_ALL", savedLcAllValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
    if (saved)
        setenv("RENPS_COUNTRY", savedValue.c_str(), 1);
}

TEST_F(PaperFixupTest, FormNameIsCutToItsFieldAndTerminated)
{
    char16_t field[CCHFORMNAME];
    std::fill(std::begin(field), std::end(field), u'x');
    CopyFixedWidthText(field, CCHFORMNAME, u"A name longer than the thirty-two characters of the field");
    EXPECT_EQ(std::u16string(field).size(), 31u);
    EXPECT_EQ(field[31], u'\0');
    CopyFixedWidthText(field, CCHFORMNAME, u"A4");
    EXPECT_EQ(std::u16string(field), u"A4");
    for (std::size_t i = 2; i < CCHFORMNAME; ++i)
        EXPECT_EQ(field[i], u'\0');
}

TEST_F(PaperFixupTest, CustomSizeNeedsTheUserPaperAndBothDimensionBits)
{
    struct Case {
        const char* name;
        short paper;
        DWORD fields;
        bool custom;
    } cases[] = {
        {"user paper, both bits", 256, DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE, true},
        {"user paper, width only", 256, DM_PAPERWIDTH, false},
        {"user paper, length only", 256, DM_PAPERLENGTH, false},
        {"A4, both bits", 9, DM_PAPERWIDTH | DM_PAPERLENGTH, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage dm;
        dm.SetU16(DevModeOffset::PaperSize, static_cast<std::uint16_t>(c.paper));
        dm.SetU32(DevModeOffset::Fields, c.fields);
        EXPECT_EQ(IsCustomPaperSizeDevmode(dm.Get(), dm.Size()), c.custom);
    }
    DevmodeImage lying;
    lying.SetU16(DevModeOffset::Size, 60000);  // more than its buffer
    lying.SetU16(DevModeOffset::PaperSize, 256);
    lying.SetU32(DevModeOffset::Fields, DM_PAPERWIDTH | DM_PAPERLENGTH);
    EXPECT_FALSE(IsCustomPaperSizeDevmode(lying.Get(), lying.Size()));
    EXPECT_FALSE(IsCustomPaperSizeDevmode(nullptr, lying.Size()));
}

TEST_F(PaperFixupTest, DefaultPaperIsNotWrittenIntoADevmodeWhoseSizeLies)
{
    platform::SetUserCountry("DE");
    DevmodeImage dm;
    dm.SetU16(DevModeOffset::Size, 60000);
    EXPECT_FALSE(SetDefaultPublicDmPaper(dm.Get(), dm.Size()));
    EXPECT_EQ(dm.U16(DevModeOffset::PaperSize), 0);
    dm.SetU16(DevModeOffset::Size, DevmodeImage::kPublicSize);
    EXPECT_TRUE(SetDefaultPublicDmPaper(dm.Get(), dm.Size()));
    EXPECT_EQ(dm.U16(DevModeOffset::PaperSize), 9);
}

}  // namespace
