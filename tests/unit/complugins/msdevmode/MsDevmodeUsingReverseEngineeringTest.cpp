// The MS features by offsets into the core driver's private part, for both layouts: what each word
// reads as, what each write leaves in the bytes, and the bounds of the private part.
#include "DevmodeTestSupport.h"

#include "msdevmode/MsDevmodeUsingReverseEngineering.h"

#include "t2util/DataModelIds.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace DataModelIds;

namespace {

constexpr std::size_t kPsPrivateSize = 144;
constexpr std::size_t kUniPrivateSize = 64;

class MsDevmodeUsingReverseEngineeringTest : public ::testing::Test {
protected:
    MsDevmodeUsingReverseEngineering Access(std::uint64_t word, DevmodeImage& dm)
    {
        return MsDevmodeUsingReverseEngineering(printers_.Printer(word), dm.Get(), dm.Size(), 3);
    }

    DevmodeTestPrinters printers_;
};

// One state of the private part (and public fields), as a test sets it up.
using Setup = std::function<void(DevmodeImage&)>;

struct ReadCase {
    const char* name;
    Setup setup;
    int type;
    int valueEnum;
    int dmValue;
};

// fresh() makes the starting DEVMODE, access(dm) the object over it.
void RunReads(const auto& fresh, const auto& access, const std::vector<ReadCase>& cases)
{
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage dm = fresh();
        c.setup(dm);
        MsDevmodeUsingReverseEngineering reader = access(dm);
        EXPECT_EQ(reader.GetMsFeatureValue(c.type, 1), c.valueEnum);
        EXPECT_EQ(reader.GetMsFeatureValue(c.type, 0), c.dmValue);
    }
}

struct WriteCase {
    const char* name;
    Setup setup;
    int type;
    int value;
    int mode;
    Setup expect;  // applied to a copy of the set-up bytes: the bytes the write must leave
};

void RunWrites(const auto& fresh, const auto& access, const std::vector<WriteCase>& cases)
{
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage dm = fresh();
        c.setup(dm);
        DevmodeImage expected = dm;
        c.expect(expected);
        MsDevmodeUsingReverseEngineering writer = access(dm);
        writer.SetMsFeatureValue(c.type, c.value, c.mode);
        EXPECT_EQ(dm.Bytes(), expected.Bytes());
    }
}

Setup Nothing()
{
    return [](DevmodeImage&) {};
}
Setup Word(std::size_t offset, std::uint16_t value)
{
    return [=](DevmodeImage& dm) { dm.SetPrivate(offset, value); };
}
Setup Public(std::size_t offset, std::uint16_t value)
{
    return [=](DevmodeImage& dm) { dm.SetU16(offset, value); };
}
Setup Both(Setup a, Setup b)
{
    return [=](DevmodeImage& dm) {
        a(dm);
        b(dm);
    };
}

