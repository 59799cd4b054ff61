// The code the family generators share: the media type's MediaClass blocks (the table, the two
// rows that vary, the product's command, the unspecified comment), the colour intents and
// adjustments, the driver-information comments with the tray mapping, the page rotation and the
// marker blocks; the PostScript of each run by Ghostscript in the core's feature blocks.
#include "GeneratorTestBed.h"
#include "PsProcResources.h"

#include "renps/insertion/PjlValue.h"

#include "capabilities/CapabilityRecords.h"

#include "printer/Expect.h"
#include "printer/Printer.h"
#include "t2util/Diagnostics.h"
#include "t2util/Dimension.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

struct Record {
    std::int32_t featureId;
    std::int32_t section;
    std::int32_t repeatType;
    std::string text;
};

class SharedCode : public ::testing::Test {
protected:
    void Start(const char* color = "Color", const std::string& commands = "", int family = VAL_CONTROLLER_FAMILY_FERNEL)
    {
        GeneratorTestBed::Product product;
        product.id = "PM56";
        product.family = family;
        product.color = color;
        product.commands = commands;
        bed_.reset();
        bed_ = std::make_unique<GeneratorTestBed>();
        bed_->Install(product);
    }

    // What the call queues in a queue of its own, after the generation's set-up from the settings.
    std::vector<Record> Queued(
        const AttributeBytesIndexedList& settings,
        const std::function<void(TPSInsertionCode&, XDevmode&, MsFeatureManager&, InsertionQueue&)>& call,
        ApplicationFeatureServices* services = nullptr)
    {
        bed_->SetSettings(settings);
        std::vector<Record> records;
        bed_->Generate(CXString(u"user"), services, [&](TPSInsertionCode& code) {
            std::unique_ptr<XDevmode> reader = bed_->Reader();
            std::unique_ptr<MsFeatureManager> features = bed_->Accessor(*reader, services);
            InsertionQueue queue;
            queue.BeginGeneration();
            call(code, *reader, *features, queue);
            queue.EndGeneration();
            for (const PdlInsertion& r : queue.GetInsertions())
                records.push_back({r.featureId, r.section, r.repeatType,
                                   std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size())});
        });
        return records;
    }

    std::vector<Record> Media(std::int32_t value, bool* made = nullptr)
    {
        return Queued({}, [&](TPSInsertionCode& code, XDevmode&, MsFeatureManager&, InsertionQueue& queue) {
            PdlInsertion record;
            const bool answer = code.AddMediaTypeCode(record, queue, value);
            if (made != nullptr)
                *made = answer;
        });
    }

    std::unique_ptr<GeneratorTestBed> bed_;
};

std::string Block(const std::string& feature, const std::string& option, const std::string& code)
{
    return "\nfeaturebegin{\n%%BeginFeature: *" + feature + " " + option + "\n\t" + code +
           "\n%%EndFeature\n}featurecleanup\n";
}

std::string Texts(const std::vector<Record>& records)
{
    std::string all;
    for (const Record& r : records)
        all += r.text;
    return all;
}

