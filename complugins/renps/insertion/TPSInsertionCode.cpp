/*
 * Gathers one generation's job values into job_, picks the family generator and answers the
 * questions the generators share. Initialize has to run first: GenerateFamilyFeatures branches on
 * the controller family and product id it stores, and the passcode checks read its job type. A
 * generation ends by saving its paper in the PDEV, where the tray and media step of a later
 * generation compares against it. The settings, the DEVMODE features, the queue and the PDEV are
 * changed on the way as well as read, so the order of the steps matters.
 */
#include "renps/insertion/TPSInsertionCode.h"

#include "appservices/ApplicationFeatureServices.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"
#include "renps/queue/InsertionQueue.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"
#include "t2util/TextResourceLoader.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <exception>
#include <new>

using namespace DataModelIds;

namespace {

// Shared by all TPSInsertionCode objects in the process; the context is handed back to the
// observer as it was given.
TPSInsertionCode::StepObserver stepObserver = nullptr;
void* stepObserverContext = nullptr;

// Longest names, in UTF-16 units; UTF-8 jobs carry longer ones.
constexpr int kJobNameLength = 32;
constexpr int kSavedJobNameLength = 40;
constexpr int kUtf8NameLength = 64;
constexpr std::uint32_t kUtf8CodePage = 65001;

// Configured values from here up are no data-model values the job can take.
constexpr int kFirstUnknownConfiguredValue = 11220;

// The settings as stored back into the DEVMODE may take no more room than this.
constexpr std::size_t kLargestStoredSettings = 5400;

// The colour capability's answer for a colour device.
constexpr int kInfoTypeColor = 14;

// An exact match against a fixed list. Initialize asks this for VAL_CONTROLLER_FAMILY_MO alone, so
// an id added here changes nothing for a product of another family.
bool IsPjlCommentProduct(const CXString& productId)
{
    for (const char16_t* id : {u"PM22", u"PM21", u"PM20", u"PM19", u"PM18"}) {
        if (productId.Compare(id) == 0)
            return true;
    }
    return false;
}

// With a length of 32, a text of 32 units stays whole and one of 33 loses its last unit.
CXString Cut(const CXString& text, int length)
{
    return static_cast<int>(text.GetLength()) > length ? text.Left(length) : text;
}

}  // namespace

void TPSInsertionCode::SetStepObserver(StepObserver observer, void* context)
{
    stepObserver = observer;
    stepObserverContext = context;
}

void TPSInsertionCode::Step(const char16_t* step)
{
    if (stepObserver != nullptr)
        stepObserver(stepObserverContext, step);
}

TPSInsertionCode::TPSInsertionCode(LoadedWorkflowObject* workflow) : workflow_(workflow) {}

TPSInsertionCode::~TPSInsertionCode() = default;

// Throws instead of returning null, so callers use the reference unchecked. Initialize calls it
// before it fills job_, so a generation without product data stops before it has gathered
// anything.
ProductData& TPSInsertionCode::Product() const
{
    ProductData* product = workflow_ != nullptr ? workflow_->GetProductDataObj() : nullptr;
    if (product == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"TPSInsertionCode::Product",
                 u"the generation has no workflow object with product data");
    return *product;
}

// The text and the found flag of the answer are dropped. Callers judge the number alone and treat
// kFirstUnknownConfiguredValue and above as unusable.
int TPSInsertionCode::ConfiguredValue(HANDLE printer, int kind)
{
    if (workflow_ == nullptr)
        return VAL_UNSPECIFIED;
    CXString text;
    bool found = false;
    return workflow_->GetConfiguredValue(printer, kind, text, found);
}

