// The PJL the job's header carries: the job start and end, the begin and end markers, the hold
// header in its two dialects and the job-attribute header in its two. Every outside value reaches a
// line through SanitizePjlValue; product-data command texts, the printer's own data, go as they are.
#include "renps/insertion/PjlJobAttributes.h"
#include "renps/insertion/PjlValue.h"
#include "renps/insertion/TPSInsertionCode.h"

#include "devmode/XDevmode.h"
#include "jobsettings/JobAccounting.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"
#include "passcodes/Passcodes.h"
#include "renps/queue/InsertionQueue.h"

#include "t2coms/CIPAddress.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataEncrypter.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Dimension.h"
#include "t2util/FeatureId.h"
#include "t2util/Number.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"
#include "t2util/UtcTime.h"
#include "t2util/ValueId.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

using namespace DataModelIds;

namespace {

// The Universal Exit Language sequence makes the printer leave the language it is in and read PJL
// again. The @PJL text that follows has to come straight after it, so this block is queued ahead
// of the other header lines.
constexpr char16_t kExit[] = u"\x1b%-12345X";
// The first exit ends PostScript so that EOJ is read as PJL; the second leaves the printer in a
// neutral state for whatever job comes next.
constexpr char16_t kEndOfJob[] = u"\x1b%-12345X@PJL EOJ\n\x1b%-12345X";
// After this line the printer reads PostScript and takes no more PJL until the next exit sequence,
// so it has to be the last header line sent.
constexpr char16_t kEnterPostScript[] = u"@PJL ENTER LANGUAGE = POSTSCRIPT\n";
// 65001 is the Windows number for UTF-8. AddJobAttrHeader compares the job's code page with it to
// choose the string code set line and the longer name limit.
constexpr std::uint32_t kUtf8CodePage = 65001;

// The PDL types of the product's commands: PJL lines and PostScript.
constexpr int kPdlPjl = 0;
constexpr int kPdlPostScript = 3;

// These three limits go to Cut before the text is cleaned and converted, so they count characters
// of the string and not the bytes that reach the printer.
constexpr int kSavedJobNameLength = 40;
constexpr int kShortJobNameLength = 24;
constexpr int kUtf8NameLength = 64;
// AddOidCommentHeader and AddLJobHeader treat a shorter passcode as if there were none: three
// characters give no password or hold-key line, four do. The other two headers do not apply this
// limit.
constexpr std::size_t kShortestPasscode = 4;

// The default form is for values that stand between quotes in a PJL line, where a quote or a line
// end in the text would break the line. A value written without quotes, such as the job mode in
// AddJobAttrHeader, asks for the alphanumeric form instead.
CXString Clean(const CXString& value)
{
    return SanitizePjlValue(value);
}

// Text at or under the limit comes back unchanged; with a limit of 24, a name of 30 characters
// keeps its first 24. The length is cast so that the comparison is between signed numbers.
CXString Cut(const CXString& text, int length)
{
    return static_cast<int>(text.GetLength()) > length ? text.Left(length) : text;
}

// The line's format with the one "%s" replaced by the value; the rest of the text as it is.
CXString ReplaceFirstPlaceholder(const CXString& format, const CXString& value)
{
    // Only the first placeholder is looked for, so a "%s" inside the inserted value or later in
    // the line stays as plain text. For "NAME=%s;" and "abc" the position is 5, and the tail is
    // taken from 7, which gives "NAME=abc;". Without a placeholder the line goes out without the
    // value.
    const int at = format.Find(CXString(u"%s"));
    if (at < 0)
        return format;
    return format.Left(at) + value + format.Mid(at + 2);
}

// The whole id has to match one of the listed ones; a common prefix is not enough.
bool IsProduct(const CXString& productId, std::initializer_list<const char16_t*> ids)
{
    for (const char16_t* id : ids) {
        if (productId.Compare(id) == 0)
            return true;
    }
    return false;
}

// The first item of the saved job's settings (FEAT_SAVED_JOB > FEAT_SAVED_JOB_SETTINGS); empty when
// the job has none.
AttributeBytesIndexedList SavedJobSettings(XDevmode& settings, AttributeBytesIndexedList* savedJob = nullptr)
{
    // Two levels are read here: the save disposition sits in the outer collection, while access,
    // location and mailbox number sit in the first settings item. Callers that need both pass
    // savedJob and get the outer one there.
    AttributeBytesIndexedList job;
    AttributeBytesIndexedList first;
    if (settings.GetCollectionFromAttributeBytes(FEAT_SAVED_JOB, job))
        job.GetCollectionByIndex(FEAT_SAVED_JOB_SETTINGS, 0, first);
    // This runs even when the job has no saved-job collection, so the caller's list is then
    // replaced by an empty one and keeps no old values.
    if (savedJob != nullptr)
        *savedJob = job;
    return first;
}

// The first value of a feature that holds one option or a list of them.
std::int32_t FirstOptionValue(const AttributeBytesIndexedList& list, FeatureEnum feature)
{
    // The stored type decides how the value is read: a list gives its item at index 0, a single
    // option gives itself. A missing feature or another type gives VAL_UNSPECIFIED, which callers
    // can handle as no choice made.
    const AttributeBytesValue* value = list.FindValue(feature);
    if (value == nullptr)
        return VAL_UNSPECIFIED;
    if (value->GetType() == AttributeBytesValue::Type::IndexedList)
        return list.GetOptionValueByIndex(feature, 0);
    if (value->GetType() == AttributeBytesValue::Type::Option ||
        value->GetType() == AttributeBytesValue::Type::NewValueId)
        return value->GetOptionValue();
    return VAL_UNSPECIFIED;
}

// Whether a feature that holds one option or a list of them has the value.
bool HasOptionValue(const AttributeBytesIndexedList& list, FeatureEnum feature, std::int32_t wanted)
{
    // Unlike FirstOptionValue, this looks through the whole list, so a staple option in second
    // place after another finishing option is still found. An empty list, a missing feature or
    // another value type gives false.
    const AttributeBytesValue* value = list.FindValue(feature);
    if (value == nullptr)
        return false;
    if (value->GetType() == AttributeBytesValue::Type::IndexedList) {
        for (std::size_t i = 0; i < list.GetIndexedCollectionCount(feature); ++i) {
            if (list.GetOptionValueByIndex(feature, i) == wanted)
                return true;
        }
        return false;
    }
    return (value->GetType() == AttributeBytesValue::Type::Option ||
            value->GetType() == AttributeBytesValue::Type::NewValueId) &&
           value->GetOptionValue() == wanted;
}

// The job's print-after time, moved into the day after now, in local time.
UtcTime::LocalTime PrintAfterTime(XDevmode& settings)
{
    // The shift into the coming day is made on the UTC value before the conversion, so the
    // calendar fields returned belong to the moved time. Both delayed-job headers format these
    // fields.
    UtcTime time(settings.GetDateTimeValueFromAttributeBytes(FEAT_PRINT_AFTER_TIME));
    time.EnsureTimeIsWithinOneDayAfterCurrentTime();
    return time.GetTimeInCurrentTimeZone();
}

// Accepts one to three decimal digits with a value up to 255. The length limit keeps the sum at
// 999 or less, so it cannot overflow; signs, spaces and empty parts are refused. "255" passes and
// "256" does not. On failure value may hold a partial number, so callers must look at the result
// first.
bool ParseAddressPart(const std::u16string& part, unsigned& value)
{
    if (part.empty() || part.size() > 3)
        return false;
    value = 0;
    for (char16_t c : part) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    return value <= 255;
}

}  // namespace

