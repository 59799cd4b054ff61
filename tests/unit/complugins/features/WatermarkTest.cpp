// The watermark: a client's three PostScript parts kept for the PDEV and written at the set-up, at
// each page and at the end of the document; the escape's record checked before it is read.
#include "FeatureTestSupport.h"

#include "features/WatermarkVerticalFeature.h"
#include "pdev/XOemPdev.h"

#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace DataModelIds;
using featuretest::RecordingDriver;

namespace {

constexpr ULONG kFail = static_cast<ULONG>(E_FAIL);
constexpr ULONG kNotImpl = static_cast<ULONG>(E_NOTIMPL);

void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

// A record with the parts in the order set-up, page, end behind the header.
std::vector<std::uint8_t> Record(std::uint32_t flags, const std::string& page, const std::string& end,
                                 const std::string& setup)
{
    std::vector<std::uint8_t> record(32, 0);
    const auto add = [&](const std::string& part, std::size_t word) {
        PutWord(record, word, static_cast<std::uint32_t>(record.size()));
        PutWord(record, word + 4, static_cast<std::uint32_t>(part.size()));
        record.insert(record.end(), part.begin(), part.end());
    };
    add(setup, 24);
    add(page, 8);
    add(end, 16);
    PutWord(record, 0, static_cast<std::uint32_t>(record.size()));
    PutWord(record, 4, flags);
    return record;
}

// A PDEV with the feature enabled for a job, the surface pointing at the PDEVOBJ.
class Bed {
public:
    explicit Bed(std::uint32_t flagWord = 0x200)
    {
        devobj.pdevOEM = &pdev;
        surface.dhpdev = &devobj;
        AttributeBytesIndexedList settings;
        settings.SetIntegerValue(FEAT_COPY_COUNT, 1);
        image = featuretest::JobDevmode(settings);
        XDevmode reader(image.Get(), image.Size(), false);
        DEVINFO info{};
        watermark.InitializeFromDevmode(&devobj, reader, &info, &driver, flagWord, 0);
    }
    ULONG Send(const std::vector<std::uint8_t>& record, ULONG outSize = 1)
    {
        std::uint8_t out = 0xEE;
        const ULONG answer = watermark.HandleClientEscape(&surface, pdev, OEMESC_SET_WATERMARK,
                                                          static_cast<ULONG>(record.size()), record.data(), outSize,
                                                          outSize == 0 ? nullptr : &out);
        if (outSize == 1) {
            EXPECT_EQ(out, 0) << "the output byte is always 0";
        }
        return answer;
    }
    // One page as the core plays it: start, ENDPAGESETUP, SendPage.
    void Page()
    {
        pdev.SetPageCount(pdev.GetPageCount() + 1);
        watermark.Handle_PSINJECT_ENDPAGESETUP(&devobj, pdev);
        driver.writes.push_back("|");
        watermark.HandleSendPage(&devobj, pdev);
    }
    // A job of that many pages; what was written, "|" between page set-up and page end.
    std::string Job(int pages)
    {
        driver.writes.clear();
        pdev.SetPageCount(0);
        watermark.Handle_PSINJECT_ENDSETUP(&devobj, pdev);
        for (int i = 0; i < pages; ++i)
            Page();
        watermark.HandleEndDoc(&devobj, pdev, 0);
        return driver.All();
    }

