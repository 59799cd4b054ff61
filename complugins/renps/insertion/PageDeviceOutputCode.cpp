// The page-device generator's output, finishing and media code: output bin, staple, punch and
// booklet fold, covers, slip sheets, the size-mismatch policy, job offset, collation, image
// smoothing, the tray, manual feed and the media type.
#include "renps/insertion/PageDeviceSteps.h"

#include "renps/insertion/JobTypePostScriptTemplates.h"
#include "renps/queue/InsertionQueue.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PageRotation.h"
#include "msdevmode/MsFeatureManager.h"

#include "platform/PrintOem.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ValueId.h"

using namespace DataModelIds;

namespace pagedevice {

namespace {

constexpr int kPdlPostScript = 3;

// One choice of a setting: the option id, the keyword that names it in the feature block, and the
// PostScript that carries it out. The tables are constant and hold only literals, so a Row pointer
// stays valid for as long as its table does.
struct Row {
    std::int32_t value;
    const char16_t* option;
    const char16_t* code;
};

// Returns the first matching row, or nullptr when the value is not in the table. Callers take
// nullptr to mean "send nothing" or "keep the default block", so a value without a row is not an
// error.
const Row* FindRow(const Row* rows, std::size_t count, std::int32_t value)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (rows[i].value == value)
            return &rows[i];
    }
    return nullptr;
}

// Takes the row count from the array type, so a table can gain rows without a count to keep in
// step. The three-argument call goes to the overload above.
template <std::size_t N>
const Row* FindRow(const Row (&rows)[N], std::int32_t value)
{
    return FindRow(rows, N, value);
}

// Counterpart of QueueBlock for steps that choose their own feature id or section, or that hold a
// finished block. A text that MakeInsertionFromText turns down is not queued.
void QueueAt(const StepContext& step, std::int32_t featureId, const CXString& text, std::int32_t section)
{
    PdlInsertion record;
    if (TPSInsertionCode::MakeInsertionFromText(record, featureId, text, section, REPEAT_ONCE_PER_CHANGE, 0))
        step.queue.AddOrReplaceInsertion(record);
}

CXString Block(const char16_t* feature, const CXString& option, const CXString& code)
{
    return TPSInsertionCode::MakeFeatureBlock(CXString(feature), option, code);
}

// The DEVMODE paper sizes on which a single staple at the portrait front is the "Front" one.
bool FrontStapledPaper(int devmodePaper)
{
    constexpr int kLetter = 1;
    constexpr int kA4 = 9;
    constexpr int kB5 = 13;
    return devmodePaper == kLetter || devmodePaper == kA4 || devmodePaper == kB5;
}

}  // namespace

// Asks the product data first and returns if it has a command for this bin, so the built-in table
// serves only products without one. The keyword then differs as well: the product path uses the
// value's own name, the table its fixed option text.
void AddOutputBin(const StepContext& step)
{
    const std::int32_t bin = step.settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_BIN);
    ByteBuffer command;
    const CXString binName = ValueId(bin).GetValueName();
    if (step.code.GetProductPdlCommand(0, FEAT_OUTPUT_BIN, bin, CXString(), kPdlPostScript, command)) {
        QueueBlock(step, CXString(u"OutputBin"), binName, command.getAsStringValueFromAnsiBuffer());
        return;
    }
    static constexpr Row kBins[] = {
        {VAL_OUTPUT_BIN_TOP, u"TopBin", u" << /OutputType (Top Bin) >> talvo$pagedevice copy pop\n"},
        {VAL_OUTPUT_BIN_STACKER, u"StackerBin", u" << /OutputType (Stacker) >> talvo$pagedevice copy pop\n"},
        {VAL_OUTPUT_BIN_MAIN, u"OffsetBin", u" << /OutputType (Offset Bin) >> talvo$pagedevice copy pop\n"},
        {VAL_OUTPUT_BIN_FINISHER, u"FinisherOutputBin", u" << /OutputType (Finisher Bin) >> talvo$pagedevice copy pop\n"},
        {VAL_OUTPUT_BIN_SIDE, u"LeftSideOutputBin", u" << /OutputType (Left Side Bin) >> talvo$pagedevice copy pop\n"},
    };
    // A bin without a row, such as an unspecified one, queues no block and leaves OutputType
    // alone.
    if (const Row* row = FindRow(kBins, bin))
        QueueBlock(step, CXString(u"OutputBin"), CXString(row->option), CXString(row->code));
}

