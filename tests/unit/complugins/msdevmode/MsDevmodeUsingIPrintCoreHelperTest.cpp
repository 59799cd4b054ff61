// The MS features through the core driver's IPrintCoreHelper: what is asked of the core and how its
// answers and refusals are taken (against a scripted helper), the paper-field bracket, and the
// thinning by what a printer's core offers (against the simulated core driver).
#include "DevmodeTestSupport.h"

#include "msdevmode/MsDevmodeUsingIPrintCoreHelper.h"

#include "host/CoreDriver.h"
#include "t2util/DataModelIds.h"
#include "t2util/TalvoException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

using namespace DataModelIds;
using ::testing::_;
using ::testing::Invoke;
using ::testing::IsNull;
using ::testing::NiceMock;
using ::testing::StrEq;

namespace {

class MockCoreHelper : public IPrintCoreHelper {
public:
    virtual ~MockCoreHelper() = default;
    MOCK_METHOD(HRESULT, QueryInterface, (REFIID, void**), (override));
    MOCK_METHOD(ULONG, AddRef, (), (override));
    MOCK_METHOD(ULONG, Release, (), (override));
    MOCK_METHOD(HRESULT, GetOption, (const DEVMODEW*, DWORD, PCSTR, PCSTR*), (override));
    MOCK_METHOD(HRESULT, SetOptions, (PDEVMODEW, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, PDWORD, PDWORD),
                (override));
    MOCK_METHOD(HRESULT, EnumConstrainedOptions, (const DEVMODEW*, DWORD, PCSTR, PCSTR**, DWORD*), (override));
    MOCK_METHOD(HRESULT, WhyConstrained, (const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**, DWORD*),
                (override));
    MOCK_METHOD(HRESULT, EnumFeatures, (PCSTR**, DWORD*), (override));
    MOCK_METHOD(HRESULT, EnumOptions, (PCSTR, PCSTR**, DWORD*), (override));
    MOCK_METHOD(HRESULT, GetFontSubstitution, (PCWSTR, PCWSTR*), (override));
    MOCK_METHOD(HRESULT, SetFontSubstitution, (PCWSTR, PCWSTR), (override));
    MOCK_METHOD(HRESULT, CreateInstanceOfMSXMLObject, (REFCLSID, IUnknown*, DWORD, REFIID, LPVOID*), (override));
};

// A helper that answers from a map of feature to option and stores what is set, unless a test
// scripts a call itself.
class ScriptedHelper : public NiceMock<MockCoreHelper> {
public:
    ScriptedHelper()
    {
        ON_CALL(*this, GetOption(_, _, _, _))
            .WillByDefault(Invoke([this](const DEVMODEW*, DWORD, PCSTR feature, PCSTR* option) {
                const auto found = options.find(feature);
                if (found == options.end())
                    return E_FAIL;
                *option = found->second.c_str();
                return S_OK;
            }));
        ON_CALL(*this, SetOptions(_, _, _, _, _, _, _))
            .WillByDefault(Invoke(
                [this](PDEVMODEW, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD count, PDWORD written, PDWORD) {
                    for (DWORD i = 0; i < count; ++i)
                        options[pairs[i].pszFeature] = pairs[i].pszOption;
                    *written = count;
                    return S_OK;
                }));
    }

    std::map<std::string, std::string> options = {{"%MetafileSpooling", "True"}, {"%Negative", "False"}};
};

class MsDevmodeUsingIPrintCoreHelperTest : public ::testing::Test {
protected:
    MsDevmodeUsingIPrintCoreHelper Access(std::uint64_t word, IPrintCoreHelper* helper, int mode = 0)
    {
        return MsDevmodeUsingIPrintCoreHelper(printers_.Printer(word), helper, mode == 3 ? nullptr : dm_.Get(),
                                              dm_.Get(), dm_.Size(), mode);
    }

