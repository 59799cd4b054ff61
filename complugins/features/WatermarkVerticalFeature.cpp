#include "features/WatermarkVerticalFeature.h"

#include "devmode/XDevmode.h"
#include "pdev/XOemPdev.h"

#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/Number.h"

#include <cmath>
#include <string_view>

using namespace DataModelIds;

namespace {

// The header words of a record and of the kept buffers.
constexpr std::size_t kWordFlags = 4;
constexpr std::size_t kWordPageOffset = 8;
constexpr std::size_t kWordPageLength = 12;
constexpr std::size_t kWordEndOffset = 16;
constexpr std::size_t kWordEndLength = 20;
constexpr std::size_t kWordSetupOffset = 24;
constexpr std::size_t kWordSetupLength = 28;
constexpr std::size_t kHeader = WatermarkVerticalFeature::kClientRecordHeaderSize;

// The watermark setting as a number, rounded as asked; a text that is no number reads as 0.
std::int32_t WatermarkNumber(const CXString& text, double rounding)
{
    const double value = Number::GetDoubleValue(text);
    // A number far outside any watermark's range still means "a watermark": keep its sign.
    if (!(std::fabs(value) < 2e9))
        return value > 0 ? 1 : 0;
    return Number::GetIntValue(value, rounding);
}

// A buffer of the header and the parts given in order: (offset word, length word, bytes). A part
// at word 0 has no offset word and is not copied.
struct BufferPart {
    std::size_t offsetWord;
    std::size_t lengthWord;
    const std::uint8_t* bytes;
    std::size_t length;
};

ByteBuffer MakeBuffer(std::uint32_t flags, std::initializer_list<BufferPart> parts)
{
    std::size_t total = kHeader;
    for (const BufferPart& part : parts)
        total += part.length;
    ByteBuffer header;
    for (std::size_t i = 0; i < kHeader; ++i)
        header.appendByte(0);
    LittleEndian::WriteU32(header.data(), header.size(), 0, static_cast<std::uint32_t>(total));
    LittleEndian::WriteU32(header.data(), header.size(), kWordFlags, flags);
    std::size_t at = kHeader;
    for (const BufferPart& part : parts) {
        LittleEndian::WriteU32(header.data(), header.size(), part.offsetWord, static_cast<std::uint32_t>(at));
        LittleEndian::WriteU32(header.data(), header.size(), part.lengthWord, static_cast<std::uint32_t>(part.length));
        at += part.length;
    }
    ByteBuffer buffer = header;
    for (const BufferPart& part : parts)
        buffer.append(part.bytes, part.length);
    return buffer;
}

}  // namespace

WatermarkVerticalFeature::WatermarkVerticalFeature() = default;

WatermarkVerticalFeature::~WatermarkVerticalFeature() = default;

void WatermarkVerticalFeature::StartJob()
{
    setupWritten_ = false;
    pageSetupReached_ = false;
}

HRESULT WatermarkVerticalFeature::InitializeFromDevmode(PDEVOBJ, XDevmode& settings, DEVINFO* devInfo,
                                                        IPrintOemDriverPS* driver, std::uint32_t flagWord,
                                                        std::uint32_t secondWord)
{
    driver_ = driver;
    flagWord_ = flagWord;
    secondWord_ = secondWord;
    watermarkNumber_ = 0;
    if (!settings.IsAttributeBytesListEmpty()) {
        bool found = false;
        const CXString text = settings.GetNewValueIdFromAttributeBytes(FEAT_WATERMARK, &found);
        if (found)
            watermarkNumber_ = WatermarkNumber(text, 0.0);
    }
    if (watermarkNumber_ > 0 && devInfo != nullptr)
        devInfo->flGraphicsCaps |= GCAPS_DONTJOURNAL;
    StartJob();
    return 0;
}

HRESULT WatermarkVerticalFeature::CheckWatermark(PDEVOBJ, XDevmode& settings)
{
    if (settings.IsAttributeBytesListEmpty())
        return E_FAIL;
    const CXString text = settings.GetNewValueIdFromAttributeBytes(FEAT_WATERMARK);
    return WatermarkNumber(text, 0.499999) == 0 ? S_OK : E_FAIL;
}

HRESULT WatermarkVerticalFeature::ReleaseBuffers(PDEVOBJ)
{
    pageBuffer_.reset();
    setupBuffer_.reset();
    driver_ = nullptr;
    return 0;
}

HRESULT WatermarkVerticalFeature::CopyFrom(WatermarkVerticalFeature& other)
{
    StartJob();
    if (&other == this)
        return 0;
    pageBuffer_ = std::move(other.pageBuffer_);
    setupBuffer_ = std::move(other.setupBuffer_);
    other.pageBuffer_.reset();
    other.setupBuffer_.reset();
    return 0;
}

bool WatermarkVerticalFeature::WritePart(PDEVOBJ pdevobj, const ByteBuffer* buffer, int part)
{
    if (buffer == nullptr || buffer->size() < kHeader)
        return false;
    std::size_t offsetWord = kWordSetupOffset;
    if (part == kPagePart)
        offsetWord = kWordPageOffset;
    else if (part == kEndPart)
        offsetWord = kWordEndOffset;
    const std::uint32_t offset = LittleEndian::ReadU32(buffer->data(), buffer->size(), offsetWord);
    const std::uint32_t length = LittleEndian::ReadU32(buffer->data(), buffer->size(), offsetWord + 4);
    // The buffers are built here, but a part that does not lie inside its buffer is never sent.
    if (length == 0 || !LittleEndian::Fits(buffer->size(), offset, length) || driver_ == nullptr)
        return false;
    DWORD written = 0;
    const HRESULT result =
        driver_->DrvWriteSpoolBuf(pdevobj, const_cast<std::uint8_t*>(buffer->data() + offset), length, &written);
    return result == S_OK && written == length;
}