TEST_F(MsDevmodeUsingReverseEngineeringTest, PostScriptCoreWordsRead)
{
    auto fresh = [] { return PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize); };
    auto access = [this](DevmodeImage& dm) { return Access(capability::kPsColor, dm); };
    const std::vector<ReadCase> cases = {
        {"portrait", Public(DevModeOffset::Orientation, 1), FEAT_MS_ORIENTATION, VAL_ORIENTATION_PORTRAIT, 1},
        {"landscape", Public(DevModeOffset::Orientation, 2), FEAT_MS_ORIENTATION, VAL_ORIENTATION_LANDSCAPE, 2},
        {"rotated landscape", Both(Public(DevModeOffset::Orientation, 2), Word(5, 0x2)), FEAT_MS_ORIENTATION,
         VAL_ORIENTATION_ROTATED_LANDSCAPE, 3},
        {"the rotation bit alone does not rotate portrait", Both(Public(DevModeOffset::Orientation, 1), Word(5, 0x2)),
         FEAT_MS_ORIENTATION, VAL_ORIENTATION_PORTRAIT, 1},
        {"4-up", Word(136, 2), FEAT_MS_INTERNAL_NUP, VAL_NUP_4, 2},
        {"a booklet is 1-up", Word(136, 6), FEAT_MS_INTERNAL_NUP, VAL_NUP_1, 0},
        {"a booklet is a booklet", Word(136, 6), FEAT_MS_INTERNAL_BOOKLET, VAL_MS_BOOKLET_ON, 1},
        {"2-up is no booklet", Word(136, 1), FEAT_MS_INTERNAL_BOOKLET, VAL_MS_BOOKLET_OFF, 0},
        {"reverse page order", Word(132, 1), FEAT_MS_PAGE_ORDER, VAL_PAGE_ORDER_REVERSE, 1},
        {"an unknown page order reads as the default", Word(132, 9), FEAT_MS_PAGE_ORDER, VAL_PAGE_ORDER_NORMAL, 9},
        {"metafile spooling on", Word(5, 0x20), FEAT_MS_ADV_PRINTING_FEATURES, VAL_ADV_PRINTING_ON, 1},
        {"metafile spooling off", Word(5, 0xFFDF), FEAT_MS_ADV_PRINTING_FEATURES, VAL_ADV_PRINTING_OFF, 0},
        {"EPS output", Word(124, 2), FEAT_MS_PS_OUTPUT_FORMAT, VAL_PS_OUTPUT_EPS, 2},
        {"level 2", Word(140, 2), FEAT_MS_PS_LANGUAGE_LEVEL, VAL_PS_LEVEL_2, 2},
        {"no error handler", Word(4, 0xFFFD), FEAT_MS_PS_SEND_ERROR_HANDLER, VAL_PS_ERROR_HANDLER_OFF, 0},
        {"error handler", Word(4, 0x2), FEAT_MS_PS_SEND_ERROR_HANDLER, VAL_PS_ERROR_HANDLER_ON, 1},
        {"mirrored", Word(4, 0x4), FEAT_MS_PS_MIRRORED_IMAGE, VAL_MIRROR_ON, 1},
        // Colour bits 0x800 give negative image no row, so its value is not mapped.
        {"negative", Word(4, 0x10), FEAT_MS_PS_NEGATIVE_IMAGE, 1, 1},
        {"TrueType as bitmaps", Word(128, 2), FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION, VAL_PS_TT_DOWNLOAD_BITMAP, 2},
        {"public fields as they are", Public(DevModeOffset::Duplex, 3), FEAT_MS_INTERNAL_SIDES_IMAGED,
         VAL_DUPLEX_SHORT_EDGE, 3},
        {"integer public fields", Public(DevModeOffset::Copies, 7), FEAT_MS_COPIES, 7, 7},
    };
    RunReads(fresh, access, cases);
}

