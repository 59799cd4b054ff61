#include "t2util/GlobalCaches.h"

#include "AttributeBytesSamples.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/PersistentAttributes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const AttributeBytesNameSpacesId DocProp = PersistentAttributes::GetDataModelDocPropNameSpaceId();
const AttributeBytesNameSpacesId DeviceCaps = PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId();
const CXString DocPropCache = GlobalCaches::DocPropIndexedListCacheName;
const CXString DeviceCapsCache = GlobalCaches::DeviceCapsIndexedListCacheName;

// The bytes the entries of these tests are made from.
const std::vector<std::uint8_t> kMadeFrom = {0x31, 0x4E, 0x52, 0x54, 0x00, 0x07};

GlobalCaches::Source From(const std::vector<std::uint8_t>& bytes = kMadeFrom)
{
    return {bytes.data(), bytes.size()};
}

AttributeBytesIndexedList ListFor(std::uint32_t key)
{
    AttributeBytesIndexedList list;
    list.SetIntegerValue(samples::Feature(1), static_cast<std::int32_t>(key));
    list.SetStringValue(samples::Feature(2), CXString::Formatted(u"settings %u", key));
    return list;
}

class GlobalCachesTest : public testing::Test {
protected:
    void SetUp() override { GlobalCaches::Clear(); }
    void TearDown() override
    {
        GlobalCaches::SetCapacity(GlobalCaches::DefaultCapacity);
        GlobalCaches::Clear();
    }
};

TEST_F(GlobalCachesTest, PropertyBagsShareTheirBuffers)
{
    GlobalCaches::PropertyBag bag = {{1, std::make_shared<const ByteBuffer>("abc", 3)},
                                     {23, std::make_shared<const ByteBuffer>(ByteBuffer::createFromLongValue(7))}};
    GlobalCaches::AddXDevmodePropertyBagCacheEntry(0xCAFE, From(), bag);

    GlobalCaches::PropertyBag out;
    EXPECT_FALSE(GlobalCaches::CheckXDevmodePropertyBagCache(0xBEEF, From(), out));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(GlobalCaches::CheckXDevmodePropertyBagCache(0xCAFE, From(), out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first, 1);
    EXPECT_EQ(*out[0].second, *bag[0].second);
    EXPECT_EQ(out[1].first, 23);
    // The cache keeps buffers of its own (the caller's may be made by a module unloaded before the
    // cache goes), and every reader it answers shares them.
    EXPECT_NE(out[0].second.get(), bag[0].second.get());
    GlobalCaches::PropertyBag again;
    ASSERT_TRUE(GlobalCaches::CheckXDevmodePropertyBagCache(0xCAFE, From(), again));
    EXPECT_EQ(again[0].second.get(), out[0].second.get());

    const GlobalCaches::Statistics statistics = GlobalCaches::GetPropertyBagCacheStatistics();
    EXPECT_EQ(statistics.entries, 1u);
    EXPECT_EQ(statistics.hits, 2u);
    EXPECT_EQ(statistics.misses, 1u);
    EXPECT_EQ(statistics.additions, 1u);
}

TEST_F(GlobalCachesTest, IndexedListsAreKeyedByNameSpaceAndChecksum)
{
    GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(DocPropCache, DocProp, 0x1234, From(), ListFor(1));
    GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(DeviceCapsCache, DeviceCaps, 0x1234, From(), ListFor(2));

    AttributeBytesIndexedList out;
    ASSERT_TRUE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, 0x1234, From(), out));
    EXPECT_EQ(out, ListFor(1));
    ASSERT_TRUE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DeviceCaps, 0x1234, From(), out));
    EXPECT_EQ(out, ListFor(2));
    EXPECT_FALSE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, 0x1235, From(), out));
    EXPECT_FALSE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(AttributeBytesNameSpacesId(3), 0x1234, From(), out));
    EXPECT_EQ(out, ListFor(2));  // a miss leaves the list alone

    // What the caller does to its copy does not reach the cache.
    out.SetIntegerValue(samples::Feature(1), 99);
    ASSERT_TRUE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DeviceCaps, 0x1234, From(), out));
    EXPECT_EQ(out, ListFor(2));

    const GlobalCaches::Statistics docProp = GlobalCaches::GetIndexedListCacheStatistics(DocPropCache);
    EXPECT_EQ(docProp.entries, 1u);
    EXPECT_EQ(docProp.hits, 1u);
    EXPECT_EQ(docProp.misses, 2u);
    EXPECT_EQ(GlobalCaches::GetIndexedListCacheStatistics(DeviceCapsCache).hits, 2u);
    EXPECT_EQ(GlobalCaches::GetIndexedListCacheStatistics(u"NoSuchCache").entries, 0u);
}

