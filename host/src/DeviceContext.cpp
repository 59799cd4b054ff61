#include "host/DeviceContext.h"

#include "host/CoreDdi.h"
#include "host/CorePostScript.h"
#include "host/OutsideInput.h"
#include "PdevRegistry.h"

#include "platform/DevMode.h"
#include "platform/System.h"
#include "t2util/CXString.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/LittleEndian.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

namespace host {

namespace {

// Escapes the core answers itself.
constexpr ULONG kQueryEscSupport = 8;
constexpr ULONG kPassThrough = 19;
constexpr ULONG kGetTechnology = 20;
constexpr ULONG kPostScriptPassThrough = 4115;
constexpr ULONG kPostScriptIdentify = 4117;
constexpr ULONG kPostScriptInjection = 4118;
// The plug-in's escapes by which a client sets and reads PDEV properties.
constexpr ULONG kOemEscSetProperty = 0xF43574AA;
constexpr ULONG kOemEscGetPropertySize = 0xF43574AB;
constexpr ULONG kOemEscGetPropertyBytes = 0xF43574AC;

constexpr FLONG kEndDocAbort = 1;        // ED_ABORTDOC
constexpr DWORD kNotHandled = 50;        // ERROR_NOT_SUPPORTED: Command did nothing at the point
constexpr DWORD kWordUnset = 0xFFFFFFFF; // what the core puts in the return word before Command
constexpr ULONG kDdiVersion = 0x00030100;  // the DDI version of the core's own function table
constexpr ULONG kPatterns = 6;             // the standard hatch brushes GDI asks a driver for
constexpr ULONG kGdiInfoVersion = 0x5000;
constexpr ULONG kRasterPrinter = 2;        // DT_RASPRINTER
constexpr ULONG kHalftone24Bits = 6;       // HT_FORMAT_24BPP
constexpr USHORT kDeviceSurface = 1;       // STYPE_DEVICE
constexpr USHORT kBitmapSurface = 0;       // STYPE_BITMAP
constexpr USHORT kTopDown = 1;             // BMF_TOPDOWN
constexpr MIX kCopyPen = 0x0D0D;           // R2_COPYPEN, foreground and background
constexpr FLONG kWindingFill = 2;          // FP_WINDINGMODE
constexpr ULONG kHalftoneStretch = 4;      // HALFTONE
constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ROP4 kPatternCopy = 0xF0F0;
constexpr LONG kDefaultMarginPoints = 18;  // a quarter inch, until the plug-in says otherwise

struct InjectionPointName {
    DWORD point;
    const char* name;
};
constexpr InjectionPointName kInjectionNames[] = {
    {PSINJECT_BEGINSTREAM, "PSINJECT_BEGINSTREAM"},
    {PSINJECT_PSADOBE, "PSINJECT_PSADOBE"},
    {PSINJECT_PAGESATEND, "PSINJECT_PAGESATEND"},
    {PSINJECT_PAGES, "PSINJECT_PAGES"},
    {PSINJECT_DOCNEEDEDRES, "PSINJECT_DOCNEEDEDRES"},
    {PSINJECT_DOCSUPPLIEDRES, "PSINJECT_DOCSUPPLIEDRES"},
    {PSINJECT_PAGEORDER, "PSINJECT_PAGEORDER"},
    {PSINJECT_ORIENTATION, "PSINJECT_ORIENTATION"},
    {PSINJECT_BOUNDINGBOX, "PSINJECT_BOUNDINGBOX"},
    {PSINJECT_DOCUMENTPROCESSCOLORS, "PSINJECT_DOCUMENTPROCESSCOLORS"},
    {PSINJECT_COMMENTS, "PSINJECT_COMMENTS"},
    {PSINJECT_BEGINDEFAULTS, "PSINJECT_BEGINDEFAULTS"},
    {PSINJECT_ENDDEFAULTS, "PSINJECT_ENDDEFAULTS"},
    {PSINJECT_BEGINPROLOG, "PSINJECT_BEGINPROLOG"},
    {PSINJECT_ENDPROLOG, "PSINJECT_ENDPROLOG"},
    {PSINJECT_BEGINSETUP, "PSINJECT_BEGINSETUP"},
    {PSINJECT_ENDSETUP, "PSINJECT_ENDSETUP"},
    {PSINJECT_TRAILER, "PSINJECT_TRAILER"},
    {PSINJECT_EOF, "PSINJECT_EOF"},
    {PSINJECT_ENDSTREAM, "PSINJECT_ENDSTREAM"},
    {PSINJECT_DOCUMENTPROCESSCOLORSATEND, "PSINJECT_DOCUMENTPROCESSCOLORSATEND"},
    {PSINJECT_PAGENUMBER, "PSINJECT_PAGENUMBER"},
    {PSINJECT_BEGINPAGESETUP, "PSINJECT_BEGINPAGESETUP"},
    {PSINJECT_ENDPAGESETUP, "PSINJECT_ENDPAGESETUP"},
    {PSINJECT_PAGETRAILER, "PSINJECT_PAGETRAILER"},
    {PSINJECT_PLATECOLOR, "PSINJECT_PLATECOLOR"},
    {PSINJECT_SHOWPAGE, "PSINJECT_SHOWPAGE"},
    {PSINJECT_PAGEBBOX, "PSINJECT_PAGEBBOX"},
    {PSINJECT_ENDPAGECOMMENTS, "PSINJECT_ENDPAGECOMMENTS"},
    {PSINJECT_VMSAVE, "PSINJECT_VMSAVE"},
    {PSINJECT_VMRESTORE, "PSINJECT_VMRESTORE"},
};

std::string InjectionName(DWORD point)
{
    for (const InjectionPointName& entry : kInjectionNames) {
        if (entry.point == point)
            return entry.name;
    }
    return std::to_string(point);
}

bool IsPageLevelPoint(DWORD point)
{
    return point >= PSINJECT_PAGENUMBER;
}

std::string Hex(unsigned long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%08lX", value);
    return text;
}

std::string Utf8(const std::u16string& text)
{
    return CXString(text).ToUtf8();
}

std::u16string UserName()
{
    char16_t name[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(name, &size))
        return u"";
    return name;
}

constexpr std::size_t Row(CoreDdi ddi)
{
    return static_cast<std::size_t>(ddi);
}

// The live core PDEVs by their DEVOBJ, for the core's functions and its spool-buffer writer, which
// the plug-in hands the DEVOBJ back to.
struct PdevRegistry {
    std::mutex lock;
    std::unordered_map<const DEVOBJ*, CorePdev*> pdevs;
};

PdevRegistry& Registry()
{
    static PdevRegistry registry;
    return registry;
}

// The device context whose DDI call runs on this thread, for a core function the plug-in calls
// with a surface the core does not know.
thread_local DeviceContext* tCalling = nullptr;

// The process-wide answer to "does the driver run in the spooler", set by the live device contexts.
std::mutex contextLock;
int contextUsers = 0;

}  // namespace

std::string DdiName(ULONG index)
{
    static const std::unordered_map<ULONG, std::string> names = {
#define HOST_CORE_DDI_NAME(name, index, pfn) {index, "Drv" #name},
        HOST_CORE_DDI(HOST_CORE_DDI_NAME)
#undef HOST_CORE_DDI_NAME
    };
    const auto found = names.find(index);
    return found == names.end() ? "DDI function " + std::to_string(index) : found->second;
}

// One PDEV of the simulated core, from DrvEnablePDEV to DrvDisablePDEV, and the core's own DDI
// functions for it.
class CorePdev {
public:
    explicit CorePdev(DeviceContext& owner) : dc(owner) {}
    ~CorePdev()
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        Registry().pdevs.erase(&devobj);
    }
    CorePdev(const CorePdev&) = delete;
    CorePdev& operator=(const CorePdev&) = delete;