TEST_F(SharedCode, MediaTypeBlocks)
{
    struct Case {
        const char* name;
        const char* color;
        std::int32_t value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"plain", "Color", VAL_MEDIA_TYPE_PLAIN,
         Block("MediaType", "Plain", "1 dict dup /MediaClass(stationary) put setpagedevice")},
        {"envelope feeds by hand", "Color", VAL_MEDIA_TYPE_ENVELOPE,
         Block("MediaType", "Envelope", "2 dict dup /ManualFeed true put dup /MediaClass(envelope) put setpagedevice")},
        {"bond on a colour device", "Color", VAL_MEDIA_TYPE_BOND,
         Block("MediaType", "Bond", "1 dict dup /MediaClass(fine) put setpagedevice")},
        {"bond on a monochrome device", "Monochrome", VAL_MEDIA_TYPE_BOND,
         Block("MediaType", "Bond", "1 dict dup /MediaClass(fine thick2) put setpagedevice")},
        {"6863 and 10153 are one block (1)", "Color", VAL_MEDIA_TYPE_CARDSTOCK_SIDE_2,
         Block("MediaType", "HeavyweightReloaded",
               "2 dict dup /ManualFeed true put dup /MediaClass(thick1 side2) put setpagedevice")},
        {"6863 and 10153 are one block (2)", "Color", VAL_MEDIA_TYPE_HEAVYWEIGHT_RELOADED,
         Block("MediaType", "HeavyweightReloaded",
               "2 dict dup /ManualFeed true put dup /MediaClass(thick1 side2) put setpagedevice")},
        {"6807 and 6814 are one block", "Color", VAL_MEDIA_TYPE_CARDSTOCK,
         Block("MediaType", "Heavyweight", "1 dict dup /MediaClass(thick1) put setpagedevice")},
        {"6860 takes 6820's class", "Color", VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS,
         Block("MediaType", "ExtraHeavyweightGloss", "1 dict dup /MediaClass(coating2) put setpagedevice")},
        {"6861 takes 6859's class", "Color", VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS_RELOADED,
         Block("MediaType", "ExtraHeavyweightGlossReloaded",
               "2 dict dup /ManualFeed true put dup /MediaClass(coating2 side2) put setpagedevice")},
        {"the spacing of a row is kept", "Color", VAL_MEDIA_TYPE_PLAIN_RELOADED,
         Block("MediaType", "PlainReloaded", "1 dict dup/MediaClass(used) put setpagedevice")},
        {"a user media type: its data-model text", "Color", VAL_MEDIA_TYPE_USER_FIRST,
         Block("MediaType", "USER_FIRST", "1 dict dup /MediaClass(USER_FIRST) put setpagedevice")},
        {"unspecified: one comment line", "Color", VAL_UNSPECIFIED,
         "%%BeginFeature: *MediaType Unspecified - No command generated %%EndFeature\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.color);
        bool made = false;
        const std::vector<Record> records = Media(c.value, &made);
        EXPECT_TRUE(made);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].text, c.text);
        EXPECT_EQ(records[0].featureId, FEAT_MEDIA_TYPE);
        EXPECT_EQ(records[0].section, FeatureCodePoint);
        EXPECT_EQ(records[0].repeatType, REPEAT_ONCE_PER_CHANGE);
    }

    // Values without a row, and a user media type the data model has no text for, queue nothing.
    Start();
    // 10700 lies among the user media types, which the example data model names only at their ends.
    for (const std::int32_t value : std::initializer_list<std::int32_t>{
             VAL_MEDIA_TYPE_TABS, VAL_MEDIA_TYPE_SYSTEM_DEFAULT, VAL_MEDIA_TYPE_ROUGH, 10700}) {
        SCOPED_TRACE(value);
        bool made = true;
        EXPECT_TRUE(Media(value, &made).empty());
        EXPECT_FALSE(made);
    }
}

TEST_F(SharedCode, TheProductsMediaCommandWinsUnwrapped)
{
    Start("Color",
          R"({"feature": "MEDIA_TYPE", "value": "MEDIA_TYPE_PLAIN", "text": "<</MediaType (Plain)>> setpagedevice"})");
    const std::vector<Record> plain = Media(VAL_MEDIA_TYPE_PLAIN);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].text, "<</MediaType (Plain)>> setpagedevice");
    // Other values still come from the table.
    EXPECT_EQ(Texts(Media(VAL_MEDIA_TYPE_LABELS)),
              Block("MediaType", "Labels", "1 dict dup /MediaClass(label) put setpagedevice"));
}

