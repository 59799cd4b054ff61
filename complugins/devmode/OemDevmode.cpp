#include "devmode/OemDevmode.h"

#include "t2util/Crc32.h"
#include "t2util/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const std::uint8_t* Bytes(const void* p)
{
    return static_cast<const std::uint8_t*>(p);
}
std::uint8_t* Bytes(void* p)
{
    return static_cast<std::uint8_t*>(p);
}

// dmSize and dmDriverExtra when the header fields lie inside the buffer.
bool ReadSizes(const DEVMODEW* devmode, std::size_t length, std::size_t& size, std::size_t& driverExtra)
{
    if (devmode == nullptr || !LittleEndian::Fits(length, DevModeOffset::DriverExtra, 2))
        return false;
    size = LittleEndian::ReadU16(Bytes(devmode), length, DevModeOffset::Size);
    driverExtra = LittleEndian::ReadU16(Bytes(devmode), length, DevModeOffset::DriverExtra);
    return true;
}

}  // namespace

bool OemDevmode::HasValidHeader(const void* block, std::size_t length)
{
    if (block == nullptr || length < Size)
        return false;
    return LittleEndian::ReadU32(Bytes(block), length, SizeOffset) == Size &&
           LittleEndian::ReadU32(Bytes(block), length, SignatureOffset) == Signature;
}

bool OemDevmode::IsEmptyBag(const void* block, std::size_t length)
{
    return HasValidHeader(block, length) && LittleEndian::ReadU32(Bytes(block), length, ChecksumOffset) == 0 &&
           LittleEndian::ReadU16(Bytes(block), length, CountOffset) == 0;
}

std::uint32_t OemDevmode::GetStoredChecksum(const void* block, std::size_t length)
{
    if (block == nullptr || length < Size)
        return 0;
    return LittleEndian::ReadU32(Bytes(block), length, ChecksumOffset);
}

std::uint32_t OemDevmode::ComputeChecksum(const void* block, std::size_t length)
{
    if (block == nullptr || length < Size)
        return 0;
    return Crc32::Calculate(Bytes(block) + ChecksumStart, ChecksumLength);
}

bool StampOemDevmodeHeader(void* block, std::size_t length)
{
    if (block == nullptr || length < OemDevmode::Size)
        return false;
    std::uint8_t* bytes = Bytes(block);
    LittleEndian::WriteU32(bytes, length, OemDevmode::SizeOffset, OemDevmode::Size);
    LittleEndian::WriteU32(bytes, length, OemDevmode::SignatureOffset, OemDevmode::Signature);
    LittleEndian::WriteU32(bytes, length, OemDevmode::VersionOffset, OemDevmode::Version);
    LittleEndian::WriteU32(bytes, length, OemDevmode::DataSizeOffset, OemDevmode::DataSize);
    return true;
}

bool ConvertOemDevmode(const void* source, std::size_t sourceLength, void* destination, std::size_t destinationLength)
{
    if (source == nullptr || destination == nullptr || destinationLength < OemDevmode::Size)
        return false;
    // The signature decides, not the destination's contents: for a convert the destination is
    // fresh memory.
    const bool ours =
        LittleEndian::Fits(sourceLength, OemDevmode::SignatureOffset, 4) &&
        LittleEndian::ReadU32(Bytes(source), sourceLength, OemDevmode::SignatureOffset) == OemDevmode::Signature;
    if (ours) {
        const std::size_t declared = LittleEndian::ReadU32(Bytes(source), sourceLength, OemDevmode::SizeOffset);
        const std::size_t count = std::min({declared, static_cast<std::size_t>(OemDevmode::Size), sourceLength});
        // Through a copy, so that a source overlapping the destination (or the same block) is
        // read before the destination is cleared.
        std::array<std::uint8_t, OemDevmode::Size> copy{};
        std::memcpy(copy.data(), source, count);
        std::memset(destination, 0, OemDevmode::Size);
        std::memcpy(destination, copy.data(), count);
    } else {
        std::memset(destination, 0, OemDevmode::Size);
    }
    return StampOemDevmodeHeader(destination, destinationLength);
}

bool IsDevmodeSizeValid(const DEVMODEW* devmode, std::size_t length)
{
    std::size_t size = 0;
    std::size_t driverExtra = 0;
    if (!ReadSizes(devmode, length, size, driverExtra))
        return false;
    return size >= DevModeOffset::End && size <= length && driverExtra <= length - size;
}

std::size_t GetDevmodeTotalSize(const DEVMODEW* devmode, std::size_t length)
{
    std::size_t size = 0;
    std::size_t driverExtra = 0;
    if (!ReadSizes(devmode, length, size, driverExtra) || size == 0)
        return 0;
    if (size > length || driverExtra > length - size)
        return 0;
    return size + driverExtra;
}

std::size_t GetDeclaredDevmodeSize(const DEVMODEW* devmode)
{
    if (devmode == nullptr || devmode->dmSize == 0)
        return 0;
    return static_cast<std::size_t>(devmode->dmSize) + devmode->dmDriverExtra;
}

bool TerminateDevmodeStrings(DEVMODEW* devmode, std::size_t length)
{
    if (!IsDevmodeSizeValid(devmode, length))
        return false;
    std::uint8_t* bytes = Bytes(devmode);
    LittleEndian::WriteU16(bytes, length, DevModeOffset::DeviceName + 2 * (CCHDEVICENAME - 1), 0);
    LittleEndian::WriteU16(bytes, length, DevModeOffset::FormName + 2 * (CCHFORMNAME - 1), 0);
    return true;
}
