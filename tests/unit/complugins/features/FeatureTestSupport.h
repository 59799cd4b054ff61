// What the feature tests share: a core driver whose spool buffer records every write, and the
// DEVMODE of a job with given document settings.
#pragma once

#include "DevmodeImage.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "platform/PrintOem.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/PersistentAttributes.h"

#include <string>
#include <vector>

namespace featuretest {

// The core driver's spool buffer: each write kept as one block, or refused.
struct RecordingDriver final : IPrintOemDriverPS {
    std::vector<std::string> writes;
    HRESULT answer = S_OK;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override
    {
        if (ppv != nullptr)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ, PVOID buffer, DWORD size, DWORD* written) override
    {
        if (answer != S_OK)
            return answer;
        writes.emplace_back(static_cast<const char*>(buffer), size);
        if (written != nullptr)
            *written = size;
        return S_OK;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& write : writes)
            all += write;
        return all;
    }
};

// A DEVMODE with the plug-in's part holding the document settings.
inline DevmodeImage JobDevmode(const AttributeBytesIndexedList& settings)
{
    DevmodeImage image = PluginDevmode();
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), settings);
    XDevmode writer(image.Get(), image.Size(), false);
    writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, document.GetPersistentAttributesState());
    return image;
}

}  // namespace featuretest
