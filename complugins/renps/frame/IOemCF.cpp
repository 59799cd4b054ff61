#include "renps/frame/IOemCF.h"

#include "com/ComBoundary.h"
#include "renps/frame/Module.h"
#include "renps/frame/RenPs.h"

#include <new>

HRESULT IOemCF::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return ComBoundary::Guard(ComCall(u"IOemCF::CreateInstance"), E_FAIL, [&]() -> HRESULT {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        RenPs* object = new (std::nothrow) RenPs;
        if (object == nullptr)
            return E_OUTOFMEMORY;
        Module::RenPsObjects().Add(object);
        // A failed query lets this release destroy the object again.
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    });
}

HRESULT IOemCF::LockServer(BOOL lock)
{
    Module::LockServer(lock != FALSE);
    return S_OK;
}
