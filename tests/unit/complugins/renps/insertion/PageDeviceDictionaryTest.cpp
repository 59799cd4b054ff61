// Whole jobs of the example page-device printer (controller family 8430), each with one group of
// settings: the feature code stands where the printer reads it, the job runs after the printer's
// resident part with clean stacks and its pages, and the page device is asked for what the job's
// settings say.
#include "GeneratorTestBed.h"

#include "printer/Expect.h"
#include "printer/Printer.h"

#include "capabilities/TrayHandler.h"
#include "devmode/OemDevmode.h"

#include "platform/DevMode.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

// The DEVMODE's dmDuplex values (Windows).
constexpr short kSimplex = 1;
constexpr short kLongEdge = 2;
constexpr short kShortEdge = 3;

// A feature block as the printers of the family read it.
std::string Block(const std::string& feature, const std::string& option, const std::string& code)
{
    // A space stands between option and line end even when the option is empty, so Block("Use
    // Printer Halftones", "", code) expects "*Use Printer Halftones " with a trailing blank. The
    // code gets a leading tab and a closing line end, so a code text that itself ends in a line
    // end expects a blank line before %%EndFeature.
    return "\nfeaturebegin{\n%%BeginFeature: *" + feature + " " + option + "\n\t" + code +
           "\n%%EndFeature\n}featurecleanup\n";
}

// One expected entry of the page device. Dots in the key step into nested dictionaries, as in
// DeviceRenderingInfo.VirtualColorDevice.Type. The value is compared as text, so strings need
// their parentheses, names their slash and arrays their brackets: (Stacker), /DeviceGray, [600
// 600].
struct Request {
    std::string key;    // "Duplex", "StapleDetails.StapleMode"
    std::string value;  // as the printer's == shows it
};

// Code the job carries elsewhere than at the set-up: after the first occurrence of one marker and
// before the next occurrence of another.
struct Placed {
    std::string code;
    // An empty marker is found at position 0, so the search then starts at the beginning of the
    // stream. The search for the code starts at the marker's first character, not behind its end.
    std::string after;
    // Looked up from the position of the after marker, not from where the code was found, so code
    // that stands behind the first such marker fails the case.
    std::string before;
};

// A resident procedure's last call, its operands as the printer's == shows them, bottom first.
struct CallOperands {
    std::string procedure;
    // The complete list is compared, so a missing or additional operand fails as well as a wrong
    // one. Numbers are written as text, for example {"3", "1"}.
    std::vector<std::string> operands;
};

// One row of the table that EveryFeatureInAWholeJob runs. The rows are filled by position, so a
// case that needs a late member has to spell out the ones before it, usually as kSimplex, {}, {}.
// A new member belongs at the end with a default, or the existing rows shift their values into the
// wrong members.
struct JobCase {
    const char* name;
    // Runs on a list that already holds the normal job type. A case for another type simply sets
    // FEAT_JOB_TYPE again.
    std::function<void(AttributeBytesIndexedList&)> settings;
    std::vector<std::string> code;       // each in the job, at the set-up
    // Plain substring searches over the complete stream, so a text must be narrow enough to miss
    // what may legitimately be there. The case without covers looks for "setcoverpages get exec",
    // the calling code, and not for the bare procedure name.
    std::vector<std::string> absent;     // none in the job
    std::vector<Request> requests;       // the last request of each key
    // One call is enough, whatever its operands. Where the operands matter, the case uses the
    // operands member instead.
    std::vector<std::string> calls;      // resident procedures the job calls
    // A dmDuplex value, handed to the test bed before prepare runs. The default makes the cases
    // that don't care about duplex one-sided.
    short duplex = kSimplex;
    std::vector<Placed> placed = {};
    std::vector<CallOperands> operands = {};
    // The PDEV, the printer's data or the DEVMODE before the settings go in.
    std::function<void(GeneratorTestBed&)> prepare = {};
};

// The core driver's header comments.
const std::string kHeader = "%!PS-Adobe-3.0";
const std::string kEndComments = "%%EndComments";

// The Windows bins the tray cases map to the data model's trays.
constexpr short kTrayBin = 260;

// The DEVMODE's paper (dmPaperSize) and orientation (dmOrientation), Windows numbers.
constexpr short kLetter = 1;
// Portrait A3 is expected to staple at the rear just like landscape Letter, while portrait Letter
// staples in front. The three staple cases thereby show that both the paper and the orientation
// decide: StapleMode 0 for the first, 1 for the other two.
constexpr short kA3 = 8;
constexpr short kPortrait = 1;
constexpr short kLandscape = 2;

// Writes into the test bed's DEVMODE bytes in place. The two values count only with their dmFields
// bits set, and the bits are ORed in so that fields chosen earlier, such as the duplex setting,
// stay valid.
void PaperAndOrientation(GeneratorTestBed& bed, short paper, short orientation)
{
    auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
    devmode->dmPaperSize = paper;
    devmode->dmOrientation = orientation;
    devmode->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
}

// A stored job of the given access in the job's settings, with its name and passcode.
void SavedJob(AttributeBytesIndexedList& settings, std::int32_t access, const char16_t* name, const char* passcode)
{
    // The nesting is built from the inside out: access, name and passcode go into one list, that
    // list becomes the single entry of the indexed FEAT_SAVED_JOB_SETTINGS, and the collection
    // around it goes into the job's settings as FEAT_SAVED_JOB.
    AttributeBytesIndexedList savedJobSettings;
    savedJobSettings.SetOptionValue(FEAT_SAVED_JOB_ACCESS, static_cast<tagValueEnum>(access));
    savedJobSettings.SetStringValue(FEAT_SAVED_JOB_NAME, CXString(name));
    // A null passcode leaves the attribute out altogether, which is different from storing an
    // empty one. The blob holds the characters without the terminating zero, so "2468" is four
    // bytes and shows up in the job as <32343638>.
    if (passcode != nullptr)
        savedJobSettings.SetDataBlobValue(
            FEAT_SAVED_JOB_PASSCODE, ByteBuffer(reinterpret_cast<const std::uint8_t*>(passcode), std::strlen(passcode)));
    AttributeBytesIndexedList savedJob;
    savedJob.SetIndexedCollection(FEAT_SAVED_JOB_SETTINGS, {AttributeBytesValue::FromList(savedJobSettings)});
    // Replaces the normal job type the test put in first. Without it the saved job's collection
    // would sit in the settings of an ordinary job.
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SAVED_PRINT);
    settings.SetCollection(FEAT_SAVED_JOB, savedJob);
}

