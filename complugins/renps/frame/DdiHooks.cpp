// The hooked DDI functions. Each finds its PDEV object through the surface (its dhpdev is the
// PDEVOBJ, whose pdevOEM is the PDEV) and hands the call to the core driver's own function of the
// same row; a row the core driver did not supply answers failure (FALSE, or 0 for an escape)
// rather than call through nothing. The escape hook first answers what is the plug-in's own: the
// private codes of its clients (PrivateEscapes.h) and the pass-through escapes a PDEV refuses.
// No exception leaves a hook: what fails is reported under the hook's name, and the hook answers
// as its failure rules say.
#include "renps/frame/HookTable.h"

#include "com/ComBoundary.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "encryption/PDLEncryption.h"
#include "escapes/AttributeQueryEscape.h"
#include "features/ClientJobDataVerticalFeature.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/LayoutFeatureManager.h"
#include "features/WatermarkVerticalFeature.h"
#include "jobsettings/PageRotation.h"
#include "msdevmode/MsFeatureManager.h"
#include "renbase/JobIdentity.h"
#include "renbase/TempSpoolDirectory.h"
#include "renps/frame/InjectedPageSize.h"
#include "renps/frame/PageAnnotation.h"
#include "renps/frame/PrivateEscapes.h"
#include "renps/frame/RenPs.h"
#include "renps/frame/XOemPdevPs.h"
#include "renps/queue/InsertionQueue.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Time.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/OperatingSystem.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

using namespace DataModelIds;

