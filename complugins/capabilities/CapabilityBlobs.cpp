#include "capabilities/CapabilityBlobs.h"

#include "t2util/Crc32.h"
#include "t2util/LittleEndian.h"

#include <functional>

namespace {

using LittleEndian::ReadI32;
using LittleEndian::ReadU16;
using LittleEndian::ReadU32;
using LittleEndian::WriteU16;
using LittleEndian::WriteU32;

template <std::size_t N>
void WriteText(std::uint8_t* data, std::size_t length, std::size_t offset, const char16_t (&field)[N])
{
    // The field as it is up to its zero, zeros after: equal records give equal bytes.
    bool ended = false;
    for (std::size_t i = 0; i < N; ++i) {
        ended = ended || field[i] == u'\0';
        WriteU16(data, length, offset + 2 * i, ended ? 0 : field[i]);
    }
}

template <std::size_t N>
void ReadText(const std::uint8_t* data, std::size_t length, std::size_t offset, char16_t (&field)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        field[i] = static_cast<char16_t>(ReadU16(data, length, offset + 2 * i));
    // A field without its zero is cut to hold one, so that nothing reads past it.
    field[N - 1] = u'\0';
}

void WriteI32(std::uint8_t* data, std::size_t length, std::size_t offset, std::int32_t value)
{
    WriteU32(data, length, offset, static_cast<std::uint32_t>(value));
}

// Fills in the CRC of a blob whose CRC field is still zero.
void Seal(ByteBuffer& blob, std::size_t crcOffset)
{
    const std::uint32_t crc = CapabilityBlobs::ComputeCrc(blob, crcOffset, CapabilityBlobs::kBlobCrcSeed);
    WriteU32(blob.data(), blob.size(), crcOffset, crc);
}

bool CrcMatches(const ByteBuffer& blob, std::size_t crcOffset)
{
    return CapabilityBlobs::GetStoredCrc(blob, crcOffset) ==
           CapabilityBlobs::ComputeCrc(blob, crcOffset, CapabilityBlobs::kBlobCrcSeed);
}

// The number of records a list blob holds when its header fits and its counted records lie inside
// it; nullopt otherwise. The count is checked against the room before it is multiplied.
std::optional<std::size_t> CountedRecords(const ByteBuffer& bytes, std::size_t header, std::size_t countOffset,
                                          std::size_t recordSize)
{
    if (bytes.size() < header)
        return std::nullopt;
    const std::uint32_t count = ReadU32(bytes.data(), bytes.size(), countOffset);
    if (count > (bytes.size() - header) / recordSize)
        return std::nullopt;
    return count;
}

template <typename Record>
ByteBuffer WriteList(const std::vector<Record>& records, std::size_t header, std::size_t recordSize,
                     const std::function<void(std::uint8_t*, std::size_t, std::size_t, const Record&)>& write)
{
    ByteBuffer blob;
    const std::vector<std::uint8_t> zeros(header + recordSize * records.size(), 0);
    blob.append(zeros.data(), zeros.size());
    WriteU32(blob.data(), blob.size(), 4, static_cast<std::uint32_t>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i)
        write(blob.data(), blob.size(), header + i * recordSize, records[i]);
    return blob;
}

// A list blob of the common header, sealed: what ReadList reads.
template <typename Record>
ByteBuffer WriteListBlob(const std::vector<Record>& records, std::size_t recordSize,
                         const std::function<void(std::uint8_t*, std::size_t, std::size_t, const Record&)>& write)
{
    ByteBuffer blob = WriteList<Record>(records, CapabilityBlobs::kListHeaderSize, recordSize, write);
    Seal(blob, CapabilityBlobs::kCrcOffset);
    return blob;
}

template <typename Record>
std::optional<std::vector<Record>> ReadList(
    const ByteBuffer& bytes, std::size_t recordSize,
    const std::function<void(const std::uint8_t*, std::size_t, std::size_t, Record&)>& read)
{
    const std::optional<std::size_t> count = CountedRecords(bytes, CapabilityBlobs::kListHeaderSize, 4, recordSize);
    if (!count || !CrcMatches(bytes, CapabilityBlobs::kCrcOffset))
        return std::nullopt;
    std::vector<Record> records(*count);
    for (std::size_t i = 0; i < *count; ++i)
        read(bytes.data(), bytes.size(), CapabilityBlobs::kListHeaderSize + i * recordSize, records[i]);
    return records;
}

void WriteBin(std::uint8_t* data, std::size_t length, std::size_t offset, const _tag_InputBinRec& record)
{
    WriteU16(data, length, offset, record.bin);
    WriteU16(data, length, offset + 2, 0);
    WriteI32(data, length, offset + 4, record.trayValue);
    WriteText(data, length, offset + 8, record.name);
}

void ReadBin(const std::uint8_t* data, std::size_t length, std::size_t offset, _tag_InputBinRec& record)
{
    record.bin = ReadU16(data, length, offset);
    record.trayValue = ReadI32(data, length, offset + 4);
    ReadText(data, length, offset + 8, record.name);
}

void WriteMediaValue(std::uint8_t* data, std::size_t length, std::size_t offset, const MediaValueRecord& record)
{
    WriteI32(data, length, offset, record.value);
    WriteText(data, length, offset + 4, record.name);
}

void ReadMediaValue(const std::uint8_t* data, std::size_t length, std::size_t offset, MediaValueRecord& record)
{
    record.value = ReadI32(data, length, offset);
    ReadText(data, length, offset + 4, record.name);
}

void WriteMediaReady(std::uint8_t* data, std::size_t length, std::size_t offset, const MediaReadyRecord& record)
{
    WriteText(data, length, offset, record.paperName);
    WriteText(data, length, offset + 128, record.mediaTypeName);
}

void ReadMediaReady(const std::uint8_t* data, std::size_t length, std::size_t offset, MediaReadyRecord& record)
{
    ReadText(data, length, offset, record.paperName);
    ReadText(data, length, offset + 128, record.mediaTypeName);
}

void WriteDependentFile(std::uint8_t* data, std::size_t length, std::size_t offset, const DependentFileRecord& record)
{
    WriteText(data, length, offset, record.name);
}

void ReadDependentFile(const std::uint8_t* data, std::size_t length, std::size_t offset, DependentFileRecord& record)
{
    ReadText(data, length, offset, record.name);
}

void ReadPaperRecord(const std::uint8_t* data, std::size_t length, std::size_t offset, PaperDatabaseRecord& record)
{
    record.msPaperId = ReadU16(data, length, offset);
    record.formNumber = ReadU16(data, length, offset + 2);
    record.width = ReadI32(data, length, offset + 4);
    record.length = ReadI32(data, length, offset + 8);
    record.pageSizeValue = ReadI32(data, length, offset + 12);
    record.units = ReadI32(data, length, offset + 16);
    record.kind = ReadI32(data, length, offset + 20);
    ReadText(data, length, offset + 24, record.name);
}

void ReadResolutionRecord(const std::uint8_t* data, std::size_t length, std::size_t offset,
                          ResolutionEnumsRecord& record)
{
    record.orderClass = ReadI32(data, length, offset);
    record.crossFeed = ReadI32(data, length, offset + 4);
    record.feed = ReadI32(data, length, offset + 8);
    ReadText(data, length, offset + 12, record.displayText);
}

}  // namespace

