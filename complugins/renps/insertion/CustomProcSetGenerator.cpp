// The custom-procset generator of controller family 8433: the job's settings as feature blocks
// that call the printer's resident /Custom procedure set and its page-device entries
// (DeviceRenderingInfo, PostRenderingEnhanceDetails, OutputAttributes), queued in the order the
// printer has to see them. The run's order and its job and colour steps are here.
#include "renps/insertion/CustomProcSetSteps.h"

#include "renps/queue/InsertionQueue.h"

#include "devmode/XDevmode.h"
#include "msdevmode/MsFeatureManager.h"
#include "renbase/JobIdentity.h"

#include "platform/PrintOem.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ByteBuffer.h"
#include "t2util/ProductData.h"

#include <cmath>

using namespace DataModelIds;

namespace {

// Language selector that ProductCommand passes to GetProductPdlCommand, so product commands are
// requested as PostScript, like the code strings built here.
constexpr int kPdlPostScript = 3;
constexpr char16_t kGeneratorMethod[] = u"TPSInsertionCode::GenerateCustomProcSetFeatures";

// An exact match on the product id. It decides two things in the run: colour correction is forced
// to automatic, and the engine screen block is left out.
bool IsPm64(const InsertionCodeJobData& job)
{
    return job.productId.Compare(CXString(u"PM64")) == 0;
}

// The code string takes the count from the operand stack, so the block has to push it first. A
// printer without languagelevel counts as level 1. From level 2 up, "4 -1 roll" lifts the count
// over the two dictionary references and the key into /NumCopies; below that it goes into #copies
// in userdict.
void AddCopies(procset::StepContext& step)
{
    const int copies = step.code.GetPrinterCopyCount(step.pdev, step.features);
    procset::QueueAtSetup(
        step, TPSInsertionCode::MakeNonPpdFeatureBlock(
                  CXString(u"NumCopies"), CXString::Formatted(u"%d", copies),
                  CXString(u"/languagelevel where {pop languagelevel}{1} ifelse 2 ge { 1 dict dup /NumCopies 4 -1 "
                           u"roll put setpagedevice }{ userdict /#copies 3 -1 roll put } ifelse")));
}

// Reads the stacking option at index 0 and queues one block whatever the value. An unset or
// unknown value still sends /Jog 0, so offsetting is turned off explicitly and not left to the
// printer's current state.
void AddJobOffset(procset::StepContext& step)
{
    switch (step.docProps.GetOptionValueByIndex(FEAT_OFFSET_STACKING, 0)) {
        case VAL_JOB_OFFSET_JOB:
            // The job offset goes through the resident procedure set, which is first looked up
            // with resourcestatus so that a printer lacking it doesn't raise an error in
            // findresource. The stacker tray is requested separately, if OutputAttributes has an
            // entry 30.
            procset::QueueBlock(
                step, CXString(u"XOffset"), CXString(u"Job"),
                CXString(u"/Custom /ProcSet resourcestatus { pop pop /Custom /ProcSet findresource dup "
                         u"/setjobinstruction known {/setjobinstruction get 1 dict begin /Jog true def currentdict end "
                         u"exch exec} if} if currentpagedevice /OutputAttributes get 30 known {1 dict dup /OutputType "
                         u"(STACKER TRAY) put setpagedevice}if"));
            break;
        case VAL_JOB_OFFSET_SET:
            procset::QueueBlock(step, CXString(u"XOffset"), CXString(u"Set"),
                                CXString(u"1 dict dup /Jog 3 put setpagedevice"));
            break;
        default:
            procset::QueueBlock(step, CXString(u"XOffset"), CXString(u"None"),
                                CXString(u"1 dict dup /Jog 0 put setpagedevice"));
            break;
    }
}

// The last gloss item of the list decides.
void AddGlossLevel(procset::StepContext& step)
{
    // Stays unspecified when the list is empty or no item can be read; then neither branch below
    // matches and no gloss block is queued.
    std::int32_t level = VAL_UNSPECIFIED;
    const std::size_t count = step.docProps.GetIndexedCollectionCount(FEAT_GLOSS_SETTINGS);
    for (std::size_t i = 0; i < count; ++i) {
        AttributeBytesIndexedList item;
        // An item that can't be read is skipped and leaves the level from earlier items in place.
        // For example, enhanced followed by normal ends as normal, which calls setoutputmode with
        // 1.
        if (step.docProps.GetCollectionByIndex(FEAT_GLOSS_SETTINGS, i, item))
            level = item.GetOptionValue(FEAT_GLOSS_LEVEL);
    }
    // "2 copy known" keeps the dictionary and the key on the stack for the get that follows. If
    // the procedure is missing, "pop pop" removes both, so the operand stack is left as it was.
    if (level == VAL_GLOSS_NORMAL)
        procset::QueueBlock(step, CXString(u"GlossLevel"), CXString(u"Normal"),
                            CXString(u"/Custom /ProcSet findresource /setoutputmode 2 copy known {get 1 exch "
                                     u"exec}{pop pop}ifelse"));
    else if (level == VAL_GLOSS_ENHANCED)
        procset::QueueBlock(step, CXString(u"GlossLevel"), CXString(u"Enhanced"),
                            CXString(u"/Custom /ProcSet findresource /setoutputmode 2 copy known {get 2 exch "
                                     u"exec}{pop pop}ifelse"));
}

// The product's own command wins. The built-in block covers just the prompt-user policy; with any
// other policy and no product command, nothing is queued and the printer's own policy stands.
void AddMediaMismatchPolicy(procset::StepContext& step)
{
    const std::int32_t policy = step.settings.GetOptionValueFromAttributeBytes(FEAT_MEDIA_MISMATCH_POLICY);
    CXString command;
    if (procset::ProductCommand(step, FEAT_MEDIA_MISMATCH_POLICY, policy, command))
        procset::QueueAtSetup(step, command);
    else if (policy == VAL_MISMATCH_PROMPT_USER)
        procset::QueueBlock(step, CXString(u"media mismatch policy"), CXString(u"prompt user"),
                            CXString(u"        2 dict dup /Policies 1 dict dup /PageSize 1 put put dup "
                                     u"/DeferredMediaSelection true put setpagedevice\n"));
}

// Depends on step.colorGate, so the run must set that first. A colour job that fails the gate is
// sent as DeviceGray here.
void AddColorMode(procset::StepContext& step)
{
    if (step.colorGate)
        procset::QueueBlock(step, CXString(u"TVColorMode"), CXString(u"Color"),
                            CXString(u"1 dict dup /ProcessColorModel /DeviceCMYK put setpagedevice"));
    else
        procset::QueueBlock(step, CXString(u"TVColorMode"), CXString(u"Black"),
                            CXString(u"1 dict dup /ProcessColorModel /DeviceGray put setpagedevice"));
}

// Brightness, then lightness, each under the brightness keyword; 0 is sent as well.
void AddBrightnessAndLightness(procset::StepContext& step)
{
    for (const auto feature : {FEAT_BRIGHTNESS, FEAT_LIGHTNESS}) {
        // Declared inside the loop so that a brightness that was found can't make a missing
        // lightness look present.
        bool found = false;
        const std::int32_t value = step.settings.GetIntegerValueFromAttributeBytes(feature, &found);
        if (!found)
            continue;
        // Both features write the same /Brightness entry, so if both are set the lightness block
        // comes second. A value of 3 gives the option Brightness3 and the code "/Brightness 3
        // put".
        procset::QueueBlock(step, CXString(u"XBrightness"), CXString::Formatted(u"Brightness%d", value),
                            CXString::Formatted(u"1 dict dup 2 dict dup /Type 26 put dup /Brightness %d put "
                                                u"/DeviceRenderingInfo exch put setpagedevice",
                                                value));
    }
}

// A product command replaces the whole built-in block. Without one a block is still queued for
// every quality value, unlike the mismatch policy, which may queue none.
void AddImageQuality(procset::StepContext& step)
{
    const std::int32_t quality = step.settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_QUALITY);
    CXString command;
    if (procset::ProductCommand(step, FEAT_PRINT_QUALITY, quality, command)) {
        procset::QueueAtSetup(step, command);
        return;
    }
    // Defaults for high speed and for any value not matched below. High resolution changes the
    // resolution and keeps 2 levels; high quality keeps 600 by 600 and raises the levels to 16.
    const char16_t* option = u"HighSpeed";
    const char16_t* resolution = u"600 600";
    int levels = 2;
    if (quality == VAL_IMAGE_QUALITY_HIGH_RESOLUTION) {
        option = u"HighResolution";
        resolution = u"1200 1200";
    } else if (quality == VAL_IMAGE_QUALITY_HIGH_QUALITY) {
        option = u"HighQuality";
        levels = 16;
    }
    // The inner dictionary is built before its key is pushed, hence "exch put". High quality
    // yields /HWResolution [600 600] with /ValuesPerColorComponent 16.
    procset::QueueBlock(step, CXString(u"XImageQuality "), CXString(option),
                        CXString::Formatted(u"2 dict dup /HWResolution [%s] put dup 2 dict dup /Type 26 put dup "
                                            u"/ValuesPerColorComponent %d put /DeviceRenderingInfo exch put "
                                            u"setpagedevice",
                                            CXString(resolution), levels));
}

