// The DEVMODE's MS features in data-model values: the colour coupling, the paper fields as one set,
// bins to trays, re-targeting, and a data model's settings copied into the DEVMODE.
#include "DevmodeTestSupport.h"

#include "appservices/ApplicationFeatureServices.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsDevmodeUsingIPrintCoreHelper.h"
#include "msdevmode/MsDevmodeUsingReverseEngineering.h"
#include "msdevmode/MsDevmodeValueMapper.h"
#include "msdevmode/MsFeatureManager.h"

#include "host/CoreDriver.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelManager.h"
#include "t2core/MediaHandler.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/ProductDataFile.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

constexpr std::size_t kPsPrivateSize = 144;

// A settings reader whose list the test fills.
class ListedSettings : public XDevmode {
public:
    AttributeBytesIndexedList& GetAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList& GetDocPropAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList list;
};

// Services that answer bins from a table and count their refreshes.
class TrayServices : public ApplicationFeatureServices {
public:
    TrayServices(XDevmode* settings, HANDLE printer)
        : ApplicationFeatureServices(nullptr, nullptr, settings, printer, nullptr), reader_(settings)
    {
    }
    ValueId GetTrayValueId(int bin) override
    {
        const auto found = trays.find(bin);
        return found == trays.end() ? ValueId(0) : ValueId(found->second);
    }
    void Refresh() override
    {
        ++refreshes;
        refreshedOver = reader_ ? reader_->GetDevmode() : nullptr;
    }

    std::map<int, int> trays;
    int refreshes = 0;
    DEVMODEW* refreshedOver = nullptr;  // the reader's DEVMODE while the last refresh ran

private:
    XDevmode* reader_;
};

// A product whose data says whether it supports PCL 5 custom halftoning.
std::unique_ptr<ProductDataFile> Product(const testfiles::TempFolder& folder, bool customHalftoning)
{
    const std::filesystem::path path = folder.Path() / (customHalftoning ? "halftoning.json" : "plain.json");
    std::ofstream(path) << R"({"formatVersion": 1, "productId": "TST1", "controllerFamily": 8432, "modelName": "Test",
                              "predicates": {"pcl5CustomHalftoning": )"
                        << (customHalftoning ? "true" : "false") << "}}";
    return ProductDataFile::LoadFromFile(path.string());
}

// The PostScript core's features with the Unidrv colour printing mode, for a colour PCL printer.
host::CoreFeatureTable ColorPclFeatures()
{
    host::CoreFeatureTable table = host::CoreDevmode::PostScriptCoreFeatures();
    table.features.push_back({"ColorMode", {"24bpp", "Mono", "CustomMono"}, ""});
    return table;
}

std::string CoreOption(host::CoreHelper& core, const char* feature)
{
    PCSTR option = nullptr;
    if (core.GetOption(nullptr, 0, feature, &option) != S_OK)
        return "(none)";
    return option;
}

// The paper fields of a DEVMODE.
struct Paper {
    std::int16_t size;
    std::int16_t width;
    std::int16_t length;
    DWORD fields;
    std::u16string formName;
    friend bool operator==(const Paper&, const Paper&) = default;
};

void PrintTo(const Paper& p, std::ostream* out)
{
    *out << "size " << p.size << ", " << p.width << " x " << p.length << ", fields 0x" << std::hex << p.fields
         << std::dec << ", name \"" << std::string(p.formName.begin(), p.formName.end()) << "\"";
}

Paper ReadPaper(const DevmodeImage& dm)
{
    Paper paper{static_cast<std::int16_t>(dm.U16(DevModeOffset::PaperSize)),
                static_cast<std::int16_t>(dm.U16(DevModeOffset::PaperWidth)),
                static_cast<std::int16_t>(dm.U16(DevModeOffset::PaperLength)),
                dm.U32(DevModeOffset::Fields),
                {}};
    for (std::size_t i = 0; i < CCHFORMNAME; ++i) {
        const char16_t c = dm.U16(DevModeOffset::FormName + 2 * i);
        if (c == 0)
            break;
        paper.formName.push_back(c);
    }
    return paper;
}

