// Runs the page-image capture fuzz target without libFuzzer: over scripts of whole pages with
// image calls of every data source in both protocols, then over deterministic mutations of them
// (byte values, flips, cuts, insertions, splices). Usage: see FuzzDriverMain.h.
#include "FuzzDriverMain.h"

namespace {

using fuzzdriver::Bytes;

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    for (std::uint8_t protocol : {0, 1}) {
        for (std::uint8_t source = 0; source < 4; ++source) {
            // A write, a generated call of each source and geometry, a page end, markers alone.
            Bytes seed = {protocol, 0, 5, 'a', 'b', 'c', '\r', '\n', 2, 20, 12, source, source, 0, 3, 3,
                          1, 8, 2, 30, 5, 1, 1, 3, 9, 4, 0, 2, 'x', '\n', 5, 6};
            seeds.push_back(seed);
        }
    }
    return seeds;
}

void Mutate(Bytes& input, FuzzRandom& random, const std::vector<Bytes>& seeds)
{
    const std::size_t edits = 1 + random.Below(4);
    for (std::size_t e = 0; e < edits; ++e) {
        switch (random.Below(5)) {
        case 0:
            if (!input.empty())
                input[random.Below(input.size())] = static_cast<std::uint8_t>(random.Next());
            break;
        case 1:
            if (!input.empty())
                input[random.Below(input.size())] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 2:
            if (!input.empty())
                input.resize(random.Below(input.size()));
            break;
        case 3:
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(random.Below(input.size() + 1)),
                         static_cast<std::uint8_t>(random.Next()));
            break;
        default: {
            const Bytes& other = seeds[random.Below(seeds.size())];
            const std::size_t from = random.Below(other.size());
            input.insert(input.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            break;
        }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "jpeg capture fuzz", Seeds(), 0x1A6E5EEDu, 1500, Mutate);
}
