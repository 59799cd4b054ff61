// The building blocks every generator makes its insertions with: text into an insertion, the two
// feature-block wrappers, the hexadecimal text, the option-row look-up and the generic emitter with
// its product-data commands, each as a table of cases.
#include "GeneratorTestBed.h"

#include "renps/insertion/FeatureBlocks.h"
#include "renps/insertion/OptionTables.h"

#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

std::string Bytes(const PdlInsertion& record)
{
    return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

TEST(FeatureBlocks, TextBecomesAnInsertionInItsCodePage)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::uint32_t codePage;
        bool made;
        std::string bytes;
    };
    const Case cases[] = {
        {"one character, one byte", u"x", 0, true, "x"},
        {"the ANSI code page", u"caf\u00e9 \u20ac", 0, true, "caf\xE9 \x80"},
        {"a character the ANSI code page lacks", u"\u4e2d", 0, true, "?"},
        {"UTF-8", u"caf\u00e9 \u4e2d", 65001, true, "caf\xC3\xA9 \xE4\xB8\xAD"},
        {"empty: no insertion", u"", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdlInsertion record(77, ByteBuffer("old", 3), 9, REPEAT_EVERY_PAGE);
        record.emitted = true;
        record.lastPage = 4;
        const bool made = TPSInsertionCode::MakeInsertionFromText(record, 175, CXString(c.text), FeatureCodePoint,
                                                                  REPEAT_ONCE_PER_CHANGE, c.codePage);
        EXPECT_EQ(made, c.made);
        if (!c.made) {
            EXPECT_EQ(Bytes(record), "old") << "the record is left as it was";
            EXPECT_EQ(record.featureId, 77);
            EXPECT_TRUE(record.emitted);
            continue;
        }
        EXPECT_EQ(Bytes(record), c.bytes);
        EXPECT_EQ(record.featureId, 175);
        EXPECT_EQ(record.section, FeatureCodePoint);
        EXPECT_EQ(record.repeatType, REPEAT_ONCE_PER_CHANGE);
        EXPECT_FALSE(record.emitted);
        EXPECT_EQ(record.lastPage, 0);
    }
}

TEST(FeatureBlocks, TheFeatureBlockWrappers)
{
    EXPECT_EQ(
        TPSInsertionCode::MakeFeatureBlock(CXString(u"Duplex"), CXString(u"NoTumble"), CXString(u"code 100%")).ToUtf8(),
        "\nfeaturebegin{\n%%BeginFeature: *Duplex NoTumble\n\tcode 100%\n%%EndFeature\n}featurecleanup\n");
    EXPECT_EQ(TPSInsertionCode::MakeFeatureBlock(CXString(u"MediaType"), CXString(), CXString(u"x")).ToUtf8(),
              "\nfeaturebegin{\n%%BeginFeature: *MediaType \n\tx\n%%EndFeature\n}featurecleanup\n")
        << "an empty option keyword keeps the space";
    EXPECT_EQ(
        TPSInsertionCode::MakeNonPpdFeatureBlock(CXString(u"Staple"), CXString(u"/Left"), CXString(u"pop")).ToUtf8(),
        "\nfeaturebegin{\n%%BeginNonPPDFeature: *Staple /Left\n/Left pop\n%%EndNonPPDFeature\n}featurecleanup\n");
}

// Keywords from outside (a named media type, a bin's name) stay on their comment line: a line end
// in one would end the comment and run the rest as code.
TEST(FeatureBlocks, KeywordsKeepTheCommentOnOneLine)
{
    EXPECT_EQ(TPSInsertionCode::MakeFeatureBlock(CXString(u"Media\rType"),
                                                 CXString(u"Glossy\n} stopped pop erasepage\x7f\x85\tX"),
                                                 CXString(u"code\ncode"))
                  .ToUtf8(),
              "\nfeaturebegin{\n%%BeginFeature: *MediaType Glossy} stopped pop erasepageX\n\tcode\ncode\n%%EndFeature\n"
              "}featurecleanup\n")
        << "the code is the generator's own and stays as it is";
    EXPECT_EQ(TPSInsertionCode::MakeNonPpdFeatureBlock(CXString(u"NumCopies"), CXString(u"2\n"), CXString(u"pop"))
                  .ToUtf8(),
              "\nfeaturebegin{\n%%BeginNonPPDFeature: *NumCopies 2\n2\n pop\n%%EndNonPPDFeature\n}featurecleanup\n");
    EXPECT_EQ(FeatureCommentKeyword(CXString(u"\u0141\u00f3d\u017a Bin")).ToUtf8(), "\u0141\u00f3d\u017a Bin")
        << "printable characters of any script stay";
}

