// The OID-attribute and PJL-comment generator of controller family 8431: the job's attributes as
// OID attribute lines, "%%OID_ATT_..." in the PostScript header or "@PJL COMMENT OID_ATT_..." in the
// PJL header for the products that read them there, and the page-device features as feature blocks
// of the set-up. The job-level steps are here; colour, output, finishing and media are in
// OidOutputCode.cpp.
#include "renps/insertion/OidSteps.h"

#include "renps/insertion/JobPaperSize.h"
#include "renps/insertion/OidValue.h"
#include "renps/insertion/PjlValue.h"
#include "renps/queue/InsertionQueue.h"

#include "devmode/XDevmode.h"
#include "jobsettings/JobAccounting.h"
#include "jobsettings/PageRotation.h"
#include "jobsettings/PrinterMargins.h"
#include "msdevmode/MsFeatureManager.h"
#include "passcodes/Passcodes.h"
#include "pdev/XOemPdev.h"
#include "renbase/JobIdentity.h"

#include "platform/PrintOem.h"
#include "platform/Random.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"
#include "t2util/UtcTime.h"
#include "t2util/ValueId.h"

#include <cmath>
#include <cstdint>

using namespace DataModelIds;

namespace {

// Also names the place in the failures thrown by the helper methods below, so a report points to
// the generator as a whole.
constexpr char16_t kGeneratorMethod[] = u"TPSInsertionCode::GenerateOidOrPjlCommentFeatures";
// Shorter passcodes the printers do not take.
constexpr std::size_t kShortestPasscode = 4;
constexpr std::int32_t kFirstGeneratedPasscode = 1000;
// A count and not an upper bound: the highest passcode is 1000 + 8999 = 9999.
constexpr std::int32_t kGeneratedPasscodes = 9000;

// A passcode of four digits, 1000 to 9999, each equally likely, from the system's secure generator.
CXString GeneratePasscode()
{
    // Draws past the last whole run of 9000 would favour the low numbers.
    constexpr std::uint32_t kLimit = UINT32_MAX - (UINT32_MAX % kGeneratedPasscodes + 1) % kGeneratedPasscodes;
    std::uint32_t draw = 0;
    do {
        // If the system cannot supply a random number the job fails here. Going on would hold it
        // under the predictable start value of draw.
        if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&draw), sizeof draw, BCRYPT_USE_SYSTEM_PREFERRED_RNG) !=
            STATUS_SUCCESS)
            T2_THROW(PrintJobFailure, kGeneratorMethod, u"the system gives no random number for the job's passcode");
    } while (draw >= kLimit);
    // The remainder runs from 0 to 8999, so the text has four digits, for example 1000 for 0 and
    // 3345 for 2345. That is just long enough for kShortestPasscode.
    return CXString::Formatted(u"%d", kFirstGeneratedPasscode + static_cast<std::int32_t>(draw % kGeneratedPasscodes));
}

// Paper sizes come in tenths of a millimetre, while PageSize needs points. An A4 sheet of 2100 by
// 2970 is about 595.28 by 841.89 points and gives "595" and "842".
CXString Points(std::int32_t tenthMillimetres)
{
    const double points = Dimension(tenthMillimetres, Dimension::TenthMillimeter).GetValue(Dimension::Point);
    return CXString::Formatted(u"%d", static_cast<int>(std::floor(points + 0.499999)));
}

}  // namespace

