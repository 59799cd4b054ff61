#include "t2util/AttributeBytesReader.h"

#include "AttributeBytesSamples.h"

#include <gtest/gtest.h>

namespace {

using namespace DataModelIds;
using samples::Feature;

class ListReader : public AttributeBytesReader {
public:
    explicit ListReader(AttributeBytesIndexedList list) : list_(std::move(list)) {}
    AttributeBytesIndexedList& GetAttributeBytesIndexedList() override
    {
        ++requests;
        return list_;
    }
    int requests = 0;

private:
    AttributeBytesIndexedList list_;
};

TEST(AttributeBytesReader, ReadsTheSuppliedList)
{
    ListReader reader(samples::JobSettings());
    bool found = false;
    EXPECT_EQ(reader.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE, &found), VAL_JOB_TYPE_DELAYED);
    EXPECT_TRUE(found);
    EXPECT_EQ(reader.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE, VAL_COLLATED), VAL_JOB_TYPE_DELAYED);
    EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), -3);
    EXPECT_TRUE(reader.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET));
    EXPECT_EQ(reader.GetNewValueIdFromAttributeBytes(FEAT_WATERMARK, &found), CXString(u"3"));
    EXPECT_TRUE(found);
    EXPECT_EQ(reader.GetDimensionValueFromAttributeBytes(FEAT_X_IMAGE_SHIFT).GetValue(Dimension::Millimeter), -2.5);
    EXPECT_EQ(reader.GetDateTimeValueFromAttributeBytes(FEAT_PRINT_AFTER_TIME).GetYear(), 2024);
    AttributeBytesIndexedList outputPaper;
    EXPECT_TRUE(reader.GetCollectionFromAttributeBytes(FEAT_OUTPUT_PAPER, outputPaper));
    EXPECT_TRUE(outputPaper.Contains(FEAT_MEDIA));
    EXPECT_TRUE(reader.IsSpecifiedInAttributeBytes(FEAT_JOB_NAME));
    EXPECT_FALSE(reader.IsAttributeBytesListEmpty());
    // Every getter asks the derived class, so a reader that rebuilds its list is always current.
    EXPECT_EQ(reader.requests, 10);
}

TEST(AttributeBytesReader, AbsentSettingsReadAsTheirDefaults)
{
    for (bool emptyList : {true, false}) {
        SCOPED_TRACE(emptyList ? "empty list" : "settings without the features");
        ListReader reader(emptyList ? AttributeBytesIndexedList() : samples::JobSettings());
        const AttributeBytesFeatureId absent = Feature(4242);
        bool found = true;
        EXPECT_EQ(reader.GetOptionValueFromAttributeBytes(absent, &found), VAL_UNSPECIFIED);
        EXPECT_FALSE(found);
        found = true;
        EXPECT_EQ(reader.GetOptionValueFromAttributeBytes(absent, VAL_COLLATED, &found), VAL_COLLATED);
        EXPECT_FALSE(found);
        EXPECT_EQ(reader.GetOptionValueFromAttributeBytes(absent, nullptr), VAL_UNSPECIFIED);
        found = true;
        EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(absent, &found), 0);
        EXPECT_FALSE(found);
        found = true;
        EXPECT_FALSE(reader.GetBooleanValueFromAttributeBytes(absent, &found));
        EXPECT_FALSE(found);
        found = true;
        EXPECT_TRUE(reader.GetStringValueFromAttributeBytes(absent, &found).IsEmpty());
        EXPECT_FALSE(found);
        found = true;
        EXPECT_TRUE(reader.GetNewValueIdFromAttributeBytes(absent, &found).IsEmpty());
        EXPECT_FALSE(found);
        found = true;
        EXPECT_EQ(reader.GetDimensionValueFromAttributeBytes(absent, &found).GetValue(Dimension::Point), 0.0);
        EXPECT_FALSE(found);
        found = true;
        EXPECT_EQ(reader.GetDateTimeValueFromAttributeBytes(absent, &found), AttributeBytesDateTime());
        EXPECT_FALSE(found);
        AttributeBytesIndexedList collection;
        collection.SetIntegerValue(Feature(1), 1);
        EXPECT_FALSE(reader.GetCollectionFromAttributeBytes(absent, collection));
        EXPECT_TRUE(collection.IsEmpty());
        EXPECT_FALSE(reader.IsSpecifiedInAttributeBytes(absent));
        EXPECT_EQ(reader.IsAttributeBytesListEmpty(), emptyList);
    }
    // A caller's default also stands in for an item of another type.
    ListReader reader(samples::JobSettings());
    EXPECT_EQ(reader.GetOptionValueFromAttributeBytes(FEAT_COPY_COUNT, VAL_COLLATED), VAL_COLLATED);
    EXPECT_FALSE(reader.GetBooleanValueFromAttributeBytes(FEAT_JOB_TYPE));
}

}  // namespace