void CapabilityBlobs::WritePaperRecord(std::uint8_t* data, std::size_t length, std::size_t offset,
                                       const PaperDatabaseRecord& record)
{
    WriteU16(data, length, offset, record.msPaperId);
    WriteU16(data, length, offset + 2, record.formNumber);
    WriteI32(data, length, offset + 4, record.width);
    WriteI32(data, length, offset + 8, record.length);
    WriteI32(data, length, offset + 12, record.pageSizeValue);
    WriteI32(data, length, offset + 16, record.units);
    WriteI32(data, length, offset + 20, record.kind);
    WriteText(data, length, offset + 24, record.name);
}

void CapabilityBlobs::WriteResolutionRecord(std::uint8_t* data, std::size_t length, std::size_t offset,
                                            const ResolutionEnumsRecord& record)
{
    WriteI32(data, length, offset, record.orderClass);
    WriteI32(data, length, offset + 4, record.crossFeed);
    WriteI32(data, length, offset + 8, record.feed);
    WriteText(data, length, offset + 12, record.displayText);
}

std::uint32_t CapabilityBlobs::GetStoredCrc(const ByteBuffer& blob, std::size_t crcOffset)
{
    if (!LittleEndian::Fits(blob.size(), crcOffset, 4))
        return 0;
    return ReadU32(blob.data(), blob.size(), crcOffset);
}