// Each named source carries two numbers: correction goes into /CMYKCorrection and targetPaper is
// the argument for settargetpaper. SWOP, for example, sends 7 and 3. A null option after the
// switch marks the default case.
void AddCmykSource(procset::StepContext& step)
{
    const char16_t* option = nullptr;
    int correction = 0;
    int targetPaper = 0;
    switch (step.settings.GetOptionValueFromAttributeBytes(FEAT_CMYK_SOURCE)) {
        case VAL_COLOR_SWOP:
            option = u"SWOP", correction = 7, targetPaper = 3;
            break;
        case VAL_COLOR_COMMERCIAL:
            option = u"Commercial", correction = 2, targetPaper = 2;
            break;
        case VAL_COLOR_SNAP:
            option = u"SNAP", correction = 4, targetPaper = 3;
            break;
        case VAL_COLOR_EUROSCALE:
            option = u"EuroScale", correction = 4, targetPaper = 2;
            break;
        case VAL_COLOR_JAPAN_COLOR:
            option = u"JapanColor", correction = 2, targetPaper = 3;
            break;
        default:
            break;
    }
    if (option == nullptr) {
        // The default lets the printer choose by its region code, with -1 treated as 0. If the
        // procedure set has no currentregioncode, correction 4 is written instead. No target paper
        // is set in this case.
        procset::QueueBlock(
            step, CXString(u"XCMYKSourceColor"), CXString(u"Default"),
            CXString(u"currentpagedevice /DeviceRenderingInfo get /Brightness known {1 dict dup 1 dict dup /Custom "
                     u"/ProcSet findresource dup /currentregioncode known {begin currentregioncode dup -1 eq { pop 0  "
                     u"} if setcmykcorrection end pop}{pop /CMYKCorrection 4 put}ifelse /DeviceRenderingInfo exch put "
                     u"setpagedevice}if"));
        return;
    }
    // The test for /Brightness guards the correction alone. The settargetpaper call stands outside
    // it and depends just on the procedure being known.
    procset::QueueBlock(step, CXString(u"XCMYKSourceColor"), CXString(option),
                        CXString::Formatted(u"currentpagedevice /DeviceRenderingInfo get /Brightness known {1 dict "
                                            u"dup 2 dict dup /Type 26 put dup /CMYKCorrection %d put "
                                            u"/DeviceRenderingInfo exch put setpagedevice} if /Custom /ProcSet "
                                            u"findresource /settargetpaper 2 copy known{get %d exch "
                                            u"exec}{pop pop}ifelse",
                                            correction, targetPaper));
}

