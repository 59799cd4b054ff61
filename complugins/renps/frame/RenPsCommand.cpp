// RenPs::Command: the core driver's PostScript injection points. The insertion set is generated
// when the queue is not up to date for the page, the records due at the point are written, and a
// few points get text of their own. Every byte goes out through the PDEV's IPrintOemDriverPS, so
// it lands in the stream at exactly the point the core driver is at.
#include "renps/frame/RenPs.h"

#include "appservices/ApplicationFeatureServices.h"
#include "com/ComBoundary.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/LayoutFeatureManager.h"
#include "features/WatermarkVerticalFeature.h"
#include "msdevmode/MsFeatureManager.h"
#include "renbase/JobIdentity.h"
#include "renps/frame/Module.h"
#include "renps/frame/XOemPdevPs.h"
#include "renps/insertion/FitToPage.h"
#include "renps/insertion/TPSInsertionCode.h"
#include "renps/queue/InsertionQueue.h"

#include "platform/Kernel.h"
#include "t2util/DataModelIds.h"
#include "t2util/Number.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <memory>
#include <string_view>

using namespace DataModelIds;

namespace {

constexpr const char16_t* kMethod = u"RenPs::Command";

// Ends the job of a Windows separator page that the spooler sends ahead of the job.
constexpr std::string_view kSeparatorPageEndOfJob = "\r\n\x1b%-12345X@PJL EOJ\r\n";
// Keeps the last page of a mixed-size N-up job from being finished twice.
constexpr std::string_view kMixedSizeNupBlock =
    "\r\n%%TlvMixedSizeNup\r\n/finalpage where{begin\r\n"
    "currentdict /finalpage_orig known not {/finalpage_orig /finalpage load def} if\r\n"
    "finalpage_orig\r\n/finalpage {/finalpage /finalpage_orig load def} def\r\nend } if\r\n";
// A white page under everything the page draws, for negative output.
constexpr std::string_view kNegativeImagePage =
    "gsave 1 setgray -720000 -720000 12960000 12960000 rectfill grestore\r\n";
// The byte that ends a job spooled to a temporary file.
constexpr std::uint8_t kCtrlD = 0x04;

// The capability bits the ticket and the negative output ask about, and the one of negative output.
constexpr std::uint64_t kCapabilityMask = 0x1800;
constexpr std::uint64_t kNegativeOutputCapability = 0x1000;

// The PDL type of PostScript commands in the product data.
constexpr int kPdlPostScript = 3;

// The return word for "not handled"; and for a failure with no error code of its own.
constexpr DWORD kNotHandled = ERROR_NOT_SUPPORTED;
constexpr DWORD kWriteFault = ERROR_WRITE_FAULT;

bool IsEpsOrArchive(int outputFormat)
{
    return outputFormat == VAL_PS_OUTPUT_EPS || outputFormat == VAL_PS_OUTPUT_ARCHIVE;
}

bool IsMediaRecord(std::int32_t featureId)
{
    return featureId == FEAT_MS_INTERNAL_PAPER_SIZE || featureId == FEAT_MEDIA_COLOR ||
           featureId == FEAT_MEDIA_TYPE || featureId == FEAT_SIDES_IMAGED || featureId == FEAT_INPUT_TRAY;
}

// The products whose job header carries the PJL hold header and the PJL form of the markers.
bool IsPjlProduct(const ProductData& product)
{
    const CXString id = product.GetPrinterProductUniqueId();
    for (const char16_t* pjl : {u"PM22", u"PM21", u"PM20", u"PM19", u"PM18"}) {
        if (id.Compare(pjl) == 0)
            return true;
    }
    return product.UsesForeignAPI();
}

// The points Command knows and leaves as they are, beyond the insertions due there.
bool IsPlainPoint(DWORD index)
{
    switch (index) {
    case PSINJECT_PSADOBE:
    case PSINJECT_PAGESATEND:
    case PSINJECT_PAGES:
    case PSINJECT_DOCNEEDEDRES:
    case PSINJECT_DOCSUPPLIEDRES:
    case PSINJECT_PAGEORDER:
    case PSINJECT_ORIENTATION:
    case PSINJECT_BOUNDINGBOX:
    case PSINJECT_DOCUMENTPROCESSCOLORS:
    case PSINJECT_COMMENTS:
    case PSINJECT_BEGINDEFAULTS:
    case PSINJECT_ENDDEFAULTS:
    case PSINJECT_ENDPROLOG:
    case PSINJECT_TRAILER:
    case PSINJECT_EOF:
    case PSINJECT_DOCUMENTPROCESSCOLORSATEND:
    case PSINJECT_PAGENUMBER:
    case PSINJECT_PAGETRAILER:
    case PSINJECT_PLATECOLOR:
    case PSINJECT_PAGEBBOX:
    case PSINJECT_ENDPAGECOMMENTS:
    case PSINJECT_VMSAVE:
    case PSINJECT_VMRESTORE:
        return true;
    default:
        return false;
    }
}

}  // namespace