TEST(FeatureBlocks, HexTextEncodesTheJobsBytes)
{
    struct Case {
        std::u16string text;
        std::uint32_t codePage;
        const char* hex;
    };
    const Case cases[] = {
        {u"AB", 0, "4142"},         {u"\t", 0, "09"},
        {u"\x01", 0, "01"},         {u"\u00ff", 0, "ff"},
        {u"\u20ac", 0, "80"},       {u"\u0100", 0, "3f"},
        {u"\u0100", 65001, "c480"}, {u"AB", 65001, "4142"},
        {u"\u00e9", 65001, "c3a9"}, {u"", 0, ""},
        {u"1234", 0, "31323334"},   {u"\U0001F600", 65001, "f09f9880"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(HexEncodeText(CXString(c.text), c.codePage).ToUtf8(), c.hex);
    }
}

class EmitterTest : public ::testing::Test {
protected:
    // A product whose commands for FEAT_RGB_SOURCE are the ones asked for.
    void Start(bool featureCommand, bool valueCommand)
    {
        std::string commands;
        if (featureCommand)
            commands += R"({"feature": "RGB_SOURCE", "text": "/Feature \"level\" cmd\\n"})";
        if (valueCommand)
            commands += std::string(commands.empty() ? "" : ",") +
                        R"({"feature": "RGB_SOURCE", "value": "COLOR_SRGB", "text": "/Value cmd"})";
        GeneratorTestBed::Product product;
        product.id = "PM21";
        product.family = VAL_CONTROLLER_FAMILY_MO;
        product.commands = commands;
        // One bed at a time: each owns the process's state folder while it lives.
        bed_.reset();
        bed_ = std::make_unique<GeneratorTestBed>();
        bed_->Install(product);
    }

    // The insertions one call queues in a generation of its own.
    std::vector<PdlInsertion> Emit(bool lookUp, int wrapMode, std::int32_t value,
                                   std::span<const OptionTableRow> rows = OptionTables::kOidRgbSourceRows)
    {
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_RGB_SOURCE, static_cast<tagValueEnum>(value));
        bed_->SetSettings(settings);
        std::unique_ptr<XDevmode> reader = bed_->Reader();
        std::unique_ptr<MsFeatureManager> features = bed_->Accessor(*reader);
        TPSInsertionCode code(bed_->Workflow().GetWorkflowPtr());
        InsertionQueue& queue = bed_->Queue();
        queue.BeginGeneration();
        code.AddProductDataFeatureCode(bed_->Printer(), lookUp, 1, wrapMode, *reader, *features, FEAT_RGB_SOURCE,
                                       rows.data(), static_cast<int>(rows.size()), 0, queue, PSINJECT_BEGINSETUP,
                                       REPEAT_ONCE_PER_CHANGE);
        queue.EndGeneration();
        return {queue.GetInsertions().begin(), queue.GetInsertions().end()};
    }

    static std::string Block(const std::string& option, const std::string& code)
    {
        return "\nfeaturebegin{\n%%BeginFeature: *RGB_SOURCE " + option + "\n\t" + code +
               "\n%%EndFeature\n}featurecleanup\n";
    }

    std::unique_ptr<GeneratorTestBed> bed_;
};