TEST_F(SharedCode, EveryMediaBlockRunsInGhostscript)
{
    Start();
    std::string setup;
    int blocks = 0;
    for (std::int32_t value = 6800; value <= 10401; ++value) {
        if (value == VAL_MEDIA_TYPE_USER_FIRST)
            value = VAL_MEDIA_TYPE_USER_LAST + 1;
        const std::vector<Record> records = Media(value);
        if (records.empty() || records[0].text.find("featurebegin") == std::string::npos)
            continue;
        setup += records[0].text;
        ++blocks;
    }
    EXPECT_EQ(blocks, 59) << "the values of the MediaClass table's 58 rows";
    const printer::RunResult run = printer::RunStream(JobAround(setup));
    EXPECT_TRUE(run.Clean() && run.pages == 1) << run.Describe();
    EXPECT_EQ(run.output, "");
}

TEST_F(SharedCode, ColourIntents)
{
    struct Case {
        const char* name;
        int kind;
        std::vector<std::pair<std::int32_t, std::int32_t>> settings;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"CIE: the embedded profiles first, then the graphics intent",
         3,
         {{FEAT_CIE_APPLY_EMBEDDED_PROFILES, VAL_CIE_PROFILES_NEVER}, {FEAT_CIE_SOURCE, VAL_COLOR_CIE_COLORIMETRIC}},
         Block("CIEApplyEmbeddedProfiles", "Never",
               " userdict /talvo$automaticCIE1Limit 1e30 put\n userdict /talvo$automaticCIE3Limit 1e30 put\n"
               " userdict /talvo$automaticCIE4Limit 1e30 put") +
             Block("CIEColorText", "Colorimetric", "talvo$CIEGraphicsTransform /Intent /CIE-Colorimetric put")},
        {"CMYK has no sRGB row", 1, {{FEAT_CMYK_SOURCE, VAL_COLOR_SRGB}}, ""},
        {"CMYK, None for graphics, SWOP for images",
         1,
         {{FEAT_CMYK_SOURCE, VAL_COLOR_NONE}, {FEAT_CMYK_IMAGES_SOURCE, VAL_COLOR_SWOP}},
         Block("InkParityText", "None", "talvo$CMYKGraphicsTransform /Intent /None put") +
             Block("InkParityImages", "SWOP-Press", "talvo$CMYKImagesTransform /Intent /SWOP-Coated put")},
        {"monochrome graphics take the grey names",
         0,
         {{FEAT_RGB_SOURCE, VAL_COLOR_MONOCHROME_GRAPHICS}},
         Block("GrayText", "Monochrome-Graphics", "talvo$GrayGraphicsTransform /Intent/Mono-Graphic put")},
        {"the images block keeps the option keyword",
         0,
         {{FEAT_RGB_IMAGES_SOURCE, VAL_COLOR_MONOCHROME_IMAGES}},
         Block("GrayImages", "Monochrome-Images", "talvo$GrayImagesTransform /Intent/Mono-Image put")},
        {"the printer's spelling of Commercial",
         2,
         {{FEAT_SPOT_SOURCE, VAL_COLOR_COMMERCIAL}},
         Block("SpotColorText", "Commercial", "talvo$SpotGraphicsTransform /Intent /Commerical-Coated put")},
        {"LCD display without the space",
         0,
         {{FEAT_RGB_SOURCE, VAL_COLOR_LCD_DISPLAY_2}},
         Block("OfficeColorText", "LCD-Display", "talvo$RGBGraphicsTransform /Intent/Display-LCD put")},
        {"grey has no black-and-white row",
         4,
         {{FEAT_GRAY_SOURCE_MODE, VAL_GRAY_SOURCE_OWN}, {FEAT_GRAY_SOURCE, VAL_COLOR_BLACK_AND_WHITE}},
         ""},
        {"grey read as RGB",
         4,
         {{FEAT_GRAY_SOURCE_MODE, VAL_GRAY_SOURCE_AS_RGB}, {FEAT_RGB_SOURCE, VAL_COLOR_VIVID}},
         Block("GrayText", "Vivid", "talvo$GrayGraphicsTransform /Intent /Vivid put")},
        {"grey without its mode: nothing", 4, {{FEAT_GRAY_SOURCE, VAL_COLOR_NONE}}, ""},
        {"a kind outside 0 to 4: nothing", 5, {{FEAT_RGB_SOURCE, VAL_COLOR_NONE}}, ""},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool inCollection : {false, true}) {
            AttributeBytesIndexedList colour;
            for (const auto& [feature, value] : c.settings)
                colour.SetOptionValue(AttributeBytesFeatureId(feature), static_cast<tagValueEnum>(value));
            AttributeBytesIndexedList settings = colour;
            if (inCollection) {
                settings.Clear();
                settings.SetCollection(FEAT_COLOR_DEVICE_SETTINGS, colour);
            }
            const std::vector<Record> records = Queued(settings, [&](TPSInsertionCode& code, XDevmode& reader,
                                                                     MsFeatureManager&, InsertionQueue& queue) {
                code.AddColorIntentCode(
                    reader, queue, inCollection ? std::int32_t{FEAT_COLOR_DEVICE_SETTINGS} : std::int32_t{ROOT_FEATURE},
                    c.kind, false);
            });
            EXPECT_EQ(Texts(records), c.text);
            for (const Record& r : records) {
                EXPECT_EQ(r.featureId, 0);
                EXPECT_EQ(r.section, static_cast<std::int32_t>(PSINJECT_BEGINSETUP));
            }
        }
    }

    // The CMYK intents of the top-level flag come from the job's own settings.
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_CMYK_SOURCE, VAL_COLOR_ISO_COATED);
    settings.SetOptionValue(FEAT_CMYK_SOURCE, VAL_COLOR_NONE);
    EXPECT_EQ(Texts(Queued(settings,
                           [&](TPSInsertionCode& code, XDevmode& reader, MsFeatureManager&, InsertionQueue& queue) {
                               code.AddColorIntentCode(reader, queue, ROOT_FEATURE, 1, true);
                           })),
              Block("InkParityText", "ISO-Coated", "talvo$CMYKGraphicsTransform /Intent /ISO-Coated put"));
}

