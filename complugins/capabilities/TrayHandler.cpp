#include "capabilities/TrayHandler.h"

TrayHandler::TrayHandler(ProductStringLoader* productStrings, XDevmode* settings, HANDLE printer,
                         MSDeviceCapabilities* capabilities)
    : productStrings_(productStrings), capabilities_(capabilities), printer_(printer), xdevmode_(settings)
{
    Reset();
}

TrayHandler::~TrayHandler() = default;

void TrayHandler::Reset()
{
    ClearMappings();
    SetDataModelInterfaces(nullptr, nullptr, nullptr, nullptr);
}

void TrayHandler::SetDataModelInterfaces(DataModelSettingsInterface* settings,
                                         DataModelFeatureServices* featureServices,
                                         DeviceSettingsInterface* deviceSettings,
                                         DataModelServicesProvider* servicesProvider)
{
    settings_ = settings;
    featureServices_ = featureServices;
    deviceSettings_ = deviceSettings;
    servicesProvider_ = servicesProvider;
}

void TrayHandler::ClearMappings() {}

int TrayHandler::GetMsTrayId(const ValueId&, bool) { return 0; }
ValueId TrayHandler::GetTrayValueId(int) { return ValueId(DataModelIds::VAL_UNSPECIFIED); }
DataModelIds::tagValueEnum TrayHandler::GetTrayMediaTypeEnum(const ValueId&) { return DataModelIds::VAL_UNSPECIFIED; }
DataModelIds::tagValueEnum TrayHandler::GetTrayEnum(int) { return DataModelIds::VAL_UNSPECIFIED; }
CXString TrayHandler::GetMsTrayName(int) { return {}; }
CXString TrayHandler::GetTrayName(const ValueId&, bool) { return {}; }
bool TrayHandler::IsTrayMediaType(const ValueId&) { return false; }
bool TrayHandler::IsTrayMappingEnabled() { return false; }
void TrayHandler::GetMappedTrays(std::vector<_tag_InputBinRec>&) {}
bool TrayHandler::SetTrayMappings(const CXString&, const std::vector<_tag_InputBinRec>&) { return false; }
bool TrayHandler::SaveTrayMappings(const CXString&) { return false; }
void TrayHandler::SetMsTrayIdDefaultName(const ValueId&, int) {}
void TrayHandler::SetMsTrayId(const ValueId&, int, const CXString&) {}
void TrayHandler::SetMsTrayIdForEnum(DataModelIds::tagValueEnum, int, const CXString&) {}
void TrayHandler::RemoveUninstalledTrayMappings() {}
bool TrayHandler::IsMsTrayIdMapped(int) { return false; }
bool TrayHandler::IsTrayValueMapped(const ValueId&) { return false; }
CXString TrayHandler::GetTrayMappingName() { return {}; }
CXString TrayHandler::GetTrayMappingDescription(int) { return CXString(u"No mapping debug entries"); }
