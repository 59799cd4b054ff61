// The option tables: the runs and their sizes, the rows of no run, the values each run answers and
// the rows that differ from their neighbours on purpose; and every row that is PostScript of its
// own, run by Ghostscript inside a feature block.
#include "renps/insertion/OptionTables.h"

#include "TestFiles.h"

#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace DataModelIds;
using namespace OptionTables;

namespace {

std::string Text(const char16_t* text)
{
    return CXString(text).ToUtf8();
}

const OptionTableRow* RowOf(std::span<const OptionTableRow> run, std::int32_t value)
{
    for (const OptionTableRow& row : run) {
        if (row.valueId == value)
            return &row;
    }
    return nullptr;
}

TEST(OptionTables, TwentySevenRunsOf233Rows)
{
    const std::vector<std::size_t> sizes = {8, 4, 2, 10, 2,  2, 3, 42, 22, 3, 5, 5,  5, 2,
                                            3, 8, 6, 22, 38, 2, 2, 3,  2,  2, 2, 19, 9};
    ASSERT_EQ(kAllRuns.size(), sizes.size());
    std::size_t rows = 0;
    for (std::size_t r = 0; r < kAllRuns.size(); ++r) {
        SCOPED_TRACE("run " + std::to_string(r));
        const std::span<const OptionTableRow> run = kAllRuns[r];
        EXPECT_EQ(run.size(), sizes[r]);
        rows += run.size();
        std::set<std::int32_t> values;
        for (const OptionTableRow& row : run) {
            ASSERT_NE(row.featureKeyword, nullptr);
            ASSERT_NE(row.optionKeyword, nullptr);
            ASSERT_NE(row.code, nullptr);
            EXPECT_NE(row.valueId, 0);
            EXPECT_TRUE(values.insert(row.valueId).second) << "value " << row.valueId << " twice";
            EXPECT_EQ(Text(row.featureKeyword), Text(run.front().featureKeyword)) << "one feature a run";
        }
    }
    EXPECT_EQ(rows, 233u);

    // The rows of no run, after the OID media types and the procset media colours: value 0, no texts.
    for (const std::span<const OptionTableRow> run : {kOidMediaTypeRows, kProcSetMediaColorRows}) {
        for (int i = 0; i < 3; ++i) {
            const OptionTableRow& spare = run.data()[run.size() + static_cast<std::size_t>(i)];
            EXPECT_EQ(spare.valueId, 0);
            EXPECT_EQ(spare.featureKeyword, nullptr);
            EXPECT_EQ(spare.code, nullptr);
        }
    }
}

TEST(OptionTables, TheRowsThatDifferOnPurpose)
{
    // Trays 5 and 6 both ask for media position 6; the bypass's second line has no indent.
    EXPECT_NE(Text(RowOf(kOidTlvInputSlotRows, VAL_TRAY_5)->code).find("<</MediaPosition 6>>"), std::string::npos);
    EXPECT_NE(Text(RowOf(kOidTlvInputSlotRows, VAL_TRAY_6)->code).find("<</MediaPosition 6>>"), std::string::npos);
    EXPECT_EQ(Text(RowOf(kOidTlvInputSlotRows, VAL_TRAY_BYPASS)->code),
              "      (<<) cvx exec /ManualFeed true (>>) cvx exec setpagedevice\n"
              "<</MediaPosition 5>> setpagedevice");
    // The first comment line ends in a line feed alone, the others in CR LF.
    EXPECT_EQ(Text(kOidOutputColorCorrectionCommentRows[0].code), "%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_NONE;\n");
    for (std::size_t i = 1; i < kOidOutputColorCorrectionCommentRows.size(); ++i)
        EXPECT_EQ(Text(kOidOutputColorCorrectionCommentRows[i].code)
                      .substr(Text(kOidOutputColorCorrectionCommentRows[i].code).size() - 2),
                  "\r\n");
    EXPECT_EQ(Text(RowOf(kOidOutputColorCorrectionRows, VAL_COLOR_CMYK_SIMULATION)->optionKeyword), "CMYKSimulation");
    // The procset's colours lack System-Default, Custom6 and Custom7; its first two rows are special.
    for (std::int32_t missing : {VAL_MEDIA_COLOR_SYSTEM_DEFAULT, VAL_MEDIA_COLOR_CUSTOM_6, VAL_MEDIA_COLOR_CUSTOM_7})
        EXPECT_EQ(RowOf(kProcSetMediaColorRows, missing), nullptr) << missing;
    EXPECT_EQ(Text(RowOf(kProcSetMediaColorRows, VAL_UNSPECIFIED)->code),
              "1 dict dup /MediaColor null put setpagedevice");
    EXPECT_EQ(Text(RowOf(kProcSetMediaColorRows, VAL_MEDIA_COLOR_CLEAR)->code),
              "1 dict dup /MediaColor (transparent) put setpagedevice");
    EXPECT_EQ(Text(RowOf(kProcSetMediaColorRows, VAL_MEDIA_COLOR_GOLDENROD)->code),
              "1 dict dup /MediaColor (goldenrod) put setpagedevice");
    EXPECT_EQ(Text(RowOf(kProcSetCollateRows, VAL_COLLATED)->code), "1 dict dup/Collate true put setpagedevice");
    // Enhancement on asks for 600 by 600 in both its rows.
    for (const OptionTableRow& row : kPrnQualityEnhancementOnRows)
        EXPECT_NE(Text(row.code).find("[600 600]"), std::string::npos);
    EXPECT_EQ(Text(RowOf(kPrnQualityColorRows, VAL_PRINT_QUALITY_PHOTO)->code),
              "<<\n     /HWResolution [600 600]\n\t userdict /talvo$ValuesPerColorComponent 16 put\n"
              "   >> talvo$pagedevice copy pop ");
    EXPECT_EQ(Text(RowOf(kProcSetInputSlotRows, VAL_TRAY_5)->code),
              "4 dict dup /ManualFeed true put dup /MediaPosition null put dup /DeferredMediaSelection true put "
              "dup /PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse");
    // Names in parentheses that are not the option keyword.
    EXPECT_EQ(Text(RowOf(kOidMediaTypeRows, VAL_MEDIA_TYPE_COLORED_PAPER)->code),
              "      (<<) cvx exec /MediaType (Color) (>>) cvx exec setpagedevice");
    EXPECT_EQ(Text(RowOf(kVcdMediaTypeRows, VAL_MEDIA_TYPE_ENVELOPE)->code), "Envelope");
    EXPECT_EQ(Text(RowOf(kVcdMediaTypeRows, VAL_MEDIA_TYPE_CARDSTOCK)->optionKeyword), "Heavyweight");
    EXPECT_EQ(Text(RowOf(kVcdOutputBinRows, VAL_OUTPUT_BIN_SIDE)->code), "SideTray");
    EXPECT_EQ(Text(RowOf(kVcdTlvInputSlotRows, VAL_TRAY_BYPASS)->code), "/ManualFeed true");
}

TEST(OptionTables, TheOidTextRows)
{
    for (const std::span<const OidTextRow> run :
         {kStartSheetCommentRows, kStartSheetPjlRows, kGrayscaleGraphicsRows, kAntiWrinkleRows}) {
        for (const OidTextRow& row : run)
            EXPECT_EQ(static_cast<std::size_t>(row.length), std::u16string(row.text).size());
    }
    EXPECT_EQ(Text(FindOidTextRow(kStartSheetPjlRows, VAL_START_SHEET_FULL)),
              "@PJL COMMENT OID_ATT_START_SHEET OID_VAL_JOB_SHEET_FULL;\n");
    EXPECT_EQ(Text(FindOidTextRow(kStartSheetCommentRows, VAL_UNSPECIFIED)),
              "%%OID_ATT_START_SHEET OID_VAL_JOB_SHEET_USER;\n");
    EXPECT_EQ(Text(FindOidTextRow(kAntiWrinkleRows, 4711)), "%%OID_ATT_ANTI_WRINKLE OID_VAL_ANTI_WRINKLE_OFF;\n")
        << "no row: the first";
    EXPECT_EQ(Text(FindOidTextRow(kGrayscaleGraphicsRows, VAL_GRAYSCALE_GRAPHICS_ON)),
              "%%OID_ATT_PROCESS_GRAYSCALE_GRAPHICS_ENABLED TRUE;\n");
    EXPECT_EQ(FindOidTextRow({}, 1), nullptr);
}

// The core driver's feature-block procedures as the test stands them in: the block runs stopped,
// an error is reported, and whatever the code left on the stacks is cleared.
constexpr char kFeatureProlog[] = R"(
/tst$sentinel (tst$fb) def
/featurebegin { countdictstack tst$sentinel mark } bind def
/featurecleanup {
  stopped { (FEATURE-ERROR ) print $error /errorname get == } if
  { cleartomark dup tst$sentinel eq { pop exit } if } loop
  countdictstack exch sub dup 0 gt { { end } repeat } { pop } ifelse
} bind def
/talvo$pagedevice 20 dict def
)";