namespace {

// The closing byte of a job that the spooler does not frame, and the PJL end of job after it: a
// UEL, the end-of-job line and a second UEL. PJL requires the line feed that ends a command line; a
// line ended by a carriage return alone is no command, and the printer would never see the end.
constexpr std::uint8_t kCtrlD = 0x04;
constexpr std::string_view kPjlEndOfJob = "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";

// A port of this name reaches a direct-print utility, never a device: its jobs go to a file first.
constexpr char16_t kNomadPort[] = u"Talvo Nomad Direct Port";
// The null device: a job for it is never diverted.
constexpr char16_t kNullPort[] = u"NUL";

// The sizes of the temporary spool folder's buffer and of the spool file's path, in characters.
constexpr DWORD kFolderCapacity = 260;
constexpr std::size_t kPathCapacity = 520;
// Names tried before the spool file's path is left to the write path as it is.
constexpr int kSpoolNameAttempts = 100;

XOemPdevPs* PdevOf(SURFOBJ* surface)
{
    return surface == nullptr ? nullptr : GetOemPdev(static_cast<PDEVOBJ>(surface->dhpdev));
}

PDEVOBJ PdevobjOf(SURFOBJ* surface)
{
    return static_cast<PDEVOBJ>(surface->dhpdev);
}

void WriteToSpool(PDEVOBJ pdevobj, XOemPdevPs& pdev, const void* bytes, std::size_t size, const char16_t* hook)
{
    IPrintOemDriverPS* driver = pdev.GetDriverInterface();
    if (driver == nullptr)
        T2_THROW(InvalidArgumentNullPointer, hook, u"the PDEV has no core driver interface to write with");
    DWORD written = 0;
    driver->DrvWriteSpoolBuf(pdevobj, const_cast<void*>(bytes), static_cast<DWORD>(size), &written);
}

// A client's long of any length: its first bytes as a number; 0 when absent.
std::int32_t ClientLong(const XOemPdev& pdev, std::int32_t key)
{
    ByteBuffer bytes;
    pdev.GetProperty(key, bytes);
    return bytes.getAsLongValue();
}

// A client's text of any length, up to its first zero unit; empty when absent.
CXString ClientText(const XOemPdev& pdev, std::int32_t key)
{
    ByteBuffer bytes;
    pdev.GetProperty(key, bytes);
    return bytes.getAsStringValue();
}

// Whether the printer's port can take the job as it is written. The port is probed without being
// created: a name that is neither an existing file nor a device cannot take it, and the probe never
// leaves a file behind at a path a client chose.
bool IsPortUsable(const CXString& port)
{
    CXString trimmed = port;
    if (trimmed.Trim().IsEmpty() || port.Find(kNomadPort) != -1)
        return false;
    const DWORD lastError = GetLastError();
    const HANDLE file = CreateFileW(port.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    bool usable = false;
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        usable = GetFileInformationByHandle(file, &information) != FALSE;
        CloseHandle(file);
    }
    SetLastError(lastError);
    return usable;
}

CXString Truncated(const CXString& text, std::size_t capacity)
{
    return text.GetLength() < capacity ? text : text.Left(static_cast<int>(capacity - 1));
}

// The path of a diverted job's temporary spool file: the temporary spool folder, then the system
// time as two decimal numbers, then this process's id and a running number, then ".prn". The name
// is made unique by creating it exclusively, then given up again, so that the write path creates
// the file itself (exclusively) at the job's first block.
CXString MakeTempSpoolFilePath()
{
    static std::atomic<unsigned> counter{0};
    WCHAR buffer[kFolderCapacity] = {};
    CXString folder;
    if (GetTempSpoolDirectory(buffer, kFolderCapacity))
        folder = CXString(buffer);
    else
        folder = Truncated(OperatingSystem::GetTempPathW(), kPathCapacity);

    SYSTEMTIME now{};
    GetSystemTime(&now);
    FILETIME time{};
    SystemTimeToFileTime(&now, &time);
    const DWORD lastError = GetLastError();
    CXString path;
    for (int attempt = 0; attempt < kSpoolNameAttempts; ++attempt) {
        CXString name;
        name.Format(u"%s%u%u-%u-%u.prn", folder, time.dwHighDateTime, time.dwLowDateTime, GetCurrentProcessId(),
                    counter.fetch_add(1) + 1);
        path = Truncated(name, kPathCapacity);
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            DeleteFileW(path.c_str());
            break;
        }
        // Only a name taken is worth another try; any other failure is the write path's to report.
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    SetLastError(lastError);
    return path;
}

// The first-page decisions of the spooling workflow: a port that cannot take the job diverts it to
// a temporary spool file; a client may ask for driver collation.
void DecideSpoolingAtFirstPage(XOemPdevPs& pdev, XDevmode& settings, MsFeatureManager& features)
{
    const CXString port = ClientText(pdev, PDEVPROP_PORT_NAME);
    if (!IsPortUsable(port) && port.CompareNoCase(kNullPort) != 0) {
        pdev.SetDwordProperty(PDEVPROP_SPOOL_TO_TEMP_FILE, 1);
        pdev.SetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, MakeTempSpoolFilePath());
    }
    if (ClientLong(pdev, PDEVPROP_DRIVER_COLLATION_REQUEST) != 0) {
        pdev.GetPageSequenceState().SetCollationSupport(settings.GetOptionValueFromAttributeBytes(FEAT_COLLATION),
                                                        ClientLong(pdev, PDEVPROP_DRIVER_COLLATION_VALUE),
                                                        features.GetMsOptionFeatureValue(FEAT_MS_PS_OUTPUT_FORMAT));
    }
}

// While the driver makes the collated copies, the core driver goes on with one uncollated copy and
// the job goes to a temporary spool file.
void ApplyDriverCollation(XOemPdevPs& pdev, MsFeatureManager& features)
{
    if (!pdev.GetPageSequenceState().IsPossible())
        return;
    pdev.SetCopiesAndCollate(features.GetMsIntegerFeatureValue(FEAT_MS_COPIES),
                             features.GetMsOptionFeatureValue(FEAT_MS_COLLATION));
    if (!pdev.GetPageSequenceState().IsInEffect())
        return;
    features.SetMsIntegerFeatureValue(FEAT_MS_COPIES, 1);
    features.SetMsOptionFeatureValue(FEAT_MS_COLLATION, VAL_UNCOLLATED);
    pdev.SetDwordProperty(PDEVPROP_SPOOL_TO_TEMP_FILE, 1);
}

