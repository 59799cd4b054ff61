#include "RenPs.h"

#include "HookTable.h"
#include "Module.h"

#include "../../appservices/ApplicationFeatureServices.h"
#include "../../devmode/DevModeRequests.h"
#include "../../devmode/OemDevmode.h"
#include "../../devmode/XDevmode.h"
#include "../../jobsettings/PdevAdjustments.h"

#include "platform/Kernel.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"
#include "t2util/TextResourceLoader.h"

#include <cstring>
#include <new>

namespace {

// Reports whatever a handler caught, as every COM method that does work must.
void ReportCaught(const char* file, int line, const char16_t* method, bool display)
{
    try {
        throw;
    } catch (const std::exception& e) {
        TalvoException::DisplayExceptionMessage(e, file, line, method, display);
    } catch (...) {
        TalvoException::DisplayUnknownExceptionMessage(file, line, method, display);
    }
}

void WriteDword(PVOID buffer, DWORD value)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

RenPs::RenPs() : filter_(this)
{
    Module::ObjectCreated();
}

RenPs::~RenPs()
{
    if (driver_ != nullptr) {
        driver_->Release();
        driver_ = nullptr;
    }
    Module::ObjectDestroyed();
    services_.reset();
}

HRESULT RenPs::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintOemPS2) || IsEqualIID(riid, IID_IPrintOemPS)) {
        *ppv = static_cast<IPrintOemPS2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG RenPs::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

ULONG RenPs::Release()
{
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) {
        try {
            Module::RenPsObjects().Remove(this);
            delete this;
        } catch (...) {
            ReportCaught(__FILE__, __LINE__, u"RenPs::Release", false);
        }
    }
    return static_cast<ULONG>(count);
}

