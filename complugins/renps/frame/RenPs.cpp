#include "renps/frame/RenPs.h"

#include "appservices/ApplicationFeatureServices.h"
#include "com/ComBoundary.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "features/TalvoPsBookletVerticalFeature.h"
#include "jobsettings/PdevAdjustments.h"
#include "msdevmode/DevModeRequests.h"
#include "renps/frame/HookTable.h"
#include "renps/frame/Module.h"
#include "renps/frame/XOemPdevPs.h"
#include "renps/insertion/JobPaperSize.h"

#include "platform/Kernel.h"
#include "t2util/LittleEndian.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"
#include "t2util/TextResourceLoader.h"

#include <algorithm>
#include <cstring>
#include <new>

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

void RenPs::FinalRelease()
{
    ComBoundary::Guard(ComCall(u"RenPs::Release"), [this] {
        Module::RenPsObjects().Remove(this);
        delete this;
    });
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
    LittleEndian::WriteU32(static_cast<std::uint8_t*>(buffer), size, 0, answer);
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
    return ComBoundary::Guard(ComCall(u"RenPs::DisableDriver"), E_FAIL, [this] {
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
    });
}

HRESULT RenPs::DevMode(DWORD mode, POEMDMPARAM param)
{
    return ComBoundary::Guard(ComCall(u"RenPs::DevMode", true), E_FAIL, [&]() -> HRESULT {
        if (param == nullptr)
            T2_THROW(InvalidArgumentNullPointer, u"RenPs::DevMode", u"the OEMDMPARAM record is null");
        if (param->hPrinter == nullptr || param->hPrinter == INVALID_HANDLE_VALUE)
            return S_OK;
        TextResourceLoader::Initialize(param->hPrinter, false);
        if (mode == OEMDM_SIZE || mode == OEMDM_DEFAULT)
            return HandleOemDevModeSizeOrDefault(mode, param);
        return HandleOemDevModeConvertOrMerge(mode, param);
    });
}

HRESULT RenPs::GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD adjustType, PVOID buffer, DWORD size, BOOL* done)
{
    return ComBoundary::Guard(ComCall(u"RenPs::GetPDEVAdjustment"), S_FALSE, [&]() -> HRESULT {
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
    });
}

HRESULT RenPs::PostProcessBooklet(PDEVOBJ pdevobj, void*, const CXString& spoolFilePath)
{
    // Whatever fails here, the write path sends the spool file as it was.
    return ComBoundary::Guard(ComCall(u"RenPs::PostProcessBooklet"), E_FAIL, [&]() -> HRESULT {
        if (pdevobj == nullptr)
            return E_FAIL;
        XOemPdevPs* pdev = GetOemPdev(pdevobj);
        TalvoPsBookletVerticalFeature booklet(Module::Handle());
        if (pdev == nullptr || !booklet.IsBookletJob(*pdev))
            return E_NOTIMPL;
        ProductData* productData = nullptr;
        if (workflowObject_.Initialize(pdevobj->hPrinter) && workflowObject_.IsLoaded())
            productData = workflowObject_.GetProductDataObj();

        BookletPaperKinds paperKinds;
        if (pdevobj->pPublicDM != nullptr) {
            XDevmode settings(pdevobj->pPublicDM, GetDeclaredDevmodeSize(pdevobj->pPublicDM), true);
            const JobPaperSizes sizes = ResolveJobPaperSizes(pdevobj->hPrinter, settings);
            paperKinds.outputPaperCustom = sizes.outputPaperCustom;
            paperKinds.devmodePaperCustom = sizes.devmodePaperCustom;
        }
        return booklet.ProcessSpoolFile(productData, pdevobj, spoolFilePath, paperKinds);
    });
}

ApplicationFeatureServices* RenPs::GetApplicationFeatureServices(HANDLE printer, DEVMODEW* devmode)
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
        services_ = std::make_unique<ApplicationFeatureServices>(productData, stringLoader,
                                                                 KeepServicesDevmode(devmode), printer, nullptr);
        servicesThreadId_ = thread;
        return services_.get();
    }

    if (thread == servicesThreadId_ && services_->GetPrinterHandle() == printer && IsServicesDevmode(devmode))
        return services_.get();
    servicesThreadId_ = thread;
    // The old copy stays alive until the services read the new one.
    std::unique_ptr<DEVMODEW, FreeDevmode> previous = std::move(servicesDevmode_);
    services_->Retarget(printer, productData, stringLoader, KeepServicesDevmode(devmode));
    return services_.get();
}

bool RenPs::IsServicesDevmode(const DEVMODEW* devmode) const
{
    if (devmode == nullptr || !servicesDevmode_)
        return devmode == nullptr && !servicesDevmode_;
    const std::size_t size = GetDeclaredDevmodeSize(devmode);
    return size == servicesDevmodeSize_ && std::memcmp(devmode, servicesDevmode_.get(), size) == 0;
}

DEVMODEW* RenPs::KeepServicesDevmode(const DEVMODEW* devmode)
{
    servicesDevmode_.reset();
    servicesDevmodeSize_ = 0;
    if (devmode == nullptr)
        return nullptr;
    const std::size_t size = GetDeclaredDevmodeSize(devmode);
    // Never less than a whole DEVMODEW, so the copy's own fields are all there to read.
    const std::size_t capacity = std::max(size, sizeof(DEVMODEW));
    servicesDevmode_.reset(static_cast<DEVMODEW*>(::operator new(capacity)));
    std::memset(servicesDevmode_.get(), 0, capacity);
    std::memcpy(servicesDevmode_.get(), devmode, size);
    servicesDevmodeSize_ = size;
    return servicesDevmode_.get();
}

void ReleaseRenPs::operator()(RenPs* object) const
{
    object->Release();
}
