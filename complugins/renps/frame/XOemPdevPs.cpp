#include "renps/frame/XOemPdevPs.h"

#include "features/FinishingVerticalFeature.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/WatermarkVerticalFeature.h"

XOemPdevPs::XOemPdevPs() : controllerFamily_(DataModelIds::VAL_UNSPECIFIED)
{
    SetDriverKind(kDriverKind);
    finishing_ = std::make_unique<FinishingVerticalFeature>();
    watermark_ = std::make_unique<WatermarkVerticalFeature>();
    lanFax_ = std::make_unique<LanFaxVerticalFeature>();
}

XOemPdevPs::~XOemPdevPs() = default;

void XOemPdevPs::SetCopiesAndCollate(std::int32_t copies, std::int32_t collateValue)
{
    GetPageSequenceState().SetCopies(copies);
    GetPageSequenceState().SetCollate(collateValue);
}

XOemPdevPs* GetOemPdev(PDEVOBJ pdevobj)
{
    return pdevobj == nullptr ? nullptr : static_cast<XOemPdevPs*>(pdevobj->pdevOEM);
}