    XOemPdev pdev;
    DEVOBJ devobj{};
    SURFOBJ surface{};
    RecordingDriver driver;
    DevmodeImage image;
    WatermarkVerticalFeature watermark;
};

TEST(Watermark, ThePartsGoOutAtTheirPointsOfTheJob)
{
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint32_t flagWord;
        std::string written;
    };
    const Case cases[] = {
        {"at each page's end", 0, 0x200, "S|false Pa|true Pa|false PaE"},
        {"at each page set-up", 0x10, 0x200, "Sfalse Pa|true Pa|false Pa|E"},
        {"first page only, at its set-up", 0x30, 0x200, "Sfalse Pa|||E"},
        {"first page only, at its end", 0x20, 0x200, "S|false Pa||E"},
        {"all three parity flags: odd pages true", 0x2002080, 0x200, "S|true Pa|false Pa|true PaE"},
        {"two of the parity flags: still inverted", 0x2080, 0x200, "S|false Pa|true Pa|false PaE"},
        {"no parity block without the PDEV's bit", 0x10, 0, "SPa|Pa|Pa|E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bed bed(c.flagWord);
        ASSERT_EQ(bed.Send(Record(c.flags, "Pa", "E", "S")), 1u);
        EXPECT_EQ(bed.Job(3), c.written);
        // The watermark stays with the PDEV: the next job draws it again.
        EXPECT_EQ(bed.Job(3), c.written) << "a second job";
    }
}

TEST(Watermark, AnEmptySetUpPartCountsAsWrittenAndALateWatermarkStartsAtOnce)
{
    {
        SCOPED_TRACE("empty set-up part");
        Bed bed;
        ASSERT_EQ(bed.Send(Record(0x10, "P", "", "")), 1u);
        EXPECT_EQ(bed.Job(1), "false P|");
    }
    {
        SCOPED_TRACE("arrives after the first page set-up");
        Bed bed;
        bed.watermark.Handle_PSINJECT_ENDSETUP(&bed.devobj, bed.pdev);
        bed.pdev.SetPageCount(1);
        bed.watermark.Handle_PSINJECT_ENDPAGESETUP(&bed.devobj, bed.pdev);
        EXPECT_TRUE(bed.driver.writes.empty());
        ASSERT_EQ(bed.Send(Record(0x10, "P", "E", "S")), 1u);
        EXPECT_EQ(bed.driver.All(), "Sfalse P") << "set-up and page part at once";
        bed.watermark.HandleSendPage(&bed.devobj, bed.pdev);
        bed.watermark.HandleEndDoc(&bed.devobj, bed.pdev, 0);
        EXPECT_EQ(bed.driver.All(), "Sfalse PE");
    }
    {
        SCOPED_TRACE("a failed write still counts the set-up part as written");
        Bed bed;
        ASSERT_EQ(bed.Send(Record(0x10, "P", "E", "S")), 1u);
        bed.driver.answer = E_FAIL;
        bed.watermark.Handle_PSINJECT_ENDSETUP(&bed.devobj, bed.pdev);
        bed.driver.answer = S_OK;
        bed.pdev.SetPageCount(1);
        bed.watermark.Handle_PSINJECT_ENDPAGESETUP(&bed.devobj, bed.pdev);
        EXPECT_EQ(bed.driver.All(), "false P");
    }
}

TEST(Watermark, ARecordIsCheckedWholeBeforeItIsReadAndABadOneKeepsTheWatermark)
{
    const std::vector<std::uint8_t> good = Record(0x10, "P", "E", "S");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> record;
        ULONG outSize;
        ULONG answer;
    };
    std::vector<std::uint8_t> wrapping = good;
    PutWord(wrapping, 8, 0xFFFFFF00);  // offset + length wraps to 0x100 in 32 bits
    PutWord(wrapping, 12, 0x200);
    std::vector<std::uint8_t> longPart = good;
    PutWord(longPart, 20, static_cast<std::uint32_t>(good.size()));
    std::vector<std::uint8_t> atTheEnd = good;
    PutWord(atTheEnd, 16, static_cast<std::uint32_t>(good.size()));  // an empty part right at the end
    PutWord(atTheEnd, 20, 0);
    const Case cases[] = {
        {"a good record", good, 1, 1},
        {"no output", good, 0, 1},
        {"a header of 31 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 31), 1, kFail},
        {"an offset near 2^32", wrapping, 1, kFail},
        {"a part longer than the rest", longPart, 1, kFail},
        {"an empty part at the very end", atTheEnd, 1, 1},
        {"an output of 4 bytes", good, 4, kFail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bed bed;
        ASSERT_EQ(bed.Send(Record(0x10, "Old", "", "")), 1u);
        std::uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        const ULONG answer = bed.watermark.HandleClientEscape(
            &bed.surface, bed.pdev, OEMESC_SET_WATERMARK, static_cast<ULONG>(c.record.size()), c.record.data(),
            c.outSize, c.outSize == 0 ? nullptr : out);
        EXPECT_EQ(answer, c.answer);
        if (c.outSize == 1) {
            EXPECT_EQ(out[0], 0);
        }
        if (c.outSize == 4) {
            EXPECT_EQ(out[0], 0xEE) << "an output of another size is not touched";
        }
        EXPECT_EQ(bed.Job(1), c.answer == 1 ? (c.name == std::string("an empty part at the very end") ? "Sfalse P|"
                                                                                                        : "Sfalse P|E")
                                            : "false Old|");
    }
    // No input at all.
    Bed bed;
    EXPECT_EQ(bed.watermark.HandleClientEscape(&bed.surface, bed.pdev, OEMESC_SET_WATERMARK, 32, nullptr, 0, nullptr),
              kFail);
    // Another code is not the watermark's; four output bytes are zeroed.
    std::uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(bed.watermark.HandleClientEscape(&bed.surface, bed.pdev, OEMESC_SET_WATERMARK + 1,
                                               static_cast<ULONG>(good.size()), good.data(), 4, out),
              kNotImpl);
    EXPECT_EQ(out[3], 0);
}

TEST(Watermark, TheSettingDecidesRawModeAndTheExcelCheck)
{
    struct Case {
        const char* name;
        const char16_t* setting;  // null: absent
        bool raw;
        HRESULT check;
    };
    const Case cases[] = {
        {"absent", nullptr, false, S_OK},
        {"0", u"0", false, S_OK},
        {"3", u"3", true, E_FAIL},
        {"0.6: cut at EnablePDEV, rounded for the check", u"0.6", false, E_FAIL},
        {"not a number", u"none", false, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeBytesIndexedList settings;
        settings.SetIntegerValue(FEAT_COPY_COUNT, 1);
        if (c.setting != nullptr)
            settings.SetNewValueId(AttributeBytesFeatureId(FeatureId(FEAT_WATERMARK)),
                                   static_cast<tagValueEnum>(1), CXString(c.setting));
        DevmodeImage image = featuretest::JobDevmode(settings);
        XDevmode reader(image.Get(), image.Size(), false);
        DEVINFO info{};
        RecordingDriver driver;
        WatermarkVerticalFeature watermark;
        EXPECT_EQ(watermark.InitializeFromDevmode(nullptr, reader, &info, &driver, 0x200, 0), 0);
        EXPECT_EQ((info.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0, c.raw);
        EXPECT_EQ(watermark.CheckWatermark(nullptr, reader), c.check);
    }
    XDevmode empty;
    WatermarkVerticalFeature watermark;
    EXPECT_EQ(watermark.CheckWatermark(nullptr, empty), E_FAIL) << "empty settings";
}

TEST(Watermark, AResetTakesTheWatermarkAlongAndADisableFreesIt)
{
    Bed old;
    ASSERT_EQ(old.Send(Record(0x10, "P", "E", "S")), 1u);
    Bed fresh;
    EXPECT_EQ(fresh.watermark.CopyFrom(old.watermark), 0);
    EXPECT_FALSE(old.watermark.HasWatermark());
    EXPECT_EQ(fresh.Job(1), "Sfalse P|E");
    EXPECT_EQ(old.Job(1), "|");
    fresh.watermark.ReleaseBuffers(&fresh.devobj);
    EXPECT_FALSE(fresh.watermark.HasWatermark());
    EXPECT_EQ(fresh.Job(1), "|");
}

}  // namespace
