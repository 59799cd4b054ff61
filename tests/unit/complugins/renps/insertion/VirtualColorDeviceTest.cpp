// Whole jobs of the example virtual-colour-device printers (controller families 8434 and 11159),
// each with one group of settings: the job attributes and the colour code stand where the printer
// reads them, the combined page-device request carries every media, finishing and image-processing
// value, and the job runs after the printer's resident part with clean stacks, whether the printer
// takes the combined request or refuses it and the values are applied one at a time.
#include "GeneratorTestBed.h"

#include "CapabilityTestSupport.h"
#include "printer/Expect.h"
#include "printer/Printer.h"

#include "passcodes/Passcodes.h"
#include "platform/DevMode.h"
#include "t2util/BuiltInSecrets.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

// These equal the Windows DEVMODE values DMDUP_SIMPLEX and DMDUP_VERTICAL, so SetDuplex can be
// given them as they are.
constexpr short kSimplex = 1;
constexpr short kLongEdge = 2;

// The order matters: JobTypeLines takes the first entry and PageLevelRecordsAndTheirRepeats the
// second by index, while the other tests that use the array loop over it.
const char* const kPrinters[] = {"family-8434-virtual-colour", "family-11159-virtual-colour"};

// One expected page-device value. A dot in the key reaches into a nested dictionary, and the value
// is compared as exact text, so it must be written as PostScript's == prints it: a string keeps
// its parentheses, as in "(Stacker)", and an array its brackets, as in "[595 842]".
struct Request {
    std::string key;    // "Duplex", "StapleDetails.StapleLocation"
    std::string value;  // as the printer's == shows it
};

// Cases are brace-initialised by position, so the member order is part of the table's format. The
// last two members may be left out and then take their defaults. A case that needs its own
// icmMethod must also spell out duplex, as the first case does.
struct JobCase {
    const char* name;
    std::function<void(AttributeBytesIndexedList&)> settings;
    // These are searched for from the start of the stream, one by one, so their order here is not
    // checked. A string that spans several output lines does check that those lines are adjacent.
    std::vector<std::string> text;    // each in the job
    std::vector<std::string> absent;  // none in the job
    // Both the accepting and the refusing run compare these, so a value listed here must come out
    // the same from the combined request and from the retry. The texts above are checked in the
    // accepting run only.
    std::vector<Request> requests;    // what the page device was last asked for, key by key
    short duplex = kSimplex;
    DWORD icmMethod = 4;  // the DEVMODE's: by the device (4), disabled (1) ...
};

// Wraps a single option in a list of its own, for features whose value is a nested collection,
// such as a cover, a medium or an enhancement setting.
AttributeBytesIndexedList OneOption(std::int32_t feature, std::int32_t value)
{
    AttributeBytesIndexedList list;
    list.SetOptionValue(AttributeBytesFeatureId(feature), static_cast<tagValueEnum>(value));
    return list;
}