// The settings over the PDEVOBJ's public DEVMODE.
std::unique_ptr<XDevmode> PublicSettings(PDEVOBJ pdevobj, const char16_t* hook)
{
    if (pdevobj->pPublicDM == nullptr)
        T2_THROW(InvalidArgumentNullPointer, hook, u"the PDEVOBJ has no public DEVMODE");
    return std::make_unique<XDevmode>(pdevobj->pPublicDM, GetDeclaredDevmodeSize(pdevobj->pPublicDM), true);
}

// A drawing call: the page is not blank; the call goes on to the core driver unchanged.
template <auto CoreEntry, typename... Args>
BOOL ForwardDrawing(const char16_t* hook, SURFOBJ* target, Args... args)
{
    return ComBoundary::Guard(ComCall(hook), FALSE, [&]() -> BOOL {
        XOemPdevPs* pdev = PdevOf(target);
        const auto core = pdev == nullptr ? nullptr : (pdev->*CoreEntry)();
        if (core == nullptr)
            return FALSE;
        pdev->SetTrailingBlankPages(0);
        return core(target, args...);
    });
}

// The core driver's nested calls while it draws a bitmap; the depth falls back however the call ends.
class CoreImageCall {
public:
    explicit CoreImageCall(PSJpeg& jpeg) : jpeg_(jpeg) { jpeg_.EnterCoreCall(); }
    ~CoreImageCall() { jpeg_.LeaveCoreCall(); }
    CoreImageCall(const CoreImageCall&) = delete;
    CoreImageCall& operator=(const CoreImageCall&) = delete;

private:
    PSJpeg& jpeg_;
};

// A bitmap call: the JPEG capture's markers around the core driver's call, which is made whatever
// becomes of the markers.
template <typename CoreCall>
BOOL BracketImage(const char16_t* hook, XOemPdevPs& pdev, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translate,
                  CoreCall&& callCore)
{
    PSJpeg& jpeg = pdev.GetJpeg();
    ComBoundary::Guard(ComCall(hook), [&] { jpeg.WriteImageMarker(pdev, source, clip, translate, true); });
    pdev.SetTrailingBlankPages(0);
    BOOL result = FALSE;
    {
        CoreImageCall nested(jpeg);
        result = callCore();
    }
    ComBoundary::Guard(ComCall(hook), [&] { jpeg.WriteImageMarker(pdev, source, clip, translate, false); });
    return result;
}

// An escape that nothing answered yet; after the whole chain it goes to the core driver.
constexpr ULONG kNotAnswered = static_cast<ULONG>(E_NOTIMPL);
constexpr ULONG kEscapeFailed = static_cast<ULONG>(E_FAIL);
// The PostScript language level the plug-in tells its clients.
constexpr std::uint8_t kPostScriptLevel = 2;

// The escapes by which an application writes PostScript of its own into the job, which the PDEV
// may refuse (QUERYESCSUPPORT then answers that they are not supported).
constexpr ULONG kPassThroughEscapes[] = {
    PASSTHROUGH,         GETTECHNOLOGY,        EPSPRINTING,           POSTSCRIPT_DATA,        POSTSCRIPT_IGNORE,
    OPENCHANNEL,         DOWNLOADHEADER,       CLOSECHANNEL,          POSTSCRIPT_PASSTHROUGH, ENCAPSULATED_POSTSCRIPT,
    POSTSCRIPT_IDENTIFY, POSTSCRIPT_INJECTION, GET_PS_FEATURESETTING, SPCLPASSTHROUGH2};

const std::uint8_t* InputBytes(const void* in)
{
    return static_cast<const std::uint8_t*>(in);
}

// QUERYESCSUPPORT for a pass-through escape while the PDEV refuses them.
bool IsRefusedPassThrough(const XOemPdevPs& pdev, ULONG inSize, const void* in)
{
    if (!pdev.IsEscapeSuppressed() || in == nullptr || inSize < 4)
        return false;
    const ULONG asked = LittleEndian::ReadU32(InputBytes(in), inSize, 0);
    return std::find(std::begin(kPassThroughEscapes), std::end(kPassThroughEscapes), asked) !=
           std::end(kPassThroughEscapes);
}

