// Whole jobs of the example custom-procset printer (controller family 8433), each with one group
// of settings: the feature code stands in the job's set-up, the job runs after the printer's
// resident part with no error in any feature block and clean stacks, the /Custom procedures and
// the page device are asked for what the settings say; and the records of the trays, covers and
// tab stock are placed where the printer reads them.
#include "GeneratorTestBed.h"

#include "printer/Expect.h"
#include "printer/Printer.h"

#include "platform/DevMode.h"
#include "t2util/Dimension.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

// Arguments for the bed's SetDuplex. In this file they are numbers, not block text, and simplex is
// the default of both JobCase and the fixture's Generate.
constexpr short kSimplex = 1;
constexpr short kLongEdge = 2;

// Gives the full text of a block. Cases whose code is long or not in question list just the
// "%%BeginFeature" line, up to its newline, so that an option cannot match a longer one.
std::string Block(const std::string& feature, const std::string& option, const std::string& code)
{
    return "\nfeaturebegin{\n%%BeginFeature: *" + feature + " " + option + "\n\t" + code +
           "\n%%EndFeature\n}featurecleanup\n";
}

// The core driver's feature blocks swallow every error; the printer's operator would not see one
// either. The test's copy of the stream reports each, with the block it came from.
std::string ReportingFeatureErrors(std::string stream)
{
    // Must equal the beginning of the driver's own definition, because without a match the stream
    // is returned unchanged and reports nothing. The replacement gives the boolean of stopped to
    // an if, which prints the error's name and command from $error when it is true and leaves the
    // stack as it was for cleartomark.
    const std::string quiet = "/featurecleanup{stopped ! cleartomark";
    const std::size_t at = stream.find(quiet);
    if (at != std::string::npos)
        stream.replace(at, quiet.size(),
                       "/featurecleanup{stopped {(RENPS-FEATURE-ERROR ) print $error /errorname get ==only "
                       "( ) print $error /command get ==only (\\n) print} if cleartomark");
    return stream;
}

// The value is compared with the last one asked for under the key, so an earlier block that is
// overruled later does not count. A dotted key names an entry of a nested dictionary, as in
// PunchDetails.NumHoles.
struct Request {
    std::string key;
    std::string value;
};

// One row of the table: a function that fills in the settings, and what the stream and its run
// must then show. Unlike the requests, a call must be matched with all its operands.
struct JobCase {
    const char* name;
    std::function<void(AttributeBytesIndexedList&)> settings;
    std::vector<std::string> code;    // each in the job's set-up
    std::vector<std::string> absent;  // none in the job
    std::vector<Request> requests;    // the last request of each key
    std::vector<std::string> calls;   // "setoutputmode 2": a /Custom procedure with its operands
    // Kept last and with a default so that the rows, which are aggregate initialisers, can leave
    // it out.
    short duplex = kSimplex;
};

// Tells whether the job called a /Custom procedure with exactly these operands, by writing each
// recorded call in the notation of the table and comparing the texts.
bool Called(const printer::RunResult& run, const std::string& call)
{
    // The part before the first space is the procedure's name; a call without a space is taken
    // whole, as substr then gets npos.
    const std::string name = call.substr(0, call.find(' '));
    for (const printer::Call& made : run.CallsOf(name)) {
        // For a recorded setoutputmode with the operand 2 this builds "setoutputmode 2". A
        // dictionary operand appears as -dict-, so its entries are not compared here.
        std::string text = made.name;
        for (const std::string& operand : made.operands)
            text += " " + operand;
        // A page-device key or another procset could share the name, so the procset has to be
        // right as well as the text.
        if (made.procset == "Custom" && text == call)
            return true;
    }
    return false;
}

// A cover of the tray, printed or blank.
AttributeBytesIndexedList Cover(std::int32_t tray, std::int32_t imaging = VAL_COVER_BLANK)
{
    // The imaging value lies in the cover itself, the tray one level deeper in the cover's media.
    // Tests that want the cover to be printed must say so, as blank is the default.
    AttributeBytesIndexedList cover = Collection({{FEAT_COVER_IMAGED, imaging}});
    cover.SetCollection(FEAT_MEDIA, Collection({{FEAT_INPUT_TRAY, tray}}));
    return cover;
}

// The output paper's media (its type and size).
void OutputMedia(AttributeBytesIndexedList& settings, const AttributeBytesIndexedList& media)
{
    // The media ends up two levels down, under FEAT_OUTPUT_PAPER and then FEAT_MEDIA. That is a
    // different place from a FEAT_MEDIA set directly on the job, which some cases fill as well.
    AttributeBytesIndexedList outputPaper;
    outputPaper.SetCollection(FEAT_MEDIA, media);
    settings.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
}

