// The page-device generator's colour and rendering code: grayscale output, colour-mode switching,
// the colour correction of the printer's virtual colour device and its intents, advanced set-up,
// the settings summary, halftones, trapping, neutral gray, spot colours and the colour adjustments
// of the job and of each kind of object.
#include "renps/insertion/PageDeviceSteps.h"

#include "renbase/JobIdentity.h"
#include "renps/queue/InsertionQueue.h"

#include "devmode/XDevmode.h"

#include "t2util/AttributeBytesIndexedList.h"

using namespace DataModelIds;

namespace pagedevice {

namespace {

// The colour corrections by the names the printer's virtual colour device knows them.
const char16_t* CorrectionName(std::int32_t value)
{
    static const char16_t* const kUserDefined[] = {u"UserDefined1", u"UserDefined2", u"UserDefined3", u"UserDefined4",
                                                   u"UserDefined5", u"UserDefined6", u"UserDefined7", u"UserDefined8",
                                                   u"UserDefined9", u"UserDefined10"};
    if (value >= VAL_COLOR_USER_DEFINED_1 && value <= VAL_COLOR_USER_DEFINED_10)
        return kUserDefined[value - VAL_COLOR_USER_DEFINED_1];
    // The second set of ten is the first again.
    if (value >= VAL_COLOR_USER_DEFINED_1_B && value <= VAL_COLOR_USER_DEFINED_10_B)
        return kUserDefined[value - VAL_COLOR_USER_DEFINED_1_B];
    switch (value) {
        case VAL_COLOR_NONE:
            return u"VorCMYK";
        case VAL_COLOR_SWOP:
            return u"SWOP-Coated";
        case VAL_COLOR_EUROSCALE:
            return u"Euroscale-Coated";
        case VAL_COLOR_JAPAN_COLOR:
            return u"JapanColor";
        case VAL_COLOR_SRGB:
        case VAL_COLOR_SRGB_DISPLAY:
        case VAL_COLOR_SIMULATE_SRGB_DISPLAY:
            return u"Display-sRGB";
        case VAL_COLOR_SCIENTIFIC_DISPLAY:
            return u"Display-Scientific";
        case VAL_COLOR_VIVID:
            return u"Vivid";
        case VAL_COLOR_LCD_DISPLAY:
        case VAL_COLOR_SIMULATE_LCD_DISPLAY:
        case VAL_COLOR_LCD_DISPLAY_2:
            return u"Display-LCD";
        case VAL_COLOR_AUTOMATIC:
            return u"Automatic";
        case VAL_COLOR_COMMERCIAL:
            return u"Commercial-Coated";
        case VAL_COLOR_SNAP:
            return u"SNAP-Newsprint";
        case VAL_COLOR_ISO_COATED:
            return u"ISO-Coated";
        case VAL_COLOR_ISO_UNCOATED:
            return u"ISO-Uncoated";
        case VAL_COLOR_BLACK_AND_WHITE:
            return u"Gray";
        default:
            return nullptr;
    }
}

struct Adjustment {
    std::int32_t feature;
    const char16_t* name;
};
constexpr Adjustment kAdjustments[] = {
    {FEAT_LIGHTNESS, u"Lightness"},  {FEAT_CONTRAST, u"Contrast"},         {FEAT_SATURATION, u"Saturation"},
    {FEAT_CYAN_RED, u"CyanRed"},     {FEAT_MAGENTA_GREEN, u"MagentaGreen"}, {FEAT_YELLOW_BLUE, u"YellowBlue"},
};

constexpr const char16_t* kObjectNames[] = {
    u"Job-Level",   u"RGB: Text and Graphics",  u"RGB: Images",  u"CMYK: Text and Graphics",
    u"CMYK: Images", u"Spot: Text and Graphics", u"Spot: Images",
};

void QueueOnColorDevice(const StepContext& step, const CXString& feature, const CXString& code)
{
    if (step.job.colorDevice)
        QueueBlock(step, feature, CXString(), code);
}

// The adjustments an object's list holds, each its own block.
void QueueAdjustments(const StepContext& step, const AttributeBytesIndexedList& list, int objectIndex)
{
    for (const Adjustment& adjustment : kAdjustments) {
        bool found = false;
        const std::int32_t value = list.GetIntegerValue(AttributeBytesFeatureId(adjustment.feature), &found);
        if (!found)
            continue;
        QueueBlock(step, CXString::Formatted(u"%s - %s", kObjectNames[objectIndex], adjustment.name), CXString(),
                   CXString::Formatted(u"talvo$%s %d %d put", adjustment.name, objectIndex, value));
    }
}

}  // namespace

void AddGrayscaleOutput(const StepContext& step)
{
    const bool gate = HasAtCJobMarker(step.printer, step.settings.GetDevmode(), step.job.jobName);
    if (step.job.jobColorMode == VAL_COLOR_MODE_MONOCHROME || (step.job.jobColorMode == VAL_COLOR_MODE_COLOR && !gate))
        QueueBlock(step, CXString(u"Color-Effects"), CXString(u"Grayscale"),
                   CXString(u"talvo$VirtualColorDevice begin /Type 1 def /ColorTransform /Gray def end << "
                            u"/ProcessColorModel /DeviceGray>> talvo$pagedevice copy pop "));
}

void AddColorModeSwitching(const StepContext& step)
{
    const CXString feature(u"tlvPrintOptimization (Color Mode Switching)");
    switch (step.settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_OPTIMIZATION)) {
        case VAL_PRINT_OPTIMIZATION_ON:
            QueueBlock(step, feature, CXString(u"Enabled"),
                       CXString(u"true /RRCustomProcs /ProcSet findresource /enablecolormodeswitching get exec "));
            break;
        case VAL_PRINT_OPTIMIZATION_OFF:
            QueueBlock(step, feature, CXString(u"Disabled"),
                       CXString(u"false /RRCustomProcs /ProcSet findresource /enablecolormodeswitching get exec "));
            break;
        default:
            break;
    }
}

