// The lifecycle of ApplicationFeatureServices and its slots that are not about page sizes:
// the data model's interfaces, the settings reader, margins, resolutions, units, device
// capabilities and the tray questions, which go to the tray handler.
//
// Building the settings reader calls Refresh, and Refresh asks for the reader again (the forms
// sync) and re-makes the tray handler (which asks for it too): the reader is therefore stored
// before Refresh runs, so that those calls find it instead of building another.
#include "appservices/ApplicationFeatureServices.h"

#include "capabilities/MSDeviceCapabilities.h"
#include "capabilities/MsCachedDeviceCapabilities.h"
#include "capabilities/TrayHandler.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "t2core/DataModelServicesProvider.h"
#include "t2core/DeviceSettingsInterface.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/PageSizeDictionary.h"
#include "t2core/ResolutionFeatureRef.h"
#include "t2util/CForms.h"
#include "t2util/OperatingSystem.h"
#include "t2util/Printer.h"

#include <algorithm>

namespace {

// The order class of the printer's default resolution among its resolution records.
constexpr int kDefaultResolutionClass = 0;

}  // namespace

ApplicationFeatureServices::ApplicationFeatureServices(ProductData* productData, ProductStringLoader* productStrings,
                                                       DEVMODEW* devmode, HANDLE printer,
                                                       MSDeviceCapabilities* capabilities)
    : capabilities_(capabilities)
{
    productData_ = productData;
    productStrings_ = productStrings;
    devmode_ = devmode;
    printer_ = printer;
    rebuild_ = true;
    if (devmode_) {
        // The DEVMODE comes without a length: its buffer is as long as it says it is.
        xdevmode_.Own(std::make_unique<XDevmode>(devmode_, GetDeclaredDevmodeSize(devmode_), true));
    }
    Reinitialize();
}

ApplicationFeatureServices::ApplicationFeatureServices(ProductData* productData, ProductStringLoader* productStrings,
                                                       XDevmode* settings, HANDLE printer,
                                                       MSDeviceCapabilities* capabilities)
    : capabilities_(capabilities), xdevmode_(settings)
{
    productData_ = productData;
    productStrings_ = productStrings;
    devmode_ = settings ? settings->GetDevmode() : nullptr;
    printer_ = printer;
    rebuild_ = false;
    Reinitialize();
}

// The members go in reverse order of declaration: the forms list, the settings reader, both
// dictionaries, the tray handler, then the capability reader.
ApplicationFeatureServices::~ApplicationFeatureServices() = default;

// Slot 1.
void ApplicationFeatureServices::SetDataModelInterfaces(DataModelSettingsInterface* settings,
                                                        DataModelFeatureServices* featureServices,
                                                        DeviceSettingsInterface* deviceSettings,
                                                        DataModelServicesProvider* servicesProvider)
{
    settings_ = settings;
    featureServices_ = featureServices;
    deviceSettings_ = deviceSettings;
    servicesProvider_ = servicesProvider;
    if (TrayHandler* handler = GetTrayHandler(false)) {
        handler->SetDataModelInterfaces(settings, featureServices, deviceSettings, servicesProvider);
    }
}

// Slot 3.
TrayHandler* ApplicationFeatureServices::GetTrayHandler(bool forceRecreation)
{
    if (trayHandler_ && !forceRecreation) {
        return trayHandler_.get();
    }
    // Asking for the reader may build it and so re-make the handler from within: the handler made
    // here is the one that stays.
    XDevmode* settings = GetXDevmode(false);
    MSDeviceCapabilities* capabilities = GetMSDeviceCapabilities();
    auto handler = std::make_unique<TrayHandler>(productStrings_, settings, printer_, capabilities);
    trayHandler_ = std::move(handler);
    return trayHandler_.get();
}

// Slot 16.
int ApplicationFeatureServices::GetMsTrayId(const ValueId& tray, bool skipLoaded)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler ? handler->GetMsTrayId(tray, skipLoaded) : 0;
}

