// The MS feature table and the access base: row selection by the driver's capability words,
// thinning, value mapping, defaults, the public DEVMODE fields, and DEVMODEs whose sizes lie.
#include "DevmodeTestSupport.h"

#include "msdevmode/MsDevmodeBase.h"

#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

// The base with the private features left to the public fields, and a chosen set of features that
// the "core" does not offer.
class TableAccess : public MsDevmodeBase {
public:
    TableAccess(HANDLE printer, DEVMODEW* devmode, std::size_t length, std::set<int> notOffered = {})
        : MsDevmodeBase(printer, devmode, length), notOffered_(std::move(notOffered))
    {
        PruneFeatureTable();
    }
    int GetMsFeatureValue(int type, int mode) override
    {
        bool found = false;
        return GetPublicDmFeatureValue_Helper(type, mode, found);
    }
    void SetMsFeatureValue(int type, int value, int mode) override
    {
        SetPublicDmFeatureValue_Helper(type, value, mode);
    }
    bool IsMsFeatureSupported(int type) override
    {
        asked.push_back(type);
        return notOffered_.count(type) == 0;
    }

    std::vector<int> asked;

private:
    std::set<int> notOffered_;
};

// The tables as the driver kinds define them, written out here so that the code is checked
// against them rather than against itself.

bool SameKeyword(const char* a, const char* b)
{
    return a == nullptr || b == nullptr ? a == b : std::strcmp(a, b) == 0;
}

// A row of a value table: DEVMODE value, ValueEnum, label, core keyword (null: none).
struct ValueRow {
    int dmValue;
    int valueEnum;
    std::u16string name;
    const char* keyword;

    friend bool operator==(const ValueRow& a, const ValueRow& b)
    {
        return a.dmValue == b.dmValue && a.valueEnum == b.valueEnum && a.name == b.name &&
               SameKeyword(a.keyword, b.keyword);
    }
    friend std::ostream& operator<<(std::ostream& out, const ValueRow& row)
    {
        return out << "{" << row.dmValue << ", " << row.valueEnum << ", " << CXString(row.name).ToUtf8() << ", "
                   << (row.keyword != nullptr ? row.keyword : "(none)") << "}";
    }
};
using ValueRows = std::vector<ValueRow>;

ValueRows RowsOf(std::span<const MsDmValueRow> table)
{
    ValueRows rows;
    for (const MsDmValueRow& row : table)
        rows.push_back({row.dmValue, row.valueEnum, row.name, row.coreKeyword});
    return rows;
}

constexpr int Dpi(int x, int y)
{
    return x << 16 | y;
}

const ValueRows kOrientationPostScript = {{1, 5010, u"Portrait", "Portrait"},
                                          {2, 5011, u"Landscape", "Landscape"},
                                          {3, 5012, u"Rotated Landscape", "RotatedLandscape"}};
const ValueRows kOrientationUnidrv = {{1, 5010, u"Portrait", "PORTRAIT"},
                                      {2, 5011, u"Landscape CC90", "LANDSCAPE_CC90"}};
const ValueRows kDuplexPostScript = {{1, 5420, u"Simplex", "None"},
                                     {2, 5421, u"Duplex Flip Long", "DuplexNoTumble"},
                                     {3, 5422, u"Duplex Flip Short", "DuplexTumble"}};
const ValueRows kDuplexUnidrv = {{1, 5420, u"Simplex", "NONE"},
                                 {3, 5422, u"Duplex Flip Short", "HORIZONTAL"},
                                 {2, 5421, u"Duplex Flip Long", "VERTICAL"}};
const ValueRows kResolutionPostScript = {
    {Dpi(600, 600), 5023, u"600x600dpi", "600x600dpi"},       {Dpi(200, 200), 5020, u"200x200dpi", "200x200dpi"},
    {Dpi(300, 300), 5021, u"300x300dpi", "300x300dpi"},       {Dpi(400, 200), 5029, u"400x200dpi", "400x200dpi"},
    {Dpi(400, 400), 5022, u"400x400dpi", "400x400dpi"},       {Dpi(600, 1200), 5024, u"600x1200dpi", "600x1200dpi"},
    {Dpi(1200, 600), 5025, u"1200x600dpi", "1200x600dpi"},    {Dpi(1200, 1200), 5026, u"1200x1200dpi", "1200x1200dpi"},
    {Dpi(1800, 1800), 5027, u"1800x1800dpi", "1800x1800dpi"}, {Dpi(2400, 2400), 5028, u"2400x2400dpi", "2400x2400dpi"}};
const ValueRows kResolutionUnidrv = {
    {Dpi(600, 600), 5023, u"600x600dpi", "Res600x600"},      {Dpi(200, 200), 5020, u"200x200dpi", "Res200x200"},
    {Dpi(300, 300), 5021, u"300x300dpi", "Res300x300"},      {Dpi(400, 200), 5029, u"400x200dpi", "Res400x200"},
    {Dpi(400, 400), 5022, u"400x400dpi", "Res400x400"},      {Dpi(1200, 1200), 5026, u"1200x1200dpi", "Res1200x1200"},
    {Dpi(2400, 2400), 5028, u"2400x2400dpi", "Res2400x2400"}};