struct RenPs::CommandCall {
    CommandCall(PDEVOBJ object, DWORD point, DWORD* word, XOemPdevPs& pdevObject)
        : pdevobj(object), index(point), result(word), printer(object->hPrinter), pdev(pdevObject),
          queue(pdevObject.GetInsertionQueue())
    {
    }

    PDEVOBJ pdevobj;
    DWORD index;
    DWORD* result;
    HANDLE printer;
    XOemPdevPs& pdev;
    InsertionQueue& queue;
    ByteBuffer devmode;  // the DEVMODE the call works from: the PDEV's copy, or the workflow's
    std::unique_ptr<XDevmode> settings;
    std::unique_ptr<MsFeatureManager> features;
    LoadedWorkflowObject* workflow = nullptr;  // null when no workflow library is loaded
    ProductData* productData = nullptr;
    bool generate = true;  // false for EPS and archive output: no generation, no queued text
    HRESULT answer = S_OK;

    DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }

    // Out through the core driver; what it answers does not change the call's answer.
    void Write(const void* bytes, std::size_t size)
    {
        IPrintOemDriverPS* driver = pdev.GetDriverInterface();
        if (driver == nullptr)
            T2_THROW(InvalidArgumentNullPointer, kMethod, u"the PDEV has no core driver interface to write with");
        DWORD written = 0;
        driver->DrvWriteSpoolBuf(pdevobj, const_cast<void*>(bytes), static_cast<DWORD>(size), &written);
    }
    void Write(const ByteBuffer& bytes) { Write(bytes.data(), bytes.size()); }
    void Write(std::string_view text) { Write(text.data(), text.size()); }
};

HRESULT RenPs::Command(PDEVOBJ pdevobj, DWORD index, PVOID data, DWORD size, DWORD* result)
{
    return ComBoundary::Guard(ComCall(kMethod), E_FAIL,
                              [&]() -> HRESULT { return RunCommand(pdevobj, index, data, size, result); });
}

HRESULT RenPs::RunCommand(PDEVOBJ pdevobj, DWORD index, PVOID data, DWORD size, DWORD* result)
{
    if (result == nullptr)
        T2_THROW(InvalidArgumentNullPointer, kMethod, u"no return word for injection point %u", index);
    *result = kNotHandled;
    if (pdevobj == nullptr)
        T2_THROW(InvalidArgumentNullPointer, kMethod, u"no PDEVOBJ at injection point %u", index);
    if (pdevobj->hPrinter == nullptr || pdevobj->hPrinter == INVALID_HANDLE_VALUE)
        return S_OK;
    XOemPdevPs* pdev = GetOemPdev(pdevobj);
    if (pdev == nullptr)
        T2_THROW(InvalidArgumentNullPointer, kMethod, u"injection point %u reached a PDEVOBJ without PDEV", index);

    CommandCall call(pdevobj, index, result, *pdev);
    pdev->GetProperty(PDEVPROP_PUBLIC_DEVMODE, call.devmode);

    HRESULT answer = S_OK;
    if (OfferCommandToWorkflow(call, data, size, answer))
        return answer;
    // The readers take the DEVMODE's sizes from its own fields: they must lie inside the buffer.
    if (!IsDevmodeSizeValid(call.Devmode(), call.devmode.size()))
        T2_THROW(InvalidData, kMethod, u"injection point %u: the job's DEVMODE (%u bytes) is no valid DEVMODE", index,
                 static_cast<unsigned>(call.devmode.size()));
    if (call.workflow != nullptr)
        workflowObject_.SetApplicationFeatureServicesBase(GetApplicationFeatureServices(call.printer, call.Devmode()));

    call.settings = std::make_unique<XDevmode>(call.Devmode(), call.devmode.size(), true);
    CreateMsFeatureManager(call.features, call.printer, call.settings.get(), 3, coreHelper_, nullptr);
    if (call.productData == nullptr)
        call.productData = pdev->GetProductData();

    call.generate = !IsEpsOrArchive(call.features->GetMsOptionFeatureValue(FEAT_MS_PS_OUTPUT_FORMAT));
    if (call.generate) {
        // Without a workflow object there is nothing to generate for, but what is queued still goes out.
        if (call.workflow != nullptr && !call.queue.IsUpToDate(pdev->GetPageCount()))
            GenerateInsertions(call);
        if (call.workflow != nullptr && index == PSINJECT_BEGINSTREAM)
            WriteStreamStart(call);
        if (index == PSINJECT_BEGINSETUP)
            WriteFitToPageInit(pdev->GetDriverInterface(), pdevobj, *pdev, *call.features);
        WriteDueInsertions(call);
    }

    if (!HandlePoint(call)) {
        *result = kNotHandled;
        return E_NOTIMPL;
    }
    if (FAILED(call.answer)) {
        const DWORD error = GetLastError();
        *result = error != 0 ? error : kWriteFault;
    }
    return call.answer;
}

