// RenPs::EnablePDEV, DisablePDEV and ResetPDEV: the life of the per-PDEV object, and the decisions
// that hold for the whole PDEV: the core driver's own entries the hooks forward to, raw spooling
// (GCAPS_DONTJOURNAL), the refusal of the PostScript pass-through escapes, device fonts.
#include "renps/frame/RenPs.h"

#include "com/ComBoundary.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "features/FinishingVerticalFeature.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/WatermarkVerticalFeature.h"
#include "msdevmode/MsFeatureManager.h"
#include "renps/frame/HookTable.h"
#include "renps/frame/Module.h"
#include "renps/frame/XOemPdevPs.h"

#include "t2util/Application.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"
#include "t2util/TextResourceLoader.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <cstdint>
#include <memory>

using namespace DataModelIds;

namespace {

// The workflow type that spools every job to a file first.
constexpr int kSpoolingWorkflow = 2;

// The private DEVMODE entries that stay with the job when an application resets the DEVMODE.
constexpr std::uint16_t kEntriesKeptAtReset[] = {14, 15, 16, 18};

// The public DEVMODE with the private parts behind it, as the PDEV keeps it.
ByteBuffer CopyDevmode(const DEVMODEW* devmode)
{
    if (devmode == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"RenPs::EnablePDEV", u"the PDEVOBJ has no public DEVMODE");
    const std::size_t size = GetDeclaredDevmodeSize(devmode);
    if (size == 0)
        T2_THROW(InvalidData, u"RenPs::EnablePDEV", u"the public DEVMODE declares no valid size (dmSize %u)",
                 static_cast<unsigned>(devmode->dmSize));
    return ByteBuffer(devmode, size);
}

void SetGraphicsCap(DEVINFO& devInfo, bool set)
{
    if (set)
        devInfo.flGraphicsCaps |= GCAPS_DONTJOURNAL;
    else
        devInfo.flGraphicsCaps &= ~GCAPS_DONTJOURNAL;
}

bool IsOnePagePerSheet(int nup)
{
    return nup == VAL_NUP_1 || nup == VAL_UNSPECIFIED;
}

}  // namespace

