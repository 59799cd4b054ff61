#include "ProductWorkflowObject.h"

#include "t2util/DataModelIds.h"

#include <cstddef>

HRESULT ProductWorkflowObject::OnEnablePdev(PDEVOBJ, XDevmode*, XOemPdev*, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*,
                                            ULONG devInfoSize, DEVINFO* devInfo, DRVENABLEDATA*)
{
    if (devInfo == nullptr || devInfoSize < offsetof(DEVINFO, flGraphicsCaps) + sizeof(devInfo->flGraphicsCaps))
        return S_OK;
    devInfo->flGraphicsCaps = (devInfo->flGraphicsCaps & ~static_cast<FLONG>(settings_.graphicsCapsClear)) |
                              static_cast<FLONG>(settings_.graphicsCapsSet);
    return S_OK;
}

HRESULT ProductWorkflowObject::OnCommand(PDEVOBJ, DWORD, PVOID, DWORD, XOemPdev*, IPrintOemDriverPS*, DWORD* result)
{
    if (settings_.onCommand != E_NOTIMPL && result != nullptr)
        *result = ERROR_SUCCESS;
    return settings_.onCommand;
}

HRESULT ProductWorkflowObject::Initialize(HANDLE printer)
{
    WorkflowSettings settings = WorkflowSettings::Read(printer);
    std::unique_ptr<ProductDataFile> productData = ProductDataFile::LoadForPrinter(printer);
    auto stringLoader =
        std::make_unique<ProductStringLoader>(productData->GetProductStrings(), productData->GetValueNames());
    settings_ = std::move(settings);
    productData_ = std::move(productData);
    stringLoader_ = std::move(stringLoader);
    return S_OK;
}

int ProductWorkflowObject::GetWorkFlowType()
{
    return settings_.workflowType;
}

ProductStringLoader* ProductWorkflowObject::GetProductStringLoader()
{
    return stringLoader_.get();
}

ProductData* ProductWorkflowObject::GetProductDataObj()
{
    return productData_.get();
}

bool ProductWorkflowObject::QueryFirstLastPageSupport(HANDLE, bool, bool& supported)
{
    supported = settings_.firstLastPageSupport.value_or(false);
    return settings_.firstLastPageSupport.has_value();
}

int ProductWorkflowObject::GetConfiguredValue(HANDLE, int kind, CXString& text, bool& found)
{
    std::optional<int> value;
    switch (kind) {
        case CONFIGURED_MEDIA_TYPE:
            value = settings_.configuredMediaType;
            break;
        case CONFIGURED_MEDIA_COLOR:
            value = settings_.configuredMediaColor;
            break;
        case CONFIGURED_TRAY:
            value = settings_.configuredTray;
            break;
        default:
            break;
    }
    found = value.has_value();
    text.Empty();
    if (!value)
        return DataModelIds::VAL_UNSPECIFIED;
    if (stringLoader_)
        text = stringLoader_->GetStringForValue(*value, productData_.get());
    return *value;
}

HRESULT ProductWorkflowObject::UpdatePublicAndPrivateDevmodeWithDataModelData()
{
    return settings_.updateDevmode;
}

HRESULT ProductWorkflowObject::HandleSpoolFile(HANDLE, XOemPdev*, ProductData*, const CXString&)
{
    return settings_.handleSpoolFile;
}

HRESULT ProductWorkflowObject::UpdateRegistryWithDataModelData()
{
    return settings_.updateRegistry;
}

HRESULT ProductWorkflowObject::GetCommandData(XOemPdev*, ByteBuffer& devmode)
{
    if (!settings_.commandData)
        return E_FAIL;
    devmode = *settings_.commandData;
    return S_OK;
}