TEST_F(MsDevmodeUsingReverseEngineeringTest, PostScriptCoreWordsWrite)
{
    auto fresh = [] { return PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize); };
    auto access = [this](DevmodeImage& dm) { return Access(capability::kPsColor, dm); };
    auto fields = [](DWORD bits) { return [=](DevmodeImage& dm) { dm.SetU32(DevModeOffset::Fields, bits); }; };
    const std::vector<WriteCase> cases = {
        {"rotated landscape sets the bit and stores landscape", Nothing(), FEAT_MS_ORIENTATION,
         VAL_ORIENTATION_ROTATED_LANDSCAPE, 1,
         Both(Both(Word(5, 0x2), Public(DevModeOffset::Orientation, 2)), fields(DM_ORIENTATION))},
        {"landscape clears the bit", Word(5, 0x22), FEAT_MS_ORIENTATION, VAL_ORIENTATION_LANDSCAPE, 1,
         Both(Both(Word(5, 0x20), Public(DevModeOffset::Orientation, 2)), fields(DM_ORIENTATION))},
        {"1-up over a booklet keeps the booklet", Word(136, 6), FEAT_MS_INTERNAL_NUP, VAL_NUP_1, 1, Nothing()},
        {"2-up over a booklet", Word(136, 6), FEAT_MS_INTERNAL_NUP, VAL_NUP_2, 1, Word(136, 1)},
        {"1-up over 4-up", Word(136, 2), FEAT_MS_INTERNAL_NUP, 0, 0, Word(136, 0)},
        {"booklet on", Word(136, 2), FEAT_MS_INTERNAL_BOOKLET, VAL_MS_BOOKLET_ON, 1, Word(136, 6)},
        {"booklet off ends a booklet", Word(136, 6), FEAT_MS_INTERNAL_BOOKLET, VAL_MS_BOOKLET_OFF, 1, Word(136, 0)},
        {"booklet off leaves 4-up alone", Word(136, 2), FEAT_MS_INTERNAL_BOOKLET, VAL_MS_BOOKLET_OFF, 1, Nothing()},
        {"a booklet value of 3 changes nothing", Word(136, 2), FEAT_MS_INTERNAL_BOOKLET, 3, 0, Nothing()},
        {"reverse page order", Nothing(), FEAT_MS_PAGE_ORDER, VAL_PAGE_ORDER_REVERSE, 1, Word(132, 1)},
        {"archive output", Nothing(), FEAT_MS_PS_OUTPUT_FORMAT, VAL_PS_OUTPUT_ARCHIVE, 1, Word(124, 3)},
        {"level 1", Nothing(), FEAT_MS_PS_LANGUAGE_LEVEL, VAL_PS_LEVEL_1, 1, Word(140, 1)},
        {"native TrueType", Nothing(), FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION, VAL_PS_TT_DOWNLOAD_NATIVE_TRUETYPE, 1,
         Word(128, 3)},
        {"metafile spooling off keeps the other bits", Word(5, 0x22), FEAT_MS_ADV_PRINTING_FEATURES,
         VAL_ADV_PRINTING_OFF, 1, Word(5, 0x02)},
        {"error handler off", Word(4, 0x16), FEAT_MS_PS_SEND_ERROR_HANDLER, VAL_PS_ERROR_HANDLER_OFF, 1, Word(4, 0x14)},
        {"mirroring on", Word(4, 0x12), FEAT_MS_PS_MIRRORED_IMAGE, VAL_MIRROR_ON, 1, Word(4, 0x16)},
        {"negative on", Nothing(), FEAT_MS_PS_NEGATIVE_IMAGE, VAL_NEGATIVE_ON, 1, Word(4, 0x10)},
        {"public fields through the base", Nothing(), FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE, 1,
         Both(Public(DevModeOffset::Duplex, 2), fields(DM_DUPLEX))},
    };
    RunWrites(fresh, access, cases);
}

TEST_F(MsDevmodeUsingReverseEngineeringTest, UnidrvCoreWordsRead)
{
    auto fresh = [] { return UnidrvCoreDevmode(kUniPrivateSize, kUniPrivateSize); };
    struct Driver {
        const char* name;
        std::uint64_t word;
        std::vector<ReadCase> cases;
    };
    const Driver drivers[] = {
        {"PCL5 colour",
         capability::kPcl5Color,
         {
             {"metafile spooling is on while its bit is clear", Word(16, 0xFFEF), FEAT_MS_ADV_PRINTING_FEATURES,
              VAL_ADV_PRINTING_ON, 1},
             {"metafile spooling off", Word(16, 0x10), FEAT_MS_ADV_PRINTING_FEATURES, VAL_ADV_PRINTING_OFF, 0},
             {"print optimisation on while its bit is clear", Nothing(), FEAT_MS_UNI_PRINT_OPTIMIZATION,
              VAL_UNI_PRINT_OPTIMIZATION_ON, 1},
             {"print optimisation off", Word(16, 0x2), FEAT_MS_UNI_PRINT_OPTIMIZATION, VAL_UNI_PRINT_OPTIMIZATION_OFF,
              0},
             {"9-up", Word(24, 4), FEAT_MS_INTERNAL_NUP, VAL_NUP_9, 4},
             {"booklet", Word(24, 6), FEAT_MS_INTERNAL_BOOKLET, VAL_MS_BOOKLET_ON, 1},
             {"reverse order", Word(20, 1), FEAT_MS_PAGE_ORDER, VAL_PAGE_ORDER_REVERSE, 1},
             // The quality macro has no row, so its value is not mapped.
             {"custom quality, signed", Word(28, 0xFFFF), FEAT_MS_INTERNAL_UNI_QUALITY_MACRO, -1, -1},
             {"raster graphics at 48+4", Word(52, 1), FEAT_MS_UNI_GRAPHICS_MODE, VAL_UNI_GRAPHICS_RASTER, 1},
             {"TrueType download at 48+6", Word(54, 2), FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION, VAL_UNI_TT_DOWNLOAD_NONE,
              2},
             {"edge to edge at 48+8", Word(56, 1), FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, VAL_EDGE_TO_EDGE_ON, 1},
             {"colour printing mode at 48+10", Word(58, 0), FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE,
              VAL_COLOR_MODE_MONOCHROME, 0},
             {"orientation from the public field", Public(DevModeOffset::Orientation, 2), FEAT_MS_ORIENTATION,
              VAL_ORIENTATION_LANDSCAPE, 2},
             {"halftone has no word on a colour PCL5", Word(58, 1), FEAT_MS_UNI_HALFTONE, 0, 0},
         }},
        {"PCL5 mono",
         capability::kPcl5Mono,
         {
             {"halftone at 48+10", Word(58, 2), FEAT_MS_UNI_HALFTONE, VAL_UNI_HALFTONE_HIGH_BRIGHTNESS, 2},
         }},
        {"PCL6 colour",
         capability::kPcl6Color,
         {
             {"TrueType download at 48+4", Word(52, 1), FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION,
              VAL_UNI_TT_DOWNLOAD_BITMAP, 1},
             {"edge to edge at 48+6", Word(54, 1), FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, VAL_EDGE_TO_EDGE_ON, 1},
             {"colour printing mode at 48+8", Word(56, 1), FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE,
              VAL_COLOR_MODE_COLOR, 1},
         }},
    };
    for (const Driver& driver : drivers) {
        SCOPED_TRACE(driver.name);
        auto access = [this, &driver](DevmodeImage& dm) { return Access(driver.word, dm); };
        RunReads(fresh, access, driver.cases);
    }
}

