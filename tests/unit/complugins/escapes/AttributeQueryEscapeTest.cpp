// The attribute-query escapes answered from a settings list.
#include "devmode/XDevmode.h"
#include "escapes/AttributeQueryEscape.h"

#include "DevmodeImage.h"
#include "TestFiles.h"
#include "TestPrinter.h"

#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/LittleEndian.h"
#include "t2util/ProductDataFile.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace DataModelIds;

constexpr ULONG kFail = 0x80004005u;
constexpr ULONG kNotImpl = 0x80004001u;

// A reader whose DocProp settings are the test's own list.
class ListedSettings : public XDevmode {
public:
    AttributeBytesIndexedList& GetAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList& GetDocPropAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList list;
};

std::vector<std::uint8_t> Feature(std::uint32_t number, std::size_t size = 4)
{
    std::vector<std::uint8_t> in(size, 0);
    if (size >= 4)
        LittleEndian::WriteU32(in.data(), in.size(), 0, number);
    return in;
}

class AttributeQueryEscapeTest : public ::testing::Test {
protected:
    AttributeQueryEscapeTest()
    {
        settings_.list.SetOptionValue(AttributeBytesFeatureId(FEAT_PAGE_SIZE), VAL_PAGE_SIZE_A4);
        settings_.list.SetIntegerValue(AttributeBytesFeatureId(FEAT_SCALE_PERCENTAGE), -120);
        settings_.list.SetBooleanValue(AttributeBytesFeatureId(kTrueFeature), true);
        settings_.list.SetBooleanValue(AttributeBytesFeatureId(kFalseFeature), false);

        AttributeBytesIndexedList media;
        media.SetPaperSizeValues(AttributeBytesFeatureId(FEAT_MEDIA_SIZE), Dimension(210, Dimension::Millimeter),
                                 Dimension(297, Dimension::Millimeter));
        media.SetOptionValue(AttributeBytesFeatureId(FEAT_PAGE_SIZE), VAL_PAGE_SIZE_A4);
        AttributeBytesIndexedList document;
        document.SetCollection(AttributeBytesFeatureId(FEAT_MEDIA), media);
        settings_.list.SetCollection(AttributeBytesFeatureId(FEAT_DOCUMENT_PAPER), document);
        // An output paper without its media.
        settings_.list.SetCollection(AttributeBytesFeatureId(FEAT_OUTPUT_PAPER), AttributeBytesIndexedList());
    }

    ULONG Escape(ULONG code, const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>* out = nullptr)
    {
        return settings_.HandleAttributeQueryEscape(
            source_, nullptr, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
            out ? static_cast<ULONG>(out->size()) : 0, out ? out->data() : nullptr);
    }

    static constexpr std::uint32_t kTrueFeature = 900;
    static constexpr std::uint32_t kFalseFeature = 901;
    static constexpr std::uint32_t kAbsent = 902;
    ListedSettings settings_;
    PrintableAreaSource source_;
};