    void Register()
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        Registry().pdevs[&devobj] = this;
    }

    // ---- the core's output

    void Emit(const std::string& text) { dc.output_.Write(text); }
    bool Healthy() const { return !dc.output_.Failed() && dc.fault_.empty(); }
    void Fault(const std::string& fault)
    {
        if (dc.fault_.empty())
            dc.fault_ = fault;
    }

    // Command at the point; the application's injected text for it follows. Answers the return word.
    DWORD Inject(DWORD point, bool* applicationReplaced = nullptr)
    {
        DWORD word = kNotHandled;
        if (plugin != nullptr) {
            word = kWordUnset;
            const HRESULT hr = plugin->Command(&devobj, point, nullptr, 0, &word);
            const std::string call = "Command(" + InjectionName(point) + ")";
            dc.trace_.AddCall({call, hr, word, false});
            if (hr == E_NOTIMPL) {
                word = kNotHandled;
            } else if (hr != S_OK) {
                Fault(call + " answered " + HresultName(hr) + " with return word " + std::to_string(word));
                word = kNotHandled;
            } else if (word != 0 && word != kNotHandled) {
                Fault(call + " answered S_OK with return word " + std::to_string(word) +
                      ", which is neither ERROR_SUCCESS (0) nor ERROR_NOT_SUPPORTED (50)");
                word = kNotHandled;
            }
        }
        bool injected = false;
        for (const DeviceContext::Injection& injection : dc.injections_) {
            if (injection.point != point)
                continue;
            if (IsPageLevelPoint(point) && injection.page != 0 && injection.page != dc.pages_)
                continue;
            Emit(injection.text);
            injected = true;
        }
        if (applicationReplaced != nullptr)
            *applicationReplaced = injected;
        return word;
    }

    // A comment the plug-in (or the application) may replace: the core omits its own when told so.
    void Replaceable(DWORD point, const std::string& line)
    {
        bool replaced = false;
        if (Inject(point, &replaced) != 0 && !replaced)
            Emit(line);
    }

    std::string Integer(long value) const { return std::to_string(value); }

    void WriteHeader()
    {
        const PageGeometry& page = geometry;
        dc.documentGeometry_ = page;
        Inject(PSINJECT_BEGINSTREAM);
        Inject(PSINJECT_PSADOBE);
        Emit("%!PS-Adobe-3.0\r\n");
        Emit("%%Title: " + coreps::DscText(dc.documentName_) + "\r\n");
        Emit("%%Creator: renps-print\r\n");
        Emit("%%For: " + coreps::DscText(UserName()) + "\r\n");
        Replaceable(PSINJECT_BOUNDINGBOX,
                    "%%BoundingBox: 0 0 " + Integer(page.paperWidth) + " " + Integer(page.paperLength) + "\r\n");
        Replaceable(PSINJECT_PAGESATEND, "%%Pages: (atend)\r\n");
        Replaceable(PSINJECT_PAGEORDER, "%%PageOrder: Ascend\r\n");
        Replaceable(PSINJECT_ORIENTATION,
                    std::string("%%Orientation: ") + (page.Landscape() ? "Landscape" : "Portrait") + "\r\n");
        Replaceable(PSINJECT_DOCUMENTPROCESSCOLORS, "%%DocumentProcessColors: (atend)\r\n");
        Emit("%%DocumentNeededResources: (atend)\r\n");
        Inject(PSINJECT_DOCNEEDEDRES);
        Emit("%%DocumentSuppliedResources: (atend)\r\n");
        Inject(PSINJECT_DOCSUPPLIEDRES);
        Emit("%%LanguageLevel: 2\r\n");
        Inject(PSINJECT_COMMENTS);
        Emit("%%EndComments\r\n");
        if (dc.options_.defaultsSection) {
            Emit("%%BeginDefaults\r\n");
            Inject(PSINJECT_BEGINDEFAULTS);
            Inject(PSINJECT_ENDDEFAULTS);
            Emit("%%EndDefaults\r\n");
        }
        Emit("%%BeginProlog\r\n");
        Inject(PSINJECT_BEGINPROLOG);
        Emit(coreps::Prolog());
        Inject(PSINJECT_ENDPROLOG);
        Emit("%%EndProlog\r\n");
        Emit("%%BeginSetup\r\n");
        Inject(PSINJECT_BEGINSETUP);
        Emit(coreps::PageSizeFeature(page));
        Inject(PSINJECT_ENDSETUP);
        Emit("%%EndSetup\r\n");
        dc.headerWritten_ = true;
    }

    void WritePageHeader()
    {
        font.reset();
        colour.reset();
        const std::string page = Integer(dc.pages_);
        Replaceable(PSINJECT_PAGENUMBER, "%%Page: " + page + " " + page + "\r\n");
        if (dc.options_.pageBoundingBox)
            Replaceable(PSINJECT_PAGEBBOX, "%%PageBoundingBox: 0 0 " + Integer(geometry.paperWidth) + " " +
                                                Integer(geometry.paperLength) + "\r\n");
        Inject(PSINJECT_ENDPAGECOMMENTS);
        Emit("%%EndPageComments\r\n");
        Emit("%%BeginPageSetup\r\n");
        Inject(PSINJECT_BEGINPAGESETUP);
        // A ResetDC may have changed the paper; the new one is set before the page's save, so that
        // it outlives the page.
        if (dc.documentGeometry_ && (dc.documentGeometry_->paperWidth != geometry.paperWidth ||
                                     dc.documentGeometry_->paperLength != geometry.paperLength)) {
            Emit(coreps::PageSizeFeature(geometry));
            dc.documentGeometry_ = geometry;
        }
        if (dc.options_.pageSave) {
            Inject(PSINJECT_VMSAVE);
            Emit("/pagesave save def\r\n");
        }
        Emit(coreps::PageCoordinates(geometry));
        Inject(PSINJECT_ENDPAGESETUP);
        Emit("%%EndPageSetup\r\n");
    }

    void WritePageEnd()
    {
        Inject(PSINJECT_SHOWPAGE);
        Emit("showpage\r\n");
        if (dc.options_.pageSave) {
            Emit("pagesave restore\r\n");
            Inject(PSINJECT_VMRESTORE);
        }
        Emit("%%PageTrailer\r\n");
        Inject(PSINJECT_PAGETRAILER);
    }

    void WriteTrailer()
    {
        Emit("%%Trailer\r\n");
        Inject(PSINJECT_TRAILER);
        Replaceable(PSINJECT_PAGES, "%%Pages: " + Integer(dc.pages_) + "\r\n");
        Emit("%%DocumentNeededResources: font Courier Helvetica\r\n");
        Inject(PSINJECT_DOCNEEDEDRES);
        Emit("%%DocumentSuppliedResources: procset Pscript_Win_Basic 1.0 0\r\n%%+ file Pscript_Win_Dib_L2 5.0 0\r\n");
        Inject(PSINJECT_DOCSUPPLIEDRES);
        // The trailer resolves the header's (atend).
        Replaceable(PSINJECT_DOCUMENTPROCESSCOLORSATEND, "%%DocumentProcessColors: Black\r\n");
        Emit("%%EOF\r\n");
        Inject(PSINJECT_EOF);
        Inject(PSINJECT_ENDSTREAM);
    }

    // ---- the core's DDI functions

    BOOL OnStartDoc(LPWSTR name, DWORD job)
    {
        if (!dc.inDocument_) {
            Fault("the core's DrvStartDoc was called outside a document");
            return FALSE;
        }
        if (job != 0) {
            if (job != dc.jobId_)
                Fault("the core's DrvStartDoc was given job id " + std::to_string(job) + ", GDI started job " +
                      std::to_string(dc.jobId_));
            if (name == nullptr || dc.documentName_ != std::u16string(name))
                Fault("the core's DrvStartDoc was given another document name than GDI's " +
                      Quoted(Utf8(dc.documentName_)));
            if (dc.options_.headerTiming == HeaderTiming::StartDoc && !dc.headerWritten_)
                WriteHeader();
        }
        return Healthy();
    }

    BOOL OnStartPage()
    {
        if (!dc.inDocument_) {
            Fault("the core's DrvStartPage was called outside a document");
            return FALSE;
        }
        ++dc.pages_;
        dc.pageOpen_ = true;
        if (!dc.headerWritten_)
            WriteHeader();
        WritePageHeader();
        return Healthy();
    }

    BOOL OnSendPage()
    {
        if (!dc.pageOpen_) {
            Fault("the core's DrvSendPage was called without a page");
            return FALSE;
        }
        WritePageEnd();
        dc.pageOpen_ = false;
        return Healthy();
    }

    BOOL OnEndDoc(FLONG flags)
    {
        if ((flags & kEndDocAbort) != 0) {
            dc.output_.Discard();
            return TRUE;
        }
        if (!dc.headerWritten_)
            WriteHeader();
        dc.deliveredBeforeTrailer_ = dc.output_.BytesDelivered();
        WriteTrailer();
        dc.output_.Flush();
        return Healthy();
    }

    // What GDI handed the call, checked against what the plug-in passed on.
    template <typename T>
    const T* Payload(const void* passed, const char* what)
    {
        if (passed == nullptr || passed != payload) {
            Fault(std::string("the plug-in passed the core another ") + what + " than GDI gave it");
            return nullptr;
        }
        return static_cast<const T*>(payload);
    }

    const Colour* BrushColour(const void* passed)
    {
        if (passed == nullptr || passed != brush) {
            Fault("the plug-in passed the core another BRUSHOBJ than GDI gave it");
            return nullptr;
        }
        return &static_cast<const Brush*>(brush)->colour;
    }

    void SetColour(const Colour& wanted)
    {
        if (!colour || *colour != wanted) {
            Emit(coreps::ColourOf(wanted));
            colour = wanted;
        }
    }

    BOOL OnTextOut(STROBJ* text, BRUSHOBJ* foreground)
    {
        const TextRun* run = Payload<TextRun>(text, "STROBJ");
        if (run == nullptr)
            return FALSE;
        if (!font || font->first != run->face || font->second != run->size) {
            Emit(coreps::Font(run->face, run->size));
            font = std::make_pair(run->face, run->size);
        }
        if (foreground != nullptr && BrushColour(foreground) == nullptr)
            return FALSE;
        SetColour(run->colour);
        Emit(coreps::Text(*run));
        return Healthy();
    }

    BOOL OnPath(PATHOBJ* path, BRUSHOBJ* fill, BRUSHOBJ* stroke, bool filled, bool stroked)
    {
        const Shape* shape = Payload<Shape>(path, "PATHOBJ");
        if (shape == nullptr)
            return FALSE;
        const Colour* fillColour = filled ? BrushColour(fill) : nullptr;
        const Colour* strokeColour = stroked ? BrushColour(stroke) : nullptr;
        if ((filled && fillColour == nullptr) || (stroked && strokeColour == nullptr))
            return FALSE;
        Emit(coreps::Path(*shape));
        if (filled && stroked) {
            SetColour(*fillColour);
            Emit("gsave fill grestore\r\n");
        } else if (filled) {
            SetColour(*fillColour);
            Emit("fill\r\n");
        }
        if (stroked) {
            SetColour(*strokeColour);
            Emit(Integer(shape->lineWidth) + " setlinewidth stroke\r\n");
        }
        return Healthy();
    }

    BOOL OnImage(SURFOBJ* sourceSurface, const RECTL* part, const RECTL* destination)
    {
        if (sourceSurface == nullptr || sourceSurface != source || destination == nullptr) {
            Fault("the plug-in passed the core another source surface or destination than GDI gave it");
            return FALSE;
        }
        Emit(coreps::Image(*sourceSurface, part, *destination));
        return Healthy();
    }

    BOOL OnCopyBits(SURFOBJ* sourceSurface, RECTL* destination, POINTL* from)
    {
        if (destination == nullptr || from == nullptr)
            return FALSE;
        const RECTL part{from->x, from->y, from->x + destination->right - destination->left,
                         from->y + destination->bottom - destination->top};
        return OnImage(sourceSurface, &part, destination);
    }

    BOOL OnBitBlt(SURFOBJ* sourceSurface, RECTL* target, POINTL* from, BRUSHOBJ* fill)
    {
        if (sourceSurface != nullptr)
            return OnCopyBits(sourceSurface, target, from);
        const Colour* colourOfFill = BrushColour(fill);
        if (colourOfFill == nullptr || target == nullptr)
            return FALSE;
        SetColour(*colourOfFill);
        Emit(coreps::Rectangle(*target));
        return Healthy();
    }

    ULONG OnEscape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output)
    {
        const auto* in = static_cast<const std::uint8_t*>(input);
        switch (code) {
        case kQueryEscSupport: {
            if (in == nullptr || inputSize < 4)
                return 0;
            const DWORD asked = LittleEndian::ReadU32(in, inputSize, 0);
            for (ULONG known : {kQueryEscSupport, kPassThrough, kGetTechnology, kPostScriptPassThrough,
                                kPostScriptIdentify, kPostScriptInjection}) {
                if (asked == known)
                    return 1;
            }
            return 0;
        }
        case kPassThrough:
        case kPostScriptPassThrough: {
            // A 16-bit count, then the bytes.
            if (in == nullptr || inputSize < 2 || !dc.inDocument_)
                return 0;
            const std::size_t count =
                std::min<std::size_t>(LittleEndian::ReadU16(in, inputSize, 0), inputSize - 2);
            dc.output_.Write(in + 2, count);
            return static_cast<ULONG>(count);
        }
        case kGetTechnology: {
            static constexpr char kTechnology[] = "PostScript";
            if (output == nullptr || outputSize < sizeof kTechnology)
                return 0;
            std::memcpy(output, kTechnology, sizeof kTechnology);
            return 1;
        }
        case kPostScriptIdentify:
            return 1;
        case kPostScriptInjection: {
            // PSINJECTDATA: the text's length, the injection point, the page, then the text.
            if (in == nullptr || inputSize < 8)
                return 0;
            const DWORD length = LittleEndian::ReadU32(in, inputSize, 0);
            const WORD point = LittleEndian::ReadU16(in, inputSize, 4);
            const WORD page = LittleEndian::ReadU16(in, inputSize, 6);
            if (length > inputSize - 8)
                return 0;
            dc.injections_.push_back({point, page, std::string(reinterpret_cast<const char*>(in) + 8, length)});
            return 1;
        }
        default:
            return 0;
        }
    }

    // A core function runs for the PDEV of its first surface; anything it throws is kept as the
    // device context's fault and the function fails, for nothing may be thrown into the plug-in.
    template <typename Result>
    static Result Dispatch(SURFOBJ* surface, CoreDdi ddi, Result failed, const std::function<Result(CorePdev&)>& work)
    {
        const std::string name = DdiName(kCoreDdiIndices[Row(ddi)]);
        CorePdev* pdev = surface == nullptr ? nullptr : FindCorePdev(static_cast<const DEVOBJ*>(surface->dhpdev));
        if (pdev == nullptr) {
            if (tCalling != nullptr && tCalling->fault_.empty())
                tCalling->fault_ = "the plug-in called the core's " + name + " with a surface of no PDEV of the core";
            return failed;
        }
        ++pdev->coreCalls[Row(ddi)];
        try {
            return work(*pdev);
        } catch (const std::exception& e) {
            pdev->Fault("the core's " + name + " failed: " + e.what());
        } catch (...) {
            pdev->Fault("the core's " + name + " failed");
        }
        return failed;
    }

    DeviceContext& dc;
    DEVOBJ devobj{};
    std::vector<std::uint8_t> devmode;
    std::u16string printerName;
    GDIINFO gdi{};
    DEVINFO devinfo{};
    SURFOBJ surface{};
    PageGeometry geometry;
    IPrintOemPS2* plugin = nullptr;  // the plug-in object that enabled this PDEV
    bool ownInstance = false;        // made for this PDEV (one object per PDEV)
    bool throughPlugin = false;      // the plug-in answered the WritePrinter probe
    std::array<PFN, kCoreDdiCount> hooks{};
    std::array<std::size_t, kCoreDdiCount> coreCalls{};
    std::array<HSURF, kPatterns> patterns{};
    DRVFN coreTable[kCoreDdiCount] = {};
    // What GDI handed the drawing call under way.
    const void* payload = nullptr;
    const void* brush = nullptr;
    const SURFOBJ* source = nullptr;
    // The page's font and colour as the core last set them.
    std::optional<std::pair<Typeface, LONG>> font;
    std::optional<Colour> colour;
};

