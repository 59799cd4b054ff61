// The generator's job values as Initialize gathers them from a job's settings, the PDEV and the
// product: names and their cuts, the job type a passcode forces, the PJL-comment form, the colour
// settings, copies and collation, the queue's N-up and duplex, the passcode's sources, the saved
// paper, and the tray and media resolution with its write-back into the job's settings.
#include "GeneratorTestBed.h"

#include "t2util/DataModelIds.h"
#include "t2util/PersistentAttributes.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <string>

using namespace DataModelIds;

namespace {

// Most tests name just an id and a family and take the defaults, a colour product off the foreign
// API. The two tests about those properties pass them explicitly.
GeneratorTestBed::Product MakeProduct(const char* id, int family, bool foreignApi = false, const char* color = "Color")
{
    GeneratorTestBed::Product product;
    product.id = id;
    product.family = family;
    product.foreignApi = foreignApi;
    product.color = color;
    return product;
}

// The job values of a generation over the settings.
InsertionCodeJobData Values(GeneratorTestBed& bed, const AttributeBytesIndexedList& settings,
                            ApplicationFeatureServices* services = nullptr)
{
    // The settings go into the bed before Generate, because the generation gathers its values from
    // what the bed holds. The callback copies the job data out by value, so the result stays
    // usable after the generator is gone. The user name is fixed to "user", which the names test
    // checks.
    bed.SetSettings(settings);
    InsertionCodeJobData values;
    bed.Generate(CXString(u"user"), services, [&](TPSInsertionCode& code) { values = code.GetJobData(); });
    return values;
}

// The text runs a to z and starts again, so character 27 is another 'a'. A shorter result is
// therefore the beginning of a longer one: Letters(32) equals the first 32 characters of
// Letters(40), which lets a test state the expected cut as a length.
std::u16string Letters(std::size_t count)
{
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char16_t>(u'a' + i % 26);
    return text;
}

// The item is wrapped twice, as one entry of an indexed collection inside the saved-job list,
// which callers then store under FEAT_SAVED_JOB. An empty passcode leaves the feature out
// altogether instead of storing an empty blob.
AttributeBytesIndexedList SavedJob(const std::u16string& name, const ByteBuffer& passcode = ByteBuffer())
{
    AttributeBytesIndexedList item;
    item.SetStringValue(FEAT_SAVED_JOB_NAME, CXString(name));
    if (!passcode.empty())
        item.SetDataBlobValue(FEAT_SAVED_JOB_PASSCODE, passcode);
    AttributeBytesIndexedList savedJob;
    savedJob.SetIndexedCollection(FEAT_SAVED_JOB_SETTINGS, {AttributeBytesValue::FromList(item)});
    return savedJob;
}

TEST(TPSInsertionCode, NamesComeFromTheirSourcesAndAreCut)
{
    // The lengths are counts of characters handed to Letters, first for the input and then for
    // what must be left of it.
    struct Case {
        const char* name;
        std::size_t jobName;
        std::size_t savedJobName;
        bool utf8;
        std::size_t expectedJobName;
        std::size_t expectedSavedJobName;
    };
    // Without UTF-8 the job name holds 32 characters and the saved job's name 40, so 33 and 41
    // come out as 32 and 40. With UTF-8 both are cut at 64: 40 and 60 pass whole, and 70 becomes
    // 64. The rows sit on both sides of the lower limits, so an off-by-one in either cut shows up.
    const Case cases[] = {
        {"31 and 39 characters stay", 31, 39, false, 31, 39},
        {"32 and 40 stay", 32, 40, false, 32, 40},
        {"33 and 41 are cut", 33, 41, false, 32, 40},
        {"a 40-character job name gives its first 32", 40, 45, false, 32, 40},
        {"UTF-8: 40 stays", 40, 60, true, 40, 60},
        {"UTF-8: 70 is cut at 64", 70, 70, true, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        // A family without the PJL job start, which would make the job name the saved job's.
        bed.Install(MakeProduct("PM82", VAL_CONTROLLER_FAMILY_LOX));
        AttributeBytesIndexedList settings;
        settings.SetStringValue(FEAT_JOB_NAME_OVERRIDE, CXString(Letters(c.jobName)));
        settings.SetCollection(FEAT_SAVED_JOB, SavedJob(Letters(c.savedJobName)));
        if (c.utf8)
            settings.SetOptionValue(FEAT_TEXT_ENCODING, VAL_STRING_ENCODING_UTF8);
        const InsertionCodeJobData values = Values(bed, settings);
        // Comparing the text and not just its length also proves that the cut keeps the beginning
        // of the name and drops the end.
        EXPECT_EQ(values.jobName.str(), Letters(c.expectedJobName));
        EXPECT_EQ(values.savedJobName.str(), Letters(c.expectedSavedJobName));
        // 65001 is the Windows code page number of UTF-8. A job that sets no text encoding has
        // code page 0.
        EXPECT_EQ(values.codePage, c.utf8 ? 65001u : 0u);
        EXPECT_EQ(values.userName, CXString(u"user"));
    }

    // The override first, then the document's name, then the job name setting.
    struct Source {
        const char* name;
        const char16_t* override_;
        const char16_t* document;
        const char16_t* setting;
        const char16_t* expected;
    };
    // Null and empty text are different inputs here. A null override or setting is never stored,
    // while an empty override is stored and must still give way to the document's name. The last
    // row checks that having no name at all gives empty text.
    const Source sources[] = {
        {"the override", u"override", u"document", u"setting", u"override"},
        {"an empty override: the document's name", u"", u"document", u"setting", u"document"},
        {"no override: the document's name", nullptr, u"document", u"setting", u"document"},
        {"no document name: the setting", nullptr, u"", u"setting", u"setting"},
        {"nothing: empty", nullptr, u"", nullptr, u""},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        GeneratorTestBed bed;
        bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_CORVALEN));
        AttributeBytesIndexedList settings;
        if (s.override_ != nullptr)
            settings.SetStringValue(FEAT_JOB_NAME_OVERRIDE, CXString(s.override_));
        if (s.setting != nullptr)
            settings.SetStringValue(FEAT_JOB_NAME, CXString(s.setting));
        // The document's name is set on the PDEV in each row, if need be as empty text, so "no
        // document name" here means an empty property.
        bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(s.document));
        EXPECT_EQ(Values(bed, settings).jobName, CXString(s.expected));
    }
}

