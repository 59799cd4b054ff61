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