CorePdev* FindCorePdev(const DEVOBJ* devobj)
{
    std::lock_guard<std::mutex> guard(Registry().lock);
    const auto found = Registry().pdevs.find(devobj);
    return found == Registry().pdevs.end() ? nullptr : found->second;
}

bool WriteToDevicePdev(const DEVOBJ* devobj, const void* bytes, DWORD size, DWORD* written, HRESULT& answer)
{
    CorePdev* pdev = FindCorePdev(devobj);
    if (pdev == nullptr)
        return false;
    const bool taken = pdev->dc.Output().Write(bytes, size);
    if (written != nullptr)
        *written = taken ? size : 0;
    answer = taken ? S_OK : E_FAIL;
    return true;
}

namespace {

BOOL CoreCopyBits(SURFOBJ* dest, SURFOBJ* src, CLIPOBJ*, XLATEOBJ*, RECTL* destination, POINTL* from)
{
    return CorePdev::Dispatch<BOOL>(dest, CoreDdi::CopyBits, FALSE,
                          [&](CorePdev& pdev) { return pdev.OnCopyBits(src, destination, from); });
}

BOOL CoreBitBlt(SURFOBJ* target, SURFOBJ* src, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* area, POINTL* from, POINTL*,
                BRUSHOBJ* fill, POINTL*, ROP4)
{
    return CorePdev::Dispatch<BOOL>(target, CoreDdi::BitBlt, FALSE,
                          [&](CorePdev& pdev) { return pdev.OnBitBlt(src, area, from, fill); });
}

BOOL CoreStretchBlt(SURFOBJ* dest, SURFOBJ* src, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                    RECTL* destination, RECTL* part, POINTL*, ULONG)
{
    return CorePdev::Dispatch<BOOL>(dest, CoreDdi::StretchBlt, FALSE,
                          [&](CorePdev& pdev) { return pdev.OnImage(src, part, destination); });
}

BOOL CoreTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ* foreground, BRUSHOBJ*,
                 POINTL*, MIX)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::TextOut, FALSE,
                          [&](CorePdev& pdev) { return pdev.OnTextOut(text, foreground); });
}

