#include "t2util/AttributeBytesIndexedList.h"

#include "AttributeBytesSamples.h"
#include "t2util/AttributeBytesList.h"
#include "t2util/Crc32.h"
#include "t2util/TalvoException.h"
#include "t2util/ValueId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace DataModelIds;
using samples::Feature;
using Type = AttributeBytesValue::Type;

TEST(AttributeBytesIndexedList, EveryTypeSurvivesTheRoundTrip)
{
    const AttributeBytesIndexedList original = samples::JobSettings();
    const ByteBuffer state = original.GetAttributeBytesIndexedListState();
    const AttributeBytesIndexedList parsed(state);

    EXPECT_EQ(parsed, original);
    EXPECT_EQ(parsed.GetAttributeBytesIndexedListState(), state);

    bool found = false;
    EXPECT_EQ(parsed.GetOptionValue(FEAT_JOB_TYPE, &found), VAL_JOB_TYPE_DELAYED);
    EXPECT_TRUE(found);
    EXPECT_EQ(parsed.GetIntegerValue(FEAT_COPY_COUNT), -3);
    EXPECT_TRUE(parsed.GetBooleanValue(FEAT_BOOKLET));
    EXPECT_FALSE(parsed.GetBooleanValue(FEAT_DRAFT_MODE, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(parsed.GetStringValue(FEAT_JOB_NAME, &found), CXString());
    EXPECT_TRUE(found);
    const Dimension shift = parsed.GetDimensionValue(FEAT_X_IMAGE_SHIFT);
    EXPECT_EQ(shift.GetUnit(), Dimension::Millimeter);
    EXPECT_EQ(shift.GetValue(Dimension::Millimeter), -2.5);
    EXPECT_EQ(parsed.GetDateTimeValue(FEAT_PRINT_AFTER_TIME), AttributeBytesDateTime(2024, 2, 29, 13, 5, 9, 250));
    EXPECT_EQ(parsed.GetNewValueId(FEAT_WATERMARK), CXString(u"3"));
    EXPECT_EQ(parsed.GetDataBlobValue(Feature(65514)), ByteBuffer("\x00\x01\xFF", 3));

    AttributeBytesIndexedList outputPaper;
    AttributeBytesIndexedList media;
    ASSERT_TRUE(parsed.GetCollection(FEAT_OUTPUT_PAPER, outputPaper));
    ASSERT_TRUE(outputPaper.GetCollection(FEAT_MEDIA, media));
    CXString name;
    EXPECT_EQ(media.GetOptionValueOrNewId(FEAT_MEDIA_TYPE, &name), 11220);
    EXPECT_EQ(name, CXString(u"Recycled heavy"));

    AttributeBytesIndexedList savedJob;
    AttributeBytesIndexedList settings;
    ASSERT_TRUE(parsed.GetCollection(FEAT_SAVED_JOB, savedJob));
    ASSERT_TRUE(savedJob.GetCollectionByIndex(FEAT_SAVED_JOB_SETTINGS, 0, settings));
    EXPECT_EQ(settings.GetStringValue(FEAT_SAVED_JOB_NAME), CXString(u"Quarterly report \u00e9t\u00e9 \u4e2d"));
}

TEST(AttributeBytesIndexedList, EqualSettingsGiveEqualBytesWhateverTheOrderOfSetting)
{
    AttributeBytesIndexedList forward;
    AttributeBytesIndexedList backward;
    const std::uint32_t features[] = {3, 36, 210, 477, 1126, 65527};
    for (std::uint32_t f : features) {
        forward.SetIntegerValue(Feature(f), static_cast<std::int32_t>(f));
    }
    for (auto f = std::rbegin(features); f != std::rend(features); ++f) {
        backward.SetIntegerValue(Feature(*f), 0);  // replaced below: an overwrite leaves no trace
        backward.SetIntegerValue(Feature(*f), static_cast<std::int32_t>(*f));
    }
    const ByteBuffer a = forward.GetAttributeBytesIndexedListState();
    const ByteBuffer b = backward.GetAttributeBytesIndexedListState();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Crc32::Calculate(a), Crc32::Calculate(b));

    // Iteration is in feature order.
    std::uint32_t previous = 0;
    for (const auto& item : forward) {
        EXPECT_GT(item.id.GetFeatureNumber(), previous);
        previous = item.id.GetFeatureNumber();
    }

    // A zero length written as -0 is the same setting as 0 and gives the same bytes.
    AttributeBytesIndexedList plusZero;
    AttributeBytesIndexedList minusZero;
    plusZero.SetDimensionValue(FEAT_X_IMAGE_SHIFT, Dimension(0.0, Dimension::Point));
    minusZero.SetDimensionValue(FEAT_X_IMAGE_SHIFT, Dimension(-0.0, Dimension::Point));
    EXPECT_EQ(plusZero.GetAttributeBytesIndexedListState(), minusZero.GetAttributeBytesIndexedListState());

    // A different value gives different bytes.
    backward.SetIntegerValue(Feature(210), 211);
    EXPECT_NE(backward.GetAttributeBytesIndexedListState(), a);
}

TEST(AttributeBytesIndexedList, CollectionsNestUpToTheLimit)
{
    // levels collections, lists and indexed collections in turn, around one integer.
    auto nested = [](int levels) {
        AttributeBytesValue value = AttributeBytesValue::FromInteger(levels);
        for (int level = 0; level < levels; ++level) {
            if (level % 2 == 0) {
                AttributeBytesIndexedList list;
                list.SetValue(Feature(static_cast<std::uint32_t>(level)), value);
                value = AttributeBytesValue::FromList(list);
            } else {
                value = AttributeBytesValue::FromIndexedList({AttributeBytesValue::FromOption(VAL_COLLATED), value});
            }
        }
        AttributeBytesIndexedList top;
        top.SetValue(Feature(99), value);
        return top;
    };
    for (int depth = 1; depth <= 16; ++depth) {
        SCOPED_TRACE(depth);
        const AttributeBytesIndexedList top = nested(depth);
        const AttributeBytesIndexedList parsed(top.GetAttributeBytesIndexedListState());
        EXPECT_EQ(parsed, top);
    }
    EXPECT_THROW(nested(17).GetAttributeBytesIndexedListState(), ExceptionInvalidArgument);
}

TEST(AttributeBytesIndexedList, GettersAnswerNotFoundForAbsentItemsAndOtherTypes)
{
    AttributeBytesIndexedList list;
    list.SetIntegerValue(Feature(10), 5);
    list.SetOptionValue(Feature(11), VAL_COLLATED);
    list.SetNewValueId(Feature(12), static_cast<tagValueEnum>(11220), u"Named");
    list.SetStringValue(Feature(13), u"text");

    struct Case {
        const char* name;
        std::uint32_t feature;
    };
    for (const Case& c : {Case{"absent", 99}, Case{"another type", 10}}) {
        SCOPED_TRACE(c.name);
        bool found = true;
        EXPECT_EQ(list.GetOptionValue(Feature(c.feature), &found), VAL_UNSPECIFIED);
        EXPECT_FALSE(found);
        found = true;
        EXPECT_FALSE(list.GetBooleanValue(Feature(c.feature), &found));
        EXPECT_FALSE(found);
        found = true;
        EXPECT_TRUE(list.GetStringValue(Feature(c.feature), &found).IsEmpty());
        EXPECT_FALSE(found);
        found = true;
        EXPECT_TRUE(list.GetNewValueId(Feature(c.feature), &found).IsEmpty());
        EXPECT_FALSE(found);
        found = true;
        EXPECT_TRUE(list.GetDataBlobValue(Feature(c.feature), &found).empty());
        EXPECT_FALSE(found);
        found = true;
        EXPECT_EQ(list.GetDimensionValue(Feature(c.feature), &found).GetValue(Dimension::Inch), 0.0);
        EXPECT_FALSE(found);
        AttributeBytesIndexedList collection;
        collection.SetIntegerValue(Feature(1), 1);
        EXPECT_FALSE(list.GetCollection(Feature(c.feature), collection));
        EXPECT_TRUE(collection.IsEmpty());
    }
    bool found = true;
    EXPECT_EQ(list.GetIntegerValue(Feature(11), &found), 0);
    EXPECT_FALSE(found);
    // A run-time value is not a plain option, and an option has no run-time name.
    EXPECT_EQ(list.GetOptionValue(Feature(12), &found), VAL_UNSPECIFIED);
    EXPECT_FALSE(found);
    EXPECT_TRUE(list.GetNewValueId(Feature(11), &found).IsEmpty());
    EXPECT_FALSE(found);
}

TEST(AttributeBytesIndexedList, OptionOrNewIdGivesTheValueAndTheRightName)
{
    AttributeBytesIndexedList list;
    list.SetOptionValue(Feature(168), VAL_COLLATED);
    list.SetNewValueId(Feature(175), static_cast<tagValueEnum>(11220), u"Recycled");
    list.SetIntegerValue(Feature(176), 4);

    struct Case {
        const char* name;
        std::uint32_t feature;
        int value;
        CXString orNewIdName;
        CXString anyIdName;
        bool found;
    };
    const Case cases[] = {
        {"option", 168, VAL_COLLATED, CXString(), ValueId(VAL_COLLATED).GetValueName(), true},
        {"new value id", 175, 11220, u"Recycled", u"Recycled", true},
        {"integer", 176, VAL_UNSPECIFIED, CXString(), CXString(), false},
        {"absent", 177, VAL_UNSPECIFIED, CXString(), CXString(), false},
    };
    ASSERT_FALSE(ValueId(VAL_COLLATED).GetValueName().IsEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXString name = u"stale";
        bool found = !c.found;
        EXPECT_EQ(list.GetOptionValueOrNewId(Feature(c.feature), &name, &found), c.value);
        EXPECT_EQ(name, c.orNewIdName);
        EXPECT_EQ(found, c.found);
        name = u"stale";
        found = !c.found;
        EXPECT_EQ(list.GetOptionValueOrNewIdByAnyId(Feature(c.feature), &name, &found), c.value);
        EXPECT_EQ(name, c.anyIdName);
        EXPECT_EQ(found, c.found);
    }
}

TEST(AttributeBytesIndexedList, PaperSizeFromItsItemOrFromAMediaSizeCollection)
{
    const AttributeBytesIndexedList settings = samples::JobSettings();
    Dimension width(1.0, Dimension::Inch);
    Dimension length(1.0, Dimension::Inch);

    ASSERT_TRUE(settings.GetPaperSizeValues(Feature(9000), width, length));
    EXPECT_EQ(width.GetValue(Dimension::Inch), 8.5);
    EXPECT_EQ(length.GetValue(Dimension::Point), 792.0);

    AttributeBytesIndexedList outputPaper;
    AttributeBytesIndexedList media;
    ASSERT_TRUE(settings.GetCollection(FEAT_OUTPUT_PAPER, outputPaper));
    ASSERT_TRUE(outputPaper.GetCollection(FEAT_MEDIA, media));
    ASSERT_TRUE(media.GetPaperSizeValues(FEAT_MEDIA_SIZE, width, length));
    EXPECT_EQ(width.GetIntValue(Dimension::TenthMillimeter), 2100);
    EXPECT_EQ(length.GetIntValue(Dimension::TenthMillimeter), 2970);

    // A media size without its length, or an item of another type: not found, outputs untouched.
    AttributeBytesIndexedList halfSize;
    halfSize.SetDimensionValue(FEAT_MEDIA_WIDTH, Dimension(100.0, Dimension::Millimeter));
    AttributeBytesIndexedList broken;
    broken.SetCollection(FEAT_MEDIA_SIZE, halfSize);
    broken.SetIntegerValue(Feature(9000), 1);
    for (std::uint32_t f : {164u, 9000u, 9001u}) {
        SCOPED_TRACE(f);
        Dimension w(3.0, Dimension::Point);
        Dimension l(4.0, Dimension::Point);
        EXPECT_FALSE(broken.GetPaperSizeValues(Feature(f), w, l));
        EXPECT_EQ(w.GetValue(Dimension::Point), 3.0);
        EXPECT_EQ(l.GetValue(Dimension::Point), 4.0);
    }
}

TEST(AttributeBytesIndexedList, IndexedCollectionsByIndex)
{
    const AttributeBytesIndexedList settings = samples::JobSettings();
    EXPECT_EQ(settings.GetIndexedCollectionCount(FEAT_FINISHING), 2u);
    EXPECT_EQ(settings.GetOptionValueByIndex(FEAT_FINISHING, 0), VAL_STAPLE_SINGLE_PORTRAIT);
    EXPECT_EQ(settings.GetOptionValueByIndex(FEAT_FINISHING, 1), VAL_PUNCH_2_HOLE);
    bool found = true;
    EXPECT_EQ(settings.GetOptionValueByIndex(FEAT_FINISHING, 2, &found), VAL_UNSPECIFIED);
    EXPECT_FALSE(found);
    EXPECT_EQ(settings.GetIndexedCollectionCount(FEAT_OFFSET_STACKING), 0u);
    EXPECT_EQ(settings.GetOptionValueByIndex(FEAT_OFFSET_STACKING, 0, &found), VAL_UNSPECIFIED);
    EXPECT_FALSE(found);
    // A plain collection is not an indexed one.
    EXPECT_EQ(settings.GetIndexedCollectionCount(FEAT_OUTPUT_PAPER), 0u);

    // Mixed values: only the list is a collection, only the integer is not.
    AttributeBytesIndexedList gloss;
    EXPECT_TRUE(settings.GetCollectionByIndex(FEAT_GLOSS_SETTINGS, 0, gloss));
    EXPECT_EQ(gloss.GetOptionValue(FEAT_GLOSS_LEVEL), VAL_GLOSS_NORMAL);
    EXPECT_FALSE(settings.GetCollectionByIndex(FEAT_GLOSS_SETTINGS, 1, gloss));
    EXPECT_TRUE(gloss.IsEmpty());
    const AttributeBytesValue* second = settings.FindValueByIndex(FEAT_GLOSS_SETTINGS, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetType(), Type::Integer);
    EXPECT_EQ(second->GetIntegerValue(), 7);
    EXPECT_EQ(settings.FindValueByIndex(FEAT_GLOSS_SETTINGS, 2), nullptr);
}

TEST(AttributeBytesIndexedList, SettersReplaceRemoveAndStoreCollectionsBack)
{
    AttributeBytesIndexedList settings = samples::JobSettings();
    const std::size_t count = settings.GetItemCount();

    // An item keeps its place when its type changes.
    settings.SetStringValue(FEAT_COPY_COUNT, u"now a string");
    EXPECT_EQ(settings.GetItemCount(), count);
    EXPECT_EQ(settings.GetStringValue(FEAT_COPY_COUNT), CXString(u"now a string"));

    // A collection changed and stored back; the copy read before stays as it was.
    AttributeBytesIndexedList outputPaper;
    ASSERT_TRUE(settings.GetCollection(FEAT_OUTPUT_PAPER, outputPaper));
    const AttributeBytesIndexedList before = outputPaper;
    AttributeBytesIndexedList media;
    ASSERT_TRUE(outputPaper.GetCollection(FEAT_MEDIA, media));
    media.SetOptionValue(FEAT_MEDIA_COLOR, static_cast<tagValueEnum>(6400));
    outputPaper.SetCollection(FEAT_MEDIA, media);
    settings.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);

    const AttributeBytesIndexedList reread(settings.GetAttributeBytesIndexedListState());
    AttributeBytesIndexedList readBack;
    ASSERT_TRUE(reread.GetCollection(FEAT_OUTPUT_PAPER, readBack));
    ASSERT_TRUE(readBack.GetCollection(FEAT_MEDIA, readBack));  // into itself
    EXPECT_EQ(readBack.GetOptionValue(FEAT_MEDIA_COLOR), 6400);
    EXPECT_EQ(readBack.GetOptionValue(FEAT_PAGE_SIZE), 6702);
    AttributeBytesIndexedList oldMedia;
    ASSERT_TRUE(before.GetCollection(FEAT_MEDIA, oldMedia));
    EXPECT_FALSE(oldMedia.Contains(FEAT_MEDIA_COLOR));

    EXPECT_TRUE(settings.RemoveItem(FEAT_OUTPUT_PAPER));
    EXPECT_FALSE(settings.RemoveItem(FEAT_OUTPUT_PAPER));
    EXPECT_FALSE(settings.Contains(FEAT_OUTPUT_PAPER));
    EXPECT_EQ(settings.GetItemCount(), count - 1);

    // A value copied from inside the same list, with the insert moving every item.
    AttributeBytesIndexedList self;
    for (std::uint32_t f = 10; f < 20; ++f) {
        self.SetStringValue(Feature(f), CXString::Formatted(u"value %u", f));
    }
    for (std::uint32_t f = 0; f < 10; ++f) {
        self.SetValue(Feature(f), *self.FindValue(Feature(19 - f)));
    }
    EXPECT_EQ(self.GetStringValue(Feature(0)), CXString(u"value 19"));
    EXPECT_EQ(self.GetStringValue(Feature(9)), CXString(u"value 10"));
    EXPECT_THROW(self.GetItemAt(self.GetItemCount()), ExceptionInvalidArgument);
}

