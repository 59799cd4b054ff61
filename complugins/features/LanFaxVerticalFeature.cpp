#include "features/LanFaxVerticalFeature.h"

LanFaxVerticalFeature::LanFaxVerticalFeature() = default;

LanFaxVerticalFeature::~LanFaxVerticalFeature() = default;

HRESULT LanFaxVerticalFeature::HandleEnablePDEV(PDEVOBJ, XDevmode&, DEVINFO*, IPrintOemDriverPS*, std::uint32_t,
                                                std::uint32_t, std::int32_t)
{
    return S_OK;
}

void LanFaxVerticalFeature::ReleaseBuffers(PDEVOBJ) {}

HRESULT LanFaxVerticalFeature::CopyFrom(LanFaxVerticalFeature&)
{
    return S_OK;
}

bool LanFaxVerticalFeature::EmitFaxHeader(HANDLE, XOemPdev&, XDevmode&, InsertionQueue&, ProductData*)
{
    return true;
}

void LanFaxVerticalFeature::SetProductData(HANDLE, ProductData*, bool, bool) {}

void LanFaxVerticalFeature::MakeFaxDataFilePath(const CXString&) {}

bool LanFaxVerticalFeature::GetPreferenceFlag(std::int32_t, bool& value, bool defaultValue, bool)
{
    value = defaultValue;
    return false;
}

void LanFaxVerticalFeature::SetPersistRecipients(bool) {}

void LanFaxVerticalFeature::SetPersistCoversheetNotes(bool) {}

void LanFaxVerticalFeature::SetPersistConfirmationEmail(bool) {}

HRESULT LanFaxVerticalFeature::Handle_PSINJECT_BEGINPROLOG(PDEVOBJ, XOemPdev&)
{
    return S_OK;
}
