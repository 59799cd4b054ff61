// NullApplicationFeatureServices: a call-back object that knows nothing, for test fakes to derive
// from and override only what a test needs. Each answer is the "nothing known" one: empty lists
// and texts, false, bin 0, value VAL_UNSPECIFIED, an empty page size, 600 by 600 dpi, E_FAIL.
#pragma once

#include "t2core/ApplicationFeatureServicesBase.h"

class NullApplicationFeatureServices : public ApplicationFeatureServicesBase {
public:
    void SetDataModelInterfaces(DataModelSettingsInterface* settings, DataModelFeatureServices* featureServices,
                                DeviceSettingsInterface* deviceSettings,
                                DataModelServicesProvider* servicesProvider) override
    {
        settings_ = settings;
        featureServices_ = featureServices;
        deviceSettings_ = deviceSettings;
        servicesProvider_ = servicesProvider;
    }
    void GetFormsPageSizeDictionary(bool) override {}
    TrayHandler* GetTrayHandler(bool) override { return nullptr; }
    bool AnyExist(const Dimension&, const Dimension&) override { return false; }
    bool Exists(const ValueId&) override { return false; }
    void CollectPageSizesByName(PageSizeDictionary*, const CXString&, std::vector<PageSize>& sizes) override
    {
        sizes.clear();
    }
    void CollectPageSizesByMsId(PageSizeDictionary*, int, bool, std::vector<PageSize>& sizes) override
    {
        sizes.clear();
    }
    void CollectPageSizesByDimensions(PageSizeDictionary*, const Dimension&, const Dimension&, bool, bool,
                                      std::vector<PageSize>&) override
    {
    }
    std::vector<PageSize> GetPageSizesByName(const CXString&) override { return {}; }
    std::vector<PageSize> GetPageSizesByMsId(int, bool) override { return {}; }
    std::vector<PageSize> GetPageSizesByPageSizeType(int) override { return {}; }
    std::vector<PageSize> GetPageSizesByDimensions(const Dimension&, const Dimension&, bool, bool) override
    {
        return {};
    }
    PageSize MakePageSizeFromDictionary(PageSizeDictionary*, const ValueId&) override { return {}; }
    PageSize GetPageSize(const ValueId&) override { return {}; }
    PageSize GetBestMatchPageSize(const Dimension&, const Dimension&, const ValueId&, bool,
                                  std::vector<PageSize>*) override
    {
        return {};
    }
    int GetMsTrayId(const ValueId&, bool) override { return 0; }
    ValueId GetTrayValueId(int) override { return {}; }
    DataModelIds::tagValueEnum GetTrayMediaTypeEnum(const ValueId&) override { return DataModelIds::VAL_UNSPECIFIED; }
    DataModelIds::tagValueEnum GetTrayEnum(int) override { return DataModelIds::VAL_UNSPECIFIED; }
    CXString GetMsTrayName(int) override { return {}; }
    CXString GetTrayName(const ValueId&, bool) override { return {}; }
    void GetDefaultMargins(Dimension&, Dimension&, Dimension&, Dimension&) override {}
    Resolution GetDefaultResolution() override { return {}; }
    ValueId GetDefaultMeasurementUnits() override { return {}; }
    HRESULT GetDeviceCapabilities(int, void*, DWORD*) override { return E_FAIL; }
    XDevmode* GetXDevmode(bool) override { return nullptr; }
    bool IsTrayMediaType(const ValueId&) override { return false; }
    bool IsTrayMappingEnabled() override { return false; }
    void GetMappedTrays(std::vector<_tag_InputBinRec>&) override {}
    bool SetTrayMappings(const CXString&, const std::vector<_tag_InputBinRec>&) override { return false; }
    bool SaveTrayMappings(const CXString&) override { return false; }
    PageSize AddNewMsForm(const Dimension&, const Dimension&, const ValueId&, bool, int, const CXString&) override
    {
        return {};
    }
    void SetMsTrayIdDefaultName(const ValueId&, int) override {}
    void SetMsTrayId(const ValueId&, int, const CXString&) override {}
    void SetMsTrayIdForEnum(DataModelIds::tagValueEnum, int, const CXString&) override {}
    void SetDefaultMargins(const Dimension&, const Dimension&, const Dimension&, const Dimension&) override {}
    PageSize AddCustomPageSize(const Dimension&, const Dimension&, const CXString&, int, int, bool) override
    {
        return {};
    }
    void RemoveUninstalledTrayMappings() override {}
    // Detaches the data model, as the slot does.
    void Reinitialize() override { SetDataModelInterfaces(nullptr, nullptr, nullptr, nullptr); }
    void Refresh() override {}
    void SyncFormsDatabase(bool, bool) override {}
    void LoadResolutionRecords() override {}
    bool IsResolutionSupported(const Resolution&) override { return false; }
    bool IsMsTrayIdMapped(int) override { return false; }
    bool IsTrayValueMapped(const ValueId&) override { return false; }
    bool ContainsPageSizeType(const std::vector<PageSize>&, int) override { return false; }
    bool ContainsCustomPageSize(const std::vector<PageSize>&, int) override { return false; }
    bool IsCustomMsPaperId(int) override { return false; }
    void DeleteCachedDeviceCapabilities() override {}
    void ClearPageSizeData() override {}
    void ClearResolutionMapping() override {}
    void ResetTrayHandler(bool) override {}
    CXString GetTrayMappingName() override { return {}; }
    CXString GetTrayMappingDescription(int) override { return {}; }
    void GetPrimaryPageSizeDictionary(bool) override {}
};