HRESULT RenPs::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed)
{
    if (needed == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    DWORD answer = 0;
    switch (mode) {
    case OEMGI_GETPUBLISHERINFO:
        *needed = 8;
        return E_FAIL;
    case OEMGI_GETSIGNATURE:
        answer = kSignature;
        break;
    case OEMGI_GETVERSION:
        answer = kVersion;
        break;
    case OEMGI_GETREQUESTEDHELPERINTERFACES:
        answer = OEMPUBLISH_IPRINTCOREHELPER;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    *needed = sizeof(DWORD);
    if (buffer == nullptr || size < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    WriteDword(buffer, answer);
    return S_OK;
}

HRESULT RenPs::PublishDriverInterface(IUnknown* unknown)
{
    if (unknown == nullptr)
        return E_FAIL;
    if (driver_ == nullptr) {
        void* driver = nullptr;
        if (SUCCEEDED(unknown->QueryInterface(IID_IPrintOemDriverPS, &driver)) && driver != nullptr) {
            driver_ = static_cast<IPrintOemDriverPS*>(driver);
            return S_OK;
        }
    }
    if (coreHelper_ == nullptr) {
        void* helper = nullptr;
        if (SUCCEEDED(unknown->QueryInterface(IID_IPrintCoreHelper, &helper)) && helper != nullptr) {
            coreHelper_ = static_cast<IPrintCoreHelper*>(helper);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT RenPs::EnableDriver(DWORD /*driverVersion*/, DWORD /*size*/, PDRVENABLEDATA ded)
{
    if (ded == nullptr)
        return E_FAIL;
    // The core driver only reads the table; it stays ours for the life of the module.
    ded->iDriverVersion = PRINTER_OEMINTF_VERSION;
    ded->c = static_cast<ULONG>(kHookCount);
    ded->pdrvfn = const_cast<DRVFN*>(HookTable().data());
    return S_OK;
}

HRESULT RenPs::DisableDriver()
{
    try {
        if (driver_ != nullptr) {
            IPrintOemDriverPS* driver = driver_;
            driver_ = nullptr;
            driver->Release();
        }
        if (coreHelper_ != nullptr) {
            IPrintCoreHelper* helper = coreHelper_;
            coreHelper_ = nullptr;
            helper->Release();
        }
        return S_OK;
    } catch (...) {
        ReportCaught(__FILE__, __LINE__, u"RenPs::DisableDriver", false);
        return E_FAIL;
    }
}

HRESULT RenPs::DevMode(DWORD mode, POEMDMPARAM param)
{
    try {
        if (param == nullptr)
            T2_THROW(InvalidArgumentNullPointer, u"RenPs::DevMode", u"the OEMDMPARAM record is null");
        if (param->hPrinter == nullptr || param->hPrinter == INVALID_HANDLE_VALUE)
            return S_OK;
        TextResourceLoader::Initialize(param->hPrinter, false);
        if (mode == OEMDM_SIZE || mode == OEMDM_DEFAULT)
            return HandleOemDevModeSizeOrDefault(mode, param);
        return HandleOemDevModeConvertOrMerge(mode, param);
    } catch (...) {
        ReportCaught(__FILE__, __LINE__, u"RenPs::DevMode", true);
        return E_FAIL;
    }
}

HRESULT RenPs::GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD adjustType, PVOID buffer, DWORD size, BOOL* done)
{
    try {
        if (pdevobj == nullptr || !Printer::TestPrinterHandle(pdevobj->hPrinter))
            return E_FAIL;
        if (pdevobj->pPublicDM == nullptr)
            T2_THROW(InvalidArgumentNullPointer, u"RenPs::GetPDEVAdjustment", u"the PDEV has no public DEVMODE");
        // The core driver's own DEVMODE carries no length; its sizes are taken as it declares them.
        XDevmode settings(pdevobj->pPublicDM, GetDeclaredDevmodeSize(pdevobj->pPublicDM), true);
        switch (adjustType) {
        case PDEV_ADJUST_PAPER_MARGIN_TYPE:
            if (!workflowObject_.Initialize(pdevobj->hPrinter) || !workflowObject_.IsLoaded())
                return E_FAIL;
            return GetPrinterMarginsForPdev(workflowObject_.GetWorkflowPtr(), &settings, pdevobj, adjustType, buffer,
                                            size, 0, done);
        case PDEV_USE_TRUE_COLOR_TYPE:
            return AdjustTrueColorForPdev(&settings, pdevobj, adjustType, buffer, size, done);
        default:
            return S_FALSE;
        }
    } catch (...) {
        ReportCaught(__FILE__, __LINE__, u"RenPs::GetPDEVAdjustment", false);
        return S_FALSE;
    }
}

// The PDEV methods, Command and WritePrinter answer E_NOTIMPL until the PDEV object, the
// injection dispatch and the write path are built: the core driver then does without them.
HRESULT RenPs::EnablePDEV(PDEVOBJ, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, DRVENABLEDATA*, PDEVOEM*)
{
    return E_NOTIMPL;
}

HRESULT RenPs::DisablePDEV(PDEVOBJ)
{
    return E_NOTIMPL;
}

HRESULT RenPs::ResetPDEV(PDEVOBJ, PDEVOBJ)
{
    return E_NOTIMPL;
}

HRESULT RenPs::Command(PDEVOBJ, DWORD, PVOID, DWORD, DWORD* result)
{
    if (result != nullptr)
        *result = ERROR_NOT_SUPPORTED;
    return E_NOTIMPL;
}

HRESULT RenPs::WritePrinter(PDEVOBJ, PVOID, DWORD, PDWORD)
{
    return E_NOTIMPL;
}

HRESULT RenPs::PostProcessBooklet(PDEVOBJ pdevobj, void*, const CXString&)
{
    if (pdevobj != nullptr)
        workflowObject_.Initialize(pdevobj->hPrinter);
    // Booklet imposition of the spool file joins here.
    return S_OK;
}

ApplicationFeatureServices* RenPs::GetApplicationFeatureServices(HANDLE printer, const DEVMODEW* devmode)
{
    ProductData* productData = nullptr;
    ProductStringLoader* stringLoader = nullptr;
    if (workflowObject_.Initialize(printer) && workflowObject_.IsLoaded()) {
        productData = workflowObject_.GetProductDataObj();
        stringLoader = workflowObject_.GetProductStringLoader();
    }

    const DWORD thread = GetCurrentThreadId();
    if (!services_) {
        // Prepared for this thread, whichever thread made the plug-in object.
        services_ = std::make_unique<ApplicationFeatureServices>(productData, stringLoader, devmode, printer, nullptr);
        servicesThreadId_ = thread;
        return services_.get();
    }

    if (thread == servicesThreadId_ && services_->GetDevmode() == devmode && services_->GetPrinterHandle() == printer)
        return services_.get();
    servicesThreadId_ = thread;
    services_->Retarget(printer, productData, stringLoader, devmode);
    return services_.get();
}

void ReleaseRenPs::operator()(RenPs* object) const
{
    object->Release();
}