// The printer's table of Windows bins and trays: bin kTrayBin is the given tray.
void MapTray(GeneratorTestBed& bed, std::int32_t tray)
{
    _tag_InputBinRec record;
    record.bin = static_cast<std::uint16_t>(kTrayBin);
    record.trayValue = tray;
    // The mapping is written through the handler the driver itself uses, against the test bed's
    // printer, so the job later reads it from the printer's data and not from its own settings.
    TrayHandler handler(nullptr, nullptr, bed.Printer(), nullptr);
    // A failed ASSERT leaves this function but not its caller. The DEVMODE would then keep its
    // former paper source, and the case would go on to report the missing tray block too.
    ASSERT_TRUE(handler.SetTrayMappings(CXString(u"Office"), {record}));
    auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
    // The case that uses this helper puts no tray into its settings. The bin in the DEVMODE is its
    // one source for the tray, so VAL_TRAY_3 has to arrive as MediaPosition 2 by way of the table.
    devmode->dmDefaultSource = kTrayBin;
    devmode->dmFields |= DM_DEFAULTSOURCE;
}

const std::vector<JobCase>& Cases()
{
    // Built on the first call, by which time the namespace's string constants such as kHeader,
    // which some rows copy, have been constructed.
    static const std::vector<JobCase> cases = {
        {"job level: duplex, PIN, edge to edge, normal job",
         [](AttributeBytesIndexedList& s) {
             // One digit is enough: the PIN is filled up with zeros on the left, so the job
             // carries 0007.
             s.SetStringValue(FEAT_COLOR_ACCESS_PIN, CXString(u"7"));
             s.SetOptionValue(FEAT_EDGE_TO_EDGE, VAL_MARGINS_NONE);
             // The expected block calls setpagedevice directly with the product's bin name instead
             // of filling talvo$pagedevice, and "(Top Bin)" must not appear next to it. The
             // product's command replaces the built-in code and isn't added to it.
             s.SetOptionValue(FEAT_OUTPUT_BIN, VAL_OUTPUT_BIN_TOP);
             s.SetCollection(FEAT_MEDIA, Collection({{FEAT_MANUAL_FEED, VAL_MANUAL_FEED_ON}}));
         },
         {Block("Duplex", "Two-Sided Long Edge", "<</Duplex true /Tumble false>> talvo$pagedevice copy pop"),
          "0007 /RRCustomProcs /ProcSet findresource /validatecoloraccess get exec",
          Block("TLVJobType", "normal-print", "userdict /talvo$normal_job_type true put"),
          "%%BeginFeature: *margins none\n",
          // The product's own command for the bin comes first.
          "\t<</PageSize [612 792]>> talvo$pagedevice copy talvo$setpagedevice\n",
          Block("OutputBin", "OUTPUT_BIN_TOP", "<< /OutputType (TOP OUTPUT BIN) >> setpagedevice\n")},
         {"(Top Bin)"},
         {{"Duplex", "true"}, {"Tumble", "false"}, {"ManualFeed", "true"}, {"MediaPosition", "0"}},
         {"validatecoloraccess", "edgetoedge", "logusername", "logjobname"},
         kLongEdge},
        {"a proof job: its own name, always collated",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_PROOF);
             // The name goes into the job as hexadecimal digits, two for each byte: P is 50, r is
             // 72 and the blank is 20, which gives <50726f6f66206e616d65>.
             s.SetStringValue(FEAT_JOB_NAME, CXString(u"Proof name"));
         },
         {"userdict /talvo$jobname <50726f6f66206e616d65> put\n", "%%BeginFeature: *TLVJobType proof-print\n",
          Block("Collation", "On",
                "talvo$pagedevice /Collate true put\ncurrentpagedevice /Jog known {talvo$pagedevice /Jog talvo$jog "
                "put} if")},
         {},
         {{"Collate", "true"}},
         {"setjobtype"}},
        {"a proof job of one copy goes as a normal job",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_PROOF);
             // Turns the proof into a normal job when there is one copy. The case sets no copy
             // count, so the test bed's DEVMODE decides it, and both traces of a proof have to be
             // gone: its job type and its forced collation.
             s.SetOptionValue(FEAT_PROOF_ONE_COPY, VAL_PROOF_ONE_COPY_NORMAL);
         },
         {Block("TLVJobType", "normal-print", "userdict /talvo$normal_job_type true put")},
         // Neither the proof's job type nor the collation a proof forces.
         {"proof-print", "*Collation On"},
         {},
         {}},
        {"a print-with job names its stored jobs",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_PRINT_WITH);
             std::vector<AttributeBytesValue> jobs;
             // Two ids show both the order and the separator. A blank precedes each number, so the
             // array reads "[ 17 23]".
             for (const std::int32_t id : {17, 23}) {
                 AttributeBytesIndexedList job;
                 job.SetIntegerValue(FEAT_PRINT_WITH_JOB_ID, id);
                 jobs.push_back(AttributeBytesValue::FromList(job));
             }
             s.SetIndexedCollection(FEAT_PRINT_WITH_JOBS, std::move(jobs));
         },
         {"%%BeginFeature: *TLVJobType PrintWith\n\tuserdict /talvo$jobs [ 17 23] put\n "},
         {},
         {{"Collate", "true"}},
         {"printwith"}},
        {"a print-with job without stored jobs still asks for its copies",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_PRINT_WITH); },
         {"%%BeginNonPPDFeature: *NumCopies 3\n3 /languagelevel where"},
         {"*TLVJobType"},
         {{"NumCopies", "3"}},
         {},
         kSimplex,
         {},
         {},
         [](GeneratorTestBed& bed) {
             auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
             // With no stored jobs there is no TLVJobType block, so the copies have to be asked
             // for by the NumCopies code on its own. A count other than one shows that the
             // DEVMODE's number gets through.
             devmode->dmCopies = 3;
             devmode->dmFields |= DM_COPIES;
         }},
        {"output bin, staple in front, punch",
         [](AttributeBytesIndexedList& s) {
             // The chosen bin is expected in three places: its own block and the /OutputType of
             // both the staple and the punch block. Each of these is copied into the page device
             // dictionary, so a differing bin in a later one would overwrite the earlier choice.
             s.SetOptionValue(FEAT_OUTPUT_BIN, VAL_OUTPUT_BIN_STACKER);
             s.SetOptionValue(FEAT_STAPLE_POSITION, VAL_STAPLE_POSITION_FRONT);
             // The punch in this list is also why "*Punch None" must be absent. A finishing list
             // without a punch gets that block, as the booklet fold case shows.
             Options(s, FEAT_FINISHING, {VAL_STAPLE_SINGLE_PORTRAIT, VAL_PUNCH_3_HOLE});
         },
         {Block("OutputBin", "StackerBin", " << /OutputType (Stacker) >> talvo$pagedevice copy pop\n"),
          Block("Stapling", "Front",
                "<< /Staple 3 /OutputType (Stacker) /StapleDetails <</Type 6 /StapleMode 0>> >> talvo$pagedevice "
                "copy pop\n"),
          Block("Punching", "3-Hole",
                "<< /Punch true /PunchDetails <</Type 1 /PunchHoles 3>> /OutputType (Stacker) >> "
                "talvo$pagedevice copy pop\n")},
         {"*Punch None"},
         {{"Staple", "3"}, {"StapleDetails.StapleMode", "0"}, {"PunchDetails.PunchHoles", "3"},
          {"OutputType", "(Stacker)"}, {"Duplex", "false"}},
         {}},
        {"a single staple without a position: in front on portrait Letter",
         [](AttributeBytesIndexedList& s) { Options(s, FEAT_FINISHING, {VAL_STAPLE_SINGLE_PORTRAIT}); },
         {"%%BeginFeature: *Stapling Front\n"},
         {},
         {{"StapleDetails.StapleMode", "0"}},
         {},
         kSimplex,
         {},
         {},
         [](GeneratorTestBed& bed) { PaperAndOrientation(bed, kLetter, kPortrait); }},
        {"... at the rear on landscape Letter",
         [](AttributeBytesIndexedList& s) { Options(s, FEAT_FINISHING, {VAL_STAPLE_SINGLE_PORTRAIT}); },
         {"%%BeginFeature: *Stapling Rear\n"},
         {},
         {{"StapleDetails.StapleMode", "1"}},
         {},
         kSimplex,
         {},
         {},
         [](GeneratorTestBed& bed) { PaperAndOrientation(bed, kLetter, kLandscape); }},
        {"... at the rear on portrait A3",
         [](AttributeBytesIndexedList& s) { Options(s, FEAT_FINISHING, {VAL_STAPLE_SINGLE_PORTRAIT}); },
         {"%%BeginFeature: *Stapling Rear\n"},
         {},
         {{"StapleDetails.StapleMode", "1"}},
         {},
         kSimplex,
         {},
         {},
         [](GeneratorTestBed& bed) { PaperAndOrientation(bed, kA3, kPortrait); }},
        {"a booklet fold after a staple empties the staple",
         [](AttributeBytesIndexedList& s) {
             // The staple comes first in the list and the fold second, and the fold wins: no
             // "*Stapling " block remains and StapleMode is the fold's 3. The case names no output
             // bin, yet the fold's code asks for the finisher's bin.
             Options(s, FEAT_FINISHING, {VAL_STAPLE_QUAD, VAL_BOOKLET_FOLD_STAPLE});
         },
         {Block("Booklet Fold", "Fold, Staple",
                "<< /Staple 3 /OutputType (Finisher Bin) /StapleDetails <</Type 6 /StapleMode 3>> >> "
                "talvo$pagedevice copy pop\n"),
          Block("Punch", "None", "<< /Punch false >> talvo$pagedevice copy pop\n")},
         {"*Stapling "},
         {{"StapleDetails.StapleMode", "3"}},
         {}},
        {"covers, slip sheets, mismatch, offset, collation, smoothing",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_COVER_PAGES, VAL_COVER_PAGES_FRONT);
             AttributeBytesIndexedList cover;
             // Cover trays are counted from zero in the job: tray 3 becomes source 2. The source
             // block must stand directly before the cover block, because the cover's code reads
             // talvo$CoverPageSource; the expected text joins the two blocks for that reason.
             cover.SetCollection(FEAT_MEDIA, Collection({{FEAT_INPUT_TRAY, VAL_TRAY_3}}));
             s.SetCollection(FEAT_FRONT_COVER, cover);
             // The position and the tray of the slip sheets travel separately. The position
             // becomes /SlipSheet 3 in the page device dictionary, while tray 6 is passed as 5 to
             // the printer's setslipsheetsource.
             AttributeBytesIndexedList slip = Collection({{FEAT_SLIP_SHEET_POSITION, VAL_SLIP_SHEET_END_OF_SET}});
             slip.SetCollection(FEAT_MEDIA, Collection({{FEAT_INPUT_TRAY, VAL_TRAY_6}}));
             s.SetCollection(FEAT_SLIP_SHEETS, slip);
             s.SetOptionValue(FEAT_SIZE_MISMATCH_ACTION, VAL_MISMATCH_NO_SCALE);
             // Switching the offset off still produces code: it stores the device's current /Jog
             // value in talvo$jog.
             Options(s, FEAT_OFFSET_STACKING, {VAL_JOB_OFFSET_NONE});
             s.SetOptionValue(FEAT_IMAGE_SMOOTHING, VAL_IMAGE_SMOOTHING_ON);
         },
         {Block("TLVCoverPageSource", "Tray3", "userdict /talvo$CoverPageSource 2 put") +
              Block("TLVCoverPage", "First",
                    "1\ntalvo$CoverPageSource\n/RRCustomProcs /ProcSet findresource /setcoverpages get exec "),
          Block("TLVSlipSheetSource", "Tray6", "5 /RRCustomProcs /ProcSet findresource /setslipsheetsource get exec ") +
              Block("Slipsheet", "EndOfSet", "talvo$pagedevice /SlipSheet 3 put"),
          "%%BeginFeature: *size mismatch policy no scale\n",
          Block("job-offset", "Disabled", "userdict /talvo$jog currentpagedevice /Jog get put"),
          "%%BeginFeature: *xdrv-image-smoothing Enabled\n"},
         {},
         {{"SlipSheet", "3"}},
         {"setcoverpages", "setslipsheetsource", "setautofit"}},
        {"scaled to the paper, any media type, standard margins, uncollated",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_SIZE_MISMATCH_ACTION, VAL_MISMATCH_SCALE);
             // Ignoring the type beats the type chosen below. MediaClass is asked for as null, and
             // the label type's class name must not appear anywhere in the job.
             s.SetOptionValue(FEAT_MEDIA_MISMATCH_POLICY, VAL_MISMATCH_IGNORE_TYPE);
             // Standard margins are an explicit request and not the absence of one: edgetoedge is
             // still called, with false as its operand.
             s.SetOptionValue(FEAT_EDGE_TO_EDGE, VAL_MARGINS_STANDARD);
             AttributeBytesIndexedList outputPaper;
             outputPaper.SetCollection(FEAT_MEDIA, Collection({{FEAT_MEDIA_TYPE, VAL_MEDIA_TYPE_LABELS}}));
             s.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
         },
         {"%%BeginFeature: *size mismatch policy scale\n\tuserdict /talvo$media_mismatch_code {\n      true "
          "/RRCustomProcs",
          Block("Media Type", "Policy: Ignore Type", "talvo$pagedevice /MediaClass null put"),
          "%%BeginFeature: *margins standard\n",
          Block("Collation", "Off", "talvo$pagedevice /Collate false put")},
         {"(Label)"},
         {{"MediaClass", "null"}, {"Collate", "false"}},
         {},
         kSimplex,
         {},
         {{"setautofit", {"true"}}, {"edgetoedge", {"false"}}},
         [](GeneratorTestBed& bed) {
             auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
             // Zero counts as a choice because DM_COLLATE is set below. The job then has to say
             // /Collate false explicitly.
             devmode->dmCollate = 0;
             devmode->dmCopies = 2;
             devmode->dmFields |= DM_COLLATE | DM_COPIES;
         }},
        {"media type and the grayscale output of a monochrome job",
         [](AttributeBytesIndexedList& s) {
             AttributeBytesIndexedList outputPaper;
             // The two names in the expected block differ on purpose of the test: HeavyWeight is
             // the option in the feature comment, and HeavyPaper is the class the page device is
             // asked for.
             outputPaper.SetCollection(FEAT_MEDIA, Collection({{FEAT_MEDIA_TYPE, VAL_MEDIA_TYPE_HEAVYWEIGHT}}));
             s.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
             s.SetOptionValue(FEAT_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME);
         },
         {Block("Media Type", "HeavyWeight", "talvo$pagedevice /MediaClass (HeavyPaper) put"),
          "%%BeginFeature: *Color-Effects Grayscale\n"},
         {},
         {{"MediaClass", "(HeavyPaper)"}, {"ProcessColorModel", "/DeviceGray"}},
         {}},
        {"colour and rendering",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_PRINT_OPTIMIZATION, VAL_PRINT_OPTIMIZATION_ON);
             s.SetOptionValue(FEAT_PRINT_SETTINGS_ON_PAGE, VAL_PRINT_SETTINGS_ON_PAGE_ON);
             s.SetOptionValue(FEAT_MANAGE_HALFTONES, VAL_HALFTONES_PRINTER);
             s.SetOptionValue(FEAT_TRAPPING, VAL_TRAPPING_ON);
             s.SetOptionValue(FEAT_SRGB_NEUTRAL_GRAY, VAL_GRAYLINE_COMPOSITE);
             s.SetOptionValue(FEAT_MANAGE_SPOT_COLORS, VAL_SPOT_COLORS_PRINTER);
             // Set on the job itself and not within an adjustment, so it lands in slot 0:
             // "talvo$Lightness 0 20 put".
             s.SetIntegerValue(FEAT_LIGHTNESS, 20);
             // An adjustment for one kind of object in one colour space. Images and CMYK together
             // select slot 4, so the contrast below is expected as "talvo$Contrast 4 -10 put",
             // with its sign kept.
             AttributeBytesIndexedList images;
             images.SetIndexedCollection(FEAT_COLOR_ADJUSTMENT_OBJECT,
                                         {AttributeBytesValue::FromOption(VAL_OBJECT_IMAGES)});
             images.SetOptionValue(FEAT_COLOR_ADJUSTMENT_SPACE_MODE, VAL_COLOR_ADJUSTMENT_BY_SPACE);
             images.SetIndexedCollection(FEAT_COLOR_ADJUSTMENT_SPACE,
                                         {AttributeBytesValue::FromOption(VAL_COLOR_SPACE_CMYK)});
             images.SetIntegerValue(FEAT_CONTRAST, -10);
             s.SetIndexedCollection(FEAT_COLOR_ADJUSTMENTS, {AttributeBytesValue::FromList(images)});
             // The RGB graphics intent left unset: the images intent keeps its own slot.
             s.SetOptionValue(FEAT_RGB_IMAGES_SOURCE, VAL_COLOR_VIVID);
             // The intent slots are 1 for RGB text and graphics, 2 for RGB images, 3 for CMYK text
             // and graphics and 4 for CMYK images. This case fills 2 and 3, and the absent text
             // "talvo$Intent 1 " checks that the images' value did not move into the unset
             // graphics slot.
             s.SetOptionValue(FEAT_CMYK_SOURCE, VAL_COLOR_USER_DEFINED_1_B);
         },
         {"%%BeginFeature: *tlvPrintOptimization (Color Mode Switching) Enabled\n",
          Block("Print Settings on Page", "", "/SideBar1 /DocBox findresource exec "),
          Block("Use Printer Halftones", "", "<</HalftoneMode 1>> setuserparams"),
          Block("Black-Trapping", "ON", " true /RRCustomProcs /ProcSet findresource /setblacktrapping get exec\n"),
          "%%BeginFeature: *sRGBNeutralGray Composite\n",
          Block("Allow Printer to Manage Spot Colors", "", " userdict /talvo$useHostSpotColorValues false put"),
          Block("Job-Level - Lightness", "", "talvo$Lightness 0 20 put"),
          Block("CMYK: Images - Contrast", "", "talvo$Contrast 4 -10 put"),
          Block("RGB Images Color Correction", "", "talvo$Intent 2 (Vivid) put"),
          Block("CMYK Text and Graphics Color Correction", "", "talvo$Intent 3 (UserDefined1) put")},
         {"talvo$Intent 1 "},
         {},
         {"enablecolormodeswitching", "setblacktrapping", "SideBar1"}},
        {"print quality from the product's command",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_PRINT_QUALITY, VAL_PRINT_QUALITY_ENHANCED); },
         {Block("PRINT_QUALITY", "PRINT_QUALITY_ENHANCED", "<< /HWResolution [1200 1200] >> setpagedevice\n")},
         {"prnQuality"},
         {{"HWResolution", "[1200 1200]"}},
         {}},
        {"print quality without a product command: the colour row",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_PRINT_QUALITY, VAL_PRINT_QUALITY_PHOTO); },
         {Block("prnQuality", "photo",
                "<<\n     /HWResolution [600 600]\n\t userdict /talvo$ValuesPerColorComponent 16 put\n   >> "
                "talvo$pagedevice copy pop ")},
         {},
         {{"HWResolution", "[600 600]"}, {"DeviceRenderingInfo.ValuesPerColorComponent", "16"}},
         {}},
        {"a personal job, two-sided on the short edge",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_PERSONAL); },
         {"%%BeginFeature: *TLVJobType personal-print\n",
          Block("Duplex", "Two-Sided Short Edge", "<</Duplex true /Tumble true>> talvo$pagedevice copy pop")},
         {"normal-print"},
         {{"Duplex", "true"}, {"Tumble", "true"}},
         {},
         kShortEdge,
         {},
         {{"setjobtype", {"(Report)", "6"}}},
         [](GeneratorTestBed& bed) { bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"Report")); }},
        {"a public stored job under its stored name",
         [](AttributeBytesIndexedList& s) { SavedJob(s, VAL_SAVED_JOB_PUBLIC, u"Kept", nullptr); },
         {"userdict /talvo$jobname <4b657074> put\n", "%%BeginFeature: *TLVJobType saved-print\n"},
         {"normal-print"},
         {},
         {},
         kSimplex,
         {},
         {{"setjobtype", {"(Kept)", "2"}}}},
        {"a private stored job under its passcode",
         [](AttributeBytesIndexedList& s) { SavedJob(s, VAL_SAVED_JOB_PRIVATE, u"Mine", "2468"); },
         {"%%BeginFeature: *TLVJobType personal-saved-print\n", "userdict /talvo$jobpassword <32343638> put"},
         {},
         {},
         {},
         kSimplex,
         {},
         // The passcode's field first, then the name.
         {{"setjobtype", {"(2468Mine)", "11"}}}},
        {"a fax job between its comments, its tray from its media",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX);
             // The tray stands in the job's own media here, not in the output paper's. Tray 2
             // becomes MediaPosition 1, and TraySwitch false goes with a tray that was chosen by
             // name.
             s.SetCollection(FEAT_MEDIA, Collection({{FEAT_INPUT_TRAY, VAL_TRAY_2}}));
             // Switched on so that its absence means something: a fax job has to drop the settings
             // print although the user asked for it.
             s.SetOptionValue(FEAT_PRINT_SETTINGS_ON_PAGE, VAL_PRINT_SETTINGS_ON_PAGE_ON);
         },
         {Block("TLVJobType", "FaxPrint", "userdict /talvo$lan_fax_job true put"),
          Block("Media Tray", "Tray 2",
                " talvo$pagedevice /MediaPosition 1 put talvo$pagedevice /TraySwitch false put")},
         {"Print Settings on Page", "normal-print"},
         {{"MediaPosition", "1"}, {"TraySwitch", "false"}},
         {},
         kSimplex,
         {{"%%TLVbegin", "", kHeader}, {"%%TLVend\n", "%%TLVbegin", kHeader}}},
        {"covers front and back from tray 2",
         [](AttributeBytesIndexedList& s) {
             // In a job that is no booklet, the code "talvo$booklet_job {2}{3} ifelse" leaves 3,
             // and the source of tray 2 is 1. That makes the operands of setcoverpages 3 and 1,
             // bottom first.
             s.SetOptionValue(FEAT_COVER_PAGES, VAL_COVER_PAGES_FRONT_AND_BACK);
             AttributeBytesIndexedList cover;
             cover.SetCollection(FEAT_MEDIA, Collection({{FEAT_INPUT_TRAY, VAL_TRAY_2}}));
             // Only the front cover gets a tray; the one source block serves the back cover as
             // well.
             s.SetCollection(FEAT_FRONT_COVER, cover);
         },
         {Block("TLVCoverPageSource", "Tray2", "userdict /talvo$CoverPageSource 1 put") +
          Block("TLVCoverPage", "FirstLast",
                "talvo$booklet_job {2}{3} ifelse\ntalvo$CoverPageSource\n/RRCustomProcs /ProcSet findresource "
                "/setcoverpages get exec ")},
         {},
         {},
         {},
         kSimplex,
         {},
         {{"setcoverpages", {"3", "1"}}}},
        {"no covers chosen still names the first tray and no cover",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_COVER_PAGES, VAL_NONE_SELECTED); },
         {Block("TLVCoverPageSource", "Tray1", "userdict /talvo$CoverPageSource 0 put") +
          Block("TLVCoverPage", "None", "")},
         {"setcoverpages get exec"},
         {},
         {}},
        {"a tray of the printer's bins",
         [](AttributeBytesIndexedList&) {},
         {Block("Media Tray", "Tray 3", " talvo$pagedevice /MediaPosition 2 put talvo$pagedevice /TraySwitch false put")},
         {"*Media Tray AutoSelect"},
         {{"MediaPosition", "2"}, {"TraySwitch", "false"}},
         {},
         kSimplex,
         {},
         {},
         [](GeneratorTestBed& bed) { MapTray(bed, VAL_TRAY_3); }},
        {"a media type of the printer's own list, by its name",
         [](AttributeBytesIndexedList& s) {
             AttributeBytesIndexedList media;
             // The name carries what has to be treated differently in two places. The feature
             // comment must stay on one line, so the line end is dropped there. The PostScript
             // string keeps it as \012 and escapes the parentheses; the printer's == then shows
             // the same character as \n.
             media.SetNewValueId(FEAT_MEDIA_TYPE, VAL_FIRST_RUN_TIME_VALUE, CXString(u"Recycled (blue)\n"));
             AttributeBytesIndexedList outputPaper;
             outputPaper.SetCollection(FEAT_MEDIA, media);
             s.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
         },
         {Block("Media Type", "Recycled (blue)", "talvo$pagedevice /MediaClass (Recycled \\(blue\\)\\012) put")},
         {},
         {{"MediaClass", "(Recycled \\(blue\\)\\n)"}},
         {}},
        {"colour correction with advanced set-up: each intent in its channel",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_SWOP);
             // Switches the advanced set-up on, which the job records as talvo$useAdvancedSetup
             // true.
             s.SetOptionValue(FEAT_CUSTOM_COLOR_CORRECTION, VAL_COLOR_CUSTOM);
             s.SetOptionValue(FEAT_RGB_SOURCE, VAL_COLOR_SRGB);
             // With slots 1 and 4 filled, slots 2 and 3 must not be written at all. The printer
             // then still shows an empty string as the RGB images' intent.
             s.SetOptionValue(FEAT_CMYK_IMAGES_SOURCE, VAL_COLOR_ISO_COATED);
         },
         {Block("Color Correction", "", "talvo$VirtualColorDevice begin /Type 3 def /ColorTransform /SWOP-Coated def end"),
          Block("Use Advanced Setup", "", "userdict /talvo$useAdvancedSetup true put"),
          Block("RGB Text and Graphics Color Correction", "", "talvo$Intent 1 (Display-sRGB) put"),
          Block("CMYK Images Color Correction", "", "talvo$Intent 4 (ISO-Coated) put")},
         {"talvo$Intent 2 ", "talvo$Intent 3 "},
         {{"DeviceRenderingInfo.VirtualColorDevice.Type", "3"},
          {"DeviceRenderingInfo.VirtualColorDevice.ColorTransform", "/SWOP-Coated"},
          {"DeviceRenderingInfo.VirtualColorDevice.Transform.GraphicRGB.Intent", "(Display-sRGB)"},
          {"DeviceRenderingInfo.VirtualColorDevice.Transform.ImageCMYK.Intent", "(ISO-Coated)"},
          {"DeviceRenderingInfo.VirtualColorDevice.Transform.ImageRGB.Intent", "()"}},
         {}},
        {"the client's job id and the application's name",
         [](AttributeBytesIndexedList&) {},
         {},
         {},
         {},
         {"logclientjobid", "logjobinfo"},
         kSimplex,
         {{"%%TalvoApplicationName: report\\012tool\n", kHeader, kEndComments},
          {"(Example 8430 Page Device:42:", "%%BeginProlog", "%%EndProlog"}},
         {},
         [](GeneratorTestBed& bed) {
             // The id is looked for inside the prologue, between colons behind the printer's name:
             // "(Example 8430 Page Device:42:".
             bed.Pdev().SetDwordProperty(PDEVPROP_JOB_ID, 42);
             XDevmode writer(reinterpret_cast<DEVMODEW*>(bed.Devmode().data()), bed.Devmode().size(), false);
             // The name is expected in lower case, without its .EXE ending and with the line end
             // written as \012. A raw line end would break the header comment in two and leave
             // "tool" as a line of its own.
             ASSERT_TRUE(writer.SetPropertyAndWrite(OemDevmode::DMBAG_APPLICATION_NAME,
                                                    ByteBuffer::createFromStringValue(u"Report\nTool.EXE")));
         }},
    };
    return cases;
}