namespace oid {

// The common way into the queue for the steps written out in these files. Text that
// MakeInsertionFromText turns down is dropped silently, and the caller is not told.
void Queue(InsertionQueue& queue, const CXString& text, std::int32_t section, std::int32_t featureId)
{
    PdlInsertion record;
    if (TPSInsertionCode::MakeInsertionFromText(record, featureId, text, section, REPEAT_ONCE_PER_CHANGE, 0))
        queue.AddOrReplaceInsertion(record);
}

// For code that does not come from a table row; RowBlock does the same wrapping for rows.
void QueueBlock(InsertionQueue& queue, const CXString& featureKeyword, const CXString& optionKeyword,
                const CXString& code, std::int32_t section, std::int32_t featureId)
{
    Queue(queue, TPSInsertionCode::MakeFeatureBlock(featureKeyword, optionKeyword, code), section, featureId);
}

CXString RowBlock(const OptionTableRow& row)
{
    return TPSInsertionCode::MakeFeatureBlock(CXString(row.featureKeyword), CXString(row.optionKeyword),
                                              CXString(row.code));
}

// Searches from the top, so the first of two rows with the same value wins. The result points into
// the caller's table and is null when no row fits.
const OptionTableRow* FindRow(std::span<const OptionTableRow> rows, std::int32_t value)
{
    for (const OptionTableRow& row : rows) {
        if (row.valueId == value)
            return &row;
    }
    return nullptr;
}

// The fallback is a row index and is not checked, so the table must be longer than it. Resolution,
// for instance, passes 1 and needs two rows, while duplex passes 0.
const OptionTableRow& RowOr(std::span<const OptionTableRow> rows, std::int32_t value, std::size_t fallback)
{
    const OptionTableRow* row = FindRow(rows, value);
    return row != nullptr ? *row : rows[fallback];
}

// The whole identifier must match; a shared beginning is not enough.
bool IsProduct(const CXString& productId, std::initializer_list<const char16_t*> ids)
{
    for (const char16_t* id : ids) {
        if (productId.Compare(id) == 0)
            return true;
    }
    return false;
}

// An empty command counts as none, so true means there is text to send. After false the text may
// have been overwritten with an empty one, so callers go to their own table and do not use it.
bool ProductCommand(TPSInsertionCode& code, std::int32_t featureId, std::int32_t valueId, CXString& text)
{
    ByteBuffer command;
    if (!code.GetProductPdlCommand(0, featureId, valueId, CXString(), kPdlPostScript, command))
        return false;
    text = command.getAsStringValueFromAnsiBuffer();
    return !text.IsEmpty();
}

// The attribute brings its own semicolon and line end. The prefix is a plain literal, so "%%"
// really is two percent signs here, while the format strings in this code need four to print two.
CXString OidLine(bool pjl, const CXString& attribute)
{
    return CXString(pjl ? u"@PJL COMMENT " : u"%%") + attribute;
}

// For values that do not come from fixed text, such as user and account names. The two forms end
// and quote a line differently, so each has its own filter.
CXString OidText(bool pjl, const CXString& value)
{
    return pjl ? SanitizePjlValue(value) : SanitizeOidValue(value);
}

// A PJL line means something to the printer only before PostScript starts, so it has to go to the
// start of the stream. A PostScript comment belongs in the document header.
std::int32_t OidLineSection(bool pjl)
{
    return pjl ? PSINJECT_BEGINSTREAM : PSINJECT_PSADOBE;
}

// Queues the user line in any case and at most one account line after it. In the mode for user and
// account ID, user u1 with account 7 gives "TLV_USERID,u1" and then "TLV_ACCTID,7".
void QueueAccountingValueLines(InsertionQueue& queue, bool pjl, int mode, int accountType, const CXString& userId,
                               const CXString& accountId)
{
    // In the PJL form the lines belong to the PJL header, before its language switch.
    const std::int32_t section = OidLineSection(pjl);
    Queue(queue,
          OidLine(pjl, CXString::Formatted(u"OID_ATT_ACCOUNTING_INFORMATION_AVP \"TLV_USERID,%s\";\r\n",
                                           OidText(pjl, userId))),
          section);
    // The mode is asked before the account type, so the combined mode gives TLV_ACCTID whatever
    // the type is. With another mode and a type that is neither general nor group the key stays
    // null and no account line follows.
    const char16_t* key = nullptr;
    if (mode == VAL_ACCOUNTING_USER_AND_ACCOUNT_ID)
        key = u"TLV_ACCTID";
    else if (accountType == VAL_ACCOUNT_TYPE_GENERAL)
        key = u"TLV_GENERALACCT";
    else if (accountType == VAL_ACCOUNT_TYPE_GROUP)
        key = u"TLV_GROUPACCT";
    if (key != nullptr)
        Queue(queue,
              OidLine(pjl, CXString::Formatted(u"OID_ATT_ACCOUNTING_INFORMATION_AVP \"%s,%s\";\r\n", CXString(key),
                                               OidText(pjl, accountId))),
              section);
}

// These lines exist only in the PostScript form; the generator reaches them through
// AddOidJobLines, which it does not call for PJL.
void QueueJobIdentityComments(InsertionQueue& queue, const CXString& owner, const CXString* domain,
                              const CXString& jobName)
{
    Queue(queue, CXString::Formatted(u"%%%%OID_ATT_JOB_OWNER \"%s\"\n", SanitizeOidValue(owner)),
          PSINJECT_BEGINSTREAM);
    // Null means that the domain line is not wanted. A domain that is present but empty still
    // gives a line, with nothing between the quotes.
    if (domain != nullptr)
        Queue(queue, CXString::Formatted(u"%%%%OID_ATT_JOB_OWNER_DOMAIN \"%s\"\n", SanitizeOidValue(*domain)),
              PSINJECT_BEGINSTREAM);
    Queue(queue, CXString::Formatted(u"%%%%OID_ATT_JOB_NAME \"%s\"\n", SanitizeOidValue(jobName)),
          PSINJECT_BEGINSTREAM);
}

// The passcode goes through XorScramblePasscode before it is written. The value filter comes last
// because the scrambled characters, not the original ones, stand between the quotes.
CXString JobPasswordComment(const CXString& passcode)
{
    return CXString::Formatted(u"%%%%OID_ATT_JOB_PASSWORD \"%s\";\n", SanitizeOidValue(XorScramblePasscode(passcode)));
}

// Returns the lines for one job type as a single text, so they stay together and in order. The
// password must be a complete line from JobPasswordComment or empty; for secure and private stored
// jobs the caller has already failed the job if it is empty.
CXString JobTypeComments(std::int32_t jobType, XDevmode& settings, const CXString& password,
                         const StoredJobComment& stored)
{
    // Shared by the secure and the private stored job. It is used as plain text and not as a
    // format, hence two percent signs and not four.
    constexpr char16_t kSecurePrintLine[] = u"%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_SECURE_PRINT;\n";
    CXString text;
    switch (jobType) {
        case VAL_JOB_TYPE_NORMAL:
            text = CXString(u"%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n");
            break;
        case VAL_JOB_TYPE_SECURE:
            text = CXString(kSecurePrintLine) + password;
            break;
        case VAL_JOB_TYPE_DELAYED: {
            UtcTime time(settings.GetDateTimeValueFromAttributeBytes(FEAT_PRINT_AFTER_TIME));
            // The time must be moved into the coming day before it is split into fields, as the
            // line carries the full date as well as the hour.
            time.EnsureTimeIsWithinOneDayAfterCurrentTime();
            const UtcTime::LocalTime at = time.GetTimeInCurrentTimeZone();
            // Written as fourteen digits in local time without separators: four for the year and
            // two each for month, day, hour, minute and second.
            text = CXString::Formatted(u"%%%%OID_ATT_JOB_PRINT_AFTER \"%04d%02d%02d%02d%02d%02d\";\n", at.year, at.month,
                                       at.day, at.hour, at.minute, at.second);
            break;
        }
        case VAL_JOB_TYPE_FAX:
            text = CXString(u"%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_FAX_SEND;\n");
            break;
        case VAL_JOB_TYPE_PROOF:
            text = CXString(u"%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PROOF_PRINT;\n");
            break;
        case VAL_JOB_TYPE_STORED:
            // Any other disposition adds no line; the name line below is written all the same.
            if (stored.disposition == VAL_DISPOSITION_SAVE)
                text += CXString(u"%%OID_ATT_SAVE_DISPOSITION OID_VAL_SAVE_DISPOSITION_SAVE_ONLY;\n");
            else if (stored.disposition == VAL_DISPOSITION_PRINT_AND_SAVE)
                text += CXString(u"%%OID_ATT_SAVE_DISPOSITION OID_VAL_SAVE_DISPOSITION_PRINT_SAVE;\n");
            // An empty location is left out entirely, so no empty path is sent.
            if (!stored.location.IsEmpty())
                text.AppendFormat(u"%%%%OID_ATT_SAVE_LOCATION \"%s\";\n", SanitizeOidValue(stored.location));
            text.AppendFormat(u"%%%%OID_ATT_SAVE_NAME \"%s\";\n", SanitizeOidValue(stored.name));
            // The caller sets privateJob only together with a password, so the secure-print line
            // does not appear here without the password line after it.
            if (stored.privateJob)
                text += CXString(kSecurePrintLine) + password;
            break;
        // An unlisted type gives an empty text.
        default:
            break;
    }
    return text;
}

}  // namespace oid