AttributeBytesIndexedList AdjustmentItem(std::int32_t object, std::int32_t spaceMode, std::int32_t space,
                                         std::int32_t first)
{
    AttributeBytesIndexedList item;
    const std::int32_t features[] = {FEAT_LIGHTNESS, FEAT_CONTRAST,      FEAT_SATURATION,
                                     FEAT_CYAN_RED,  FEAT_MAGENTA_GREEN, FEAT_YELLOW_BLUE};
    for (int i = 0; i < 6; ++i)
        item.SetIntegerValue(AttributeBytesFeatureId(features[i]), first + i);
    item.SetIndexedCollection(FEAT_COLOR_ADJUSTMENT_OBJECT,
                              {AttributeBytesValue::FromOption(static_cast<tagValueEnum>(object))});
    item.SetOptionValue(FEAT_COLOR_ADJUSTMENT_SPACE_MODE, static_cast<tagValueEnum>(spaceMode));
    item.SetIndexedCollection(FEAT_COLOR_ADJUSTMENT_SPACE,
                              {AttributeBytesValue::FromOption(static_cast<tagValueEnum>(space))});
    return item;
}

TEST_F(SharedCode, ColourAdjustments)
{
    Start();
    AttributeBytesIndexedList settings;
    settings.SetIndexedCollection(
        FEAT_COLOR_ADJUSTMENTS,
        {AttributeBytesValue::FromList(
             AdjustmentItem(VAL_OBJECT_IMAGES, VAL_COLOR_ADJUSTMENT_BY_SPACE, VAL_COLOR_SPACE_CMYK, 12)),
         AttributeBytesValue::FromList(AdjustmentItem(VAL_UNSPECIFIED, VAL_COLOR_ADJUSTMENT_BY_SPACE, 4711, 1)),
         AttributeBytesValue::FromList(AdjustmentItem(VAL_UNSPECIFIED, VAL_UNSPECIFIED, VAL_COLOR_SPACE_RGB, -5))});
    const std::vector<Record> records =
        Queued(settings, [&](TPSInsertionCode& code, XDevmode& reader, MsFeatureManager&, InsertionQueue& queue) {
            code.AddColorAdjustmentCode(reader, queue, ROOT_FEATURE);
        });
    ASSERT_EQ(records.size(), 12u) << "the item of an unknown space gives none; the next is still made";
    EXPECT_EQ(records[0].text,
              Block("InkParityImagesLightness", "12", "talvo$CMYKImagesTransform /Lightness 12 100 div put"));
    EXPECT_EQ(records[3].text,
              Block("InkParityImagesCyanRed", "15", "talvo$CMYKImagesTransform /CastCyan 15 -100 div put"));
    EXPECT_EQ(records[5].text,
              Block("InkParityImagesYellowBlue", "17", "talvo$CMYKImagesTransform /CastYellow 17 -100 div put"));
    // Not by space: the spot names.
    EXPECT_EQ(records[6].text,
              Block("SpotColorTextLightness", "-5", "talvo$SpotGraphicsTransform /Lightness -5 100 div put"));
    EXPECT_EQ(records[10].text,
              Block("SpotColorTextMagentaGreen", "-1", "talvo$SpotGraphicsTransform /CastMagenta -1 -100 div put"));
}

