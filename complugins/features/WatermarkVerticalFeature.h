// WatermarkVerticalFeature: draws the job's watermark at the set-up and page points. One object
// per PDEV. The watermark data and its PostScript come with the feature itself; until then the
// object holds no buffers, sets no capability, writes nothing and refuses a client's watermark.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

class XDevmode;
class XOemPdev;

// The private escape by which a client hands over the watermark.
constexpr ULONG OEMESC_SET_WATERMARK = 0xF4357504;

class WatermarkVerticalFeature {
public:
    // The head of the watermark record: its size, flags, and the offset and length of each of the
    // three parts, eight DWORDs.
    static constexpr std::size_t kClientRecordHeaderSize = 32;

    WatermarkVerticalFeature();
    ~WatermarkVerticalFeature();
    WatermarkVerticalFeature(const WatermarkVerticalFeature&) = delete;
    WatermarkVerticalFeature& operator=(const WatermarkVerticalFeature&) = delete;

    // At EnablePDEV: keeps the driver interface and the PDEV's kind words and takes the job's
    // watermark setting; a watermark makes the job raw (GCAPS_DONTJOURNAL in the DEVINFO).
    HRESULT InitializeFromDevmode(PDEVOBJ pdevobj, XDevmode& settings, DEVINFO* devInfo, IPrintOemDriverPS* driver,
                                  std::uint32_t kindLow, std::uint32_t kindHigh);
    // S_OK when the job has no watermark; E_FAIL when it has one or its settings are empty.
    HRESULT CheckWatermark(PDEVOBJ pdevobj, XDevmode& settings);
    // Frees the watermark data a client handed over, when the PDEV is disabled.
    void ReleaseBuffers(PDEVOBJ pdevobj);
    // Takes over the buffers of the object of the PDEV being replaced.
    HRESULT CopyFrom(WatermarkVerticalFeature& other);

    // The set-up part at PSINJECT_ENDSETUP, the page part at PSINJECT_ENDPAGESETUP and at the page's
    // end, the end part at the end of the document.
    HRESULT Handle_PSINJECT_ENDSETUP(PDEVOBJ pdevobj, XOemPdev& pdev);
    HRESULT Handle_PSINJECT_ENDPAGESETUP(PDEVOBJ pdevobj, XOemPdev& pdev);
    void HandleSendPage(PDEVOBJ pdevobj, XOemPdev& pdev);
    HRESULT HandleEndDoc(PDEVOBJ pdevobj, XOemPdev& pdev, FLONG flags);

    // A client's watermark (OEMESC_SET_WATERMARK): E_FAIL, and 0 in an output byte (output size
    // 1), while no watermark can be drawn; E_NOTIMPL for every other code. The escape hook hands
    // over only records that hold the whole header.
    ULONG HandleClientEscape(SURFOBJ* surface, XOemPdev& pdev, ULONG code, ULONG cjIn, const void* pvIn, ULONG cjOut,
                             void* pvOut);
};