// Queues the job-level features and collects in the run state what the output step needs.
// AddOidOutputFeatures must therefore come last, after the orientation, the colour gate and the
// paper size are known. A held job without a usable passcode throws on the way and ends the
// generation.
void TPSInsertionCode::GenerateOidOrPjlCommentFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                                       MsFeatureManager& features, InsertionQueue& queue)
{
    Step(u"GenerateOidOrPjlCommentFeatures");
    using namespace oid;
    ProductData& product = Product();
    const bool pjl = job_.pjlCommentForm;
    const CXString& productId = job_.productId;

    // Colour mode.
    if (!job_.colorDevice) {
        // PM71 takes a real PJL setting instead of an attribute line, whichever comment form the
        // job uses.
        const CXString line = productId.Compare(u"PM71") == 0
                                  ? CXString(u"@PJL SET COLORMODE=MONO\n")
                                  : OidLine(pjl, CXString(u"OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_BLACK_WHITE;\n"));
        Queue(queue, line, PSINJECT_BEGINSTREAM);
    }
    // Worked out once and used twice: for the colour model here and, through the run state, for
    // the output colour correction.
    const bool colorGate = HasAtCJobMarker(printer, settings.GetDevmode(), job_.jobName);
    if (job_.colorDevice) {
        // Colour needs both the setting and the gate. A job set to colour with the gate closed
        // still gets DeviceGray.
        if (job_.devmodeColorMode == VAL_COLOR_MODE_COLOR && colorGate)
            QueueBlock(queue, CXString(u"TVColorMode"), CXString(u"Color"),
                       CXString(u"1 dict dup/ProcessColorModel/DeviceCMYK put setpagedevice"));
        else
            QueueBlock(queue, CXString(u"TVColorMode"), CXString(u"Black"),
                       CXString(u"1 dict dup/ProcessColorModel/DeviceGray put setpagedevice"));
    }

    // Both branches end in FailHeldJobWithoutPassword, so the passcode rule holds in either form.
    if (pjl)
        RequireUsableHeldJobPasscode(pdev, settings);
    else
        AddOidJobLines(printer, pdev, settings, features, queue);

    // Grayscale graphics.
    if (!pjl) {
        const std::int32_t grayscale = settings.GetOptionValueFromAttributeBytes(FEAT_PROCESS_GRAYSCALE_GRAPHICS);
        // Only an explicit on or off is written; any other value leaves the choice to the printer.
        if (grayscale == VAL_GRAYSCALE_GRAPHICS_OFF || grayscale == VAL_GRAYSCALE_GRAPHICS_ON)
            Queue(queue, CXString(FindOidTextRow(OptionTables::kGrayscaleGraphicsRows, grayscale)),
                  PSINJECT_BEGINSTREAM);
    }

    // Orientation.
    const int orientation = GetEffectiveOrientation(settings, features);
    // Anything that is not portrait is treated as landscape below.
    const bool portrait = orientation == VAL_ORIENTATION_PORTRAIT;
    // PM71 reads the orientation from userdict, PM14 is told nothing here, and the other products
    // get an attribute line.
    if (productId.Compare(u"PM71") == 0) {
        Queue(queue,
              CXString(u"\nfeaturebegin{\r\n%%BeginFeature: *Orientation \n  userdict /SECPaperOrientation (") +
                  CXString(portrait ? u"Portrait" : u"Landscape") +
                  CXString(u") put \n%%EndFeature\r\n}featurecleanup\n"),
              PSINJECT_BEGINSETUP);
    } else if (productId.Compare(u"PM14") != 0) {
        // The landscape line has two branches because its PJL form has no closing semicolon.
        CXString line;
        if (portrait)
            line = OidLine(pjl, CXString(u"OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_PORTRAIT;\n"));
        else if (pjl)
            line = OidLine(pjl, CXString(u"OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_LANDSCAPE\n"));
        else
            line = OidLine(pjl, CXString(u"OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_LANDSCAPE;\n"));
        Queue(queue, line, PSINJECT_BEGINSTREAM);
    }
    // Recorded only while the page count is 1, so later pages do not overwrite the orientation of
    // the first.
    if (pdev.GetPageCount() == 1)
        pdev.SetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, orientation);

    // Toner saver.
    if (!job_.foreignApi)
        Queue(queue,
              CXString::Formatted(
                  u"featurebegin{\r\n%%%%BeginFeature: *Lightness - Toner Saver\n (<<) cvx exec /PostRenderingEnhance "
                  u"true  /PostRenderingEnhanceDetails (<<) cvx exec /Type 33  /DensityControl %d /TonerSaver %d (>>) "
                  u"cvx exec (>>) cvx exec setpagedevice\r\n%%%%EndFeature\r\n}featurecleanup",
                  settings.GetIntegerValueFromAttributeBytes(FEAT_BRIGHTNESS),
                  settings.GetOptionValueFromAttributeBytes(FEAT_DRAFT_MODE) == VAL_DRAFT_MODE_ON ? 1 : 0),
              PSINJECT_BEGINSETUP);

    // Resolution: an unknown one is asked for as 600 dpi.
    Queue(queue,
          RowBlock(RowOr(OptionTables::kOidResolutionRows, features.GetMsOptionFeatureValue(FEAT_MS_RESOLUTION), 1)),
          PSINJECT_BEGINSETUP);

    // Print quality: the product's command, else on monochrome devices the printer's print mode.
    const std::int32_t quality = settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_QUALITY);
    CXString command;
    // The product's command is queued as it stands, without a feature block around it. A colour
    // device without such a command gets nothing about print quality.
    if (ProductCommand(*this, FEAT_PRINT_QUALITY, quality, command)) {
        Queue(queue, command, PSINJECT_BEGINSETUP);
    } else if (!job_.colorDevice) {
        // option and mode are set together in each case, so the test of option below is enough for
        // both. An unlisted quality leaves them null and queues nothing.
        const char16_t* option = nullptr;
        const char16_t* mode = nullptr;
        switch (quality) {
            case VAL_PRINT_QUALITY_ENHANCED:
                option = u"Enhanced";
                mode = u"X_Premium";
                break;
            case VAL_PRINT_QUALITY_STANDARD:
                option = u"Standard";
                mode = u"X_Standard";
                break;
            case VAL_PRINT_QUALITY_FAST_COLOR:
                option = u"Fast Color";
                mode = u"X_Draft";
                break;
            default:
                break;
        }
        if (option != nullptr)
            QueueBlock(queue, CXString(u"TVOutputMode "), CXString(option),
                       CXString(u"userdict begin /X_PrintMode /") + CXString(mode) + CXString(u" def end"));
    }

    // Page size.
    OidRunState run;
    PaperDatabaseRecord paper;
    bool custom = false;
    CXString sizeKeyword;
    CXString note;
    SelectJobPaperSize(printer, features, paper, custom, run.envelopePaper, sizeKeyword, note);
    // With fit-to-page the sheet in the printer can differ from the page the application drew. The
    // envelope flag must then follow the output paper, as it later decides the media type.
    if (IsFitToPageActive(printer, settings, &pdev))
        run.envelopePaper = ResolveJobPaperSizes(printer, settings).outputPaper.kind == PAGE_SIZE_TYPE_ENVELOPE;
    // The run state keeps tenths of a millimetre for the page turn, while the PageSize code needs
    // the values in points.
    run.width = paper.width;
    run.length = paper.length;
    const CXString width = Points(paper.width);
    const CXString length = Points(paper.length);
    const bool pm71 = productId.Compare(u"PM71") == 0;
    // Four forms result from custom or listed size and PM71 or not. PM71 gets plain dictionary
    // brackets; the other products' listed sizes run the brackets from executable strings, and
    // their custom sizes build the dictionary step by step.
    CXString pageSize;
    // In PM71's custom form the three pops remove "0 0 1" and leave width and height. When "5 -2
    // roll" runs, the stack holds width, height, the dictionary mark, /PageSize and the array
    // mark. The roll brings width and height to the top, inside the array, so the bracket closes
    // it as [width height].
    if (!custom && pm71)
        pageSize = MakeFeatureBlock(
            CXString(u"PageSize"), sizeKeyword,
            CXString::Formatted(u"%s\n\t<</PageSize [%s %s] /ImagingBBox null>> setpagedevice", note, width, length));
    else if (!custom)
        pageSize = MakeFeatureBlock(
            CXString(u"PageSize"), sizeKeyword,
            CXString::Formatted(u"%s\n\t(<<) cvx exec /PageSize [%s %s] /ImagingBBox null (>>) cvx exec setpagedevice",
                                note, width, length));
    else if (pm71)
        pageSize = MakeFeatureBlock(
            CXString(u"CustomPageSize"), CXString(),
            CXString::Formatted(u"\t %s  %s  0 0 1 \n\t pop pop pop \n\t <</PageSize [ 5 -2 roll ] /Policies << "
                                u"/PageSize 7 >> /ImagingBBox null >> setpagedevice",
                                width, length));
    else
        pageSize = MakeFeatureBlock(
            CXString(u"CustomPageSize"), CXString(u"Custom"),
            CXString::Formatted(u"%s %s \n    2 dict begin\n               2 array astore\n               /PageSize "
                                u"exch def\n               /ImagingBBox null def\n               currentdict\n       "
                                u"end\n       setpagedevice\n",
                                width, length));
    Queue(queue, pageSize, FeatureCodePoint, FEAT_MS_INTERNAL_PAPER_SIZE);

    // Duplex.
    Queue(queue,
          RowBlock(RowOr(OptionTables::kOidDuplexRows, features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED),
                         0)),
          FeatureCodePoint, FEAT_MS_INTERNAL_SIDES_IMAGED);

    // Size-mismatch policy.
    if (settings.GetOptionValueFromAttributeBytes(FEAT_MEDIA_MISMATCH_POLICY) == VAL_MISMATCH_PROMPT_USER) {
        // With the prompt chosen the size-mismatch action is not looked at.
        QueueBlock(queue, CXString(u"size mismatch policy"), CXString(u"prompt user"),
                   CXString(u"        << /DeferredMediaSelection true >> setpagedevice\n"));
    } else {
        // No scaling sends policy 5 and scaling sends 3, both with deferred selection off. For
        // another action nothing is queued.
        const std::int32_t action = settings.GetOptionValueFromAttributeBytes(FEAT_SIZE_MISMATCH_ACTION);
        if (action == VAL_MISMATCH_NO_SCALE || action == VAL_MISMATCH_SCALE)
            QueueBlock(queue, CXString(u"size mismatch policy"), CXString(u"crop"),
                       CXString::Formatted(u"        << /DeferredMediaSelection false /Policies <</PageSize %d>> >> "
                                           u"setpagedevice\n",
                                           action == VAL_MISMATCH_NO_SCALE ? 5 : 3));
    }

    // Copies.
    const int copies = GetPrinterCopyCount(pdev, features);
    // A single copy needs no code. The code expects the count on the stack: with 3 copies, "4 -1
    // roll" lifts the 3 above the two dictionary references and the key, ready for put. Language
    // level 1 has no setpagedevice, so there the count goes into #copies.
    if (copies > 1)
        Queue(queue,
              MakeNonPpdFeatureBlock(CXString(u"NumCopies"), CXString::Formatted(u"%d", copies),
                                     CXString(u"/languagelevel where {pop languagelevel}{1} ifelse\n2 ge { 1 dict dup "
                                              u"/NumCopies 4 -1 roll put setpagedevice }{ userdict /#copies 3 -1 roll "
                                              u"put } ifelse")),
              PSINJECT_BEGINSETUP);

    // Collation: proofs and booklets are always collated.
    std::int32_t collation = GetCollationValue(pdev, features);
    // This comes after GetCollationValue because it has to override the answer for these jobs.
    if (job_.jobType == VAL_JOB_TYPE_PROOF || settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET))
        collation = VAL_COLLATED;
    Queue(queue, RowBlock(RowOr(OptionTables::kOidCollateRows, collation, 0)), PSINJECT_BEGINSETUP);

    // Input slot.
    {
        AttributeBytesIndexedList media;
        settings.GetDocPropAttributeBytesIndexedList().GetCollection(FEAT_MEDIA, media);
        // The first case that fits decides: the two product exceptions, then the product's own
        // command, then the table with row 0 for an unknown tray. A slot block is built in each
        // case.
        CXString slot;
        if (productId.Compare(u"PM68") == 0 && job_.tray == VAL_TRAY_BYPASS)
            slot = MakeFeatureBlock(CXString(u"Manual Feed"), CXString(u"off"),
                                    CXString(u" <</ManualFeed false /MediaPosition 2>> setpagedevice"));
        else if (productId.Compare(u"PM67") == 0 && job_.tray == VAL_TRAY_1 &&
                 media.GetOptionValue(FEAT_MANUAL_FEED) == VAL_MANUAL_FEED_ON)
            slot = MakeFeatureBlock(CXString(u"Manual Feed"), CXString(u"on"),
                                    CXString(u" <</ManualFeed true>> setpagedevice"));
        else if (ProductCommand(*this, FEAT_INPUT_TRAY, job_.tray, command))
            slot = MakeFeatureBlock(CXString(u"TlvInputSlot"), ValueId(job_.tray).GetValueName(), command);
        else
            slot = RowBlock(RowOr(OptionTables::kOidTlvInputSlotRows, job_.tray, 0));
        Queue(queue, slot, FeatureCodePoint, FEAT_INPUT_TRAY);
    }

    // Called for both comment forms; the method picks the form and the section itself.
    AddOidAccountingLines(printer, product, pdev, settings, queue);

    // Width, length and the envelope flag were filled in at the page-size step, so the run state
    // is complete once these two are set.
    run.orientation = orientation;
    run.colorGate = colorGate;
    AddOidOutputFeatures(printer, pdev, settings, features, queue, run);
}

