#include "msdevmode/MsDevmodeTables.h"

#include "t2util/DataModelIds.h"

using namespace DataModelIds;

namespace {

// A resolution's DEVMODE value: x dpi in the high half, y dpi in the low half.
constexpr std::int32_t Dpi(std::int32_t x, std::int32_t y)
{
    return (x << 16) | y;
}

constexpr MsDmValueRow kOrientationPostScript[] = {
    {1, DataModelIds::VAL_ORIENTATION_PORTRAIT, u"Portrait", "Portrait"},
    {2, DataModelIds::VAL_ORIENTATION_LANDSCAPE, u"Landscape", "Landscape"},
    {3, DataModelIds::VAL_ORIENTATION_ROTATED_LANDSCAPE, u"Rotated Landscape", "RotatedLandscape"},
};
constexpr MsDmValueRow kOrientationUnidrv[] = {
    {1, DataModelIds::VAL_ORIENTATION_PORTRAIT, u"Portrait", "PORTRAIT"},
    {2, DataModelIds::VAL_ORIENTATION_LANDSCAPE, u"Landscape CC90", "LANDSCAPE_CC90"},
};
constexpr MsDmValueRow kCollation[] = {
    {1, DataModelIds::VAL_COLLATED, u"Collated", nullptr},
    {0, DataModelIds::VAL_UNCOLLATED, u"Uncollated", nullptr},
};
constexpr MsDmValueRow kResolutionPostScript[] = {
    {Dpi(600, 600), DataModelIds::VAL_RESOLUTION_600X600, u"600x600dpi", "600x600dpi"},
    {Dpi(200, 200), DataModelIds::VAL_RESOLUTION_200X200, u"200x200dpi", "200x200dpi"},
    {Dpi(300, 300), DataModelIds::VAL_RESOLUTION_300X300, u"300x300dpi", "300x300dpi"},
    {Dpi(400, 200), DataModelIds::VAL_RESOLUTION_400X200, u"400x200dpi", "400x200dpi"},
    {Dpi(400, 400), DataModelIds::VAL_RESOLUTION_400X400, u"400x400dpi", "400x400dpi"},
    {Dpi(600, 1200), DataModelIds::VAL_RESOLUTION_600X1200, u"600x1200dpi", "600x1200dpi"},
    {Dpi(1200, 600), DataModelIds::VAL_RESOLUTION_1200X600, u"1200x600dpi", "1200x600dpi"},
    {Dpi(1200, 1200), DataModelIds::VAL_RESOLUTION_1200X1200, u"1200x1200dpi", "1200x1200dpi"},
    {Dpi(1800, 1800), DataModelIds::VAL_RESOLUTION_1800X1800, u"1800x1800dpi", "1800x1800dpi"},
    {Dpi(2400, 2400), DataModelIds::VAL_RESOLUTION_2400X2400, u"2400x2400dpi", "2400x2400dpi"},
};
constexpr MsDmValueRow kResolutionUnidrv[] = {
    {Dpi(600, 600), DataModelIds::VAL_RESOLUTION_600X600, u"600x600dpi", "Res600x600"},
    {Dpi(200, 200), DataModelIds::VAL_RESOLUTION_200X200, u"200x200dpi", "Res200x200"},
    {Dpi(300, 300), DataModelIds::VAL_RESOLUTION_300X300, u"300x300dpi", "Res300x300"},
    {Dpi(400, 200), DataModelIds::VAL_RESOLUTION_400X200, u"400x200dpi", "Res400x200"},
    {Dpi(400, 400), DataModelIds::VAL_RESOLUTION_400X400, u"400x400dpi", "Res400x400"},
    {Dpi(1200, 1200), DataModelIds::VAL_RESOLUTION_1200X1200, u"1200x1200dpi", "Res1200x1200"},
    {Dpi(2400, 2400), DataModelIds::VAL_RESOLUTION_2400X2400, u"2400x2400dpi", "Res2400x2400"},
};
// Monochrome and custom mono share DEVMODE value 1, so 1 reads back as monochrome.
constexpr MsDmValueRow kColorMode[] = {
    {2, DataModelIds::VAL_COLOR_MODE_COLOR, u"Color", nullptr},
    {1, DataModelIds::VAL_COLOR_MODE_MONOCHROME, u"Monochrome", nullptr},
    {1, DataModelIds::VAL_COLOR_MODE_CUSTOM_MONO, u"CustomMono", nullptr},
};
constexpr MsDmValueRow kDuplexPostScript[] = {
    {1, DataModelIds::VAL_SIMPLEX, u"Simplex", "None"},
    {2, DataModelIds::VAL_DUPLEX_LONG_EDGE, u"Duplex Flip Long", "DuplexNoTumble"},
    {3, DataModelIds::VAL_DUPLEX_SHORT_EDGE, u"Duplex Flip Short", "DuplexTumble"},
};
constexpr MsDmValueRow kDuplexUnidrv[] = {
    {1, DataModelIds::VAL_SIMPLEX, u"Simplex", "NONE"},
    {3, DataModelIds::VAL_DUPLEX_SHORT_EDGE, u"Duplex Flip Short", "HORIZONTAL"},
    {2, DataModelIds::VAL_DUPLEX_LONG_EDGE, u"Duplex Flip Long", "VERTICAL"},
};
constexpr MsDmValueRow kTrueTypeOption[] = {
    {3, DataModelIds::VAL_TT_SUBSTITUTE_DEVICE_FONT, u"Substitute Device Font", nullptr},
    {2, DataModelIds::VAL_TT_DOWNLOAD_SOFT_FONT, u"Download Soft Font", nullptr},
};
constexpr MsDmValueRow kIcmMethod[] = {
    {4, DataModelIds::VAL_ICM_BY_DEVICE, u"ICM by Device", nullptr},
    {1, DataModelIds::VAL_ICM_DISABLED, u"ICM Disabled", nullptr},
    {2, DataModelIds::VAL_ICM_BY_HOST_SYSTEM, u"ICM by Host System", nullptr},
    {3, DataModelIds::VAL_ICM_BY_PRINT_DRIVER, u"ICM by Print Driver", nullptr},
};
// The label's spelling is the product's own.
constexpr MsDmValueRow kIcmIntent[] = {
    {2, DataModelIds::VAL_ICM_INTENT_CONTRAST, u"Constrast (Pictures)", nullptr},
    {1, DataModelIds::VAL_ICM_INTENT_SATURATE, u"Saturate (Graphics)", nullptr},
    {4, DataModelIds::VAL_ICM_INTENT_ABS_COLORIMETRIC, u"Abs Colorimetric (Proof)", nullptr},
    {3, DataModelIds::VAL_ICM_INTENT_COLORIMETRIC, u"Colorimetric (Match)", nullptr},
};
// N-up and booklet share the core's "%PagePerSheet": each table has a row for every option of it.
constexpr MsDmValueRow kNup[] = {
    {0, DataModelIds::VAL_NUP_1, u"1-Up", "1"},
    {1, DataModelIds::VAL_NUP_2, u"2-Up", "2"},
    {2, DataModelIds::VAL_NUP_4, u"4-Up", "4"},
    {3, DataModelIds::VAL_NUP_6, u"6-Up", "6"},
    {4, DataModelIds::VAL_NUP_9, u"9-Up", "9"},
    {5, DataModelIds::VAL_NUP_16, u"16-Up", "16"},
    {0, DataModelIds::VAL_NUP_1, u"1-Up (But Booklet)", "Booklet"},
};
constexpr MsDmValueRow kBooklet[] = {
    {0, DataModelIds::VAL_MS_BOOKLET_OFF, u"Booklet Off", "1"},
    {0, DataModelIds::VAL_MS_BOOKLET_OFF, u"Booklet Off (But 2-Up)", "2"},
    {0, DataModelIds::VAL_MS_BOOKLET_OFF, u"Booklet Off (But 4-Up)", "4"},
    {0, DataModelIds::VAL_MS_BOOKLET_OFF, u"Booklet Off (But 6-Up)", "6"},
    {0, DataModelIds::VAL_MS_BOOKLET_OFF, u"Booklet Off (But 9-Up)", "9"},
    {0, DataModelIds::VAL_MS_BOOKLET_OFF, u"Booklet Off (But 16-Up)", "16"},
    {1, DataModelIds::VAL_MS_BOOKLET_ON, u"Booklet On", "Booklet"},
};
constexpr MsDmValueRow kPageOrder[] = {
    {0, DataModelIds::VAL_PAGE_ORDER_NORMAL, u"Normal", "FrontToBack"},
    {1, DataModelIds::VAL_PAGE_ORDER_REVERSE, u"Reverse", "BackToFront"},
};
constexpr MsDmValueRow kUniQualityMacro[] = {
    {1, DataModelIds::VAL_UNI_QUALITY_NORMAL, u"Normal", nullptr},
    {2, DataModelIds::VAL_UNI_QUALITY_DRAFT, u"Draft", nullptr},
    {0, DataModelIds::VAL_UNI_QUALITY_BEST, u"Best", nullptr},
    {-1, DataModelIds::VAL_UNI_QUALITY_CUSTOM, u"Custom", nullptr},
};
constexpr MsDmValueRow kAdvancedPrinting[] = {
    {0, DataModelIds::VAL_ADV_PRINTING_OFF, u"Off", "False"},
    {1, DataModelIds::VAL_ADV_PRINTING_ON, u"On", "True"},
};
constexpr MsDmValueRow kPsOutputFormat[] = {
    {0, DataModelIds::VAL_PS_OUTPUT_SPEED, u"Speed", "Speed"},
    {1, DataModelIds::VAL_PS_OUTPUT_PORTABILITY, u"Portability", "Portability"},
    {2, DataModelIds::VAL_PS_OUTPUT_EPS, u"EPS", "EPS"},
    {3, DataModelIds::VAL_PS_OUTPUT_ARCHIVE, u"Archive", "Archive"},
};
constexpr MsDmValueRow kPsLanguageLevel[] = {
    {3, DataModelIds::VAL_PS_LEVEL_3, u"Level 3", "3"},
    {2, DataModelIds::VAL_PS_LEVEL_2, u"Level 2", "2"},
    {1, DataModelIds::VAL_PS_LEVEL_1, u"Level 1", "1"},
};
// "On" first: the error handler is sent by default.
constexpr MsDmValueRow kPsSendErrorHandler[] = {
    {1, DataModelIds::VAL_PS_ERROR_HANDLER_ON, u"On", "True"},
    {0, DataModelIds::VAL_PS_ERROR_HANDLER_OFF, u"Off", "False"},
};
constexpr MsDmValueRow kPsMirroredImage[] = {
    {0, DataModelIds::VAL_MIRROR_OFF, u"Off", "False"},
    {1, DataModelIds::VAL_MIRROR_ON, u"On", "True"},
};
constexpr MsDmValueRow kPsNegativeImage[] = {
    {0, DataModelIds::VAL_NEGATIVE_OFF, u"Off", "False"},
    {1, DataModelIds::VAL_NEGATIVE_ON, u"On", "True"},
};
constexpr MsDmValueRow kPsTrueTypeDownload[] = {
    {0, DataModelIds::VAL_PS_TT_DOWNLOAD_AUTOMATIC, u"Automatic", "Automatic"},
    {1, DataModelIds::VAL_PS_TT_DOWNLOAD_OUTLINE, u"Outline", "Outline"},
    {2, DataModelIds::VAL_PS_TT_DOWNLOAD_BITMAP, u"Bitmap", "Bitmap"},
    {3, DataModelIds::VAL_PS_TT_DOWNLOAD_NATIVE_TRUETYPE, u"Native TrueType", "NativeTrueType"},
};
// The core's keyword names text as graphics, the inverse of the optimisation: "On" is "False".
constexpr MsDmValueRow kUniPrintOptimization[] = {
    {1, DataModelIds::VAL_UNI_PRINT_OPTIMIZATION_ON, u"On", "False"},
    {0, DataModelIds::VAL_UNI_PRINT_OPTIMIZATION_OFF, u"Off", "True"},
};
constexpr MsDmValueRow kUniGraphicsMode[] = {
    {0, DataModelIds::VAL_UNI_GRAPHICS_VECTOR, u"Vector", "HPGL2MODE"},
    {1, DataModelIds::VAL_UNI_GRAPHICS_RASTER, u"Raster", "RASTERMODE"},
};
constexpr MsDmValueRow kUniTrueTypeDownload[] = {
    {0, DataModelIds::VAL_UNI_TT_DOWNLOAD_TRUETYPE, u"TrueType", "TTF_DOWNLOAD_AS_TRUETYPE"},
    {1, DataModelIds::VAL_UNI_TT_DOWNLOAD_BITMAP, u"Bitmap", "TTF_DOWNLOAD_AS_BITMAP"},
    {2, DataModelIds::VAL_UNI_TT_DOWNLOAD_NONE, u"None-Print As Graphics", "TTF_DOWNLOAD_NONE"},
};
constexpr MsDmValueRow kUniHalftone[] = {
    {0, DataModelIds::VAL_UNI_HALFTONE_NORMAL, u"Greyscale HT Normal", "TLV_NORMAL_HT"},
    {1, DataModelIds::VAL_UNI_HALFTONE_HIGH_CONTRAST, u"Greyscale HT Hi-Contrast", "TLV_HIGH_CONTRAST_HT"},
    {2, DataModelIds::VAL_UNI_HALFTONE_HIGH_BRIGHTNESS, u"Greyscale HT Hi-Brightness", "TLV_HIGH_BRIGHT_HT"},
};
constexpr MsDmValueRow kUniColorPrintingMode[] = {
    {1, DataModelIds::VAL_COLOR_MODE_COLOR, u"Color", "24bpp"},
    {0, DataModelIds::VAL_COLOR_MODE_MONOCHROME, u"Monochrome", "Mono"},
    {0, DataModelIds::VAL_COLOR_MODE_CUSTOM_MONO, u"CustomMono", "CustomMono"},
};
constexpr MsDmValueRow kUniEdgeToEdge[] = {
    {0, DataModelIds::VAL_EDGE_TO_EDGE_OFF, u"Edge To Edge Off", "EDGE_TO_EDGE_OFF"},
    {1, DataModelIds::VAL_EDGE_TO_EDGE_ON, u"Edge To Edge On", "EDGE_TO_EDGE_ON"},
};

// One row per line, in the table's order: row numbers are what tests and reviews go by.
// clang-format off
// A row whose name is its type's enumerator; the reserved byte is 0, the value table attached later.
#define ROW(mask, generic, type, isPublic, keyword) {mask, generic, type, u"" #type, isPublic, keyword, 0, {}}
constexpr MsFeatureTableEntry kFeatureTable[] = {
    ROW(0x2C0, 1, FEAT_MS_ADV_PRINTING_FEATURES, 0, "%MetafileSpooling"),
    ROW(0x807C0, 0, FEAT_MS_INTERNAL_SIDES_IMAGED, 1, "Duplex"),
    ROW(0x2C0, 0, FEAT_MS_INTERNAL_NUP, 0, "%PagePerSheet"),
    ROW(0x2C0, 0, FEAT_MS_INTERNAL_BOOKLET, 0, "%PagePerSheet"),
    ROW(0x2C0, 1, FEAT_MS_PAGE_ORDER, 0, "%PageOrder"),
    ROW(0xC0, 1, FEAT_MS_ORIENTATION, 1, "Orientation"),
    ROW(0x200, 1, FEAT_MS_ORIENTATION, 1, "%Orientation"),
    ROW(0x400, 1, FEAT_MS_ORIENTATION, 1, "Orientation"),
    ROW(0x80000, 1, FEAT_MS_ORIENTATION, 1, "Orientation"),
    ROW(0x200, 1, FEAT_MS_PS_OUTPUT_FORMAT, 0, "%OutputFormat"),
    ROW(0x200, 1, FEAT_MS_PS_MIRRORED_IMAGE, 0, "%Mirroring"),
    ROW(0x1200, 1, FEAT_MS_PS_NEGATIVE_IMAGE, 0, "%Negative"),
    ROW(0x200, 1, FEAT_MS_PS_LANGUAGE_LEVEL, 0, "%OutputPSLevel"),
    ROW(0x200, 1, FEAT_MS_PS_SEND_ERROR_HANDLER, 0, "%PSErrorHandler"),
    ROW(0x200, 1, FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION, 0, "%TTDownloadFormat"),
    ROW(0xC0, 1, FEAT_MS_UNI_PRINT_OPTIMIZATION, 0, "%TextAsGraphics"),
    ROW(0x2C0, 1, FEAT_MS_TRUE_TYPE_OPTION, 1, nullptr),
    ROW(0x807C0, 1, FEAT_MS_RESOLUTION, 1, "Resolution"),
    ROW(0x807C0, 1, FEAT_MS_COPIES, 1, nullptr),
    ROW(0x807C0, 1, FEAT_MS_COLLATION, 1, nullptr),
    ROW(0x200, 1, FEAT_MS_SCALE, 1, nullptr),
    ROW(0x80FC0, 1, FEAT_MS_COLOR_MODE, 1, nullptr),
    ROW(0x817C0, 1, FEAT_MS_COLOR_MODE, 1, nullptr),
    ROW(0x80FC0, 1, FEAT_MS_ICM_METHOD, 1, nullptr),
    ROW(0x80FC0, 1, FEAT_MS_ICM_INTENT, 1, nullptr),
    ROW(0x807C0, 0, FEAT_MS_INTERNAL_PAPER_SIZE, 1, nullptr),
    ROW(0x807C0, 0, FEAT_MS_INTERNAL_PAPER_WIDTH, 1, nullptr),
    ROW(0x807C0, 0, FEAT_MS_INTERNAL_PAPER_LENGTH, 1, nullptr),
    ROW(0x807C0, 0, FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, 1, nullptr),
    ROW(0x807C0, 0, FEAT_MS_INTERNAL_MEDIA_TYPE, 1, nullptr),
    ROW(0, 0, FEAT_MS_INTERNAL_DITHER_TYPE, 1, nullptr),
    ROW(0, 0, FEAT_MS_INTERNAL_UNI_QUALITY_MACRO, 0, nullptr),
    ROW(0x80, 1, FEAT_MS_UNI_GRAPHICS_MODE, 0, "GraphicsMode"),
    ROW(0xC0, 1, FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION, 0, "TlvTrueTypeFontDlOption"),
    ROW(0xC0, 0, FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, 0, "TlvEdgeToEdge"),
    ROW(0xC0, 1, FEAT_MS_UNI_HALFTONE, 0, "TlvHalftone"),
    ROW(0x8C0, 0, FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, 0, "ColorMode"),
};
#undef ROW
// clang-format on
static_assert(std::size(kFeatureTable) == 37);

}  // namespace