HRESULT RenPs::EnablePDEV(PDEVOBJ pdevobj, PWSTR printerName, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                          GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, DRVENABLEDATA* ded, PDEVOEM* devOem)
{
    return ComBoundary::Guard(ComCall(u"RenPs::EnablePDEV"), E_FAIL, [&]() -> HRESULT {
        if (pdevobj == nullptr || !Printer::TestPrinterHandle(pdevobj->hPrinter))
            return E_FAIL;
        if (devInfo == nullptr || devOem == nullptr)
            T2_THROW(InvalidArgumentNullPointer, u"RenPs::EnablePDEV", u"no DEVINFO or no place for the PDEV");
        const HANDLE printer = pdevobj->hPrinter;
        // Owned by the call until it is registered: whatever fails below deletes it.
        auto pdev = std::make_unique<XOemPdevPs>();
        const ByteBuffer devmode = CopyDevmode(pdevobj->pPublicDM);

        XDevmode settings(pdevobj->pPublicDM, devmode.size(), true);
        std::unique_ptr<MsFeatureManager> features;
        CreateMsFeatureManager(features, printer, &settings, 3, coreHelper_, nullptr);

        workflowObject_.Initialize(printer);
        // Without a workflow object there is no product data, and no PDEV.
        ProductData* productData = workflowObject_.GetProductDataObj();
        pdev->SetProductData(productData);
        pdev->SetCoreHelper(coreHelper_);
        pdev->SetControllerFamily(productData->GetControllerFamily(true));
        pdev->SetPlugin(this);

        for (std::size_t row = 0; row < kHookCount; ++row) {
            PFN core = nullptr;
            const ULONG index = HookTable()[row].iFunc;
            for (ULONG i = 0; ded != nullptr && ded->pdrvfn != nullptr && i < ded->c; ++i) {
                if (ded->pdrvfn[i].iFunc == index) {
                    core = ded->pdrvfn[i].pfn;
                    break;
                }
            }
            pdev->SetCoreEntry(static_cast<HookRow>(row), core);
        }

        pdev->SetProperty(PDEVPROP_PUBLIC_DEVMODE, devmode);

        bool suppressed = false;
        bool acrobat = false;
        CXString application;
        if (!settings.IsAttributeBytesListEmpty()) {
            suppressed = settings.GetOptionValueFromAttributeBytes(FEAT_POSTSCRIPT_PASSTHROUGH) ==
                         VAL_POSTSCRIPT_PASSTHROUGH_OFF;
            settings.GetPropertyString(OemDevmode::DMBAG_APPLICATION_NAME, application);
            acrobat = Application::IsApplicationFromAdobeAcrobatFamily(application);
            if (pdev->GetControllerFamily() != VAL_CONTROLLER_FAMILY_LOX && acrobat &&
                !IsOnePagePerSheet(settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET)) &&
                !settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET))
                suppressed = true;
        }
        pdev->SetEscapeSuppressed(suppressed);

        pdev->GetJpeg().ProcessEnablePDEV(printer, settings, this, pdevobj, *pdev, acrobat, suppressed);

        PageSequenceState& sequence = pdev->GetPageSequenceState();
        const bool spooling = workflowObject_.GetWorkFlowType() == kSpoolingWorkflow;
        sequence.SetSpoolingMode(spooling);
        if (spooling) {
            SetGraphicsCap(*devInfo, true);
            pdev->SetEscapeSuppressed(true);
        } else if (productData->IsDriverCollationSupported()) {
            Printer device(printer);
            DeviceSettingsManager deviceSettings(device);
            const int support =
                deviceSettings.GetDeviceSettingsCollection().GetOptionValue(FEAT_DRIVER_COLLATION_SUPPORT);
            if (sequence.SetCollationSupport(settings.GetOptionValueFromAttributeBytes(FEAT_COLLATION), support,
                                             features->GetMsOptionFeatureValue(FEAT_MS_PS_OUTPUT_FORMAT))) {
                SetGraphicsCap(*devInfo, true);
                pdev->SetEscapeSuppressed(true);
            }
        }

        if (workflowObject_.IsLoaded()) {
            workflowObject_.GetWorkflowPtr()->OnEnablePdev(pdevobj, &settings, pdev.get(), printerName, patternCount,
                                                           patterns, gdiInfoSize, gdiInfo, devInfoSize, devInfo, ded);
        }

        if (Printer::IsValidHandle(printer))
            TextResourceLoader::Initialize(printer, false);
        else
            TextResourceLoader::Initialize(Printer::CreateHandle(CXString(printerName)), false);

        pdev->SetDriverInterface(driver_);
        pdev->SetResetDc(false);

        HRESULT lastHook = S_OK;
        if (WatermarkVerticalFeature* watermark = pdev->GetWatermark()) {
            lastHook = watermark->InitializeFromDevmode(pdevobj, settings, devInfo, driver_, pdev->GetDriverKindLow(),
                                                        pdev->GetDriverKindHigh());
        }
        if (LanFaxVerticalFeature* fax = pdev->GetLanFax()) {
            lastHook = fax->HandleEnablePDEV(pdevobj, settings, devInfo, driver_, pdev->GetDriverKindLow(),
                                             pdev->GetDriverKindHigh(), pdev->GetControllerFamily());
        }
        if (FinishingVerticalFeature* finishing = pdev->GetFinishing())
            finishing->SetPrinterHandle(printer);

        // A photo printed through the wizard may ask to be journaled whatever its copies.
        std::int32_t journalOverride = 0;
        const bool photo = Application::IsCallingApplicationUsingPhotoWizDll() &&
                           settings.GetPropertyLong(OemDevmode::DMBAG_JOURNAL_OVERRIDE, journalOverride) &&
                           journalOverride == 1;
        const int nup = settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET);
        if (pdevobj->pPublicDM->dmCopies > 1 && !photo && nup != VAL_NUP_1)
            SetGraphicsCap(*devInfo, true);
        if ((devInfo->flGraphicsCaps & ~GCAPS_DONTJOURNAL) != 0 &&
            features->IsMsFeatureSupported(FEAT_MS_ADV_PRINTING_FEATURES) &&
            features->GetMsOptionFeatureValue(FEAT_MS_ADV_PRINTING_FEATURES) == VAL_ADV_PRINTING_OFF && !photo)
            SetGraphicsCap(*devInfo, true);
        if (application.Compare(u"excel.exe") == 0) {
            if (WatermarkVerticalFeature* watermark = pdev->GetWatermark())
                lastHook = watermark->CheckWatermark(pdevobj, settings);
            if (!IsOnePagePerSheet(nup) && lastHook != E_FAIL)
                SetGraphicsCap(*devInfo, false);
        }
        pdev->SetRaw((devInfo->flGraphicsCaps & GCAPS_DONTJOURNAL) != 0);

        if (!productData->SupportsDeviceFonts()) {
            devInfo->cFonts = 0;
            features->SetMsOptionFeatureValue(FEAT_MS_TRUE_TYPE_OPTION, VAL_TT_DOWNLOAD_SOFT_FONT);
            features->SetMsOptionFeatureValue(FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION, VAL_PS_TT_DOWNLOAD_NATIVE_TRUETYPE);
        }

        XOemPdevPs* enabled = pdev.release();
        Module::PdevObjects().Add(enabled);
        *devOem = AsPdevOem(enabled);
        return S_OK;
    });
}

