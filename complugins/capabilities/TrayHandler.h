// TrayHandler: the mapping between Windows bin numbers (dmDefaultSource) and the data model's input
// trays (values of FEAT_INPUT_TRAY). Until the stored mapping tables and the device's bins are
// read here, it knows no mapping: every question gets the answer for an unmapped bin or tray.
#pragma once

#include "capabilities/CapabilityRecords.h"

#include "platform/WinTypes.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/ValueId.h"

#include <vector>

class DataModelFeatureServices;
class DataModelServicesProvider;
class DataModelSettingsInterface;
class DeviceSettingsInterface;
class MSDeviceCapabilities;
class ProductStringLoader;
class XDevmode;

class TrayHandler {
public:
    // None of the pointers is owned; each may be null.
    TrayHandler(ProductStringLoader* productStrings, XDevmode* settings, HANDLE printer,
                MSDeviceCapabilities* capabilities);
    virtual ~TrayHandler();
    TrayHandler(const TrayHandler&) = delete;
    TrayHandler& operator=(const TrayHandler&) = delete;

    // ClearMappings, and the data model's interfaces dropped.
    void Reset();
    // Stores the data model's interfaces (not owned; null detaches).
    void SetDataModelInterfaces(DataModelSettingsInterface* settings, DataModelFeatureServices* featureServices,
                                DeviceSettingsInterface* deviceSettings, DataModelServicesProvider* servicesProvider);
    // Drops the mappings added at run time.
    void ClearMappings();

    // The tray questions. Knowing no mapping yet, each answers as for an unmapped bin or tray
    // and never needs the product strings, which may be null.
    int GetMsTrayId(const ValueId& tray, bool skipLoaded);
    ValueId GetTrayValueId(int bin);
    DataModelIds::tagValueEnum GetTrayMediaTypeEnum(const ValueId& tray);
    DataModelIds::tagValueEnum GetTrayEnum(int bin);
    CXString GetMsTrayName(int bin);
    CXString GetTrayName(const ValueId& tray, bool skipLoaded);
    bool IsTrayMediaType(const ValueId& tray);
    bool IsTrayMappingEnabled();
    void GetMappedTrays(std::vector<_tag_InputBinRec>& trays);
    bool SetTrayMappings(const CXString& name, const std::vector<_tag_InputBinRec>& entries);
    bool SaveTrayMappings(const CXString& name);
    void SetMsTrayIdDefaultName(const ValueId& tray, int bin);
    void SetMsTrayId(const ValueId& tray, int bin, const CXString& name);
    void SetMsTrayIdForEnum(DataModelIds::tagValueEnum tray, int bin, const CXString& name);
    void RemoveUninstalledTrayMappings();
    bool IsMsTrayIdMapped(int bin);
    bool IsTrayValueMapped(const ValueId& tray);
    CXString GetTrayMappingName();
    CXString GetTrayMappingDescription(int bin);

    // The data model's interfaces as last stored.
    DataModelSettingsInterface* GetSettingsInterface() const { return settings_; }
    DataModelFeatureServices* GetFeatureServices() const { return featureServices_; }
    DeviceSettingsInterface* GetDeviceSettingsInterface() const { return deviceSettings_; }
    DataModelServicesProvider* GetServicesProvider() const { return servicesProvider_; }
    // What the handler was made with.
    XDevmode* GetXDevmode() const { return xdevmode_; }
    HANDLE GetPrinterHandle() const { return printer_; }
    ProductStringLoader* GetProductStringLoader() const { return productStrings_; }
    MSDeviceCapabilities* GetCapabilities() const { return capabilities_; }

private:
    DeviceSettingsInterface* deviceSettings_ = nullptr;
    DataModelServicesProvider* servicesProvider_ = nullptr;
    DataModelFeatureServices* featureServices_ = nullptr;
    DataModelSettingsInterface* settings_ = nullptr;
    ProductStringLoader* productStrings_;
    MSDeviceCapabilities* capabilities_;
    HANDLE printer_;
    XDevmode* xdevmode_;
};