// For each case the job is generated as one stream and checked twice: first as text, for the place
// and wording of the code, then by running it on the simulated printer, for what that code brings
// about. Text alone would miss code that is present but fails or is overwritten later in the job.
TEST(PageDeviceDictionary, EveryFeatureInAWholeJob)
{
    for (const JobCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new test bed for each case, since the cases change the DEVMODE, the PDEV and the
        // printer's data in place and would otherwise see one another's changes.
        GeneratorTestBed bed;
        bed.InstallExample("family-8430-page-device");
        bed.SetDuplex(c.duplex);
        // Runs after the installation and the duplex setting, so a case can override either, and
        // before the settings are handed over and the document is played.
        if (c.prepare)
            c.prepare(bed);
        AttributeBytesIndexedList settings;
        // Must come before the case's own settings, which may replace the type.
        settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
        c.settings(settings);
        bed.SetSettings(settings);
        const std::string stream = bed.PlayDocument(2);

        // A fatal failure in here leaves the whole test, so the cases after this one don't run.
        ASSERT_NO_FATAL_FAILURE(ExpectEachInSetup(stream, c.code));
        for (const std::string& text : c.absent)
            EXPECT_EQ(stream.find(text), std::string::npos) << text;
        for (const Placed& placed : c.placed) {
            const std::size_t after = stream.find(placed.after);
            ASSERT_NE(after, std::string::npos) << placed.after;
            // Starting at the marker makes a copy of the code further up in the stream not count.
            const std::size_t at = stream.find(placed.code, after);
            EXPECT_NE(at, std::string::npos) << placed.code;
            EXPECT_LT(at, stream.find(placed.before, after)) << placed.code << " before " << placed.before;
        }
        // The job patch among the header comments, before any code that fills its dictionary.
        EXPECT_LT(stream.find("%%BeginFeature: *JobPatchFile 1"), stream.find("%%EndComments"));

        // Two pages, matching the document played above.
        EXPECT_PRINTS(stream, 2);
        const printer::RunResult run = printer::RunStream(stream);
        // The last request is the one that counts, since later code can overwrite an entry of the
        // page device.
        for (const Request& request : c.requests)
            EXPECT_EQ(LastRequest(run, request.key), request.value) << request.key << "\n" << run.Describe();
        for (const std::string& call : c.calls)
            EXPECT_FALSE(run.CallsOf(call).empty()) << call << "\n" << run.Describe();
        for (const CallOperands& call : c.operands) {
            const std::vector<printer::Call> calls = run.CallsOf(call.procedure);
            // Ends the test rather than the check, because back() on an empty list below would be
            // undefined.
            ASSERT_FALSE(calls.empty()) << call.procedure << "\n" << run.Describe();
            EXPECT_EQ(calls.back().operands, call.operands) << call.procedure;
        }
        // No fragment failed where its feature block would have hidden it.
        for (const printer::Call& caught : run.CallsOf("caught"))
            ADD_FAILURE() << "caught in the job: " << caught.operands.front() << " in " << caught.operands.back();
    }
}

