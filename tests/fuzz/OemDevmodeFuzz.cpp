// Fuzz target for the private DEVMODE block. The input is used twice: as a whole DEVMODE buffer
// of exactly its size (finding the block, sizes that lie, a checksum that fails), and as the
// checksummed area of a block placed in a sound DEVMODE with its checksum made to match, so that
// the entry walk sees hostile counts and lengths. Nothing may be read or written outside the
// buffers, and a bag that parses must write and parse again to the same entries.
#include "DevmodeImage.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "t2util/CXString.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "private DEVMODE fuzz: %s\n", what);
    std::abort();
}

bool SameEntries(const XDevmode::PropertyBag& a, const XDevmode::PropertyBag& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first && *x.second == *y.second; });
}

// Every read a hook makes; settings that do not decode must read as absent, never throw.
void ReadAll(XDevmode& reader)
{
    reader.ParsePropertyBag();
    reader.GetIntegerValueFromAttributeBytes(AttributeBytesFeatureId(DataModelIds::FEAT_COPY_COUNT));
    CXString text;
    reader.GetPropertyString(OemDevmode::DMBAG_APPLICATION_NAME, text);
    std::int32_t value = 0;
    reader.GetPropertyLong(OemDevmode::DMBAG_JOURNAL_OVERRIDE, value);
}

// A bag that parses writes into a fresh block and parses again to the same entries.
void CheckRoundTrip(XDevmode& reader)
{
    const XDevmode::PropertyBag bag = reader.GetPropertyBag();
    DevmodeImage target = PluginDevmode();
    XDevmode writer(target.Get(), target.Size(), false);
    for (const auto& [id, value] : bag)
        writer.SetProperty(id, *value);
    if (!writer.WriteBack(false)) {
        // Entry 1 brings its hash along as entry 23, which may not fit beside a full block.
        if (bag.count(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES) != 0)
            return;
        Broken("a parsed bag does not fit when written again");
    }
    XDevmode again(target.Get(), target.Size(), false);
    if (!again.ParsePropertyBag())
        Broken("a written bag does not parse");
    const XDevmode::PropertyBag reread = again.GetPropertyBag();
    // Writing entry 1 adds its hash as entry 23; compare what was there.
    for (const auto& [id, value] : bag) {
        const auto found = reread.find(id);
        if (found == reread.end() || !(*found->second == *value)) {
            if (id != OemDevmode::DMBAG_DOCPROP_HASH || bag.count(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES) == 0)
                Broken("an entry changed on its way through the writer");
        }
    }
    if (bag.count(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES) == 0 && !SameEntries(bag, reread))
        Broken("a bag written and parsed again has other entries");
}

void AsWholeDevmode(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    DevmodeImage devmode(Bytes(data, data + size));
    const std::uint8_t* block = XDevmode::GetOemDevmodeFromDevmode(devmode.Get(), devmode.Size());
    if (block != nullptr) {
        const auto start = reinterpret_cast<std::uintptr_t>(devmode.Data());
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        if (at < start || at - start > devmode.Size() || devmode.Size() - (at - start) < OemDevmode::Size)
            Broken("a block was found outside its DEVMODE");
    }
    XDevmode reader(devmode.Get(), devmode.Size(), false);
    ReadAll(reader);
}

void AsChecksummedArea(const std::uint8_t* data, std::size_t size, bool caches)
{
    DevmodeImage devmode = PluginDevmode();
    std::uint8_t* block = devmode.PluginBlock();
    std::copy_n(data, std::min(size, OemDevmode::ChecksumLength), block + OemDevmode::ChecksumStart);
    LittleEndian::WriteU32(block, OemDevmode::Size, OemDevmode::ChecksumOffset,
                           OemDevmode::ComputeChecksum(block, OemDevmode::Size));
    XDevmode reader(devmode.Get(), devmode.Size(), caches);
    const bool parsed = reader.ParsePropertyBag();
    ReadAll(reader);
    if (parsed)
        CheckRoundTrip(reader);
    else if (!reader.GetPropertyBag().empty())
        Broken("a rejected bag left entries behind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        AsWholeDevmode(data, size);
        AsChecksummedArea(data, size, size % 2 == 0);
    } catch (const TalvoException&) {
        Broken("hostile bytes ended in an exception, where they must read as absent settings");
    }
    return 0;
}