// A page size that an application injects at a set-up point is kept for its page, so that the
// page's insertions are generated for it.
void CaptureInjectedPageSize(XOemPdevPs& pdev, ULONG inSize, const void* in)
{
    if (in == nullptr || inSize < PsInjectDataOffset::Data)
        return;
    const std::uint8_t* bytes = InputBytes(in);
    const std::uint16_t point = LittleEndian::ReadU16(bytes, inSize, PsInjectDataOffset::InjectionPoint);
    if (point != PSINJECT_BEGINSETUP && point != PSINJECT_ENDSETUP && point != PSINJECT_BEGINPAGESETUP &&
        point != PSINJECT_ENDPAGESETUP)
        return;
    // The text ends at its first zero byte or with the input, whatever its own byte count says.
    std::string_view text(reinterpret_cast<const char*>(bytes) + PsInjectDataOffset::Data,
                          inSize - PsInjectDataOffset::Data);
    text = text.substr(0, text.find('\0'));
    if (const std::optional<InjectedPageSize> size = FindInjectedPageSize(text)) {
        const std::uint16_t page = LittleEndian::ReadU16(bytes, inSize, PsInjectDataOffset::PageNumber);
        pdev.GetInsertionQueue().RecordInjectionPageSize(page, size->width, size->height);
    }
}

// The page count one ahead while the page to come is asked about; back however the question ends.
class NextPageAhead {
public:
    explicit NextPageAhead(XOemPdev& pdev) : pdev_(pdev) { pdev_.SetPageCount(pdev_.GetPageCount() + 1); }
    ~NextPageAhead() { pdev_.SetPageCount(pdev_.GetPageCount() - 1); }
    NextPageAhead(const NextPageAhead&) = delete;
    NextPageAhead& operator=(const NextPageAhead&) = delete;

private:
    XOemPdev& pdev_;
};

ULONG AnswerPageRotation(SURFOBJ* surface, XOemPdevPs& pdev)
{
    const PDEVOBJ pdevobj = PdevobjOf(surface);
    NextPageAhead ahead(pdev);
    XDevmode settings;
    XDevmode::XDevmodeWithCachingInPdev(settings, pdevobj, &pdev);
    std::unique_ptr<MsFeatureManager> features;
    CreateMsFeatureManager(features, pdevobj->hPrinter, &settings, 3, pdev.GetCoreHelper(), nullptr);
    ProductData* product = pdev.GetProductData();
    const bool rotated =
        product != nullptr && product->IsTCPTSupported()
            ? ShouldRotatePageForPrintTicket(product, settings, *features, pdev, pdevobj->hPrinter, true)
            : ShouldRotatePage(product, settings, *features, pdev, pdevobj->hPrinter, true);
    return rotated ? 1 : 0;
}

// The chain of the private range: the property escapes, the attribute queries, the watermark, the
// LAN fax; each is asked only while the escape is not answered.
void AskPrivateHandlers(SURFOBJ* surface, XOemPdevPs& pdev, ULONG escape, ULONG inSize, const void* in, ULONG outSize,
                        void* out, ULONG& result)
{
    result = pdev.HandlePropertyEscape(surface, escape, inSize, in, outSize, out);
    if (result != kNotAnswered)
        return;
    const PDEVOBJ pdevobj = PdevobjOf(surface);
    XDevmode settings;
    XDevmode::XDevmodeWithCachingInPdev(settings, pdevobj, &pdev);
    result = settings.HandleAttributeQueryEscape(PrintableAreaSource{pdev.GetProductData(), pdevobj}, surface, escape,
                                                 inSize, in, outSize, out);
    if (result != kNotAnswered)
        return;
    WatermarkVerticalFeature* watermark = pdev.GetWatermark();
    LanFaxVerticalFeature* lanFax = pdev.GetLanFax();
    if (watermark == nullptr && lanFax == nullptr)
        return;
    // No feature handler sees an input shorter than what it reads first; the refusal tells the
    // client in its output byte as the handlers do.
    if (!FeatureEscapeInputFits(escape, inSize, in)) {
        if (out != nullptr && outSize == 1)
            *static_cast<std::uint8_t*>(out) = 0;
        result = kEscapeFailed;
        return;
    }
    if (watermark != nullptr)
        result = watermark->HandleClientEscape(surface, pdev, escape, inSize, in, outSize, out);
    if (result == kNotAnswered && lanFax != nullptr)
        result = lanFax->HandleClientEscape(surface, pdev, escape, inSize, in, outSize, out);
}

