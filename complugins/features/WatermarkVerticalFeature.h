// WatermarkVerticalFeature: draws the job's watermark at the set-up and page points. One object
// per PDEV. The watermark data and its PostScript come with the feature itself; until then the
// object holds no buffers, sets no capability and writes nothing.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/WinTypes.h"

#include <cstdint>

class XDevmode;
class XOemPdev;

class WatermarkVerticalFeature {
public:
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
};