// Starts with explicit "None" blocks, lets the list of finishing values replace them, and queues
// the results at the end. Because staple, punch and fold are separate variables, a job can combine
// a staple with punching, while within one kind the last value in the list wins.
void AddFinishing(const StepContext& step)
{
    // Without a staple the job still sends Staple 0, and without punching Punch false, so a value
    // left over from the printer's defaults does not apply.
    CXString staple = Block(u"Stapling", CXString(u"None"), CXString(u" << /Staple 0 >> talvo$pagedevice copy pop\n"));
    CXString punch = Block(u"Punch", CXString(u"None"), CXString(u"<< /Punch false >> talvo$pagedevice copy pop\n"));
    CXString fold;

    // Staple and punch blocks name the output bin themselves, and they are queued after
    // AddOutputBin's block. Bins other than the stacker and the main bin end up as the finisher
    // bin. This must be settled before the lambdas below are called, since they read it by
    // reference.
    CXString outputType(u"(Finisher Bin)");
    switch (step.settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_BIN)) {
        case VAL_OUTPUT_BIN_STACKER:
            outputType = CXString(u"(Stacker)");
            break;
        case VAL_OUTPUT_BIN_MAIN:
            outputType = CXString(u"(OffsetBin)");
            break;
        default:
            break;
    }

    // An explicit position decides alone: front is "Front", any other is "Rear". When unspecified,
    // portrait is compared with the paper group. Letter in portrait gives true == true, so
    // "Front", and Letter in landscape gives "Rear". Legal is not in the group, so portrait gives
    // true == false, "Rear", and landscape false == false, "Front".
    auto singlePosition = [&]() -> CXString {
        const std::int32_t position = step.settings.GetOptionValueFromAttributeBytes(FEAT_STAPLE_POSITION);
        if (position == VAL_STAPLE_POSITION_FRONT)
            return CXString(u"Front");
        if (position != VAL_UNSPECIFIED)
            return CXString(u"Rear");
        const bool portrait = GetEffectiveOrientation(step.settings, step.features) == VAL_ORIENTATION_PORTRAIT;
        const bool front = FrontStapledPaper(step.features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_PAPER_SIZE));
        return CXString(portrait == front ? u"Front" : u"Rear");
    };
    // Only StapleMode tells the staple variants apart; Staple 3 and Type 6 are the same for all. A
    // dual staple into the stacker becomes "<< /Staple 3 /OutputType (Stacker) /StapleDetails
    // <</Type 6 /StapleMode 2>> >>".
    auto stapled = [&](const CXString& position, int mode) {
        return Block(u"Stapling", position,
                     CXString(u"<< /Staple 3 /OutputType ") + outputType +
                         CXString::Formatted(u" /StapleDetails <</Type 6 /StapleMode %d>> >> talvo$pagedevice copy pop\n",
                                             mode));
    };
    // The text and the number describe the same choice, "3-Hole" with 3. The text only labels the
    // block, while the number is what reaches PunchHoles.
    auto punched = [&](const char16_t* holes, int count) {
        return Block(u"Punching", CXString(holes),
                     CXString::Formatted(u"<< /Punch true /PunchDetails <</Type 1 /PunchHoles %d>> /OutputType ", count) +
                         outputType + CXString(u" >> talvo$pagedevice copy pop\n"));
    };

    AttributeBytesIndexedList& docProps = step.settings.GetDocPropAttributeBytesIndexedList();
    const std::size_t count = docProps.GetIndexedCollectionCount(FEAT_FINISHING);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t value = docProps.GetOptionValueByIndex(FEAT_FINISHING, i);
        switch (value) {
            case VAL_STAPLE_SINGLE_PORTRAIT:
            case VAL_STAPLE_DUAL_LANDSCAPE:
            case VAL_STAPLE_QUAD:
                // When the staple is not allowed, this break leaves only the switch: the staple
                // block keeps its earlier content, "None" unless a previous value was accepted,
                // and the loop goes on with the next value.
                if (!step.code.AllowsCollatedStaple(step.pdev, step.features, value))
                    break;
                if (value == VAL_STAPLE_SINGLE_PORTRAIT) {
                    const CXString position = singlePosition();
                    // The keyword and the mode come from the same decision, "Front" with 0 and
                    // "Rear" with 1, so the label cannot contradict the code.
                    staple = stapled(position, position == CXString(u"Front") ? 0 : 1);
                } else if (value == VAL_STAPLE_DUAL_LANDSCAPE) {
                    staple = stapled(CXString(u"Dual"), 2);
                } else {
                    staple = stapled(CXString(u"Quad"), 4);
                }
                break;
            case VAL_PUNCH_2_HOLE:
                punch = punched(u"2-Hole", 2);
                break;
            case VAL_PUNCH_3_HOLE:
                punch = punched(u"3-Hole", 3);
                break;
            case VAL_PUNCH_4_HOLE:
                punch = punched(u"4-Hole", 4);
                break;
            case VAL_BOOKLET_FOLD_STAPLE:
            case VAL_BOOKLET_FOLD_NO_STAPLE: {
                const bool withStaple = value == VAL_BOOKLET_FOLD_STAPLE;
                const CXString option(withStaple ? u"Fold, Staple" : u"Fold, No Staple");
                // Both booklet variants send Staple 3 and differ only in StapleMode, 3 with a
                // staple and 5 without. The bin is fixed to the finisher here, whatever outputType
                // holds.
                fold = Block(u"Booklet Fold", option,
                             CXString::Formatted(u"<< /Staple 3 /OutputType (Finisher Bin) /StapleDetails <</Type 6 "
                                                 u"/StapleMode %d>> >> talvo$pagedevice copy pop\n",
                                                 withStaple ? 3 : 5));
                // The fold block writes the same Staple and StapleDetails keys, so the separate
                // staple block is emptied, including the "None" one with its Staple 0. The punch
                // block is left as it is.
                staple = CXString();
                break;
            }
            default:
                break;
        }
    }
    // The fold goes last because it shares Staple, StapleDetails and OutputType with the blocks
    // before it, and the last value written to talvo$pagedevice is the one that counts.
    QueueAt(step, 0, staple, PSINJECT_BEGINSETUP);
    QueueAt(step, 0, punch, PSINJECT_BEGINSETUP);
    QueueAt(step, 0, fold, PSINJECT_BEGINSETUP);
}