// What the plug-in answers itself; result stays kNotAnswered for what goes to the core driver.
void AnswerEscape(SURFOBJ* surface, XOemPdevPs& pdev, ULONG escape, ULONG inSize, const void* in, ULONG outSize,
                  void* out, ULONG& result)
{
    switch (escape) {
        case QUERYESCSUPPORT:
            if (IsRefusedPassThrough(pdev, inSize, in))
                result = 0;
            return;
        case POSTSCRIPT_INJECTION:
            // The core driver still injects the text.
            CaptureInjectedPageSize(pdev, inSize, in);
            return;
        case OEMESC_GET_LEVEL_BYTE:
            if (out != nullptr && outSize >= 1) {
                *static_cast<std::uint8_t*>(out) = kPostScriptLevel;
                result = 1;
                return;
            }
            break;
        case OEMESC_GET_LEVEL:
            result = kPostScriptLevel;
            return;
        case OEMESC_GET_RAW_MODE:
            result = pdev.IsRaw() ? 1 : 0;
            return;
        case OEMESC_QUERY_PAGE_ROTATION:
            result = AnswerPageRotation(surface, pdev);
            return;
        default:
            break;
    }
    if (escape >= OEMESC_FIRST_PRIVATE_CODE)
        AskPrivateHandlers(surface, pdev, escape, inSize, in, outSize, out, result);
}

}  // namespace

BOOL OEMCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translate, RECTL* destination,
                 POINTL* sourcePoint)
{
    return ComBoundary::Guard(ComCall(u"OEMCopyBits"), FALSE, [&]() -> BOOL {
        XOemPdevPs* pdev = PdevOf(target);
        const PFN_DrvCopyBits core = pdev == nullptr ? nullptr : pdev->GetCoreCopyBits();
        if (core == nullptr)
            return FALSE;
        return BracketImage(u"OEMCopyBits", *pdev, source, clip, translate,
                            [&] { return core(target, source, clip, translate, destination, sourcePoint); });
    });
}

BOOL OEMBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translate, RECTL* destination,
               POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop)
{
    return ForwardDrawing<&XOemPdevPs::GetCoreBitBlt>(u"OEMBitBlt", target, source, mask, clip, translate, destination,
                                                      sourcePoint, maskPoint, brush, brushOrigin, rop);
}

BOOL OEMStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translate,
                   COLORADJUSTMENT* colour, POINTL* halftoneOrigin, RECTL* destination, RECTL* sourceRect,
                   POINTL* maskPoint, ULONG mode)
{
    return ComBoundary::Guard(ComCall(u"OEMStretchBlt"), FALSE, [&]() -> BOOL {
        XOemPdevPs* pdev = PdevOf(target);
        const PFN_DrvStretchBlt core = pdev == nullptr ? nullptr : pdev->GetCoreStretchBlt();
        if (core == nullptr)
            return FALSE;
        return BracketImage(u"OEMStretchBlt", *pdev, source, clip, translate, [&] {
            return core(target, source, mask, clip, translate, colour, halftoneOrigin, destination, sourceRect,
                        maskPoint, mode);
        });
    });
}

BOOL OEMTextOut(SURFOBJ* target, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* foreground, BRUSHOBJ* background, POINTL* brushOrigin, MIX mix)
{
    return ForwardDrawing<&XOemPdevPs::GetCoreTextOut>(u"OEMTextOut", target, text, font, clip, extra, opaque,
                                                       foreground, background, brushOrigin, mix);
}

BOOL OEMStrokePath(SURFOBJ* target, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* line, MIX mix)
{
    return ForwardDrawing<&XOemPdevPs::GetCoreStrokePath>(u"OEMStrokePath", target, path, clip, transform, brush,
                                                          brushOrigin, line, mix);
}

