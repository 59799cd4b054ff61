// ApplicationFeatureServicesBase: the call-back interface through which the data model asks the
// program for what only the program knows: page sizes and Windows forms, margins, resolutions,
// display units, the DEVMODE, device capabilities and the mapping of Windows bins to input trays.
// The program implements it (header-only base, so the plug-in needs no link to this library) and
// hands an instance to the data model, which never owns it; MediaHandler gives it back.
// Each operation notes its slot in the product's table; slot 56 has no operation of its own.
#pragma once

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "t2core/PageSize.h"
#include "t2core/Resolution.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/ValueId.h"

#include <vector>

class DataModelFeatureServices;
class DataModelServicesProvider;
class DataModelSettingsInterface;
class DeviceSettingsInterface;
class PageSizeDictionary;
class ProductData;
class ProductStringLoader;
class TrayHandler;
class XDevmode;
struct _tag_InputBinRec;

class ApplicationFeatureServicesBase {
public:
    // No printer (handle -1), no interfaces, no DEVMODE, no product strings or data; the next
    // GetXDevmode may build the settings reader.
    ApplicationFeatureServicesBase() = default;
    ApplicationFeatureServicesBase(const ApplicationFeatureServicesBase&) = delete;
    ApplicationFeatureServicesBase& operator=(const ApplicationFeatureServicesBase&) = delete;

    // Slot 0.
    virtual ~ApplicationFeatureServicesBase() = default;