void TPSInsertionCode::Initialize(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                  InsertionQueue& queue, const CXString& userName, ApplicationFeatureServices* services)
{
    Step(u"Initialize");
    const ProductData& product = Product();
    // Cleared here and set again further down only for VAL_CONTROLLER_FAMILY_MO, so the form stays
    // off for the other families.
    job_.pjlCommentForm = false;
    job_.foreignApi = product.UsesForeignAPI();
    job_.productId = product.GetPrinterProductUniqueId();
    job_.controllerFamily = product.GetControllerFamily(true);

    services_ = services;
    TextResourceLoader::Initialize(printer, false);

    bool found = false;
    const int encoding = settings.GetOptionValueFromAttributeBytes(FEAT_TEXT_ENCODING, &found);
    // Both conditions are needed: settings without a text encoding fall back to code page 0, as
    // does any encoding other than UTF-8.
    job_.codePage = found && encoding == VAL_STRING_ENCODING_UTF8 ? kUtf8CodePage : 0;
    job_.jobType = settings.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE);
    // A non-empty FEAT_JOB_PASSCODE outranks the chosen job type: even a fax or stored job becomes
    // a secure one. This has to come before ResolveTrayMedia, which finds the tray of a fax job
    // differently.
    if (HasJobPasscode(settings))
        job_.jobType = VAL_JOB_TYPE_SECURE;

    SetQueueNupAndDuplex(settings, features, queue);
    // Reads services_, the controller family and the job type, so it cannot move above them. It
    // may also rewrite the settings, and the reads below then see the rewritten ones.
    ResolveTrayMedia(printer, pdev, settings, features);

    // Within this family either reason is enough: a listed product id or the foreign API.
    if (job_.controllerFamily == VAL_CONTROLLER_FAMILY_MO)
        job_.pjlCommentForm = IsPjlCommentProduct(job_.productId) || job_.foreignApi;

    job_.userName = userName;

    const bool utf8 = job_.codePage == kUtf8CodePage;
    found = false;
    // Three sources in turn, each tried only while the name is still empty: the override, the
    // PDEV's job name, then FEAT_JOB_NAME. The found flag is reset first because the encoding
    // lookup left its own answer in it.
    CXString jobName = settings.GetStringValueFromAttributeBytes(FEAT_JOB_NAME_OVERRIDE, &found);
    if (!found || jobName.IsEmpty())
        pdev.GetTextProperty(PDEVPROP_JOB_NAME, jobName);
    if (jobName.IsEmpty())
        jobName = settings.GetStringValueFromAttributeBytes(FEAT_JOB_NAME);
    job_.jobName = Cut(jobName, utf8 ? kUtf8NameLength : kJobNameLength);

    // The name sits two levels down, in entry 0 of the saved-job collection. If either level is
    // missing it stays empty, which the cut below leaves as it is.
    job_.savedJobName.Empty();
    AttributeBytesIndexedList savedJob;
    AttributeBytesIndexedList savedJobSettings;
    if (settings.GetCollectionFromAttributeBytes(FEAT_SAVED_JOB, savedJob) &&
        savedJob.GetCollectionByIndex(FEAT_SAVED_JOB_SETTINGS, 0, savedJobSettings))
        job_.savedJobName = savedJobSettings.GetStringValue(FEAT_SAVED_JOB_NAME);
    job_.savedJobName = Cut(job_.savedJobName, utf8 ? kUtf8NameLength : kSavedJobNameLength);

    job_.lightness = settings.GetIntegerValueFromAttributeBytes(FEAT_LIGHTNESS);
    job_.contrast = settings.GetIntegerValueFromAttributeBytes(FEAT_CONTRAST);
    job_.saturation = settings.GetIntegerValueFromAttributeBytes(FEAT_SATURATION);
    job_.cyanRed = settings.GetIntegerValueFromAttributeBytes(FEAT_CYAN_RED);
    job_.magentaGreen = settings.GetIntegerValueFromAttributeBytes(FEAT_MAGENTA_GREEN);
    job_.yellowBlue = settings.GetIntegerValueFromAttributeBytes(FEAT_YELLOW_BLUE);

    // Catches its own exceptions, so a failure over colour does not stop the generation.
    GetColorSettings(settings, features);
}