// An unspecified choice sends nothing at all, whereas "none selected" still queues the None cover
// and the default source. The two values must not be merged.
void AddCoverPages(const StepContext& step)
{
    AttributeBytesIndexedList& docProps = step.settings.GetDocPropAttributeBytesIndexedList();
    std::int32_t choice = docProps.GetOptionValue(FEAT_COVER_PAGES);
    if (choice == VAL_UNSPECIFIED)
        return;
    CXString cover = Block(u"TLVCoverPage", CXString(u"None"), CXString());
    // Tray 1 is the default source and is written as 0. The sources count from zero, so tray n is
    // sent as n - 1.
    CXString source =
        Block(u"TLVCoverPageSource", CXString(u"Tray1"), CXString(u"userdict /talvo$CoverPageSource 0 put"));
    if (choice != VAL_NONE_SELECTED) {
        bool found = false;
        // In a booklet any chosen cover becomes a front cover, so the FirstLast block is not built
        // for it. The setting has to be both present and true for this.
        if (docProps.GetBooleanValue(FEAT_BOOKLET, &found) && found)
            choice = VAL_COVER_PAGES_FRONT;
        if (choice == VAL_COVER_PAGES_FRONT) {
            const bool pm49Booklet = step.job.productId == CXString(u"PM49") &&
                                     step.settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET);
            // setcoverpages finds two operands on the stack, this number and then the source. The
            // number is 1, or 2 for a booklet on product PM49.
            cover = Block(u"TLVCoverPage", CXString(u"First"),
                          CXString::Formatted(u"%d\ntalvo$CoverPageSource\n/RRCustomProcs /ProcSet findresource "
                                              u"/setcoverpages get exec ",
                                              pm49Booklet ? 2 : 1));
        } else {
            // Here the first operand is not fixed in the driver: the printer picks 2 or 3 when the
            // code runs, according to talvo$booklet_job.
            cover = Block(u"TLVCoverPage", CXString(u"FirstLast"),
                          CXString(u"talvo$booklet_job {2}{3} ifelse\ntalvo$CoverPageSource\n/RRCustomProcs /ProcSet "
                                   u"findresource /setcoverpages get exec "));
        }
        AttributeBytesIndexedList frontCover;
        AttributeBytesIndexedList media;
        if (docProps.GetCollection(FEAT_FRONT_COVER, frontCover)) {
            frontCover.GetCollection(FEAT_MEDIA, media);
            // Tray 1 has no row because the default block already covers it. A tray that is not
            // listed also falls back to that default.
            static constexpr Row kSources[] = {
                {VAL_TRAY_2, u"Tray2", u"userdict /talvo$CoverPageSource 1 put"},
                {VAL_TRAY_3, u"Tray3", u"userdict /talvo$CoverPageSource 2 put"},
                {VAL_TRAY_4, u"Tray4", u"userdict /talvo$CoverPageSource 3 put"},
                {VAL_TRAY_5, u"Tray5", u"userdict /talvo$CoverPageSource 4 put"},
            };
            if (const Row* row = FindRow(kSources, media.GetOptionValue(FEAT_INPUT_TRAY)))
                source = Block(u"TLVCoverPageSource", CXString(row->option), CXString(row->code));
        }
    }
    // The source must come first: the cover code pushes talvo$CoverPageSource as an operand, so
    // the variable has to hold this job's tray by then.
    QueueAt(step, 0, source, PSINJECT_BEGINSETUP);
    QueueAt(step, 0, cover, PSINJECT_BEGINSETUP);
}