bool RenPs::OfferCommandToWorkflow(CommandCall& call, PVOID data, DWORD size, HRESULT& answer)
{
    workflowObject_.Initialize(call.printer);
    if (!workflowObject_.IsLoaded())
        return false;
    call.workflow = workflowObject_.GetWorkflowPtr();
    call.productData = workflowObject_.GetProductDataObj();
    answer = call.workflow->OnCommand(call.pdevobj, call.index, data, size, &call.pdev, call.pdev.GetDriverInterface(),
                                      call.result);
    if (answer != E_NOTIMPL)
        return true;
    workflowObject_.SetDataSourceProviderPtr(this);
    ByteBuffer commandData;
    if (call.workflow->GetCommandData(&call.pdev, commandData) == S_OK)
        call.devmode = commandData;
    return false;
}

void RenPs::GenerateInsertions(CommandCall& call)
{
    call.queue.ApplyPageSizeOverride(call.features.get(), call.pdev.GetPageCount());
    // Settings written by no user interface have nothing to generate from; the queue stays as it is.
    if (!call.settings->HasProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES))
        return;
    call.queue.BeginGeneration();
    try {
        RunGenerationSteps(call);
    } catch (...) {
        // What the generators queued before they failed goes, so the next call starts afresh.
        call.queue.AbortGeneration();
        throw;
    }
    call.queue.EndGeneration();
}

void RenPs::RunGenerationSteps(CommandCall& call)
{
    MsFeatureManager& features = *call.features;
    if (IsEpsOrArchive(features.GetMsOptionFeatureValue(FEAT_MS_PS_OUTPUT_FORMAT)))
        return;
    if (call.productData == nullptr)
        T2_THROW(InvalidArgumentNullPointer, kMethod, u"the workflow object has no product data to generate for");
    // The stream carries one uncollated copy while the driver makes the copies.
    if (call.pdev.GetPageSequenceState().IsInEffect()) {
        features.SetMsIntegerFeatureValue(FEAT_MS_COPIES, 1);
        features.SetMsOptionFeatureValue(FEAT_MS_COLLATION, VAL_UNCOLLATED);
    }
    const ProductData& product = *call.productData;
    const bool pjl = IsPjlProduct(product);
    CXString userName;
    ResolveJobUserName(userName, call.printer, call.pdev, *call.settings);

    TPSInsertionCode code(call.workflow);
    const HANDLE printer = call.printer;
    XOemPdevPs& pdev = call.pdev;
    XDevmode& settings = *call.settings;
    InsertionQueue& queue = call.queue;
    code.Initialize(printer, pdev, settings, features, queue, userName,
                    GetApplicationFeatureServices(printer, call.Devmode()));

    LanFaxVerticalFeature* fax = pdev.GetLanFax();
    const int family = product.GetControllerFamily(true);
    if (product.IsTCPTSupported()) {
        // The fax attributes are PostScript comments: after the generator's language switch, never
        // inside the PJL job header before it.
        code.GenerateFamilyFeatures(printer, pdev, settings, features, queue);
        if (fax != nullptr)
            fax->EmitFaxHeader(printer, pdev, settings, queue, call.productData);
    } else if (family == VAL_CONTROLLER_FAMILY_MO || family == VAL_CONTROLLER_FAMILY_CORVALEN ||
               product.GetPrinterProductUniqueId().Compare(u"PM12") == 0) {
        code.WritePjlJobStart(printer, pdev, settings, features, queue);
        code.WriteBeginComment(printer, pdev, settings, features, queue, pjl);
        if (pjl)
            code.AddPjlHoldHeader(printer, pdev, settings, features, queue);
        if (fax != nullptr)
            fax->EmitFaxHeader(printer, pdev, settings, queue, call.productData);
        code.GenerateFamilyFeatures(printer, pdev, settings, features, queue);
        code.WriteEndComment(printer, pdev, settings, features, queue, pjl);
    } else {
        code.GenerateFamilyFeatures(printer, pdev, settings, features, queue);
        if (fax != nullptr)
            fax->EmitFaxHeader(printer, pdev, settings, queue, call.productData);
    }
}