BOOL CoreStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* stroke, POINTL*, LINEATTRS*, MIX)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::StrokePath, FALSE,
                          [&](CorePdev& pdev) { return pdev.OnPath(path, nullptr, stroke, false, true); });
}

BOOL CoreFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ*, BRUSHOBJ* fill, POINTL*, MIX, FLONG)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::FillPath, FALSE,
                          [&](CorePdev& pdev) { return pdev.OnPath(path, fill, nullptr, true, false); });
}

BOOL CoreStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* stroke, LINEATTRS*,
                           BRUSHOBJ* fill, POINTL*, MIX, FLONG)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::StrokeAndFillPath, FALSE,
                          [&](CorePdev& pdev) { return pdev.OnPath(path, fill, stroke, true, true); });
}

BOOL CoreStartPage(SURFOBJ* surface)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::StartPage, FALSE, [&](CorePdev& pdev) { return pdev.OnStartPage(); });
}

BOOL CoreSendPage(SURFOBJ* surface)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::SendPage, FALSE, [&](CorePdev& pdev) { return pdev.OnSendPage(); });
}

ULONG CoreEscape(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output)
{
    return CorePdev::Dispatch<ULONG>(surface, CoreDdi::Escape, 0, [&](CorePdev& pdev) {
        return pdev.OnEscape(code, inputSize, input, outputSize, output);
    });
}

BOOL CoreStartDoc(SURFOBJ* surface, LPWSTR name, DWORD job)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::StartDoc, FALSE,
                          [&](CorePdev& pdev) { return pdev.OnStartDoc(name, job); });
}

BOOL CoreEndDoc(SURFOBJ* surface, FLONG flags)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::EndDoc, FALSE, [&](CorePdev& pdev) { return pdev.OnEndDoc(flags); });
}

BOOL CoreStretchBltROP(SURFOBJ* dest, SURFOBJ* src, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                       RECTL* destination, RECTL* part, POINTL*, ULONG, BRUSHOBJ*, DWORD)
{
    return CorePdev::Dispatch<BOOL>(dest, CoreDdi::StretchBltROP, FALSE,
                          [&](CorePdev& pdev) { return pdev.OnImage(src, part, destination); });
}

// The host's documents draw nothing through these; the core takes them and leaves no mark.
BOOL CorePlgBlt(SURFOBJ* dest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*, RECTL*,
                POINTL*, ULONG)
{
    return CorePdev::Dispatch<BOOL>(dest, CoreDdi::PlgBlt, FALSE, [](CorePdev& pdev) { return static_cast<BOOL>(pdev.Healthy()); });
}

BOOL CoreTransparentBlt(SURFOBJ* dest, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG)
{
    return CorePdev::Dispatch<BOOL>(dest, CoreDdi::TransparentBlt, FALSE,
                          [](CorePdev& pdev) { return static_cast<BOOL>(pdev.Healthy()); });
}

BOOL CoreAlphaBlend(SURFOBJ* dest, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*)
{
    return CorePdev::Dispatch<BOOL>(dest, CoreDdi::AlphaBlend, FALSE,
                          [](CorePdev& pdev) { return static_cast<BOOL>(pdev.Healthy()); });
}

BOOL CoreGradientFill(SURFOBJ* dest, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG)
{
    return CorePdev::Dispatch<BOOL>(dest, CoreDdi::GradientFill, FALSE,
                          [](CorePdev& pdev) { return static_cast<BOOL>(pdev.Healthy()); });
}

// The core answers no device-support question.
BOOL CoreQueryDeviceSupport(SURFOBJ* surface, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::QueryDeviceSupport, FALSE, [](CorePdev&) { return FALSE; });
}

// Function pointers of other signatures pass through the DDI's PFN, by way of void (*)(), the one
// type any function pointer converts to and back without a warning.
template <typename Function>
PFN AsPfn(Function function)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

// The core's own functions, in the order of the DDI list.
const std::array<PFN, kCoreDdiCount>& CoreFunctions()
{
    static const std::array<PFN, kCoreDdiCount> functions = {
        AsPfn(&CoreCopyBits),   AsPfn(&CoreBitBlt),        AsPfn(&CoreStretchBlt),       AsPfn(&CoreTextOut),
        AsPfn(&CoreStrokePath), AsPfn(&CoreFillPath),      AsPfn(&CoreStrokeAndFillPath), AsPfn(&CoreStartPage),
        AsPfn(&CoreSendPage),   AsPfn(&CoreEscape),        AsPfn(&CoreStartDoc),         AsPfn(&CoreEndDoc),
        AsPfn(&CoreStretchBltROP), AsPfn(&CorePlgBlt),     AsPfn(&CoreTransparentBlt),   AsPfn(&CoreAlphaBlend),
        AsPfn(&CoreGradientFill), AsPfn(&CoreQueryDeviceSupport),
    };
    return functions;
}

// The function GDI calls for a DDI row of the PDEV: the plug-in's hook where it has one.
template <typename Signature>
Signature Target(const CorePdev& pdev, CoreDdi ddi)
{
    const PFN hook = pdev.hooks[Row(ddi)];
    return reinterpret_cast<Signature>(reinterpret_cast<void (*)()>(hook != nullptr ? hook : CoreFunctions()[Row(ddi)]));
}

std::string CallName(const CorePdev& pdev, CoreDdi ddi)
{
    const std::string name = DdiName(kCoreDdiIndices[Row(ddi)]);
    return pdev.hooks[Row(ddi)] != nullptr ? "OEM" + name.substr(3) : name;
}

}  // namespace

// ---- the device context