    DevmodeTestPrinters printers_;
    DevmodeImage dm_{std::size_t{144}};
};

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, CoreAnswersMapThroughTheValueTables)
{
    struct Case {
        const char* name;
        std::uint64_t word;
        int type;
        const char* keyword;  // what the core is asked
        const char* answer;   // null: the core fails the call
        int valueEnum;
        int dmValue;
    };
    const Case cases[] = {
        {"short-edge duplex", capability::kPsColor, FEAT_MS_INTERNAL_SIDES_IMAGED, "Duplex", "DuplexTumble",
         VAL_DUPLEX_SHORT_EDGE, 3},
        {"core bit 0x4 asks for PageOrientation", capability::kPostScript | capability::kPageOrientationCore,
         FEAT_MS_ORIENTATION, "PageOrientation", "Landscape", VAL_ORIENTATION_LANDSCAPE, 2},
        {"the PostScript core's own orientation", capability::kPsColor, FEAT_MS_ORIENTATION, "%Orientation",
         "RotatedLandscape", VAL_ORIENTATION_ROTATED_LANDSCAPE, 3},
        {"an empty answer is the table's default", capability::kPsColor, FEAT_MS_ORIENTATION, "%Orientation", "",
         VAL_ORIENTATION_PORTRAIT, 1},
        {"a failed call is the table's default", capability::kPsColor, FEAT_MS_PS_SEND_ERROR_HANDLER, "%PSErrorHandler",
         nullptr, VAL_PS_ERROR_HANDLER_ON, 1},
        {"answers are compared without regard to case", capability::kPsColor, FEAT_MS_PAGE_ORDER, "%PageOrder",
         "backtofront", VAL_PAGE_ORDER_REVERSE, 1},
        {"the booklet option as N-up", capability::kPsColor, FEAT_MS_INTERNAL_NUP, "%PagePerSheet", "Booklet",
         VAL_NUP_1, 0},
        {"Unidrv keywords", capability::kPcl5Color, FEAT_MS_INTERNAL_SIDES_IMAGED, "Duplex", "VERTICAL",
         VAL_DUPLEX_LONG_EDGE, 2},
        {"Unidrv resolution", capability::kPcl5Color, FEAT_MS_RESOLUTION, "Resolution", "Res1200x1200",
         VAL_RESOLUTION_1200X1200, 1200 << 16 | 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHelper helper;
        if (c.answer != nullptr)
            helper.options[c.keyword] = c.answer;
        MsDevmodeUsingIPrintCoreHelper access = Access(c.word, &helper);
        // Mode 0 hands the helper the DEVMODE with its full size.
        EXPECT_CALL(helper, GetOption(dm_.Get(), 220u + 144u, StrEq(c.keyword), _)).Times(2);
        EXPECT_EQ(access.GetMsFeatureValue(c.type, 1), c.valueEnum);
        EXPECT_EQ(access.GetMsFeatureValue(c.type, 0), c.dmValue);
    }

    ScriptedHelper helper;
    helper.options["%OutputFormat"] = "Compressed";
    MsDevmodeUsingIPrintCoreHelper access = Access(capability::kPsColor, &helper);
    EXPECT_THROW(access.GetMsFeatureValue(FEAT_MS_PS_OUTPUT_FORMAT, 1), ExceptionMicrosoftDevmodeValueMappingFailed);
}

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, ModeThreeReadsPublicTypesFromTheDevmodeAndAsksForTheCurrentOne)
{
    ScriptedHelper helper;
    helper.options["Duplex"] = "DuplexTumble";
    helper.options["%PageOrder"] = "BackToFront";
    EXPECT_CALL(helper, GetOption(_, _, _, _)).Times(::testing::AnyNumber());
    MsDevmodeUsingIPrintCoreHelper access = Access(capability::kPsColor, &helper, 3);
    dm_.SetU16(DevModeOffset::Duplex, 2);
    EXPECT_CALL(helper, GetOption(_, _, StrEq("Duplex"), _)).Times(0);
    EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED, 1), VAL_DUPLEX_LONG_EDGE);
    // A null DEVMODE with size 0 is the core's current one.
    EXPECT_CALL(helper, GetOption(IsNull(), 0u, StrEq("%PageOrder"), _));
    EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_PAGE_ORDER, 1), VAL_PAGE_ORDER_REVERSE);
    // Types without keyword are public fields in every mode; types without field read 0.
    dm_.SetU16(DevModeOffset::Copies, 5);
    EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_COPIES, 0), 5);
    EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_UNI_GRAPHICS_MODE, 1), 0);

    // The helper's DEVMODE stays null when the object is re-targeted; in mode 0 it follows.
    DevmodeImage other(144);
    EXPECT_TRUE(access.SetDevmode(other.Get(), other.Size()));
    EXPECT_EQ(access.GetHelperDevmode(), nullptr);
    MsDevmodeUsingIPrintCoreHelper followed = Access(capability::kPsColor, &helper, 0);
    followed.SetDevmode(other.Get(), other.Size());
    EXPECT_EQ(followed.GetHelperDevmode(), other.Get());
    EXPECT_CALL(helper, GetOption(other.Get(), 220u + 144u, StrEq("%PageOrder"), _));
    followed.GetMsFeatureValue(FEAT_MS_PAGE_ORDER, 1);

    // Only the DEVMODE whose length was checked may go to the helper.
    EXPECT_THROW(MsDevmodeUsingIPrintCoreHelper(printers_.Printer(capability::kPsColor), &helper, other.Get(),
                                                dm_.Get(), dm_.Size(), 0),
                 ExceptionInvalidArgument);
}

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, WritesAreTakenOrRefusedByWhatTheCoreAnswers)
{
    struct Case {
        const char* name;
        std::uint64_t word;
        int type;
        int valueEnum;
        const char* keyword;
        const char* option;
        HRESULT hr;
        DWORD written;
        bool accepted;
    };
    const Case cases[] = {
        {"written", capability::kPsColor, FEAT_MS_PS_OUTPUT_FORMAT, VAL_PS_OUTPUT_EPS, "%OutputFormat", "EPS", S_OK, 1,
         true},
        {"E_UNEXPECTED with the pair written", capability::kPsColor, FEAT_MS_PS_OUTPUT_FORMAT, VAL_PS_OUTPUT_EPS,
         "%OutputFormat", "EPS", E_UNEXPECTED, 1, true},
        {"success without the pair written", capability::kPsColor, FEAT_MS_PS_OUTPUT_FORMAT, VAL_PS_OUTPUT_EPS,
         "%OutputFormat", "EPS", S_OK, 0, false},
        {"a failure with the pair written", capability::kPsColor, FEAT_MS_PS_OUTPUT_FORMAT, VAL_PS_OUTPUT_EPS,
         "%OutputFormat", "EPS", E_FAIL, 1, false},
        {"a refused PostScript TrueType format is let go", capability::kPsColor, FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION,
         VAL_PS_TT_DOWNLOAD_BITMAP, "%TTDownloadFormat", "Bitmap", E_INVALIDARG, 0, true},
        {"a refused Unidrv TrueType format is let go", capability::kPcl5Color, FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION,
         VAL_UNI_TT_DOWNLOAD_BITMAP, "TlvTrueTypeFontDlOption", "TTF_DOWNLOAD_AS_BITMAP", E_FAIL, 0, true},
        {"duplex goes by keyword too", capability::kPsColor, FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE,
         "Duplex", "DuplexNoTumble", S_OK, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHelper helper;
        MsDevmodeUsingIPrintCoreHelper access = Access(c.word, &helper);
        EXPECT_CALL(helper, SetOptions(dm_.Get(), 220u + 144u, TRUE, _, 1u, _, _))
            .WillOnce(
                Invoke([&c](PDEVMODEW, DWORD, BOOL, const PRINT_FEATURE_OPTION* pair, DWORD, PDWORD written, PDWORD) {
                    EXPECT_STREQ(pair->pszFeature, c.keyword);
                    EXPECT_STREQ(pair->pszOption, c.option);
                    *written = c.written;
                    return c.hr;
                }));
        if (c.accepted) {
            EXPECT_NO_THROW(access.SetMsFeatureValue(c.type, c.valueEnum, 1));
            continue;
        }
        try {
            access.SetMsFeatureValue(c.type, c.valueEnum, 1);
            ADD_FAILURE() << "not refused";
        } catch (const ExceptionIPrintCoreHelperWriteFailure& e) {
            ASSERT_EQ(c.type, FEAT_MS_PS_OUTPUT_FORMAT);
            char expected[160];
            std::snprintf(expected, sizeof expected,
                          "IPrintCoreHelper::SetOptions, feature 24 (FEAT_MS_PS_OUTPUT_FORMAT): \"%s\" := \"%s\" wrote "
                          "%u of 1 pair and answered 0x%08X",
                          c.keyword, c.option, static_cast<unsigned>(c.written), static_cast<unsigned>(c.hr));
            EXPECT_EQ(e.GetMessage().ToUtf8(), expected);
        }
    }

    // A value without row never reaches the core; a type without keyword goes to its public field.
    ScriptedHelper helper;
    MsDevmodeUsingIPrintCoreHelper access = Access(capability::kPsColor, &helper);
    EXPECT_CALL(helper, SetOptions(_, _, _, _, _, _, _)).Times(0);
    EXPECT_THROW(access.SetMsFeatureValue(FEAT_MS_PS_OUTPUT_FORMAT, 9, 0), ExceptionMicrosoftDevmodeValueMappingFailed);
    access.SetMsFeatureValue(FEAT_MS_COPIES, 4, 0);
    EXPECT_EQ(dm_.U16(DevModeOffset::Copies), 4);
    EXPECT_EQ(dm_.U32(DevModeOffset::Fields), DM_COPIES);
}

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, PagesPerSheetIsWrittenOnlyWhenItChanges)
{
    struct Case {
        const char* name;
        const char* current;
        int type;
        int valueEnum;
        const char* written;  // null: no SetOptions call
    };
    const Case cases[] = {
        {"2-up over 2-up", "2", FEAT_MS_INTERNAL_NUP, VAL_NUP_2, nullptr},
        {"1-up over a booklet", "Booklet", FEAT_MS_INTERNAL_NUP, VAL_NUP_1, nullptr},
        {"booklet off over 4-up", "4", FEAT_MS_INTERNAL_BOOKLET, VAL_MS_BOOKLET_OFF, nullptr},
        {"4-up over 2-up", "2", FEAT_MS_INTERNAL_NUP, VAL_NUP_4, "4"},
        {"booklet on over 2-up", "2", FEAT_MS_INTERNAL_BOOKLET, VAL_MS_BOOKLET_ON, "Booklet"},
        {"booklet off over a booklet writes the first row's option", "Booklet", FEAT_MS_INTERNAL_BOOKLET,
         VAL_MS_BOOKLET_OFF, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHelper helper;
        helper.options["%PagePerSheet"] = c.current;
        MsDevmodeUsingIPrintCoreHelper access = Access(capability::kPsColor, &helper);
        EXPECT_CALL(helper, SetOptions(_, _, _, _, _, _, _)).Times(c.written == nullptr ? 0 : 1);
        access.SetMsFeatureValue(c.type, c.valueEnum, 1);
        EXPECT_EQ(helper.options["%PagePerSheet"], c.written == nullptr ? c.current : c.written);
    }
}

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, TheCoreCannotChangeThePaperBehindThePlugIn)
{
    // The paper as the plug-in set it.
    dm_.SetU16(DevModeOffset::PaperSize, 9);
    dm_.SetU16(DevModeOffset::PaperWidth, 2100);
    dm_.SetU16(DevModeOffset::PaperLength, 2970);
    const char16_t a4[] = u"A4";
    for (std::size_t i = 0; a4[i] != 0; ++i)
        dm_.SetU16(DevModeOffset::FormName + 2 * i, a4[i]);
    dm_.SetU32(DevModeOffset::Fields, DM_PAPERSIZE | DM_FORMNAME | DM_COPIES);
    const std::vector<std::uint8_t> before = dm_.Bytes();

    // A core that rewrites every paper field, and the duplex with them.
    auto meddle = [this] {
        dm_.SetU16(DevModeOffset::PaperSize, 256);
        dm_.SetU16(DevModeOffset::PaperWidth, 1000);
        dm_.SetU16(DevModeOffset::PaperLength, 1500);
        for (std::size_t i = 0; i < 32; ++i)
            dm_.SetU16(DevModeOffset::FormName + 2 * i, u'X');
        dm_.SetU32(DevModeOffset::Fields, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_DUPLEX);
        dm_.SetU16(DevModeOffset::Duplex, 3);
    };
    ScriptedHelper helper;
    helper.options["%PageOrder"] = "BackToFront";
    MsDevmodeUsingIPrintCoreHelper access = Access(capability::kPsColor, &helper);
    EXPECT_CALL(helper, GetOption(_, _, StrEq("%PageOrder"), _))
        .WillOnce(Invoke([&](const DEVMODEW*, DWORD, PCSTR, PCSTR* option) {
            meddle();
            *option = "BackToFront";
            return S_OK;
        }));
    EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_PAGE_ORDER, 1), VAL_PAGE_ORDER_REVERSE);
    // Only what the core did outside the paper stays.
    std::vector<std::uint8_t> expected = before;
    DevmodeImage expectedDm(expected);
    expectedDm.SetU16(DevModeOffset::Duplex, 3);
    expectedDm.SetU32(DevModeOffset::Fields, DM_PAPERSIZE | DM_FORMNAME | DM_DUPLEX);
    EXPECT_EQ(dm_.Bytes(), expectedDm.Bytes());

    // The same around a refused write, which still throws.
    dm_.Bytes() = before;
    EXPECT_CALL(helper, SetOptions(_, _, _, _, _, _, _))
        .WillOnce(Invoke([&](PDEVMODEW, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, PDWORD written, PDWORD) {
            meddle();
            *written = 0;
            return E_FAIL;
        }));
    EXPECT_THROW(access.SetMsFeatureValue(FEAT_MS_PS_OUTPUT_FORMAT, VAL_PS_OUTPUT_EPS, 1),
                 ExceptionIPrintCoreHelperWriteFailure);
    EXPECT_EQ(dm_.Bytes(), expectedDm.Bytes());
}

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, SavesNestAndALongFormNameIsCutTo31Characters)
{
    for (std::size_t i = 0; i < 32; ++i)
        dm_.SetU16(DevModeOffset::FormName + 2 * i, static_cast<std::uint16_t>(u'a' + i % 26));
    ScriptedHelper helper;
    MsDevmodeUsingIPrintCoreHelper access = Access(capability::kPsColor, &helper);
    access.SavePaperFields();
    dm_.SetU16(DevModeOffset::PaperSize, 5);
    access.SavePaperFields();  // nested: the first save stands
    access.RestorePaperFields();
    EXPECT_EQ(dm_.U16(DevModeOffset::PaperSize), 0);
    dm_.SetU16(DevModeOffset::PaperSize, 7);
    access.RestorePaperFields();
    EXPECT_EQ(dm_.U16(DevModeOffset::PaperSize), 0);
    EXPECT_EQ(dm_.U16(DevModeOffset::FormName + 60), u'a' + 30 % 26);
    EXPECT_EQ(dm_.U16(DevModeOffset::FormName + 62), 0);
    // A restore without a save leaves the DEVMODE alone.
    dm_.SetU16(DevModeOffset::PaperSize, 8);
    access.RestorePaperFields();
    EXPECT_EQ(dm_.U16(DevModeOffset::PaperSize), 8);
}

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, OfferedFeaturesAreThoseTheCoreAnswers)
{
    ScriptedHelper helper;
    MsDevmodeUsingIPrintCoreHelper access = Access(capability::kPsColor, &helper);
    EXPECT_CALL(helper, GetOption(_, _, _, _)).Times(0);
    EXPECT_TRUE(access.IsMsFeatureSupported(FEAT_MS_COPIES));
    EXPECT_TRUE(access.IsMsFeatureSupported(FEAT_MS_COLOR_MODE));
    ::testing::Mock::VerifyAndClearExpectations(&helper);
    EXPECT_TRUE(access.IsMsFeatureSupported(FEAT_MS_ADV_PRINTING_FEATURES));
    EXPECT_FALSE(access.IsMsFeatureSupported(FEAT_MS_PS_OUTPUT_FORMAT));
    helper.options["%OutputFormat"] = "";
    EXPECT_FALSE(access.IsMsFeatureSupported(FEAT_MS_PS_OUTPUT_FORMAT));
    helper.options["%OutputFormat"] = "Speed";
    EXPECT_TRUE(access.IsMsFeatureSupported(FEAT_MS_PS_OUTPUT_FORMAT));
}