void RenPs::WriteStreamStart(CommandCall& call)
{
    ByteBuffer ticket;
    bool hasTicket = false;
    bool closeSeparatorPage = false;
    // A client's value of any length: its first bytes, as a number.
    ByteBuffer passThrough;
    if (!call.pdev.GetProperty(PDEVPROP_PASS_THROUGH, passThrough) || passThrough.getAsLongValue() == 0) {
        PrepareLanFax(call);
        const auto capability =
            static_cast<std::uint32_t>(PrintDriver::GetDriverCapability(call.printer, kCapabilityMask));
        hasTicket = GenerateTpif(call.printer, call.Devmode(), call.pdev, *call.settings, ticket,
                                 call.pdev.GetDriverKindLow(), call.pdev.GetDriverKindHigh(), capability,
                                 call.productData, GetApplicationFeatureServices(call.printer, call.Devmode()),
                                 call.pdev.GetLanFax());
        closeSeparatorPage = hasTicket && ClosesSeparatorPageJob(call);
    }

    // The separator page's job ends before this job's own PJL begins, never inside it.
    if (closeSeparatorPage)
        call.Write(kSeparatorPageEndOfJob);
    PdlInsertion record;
    while (call.queue.NextInsertionFor(PjlProloguePoint, record, call.pdev.GetPageCount())) {
        if (!record.bytes.empty())
            call.Write(record.bytes);
    }
    if (hasTicket)
        call.Write(ticket);
}

void RenPs::PrepareLanFax(CommandCall& call)
{
    LanFaxVerticalFeature* fax = call.pdev.GetLanFax();
    if (fax == nullptr)
        return;
    fax->SetProductData(call.printer, call.productData, true, false);
    fax->MakeFaxDataFilePath(Printer(call.printer).GetPrinterName());
    bool persist = false;
    fax->GetPreferenceFlag(FEAT_PERSIST_FAX_RECIPIENTS, persist, false, true);
    fax->SetPersistRecipients(persist);
    fax->GetPreferenceFlag(FEAT_PERSIST_FAX_COVER_SHEET_NOTES, persist, false, true);
    fax->SetPersistCoversheetNotes(persist);
    fax->GetPreferenceFlag(FEAT_PERSIST_FAX_CONFIRMATION_EMAIL, persist, false, true);
    fax->SetPersistConfirmationEmail(persist);
}

bool RenPs::ClosesSeparatorPageJob(CommandCall& call) const
{
    if (call.productData == nullptr)
        return false;
    const ProductData& product = *call.productData;
    const int family = product.GetControllerFamily(true);
    return Number::GetDoubleValue(product.GetInfo(CXString(u"TCPT_SUPPORT"))) < 1.0 &&
           (family == VAL_CONTROLLER_FAMILY_QUARNO || family == VAL_CONTROLLER_FAMILY_FERNEL) &&
           product.GetPrinterProductUniqueId().Compare(u"PM50") != 0 &&
           Printer(call.printer).IsMSSeparatorPageSelected();
}

