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

ULONG LanFaxVerticalFeature::HandleClientEscape(SURFOBJ*, XOemPdev&, ULONG code, ULONG, const void*, ULONG cjOut,
                                                void* pvOut)
{
    if (code != OEMESC_SET_FAX_RECIPIENTS && code != OEMESC_SET_CLIENT_PROLOG_DATA &&
        code != OEMESC_SET_FAX_EXTRA_DATA && code != OEMESC_SET_FAX_CONFIRMATION_EMAIL)
        return static_cast<ULONG>(E_NOTIMPL);
    // No fax data is kept yet: the client learns that this part of its fax will not be sent.
    if (pvOut != nullptr && cjOut == 1)
        *static_cast<std::uint8_t*>(pvOut) = 0;
    return static_cast<ULONG>(E_FAIL);
}

bool LanFaxVerticalFeature::ReadFaxDataFile(bool, bool, bool, bool)
{
    return false;
}

void LanFaxVerticalFeature::SetFaxFeatures(DataModelFeatureServices&) {}

void LanFaxVerticalFeature::WriteFaxDataFile() {}