// Turns four dotted decimal parts into eight hexadecimal digits after the letter I, two digits a
// part: 10 becomes 0A and 200 becomes C8. Text that is not exactly four valid parts gives an empty
// string instead of a partial attribute.
CXString FormatHostAddressAttribute(const CXString& dottedAddress)
{
    const std::u16string& text = dottedAddress.str();
    CXString hex;
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find(u'.', start);
        const bool last = part == 3;
        // The first three parts must be followed by a dot and the fourth must not. Text with three
        // parts fails at the third, where no dot is found; text with five fails at the fourth,
        // where one still is.
        if (last != (dot == std::u16string::npos))
            return CXString();
        unsigned value = 0;
        if (!ParseAddressPart(text.substr(start, last ? std::u16string::npos : dot - start), value))
            return CXString();
        hex.AppendFormat(u"%02X", value);
        // After the last part dot is npos and this sum wraps to 0, which does no harm because the
        // loop ends there and start is not read again.
        start = dot + 1;
    }
    return CXString::Formatted(u"@PJL SET JOBATTR=\"@HOAD=I%s\"\n", hex);
}

// Builds the accounting lines from plain passwords, which are scrambled and encoded here, so
// callers must pass them unscrambled. The mode first decides which fields survive; then the user,
// user password and account lines are written, with empty values where a field was dropped. The
// account code and its password follow only in the two modes that use a code.
CXString FormatAccountingAttributes(const JobAccountingTexts& accounting, const CXString& userName)
{
    CXString userId = accounting.userId;
    CXString accountId = accounting.accountId;
    // An empty password stays empty and is not run through the scrambler, so the printer gets an
    // empty value and not the encoding of nothing.
    CXString userPassword =
        accounting.userPassword.IsEmpty() ? CXString() : XorScrambleAndEncodePasscode(accounting.userPassword);
    const CXString codePassword =
        accounting.codePassword.IsEmpty() ? CXString() : XorScrambleAndEncodePasscode(accounting.codePassword);
    switch (accounting.mode) {
        // A user-only job falls back to the job's user name when no id was entered, and drops the
        // account id so that an entry left from another mode is not sent.
        case VAL_ACCOUNTING_USER:
            if (userId.IsEmpty())
                userId = userName;
            accountId.Empty();
            break;
        case VAL_ACCOUNTING_ACCOUNT:
            userId = CXString(u"UnknownUser");
            userPassword.Empty();
            break;
        // Account-code mode carries no user or account: the result is "UnknownUser", an empty
        // @JOEP, an empty @DAID, and then the @ACID and @ACEP lines with the code and its
        // password.
        case VAL_ACCOUNTING_ACCOUNT_CODE:
            userId = CXString(u"UnknownUser");
            userPassword.Empty();
            accountId.Empty();
            break;
        // Both combined modes keep the user password and the account id; they differ only further
        // down, where the mode with a code also gets the two code lines.
        case VAL_ACCOUNTING_USER_AND_ACCOUNT:
        case VAL_ACCOUNTING_USER_ACCOUNT_AND_CODE:
            if (userId.IsEmpty())
                userId = userName;
            break;
        default:
            break;
    }
    CXString lines;
    lines.AppendFormat(u"@PJL SET JOBATTR=\"@JOAU=%s\"\n", Clean(userId));
    lines.AppendFormat(u"@PJL SET JOBATTR=\"@JOEP=%s\"\n", Clean(userPassword));
    lines.AppendFormat(u"@PJL SET JOBATTR=\"@DAID=%s\"\n", Clean(accountId));
    if (accounting.mode == VAL_ACCOUNTING_ACCOUNT_CODE || accounting.mode == VAL_ACCOUNTING_USER_ACCOUNT_AND_CODE) {
        lines.AppendFormat(u"@PJL SET JOBATTR=\"@ACID=%s\"\n", Clean(accounting.accountCode));
        lines.AppendFormat(u"@PJL SET JOBATTR=\"@ACEP=%s\"\n", Clean(codePassword));
    }
    return lines;
}

// The way into the queue for the header texts in these methods. A record is added only if
// MakeInsertionFromText can build it. Callers queue the lines for one insertion point in the order
// the printer has to read them, so moving a call can move a line past a language switch.
void TPSInsertionCode::QueueText(InsertionQueue& queue, const CXString& text, std::int32_t section,
                                 std::uint32_t codePage, std::int32_t featureId)
{
    PdlInsertion record;
    if (MakeInsertionFromText(record, featureId, text, section, REPEAT_ONCE_PER_CHANGE, codePage))
        queue.AddOrReplaceInsertion(record);
}

