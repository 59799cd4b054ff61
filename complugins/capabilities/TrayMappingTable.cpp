#include "capabilities/TrayMappingTable.h"

#include "t2util/Crc32.h"
#include "t2util/LittleEndian.h"

#include <string>

namespace {

void WriteText(ByteBuffer& block, std::size_t offset, std::size_t characters, const CXString& text)
{
    const std::size_t count = text.GetLength() < characters - 1 ? text.GetLength() : characters - 1;
    for (std::size_t i = 0; i < characters; ++i)
        LittleEndian::WriteU16(block.data(), block.size(), offset + 2 * i, i < count ? text.str()[i] : 0);
}

CXString ReadText(const ByteBuffer& block, std::size_t offset, std::size_t characters)
{
    std::u16string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const char16_t c = LittleEndian::ReadU16(block.data(), block.size(), offset + 2 * i);
        if (c == u'\0')
            break;
        text += c;
    }
    return CXString(text);
}

}  // namespace

ByteBuffer TrayMappingTable::Encode() const
{
    ByteBuffer block;
    const std::vector<std::uint8_t> zeros(kHeaderSize + kEntrySize * entries.size(), 0);
    block.append(zeros.data(), zeros.size());
    LittleEndian::WriteU32(block.data(), block.size(), 4, static_cast<std::uint32_t>(entries.size()));
    WriteText(block, 8, kNameCharacters, name);
    LittleEndian::WriteU32(block.data(), block.size(), 520, enabled ? 1 : 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = kHeaderSize + i * kEntrySize;
        LittleEndian::WriteU16(block.data(), block.size(), at, entries[i].bin);
        WriteText(block, at + 2, kTrayTextCharacters, entries[i].trayText);
        WriteText(block, at + 130, kEntryNameCharacters, entries[i].name);
    }
    LittleEndian::WriteU32(block.data(), block.size(), 0, ComputeCrc(block));
    return block;
}

std::uint32_t TrayMappingTable::ComputeCrc(const ByteBuffer& block)
{
    if (block.size() < 4)
        return 0;
    static constexpr std::uint8_t kZeros[4] = {};
    const std::uint32_t crc = Crc32::Calculate(kZeros, sizeof kZeros, kCrcSeed);
    return Crc32::Calculate(block.data() + 4, block.size() - 4, crc);
}

std::optional<TrayMappingTable> TrayMappingTable::Decode(const ByteBuffer& block)
{
    if (block.size() < kHeaderSize)
        return std::nullopt;
    const std::uint32_t count = LittleEndian::ReadU32(block.data(), block.size(), 4);
    // Checked before it is multiplied: a count the block cannot hold is damage.
    if (count != (block.size() - kHeaderSize) / kEntrySize || (block.size() - kHeaderSize) % kEntrySize != 0)
        return std::nullopt;
    TrayMappingTable table;
    table.name = ReadText(block, 8, kNameCharacters);
    table.enabled = LittleEndian::ReadU32(block.data(), block.size(), 520) == 1;
    table.entries.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kEntrySize;
        table.entries[i].bin = LittleEndian::ReadU16(block.data(), block.size(), at);
        table.entries[i].trayText = ReadText(block, at + 2, kTrayTextCharacters);
        table.entries[i].name = ReadText(block, at + 130, kEntryNameCharacters);
    }
    return table;
}