const std::vector<JobCase>& Cases()
{
    // Built once, at the first call. Each row gets a new bed, so the rows do not depend on their
    // order.
    static const std::vector<JobCase> cases = {
        {"job level: copies, job offset, gloss, mismatch, quality, draft, collation",
         [](AttributeBytesIndexedList& s) {
             // Offset stacking is a list setting, like finishing, and is filled through Options
             // even for a single value.
             Options(s, FEAT_OFFSET_STACKING, {VAL_JOB_OFFSET_JOB});
             // The last gloss item decides.
             std::vector<AttributeBytesValue> gloss;
             // Normal comes first and Enhanced last, so the job must call setoutputmode 2 and must
             // not contain a Normal block.
             for (const std::int32_t level : {VAL_GLOSS_NORMAL, VAL_GLOSS_ENHANCED})
                 gloss.push_back(AttributeBytesValue::FromList(Collection({{FEAT_GLOSS_LEVEL, level}})));
             s.SetIndexedCollection(FEAT_GLOSS_SETTINGS, std::move(gloss));
             // The expected text starts with the end of the preceding block and goes straight on
             // to the command, which shows that the policy gets no feature block of its own.
             s.SetOptionValue(FEAT_MEDIA_MISMATCH_POLICY, VAL_MISMATCH_PROMPT_USER);
             s.SetOptionValue(FEAT_PRINT_QUALITY, VAL_IMAGE_QUALITY_HIGH_QUALITY);
             s.SetOptionValue(FEAT_DRAFT_MODE, VAL_DRAFT_MODE_ON);
             // Zero is a real value here and not "unset", so a Brightness0 block is expected.
             s.SetIntegerValue(FEAT_BRIGHTNESS, 0);
             // Lightness goes out under the brightness feature too, as Brightness-20, and the
             // order of the list puts it after the block of the brightness itself.
             s.SetIntegerValue(FEAT_LIGHTNESS, -20);
         },
         {"%%BeginNonPPDFeature: *NumCopies 1\n1 /languagelevel where {pop languagelevel}{1} ifelse 2 ge { 1 dict dup "
          "/NumCopies 4 -1 roll put setpagedevice }{ userdict /#copies 3 -1 roll put } ifelse\n",
          "%%BeginFeature: *XOffset Job\n",
          Block("GlossLevel", "Enhanced",
                "/Custom /ProcSet findresource /setoutputmode 2 copy known {get 2 exch exec}{pop pop}ifelse"),
          // The product's own command for the policy, as it stands.
          "}featurecleanup\n<< /Policies << /PageSize 2 >> /DeferredMediaSelection true >> setpagedevice\n",
          // Brightness first, 0 is sent too.
          "%%BeginFeature: *XBrightness Brightness0\n", "%%BeginFeature: *XBrightness Brightness-20\n",
          "%%BeginFeature: *XImageQuality  HighQuality\n",
          Block("XDraftMode", "On", "<< /PostRenderingEnhanceDetails << /Type 32 /TonerSaver 1  >> >> setpagedevice"),
          "%%BeginFeature: *Collate "},
         {"*GlossLevel Normal", "prompt user"},
         {{"OutputType", "(STACKER TRAY)"},
          {"DeviceRenderingInfo.ValuesPerColorComponent", "16"},
          {"HWResolution", "[600 600]"},
          {"PostRenderingEnhanceDetails.TonerSaver", "1"},
          {"NumCopies", "1"}},
         {"setoutputmode 2", "setjobinstruction -dict-"}},
        {"a colour job: source, correction, screen and the fixed colour blocks",
         [](AttributeBytesIndexedList& s) {
             // The colour mode is what brings in the fixed blocks: gamma, guaranteed gray, input
             // profile, colour temperature and image enhancement are expected although nothing
             // below sets them.
             s.SetOptionValue(FEAT_COLOR_MODE, VAL_COLOR_MODE_COLOR);
             s.SetOptionValue(FEAT_CMYK_SOURCE, VAL_COLOR_SWOP);
             // The block's option is "Vivid RGB", not just the name of the value.
             s.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_VIVID);
             s.SetIntegerValue(FEAT_BRIGHTNESS, 10);
             // High resolution must reach the page device as 1200 by 1200, where the high quality
             // of the case before gives 600 by 600.
             s.SetOptionValue(FEAT_PRINT_QUALITY, VAL_IMAGE_QUALITY_HIGH_RESOLUTION);
         },
         {Block("TVColorMode", "Color", "1 dict dup /ProcessColorModel /DeviceCMYK put setpagedevice"),
          "%%BeginFeature: *XCMYKSourceColor SWOP\n", "%%BeginFeature: *XOutputColorCorrection Vivid RGB\n",
          "%%BeginFeature: *XEngineScreen Automatic\n", "%%BeginFeature: *XRGBGammaCorrection 2_2\n",
          "%%BeginFeature: *XGuaranteedGray True\n", "%%BeginFeature: *XRGBInputProfile sRGB\n",
          "%%BeginFeature: *XColorTemperature D65\n", "%%BeginFeature: *XImageEnhancement True\n",
          "%%BeginFeature: *XImageQuality  HighResolution\n"},
         {"*TVColorMode Black"},
         {{"ProcessColorModel", "/DeviceCMYK"},
          {"PostRenderingEnhanceDetails.EngineScreen", "2"},
          {"PostRenderingEnhanceDetails.REValue", "1"},
          {"HWResolution", "[1200 1200]"}},
         {"settargetpaper 3"}},
        {"a monochrome job has none of the colour blocks",
         [](AttributeBytesIndexedList& s) {
             // Source and correction are the same as in the colour case, so the mode alone
             // accounts for their missing blocks. Quality and draft mode are left unset and must
             // come out as HighSpeed and Off.
             s.SetOptionValue(FEAT_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME);
             s.SetOptionValue(FEAT_CMYK_SOURCE, VAL_COLOR_SWOP);
             s.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_VIVID);
         },
         {Block("TVColorMode", "Black", "1 dict dup /ProcessColorModel /DeviceGray put setpagedevice"),
          "%%BeginFeature: *XImageQuality  HighSpeed\n", "%%BeginFeature: *XDraftMode Off\n"},
         {"XCMYKSourceColor", "XOutputColorCorrection", "XEngineScreen", "XRGBGammaCorrection", "XImageEnhancement"},
         {{"ProcessColorModel", "/DeviceGray"}},
         {}},
        {"covers from trays 3 and 7, slip sheets from the bypass",
         [](AttributeBytesIndexedList& s) {
             // Front and back get different trays, 3 and 7, so that a mix-up shows: the first must
             // land in /CoverSheet and the second in /BackCoverSheet.
             s.SetOptionValue(FEAT_COVER_PAGES, VAL_COVER_PAGES_FRONT_AND_BACK);
             s.SetCollection(FEAT_FRONT_COVER, Cover(VAL_TRAY_3));
             s.SetCollection(FEAT_BACK_COVER, Cover(VAL_TRAY_7));
             AttributeBytesIndexedList slip = Collection({{FEAT_SLIP_SHEET_IMAGING, VAL_INTERLEAVE_BLANK}});
             // The bypass has a different name at each stage: the block's option calls it Tray5,
             // while the page device is asked for SheetTray 100.
             slip.SetCollection(FEAT_MEDIA, Collection({{FEAT_INPUT_TRAY, VAL_TRAY_BYPASS}}));
             s.SetCollection(FEAT_SLIP_SHEETS, slip);
         },
         {Block("XFrontCover", "Tray3",
                "/Custom /ProcSet findresource /setcoversheet 2 copy known{get 1 dict dup /CoverSheet 3 put exch exec "
                "pop}{pop pop}ifelse"),
          Block("XBackCover", "Tray7",
                "/Custom /ProcSet findresource /setcoversheet 2 copy known {get 1 dict dup /BackCoverSheet 7 put exch "
                "exec pop}{pop pop} ifelse"),
          "%%BeginFeature: *XSlipSheet Blank\n", "%%BeginFeature: *XSlipSheetTray Tray5\n"},
         {"*XFrontCover None", "*XBackCover None"},
         {{"SlipSheet", "4"}, {"SlipSheetDetails.SheetTray", "100"}},
         {"setcoversheet -dict-", "setjobinstruction -dict-"}},
        {"no covers: both None blocks; slip-sheet imaging unset: only Off",
         [](AttributeBytesIndexedList& s) {
             // An explicit "none" still sends both cover blocks, with the option None, instead of
             // leaving them out.
             s.SetOptionValue(FEAT_COVER_PAGES, VAL_NONE_SELECTED);
             AttributeBytesIndexedList slip;
             // A tray without an imaging value is not enough for slip sheets: the tray must not
             // show up in the job, and /SlipSheet is set to 0.
             slip.SetCollection(FEAT_MEDIA, Collection({{FEAT_INPUT_TRAY, VAL_TRAY_2}}));
             s.SetCollection(FEAT_SLIP_SHEETS, slip);
         },
         {"%%BeginFeature: *XFrontCover None\n", "%%BeginFeature: *XBackCover None\n",
          Block("XSlipSheet", "Off", "1 dict dup /SlipSheet 0 put setpagedevice")},
         {"XSlipSheetTray"},
         {{"SlipSheet", "0"}},
         {}},
        {"finishing: staple with the product's command, punch, Z fold; output bin by its entry",
         [](AttributeBytesIndexedList& s) {
             // Three kinds of finishing in one list. Each has to find its own block, and the None
             // blocks for staple and punch must then stay away.
             Options(s, FEAT_FINISHING, {VAL_STAPLE_QUAD, VAL_PUNCH_3_HOLE, VAL_FOLD_Z});
             // The bin's block looks up entry 12 in the printer's OutputAttributes and applies a
             // copy of that dictionary; the run shows that this selects the output type MAILBOX 3.
             s.SetOptionValue(FEAT_OUTPUT_BIN, VAL_OUTPUT_BIN_MAILBOX_3);
         },
         {"%%BeginFeature: *Stapling 4 Staple\n\t4 dict begin /Staple 3 def /Collate true def currentpagedevice "
          "/Staple get 0 eq {/LeadingEdge ",
          "%%BeginFeature: *Punching 3-Hole\n\t1 dict dup /PunchDetails 1 dict dup /NumHoles 3 put put setpagedevice "
          "4 dict begin /Punch 3 def",
          "%%BeginFeature: *Fold ZLFoldInside\n",
          Block("OutputBin", "MailboxBin3",
                "currentpagedevice /OutputAttributes get dup 12 known {12 get dup null eq { pop } { dup length dict "
                "copy setpagedevice} ifelse } {pop} ifelse")},
         {"*Stapling None", "*Punching None"},
         {{"Staple", "3"},
          {"StapleDetails.Type", "7"},
          {"PunchDetails.NumHoles", "3"},
          {"PunchDetails.Type", "5"},
          {"FoldDetails.FoldType", "1"},
          {"OutputType", "(MAILBOX 3)"}},
         {}},
        {"a booklet fold stays when a punch follows it",
         [](AttributeBytesIndexedList& s) {
             // The punch comes second in the list and has no booklet fold of its own. It must not
             // bring in a "BookletFold None" block that would undo the fold asked for before it.
             Options(s, FEAT_FINISHING, {VAL_BOOKLET_FOLD_STAPLE, VAL_PUNCH_2_HOLE});
             s.SetOptionValue(FEAT_OUTPUT_BIN, VAL_OUTPUT_BIN_STACKER);
         },
         {Block("BookletFold", "FoldStaple",
                "<</Collate true /LeadingEdge 0 /Booklet true /OutputType (BOOKLET TRAY) /BookletDetails << /Type 3 "
                "/StapleType 1 /PrintInside true >> >> setpagedevice"),
          "%%BeginFeature: *Punching 2-Hole\n", "%%BeginFeature: *Stapling None\n",
          "%%BeginFeature: *OutputBin StackerTray\n"},
         {"*BookletFold None"},
         {{"Booklet", "true"}, {"BookletDetails.StapleType", "1"}, {"PunchDetails.NumHoles", "2"}},
         {}},
        {"multiple staples and an outside C fold",
         [](AttributeBytesIndexedList& s) {
             // The outside fold shows in two places, the option CLFoldOutside and a PrintInside of
             // false at the page device.
             Options(s, FEAT_FINISHING, {VAL_STAPLE_MULTIPLE, VAL_FOLD_C_OUTSIDE});
         },
         {"%%BeginFeature: *Stapling Multiple\n", "%%BeginFeature: *Fold CLFoldOutside\n"},
         {},
         {{"FoldDetails.PrintInside", "false"}, {"Fold", "4"}},
         {}},
        {"a finishing item without a booklet fold asks for none",
         [](AttributeBytesIndexedList& s) { Options(s, FEAT_FINISHING, {VAL_PUNCH_4_HOLE}); },
         {Block("BookletFold", "None", "2 dict dup /Fold 0 put setpagedevice"), "%%BeginFeature: *Punching 4-Hole\n"},
         {"*Fold "},
         {{"Fold", "0"}},
         {}},
        {"duplex, feed edge, media colour of the automatic tray",
         [](AttributeBytesIndexedList& s) {
             // The duplex block expected here comes from the row's last member, kLongEdge, which
             // the test hands to the bed, and not from a setting in this function.
             s.SetOptionValue(FEAT_FEED_EDGE, VAL_FEED_SHORT_EDGE);
             // No tray is set, so this is the automatic tray, and the colour is read from the
             // job's own media collection.
             s.SetCollection(FEAT_MEDIA, Collection({{FEAT_MEDIA_COLOR, VAL_MEDIA_COLOR_YELLOW}}));
         },
         {Block("Duplex", "TwoSidedLongEdge", "<< /Duplex true /Tumble false >> setpagedevice"),
          "%%BeginFeature: *FeedEdge ShortEdgeFeed\n\tcurrentpagedevice /ManualFeed 2 copy known { get { 0 "
          "currentpagedevice",
          "%%BeginFeature: *PageSize ",
          Block("MediaColor", "Yellow", "1 dict dup /MediaColor (yellow) put setpagedevice")},
         {},
         {{"Duplex", "true"}, {"Tumble", "false"}, {"MediaColor", "(yellow)"}},
         {},
         kLongEdge},
        {"tab stock with a count and a shift",
         [](AttributeBytesIndexedList& s) {
             // The tab stock is described in two places: its type in the output paper's media, its
             // count in the job's own media collection just below.
             OutputMedia(s, Collection({{FEAT_MEDIA_TYPE, VAL_MEDIA_TYPE_PRECUT_TABS}}));
             AttributeBytesIndexedList media;
             media.SetIntegerValue(FEAT_MEDIA_TAB_COUNT, 5);
             s.SetCollection(FEAT_MEDIA, media);
             // Any shift other than zero should turn the index print on, hence the option True and
             // no "@TABS=OFF" line.
             s.SetDimensionValue(FEAT_TAB_MARGIN_SHIFT, Dimension(12.7, Dimension::Millimeter));
         },
         {Block("TabMarginShiftEx", "True",
                "/Custom/ProcSet findresource/setindexprint 2 copy known{get true exch exec}{pop pop}ifelse")},
         {"@TABS=OFF"},
         {},
         {"setindexprint true"}},
        {"a booklet with a printed cover: the trays go to the imposition",
         [](AttributeBytesIndexedList& s) {
             // With a booklet the front cover's block gets tray 0, and the real tray travels in
             // userdict for the imposition: tray 4 becomes /MediaPosition 3, one less than its
             // number.
             s.SetBooleanValue(FEAT_BOOKLET, true);
             // The cover pages say "back" while the printed cover is given as the front one. The
             // case still expects the front cover's tray to be handed over and the back cover's
             // block to be None.
             s.SetOptionValue(FEAT_COVER_PAGES, VAL_COVER_PAGES_BACK);
             s.SetCollection(FEAT_FRONT_COVER, Cover(VAL_TRAY_4, VAL_COVER_PRINTED));
         },
         {Block("XFrontCover", "Tray0",
                "/Custom /ProcSet findresource /setcoversheet 2 copy known{get 1 dict dup /CoverSheet 0 put exch exec "
                "pop}{pop pop}ifelse"),
          "userdict /BookletCoverMediaSelOverrides << /ManualFeed false /MediaPosition 3/DeferredMediaSelection true "
          ">> put\r\n",
          "*XBackCover None"},
         {"*XInputSlot"},
         {},
         {}},
    };
    return cases;
}

