// ApplicationFeatureServices: the program's answer to the data model's call-back interface. It
// answers page sizes and forms from two page-size dictionaries (the product's own sizes first,
// then one that also learns the spooler's forms), margins, resolutions and display units, device
// capabilities and, through the tray handler, the mapping of Windows bins to input trays.
//
// Two owners make one: the plug-in object (first constructor, over a DEVMODE; it re-targets the
// object with Retarget) and the feature manager (second constructor, over its settings reader).
// Used by one thread at a time.
#pragma once

#include "appservices/OwnedOrBorrowed.h"
#include "capabilities/CapabilityRecords.h"

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "t2core/ApplicationFeatureServicesBase.h"

#include <memory>
#include <vector>

class CForms;
class MSDeviceCapabilities;
class TrayHandler;
class XDevmode;

class ApplicationFeatureServices : public ApplicationFeatureServicesBase {
public:
    // First constructor: over the public DEVMODE (may be null; its buffer is the size it declares),
    // for which it builds and owns a settings reader (which ends the DEVMODE's name fields in place).
    // capabilities (borrowed) may be null.
    ApplicationFeatureServices(ProductData* productData, ProductStringLoader* productStrings, DEVMODEW* devmode,
                               HANDLE printer, MSDeviceCapabilities* capabilities);
    // Second constructor: over a settings reader the caller owns and this object borrows (never
    // replaced by one of its own); the DEVMODE is the reader's. capabilities (borrowed) may be null.
    ApplicationFeatureServices(ProductData* productData, ProductStringLoader* productStrings,
                               XDevmode* settings, HANDLE printer, MSDeviceCapabilities* capabilities);
    ~ApplicationFeatureServices() override;

    // Slots of ApplicationFeatureServicesBase; see there and the notes in the sources.
    void SetDataModelInterfaces(DataModelSettingsInterface* settings, DataModelFeatureServices* featureServices,
                                DeviceSettingsInterface* deviceSettings,
                                DataModelServicesProvider* servicesProvider) override;
    void GetFormsPageSizeDictionary(bool useProductStrings) override;
    TrayHandler* GetTrayHandler(bool forceRecreation) override;
    bool AnyExist(const Dimension& width, const Dimension& length) override;
    bool Exists(const ValueId& value) override;
    void CollectPageSizesByName(PageSizeDictionary* dictionary, const CXString& name,
                                std::vector<PageSize>& sizes) override;
    void CollectPageSizesByMsId(PageSizeDictionary* dictionary, int msId, bool noFallback,
                                std::vector<PageSize>& sizes) override;
    void CollectPageSizesByDimensions(PageSizeDictionary* dictionary, const Dimension& width, const Dimension& length,
                                      bool filter, bool addIfEmpty, std::vector<PageSize>& sizes) override;
    std::vector<PageSize> GetPageSizesByName(const CXString& name) override;
    std::vector<PageSize> GetPageSizesByMsId(int msId, bool noFallback) override;
    std::vector<PageSize> GetPageSizesByPageSizeType(int kind) override;
    std::vector<PageSize> GetPageSizesByDimensions(const Dimension& width, const Dimension& length, bool filter,
                                                   bool addIfEmpty) override;
    PageSize MakePageSizeFromDictionary(PageSizeDictionary* dictionary, const ValueId& value) override;
    PageSize GetPageSize(const ValueId& value) override;
    PageSize GetBestMatchPageSize(const Dimension& width, const Dimension& length, const ValueId& mediaType,
                                  bool byDefaultUnits, std::vector<PageSize>* candidates) override;
    int GetMsTrayId(const ValueId& tray, bool skipLoaded) override;
    ValueId GetTrayValueId(int bin) override;
    DataModelIds::tagValueEnum GetTrayMediaTypeEnum(const ValueId& tray) override;
    DataModelIds::tagValueEnum GetTrayEnum(int bin) override;
    CXString GetMsTrayName(int bin) override;
    CXString GetTrayName(const ValueId& tray, bool skipLoaded) override;
    void GetDefaultMargins(Dimension& left, Dimension& top, Dimension& right, Dimension& bottom) override;
    Resolution GetDefaultResolution() override;
    ValueId GetDefaultMeasurementUnits() override;
    HRESULT GetDeviceCapabilities(int capability, void* output, DWORD* value) override;
    XDevmode* GetXDevmode(bool allowRebuild) override;
    bool IsTrayMediaType(const ValueId& tray) override;
    bool IsTrayMappingEnabled() override;
    void GetMappedTrays(std::vector<_tag_InputBinRec>& trays) override;
    bool SetTrayMappings(const CXString& name, const std::vector<_tag_InputBinRec>& entries) override;
    bool SaveTrayMappings(const CXString& name) override;
    PageSize AddNewMsForm(const Dimension& width, const Dimension& length, const ValueId& units, bool windowsForm,
                          int msId, const CXString& formName) override;
    void SetMsTrayIdDefaultName(const ValueId& tray, int bin) override;
    void SetMsTrayId(const ValueId& tray, int bin, const CXString& name) override;
    void SetMsTrayIdForEnum(DataModelIds::tagValueEnum tray, int bin, const CXString& name) override;
    void SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                           const Dimension& bottom) override;
    PageSize AddCustomPageSize(const Dimension& width, const Dimension& length, const CXString& name, int msId,
                               int kind, bool publish) override;
    void RemoveUninstalledTrayMappings() override;
    void Reinitialize() override;
    void Refresh() override;
    void SyncFormsDatabase(bool force, bool useProductStrings) override;
    void LoadResolutionRecords() override;
    bool IsResolutionSupported(const Resolution& resolution) override;
    bool IsMsTrayIdMapped(int bin) override;
    bool IsTrayValueMapped(const ValueId& tray) override;
    bool ContainsPageSizeType(const std::vector<PageSize>& sizes, int kind) override;
    bool ContainsCustomPageSize(const std::vector<PageSize>& sizes, int msId) override;
    bool IsCustomMsPaperId(int msId) override;
    DataModelFeatureServices* GetFeatureServices() override;
    void DeleteCachedDeviceCapabilities() override;
    void ClearPageSizeData() override;
    void ClearResolutionMapping() override;
    void ResetTrayHandler(bool force) override;
    CXString GetTrayMappingName() override;
    CXString GetTrayMappingDescription(int bin) override;
    void GetPrimaryPageSizeDictionary(bool useProductStrings) override;

    // The capability reader in use: the one given to the constructor, else one of its own, made on
    // first use.
    MSDeviceCapabilities* GetMSDeviceCapabilities();

    // Points the object at another printer, product and DEVMODE and starts it afresh (Reinitialize).
    // A settings reader of its own that was built over another DEVMODE is dropped, so that the next
    // GetXDevmode builds one over the new DEVMODE; a reader given by the creator stays.
    void Retarget(HANDLE printer, ProductData* productData, ProductStringLoader* productStrings, DEVMODEW* devmode);
    // The DEVMODE member := devmode with the rebuild flag set, dropping an owned reader bound to
    // another DEVMODE (as Retarget does) and the tray handler that holds it, without starting afresh.
    void RetargetDevmode(DEVMODEW* devmode);

    // What the page-size side holds, for the owners' checks.
    PageSizeDictionary* GetFormsDictionary() const { return formsDictionary_.get(); }
    PageSizeDictionary* GetPrimaryDictionary() const { return primaryDictionary_.get(); }
    bool IsFormsSynced() const { return formsSynced_; }
    const std::vector<PaperDatabaseRecord>& GetPaperRecords() const { return paperRecords_; }
    const std::vector<ResolutionEnumsRecord>& GetResolutionRecords() const { return resolutionRecords_; }
    bool AreResolutionRecordsLoaded() const { return resolutionRecordsLoaded_; }