const std::vector<JobCase>& Cases()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // FailureInsideTheCombinedRequestLeavesCleanStacks picks its case by index 3, so a case
    // inserted before the fourth one would silently change what that test runs.
    static const std::vector<JobCase> cases = {
        {"no finishing, colour management by the host: the defaults, one copy, no feed edge, no adjustments",
         [](AttributeBytesIndexedList&) {},
         {"%%OID_ATT_JOB_OWNER \"", "%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_PORTRAIT;\n",
          "\n\t%%BeginFeature: *Stapling None\n\t/Staple 0\n", "\n\t%%BeginFeature: *Punching Off\n\t%% Punch Off\n",
          "%%BeginFeature: *Punching None\n", "\n\t%%BeginFeature: *job-offset none\n\t/Jog 0\n",
          "%%BeginFeature: *Manage-Halftones Printer-Manage-Halftones\n",
          "%%BeginFeature: *Manage-Spot-Colors Printer-Manage-Spot-Colors\n",
          "%%BeginFeature: *Color-Correction None\n", "%%BeginFeature: *ChromaDockEpilogue True"},
         {"NumCopies", "OID_ATT_FEED_EDGE", "*Booklet Fold", "*Fold ", "*TLVLightness",
          "OID_ATT_COLOR_MODE"},
         {{"Staple", "0"}, {"Jog", "0"}, {"Duplex", "false"}, {"PageSize", "[595 842]"},
          {"PostRenderingEnhanceDetails.ColorTrapping", "false"}},
         kSimplex,
         1},
        {"staple, punch, C fold then Z fold: one leading edge, the last",
         [](AttributeBytesIndexedList& s) {
             // The order of the two folds is what this case is about. The C fold comes first and
             // must leave no trace, neither its block nor its /LeadingEdge 2. The Z fold comes
             // last and decides the fold method (2), the leading edge (0) and with it the feed
             // edge line (SHORT_LEADING).
             Options(s, FEAT_FINISHING, {VAL_STAPLE_SINGLE_PORTRAIT, VAL_PUNCH_3_HOLE, VAL_FOLD_C, VAL_FOLD_Z});
         },
         {"\n\t%%BeginFeature: *Stapling Single-Portrait\n\t/Staple 3 /StapleDetails << /Type 1 /StapleLocation "
          "(SinglePortrait) >>\n",
          "\n\t%%BeginFeature: *Punching 3-Hole\n\t/Punch 4 /PunchDetails << /Type 6 /NumHoles 3 >>\n",
          "\n\t%%BeginFeature: *Fold Z Fold\n\t/Fold 3 /FoldDetails << /Type 5 /FoldMethod 2 >>\n\t/LeadingEdge 0\n",
          "<</Fold 3>> setpagedevice << /FoldDetails << /Type 5 /FoldMethod 2 >> >> setpagedevice << /LeadingEdge 0 >> "
          "setpagedevice\n",
          "%%OID_ATT_FEED_EDGE OID_VAL_FEED_EDGE_SHORT_LEADING;\n"},
         {"*Fold C Fold", "/LeadingEdge 2"},
         {{"Staple", "3"}, {"StapleDetails.StapleLocation", "(SinglePortrait)"}, {"PunchDetails.NumHoles", "3"},
          {"FoldDetails.FoldMethod", "2"}, {"LeadingEdge", "0"}}},
        {"a booklet fold with staples, on a booklet: collated, trailing edge",
         [](AttributeBytesIndexedList& s) {
             // Together the two settings must give the booklet dictionary with its two staples,
             // leading edge 2 with the matching SHORT_TRAILING feed edge line, and collation,
             // which the case does not ask for by itself.
             Options(s, FEAT_FINISHING, {VAL_BOOKLET_FOLD_STAPLE});
             s.SetBooleanValue(FEAT_BOOKLET, true);
         },
         {"\n\t%%BeginFeature: *Booklet Fold Fold, Staple\n\t/Booklet true /BookletDetails << /Type 2 /Staples 2 >>\n",
          "\t/LeadingEdge 2\n", "%%OID_ATT_FEED_EDGE OID_VAL_FEED_EDGE_SHORT_TRAILING;\n",
          "\n\t%%BeginFeature: *Collate true\n\t/Collate true\n"},
         {},
         {{"Booklet", "true"}, {"BookletDetails.Staples", "2"}, {"LeadingEdge", "2"}, {"Collate", "true"}}},
        {"every image-processing value in one copy of the details",
         [](AttributeBytesIndexedList& s) {
             // One trapping option has to switch on two printer values, ColorTrapping and
             // BlackTrapping, each with its own feature block.
             s.SetOptionValue(FEAT_TRAPPING, VAL_TRAPPING_ALL);
             s.SetOptionValue(FEAT_THIN_LINE_ENHANCEMENT, VAL_THIN_LINE_ON);
             // Edge and black enhancement are indexed collections with one nested list each,
             // unlike trapping and thin lines, which are plain options. The generator must bring
             // both shapes together in one chain of "dup ... put" on the same dictionary. The
             // expected Type 33 is not among the keys that chain puts, so it shows that the
             // details hold more than the values set here.
             s.SetIndexedCollection(FEAT_EDGE_ENHANCEMENT_SETTINGS, {AttributeBytesValue::FromList(
                                                                        OneOption(FEAT_EDGE_ENHANCEMENT,
                                                                                  VAL_EDGE_ENHANCE_NORMAL))});
             s.SetIndexedCollection(FEAT_BLACK_ENHANCEMENT_SETTINGS, {AttributeBytesValue::FromList(
                                                                         OneOption(FEAT_BLACK_ENHANCEMENT,
                                                                                   VAL_BLACK_ENHANCE_ON))});
         },
         {"\n\t%%BeginFeature: *Color-Trapping ON\n\n\t%%BeginFeature: *Black-Trapping ON\n"
          "\n\t%%%%BeginFeature: *Edge-Enhancement Normal\n",
          "dup /ColorTrapping true put dup /BlackTrapping true put dup /EdgeEnhance 2 put dup /ThinLineEnhance true "
          "put dup /BlackEnhance true put\n",
          "%%BeginFeature: *Black-Enhancement ON\n\t <<\n       /PostRenderingEnhance true\n"},
         {},
         {{"PostRenderingEnhance", "true"}, {"PostRenderingEnhanceDetails.ColorTrapping", "true"},
          {"PostRenderingEnhanceDetails.BlackTrapping", "true"}, {"PostRenderingEnhanceDetails.EdgeEnhance", "2"},
          {"PostRenderingEnhanceDetails.ThinLineEnhance", "true"}, {"PostRenderingEnhanceDetails.BlackEnhance", "true"},
          {"PostRenderingEnhanceDetails.Type", "33"}}},
        {"copies, delivery, offset, output bin, duplex",
         [](AttributeBytesIndexedList& s) {
             // These settings say nothing about duplex. The expected "/Duplex true /Tumble false"
             // comes from the kLongEdge at the end of the case, which PlayCase hands to the bed
             // before it sets the attributes.
             s.SetOptionValue(FEAT_PAGE_DELIVERY, VAL_DELIVERY_FACE_UP);
             Options(s, FEAT_OFFSET_STACKING, {VAL_JOB_OFFSET_SET});
             s.SetOptionValue(FEAT_OUTPUT_BIN, VAL_OUTPUT_BIN_STACKER);
         },
         {"\n\t%%BeginFeature: *page-delivery reverse-order-face-up\n\t/OutputFaceUp true\n",
          "\n\t%%BeginFeature: *job-offset offset-set\n\t/Jog 3\n",
          "\n\t%%BeginFeature: *output-bin stacker\n\t/OutputType (Stacker)\n",
          "\n\t%%BeginFeature: *Duplex NoTumble\n\t/Duplex true /Tumble false\n"},
         {},
         {{"OutputFaceUp", "true"}, {"Jog", "3"}, {"OutputType", "(Stacker)"}, {"Duplex", "true"}, {"Tumble", "false"}},
         kLongEdge},
        {"covers, transparencies with their interleave line, print mode",
         [](AttributeBytesIndexedList& s) {
             // Both covers get the same setting, so they must be announced together as FIRSTLAST.
             // The absent texts begin with "OID_ATT_" so that they cannot match inside
             // "OID_ATT_FIRSTLAST_PAGE_": a bare "LAST_PAGE_" would be found there and fail the
             // case wrongly.
             s.SetCollection(FEAT_FRONT_COVER, OneOption(FEAT_COVER_IMAGED, VAL_COVER_BLANK));
             s.SetCollection(FEAT_BACK_COVER, OneOption(FEAT_COVER_IMAGED, VAL_COVER_BLANK));
             AttributeBytesIndexedList outputPaper;
             // The covers name no medium of their own, so the "Transparency" expected in their
             // lines can only come from this output paper. The media type sits two levels down:
             // output paper, then media, then type.
             outputPaper.SetCollection(FEAT_MEDIA, OneOption(FEAT_MEDIA_TYPE, VAL_MEDIA_TYPE_TRANSPARENCY));
             s.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
             s.SetOptionValue(FEAT_PRINT_QUALITY, VAL_PRINT_QUALITY_ENHANCED);
         },
         {"%%OID_ATT_FIRSTLAST_PAGE_IMAGED FALSE;\r\n%%OID_ATT_FIRSTLAST_PAGE_MEDIA_TYPE \"Transparency\";\r\n"
          "%%OID_ATT_FIRSTLAST_PAGE_MEDIA_COLOR \"Unspecified\";\r\n%%OID_ATT_FIRSTLAST_PAGE_MEDIA_SIZE \"",
          "%%OID_ATT_INTERLEAVE OID_VAL_INTERLEAVE_NONE\n",
          "\n\t%%BeginFeature: *MediaType Transparency\n\t/MediaType (Transparency)\n",
          "%%OID_ATT_PRINT_MODE OID_VAL_PRINT_MODE_STANDARD;\n"},
         {"OID_ATT_INTERLEAVE_COLOR", "OID_ATT_FIRST_PAGE_", "OID_ATT_LAST_PAGE_"},
         {{"MediaType", "(Transparency)"}}},
        {"the automatic tray: the job's media type",
         [](AttributeBytesIndexedList& s) {
             // No tray is chosen here, which is why Auto_Select is expected. The media type must
             // then show up both in its plain feature block and in the block that issues its own
             // setpagedevice.
             AttributeBytesIndexedList media = OneOption(FEAT_MEDIA_TYPE, VAL_MEDIA_TYPE_BOND);
             AttributeBytesIndexedList outputPaper;
             outputPaper.SetCollection(FEAT_MEDIA, media);
             s.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
         },
         {"\n\t%%BeginFeature: *TlvInputSlot Auto_Select\n\t/ManualFeed false /MediaPosition null\n",
          "\n\t%%BeginFeature: *MediaType Bond\n\t/MediaType (Bond)\n",
          "%%BeginFeature: *MediaType Bond\n\t      (<<) cvx exec /MediaType (Bond) (>>) cvx exec setpagedevice"},
         {},
         {{"MediaType", "(Bond)"}}},
        {"colour: settings page, neutral gray, software halftones and spot colours, print aspect",
         [](AttributeBytesIndexedList& s) {
             // The expected request list of this case is empty: its effects are checked as text in
             // the stream, as job attributes, user parameters and talvo$ dictionary entries. In
             // the refusing run the case therefore only proves that the job still prints with
             // clean stacks.
             s.SetOptionValue(FEAT_PRINT_SETTINGS_ON_PAGE, VAL_PRINT_SETTINGS_ON_PAGE_ON);
             s.SetOptionValue(FEAT_SRGB_NEUTRAL_GRAY, VAL_GRAYLINE_PURE_BLACK);
             s.SetOptionValue(FEAT_MANAGE_HALFTONES, VAL_HALFTONES_SOFTWARE);
             s.SetOptionValue(FEAT_MANAGE_SPOT_COLORS, VAL_SPOT_COLORS_SOFTWARE);
             s.SetOptionValue(FEAT_PRINT_OPTIMIZATION, VAL_PRINT_OPTIMIZATION_OFF);
             s.SetOptionValue(FEAT_ANTI_WRINKLE, VAL_ANTI_WRINKLE_ON);
             s.SetOptionValue(FEAT_BANNER_SHEET, VAL_START_SHEET_FULL);
             s.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_VIVID);
             // The generator writes the number and leaves the division to the printer: "20 100
             // div" gives 0.2. The yellow-blue cast is not set here but is still expected, with 0,
             // so the adjustments are written even where they stay neutral.
             s.SetIntegerValue(FEAT_LIGHTNESS, 20);
         },
         {"%%BeginFeature: *Print-Settings-on-Page On\n\t/SideBar1 /DocBox  resourcestatus",
          "%%BeginFeature: *sRGBNeutralGray PureBlack\n\ttalvo$VCDOptions /Grayline /PureBlack put",
          "<</HalftoneMode 0>> setuserparams", "userdict /talvo$useHostSpotColorValues false put",
          "%%OID_ATT_PRINT_ASPECT OID_VAL_PRINT_ASPECT_PRINT_FOR_SPEED;\n",
          "%%OID_ATT_ANTI_WRINKLE OID_VAL_ANTI_WRINKLE_ON;\n", "%%OID_ATT_START_SHEET OID_VAL_JOB_SHEET_FULL;\n",
          "%%BeginFeature: *Color-Correction Vivid-Color\n\ttalvo$VirtualColorDevice /ColorTransform /Automatic put\n"
          " userdict /talvo$BaseSaturation 0.4 put\n",
          "%%BeginFeature: *TLVLightness 20\n\ttalvo$Transform /Lightness 20 100 div put",
          "%%BeginFeature: *TLVYellowBlue 0\n\ttalvo$Transform /CastYellow 0 -100 div put",
          "%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_AUTOMATIC;\n"},
         {},
         {}},
    };
    return cases;
}

