// Fuzz target for the capability blobs, the device's answers read back from a DEVMODE or the cache
// store. The input is a selector byte, a requested-count byte and the blob's bytes:
// - every blob reader reads the bytes; a blob that reads writes out, and what it writes reads and
//   writes again to the same bytes (the CRC and the counts it writes are its own);
// - the persisted wrapper: the bytes unwrapped, and a blob wrapped unwraps to itself;
// - selector bit 0x80 fills in the CRC of the family the low bits choose (so that mutations reach
//   the records behind it), and bit 0x40 puts the blob in a DEVMODE's device-capabilities name space
//   and asks every DeviceCapabilities question of that family, as the core driver asks: the count
//   first, then the answer into a buffer of exactly what the count promises.
// Contract: never a crash, nothing read or written outside the buffers, no exception out of the
// readers or the questions; a question answers S_OK, the private-list answer, E_FAIL or E_NOTIMPL and
// writes no more entries than its count question promised.
#include "capabilities/CapabilityBlobs.h"
#include "capabilities/MSDeviceCapabilities.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "DevmodeImage.h"
#include "FuzzPrinter.h"

#include "platform/PrintOemDeviceCapabilities.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ByteBuffer.h"
#include "t2util/LittleEndian.h"
#include "t2util/PersistentAttributes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Family = MSDeviceCapabilities::Family;

constexpr HRESULT kPrivateList = 0x0004DC01;
constexpr DWORD kNoRequest = 0xFFFFFFFFu;

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "capability blobs fuzz: %s\n", what);
    std::abort();
}

// A question and the most bytes one entry of its answer takes: its fixed entry, or for the private
// text lists the largest text a record can give with its zero (the media-ready text joins two fields
// and a separator).
struct Question {
    int index;
    std::size_t entryBytes;
};

std::vector<Question> QuestionsOf(Family family)
{
    switch (family) {
        case MSDeviceCapabilities::FAMILY_PAPER:
            return {{DC_PAPERS, 2}, {DC_PAPERSIZE, 8}, {DC_PAPERNAMES, 128}, {-11, 152}, {-7, 128}};
        case MSDeviceCapabilities::FAMILY_BINS:
            return {{DC_BINS, 2}, {DC_BINNAMES, 48}, {-10, 48}, {-5, 8}, {-4, 4}};
        case MSDeviceCapabilities::FAMILY_RESOLUTIONS:
            return {{DC_ENUMRESOLUTIONS, 8}, {-9, 76}};
        case MSDeviceCapabilities::FAMILY_DEPENDENT_FILES:
            return {{DC_FILEDEPENDENCIES, 128}};
        case MSDeviceCapabilities::FAMILY_MEDIA_READY:
            return {{DC_MEDIAREADY, 128}, {-8, 2 * (63 + 2 + 63 + 1)}};
        case MSDeviceCapabilities::FAMILY_MEDIA_TYPES:
            return {{DC_MEDIATYPENAMES, 128}, {DC_MEDIATYPES, 4}};
        case MSDeviceCapabilities::FAMILY_MEDIA_COLORS:
            return {{-22, 4}};
        case MSDeviceCapabilities::FAMILY_STAPLE:
            return {{DC_STAPLE, 0}};
        case MSDeviceCapabilities::FAMILY_DEVICE_WORDS:
            return {{DC_MINEXTENT, 0},
                    {DC_MAXEXTENT, 0},
                    {DC_DUPLEX, 0},
                    {DC_COPIES, 0},
                    {DC_PRINTRATE, 0},
                    {DC_PRINTRATEUNIT, 0},
                    {DC_PRINTERMEM, 0},
                    {DC_PRINTRATEPPM, 0},
                    {DC_COLORDEVICE, 0},
                    {-19, 0},
                    {-6, 0},
                    {-3, 0}};
        case MSDeviceCapabilities::FAMILY_COUNT:
            break;
    }
    return {};
}

// Reads the bytes as one kind of blob; what reads is written out and read and written again.
template <typename Read, typename Write>
void RoundTrip(const ByteBuffer& bytes, Read read, Write write)
{
    const auto first = read(bytes);
    if (!first)
        return;
    const ByteBuffer written = write(*first);
    const auto again = read(written);
    if (!again)
        Broken("a blob that reads writes bytes that do not read");
    if (write(*again) != written)
        Broken("a blob read back from its own bytes writes other bytes");
}

