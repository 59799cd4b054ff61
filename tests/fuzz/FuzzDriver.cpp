// Runs the attribute-bytes fuzz target without libFuzzer: over seed documents and lists, then over
// a fixed number of deterministic mutations of them (bit flips, byte values, truncations,
// insertions, deletions, length-field edits, splices). Usage: see FuzzDriverMain.h.
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/AttributeBytesValue.h"
#include "t2util/DataModelIds.h"
#include "t2util/PersistentAttributes.h"

#include <cstdint>
#include <vector>

#include "ByteMutations.h"

namespace {

using namespace DataModelIds;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const ByteBuffer& buffer)
{
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

AttributeBytesFeatureId Feature(std::uint32_t number)
{
    return AttributeBytesFeatureId(number);
}

AttributeBytesIndexedList Settings()
{
    AttributeBytesIndexedList size;
    size.SetDimensionValue(FEAT_MEDIA_WIDTH, Dimension(210.0, Dimension::Millimeter));
    size.SetDimensionValue(FEAT_MEDIA_LENGTH, Dimension(297.0, Dimension::Millimeter));
    AttributeBytesIndexedList media;
    media.SetCollection(FEAT_MEDIA_SIZE, size);
    media.SetNewValueId(FEAT_MEDIA_TYPE, static_cast<tagValueEnum>(11220), u"Heavy");
    AttributeBytesIndexedList outputPaper;
    outputPaper.SetCollection(FEAT_MEDIA, media);

    AttributeBytesIndexedList list;
    list.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_DELAYED);
    list.SetIntegerValue(FEAT_COPY_COUNT, 2);
    list.SetBooleanValue(FEAT_BOOKLET, true);
    list.SetStringValue(FEAT_JOB_NAME, u"Report \u00e9");
    list.SetDimensionValue(FEAT_X_IMAGE_SHIFT, Dimension(1.5, Dimension::Point));
    list.SetDateTimeValue(FEAT_PRINT_AFTER_TIME, AttributeBytesDateTime(2024, 2, 29, 23, 59, 59, 999));
    list.SetDataBlobValue(Feature(65514), ByteBuffer("\x01\x02\x03\x04\x05\x06", 6));
    list.SetPaperSizeValues(Feature(9000), Dimension(8.5, Dimension::Inch), Dimension(11.0, Dimension::Inch));
    list.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    list.SetIndexedCollection(FEAT_FINISHING,
                              {AttributeBytesValue::FromOption(VAL_PUNCH_2_HOLE), AttributeBytesValue::FromList(media),
                               AttributeBytesValue::FromIndexedList({})});
    return list;
}

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    const AttributeBytesIndexedList settings = Settings();
    seeds.push_back(ToBytes(settings.GetAttributeBytesIndexedListState()));
    seeds.push_back(ToBytes(AttributeBytesIndexedList().GetAttributeBytesIndexedListState()));

    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), settings);
    AttributeBytesIndexedList caps;
    caps.SetDataBlobValue(Feature(2), ByteBuffer("\x10\x20\x30\x40", 4));
    caps.SetDataBlobValue(Feature(6), ByteBuffer());
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId(), caps);
    seeds.push_back(ToBytes(document.GetPersistentAttributesState()));
    seeds.push_back(ToBytes(PersistentAttributes().GetPersistentAttributesState()));

    // One small list per type, so that mutations land on payloads often.
    const std::vector<AttributeBytesValue> values = {
        AttributeBytesValue::FromOption(VAL_COLLATED),
        AttributeBytesValue::FromNewValueId(static_cast<tagValueEnum>(11220), u"x"),
        AttributeBytesValue::FromBoolean(true),
        AttributeBytesValue::FromInteger(-1),
        AttributeBytesValue::FromString(u"ab"),
        AttributeBytesValue::FromDimension(Dimension(0.0, Dimension::Point)),
        AttributeBytesValue::FromDateTime(AttributeBytesDateTime(2023, 12, 31, 23, 59, 59, 999)),
        AttributeBytesValue::FromDataBlob(ByteBuffer("\xFF", 1)),
        AttributeBytesValue::FromPaperSize(Dimension(1.0, Dimension::Inch), Dimension(2.0, Dimension::Millimeter)),
        AttributeBytesValue::FromList(AttributeBytesIndexedList()),
        AttributeBytesValue::FromIndexedList({AttributeBytesValue::FromBoolean(false)}),
    };
    for (const AttributeBytesValue& v : values) {
        AttributeBytesIndexedList one;
        one.SetValue(Feature(7), v);
        one.SetValue(Feature(8), v);
        seeds.push_back(ToBytes(one.GetAttributeBytesIndexedListState()));
    }

    // Deep nesting, near the limit.
    AttributeBytesValue value = AttributeBytesValue::FromBoolean(false);
    for (int level = 0; level < 15; ++level) {
        AttributeBytesIndexedList wrapper;
        wrapper.SetValue(Feature(static_cast<std::uint32_t>(level)), value);
        value = level % 2 == 0 ? AttributeBytesValue::FromList(wrapper) : AttributeBytesValue::FromIndexedList({value});
    }
    AttributeBytesIndexedList deep;
    deep.SetValue(Feature(1), value);
    seeds.push_back(ToBytes(deep.GetAttributeBytesIndexedListState()));
    return seeds;
}

// Flips, byte values and 32-bit field edits twice as often as the rest.
fuzzdriver::ByteMutations Mutations()
{
    using enum fuzzdriver::ByteMutation;
    return {{FlipBit, FlipBit, SetByte, SetByte, Truncate, Insert, Delete, SetWord, SetWord, Splice},
            {0, 1, 2, 9, 10, 11, 12, 0x7F, 0x80, 0xFF},
            {0, 1, 2, 4, 5, 8, 9, 12, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF}};
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "attribute bytes fuzz", Seeds(), 0x5EED0A77u, 20000,
                            fuzzdriver::ByteMutator(Mutations()));
}