// Runs each row through the same stages: build the job, check its text, print it, then run a copy
// that reports errors inside feature blocks and read the recorded calls.
TEST(CustomProcSet, EveryStepInAWholeJob)
{
    for (const JobCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.InstallExample("family-8433-custom-procset");
        bed.SetDuplex(c.duplex);
        AttributeBytesIndexedList settings;
        // Set before the row's own function runs, so that a row could replace the job type.
        settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
        c.settings(settings);
        bed.SetSettings(settings);
        const std::string stream = bed.PlayDocument(2);

        // The helper's fatal failures would end just the helper; this wrapper ends the test as
        // well, before a job with missing blocks is run.
        ASSERT_NO_FATAL_FAILURE(ExpectEachInSetup(stream, c.code));
        for (const std::string& text : c.absent)
            EXPECT_EQ(stream.find(text), std::string::npos) << text;

        EXPECT_PRINTS(stream, 2);
        // Only this run gets the altered stream. The check above prints the job as it was
        // generated.
        const printer::RunResult run = printer::RunStream(ReportingFeatureErrors(stream));
        // The marker is printed by the replaced cleanup procedure, followed by the error's name
        // and the command that raised it, so a failure names its cause in the output.
        EXPECT_EQ(run.output.find("RENPS-FEATURE-ERROR"), std::string::npos) << run.output;
        // A key that a later block sets again shows its final value here, which is the one in
        // force when the pages print.
        for (const Request& request : c.requests)
            EXPECT_EQ(LastRequest(run, request.key), request.value) << request.key << "\n" << run.Describe();
        for (const std::string& call : c.calls)
            EXPECT_TRUE(Called(run, call)) << call << "\n" << run.Describe();
    }
}

}  // namespace

