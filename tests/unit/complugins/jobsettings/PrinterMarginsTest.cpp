// The margin tables of the product's ini file, the device-settings and fixed PCL fall-backs, the
// printable area of the attribute-query escape and the paper-fit rules.
#include "jobsettings/PrinterMargins.h"

#include "devmode/XDevmode.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "DevmodeImage.h"
#include "ReportCollector.h"
#include "TestFiles.h"
#include "TestPrinter.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Dimension.h"
#include "t2util/LittleEndian.h"
#include "t2util/Printer.h"
#include "t2util/ProductDataFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

using namespace DataModelIds;

namespace {

double Points(double micrometres)
{
    return Dimension(micrometres, Dimension::ThousandthMillimeter).GetValue(Dimension::Point);
}

double Micrometres(double points)
{
    return Dimension(points, Dimension::Point).GetValue(Dimension::ThousandthMillimeter);
}

// A product whose ini file is the test's text.
class ProductWithIni {
public:
    explicit ProductWithIni(const std::string& ini, const std::string& predicates = "")
    {
        std::ofstream(folder_.Path() / "product.ini", std::ios::binary) << ini;
        product_ = ProductDataFile::Parse(
            R"({"formatVersion": 1, "productId": "PM82", "controllerFamily": 8432, "modelName": "Test",)"
            R"( "predicates": {)" + predicates + R"(}, "paths": {"16": "product.ini"}})",
            "test product data", folder_.String());
    }
    ProductData* Get() const { return product_.get(); }
    CXString Ini() const { return product_->GetPath(kProductIniPath); }

private:
    testfiles::TempFolder folder_;
    std::unique_ptr<ProductDataFile> product_;
};

// A reader with a list of the test's own, over a DEVMODE.
class ListedSettings : public XDevmode {
public:
    explicit ListedSettings(DEVMODEW* devmode = nullptr)
    {
        if (devmode != nullptr)
            Attach(devmode, DevmodeImage::kPublicSize, true);
    }
    AttributeBytesIndexedList& GetAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList& GetDocPropAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList list;
};

const char* const kTables =
    "[Product]\r\nUniqueId=PM82\r\n\r\n"
    "[PostScript]\r\n"
    "612 x 792 = 12 12 600 780\r\n"
    "595 x 842 = 10.6 20 580 830.2\r\n"
    "499 x 709 = 10 10 489 699\r\n"
    "499 x 709 = 20 20 479 689\r\n"
    "612 x 1008 = 12 12 600\r\n"
    "612 x 1008 = 12 12 600 99O\r\n"
    "612 x 1e308 = 12 12 600 996\r\n"
    "\r\n[OTHER]\r\n"
    // Letter: portrait 206000 x 269000 at (5000, 5000); landscape 269000 x 206000 at (6000, 4000).
    "{215900 x 279400} = {206000 x 269000} 5000 5000 {206000 x 269000} 4000 6000\r\n"
    "176000 176000 0 0 1000 1000 0 0 1000 1000\r\n"
    "176000 250000 170000 240000 3000 5000 240000 170000 5000 3000\r\n"
    "176000 250000 174000 248000 1000 1000 248000 174000 1000 1000\r\n";

TEST(MarginTables, PostScriptLinesGiveMarginsInMicrometresAndDamagedLinesAreReportedAndSkipped)
{
    const ProductWithIni product(kTables);
    testfiles::ReportCollector reports;
    const std::vector<PostScriptMarginRecord> records = LoadMarginTable(product.Ini());
    ASSERT_EQ(records.size(), 4u);
    // Letter: 13 points on each side (12 + 1, 792 - 780 + 1, 612 - 600 + 1, 12 + 1).
    EXPECT_NEAR(Points(records[0].width), 612, 1e-9);
    EXPECT_NEAR(Points(records[0].height), 792, 1e-9);
    for (double margin : {records[0].left, records[0].top, records[0].right, records[0].bottom})
        EXPECT_NEAR(Points(margin), 13, 1e-9);
    EXPECT_NEAR(records[0].left, 4586.1, 0.1);
    // Fractions are cut to whole points after the one point is added.
    EXPECT_NEAR(Points(records[1].left), 11, 1e-9);
    EXPECT_NEAR(Points(records[1].top), 12, 1e-9);
    EXPECT_NEAR(Points(records[1].right), 16, 1e-9);
    EXPECT_NEAR(Points(records[1].bottom), 21, 1e-9);
    // The five-value line, the line with "99O" and the one with a length beyond reach are reported,
    // each with its line.
    ASSERT_EQ(reports.All().size(), 3u) << reports.Joined();
    EXPECT_NE(reports.All()[0].find("[PostScript], line 5"), std::string::npos) << reports.Joined();
    EXPECT_NE(reports.All()[0].find("fewer than 6 values"), std::string::npos) << reports.Joined();
    EXPECT_NE(reports.All()[1].find("line 6"), std::string::npos) << reports.Joined();
    EXPECT_NE(reports.All()[1].find("not a number"), std::string::npos) << reports.Joined();
    EXPECT_NE(reports.All()[2].find("line 7"), std::string::npos) << reports.Joined();
    EXPECT_NE(reports.All()[2].find("out of range"), std::string::npos) << reports.Joined();
}

TEST(MarginTables, ASectionLongerThanTheProductsBufferIsReadWhole)
{
    // 300 lines of 26 characters each: far beyond 4096 characters. The last line must come through
    // as it is written, never cut into a line that still has six values.
    std::string ini = "[PostScript]\r\n";
    for (int i = 0; i < 299; ++i)
        ini += "100 x 100 = 10 10 90 90\r\n";
    ini += "612 x 792 = 12 12 600 780\r\n";
    const ProductWithIni product(ini);
    const std::vector<CXString> lines = ReadMarginSection(product.Ini(), u"PostScript");
    ASSERT_EQ(lines.size(), 300u);
    const std::vector<PostScriptMarginRecord> records = LoadMarginTable(product.Ini());
    ASSERT_EQ(records.size(), 300u);
    EXPECT_NEAR(Points(records.back().top), 13, 1e-9);
}

TEST(MarginTables, MissingFilesAndSectionsGiveEmptyTables)
{
    const ProductWithIni product("[Product]\r\nUniqueId=PM82\r\n");
    EXPECT_TRUE(LoadMarginTable(product.Ini()).empty());
    EXPECT_TRUE(LoadPclMarginTable(u"PCL5", product.Ini()).empty());
    EXPECT_TRUE(LoadMarginTable(u"C:\\no\\such\\product.ini").empty());
    EXPECT_TRUE(LoadMarginTable(CXString()).empty());
}

TEST(MarginTables, PclLinesTakeTheirTenValuesInTheTablesOrder)
{
    const ProductWithIni product(kTables);
    const std::vector<PclMarginRecord> records = LoadPclMarginTable(u"OTHER", product.Ini());
    ASSERT_EQ(records.size(), 4u);
    const PclMarginRecord& letter = records[0];
    EXPECT_EQ(letter.width, 215900);
    EXPECT_EQ(letter.height, 279400);
    EXPECT_EQ(letter.portraitWidth, 206000);
    EXPECT_EQ(letter.portraitHeight, 269000);
    EXPECT_EQ(letter.portraitLeft, 5000);
    EXPECT_EQ(letter.portraitTop, 5000);
    EXPECT_EQ(letter.landscapeWidth, 269000);  // t7
    EXPECT_EQ(letter.landscapeHeight, 206000); // t6
    EXPECT_EQ(letter.landscapeTop, 4000);
    EXPECT_EQ(letter.landscapeLeft, 6000);
}

class PaperMargins : public ::testing::Test {
protected:
    // The device settings' margins, in hundredths of a point: 0.16, 0.25, 0.5 and 1 inch.
    void StoreDeviceMargins()
    {
        AttributeBytesIndexedList settings;
        settings.SetIntegerValue(FEAT_DEVICE_MARGIN_LEFT, 1152);
        settings.SetIntegerValue(FEAT_DEVICE_MARGIN_RIGHT, 1800);
        settings.SetIntegerValue(FEAT_DEVICE_MARGIN_TOP, 3600);
        settings.SetIntegerValue(FEAT_DEVICE_MARGIN_BOTTOM, 7200);
        Printer device(printer_.Handle());
        DeviceSettingsManager(device).StoreDeviceSettings(settings);
    }

