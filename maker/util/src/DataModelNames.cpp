#include "t2util/DataModelNames.h"

#include "t2util/DataModelIds.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

using namespace DataModelIds;

// The keyword is the enumerator's name after its prefix: "FEAT_" is 5 characters, "VAL_" 4.
// clang-format off
#define FEATURE(name, display) {name, u"" #name, &(u"" #name)[5], display}
#define VALUE(name, display, feature) {name, u"" #name, &(u"" #name)[4], display, feature}
// clang-format on

const DataModelNames::FeatureName kFeatures[] = {
    FEATURE(FEAT_MS_ORIENTATION, u"MS orientation"),
    FEATURE(FEAT_MS_SCALE, u"MS scale"),
    FEATURE(FEAT_MS_COPIES, u"MS copies"),
    FEATURE(FEAT_MS_COLLATION, u"MS collation"),
    FEATURE(FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, u"MS internal input tray default source"),
    FEATURE(FEAT_MS_RESOLUTION, u"MS resolution"),
    FEATURE(FEAT_MS_COLOR_MODE, u"MS color mode"),
    FEATURE(FEAT_MS_INTERNAL_SIDES_IMAGED, u"MS internal sides imaged"),
    FEATURE(FEAT_MS_TRUE_TYPE_OPTION, u"MS true type option"),
    FEATURE(FEAT_MS_INTERNAL_PAPER_SIZE, u"MS internal paper size"),
    FEATURE(FEAT_MS_INTERNAL_PAPER_WIDTH, u"MS internal paper width"),
    FEATURE(FEAT_MS_INTERNAL_PAPER_LENGTH, u"MS internal paper length"),
    FEATURE(FEAT_MS_ICM_METHOD, u"MS ICM method"),
    FEATURE(FEAT_MS_ICM_INTENT, u"MS ICM intent"),
    FEATURE(FEAT_MS_INTERNAL_MEDIA_TYPE, u"MS internal media type"),
    FEATURE(FEAT_MS_INTERNAL_DITHER_TYPE, u"MS internal dither type"),
    FEATURE(FEAT_MS_INTERNAL_NUP, u"MS internal N-up"),
    FEATURE(FEAT_MS_INTERNAL_BOOKLET, u"MS internal booklet"),
    FEATURE(FEAT_MS_PAGE_ORDER, u"MS page order"),
    FEATURE(FEAT_MS_INTERNAL_UNI_QUALITY_MACRO, u"MS internal Unidrv quality macro"),
    FEATURE(FEAT_MS_ADV_PRINTING_FEATURES, u"MS advanced printing features"),
    FEATURE(FEAT_MS_PS_OUTPUT_FORMAT, u"MS PS output format"),
    FEATURE(FEAT_MS_PS_LANGUAGE_LEVEL, u"MS PS language level"),
    FEATURE(FEAT_MS_PS_SEND_ERROR_HANDLER, u"MS PS send error handler"),
    FEATURE(FEAT_MS_PS_MIRRORED_IMAGE, u"MS PS mirrored image"),
    FEATURE(FEAT_MS_PS_NEGATIVE_IMAGE, u"MS PS negative image"),
    FEATURE(FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION, u"MS PS true type download option"),
    FEATURE(FEAT_MS_UNI_PRINT_OPTIMIZATION, u"MS Unidrv print optimization"),
    FEATURE(FEAT_MS_UNI_GRAPHICS_MODE, u"MS Unidrv graphics mode"),
    FEATURE(FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION, u"MS Unidrv true type download option"),
    FEATURE(FEAT_MS_UNI_HALFTONE, u"MS Unidrv halftone"),
    FEATURE(FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, u"MS internal Unidrv color printing mode"),
    FEATURE(FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, u"MS internal Unidrv edge to edge"),
    FEATURE(FEAT_JOB_TYPE, u"Job type"),
    FEATURE(FEAT_COPY_COUNT, u"Copy count"),
    FEATURE(FEAT_COLLATION, u"Collation"),
    FEATURE(FEAT_SIDES_IMAGED, u"Sides imaged"),
    FEATURE(FEAT_FEED_EDGE, u"Feed edge"),
    FEATURE(FEAT_POSTSCRIPT_PASSTHROUGH, u"PostScript passthrough"),
    FEATURE(FEAT_PRINT_QUALITY, u"Print quality"),
    FEATURE(FEAT_IMAGE_SMOOTHING, u"Image smoothing"),
    FEATURE(FEAT_COLOR_ACCESS_PIN, u"Color access PIN"),
    FEATURE(FEAT_SRGB_NEUTRAL_GRAY, u"SRGB neutral gray"),
    FEATURE(FEAT_SIGNATURE, u"Signature"),
    FEATURE(FEAT_SAVE_DISPOSITION, u"Save disposition"),
    FEATURE(FEAT_SAVED_JOB_NAME, u"Saved job name"),
    FEATURE(FEAT_SAVE_LOCATION, u"Save location"),
    FEATURE(FEAT_JOB_NAME, u"Job name"),
    FEATURE(FEAT_SENDER_NAME, u"Sender name"),
    FEATURE(FEAT_RECIPIENT_NAME, u"Recipient name"),
    FEATURE(FEAT_MESSAGE, u"Message"),
    FEATURE(FEAT_JOB_START_MESSAGE, u"Job start message"),
    FEATURE(FEAT_ROTATION, u"Rotation"),
    FEATURE(FEAT_MANAGE_HALFTONES, u"Manage halftones"),
    FEATURE(FEAT_X_IMAGE_SHIFT, u"X image shift"),
    FEATURE(FEAT_Y_IMAGE_SHIFT, u"Y image shift"),
    FEATURE(FEAT_X2_IMAGE_SHIFT, u"X2 image shift"),
    FEATURE(FEAT_Y2_IMAGE_SHIFT, u"Y2 image shift"),
    FEATURE(FEAT_HIGHLIGHT_PRINTING_COLOR, u"Highlight printing color"),
    FEATURE(FEAT_HIGHLIGHT_MAPPING_COLOR, u"Highlight mapping color"),
    FEATURE(FEAT_HIGHLIGHT_MAPPING_ALGORITHM, u"Highlight mapping algorithm"),
    FEATURE(FEAT_MISMATCHED_HIGHLIGHT_PRINTING_COLOR, u"Mismatched highlight printing color"),
    FEATURE(FEAT_COLOR_MODE, u"Color mode"),
    FEATURE(FEAT_TRAPPING, u"Trapping"),
    FEATURE(FEAT_LIGHTNESS, u"Lightness"),
    FEATURE(FEAT_CONTRAST, u"Contrast"),
    FEATURE(FEAT_SATURATION, u"Saturation"),
    FEATURE(FEAT_RGB_SOURCE, u"RGB source"),
    FEATURE(FEAT_CMYK_SOURCE, u"CMYK source"),
    FEATURE(FEAT_OUTPUT_BIN, u"Output bin"),
    FEATURE(FEAT_CYAN_RED, u"Cyan red"),
    FEATURE(FEAT_MAGENTA_GREEN, u"Magenta green"),
    FEATURE(FEAT_YELLOW_BLUE, u"Yellow blue"),
    FEATURE(FEAT_CUSTOM_COLOR_CORRECTION, u"Custom color correction"),
    FEATURE(FEAT_FINISHING, u"Finishing"),
    FEATURE(FEAT_SLIP_SHEETING, u"Slip sheeting"),
    FEATURE(FEAT_OUTPUT_LOCATION, u"Output location"),
    FEATURE(FEAT_OFFSET_STACKING, u"Offset stacking"),
    FEATURE(FEAT_DRAFT_MODE, u"Draft mode"),
    FEATURE(FEAT_BRIGHTNESS, u"Brightness"),
    FEATURE(FEAT_PAGE_DELIVERY, u"Page delivery"),
    FEATURE(FEAT_WATERMARK, u"Watermark"),
    FEATURE(FEAT_SCALE_PERCENTAGE, u"Scale percentage"),
    FEATURE(FEAT_MEDIA_SIZE, u"Media size"),
    FEATURE(FEAT_PAGE_SIZE, u"Page size"),
    FEATURE(FEAT_MEDIA_WIDTH, u"Media width"),
    FEATURE(FEAT_MEDIA_LENGTH, u"Media length"),
    FEATURE(FEAT_MEDIA_COLOR, u"Media color"),
    FEATURE(FEAT_MEDIA_TYPE, u"Media type"),
    FEATURE(FEAT_MEDIA_TAB_COUNT, u"Media tab count"),
    FEATURE(FEAT_MEDIA_PREDRILLED, u"Media predrilled"),
    FEATURE(FEAT_MEDIA_WEIGHT, u"Media weight"),
    FEATURE(FEAT_COVER_IMAGED, u"Cover imaged"),
    FEATURE(FEAT_INPUT_TRAY, u"Input tray"),
    FEATURE(FEAT_FRONT_COVER, u"Front cover"),
    FEATURE(FEAT_BACK_COVER, u"Back cover"),
    FEATURE(FEAT_PAGE_EXCEPTIONS, u"Page exceptions"),
    FEATURE(FEAT_SAVED_JOB, u"Saved job"),
    FEATURE(FEAT_SAVED_JOB_SETTINGS, u"Saved job settings"),
    FEATURE(FEAT_MEDIA, u"Media"),
    FEATURE(FEAT_PAGES_PER_SHEET, u"Pages per sheet"),
    FEATURE(FEAT_BOOKLET, u"Booklet"),
    FEATURE(FEAT_PAGE_BORDERS, u"Page borders"),
    FEATURE(FEAT_SCALING, u"Scaling"),
    FEATURE(FEAT_COVER_PAGES, u"Cover pages"),
    FEATURE(FEAT_SEND_JOB_TICKET, u"Send job ticket"),
    FEATURE(FEAT_EDGE_TO_EDGE, u"Edge to edge"),
    FEATURE(FEAT_FAX, u"Fax"),
    FEATURE(FEAT_FAX_COVER_SHEET_NOTE, u"Fax cover sheet note"),
    FEATURE(FEAT_FAX_RECIPIENTS, u"Fax recipients"),
    FEATURE(FEAT_SLIP_SHEET_POSITION, u"Slip sheet position"),
    FEATURE(FEAT_SLIP_SHEET_IMAGING, u"Slip sheet imaging"),
    FEATURE(FEAT_SLIP_SHEETS, u"Slip sheets"),
    FEATURE(FEAT_OUTPUT_PAPER, u"Output paper"),
    FEATURE(FEAT_DOCUMENT_PAPER, u"Document paper"),
    FEATURE(FEAT_SECURE_PRINT_REQUEST, u"Secure print request"),
    FEATURE(FEAT_PRODUCT_CODE, u"Product code"),
    FEATURE(FEAT_JOB_TICKET_FORMAT, u"Job ticket format"),
    FEATURE(FEAT_SAVED_JOB_ACCESS, u"Saved job access"),
    FEATURE(FEAT_PRINT_WITH_JOBS, u"Print with jobs"),
    FEATURE(FEAT_SECURE_PRINT_PASSCODE, u"Secure print passcode"),
    FEATURE(FEAT_PASSCODE_ENCRYPTION, u"Passcode encryption"),
    FEATURE(FEAT_SAVED_JOB_PASSCODE, u"Saved job passcode"),
    FEATURE(FEAT_STAPLE_POSITION, u"Staple position"),
    FEATURE(FEAT_PROCESS_GRAYSCALE_GRAPHICS, u"Process grayscale graphics"),
    FEATURE(FEAT_COLOR_CORRECTION, u"Color correction"),
    FEATURE(FEAT_OUTPUT_COLOR_CORRECTION, u"Output color correction"),
    FEATURE(FEAT_THIN_LINE_ENHANCEMENT, u"Thin line enhancement"),
    FEATURE(FEAT_EDGE_ENHANCEMENT, u"Edge enhancement"),
    FEATURE(FEAT_BLACK_ENHANCEMENT, u"Black enhancement"),
    FEATURE(FEAT_BANNER_SHEET, u"Banner sheet"),
    FEATURE(FEAT_MANUAL_FEED, u"Manual feed"),
    FEATURE(FEAT_MEDIA_MISMATCH_POLICY, u"Media mismatch policy"),
    FEATURE(FEAT_SIZE_MISMATCH_ACTION, u"Size mismatch action"),
    FEATURE(FEAT_PRINT_SETTINGS_ON_PAGE, u"Print settings on page"),
    FEATURE(FEAT_MANAGE_SPOT_COLORS, u"Manage spot colors"),
    FEATURE(FEAT_PRINT_OPTIMIZATION, u"Print optimization"),
    FEATURE(FEAT_COLOR_ADJUSTMENTS, u"Color adjustments"),
    FEATURE(FEAT_PRINT_WITH_JOB_ID, u"Print with job ID"),
    FEATURE(FEAT_OUTPUT_SIZE_MODE, u"Output size mode"),
    FEATURE(FEAT_PROOF_ONE_COPY, u"Proof one copy"),
    FEATURE(FEAT_ANTI_WRINKLE, u"Anti wrinkle"),
    FEATURE(FEAT_GLOSS_SETTINGS, u"Gloss settings"),
    FEATURE(FEAT_GLOSS_LEVEL, u"Gloss level"),
    FEATURE(FEAT_JOB_NAME_NUMBERING, u"Job name numbering"),
    FEATURE(FEAT_PRINT_AFTER_TIME, u"Print after time"),
    FEATURE(FEAT_MAILBOX_NUMBER, u"Mailbox number"),
    FEATURE(FEAT_BINDING_EDGE, u"Binding edge"),
    FEATURE(FEAT_BYPASS_MEDIA_TYPE, u"Bypass media type"),
    FEATURE(FEAT_DEVICE_SETTINGS, u"Device settings"),
    FEATURE(FEAT_TAB_MARGIN_SHIFT, u"Tab margin shift"),
    FEATURE(FEAT_SECURE_PRINT_MODE, u"Secure print mode"),
    FEATURE(FEAT_BLACK_ENHANCEMENT_SETTINGS, u"Black enhancement settings"),
    FEATURE(FEAT_EDGE_ENHANCEMENT_SETTINGS, u"Edge enhancement settings"),
    FEATURE(FEAT_JOB_PASSCODE, u"Job passcode"),
    FEATURE(FEAT_USER_NAME_OVERRIDE, u"User name override"),
    FEATURE(FEAT_JOB_NAME_OVERRIDE, u"Job name override"),
    FEATURE(FEAT_PDL_ENCRYPTION, u"PDL encryption"),
    FEATURE(FEAT_PDL_ENCRYPTION_KEY, u"PDL encryption key"),
    FEATURE(FEAT_PDL_ENCRYPTION_WRAPPED_KEY, u"PDL encryption wrapped key"),
    FEATURE(FEAT_PDL_ENCRYPTION_SALT, u"PDL encryption salt"),
    FEATURE(FEAT_TEXT_ENCODING, u"Text encoding"),
    FEATURE(FEAT_BYPASS_TAB_COUNT, u"Bypass tab count"),
    FEATURE(FEAT_BYPASS_TAB_MARGIN_SHIFT, u"Bypass tab margin shift"),
    FEATURE(FEAT_PDL_ENCRYPTION_DEVICE_MODE, u"PDL encryption device mode"),
    FEATURE(FEAT_PDL_ENCRYPTION_JOB_CHOICE, u"PDL encryption job choice"),
};