TEST(AttributeBytesIndexedList, RawListImportAndExport)
{
    const AttributeBytesIndexedList settings = samples::JobSettings();
    const AttributeBytesList raw = settings.ExportToRawList();
    EXPECT_EQ(raw.GetItemCount(), settings.GetItemCount());
    EXPECT_EQ(raw.GetAttributeBytesListState(), settings.GetAttributeBytesIndexedListState());
    EXPECT_EQ(AttributeBytesList(raw.GetAttributeBytesListState()), raw);

    AttributeBytesIndexedList imported;
    imported.SetIntegerValue(Feature(1), 1);  // replaced, not merged
    imported.ImportFromRawList(raw);
    EXPECT_EQ(imported, settings);

    const AttributeBytesList empty;
    EXPECT_TRUE(empty.IsEmpty());
    imported.ImportFromRawList(empty);
    EXPECT_TRUE(imported.IsEmpty());
    EXPECT_EQ(AttributeBytesIndexedList().GetAttributeBytesIndexedListState(), empty.GetAttributeBytesListState());
}

TEST(AttributeBytesValue, TypedAccessOfAnotherTypeThrows)
{
    const AttributeBytesValue integer = AttributeBytesValue::FromInteger(1);
    EXPECT_THROW(integer.GetStringValue(), ExceptionInvalidArgument);
    EXPECT_THROW(integer.GetListValue(), ExceptionInvalidArgument);
    EXPECT_THROW(integer.GetOptionValue(), ExceptionInvalidArgument);
    EXPECT_EQ(AttributeBytesValue().GetOptionValue(), VAL_UNSPECIFIED);
    EXPECT_EQ(AttributeBytesValue::FromNewValueId(static_cast<tagValueEnum>(11220), u"x").GetOptionValue(), 11220);
    EXPECT_FALSE(AttributeBytesValue::FromInteger(1) == AttributeBytesValue::FromOption(static_cast<tagValueEnum>(1)));
}

