// The capture: what the core driver writes goes into the capture file from StartDoc on; a flush
// at every page boundary sends what is complete, each marked image re-encoded (PSJpegImage.cpp).
#include "renps/jpeg/PSJpeg.h"

#include "renps/jpeg/PSJpegSearchers.h"

#include "devmode/XDevmode.h"
#include "pdev/XOemPdev.h"

#include "platform/Files.h"
#include "platform/Registry.h"
#include "t2rnut/CWmUtil.h"
#include "t2rnut/RenderingUtilitiesLibraryImport.h"
#include "t2util/OperatingSystem.h"
#include "t2util/Printer.h"
#include "t2util/RegistryKey.h"
#include "t2util/TalvoException.h"
#include "t2util/TalvoUtilities.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

using namespace DataModelIds;

namespace {

constexpr char kSource[] = "psjpeg";
constexpr std::uint8_t kCtrlD = 0x04;
constexpr std::int64_t kMarkerLength = 78;
// The largest block handed to WritePrinter at once.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

constexpr char16_t kSettingsKeyFormat[] = u"Software\\Talvo\\PrinterDriver\\%s\\%s\\%s";
constexpr char16_t kSettingsVersion[] = u"V5.0";
constexpr char16_t kSettingsKeyName[] = u"JPEG Compression";

// The exception being handled, reported under the method's name.
void ReportCaught(const char16_t* method, int line) noexcept
{
    try {
        throw;
    } catch (const std::exception& caught) {
        TalvoException::DisplayExceptionMessage(caught, kSource, line, method, false);
    } catch (...) {
        TalvoException::DisplayUnknownExceptionMessage(kSource, line, method, false);
    }
}

int DefaultQuality(tagValueEnum option)
{
    switch (option) {
    case VAL_JPEG_COMPRESSION_HIGH_QUALITY:
        return 95;
    case VAL_JPEG_COMPRESSION_MEDIUM_QUALITY:
        return 87;
    case VAL_JPEG_COMPRESSION_LOW_QUALITY:
        return 80;
    default:
        return 100;
    }
}

bool EqualsNoCase(const char* text, std::string_view wanted)
{
    if (text == nullptr || std::strlen(text) != wanted.size())
        return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(wanted[i]))
            return false;
    }
    return true;
}

}  // namespace

PSJpeg::PSJpeg() : file_(INVALID_HANDLE_VALUE) {}

PSJpeg::~PSJpeg()
{
    // The file holds job data: it never outlives the PDEV that captured it.
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        DeleteFileW(path_.c_str());
    }
}

void PSJpeg::ProcessEnablePDEV(HANDLE printer, XDevmode& settings, IPrintOemPS2* plugin, PDEVOBJ pdevobj,
                               XOemPdev& pdev, bool acrobat, bool escapeSuppressed)
{
    try {
        plugin_ = plugin;
        pdevobj_ = pdevobj;
        coreHelper_ = pdev.GetCoreHelper();
        CXString name;
        Printer::GetPrinterName(printer, name);
        if (Printer::IsHiddenGuidPrinter(name))
            name.Empty();
        printerName_ = name;

        bool found = false;
        jpegOption_ = settings.GetOptionValueFromAttributeBytes(FEAT_JPEG_COMPRESSION, &found);
        enabled_ = found && jpegOption_ != VAL_JPEG_COMPRESSION_OFF;
        if (enabled_ && !escapeSuppressed)
            enabled_ = !acrobat;

        const char* protocol = nullptr;
        binary_ = coreHelper_ != nullptr &&
                  SUCCEEDED(coreHelper_->GetOption(nullptr, 0, "%OutputProtocol", &protocol)) &&
                  EqualsNoCase(protocol, "Binary");
    } catch (...) {
        ReportCaught(u"PSJpeg::ProcessEnablePDEV", __LINE__);
    }
}