// Each value with its feature, where the product ties it to one (0: none known).
const DataModelNames::ValueName kValues[] = {
    VALUE(VAL_UNSPECIFIED, u"Unspecified", 0),
    VALUE(VAL_ORIENTATION_PORTRAIT, u"Orientation portrait", FEAT_MS_ORIENTATION),
    VALUE(VAL_ORIENTATION_LANDSCAPE, u"Orientation landscape", FEAT_MS_ORIENTATION),
    VALUE(VAL_ICM_BY_DEVICE, u"ICM by device", FEAT_MS_ICM_METHOD),
    VALUE(VAL_MS_BOOKLET_OFF, u"MS booklet off", FEAT_MS_INTERNAL_BOOKLET),
    VALUE(VAL_PS_OUTPUT_EPS, u"PS output EPS", FEAT_MS_PS_OUTPUT_FORMAT),
    VALUE(VAL_PS_OUTPUT_ARCHIVE, u"PS output archive", FEAT_MS_PS_OUTPUT_FORMAT),
    VALUE(VAL_MIRROR_OFF, u"Mirror off", FEAT_MS_PS_MIRRORED_IMAGE),
    VALUE(VAL_MIRROR_ON, u"Mirror on", FEAT_MS_PS_MIRRORED_IMAGE),
    VALUE(VAL_NEGATIVE_ON, u"Negative on", FEAT_MS_PS_NEGATIVE_IMAGE),
    VALUE(VAL_EDGE_TO_EDGE_ON, u"Edge to edge on", FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE),
    VALUE(VAL_COLLATED, u"Collated", FEAT_COLLATION),
    VALUE(VAL_UNCOLLATED, u"Uncollated", FEAT_COLLATION),
    VALUE(VAL_SIMPLEX, u"Simplex", FEAT_SIDES_IMAGED),
    VALUE(VAL_DUPLEX_LONG_EDGE, u"Duplex long edge", FEAT_SIDES_IMAGED),
    VALUE(VAL_DUPLEX_SHORT_EDGE, u"Duplex short edge", FEAT_SIDES_IMAGED),
    VALUE(VAL_FEED_LONG_EDGE, u"Feed long edge", FEAT_FEED_EDGE),
    VALUE(VAL_FEED_SHORT_EDGE, u"Feed short edge", FEAT_FEED_EDGE),
    VALUE(VAL_PRINT_QUALITY_ENHANCED, u"Print quality enhanced", FEAT_PRINT_QUALITY),
    VALUE(VAL_PRINT_QUALITY_STANDARD, u"Print quality standard", FEAT_PRINT_QUALITY),
    VALUE(VAL_PRINT_QUALITY_FAST_COLOR, u"Print quality fast color", FEAT_PRINT_QUALITY),
    VALUE(VAL_IMAGE_QUALITY_HIGH_RESOLUTION, u"Image quality high resolution", FEAT_PRINT_QUALITY),
    VALUE(VAL_IMAGE_QUALITY_HIGH_QUALITY, u"Image quality high quality", FEAT_PRINT_QUALITY),
    VALUE(VAL_IMAGE_SMOOTHING_OFF, u"Image smoothing off", FEAT_IMAGE_SMOOTHING),
    VALUE(VAL_IMAGE_SMOOTHING_ON, u"Image smoothing on", FEAT_IMAGE_SMOOTHING),
    VALUE(VAL_SIGNATURE_OFF, u"Signature off", FEAT_SIGNATURE),
    VALUE(VAL_SIGNATURE_ON, u"Signature on", FEAT_SIGNATURE),
    VALUE(VAL_DISPOSITION_PRINT, u"Disposition print", FEAT_SAVE_DISPOSITION),
    VALUE(VAL_DISPOSITION_SAVE, u"Disposition save", FEAT_SAVE_DISPOSITION),
    VALUE(VAL_DISPOSITION_PRINT_AND_SAVE, u"Disposition print and save", FEAT_SAVE_DISPOSITION),
    VALUE(VAL_ROTATION_0, u"Rotation 0", FEAT_ROTATION),
    VALUE(VAL_COVER_BLANK, u"Cover blank", FEAT_COVER_IMAGED),
    VALUE(VAL_COVER_PRINTED, u"Cover printed", FEAT_COVER_IMAGED),
    VALUE(VAL_COLOR_MODE_COLOR, u"Color mode color", FEAT_COLOR_MODE),
    VALUE(VAL_COLOR_MODE_MONOCHROME, u"Color mode monochrome", FEAT_COLOR_MODE),
    VALUE(VAL_COLOR_MODE_CUSTOM_MONO, u"Color mode custom mono", FEAT_COLOR_MODE),
    VALUE(VAL_TRAPPING_ALL, u"Trapping all", FEAT_TRAPPING),
    VALUE(VAL_TRAPPING_ON, u"Trapping on", FEAT_TRAPPING),
    VALUE(VAL_COLOR_SRGB, u"Color sRGB", 0),
    VALUE(VAL_COLOR_VIVID, u"Color vivid", 0),
    VALUE(VAL_COLOR_LCD_DISPLAY, u"Color LCD display", 0),
    VALUE(VAL_COLOR_NONE, u"Color none", 0),
    VALUE(VAL_COLOR_BLACK_AND_WHITE, u"Color black and white", 0),
    VALUE(VAL_COLOR_AUTOMATIC, u"Color automatic", 0),
    VALUE(VAL_COLOR_SIMULATE_LCD_DISPLAY, u"Color simulate LCD display", 0),
    VALUE(VAL_COLOR_SRGB_DISPLAY, u"Color sRGB display", 0),
    VALUE(VAL_COLOR_SIMULATE_SRGB_DISPLAY, u"Color simulate sRGB display", 0),
    VALUE(VAL_COLOR_SWOP, u"Color SWOP", 0),
    VALUE(VAL_COLOR_COMMERCIAL, u"Color commercial", 0),
    VALUE(VAL_COLOR_SNAP, u"Color snap", 0),
    VALUE(VAL_COLOR_EUROSCALE, u"Color euroscale", 0),
    VALUE(VAL_COLOR_JAPAN_COLOR, u"Color Japan color", 0),
    VALUE(VAL_COLOR_ISO_COATED, u"Color ISO coated", 0),
    VALUE(VAL_COLOR_ISO_UNCOATED, u"Color ISO uncoated", 0),
    VALUE(VAL_COLOR_PRINTER_PANEL_SETTING, u"Color printer panel setting", 0),
    VALUE(VAL_FINISHING_BOOKLET_MAKER, u"Finishing booklet maker", FEAT_FINISHING),
    VALUE(VAL_STAPLE_SINGLE_PORTRAIT, u"Staple single portrait", FEAT_FINISHING),
    VALUE(VAL_STAPLE_DUAL_LANDSCAPE, u"Staple dual landscape", FEAT_FINISHING),
    VALUE(VAL_PUNCH_2_HOLE, u"Punch 2 hole", FEAT_FINISHING),
    VALUE(VAL_PUNCH_3_HOLE, u"Punch 3 hole", FEAT_FINISHING),
    VALUE(VAL_PUNCH_4_HOLE, u"Punch 4 hole", FEAT_FINISHING),
    VALUE(VAL_FOLD_Z_HALFSHEET_LEFT, u"Fold Z halfsheet left", FEAT_FINISHING),
    VALUE(VAL_FOLD_Z_HALFSHEET, u"Fold Z halfsheet", FEAT_FINISHING),
    VALUE(VAL_EDGE_STITCH_LEFT, u"Edge stitch left", FEAT_FINISHING),
    VALUE(VAL_EDGE_STITCH_RIGHT, u"Edge stitch right", FEAT_FINISHING),
    VALUE(VAL_BOOKLET_FOLD_STAPLE, u"Booklet fold staple", FEAT_FINISHING),
    VALUE(VAL_BOOKLET_FOLD_NO_STAPLE, u"Booklet fold no staple", FEAT_FINISHING),
    VALUE(VAL_FOLD_C, u"Fold C", FEAT_FINISHING),
    VALUE(VAL_FOLD_Z, u"Fold Z", FEAT_FINISHING),
    VALUE(VAL_FOLD_NO_STAPLE_NON_BOOKLET, u"Fold no staple non booklet", FEAT_FINISHING),
    VALUE(VAL_FOLD_C_OUTSIDE, u"Fold C outside", FEAT_FINISHING),
    VALUE(VAL_FOLD_Z_OUTSIDE, u"Fold Z outside", FEAT_FINISHING),
    VALUE(VAL_STAPLE_QUAD, u"Staple quad", FEAT_FINISHING),
    VALUE(VAL_STAPLE_MULTIPLE, u"Staple multiple", FEAT_FINISHING),
    VALUE(VAL_PUNCH_ON, u"Punch on", FEAT_FINISHING),
    VALUE(VAL_JOB_OFFSET_NONE, u"Job offset none", FEAT_OFFSET_STACKING),
    VALUE(VAL_JOB_OFFSET_JOB, u"Job offset job", FEAT_OFFSET_STACKING),
    VALUE(VAL_JOB_OFFSET_SET, u"Job offset set", FEAT_OFFSET_STACKING),
    VALUE(VAL_OUTPUT_BIN_TOP, u"Output bin top", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_CENTER, u"Output bin center", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_RIGHT_TOP, u"Output bin right top", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_STACKER, u"Output bin stacker", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAIN, u"Output bin main", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_BOOKLET_MAKER, u"Output bin booklet maker", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_FINISHER, u"Output bin finisher", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_1, u"Output bin mailbox 1", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_2, u"Output bin mailbox 2", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_3, u"Output bin mailbox 3", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_4, u"Output bin mailbox 4", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_5, u"Output bin mailbox 5", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_6, u"Output bin mailbox 6", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_7, u"Output bin mailbox 7", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_8, u"Output bin mailbox 8", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_9, u"Output bin mailbox 9", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_MAILBOX_10, u"Output bin mailbox 10", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_STACKER_2, u"Output bin stacker 2", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_SIDE, u"Output bin side", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_CENTER_TOP, u"Output bin center top", FEAT_OUTPUT_BIN),
    VALUE(VAL_PAGE_SIZE_LETTER, u"Page size letter", FEAT_PAGE_SIZE),
    VALUE(VAL_PAGE_SIZE_A4, u"Page size A4", FEAT_PAGE_SIZE),
    VALUE(VAL_PAGE_SIZE_CUSTOM, u"Page size custom", FEAT_PAGE_SIZE),
    VALUE(VAL_MEDIA_TYPE_PLAIN, u"Media type plain", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_TRANSPARENCY, u"Media type transparency", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_PRECUT_TABS, u"Media type precut tabs", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_LABELS, u"Media type labels", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_ENVELOPE, u"Media type envelope", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_HEAVYWEIGHT, u"Media type heavyweight", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_OTHER, u"Media type other", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_CARDSTOCK, u"Media type cardstock", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_HEAVYWEIGHT_GLOSS, u"Media type heavyweight gloss", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_LETTERHEAD, u"Media type letterhead", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT, u"Media type extra heavyweight", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_PHOTO, u"Media type photo", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_COLORED, u"Media type colored", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_PUNCHED, u"Media type punched", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_PREPRINTED, u"Media type preprinted", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_PLAIN_RELOADED, u"Media type plain reloaded", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_CUSTOM_1, u"Media type custom 1", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_CUSTOM_2, u"Media type custom 2", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_CUSTOM_3, u"Media type custom 3", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_CUSTOM_4, u"Media type custom 4", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_CUSTOM_5, u"Media type custom 5", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_GLOSS, u"Media type gloss", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS, u"Media type extra heavyweight gloss", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_LIGHT_CARDSTOCK, u"Media type light cardstock", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_2, u"Media type extra heavyweight plus 2", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS, u"Media type extra heavyweight plus", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_HEAVYWEIGHT_TAB, u"Media type heavyweight tab", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_TAB, u"Media type extra heavyweight tab", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_TAB, u"Media type extra heavyweight plus tab", FEAT_MEDIA_TYPE),
    VALUE(VAL_DRAFT_MODE_ON, u"Draft mode on", FEAT_DRAFT_MODE),
    VALUE(VAL_DELIVERY_FACE_DOWN, u"Delivery face down", FEAT_PAGE_DELIVERY),
    VALUE(VAL_DELIVERY_FACE_UP, u"Delivery face up", FEAT_PAGE_DELIVERY),
    VALUE(VAL_TRAY_BYPASS, u"Tray bypass", FEAT_INPUT_TRAY),
    VALUE(VAL_TRAY_1, u"Tray 1", FEAT_INPUT_TRAY),
    VALUE(VAL_TRAY_2, u"Tray 2", FEAT_INPUT_TRAY),
    VALUE(VAL_TRAY_3, u"Tray 3", FEAT_INPUT_TRAY),
    VALUE(VAL_TRAY_4, u"Tray 4", FEAT_INPUT_TRAY),
    VALUE(VAL_TRAY_5, u"Tray 5", FEAT_INPUT_TRAY),
    VALUE(VAL_TRAY_6, u"Tray 6", FEAT_INPUT_TRAY),
    VALUE(VAL_TRAY_7, u"Tray 7", FEAT_INPUT_TRAY),
    VALUE(VAL_TRAY_8, u"Tray 8", FEAT_INPUT_TRAY),
    VALUE(VAL_TRAY_AUTO_SELECT, u"Tray auto select", FEAT_INPUT_TRAY),
    VALUE(VAL_NUP_1, u"N-up 1", FEAT_PAGES_PER_SHEET),
    VALUE(VAL_NUP_2, u"N-up 2", FEAT_PAGES_PER_SHEET),
    VALUE(VAL_NUP_6, u"N-up 6", FEAT_PAGES_PER_SHEET),
    VALUE(VAL_SCALING_FIT_TO_PAGE, u"Scaling fit to page", FEAT_SCALING),
    VALUE(VAL_SCALING_PERCENT, u"Scaling percent", FEAT_SCALING),
    VALUE(VAL_DISPLAY_UNITS_METRIC, u"Display units metric", 0),
    VALUE(VAL_DISPLAY_UNITS_INCHES, u"Display units inches", 0),
    VALUE(VAL_NUP_BORDER_ON, u"N-up border on", FEAT_PAGE_BORDERS),
    VALUE(VAL_ACCOUNTING_OFF, u"Accounting off", 0),
    VALUE(VAL_ACCOUNT_TYPE_ACCOUNT_ID, u"Account type account ID", 0),
    VALUE(VAL_ACCOUNT_TYPE_GENERAL, u"Account type general", 0),
    VALUE(VAL_ACCOUNT_TYPE_GROUP, u"Account type group", 0),
    VALUE(VAL_NONE_SELECTED, u"None selected", 0),
    VALUE(VAL_COVER_PAGES_FRONT, u"Cover pages front", FEAT_COVER_PAGES),
    VALUE(VAL_COVER_PAGES_BACK, u"Cover pages back", FEAT_COVER_PAGES),
    VALUE(VAL_COVER_PAGES_FRONT_AND_BACK, u"Cover pages front and back", FEAT_COVER_PAGES),
    VALUE(VAL_JOB_TYPE_NORMAL, u"Job type normal", FEAT_JOB_TYPE),
    VALUE(VAL_JOB_TYPE_SECURE, u"Job type secure", FEAT_JOB_TYPE),
    VALUE(VAL_JOB_TYPE_DELAYED, u"Job type delayed", FEAT_JOB_TYPE),
    VALUE(VAL_JOB_TYPE_FAX, u"Job type fax", FEAT_JOB_TYPE),
    VALUE(VAL_JOB_TYPE_MAILBOX, u"Job type mailbox", FEAT_JOB_TYPE),
    VALUE(VAL_JOB_TYPE_PERSONAL, u"Job type personal", FEAT_JOB_TYPE),
    VALUE(VAL_JOB_TYPE_SAVED_PRINT, u"Job type saved print", FEAT_JOB_TYPE),
    VALUE(VAL_JOB_TYPE_PROOF, u"Job type proof", FEAT_JOB_TYPE),
    VALUE(VAL_JOB_TYPE_STORED, u"Job type stored", FEAT_JOB_TYPE),
    VALUE(VAL_JOB_TYPE_PRINT_WITH, u"Job type print with", FEAT_JOB_TYPE),
    VALUE(VAL_MARGINS_STANDARD, u"Margins standard", FEAT_EDGE_TO_EDGE),
    VALUE(VAL_MARGINS_NONE, u"Margins none", FEAT_EDGE_TO_EDGE),
    VALUE(VAL_SLIP_SHEET_END_OF_JOB, u"Slip sheet end of job", FEAT_SLIP_SHEET_POSITION),
    VALUE(VAL_SLIP_SHEET_END_OF_SET, u"Slip sheet end of set", FEAT_SLIP_SHEET_POSITION),
    VALUE(VAL_SLIP_SHEET_END_OF_PAGE, u"Slip sheet end of page", FEAT_SLIP_SHEET_POSITION),
    VALUE(VAL_INTERLEAVE_BLANK, u"Interleave blank", FEAT_SLIP_SHEET_IMAGING),
    VALUE(VAL_INTERLEAVE_PRINTED, u"Interleave printed", FEAT_SLIP_SHEET_IMAGING),
    VALUE(VAL_GRAYLINE_AUTOMATIC, u"Grayline automatic", FEAT_SRGB_NEUTRAL_GRAY),
    VALUE(VAL_GRAYLINE_PURE_BLACK, u"Grayline pure black", FEAT_SRGB_NEUTRAL_GRAY),
    VALUE(VAL_GRAYLINE_COMPOSITE, u"Grayline composite", FEAT_SRGB_NEUTRAL_GRAY),
    VALUE(VAL_CONTROLLER_FAMILY_QUARNO, u"Controller family Quarno", 0),
    VALUE(VAL_CONTROLLER_FAMILY_MO, u"Controller family Mo", 0),
    VALUE(VAL_CONTROLLER_FAMILY_LOX, u"Controller family Lox", 0),
    VALUE(VAL_CONTROLLER_FAMILY_FERNEL, u"Controller family Fernel", 0),
    VALUE(VAL_CONTROLLER_FAMILY_CORVALEN, u"Controller family Corvalen", 0),
    VALUE(VAL_SECURE_PRINT_REQUESTED, u"Secure print requested", FEAT_SECURE_PRINT_REQUEST),
    VALUE(VAL_TICKET_FORMAT_TLV_COMMENTS, u"Ticket format TLV comments", FEAT_JOB_TICKET_FORMAT),
    VALUE(VAL_SAVED_JOB_PUBLIC, u"Saved job public", FEAT_SAVED_JOB_ACCESS),
    VALUE(VAL_SAVED_JOB_PRIVATE, u"Saved job private", FEAT_SAVED_JOB_ACCESS),
    VALUE(VAL_ENCRYPTED, u"Encrypted", 0),
    VALUE(VAL_OUTPUT_BIN_CENTER_BOTTOM, u"Output bin center bottom", FEAT_OUTPUT_BIN),
    VALUE(VAL_GRAYSCALE_GRAPHICS_ON, u"Grayscale graphics on", FEAT_PROCESS_GRAYSCALE_GRAPHICS),
    VALUE(VAL_GRAYSCALE_GRAPHICS_OFF, u"Grayscale graphics off", FEAT_PROCESS_GRAYSCALE_GRAPHICS),
    VALUE(VAL_STAPLE_POSITION_FRONT, u"Staple position front", FEAT_STAPLE_POSITION),
    VALUE(VAL_THIN_LINE_ON, u"Thin line on", FEAT_THIN_LINE_ENHANCEMENT),
    VALUE(VAL_BLACK_ENHANCE_ON, u"Black enhance on", FEAT_BLACK_ENHANCEMENT),
    VALUE(VAL_HALFTONES_PRINTER, u"Halftones printer", FEAT_MANAGE_HALFTONES),
    VALUE(VAL_HALFTONES_SOFTWARE, u"Halftones software", FEAT_MANAGE_HALFTONES),
    VALUE(VAL_EDGE_ENHANCE_OFF, u"Edge enhance off", FEAT_EDGE_ENHANCEMENT),
    VALUE(VAL_EDGE_ENHANCE_LIGHT, u"Edge enhance light", FEAT_EDGE_ENHANCEMENT),
    VALUE(VAL_EDGE_ENHANCE_NORMAL, u"Edge enhance normal", FEAT_EDGE_ENHANCEMENT),
    VALUE(VAL_EDGE_ENHANCE_HEAVY, u"Edge enhance heavy", FEAT_EDGE_ENHANCEMENT),
    VALUE(VAL_START_SHEET_NONE, u"Start sheet none", FEAT_BANNER_SHEET),
    VALUE(VAL_START_SHEET_FULL, u"Start sheet full", FEAT_BANNER_SHEET),
    VALUE(VAL_MANUAL_FEED_ON, u"Manual feed on", FEAT_MANUAL_FEED),
    VALUE(VAL_MISMATCH_PROMPT_USER, u"Mismatch prompt user", FEAT_MEDIA_MISMATCH_POLICY),
    VALUE(VAL_MISMATCH_IGNORE_TYPE, u"Mismatch ignore type", FEAT_MEDIA_MISMATCH_POLICY),
    VALUE(VAL_MISMATCH_NO_SCALE, u"Mismatch no scale", FEAT_SIZE_MISMATCH_ACTION),
    VALUE(VAL_MISMATCH_SCALE, u"Mismatch scale", FEAT_SIZE_MISMATCH_ACTION),
    VALUE(VAL_PRINT_SETTINGS_ON_PAGE_ON, u"Print settings on page on", FEAT_PRINT_SETTINGS_ON_PAGE),
    VALUE(VAL_SPOT_COLORS_PRINTER, u"Spot colors printer", FEAT_MANAGE_SPOT_COLORS),
    VALUE(VAL_PRINT_OPTIMIZATION_ON, u"Print optimization on", FEAT_PRINT_OPTIMIZATION),
    VALUE(VAL_PRINT_OPTIMIZATION_OFF, u"Print optimization off", FEAT_PRINT_OPTIMIZATION),
    VALUE(VAL_OBJECT_IMAGES, u"Object images", 0),
    VALUE(VAL_COLOR_SPACE_RGB, u"Color space RGB", 0),
    VALUE(VAL_COLOR_SPACE_CMYK, u"Color space CMYK", 0),
    VALUE(VAL_OUTPUT_SIZE_OVERRIDE, u"Output size override", FEAT_OUTPUT_SIZE_MODE),
    VALUE(VAL_PROOF_ONE_COPY_NORMAL, u"Proof one copy normal", FEAT_PROOF_ONE_COPY),
    VALUE(VAL_BINDING_EDGE_AUTOMATIC, u"Binding edge automatic", FEAT_BINDING_EDGE),
    VALUE(VAL_BINDING_EDGE_LONG, u"Binding edge long", FEAT_BINDING_EDGE),
    VALUE(VAL_BINDING_EDGE_SHORT, u"Binding edge short", FEAT_BINDING_EDGE),
    VALUE(VAL_GLOSS_NORMAL, u"Gloss normal", FEAT_GLOSS_LEVEL),
    VALUE(VAL_GLOSS_ENHANCED, u"Gloss enhanced", FEAT_GLOSS_LEVEL),
    VALUE(VAL_SECURE_PRINT_WITHOUT_PASSCODE, u"Secure print without passcode", FEAT_SECURE_PRINT_MODE),
    VALUE(VAL_OUTPUT_BIN_HCS_TOP, u"Output bin HCS top", FEAT_OUTPUT_BIN),
    VALUE(VAL_OUTPUT_BIN_HCS_STACKER, u"Output bin HCS stacker", FEAT_OUTPUT_BIN),
    VALUE(VAL_MEDIA_TYPE_USER_FIRST, u"Media type user first", FEAT_MEDIA_TYPE),
    VALUE(VAL_MEDIA_TYPE_USER_LAST, u"Media type user last", FEAT_MEDIA_TYPE),
    VALUE(VAL_STRING_ENCODING_UTF8, u"String encoding UTF-8", FEAT_TEXT_ENCODING),
    VALUE(VAL_CONTROLLER_FAMILY_CORVALEN_B, u"Controller family Corvalen B", 0),
    VALUE(VAL_PDL_ENCRYPTION_ALWAYS, u"PDL encryption always", FEAT_PDL_ENCRYPTION_DEVICE_MODE),
    VALUE(VAL_PDL_ENCRYPTION_BY_JOB, u"PDL encryption by job", FEAT_PDL_ENCRYPTION_DEVICE_MODE),
    VALUE(VAL_PDL_ENCRYPTION_JOB_ON, u"PDL encryption job on", FEAT_PDL_ENCRYPTION_JOB_CHOICE),
};