namespace {

std::string TextOf(const PdlInsertion& record)
{
    // The length is passed because the record's bytes are a plain buffer that need not end in a
    // zero.
    return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

// The queue's record of a feature at a section; null when there is none.
const PdlInsertion* Record(GeneratorTestBed& bed, std::int32_t featureId, std::int32_t section)
{
    // Both values are needed for a match, as one feature may be queued at more than one section.
    // The pointer refers to the queue's own record, so it has to be used before the queue changes.
    for (const PdlInsertion& record : bed.Queue().GetInsertions()) {
        if (record.featureId == featureId && record.section == section)
            return &record;
    }
    return nullptr;
}

// The index in the queue of the first record whose text holds text; -1 when none does.
int IndexOf(GeneratorTestBed& bed, const std::string& text)
{
    // Positions make the order of two records comparable. A caller that compares them must rule
    // out -1 first, since it is smaller than any position.
    int index = 0;
    for (const PdlInsertion& record : bed.Queue().GetInsertions()) {
        if (TextOf(record).find(text) != std::string::npos)
            return index;
        ++index;
    }
    return -1;
}

// The first record whose text holds text; null when none does.
const PdlInsertion* Holding(GeneratorTestBed& bed, const std::string& text)
{
    // For records that are easier to know by their text than by a feature id; the caller can then
    // check the section they were placed in.
    for (const PdlInsertion& record : bed.Queue().GetInsertions()) {
        if (TextOf(record).find(text) != std::string::npos)
            return &record;
    }
    return nullptr;
}

// One generation of the example printer for settings, the DEVMODE's bin taken as tray.
class CustomProcSetRecords : public ::testing::Test {
protected:
    // The number itself carries no meaning for the tests. It links two settings in Generate: the
    // accessor reports it as the DEVMODE's source, and the tray services translate it into the
    // tray under test.
    static constexpr int kBin = 260;

    // Builds a new bed and generates the job's records without playing a stream, so the tests look
    // at the queue itself. The bed and its services stay in the fixture for a second generation.
    void Generate(std::int32_t tray, const AttributeBytesIndexedList& settings, short duplex = kSimplex)
    {
        bed_ = std::make_unique<GeneratorTestBed>();
        bed_->InstallExample("family-8433-custom-procset");
        bed_->SetDuplex(duplex);
        // The caller's settings are copied so that the job type can be added to them.
        AttributeBytesIndexedList all = settings;
        all.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
        bed_->SetSettings(all);
        {
            std::unique_ptr<XDevmode> reader = bed_->Reader();
            // The bin goes in through a short-lived accessor. That temporary is gone at the end of
            // the statement and the reader at the closing brace, both before the generation
            // starts.
            bed_->Accessor(*reader)->SetMsIntegerFeatureValue(FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, kBin);
        }
        services_ = bed_->MakeTrayServices();
        // From here on kBin stands for the tray asked for. A test can change this entry and
        // generate again to move the job to another tray.
        services_->trayOfBin[kBin] = tray;
        bed_->Generate(CXString(u"user"), services_.get());
    }

    // Replaced at every Generate, so a record pointer taken from an earlier generation must not be
    // used after the next one.
    std::unique_ptr<GeneratorTestBed> bed_;
    std::unique_ptr<GeneratorTestBed::TrayServices> services_;
};

// Where the body's tray, a printed cover's tray and their repetitions go, by the job's tray.
TEST_F(CustomProcSetRecords, TrayBlocksByTrayAndCover)
{
    // The rows differ in the tray, the cover and the duplex mode. Together they fix where the
    // body's tray block goes and which page it must be repeated on.
    const struct {
        const char* name;
        std::int32_t tray;
        bool printedCover;
        short duplex;
        // The automatic tray is settled once in the job's set-up; the other trays in the table
        // have their block at the feature code point.
        std::int32_t bodySection;
        // Tray 8 falls back to the option AutoSelect but is placed and repeated like a chosen
        // tray, so the option alone does not tell which path was taken.
        const char* bodyOption;
        bool firstPageAgain;            // record 195 at the page set-up, first page
        // The body's tray must return once the cover's sheet is full: after page 1 in simplex, but
        // after page 2 in duplex, where the cover carries two pages.
        std::int32_t afterCoverRepeat;  // record 196's repeat type; 0: none
    } cases[] = {
        {"automatic tray", VAL_TRAY_AUTO_SELECT, false, kSimplex, PSINJECT_BEGINSETUP, "AutoSelect", false, 0},
        {"tray 2", VAL_TRAY_2, false, kSimplex, FeatureCodePoint, "Tray_2", true, 0},
        {"the bypass", VAL_TRAY_BYPASS, false, kSimplex, FeatureCodePoint, "Bypass", true, 0},
        {"tray 8 has no row", VAL_TRAY_8, false, kSimplex, FeatureCodePoint, "AutoSelect", true, 0},
        {"printed cover, simplex", VAL_TRAY_2, true, kSimplex, FeatureCodePoint, "Tray_2", false,
         REPEAT_ONCE_AFTER_PAGE_1},
        {"printed cover, duplex", VAL_TRAY_2, true, kLongEdge, FeatureCodePoint, "Tray_2", false,
         REPEAT_ONCE_AFTER_PAGE_2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeBytesIndexedList settings;
        if (c.printedCover) {
            settings.SetOptionValue(FEAT_COVER_PAGES, VAL_COVER_PAGES_FRONT);
            // Tray 6 is used for the cover and tray 2 for the body, so the two tray blocks cannot
            // be confused.
            settings.SetCollection(FEAT_FRONT_COVER, Cover(VAL_TRAY_6, VAL_COVER_PRINTED));
        }
        Generate(c.tray, settings, c.duplex);
        const PdlInsertion* body = Record(*bed_, FEAT_INPUT_TRAY, c.bodySection);
        ASSERT_NE(body, nullptr);
        // The body's block is sent again only when its content changes; the records below add the
        // repeats that a change alone would not cause.
        EXPECT_EQ(body->repeatType, REPEAT_ONCE_PER_CHANGE);
        EXPECT_NE(TextOf(*body).find(std::string("%%BeginFeature: *XInputSlot ") + c.bodyOption + "\n"),
                  std::string::npos)
            << TextOf(*body);
        // Letter, the example's paper, in points.
        EXPECT_NE(TextOf(*body).find("/PageSize [612 792]"), std::string::npos);

        const PdlInsertion* again = Record(*bed_, FEAT_BODY_TRAY_FIRST_PAGE, PSINJECT_BEGINPAGESETUP);
        // This first-page repeat and the printed cover's record exclude each other in the table,
        // as both would set the tray for page 1.
        EXPECT_EQ(again != nullptr, c.firstPageAgain);
        if (again != nullptr) {
            EXPECT_EQ(again->repeatType, REPEAT_FIRST_PAGE);
            // The repeat must carry the same bytes as the body's block, or page 1 would be fed
            // differently from the pages after it.
            EXPECT_EQ(again->bytes, body->bytes);
        }
        const PdlInsertion* cover = Record(*bed_, FEAT_FRONT_COVER, PSINJECT_BEGINPAGESETUP);
        const PdlInsertion* after = Record(*bed_, FEAT_BODY_TRAY_AFTER_COVER, PSINJECT_BEGINPAGESETUP);
        EXPECT_EQ(cover != nullptr, c.printedCover);
        EXPECT_EQ(after != nullptr, c.printedCover);
        // The two expectations above do not stop the test, so null has to be ruled out before the
        // records are read.
        if (cover != nullptr && after != nullptr) {
            EXPECT_EQ(cover->repeatType, REPEAT_FIRST_PAGE);
            EXPECT_NE(TextOf(*cover).find("*XInputSlot Tray_6\n"), std::string::npos);
            EXPECT_EQ(after->repeatType, c.afterCoverRepeat);
            EXPECT_EQ(after->bytes, body->bytes);
            // With a printed cover the cover-sheet block is sent with tray 0, and the first page's
            // own tray block picks the sheet instead.
            EXPECT_NE(IndexOf(*bed_, "*XFrontCover Tray0\n"), -1);
        }
    }
}

// Tab stock fed by hand: the bypass's own media type, count and shift; a shift of 0 turns the
// printer's tab shift off.
TEST_F(CustomProcSetRecords, BypassTabStock)
{
    // The three rows separate a real shift, a shift of zero and no shift at all, which lead to
    // three different outputs.
    const struct {
        const char* name;
        // Zero cannot mean "none", because it has an output of its own; a negative number marks
        // that case.
        double shiftMillimetres;  // < 0: no shift held
        // The PJL line counts in tenths of a millimetre: a shift of 5 mm is written as 50.
        const char* pjl;          // null: no @TABS line
        const char* option;
    } cases[] = {
        {"shift 5 mm", 5.0, "@PJL SET JOBATTR=\"@TABS=50\"\n", "True"},
        {"shift 0", 0.0, "@PJL SET JOBATTR=\"@TABS=OFF\"\n", "False"},
        {"no shift", -1.0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeBytesIndexedList settings;
        // The output paper says plain, so finding HeavyweightTab further down proves that the
        // bypass's media type has taken its place.
        OutputMedia(settings, Collection({{FEAT_MEDIA_TYPE, VAL_MEDIA_TYPE_PLAIN}}));
        settings.SetOptionValue(FEAT_BYPASS_MEDIA_TYPE, VAL_MEDIA_TYPE_HEAVYWEIGHT_TAB);
        settings.SetIntegerValue(FEAT_BYPASS_TAB_COUNT, 3);
        if (c.shiftMillimetres >= 0) {
            // The bypass's shift replaces the job's.
            settings.SetDimensionValue(FEAT_TAB_MARGIN_SHIFT, Dimension(9.0, Dimension::Millimeter));
            // If the job's 9 mm were used instead, the line would not read @TABS=50 or @TABS=OFF
            // and the search for it would fail.
            settings.SetDimensionValue(FEAT_BYPASS_TAB_MARGIN_SHIFT,
                                       Dimension(c.shiftMillimetres, Dimension::Millimeter));
        }
        Generate(VAL_TRAY_BYPASS, settings);
        const PdlInsertion* mediaType = Record(*bed_, FEAT_MEDIA_TYPE, FeatureCodePoint);
        ASSERT_NE(mediaType, nullptr);
        EXPECT_NE(TextOf(*mediaType).find("HeavyweightTab"), std::string::npos) << TextOf(*mediaType);
        // Expected in all three rows, since the tab count goes out whether or not a shift is held.
        const PdlInsertion* count = Holding(*bed_, "@PJL SET JOBATTR=\"@MDOC=3\"\n");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->section, PjlProloguePoint);
        // Without a shift the job says nothing about tabs, neither in PJL nor in PostScript; that
        // is not the same as turning the shift off.
        if (c.pjl == nullptr) {
            EXPECT_EQ(IndexOf(*bed_, "@TABS"), -1);
            EXPECT_EQ(IndexOf(*bed_, "TabMarginShiftEx"), -1);
            continue;
        }
        const PdlInsertion* tabs = Holding(*bed_, c.pjl);
        ASSERT_NE(tabs, nullptr);
        // Both PJL lines belong to the prologue, before the PostScript begins; the matching
        // feature block is checked by its text alone.
        EXPECT_EQ(tabs->section, PjlProloguePoint);
        EXPECT_NE(IndexOf(*bed_, std::string("%%BeginFeature: *TabMarginShiftEx ") + c.option + "\n"), -1);
    }
}

// The order of the run's end: collation, finishing, bin, slip sheets, draft mode, then the
// driver's identification.
TEST_F(CustomProcSetRecords, DriverIdentificationComesLast)
{
    Generate(VAL_TRAY_AUTO_SELECT, AttributeBytesIndexedList());
    // One mark for each stage of the end of the run. No setting is given, so the stages show their
    // default blocks, None and Off.
    const std::vector<int> order = {IndexOf(*bed_, "*Collate "), IndexOf(*bed_, "*Stapling None"),
                                    IndexOf(*bed_, "*XSlipSheet Off"), IndexOf(*bed_, "*XDraftMode Off"),
                                    IndexOf(*bed_, "%%DriverName: ")};
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Has to be checked on its own, because a missing record gives -1 and would pass as coming
        // before the next one.
        EXPECT_NE(order[i], -1) << i;
        if (i > 0) {
            EXPECT_LT(order[i - 1], order[i]) << i;
        }
    }
}

// The booklet's imposition turns the pages: the answer is kept for it and the feature code turns
// nothing.
TEST_F(CustomProcSetRecords, BookletKeepsTheRotationForTheImposition)
{
    AttributeBytesIndexedList settings;
    settings.SetBooleanValue(FEAT_BOOKLET, true);
    Generate(VAL_TRAY_AUTO_SELECT, settings);
    // Starts at a value that the generator is not expected to store, so that an untouched variable
    // fails the range check below.
    std::int32_t kept = -1;
    EXPECT_TRUE(bed_->Pdev().GetDwordProperty(PDEVPROP_BOOKLET_ROTATE_PAGES, kept));
    // Either answer is accepted; the test is about the answer being kept, not about which way the
    // pages turn.
    EXPECT_TRUE(kept == 0 || kept == 1);
    EXPECT_EQ(IndexOf(*bed_, "TlvRotate180 (ON)"), -1);
}

// A product of the family with its own rules and commands: PM64 always corrects colour
// automatically and has no engine screen; a product's print-quality command goes out as it
// stands, its page-size and bin commands in blocks; a proof job is always collated.
TEST(CustomProcSetProducts, ProductRulesAndCommands)
{
    // A product made up for the test instead of an example, so that its id, family and command
    // table are all visible here.
    GeneratorTestBed bed;
    GeneratorTestBed::Product product;
    product.id = "PM64";
    product.family = VAL_CONTROLLER_FAMILY_FERNEL;
    // The three commands cover the two ways of sending one: print quality goes out bare, page size
    // and output bin inside a feature block.
    product.commands =
        R"({"feature": "PRINT_QUALITY", "value": "IMAGE_QUALITY_HIGH_RESOLUTION", "lines": ["<< /HWResolution [1200 1200] >> setpagedevice"]},
           {"feature": "PAGE_SIZE", "value": "PAGE_SIZE_A4", "key": "automatic", "lines": ["<< /PageSize [595 842] >> setpagedevice"]},
           {"feature": "OUTPUT_BIN", "value": "OUTPUT_BIN_TOP", "lines": ["<< /OutputType (TOP) >> setpagedevice"]})";
    bed.Install(product);
    AttributeBytesIndexedList settings;
    // Nothing here asks for collation, so the "Collate true" block at the end of the test follows
    // from the proof job.
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_PROOF);
    settings.SetOptionValue(FEAT_COLOR_MODE, VAL_COLOR_MODE_COLOR);
    // Vivid is asked for on purpose and must be overruled: the block says Automatic/Default and
    // the word Vivid appears in no record.
    settings.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_VIVID);
    settings.SetOptionValue(FEAT_PRINT_QUALITY, VAL_IMAGE_QUALITY_HIGH_RESOLUTION);
    settings.SetOptionValue(FEAT_OUTPUT_BIN, VAL_OUTPUT_BIN_TOP);
    OutputMedia(settings, Collection({{FEAT_PAGE_SIZE, VAL_PAGE_SIZE_A4}}));
    bed.SetSettings(settings);
    bed.Generate(CXString(u"user"));
    // The page-size and bin commands go in blocks of their own, the bin under its value's name.
    const PdlInsertion* size = Record(bed, FEAT_MS_INTERNAL_PAPER_SIZE, FeatureCodePoint);
    ASSERT_NE(size, nullptr);
    // The header names Letter while the code beneath is the product's command for A4: the command
    // replaces the block's code and leaves its option alone.
    EXPECT_NE(TextOf(*size).find("%%BeginFeature: *PageSize Letter\n\t<< /PageSize [595 842] >> setpagedevice\n"),
              std::string::npos)
        << TextOf(*size);
    EXPECT_NE(IndexOf(bed, "%%BeginFeature: *OutputBin OUTPUT_BIN_TOP\n\t<< /OutputType (TOP) >> setpagedevice"), -1);
    EXPECT_NE(IndexOf(bed, "%%BeginFeature: *TVColorMode Color\n"), -1);
    EXPECT_NE(IndexOf(bed, "%%BeginFeature: *XOutputColorCorrection Automatic/Default\n"), -1);
    EXPECT_EQ(IndexOf(bed, "Vivid"), -1);
    // The job is in colour and would otherwise carry an engine screen, as the colour case of the
    // table does. The gamma block shows that the other colour blocks are still sent.
    EXPECT_EQ(IndexOf(bed, "XEngineScreen"), -1);
    EXPECT_NE(IndexOf(bed, "%%BeginFeature: *XRGBGammaCorrection 2_2\n"), -1);
    const PdlInsertion* quality = Holding(bed, "<< /HWResolution [1200 1200] >> setpagedevice");
    ASSERT_NE(quality, nullptr);
    // The record that holds the product's command must have no feature header around it.
    EXPECT_EQ(TextOf(*quality).find("XImageQuality"), std::string::npos);
    EXPECT_NE(IndexOf(bed, "%%BeginFeature: *Collate true\n"), -1);
}