void AddOutputColorCorrection(procset::StepContext& step)
{
    const char16_t* option = u"Automatic/Default";
    // Every variant must leave exactly one dictionary on the stack, because the text appended
    // below stores it under /DeviceRenderingInfo with "exch put".
    const char16_t* entries = u"2 dict dup /Type 26 put dup /RGBCorrection 3 put";
    switch (step.job.colorCorrection) {
        case VAL_COLOR_VIVID:
            option = u"Vivid RGB", entries = u"2 dict dup /Type 26 put dup /RGBCorrection 4 put";
            break;
        case VAL_COLOR_LCD_DISPLAY:
        case VAL_COLOR_LCD_DISPLAY_2:
            option = u"LCD Display", entries = u"2 dict dup /Type 26 put dup /RGBCorrection 2 put";
            break;
        case VAL_COLOR_NONE:
            // Also clears the CMYK correction, hence the third slot. This block is queued after
            // AddCmykSource, so its 0 follows a value such as the 7 sent for SWOP.
            option = u"None", entries = u"3 dict dup /Type 26 put dup /RGBCorrection 0 put dup /CMYKCorrection 0 put";
            break;
        case VAL_COLOR_SRGB_DISPLAY:
        case VAL_COLOR_SIMULATE_SRGB_DISPLAY:
            option = u"sRGB", entries = u"2 dict dup /Type 26 put dup /RGBCorrection 12 put";
            break;
        default:
            break;
    }
    procset::QueueBlock(
        step, CXString(u"XOutputColorCorrection"), CXString(option),
        CXString(u"1 dict dup ") + CXString(entries) + CXString(u" /DeviceRenderingInfo exch put setpagedevice"));
}