DeviceContext::DeviceContext(DriverSession& session, const std::u16string& printerName,
                             std::vector<std::uint8_t> devmode, DeviceOptions options)
    : session_(session), options_(options), trace_(session.GetTrace()), printer_(printerName),
      output_(options.outputBlock, &session.GetTrace(), options.traceWrites)
{
    pdev_ = EnablePdev(std::move(devmode));
    SetTargetTo(*pdev_);
}

DeviceContext::~DeviceContext()
{
    try {
        if (inDocument_) {
            spooler::AbortDocument(printer_.Get());
            inDocument_ = false;
        }
        if (pdev_)
            DisablePdev(std::move(pdev_), false);
    } catch (...) {
        // A device context that goes down with a failure leaves the rest to the checks that failed.
    }
    std::lock_guard<std::mutex> guard(contextLock);
    if (countsContext_ && --contextUsers == 0)
        DriverLoadedContext::SetSpoolerContextOverride(std::nullopt);
}

void DeviceContext::Close()
{
    if (!pdev_)
        return;
    if (inDocument_)
        AbortDoc();
    DisablePdev(std::move(pdev_), true);
}

std::unique_ptr<CorePdev> DeviceContext::EnablePdev(std::vector<std::uint8_t> devmode)
{
    if (devmode.size() < DevModeOffset::End)
        throw HostError("the job's DEVMODE holds " + std::to_string(devmode.size()) + " bytes, fewer than its public " +
                        "part's " + std::to_string(DevModeOffset::End));
    const std::size_t publicSize = LittleEndian::ReadU16(devmode.data(), devmode.size(), DevModeOffset::Size);
    const std::size_t extra = LittleEndian::ReadU16(devmode.data(), devmode.size(), DevModeOffset::DriverExtra);
    if (publicSize < DevModeOffset::End || publicSize + extra > devmode.size())
        throw HostError("the job's DEVMODE gives sizes " + std::to_string(publicSize) + " + " + std::to_string(extra) +
                        " beyond its " + std::to_string(devmode.size()) + " bytes");

    auto pdev = std::make_unique<CorePdev>(*this);
    CorePdev& p = *pdev;
    p.devmode = std::move(devmode);
    p.geometry = GeometryOf(p.devmode.data(), p.devmode.size(), printer_.Get());
    p.printerName = printer_.Name();

    // The plug-in's part follows the core's, whose size the core keeps at offset 114 of its part.
    void* pluginPart = nullptr;
    if (extra >= CoreDevmode::kPrivateSizeWord + 2) {
        const std::size_t coreSize =
            LittleEndian::ReadU16(p.devmode.data(), p.devmode.size(), publicSize + CoreDevmode::kPrivateSizeWord);
        if (coreSize < extra)
            pluginPart = p.devmode.data() + publicSize + coreSize;
    }
    p.devobj.dwSize = sizeof(DEVOBJ);
    p.devobj.hEngine = reinterpret_cast<HANDLE>(&p.surface);
    p.devobj.hPrinter = printer_.Get();
    p.devobj.hOEM = session_.Module() != nullptr ? reinterpret_cast<HANDLE>(session_.Module()->Handle()) : nullptr;
    p.devobj.pPublicDM = reinterpret_cast<PDEVMODEW>(p.devmode.data());
    p.devobj.pOEMDM = pluginPart;
    p.devobj.pDrvProcs = nullptr;  // a PostScript core has no Unidriver procedures

    const PageGeometry& page = p.geometry;
    const LONG marginX = page.XPixels(kDefaultMarginPoints);
    const LONG marginY = page.YPixels(kDefaultMarginPoints);
    p.gdi.ulVersion = kGdiInfoVersion;
    p.gdi.ulTechnology = kRasterPrinter;
    p.gdi.ulHorzSize = static_cast<ULONG>(std::lround(page.PageWidth() * 25.4 / 72.0));
    p.gdi.ulVertSize = static_cast<ULONG>(std::lround(page.PageLength() * 25.4 / 72.0));
    p.gdi.ulHorzRes = static_cast<ULONG>(page.PixelWidth() - 2 * marginX);
    p.gdi.ulVertRes = static_cast<ULONG>(page.PixelLength() - 2 * marginY);
    p.gdi.cBitsPixel = 24;
    p.gdi.cPlanes = 1;
    p.gdi.ulNumColors = 0xFFFFFFFF;
    p.gdi.ulLogPixelsX = static_cast<ULONG>(page.xResolution);
    p.gdi.ulLogPixelsY = static_cast<ULONG>(page.yResolution);
    p.gdi.ulDACRed = p.gdi.ulDACGreen = p.gdi.ulDACBlue = 8;
    p.gdi.ulAspectX = static_cast<ULONG>(page.xResolution);
    p.gdi.ulAspectY = static_cast<ULONG>(page.yResolution);
    p.gdi.ulAspectXY = static_cast<ULONG>(std::lround(std::hypot(page.xResolution, page.yResolution)));
    p.gdi.xStyleStep = 1;
    p.gdi.yStyleStep = 1;
    p.gdi.denStyleStep = page.xResolution / 50;
    p.gdi.ptlPhysOffset = {marginX, marginY};
    p.gdi.szlPhysSize = {page.PixelWidth(), page.PixelLength()};
    p.gdi.ulDevicePelsDPI = static_cast<ULONG>(page.xResolution);
    p.gdi.ulHTOutputFormat = kHalftone24Bits;
    p.devinfo.flGraphicsCaps = options_.graphicsCaps;
    p.devinfo.cFonts = options_.deviceFonts;
    p.devinfo.iDitherFormat = BMF_24BPP;

    p.surface.hsurf = reinterpret_cast<HSURF>(&p.surface);
    p.surface.dhpdev = &p.devobj;
    p.surface.sizlBitmap = {page.PixelWidth(), page.PixelLength()};
    p.surface.iBitmapFormat = BMF_24BPP;
    p.surface.iType = kDeviceSurface;
    for (std::size_t i = 0; i < kCoreDdiCount; ++i)
        p.coreTable[i] = {kCoreDdiIndices[i], CoreFunctions()[i]};
    p.Register();

    if (!session_.HasPlugin()) {
        ApplyContext(p);
        return pdev;
    }

    if (options_.pluginPerPdev && session_.Module() != nullptr) {
        p.plugin = session_.CreateInstance();
        p.ownInstance = true;
    } else {
        p.plugin = session_.Plugin();
    }
    if (p.plugin == nullptr)
        throw HostError("the driver session has no plug-in object set up for a PDEV");
    for (const DRVFN& hook : session_.Hooks()) {
        for (std::size_t i = 0; i < kCoreDdiCount; ++i) {
            if (kCoreDdiIndices[i] == hook.iFunc)
                p.hooks[i] = hook.pfn;
        }
    }

    try {
        DWORD probed = kWordUnset;
        const HRESULT probe = p.plugin->WritePrinter(nullptr, nullptr, 0, &probed);
        trace_.AddCall({"WritePrinter(support probe)", probe, std::nullopt, false});
        if (probe == S_OK)
            p.throughPlugin = true;
        else if (probe != E_NOTIMPL)
            throw HostError("WritePrinter(support probe) answered " + HresultName(probe) +
                            ", the core driver needs S_OK (the plug-in takes the output) or E_NOTIMPL");

        DRVENABLEDATA core{kDdiVersion, static_cast<ULONG>(kCoreDdiCount), p.coreTable};
        const DRVENABLEDATA given = core;
        PDEVOEM oem = nullptr;
        std::u16string name = printer_.Name();
        const HRESULT enabled =
            p.plugin->EnablePDEV(&p.devobj, name.data(), kPatterns, p.patterns.data(), sizeof(GDIINFO), &p.gdi,
                                 sizeof(DEVINFO), &p.devinfo, &core, &oem);
        trace_.AddCall({"EnablePDEV", enabled, std::nullopt, false});
        if (enabled != S_OK)
            throw HostError("EnablePDEV answered " + HresultName(enabled) + ", the core driver needs S_OK");
        if (oem == nullptr)
            throw HostError("EnablePDEV answered S_OK without a PDEV of the plug-in");
        p.devobj.pdevOEM = oem;
        if (core.iDriverVersion != given.iDriverVersion || core.c != given.c || core.pdrvfn != given.pdrvfn)
            throw HostError("EnablePDEV changed the core driver's DRVENABLEDATA");
        for (std::size_t i = 0; i < kCoreDdiCount; ++i) {
            if (p.coreTable[i].iFunc != kCoreDdiIndices[i] || p.coreTable[i].pfn != CoreFunctions()[i])
                throw HostError("EnablePDEV changed the core driver's entry for " + DdiName(kCoreDdiIndices[i]));
        }
        trace_.Add(std::string("  GCAPS_DONTJOURNAL ") + ((p.devinfo.flGraphicsCaps & GCAPS_DONTJOURNAL) ? "set" : "clear") +
                   ", device fonts " + std::to_string(p.devinfo.cFonts));
        ApplyContext(p);
        session_.Helper().Bind(&p.devmode);
        if (options_.pdevAdjustments)
            AdjustPdev(p);
    } catch (...) {
        if (p.devobj.pdevOEM != nullptr)
            p.plugin->DisablePDEV(&p.devobj);
        p.devobj.pdevOEM = nullptr;
        session_.Helper().Unbind(&p.devmode);
        if (p.ownInstance) {
            try {
                session_.ReleaseInstance(p.plugin);
            } catch (...) {
            }
        }
        throw;
    }
    return pdev;
}