// Slot 17.
ValueId ApplicationFeatureServices::GetTrayValueId(int bin)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler ? handler->GetTrayValueId(bin) : ValueId(DataModelIds::VAL_UNSPECIFIED);
}

// Slot 18.
DataModelIds::tagValueEnum ApplicationFeatureServices::GetTrayMediaTypeEnum(const ValueId& tray)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler ? handler->GetTrayMediaTypeEnum(tray) : DataModelIds::VAL_UNSPECIFIED;
}

// Slot 19.
DataModelIds::tagValueEnum ApplicationFeatureServices::GetTrayEnum(int bin)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler ? handler->GetTrayEnum(bin) : DataModelIds::VAL_UNSPECIFIED;
}

// Slot 20.
CXString ApplicationFeatureServices::GetMsTrayName(int bin)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler ? handler->GetMsTrayName(bin) : CXString();
}

// Slot 21.
CXString ApplicationFeatureServices::GetTrayName(const ValueId& tray, bool skipLoaded)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler ? handler->GetTrayName(tray, skipLoaded) : CXString();
}

// Slot 22.
void ApplicationFeatureServices::GetDefaultMargins(Dimension& left, Dimension& top, Dimension& right, Dimension& bottom)
{
    GetFormsPageSizeDictionary(true);
    if (formsDictionary_) {
        formsDictionary_->GetDefaultMargins(left, top, right, bottom);
    }
}

// Slot 23.
Resolution ApplicationFeatureServices::GetDefaultResolution()
{
    Resolution resolution(600, 600, Resolution::kDotsPerInch);
    if (deviceSettings_) {
        const ListOfFeaturesRef root = deviceSettings_->GetRootListOfFeatures();
        const ResolutionFeatureRef feature = root.GetResolutionFeature(FeatureId(DataModelIds::FEAT_RESOLUTION));
        if (feature.IsSupported()) {
            resolution = feature.GetDefaultValue();
        }
        return resolution;
    }
    LoadResolutionRecords();
    const auto found =
        std::find_if(resolutionRecords_.begin(), resolutionRecords_.end(),
                     [](const ResolutionEnumsRecord& record) { return record.orderClass == kDefaultResolutionClass; });
    if (found != resolutionRecords_.end()) {
        resolution = Resolution(found->crossFeed, found->feed, Resolution::kDotsPerInch);
    }
    return resolution;
}

// Slot 24.
ValueId ApplicationFeatureServices::GetDefaultMeasurementUnits()
{
    if (defaultUnits_ == ValueId(DataModelIds::VAL_UNSPECIFIED)) {
        defaultUnits_ = ValueId(OperatingSystem::UseEnglishPaperSizes() ? DataModelIds::VAL_DISPLAY_UNITS_INCHES
                                                                        : DataModelIds::VAL_DISPLAY_UNITS_METRIC);
    }
    return defaultUnits_;
}

// Slot 25.
HRESULT ApplicationFeatureServices::GetDeviceCapabilities(int capability, void* output, DWORD* value)
{
    XDevmode* settings = GetXDevmode(true);
    MSDeviceCapabilities* capabilities = GetMSDeviceCapabilities();
    if (!settings || !capabilities || !Printer::IsValidHandle(printer_) || !value) {
        return E_FAIL;
    }
    return capabilities->GetCachedDeviceCapabilities(printer_, capability, output, settings, *value, value);
}

// Slot 26.
XDevmode* ApplicationFeatureServices::GetXDevmode(bool allowRebuild)
{
    const bool mayBuild = allowRebuild || rebuild_;
    rebuild_ = false;
    if (XDevmode* inUse = xdevmode_.Get()) {
        return inUse;
    }
    if (!mayBuild || !devmode_) {
        return nullptr;
    }
    XDevmode* reader = xdevmode_.Own(std::make_unique<XDevmode>(devmode_, GetDeclaredDevmodeSize(devmode_), true));
    Refresh();
    return reader;
}

