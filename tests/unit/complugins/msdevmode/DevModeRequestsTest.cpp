// The core driver's four DEVMODE requests for the plug-in's private part, called as the handlers.
#include "DevmodeImage.h"

#include "devmode/OemDevmode.h"
#include "msdevmode/DevModeRequests.h"

#include "platform/Kernel.h"
#include "platform/Locale.h"
#include "t2util/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Block = std::vector<std::uint8_t>;

Block FilledBlock(std::uint32_t signature, std::uint32_t size, std::size_t bytes = OemDevmode::Size)
{
    Block block(bytes, 0xAB);
    LittleEndian::WriteU32(block.data(), block.size(), OemDevmode::SizeOffset, size);
    LittleEndian::WriteU32(block.data(), block.size(), OemDevmode::SignatureOffset, signature);
    return block;
}

void ExpectStampedHeader(const Block& block)
{
    EXPECT_EQ(LittleEndian::ReadU32(block.data(), block.size(), OemDevmode::SizeOffset), OemDevmode::Size);
    EXPECT_EQ(LittleEndian::ReadU32(block.data(), block.size(), OemDevmode::SignatureOffset), OemDevmode::Signature);
    EXPECT_EQ(LittleEndian::ReadU32(block.data(), block.size(), OemDevmode::VersionOffset), OemDevmode::Version);
    EXPECT_EQ(LittleEndian::ReadU32(block.data(), block.size(), OemDevmode::DataSizeOffset), OemDevmode::DataSize);
}

bool IsEmptyAfterHeader(const Block& block)
{
    for (std::size_t i = OemDevmode::ReservedOffset; i < OemDevmode::Size; ++i)
        if (block[i] != 0)
            return false;
    return true;
}

class DevModeRequestsTest : public ::testing::Test {
protected:
    void TearDown() override { platform::SetUserCountry(""); }

    OEMDMPARAM Param(void* in, void* out, DEVMODEW* publicDm = nullptr, DWORD bufSize = OemDevmode::Size)
    {
        OEMDMPARAM param{};
        param.cbSize = sizeof(param);
        param.pPublicDMIn = publicDm;
        param.pOEMDMIn = in;
        param.pOEMDMOut = out;
        param.cbBufSize = bufSize;
        return param;
    }
};

