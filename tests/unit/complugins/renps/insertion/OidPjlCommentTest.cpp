// The OID-attribute generator of controller family 8431 in both its forms: a product that reads the
// attributes as "%%OID_ATT_..." comments of the PostScript header and one (PM21) that reads them as
// "@PJL COMMENT OID_ATT_..." lines of the PJL header. Each group of settings is printed as a
// document; the OID checker reads the attributes the printer would read, the feature blocks stand
// in the set-up, the PJL checker accepts the header and Ghostscript runs the job.
#include "GeneratorTestBed.h"

#include "printer/Expect.h"
#include "printer/Printer.h"

#include "passcodes/Passcodes.h"

#include "platform/DevMode.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

enum class Form { Comment, Pjl };


GeneratorTestBed::Product ProductOf(Form form, const char* id = nullptr)
{
    GeneratorTestBed::Product product;
    product.id = id != nullptr ? id : form == Form::Pjl ? "PM21" : "PM30";
    product.family = VAL_CONTROLLER_FAMILY_MO;
    return product;
}

struct Attribute {
    const char* name;
    std::string value;  // empty: any value
    bool commentOnly = false;
};

struct OidCase {
    const char* name;
    std::function<void(AttributeBytesIndexedList&)> settings;
    std::vector<Attribute> attributes;  // read by the printer
    std::vector<std::string> code;      // in the job's set-up
    std::vector<std::string> absent;
    std::function<void(GeneratorTestBed&, DEVMODEW&)> prepare = {};
};

AttributeBytesIndexedList SavedJob(std::int32_t access, const std::u16string& name)
{
    AttributeBytesIndexedList item;
    item.SetStringValue(FEAT_SAVED_JOB_NAME, CXString(name));
    item.SetOptionValue(FEAT_SAVED_JOB_ACCESS, static_cast<tagValueEnum>(access));
    item.SetNewValueId(FEAT_SAVE_LOCATION, static_cast<tagValueEnum>(20001), CXString(u"Box 7"));
    AttributeBytesIndexedList savedJob;
    savedJob.SetOptionValue(FEAT_SAVE_DISPOSITION, VAL_DISPOSITION_SAVE);
    savedJob.SetIndexedCollection(FEAT_SAVED_JOB_SETTINGS, {AttributeBytesValue::FromList(item)});
    return savedJob;
}

void MediaType(AttributeBytesIndexedList& s, std::int32_t type)
{
    AttributeBytesIndexedList outputPaper;
    outputPaper.SetCollection(FEAT_MEDIA, Collection({{FEAT_MEDIA_TYPE, type}}));
    s.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
}