// Unlike the covers, both blocks are queued in every case. A job without slip sheets states
// SlipSheet 0 and source 0 explicitly, and the settings below only replace those defaults.
void AddSlipSheets(const StepContext& step)
{
    CXString slip = Block(u"Slipsheet", CXString(u"None"), CXString(u"talvo$pagedevice /SlipSheet 0 put"));
    CXString source = Block(u"TLVSlipSheetSource", CXString(u"Tray1"),
                            CXString(u"0 /RRCustomProcs /ProcSet findresource /setslipsheetsource get exec "));
    AttributeBytesIndexedList slipSheets;
    if (step.settings.GetDocPropAttributeBytesIndexedList().GetCollection(FEAT_SLIP_SHEETS, slipSheets) &&
        slipSheets.GetOptionValue(FEAT_SLIP_SHEET_POSITION) != VAL_NONE_SELECTED) {
        static constexpr Row kPositions[] = {
            {VAL_SLIP_SHEET_END_OF_JOB, u"EndOfJob", u"talvo$pagedevice /SlipSheet 2 put"},
            {VAL_SLIP_SHEET_END_OF_SET, u"EndOfSet", u"talvo$pagedevice /SlipSheet 3 put"},
            {VAL_SLIP_SHEET_END_OF_PAGE, u"EndOfPage", u"talvo$pagedevice /SlipSheet 4 put"},
        };
        // A position without a row keeps the None block with SlipSheet 0, even if a tray is found
        // for the source afterwards.
        if (const Row* row = FindRow(kPositions, slipSheets.GetOptionValue(FEAT_SLIP_SHEET_POSITION)))
            slip = Block(u"Slipsheet", CXString(row->option), CXString(row->code));
        AttributeBytesIndexedList media;
        slipSheets.GetCollection(FEAT_MEDIA, media);
        // The same zero-based count as for the covers, with tray 6 as 5. Here the number is passed
        // straight to setslipsheetsource and not stored in a variable.
        static constexpr Row kSources[] = {
            {VAL_TRAY_2, u"Tray2", u"1 /RRCustomProcs /ProcSet findresource /setslipsheetsource get exec "},
            {VAL_TRAY_3, u"Tray3", u"2 /RRCustomProcs /ProcSet findresource /setslipsheetsource get exec "},
            {VAL_TRAY_4, u"Tray4", u"3 /RRCustomProcs /ProcSet findresource /setslipsheetsource get exec "},
            {VAL_TRAY_5, u"Tray5", u"4 /RRCustomProcs /ProcSet findresource /setslipsheetsource get exec "},
            {VAL_TRAY_6, u"Tray6", u"5 /RRCustomProcs /ProcSet findresource /setslipsheetsource get exec "},
        };
        if (const Row* row = FindRow(kSources, media.GetOptionValue(FEAT_INPUT_TRAY)))
            source = Block(u"TLVSlipSheetSource", CXString(row->option), CXString(row->code));
    }
    QueueAt(step, 0, source, PSINJECT_BEGINSETUP);
    QueueAt(step, 0, slip, PSINJECT_BEGINSETUP);
}

