#include "t2util/DataModelIds.h"

#include "t2util/DataModelNames.h"
#include "t2util/FeatureId.h"
#include "t2util/ValueId.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace DataModelIds;

std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

// In rising order with each number once (the lookups search by number), within the kind's range,
// keywords unique and made from the name, display texts readable.
template <typename Entry>
void CheckTable(std::span<const Entry> table, const std::u16string& prefix, int low, int high)
{
    std::set<std::u16string> keywords;
    int previous = 0;
    for (const Entry& entry : table) {
        const std::u16string enumName(entry.enumName);
        SCOPED_TRACE(Narrow(entry.enumName));
        EXPECT_GT(entry.number, previous) << "out of order or a duplicate number";
        previous = entry.number;
        EXPECT_GE(entry.number, low);
        EXPECT_LT(entry.number, high);
        EXPECT_EQ(enumName, prefix + entry.keyword);
        EXPECT_TRUE(keywords.insert(entry.keyword).second) << "duplicate keyword";
        const std::u16string display(entry.displayString);
        ASSERT_FALSE(display.empty());
        EXPECT_EQ(display.find(u'_'), std::u16string::npos);
        EXPECT_NE(display.front(), u' ');
        EXPECT_NE(display.back(), u' ');
    }
}

TEST(DataModelIds, FeatureTableIsSortedAndUnique)
{
    CheckTable(DataModelNames::GetFeatureNames(), u"FEAT_", 1, 5000);
}

TEST(DataModelIds, ValueTableIsSortedAndUnique)
{
    CheckTable(DataModelNames::GetValueNames(), u"VAL_", 5000, 100000);
}

// Every entry is found by its number, whatever its place in the list.
TEST(DataModelIds, EveryEntryIsFoundByItsNumber)
{
    for (const DataModelNames::FeatureName& feature : DataModelNames::GetFeatureNames()) {
        SCOPED_TRACE(Narrow(feature.enumName));
        EXPECT_EQ(DataModelNames::FindFeature(feature.number), &feature);
    }
    for (const DataModelNames::ValueName& value : DataModelNames::GetValueNames()) {
        SCOPED_TRACE(Narrow(value.enumName));
        EXPECT_EQ(DataModelNames::FindValue(value.number), &value);
    }
    EXPECT_EQ(DataModelNames::FindFeature(4999), nullptr);
    EXPECT_EQ(DataModelNames::FindValue(5000), nullptr);
}

TEST(DataModelIds, ValuesBelongToKnownFeatures)
{
    for (const DataModelNames::ValueName& value : DataModelNames::GetValueNames()) {
        SCOPED_TRACE(Narrow(value.enumName));
        if (value.feature != 0) {
            EXPECT_NE(DataModelNames::FindFeature(value.feature), nullptr);
        }
    }
}

TEST(DataModelIds, TheFeatureOfAValue)
{
    struct Case {
        ValueEnum value;
        int feature;  // 0: none known
    };
    const Case cases[] = {
        {VAL_TRAY_1, FEAT_INPUT_TRAY},
        {VAL_MEDIA_TYPE_PLAIN, FEAT_MEDIA_TYPE},
        {VAL_RESOLUTION_600X600, FEAT_MS_RESOLUTION},
        {VAL_NEGATIVE_OFF, FEAT_MS_PS_NEGATIVE_IMAGE},
        {VAL_NUP_4, FEAT_PAGES_PER_SHEET},
        {VAL_SCALING_NONE, FEAT_SCALING},
        {VAL_PAGE_SIZE_LEGAL, FEAT_PAGE_SIZE},
        {VAL_PAGE_SIZE_PENV_10_ROTATED, FEAT_PAGE_SIZE},
        {VAL_COLOR_SRGB, 0},
        {VAL_DISPLAY_UNITS_FORM, 0},
        {VAL_UNSPECIFIED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ValueId(c.value).GetEnumName().ToUtf8());
        const DataModelNames::ValueName* entry = DataModelNames::FindValue(c.value);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->feature, c.feature);
        EXPECT_EQ(ValueId(c.value).GetFeature().GetNumber(), c.feature);
    }
}

// The DEVMODE-mirroring features are the numbers 3 to 35, every one named.
TEST(DataModelIds, MsFeaturesCoverThreeToThirtyFive)
{
    for (int number = 3; number <= 35; ++number) {
        SCOPED_TRACE(number);
        const DataModelNames::FeatureName* feature = DataModelNames::FindFeature(number);
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(std::u16string(feature->keyword).rfind(u"MS_", 0), 0u);
    }
}

