// The colour code of the virtual-colour-device printers: the rendering intent of each colour kind
// for graphics and images, and the colour adjustment items, as feature blocks at the set-up.
#include "renps/insertion/TPSInsertionCode.h"

#include "devmode/XDevmode.h"
#include "renps/queue/InsertionQueue.h"

#include "platform/PrintOem.h"
#include "t2util/AttributeBytesIndexedList.h"

using namespace DataModelIds;

namespace {

// The colour kinds, by number.
enum ColorKind { kOffice = 0, kPress = 1, kSpot = 2, kCie = 3, kGray = 4 };

struct KindNames {
    const char16_t* intentBrand;      // feature keyword prefix of the intents
    const char16_t* adjustmentBrand;  // feature keyword prefix of the adjustments
    const char16_t* space;            // in the transform's name
};

constexpr KindNames kKindNames[] = {
    {u"OfficeColor", u"Office", u"RGB"}, {u"InkParity", u"InkParity", u"CMYK"}, {u"SpotColor", u"SpotColor", u"Spot"},
    {u"CIEColor", u"CIEColor", u"CIE"},  {u"Gray", u"Gray", u"Gray"},
};

// Which kinds an intent row applies to; a forced row applies to every kind under its own kind's
// names.
enum Validity : unsigned {
    kForOffice = 1u << kOffice,
    kForPress = 1u << kPress,
    kForSpot = 1u << kSpot,
    kForGray = 1u << kGray,
};

struct IntentRow {
    std::int32_t value;
    const char16_t* optionKeyword;
    const char16_t* intent;  // as the printer spells it ("Commerical-Coated" too)
    unsigned kinds;          // the kinds it is valid for, when not forced
    int forcedKind;          // -1, or the kind whose names it always takes
    bool spaced;             // " /" between /Intent and the name, else "/"
};

constexpr IntentRow kIntentRows[] = {
    {VAL_COLOR_SRGB, u"sRGB-Display", u"Display-sRGB", kForOffice | kForSpot | kForGray, -1, true},
    {VAL_COLOR_VIVID, u"Vivid", u"Vivid", kForOffice | kForSpot | kForGray, -1, true},
    {VAL_COLOR_LCD_DISPLAY, u"LCD-Display", u"Display-LCD", kForOffice | kForSpot | kForGray, -1, false},
    {VAL_COLOR_LCD_DISPLAY_2, u"LCD-Display", u"Display-LCD", kForOffice | kForSpot | kForGray, -1, false},
    {VAL_COLOR_NONE, u"None", u"None", kForOffice | kForPress | kForSpot | kForGray, -1, true},
    {VAL_COLOR_BLACK_AND_WHITE, u"Black-and-White", u"Gray", kForOffice | kForPress | kForSpot, -1, false},
    {VAL_COLOR_SWOP, u"SWOP-Press", u"SWOP-Coated", kForPress | kForSpot | kForGray, -1, true},
    {VAL_COLOR_COMMERCIAL, u"Commercial", u"Commerical-Coated", kForPress | kForSpot | kForGray, -1, true},
    {VAL_COLOR_SNAP, u"SNAP-Press", u"SNAP-Newsprint", kForPress | kForSpot | kForGray, -1, true},
    {VAL_COLOR_EUROSCALE, u"Euroscale-Press", u"Euroscale-Coated", kForPress | kForSpot | kForGray, -1, true},
    {VAL_COLOR_JAPAN_COLOR, u"Japan-Color", u"JapanColor", kForPress | kForSpot | kForGray, -1, true},
    {VAL_COLOR_ISO_COATED, u"ISO-Coated", u"ISO-Coated", kForPress | kForSpot | kForGray, -1, true},
    {VAL_COLOR_ISO_UNCOATED, u"ISO-Uncoated", u"ISO-Uncoated", kForPress | kForSpot | kForGray, -1, true},
    {VAL_COLOR_SPOT_COLOR, u"Spot-Color", u"SpotColor", kForPress | kForSpot | kForGray, -1, true},
    {VAL_COLOR_MONOCHROME_GRAPHICS, u"Monochrome-Graphics", u"Mono-Graphic", 0, kGray, false},
    {VAL_COLOR_MONOCHROME_IMAGES, u"Monochrome-Images", u"Mono-Image", 0, kGray, false},
    {VAL_COLOR_CIE_SATURATION, u"Saturation", u"CIE-Saturation", 0, kCie, true},
    {VAL_COLOR_CIE_COLORIMETRIC, u"Colorimetric", u"CIE-Colorimetric", 0, kCie, true},
    {VAL_COLOR_CIE_PERCEPTUAL, u"Perceptual", u"CIE-Perceptual", 0, kCie, true},
};

CXString CieLimits(const char16_t* limit)
{
    return CXString::Formatted(
        u" userdict /talvo$automaticCIE1Limit %s put\n"
        u" userdict /talvo$automaticCIE3Limit %s put\n"
        u" userdict /talvo$automaticCIE4Limit %s put",
        limit, limit, limit);
}

// The list the colour settings are read from: the job's own (the root of the settings), or a
// collection inside it.
AttributeBytesIndexedList SettingsOf(XDevmode& settings, std::int32_t collectionId)
{
    AttributeBytesIndexedList& job = settings.GetDocPropAttributeBytesIndexedList();
    if (collectionId == ROOT_FEATURE)
        return job;
    AttributeBytesIndexedList collection;
    job.GetCollection(AttributeBytesFeatureId(collectionId), collection);
    return collection;
}

void QueueBlock(InsertionQueue& queue, const CXString& featureKeyword, const CXString& optionKeyword,
                const CXString& code)
{
    PdlInsertion record;
    if (TPSInsertionCode::MakeInsertionFromText(record, 0,
                                                TPSInsertionCode::MakeFeatureBlock(featureKeyword, optionKeyword, code),
                                                PSINJECT_BEGINSETUP, REPEAT_ONCE_PER_CHANGE, 0))
        queue.AddOrReplaceInsertion(record);
}

// The intent block of one object kind, when the value has a row valid for the colour kind.
void QueueIntent(InsertionQueue& queue, int kind, std::int32_t value, bool images)
{
    for (const IntentRow& row : kIntentRows) {
        if (row.value != value)
            continue;
        if (row.forcedKind < 0 && (row.kinds & (1u << kind)) == 0)
            return;
        const KindNames& names = kKindNames[row.forcedKind < 0 ? kind : row.forcedKind];
        const CXString code =
            CXString::Formatted(u"talvo$%s%sTransform /Intent%s%s put", names.space, images ? u"Images" : u"Graphics",
                                row.spaced ? u" /" : u"/", row.intent);
        QueueBlock(queue, CXString(names.intentBrand) + CXString(images ? u"Images" : u"Text"),
                   CXString(row.optionKeyword), code);
        return;
    }
}

}  // namespace