bool TPSInsertionCode::GenerateFamilyFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                              MsFeatureManager& features, InsertionQueue& queue)
{
    Step(u"GenerateFamilyFeatures");
    const ProductData& product = Product();
    const int family = job_.controllerFamily;
    // The order of the tests decides. Print-ticket support wins over any family, and PM12 is
    // tested before the rest of its family: without print-ticket support, PM12 in
    // VAL_CONTROLLER_FAMILY_QUARNO gets the generic-driver generator and its siblings the
    // page-device one.
    if (product.IsTCPTSupported()) {
        GeneratePrintTicketFeatures(printer, pdev, settings, features, queue);
    } else if (family == VAL_CONTROLLER_FAMILY_QUARNO && job_.productId.Compare(u"PM12") == 0) {
        GenerateGenericDriverFeatures(printer, pdev, settings, features, queue);
    } else if (family == VAL_CONTROLLER_FAMILY_QUARNO) {
        GeneratePageDeviceDictionaryFeatures(printer, pdev, settings, features, queue);
    } else if (family == VAL_CONTROLLER_FAMILY_MO) {
        GenerateOidOrPjlCommentFeatures(printer, pdev, settings, features, queue);
    } else if (family == VAL_CONTROLLER_FAMILY_LOX) {
        GenerateBasicFeatures(printer, pdev, settings, features, queue);
    } else if (family == VAL_CONTROLLER_FAMILY_FERNEL) {
        // The one branch with two calls: the job-attribute header is generated ahead of the
        // features.
        AddJobAttrPjlHeader(printer, pdev, settings, features, queue);
        GenerateCustomProcSetFeatures(printer, pdev, settings, features, queue);
    } else if (family == VAL_CONTROLLER_FAMILY_CORVALEN || family == VAL_CONTROLLER_FAMILY_CORVALEN_B) {
        GenerateVirtualColorDeviceFeatures(printer, pdev, settings, features, queue);
    }
    // Runs for every family, even one that matched no branch. It has to follow Initialize, whose
    // envelope check still needs the paper of the generation before; if a generator throws, that
    // older paper stays saved.
    SavePageValuesInPdev(pdev, settings, features);
    return true;
}

void TPSInsertionCode::SavePageValuesInPdev(XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features)
{
    Step(u"SavePageValuesInPdev");
    XOemPdev::LastPagePaper& paper = pdev.GetLastPagePaper();
    const DEVMODEW* devmode = settings.GetDevmode();
    // Either bit alone marks the paper as custom; ResolveTrayMedia applies the same test, and the
    // two must stay in step.
    paper.customSize = devmode != nullptr && (devmode->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0;
    paper.paperSize = features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_SIZE);
    paper.paperLength = features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_LENGTH);
    paper.paperWidth = features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_WIDTH);
}

void TPSInsertionCode::SetQueueNupAndDuplex(XDevmode& settings, MsFeatureManager& features, InsertionQueue& queue)
{
    // Only these five layouts change the count. A missing or other value gives 1, which also
    // replaces a count left from an earlier generation.
    switch (settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET)) {
        case VAL_NUP_2:
            queue.SetNupCount(2);
            break;
        case VAL_NUP_4:
            queue.SetNupCount(4);
            break;
        case VAL_NUP_6:
            queue.SetNupCount(6);
            break;
        case VAL_NUP_9:
            queue.SetNupCount(9);
            break;
        case VAL_NUP_16:
            queue.SetNupCount(16);
            break;
        default:
            queue.SetNupCount(1);
            break;
    }
    // Whatever is not VAL_SIMPLEX counts as duplex, so both binding edges end up as the same flag.
    queue.SetDuplex(features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED) != VAL_SIMPLEX);
}

// The printer has to be told 1 while the driver repeats the pages itself, or the copies would
// multiply: 3 from the driver times 3 from the printer would give 9.
int TPSInsertionCode::GetPrinterCopyCount(XOemPdev& pdev, MsFeatureManager& features)
{
    if (pdev.GetPageSequenceState().IsInEffect())
        return 1;
    return features.GetMsIntegerFeatureValue(FEAT_MS_COPIES);
}

