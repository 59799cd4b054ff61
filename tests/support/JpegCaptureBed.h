// JpegCaptureBed: one PSJpeg between a stand-in of the core driver and a stand-in of the plug-in
// object, wired as the real ones are: what the core writes (its own PostScript and the markers)
// goes through DrvWriteSpoolBuf to the plug-in's WritePrinter, which offers it to the capture
// first and otherwise appends it to the output, as the write path would send it. The image calls
// are written as the core driver writes them (text or binary protocol, every data source), and
// the bitmap hook's bracket is played around them.
#pragma once

#include "DevmodeImage.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "pdev/XOemPdev.h"
#include "renps/jpeg/PSJpeg.h"

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/PersistentAttributes.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jpegbed {

// A COM object that is never counted: it lives as long as the bed.
template <typename Interface>
struct Uncounted : Interface {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override
    {
        if (ppv != nullptr)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// The core helper: answers "%OutputProtocol" only.
struct CoreHelper final : Uncounted<IPrintCoreHelper> {
    std::string protocol = "ASCII";
    HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW*, DWORD, PCSTR feature, PCSTR* option) override
    {
        if (feature == nullptr || option == nullptr || std::strcmp(feature, "%OutputProtocol") != 0)
            return E_INVALIDARG;
        *option = protocol.c_str();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetOptions(PDEVMODEW, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, PDWORD,
                                         PDWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**,
                                             DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR, PCSTR**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR, PCWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR, PCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID, IUnknown*, DWORD, REFIID, LPVOID*) override
    {
        return E_NOTIMPL;
    }
};

// The plug-in object's write entry: the capture first, then the output.
struct Plugin final : Uncounted<IPrintOemPS2> {
    PSJpeg* jpeg = nullptr;
    std::string output;
    int directWrites = 0;  // blocks that reached the output
    HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ, PVOID buffer, DWORD size, PDWORD written) override
    {
        if (jpeg != nullptr && SUCCEEDED(jpeg->WriteToBuffer(buffer, size, written)))
            return S_OK;
        if (buffer == nullptr || size == 0)
            return E_FAIL;
        output.append(static_cast<const char*>(buffer), size);
        ++directWrites;
        if (written != nullptr)
            *written = size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DevMode(DWORD, POEMDMPARAM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableDriver(DWORD, DWORD, PDRVENABLEDATA) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DisableDriver() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*,
                                         DRVENABLEDATA*, PDEVOEM*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ, PDEVOBJ) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Command(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ, DWORD, PVOID, DWORD, BOOL*) override { return E_NOTIMPL; }
};

// The core driver's spool buffer: every block goes on to the plug-in's WritePrinter.
struct Driver final : Uncounted<IPrintOemDriverPS> {
    Plugin* plugin = nullptr;
    HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written) override
    {
        return plugin->WritePrinter(pdevobj, buffer, size, written);
    }
};

// The DEVMODE of a job with feature 1050 at option (none: the feature is absent).
inline DevmodeImage JobDevmode(std::optional<DataModelIds::tagValueEnum> option)
{
    DevmodeImage image = PluginDevmode();
    AttributeBytesIndexedList docProp;
    docProp.SetIntegerValue(DataModelIds::FEAT_COPY_COUNT, 1);
    if (option)
        docProp.SetOptionValue(AttributeBytesFeatureId(DataModelIds::FEAT_JPEG_COMPRESSION), *option);
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), docProp);
    XDevmode writer(image.Get(), image.Size(), false);
    writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, document.GetPersistentAttributesState());
    return image;
}

// An image's pixels, rows from the bottom up, width x components bytes each.
struct Pixels {
    int width = 0;
    int height = 0;
    int components = 1;
    std::string bytes;
};

// A smooth picture with some detail (ramps in each channel, a checker of soft steps): JPEG makes
// it much smaller and keeps it close.
inline Pixels Picture(int width, int height, int components)
{
    Pixels p{width, height, components, {}};
    p.bytes.reserve(static_cast<std::size_t>(width) * height * components);
    const int w = width > 1 ? width - 1 : 1;
    const int h = height > 1 ? height - 1 : 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int checker = ((x / 16 + y / 16) % 2) * 32;
            const int ramps[3] = {x * 200 / w + checker, y * 200 / h + checker, (x + y) * 100 / (w + h) + 60 + checker};
            for (int c = 0; c < components; ++c)
                p.bytes.push_back(static_cast<char>(components == 1 ? (ramps[0] + ramps[1]) / 2 : ramps[c]));
        }
    return p;
}