void RenPs::WriteDueInsertions(CommandCall& call)
{
    const std::int32_t page = call.pdev.GetPageCount();
    bool blockConsidered = false;
    int nup = 0;  // read when first needed
    PdlInsertion record;
    while (call.queue.NextInsertionFor(static_cast<std::int32_t>(call.index), record, page)) {
        const bool media = IsMediaRecord(record.featureId);
        const bool pendingMedia = call.index == PSINJECT_BEGINPAGESETUP && media && !blockConsidered &&
                                  call.queue.IsMediaInsertionPending();
        if (pendingMedia || (media && record.section == FeatureCodePoint && page != 1)) {
            blockConsidered = true;
            if (nup == 0)
                nup = call.features->GetMsOptionFeatureValue(FEAT_MS_INTERNAL_NUP);
            if (nup != VAL_NUP_1)
                call.Write(kMixedSizeNupBlock);
        }
        if (!record.bytes.empty())
            call.Write(record.bytes);
        *call.result = 0;
    }
}

bool RenPs::HandlePoint(CommandCall& call)
{
    XOemPdevPs& pdev = call.pdev;
    IPrintOemDriverPS* driver = pdev.GetDriverInterface();
    switch (call.index) {
    case PSINJECT_BEGINSTREAM: {
        ByteBuffer command;
        if (call.productData != nullptr &&
            call.productData->GetPDLCommand(CXString(u"BeginStream"), CXString(), kPdlPostScript, command,
                                            nullptr, CXString(), true))
            call.Write(command);
        return true;
    }
    case PSINJECT_BEGINPROLOG:
        if (call.generate) {
            // The handler answers success when the client gave no prolog: only a failed write fails the call.
            if (LanFaxVerticalFeature* fax = pdev.GetLanFax())
                call.answer = fax->Handle_PSINJECT_BEGINPROLOG(call.pdevobj, pdev);
            WriteFitToPageProcSet(Module::Handle(), driver, call.pdevobj, pdev);
        }
        *call.result = 0;
        return true;
    case PSINJECT_BEGINSETUP:
        *call.result = 0;
        return true;
    case PSINJECT_ENDSETUP: {
        LayoutFeatureManager layout;
        layout.Handle_PSINJECT_ENDSETUP(*call.settings, call.pdevobj, driver, call.productData);
        if (WatermarkVerticalFeature* watermark = pdev.GetWatermark())
            call.answer = watermark->Handle_PSINJECT_ENDSETUP(call.pdevobj, pdev);
        *call.result = 0;
        return true;
    }
    case PSINJECT_ENDSTREAM:
        // With the JPEG capture on, its end of document writes the Ctrl-D after the last page.
        if (!pdev.GetJpeg().IsEnabled() && pdev.HasProperty(PDEVPROP_SPOOL_TO_TEMP_FILE) &&
            !pdev.HasProperty(PDEVPROP_CTRL_D_SENT)) {
            pdev.SetDwordProperty(PDEVPROP_CTRL_D_SENT, 1);
            call.Write(&kCtrlD, 1);
        }
        return true;
    case PSINJECT_BEGINPAGESETUP:
        if (call.workflow != nullptr) {
            TPSInsertionCode code(call.workflow);
            code.ReportPageDiagnostics(call.printer, pdev, *call.settings, *call.features,
                                       GetApplicationFeatureServices(call.printer, call.Devmode()));
        }
        return true;
    case PSINJECT_ENDPAGESETUP:
        if (call.generate)
            WriteFitToPagePage(driver, call.pdevobj, pdev);
        if (WatermarkVerticalFeature* watermark = pdev.GetWatermark())
            call.answer = watermark->Handle_PSINJECT_ENDPAGESETUP(call.pdevobj, pdev);
        if ((PrintDriver::GetDriverCapability(call.printer, kCapabilityMask) & kNegativeOutputCapability) != 0 &&
            call.features->IsMsFeatureSupported(FEAT_MS_PS_NEGATIVE_IMAGE) &&
            call.features->GetMsOptionFeatureValue(FEAT_MS_PS_NEGATIVE_IMAGE) == VAL_NEGATIVE_ON)
            call.Write(kNegativeImagePage);
        *call.result = 0;
        return true;
    case PSINJECT_SHOWPAGE:
        *call.result = 0;
        return true;
    default:
        return IsPlainPoint(call.index);
    }
}