const std::vector<OidCase>& Cases()
{
    static const std::vector<OidCase> cases = {
        {"a normal job with the defaults",
         [](AttributeBytesIndexedList&) {},
         {{"JOB_TYPE", "OID_VAL_JOB_TYPE_PRINT"}, {"CONTENT_ORIENTATION", "OID_VAL_CONTENT_ORIENTATION_PORTRAIT"}},
         {"%%BeginFeature: *Resolution DPI_600_X_600\n", "%%BeginFeature: *Duplex None\n",
          "%%BeginFeature: *Collate ", "%%BeginFeature: *TlvInputSlot ", "%%BeginFeature: *PageSize ",
          "%%BeginFeature: *page-delivery same-order-face-down\n", "%%BeginFeature: *job-offset none\n",
          "%%BeginFeature: *Stapling None\n", "%%BeginFeature: *Punching None\n\t%% Punch Off\n",
          "%%BeginFeature: *MediaColor Unspecified\n", "/DensityControl 0 /TonerSaver 0 "},
         {"*output-bin", "*FeedEdge", "*NumCopies", "size mismatch policy", "OID_ATT_INTERLEAVE", "PAGE_IMAGED"}},
        {"landscape, toner saver, a size mismatch prompts",
         [](AttributeBytesIndexedList& s) {
             s.SetIntegerValue(FEAT_BRIGHTNESS, 3);
             s.SetOptionValue(FEAT_DRAFT_MODE, VAL_DRAFT_MODE_ON);
             s.SetOptionValue(FEAT_MEDIA_MISMATCH_POLICY, VAL_MISMATCH_PROMPT_USER);
             s.SetOptionValue(FEAT_SIZE_MISMATCH_ACTION, VAL_MISMATCH_SCALE);
         },
         {{"CONTENT_ORIENTATION", "OID_VAL_CONTENT_ORIENTATION_LANDSCAPE"}},
         {"/DensityControl 3 /TonerSaver 1 ",
          "%%BeginFeature: *size mismatch policy prompt user\n\t        << /DeferredMediaSelection true >>"},
         {"/Policies <</PageSize"},
         [](GeneratorTestBed& bed, DEVMODEW&) {
             std::unique_ptr<XDevmode> reader = bed.Reader();
             bed.Accessor(*reader)->SetMsOptionFeatureValue(FEAT_MS_ORIENTATION, VAL_ORIENTATION_LANDSCAPE);
         }},
        {"copies, a size mismatch scales",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_SIZE_MISMATCH_ACTION, VAL_MISMATCH_SCALE); },
         {},
         {"%%BeginNonPPDFeature: *NumCopies 3\n3 /languagelevel", "%%BeginFeature: *size mismatch policy crop\n",
          "/DeferredMediaSelection false /Policies <</PageSize 3>> >>"},
         {},
         [](GeneratorTestBed& bed, DEVMODEW&) {
             std::unique_ptr<XDevmode> reader = bed.Reader();
             const std::unique_ptr<MsFeatureManager> accessor = bed.Accessor(*reader);
             accessor->SetMsIntegerFeatureValue(FEAT_MS_COPIES, 3);
         }},
        {"a secure job with its passcode",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE);
             s.SetStringValue(FEAT_JOB_PASSCODE, CXString(u"4711"));
         },
         {{"JOB_TYPE", "OID_VAL_JOB_TYPE_SECURE_PRINT"}, {"JOB_PASSWORD", ""}},
         {},
         {"4711"}},
        {"a proof is collated",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_PROOF); },
         {{"JOB_TYPE", "OID_VAL_JOB_TYPE_PROOF_PRINT"}},
         {"%%BeginFeature: *Collate true\n"},
         {}},
        {"a private stored job repeats the secure line and the password",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_STORED);
             s.SetCollection(FEAT_SAVED_JOB, SavedJob(VAL_SAVED_JOB_PRIVATE, u"kept"));
         },
         {{"SAVE_DISPOSITION", "OID_VAL_SAVE_DISPOSITION_SAVE_ONLY"},
          {"SAVE_LOCATION", "Box 7"},
          {"SAVE_NAME", "kept"},
          {"JOB_TYPE", "OID_VAL_JOB_TYPE_SECURE_PRINT"},
          {"JOB_PASSWORD", ""}},
         {},
         {},
         // A job passcode among the settings would make the job a secure one.
         [](GeneratorTestBed& bed, DEVMODEW&) { bed.Pdev().SetTextProperty(PDEVPROP_JOB_PASSCODE, CXString(u"4711")); }},
        {"start sheet and grayscale graphics",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_BANNER_SHEET, VAL_START_SHEET_FULL);
             s.SetOptionValue(FEAT_PROCESS_GRAYSCALE_GRAPHICS, VAL_GRAYSCALE_GRAPHICS_ON);
         },
         {{"START_SHEET", "OID_VAL_JOB_SHEET_FULL"}, {"PROCESS_GRAYSCALE_GRAPHICS_ENABLED", "TRUE", true}},
         {},
         {}},
        {"the output colour correction of a monochrome job: a line and the printer's colour mode",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME);
             s.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_AUTOMATIC);
             s.SetOptionValue(FEAT_RGB_SOURCE, VAL_COLOR_SRGB);
             s.SetOptionValue(FEAT_CMYK_SOURCE, VAL_COLOR_SWOP);
         },
         {{"COLOR_MODE", "OID_VAL_COLOR_MODE_AUTOMATIC"}},
         {"%%BeginFeature: *OutputColorCorrection auto\n\t      userdict begin /X_ColorMode /X_IntelligentColorMode "
          "def end",
          "%%BeginFeature: *TVColorMode Black\n", "%%BeginFeature: *RgbSource sRgb\n",
          "%%BeginFeature: *CmykSource swop\n"},
         {}},
        {"bin, delivery, offset, staple, punch and the long-edge feed",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_OUTPUT_BIN, VAL_OUTPUT_BIN_TOP);
             s.SetOptionValue(FEAT_PAGE_DELIVERY, VAL_DELIVERY_FACE_UP);
             Options(s, FEAT_OFFSET_STACKING, {VAL_JOB_OFFSET_SET});
             Options(s, FEAT_FINISHING, {VAL_STAPLE_SINGLE_PORTRAIT, VAL_PUNCH_3_HOLE});
             s.SetOptionValue(FEAT_FEED_EDGE, VAL_FEED_LONG_EDGE);
         },
         {},
         {"%%BeginFeature: *output-bin top\n", "%%BeginFeature: *page-delivery reverse-order-face-up\n",
          "%%BeginFeature: *job-offset offset-set\n",
          "%%BeginFeature: *Stapling Single-Portrait\n\t<< /Staple 3 /StapleDetails << /Type 1 /StapleLocation "
          "(SinglePortrait) >> >> setpagedevice\n",
          "%%BeginFeature: *Punching 3-Hole\n\t(<<) cvx exec /Punch 4 /PunchDetails (<<) cvx exec /Type 6 /NumHoles 3 ",
          "%%BeginFeature: *FeedEdge LongEdgeFeed\n\t(<<) cvx exec /LeadingEdge 1  (>>)"},
         {"*Stapling None", "*Punching None"}},
        {"a C fold after a staple sets the leading edge: no feed edge",
         [](AttributeBytesIndexedList& s) {
             Options(s, FEAT_FINISHING, {VAL_STAPLE_DUAL_LANDSCAPE, VAL_FOLD_C});
             s.SetOptionValue(FEAT_FEED_EDGE, VAL_FEED_LONG_EDGE);
         },
         {},
         {"%%BeginFeature: *Stapling Dual-Landscape\n", "%%BeginFeature: *Punching None\n",
          "%%BeginFeature: *Fold C Fold\n"},
         {"*FeedEdge", "*Booklet Fold"}},
        {"a Z fold then a half-sheet Z fold clears the edge again: the short-edge feed",
         [](AttributeBytesIndexedList& s) {
             Options(s, FEAT_FINISHING, {VAL_FOLD_Z, VAL_FOLD_Z_HALFSHEET});
             s.SetOptionValue(FEAT_FEED_EDGE, VAL_FEED_SHORT_EDGE);
         },
         {},
         {"%%BeginFeature: *Fold Z Fold (Halfsheet)\n", "%%BeginFeature: *FeedEdge ShortEdgeFeed\n\t(<<) cvx exec "
                                                        "/LeadingEdge 0  (>>)"},
         {"*Fold Z Fold\n"}},
        {"a booklet fold",
         [](AttributeBytesIndexedList& s) { Options(s, FEAT_FINISHING, {VAL_BOOKLET_FOLD_NO_STAPLE}); },
         {},
         {"%%BeginFeature: *Booklet Fold Fold, No Staple\n\t(<<)cvx exec /Booklet true (>>) cvx exec setpagedevice "
          "(<<) cvx exec /BookletDetails (<<) cvx exec /Type 2 /Staples 0 "},
         {}},
        {"transparencies with blank interleaves of a colour",
         [](AttributeBytesIndexedList& s) {
             MediaType(s, VAL_MEDIA_TYPE_TRANSPARENCY);
             AttributeBytesIndexedList slip = Collection({{FEAT_SLIP_SHEET_IMAGING, VAL_INTERLEAVE_BLANK}});
             slip.SetCollection(FEAT_MEDIA, Collection({{FEAT_MEDIA_COLOR, VAL_MEDIA_COLOR_BLUE}}));
             s.SetCollection(FEAT_SLIP_SHEETS, slip);
         },
         {{"INTERLEAVE", "OID_VAL_INTERLEAVE_BLANK"}, {"INTERLEAVE_COLOR", "Blue"}},
         {"%%BeginFeature: *MediaType Transparency\n"},
         {}},
        {"an unknown media type on the automatic tray is the system's default",
         [](AttributeBytesIndexedList& s) { MediaType(s, VAL_MEDIA_TYPE_ANY); },
         {},
         {"%%BeginFeature: *MediaType System-Default\n"},
         {"OID_ATT_INTERLEAVE"}},
        {"front and back covers",
         [](AttributeBytesIndexedList& s) {
             s.SetCollection(FEAT_FRONT_COVER, Collection({{FEAT_COVER_IMAGED, VAL_COVER_BLANK}}));
             s.SetCollection(FEAT_BACK_COVER, Collection({}));
         },
         {{"FIRSTLAST_PAGE_IMAGED", "FALSE"},
          {"FIRSTLAST_PAGE_MEDIA_TYPE", ""},
          {"FIRSTLAST_PAGE_MEDIA_COLOR", "Unspecified"},
          {"FIRSTLAST_PAGE_MEDIA_SIZE", ""}},
         {},
         {"OID_ATT_FIRST_PAGE_", "OID_ATT_LAST_PAGE_"}},
        {"a booklet's covers are the front's only",
         [](AttributeBytesIndexedList& s) {
             s.SetBooleanValue(FEAT_BOOKLET, true);
             AttributeBytesIndexedList front;
             AttributeBytesIndexedList paper;
             AttributeBytesIndexedList media = Collection({{FEAT_MEDIA_TYPE, VAL_MEDIA_TYPE_CARDSTOCK}});
             media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(210, Dimension::Millimeter),
                                      Dimension(297, Dimension::Millimeter));
             paper.SetCollection(FEAT_MEDIA, media);
             front.SetCollection(FEAT_OUTPUT_PAPER, paper);
             s.SetCollection(FEAT_FRONT_COVER, front);
             s.SetCollection(FEAT_BACK_COVER, Collection({}));
         },
         {{"FIRST_PAGE_IMAGED", "TRUE"},
          {"FIRST_PAGE_MEDIA_TYPE", "CardStock"},
          {"FIRST_PAGE_MEDIA_SIZE", "210 297"}},
         {},
         {"FIRSTLAST", "OID_ATT_LAST_PAGE_"}},
        {"accounting by user and account id",
         [](AttributeBytesIndexedList&) {},
         {{"ACCOUNTING_INFORMATION_AVP", "TLV_USERID,u17"}, {"ACCOUNTING_INFORMATION_AVP", "TLV_ACCTID,a42"}},
         {},
         {},
         [](GeneratorTestBed& bed, DEVMODEW&) {
             AttributeBytesIndexedList accounting;
             accounting.SetOptionValue(FEAT_ACCOUNTING_MODE, VAL_ACCOUNTING_USER_AND_ACCOUNT_ID);
             accounting.SetOptionValue(FEAT_ACCOUNTING_KIND, VAL_ACCOUNTING_KIND_ALL);
             AttributeBytesIndexedList device;
             device.SetCollection(FEAT_DEVICE_SETTINGS, accounting);
             bed.SetDeviceSettings(device);
             bed.Pdev().SetTextProperty(PDEVPROP_ACCOUNTING_USER_ID, CXString(u"u17"));
             bed.Pdev().SetTextProperty(PDEVPROP_ACCOUNTING_ACCOUNT_ID, CXString(u"a42"));
         }},
    };
    return cases;
}

