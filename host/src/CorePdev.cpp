#include "CorePdev.h"

#include "PdevRegistry.h"
#include "host/CorePostScript.h"
#include "host/OutsideInput.h"

#include "platform/System.h"
#include "t2util/CXString.h"
#include "t2util/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <strings.h>

namespace host {

using core::kEndDocAbort;
using core::kNotHandled;
using core::kWordUnset;

namespace {

// Escapes the core answers itself.
constexpr ULONG kQueryEscSupport = 8;
constexpr ULONG kPassThrough = 19;
constexpr ULONG kGetTechnology = 20;
constexpr ULONG kPostScriptPassThrough = 4115;
constexpr ULONG kPostScriptIdentify = 4117;
constexpr ULONG kPostScriptInjection = 4118;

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

}  // namespace

DeviceContext*& CallingContext()
{
    thread_local DeviceContext* calling = nullptr;
    return calling;
}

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

CorePdev::~CorePdev()
{
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().pdevs.erase(&devobj);
}

void CorePdev::Register()
{
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().pdevs[&devobj] = this;
}

void CorePdev::Fault(const std::string& fault)
{
    if (dc.fault_.empty())
        dc.fault_ = fault;
}

DWORD CorePdev::Inject(DWORD point, bool* applicationReplaced)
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

void CorePdev::Replaceable(DWORD point, const std::string& line)
{
    bool replaced = false;
    if (Inject(point, &replaced) != 0 && !replaced)
        Emit(line);
}

void CorePdev::WriteHeader()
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
    if (nup.pages > 1)
        Emit(coreps::NupProlog());
    Inject(PSINJECT_ENDPROLOG);
    Emit("%%EndProlog\r\n");
    Emit("%%BeginSetup\r\n");
    Inject(PSINJECT_BEGINSETUP);
    Emit(coreps::PageSizeFeature(page));
    Inject(PSINJECT_ENDSETUP);
    Emit("%%EndSetup\r\n");
    dc.headerWritten_ = true;
}

void CorePdev::WritePageHeader()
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
    if (nup.pages > 1)
        Emit(coreps::StartNup(nup, (dc.pages_ - 1) % nup.pages, geometry));
    Emit(coreps::PageCoordinates(geometry));
    Inject(PSINJECT_ENDPAGESETUP);
    Emit("%%EndPageSetup\r\n");
}

void CorePdev::WritePageEnd()
{
    Inject(PSINJECT_SHOWPAGE);
    // With pages per sheet, the sheet goes out when its last cell is drawn (or at the trailer).
    sheetOpen = nup.pages > 1 && dc.pages_ % nup.pages != 0;
    if (!sheetOpen)
        Emit("showpage\r\n");
    if (dc.options_.pageSave) {
        Emit("pagesave restore\r\n");
        Inject(PSINJECT_VMRESTORE);
    }
    Emit("%%PageTrailer\r\n");
    Inject(PSINJECT_PAGETRAILER);
}