// The single table of each other option feature.
const std::map<int, ValueRows> kTablesByType = {
    {FEAT_MS_COLLATION, {{1, 5410, u"Collated", nullptr}, {0, 5411, u"Uncollated", nullptr}}},
    {FEAT_MS_COLOR_MODE,
     {{2, 5970, u"Color", nullptr}, {1, 5971, u"Monochrome", nullptr}, {1, 5972, u"CustomMono", nullptr}}},
    {FEAT_MS_TRUE_TYPE_OPTION,
     {{3, 5053, u"Substitute Device Font", nullptr}, {2, 5051, u"Download Soft Font", nullptr}}},
    {FEAT_MS_ICM_METHOD,
     {{4, 5073, u"ICM by Device", nullptr},
      {1, 5070, u"ICM Disabled", nullptr},
      {2, 5071, u"ICM by Host System", nullptr},
      {3, 5072, u"ICM by Print Driver", nullptr}}},
    {FEAT_MS_ICM_INTENT,
     {{2, 5092, u"Constrast (Pictures)", nullptr},
      {1, 5093, u"Saturate (Graphics)", nullptr},
      {4, 5090, u"Abs Colorimetric (Proof)", nullptr},
      {3, 5091, u"Colorimetric (Match)", nullptr}}},
    {FEAT_MS_INTERNAL_NUP,
     {{0, 7240, u"1-Up", "1"},
      {1, 7241, u"2-Up", "2"},
      {2, 7242, u"4-Up", "4"},
      {3, 7243, u"6-Up", "6"},
      {4, 7244, u"9-Up", "9"},
      {5, 7245, u"16-Up", "16"},
      {0, 7240, u"1-Up (But Booklet)", "Booklet"}}},
    {FEAT_MS_INTERNAL_BOOKLET,
     {{0, 5110, u"Booklet Off", "1"},
      {0, 5110, u"Booklet Off (But 2-Up)", "2"},
      {0, 5110, u"Booklet Off (But 4-Up)", "4"},
      {0, 5110, u"Booklet Off (But 6-Up)", "6"},
      {0, 5110, u"Booklet Off (But 9-Up)", "9"},
      {0, 5110, u"Booklet Off (But 16-Up)", "16"},
      {1, 5111, u"Booklet On", "Booklet"}}},
    {FEAT_MS_PAGE_ORDER, {{0, 5120, u"Normal", "FrontToBack"}, {1, 5121, u"Reverse", "BackToFront"}}},
    {FEAT_MS_INTERNAL_UNI_QUALITY_MACRO,
     {{1, 5131, u"Normal", nullptr},
      {2, 5132, u"Draft", nullptr},
      {0, 5130, u"Best", nullptr},
      {-1, 5133, u"Custom", nullptr}}},
    {FEAT_MS_ADV_PRINTING_FEATURES, {{0, 5150, u"Off", "False"}, {1, 5151, u"On", "True"}}},
    {FEAT_MS_PS_OUTPUT_FORMAT,
     {{0, 5160, u"Speed", "Speed"},
      {1, 5161, u"Portability", "Portability"},
      {2, 5162, u"EPS", "EPS"},
      {3, 5163, u"Archive", "Archive"}}},
    {FEAT_MS_PS_LANGUAGE_LEVEL, {{3, 5172, u"Level 3", "3"}, {2, 5171, u"Level 2", "2"}, {1, 5170, u"Level 1", "1"}}},
    {FEAT_MS_PS_SEND_ERROR_HANDLER, {{1, 5181, u"On", "True"}, {0, 5180, u"Off", "False"}}},
    {FEAT_MS_PS_MIRRORED_IMAGE, {{0, 5190, u"Off", "False"}, {1, 5191, u"On", "True"}}},
    {FEAT_MS_PS_NEGATIVE_IMAGE, {{0, 5200, u"Off", "False"}, {1, 5201, u"On", "True"}}},
    {FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION,
     {{0, 5210, u"Automatic", "Automatic"},
      {1, 5211, u"Outline", "Outline"},
      {2, 5212, u"Bitmap", "Bitmap"},
      {3, 5213, u"Native TrueType", "NativeTrueType"}}},
    {FEAT_MS_UNI_PRINT_OPTIMIZATION, {{1, 5221, u"On", "False"}, {0, 5220, u"Off", "True"}}},
    {FEAT_MS_UNI_GRAPHICS_MODE, {{0, 5231, u"Vector", "HPGL2MODE"}, {1, 5230, u"Raster", "RASTERMODE"}}},
    {FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION,
     {{0, 5250, u"TrueType", "TTF_DOWNLOAD_AS_TRUETYPE"},
      {1, 5251, u"Bitmap", "TTF_DOWNLOAD_AS_BITMAP"},
      {2, 5252, u"None-Print As Graphics", "TTF_DOWNLOAD_NONE"}}},
    {FEAT_MS_UNI_HALFTONE,
     {{0, 5240, u"Greyscale HT Normal", "TLV_NORMAL_HT"},
      {1, 5241, u"Greyscale HT Hi-Contrast", "TLV_HIGH_CONTRAST_HT"},
      {2, 5242, u"Greyscale HT Hi-Brightness", "TLV_HIGH_BRIGHT_HT"}}},
    {FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE,
     {{1, 5970, u"Color", "24bpp"}, {0, 5971, u"Monochrome", "Mono"}, {0, 5972, u"CustomMono", "CustomMono"}}},
    {FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE,
     {{0, 5260, u"Edge To Edge Off", "EDGE_TO_EDGE_OFF"}, {1, 5261, u"Edge To Edge On", "EDGE_TO_EDGE_ON"}}},
};
// The features without any value table.
const int kIntegerTypes[] = {FEAT_MS_SCALE,
                             FEAT_MS_COPIES,
                             FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE,
                             FEAT_MS_INTERNAL_PAPER_SIZE,
                             FEAT_MS_INTERNAL_PAPER_WIDTH,
                             FEAT_MS_INTERNAL_PAPER_LENGTH,
                             FEAT_MS_INTERNAL_MEDIA_TYPE,
                             FEAT_MS_INTERNAL_DITHER_TYPE};