TEST_F(MsDevmodeUsingReverseEngineeringTest, UnidrvCoreWordsWrite)
{
    auto fresh = [] {
        DevmodeImage dm = UnidrvCoreDevmode(kUniPrivateSize, kUniPrivateSize);
        dm.SetU16(DevModeOffset::Color, 2);
        return dm;
    };
    auto access = [this](DevmodeImage& dm) { return Access(capability::kPcl5Color, dm); };
    const std::vector<WriteCase> cases = {
        // dmFields is left alone by the coupled colour.
        {"custom mono stores 0 and sets dmColor to monochrome", Word(58, 1), FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE,
         VAL_COLOR_MODE_CUSTOM_MONO, 1, Both(Word(58, 0), Public(DevModeOffset::Color, 1))},
        {"colour stores 1 and colour", Public(DevModeOffset::Color, 1), FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE,
         VAL_COLOR_MODE_COLOR, 1, Both(Word(58, 1), Public(DevModeOffset::Color, 2))},
        {"custom quality marks the custom word", Nothing(), FEAT_MS_INTERNAL_UNI_QUALITY_MACRO, -1, 0,
         Both(Word(28, 0xFFFF), Word(30, 0xFFFF))},
        {"draft quality clears the custom word", Word(30, 0xFFFF), FEAT_MS_INTERNAL_UNI_QUALITY_MACRO, 2, 0,
         Both(Word(28, 2), Word(30, 0))},
        {"metafile spooling on clears its bit", Word(16, 0x12), FEAT_MS_ADV_PRINTING_FEATURES, VAL_ADV_PRINTING_ON, 1,
         Word(16, 0x02)},
        {"metafile spooling off sets its bit", Nothing(), FEAT_MS_ADV_PRINTING_FEATURES, VAL_ADV_PRINTING_OFF, 1,
         Word(16, 0x10)},
        {"print optimisation off sets its bit", Nothing(), FEAT_MS_UNI_PRINT_OPTIMIZATION,
         VAL_UNI_PRINT_OPTIMIZATION_OFF, 1, Word(16, 0x2)},
        {"print optimisation on clears it", Word(16, 0x12), FEAT_MS_UNI_PRINT_OPTIMIZATION,
         VAL_UNI_PRINT_OPTIMIZATION_ON, 1, Word(16, 0x10)},
        {"16-up", Nothing(), FEAT_MS_INTERNAL_NUP, VAL_NUP_16, 1, Word(24, 5)},
        {"reverse order", Nothing(), FEAT_MS_PAGE_ORDER, VAL_PAGE_ORDER_REVERSE, 1, Word(20, 1)},
        {"graphics mode", Nothing(), FEAT_MS_UNI_GRAPHICS_MODE, VAL_UNI_GRAPHICS_RASTER, 1, Word(52, 1)},
        {"edge to edge", Nothing(), FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, VAL_EDGE_TO_EDGE_ON, 1, Word(56, 1)},
        {"orientation goes to the public field as it is", Nothing(), FEAT_MS_ORIENTATION, 2, 0,
         Both(Public(DevModeOffset::Orientation, 2),
              [](DevmodeImage& dm) { dm.SetU32(DevModeOffset::Fields, DM_ORIENTATION); })},
    };
    RunWrites(fresh, access, cases);
}