// The job type is set explicitly so that a test starts from an ordinary print job. Tests apply
// their own settings afterwards, and a later job type replaces this one, as the proof, delayed and
// stored cases of JobTypeLines rely on.
AttributeBytesIndexedList BaseSettings()
{
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    return settings;
}

// A passcode makes a job secure unless it is a held kind of its own.
void Passcode(AttributeBytesIndexedList& settings)
{
    // Four characters is the shortest passcode a held job is accepted with. JobTypeLines computes
    // its scrambled text from the same digits and searches the stream for the plain ones, so the
    // two places must change together.
    settings.SetStringValue(FEAT_JOB_PASSCODE, CXString(u"4711"));
}

// Sets up the bed and returns the whole job as the printer would receive it. The printer is
// installed first, and the DEVMODE and attributes are then changed on top of it. Callers pass a
// fresh bed for each case, so nothing carries over from one job to the next.
std::string PlayCase(GeneratorTestBed& bed, const char* printerName, const JobCase& c)
{
    bed.InstallExample(printerName);
    bed.SetDuplex(c.duplex);
    // This points into the bed's own DEVMODE bytes, so the writes below change what the generator
    // reads.
    auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
    devmode->dmICMMethod = c.icmMethod;
    // A DEVMODE member counts only when its bit in dmFields is set. Without this bit the colour
    // management method would not be regarded as given.
    devmode->dmFields |= DM_ICMMETHOD;
    AttributeBytesIndexedList settings = BaseSettings();
    // Runs after the base settings, so a case can override them.
    c.settings(settings);
    bed.SetSettings(settings);
    // Two pages are the least that bring in the page-level request, which repeats only after page
    // 1.
    return bed.PlayDocument(2);
}

