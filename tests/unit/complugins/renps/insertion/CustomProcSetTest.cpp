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

#include <functional>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

constexpr short kSimplex = 1;
constexpr short kLongEdge = 2;

std::string Block(const std::string& feature, const std::string& option, const std::string& code)
{
    return "\nfeaturebegin{\n%%BeginFeature: *" + feature + " " + option + "\n\t" + code +
           "\n%%EndFeature\n}featurecleanup\n";
}

// The core driver's feature blocks swallow every error; the printer's operator would not see one
// either. The test's copy of the stream reports each, with the block it came from.
std::string ReportingFeatureErrors(std::string stream)
{
    const std::string quiet = "/featurecleanup{stopped ! cleartomark";
    const std::size_t at = stream.find(quiet);
    if (at != std::string::npos)
        stream.replace(at, quiet.size(),
                       "/featurecleanup{stopped {(RENPS-FEATURE-ERROR ) print $error /errorname get ==only "
                       "( ) print $error /command get ==only (\\n) print} if cleartomark");
    return stream;
}

struct Request {
    std::string key;
    std::string value;
};

struct JobCase {
    const char* name;
    std::function<void(AttributeBytesIndexedList&)> settings;
    std::vector<std::string> code;      // each in the job's set-up
    std::vector<std::string> absent;    // none in the job
    std::vector<Request> requests;      // the last request of each key
    std::vector<std::string> calls;     // "setoutputmode 2": a /Custom procedure with its operands
    short duplex = kSimplex;
};

std::string LastRequest(const printer::RunResult& run, const std::string& key)
{
    const std::vector<printer::Call> calls = run.CallsOf(key);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->procset == "pagedevice" && !it->operands.empty())
            return it->operands.front();
    }
    return {};
}

bool Called(const printer::RunResult& run, const std::string& call)
{
    const std::string name = call.substr(0, call.find(' '));
    for (const printer::Call& made : run.CallsOf(name)) {
        std::string text = made.name;
        for (const std::string& operand : made.operands)
            text += " " + operand;
        if (made.procset == "Custom" && text == call)
            return true;
    }
    return false;
}

AttributeBytesIndexedList Collection(std::initializer_list<std::pair<std::int32_t, std::int32_t>> options)
{
    AttributeBytesIndexedList list;
    for (const auto& [feature, value] : options)
        list.SetOptionValue(AttributeBytesFeatureId(feature), static_cast<tagValueEnum>(value));
    return list;
}

void Options(AttributeBytesIndexedList& settings, std::int32_t feature, std::vector<std::int32_t> values)
{
    std::vector<AttributeBytesValue> items;
    for (std::int32_t value : values)
        items.push_back(AttributeBytesValue::FromOption(static_cast<tagValueEnum>(value)));
    settings.SetIndexedCollection(AttributeBytesFeatureId(feature), std::move(items));
}

// A cover of the tray, printed or blank.
AttributeBytesIndexedList Cover(std::int32_t tray, std::int32_t imaging = VAL_COVER_BLANK)
{
    AttributeBytesIndexedList cover = Collection({{FEAT_COVER_IMAGED, imaging}});
    cover.SetCollection(FEAT_MEDIA, Collection({{FEAT_INPUT_TRAY, tray}}));
    return cover;
}

// The output paper's media (its type and size).
void OutputMedia(AttributeBytesIndexedList& settings, const AttributeBytesIndexedList& media)
{
    AttributeBytesIndexedList outputPaper;
    outputPaper.SetCollection(FEAT_MEDIA, media);
    settings.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
}