BOOL OEMFillPath(SURFOBJ* target, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                 FLONG options)
{
    return ForwardDrawing<&XOemPdevPs::GetCoreFillPath>(u"OEMFillPath", target, path, clip, brush, brushOrigin, mix,
                                                        options);
}

BOOL OEMStrokeAndFillPath(SURFOBJ* target, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* stroke,
                          LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options)
{
    return ForwardDrawing<&XOemPdevPs::GetCoreStrokeAndFillPath>(u"OEMStrokeAndFillPath", target, path, clip, transform,
                                                                 stroke, line, fill, brushOrigin, mix, options);
}

BOOL OEMStartPage(SURFOBJ* surface)
{
    XOemPdevPs* pdev = PdevOf(surface);
    if (pdev == nullptr)
        return FALSE;
    const PDEVOBJ pdevobj = PdevobjOf(surface);
    // FALSE when the page failed before the core driver's call, which is then not made.
    BOOL result = FALSE;
    try {
        pdev->SetTrailingBlankPages(pdev->GetTrailingBlankPages() + 1);
        pdev->SetPageCount(pdev->GetPageCount() + 1);
        pdev->GetJpeg().ProcessStartPage(*pdev);
        const std::unique_ptr<XDevmode> settings = PublicSettings(pdevobj, u"OEMStartPage");
        std::unique_ptr<MsFeatureManager> features;
        CreateMsFeatureManager(features, pdevobj->hPrinter, settings.get(), 3, pdev->GetCoreHelper(), nullptr);
        if (pdev->GetPageCount() == 1) {
            if (pdev->GetPageSequenceState().IsSpoolingMode())
                DecideSpoolingAtFirstPage(*pdev, *settings, *features);
            ApplyDriverCollation(*pdev, *features);
        }
        pdev->SetDwordProperty(PDEVPROP_PAGE_COUNT, pdev->GetPageCount());
        std::int32_t jobId = 0;
        pdev->GetDwordProperty(PDEVPROP_JOB_ID, jobId);
        ApplyClientJobDataForJob(pdevobj, static_cast<std::uint32_t>(jobId), pdev->GetPageCount());
        if (pdevobj->pPublicDM != nullptr) {
            // Fresh settings: the collation above may have changed the DEVMODE.
            const std::unique_ptr<XDevmode> layoutSettings = PublicSettings(pdevobj, u"OEMStartPage");
            LayoutFeatureManager().UpdatePageLayoutProperties(pdevobj, *layoutSettings);
        }
        const PFN_DrvStartPage core = pdev->GetCoreStartPage();
        result = core != nullptr ? core(surface) : FALSE;
    } catch (...) {
        ComBoundary::ReportCaught(ComCall(u"OEMStartPage"));
    }
    pdev->SetResetDc(false);
    return result;
}

BOOL OEMSendPage(SURFOBJ* surface)
{
    XOemPdevPs* pdev = PdevOf(surface);
    if (pdev == nullptr)
        return FALSE;
    const PDEVOBJ pdevobj = PdevobjOf(surface);
    ComBoundary::Guard(ComCall(u"OEMSendPage"), [&] {
        pdev->SetDwordProperty(PDEVPROP_LAST_PRINTED_PAGE, pdev->GetPageCount() - pdev->GetTrailingBlankPages());
        if (WatermarkVerticalFeature* watermark = pdev->GetWatermark())
            watermark->HandleSendPage(pdevobj, *pdev);
        HRESULT written = S_OK;
        WritePageAnnotation(pdevobj, written, *pdev);
    });
    BOOL result = TRUE;
    ComBoundary::Guard(ComCall(u"OEMSendPage"), [&] {
        const PFN_DrvSendPage core = pdev->GetCoreSendPage();
        result = core != nullptr ? core(surface) : FALSE;
        pdev->GetJpeg().ProcessSendPage(*pdev);
    });
    return result;
}

