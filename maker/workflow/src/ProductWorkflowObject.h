// ProductWorkflowObject: the workflow object of this library. It supplies the product's data from
// the printer's product data file, and answers every other operation as the printer's definition
// tells it (WorkflowSettings), with the answers of a library that takes nothing over by default.
#pragma once

#include "WorkflowSettings.h"

#include "t2util/ProductDataFile.h"
#include "t2util/ProductStringLoader.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <memory>

class ProductWorkflowObject final : public LoadedWorkflowObject {
public:
    ProductWorkflowObject() = default;
    ~ProductWorkflowObject() = default;
    ProductWorkflowObject(const ProductWorkflowObject&) = delete;
    ProductWorkflowObject& operator=(const ProductWorkflowObject&) = delete;

    // Applies the settings' graphics-capability bits to the DEVINFO when it is large enough to hold them.
    HRESULT OnEnablePdev(PDEVOBJ pdevobj, XDevmode* settings, XOemPdev* pdev, PWSTR printerName, ULONG patternCount,
                         HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                         DRVENABLEDATA* driverData) override;
    // The configured answer; with any answer but E_NOTIMPL the return word is ERROR_SUCCESS.
    HRESULT OnCommand(PDEVOBJ pdevobj, DWORD index, PVOID data, DWORD size, XOemPdev* pdev, IPrintOemDriverPS* driver,
                      DWORD* result) override;
    // Reads the printer's settings and product data file; throws what they throw, keeping the object
    // as it was.
    HRESULT Initialize(HANDLE printer) override;
    int GetWorkFlowType() override;
    // Null before Initialize.
    ProductStringLoader* GetProductStringLoader() override;
    // Null before Initialize.
    ProductData* GetProductDataObj() override;
    bool QueryFirstLastPageSupport(HANDLE printer, bool refresh, bool& supported) override;
    // The configured value with its product name as text; VAL_UNSPECIFIED, an empty text and not found when the
    // kind has none (or is not one of the three kinds).
    int GetConfiguredValue(HANDLE printer, int kind, CXString& text, bool& found) override;
    HRESULT UpdatePublicAndPrivateDevmodeWithDataModelData() override;
    // The configured answer; the file is left where it is either way.
    HRESULT HandleSpoolFile(HANDLE printer, XOemPdev* pdev, ProductData* productData,
                            const CXString& spoolFilePath) override;
    HRESULT UpdateRegistryWithDataModelData() override;
    // S_OK with the configured DEVMODE bytes; E_FAIL, devmode untouched, when none is configured.
    HRESULT GetCommandData(XOemPdev* pdev, ByteBuffer& devmode) override;

    // Whether ReleaseWorkflowObject is to fail for this object.
    bool FailsRelease() const { return settings_.failRelease; }

private:
    WorkflowSettings settings_;
    std::unique_ptr<ProductDataFile> productData_;
    std::unique_ptr<ProductStringLoader> stringLoader_;
};
