// Runs the LAN-fax data file's fuzz target without libFuzzer: over sound files of versions 4 to 6
// under every mix of the preferences, then over deterministic mutations of them, the counts, the
// sizes and the hexadecimal records above all. Usage: see FuzzDriverMain.h.
#include "t2util/LittleEndian.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzDriverMain.h"

namespace {

using fuzzdriver::Bytes;

// A struct value as the INI file holds it: the bytes in hexadecimal and their checksum.
std::string Struct(const Bytes& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    unsigned sum = 0;
    for (std::uint8_t b : bytes) {
        text += hex[b >> 4];
        text += hex[b & 15];
        sum += b;
    }
    text += hex[(sum >> 4) & 15];
    text += hex[sum & 15];
    return text;
}

Bytes Utf16(const std::u16string& text, std::size_t size)
{
    Bytes bytes(size, 0);
    for (std::size_t i = 0; i < text.size() && 2 * i + 1 < size; ++i)
        LittleEndian::WriteU16(bytes.data(), bytes.size(), 2 * i, text[i]);
    return bytes;
}

Bytes Record(const std::u16string& name, const std::u16string& number)
{
    Bytes record(504, 0);
    const Bytes n = Utf16(name, 64);
    const Bytes f = Utf16(number, 94);
    std::copy(n.begin(), n.end(), record.begin() + 4);
    std::copy(f.begin(), f.end(), record.begin() + 68);
    LittleEndian::WriteU32(record.data(), record.size(), 496, 42);
    return record;
}

Bytes File(std::uint8_t selector, int version, int count, const std::vector<Bytes>& records, const std::u16string& note,
           const std::u16string& email)
{
    std::string text = "[General]\r\nVersion=" + std::to_string(version) + "\r\nRecipients=" + std::to_string(count) +
                       "\r\n[Recipients]\r\n";
    for (std::size_t k = 0; k < records.size(); ++k)
        text += "Recipient_" + std::to_string(k + 1) + "=" + Struct(records[k]) + "\r\n";
    const Bytes noteBytes = Utf16(note, 2 * (note.size() + 1));
    text += "[Cover Sheet Note]\r\nSize=" + std::to_string(noteBytes.size()) + "\r\nText=" + Struct(noteBytes) + "\r\n";
    const Bytes emailBytes = Utf16(email, 2 * (email.size() + 1));
    text += "[Confirmation Email]\r\nEmailLength=" + std::to_string(emailBytes.size()) +
            "\r\nEmailRecipients=" + Struct(emailBytes) + "\r\n";
    Bytes input{selector};
    input.insert(input.end(), text.begin(), text.end());
    return input;
}

std::vector<Bytes> Seeds()
{
    const std::vector<Bytes> records = {Record(u"Ann", u"555,0100"), Record(u"", u"5550111"),
                                        Record(std::u16string(32, u'N'), std::u16string(47, u'7'))};
    std::vector<Bytes> seeds;
    for (std::uint8_t selector = 0; selector < 16; ++selector)
        seeds.push_back(File(selector, 6, 3, records, u"Urgent", u" ann@x.com, bob@x.com"));
    seeds.push_back(File(0x07, 5, 4, records, u"", u""));
    seeds.push_back(File(0x03, 4, 1, records, u"old", u"old"));
    seeds.push_back(File(0x01, 6, 1000, records, u"", u""));
    seeds.push_back(Bytes{0x07});
    return seeds;
}

void Mutate(Bytes& bytes, FuzzRandom& random)
{
    static const char* Numbers[] = {"0", "-1", "2", "1001", "1000", "65536", "2147483647", "-2147483648", "99999999999"};
    if (bytes.empty())
        return;
    switch (random.Below(6)) {
        case 0: {
            // A number after an '=' replaced.
            std::string text(bytes.begin() + 1, bytes.end());
            std::size_t at = text.find('=', random.Below(text.size() + 1));
            if (at == std::string::npos)
                at = text.find('=');
            if (at == std::string::npos)
                break;
            std::size_t end = at + 1;
            while (end < text.size() && text[end] != '\r' && text[end] != '\n')
                ++end;
            text.replace(at + 1, end - at - 1, Numbers[random.Below(std::size(Numbers))]);
            bytes.resize(1);
            bytes.insert(bytes.end(), text.begin(), text.end());
            break;
        }
        case 1:
            if (bytes.size() > 1)
                bytes[1 + random.Below(bytes.size() - 1)] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 2:
            bytes.resize(1 + random.Below(bytes.size()));
            break;
        case 3:
            bytes[0] = static_cast<std::uint8_t>(random.Next());
            break;
        case 4: {
            // A line repeated or moved.
            const std::size_t from = 1 + random.Below(bytes.size());
            const std::size_t length = std::min<std::size_t>(random.Below(1200), bytes.size() - std::min(from, bytes.size()));
            const Bytes piece(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, bytes.size())),
                              bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, bytes.size()) + length));
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(1 + random.Below(bytes.size())), piece.begin(),
                         piece.end());
            break;
        }
        default:
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(1 + random.Below(bytes.size())),
                         static_cast<std::uint8_t>("[]=;\r\n\0\xC3\xFF"[random.Below(9)]));
            break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "LAN-fax data file fuzz", Seeds(), 0x1A4FAF11u, 2000,
                            [](Bytes& input, FuzzRandom& random, const std::vector<Bytes>&) { Mutate(input, random); });
}