// Frames the job in PJL: exit sequence and JOB line at the start of the stream, end of job at its
// end. It also settles job_.savedJobName, which the hold headers read, so it has to run before
// them.
void TPSInsertionCode::WritePjlJobStart(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue& queue)
{
    Step(u"WritePjlJobStart");
    QueueText(queue, CXString(kExit), PSINJECT_BEGINSTREAM);
    CXString name;
    // Only a stored job with a saved name uses that name, cut to 40 characters for this line while
    // the job data keeps it in full. Other jobs, and stored ones without a saved name, use the
    // uncut job name.
    if (job_.jobType == VAL_JOB_TYPE_STORED && !job_.savedJobName.IsEmpty()) {
        name = Cut(job_.savedJobName, kSavedJobNameLength);
    } else {
        name = job_.jobName;
        // The generators that follow see the job name as the saved job's.
        job_.savedJobName = job_.jobName;
    }
    QueueText(queue, CXString::Formatted(u"@PJL JOB NAME = \"%s\"\n", Clean(name)), PSINJECT_BEGINSTREAM);
    // In the comment form more PJL lines are still to come, so the switch to PostScript is left
    // out here; WriteEndComment queues it after the end marker. Switching now would put those
    // lines into the PostScript interpreter.
    if (!job_.pjlCommentForm)
        QueueText(queue, CXString(kEnterPostScript), PSINJECT_BEGINSTREAM);
    QueueText(queue, CXString(kEndOfJob), PSINJECT_ENDSTREAM);
}

// The pjl flag has to agree with the one given to WriteEndComment, so that both markers are
// written in the same language.
void TPSInsertionCode::WriteBeginComment(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue& queue,
                                         bool pjl)
{
    Step(u"WriteBeginComment");
    // The PostScript marker brings its own "%!PS" line because it stands at the very start of the
    // stream, ahead of the driver's own PostScript header.
    QueueText(queue, CXString(pjl ? u"@PJL COMMENT TLVbegin\n" : u"%!PS\n%%TLVbegin\n"), PSINJECT_BEGINSTREAM);
}

// In PJL form the marker closes the PJL part, and the PostScript switch held back by
// WritePjlJobStart follows directly. In PostScript form the marker goes to the point just before
// the driver's "%!PS-Adobe" line, so blocks queued between the two markers stay inside them.
void TPSInsertionCode::WriteEndComment(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue& queue, bool pjl)
{
    Step(u"WriteEndComment");
    if (pjl) {
        QueueText(queue, CXString(u"@PJL COMMENT TLVend\n"), PSINJECT_BEGINSTREAM);
        QueueText(queue, CXString(kEnterPostScript), PSINJECT_BEGINSTREAM);
    } else {
        QueueText(queue, CXString(u"%%TLVend\n"), PSINJECT_PSADOBE);
    }
}

// Chooses one hold dialect for the job. foreignApi is tested first and wins when both flags are
// set; with neither flag no hold header is written.
void TPSInsertionCode::AddPjlHoldHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                        InsertionQueue& queue)
{
    Step(u"AddPjlHoldHeader");
    if (job_.foreignApi)
        AddHoldKeyHeader(printer, pdev, settings, features, queue);
    else if (job_.pjlCommentForm)
        AddOidCommentHeader(printer, pdev, settings, features, queue);
}