TEST(TPSInsertionCode, APasscodeMakesTheJobSecure)
{
    // A jobType of VAL_UNSPECIFIED means that the row stores no job type at all, so its expected
    // value comes from the passcode alone.
    struct Case {
        const char* name;
        const char16_t* passcode;  // null: none
        std::int32_t jobType;
        std::int32_t expected;
    };
    // The rule under test is that a passcode with at least one character overrides whatever job
    // type was asked for, even none. An empty passcode counts as no passcode, so the proof job
    // stays a proof job.
    const Case cases[] = {
        {"a stored job with a passcode", u"1234", VAL_JOB_TYPE_STORED, VAL_JOB_TYPE_SECURE},
        {"a normal job with a passcode", u"9", VAL_JOB_TYPE_NORMAL, VAL_JOB_TYPE_SECURE},
        {"no job type, a passcode", u"1234", VAL_UNSPECIFIED, VAL_JOB_TYPE_SECURE},
        {"an empty passcode", u"", VAL_JOB_TYPE_PROOF, VAL_JOB_TYPE_PROOF},
        {"no passcode", nullptr, VAL_JOB_TYPE_STORED, VAL_JOB_TYPE_STORED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        // A family whose generator adds nothing: the virtual-colour-device generator refuses a held
        // job whose passcode is too short to hold it under.
        bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_LOX));
        AttributeBytesIndexedList settings;
        if (c.jobType != VAL_UNSPECIFIED)
            settings.SetOptionValue(FEAT_JOB_TYPE, static_cast<tagValueEnum>(c.jobType));
        if (c.passcode != nullptr)
            settings.SetStringValue(FEAT_JOB_PASSCODE, CXString(c.passcode));
        EXPECT_EQ(Values(bed, settings).jobType, c.expected);
    }
}