void PSJpeg::ProcessResetPDEV(PDEVOBJ pdevobj, XOemPdev&, PSJpeg& old)
{
    pdevobj_ = pdevobj;
    if (&old == this)
        return;
    if (file_ != INVALID_HANDLE_VALUE)
        DeleteBufferFile();
    file_ = old.file_;
    old.file_ = INVALID_HANDLE_VALUE;
    capturing_ = old.capturing_;
    old.capturing_ = false;
    path_ = old.path_;
    old.path_.Empty();
    markersWritten_ = old.markersWritten_;
    completedImages_ = old.completedImages_;
    searchStart_ = old.searchStart_;
    searchers_ = std::move(old.searchers_);
    encoder_ = std::move(old.encoder_);
    if (enabled_) {
        ProcessAndSendBufferedPageData(false);
    } else if (file_ != INVALID_HANDLE_VALUE) {
        // Nothing more is captured for this PDEV: what is held goes out now, ahead of its output.
        ProcessAndSendBufferedPageData(true);
        DeleteBufferFile();
    }
}

PSJpeg::Settings PSJpeg::ReadSettings() const
{
    Settings settings;
    settings.quality = DefaultQuality(jpegOption_);
    CXString trimmed = printerName_;
    if (trimmed.Trim().IsEmpty())
        return settings;
    try {
        CXString path;
        path.Format(kSettingsKeyFormat, kSettingsVersion, TalvoUtilities::ConvertPrinterNameToRegistryKey(printerName_),
                    kSettingsKeyName);
        const RegistryKey key(HKEY_LOCAL_MACHINE, path, KEY_READ);
        const auto read = [&](const char16_t* name, int& value, int lowest, int highest) {
            try {
                DWORD stored = 0;
                if (key.GetDwordValue(CXString(name), stored))
                    value = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int32_t>(stored), lowest, highest));
            } catch (const ExceptionRegistryRequest&) {
                // A value that cannot be read keeps its default.
            }
        };
        read(u"Quality", settings.quality, 0, 100);
        read(u"Smoothing", settings.smoothing, 0, 100);
        read(u"DCTMethod", settings.dctMethod, 0, 2);
        int optimize = 0;
        read(u"Optimization", optimize, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        settings.optimize = optimize == 1;
    } catch (const ExceptionRegistryRequest&) {
        // No readable key: every setting keeps its default.
    }
    return settings;
}

void PSJpeg::ProcessStartDoc()
{
    if (file_ == INVALID_HANDLE_VALUE && enabled_) {
        try {
            path_ = OperatingSystem::GetTempFileNameW(CXString(u"tlv"), 0);
            if (!path_.IsEmpty()) {
                file_ = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN,
                                    nullptr);
            }
            if (file_ != INVALID_HANDLE_VALUE) {
                encoder_ = DelayImports::RenderingUtilitiesLibrary().CreateWmUtil(1);
                searchers_ = std::make_unique<Searchers>();
                const Settings settings = ReadSettings();
                encoder_->SetJpegQuality(settings.quality);
                encoder_->SetJpegSmoothing(settings.smoothing);
                encoder_->m_bOptimize = settings.optimize;
                encoder_->SetJpegDCTMethod(settings.dctMethod);
            } else if (!path_.IsEmpty()) {
                DeleteFileW(path_.c_str());
                path_.Empty();
            }
        } catch (...) {
            // Without an encoder nothing is captured: every write goes straight to the output.
            ReportCaught(u"PSJpeg::ProcessStartDoc", __LINE__);
            DeleteBufferFile();
        }
    }
    capturing_ = true;
}

void PSJpeg::ProcessStartPage(XOemPdev&)
{
    if (enabled_)
        ProcessAndSendBufferedPageData(false);
    // A page's definitions may go with its save and restore, and pages may be reordered: each page
    // carries the procset it uses.
    procsetPresent_ = false;
    depth_ = 0;
    capturing_ = true;
}

void PSJpeg::ProcessSendPage(XOemPdev&)
{
    if (enabled_)
        ProcessAndSendBufferedPageData(false);
}

void PSJpeg::ProcessEndDoc(XOemPdev& pdev)
{
    if (file_ != INVALID_HANDLE_VALUE)
        ProcessAndSendBufferedPageData(true);
    DeleteBufferFile();
    // With capturing off the closing byte is the injection dispatch's and the end of document's.
    if (enabled_ && pdev.HasProperty(PDEVPROP_SPOOL_TO_TEMP_FILE) && !pdev.HasProperty(PDEVPROP_CTRL_D_SENT)) {
        pdev.SetDwordProperty(PDEVPROP_CTRL_D_SENT, 1);
        WriteDataToPrinter(&kCtrlD, 1);
    }
}