// Writes the hold header as SET lines: names first, then draft, quality and banner settings, then
// the hold block for the job type, and last the product's command for the sides. Settings without
// a recognised value add no line, which leaves the printer's own default in force.
void TPSInsertionCode::AddHoldKeyHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                        InsertionQueue& queue)
{
    const ProductData& product = Product();
    const CXString user = Clean(job_.userName);
    QueueText(queue, CXString::Formatted(u"@PJL COMMENT USERNAME= \"%s\"\n", user), PSINJECT_BEGINSTREAM);
    QueueText(queue, CXString::Formatted(u"@PJL SET USERNAME= \"%s\"\n", user), PSINJECT_BEGINSTREAM);

    // A stored job goes by its saved name in the JOBNAME line, while the DOCNAME line below
    // carries the job name, so the two can differ.
    const CXString name =
        Clean(job_.jobType == VAL_JOB_TYPE_STORED && !job_.savedJobName.IsEmpty() ? job_.savedJobName : job_.jobName);
    ByteBuffer command;
    // The product's line is a text with one "%s" for the name, never a format of its own.
    if (product.GetPDLCommand(FeatureId(FEAT_JOB_NAME).GetFeatureName(), CXString(), kPdlPjl, command, nullptr,
                              CXString(), true))
        QueueText(queue, ReplaceFirstPlaceholder(command.getAsStringValueFromAnsiBuffer(), name), PSINJECT_BEGINSTREAM);
    else
        QueueText(queue, CXString::Formatted(u"@PJL COMMENT JOBNAME= \"%s\"\n", name), PSINJECT_BEGINSTREAM);
    QueueText(queue, CXString::Formatted(u"@PJL COMMENT DOCNAME= \"%s\"\n", Clean(job_.jobName)), PSINJECT_BEGINSTREAM);

    switch (settings.GetOptionValueFromAttributeBytes(FEAT_DRAFT_MODE)) {
        case VAL_DRAFT_MODE_ON:
            QueueText(queue, CXString(u"@PJL SET ECONOMODE = ON\n"), PSINJECT_BEGINSTREAM);
            break;
        case VAL_DRAFT_MODE_OFF:
            QueueText(queue, CXString(u"@PJL SET ECONOMODE = OFF\n"), PSINJECT_BEGINSTREAM);
            break;
        default:
            break;
    }
    switch (settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_QUALITY)) {
        case VAL_PRINT_QUALITY_ENHANCED:
            QueueText(queue, CXString(u"@PJL SET RET = ENHANCE\n"), PSINJECT_BEGINSTREAM);
            break;
        case VAL_PRINT_QUALITY_STANDARD:
            QueueText(queue, CXString(u"@PJL SET RET = NORMAL\n"), PSINJECT_BEGINSTREAM);
            break;
        default:
            break;
    }
    // With a Windows separator page selected no banner line is written at all, neither ON nor OFF.
    if (!IsWindowsSeparatorPageSelected(printer)) {
        const std::int32_t banner = settings.GetOptionValueFromAttributeBytes(FEAT_BANNER_SHEET);
        if (banner == VAL_START_SHEET_NONE)
            QueueText(queue, CXString(u"@PJL SET BANNERSHEET = OFF\n"), PSINJECT_BEGINSTREAM);
        else if (banner == VAL_START_SHEET_FULL)
            QueueText(queue, CXString(u"@PJL SET BANNERSHEET = ON\n"), PSINJECT_BEGINSTREAM);
    }

    CXString passcode;
    GetJobPasscode(pdev, settings, passcode);
    // Collects the lines for the job type as one block, so they are queued together and cannot be
    // separated by other lines.
    CXString hold;
    switch (job_.jobType) {
        case VAL_JOB_TYPE_STORED: {
            AttributeBytesIndexedList savedJob;
            const AttributeBytesIndexedList saved = SavedJobSettings(settings, &savedJob);
            // The disposition is read from the outer saved-job collection and the access mode
            // below from its first settings item. Print-and-save gives PRINTMODE=PRINT; any other
            // disposition stores the job without printing it.
            hold = CXString(savedJob.GetOptionValue(FEAT_SAVE_DISPOSITION) == VAL_DISPOSITION_PRINT_AND_SAVE
                                ? u"@PJL SET HOLD=STORE\n@PJL SET USERBOXID=0\n@PJL SET PRINTMODE=PRINT\n"
                                : u"@PJL SET HOLD=STORE\n@PJL SET USERBOXID=0\n@PJL SET PRINTMODE=NONE\n");
            if (saved.GetOptionValue(FEAT_SAVED_JOB_ACCESS) == VAL_SAVED_JOB_PRIVATE) {
                hold += CXString(u"@PJL SET HOLDTYPE=PRIVATE\n");
                hold.AppendFormat(u"@PJL SET HOLDKEY= \"%s\"\n", Clean(passcode));
            } else {
                hold += CXString(u"@PJL SET HOLDTYPE=PUBLIC\n");
            }
            break;
        }
        case VAL_JOB_TYPE_PROOF:
            // The buffer still holds the result of the job-name lookup above, so it is emptied
            // before it is used again.
            command.clear();
            if (GetProductPdlCommand(0, FEAT_JOB_TYPE, VAL_JOB_TYPE_PROOF, CXString(), kPdlPostScript, command))
                hold = command.getAsStringValueFromAnsiBuffer();
            else
                hold = CXString(u"@PJL COMMENT PROOF PRINT\n@PJL SET HOLD=PROOF\n");
            // The quantity is added after either form of the proof lines, so a product's own
            // command must end with a line break and need not give a quantity itself.
            hold.AppendFormat(u"@PJL SET QTY= %d\n", GetPrinterCopyCount(pdev, features));
            break;
        case VAL_JOB_TYPE_SECURE:
            if (passcode.IsEmpty())
                break;
            command.clear();
            // The form of the key goes with the lines before it: after the product's own command
            // the passcode is sent as entered, after the built-in lines it is sent scrambled. Keep
            // each pair together when changing either branch.
            if (GetProductPdlCommand(0, FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE, CXString(), kPdlPostScript, command)) {
                hold = command.getAsStringValueFromAnsiBuffer();
                hold.AppendFormat(u"@PJL SET HOLDKEY= \"%s\"\n", Clean(passcode));
            } else {
                hold = CXString(u"@PJL COMMENT PRIVATE PRINT\n@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n");
                hold.AppendFormat(u"@PJL SET HOLDKEY= \"%s\"\n", Clean(XorScramblePasscode(passcode)));
            }
            break;
        case VAL_JOB_TYPE_NORMAL:
            hold = CXString(u"@PJL COMMENT NORMAL PRINT\n@PJL SET HOLD=OFF\n");
            break;
        default:
            break;
    }
    QueueText(queue, hold, PSINJECT_BEGINSTREAM);

    command.clear();
    // Written only when the product data has a PJL command for the chosen sides option; there is
    // no built-in line to fall back on.
    if (GetProductPdlCommand(0, FEAT_SIDES_IMAGED, settings.GetOptionValueFromAttributeBytes(FEAT_SIDES_IMAGED),
                             CXString(), kPdlPjl, command))
        QueueText(queue, command.getAsStringValueFromAnsiBuffer(), PSINJECT_BEGINSTREAM);
}

// Lets a setting of the printer turn the job into a secure one, whatever type it had before. It
// changes job_.jobType, so it must run before any code that chooses lines by job type.
void TPSInsertionCode::TakePrinterSecurePrintRequest(HANDLE printer)
{
    Printer device(printer);
    DeviceSettingsManager deviceSettings(device);
    bool found = false;
    // The call on the left fills found, and && evaluates from left to right, so found has to stay
    // the last operand. Testing it first would read the initial false.
    if (deviceSettings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_REQUEST, &found) ==
            VAL_SECURE_PRINT_REQUESTED &&
        found)
        job_.jobType = VAL_JOB_TYPE_SECURE;
}

// A proof job holds the remaining copies after the first, so with a single copy there is nothing
// left to hold. When the setting asks for it, a one-copy proof becomes a normal job; with two
// copies it stays a proof. Like the secure request, this changes job_.jobType and has to come
// before the type is read.
void TPSInsertionCode::TurnOneCopyProofIntoNormal(XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features)
{
    if (job_.jobType == VAL_JOB_TYPE_PROOF &&
        settings.GetOptionValueFromAttributeBytes(FEAT_PROOF_ONE_COPY) == VAL_PROOF_ONE_COPY_NORMAL &&
        GetJobCopyCount(pdev, features) == 1)
        job_.jobType = VAL_JOB_TYPE_NORMAL;
}