// A job the printer is to hold under a passcode is never sent without one; a secure job the user
// releases without a passcode is held as such.
TEST(CustomProcSetProducts, HeldJobsWithoutAPasscode)
{
    // A secure job and a private stored one need a passcode, which no row supplies. A public
    // stored job or an explicit release must get through without one.
    const struct {
        const char* name;
        std::int32_t jobType;
        // Read only for a stored job, where it chooses between private and public access.
        bool privateStored;
        bool releasedWithoutPasscode;
        bool fails;
    } cases[] = {
        {"secure", VAL_JOB_TYPE_SECURE, false, false, true},
        {"private stored", VAL_JOB_TYPE_SAVED_PRINT, true, false, true},
        {"public stored", VAL_JOB_TYPE_SAVED_PRINT, false, false, false},
        {"secure, released without a passcode", VAL_JOB_TYPE_SECURE, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.InstallExample("family-8433-custom-procset");
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_JOB_TYPE, static_cast<tagValueEnum>(c.jobType));
        if (c.jobType == VAL_JOB_TYPE_SAVED_PRINT) {
            AttributeBytesIndexedList savedJob;
            // The access value sits in an indexed collection inside the saved job, so even a
            // single entry has to be wrapped as a list item.
            savedJob.SetIndexedCollection(
                FEAT_SAVED_JOB_SETTINGS,
                {AttributeBytesValue::FromList(Collection(
                    {{FEAT_SAVED_JOB_ACCESS, c.privateStored ? VAL_SAVED_JOB_PRIVATE : VAL_SAVED_JOB_PUBLIC}}))});
            settings.SetCollection(FEAT_SAVED_JOB, savedJob);
        }
        if (c.releasedWithoutPasscode)
            settings.SetOptionValue(FEAT_SECURE_PRINT_MODE, VAL_SECURE_PRINT_WITHOUT_PASSCODE);
        bed.SetSettings(settings);
        if (c.fails) {
            // The exact exception type matters, as any other one would mean that the job failed
            // for a different reason. The queue must also be left empty.
            EXPECT_THROW(bed.Generate(CXString(u"user")), ExceptionPrintJobFailure);
            EXPECT_TRUE(bed.Queue().GetInsertions().empty());
        } else {
            bed.Generate(CXString(u"user"));
            // The draft-mode block is queued near the end of the run, so finding it shows that the
            // generation went through and did not stop early.
            EXPECT_NE(IndexOf(bed, "%%BeginFeature: *XDraftMode Off"), -1);
        }
    }
}

