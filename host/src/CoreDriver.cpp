#include "host/CoreDriver.h"

#include "PdevRegistry.h"

#include <utility>

namespace host {

namespace {

template <typename Self>
HRESULT Answer(Self* self, REFIID riid, REFIID own, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, own)) {
        *ppv = self;
        self->AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

}  // namespace

HRESULT CoreDriverPS::QueryInterface(REFIID riid, void** ppv)
{
    return Answer(this, riid, IID_IPrintOemDriverPS, ppv);
}

HRESULT CoreDriverPS::DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD)
{
    return E_NOTIMPL;
}

HRESULT CoreDriverPS::DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written)
{
    if (buffer == nullptr && size != 0)
        return E_POINTER;
    if (HRESULT answer = S_OK; WriteToDevicePdev(pdevobj, buffer, size, written, answer))
        return answer;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    spooled_.insert(spooled_.end(), bytes, bytes + size);
    if (written != nullptr)
        *written = size;
    return S_OK;
}

CoreHelper::CoreHelper() : CoreHelper(CoreDevmode::PostScriptCoreFeatures()) {}

CoreHelper::CoreHelper(CoreFeatureTable features)
    : devmode_(std::move(features)), current_(devmode_.NewDevmode(u""))
{
}

HRESULT CoreHelper::QueryInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IPrintCoreHelperPS))
        return Answer(this, riid, IID_IPrintCoreHelperPS, ppv);
    return Answer(this, riid, IID_IPrintCoreHelper, ppv);
}

HRESULT CoreHelper::GetOption(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR* option)
{
    if (devmode == nullptr) {
        if (size != 0) {
            if (option != nullptr)
                *option = nullptr;
            return E_INVALIDARG;
        }
        return devmode_.GetOption(Current().data(), Current().size(), feature, option);
    }
    return devmode_.GetOption(reinterpret_cast<const std::uint8_t*>(devmode), size, feature, option);
}

HRESULT CoreHelper::SetOptions(PDEVMODEW devmode, DWORD size, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                               PDWORD written, PDWORD result)
{
    if (written != nullptr)
        *written = 0;
    if (result != nullptr)
        *result = kSetOptionsResultNoConflict;
    if ((pairs == nullptr && count != 0) || (devmode == nullptr && size != 0))
        return E_INVALIDARG;
    std::uint8_t* bytes = devmode == nullptr ? Current().data() : reinterpret_cast<std::uint8_t*>(devmode);
    const std::size_t length = devmode == nullptr ? Current().size() : size;
    for (DWORD i = 0; i < count; ++i) {
        const HRESULT hr = devmode_.SetOption(bytes, length, pairs[i].pszFeature, pairs[i].pszOption);
        if (FAILED(hr))
            return hr;
        if (written != nullptr)
            *written = i + 1;
    }
    return S_OK;
}

HRESULT CoreHelper::EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, DWORD*) { return E_NOTIMPL; }
HRESULT CoreHelper::WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**, DWORD*)
{
    return E_NOTIMPL;
}
HRESULT CoreHelper::EnumFeatures(PCSTR**, DWORD*) { return E_NOTIMPL; }
HRESULT CoreHelper::EnumOptions(PCSTR, PCSTR**, DWORD*) { return E_NOTIMPL; }
HRESULT CoreHelper::GetFontSubstitution(PCWSTR, PCWSTR*) { return E_NOTIMPL; }
HRESULT CoreHelper::SetFontSubstitution(PCWSTR, PCWSTR) { return E_NOTIMPL; }
HRESULT CoreHelper::CreateInstanceOfMSXMLObject(REFCLSID, IUnknown*, DWORD, REFIID, LPVOID* ppv)
{
    if (ppv != nullptr)
        *ppv = nullptr;
    return E_NOTIMPL;
}

HRESULT CorePS2::QueryInterface(REFIID riid, void** ppv)
{
    return Answer(this, riid, IID_IPrintCorePS2, ppv);
}

}  // namespace host