void AddColorCorrection(const StepContext& step)
{
    const std::int32_t correction = step.job.colorCorrection;
    CXString code;
    if (correction == VAL_COLOR_BLACK_AND_WHITE)
        code = CXString(u"talvo$VirtualColorDevice begin /Type 1 def /ColorTransform /Gray def end "
                        u"<</ProcessColorModel /DeviceGray>> talvo$pagedevice copy pop ");
    else if (const char16_t* name = CorrectionName(correction))
        code = CXString::Formatted(u"talvo$VirtualColorDevice begin /Type 3 def /ColorTransform /%s def end", name);
    if (!code.IsEmpty())
        QueueOnColorDevice(step, CXString(u"Color Correction"), code);
}

void AddAdvancedColorSetup(const StepContext& step)
{
    const bool advanced = step.settings.GetDocPropAttributeBytesIndexedList().GetOptionValueOrNewId(
                              FEAT_CUSTOM_COLOR_CORRECTION) == VAL_COLOR_CUSTOM;
    QueueOnColorDevice(step, CXString(u"Use Advanced Setup"),
                       CXString::Formatted(u"userdict /talvo$useAdvancedSetup %s put", advanced ? u"true" : u"false"));
}

void AddSettingsSummary(const StepContext& step)
{
    if (step.job.jobType == VAL_JOB_TYPE_FAX)
        return;
    if (step.settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_SETTINGS_ON_PAGE) == VAL_PRINT_SETTINGS_ON_PAGE_ON)
        QueueOnColorDevice(step, CXString(u"Print Settings on Page"), CXString(u"/SideBar1 /DocBox findresource exec "));
}

void AddPrinterHalftones(const StepContext& step)
{
    const std::int32_t halftones = step.settings.GetOptionValueFromAttributeBytes(FEAT_MANAGE_HALFTONES);
    if (halftones != VAL_UNSPECIFIED)
        QueueBlock(step, CXString(u"Use Printer Halftones"), CXString(),
                   CXString::Formatted(u"<</HalftoneMode %d>> setuserparams", halftones == VAL_HALFTONES_PRINTER ? 1 : 0));
}

void AddBlackTrapping(const StepContext& step)
{
    if (step.settings.GetOptionValueFromAttributeBytes(FEAT_TRAPPING) == VAL_TRAPPING_ON)
        QueueBlock(step, CXString(u"Black-Trapping"), CXString(u"ON"),
                   CXString(u" true /RRCustomProcs /ProcSet findresource /setblacktrapping get exec\n"));
}