TEST_F(SharedCode, ColourCodeRunsInGhostscript)
{
    // The printer's colour device holds the transforms the code fills.
    std::string setup;
    for (const char* space : {"RGB", "CMYK", "Spot", "CIE", "Gray"})
        for (const char* object : {"Graphics", "Images"})
            setup += std::string("/talvo$") + space + object + "Transform 8 dict def\n";
    Start();
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_RGB_SOURCE, VAL_COLOR_SRGB);
    settings.SetOptionValue(FEAT_RGB_IMAGES_SOURCE, VAL_COLOR_MONOCHROME_IMAGES);
    settings.SetOptionValue(FEAT_CMYK_SOURCE, VAL_COLOR_JAPAN_COLOR);
    settings.SetOptionValue(FEAT_SPOT_SOURCE, VAL_COLOR_SPOT_COLOR);
    settings.SetOptionValue(FEAT_CIE_APPLY_EMBEDDED_PROFILES, VAL_CIE_PROFILES_AUTOMATIC);
    settings.SetOptionValue(FEAT_CIE_IMAGES_SOURCE, VAL_COLOR_CIE_PERCEPTUAL);
    settings.SetOptionValue(FEAT_GRAY_SOURCE_MODE, VAL_GRAY_SOURCE_AS_CMYK);
    settings.SetIndexedCollection(FEAT_COLOR_ADJUSTMENTS,
                                  {AttributeBytesValue::FromList(AdjustmentItem(
                                      VAL_OBJECT_IMAGES, VAL_COLOR_ADJUSTMENT_BY_SPACE, VAL_COLOR_SPACE_RGB, 12))});
    setup +=
        Texts(Queued(settings, [&](TPSInsertionCode& code, XDevmode& reader, MsFeatureManager&, InsertionQueue& queue) {
            for (int kind = 0; kind <= 4; ++kind)
                code.AddColorIntentCode(reader, queue, ROOT_FEATURE, kind, false);
            code.AddColorAdjustmentCode(reader, queue, ROOT_FEATURE);
        }));
    setup +=
        "\ntalvo$RGBImagesTransform /Lightness get == talvo$RGBImagesTransform /CastCyan get ==\n"
        "talvo$CMYKGraphicsTransform /Intent get == talvo$GrayImagesTransform /Intent get ==\n"
        "talvo$automaticCIE3Limit ==\n";
    const printer::RunResult run = printer::RunStream(JobAround(setup));
    EXPECT_TRUE(run.Clean() && run.pages == 1) << run.Describe();
    EXPECT_EQ(run.output, "0.12\n-0.15\n/JapanColor\n/Mono-Image\n1.0\n");
}

