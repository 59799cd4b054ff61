#include "features/WatermarkVerticalFeature.h"

WatermarkVerticalFeature::WatermarkVerticalFeature() = default;

WatermarkVerticalFeature::~WatermarkVerticalFeature() = default;

void WatermarkVerticalFeature::ReleaseBuffers(PDEVOBJ) {}

HRESULT WatermarkVerticalFeature::CopyFrom(WatermarkVerticalFeature&)
{
    return S_OK;
}
