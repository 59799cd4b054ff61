// Runs the private DEVMODE fuzz target without libFuzzer: over seed DEVMODEs and entry areas,
// then over a fixed number of deterministic mutations of them (bit flips, telling byte values,
// truncations, count and length edits). Usage: see FuzzDriverMain.h.
#include "DevmodeImage.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ByteBuffer.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/LittleEndian.h"
#include "t2util/PersistentAttributes.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "FuzzDriverMain.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPublic = 220;

using Random = FuzzRandom;

// A DEVMODE of a core layout whose block holds a few entries.
Bytes Devmode(DevmodeImage::Core core, std::uint16_t coreLength)
{
    DevmodeImage b(DevmodeImage::Layout{.coreSize = coreLength, .core = core, .pluginBlock = true});

    // One setting of each kind an escape asks for, and the document paper.
    AttributeBytesIndexedList settings;
    settings.SetIntegerValue(DataModelIds::FEAT_COPY_COUNT, 2);
    settings.SetOptionValue(DataModelIds::FEAT_JOB_TYPE, DataModelIds::VAL_JOB_TYPE_NORMAL);
    settings.SetBooleanValue(DataModelIds::FEAT_BOOKLET, true);
    AttributeBytesIndexedList media;
    media.SetPaperSizeValues(DataModelIds::FEAT_MEDIA_SIZE, Dimension(210, Dimension::Millimeter),
                             Dimension(297, Dimension::Millimeter));
    media.SetOptionValue(DataModelIds::FEAT_PAGE_SIZE, DataModelIds::VAL_PAGE_SIZE_A4);
    AttributeBytesIndexedList paper;
    paper.SetCollection(DataModelIds::FEAT_MEDIA, media);
    settings.SetCollection(DataModelIds::FEAT_DOCUMENT_PAPER, paper);
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), settings);
    XDevmode writer(b.Get(), b.Size(), false);
    writer.SetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, document.GetPersistentAttributesState());
    writer.SetProperty(OemDevmode::DMBAG_APPLICATION_NAME, ByteBuffer::createFromStringValue(u"excel.exe"));
    writer.SetProperty(OemDevmode::DMBAG_JOURNAL_OVERRIDE, ByteBuffer::createFromLongValue(1));
    writer.SetProperty(14, ByteBuffer());
    writer.WriteBack(false);
    return b.Bytes();
}

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    const Bytes ps = Devmode(DevmodeImage::Core::PostScript, 200);
    seeds.push_back(ps);
    seeds.push_back(Devmode(DevmodeImage::Core::Unidrv, 64));
    // The checksummed area alone (count and entries), and a short one, for the entry walk.
    const std::size_t area = kPublic + 200 + OemDevmode::ChecksumStart;
    seeds.emplace_back(ps.begin() + static_cast<std::ptrdiff_t>(area), ps.end());
    seeds.emplace_back(ps.begin() + static_cast<std::ptrdiff_t>(area),
                       ps.begin() + static_cast<std::ptrdiff_t>(area + 120));
    seeds.emplace_back();
    // The block alone, as the core driver hands it to the convert and merge requests: whole, and
    // saying it is shorter.
    const std::size_t block = kPublic + 200;
    seeds.emplace_back(ps.begin() + static_cast<std::ptrdiff_t>(block), ps.end());
    Bytes shortBlock = seeds.back();
    LittleEndian::WriteU32(shortBlock.data(), shortBlock.size(), OemDevmode::SizeOffset, 300);
    seeds.push_back(shortBlock);
    // The first printer form (after the 118 built-in ones) asked for by Excel, for the paper
    // fix-up's application rule; and Tabloid with width and length swapped.
    Bytes excel = ps;
    LittleEndian::WriteU16(excel.data(), excel.size(), DevModeOffset::PaperSize, 119);
    seeds.push_back(excel);
    Bytes tabloid = ps;
    LittleEndian::WriteU16(tabloid.data(), tabloid.size(), DevModeOffset::PaperSize, 3);
    LittleEndian::WriteU16(tabloid.data(), tabloid.size(), DevModeOffset::PaperWidth, 4318);
    LittleEndian::WriteU16(tabloid.data(), tabloid.size(), DevModeOffset::PaperLength, 2794);
    seeds.push_back(tabloid);
    return seeds;
}

// Mutations land near the interesting fields: the public sizes, the core words, the block's
// header, count and first entries.
std::size_t Where(Random& random, const Bytes& bytes)
{
    static const std::size_t Hot[] = {DevModeOffset::Size,
                                      DevModeOffset::DriverExtra,
                                      kPublic + 8,
                                      kPublic + 114,
                                      kPublic + 64,
                                      kPublic + 200,
                                      kPublic + 264,
                                      0,
                                      2,
                                      4,
                                      6,
                                      8};
    const std::size_t at = random.Below(3) == 0 ? Hot[random.Below(std::size(Hot))] : random.Below(bytes.size());
    return at < bytes.size() ? at : random.Below(bytes.size());
}

void Mutate(Bytes& bytes, Random& random)
{
    static const std::uint16_t Words[] = {0,    1,    4,    11,   116,  117,    219,   220,
                                          5894, 5895, 5955, 5956, 6156, 0x7FFF, 0xFFFF};
    switch (random.Below(6)) {
        case 0:
            if (!bytes.empty())
                bytes[Where(random, bytes)] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 1:
            if (!bytes.empty())
                bytes[Where(random, bytes)] = static_cast<std::uint8_t>(random.Next());
            break;
        case 2:
            bytes.resize(bytes.empty() ? 0 : random.Below(bytes.size()));
            break;
        case 3:
            bytes.resize(bytes.size() + 1 + random.Below(16), 0);
            break;
        default:
            if (bytes.size() >= 2) {
                const std::size_t at = std::min(Where(random, bytes), bytes.size() - 2);
                const std::uint16_t word = Words[random.Below(std::size(Words))];
                LittleEndian::WriteU16(bytes.data(), bytes.size(), at, word);
            }
            break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "private DEVMODE fuzz", Seeds(), 0xD3A0DE5Eu, 5000,
                            [](Bytes& input, Random& random, const std::vector<Bytes>&) { Mutate(input, random); });
}