    std::array<double, 4> Margins(ProductData* product, short paperSize, double widthPoints, double lengthPoints,
                                  int unit = Dimension::Point)
    {
        const long paper[4] = {0, 0, std::lround(Micrometres(widthPoints)), std::lround(Micrometres(lengthPoints))};
        std::array<double, 4> margins = {-1, -1, -1, -1};
        GetPaperMargins(product, printer_.Handle(), paperSize, paper, margins.data(), unit);
        return margins;
    }

    testfiles::TestPrinter printer_;
    testfiles::ReportCollector reports_;  // the damaged lines of the tables
};

TEST_F(PaperMargins, TheTableRecordOfThePaperOrTheDeviceSettings)
{
    StoreDeviceMargins();
    const ProductWithIni product(kTables);
    struct Case {
        const char* name;
        short paperSize;
        double width;
        double length;
        std::array<double, 4> expected;  // points
    } cases[] = {
        {"letter", 1, 612, 792, {13, 13, 13, 13}},
        {"letter within half a millimetre", 1, 613, 791, {13, 13, 13, 13}},
        {"B5 envelope takes the largest margins", 34, 499, 709, {21, 21, 21, 21}},
        {"ISO B5 takes the smallest margins", 13, 499, 709, {11, 11, 11, 11}},
        {"no record: the device settings", 5, 612, 1008, {11.52, 36, 18, 72}},
        {"landscape letter has no record", 1, 792, 612, {11.52, 36, 18, 72}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<double, 4> margins = Margins(product.Get(), c.paperSize, c.width, c.length);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(margins[i], c.expected[i], 1e-6) << i;
    }
    const std::array<double, 4> micrometres = Margins(product.Get(), 1, 612, 792, Dimension::ThousandthMillimeter);
    EXPECT_NEAR(micrometres[0], 13 * 25400.0 / 72, 1e-6);
}

TEST_F(PaperMargins, WithoutProductDataOrDeviceMarginsEveryMarginIsZero)
{
    const std::array<double, 4> margins = Margins(nullptr, 1, 612, 792);
    EXPECT_EQ(margins, (std::array<double, 4>{0, 0, 0, 0}));
}

// The printable area {x, y, width, height} in pixels, as the attribute-query escape asks for it.
struct Area {
    std::int32_t values[4];
};

class PrintableArea : public ::testing::Test {
protected:
    PrintableArea()
    {
        DEVMODEW* dm = devmode_.Get();
        dm->dmPaperSize = 1;
        dm->dmPaperWidth = 2159;
        dm->dmPaperLength = 2794;
        dm->dmOrientation = 1;
        dm->dmPrintQuality = 600;
        dm->dmYResolution = 600;
        pdev_.hPrinter = printer_.Handle();
        pdev_.pPublicDM = dm;
    }

    void SetKind(std::uint64_t bits)
    {
        DWORD word = static_cast<DWORD>(bits);
        SetPrinterDataW(printer_.Handle(), const_cast<LPWSTR>(u"XDriverCapability"), REG_DWORD,
                        reinterpret_cast<BYTE*>(&word), sizeof word);
    }

    HRESULT Ask(ProductData* product, Area& area, bool recompute, bool applyAlways, bool* done, bool* found)
    {
        std::uint8_t bytes[16];
        for (int i = 0; i < 4; ++i)
            LittleEndian::WriteU32(bytes, 16, 4 * i, static_cast<std::uint32_t>(area.values[i]));
        ListedSettings reader(devmode_.Get());
        reader.list = settings_;
        const HRESULT hr =
            GetPrinterMarginsForDevmode(product, &reader, &pdev_, 8, bytes, 16, recompute, applyAlways, done, found);
        for (int i = 0; i < 4; ++i)
            area.values[i] = LittleEndian::ReadI32(bytes, 16, 4 * i);
        return hr;
    }

    testfiles::TestPrinter printer_;
    DevmodeImage devmode_;
    DEVOBJ pdev_ = {};
    AttributeBytesIndexedList settings_;
};

TEST_F(PrintableArea, ATableRecordGivesTheAreaInPixels)
{
    const ProductWithIni product(kTables);
    SetKind(0x200);  // the PostScript driver: the "OTHER" section
    Area area = {{0, 0, 5100, 6600}};
    bool done = false;
    bool found = false;
    EXPECT_EQ(Ask(product.Get(), area, false, true, &done, &found), S_OK);
    EXPECT_TRUE(done);
    EXPECT_TRUE(found);
    // 206000 x 269000 micrometres at 600 dpi, 5000 micrometres in.
    EXPECT_EQ(area.values[0], 118);
    EXPECT_EQ(area.values[1], 118);
    EXPECT_EQ(area.values[2], 4866);
    EXPECT_EQ(area.values[3], 6354);

    devmode_.Get()->dmOrientation = 2;
    area = {{0, 0, 6600, 5100}};
    EXPECT_EQ(Ask(product.Get(), area, false, true, &done, &found), S_OK);
    EXPECT_EQ(area.values[0], 142);  // t9
    EXPECT_EQ(area.values[1], 94);   // t8
    EXPECT_EQ(area.values[2], 6354); // t7
    EXPECT_EQ(area.values[3], 4866); // t6
}

TEST_F(PrintableArea, TheB5ChoiceIsTheOppositeOfThePostScriptTables)
{
    const ProductWithIni product(kTables);
    SetKind(0x200);
    devmode_.Get()->dmPaperWidth = 1760;
    devmode_.Get()->dmPaperLength = 2500;
    bool done = false;
    bool found = false;
    devmode_.Get()->dmPaperSize = 34;
    Area area = {{0, 0, 0, 0}};
    Ask(product.Get(), area, false, true, &done, &found);
    EXPECT_EQ(area.values[0], 24);  // 1000 micrometres: the smaller margins
    devmode_.Get()->dmPaperSize = 13;
    area = {{0, 0, 0, 0}};
    Ask(product.Get(), area, false, true, &done, &found);
    EXPECT_EQ(area.values[0], 71);  // 3000 micrometres: the larger margins
}

TEST_F(PrintableArea, WithoutARecordTheFixedPclMargins)
{
    const ProductWithIni plain("[Product]\r\nUniqueId=PM82\r\n");
    const ProductWithIni fourMillimetres("[Product]\r\nUniqueId=PM82\r\n", R"("pcl4mmMargins": true)");
    struct Case {
        const char* name;
        ProductData* product;
        std::uint64_t kind;
        bool applied;
        std::int32_t offset;
    } cases[] = {
        {"PCL 5 at 600 dpi", plain.Get(), 0x80, true, 150},
        {"PCL 6", plain.Get(), 0x40, true, 96},
        {"PCL 5 with 4 mm margins", fourMillimetres.Get(), 0x80, true, 96},
        {"PostScript: none", plain.Get(), 0x200, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetKind(c.kind);
        Area area = {{0, 0, 5100, 6600}};
        bool done = true;
        bool found = true;
        EXPECT_EQ(Ask(c.product, area, false, true, &done, &found), S_OK);
        EXPECT_EQ(done, c.applied);
        EXPECT_FALSE(found);
        EXPECT_EQ(area.values[0], c.offset);
        EXPECT_EQ(area.values[1], c.offset);
        EXPECT_EQ(area.values[2], 5100 - 2 * c.offset);
        EXPECT_EQ(area.values[3], 6600 - 2 * c.offset);
    }
}

TEST_F(PrintableArea, RecomputeSizesAndEdgeCases)
{
    const ProductWithIni plain("[Product]\r\nUniqueId=PM82\r\n");
    SetKind(0x80);
    bool done = false;
    bool found = false;
    // The page from the DEVMODE, less twice the offsets given; without product data no margins.
    Area area = {{10, 20, 0, 0}};
    EXPECT_EQ(Ask(nullptr, area, true, true, &done, &found), S_OK);
    EXPECT_TRUE(done);
    EXPECT_EQ(area.values[2], 5100 - 20);
    EXPECT_EQ(area.values[3], 6600 - 40);
    // No margins asked for, and not applied always: the area as given.
    settings_.SetOptionValue(FEAT_EDGE_TO_EDGE, VAL_MARGINS_NONE);
    area = {{0, 0, 5100, 6600}};
    EXPECT_EQ(Ask(plain.Get(), area, false, false, &done, &found), S_OK);
    EXPECT_FALSE(done);
    EXPECT_EQ(area.values[2], 5100);
    // A resolution code in place of a number of dots has no margins in pixels.
    devmode_.Get()->dmPrintQuality = -4;
    area = {{0, 0, 5100, 6600}};
    EXPECT_EQ(Ask(plain.Get(), area, false, true, &done, &found), S_OK);
    EXPECT_FALSE(done);
    EXPECT_EQ(area.values[2], 5100);
    // A wrong buffer: nothing; no DEVMODE: E_FAIL.
    std::uint8_t small[12] = {};
    ListedSettings reader(devmode_.Get());
    EXPECT_EQ(GetPrinterMarginsForDevmode(plain.Get(), &reader, &pdev_, 8, small, 12, true, true, &done, &found), S_OK);
    EXPECT_FALSE(done);
    std::uint8_t bytes[16] = {};
    ListedSettings noDevmode;
    EXPECT_EQ(GetPrinterMarginsForDevmode(plain.Get(), &noDevmode, &pdev_, 8, bytes, 16, true, true, &done, &found),
              E_FAIL);
}

TEST(PaperFit, EnvelopeSizesWithinNineTenthsOfAMillimetre)
{
    struct Case {
        std::int32_t width;
        std::int32_t length;
        bool envelope;
    } cases[] = {
        {1620, 2290, true}, {1629, 2299, true}, {1611, 2281, true}, {1630, 2290, false}, {1620, 2300, false},
        {2290, 1620, false}, {984, 1905, true}, {1048, 2413, true}, {1100, 2200, true}, {1760, 2500, true},
        {1200, 2350, true}, {2290, 3240, true}, {2100, 2970, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
        EXPECT_EQ(IsEnvelopeSize(nullptr, nullptr, c.width, c.length), c.envelope);
    }
}

TEST(PaperFit, LimitsOfThePrinter)
{
    struct Case {
        const char* name;
        std::int32_t width, length, minWidth, maxWidth, minLength, maxLength;
        bool outside;
    } cases[] = {
        {"A4 inside", 2100, 2970, 900, 3300, 1400, 4800, false},
        {"longer than the maximum width", 2100, 3400, 900, 3300, 1400, 4800, true},
        {"narrower than the minimum width", 800, 2970, 900, 3300, 1400, 4800, true},
        {"narrower than the minimum length", 1000, 2970, 900, 3300, 1400, 4800, true},
        {"shorter than the minimum length", 2100, 1300, 900, 3300, 1400, 4800, true},
        {"maximum length the smaller one", 2100, 2970, 900, 4800, 1400, 3300, false},
        {"shorter than the minimum width, maximum length smaller", 2100, 1300, 900, 4800, 1400, 3300, false},
        {"the fixed limits", 2100, 2970, 0, 2970, 1400, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComparePaperToLimits(c.width, c.length, c.minWidth, c.maxWidth, c.minLength, c.maxLength),
                  c.outside);
    }
}

TEST(PaperFit, WithoutAPrinterEveryPaperNeedsFittingButEnvelopesOnTheFourFamilies)
{
    testfiles::TempFolder folder;
    const auto product = [&](int family, bool sefOnly) {
        return ProductDataFile::Parse(
            R"({"formatVersion": 1, "productId": "PM82", "controllerFamily": )" + std::to_string(family) +
                R"(, "modelName": "Test", "predicates": {"sefOnly": )" + (sefOnly ? "true" : "false") + "}}",
            "test product data", folder.String());
    };
    for (int family : {8431, 8434, 11159, 8433}) {
        SCOPED_TRACE(family);
        EXPECT_FALSE(IsPaperFitNeeded(product(family, false).get(), nullptr, 1620, 2290, nullptr));
        EXPECT_TRUE(IsPaperFitNeeded(product(family, false).get(), nullptr, 2100, 2970, nullptr));
        EXPECT_TRUE(IsPaperFitNeeded(product(family, true).get(), nullptr, 1620, 2290, nullptr));
    }
    EXPECT_TRUE(IsPaperFitNeeded(product(8430, false).get(), nullptr, 1620, 2290, nullptr));
    EXPECT_TRUE(IsPaperFitNeeded(product(8432, false).get(), nullptr, 10, 10, nullptr));
    EXPECT_TRUE(IsPaperFitNeeded(nullptr, nullptr, 2100, 2970, nullptr));
}

TEST(FitToPage, ScalingOnADriverThatOffersItWithoutBookletAndAtOnePageASheet)
{
    testfiles::TestPrinter printer;
    DWORD word = 0x200;
    SetPrinterDataW(printer.Handle(), const_cast<LPWSTR>(u"XDriverCapability"), REG_DWORD,
                    reinterpret_cast<BYTE*>(&word), sizeof word);
    AttributeBytesIndexedList outputA4;
    {
        AttributeBytesIndexedList media;
        media.SetOptionValue(FEAT_PAGE_SIZE, VAL_PAGE_SIZE_A4);
        outputA4.SetCollection(FEAT_MEDIA, media);
    }
    AttributeBytesIndexedList outputCustom;
    {
        AttributeBytesIndexedList media;
        media.SetOptionValue(FEAT_PAGE_SIZE, VAL_PAGE_SIZE_CUSTOM);
        outputCustom.SetCollection(FEAT_MEDIA, media);
    }
    struct Case {
        const char* name;
        std::function<void(AttributeBytesIndexedList&)> set;
        bool booklet;
        bool active;
    } cases[] = {
        {"nothing", [](AttributeBytesIndexedList&) {}, false, false},
        {"fit to page", [](AttributeBytesIndexedList& l) { l.SetOptionValue(FEAT_SCALING, VAL_SCALING_FIT_TO_PAGE); },
         false, true},
        {"fit to page, fax",
         [](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_SCALING, VAL_SCALING_FIT_TO_PAGE);
             l.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX);
         },
         false, false},
        {"fit to page, booklet",
         [](AttributeBytesIndexedList& l) { l.SetOptionValue(FEAT_SCALING, VAL_SCALING_FIT_TO_PAGE); }, true, false},
        {"fit to page, 2-up",
         [](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_SCALING, VAL_SCALING_FIT_TO_PAGE);
             l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_2);
         },
         false, false},
        {"fit to page, 1-up",
         [](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_SCALING, VAL_SCALING_FIT_TO_PAGE);
             l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_1);
         },
         false, true},
        {"80 percent",
         [](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_SCALING, VAL_SCALING_PERCENT);
             l.SetIntegerValue(FEAT_SCALE_PERCENTAGE, 80);
         },
         false, true},
        {"100 percent",
         [](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_SCALING, VAL_SCALING_PERCENT);
             l.SetIntegerValue(FEAT_SCALE_PERCENTAGE, 100);
         },
         false, false},
        {"output size A4",
         [&](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_OUTPUT_SIZE_MODE, VAL_OUTPUT_SIZE_OVERRIDE);
             l.SetCollection(FEAT_OUTPUT_PAPER, outputA4);
         },
         false, true},
        {"output size custom",
         [&](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_OUTPUT_SIZE_MODE, VAL_OUTPUT_SIZE_OVERRIDE);
             l.SetCollection(FEAT_OUTPUT_PAPER, outputCustom);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListedSettings reader;
        c.set(reader.list);
        XOemPdev pdev;
        if (c.booklet)
            pdev.SetDwordProperty(PDEVPROP_BOOKLET_MODE, 1);
        EXPECT_EQ(IsFitToPageActive(printer.Handle(), reader, &pdev), c.active);
    }
    // A driver without the capability never fits.
    word = 0x80;
    SetPrinterDataW(printer.Handle(), const_cast<LPWSTR>(u"XDriverCapability"), REG_DWORD,
                    reinterpret_cast<BYTE*>(&word), sizeof word);
    ListedSettings reader;
    reader.list.SetOptionValue(FEAT_SCALING, VAL_SCALING_FIT_TO_PAGE);
    EXPECT_FALSE(IsFitToPageActive(printer.Handle(), reader, nullptr));
}

}  // namespace
