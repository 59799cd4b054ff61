#include "features/LayoutFeatureManager.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PrinterMargins.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"
#include "renps/queue/InsertionQueue.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/Dimension.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/PrintDriver.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

using namespace DataModelIds;

namespace {

constexpr std::string_view kDisableBorders = "\r\n%TLV Disable Nup Borders\r\n/framenup false def\r\n";

HRESULT Write(IPrintOemDriverPS* driver, PDEVOBJ pdevobj, const char* bytes, std::size_t size)
{
    DWORD written = 0;
    const HRESULT result =
        driver->DrvWriteSpoolBuf(pdevobj, const_cast<char*>(bytes), static_cast<DWORD>(size), &written);
    // A short write is a failed one.
    if (SUCCEEDED(result) && written != size)
        return E_FAIL;
    return result;
}

}  // namespace

LayoutFeatureManager::LayoutFeatureManager() = default;

LayoutFeatureManager::~LayoutFeatureManager() = default;

void LayoutFeatureManager::ComputeLayoutState(HANDLE printer, AttributeBytesReader& settings)
{
    capability_ = PrintDriver::GetDriverCapability(printer, kCapabilityMask);
    coreBooklet_ = (PrintDriver::GetDriverCapability(printer, kCoreBookletMask) & kCoreBookletBit) != 0;

    const bool booklet = settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET);
    const ValueEnum pagesPerSheet = settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET);
    const ValueEnum jobType = settings.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE);
    const ValueEnum scaling = settings.GetOptionValueFromAttributeBytes(FEAT_SCALING);
    const ValueEnum outputSize = settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_SIZE_MODE);
    bool namedPaper = false;
    AttributeBytesIndexedList media;
    if (settings.GetCollectionFromAttributeBytes(FEAT_MEDIA, media)) {
        const ValueEnum size = media.GetOptionValueOrNewId(FEAT_PAGE_SIZE);
        namedPaper = size != VAL_UNSPECIFIED && size != VAL_PAGE_SIZE_CUSTOM;
    }
    fitToPage_ = jobType != VAL_JOB_TYPE_FAX &&
                 (scaling == VAL_SCALING_FIT_TO_PAGE || (outputSize == VAL_OUTPUT_SIZE_OVERRIDE && namedPaper));
    edgeToEdge_ = settings.GetOptionValueFromAttributeBytes(FEAT_EDGE_TO_EDGE);

    deferredBooklet_ = false;
    layout_ = VAL_NUP_1;
    pluginBooklet_ = false;
    if (booklet) {
        if ((capability_ & kPluginBookletBit) != 0 && !coreBooklet_)
            pluginBooklet_ = true;
        else if ((capability_ & kCoreDefersBookletBit) == 0)
            deferredBooklet_ = true;
    }
    if (pagesPerSheet != VAL_UNSPECIFIED && !booklet)
        layout_ = pagesPerSheet;
}

HRESULT LayoutFeatureManager::UpdatePageLayoutProperties(PDEVOBJ pdevobj, XDevmode& settings)
{
    if (pdevobj == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"LayoutFeatureManager::UpdatePageLayoutProperties", u"");
    XOemPdev* pdev = XOemPdev::FromPdevobj(pdevobj);
    if (pdev == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"LayoutFeatureManager::UpdatePageLayoutProperties",
                 u"the PDEVOBJ has no PDEV");
    ComputeLayoutState(pdevobj->hPrinter, settings);

    const std::int32_t twoUp = settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET) == VAL_NUP_2 &&
                                       settings.GetOptionValueFromAttributeBytes(FEAT_NUP_BOOKLET_MODE) ==
                                           VAL_NUP_BOOKLET_TWO_UP
                                   ? 1
                                   : 0;
    std::int32_t mode = 0;
    if (pluginBooklet_)
        mode = fitToPage_ ? 2 : 1;
    // The core lays out the booklet, but in the application's process the plug-in's booklet path
    // still has to know of it.
    if (coreBooklet_ && deferredBooklet_ && (capability_ & kPluginBookletBit) != 0 &&
        !DriverLoadedContext::IsSpoolerContext())
        mode = fitToPage_ ? 2 : 1;
    pdev->SetDwordProperty(PDEVPROP_BOOKLET_MODE, mode);
    pdev->SetDwordProperty(PDEVPROP_BOOKLET_TWO_UP, twoUp);

    std::int32_t value = 0;
    bool found = pdev->GetDwordProperty(PDEVPROP_FORCE_REGENERATION, value);
    InsertionQueue* queue = pdev->FindInsertionQueue();
    if (found && value != 0 && queue != nullptr)
        queue->Invalidate();
    value = 0;
    found = pdev->GetDwordProperty(PDEVPROP_ROTATION_CHANGED, value);
    if (found && value != 0 && queue != nullptr)
        queue->Invalidate();
    return found ? S_OK : S_FALSE;
}

HRESULT LayoutFeatureManager::Handle_PSINJECT_ENDSETUP(XDevmode& settings, PDEVOBJ pdevobj, IPrintOemDriverPS* driver,
                                                       ProductData* productData)
{
    if (pdevobj == nullptr || driver == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"LayoutFeatureManager::Handle_PSINJECT_ENDSETUP", u"");
    ComputeLayoutState(pdevobj->hPrinter, settings);
    if ((capability_ & kPluginBookletBit) == 0 || layout_ == VAL_NUP_1)
        return S_OK;
    if (settings.GetOptionValueFromAttributeBytes(FEAT_PAGE_BORDERS) != VAL_NUP_BORDER_ON)
        return Write(driver, pdevobj, kDisableBorders.data(), kDisableBorders.size());
    if (edgeToEdge_ == VAL_MARGINS_NONE)
        return S_OK;

    const DEVMODEW* devmode = pdevobj->pPublicDM;
    const short paperSize = devmode != nullptr ? devmode->dmPaperSize : 0;
    const long paper[4] = {0, 0, devmode != nullptr ? static_cast<long>(devmode->dmPaperWidth) * 100 : 0,
                           devmode != nullptr ? static_cast<long>(devmode->dmPaperLength) * 100 : 0};
    double margins[4] = {0, 0, 0, 0};
    GetPaperMargins(productData, pdevobj->hPrinter, paperSize, paper, margins, Dimension::Point);
    double largest = *std::max_element(std::begin(margins), std::end(margins));
    // A negative margin would print as a huge unsigned number: the frame then sits at the edge.
    if (!(largest > 0))
        largest = 0;
    const unsigned points = largest >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(largest);
    char patch[255];
    const int length = std::snprintf(patch, sizeof patch, "\r\n%%TLV Nup Margin Patch\r\n/papermarg_nup %u def\r\n",
                                     points);
    return Write(driver, pdevobj, patch, static_cast<std::size_t>(length));
}

void LayoutFeatureManager::HandleNotificationBundle(const Notification&) {}