void WritePaper(DevmodeImage& dm, const Paper& paper)
{
    dm.SetU16(DevModeOffset::PaperSize, static_cast<std::uint16_t>(paper.size));
    dm.SetU16(DevModeOffset::PaperWidth, static_cast<std::uint16_t>(paper.width));
    dm.SetU16(DevModeOffset::PaperLength, static_cast<std::uint16_t>(paper.length));
    dm.SetU32(DevModeOffset::Fields, paper.fields);
    dm.SetText(DevModeOffset::FormName, CCHFORMNAME, paper.formName);
}

class MsDevmodeValueMapperTest : public ::testing::Test {
protected:
    DevmodeTestPrinters printers_;
    testfiles::TempFolder folder_{"renps-mapper"};
};

TEST_F(MsDevmodeValueMapperTest, ColourModeAndUnidrvColourPrintingModeFollowEachOther)
{
    struct Case {
        const char* name;
        bool withProduct;
        bool customHalftoning;
        int draftMode;  // 0: not set
        int type;
        int value;
        const char* colorPrintingMode;  // the core's option afterwards
        int colorMode;                  // FEAT_MS_COLOR_MODE afterwards
    };
    const Case cases[] = {
        {"monochrome in draft mode with custom halftoning prints custom mono", true, true, VAL_DRAFT_MODE_ON,
         FEAT_MS_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME, "CustomMono", VAL_COLOR_MODE_MONOCHROME},
        {"monochrome out of draft mode stays monochrome", true, true, VAL_DRAFT_MODE_OFF, FEAT_MS_COLOR_MODE,
         VAL_COLOR_MODE_MONOCHROME, "Mono", VAL_COLOR_MODE_MONOCHROME},
        {"draft mode without custom halftoning", true, false, VAL_DRAFT_MODE_ON, FEAT_MS_COLOR_MODE,
         VAL_COLOR_MODE_MONOCHROME, "Mono", VAL_COLOR_MODE_MONOCHROME},
        {"draft mode without product data", false, false, VAL_DRAFT_MODE_ON, FEAT_MS_COLOR_MODE,
         VAL_COLOR_MODE_MONOCHROME, "Mono", VAL_COLOR_MODE_MONOCHROME},
        {"colour", true, false, 0, FEAT_MS_COLOR_MODE, VAL_COLOR_MODE_COLOR, "24bpp", VAL_COLOR_MODE_COLOR},
        {"custom mono printing mode is monochrome colour mode", true, true, VAL_DRAFT_MODE_ON,
         FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, VAL_COLOR_MODE_CUSTOM_MONO, "CustomMono", VAL_COLOR_MODE_MONOCHROME},
        {"colour printing mode is colour mode", true, false, 0, FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE,
         VAL_COLOR_MODE_COLOR, "24bpp", VAL_COLOR_MODE_COLOR},
    };
    HANDLE printer = printers_.Printer(capability::kPcl5Color);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::CoreHelper core(ColorPclFeatures());
        MsDevmodeUsingIPrintCoreHelper access(printer, &core, nullptr, core.CurrentDevmode(), core.CurrentDevmodeSize(),
                                              3);
        // Start from the other side, so that every change shows.
        const int other = c.value == VAL_COLOR_MODE_COLOR ? VAL_COLOR_MODE_MONOCHROME : VAL_COLOR_MODE_COLOR;
        access.SetMsFeatureValue(FEAT_MS_COLOR_MODE, other, 1);
        access.SetMsFeatureValue(FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, other, 1);

        ListedSettings settings;
        if (c.draftMode != 0)
            settings.list.SetOptionValue(AttributeBytesFeatureId(FEAT_DRAFT_MODE),
                                         static_cast<tagValueEnum>(c.draftMode));
        std::unique_ptr<ProductDataFile> product = c.withProduct ? Product(folder_, c.customHalftoning) : nullptr;
        ApplicationFeatureServices services(product.get(), nullptr, &settings, printer, nullptr);
        MsDevmodeValueMapper mapper(&access, &settings, &services);

        if (c.type == FEAT_MS_COLOR_MODE)
            mapper.SetMsOptionFeatureValue(c.type, c.value);
        else
            mapper.SetMsIntegerFeatureValue(c.type, c.value);
        EXPECT_EQ(CoreOption(core, "ColorMode"), c.colorPrintingMode);
        EXPECT_EQ(mapper.GetMsOptionFeatureValue(FEAT_MS_COLOR_MODE), c.colorMode);
    }
}