void AddSizeMismatchPolicy(const StepContext& step)
{
    const std::int32_t action = step.settings.GetOptionValueFromAttributeBytes(FEAT_SIZE_MISMATCH_ACTION);
    const std::int32_t policy = step.settings.GetOptionValueFromAttributeBytes(FEAT_MEDIA_MISMATCH_POLICY);
    // Stores a procedure in userdict and does not run it, so TraySwitch and ManualFeed are read
    // when it is executed and may be set by later steps. It sets autofit, then clears MediaClass
    // if automatic tray switching is off and manual feed is absent or false. With tray 2 chosen
    // both tests hold and the media type is no longer matched; with AutoSelect TraySwitch is true
    // and MediaClass stays.
    auto code = [](bool scale) {
        return CXString::Formatted(
            u"userdict /talvo$media_mismatch_code {\n      %s /RRCustomProcs /ProcSet findresource /setautofit get "
            u"exec\n      talvo$pagedevice /TraySwitch get not\n      talvo$pagedevice /ManualFeed known "
            u"{talvo$pagedevice /ManualFeed get}{false} ifelse not and\n     {\n        talvo$pagedevice /MediaClass "
            u"null put\n     } if\n  } put\n",
            scale ? u"true" : u"false");
    };
    // No scaling applies under any mismatch policy, while scaling is sent only together with the
    // policy that ignores the media type. All other combinations queue nothing, so
    // talvo$media_mismatch_code is not redefined here.
    if (action == VAL_MISMATCH_NO_SCALE)
        QueueBlock(step, CXString(u"size mismatch policy"), CXString(u"no scale"), code(false));
    else if (action == VAL_MISMATCH_SCALE && policy == VAL_MISMATCH_IGNORE_TYPE)
        QueueBlock(step, CXString(u"size mismatch policy"), CXString(u"scale"), code(true));
}

// Only the first entry of the offset list counts. The result goes into talvo$jog and not into the
// page device; AddCollation copies it to Jog for collated jobs.
void AddJobOffset(const StepContext& step)
{
    switch (step.settings.GetDocPropAttributeBytesIndexedList().GetOptionValueByIndex(FEAT_OFFSET_STACKING, 0)) {
        case VAL_JOB_OFFSET_NONE:
            QueueBlock(step, CXString(u"job-offset"), CXString(u"Disabled"),
                       CXString(u"userdict /talvo$jog currentpagedevice /Jog get put"));
            break;
        case VAL_JOB_OFFSET_SET:
            QueueBlock(step, CXString(u"job-offset"), CXString(u"Enabled"), CXString(u"userdict /talvo$jog 3 put"));
            break;
        default:
            break;
    }
}

// Proof jobs, print-with jobs and booklets are always collated, whatever the driver settings say.
// The override comes before the tests, so such a job never gets the "Off" block.
void AddCollation(const StepContext& step)
{
    std::int32_t collation = GetCollationValue(step.pdev, step.features);
    if (step.job.jobType == VAL_JOB_TYPE_PROOF || step.job.jobType == VAL_JOB_TYPE_PRINT_WITH ||
        step.settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET))
        collation = VAL_COLLATED;
    if (collation == VAL_COLLATED)
        QueueBlock(step, CXString(u"Collation"), CXString(u"On"),
                   CXString(u"talvo$pagedevice /Collate true put\ncurrentpagedevice /Jog known {talvo$pagedevice /Jog "
                            u"talvo$jog put} if"));
    else if (collation == VAL_UNCOLLATED)
        QueueBlock(step, CXString(u"Collation"), CXString(u"Off"), CXString(u"talvo$pagedevice /Collate false put"));
}

