// Runs the escape-hook fuzz target without libFuzzer: over seeds of every code the hook looks into
// with good buffers, then over a fixed number of deterministic mutations of them (flags, codes and
// output sizes, counts and lengths of telling values, truncations, extensions, page-size texts).
// Usage: see FuzzDriverMain.h.
#include "EscapeHookFuzz.h"

#include "platform/PrintOem.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzDriverMain.h"

namespace {

using namespace escapefuzz;
using Bytes = std::vector<std::uint8_t>;
using Random = FuzzRandom;

void Append(Bytes& bytes, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

void Append(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

Bytes Seed(std::uint8_t flags, ULONG code, std::uint16_t outSize, const Bytes& in)
{
    Bytes seed = {flags};
    Append(seed, code);
    seed.push_back(static_cast<std::uint8_t>(outSize));
    seed.push_back(static_cast<std::uint8_t>(outSize >> 8));
    seed.insert(seed.end(), in.begin(), in.end());
    return seed;
}

Bytes Words(std::initializer_list<std::uint32_t> words)
{
    Bytes bytes;
    for (const std::uint32_t word : words)
        Append(bytes, word);
    return bytes;
}

Bytes Injection(std::uint16_t point, std::uint16_t page, const std::string& text)
{
    Bytes in;
    Append(in, static_cast<std::uint32_t>(text.size()));
    in.push_back(static_cast<std::uint8_t>(point));
    in.push_back(static_cast<std::uint8_t>(point >> 8));
    in.push_back(static_cast<std::uint8_t>(page));
    in.push_back(static_cast<std::uint8_t>(page >> 8));
    Append(in, text);
    return in;
}

std::vector<Bytes> Seeds()
{
    using namespace DataModelIds;
    std::vector<Bytes> seeds;
    Bytes setText = Words({PDEVPROP_ACCOUNTING_USER_ID, 8});
    Append(setText, std::string("a\0b\0c\0\0\0", 8));
    seeds.push_back(Seed(0, OEMESC_SET_PROPERTY, 4, setText));
    seeds.push_back(Seed(0, OEMESC_SET_PROPERTY, 0, Words({PDEVPROP_TEMP_SPOOL_FILE, 4, 0})));
    seeds.push_back(Seed(0, OEMESC_GET_PROPERTY_SIZE, 4, Words({PDEVPROP_PUBLIC_DEVMODE})));
    seeds.push_back(Seed(0, OEMESC_GET_PROPERTY_BYTES, 2048, Words({PDEVPROP_PUBLIC_DEVMODE})));
    seeds.push_back(Seed(0, OEMESC_GET_PROPERTY_BYTES, 4, Words({PDEVPROP_DEVMODE_LIST_CACHE})));
    seeds.push_back(Seed(0, OEMESC_SET_LAST_PRINTED_PAGE, 4, Words({3})));
    // A watermark record: header, then a page part, an end part and a set-up part.
    Bytes watermark = Words({44, 0x30, 32, 4, 36, 4, 40, 4});
    Append(watermark, "pageenddset");
    seeds.push_back(Seed(0, OEMESC_SET_WATERMARK, 1, watermark));
    for (const ULONG code : {OEMESC_GET_OPTION_VALUE, OEMESC_GET_INTEGER_VALUE, OEMESC_GET_BOOLEAN_VALUE,
                             OEMESC_RETURN_OPTION_VALUE, OEMESC_RETURN_INTEGER_VALUE, OEMESC_RETURN_BOOLEAN_VALUE}) {
        seeds.push_back(Seed(0, code, 4, Words({FEAT_COPY_COUNT})));
        seeds.push_back(Seed(0, code, 1, Words({FEAT_COLLATION})));
    }
    seeds.push_back(Seed(0, OEMESC_RETURN_PAPER_SIZE, 0, Words({FEAT_DOCUMENT_PAPER})));
    seeds.push_back(Seed(0, OEMESC_RETURN_PAPER_SIZE_ID, 0, Words({FEAT_DOCUMENT_PAPER})));
    seeds.push_back(Seed(0, OEMESC_GET_PRINTABLE_AREA, 0, Words({4960, 7016})));
    Bytes recipients = Words({1});
    recipients.resize(4 + 102, 0);
    seeds.push_back(Seed(0, OEMESC_SET_FAX_RECIPIENTS, 1, recipients));
    seeds.push_back(Seed(0, OEMESC_SET_FAX_EXTRA_DATA, 1, Bytes(58, 0)));
    seeds.push_back(Seed(0, OEMESC_SET_CLIENT_PROLOG_DATA, 0, Bytes{'%', '!'}));
    seeds.push_back(Seed(0, OEMESC_SET_FAX_CONFIRMATION_EMAIL, 1, Bytes{'a', '@', 'b'}));
    seeds.push_back(Seed(0, OEMESC_GET_LEVEL_BYTE, 1, {}));
    seeds.push_back(Seed(0, OEMESC_GET_LEVEL, 0, {}));
    seeds.push_back(Seed(kRaw, OEMESC_GET_RAW_MODE, 0, {}));
    seeds.push_back(Seed(kOnPage, OEMESC_QUERY_PAGE_ROTATION, 0, {}));
    seeds.push_back(Seed(kSuppressed, QUERYESCSUPPORT, 0, Words({POSTSCRIPT_PASSTHROUGH})));
    seeds.push_back(Seed(kSuppressed, QUERYESCSUPPORT, 0, Words({SETCOPYCOUNT})));
    seeds.push_back(Seed(0, POSTSCRIPT_INJECTION, 0, Injection(PSINJECT_BEGINPAGESETUP, 3, "*PageSize A4\n")));
    seeds.push_back(Seed(0, POSTSCRIPT_INJECTION, 0, Injection(PSINJECT_ENDSETUP, 1, "*PageSize Env10")));
    seeds.push_back(
        Seed(0, POSTSCRIPT_INJECTION, 0, Injection(PSINJECT_ENDPAGESETUP, 2, "*CustomPageSize True\n612 792 0 0 0\n")));
    seeds.push_back(Seed(kNoSurface * kWhereUnit, OEMESC_GET_LEVEL, 0, {}));
    seeds.push_back(Seed(kNoPdev * kWhereUnit, OEMESC_SET_PROPERTY, 4, setText));
    seeds.push_back(Seed(0, SETCOPYCOUNT, 4, Words({2})));
    return seeds;
}

// Where a mutation of the escape's input lands: mostly in the words a handler reads first.
std::size_t InputOffset(Random& random, const Bytes& bytes)
{
    const std::size_t inSize = bytes.size() - kHeadSize;
    const std::size_t at = random.Below(2) == 0 ? 4 * random.Below(9) : random.Below(inSize);
    return kHeadSize + (at < inSize ? at : random.Below(inSize));
}

void Mutate(Bytes& bytes, Random& random)
{
    static const std::uint32_t Words[] = {0,   1,   2,          3,          4,          7,          8,         11,
                                          12,  31,  32,         57,         58,         101,        102,       0x7FFF,
                                          477, 478, 0x7AFAFAFB, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8, 0x02828283};
    static const std::uint16_t OutSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 16, 1024, 4096};
    static const std::string Texts[] = {"*PageSize ", "*CustomPageSize ", "True ", " 595.5 842 ",        "A4",
                                        "Letter",     " -1 1e39 ",        "nan",   std::string(1, '\0'), "\n"};
    if (bytes.size() < kHeadSize)
        bytes.resize(kHeadSize, 0);
    const bool hasInput = bytes.size() > kHeadSize;
    switch (random.Below(10)) {
        case 0:
            bytes[0] = static_cast<std::uint8_t>(random.Next());
            break;
        case 1:
            // A code of the list, or any code.
            if (random.Below(3) == 0) {
                LittleEndian::WriteU32(bytes.data(), bytes.size(), 1, static_cast<std::uint32_t>(random.Next()));
            } else {
                LittleEndian::WriteU32(bytes.data(), bytes.size(), 1, kCodes[random.Below(std::size(kCodes))]);
                bytes[0] &= static_cast<std::uint8_t>(~kPickCode);
            }
            break;
        case 2:
            LittleEndian::WriteU16(bytes.data(), bytes.size(), 5, OutSizes[random.Below(std::size(OutSizes))]);
            break;
        case 3:
            if (hasInput) {
                const std::size_t at = std::min(InputOffset(random, bytes), bytes.size() - 1);
                if (bytes.size() - at >= 4)
                    LittleEndian::WriteU32(bytes.data(), bytes.size(), at, Words[random.Below(std::size(Words))]);
            }
            break;
        case 4:
            if (hasInput)
                bytes[InputOffset(random, bytes)] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 5:
            if (hasInput)
                bytes[InputOffset(random, bytes)] = static_cast<std::uint8_t>(random.Next());
            break;
        case 6:
            bytes.resize(kHeadSize + random.Below(bytes.size() - kHeadSize + 1));
            break;
        case 7:
            bytes.resize(bytes.size() + 1 + random.Below(64), static_cast<std::uint8_t>(random.Below(2) * 0x20));
            break;
        default: {
            const std::string& text = Texts[random.Below(std::size(Texts))];
            const std::size_t at = kHeadSize + random.Below(bytes.size() - kHeadSize + 1);
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), text.begin(), text.end());
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "escape hook fuzz", Seeds(), 0xE5CA9E5Eu, 20000,
                            [](Bytes& input, Random& random, const std::vector<Bytes>&) { Mutate(input, random); });
}