// Slot 27.
bool ApplicationFeatureServices::IsTrayMediaType(const ValueId& tray)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler && handler->IsTrayMediaType(tray);
}

// Slot 28.
bool ApplicationFeatureServices::IsTrayMappingEnabled()
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler && handler->IsTrayMappingEnabled();
}

// Slot 29.
void ApplicationFeatureServices::GetMappedTrays(std::vector<_tag_InputBinRec>& trays)
{
    if (TrayHandler* handler = GetTrayHandler(false)) {
        handler->GetMappedTrays(trays);
    }
}

// Slot 30.
bool ApplicationFeatureServices::SetTrayMappings(const CXString& name, const std::vector<_tag_InputBinRec>& entries)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler && handler->SetTrayMappings(name, entries);
}

// Slot 31.
bool ApplicationFeatureServices::SaveTrayMappings(const CXString& name)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler && handler->SaveTrayMappings(name);
}

// Slot 33.
void ApplicationFeatureServices::SetMsTrayIdDefaultName(const ValueId& tray, int bin)
{
    if (TrayHandler* handler = GetTrayHandler(false)) {
        handler->SetMsTrayIdDefaultName(tray, bin);
    }
}

// Slot 34.
void ApplicationFeatureServices::SetMsTrayId(const ValueId& tray, int bin, const CXString& name)
{
    if (TrayHandler* handler = GetTrayHandler(false)) {
        handler->SetMsTrayId(tray, bin, name);
    }
}

// Slot 35.
void ApplicationFeatureServices::SetMsTrayIdForEnum(DataModelIds::tagValueEnum tray, int bin, const CXString& name)
{
    if (TrayHandler* handler = GetTrayHandler(false)) {
        handler->SetMsTrayIdForEnum(tray, bin, name);
    }
}

// Slot 36.
void ApplicationFeatureServices::SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                                                   const Dimension& bottom)
{
    GetFormsPageSizeDictionary(true);
    if (formsDictionary_) {
        formsDictionary_->SetDefaultMargins(left, top, right, bottom);
    }
}

// Slot 38.
void ApplicationFeatureServices::RemoveUninstalledTrayMappings()
{
    if (TrayHandler* handler = GetTrayHandler(false)) {
        handler->RemoveUninstalledTrayMappings();
    }
}

// Slot 39. A settings reader in use stays (see Retarget for a changed DEVMODE).
void ApplicationFeatureServices::Reinitialize()
{
    ClearPageSizeData();
    ClearResolutionMapping();
    ResetTrayHandler(true);
    SetDataModelInterfaces(nullptr, nullptr, nullptr, nullptr);
}

// Slot 40.
void ApplicationFeatureServices::Refresh()
{
    ClearPageSizeData();
    SyncFormsDatabase(true, false);
    ClearResolutionMapping();
    ResetTrayHandler(true);
}

// Slot 42.
void ApplicationFeatureServices::LoadResolutionRecords()
{
    if (resolutionRecordsLoaded_) {
        return;
    }
    if (settings_) {
        // Attached to a data model: the resolutions are the model's, not the records'.
        resolutionRecordsLoaded_ = true;
        return;
    }
    if (!Printer::IsValidHandle(printer_)) {
        return;
    }
    XDevmode* settings = GetXDevmode(true);
    if (!settings) {
        return;
    }
    LoadResolutionRecordVector(*settings, resolutionRecords_);
    resolutionRecordsLoaded_ = !resolutionRecords_.empty();
}

// Slot 43.
bool ApplicationFeatureServices::IsResolutionSupported(const Resolution& resolution)
{
    if (GetFeatureServices()) {
        const std::vector<Resolution> values = ListResolutionValues();
        return std::find(values.begin(), values.end(), resolution) != values.end();
    }
    LoadResolutionRecords();
    return std::any_of(resolutionRecords_.begin(), resolutionRecords_.end(), [&](const ResolutionEnumsRecord& record) {
        return record.crossFeed == resolution.GetX() && record.feed == resolution.GetY();
    });
}