TEST(AttributeBytesDateTime, RejectsFieldsOutOfRange)
{
    struct Case {
        const char* name;
        int year, month, day, hour, minute, second, millisecond;
        bool valid;
    };
    const Case cases[] = {
        {"leap day", 2024, 2, 29, 0, 0, 0, 0, true},
        {"leap day of a century divisible by 400", 2000, 2, 29, 23, 59, 59, 999, true},
        {"no leap day in a plain century", 1900, 2, 29, 0, 0, 0, 0, false},
        {"no leap day in 2023", 2023, 2, 29, 0, 0, 0, 0, false},
        {"31 April", 2024, 4, 31, 0, 0, 0, 0, false},
        {"month 0", 2024, 0, 1, 0, 0, 0, 0, false},
        {"month 13", 2024, 13, 1, 0, 0, 0, 0, false},
        {"hour 24", 2024, 1, 1, 24, 0, 0, 0, false},
        {"second 60", 2024, 1, 1, 0, 0, 60, 0, false},
        {"millisecond 1000", 2024, 1, 1, 0, 0, 0, 1000, false},
        {"year 0", 0, 1, 1, 0, 0, 0, 0, false},
        {"year 10000", 10000, 1, 1, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AttributeBytesDateTime::IsValid(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond),
                  c.valid);
        if (!c.valid) {
            EXPECT_THROW(AttributeBytesDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond),
                         ExceptionInvalidArgument);
        }
    }
    EXPECT_EQ(AttributeBytesDateTime(2024, 2, 29, 13, 5, 9, 250).GetAsString(), CXString(u"2024-02-29T13:05:09.250Z"));
    EXPECT_LT(AttributeBytesDateTime(2024, 2, 29), AttributeBytesDateTime(2024, 3, 1));
}

}  // namespace
