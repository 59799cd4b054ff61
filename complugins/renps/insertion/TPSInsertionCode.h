// TPSInsertionCode: one generation of the insertion set. RenPs::Command makes one on the stack for
// the loaded workflow object whenever the set has to be (re)generated, initialises it from the
// job's settings, the settings accessor, the product data and the resolved user name, lets it queue
// the PJL job start, the begin and end comments and the hold header of the products that take them,
// and asks it to run the generator of the product's controller family, which turns the job's
// settings into PdlInsertion records in the PDEV's queue.
//
// The object also holds the job's values that every family generator reads (names, job type,
// colour settings, tray and media) and answers the small questions they share (copies, collation,
// passcode, separator page). The family generators and the building blocks are members too; each
// kind lives in a source file of its own. No virtual functions.
#pragma once

#include "renps/insertion/OptionTables.h"
#include "renps/queue/PdlInsertion.h"

#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"

#include <cstdint>

class ApplicationFeatureServices;
class InsertionQueue;
class LoadedWorkflowObject;
class MsFeatureManager;
class ProductData;
class XDevmode;
class XOemPdev;
struct OidRunState;

// The job's values of one generation, in the order of their filling.
struct InsertionCodeJobData {
    std::uint32_t codePage = 0;  // 65001 when the job's texts go out as UTF-8, else 0 (the ANSI code page)
    std::int32_t jobType = DataModelIds::VAL_UNSPECIFIED;
    std::int32_t controllerFamily = 0;
    bool pjlCommentForm = false;  // the OID attributes go out as "@PJL COMMENT" lines
    bool foreignApi = false;
    CXString productId;
    CXString userName;
    CXString savedJobName;
    CXString jobName;
    std::int32_t lightness = 0;
    std::int32_t contrast = 0;
    std::int32_t saturation = 0;
    std::int32_t cyanRed = 0;
    std::int32_t magentaGreen = 0;
    std::int32_t yellowBlue = 0;
    std::int32_t tray = DataModelIds::VAL_UNSPECIFIED;
    std::int32_t mediaColor = DataModelIds::VAL_UNSPECIFIED;
    std::int32_t mediaType = DataModelIds::VAL_UNSPECIFIED;
    bool trayHasConfiguredMediaType = false;
    std::int32_t devmodeColorMode = DataModelIds::VAL_COLOR_MODE_MONOCHROME;
    std::int32_t jobColorMode = DataModelIds::VAL_COLOR_MODE_MONOCHROME;
    std::int32_t colorCorrection = DataModelIds::VAL_UNSPECIFIED;
    bool colorDevice = false;
    bool customColorCorrection = false;
    CXString markerComments[3];  // the three marker comment blocks of the job's header
};

class TPSInsertionCode {
public:
    // For tests and diagnostics: told the name of every step a generation runs ("Initialize",
    // "WritePjlJobStart", "GenerateBasicFeatures" ...), in order. One observer for the process;
    // null (the default) tells nobody.
    using StepObserver = void (*)(void* context, const char16_t* step);
    static void SetStepObserver(StepObserver observer, void* context);

    // The workflow object is borrowed; its product data is asked for afresh at every use.
    explicit TPSInsertionCode(LoadedWorkflowObject* workflow);
    ~TPSInsertionCode();
    TPSInsertionCode(const TPSInsertionCode&) = delete;
    TPSInsertionCode& operator=(const TPSInsertionCode&) = delete;

