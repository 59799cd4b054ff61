// Settings shaped as the data model files them, and a little-endian byte builder for hand-made
// attribute bytes, shared by the attribute-bytes tests.
#pragma once

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/AttributeBytesValue.h"
#include "t2util/ByteBuffer.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/LittleEndian.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace samples {

using namespace DataModelIds;

inline AttributeBytesFeatureId Feature(std::uint32_t number)
{
    return AttributeBytesFeatureId(number);
}

// A job's settings with every type and three levels of collections:
// 477 > 210 > 164 > {172, 173}, 202 > 203[ list ], 144[ options ], 818[ list, integer ].
inline AttributeBytesIndexedList JobSettings()
{
    AttributeBytesIndexedList size;
    size.SetDimensionValue(FEAT_MEDIA_WIDTH, Dimension(2100.0, Dimension::TenthMillimeter));
    size.SetDimensionValue(FEAT_MEDIA_LENGTH, Dimension(2970.0, Dimension::TenthMillimeter));
    AttributeBytesIndexedList media;
    media.SetCollection(FEAT_MEDIA_SIZE, size);
    media.SetOptionValue(FEAT_PAGE_SIZE, static_cast<tagValueEnum>(6702));
    media.SetNewValueId(FEAT_MEDIA_TYPE, static_cast<tagValueEnum>(11220), u"Recycled heavy");
    AttributeBytesIndexedList outputPaper;
    outputPaper.SetCollection(FEAT_MEDIA, media);

    AttributeBytesIndexedList savedSettings;
    savedSettings.SetStringValue(FEAT_SAVED_JOB_NAME, u"Quarterly report \u00e9t\u00e9 \u4e2d");
    savedSettings.SetNewValueId(FEAT_SAVE_LOCATION, static_cast<tagValueEnum>(11300), u"Public folder");
    savedSettings.SetOptionValue(FEAT_SAVED_JOB_ACCESS, VAL_SAVED_JOB_PRIVATE);
    AttributeBytesIndexedList savedJob;
    savedJob.SetOptionValue(FEAT_SAVE_DISPOSITION, VAL_DISPOSITION_SAVE);
    savedJob.SetIndexedCollection(FEAT_SAVED_JOB_SETTINGS, {AttributeBytesValue::FromList(savedSettings)});

    AttributeBytesIndexedList gloss;
    gloss.SetOptionValue(FEAT_GLOSS_LEVEL, VAL_GLOSS_NORMAL);

    AttributeBytesIndexedList list;
    list.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_DELAYED);
    list.SetIntegerValue(FEAT_COPY_COUNT, -3);
    list.SetBooleanValue(FEAT_BOOKLET, true);
    list.SetBooleanValue(FEAT_DRAFT_MODE, false);
    list.SetStringValue(FEAT_JOB_NAME, u"");
    list.SetDimensionValue(FEAT_X_IMAGE_SHIFT, Dimension(-2.5, Dimension::Millimeter));
    list.SetDateTimeValue(FEAT_PRINT_AFTER_TIME, AttributeBytesDateTime(2024, 2, 29, 13, 5, 9, 250));
    list.SetNewValueId(FEAT_WATERMARK, static_cast<tagValueEnum>(11500), u"3");
    list.SetDataBlobValue(Feature(65514), ByteBuffer("\x00\x01\xFF", 3));
    list.SetPaperSizeValues(Feature(9000), Dimension(8.5, Dimension::Inch), Dimension(792.0, Dimension::Point));
    list.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    list.SetCollection(FEAT_SAVED_JOB, savedJob);
    list.SetIndexedCollection(FEAT_FINISHING, {AttributeBytesValue::FromOption(VAL_STAPLE_SINGLE_PORTRAIT),
                                               AttributeBytesValue::FromOption(VAL_PUNCH_2_HOLE)});
    list.SetIndexedCollection(FEAT_GLOSS_SETTINGS,
                              {AttributeBytesValue::FromList(gloss), AttributeBytesValue::FromInteger(7)});
    list.SetIndexedCollection(FEAT_OFFSET_STACKING, {});
    return list;
}

// Little-endian bytes, appended field by field.
class Bytes {
public:
    Bytes() = default;
    Bytes(std::initializer_list<std::uint8_t> bytes) : data_(bytes) {}

    Bytes& U8(std::uint8_t v) { return Put(v); }
    Bytes& U16(std::uint16_t v) { return Put(v); }
    Bytes& U32(std::uint32_t v) { return Put(v); }
    Bytes& U64(std::uint64_t v) { return Put(v); }
    Bytes& Ascii(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c) {
            data_.push_back(static_cast<std::uint8_t>(*c));
        }
        return *this;
    }
    Bytes& Append(const Bytes& other)
    {
        data_.insert(data_.end(), other.data_.begin(), other.data_.end());
        return *this;
    }
    // A list or document header.
    Bytes& Header(const char* magic, std::uint32_t count) { return Ascii(magic).U16(1).U16(0).U32(count); }
    // An item with its payload.
    Bytes& Item(std::uint32_t feature, std::uint8_t tag, const Bytes& payload)
    {
        return U32(feature).U8(tag).U32(static_cast<std::uint32_t>(payload.size())).Append(payload);
    }

    const std::uint8_t* data() const { return data_.data(); }
    std::size_t size() const { return data_.size(); }
    ByteBuffer Buffer() const { return ByteBuffer(data_.data(), data_.size()); }

private:
    template <typename T>
    Bytes& Put(T v)
    {
        const std::size_t at = data_.size();
        data_.resize(at + sizeof(T));
        LittleEndian::WriteUnsigned(data_.data(), data_.size(), at, v);
        return *this;
    }

    std::vector<std::uint8_t> data_;
};

}  // namespace samples
