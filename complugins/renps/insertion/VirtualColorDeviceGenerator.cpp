// The virtual-colour-device generator of controller families 8434 and 11159: the job's attributes
// as OID comment lines the printer's job parser reads, the colour settings on the printer's
// talvo$VirtualColorDevice, talvo$Transform and talvo$VCDOptions, and the media, finishing and
// image-processing settings as one combined page-device request (VirtualColorDeviceMedia.cpp).
#include "renps/insertion/VirtualColorDeviceSteps.h"

#include "renps/insertion/OidSteps.h"
#include "renps/insertion/OidValue.h"
#include "renps/insertion/OptionTables.h"
#include "renps/queue/InsertionQueue.h"

#include "devmode/XDevmode.h"
#include "jobsettings/JobAccounting.h"
#include "jobsettings/PageRotation.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"
#include "renbase/JobIdentity.h"

#include "passcodes/Passcodes.h"
#include "platform/PrintOem.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <cmath>
#include <span>

using namespace DataModelIds;

namespace {

constexpr int kPdlPostScript = 3;
// AddVirtualColorDeviceJobType uses this limit twice: a secure or private stored job with a
// shorter passcode is refused, and for the other job types a shorter passcode simply leaves the
// password comment empty.
constexpr std::size_t kShortestPasscode = 4;
// Failures raised in the job-type step are reported under the generator's name, although they are
// thrown from AddVirtualColorDeviceJobType.
constexpr char16_t kGeneratorMethod[] = u"TPSInsertionCode::GenerateVirtualColorDeviceFeatures";
// DMICMMETHOD_DEVICE (Windows): the DEVMODE leaves colour management to the printer.
constexpr int kDmIcmMethodDevice = 4;

// The accessor answers the ICM method as a value of the data model where its table for the driver
// maps it, and as the DEVMODE's own number where none does (the PostScript core's).
bool IcmByDevice(int method)
{
    return method == VAL_ICM_BY_DEVICE || method == kDmIcmMethodDevice;
}

// The section is one of the PSINJECT_ injection points of Windows and decides where the driver
// places the text in the stream. When MakeInsertionFromText answers false, nothing is queued and
// the caller is not told.
void Queue(InsertionQueue& queue, const CXString& text, std::int32_t section)
{
    PdlInsertion record;
    if (TPSInsertionCode::MakeInsertionFromText(record, 0, text, section, REPEAT_ONCE_PER_CHANGE, 0))
        queue.AddOrReplaceInsertion(record);
}

// A job attribute line, a document attribute line, a feature block at the set-up.
void JobLine(InsertionQueue& queue, const CXString& text)
{
    Queue(queue, text, PSINJECT_BEGINSTREAM);
}

void DocumentLine(InsertionQueue& queue, const CXString& text)
{
    Queue(queue, text, PSINJECT_PSADOBE);
}

// The option is the setting's name as text and the code is the PostScript that carries it out;
// MakeFeatureBlock wraps both under the feature name before the block goes to the set-up section.
void SetupBlock(InsertionQueue& queue, const char16_t* feature, const CXString& option, const CXString& code)
{
    Queue(queue, TPSInsertionCode::MakeFeatureBlock(CXString(feature), option, code), PSINJECT_BEGINSETUP);
}

// On false the text is left as it was, so a caller must test the result before using it. The
// command comes back as bytes and is read as ANSI text.
bool ProductCommand(ProductData& product, const char16_t* key, CXString& text)
{
    ByteBuffer command;
    if (!product.GetPDLCommand(CXString(key), CXString(), kPdlPostScript, command, nullptr, CXString(), true))
        return false;
    text = command.getAsStringValueFromAnsiBuffer();
    return true;
}

// The first row with the value wins, and a value without a row gives the caller's fallback word.
// The result is a pointer into the table or the fallback itself, so nothing has to be freed.
const char16_t* OptionKeyword(std::span<const OptionTableRow> rows, std::int32_t value, const char16_t* otherwise)
{
    for (const OptionTableRow& row : rows) {
        if (row.valueId == value)
            return row.optionKeyword;
    }
    return otherwise;
}

// Whole millimetres, as the cover lines give a size.
CXString Millimetres(const Dimension& length)
{
    // Adding slightly less than one half before the floor rounds to the nearest millimetre but
    // sends an exact half down: 215.9 gives 216, 279.4 gives 279 and 104.5 gives 104.
    return CXString::Formatted(u"%d", static_cast<int>(std::floor(length.GetValue(Dimension::Millimeter) + 0.499999)));
}

// The word of the print-mode line by product and print quality; null for none.
const char16_t* PrintModeWord(const CXString& product, std::int32_t quality)
{
    // The same quality maps to different words by product: standard quality is STANDARD on the
    // three products named here but DRAFT on the others, and enhanced is PREMIUM here but STANDARD
    // there. Change a word in one table without assuming that it holds for the rest.
    if (product == CXString(u"PM63") || product == CXString(u"PM62")) {
        switch (quality) {
            case VAL_PRINT_QUALITY_ENHANCED: return u"PREMIUM";
            case VAL_PRINT_QUALITY_STANDARD: return u"STANDARD";
            default: return nullptr;
        }
    }
    if (product == CXString(u"PM61")) {
        switch (quality) {
            case VAL_PRINT_QUALITY_ENHANCED: return u"PREMIUM ";
            case VAL_PRINT_QUALITY_STANDARD: return u"STANDARD";
            case VAL_PRINT_QUALITY_DRAFT: return u"DRAFT";
            default: return nullptr;
        }
    }
    // Only products not named above reach this table, so photo and fast-colour quality yield a
    // word here and null for the named ones.
    switch (quality) {
        case VAL_PRINT_QUALITY_ENHANCED: return u"STANDARD";
        case VAL_PRINT_QUALITY_STANDARD: return u"DRAFT";
        case VAL_PRINT_QUALITY_PHOTO: return u"PREMIUM";
        case VAL_PRINT_QUALITY_FAST_COLOR: return u"FAST_COLOR";
        default: return nullptr;
    }
}

// Shared by two branches of the generator, the one for a false gate and the one for the
// black-and-white correction, so that both send the same gray set-up.
constexpr const char16_t* kGrayTransform =
    u"talvo$VirtualColorDevice /ColorTransform /Gray put\n talvo$VirtualColorDevice /Type 1 put";
// Stores the printer's own choice when its page device names one, and leaves no operands either way.
constexpr const char16_t* kPanelSettingTransform =
    u"talvo$VirtualColorDevice /ColorTransform currentpagedevice /DeviceRenderingInfo known\n {currentpagedevice "
    u"/DeviceRenderingInfo get\ndup /VirtualColorDevice known\n { /VirtualColorDevice get put } {pop pop pop } "
    u"ifelse\n } { pop pop } ifelse";

}  // namespace

