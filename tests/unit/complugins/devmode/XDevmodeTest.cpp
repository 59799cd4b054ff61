// The settings reader: job settings by feature number from entry 1, the process-wide caches and
// the settings list a PDEV keeps in property 22.
#include "DevmodeImage.h"
#include "Refusal.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/Crc32.h"
#include "t2util/DataModelIds.h"
#include "t2util/GlobalCaches.h"
#include "t2util/Hash32.h"
#include "t2util/LittleEndian.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using namespace DataModelIds;
using Bytes = std::vector<std::uint8_t>;

AttributeBytesIndexedList JobSettings(std::int32_t copies)
{
    AttributeBytesIndexedList media;
    media.SetOptionValue(AttributeBytesFeatureId(FEAT_PAGE_SIZE), VAL_PAGE_SIZE_A4);
    AttributeBytesIndexedList outputPaper;
    outputPaper.SetCollection(FEAT_MEDIA, media);
    AttributeBytesIndexedList list;
    list.SetIntegerValue(FEAT_COPY_COUNT, copies);
    list.SetBooleanValue(FEAT_BOOKLET, true);
    list.SetStringValue(FEAT_JOB_NAME, u"Quarterly report");
    list.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    return list;
}

ByteBuffer Attributes(const AttributeBytesIndexedList& docProp)
{
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), docProp);
    AttributeBytesIndexedList caps;
    caps.SetIntegerValue(AttributeBytesFeatureId(2u), 77);
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId(), caps);
    return document.GetPersistentAttributesState();
}

// A DEVMODE whose block holds the job's settings, written as the user interface would.
DevmodeImage DevmodeWithSettings(std::int32_t copies)
{
    DevmodeImage b = PluginDevmode();
    XDevmode writer(b.Get(), b.Size(), false);
    EXPECT_TRUE(writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, Attributes(JobSettings(copies))));
    return b;
}

// Rewrites the last four bytes of the private block (past its entries, so the settings stay) so
// that the block's CRC-32 becomes target, and stores target as its checksum: a crafted block that
// passes its own check with another block's checksum. CRC-32 is linear, so four free bytes reach
// any value: the table rows are found backwards from the target state by their top bytes, then the
// bytes forwards from the state before them.
void ForgeChecksum(DevmodeImage& devmode, std::uint32_t target)
{
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    std::uint8_t* block = devmode.PluginBlock();
    const std::size_t tail = OemDevmode::Size - 4;
    std::uint32_t state = ~Crc32::Calculate(block + OemDevmode::ChecksumStart, tail - OemDevmode::ChecksumStart);
    std::uint32_t wanted = ~target;
    std::uint8_t rows[4];
    for (int k = 3; k >= 0; --k) {
        int row = 0;
        while ((table[row] >> 24) != (wanted >> 24))
            ++row;
        rows[k] = static_cast<std::uint8_t>(row);
        wanted = (wanted ^ table[row]) << 8;
    }
    for (int k = 0; k < 4; ++k) {
        block[tail + k] = static_cast<std::uint8_t>((state ^ rows[k]) & 0xFF);
        state = (state >> 8) ^ table[rows[k]];
    }
    LittleEndian::WriteU32(block, OemDevmode::Size, OemDevmode::ChecksumOffset, target);
    ASSERT_EQ(OemDevmode::ComputeChecksum(block, OemDevmode::Size), target);
}

std::uint32_t StoredChecksum(DevmodeImage& devmode)
{
    return OemDevmode::GetStoredChecksum(devmode.PluginBlock(), OemDevmode::Size);
}

class XDevmodeTest : public ::testing::Test {
protected:
    void SetUp() override { GlobalCaches::Clear(); }
    void TearDown() override { GlobalCaches::Clear(); }
};

TEST_F(XDevmodeTest, ReadsSettingsByFeatureNumber)
{
    DevmodeImage devmode = DevmodeWithSettings(3);
    XDevmode reader(devmode.Get(), devmode.Size(), true);
    bool found = false;
    EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT, &found), 3);
    EXPECT_TRUE(found);
    EXPECT_TRUE(reader.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(reader.GetStringValueFromAttributeBytes(FEAT_JOB_NAME), CXString(u"Quarterly report"));
    AttributeBytesIndexedList outputPaper;
    ASSERT_TRUE(reader.GetCollectionFromAttributeBytes(FEAT_OUTPUT_PAPER, outputPaper));
    AttributeBytesIndexedList media;
    ASSERT_TRUE(outputPaper.GetCollection(FEAT_MEDIA, media));
    EXPECT_EQ(media.GetOptionValue(AttributeBytesFeatureId(FEAT_PAGE_SIZE)), VAL_PAGE_SIZE_A4);
    EXPECT_EQ(reader.GetOptionValueFromAttributeBytes(FEAT_BOOKLET, &found), VAL_UNSPECIFIED) << "not an option";
    reader.GetIntegerValueFromAttributeBytes(FEAT_JOB_NAME_OVERRIDE, &found);
    EXPECT_FALSE(found);

    // The device-capabilities name space is a list of its own.
    AttributeBytesIndexedList& caps = reader.GetNameSpaceAttributeBytesIndexedList(
        PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId().GetNameSpaceId());
    EXPECT_EQ(caps.GetIntegerValue(AttributeBytesFeatureId(2u)), 77);
    EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 3) << "the DocProp list is kept apart";
}