TEST_F(DevModeRequestsTest, ModesOutsideEachHandlerAreInvalidParameters)
{
    Block out(OemDevmode::Size);
    struct Case {
        const char* name;
        bool sizeOrDefault;
        DWORD mode;
    } cases[] = {
        {"mode 0 to size/default", true, 0},
        {"convert to size/default", true, OEMDM_CONVERT},
        {"merge to size/default", true, OEMDM_MERGE},
        {"mode 5 to size/default", true, 5},
        {"mode 0 to convert/merge", false, 0},
        {"size to convert/merge", false, OEMDM_SIZE},
        {"default to convert/merge", false, OEMDM_DEFAULT},
        {"mode 5 to convert/merge", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OEMDMPARAM param = Param(out.data(), out.data());
        SetLastError(0);
        const HRESULT hr = c.sizeOrDefault ? HandleOemDevModeSizeOrDefault(c.mode, &param)
                                           : HandleOemDevModeConvertOrMerge(c.mode, &param);
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    SetLastError(0);
    EXPECT_EQ(HandleOemDevModeSizeOrDefault(OEMDM_SIZE, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(HandleOemDevModeConvertOrMerge(OEMDM_MERGE, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DevModeRequestsTest, SizeAnswersTheBlockSizeWhateverElseTheRecordHolds)
{
    OEMDMPARAM param = Param(reinterpret_cast<void*>(0x10), nullptr, nullptr, 12345);
    EXPECT_EQ(HandleOemDevModeSizeOrDefault(OEMDM_SIZE, &param), S_OK);
    EXPECT_EQ(param.cbBufSize, 5956u);
}

TEST_F(DevModeRequestsTest, DefaultGivesAnEmptyBlockAndThePaperOfTheUsersCountry)
{
    struct Case {
        const char* country;
        short paper;
        short width;
        short length;
        std::u16string form;
    } cases[] = {
        {"1", 1, 2159, 2794, u"Letter"},
        {"49", 9, 2100, 2970, u"A4"},
        {"CA", 1, 2159, 2794, u"Letter"},
        {"FR", 9, 2100, 2970, u"A4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        platform::SetUserCountry(c.country);
        Block out(OemDevmode::Size, 0xCD);
        DevmodeImage image;
        image.SetU32(DevModeOffset::Fields, DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME | DM_ORIENTATION);
        image.SetText(DevModeOffset::FormName, CCHFORMNAME, std::u16string(CCHFORMNAME, u'x'));
        OEMDMPARAM param = Param(nullptr, out.data(), image.Get());
        ASSERT_EQ(HandleOemDevModeSizeOrDefault(OEMDM_DEFAULT, &param), S_OK);
        const DEVMODEW& dm = *image.Get();
        ExpectStampedHeader(out);
        EXPECT_TRUE(IsEmptyAfterHeader(out));
        EXPECT_EQ(dm.dmPaperSize, c.paper);
        EXPECT_EQ(dm.dmPaperWidth, c.width);
        EXPECT_EQ(dm.dmPaperLength, c.length);
        EXPECT_EQ(std::u16string(dm.dmFormName), c.form);
        EXPECT_EQ(dm.dmFormName[CCHFORMNAME - 1], u'\0');
        EXPECT_EQ(dm.dmFields, DM_PAPERSIZE | DM_ORIENTATION);
        EXPECT_EQ(dm.dmICMMethod, 4u);
    }
}

TEST_F(DevModeRequestsTest, DefaultLeavesFieldsAnOlderPublicDevmodeLacks)
{
    platform::SetUserCountry("49");
    Block out(OemDevmode::Size);
    // A DEVMODE of an older version (dmSpecVersion): it ends before dmICMMethod.
    DevmodeImage dm;
    dm.SetU16(DevModeOffset::Size, DevModeOffset::ICMMethod);
    dm.SetU32(DevModeOffset::ICMMethod, 77);
    OEMDMPARAM param = Param(nullptr, out.data(), dm.Get());
    ASSERT_EQ(HandleOemDevModeSizeOrDefault(OEMDM_DEFAULT, &param), S_OK);
    EXPECT_EQ(dm.U16(DevModeOffset::PaperSize), 9);
    EXPECT_EQ(dm.U32(DevModeOffset::ICMMethod), 77u);

    // One too short to hold the form name is left alone.
    DevmodeImage tiny;
    tiny.SetU16(DevModeOffset::Size, DevModeOffset::FormName);
    param = Param(nullptr, out.data(), tiny.Get());
    ASSERT_EQ(HandleOemDevModeSizeOrDefault(OEMDM_DEFAULT, &param), S_OK);
    EXPECT_EQ(tiny.U16(DevModeOffset::PaperSize), 0);
    EXPECT_EQ(tiny.U32(DevModeOffset::Fields), 0u);
}

TEST_F(DevModeRequestsTest, DefaultWithoutRoomForTheBlockFails)
{
    Block shortBlock(OemDevmode::Size - 1, 0xCD);
    struct Case {
        const char* name;
        void* out;
        DWORD bufSize;
    } cases[] = {{"null block", nullptr, OemDevmode::Size}, {"short buffer", shortBlock.data(), OemDevmode::Size - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OEMDMPARAM param = Param(nullptr, c.out, nullptr, c.bufSize);
        EXPECT_ANY_THROW(HandleOemDevModeSizeOrDefault(OEMDM_DEFAULT, &param));
    }
    EXPECT_TRUE(std::all_of(shortBlock.begin(), shortBlock.end(), [](std::uint8_t b) { return b == 0xCD; }));
}

TEST_F(DevModeRequestsTest, ConvertAndMergeTakeOverOnlyThePluginsBlock)
{
    struct Case {
        const char* name;
        DWORD mode;
        std::uint32_t signature;
        std::uint32_t declaredSize;
        std::size_t copied;  // bytes of the source kept after the header; 0: an empty block
    } cases[] = {
        {"convert, own block", OEMDM_CONVERT, OemDevmode::Signature, OemDevmode::Size, OemDevmode::Size},
        {"merge, own block", OEMDM_MERGE, OemDevmode::Signature, OemDevmode::Size, OemDevmode::Size},
        {"merge, own block claiming more", OEMDM_MERGE, OemDevmode::Signature, 9000, OemDevmode::Size},
        {"convert, older and shorter own block", OEMDM_CONVERT, OemDevmode::Signature, 1000, 1000},
        {"merge, foreign block", OEMDM_MERGE, 0x4D534654, OemDevmode::Size, 0},
        {"convert, foreign block", OEMDM_CONVERT, 0x12345678, OemDevmode::Size, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block in = FilledBlock(c.signature, c.declaredSize);
        Block out(OemDevmode::Size, 0xCD);
        OEMDMPARAM param = Param(in.data(), out.data());
        ASSERT_EQ(HandleOemDevModeConvertOrMerge(c.mode, &param), S_OK);
        ExpectStampedHeader(out);
        for (std::size_t i = OemDevmode::ReservedOffset; i < OemDevmode::Size; ++i) {
            if (out[i] != (i < c.copied ? 0xAB : 0)) {
                ADD_FAILURE() << "byte " << i << " is " << int(out[i]);
                break;
            }
        }
    }
}

TEST_F(DevModeRequestsTest, ConvertAndMergeWithoutAnOutputBlockFail)
{
    Block in = FilledBlock(OemDevmode::Signature, OemDevmode::Size);
    Block shortOut(100, 0xCD);
    struct Case {
        const char* name;
        DWORD mode;
        void* out;
        DWORD bufSize;
    } cases[] = {
        {"convert, null", OEMDM_CONVERT, nullptr, OemDevmode::Size},
        {"merge, null", OEMDM_MERGE, nullptr, OemDevmode::Size},
        {"merge, short buffer", OEMDM_MERGE, shortOut.data(), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OEMDMPARAM param = Param(in.data(), c.out, nullptr, c.bufSize);
        SetLastError(0);
        EXPECT_EQ(HandleOemDevModeConvertOrMerge(c.mode, &param), E_FAIL);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_TRUE(std::all_of(shortOut.begin(), shortOut.end(), [](std::uint8_t b) { return b == 0xCD; }));
}

TEST_F(DevModeRequestsTest, ConvertWithoutASourceGivesAnEmptyBlock)
{
    for (DWORD mode : {OEMDM_CONVERT, OEMDM_MERGE}) {
        SCOPED_TRACE(mode);
        Block out(OemDevmode::Size, 0xCD);
        OEMDMPARAM param = Param(nullptr, out.data());
        ASSERT_EQ(HandleOemDevModeConvertOrMerge(mode, &param), S_OK);
        ExpectStampedHeader(out);
        EXPECT_TRUE(IsEmptyAfterHeader(out));
    }
}

TEST_F(DevModeRequestsTest, MergeInPlaceKeepsTheEntries)
{
    Block block = FilledBlock(OemDevmode::Signature, OemDevmode::Size);
    OEMDMPARAM param = Param(block.data(), block.data());
    ASSERT_EQ(HandleOemDevModeConvertOrMerge(OEMDM_MERGE, &param), S_OK);
    ExpectStampedHeader(block);
    EXPECT_EQ(block[OemDevmode::Size - 1], 0xAB);
    EXPECT_EQ(block[OemDevmode::ReservedOffset], 0xAB);
}

}  // namespace
