// TrayHandler: the mapping between Windows bin numbers (dmDefaultSource) and the data model's input
// trays (values of FEAT_INPUT_TRAY in FEAT_MEDIA). Two sources: a stored, named mapping table in the
// printer's data (printer data "TrayMappings", compressed, and "TrayMappingCRC"), read again whenever
// its CRC changes; and mappings added at run time for the device's own bins, merged in from the
// printer's bin records the first time a question needs them.
//
// Used by one thread at a time.
#pragma once

#include "capabilities/CapabilityRecords.h"

#include "platform/WinTypes.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/ValueId.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DataModelFeatureServices;
class DataModelServicesProvider;
class DataModelSettingsInterface;
class DeviceSettingsInterface;
class MSDeviceCapabilities;
class ProductData;
class ProductStringLoader;
class XDevmode;

class TrayHandler {
public:
    // The printer data of the stored table.
    static constexpr const char16_t* kTableValue = u"TrayMappings";
    static constexpr const char16_t* kCrcValue = u"TrayMappingCRC";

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

    // Reads the stored table when its CRC ("TrayMappingCRC") is not the one last read. A table that is
    // missing, damaged (it does not inflate, its size is not its header and counted entries, its CRC
    // does not match) or not enabled counts as none: no entries, table CRC 0.
    void LoadTrayMappings();
    // LoadTrayMappings, then, once, the device's bins that the table does not map become added mappings.
    void EnsureLoaded();
    // Stores the loaded entries as the table named name, and lets the capability reader refresh its
    // cached blobs. False, storing nothing, for an invalid printer handle.
    bool SaveTrayMappings(const CXString& name);
    // The entries become the table named name, which is stored (SaveTrayMappings).
    bool SetTrayMappings(const CXString& name, const std::vector<_tag_InputBinRec>& entries);
    // Reads the stored table again and drops its entries whose trays are not installed (not among the
    // values of FEAT_INPUT_TRAY the data model offers).
    void ReloadInstalledTrayMappings();
    // Where media types stand for trays, makes those trays installed ones; then
    // ReloadInstalledTrayMappings.
    void RemoveUninstalledTrayMappings();

    // The tray questions.
    bool IsTrayMappingEnabled();
    void GetMappedTrays(std::vector<_tag_InputBinRec>& trays);
    CXString GetTrayMappingName();
    CXString GetTrayMappingDescription(int bin);
    int GetMsTrayId(const ValueId& tray, bool skipLoaded);
    ValueId GetTrayValueId(int bin);
    DataModelIds::tagValueEnum GetTrayEnum(int bin);
    bool IsMsTrayIdMapped(int bin);
    bool IsTrayValueMapped(const ValueId& tray);
    void SetMsTrayIdForEnum(DataModelIds::tagValueEnum tray, int bin, const CXString& name);
    void SetMsTrayId(const ValueId& tray, int bin, const CXString& name);
    void SetMsTrayIdDefaultName(const ValueId& tray, int bin);
    CXString GetTrayName(const ValueId& tray, bool skipLoaded);
    CXString GetMsTrayName(int bin);
    bool IsTrayMediaType(const ValueId& tray);
    DataModelIds::tagValueEnum GetTrayMediaTypeEnum(const ValueId& tray);
    bool IsMediaTypeInTraysAllowed();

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
    // The CRC of the table loaded, 0 when none.
    std::uint32_t GetTableCrc() const { return tableCrc_; }
    bool IsMerged() const { return merged_; }

private:
    struct Mapping {
        ValueId tray;
        CXString name;
    };

    // EnsureLoaded, unless a merge has happened or is under way.
    void BeforeLookup();
    // The product's name of a value; without product strings its display string.
    CXString ProductNameOf(int value) const;
    // The feature services through the services provider.
    DataModelFeatureServices* ProviderFeatureServices() const;
    const _tag_InputBinRec* FindLoadedByBin(int bin) const;

    DeviceSettingsInterface* deviceSettings_ = nullptr;
    DataModelServicesProvider* servicesProvider_ = nullptr;
    DataModelFeatureServices* featureServices_ = nullptr;
    DataModelSettingsInterface* settings_ = nullptr;
    std::map<std::uint16_t, Mapping> added_;
    std::vector<_tag_InputBinRec> loaded_;
    ProductStringLoader* productStrings_;
    MSDeviceCapabilities* capabilities_;
    HANDLE printer_;
    XDevmode* xdevmode_;
    bool merged_ = false;
    bool busy_ = false;
    std::uint32_t tableCrc_ = 0;
    // The "TrayMappingCRC" the loaded entries were read for, apart from whether any are left, so that
    // dropping every entry does not bring the stored table back.
    std::optional<std::uint32_t> loadedForCrc_;
    CXString mappingName_;
    std::unique_ptr<ProductData> productData_;  // read from the printer on first use
    bool productDataRead_ = false;
};