TEST(VirtualColorDevice, EveryStepInAWholeJob)
{
    for (const char* printerName : kPrinters) {
        for (const JobCase& c : Cases()) {
            SCOPED_TRACE(std::string(printerName) + ": " + c.name);
            GeneratorTestBed bed;
            const std::string stream = PlayCase(bed, printerName, c);
            for (const std::string& text : c.text)
                EXPECT_NE(stream.find(text), std::string::npos) << text;
            for (const std::string& text : c.absent)
                EXPECT_EQ(stream.find(text), std::string::npos) << text;
            // The combined request once, before the page-level request of the later pages.
            const std::size_t combined = stream.find("/talvo$VCDRequest mark { <<");
            // The trailing "{ <<" with a space tells the combined request from the page-level one,
            // which has a line break after the brace. The assertion must be a fatal one: the next
            // search starts at combined + 1, which for npos would wrap round to 0.
            ASSERT_NE(combined, std::string::npos);
            EXPECT_EQ(stream.find("/talvo$VCDRequest mark { <<", combined + 1), std::string::npos);

            // The 2 is the page count PlayCase asks for, so both have to change together.
            EXPECT_PRINTS(stream, 2);
            const printer::RunResult run = printer::RunStream(stream);
            // The last request for a key counts, so a page-level request that overwrote a value
            // with a different one would fail here too.
            for (const Request& request : c.requests)
                EXPECT_EQ(LastRequest(run, request.key), request.value) << request.key << "\n" << run.Describe();
            // Both checks are needed to show that the combined request itself was accepted. If the
            // retry had run, the values above would still have been right.
            EXPECT_TRUE(run.CallsOf("refused").empty());
            EXPECT_EQ(run.output.find("retrying one value at a time"), std::string::npos) << run.output;
        }
    }
}

// A printer that refuses the combined request: the retry applies every value it can, one at a
// time, and the stacks stay clean.
TEST(VirtualColorDevice, RefusedCombinedRequestIsRetriedOneValueAtATime)
{
    // The prologue is PostScript that sets a flag in the simulated printer. The job stream is
    // built exactly as in the accepting test, so only the printer's behaviour differs between the
    // two.
    printer::RunOptions refusing;
    refusing.prologue = "userdict /renps$refusecombined true put\n";
    for (const char* printerName : kPrinters) {
        for (const JobCase& c : Cases()) {
            SCOPED_TRACE(std::string(printerName) + ": " + c.name);
            GeneratorTestBed bed;
            const std::string stream = PlayCase(bed, printerName, c);
            const printer::RunResult run = printer::RunStream(stream, refusing);
            EXPECT_TRUE(run.Clean()) << run.Describe();
            EXPECT_EQ(run.pages, 2);
            // Exactly one refusal: the combined request is refused once, and neither the
            // single-value retries nor the page-level request for the second page may be refused.
            EXPECT_EQ(run.CallsOf("refused").size(), 1u) << run.Describe();
            EXPECT_NE(run.output.find("setpagedevice failed, retrying one value at a time."), std::string::npos);
            for (const Request& request : c.requests)
                EXPECT_EQ(LastRequest(run, request.key), request.value) << request.key << "\n" << run.Describe();
        }
    }
}