std::uint32_t CapabilityBlobs::ComputeCrc(const ByteBuffer& blob, std::size_t crcOffset, std::uint32_t seed)
{
    if (!LittleEndian::Fits(blob.size(), crcOffset, 4))
        return Crc32::Calculate(blob, seed);
    // In three pieces, the field as four zero bytes: the same as over a copy with the field zeroed.
    static constexpr std::uint8_t kZeros[4] = {};
    std::uint32_t crc = Crc32::Calculate(blob.data(), crcOffset, seed);
    crc = Crc32::Calculate(kZeros, sizeof kZeros, crc);
    return Crc32::Calculate(blob.data() + crcOffset + 4, blob.size() - crcOffset - 4, crc);
}

ByteBuffer CapabilityBlobs::Wrap(const ByteBuffer& blob, std::uint32_t seed)
{
    std::uint8_t crc[4];
    WriteU32(crc, sizeof crc, 0, Crc32::Calculate(blob, seed));
    ByteBuffer wrapped(crc, sizeof crc);
    wrapped.append(blob);
    return wrapped;
}

std::optional<ByteBuffer> CapabilityBlobs::Unwrap(const ByteBuffer& stored)
{
    if (stored.size() < 4)
        return std::nullopt;
    return ByteBuffer(stored.data() + 4, stored.size() - 4);
}

ByteBuffer CapabilityBlobs::WritePaperBlob(const PaperBlob& blob)
{
    ByteBuffer bytes;
    const std::vector<std::uint8_t> zeros(kPaperHeaderSize + kPaperRecordSize * blob.records.size(), 0);
    bytes.append(zeros.data(), zeros.size());
    WriteU32(bytes.data(), bytes.size(), 0, blob.formsCrc);
    WriteU32(bytes.data(), bytes.size(), 8, blob.customFormsCrc);
    WriteU32(bytes.data(), bytes.size(), 12, static_cast<std::uint32_t>(blob.records.size()));
    for (std::size_t i = 0; i < blob.records.size(); ++i)
        WritePaperRecord(bytes.data(), bytes.size(), kPaperHeaderSize + i * kPaperRecordSize, blob.records[i]);
    Seal(bytes, kPaperCrcOffset);
    return bytes;
}

std::optional<CapabilityBlobs::PaperBlob> CapabilityBlobs::ReadPaperBlob(const ByteBuffer& bytes)
{
    const std::optional<std::size_t> count = CountedRecords(bytes, kPaperHeaderSize, 12, kPaperRecordSize);
    if (!count || !CrcMatches(bytes, kPaperCrcOffset))
        return std::nullopt;
    PaperBlob blob;
    blob.formsCrc = ReadU32(bytes.data(), bytes.size(), 0);
    blob.customFormsCrc = ReadU32(bytes.data(), bytes.size(), 8);
    blob.records.resize(*count);
    for (std::size_t i = 0; i < *count; ++i)
        ReadPaperRecord(bytes.data(), bytes.size(), kPaperHeaderSize + i * kPaperRecordSize, blob.records[i]);
    return blob;
}

ByteBuffer CapabilityBlobs::WriteBinBlob(const std::vector<_tag_InputBinRec>& records)
{
    return WriteListBlob<_tag_InputBinRec>(records, kBinRecordSize, WriteBin);
}

std::optional<std::vector<_tag_InputBinRec>> CapabilityBlobs::ReadBinBlob(const ByteBuffer& bytes)
{
    return ReadList<_tag_InputBinRec>(bytes, kBinRecordSize, ReadBin);
}

ByteBuffer CapabilityBlobs::WriteMediaValueBlob(const std::vector<MediaValueRecord>& records)
{
    return WriteListBlob<MediaValueRecord>(records, kMediaValueRecordSize, WriteMediaValue);
}

std::optional<std::vector<MediaValueRecord>> CapabilityBlobs::ReadMediaValueBlob(const ByteBuffer& bytes)
{
    return ReadList<MediaValueRecord>(bytes, kMediaValueRecordSize, ReadMediaValue);
}

ByteBuffer CapabilityBlobs::WriteMediaReadyBlob(const std::vector<MediaReadyRecord>& records)
{
    return WriteListBlob<MediaReadyRecord>(records, kMediaReadyRecordSize, WriteMediaReady);
}

std::optional<std::vector<MediaReadyRecord>> CapabilityBlobs::ReadMediaReadyBlob(const ByteBuffer& bytes)
{
    return ReadList<MediaReadyRecord>(bytes, kMediaReadyRecordSize, ReadMediaReady);
}