// Noise: JPEG cannot make it smaller.
inline Pixels Noise(int width, int height, int components, std::uint32_t seed = 12345)
{
    Pixels p{width, height, components, {}};
    for (int i = 0; i < width * height * components; ++i) {
        seed = seed * 1103515245u + 12345u;
        p.bytes.push_back(static_cast<char>(seed >> 16));
    }
    return p;
}

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 32 == 0)
            text += "\r\n";
        text += digits[static_cast<unsigned char>(bytes[i]) >> 4];
        text += digits[static_cast<unsigned char>(bytes[i]) & 15];
    }
    return text;
}

// PostScript RunLength data: literal runs only where nothing repeats, ended by 128.
inline std::string RunLength(const std::string& bytes)
{
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t run = 1;
        while (i + run < bytes.size() && run < 128 && bytes[i + run] == bytes[i])
            ++run;
        if (run >= 2) {
            out += static_cast<char>(257 - run);
            out += bytes[i];
            i += run;
            continue;
        }
        std::size_t literal = 1;
        while (i + literal < bytes.size() && literal < 128 &&
               !(i + literal + 1 < bytes.size() && bytes[i + literal] == bytes[i + literal + 1]))
            ++literal;
        out += static_cast<char>(literal - 1);
        out.append(bytes, i, literal);
        i += literal;
    }
    out += static_cast<char>(128);
    return out;
}

inline std::string Ascii85(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::size_t n = std::min<std::size_t>(4, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        if (n == 4 && group == 0) {
            out += 'z';
            continue;
        }
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>('!' + group % 85);
            group /= 85;
        }
        out.append(digits, n + 1);
        if (out.size() % 64 < 5)
            out += "\r\n";
    }
    return out + "~>";
}

// The data sources of the core's image call.
enum class Source { Raw = 0, Hex = 1, RunLength = 2, Ascii85 = 3 };

// Placement of an image on the page, in points.
struct Place {
    int x = 72;
    int y = 400;
    int w = 288;
    int h = 216;
};

inline void AppendInt32(std::string& out, std::int32_t value)
{
    out += static_cast<char>(133);
    const auto raw = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((raw >> shift) & 0xFF);
}

// The core's image call: its argument line (text) or block (binary), the operator line, the data,
// the restore and the grestore after it.
inline std::string ImageCall(const Pixels& p, Source source, bool binary, const Place& at = {})
{
    const int bits = p.components * 8;
    const int args[14] = {p.width, p.height, bits, 0, at.x, at.y, at.w, at.h, 0, 0, static_cast<int>(source), 0, 0, 0};
    std::string call;
    if (binary) {
        call += static_cast<char>(146);
        call += static_cast<char>(78);
        for (int value : args)
            AppendInt32(call, value);
        call += "\r\n    ";
    } else {
        call += ":";
        for (int value : args)
            call += " " + std::to_string(value);
        call += "\r\n";
    }
    call += "doNimage\r\n";
    switch (source) {
    case Source::Raw:
        call += p.bytes;
        break;
    case Source::Hex:
        call += Hex(p.bytes);
        break;
    case Source::RunLength:
        call += RunLength(p.bytes);
        break;
    case Source::Ascii85:
        call += Ascii85(RunLength(p.bytes));
        break;
    }
    call += " Z\r\n;\r\n";
    return call;
}