// Slot 44.
bool ApplicationFeatureServices::IsMsTrayIdMapped(int bin)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler && handler->IsMsTrayIdMapped(bin);
}

// Slot 45.
bool ApplicationFeatureServices::IsTrayValueMapped(const ValueId& tray)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler && handler->IsTrayValueMapped(tray);
}

// Slot 49.
DataModelFeatureServices* ApplicationFeatureServices::GetFeatureServices()
{
    if (!featureServices_ && servicesProvider_) {
        featureServices_ = servicesProvider_->GetFeatureServices();
    }
    return featureServices_;
}

// Slot 50.
void ApplicationFeatureServices::DeleteCachedDeviceCapabilities()
{
    if (MSDeviceCapabilities* capabilities = GetMSDeviceCapabilities()) {
        capabilities->DeleteCachedBlobs();
    }
}

// Slot 52.
void ApplicationFeatureServices::ClearResolutionMapping()
{
    resolutionRecords_.clear();
    resolutionRecordsLoaded_ = false;
}

// Slot 53.
void ApplicationFeatureServices::ResetTrayHandler(bool force)
{
    if (TrayHandler* handler = GetTrayHandler(force)) {
        handler->ClearMappings();
    }
}

// Slot 54.
CXString ApplicationFeatureServices::GetTrayMappingName()
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler ? handler->GetTrayMappingName() : CXString();
}

// Slot 55.
CXString ApplicationFeatureServices::GetTrayMappingDescription(int bin)
{
    TrayHandler* handler = GetTrayHandler(false);
    return handler ? handler->GetTrayMappingDescription(bin) : CXString(u"No mapping debug entries");
}

MSDeviceCapabilities* ApplicationFeatureServices::GetMSDeviceCapabilities()
{
    if (MSDeviceCapabilities* inUse = capabilities_.Get()) {
        return inUse;
    }
    return capabilities_.Own(std::make_unique<MSDeviceCapabilities>());
}

void ApplicationFeatureServices::Retarget(HANDLE printer, ProductData* productData, ProductStringLoader* productStrings,
                                          DEVMODEW* devmode)
{
    printer_ = printer;
    productData_ = productData;
    productStrings_ = productStrings;
    RetargetDevmode(devmode);
    Reinitialize();
}

void ApplicationFeatureServices::RetargetDevmode(DEVMODEW* devmode)
{
    DropOwnedXDevmodeUnlessOver(devmode);
    devmode_ = devmode;
    rebuild_ = true;
}

void ApplicationFeatureServices::LoadResolutionRecordVector(XDevmode& settings,
                                                            std::vector<ResolutionEnumsRecord>& records)
{
    const MSDeviceCapabilities* capabilities = GetMSDeviceCapabilities();
    MsCachedDeviceCapabilities cache(&settings, capabilities ? capabilities->GetMode() : -1);
    cache.GetResolutionEnumsVector(printer_, records);
}

void ApplicationFeatureServices::DropOwnedXDevmodeUnlessOver(const DEVMODEW* devmode)
{
    if (!xdevmode_.IsOwned() || xdevmode_.Get()->GetDevmode() == devmode) {
        return;
    }
    // The old DEVMODE may be gone already: nothing may read through this reader again, and the
    // tray handler holds it too.
    trayHandler_.reset();
    xdevmode_.Reset();
}

std::vector<Resolution> ApplicationFeatureServices::ListResolutionValues() const
{
    std::vector<Resolution> values;
    if (!deviceSettings_) {
        return values;
    }
    values.reserve(9);
    const ListOfFeaturesRef root = deviceSettings_->GetRootListOfFeatures();
    const ResolutionFeatureRef feature = root.GetResolutionFeature(FeatureId(DataModelIds::FEAT_RESOLUTION));
    if (!feature.IsSupported()) {
        return values;
    }
    const std::vector<Resolution> allowed = feature.GetAllowedValues();
    values.insert(values.end(), allowed.begin(), allowed.end());
    return values;
}