// A failure while the combined request's dictionary is being built (here the printer's rendering
// information fails the first time it is asked for) takes the retry and leaves no operand behind:
// "cleartomark" alone would leave the request's own mark.
TEST(VirtualColorDevice, FailureInsideTheCombinedRequestLeavesCleanStacks)
{
    // The procedure fails on its first call only. With the flag false it sets the flag and then
    // executes an undefined name, which raises an error. From the second call on it returns a
    // dictionary with Type 26. The flag has to be set before the failing name, or the retry would
    // fail in the same way.
    printer::RunOptions failing;
    failing.prologue =
        "/renps$asked false def\n"
        "/talvo$DeviceRenderingInfo { renps$asked { << /Type 26 >> } { /renps$asked true def renps$nosuchname } "
        "ifelse } def\n";
    // Removes the details dictionary from the simulated page device before the job runs, so there
    // is nothing for the combined request to start from.
    printer::RunOptions withoutDetails;
    withoutDetails.prologue = "renps$pagedevice /PostRenderingEnhanceDetails undef\n";
    for (const char* printerName : kPrinters) {
        SCOPED_TRACE(printerName);
        GeneratorTestBed bed;
        // Index 3 is the image-processing case. It is the one that fills
        // PostRenderingEnhanceDetails, which both runs below look at. The same stream serves both
        // printers' conditions.
        const std::string stream = PlayCase(bed, printerName, Cases()[3]);
        const printer::RunResult failed = printer::RunStream(stream, failing);
        EXPECT_TRUE(failed.Clean()) << failed.Describe();
        EXPECT_NE(failed.output.find("retrying one value at a time"), std::string::npos);
        // The value still arrives although the request that was to carry it never finished, so it
        // must have come through the retry.
        EXPECT_EQ(LastRequest(failed, "PostRenderingEnhanceDetails.EdgeEnhance"), "2");
        // A page device without the details: the combined request makes its own.
        const printer::RunResult bare = printer::RunStream(stream, withoutDetails);
        EXPECT_TRUE(bare.Clean()) << bare.Describe();
        // No retry may be involved here. Otherwise the value checked next could come from the
        // single requests and would say nothing about the dictionary the combined request makes.
        EXPECT_EQ(bare.output.find("retrying one value at a time"), std::string::npos) << bare.output;
        EXPECT_EQ(LastRequest(bare, "PostRenderingEnhanceDetails.BlackEnhance"), "true");
    }
}

}  // namespace

namespace {

// Every queued record's text, in queue order.
std::string QueuedTexts(GeneratorTestBed& bed)
{
    // The records are joined without a separator, so a search can also match across the border of
    // two records. The size is passed explicitly because the bytes are raw data and need not end
    // in a null character.
    std::string texts;
    for (const PdlInsertion& record : bed.Queue().GetInsertions())
        texts.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
    return texts;
}

// The code of the queued feature block that begins with header ("*Color-Correction None").
std::string BlockCode(const std::string& texts, const std::string& header)
{
    // The line break and tab are part of the search text. They keep a header from matching a
    // longer one that starts the same way, and they make the returned code begin at its first
    // token. An absent block gives an empty string, which the caller must check.
    const std::string begin = "%%BeginFeature: " + header + "\n\t";
    const std::size_t at = texts.find(begin);
    if (at == std::string::npos)
        return {};
    // The end is searched from the block's own start, so an earlier block's end is not taken. With
    // at = 100, a 30-character begin and end = 180, the result is the 50 characters from 130 on.
    const std::size_t end = texts.find("\n%%EndFeature", at);
    return texts.substr(at + begin.size(), end - at - begin.size());
}

// The printer's panel setting stores the choice the page device names and leaves no operand, on a
// printer whose rendering information names one and on one whose does not.
TEST(VirtualColorDevice, PanelColourSettingIsStoredWithCleanStacks)
{
    GeneratorTestBed bed;
    bed.InstallExample("family-11159-virtual-colour");
    AttributeBytesIndexedList settings = BaseSettings();
    settings.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_PRINTER_PANEL_SETTING);
    bed.SetSettings(settings);
    // Only the queued records are needed here, not a whole printed document, because a single
    // block is cut out and run alone below.
    bed.Generate(CXString(u"user"));
    const std::string texts = QueuedTexts(bed);
    const std::string code = BlockCode(texts, "*Color-Correction Use-Printer-Control-Panel-Setting");
    // Must stop the test: with empty code the stream below would still run cleanly and the unnamed
    // case would pass without testing anything. The message is cut to 3000 characters to stay
    // readable.
    ASSERT_FALSE(code.empty()) << texts.substr(0, 3000);
    // Neither intents nor a colour-mode line for the printer's own choice.
    EXPECT_EQ(texts.find("OID_ATT_COLOR_MODE"), std::string::npos);

    // Runs the block by itself and then prints a label and the stored choice. The "known" test
    // avoids an undefined error when nothing was stored, and prints /none instead. Any operand the
    // block left behind would show up in the Clean() checks.
    const std::string stream = "%!PS\n" + code +
                               "\n(COLOR-TRANSFORM ) print talvo$VirtualColorDevice /ColorTransform known "
                               "{ talvo$VirtualColorDevice /ColorTransform get } { /none } ifelse ==\n";
    printer::RunOptions named;
    named.prologue = "renps$pagedevice /DeviceRenderingInfo << /Type 26 /VirtualColorDevice /Display-sRGB >> put\n";
    const printer::RunResult stored = printer::RunStream(stream, named);
    EXPECT_TRUE(stored.Clean()) << stored.Describe();
    EXPECT_NE(stored.output.find("COLOR-TRANSFORM /Display-sRGB"), std::string::npos) << stored.output;
    // Without the extra prologue the simulated printer's rendering information names no choice, so
    // nothing may be stored.
    const printer::RunResult unnamed = printer::RunStream(stream);
    EXPECT_TRUE(unnamed.Clean()) << unnamed.Describe();
    EXPECT_NE(unnamed.output.find("COLOR-TRANSFORM /none"), std::string::npos) << unnamed.output;
}

}  // namespace

