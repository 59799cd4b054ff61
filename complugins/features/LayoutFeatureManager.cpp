#include "features/LayoutFeatureManager.h"

LayoutFeatureManager::LayoutFeatureManager() = default;

LayoutFeatureManager::~LayoutFeatureManager() = default;

HRESULT LayoutFeatureManager::Handle_PSINJECT_ENDSETUP(XDevmode&, PDEVOBJ, IPrintOemDriverPS*, ProductData*)
{
    return S_OK;
}

HRESULT LayoutFeatureManager::UpdatePageLayoutProperties(PDEVOBJ, XDevmode&)
{
    return S_OK;
}