// A row of the feature table: capability mask, generic flag, type, public flag, core keyword.
struct FeatureRow {
    std::uint32_t mask;
    int generic;
    int type;
    const char16_t* name;
    int isPublic;
    const char* keyword;
};
// clang-format off
const FeatureRow kFeatureTable[] = {
    {0x2C0, 1, 23, u"FEAT_MS_ADV_PRINTING_FEATURES", 0, "%MetafileSpooling"},
    {0x807C0, 0, 10, u"FEAT_MS_INTERNAL_SIDES_IMAGED", 1, "Duplex"},
    {0x2C0, 0, 19, u"FEAT_MS_INTERNAL_NUP", 0, "%PagePerSheet"},
    {0x2C0, 0, 20, u"FEAT_MS_INTERNAL_BOOKLET", 0, "%PagePerSheet"},
    {0x2C0, 1, 21, u"FEAT_MS_PAGE_ORDER", 0, "%PageOrder"},
    {0xC0, 1, 3, u"FEAT_MS_ORIENTATION", 1, "Orientation"},
    {0x200, 1, 3, u"FEAT_MS_ORIENTATION", 1, "%Orientation"},
    {0x400, 1, 3, u"FEAT_MS_ORIENTATION", 1, "Orientation"},
    {0x80000, 1, 3, u"FEAT_MS_ORIENTATION", 1, "Orientation"},
    {0x200, 1, 24, u"FEAT_MS_PS_OUTPUT_FORMAT", 0, "%OutputFormat"},
    {0x200, 1, 27, u"FEAT_MS_PS_MIRRORED_IMAGE", 0, "%Mirroring"},
    {0x1200, 1, 28, u"FEAT_MS_PS_NEGATIVE_IMAGE", 0, "%Negative"},
    {0x200, 1, 25, u"FEAT_MS_PS_LANGUAGE_LEVEL", 0, "%OutputPSLevel"},
    {0x200, 1, 26, u"FEAT_MS_PS_SEND_ERROR_HANDLER", 0, "%PSErrorHandler"},
    {0x200, 1, 29, u"FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION", 0, "%TTDownloadFormat"},
    {0xC0, 1, 30, u"FEAT_MS_UNI_PRINT_OPTIMIZATION", 0, "%TextAsGraphics"},
    {0x2C0, 1, 11, u"FEAT_MS_TRUE_TYPE_OPTION", 1, nullptr},
    {0x807C0, 1, 8, u"FEAT_MS_RESOLUTION", 1, "Resolution"},
    {0x807C0, 1, 5, u"FEAT_MS_COPIES", 1, nullptr},
    {0x807C0, 1, 6, u"FEAT_MS_COLLATION", 1, nullptr},
    {0x200, 1, 4, u"FEAT_MS_SCALE", 1, nullptr},
    {0x80FC0, 1, 9, u"FEAT_MS_COLOR_MODE", 1, nullptr},
    {0x817C0, 1, 9, u"FEAT_MS_COLOR_MODE", 1, nullptr},
    {0x80FC0, 1, 15, u"FEAT_MS_ICM_METHOD", 1, nullptr},
    {0x80FC0, 1, 16, u"FEAT_MS_ICM_INTENT", 1, nullptr},
    {0x807C0, 0, 12, u"FEAT_MS_INTERNAL_PAPER_SIZE", 1, nullptr},
    {0x807C0, 0, 13, u"FEAT_MS_INTERNAL_PAPER_WIDTH", 1, nullptr},
    {0x807C0, 0, 14, u"FEAT_MS_INTERNAL_PAPER_LENGTH", 1, nullptr},
    {0x807C0, 0, 7, u"FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE", 1, nullptr},
    {0x807C0, 0, 17, u"FEAT_MS_INTERNAL_MEDIA_TYPE", 1, nullptr},
    {0, 0, 18, u"FEAT_MS_INTERNAL_DITHER_TYPE", 1, nullptr},
    {0, 0, 22, u"FEAT_MS_INTERNAL_UNI_QUALITY_MACRO", 0, nullptr},
    {0x80, 1, 31, u"FEAT_MS_UNI_GRAPHICS_MODE", 0, "GraphicsMode"},
    {0xC0, 1, 32, u"FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION", 0, "TlvTrueTypeFontDlOption"},
    {0xC0, 0, 35, u"FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE", 0, "TlvEdgeToEdge"},
    {0xC0, 1, 33, u"FEAT_MS_UNI_HALFTONE", 0, "TlvHalftone"},
    {0x8C0, 0, 34, u"FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE", 0, "ColorMode"},
};
// clang-format on

// The numbers of the rows an access kept, in the table written out above.
std::vector<int> RowNumbers(const MsDevmodeBase& access)
{
    std::vector<int> numbers;
    for (const MsFeatureTableEntry& row : access.GetFeatureTable()) {
        for (std::size_t i = 0; i < std::size(kFeatureTable); ++i) {
            const FeatureRow& expected = kFeatureTable[i];
            if (expected.type == row.type && expected.mask == row.capabilityMask &&
                SameKeyword(expected.keyword, row.coreKeyword))
                numbers.push_back(static_cast<int>(i));
        }
    }
    return numbers;
}

enum class Tables { PostScript, Unidrv, None };

class MsDevmodeBaseTest : public ::testing::Test {
protected:
    TableAccess Access(std::uint64_t word, std::set<int> notOffered = {})
    {
        return TableAccess(printers_.Printer(word), devmode_.Get(), devmode_.Size(), std::move(notOffered));
    }

    DevmodeTestPrinters printers_;
    DevmodeImage devmode_{200};
};