namespace {

// A save location made at run time, as the printer's boxes are.
constexpr tagValueEnum kLocationValue = static_cast<tagValueEnum>(11300);

// A stored job's settings; its own passcode, when given, as the job's settings keep it.
AttributeBytesIndexedList StoredJob(std::int32_t disposition, std::int32_t access, const char16_t* location,
                                    const char* passcode = nullptr)
{
    // The result is nested: the outer list holds the disposition and an indexed collection with
    // one entry, and that entry holds passcode, access and location. A null passcode or location
    // leaves the feature out altogether, which is different from an empty value.
    AttributeBytesIndexedList savedJobSettings;
    if (passcode != nullptr)
        savedJobSettings.SetDataBlobValue(FEAT_SAVED_JOB_PASSCODE,
                                          ByteBuffer(reinterpret_cast<const std::uint8_t*>(passcode),
                                                     std::char_traits<char>::length(passcode)));
    savedJobSettings.SetOptionValue(FEAT_SAVED_JOB_ACCESS, static_cast<tagValueEnum>(access));
    if (location != nullptr)
        savedJobSettings.SetNewValueId(FEAT_SAVE_LOCATION, kLocationValue, CXString(location));
    AttributeBytesIndexedList savedJob;
    savedJob.SetOptionValue(FEAT_SAVE_DISPOSITION, static_cast<tagValueEnum>(disposition));
    savedJob.SetIndexedCollection(FEAT_SAVED_JOB_SETTINGS, {AttributeBytesValue::FromList(savedJobSettings)});
    return savedJob;
}

// The job attribute line of each job type, with the passcode scrambled and the outside texts kept
// to their quoted values.
TEST(VirtualColorDevice, JobTypeLines)
{
    // Computed with the scrambling function and not written out, so the expectations follow a
    // change of the key. These cases therefore check where the passcode appears, not how it is
    // scrambled.
    const std::string scrambled = XorScramblePasscode(CXString(u"4711")).ToUtf8();
    struct Case {
        const char* name;
        std::function<void(AttributeBytesIndexedList&)> settings;
        // True puts the request for secure jobs into the device settings, not the job settings, as
        // it is a property of the printer.
        bool printerAsksForSecureJobs;
        std::vector<std::string> lines;  // in the job's attribute lines, in this order
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"normal", [](AttributeBytesIndexedList&) {}, false, {"%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n"}, {}},
        {"the printer asks for secure jobs",
         [](AttributeBytesIndexedList& s) { Passcode(s); },
         true,
         {"%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_SECURE_PRINT;\n%%OID_ATT_JOB_PASSWORD \"" + scrambled + "\";\n"},
         {"4711", "OID_VAL_JOB_TYPE_PRINT;"}},
        {"a proof of one copy printed as normal",
         [](AttributeBytesIndexedList& s) {
             // A proof with the one-copy option must be announced as an ordinary print job. The
             // next case, a proof without that option, shows the contrast.
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_PROOF);
             s.SetOptionValue(FEAT_PROOF_ONE_COPY, VAL_PROOF_ONE_COPY_NORMAL);
         },
         false,
         {"%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n"},
         {"PROOF_PRINT"}},
        {"a proof", [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_PROOF); }, false,
         {"%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PROOF_PRINT;\n"}, {}},
        {"a delayed job", [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_DELAYED); },
         false, {"%%OID_ATT_JOB_PRINT_AFTER \""}, {"OID_ATT_JOB_TYPE"}},
        {"a stored private job with location: save lines, then the held lines in one",
         [](AttributeBytesIndexedList& s) {
             // The location contains quotation marks and a line break followed by something that
             // looks like an attribute line. The quotes must become apostrophes and the break must
             // disappear, giving "Box 'A'%%OID_ATT_X". The first expected text stops at the
             // opening quote of the save name and the second starts at its closing quote, so the
             // name itself is left open.
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_STORED);
             s.SetCollection(FEAT_SAVED_JOB, StoredJob(VAL_DISPOSITION_PRINT_AND_SAVE, VAL_SAVED_JOB_PRIVATE,
                                                       u"Box \"A\"\r\n%%OID_ATT_X", "4711"));
         },
         false,
         {"%%OID_ATT_SAVE_DISPOSITION OID_VAL_SAVE_DISPOSITION_PRINT_SAVE;\n"
          "%%OID_ATT_SAVE_LOCATION \"Box 'A'%%OID_ATT_X\";\n%%OID_ATT_SAVE_NAME \"",
          "\";\n%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_SECURE_PRINT;\n%%OID_ATT_JOB_PASSWORD \"" + scrambled + "\";\n"},
         {}},
        {"a stored public job: no held lines",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_STORED);
             s.SetCollection(FEAT_SAVED_JOB, StoredJob(VAL_DISPOSITION_SAVE, VAL_SAVED_JOB_PUBLIC, nullptr));
         },
         false,
         {"%%OID_ATT_SAVE_DISPOSITION OID_VAL_SAVE_DISPOSITION_SAVE_ONLY;\n%%OID_ATT_SAVE_NAME \""},
         {"OID_ATT_JOB_PASSWORD", "OID_ATT_SAVE_LOCATION"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.InstallExample(kPrinters[0]);
        if (c.printerAsksForSecureJobs) {
            AttributeBytesIndexedList device;
            device.SetOptionValue(FEAT_SECURE_PRINT_REQUEST, VAL_SECURE_PRINT_REQUESTED);
            bed.SetDeviceSettings(device);
        }
        AttributeBytesIndexedList settings = BaseSettings();
        c.settings(settings);
        bed.SetSettings(settings);
        // The job name gets the same treatment as the save location, and it is set in every case,
        // whatever the job type.
        bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"Q \"f\"\r\n%%OID_ATT_X"));
        const std::string stream = bed.PlayDocument(1);
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            // The search resumes where the previous text was found, which enforces the order. A
            // text that is missing sets the position to npos, so the ones after it are reported as
            // missing too.
            at = stream.find(line, at);
            EXPECT_NE(at, std::string::npos) << line;
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(stream.find(text), std::string::npos) << text;
        // A name any application sets stays within its quotes on its own line.
        EXPECT_NE(stream.find("%%OID_ATT_JOB_NAME \"Q 'f'%%OID_ATT_X\"\n"), std::string::npos);
        EXPECT_EQ(stream.find("\n%%OID_ATT_X"), std::string::npos);
        EXPECT_PRINTS(stream, 1);
        // The scrambled passcode goes into the stream and nowhere else.
        for (const std::string& report : bed.Reports()) {
            // In cases without a passcode this cannot fail. It matters for the secure and the
            // stored private job.
            EXPECT_EQ(report.find(scrambled), std::string::npos) << report;
            EXPECT_EQ(report.find("4711"), std::string::npos) << report;
        }
    }
}

