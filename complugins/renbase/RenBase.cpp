#include "renbase/RenBase.h"

#include "platform/Kernel.h"

RenBase::RenBase() : servicesThreadId_(GetCurrentThreadId()) {}

RenBase::~RenBase() = default;

HRESULT RenBase::PostProcessBooklet(PDEVOBJ, void*, const CXString&)
{
    return S_OK;
}

ApplicationFeatureServices* RenBase::GetApplicationFeatureServices(HANDLE, DEVMODEW*)
{
    return nullptr;
}

HRESULT RenBase::WriteJobData(PDEVOBJ, const void*, DWORD, DWORD*, bool, bool)
{
    // The write path to the spooler and the temporary spool file joins here.
    return E_NOTIMPL;
}

bool RenBase::GenerateTpif(HANDLE, const DEVMODEW*, XOemPdev&, XDevmode&, ByteBuffer&, std::uint32_t, std::uint32_t,
                           std::uint32_t, ProductData*, ApplicationFeatureServices*, LanFaxVerticalFeature*)
{
    // The job ticket comes with its own work; until then no job takes one.
    return false;
}
