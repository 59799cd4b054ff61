#include "renps/frame/XOemPdevPs.h"

#include "features/FinishingVerticalFeature.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/WatermarkVerticalFeature.h"

XOemPdevPs::XOemPdevPs()
{
    SetDriverKind(kDriverKind);
    SetInsertionQueue(&queue_);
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
    return static_cast<XOemPdevPs*>(XOemPdev::FromPdevobj(pdevobj));
}

PDEVOEM AsPdevOem(XOemPdevPs* pdev)
{
    return static_cast<XOemPdev*>(pdev);
}