TEST_F(MsDevmodeBaseTest, RowsFollowKindCoreAndColourBits)
{
    struct Case {
        const char* name;
        std::uint64_t kind, core, colour;
        std::vector<int> rows;
        Tables orientationAndDuplex;  // by the PostScript-core flag
        Tables resolution;
    };
    using enum Tables;
    // clang-format off
    const Case cases[] = {
        {"PostScript, colour 0x800", 0x200, 0x2, 0x800,
         {0, 1, 2, 3, 4, 6, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29},
         PostScript, PostScript},
        {"PostScript, colour 0x1000: negative image, no ICM", 0x200, 0x2, 0x1000,
         {0, 1, 2, 3, 4, 6, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 22, 25, 26, 27, 28, 29}, PostScript, PostScript},
        {"PostScript, both colour bits: no colour mode", 0x200, 0x2, 0x1800,
         {0, 1, 2, 3, 4, 6, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 25, 26, 27, 28, 29}, PostScript, PostScript},
        {"PostScript, no colour bits", 0x200, 0x2, 0,
         {0, 1, 2, 3, 4, 6, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 25, 26, 27, 28, 29}, PostScript, PostScript},
        {"PCL5 colour", 0x80, 0x8, 0x800,
         {0, 1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 21, 23, 24, 25, 26, 27, 28, 29, 32, 33, 34, 35, 36}, Unidrv, Unidrv},
        {"PCL6 mono", 0x40, 0x8, 0,
         {0, 1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 25, 26, 27, 28, 29, 33, 34, 35}, Unidrv, Unidrv},
        {"kind 0x400, PostScript core", 0x400, 0x2, 0x800,
         {1, 7, 17, 18, 19, 21, 23, 24, 25, 26, 27, 28, 29}, PostScript, None},
        {"kind 0x400, core bit 0x4 picks the PostScript resolutions", 0x400, 0x4, 0,
         {1, 7, 17, 18, 19, 25, 26, 27, 28, 29}, PostScript, PostScript},
        {"kind 0x400, core bit 0x8 picks the Unidrv resolutions", 0x400, 0x8, 0,
         {1, 7, 17, 18, 19, 25, 26, 27, 28, 29}, Unidrv, Unidrv},
        {"kind 0x80000, colour 0x1000", 0x80000, 0x8, 0x1000,
         {1, 8, 17, 18, 19, 22, 25, 26, 27, 28, 29}, Unidrv, Unidrv},
        {"kind 0x100", 0x100, 0x2, 0x800,
         {1, 17, 18, 19, 21, 23, 24, 25, 26, 27, 28, 29}, PostScript, None},
        {"no kind bits: nothing applies", 0, 0x2, 0x800, {}, PostScript, None},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableAccess access = Access(c.kind | c.core | c.colour);
        EXPECT_EQ(RowNumbers(access), c.rows);
        EXPECT_EQ(access.IsPostScriptCore(), c.orientationAndDuplex == Tables::PostScript);
        const bool postScript = c.orientationAndDuplex == Tables::PostScript;
        if (access.IsMsFeatureInTable(FEAT_MS_ORIENTATION)) {
            EXPECT_EQ(RowsOf(access.GetDmValueTable_Helper(FEAT_MS_ORIENTATION)),
                      postScript ? kOrientationPostScript : kOrientationUnidrv);
        }
        EXPECT_EQ(RowsOf(access.GetDmValueTable_Helper(FEAT_MS_INTERNAL_SIDES_IMAGED)), c.rows.empty() ? ValueRows{}
                                                                                        : postScript ? kDuplexPostScript
                                                                                                     : kDuplexUnidrv);
        EXPECT_EQ(RowsOf(access.GetDmValueTable_Helper(FEAT_MS_RESOLUTION)),
                  c.resolution == Tables::PostScript ? kResolutionPostScript
                  : c.resolution == Tables::Unidrv   ? kResolutionUnidrv
                                                     : ValueRows{});
        EXPECT_EQ(access.IsMsFeatureInTable(FEAT_MS_COLOR_MODE),
                  std::count(c.rows.begin(), c.rows.end(), 21) + std::count(c.rows.begin(), c.rows.end(), 22) == 1);
        // Integer features never get a table.
        EXPECT_TRUE(access.GetDmValueTable_Helper(FEAT_MS_COPIES).empty());
    }
}

TEST_F(MsDevmodeBaseTest, StaticTableIsTranscribedWhole)
{
    const auto table = MsDevmodeTables::FeatureTable();
    ASSERT_EQ(table.size(), std::size(kFeatureTable));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const FeatureRow& expected = kFeatureTable[i];
        EXPECT_EQ(table[i].capabilityMask, expected.mask);
        EXPECT_EQ(table[i].generic, expected.generic);
        EXPECT_EQ(table[i].type, expected.type);
        EXPECT_EQ(std::u16string(table[i].name), std::u16string(expected.name));
        EXPECT_EQ(table[i].isPublic, expected.isPublic);
        EXPECT_TRUE(SameKeyword(table[i].coreKeyword, expected.keyword))
            << (table[i].coreKeyword != nullptr ? table[i].coreKeyword : "(none)");
        EXPECT_EQ(table[i].reserved, 0);
        EXPECT_TRUE(table[i].valueTable.empty()) << "value tables are attached per driver";
    }

    // The value tables, the ones that differ by core and the single one of each other type.
    EXPECT_EQ(RowsOf(MsDevmodeTables::OrientationPostScript()), kOrientationPostScript);
    EXPECT_EQ(RowsOf(MsDevmodeTables::OrientationUnidrv()), kOrientationUnidrv);
    EXPECT_EQ(RowsOf(MsDevmodeTables::DuplexPostScript()), kDuplexPostScript);
    EXPECT_EQ(RowsOf(MsDevmodeTables::DuplexUnidrv()), kDuplexUnidrv);
    EXPECT_EQ(RowsOf(MsDevmodeTables::ResolutionPostScript()), kResolutionPostScript);
    EXPECT_EQ(RowsOf(MsDevmodeTables::ResolutionUnidrv()), kResolutionUnidrv);
    for (const auto& [type, rows] : kTablesByType) {
        SCOPED_TRACE("type " + std::to_string(type));
        EXPECT_EQ(RowsOf(MsDevmodeTables::ForType(type)), rows);
        EXPECT_FALSE(MsDevmodeTables::IsIntegerType(type));
    }
    for (int type : {FEAT_MS_ORIENTATION, FEAT_MS_INTERNAL_SIDES_IMAGED, FEAT_MS_RESOLUTION}) {
        SCOPED_TRACE("type " + std::to_string(type));
        EXPECT_TRUE(MsDevmodeTables::ForType(type).empty()) << "its table depends on the driver";
        EXPECT_FALSE(MsDevmodeTables::IsIntegerType(type));
    }
    for (int type : kIntegerTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        EXPECT_TRUE(MsDevmodeTables::ForType(type).empty());
        EXPECT_TRUE(MsDevmodeTables::IsIntegerType(type));
    }
}