TEST_F(XDevmodeTest, WithoutUsableSettingsEveryAnswerIsNotFound)
{
    struct Case {
        const char* name;
        DevmodeImage devmode;
    };
    DevmodeImage noBlock = PluginDevmode();
    noBlock.SetPrivate(DevmodeImage::kPostScriptLengthWord, 0);
    DevmodeImage badChecksum = DevmodeWithSettings(3);
    badChecksum.Bytes()[badChecksum.PluginBlockOffset() + 3000] ^= 0x80;
    DevmodeImage undecodable = PluginDevmode();
    {
        XDevmode writer(undecodable.Get(), undecodable.Size(), false);
        EXPECT_TRUE(writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, ByteBuffer("\xFF\xFF\xFF", 3)));
    }
    DevmodeImage sizesLie = DevmodeWithSettings(3);
    sizesLie.Resize(sizesLie.Size() - 1);
    const Case cases[] = {
        {"no private block", noBlock},
        {"empty block", PluginDevmode()},
        {"checksum mismatch", badChecksum},
        {"entry 1 does not decode", undecodable},
        {"dmDriverExtra runs past the buffer", sizesLie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage devmode = c.devmode;
        for (const bool caches : {false, true}) {
            XDevmode reader(devmode.Get(), devmode.Size(), caches);
            bool found = true;
            EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT, &found), 0);
            EXPECT_FALSE(found);
            EXPECT_TRUE(reader.IsAttributeBytesListEmpty());
            // The same list object on each request, so a reference held by a caller stays good.
            EXPECT_EQ(&reader.GetDocPropAttributeBytesIndexedList(), &reader.GetAttributeBytesIndexedList());
        }
    }
    XDevmode reader(noBlock.Get(), noBlock.Size(), false);
    EXPECT_EQ(reader.GetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES), nullptr);
    EXPECT_FALSE(reader.SetPropertyAndWrite(OemDevmode::DMBAG_USER_NAME, ByteBuffer::createFromStringValue(u"ann")))
        << "nothing could be written, and the caller hears so";
}

// The caches are keyed by the stored checksum; what they answer must still be the block's own.
TEST_F(XDevmodeTest, TheCachesAnswerOnlyForTheBytesTheyWereMadeFrom)
{
    DevmodeImage earlier = DevmodeWithSettings(3);
    {
        XDevmode reader(earlier.Get(), earlier.Size(), true);
        ASSERT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 3);
    }

    // Damaged after it was written: its stored checksum is the earlier block's, its bytes are not.
    DevmodeImage damaged = earlier;
    damaged.PluginBlock()[OemDevmode::EntriesOffset + 40] ^= 0x5A;
    // Another job's block, crafted to pass its own check under the earlier block's checksum.
    DevmodeImage crafted = DevmodeWithSettings(5);
    ForgeChecksum(crafted, StoredChecksum(earlier));

    struct Case {
        const char* name;
        DevmodeImage& devmode;
        std::int32_t copies;
        bool found;
    };
    const Case cases[] = {
        {"damaged block", damaged, 0, false},
        {"another block with the same checksum", crafted, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twice: the bag first, then the list alone (the bag of a sound block is cached by then).
        for (int pass = 0; pass < 2; ++pass) {
            XDevmode reader(c.devmode.Get(), c.devmode.Size(), true);
            bool found = !c.found;
            EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT, &found), c.copies);
            EXPECT_EQ(found, c.found);
        }
    }
    // The earlier block still reads its own settings.
    XDevmode reader(earlier.Get(), earlier.Size(), true);
    EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 3);
}