void AddFixedColorBlocks(procset::StepContext& step)
{
    // Each row holds the feature keyword, the option keyword and the code, and rows are queued in
    // table order. These blocks don't depend on any setting; the caller sends them for gated
    // colour jobs.
    static constexpr const char16_t* kBlocks[][3] = {
        {u"XRGBGammaCorrection", u"2_2",
         u"1 dict dup 2 dict dup /Type 26 put dup /GammaCorrection 4 put /DeviceRenderingInfo exch put setpagedevice"},
        {u"XGuaranteedGray", u"True",
         u"1 dict dup 2 dict dup /Type 26 put dup /RGBToK 1 put /DeviceRenderingInfo exch put setpagedevice"},
        {u"XRGBInputProfile", u"sRGB",
         u"1 dict dup 2 dict dup /Type 26 put dup /RGBSpace 0 put /DeviceRenderingInfo exch put setpagedevice"},
        {u"XColorTemperature", u"D65",
         u"1 dict dup 2 dict dup /Type 26 put dup /WhitePoint 1 put /DeviceRenderingInfo exch put setpagedevice"},
        {u"XImageEnhancement", u"True",
         u"2 dict dup /PostRenderingEnhance true put dup /PostRenderingEnhanceDetails 2 dict dup /Type 32 put dup "
         u"/REValue 1 put put setpagedevice"},
    };
    for (const auto& block : kBlocks)
        procset::QueueBlock(step, CXString(block[0]), CXString(block[1]), CXString(block[2]));
}

void AddCollation(procset::StepContext& step)
{
    std::int32_t collation = GetCollationValue(step.pdev, step.features);
    // A proof job is collated whatever the user chose.
    if (step.job.jobType == VAL_JOB_TYPE_PROOF)
        collation = VAL_COLLATED;
    const auto rows = OptionTables::kProcSetCollateRows;
    // The first row is the fallback for a collation value the table doesn't list, so the table
    // must not be empty and its first row must suit as a default.
    const OptionTableRow* row = &rows.front();
    for (const OptionTableRow& candidate : rows) {
        if (candidate.valueId == collation) {
            row = &candidate;
            break;
        }
    }
    procset::QueueBlock(step, CXString(row->featureKeyword), CXString(row->optionKeyword), CXString(row->code));
}

// Anything other than an explicit On, including an unset option, sends TonerSaver 0, so toner
// saving left on earlier is switched off.
void AddDraftMode(procset::StepContext& step)
{
    if (step.settings.GetOptionValueFromAttributeBytes(FEAT_DRAFT_MODE) == VAL_DRAFT_MODE_ON)
        procset::QueueBlock(
            step, CXString(u"XDraftMode"), CXString(u"On"),
            CXString(u"<< /PostRenderingEnhanceDetails << /Type 32 /TonerSaver 1  >> >> setpagedevice"));
    else
        procset::QueueBlock(step, CXString(u"XDraftMode"), CXString(u"Off"),
                            CXString(u"<< /PostRenderingEnhanceDetails << /Type 32 /TonerSaver 0 >> >> setpagedevice"));
}

}  // namespace

namespace procset {

// Returns false both when no record can be built from the text and when the queue doesn't take it;
// in the first case the queue isn't touched.
bool Queue(InsertionQueue& queue, std::int32_t featureId, const CXString& text, std::int32_t section,
           std::int32_t repeatType)
{
    PdlInsertion record;
    if (!TPSInsertionCode::MakeInsertionFromText(record, featureId, text, section, repeatType, 0))
        return false;
    return queue.AddOrReplaceInsertion(record);
}

void QueueAtSetup(const StepContext& step, const CXString& text)
{
    // The result of Queue is dropped, so a block that can't be queued is left out silently and the
    // remaining steps still run.
    Queue(step.queue, 0, text, PSINJECT_BEGINSETUP);
}

void QueueBlock(const StepContext& step, const CXString& featureKeyword, const CXString& optionKeyword,
                const CXString& code)
{
    QueueAtSetup(step, TPSInsertionCode::MakeFeatureBlock(featureKeyword, optionKeyword, code));
}

// Looks up a product-specific command. On false, text is left unchanged and the caller falls back
// to its built-in code or sends nothing.
bool ProductCommand(const StepContext& step, std::int32_t featureId, std::int32_t valueId, const CXString& key,
                    CXString& text)
{
    ByteBuffer command;
    if (!step.code.GetProductPdlCommand(0, featureId, valueId, key, kPdlPostScript, command))
        return false;
    text = command.getAsStringValueFromAnsiBuffer();
    return true;
}

bool ProductCommand(const StepContext& step, std::int32_t featureId, std::int32_t valueId, CXString& text)
{
    return ProductCommand(step, featureId, valueId, CXString(), text);
}

// Rounds to whole points, with an exact half going down: 2100 (210 mm) is about 595.28 points and
// gives 595, 2970 is about 841.89 and gives 842, while 100.5 gives 100.
CXString Points(std::int32_t tenthMillimetres)
{
    const double points = Dimension(tenthMillimetres, Dimension::TenthMillimeter).GetValue(Dimension::Point);
    return CXString::Formatted(u"%d", static_cast<int>(std::floor(points + 0.499999)));
}

}  // namespace procset