void AddImageSmoothing(const StepContext& step)
{
    switch (step.settings.GetOptionValueFromAttributeBytes(FEAT_IMAGE_SMOOTHING)) {
        case VAL_IMAGE_SMOOTHING_OFF:
            QueueBlock(step, CXString(u"xdrv-image-smoothing"), CXString(u"Disabled"), SmoothingOffTemplate);
            break;
        case VAL_IMAGE_SMOOTHING_ON:
            QueueBlock(step, CXString(u"xdrv-image-smoothing"), CXString(u"Enabled"), SmoothingOnTemplate);
            break;
        default:
            break;
    }
}

// A fixed tray needs both entries: MediaPosition names it, counted from zero, and TraySwitch false
// keeps the printer from moving to another tray. AutoSelect is the reverse, a null position with
// switching allowed. A tray without a row queues nothing.
void AddMediaTray(const StepContext& step)
{
    static constexpr Row kTrays[] = {
        {VAL_TRAY_1, u"Tray 1", u" talvo$pagedevice /MediaPosition 0 put talvo$pagedevice /TraySwitch false put"},
        {VAL_TRAY_2, u"Tray 2", u" talvo$pagedevice /MediaPosition 1 put talvo$pagedevice /TraySwitch false put"},
        {VAL_TRAY_3, u"Tray 3", u" talvo$pagedevice /MediaPosition 2 put talvo$pagedevice /TraySwitch false put"},
        {VAL_TRAY_4, u"Tray 4", u" talvo$pagedevice /MediaPosition 3 put talvo$pagedevice /TraySwitch false put"},
        {VAL_TRAY_5, u"Tray 5", u" talvo$pagedevice /MediaPosition 4 put talvo$pagedevice /TraySwitch false put"},
        {VAL_TRAY_6, u"Tray 6", u" talvo$pagedevice /MediaPosition 5 put talvo$pagedevice /TraySwitch false put"},
        {VAL_TRAY_AUTO_SELECT, u"AutoSelect",
         u" talvo$pagedevice /MediaPosition null put talvo$pagedevice /TraySwitch true put"},
    };
    if (const Row* row = FindRow(kTrays, step.job.tray))
        QueueAt(step, FEAT_INPUT_TRAY, Block(u"Media Tray", CXString(row->option), CXString(row->code)),
                FeatureCodePoint);
}

// Runs after AddMediaTray and replaces its result: with tray 3 chosen, MediaPosition goes from 2
// to 0. The printer checks talvo$normal_job_type first, so for a job of another type the chosen
// tray stands even if manual feed is on.
void AddManualFeed(const StepContext& step)
{
    AttributeBytesIndexedList media;
    if (step.settings.GetDocPropAttributeBytesIndexedList().GetCollection(FEAT_MEDIA, media) &&
        media.GetOptionValue(FEAT_MANUAL_FEED) == VAL_MANUAL_FEED_ON)
        QueueAt(step, FEAT_MANUAL_FEED,
                Block(u"Manual Feed", CXString(u"On"),
                      CXString(u" talvo$normal_job_type { talvo$pagedevice /MediaPosition 0 put talvo$pagedevice "
                               u"/TraySwitch false put talvo$pagedevice /ManualFeed true put } if")),
                FeatureCodePoint);
}

