// MediaHandlerImpl: the data model's media handler. With a call-back object it passes every
// question on; without one it answers from a standard dictionary of its own.
#pragma once

#include "PageSizeDictionaryImpl.h"
#include "t2core/MediaHandler.h"

#include <memory>
#include <vector>

class MediaHandlerImpl final : public MediaHandler {
public:
    // services is not owned and may be null.
    explicit MediaHandlerImpl(ApplicationFeatureServicesBase* services);
    ~MediaHandlerImpl() override;

    ApplicationFeatureServicesBase* GetApplicationFeatureServicesBase() const override { return services_; }
    void SetApplicationFeatureServicesBase(ApplicationFeatureServicesBase* services) override { services_ = services; }

    bool AnyExist(const Dimension& width, const Dimension& length) override;
    bool Exists(const ValueId& value) override;
    std::vector<PageSize> GetPageSizes(const CXString& name) override;
    std::vector<PageSize> GetPageSizes(int msId, bool noFallback) override;
    std::vector<PageSize> GetPageSizes(int kind) override;
    std::vector<PageSize> GetPageSizes(const Dimension& width, const Dimension& length, bool filter,
                                       bool addIfEmpty) override;
    PageSize GetPageSize(const ValueId& value) override;
    PageSize GetBestMatchPageSize(const Dimension& width, const Dimension& length, const ValueId& mediaType,
                                  bool byDefaultUnits, std::vector<PageSize>* candidates) override;
    PageSize AddNewMsForm(const Dimension& width, const Dimension& length, const ValueId& units, bool windowsForm,
                          int msId, const CXString& formName) override;
    void SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                           const Dimension& bottom) override;
    void ClearPageSizeData() override;
    void ClearResolutionMapping() override;

    int GetMsTrayId(const ValueId& tray, bool skipLoaded) override;
    ValueId GetTrayValueId(int bin) override;
    DataModelIds::tagValueEnum GetTrayEnum(int bin) override;
    CXString GetTrayName(const ValueId& tray, bool skipLoaded) override;
    bool IsTrayMediaType(const ValueId& tray) override;
    bool IsTrayMappingEnabled() override;
    void GetMappedTrays(std::vector<_tag_InputBinRec>& trays) override;
    void SetMsTrayId(const ValueId& tray, int bin, const CXString& name) override;

private:
    // A tray mapped by SetMsTrayId while there is no call-back object.
    struct TrayMapping {
        ValueId tray;
        int bin;
        CXString name;
    };

    // The handler's own dictionary, made on first use.
    PageSizeDictionaryImpl& Dictionary();
    // entries not flagged for deletion, as page sizes.
    static std::vector<PageSize> Unflagged(const std::vector<PageSizeDictionaryEntry*>& entries);
    // A custom size (kind PAGE_SIZE_TYPE_CUSTOM) of these dimensions added to the own dictionary.
    PageSize AddCustomFromDimensions(const Dimension& width, const Dimension& length);
    const TrayMapping* FindMappingByTray(const ValueId& tray) const;
    const TrayMapping* FindMappingByBin(int bin) const;

    ApplicationFeatureServicesBase* services_;  // not owned
    std::unique_ptr<PageSizeDictionaryImpl> dictionary_;
    std::vector<TrayMapping> trays_;
};