// A held job with a passcode longer than the printer's field, a user name and a job name that
// would end a PostScript string, and a name outside Latin-1.
TEST(PageDeviceDictionary, HeldJobWithOutsideTexts)
{
    GeneratorTestBed bed;
    bed.InstallExample("family-8430-page-device");
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE);
    // Eight characters against a field of four. The job has to carry 5678, in hexadecimal
    // 35363738.
    settings.SetStringValue(FEAT_JOB_PASSCODE, CXString(u"12345678"));
    // The text holds one backslash followed by n and an unmatched parenthesis. Unescaped in a
    // PostScript string, the first would turn into a line end and the second would keep the string
    // open, swallowing the code behind it.
    settings.SetStringValue(FEAT_USER_NAME_OVERRIDE, CXString(u"CORP\\nancy (x"));
    bed.SetSettings(settings);
    // The application's name in front is to be cut off, leaving "Report (final) " and the last
    // word. Of that word's letters, U+0141 and U+017A lie outside Latin-1, while U+00F3 lies
    // within it.
    bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"Microsoft Word - Report (final) \u0141\u00f3d\u017a"));
    const std::string stream = bed.PlayDocument(1);

    EXPECT_NE(stream.find("/USERNAME (CORP\\\\nancy \\(x) def\n"), std::string::npos);
    // The check stops before the last word, so it doesn't fix how characters outside Latin-1 are
    // written.
    EXPECT_NE(stream.find("/JOBNAME  (Report \\(final\\) "), std::string::npos);
    EXPECT_EQ(stream.find("Microsoft Word"), std::string::npos);
    // The hex name is the name's bytes, two digits each, without the string escapes.
    const std::size_t name = stream.find("userdict /talvo$jobname <5265706f7274202866696e616c2920");
    ASSERT_NE(name, std::string::npos);
    const std::size_t end = stream.find('>', name);
    // An odd number of digits would mean that a byte was cut in half or that an escape slipped in
    // between the digits.
    EXPECT_EQ((end - name - std::string("userdict /talvo$jobname <").size()) % 2, 0u);
    // The printer's field takes the passcode's last four characters.
    const std::size_t held = stream.find("%%BeginFeature: *TLVJobType secure-print");
    ASSERT_NE(held, std::string::npos);
    // Searched from the secure job's block onwards, so the digits have to be part of that block or
    // follow it.
    EXPECT_NE(stream.find("35363738", held), std::string::npos);
    // The full passcode must not appear in hexadecimal anywhere in the job, not just outside the
    // block.
    EXPECT_EQ(stream.find("3132333435363738"), std::string::npos);
    EXPECT_PRINTS(stream, 1);
}

