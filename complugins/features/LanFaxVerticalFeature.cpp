#include "features/LanFaxVerticalFeature.h"

LanFaxVerticalFeature::LanFaxVerticalFeature() = default;

LanFaxVerticalFeature::~LanFaxVerticalFeature() = default;

void LanFaxVerticalFeature::ReleaseBuffers(PDEVOBJ) {}

HRESULT LanFaxVerticalFeature::CopyFrom(LanFaxVerticalFeature&)
{
    return S_OK;
}