// The counterpart for code that needs the user's total: with 3 driver-made copies this gives 3
// while GetPrinterCopyCount gives 1.
int TPSInsertionCode::GetJobCopyCount(XOemPdev& pdev, MsFeatureManager& features)
{
    if (pdev.GetPageSequenceState().IsInEffect())
        return pdev.GetPageSequenceState().GetCopies();
    return features.GetMsIntegerFeatureValue(FEAT_MS_COPIES);
}

// Goes together with GetPrinterCopyCount's 1: pages that already arrive in collated order leave
// the printer nothing to collate.
std::int32_t GetCollationValue(XOemPdev& pdev, MsFeatureManager& features)
{
    if (pdev.GetPageSequenceState().IsInEffect())
        return VAL_UNCOLLATED;
    return features.GetMsOptionFeatureValue(FEAT_MS_COLLATION);
}

bool TPSInsertionCode::AllowsCollatedStaple(XOemPdev&, MsFeatureManager&, std::int32_t)
{
    return true;
}

// Looks at FEAT_JOB_PASSCODE alone, not at the further sources GetJobPasscode tries, because
// Initialize uses the answer to settle the job type on which those sources depend.
bool TPSInsertionCode::HasJobPasscode(XDevmode& settings)
{
    bool found = false;
    const CXString passcode = settings.GetStringValueFromAttributeBytes(FEAT_JOB_PASSCODE, &found);
    return found && !passcode.IsEmpty();
}

// The passcode argument is overwritten from the start, so it is empty whenever the result is
// false. The last fallback depends on the job type, so Initialize must have settled it.
bool TPSInsertionCode::GetJobPasscode(XOemPdev& pdev, XDevmode& settings, CXString& passcode)
{
    passcode = settings.GetStringValueFromAttributeBytes(FEAT_JOB_PASSCODE);
    if (passcode.IsEmpty())
        pdev.GetTextProperty(PDEVPROP_JOB_PASSCODE, passcode);
    if (passcode.IsEmpty()) {
        if (job_.jobType == VAL_JOB_TYPE_SECURE) {
            passcode = settings.GetStringValueFromAttributeBytes(FEAT_SECURE_PRINT_PIN);
        } else {
            AttributeBytesIndexedList savedJob;
            AttributeBytesIndexedList savedJobSettings;
            if (settings.GetCollectionFromAttributeBytes(FEAT_SAVED_JOB, savedJob) &&
                savedJob.GetCollectionByIndex(FEAT_SAVED_JOB_SETTINGS, 0, savedJobSettings))
                passcode = savedJobSettings.GetDataBlobValue(FEAT_SAVED_JOB_PASSCODE).getAsStringValueFromAnsiBuffer();
        }
    }
    return !passcode.IsEmpty();
}

// The found flag stays false when either collection is missing, so a missing collection and a
// missing access value both end in VAL_UNSPECIFIED.
std::int32_t TPSInsertionCode::SavedJobAccess(XDevmode& settings)
{
    AttributeBytesIndexedList savedJob;
    AttributeBytesIndexedList savedJobSettings;
    bool found = false;
    std::int32_t access = VAL_UNSPECIFIED;
    if (settings.GetCollectionFromAttributeBytes(FEAT_SAVED_JOB, savedJob) &&
        savedJob.GetCollectionByIndex(FEAT_SAVED_JOB_SETTINGS, 0, savedJobSettings))
        access = savedJobSettings.GetOptionValue(FEAT_SAVED_JOB_ACCESS, &found);
    return found ? access : VAL_UNSPECIFIED;
}

