// Fuzz target for the reader of the user's "PasscodeDatabase" value, which anyone who can write the
// user's registry can change. Hostile input may only ever end in ExceptionInvalidData; what reads
// must write back to a value that reads to the same entries.
#include "passcodes/PasscodeManager.h"
#include "t2util/TalvoException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteBuffer value(data, size);
    std::vector<PasscodeRecord> entries;
    try {
        entries = PasscodeManager::ParsePasscodeDatabase(value);
    } catch (const ExceptionInvalidData&) {
        return 0;
    }
    // Every entry takes at least twelve bytes, so the count read can never outgrow the value.
    if (entries.size() > size / 12) {
        std::fprintf(stderr, "passcode database fuzz: more entries than the value holds\n");
        std::abort();
    }
    if (!(PasscodeManager::ParsePasscodeDatabase(PasscodeManager::FormatPasscodeDatabase(entries)) == entries)) {
        std::fprintf(stderr, "passcode database fuzz: written entries read back otherwise\n");
        std::abort();
    }
    return 0;
}