TEST_F(EmitterTest, CommandsOrTheOptionTableByTheLookUpFlagAndTheWrapMode)
{
    const std::string row =
        "\nfeaturebegin{\n%%BeginFeature: *RgbSource sRgb\n\t      userdict begin "
        "/X_UnspecRGBInterpret /X_ColorSpacesRGB def end\n%%EndFeature\n}featurecleanup\n";
    const std::string rowCode = "      userdict begin /X_UnspecRGBInterpret /X_ColorSpacesRGB def end";
    // A command goes as the product has it: its quotes and its backslash-n stay.
    const std::string featureBlock = Block("", "/Feature \"level\" cmd\\n");
    const std::string valueBlock = Block("COLOR_SRGB", "/Value cmd");
    struct Case {
        const char* name;
        bool featureCommand;
        bool valueCommand;
        bool lookUp;
        int wrapMode;
        std::int32_t value;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no look-up: the row's block", true, true, false, 0, VAL_COLOR_SRGB, {row}},
        {"look-up without commands: the row's block", false, false, true, 0, VAL_COLOR_SRGB, {row}},
        {"a value command only: its block, no row block", false, true, true, 0, VAL_COLOR_SRGB, {valueBlock}},
        {"a feature command only: its block with an empty option keyword",
         true,
         false,
         true,
         0,
         VAL_COLOR_SRGB,
         {featureBlock}},
        {"both commands: one insertion, the feature's block first, quotes kept",
         true,
         true,
         true,
         0,
         VAL_COLOR_SRGB,
         {featureBlock + valueBlock}},
        {"the unwrapped form asks for no command: the row's code", true, true, true, 1, VAL_COLOR_SRGB, {rowCode}},
        {"an unknown wrap mode: nothing", false, false, false, 2, VAL_COLOR_SRGB, {}},
        {"a value in no row: nothing", false, false, true, 0, VAL_COLOR_SWOP, {}},
        {"no look-up and no row: nothing, whatever the product has", false, true, false, 0, VAL_COLOR_SWOP, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.featureCommand, c.valueCommand);
        const std::vector<PdlInsertion> records = Emit(c.lookUp, c.wrapMode, c.value);
        std::vector<std::string> got;
        for (const PdlInsertion& record : records) {
            got.push_back(Bytes(record));
            EXPECT_EQ(record.featureId, FEAT_RGB_SOURCE);
            EXPECT_EQ(record.section, PSINJECT_BEGINSETUP);
            EXPECT_EQ(record.repeatType, REPEAT_ONCE_PER_CHANGE);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(EmitterTest, AValueWithoutKeywordTakesTheRowOrTheFeatureCommand)
{
    // A run of the test's own whose value has no keyword in the name table.
    const OptionTableRow rows[] = {{12345, u"Test", u"opt", u"code \"quoted\"\\nnext"}};
    Start(false, false);
    std::vector<PdlInsertion> records = Emit(true, 0, 12345, rows);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Bytes(records.front()),
              "\nfeaturebegin{\n%%BeginFeature: *Test opt\n\tcode quoted\nnext\n%%EndFeature\n}featurecleanup\n")
        << "the row's quotes go and its backslash-n becomes a line feed";

    Start(true, false);
    records = Emit(true, 0, 12345, rows);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Bytes(records.front()), Block("", "/Feature \"level\" cmd\\n"));
}

TEST_F(EmitterTest, BothCommandsStayOneRecordThroughLaterGenerations)
{
    Start(true, true);
    const std::vector<PdlInsertion> first = Emit(true, 0, VAL_COLOR_SRGB);
    ASSERT_EQ(first.size(), 1u);
    for (int generation = 0; generation < 3; ++generation) {
        const std::vector<PdlInsertion> again = Emit(true, 0, VAL_COLOR_SRGB);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(Bytes(again.front()), Bytes(first.front())) << "a later generation changes nothing";
    }
}

TEST_F(EmitterTest, TheRowIsFoundByTheValueOfItsMode)
{
    Start(false, false);
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_RGB_SOURCE, VAL_COLOR_APPLE_RGB);
    bed_->SetSettings(settings);
    std::unique_ptr<XDevmode> reader = bed_->Reader();
    std::unique_ptr<MsFeatureManager> features = bed_->Accessor(*reader);
    features->SetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_SHORT_EDGE);

    const auto run = OptionTables::kOidRgbSourceRows;
    const OptionTableRow* row = FindOptionTableRow(1, *reader, *features, FEAT_RGB_SOURCE, run.data(), 3, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->valueId, VAL_COLOR_APPLE_RGB);
    EXPECT_EQ(FindOptionTableRow(1, *reader, *features, FEAT_RGB_SOURCE, run.data(), 2, 0), nullptr)
        << "only the count rows are searched";

    const auto duplex = OptionTables::kOidDuplexRows;
    row = FindOptionTableRow(0, *reader, *features, FEAT_MS_INTERNAL_SIDES_IMAGED, duplex.data(), 3, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::u16string(row->optionKeyword), u"Tumble");

    // Any other mode looks for the unspecified value.
    const auto media = OptionTables::kOidMediaTypeRows;
    row = FindOptionTableRow(7, *reader, *features, FEAT_MEDIA_TYPE, media.data(), static_cast<int>(media.size()), 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::u16string(row->optionKeyword), u"Unspecified");
    EXPECT_EQ(FindOptionTableRow(7, *reader, *features, FEAT_RGB_SOURCE, run.data(), 3, 0), nullptr);
}

}  // namespace
