// Both MS feature accesses over the simulated PostScript core driver's DEVMODE: whichever writes a
// feature, both read the same value back, the core's own GetOption answers the option, and the
// DEVMODE's bytes are the same whoever wrote them.
#include "DevmodeTestSupport.h"

#include "msdevmode/MsDevmodeUsingIPrintCoreHelper.h"
#include "msdevmode/MsDevmodeUsingReverseEngineering.h"

#include "host/CoreDriver.h"
#include "t2util/DataModelIds.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

// The PostScript core's own features and the printer's duplex and resolutions.
host::CoreFeatureTable PrinterFeatures()
{
    host::CoreFeatureTable table = host::CoreDevmode::PostScriptCoreFeatures();
    table.features.push_back({"Duplex", {"None", "DuplexNoTumble", "DuplexTumble"}, ""});
    table.features.push_back({"Resolution", {"600x600dpi", "1200x1200dpi", "300x300dpi", "600x1200dpi"}, ""});
    return table;
}

// The three ways in: through the helper with the core's current DEVMODE (mode 3), through the helper
// with the DEVMODE given (mode 0), and by offsets.
enum class Way { HelperCurrent, HelperGiven, Offsets };
constexpr Way kWays[] = {Way::HelperCurrent, Way::HelperGiven, Way::Offsets};

const char* WayName(Way way)
{
    switch (way) {
        case Way::HelperCurrent:
            return "through the helper, mode 3";
        case Way::HelperGiven:
            return "through the helper, mode 0";
        case Way::Offsets:
            return "by offsets";
    }
    return "?";
}

std::unique_ptr<MsDevmodeBase> Open(Way way, HANDLE printer, host::CoreHelper& core)
{
    DEVMODEW* dm = core.CurrentDevmode();
    const std::size_t size = core.CurrentDevmodeSize();
    switch (way) {
        case Way::HelperCurrent:
            return std::make_unique<MsDevmodeUsingIPrintCoreHelper>(printer, &core, nullptr, dm, size, 3);
        case Way::HelperGiven:
            return std::make_unique<MsDevmodeUsingIPrintCoreHelper>(printer, &core, dm, dm, size, 0);
        case Way::Offsets:
            return std::make_unique<MsDevmodeUsingReverseEngineering>(printer, dm, size, 3);
    }
    return nullptr;
}

std::vector<std::uint8_t> Bytes(host::CoreHelper& core)
{
    return DevmodeImage::CopyOf(core.CurrentDevmode(), core.CurrentDevmodeSize()).Bytes();
}

class MsDevmodeAgreementTest : public ::testing::Test {
protected:
    DevmodeTestPrinters printers_;
};