// The lines of the job's header the printer reads, by whether they are the PJL header's.
std::string Describe(const printer::OidLines& lines)
{
    std::string text;
    for (const printer::OidAttribute& a : lines.attributes)
        text += std::string(a.form == printer::OidForm::Pjl ? "@PJL " : "%% ") + a.name + " = " + a.value + "\n";
    return text;
}

std::string Print(GeneratorTestBed& bed, Form form, const OidCase& c)
{
    bed.Install(ProductOf(form));
    auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
    {
        std::unique_ptr<XDevmode> reader = bed.Reader();
        bed.Accessor(*reader)->SetMsOptionFeatureValue(FEAT_MS_ORIENTATION, VAL_ORIENTATION_PORTRAIT);
    }
    if (c.prepare)
        c.prepare(bed, *devmode);
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    c.settings(settings);
    bed.SetSettings(settings);
    return bed.PlayDocument(1);
}

TEST(OidPjlComment, EveryAttributeInBothForms)
{
    for (const Form form : {Form::Comment, Form::Pjl}) {
        for (const OidCase& c : Cases()) {
            SCOPED_TRACE(std::string(form == Form::Pjl ? "PJL form: " : "comment form: ") + c.name);
            GeneratorTestBed bed;
            const std::string stream = Print(bed, form, c);
            const printer::OidLines lines = printer::ParseOidLines(stream);
            EXPECT_TRUE(lines.faults.empty()) << ::testing::PrintToString(lines.faults);
            for (const Attribute& expected : c.attributes) {
                const bool wanted = form == Form::Comment || !expected.commentOnly;
                bool found = false;
                for (const printer::OidAttribute& read : printer::OidAttributesNamed(lines, expected.name))
                    found = found || expected.value.empty() || read.value == expected.value;
                EXPECT_EQ(found, wanted) << expected.name << " " << expected.value << "\n" << Describe(lines);
            }
            const std::size_t setup = stream.find("%%BeginSetup");
            for (const std::string& code : c.code) {
                const std::size_t at = stream.find(code);
                EXPECT_NE(at, std::string::npos) << code;
                EXPECT_GT(at, setup) << code;
            }
            for (const std::string& text : c.absent)
                EXPECT_EQ(stream.find(text), std::string::npos) << text;

            // The job lines of the comment form are the PJL header's in the other; the PJL form's
            // lines stand in the PJL header, ahead of its language switch.
            const std::size_t languageSwitch = stream.find("@PJL ENTER LANGUAGE");
            for (const printer::OidAttribute& read : lines.attributes) {
                if (read.form == printer::OidForm::Pjl) {
                    EXPECT_EQ(form, Form::Pjl) << read.name;
                    EXPECT_LT(read.offset, languageSwitch) << read.name;
                } else if (form == Form::Pjl) {
                    EXPECT_TRUE(read.name == "COLOR_MODE" || read.name == "ACCOUNTING_INFORMATION") << read.name;
                }
            }
            EXPECT_PRINTS(stream, 1);
        }
    }
}