// A job the printer is to hold under a passcode is never sent without one of at least four
// characters: it would print openly, or be held under a code nobody can give.
TEST(VirtualColorDevice, HeldJobWithoutUsablePasscodeFails)
{
    struct Case {
        const char* name;
        std::int32_t jobType;
            const char* passcode;  // null: none
    };
    const Case cases[] = {
        {"secure, no passcode", VAL_JOB_TYPE_SECURE, nullptr},
        {"secure, three characters", VAL_JOB_TYPE_SECURE, "123"},
        {"stored private, no passcode", VAL_JOB_TYPE_STORED, nullptr},
        {"stored private, one character", VAL_JOB_TYPE_STORED, "7"},
    };
    for (const char* printerName : kPrinters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(printerName) + ": " + c.name);
            GeneratorTestBed bed;
            bed.InstallExample(printerName);
            // Starts from an empty list and not from BaseSettings, since the job type is the very
            // thing that varies.
            AttributeBytesIndexedList settings;
            settings.SetOptionValue(FEAT_JOB_TYPE, static_cast<tagValueEnum>(c.jobType));
            // The passcode lives in different places: for a stored job as a data blob inside the
            // saved job's settings, for a secure job as a string on the job itself. Both places
            // have to enforce the minimum length.
            if (c.jobType == VAL_JOB_TYPE_STORED)
                settings.SetCollection(FEAT_SAVED_JOB,
                                       StoredJob(VAL_DISPOSITION_SAVE, VAL_SAVED_JOB_PRIVATE, nullptr, c.passcode));
            else if (c.passcode != nullptr)
                settings.SetStringValue(FEAT_JOB_PASSCODE, CXString::FromAscii(c.passcode));
            bed.SetSettings(settings);
            EXPECT_THROW(bed.Generate(CXString(u"user")), TalvoException);
            // The exception alone is not enough: a record queued before it could still reach the
            // printer, so the queue must be left empty.
            EXPECT_TRUE(bed.Queue().GetInsertions().empty());
        }
    }
}

// The hold key leaves every character a passcode may have (digits and the Latin letters) a
// printable character of the code page that is not a quotation mark, so that the printer gets the
// scrambled passcode as it was made.
TEST(VirtualColorDevice, HoldKeyKeepsEveryPasscodeCharacterPrintable)
{
    // The loops below cover 62 characters at each position of this key. A new key that turns one
    // of them into an unprintable character or a quotation mark fails here.
    const CXString key = BuiltInSecrets::GetHoldKey();
    std::u16string allowed;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        allowed += c;
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        allowed += c;
        allowed += static_cast<char16_t>(c - u'A' + u'a');
    }
    // Runs one position past the end of the key, so a passcode longer than the key is covered as
    // well.
    for (std::size_t position = 0; position < key.GetLength() + 1; ++position) {
        for (const char16_t c : allowed) {
            // The tested character goes last, after zeros that only fill the positions before it.
            // For position 2 and 'B' the passcode is "00B", and the character looked at is the
            // third.
            std::u16string passcode(position + 1, u'0');
            passcode[position] = c;
            const CXString scrambled = XorScramblePasscode(CXString(passcode));
            // Fatal, because GetAt below needs the character at this position to exist.
            ASSERT_EQ(scrambled.GetLength(), passcode.size()) << position << " " << static_cast<int>(c);
            const char16_t out = scrambled.GetAt(position);
            // The quotation mark is ruled out although it is printable, because the passcode is
            // written between quotation marks and would end there.
            EXPECT_TRUE(out >= 0x20 && out <= 0x7E && out != u'"') << position << " " << static_cast<int>(c);
        }
    }
}