TEST_F(MsDevmodeUsingReverseEngineeringTest, FeaturesThePresentCoreLacksThrow)
{
    struct Case {
        const char* name;
        std::uint64_t word;
        int type;
        bool outOfBounds;  // else feature not found
    };
    const Case cases[] = {
        {"output format on a Unidrv core", capability::kPcl5Color, FEAT_MS_PS_OUTPUT_FORMAT, true},
        {"language level on a Unidrv core", capability::kPcl5Color, FEAT_MS_PS_LANGUAGE_LEVEL, true},
        {"TrueType download on a Unidrv core", capability::kPcl5Color, FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION, true},
        {"error handler on a Unidrv core", capability::kPcl5Color, FEAT_MS_PS_SEND_ERROR_HANDLER, false},
        {"mirroring on a Unidrv core", capability::kPcl5Color, FEAT_MS_PS_MIRRORED_IMAGE, false},
        {"negative on a Unidrv core", capability::kPcl5Color, FEAT_MS_PS_NEGATIVE_IMAGE, false},
        {"quality macro on a PostScript core", capability::kPsColor, FEAT_MS_INTERNAL_UNI_QUALITY_MACRO, false},
        {"print optimisation on a PostScript core", capability::kPsColor, FEAT_MS_UNI_PRINT_OPTIMIZATION, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage dm = (c.word & capability::kUnidrvCore) != 0
                              ? UnidrvCoreDevmode(kUniPrivateSize, kUniPrivateSize)
                              : PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
        const std::vector<std::uint8_t> before = dm.Bytes();
        MsDevmodeUsingReverseEngineering access = Access(c.word, dm);
        if (c.outOfBounds) {
            EXPECT_THROW(access.GetMsFeatureValue(c.type, 1), ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds);
            EXPECT_THROW(access.SetMsFeatureValue(c.type, 1, 0), ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds);
        } else {
            EXPECT_THROW(access.GetMsFeatureValue(c.type, 1), ExceptionMicrosoftFeatureNotFound);
            EXPECT_THROW(access.SetMsFeatureValue(c.type, 1, 0), ExceptionMicrosoftFeatureNotFound);
        }
        EXPECT_EQ(dm.Bytes(), before);
    }
}

TEST_F(MsDevmodeUsingReverseEngineeringTest, WordsOutsideThePrivatePartAreRefused)
{
    // Exact-size buffers: a word read or written past the part would leave the buffer or land in
    // the bytes behind the part (where the plug-in's own part starts).
    struct Case {
        const char* name;
        bool postScript;
        std::size_t driverExtra;
        std::uint16_t declaredSize;
        std::uint16_t expectedSize;
        int type;
        bool fits;
    };
    const Case cases[] = {
        {"the last word inside the part", true, 142, 142, 142, FEAT_MS_PS_LANGUAGE_LEVEL, true},
        {"a word whose second byte is past the part", true, 160, 141, 141, FEAT_MS_PS_LANGUAGE_LEVEL, false},
        {"a declared size above dmDriverExtra is capped", true, 130, 0xFFFF, 130, FEAT_MS_INTERNAL_NUP, false},
        {"capped, a word still inside", true, 130, 0xFFFF, 130, FEAT_MS_PS_OUTPUT_FORMAT, true},
        {"dmDriverExtra too small for the size word", true, 116, 116, 0, FEAT_MS_ADV_PRINTING_FEATURES, false},
        {"Unidrv: the last option word inside", false, 60, 60, 60, FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, true},
        {"Unidrv: one byte short", false, 64, 59, 59, FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, false},
        {"Unidrv: capped by dmDriverExtra", false, 40, 200, 40, FEAT_MS_UNI_GRAPHICS_MODE, false},
        {"Unidrv: dmDriverExtra too small for the size word", false, 10, 10, 0, FEAT_MS_PAGE_ORDER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage dm = c.postScript ? PostScriptCoreDevmode(c.driverExtra, c.declaredSize)
                                       : UnidrvCoreDevmode(c.driverExtra, c.declaredSize);
        dm.SetU16(DevModeOffset::Copies, 3);
        const std::vector<std::uint8_t> before = dm.Bytes();
        MsDevmodeUsingReverseEngineering access =
            Access(c.postScript ? capability::kPsColor : capability::kPcl5Color, dm);
        EXPECT_EQ(access.GetPrivatePartSize(), c.expectedSize);
        EXPECT_EQ(access.GetPrivatePartOffset(), DevModeOffset::End);
        if (c.fits) {
            EXPECT_NO_THROW(access.GetMsFeatureValue(c.type, 0));
            EXPECT_NO_THROW(access.SetMsFeatureValue(c.type, 1, 0));
        } else {
            EXPECT_THROW(access.GetMsFeatureValue(c.type, 0), ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds);
            EXPECT_THROW(access.SetMsFeatureValue(c.type, 1, 0), ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds);
            EXPECT_EQ(dm.Bytes(), before);
        }
        // Public fields work whatever the private part.
        EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_COPIES, 0), 3);
    }
}