void AddNeutralGray(const StepContext& step)
{
    bool found = false;
    const std::int32_t gray = step.settings.GetOptionValueFromAttributeBytes(FEAT_SRGB_NEUTRAL_GRAY, &found);
    if (!found)
        return;
    const char16_t* name = nullptr;
    switch (gray) {
        case VAL_GRAYLINE_AUTOMATIC:
            name = u"Automatic";
            break;
        case VAL_GRAYLINE_PURE_BLACK:
            name = u"PureBlack";
            break;
        case VAL_GRAYLINE_COMPOSITE:
            name = u"Composite";
            break;
        default:
            return;
    }
    QueueBlock(step, CXString(u"sRGBNeutralGray"), CXString(name),
               CXString::Formatted(u"  userdict /talvo$grayline /%s put\n userdict /talvo$VCDOptions <<\n /Grayline "
                                   u"/%s\n >> put\n",
                                   name, name));
}

void AddSpotColors(const StepContext& step)
{
    const std::int32_t spot = step.settings.GetOptionValueFromAttributeBytes(FEAT_MANAGE_SPOT_COLORS);
    if (spot != VAL_UNSPECIFIED)
        QueueOnColorDevice(step, CXString(u"Allow Printer to Manage Spot Colors"),
                           CXString::Formatted(u" userdict /talvo$useHostSpotColorValues %s put",
                                               spot == VAL_SPOT_COLORS_PRINTER ? u"false" : u"true"));
}

void AddJobLevelColorAdjustments(const StepContext& step)
{
    QueueAdjustments(step, step.settings.GetDocPropAttributeBytesIndexedList(), 0);
}

void AddObjectColorAdjustments(const StepContext& step)
{
    const AttributeBytesIndexedList& docProps = step.settings.GetDocPropAttributeBytesIndexedList();
    const std::size_t count = docProps.GetIndexedCollectionCount(FEAT_COLOR_ADJUSTMENTS);
    for (std::size_t i = 0; i < count; ++i) {
        AttributeBytesIndexedList item;
        if (!docProps.GetCollectionByIndex(FEAT_COLOR_ADJUSTMENTS, i, item))
            continue;
        const bool images = item.GetOptionValueByIndex(FEAT_COLOR_ADJUSTMENT_OBJECT, 0) == VAL_OBJECT_IMAGES;
        int index = images ? 6 : 5;
        if (item.GetOptionValue(FEAT_COLOR_ADJUSTMENT_SPACE_MODE) == VAL_COLOR_ADJUSTMENT_BY_SPACE) {
            switch (item.GetOptionValueByIndex(FEAT_COLOR_ADJUSTMENT_SPACE, 0)) {
                case VAL_COLOR_SPACE_RGB:
                    index = images ? 2 : 1;
                    break;
                case VAL_COLOR_SPACE_CMYK:
                    index = images ? 4 : 3;
                    break;
                default:
                    index = 0;
                    break;
            }
        }
        QueueAdjustments(step, item, index);
    }
}

void AddColorCorrectionIntents(const StepContext& step)
{
    struct Intent {
        std::int32_t feature;
        const char16_t* keyword;
    };
    static constexpr Intent kIntents[] = {
        {FEAT_RGB_SOURCE, u"RGB Text and Graphics Color Correction"},
        {FEAT_RGB_IMAGES_SOURCE, u"RGB Images Color Correction"},
        {FEAT_CMYK_SOURCE, u"CMYK Text and Graphics Color Correction"},
        {FEAT_CMYK_IMAGES_SOURCE, u"CMYK Images Color Correction"},
        {FEAT_SPOT_SOURCE, u"Spot Text and Graphics Color Correction"},
        {FEAT_SPOT_IMAGES_SOURCE, u"Spot Images Color Correction"},
    };
    // Each intent has its own slot of talvo$Intent, which the job patch reads by kind of object: an
    // unset one leaves its slot to the printer and moves no other.
    int slot = 0;
    for (const Intent& intent : kIntents) {
        ++slot;
        bool found = false;
        const std::int32_t value = step.settings.GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(intent.feature), &found);
        const char16_t* name = found ? CorrectionName(value) : nullptr;
        if (name != nullptr)
            QueueOnColorDevice(step, CXString(intent.keyword),
                               CXString::Formatted(u"talvo$Intent %d (%s) put", slot, name));
    }
}

}  // namespace pagedevice