void ReadEveryKind(const ByteBuffer& bytes)
{
    RoundTrip(bytes, CapabilityBlobs::ReadPaperBlob, CapabilityBlobs::WritePaperBlob);
    RoundTrip(bytes, CapabilityBlobs::ReadBinBlob, CapabilityBlobs::WriteBinBlob);
    RoundTrip(bytes, CapabilityBlobs::ReadMediaValueBlob, CapabilityBlobs::WriteMediaValueBlob);
    RoundTrip(bytes, CapabilityBlobs::ReadMediaReadyBlob, CapabilityBlobs::WriteMediaReadyBlob);
    RoundTrip(bytes, CapabilityBlobs::ReadDependentFilesBlob, CapabilityBlobs::WriteDependentFilesBlob);
    RoundTrip(bytes, CapabilityBlobs::ReadDeviceWordsBlob, CapabilityBlobs::WriteDeviceWordsBlob);
    RoundTrip(bytes, CapabilityBlobs::ReadStapleBlob, CapabilityBlobs::WriteStapleBlob);
    RoundTrip(bytes, CapabilityBlobs::ReadResolutionBlob, CapabilityBlobs::WriteResolutionBlob);

    const std::optional<ByteBuffer> unwrapped = CapabilityBlobs::Unwrap(bytes);
    if (unwrapped.has_value() != (bytes.size() >= 4))
        Broken("the wrapper is not four bytes");
    if (CapabilityBlobs::Unwrap(CapabilityBlobs::Wrap(bytes, 0x1234ABCDu)) != bytes)
        Broken("a wrapped blob does not unwrap to itself");
}

// The printer the questions are for, in a state folder of the run's own, made once.
HANDLE FuzzPrinter()
{
    static const HANDLE printer = [] {
        const HANDLE opened = fuzzprinter::InstallFuzzPrinter("renps-fuzz-capabilities");
        if (opened == nullptr)
            Broken("the fuzz printer does not open");
        return opened;
    }();
    return printer;
}

// A job's DEVMODE whose device-capabilities name space holds the blob, wrapped as persisted; none
// when the blob does not fit the plug-in's block.
std::optional<DevmodeImage> DevmodeWith(Family family, const ByteBuffer& blob)
{
    DevmodeImage devmode = PluginDevmode();
    AttributeBytesIndexedList capabilities;
    capabilities.SetDataBlobValue(AttributeBytesFeatureId(MSDeviceCapabilities::GetFamilyIndex(family)),
                                  CapabilityBlobs::Wrap(blob, 0));
    PersistentAttributes attributes;
    attributes.SetAttributeBytesListForNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId(),
                                                 capabilities);
    XDevmode writer(devmode.Get(), devmode.Size(), false);
    if (!writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, attributes.GetPersistentAttributesState()))
        return std::nullopt;
    return devmode;
}

void CheckAnswer(HRESULT result)
{
    if (result != S_OK && result != kPrivateList && result != E_FAIL && result != E_NOTIMPL)
        Broken("a question answered something else than S_OK, the private list, E_FAIL or E_NOTIMPL");
}

void AskEveryQuestion(Family family, const ByteBuffer& blob, DWORD requested)
{
    std::optional<DevmodeImage> devmode = DevmodeWith(family, blob);
    if (!devmode)
        return;
    XDevmode reader(devmode->Get(), devmode->Size(), false);
    MSDeviceCapabilities capabilities;
    for (const Question& question : QuestionsOf(family)) {
        DWORD count = 0;
        const HRESULT counted = capabilities.GetCachedDeviceCapabilities(FuzzPrinter(), question.index, nullptr,
                                                                         &reader, requested, &count);
        CheckAnswer(counted);
        if (question.entryBytes == 0 || (counted != S_OK && counted != kPrivateList))
            continue;
        // The room the count promises. An empty media-ready list leaves the input value as it was,
        // "none requested" too: a buffer then gets nothing.
        if (count != kNoRequest && count > 1u << 16)
            Broken("a count question promised more entries than any blob that fits a DEVMODE holds");
        const std::size_t room = count == kNoRequest ? 0 : std::size_t{count} * question.entryBytes;
        const std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[room + 1]);
        DWORD written = 0;
        const HRESULT answered = capabilities.GetCachedDeviceCapabilities(FuzzPrinter(), question.index, output.get(),
                                                                          &reader, count, &written);
        CheckAnswer(answered);
        if ((answered == S_OK || answered == kPrivateList) && (count == kNoRequest ? written != 0 : written > count))
            Broken("an answer counts more entries than its count question promised");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t selector = data[0];
    const DWORD requested = data[1] == 0xFF ? kNoRequest : data[1];
    ByteBuffer blob(data + 2, size - 2);
    const auto family = static_cast<Family>((selector & 0x0F) % MSDeviceCapabilities::FAMILY_COUNT);
    try {
        ReadEveryKind(blob);
        if ((selector & 0x80) != 0) {
            const std::size_t crcOffset = family == MSDeviceCapabilities::FAMILY_PAPER
                                              ? CapabilityBlobs::kPaperCrcOffset
                                              : CapabilityBlobs::kCrcOffset;
            if (blob.size() >= crcOffset + 4) {
                LittleEndian::WriteU32(blob.data(), blob.size(), crcOffset,
                                       CapabilityBlobs::ComputeCrc(blob, crcOffset, CapabilityBlobs::kBlobCrcSeed));
                ReadEveryKind(blob);
            }
        }
        if ((selector & 0x40) != 0)
            AskEveryQuestion(family, blob, requested);
    } catch (const std::exception& caught) {
        std::fprintf(stderr, "capability blobs fuzz: %s\n", caught.what());
        Broken("a blob ended in an exception");
    }
    return 0;
}