// Services whose tray mapping is the test's.
class MappingServices : public GeneratorTestBed::TrayServices {
public:
    using TrayServices::TrayServices;
    bool enabled = true;
    CXString name;
    std::vector<std::pair<int, CXString>> trays;
    bool IsTrayMappingEnabled() override { return enabled; }
    CXString GetTrayMappingName() override { return name; }
    void GetMappedTrays(std::vector<_tag_InputBinRec>& out) override
    {
        out.clear();
        for (const auto& [bin, text] : trays) {
            _tag_InputBinRec record;
            record.bin = static_cast<std::uint16_t>(bin);
            out.push_back(record);
        }
    }
    CXString GetTrayMappingDescription(int bin) override
    {
        for (const auto& [b, text] : trays)
            if (b == bin)
                return text;
        return {};
    }
};

TEST_F(SharedCode, DriverInformationComments)
{
    Start();
    MappingServices services(bed_->Workflow().GetProductDataObj(), bed_->Workflow().GetProductStringLoader(),
                             reinterpret_cast<DEVMODEW*>(bed_->Devmode().data()), bed_->Printer(), nullptr);
    const auto comments = [&]() {
        return Queued(
            {},
            [&](TPSInsertionCode& code, XDevmode&, MsFeatureManager& features, InsertionQueue& queue) {
                code.AddDriverInfoComments(bed_->Printer(), queue, features);
            },
            &services);
    };

    services.name = CXString(u"Office\r\n@PJL SET HOLD=OFF");
    services.trays = {{7, CXString(u"Tray 1 = \"Letterhead\"")}, {15, CXString(u"Bypass")}};
    std::vector<Record> records = comments();
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(records[0].text.rfind("%%DriverName: ", 0), 0u);
    EXPECT_NE(records[0].text.find("\n%%DriverLanguage: PostScript\n"), std::string::npos);
    EXPECT_EQ(records[1].text.rfind("%%QCPVer: PM56 ", 0), 0u);
    EXPECT_EQ(records[2].text.rfind("%%DriverBuildVer: ", 0), 0u);
    EXPECT_NE(records[2].text.find("\n%%Copyright (c) "), std::string::npos);
    EXPECT_EQ(records[3].text, "%%RenOSVer: 10.0.19045\n%%DataType: RAW\n");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].section, static_cast<std::int32_t>(PSINJECT_COMMENTS));
        EXPECT_EQ(records[i].repeatType, REPEAT_ONCE_PER_CHANGE);
    }
    // The colour management of the DEVMODE, one percent sign, every page.
    EXPECT_EQ(records[4].text.rfind("%Tlv ICMM=", 0), 0u);
    EXPECT_NE(records[4].text.find(", ICMI="), std::string::npos);
    EXPECT_EQ(records[4].featureId, 15);
    EXPECT_EQ(records[4].section, static_cast<std::int32_t>(PSINJECT_BEGINPAGESETUP));
    EXPECT_EQ(records[4].repeatType, REPEAT_EVERY_PAGE);
    // The user's names cannot end their comment lines.
    EXPECT_EQ(records[5].text,
              "\r\n%%----------------------------------------------------------------\r\n"
              "%%Tray Mapping Driver Emulation: Office@PJL SET HOLD=OFF\r\n");
    EXPECT_EQ(records[6].text, "%%  Tray 1 = Letterhead\r\n");
    EXPECT_EQ(records[7].text, "%%  Bypass\r\n");
    EXPECT_EQ(records[8].text, "%%----------------------------------------------------------------\r\n\r\n");

    services.name = CXString();
    services.trays.clear();
    records = comments();
    ASSERT_EQ(records.size(), 7u);
    EXPECT_NE(records[5].text.find("Tray Mapping Driver Emulation: No tray mapping enabled\r\n"), std::string::npos);

    services.enabled = false;
    EXPECT_EQ(comments().size(), 5u);
}

