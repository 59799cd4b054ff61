// The plug-in's private DEVMODE block: where it is found, its header, convert, and the property
// bag written and parsed again. Buffers are exactly as long as the test says, so that a stray
// access shows under the sanitizer.
#include "DevmodeImage.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/Crc32.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPublic = 220;

void Put16(Bytes& b, std::size_t offset, std::uint16_t v)
{
    if (LittleEndian::Fits(b.size(), offset, 2))
        LittleEndian::WriteU16(b.data(), b.size(), offset, v);
}

void Put32(Bytes& b, std::size_t offset, std::uint32_t v)
{
    if (LittleEndian::Fits(b.size(), offset, 4))
        LittleEndian::WriteU32(b.data(), b.size(), offset, v);
}

TEST(OemDevmodeFind, FindsTheBlockOnlyWhereEveryTestHolds)
{
    using Layout = DevmodeImage::Layout;
    constexpr std::uint16_t ps = 200;  // a PostScript core part of 200 bytes
    constexpr std::uint16_t uni = 64;
    struct Case {
        const char* name;
        DevmodeImage image;
        std::ptrdiff_t expectedOffset;  // from the DEVMODE start; -1: not found
    };
    const auto psImage = [&](auto tweak) {
        Layout layout{.coreSize = ps, .pluginBlock = true};
        tweak(layout);
        return DevmodeImage(layout);
    };
    const auto uniImage = [&](auto tweak) {
        Layout layout{.coreSize = uni, .core = DevmodeImage::Core::Unidrv, .pluginBlock = true};
        tweak(layout);
        return DevmodeImage(layout);
    };
    const auto asLaidOut = [](Layout&) {};
    const auto withBlockWord = [](DevmodeImage image, std::size_t offset, std::uint32_t value) {
        image.SetU32(image.PluginBlockOffset() + offset, value);
        return image;
    };
    const auto cutTo = [](DevmodeImage image, std::size_t size) {
        image.Resize(size);
        return image;
    };
    const Case cases[] = {
        {"PostScript layout", psImage(asLaidOut), kPublic + ps},
        {"Unidrv layout", uniImage(asLaidOut), kPublic + uni},
        {"dmSize 219", psImage([](Layout& l) { l.dmSize = 219; }), -1},
        {"dmSize 0", psImage([](Layout& l) { l.dmSize = 0; }), -1},
        {"PostScript core with dmDriverExtra 116", psImage([](Layout& l) { l.dmDriverExtra = 116; }), -1},
        {"Unidrv core with dmDriverExtra 10", uniImage([](Layout& l) { l.dmDriverExtra = 10; }), -1},
        {"size field 5955", withBlockWord(psImage(asLaidOut), OemDevmode::SizeOffset, 5955), -1},
        {"signature off in one byte",
         withBlockWord(psImage(asLaidOut), OemDevmode::SignatureOffset, DevmodeImage::kPluginSignature ^ 0x00010000),
         -1},
        {"block ends one byte past dmDriverExtra", psImage([](Layout& l) { l.dmDriverExtra = ps + 5955; }), -1},
        {"core length 0", psImage([](Layout& l) { l.coreLength = 0; }), -1},
        {"dmDriverExtra runs one byte past the buffer",
         cutTo(psImage(asLaidOut), kPublic + ps + DevmodeImage::kPluginBlockSize - 1), -1},
        {"dmSize runs past the buffer",
         cutTo(psImage([](Layout& l) { l.dmSize = 0xF000; }), kPublic + ps + DevmodeImage::kPluginBlockSize), -1},
        {"buffer too short for the public sizes", cutTo(psImage(asLaidOut), 70), -1},
        {"PostScript word 0, the Unidrv word right",
         uniImage([](Layout& l) { l.dmDriverExtra = 300 + DevmodeImage::kPluginBlockSize; }), kPublic + uni},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage image = c.image;
        const std::uint8_t* block = XDevmode::GetOemDevmodeFromDevmode(image.Get(), image.Size());
        if (c.expectedOffset < 0) {
            EXPECT_EQ(block, nullptr);
        } else {
            EXPECT_EQ(block, image.Data() + c.expectedOffset);
        }
    }
}

TEST(OemDevmodeFind, NullDevmodeThrows)
{
    EXPECT_THROW(XDevmode::GetOemDevmodeFromDevmode(static_cast<DEVMODEW*>(nullptr), 0),
                 ExceptionInvalidArgumentNullPointer);
}

