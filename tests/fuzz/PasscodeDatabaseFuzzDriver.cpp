// Runs the passcode-database fuzz target without libFuzzer: over values of a few entries, then over
// deterministic mutations of them (bit flips, byte values, truncations, insertions, deletions,
// count and length edits, splices). Usage: see FuzzDriverMain.h.
#include "passcodes/PasscodeManager.h"

#include <vector>

#include "ByteMutations.h"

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

// Count and length edits three times as often as the rest.
fuzzdriver::ByteMutations Mutations()
{
    using enum fuzzdriver::ByteMutation;
    return {{FlipBit, SetByte, Truncate, Insert, Delete, SetWord, SetWord, SetWord, Splice},
            {0, 1, 2, 4, 12, 0x7F, 0x80, 0xFF},
            {0, 1, 2, 3, 4, 11, 12, 13, 0x7F, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF}};
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "passcode database fuzz", Seeds(), 0x9A55C0DEu, 20000,
                            fuzzdriver::ByteMutator(Mutations()));
}