    // Gathers the job's values for the generation; services (borrowed) may be null. Also settles the
    // job's tray and media (ResolveTrayMedia) and the queue's N-up count and duplex.
    void Initialize(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                    InsertionQueue& queue, const CXString& userName, ApplicationFeatureServices* services);
    // Runs the generator of the product's controller family, then keeps the paper of this generation
    // in the PDEV; always true.
    bool GenerateFamilyFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                InsertionQueue& queue);

    // The PJL job start (exit, JOB NAME, language switch; the end of job at the end of the stream).
    void WritePjlJobStart(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                          InsertionQueue& queue);
    // The markers around the driver's part of the job; pjl chooses their PJL-comment form.
    void WriteBeginComment(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                           InsertionQueue& queue, bool pjl);
    void WriteEndComment(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                         InsertionQueue& queue, bool pjl);
    // The hold header: the hold-key dialect for foreign-API products, the OID comment dialect for the
    // PJL-comment form, nothing for others.
    void AddPjlHoldHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                          InsertionQueue& queue);
    // The job-attribute header of the custom-procset family: the L dialect for PM56, the JOBATTR
    // dialect for the others.
    void AddJobAttrPjlHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                             InsertionQueue& queue);

    // The family generators, each run by GenerateFamilyFeatures for its products.
    void GeneratePrintTicketFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                     InsertionQueue& queue);
    void GenerateGenericDriverFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                       InsertionQueue& queue);
    void GeneratePageDeviceDictionaryFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                              MsFeatureManager& features, InsertionQueue& queue);
    void GenerateOidOrPjlCommentFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                         InsertionQueue& queue);
    void GenerateBasicFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                               InsertionQueue& queue);
    void GenerateCustomProcSetFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                       InsertionQueue& queue);
    void GenerateVirtualColorDeviceFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                            MsFeatureManager& features, InsertionQueue& queue);

    // The per-page line of the diagnostics channel at the page set-up point (no stream output), while
    // the channel is on; settles the job's tray and media again first. Always true.
    bool ReportPageDiagnostics(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                               ApplicationFeatureServices* services);

    // The code the family generators share around their feature code.

    // The paper type as a /MediaClass request: the product's command for the value, else the
    // MediaClass table's block (a comment line for VAL_UNSPECIFIED), queued for the set-up and each
    // page's set-up. False, nothing queued, for a value that has neither.
    bool AddMediaTypeCode(PdlInsertion& record, InsertionQueue& queue, std::int32_t mediaType);
    // The rendering intents of one colour kind (0 RGB, 1 CMYK, 2 spot, 3 CIE, 4 grey) for graphics
    // and images, read from the job's settings (collection 2) or the collection of that id in them;
    // topLevel reads the CMYK intents from the job's own settings.
    void AddColorIntentCode(XDevmode& settings, InsertionQueue& queue, std::int32_t collectionId, int kind,
                            bool topLevel);
    // The colour adjustment items of the settings (as for the intents): six blocks an item.
    void AddColorAdjustmentCode(XDevmode& settings, InsertionQueue& queue, std::int32_t collectionId);
    // The comments naming the driver, its version and platform, the DEVMODE's colour management (each
    // page) and the tray mapping in force.
    void AddDriverInfoComments(HANDLE printer, InsertionQueue& queue, MsFeatureManager& features);
    // The page rotation by 180 degrees: for N-up the rotated N-up procedure (only when rotated), else
    // each page's turn about the page's centre or its absence, for a page of width by length.
    void AddRotate180Code(XDevmode& settings, PdlInsertion& record, InsertionQueue& queue,
                          MsFeatureManager& unused, const Dimension& width, const Dimension& length, bool rotate);
    // The same turn, unless bookletTurns: a booklet's imposition then turns the pages itself, and the
    // PDEV keeps for it whether to.
    void AddPageTurn(XOemPdev& pdev, XDevmode& settings, InsertionQueue& queue, MsFeatureManager& features,
                     const Dimension& width, const Dimension& length, bool rotate, bool bookletTurns);
    // Whether a booklet's imposition turns the pages, for the families where it turns only a
    // portrait booklet that is not mirrored.
    static bool BookletTurnsPortraitPages(XDevmode& settings, MsFeatureManager& features, std::int32_t orientation);
    // The three marker blocks of the job (GetJobData().markerComments), or none, by the settings.
    void PrepareMarkerComments(HANDLE printer, XDevmode& settings);

    // The paper this generation used, for the next generation's envelope check: whether the DEVMODE
    // carries a paper length or width, and the accessor's paper size, length and width.
    void SavePageValuesInPdev(XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features);
    // The queue's N-up count from FEAT_PAGES_PER_SHEET and its duplex flag from the DEVMODE.
    void SetQueueNupAndDuplex(XDevmode& settings, MsFeatureManager& features, InsertionQueue& queue);
    // Copies the printer makes: 1 while the driver makes the collated copies, else the DEVMODE's.
    int GetPrinterCopyCount(XOemPdev& pdev, MsFeatureManager& features);
    // Copies of the job: the driver's count while it collates, else the DEVMODE's.
    int GetJobCopyCount(XOemPdev& pdev, MsFeatureManager& features);
    // Whether a collated staple may be asked for; every combination may.
    bool AllowsCollatedStaple(XOemPdev& pdev, MsFeatureManager& features, std::int32_t staple);
    // FEAT_JOB_PASSCODE is present and not empty.
    static bool HasJobPasscode(XDevmode& settings);
    // The job's passcode: FEAT_JOB_PASSCODE, else the PDEV's passcode property, else (a secure job)
    // FEAT_SECURE_PRINT_PIN or (any other) the saved job's passcode bytes as ANSI text. True when
    // not empty.
    bool GetJobPasscode(XOemPdev& pdev, XDevmode& settings, CXString& passcode);
    // The access of a stored job (VAL_SAVED_JOB_PUBLIC, VAL_SAVED_JOB_PRIVATE), VAL_UNSPECIFIED when
    // the settings hold none.
    static std::int32_t SavedJobAccess(XDevmode& settings);
    // Whether the printer is to hold the job under a passcode: a secure-print job (unless the user
    // chose secure printing without a passcode), or a stored job whose access is private.
    bool IsHeldUnderPasscode(XDevmode& settings) const;
    // The passcode of a job held under one (empty for any other job). A held job never goes out
    // without one, for it would print openly or be held under a code nobody chose: every family's
    // generator asks here, and a held job without a passcode throws PrintJobFailure naming the
    // generator (method), so the job fails with a report and nothing of it is sent.
    CXString RequireHeldJobPasscode(XOemPdev& pdev, XDevmode& settings, const char16_t* method);
    // Whether a Windows separator page is chosen for the printer.
    static bool IsWindowsSeparatorPageSelected(HANDLE printer);
    // Settles the job's tray, media type and colour against the trays' configured media, writes
    // what changed back into the job's settings (and the DEVMODE's default source), and keeps the
    // final media type and tray in the PDEV.
    void ResolveTrayMedia(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features);
    // The colour values of the job; reports a failure and keeps what was set.
    void GetColorSettings(XDevmode& settings, MsFeatureManager& features);

    // The building blocks every generator makes its insertions with.

    // The text as an insertion: its bytes in the code page (0 or 65001) without the terminator.
    // False, the record untouched, for a text that gives no bytes.
    static bool MakeInsertionFromText(PdlInsertion& record, std::int32_t featureId, const CXString& text,
                                      std::int32_t section, std::int32_t repeatType, std::uint32_t codePage);
    // A DSC feature block: "\nfeaturebegin{\n%%BeginFeature: *K O\n\tC\n%%EndFeature\n}featurecleanup\n".
    static CXString MakeFeatureBlock(const CXString& featureKeyword, const CXString& optionKeyword,
                                     const CXString& code);
    // The same as a non-PPD feature: the option keyword also in front of the code, no tab.
    static CXString MakeNonPpdFeatureBlock(const CXString& featureKeyword, const CXString& optionKeyword,
                                           const CXString& code);
    // The product's command for a feature's value by PDL type and key (the first argument is not
    // used); true when the product has one.
    bool GetProductPdlCommand(int unused, std::int32_t featureId, std::int32_t valueId, const CXString& key,
                              int pdlType, ByteBuffer& command);
    // Queues the code of one feature: the product's commands when lookUp asks for them and the
    // product has some, else the option table's row of the feature's value (valueMode 0 the
    // DEVMODE's, 1 the job settings'), wrapped (wrapMode 0) as a feature block or (1) as it is.
    void AddProductDataFeatureCode(HANDLE printer, bool lookUp, int valueMode, int wrapMode, XDevmode& settings,
                                   MsFeatureManager& features, std::int32_t featureId, const OptionTableRow* rows,
                                   int rowCount, int unused, InsertionQueue& queue, std::int32_t section,
                                   std::int32_t repeatType);

    // The values gathered so far.
    const InsertionCodeJobData& GetJobData() const { return job_; }

