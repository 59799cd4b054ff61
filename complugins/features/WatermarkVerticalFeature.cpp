#include "features/WatermarkVerticalFeature.h"

WatermarkVerticalFeature::WatermarkVerticalFeature() = default;

WatermarkVerticalFeature::~WatermarkVerticalFeature() = default;

HRESULT WatermarkVerticalFeature::InitializeFromDevmode(PDEVOBJ, XDevmode&, DEVINFO*, IPrintOemDriverPS*,
                                                        std::uint32_t, std::uint32_t)
{
    return S_OK;
}

HRESULT WatermarkVerticalFeature::CheckWatermark(PDEVOBJ, XDevmode&)
{
    return S_OK;
}

void WatermarkVerticalFeature::ReleaseBuffers(PDEVOBJ) {}

HRESULT WatermarkVerticalFeature::CopyFrom(WatermarkVerticalFeature&)
{
    return S_OK;
}

HRESULT WatermarkVerticalFeature::Handle_PSINJECT_ENDSETUP(PDEVOBJ, XOemPdev&)
{
    return S_OK;
}

HRESULT WatermarkVerticalFeature::Handle_PSINJECT_ENDPAGESETUP(PDEVOBJ, XOemPdev&)
{
    return S_OK;
}

void WatermarkVerticalFeature::HandleSendPage(PDEVOBJ, XOemPdev&) {}

HRESULT WatermarkVerticalFeature::HandleEndDoc(PDEVOBJ, XOemPdev&, FLONG)
{
    return S_OK;
}
