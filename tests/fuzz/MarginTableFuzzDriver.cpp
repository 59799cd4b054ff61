// Runs the margin-table fuzz target without libFuzzer: over sound ini files, then over
// deterministic mutations of them (bytes changed, inserted and removed, lines cut, separators and
// number characters put in). Usage: see FuzzDriverMain.h.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzDriverMain.h"

namespace {

using fuzzdriver::Bytes;

std::vector<Bytes> Seeds()
{
    return {
        fuzzdriver::ToBytes("[Product]\r\nUniqueId=PM82\r\n\r\n[PostScript]\r\n612 x 792 = 12 12 600 780\r\n"
                            "595 x 842 = 12 12 583 830\r\n499 x 709 = 10 10 489 699\r\n\r\n[PCL5]\r\n"
                            "{215900 x 279400} = {206728 x 270228} 4586 4586 {206728 x 270228} 4586 4586\r\n"),
        fuzzdriver::ToBytes("[PostScript]\n612 x 792 = 12.5 12 600 780e0\n1e308 x 1e308 = -1e308 0 1e308 1\n"),
        fuzzdriver::ToBytes("[postscript]\r\n; comment\r\n\r\n612 x 792 = 12 12 600\r\n[PCL5]\r\n1 2 3 4 5 6 7 8 9\r\n"),
        fuzzdriver::ToBytes(""),
    };
}

void Mutate(Bytes& input, FuzzRandom& random)
{
    static const char Pieces[] = "0123456789.-+eEx={} \t\r\n[]";
    switch (random.Below(5)) {
        case 0:
            if (!input.empty())
                input[random.Below(input.size())] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 1:
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(random.Below(input.size() + 1)),
                         static_cast<std::uint8_t>(Pieces[random.Below(sizeof Pieces - 1)]));
            break;
        case 2:
            if (!input.empty())
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(random.Below(input.size())));
            break;
        case 3:
            input.resize(random.Below(input.size() + 1));
            break;
        default:
            if (!input.empty())
                input[random.Below(input.size())] = static_cast<std::uint8_t>(random.Below(256));
            break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "margin table fuzz", Seeds(), 0x3A61E5u, 4000,
                            [](Bytes& input, FuzzRandom& random, const std::vector<Bytes>&) {
                                const std::size_t rounds = 1 + random.Below(4);
                                for (std::size_t i = 0; i < rounds; ++i)
                                    Mutate(input, random);
                            });
}
