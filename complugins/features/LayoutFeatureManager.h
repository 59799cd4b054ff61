// LayoutFeatureManager: the N-up and booklet layout of a job, made for one call. It keeps the
// PDEV's layout properties and writes the N-up patches; both come with the layout feature's own
// work, and until then it stores nothing and writes nothing.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/WinTypes.h"

class ProductData;
class XDevmode;

class LayoutFeatureManager {
public:
    LayoutFeatureManager();
    ~LayoutFeatureManager();
    LayoutFeatureManager(const LayoutFeatureManager&) = delete;
    LayoutFeatureManager& operator=(const LayoutFeatureManager&) = delete;

    // The N-up patch at PSINJECT_ENDSETUP.
    HRESULT Handle_PSINJECT_ENDSETUP(XDevmode& settings, PDEVOBJ pdevobj, IPrintOemDriverPS* driver,
                                     ProductData* productData);
    // The layout properties of the page (booklet mode, booklet 2-up); a change invalidates the queue.
    HRESULT UpdatePageLayoutProperties(PDEVOBJ pdevobj, XDevmode& settings);
};
