// PSJpeg: with the job setting "JPEG compression" on, holds back the PostScript of each page in a
// hidden temporary file, has the bitmap hooks mark every raster image the core driver draws with a
// pair of comment lines, and when the page is done replaces each marked image's data by DCT (JPEG)
// data where that is smaller, before the page goes on to the write path. A member of every PDEV
// object; its writes go out through the plug-in object's WritePrinter, so they take the way every
// block of the job takes.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CWmUtil;
class HorspoolMatch;
class XDevmode;
class XOemPdev;

class PSJpeg {
public:
    // The marker lines around a bitmap call of the core driver (78 bytes each; the end marker is
    // the begin marker's text between "%" and the line end, reversed).
    static constexpr std::string_view kBeginMarker =
        "%abcdefghijklmnopqrstuvwxys@#$^&*()-_+=? ABC1DEF2GHI4JKL6MNO6PQR7STU8VWY9XZ0\r\n";
    static constexpr std::string_view kEndMarker =
        "%0ZX9YWV8UTS7RQP6ONM6LKJ4IHG2FED1CBA ?=+_-)(*&^$#@syxwvutsrqponmlkjihgfedcba\r\n";
    // The first line of the replacement image procset, which stands in for the core's resource of
    // that name.
    static constexpr std::string_view kProcsetBeginLine = "%%BeginResource: file Pscript_Win_Dib_L2 5.0 0\r\n";

    PSJpeg();
    // Closes and deletes a capture file still held (a PDEV that goes without its end of document).
    ~PSJpeg();
    PSJpeg(const PSJpeg&) = delete;
    PSJpeg& operator=(const PSJpeg&) = delete;

    // At EnablePDEV: keeps the plug-in object and the PDEVOBJ its writes go out with, and decides
    // whether the PDEV's documents are captured (feature 1050 set and not off; off for an
    // application of the Acrobat family unless the PostScript pass-through escapes are refused)
    // and whether the job speaks the binary protocol ("%OutputProtocol" of the core helper).
    void ProcessEnablePDEV(HANDLE printer, XDevmode& settings, IPrintOemPS2* plugin, PDEVOBJ pdevobj, XOemPdev& pdev,
                           bool acrobat, bool escapeSuppressed);
    // At ResetPDEV, on the new PDEV's object: takes over the old object's capture (file, state,
    // searchers, encoder), then flushes it. When capturing is off for the new PDEV, the held data
    // goes out at once and the file is deleted.
    void ProcessResetPDEV(PDEVOBJ pdevobj, XOemPdev& pdev, PSJpeg& old);
    // At StartDoc: opens the capture file, the encoder with the registry's settings and the
    // searchers when capturing is on and no file is open; capturing on.
    void ProcessStartDoc();
    // At StartPage, before the core's: flushes what is held; then depth 0 and capturing on. Each
    // page sends the replacement procset again before its first rewritten image.
    void ProcessStartPage(XOemPdev& pdev);
    // At SendPage, after the core's: flushes what is held.
    void ProcessSendPage(XOemPdev& pdev);
    // At EndDoc: the final flush of any capture file, which is then deleted; then the closing Ctrl-D
    // of a job diverted to a temporary spool file, unless it was written already.
    void ProcessEndDoc(XOemPdev& pdev);
    // S_OK when the block went into the capture file (the caller then writes nothing), E_NOTIMPL
    // when nothing is captured, E_FAIL for a null or empty block or a failed file write; on either
    // failure the caller writes the block itself.
    HRESULT WriteToBuffer(const void* buffer, DWORD size, DWORD* written);
    // The marker before (begin) or after a bitmap call of the core driver, through the core's
    // DrvWriteSpoolBuf, so that it lands in its place in the captured stream. Only at depth 0, for
    // a source of a format other than 1 bit per pixel and PNG, while a capture file takes the data.
    void WriteImageMarker(XOemPdev& pdev, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translate, bool begin);
    // Capturing off, then the bytes through the plug-in object's WritePrinter; E_FAIL for no bytes
    // or no plug-in object, or when the write raised (reported).
    HRESULT WriteDataToPrinter(const void* bytes, std::size_t count);