// Writes the hold header as PJL comments made of OID attribute names and values: owner and name,
// then the block for the job type, then the start sheet. The type may change in the first step, so
// the switch below sees the corrected one.
void TPSInsertionCode::AddOidCommentHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                           MsFeatureManager& features, InsertionQueue& queue)
{
    TurnOneCopyProofIntoNormal(pdev, settings, features);
    QueueText(queue, CXString::Formatted(u"@PJL COMMENT OID_ATT_JOB_OWNER \"%s\"\n", Clean(job_.userName)),
              PSINJECT_BEGINSTREAM);
    QueueText(queue, CXString::Formatted(u"@PJL COMMENT OID_ATT_JOB_NAME \"%s\"\n", Clean(job_.jobName)),
              PSINJECT_BEGINSTREAM);

    CXString passcode;
    CXString password;
    // The password line is prepared once, scrambled, and used by both the secure case and the
    // private stored case. It stays empty when there is no passcode or it has fewer than four
    // characters.
    if (GetJobPasscode(pdev, settings, passcode) && passcode.GetLength() >= kShortestPasscode)
        password =
            CXString::Formatted(u"@PJL COMMENT OID_ATT_JOB_PASSWORD \"%s\";\n", Clean(XorScramblePasscode(passcode)));
    const bool hasPassword = !password.IsEmpty();
    constexpr char16_t kSecureJobType[] = u"@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_SECURE_PRINT;\n";

    CXString text;
    switch (job_.jobType) {
        case VAL_JOB_TYPE_NORMAL:
            text = CXString(u"@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n");
            break;
        case VAL_JOB_TYPE_SECURE:
            if (hasPassword)
                text = CXString(kSecureJobType) + password;
            break;
        case VAL_JOB_TYPE_DELAYED: {
            const UtcTime::LocalTime at = PrintAfterTime(settings);
            // Zero padding gives each field a fixed width, four digits for the year and two for
            // each of the other five, so the value is always 14 digits without separators.
            text = CXString::Formatted(u"@PJL COMMENT OID_ATT_JOB_PRINT_AFTER \"%04d%02d%02d%02d%02d%02d\";\n", at.year,
                                       at.month, at.day, at.hour, at.minute, at.second);
            break;
        }
        case VAL_JOB_TYPE_FAX:
            text = CXString(u"@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_FAX_SEND;\n");
            break;
        case VAL_JOB_TYPE_PROOF:
            text = CXString(u"@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PROOF_PRINT;\n");
            break;
        case VAL_JOB_TYPE_STORED: {
            AttributeBytesIndexedList savedJob;
            const AttributeBytesIndexedList saved = SavedJobSettings(settings, &savedJob);
            // Each known disposition has its own line; an unset or unknown one adds nothing. The
            // save name below is written in every case and falls back to the job name.
            const std::int32_t disposition = savedJob.GetOptionValue(FEAT_SAVE_DISPOSITION);
            if (disposition == VAL_DISPOSITION_SAVE)
                text += CXString(u"@PJL COMMENT OID_ATT_SAVE_DISPOSITION OID_VAL_SAVE_DISPOSITION_SAVE_ONLY;\n");
            else if (disposition == VAL_DISPOSITION_PRINT_AND_SAVE)
                text += CXString(u"@PJL COMMENT OID_ATT_SAVE_DISPOSITION OID_VAL_SAVE_DISPOSITION_PRINT_SAVE;\n");
            bool found = false;
            const CXString location = saved.GetNewValueId(FEAT_SAVE_LOCATION, &found);
            if (found && !location.IsEmpty())
                text.AppendFormat(u"@PJL COMMENT OID_ATT_SAVE_LOCATION \"%s\";\n", Clean(location));
            text.AppendFormat(u"@PJL COMMENT OID_ATT_SAVE_NAME \"%s\";\n",
                              Clean(job_.savedJobName.IsEmpty() ? job_.jobName : job_.savedJobName));
            // A private stored job gets the secure type line and the password together or not at
            // all, because the type line has no use without the key.
            if (saved.GetOptionValue(FEAT_SAVED_JOB_ACCESS) == VAL_SAVED_JOB_PRIVATE && hasPassword)
                text += CXString(kSecureJobType) + password;
            break;
        }
        default:
            break;
    }
    QueueText(queue, text, PSINJECT_BEGINSTREAM);

    // Separates two cases. With a Windows separator page the value stays unspecified but the line
    // is still written, which gives the row for no start sheet. Without one the job's setting is
    // used, and an unspecified setting writes no line.
    std::int32_t startSheet = VAL_UNSPECIFIED;
    bool startSheetLine = true;
    if (!IsWindowsSeparatorPageSelected(printer)) {
        startSheet = settings.GetOptionValueFromAttributeBytes(FEAT_BANNER_SHEET);
        startSheetLine = startSheet != VAL_UNSPECIFIED;
    }
    // An unknown start-sheet value takes the table's first row (none).
    if (startSheetLine)
        QueueText(queue, CXString(FindOidTextRow(OptionTables::kStartSheetPjlRows, startSheet)), PSINJECT_BEGINSTREAM);
}

