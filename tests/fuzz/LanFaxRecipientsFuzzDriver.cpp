// Runs the LAN-fax escapes' fuzz target without libFuzzer: over sound recipients buffers and
// options records, hostile texts among them, in both dialects, then over deterministic mutations
// of them, the counts and the length word above all. Usage: see FuzzDriverMain.h.
#include "t2util/LittleEndian.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzDriverMain.h"

namespace {

using fuzzdriver::Bytes;

void PutText(Bytes& bytes, std::size_t offset, const std::u16string& text)
{
    for (std::size_t i = 0; i < text.size() && offset + 2 * i + 1 < bytes.size(); ++i)
        LittleEndian::WriteU16(bytes.data(), bytes.size(), offset + 2 * i, text[i]);
}

Bytes Input(std::uint8_t selector, const std::vector<std::pair<std::u16string, std::u16string>>& recipients,
            std::uint32_t report, const std::u16string& prefix, const std::u16string& sendTime)
{
    Bytes list(4 + recipients.size() * 102, 0);
    LittleEndian::WriteU32(list.data(), list.size(), 0, static_cast<std::uint32_t>(recipients.size()));
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        PutText(list, 4 + i * 102, recipients[i].first);
        PutText(list, 4 + i * 102 + 94, recipients[i].second);
    }
    Bytes options(58 + 2 * sendTime.size(), 0);
    LittleEndian::WriteU32(options.data(), options.size(), 0, report);
    LittleEndian::WriteU32(options.data(), options.size(), 4, 8112);
    LittleEndian::WriteU32(options.data(), options.size(), 8, 8102);
    options[12] = sendTime.empty() ? 0 : 1;
    PutText(options, 14, prefix);
    PutText(options, 24, u"Sales \"4711\"");
    PutText(options, 58, sendTime);
    Bytes input{selector, 0, 0};
    LittleEndian::WriteU16(input.data(), input.size(), 1, static_cast<std::uint16_t>(list.size()));
    input.insert(input.end(), list.begin(), list.end());
    input.insert(input.end(), options.begin(), options.end());
    return input;
}

std::vector<Bytes> Seeds()
{
    const std::vector<std::pair<std::u16string, std::u16string>> plain = {{u"5550100", u"7"}, {u"5550199", u"0"}};
    const std::vector<std::pair<std::u16string, std::u16string>> hostile = {
        {u"555\"\r\n@PJL DEFAULT HOLD=ON\r\n", u"\"\n"}, {std::u16string(47, u'9'), u"1234"}};
    std::vector<Bytes> seeds;
    for (std::uint8_t selector : {0x00, 0x01, 0x02, 0x03, 0x0F, 0x06}) {
        seeds.push_back(Input(selector, plain, 8221, u"9", u"18:30"));
        seeds.push_back(Input(selector, hostile, 11028, u"\r\n0", u"18:30\"\n@PJL RESET"));
    }
    seeds.push_back(Input(0x03, {}, 8220, u"", u""));
    return seeds;
}

void Mutate(Bytes& bytes, FuzzRandom& random)
{
    static const std::uint32_t Words[] = {0, 1, 2, 3, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x7AFAFAFBu, 0x0000FFFFu};
    // The length word, the count, the first record's fields, and the options' words.
    static const std::size_t Hot[] = {1, 3, 7, 97, 103, 109, 211, 215, 219, 223};
    const auto where = [&] {
        const std::size_t at = random.Below(3) == 0 ? Hot[random.Below(std::size(Hot))] : random.Below(bytes.size());
        return at < bytes.size() ? at : random.Below(bytes.size());
    };
    switch (random.Below(6)) {
        case 0:
            if (!bytes.empty())
                bytes[where()] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 1:
            if (bytes.size() >= 3)
                LittleEndian::WriteU16(bytes.data(), bytes.size(), 1, static_cast<std::uint16_t>(random.Next()));
            break;
        case 2:
            bytes.resize(bytes.empty() ? 0 : random.Below(bytes.size()));
            break;
        case 3:
            bytes.resize(bytes.size() + 1 + random.Below(300), static_cast<std::uint8_t>(random.Next()));
            break;
        case 4:
            if (!bytes.empty())
                bytes[where()] = static_cast<std::uint8_t>("\"\r\n\x1b%{}@;,\0"[random.Below(11)]);
            break;
        default:
            if (bytes.size() >= 4) {
                const std::size_t at = std::min(where(), bytes.size() - 4);
                LittleEndian::WriteU32(bytes.data(), bytes.size(), at, Words[random.Below(std::size(Words))]);
            }
            break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "LAN-fax recipients fuzz", Seeds(), 0x1A4FA7CCu, 3000,
                            [](Bytes& input, FuzzRandom& random, const std::vector<Bytes>&) { Mutate(input, random); });
}