// Writes the job's lines for the PostScript form: identity, type with password, and start sheet.
// The passcode is settled and checked before the type lines are built, so a secure-print line is
// not queued without its password line.
void TPSInsertionCode::AddOidJobLines(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                      InsertionQueue& queue)
{
    using namespace oid;
    CXString domain;
    // For the five listed products the property is not even asked for, and the null pointer below
    // leaves the domain line out.
    const bool hasDomain = !IsProduct(job_.productId, {u"PM13", u"PM17", u"PM51", u"PM69", u"PM70"}) &&
                           pdev.GetTextProperty(PDEVPROP_JOB_OWNER_DOMAIN, domain);
    QueueJobIdentityComments(queue, job_.userName, hasDomain ? &domain : nullptr, job_.jobName);

    CXString passcode;
    const bool hasPasscode = GetJobPasscode(pdev, settings, passcode);
    TakePrinterSecurePrintRequest(printer);
    // This product's printers hold a secure job without a passcode of the user's under one the driver
    // draws.
    bool generated = false;
    if (job_.productId.Compare(u"PM51") == 0 && job_.jobType == VAL_JOB_TYPE_SECURE) {
        // A setting that is absent must not count as "without passcode", so the found flag is
        // tested together with the value.
        bool found = false;
        if (settings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_MODE, &found) ==
                VAL_SECURE_PRINT_WITHOUT_PASSCODE &&
            found) {
            // Replaces whatever GetJobPasscode delivered, even a usable passcode, since the
            // setting says the user gives none.
            passcode = GeneratePasscode();
            generated = true;
        }
    }
    // Empty means that there is no usable passcode. A user's passcode of three characters is
    // treated like a missing one.
    CXString password;
    if ((hasPasscode && passcode.GetLength() >= kShortestPasscode) || generated)
        password = JobPasswordComment(passcode);
    TurnOneCopyProofIntoNormal(pdev, settings, features);
    // Has to stand before the type lines are built and queued, as it throws for a held job that
    // has no password line.
    FailHeldJobWithoutPassword(settings, password.IsEmpty());

    // Filled only for a stored job; the other job types do not read it.
    StoredJobComment stored;
    if (job_.jobType == VAL_JOB_TYPE_STORED) {
        AttributeBytesIndexedList savedJob;
        AttributeBytesIndexedList saved;
        settings.GetCollectionFromAttributeBytes(FEAT_SAVED_JOB, savedJob);
        savedJob.GetCollectionByIndex(FEAT_SAVED_JOB_SETTINGS, 0, saved);
        stored.disposition = savedJob.GetOptionValue(FEAT_SAVE_DISPOSITION);
        saved.GetOptionValueOrNewId(FEAT_SAVE_LOCATION, &stored.location);
        // The name comes from the job's own data, while the location and the access come from the
        // first entry of the saved-job settings.
        stored.name = job_.savedJobName;
        stored.privateJob = saved.GetOptionValue(FEAT_SAVED_JOB_ACCESS) == VAL_SAVED_JOB_PRIVATE && !password.IsEmpty();
    }
    const CXString text = JobTypeComments(job_.jobType, settings, password, stored);
    Queue(queue, text, PSINJECT_BEGINSTREAM);

    // With a Windows separator page selected the value stays unspecified and the table is searched
    // for exactly that. Without one, an unspecified setting means that no start-sheet line is
    // written at all.
    std::int32_t startSheet = VAL_UNSPECIFIED;
    if (!IsWindowsSeparatorPageSelected(printer)) {
        startSheet = settings.GetOptionValueFromAttributeBytes(FEAT_BANNER_SHEET);
        if (startSheet == VAL_UNSPECIFIED)
            return;
    }
    Queue(queue, CXString(FindOidTextRow(OptionTables::kStartSheetCommentRows, startSheet)), PSINJECT_PSADOBE);
}