TEST_F(MsDevmodeAgreementTest, BothAccessesReadWhatEitherWrote)
{
    struct Case {
        const char* name;
        std::uint64_t word;
        int type;
        int valueEnum;        // written, mode 1
        int readBack;         // mode 1
        const char* keyword;  // the core's feature, when it has one
        const char* option;
        int readInModeThree = 0;  // when mode 3 reads the public field differently
    };
    const std::uint64_t ps = capability::kPsColor;
    const std::uint64_t negative = capability::kPsNegative;
    const Case cases[] = {
        {"portrait", ps, FEAT_MS_ORIENTATION, VAL_ORIENTATION_PORTRAIT, VAL_ORIENTATION_PORTRAIT, "%Orientation",
         "Portrait"},
        {"landscape", ps, FEAT_MS_ORIENTATION, VAL_ORIENTATION_LANDSCAPE, VAL_ORIENTATION_LANDSCAPE, "%Orientation",
         "Landscape"},
        // Mode 3 reads dmOrientation, which holds landscape; the rotation is in the core's part.
        {"rotated landscape", ps, FEAT_MS_ORIENTATION, VAL_ORIENTATION_ROTATED_LANDSCAPE,
         VAL_ORIENTATION_ROTATED_LANDSCAPE, "%Orientation", "RotatedLandscape", VAL_ORIENTATION_LANDSCAPE},
        {"short-edge duplex", ps, FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_SHORT_EDGE, VAL_DUPLEX_SHORT_EDGE, "Duplex",
         "DuplexTumble"},
        {"1200 dpi", ps, FEAT_MS_RESOLUTION, VAL_RESOLUTION_1200X1200, VAL_RESOLUTION_1200X1200, "Resolution",
         "1200x1200dpi"},
        {"600 by 1200 dpi", ps, FEAT_MS_RESOLUTION, VAL_RESOLUTION_600X1200, VAL_RESOLUTION_600X1200, "Resolution",
         "600x1200dpi"},
        {"9-up", ps, FEAT_MS_INTERNAL_NUP, VAL_NUP_9, VAL_NUP_9, "%PagePerSheet", "9"},
        {"booklet", ps, FEAT_MS_INTERNAL_BOOKLET, VAL_MS_BOOKLET_ON, VAL_MS_BOOKLET_ON, "%PagePerSheet", "Booklet"},
        {"reverse page order", ps, FEAT_MS_PAGE_ORDER, VAL_PAGE_ORDER_REVERSE, VAL_PAGE_ORDER_REVERSE, "%PageOrder",
         "BackToFront"},
        {"no metafile spooling", ps, FEAT_MS_ADV_PRINTING_FEATURES, VAL_ADV_PRINTING_OFF, VAL_ADV_PRINTING_OFF,
         "%MetafileSpooling", "False"},
        {"archive output", ps, FEAT_MS_PS_OUTPUT_FORMAT, VAL_PS_OUTPUT_ARCHIVE, VAL_PS_OUTPUT_ARCHIVE, "%OutputFormat",
         "Archive"},
        {"level 2", ps, FEAT_MS_PS_LANGUAGE_LEVEL, VAL_PS_LEVEL_2, VAL_PS_LEVEL_2, "%OutputPSLevel", "2"},
        {"no error handler", ps, FEAT_MS_PS_SEND_ERROR_HANDLER, VAL_PS_ERROR_HANDLER_OFF, VAL_PS_ERROR_HANDLER_OFF,
         "%PSErrorHandler", "False"},
        {"mirrored", ps, FEAT_MS_PS_MIRRORED_IMAGE, VAL_MIRROR_ON, VAL_MIRROR_ON, "%Mirroring", "True"},
        {"negative", negative, FEAT_MS_PS_NEGATIVE_IMAGE, VAL_NEGATIVE_ON, VAL_NEGATIVE_ON, "%Negative", "True"},
        {"TrueType as outlines", ps, FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION, VAL_PS_TT_DOWNLOAD_OUTLINE,
         VAL_PS_TT_DOWNLOAD_OUTLINE, "%TTDownloadFormat", "Outline"},
        {"custom mono reads as monochrome", ps, FEAT_MS_COLOR_MODE, VAL_COLOR_MODE_CUSTOM_MONO,
         VAL_COLOR_MODE_MONOCHROME, nullptr, nullptr},
        {"monochrome, colour bits 0x1000", negative, FEAT_MS_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME,
         VAL_COLOR_MODE_MONOCHROME, nullptr, nullptr},
        {"uncollated", ps, FEAT_MS_COLLATION, VAL_UNCOLLATED, VAL_UNCOLLATED, nullptr, nullptr},
        {"TrueType as soft fonts", ps, FEAT_MS_TRUE_TYPE_OPTION, VAL_TT_DOWNLOAD_SOFT_FONT, VAL_TT_DOWNLOAD_SOFT_FONT,
         nullptr, nullptr},
        {"ICM by the driver", ps, FEAT_MS_ICM_METHOD, VAL_ICM_BY_PRINT_DRIVER, VAL_ICM_BY_PRINT_DRIVER, nullptr,
         nullptr},
        {"absolute colorimetric", ps, FEAT_MS_ICM_INTENT, VAL_ICM_INTENT_ABS_COLORIMETRIC,
         VAL_ICM_INTENT_ABS_COLORIMETRIC, nullptr, nullptr},
        {"copies", ps, FEAT_MS_COPIES, 3, 3, nullptr, nullptr},
        {"scale", ps, FEAT_MS_SCALE, 80, 80, nullptr, nullptr},
        {"default source", ps, FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, 260, 260, nullptr, nullptr},
        {"media type", ps, FEAT_MS_INTERNAL_MEDIA_TYPE, 258, 258, nullptr, nullptr},
        {"dither type, a row of no driver", ps, FEAT_MS_INTERNAL_DITHER_TYPE, 3, 3, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE printer = printers_.Printer(c.word);
        std::vector<std::uint8_t> firstWritten;
        for (Way writer : kWays) {
            SCOPED_TRACE(WayName(writer));
            host::CoreHelper core(PrinterFeatures());
            Open(writer, printer, core)->SetMsFeatureValue(c.type, c.valueEnum, 1);
            // Whoever wrote, the DEVMODE is the same.
            if (firstWritten.empty())
                firstWritten = Bytes(core);
            else
                EXPECT_EQ(Bytes(core), firstWritten);
            if (c.keyword != nullptr) {
                PCSTR option = nullptr;
                ASSERT_EQ(core.GetOption(nullptr, 0, c.keyword, &option), S_OK);
                EXPECT_STREQ(option, c.option);
            }
            std::vector<int> dmValues;
            for (Way reader : kWays) {
                SCOPED_TRACE(WayName(reader));
                std::unique_ptr<MsDevmodeBase> access = Open(reader, printer, core);
                const bool publicRead = reader == Way::HelperCurrent && c.readInModeThree != 0;
                EXPECT_EQ(access->GetMsFeatureValue(c.type, 1), publicRead ? c.readInModeThree : c.readBack);
                if (!publicRead)
                    dmValues.push_back(access->GetMsFeatureValue(c.type, 0));
            }
            // The same DEVMODE value too, not only the same ValueEnum.
            EXPECT_EQ(std::count(dmValues.begin(), dmValues.end(), dmValues.front()),
                      static_cast<std::ptrdiff_t>(dmValues.size()));
        }
    }
}

TEST_F(MsDevmodeAgreementTest, BothAccessesReadAFreshDevmodeAsTheCoresDefaults)
{
    HANDLE printer = printers_.Printer(capability::kPsColor);
    host::CoreHelper core(PrinterFeatures());
    const int types[] = {FEAT_MS_ORIENTATION,
                         FEAT_MS_INTERNAL_SIDES_IMAGED,
                         FEAT_MS_RESOLUTION,
                         FEAT_MS_INTERNAL_NUP,
                         FEAT_MS_INTERNAL_BOOKLET,
                         FEAT_MS_PAGE_ORDER,
                         FEAT_MS_ADV_PRINTING_FEATURES,
                         FEAT_MS_PS_OUTPUT_FORMAT,
                         FEAT_MS_PS_LANGUAGE_LEVEL,
                         FEAT_MS_PS_SEND_ERROR_HANDLER,
                         FEAT_MS_PS_MIRRORED_IMAGE,
                         FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION,
                         FEAT_MS_COLOR_MODE,
                         FEAT_MS_COPIES,
                         FEAT_MS_INTERNAL_PAPER_SIZE};
    for (int type : types) {
        SCOPED_TRACE(type);
        const int expected = Open(Way::Offsets, printer, core)->GetMsFeatureValue(type, 1);
        EXPECT_EQ(Open(Way::HelperCurrent, printer, core)->GetMsFeatureValue(type, 1), expected);
        EXPECT_EQ(Open(Way::HelperGiven, printer, core)->GetMsFeatureValue(type, 1), expected);
    }
    // The paper fields are read only, whichever way.
    for (Way way : kWays) {
        SCOPED_TRACE(WayName(way));
        EXPECT_EQ(Open(way, printer, core)->GetMsFeatureValue(FEAT_MS_INTERNAL_PAPER_SIZE, 0), 1);
        EXPECT_THROW(Open(way, printer, core)->SetMsFeatureValue(FEAT_MS_INTERNAL_PAPER_SIZE, 9, 0),
                     ExceptionMicrosoftFeatureNotFound);
    }
}

TEST_F(MsDevmodeAgreementTest, BothAccessesRefuseDevmodesWhoseSizesLie)
{
    HANDLE printer = printers_.Printer(capability::kPsColor);
    host::CoreHelper core(PrinterFeatures());
    struct Case {
        const char* name;
        std::size_t cut;            // bytes taken off the end of the core's DEVMODE
        std::uint16_t driverExtra;  // 0: as the core wrote it
        std::uint16_t size;         // 0: as the core wrote it
    };
    const std::size_t whole = core.CurrentDevmodeSize();
    const Case cases[] = {
        {"one byte short of dmDriverExtra", 1, 0, 0},
        {"dmDriverExtra far beyond the buffer", 0, 0xFFFF, 0},
        {"dmSize beyond the buffer", 0, 0, 0x8000},
        {"dmSize short of a DEVMODEW", 0, 0, 200},
        {"a buffer that holds only half a DEVMODEW", whole - 110, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage dm = DevmodeImage::CopyOf(core.CurrentDevmode(), core.CurrentDevmodeSize());
        dm.Resize(dm.Size() - c.cut);
        if (c.driverExtra != 0)
            dm.SetU16(DevModeOffset::DriverExtra, c.driverExtra);
        if (c.size != 0)
            dm.SetU16(DevModeOffset::Size, c.size);
        const std::vector<std::uint8_t> before = dm.Bytes();
        EXPECT_THROW(MsDevmodeUsingIPrintCoreHelper(printer, &core, nullptr, dm.Get(), dm.Size(), 3),
                     ExceptionInvalidData);
        EXPECT_THROW(MsDevmodeUsingIPrintCoreHelper(printer, &core, dm.Get(), dm.Get(), dm.Size(), 0),
                     ExceptionInvalidData);
        EXPECT_THROW(MsDevmodeUsingReverseEngineering(printer, dm.Get(), dm.Size(), 3), ExceptionInvalidData);
        // The simulated core refuses it too when handed it.
        PCSTR option = nullptr;
        EXPECT_EQ(core.GetOption(dm.Get(), static_cast<DWORD>(dm.Size()), "%PageOrder", &option), E_INVALIDARG);
        const PRINT_FEATURE_OPTION pair = {"%PageOrder", "BackToFront"};
        DWORD written = 7;
        EXPECT_EQ(core.SetOptions(dm.Get(), static_cast<DWORD>(dm.Size()), TRUE, &pair, 1, &written, nullptr),
                  E_INVALIDARG);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(dm.Bytes(), before);
    }
}

}  // namespace
