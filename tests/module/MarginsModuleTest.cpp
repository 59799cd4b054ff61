// The printer's margins through the real module, for every example printer: the paper-margin
// adjustment the core driver asks for after EnablePDEV, and the printable area a client asks for
// through the escape hook, both from the margin tables the printer definition ships.
#include "ModulePdevTest.h"

#include "platform/PrintOem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr ULONG kGetPrintableArea = 0xF4357571;
// Every example printer's tables give 13 points on each side of its papers.
constexpr double kMarginMicrometres = 13 * 25400.0 / 72.0;

std::vector<std::string> ExamplePrinters()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(RENPS_SOURCE_DIR "/examples/printers"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ULONG CoreEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)
{
    return 0x5150;
}

class MarginsModuleTest : public ModulePdevTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(EnablePdev(GetParam(), &CoreEscape)); }
};

TEST_P(MarginsModuleTest, TheAdjustmentAndTheEscapeAnswerTheTablesMargins)
{
    const DEVMODEW& dm = Devmode();
    const double width = dm.dmPaperWidth * 100.0;  // micrometres
    const double length = dm.dmPaperLength * 100.0;
    ASSERT_GT(width, 0);
    ASSERT_GT(length, 0);

    // The core's imageable area is the whole sheet; the plug-in takes its margins off.
    PDEV_ADJUST_PAPER_MARGIN margin{};
    margin.rcImageableArea = {0, 0, static_cast<LONG>(std::lround(width)), static_cast<LONG>(std::lround(length))};
    BOOL done = FALSE;
    ASSERT_EQ(session_.Plugin()->GetPDEVAdjustment(&pdevobj_, PDEV_ADJUST_PAPER_MARGIN_TYPE, &margin, sizeof margin,
                                                   &done),
              S_OK);
    EXPECT_TRUE(done);
    const RECTL& area = margin.rcImageableArea;
    EXPECT_NEAR(area.left, kMarginMicrometres, 1);
    EXPECT_NEAR(area.top, kMarginMicrometres, 1);
    EXPECT_NEAR(width - area.right, kMarginMicrometres, 1);
    EXPECT_NEAR(length - area.bottom, kMarginMicrometres, 1);

    // The client's question: the printable size of the page at the DEVMODE's resolution.
    ASSERT_GT(dm.dmPrintQuality, 0);
    ASSERT_GT(dm.dmYResolution, 0);
    const auto pixels = [](double micrometres, int dpi) { return micrometres * dpi / 25400.0; };
    Bytes in(8);
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            in[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, static_cast<std::uint32_t>(pixels(width, dm.dmPrintQuality)));
    put(4, static_cast<std::uint32_t>(pixels(length, dm.dmYResolution)));
    const ULONG answer = escape_(&surface_, kGetPrintableArea, static_cast<ULONG>(in.size()), in.data(), 0, nullptr);
    const double printableWidth = answer & 0xFFFF;
    const double printableLength = answer >> 16;
    if (dm.dmOrientation == 1) {
        EXPECT_NEAR(printableWidth, pixels(area.right - area.left, dm.dmPrintQuality), 1.0);
        EXPECT_NEAR(printableLength, pixels(area.bottom - area.top, dm.dmYResolution), 1.0);
    } else {
        EXPECT_NEAR(printableWidth, pixels(area.bottom - area.top, dm.dmPrintQuality), 1.0);
        EXPECT_NEAR(printableLength, pixels(area.right - area.left, dm.dmYResolution), 1.0);
    }
}

TEST_P(MarginsModuleTest, APaperNoTableKnowsTakesTheDeviceSettingsMargins)
{
    // A sheet of 1 x 1 millimetre: no record, and the example printers configure no margins.
    PDEV_ADJUST_PAPER_MARGIN margin{};
    margin.rcImageableArea = {0, 0, 1000, 1000};
    BOOL done = FALSE;
    ASSERT_EQ(session_.Plugin()->GetPDEVAdjustment(&pdevobj_, PDEV_ADJUST_PAPER_MARGIN_TYPE, &margin, sizeof margin,
                                                   &done),
              S_OK);
    EXPECT_TRUE(done);
    EXPECT_EQ(margin.rcImageableArea.left, 0);
    EXPECT_EQ(margin.rcImageableArea.top, 0);
    EXPECT_EQ(margin.rcImageableArea.right, 1000);
    EXPECT_EQ(margin.rcImageableArea.bottom, 1000);
}

INSTANTIATE_TEST_SUITE_P(ExamplePrinters, MarginsModuleTest, ::testing::ValuesIn(ExamplePrinters()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