TEST_F(XDevmodeTest, ReadersOfTheSameBlockParseOnce)
{
    DevmodeImage devmode = DevmodeWithSettings(4);
    {
        XDevmode first(devmode.Get(), devmode.Size(), true);
        EXPECT_EQ(first.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 4);
    }
    XDevmode second(devmode.Get(), devmode.Size(), true);
    EXPECT_EQ(second.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 4);
    EXPECT_TRUE(second.HasProperty(OemDevmode::DMBAG_DOCPROP_HASH));
    const GlobalCaches::Statistics bags = GlobalCaches::GetPropertyBagCacheStatistics();
    EXPECT_EQ(bags.additions, 1u);
    EXPECT_EQ(bags.hits, 1u);
    const GlobalCaches::Statistics lists =
        GlobalCaches::GetIndexedListCacheStatistics(CXString(GlobalCaches::DocPropIndexedListCacheName));
    EXPECT_EQ(lists.additions, 1u);
    EXPECT_EQ(lists.hits, 1u);

    // Without caches nothing is asked or added.
    GlobalCaches::Clear();
    XDevmode plain(devmode.Get(), devmode.Size(), false);
    EXPECT_EQ(plain.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 4);
    EXPECT_EQ(GlobalCaches::GetPropertyBagCacheStatistics().additions, 0u);
}

TEST_F(XDevmodeTest, NewSettingsWrittenBackAreReadFromTheNewBytes)
{
    DevmodeImage devmode = DevmodeWithSettings(2);
    XDevmode reader(devmode.Get(), devmode.Size(), true);
    EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 2);

    const AttributeBytesIndexedList changed = JobSettings(9);
    ASSERT_TRUE(reader.SetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, Attributes(changed)));
    EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 9) << "read from the bag before write-back";
    ASSERT_TRUE(reader.WriteBack(true));

    std::int32_t hash = 0;
    ASSERT_TRUE(reader.GetPropertyLong(OemDevmode::DMBAG_DOCPROP_HASH, hash));
    EXPECT_EQ(static_cast<std::uint32_t>(hash),
              Hash32::GetHash32(changed.ExportToRawList().GetAttributeBytesListState()));

    XDevmode again(devmode.Get(), devmode.Size(), true);
    EXPECT_EQ(again.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 9);
    std::int32_t storedHash = 0;
    ASSERT_TRUE(again.GetPropertyLong(OemDevmode::DMBAG_DOCPROP_HASH, storedHash));
    EXPECT_EQ(storedHash, hash);
}

TEST_F(XDevmodeTest, ACopyLeavesItsSourceAsItWas)
{
    DevmodeImage devmode = DevmodeWithSettings(5);
    XDevmode source(devmode.Get(), devmode.Size(), false);
    AttributeBytesIndexedList& held = source.GetDocPropAttributeBytesIndexedList();
    {
        XDevmode copy(source);
        EXPECT_EQ(copy.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 5);
        EXPECT_EQ(copy.GetDevmode(), source.GetDevmode());
        EXPECT_EQ(copy.GetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES),
                  source.GetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES))
            << "the bag's buffers are shared";
        // The copy's list is its own: a change through it stays there.
        copy.GetDocPropAttributeBytesIndexedList().SetIntegerValue(FEAT_COPY_COUNT, 8);
        EXPECT_EQ(copy.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 8);
    }
    // The reference the source handed out outlives the copy (the sanitizer build reports a read of
    // a list the copy took away) and is still the source's list.
    EXPECT_EQ(held.GetIntegerValue(FEAT_COPY_COUNT), 5);
    EXPECT_EQ(&source.GetDocPropAttributeBytesIndexedList(), &held);
    EXPECT_EQ(source.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 5);
}

TEST_F(XDevmodeTest, AttachBindsAnotherDevmode)
{
    DevmodeImage first = DevmodeWithSettings(1);
    DevmodeImage second = DevmodeWithSettings(6);
    XDevmode reader;
    EXPECT_FALSE(reader.IsAttached());
    EXPECT_FALSE(reader.Attach(nullptr, 0, true));
    EXPECT_TRUE(reader.Attach(first.Get(), first.Size(), true));
    EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 1);
    EXPECT_TRUE(reader.Attach(second.Get(), second.Size(), false)) << "attached already: no change";
    EXPECT_EQ(reader.GetDevmode(), first.Get());
    EXPECT_TRUE(reader.Attach(second.Get(), second.Size(), true));
    EXPECT_EQ(reader.GetDevmode(), second.Get());
    EXPECT_EQ(reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 6);

    EXPECT_THROW(XDevmode(nullptr, 0, true), ExceptionInvalidArgumentNullPointer);
}

class XDevmodePdevTest : public XDevmodeTest {
protected:
    void SetUp() override
    {
        XDevmodeTest::SetUp();
        pdevobj_.pPublicDM = devmode_.Get();
        store_.SetProperty(PDEVPROP_PUBLIC_DEVMODE, ByteBuffer(devmode_.Data(), devmode_.Size()));
    }