// A job the printer is to hold under a passcode is never sent without one.
TEST(PageDeviceDictionary, HeldJobWithoutPasscodeFails)
{
    // Both kinds of held job are covered: a secure job and a stored job with private access.
    // Neither gets a passcode here.
    for (const bool savedPrivate : {false, true}) {
        SCOPED_TRACE(savedPrivate);
        GeneratorTestBed bed;
        bed.InstallExample("family-8430-page-device");
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_JOB_TYPE, savedPrivate ? VAL_JOB_TYPE_SAVED_PRINT : VAL_JOB_TYPE_SECURE);
        if (savedPrivate) {
            AttributeBytesIndexedList savedJobSettings;
            savedJobSettings.SetOptionValue(FEAT_SAVED_JOB_ACCESS, VAL_SAVED_JOB_PRIVATE);
            AttributeBytesIndexedList savedJob;
            savedJob.SetIndexedCollection(FEAT_SAVED_JOB_SETTINGS, {AttributeBytesValue::FromList(savedJobSettings)});
            settings.SetCollection(FEAT_SAVED_JOB, savedJob);
        }
        bed.SetSettings(settings);
        EXPECT_ANY_THROW(bed.Generate(CXString(u"user")));
        // The error alone is not enough. Had some code been queued before it, a caller could still
        // send part of the job, so the queue has to be empty.
        EXPECT_TRUE(bed.Queue().GetInsertions().empty());
    }
}