// A user name with quotation marks and a line break: the job's attribute lines carry it cleaned,
// so that it ends no value and starts no line of its own, and the job prints.
TEST(CustomProcSetProducts, OutsideTextsReachTheAttributesCleaned)
{
    // The name is followed from the settings into the finished stream, which is then printed,
    // because a stray quotation mark or line break would do its damage there.
    GeneratorTestBed bed;
    bed.InstallExample("family-8433-custom-procset");
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    // Holds two quotation marks, a CR LF followed by what looks like a PJL command, and an opening
    // parenthesis without its partner.
    settings.SetStringValue(FEAT_USER_NAME_OVERRIDE, CXString(u"Ann \"B\"\r\n@PJL SET HOLD=OFF (x"));
    bed.SetSettings(settings);
    const std::string stream = bed.PlayDocument(1);
    // Quotation marks and line break are dropped and the rest closes up, so the would-be command
    // is now ordinary text inside the quoted value. The parenthesis is kept.
    EXPECT_NE(stream.find("@PJL SET JOBATTR=\"@LUNA=Ann B@PJL SET HOLD=OFF (x\"\n"), std::string::npos)
        << stream.substr(0, 1500);
    // The words may be in the stream, but not at the start of a line, where the printer would read
    // them as a command.
    EXPECT_EQ(stream.find("\n@PJL SET HOLD=OFF"), std::string::npos);
    EXPECT_PRINTS(stream, 1);
}

