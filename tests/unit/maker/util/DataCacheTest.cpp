#include "t2util/DataCache.h"

#include "t2util/Crc32.h"
#include "t2util/TalvoException.h"

#include "platform/Registry.h"

#include "TestPrinter.h"

#include <gtest/gtest.h>

namespace {

class DataCacheTest : public ::testing::Test {
protected:
    testfiles::TestPrinter printer_;
    const HANDLE handle_ = printer_.Handle();
};

TEST_F(DataCacheTest, ValuesOutliveTheStoreAndReadBackByType)
{
    {
        DataCache cache(handle_, CXString(u"FILE_"), true, 0x1234, true);
        cache.SetCachedValue(CXString(u"Blob"), ByteBuffer("\x01\x02\x00\x03", 4));
        cache.SetCachedValue(CXString(u"Number"), 0xCAFEF00Du);
    }
    DataCache cache(handle_, CXString(u"FILE_"), false, 0x1234, true);
    ByteBuffer bytes;
    ASSERT_TRUE(cache.GetCachedBytesValue(CXString(u"Blob"), bytes));
    EXPECT_EQ(bytes, ByteBuffer("\x01\x02\x00\x03", 4));
    EXPECT_EQ(cache.GetCachedLongValue(CXString(u"Number"), 7), 0xCAFEF00Du);
    // Bytes are no number; a number reads as its bytes.
    EXPECT_EQ(cache.GetCachedLongValue(CXString(u"Blob"), 7), 7u);
    ASSERT_TRUE(cache.GetCachedBytesValue(CXString(u"Number"), bytes));
    EXPECT_EQ(bytes, ByteBuffer("\x0D\xF0\xFE\xCA", 4));

    cache.DeleteCache(CXString(u"Blob"));
    cache.DeleteCache(CXString(u"Blob"));  // nothing left to delete: no fault
    bytes = ByteBuffer("x", 1);
    EXPECT_FALSE(cache.GetCachedBytesValue(CXString(u"Blob"), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(cache.GetCachedLongValue(CXString(u"Missing"), 9), 9u);
}

TEST_F(DataCacheTest, TheCurrentCrcFollowsEveryChangeAndStartsFromTheSeed)
{
    DataCache cache(handle_, CXString(u"LPT1_"), true, 0xFFFFFFFFu, true);
    EXPECT_EQ(cache.GetCurrentCRC(), 0xFFFFFFFFu) << "an empty store is the seed";
    cache.SetCachedValue(CXString(u"A"), ByteBuffer("1", 1));
    const std::uint32_t one = cache.GetCurrentCRC();
    EXPECT_NE(one, 0xFFFFFFFFu);
    cache.SetCachedValue(CXString(u"A"), ByteBuffer("2", 1));
    const std::uint32_t two = cache.GetCurrentCRC();
    EXPECT_NE(two, one);
    cache.SetCachedValue(CXString(u"A"), ByteBuffer("1", 1));
    EXPECT_EQ(cache.GetCurrentCRC(), one) << "the same contents give the same CRC";
    DataCache other(handle_, CXString(u"LPT1_"), false, 0, true);
    EXPECT_NE(other.GetCurrentCRC(), one) << "another seed";
}

TEST_F(DataCacheTest, StoresOfTwoPortsAreApart)
{
    DataCache first(handle_, CXString(u"PortA"), true, 0, true);
    DataCache second(handle_, CXString(u"PortB"), true, 0, true);
    first.SetCachedValue(CXString(u"V"), 1u);
    EXPECT_EQ(second.GetCachedLongValue(CXString(u"V"), 5), 5u);
}

TEST_F(DataCacheTest, UnsafeNamesMissingStoresAndBadPrintersAreRefused)
{
    for (const char16_t* name : {u"", u"a\\b", u"..", u"x..y"}) {
        SCOPED_TRACE(CXString(name).ToUtf8());
        EXPECT_THROW(DataCache(handle_, CXString(name), true, 0, true), ExceptionDataCacheFailure);
    }
    EXPECT_THROW(DataCache(handle_, CXString(u"Never"), false, 0, true), ExceptionDataCacheFailure);
    EXPECT_THROW(DataCache(nullptr, CXString(u"FILE_"), true, 0, true), ExceptionDataCacheFailure);
    EXPECT_NO_THROW(DataCache(nullptr, CXString(u"FILE_"), true, 0, false)) << "the printer is not checked";
}

}  // namespace
