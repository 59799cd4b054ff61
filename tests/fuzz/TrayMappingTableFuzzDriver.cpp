// Runs the tray-mapping fuzz target without libFuzzer: over sound tables as blocks and as stored
// streams, handed to a tray handler under their own CRC and another, then over deterministic
// mutations of them. A mutation may change the block inside a stream and deflate it again, so that
// the decoder behind the inflation sees damaged blocks too. Usage: see FuzzDriverMain.h.
#include "capabilities/TrayMappingTable.h"

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/CabCompressedBuffer.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "FuzzDriverMain.h"

namespace {

using fuzzdriver::Bytes;

constexpr std::uint8_t kAsk = 0x40;
constexpr std::uint8_t kStream = 0x01;
constexpr std::uint8_t kWrongCrc = 0x02;

Bytes Input(std::uint8_t selector, const ByteBuffer& bytes)
{
    Bytes input(1 + bytes.size());
    input[0] = selector;
    std::copy(bytes.data(), bytes.data() + bytes.size(), input.begin() + 1);
    return input;
}

std::vector<Bytes> Seeds()
{
    TrayMappingTable office;
    office.name = CXString(u"Office");
    office.entries = {{1, CXString(u"TRAY_1"), CXString(u"Letterhead")},
                      {260, CXString(u"TRAY_2"), CXString(u"Plain paper, the long name of it")},
                      {15, CXString(u"TRAY_AUTO_SELECT"), CXString(u"Automatic")},
                      {9, CXString(u"NO_SUCH_TRAY"), CXString(u"Nameless")}};
    TrayMappingTable empty;
    empty.name = CXString(u"Nothing");
    TrayMappingTable disabled = office;
    disabled.enabled = false;

    std::vector<Bytes> seeds;
    for (const TrayMappingTable* table : {&office, &empty, &disabled}) {
        const ByteBuffer block = table->Encode();
        seeds.push_back(Input(kAsk, block));
        seeds.push_back(Input(kAsk | kStream, CabCompressedBuffer::CompressBuffer(block, -1)));
    }
    seeds.push_back(Input(kAsk | kWrongCrc, office.Encode()));
    seeds.push_back(Input(kAsk | kStream, CabCompressedBuffer::CompressBuffer(ByteBuffer(), 9)));
    seeds.push_back(Input(0, ByteBuffer()));
    return seeds;
}

// The count, the enabled word and the first entry's bin of a block, behind the selector byte.
std::size_t Where(FuzzRandom& random, const Bytes& bytes)
{
    static const std::size_t Hot[] = {0, 1, 5, 6, 7, 8, 521, 522, 525, 527, 527 + 128};
    const std::size_t at = random.Below(3) == 0 ? Hot[random.Below(std::size(Hot))] : random.Below(bytes.size());
    return at < bytes.size() ? at : random.Below(bytes.size());
}

void MutateBytes(Bytes& bytes, FuzzRandom& random)
{
    static const std::uint32_t Words[] = {0, 1, 2, 3, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x00010000u, 24};
    switch (random.Below(6)) {
        case 0:
            if (!bytes.empty())
                bytes[Where(random, bytes)] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 1:
            if (!bytes.empty())
                bytes[0] ^= static_cast<std::uint8_t>((1u << random.Below(3)) | (random.Below(4) == 0 ? kAsk : 0u));
            break;
        case 2:
            bytes.resize(bytes.empty() ? 0 : random.Below(bytes.size()));
            break;
        case 3:
            bytes.resize(bytes.size() + 1 + random.Below(TrayMappingTable::kEntrySize * 2),
                         static_cast<std::uint8_t>(random.Next()));
            break;
        default:
            if (bytes.size() >= 4) {
                const std::size_t at = std::min(Where(random, bytes), bytes.size() - 4);
                LittleEndian::WriteU32(bytes.data(), bytes.size(), at, Words[random.Below(std::size(Words))]);
            }
            break;
    }
}

void Mutate(Bytes& input, FuzzRandom& random)
{
    if (input.size() > 1 && (input[0] & kStream) != 0 && random.Below(2) == 0) {
        // The block inside the stream changed, and deflated again.
        ByteBuffer block;
        try {
            block = CabCompressedBuffer::UncompressBuffer(ByteBuffer(input.data() + 1, input.size() - 1));
        } catch (const ExceptionInvalidData&) {
            MutateBytes(input, random);
            return;
        }
        Bytes inner = Input(0, block);
        MutateBytes(inner, random);
        const ByteBuffer changed = inner.size() > 1 ? ByteBuffer(inner.data() + 1, inner.size() - 1) : ByteBuffer();
        const ByteBuffer again = CabCompressedBuffer::CompressBuffer(changed, -1);
        input.resize(1);
        input.insert(input.end(), again.data(), again.data() + again.size());
        return;
    }
    MutateBytes(input, random);
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "tray mapping table fuzz", Seeds(), 0x7A4A1B1Eu, 3000,
                            [](Bytes& input, FuzzRandom& random, const std::vector<Bytes>&) { Mutate(input, random); });
}