TEST_F(MsDevmodeUsingReverseEngineeringTest, ReTargetingFindsTheNewPrivatePart)
{
    DevmodeImage first = PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
    first.SetPrivate(136, 2);
    DevmodeImage second = PostScriptCoreDevmode(200, 138);  // too small for the language level
    second.SetPrivate(136, 4);
    MsDevmodeUsingReverseEngineering access = Access(capability::kPsColor, first);
    EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_INTERNAL_NUP, 0), 2);
    EXPECT_NO_THROW(access.GetMsFeatureValue(FEAT_MS_PS_LANGUAGE_LEVEL, 0));

    EXPECT_TRUE(access.SetDevmode(second.Get(), second.Size()));
    EXPECT_EQ(access.GetPrivatePartSize(), 138);
    EXPECT_EQ(access.GetMsFeatureValue(FEAT_MS_INTERNAL_NUP, 0), 4);
    EXPECT_THROW(access.GetMsFeatureValue(FEAT_MS_PS_LANGUAGE_LEVEL, 0),
                 ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds);

    // Without a DEVMODE there is no private part, and public fields have nothing to read.
    EXPECT_FALSE(access.SetDevmode(nullptr, 0));
    EXPECT_EQ(access.GetPrivatePartSize(), 0);
    EXPECT_THROW(access.GetMsFeatureValue(FEAT_MS_INTERNAL_NUP, 0), ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds);
    EXPECT_THROW(access.GetMsFeatureValue(FEAT_MS_COPIES, 0), ExceptionInvalidArgumentNullPointer);

    // A DEVMODE whose sizes run past its buffer is refused, and the object keeps none of it.
    DevmodeImage lying = PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
    lying.SetU16(DevModeOffset::DriverExtra, kPsPrivateSize + 1);
    EXPECT_THROW(access.SetDevmode(lying.Get(), lying.Size()), ExceptionInvalidData);
    EXPECT_THROW(Access(capability::kPsColor, lying), ExceptionInvalidData);
}

TEST_F(MsDevmodeUsingReverseEngineeringTest, EveryFeatureCountsAsOfferedAndNothingIsThinned)
{
    DevmodeImage dm = PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
    MsDevmodeUsingReverseEngineering access = Access(capability::kPsColor, dm);
    for (int type = FEAT_MS_ORIENTATION; type <= FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE; ++type)
        EXPECT_TRUE(access.IsMsFeatureSupported(type)) << type;
    EXPECT_TRUE(access.IsMsFeatureInTable(FEAT_MS_PAGE_ORDER));
    EXPECT_TRUE(access.IsMsFeatureInTable(FEAT_MS_ADV_PRINTING_FEATURES));
    EXPECT_EQ(access.GetMode(), 3);
    EXPECT_TRUE(access.GetOptionWords().empty());

    DevmodeImage unidrv = UnidrvCoreDevmode(kUniPrivateSize, kUniPrivateSize);
    MsDevmodeUsingReverseEngineering pcl6 = Access(capability::kPcl6Color, unidrv);
    ASSERT_EQ(pcl6.GetOptionWords().size(), 3u);
    EXPECT_EQ(pcl6.GetOptionWords()[2].type, FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE);
}

}  // namespace