TEST_F(GlobalCachesTest, BoundedWithLeastRecentlyUsedEviction)
{
    GlobalCaches::SetCapacity(3);
    for (std::uint32_t key = 1; key <= 3; ++key) {
        GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(DocPropCache, DocProp, key, From(), ListFor(key));
        GlobalCaches::AddXDevmodePropertyBagCacheEntry(key, From(), {});
    }
    AttributeBytesIndexedList out;
    GlobalCaches::PropertyBag bag;
    // Key 1 used again, so key 2 is now the oldest.
    ASSERT_TRUE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, 1, From(), out));
    ASSERT_TRUE(GlobalCaches::CheckXDevmodePropertyBagCache(1, From(), bag));
    GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(DocPropCache, DocProp, 4, From(), ListFor(4));
    GlobalCaches::AddXDevmodePropertyBagCacheEntry(4, From(), {});

    for (std::uint32_t key : {1u, 3u, 4u}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, key, From(), out));
        EXPECT_EQ(out, ListFor(key));
        EXPECT_TRUE(GlobalCaches::CheckXDevmodePropertyBagCache(key, From(), bag));
    }
    EXPECT_FALSE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, 2, From(), out));
    EXPECT_FALSE(GlobalCaches::CheckXDevmodePropertyBagCache(2, From(), bag));
    EXPECT_EQ(GlobalCaches::GetIndexedListCacheStatistics(DocPropCache).evictions, 1u);
    EXPECT_EQ(GlobalCaches::GetPropertyBagCacheStatistics().entries, 3u);

    // Replacing a key adds no entry; a smaller capacity drops the oldest at once.
    GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(DocPropCache, DocProp, 3, From(), ListFor(33));
    EXPECT_EQ(GlobalCaches::GetIndexedListCacheStatistics(DocPropCache).entries, 3u);
    ASSERT_TRUE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, 3, From(), out));
    EXPECT_EQ(out, ListFor(33));
    GlobalCaches::SetCapacity(1);
    EXPECT_EQ(GlobalCaches::GetIndexedListCacheStatistics(DocPropCache).entries, 1u);
    EXPECT_TRUE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, 3, From(), out));
    GlobalCaches::SetCapacity(0);
    EXPECT_EQ(GlobalCaches::GetCapacity(), 1u);
}

// A checksum is no proof of sameness: an entry answers only a look-up with its own bytes.
TEST_F(GlobalCachesTest, AnEntryAnswersOnlyForTheBytesItWasMadeFrom)
{
    const std::vector<std::uint8_t> other = {0x31, 0x4E, 0x52, 0x54, 0x00, 0x08};
    const std::vector<std::uint8_t> shorter = {0x31, 0x4E, 0x52, 0x54, 0x00};
    GlobalCaches::AddXDevmodePropertyBagCacheEntry(7, From(), {{1, std::make_shared<const ByteBuffer>("abc", 3)}});
    GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(DocPropCache, DocProp, 7, From(), ListFor(7));

    for (const auto* bytes : {&other, &shorter}) {
        GlobalCaches::PropertyBag bag;
        EXPECT_FALSE(GlobalCaches::CheckXDevmodePropertyBagCache(7, From(*bytes), bag));
        EXPECT_TRUE(bag.empty());
        AttributeBytesIndexedList list;
        EXPECT_FALSE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, 7, From(*bytes), list));
        EXPECT_TRUE(list.IsEmpty());
    }
    EXPECT_EQ(GlobalCaches::GetPropertyBagCacheStatistics().misses, 2u);
    EXPECT_EQ(GlobalCaches::GetIndexedListCacheStatistics(DocPropCache).hits, 0u);

    // The same key made again from other bytes replaces the entry.
    GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(DocPropCache, DocProp, 7, From(other), ListFor(8));
    AttributeBytesIndexedList list;
    EXPECT_FALSE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, 7, From(), list));
    ASSERT_TRUE(GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, 7, From(other), list));
    EXPECT_EQ(list, ListFor(8));
}

TEST_F(GlobalCachesTest, ManyThreadsAddAndLookUpConsistently)
{
    GlobalCaches::SetCapacity(16);
    constexpr int Threads = 8;
    constexpr std::uint32_t Keys = 64;
    std::atomic<int> wrong{0};
    std::atomic<int> hits{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([t, &wrong, &hits] {
            for (std::uint32_t i = 0; i < 1500; ++i) {
                const std::uint32_t key = (i * 7 + static_cast<std::uint32_t>(t) * 13) % Keys;
                if (i % 3 == 0) {
                    GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(
                        key % 2 == 0 ? DocPropCache : DeviceCapsCache, DocProp, key, From(), ListFor(key));
                    GlobalCaches::AddXDevmodePropertyBagCacheEntry(
                        key, From(), {{1, std::make_shared<const ByteBuffer>(
                                      ByteBuffer::createFromLongValue(static_cast<std::int32_t>(key)))}});
                } else {
                    AttributeBytesIndexedList out;
                    if (GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(DocProp, key, From(), out)) {
                        ++hits;
                        wrong += out == ListFor(key) ? 0 : 1;
                    }
                    GlobalCaches::PropertyBag bag;
                    if (GlobalCaches::CheckXDevmodePropertyBagCache(key, From(), bag)) {
                        wrong += bag.size() == 1 && bag[0].second->getAsLongValue() == static_cast<int>(key) ? 0 : 1;
                    }
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(hits.load(), 0);
    EXPECT_LE(GlobalCaches::GetIndexedListCacheStatistics(DocPropCache).entries, 16u);
    EXPECT_LE(GlobalCaches::GetIndexedListCacheStatistics(DeviceCapsCache).entries, 16u);
    EXPECT_LE(GlobalCaches::GetPropertyBagCacheStatistics().entries, 16u);
}

}  // namespace