// The core's prolog as far as the image calls need it: its abbreviations and its image procset.
// The procset is the plug-in's replacement without its JPEG procedures, as the core's own resource
// of that name defines the same image procedures.
inline std::string CoreProlog()
{
    std::string prolog =
        "%!PS-Adobe-3.0\r\n%%Pages: (atend)\r\n%%EndComments\r\n%%BeginProlog\r\n"
        "/d/def load def/b{bind d}bind d/bd{bind d}bind d/@/dup load d/`/begin load d/E/end load d\r\n"
        "/~/exch load d/^/index load d/?/ifelse load d/!/pop load d/+/translate load d/+S/scale load d\r\n"
        "/T true d/F false d/fx{cvi}b/rf/rectfill load d/scol/setcolor load d\r\n"
        "/colspA/DeviceGray d/colspABC/DeviceRGB d/:/gsave load d/;/grestore load d\r\n";
    const ByteBuffer procset = PSJpeg::GetImageProcset();
    const std::string text(reinterpret_cast<const char*>(procset.data()), procset.size());
    bool inBeginJpeg = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at) + 2;
        const std::string line = text.substr(at, end - at);
        at = end;
        if (line.rfind("/beginjpeg", 0) == 0)
            inBeginJpeg = true;
        const bool jpegOnly = inBeginJpeg || line.rfind("/jpeg", 0) == 0 || line.rfind("/endjpeg", 0) == 0;
        if (inBeginJpeg && line.find("}bd") != std::string::npos)
            inBeginJpeg = false;
        if (!jpegOnly)
            prolog += line;
    }
    return prolog + "%%EndProlog\r\n%%BeginSetup\r\n%%EndSetup\r\n";
}

// The bed itself. Enable() decides with a DEVMODE of the option and the printer handle given.
class Bed {
public:
    Bed()
    {
        plugin.jpeg = &jpeg;
        driver.plugin = &plugin;
        pdev.SetDriverInterface(&driver);
        pdev.SetCoreHelper(&helper);
        pdevobj.pdevOEM = nullptr;
    }

    void Enable(std::optional<DataModelIds::tagValueEnum> option = DataModelIds::VAL_JPEG_COMPRESSION_HIGH_QUALITY,
                bool binary = false, HANDLE printer = nullptr, bool acrobat = false, bool suppressed = false)
    {
        helper.protocol = binary ? "Binary" : "ASCII";
        DevmodeImage devmode = JobDevmode(option);
        XDevmode settings(devmode.Get(), devmode.Size(), false);
        jpeg.ProcessEnablePDEV(printer, settings, &plugin, &pdevobj, pdev, acrobat, suppressed);
    }

    // The core writes bytes of its own.
    void Core(std::string_view bytes)
    {
        DWORD written = 0;
        driver.DrvWriteSpoolBuf(&pdevobj, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
    }
    // A bitmap call as the hook brackets it; the core writes the call in blocks of at most block
    // bytes (0: all at once).
    void Image(std::string_view call, ULONG format = BMF_24BPP, std::size_t block = 0)
    {
        SURFOBJ source{};
        source.iBitmapFormat = format;
        jpeg.WriteImageMarker(pdev, &source, nullptr, nullptr, true);
        jpeg.EnterCoreCall();
        for (std::size_t at = 0; at < call.size();) {
            const std::size_t n = block == 0 ? call.size() : std::min(block, call.size() - at);
            Core(call.substr(at, n));
            at += n;
        }
        jpeg.LeaveCoreCall();
        jpeg.WriteImageMarker(pdev, &source, nullptr, nullptr, false);
    }

    void StartDoc() { jpeg.ProcessStartDoc(); }
    void StartPage(int number)
    {
        jpeg.ProcessStartPage(pdev);
        const std::string n = std::to_string(number);
        Core("%%Page: " + n + " " + n + "\r\n%%BeginPageSetup\r\n/pagesave save def\r\n%%EndPageSetup\r\n");
    }
    void SendPage()
    {
        Core("pagesave restore\r\nshowpage\r\n%%PageTrailer\r\n");
        jpeg.ProcessSendPage(pdev);
    }
    void EndDoc()
    {
        Core("%%Trailer\r\n%%EOF\r\n");
        jpeg.ProcessEndDoc(pdev);
    }

    // A whole one-page job around the page body.
    std::string OnePageJob(const std::vector<std::string>& imageCalls, ULONG format = BMF_24BPP)
    {
        StartDoc();
        Core(CoreProlog());
        StartPage(1);
        for (const std::string& call : imageCalls) {
            Core("0 0 0 setrgbcolor\r\n");
            Image(call, format);
        }
        SendPage();
        EndDoc();
        return plugin.output;
    }

    PSJpeg jpeg;
    XOemPdev pdev;
    DEVOBJ pdevobj{};
    Plugin plugin;
    Driver driver;
    CoreHelper helper;
};

}  // namespace jpegbed