// The order of steps matters. The job type is written after the two calls that may still alter the
// job, and one MediaRun passes through paper, finishing and image processing before its blocks are
// queued and its size is read for the page turn. A failure in the job-type step leaves by
// exception with earlier entries already in the queue.
void TPSInsertionCode::GenerateVirtualColorDeviceFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                                          MsFeatureManager& features, InsertionQueue& queue)
{
    Step(u"GenerateVirtualColorDeviceFeatures");
    ProductData& product = Product();
    AttributeBytesIndexedList& docProps = settings.GetDocPropAttributeBytesIndexedList();
    // A false gate turns a colour device's job gray in two places: the Color-Correction block gets
    // the gray transform whatever correction is set, and the colour-mode line, where one is sent,
    // says BLACK_WHITE. Both places must keep testing the same flag, or the stream would
    // contradict itself.
    const bool gate = HasAtCJobMarker(printer, settings.GetDevmode(), job_.jobName);

    CXString command;
    if (ProductCommand(product, u"corvalen-jobpatch-cmd", command))
        Queue(queue, command, PSINJECT_COMMENTS);

    // Colour correction, adjustments, intents and the settings page.
    if (job_.colorDevice) {
        // None queues no intent code, Single makes one AddColorIntentCode call for kind 1, and
        // Full runs kinds 0 to 4 and then adds the colour adjustment code.
        enum class Intents { None, Single, Full };
        Intents intents = Intents::None;
        std::int32_t intentCollection = ROOT_FEATURE;
        const bool everyIntent = settings.GetOptionValueFromAttributeBytes(FEAT_COLOR_CORRECTION) ==
                                 VAL_COLOR_CORRECTION_EVERY_INTENT;
        // Called only by the corrections that carry intents: vivid, automatic, and the LCD and
        // sRGB displays. With the every-intent option set they get Full, read from the colour
        // device settings collection; otherwise they get Single, read from the root. The remaining
        // cases keep None.
        const auto byCorrection = [&] {
            intents = everyIntent ? Intents::Full : Intents::Single;
            intentCollection = everyIntent ? static_cast<std::int32_t>(FEAT_COLOR_DEVICE_SETTINGS)
                                           : static_cast<std::int32_t>(ROOT_FEATURE);
        };
        // Cleared only when the printer is not to manage colour; that skips the six adjustments,
        // the intents and the settings-on-page block together.
        bool adjust = true;
        const char16_t* option = nullptr;
        const char16_t* code = nullptr;
        // The tests run in order of precedence: a false gate beats the ICM method, which beats a
        // custom correction, which beats the listed corrections. The gray branch leaves adjust
        // set, so lightness, contrast and the rest still go out with it.
        if (!gate) {
            option = u"Black-and-White";
            code = kGrayTransform;
        } else if (!IcmByDevice(features.GetMsOptionFeatureValue(FEAT_MS_ICM_METHOD))) {
            option = u"None";
            code = u"talvo$VirtualColorDevice /ColorTransform /None put";
            adjust = false;
        } else if (job_.customColorCorrection) {
            // The member holds the custom correction's own value by now: no block, every intent.
            intents = Intents::Full;
            intentCollection = ROOT_FEATURE;
        } else {
            // A correction not listed here leaves option null, so no Color-Correction block is
            // queued, yet the adjustments below still are.
            switch (job_.colorCorrection) {
                case VAL_COLOR_VIVID:
                    option = u"Vivid-Color";
                    // Vivid uses the same transform as Automatic and differs only in the base
                    // saturation it stores in userdict.
                    code = u"talvo$VirtualColorDevice /ColorTransform /Automatic put\n userdict /talvo$BaseSaturation "
                           u"0.4 put";
                    byCorrection();
                    break;
                case VAL_COLOR_NONE:
                    option = u"None";
                    code = u"talvo$VirtualColorDevice /ColorTransform /None put";
                    break;
                case VAL_COLOR_BLACK_AND_WHITE:
                    option = u"Black-and-White";
                    code = kGrayTransform;
                    break;
                case VAL_COLOR_AUTOMATIC:
                    option = u"Automatic";
                    code = u"talvo$VirtualColorDevice /ColorTransform /Automatic put";
                    byCorrection();
                    break;
                case VAL_COLOR_SIMULATE_LCD_DISPLAY:
                case VAL_COLOR_LCD_DISPLAY_2:
                    option = u"Simulate-LCD-Display";
                    code = u"talvo$VirtualColorDevice /ColorTransform /Display-LCD put";
                    byCorrection();
                    break;
                case VAL_COLOR_SRGB_DISPLAY:
                case VAL_COLOR_SIMULATE_SRGB_DISPLAY:
                    option = u"Simulate-sRGB-Display";
                    code = u"talvo$VirtualColorDevice /ColorTransform /Display-sRGB put";
                    byCorrection();
                    break;
                case VAL_COLOR_PRINTER_PANEL_SETTING:
                    option = u"Use-Printer-Control-Panel-Setting";
                    code = kPanelSettingTransform;
                    // No intents here: the transform is looked up in the printer's page device
                    // when the stream runs, so the driver cannot know which one will apply.
                    break;
                default:
                    break;
            }
        }
        // A null option stands for "no block", which is how the custom correction and unlisted
        // values pass through.
        if (option != nullptr)
            SetupBlock(queue, u"Color-Correction", CXString(option), CXString(code));
        if (adjust) {
            // Each whole number serves both as the option's name and as the operand, and
            // PostScript does the division. Lightness 25 becomes "25 100 div", or 0.25. The cast
            // rows divide by -100, so a cyan-red value of 30 stores /CastCyan as -0.3. Zero values
            // are queued too.
            const struct {
                const char16_t* feature;
                std::int32_t value;
                const char16_t* format;
            } adjustments[] = {
                {u"TLVLightness", job_.lightness, u"talvo$Transform /Lightness %d 100 div put"},
                {u"TLVContrast", job_.contrast, u"talvo$Transform /Contrast %d 100 div put"},
                {u"TLVSaturation", job_.saturation, u"talvo$Transform /Saturation %d 100 div put"},
                {u"TLVCyanRed", job_.cyanRed, u"talvo$Transform /CastCyan %d -100 div put"},
                {u"TLVMagentaGreen", job_.magentaGreen, u"talvo$Transform /CastMagenta %d -100 div put"},
                {u"TLVYellowBlue", job_.yellowBlue, u"talvo$Transform /CastYellow %d -100 div put"},
            };
            for (const auto& adjustment : adjustments)
                SetupBlock(queue, adjustment.feature, CXString::Formatted(u"%d", adjustment.value),
                           CXString::Formatted(adjustment.format, adjustment.value));
            if (intents == Intents::Full) {
                for (int kind = 0; kind <= 4; ++kind)
                    AddColorIntentCode(settings, queue, intentCollection, kind, false);
                AddColorAdjustmentCode(settings, queue, intentCollection);
            } else if (intents == Intents::Single) {
                AddColorIntentCode(settings, queue, ROOT_FEATURE, 1, true);
            }
            // The settings page is left off fax jobs. In its code resourcestatus pushes two
            // numbers and true when the resource exists, hence the two pops before findresource;
            // when it is absent only false is pushed and the stack stays clean.
            if (job_.jobType != VAL_JOB_TYPE_FAX &&
                settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_SETTINGS_ON_PAGE) == VAL_PRINT_SETTINGS_ON_PAGE_ON)
                SetupBlock(queue, u"Print-Settings-on-Page", CXString(u"On"),
                           CXString(u"/SideBar1 /DocBox  resourcestatus { pop pop /SideBar1 /DocBox findresource exec "
                                    u"} if"));
        }
    }

    // Job attributes. Every outside text goes through the OID value writer.
    CXString domain;
    // A missing domain is passed on as a null pointer, which keeps it distinct from a domain that
    // is present but empty.
    const bool hasDomain = pdev.GetTextProperty(PDEVPROP_JOB_OWNER_DOMAIN, domain);
    oid::QueueJobIdentityComments(queue, job_.userName, hasDomain ? &domain : nullptr, job_.jobName);

    // This call and the next must stay ahead of AddVirtualColorDeviceJobType, which reads the job
    // type and the settings; a change they make afterwards would miss the job-type lines.
    TakePrinterSecurePrintRequest(printer);
    TurnOneCopyProofIntoNormal(pdev, settings, features);
    AddVirtualColorDeviceJobType(pdev, settings, queue);

    const bool separatorPage = IsWindowsSeparatorPageSelected(printer);
    // With a Windows separator page selected the banner-sheet setting is not read, and
    // VAL_UNSPECIFIED itself is looked up in the table. Without one, an unspecified setting skips
    // the lookup altogether.
    const std::int32_t startSheet =
        separatorPage ? VAL_UNSPECIFIED : settings.GetOptionValueFromAttributeBytes(FEAT_BANNER_SHEET);
    if (separatorPage || startSheet != VAL_UNSPECIFIED) {
        if (const char16_t* text = FindOidTextRow(OptionTables::kStartSheetCommentRows, startSheet))
            DocumentLine(queue, CXString(text));
    }
    const std::int32_t antiWrinkle = settings.GetOptionValueFromAttributeBytes(FEAT_ANTI_WRINKLE);
    if (antiWrinkle != VAL_UNSPECIFIED) {
        if (const char16_t* text = FindOidTextRow(OptionTables::kAntiWrinkleRows, antiWrinkle))
            DocumentLine(queue, CXString(text));
    }

    // Worked out once and used three times, for the content line, the first-page property and the
    // media steps, so they cannot disagree. Any value other than portrait is announced as
    // landscape.
    const int orientation = GetEffectiveOrientation(settings, features);
    JobLine(queue, CXString(orientation == VAL_ORIENTATION_PORTRAIT
                                ? u"%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_PORTRAIT;\n"
                                : u"%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_LANDSCAPE;\n"));
    // Stored only while the page count is one; a call with a higher count leaves the recorded
    // orientation alone.
    if (pdev.GetPageCount() == 1)
        pdev.SetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, orientation);

    const CXString blackWhite(u"%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_BLACK_WHITE;\n");
    if (!job_.colorDevice) {
        // A device without colour gets this line whatever the correction says. On a colour device
        // the panel setting and an unspecified correction send no colour-mode line at all.
        JobLine(queue, blackWhite);
    } else if (job_.colorCorrection != VAL_COLOR_PRINTER_PANEL_SETTING && job_.colorCorrection != VAL_UNSPECIFIED) {
        if (job_.colorCorrection == VAL_COLOR_BLACK_AND_WHITE || !gate)
            JobLine(queue, blackWhite);
        else if (job_.colorCorrection == VAL_COLOR_NONE)
            JobLine(queue, CXString(u"%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_NONE;\n"));
        else
            JobLine(queue, CXString(u"%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_AUTOMATIC;\n"));
    }

    switch (settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_OPTIMIZATION)) {
        case VAL_PRINT_OPTIMIZATION_ON:
            JobLine(queue, CXString(u"%%OID_ATT_PRINT_ASPECT OID_VAL_PRINT_ASPECT_PRINT_FOR_ECONOMY;\n"));
            break;
        case VAL_PRINT_OPTIMIZATION_OFF:
            JobLine(queue, CXString(u"%%OID_ATT_PRINT_ASPECT OID_VAL_PRINT_ASPECT_PRINT_FOR_SPEED;\n"));
            break;
        default:
            break;
    }
    if (job_.colorDevice) {
        if (const char16_t* word =
                PrintModeWord(job_.productId, settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_QUALITY)))
            JobLine(queue, CXString(u"%%OID_ATT_PRINT_MODE OID_VAL_PRINT_MODE_") + CXString(word) + CXString(u";\n"));
    }

    // One object is shared by all the vcd steps below. Its orientation is set before the first of
    // them, and its width and length are read back at the end for the page turn.
    vcd::MediaRun media(printer, pdev, settings, features, queue, job_, *this);
    media.orientation = orientation;
    vcd::AddPaperAndMedia(media);

    // Accounting.
    int mode = 0;
    CXString userId;
    CXString accountId;
    int accountType = VAL_UNSPECIFIED;
    CXString text;
    ByteBuffer firstMasked;
    ByteBuffer secondMasked;
    // Lines are written only when the call succeeds and the mode is one of these two. The text and
    // the two masked buffers are there because the call takes them; nothing further down reads
    // them.
    if (GetJobAccountingData(printer, nullptr, pdev, settings, mode, userId, accountId, accountType, text, firstMasked,
                             secondMasked) &&
        (mode == VAL_ACCOUNTING_USER_AND_ACCOUNT_ID || mode == VAL_ACCOUNTING_THROUGH_PDEV))
        oid::QueueAccountingValueLines(queue, false, mode, accountType, userId, accountId);

    vcd::AddDeliveryAndFinishing(media);

    // Interleave lines of a transparency job.
    if (job_.mediaType == VAL_MEDIA_TYPE_TRANSPARENCY) {
        // A transparency job always gets an interleave line. Without a slip-sheet collection the
        // imaging counts as unspecified, so the word is NONE and the colour line is left out.
        AttributeBytesIndexedList slipSheets;
        const bool hasSlipSheets = docProps.GetCollection(FEAT_SLIP_SHEETS, slipSheets);
        const std::int32_t imaging =
            hasSlipSheets ? slipSheets.GetOptionValue(FEAT_SLIP_SHEET_IMAGING) : static_cast<std::int32_t>(VAL_UNSPECIFIED);
        const char16_t* word = imaging == VAL_INTERLEAVE_BLANK     ? u"BLANK"
                               : imaging == VAL_INTERLEAVE_PRINTED ? u"IMAGED"
                                                                   : u"NONE";
        // This text passes through Formatted, so four percent signs are needed to leave the two
        // that start the comment. Lines built directly from a CXString carry just two.
        DocumentLine(queue, CXString::Formatted(u"%%%%OID_ATT_INTERLEAVE OID_VAL_INTERLEAVE_%s\n", CXString(word)));
        if (imaging != VAL_UNSPECIFIED) {
            // Inside this block the name media means the slip sheet's media collection and hides
            // the MediaRun declared above.
            AttributeBytesIndexedList media;
            const std::int32_t color =
                slipSheets.GetCollection(FEAT_MEDIA, media) ? media.GetOptionValue(FEAT_MEDIA_COLOR)
                                                            : static_cast<std::int32_t>(VAL_UNSPECIFIED);
            DocumentLine(queue, CXString::Formatted(u"%%%%OID_ATT_INTERLEAVE_COLOR \"%s\"\n",
                                                    CXString(OptionKeyword(OptionTables::kOidMediaColorRows, color,
                                                                           u"Unspecified"))));
        }
    }

    AddVirtualColorDeviceCovers(printer, settings, features, queue);

    PrepareMarkerComments(printer, settings);

    // A value outside these three queues no block, so this driver then leaves the /Grayline entry
    // alone.
    switch (settings.GetOptionValueFromAttributeBytes(FEAT_SRGB_NEUTRAL_GRAY)) {
        case VAL_GRAYLINE_AUTOMATIC:
            SetupBlock(queue, u"sRGBNeutralGray", CXString(u"Automatic"),
                       CXString(u"talvo$VCDOptions /Grayline /Automatic put"));
            break;
        case VAL_GRAYLINE_PURE_BLACK:
            SetupBlock(queue, u"sRGBNeutralGray", CXString(u"PureBlack"),
                       CXString(u"talvo$VCDOptions /Grayline /PureBlack put"));
            break;
        case VAL_GRAYLINE_COMPOSITE:
            SetupBlock(queue, u"sRGBNeutralGray", CXString(u"Composite"),
                       CXString(u"talvo$VCDOptions /Grayline /Composite put"));
            break;
        default:
            break;
    }

    vcd::AddImageProcessing(media);

    // Unlike the gray setting above, this one always sends a block: every value other than
    // software, an unspecified one included, selects the printer's halftones.
    if (settings.GetOptionValueFromAttributeBytes(FEAT_MANAGE_HALFTONES) == VAL_HALFTONES_SOFTWARE)
        SetupBlock(queue, u"Manage-Halftones", CXString(u"Software-Manage-Halftones"),
                   CXString(u"<</HalftoneMode 0>> setuserparams"));
    else
        SetupBlock(queue, u"Manage-Halftones", CXString(u"Printer-Manage-Halftones"),
                   CXString(u"<</HalftoneMode 1>> setuserparams"));
    if (settings.GetOptionValueFromAttributeBytes(FEAT_MANAGE_SPOT_COLORS) == VAL_SPOT_COLORS_SOFTWARE)
        SetupBlock(queue, u"Manage-Spot-Colors", CXString(u"Software-Manage-Spot-Colors"),
                   CXString(u"userdict /talvo$useHostSpotColorValues false put"));
    else
        SetupBlock(queue, u"Manage-Spot-Colors", CXString(u"Printer-Manage-Spot-Colors"),
                   CXString(u"userdict /talvo$useHostSpotColorValues true put"));

    // The variable is reused from the job-patch lookup at the top. An old command cannot slip out
    // here, because it is queued only when this lookup succeeds.
    if (ProductCommand(product, u"corvalen-chroma-dock-epilogue-cmd", command))
        Queue(queue, command, PSINJECT_BEGINSETUP);

    // Queues the combined request after paper, finishing and image processing have each had their
    // turn with media; a step moved below this call would come too late for it.
    vcd::QueueMediaBlocks(media);

    bool rotate = ShouldRotatePage(&product, settings, features, pdev, printer, false);
    // The booklet's imposition turns the pages itself.
    AddPageTurn(pdev, settings, queue, features, media.width, media.length, rotate,
                settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET));

    AddDriverInfoComments(printer, queue, features);
}