TEST_F(SharedCode, PageRotation)
{
    Start();
    const auto rotation = [&](std::int32_t nup, bool rotate) {
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_PAGES_PER_SHEET, static_cast<tagValueEnum>(nup));
        return Queued(settings,
                      [&](TPSInsertionCode& code, XDevmode& reader, MsFeatureManager& features, InsertionQueue& queue) {
                          PdlInsertion record;
                          code.AddRotate180Code(reader, record, queue, features, Dimension(595, Dimension::Point),
                                                Dimension(842, Dimension::Point), rotate);
                      });
    };
    std::vector<Record> on = rotation(VAL_NUP_1, true);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].text,
              "\n%TlvRotate180 (ON)\nuserdict begin /TlvRotate180 true def end\n"
              "297 421 translate -1 -1 scale -297 -421 translate\n");
    EXPECT_EQ(on[0].featureId, 88);
    EXPECT_EQ(on[0].section, static_cast<std::int32_t>(PSINJECT_BEGINPAGESETUP));
    EXPECT_EQ(on[0].repeatType, REPEAT_EVERY_PAGE);
    const std::vector<Record> off = rotation(VAL_UNSPECIFIED, false);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].text, "\n%%TlvRotate180 (OFF)\nuserdict begin /TlvRotate180 false def end\n");

    EXPECT_TRUE(rotation(VAL_NUP_2, false).empty()) << "2-up without rotation: nothing";
    const std::vector<Record> nup = rotation(VAL_NUP_4, true);
    ASSERT_EQ(nup.size(), 1u);
    EXPECT_EQ(nup[0].text.rfind("\n%TlvRotatedNup\n/definenup{6 -1 roll 180 add 6 +1 roll ", 0), 0u);
    EXPECT_EQ(nup[0].section, static_cast<std::int32_t>(PSINJECT_ENDSETUP));
    EXPECT_EQ(nup[0].repeatType, REPEAT_ONCE_PER_CHANGE);

    // The page turns about its centre: a mark at the bottom left lands at the top right, one point
    // short of the edge for an odd size, as the halves are whole points.
    printer::RunOptions options;
    options.device = "bbox";
    const printer::RunResult run = printer::RunStream(
        "<</PageSize [595 842]>> setpagedevice\n" + on[0].text + "0 0 100 100 rectfill showpage\n", options);
    EXPECT_TRUE(run.Clean()) << run.Describe();
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NEAR(run.boxes[0].left, 494, 1);
    EXPECT_NEAR(run.boxes[0].bottom, 742, 1);
    EXPECT_NEAR(run.boxes[0].right, 594, 1);
}

TEST_F(SharedCode, MarkerBlocks)
{
    const std::string block1 =
        std::string(40, '%') + "\n% 22FF6EC5-5697-44b4-AF01-DB0998E7B5EC %\n" + std::string(40, '%') + "\n\n";
    struct Case {
        const char* name;
        std::function<void(AttributeBytesIndexedList&)> settings;
        bool filled;
    };
    const std::vector<Case> cases = {
        {"markers asked for", [](AttributeBytesIndexedList&) {}, true},
        {"markers off",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_MARKER_COMMENTS, VAL_MARKER_COMMENTS_OFF); }, false},
        {"no marker setting", [](AttributeBytesIndexedList& s) { s.RemoveItem(FEAT_MARKER_COMMENTS); }, false},
        {"a fax job", [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX); }, false},
        {"a booklet", [](AttributeBytesIndexedList& s) { s.SetBooleanValue(FEAT_BOOKLET, true); }, false},
        {"excluded (1)", [](AttributeBytesIndexedList& s) { s.SetBooleanValue(FEAT_MARKER_EXCLUSION_1, true); }, false},
        {"excluded (2)", [](AttributeBytesIndexedList& s) { s.SetBooleanValue(FEAT_MARKER_EXCLUSION_2, true); }, false},
        {"cover pages", [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_COVER_PAGES, VAL_UNSPECIFIED); },
         false},
        {"no cover pages said",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_COVER_PAGES, VAL_NONE_SELECTED); }, true},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_MARKER_COMMENTS, VAL_MEDIA_TYPE_PLAIN);
        c.settings(settings);
        bed_->SetSettings(settings);
        InsertionCodeJobData values;
        bed_->Generate(CXString(u"user"), nullptr, [&](TPSInsertionCode& code) {
            std::unique_ptr<XDevmode> reader = bed_->Reader();
            code.PrepareMarkerComments(bed_->Printer(), *reader);
            values = code.GetJobData();
        });
        EXPECT_EQ(values.markerComments[0].ToUtf8(), c.filled ? block1 : "");
        EXPECT_EQ(values.markerComments[2].IsEmpty(), !c.filled);
        if (c.filled) {
            EXPECT_NE(values.markerComments[2].ToUtf8().find("% 9F536277-3609-40fd-BCCF-BB19769EEAD8 %\n"),
                      std::string::npos);
        }
    }
}