// Runs the steps in a fixed order over one shared StepContext. Moving a call changes the order in
// which the printer sees the blocks, and some steps need context fields that are filled in part
// way through.
void TPSInsertionCode::GenerateCustomProcSetFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                                     MsFeatureManager& features, InsertionQueue& queue)
{
    Step(u"GenerateCustomProcSetFeatures");

    // A job the printer is to hold under a passcode never goes out without one: it would print
    // openly. A secure job the user releases without a passcode is held as such by its header.
    bool found = false;
    // The setting is read for secure jobs alone, and found is checked after the call that fills
    // it. A missing setting therefore doesn't count as a release, and the passcode check still
    // runs.
    const bool releasedWithoutPasscode = job_.jobType == VAL_JOB_TYPE_SECURE &&
                                         settings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_MODE, &found) ==
                                             VAL_SECURE_PRINT_WITHOUT_PASSCODE &&
                                         found;
    if (!releasedWithoutPasscode)
        RequireHeldJobPasscode(pdev, settings, kGeneratorMethod);

    procset::StepContext step{printer,  pdev,      settings,
                              features, queue,     *this,
                              job_,     Product(), settings.GetDocPropAttributeBytesIndexedList()};
    step.duplex = features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED);
    bool bookletFound = false;
    // A booklet value that isn't present counts as no booklet.
    step.bookletLayout = step.docProps.GetBooleanValue(FEAT_BOOKLET, &bookletFound) && bookletFound;

    procset::SelectPaper(step);
    AddCopies(step);
    AddJobOffset(step);
    AddGlossLevel(step);
    procset::AddCovers(step);
    // Keep this choice after SelectPaper and AddCovers, since it reads frontCoverImaging from the
    // context they work on. Exactly one of the two branches runs.
    if (step.bookletLayout && step.frontCoverImaging == VAL_COVER_PRINTED)
        procset::AddBookletMediaSelection(step);
    else
        procset::AddBodyTrays(step);
    AddMediaMismatchPolicy(step);

    // Must be set before AddColorMode. Both conditions are needed, and the marker is looked up
    // just for colour jobs. When false, the job goes out gray and the CMYK source, output
    // correction, engine screen and fixed colour blocks are all left out.
    step.colorGate =
        job_.jobColorMode == VAL_COLOR_MODE_COLOR && HasAtCJobMarker(printer, settings.GetDevmode(), job_.jobName);
    AddColorMode(step);
    AddBrightnessAndLightness(step);
    AddImageQuality(step);
    if (step.colorGate)
        AddCmykSource(step);
    // Has to precede AddOutputColorCorrection, which has no case for automatic and so uses its
    // default, RGBCorrection 3. The write goes to job_ itself, so the value remains after this
    // method returns.
    if (IsPm64(job_))
        job_.colorCorrection = VAL_COLOR_AUTOMATIC;
    if (step.colorGate)
        AddOutputColorCorrection(step);
    if (step.colorGate && !IsPm64(job_))
        procset::QueueBlock(step, CXString(u"XEngineScreen"), CXString(u"Automatic"),
                            CXString(u"1 dict dup /PostRenderingEnhanceDetails 2 dict dup /Type 32 put dup "
                                     u"/EngineScreen 2 put put dup /PostRenderingEnhance true put setpagedevice"));
    if (step.colorGate)
        AddFixedColorBlocks(step);

    // From here on the steps are called for gray and colour jobs alike.
    procset::AddMediaTypeAndTabs(step);
    procset::AddMediaColorAndRearm(step);
    procset::AddPageSize(step);
    procset::AddDuplexAndFeedEdge(step);
    AddCollation(step);
    procset::AddFinishing(step);
    procset::AddOutputBin(step);
    procset::AddPageRotation(step);
    procset::AddSlipSheets(step);
    AddDraftMode(step);
    // The driver's identification comes after all feature code in this family.
    AddDriverInfoComments(printer, queue, features);
}