// Printers whose core lacks a feature, against the simulated core driver.
host::CoreFeatureTable Without(const std::set<std::string>& lacking, std::vector<host::CoreFeature> more = {})
{
    host::CoreFeatureTable table = host::CoreDevmode::PostScriptCoreFeatures();
    std::erase_if(table.features, [&](const host::CoreFeature& f) { return lacking.count(f.keyword) != 0; });
    for (host::CoreFeature& feature : more)
        table.features.push_back(std::move(feature));
    return table;
}

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, ThinningFollowsWhatThePrintersCoreOffers)
{
    struct Case {
        const char* name;
        std::uint64_t word;
        std::set<std::string> lacking;
        std::set<int> absentTypes;
        std::set<int> presentTypes;
    };
    const Case cases[] = {
        {"every feature",
         capability::kPsColor,
         {},
         {},
         {FEAT_MS_PAGE_ORDER, FEAT_MS_ADV_PRINTING_FEATURES, FEAT_MS_INTERNAL_NUP}},
        {"no metafile spooling: no page order either",
         capability::kPsColor,
         {"%MetafileSpooling"},
         {FEAT_MS_PAGE_ORDER, FEAT_MS_ADV_PRINTING_FEATURES},
         {FEAT_MS_INTERNAL_NUP, FEAT_MS_INTERNAL_BOOKLET}},
        {"a PCL driver without metafile spooling loses N-up and booklet",
         capability::kPcl5Color,
         {"%MetafileSpooling"},
         {FEAT_MS_PAGE_ORDER, FEAT_MS_ADV_PRINTING_FEATURES, FEAT_MS_INTERNAL_NUP, FEAT_MS_INTERNAL_BOOKLET},
         {FEAT_MS_UNI_GRAPHICS_MODE}},
        {"no negative image",
         capability::kPsNegative,
         {"%Negative"},
         {FEAT_MS_PS_NEGATIVE_IMAGE},
         {FEAT_MS_PS_MIRRORED_IMAGE}},
        {"negative image offered", capability::kPsNegative, {}, {}, {FEAT_MS_PS_NEGATIVE_IMAGE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::CoreHelper core(Without(c.lacking));
        MsDevmodeUsingIPrintCoreHelper access(printers_.Printer(c.word), &core, nullptr, core.CurrentDevmode(),
                                              core.CurrentDevmodeSize(), 3);
        for (int type : c.absentTypes) {
            EXPECT_FALSE(access.IsMsFeatureInTable(type)) << type;
            // A thinned row still names the keyword the core would have.
            if (type == FEAT_MS_ADV_PRINTING_FEATURES || type == FEAT_MS_PS_NEGATIVE_IMAGE) {
                EXPECT_FALSE(access.IsMsFeatureSupported(type)) << type;
            }
        }
        for (int type : c.presentTypes)
            EXPECT_TRUE(access.IsMsFeatureInTable(type)) << type;
        EXPECT_EQ(core.References(), 0);  // the helper is used as given
    }
}

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, APrinterWithoutPagesPerSheet)
{
    host::CoreHelper core(Without({"%PagePerSheet"}));
    MsDevmodeUsingIPrintCoreHelper access(printers_.Printer(capability::kPsColor), &core, nullptr,
                                          core.CurrentDevmode(), core.CurrentDevmodeSize(), 3);
    EXPECT_TRUE(access.IsMsFeatureInTable(FEAT_MS_INTERNAL_NUP));
    EXPECT_FALSE(access.IsMsFeatureSupported(FEAT_MS_INTERNAL_NUP));
    EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_INTERNAL_NUP, 1), VAL_NUP_1);
    EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_INTERNAL_BOOKLET, 1), VAL_MS_BOOKLET_OFF);
    const std::vector<std::uint8_t> before =
        DevmodeImage::CopyOf(core.CurrentDevmode(), core.CurrentDevmodeSize()).Bytes();
    EXPECT_THROW(access.SetMsFeatureValue(FEAT_MS_INTERNAL_NUP, VAL_NUP_2, 1), ExceptionIPrintCoreHelperWriteFailure);
    // Writing what already reads is no change at all.
    EXPECT_NO_THROW(access.SetMsFeatureValue(FEAT_MS_INTERNAL_NUP, VAL_NUP_1, 1));
    const std::vector<std::uint8_t> after =
        DevmodeImage::CopyOf(core.CurrentDevmode(), core.CurrentDevmodeSize()).Bytes();
    EXPECT_EQ(after, before);
}