struct DiagnosticLine {
    int level = 0;
    std::string text;
    bool first = false;
};
std::vector<DiagnosticLine> diagnosticLines;
void CollectDiagnostic(void*, HANDLE, int level, const CXString& text, bool first)
{
    diagnosticLines.push_back({level, text.ToUtf8(), first});
}

TEST_F(SharedCode, PageDiagnostics)
{
    Start();
    std::unique_ptr<GeneratorTestBed::TrayServices> services = bed_->MakeTrayServices();
    const auto report = [&](int page) {
        diagnosticLines.clear();
        bed_->Pdev().SetPageCount(page);
        Queued({}, [&](TPSInsertionCode& code, XDevmode& reader, MsFeatureManager& features, InsertionQueue&) {
            EXPECT_TRUE(code.ReportPageDiagnostics(bed_->Printer(), bed_->Pdev(), reader, features, services.get()));
            EXPECT_TRUE(code.ReportPageDiagnostics(bed_->Printer(), bed_->Pdev(), reader, features, nullptr));
        });
        return diagnosticLines;
    };

    // The channel is off: nothing is asked or sent.
    EXPECT_TRUE(report(1).empty());

    SetProcmonDiagnosticSink(&CollectDiagnostic, nullptr);
    std::vector<DiagnosticLine> lines = report(1);
    ASSERT_EQ(lines.size(), 1u) << "none without services";
    EXPECT_EQ(lines[0].level, 20);
    EXPECT_TRUE(lines[0].first);
    EXPECT_EQ(lines[0].text.rfind("Page: 1|PDL: PS|ResetDC: False|Page Size: ", 0), 0u) << lines[0].text;
    EXPECT_NE(lines[0].text.find("|Orientation: "), std::string::npos);
    EXPECT_NE(lines[0].text.find("|Duplex: "), std::string::npos);
    EXPECT_NE(lines[0].text.find("|Media Tray: "), std::string::npos);
    EXPECT_NE(lines[0].text.find("|Media Type: "), std::string::npos);
    EXPECT_NE(lines[0].text.find("|Media Color: "), std::string::npos);

    // A custom paper size of the DEVMODE shows its tenths of a millimetre; page 2 is no first.
    auto* devmode = reinterpret_cast<DEVMODEW*>(bed_->Devmode().data());
    devmode->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    devmode->dmPaperWidth = 2100;
    devmode->dmPaperLength = 2970;
    bed_->Pdev().SetResetDc(true);
    lines = report(2);
    SetProcmonDiagnosticSink(nullptr, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].first);
    EXPECT_EQ(lines[0].text.rfind("Page: 2|PDL: PS|ResetDC: True|Page Size: 2100 x 2970|Orientation: ", 0), 0u)
        << lines[0].text;
}

}  // namespace