ULONG OEMEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    XOemPdevPs* pdev = PdevOf(surface);
    if (pdev == nullptr)
        return 0;
    // A failure on the way leaves what was answered so far; an escape still unanswered is the core's.
    ULONG result = kNotAnswered;
    ComBoundary::Guard(ComCall(u"OEMEscape"),
                       [&] { AnswerEscape(surface, *pdev, escape, inSize, in, outSize, out, result); });
    if (result != kNotAnswered)
        return result;
    return ComBoundary::Guard(ComCall(u"OEMEscape"), ULONG{0}, [&]() -> ULONG {
        const PFN_DrvEscape core = pdev->GetCoreEscape();
        return core != nullptr ? core(surface, escape, inSize, in, outSize, out) : 0;
    });
}

BOOL OEMStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId)
{
    XOemPdevPs* pdev = PdevOf(surface);
    if (pdev == nullptr)
        return FALSE;
    const PDEVOBJ pdevobj = PdevobjOf(surface);
    ComBoundary::Guard(ComCall(u"OEMStartDoc"), [&] {
        pdev->SetTrailingBlankPages(0);
        pdev->GetJpeg().ProcessStartDoc();
        if (jobId == 0) {
            // The start after a ResetDC: the job and its name are the ones already recorded.
            pdev->SetResetDc(true);
            return;
        }
        pdev->SetDwordProperty(PDEVPROP_JOB_ID, static_cast<std::int32_t>(jobId));
        // A new job: its first block takes the pass-through and booklet decisions afresh.
        if (RenPs* plugin = pdev->GetPlugin())
            plugin->ClearFirstWrite();
        XDevmode settings;
        XDevmode::XDevmodeWithCachingInPdev(settings, pdevobj, pdev);
        CXString jobName;
        MakeNumberedJobName(jobName, settings, pdevobj->hPrinter, CXString(documentName));
        CXString userName;
        settings.GetPropertyString(OemDevmode::DMBAG_USER_NAME, userName);
        if (jobName.Find(userName) != -1)
            UpdateSpoolerDocumentName(jobId, pdevobj->hPrinter, jobName);
        pdev->SetTextProperty(PDEVPROP_JOB_NAME, jobName);
    });
    BOOL result = FALSE;
    ComBoundary::Guard(ComCall(u"OEMStartDoc"), [&] {
        const PFN_DrvStartDoc core = pdev->GetCoreStartDoc();
        result = core != nullptr ? core(surface, documentName, jobId) : FALSE;
    });
    return result;
}

BOOL OEMEndDoc(SURFOBJ* surface, FLONG flags)
{
    XOemPdevPs* pdev = PdevOf(surface);
    if (pdev == nullptr)
        return FALSE;
    const PDEVOBJ pdevobj = PdevobjOf(surface);
    ComBoundary::Guard(ComCall(u"OEMEndDoc"), [&] {
        if (WatermarkVerticalFeature* watermark = pdev->GetWatermark())
            watermark->HandleEndDoc(pdevobj, *pdev, flags);
    });
    BOOL result = TRUE;
    ComBoundary::Guard(ComCall(u"OEMEndDoc"), [&] {
        const PFN_DrvEndDoc core = pdev->GetCoreEndDoc();
        result = core != nullptr ? core(surface, flags) : FALSE;
    });
    ComBoundary::Guard(ComCall(u"OEMEndDoc"), [&] { pdev->GetJpeg().ProcessEndDoc(*pdev); });
    // The end of a job the spooler does not frame: after all the core driver and the capture wrote
    // (its trailer and the end of the stream), so that nothing of the job follows the closing byte.
    ComBoundary::Guard(ComCall(u"OEMEndDoc"), [&] {
        if (pdev->IsResetDc() && pdev->HasProperty(PDEVPROP_SPOOL_TO_TEMP_FILE) && pdev->IsRaw() &&
            !pdev->HasProperty(PDEVPROP_CTRL_D_SENT)) {
            pdev->SetDwordProperty(PDEVPROP_CTRL_D_SENT, 1);
            WriteToSpool(pdevobj, *pdev, &kCtrlD, 1, u"OEMEndDoc");
        }
        const bool bookletOff = ClientLong(*pdev, PDEVPROP_BOOKLET_MODE) == 0;
        if (pdev->IsResetDc() && (bookletOff || !pdev->IsRaw()))
            WriteToSpool(pdevobj, *pdev, kPjlEndOfJob.data(), kPjlEndOfJob.size(), u"OEMEndDoc");
    });
    // The job's end for its encryption: what is still held back goes out (a diverted job was
    // ended when its file was sent), and the next job decides afresh whether and under what key it
    // is encrypted. A job whose end cannot be written has failed.
    ComBoundary::Guard(ComCall(u"OEMEndDoc"), [&] {
        if (FAILED(pdev->GetPdlEncryption().Flush(pdevobj->hPrinter, false)))
            result = FALSE;
        pdev->SetEncryptionSettingsRead(false);
    });
    ComBoundary::Guard(ComCall(u"OEMEndDoc"), [&] {
        pdev->ClearJobProperties();
        pdev->GetInsertionQueue().Reset();
        pdev->SetPageCount(0);
        pdev->SetTrailingBlankPages(0);
        pdev->SetResetDc(false);
    });
    return result;
}