#undef FEATURE
#undef VALUE

template <typename Entry>
const Entry* FindByNumber(std::span<const Entry> table, int number)
{
    const auto found = std::lower_bound(table.begin(), table.end(), number,
                                        [](const Entry& entry, int n) { return entry.number < n; });
    return found != table.end() && found->number == number ? &*found : nullptr;
}

// Text to entry, built once on first use (thread-safe as a function-local static).
template <typename Entry>
class TextIndex {
public:
    TextIndex(std::span<const Entry> table, const char16_t* Entry::*member)
    {
        for (const Entry& entry : table) {
            index_.emplace(entry.*member, &entry);
        }
    }
    const Entry* Find(const CXString& text) const
    {
        const auto found = index_.find(text.str());
        return found == index_.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::u16string, const Entry*> index_;
};

}  // namespace

std::span<const DataModelNames::FeatureName> DataModelNames::GetFeatureNames()
{
    return kFeatures;
}

std::span<const DataModelNames::ValueName> DataModelNames::GetValueNames()
{
    return kValues;
}

const DataModelNames::FeatureName* DataModelNames::FindFeature(int number)
{
    return FindByNumber(GetFeatureNames(), number);
}

const DataModelNames::ValueName* DataModelNames::FindValue(int number)
{
    return FindByNumber(GetValueNames(), number);
}

const DataModelNames::FeatureName* DataModelNames::FindFeatureByKeyword(const CXString& keyword)
{
    static const TextIndex<FeatureName> index(GetFeatureNames(), &FeatureName::keyword);
    return index.Find(keyword);
}

const DataModelNames::FeatureName* DataModelNames::FindFeatureByEnumName(const CXString& name)
{
    static const TextIndex<FeatureName> index(GetFeatureNames(), &FeatureName::enumName);
    return index.Find(name);
}

const DataModelNames::ValueName* DataModelNames::FindValueByKeyword(const CXString& keyword)
{
    static const TextIndex<ValueName> index(GetValueNames(), &ValueName::keyword);
    return index.Find(keyword);
}

const DataModelNames::ValueName* DataModelNames::FindValueByEnumName(const CXString& name)
{
    static const TextIndex<ValueName> index(GetValueNames(), &ValueName::enumName);
    return index.Find(name);
}