void CorePdev::WriteTrailer()
{
    if (sheetOpen) {
        Emit("showpage\r\n");
        sheetOpen = false;
    }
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

BOOL CorePdev::OnStartDoc(LPWSTR name, DWORD job)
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

BOOL CorePdev::OnStartPage()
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

BOOL CorePdev::OnSendPage()
{
    if (!dc.pageOpen_) {
        Fault("the core's DrvSendPage was called without a page");
        return FALSE;
    }
    WritePageEnd();
    dc.pageOpen_ = false;
    return Healthy();
}

BOOL CorePdev::OnEndDoc(FLONG flags)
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

const Colour* CorePdev::BrushColour(const void* passed)
{
    if (passed == nullptr || passed != brush) {
        Fault("the plug-in passed the core another BRUSHOBJ than GDI gave it");
        return nullptr;
    }
    return &static_cast<const Brush*>(brush)->colour;
}

void CorePdev::SetColour(const Colour& wanted)
{
    if (!colour || *colour != wanted) {
        Emit(coreps::ColourOf(wanted));
        colour = wanted;
    }
}

BOOL CorePdev::OnTextOut(STROBJ* text, BRUSHOBJ* foreground)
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

BOOL CorePdev::OnPath(PATHOBJ* path, BRUSHOBJ* fill, BRUSHOBJ* stroke, bool filled, bool stroked)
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

BOOL CorePdev::OnImage(SURFOBJ* sourceSurface, const RECTL* part, const RECTL* destination)
{
    if (sourceSurface == nullptr || sourceSurface != source || destination == nullptr) {
        Fault("the plug-in passed the core another source surface or destination than GDI gave it");
        return FALSE;
    }
    Emit(coreps::Image(*sourceSurface, part, *destination, BinaryProtocol()));
    return Healthy();
}

bool CorePdev::BinaryProtocol() const
{
    const CoreDevmode& core = dc.session_.Helper().Devmode();
    const char* protocol = nullptr;
    if (core.GetOption(devmode.data(), devmode.size(), "%OutputProtocol", &protocol) != S_OK || protocol == nullptr)
        return false;
    return strcasecmp(protocol, "Binary") == 0;
}

BOOL CorePdev::OnCopyBits(SURFOBJ* sourceSurface, RECTL* destination, POINTL* from)
{
    if (destination == nullptr || from == nullptr)
        return FALSE;
    const RECTL part{from->x, from->y, from->x + destination->right - destination->left,
                     from->y + destination->bottom - destination->top};
    return OnImage(sourceSurface, &part, destination);
}

BOOL CorePdev::OnBitBlt(SURFOBJ* sourceSurface, RECTL* target, POINTL* from, BRUSHOBJ* fill)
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

ULONG CorePdev::OnEscape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output)
{
    const auto* in = static_cast<const std::uint8_t*>(input);
    switch (code) {
    case kQueryEscSupport: {
        if (in == nullptr || inputSize < 4)
            return 0;
        const DWORD asked = LittleEndian::ReadU32(in, inputSize, 0);
        for (ULONG known : {kQueryEscSupport, kPassThrough, kGetTechnology, kPostScriptPassThrough, kPostScriptIdentify,
                            kPostScriptInjection}) {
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
        const std::size_t count = std::min<std::size_t>(LittleEndian::ReadU16(in, inputSize, 0), inputSize - 2);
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
    case kPostScriptIdentify: return 1;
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
    default: return 0;
    }
}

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
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::StartPage, FALSE,
                                    [&](CorePdev& pdev) { return pdev.OnStartPage(); });
}

BOOL CoreSendPage(SURFOBJ* surface)
{
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::SendPage, FALSE,
                                    [&](CorePdev& pdev) { return pdev.OnSendPage(); });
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
    return CorePdev::Dispatch<BOOL>(surface, CoreDdi::EndDoc, FALSE,
                                    [&](CorePdev& pdev) { return pdev.OnEndDoc(flags); });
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
    return CorePdev::Dispatch<BOOL>(dest, CoreDdi::PlgBlt, FALSE,
                                    [](CorePdev& pdev) { return static_cast<BOOL>(pdev.Healthy()); });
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

}  // namespace

const std::array<PFN, kCoreDdiCount>& CoreFunctions()
{
    static const std::array<PFN, kCoreDdiCount> functions = {
        AsPfn(&CoreCopyBits),          AsPfn(&CoreBitBlt),
        AsPfn(&CoreStretchBlt),        AsPfn(&CoreTextOut),
        AsPfn(&CoreStrokePath),        AsPfn(&CoreFillPath),
        AsPfn(&CoreStrokeAndFillPath), AsPfn(&CoreStartPage),
        AsPfn(&CoreSendPage),          AsPfn(&CoreEscape),
        AsPfn(&CoreStartDoc),          AsPfn(&CoreEndDoc),
        AsPfn(&CoreStretchBltROP),     AsPfn(&CorePlgBlt),
        AsPfn(&CoreTransparentBlt),    AsPfn(&CoreAlphaBlend),
        AsPfn(&CoreGradientFill),      AsPfn(&CoreQueryDeviceSupport),
    };
    return functions;
}

std::string CallName(const CorePdev& pdev, CoreDdi ddi)
{
    const std::string name = DdiName(kCoreDdiIndices[Row(ddi)]);
    return pdev.hooks[Row(ddi)] != nullptr ? "OEM" + name.substr(3) : name;
}

}  // namespace host