// The booklet's imposition turns the pages: no turn of the generator's own, and the answer kept
// for the imposition.
TEST(PageDeviceDictionary, BookletKeepsTheRotationForTheImposition)
{
    GeneratorTestBed bed;
    bed.InstallExample("family-8430-page-device");
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    settings.SetBooleanValue(FEAT_BOOKLET, true);
    bed.SetSettings(settings);
    bed.Generate(CXString(u"user"));
    // Neither of the accepted answers, so a property that was not written can't pass the range
    // check below by chance.
    std::int32_t kept = -1;
    EXPECT_TRUE(bed.Pdev().GetDwordProperty(PDEVPROP_BOOKLET_ROTATE_PAGES, kept));
    // Which of the two answers it is depends on the set-up; the test asks only that one was
    // stored.
    EXPECT_TRUE(kept == 0 || kept == 1);
    for (const PdlInsertion& record : bed.Queue().GetInsertions()) {
        // The record's bytes carry no terminating zero that could be relied on, so the length is
        // passed along.
        const std::string text(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
        EXPECT_EQ(text.find("TlvRotate180 (ON)"), std::string::npos);
    }
}

// Every queued record's text, in queue order.
std::string QueuedTexts(GeneratorTestBed& bed)
{
    // Joining the records lets a search span two of them and compare positions across the queue.
    // The tests that only generate, without playing a document, look at their code this way.
    std::string texts;
    for (const PdlInsertion& record : bed.Queue().GetInsertions())
        texts.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
    return texts;
}

TEST(PageDeviceDictionary, ColorAccessPinIsFourDigits)
{
    const struct {
        const char16_t* pin;
        const char* sent;  // null: no colour-access block
    } cases[] = {{u"7", "0007"}, {u"", "0000"}, {u"123456", "1234"}, {u"12a4", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CXString(c.pin).ToUtf8());
        GeneratorTestBed bed;
        bed.InstallExample("family-8430-page-device");
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
        settings.SetStringValue(FEAT_COLOR_ACCESS_PIN, CXString(c.pin));
        bed.SetSettings(settings);
        bed.Generate(CXString(u"user"));
        const std::string texts = QueuedTexts(bed);
        // The feature's own comment identifies the block. Its absence is the expected result where
        // sent is null, and the remaining checks are then skipped.
        const std::size_t block = texts.find("%%BeginFeature: *JobType color-access-pin");
        if (c.sent == nullptr) {
            EXPECT_EQ(block, std::string::npos);
            continue;
        }
        ASSERT_NE(block, std::string::npos);
        // Starting at the block ties the digits to it.
        EXPECT_NE(texts.find(std::string(c.sent) + " /RRCustomProcs /ProcSet findresource /validatecoloraccess", block),
                  std::string::npos);
    }
}

// The printer's configuration may ask for every job to be held as a secure job.
TEST(PageDeviceDictionary, PrinterAsksForSecureJobs)
{
    GeneratorTestBed bed;
    bed.InstallExample("family-8430-page-device");
    AttributeBytesIndexedList device;
    // Set on the device and not in the job, whose own type stays normal. The request has to win
    // over that type.
    device.SetOptionValue(FEAT_SECURE_PRINT_REQUEST, VAL_SECURE_PRINT_REQUESTED);
    bed.SetDeviceSettings(device);
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    // Needed because the job turns into a secure job, and such a job without a passcode is
    // refused.
    settings.SetStringValue(FEAT_JOB_PASSCODE, CXString(u"4711"));
    bed.SetSettings(settings);
    bed.Generate(CXString(u"user"));
    const std::string texts = QueuedTexts(bed);
    EXPECT_NE(texts.find("%%BeginFeature: *TLVJobType secure-print"), std::string::npos);
    EXPECT_EQ(texts.find("normal-print"), std::string::npos);
}

}  // namespace