// Data files, settings bytes and the printer's records carry these numbers: they never change.
TEST(DataModelIds, NumbersTheProductReliesOn)
{
    struct Case {
        const char* name;
        int actual;
        int expected;
    };
    const Case cases[] = {
        {"VAL_UNSPECIFIED", VAL_UNSPECIFIED, 5001},
        {"FEAT_MEDIA_TYPE", FEAT_MEDIA_TYPE, 175},
        {"FEAT_JOB_NAME", FEAT_JOB_NAME, 78},
        {"FEAT_JOB_TYPE", FEAT_JOB_TYPE, 36},
        {"FEAT_INPUT_TRAY", FEAT_INPUT_TRAY, 193},
        {"FEAT_MEDIA", FEAT_MEDIA, 210},
        {"FEAT_OUTPUT_PAPER", FEAT_OUTPUT_PAPER, 477},
        {"FEAT_SAVED_JOB_PASSCODE", FEAT_SAVED_JOB_PASSCODE, 640},
        {"FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE", FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, 34},
        {"FEAT_RESOLUTION", FEAT_RESOLUTION, 94},
        {"FEAT_COLOR_CAPABLE", FEAT_COLOR_CAPABLE, 247},
        {"VAL_TRAY_AUTO_SELECT", VAL_TRAY_AUTO_SELECT, 7165},
        {"VAL_JOB_TYPE_FAX", VAL_JOB_TYPE_FAX, 7894},
        {"VAL_PAGE_SIZE_LETTER", VAL_PAGE_SIZE_LETTER, 6430},
        {"VAL_PAGE_SIZE_A4", VAL_PAGE_SIZE_A4, 6436},
        {"VAL_PAGE_SIZE_LETTERSMALL", VAL_PAGE_SIZE_LETTERSMALL, 6552},
        {"VAL_OUTPUT_BIN_MAILBOX_1", VAL_OUTPUT_BIN_MAILBOX_1, 6393},
        {"VAL_OUTPUT_BIN_MAILBOX_5", VAL_OUTPUT_BIN_MAILBOX_5, 6397},
        {"VAL_OUTPUT_BIN_MAILBOX_10", VAL_OUTPUT_BIN_MAILBOX_10, 6402},
        {"VAL_MEDIA_TYPE_USER_FIRST", VAL_MEDIA_TYPE_USER_FIRST, 10650},
        {"VAL_MEDIA_TYPE_USER_LAST", VAL_MEDIA_TYPE_USER_LAST, 10799},
        {"VAL_CONTROLLER_FAMILY_CORVALEN_B", VAL_CONTROLLER_FAMILY_CORVALEN_B, 11159},
        {"VAL_RESOLUTION_600X600", VAL_RESOLUTION_600X600, 5023},
        {"VAL_SCALING_NONE", VAL_SCALING_NONE, 7261},
        {"ROOT_FEATURE", ROOT_FEATURE, 2},
        {"PAGE_SIZE_TYPE_STANDARD", PAGE_SIZE_TYPE_STANDARD, 25001},
        {"PAGE_SIZE_TYPE_USER_CUSTOM", PAGE_SIZE_TYPE_USER_CUSTOM, 25003},
        {"PAGE_SIZE_TYPE_CUSTOM", PAGE_SIZE_TYPE_CUSTOM, 25007},
        {"PAGE_SIZE_TYPE_STANDARD_OR_NAMED_FORM", PAGE_SIZE_TYPE_STANDARD_OR_NAMED_FORM, 25012},
        {"SETTINGS_INSTANCE_CURRENT", SETTINGS_INSTANCE_CURRENT, 23002},
        {"SETTINGS_INSTANCE_DEFAULTS", SETTINGS_INSTANCE_DEFAULTS, 23003},
        {"SETTINGS_INSTANCE_CAPABILITIES", SETTINGS_INSTANCE_CAPABILITIES, 23004},
        {"CHANGE_FEATURE_VALUE", CHANGE_FEATURE_VALUE, 22003},
        {"CHANGE_FEATURE_AVAILABILITY", CHANGE_FEATURE_AVAILABILITY, 22007},
        {"COMPARISON_EQUAL", COMPARISON_EQUAL, 27001},
        {"COMPARISON_NOT_EQUAL", COMPARISON_NOT_EQUAL, 27002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

}  // namespace