void DeviceContext::ApplyContext(const CorePdev& pdev)
{
    const bool raw = (pdev.devinfo.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0;
    const bool spooler =
        options_.context == RunContext::Spooler || (options_.context == RunContext::ByRaw && !raw);
    std::lock_guard<std::mutex> guard(contextLock);
    if (!countsContext_) {
        countsContext_ = true;
        ++contextUsers;
    }
    DriverLoadedContext::SetSpoolerContextOverride(spooler);
}

void DeviceContext::AdjustPdev(CorePdev& pdev)
{
    auto check = [&](const std::string& call, HRESULT hr) {
        trace_.AddCall({call, hr, std::nullopt, false});
        if (hr != S_OK && hr != S_FALSE && hr != E_NOTIMPL)
            throw HostError(call + " answered " + HresultName(hr) +
                            ", the core driver needs S_OK (adjusted) or S_FALSE (not adjusted)");
    };
    PDEV_ADJUST_PAPER_MARGIN margin{};
    BOOL done = FALSE;
    HRESULT hr = pdev.plugin->GetPDEVAdjustment(&pdev.devobj, PDEV_ADJUST_PAPER_MARGIN_TYPE, &margin, sizeof margin,
                                                &done);
    check("GetPDEVAdjustment(PDEV_ADJUST_PAPER_MARGIN_TYPE)", hr);
    if (hr == S_OK && done) {
        // The imageable area in thousandths of a millimetre, on the paper as drawn.
        const double width = pdev.geometry.PageWidth() * 25400.0 / 72.0;
        const double length = pdev.geometry.PageLength() * 25400.0 / 72.0;
        const RECTL& area = margin.rcImageableArea;
        const double slack = 1000.0;  // a millimetre of rounding
        if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
            area.right > width + slack || area.bottom > length + slack)
            throw HostError("GetPDEVAdjustment(PDEV_ADJUST_PAPER_MARGIN_TYPE) gave the imageable area (" +
                            std::to_string(area.left) + ", " + std::to_string(area.top) + ", " +
                            std::to_string(area.right) + ", " + std::to_string(area.bottom) +
                            "), which is not inside the paper of " + std::to_string(std::lround(width)) + " x " +
                            std::to_string(std::lround(length)) + " thousandths of a millimetre");
        const auto pixels = [](LONG micrometres, LONG resolution) {
            return static_cast<LONG>(std::lround(micrometres * resolution / 25400.0));
        };
        pdev.gdi.ptlPhysOffset = {pixels(area.left, pdev.geometry.xResolution),
                                  pixels(area.top, pdev.geometry.yResolution)};
        pdev.gdi.ulHorzRes = static_cast<ULONG>(pixels(area.right - area.left, pdev.geometry.xResolution));
        pdev.gdi.ulVertRes = static_cast<ULONG>(pixels(area.bottom - area.top, pdev.geometry.yResolution));
    }
    BOOL hostFonts = FALSE;
    hr = pdev.plugin->GetPDEVAdjustment(&pdev.devobj, PDEV_HOSTFONT_ENABLED_TYPE, &hostFonts, sizeof hostFonts, &done);
    check("GetPDEVAdjustment(PDEV_HOSTFONT_ENABLED_TYPE)", hr);
    PDEV_USE_TRUE_COLOR trueColour{};
    hr = pdev.plugin->GetPDEVAdjustment(&pdev.devobj, PDEV_USE_TRUE_COLOR_TYPE, &trueColour, sizeof trueColour, &done);
    check("GetPDEVAdjustment(PDEV_USE_TRUE_COLOR_TYPE)", hr);
}

void DeviceContext::DisablePdev(std::unique_ptr<CorePdev> pdev, bool checked)
{
    HRESULT hr = S_OK;
    if (pdev->plugin != nullptr && pdev->devobj.pdevOEM != nullptr) {
        hr = pdev->plugin->DisablePDEV(&pdev->devobj);
        trace_.AddCall({"DisablePDEV", hr, std::nullopt, false});
    }
    session_.Helper().Unbind(&pdev->devmode);
    if (pdev->ownInstance) {
        if (checked)
            session_.ReleaseInstance(pdev->plugin);
        else
            try {
                session_.ReleaseInstance(pdev->plugin);
            } catch (...) {
            }
    }
    pdev.reset();
    if (checked && hr != S_OK)
        throw HostError("DisablePDEV answered " + HresultName(hr) + ", the core driver needs S_OK");
}

void DeviceContext::SetTargetTo(CorePdev& pdev)
{
    CoreOutput::Target target;
    target.printer = printer_.Get();
    if (pdev.throughPlugin) {
        target.plugin = pdev.plugin;
        target.devobj = &pdev.devobj;
    }
    output_.SetTarget(target);
}

void DeviceContext::ThrowPendingFault()
{
    if (fault_.empty())
        return;
    const std::string fault = fault_;
    fault_.clear();
    throw HostError(fault);
}

void DeviceContext::Abort(const std::string& reason)
{
    if (!aborted_) {
        aborted_ = true;
        abortReason_ = reason;
        trace_.Add("the job's output failed: " + reason);
    }
}

void DeviceContext::CheckDdi(const std::string& call, BOOL result, std::size_t coreCallsBefore,
                             std::size_t coreCallsAfter)
{
    ThrowPendingFault();
    if (output_.Failed()) {
        Abort(output_.Failure());
        return;
    }
    if (!result)
        throw HostError(call + " answered FALSE");
    if (coreCallsAfter == coreCallsBefore)
        throw HostError(call + " answered TRUE without calling the core driver's own function");
}

bool DeviceContext::Aborted() const
{
    return aborted_;
}

std::string DeviceContext::AbortReason() const
{
    return abortReason_;
}

bool DeviceContext::WritesThroughPlugin() const
{
    return pdev_ && pdev_->throughPlugin;
}

