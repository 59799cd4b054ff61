#include "host/DeviceContext.h"

#include "CorePdev.h"
#include "host/CoreDdi.h"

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

using core::kEndDocAbort;
using core::kWordUnset;

namespace {

// The plug-in's escapes by which a client sets and reads PDEV properties.
constexpr ULONG kOemEscSetProperty = 0xF43574AA;
constexpr ULONG kOemEscGetPropertySize = 0xF43574AB;
constexpr ULONG kOemEscGetPropertyBytes = 0xF43574AC;

// The core's "%PagePerSheet" word, in its private part.
constexpr std::size_t kPagePerSheetWord = 136;
constexpr ULONG kDdiVersion = 0x00030100;  // the DDI version of the core's own function table
constexpr ULONG kGdiInfoVersion = 0x5000;
constexpr ULONG kRasterPrinter = 2;    // DT_RASPRINTER
constexpr ULONG kHalftone24Bits = 6;   // HT_FORMAT_24BPP
constexpr USHORT kDeviceSurface = 1;   // STYPE_DEVICE
constexpr USHORT kBitmapSurface = 0;   // STYPE_BITMAP
constexpr USHORT kTopDown = 1;         // BMF_TOPDOWN
constexpr MIX kCopyPen = 0x0D0D;       // R2_COPYPEN, foreground and background
constexpr FLONG kWindingFill = 2;      // FP_WINDINGMODE
constexpr ULONG kHalftoneStretch = 4;  // HALFTONE
constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ROP4 kPatternCopy = 0xF0F0;
constexpr LONG kDefaultMarginPoints = 18;  // a quarter inch, until the plug-in says otherwise

std::string Hex(unsigned long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%08lX", value);
    return text;
}

// The process-wide answer to "does the driver run in the spooler", set by the live device contexts.
std::mutex contextLock;
int contextUsers = 0;
}  // namespace

// ---- the device context

DeviceContext::DeviceContext(DriverSession& session, const std::u16string& printerName,
                             std::vector<std::uint8_t> devmode, DeviceOptions options)
    : session_(session),
      options_(options),
      trace_(session.GetTrace()),
      printer_(printerName),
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
    // "%PagePerSheet" at offset 136 of the core's part: 1, 2, 4, 6, 9, 16 as 0 to 5 (6, the
    // booklet, is laid out elsewhere).
    if (extra >= kPagePerSheetWord + 4) {
        static constexpr int kPagesPerSheet[] = {1, 2, 4, 6, 9, 16};
        const std::uint32_t index =
            LittleEndian::ReadU32(p.devmode.data(), p.devmode.size(), publicSize + kPagePerSheetWord);
        if (index < std::size(kPagesPerSheet))
            p.nup = coreps::NupLayoutOf(kPagesPerSheet[index]);
    }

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
        const HRESULT enabled = p.plugin->EnablePDEV(&p.devobj, name.data(), core::kPatterns, p.patterns.data(),
                                                     sizeof(GDIINFO), &p.gdi, sizeof(DEVINFO), &p.devinfo, &core, &oem);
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
        trace_.Add(std::string("  GCAPS_DONTJOURNAL ") +
                   ((p.devinfo.flGraphicsCaps & GCAPS_DONTJOURNAL) ? "set" : "clear") + ", device fonts " +
                   std::to_string(p.devinfo.cFonts));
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
    const bool spooler = options_.context == RunContext::Spooler || (options_.context == RunContext::ByRaw && !raw);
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
    // The core driver hands over its own imageable area on the sheet, portrait, in thousandths of a
    // millimetre; these printers declare the whole sheet imageable, so the plug-in's margins are all
    // there are.
    const double sheetWidth = pdev.geometry.paperWidth * 25400.0 / 72.0;
    const double sheetLength = pdev.geometry.paperLength * 25400.0 / 72.0;
    PDEV_ADJUST_PAPER_MARGIN margin{};
    margin.rcImageableArea = {0, 0, static_cast<LONG>(std::lround(sheetWidth)),
                              static_cast<LONG>(std::lround(sheetLength))};
    BOOL done = FALSE;
    HRESULT hr =
        pdev.plugin->GetPDEVAdjustment(&pdev.devobj, PDEV_ADJUST_PAPER_MARGIN_TYPE, &margin, sizeof margin, &done);
    check("GetPDEVAdjustment(PDEV_ADJUST_PAPER_MARGIN_TYPE)", hr);
    if (hr == S_OK && done) {
        const RECTL& area = margin.rcImageableArea;
        const double slack = 1000.0;  // a millimetre of rounding
        if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
            area.right > sheetWidth + slack || area.bottom > sheetLength + slack)
            throw HostError("GetPDEVAdjustment(PDEV_ADJUST_PAPER_MARGIN_TYPE) gave the imageable area (" +
                            std::to_string(area.left) + ", " + std::to_string(area.top) + ", " +
                            std::to_string(area.right) + ", " + std::to_string(area.bottom) +
                            "), which is not inside the paper of " + std::to_string(std::lround(sheetWidth)) +
                            " x " + std::to_string(std::lround(sheetLength)) + " thousandths of a millimetre");
        const auto pixels = [](LONG micrometres, LONG resolution) {
            return static_cast<LONG>(std::lround(micrometres * resolution / 25400.0));
        };
        // On a landscape page the sheet's length runs across.
        const bool turned = pdev.geometry.Landscape();
        const LONG acrossOffset = turned ? area.top : area.left;
        const LONG downOffset = turned ? area.left : area.top;
        const LONG across = turned ? area.bottom - area.top : area.right - area.left;
        const LONG down = turned ? area.right - area.left : area.bottom - area.top;
        pdev.gdi.ptlPhysOffset = {pixels(acrossOffset, pdev.geometry.xResolution),
                                  pixels(downOffset, pdev.geometry.yResolution)};
        pdev.gdi.ulHorzRes = static_cast<ULONG>(pixels(across, pdev.geometry.xResolution));
        pdev.gdi.ulVertRes = static_cast<ULONG>(pixels(down, pdev.geometry.yResolution));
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
    DeviceContext* outer = CallingContext();
    CallingContext() = dc;
    const std::size_t token = trace.Begin(name);
    Result result{};
    try {
        result = call();
    } catch (...) {
        trace.End(token, 0, isBool);
        CallingContext() = outer;
        throw;
    }
    trace.End(token, static_cast<long>(result), isBool);
    CallingContext() = outer;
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
                // A compressed source (PNG, JPEG) holds its file, not rows.
                const bool compressed = bitmap.format == BMF_PNG || bitmap.format == BMF_JPEG;
                source.lDelta = compressed ? 0 : bitmap.Stride();
                source.iBitmapFormat = bitmap.format;
                source.iType = kBitmapSurface;
                source.fjBitmap = kTopDown;
                if (!compressed && static_cast<std::size_t>(bitmap.Stride()) * static_cast<std::size_t>(bitmap.height) >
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
                            return Target<PFN_DrvCopyBits>(p, CoreDdi::CopyBits)(&p.surface, &source, nullptr, nullptr,
                                                                                 &destination, &from);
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
                    return Target<PFN_DrvBitBlt>(p, CoreDdi::BitBlt)(
                        &p.surface, nullptr, nullptr, nullptr, nullptr, &area, nullptr, nullptr,
                        reinterpret_cast<BRUSHOBJ*>(&brush), &origin, kPatternCopy);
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
    const BOOL result = Calling<BOOL>(this, trace_, call, true,
                                      [&] { return Target<PFN_DrvEndDoc>(p, CoreDdi::EndDoc)(&p.surface, 0); });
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