// A secure job counts as held unless its mode is exactly the waiver, so a missing mode still
// demands a passcode. A stored job is the reverse: without an access value it is not held.
bool TPSInsertionCode::IsHeldUnderPasscode(XDevmode& settings) const
{
    if (job_.jobType == VAL_JOB_TYPE_SECURE)
        return settings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_MODE) != VAL_SECURE_PRINT_WITHOUT_PASSCODE;
    return job_.jobType == VAL_JOB_TYPE_SAVED_PRINT && SavedJobAccess(settings) == VAL_SAVED_JOB_PRIVATE;
}

CXString TPSInsertionCode::RequireHeldJobPasscode(XOemPdev& pdev, XDevmode& settings, const char16_t* method)
{
    CXString passcode;
    // The passcode is looked up only for a held job, so one lying in the settings of another job
    // is not returned. Only two kinds of job can be held, which is why the message needs just two
    // names.
    if (IsHeldUnderPasscode(settings) && !GetJobPasscode(pdev, settings, passcode))
        T2_THROW(PrintJobFailure, method, u"a %s job has no passcode: it is not sent",
                 job_.jobType == VAL_JOB_TYPE_SECURE ? u"secure-print" : u"private stored");
    return passcode;
}

bool TPSInsertionCode::IsWindowsSeparatorPageSelected(HANDLE printer)
{
    return Printer(printer).IsMSSeparatorPageSelected();
}