void TPSInsertionCode::AddVirtualColorDeviceJobType(XOemPdev& pdev, XDevmode& settings, InsertionQueue& queue)
{
    // A job the printer is to hold under a passcode never goes out without one it can take: it
    // would print openly, or be held under a code nobody chose.
    RequireHeldJobPasscode(pdev, settings, kGeneratorMethod);
    AttributeBytesIndexedList savedJob;
    AttributeBytesIndexedList savedJobSettings;
    const bool hasSavedJob = settings.GetCollectionFromAttributeBytes(FEAT_SAVED_JOB, savedJob);
    // The inner settings are looked up only when the outer collection was found, and only the
    // first entry, index 0, is used.
    const bool hasSavedJobSettings = hasSavedJob && savedJob.GetCollectionByIndex(FEAT_SAVED_JOB_SETTINGS, 0,
                                                                                   savedJobSettings);
    // All three conditions are needed: a stored job without saved-job settings counts as not
    // private, and so may go out without a passcode.
    const bool privateStored = job_.jobType == VAL_JOB_TYPE_STORED && hasSavedJobSettings &&
                               savedJobSettings.GetOptionValue(FEAT_SAVED_JOB_ACCESS) == VAL_SAVED_JOB_PRIVATE;
    CXString passcode;
    GetJobPasscode(pdev, settings, passcode);
    // A secure job with a three-character passcode stops here with PrintJobFailure, before its
    // job-type lines are queued. The message names the required length and never the passcode.
    if ((job_.jobType == VAL_JOB_TYPE_SECURE || privateStored) && passcode.GetLength() < kShortestPasscode)
        T2_THROW(PrintJobFailure, kGeneratorMethod, u"a %s job has no passcode of at least %d characters: it is not sent",
                 job_.jobType == VAL_JOB_TYPE_SECURE ? u"secure-print" : u"private stored",
                 static_cast<int>(kShortestPasscode));
    // The scrambled passcode is as good as the passcode: it goes into the stream and nowhere else.
    const CXString password =
        passcode.GetLength() >= kShortestPasscode ? oid::JobPasswordComment(passcode) : CXString();

    // Filled only for a stored job; other job types hand JobTypeComments the default values.
    oid::StoredJobComment stored;
    if (job_.jobType == VAL_JOB_TYPE_STORED) {
        stored.disposition = savedJob.GetOptionValue(FEAT_SAVE_DISPOSITION);
        if (hasSavedJobSettings) {
            CXString location;
            bool found = false;
            // Only the location's text is wanted, so the returned number is discarded. When
            // nothing is found the location keeps its default.
            const std::int32_t value = savedJobSettings.GetOptionValueOrNewIdByAnyId(FEAT_SAVE_LOCATION, &location,
                                                                                    &found);
            static_cast<void>(value);
            if (found)
                stored.location = location;
        }
        stored.name = job_.savedJobName;
        stored.privateJob = privateStored;
    }
    const CXString text = oid::JobTypeComments(job_.jobType, settings, password, stored);
    JobLine(queue, text);
}

