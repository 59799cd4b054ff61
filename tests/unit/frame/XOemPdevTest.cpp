// The PDEV object: its property store with the typed accessors, the clearing at the end of a
// document, the client setters, and what the object holds from its construction.
#include "XOemPdevPs.h"

#include "features/FinishingVerticalFeature.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/WatermarkVerticalFeature.h"
#include "renbase/PDLEncryption.h"

#include "t2util/TalvoException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

ByteBuffer Bytes(std::vector<std::uint8_t> bytes)
{
    return ByteBuffer(bytes.data(), bytes.size());
}

std::vector<std::int32_t> Keys(const XOemPdev& pdev)
{
    std::vector<std::int32_t> keys;
    for (const auto& [key, buffer] : pdev.GetPropertyMap())
        keys.push_back(key);
    return keys;
}

std::vector<std::uint8_t> Stored(const XOemPdev& pdev, std::int32_t key)
{
    ByteBuffer buffer;
    EXPECT_TRUE(pdev.GetProperty(key, buffer)) << "key " << key;
    return buffer.bytes();
}

TEST(XOemPdevTest, AbsentKeyReadsAsNothingAndEmptiesTheOutput)
{
    XOemPdev pdev;
    pdev.SetDwordProperty(PDEVPROP_JOB_ID, 7);

    std::int32_t value = 99;
    EXPECT_FALSE(pdev.GetDwordProperty(PDEVPROP_PAGE_COUNT, value));
    EXPECT_EQ(value, 0);

    CXString text(u"left over");
    EXPECT_FALSE(pdev.GetTextProperty(PDEVPROP_JOB_NAME, text));
    EXPECT_TRUE(text.IsEmpty());

    ByteBuffer buffer = Bytes({1, 2, 3});
    EXPECT_FALSE(pdev.GetProperty(PDEVPROP_PUBLIC_DEVMODE, buffer));
    EXPECT_TRUE(buffer.empty());

    EXPECT_FALSE(pdev.HasProperty(PDEVPROP_PAGE_COUNT));
    EXPECT_EQ(Keys(pdev), std::vector<std::int32_t>{PDEVPROP_JOB_ID});
}

