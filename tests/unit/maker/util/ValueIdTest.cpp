#include "t2util/ValueId.h"

#include "t2util/DataModelNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace DataModelIds;

TEST(ValueId, EveryEntryRoundTrips)
{
    for (const DataModelNames::ValueName& entry : DataModelNames::GetValueNames()) {
        SCOPED_TRACE(CXString(entry.enumName).ToUtf8());
        const ValueId value(entry.number);
        EXPECT_EQ(value.GetValueEnum(), static_cast<ValueEnum>(entry.number));
        EXPECT_TRUE(value.DoesValueIdExist());
        EXPECT_EQ(value.GetValueName(), CXString(entry.keyword));
        EXPECT_EQ(value.GetEnumName(), CXString(entry.enumName));
        EXPECT_EQ(value.GetDisplayString(), CXString(entry.displayString));
        EXPECT_EQ(value.GetFeature().GetNumber(), entry.feature);

        const auto byKeyword = ValueId::FromValueName(value.GetValueName());
        ASSERT_TRUE(byKeyword.has_value());
        EXPECT_EQ(*byKeyword, value);
        const auto byEnumName = ValueId::FromEnumName(value.GetEnumName());
        ASSERT_TRUE(byEnumName.has_value());
        EXPECT_EQ(*byEnumName, value);
    }
}

// Within its feature a value's CPSS text leads back to the value; that also proves the texts of one
// feature unique.
TEST(ValueId, CpssTextRoundTripsWithinItsFeature)
{
    for (const DataModelNames::ValueName& entry : DataModelNames::GetValueNames()) {
        SCOPED_TRACE(CXString(entry.enumName).ToUtf8());
        const ValueId value(entry.number);
        const CXString text = value.GetAsCpssString();
        ASSERT_FALSE(text.IsEmpty());
        if (entry.feature == 0) {
            EXPECT_EQ(text, value.GetValueName());
            continue;
        }
        EXPECT_TRUE(ValueId::DoesValueIdExist(value.GetFeature(), text));
        const auto found = ValueId::FromCpssString(value.GetFeature(), text);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, value);
    }
}

TEST(ValueId, CpssTextDropsTheFeatureKeyword)
{
    struct Case {
        const char* name;
        ValueEnum value;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"media type", VAL_MEDIA_TYPE_PLAIN, u"PLAIN"},
        {"media type with digits", VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_2, u"EXTRA_HEAVYWEIGHT_PLUS_2"},
        {"output bin", VAL_OUTPUT_BIN_MAILBOX_10, u"MAILBOX_10"},
        {"print quality", VAL_PRINT_QUALITY_ENHANCED, u"ENHANCED"},
        {"name without its feature's keyword", VAL_TRAY_1, u"TRAY_1"},
        {"value of no known feature", VAL_COLOR_SWOP, u"COLOR_SWOP"},
        {"not set", VAL_UNSPECIFIED, u"UNSPECIFIED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueId(c.value).GetAsCpssString(), CXString(c.expected));
    }
}

// The tray mapping asks whether a tray's text names a media type, and turns stored texts back into
// tray values.
TEST(ValueId, DoesValueIdExistLooksOnlyInTheGivenFeature)
{
    struct Case {
        const char* name;
        FeatureEnum feature;
        const char16_t* text;
        int expected;  // 0: no such value
    };
    const Case cases[] = {
        {"tray", FEAT_INPUT_TRAY, u"TRAY_1", VAL_TRAY_1},
        {"bypass tray", FEAT_INPUT_TRAY, u"TRAY_BYPASS", VAL_TRAY_BYPASS},
        {"media type", FEAT_MEDIA_TYPE, u"TRANSPARENCY", VAL_MEDIA_TYPE_TRANSPARENCY},
        {"tray text is no media type", FEAT_MEDIA_TYPE, u"TRAY_1", 0},
        {"media type text is no tray", FEAT_INPUT_TRAY, u"PLAIN", 0},
        {"whole keyword is not the CPSS text", FEAT_MEDIA_TYPE, u"MEDIA_TYPE_PLAIN", 0},
        {"case matters", FEAT_INPUT_TRAY, u"tray_1", 0},
        {"empty text", FEAT_INPUT_TRAY, u"", 0},
        {"feature without values", FEAT_JOB_NAME, u"TRAY_1", 0},
        {"no feature", static_cast<FeatureEnum>(0), u"COLOR_SWOP", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueId::DoesValueIdExist(FeatureId(c.feature), c.text), c.expected != 0);
        const auto found = ValueId::FromCpssString(FeatureId(c.feature), c.text);
        EXPECT_EQ(found.has_value(), c.expected != 0);
        if (found) {
            EXPECT_EQ(found->GetNumber(), c.expected);
        }
    }
}

TEST(ValueId, KnownValueTexts)
{
    const ValueId value(VAL_DRAFT_MODE_ON);
    EXPECT_EQ(value.GetNumber(), 7060);
    EXPECT_EQ(value.GetValueName(), CXString(u"DRAFT_MODE_ON"));
    EXPECT_EQ(value.GetEnumName(), CXString(u"VAL_DRAFT_MODE_ON"));
    EXPECT_EQ(value.GetDisplayString(), CXString(u"Draft mode on"));
    EXPECT_EQ(value.GetFeature(), FeatureId(FEAT_DRAFT_MODE));
    EXPECT_EQ(ValueId(VAL_TRAY_AUTO_SELECT).GetFeature(), FeatureId(FEAT_INPUT_TRAY));
}

TEST(ValueId, DefaultIsUnspecified)
{
    const ValueId value;
    EXPECT_EQ(value.GetNumber(), 5001);
    EXPECT_TRUE(value.IsUnspecified());
    EXPECT_FALSE(ValueId(VAL_TRAY_1).IsUnspecified());
}

TEST(ValueId, NumbersWithoutEntryHaveEmptyTexts)
{
    // 6891 and 8391 have no entry; 10700 lies inside the user media types.
    for (int number : {0, -5001, 5000, 6891, 8391, 10700, 2147483647}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(DataModelNames::FindValue(number), nullptr);
        const ValueId value(number);
        EXPECT_EQ(value.GetNumber(), number);
        EXPECT_FALSE(value.DoesValueIdExist());
        EXPECT_TRUE(value.GetValueName().IsEmpty());
        EXPECT_TRUE(value.GetEnumName().IsEmpty());
        EXPECT_TRUE(value.GetDisplayString().IsEmpty());
        EXPECT_TRUE(value.GetAsCpssString().IsEmpty());
        EXPECT_EQ(value.GetFeature(), FeatureId());
    }
}

TEST(ValueId, UnknownNamesAreNotFound)
{
    const char16_t* names[] = {u"", u"draft_mode_on", u"DRAFT_MODE_ON ", u"DRAFT_MODE", u"VAL_", u"5001"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(CXString(name).ToUtf8());
        EXPECT_FALSE(ValueId::FromValueName(name).has_value());
        EXPECT_FALSE(ValueId::FromEnumName(name).has_value());
    }
    EXPECT_FALSE(ValueId::FromValueName(u"VAL_DRAFT_MODE_ON").has_value());
    EXPECT_FALSE(ValueId::FromEnumName(u"DRAFT_MODE_ON").has_value());
    // A feature keyword is no value keyword.
    EXPECT_FALSE(ValueId::FromValueName(u"MEDIA_TYPE").has_value());
}

}  // namespace