TEST_F(MsDevmodeValueMapperTest, ColourModeAloneWhereThePrinterHasNoUnidrvColourPrintingMode)
{
    HANDLE printer = printers_.Printer(capability::kPsColor);
    host::CoreHelper core;
    MsDevmodeUsingIPrintCoreHelper access(printer, &core, nullptr, core.CurrentDevmode(), core.CurrentDevmodeSize(), 3);
    ListedSettings settings;
    settings.list.SetOptionValue(AttributeBytesFeatureId(FEAT_DRAFT_MODE), VAL_DRAFT_MODE_ON);
    std::unique_ptr<ProductDataFile> product = Product(folder_, true);
    ApplicationFeatureServices services(product.get(), nullptr, &settings, printer, nullptr);
    MsDevmodeValueMapper mapper(&access, &settings, &services);
    ASSERT_FALSE(access.IsMsFeatureInTable(FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE));

    mapper.SetMsOptionFeatureValue(FEAT_MS_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME);
    EXPECT_EQ(mapper.GetMsOptionFeatureValue(FEAT_MS_COLOR_MODE), VAL_COLOR_MODE_MONOCHROME);
    EXPECT_EQ(CoreOption(core, "ColorMode"), "(none)");
}

class PaperFieldsTest : public MsDevmodeValueMapperTest {
protected:
    // A mapper by offsets over dm_ on a PostScript printer, without services.
    void SetUp() override
    {
        access_ = std::make_unique<MsDevmodeUsingReverseEngineering>(printers_.Printer(capability::kPsColor), dm_.Get(),
                                                                     dm_.Size(), 3);
        mapper_ = std::make_unique<MsDevmodeValueMapper>(access_.get(), &settings_, nullptr);
    }

    DevmodeImage dm_ = PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
    ListedSettings settings_;
    std::unique_ptr<MsDevmodeUsingReverseEngineering> access_;
    std::unique_ptr<MsDevmodeValueMapper> mapper_;
};

TEST_F(PaperFieldsTest, InconsistentPaperAndLongNamesAreRefusedBeforeAnythingIsWritten)
{
    enum class Fault { None, PaperSize, FormName };
    struct Case {
        const char* name;
        std::int16_t size;
        std::int16_t width;
        std::int16_t length;
        std::size_t nameLength;
        Fault fault;
    };
    const Case cases[] = {
        {"size 0 with a width only", 0, 2100, 0, 2, Fault::PaperSize},
        {"size 0 with a length only", 0, 0, 2970, 2, Fault::PaperSize},
        {"size 0 without dimensions", 0, 0, 0, 2, Fault::PaperSize},
        {"size 0 with both dimensions", 0, 2100, 2970, 2, Fault::None},
        {"a size with no dimensions", 9, 0, 0, 2, Fault::None},
        {"a size with a width only", 9, 2100, 0, 2, Fault::PaperSize},
        {"a size with a length only", 9, 0, 2970, 2, Fault::PaperSize},
        {"a size with both dimensions", 9, 2100, 2970, 2, Fault::None},
        {"a name of 31 characters", 9, 2100, 2970, 31, Fault::None},
        {"a name of 32 characters", 9, 2100, 2970, 32, Fault::FormName},
    };
    const Paper before{1, 2159, 2794, DM_PAPERSIZE | DM_FORMNAME, u"Letter"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WritePaper(dm_, before);
        const CXString name(std::u16string(c.nameLength, u'N'));
        auto write = [&] {
            mapper_->SetMsPaperSizeFeaturesCurrentValues(PAGE_SIZE_TYPE_STANDARD, c.size, c.width, c.length, name,
                                                         false);
        };
        switch (c.fault) {
            case Fault::None:
                EXPECT_NO_THROW(write());
                continue;
            case Fault::PaperSize:
                EXPECT_THROW(write(), ExceptionInvalidPaperSizeData);
                break;
            case Fault::FormName:
                EXPECT_THROW(write(), ExceptionInvalidFormName);
                break;
        }
        EXPECT_EQ(ReadPaper(dm_), before);
    }
}