TEST(OemDevmodeSizes, PublicSizesCountOnlyWhenTheyFitTheBuffer)
{
    struct Case {
        const char* name;
        std::uint16_t dmSize;
        std::uint16_t driverExtra;
        std::size_t bufferLength;
        bool valid;
        std::size_t total;
    };
    const Case cases[] = {
        {"full DEVMODEW, no extra", 220, 0, 220, true, 220},
        {"with private parts", 220, 100, 320, true, 320},
        {"buffer longer than the sizes", 220, 100, 400, true, 320},
        {"dmSize 219", 219, 1, 220, false, 220},
        {"dmSize 0", 0, 0, 220, false, 0},
        {"dmDriverExtra one past the buffer", 220, 101, 320, false, 0},
        {"dmSize past the buffer", 400, 0, 320, false, 0},
        {"buffer ends inside dmDriverExtra", 220, 0, 71, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with 0xAA, sizes written, then cut to the buffer the case gives.
        DevmodeImage b(Bytes(std::max<std::size_t>(c.bufferLength, DevModeOffset::Fields), 0xAA));
        b.SetU16(DevModeOffset::Size, c.dmSize);
        b.SetU16(DevModeOffset::DriverExtra, c.driverExtra);
        b.Resize(c.bufferLength);
        EXPECT_EQ(IsDevmodeSizeValid(b.Get(), b.Size()), c.valid);
        EXPECT_EQ(GetDevmodeTotalSize(b.Get(), b.Size()), c.total);
        const Bytes before = b.Bytes();
        EXPECT_EQ(TerminateDevmodeStrings(b.Get(), b.Size()), c.valid);
        if (c.valid) {
            EXPECT_EQ(b.U16(DevModeOffset::DeviceName + 62), 0);
            EXPECT_EQ(b.U16(DevModeOffset::FormName + 62), 0);
            EXPECT_EQ(b.U16(DevModeOffset::FormName + 60), 0xAAAA);
        } else {
            EXPECT_EQ(b.Bytes(), before);
        }
    }
    EXPECT_FALSE(IsDevmodeSizeValid(nullptr, 220));
    EXPECT_EQ(GetDevmodeTotalSize(nullptr, 220), 0u);
    EXPECT_FALSE(TerminateDevmodeStrings(nullptr, 220));
    EXPECT_EQ(GetDeclaredDevmodeSize(nullptr), 0u);
}

TEST(OemDevmodeSizes, DeclaredSizeIsWhatTheDevmodeSays)
{
    // Only the header is read: the buffer need not hold what the sizes claim.
    DevmodeImage b;
    b.SetU16(DevModeOffset::DriverExtra, 6000);
    EXPECT_EQ(GetDeclaredDevmodeSize(b.Get()), kPublic + 6000u);
    b.SetU16(DevModeOffset::Size, 0);
    EXPECT_EQ(GetDeclaredDevmodeSize(b.Get()), 0u);
}

const std::uint8_t kHeader[16] = {0x44, 0x17, 0, 0, 0x31, 0x4E, 0x52, 0x54, 1, 0, 0, 0, 0x0C, 0x17, 0, 0};

TEST(OemDevmodeHeader, ClearStampsTheHeaderAndEmptiesTheBag)
{
    Bytes block(OemDevmode::Size, 0xEE);
    XDevmode::ClearOemDevmode(block.data(), block.size());
    EXPECT_EQ(0, std::memcmp(block.data(), kHeader, sizeof kHeader));
    for (std::size_t i = sizeof kHeader; i < block.size(); ++i)
        ASSERT_EQ(block[i], 0) << "offset " << i;
    EXPECT_TRUE(OemDevmode::IsEmptyBag(block.data(), block.size()));

    Bytes dirty(OemDevmode::Size, 0xEE);
    ASSERT_TRUE(StampOemDevmodeHeader(dirty.data(), dirty.size()));
    EXPECT_EQ(0, std::memcmp(dirty.data(), kHeader, sizeof kHeader));
    EXPECT_EQ(dirty[16], 0xEE) << "stamping touches only the header";

    EXPECT_FALSE(StampOemDevmodeHeader(nullptr, OemDevmode::Size));
    EXPECT_FALSE(StampOemDevmodeHeader(dirty.data(), OemDevmode::Size - 1));
    EXPECT_THROW(XDevmode::ClearOemDevmode(nullptr, OemDevmode::Size), ExceptionInvalidArgumentNullPointer);
    Bytes shortBlock(OemDevmode::Size - 1);
    EXPECT_THROW(XDevmode::ClearOemDevmode(shortBlock.data(), shortBlock.size()), ExceptionInvalidArgument);
}

TEST(OemDevmodeConvert, CopiesOurBlocksAndClearsForeignOnes)
{
    struct Case {
        const char* name;
        std::uint32_t signature;
        std::uint32_t declaredSize;
        std::size_t sourceLength;
        std::size_t copied;  // bytes of the source expected in the destination after the header
    };
    const Case cases[] = {
        {"same signature, full size", OemDevmode::Signature, OemDevmode::Size, OemDevmode::Size, OemDevmode::Size},
        {"same signature, older shorter block", OemDevmode::Signature, 100, 100, 100},
        {"same signature, larger block", OemDevmode::Signature, 7000, 7000, OemDevmode::Size},
        {"size field beyond the source buffer", OemDevmode::Signature, OemDevmode::Size, 300, 300},
        {"another plug-in's block", 0x41424344, OemDevmode::Size, OemDevmode::Size, 0},
        {"source too short for a signature", OemDevmode::Signature, 3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes source(c.sourceLength);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<std::uint8_t>(i * 7 + 1);
        Put32(source, OemDevmode::SizeOffset, c.declaredSize);
        Put32(source, OemDevmode::SignatureOffset, c.signature);
        Put32(source, OemDevmode::VersionOffset, 9);
        Bytes destination(OemDevmode::Size, 0xEE);
        ASSERT_TRUE(ConvertOemDevmode(source.data(), source.size(), destination.data(), destination.size()));
        EXPECT_EQ(0, std::memcmp(destination.data(), kHeader, sizeof kHeader));
        for (std::size_t i = sizeof kHeader; i < destination.size(); ++i) {
            const std::uint8_t expected = i < c.copied ? source[i] : 0;
            ASSERT_EQ(destination[i], expected) << "offset " << i;
        }
    }
    Bytes block(OemDevmode::Size);
    EXPECT_FALSE(ConvertOemDevmode(nullptr, 0, block.data(), block.size()));
    EXPECT_FALSE(ConvertOemDevmode(block.data(), block.size(), nullptr, 0));
    EXPECT_FALSE(ConvertOemDevmode(block.data(), block.size(), block.data(), OemDevmode::Size - 1));
}

TEST(OemDevmodeConvert, InPlaceKeepsTheBlock)
{
    Bytes block(OemDevmode::Size);
    XDevmode::ClearOemDevmode(block.data(), block.size());
    block[100] = 0x5A;
    Put32(block, OemDevmode::VersionOffset, 7);
    ASSERT_TRUE(ConvertOemDevmode(block.data(), block.size(), block.data(), block.size()));
    EXPECT_EQ(block[100], 0x5A);
    EXPECT_EQ(0, std::memcmp(block.data(), kHeader, sizeof kHeader));

    // An older, shorter block converted in place keeps only its own bytes.
    block[99] = 0x77;
    Put32(block, OemDevmode::SizeOffset, 100);
    ASSERT_TRUE(ConvertOemDevmode(block.data(), block.size(), block.data(), block.size()));
    EXPECT_EQ(block[99], 0x77);
    EXPECT_EQ(block[100], 0);
    EXPECT_EQ(0, std::memcmp(block.data(), kHeader, sizeof kHeader));
}

// A block holding the given raw entry bytes at 62 with count at 60 and a correct checksum.
Bytes BlockWithEntries(std::uint16_t count, const Bytes& entries)
{
    Bytes block(OemDevmode::Size);
    XDevmode::ClearOemDevmode(block.data(), block.size());
    Put16(block, OemDevmode::CountOffset, count);
    std::copy(entries.begin(), entries.end(), block.begin() + OemDevmode::EntriesOffset);
    Put32(block, OemDevmode::ChecksumOffset, OemDevmode::ComputeChecksum(block.data(), block.size()));
    return block;
}

Bytes Entry(std::uint16_t id, const Bytes& value)
{
    Bytes e(4);
    Put16(e, 0, id);
    Put16(e, 2, static_cast<std::uint16_t>(value.size()));
    e.insert(e.end(), value.begin(), value.end());
    return e;
}

// A PostScript DEVMODE of exact size around a block.
DevmodeImage DevmodeAround(const Bytes& block)
{
    DevmodeImage image = PluginDevmode();
    std::copy(block.begin(), block.end(), image.PluginBlock());
    return image;
}

XDevmode::PropertyBag Parse(DevmodeImage& devmode, bool* ok = nullptr)
{
    XDevmode reader(devmode.Get(), devmode.Size(), false);
    const bool parsed = reader.ParsePropertyBag();
    if (ok != nullptr)
        *ok = parsed;
    return reader.GetPropertyBag();
}

std::map<std::uint16_t, ByteBuffer> Values(const XDevmode::PropertyBag& bag)
{
    std::map<std::uint16_t, ByteBuffer> values;
    for (const auto& [id, value] : bag)
        values.emplace(id, *value);
    return values;
}

TEST(OemDevmodeBag, WrittenAndParsedAgainGivesTheSameEntries)
{
    Bytes empty(OemDevmode::Size);
    XDevmode::ClearOemDevmode(empty.data(), empty.size());
    DevmodeImage devmode = DevmodeAround(empty);
    std::map<std::uint16_t, ByteBuffer> expected;
    {
        XDevmode writer(devmode.Get(), devmode.Size(), false);
        const std::pair<std::uint16_t, ByteBuffer> entries[] = {
            {OemDevmode::DMBAG_JOURNAL_OVERRIDE, ByteBuffer::createFromLongValue(1)},
            {OemDevmode::DMBAG_APPLICATION_NAME, ByteBuffer::createFromStringValue(u"excel.exe")},
            {OemDevmode::DMBAG_USER_NAME, ByteBuffer::createFromStringValue(u"J\u00f6rg")},
            {14, ByteBuffer("\x00\xFF\x10", 3)},
            {18, ByteBuffer()},
            {0xFFFF, ByteBuffer("x", 1)},
        };
        for (const auto& [id, value] : entries) {
            EXPECT_TRUE(writer.SetProperty(id, value));
            expected[id] = value;
        }
        ASSERT_TRUE(writer.WriteBack(true));
        EXPECT_FALSE(writer.HasUnwrittenChange());
    }
    const std::uint8_t* block = XDevmode::GetOemDevmodeFromDevmode(devmode.Get(), devmode.Size());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(0, std::memcmp(block, kHeader, sizeof kHeader)) << "the header is not restamped";
    EXPECT_EQ(LittleEndian::ReadU16(block, OemDevmode::Size, OemDevmode::CountOffset), expected.size());
    // Ascending ids, packed from 62.
    EXPECT_EQ(LittleEndian::ReadU16(block, OemDevmode::Size, OemDevmode::EntriesOffset), 2);

    bool ok = false;
    EXPECT_EQ(Values(Parse(devmode, &ok)), expected);
    EXPECT_TRUE(ok);

    XDevmode reader(devmode.Get(), devmode.Size(), false);
    CXString text;
    ASSERT_TRUE(reader.GetPropertyString(OemDevmode::DMBAG_APPLICATION_NAME, text));
    EXPECT_EQ(text, CXString(u"excel.exe"));
    std::int32_t value = 0;
    ASSERT_TRUE(reader.GetPropertyLong(OemDevmode::DMBAG_JOURNAL_OVERRIDE, value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(reader.HasProperty(OemDevmode::DMBAG_CLIENT_NETWORK_ADDRESS));
    EXPECT_FALSE(reader.GetPropertyString(OemDevmode::DMBAG_CLIENT_NETWORK_ADDRESS, text));
}

TEST(OemDevmodeBag, AnEmptyBagWrittenCarriesTheChecksumOfZeroes)
{
    Bytes block(OemDevmode::Size);
    XDevmode::ClearOemDevmode(block.data(), block.size());
    DevmodeImage devmode = DevmodeAround(block);
    XDevmode writer(devmode.Get(), devmode.Size(), false);
    ASSERT_TRUE(writer.WriteBack(false));
    const std::uint8_t* written = writer.GetOemDevmode();
    EXPECT_EQ(LittleEndian::ReadU16(written, OemDevmode::Size, OemDevmode::CountOffset), 0);
    EXPECT_EQ(LittleEndian::ReadU32(written, OemDevmode::Size, OemDevmode::ChecksumOffset), 0x26A238F4u);
    bool ok = false;
    EXPECT_TRUE(Parse(devmode, &ok).empty());
    EXPECT_TRUE(ok);
}

TEST(OemDevmodeBag, DamagedOrOverrunningBlocksGiveAnEmptyBag)
{
    const Bytes value = {1, 2, 3, 4};
    Bytes entries = Entry(2, value);
    const Bytes second = Entry(4, value);
    entries.insert(entries.end(), second.begin(), second.end());
    const Bytes good = BlockWithEntries(2, entries);

    struct Case {
        const char* name;
        Bytes block;
        bool parsed;
        std::size_t entries;
    };
    const auto changed = [&](std::size_t offset) {
        Bytes b = good;
        b[offset] ^= 0x01;
        return b;
    };
    // Entries that run past the end, with a checksum that matches, so that only the walk can catch
    // them.
    Bytes last = Entry(7, Bytes(OemDevmode::EntriesCapacity - 4, 0x33));
    Bytes overLength = Entry(7, Bytes(OemDevmode::EntriesCapacity - 4, 0x33));
    Put16(overLength, 2, static_cast<std::uint16_t>(OemDevmode::EntriesCapacity - 3));
    Bytes headerAtEnd = Entry(7, Bytes(OemDevmode::EntriesCapacity - 6, 0x33));
    Bytes duplicates = Entry(9, {1});
    const Bytes again = Entry(9, {2});
    duplicates.insert(duplicates.end(), again.begin(), again.end());

    const Case cases[] = {
        {"intact", good, true, 2},
        {"reserved byte 16 changed", changed(16), true, 2},
        {"reserved byte 55 changed", changed(55), true, 2},
        {"count changed", changed(60), false, 0},
        {"entry byte changed", changed(64), false, 0},
        {"byte 3000 changed", changed(3000), false, 0},
        {"last byte changed", changed(5955), false, 0},
        {"checksum changed", changed(56), false, 0},
        {"entry filling the block exactly", BlockWithEntries(1, last), true, 1},
        {"length one byte past the end", BlockWithEntries(1, overLength), false, 0},
        {"count past the entries", BlockWithEntries(3, entries), true, 3},  // a zero entry follows
        {"count running past the end", BlockWithEntries(0xFFFF, entries), false, 0},
        {"entry header cut by the end", BlockWithEntries(2, headerAtEnd), false, 0},
        {"same id twice", BlockWithEntries(2, duplicates), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage devmode = DevmodeAround(c.block);
        bool ok = false;
        const XDevmode::PropertyBag bag = Parse(devmode, &ok);
        EXPECT_EQ(ok, c.parsed);
        EXPECT_EQ(bag.size(), c.entries);
    }
    DevmodeImage devmode = DevmodeAround(BlockWithEntries(2, duplicates));
    const XDevmode::PropertyBag bag = Parse(devmode);
    ASSERT_EQ(bag.count(9), 1u);
    EXPECT_EQ(*bag.at(9), ByteBuffer("\x01", 1)) << "the first of two entries counts";
}

TEST(OemDevmodeBag, WriterRefusesEntriesThatDoNotFitAndLeavesTheBlock)
{
    struct Case {
        const char* name;
        std::size_t valueSize;
        bool fits;
    };
    const Case cases[] = {
        {"exactly the room after the count", OemDevmode::EntriesCapacity - 4, true},
        {"one byte too many", OemDevmode::EntriesCapacity - 3, false},
        {"larger than a length field", 0x10000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage devmode = DevmodeAround(BlockWithEntries(0, {}));
        XDevmode writer(devmode.Get(), devmode.Size(), false);
        const Bytes before = devmode.Bytes();
        const bool written = writer.SetPropertyAndWrite(3, ByteBuffer(Bytes(c.valueSize, 0x44).data(), c.valueSize));
        EXPECT_EQ(written, c.fits);
        if (!c.fits) {
            EXPECT_EQ(devmode.Bytes(), before);
            EXPECT_TRUE(writer.HasUnwrittenChange());
        } else {
            const XDevmode::PropertyBag bag = Parse(devmode);
            ASSERT_EQ(bag.size(), 1u);
            EXPECT_EQ(bag.at(3)->size(), c.valueSize);
        }
    }
}

TEST(OemDevmodeBag, WriterKeepsEntriesNotYetParsedAndSkipsUnchangedBags)
{
    DevmodeImage devmode = DevmodeAround(BlockWithEntries(1, Entry(2, {1, 2})));
    {
        XDevmode writer(devmode.Get(), devmode.Size(), false);
        const Bytes before = devmode.Bytes();
        ASSERT_TRUE(writer.WriteBack(true));
        EXPECT_EQ(devmode.Bytes(), before) << "nothing changed, nothing written";
        ASSERT_TRUE(writer.WriteBack(false));
    }
    const XDevmode::PropertyBag bag = Parse(devmode);
    ASSERT_EQ(bag.count(2), 1u);
    EXPECT_EQ(*bag.at(2), ByteBuffer("\x01\x02", 2));

    XDevmode writer;
    Bytes block(OemDevmode::Size);
    EXPECT_FALSE(writer.WritePropertyBag(nullptr, 0, false));
    EXPECT_FALSE(writer.WritePropertyBag(block.data(), OemDevmode::Size - 1, false));
}

}  // namespace
