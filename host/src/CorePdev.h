// CorePdev: one PDEV of the simulated core driver, from DrvEnablePDEV to DrvDisablePDEV, with the
// core's own DDI functions for it (the functions the plug-in's hooks call back) and the registry
// that finds it from the DEVOBJ the plug-in hands back. Private to the host library.
#pragma once

#include "PdevRegistry.h"
#include "host/CoreDdi.h"
#include "host/CorePostScript.h"
#include "host/DeviceContext.h"

#include "platform/Ddi.h"
#include "platform/PrintOem.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// What the device context and the core's PDEV share.
namespace core {
constexpr FLONG kEndDocAbort = 1;         // ED_ABORTDOC
constexpr DWORD kNotHandled = 50;         // ERROR_NOT_SUPPORTED: Command did nothing at the point
constexpr DWORD kWordUnset = 0xFFFFFFFF;  // what the core puts in a return word before the call
constexpr ULONG kPatterns = 6;            // the standard hatch brushes GDI asks a driver for
}  // namespace core

constexpr std::size_t Row(CoreDdi ddi)
{
    return static_cast<std::size_t>(ddi);
}

// The device context whose DDI call runs on this thread (null between calls).
DeviceContext*& CallingContext();

class CorePdev {
public:
    explicit CorePdev(DeviceContext& owner) : dc(owner) {}
    // Leaves the registry.
    ~CorePdev();
    CorePdev(const CorePdev&) = delete;
    CorePdev& operator=(const CorePdev&) = delete;

    // Enters the registry, where the core's functions find it by its DEVOBJ.
    void Register();

    // ---- the core's output

    void Emit(const std::string& text) { dc.output_.Write(text); }
    bool Healthy() const { return !dc.output_.Failed() && dc.fault_.empty(); }
    void Fault(const std::string& fault);

    // Command at the point; the application's injected text for it follows. Answers the return word.
    DWORD Inject(DWORD point, bool* applicationReplaced = nullptr);

    // A comment the plug-in (or the application) may replace: the core omits its own when told so.
    void Replaceable(DWORD point, const std::string& line);

    std::string Integer(long value) const { return std::to_string(value); }

    void WriteHeader();

    void WritePageHeader();

    void WritePageEnd();

    void WriteTrailer();

    // ---- the core's DDI functions

    BOOL OnStartDoc(LPWSTR name, DWORD job);

    BOOL OnStartPage();

    BOOL OnSendPage();

    BOOL OnEndDoc(FLONG flags);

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

    const Colour* BrushColour(const void* passed);

    void SetColour(const Colour& wanted);

    BOOL OnTextOut(STROBJ* text, BRUSHOBJ* foreground);

    BOOL OnPath(PATHOBJ* path, BRUSHOBJ* fill, BRUSHOBJ* stroke, bool filled, bool stroked);

    BOOL OnImage(SURFOBJ* sourceSurface, const RECTL* part, const RECTL* destination);
    // The printer offers "%OutputProtocol" and the PDEV's DEVMODE selects "Binary" (in any case).
    bool BinaryProtocol() const;

    BOOL OnCopyBits(SURFOBJ* sourceSurface, RECTL* destination, POINTL* from);

    BOOL OnBitBlt(SURFOBJ* sourceSurface, RECTL* target, POINTL* from, BRUSHOBJ* fill);

    ULONG OnEscape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);

    // A core function runs for the PDEV of its first surface; anything it throws is kept as the
    // device context's fault and the function fails, for nothing may be thrown into the plug-in.
    template <typename Result>
    static Result Dispatch(SURFOBJ* surface, CoreDdi ddi, Result failed, const std::function<Result(CorePdev&)>& work)
    {
        const std::string name = DdiName(kCoreDdiIndices[Row(ddi)]);
        CorePdev* pdev = surface == nullptr ? nullptr : FindCorePdev(static_cast<const DEVOBJ*>(surface->dhpdev));
        if (pdev == nullptr) {
            if (CallingContext() != nullptr && CallingContext()->fault_.empty())
                CallingContext()->fault_ =
                    "the plug-in called the core's " + name + " with a surface of no PDEV of the core";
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
    coreps::NupLayout nup;      // pages per sheet, from the DEVMODE's "%PagePerSheet"
    bool sheetOpen = false;     // a sheet holds pages and waits for its showpage
    IPrintOemPS2* plugin = nullptr;  // the plug-in object that enabled this PDEV
    bool ownInstance = false;        // made for this PDEV (one object per PDEV)
    bool throughPlugin = false;      // the plug-in answered the WritePrinter probe
    std::array<PFN, kCoreDdiCount> hooks{};
    std::array<std::size_t, kCoreDdiCount> coreCalls{};
    std::array<HSURF, core::kPatterns> patterns{};
    DRVFN coreTable[kCoreDdiCount] = {};
    // What GDI handed the drawing call under way.
    const void* payload = nullptr;
    const void* brush = nullptr;
    const SURFOBJ* source = nullptr;
    // The page's font and colour as the core last set them.
    std::optional<std::pair<Typeface, LONG>> font;
    std::optional<Colour> colour;
};

// The core's own functions, in the order of the DDI list.
const std::array<PFN, kCoreDdiCount>& CoreFunctions();

// The function GDI calls for a DDI row of the PDEV: the plug-in's hook where it has one. Function
// pointers of other signatures pass through the DDI's PFN by way of void (*)(), the one type any
// function pointer converts to and back without a warning.
template <typename Signature>
Signature Target(const CorePdev& pdev, CoreDdi ddi)
{
    const PFN hook = pdev.hooks[Row(ddi)];
    return reinterpret_cast<Signature>(
        reinterpret_cast<void (*)()>(hook != nullptr ? hook : CoreFunctions()[Row(ddi)]));
}

// "OEMStartPage" where the plug-in hooks the function, else "DrvStartPage".
std::string CallName(const CorePdev& pdev, CoreDdi ddi);

}  // namespace host
