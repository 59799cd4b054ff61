#include "features/LayoutFeatureManager.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PrinterMargins.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"
#include "renps/queue/InsertionQueue.h"

#include "t2core/CapabilityInterface.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelObserverInterfaces.h"
#include "t2core/FeatureChangeNotification.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/MediaHandler.h"
#include "t2core/NotificationBundle.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ProductData.h"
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

namespace {

const FeatureIdWithContext kRoot{FeatureId(ROOT_FEATURE)};
const FeatureIdWithContext kCopyMode{FeatureId(FEAT_COPY_MODE)};
const FeatureIdWithContext kFirstMargin{FeatureId(FEAT_DEVICE_MARGIN_LEFT)};
const FeatureId kMargins[] = {FeatureId(FEAT_DEVICE_MARGIN_LEFT), FeatureId(FEAT_DEVICE_MARGIN_TOP),
                              FeatureId(FEAT_DEVICE_MARGIN_RIGHT), FeatureId(FEAT_DEVICE_MARGIN_BOTTOM)};

void SetMargins(ListOfFeaturesRef settings, std::int32_t margin)
{
    for (const FeatureId& feature : kMargins)
        settings.GetIntegerFeature(feature).SetValue(margin);
}

}  // namespace

void LayoutFeatureManager::RegisterForIntegrateSourceDataChanges(DataModelObserverInterfaces& observers)
{
    observers.RegisterObserver(*this, SETTINGS_INSTANCE_DEFAULTS, kCopyMode, CHANGE_FEATURE_VALUE,
                               PRIORITY_FEATURE_DEFAULTS);
}

void LayoutFeatureManager::RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers)
{
    observers.RegisterObserver(*this, SETTINGS_INSTANCE_DEFAULTS, kCopyMode, CHANGE_FEATURE_VALUE,
                               PRIORITY_FEATURE_DEFAULTS);
    observers.RegisterObserver(*this, SETTINGS_INSTANCE_CURRENT, kFirstMargin, CHANGE_FEATURE_VALUE,
                               PRIORITY_FEATURE_DEFAULTS);
}

void LayoutFeatureManager::IntegrateSourceData(SourceDataIntegratorInterfaces& integrator)
{
    integrator_ = &integrator;
    CapabilityInterface& capabilities = integrator.GetCapabilityInterface();
    capabilities.AddFeatures({FeatureId(FEAT_DEVICE_MARGIN_LEFT), FeatureId(FEAT_DEVICE_MARGIN_TOP),
                              FeatureId(FEAT_DEVICE_MARGIN_RIGHT), FeatureId(FEAT_DEVICE_MARGIN_BOTTOM),
                              FeatureId(FEAT_BOOKLET_CREEP), FeatureId(FEAT_GUTTER_WIDTH), FeatureId(FEAT_GUTTER_MODE),
                              FeatureId(FEAT_EDGE_TO_EDGE), FeatureId(FEAT_SCALE_PERCENTAGE)},
                             kRoot, true);
    capabilities.AddFeatures({FeatureId(FEAT_BOOKLET_CREEP), FeatureId(FEAT_GUTTER_WIDTH), FeatureId(FEAT_GUTTER_MODE),
                              FeatureId(FEAT_EDGE_TO_EDGE)},
                             kRoot, true);
    capabilities.SetIntegerRange(FeatureIdWithContext(FeatureId(FEAT_BOOKLET_CREEP)), 0, 353);
    capabilities.SetIntegerRange(FeatureIdWithContext(FeatureId(FEAT_GUTTER_WIDTH)), 0, 76200);
    capabilities.SetIntegerRange(FeatureIdWithContext(FeatureId(FEAT_SCALE_PERCENTAGE)), 1, 999);
    capabilities.AddAllowedValues({ValueId(VAL_GUTTER_MODE_OFF), ValueId(VAL_GUTTER_MODE_ON)},
                                  FeatureIdWithContext(FeatureId(FEAT_GUTTER_MODE)), true);
    capabilities.AddAllowedValues({ValueId(VAL_MARGINS_STANDARD), ValueId(VAL_MARGINS_NONE)},
                                  FeatureIdWithContext(FeatureId(FEAT_EDGE_TO_EDGE)), true);
    ListOfFeaturesRef settings = integrator.GetSettings();
    settings.GetIntegerFeature(FeatureId(FEAT_BOOKLET_CREEP)).SetValue(0);
    settings.GetIntegerFeature(FeatureId(FEAT_GUTTER_WIDTH)).SetValue(8467);
    settings.GetOptionFeature(FeatureId(FEAT_GUTTER_MODE)).SetValue(ValueId(VAL_GUTTER_MODE_OFF));
    settings.GetIntegerFeature(FeatureId(FEAT_SCALE_PERCENTAGE)).SetValue(100);
    const bool lox = productData_ != nullptr && productData_->GetControllerFamily(true) == VAL_CONTROLLER_FAMILY_LOX;
    settings.GetOptionFeature(FeatureId(FEAT_EDGE_TO_EDGE)).SetValue(ValueId(lox ? VAL_MARGINS_NONE : VAL_MARGINS_STANDARD));
}

void LayoutFeatureManager::AttachSettingsServices(DataModelFeatureServices& services)
{
    services_ = &services;
}

bool LayoutFeatureManager::GetPersistentAttributes(AttributeBytesNameSpacesId&, AttributeBytesIndexedList&)
{
    return false;
}

std::int32_t LayoutFeatureManager::DefaultMargin() const
{
    if (services_ == nullptr)
        return 0;
    ListOfFeaturesRef root = services_->GetRootListOfFeatures();
    const auto defaultOf = [&](tagFeatureEnum feature) -> std::int32_t {
        if (!services_->IsFeatureSupported(FeatureIdWithContext(FeatureId(feature)), false))
            return VAL_UNSPECIFIED;
        return root.GetOptionFeature(FeatureId(feature)).GetDefaultValue().GetNumber();
    };
    const std::int32_t copyMode = defaultOf(FEAT_COPY_MODE);
    if (copyMode != VAL_COPY_MODE_PROOF && copyMode != VAL_COPY_MODE_PROOF_HOLD && copyMode != VAL_COPY_MODE_PROOF_SAMPLE)
        return 0;
    return defaultOf(FEAT_CONTROLLER_FAMILY) == VAL_CONTROLLER_FAMILY_QUARNO ? 1500 : 1152;
}

void LayoutFeatureManager::HandleNotificationBundle(const Notification& notification)
{
    const std::int32_t margin = DefaultMargin();
    const auto other = [&] {
        if (integrator_ == nullptr)
            return;
        SetMargins(integrator_->GetSettings(), margin);
        // Unit 11, hundredths of a point: 1152 is the 0.16-inch margin of the fixed PCL tables.
        const Dimension m(margin, Dimension::HundredthPoint);
        integrator_->GetMediaHandler().SetDefaultMargins(m, m, m, m);
    };
    const NotificationBundle* bundle = notification.AsNotificationBundle();
    if (bundle == nullptr) {
        other();
        return;
    }
    for (const auto& item : *bundle) {
        const FeatureChangeNotification* change = item ? item->AsFeatureChangeNotification() : nullptr;
        if (change == nullptr) {
            other();
            continue;
        }
        if (change->GetSettingsInstance() == SETTINGS_INSTANCE_CURRENT &&
            change->GetOriginallyRegisteredSetting().GetFeatureId() == FeatureId(FEAT_DEVICE_MARGIN_LEFT) &&
            services_ != nullptr)
            SetMargins(services_->GetSettings(SETTINGS_INSTANCE_CURRENT), margin);
    }
}