// No PostScript before the prolog: in the OID comment form the product's own colour-correction
// command goes only into the set-up.
TEST(OidPjlComment, NoFeatureBlockBeforeTheProlog)
{
    GeneratorTestBed bed;
    GeneratorTestBed::Product product = ProductOf(Form::Comment);
    product.commands =
        R"({"feature": "OUTPUT_COLOR_CORRECTION", "value": "COLOR_AUTOMATIC", "text": "/tst$colour true def\n"},
           {"feature": "OUTPUT_COLOR_CORRECTION", "text": "/tst$any true def\n"})";
    bed.Install(product);
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    settings.SetOptionValue(FEAT_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME);
    settings.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, VAL_COLOR_AUTOMATIC);
    bed.SetSettings(settings);
    const std::string stream = bed.PlayDocument(1);
    const std::size_t prolog = stream.find("%%EndProlog");
    EXPECT_GT(stream.find("%%BeginFeature:"), prolog);
    EXPECT_GT(stream.find("/tst$colour true def"), prolog);
    EXPECT_LT(stream.find("%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_AUTOMATIC;\r\n"), prolog);
    EXPECT_PRINTS(stream, 1);
}

// A monochrome device: the black-and-white line in either form, and the print mode's block closes
// userdict with "end".
TEST(OidPjlComment, MonochromeDeviceAndItsPrintMode)
{
    const struct {
        std::int32_t quality;
        const char* option;
        const char* mode;
    } qualities[] = {{VAL_PRINT_QUALITY_ENHANCED, "Enhanced", "X_Premium"},
                     {VAL_PRINT_QUALITY_STANDARD, "Standard", "X_Standard"},
                     {VAL_PRINT_QUALITY_FAST_COLOR, "Fast Color", "X_Draft"}};
    for (const Form form : {Form::Comment, Form::Pjl}) {
        for (const auto& q : qualities) {
            SCOPED_TRACE(q.option);
            GeneratorTestBed bed;
            GeneratorTestBed::Product product = ProductOf(form);
            product.color = "Monochrome";
            bed.Install(product);
            AttributeBytesIndexedList settings;
            settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
            settings.SetOptionValue(FEAT_PRINT_QUALITY, static_cast<tagValueEnum>(q.quality));
            bed.SetSettings(settings);
            const std::string stream = bed.PlayDocument(1);
            EXPECT_NE(stream.find(std::string("%%BeginFeature: *TVOutputMode  ") + q.option +
                                  "\n\tuserdict begin /X_PrintMode /" + q.mode + " def end\n"),
                      std::string::npos);
            const std::string line = "OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_BLACK_WHITE;\n";
            EXPECT_NE(stream.find(form == Form::Pjl ? "@PJL COMMENT " + line : "%%" + line), std::string::npos);
            EXPECT_EQ(stream.find("TVColorMode"), std::string::npos);
            EXPECT_PRINTS(stream, 1);
            const printer::RunResult run = printer::RunStream(stream);
            EXPECT_EQ(run.output.find("undefined"), std::string::npos) << run.output;
        }
    }
}

