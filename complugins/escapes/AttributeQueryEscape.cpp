#include "escapes/AttributeQueryEscape.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PrinterMargins.h"

#include "t2util/AttributeBytesFeatureId.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/LittleEndian.h"

#include <cstdint>

namespace {

constexpr ULONG kFail = static_cast<ULONG>(E_FAIL);
constexpr ULONG kNotImplemented = static_cast<ULONG>(E_NOTIMPL);
constexpr ULONG kFound = 1;
constexpr DWORD kPrintableAreaType = 8;
constexpr std::size_t kAreaBufferSize = 16;

// Two 16-bit halves in one unsigned 32-bit answer; only the low 16 bits of each are kept.
ULONG Pack(std::uint32_t high, std::uint32_t low)
{
    return ((high & 0xFFFFu) << 16) | (low & 0xFFFFu);
}

// The feature number at the start of the input, when there is room for it.
bool ReadFeature(ULONG cjIn, const void* pvIn, int& feature)
{
    if (pvIn == nullptr || cjIn < 4)
        return false;
    feature = LittleEndian::ReadI32(static_cast<const std::uint8_t*>(pvIn), cjIn, 0);
    return true;
}

// The media collection of the output or document paper; false for another feature or when the
// paper or its media is absent.
bool GetPaperMedia(XDevmode& reader, int feature, AttributeBytesIndexedList& media)
{
    if (feature != DataModelIds::FEAT_OUTPUT_PAPER && feature != DataModelIds::FEAT_DOCUMENT_PAPER)
        return false;
    AttributeBytesIndexedList paper;
    if (!reader.GetDocPropAttributeBytesIndexedList().GetCollection(AttributeBytesFeatureId(feature), paper))
        return false;
    return paper.GetCollection(AttributeBytesFeatureId(DataModelIds::FEAT_MEDIA), media);
}

ULONG PaperSize(XDevmode& reader, int feature)
{
    AttributeBytesIndexedList media;
    if (!GetPaperMedia(reader, feature, media))
        return kFail;
    Dimension width(0, Dimension::TenthMillimeter);
    Dimension length(0, Dimension::TenthMillimeter);
    if (!media.GetPaperSizeValues(AttributeBytesFeatureId(DataModelIds::FEAT_MEDIA_SIZE), width, length))
        return kFail;
    const auto w = static_cast<std::uint32_t>(width.GetIntValue(Dimension::TenthMillimeter));
    const auto l = static_cast<std::uint32_t>(length.GetIntValue(Dimension::TenthMillimeter));
    return Pack(l, w);
}

ULONG PaperSizeId(XDevmode& reader, int feature)
{
    AttributeBytesIndexedList media;
    if (!GetPaperMedia(reader, feature, media))
        return kFail;
    return static_cast<ULONG>(media.GetOptionValueOrNewId(AttributeBytesFeatureId(DataModelIds::FEAT_PAGE_SIZE)));
}

ULONG PrintableArea(XDevmode& reader, const PrintableAreaSource& source, ULONG cjIn, const void* pvIn)
{
    if (pvIn == nullptr || cjIn < 8)
        return kFail;
    const auto* in = static_cast<const std::uint8_t*>(pvIn);
    std::uint8_t area[kAreaBufferSize] = {};
    LittleEndian::WriteU32(area, kAreaBufferSize, 8, LittleEndian::ReadU32(in, cjIn, 0));
    LittleEndian::WriteU32(area, kAreaBufferSize, 12, LittleEndian::ReadU32(in, cjIn, 4));
    bool done = false;
    bool found = false;
    // Its own answer does not matter: the area is whatever the buffer holds afterwards.
    GetPrinterMarginsForDevmode(source.productData, &reader, source.pdevobj, kPrintableAreaType, area, kAreaBufferSize,
                                false, true, &done, &found);
    return Pack(LittleEndian::ReadU32(area, kAreaBufferSize, 12), LittleEndian::ReadU32(area, kAreaBufferSize, 8));
}

}  // namespace

ULONG HandleAttributeQueryEscape(XDevmode& reader, const PrintableAreaSource& source, SURFOBJ*, ULONG code, ULONG cjIn,
                                 const void* pvIn, ULONG cjOut, void* pvOut)
{
    if (code < OEMESC_GET_OPTION_VALUE || code > OEMESC_GET_PRINTABLE_AREA || code == 0xF435756A)
        return kNotImplemented;
    if (code == OEMESC_GET_PRINTABLE_AREA)
        return PrintableArea(reader, source, cjIn, pvIn);

    int feature = 0;
    if (!ReadFeature(cjIn, pvIn, feature))
        return kFail;
    const AttributeBytesFeatureId id(feature);
    auto* out = static_cast<std::uint8_t*>(pvOut);
    bool found = false;
    switch (code) {
        case OEMESC_GET_OPTION_VALUE: {
            if (out == nullptr || cjOut < 4)
                return kFail;
            const auto value = reader.GetOptionValueFromAttributeBytes(id, &found);
            if (!found)
                return kFail;
            LittleEndian::WriteU32(out, cjOut, 0, static_cast<std::uint32_t>(value));
            return kFound;
        }
        case OEMESC_GET_INTEGER_VALUE: {
            if (out == nullptr || cjOut < 4)
                return kFail;
            const std::int32_t value = reader.GetIntegerValueFromAttributeBytes(id, &found);
            if (!found)
                return kFail;
            LittleEndian::WriteU32(out, cjOut, 0, static_cast<std::uint32_t>(value));
            return kFound;
        }
        case OEMESC_GET_BOOLEAN_VALUE: {
            if (out == nullptr || cjOut < 1)
                return kFail;
            const bool value = reader.GetBooleanValueFromAttributeBytes(id, &found);
            if (!found)
                return kFail;
            out[0] = value ? 1 : 0;
            return kFound;
        }
        case OEMESC_RETURN_OPTION_VALUE:
            return static_cast<ULONG>(reader.GetOptionValueFromAttributeBytes(id));
        case OEMESC_RETURN_INTEGER_VALUE:
            return static_cast<ULONG>(reader.GetIntegerValueFromAttributeBytes(id));
        case OEMESC_RETURN_BOOLEAN_VALUE:
            return reader.GetBooleanValueFromAttributeBytes(id) ? 1 : 0;
        case OEMESC_RETURN_PAPER_SIZE:
            return PaperSize(reader, feature);
        case OEMESC_RETURN_PAPER_SIZE_ID:
            return PaperSizeId(reader, feature);
        default:
            return kNotImplemented;
    }
}

ULONG XDevmode::HandleAttributeQueryEscape(const PrintableAreaSource& source, SURFOBJ* surface, ULONG code, ULONG cjIn,
                                           const void* pvIn, ULONG cjOut, void* pvOut)
{
    return ::HandleAttributeQueryEscape(*this, source, surface, code, cjIn, pvIn, cjOut, pvOut);
}