std::span<const MsFeatureTableEntry> MsDevmodeTables::FeatureTable()
{
    return kFeatureTable;
}

std::span<const MsDmValueRow> MsDevmodeTables::OrientationPostScript()
{
    return kOrientationPostScript;
}

std::span<const MsDmValueRow> MsDevmodeTables::OrientationUnidrv()
{
    return kOrientationUnidrv;
}

std::span<const MsDmValueRow> MsDevmodeTables::ResolutionPostScript()
{
    return kResolutionPostScript;
}

std::span<const MsDmValueRow> MsDevmodeTables::ResolutionUnidrv()
{
    return kResolutionUnidrv;
}

std::span<const MsDmValueRow> MsDevmodeTables::DuplexPostScript()
{
    return kDuplexPostScript;
}

std::span<const MsDmValueRow> MsDevmodeTables::DuplexUnidrv()
{
    return kDuplexUnidrv;
}

std::span<const MsDmValueRow> MsDevmodeTables::ForType(std::int32_t type)
{
    switch (type) {
        case FEAT_MS_COLLATION:
            return kCollation;
        case FEAT_MS_COLOR_MODE:
            return kColorMode;
        case FEAT_MS_TRUE_TYPE_OPTION:
            return kTrueTypeOption;
        case FEAT_MS_ICM_METHOD:
            return kIcmMethod;
        case FEAT_MS_ICM_INTENT:
            return kIcmIntent;
        case FEAT_MS_INTERNAL_NUP:
            return kNup;
        case FEAT_MS_INTERNAL_BOOKLET:
            return kBooklet;
        case FEAT_MS_PAGE_ORDER:
            return kPageOrder;
        case FEAT_MS_INTERNAL_UNI_QUALITY_MACRO:
            return kUniQualityMacro;
        case FEAT_MS_ADV_PRINTING_FEATURES:
            return kAdvancedPrinting;
        case FEAT_MS_PS_OUTPUT_FORMAT:
            return kPsOutputFormat;
        case FEAT_MS_PS_LANGUAGE_LEVEL:
            return kPsLanguageLevel;
        case FEAT_MS_PS_SEND_ERROR_HANDLER:
            return kPsSendErrorHandler;
        case FEAT_MS_PS_MIRRORED_IMAGE:
            return kPsMirroredImage;
        case FEAT_MS_PS_NEGATIVE_IMAGE:
            return kPsNegativeImage;
        case FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION:
            return kPsTrueTypeDownload;
        case FEAT_MS_UNI_PRINT_OPTIMIZATION:
            return kUniPrintOptimization;
        case FEAT_MS_UNI_GRAPHICS_MODE:
            return kUniGraphicsMode;
        case FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION:
            return kUniTrueTypeDownload;
        case FEAT_MS_UNI_HALFTONE:
            return kUniHalftone;
        case FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE:
            return kUniColorPrintingMode;
        case FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE:
            return kUniEdgeToEdge;
        default:
            return {};
    }
}

bool MsDevmodeTables::IsIntegerType(std::int32_t type)
{
    switch (type) {
        case FEAT_MS_SCALE:
        case FEAT_MS_COPIES:
        case FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE:
        case FEAT_MS_INTERNAL_PAPER_SIZE:
        case FEAT_MS_INTERNAL_PAPER_WIDTH:
        case FEAT_MS_INTERNAL_PAPER_LENGTH:
        case FEAT_MS_INTERNAL_MEDIA_TYPE:
        case FEAT_MS_INTERNAL_DITHER_TYPE:
            return true;
        default:
            return false;
    }
}