HRESULT PSJpeg::WriteToBuffer(const void* buffer, DWORD size, DWORD* written)
{
    if (file_ == INVALID_HANDLE_VALUE || !enabled_ || !capturing_)
        return E_NOTIMPL;
    if (buffer == nullptr || size == 0)
        return E_FAIL;
    DWORD done = 0;
    if (WriteFile(file_, buffer, size, &done, nullptr) == FALSE || done != size) {
        // A part that went in would go out twice: the file is cut back to where it was.
        if (done != 0) {
            LARGE_INTEGER back{};
            back.QuadPart = -static_cast<LONGLONG>(done);
            SetFilePointerEx(file_, back, nullptr, FILE_CURRENT);
            SetEndOfFile(file_);
        }
        return E_FAIL;
    }
    if (written != nullptr)
        *written = size;
    return S_OK;
}

void PSJpeg::WriteImageMarker(XOemPdev& pdev, SURFOBJ* source, CLIPOBJ*, XLATEOBJ*, bool begin)
{
    // A marker with no capture to take it would reach the printer, and its flush would wait for
    // an image that is not in the file.
    if (!enabled_ || depth_ != 0 || file_ == INVALID_HANDLE_VALUE || !capturing_)
        return;
    if (source == nullptr || source->iBitmapFormat == BMF_1BPP || source->iBitmapFormat == BMF_PNG)
        return;
    IPrintOemDriverPS* driver = pdev.GetDriverInterface();
    if (driver == nullptr)
        return;
    if (begin && completedImages_ == 0) {
        FlushFileBuffers(file_);
        LARGE_INTEGER size{};
        if (GetFileSizeEx(file_, &size) != FALSE)
            searchStart_ = size.QuadPart;
    }
    const std::string_view marker = begin ? kBeginMarker : kEndMarker;
    DWORD written = 0;
    const HRESULT result =
        driver->DrvWriteSpoolBuf(pdevobj_, const_cast<char*>(marker.data()), static_cast<DWORD>(marker.size()), &written);
    if (FAILED(result) || written != marker.size())
        return;
    markersWritten_ = true;
    if (!begin)
        ++completedImages_;
}

HRESULT PSJpeg::WriteDataToPrinter(const void* bytes, std::size_t count)
{
    capturing_ = false;
    if (bytes == nullptr || count == 0 || plugin_ == nullptr)
        return E_FAIL;
    try {
        const auto* next = static_cast<const std::uint8_t*>(bytes);
        HRESULT result = S_OK;
        while (count > 0 && SUCCEEDED(result)) {
            const std::size_t block = std::min(count, kLargestWrite);
            DWORD written = 0;
            result = plugin_->WritePrinter(pdevobj_, const_cast<std::uint8_t*>(next), static_cast<DWORD>(block),
                                           &written);
            next += block;
            count -= block;
        }
        return result;
    } catch (...) {
        ReportCaught(u"PSJpeg::WriteDataToPrinter", __LINE__);
        return E_FAIL;
    }
}

void PSJpeg::DeleteBufferFile()
{
    capturing_ = false;
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    if (!path_.IsEmpty()) {
        DeleteFileW(path_.c_str());
        path_.Empty();
    }
    // The next document starts afresh; whether it is captured is the PDEV's decision still.
    markersWritten_ = false;
    completedImages_ = 0;
    searchStart_ = 0;
}

void PSJpeg::TruncateBufferFile()
{
    LARGE_INTEGER start{};
    SetFilePointerEx(file_, start, nullptr, FILE_BEGIN);
    SetEndOfFile(file_);
}

bool PSJpeg::ReadBufferFile(std::vector<std::uint8_t>& data)
{
    FlushFileBuffers(file_);
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file_, &size) == FALSE || size.QuadPart <= 0)
        return false;
    data.resize(static_cast<std::size_t>(size.QuadPart));
    LARGE_INTEGER start{};
    if (SetFilePointerEx(file_, start, nullptr, FILE_BEGIN) == FALSE)
        return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, kLargestWrite));
        DWORD read = 0;
        if (ReadFile(file_, data.data() + done, wanted, &read, nullptr) == FALSE || read == 0)
            break;
        done += read;
    }
    // The next capture appends at the end whatever was read.
    LARGE_INTEGER end{};
    SetFilePointerEx(file_, end, nullptr, FILE_END);
    return done == data.size();
}

