// Mutations of binary records for the deterministic drivers: bit flips, telling byte values,
// truncations, insertions and deletions, a 32-bit count or length overwritten, and splices from
// other seeds. A driver says how often each comes and which values it tells.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "t2util/LittleEndian.h"

#include "FuzzDriverMain.h"

namespace fuzzdriver {

enum class ByteMutation {
    FlipBit,    // one bit of one byte
    SetByte,    // one byte to a telling value
    Truncate,   // cut at a random length
    Insert,     // 1 to 8 random bytes put in
    Delete,     // a range of 1 to 16 bytes taken out
    SetWord,    // a 32-bit field (a count or a length) to a telling or nearby value, or the input's size
    Splice,     // a piece of another seed put in
};

struct ByteMutations {
    // Drawn evenly: a kind listed twice comes twice as often.
    std::vector<ByteMutation> kinds;
    std::vector<std::uint8_t> bytes;   // the telling byte values
    std::vector<std::uint32_t> words;  // the telling counts and lengths
};

// Applies one mutation drawn from the table to the input.
inline void MutateBytes(Bytes& bytes, FuzzRandom& random, const std::vector<Bytes>& seeds,
                        const ByteMutations& mutations)
{
    switch (mutations.kinds[random.Below(mutations.kinds.size())]) {
        case ByteMutation::FlipBit:
            if (!bytes.empty())
                bytes[random.Below(bytes.size())] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case ByteMutation::SetByte:
            if (!bytes.empty())
                bytes[random.Below(bytes.size())] = mutations.bytes[random.Below(mutations.bytes.size())];
            break;
        case ByteMutation::Truncate:
            bytes.resize(bytes.empty() ? 0 : random.Below(bytes.size()));
            break;
        case ByteMutation::Insert: {
            const std::size_t at = random.Below(bytes.size() + 1);
            const std::size_t count = 1 + random.Below(8);
            for (std::size_t i = 0; i < count; ++i)
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random.Next()));
            break;
        }
        case ByteMutation::Delete:
            if (!bytes.empty()) {
                const std::size_t at = random.Below(bytes.size());
                const std::size_t count = 1 + random.Below(std::min<std::size_t>(16, bytes.size() - at));
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
            }
            break;
        case ByteMutation::SetWord:
            if (bytes.size() >= 4) {
                const std::vector<std::uint32_t>& words = mutations.words;
                const std::size_t at = random.Below(bytes.size() - 3);
                std::uint32_t value = LittleEndian::ReadU32(bytes.data(), bytes.size(), at);
                const std::size_t pick = random.Below(words.size() + 3);
                value = pick < words.size()        ? words[pick]
                        : pick == words.size()     ? value + 1
                        : pick == words.size() + 1 ? value - 1
                                                   : static_cast<std::uint32_t>(bytes.size());
                LittleEndian::WriteU32(bytes.data(), bytes.size(), at, value);
            }
            break;
        case ByteMutation::Splice: {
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

// A driver's mutator over the table.
inline Mutator ByteMutator(ByteMutations mutations)
{
    return [mutations = std::move(mutations)](Bytes& bytes, FuzzRandom& random, const std::vector<Bytes>& seeds) {
        MutateBytes(bytes, random, seeds, mutations);
    };
}

}  // namespace fuzzdriver