void TPSInsertionCode::AddColorIntentCode(XDevmode& settings, InsertionQueue& queue, std::int32_t collectionId,
                                          int kind, bool topLevel)
{
    const AttributeBytesIndexedList list = SettingsOf(settings, collectionId);
    std::int32_t graphics = VAL_UNSPECIFIED;
    std::int32_t images = VAL_UNSPECIFIED;
    switch (kind) {
        case kOffice:
            graphics = list.GetOptionValue(FEAT_RGB_SOURCE);
            images = list.GetOptionValue(FEAT_RGB_IMAGES_SOURCE);
            break;
        case kPress:
            if (topLevel) {
                graphics = settings.GetOptionValueFromAttributeBytes(FEAT_JOB_CMYK_SOURCE);
                images = settings.GetOptionValueFromAttributeBytes(FEAT_JOB_CMYK_IMAGES_SOURCE);
            } else {
                graphics = list.GetOptionValue(FEAT_CMYK_SOURCE);
                images = list.GetOptionValue(FEAT_CMYK_IMAGES_SOURCE);
            }
            break;
        case kSpot:
            graphics = list.GetOptionValue(FEAT_SPOT_SOURCE);
            images = list.GetOptionValue(FEAT_SPOT_IMAGES_SOURCE);
            break;
        case kCie: {
            struct CieRow {
                std::int32_t value;
                const char16_t* optionKeyword;
                const char16_t* limit;
            };
            static constexpr CieRow kCieRows[] = {
                {VAL_CIE_PROFILES_AUTOMATIC, u"Automatic", u"1.0"},
                {VAL_CIE_PROFILES_NEVER, u"Never", u"1e30"},
                {VAL_CIE_PROFILES_ALWAYS, u"Always", u"0.0"},
            };
            const std::int32_t profiles = list.GetOptionValue(FEAT_CIE_APPLY_EMBEDDED_PROFILES);
            for (const CieRow& row : kCieRows) {
                if (row.value == profiles)
                    QueueBlock(queue, CXString(u"CIEApplyEmbeddedProfiles"), CXString(row.optionKeyword),
                               CieLimits(row.limit));
            }
            graphics = list.GetOptionValue(FEAT_CIE_SOURCE);
            images = list.GetOptionValue(FEAT_CIE_IMAGES_SOURCE);
            break;
        }
        case kGray:
            switch (list.GetOptionValue(FEAT_GRAY_SOURCE_MODE)) {
                case VAL_GRAY_SOURCE_OWN:
                    graphics = list.GetOptionValue(FEAT_GRAY_SOURCE);
                    images = list.GetOptionValue(FEAT_GRAY_IMAGES_SOURCE);
                    break;
                case VAL_GRAY_SOURCE_AS_RGB:
                    graphics = list.GetOptionValue(FEAT_RGB_SOURCE);
                    images = list.GetOptionValue(FEAT_RGB_IMAGES_SOURCE);
                    break;
                case VAL_GRAY_SOURCE_AS_CMYK:
                    graphics = list.GetOptionValue(FEAT_CMYK_SOURCE);
                    images = list.GetOptionValue(FEAT_CMYK_IMAGES_SOURCE);
                    break;
                default:
                    return;
            }
            break;
        default:
            return;
    }
    QueueIntent(queue, kind, graphics, false);
    QueueIntent(queue, kind, images, true);
}