    // Slot 1: stores the data model's interfaces (not owned; null detaches) and hands them on to the
    // tray handler.
    virtual void SetDataModelInterfaces(DataModelSettingsInterface* settings, DataModelFeatureServices* featureServices,
                                        DeviceSettingsInterface* deviceSettings,
                                        DataModelServicesProvider* servicesProvider) = 0;
    // Slot 2: creates the forms dictionary once.
    virtual void GetFormsPageSizeDictionary(bool useProductStrings) = 0;
    // Slot 3: the tray handler, made anew when forced or when there is none; owned by this object.
    virtual TrayHandler* GetTrayHandler(bool forceRecreation) = 0;
    // Slot 4: true when a page size of these dimensions exists.
    virtual bool AnyExist(const Dimension& width, const Dimension& length) = 0;
    // Slot 5: true when the page-size value exists and is not flagged for deletion.
    virtual bool Exists(const ValueId& value) = 0;
    // Slot 6: the page sizes of dictionary named name, into sizes (cleared first).
    virtual void CollectPageSizesByName(PageSizeDictionary* dictionary, const CXString& name,
                                        std::vector<PageSize>& sizes) = 0;
    // Slot 7: the page sizes of Windows paper number msId, into sizes (cleared first).
    virtual void CollectPageSizesByMsId(PageSizeDictionary* dictionary, int msId, bool noFallback,
                                        std::vector<PageSize>& sizes) = 0;
    // Slot 8: the page sizes of these dimensions, appended to sizes.
    virtual void CollectPageSizesByDimensions(PageSizeDictionary* dictionary, const Dimension& width,
                                              const Dimension& length, bool filter, bool addIfEmpty,
                                              std::vector<PageSize>& sizes) = 0;
    // Slot 9: the page sizes named name.
    virtual std::vector<PageSize> GetPageSizesByName(const CXString& name) = 0;
    // Slot 10: the page sizes of Windows paper number msId.
    virtual std::vector<PageSize> GetPageSizesByMsId(int msId, bool noFallback) = 0;
    // Slot 11: the page sizes of a kind (a PAGE_SIZE_TYPE_, composites too).
    virtual std::vector<PageSize> GetPageSizesByPageSizeType(int kind) = 0;
    // Slot 12: the page sizes of these dimensions.
    virtual std::vector<PageSize> GetPageSizesByDimensions(const Dimension& width, const Dimension& length, bool filter,
                                                           bool addIfEmpty) = 0;
    // Slot 13: the page size of value in dictionary.
    virtual PageSize MakePageSizeFromDictionary(PageSizeDictionary* dictionary, const ValueId& value) = 0;
    // Slot 14: the page size of value.
    virtual PageSize GetPageSize(const ValueId& value) = 0;
    // Slot 15: the best page size for these dimensions; candidates may be null or empty, and its
    // first element receives the answer.
    virtual PageSize GetBestMatchPageSize(const Dimension& width, const Dimension& length, const ValueId& mediaType,
                                          bool byDefaultUnits, std::vector<PageSize>* candidates) = 0;
    // Slot 16: the Windows bin of a tray value; 0 when none.
    virtual int GetMsTrayId(const ValueId& tray, bool skipLoaded) = 0;
    // Slot 17: the tray value of a Windows bin.
    virtual ValueId GetTrayValueId(int bin) = 0;
    // Slot 18: the media-type value a tray value stands for; VAL_UNSPECIFIED when none.
    virtual DataModelIds::tagValueEnum GetTrayMediaTypeEnum(const ValueId& tray) = 0;
    // Slot 19: the tray value of a Windows bin as an enumeration; VAL_UNSPECIFIED when none.
    virtual DataModelIds::tagValueEnum GetTrayEnum(int bin) = 0;
    // Slot 20: the name of a Windows bin.
    virtual CXString GetMsTrayName(int bin) = 0;
    // Slot 21: the name of a tray value.
    virtual CXString GetTrayName(const ValueId& tray, bool skipLoaded) = 0;
    // Slot 22: the default margins.
    virtual void GetDefaultMargins(Dimension& left, Dimension& top, Dimension& right, Dimension& bottom) = 0;
    // Slot 23: the default resolution.
    virtual Resolution GetDefaultResolution() = 0;
    // Slot 24: VAL_DISPLAY_UNITS_INCHES or VAL_DISPLAY_UNITS_METRIC.
    virtual ValueId GetDefaultMeasurementUnits() = 0;
    // Slot 25: a device capability (DC_ index) into output; value carries the input value in and the
    // answer out.
    virtual HRESULT GetDeviceCapabilities(int capability, void* output, DWORD* value) = 0;
    // Slot 26: the settings reader over the DEVMODE (owned by this object or by its creator); null
    // when there is none and none may be built.
    virtual XDevmode* GetXDevmode(bool allowRebuild) = 0;
    // Slot 27: true when the tray value names a media type.
    virtual bool IsTrayMediaType(const ValueId& tray) = 0;
    // Slot 28: true when a tray mapping is in use.
    virtual bool IsTrayMappingEnabled() = 0;
    // Slot 29: the mapped trays, into trays.
    virtual void GetMappedTrays(std::vector<_tag_InputBinRec>& trays) = 0;
    // Slot 30: replaces the tray mapping by entries under name and saves it.
    virtual bool SetTrayMappings(const CXString& name, const std::vector<_tag_InputBinRec>& entries) = 0;
    // Slot 31: saves the tray mapping under name.
    virtual bool SaveTrayMappings(const CXString& name) = 0;
    // Slot 32: adds a Windows form (kind PAGE_SIZE_TYPE_WINDOWS_FORM) or a named form
    // (PAGE_SIZE_TYPE_NAMED_FORM) and answers it.
    virtual PageSize AddNewMsForm(const Dimension& width, const Dimension& length, const ValueId& units,
                                  bool windowsForm, int msId, const CXString& formName) = 0;
    // Slot 33: maps a tray value to a bin under the tray's default name.
    virtual void SetMsTrayIdDefaultName(const ValueId& tray, int bin) = 0;
    // Slot 34: maps a tray value to a bin under name.
    virtual void SetMsTrayId(const ValueId& tray, int bin, const CXString& name) = 0;
    // Slot 35: maps a tray value enumeration to a bin under name.
    virtual void SetMsTrayIdForEnum(DataModelIds::tagValueEnum tray, int bin, const CXString& name) = 0;
    // Slot 36: sets the default margins.
    virtual void SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                                   const Dimension& bottom) = 0;
    // Slot 37: adds a custom size and answers it; publish adds its value to the page-size feature.
    virtual PageSize AddCustomPageSize(const Dimension& width, const Dimension& length, const CXString& name, int msId,
                                       int kind, bool publish) = 0;
    // Slot 38: drops the mappings of trays that are not installed.
    virtual void RemoveUninstalledTrayMappings() = 0;
    // Slot 39: drops page sizes, resolutions, tray mappings and the data model's interfaces.
    virtual void Reinitialize() = 0;
    // Slot 40: drops and reloads page sizes, resolutions and tray mappings.
    virtual void Refresh() = 0;
    // Slot 41: brings the forms dictionary up to date with the spooler's forms.
    virtual void SyncFormsDatabase(bool force, bool useProductStrings) = 0;
    // Slot 42: loads the device's resolutions once.
    virtual void LoadResolutionRecords() = 0;
    // Slot 43: true when the device supports resolution.
    virtual bool IsResolutionSupported(const Resolution& resolution) = 0;
    // Slot 44: true when a bin is mapped to a tray.
    virtual bool IsMsTrayIdMapped(int bin) = 0;
    // Slot 45: true when a tray value is mapped to a bin.
    virtual bool IsTrayValueMapped(const ValueId& tray) = 0;
    // Slot 46: true when sizes hold a page size of kind (composites included).
    virtual bool ContainsPageSizeType(const std::vector<PageSize>& sizes, int kind) = 0;
    // Slot 47: true when sizes stand for a custom size.
    virtual bool ContainsCustomPageSize(const std::vector<PageSize>& sizes, int msId) = 0;
    // Slot 48: true when a Windows paper number is a custom size.
    virtual bool IsCustomMsPaperId(int msId) = 0;
    // Slot 49: the data model's feature services (not owned); the stored pointer here.
    virtual DataModelFeatureServices* GetFeatureServices() { return featureServices_; }
    // Slot 50: drops the cached device capabilities.
    virtual void DeleteCachedDeviceCapabilities() = 0;
    // Slot 51: drops the forms dictionary, the paper records and the forms list.
    virtual void ClearPageSizeData() = 0;
    // Slot 52: drops the resolution records.
    virtual void ClearResolutionMapping() = 0;
    // Slot 53: the tray handler (made anew when forced) with its mappings cleared.
    virtual void ResetTrayHandler(bool force) = 0;
    // Slot 54: the name of the tray mapping in use.
    virtual CXString GetTrayMappingName() = 0;
    // Slot 55: a description of a bin's mapping for diagnostics.
    virtual CXString GetTrayMappingDescription(int bin) = 0;
    // Slot 57: creates the primary dictionary once.
    virtual void GetPrimaryPageSizeDictionary(bool useProductStrings) = 0;

    // The members, which the program re-targets directly.
    HANDLE GetPrinterHandle() const { return printer_; }
    void SetPrinterHandle(HANDLE printer) { printer_ = printer; }
    // The settings reader built over the DEVMODE ends its name fields in place.
    DEVMODEW* GetDevmode() const { return devmode_; }
    void SetDevmode(DEVMODEW* devmode) { devmode_ = devmode; }
    ProductStringLoader* GetProductStringLoader() const { return productStrings_; }
    void SetProductStringLoader(ProductStringLoader* loader) { productStrings_ = loader; }
    ProductData* GetProductData() const { return productData_; }
    void SetProductData(ProductData* productData) { productData_ = productData; }
    bool GetRebuildFlag() const { return rebuild_; }
    void SetRebuildFlag(bool rebuild) { rebuild_ = rebuild; }
    DataModelSettingsInterface* GetSettingsInterface() const { return settings_; }
    DeviceSettingsInterface* GetDeviceSettingsInterface() const { return deviceSettings_; }
    DataModelServicesProvider* GetServicesProvider() const { return servicesProvider_; }

protected:
    // Pointers to the data model's interfaces, none owned.
    DeviceSettingsInterface* deviceSettings_ = nullptr;
    DataModelServicesProvider* servicesProvider_ = nullptr;
    DataModelFeatureServices* featureServices_ = nullptr;
    DataModelSettingsInterface* settings_ = nullptr;
    DEVMODEW* devmode_ = nullptr;  // not owned
    HANDLE printer_ = INVALID_HANDLE_VALUE;
    ProductStringLoader* productStrings_ = nullptr;  // not owned
    ProductData* productData_ = nullptr;             // not owned
    bool rebuild_ = true;
};