// A named size leaves the media position to the printer for the automatic tray and a job without
// a tray, and keeps a chosen tray's.
TEST_F(CustomProcSetRecords, PageSizeByTray)
{
    // Two values for "no particular tray" and one chosen tray, so that both outcomes of the
    // comparison at the end of the loop occur.
    for (const std::int32_t tray : {VAL_TRAY_AUTO_SELECT, VAL_UNSPECIFIED, VAL_TRAY_3}) {
        SCOPED_TRACE(tray);
        Generate(tray, AttributeBytesIndexedList());
        const PdlInsertion* size = Record(*bed_, FEAT_MS_INTERNAL_PAPER_SIZE, FeatureCodePoint);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->repeatType, REPEAT_ONCE_PER_CHANGE);
        const std::string text = TextOf(*size);
        EXPECT_NE(text.find("%%BeginFeature: *PageSize Letter\n\t\n\t6 dict dup /PageSize [612 792] put"),
                  std::string::npos)
            << text;
        // Compares two truth values: the null media position must be there for the first two trays
        // and must be missing for tray 3.
        EXPECT_EQ(text.find("/MediaPosition null") != std::string::npos, tray != VAL_TRAY_3) << text;
    }
}

// The ids of the records handed out at the point on the page.
std::vector<std::int32_t> HandedOut(GeneratorTestBed& bed, std::int32_t point, std::int32_t page)
{
    // Drains the queue for one point and page. Handing a record out has an effect, as the queue
    // remembers what was sent, so calls must follow the order in which the job would be written.
    std::vector<std::int32_t> ids;
    PdlInsertion record;
    while (bed.Queue().NextInsertionFor(point, record, page))
        ids.push_back(record.featureId);
    return ids;
}

