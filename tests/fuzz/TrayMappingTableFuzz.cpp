// Fuzz target for the stored tray-mapping table: printer data "TrayMappings" (a zlib stream of the
// table's block) and its CRC in "TrayMappingCRC", which anyone with the printer's rights may write.
// The input is a selector byte and the bytes:
// - the bytes as a block: decoded; a table that decodes encodes to its header and counted entries
//   with its CRC filled in, and decodes and encodes again to the same bytes;
// - the bytes as the stored stream: inflated (a damaged stream ends only in ExceptionInvalidData),
//   and the block it gives decoded as above;
// - with selector bit 0x40, stored in the printer's data (as they are with bit 0x01, else deflated
//   first; with bit 0x02 under a CRC that does not match, else under the block's own) and read by a
//   tray handler, whose every question is asked of each bin it maps. A table it takes is saved and
//   read by another handler, which must map the same bins to the same trays under the same names.
// Contract: never a crash, nothing read or written outside the buffers, no exception out of the
// decoder or the handler; a handler takes a table only when the block is sound and its CRC matches.
#include "capabilities/CapabilityRecords.h"
#include "capabilities/TrayHandler.h"
#include "capabilities/TrayMappingTable.h"

#include "FuzzPrinter.h"

#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CabCompressedBuffer.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/Printer.h"
#include "t2util/ProductStringLoader.h"
#include "t2util/TalvoException.h"
#include "t2util/ValueId.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace DataModelIds;

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "tray mapping table fuzz: %s\n", what);
    std::abort();
}

// A block decoded; what decodes encodes soundly and stays the same through another round.
std::optional<TrayMappingTable> CheckBlock(const ByteBuffer& block)
{
    const std::optional<TrayMappingTable> table = TrayMappingTable::Decode(block);
    if (!table)
        return std::nullopt;
    if (block.size() != TrayMappingTable::kHeaderSize + table->entries.size() * TrayMappingTable::kEntrySize)
        Broken("a block of another size than its header and counted entries decoded");
    const ByteBuffer encoded = table->Encode();
    if (encoded.size() != block.size())
        Broken("a decoded table encodes to another size");
    if (LittleEndian::ReadU32(encoded.data(), encoded.size(), 0) != TrayMappingTable::ComputeCrc(encoded))
        Broken("an encoded table does not carry its own CRC");
    const std::optional<TrayMappingTable> again = TrayMappingTable::Decode(encoded);
    if (!again || again->Encode() != encoded)
        Broken("an encoded table does not decode to itself");
    return table;
}

// The printer whose data holds the table, in a state folder of the run's own, made once.
HANDLE FuzzPrinter()
{
    static const HANDLE printer = [] {
        const HANDLE opened = fuzzprinter::InstallFuzzPrinter("renps-fuzz-traymappings");
        if (opened == nullptr)
            Broken("the fuzz printer does not open");
        return opened;
    }();
    return printer;
}

void Store(const ByteBuffer& value, std::uint32_t crc)
{
    Printer printer(FuzzPrinter());
    printer.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        CXString(TrayHandler::kTableValue), REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
    std::uint8_t bytes[4];
    LittleEndian::WriteU32(bytes, sizeof bytes, 0, crc);
    printer.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        CXString(TrayHandler::kCrcValue), REG_DWORD, bytes, sizeof bytes);
}

bool SameMappings(const std::vector<_tag_InputBinRec>& a, const std::vector<_tag_InputBinRec>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].bin != b[i].bin || a[i].trayValue != b[i].trayValue ||
            std::memcmp(a[i].name, b[i].name, sizeof a[i].name) != 0)
            return false;
    }
    return true;
}

void AskTheHandler(const ByteBuffer& value, std::uint32_t crc, const std::optional<TrayMappingTable>& sound)
{
    Store(value, crc);
    static ProductStringLoader strings({}, {{VAL_TRAY_AUTO_SELECT, CXString(u"Automatic")}});
    TrayHandler handler(&strings, nullptr, FuzzPrinter(), nullptr);
    const bool enabled = handler.IsTrayMappingEnabled();
    std::vector<_tag_InputBinRec> trays;
    handler.GetMappedTrays(trays);
    if (!sound && (enabled || !trays.empty() || handler.GetTableCrc() != 0))
        Broken("a damaged table or one under another CRC was taken");
    if (sound && trays.size() != sound->entries.size())
        Broken("a table taken maps another number of bins than it holds");
    handler.GetTrayMappingName();
    for (const _tag_InputBinRec& tray : trays) {
        handler.GetTrayMappingDescription(tray.bin);
        handler.GetTrayValueId(tray.bin);
        handler.GetTrayEnum(tray.bin);
        handler.GetMsTrayName(tray.bin);
        handler.IsMsTrayIdMapped(tray.bin);
        const ValueId value(tray.trayValue);
        handler.GetMsTrayId(value, false);
        handler.GetTrayName(value, false);
        handler.IsTrayValueMapped(value);
    }
    if (trays.empty())
        return;

    // Saved and read again: the same mappings under the same name.
    const CXString name = handler.GetTrayMappingName();
    if (!handler.SaveTrayMappings(name))
        Broken("the printer's table was not saved");
    TrayHandler reader(&strings, nullptr, FuzzPrinter(), nullptr);
    std::vector<_tag_InputBinRec> back;
    reader.GetMappedTrays(back);
    if (!SameMappings(trays, back) || reader.GetTrayMappingName() != name)
        Broken("a saved table reads back other mappings");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    const ByteBuffer bytes(data + 1, size - 1);
    try {
        const std::optional<TrayMappingTable> asBlock = CheckBlock(bytes);

        std::optional<ByteBuffer> inflated;
        try {
            inflated = CabCompressedBuffer::UncompressBuffer(bytes);
        } catch (const ExceptionInvalidData&) {
            // A damaged stream: the handler counts it as no table.
        }
        const std::optional<TrayMappingTable> asStream = inflated ? CheckBlock(*inflated) : std::nullopt;

        if ((selector & 0x40) == 0)
            return 0;
        const bool stored = (selector & 0x01) != 0;
        const ByteBuffer block = stored ? inflated.value_or(ByteBuffer()) : bytes;
        const ByteBuffer value = stored ? bytes : CabCompressedBuffer::CompressBuffer(bytes, -1);
        const std::optional<TrayMappingTable>& table = stored ? asStream : asBlock;
        const bool wrongCrc = (selector & 0x02) != 0;
        const std::uint32_t crc = TrayMappingTable::ComputeCrc(block) ^ (wrongCrc ? 0x5A5A5A5Au : 0u);
        const bool taken = table && table->enabled && !wrongCrc && (stored ? inflated.has_value() : true);
        AskTheHandler(value, crc, taken ? table : std::nullopt);
    } catch (const std::exception& caught) {
        std::fprintf(stderr, "tray mapping table fuzz: %s\n", caught.what());
        Broken("a table ended in an exception");
    }
    return 0;
}