// Works in stages: read what the job asks for, adjust it to the tray's configured media, recheck
// an envelope against the last paper, then write back and record. The three changed flags limit
// the writing to the collections concerned, and a job that needed no change keeps its stored
// settings untouched.
void TPSInsertionCode::ResolveTrayMedia(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features)
{
    job_.trayHasConfiguredMediaType = false;
    bool mediaTypeChanged = false;
    bool colorChanged = false;
    bool trayChanged = false;

    // Two collections go by the id FEAT_MEDIA: the one inside the output paper carries the media
    // type, the one at the top level the colour and tray. Each is written back to its own place
    // below.
    AttributeBytesIndexedList outputPaper;
    AttributeBytesIndexedList outputMedia;
    AttributeBytesIndexedList media;
    std::int32_t mediaType = VAL_UNSPECIFIED;
    std::int32_t color = VAL_UNSPECIFIED;
    if (settings.GetCollectionFromAttributeBytes(FEAT_OUTPUT_PAPER, outputPaper) &&
        outputPaper.GetCollection(FEAT_MEDIA, outputMedia))
        mediaType = outputMedia.GetOptionValueOrNewId(FEAT_MEDIA_TYPE);
    const bool hasMedia = settings.GetCollectionFromAttributeBytes(FEAT_MEDIA, media);
    if (hasMedia)
        color = media.GetOptionValueOrNewId(FEAT_MEDIA_COLOR);

    std::int32_t tray = VAL_UNSPECIFIED;
    // A fax job takes its tray from the job's settings; other jobs take it from the DEVMODE's
    // default source, mapped to a tray value.
    if (job_.jobType == VAL_JOB_TYPE_FAX)
        tray = hasMedia ? media.GetOptionValueOrNewId(FEAT_INPUT_TRAY) : VAL_UNSPECIFIED;
    else
        tray = features.GetValuEnumFromMsInputBinId(
            features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE));

    // Automatic selection names no particular tray to ask about, and without services there is
    // nobody to ask. The job's own values then stand, apart from the envelope check below.
    if (services_ != nullptr && tray != VAL_UNSPECIFIED && tray != VAL_TRAY_AUTO_SELECT) {
        const std::int32_t trayType = services_->GetTrayMediaTypeEnum(ValueId(tray));
        if (trayType == VAL_UNSPECIFIED) {
            // The tray reports no media type, so the printer's configured values are asked for
            // instead. Products of VAL_CONTROLLER_FAMILY_QUARNO skip this and keep what the job
            // asked for.
            if (job_.controllerFamily != VAL_CONTROLLER_FAMILY_QUARNO) {
                int answer = ConfiguredValue(printer, LoadedWorkflowObject::CONFIGURED_MEDIA_TYPE);
                if (answer >= kFirstUnknownConfiguredValue)
                    answer = VAL_UNSPECIFIED;
                // Only a specific request is replaced; a job open to any type, or naming none,
                // stays so. An answer of 11220 has just become VAL_UNSPECIFIED, so it takes the
                // place of a specific type too.
                if (answer != mediaType && mediaType != VAL_MEDIA_TYPE_ANY && mediaType != VAL_UNSPECIFIED) {
                    mediaType = answer;
                    mediaTypeChanged = true;
                }
                // A colour answer the job cannot take becomes the media type's System-Default
                // value, as the printers expect it.
                answer = ConfiguredValue(printer, LoadedWorkflowObject::CONFIGURED_MEDIA_COLOR);
                if (answer >= kFirstUnknownConfiguredValue)
                    answer = VAL_MEDIA_TYPE_SYSTEM_DEFAULT;
                if (answer != color && color != VAL_MEDIA_COLOR_ANY && color != VAL_UNSPECIFIED) {
                    color = answer;
                    colorChanged = true;
                }
            }
        } else {
            job_.trayHasConfiguredMediaType = true;
            // Unlike the branch above, the tray's own type wins over any request, including one
            // for any type or for none.
            if (trayType != mediaType) {
                mediaType = trayType;
                mediaTypeChanged = true;
            }
            int configuredTray = ConfiguredValue(printer, LoadedWorkflowObject::CONFIGURED_TRAY);
            // Without a usable answer the job moves from its named tray to automatic selection,
            // and that counts as a change to write back.
            if (configuredTray >= kFirstUnknownConfiguredValue || configuredTray == VAL_UNSPECIFIED)
                configuredTray = VAL_TRAY_AUTO_SELECT;
            if (configuredTray != tray) {
                tray = configuredTray;
                trayChanged = true;
            }
        }
    }

    // An envelope whose paper changed since the last generation is no longer known to be one.
    if (pdev.GetPageCount() > 1 && mediaType == VAL_MEDIA_TYPE_ENVELOPE) {
        const XOemPdev::LastPagePaper& saved = pdev.GetLastPagePaper();
        const DEVMODEW* devmode = settings.GetDevmode();
        bool unchanged = false;
        // Custom papers are compared by length and width, others by the paper size value. A custom
        // paper after a standard one counts as changed whatever its measurements, because
        // saved.customSize is then false.
        if (devmode != nullptr && (devmode->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0)
            unchanged = saved.customSize &&
                        features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_LENGTH) == saved.paperLength &&
                        features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_WIDTH) == saved.paperWidth;
        else
            unchanged = features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_SIZE) == saved.paperSize;
        if (!unchanged) {
            mediaType = VAL_UNSPECIFIED;
            mediaTypeChanged = true;
            int answer = ConfiguredValue(printer, LoadedWorkflowObject::CONFIGURED_MEDIA_TYPE);
            if (answer >= kFirstUnknownConfiguredValue)
                answer = VAL_UNSPECIFIED;
            // The configured type steps in only when it is specific; otherwise the job goes on
            // with VAL_UNSPECIFIED.
            if (answer != VAL_MEDIA_TYPE_ANY && answer != VAL_UNSPECIFIED)
                mediaType = answer;
        }
    }

    // A reference into the settings, so the collections set below are already in the list that is
    // stored further down.
    AttributeBytesIndexedList& list = settings.GetAttributeBytesIndexedList();
    if (mediaTypeChanged) {
        // Written from the inside out: the type into the media, the media into the output paper,
        // that into the list. Leaving out a level would lose the change.
        outputMedia.SetOptionValue(FEAT_MEDIA_TYPE, static_cast<tagValueEnum>(mediaType));
        outputPaper.SetCollection(FEAT_MEDIA, outputMedia);
        list.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    }
    if (colorChanged)
        media.SetOptionValue(FEAT_MEDIA_COLOR, static_cast<tagValueEnum>(color));
    if (trayChanged) {
        media.SetOptionValue(FEAT_INPUT_TRAY, static_cast<tagValueEnum>(tray));
        int bin = services_ != nullptr ? services_->GetMsTrayId(ValueId(tray), false) : 0;
        // A tray without a Windows bin of its own is chosen automatically, as the DEVMODE mapping
        // writes it: a default source of 0 maps to no tray and would fail every later generation.
        if (bin == 0)
            bin = MsDevmodeValueMapper::kBinAutoSelect;
        features.SetMsIntegerFeatureValue(FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, bin);
    }
    // Colour and tray share this collection, so one write serves both.
    if (colorChanged || trayChanged)
        list.SetCollection(FEAT_MEDIA, media);

    if (mediaTypeChanged || colorChanged || trayChanged) {
        const ByteBuffer* stored = settings.GetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES);
        // Starts from the stored attributes when there are some, so that only the data-model name
        // space is replaced.
        PersistentAttributes attributes = stored != nullptr ? PersistentAttributes(*stored) : PersistentAttributes();
        attributes.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), list);
        const ByteBuffer state = attributes.GetPersistentAttributesState();
        // A state of exactly 5400 bytes is still stored. A larger one is left out of the DEVMODE,
        // and the generation goes on with the settled values recorded below.
        if (state.size() <= kLargestStoredSettings) {
            settings.SetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, state);
            settings.WriteBack(true);
        }
    }

    // Recorded on each run, changed or not, so the PDEV does not keep the tray or media type of an
    // earlier generation.
    job_.mediaType = mediaType;
    job_.mediaColor = color;
    job_.tray = tray;
    pdev.GetPageRotationState().mediaType = mediaType;
    pdev.GetPageRotationState().tray = tray;
}

