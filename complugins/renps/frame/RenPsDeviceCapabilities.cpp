// RenPs's answer to the core driver's device-capability question: the application feature services
// of the printer and the job's DEVMODE answer it from the device's capability blobs, which the
// DEVMODE carries.
#include "renps/frame/RenPs.h"

#include "appservices/ApplicationFeatureServices.h"
#include "com/ComBoundary.h"

#include "t2util/TalvoException.h"

HRESULT RenPs::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv != nullptr && IsEqualIID(riid, IID_IPrintOemDeviceCapabilities)) {
        *ppv = static_cast<IPrintOemDeviceCapabilities*>(this);
        AddRef();
        return S_OK;
    }
    return ComObject::QueryInterface(riid, ppv);
}

HRESULT RenPs::DeviceCapabilities(HANDLE printer, PWSTR, WORD capability, PVOID output, PDEVMODEW publicDevmode,
                                  PVOID, DWORD old, DWORD* result)
{
    return ComBoundary::Guard(ComCall(u"RenPs::DeviceCapabilities"), E_FAIL, [&]() -> HRESULT {
        if (result == nullptr)
            T2_THROW(InvalidArgumentNullPointer, u"RenPs::DeviceCapabilities", u"the result pointer is null");
        *result = old;
        // Without a printer there is nothing to ask: the core driver keeps its own answer.
        if (printer == nullptr || printer == INVALID_HANDLE_VALUE)
            return E_NOTIMPL;
        ApplicationFeatureServices* services = GetApplicationFeatureServices(printer, publicDevmode);
        DWORD value = old;
        const HRESULT answer = services->GetDeviceCapabilities(capability, output, &value);
        *result = value;
        return answer;
    });
}
