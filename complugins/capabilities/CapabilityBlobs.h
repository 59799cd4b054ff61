// CapabilityBlobs: the byte layouts of the nine capability blobs, written and read field by field
// (little-endian, UTF-16 texts in fixed fields that hold their terminating zero), and the CRCs that
// guard them.
//
// Every blob starts with its CRC (the paper blob at offset 4, after the forms CRC): CRC-32 over the
// whole blob with that field zero, seed kBlobCrcSeed. A blob read back from a DEVMODE or a cache store
// is outside input: a reader answers nothing unless the bytes hold the header and every counted record
// and the CRC over all the bytes matches.
#pragma once

#include "capabilities/CapabilityRecords.h"

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CapabilityBlobs {
public:
    static constexpr std::uint32_t kBlobCrcSeed = 0x534B47B9;

    // Sizes of the headers and the records.
    static constexpr std::size_t kPaperHeaderSize = 16;
    static constexpr std::size_t kPaperRecordSize = 152;
    static constexpr std::size_t kListHeaderSize = 8;  // CRC and count
    static constexpr std::size_t kBinRecordSize = 56;
    static constexpr std::size_t kMediaValueRecordSize = 132;
    static constexpr std::size_t kMediaReadyRecordSize = 256;
    static constexpr std::size_t kDependentFileRecordSize = 128;
    static constexpr std::size_t kDeviceWordsSize = 48;
    static constexpr std::size_t kStapleSize = 8;
    static constexpr std::size_t kResolutionHeaderSize = 12;  // CRC, count, the 200-by-200 word
    static constexpr std::size_t kResolutionRecordSize = 76;

    // Where each blob keeps its CRC.
    static constexpr std::size_t kPaperCrcOffset = 4;
    static constexpr std::size_t kCrcOffset = 0;

    struct PaperBlob {
        std::uint32_t formsCrc = 0;
        std::uint32_t customFormsCrc = 0;
        std::vector<PaperDatabaseRecord> records;
    };
    struct ResolutionBlob {
        bool has200By200 = false;
        std::vector<ResolutionEnumsRecord> records;
    };

    // The blobs, CRC filled in.
    static ByteBuffer WritePaperBlob(const PaperBlob& blob);
    static ByteBuffer WriteBinBlob(const std::vector<_tag_InputBinRec>& records);
    static ByteBuffer WriteMediaValueBlob(const std::vector<MediaValueRecord>& records);
    static ByteBuffer WriteMediaReadyBlob(const std::vector<MediaReadyRecord>& records);
    static ByteBuffer WriteDependentFilesBlob(const std::vector<DependentFileRecord>& records);
    static ByteBuffer WriteDeviceWordsBlob(const DeviceCapabilityWords& words);
    static ByteBuffer WriteStapleBlob(std::uint32_t stapleWord);
    static ByteBuffer WriteResolutionBlob(const ResolutionBlob& blob);

    // The blobs read back; nullopt for bytes that do not hold a sound blob of that kind.
    static std::optional<PaperBlob> ReadPaperBlob(const ByteBuffer& bytes);
    static std::optional<std::vector<_tag_InputBinRec>> ReadBinBlob(const ByteBuffer& bytes);
    static std::optional<std::vector<MediaValueRecord>> ReadMediaValueBlob(const ByteBuffer& bytes);
    static std::optional<std::vector<MediaReadyRecord>> ReadMediaReadyBlob(const ByteBuffer& bytes);
    static std::optional<std::vector<DependentFileRecord>> ReadDependentFilesBlob(const ByteBuffer& bytes);
    static std::optional<DeviceCapabilityWords> ReadDeviceWordsBlob(const ByteBuffer& bytes);
    static std::optional<std::uint32_t> ReadStapleBlob(const ByteBuffer& bytes);
    static std::optional<ResolutionBlob> ReadResolutionBlob(const ByteBuffer& bytes);

    // The CRC a blob carries in its field at crcOffset (0 for bytes too short to hold one).
    static std::uint32_t GetStoredCrc(const ByteBuffer& blob, std::size_t crcOffset);
    // The CRC over the blob with its field at crcOffset taken as zero, from seed.
    static std::uint32_t ComputeCrc(const ByteBuffer& blob, std::size_t crcOffset, std::uint32_t seed);

    // The persisted form of a blob: its CRC from seed (the cache store's current CRC), then the
    // blob. Unwrap drops those four bytes; nullopt for fewer than four.
    static ByteBuffer Wrap(const ByteBuffer& blob, std::uint32_t seed);
    static std::optional<ByteBuffer> Unwrap(const ByteBuffer& stored);

    // A record encoded alone, as the private capability indices hand them out.
    static void WritePaperRecord(std::uint8_t* data, std::size_t length, std::size_t offset,
                                 const PaperDatabaseRecord& record);
    static void WriteResolutionRecord(std::uint8_t* data, std::size_t length, std::size_t offset,
                                      const ResolutionEnumsRecord& record);

    // Fixed text fields: at most N - 1 characters and a zero; reading stops at the first zero.
    template <std::size_t N>
    static void SetText(char16_t (&field)[N], const CXString& text)
    {
        const std::size_t count = text.GetLength() < N - 1 ? text.GetLength() : N - 1;
        for (std::size_t i = 0; i < N; ++i)
            field[i] = i < count ? text.str()[i] : u'\0';
    }
    template <std::size_t N>
    static CXString GetText(const char16_t (&field)[N])
    {
        std::size_t length = 0;
        while (length < N && field[length] != u'\0')
            ++length;
        return CXString(field, length);
    }
};