// Writes the whole job-attribute header: it settles the job type, sends the exit sequence, lets
// one of the two dialects add its lines, then switches to PostScript and queues the end of job.
// The lines at PjlProloguePoint must come out ahead of those at PSINJECT_BEGINSTREAM, since the
// switch sits at the latter.
void TPSInsertionCode::AddJobAttrPjlHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                           MsFeatureManager& features, InsertionQueue& queue)
{
    Step(u"AddJobAttrPjlHeader");
    TakePrinterSecurePrintRequest(printer);
    // Comes after the printer's secure request on purpose of order: a proof job that the printer
    // has turned into a secure one is no longer a proof here and stays secure.
    TurnOneCopyProofIntoNormal(pdev, settings, features);
    const bool separatorPage = IsWindowsSeparatorPageSelected(printer);
    // The separator page's own job ends before this job's header begins.
    if (IsProduct(job_.productId, {u"PM59", u"PM58", u"PM57"}) && separatorPage)
        QueueText(queue, CXString(u"\x1b%-12345X@PJL EOJ\r\n"), PjlProloguePoint);
    QueueText(queue, CXString(kExit), PjlProloguePoint);

    if (job_.productId.Compare(u"PM56") == 0)
        AddLJobHeader(printer, pdev, settings, features, queue);
    else
        AddJobAttrHeader(printer, pdev, settings, features, queue, separatorPage);

    // A fax job gets no switch to PostScript from this method, so PJL is still the language in
    // force after the header. The end of job below is queued for fax jobs too.
    if (job_.jobType != VAL_JOB_TYPE_FAX)
        QueueText(queue, CXString(u"@PJL ENTER LANGUAGE=POSTSCRIPT\n"), PSINJECT_BEGINSTREAM);
    QueueText(queue, CXString(u"\x1b%-12345X@PJL EOJ\n"), PSINJECT_ENDSTREAM);
}

// Writes the dialect used for one product id. Job identity and colour model go to the prologue
// point; hold, density, offset and staple lines go to the start of the stream, where the caller's
// PostScript switch is queued after them.
void TPSInsertionCode::AddLJobHeader(HANDLE, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                     InsertionQueue& queue)
{
    QueueText(queue, CXString(u"@PJL JOB\n"), PjlProloguePoint);
    CXString host;
    pdev.GetTextProperty(PDEVPROP_HOST_NAME, host);
    // The info line needs both user and host, so it is dropped when the host name is empty; the
    // user name still has its own line below.
    if (!host.IsEmpty())
        QueueText(
            queue,
            CXString::Formatted(u"@PJL LJOBINFO USERID = \"%s\" HOSTID = \"%s\"\n", Clean(job_.userName), Clean(host)),
            PjlProloguePoint);
    if (!job_.userName.IsEmpty())
        QueueText(queue, CXString::Formatted(u"@PJL SET USERNAME=\"%s\"\n", Clean(job_.userName)), PjlProloguePoint);
    QueueText(queue, CXString(u"@PJL SET LBLANKPAGES=PRINT\n"), PjlProloguePoint);
    if (!job_.jobName.IsEmpty())
        QueueText(queue,
                  CXString::Formatted(u"@PJL SET JOBNAME=\"%s\"\n", Clean(Cut(job_.jobName, kShortJobNameLength))),
                  PjlProloguePoint);
    QueueText(queue, CXString(job_.colorDevice ? u"@PJL SET LCOLORMODEL=COLOR\n" : u"@PJL SET LCOLORMODEL=BLACK\n"),
              PjlProloguePoint);

    CXString passcode;
    CXString holdKey;
    // This dialect sends the passcode unscrambled in HOLDKEY. Without a usable passcode holdKey
    // stays empty, and the secure branch below tests for that.
    if (GetJobPasscode(pdev, settings, passcode) && passcode.GetLength() >= kShortestPasscode)
        holdKey = CXString::Formatted(u"@PJL SET HOLDKEY= \"%s\"\n", Clean(passcode));
    const CXString quantity = CXString::Formatted(u"@PJL SET QTY= %d\n", GetPrinterCopyCount(pdev, features));
    // Secure and proof jobs share the quantity line, but only the secure one adds the key. Other
    // job types get no hold lines here.
    if (job_.jobType == VAL_JOB_TYPE_SECURE && !holdKey.IsEmpty())
        QueueText(queue,
                  CXString(u"@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL LDUPLICATEHELDJOBS=DELETE\n") +
                      quantity + holdKey,
                  PSINJECT_BEGINSTREAM);
    else if (job_.jobType == VAL_JOB_TYPE_PROOF)
        QueueText(queue, CXString(u"@PJL SET HOLD=PROOF\n@PJL LDUPLICATEHELDJOBS=DELETE\n") + quantity,
                  PSINJECT_BEGINSTREAM);

    if (settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_QUALITY) == VAL_PRINT_QUALITY_ENHANCED)
        QueueText(queue, CXString(u"@PJL SET DENSITY=3\n@PJL SET ECONOMODE=OFF\n"), PSINJECT_BEGINSTREAM);

    // Offset and finishing may be stored as one option or as a list, so they are read through the
    // two helpers and not with a plain option lookup.
    AttributeBytesIndexedList& docProp = settings.GetDocPropAttributeBytesIndexedList();
    const std::int32_t offset = FirstOptionValue(docProp, FEAT_OFFSET_STACKING);
    if (offset == VAL_JOB_OFFSET_NONE)
        QueueText(queue, CXString(u"@PJL SET JOBOFFSET=OFF\n"), PSINJECT_BEGINSTREAM);
    else if (offset == VAL_JOB_OFFSET_SET)
        QueueText(queue, CXString(u"@PJL SET JOBOFFSET=BETWEENCOPIES\n"), PSINJECT_BEGINSTREAM);

    // The job must ask for this staple position and the copy and collation check must allow it.
    // The line is written either way, so OFF also overrides a staple default set at the printer.
    const bool staple = HasOptionValue(docProp, FEAT_FINISHING, VAL_STAPLE_SINGLE_PORTRAIT) &&
                        AllowsCollatedStaple(pdev, features, VAL_STAPLE_SINGLE_PORTRAIT);
    QueueText(queue, CXString(staple ? u"@PJL SET LSTAPLE = ON\n" : u"@PJL SET LSTAPLE = OFF\n"), PSINJECT_BEGINSTREAM);
}

