#include "renps/frame/PrivateEscapes.h"

#include "features/LanFaxVerticalFeature.h"
#include "features/WatermarkVerticalFeature.h"

#include "t2util/LittleEndian.h"

#include <cstdint>

bool FeatureEscapeInputFits(ULONG code, ULONG cjIn, const void* pvIn)
{
    switch (code) {
        case OEMESC_SET_WATERMARK:
            return pvIn != nullptr && cjIn >= WatermarkVerticalFeature::kClientRecordHeaderSize;
        case OEMESC_SET_FAX_RECIPIENTS: {
            if (pvIn == nullptr || cjIn < LanFaxVerticalFeature::kRecipientCountSize)
                return false;
            // In 64 bits no count wraps: 4 + 0xFFFFFFFF x 102 is far below 2^64.
            const std::uint64_t count = LittleEndian::ReadU32(static_cast<const std::uint8_t*>(pvIn), cjIn, 0);
            return LanFaxVerticalFeature::kRecipientCountSize + count * LanFaxVerticalFeature::kRecipientRecordSize <=
                   cjIn;
        }
        case OEMESC_SET_FAX_EXTRA_DATA:
            return pvIn != nullptr && cjIn >= LanFaxVerticalFeature::kClientOptionsFixedSize;
        case OEMESC_SET_CLIENT_PROLOG_DATA:
        case OEMESC_SET_FAX_CONFIRMATION_EMAIL:
            return pvIn != nullptr && cjIn > 0;
        default:
            return true;
    }
}