TEST_F(MsDevmodeBaseTest, ThinningAsksTheCoreForAdvancedPrintingAndNegativeImage)
{
    struct Case {
        const char* name;
        std::uint64_t word;
        std::set<int> notOffered;
        std::vector<int> removedTypes;
        std::vector<int> asked;
    };
    const Case cases[] = {
        {"everything offered",
         capability::kPsColor,
         {},
         {},
         {FEAT_MS_ADV_PRINTING_FEATURES, FEAT_MS_PS_NEGATIVE_IMAGE}},
        {"PostScript without advanced printing loses page order",
         capability::kPsColor,
         {FEAT_MS_ADV_PRINTING_FEATURES},
         {FEAT_MS_PAGE_ORDER, FEAT_MS_ADV_PRINTING_FEATURES},
         {FEAT_MS_ADV_PRINTING_FEATURES, FEAT_MS_PS_NEGATIVE_IMAGE}},
        {"PCL without advanced printing loses N-up and booklet as well",
         capability::kPcl5Color,
         {FEAT_MS_ADV_PRINTING_FEATURES},
         {FEAT_MS_PAGE_ORDER, FEAT_MS_ADV_PRINTING_FEATURES, FEAT_MS_INTERNAL_NUP, FEAT_MS_INTERNAL_BOOKLET},
         {FEAT_MS_ADV_PRINTING_FEATURES}},
        {"kind 0x400 keeps its rows",
         0x400 | 0x2 | 0x800,
         {FEAT_MS_ADV_PRINTING_FEATURES},
         {},
         {FEAT_MS_ADV_PRINTING_FEATURES, FEAT_MS_PS_NEGATIVE_IMAGE}},
        {"PostScript without negative image",
         capability::kPsNegative,
         {FEAT_MS_PS_NEGATIVE_IMAGE},
         {FEAT_MS_PS_NEGATIVE_IMAGE},
         {FEAT_MS_ADV_PRINTING_FEATURES, FEAT_MS_PS_NEGATIVE_IMAGE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> before;
        const TableAccess everything = Access(c.word);
        for (const MsFeatureTableEntry& row : everything.GetFeatureTable())
            before.insert(row.type);
        TableAccess access = Access(c.word, c.notOffered);
        std::set<int> after;
        for (const MsFeatureTableEntry& row : access.GetFeatureTable())
            after.insert(row.type);
        std::vector<int> removed;
        for (int type : before) {
            if (after.count(type) == 0)
                removed.push_back(type);
        }
        std::vector<int> expected = c.removedTypes;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(removed, expected);
        EXPECT_EQ(access.asked, c.asked);
    }
}

TEST_F(MsDevmodeBaseTest, ValuesMapBetweenDevmodeValuesValueEnumsAndKeywords)
{
    TableAccess ps = Access(capability::kPsColor);
    TableAccess pcl = Access(capability::kPcl5Color);
    constexpr int k600 = 600 << 16 | 600;
    constexpr int k1800 = 1800 << 16 | 1800;

    struct ToValueEnum {
        const char* name;
        const MsDevmodeBase* access;
        int type, dmValue, valueEnum;
    };
    const ToValueEnum toValueEnum[] = {
        {"colour 1 is monochrome, not custom mono", &ps, FEAT_MS_COLOR_MODE, 1, VAL_COLOR_MODE_MONOCHROME},
        {"colour 2", &ps, FEAT_MS_COLOR_MODE, 2, VAL_COLOR_MODE_COLOR},
        {"an unknown colour is the default", &ps, FEAT_MS_COLOR_MODE, 7, VAL_COLOR_MODE_COLOR},
        {"N-up 0 is 1-up", &ps, FEAT_MS_INTERNAL_NUP, 0, VAL_NUP_1},
        {"booklet 0 is off", &ps, FEAT_MS_INTERNAL_BOOKLET, 0, VAL_MS_BOOKLET_OFF},
        {"600 dpi, PostScript table", &ps, FEAT_MS_RESOLUTION, k600, VAL_RESOLUTION_600X600},
        {"600 dpi, Unidrv table", &pcl, FEAT_MS_RESOLUTION, k600, VAL_RESOLUTION_600X600},
        {"an integer feature passes unchanged", &ps, FEAT_MS_COPIES, 3, 3},
        {"a type without row passes unchanged", &ps, FEAT_MS_UNI_HALFTONE, 2, 2},
    };
    for (const ToValueEnum& c : toValueEnum) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.access->GetValueEnumFromMsDmValue_Helper(c.type, c.dmValue), c.valueEnum);
    }

    struct ToDmValue {
        const char* name;
        const MsDevmodeBase* access;
        int type, valueEnum, dmValue;
        bool throws;
    };
    const ToDmValue toDmValue[] = {
        {"custom mono is colour 1", &ps, FEAT_MS_COLOR_MODE, VAL_COLOR_MODE_CUSTOM_MONO, 1, false},
        {"long-edge duplex", &ps, FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE, 2, false},
        {"1800 dpi in the PostScript table", &ps, FEAT_MS_RESOLUTION, VAL_RESOLUTION_1800X1800, k1800, false},
        {"1800 dpi is not in the Unidrv table", &pcl, FEAT_MS_RESOLUTION, VAL_RESOLUTION_1800X1800, 0, true},
        {"an integer feature passes unchanged", &ps, FEAT_MS_SCALE, 75, 75, false},
        {"an unknown ValueEnum", &ps, FEAT_MS_COLOR_MODE, 5999, 0, true},
    };
    for (const ToDmValue& c : toDmValue) {
        SCOPED_TRACE(c.name);
        if (c.throws)
            EXPECT_THROW(c.access->GetMsDmValueFromValueEnum_Helper(c.type, c.valueEnum),
                         ExceptionMicrosoftDevmodeValueMappingFailed);
        else
            EXPECT_EQ(c.access->GetMsDmValueFromValueEnum_Helper(c.type, c.valueEnum), c.dmValue);
    }

    struct FromKeyword {
        const char* name;
        const MsDevmodeBase* access;
        int type;
        const char* keyword;
        int valueEnum, dmValue;
        bool throws;
    };
    const FromKeyword fromKeyword[] = {
        {"case does not matter", &ps, FEAT_MS_INTERNAL_SIDES_IMAGED, "duplexnotumble", VAL_DUPLEX_LONG_EDGE, 2, false},
        {"Unidrv duplex", &pcl, FEAT_MS_INTERNAL_SIDES_IMAGED, "VERTICAL", VAL_DUPLEX_LONG_EDGE, 2, false},
        {"the booklet option of N-up", &ps, FEAT_MS_INTERNAL_NUP, "Booklet", VAL_NUP_1, 0, false},
        {"the booklet option of booklet", &ps, FEAT_MS_INTERNAL_BOOKLET, "Booklet", VAL_MS_BOOKLET_ON, 1, false},
        {"1800 dpi from a Unidrv core", &pcl, FEAT_MS_RESOLUTION, "1800x1800dpi", 0, 0, true},
        {"a PostScript keyword on a Unidrv core", &pcl, FEAT_MS_INTERNAL_SIDES_IMAGED, "DuplexTumble", 0, 0, true},
        {"rows without keywords", &ps, FEAT_MS_COLLATION, "1", 0, 0, true},
        {"no table", &ps, FEAT_MS_COPIES, "1", 0, 0, true},
    };
    for (const FromKeyword& c : fromKeyword) {
        SCOPED_TRACE(c.name);
        if (c.throws) {
            EXPECT_THROW(c.access->GetFeatureValueFromIPrintCoreHelperValue_Helper(c.type, c.keyword, 1),
                         ExceptionMicrosoftDevmodeValueMappingFailed);
        } else {
            EXPECT_EQ(c.access->GetFeatureValueFromIPrintCoreHelperValue_Helper(c.type, c.keyword, 1), c.valueEnum);
            EXPECT_EQ(c.access->GetFeatureValueFromIPrintCoreHelperValue_Helper(c.type, c.keyword, 0), c.dmValue);
        }
    }
    EXPECT_THROW(ps.GetFeatureValueFromIPrintCoreHelperValue_Helper(FEAT_MS_INTERNAL_SIDES_IMAGED, nullptr, 1),
                 ExceptionInvalidArgumentNullPointer);

    struct ToKeyword {
        const char* name;
        const MsDevmodeBase* access;
        int type, value, mode;
        const char* keyword;  // null: throws
    };
    const ToKeyword toKeyword[] = {
        {"long-edge duplex, PostScript", &ps, FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE, 1, "DuplexNoTumble"},
        {"long-edge duplex, Unidrv", &pcl, FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE, 1, "VERTICAL"},
        {"by DEVMODE value", &ps, FEAT_MS_INTERNAL_SIDES_IMAGED, 3, 0, "DuplexTumble"},
        {"N-up 0 is the first row's", &ps, FEAT_MS_INTERNAL_NUP, 0, 0, "1"},
        {"error handler on", &ps, FEAT_MS_PS_SEND_ERROR_HANDLER, VAL_PS_ERROR_HANDLER_ON, 1, "True"},
        {"text as graphics is the inverse", &pcl, FEAT_MS_UNI_PRINT_OPTIMIZATION, VAL_UNI_PRINT_OPTIMIZATION_ON, 1,
         "False"},
        {"colour rows have no keyword", &ps, FEAT_MS_COLOR_MODE, VAL_COLOR_MODE_COLOR, 1, nullptr},
        {"no row of the value", &ps, FEAT_MS_PS_OUTPUT_FORMAT, 9, 0, nullptr},
    };
    for (const ToKeyword& c : toKeyword) {
        SCOPED_TRACE(c.name);
        if (c.keyword == nullptr)
            EXPECT_THROW(c.access->GetIPrintCoreHelperValueFromFeatureValue_Helper(c.type, c.value, c.mode),
                         ExceptionMicrosoftDevmodeValueMappingFailed);
        else
            EXPECT_STREQ(c.access->GetIPrintCoreHelperValueFromFeatureValue_Helper(c.type, c.value, c.mode), c.keyword);
    }
}