TEST(TPSInsertionCode, ThePjlCommentFormIsForFamily8431Only)
{
    struct Case {
        const char* name;
        const char* id;
        int family;
        bool foreignApi;
        bool commentForm;
    };
    // Two conditions must meet: the family is VAL_CONTROLLER_FAMILY_MO, and the product is either
    // PM18, PM20 or PM22 or runs on the foreign API. PM23 fails the second, and PM20 in the QUARNO
    // family fails the first. PM30 passes through the foreign API alone, which in turn does not
    // help PM84 in the CORVALEN family.
    const Case cases[] = {
        {"8431, PM20", "PM20", VAL_CONTROLLER_FAMILY_MO, false, true},
        {"8431, PM18", "PM18", VAL_CONTROLLER_FAMILY_MO, false, true},
        {"8431, PM22", "PM22", VAL_CONTROLLER_FAMILY_MO, false, true},
        {"8431, PM23", "PM23", VAL_CONTROLLER_FAMILY_MO, false, false},
        {"8431 on the foreign API", "PM30", VAL_CONTROLLER_FAMILY_MO, true, true},
        {"8430 with PM20", "PM20", VAL_CONTROLLER_FAMILY_QUARNO, false, false},
        {"8434 on the foreign API", "PM84", VAL_CONTROLLER_FAMILY_CORVALEN, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.Install(MakeProduct(c.id, c.family, c.foreignApi));
        // The settings are empty, so the comment form can depend on nothing but the installed
        // product. The checks after it confirm that the product's own properties arrive unchanged.
        const InsertionCodeJobData values = Values(bed, AttributeBytesIndexedList());
        EXPECT_EQ(values.pjlCommentForm, c.commentForm);
        EXPECT_EQ(values.foreignApi, c.foreignApi);
        EXPECT_EQ(values.controllerFamily, c.family);
        EXPECT_EQ(values.productId, CXString::FromAscii(c.id));
    }
}

TEST(TPSInsertionCode, ColourSettingsFollowTheDeviceAndTheDevmode)
{
    // devmodeColor and jobColor are what the DEVMODE and the job ask for, while expected holds
    // what the generator must settle on. Just the five fields filled by the expect lambda are
    // compared from it; the rest keep their defaults and are not looked at.
    struct Case {
        const char* name;
        const char* color;
        int devmodeColor;
        std::int32_t jobColor;
        std::int32_t correction;
        std::int32_t custom;
        InsertionCodeJobData expected;
    };
    const auto expect = [](bool device, int devmode, int job, int correction, bool custom) {
        InsertionCodeJobData values;
        values.colorDevice = device;
        values.devmodeColorMode = devmode;
        values.jobColorMode = job;
        values.colorCorrection = correction;
        values.customColorCorrection = custom;
        return values;
    };
    // Monochrome wins wherever it appears. In the second row the DEVMODE overrules a job that asks
    // for colour, and in the third the device overrules both. The colour correction is passed on
    // even then, so the monochrome device still reports VAL_COLOR_AUTOMATIC. VAL_COLOR_CUSTOM is a
    // pointer to another feature: the last row ends with VAL_COLOR_SWOP and the custom flag set.
    const Case cases[] = {
        {"a colour device printing colour", "Color", VAL_COLOR_MODE_COLOR, VAL_COLOR_MODE_COLOR, VAL_COLOR_SRGB_DISPLAY,
         VAL_UNSPECIFIED, expect(true, VAL_COLOR_MODE_COLOR, VAL_COLOR_MODE_COLOR, VAL_COLOR_SRGB_DISPLAY, false)},
        {"a colour device whose DEVMODE is monochrome", "Color", VAL_COLOR_MODE_MONOCHROME, VAL_COLOR_MODE_COLOR,
         VAL_UNSPECIFIED, VAL_UNSPECIFIED,
         expect(true, VAL_COLOR_MODE_MONOCHROME, VAL_COLOR_MODE_MONOCHROME, VAL_UNSPECIFIED, false)},
        {"a monochrome device", "Monochrome", VAL_COLOR_MODE_COLOR, VAL_COLOR_MODE_COLOR, VAL_COLOR_AUTOMATIC,
         VAL_UNSPECIFIED,
         expect(false, VAL_COLOR_MODE_MONOCHROME, VAL_COLOR_MODE_MONOCHROME, VAL_COLOR_AUTOMATIC, false)},
        {"a custom correction takes the custom feature's value", "Color", VAL_COLOR_MODE_COLOR, VAL_COLOR_MODE_COLOR,
         VAL_COLOR_CUSTOM, VAL_COLOR_SWOP,
         expect(true, VAL_COLOR_MODE_COLOR, VAL_COLOR_MODE_COLOR, VAL_COLOR_SWOP, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_CORVALEN, false, c.color));
        {
            // The inner block ends the reader's life before the generation starts. The DEVMODE's
            // colour mode has to be in place by then, since the generator reads it while gathering
            // its values.
            std::unique_ptr<XDevmode> reader = bed.Reader();
            bed.Accessor(*reader)->SetMsOptionFeatureValue(FEAT_MS_COLOR_MODE, c.devmodeColor);
        }
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_COLOR_MODE, static_cast<tagValueEnum>(c.jobColor));
        // The correction is stored even when it is VAL_UNSPECIFIED, whereas the custom correction
        // is left out in that case. The second row thus covers a correction that is present but
        // unspecified.
        settings.SetOptionValue(FEAT_OUTPUT_COLOR_CORRECTION, static_cast<tagValueEnum>(c.correction));
        if (c.custom != VAL_UNSPECIFIED)
            settings.SetOptionValue(FEAT_CUSTOM_COLOR_CORRECTION, static_cast<tagValueEnum>(c.custom));
        // One positive and one negative adjustment show that the sign survives. Contrast is
        // deliberately not set, and its expected 0 is the value of an adjustment the job does not
        // mention.
        settings.SetIntegerValue(FEAT_LIGHTNESS, 7);
        settings.SetIntegerValue(FEAT_YELLOW_BLUE, -3);
        const InsertionCodeJobData values = Values(bed, settings);
        EXPECT_EQ(values.colorDevice, c.expected.colorDevice);
        EXPECT_EQ(values.devmodeColorMode, c.expected.devmodeColorMode);
        EXPECT_EQ(values.jobColorMode, c.expected.jobColorMode);
        EXPECT_EQ(values.colorCorrection, c.expected.colorCorrection);
        EXPECT_EQ(values.customColorCorrection, c.expected.customColorCorrection);
        EXPECT_EQ(values.lightness, 7);
        EXPECT_EQ(values.yellowBlue, -3);
        EXPECT_EQ(values.contrast, 0);
    }
}