// A job the printer is to hold never goes out without the password line that holds it: it would
// print openly, or be kept for anybody.
TEST(OidPjlComment, HeldJobWithoutAUsablePasscodeFails)
{
    const struct {
        const char* name;
        std::int32_t jobType;
        const char16_t* passcode;  // null: none
        bool privateStored;
    } cases[] = {
        {"secure, no passcode", VAL_JOB_TYPE_SECURE, nullptr, false},
        {"secure, three characters", VAL_JOB_TYPE_SECURE, u"471", false},
        {"stored privately, no passcode", VAL_JOB_TYPE_STORED, nullptr, true},
    };
    for (const Form form : {Form::Comment, Form::Pjl}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            GeneratorTestBed bed;
            bed.Install(ProductOf(form));
            AttributeBytesIndexedList settings;
            settings.SetOptionValue(FEAT_JOB_TYPE, static_cast<tagValueEnum>(c.jobType));
            if (c.passcode != nullptr)
                settings.SetStringValue(FEAT_JOB_PASSCODE, CXString(c.passcode));
            if (c.privateStored)
                settings.SetCollection(FEAT_SAVED_JOB, SavedJob(VAL_SAVED_JOB_PRIVATE, u"kept"));
            bed.SetSettings(settings);
            EXPECT_ANY_THROW(bed.Generate(CXString(u"user")));
        }
    }

    // The printer's request for secure jobs makes every job one.
    GeneratorTestBed bed;
    bed.Install(ProductOf(Form::Comment));
    AttributeBytesIndexedList device;
    device.SetOptionValue(FEAT_SECURE_PRINT_REQUEST, VAL_SECURE_PRINT_REQUESTED);
    bed.SetDeviceSettings(device);
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    bed.SetSettings(settings);
    EXPECT_ANY_THROW(bed.Generate(CXString(u"user")));
}