ByteBuffer CapabilityBlobs::WriteDependentFilesBlob(const std::vector<DependentFileRecord>& records)
{
    return WriteListBlob<DependentFileRecord>(records, kDependentFileRecordSize, WriteDependentFile);
}

std::optional<std::vector<DependentFileRecord>> CapabilityBlobs::ReadDependentFilesBlob(const ByteBuffer& bytes)
{
    return ReadList<DependentFileRecord>(bytes, kDependentFileRecordSize, ReadDependentFile);
}

ByteBuffer CapabilityBlobs::WriteDeviceWordsBlob(const DeviceCapabilityWords& words)
{
    std::uint8_t data[kDeviceWordsSize] = {};
    const std::uint32_t values[] = {words.flags,  words.collate,        words.color,     words.maxCopies, words.duplex,
                                    words.memory, words.pagesPerMinute, words.printRate, words.rateUnit};
    for (std::size_t i = 0; i < std::size(values); ++i)
        WriteU32(data, sizeof data, 4 + 4 * i, values[i]);
    WriteU16(data, sizeof data, 40, words.maxWidth);
    WriteU16(data, sizeof data, 42, words.maxLength);
    WriteU16(data, sizeof data, 44, words.minWidth);
    WriteU16(data, sizeof data, 46, words.minLength);
    ByteBuffer blob(data, sizeof data);
    Seal(blob, kCrcOffset);
    return blob;
}

std::optional<DeviceCapabilityWords> CapabilityBlobs::ReadDeviceWordsBlob(const ByteBuffer& bytes)
{
    if (bytes.size() < kDeviceWordsSize || !CrcMatches(bytes, kCrcOffset))
        return std::nullopt;
    DeviceCapabilityWords words;
    std::uint32_t* values[] = {&words.flags,  &words.collate,        &words.color,     &words.maxCopies, &words.duplex,
                               &words.memory, &words.pagesPerMinute, &words.printRate, &words.rateUnit};
    for (std::size_t i = 0; i < std::size(values); ++i)
        *values[i] = ReadU32(bytes.data(), bytes.size(), 4 + 4 * i);
    words.maxWidth = ReadU16(bytes.data(), bytes.size(), 40);
    words.maxLength = ReadU16(bytes.data(), bytes.size(), 42);
    words.minWidth = ReadU16(bytes.data(), bytes.size(), 44);
    words.minLength = ReadU16(bytes.data(), bytes.size(), 46);
    return words;
}

ByteBuffer CapabilityBlobs::WriteStapleBlob(std::uint32_t stapleWord)
{
    std::uint8_t data[kStapleSize] = {};
    WriteU32(data, sizeof data, 4, stapleWord);
    ByteBuffer blob(data, sizeof data);
    Seal(blob, kCrcOffset);
    return blob;
}

std::optional<std::uint32_t> CapabilityBlobs::ReadStapleBlob(const ByteBuffer& bytes)
{
    if (bytes.size() < kStapleSize || !CrcMatches(bytes, kCrcOffset))
        return std::nullopt;
    return ReadU32(bytes.data(), bytes.size(), 4);
}

ByteBuffer CapabilityBlobs::WriteResolutionBlob(const ResolutionBlob& blob)
{
    ByteBuffer bytes = WriteList<ResolutionEnumsRecord>(blob.records, kResolutionHeaderSize, kResolutionRecordSize,
                                                        WriteResolutionRecord);
    WriteU32(bytes.data(), bytes.size(), 8, blob.has200By200 ? 1 : 0);
    Seal(bytes, kCrcOffset);
    return bytes;
}

std::optional<CapabilityBlobs::ResolutionBlob> CapabilityBlobs::ReadResolutionBlob(const ByteBuffer& bytes)
{
    const std::optional<std::size_t> count = CountedRecords(bytes, kResolutionHeaderSize, 4, kResolutionRecordSize);
    if (!count || !CrcMatches(bytes, kCrcOffset))
        return std::nullopt;
    ResolutionBlob blob;
    blob.has200By200 = ReadU32(bytes.data(), bytes.size(), 8) != 0;
    blob.records.resize(*count);
    for (std::size_t i = 0; i < *count; ++i)
        ReadResolutionRecord(bytes.data(), bytes.size(), kResolutionHeaderSize + i * kResolutionRecordSize,
                             blob.records[i]);
    return blob;
}