TEST(TPSInsertionCode, CopiesCollationAndStaplingFollowTheDriversCollation)
{
    GeneratorTestBed bed;
    bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_CORVALEN));
    std::unique_ptr<XDevmode> reader = bed.Reader();
    std::unique_ptr<MsFeatureManager> features = bed.Accessor(*reader);
    features->SetMsIntegerFeatureValue(FEAT_MS_COPIES, 4);
    features->SetMsOptionFeatureValue(FEAT_MS_COLLATION, VAL_COLLATED);
    // This generator is built directly on the bed's workflow, without a run of Generate, because
    // the methods tested take the PDEV and the features as arguments.
    TPSInsertionCode code(bed.Workflow().GetWorkflowPtr());
    XOemPdev& pdev = bed.Pdev();

    // Until the page sequence is in effect, the DEVMODE decides everything: 4 copies for the
    // printer, 4 for the job, collated.
    EXPECT_EQ(code.GetPrinterCopyCount(pdev, *features), 4);
    EXPECT_EQ(code.GetJobCopyCount(pdev, *features), 4);
    EXPECT_EQ(GetCollationValue(pdev, *features), VAL_COLLATED);

    PageSequenceState& sequence = pdev.GetPageSequenceState();
    // The sequence takes effect from three things together: driver collation support, more than
    // one copy and collation switched on. Its 3 copies differ from the DEVMODE's 4 on purpose, so
    // that the checks below can tell which source a count came from.
    sequence.SetCollationSupport(VAL_UNSPECIFIED, VAL_DRIVER_COLLATION_SUPPORTED, VAL_UNSPECIFIED);
    sequence.SetCopies(3);
    sequence.SetCollate(VAL_COLLATED);
    // An assertion that stops the test, since the counts below would mean nothing if the sequence
    // were not in effect.
    ASSERT_TRUE(sequence.IsInEffect());
    // Now the two counts part. The printer is told one uncollated copy, while the job's count is
    // the sequence's 3, although the DEVMODE still says 4 and collated.
    EXPECT_EQ(code.GetPrinterCopyCount(pdev, *features), 1);
    EXPECT_EQ(code.GetJobCopyCount(pdev, *features), 3);
    EXPECT_EQ(GetCollationValue(pdev, *features), VAL_UNCOLLATED);

    // The answer must be yes for a portrait staple, a landscape staple, an unspecified one and 0,
    // whatever the copy count. The casts give the list a single element type, which a braced list
    // in a range-based for needs.
    for (std::int32_t staple : {static_cast<int>(VAL_STAPLE_SINGLE_PORTRAIT),
                                static_cast<int>(VAL_STAPLE_DUAL_LANDSCAPE), static_cast<int>(VAL_UNSPECIFIED), 0}) {
        for (bool inEffect : {false, true}) {
            // Just the copy count changes between the passes. The collation support and
            // VAL_COLLATED set on the sequence above stay as they are.
            sequence.SetCopies(inEffect ? 3 : 1);
            EXPECT_TRUE(code.AllowsCollatedStaple(pdev, *features, staple)) << staple;
        }
    }
}

TEST(TPSInsertionCode, TheQueueTakesTheNupCountAndDuplexAndThePdevThePaper)
{
    struct Case {
        std::int32_t pagesPerSheet;
        std::int32_t nup;
    };
    // An unspecified pages-per-sheet value gives 1, the same as VAL_NUP_1, so the queue has a
    // usable count even when the job says nothing.
    for (const Case& c : {Case{VAL_NUP_2, 2}, Case{VAL_NUP_4, 4}, Case{VAL_NUP_6, 6}, Case{VAL_NUP_9, 9},
                          Case{VAL_NUP_16, 16}, Case{VAL_NUP_1, 1}, Case{VAL_UNSPECIFIED, 1}}) {
        SCOPED_TRACE(c.pagesPerSheet);
        GeneratorTestBed bed;
        bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_CORVALEN));
        {
            std::unique_ptr<XDevmode> reader = bed.Reader();
            // Simplex is set explicitly so that the check for no duplex does not depend on what
            // the bed's DEVMODE starts with.
            bed.Accessor(*reader)->SetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_SIMPLEX);
        }
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_PAGES_PER_SHEET, static_cast<tagValueEnum>(c.pagesPerSheet));
        // The returned values are not needed. The run is made for its effect on the queue, which
        // takes over the count and the sides.
        Values(bed, settings);
        EXPECT_EQ(bed.Queue().GetNupCount(), c.nup);
        EXPECT_FALSE(bed.Queue().IsDuplex());
    }

    // The beds of the loop are gone by now, each destroyed at the end of its pass, so this one is
    // again the only bed alive.
    GeneratorTestBed bed;
    bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_CORVALEN));
    {
        std::unique_ptr<XDevmode> reader = bed.Reader();
        std::unique_ptr<MsFeatureManager> features = bed.Accessor(*reader);
        features->SetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE);
    }
    Values(bed, AttributeBytesIndexedList());
    EXPECT_TRUE(bed.Queue().IsDuplex());

    // A fresh reader gives the paper as the DEVMODE has it after the generation. The PDEV's saved
    // paper must agree with it field by field.
    std::unique_ptr<XDevmode> reader = bed.Reader();
    std::unique_ptr<MsFeatureManager> features = bed.Accessor(*reader);
    const XOemPdev::LastPagePaper& paper = bed.Pdev().GetLastPagePaper();
    EXPECT_EQ(paper.paperSize, features->GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_SIZE));
    EXPECT_EQ(paper.paperLength, features->GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_LENGTH));
    EXPECT_EQ(paper.paperWidth, features->GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_WIDTH));
    // One of the two dmFields bits is enough to make the paper custom: a DEVMODE that gives just a
    // length counts as well as one that gives both.
    EXPECT_EQ(paper.customSize, (reader->GetDevmode()->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0);
}