// PM51 holds a secure job of the secure-print mode without passcode under four digits the driver
// draws, whatever the user entered.
TEST(OidPjlComment, GeneratedPasscodeOfPm51)
{
    std::set<std::string> sent;
    for (int run = 0; run < 8; ++run) {
        GeneratorTestBed bed;
        bed.Install(ProductOf(Form::Comment, "PM51"));
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE);
        settings.SetOptionValue(FEAT_SECURE_PRINT_MODE, VAL_SECURE_PRINT_WITHOUT_PASSCODE);
        if (run % 2 == 1)
            settings.SetStringValue(FEAT_JOB_PASSCODE, CXString(u"4711"));
        bed.SetSettings(settings);
        const std::string stream = bed.PlayDocument(1);
        const printer::OidLines lines = printer::ParseOidLines(stream);
        const std::vector<printer::OidAttribute> password = printer::OidAttributesNamed(lines, "JOB_PASSWORD");
        ASSERT_EQ(password.size(), 1u) << stream.substr(0, 600);
        // The scrambler undoes itself.
        const std::string digits = XorScramblePasscode(CXString::FromMultiByte(password[0].value, 0)).ToUtf8();
        ASSERT_EQ(digits.size(), 4u) << digits;
        EXPECT_GE(std::stoi(digits), 1000);
        EXPECT_LE(std::stoi(digits), 9999);
        sent.insert(digits);
        EXPECT_EQ(printer::OidAttributesNamed(lines, "JOB_TYPE").at(0).value, "OID_VAL_JOB_TYPE_SECURE_PRINT");
    }
    // Eight draws of 9000 numbers are not all the same one.
    EXPECT_GT(sent.size(), 1u);
}