    // Capturing is on for the PDEV's documents; RenPs::Command then leaves the closing Ctrl-D to
    // ProcessEndDoc.
    bool IsEnabled() const { return enabled_; }
    // Bitmap calls of the core driver in progress: markers are written at depth 0 only.
    void EnterCoreCall() { ++depth_; }
    void LeaveCoreCall() { --depth_; }
    std::int32_t GetDepth() const { return depth_; }

    // The argument tokens of the core's image call. Text: the bytes split at blanks (runs of
    // blanks count once); none for a length of 0. Binary: the first two bytes as token 0, then "["
    // and "]", 32-bit integers (type 133, low byte first, when more than four bytes follow the
    // type byte) and booleans (type 141, when two bytes follow) as their decimal text; every other
    // byte is skipped.
    static std::vector<CXString> TokenizeImageArguments(const std::uint8_t* bytes, std::int64_t length);
    static std::vector<CXString> TokenizeBinaryImageArguments(const std::uint8_t* bytes, std::int64_t length);
    // The replacement image procset, 45 lines.
    static ByteBuffer GetImageProcset();

private:
    struct Searchers;
    struct Settings {
        int quality = 100;
        int smoothing = 0;
        bool optimize = false;
        int dctMethod = 2;
    };
    // One image call rewritten: everything that goes out in place of the stretch, made before any
    // of it is sent.
    struct Rewrite;

    // Reads the four encoder settings of the printer's "JPEG Compression" key.
    Settings ReadSettings() const;
    // Sends what is held: every complete image pair processed; an image still open stays in the
    // file unless the flush is final.
    void ProcessAndSendBufferedPageData(bool final);
    // Processes the complete pairs from the search start: sends the data before the first one,
    // each image rewritten or unchanged, the data between pairs and the last end marker's line
    // feed. Answers the bytes handled (0: no pair), and in openBegin the offset of a begin marker
    // after the last pair (-1: none, so nothing is open).
    std::int64_t ProcessPageLevelCommands(const std::vector<std::uint8_t>& data, std::int64_t& openBegin);
    // Capturing off, the file closed and deleted; the capture state back to that of no document.
    void DeleteBufferFile();
    void TruncateBufferFile();
    bool ReadBufferFile(std::vector<std::uint8_t>& data);

    // One marked stretch: sent rewritten where the JPEG data is smaller, else unchanged.
    void ProcessImageJPEG(const std::uint8_t* data, std::size_t length);
    bool PrepareRewrite(const std::uint8_t* data, std::size_t length, Rewrite& rewrite);
    // The image's pixels from its encoded data (from the byte after the operator line to the end
    // of the stretch); the offset where the text after the data begins and the number of stream
    // bytes the data took. False when the image is not one to re-encode or its data does not hold
    // exactly width x height pixels.
    bool DecodeImageData(const std::uint8_t* data, std::size_t length, const std::vector<CXString>& tokens,
                         ByteBuffer& pixels, std::size_t& restStart, std::size_t& encodedSize);
    ByteBuffer MakeBeginJpegArguments(const std::vector<CXString>& tokens) const;
    bool HasImageProcset(const std::vector<std::uint8_t>& data) const;

    CXString path_;
    CXString printerName_;
    HANDLE file_;
    bool capturing_ = false;
    std::int32_t depth_ = 0;
    IPrintOemPS2* plugin_ = nullptr;
    PDEVOBJ pdevobj_ = nullptr;
    IPrintCoreHelper* coreHelper_ = nullptr;
    bool enabled_ = false;
    bool markersWritten_ = false;
    std::int32_t completedImages_ = 0;
    std::unique_ptr<CWmUtil> encoder_;
    bool procsetPresent_ = false;
    bool binary_ = false;
    std::int32_t imageWidth_ = 0;
    std::int32_t imageHeight_ = 0;
    std::int32_t bytesPerPixel_ = 0;
    std::int64_t searchStart_ = 0;
    std::unique_ptr<Searchers> searchers_;
    DataModelIds::tagValueEnum jpegOption_ = DataModelIds::VAL_UNSPECIFIED;
};