// The page-level request follows the first page, the third marker block goes with each sheet and
// the feed edge is announced once.
TEST(VirtualColorDevice, PageLevelRecordsAndTheirRepeats)
{
    for (const short duplex : {kSimplex, kLongEdge}) {
        SCOPED_TRACE(duplex);
        GeneratorTestBed bed;
        bed.InstallExample(kPrinters[1]);
        bed.SetDuplex(duplex);
        AttributeBytesIndexedList settings = BaseSettings();
        settings.SetOptionValue(FEAT_MARKER_COMMENTS, VAL_MEDIA_TYPE_PLAIN);  // any value but off
        bed.SetSettings(settings);
        bed.Generate(CXString(u"user"));
        // The checks inside the loop run only for records that are found. These flags make the
        // test fail when such a record is missing altogether.
        bool pageLevel = false;
        bool marker = false;
        for (const PdlInsertion& record : bed.Queue().GetInsertions()) {
            const std::string text(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
            if (record.featureId == -1) {
                pageLevel = true;
                EXPECT_EQ(record.section, PSINJECT_BEGINPAGESETUP);
                EXPECT_EQ(record.repeatType, REPEAT_MIDJOB_AFTER_PAGE_1);
                // rfind with position 0 matches only at the very start, so this is a test for a
                // prefix. The line break after the brace is what sets this request apart from the
                // combined one.
                EXPECT_EQ(text.rfind("%% *Page-Level Media Commands Start\n/talvo$VCDRequest mark {\n<<", 0), 0u);
                EXPECT_NE(text.find("/Duplex "), std::string::npos);
                // A job without finishing still writes "/Staple 0" in its feature block, so this
                // shows that not even the neutral finishing values are repeated in the page-level
                // request.
                EXPECT_EQ(text.find("/Staple"), std::string::npos);
            }
            // The repeat depends on duplex: a simplex job repeats the marker for every n-up sheet,
            // a long-edge duplex job for every physical sheet.
            if (record.featureId == -2000) {
                marker = true;
                EXPECT_EQ(record.section, PSINJECT_BEGINPAGESETUP);
                EXPECT_EQ(record.repeatType,
                          duplex == kSimplex ? REPEAT_EVERY_NUP_SHEET : REPEAT_EVERY_PHYSICAL_SHEET);
            }
        }
        EXPECT_TRUE(pageLevel);
        EXPECT_TRUE(marker);
    }
}

}  // namespace

namespace {

// A custom size on PM60: the combined request takes it as a key and its value, so the printer
// applies the request whole; the PM60 feature block of its own stays for the retry.
TEST(VirtualColorDevice, CustomSizeOnPm60GoesInTheCombinedRequest)
{
    // PM84 is the counterpart that shows what is special to PM60: it gets /CustomPageSize true in
    // the page size block and no separate CustomPageSize block.
    for (const char* product : {"PM60", "PM84"}) {
        SCOPED_TRACE(product);
        GeneratorTestBed bed;
        GeneratorTestBed::Product definition;
        definition.id = product;
        bed.Install(definition);
        bed.SetSettings(BaseSettings());
        // A size none of the printer's paper records has, and the records as the printer's user
        // interface keeps them in the DEVMODE.
        auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
        devmode->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
        // 256 is DMPAPER_USER, a size given by width and length. Both are in tenths of a
        // millimetre: 2000 is 200 mm, or 566.9 points, and 2500 is 250 mm, or 708.7 points, which
        // gives the [567 709] expected below.
        devmode->dmPaperSize = 256;
        devmode->dmPaperWidth = 2000;
        devmode->dmPaperLength = 2500;
        {
            CapabilityBlobs::PaperBlob papers;
            papers.records = {captest::Paper(9, 2100, 2970, PAGE_SIZE_TYPE_STANDARD, u"A4", VAL_PAGE_SIZE_A4)};
            AttributeBytesIndexedList capabilities;
            capabilities.SetDataBlobValue(
                AttributeBytesFeatureId(MSDeviceCapabilities::GetFamilyIndex(MSDeviceCapabilities::FAMILY_PAPER)),
                CapabilityBlobs::Wrap(CapabilityBlobs::WritePaperBlob(papers), 0));
            XDevmode writer(devmode, bed.Devmode().size(), false);
            const ByteBuffer* stored = writer.GetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES);
            // Starts from the attributes already stored in the DEVMODE, if there are any, so that
            // adding the capabilities does not drop the settings written by SetSettings.
            PersistentAttributes attributes = stored != nullptr ? PersistentAttributes(*stored) : PersistentAttributes();
            attributes.SetAttributeBytesListForNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId(),
                                                         capabilities);
            ASSERT_TRUE(writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES,
                                                   attributes.GetPersistentAttributesState()));
        }
        // Has to come after the changes above, so that the device's public DEVMODE contains both
        // the custom size and the stored paper records.
        bed.Pdev().SetProperty(PDEVPROP_PUBLIC_DEVMODE, ByteBuffer(bed.Devmode().data(), bed.Devmode().size()));
        const std::string stream = bed.PlayDocument(1);
        const bool pm60 = std::string(product) == "PM60";
        EXPECT_NE(stream.find(pm60 ? "\t%%BeginFeature: *PageSize Custom\n\t/PageSize [567 709] /ImagingBBox null\n"
                                   : "\t%%BeginFeature: *PageSize Custom\n\t/PageSize [567 709] /ImagingBBox null "
                                     "/CustomPageSize true\n"),
                  std::string::npos);
        // Works in both directions: the block must be there on PM60 and must not be there on PM84.
        EXPECT_EQ(stream.find("%%BeginFeature: *CustomPageSize Custom\n\t567 709 \n    2 dict begin") !=
                      std::string::npos,
                  pm60);
        const printer::RunResult run = printer::RunStream(stream);
        EXPECT_TRUE(run.Clean()) << run.Describe();
        EXPECT_EQ(run.output.find("retrying one value at a time"), std::string::npos) << run.output;
        bool custom = false;
        // One matching request is enough, as the page size may be asked for more than once. The
        // check for empty operands has to come before front().
        for (const printer::Call& call : run.CallsOf("PageSize"))
            custom = custom || (!call.operands.empty() && call.operands.front() == "[567 709]");
        EXPECT_TRUE(custom) << run.Describe();
    }
}

}  // namespace
