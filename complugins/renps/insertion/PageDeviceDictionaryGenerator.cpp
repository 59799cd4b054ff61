// The page-device dictionary generator of controller family 8430: every job setting as a small
// fragment that fills the job patch's talvo$pagedevice or calls the printer's RRCustomProcs, each a
// feature block queued in the order the printer has to see them. The job-level steps are here; the
// output, finishing, media and colour steps are in PageDeviceOutputCode.cpp and PageDeviceColorCode.cpp.
#include "renps/insertion/PageDeviceSteps.h"

#include "renps/insertion/FeatureBlocks.h"
#include "renps/insertion/JobPaperSize.h"
#include "renps/insertion/JobTypePostScriptTemplates.h"
#include "renps/insertion/PostScriptString.h"
#include "renps/queue/InsertionQueue.h"

#include "capabilities/CapabilityRecords.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "jobsettings/PageRotation.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"

#include "platform/Kernel.h"
#include "platform/PrintOem.h"
#include "platform/Resources.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/PrintJob.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"
#include "t2util/TalvoUtilities.h"

#include <cmath>

using namespace DataModelIds;

namespace {

constexpr int kPdlPostScript = 3;
// Resource id of the job patch, stored under the type PSPROC. It is looked up only when the
// product data has no quarno-jobpatch-cmd.
constexpr WORD kJobPatchResource = 108;
constexpr int kColorAccessPinDigits = 4;
// A passcode of exactly this length selects the six-digit job type templates. A passcode of any
// other length goes through the four-digit ones.
constexpr int kLongPasscode = 6;
constexpr char16_t kGeneratorMethod[] = u"TPSInsertionCode::GeneratePageDeviceDictionaryFeatures";

// Builds the record and queues it in one go. When MakeInsertionFromText returns false nothing is
// queued and no error is raised, so a caller cannot tell that its step was dropped. The repeat
// type defaults to once per change, which every caller here but the page size step keeps.
void Queue(InsertionQueue& queue, std::int32_t featureId, const CXString& text, std::int32_t section,
           std::int32_t repeatType = REPEAT_ONCE_PER_CHANGE)
{
    PdlInsertion record;
    if (TPSInsertionCode::MakeInsertionFromText(record, featureId, text, section, repeatType, 0))
        queue.AddOrReplaceInsertion(record);
}

// The plug-in's own module, whose resources hold the job patch.
HMODULE OwnModule()
{
    HMODULE module = nullptr;
    // A static object lies inside this module's image, so its address identifies the module
    // whatever file name it was loaded under. A local variable would not do: its address is on the
    // stack.
    static const int anchor = 0;
    // With the from-address flag the name parameter is read as an address, hence the cast. The
    // unchanged-refcount flag means the handle is borrowed: nobody may call FreeLibrary on it.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&anchor), &module))
        return nullptr;
    return module;
}

// Looks up a PostScript command of the product by key. On false the text is left as it was, so
// callers use it only inside the branch that tested the result.
bool ProductCommand(ProductData& product, const CXString& key, CXString& text)
{
    ByteBuffer command;
    if (!product.GetPDLCommand(key, CXString(), kPdlPostScript, command, nullptr, CXString(), true))
        return false;
    text = command.getAsStringValueFromAnsiBuffer();
    return true;
}

// The PIN the printer's colour access check takes: four digits, or nothing for a PIN that is not
// a number.
bool ColorAccessPin(const CXString& pin, CXString& digits)
{
    for (std::size_t i = 0; i < pin.GetLength(); ++i) {
        if (pin.GetAt(i) < u'0' || pin.GetAt(i) > u'9')
            return false;
    }
    digits = pin.Left(kColorAccessPinDigits);
    // Short PINs are padded on the left, so "12" becomes "0012" and keeps its numeric value.
    while (digits.GetLength() < static_cast<std::size_t>(kColorAccessPinDigits))
        digits = CXString(u"0") + digits;
    return true;
}

// Whether a version text ("3.7", "3.10.2") is below major.minor.
bool VersionBelow(const CXString& version, int major, int minor)
{
    // Each part is compared as a number and not as text: "3.10.2" gives 3 and 10, which is not
    // below 3.8, while "3.7" gives 3 and 7, which is. A part that is absent counts as 0, so an
    // empty version is below 3.8 too.
    int parts[2] = {0, 0};
    std::size_t part = 0;
    // The scan ends at the second dot, so a third part plays no role. It also ends at the first
    // character that is neither digit nor dot, keeping what was read up to there.
    for (std::size_t i = 0; i < version.GetLength() && part < 2; ++i) {
        const char16_t c = version.GetAt(i);
        if (c == u'.')
            ++part;
        else if (c >= u'0' && c <= u'9')
            parts[part] = parts[part] * 10 + (c - u'0');
        else
            break;
    }
    return parts[0] < major || (parts[0] == major && parts[1] < minor);
}

// Converts tenths of a millimetre to whole points for a PageSize array. A4 is 2100 by 2970, or
// about 595.28 by 841.89 points, and comes out as 595 and 842. With 0.499999 added in place of
// 0.5, a value of exactly one half rounds down.
CXString Points(std::int32_t tenthMillimetres)
{
    const double points = Dimension(tenthMillimetres, Dimension::TenthMillimeter).GetValue(Dimension::Point);
    return CXString::Formatted(u"%d", static_cast<int>(std::floor(points + 0.499999)));
}

}  // namespace