namespace {

// The client's job-id block calls the printer's procedures with their procedure set on the
// dictionary stack: when one of them fails, the block leaves both stacks as it found them.
TEST(PageDeviceDictionary, AFailingClientJobIdCallLeavesTheStacksClean)
{
    GeneratorTestBed bed;
    bed.InstallExample("family-8430-page-device");
    // An id makes the generator put the client's job-id block into the stream.
    bed.Pdev().SetDwordProperty(PDEVPROP_JOB_ID, 42);
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    bed.SetSettings(settings);
    const std::string stream = bed.PlayDocument(2);
    // Without the call in the stream, the replaced procedure would never run and the checks below
    // would say nothing about cleaning up.
    ASSERT_NE(stream.find("logclientjobid"), std::string::npos);

    // This printer's logclientjobid fails after pushing operands and a dictionary of its own.
    const std::string failing =
        "/RRCustomProcs /ProcSet findresource dup length dict copy\n"
        "dup /logclientjobid { pop 1 2 3 4 dict begin renps$nosuchprocedure } put\n"
        "/RRCustomProcs exch /ProcSet defineresource pop\n";
    // The replacement goes in front so that the job finds it when it looks the procedure set up.
    // It takes one operand, leaves 1 2 3 behind, opens a dictionary of its own with "4 dict begin"
    // and then fails on an unknown name: three operands and one dictionary for the block to clear
    // away.
    const printer::RunResult run = printer::RunStream(failing + stream);
    EXPECT_TRUE(run.Clean()) << run.Describe();
    EXPECT_EQ(run.pages, 2);
    const std::vector<printer::Call> caught = run.CallsOf("caught");
    // Exactly one error: a second one would mean that the first had left something behind that
    // upset later code.
    ASSERT_EQ(caught.size(), 1u) << run.Describe();
    // The last operand recorded with a caught error names the command that failed, so this shows
    // that the intended error was caught and not another.
    EXPECT_EQ(caught.front().operands.back(), "renps$nosuchprocedure");
    // The job-information call after it is skipped; the logging block's own still ran.
    EXPECT_EQ(run.CallsOf("logjobinfo").size(), 1u);
}

// A product's own job patch goes out in place of the built-in one, and the job's code runs on it.
TEST(PageDeviceDictionary, TheProductsJobPatchReplacesTheBuiltInOne)
{
    GeneratorTestBed bed;
    GeneratorTestBed::Product product;
    product.id = "PM80";
    product.family = VAL_CONTROLLER_FAMILY_QUARNO;
    // The replacement has to define the names that the job's later code uses, such as
    // talvo$pagedevice and talvo$setpagedevice. Its lines are wrapped in a mark and "stopped
    // cleartomark", so an error in the patch would not end the job and leaves no operands behind.
    product.commands = R"({"feature": "quarno-jobpatch-cmd", "lines": [
        "[{", "%%BeginFeature: *JobPatchFile Product",
        "userdict /talvo$pagedevice 8 dict put",
        "userdict /talvo$setpagedevice { setpagedevice } put",
        "userdict /talvo$jog 3 put", "userdict /talvo$normal_job_type false put",
        "userdict /talvo$booklet_job false put", "userdict /talvo$VirtualColorDevice 4 dict put",
        "(RENPS-PRODUCT-PATCH) =", "%%EndFeature", "} stopped cleartomark"]})";
    bed.Install(product);
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    bed.SetSettings(settings);
    const std::string stream = bed.PlayDocument(1);

    EXPECT_EQ(stream.find("*JobPatchFile 1"), std::string::npos);
    const std::size_t patch = stream.find("%%BeginFeature: *JobPatchFile Product\n");
    ASSERT_NE(patch, std::string::npos);
    // The patch has to keep the built-in one's place among the header comments, ahead of the code
    // that fills its dictionary.
    EXPECT_LT(patch, stream.find("%%EndComments"));
    EXPECT_PRINTS(stream, 1);
    const printer::RunResult run = printer::RunStream(stream);
    // The patch prints this text with =, which shows that it ran and was not merely copied into
    // the stream.
    EXPECT_NE(run.output.find("RENPS-PRODUCT-PATCH"), std::string::npos) << run.Describe();
    // A4 in whole points: 210 mm / 25.4 * 72 is about 595 and 297 mm gives about 842. The request
    // passes through the talvo$setpagedevice that the product's patch defined.
    EXPECT_EQ(LastRequest(run, "PageSize"), "[595 842]");
    EXPECT_TRUE(run.CallsOf("caught").empty()) << run.Describe();
}