void PSJpeg::ProcessAndSendBufferedPageData(bool final)
{
    if (file_ == INVALID_HANDLE_VALUE)
        return;
    try {
        std::vector<std::uint8_t> data;
        if (!ReadBufferFile(data))
            return;
        if (!procsetPresent_ && HasImageProcset(data))
            procsetPresent_ = true;

        std::int64_t consumed = 0;
        if (markersWritten_) {
            std::int64_t openBegin = -1;
            consumed = ProcessPageLevelCommands(data, openBegin);
            if (consumed > 0) {
                TruncateBufferFile();
                const std::size_t taken = static_cast<std::size_t>(consumed);
                const std::size_t left = data.size() - taken;
                if (openBegin < 0 || final) {
                    // Nothing open, or nothing more to come: the rest goes out as it is.
                    if (left > 0)
                        WriteDataToPrinter(data.data() + taken, left);
                    if (openBegin < 0) {
                        markersWritten_ = false;
                        completedImages_ = 0;
                    }
                    searchStart_ = 0;
                } else {
                    // An image is open: its part of the page waits in the file for its end marker.
                    capturing_ = true;
                    DWORD written = 0;
                    if (left > 0 && FAILED(WriteToBuffer(data.data() + taken, static_cast<DWORD>(left), &written)))
                        WriteDataToPrinter(data.data() + taken, left);
                    searchStart_ = openBegin - consumed;
                }
                if (final) {
                    markersWritten_ = false;
                    completedImages_ = 0;
                }
                return;
            }
        }
        if (markersWritten_ && !final)
            return;  // an image is open: the page's data stays in the file
        WriteDataToPrinter(data.data(), data.size());
        TruncateBufferFile();
        searchStart_ = 0;
        markersWritten_ = false;
        completedImages_ = 0;
    } catch (...) {
        ReportCaught(u"PSJpeg::ProcessAndSendBufferedPageData", __LINE__);
    }
}

std::int64_t PSJpeg::ProcessPageLevelCommands(const std::vector<std::uint8_t>& data, std::int64_t& openBegin)
{
    openBegin = -1;
    try {
        if (!markersWritten_ || completedImages_ <= 0 || searchers_ == nullptr)
            return 0;
        struct Pair {
            std::size_t begin;
            std::size_t end;
        };
        std::vector<Pair> pairs;
        std::int64_t begin = searchers_->beginMarker.Search(data.data(), data.size(),
                                                            static_cast<std::size_t>(std::max<std::int64_t>(searchStart_, 0)));
        while (begin >= 0 && completedImages_ > 0) {
            const std::int64_t end =
                searchers_->endMarker.Search(data.data(), data.size(), static_cast<std::size_t>(begin + kMarkerLength));
            if (end < 0) {
                openBegin = begin;
                break;
            }
            pairs.push_back({static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
            --completedImages_;
            begin = searchers_->beginMarker.Search(data.data(), data.size(), static_cast<std::size_t>(end + kMarkerLength));
        }
        if (pairs.empty())
            return 0;
        if (openBegin < 0)
            openBegin = begin;

        if (pairs.front().begin > 0)
            WriteDataToPrinter(data.data(), pairs.front().begin);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const std::size_t stretch = pairs[i].begin + kMarkerLength;
            ProcessImageJPEG(data.data() + stretch, pairs[i].end - stretch);
            // Of the end marker, its line feed stays; then what lies up to the next image.
            const std::size_t from = pairs[i].end + kMarkerLength - 1;
            const std::size_t to = i + 1 < pairs.size() ? pairs[i + 1].begin : from + 1;
            WriteDataToPrinter(data.data() + from, to - from);
        }
        return static_cast<std::int64_t>(pairs.back().end) + kMarkerLength;
    } catch (...) {
        ReportCaught(u"PSJpeg::ProcessPageLevelCommands", __LINE__);
        return 0;
    }
}

bool PSJpeg::HasImageProcset(const std::vector<std::uint8_t>& data) const
{
    if (searchers_ == nullptr)
        return false;
    const std::int64_t begin = searchers_->procsetBegin.Search(data.data(), data.size(), 0);
    if (begin < 0)
        return false;
    const std::int64_t beginJpeg = searchers_->beginJpeg.Search(
        data.data(), data.size(), static_cast<std::size_t>(begin) + kProcsetBeginLine.size());
    return beginJpeg >= 0 &&
           searchers_->endJpeg.Search(data.data(), data.size(), static_cast<std::size_t>(beginJpeg) + 10) >= 0;
}