void TPSInsertionCode::AddColorAdjustmentCode(XDevmode& settings, InsertionQueue& queue, std::int32_t collectionId)
{
    const AttributeBytesIndexedList list = SettingsOf(settings, collectionId);
    const std::size_t count = list.GetIndexedCollectionCount(FEAT_COLOR_ADJUSTMENTS);
    for (std::size_t i = 0; i < count; ++i) {
        AttributeBytesIndexedList item;
        if (!list.GetCollectionByIndex(FEAT_COLOR_ADJUSTMENTS, i, item))
            continue;
        const bool images = item.GetOptionValueByIndex(FEAT_COLOR_ADJUSTMENT_OBJECT, 0) == VAL_OBJECT_IMAGES;
        const std::int32_t space =
            item.GetOptionValue(FEAT_COLOR_ADJUSTMENT_SPACE_MODE) == VAL_COLOR_ADJUSTMENT_BY_SPACE
                ? item.GetOptionValueByIndex(FEAT_COLOR_ADJUSTMENT_SPACE, 0)
                : VAL_UNSPECIFIED;
        int kind = 0;
        switch (space) {
            case VAL_COLOR_SPACE_RGB:
                kind = kOffice;
                break;
            case VAL_COLOR_SPACE_CMYK:
                kind = kPress;
                break;
            case VAL_COLOR_SPACE_CIE:
                kind = kCie;
                break;
            case VAL_COLOR_SPACE_GRAY:
                kind = kGray;
                break;
            case VAL_UNSPECIFIED:
                kind = kSpot;
                break;
            default:
                continue;
        }
        const KindNames& names = kKindNames[kind];
        const CXString keywordObject(images ? u"Images" : u"Text");
        const CXString transformObject(images ? u"Images" : u"Graphics");
        struct Adjustment {
            std::int32_t feature;
            const char16_t* keyword;
            const char16_t* code;
        };
        static constexpr Adjustment kAdjustments[] = {
            {FEAT_LIGHTNESS, u"Lightness", u"Transform /Lightness %d 100 div put"},
            {FEAT_CONTRAST, u"Contrast", u"Transform /Contrast %d 100 div put"},
            {FEAT_SATURATION, u"Saturation", u"Transform /Saturation %d 100 div put"},
            {FEAT_CYAN_RED, u"CyanRed", u"Transform /CastCyan %d -100 div put"},
            {FEAT_MAGENTA_GREEN, u"MagentaGreen", u"Transform /CastMagenta %d -100 div put"},
            {FEAT_YELLOW_BLUE, u"YellowBlue", u"Transform /CastYellow %d -100 div put"},
        };
        for (const Adjustment& adjustment : kAdjustments) {
            const std::int32_t value = item.GetIntegerValue(AttributeBytesFeatureId(adjustment.feature));
            const CXString code = CXString(u"talvo$") + CXString(names.space) + transformObject +
                                  CXString::Formatted(adjustment.code, value);
            QueueBlock(queue, CXString(names.adjustmentBrand) + keywordObject + CXString(adjustment.keyword),
                       CXString::Formatted(u"%d", value), code);
        }
    }
}