TEST(TPSInsertionCode, ThePasscodeComesFromItsSourcesInOrder)
{
    // savedJob is plain char text because the saved job keeps its passcode as bytes, while the
    // other three sources are strings. Null means that the source is not set at all.
    struct Case {
        const char* name;
        const char16_t* jobPasscode;
        const char16_t* property;
        const char16_t* pin;
        const char* savedJob;
        std::int32_t jobType;
        const char16_t* expected;
    };
    // Each row drops the sources ahead of the one it tests and keeps the later ones filled, so a
    // wrong order would return a different number. The job type decides the last step: a secure
    // job answers its PIN 3333 even though the saved job has 4444, and a stored job answers 4444
    // even though a PIN is there.
    const Case cases[] = {
        {"the job's passcode first", u"1111", u"2222", u"3333", "4444", VAL_JOB_TYPE_NORMAL, u"1111"},
        {"then the PDEV's", nullptr, u"2222", u"3333", "4444", VAL_JOB_TYPE_NORMAL, u"2222"},
        {"a secure job: then its PIN", nullptr, nullptr, u"3333", "4444", VAL_JOB_TYPE_SECURE, u"3333"},
        {"any other job: then the saved job's bytes", nullptr, nullptr, u"3333", "4444", VAL_JOB_TYPE_STORED, u"4444"},
        {"nothing", nullptr, nullptr, nullptr, "", VAL_JOB_TYPE_STORED, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_CORVALEN));
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_JOB_TYPE, static_cast<tagValueEnum>(c.jobType));
        if (c.jobPasscode != nullptr)
            settings.SetStringValue(FEAT_JOB_PASSCODE, CXString(c.jobPasscode));
        if (c.pin != nullptr)
            settings.SetStringValue(FEAT_SECURE_PRINT_PIN, CXString(c.pin));
        // An empty text gives an empty buffer, for which SavedJob stores no passcode. That is how
        // the last row ends up without any source.
        ByteBuffer saved;
        saved.appendAscii(c.savedJob);
        settings.SetCollection(FEAT_SAVED_JOB, SavedJob(u"saved", saved));
        if (c.property != nullptr)
            bed.Pdev().SetTextProperty(PDEVPROP_JOB_PASSCODE, CXString(c.property));
        bed.SetSettings(settings);
        CXString passcode;
        bool answer = false;
        // The passcode is asked for inside the callback, while the generator is alive and has the
        // settings and the PDEV of this run. The values helper cannot be used here because it
        // hands out just the job data.
        bed.Generate(CXString(), nullptr, [&](TPSInsertionCode& code) {
            std::unique_ptr<XDevmode> reader = bed.Reader();
            answer = code.GetJobPasscode(bed.Pdev(), *reader, passcode);
        });
        EXPECT_EQ(passcode, CXString(c.expected));
        // The return value must say the same as the text: true with a passcode, false when it is
        // empty.
        EXPECT_EQ(answer, !passcode.IsEmpty());
    }
}

// Builds a registry value as the printer's stored data would hold it, four bytes with the lowest
// first. 12000 is 0x2EE0 and becomes E0 2E 00 00.
platform::PrinterDataValue Dword(const std::u16string& name, int value)
{
    platform::PrinterDataValue data;
    data.name = name;
    data.type = REG_DWORD;
    // The conversion to an unsigned type comes before the shifts, so a negative value is cut into
    // its four bytes in a well-defined way.
    const auto v = static_cast<DWORD>(value);
    data.data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                 static_cast<BYTE>(v >> 24)};
    return data;
}

// The tray and media resolution: a bin of the DEVMODE, trays with and without a configured media
// type, the workflow library's configured values, and what is written back.
class TrayMediaTest : public ::testing::Test {
protected:
    // The value lies in the range from 256 up that Windows leaves to drivers for their own bins,
    // so it has no meaning until the services map it to a tray.
    static constexpr int kBin = 260;

    // A printer whose workflow library answers the configured values given; the DEVMODE's bin is
    // kBin, which the services map to tray 2 (15 to the automatic tray).
    void Start(const std::vector<platform::PrinterDataValue>& configured = {},
               int family = VAL_CONTROLLER_FAMILY_CORVALEN)
    {
        // One bed at a time: each owns the process's state folder while it lives.
        services_.reset();
        bed_.reset();
        // The old bed has to be reset first. Assigning the new one straight away would build it
        // while the old one still held the state folder, because make_unique runs before the
        // assignment releases anything.
        bed_ = std::make_unique<GeneratorTestBed>();
        bed_->Install(MakeProduct("PM84", family), configured);
        services_ = bed_->MakeTrayServices();
        services_->trayOfBin[kBin] = VAL_TRAY_2;
        services_->trayOfBin[15] = VAL_TRAY_AUTO_SELECT;
        SetBin(kBin);
    }
    // Call this after Start, which replaces the bed and puts kBin back into the new one. Tests
    // that need the automatic tray follow Start with SetBin(15).
    void SetBin(int bin)
    {
        std::unique_ptr<XDevmode> reader = bed_->Reader();
        bed_->Accessor(*reader)->SetMsIntegerFeatureValue(FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, bin);
    }
    // Each call opens its own reader, so it sees a bin that the generation has written back.
    int Bin()
    {
        std::unique_ptr<XDevmode> reader = bed_->Reader();
        return bed_->Accessor(*reader)->GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE);
    }

    // The two values live in different places. The type sits in the media collection inside the
    // output paper, the colour in the media collection at the top level. The resolution adds its
    // tray to the second one, which is why the tests read the tray through StoredMedia.
    static AttributeBytesIndexedList Media(std::int32_t mediaType, std::int32_t color)
    {
        AttributeBytesIndexedList media;
        media.SetOptionValue(FEAT_MEDIA_TYPE, static_cast<tagValueEnum>(mediaType));
        AttributeBytesIndexedList output;
        output.SetCollection(FEAT_MEDIA, media);
        AttributeBytesIndexedList top;
        top.SetOptionValue(FEAT_MEDIA_COLOR, static_cast<tagValueEnum>(color));
        AttributeBytesIndexedList settings;
        settings.SetCollection(FEAT_OUTPUT_PAPER, output);
        settings.SetCollection(FEAT_MEDIA, top);
        return settings;
    }

    // This always passes the tray services. A test for a job without them calls Values directly
    // with null.
    InsertionCodeJobData Resolve(const AttributeBytesIndexedList& settings)
    {
        return Values(*bed_, settings, services_.get());
    }

    // Reads the type back from the settings the bed holds after the run and not from the job data,
    // so a value that was resolved but never written back is noticed.
    std::int32_t StoredMediaType()
    {
        AttributeBytesIndexedList output;
        AttributeBytesIndexedList media;
        bed_->ReadSettings().GetCollection(FEAT_OUTPUT_PAPER, output);
        output.GetCollection(FEAT_MEDIA, media);
        return media.GetOptionValue(FEAT_MEDIA_TYPE);
    }
    AttributeBytesIndexedList StoredMedia()
    {
        AttributeBytesIndexedList media;
        bed_->ReadSettings().GetCollection(FEAT_MEDIA, media);
        return media;
    }

    // Members are destroyed in reverse order, so the services go before the bed that made them,
    // the same order that Start follows.
    std::unique_ptr<GeneratorTestBed> bed_;
    std::unique_ptr<GeneratorTestBed::TrayServices> services_;
};