// A printer without colour: the colour-only code stays out, the rest goes in; its print quality
// follows the draft mode.
TEST(PageDeviceDictionary, AMonochromePrinterGetsNoColourOnlyCode)
{
    // The draft mode and the quality vary together. Draft with standard quality gives the 600x600
    // row with enhancement on, and no draft without enhancement at enhanced quality gives
    // 1200x1200 with it off.
    const struct {
        std::int32_t draft;
        std::int32_t quality;
        const char* row;
        const char* enhance;
    } cases[] = {{VAL_DRAFT_MODE_ON, VAL_PRINT_QUALITY_STANDARD, "600x600", "true"},
                 {VAL_DRAFT_MODE_OFF_NO_ENHANCE, VAL_PRINT_QUALITY_ENHANCED, "1200x1200", "false"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        GeneratorTestBed bed;
        GeneratorTestBed::Product product;
        product.id = "PM80";
        product.family = VAL_CONTROLLER_FAMILY_QUARNO;
        // The one difference in capability that the test is about. The settings below ask for
        // colour features all the same.
        product.color = "Mono";
        bed.Install(product);
        AttributeBytesIndexedList s;
        s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
        s.SetOptionValue(FEAT_DRAFT_MODE, static_cast<tagValueEnum>(c.draft));
        s.SetOptionValue(FEAT_PRINT_QUALITY, static_cast<tagValueEnum>(c.quality));
        // The correction, advanced set-up, on-page settings, spot colours and RGB intent down to
        // VAL_COLOR_VIVID are the ones that must leave no code on this printer.
        s.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_SWOP);
        s.SetOptionValue(FEAT_CUSTOM_COLOR_CORRECTION, VAL_COLOR_CUSTOM);
        s.SetOptionValue(FEAT_PRINT_SETTINGS_ON_PAGE, VAL_PRINT_SETTINGS_ON_PAGE_ON);
        s.SetOptionValue(FEAT_MANAGE_SPOT_COLORS, VAL_SPOT_COLORS_PRINTER);
        s.SetOptionValue(FEAT_RGB_SOURCE, VAL_COLOR_VIVID);
        // From here on the settings are expected in the job despite the missing colour. Off is
        // tested as well: it produces a block marked Disabled instead of no block.
        s.SetOptionValue(FEAT_PRINT_OPTIMIZATION, VAL_PRINT_OPTIMIZATION_OFF);
        s.SetOptionValue(FEAT_MANAGE_HALFTONES, VAL_HALFTONES_PRINTER);
        s.SetOptionValue(FEAT_TRAPPING, VAL_TRAPPING_ON);
        s.SetOptionValue(FEAT_SRGB_NEUTRAL_GRAY, VAL_GRAYLINE_PURE_BLACK);
        // A job-level value, hence slot 0 in "talvo$Saturation 0 5 put".
        s.SetIntegerValue(FEAT_SATURATION, 5);
        bed.SetSettings(s);
        const std::string stream = bed.PlayDocument(1);

        // Searched by the start of the feature name or slot, so the block is found whatever option
        // or value follows.
        for (const char* colourOnly : {"*Color Correction", "*Use Advanced Setup", "*Print Settings on Page",
                                       "*Allow Printer to Manage Spot Colors", "talvo$Intent 1 ("})
            EXPECT_EQ(stream.find(colourOnly), std::string::npos) << colourOnly;
        for (const char* everywhere :
             {"%%BeginFeature: *Color-Effects Grayscale\n", "*tlvPrintOptimization (Color Mode Switching) Disabled\n",
              "*Use Printer Halftones \n", "*Black-Trapping ON\n", "*sRGBNeutralGray PureBlack\n",
              "\ttalvo$Saturation 0 5 put\n"})
            EXPECT_NE(stream.find(everywhere), std::string::npos) << everywhere;
        EXPECT_NE(stream.find(std::string("%%BeginFeature: *prnQuality ") + c.row + "\n"), std::string::npos);
        EXPECT_PRINTS(stream, 1);
        const printer::RunResult run = printer::RunStream(stream);
        EXPECT_EQ(LastRequest(run, "PostRenderingEnhance"), c.enhance) << run.Describe();
        // The settings name no colour mode, so the gray model here follows from the printer and
        // not from a choice of the user.
        EXPECT_EQ(LastRequest(run, "ProcessColorModel"), "/DeviceGray");
        EXPECT_TRUE(run.CallsOf("caught").empty()) << run.Describe();
    }
}

}  // namespace
