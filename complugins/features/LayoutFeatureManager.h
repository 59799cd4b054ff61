// LayoutFeatureManager: the N-up and booklet layout of a job, made for one call. At each start of
// page it stores the booklet mode and the 2-up booklet flag in the PDEV's property store (and
// invalidates the insertions when a client asked for it); at the end of the job set-up it writes
// the N-up patch: borders off, or the largest printer margin for the N-up frame.
//
// It is a data source and observer by its bases; no path of the plug-in hands it to a data model.
#pragma once

#include "t2util/AttributeBytesReader.h"
#include "t2util/DataModelIds.h"
#include "t2util/DataSource.h"
#include "t2util/IObserver.h"

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/WinTypes.h"

#include <cstdint>

class ProductData;
class XDevmode;

class LayoutFeatureManager : public DataSource, public IObserver {
public:
    // The driver capability bits the layout tests.
    static constexpr std::uint64_t kCapabilityMask = 0x807C0;
    static constexpr std::uint64_t kPluginBookletBit = 0x200;   // the plug-in imposes booklets, writes N-up patches
    static constexpr std::uint64_t kCoreDefersBookletBit = 0x400;
    static constexpr std::uint64_t kCoreBookletMask = 0x6000;
    static constexpr std::uint64_t kCoreBookletBit = 0x4000;

    LayoutFeatureManager();
    ~LayoutFeatureManager() override;
    LayoutFeatureManager(const LayoutFeatureManager&) = delete;
    LayoutFeatureManager& operator=(const LayoutFeatureManager&) = delete;

    // Reads the layout of the job's settings and the printer's capability word into the state below.
    void ComputeLayoutState(HANDLE printer, AttributeBytesReader& settings);

    // At each start of page: property 8 := the booklet mode (0 none, 1 booklet, 2 booklet with fit
    // to page), property 32 := 1 for 2-up in the 2-up booklet mode, else 0; then the insertion
    // queue is invalidated when property 49 or 52 is non-zero. Answers whether the last of those
    // properties was found.
    HRESULT UpdatePageLayoutProperties(PDEVOBJ pdevobj, XDevmode& settings);
    // At PSINJECT_ENDSETUP: for an N-up job of a printer whose plug-in lays out pages, the patch that
    // switches the N-up frame off (borders not on), or the one that gives the N-up code the largest
    // printer margin in points (borders on, with margins). A null PDEVOBJ or driver throws
    // ExceptionInvalidArgumentNullPointer. Answers S_OK when nothing is written, else the write's result.
    HRESULT Handle_PSINJECT_ENDSETUP(XDevmode& settings, PDEVOBJ pdevobj, IPrintOemDriverPS* driver,
                                     ProductData* productData);

    // The product whose controller family decides the integrated edge-to-edge default (Lox: no
    // margins); for a data model that registers the manager, which must supply it. Not owned.
    void SetProductData(const ProductData* productData) { productData_ = productData; }
    // The margin the default margins take for the copy mode's and the family's defaults; 0 without
    // settings services.
    std::int32_t DefaultMargin() const;

    // The state ComputeLayoutState fills.
    std::uint64_t GetCapabilityWord() const { return capability_; }
    bool IsCoreBooklet() const { return coreBooklet_; }
    bool IsDeferredBooklet() const { return deferredBooklet_; }
    DataModelIds::tagValueEnum GetLayoutValue() const { return layout_; }
    bool IsPluginBooklet() const { return pluginBooklet_; }
    bool IsFitToPage() const { return fitToPage_; }
    DataModelIds::tagValueEnum GetEdgeToEdgeValue() const { return edgeToEdge_; }

    // DataSource, for a data model that registers the manager (no path of the plug-in does): the
    // default margins, creep, gutter and scaling features with their ranges and defaults; the
    // registrations for the copy mode and the first default margin.
    void RegisterForIntegrateSourceDataChanges(DataModelObserverInterfaces& observers) override;
    void IntegrateSourceData(SourceDataIntegratorInterfaces& integrator) override;
    void RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers) override;
    void AttachSettingsServices(DataModelFeatureServices& services) override;
    bool GetPersistentAttributes(AttributeBytesNameSpacesId& nameSpaceId, AttributeBytesIndexedList& attributes) override;
    // IObserver: the default margins follow the copy mode's default: 1500 (1152 outside the Quarno
    // family) for the proof modes, else 0; into the integrator's settings and the media handler for
    // an event, into the current settings for a change of the first margin.
    void HandleNotificationBundle(const Notification& notification) override;

private:
    std::uint64_t capability_ = 0;
    bool coreBooklet_ = false;
    bool deferredBooklet_ = false;
    DataModelIds::tagValueEnum layout_ = DataModelIds::VAL_NUP_1;
    bool pluginBooklet_ = false;
    bool fitToPage_ = false;
    DataModelIds::tagValueEnum edgeToEdge_ = static_cast<DataModelIds::tagValueEnum>(0);
    DataModelFeatureServices* services_ = nullptr;
    SourceDataIntegratorInterfaces* integrator_ = nullptr;
    const ProductData* productData_ = nullptr;
};