TEST_F(TrayMediaTest, ATrayWithoutConfiguredTypeTakesTheConfiguredValues)
{
    // jobType and jobColor here are media type and media colour as the job's settings give them,
    // not the kind of job. The configured pair is what the workflow library answers.
    struct Case {
        const char* name;
        int family;
        std::int32_t jobType;
        std::int32_t jobColor;
        int configuredType;
        int configuredColor;
        std::int32_t expectedType;
        std::int32_t expectedColor;
    };
    // The library's answer replaces a value that the job states definitely. A job value that is
    // unspecified or "any" stays, even with labels and red configured, and type and colour are
    // decided independently of each other. Compare the fax test below, where an unspecified colour
    // does not keep the type from being replaced.
    const Case cases[] = {
        {"the configured type and colour replace the job's", VAL_CONTROLLER_FAMILY_CORVALEN, VAL_MEDIA_TYPE_PLAIN,
         VAL_MEDIA_COLOR_WHITE, VAL_MEDIA_TYPE_TRANSPARENCY, VAL_MEDIA_COLOR_BLUE, VAL_MEDIA_TYPE_TRANSPARENCY,
         VAL_MEDIA_COLOR_BLUE},
        {"an unknown type answer counts as unspecified", VAL_CONTROLLER_FAMILY_CORVALEN, VAL_MEDIA_TYPE_PLAIN,
         VAL_MEDIA_COLOR_WHITE, 11220, VAL_MEDIA_COLOR_WHITE, VAL_UNSPECIFIED, VAL_MEDIA_COLOR_WHITE},
        // Kept as the printers expect it: the colour becomes the media type's System-Default value.
        {"an unknown colour answer becomes 6810", VAL_CONTROLLER_FAMILY_CORVALEN, VAL_MEDIA_TYPE_PLAIN,
         VAL_MEDIA_COLOR_WHITE, VAL_MEDIA_TYPE_PLAIN, 11300, VAL_MEDIA_TYPE_PLAIN, VAL_MEDIA_TYPE_SYSTEM_DEFAULT},
        {"a job type of 6884 and an unspecified colour stay", VAL_CONTROLLER_FAMILY_CORVALEN, VAL_MEDIA_TYPE_ANY,
         VAL_UNSPECIFIED, VAL_MEDIA_TYPE_LABELS, VAL_MEDIA_COLOR_RED, VAL_MEDIA_TYPE_ANY, VAL_UNSPECIFIED},
        {"an unspecified type and a colour of 6776 stay", VAL_CONTROLLER_FAMILY_CORVALEN, VAL_UNSPECIFIED,
         VAL_MEDIA_COLOR_ANY, VAL_MEDIA_TYPE_LABELS, VAL_MEDIA_COLOR_RED, VAL_UNSPECIFIED, VAL_MEDIA_COLOR_ANY},
        {"family 8430 asks for no configured value", VAL_CONTROLLER_FAMILY_QUARNO, VAL_MEDIA_TYPE_PLAIN,
         VAL_MEDIA_COLOR_WHITE, VAL_MEDIA_TYPE_LABELS, VAL_MEDIA_COLOR_RED, VAL_MEDIA_TYPE_PLAIN,
         VAL_MEDIA_COLOR_WHITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Configured values are installed together with the product, so each row needs a new bed.
        // No media type is given to tray 2 in the services, which is what sends the resolution to
        // the library's type and colour.
        Start({Dword(u"WorkflowConfiguredMediaType", c.configuredType),
               Dword(u"WorkflowConfiguredMediaColor", c.configuredColor)},
              c.family);
        const InsertionCodeJobData values = Resolve(Media(c.jobType, c.jobColor));
        EXPECT_EQ(values.tray, VAL_TRAY_2);
        EXPECT_EQ(values.mediaType, c.expectedType);
        EXPECT_EQ(values.mediaColor, c.expectedColor);
        EXPECT_FALSE(values.trayHasConfiguredMediaType);
        EXPECT_EQ(StoredMediaType(), c.expectedType) << "written back into the job's settings";
        EXPECT_EQ(StoredMedia().GetOptionValue(FEAT_MEDIA_COLOR), c.expectedColor);
        // The PDEV's page rotation state is a third place that has to agree, next to the job data
        // and the stored settings.
        EXPECT_EQ(bed_->Pdev().GetPageRotationState().mediaType, c.expectedType);
        EXPECT_EQ(bed_->Pdev().GetPageRotationState().tray, VAL_TRAY_2);
        EXPECT_EQ(Bin(), kBin) << "the tray did not change";
    }
}

TEST_F(TrayMediaTest, ATrayWithAConfiguredTypeSetsTheTypeAndTheConfiguredTray)
{
    Start({Dword(u"WorkflowConfiguredTray", VAL_TRAY_3)});
    // The trace is: bin 260 means tray 2, tray 2 has labels configured, so labels replace the
    // job's plain type. The library's configured tray then replaces tray 2 by tray 3, whose bin
    // 258 goes into the DEVMODE.
    services_->mediaTypeOfTray[VAL_TRAY_2] = VAL_MEDIA_TYPE_LABELS;
    services_->binOfTray[VAL_TRAY_3] = 258;
    const InsertionCodeJobData values = Resolve(Media(VAL_MEDIA_TYPE_PLAIN, VAL_MEDIA_COLOR_WHITE));
    EXPECT_TRUE(values.trayHasConfiguredMediaType);
    EXPECT_EQ(values.mediaType, VAL_MEDIA_TYPE_LABELS);
    EXPECT_EQ(values.tray, VAL_TRAY_3);
    // The library has no colour configured in this test, and the job's white is kept.
    EXPECT_EQ(values.mediaColor, VAL_MEDIA_COLOR_WHITE);
    EXPECT_EQ(StoredMediaType(), VAL_MEDIA_TYPE_LABELS);
    // Media stores no tray, so finding one here proves that the resolution added it.
    EXPECT_EQ(StoredMedia().GetOptionValue(FEAT_INPUT_TRAY), VAL_TRAY_3);
    EXPECT_EQ(Bin(), 258);
}

TEST_F(TrayMediaTest, AConfiguredTrayOfNoneOrUnknownIsAutomaticWithTheAutomaticBin)
{
    // Unspecified and two values that are no known tray must all end the same way, as the
    // automatic tray.
    for (int answer : {static_cast<int>(VAL_UNSPECIFIED), 11220, 12000}) {
        SCOPED_TRACE(answer);
        Start({Dword(u"WorkflowConfiguredTray", answer)});
        // Tray 2 needs a configured type here, since that is the case in which the configured tray
        // is used. The job already asks for labels, so the type does not change and the tray is
        // what is tested.
        services_->mediaTypeOfTray[VAL_TRAY_2] = VAL_MEDIA_TYPE_LABELS;
        const InsertionCodeJobData values = Resolve(Media(VAL_MEDIA_TYPE_LABELS, VAL_UNSPECIFIED));
        EXPECT_EQ(values.tray, VAL_TRAY_AUTO_SELECT);
        EXPECT_EQ(StoredMedia().GetOptionValue(FEAT_INPUT_TRAY), VAL_TRAY_AUTO_SELECT);
        // A tray without a Windows bin of its own is written as the automatic bin, never as 0.
        EXPECT_EQ(Bin(), MsDevmodeValueMapper::kBinAutoSelect);
    }
}

TEST_F(TrayMediaTest, AnAutomaticTrayAndAJobWithoutServicesChangeNothing)
{
    Start({Dword(u"WorkflowConfiguredMediaType", VAL_MEDIA_TYPE_LABELS)});
    SetBin(15);
    // Both sources offer labels, the library and the services, and the automatic tray must ignore
    // both and leave the job's plain type alone.
    services_->mediaTypeOfTray[VAL_TRAY_AUTO_SELECT] = VAL_MEDIA_TYPE_LABELS;
    InsertionCodeJobData values = Resolve(Media(VAL_MEDIA_TYPE_PLAIN, VAL_MEDIA_COLOR_WHITE));
    EXPECT_EQ(values.tray, VAL_TRAY_AUTO_SELECT);
    EXPECT_EQ(values.mediaType, VAL_MEDIA_TYPE_PLAIN);

    // Back on bin 260, services would give tray 2 and the library's labels would replace the type.
    // With null passed for the services the job's own type and colour have to come through.
    SetBin(kBin);
    values = Values(*bed_, Media(VAL_MEDIA_TYPE_PLAIN, VAL_MEDIA_COLOR_WHITE), nullptr);
    EXPECT_EQ(values.mediaType, VAL_MEDIA_TYPE_PLAIN);
    EXPECT_EQ(values.mediaColor, VAL_MEDIA_COLOR_WHITE);
}

TEST_F(TrayMediaTest, AnEnvelopeLosesItsTypeWhenThePaperChangesAfterPageOne)
{
    struct Case {
        const char* name;
        std::int32_t page;
        bool paperChanged;
        int configuredType;
        std::int32_t expected;
    };
    // The envelope type is dropped when the page is later than the first and the paper differs
    // from the saved one; either condition alone keeps it. The configured type takes its place,
    // but an unspecified or "any" answer leaves the type unspecified.
    const Case cases[] = {
        {"page 2, the same paper", 2, false, VAL_MEDIA_TYPE_PLAIN, VAL_MEDIA_TYPE_ENVELOPE},
        {"page 2, another paper: the configured type", 2, true, VAL_MEDIA_TYPE_PLAIN, VAL_MEDIA_TYPE_PLAIN},
        {"page 2, another paper, no configured type", 2, true, VAL_UNSPECIFIED, VAL_UNSPECIFIED},
        {"page 2, another paper, configured 6884", 2, true, VAL_MEDIA_TYPE_ANY, VAL_UNSPECIFIED},
        {"page 1, another paper", 1, true, VAL_MEDIA_TYPE_PLAIN, VAL_MEDIA_TYPE_ENVELOPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({Dword(u"WorkflowConfiguredMediaType", c.configuredType)});
        // The tray is automatic: only the paper check can change the type.
        SetBin(15);
        {
            std::unique_ptr<XDevmode> reader = bed_->Reader();
            std::unique_ptr<MsFeatureManager> features = bed_->Accessor(*reader);
            // The saved paper has to be written before Resolve, because a generation stores its
            // own paper in the same place.
            XOemPdev::LastPagePaper& saved = bed_->Pdev().GetLastPagePaper();
            saved.customSize = false;
            // The DEVMODE's paper is left alone. Moving the saved size by one is enough to make
            // the two differ.
            saved.paperSize =
                features->GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_SIZE) + (c.paperChanged ? 1 : 0);
        }
        bed_->Pdev().SetPageCount(c.page);
        const InsertionCodeJobData values = Resolve(Media(VAL_MEDIA_TYPE_ENVELOPE, VAL_UNSPECIFIED));
        EXPECT_EQ(values.mediaType, c.expected);
        EXPECT_EQ(StoredMediaType(), c.expected);
    }
}

TEST_F(TrayMediaTest, SettingsThatWouldOutgrowTheDevmodeAreChangedForTheGenerationOnly)
{
    Start({Dword(u"WorkflowConfiguredTray", VAL_TRAY_3)});
    // The configured type equals the type the job already has, so the tray is the one thing the
    // resolution adds to the settings.
    services_->mediaTypeOfTray[VAL_TRAY_2] = VAL_MEDIA_TYPE_LABELS;
    // A message long enough that the stored settings lie just under their limit of 5400 bytes, and
    // the settings with the tray the resolution adds just over it.
    const auto size = [](const AttributeBytesIndexedList& list) {
        PersistentAttributes attributes;
        attributes.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), list);
        return attributes.GetPersistentAttributesState().size();
    };
    AttributeBytesIndexedList settings = Media(VAL_MEDIA_TYPE_LABELS, VAL_MEDIA_COLOR_WHITE);
    std::u16string message;
    // Each pass measures a copy with the tray already added and lengthens the message while that
    // copy still fits. The loop ends with the first message for which the copy exceeds 5400 bytes;
    // the settings themselves never receive the tray.
    while (true) {
        AttributeBytesIndexedList changed = settings;
        AttributeBytesIndexedList media;
        changed.GetCollection(FEAT_MEDIA, media);
        media.SetOptionValue(FEAT_INPUT_TRAY, VAL_TRAY_3);
        changed.SetCollection(FEAT_MEDIA, media);
        if (size(changed) > 5400)
            break;
        message += u'm';
        settings.SetStringValue(FEAT_MESSAGE, CXString(message));
    }
    // Checks the other half of the setup: without the tray the settings must still fit, or storing
    // them would fail before the resolution is reached.
    ASSERT_LE(size(settings), 5400u);
    const InsertionCodeJobData values = Resolve(settings);
    EXPECT_EQ(values.tray, VAL_TRAY_3) << "the generation goes on with the resolved tray";
    // The write-back is all or nothing: no tray is stored, and the message that takes up the room
    // is still there at its full length.
    EXPECT_FALSE(StoredMedia().Contains(FEAT_INPUT_TRAY)) << "the DEVMODE keeps what it had";
    EXPECT_EQ(bed_->ReadSettings().GetStringValue(FEAT_MESSAGE).GetLength(), message.size());
}

TEST_F(TrayMediaTest, AFaxJobTakesItsTrayFromItsSettings)
{
    Start({Dword(u"WorkflowConfiguredMediaType", VAL_MEDIA_TYPE_TRANSPARENCY)});
    AttributeBytesIndexedList settings = Media(VAL_MEDIA_TYPE_PLAIN, VAL_UNSPECIFIED);
    // The tray is added to the media list that Media built, and the list is then put back, so the
    // rest of its content is kept.
    AttributeBytesIndexedList media;
    settings.GetCollection(FEAT_MEDIA, media);
    media.SetOptionValue(FEAT_INPUT_TRAY, VAL_TRAY_4);
    settings.SetCollection(FEAT_MEDIA, media);
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX);
    const InsertionCodeJobData values = Resolve(settings);
    // The DEVMODE's bin is still kBin, which would mean tray 2. For a fax job the tray 4 of the
    // settings wins, and since it has no configured type, the library's transparency replaces the
    // plain type as for any other such tray.
    EXPECT_EQ(values.tray, VAL_TRAY_4);
    EXPECT_EQ(values.mediaType, VAL_MEDIA_TYPE_TRANSPARENCY);
}

}  // namespace
