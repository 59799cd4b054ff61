// Runs the capability-blob fuzz target without libFuzzer: over a sound blob of every family, each
// asked through a DEVMODE with and without a requested count, then over deterministic mutations of
// them (bit flips, telling words at the counts and CRCs, truncations, the selector's bits). Usage:
// see FuzzDriverMain.h.
#include "capabilities/CapabilityBlobs.h"
#include "capabilities/MSDeviceCapabilities.h"

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <vector>

#include "FuzzDriverMain.h"

namespace {

using namespace DataModelIds;
using fuzzdriver::Bytes;
using Family = MSDeviceCapabilities::Family;

constexpr std::uint8_t kSeal = 0x80;
constexpr std::uint8_t kAsk = 0x40;

template <std::size_t N>
void Name(char16_t (&field)[N], const CXString& text)
{
    CapabilityBlobs::SetText(field, text);
}

ByteBuffer BlobOf(Family family)
{
    switch (family) {
        case MSDeviceCapabilities::FAMILY_PAPER: {
            CapabilityBlobs::PaperBlob paper;
            paper.formsCrc = 0x11111111u;
            for (int i = 0; i < 3; ++i) {
                PaperDatabaseRecord record;
                record.msPaperId = static_cast<std::uint16_t>(1 + i);
                record.width = 2159 + i;
                record.length = 2794;
                record.pageSizeValue = 6430;
                record.units = VAL_DISPLAY_UNITS_INCHES;
                record.kind = i == 1 ? PAGE_SIZE_TYPE_CUSTOM : PAGE_SIZE_TYPE_STANDARD;
                Name(record.name, CXString(u"Letter"));
                paper.records.push_back(record);
            }
            return CapabilityBlobs::WritePaperBlob(paper);
        }
        case MSDeviceCapabilities::FAMILY_BINS: {
            std::vector<_tag_InputBinRec> bins(2);
            bins[0].bin = 15;
            bins[0].trayValue = VAL_TRAY_AUTO_SELECT;
            Name(bins[0].name, CXString(u"Automatic"));
            bins[1].bin = 260;
            bins[1].trayValue = VAL_TRAY_1;
            Name(bins[1].name, CXString(u"Tray 1"));
            return CapabilityBlobs::WriteBinBlob(bins);
        }
        case MSDeviceCapabilities::FAMILY_MEDIA_TYPES:
        case MSDeviceCapabilities::FAMILY_MEDIA_COLORS: {
            std::vector<MediaValueRecord> values(2);
            values[0].value = VAL_MEDIA_TYPE_PLAIN;
            Name(values[0].name, CXString(u"Plain"));
            values[1].value = 6810;
            Name(values[1].name, CXString(u"White"));
            return CapabilityBlobs::WriteMediaValueBlob(values);
        }
        case MSDeviceCapabilities::FAMILY_MEDIA_READY: {
            std::vector<MediaReadyRecord> ready(2);
            Name(ready[0].paperName, CXString(u"Letter"));
            Name(ready[0].mediaTypeName, CXString(u"Plain"));
            Name(ready[1].paperName, CXString(u"A4"));
            return CapabilityBlobs::WriteMediaReadyBlob(ready);
        }
        case MSDeviceCapabilities::FAMILY_DEPENDENT_FILES: {
            std::vector<DependentFileRecord> files(1);
            Name(files[0].name, CXString(u"renps.dll"));
            return CapabilityBlobs::WriteDependentFilesBlob(files);
        }
        case MSDeviceCapabilities::FAMILY_DEVICE_WORDS: {
            DeviceCapabilityWords words;
            words.flags = 0x1FF | DeviceCapabilityWords::TRAY_MAPPING;
            words.collate = 1;
            words.maxCopies = 999;
            words.duplex = 1;
            words.memory = 512;
            words.maxWidth = 3300;
            words.maxLength = 4800;
            return CapabilityBlobs::WriteDeviceWordsBlob(words);
        }
        case MSDeviceCapabilities::FAMILY_STAPLE:
            return CapabilityBlobs::WriteStapleBlob(1);
        case MSDeviceCapabilities::FAMILY_RESOLUTIONS: {
            CapabilityBlobs::ResolutionBlob resolutions;
            resolutions.has200By200 = true;
            for (const auto& [order, x, y] : {std::tuple{1, 1200, 1200}, std::tuple{0, 600, 600},
                                              std::tuple{2, 200, 200}, std::tuple{1, 1200, 600}}) {
                ResolutionEnumsRecord record;
                record.orderClass = order;
                record.crossFeed = x;
                record.feed = y;
                Name(record.displayText, CXString::Formatted(u"%d x %d dpi", x, y));
                resolutions.records.push_back(record);
            }
            return CapabilityBlobs::WriteResolutionBlob(resolutions);
        }
        case MSDeviceCapabilities::FAMILY_COUNT:
            break;
    }
    return ByteBuffer();
}

Bytes Input(std::uint8_t selector, std::uint8_t requested, const ByteBuffer& blob)
{
    Bytes input(2 + blob.size());
    input[0] = selector;
    input[1] = requested;
    std::copy(blob.data(), blob.data() + blob.size(), input.begin() + 2);
    return input;
}

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    for (int f = 0; f < MSDeviceCapabilities::FAMILY_COUNT; ++f) {
        const ByteBuffer blob = BlobOf(static_cast<Family>(f));
        seeds.push_back(Input(static_cast<std::uint8_t>(kAsk | f), 0xFF, blob));
        seeds.push_back(Input(static_cast<std::uint8_t>(kAsk | kSeal | f), 7, blob));
    }
    // Only the header of a list, and nothing.
    seeds.push_back(Input(kAsk | kSeal | MSDeviceCapabilities::FAMILY_BINS, 0xFF, ByteBuffer("\0\0\0\0\0\0\0\0", 8)));
    seeds.push_back(Input(0, 0, ByteBuffer()));
    return seeds;
}

// The counts and CRCs at the heads of the blobs, behind the two bytes of selector and count.
std::size_t Where(FuzzRandom& random, const Bytes& bytes)
{
    static const std::size_t Hot[] = {0, 1, 2, 4, 6, 8, 10, 12, 14, 16, 18};
    const std::size_t at = random.Below(3) == 0 ? Hot[random.Below(std::size(Hot))] : random.Below(bytes.size());
    return at < bytes.size() ? at : random.Below(bytes.size());
}

void Mutate(Bytes& bytes, FuzzRandom& random)
{
    static const std::uint32_t Words[] = {0, 1, 2, 3, 64, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x01000000u, 200};
    switch (random.Below(6)) {
        case 0:
            if (!bytes.empty())
                bytes[Where(random, bytes)] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 1:
            if (!bytes.empty())
                bytes[0] ^= static_cast<std::uint8_t>(random.Below(2) == 0 ? 0x80 : 0x40);
            break;
        case 2:
            bytes.resize(bytes.empty() ? 0 : random.Below(bytes.size()));
            break;
        case 3:
            bytes.resize(bytes.size() + 1 + random.Below(160), static_cast<std::uint8_t>(random.Next()));
            break;
        default:
            if (bytes.size() >= 4) {
                const std::size_t at = std::min(Where(random, bytes), bytes.size() - 4);
                LittleEndian::WriteU32(bytes.data(), bytes.size(), at, Words[random.Below(std::size(Words))]);
            }
            break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "capability blobs fuzz", Seeds(), 0xCA9AB1E5u, 4000,
                            [](Bytes& input, FuzzRandom& random, const std::vector<Bytes>&) { Mutate(input, random); });
}