void TPSInsertionCode::RequireUsableHeldJobPasscode(XOemPdev& pdev, XDevmode& settings)
{
    // The PJL header has written the job's lines; a held job without a passcode it could send must
    // not go out.
    CXString passcode;
    // The same length rule as in AddOidJobLines, so the two forms refuse the same user passcodes.
    // The length is looked at only when a passcode was found.
    const bool usable = GetJobPasscode(pdev, settings, passcode) && passcode.GetLength() >= kShortestPasscode;
    FailHeldJobWithoutPassword(settings, !usable);
}

void TPSInsertionCode::FailHeldJobWithoutPassword(XDevmode& settings, bool noPassword)
{
    // Without its password line a secure job would print openly and a private stored job be kept
    // for anybody: the job fails with a report instead.
    if (!noPassword)
        return;
    // Job types other than secure and stored pass without a password, and so does a stored job
    // that is not private.
    if (job_.jobType == VAL_JOB_TYPE_SECURE)
        T2_THROW(PrintJobFailure, kGeneratorMethod,
                 u"a secure-print job has no passcode of at least four characters: it is not sent");
    if (job_.jobType == VAL_JOB_TYPE_STORED && SavedJobAccess(settings) == VAL_SAVED_JOB_PRIVATE)
        T2_THROW(PrintJobFailure, kGeneratorMethod,
                 u"a private stored job has no passcode of at least four characters: it is not sent");
}