    std::int32_t Copies()
    {
        XDevmode reader;
        XDevmode::XDevmodeWithCachingInPdev(reader, &pdevobj_, &store_);
        EXPECT_TRUE(reader.UsesCaches());
        return reader.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT);
    }

    DevmodeImage devmode_ = DevmodeWithSettings(7);
    DEVOBJ pdevobj_{};
    XOemPdev store_;
};

TEST_F(XDevmodePdevTest, KeepsTheListInPropertyTwentyTwo)
{
    EXPECT_EQ(Copies(), 7);
    ByteBuffer state;
    ASSERT_TRUE(store_.GetProperty(PDEVPROP_DEVMODE_LIST_CACHE, state));
    EXPECT_EQ(AttributeBytesIndexedList(state), JobSettings(7));

    // The second reader takes the list from the property, not from the DEVMODE.
    store_.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, JobSettings(11).GetAttributeBytesIndexedListState());
    EXPECT_EQ(Copies(), 11);

    // A new public DEVMODE empties the property, and the list is built again.
    store_.SetProperty(PDEVPROP_PUBLIC_DEVMODE, ByteBuffer(devmode_.Data(), devmode_.Size()));
    EXPECT_EQ(Copies(), 7);
    ASSERT_TRUE(store_.GetProperty(PDEVPROP_DEVMODE_LIST_CACHE, state));
    EXPECT_EQ(AttributeBytesIndexedList(state), JobSettings(7));
}

TEST_F(XDevmodePdevTest, AListThatDoesNotDecodeIsBuiltAgain)
{
    const std::uint8_t junk[] = {0xFF, 0x01, 0x02, 0x03, 0x04, 0x05};
    store_.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, ByteBuffer(junk, sizeof junk));
    EXPECT_EQ(Copies(), 7);
    ByteBuffer state;
    ASSERT_TRUE(store_.GetProperty(PDEVPROP_DEVMODE_LIST_CACHE, state));
    EXPECT_EQ(AttributeBytesIndexedList(state), JobSettings(7));
}

TEST_F(XDevmodePdevTest, ACopyAnswersFromTheListItsSourceHeld)
{
    // The PDEV's kept list differs from the DEVMODE's: a copy answers as its source does.
    store_.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, JobSettings(11).GetAttributeBytesIndexedListState());
    XDevmode source;
    XDevmode::XDevmodeWithCachingInPdev(source, &pdevobj_, &store_);
    XDevmode copy(source);
    EXPECT_EQ(copy.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 11);
    EXPECT_EQ(source.GetIntegerValueFromAttributeBytes(FEAT_COPY_COUNT), 11);
}

TEST_F(XDevmodePdevTest, RefusalsNameWhatIsMissing)
{
    XDevmode reader;
    DEVOBJ withoutDevmode{};
    Bytes shortBlock(OemDevmode::Size - 1);
    struct Case {
        const char* name;
        std::function<void()> refused;
        const char* exception;
        const char* message;
    };
    const Case cases[] = {
        {"no PDEVOBJ", [&] { XDevmode::XDevmodeWithCachingInPdev(reader, nullptr, &store_); },
         "ExceptionInvalidArgumentNullPointer", "the PDEVOBJ is null"},
        {"no property store", [&] { XDevmode::XDevmodeWithCachingInPdev(reader, &pdevobj_, nullptr); },
         "ExceptionInvalidArgumentNullPointer", "the PDEV's property store is null"},
        {"no public DEVMODE", [&] { XDevmode::XDevmodeWithCachingInPdev(reader, &withoutDevmode, &store_); },
         "ExceptionInvalidArgumentNullPointer", "the PDEV's public DEVMODE is null"},
        {"a null DEVMODE to attach", [] { XDevmode(nullptr, 0, true); }, "ExceptionInvalidArgumentNullPointer",
         "the DEVMODE to attach is null"},
        {"a null DEVMODE to search", [] { XDevmode::GetOemDevmodeFromDevmode(static_cast<DEVMODEW*>(nullptr), 0); },
         "ExceptionInvalidArgumentNullPointer", "the DEVMODE to find the private block in is null"},
        {"a null block to clear", [] { XDevmode::ClearOemDevmode(nullptr, OemDevmode::Size); },
         "ExceptionInvalidArgumentNullPointer", "the private DEVMODE block to clear is null"},
        {"a block one byte short", [&] { XDevmode::ClearOemDevmode(shortBlock.data(), shortBlock.size()); },
         "ExceptionInvalidArgument", "private DEVMODE part: size 5955 is below block size 5956"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::ExpectRefusal(c.refused, c.exception, c.message);
    }
    EXPECT_FALSE(reader.IsAttached());
}

}  // namespace