TEST_F(AttributeQueryEscapeTest, BufferFormsWriteOnlyWhatWasFound)
{
    struct Case {
        const char* name;
        ULONG code;
        std::uint32_t feature;
        std::size_t outSize;
        ULONG result;
        std::vector<std::uint8_t> written;  // the output afterwards (starting as 0xEE bytes)
    } cases[] = {
        {"option", OEMESC_GET_OPTION_VALUE, FEAT_PAGE_SIZE, 4, 1, {0x24, 0x19, 0, 0}},
        {"option, 3-byte output", OEMESC_GET_OPTION_VALUE, FEAT_PAGE_SIZE, 3, kFail, {0xEE, 0xEE, 0xEE}},
        {"option absent", OEMESC_GET_OPTION_VALUE, kAbsent, 4, kFail, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"integer", OEMESC_GET_INTEGER_VALUE, FEAT_SCALE_PERCENTAGE, 5, 1, {0x88, 0xFF, 0xFF, 0xFF, 0xEE}},
        {"integer absent", OEMESC_GET_INTEGER_VALUE, kAbsent, 4, kFail, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"boolean true", OEMESC_GET_BOOLEAN_VALUE, kTrueFeature, 1, 1, {1}},
        {"boolean false", OEMESC_GET_BOOLEAN_VALUE, kFalseFeature, 2, 1, {0, 0xEE}},
        {"boolean absent", OEMESC_GET_BOOLEAN_VALUE, kAbsent, 1, kFail, {0xEE}},
        {"boolean, no output", OEMESC_GET_BOOLEAN_VALUE, kTrueFeature, 0, kFail, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out(c.outSize, 0xEE);
        EXPECT_EQ(Escape(c.code, Feature(c.feature), &out), c.result);
        EXPECT_EQ(out, c.written);
    }
}

TEST_F(AttributeQueryEscapeTest, ReturningFormsAnswerTheGettersValueFoundOrNot)
{
    struct Case {
        const char* name;
        ULONG code;
        std::uint32_t feature;
        ULONG result;
    } cases[] = {
        {"option", OEMESC_RETURN_OPTION_VALUE, FEAT_PAGE_SIZE, VAL_PAGE_SIZE_A4},
        {"option absent", OEMESC_RETURN_OPTION_VALUE, kAbsent, VAL_UNSPECIFIED},
        {"integer", OEMESC_RETURN_INTEGER_VALUE, FEAT_SCALE_PERCENTAGE, static_cast<ULONG>(-120)},
        {"integer absent", OEMESC_RETURN_INTEGER_VALUE, kAbsent, 0},
        {"boolean true", OEMESC_RETURN_BOOLEAN_VALUE, kTrueFeature, 1},
        {"boolean absent", OEMESC_RETURN_BOOLEAN_VALUE, kAbsent, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Escape(c.code, Feature(c.feature)), c.result);
    }
}

TEST_F(AttributeQueryEscapeTest, PaperQueriesTakeTheMediaOfTheNamedPaper)
{
    struct Case {
        const char* name;
        ULONG code;
        std::uint32_t feature;
        ULONG result;
    } cases[] = {
        {"document paper size", OEMESC_RETURN_PAPER_SIZE, FEAT_DOCUMENT_PAPER, (2970u << 16) | 2100u},
        {"document paper id", OEMESC_RETURN_PAPER_SIZE_ID, FEAT_DOCUMENT_PAPER, VAL_PAGE_SIZE_A4},
        {"output paper without media, size", OEMESC_RETURN_PAPER_SIZE, FEAT_OUTPUT_PAPER, kFail},
        {"output paper without media, id", OEMESC_RETURN_PAPER_SIZE_ID, FEAT_OUTPUT_PAPER, kFail},
        {"media is not a paper, size", OEMESC_RETURN_PAPER_SIZE, FEAT_MEDIA, kFail},
        {"media is not a paper, id", OEMESC_RETURN_PAPER_SIZE_ID, FEAT_MEDIA, kFail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Escape(c.code, Feature(c.feature)), c.result);
    }
}

TEST_F(AttributeQueryEscapeTest, PaperSizeIsPackedUnsignedForLargePapers)
{
    // 4000 mm long: the length's low 16 bits reach bit 31 of the answer.
    AttributeBytesIndexedList media;
    media.SetPaperSizeValues(AttributeBytesFeatureId(FEAT_MEDIA_SIZE), Dimension(3300, Dimension::Millimeter),
                             Dimension(4000, Dimension::Millimeter));
    AttributeBytesIndexedList output;
    output.SetCollection(AttributeBytesFeatureId(FEAT_MEDIA), media);
    settings_.list.SetCollection(AttributeBytesFeatureId(FEAT_OUTPUT_PAPER), output);
    EXPECT_EQ(Escape(OEMESC_RETURN_PAPER_SIZE, Feature(FEAT_OUTPUT_PAPER)), (40000u << 16) | 33000u);
}

TEST_F(AttributeQueryEscapeTest, PrintableAreaWithoutMarginsIsThePageAsGiven)
{
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        ULONG result;
    } cases[] = {
        {"letter at 600 dpi", 5100, 6600, (6600u << 16) | 5100u},
        {"legal at 2400 dpi", 20400, 33600, (33600u << 16) | 20400u},
        {"wider than 16 bits", 70000, 65537, (1u << 16) | (70000u & 0xFFFF)},
        {"negative", -1, 2, (2u << 16) | 0xFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> in(8);
        LittleEndian::WriteU32(in.data(), in.size(), 0, static_cast<std::uint32_t>(c.width));
        LittleEndian::WriteU32(in.data(), in.size(), 4, static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(Escape(OEMESC_GET_PRINTABLE_AREA, in), c.result);
    }
    EXPECT_EQ(Escape(OEMESC_GET_PRINTABLE_AREA, std::vector<std::uint8_t>(7)), kFail);
}

TEST(AttributeQueryEscapeMargins, ThePrintableAreaIsTheMarginTablesForThePrinter)
{
    // A PostScript driver's product with an "OTHER" table for Letter: 13 points on each side.
    testfiles::TestPrinter printer;
    DWORD kind = 0x200;
    SetPrinterDataW(printer.Handle(), const_cast<LPWSTR>(u"XDriverCapability"), REG_DWORD,
                    reinterpret_cast<BYTE*>(&kind), sizeof kind);
    testfiles::TempFolder folder;
    std::ofstream(folder.Path() / "product.ini", std::ios::binary)
        << "[OTHER]\r\n215900 x 279400 = 206728 270228 4586 4586 206728 270228 4586 4586\r\n";
    const std::unique_ptr<ProductDataFile> product = ProductDataFile::Parse(
        R"({"formatVersion": 1, "productId": "PM82", "controllerFamily": 8432, "modelName": "Test",)"
        R"( "paths": {"16": "product.ini"}})",
        "test product data", folder.String());

    DevmodeImage devmode;
    DEVMODEW* dm = devmode.Get();
    dm->dmPaperSize = 1;
    dm->dmPaperWidth = 2159;
    dm->dmPaperLength = 2794;
    dm->dmOrientation = 1;
    dm->dmPrintQuality = 600;
    dm->dmYResolution = 600;
    DEVOBJ pdev = {};
    pdev.hPrinter = printer.Handle();
    pdev.pPublicDM = dm;
    XDevmode reader(dm, DevmodeImage::kPublicSize, false);
    const PrintableAreaSource source{product.get(), &pdev};

    std::vector<std::uint8_t> in(8);
    LittleEndian::WriteU32(in.data(), in.size(), 0, 5100);
    LittleEndian::WriteU32(in.data(), in.size(), 4, 6600);
    // 586 x 766 points at 600 dpi.
    EXPECT_EQ(reader.HandleAttributeQueryEscape(source, nullptr, OEMESC_GET_PRINTABLE_AREA, 8, in.data(), 0, nullptr),
              (6383u << 16) | 4883u);
    // Landscape: the table's landscape size.
    dm->dmOrientation = 2;
    EXPECT_EQ(reader.HandleAttributeQueryEscape(source, nullptr, OEMESC_GET_PRINTABLE_AREA, 8, in.data(), 0, nullptr),
              (4883u << 16) | 6383u);
}

TEST_F(AttributeQueryEscapeTest, ShortInputAndUnknownCodes)
{
    for (ULONG code : {OEMESC_GET_OPTION_VALUE, OEMESC_RETURN_OPTION_VALUE, OEMESC_RETURN_PAPER_SIZE,
                       OEMESC_RETURN_PAPER_SIZE_ID, OEMESC_RETURN_BOOLEAN_VALUE}) {
        SCOPED_TRACE(code);
        std::vector<std::uint8_t> out(4, 0xEE);
        EXPECT_EQ(Escape(code, Feature(FEAT_DOCUMENT_PAPER, 3), &out), kFail);
        EXPECT_EQ(Escape(code, {}, &out), kFail);
        EXPECT_EQ(out, std::vector<std::uint8_t>(4, 0xEE));
    }
    for (ULONG code : {0xF435756Au, 0xF4357572u, 0xF4357567u, 0u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Escape(code, Feature(FEAT_PAGE_SIZE)), kNotImpl);
    }
}

}  // namespace