// Names with line ends, quotes, escapes and attribute lines inside: each stays the value of its one
// line, and the printer reads the attributes the settings give, no more.
TEST(OidPjlComment, HostileNamesAddNoLineAndNoAttribute)
{
    const char16_t* names[] = {
        u"a\r\n%%OID_ATT_JOB_TYPE X;",
        u"b\"\n@PJL SET HOLD=OFF",
        u"c\x1b%-12345X@PJL EOJ",
        u"d\" %%OID_ATT_JOB_TYPE \"e",
        u"f\n@PJL COMMENT OID_ATT_X \"1\"",
        u"g\rh\ti\x7f\"\"",
    };
    for (const Form form : {Form::Comment, Form::Pjl}) {
        for (const char16_t* name : names) {
            SCOPED_TRACE(CXString(name).ToUtf8());
            GeneratorTestBed bed;
            bed.Install(ProductOf(form));
            AttributeBytesIndexedList settings;
            settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_STORED);
            settings.SetCollection(FEAT_SAVED_JOB, SavedJob(VAL_SAVED_JOB_PUBLIC, name));
            settings.SetStringValue(FEAT_USER_NAME_OVERRIDE, CXString(name));
            bed.SetSettings(settings);
            bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(name));
            bed.Pdev().SetTextProperty(PDEVPROP_JOB_OWNER_DOMAIN, CXString(name));
            const std::string stream = bed.PlayDocument(1);
            const printer::OidLines lines = printer::ParseOidLines(stream);
            EXPECT_TRUE(lines.faults.empty()) << ::testing::PrintToString(lines.faults);
            std::multiset<std::string> read;
            for (const printer::OidAttribute& a : lines.attributes)
                read.insert(a.name);
            std::multiset<std::string> expected = {"JOB_OWNER", "JOB_NAME", "SAVE_DISPOSITION", "SAVE_LOCATION",
                                                   "SAVE_NAME", "CONTENT_ORIENTATION"};
            if (form == Form::Comment)
                expected.insert("JOB_OWNER_DOMAIN");
            EXPECT_EQ(read, expected) << Describe(lines);
            for (const char* attribute : {"JOB_OWNER", "JOB_NAME", "SAVE_NAME"}) {
                const std::vector<printer::OidAttribute> named = printer::OidAttributesNamed(lines, attribute);
                ASSERT_EQ(named.size(), 1u) << attribute;
                EXPECT_EQ(named[0].value.find_first_of("\r\n\x1b\""), std::string::npos) << named[0].value;
            }
            EXPECT_PRINTS(stream, 1);
        }
    }
}

}  // namespace

namespace {

// The order the lines would have at the Adobe line: after the PJL header's language switch, where a
// printer reads the page description and no PJL. The PJL checker rejects it, so the PJL form keeps
// them in its header.
TEST(OidPjlComment, PjlLinesAfterTheLanguageSwitchAreNoPjl)
{
    GeneratorTestBed bed;
    bed.Install(ProductOf(Form::Pjl));
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    settings.SetCollection(FEAT_FRONT_COVER, Collection({}));
    bed.SetSettings(settings);
    const std::string stream = bed.PlayDocument(1);
    const std::string line = "@PJL COMMENT OID_ATT_FIRST_PAGE_IMAGED TRUE;\r\n";
    const std::size_t at = stream.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(at, stream.find("@PJL ENTER LANGUAGE"));
    EXPECT_TRUE(printer::PjlIsWellFormed(stream, printer::PjlDialect::LanguageSwitch));

    std::string atAdobe = stream;
    atAdobe.erase(at, line.size());
    atAdobe.insert(atAdobe.find("%!PS-Adobe"), line);
    EXPECT_FALSE(printer::PjlIsWellFormed(atAdobe, printer::PjlDialect::LanguageSwitch));
}

}  // namespace