TEST_F(PaperFieldsTest, PaperFieldsAreWrittenAsOneSet)
{
    struct Case {
        const char* name;
        Paper before;
        int kind;
        Paper given;  // its fields are not used
        Paper after;
    };
    constexpr DWORD kOthers = DM_ORIENTATION | DM_COPIES;
    constexpr DWORD kBoth = DM_PAPERWIDTH | DM_PAPERLENGTH;
    const Case cases[] = {
        {"a new size takes its name and drops the dimension bits",
         {1, 2159, 2794, kOthers | DM_PAPERSIZE | DM_FORMNAME | kBoth, u"Letter"},
         PAGE_SIZE_TYPE_STANDARD,
         {9, 2100, 2970, 0, u"A4"},
         {9, 2100, 2970, kOthers | DM_PAPERSIZE | DM_FORMNAME, u"A4"}},
        {"the same size keeps its name and its bits",
         {9, 2100, 2970, DM_PAPERSIZE | DM_FORMNAME | kBoth, u"A4"},
         PAGE_SIZE_TYPE_STANDARD,
         {9, 2100, 2970, 0, u"A4 Plain"},
         {9, 2100, 2970, DM_PAPERSIZE | DM_FORMNAME | kBoth, u"A4"}},
        {"a name is taken with a new size even without the name bit before",
         {1, 0, 0, DM_PAPERSIZE, u""},
         PAGE_SIZE_TYPE_STANDARD,
         {9, 0, 0, 0, u"A4"},
         {9, 0, 0, DM_PAPERSIZE | DM_FORMNAME, u"A4"}},
        {"a user custom size has dimension bits and no name",
         {1, 2159, 2794, DM_PAPERSIZE | DM_FORMNAME, u"Letter"},
         PAGE_SIZE_TYPE_USER_CUSTOM,
         {300, 1000, 1500, 0, u"Mine"},
         {300, 1000, 1500, DM_PAPERSIZE | kBoth, u""}},
        {"a custom size from dimensions turns any DEVMODE custom",
         {9, 2100, 2970, kOthers | DM_PAPERSIZE | DM_FORMNAME, u"A4"},
         PAGE_SIZE_TYPE_CUSTOM,
         {9, 1200, 1800, 0, u"Ignored"},
         {256, 1200, 1800, kOthers | kBoth, u""}},
        {"a custom DEVMODE stays custom whatever the kind",
         {256, 1000, 1000, kBoth, u""},
         PAGE_SIZE_TYPE_STANDARD,
         {9, 2100, 2970, 0, u"A4"},
         {256, 2100, 2970, kBoth, u""}},
        {"a name of 31 characters fills the field",
         {1, 2159, 2794, DM_PAPERSIZE, u""},
         PAGE_SIZE_TYPE_STANDARD,
         {9, 2100, 2970, 0, std::u16string(31, u'x')},
         {9, 2100, 2970, DM_PAPERSIZE | DM_FORMNAME, std::u16string(31, u'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name longer than the new one, so that a field not cleared shows.
        WritePaper(dm_, c.before);
        for (std::size_t i = c.before.formName.size() + 1; i < CCHFORMNAME; ++i)
            dm_.SetU16(DevModeOffset::FormName + 2 * i, u'z');
        mapper_->SetMsPaperSizeFeaturesCurrentValues(c.kind, c.given.size, c.given.width, c.given.length,
                                                     CXString(c.given.formName), false);
        const Paper after = ReadPaper(dm_);
        EXPECT_EQ(after, c.after);
        if (c.after.formName != c.before.formName) {
            for (std::size_t i = c.after.formName.size(); i < CCHFORMNAME; ++i)
                EXPECT_EQ(dm_.U16(DevModeOffset::FormName + 2 * i), 0) << "form name character " << i;
        }
    }
}

TEST_F(PaperFieldsTest, PaperSizeFeaturesAreNormalisedAfterwards)
{
    // The normalising step writes Tabloid as 11x17; without it the size stays as written.
    WritePaper(dm_, {1, 2159, 2794, DM_PAPERSIZE, u"Letter"});
    mapper_->SetMsPaperSizeFeaturesCurrentValues(PAGE_SIZE_TYPE_STANDARD, 3, 2794, 4318, CXString(u"Tabloid"), false);
    EXPECT_EQ(ReadPaper(dm_).size, 3);

    WritePaper(dm_, {1, 2159, 2794, DM_PAPERSIZE, u"Letter"});
    mapper_->SetMsPaperSizeFeatures(PAGE_SIZE_TYPE_STANDARD, 3, 2794, 4318, CXString(u"Tabloid"));
    EXPECT_EQ(ReadPaper(dm_).size, 17);
}

TEST_F(MsDevmodeValueMapperTest, BinsBecomeTraysOnlyThroughTheServices)
{
    HANDLE printer = printers_.Printer(capability::kPsColor);
    DevmodeImage dm = PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
    MsDevmodeUsingReverseEngineering access(printer, dm.Get(), dm.Size(), 3);
    ListedSettings settings;
    TrayServices services(&settings, printer);
    services.trays = {{260, VAL_TRAY_2}, {261, 0}};
    MsDevmodeValueMapper mapper(&access, &settings, &services);

    EXPECT_EQ(mapper.GetValuEnumFromMsInputBinId(260), VAL_TRAY_2);
    EXPECT_THROW(mapper.GetValuEnumFromMsInputBinId(261), ExceptionMicrosoftDevmodeValueMappingFailed);
    mapper.SetApplicationFeatureServicesBase(nullptr);
    EXPECT_THROW(mapper.GetValuEnumFromMsInputBinId(260), ExceptionMicrosoftDevmodeValueMappingFailed);
}

TEST_F(MsDevmodeValueMapperTest, RetargetingMovesAccessServicesAndReader)
{
    HANDLE printer = printers_.Printer(capability::kPsColor);
    DevmodeImage first = PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
    DevmodeImage second = PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
    second.SetU16(DevModeOffset::Orientation, 2);
    second.SetU32(DevModeOffset::Fields, DM_ORIENTATION);
    MsDevmodeUsingReverseEngineering access(printer, first.Get(), first.Size(), 3);
    XDevmode settings(first.Get(), first.Size(), false);
    TrayServices services(&settings, printer);
    services.SetRebuildFlag(false);
    MsDevmodeValueMapper mapper(&access, &settings, &services);

    // Neither DEVMODE carries the plug-in's block, so the reader has nothing to parse.
    EXPECT_FALSE(mapper.SetDevmode(second.Get(), second.Size()));
    EXPECT_EQ(access.GetDevmode(), second.Get());
    EXPECT_EQ(mapper.GetMsOptionFeatureValue(FEAT_MS_ORIENTATION), VAL_ORIENTATION_LANDSCAPE);
    EXPECT_EQ(services.GetDevmode(), second.Get());
    EXPECT_TRUE(services.GetRebuildFlag());
    EXPECT_EQ(services.refreshes, 1);
    EXPECT_EQ(services.refreshedOver, second.Get()) << "the services refresh over the new DEVMODE";
    EXPECT_EQ(settings.GetDevmode(), second.Get());
    EXPECT_EQ(settings.GetDevmodeLength(), second.Size());

    // The buffer's length goes with the DEVMODE: one that does not hold it is refused.
    EXPECT_THROW(mapper.SetDevmode(first.Get(), DevModeOffset::End + 10), ExceptionInvalidData);
}

// A data model's settings into the DEVMODE, with a feature manager as the data model's source.
class FromDataModelTest : public MsDevmodeValueMapperTest {
protected:
    void SetUp() override
    {
        printer_ = printers_.Printer(capability::kPsColor);
        WritePaper(dm_, {1, 2159, 2794, DM_PAPERSIZE | DM_FORMNAME, u"Letter"});
        settings_ = std::make_unique<XDevmode>(dm_.Get(), dm_.Size(), false);
        CreateMsFeatureManager(manager_, printer_, settings_.get(), 3, nullptr, nullptr);
        model_ = PopulatedDataModel(RepositoryFile("examples/datamodels/base.json"), {manager_.get()});
        // The manager brings back the DEVMODE's bin at the first tray change; have that done here, so
        // that the tests set the data model's tray themselves.
        Root().GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}).SetValue(ValueId(VAL_TRAY_2));
    }

    DataModelFeatureServices& Services() { return model_->GetFeatureServices(); }
    ListOfFeaturesRef Root() { return Services().GetRootListOfFeatures(); }

    HANDLE printer_ = nullptr;
    DevmodeImage dm_ = PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
    std::unique_ptr<XDevmode> settings_;
    std::unique_ptr<MsFeatureManager> manager_;
    std::unique_ptr<DataModelManager> model_;
};

TEST_F(FromDataModelTest, KindsSelectWhatIsCopied)
{
    struct Case {
        const char* name;
        int kind;
        int orientation;  // dmOrientation afterwards
        int copies;
        int duplex;
        int paperSize;
        int languageLevel;  // FEAT_MS_PS_LANGUAGE_LEVEL afterwards, a private row
    };
    const Case cases[] = {
        {"all", 0, 2, 4, 2, 9, VAL_PS_LEVEL_2},
        {"all rows, no paper", 3, 2, 4, 2, 1, VAL_PS_LEVEL_2},
        {"public rows, duplex and the paper", 1, 2, 4, 2, 9, VAL_PS_LEVEL_3},
        {"private rows only", 2, 1, 1, 1, 1, VAL_PS_LEVEL_2},
        {"no rows, but tray and duplex", 7, 1, 1, 2, 1, VAL_PS_LEVEL_3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The DEVMODE as it was made, the data model with other settings.
        dm_.SetU16(DevModeOffset::Orientation, 1);
        dm_.SetU16(DevModeOffset::Copies, 1);
        dm_.SetU16(DevModeOffset::Duplex, 1);
        dm_.SetU16(DevModeOffset::DefaultSource, 7);
        WritePaper(dm_, {1, 2159, 2794, DM_PAPERSIZE | DM_FORMNAME, u"Letter"});
        manager_->SetMsOptionFeatureValue(FEAT_MS_PS_LANGUAGE_LEVEL, VAL_PS_LEVEL_3);
        Root().GetOptionFeature(FeatureId(FEAT_MS_ORIENTATION)).SetValue(ValueId(VAL_ORIENTATION_LANDSCAPE));
        Root().GetIntegerFeature(FeatureId(FEAT_MS_COPIES)).SetValue(4);
        Root().GetOptionFeature(FeatureId(FEAT_MS_PS_LANGUAGE_LEVEL)).SetValue(ValueId(VAL_PS_LEVEL_2));
        Root().GetOptionFeature(FeatureId(FEAT_SIDES_IMAGED)).SetValue(ValueId(VAL_DUPLEX_LONG_EDGE));
        Root()
            .GetOptionFeature(FeatureIdWithContext{FEAT_DOCUMENT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE})
            .SetValue(ValueId(VAL_PAGE_SIZE_A4));

        manager_->SetMsPublicAndPrivateDmSettingsFromDataModel(Services(), c.kind, true);
        EXPECT_EQ(dm_.U16(DevModeOffset::Orientation), c.orientation);
        EXPECT_EQ(dm_.U16(DevModeOffset::Copies), c.copies);
        EXPECT_EQ(dm_.U16(DevModeOffset::Duplex), c.duplex);
        EXPECT_EQ(dm_.U16(DevModeOffset::PaperSize), c.paperSize);
        EXPECT_EQ(manager_->GetMsOptionFeatureValue(FEAT_MS_PS_LANGUAGE_LEVEL), c.languageLevel);
        if (c.paperSize == 9) {
            EXPECT_EQ(ReadPaper(dm_).width, 2100);
            EXPECT_EQ(ReadPaper(dm_).length, 2970);
        }
    }
}

TEST_F(FromDataModelTest, TraysBecomeBinsAndAnUnknownBinIsAutomatic)
{
    struct Case {
        const char* name;
        int tray;
        int bin;
    };
    const Case cases[] = {
        {"automatic selection", VAL_TRAY_AUTO_SELECT, 15},
        {"a mapped tray", VAL_TRAY_1, 260},
        {"a tray the media handler has no bin for", VAL_TRAY_3, 15},
        {"bypass", VAL_TRAY_BYPASS, 4},
    };
    Services().GetMediaHandler().SetMsTrayId(ValueId(VAL_TRAY_1), 260, CXString(u"Upper"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dm_.SetU16(DevModeOffset::DefaultSource, 1);
        Root().GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}).SetValue(ValueId(c.tray));
        manager_->SetMsPublicAndPrivateDmSettingsFromDataModel(Services(), 1, true);
        EXPECT_EQ(dm_.U16(DevModeOffset::DefaultSource), c.bin);
    }
}

TEST_F(FromDataModelTest, AnUnsetFeatureWithoutDefaultsStopsAtItsRow)
{
    // Metafile spooling comes before the page order in the table, orientation after it.
    manager_->SetMsOptionFeatureValue(FEAT_MS_ADV_PRINTING_FEATURES, VAL_ADV_PRINTING_OFF);
    dm_.SetU16(DevModeOffset::Orientation, 1);
    Root().GetOptionFeature(FeatureId(FEAT_MS_ADV_PRINTING_FEATURES)).SetValue(ValueId(VAL_ADV_PRINTING_ON));
    Root().GetOptionFeature(FeatureId(FEAT_MS_PAGE_ORDER)).SetValue(ValueId(), true);
    Root().GetOptionFeature(FeatureId(FEAT_MS_ORIENTATION)).SetValue(ValueId(VAL_ORIENTATION_LANDSCAPE));

    EXPECT_THROW(manager_->SetMsPublicAndPrivateDmSettingsFromDataModel(Services(), 0, false),
                 ExceptionMicrosoftDevmodeValueMappingFailed);
    EXPECT_EQ(manager_->GetMsOptionFeatureValue(FEAT_MS_ADV_PRINTING_FEATURES), VAL_ADV_PRINTING_ON);
    EXPECT_EQ(dm_.U16(DevModeOffset::Orientation), 1);

    // With defaults the unset feature takes its default, and the rest follows.
    manager_->SetMsPublicAndPrivateDmSettingsFromDataModel(Services(), 0, true);
    EXPECT_EQ(manager_->GetMsOptionFeatureValue(FEAT_MS_PAGE_ORDER), VAL_PAGE_ORDER_NORMAL);
    EXPECT_EQ(dm_.U16(DevModeOffset::Orientation), 2);
}

}  // namespace