TEST_F(MsDevmodeBaseTest, DefaultsAreTheFirstRowOfTheFeaturesTable)
{
    TableAccess ps = Access(capability::kPsColor);
    TableAccess pcl = Access(capability::kPcl5Color);
    struct Case {
        const char* name;
        MsDevmodeBase* access;
        int type, valueEnum, dmValue;
        bool found;
    };
    const Case cases[] = {
        {"error handler defaults to on", &ps, FEAT_MS_PS_SEND_ERROR_HANDLER, VAL_PS_ERROR_HANDLER_ON, 1, true},
        {"language level defaults to 3", &ps, FEAT_MS_PS_LANGUAGE_LEVEL, VAL_PS_LEVEL_3, 3, true},
        {"orientation", &ps, FEAT_MS_ORIENTATION, VAL_ORIENTATION_PORTRAIT, 1, true},
        {"resolution", &ps, FEAT_MS_RESOLUTION, VAL_RESOLUTION_600X600, 600 << 16 | 600, true},
        {"print optimisation on a PCL driver", &pcl, FEAT_MS_UNI_PRINT_OPTIMIZATION, VAL_UNI_PRINT_OPTIMIZATION_ON, 1,
         true},
        {"a type without row", &ps, FEAT_MS_UNI_GRAPHICS_MODE, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = !c.found;
        EXPECT_EQ(c.access->GetMsOptionFeatureDefaultValueEnum(c.type, found), c.valueEnum);
        EXPECT_EQ(found, c.found);
        found = !c.found;
        EXPECT_EQ(c.access->GetMsOptionFeatureDefaultDmValue(c.type, found), c.dmValue);
        EXPECT_EQ(found, c.found);
    }
    bool found = true;
    EXPECT_THROW(ps.GetMsOptionFeatureDefaultValue(FEAT_MS_COPIES, 1, found), ExceptionMicrosoftFeatureNotFound);
    EXPECT_FALSE(found);
}

TEST_F(MsDevmodeBaseTest, PublicFieldsAreWrittenWithTheirFieldBits)
{
    TableAccess access = Access(capability::kPsColor);
    struct Case {
        const char* name;
        int type, dmValue;
        std::size_t offset;
        std::size_t width;
        DWORD bit;
    };
    const Case cases[] = {
        {"orientation", FEAT_MS_ORIENTATION, 2, DevModeOffset::Orientation, 2, DM_ORIENTATION},
        {"scale", FEAT_MS_SCALE, 75, DevModeOffset::Scale, 2, DM_SCALE},
        {"copies", FEAT_MS_COPIES, 12, DevModeOffset::Copies, 2, DM_COPIES},
        {"collation", FEAT_MS_COLLATION, 1, DevModeOffset::Collate, 2, DM_COLLATE},
        {"default source", FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, 260, DevModeOffset::DefaultSource, 2,
         DM_DEFAULTSOURCE},
        {"colour", FEAT_MS_COLOR_MODE, 2, DevModeOffset::Color, 2, DM_COLOR},
        {"duplex", FEAT_MS_INTERNAL_SIDES_IMAGED, 3, DevModeOffset::Duplex, 2, DM_DUPLEX},
        {"TrueType option", FEAT_MS_TRUE_TYPE_OPTION, 2, DevModeOffset::TTOption, 2, DM_TTOPTION},
        {"ICM method", FEAT_MS_ICM_METHOD, 4, DevModeOffset::ICMMethod, 4, DM_ICMMETHOD},
        {"ICM intent", FEAT_MS_ICM_INTENT, 3, DevModeOffset::ICMIntent, 4, DM_ICMINTENT},
        {"media type", FEAT_MS_INTERNAL_MEDIA_TYPE, 0x10002, DevModeOffset::MediaType, 4, DM_MEDIATYPE},
        {"dither type", FEAT_MS_INTERNAL_DITHER_TYPE, 5, DevModeOffset::DitherType, 4, DM_DITHERTYPE},
        {"a negative 16-bit value", FEAT_MS_INTERNAL_SIDES_IMAGED, -1, DevModeOffset::Duplex, 2, DM_DUPLEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage fresh;
        ASSERT_TRUE(access.SetDevmode(fresh.Get(), fresh.Size()));
        EXPECT_EQ(access.SetPublicDmFeatureValue_Helper(c.type, c.dmValue, 0), c.dmValue);
        EXPECT_EQ(fresh.U32(DevModeOffset::Fields), c.bit);
        if (c.width == 2)
            EXPECT_EQ(fresh.U16(c.offset), static_cast<std::uint16_t>(c.dmValue));
        else
            EXPECT_EQ(fresh.U32(c.offset), static_cast<std::uint32_t>(c.dmValue));
        bool found = false;
        EXPECT_EQ(access.GetPublicDmFeatureValue_Helper(c.type, 0, found), c.dmValue);
        EXPECT_TRUE(found);
    }

    // Resolution packs two fields, each taken unsigned.
    DevmodeImage dm;
    access.SetDevmode(dm.Get(), dm.Size());
    access.SetPublicDmFeatureValue_Helper(FEAT_MS_RESOLUTION, 1200 << 16 | 600, 0);
    EXPECT_EQ(dm.U16(DevModeOffset::PrintQuality), 1200);
    EXPECT_EQ(dm.U16(DevModeOffset::YResolution), 600);
    EXPECT_EQ(dm.U32(DevModeOffset::Fields), DM_PRINTQUALITY | DM_YRESOLUTION);
    dm.SetU16(DevModeOffset::PrintQuality, 0xFFFA);  // DMRES_DRAFT and its kin are negative
    dm.SetU16(DevModeOffset::YResolution, 0x8001);
    bool found = false;
    EXPECT_EQ(static_cast<std::uint32_t>(access.GetPublicDmFeatureValue_Helper(FEAT_MS_RESOLUTION, 0, found)),
              0xFFFA8001u);

    // Writing a ValueEnum maps it first; the shared DEVMODE value reads back as the first row's.
    access.SetPublicDmFeatureValue_Helper(FEAT_MS_COLOR_MODE, VAL_COLOR_MODE_CUSTOM_MONO, 1);
    EXPECT_EQ(dm.U16(DevModeOffset::Color), 1);
    EXPECT_NE(dm.U32(DevModeOffset::Fields) & DM_COLOR, 0u);
    EXPECT_EQ(access.GetPublicDmFeatureValue_Helper(FEAT_MS_COLOR_MODE, 1, found), VAL_COLOR_MODE_MONOCHROME);
}

TEST_F(MsDevmodeBaseTest, PaperFieldsAreReadOnlyAndOtherTypesHaveNoField)
{
    TableAccess access = Access(capability::kPsColor);
    DevmodeImage dm;
    access.SetDevmode(dm.Get(), dm.Size());
    dm.SetU16(DevModeOffset::PaperSize, 9);
    dm.SetU16(DevModeOffset::PaperWidth, 2100);
    dm.SetU16(DevModeOffset::PaperLength, 2970);
    const std::vector<std::uint8_t> before = dm.Bytes();
    struct Case {
        const char* name;
        int type;
        int value;
        bool found;
    };
    const Case cases[] = {
        {"paper size", FEAT_MS_INTERNAL_PAPER_SIZE, 9, true},
        {"paper width", FEAT_MS_INTERNAL_PAPER_WIDTH, 2100, true},
        {"paper length", FEAT_MS_INTERNAL_PAPER_LENGTH, 2970, true},
        {"N-up lives in the core's part", FEAT_MS_INTERNAL_NUP, 0, false},
        {"not an MS feature", 999, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = !c.found;
        // The value is not mapped for a type without field, not even in mode 1.
        EXPECT_EQ(access.GetPublicDmFeatureValue_Helper(c.type, 1, found), c.value);
        EXPECT_EQ(found, c.found);
        EXPECT_THROW(access.SetPublicDmFeatureValue_Helper(c.type, 1, 0), ExceptionMicrosoftFeatureNotFound);
        EXPECT_EQ(dm.Bytes(), before);
    }
}

TEST_F(MsDevmodeBaseTest, PclDriversKeepTheirScale)
{
    TableAccess access = Access(capability::kPcl5Color);
    DevmodeImage dm;
    access.SetDevmode(dm.Get(), dm.Size());
    dm.SetU16(DevModeOffset::Scale, 100);
    const std::vector<std::uint8_t> before = dm.Bytes();
    EXPECT_EQ(access.SetPublicDmFeatureValue_Helper(FEAT_MS_SCALE, 50, 0), 50);
    EXPECT_EQ(dm.Bytes(), before);
    bool found = false;
    EXPECT_EQ(access.GetPublicDmFeatureValue_Helper(FEAT_MS_SCALE, 0, found), 100);
    EXPECT_TRUE(found);
}

TEST_F(MsDevmodeBaseTest, DevmodesWhoseSizesLieAreRefused)
{
    struct Case {
        const char* name;
        std::size_t bufferSize;
        std::uint16_t dmSize;
        std::uint16_t dmDriverExtra;
        bool accepted;
    };
    const Case cases[] = {
        {"sizes that fit exactly", 220 + 40, 220, 40, true},
        {"a buffer longer than the sizes", 220 + 40, 220, 10, true},
        {"dmDriverExtra one byte past the buffer", 220 + 39, 220, 40, false},
        {"dmDriverExtra far past the buffer", 220 + 40, 220, 0xFFFF, false},
        {"dmSize past the buffer", 300, 400, 0, false},
        {"dmSize below a DEVMODEW", 220 + 40, 156, 40, false},
        {"a buffer shorter than a DEVMODEW", 100, 100, 0, false},
        {"a buffer too short to hold dmSize", 40, 220, 0, false},
    };
    HANDLE printer = printers_.Printer(capability::kPsColor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes are written first, then the buffer cut to the case's size.
        DevmodeImage dm(std::vector<std::uint8_t>(std::max<std::size_t>(c.bufferSize, DevModeOffset::Fields), 0));
        dm.SetU16(DevModeOffset::Size, c.dmSize);
        dm.SetU16(DevModeOffset::DriverExtra, c.dmDriverExtra);
        dm.Resize(c.bufferSize);
        if (c.accepted) {
            EXPECT_NO_THROW(TableAccess(printer, dm.Get(), dm.Size()));
            continue;
        }
        EXPECT_THROW(TableAccess(printer, dm.Get(), dm.Size()), ExceptionInvalidData);
        // A refused re-target keeps the DEVMODE the object had.
        DevmodeImage good;
        good.SetU16(DevModeOffset::Copies, 4);
        TableAccess access(printer, good.Get(), good.Size());
        EXPECT_THROW(access.SetDevmode(dm.Get(), dm.Size()), ExceptionInvalidData);
        EXPECT_EQ(access.GetDevmode(), good.Get());
        EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_COPIES, 0), 4);
    }
}

TEST_F(MsDevmodeBaseTest, SetDevmodeTerminatesTheNamesAndANullDevmodeHasNoFields)
{
    DevmodeImage dm;
    for (std::size_t i = 0; i < 32; ++i) {
        dm.SetU16(DevModeOffset::DeviceName + 2 * i, u'D');
        dm.SetU16(DevModeOffset::FormName + 2 * i, u'F');
    }
    TableAccess access(printers_.Printer(capability::kPsColor), nullptr, 0);
    EXPECT_TRUE(access.SetDevmode(dm.Get(), dm.Size()));
    EXPECT_EQ(dm.U16(DevModeOffset::DeviceName + 62), 0);
    EXPECT_EQ(dm.U16(DevModeOffset::DeviceName + 60), u'D');
    EXPECT_EQ(dm.U16(DevModeOffset::FormName + 62), 0);
    EXPECT_EQ(dm.U16(DevModeOffset::FormName + 60), u'F');
    // The rows stay as they were built.
    EXPECT_EQ(RowNumbers(access), RowNumbers(Access(capability::kPsColor)));

    EXPECT_FALSE(access.SetDevmode(nullptr, 0));
    bool found = false;
    EXPECT_THROW(access.GetPublicDmFeatureValue_Helper(FEAT_MS_COPIES, 0, found), ExceptionInvalidArgumentNullPointer);
    EXPECT_THROW(access.SetPublicDmFeatureValue_Helper(FEAT_MS_COPIES, 2, 0), ExceptionInvalidArgumentNullPointer);
}

}  // namespace
