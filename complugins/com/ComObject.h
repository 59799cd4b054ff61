// ComObject: the IUnknown of the plug-in's COM objects. It counts references with interlocked
// operations (an object starts at one), answers QueryInterface for IUnknown and the listed
// interface identifiers with the object's one interface pointer, and calls FinalRelease when the
// last reference goes.
#pragma once

#include "platform/Kernel.h"
#include "platform/Unknown.h"

// Interface: the interface the object implements (it derives from IUnknown); Ids: the identifiers
// answered besides IID_IUnknown, each one of Interface or of a base of it.
template <typename Interface, const IID&... Ids>
class ComObject : public Interface {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || (IsEqualIID(riid, Ids) || ...)) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG count = InterlockedDecrement(&refCount_);
        if (count == 0)
            FinalRelease();
        return static_cast<ULONG>(count);
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

    // The last reference is gone: the object deletes itself. An object that must also leave a
    // registry does that here first.
    virtual void FinalRelease() { delete this; }

private:
    LONG refCount_ = 1;
};
