// The property escapes of the PDEV store: what a client may set, what reaches the store and the
// output for each shape of buffer, and the codes that are not the store's.
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr ULONG kFail = static_cast<ULONG>(E_FAIL);
constexpr ULONG kNotMine = static_cast<ULONG>(E_NOTIMPL);
constexpr std::uint8_t kUntouched = 0xEE;

Bytes Word(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// {key, size, bytes...}
Bytes SetInput(std::int32_t key, std::uint32_t size, const Bytes& bytes)
{
    Bytes in = Word(static_cast<std::uint32_t>(key));
    const Bytes sizeWord = Word(size);
    in.insert(in.end(), sizeWord.begin(), sizeWord.end());
    in.insert(in.end(), bytes.begin(), bytes.end());
    return in;
}

// The escape with buffers of exactly the sizes given; no input or output pointer for nullopt.
struct Escape {
    ULONG answer;
    Bytes out;
};
Escape Call(XOemPdev& pdev, ULONG code, const std::optional<Bytes>& in, std::optional<std::size_t> outSize,
            ULONG inSize = 0)
{
    const std::unique_ptr<std::uint8_t[]> input(in ? new std::uint8_t[in->size() + 1] : nullptr);
    if (in)
        std::copy(in->begin(), in->end(), input.get());
    const std::unique_ptr<std::uint8_t[]> output(outSize ? new std::uint8_t[*outSize + 1] : nullptr);
    if (outSize)
        std::fill_n(output.get(), *outSize, kUntouched);
    const ULONG answer =
        pdev.HandlePropertyEscape(nullptr, code, in ? static_cast<ULONG>(in->size()) : inSize, input.get(),
                                  outSize ? static_cast<ULONG>(*outSize) : 0, output.get());
    return {answer, outSize ? Bytes(output.get(), output.get() + *outSize) : Bytes{}};
}

std::optional<Bytes> Stored(const XOemPdev& pdev, std::int32_t key)
{
    ByteBuffer bytes;
    if (!pdev.GetProperty(key, bytes))
        return std::nullopt;
    return bytes.bytes();
}

TEST(PropertyEscapeTest, SetPropertyStoresTheAnnouncedBytesOnly)
{
    XOemPdev pdev;
    const Bytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Key 13, size 10, 18 input bytes: the 10 bytes.
    EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, SetInput(13, 10, ten), std::nullopt).answer, 1u);
    EXPECT_EQ(Stored(pdev, 13), ten);
    // Bytes beyond the announced size are not the property's.
    Bytes extra = ten;
    extra.push_back(99);
    EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, SetInput(14, 3, extra), std::nullopt).answer, 1u);
    EXPECT_EQ(Stored(pdev, 14), (Bytes{1, 2, 3}));
    // A size of 0 stores an empty, present property.
    EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, SetInput(15, 0, {0, 0, 0, 0}), std::nullopt).answer, 1u);
    EXPECT_EQ(Stored(pdev, 15), Bytes{});
    // A later escape replaces the bytes.
    EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, SetInput(13, 4, {7, 7, 7, 7}), std::nullopt).answer, 1u);
    EXPECT_EQ(Stored(pdev, 13), (Bytes{7, 7, 7, 7}));

    // Size 11 with 10 bytes behind the head, and a head without bytes: nothing stored.
    EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, SetInput(16, 11, ten), 4).answer, kFail);
    EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, SetInput(17, 0, {}), 4).answer, kFail);
    EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, std::nullopt, 4, 12).answer, kFail);
    // A size near 2^32 does not wrap past the check.
    EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, SetInput(18, 0xFFFFFFFF, ten), 4).answer, kFail);
    EXPECT_EQ(Stored(pdev, 16), std::nullopt);
    EXPECT_EQ(Stored(pdev, 17), std::nullopt);
    EXPECT_EQ(Stored(pdev, 18), std::nullopt);
}

TEST(PropertyEscapeTest, OnlyKeysAClientMaySetAreTaken)
{
    for (const PdevProperties::Entry& entry : PdevProperties::Table()) {
        SCOPED_TRACE(PdevProperties::Describe(entry.key).ToUtf8());
        XOemPdev pdev;
        pdev.SetDwordProperty(entry.key, 5);
        const Escape set = Call(pdev, OEMESC_SET_PROPERTY, SetInput(entry.key, 4, {9, 0, 0, 0}), 4);
        EXPECT_EQ(set.answer, entry.clientSettable ? 1u : kFail);
        EXPECT_EQ(set.out, Word(set.answer)) << "the answer is copied to a 4-byte output";
        EXPECT_EQ(Stored(pdev, entry.key), Word(entry.clientSettable ? 9 : 5));
    }
    // Keys the system does not use are the client's, negative ones too.
    for (const std::int32_t key : {0, 2, 200, -1}) {
        XOemPdev pdev;
        EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, SetInput(key, 1, {42, 0, 0, 0}), std::nullopt).answer, 1u) << key;
        EXPECT_EQ(Stored(pdev, key), Bytes{42});
    }
    // Refusing the DEVMODE leaves its settings-list cache alone.
    XOemPdev pdev;
    pdev.SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, ByteBuffer("list", 4));
    EXPECT_EQ(Call(pdev, OEMESC_SET_PROPERTY, SetInput(PDEVPROP_PUBLIC_DEVMODE, 4, {1, 2, 3, 4}), std::nullopt).answer,
              kFail);
    EXPECT_EQ(Stored(pdev, PDEVPROP_PUBLIC_DEVMODE), std::nullopt);
    EXPECT_EQ(Stored(pdev, PDEVPROP_DEVMODE_LIST_CACHE), (Bytes{'l', 'i', 's', 't'}));
}