private:
    // The loaded workflow object's product data; ExceptionInvalidArgumentNullPointer without one.
    ProductData& Product() const;
    // Tells the step observer.
    static void Step(const char16_t* step);
    // Queues text as an insertion of feature 0 when it gives bytes.
    void QueueText(InsertionQueue& queue, const CXString& text, std::int32_t section, std::uint32_t codePage = 0,
                   std::int32_t featureId = 0);
    // The configured value of a kind, as the workflow object answers it.
    int ConfiguredValue(HANDLE printer, int kind);
    // The hold header's two dialects and the job-attribute header's two.
    void AddHoldKeyHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                          InsertionQueue& queue);
    void AddOidCommentHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                             InsertionQueue& queue);
    void AddLJobHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                       InsertionQueue& queue);
    void AddJobAttrHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                          InsertionQueue& queue, bool separatorPage);
    // A printer whose device settings ask for secure jobs makes every job a secure one.
    void TakePrinterSecurePrintRequest(HANDLE printer);
    // A one-copy proof job whose settings print one copy as normal becomes a normal job.
    void TurnOneCopyProofIntoNormal(XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features);
    // The virtual-colour-device generator's job-type line (a held job without a passcode of at
    // least four characters throws PrintJobFailure) and its cover lines.
    void AddVirtualColorDeviceJobType(XOemPdev& pdev, XDevmode& settings, InsertionQueue& queue);
    void AddVirtualColorDeviceCovers(HANDLE printer, XDevmode& settings, MsFeatureManager& features,
                                     InsertionQueue& queue);

    // The OID-attribute generator's parts (OidPjlCommentGenerator.cpp, OidOutputCode.cpp): the job
    // lines of the comment form, the check that a held job goes out only with its password, the
    // accounting lines, and the colour, output, finishing and media steps.
    void AddOidJobLines(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                        InsertionQueue& queue);
    void RequireUsableHeldJobPasscode(XOemPdev& pdev, XDevmode& settings);
    void FailHeldJobWithoutPassword(XDevmode& settings, bool noPassword);
    void AddOidAccountingLines(HANDLE printer, ProductData& product, XOemPdev& pdev, XDevmode& settings,
                               InsertionQueue& queue);
    void AddOidOutputFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                              InsertionQueue& queue, OidRunState& run);

    LoadedWorkflowObject* workflow_;
    ApplicationFeatureServices* services_ = nullptr;
    InsertionCodeJobData job_;
};

// The DEVMODE's collation: uncollated while the driver makes the collated copies.
std::int32_t GetCollationValue(XOemPdev& pdev, MsFeatureManager& features);
