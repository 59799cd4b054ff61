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

ULONG WatermarkVerticalFeature::HandleClientEscape(SURFOBJ*, XOemPdev&, ULONG code, ULONG, const void*, ULONG cjOut,
                                                   void* pvOut)
{
    if (code != OEMESC_SET_WATERMARK)
        return static_cast<ULONG>(E_NOTIMPL);
    // No watermark is kept yet: the client learns that this one will not be drawn.
    if (pvOut != nullptr && cjOut == 1)
        *static_cast<std::uint8_t*>(pvOut) = 0;
    return static_cast<ULONG>(E_FAIL);
}