TEST(XOemPdevTest, ValuesAndTextsAreStoredInTheirByteForms)
{
    struct Case {
        const char* name;
        std::function<void(XOemPdev&)> store;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"value 0", [](XOemPdev& p) { p.SetDwordProperty(15, 0); }, {0, 0, 0, 0}},
        {"value -2", [](XOemPdev& p) { p.SetDwordProperty(15, -2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"value 0x12345678", [](XOemPdev& p) { p.SetDwordProperty(15, 0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
        {"text of three characters",
         [](XOemPdev& p) { p.SetTextProperty(15, u"abc"); },
         {'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"empty text", [](XOemPdev& p) { p.SetTextProperty(15, u""); }, {0, 0}},
        {"text beyond Latin-1",
         [](XOemPdev& p) { p.SetTextProperty(15, u"\u00e9\u20ac"); },
         {0xE9, 0x00, 0xAC, 0x20, 0, 0}},
        {"raw bytes",
         [](XOemPdev& p) {
             p.SetProperty(15, Bytes({9, 8, 7}));
         },
         {9, 8, 7}},
        {"no bytes", [](XOemPdev& p) { p.SetProperty(15, ByteBuffer()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XOemPdev pdev;
        pdev.SetTextProperty(15, u"replaced by the store below");
        c.store(pdev);
        EXPECT_EQ(Stored(pdev, 15), c.bytes);
    }
}

TEST(XOemPdevTest, StoredValuesReadBackThroughTheTypedAccessors)
{
    XOemPdev pdev;
    pdev.SetDwordProperty(PDEVPROP_JOB_ID, -123456);
    pdev.SetTextProperty(PDEVPROP_JOB_NAME, u"Report \u00e9t\u00e9.doc");
    pdev.SetTextProperty(PDEVPROP_HOST_NAME, u"");

    std::int32_t value = 0;
    EXPECT_TRUE(pdev.GetDwordProperty(PDEVPROP_JOB_ID, value));
    EXPECT_EQ(value, -123456);
    CXString text;
    EXPECT_TRUE(pdev.GetTextProperty(PDEVPROP_JOB_NAME, text));
    EXPECT_EQ(text, CXString(u"Report \u00e9t\u00e9.doc"));
    text = u"x";
    EXPECT_TRUE(pdev.GetTextProperty(PDEVPROP_HOST_NAME, text));
    EXPECT_TRUE(text.IsEmpty());
}

// What a client hands over is raw bytes; the accessors read what makes sense and refuse sizes
// that cannot be their type, naming the key and both sizes.
TEST(XOemPdevTest, TypedAccessorsReadShortOrOddBuffersByTheirRules)
{
    enum class As { Value, Text };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        As as;
        const char* error;  // null when the read succeeds
        std::int32_t value;
        std::u16string text;
    };
    const Case cases[] = {
        {"no bytes as a value", {}, As::Value, "size 0 is below the 4 bytes of a 32-bit value", 0, u""},
        {"one byte as a value", {1}, As::Value, "size 1 is below the 4 bytes of a 32-bit value", 0, u""},
        {"three bytes as a value", {1, 2, 3}, As::Value, "size 3 is below the 4 bytes of a 32-bit value", 0, u""},
        {"four bytes as a value", {1, 2, 3, 4}, As::Value, nullptr, 0x04030201, u""},
        {"five bytes as a value read by the first four", {1, 2, 3, 4, 5}, As::Value, nullptr, 0x04030201, u""},
        {"text 'abc' as a value", {'a', 0, 'b', 0, 'c', 0, 0, 0}, As::Value, nullptr, 0x00620061, u""},
        {"text 'A' as a value", {'A', 0, 0, 0}, As::Value, nullptr, 0x41, u""},
        {"empty text as a value", {0, 0}, As::Value, "size 2 is below the 4 bytes of a 32-bit value", 0, u""},
        {"one byte as a text", {'a'}, As::Text, "size 1 is odd, a UTF-16 text needs an even number of bytes", 0, u""},
        {"seven bytes as a text",
         {'a', 0, 'b', 0, 'c', 0, 0},
         As::Text,
         "size 7 is odd, a UTF-16 text needs an even number of bytes",
         0,
         u""},
        {"no bytes as a text", {}, As::Text, nullptr, 0, u""},
        {"text without its zero ends at the bytes' end", {'a', 0, 'b', 0}, As::Text, nullptr, 0, u"ab"},
        {"text ends at its first zero", {'a', 0, 0, 0, 'b', 0, 0, 0}, As::Text, nullptr, 0, u"a"},
        {"value 0x00410042 as a text", {0x42, 0, 0x41, 0}, As::Text, nullptr, 0, u"BA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XOemPdev pdev;
        pdev.SetProperty(PDEVPROP_ACCOUNT_TYPE, Bytes(c.bytes));
        std::int32_t value = -1;
        CXString text(u"unchanged");
        try {
            const bool present = c.as == As::Value ? pdev.GetDwordProperty(PDEVPROP_ACCOUNT_TYPE, value)
                                                   : pdev.GetTextProperty(PDEVPROP_ACCOUNT_TYPE, text);
            EXPECT_EQ(c.error, nullptr) << "read succeeded";
            EXPECT_TRUE(present);
            if (c.as == As::Value) {
                EXPECT_EQ(value, c.value);
            } else {
                EXPECT_EQ(text.str(), c.text);
            }
        } catch (const ExceptionInvalidData& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            const std::string message = e.GetMessage().ToUtf8();
            EXPECT_THAT(message, HasSubstr("PDEV property 15 (PDEVPROP_ACCOUNT_TYPE): "));
            EXPECT_THAT(message, HasSubstr(c.error));
        }
        // A refused read loses nothing.
        EXPECT_EQ(Stored(pdev, PDEVPROP_ACCOUNT_TYPE), c.bytes);
    }
}

TEST(XOemPdevTest, KeySetToZeroIsPresent)
{
    for (const std::int32_t key : {PDEVPROP_CANCEL_OUTPUT, PDEVPROP_SPOOL_TO_TEMP_FILE, PDEVPROP_CTRL_D_SENT}) {
        SCOPED_TRACE(key);
        XOemPdev pdev;
        pdev.SetDwordProperty(key, 0);
        std::int32_t value = 5;
        EXPECT_TRUE(pdev.GetDwordProperty(key, value));
        EXPECT_EQ(value, 0);
        EXPECT_TRUE(pdev.HasProperty(key));
    }
    XOemPdev pdev;
    pdev.SetProperty(PDEVPROP_CANCEL_OUTPUT, ByteBuffer());
    EXPECT_TRUE(pdev.HasProperty(PDEVPROP_CANCEL_OUTPUT));
}

TEST(XOemPdevTest, StoringTheDevmodeEmptiesTheSettingsListCache)
{
    XOemPdev pdev;
    pdev.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, Bytes({1, 2, 3, 4}));
    pdev.SetDwordProperty(PDEVPROP_JOB_ID, 3);
    EXPECT_EQ(Stored(pdev, PDEVPROP_DEVMODE_LIST_CACHE).size(), 4u);

    // Any other key leaves the cache alone.
    pdev.SetProperty(PDEVPROP_CTRL_D_SENT, Bytes({1}));
    EXPECT_EQ(Stored(pdev, PDEVPROP_DEVMODE_LIST_CACHE).size(), 4u);

    pdev.SetProperty(PDEVPROP_PUBLIC_DEVMODE, Bytes({0xAA, 0xBB}));
    EXPECT_TRUE(pdev.HasProperty(PDEVPROP_DEVMODE_LIST_CACHE));
    EXPECT_TRUE(Stored(pdev, PDEVPROP_DEVMODE_LIST_CACHE).empty());
    EXPECT_EQ(Stored(pdev, PDEVPROP_PUBLIC_DEVMODE), (std::vector<std::uint8_t>{0xAA, 0xBB}));

    // The cache is rebuilt after the store, and emptied again by the next one.
    pdev.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, Bytes({5}));
    pdev.SetProperty(PDEVPROP_PUBLIC_DEVMODE, Bytes({0xCC}));
    EXPECT_TRUE(Stored(pdev, PDEVPROP_DEVMODE_LIST_CACHE).empty());
}

TEST(XOemPdevTest, EndOfDocumentKeepsOnlyTheDevmodeAndAnEmptyListCache)
{
    XOemPdev pdev;
    const ByteBuffer devmode = Bytes({0x10, 0x20, 0x30, 0x40, 0x50});
    pdev.SetProperty(PDEVPROP_PUBLIC_DEVMODE, devmode);
    pdev.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, Bytes({1, 2, 3}));
    pdev.SetDwordProperty(PDEVPROP_JOB_ID, 42);
    pdev.SetTextProperty(PDEVPROP_JOB_NAME, u"job");
    pdev.SetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, u"C:\\Temp\\1.prn");
    pdev.SetDwordProperty(PDEVPROP_CTRL_D_SENT, 1);
    pdev.SetClientTextProperty(PDEVPROP_HOST_NAME, u"client");
    pdev.SetClientDwordProperty(250, 9);

    pdev.ClearJobProperties();

    EXPECT_EQ(Keys(pdev), (std::vector<std::int32_t>{PDEVPROP_PUBLIC_DEVMODE, PDEVPROP_DEVMODE_LIST_CACHE}));
    EXPECT_EQ(Stored(pdev, PDEVPROP_PUBLIC_DEVMODE), devmode.bytes());
    EXPECT_TRUE(Stored(pdev, PDEVPROP_DEVMODE_LIST_CACHE).empty());

    // Without a DEVMODE nothing is left, not even the cache.
    XOemPdev bare;
    bare.SetDwordProperty(PDEVPROP_JOB_ID, 42);
    bare.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, Bytes({1}));
    bare.ClearJobProperties();
    EXPECT_TRUE(Keys(bare).empty());
}

TEST(XOemPdevTest, ClearPropertiesRemovesEveryKeyTheDevmodeToo)
{
    XOemPdev pdev;
    pdev.SetProperty(PDEVPROP_PUBLIC_DEVMODE, Bytes({1}));
    pdev.SetDwordProperty(PDEVPROP_PAGE_COUNT, 2);
    pdev.ClearProperties();
    EXPECT_TRUE(Keys(pdev).empty());
}

TEST(XOemPdevTest, StoredBytesAreCopiesOfTheCallersBuffers)
{
    XOemPdev pdev;
    ByteBuffer given = Bytes({1, 2, 3});
    pdev.SetProperty(PDEVPROP_APPLICATION_DETAIL, given);
    given.appendByte(4);
    ByteBuffer out;
    ASSERT_TRUE(pdev.GetProperty(PDEVPROP_APPLICATION_DETAIL, out));
    out.at(0) = 0xFF;
    EXPECT_EQ(Stored(pdev, PDEVPROP_APPLICATION_DETAIL), (std::vector<std::uint8_t>{1, 2, 3}));

    // A copy of the map shares the buffers; a later store replaces, so the copy keeps its view.
    const XOemPdev::PropertyMap snapshot = pdev.GetPropertyMap();
    EXPECT_EQ(snapshot.at(PDEVPROP_APPLICATION_DETAIL).get(),
              pdev.GetPropertyMap().at(PDEVPROP_APPLICATION_DETAIL).get());
    pdev.SetProperty(PDEVPROP_APPLICATION_DETAIL, Bytes({7}));
    EXPECT_EQ(snapshot.at(PDEVPROP_APPLICATION_DETAIL)->bytes(), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(XOemPdevTest, ExchangedMapsCarryTheJobToTheNewPdev)
{
    XOemPdevPs old;
    XOemPdevPs fresh;
    old.SetDwordProperty(PDEVPROP_JOB_ID, 17);
    old.SetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, u"spool.prn");
    fresh.SetDwordProperty(PDEVPROP_PAGE_COUNT, 1);

    fresh.GetPropertyMap().swap(old.GetPropertyMap());

    std::int32_t jobId = 0;
    EXPECT_TRUE(fresh.GetDwordProperty(PDEVPROP_JOB_ID, jobId));
    EXPECT_EQ(jobId, 17);
    EXPECT_TRUE(fresh.HasProperty(PDEVPROP_TEMP_SPOOL_FILE));
    EXPECT_FALSE(fresh.HasProperty(PDEVPROP_PAGE_COUNT));
    EXPECT_EQ(Keys(old), std::vector<std::int32_t>{PDEVPROP_PAGE_COUNT});
}

// Keys the system fills and then trusts (as memory, a path or job state) are refused from
// outside; every other key, known or not, is the client's to set.
TEST(XOemPdevTest, ClientSettersRefuseTheKeysTheDriverKeeps)
{
    struct Case {
        std::int32_t key;
        bool refused;
    };
    const Case cases[] = {
        {1, true},    {2, false},  {3, false},  {4, false},   {5, false},  {6, true},   {7, true},   {8, true},
        {9, true},    {10, true},  {11, false}, {12, false},  {13, false}, {14, false}, {15, false}, {16, true},
        {17, false},  {18, true},  {20, true},  {22, true},   {24, true},  {25, false}, {26, false}, {27, false},
        {29, false},  {30, false}, {31, false}, {32, true},   {33, false}, {34, false}, {45, false}, {46, false},
        {47, false},  {48, false}, {49, false}, {51, false},  {52, true},  {56, false}, {57, false}, {58, true},
        {101, false}, {0, false},  {-1, false}, {200, false},
    };
    using Setter = std::function<void(XOemPdev&, std::int32_t)>;
    const std::pair<const char*, Setter> setters[] = {
        {"bytes",
         [](XOemPdev& p, std::int32_t k) {
             p.SetClientProperty(k, Bytes({'x', 0, 0, 0}));
         }},
        {"text", [](XOemPdev& p, std::int32_t k) { p.SetClientTextProperty(k, u"x"); }},
        {"value", [](XOemPdev& p, std::int32_t k) { p.SetClientDwordProperty(k, 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key));
        EXPECT_EQ(PdevProperties::IsClientSettable(c.key), !c.refused);
        for (const auto& [setterName, set] : setters) {
            SCOPED_TRACE(setterName);
            XOemPdev pdev;
            pdev.SetDwordProperty(c.key, 1234);
            if (c.key != PDEVPROP_DEVMODE_LIST_CACHE)
                pdev.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, Bytes({1, 2}));
            const auto before = Keys(pdev);
            if (c.refused) {
                try {
                    set(pdev, c.key);
                    ADD_FAILURE() << "not refused";
                } catch (const ExceptionInvalidArgument& e) {
                    const PdevProperties::Entry* entry = PdevProperties::Find(c.key);
                    ASSERT_NE(entry, nullptr);
                    const std::string name = CXString(entry->name).ToUtf8();
                    EXPECT_THAT(e.GetMessage().ToUtf8(),
                                HasSubstr("PDEV property " + std::to_string(c.key) + " (" + name + ")"));
                    EXPECT_THAT(e.GetMessage().ToUtf8(), HasSubstr("cannot be set by a client"));
                }
                // Nothing changed: the old value stands and the DEVMODE refusal left the cache.
                EXPECT_EQ(Keys(pdev), before);
                std::int32_t value = 0;
                EXPECT_TRUE(pdev.GetDwordProperty(c.key, value));
                EXPECT_EQ(value, 1234);
                if (c.key != PDEVPROP_DEVMODE_LIST_CACHE) {
                    EXPECT_EQ(Stored(pdev, PDEVPROP_DEVMODE_LIST_CACHE).size(), 2u);
                }
            } else {
                set(pdev, c.key);
                EXPECT_EQ(Stored(pdev, c.key), (std::vector<std::uint8_t>{'x', 0, 0, 0}));
            }
        }
    }
}

TEST(XOemPdevTest, PropertyNamesInMessages)
{
    EXPECT_EQ(PdevProperties::Describe(PDEVPROP_TEMP_SPOOL_FILE),
              CXString(u"PDEV property 6 (PDEVPROP_TEMP_SPOOL_FILE)"));
    EXPECT_EQ(PdevProperties::Describe(PDEVPROP_PORT_NAME), CXString(u"PDEV property 101 (PDEVPROP_PORT_NAME)"));
    EXPECT_EQ(PdevProperties::Describe(123456), CXString(u"PDEV property 123456"));
    EXPECT_EQ(PdevProperties::Describe(-7), CXString(u"PDEV property -7"));
    EXPECT_EQ(PdevProperties::Find(2), nullptr);
}

TEST(XOemPdevTest, EncryptionObjectIsMadeOnceAndItsStateMovesToTheNewPdev)
{
    XOemPdevPs old;
    PDLEncryption& first = old.GetPdlEncryption();
    EXPECT_EQ(&old.GetPdlEncryption(), &first);

    old.SetPdlEncryptionOn(true);
    old.SetEncryptionSettingsRead(true);
    old.SetPassPhrase(u"secret");

    XOemPdevPs fresh;
    fresh.CopyEncryptionState(old);
    EXPECT_TRUE(fresh.IsPdlEncryptionOn());
    EXPECT_TRUE(fresh.AreEncryptionSettingsRead());
    EXPECT_EQ(fresh.GetPassPhrase(), CXString(u"secret"));
    EXPECT_NE(&fresh.GetPdlEncryption(), &old.GetPdlEncryption());
    EXPECT_EQ(&old.GetPdlEncryption(), &first);
    EXPECT_TRUE(old.IsPdlEncryptionOn());
}

TEST(XOemPdevTest, NewPdevObjectStartsEmptyWithItsFeatureObjects)
{
    const XOemPdevPs pdev;
    EXPECT_EQ(pdev.GetDriverKind(), 0x200u);
    EXPECT_EQ(pdev.GetDriverKindLow(), 0x200u);
    EXPECT_EQ(pdev.GetDriverKindHigh(), 0u);
    EXPECT_EQ(pdev.GetControllerFamily(), DataModelIds::VAL_UNSPECIFIED);
    EXPECT_FALSE(pdev.IsRaw());
    EXPECT_FALSE(pdev.IsResetDc());
    EXPECT_FALSE(pdev.IsEscapeSuppressed());
    EXPECT_EQ(pdev.GetCoreHelper(), nullptr);
    EXPECT_EQ(pdev.GetDriverInterface(), nullptr);
    EXPECT_EQ(pdev.GetProductData(), nullptr);
    EXPECT_EQ(pdev.GetTrailingBlankPages(), 0);
    EXPECT_EQ(pdev.GetPageCount(), 0);
    EXPECT_TRUE(pdev.GetPropertyMap().empty());
    for (std::size_t row = 0; row < kHookCount; ++row) {
        EXPECT_EQ(pdev.GetCoreEntry(static_cast<HookRow>(row)), nullptr) << "row " << row;
    }

    EXPECT_NE(pdev.GetWatermark(), nullptr);
    EXPECT_NE(pdev.GetLanFax(), nullptr);
    EXPECT_NE(pdev.GetFinishing(), nullptr);

    const XOemPdev::LastPagePaper& paper = pdev.GetLastPagePaper();
    EXPECT_FALSE(paper.customSize);
    EXPECT_EQ(paper.paperSize, -1);
    EXPECT_EQ(paper.paperLength, -1);
    EXPECT_EQ(paper.paperWidth, -1);

    const XOemPdev::PageRotationState& rotation = pdev.GetPageRotationState();
    for (const std::int32_t field :
         {rotation.bindingEdge, rotation.firstFeedEdge, rotation.previousFeedEdge, rotation.mediaType,
          rotation.previousMediaType, rotation.tray, rotation.previousTray}) {
        EXPECT_EQ(field, DataModelIds::VAL_UNSPECIFIED);
    }
    EXPECT_FALSE(rotation.backSideToggle);
    EXPECT_EQ(rotation.previousPageCount, 0);

    EXPECT_FALSE(pdev.IsPdlEncryptionOn());
    EXPECT_FALSE(pdev.AreEncryptionSettingsRead());
    EXPECT_TRUE(pdev.GetPassPhrase().IsEmpty());
    EXPECT_FALSE(pdev.GetPageSequenceState().IsInEffect());
    EXPECT_EQ(pdev.GetPageSequenceState().GetCopies(), 1);
}

BOOL CoreStartDoc(SURFOBJ*, LPWSTR, DWORD)
{
    return TRUE;
}

TEST(XOemPdevTest, CoreEntriesAreKeptByRowAndHandedBackTyped)
{
    XOemPdevPs pdev;
    pdev.SetCoreEntry(HookRow::StartDoc, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&CoreStartDoc)));
    EXPECT_EQ(pdev.GetCoreStartDoc(), &CoreStartDoc);
    EXPECT_EQ(pdev.GetCoreStartDoc()(nullptr, nullptr, 0), TRUE);
    EXPECT_EQ(pdev.GetCoreEndDoc(), nullptr);
    EXPECT_EQ(pdev.GetCoreGradientFill(), nullptr);
}

TEST(XOemPdevTest, CopiesAndCollationReachThePageSequenceState)
{
    XOemPdevPs pdev;
    pdev.GetPageSequenceState().SetCollationSupport(
        DataModelIds::VAL_UNSPECIFIED, DataModelIds::VAL_DRIVER_COLLATION_SUPPORTED, DataModelIds::VAL_UNSPECIFIED);
    pdev.SetCopiesAndCollate(5, DataModelIds::VAL_COLLATED);
    EXPECT_TRUE(pdev.GetPageSequenceState().IsInEffect());
    EXPECT_EQ(pdev.GetPageSequenceState().GetCopies(), 5);
    pdev.SetCopiesAndCollate(5, DataModelIds::VAL_UNCOLLATED);
    EXPECT_FALSE(pdev.GetPageSequenceState().IsInEffect());
}

TEST(XOemPdevTest, PdevObjectIsFoundFromItsPdevobj)
{
    EXPECT_EQ(GetOemPdev(nullptr), nullptr);
    DEVOBJ devobj{};
    EXPECT_EQ(GetOemPdev(&devobj), nullptr);
    XOemPdevPs pdev;
    devobj.pdevOEM = &pdev;
    EXPECT_EQ(GetOemPdev(&devobj), &pdev);
}

}  // namespace
