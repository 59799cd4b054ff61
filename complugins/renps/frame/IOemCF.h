// IOemCF: the plug-in's class factory. It makes RenPs objects and enters them in their registry.
#pragma once

#include "com/ComObject.h"

#include "platform/Unknown.h"

// The plug-in's class identifier.
inline constexpr CLSID CLSID_OEMRENDER = {0x6d6abf26, 0x9f38, 0x11d1, {0x88, 0x2a, 0x00, 0xc0, 0x4f, 0xb9, 0x61, 0xec}};

class IOemCF final : public ComObject<IClassFactory, IID_IClassFactory> {
public:
    IOemCF() = default;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    ~IOemCF() override = default;  // through Release only
};
