// WatermarkVerticalFeature: the watermark a client composes as PostScript and hands over through a
// private escape, written into the job in three parts: the set-up part once per job, the page part
// on every page (or only the first), the end part when the document ends. One object per PDEV; the
// watermark stays with the PDEV, for its later jobs too, until a new one replaces it.
//
// The bytes are the client's own PostScript and go out as they came: the plug-in only chooses when.
#pragma once

#include "t2util/ByteBuffer.h"

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class XDevmode;
class XOemPdev;

// The private escape by which a client hands over the watermark.
constexpr ULONG OEMESC_SET_WATERMARK = 0xF4357504;

class WatermarkVerticalFeature {
public:
    // The head of the watermark record and of each kept buffer: eight little-endian DWORDs (total
    // size, flags, then offset and length of the page part, the end part and the set-up part).
    static constexpr std::size_t kClientRecordHeaderSize = 32;

    // Watermark flags (the record's second word).
    static constexpr std::uint32_t kFlagAtPageSetup = 0x10;  // the page part at ENDPAGESETUP, else at SendPage
    static constexpr std::uint32_t kFlagFirstPageOnly = 0x20;
    // All three set: odd pages get "true "; any clear: odd pages get "false ".
    static constexpr std::uint32_t kParityFlags = 0x80 | 0x2000 | 0x2000000;
    // The PDEV flag bit that asks for the parity block before each page part.
    static constexpr std::uint32_t kPdevParityBit = 0x200;

    WatermarkVerticalFeature();
    ~WatermarkVerticalFeature();
    WatermarkVerticalFeature(const WatermarkVerticalFeature&) = delete;
    WatermarkVerticalFeature& operator=(const WatermarkVerticalFeature&) = delete;

    // At EnablePDEV: keeps the driver interface and the PDEV's words and reads the job's watermark
    // setting (FEAT_WATERMARK, a number as text); a watermark sets GCAPS_DONTJOURNAL in the DEVINFO.
    // Starts a job: neither the set-up part nor a page set-up has been seen. Answers 0.
    HRESULT InitializeFromDevmode(PDEVOBJ pdevobj, XDevmode& settings, DEVINFO* devInfo, IPrintOemDriverPS* driver,
                                  std::uint32_t flagWord, std::uint32_t secondWord);
    // S_OK when the job's watermark setting reads as the number 0; E_FAIL for another number or
    // empty settings.
    HRESULT CheckWatermark(PDEVOBJ pdevobj, XDevmode& settings);
    // Frees the watermark and forgets the driver interface, when the PDEV is disabled. Answers 0.
    HRESULT ReleaseBuffers(PDEVOBJ pdevobj);
    // At ResetPDEV, on the new PDEV's object: takes over the watermark of the old one (which is left
    // without) and starts a job. Answers 0.
    HRESULT CopyFrom(WatermarkVerticalFeature& other);

    // The set-up part, once per job. Answers 0.
    HRESULT Handle_PSINJECT_ENDSETUP(PDEVOBJ pdevobj, XOemPdev& pdev);
    // The set-up part if not yet written, then the page part when it is due at page set-up. Answers 0.
    HRESULT Handle_PSINJECT_ENDPAGESETUP(PDEVOBJ pdevobj, XOemPdev& pdev);
    // The page part when it is due at the page's end.
    void HandleSendPage(PDEVOBJ pdevobj, XOemPdev& pdev);
    // The end part; the next document is a new job (the watermark stays). Answers 0.
    HRESULT HandleEndDoc(PDEVOBJ pdevobj, XOemPdev& pdev, FLONG flags);

    // OEMESC_SET_WATERMARK: a record of at least the 32-byte header whose three parts each lie
    // within the input replaces the watermark and answers 1; anything else (no input, a short
    // header, a part outside the input, an output other than none or exactly one byte) answers
    // E_FAIL and keeps the watermark. An output byte is set to 0 either way. A watermark that
    // arrives after this job's first page set-up while no set-up part was written is written at
    // once. Every other code answers E_NOTIMPL (and 0 in an output of at least four bytes).
    ULONG HandleClientEscape(SURFOBJ* surface, XOemPdev& pdev, ULONG code, ULONG cjIn, const void* pvIn, ULONG cjOut,
                             void* pvOut);

    // The job's watermark setting as EnablePDEV read it; above 0 means a watermark.
    std::int32_t GetWatermarkNumber() const { return watermarkNumber_; }
    // Whether a watermark is held.
    bool HasWatermark() const { return pageBuffer_.has_value(); }

private:
    // Which part of a buffer WritePart writes: 0 part 1, 2 part 2, 1 or 3 part 3.
    enum Part { kPagePart = 0, kSetupPart = 1, kEndPart = 2 };

    // Writes one part of a buffer through the driver; false when there is nothing to write or the
    // write failed or fell short.
    bool WritePart(PDEVOBJ pdevobj, const ByteBuffer* buffer, int part);
    void WriteSetupPartOnce(PDEVOBJ pdevobj, XOemPdev& pdev);
    bool WritePagePart(PDEVOBJ pdevobj, XOemPdev& pdev, bool atPageSetup);
    // Clears the two job flags.
    void StartJob();

    bool setupWritten_ = false;
    bool pageSetupReached_ = false;
    std::int32_t watermarkNumber_ = 0;
    std::uint32_t flagWord_ = 0;
    std::uint32_t secondWord_ = 0;
    std::optional<ByteBuffer> pageBuffer_;   // header, page part, end part
    std::optional<ByteBuffer> setupBuffer_;  // header, set-up part
    IPrintOemDriverPS* driver_ = nullptr;
};