// Describes the covers in four comment lines: imaged or blank, media type, media colour and size.
// They are gathered in one string and queued as a single document entry, so they stay together and
// in order.
void TPSInsertionCode::AddVirtualColorDeviceCovers(HANDLE printer, XDevmode& settings, MsFeatureManager& features,
                                                   InsertionQueue& queue)
{
    AttributeBytesIndexedList& docProps = settings.GetDocPropAttributeBytesIndexedList();
    AttributeBytesIndexedList front;
    AttributeBytesIndexedList back;
    const bool hasFront = docProps.GetCollection(FEAT_FRONT_COVER, front);
    bool bookletFound = false;
    const bool booklet = docProps.GetBooleanValue(FEAT_BOOKLET, &bookletFound) && bookletFound;
    // A booklet's last page is no cover of its own.
    const bool hasBack = docProps.GetCollection(FEAT_BACK_COVER, back) && !booklet;
    if (!hasFront && !hasBack)
        return;
    bool supported = false;
    // When the workflow reports support for first and last pages, these lines are not sent.
    // Without a workflow, or when the query fails, they are.
    if (workflow_ != nullptr && workflow_->QueryFirstLastPageSupport(printer, true, supported) && supported)
        return;

    const CXString prefix(hasFront && hasBack ? u"%%OID_ATT_FIRSTLAST_PAGE_"
                          : hasFront          ? u"%%OID_ATT_FIRST_PAGE_"
                                              : u"%%OID_ATT_LAST_PAGE_");
    // When both covers are present the prefix is the FIRSTLAST one and the values are taken from
    // the front cover.
    const AttributeBytesIndexedList& cover = hasFront ? front : back;
    CXString lines = prefix +
                     CXString(cover.GetOptionValue(FEAT_COVER_IMAGED) == VAL_COVER_BLANK ? u"IMAGED FALSE;\r\n"
                                                                                           : u"IMAGED TRUE;\r\n");

    AttributeBytesIndexedList outputPaper;
    AttributeBytesIndexedList outputMedia;
    const bool hasOutputMedia =
        cover.GetCollection(FEAT_OUTPUT_PAPER, outputPaper) && outputPaper.GetCollection(FEAT_MEDIA, outputMedia);
    std::int32_t mediaType = hasOutputMedia ? outputMedia.GetOptionValue(FEAT_MEDIA_TYPE)
                                            : static_cast<std::int32_t>(VAL_UNSPECIFIED);
    // The type of the cover's output paper comes first and the job's own media type is the
    // fallback; a type with no row in the table is written as System-Default.
    if (mediaType == VAL_UNSPECIFIED)
        mediaType = job_.mediaType;
    lines += prefix + CXString::Formatted(u"MEDIA_TYPE \"%s\";\r\n",
                                          CXString(OptionKeyword(OptionTables::kVcdMediaTypeRows, mediaType,
                                                                 u"System-Default")));

    AttributeBytesIndexedList coverMedia;
    // The colour is read from the cover's own media collection, whereas type and size come from
    // the media of its output paper. An unspecified colour falls back to the job's.
    std::int32_t color = cover.GetCollection(FEAT_MEDIA, coverMedia) ? coverMedia.GetOptionValue(FEAT_MEDIA_COLOR)
                                                                     : static_cast<std::int32_t>(VAL_UNSPECIFIED);
    if (color == VAL_UNSPECIFIED)
        color = job_.mediaColor;
    lines += prefix + CXString::Formatted(u"MEDIA_COLOR \"%s\";\r\n",
                                          CXString(OptionKeyword(OptionTables::kVcdMediaColorRows, color,
                                                                 u"Unspecified")));

    Dimension width(0, Dimension::TenthMillimeter);
    Dimension length(0, Dimension::TenthMillimeter);
    // If the cover has no size of its own, both measures are replaced by the DEVMODE's paper size,
    // so a width and a length from different sources are never mixed. They are tenths of a
    // millimetre: 2100 by 2970 is written as "210 297".
    if (!hasOutputMedia || !outputMedia.GetPaperSizeValues(FEAT_MEDIA_SIZE, width, length)) {
        width = Dimension(features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_WIDTH), Dimension::TenthMillimeter);
        length = Dimension(features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_LENGTH), Dimension::TenthMillimeter);
    }
    lines += prefix + CXString::Formatted(u"MEDIA_SIZE \"%s %s\";\r\n", Millimetres(width), Millimetres(length));
    DocumentLine(queue, lines);
}