HRESULT RenPs::DisablePDEV(PDEVOBJ pdevobj)
{
    XOemPdevPs* pdev = GetOemPdev(pdevobj);
    if (pdev == nullptr)
        return S_OK;
    const HRESULT result = ComBoundary::Guard(ComCall(u"RenPs::DisablePDEV"), E_FAIL, [&]() -> HRESULT {
        if (WatermarkVerticalFeature* watermark = pdev->GetWatermark())
            watermark->ReleaseBuffers(pdevobj);
        if (LanFaxVerticalFeature* fax = pdev->GetLanFax())
            fax->ReleaseBuffers(pdevobj);
        return S_OK;
    });
    // The PDEV goes whatever its features did.
    Module::PdevObjects().Remove(pdev);
    delete pdev;
    pdevobj->pdevOEM = nullptr;
    return result;
}

HRESULT RenPs::ResetPDEV(PDEVOBJ oldPdevobj, PDEVOBJ newPdevobj)
{
    return ComBoundary::Guard(ComCall(u"RenPs::ResetPDEV"), E_FAIL, [&]() -> HRESULT {
        XOemPdevPs* oldPdev = GetOemPdev(oldPdevobj);
        XOemPdevPs* newPdev = GetOemPdev(newPdevobj);
        if (oldPdev == nullptr || newPdev == nullptr)
            T2_THROW(InvalidArgumentNullPointer, u"RenPs::ResetPDEV", u"the old or the new PDEVOBJ has no PDEV");

        std::swap(oldPdev->GetPropertyMap(), newPdev->GetPropertyMap());
        // The settings list cached for the old DEVMODE is no list of the new one's.
        newPdev->SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, ByteBuffer());

        newPdev->SetTrailingBlankPages(oldPdev->GetTrailingBlankPages());
        newPdev->SetPageCount(oldPdev->GetPageCount());
        newPdev->GetLastPagePaper() = oldPdev->GetLastPagePaper();
        newPdev->GetPageRotationState() = oldPdev->GetPageRotationState();

        newPdev->GetInsertionQueue().Swap(oldPdev->GetInsertionQueue());
        newPdev->GetInsertionQueue().Invalidate();

        newPdev->GetJpeg().ProcessResetPDEV(newPdevobj, *newPdev, oldPdev->GetJpeg());
        newPdev->GetPageSequenceState().CopyJobSettings(oldPdev->GetPageSequenceState());
        newPdev->CopyEncryptionState(*oldPdev);

        // The new DEVMODE keeps the private entries the old one's job carried.
        ByteBuffer devmode = CopyDevmode(newPdevobj->pPublicDM);
        ByteBuffer oldDevmode;
        if (newPdev->GetProperty(PDEVPROP_PUBLIC_DEVMODE, oldDevmode) && !oldDevmode.empty()) {
            XDevmode oldSettings(reinterpret_cast<DEVMODEW*>(oldDevmode.data()), oldDevmode.size(), false);
            XDevmode newSettings(reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size(), false);
            bool carried = false;
            for (std::uint16_t entry : kEntriesKeptAtReset) {
                if (const ByteBuffer* bytes = oldSettings.GetProperty(entry)) {
                    newSettings.SetProperty(entry, *bytes);
                    carried = true;
                }
            }
            if (carried)
                newSettings.WriteBack(true);
        }

        HRESULT result = S_OK;
        if (oldPdev->GetWatermark() != nullptr && newPdev->GetWatermark() != nullptr)
            result = newPdev->GetWatermark()->CopyFrom(*oldPdev->GetWatermark());
        if (oldPdev->GetLanFax() != nullptr && newPdev->GetLanFax() != nullptr)
            result = newPdev->GetLanFax()->CopyFrom(*oldPdev->GetLanFax());

        newPdev->SetProperty(PDEVPROP_PUBLIC_DEVMODE, devmode);
        return result;
    });
}