bool DeviceContext::Raw() const
{
    return pdev_ && (pdev_->devinfo.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0;
}

const DEVINFO& DeviceContext::DevInfo() const
{
    return pdev_->devinfo;
}

const GDIINFO& DeviceContext::GdiInfo() const
{
    return pdev_->gdi;
}

const PageGeometry& DeviceContext::Geometry() const
{
    return pdev_->geometry;
}

const std::vector<std::uint8_t>& DeviceContext::Devmode() const
{
    return pdev_->devmode;
}

DEVOBJ* DeviceContext::Devobj()
{
    return pdev_ ? &pdev_->devobj : nullptr;
}

namespace {

// Runs one DDI call of GDI on this thread's device context and answers its result with the core's
// call counts before and after.
template <typename Result, typename Call>
Result Calling(DeviceContext* dc, Trace& trace, const std::string& name, bool isBool, Call&& call)
{
    DeviceContext* outer = tCalling;
    tCalling = dc;
    const std::size_t token = trace.Begin(name);
    Result result{};
    try {
        result = call();
    } catch (...) {
        trace.End(token, 0, isBool);
        tCalling = outer;
        throw;
    }
    trace.End(token, static_cast<long>(result), isBool);
    tCalling = outer;
    return result;
}

}  // namespace

DWORD DeviceContext::StartDoc(const DocumentStart& document)
{
    if (!pdev_)
        throw HostError("StartDoc on a closed device context");
    if (inDocument_)
        throw HostError("StartDoc while a document is open");
    output_.Reset();
    aborted_ = false;
    abortReason_.clear();
    diverted_ = false;
    pages_ = 0;
    pageOpen_ = false;
    headerWritten_ = false;
    documentGeometry_.reset();
    documentName_ = document.name;
    expectedPages_ = document.pageCount;
    jobId_ = spooler::StartDocument(printer_.Get(), document.name);
    inDocument_ = true;
    platform::JobUpdate update;
    if (!document.clientParameters.empty())
        update.parameters = document.clientParameters;
    const bool spoolerContext = DriverLoadedContext::IsSpoolerContext();
    if (spoolerContext && expectedPages_ != 0) {
        update.totalPages = expectedPages_;
        update.pagesPrinted = 0;
    }
    if (update.parameters || update.totalPages)
        spooler::UpdateJob(jobId_, update);

    CorePdev& p = *pdev_;
    std::u16string name = document.name;
    const std::size_t before = p.coreCalls[Row(CoreDdi::StartDoc)];
    const std::string call = CallName(p, CoreDdi::StartDoc);
    const BOOL result = Calling<BOOL>(this, trace_, call, true, [&] {
        return Target<PFN_DrvStartDoc>(p, CoreDdi::StartDoc)(&p.surface, name.data(), jobId_);
    });
    CheckDdi(call, result, before, p.coreCalls[Row(CoreDdi::StartDoc)]);
    return jobId_;
}

void DeviceContext::StartPage()
{
    if (!inDocument_)
        throw HostError("StartPage outside a document");
    if (aborted_)
        return;
    CorePdev& p = *pdev_;
    const std::size_t before = p.coreCalls[Row(CoreDdi::StartPage)];
    const std::string call = CallName(p, CoreDdi::StartPage);
    const BOOL result = Calling<BOOL>(this, trace_, call, true,
                                      [&] { return Target<PFN_DrvStartPage>(p, CoreDdi::StartPage)(&p.surface); });
    CheckDdi(call, result, before, p.coreCalls[Row(CoreDdi::StartPage)]);
    if (!aborted_ && !DriverLoadedContext::IsSpoolerContext())
        UpdateSpoolerPages();
}

void DeviceContext::EndPage()
{
    if (!inDocument_)
        throw HostError("EndPage outside a document");
    if (aborted_)
        return;
    CorePdev& p = *pdev_;
    const std::size_t before = p.coreCalls[Row(CoreDdi::SendPage)];
    const std::string call = CallName(p, CoreDdi::SendPage);
    const BOOL result = Calling<BOOL>(this, trace_, call, true,
                                      [&] { return Target<PFN_DrvSendPage>(p, CoreDdi::SendPage)(&p.surface); });
    CheckDdi(call, result, before, p.coreCalls[Row(CoreDdi::SendPage)]);
    if (!aborted_ && DriverLoadedContext::IsSpoolerContext())
        UpdateSpoolerPages();
}

void DeviceContext::UpdateSpoolerPages()
{
    platform::JobUpdate update;
    if (DriverLoadedContext::IsSpoolerContext()) {
        update.pagesPrinted = static_cast<DWORD>(pages_);
        if (expectedPages_ < static_cast<DWORD>(pages_))
            update.totalPages = static_cast<DWORD>(pages_);
    } else {
        update.totalPages = static_cast<DWORD>(pages_);
    }
    spooler::UpdateJob(jobId_, update);
}

void DeviceContext::Draw(const DrawCall& drawing)
{
    if (!inDocument_ || !pageOpen_)
        throw HostError("a drawing call outside a page");
    if (aborted_)
        return;
    CorePdev& p = *pdev_;
    POINTL origin{0, 0};
    auto run = [&](CoreDdi ddi, const std::function<BOOL()>& call) {
        const std::size_t before = p.coreCalls[Row(ddi)];
        const std::string name = CallName(p, ddi);
        const BOOL result = Calling<BOOL>(this, trace_, name, true, call);
        p.payload = nullptr;
        p.brush = nullptr;
        p.source = nullptr;
        CheckDdi(name, result, before, p.coreCalls[Row(ddi)]);
    };
    std::visit(
        [&](const auto& item) {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, DrawText>) {
                Brush brush{item.run.colour};
                p.payload = &item.run;
                p.brush = &brush;
                POINTL start = item.run.origin;
                run(CoreDdi::TextOut, [&] {
                    return Target<PFN_DrvTextOut>(p, CoreDdi::TextOut)(
                        &p.surface, reinterpret_cast<STROBJ*>(const_cast<TextRun*>(&item.run)), nullptr, nullptr,
                        nullptr, nullptr, reinterpret_cast<BRUSHOBJ*>(&brush), nullptr, &start, kCopyPen);
                });
            } else if constexpr (std::is_same_v<Item, DrawFill>) {
                Brush brush{item.colour};
                p.payload = &item.shape;
                p.brush = &brush;
                run(CoreDdi::FillPath, [&] {
                    return Target<PFN_DrvFillPath>(p, CoreDdi::FillPath)(
                        &p.surface, reinterpret_cast<PATHOBJ*>(const_cast<Shape*>(&item.shape)), nullptr,
                        reinterpret_cast<BRUSHOBJ*>(&brush), &origin, kCopyPen, kWindingFill);
                });
            } else if constexpr (std::is_same_v<Item, DrawStroke>) {
                Brush brush{item.colour};
                p.payload = &item.shape;
                p.brush = &brush;
                run(CoreDdi::StrokePath, [&] {
                    return Target<PFN_DrvStrokePath>(p, CoreDdi::StrokePath)(
                        &p.surface, reinterpret_cast<PATHOBJ*>(const_cast<Shape*>(&item.shape)), nullptr, nullptr,
                        reinterpret_cast<BRUSHOBJ*>(&brush), &origin, nullptr, kCopyPen);
                });
            } else if constexpr (std::is_same_v<Item, DrawImage>) {
                const Bitmap& bitmap = item.bitmap;
                SURFOBJ source{};
                source.dhpdev = &p.devobj;
                source.sizlBitmap = {bitmap.width, bitmap.height};
                source.cjBits = static_cast<ULONG>(bitmap.bits.size());
                source.pvBits = const_cast<std::uint8_t*>(bitmap.bits.data());
                source.pvScan0 = source.pvBits;
                source.lDelta = bitmap.Stride();
                source.iBitmapFormat = bitmap.format;
                source.iType = kBitmapSurface;
                source.fjBitmap = kTopDown;
                if (static_cast<std::size_t>(bitmap.Stride()) * static_cast<std::size_t>(bitmap.height) >
                    bitmap.bits.size())
                    throw HostError("a bitmap of " + std::to_string(bitmap.width) + " x " +
                                    std::to_string(bitmap.height) + " pixels holds only " +
                                    std::to_string(bitmap.bits.size()) + " bytes");
                p.source = &source;
                RECTL whole{0, 0, bitmap.width, bitmap.height};
                RECTL destination = item.destination;
                POINTL from{0, 0};
                switch (item.call) {
                case ImageCall::StretchBlt:
                    run(CoreDdi::StretchBlt, [&] {
                        return Target<PFN_DrvStretchBlt>(p, CoreDdi::StretchBlt)(
                            &p.surface, &source, nullptr, nullptr, nullptr, nullptr, &origin, &destination, &whole,
                            nullptr, kHalftoneStretch);
                    });
                    break;
                case ImageCall::StretchBltROP:
                    run(CoreDdi::StretchBltROP, [&] {
                        return Target<PFN_DrvStretchBltROP>(p, CoreDdi::StretchBltROP)(
                            &p.surface, &source, nullptr, nullptr, nullptr, nullptr, &origin, &destination, &whole,
                            nullptr, kHalftoneStretch, nullptr, kSourceCopy);
                    });
                    break;
                case ImageCall::CopyBits:
                case ImageCall::BitBlt: {
                    destination.right = destination.left + bitmap.width;
                    destination.bottom = destination.top + bitmap.height;
                    if (item.call == ImageCall::CopyBits) {
                        run(CoreDdi::CopyBits, [&] {
                            return Target<PFN_DrvCopyBits>(p, CoreDdi::CopyBits)(&p.surface, &source, nullptr,
                                                                                 nullptr, &destination, &from);
                        });
                    } else {
                        run(CoreDdi::BitBlt, [&] {
                            return Target<PFN_DrvBitBlt>(p, CoreDdi::BitBlt)(&p.surface, &source, nullptr, nullptr,
                                                                             nullptr, &destination, &from, nullptr,
                                                                             nullptr, &origin, kSourceCopy);
                        });
                    }
                    break;
                }
                }
            } else if constexpr (std::is_same_v<Item, DrawRectangle>) {
                Brush brush{item.colour};
                p.brush = &brush;
                RECTL area = item.area;
                run(CoreDdi::BitBlt, [&] {
                    return Target<PFN_DrvBitBlt>(p, CoreDdi::BitBlt)(&p.surface, nullptr, nullptr, nullptr, nullptr,
                                                                     &area, nullptr, nullptr,
                                                                     reinterpret_cast<BRUSHOBJ*>(&brush), &origin,
                                                                     kPatternCopy);
                });
            }
        },
        drawing);
}