TEST(OptionTables, EveryPostScriptRowRunsInGhostscript)
{
    if (std::system("gs --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "Ghostscript is not installed";
    // The runs whose rows are PostScript on their own (the short forms are pieces of a larger block,
    // the comment form is no PostScript).
    const std::span<const OptionTableRow> runs[] = {
        kOidTlvInputSlotRows,
        kOidResolutionRows,
        kOidCollateRows,
        kOidOutputBinRows,
        kOidPageDeliveryRows,
        kOidJobOffsetRows,
        kOidDuplexRows,
        kOidMediaTypeRows,
        kOidMediaColorRows,
        kOidRgbSourceRows,
        kOidCmykSourceRows,
        kOidOutputColorCorrectionRows,
        kPrnQualityColorRows,
        kPrnQualityEnhancementOnRows,
        kPrnQualityEnhancementOffRows,
        kProcSetCollateRows,
        kProcSetMediaColorRows,
        kProcSetInputSlotRows,
    };
    std::string program = kFeatureProlog;
    int count = 0;
    for (const std::span<const OptionTableRow>& run : runs) {
        for (const OptionTableRow& row : run) {
            std::string code = Text(row.code);
            // The input-slot formats take the paper's width and length.
            for (std::size_t at = code.find("%s"); at != std::string::npos; at = code.find("%s"))
                code.replace(at, 2, "612");
            program += "featurebegin{\n" + code + "\n}featurecleanup\n(ROW " + std::to_string(count++) + ") =\n";
        }
    }
    program += "(DONE) = count 0 ne { (STACK-LEFT) = } if\n";

    testfiles::TempFolder folder("renps-tables");
    const std::string input = (folder.Path() / "rows.ps").string();
    const std::string output = (folder.Path() / "gs.txt").string();
    std::ofstream(input, std::ios::binary) << program;
    const int status = std::system(
        ("gs -q -dNOSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + input + "' > '" + output + "' 2>&1").c_str());
    std::ifstream in(output, std::ios::binary);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.find("FEATURE-ERROR"), std::string::npos) << said;
    EXPECT_EQ(said.find("Error"), std::string::npos) << said;
    EXPECT_EQ(said.find("STACK-LEFT"), std::string::npos) << said;
    EXPECT_NE(said.find("ROW " + std::to_string(count - 1) + "\nDONE"), std::string::npos) << said;
}

}  // namespace