const std::vector<JobCase>& Cases()
{
    static const std::vector<JobCase> cases = {
        {"job level: copies, job offset, gloss, mismatch, quality, draft, collation",
         [](AttributeBytesIndexedList& s) {
             Options(s, FEAT_OFFSET_STACKING, {VAL_JOB_OFFSET_JOB});
             // The last gloss item decides.
             std::vector<AttributeBytesValue> gloss;
             for (const std::int32_t level : {VAL_GLOSS_NORMAL, VAL_GLOSS_ENHANCED})
                 gloss.push_back(AttributeBytesValue::FromList(Collection({{FEAT_GLOSS_LEVEL, level}})));
             s.SetIndexedCollection(FEAT_GLOSS_SETTINGS, std::move(gloss));
             s.SetOptionValue(FEAT_MEDIA_MISMATCH_POLICY, VAL_MISMATCH_PROMPT_USER);
             s.SetOptionValue(FEAT_PRINT_QUALITY, VAL_IMAGE_QUALITY_HIGH_QUALITY);
             s.SetOptionValue(FEAT_DRAFT_MODE, VAL_DRAFT_MODE_ON);
             s.SetIntegerValue(FEAT_BRIGHTNESS, 0);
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
          "%%BeginFeature: *XBrightness Brightness0\n",
          "%%BeginFeature: *XBrightness Brightness-20\n",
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
             s.SetOptionValue(FEAT_COLOR_MODE, VAL_COLOR_MODE_COLOR);
             s.SetOptionValue(FEAT_CMYK_SOURCE, VAL_COLOR_SWOP);
             s.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_VIVID);
             s.SetIntegerValue(FEAT_BRIGHTNESS, 10);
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
             s.SetOptionValue(FEAT_COVER_PAGES, VAL_COVER_PAGES_FRONT_AND_BACK);
             s.SetCollection(FEAT_FRONT_COVER, Cover(VAL_TRAY_3));
             s.SetCollection(FEAT_BACK_COVER, Cover(VAL_TRAY_7));
             AttributeBytesIndexedList slip = Collection({{FEAT_SLIP_SHEET_IMAGING, VAL_INTERLEAVE_BLANK}});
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
             s.SetOptionValue(FEAT_COVER_PAGES, VAL_NONE_SELECTED);
             AttributeBytesIndexedList slip;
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
             Options(s, FEAT_FINISHING, {VAL_STAPLE_QUAD, VAL_PUNCH_3_HOLE, VAL_FOLD_Z});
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
        {"a single staple asks the finisher's engine options",
         [](AttributeBytesIndexedList& s) { Options(s, FEAT_FINISHING, {VAL_STAPLE_MULTIPLE, VAL_FOLD_C_OUTSIDE}); },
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
             s.SetOptionValue(FEAT_FEED_EDGE, VAL_FEED_SHORT_EDGE);
             s.SetCollection(FEAT_MEDIA, Collection({{FEAT_MEDIA_COLOR, VAL_MEDIA_COLOR_YELLOW}}));
         },
         {Block("Duplex", "TwoSidedLongEdge", "<< /Duplex true /Tumble false >> setpagedevice"),
          "%%BeginFeature: *FeedEdge ShortEdgeFeed\n\tcurrentpagedevice /ManualFeed 2 copy known { get { 0 "
          "currentpagedevice",
          "%%BeginFeature: *PageSize "},
         {},
         {{"Duplex", "true"}, {"Tumble", "false"}},
         {},
         kLongEdge},
        {"tab stock with a count and a shift",
         [](AttributeBytesIndexedList& s) {
             OutputMedia(s, Collection({{FEAT_MEDIA_TYPE, VAL_MEDIA_TYPE_PRECUT_TABS}}));
             AttributeBytesIndexedList media;
             media.SetIntegerValue(FEAT_MEDIA_TAB_COUNT, 5);
             s.SetCollection(FEAT_MEDIA, media);
             s.SetDimensionValue(FEAT_TAB_MARGIN_SHIFT, Dimension(12.7, Dimension::Millimeter));
         },
         {Block("TabMarginShiftEx", "True",
                "/Custom/ProcSet findresource/setindexprint 2 copy known{get true exch exec}{pop pop}ifelse")},
         {"@TABS=OFF"},
         {},
         {"setindexprint true"}},
        {"a booklet with a printed cover: the trays go to the imposition",
         [](AttributeBytesIndexedList& s) {
             s.SetBooleanValue(FEAT_BOOKLET, true);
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

TEST(CustomProcSet, EveryStepInAWholeJob)
{
    for (const JobCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.InstallExample("family-8433-custom-procset");
        auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
        devmode->dmDuplex = c.duplex;
        devmode->dmFields |= DM_DUPLEX;
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
        c.settings(settings);
        bed.SetSettings(settings);
        const std::string stream = bed.PlayDocument(2);

        const std::size_t setup = stream.find("%%BeginSetup");
        ASSERT_NE(setup, std::string::npos);
        const std::size_t endSetup = stream.find("%%EndSetup");
        for (const std::string& code : c.code) {
            const std::size_t at = stream.find(code);
            EXPECT_NE(at, std::string::npos) << code;
            EXPECT_GT(at, setup) << code;
            EXPECT_LT(at, endSetup) << code;
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(stream.find(text), std::string::npos) << text;

        EXPECT_PRINTS(stream, 2);
        const printer::RunResult run = printer::RunStream(ReportingFeatureErrors(stream));
        EXPECT_EQ(run.output.find("RENPS-FEATURE-ERROR"), std::string::npos) << run.output;
        for (const Request& request : c.requests)
            EXPECT_EQ(LastRequest(run, request.key), request.value) << request.key << "\n" << run.Describe();
        for (const std::string& call : c.calls)
            EXPECT_TRUE(Called(run, call)) << call << "\n" << run.Describe();
    }
}

}  // namespace