BOOL OEMStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translate,
                      COLORADJUSTMENT* colour, POINTL* halftoneOrigin, RECTL* destination, RECTL* sourceRect,
                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, DWORD rop)
{
    return ComBoundary::Guard(ComCall(u"OEMStretchBltROP"), FALSE, [&]() -> BOOL {
        XOemPdevPs* pdev = PdevOf(target);
        const PFN_DrvStretchBltROP core = pdev == nullptr ? nullptr : pdev->GetCoreStretchBltROP();
        if (core == nullptr)
            return FALSE;
        return BracketImage(u"OEMStretchBltROP", *pdev, source, clip, translate, [&] {
            return core(target, source, mask, clip, translate, colour, halftoneOrigin, destination, sourceRect,
                        maskPoint, mode, brush, rop);
        });
    });
}

BOOL OEMPlgBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translate,
               COLORADJUSTMENT* colour, POINTL* brushOrigin, POINTFIX* points, RECTL* sourceRect, POINTL* maskPoint,
               ULONG mode)
{
    return ForwardDrawing<&XOemPdevPs::GetCorePlgBlt>(u"OEMPlgBlt", target, source, mask, clip, translate, colour,
                                                      brushOrigin, points, sourceRect, maskPoint, mode);
}

BOOL OEMTransparentBlt(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translate, RECTL* destination,
                       RECTL* sourceRect, ULONG transparentColour, ULONG reserved)
{
    return ForwardDrawing<&XOemPdevPs::GetCoreTransparentBlt>(u"OEMTransparentBlt", target, source, clip, translate,
                                                              destination, sourceRect, transparentColour, reserved);
}

BOOL OEMAlphaBlend(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translate, RECTL* destination,
                   RECTL* sourceRect, BLENDOBJ* blend)
{
    return ForwardDrawing<&XOemPdevPs::GetCoreAlphaBlend>(u"OEMAlphaBlend", target, source, clip, translate,
                                                          destination, sourceRect, blend);
}

BOOL OEMGradientFill(SURFOBJ* target, CLIPOBJ* clip, XLATEOBJ* translate, TRIVERTEX* vertices, ULONG vertexCount,
                     PVOID mesh, ULONG meshCount, RECTL* bounds, POINTL* ditherOrigin, ULONG mode)
{
    return ForwardDrawing<&XOemPdevPs::GetCoreGradientFill>(u"OEMGradientFill", target, clip, translate, vertices,
                                                            vertexCount, mesh, meshCount, bounds, ditherOrigin, mode);
}

BOOL OEMQueryDeviceSupport(SURFOBJ* surface, XLATEOBJ* translate, XFORMOBJ* transform, ULONG type, ULONG inSize,
                           PVOID in, ULONG outSize, PVOID out)
{
    // Asks only: the page stays as blank as it was.
    return ComBoundary::Guard(ComCall(u"OEMQueryDeviceSupport"), FALSE, [&]() -> BOOL {
        XOemPdevPs* pdev = PdevOf(surface);
        const PFN_DrvQueryDeviceSupport core = pdev == nullptr ? nullptr : pdev->GetCoreQueryDeviceSupport();
        return core != nullptr ? core(surface, translate, transform, type, inSize, in, outSize, out) : FALSE;
    });
}