TEST_F(MsDevmodeUsingIPrintCoreHelperTest, PclFeaturesByKeywordOnTheSimulatedCore)
{
    auto feature = [](std::string keyword, std::vector<std::string> options) {
        return host::CoreFeature{std::move(keyword), std::move(options), ""};
    };
    host::CoreHelper core(Without(
        {}, {feature("GraphicsMode", {"HPGL2MODE", "RASTERMODE"}),
             feature("TlvTrueTypeFontDlOption",
                     {"TTF_DOWNLOAD_AS_TRUETYPE", "TTF_DOWNLOAD_AS_BITMAP", "TTF_DOWNLOAD_NONE"}),
             feature("TlvEdgeToEdge", {"EDGE_TO_EDGE_OFF", "EDGE_TO_EDGE_ON"}),
             feature("TlvHalftone", {"TLV_NORMAL_HT", "TLV_HIGH_CONTRAST_HT"}),
             feature("ColorMode", {"24bpp", "Mono", "CustomMono"}), feature("%TextAsGraphics", {"False", "True"})}));
    struct Case {
        const char* name;
        std::uint64_t word;
        int type;
        int valueEnum;
        const char* keyword;
        const char* option;
        int readBack;
    };
    const Case cases[] = {
        {"raster graphics", capability::kPcl5Color, FEAT_MS_UNI_GRAPHICS_MODE, VAL_UNI_GRAPHICS_RASTER, "GraphicsMode",
         "RASTERMODE", VAL_UNI_GRAPHICS_RASTER},
        {"no TrueType download", capability::kPcl5Color, FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION,
         VAL_UNI_TT_DOWNLOAD_NONE, "TlvTrueTypeFontDlOption", "TTF_DOWNLOAD_NONE", VAL_UNI_TT_DOWNLOAD_NONE},
        {"edge to edge", capability::kPcl5Color, FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, VAL_EDGE_TO_EDGE_ON,
         "TlvEdgeToEdge", "EDGE_TO_EDGE_ON", VAL_EDGE_TO_EDGE_ON},
        {"high-contrast halftone", capability::kPcl5Mono, FEAT_MS_UNI_HALFTONE, VAL_UNI_HALFTONE_HIGH_CONTRAST,
         "TlvHalftone", "TLV_HIGH_CONTRAST_HT", VAL_UNI_HALFTONE_HIGH_CONTRAST},
        {"custom mono has its own option", capability::kPcl5Color, FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE,
         VAL_COLOR_MODE_CUSTOM_MONO, "ColorMode", "CustomMono", VAL_COLOR_MODE_CUSTOM_MONO},
        {"print optimisation off is text as graphics", capability::kPcl6Color, FEAT_MS_UNI_PRINT_OPTIMIZATION,
         VAL_UNI_PRINT_OPTIMIZATION_OFF, "%TextAsGraphics", "True", VAL_UNI_PRINT_OPTIMIZATION_OFF},
        {"reverse order", capability::kPcl6Color, FEAT_MS_PAGE_ORDER, VAL_PAGE_ORDER_REVERSE, "%PageOrder",
         "BackToFront", VAL_PAGE_ORDER_REVERSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MsDevmodeUsingIPrintCoreHelper access(printers_.Printer(c.word), &core, nullptr, core.CurrentDevmode(),
                                              core.CurrentDevmodeSize(), 3);
        access.SetMsFeatureValue(c.type, c.valueEnum, 1);
        PCSTR option = nullptr;
        ASSERT_EQ(core.GetOption(nullptr, 0, c.keyword, &option), S_OK);
        EXPECT_STREQ(option, c.option);
        EXPECT_EQ(access.GetMsFeatureValue(c.type, 1), c.readBack);
    }
}

}  // namespace
