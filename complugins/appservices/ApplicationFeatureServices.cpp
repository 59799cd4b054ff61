#include "ApplicationFeatureServices.h"

#include "../capabilities/MSDeviceCapabilities.h"
#include "../capabilities/TrayHandler.h"
#include "../devmode/XDevmode.h"

#include "t2core/PageSizeDictionary.h"
#include "t2util/CForms.h"

ApplicationFeatureServices::ApplicationFeatureServices(ProductData* productData, ProductStringLoader* productStrings,
                                                       const DEVMODEW* devmode, HANDLE printer,
                                                       MSDeviceCapabilities* capabilities)
    : capabilities_(capabilities)
{
    productData_ = productData;
    productStrings_ = productStrings;
    devmode_ = devmode;
    printer_ = printer;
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

ApplicationFeatureServices::~ApplicationFeatureServices() = default;

void ApplicationFeatureServices::SetDataModelInterfaces(DataModelSettingsInterface* settings,
                                                        DataModelFeatureServices* featureServices,
                                                        DeviceSettingsInterface* deviceSettings,
                                                        DataModelServicesProvider* servicesProvider)
{
    settings_ = settings;
    featureServices_ = featureServices;
    deviceSettings_ = deviceSettings;
    servicesProvider_ = servicesProvider;
}
TrayHandler* ApplicationFeatureServices::GetTrayHandler(bool) { return nullptr; }
int ApplicationFeatureServices::GetMsTrayId(const ValueId&, bool) { return 0; }
ValueId ApplicationFeatureServices::GetTrayValueId(int) { return {}; }
DataModelIds::tagValueEnum ApplicationFeatureServices::GetTrayMediaTypeEnum(const ValueId&)
{
    return DataModelIds::VAL_UNSPECIFIED;
}
DataModelIds::tagValueEnum ApplicationFeatureServices::GetTrayEnum(int) { return DataModelIds::VAL_UNSPECIFIED; }
CXString ApplicationFeatureServices::GetMsTrayName(int) { return {}; }
CXString ApplicationFeatureServices::GetTrayName(const ValueId&, bool) { return {}; }
void ApplicationFeatureServices::GetDefaultMargins(Dimension&, Dimension&, Dimension&, Dimension&) {}
Resolution ApplicationFeatureServices::GetDefaultResolution() { return {}; }
ValueId ApplicationFeatureServices::GetDefaultMeasurementUnits() { return defaultUnits_; }
HRESULT ApplicationFeatureServices::GetDeviceCapabilities(int, void*, DWORD*) { return E_FAIL; }
XDevmode* ApplicationFeatureServices::GetXDevmode(bool) { return xdevmode_; }
bool ApplicationFeatureServices::IsTrayMediaType(const ValueId&) { return false; }
bool ApplicationFeatureServices::IsTrayMappingEnabled() { return false; }
void ApplicationFeatureServices::GetMappedTrays(std::vector<_tag_InputBinRec>&) {}
bool ApplicationFeatureServices::SetTrayMappings(const CXString&, const std::vector<_tag_InputBinRec>&)
{
    return false;
}
bool ApplicationFeatureServices::SaveTrayMappings(const CXString&) { return false; }
void ApplicationFeatureServices::SetMsTrayIdDefaultName(const ValueId&, int) {}
void ApplicationFeatureServices::SetMsTrayId(const ValueId&, int, const CXString&) {}
void ApplicationFeatureServices::SetMsTrayIdForEnum(DataModelIds::tagValueEnum, int, const CXString&) {}
void ApplicationFeatureServices::SetDefaultMargins(const Dimension&, const Dimension&, const Dimension&,
                                                   const Dimension&)
{
}
void ApplicationFeatureServices::RemoveUninstalledTrayMappings() {}
void ApplicationFeatureServices::Reinitialize()
{
    ClearPageSizeData();
    ClearResolutionMapping();
    ResetTrayHandler(true);
    SetDataModelInterfaces(nullptr, nullptr, nullptr, nullptr);
}
void ApplicationFeatureServices::Refresh() {}
void ApplicationFeatureServices::LoadResolutionRecords() {}
bool ApplicationFeatureServices::IsResolutionSupported(const Resolution&) { return false; }
bool ApplicationFeatureServices::IsMsTrayIdMapped(int) { return false; }
bool ApplicationFeatureServices::IsTrayValueMapped(const ValueId&) { return false; }
DataModelFeatureServices* ApplicationFeatureServices::GetFeatureServices() { return featureServices_; }
void ApplicationFeatureServices::DeleteCachedDeviceCapabilities() {}
void ApplicationFeatureServices::ClearResolutionMapping()
{
    resolutionRecords_.clear();
    resolutionRecordsLoaded_ = false;
}
void ApplicationFeatureServices::ResetTrayHandler(bool) {}
CXString ApplicationFeatureServices::GetTrayMappingName() { return {}; }
CXString ApplicationFeatureServices::GetTrayMappingDescription(int) { return CXString(u"No mapping debug entries"); }
MSDeviceCapabilities* ApplicationFeatureServices::GetMSDeviceCapabilities() { return capabilities_; }
void ApplicationFeatureServices::Retarget(HANDLE printer, ProductData* productData,
                                          ProductStringLoader* productStrings, const DEVMODEW* devmode)
{
    printer_ = printer;
    productData_ = productData;
    productStrings_ = productStrings;
    RetargetDevmode(devmode);
    Reinitialize();
}
void ApplicationFeatureServices::RetargetDevmode(const DEVMODEW* devmode)
{
    devmode_ = devmode;
    rebuild_ = true;
}
void ApplicationFeatureServices::LoadResolutionRecordVector(XDevmode&, std::vector<ResolutionEnumsRecord>& records)
{
    records.clear();
}
