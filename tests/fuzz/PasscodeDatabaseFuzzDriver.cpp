// Runs the passcode-database fuzz target without libFuzzer: over values of a few entries, then over
// deterministic mutations of them (bit flips, byte values, truncations, insertions, deletions,
// count and length edits, splices). Usage: see FuzzDriverMain.h.
#include "passcodes/PasscodeManager.h"
#include "t2util/LittleEndian.h"

#include <algorithm>
#include <iterator>

#include "FuzzDriverMain.h"

namespace {

using fuzzdriver::Bytes;

Bytes ToBytes(const ByteBuffer& buffer)
{
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

std::vector<Bytes> Seeds()
{
    // Stand-ins for encrypted passcodes: the reader never decrypts.
    const ByteBuffer sealed("TDE1\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 16);
    std::vector<Bytes> seeds;
    seeds.push_back(ToBytes(PasscodeManager::FormatPasscodeDatabase({})));
    seeds.push_back(ToBytes(PasscodeManager::FormatPasscodeDatabase({{0, u"", sealed}})));
    seeds.push_back(ToBytes(PasscodeManager::FormatPasscodeDatabase({{0, u"Passcode 0", sealed},
                                                                     {1, u"Desk \u00e9", ByteBuffer()},
                                                                     {-1, u"x", ByteBuffer("\0", 1)},
                                                                     {2147483647, u"", sealed}})));
    seeds.push_back({});
    return seeds;
}

void Mutate(Bytes& bytes, FuzzRandom& random, const std::vector<Bytes>& seeds)
{
    static const std::uint32_t Lengths[] = {0, 1, 2, 3, 4, 11, 12, 13, 0x7F, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
    switch (random.Below(9)) {
        case 0:  // flip one bit
            if (!bytes.empty())
                bytes[random.Below(bytes.size())] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 1: {  // set one byte to a telling value
            static const std::uint8_t Values[] = {0, 1, 2, 4, 12, 0x7F, 0x80, 0xFF};
            if (!bytes.empty())
                bytes[random.Below(bytes.size())] = Values[random.Below(std::size(Values))];
            break;
        }
        case 2:  // truncate
            bytes.resize(bytes.empty() ? 0 : random.Below(bytes.size()));
            break;
        case 3: {  // insert random bytes
            const std::size_t at = random.Below(bytes.size() + 1);
            const std::size_t count = 1 + random.Below(8);
            for (std::size_t i = 0; i < count; ++i)
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random.Next()));
            break;
        }
        case 4: {  // delete a range
            if (!bytes.empty()) {
                const std::size_t at = random.Below(bytes.size());
                const std::size_t count = 1 + random.Below(std::min<std::size_t>(16, bytes.size() - at));
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
            }
            break;
        }
        case 5:  // overwrite a count or a length
        case 6:
        case 7: {
            if (bytes.size() >= 4) {
                const std::size_t at = random.Below(bytes.size() - 3);
                std::uint32_t value = LittleEndian::ReadU32(bytes.data(), bytes.size(), at);
                const std::size_t pick = random.Below(std::size(Lengths) + 3);
                value = pick < std::size(Lengths)        ? Lengths[pick]
                        : pick == std::size(Lengths)     ? value + 1
                        : pick == std::size(Lengths) + 1 ? value - 1
                                                         : static_cast<std::uint32_t>(bytes.size());
                LittleEndian::WriteU32(bytes.data(), bytes.size(), at, value);
            }
            break;
        }
        default: {  // splice in a piece of another seed
            const Bytes& other = seeds[random.Below(seeds.size())];
            if (!other.empty()) {
                const std::size_t from = random.Below(other.size());
                const std::size_t count = 1 + random.Below(other.size() - from);
                const std::size_t at = random.Below(bytes.size() + 1);
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             other.begin() + static_cast<std::ptrdiff_t>(from),
                             other.begin() + static_cast<std::ptrdiff_t>(from + count));
            }
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "passcode database fuzz", Seeds(), 0x9A55C0DEu, 20000, Mutate);
}
