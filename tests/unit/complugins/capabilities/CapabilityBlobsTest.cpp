// The byte layouts of the capability blobs, checked field by field and against zlib's CRC-32, and
// the refusal of every blob whose bytes do not hold what it claims.
#include "capabilities/CapabilityBlobs.h"

#include "CapabilityTestSupport.h"

#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace DataModelIds;
using LittleEndian::ReadU16;
using LittleEndian::ReadU32;

// The CRC a blob must carry, computed here with zlib alone: its bytes with the field zeroed.
std::uint32_t ExpectedCrc(ByteBuffer blob, std::size_t offset, std::uint32_t seed)
{
    LittleEndian::WriteU32(blob.data(), blob.size(), offset, 0);
    return static_cast<std::uint32_t>(crc32(seed, blob.data(), static_cast<uInt>(blob.size())));
}

std::u16string TextAt(const ByteBuffer& b, std::size_t offset, std::size_t characters)
{
    std::u16string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const char16_t c = ReadU16(b.data(), b.size(), offset + 2 * i);
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

TEST(CapabilityBlobs, ThePaperBlobLaysOutItsHeaderAndRecords)
{
    CapabilityBlobs::PaperBlob paper;
    paper.formsCrc = 0x11223344;
    paper.customFormsCrc = 0x55667788;
    PaperDatabaseRecord record = captest::Paper(9, 2100, 2970, PAGE_SIZE_TYPE_STANDARD, u"A4", VAL_PAGE_SIZE_A4);
    record.formNumber = 9;
    paper.records = {record, captest::Paper(256, 2159, 2794, PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER, u"Custom")};
    const ByteBuffer b = CapabilityBlobs::WritePaperBlob(paper);

    ASSERT_EQ(b.size(), 16u + 2 * 152);
    EXPECT_EQ(ReadU32(b.data(), b.size(), 0), 0x11223344u);
    EXPECT_EQ(ReadU32(b.data(), b.size(), 4), ExpectedCrc(b, 4, 0x534B47B9));
    EXPECT_EQ(ReadU32(b.data(), b.size(), 8), 0x55667788u);
    EXPECT_EQ(ReadU32(b.data(), b.size(), 12), 2u);
    EXPECT_EQ(ReadU16(b.data(), b.size(), 16), 9);
    EXPECT_EQ(ReadU16(b.data(), b.size(), 18), 9);
    EXPECT_EQ(ReadU32(b.data(), b.size(), 20), 2100u);
    EXPECT_EQ(ReadU32(b.data(), b.size(), 24), 2970u);
    EXPECT_EQ(ReadU32(b.data(), b.size(), 28), static_cast<std::uint32_t>(VAL_PAGE_SIZE_A4));
    EXPECT_EQ(ReadU32(b.data(), b.size(), 32), 7491u);
    EXPECT_EQ(ReadU32(b.data(), b.size(), 36), static_cast<std::uint32_t>(PAGE_SIZE_TYPE_STANDARD));
    EXPECT_EQ(TextAt(b, 40, 64), u"A4");
    EXPECT_EQ(ReadU16(b.data(), b.size(), 16 + 152), 256);

    const auto back = CapabilityBlobs::ReadPaperBlob(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->formsCrc, 0x11223344u);
    EXPECT_EQ(back->customFormsCrc, 0x55667788u);
    ASSERT_EQ(back->records.size(), 2u);
    EXPECT_EQ(CapabilityBlobs::GetText(back->records[1].name), CXString(u"Custom"));
    EXPECT_EQ(back->records[0].formNumber, 9);
}

TEST(CapabilityBlobs, TheOtherBlobsLayOutTheirRecords)
{
    const ByteBuffer bins = CapabilityBlobs::WriteBinBlob({captest::Bin(15, VAL_TRAY_AUTO_SELECT, u"Automatic"),
                                                           captest::Bin(260, VAL_TRAY_1, u"Tray 1")});
    ASSERT_EQ(bins.size(), 8u + 2 * 56);
    EXPECT_EQ(ReadU32(bins.data(), bins.size(), 0), ExpectedCrc(bins, 0, 0x534B47B9));
    EXPECT_EQ(ReadU32(bins.data(), bins.size(), 4), 2u);
    EXPECT_EQ(ReadU16(bins.data(), bins.size(), 8 + 56), 260);
    EXPECT_EQ(ReadU16(bins.data(), bins.size(), 8 + 56 + 2), 0) << "two zero bytes after the bin";
    EXPECT_EQ(ReadU32(bins.data(), bins.size(), 8 + 56 + 4), static_cast<std::uint32_t>(VAL_TRAY_1));
    EXPECT_EQ(TextAt(bins, 8 + 56 + 8, 24), u"Tray 1");

    const ByteBuffer media = CapabilityBlobs::WriteMediaValueBlob({captest::MediaValue(VAL_MEDIA_TYPE_PLAIN, u"Plain")});
    ASSERT_EQ(media.size(), 8u + 132);
    EXPECT_EQ(ReadU32(media.data(), media.size(), 8), static_cast<std::uint32_t>(VAL_MEDIA_TYPE_PLAIN));
    EXPECT_EQ(TextAt(media, 12, 64), u"Plain");

    MediaReadyRecord ready;
    CapabilityBlobs::SetText(ready.paperName, CXString(u"A4"));
    CapabilityBlobs::SetText(ready.mediaTypeName, CXString(u"Plain"));
    const ByteBuffer readyBlob = CapabilityBlobs::WriteMediaReadyBlob({ready});
    ASSERT_EQ(readyBlob.size(), 8u + 256);
    EXPECT_EQ(TextAt(readyBlob, 8, 64), u"A4");
    EXPECT_EQ(TextAt(readyBlob, 8 + 128, 64), u"Plain");

    DeviceCapabilityWords words;
    words.flags = DeviceCapabilityWords::COPIES | DeviceCapabilityWords::EXTENTS;
    words.maxCopies = 999;
    words.rateUnit = VAL_PRINT_RATE_UNIT_LINES_PER_MINUTE;
    words.maxWidth = 3048;
    words.minLength = 1480;
    const ByteBuffer device = CapabilityBlobs::WriteDeviceWordsBlob(words);
    ASSERT_EQ(device.size(), 48u);
    EXPECT_EQ(ReadU32(device.data(), device.size(), 0), ExpectedCrc(device, 0, 0x534B47B9));
    EXPECT_EQ(ReadU32(device.data(), device.size(), 4), words.flags);
    EXPECT_EQ(ReadU32(device.data(), device.size(), 16), 999u);
    EXPECT_EQ(ReadU32(device.data(), device.size(), 36), static_cast<std::uint32_t>(VAL_PRINT_RATE_UNIT_LINES_PER_MINUTE));
    EXPECT_EQ(ReadU16(device.data(), device.size(), 40), 3048);
    EXPECT_EQ(ReadU16(device.data(), device.size(), 46), 1480);

    const ByteBuffer staple = CapabilityBlobs::WriteStapleBlob(1);
    ASSERT_EQ(staple.size(), 8u);
    EXPECT_EQ(ReadU32(staple.data(), staple.size(), 4), 1u);

    const ByteBuffer resolutions = CapabilityBlobs::WriteResolutionBlob({true, {captest::Resolution(2, 200, 200)}});
    ASSERT_EQ(resolutions.size(), 12u + 76);
    EXPECT_EQ(ReadU32(resolutions.data(), resolutions.size(), 4), 1u);
    EXPECT_EQ(ReadU32(resolutions.data(), resolutions.size(), 8), 1u) << "a 200 by 200 record";
    EXPECT_EQ(ReadU32(resolutions.data(), resolutions.size(), 12), 2u);
    EXPECT_EQ(TextAt(resolutions, 24, 32), u"200 x 200 dpi");

    // Each reads back as it was written.
    EXPECT_EQ(CapabilityBlobs::ReadBinBlob(bins)->at(1).bin, 260);
    EXPECT_EQ(CapabilityBlobs::ReadMediaValueBlob(media)->at(0).value, VAL_MEDIA_TYPE_PLAIN);
    EXPECT_EQ(CapabilityBlobs::GetText(CapabilityBlobs::ReadMediaReadyBlob(readyBlob)->at(0).mediaTypeName),
              CXString(u"Plain"));
    EXPECT_EQ(CapabilityBlobs::ReadDeviceWordsBlob(device)->minLength, 1480);
    EXPECT_EQ(*CapabilityBlobs::ReadStapleBlob(staple), 1u);
    EXPECT_TRUE(CapabilityBlobs::ReadResolutionBlob(resolutions)->has200By200);
    EXPECT_TRUE(CapabilityBlobs::ReadDependentFilesBlob(CapabilityBlobs::WriteDependentFilesBlob({}))->empty());
}

TEST(CapabilityBlobs, TextsAreCutToHoldTheirZero)
{
    char16_t field[4];
    CapabilityBlobs::SetText(field, CXString(u"Tray 1"));
    EXPECT_EQ(CapabilityBlobs::GetText(field), CXString(u"Tra"));
    EXPECT_EQ(field[3], u'\0');

    // A stored field without its zero reads cut, never past the field.
    _tag_InputBinRec record = captest::Bin(1, 0, u"");
    ByteBuffer blob = CapabilityBlobs::WriteBinBlob({record});
    for (std::size_t i = 0; i < 24; ++i)
        LittleEndian::WriteU16(blob.data(), blob.size(), 16 + 2 * i, u'x');
    LittleEndian::WriteU32(blob.data(), blob.size(), 0, ExpectedCrc(blob, 0, 0x534B47B9));
    const auto back = CapabilityBlobs::ReadBinBlob(blob);
    ASSERT_TRUE(back);
    EXPECT_EQ(CapabilityBlobs::GetText(back->at(0).name).GetLength(), 23u);
}

// Every blob whose bytes do not hold its header and counted records, or whose CRC does not match
// what it holds, is refused (and the sanitizer build sees no read past the bytes).
TEST(CapabilityBlobs, DamagedBlobsAreRefused)
{
    struct Kind {
        const char* name;
        ByteBuffer sound;
        std::size_t crcOffset;
        std::size_t countOffset;  // 0: the blob has no count
        std::function<bool(const ByteBuffer&)> reads;
    };
    CapabilityBlobs::PaperBlob paper;
    paper.records = {captest::Paper(1, 2159, 2794, PAGE_SIZE_TYPE_STANDARD, u"Letter")};
    DeviceCapabilityWords words;
    words.flags = DeviceCapabilityWords::DUPLEX;
    const Kind kinds[] = {
        {"paper", CapabilityBlobs::WritePaperBlob(paper), 4, 12,
         [](const ByteBuffer& b) { return CapabilityBlobs::ReadPaperBlob(b).has_value(); }},
        {"bins", CapabilityBlobs::WriteBinBlob({captest::Bin(15, VAL_TRAY_AUTO_SELECT, u"Auto")}), 0, 4,
         [](const ByteBuffer& b) { return CapabilityBlobs::ReadBinBlob(b).has_value(); }},
        {"media types", CapabilityBlobs::WriteMediaValueBlob({captest::MediaValue(6800, u"Plain")}), 0, 4,
         [](const ByteBuffer& b) { return CapabilityBlobs::ReadMediaValueBlob(b).has_value(); }},
        {"media ready", CapabilityBlobs::WriteMediaReadyBlob({MediaReadyRecord()}), 0, 4,
         [](const ByteBuffer& b) { return CapabilityBlobs::ReadMediaReadyBlob(b).has_value(); }},
        {"dependent files", CapabilityBlobs::WriteDependentFilesBlob({DependentFileRecord()}), 0, 4,
         [](const ByteBuffer& b) { return CapabilityBlobs::ReadDependentFilesBlob(b).has_value(); }},
        {"resolutions", CapabilityBlobs::WriteResolutionBlob({false, {captest::Resolution(0, 600, 600)}}), 0, 4,
         [](const ByteBuffer& b) { return CapabilityBlobs::ReadResolutionBlob(b).has_value(); }},
        {"device words", CapabilityBlobs::WriteDeviceWordsBlob(words), 0, 0,
         [](const ByteBuffer& b) { return CapabilityBlobs::ReadDeviceWordsBlob(b).has_value(); }},
        {"staple", CapabilityBlobs::WriteStapleBlob(1), 0, 0,
         [](const ByteBuffer& b) { return CapabilityBlobs::ReadStapleBlob(b).has_value(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.reads(kind.sound));
        struct Damage {
            const char* name;
            std::function<ByteBuffer(ByteBuffer)> make;
            bool counted;  // only for blobs with a count
        };
        const auto resealed = [&kind](ByteBuffer b) {
            LittleEndian::WriteU32(b.data(), b.size(), kind.crcOffset,
                                   CapabilityBlobs::ComputeCrc(b, kind.crcOffset, CapabilityBlobs::kBlobCrcSeed));
            return b;
        };
        const Damage damages[] = {
            {"empty", [](ByteBuffer) { return ByteBuffer(); }, false},
            {"cut by one byte", [](ByteBuffer b) { return ByteBuffer(b.data(), b.size() - 1); }, false},
            {"only its CRC", [](ByteBuffer b) { return ByteBuffer(b.data(), 4); }, false},
            {"a wrong CRC",
             [&kind](ByteBuffer b) {
                 b[b.size() - 1] ^= 0x01;
                 (void)kind;
                 return b;
             },
             false},
            {"a CRC of another seed",
             [&kind](ByteBuffer b) {
                 LittleEndian::WriteU32(b.data(), b.size(), kind.crcOffset, ExpectedCrc(b, kind.crcOffset, 0));
                 return b;
             },
             false},
            {"one record more than it holds",
             [&kind, &resealed](ByteBuffer b) {
                 LittleEndian::WriteU32(b.data(), b.size(), kind.countOffset,
                                        LittleEndian::ReadU32(b.data(), b.size(), kind.countOffset) + 1);
                 return resealed(b);
             },
             true},
            {"a count far past the end",
             [&kind, &resealed](ByteBuffer b) {
                 LittleEndian::WriteU32(b.data(), b.size(), kind.countOffset, 0xFFFFFFFFu);
                 return resealed(b);
             },
             true},
            {"a count that overflows when multiplied",
             [&kind, &resealed](ByteBuffer b) {
                 LittleEndian::WriteU32(b.data(), b.size(), kind.countOffset, 0x80000001u);
                 return resealed(b);
             },
             true},
        };
        for (const Damage& damage : damages) {
            if (damage.counted && kind.countOffset == 0) {
                continue;
            }
            SCOPED_TRACE(damage.name);
            const ByteBuffer damaged = damage.make(kind.sound);
            // An exact-size copy, so that a read past the bytes is seen.
            EXPECT_FALSE(kind.reads(ByteBuffer(damaged.data(), damaged.size())));
        }
    }
}

TEST(CapabilityBlobs, AWrappedBlobCarriesItsCrcFromTheCacheSeedFirst)
{
    const ByteBuffer blob = CapabilityBlobs::WriteStapleBlob(1);
    const ByteBuffer wrapped = CapabilityBlobs::Wrap(blob, 0xABCD);
    ASSERT_EQ(wrapped.size(), 12u);
    EXPECT_EQ(ReadU32(wrapped.data(), wrapped.size(), 0),
              static_cast<std::uint32_t>(crc32(0xABCD, blob.data(), static_cast<uInt>(blob.size()))));
    EXPECT_EQ(*CapabilityBlobs::Unwrap(wrapped), blob);
    EXPECT_FALSE(CapabilityBlobs::Unwrap(ByteBuffer("abc", 3)));
    EXPECT_EQ(CapabilityBlobs::Unwrap(ByteBuffer("abcd", 4))->size(), 0u);
}

}  // namespace