protected:
    // Seams for tests of the page-size side: the paper records a sync loads (the capability blobs'
    // paper list of the printer) and the spooler's forms list of the printer.
    virtual void LoadPaperRecords(XDevmode& settings, std::vector<PaperDatabaseRecord>& records);
    virtual std::unique_ptr<CForms> OpenFormsList();
    // Seam for tests of the resolutions: the resolution records of the printer.
    virtual void LoadResolutionRecordVector(XDevmode& settings, std::vector<ResolutionEnumsRecord>& records);

private:
    // The product strings when there are some and the printer can bind them; null otherwise.
    ProductStringLoader* UsableProductStrings() const;
    // Product string 1311 formatted with the dimensions text; the dimensions text alone without
    // product strings.
    CXString CustomSizeName(const Dimension& width, const Dimension& length, const ValueId& units) const;
    CForms* FormsList();
    // Drops the settings reader this object owns (and the tray handler bound to it) when it was
    // built over another DEVMODE than devmode; a reader given by the creator is kept.
    void DropOwnedXDevmodeUnlessOver(const DEVMODEW* devmode);
    // The values the data model allows for the resolution feature, through the device settings.
    std::vector<Resolution> ListResolutionValues() const;

    std::vector<PaperDatabaseRecord> paperRecords_;
    std::vector<ResolutionEnumsRecord> resolutionRecords_;
    // Destroyed in reverse order: the forms list first, the capability reader last.
    OwnedOrBorrowed<MSDeviceCapabilities> capabilities_;  // given, else made on first use
    std::unique_ptr<TrayHandler> trayHandler_;            // made on first use, replaced when forced
    std::unique_ptr<PageSizeDictionary> formsDictionary_;
    std::unique_ptr<PageSizeDictionary> primaryDictionary_;
    bool formsSynced_ = false;
    bool resolutionRecordsLoaded_ = false;
    ValueId defaultUnits_;  // VAL_UNSPECIFIED until computed
    OwnedOrBorrowed<XDevmode> xdevmode_;  // given to the second constructor, else built over the DEVMODE
    std::unique_ptr<CForms> formsList_;
};