void TPSInsertionCode::GetColorSettings(XDevmode& settings, MsFeatureManager& features)
{
    // Values assigned before an exception stay and the rest keep what they held, in a fresh object
    // the defaults of InsertionCodeJobData.
    try {
        job_.colorDevice = Product().GetInfo(kInfoTypeColor).Compare(u"Color") == 0;
        if (job_.colorDevice) {
            job_.devmodeColorMode = features.GetMsOptionFeatureValue(FEAT_MS_COLOR_MODE);
            job_.jobColorMode = settings.GetOptionValueFromAttributeBytes(FEAT_COLOR_MODE);
            // A monochrome DEVMODE overrides the job's colour setting, but not the other way
            // round: a monochrome job setting leaves devmodeColorMode as it was read.
            if (job_.devmodeColorMode == VAL_COLOR_MODE_MONOCHROME)
                job_.jobColorMode = VAL_COLOR_MODE_MONOCHROME;
        } else {
            // A device without colour is monochrome in both values, whatever the settings ask for.
            job_.devmodeColorMode = VAL_COLOR_MODE_MONOCHROME;
            job_.jobColorMode = VAL_COLOR_MODE_MONOCHROME;
        }
        job_.colorCorrection = settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_COLOR_CORRECTION);
        // Has to be noted before the next step replaces VAL_COLOR_CUSTOM with the custom
        // correction's own value; afterwards only this flag tells that the choice was a custom
        // one.
        job_.customColorCorrection = job_.colorCorrection == VAL_COLOR_CUSTOM;
        if (job_.customColorCorrection)
            job_.colorCorrection =
                settings.GetAttributeBytesIndexedList().GetOptionValueOrNewId(FEAT_CUSTOM_COLOR_CORRECTION);
    } catch (const std::exception& e) {
        TalvoException::DisplayExceptionMessage(e, __FILE__, __LINE__, u"TPSInsertionCode::GetColorSettings", false);
    } catch (...) {
        TalvoException::DisplayUnknownExceptionMessage(__FILE__, __LINE__, u"TPSInsertionCode::GetColorSettings",
                                                       false);
    }
}