void DeviceContext::EndDoc()
{
    if (!inDocument_)
        throw HostError("EndDoc without a document");
    if (aborted_) {
        AbortDoc();
        return;
    }
    CorePdev& p = *pdev_;
    const std::optional<JobInformation> before = spooler::Job(printer_.Get(), jobId_);
    const std::size_t calls = p.coreCalls[Row(CoreDdi::EndDoc)];
    const std::string call = CallName(p, CoreDdi::EndDoc);
    const BOOL result = Calling<BOOL>(
        this, trace_, call, true, [&] { return Target<PFN_DrvEndDoc>(p, CoreDdi::EndDoc)(&p.surface, 0); });
    CheckDdi(call, result, calls, p.coreCalls[Row(CoreDdi::EndDoc)]);
    // What the plug-in wrote after the core's end of document.
    if (!aborted_ && !output_.Flush())
        Abort(output_.Failure());
    if (aborted_) {
        inDocument_ = false;
        spooler::AbortDocument(printer_.Get());
        return;
    }
    // A job the plug-in spooled to a file first reaches the spooler only with its last block.
    diverted_ = p.throughPlugin && pages_ > 0 && deliveredBeforeTrailer_ > 0 && before && before->size == 0;
    inDocument_ = false;
    spooler::EndDocument(printer_.Get());
}

void DeviceContext::AbortDoc()
{
    if (!inDocument_)
        return;
    CorePdev& p = *pdev_;
    const std::string call = CallName(p, CoreDdi::EndDoc);
    Calling<BOOL>(this, trace_, call, true,
                  [&] { return Target<PFN_DrvEndDoc>(p, CoreDdi::EndDoc)(&p.surface, kEndDocAbort); });
    output_.Discard();
    inDocument_ = false;
    pageOpen_ = false;
    spooler::AbortDocument(printer_.Get());
    ThrowPendingFault();
}

ULONG DeviceContext::Escape(ULONG code, const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>* output)
{
    if (!pdev_)
        throw HostError("an escape on a closed device context");
    CorePdev& p = *pdev_;
    std::vector<std::uint8_t> in = input;
    const std::string call = CallName(p, CoreDdi::Escape) + "(" + Hex(code) + ")";
    const ULONG result = Calling<ULONG>(this, trace_, call, false, [&] {
        return Target<PFN_DrvEscape>(p, CoreDdi::Escape)(
            &p.surface, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
            output == nullptr ? 0 : static_cast<ULONG>(output->size()),
            output == nullptr || output->empty() ? nullptr : output->data());
    });
    ThrowPendingFault();
    if (output_.Failed())
        Abort(output_.Failure());
    return result;
}

ULONG DeviceContext::SetProperty(std::int32_t key, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> input(8 + bytes.size());
    LittleEndian::WriteU32(input.data(), input.size(), 0, static_cast<std::uint32_t>(key));
    LittleEndian::WriteU32(input.data(), input.size(), 4, static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), input.begin() + 8);
    std::vector<std::uint8_t> answer(4, 0);
    return Escape(kOemEscSetProperty, input, &answer);
}

ULONG DeviceContext::SetProperty(std::int32_t key, std::int32_t value)
{
    std::vector<std::uint8_t> bytes(4);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 0, static_cast<std::uint32_t>(value));
    return SetProperty(key, bytes);
}

ULONG DeviceContext::SetProperty(std::int32_t key, const std::u16string& text)
{
    std::vector<std::uint8_t> bytes(2 * (text.size() + 1), 0);
    for (std::size_t i = 0; i < text.size(); ++i)
        LittleEndian::WriteU16(bytes.data(), bytes.size(), 2 * i, text[i]);
    return SetProperty(key, bytes);
}

std::optional<std::vector<std::uint8_t>> DeviceContext::GetProperty(std::int32_t key)
{
    std::vector<std::uint8_t> input(4);
    LittleEndian::WriteU32(input.data(), input.size(), 0, static_cast<std::uint32_t>(key));
    std::vector<std::uint8_t> size(4, 0);
    if (Escape(kOemEscGetPropertySize, input, &size) != 1)
        return std::nullopt;
    const std::uint32_t count = LittleEndian::ReadU32(size.data(), size.size(), 0);
    // The answer's buffer may not be empty, even for a property of no bytes.
    std::vector<std::uint8_t> bytes(count == 0 ? 1 : count, 0);
    if (Escape(kOemEscGetPropertyBytes, input, &bytes) != 1)
        return std::nullopt;
    bytes.resize(count);
    return bytes;
}

void DeviceContext::ResetDC(std::vector<std::uint8_t> devmode)
{
    if (!pdev_)
        throw HostError("ResetDC on a closed device context");
    // The old PDEV's blocks go out before the plug-in moves its state to the new one.
    if (!output_.Flush())
        Abort(output_.Failure());
    trace_.Add("ResetDC");
    std::unique_ptr<CorePdev> next = EnablePdev(std::move(devmode));
    if (next->plugin != nullptr) {
        const HRESULT hr = next->plugin->ResetPDEV(&pdev_->devobj, &next->devobj);
        trace_.AddCall({"ResetPDEV", hr, std::nullopt, false});
        if (hr != S_OK) {
            DisablePdev(std::move(next), false);
            throw HostError("ResetPDEV answered " + HresultName(hr) + ", the core driver needs S_OK");
        }
    }
    trace_.Add("DisableSurface (the old PDEV)");
    DisablePdev(std::move(pdev_), true);
    trace_.Add("EnableSurface (the new PDEV)");
    pdev_ = std::move(next);
    SetTargetTo(*pdev_);
    if (!inDocument_ || aborted_)
        return;
    CorePdev& p = *pdev_;
    const std::size_t before = p.coreCalls[Row(CoreDdi::StartDoc)];
    const std::string call = CallName(p, CoreDdi::StartDoc);
    const BOOL result = Calling<BOOL>(this, trace_, call, true, [&] {
        return Target<PFN_DrvStartDoc>(p, CoreDdi::StartDoc)(&p.surface, nullptr, 0);
    });
    CheckDdi(call, result, before, p.coreCalls[Row(CoreDdi::StartDoc)]);
}

void DeviceContext::CancelJob()
{
    if (!inDocument_)
        throw HostError("CancelJob without a document");
    spooler::CancelJob(printer_.Get(), jobId_);
}

}  // namespace host
