// PSJpeg: holds back each page's output and re-encodes the raster images in it as JPEG where that
// is smaller. A member of every PDEV object. The capture, the markers and the re-encoding come
// with its own work; until then it is never enabled, captures nothing and writes no marker.
#pragma once

#include "platform/Ddi.h"
#include "platform/WinTypes.h"

#include <cstdint>

class XDevmode;
class XOemPdev;

class PSJpeg {
public:
    PSJpeg();
    ~PSJpeg();
    PSJpeg(const PSJpeg&) = delete;
    PSJpeg& operator=(const PSJpeg&) = delete;

    // Decides at EnablePDEV whether the PDEV's jobs are captured.
    void ProcessEnablePDEV(HANDLE printer, XDevmode& settings, XOemPdev& pdev, bool acrobat);
    // Takes over the capture of the PDEV being replaced.
    void ProcessResetPDEV(XOemPdev& pdev, PSJpeg& old);
    // The document and page brackets of the capture.
    void ProcessStartDoc();
    void ProcessStartPage(XOemPdev& pdev);
    void ProcessSendPage(XOemPdev& pdev);
    // The final flush; writes the closing Ctrl-D of a diverted job when the capture is on.
    void ProcessEndDoc(XOemPdev& pdev);
    // S_OK when the block went into the capture file (the caller then writes nothing), E_NOTIMPL
    // when nothing is captured, E_FAIL when the capture failed.
    HRESULT WriteToBuffer(const void* buffer, DWORD size, DWORD* written);
    // The marker before (begin) or after a bitmap call of the core driver.
    void WriteImageMarker(XOemPdev& pdev, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translate, bool begin);

    // The capture is on for the PDEV.
    bool IsEnabled() const { return enabled_; }
    // Bitmap calls of the core driver in progress: markers are written at depth 0 only.
    void EnterCoreCall() { ++depth_; }
    void LeaveCoreCall() { --depth_; }
    std::int32_t GetDepth() const { return depth_; }

private:
    bool enabled_ = false;
    std::int32_t depth_ = 0;
};