bool Holds(const std::vector<std::int32_t>& ids, std::int32_t id)
{
    // Looks for the id alone; how often and in what place it was handed out does not matter to the
    // callers.
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A tray the printer chooses or one fed by hand takes the media type and colour again when a
// later generation changes its block; a chosen tray keeps what it was sent.
TEST_F(CustomProcSetRecords, AutomaticOrBypassTrayRearmsTheMedia)
{
    // One row changes to the bypass and one to another chosen tray. The tray block changes in
    // both, so only the kind of tray can explain the different outcome.
    const struct {
        std::int32_t first;
        std::int32_t then;
        bool rearmed;
    } cases[] = {{VAL_TRAY_AUTO_SELECT, VAL_TRAY_BYPASS, true}, {VAL_TRAY_2, VAL_TRAY_3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        AttributeBytesIndexedList settings;
        // The same media type and colour texts in both generations: only the re-arming sends them again.
        OutputMedia(settings, Collection({{FEAT_MEDIA_TYPE, VAL_UNSPECIFIED}}));
        // The first generation, for the tray the job starts with; the bed and its services are
        // then used again for the second.
        Generate(c.first, settings);
        const std::vector<std::int32_t> first = HandedOut(*bed_, PSINJECT_BEGINSETUP, 1);
        // Fatal, because media that was never sent the first time could not show anything about
        // being sent again.
        ASSERT_TRUE(Holds(first, FEAT_MEDIA_TYPE));
        ASSERT_TRUE(Holds(first, FEAT_MEDIA_COLOR));
        // The result is dropped on purpose. The call uses up what is due on page 1, so that page 2
        // shows just the effect of the second generation.
        HandedOut(*bed_, PSINJECT_BEGINPAGESETUP, 1);

        // The bin in the DEVMODE stays the same and only its translation changes, so the settings
        // of both generations are equal apart from the tray.
        services_->trayOfBin[kBin] = c.then;
        bed_->Queue().Invalidate();
        bed_->Generate(CXString(u"user"), services_.get());
        const std::vector<std::int32_t> again = HandedOut(*bed_, PSINJECT_BEGINPAGESETUP, 2);
        // Proves that the new tray block is due on page 2 in both rows; without it a missing media
        // type would say nothing.
        EXPECT_TRUE(Holds(again, FEAT_INPUT_TRAY));
        EXPECT_EQ(Holds(again, FEAT_MEDIA_TYPE), c.rearmed);
        EXPECT_EQ(Holds(again, FEAT_MEDIA_COLOR), c.rearmed);
    }
}

// A single staple without a command of the product's asks the finisher's engine options for the
// leading edge, and runs clean.
TEST(CustomProcSetProducts, SingleStapleAsksTheFinisher)
{
    // The product has no command table, so the staple code has to come from the generator itself.
    GeneratorTestBed bed;
    GeneratorTestBed::Product product;
    product.id = "PM83";
    product.family = VAL_CONTROLLER_FAMILY_FERNEL;
    bed.Install(product);
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    Options(settings, FEAT_FINISHING, {VAL_STAPLE_SINGLE_PORTRAIT});
    bed.SetSettings(settings);
    const std::string stream = bed.PlayDocument(1);
    // Single-Portrait or Single-Landscape by the job's orientation.
    const std::size_t staple = stream.find("%%BeginFeature: *Stapling Single-");
    // The position found here is also where the next search starts, which keeps code from before
    // the staple block from satisfying it.
    ASSERT_NE(staple, std::string::npos);
    EXPECT_NE(stream.find("\n\t4 dict begin /Custom /ProcSet findresource /engineoptions get exec /Finisher", staple),
              std::string::npos);
    EXPECT_PRINTS(stream, 1);
    const printer::RunResult run = printer::RunStream(ReportingFeatureErrors(stream));
    EXPECT_EQ(run.output.find("RENPS-FEATURE-ERROR"), std::string::npos) << run.output;
    // The text shows that the procedure is named; this shows that the printer reached the call
    // while running the job.
    EXPECT_TRUE(Called(run, "engineoptions")) << run.Describe();
    // The same staple value and type as for the four staples in the table, so it is the option and
    // the leading edge that set a single staple apart.
    EXPECT_EQ(LastRequest(run, "Staple"), "3");
    EXPECT_EQ(LastRequest(run, "StapleDetails.Type"), "7");
    // The edge is worked out while the job runs, from what the finisher reports, so the test asks
    // just that some value was set.
    EXPECT_FALSE(LastRequest(run, "LeadingEdge").empty()) << run.Describe();
}

}  // namespace