// Writes the accounting either as one combined line or as separate value lines, depending on the
// product. A job without accounting data gets neither.
void TPSInsertionCode::AddOidAccountingLines(HANDLE printer, ProductData& product, XOemPdev& pdev,
                                             XDevmode& settings, InsertionQueue& queue)
{
    using namespace oid;
    int mode = VAL_UNSPECIFIED;
    CXString userId;
    CXString accountId;
    int accountType = VAL_UNSPECIFIED;
    CXString text;
    // GetJobAccountingData delivers these masked values and the text along with the rest; the
    // lines here are built from the IDs alone.
    ByteBuffer firstMasked;
    ByteBuffer secondMasked;
    if (!GetJobAccountingData(printer, &product, pdev, settings, mode, userId, accountId, accountType, text,
                              firstMasked, secondMasked))
        return;
    // Only these two modes are sent as attribute lines.
    if (mode != VAL_ACCOUNTING_THROUGH_PDEV && mode != VAL_ACCOUNTING_USER_AND_ACCOUNT_ID)
        return;
    const bool pjl = job_.pjlCommentForm;
    // These products take user and account in one line, joined by "|042": user u1 with account 7
    // gives "u1|0427". PM70 does so only in the mode for user and account ID and otherwise gets
    // the value lines.
    if (IsProduct(job_.productId, {u"PM13", u"PM15", u"PM16", u"PM69"}) ||
        (job_.productId.Compare(u"PM70") == 0 && mode == VAL_ACCOUNTING_USER_AND_ACCOUNT_ID)) {
        Queue(queue,
              CXString::Formatted(u"%%%%OID_ATT_ACCOUNTING_INFORMATION \"%s|042%s\";\r\n", SanitizeOidValue(userId),
                                  SanitizeOidValue(accountId)),
              PSINJECT_PSADOBE);
        // Stops before the value lines, so the accounting is not sent a second time in the other
        // form.
        return;
    }
    QueueAccountingValueLines(queue, pjl, mode, accountType, userId, accountId);
}