// Writes the dialect built on JOBATTR lines. The block with the JOB MODE line goes first, followed
// by host, user, job name, start sheet, accounting and finishing attributes. Lines carrying
// outside text are mostly queued with the job's code page, while fixed ASCII lines need none.
void TPSInsertionCode::AddJobAttrHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager&,
                                        InsertionQueue& queue, bool separatorPage)
{
    const std::uint32_t codePage = job_.codePage;
    const bool utf8 = codePage == kUtf8CodePage;
    const CXString modePrinter(u"@PJL JOB MODE=PRINTER\n");
    const CXString modeFax(u"@PJL JOB MODE=DIRECTFAX\n");
    const CXString holdStore(u"@PJL SET HOLD=STORE\n");
    const CXString holdProof(u"@PJL SET HOLD=PROOF\n");
    const CXString holdBox(u"@PJL SET HOLD=BOXSTORE\n");
    const CXString user = CXString::Formatted(u"@PJL SET USERNAME=\"%s\"\n", Clean(job_.userName));
    const CXString name = CXString::Formatted(u"@PJL SET JOBNAME=\"%s\"\n",
                                              Clean(job_.savedJobName.IsEmpty() ? job_.jobName : job_.savedJobName));
    CXString holdKey;
    CXString boxKey;
    CXString passcode;
    // Both keys carry the same scrambled and encoded passcode under different PJL names, one for
    // held jobs and one for mailboxes. With no passcode they stay empty, so adding them to a block
    // adds nothing.
    if (GetJobPasscode(pdev, settings, passcode)) {
        const CXString scrambled = Clean(XorScrambleAndEncodePasscode(passcode));
        holdKey = CXString::Formatted(u"@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDENCRYPTKEY=\"%s\"\n", scrambled);
        boxKey = CXString::Formatted(u"@PJL SET HOLDTYPE=PRIVATE\n@PJL SET BOXENCRYPTKEY=\"%s\"\n", scrambled);
    }

    CXString text;
    switch (job_.jobType) {
        case VAL_JOB_TYPE_PROOF:
            text = modePrinter + holdProof + user + name;
            break;
        case VAL_JOB_TYPE_MAILBOX: {
            // A mailbox job is sent as one single-sided copy with fixed values, whatever the job's
            // own copy and duplex settings say.
            text = modePrinter + CXString(u"@PJL SET COPIES=1\n@PJL SET QTY=1\n@PJL SET DUPLEX=OFF\n") +
                   CXString(u"@PJL SET JOBATTR=\"@SPSE=OFF\"\n") + holdBox;
            bool found = false;
            const std::int32_t box = SavedJobSettings(settings).GetIntegerValue(FEAT_MAILBOX_NUMBER, &found);
            if (found)
                text.AppendFormat(u"@PJL SET BOXNUMBER=%d\n", box);
            text += name;
            // The box key is sent only when the mailbox is marked as having a passcode and one was
            // actually obtained; the flag alone would produce no key line.
            if (settings.GetBooleanValueFromAttributeBytes(FEAT_MAILBOX_PASSCODE) && !boxKey.IsEmpty())
                text += boxKey;
            break;
        }
        case VAL_JOB_TYPE_FAX:
            text = modeFax + CXString(u"@PJL SET COPIES=1\n");
            break;
        case VAL_JOB_TYPE_DELAYED: {
            const UtcTime::LocalTime at = PrintAfterTime(settings);
            text = modePrinter + name;
            // The time goes out to the minute with colons between five fields; the seconds, which
            // the comment dialect does send, are left off.
            text.AppendFormat(u"@PJL SET JOBATTR=\"@PRTM=%04d:%02d:%02d:%02d:%02d\"\n", at.year, at.month, at.day,
                              at.hour, at.minute);
            break;
        }
        case VAL_JOB_TYPE_SECURE: {
            bool found = false;
            const std::int32_t mode = settings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_MODE, &found);
            // Leaving out the key takes an explicit setting. If the mode is missing or has another
            // value, the block with holdKey is used.
            if (found && mode == VAL_SECURE_PRINT_WITHOUT_PASSCODE)
                text = modePrinter + holdStore + user + name;
            else
                text = modePrinter + holdStore + holdKey + user + name;
            break;
        }
        case VAL_JOB_TYPE_NORMAL: {
            bool found = false;
            // The job mode stands in its PJL line without quotes, so it is reduced to letters and
            // digits. If nothing is left after that, the ordinary printer mode is used.
            const CXString jobMode = SanitizePjlValue(settings.GetStringValueFromAttributeBytes(FEAT_JOB_MODE, &found),
                                                      PjlValueForm::Alphanumeric);
            text = found && !jobMode.IsEmpty() ? CXString::Formatted(u"@PJL JOB MODE=%s\n", jobMode) : modePrinter;
            found = false;
            const CXString attribute = settings.GetStringValueFromAttributeBytes(FEAT_JOB_ATTRIBUTE_TEXT, &found);
            // The block built so far is passed as an argument and not as the format, so a percent
            // sign in it is not interpreted. The attribute line ends up after the JOB MODE line.
            if (found && !attribute.IsEmpty())
                text = CXString::Formatted(u"%s@PJL SET JOBATTR=\"@JOET=%s\"\n", text, Clean(attribute));
            break;
        }
        default:
            break;
    }
    QueueText(queue, text, PjlProloguePoint, codePage);

    if (utf8)
        QueueText(queue, CXString(u"@PJL SET STRINGCODESET=UTF8\n"), PjlProloguePoint);
    QueueText(queue, FormatHostAddressAttribute(CIPAddress::GetSingleIPv4HostInterface()), PjlProloguePoint);

    CXString host;
    pdev.GetTextProperty(PDEVPROP_HOST_NAME, host);
    if (!host.IsEmpty())
        QueueText(queue, CXString::Formatted(u"@PJL SET JOBATTR=\"@CNAM=%s\"\n", Clean(host)), PjlProloguePoint,
                  codePage);

    if (!job_.userName.IsEmpty()) {
        const CXString userName = Clean(job_.userName);
        // Two product ids take the user name as @JOAU with an empty @JOEP before it; the others
        // take it as @LUNA.
        if (IsProduct(job_.productId, {u"PM55", u"PM54"}))
            QueueText(queue,
                      CXString::Formatted(u"@PJL SET JOBATTR=\"@JOEP=\"\n@PJL SET JOBATTR=\"@JOAU=%s\"\n", userName),
                      PjlProloguePoint, codePage);
        else
            QueueText(queue, CXString::Formatted(u"@PJL SET JOBATTR=\"@LUNA=%s\"\n", userName), PjlProloguePoint,
                      codePage);
        Printer device(printer);
        DeviceSettingsManager deviceSettings(device);
        bool found = false;
        // Independently of the product, a printer set to authenticate by user name also gets
        // @JOAU. As in TakePrinterSecurePrintRequest, found is filled by the call on its left and
        // must be tested after it.
        if (deviceSettings.GetDeviceSettingsCollection().GetOptionValue(FEAT_JOB_AUTHENTICATION, &found) ==
                VAL_JOB_AUTHENTICATION_USER_NAME &&
            found)
            QueueText(queue, CXString::Formatted(u"@PJL SET JOBATTR=\"@JOAU=%s\"\n", userName), PjlProloguePoint,
                      codePage);
    }

    // The limit depends on the code page: a name of 70 characters keeps 64 in UTF-8 and 24 in any
    // other code page.
    if (!job_.jobName.IsEmpty())
        QueueText(queue,
                  CXString::Formatted(u"@PJL SET JOBATTR=\"@ACNA=%s\"\n",
                                      Clean(Cut(job_.jobName, utf8 ? kUtf8NameLength : kShortJobNameLength))),
                  PjlProloguePoint, codePage);

    // The start sheet needs a normal or proof job, the full-sheet setting and no Windows separator
    // page. In any other case OFF is written explicitly, so a default at the printer does not add
    // a sheet.
    const bool startSheet = (job_.jobType == VAL_JOB_TYPE_NORMAL || job_.jobType == VAL_JOB_TYPE_PROOF) &&
                            settings.GetOptionValueFromAttributeBytes(FEAT_BANNER_SHEET) == VAL_START_SHEET_FULL &&
                            !separatorPage;
    QueueText(queue, CXString(startSheet ? u"@PJL SET JOBATTR=\"@BANR=START\"\n" : u"@PJL SET JOBATTR=\"@BANR=OFF\"\n"),
              PjlProloguePoint);

    {
        int mode = VAL_UNSPECIFIED;
        CXString userId;
        CXString accountId;
        int accountType = VAL_UNSPECIFIED;
        CXString accountCode;
        ByteBuffer userPassword;
        ByteBuffer codePassword;
        if (GetJobAccountingData(printer, nullptr, pdev, settings, mode, userId, accountId, accountType, accountCode,
                                 userPassword, codePassword)) {
            // The passwords come masked for the printer's scheme; the PJL carries them scrambled instead.
            const auto unmasked = [](const ByteBuffer& masked) {
                return DataEncrypter::DecryptStringWithTalvoSimple1(masked.getAsStringValueFromAnsiBuffer());
            };
            JobAccountingTexts accounting;
            accounting.mode = mode;
            accounting.userId = userId;
            accounting.accountId = accountId;
            accounting.accountCode = accountCode;
            accounting.userPassword = unmasked(userPassword);
            accounting.codePassword = unmasked(codePassword);
            // These lines come after the user lines above. When both set @JOAU, the accounting
            // value is the later one and replaces the earlier value.
            QueueText(queue, FormatAccountingAttributes(accounting, job_.userName), PjlProloguePoint, codePage);
        }
    }

    AttributeBytesIndexedList& docProp = settings.GetDocPropAttributeBytesIndexedList();
    AttributeBytesIndexedList booklet;
    AttributeBytesIndexedList foldTrim;
    // The fold and trim settings are nested in the booklet collection, and && stops the inner
    // lookup when there is no booklet collection. Without both, neither the fold nor the trim line
    // is written.
    const bool hasFoldTrim = docProp.GetCollection(FEAT_BOOKLET_FINISHING, booklet) &&
                             booklet.GetCollection(FEAT_SQUARE_FOLD_TRIM, foldTrim);
    if (hasFoldTrim) {
        bool found = false;
        const std::int32_t fold = foldTrim.GetOptionValue(FEAT_SQUARE_FOLD, &found);
        const char16_t* level = nullptr;
        switch (fold) {
            case VAL_SQUARE_FOLD_LEVEL_5:
                level = u"LEVEL5";
                break;
            case VAL_SQUARE_FOLD_LEVEL_4:
                level = u"LEVEL4";
                break;
            case VAL_SQUARE_FOLD_LEVEL_3:
                level = u"LEVEL3";
                break;
            case VAL_SQUARE_FOLD_LEVEL_2:
                level = u"LEVEL2";
                break;
            case VAL_SQUARE_FOLD_LEVEL_1:
                level = u"LEVEL1";
                break;
            default:
                break;
        }
        // A missing fold setting means OFF whatever the lookup returned. A setting that is present
        // but not one of the five levels leaves level null and writes no line, so the two cases
        // stay distinct.
        if (!found)
            level = u"OFF";
        if (level != nullptr)
            QueueText(queue, CXString::Formatted(u"@PJL SET JOBATTR=\"@SQFD=%s\"\n", level), PjlProloguePoint);

        bool trimming = false;
        bool hasMargin = false;
        const Dimension margin = foldTrim.GetDimensionValue(FEAT_TRIM_MARGIN, &hasMargin);
        // The flag trimming tells whether the setting was found, not whether it is on; the call
        // fills it before && tests it. A margin must be present as well. It is sent in tenths of a
        // millimetre, so 3 mm goes out as 30.
        if (settings.GetOptionValueFromAttributeBytes(FEAT_TRIMMING, &trimming) == VAL_TRIMMING_ON && trimming &&
            hasMargin)
            QueueText(queue,
                      CXString::Formatted(u"@PJL SET JOBATTR=\"@TRMR=%d\"\n",
                                          Number::GetIntValue(margin.GetValue(Dimension::TenthMillimeter))),
                      PjlProloguePoint);
    }
}
