#include "t2util/FeatureId.h"

#include "t2util/DataModelNames.h"

#include <gtest/gtest.h>

namespace {

std::string Utf8(const CXString& text)
{
    return text.ToUtf8();
}

TEST(FeatureId, EveryEntryRoundTrips)
{
    for (const DataModelNames::FeatureName& entry : DataModelNames::GetFeatureNames()) {
        SCOPED_TRACE(Utf8(entry.enumName));
        const FeatureId feature(entry.number);
        EXPECT_TRUE(feature.DoesFeatureIdExist());
        EXPECT_EQ(feature.GetFeatureName(), CXString(entry.keyword));
        EXPECT_EQ(feature.GetEnumName(), CXString(entry.enumName));
        EXPECT_EQ(feature.GetDisplayString(), CXString(entry.displayString));

        const auto byKeyword = FeatureId::FromFeatureName(feature.GetFeatureName());
        ASSERT_TRUE(byKeyword.has_value());
        EXPECT_EQ(byKeyword->GetNumber(), entry.number);
        const auto byEnumName = FeatureId::FromEnumName(feature.GetEnumName());
        ASSERT_TRUE(byEnumName.has_value());
        EXPECT_EQ(byEnumName->GetNumber(), entry.number);
    }
}

TEST(FeatureId, KnownFeatureTexts)
{
    const FeatureId feature(DataModelIds::FEAT_MEDIA_TYPE);
    EXPECT_EQ(feature.GetNumber(), 175);
    EXPECT_EQ(feature.GetFeatureName(), CXString(u"MEDIA_TYPE"));
    EXPECT_EQ(feature.GetEnumName(), CXString(u"FEAT_MEDIA_TYPE"));
    EXPECT_EQ(feature.GetDisplayString(), CXString(u"Media type"));
}

TEST(FeatureId, NumbersWithoutEntryHaveEmptyTexts)
{
    // 2 is the root context and 190 a feature the product uses by number only: neither is named.
    for (int number : {0, 1, 2, 190, -175, 4999, 5001, 2147483647}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(DataModelNames::FindFeature(number), nullptr);
        const FeatureId feature(number);
        EXPECT_FALSE(feature.DoesFeatureIdExist());
        EXPECT_TRUE(feature.GetFeatureName().IsEmpty());
        EXPECT_TRUE(feature.GetEnumName().IsEmpty());
        EXPECT_TRUE(feature.GetDisplayString().IsEmpty());
        EXPECT_EQ(feature.GetNumber(), number);
    }
}

TEST(FeatureId, UnknownNamesAreNotFound)
{
    const char16_t* names[] = {u"",          u"media_type",        u"MEDIA_TYPE ", u" MEDIA_TYPE",
                               u"MEDIA_TYP", u"FEAT_MEDIA_TYPE_X", u"UNSPECIFIED", u"175"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(Utf8(name));
        EXPECT_FALSE(FeatureId::FromFeatureName(name).has_value());
        EXPECT_FALSE(FeatureId::FromEnumName(name).has_value());
    }
    // Keyword and enumerator name are not interchangeable.
    EXPECT_FALSE(FeatureId::FromFeatureName(u"FEAT_MEDIA_TYPE").has_value());
    EXPECT_FALSE(FeatureId::FromEnumName(u"MEDIA_TYPE").has_value());
}

TEST(FeatureId, ComparesByNumber)
{
    EXPECT_EQ(FeatureId(175), FeatureId(DataModelIds::FEAT_MEDIA_TYPE));
    EXPECT_NE(FeatureId(175), FeatureId(174));
    EXPECT_LT(FeatureId(174), FeatureId(175));
    EXPECT_EQ(FeatureId().GetNumber(), 0);
}

}  // namespace