TEST(PropertyEscapeTest, SizeAndBytesReadBackWhatIsStored)
{
    XOemPdev pdev;
    pdev.SetTextProperty(PDEVPROP_HOST_NAME, u"abc");
    pdev.SetProperty(PDEVPROP_SEND_OVERRIDE, ByteBuffer());
    const Bytes abc = {'a', 0, 'b', 0, 'c', 0, 0, 0};

    EXPECT_EQ(Call(pdev, OEMESC_GET_PROPERTY_SIZE, Word(PDEVPROP_HOST_NAME), 4).out, Word(8));
    const Escape empty = Call(pdev, OEMESC_GET_PROPERTY_SIZE, Word(PDEVPROP_SEND_OVERRIDE), 4);
    EXPECT_EQ(empty.answer, 1u) << "an empty property is present";
    EXPECT_EQ(empty.out, Word(0));

    const Escape bytes = Call(pdev, OEMESC_GET_PROPERTY_BYTES, Word(PDEVPROP_HOST_NAME), 8);
    EXPECT_EQ(bytes.answer, 1u);
    EXPECT_EQ(bytes.out, abc);
    const Escape emptyBytes = Call(pdev, OEMESC_GET_PROPERTY_BYTES, Word(PDEVPROP_SEND_OVERRIDE), 3);
    EXPECT_EQ(emptyBytes.answer, 1u);
    EXPECT_EQ(emptyBytes.out, Bytes(3, 0));
    // An output one byte short is zeroed and not written.
    const Escape shortOut = Call(pdev, OEMESC_GET_PROPERTY_BYTES, Word(PDEVPROP_HOST_NAME), 7);
    EXPECT_EQ(shortOut.answer, kFail);
    EXPECT_EQ(shortOut.out, Bytes(7, 0));

    // What a client sets reads back through the same escapes.
    Call(pdev, OEMESC_SET_PROPERTY, SetInput(PDEVPROP_USER_DOMAIN, 5, {'d', 'o', 'm', 'a', 'i'}), std::nullopt);
    EXPECT_EQ(Call(pdev, OEMESC_GET_PROPERTY_SIZE, Word(PDEVPROP_USER_DOMAIN), 4).out, Word(5));
    EXPECT_EQ(Call(pdev, OEMESC_GET_PROPERTY_BYTES, Word(PDEVPROP_USER_DOMAIN), 6).out,
              (Bytes{'d', 'o', 'm', 'a', 'i', 0}));
    // Reading changes nothing.
    EXPECT_EQ(Stored(pdev, PDEVPROP_HOST_NAME), abc);
}

TEST(PropertyEscapeTest, TheLastPrintedPageIsStoredAsAValue)
{
    XOemPdev pdev;
    const Escape set = Call(pdev, OEMESC_SET_LAST_PRINTED_PAGE, Word(static_cast<std::uint32_t>(-3)), 4);
    EXPECT_EQ(set.answer, 1u);
    EXPECT_EQ(set.out, Word(1));
    std::int32_t page = 0;
    EXPECT_TRUE(pdev.GetDwordProperty(PDEVPROP_LAST_PRINTED_PAGE, page));
    EXPECT_EQ(page, -3);
    // Only the first four bytes count.
    EXPECT_EQ(Call(pdev, OEMESC_SET_LAST_PRINTED_PAGE, Bytes{8, 0, 0, 0, 1, 1}, std::nullopt).answer, 1u);
    EXPECT_EQ(Stored(pdev, PDEVPROP_LAST_PRINTED_PAGE), Word(8));

    const Escape shortIn = Call(pdev, OEMESC_SET_LAST_PRINTED_PAGE, Bytes{9, 0, 0}, 4);
    EXPECT_EQ(shortIn.answer, kFail);
    EXPECT_EQ(shortIn.out, Bytes(4, kUntouched));
    EXPECT_EQ(Stored(pdev, PDEVPROP_LAST_PRINTED_PAGE), Word(8));
}

TEST(PropertyEscapeTest, OtherCodesAreNotTheStores)
{
    XOemPdev pdev;
    pdev.SetDwordProperty(13, 1);
    for (const ULONG code : {ULONG{0}, ULONG{0xF43574A0}, ULONG{0xF43574A9}, ULONG{0xF43574AE}, ULONG{0xF4357568},
                             ULONG{0xF4357630}, ULONG{0xFFFFFFFF}}) {
        SCOPED_TRACE(code);
        const Escape other = Call(pdev, code, SetInput(13, 4, {2, 0, 0, 0}), 4);
        EXPECT_EQ(other.answer, kNotMine);
        EXPECT_EQ(other.out, Bytes(4, kUntouched));
    }
    EXPECT_EQ(Stored(pdev, 13), Word(1));
}

}  // namespace
