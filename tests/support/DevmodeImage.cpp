#include "DevmodeImage.h"

#include "t2util/LittleEndian.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint32_t kPluginVersion = 1;
constexpr std::uint32_t kPluginDataSize = 5900;

// Writes a field when the buffer holds it: a layout may put a part where its buffer ends.
void PutU16IfRoom(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value)
{
    if (LittleEndian::Fits(bytes.size(), offset, 2))
        LittleEndian::WriteU16(bytes.data(), bytes.size(), offset, value);
}

}  // namespace

DevmodeImage::DevmodeImage(const Layout& layout) : coreOffset_(layout.dmSize)
{
    const std::size_t extra = layout.dmDriverExtra.has_value()
                                  ? *layout.dmDriverExtra
                                  : layout.coreSize + (layout.pluginBlock ? kPluginBlockSize : 0);
    bytes_.assign(layout.dmSize + extra, 0);
    PutU16IfRoom(bytes_, DevModeOffset::SpecVersion, DM_SPECVERSION);
    PutU16IfRoom(bytes_, DevModeOffset::Size, layout.dmSize);
    PutU16IfRoom(bytes_, DevModeOffset::DriverExtra, static_cast<std::uint16_t>(extra));

    const std::size_t lengthWord = layout.core == Core::PostScript ? kPostScriptLengthWord : kUnidrvLengthWord;
    if (lengthWord + 2 <= layout.coreSize) {
        PutU16IfRoom(bytes_, coreOffset_ + lengthWord,
                     layout.coreLength.value_or(static_cast<std::uint16_t>(layout.coreSize)));
    }
    if (layout.pluginBlock) {
        blockOffset_ = coreOffset_ + layout.coreSize;
        WriteEmptyPluginBlock(bytes_.data(), bytes_.size(), *blockOffset_);
    }
}

DevmodeImage::DevmodeImage(std::size_t coreSize) : DevmodeImage(Layout{.coreSize = coreSize}) {}

DevmodeImage::DevmodeImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

DevmodeImage DevmodeImage::CopyOf(const DEVMODEW* devmode, std::size_t length)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
    return DevmodeImage(std::vector<std::uint8_t>(bytes, bytes + length));
}

std::uint16_t DevmodeImage::U16(std::size_t offset) const
{
    return LittleEndian::ReadU16(bytes_.data(), bytes_.size(), offset);
}

void DevmodeImage::SetU16(std::size_t offset, std::uint16_t value)
{
    LittleEndian::WriteU16(bytes_.data(), bytes_.size(), offset, value);
}

std::uint32_t DevmodeImage::U32(std::size_t offset) const
{
    return LittleEndian::ReadU32(bytes_.data(), bytes_.size(), offset);
}

void DevmodeImage::SetU32(std::size_t offset, std::uint32_t value)
{
    LittleEndian::WriteU32(bytes_.data(), bytes_.size(), offset, value);
}

void DevmodeImage::SetText(std::size_t offset, std::size_t count, std::u16string_view text)
{
    for (std::size_t i = 0; i < count; ++i)
        SetU16(offset + 2 * i, i < text.size() ? static_cast<std::uint16_t>(text[i]) : 0);
}

void DevmodeImage::WriteEmptyPluginBlock(std::uint8_t* bytes, std::size_t length, std::size_t offset)
{
    // The header's fields that fit; a block cut by its buffer keeps what lies inside.
    const std::uint32_t header[] = {static_cast<std::uint32_t>(kPluginBlockSize), kPluginSignature, kPluginVersion,
                                    kPluginDataSize};
    for (std::size_t i = 0; i < std::size(header); ++i) {
        if (LittleEndian::Fits(length, offset + 4 * i, 4))
            LittleEndian::WriteU32(bytes, length, offset + 4 * i, header[i]);
    }
    const std::size_t end = std::min(length, offset + kPluginBlockSize);
    if (offset + 16 < end)
        std::fill(bytes + offset + 16, bytes + end, std::uint8_t{0});
}

DevmodeImage PostScriptCoreDevmode(std::size_t coreSize, std::uint16_t declaredSize)
{
    return DevmodeImage(DevmodeImage::Layout{.coreSize = coreSize, .coreLength = declaredSize});
}

DevmodeImage UnidrvCoreDevmode(std::size_t coreSize, std::uint16_t declaredSize)
{
    return DevmodeImage(
        DevmodeImage::Layout{.coreSize = coreSize, .core = DevmodeImage::Core::Unidrv, .coreLength = declaredSize});
}

DevmodeImage PluginDevmode()
{
    return DevmodeImage(DevmodeImage::Layout{.coreSize = 200, .pluginBlock = true});
}