void AddMediaType(const StepContext& step)
{
    AttributeBytesIndexedList& docProps = step.settings.GetDocPropAttributeBytesIndexedList();
    // Ignoring the type outranks any media type the job names, so this is checked first and
    // returns. A null MediaClass takes the type out of the printer's media matching.
    if (docProps.GetOptionValue(FEAT_MEDIA_MISMATCH_POLICY) == VAL_MISMATCH_IGNORE_TYPE) {
        QueueBlock(step, CXString(u"Media Type"), CXString(u"Policy: Ignore Type"),
                   CXString(u"talvo$pagedevice /MediaClass null put"));
        return;
    }
    // The label goes into the feature block as a name, and mediaClass is the string the printer
    // compares. They often differ, as with "Plain" and "Paper", and two labels may share a class:
    // "Glossy" and "Thin Glossy" are both CoatedPaper. Changing a label therefore does not change
    // which paper is picked.
    struct MediaRow {
        std::int32_t value;
        const char16_t* label;
        const char16_t* mediaClass;
    };
    static constexpr MediaRow kMedia[] = {
        {VAL_MEDIA_TYPE_PLAIN, u"Plain", u"Paper"},
        {VAL_MEDIA_TYPE_TRANSPARENCY, u"Transparency", u"Transparency"},
        {VAL_MEDIA_TYPE_LABELS, u"Labels", u"Label"},
        {VAL_MEDIA_TYPE_ENVELOPE, u"Envelopes", u"Envelope"},
        {VAL_MEDIA_TYPE_HEAVYWEIGHT, u"HeavyWeight", u"HeavyPaper"},
        {VAL_MEDIA_TYPE_OTHER, u"Special", u"Special"},
        {VAL_MEDIA_TYPE_CARDSTOCK, u"Thin Cardstock", u"ThinCardStock"},
        {VAL_MEDIA_TYPE_HEAVYWEIGHT_GLOSS, u"Glossy", u"CoatedPaper"},
        {VAL_MEDIA_TYPE_LETTERHEAD, u"Letterhead", u"Letterhead"},
        {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT, u"Cardstock", u"CardStock"},
        {VAL_MEDIA_TYPE_PHOTO, u"Photo", u"PhotoPaper"},
        {VAL_MEDIA_TYPE_COLORED, u"Colored Paper", u"ColoredPaper"},
        {VAL_MEDIA_TYPE_PUNCHED, u"PrePunched", u"Prepunched"},
        {VAL_MEDIA_TYPE_PREPRINTED, u"PrePrinted", u"Preprinted"},
        {VAL_MEDIA_TYPE_PLAIN_RELOADED, u"2ndSide", u"2ndSide"},
        {VAL_MEDIA_TYPE_CUSTOM_1, u"CustomType1", u"CustomType1"},
        {VAL_MEDIA_TYPE_CUSTOM_2, u"CustomType2", u"CustomType2"},
        {VAL_MEDIA_TYPE_CUSTOM_3, u"CustomType3", u"CustomType3"},
        {VAL_MEDIA_TYPE_CUSTOM_4, u"CustomType4", u"CustomType4"},
        {VAL_MEDIA_TYPE_CUSTOM_5, u"CustomType5", u"CustomType5"},
        {VAL_MEDIA_TYPE_GLOSS, u"Thin Glossy", u"CoatedPaper"},
        {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS, u"Thick Glossy", u"ThickCoatedPaper"},
        {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_2, u"Extra Thick Cardstock", u"ExtraThickCardStock"},
        {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS, u"Thick Cardstock", u"ThickCardStock"},
    };
    const std::int32_t mediaType = step.job.mediaType;
    // This value only says that the type is not a built-in one, so the table cannot resolve it and
    // the name has to come from the output paper's media settings.
    if (mediaType == VAL_FIRST_RUN_TIME_VALUE) {
        // A media type of the printer's own list, known by its name.
        AttributeBytesIndexedList outputPaper;
        AttributeBytesIndexedList media;
        if (docProps.GetCollection(FEAT_OUTPUT_PAPER, outputPaper) && outputPaper.GetCollection(FEAT_MEDIA, media)) {
            CXString name;
            media.GetOptionValueOrNewId(FEAT_MEDIA_TYPE, &name);
            // The name comes from outside the table and may contain parentheses, as in "Bond (A)",
            // so it is escaped for the string. The classes in the table contain none and are
            // inserted directly.
            QueueBlock(step, CXString(u"Media Type"), name,
                       CXString::Formatted(u"talvo$pagedevice /MediaClass (%s) put", PostScriptStringText(name)));
        } else {
            // Without those settings there is no name to match, so MediaClass is cleared and the
            // job does not wait for an unknown type.
            QueueBlock(step, CXString(u"Media Type"), CXString(), CXString(u"talvo$pagedevice /MediaClass null put"));
        }
        return;
    }
    // A type that matches no row falls out of the loop without a block, and MediaClass keeps the
    // value it had.
    for (const MediaRow& row : kMedia) {
        if (row.value == mediaType) {
            QueueBlock(step, CXString(u"Media Type"), CXString(row.label),
                       CXString::Formatted(u"talvo$pagedevice /MediaClass (%s) put", row.mediaClass));
            return;
        }
    }
}

}  // namespace pagedevice