namespace pagedevice {

// The common path of the job-level steps: wraps the code in a feature block and queues it at the
// start of the setup section under feature id 0. Steps that need another section or their own
// feature id must queue the block themselves.
void QueueBlock(const StepContext& step, const CXString& featureKeyword, const CXString& optionKeyword,
                const CXString& code)
{
    Queue(step.queue, 0, TPSInsertionCode::MakeFeatureBlock(featureKeyword, optionKeyword, code), PSINJECT_BEGINSETUP);
}

// Escapes the text for use between the parentheses of a PostScript string and returns it as a
// CXString, so it can go into a format. Both conversions are given the same last argument, 0; they
// must stay alike, or the bytes would be read back differently from how they were written.
CXString PostScriptStringText(const CXString& text)
{
    ByteBuffer escaped;
    AppendPostScriptString(escaped, text, 0);
    return CXString::FromMultiByte(std::string_view(reinterpret_cast<const char*>(escaped.data()), escaped.size()), 0);
}

}  // namespace pagedevice

void TPSInsertionCode::GeneratePageDeviceDictionaryFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                                            MsFeatureManager& features, InsertionQueue& queue)
{
    Step(u"GeneratePageDeviceDictionaryFeatures");
    using namespace pagedevice;
    const StepContext step{printer, pdev, settings, features, queue, *this, job_};
    ProductData& product = Product();
    AttributeBytesIndexedList& docProps = settings.GetDocPropAttributeBytesIndexedList();

    // Job type: the printer may ask for every job to be held as a secure job.
    TakePrinterSecurePrintRequest(printer);
    // Its partner, WriteEndComment, is called under the same test after the page turn, so every
    // other step of a fax job is queued between the two calls. Keep the tests alike.
    if (job_.jobType == VAL_JOB_TYPE_FAX)
        WriteBeginComment(printer, pdev, settings, features, queue, false);
    // Must stay ahead of the steps below that go by job_.jobType: the shown job name, the
    // passcode, the job type block and the collation.
    TurnOneCopyProofIntoNormal(pdev, settings, features);

    // The job name without the word processor's prefix. Its escaping for a PostScript string is
    // the string writer's, where the name is written: the hex name and the colour gate take it as
    // the user gave it.
    const int prefix = job_.jobName.Find(CXString(u"Microsoft Word - "));
    // The searched text is 17 characters long, which is the number skipped here; the two must
    // change together. Whatever stands before it in the name is kept.
    if (prefix >= 0)
        job_.jobName = job_.jobName.Left(prefix) + job_.jobName.Mid(prefix + 17);

    // These escaped copies are only for the parenthesised strings below. job_.jobName itself stays
    // unescaped, since the hex form further down would otherwise carry the escape characters into
    // the name.
    const CXString userName = PostScriptStringText(job_.userName);
    const CXString jobName = PostScriptStringText(job_.jobName);
    // resourcestatus leaves two values under its true result, which the two pops remove. The whole
    // block is skipped if the printer has no RRCustomProcs or the set has no logusername. Each
    // call then runs inside its own mark, stopped and cleartomark, so one failing log procedure
    // neither aborts the job nor leaves operands behind for the next.
    Queue(queue, 0,
          CXString::Formatted(
              u"/RRCustomProcs /ProcSet resourcestatus\n{\npop pop\n/RRCustomProcs /ProcSet findresource /logusername "
              u"known\n{\n32 dict begin\n/USERNAME (%s) def\n/FILENAME (%s) def\n/JOBNAME  (%s) def\n\nmark { "
              u"USERNAME /RRCustomProcs /ProcSet findresource /logusername get exec } stopped { } if cleartomark\n"
              u"mark { FILENAME /RRCustomProcs /ProcSet findresource /logfilename get exec } stopped { } if "
              u"cleartomark\nmark { JOBNAME  /RRCustomProcs /ProcSet findresource /logjobname  get exec } stopped { "
              u"} if cleartomark\n\nmark { /RRCustomProcs /ProcSet findresource /logjobinfo  get exec } stopped { } "
              u"if cleartomark\nend\n} if\n} if\n",
              userName, jobName, jobName),
          PSINJECT_COMMENTS);

    // The client's job id; a failure after begin must not leave the procedure set on the
    // dictionary stack for the rest of the job.
    std::int32_t jobId = 0;
    // Without a job id property, or with an empty key, no client id is logged.
    if (pdev.GetDwordProperty(PDEVPROP_JOB_ID, jobId)) {
        const CXString key = PrintJob::GetQuarnoPrintJobIDkey(printer, static_cast<DWORD>(jobId), job_.userName);
        if (!key.IsEmpty())
            Queue(queue, 0,
                  CXString::Formatted(u"countdictstack mark {/RRCustomProcs /ProcSet findresource begin\n\t\t\t\t\t\t  "
                                      u"/logjobinfo where\n{pop\n/logclientjobid where {pop (%s) logclientjobid} "
                                      u"if\n\t\t\t\t\t\t  logjobinfo\n}if\nend\n } stopped cleartomark\n"
                                      u"countdictstack exch sub {end} repeat\n",
                                      PostScriptStringText(key)),
                  PSINJECT_ENDPROLOG);
    }

    CXString command;
    if (ProductCommand(product, CXString(u"application_name-insertion-code"), command)) {
        CXString application;
        settings.GetPropertyString(OemDevmode::DMBAG_APPLICATION_NAME, application);
        // Lower-casing comes first, so the same application gives the same text however its file
        // name is capitalised.
        application.MakeLower();
        // The name replaces a token inside PostScript code, so it has to be escaped like the user
        // and job names.
        command.Replace(CXString(u"application-name-token"),
                        PostScriptStringText(TalvoUtilities::GetNameWithoutExtensionOrSpaces(application)));
        Queue(queue, 0, command, PSINJECT_COMMENTS);
    }

    // The product's own job patch wins over the built-in one. The patch goes into the comments
    // section, while the blocks that fill talvo$pagedevice are queued for later sections, because
    // they can only fill a dictionary that exists by then. If neither source yields a patch, none
    // is queued and the method goes on.
    if (ProductCommand(product, CXString(u"quarno-jobpatch-cmd"), command)) {
        Queue(queue, 0, command, PSINJECT_COMMENTS);
    } else if (const HMODULE module = OwnModule()) {
        if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kJobPatchResource), u"PSPROC")) {
            const HGLOBAL loaded = LoadResource(module, found);
            const auto* data = static_cast<const std::uint8_t*>(loaded != nullptr ? LockResource(loaded) : nullptr);
            if (data != nullptr) {
                // The resource is already a run of bytes, so the record is filled directly and
                // takes its length from SizeofResource; no text conversion touches it. Resource
                // memory belongs to the module and is not freed here.
                PdlInsertion record;
                record.featureId = 0;
                record.bytes = ByteBuffer(data, SizeofResource(module, found));
                record.section = PSINJECT_COMMENTS;
                record.repeatType = REPEAT_ONCE_PER_CHANGE;
                queue.AddOrReplaceInsertion(record);
            }
        }
    }

    // The name the printer shows can differ from the logged one. A saved job uses its saved name
    // if it has one. A proof job uses the override, then the job name setting, and falls back to
    // the document name when both are empty.
    CXString shownName = job_.jobName;
    if (job_.jobType == VAL_JOB_TYPE_SAVED_PRINT && !job_.savedJobName.IsEmpty()) {
        shownName = job_.savedJobName;
    } else if (job_.jobType == VAL_JOB_TYPE_PROOF) {
        const CXString override = settings.GetStringValueFromAttributeBytes(FEAT_JOB_NAME_OVERRIDE);
        const CXString named = settings.GetStringValueFromAttributeBytes(FEAT_JOB_NAME);
        if (!override.IsEmpty())
            shownName = override;
        else if (!named.IsEmpty())
            shownName = named;
    }
    // The name is written as a hex string between angle brackets, so parentheses or backslashes in
    // it need no escaping. This is why the raw name is used here, encoded in the job's code page.
    Queue(queue, 0, CXString::Formatted(u"userdict /talvo$jobname <%s> put\n", HexEncodeText(shownName, job_.codePage)),
          PSINJECT_BEGINSETUP);

    // Copying a small dictionary into talvo$pagedevice merges its keys and leaves the target on
    // the operand stack, which pop then removes. The entries only collect there; the page size
    // block applies them later. Any other value queues no block and leaves Duplex and Tumble
    // untouched.
    switch (features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED)) {
        case VAL_SIMPLEX:
            Queue(queue, FEAT_MS_INTERNAL_SIDES_IMAGED,
                  MakeFeatureBlock(CXString(u"Duplex"), CXString(u"One-sided"),
                                   CXString(u"<</Duplex false /Tumble false>> talvo$pagedevice copy pop")),
                  FeatureCodePoint);
            break;
        case VAL_DUPLEX_LONG_EDGE:
            Queue(queue, FEAT_MS_INTERNAL_SIDES_IMAGED,
                  MakeFeatureBlock(CXString(u"Duplex"), CXString(u"Two-Sided Long Edge"),
                                   CXString(u"<</Duplex true /Tumble false>> talvo$pagedevice copy pop")),
                  FeatureCodePoint);
            break;
        case VAL_DUPLEX_SHORT_EDGE:
            Queue(queue, FEAT_MS_INTERNAL_SIDES_IMAGED,
                  MakeFeatureBlock(CXString(u"Duplex"), CXString(u"Two-Sided Short Edge"),
                                   CXString(u"<</Duplex true /Tumble true>> talvo$pagedevice copy pop")),
                  FeatureCodePoint);
            break;
        default:
            break;
    }

    bool hasPin = false;
    const CXString pin = settings.GetStringValueFromAttributeBytes(FEAT_COLOR_ACCESS_PIN, &hasPin);
    CXString pinDigits;
    // A PIN that is set but contains anything other than digits is treated as no PIN: no access
    // block is queued.
    if (hasPin && ColorAccessPin(pin, pinDigits))
        QueueBlock(step, CXString(u"JobType"), CXString(u"color-access-pin"),
                   CXString::Formatted(ColorAccessTemplate.c_str(), pinDigits));

    if (job_.colorDevice) {
        AddProductDataFeatureCode(printer, true, 1, 0, settings, features, FEAT_PRINT_QUALITY,
                                  OptionTables::kPrnQualityColorRows.data(), static_cast<int>(OptionTables::kPrnQualityColorRows.size()), 0, queue,
                                  PSINJECT_BEGINSETUP, REPEAT_ONCE_PER_CHANGE);
    } else {
        // On a device without colour the draft mode picks the table. A draft value other than
        // these two queues no print quality code.
        const std::int32_t draft = settings.GetOptionValueFromAttributeBytes(FEAT_DRAFT_MODE);
        if (draft == VAL_DRAFT_MODE_ON)
            AddProductDataFeatureCode(printer, false, 1, 0, settings, features, FEAT_PRINT_QUALITY,
                                      OptionTables::kPrnQualityEnhancementOnRows.data(),
                                      static_cast<int>(OptionTables::kPrnQualityEnhancementOnRows.size()), 0, queue,
                                      PSINJECT_BEGINSETUP, REPEAT_ONCE_PER_CHANGE);
        else if (draft == VAL_DRAFT_MODE_OFF_NO_ENHANCE)
            AddProductDataFeatureCode(printer, false, 1, 0, settings, features, FEAT_PRINT_QUALITY,
                                      OptionTables::kPrnQualityEnhancementOffRows.data(),
                                      static_cast<int>(OptionTables::kPrnQualityEnhancementOffRows.size()), 0, queue,
                                      PSINJECT_BEGINSETUP, REPEAT_ONCE_PER_CHANGE);
    }

    // The job type. A job the printer is to hold under a passcode never goes out without one: it
    // would print openly, or be held under a code nobody chose.
    const CXString passcode = RequireHeldJobPasscode(pdev, settings, kGeneratorMethod);
    // The public or private choice is asked for only on saved jobs. Other job types carry
    // VAL_UNSPECIFIED and never look at it.
    const std::int32_t access = job_.jobType == VAL_JOB_TYPE_SAVED_PRINT ? SavedJobAccess(settings) : VAL_UNSPECIFIED;
    // The field width must match the template chosen below: a six-character passcode takes the 6
    // field and the 6 templates, everything else the 4 field and the 4 templates. longPasscode is
    // derived from the same value so that the two cannot drift apart.
    const int field = passcode.GetLength() == static_cast<std::size_t>(kLongPasscode) ? kTemplatePasscodeField6 : kTemplatePasscodeField4;
    const CXString hexPasscode = HexEncodeTemplatePasscode(passcode, field, job_.codePage);
    const bool longPasscode = field == kTemplatePasscodeField6;

    // These stay empty when no case fills them, and then no TLVJobType block is queued. That
    // covers an unknown job type, a saved job that is neither public nor private, and a print-with
    // job with an empty list.
    CXString option;
    CXString jobTypeCode;
    switch (job_.jobType) {
        case VAL_JOB_TYPE_NORMAL:
            option = CXString(u"normal-print");
            // AddManualFeed's code tests this flag in the printer, so manual feed takes effect
            // only when this block has set it.
            jobTypeCode = CXString(u"userdict /talvo$normal_job_type true put");
            break;
        case VAL_JOB_TYPE_SECURE:
            option = CXString(u"secure-print");
            jobTypeCode = CXString::Formatted((longPasscode ? SecurePrintTemplate6 : SecurePrintTemplate4).c_str(),
                                              hexPasscode);
            break;
        case VAL_JOB_TYPE_FAX:
            option = CXString(u"FaxPrint");
            jobTypeCode = CXString(u"userdict /talvo$lan_fax_job true put");
            break;
        case VAL_JOB_TYPE_PERSONAL:
            option = CXString(u"personal-print");
            jobTypeCode = PersonalPrintTemplate;
            break;
        case VAL_JOB_TYPE_SAVED_PRINT:
            if (access == VAL_SAVED_JOB_PUBLIC) {
                option = CXString(u"saved-print");
                jobTypeCode = SavedPrintTemplate;
            } else if (access == VAL_SAVED_JOB_PRIVATE) {
                option = CXString(u"personal-saved-print");
                jobTypeCode = CXString::Formatted(
                    (longPasscode ? PersonalSavedPrintTemplate6 : PersonalSavedPrintTemplate4).c_str(), hexPasscode);
            }
            break;
        case VAL_JOB_TYPE_PROOF:
            option = CXString(u"proof-print");
            jobTypeCode = ProofPrintTemplate;
            break;
        case VAL_JOB_TYPE_PRINT_WITH: {
            const int copies = GetPrinterCopyCount(pdev, features);
            // A single copy needs no code, so NumCopies is sent only from 2 up.
            if (copies > 1) {
                const CXString count = CXString::Formatted(u"%d", copies);
                Queue(queue, 0,
                      MakeNonPpdFeatureBlock(
                          CXString(u"NumCopies"), count,
                          CXString(u"/languagelevel where {pop languagelevel}{1} ifelse\n2 ge { 1 dict dup /NumCopies "
                                   u"4 -1 roll put setpagedevice }{ userdict /#copies 3 -1 roll put } ifelse")),
                      PSINJECT_BEGINSETUP);
            }
            const std::size_t jobs = docProps.GetIndexedCollectionCount(FEAT_PRINT_WITH_JOBS);
            if (jobs == 0)
                break;
            // Builds a PostScript array of job ids: jobs 12 and 15 give "userdict /talvo$jobs [ 12
            // 15] put". An entry that cannot be read is left out and the rest still go. The list
            // stands in front of the template, so the array is defined before the template's code
            // runs.
            CXString list(u"userdict /talvo$jobs [");
            for (std::size_t i = 0; i < jobs; ++i) {
                AttributeBytesIndexedList item;
                if (docProps.GetCollectionByIndex(FEAT_PRINT_WITH_JOBS, i, item))
                    list += CXString::Formatted(u" %d", item.GetIntegerValue(FEAT_PRINT_WITH_JOB_ID));
            }
            list += CXString(u"] put\n ");
            // Platforms below 3.8 get the template with the passcode. The numeric comparison
            // matters here, since as text "3.10" would sort below "3.8".
            const bool older = VersionBelow(product.GetPlatformVersion(), 3, 8);
            option = CXString(u"PrintWith");
            jobTypeCode = list + (older ? PrintWithPasscodeTemplate : PrintWithTemplate);
            break;
        }
        default:
            break;
    }
    if (!jobTypeCode.IsEmpty())
        QueueBlock(step, CXString(u"TLVJobType"), option, jobTypeCode);

    // The printer code sets talvo$edgetoedgedone after its first run and skips itself from then
    // on, so a repeated block does not call edgetoedge twice. Any other margin value sends
    // nothing.
    switch (settings.GetOptionValueFromAttributeBytes(FEAT_EDGE_TO_EDGE)) {
        case VAL_MARGINS_NONE:
            QueueBlock(step, CXString(u"margins"), CXString(u"none"),
                       CXString(u"userdict /talvo$edgetoedgedone known not {\n      true /RRCustomProcs /ProcSet "
                                u"findresource /edgetoedge get exec\n      userdict /talvo$edgetoedgedone true put\n  "
                                u" }if\n"));
            break;
        case VAL_MARGINS_STANDARD:
            QueueBlock(step, CXString(u"margins"), CXString(u"standard"),
                       CXString(u"userdict /talvo$edgetoedgedone known not {\n      false /RRCustomProcs /ProcSet "
                                u"findresource /edgetoedge get exec\n      userdict /talvo$edgetoedgedone true put\n  "
                                u" } if\n"));
            break;
        default:
            break;
    }

    // The order of these calls is the order in which the blocks are queued, and some depend on it.
    // AddFinishing may set OutputType again after AddOutputBin, AddCollation reads the talvo$jog
    // that AddJobOffset sets, and AddManualFeed overwrites the tray chosen by AddMediaTray.
    AddOutputBin(step);
    AddFinishing(step);
    AddCoverPages(step);
    AddSlipSheets(step);
    AddSizeMismatchPolicy(step);
    AddGrayscaleOutput(step);
    AddJobOffset(step);
    AddCollation(step);
    AddImageSmoothing(step);
    AddColorModeSwitching(step);
    AddColorCorrection(step);
    AddAdvancedColorSetup(step);
    AddSettingsSummary(step);
    AddPrinterHalftones(step);
    AddBlackTrapping(step);
    AddNeutralGray(step);
    AddSpotColors(step);
    AddJobLevelColorAdjustments(step);
    AddObjectColorAdjustments(step);
    AddColorCorrectionIntents(step);
    AddMediaTray(step);
    AddManualFeed(step);
    AddMediaType(step);

    auto [paper, custom, envelope, sizeKeyword, note] = SelectJobPaperSize(printer, features);
    const Dimension width(paper.width, Dimension::TenthMillimeter);
    const Dimension length(paper.length, Dimension::TenthMillimeter);
    const CXString widthText = Points(paper.width);
    const CXString lengthText = Points(paper.length);
    // Here copy is followed by talvo$setpagedevice where the other blocks have pop: the merged
    // dictionary left on the stack is handed over and everything collected so far is applied. The
    // page size therefore comes after all steps that fill talvo$pagedevice. A custom size also
    // raises the custom flag first. Four percent signs in the format give the two of a structure
    // comment.
    const CXString pageSize =
        custom ? CXString::Formatted(u"\nfeaturebegin{\n%%%%BeginFeature: *PageSize Unknown\ntrue /RRCustomProcs "
                                     u"/ProcSet findresource /setcustomflag get exec\n\t<</PageSize [%s %s]>> "
                                     u"talvo$pagedevice copy talvo$setpagedevice\n%%%%EndFeature\n}featurecleanup\n",
                                     widthText, lengthText)
               : CXString::Formatted(u"\nfeaturebegin{\n%%%%BeginFeature: *PageSize %s\n%s\n\t<</PageSize [%s %s]>> "
                                     u"talvo$pagedevice copy talvo$setpagedevice\n%%%%EndFeature\n}featurecleanup\n",
                                     FeatureCommentKeyword(sizeKeyword), FeatureCommentKeyword(note), widthText,
                                     lengthText);
    // The only block in this method with this repeat type; the others use once per change.
    Queue(queue, FEAT_MS_INTERNAL_PAPER_SIZE, pageSize, FeatureCodePoint, REPEAT_ONCE_PER_CHANGED_GENERATION);

    // Computed after the paper is selected, because the page turn needs the width and length of
    // that sheet as well as this decision.
    bool rotate = ShouldRotatePage(&product, settings, features, pdev, printer, false);
    // The booklet's imposition turns the pages itself.
    AddPageTurn(pdev, settings, queue, features, width, length, rotate,
                settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET));

    if (job_.jobType == VAL_JOB_TYPE_FAX)
        WriteEndComment(printer, pdev, settings, features, queue, false);
    AddDriverInfoComments(printer, queue, features);
}