void WatermarkVerticalFeature::WriteSetupPartOnce(PDEVOBJ pdevobj, XOemPdev&)
{
    if (setupWritten_ || !setupBuffer_)
        return;
    WritePart(pdevobj, &*setupBuffer_, kSetupPart);
    // Written once, whether it was empty or the write failed: nothing is retried.
    setupWritten_ = true;
}

bool WatermarkVerticalFeature::WritePagePart(PDEVOBJ pdevobj, XOemPdev& pdev, bool atPageSetup)
{
    if (!pageBuffer_ || pageBuffer_->size() <= kHeader)
        return false;
    const std::uint32_t flags = LittleEndian::ReadU32(pageBuffer_->data(), pageBuffer_->size(), kWordFlags);
    bool due = (flags & kFlagAtPageSetup) != 0 ? atPageSetup : !atPageSetup;
    if ((flags & kFlagFirstPageOnly) != 0 && pdev.GetPageCount() != 1)
        due = false;
    if (!due)
        return false;
    if ((flagWord_ & kPdevParityBit) != 0) {
        const bool odd = (pdev.GetPageCount() % 2) != 0;
        const bool direct = (flags & kParityFlags) == kParityFlags;
        const std::string_view text = odd == direct ? "true " : "false ";
        const ByteBuffer parity = MakeBuffer(
            0, {{kWordSetupOffset, kWordSetupLength, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}});
        WritePart(pdevobj, &parity, kSetupPart);
    }
    return WritePart(pdevobj, &*pageBuffer_, kPagePart);
}

HRESULT WatermarkVerticalFeature::Handle_PSINJECT_ENDSETUP(PDEVOBJ pdevobj, XOemPdev& pdev)
{
    WriteSetupPartOnce(pdevobj, pdev);
    return 0;
}

HRESULT WatermarkVerticalFeature::Handle_PSINJECT_ENDPAGESETUP(PDEVOBJ pdevobj, XOemPdev& pdev)
{
    WriteSetupPartOnce(pdevobj, pdev);
    pageSetupReached_ = true;
    WritePagePart(pdevobj, pdev, true);
    return 0;
}

void WatermarkVerticalFeature::HandleSendPage(PDEVOBJ pdevobj, XOemPdev& pdev)
{
    WritePagePart(pdevobj, pdev, false);
}

HRESULT WatermarkVerticalFeature::HandleEndDoc(PDEVOBJ pdevobj, XOemPdev&, FLONG)
{
    if (pageBuffer_)
        WritePart(pdevobj, &*pageBuffer_, kEndPart);
    StartJob();
    return 0;
}

ULONG WatermarkVerticalFeature::HandleClientEscape(SURFOBJ* surface, XOemPdev& pdev, ULONG code, ULONG cjIn, const void* pvIn,
                                                   ULONG cjOut, void* pvOut)
{
    if (code != OEMESC_SET_WATERMARK) {
        if (pvOut != nullptr && cjOut >= 4)
            LittleEndian::WriteU32(static_cast<std::uint8_t*>(pvOut), cjOut, 0, 0);
        return static_cast<ULONG>(E_NOTIMPL);
    }
    const auto answer = [&](ULONG result) {
        if (pvOut != nullptr && cjOut == 1)
            *static_cast<std::uint8_t*>(pvOut) = 0;
        return result;
    };
    const bool outputShape = (cjOut == 0 && pvOut == nullptr) || (cjOut == 1 && pvOut != nullptr);
    // The whole header must be there before any word of it is read.
    if (pvIn == nullptr || cjIn < kHeader || !outputShape)
        return answer(static_cast<ULONG>(E_FAIL));
    const auto* in = static_cast<const std::uint8_t*>(pvIn);
    const std::uint32_t flags = LittleEndian::ReadU32(in, cjIn, kWordFlags);
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    const auto span = [&](std::size_t offsetWord, std::size_t lengthWord) {
        return Span{LittleEndian::ReadU32(in, cjIn, offsetWord), LittleEndian::ReadU32(in, cjIn, lengthWord)};
    };
    const Span page = span(kWordPageOffset, kWordPageLength);
    const Span end = span(kWordEndOffset, kWordEndLength);
    const Span setup = span(kWordSetupOffset, kWordSetupLength);
    // Fits compares without a sum, so an offset near 2^32 cannot wrap past the check.
    for (const Span& part : {page, end, setup}) {
        if (!LittleEndian::Fits(cjIn, part.offset, part.length))
            return answer(static_cast<ULONG>(E_FAIL));
    }
    setupBuffer_ = MakeBuffer(flags, {{kWordSetupOffset, kWordSetupLength, in + setup.offset, setup.length}});
    pageBuffer_ = MakeBuffer(flags, {{kWordPageOffset, kWordPageLength, in + page.offset, page.length},
                                     {kWordEndOffset, kWordEndLength, in + end.offset, end.length}});
    const PDEVOBJ pdevobj = surface != nullptr ? static_cast<PDEVOBJ>(surface->dhpdev) : nullptr;
    if (pageSetupReached_ && !setupWritten_) {
        // The page set-up of this job went by before the watermark came: it starts now.
        WriteSetupPartOnce(pdevobj, pdev);
        WritePagePart(pdevobj, pdev, true);
    }
    return answer(1);
}
